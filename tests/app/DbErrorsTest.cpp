// Database errors of a user's action, through the real main window: the user
// reads a German message naming what failed, the driver's text goes to the
// log, and the row stays on screen to be saved again.
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "db/DbErrors.h"
#include "parts/PartsPage.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A second program on the same file holding its write lock (exclusive: no reading either).
class TFileLock {
public:
    explicit TFileLock(const QString& file, bool exclusive = false) : c_(QStringLiteral("dberr_lock"))
    {
        c_.Protocol = QStringLiteral("sqlite-3");
        c_.Database = file;
        c_.Properties.Add(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        c_.Connect();
        // The window's own reading may hold the file a moment.
        const QString begin = exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE");
        QString failure;
        EXPECT_TRUE(WaitUntil([&] {
            try {
                c_.ExecuteDirect(begin);
                return true;
            } catch (const EDatabaseError& e) {
                failure = e.Message();
                return false;
            }
        }, 20000)) << failure.toStdString();
    }
    void Release()
    {
        if (!c_.Connected()) return;
        c_.ExecuteDirect(QStringLiteral("ROLLBACK"));
        c_.Disconnect();
    }
    ~TFileLock() { Release(); }

private:
    TZConnection c_;
};

// The window's connection waits half a second for a held file, not the usual
// five: each read or write it refuses, and each retry, comes that much sooner.
void DbErrorsShortBusyWait(TWorkshop& w)
{
    QFile ini(w.IniFile());
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("[DB_Properties]\nQSQLITE_BUSY_TIMEOUT=500\n");
}

QString DriverError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return {};
}

// The background timer's reading that nobody started: while another program holds
// the file, no box, the failure logged once with a red status line, a retry on
// every tick; once the file is free the line clears.
TEST(DbErrorsBackground, ALockedFileIsLoggedOnceAndTheRedLineClearsWhenItAnswers)
{
    TWorkshop w;
    DbErrorsShortBusyWait(w);
    TfrmMain* m = w.Main();
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete; }, 20000));
    auto logged = [&](const char* part) {
        m->LogSink->Flush();
        int n = 0;
        for (int i = 0; i < m->LogSink->Model()->Count(); ++i) n += m->LogSink->Model()->Line(i).contains(QLatin1String(part));
        return n;
    };
    const int before = logged("Die Datenbank ist gesperrt");
    TTestResponder r;  // an unexpected box fails the test
    auto lock = std::make_unique<TFileLock>(w.DatabaseFile(), true);
    m->NormalInterval = 100;
    m->tmrBackground->start(100);
    ASSERT_TRUE(WaitUntil([&] { return logged("Die Datenbank ist gesperrt") > before; }, 30000));
    const int tick = m->tmrBackgroundTag;
    ASSERT_TRUE(WaitUntil([&] { return m->tmrBackgroundTag >= tick + 2; }, 30000));
    EXPECT_EQ(logged("Die Datenbank ist gesperrt"), before + 1) << "told once, not on every retry";
    EXPECT_NE(m->stBarTag, 0) << "the status line shows the failure";
    EXPECT_TRUE(m->stBarPanel1->text().contains(QLatin1String("Die Datenbank ist gesperrt")));
    lock.reset();
    EXPECT_TRUE(WaitUntil([&] { return m->stBarTag == 0; }, 30000)) << m->stBarPanel1->text().toStdString();
    EXPECT_FALSE(m->stBarPanel1->text().contains(QLatin1String("gesperrt")));
    EXPECT_TRUE(m->tmrBackground->isActive());
    EXPECT_TRUE(r.Seen().isEmpty());
}

