// The application's exception guard and queued calls.
//
// TApplication::notify needs a TApplication, but the test executable runs on
// a plain QApplication; so the notify test starts this executable again as a
// child with VANTO_APP_NOTIFY_CHILD=1, which runs the scenario under a real
// TApplication before main and exits with its verdict.
#include "platform/core/Exceptions.h"
#include "platform/core/Queued.h"
#include "platform/forms/Application.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"
#include <stdexcept>
#include <thread>
#include <QThread>

namespace {

int RunNotifyChild()
{
    static int argc = 1;
    static char arg0[] = "test_platform";
    static char* argv[] = {arg0, nullptr};
    TApplication app(argc, argv);
    QStringList handled;
    SetExceptionHandler([&](const QString& message, std::exception_ptr) { handled << message; });

    int afterThrows = 0;
    QTimer::singleShot(0, [] { throw Exception("boom from a timer"); });
    QTimer::singleShot(0, [] { throw EAbort(); });
    QTimer::singleShot(0, [] { throw std::runtime_error("std error"); });
    // A widget's click handler throwing, driven through real events.
    QPushButton button("x");
    QObject::connect(&button, &QPushButton::clicked, [] { throw Exception("boom from a click"); });
    button.show();
    QTimer::singleShot(5, [&] { QTest::mouseClick(&button, Qt::LeftButton); });
    QueueCall(&app, [] { throw Exception("boom from a queued call"); });
    QTimer::singleShot(20, [&] {
        ++afterThrows;  // the loop kept running after every exception
        app.quit();
    });
    const int rc = app.exec();
    std::printf("handled:%s\n", qPrintable(handled.join('|')));
    std::printf("caught:%d\n", app.CaughtCount());
    std::fflush(stdout);
    const bool ok = rc == 0 && afterThrows == 1 && handled.size() == 4 && app.CaughtCount() == 5
                    && !handled.join('|').contains("aborted");
    return ok ? 0 : 3;
}

// Runs the child scenario before main when asked to; never returns then.
const bool kNotifyChild = [] {
    if (qEnvironmentVariable("VANTO_APP_NOTIFY_CHILD") != QLatin1String("1")) return false;
    std::_Exit(RunNotifyChild());
}();

}  // namespace

TEST(AppNotifyTest, NotifySwallowsExceptionsAndTheLoopKeepsRunning)
{
    ASSERT_FALSE(kNotifyChild);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VANTO_APP_NOTIFY_CHILD", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("boom from a timer")) << out.toStdString();
    EXPECT_TRUE(out.contains("std error"));
    EXPECT_TRUE(out.contains("boom from a click"));
    EXPECT_TRUE(out.contains("boom from a queued call"));
    EXPECT_FALSE(out.contains("aborted"));  // EAbort is silent
    EXPECT_TRUE(out.contains("caught:5"));
}

TEST(AppExceptionHandlerTest, HandleCurrentExceptionSortsByType)
{
    QStringList got;
    TExceptionHandler old = SetExceptionHandler([&](const QString& m, std::exception_ptr e) {
        got << m;
        EXPECT_TRUE(e != nullptr);
    });
    try {
        throw EDatabaseError("no such table: x");
    } catch (...) {
        HandleCurrentException();
    }
    try {
        Abort();
    } catch (...) {
        HandleCurrentException();
    }
    try {
        throw std::logic_error("logic");
    } catch (...) {
        HandleCurrentException();
    }
    try {
        throw 42;
    } catch (...) {
        HandleCurrentException();
    }
    EXPECT_EQ(got, (QStringList{"no such table: x", "logic", "Unknown exception"}));
    EXPECT_FALSE(CallGuarded([] { throw Exception("guarded"); }));
    EXPECT_TRUE(CallGuarded([] {}));
    EXPECT_EQ(got.last(), "guarded");
    // A throwing handler does not escape.
    SetExceptionHandler([](const QString&, std::exception_ptr) { throw std::runtime_error("handler"); });
    EXPECT_FALSE(CallGuarded([] { throw Exception("x"); }));
    SetExceptionHandler(old);
    EXPECT_EQ(Application(), nullptr);  // tests run on a plain QApplication
}

TEST(AppQueuedCallTest, RunsLaterAndIsDroppedWithItsContext)
{
    int runs = 0;
    QObject ctx;
    QueueCall(&ctx, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);

    auto* gone = new QObject;
    QueueCall(gone, [&] { ++runs; });
    delete gone;
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);

    // From another thread: runs on the context's thread.
    QThread* target = nullptr;
    std::thread t([&] { QueueCall(&ctx, [&] { target = QThread::currentThread(); }); });
    t.join();
    EXPECT_TRUE(WaitUntil([&] { return target != nullptr; }));
    EXPECT_EQ(target, ctx.thread());
}

// The program binary starts headless, shows its main window and ends cleanly.
// It sits beside the tests folder of the build; the test target depends on it.
TEST(AppSmokeTest, ProgramStartsHeadlessAndQuits)
{
    const QString exe = QCoreApplication::applicationDirPath() + "/../vanto";
    if (!QFileInfo::exists(exe)) FAIL() << "vanto not built beside the tests: " << exe.toStdString();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QDir::tempPath());
    p.start(exe, {"--quit-after-start"});
    ASSERT_TRUE(p.waitForFinished(60000)) << "vanto did not end";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}
