#pragma once
// The application object: notify catches every exception that leaves an event
// handler and hands it to the program's exception handler, so the event loop
// never sees one. EAbort is the silent abort and reaches no handler.
//
// The handler and HandleCurrentException work with a plain QApplication too
// (tests use one); only the catching in notify needs TApplication.
#include <QApplication>
#include <exception>
#include <functional>

// message: the exception's text; e: the exception to rethrow for its type.
using TExceptionHandler = std::function<void(const QString& message, std::exception_ptr e)>;

// Replaces the handler and returns the previous one. The default writes
// "E: " + message to qWarning; the program installs the one that logs with
// the trace stack (app/main.cpp), since platform/ does not depend on common/.
TExceptionHandler SetExceptionHandler(TExceptionHandler handler);
const TExceptionHandler& ExceptionHandler();

// For use inside a catch block: EAbort is dropped, anything else goes to the
// handler. Never throws (a throwing handler is caught and reported on stderr).
void HandleCurrentException() noexcept;
// Runs fn and hands whatever it throws to HandleCurrentException; true when
// fn returned normally.
bool CallGuarded(const std::function<void()>& fn) noexcept;
// A slot that runs f through CallGuarded.
template <class F>
auto Guarded(F f)
{
    return [f] { CallGuarded(f); };
}

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Exceptions caught by notify since start (the handler decides what else happens).
    int CaughtCount() const { return caught_; }

private:
    int caught_ = 0;
};

// Qt's own texts (file and print dialogs, standard buttons) in German from
// Qt's translation; installed once, false when the translation is missing.
bool InstallQtGermanTranslation();

// The running TApplication, nullptr under a plain QApplication.
TApplication* Application();

// The program's title (message captions, the task bar's name). Kept apart
// from Qt's display name, which the platform would append to every window title.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);
