#pragma once
// The ini keys the settings dialog edits, without widgets: what the dialog
// shows for an ini text (string keys with empty defaults) and how its values
// go back into the text (every text through BlankIfEmpty, the clamps, the
// normalised protocol, the old key name TabeSaveSort dropped).
#include <QString>
#include <QStringList>

class TMemIniFile;

// The dialog writes an empty text as a single blank, so the key stays present.
QString BlankIfEmpty(const QString& text);

// The scaling field read as an integer (100 when no number), clamped to 100..150.
int ClampScale(const QString& text);
// The 2D code pixel size: "." or "," accepted (0 when no number); above 0 and
// below 0.254 becomes 0.254, above 3 becomes 3, below 0 becomes 0.
double Clamp2DPixel(const QString& text);
double ParseLocalFloat(const QString& text);
// "0.0##": one to three decimals, with the given decimal separator.
QString Format2DPixel(double value, QChar decimalSeparator = QLatin1Char('.'));

// "mssql" as its list name, a list name in the list's spelling, anything else as typed.
QString NormalizedProtocol(const QString& protocol);
// The kind of a protocol in the program's list (compared ignoring case), -1 when absent.
int ListKind(const QString& protocol);
bool IsSqliteProtocol(const QString& protocol);
// The usual port of a kind ("3306", "5432", "1433"), empty when none.
QString UsualPort(int kind);

// The language choice: item 0 none, 1 "Lang_DE_Waren.txt", 2 "Lang_EN.txt", 3 "Lang_PL.txt".
int LanguageItem(const QString& languageFile);
QString LanguageFileOfItem(int item);
QString LanguageFileLCLOfItem(int item);

inline constexpr int kLogItems = 3;  // "kein Log", "Log aktiviert", "Log mit SQL Monitor"
inline constexpr int kIsoItems = 3;

// The ISO level shown: param row 12 and, when the key exists, the greater of
// the two, limited to the items of the combo.
int CombinedIsoLevel(int paramRow12, bool keyExists, int keyValue);

struct TKonfigIni {
    QString Caption;
    QString ScaleFormular;
    int Language = 0;
    QString Protocol, HostName, Port, Database, User, Password;
    QString DirHandbuch, DirLib, DirProjekt, DirGeraet, DirDoku;
    QString DirVorlage, DirBilder, DirTemp, KiCadSymbols, KiCadFootprints;
    int Waehlart = 0;
    QString TelPort, ATStart, DialPrefix, TelEXE, TelEXEParam;
    QString TableFile;
    bool TableSaveSort = false;
    QString StartCopy, StartRun;
    int LogInFile = 0;
    bool VersionCheck = false;
    bool MP3 = false;
    QString ComboItemHeight, FontHeight;
    bool IsoKeyExists = false;
    int IsoKey = 0;
};

TKonfigIni ReadKonfigIni(const TMemIniFile& ini);
// isoItem < 0: not connected to the main database, ISO9001Konform stays as it is.
void WriteKonfigIni(TMemIniFile& ini, const TKonfigIni& values, int isoItem);

// The ini text as an object, and the object's text (lines joined, a final line feed).
QString KonfigIniText(const TMemIniFile& ini);

// The raw page's text with the values of the secrets [DB] Password and
// [DB] SecretKey replaced by the mask, and back: a value equal to the mask
// stands for the password and the key held elsewhere.
inline const char* const kPasswordMask = "********";
QString MaskIniSecrets(const QString& text);
QString UnmaskIniSecrets(const QString& text, const QString& password, const QString& secretKey);
// The [DB] SecretKey value of the text as it stands there ("" when none).
QString IniSecretKey(const QString& text);
