/*
 * Loads the ini file found for this start and turns its keys into the global settings, the
 * application context and the database connection. FindAndRead must come first, since it sets
 * IniFileName and fills the ini object in memory; ReadSettings then works through the sections,
 * and ApplyKind reports on the protocol that resulted. Missing keys are mostly added with their
 * defaults in memory, noted in IniChanged, and WriteBack saves them together if the file is
 * writable. A search error or an unknown protocol is logged, printed, kept in StartFatalError and
 * thrown.
 */
#include "app/StartSettings.h"

#include "app/Globals.h"
#include "common/IniSearch.h"
#include "common/ExtLib.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/SecretStore.h"
#include "online/uWebabfrage.h"
#include "print/scan/uScan.h"
#include "platform/core/IniFile.h"
#include "platform/db/Connection.h"
#include "platform/forms/Form.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cstdio>

namespace {

void Log(const QString& text, TColor color = 0) { ErrMsgLog(text, 0, color); }

// An empty folder stays empty; adding the slash would turn "not set" into the root folder.
QString WithSlash(QString dir)
{
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

// A file that is no clean UTF-8 text (binary, another encoding) is copied
// once, byte for byte, before the start rewrites it: nothing of it is lost.
void KeepUnreadableIni(const QString& path)
{
    // Lists the files already copied in this run. Only a successful copy is entered, so a failed
    // one is tried again at the next call.
    static QStringList kept;
    if (kept.contains(path)) return;
    QFile f(path);
    // A file that does not exist yet cannot be opened, so there is nothing to keep.
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.readAll();
    f.close();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    bool clean = !utf8.hasError();
    // Valid UTF-8 may still be binary data: a control character other than tab, CR or LF also
    // counts as unclean.
    for (QChar c : text)
        if (clean && c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            clean = false;
    if (clean) return;
    const QString copy = path + QLatin1Char('.') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")) +
                         QStringLiteral(".bak");
    // An earlier copy with the same time stamp is not overwritten; that case is reported like a
    // failed copy.
    if (QFile::exists(copy) || !QFile::copy(path, copy)) {
        ErrMsgLog(QStringLiteral("E: Cannot keep a copy of the ini file: ") + copy, 0, clLogError);
        return;
    }
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // it may hold a password
    kept << path;
    ErrMsgLog(QStringLiteral("W: The ini file was no clean UTF-8 text; the original is kept as ") + copy, 0,
              clLogWarning);
}

}  // namespace

QString StartDatabaseOpened;

// A new database file is allowed only if the ini records none as opened and the folder of the file
// exists. A recorded name with a missing file thus does not lead to an empty replacement. The
// answer depends on Connection having read the entry, so ask after ReadSettings.
bool StartMayCreateDatabase(const QString& file)
{
    return StartDatabaseOpened.isEmpty() && QFileInfo(QFileInfo(file).absolutePath()).isDir();
}

// The recorded name is global, so it is cleared here; a value from an earlier reader would
// otherwise still forbid creating a database.
TStartSettingsReader::TStartSettingsReader(TZConnection& db) : db_(db) { StartDatabaseOpened.clear(); }
TStartSettingsReader::~TStartSettingsReader() = default;

// Follows the current IniFileName, so after a redirect the default folders lie beside the target
// file and not beside the first one.
QString TStartSettingsReader::IniDir() const { return WithSlash(QFileInfo(IniFileName).absolutePath()); }

// Replaces the ini object by one filled from text that has already been read and decoded. An empty
// encoding stands for "no file content": the object then keeps its name but gets no lines.
void TStartSettingsReader::LoadText(const QString& fileName, const QString& text, const QString& encoding)
{
    Encoding = encoding;
    ini_ = std::make_unique<TMemIniFile>(QString());
    ini_->Rename(fileName, false);
    // Control characters never reach a path, a caption or the log.
    if (encoding.isEmpty()) return;
    // CR LF comes first in the pattern; otherwise each such line end would count as two breaks and
    // add an empty line.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (QString& line : lines) line = WithoutControlChars(line);
    ini_->SetStrings(lines);
}

// Settles which ini file is used and loads it. The file found first is loaded in any case, because
// its IniLocation entry may lead on to a second one, which then takes its place.
void TStartSettingsReader::FindAndRead(const QStringList& args)
{
    TRACE(QStringLiteral("ReadIniFile"));
    const TIniSearch found = FindIniFile(GetExeFileName(), args, BatchMode);
    CmdSwitches = found.Switches;
    for (const QString& p : found.Params) Log(QStringLiteral("EXEParam: ") + p);
    if (!found.Error.isEmpty()) {
        // Never replaced by defaults nor overwritten: the start stops and says why.
        IniFileName = found.FoundFileName;
        const QString text = QStringLiteral("E: ") + found.Error;
        Log(text, clLogError);
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        // Set before the throw, so the reason is still available to code that only sees the start
        // end.
        StartFatalError = found.Error;
        throw Exception(found.Error);
    }
    IniFileName = found.FoundFileName;
    LoadText(IniFileName, found.FoundText, found.FoundEncoding);
    switch (found.Redirect) {
    case TIniRedirect::None:
        break;
    case TIniRedirect::Followed:
        // Before moving on, a first file in another encoding is rewritten as UTF-8. This must
        // happen while ini_ and IniFileName still belong to it; the copy comes before UpdateFile,
        // which replaces the content.
        if (!Encoding.left(4).toLower().startsWith(QLatin1String("utf8")) && !Encoding.isEmpty() &&
            IniFileWritable(IniFileName)) {
            Log(QStringLiteral("W: Convert INI filte to UTF8: ") + IniFileName, clLogWarning);
            KeepUnreadableIni(IniFileName);
            ini_->UpdateFile();
        }
        // From here on reading, default folders and writing back all refer to the target of the
        // redirect.
        IniFileName = found.FileName;
        Log(QStringLiteral("Parameter [Programm] IniLocation=") + found.Location);
        LoadText(IniFileName, found.Text, found.Encoding);
        break;
    // The target does not exist yet but becomes the file in use: it starts without content, and
    // the defaults collected while reading fill it.
    case TIniRedirect::MissingOnly:
        IniFileName = found.FileName;
        Log(QStringLiteral("W: Parameter [Programm] IniLocation=") + found.Location, clLogWarning);
        LoadText(IniFileName, QString(), QString());
        break;
    // The target cannot be used, so the first file, already loaded above, stays in use.
    case TIniRedirect::Missing:
        Log(QStringLiteral("E: Error file not found: Parameter [Programm] IniLocation=") + found.Location);
        break;
    }
    // Determined only now, because the redirect may have changed the file.
    IniWritable = IniFileWritable(IniFileName);
    // An empty encoding also differs from "utf8", so a file that starts without content is marked
    // for writing; the warning below is kept for content that really is converted.
    IniChanged = Encoding.left(4).toLower() != QLatin1String("utf8");
    if (IniChanged && !Encoding.isEmpty())
        Log(QStringLiteral("W: Convert INI filte to UTF8: ") + IniFileName, clLogWarning);
}

// Gives the value of a key and adds a missing key with its default, so that the file shows what
// can be set. An empty default is stored as one blank, hence callers with such a default must trim
// what they read. With emptyIsDefault an existing but empty value also yields the default, yet the
// file keeps its empty entry.
QString TStartSettingsReader::ReadString(const QString& section, const QString& key, const QString& def,
                                         bool emptyIsDefault)
{
    if (ini_->ValueExists(section, key)) {
        const QString v = ini_->ReadString(section, key);
        return v.isEmpty() && emptyIsDefault ? def : v;
    }
    if (IniWritable) {
        ini_->WriteString(section, key, def.isEmpty() ? QStringLiteral(" ") : def);
        IniChanged = true;
    }
    return def;
}

// The default serves only for a missing key. Text that is no number gives 0: "abc" as
// ScaleFormular becomes 0 and is then raised to 100 by the clamp of the caller.
int TStartSettingsReader::ReadInteger(const QString& section, const QString& key, int def)
{
    if (ini_->ValueExists(section, key)) {
        bool ok = false;
        const int v = ini_->ReadString(section, key).trimmed().toInt(&ok);
        return ok ? v : 0;
    }
    if (IniWritable) {
        ini_->WriteInteger(section, key, def);
        IniChanged = true;
    }
    return def;
}

// The order of the steps matters: OtherSections sets the debug level that Connection consults, and
// LogParameters needs all values and still changes some. An unknown protocol does not stop the
// reading at once; it is raised at the end, after the file has been written.
void TStartSettingsReader::ReadSettings()
{
    TRACE(QStringLiteral("ReadSettings"));
    try {
        ProgramKeys();
        OtherSections();
        Connection();
        Folders();
        LogParameters();
    } catch (...) {
        // Defaults gathered before the failure are still saved, then the exception goes on
        // unchanged.
        WriteBack();
        throw;
    }
    WriteBack();
    // The web services' hosts and the key of the protected secrets are settings of this ini.
    ReadWebHosts(*ini_);
    // The key is looked up in the ini in use, so the name must be final by now.
    if (!IniFileName.isEmpty()) SetSecretKeyIni(IniFileName);
    // Comes after WriteBack because the file may only have been created there, and permissions can
    // be set only on an existing file.
    ProtectSecrets();
    if (!ProtocolError.isEmpty()) {
        const QString text = QStringLiteral("E: ") + ProtocolError;
        Log(text, clLogError);
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        StartFatalError = ProtocolError;
        throw Exception(ProtocolError);
    }
}

void TStartSettingsReader::ProtectSecrets()
{
    // A file that holds the database password is for its owner only, also
    // when nothing was written back this time.
    const bool secretKey = ini_ && ini_->ValueExists(QLatin1String(kSecretKeySection), QLatin1String(kSecretKeyName));
    // Without a password or a secret key, or without a file, the permissions are left as they are.
    if ((db_.Password.isEmpty() && !secretKey) || !QFileInfo(IniFileName).isFile()) return;
    const QFileDevice::Permissions p = QFile::permissions(IniFileName);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Rights are only taken away, never added: 0644 becomes 0600 and 0444 becomes 0400. A file
    // without rights for group and others is not touched.
    if (p & others) QFile::setPermissions(IniFileName, p & (QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

// Reads the section "Programm" and two sizes from "Linux". Calls to ReadString and ReadInteger add
// missing keys to the file, whereas direct calls on ini_ leave a missing key out of it.
void TStartSettingsReader::ProgramKeys()
{
    const QString P = QStringLiteral("Programm");
    TStartSettings& s = Settings;
    // A start under another program version marks the file as changed, so it is written once with
    // the new number.
    if (IniWritable && ini_->ReadString(P, QStringLiteral("Version")) != QLatin1String(kVantoVersion)) {
        ini_->WriteString(P, QStringLiteral("Version"), QLatin1String(kVantoVersion));
        IniChanged = true;
    }
    s.Caption = ReadString(P, QStringLiteral("Caption"), QStringLiteral("(%DB%)"), true);
    // The clamp acts on the value in use only: 250 in the file works as 100 and stays 250 there.
    s.DruckInfoEtikettAdd = qBound(0, ReadInteger(P, QStringLiteral("DruckInfoEtikettAdd"), 1), 100);
    // Read directly and untrimmed, so blanks that the ini object returns remain part of the
    // suffix.
    ScannerSuffix() = ini_->ReadString(P, QStringLiteral("ScannerSuffix"));
    s.ScaleFormular = qBound(100, ReadInteger(P, QStringLiteral("ScaleFormular"), 100), 150);
    FormHooks().ScalePercent = s.ScaleFormular;
    // The file holds unscaled sizes. At 150 percent the integer division turns 9 into 13 and the
    // font height 11 into 16.
    s.ComboItemHeight = ReadInteger(QStringLiteral("Linux"), QStringLiteral("ComboItemHeight"), 9) * s.ScaleFormular / 100;
    s.FontHeight = ReadInteger(QStringLiteral("Linux"), QStringLiteral("FontHeight"), 11) * s.ScaleFormular / 100;
    s.LanguageFile = ReadString(P, QStringLiteral("LanguageFile"), QStringLiteral("<no File>"), true);
    s.LanguageFile2 = ReadString(P, QStringLiteral("LanguageFile2"), QStringLiteral("<no File>"), true);
    // A key that exists but is empty stays empty; only a missing key gets the default file name.
    if (ini_->ValueExists(P, QStringLiteral("LanguageFileLCL")))
        s.LanguageFileLCL = ReadString(P, QStringLiteral("LanguageFileLCL"), QString(), false);
    else
        s.LanguageFileLCL = ReadString(P, QStringLiteral("LanguageFileLCL"), QStringLiteral("lclstrconsts.de.po"), false);
    // Here too an existing empty entry counts, so a user can leave the table file unset.
    if (ini_->ValueExists(P, QStringLiteral("TableFile")))
        s.TableFile = ini_->ReadString(P, QStringLiteral("TableFile"));
    else
        s.TableFile = ReadString(P, QStringLiteral("TableFile"), QStringLiteral("Tables.txt"), false);
    if (!s.TableFile.trimmed().isEmpty()) s.TableFile = KorrectPath(s.TableFile.trimmed());
    s.TableSaveSort = ini_->ReadInteger(P, QStringLiteral("TableSaveSort"), 0) != 0;
    // The system-wide templates are preferred when installed; otherwise the default is a folder
    // beside the ini file.
    const QString vorlageDef = QDir(QStringLiteral("/usr/share/vanto/Vorlage")).exists()
                                   ? QStringLiteral("/usr/share/vanto/Vorlage")
                                   : IniDir() + QStringLiteral("Vorlage");
    s.VorlageDir = KorrectPath(ReadString(P, QStringLiteral("VorlageDir"), vorlageDef, true).trimmed());
    s.TempDir = KorrectPath(ReadString(P, QStringLiteral("TempDir"), IniDir() + QStringLiteral("temp"), true).trimmed());
    // A folder that cannot be created does not stop the start: it is logged here, and
    // LogParameters later falls back to the program's folder.
    if (s.TempDir.size() > 2) {
        try {
            CreateDirPath(s.TempDir);
            if (!QDir(s.TempDir).exists()) throw Exception(s.TempDir);
        } catch (const std::exception&) {
            Log(QStringLiteral("E: Cannot create TempDir: ") + s.TempDir, clLogError);
        }
    }
    s.LogInFile = ReadInteger(P, QStringLiteral("LogInFile"), 0);
    s.StartCopy = ReadString(P, QStringLiteral("StartCopy"), QString(), false).trimmed();
    s.StartRun = ReadString(P, QStringLiteral("StartRun"), QString(), false).trimmed();
    s.StartRO = ReadInteger(P, QStringLiteral("StartRO"), 0);
    // Either source is enough: the ini entry or the switch "RO" in upper or lower case. The switch
    // does not change StartRO itself.
    s.StartReadOnly = s.StartRO != 0 || CmdSwitches.contains(QStringLiteral("RO"), Qt::CaseInsensitive);
    s.QueryCancelOn = ReadInteger(P, QStringLiteral("QueryCancel"), 0) != 0;
    s.MP3 = ini_->ReadInteger(P, QStringLiteral("MP3"), 0) != 0;
    // The folder is read, and its default added to the file, only while MP3 is switched on.
    s.MP3Dir = s.MP3 ? KorrectPath(ReadString(P, QStringLiteral("MP3Dir"), IniDir() + QStringLiteral("mp3"), true).trimmed())
                     : QString();
    s.BildDir = ReadString(P, QStringLiteral("BildDir"), QString(), false).trimmed();
    if (!s.BildDir.isEmpty()) s.BildDir = KorrectPath(s.BildDir);
    s.VersionCheckOn = ReadInteger(P, QStringLiteral("VersionCheck"), 0) != 0;
    // An address emptied by the user stays empty instead of returning to the default, since an
    // empty address means that nothing is sent.
    s.VersionCheckURL =
        ReadString(P, QStringLiteral("VersionCheckURL"), QLatin1String(kDefaultVersionCheckURL), false).trimmed();
    s.ISO9001Konform = qBound(0, ReadInteger(P, QStringLiteral("ISO9001Konform"), 0), 2);
    s.Dll = ReadString(P, QStringLiteral("Dll"), QString(), false).trimmed();
    if (!s.Dll.isEmpty()) s.Dll = KorrectPath(s.Dll);
    // Handed over before LogParameters runs, which queries the library for its functions.
    ExtDllFileName = s.Dll;
    s.COMPort = ReadString(P, QStringLiteral("COMPort"), QString(), false).trimmed();
    s.HilfeLink = ReadString(P, QStringLiteral("HilfeLink"), QLatin1String(kDefaultHilfeLink), true).trimmed();
    // A link without the placeholder could not lead to a particular help page, so it is replaced
    // by the default in use and in the ini object. On a read-only file the change stays in memory,
    // as WriteBack then does nothing.
    if (!s.HilfeLink.contains(QLatin1String("$HELPFILE$"))) {
        s.HilfeLink = QLatin1String(kDefaultHilfeLink);
        ini_->WriteString(P, QStringLiteral("HilfeLink"), s.HilfeLink);
        IniChanged = true;
    }

    AppContext().QueryCancelOn = s.QueryCancelOn;
    AppContext().MP3Enabled = s.MP3;
    // A first value only; LogParameters sets it again once the folder has been checked and given
    // its slash.
    AppContext().TempDir = s.TempDir;
}

void TStartSettingsReader::OtherSections()
{
    TStartSettings& s = Settings;
    s.Symbols = ReadString(QStringLiteral("KiCAD"), QStringLiteral("Symbols"), QString(), false).trimmed();
    s.Footprints = ReadString(QStringLiteral("KiCAD"), QStringLiteral("Footprints"), QString(), false).trimmed();
    s.KiCadFootprintDirs.clear();
    // Splitting an empty text would still give one empty part and so a folder entry that nobody
    // set.
    if (!s.Footprints.isEmpty()) {
        for (const QString& part : s.Footprints.split(QLatin1Char(';')))
            s.KiCadFootprintDirs << WithSlash(KorrectPath(part));
        // The setting is rebuilt from the corrected parts, so the text and the list name the same
        // folders, each with a slash at its end.
        s.Footprints = s.KiCadFootprintDirs.join(QLatin1Char(';'));
    }
    s.DebugMode = ini_->ReadInteger(QStringLiteral("Debug"), QStringLiteral("Mode"), 0);
    DebugMode = s.DebugMode;
}

// Fills the connection from the section "DB" without opening it. The protocol comes first, because
// it decides which defaults apply and whether Database is a name on a server or a file path.
void TStartSettingsReader::Connection()
{
    const QString D = QStringLiteral("DB");
    // Starting values that hold until CheckProtocoll has judged the text from the ini.
    db_.Protocol = QStringLiteral("sqlite-3");
    db_.ClientCodepage = QStringLiteral("UTF8");
    protocolText_ = ReadString(D, QStringLiteral("Protocol"), QStringLiteral("sqlite-3"), true).trimmed();
    const int kind = CheckProtocoll(protocolText_, &db_);
    if (kind < 0) {
        // Never a fall-back to SQLite: the file named by Database may be anything.
        ProtocolError = QStringLiteral("Das Protokoll \"%1\" ist unbekannt. Bekannte Protokolle: %2")
                            .arg(protocolText_, DBProtocolList.ToQStringList().join(QStringLiteral(", ")));
        // With the protocol emptied and the rest of the section unread, the connection keeps no
        // usable target. ReadSettings later throws on ProtocolError.
        db_.Protocol.clear();
        db_.DeclareKind(TDBKind::SQLite);
        return;
    }
    if (db_.Protocol.compare(QLatin1String("sqlite-3"), Qt::CaseInsensitive) != 0) {
        // The default port follows the kind of server.
        const TDBKind dbKind = db_.DatabaseKind();
        // This port remains for server kinds not named below; the chosen default is also written
        // to the file if the key is missing.
        int port = 3306;
        if (dbKind == TDBKind::PostgreSQL) port = 5432;
        else if (IsMsSQLKind(dbKind)) port = 1433;
        else if (dbKind == TDBKind::Firebird) port = 3050;
        db_.HostName = ReadString(D, QStringLiteral("HostName"), QStringLiteral("localhost"), false).trimmed();
        db_.Port = ReadInteger(D, QStringLiteral("Port"), port);
        // On a server this is a database name, so it must not pass through the path correction
        // used for a file.
        db_.Database = ReadString(D, QStringLiteral("Database"), QStringLiteral("vanto"), false).trimmed();
    } else {
        db_.HostName = ReadString(D, QStringLiteral("HostName"), QString(), false).trimmed();
        db_.Port = ReadInteger(D, QStringLiteral("Port"), 0);
        // An empty entry falls back to a file beside the ini, so an SQLite connection has a path
        // in either case.
        db_.Database =
            KorrectPath(ReadString(D, QStringLiteral("Database"), IniDir() + QStringLiteral("Vanto.sq3"), true).trimmed());
        // Read directly, so a missing entry stays missing; StartMayCreateDatabase takes it as
        // "none opened yet".
        StartDatabaseOpened = ini_->ReadString(D, QStringLiteral("Opened"), QString()).trimmed();
    }
    db_.User = ReadString(D, QStringLiteral("User"), QString(), false).trimmed();
    db_.Password = ReadString(D, QStringLiteral("Password"), QString(), false).trimmed();
    QString lib = ReadString(D, QStringLiteral("LibraryLocation"), QString(), false).trimmed();
    if (!lib.isEmpty()) {
        // A leading "!" asks to skip the loading test and is not part of the path: "!/opt/x.so"
        // becomes "/opt/x.so". A failed test only leads to a log line, and that only from debug
        // level 1 on.
        const bool noTest = lib.startsWith(QLatin1Char('!'));
        if (noTest) lib.remove(0, 1);
        lib = KorrectPath(lib);
        if (noTest) {
            if (Settings.DebugMode >= 1) Log(QStringLiteral("Set LibraryLocation without test: ") + lib);
        } else if (UtilFileExists(lib) && !CanLoadLibrary(lib) && Settings.DebugMode >= 1) {
            Log(QStringLiteral("E: Cannot load library LibraryLocation: ") + lib);
        }
    }
    // Cleared first, so reading the settings again does not list the properties twice.
    DBPropertyLines.clear();
    const QString DP = QStringLiteral("DB_Properties");
    if (ini_->SectionExists(DP)) {
        for (const QString& key : ini_->SectionKeys(DP)) {
            const QString value = ini_->ReadString(DP, key);
            // A property of the same name is replaced in place and others are appended, so entries
            // the connection already has survive unless the ini names them.
            const int at = db_.Properties.IndexOfName(key);
            const QString line = key + QLatin1Char('=') + value;
            if (at >= 0) db_.Properties.SetStrings(at, line);
            else db_.Properties.Add(line);
            DBPropertyLines << line;
        }
    }
}

void TStartSettingsReader::Folders()
{
    TStartSettings& s = Settings;
    // An emptied key means "no folder" and stays empty; the path correction is applied only to
    // text that is there.
    auto dir = [&](const QString& section, const QString& key, const QString& def) {
        QString v = ReadString(section, key, def, false).trimmed();
        return v.isEmpty() ? v : KorrectPath(v);
    };
    s.BauteilDefHandbuchDir = dir(QStringLiteral("Bauteil"), QStringLiteral("DefHandbuchDir"), IniDir() + QStringLiteral("Handbuch"));
    if (ini_->ValueExists(QStringLiteral("Bauteil"), QStringLiteral("DefLibDir"))) {
        s.DefLibDir = dir(QStringLiteral("Bauteil"), QStringLiteral("DefLibDir"), QString());
    } else {
        // A missing key is added with the current value instead of a folder beside the ini,
        // because this folder has no default of its own.
        ini_->WriteString(QStringLiteral("Bauteil"), QStringLiteral("DefLibDir"), s.DefLibDir);
        IniChanged = true;
    }
    s.ProjektDefHandbuchDir = dir(QStringLiteral("Projekt"), QStringLiteral("DefHandbuchDir"), IniDir() + QStringLiteral("Projekt"));
    s.GeraetDefHandbuchDir = dir(QStringLiteral("Projekt"), QStringLiteral("GeraetDefHandbuchDir"), IniDir() + QStringLiteral("Gerät"));
    s.DokuDefHandbuchDir = dir(QStringLiteral("Projekt"), QStringLiteral("DokuDefHandbuchDir"), IniDir() + QStringLiteral("Doku"));
    const QString T = QStringLiteral("Telefon");
    // LogParameters reports the modem port for 0 and the external program for 1.
    s.Waehlart = ReadInteger(T, QStringLiteral("Waehlart"), 0);
    s.TelPort = ReadString(T, QStringLiteral("Port"), QString(), false).trimmed();
    // An empty start command falls back to ATX3, unlike the other telephone texts, which may stay
    // empty.
    s.ATStart = ReadString(T, QStringLiteral("ATStart"), QStringLiteral("ATX3"), true).trimmed();
    s.DialPrefix = ReadString(T, QStringLiteral("DialPrefix"), QString(), false).trimmed();
    s.TelEXE = ReadString(T, QStringLiteral("EXE"), QString(), false).trimmed();
    s.TelEXEParam = ReadString(T, QStringLiteral("EXEParam"), QString(), false).trimmed();
}

// Does more than log: it checks the template and temporary folders and corrects their settings,
// and it removes obsolete sections from the ini. It must therefore run after the other reading
// steps and before WriteBack.
void TStartSettingsReader::LogParameters()
{
    TStartSettings& s = Settings;
    const bool server = db_.Protocol.compare(QLatin1String("sqlite-3"), Qt::CaseInsensitive) != 0;
    Log(QStringLiteral("Parameter [DB] Protocol=") + db_.Protocol);
    if (server) {
        Log(QStringLiteral("Parameter [DB] HostName=") + db_.HostName);
        Log(QStringLiteral("Parameter [DB] Port=") + QString::number(db_.Port));
    }
    Log(QStringLiteral("Parameter [DB] Database=") + db_.Database);
    if (server) {
        Log(QStringLiteral("Parameter [DB] User=") + db_.User);
        // The password itself is never logged.
        Log(db_.Password.isEmpty() ? QStringLiteral("Parameter [DB] Password=<not set!>")
                                   : QStringLiteral("Parameter [DB] Password=*****"));
    }
    for (const QString& line : DBPropertyLines) Log(QStringLiteral("Parameter [DB_Properties] ") + line);
    if (!s.VorlageDir.isEmpty()) {
        if (QDir(s.VorlageDir).exists()) {
            // Afterwards the setting is either an existing folder ending in a slash or empty, so a
            // file name can be appended directly.
            s.VorlageDir = WithSlash(s.VorlageDir);
            Log(QStringLiteral("Parameter [Programm] VorlageDir=") + s.VorlageDir);
        } else {
            s.VorlageDir.clear();
            Log(QStringLiteral("E: dir not found: Parameter [Programm] VorlageDir"), clLogError);
        }
    }
    if (!s.TempDir.isEmpty()) {
        // Fallback for a folder that ProgramKeys could not create.
        if (!QDir(s.TempDir).exists()) s.TempDir = ExeDir();
        s.TempDir = WithSlash(s.TempDir);
        // Repeated because ProgramKeys passed on the value before the fallback and the slash.
        AppContext().TempDir = s.TempDir;
        Log(QStringLiteral("Parameter [Programm] TempDir=") + s.TempDir);
    }
    if (s.StartReadOnly) Log(QStringLiteral("Parameter [Programm] StartRO=1"));
    if (s.QueryCancelOn) Log(QStringLiteral("Parameter [Programm] QueryCancel=1"));
    if (!s.BildDir.isEmpty()) Log(QStringLiteral("Parameter [Programm] BildDir=") + s.BildDir);
    if (s.VersionCheckOn) Log(QStringLiteral("Parameter [Programm] VersionCheck=1"));
    if (s.ISO9001Konform > 0) Log(QStringLiteral("Parameter [Programm] ISO9001Konform=") + QString::number(s.ISO9001Konform));
    // Only the folder must exist; the table file itself may still be missing.
    if (s.TableFile.isEmpty() || !QDir(QFileInfo(s.TableFile).absolutePath()).exists())
        Log(QStringLiteral("E: Path not Exists: Parameter [Programm] TableFile=") + s.TableFile, clLogError);
    if (!s.Dll.isEmpty()) {
        QString functions;
        ExtDllGetFct(functions);
        // Without any function the returned text is logged alone, without the library's path.
        if (DLLFctList.Count() == 0) {
            Log(QStringLiteral("Parameter [Programm] Dll= ") + functions);
        } else {
            QString line = QStringLiteral("Parameter [Programm] Dll= ") + s.Dll + QLatin1Char(':') + functions;
            // The information is requested only if the library lists this function among those it
            // offers.
            if (DLLFctList.IndexOf(QStringLiteral("GetDLLInfo")) >= 0) {
                QString info;
                ExtDllGetInfo(info);
                line += QStringLiteral(" DLL Info: ") + info;
            }
            Log(line);
        }
    }
    if (s.MP3) Log(QStringLiteral("Parameter [Programm] MP3Dir=") + s.MP3Dir);
    const QList<QPair<QString, QString>> dirs = {
        {QStringLiteral("[Bauteil] DefHandbuchDir="), s.BauteilDefHandbuchDir},
        {QStringLiteral("[Bauteil] DefLibDir="), s.DefLibDir},
        {QStringLiteral("[Projekt] DefHandbuchDir="), s.ProjektDefHandbuchDir},
        {QStringLiteral("[Projekt] GeraetDefHandbuchDir="), s.GeraetDefHandbuchDir},
        {QStringLiteral("[Projekt] DokuDefHandbuchDir="), s.DokuDefHandbuchDir},
        {QStringLiteral("[KiCAD] Symbols="), s.Symbols},
        {QStringLiteral("[KiCAD] Footprints="), s.Footprints}};
    for (const auto& d : dirs)
        if (!d.second.isEmpty()) Log(QStringLiteral("Parameter ") + d.first + d.second);
    if (!s.TelPort.isEmpty() && s.Waehlart == 0) {
        Log(QStringLiteral("Parameter [Telefon] Port=") + s.TelPort);
        Log(QStringLiteral("Parameter [Telefon] ATStart=") + s.ATStart);
        Log(QStringLiteral("Parameter [Telefon] DialPrefix=") + s.DialPrefix);
    }
    if (!s.TelEXE.isEmpty() && s.Waehlart == 1) {
        Log(QStringLiteral("Parameter [Telefon] EXE=") + s.TelEXE);
        Log(QStringLiteral("Parameter [Telefon] EXEParam=") + s.TelEXEParam);
    }
    if (s.ComboItemHeight > 0) Log(QStringLiteral("Parameter [Linux] ComboItemHeight=") + QString::number(s.ComboItemHeight));
    if (s.FontHeight > 0) Log(QStringLiteral("Parameter [Linux] FontHeight=") + QString::number(s.FontHeight));
    if (s.DebugMode > 0) Log(QStringLiteral("Parameter [Debug] Mode=") + QString::number(s.DebugMode));
    for (const char* obsolete : {"Form", "FormKisteTausch"}) {
        if (ini_->SectionExists(QLatin1String(obsolete))) {
            // Marked as a change, so the following WriteBack also removes the section from the
            // file.
            ini_->EraseSection(QLatin1String(obsolete));
            IniChanged = true;
        }
    }
}

// Saves the collected changes in one step. It does nothing without changes, on a read-only file or
// before an ini has been loaded, so it may be called at any time.
void TStartSettingsReader::WriteBack()
{
    if (!IniChanged || !IniWritable || !ini_) return;
    // A file that holds the database password is readable by its owner only.
    ini_->SetOptions(db_.Password.isEmpty() ? ioNone : ioPrivateFile);
    // Must come before UpdateFile, as afterwards the original bytes are gone.
    KeepUnreadableIni(IniFileName);
    ini_->UpdateFile();
    // Cleared so that a further call does not write the file again without new changes.
    IniChanged = false;
}

// Changes nothing on the connection; it only reports. Call it after ReadSettings, when the
// protocol is known.
void TStartSettingsReader::ApplyKind()
{
    // CheckProtocoll gave the connection its kind and identifier quote.
    const int listPos = [&] {
        for (int i = 0; i < DBProtocolList.Count(); ++i)
            if (DBProtocolList[i].compare(db_.Protocol, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }();
    // A protocol that is accepted but not in the list gives a warning and does not stop the start.
    if (listPos < 0) Log(QStringLiteral("W: Userdefined DB.Protocol=") + db_.Protocol, clLogWarning);
    if (Settings.DebugMode > 0) Log(QStringLiteral("Connection.ClientCodepage=") + db_.ClientCodepage);
}
