#pragma once
// Shared helpers: UTF-8 files and string lists, SQL literals and number
// parsing, text encodings, SI values, key names, paths and outside programs.
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <qnamespace.h>
#include <functional>
#include <memory>

class QIODevice;
class QFile;
class QSaveFile;

// ---- UTF-8 file stream and string lists ----------------------------------

using TStringListUTF8 = TStringList;

class EFOpenError : public Exception {
public:
    using Exception::Exception;
};
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmCreate = 0xFF00;

// A file opened for reading (others' writes denied by a shared lock), or
// created: a create stream writes into a temporary file in the same folder
// that replaces the old file only at Commit(), so a crash or a full disk
// never loses the old file. A create stream dropped without Commit() leaves
// the old file as it was.
class TFileStreamUTF8 {
public:
    TFileStreamUTF8(const QString& fileName, std::uint16_t mode, int rights = 0666);
    ~TFileStreamUTF8();
    TFileStreamUTF8(const TFileStreamUTF8&) = delete;
    TFileStreamUTF8& operator=(const TFileStreamUTF8&) = delete;

    QIODevice* Device() const;
    const QString& FileName() const { return fileName_; }
    bool IsCreate() const { return bool(save_); }
    QByteArray ReadAll();
    void Write(const QByteArray& bytes);  // raises EWriteError
    void Commit();  // create mode: raises EWriteError when the file could not be replaced

private:
    QString fileName_;
    std::unique_ptr<QFile> file_;
    std::unique_ptr<QSaveFile> save_;
    int lockFd_ = -1;
};

void WriteBOMUTF8(QIODevice& stream);
void WriteBOMUTF16LE(QIODevice& stream);
void WriteBOMUTF16BE(QIODevice& stream);
void StreamWriteStr(QIODevice& stream, const QString& text);

// UTF-8 with byte-order mark, a line feed after every line.
void SaveStringsUTF8(const TStringList& list, const QString& fileName);
// Drops every leading byte-order mark; lines split at CR LF, LF and CR.
void LoadStringsUTF8(TStringList& list, const QString& fileName);

template <typename T>
void FreeObj(T*& p)
{
    delete p;
    p = nullptr;
}

// ---- SQL literals, number and time parsing --------------------------------

// Literal quoting for SQL text that cannot use bound parameters (copied
// statements, scripts). Trimmed of codes <= 32, quotes doubled, and on
// MySQL/MariaDB (kind 1) backslashes doubled too; blank text gives ''.
QString SQLQuoteStr(const QString& text, int dbKind);
QString SQLDateStr(const QDateTime& value);
QString SQLDateTimeStr(const QDateTime& value);
// Date code: two-digit year, the month as one hexadecimal digit, two-digit
// day; 27 August 2024 gives "24827", 5 December 2024 "24C05" (empty when invalid).
QString DateCode(const QDate& date);
QString SQLHexStr(const QByteArray& bytes);

// Either "." or "," as decimal separator; the default when it does not parse.
double StrToFloatAnySep(const QString& text, double def);
double StrToFloatPosDef(const QString& text, double def);
double FloatPosDef(double value, double def);
double FloatMod(double a, double b);
// "h:mm" to days.
double TimeTextToFloat(const QString& text, double def);
int IndexOfText(const TStringList& list, const QString& text);

// ---- HTML entities, URL and Base64 -----------------------------------------

QString HTMLEntityChar(const QString& name);  // "\0" when unknown
QString DecodeHTMLEntities(const QString& text);
QString EncodeHTMLEntities(const QString& text, bool lineBreaks);
QString URLEncodeStr(const QString& text);
QString StreamToBase64(QIODevice& stream);

// ---- SI-prefixed values ------------------------------------------------------

bool IsSIPrefixUnit(const QString& fieldName);
QString FormatSIValue(const QString& number, bool scale);
QString ParseSIValue(const QString& text);

// ---- Key names -----------------------------------------------------------------

std::uint16_t KeyNameToCode(const QString& name);
QString KeyCodeToName(std::uint16_t code);
// Qt key of a key event to the key code the names above use (0 when none).
std::uint16_t QtKeyToKeyCode(int qtKey, bool keypad = false);

// ---- Files, paths and programs -------------------------------------------------

// Path of the executable and its folder (without trailing slash); tests may
// set another folder.
QString ExeFileName();
QString ExeDir();
void SetExeDir(const QString& dir);  // empty: back to the real folder

QString KorrectPath(const QString& path);
QString ExpandEnvVars(const QString& text);
void FixPathDelim(QString& path);
void CreateDirPath(const QString& path);
bool CopyFileStream(const QString& source, const QString& dest, bool copyTime);
QString CleanFileName(const QString& name, bool keepPath);
bool IsValidFileName(const QString& name);
// A record value as a file name: no separators, no "..", no leading dot.
QString FileNameFromData(const QString& value);
// True when path, with links resolved as far as it exists, lies in base (or is base).
bool PathInsideFolder(const QString& path, const QString& base);
// The user's own folder below base ("vanto-<uid>", mode 0700), made when
// missing; raises Exception when it is a link or belongs to someone else.
QString UserOutputFolder(const QString& base);
// A new, empty file of an unguessable name in that folder ("<name>_XXXXXX<suffix>",
// name cleaned by FileNameFromData); returns its path.
QString FreshOutputFile(const QString& base, const QString& name, const QString& suffix);
QString AlphaNumOnly(const QString& text);
QString ShiftStateToStr(Qt::KeyboardModifiers state, Qt::MouseButtons buttons = Qt::NoButton);

// The parameter template is split into arguments at blanks and commas (a
// double-quoted part stays one argument); then each placeholder (such as
// "%TELNR%") is replaced inside its argument, so a value never adds one.
QStringList SplitRunParams(const QString& paramTemplate, const QHash<QString, QString>& values = {});
// Starts the program detached, with no shell; raises Exception when it cannot start.
void RunExternal(const QString& program, const QString& paramTemplate, const QHash<QString, QString>& values = {});
bool ShellOpenURL(const QString& url);
// Starts the user's browser on a local file: the first command of $BROWSER
// (a "%s" in it stands for the file), else xdg-open. The command runs from an
// argument list, never through a shell. `failed` runs on the GUI thread, with the reason in German, when the browser
// is missing, cannot be started or gives up at once (ends with an error).
void StartBrowser(const QString& file, std::function<void(const QString& reason)> failed);
// A well-formed address with a host and one of the given schemes (lower case).
bool IsWebLink(const QString& url, const QStringList& schemes = {QStringLiteral("http"), QStringLiteral("https")});
bool ShellOpenDocument(const QString& fileName);
bool CanLoadLibrary(const QString& libraryFile);

bool UtilFileExists(const QString& fileName);
bool UtilDirectoryExists(const QString& dirName);
bool UtilCreateDir(const QString& dirName);
QString UtilParamStr(int index);
bool UtilDeleteFile(const QString& fileName);
bool UtilRenameFile(const QString& oldName, const QString& newName);
// Modification time as a day count (1899-12-30 based); -1 when missing.
double UtilFileAge(const QString& fileName);
bool UtilFileSetDate(const QString& fileName, const QDateTime& time);
// Names of the entries matching the mask ("*.sq3") in its folder.
QStringList UtilFindFiles(const QString& mask, bool dirs = false);