TEST(DbErrors, DriverTextsAreToldByWhatFailed)
{
    TWorkshop w;
    // Real driver texts: a file opened read-only, a file another program holds.
    TZConnection ro(QStringLiteral("dberr_ro"));
    ro.Protocol = QStringLiteral("sqlite-3");
    ro.Database = w.DatabaseFile();
    ro.Properties.Add(QStringLiteral("QSQLITE_OPEN_READONLY"));
    ro.Connect();
    const QString readOnly = DriverError([&] { ro.ExecuteDirect(QStringLiteral("UPDATE bauteil SET Info='x'")); });
    ro.Disconnect();
    QString locked;
    {
        TFileLock lock(w.DatabaseFile());
        TZConnection c(QStringLiteral("dberr_second"));
        c.Protocol = QStringLiteral("sqlite-3");
        c.Database = w.DatabaseFile();
        c.Properties.Add(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        c.Connect();
        locked = DriverError([&] { c.ExecuteDirect(QStringLiteral("UPDATE bauteil SET Info='x'")); });
    }
    const QString refused = DriverError([&] {
        w.DB().ExecuteDirect(QStringLiteral("INSERT INTO bauteil (ID, Bezeichnung) VALUES (?, 'x')"), {w.Ids().part10k});
    });
    struct Case {
        QString driverText;
        TDbErrorKind kind;
        const char* start;
    } cases[] = {
        {locked, TDbErrorKind::Locked, "Die Datenbank ist gesperrt"},
        {readOnly, TDbErrorKind::NotWritable, "Die Datenbank kann nicht geschrieben werden"},
        {QStringLiteral("MySQL server has gone away QMYSQL: Unable to execute query"), TDbErrorKind::ConnectionLost,
         "Verbindung zum Server verloren"},
        {QStringLiteral("server closed the connection unexpectedly\nThis probably means the server terminated "
                        "abnormally(57P01) QPSQL: Unable to create query"),
         TDbErrorKind::ConnectionLost, "Verbindung zum Server verloren"},
        {refused, TDbErrorKind::Refused, "Die Datenbank hat die Änderung abgelehnt"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.driverText.isEmpty());
        EXPECT_EQ(DbErrorKind(c.driverText), c.kind) << c.driverText.toStdString();
        const EDatabaseError e(c.driverText, QStringLiteral("UPDATE bauteil SET Info=:Info WHERE ID=:OLD_ID"));
        EXPECT_TRUE(IsDbActionError(e));
        EXPECT_TRUE(DbErrorUserText(e).startsWith(QString::fromUtf8(c.start))) << c.driverText.toStdString();
        EXPECT_FALSE(DbErrorUserText(e).contains(QLatin1String("UPDATE")));
    }
    // A fault of the program itself is no action error: it is reported as before.
    EXPECT_FALSE(IsDbActionError(EDatabaseError(QStringLiteral("qBauteil: Field 'Foo' not found"))));
}

class DbErrorsPageTest : public ::testing::Test {
protected:
    TWorkshop w;
    TfrmMain* m = nullptr;
    TPartsPage* p = nullptr;
    void SetUp() override
    {
        DbErrorsShortBusyWait(w);
        m = w.Main();
        p = m->Parts;
        ASSERT_TRUE(p->qBauteil->Active());
    }
};

TEST_F(DbErrorsPageTest, FailedSaveOfALockedFileIsToldAndCanBeRetried)
{
    p->GotoBauteil(w.Ids().part10k);
    p->dbedBautInfo->setFocus();
    p->dbedBautInfo->selectAll();
    QTest::keyClicks(p->dbedBautInfo, QStringLiteral("Duennschicht 0,1%"));
    ASSERT_EQ(p->qBauteil->State(), dsEdit);
    auto lock = std::make_unique<TFileLock>(w.DatabaseFile());
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Die Datenbank ist gesperrt"), mrOK);
        QTest::mouseClick(p->spBSave, Qt::LeftButton);
        r.Verify();
        ASSERT_EQ(r.Seen().size(), 1);
        EXPECT_FALSE(r.Seen()[0].Text.contains(QLatin1String("locked")));
        EXPECT_FALSE(r.Seen()[0].Text.contains(QLatin1String("UPDATE")));
    }
    // Nothing typed is lost; both ways on are open.
    EXPECT_EQ(p->qBauteil->State(), dsEdit);
    EXPECT_EQ(p->dbedBautInfo->text(), QStringLiteral("Duennschicht 0,1%"));
    EXPECT_TRUE(p->spBSave->isEnabled());
    EXPECT_TRUE(p->spBAbort->isEnabled());
    m->LogSink->Flush();
    EXPECT_TRUE(m->stBarPanel1->text().contains(QLatin1String("Die Datenbank ist gesperrt")))
        << m->stBarPanel1->text().toStdString();
    // The driver's text is in the log.
    bool logged = false;
    for (int i = 0; i < m->LogSink->Model()->Count(); ++i)
        logged = logged || m->LogSink->Model()->Line(i).contains(QLatin1String("database is locked"));
    EXPECT_TRUE(logged);

    lock->Release();
    QTest::mouseClick(p->spBSave, Qt::LeftButton);
    EXPECT_EQ(p->qBauteil->State(), dsBrowse);
    EXPECT_EQ(w.Value("SELECT Info FROM bauteil WHERE ID=?", {w.Ids().part10k}).toString(),
              QStringLiteral("Duennschicht 0,1%"));
}

