/*
 * Routes exceptions to one replaceable handler and holds the program-wide application pointer and
 * title. TApplication::notify and CallGuarded both catch and call HandleCurrentException, which
 * takes the exception in flight, gets its text from MessageOf and calls the handler unless it is
 * an EAbort. Handler, pointer and title live in function-local statics, created at first use.
 */
#include "platform/forms/Application.h"

#include "platform/core/Exceptions.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

namespace {

TExceptionHandler& HandlerRef()
{
    // Function-local: usable before main (tests start a child application early).
    static TExceptionHandler h = [](const QString& message, std::exception_ptr) {
        qWarning().noquote() << QStringLiteral("E: ") + message;
    };
    return h;
}

// Rethrows to let the catch clauses sort out the type. They are tried in order, so EAbort has to
// stand before the broader ones.
QString MessageOf(std::exception_ptr e, bool& silent)
{
    silent = false;
    try {
        std::rethrow_exception(e);
    } catch (const EAbort&) {
        silent = true;
    } catch (const Exception& ex) {
        return ex.Message();
    } catch (const std::exception& ex) {
        return QString::fromLocal8Bit(ex.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
    return {};
}

}  // namespace

TExceptionHandler SetExceptionHandler(TExceptionHandler handler)
{
    TExceptionHandler old = std::move(HandlerRef());
    HandlerRef() = std::move(handler);
    return old;
}

const TExceptionHandler& ExceptionHandler() { return HandlerRef(); }

void HandleCurrentException() noexcept
{
    const std::exception_ptr e = std::current_exception();
    // Outside a catch block there is no current exception, and the call does nothing.
    if (!e) return;
    bool silent = false;
    const QString message = MessageOf(e, silent);
    if (silent) return;
    try {
        // With an empty handler installed the exception is dropped without a message.
        if (HandlerRef()) HandlerRef()(message, e);
    } catch (...) {
        std::fprintf(stderr, "E: exception handler failed on: %s\n", qPrintable(message));
    }
}

bool CallGuarded(const std::function<void()>& fn) noexcept
{
    try {
        fn();
        return true;
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

namespace {
TApplication*& AppRef()
{
    static TApplication* app = nullptr;
    return app;
}
}  // namespace

// The base class is constructed first, so the translation already finds an application instance to
// attach to.
TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    AppRef() = this;
    InstallQtGermanTranslation();
}

bool InstallQtGermanTranslation()
{
    // Set only after a successful load: a failed call can be repeated later.
    static QTranslator* installed = nullptr;
    if (installed) return true;
    if (!QCoreApplication::instance()) return false;
    auto* t = new QTranslator(QCoreApplication::instance());
    // "qt_de" pulls in the catalogues of the Qt modules (qtbase_de, ...).
    if (!t->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        qWarning().noquote() << QStringLiteral("W: Qt-Übersetzung (qt_de.qm) nicht gefunden: Qt-Dialoge bleiben englisch");
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

TApplication::~TApplication()
{
    // Clears the pointer only if it is still this object's, so a newer application stays
    // registered.
    if (AppRef() == this) AppRef() = nullptr;
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Counted before the type is looked at, so an EAbort counts too.
        ++caught_;
        HandleCurrentException();
        return false;
    }
}

TApplication* Application() { return AppRef(); }

namespace {
QString& TitleStore()
{
    static QString title;
    return title;
}
}  // namespace

QString ApplicationTitle()
{
    // An empty title counts as not set and brings back Qt's names.
    if (!TitleStore().isEmpty()) return TitleStore();
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

void SetApplicationTitle(const QString& title) { TitleStore() = title; }
