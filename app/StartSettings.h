#pragma once
// The settings block of the start: command-line switches and ini argument,
// the ini search, reading with conversion to UTF-8, the IniLocation
// redirection, every start-up key with its default and clamp, the write-back
// of missing keys, the main connection's configuration, the parameter log
// and the database kind.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class TMemIniFile;
class TZConnection;

// The SQLite file this workstation opened last (the ini's [DB] Opened); empty
// until a start of this ini has opened one.
extern QString StartDatabaseOpened;
// A missing SQLite file is made without the user's word only on the first start
// of a new ini (nothing opened yet) and in a folder that is there; every other
// missing file (moved, on a share not mounted, named by a cut line) is asked for.
bool StartMayCreateDatabase(const QString& file);

class TStartSettingsReader {
public:
    explicit TStartSettingsReader(TZConnection& db);
    ~TStartSettingsReader();

    // Steps 1 to 4: switches, search, read and convert, redirection.
    void FindAndRead(const QStringList& args);
    // Steps 5 to 9 followed by the write-back (also when a step raises).
    void ReadSettings();
    // Step 11: protocol list, database kind, quote character.
    void ApplyKind();

    QString Encoding;
    bool IniWritable = false;
    bool IniChanged = false;
    QStringList DBPropertyLines;
    // Set when [DB] Protocol names no known protocol; ReadSettings then raises.
    QString ProtocolError;

private:
    QString ReadString(const QString& section, const QString& key, const QString& def, bool emptyIsDefault);
    int ReadInteger(const QString& section, const QString& key, int def);
    void LoadText(const QString& fileName, const QString& text, const QString& encoding);
    void ProgramKeys();
    void OtherSections();
    void Connection();
    void Folders();
    void LogParameters();
    void WriteBack();
    void ProtectSecrets();
    QString IniDir() const;

    TZConnection& db_;
    std::unique_ptr<TMemIniFile> ini_;
    QString protocolText_;
};