TEST_F(DbErrorsPageTest, FailedDeleteOfALockedFileKeepsTheRow)
{
    p->GotoBauteil(w.Ids().part10k);
    TFileLock lock(w.DatabaseFile());
    {
        // The use check reads inside the delete's transaction, which waits for
        // the write lock first: past the busy timeout it is refused unasked.
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Die Datenbank ist gesperrt"), mrOK);
        QTest::mouseClick(p->spBDelete, Qt::LeftButton);
        r.Verify();
    }
    lock.Release();
    EXPECT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().part10k);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteil WHERE ID=?", {w.Ids().part10k}).toInt(), 1);
}

TEST_F(DbErrorsPageTest, FailedBookingOfALockedFileBooksNothingAndCanBeRepeated)
{
    p->GotoBauteil(w.Ids().partBC547, w.Ids().varBC547B);  // one stock row: 50 in A1
    const QString stockSql = QStringLiteral("SELECT Menge FROM bauteilkiste WHERE ID=?");
    const int journal = w.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt();
    p->edLagerMani->setText(QStringLiteral("5"));
    auto lock = std::make_unique<TFileLock>(w.DatabaseFile());
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Die Datenbank ist gesperrt"), mrOK);
        QTest::mouseClick(p->btnLagerManiM, Qt::LeftButton);
        r.Verify();
    }
    lock.reset();
    EXPECT_DOUBLE_EQ(w.Value(stockSql, {w.Ids().stockBC547A1}).toDouble(), 50);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt(), journal);
    EXPECT_EQ(p->edLagerMani->text(), QStringLiteral("5"));
    QTest::mouseClick(p->btnLagerManiM, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(w.Value(stockSql, {w.Ids().stockBC547A1}).toDouble(), 45);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt(), journal + 1);
}

TEST_F(DbErrorsPageTest, NoBoxOfAFailedStartOnceTheDatabaseIsBack)
{
    // The connection went away; the background timer starts it again while another program holds the file.
    m->RetryInterval = m->NormalInterval = 100;
    m->tmrBackground->stop();
    m->DB.Disconnect();
    m->StartComplete = false;
    auto lock = std::make_unique<TFileLock>(w.DatabaseFile(), true);
    // A grid fetching its rows meanwhile fails as well; the program's event loop
    // reports that, the test's own loop lets it through.
    auto wait = [](const std::function<bool()>& done) {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            try {
                if (WaitUntil(done, 500)) return true;
            } catch (const EDatabaseError&) {
            }
        }
        return false;
    };
    m->tmrBackground->start(100);
    ASSERT_TRUE(wait([&] { return m->StartErrors.contains(QLatin1String("Cannot open database")); }));
    lock.reset();
    ASSERT_TRUE(wait([&] { return m->StartComplete; }));
    TTestResponder r;  // no box: an unexpected one fails the test
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(m, &activate);
    EXPECT_TRUE(r.Seen().isEmpty());
}

}  // namespace
