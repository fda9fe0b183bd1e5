// Two workstations on one SQLite file: bookings wait for each other's write
// lock instead of being refused, with the real main window in two processes.
#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "support/Files.h"
#include "support/ProcessEnd.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QRegularExpression>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int kTwoStationsClicks = 150;

// What one station saw, as its child process prints it.
struct TStationResult {
    int refused = 0;  // clicks that ended in a message
    int dialogs = 0;  // messages in all
    int stacked = 0;  // clicks that showed more than one message
    QString failure;
};

TStationResult ReadStationOutput(QProcess& p)
{
    TStationResult r;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() != 4 || parts[0] != "STATION") continue;
        r.refused = parts[1].toInt();
        r.dialogs = parts[2].toInt();
        r.stacked = parts[3].toInt();
        return r;
    }
    r.failure = QString::fromUtf8(p.readAllStandardError()).right(2000);
    return r;
}

TEST(TwoStations, PlusAndMinusAtOnceAllBookWithoutARefusal)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET Menge=1000 WHERE ID=?"), {id.stockBC547A1});
    const int journal = w.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt();
    w.DB().Disconnect();
    const QString go = w.Dir() + QStringLiteral("/go");
    QList<QProcess*> stations;
    for (const char* sign : {"+", "-"}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTO_STATION"),
                   QStringList{w.DatabaseFile(), QString::fromLatin1(sign), QString::number(id.partBC547),
                               QString::number(id.varBC547B), QString::number(kTwoStationsClicks), go}
                       .join(QLatin1Char('\n')));
        auto* p = new QProcess;
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=TwoStationsWorker.*")});
        stations << p;
    }
    // Both start booking together once both windows are up.
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(go + QStringLiteral("+.ready")) && QFile::exists(go + QStringLiteral("-.ready")); }, 60000));
    WriteTestFile(go, "1");
    int refused = 0;
    for (QProcess* p : stations) {
        const bool finished = p->waitForFinished(180000);
        EXPECT_TRUE(finished && p->exitCode() == 0) << ProcessEndText(*p, finished).toStdString()
                                                    << p->readAllStandardError().right(3000).toStdString();
        const TStationResult r = ReadStationOutput(*p);
        EXPECT_TRUE(r.failure.isEmpty()) << r.failure.toStdString();
        std::printf("station: %d refused, %d messages, %d clicks with more than one\n", r.refused, r.dialogs, r.stacked);
        EXPECT_EQ(r.stacked, 0);
        refused += r.refused;
        delete p;
    }
    EXPECT_EQ(refused, 0);
    EXPECT_DOUBLE_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {id.stockBC547A1}).toDouble(), 1000);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt(), journal + 2 * kTwoStationsClicks);
}

// What the status line showed each time it was painted, with the cursor then.
class TPaintWatch : public QObject {
public:
    explicit TPaintWatch(QLabel* l) : label(l) { l->installEventFilter(this); }
    QLabel* label;
    std::atomic<int>* stage = nullptr;
    QStringList whileLocked;  // texts painted while the other program held the lock
    bool busyCursor = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && stage && *stage == 1) {
            whileLocked << label->text();
            if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor) busyCursor = true;
        }
        return false;
    }
};

// Another program holds the write lock for less than the busy timeout: the
// booking waits for it and is made, no message. Meanwhile the window shows
// the busy cursor and says it waits, repainted while it waits.
TEST(TwoStations, ABookingWaitsForAShortLockOfAnotherProgram)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    TPartsPage* p = m->Parts;
    TPaintWatch watch(m->stBarPanel1);
    p->GotoBauteil(id.partBC547, id.varBC547B);  // 50 in A1
    p->edLagerMani->setText(QStringLiteral("5"));
    std::atomic<int> stage{0};
    QString lockFailure;
    std::thread other([&] {
        TZConnection c(QStringLiteral("other_program"));
        c.Protocol = QStringLiteral("sqlite-3");
        c.Database = w.DatabaseFile();
        try {
            c.Connect();
            c.ExecuteDirect(QStringLiteral("BEGIN IMMEDIATE"));
            c.ExecuteDirect(QStringLiteral("UPDATE bauteil SET Info='anderes Programm' WHERE ID=?"), {id.part10k});
            stage = 1;
            QThread::msleep(2500);
            c.ExecuteDirect(QStringLiteral("COMMIT"));
        } catch (const EDatabaseError& e) {
            lockFailure = e.Message();
        }
        c.Disconnect();
        stage = 2;
    });
    while (stage == 0) QThread::msleep(5);
    watch.stage = &stage;
    {
        TTestResponder r;  // no message: an unexpected one fails the test
        QTest::mouseClick(p->btnLagerManiP, Qt::LeftButton);
    }
    other.join();
    watch.stage = nullptr;
    const QStringList waiting = watch.whileLocked.filter(QRegularExpression(QStringLiteral("^Warte auf die Datenbank")));
    EXPECT_GE(waiting.size(), 5) << watch.whileLocked.join(QLatin1Char('|')).toStdString();  // painted again while it waited
    EXPECT_TRUE(watch.busyCursor);
    QTest::qWait(20);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(m->stBarPanel1->text().startsWith(QStringLiteral("Warte auf die Datenbank")));
    EXPECT_TRUE(lockFailure.isEmpty()) << lockFailure.toStdString();
    EXPECT_DOUBLE_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {id.stockBC547A1}).toDouble(), 55);
    EXPECT_EQ(w.Value("SELECT Info FROM bauteil WHERE ID=?", {id.part10k}).toString(), QStringLiteral("anderes Programm"));
}

// One station of the test above, run only as its child process: its own
// program folder whose ini names the shared database file.
TEST(TwoStationsWorker, DISABLED_Book)
{
    const QStringList a = qEnvironmentVariable("VANTO_STATION").split(QLatin1Char('\n'));
    ASSERT_EQ(a.size(), 6);
    const bool minus = a[1] == QLatin1String("-");
    TWorkshop w;
    WriteTestFile(w.IniFile(), QByteArray("[Programm]\nVersionCheck=0\nLogInFile=0\n[DB]\nProtocol=sqlite-3\nDatabase=") +
                                   a[0].toUtf8() + "\n");
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    p->GotoBauteil(a[2].toLongLong(), a[3].toLongLong());
    p->edLagerMani->setText(QStringLiteral("1"));
    int dialogs = 0;
    const TDialogProvider previous = SetDialogProvider([&](const TDialogRequest& r) {
        ++dialogs;
        std::fprintf(stderr, "message: %s\n", r.Text.toUtf8().constData());
        TDialogAnswer answer;
        answer.Result = mrOK;
        return answer;
    });
    WriteTestFile(a[5] + a[1] + QStringLiteral(".ready"), "1");
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(a[5]); }, 60000));
    int refused = 0, stacked = 0;
    QToolButton* button = minus ? p->btnLagerManiM : p->btnLagerManiP;
    for (int i = 0; i < a[4].toInt(); ++i) {
        const int before = dialogs;
        QTest::mouseClick(button, Qt::LeftButton);
        if (dialogs > before) ++refused;
        if (dialogs > before + 1) ++stacked;
    }
    SetDialogProvider(previous);
    std::printf("STATION %d %d %d\n", refused, dialogs, stacked);
    std::fflush(stdout);
}

}  // namespace
