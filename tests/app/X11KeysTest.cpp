// Keys as a real X server delivers them: the bookmark keys typed with xdotool
// into the main window on an Xvfb display. Under X11 Shift+3 arrives as "#"
// (or "§"), not as the digit, which offscreen key events never show.
#include "AppTestUtil.h"

#include "app/fMain.h"
#include "common/uErrMessages_LogSink.h"
#include "db/RecordToolbar.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Polled through WaitUntil, so it answers false while the log sink does not exist yet. It searches
// the log model for the message text, and rewording that message would make the wait time out.
bool X11Connected(TfrmMain& w)
{
    if (!w.LogSink) return false;
    w.LogSink->Flush();
    TLogListModel* m = w.LogSink->Model();
    for (int i = 0; i < m->Count(); ++i)
        if (m->Line(i).contains(QLatin1String("Database connected."))) return true;
    return false;
}

// xdotool types through the XTEST extension, as a keyboard would.
void Type(const QString& keys)
{
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    // A failed ASSERT leaves only this helper; the calling test goes on to its next check.
    ASSERT_TRUE(xdo.waitForFinished(10000));
    ASSERT_EQ(xdo.exitCode(), 0) << xdo.readAllStandardError().toStdString();
}

}  // namespace

TEST(X11Keys, BookmarkSavedWithCtrlShiftDigitFromXdotool)
{
    // A display of our own, then this test program again on it for the part below.
    int display = 0;
    // Takes the first number with neither a lock file nor a socket: if 114 has a lock, 115 is
    // tried. With all up to 199 taken, display stays 0 and the test fails.
    for (int n = 114; n < 200 && !display; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            display = n;
    ASSERT_NE(display, 0);
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForStarted(10000));
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
    // A started process does not yet accept clients, so the child waits for the socket to appear.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(socket); }, 15000)) << "Xvfb did not come up";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    // Set only in the child's environment; this process keeps its own platform plugin.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=X11Keys.DISABLED_OnTheDisplay"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    // The child's own waits, with three xdotool calls, add up to 90 seconds at most, well inside
    // these 180.
    const bool finished = child.waitForFinished(180000);
    const QByteArray output = child.readAll();
    if (!finished) child.kill();
    // The server is stopped before the assertions, since a failed ASSERT returns at once.
    xvfb.terminate();
    xvfb.waitForFinished(10000);
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches no test also exits with 0, so the count proves that the child test
    // really ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Runs only inside the test above, on its X server.
TEST(X11Keys, DISABLED_OnTheDisplay)
{
    TShellTestDir dir;
    auto w = std::make_unique<TfrmMain>();
    w->show();
    w->raise();
    w->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return X11Connected(*w); }, 20000));
    // Three rows make the second one differ from both the first and the last.
    for (const char* name : {"K1", "K2", "K3"})
        w->DB.ExecuteDirect(QStringLiteral("INSERT INTO kiste (Bezeichnung) VALUES (?)"), {QLatin1String(name)});
    TZQuery qKiste(QStringLiteral("qKiste"));
    qKiste.Connection = &w->DB;
    qKiste.SQL.SetText(QStringLiteral("SELECT * FROM kiste ORDER BY ID"));
    qKiste.Open();
    RecordToolbar().Register(QStringLiteral("tabKiste"), &qKiste);
    w->pgMain->setCurrentWidget(w->Tab(QStringLiteral("tabKiste")));
    // The name is read from the row instead of assuming K2, so rows already in the table do no
    // harm.
    qKiste.Next();
    const QString second = qKiste.FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    w->activateWindow();
    // xdotool is given no window, so its keys go to whichever has the focus.
    ASSERT_TRUE(WaitUntil([&] { return w->isActiveWindow(); }, 10000)) << "the window never got the keyboard";

    Type(QStringLiteral("ctrl+shift+3"));
    // The key arrives through the event loop after xdotool has exited, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return w->ShortCuts[3].State == -1; }, 10000)) << "Ctrl+Shift+3 saved no bookmark";
    Type(QStringLiteral("F2"));
    EXPECT_TRUE(WaitUntil([&] { return w->pgMain->currentWidget() == w->Tab(QStringLiteral("tabBauteil")); }, 10000));
    // With another tab in front and the cursor on the last row, only the bookmark can bring back
    // both the tab and the second row.
    qKiste.Last();
    Type(QStringLiteral("ctrl+3"));
    EXPECT_TRUE(WaitUntil([&] { return w->pgMain->currentWidget() == w->Tab(QStringLiteral("tabKiste")); }, 10000));
    EXPECT_EQ(qKiste.FieldByName(QStringLiteral("Bezeichnung"))->AsString(), second);
    // The toolbar was given a pointer to the local query, so it is cleared before that query is
    // closed and destroyed.
    RecordToolbar().Clear();
    qKiste.Close();
}
