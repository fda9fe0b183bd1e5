/*
 * Holds the shell's program-wide state as plain globals and turns the argument list into one start
 * mode. Other units fill the globals while the program starts.
 */
#include "app/Globals.h"

#include "common/QxUtilK.h"

QString ExeFileName_;
QStringList ProgramArgs;
QString IniFileName;
QStringList CmdSwitches;
bool BatchMode = false;
bool BatchBackupOK = false;
// Starts as failure, so a run that ends before the backup is made does not report success.
int BatchExitCode = 1;
QString BackupFileName;
bool FormCreateDone = false;
QString StartFatalError;
TStartSettings Settings;

QString GetExeFileName()
{
    if (!ExeFileName_.isEmpty()) return ExeFileName_;
    return ExeFileName();
}

TShellHooks& ShellHooks()
{
    static TShellHooks hooks;
    return hooks;
}

TCmdLine ParseCommandLine(const QStringList& args)
{
    TCmdLine r;
    // This pass covers the whole list before "-b" is looked at, so "-b -h" gives Help and not a
    // backup to a target named "-h".
    for (const QString& arg : args) {
        const QString a = arg.toLower();
        if (a == QLatin1String("-k") || a == QLatin1String("--konfig") || a == QLatin1String("/k")) {
            r.mode = TCmdMode::Konfig;
            return r;
        }
        if (a == QLatin1String("-uninstall")) {
            r.mode = TCmdMode::Uninstall;
            return r;
        }
        if (a == QLatin1String("-h") || a == QLatin1String("--help") || a == QLatin1String("/h")) {
            r.mode = TCmdMode::Help;
            return r;
        }
    }
    for (int i = 0; i < qMin(2, int(args.size())); ++i) {
        const QString a = args[i].toLower();
        if (a == QLatin1String("-b") || a == QLatin1String("--backup") || a == QLatin1String("/b")) {
            r.mode = TCmdMode::Backup;
            // The target comes from args and not from the lowered copy, so its case survives; "-b"
            // as the last argument leaves it empty.
            r.backupTarget = i + 1 < args.size() ? args[i + 1] : QString();
            return r;
        }
    }
    return r;
}

QStringList BannerLines()
{
    return {QStringLiteral("Vanto - Lagerverwaltung für die Elektronikwerkstatt"),
            QStringLiteral("Version V") + QLatin1String(kVantoVersionText)};
}
