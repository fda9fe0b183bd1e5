// Purchase order numbers from two workstations at once: two processes on the
// same database (a server or one SQLite file) never get the same number.
#include "orders/uBestell.h"

#include "db/Counters.h"
#include "platform/db/Connection.h"
#include "support/Workshop.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Races two takers of numbers against one database and checks that no number is handed out twice
// and that the stored counter ends where it should. For SQLite, MariaDB and PostgreSQL the test
// program starts itself twice as a child process, tells each child its server, database and output
// file through environment variables, and gathers the files they write. For Firebird two threads
// with a connection each take that part. A name other than "pg" selects MariaDB here, and "sqlite"
// must be handled before this is called.
ServerParams ServerByName(const QString& name) { return name == QLatin1String("pg") ? PostgresParams() : MariaDBParams(); }

// The workstation: run as a child process by the test below.
TEST(OrderNumberWorker, DISABLED_TakeFifty)
{
    const QString server = qEnvironmentVariable("VANTO_COUNTER_SERVER");
    TZConnection db;
    if (server == QLatin1String("sqlite")) {
        db.Protocol = QStringLiteral("sqlite-3");
        db.Database = qEnvironmentVariable("VANTO_COUNTER_DB");
    } else {
        ServerParams p = ServerByName(server);
        // The child must join the database the parent prepared, so the name passed in replaces the
        // one in the parameters.
        p.database = qEnvironmentVariable("VANTO_COUNTER_DB");
        ApplyTo(db, p);
    }
    db.Connect();
    QStringList numbers;
    for (int i = 0; i < 50; ++i) numbers << GetOAuftAutoNum(&db);
    QFile out(qEnvironmentVariable("VANTO_COUNTER_OUT"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // There is no newline after the last number, so splitting the file gives exactly 50 entries
    // and not an empty 51st.
    out.write(numbers.join(QLatin1Char('\n')).toUtf8());
}

// Two workstations take fifty numbers each at the same time; the counter row
// holds the number of the last.
void RaceTwoWorkstations(const QString& server, TZConnection& db, const QString& database, qint64 start)
{
    TestTempDir dir;
    QList<QProcess*> procs;
    for (int i = 0; i < 2; ++i) {
        auto* p = new QProcess;
        // Setting a process environment replaces the inherited one, so the three variables are
        // added to a copy of the parent's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTO_COUNTER_SERVER"), server);
        env.insert(QStringLiteral("VANTO_COUNTER_DB"), database);
        env.insert(QStringLiteral("VANTO_COUNTER_OUT"), dir.Path() + QStringLiteral("/n%1.txt").arg(i));
        p->setProcessEnvironment(env);
        // Both children are started before either is waited for; waiting inside this loop would
        // run them one after the other.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=OrderNumberWorker.DISABLED_TakeFifty"), QStringLiteral("--gtest_also_run_disabled_tests")});
        procs << p;
    }
    // A set drops repeats, so two lists of 50 reach 100 entries only if no number occurs twice,
    // within a child or between them.
    QSet<QString> all;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(procs[i]->waitForFinished(120000));
        EXPECT_EQ(procs[i]->exitCode(), 0) << procs[i]->readAllStandardOutput().toStdString();
        QFile f(dir.Path() + QStringLiteral("/n%1.txt").arg(i));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList numbers = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        EXPECT_EQ(numbers.size(), 50);
        for (const QString& n : numbers) all.insert(n);
        delete procs[i];
    }
    EXPECT_EQ(all.size(), 100);
    EXPECT_EQ(WorkshopValue(db, QStringLiteral("SELECT COUNT(*) FROM param WHERE ParNr=11")).toInt(), 1);
    // start is the counter's value before the race: 1 when one number was taken beforehand, giving
    // 101, and 0 when the row was deleted, giving 100.
    EXPECT_EQ(WorkshopValue(db, QStringLiteral("SELECT MAX(ValInt) FROM param WHERE ParNr=11")).toLongLong(), start + 100);
}

TEST(OrderNumbers, TwoProcessesOnOneSqliteFileGetDistinctNumbers)
{
    TWorkshop w;
    // Taking one number leaves the counter at 1, the start value handed to the race.
    GetOAuftAutoNum(&w.DB());
    // A renamed counter row stays the counter: no second row appears.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE param SET ParName='Umbenannt' WHERE ParNr=11"));
    w.DB().Disconnect();
    w.DB().Connect();
    RaceTwoWorkstations(QStringLiteral("sqlite"), w.DB(), w.DB().Database, 1);
}

TEST(OrderNumbers, TheFirstNumberOfTwoWorkstationsMakesOneCounterRow)
{
    TWorkshop w;
    // With the row gone, creating it becomes part of the race; the count of one row shows that the
    // two children did not each add their own.
    w.DB().ExecuteDirect(QStringLiteral("DELETE FROM param WHERE ParNr=11"));
    RaceTwoWorkstations(QStringLiteral("sqlite"), w.DB(), w.DB().Database, 0);
}

class OrderNumbers : public ::testing::TestWithParam<const char*> {};

TEST_P(OrderNumbers, TwoProcessesGetDistinctNumbers)
{
    const QString server = QLatin1String(GetParam());
    TServerWorkshop w(ServerByName(server), "ordnum");
    GetOAuftAutoNum(&w.DB());  // the row exists before the race
    RaceTwoWorkstations(server, w.DB(), w.DB().Database, 1);
}

// The embedded Firebird engine lets one process at a time open its file: the
// two workstations are two attachments of this process, each on a thread of
// its own, taking order numbers or counting barcodes.
TEST(OrderNumbersFirebird, TwoAttachmentsAtOnceGetDistinctNumbers)
{
    // Each query must read the same ParNr that its take function counts, 11 or 97.
    const struct {
        const char* name;
        std::function<QString(TZConnection*)> take;
        const char* counterRow;
    } counters[] = {
        {"order numbers", [](TZConnection* db) { return GetOAuftAutoNum(db); }, "SELECT MAX(ValInt) FROM param WHERE ParNr=11"},
        {"barcode counter", [](TZConnection* db) { return QString::number(NextParamCounter(db, 97, QStringLiteral("Zaehler"))); },
         "SELECT MAX(ValInt) FROM param WHERE ParNr=97"},
    };
    TServerWorkshop w(FirebirdParams(), "ordnum");
    constexpr int kEach = 50;
    for (const auto& counter : counters) {
        SCOPED_TRACE(counter.name);
        counter.take(&w.DB());  // the row exists before the race
        // Each thread writes to its own slot, and the slots are read after the join, so no lock is
        // needed.
        QStringList numbers[2];
        QString errors[2];
        std::thread workstations[2];
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        for (int i = 0; i < 2; ++i)
            workstations[i] = std::thread([&, i] {
                // Opened inside the thread under a name of its own, since a Qt SQL connection
                // belongs to the thread that created it.
                TZConnection db(QStringLiteral("ordnum_ws%1").arg(i));
                ServerParams p = FirebirdParams();
                p.database = w.DB().Database;
                ApplyTo(db, p);
                // An exception leaving a thread's function would end the whole program, so its
                // text is kept and checked after the join.
                try {
                    db.Connect();
                    for (int k = 0; k < kEach; ++k) numbers[i] << counter.take(&db);
                } catch (const std::exception& e) {
                    errors[i] = QString::fromUtf8(e.what());
                }
                db.Disconnect();
            });
        for (std::thread& t : workstations) t.join();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(errors[i].toStdString(), "") << i;
            EXPECT_EQ(numbers[i].size(), kEach) << i;
        }
        const QSet<QString> all(numbers[0].begin(), numbers[0].end());
        EXPECT_EQ((all + QSet<QString>(numbers[1].begin(), numbers[1].end())).size(), 2 * kEach);
        // One number taken before the race plus 2 x 50 makes 101.
        EXPECT_EQ(WorkshopValue(w.DB(), QString::fromLatin1(counter.counterRow)).toLongLong(), 1 + 2 * kEach);
    }
    EXPECT_EQ(WorkshopValue(w.DB(), QStringLiteral("SELECT COUNT(*) FROM param WHERE ParNr=11")).toInt(), 1);
}

// "mysql" reaches MariaDB through the fallback in ServerByName; the lambda supplies the readable
// suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Servers, OrderNumbers, ::testing::Values("mysql", "pg"),
                         [](const auto& info) { return std::string(info.param) == "pg" ? "PostgreSQL" : "MariaDB"; });

}  // namespace
