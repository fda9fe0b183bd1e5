/*
 * Translates between the settings ini and the plain values of TKonfigIni, with the conversions
 * both directions need. ReadKonfigIni limits or defaults some values while reading, and
 * WriteKonfigIni normalises again, as the fields may hold freely typed text by then. The second
 * half works on raw ini text instead: MapSecretLines finds the secret lines, and MaskIniSecrets,
 * UnmaskIniSecrets and IniSecretKey each hand it a different function. No state is kept between
 * calls.
 */
#include "settings/uKonfigIni.h"

#include "db/DBKinds.h"
#include "db/SecretStore.h"
#include "platform/core/IniFile.h"

#include <QtGlobal>
#include <functional>
#include <algorithm>
#include <cmath>

namespace {

// Section names of the ini. A key name can occur in several sections: DefHandbuchDir is
// DirHandbuch under Bauteil but DirProjekt under Projekt, so the section decides which value is
// meant.
const QString P = QStringLiteral("Programm");
const QString D = QStringLiteral("DB");
const QString B = QStringLiteral("Bauteil");
const QString PJ = QStringLiteral("Projekt");
const QString K = QStringLiteral("KiCAD");
const QString T = QStringLiteral("Telefon");
const QString L = QStringLiteral("Linux");

// Both arrays are indexed by the item number of the language choice, so a new language needs an
// entry at the same position in each, and the limit 4 in the functions below has to grow with
// them.
const char* const kLanguageFiles[] = {"", "Lang_DE_Waren.txt", "Lang_EN.txt", "Lang_PL.txt"};
const char* const kLanguageFilesLCL[] = {"lclstrconsts.de.po", "lclstrconsts.de.po", "", "lclstrconsts.pl.po"};

}  // namespace

QString BlankIfEmpty(const QString& text) { return text.isEmpty() ? QStringLiteral(" ") : text; }

int ClampScale(const QString& text)
{
    bool ok = false;
    // The whole trimmed text must be an integer: "125.5" gives 100, "90" also gives 100, and "200"
    // gives 150.
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::clamp(v, 100, 150) : 100;
}

