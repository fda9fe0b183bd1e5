#pragma once
// Program-wide values of the shell: paths, the command line, the batch run
// and the start-up settings with their defaults and clamps.
#include <QString>
#include <QStringList>
#include <functional>

// Full path of the executable (tests may point it elsewhere).
extern QString ExeFileName_;
QString GetExeFileName();
// The program's arguments without the program name.
extern QStringList ProgramArgs;
// Path of the ini file in use.
extern QString IniFileName;
// The unattended backup's exit code (0: the backup was made).
extern int BatchExitCode;
// Arguments that began with "-" or "/", without that character.
extern QStringList CmdSwitches;
extern bool BatchMode;
extern bool BatchBackupOK;
extern QString BackupFileName;
// The main window's start-up sequence ran to its end.
extern bool FormCreateDone;
// Why the start-up cannot go on (an unreadable ini file, an unknown protocol); empty when it can.
extern QString StartFatalError;

inline const char* const kVantoVersion = "4.2.24827";
inline const char* const kVantoVersionText = "4.2.24827-64";

// ---- Command line ------------------------------------------------------------
enum class TCmdMode { Interactive, Konfig, Uninstall, Help, Backup };
struct TCmdLine {
    TCmdMode mode = TCmdMode::Interactive;
    QString backupTarget;  // as written
};
// The first of "-k", "-uninstall" and "-h" wins; "-b" counts as the first or
// second argument only and only when none of them is present.
TCmdLine ParseCommandLine(const QStringList& args);
// The two banner lines written at every start.
QStringList BannerLines();

// ---- Start-up settings -------------------------------------------------------
struct TStartSettings {
    QString Caption = QStringLiteral("(%DB%)");
    int DruckInfoEtikettAdd = 1;  // 0..100
    int ScaleFormular = 100;      // 100..150
    int ComboItemHeight = 9;
    int FontHeight = 11;
    QString LanguageFile, LanguageFile2, LanguageFileLCL;
    QString TableFile;
    bool TableSaveSort = false;
    QString VorlageDir, TempDir;
    int LogInFile = 0;
    QString StartCopy, StartRun;
    int StartRO = 0;
    bool StartReadOnly = false;
    bool QueryCancelOn = false;
    bool MP3 = false;
    QString MP3Dir, BildDir;
    bool VersionCheckOn = false;
    // Address of the version file; nothing is sent while it is empty.
    QString VersionCheckURL;
    int ISO9001Konform = 0;  // 0..2
    QString Dll, COMPort, HilfeLink;
    QString Symbols, Footprints;
    QStringList KiCadFootprintDirs;
    int DebugMode = 0;
    QString BauteilDefHandbuchDir, DefLibDir, ProjektDefHandbuchDir, GeraetDefHandbuchDir, DokuDefHandbuchDir;
    int Waehlart = 0;
    QString TelPort, ATStart = QStringLiteral("ATX3"), DialPrefix, TelEXE, TelEXEParam;
};
extern TStartSettings Settings;

inline const char* const kDefaultVersionCheckURL = "https://vanto.invalid/download/version.xml";
inline const char* const kDefaultHilfeLink = "https://vanto.invalid/hilfe/$HELPFILE$";

// Hooks for parts of the program built elsewhere; an empty hook does nothing.
struct TShellHooks {
    // The version check of the online services (the address is never empty).
    std::function<void(const QString& url)> VersionCheck;
};
TShellHooks& ShellHooks();
