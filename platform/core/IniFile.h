#pragma once
// Ini files with the classic semantics: sections and keys compared without
// case, values raw (everything after the first '=', surrounding blanks
// trimmed, no quoting or escaping). Read as UTF-8 (a byte-order mark is
// skipped), written as UTF-8 with a byte-order mark through a temporary file
// that replaces the old one (QSaveFile), so a failed write keeps the old file.
// Comments and blank lines survive a rewrite. QSettings is not used.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TStringList;

enum TIniOption {
    ioNone = 0,
    ioPrivateFile = 1,  // the file holds secrets: written with mode 0600
};
using TIniOptions = int;

// Keeps the whole file in memory; writes only on UpdateFile (or, for
// TIniFile, after each change unless CacheUpdates is set).
class TMemIniFile {
public:
    explicit TMemIniFile(const QString& fileName, TIniOptions options = ioNone);
    virtual ~TMemIniFile();
    TMemIniFile(const TMemIniFile&) = delete;
    TMemIniFile& operator=(const TMemIniFile&) = delete;

    const QString& FileName() const { return fileName_; }
    // Points the object at another file; reload reads it, else the content is kept.
    void Rename(const QString& fileName, bool reload);
    TIniOptions Options() const { return options_; }
    void SetOptions(TIniOptions o) { options_ = o; }

    QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
    qint64 ReadInt64(const QString& section, const QString& key, qint64 def = 0) const;
    int ReadInteger(const QString& section, const QString& key, int def = 0) const;
    bool ReadBool(const QString& section, const QString& key, bool def = false) const;
    double ReadFloat(const QString& section, const QString& key, double def = 0) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInt64(const QString& section, const QString& key, qint64 value);
    void WriteInteger(const QString& section, const QString& key, int value) { WriteInt64(section, key, value); }
    void WriteBool(const QString& section, const QString& key, bool value);  // "1" / "0"
    void WriteFloat(const QString& section, const QString& key, double value);  // '.' as separator

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Keys of a section; "key=value" lines of a section; all section names.
    void ReadSection(const QString& section, TStringList& keys) const;
    void ReadSectionValues(const QString& section, TStringList& lines) const;
    void ReadSections(TStringList& sections) const;
    QStringList SectionKeys(const QString& section) const;
    QStringList SectionNames() const;

    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);
    void Clear();

    // The whole file as lines, and replacing it from lines.
    QStringList GetStrings() const;
    void SetStrings(const QStringList& lines);

    bool Dirty() const { return dirty_; }
    // Writes the file when it changed; throws Exception when the file cannot
    // be written (the old file is then unchanged).
    void UpdateFile();

    // Test hook: called with the open temporary file before commit; returning
    // false cancels the write (simulates a failure half way).
    static std::function<bool(const QString& fileName)>& WriteHook();

protected:
    virtual void Changed();
    bool dirty_ = false;

private:
    struct Data;
    std::unique_ptr<Data> d;
    QString fileName_;
    TIniOptions options_;
    void Load();
};

// Writes after every change unless CacheUpdates is set; the destructor
// writes what is pending. Write errors throw from the changing call.
class TIniFile : public TMemIniFile {
public:
    explicit TIniFile(const QString& fileName, TIniOptions options = ioNone)
        : TMemIniFile(fileName, options) {}
    ~TIniFile() override;
    bool CacheUpdates() const { return cacheUpdates_; }
    void SetCacheUpdates(bool on);

protected:
    void Changed() override;

private:
    bool cacheUpdates_ = false;
};