double ParseLocalFloat(const QString& text)
{
    QString t = text.trimmed();
    // "1,5" is read as 1.5. A thousands separator is not understood: "1.234,5" turns into
    // "1.234.5", fails and gives 0.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

double Clamp2DPixel(const QString& text)
{
    const double v = ParseLocalFloat(text);
    // Exactly 0 passes through, so it stays distinct from the smallest size: 0 gives 0, but 0.1
    // gives 0.254.
    if (v > 0 && v < 0.254) return 0.254;
    if (v > 3) return 3;
    if (v < 0) return 0;
    return v;
}

QString Format2DPixel(double value, QChar decimalSeparator)
{
    // Starts with three fixed decimals and drops trailing zeros while more than one decimal is
    // left: 1.5 goes "1.500", "1.50", "1.5", and 0 ends as "0.0".
    QString s = QString::number(value, 'f', 3);
    while (s.endsWith(QLatin1Char('0')) && s.indexOf(QLatin1Char('.')) < s.size() - 2) s.chop(1);
    // The separator is exchanged last, because the loop above looks for the point.
    s.replace(QLatin1Char('.'), decimalSeparator);
    return s;
}

QString NormalizedProtocol(const QString& protocol)
{
    if (protocol.compare(QLatin1String("mssql"), Qt::CaseInsensitive) == 0) return QStringLiteral("FreeTDS_MsSQL>=2005");
    for (int i = 0; i < DBProtocolList.Count(); ++i)
        if (DBProtocolList[i].compare(protocol, Qt::CaseInsensitive) == 0) return DBProtocolList[i];
    return protocol;
}

int ListKind(const QString& protocol)
{
    // The kind sits in the object slot of the list entry, so the position in the list has no
    // meaning.
    for (int i = 0; i < DBProtocolList.Count(); ++i)
        if (DBProtocolList[i].compare(protocol, Qt::CaseInsensitive) == 0) return int(DBProtocolList.Objects(i));
    return -1;
}

bool IsSqliteProtocol(const QString& protocol)
{
    // Only the first six characters count, so a suffix as in "sqlite-3" still matches.
    return protocol.left(6).compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0;
}

QString UsualPort(int kind)
{
    if (kind == 1) return QStringLiteral("3306");
    if (kind == 3) return QStringLiteral("5432");
    if (kind == 4 || kind == 5) return QStringLiteral("1433");
    return {};
}

int LanguageItem(const QString& languageFile)
{
    // The search starts at 1 and compares exactly, so an unknown file name, or one in different
    // case, falls back to item 0.
    for (int i = 1; i < 4; ++i)
        if (languageFile == QLatin1String(kLanguageFiles[i])) return i;
    return 0;
}

QString LanguageFileOfItem(int item) { return item >= 0 && item < 4 ? QLatin1String(kLanguageFiles[item]) : QString(); }
QString LanguageFileLCLOfItem(int item)
{
    return item >= 0 && item < 4 ? QLatin1String(kLanguageFilesLCL[item]) : QString();
}

int CombinedIsoLevel(int paramRow12, bool keyExists, int keyValue)
{
    // Row value 1 and key value 2 give 2; a key value of 7 is cut to 2, the last item.
    int v = paramRow12;
    if (keyExists) v = std::max(v, keyValue);
    return std::clamp(v, 0, kIsoItems - 1);
}

TKonfigIni ReadKonfigIni(const TMemIniFile& ini)
{
    TKonfigIni v;
    auto s = [&ini](const QString& section, const char* key) { return ini.ReadString(section, QLatin1String(key)); };
    v.Caption = s(P, "Caption");
    // Not clamped here: a 90 in the file is shown as 90 and becomes 100 on the next write.
    v.ScaleFormular = QString::number(ini.ReadInteger(P, QStringLiteral("ScaleFormular"), 100));
    v.Language = LanguageItem(s(P, "LanguageFile"));
    v.Protocol = s(D, "Protocol");
    // Only the short name is replaced on reading; other protocols show as stored until
    // WriteKonfigIni gives them the list's spelling.
    if (v.Protocol.compare(QLatin1String("mssql"), Qt::CaseInsensitive) == 0) v.Protocol = NormalizedProtocol(v.Protocol);
    v.HostName = s(D, "HostName");
    v.Port = s(D, "Port");
    v.Database = s(D, "Database");
    v.User = s(D, "User");
    v.Password = s(D, "Password");
    v.DirHandbuch = s(B, "DefHandbuchDir");
    v.DirLib = s(B, "DefLibDir");
    v.DirProjekt = s(PJ, "DefHandbuchDir");
    v.DirGeraet = s(PJ, "GeraetDefHandbuchDir");
    v.DirDoku = s(PJ, "DokuDefHandbuchDir");
    v.DirVorlage = s(P, "VorlageDir");
    v.DirBilder = s(P, "BildDir");
    v.DirTemp = s(P, "TempDir");
    v.KiCadSymbols = s(K, "Symbols");
    v.KiCadFootprints = s(K, "Footprints");
    v.Waehlart = std::clamp(ini.ReadInteger(T, QStringLiteral("Waehlart"), 0), 0, 1);
    v.TelPort = s(T, "Port");
    v.ATStart = s(T, "ATStart");
    v.DialPrefix = s(T, "DialPrefix");
    v.TelEXE = s(T, "EXE");
    v.TelEXEParam = s(T, "EXEParam");
    v.TableFile = s(P, "TableFile");
    // TableSaveSort wins when both names are present; the old name is a fallback.
    const QString sortKey = ini.ValueExists(P, QStringLiteral("TableSaveSort")) ? QStringLiteral("TableSaveSort")
                                                                               : QStringLiteral("TabeSaveSort");
    v.TableSaveSort = ini.ReadInteger(P, sortKey, 0) != 0;
    v.StartCopy = s(P, "StartCopy");
    v.StartRun = s(P, "StartRun");
    v.LogInFile = std::clamp(ini.ReadInteger(P, QStringLiteral("LogInFile"), 0), 0, kLogItems - 1);
    v.VersionCheck = ini.ReadInteger(P, QStringLiteral("VersionCheck"), 0) != 0;
    v.MP3 = ini.ReadInteger(P, QStringLiteral("MP3"), 0) != 0;
    v.ComboItemHeight = s(L, "ComboItemHeight");
    v.FontHeight = s(L, "FontHeight");
    // Tells a missing key from a stored 0, which the integer read below cannot do.
    v.IsoKeyExists = ini.ValueExists(P, QStringLiteral("ISO9001Konform"));
    v.IsoKey = ini.ReadInteger(P, QStringLiteral("ISO9001Konform"), 0);
    return v;
}

void WriteKonfigIni(TMemIniFile& ini, const TKonfigIni& v, int isoItem)
{
    auto w = [&ini](const QString& section, const char* key, const QString& value) {
        ini.WriteString(section, QLatin1String(key), BlankIfEmpty(value));
    };
    w(P, "Caption", v.Caption);
    ini.WriteInteger(P, QStringLiteral("ScaleFormular"), ClampScale(v.ScaleFormular));
    // The two language keys are written together or not at all; a choice outside 0..3 leaves both
    // as they stand.
    if (v.Language >= 0 && v.Language < 4) {
        w(P, "LanguageFile", LanguageFileOfItem(v.Language));
        w(P, "LanguageFileLCL", LanguageFileLCLOfItem(v.Language));
    }
    w(D, "Protocol", NormalizedProtocol(v.Protocol));
    w(D, "HostName", v.HostName);
    w(D, "Port", v.Port);
    w(D, "Database", v.Database);
    w(D, "User", v.User);
    w(D, "Password", v.Password);
    w(B, "DefHandbuchDir", v.DirHandbuch);
    w(B, "DefLibDir", v.DirLib);
    w(PJ, "DefHandbuchDir", v.DirProjekt);
    w(PJ, "GeraetDefHandbuchDir", v.DirGeraet);
    w(PJ, "DokuDefHandbuchDir", v.DirDoku);
    ini.WriteInteger(T, QStringLiteral("Waehlart"), v.Waehlart);
    w(T, "Port", v.TelPort);
    w(T, "ATStart", v.ATStart);
    w(T, "DialPrefix", v.DialPrefix);
    w(T, "EXE", v.TelEXE);
    w(T, "EXEParam", v.TelEXEParam);
    w(P, "TableFile", v.TableFile);
    ini.WriteInteger(P, QStringLiteral("TableSaveSort"), v.TableSaveSort ? 1 : 0);
    // Runs after the new key is written, so the setting is carried over before its old name goes.
    if (ini.ValueExists(P, QStringLiteral("TabeSaveSort"))) ini.DeleteKey(P, QStringLiteral("TabeSaveSort"));
    w(P, "StartCopy", v.StartCopy);
    w(P, "StartRun", v.StartRun);
    ini.WriteInteger(P, QStringLiteral("LogInFile"), std::clamp(v.LogInFile, 0, kLogItems - 1));
    ini.WriteInteger(P, QStringLiteral("VersionCheck"), v.VersionCheck ? 1 : 0);
    w(P, "VorlageDir", v.DirVorlage);
    w(P, "BildDir", v.DirBilder);
    w(P, "TempDir", v.DirTemp);
    w(K, "Symbols", v.KiCadSymbols);
    w(K, "Footprints", v.KiCadFootprints);
    w(L, "ComboItemHeight", v.ComboItemHeight);
    w(L, "FontHeight", v.FontHeight);
    if (isoItem >= 0) ini.WriteInteger(P, QStringLiteral("ISO9001Konform"), std::clamp(isoItem, 0, kIsoItems - 1));
}

QString KonfigIniText(const TMemIniFile& ini)
{
    const QStringList lines = ini.GetStrings();
    // An ini without lines gives an empty text, not a lone line feed.
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace {

// Rewrites the value of every [DB] Password and SecretKey line through f
// (key, value), keeping the rest as it stands.
QString MapSecretLines(const QString& text, const std::function<QString(const QString&, const QString&)>& f)
{
    const QString keys[] = {QStringLiteral("Password"), QLatin1String(kSecretKeyName)};
    QStringList lines = text.split(QLatin1Char('\n'));
    bool inDB = false;
    for (QString& line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            // Any other header ends the section, so a Password key under a different header is
            // left alone.
            inDB = t.compare(QLatin1Char('[') + QLatin1String(kSecretKeySection) + QLatin1Char(']'), Qt::CaseInsensitive) == 0;
            continue;
        }
        // Searched in the untrimmed line, so the part up to the = can be put back with its
        // indentation.
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inDB || eq < 0 || t.startsWith(QLatin1Char(';'))) continue;
        const QString key = line.left(eq).trimmed();
        const QString* known = std::find_if(std::begin(keys), std::end(keys),
                                            [&key](const QString& k) { return key.compare(k, Qt::CaseInsensitive) == 0; });
        if (known == std::end(keys)) continue;
        const QString value = line.mid(eq + 1).trimmed();
        // f gets the key in the spelling of keys, not of the text; that lets the callbacks compare
        // with == although the search ignores case.
        const QString mapped = f(*known, value);
        // An unchanged value leaves its line untouched, blanks included. A changed one follows the
        // = directly: "Password = abc" is masked as "Password =********".
        if (mapped != value) line = line.left(eq + 1) + mapped;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString MaskIniSecrets(const QString& text)
{
    // An empty value stays empty, so the page still shows that no secret is set.
    return MapSecretLines(text, [](const QString&, const QString& v) { return v.isEmpty() ? v : QString::fromLatin1(kPasswordMask); });
}

QString UnmaskIniSecrets(const QString& text, const QString& password, const QString& secretKey)
{
    return MapSecretLines(text, [&](const QString& key, const QString& v) {
        // Anything but the mask is kept as typed, even an emptied value, so a secret can be
        // replaced or cleared on the raw page.
        if (v != QLatin1String(kPasswordMask)) return v;
        return key == QLatin1String(kSecretKeyName) ? secretKey : password;
    });
}

QString IniSecretKey(const QString& text)
{
    QString found;
    // Uses the rewriting walk just to look: v goes back unchanged and the resulting text is
    // dropped. With several such lines the last one wins.
    MapSecretLines(text, [&found](const QString& key, const QString& v) {
        if (key == QLatin1String(kSecretKeyName)) found = v;
        return v;
    });
    return found;
}
