// The program: banner, command-line modes, main window, event loop.
#include "app/Globals.h"
#include "app/fMain.h"
#include "app/fSplash.h"
#include "common/QxUtilK.h"
#include "common/fUninstall.h"
#include "online/fHilfe.h"
#include "settings/fKonfig.h"
#include "common/uErrMessages.h"
#include "common/uErrMessages_LogSink.h"
#include "platform/core/Queued.h"
#include "platform/forms/Application.h"

#include "platform/db/SqlMonitor.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// --quit-after-start or VANTO_QUIT_AFTER_START=1: end right after the main
// window is shown (smoke test of the binary in CI).
bool QuitAfterStart(QStringList& args)
{
    bool quit = qEnvironmentVariable("VANTO_QUIT_AFTER_START") == QLatin1String("1");
    for (int i = int(args.size()) - 1; i >= 0; --i)
        if (args[i].compare(QLatin1String("--quit-after-start"), Qt::CaseInsensitive) == 0) {
            quit = true;
            args.removeAt(i);
        }
    return quit;
}

// Test hooks of the process tests, from the environment: VANTO_TICK_MS sets
// every interval of the background timer, VANTO_QUIT_AFTER_TICKS=n ends the
// run after tick n (exit code 0) or, once the start is locked, a few ticks'
// time later (exit code 3), VANTO_LOG_STDERR=1 copies every log line to
// standard error, each after a line "SENT: n" with the statements sent so far.
void InstallTestHooks(TfrmMain* w)
{
    bool ok = false;
    const int tick = qEnvironmentVariableIntValue("VANTO_TICK_MS", &ok);
    if (ok && tick > 0) {
        w->NormalInterval = tick;
        w->RetryInterval = tick;
        w->RetrySortInterval = tick;
    }
    if (qEnvironmentVariable("VANTO_LOG_STDERR") == QLatin1String("1") && w->LogSink)
        QObject::connect(w->LogSink, &TLogSink::StatusChanged, w, [](const QString& text, TColor) {
            std::fprintf(stderr, "SENT: %llu\nLOG: %s\n", static_cast<unsigned long long>(SqlMonitor::Sent()),
                         text.toLocal8Bit().constData());
            std::fflush(stderr);
        });
    const int ticks = qEnvironmentVariableIntValue("VANTO_QUIT_AFTER_TICKS", &ok);
    if (!ok || ticks <= 0) return;
    auto* watch = new QTimer(w);
    auto lockedFor = std::make_shared<int>(0);
    QObject::connect(watch, &QTimer::timeout, w, [w, ticks, lockedFor, watch] {
        if (w->Locked) {
            // Long enough for a locked start to show that it stays quiet.
            if (++*lockedFor * watch->interval() >= 5 * w->NormalInterval) QCoreApplication::exit(3);
        } else if (w->tmrBackgroundTag >= ticks) {
            QCoreApplication::exit(0);
        }
    });
    watch->start(20);
}

void Out(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

QString WithExtension(const QString& file, const QString& ext)
{
    const QFileInfo fi(file);
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + ext;
}

// Runs a mode of the command line; false when the interactive run is to start.
bool CheckCommandLine(const QStringList& args, int& rc)
{
    const TCmdLine cmd = ParseCommandLine(args);
    switch (cmd.mode) {
    case TCmdMode::Interactive:
        return false;
    case TCmdMode::Konfig: {
        const QString day = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
        ErrMsgSetLogFile(QDir(QStringLiteral("Log")).exists() ? QStringLiteral("Log/") + day + QStringLiteral(" Error.log")
                                                             : day + QStringLiteral(" Error.log"));
        // The dialog keeps the toolkit's sizes and its built-in German texts.
        Settings.ComboItemHeight = 0;
        Settings.FontHeight = 0;
        Settings.LanguageFile.clear();
        rc = RunKonfigStandalone();
        return true;
    }
    case TCmdMode::Uninstall: {
        TfrmUninstall dialog;
        dialog.ShowModal();
        return true;
    }
    case TCmdMode::Help:
        Out(QStringLiteral(" Start help with KChmViewer..."));
        LaunchCHMHelp(WithExtension(GetExeFileName(), QStringLiteral(".chm")), 1);
        return true;
    case TCmdMode::Backup: {
        Out(QStringLiteral("AutoBackup: ") + cmd.backupTarget);
        BatchMode = true;
        BatchBackupOK = false;
        BatchExitCode = 1;
        BackupFileName = cmd.backupTarget;  // AutoBackup names the file
        {
            auto mainWindow = std::make_unique<TfrmMain>();
            InstallTestHooks(mainWindow.get());
            // A failed creation arms no timer of its own: the tick reports the backup as failed.
            if (!mainWindow->CreateOK) {
                mainWindow->tmrBackground->setInterval(20);
                mainWindow->tmrBackground->start();
            }
            mainWindow->show();
            QCoreApplication::exec();
        }
        rc = BatchExitCode;
        return true;
    }
    }
    return false;
}

// The unattended modes need no display: a scheduler starts them without one.
// The dialogs of the other modes cannot be shown there: said, not aborted.
bool PrepareDisplay(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    switch (ParseCommandLine(args).mode) {
    case TCmdMode::Backup:
    case TCmdMode::Help:
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    case TCmdMode::Konfig:
    case TCmdMode::Uninstall:
        std::fprintf(stderr, "E: Kein Bildschirm (DISPLAY ist nicht gesetzt): der Dialog kann nicht gezeigt werden.\n");
        return false;
    case TCmdMode::Interactive:
        break;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!PrepareDisplay(argc, argv)) return 1;
    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Vanto"));
    app.setApplicationDisplayName(QStringLiteral("Vanto"));
    app.setQuitOnLastWindowClosed(true);
    // The application's exception report: message and trace stack to the log.
    SetExceptionHandler([](const QString& message, std::exception_ptr e) {
        try {
            if (e) std::rethrow_exception(e);
            ErrMsgExceptionText(message);
        } catch (const std::exception& ex) {
            ErrMsgException(ex);
        } catch (...) {
            ErrMsgExceptionText(message);
        }
    });

    BatchMode = false;
    ExeFileName_ = QCoreApplication::applicationFilePath();
    for (const QString& line : BannerLines()) Out(line);
    QStringList args = app.arguments().mid(1);
    const bool quitAfterStart = QuitAfterStart(args);
    ProgramArgs = args;

    int rc = 0;
    try {
        if (!args.isEmpty() && CheckCommandLine(args, rc)) return rc;
        ShowSplash();
        QCoreApplication::processEvents();
        auto mainWindow = std::make_unique<TfrmMain>();
        InstallTestHooks(mainWindow.get());
        mainWindow->show();
        if (quitAfterStart) QueueCall(&app, [] { QCoreApplication::quit(); });
        rc = app.exec();
    } catch (...) {
        // An exception leaving the event loop ends the program quietly.
        HandleCurrentException();
        rc = 1;
    }
    return rc;
}
