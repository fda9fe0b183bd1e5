// The program: application object, main window, event loop.
#include "app/fMain.h"
#include "common/uErrMessages.h"
#include "platform/core/Queued.h"
#include "platform/forms/Application.h"

#include <memory>

namespace {

// --quit-after-start or VANTO_QUIT_AFTER_START=1: end right after the main
// window is shown (smoke test of the binary in CI).
bool QuitAfterStart(const QStringList& args)
{
    if (qEnvironmentVariable("VANTO_QUIT_AFTER_START") == QLatin1String("1")) return true;
    for (const QString& a : args)
        if (a.compare(QLatin1String("--quit-after-start"), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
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

    int rc = 0;
    try {
        auto mainWindow = std::make_unique<TfrmMain>();
        mainWindow->show();
        if (QuitAfterStart(app.arguments())) QueueCall(&app, [] { QCoreApplication::quit(); });
        rc = app.exec();
    } catch (...) {
        // An exception leaving the event loop ends the program quietly.
        HandleCurrentException();
        rc = 1;
    }
    return rc;
}
