// Connection events and param reads.
#include "test_events_fixture.h"

#include "db/RecordGuid.h"
#include "support/TestResponder.h"

#include <gtest/gtest.h>

namespace {

// Calls the connection events directly, with no server behind them, and then reads the param table
// through its accessors on an SQLite schema. Log lines are captured while the debug switch is on,
// and a responder with two queued answers plays the user at the password dialog. The global debug
// switch and the application context are changed for the first test and put back within it.
TEST(GuidConnection, BeforeConnectLogsNoPasswordAndLoginAsksMasked)
{
    QStringList log;
    TLogCapture capture(log);
    const int debug = DebugMode;
    DebugMode = 1;
    TZConnection c;
    c.Protocol = QStringLiteral("MariaDB-10");
    c.HostName = QStringLiteral("db.example");
    c.Port = 3306;
    c.Database = QStringLiteral("vanto");
    c.User = QStringLiteral("u");
    c.Password = QStringLiteral("s3cr3t-pw");
    DBBeforeConnect(&c);
    // A host made of blanks alone must be replaced by localhost.
    TZConnection lite;
    lite.Protocol = QStringLiteral("sqlite-3");
    lite.HostName = QStringLiteral("  ");
    DBBeforeConnect(&lite);
    DebugMode = debug;
    EXPECT_EQ(lite.HostName, QStringLiteral("localhost"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.join('|').contains(QLatin1String(".Database: db.example:vanto:3306")));
    // Searches for the start of the password, so a shortened form in the log would fail too.
    for (const QString& l : log) EXPECT_FALSE(l.contains(QLatin1String("s3cr3t"))) << l.toStdString();

    bool closed = false;
    AppContext().CloseMainWindow = [&] { closed = true; };
    TTestResponder responder;
    responder.Expect(TDialogKind::Input, QStringLiteral("Zugangspasswort"), {mrOK, QStringLiteral("typed"), -1},
                     [](const TDialogRequest& r) { EXPECT_TRUE(r.Masked); });
    responder.Expect(TDialogKind::Input, QStringLiteral("Zugangspasswort"), {mrCancel, QString(), -1});
    QString user = c.User, password;
    // The first queued answer fills the empty password; the second is Cancel, which must raise
    // EAbort and run CloseMainWindow.
    DBLogin(&c, user, password);
    EXPECT_EQ(password, QStringLiteral("typed"));
    EXPECT_THROW(DBLogin(&c, user, password), EAbort);
    EXPECT_TRUE(closed);
    AppContext() = TAppContext();
}

TEST(GuidConnection, ParamReadsGiveZeroForMissingRowsAndNull)
{
    TSchemaDb db(0);
    db.Insert(QStringLiteral("param"), {QStringLiteral("ParNr"), QStringLiteral("ValFloat"), QStringLiteral("ValText")},
              {25, 0.5, QStringLiteral("mm")});
    // Row 26 exists but has NULL in ValFloat, while 999 has no row; both must read as zero.
    db.Insert(QStringLiteral("param"), {QStringLiteral("ParNr")}, {26});
    EXPECT_EQ(GetParamFloat(25), 0.5);
    EXPECT_EQ(GetParamText(25), QStringLiteral("mm"));
    EXPECT_EQ(GetParamFloat(26), 0.0);
    EXPECT_EQ(GetParamFloat(999), 0.0);
    EXPECT_EQ(GetParamInt(999), 0);
}

}  // namespace
