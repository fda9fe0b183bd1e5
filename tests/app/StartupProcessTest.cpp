// The program started as a process on bad ini files, broken, foreign, newer,
// locked and read-only databases, concurrent and killed backups and a
// restarted server: it never fakes success, never opens the wrong database
// and never loses a good backup.
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "support/Files.h"
#include "support/OwnMariaDB.h"
#include "support/ProcessEnd.h"
#include "support/TempDir.h"
#include "support/TestServers.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Runs the built program as a child process on prepared ini files and databases and judges it from
// outside: by its exit code, its error output, the status file and the files it leaves behind.
// RunVanto waits for a run to end and hands back its result in a TRun, while TRunning keeps a run
// alive so that a test can act on its output in between; both take their environment from Env.
// MakeDatabase, SqliteIni and WriteIni prepare the input, and Scalar looks into a database file
// afterwards through a read-only connection of its own. The BackupRuns tests share a good earlier
// backup that a failing run must leave byte for byte, the StartProcess tests build their own
// folders. The preparing connections are closed before the program starts, except where a held
// lock is the point of the test.
struct TRun {
    int rc = -1;  // -1: did not end in time, -2: crashed or killed
    QString end;  // how it ended, with the signal of a crash or kill
    QString out, err;
    // For failure messages: the end, then the error output.
    std::string Why() const { return (end + QLatin1Char('\n') + err).toStdString(); }
};

// Starts from the environment of the tests, so search paths stay valid. A tickMs or quitAfterTicks
// of 0 sets nothing: the variable then keeps whatever the surrounding environment holds.
QProcessEnvironment Env(const QString& home, int tickMs, int quitAfterTicks)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // The offscreen platform lets the windows open on machines without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Removed rather than left alone, since a value set around the test run would be inherited by
    // every child.
    env.remove(QStringLiteral("VANTO_QUIT_AFTER_START"));
    // Most checks below search the error output for messages of the program, so they depend on
    // this variable.
    env.insert(QStringLiteral("VANTO_LOG_STDERR"), QStringLiteral("1"));
    if (tickMs > 0) env.insert(QStringLiteral("VANTO_TICK_MS"), QString::number(tickMs));
    if (quitAfterTicks > 0) env.insert(QStringLiteral("VANTO_QUIT_AFTER_TICKS"), QString::number(quitAfterTicks));
    return env;
}

// Runs as the user nobody when the tests run as root, so that file modes count.
void AsUser(QProcess& p, bool asNobody, QStringList& args, QString& program)
{
    program = QStringLiteral(VANTO_EXE);
    // File modes already count for an ordinary user, so only a run as root needs the detour.
    if (!asNobody || ::geteuid() != 0) return;
    // The program has to move into the arguments before the variable is overwritten: setpriv takes
    // its own options first and then the command, so the call becomes setpriv --reuid=65534
    // --regid=65534 --clear-groups, the program, its arguments.
    args.prepend(program);
    args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")} + args;
    program = QStringLiteral("setpriv");
    Q_UNUSED(p);
}

// Blocks until the program has ended or 90 s have passed; rc keeps its default of -1 in the second
// case. A non-empty otherProgram is started in place of the built one, with the same arguments.
TRun RunVanto(const QStringList& argsIn, const QString& home, int tickMs = 30, int quitAfterTicks = 0, bool asNobody = false,
             const QString& otherProgram = QString())
{
    QProcess p;
    p.setProcessEnvironment(Env(home, tickMs, quitAfterTicks));
    QStringList args = argsIn;
    QString program;
    AsUser(p, asNobody, args, program);
    if (!otherProgram.isEmpty()) program = otherProgram;
    p.start(program, args);
    TRun r;
    const bool finished = p.waitForFinished(90000);
    // Taken before the kill below, so the text describes the run that did not end and not the
    // signal sent from here.
    r.end = ProcessEndText(p, finished);
    if (!finished) {
        p.kill();
        // Waits for the killed child, so that it is gone before its output is read and the caller
        // looks at its files.
        p.waitForFinished();
    } else {
        // An exit code means something only after a normal exit, so a crash gets -2, which no
        // expected code equals.
        r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }
    // QProcess collects both channels while it waits, so a talkative program does not block on a
    // full pipe and its whole output can be read here at once.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A running program whose error output is read while it runs.
class TRunning {
public:
    // Passes 0 for the tick limit, so the program is not told to quit by itself: Terminate or the
    // destructor ends it.
    TRunning(const QStringList& args, const QString& home, int tickMs)
    {
        p_.setProcessEnvironment(Env(home, tickMs, 0));
        p_.start(QStringLiteral(VANTO_EXE), args);
    }
    // A failed ASSERT leaves the test early; the kill here keeps the program from outliving it and
    // holding files of the temporary folder.
    ~TRunning()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    // Waits until the error output holds part n times.
    bool WaitFor(const QString& part, int n = 1, int timeoutMs = 30000)
    {
        // The count covers everything since the program started, not since the last call: after
        // one "Database connected." was seen, waiting for the next one needs n = 2.
        QElapsedTimer t;
        t.start();
        while (Count(part) < n) {
            // On timeout or after the end of the program, Count runs once more, so output that
            // arrived in the last moment still decides the result.
            if (t.elapsed() > timeoutMs || p_.state() == QProcess::NotRunning) return Count(part) >= n;
            // No event loop runs here, so this call is what moves data from the pipe into
            // QProcess. The short wait brings the loop back to the timeout check even when the
            // program is silent.
            p_.waitForReadyRead(100);
            err_ += QString::fromLocal8Bit(p_.readAllStandardError());
        }
        return true;
    }
    // Not a plain query: it first moves the waiting error output into err_, so the count is up to
    // date at the moment of the call.
    int Count(const QString& part)
    {
        err_ += QString::fromLocal8Bit(p_.readAllStandardError());
        return int(err_.count(part));
    }
    // Reads nothing itself: it shows the text gathered by the last Count or WaitFor.
    const QString& Err() const { return err_; }
    // Stops the program as a kill from outside would (SIGTERM); true once it has ended.
    bool Terminate()
    {
        // On Unix this sends SIGTERM, which a program without a handler for it reports as an end
        // by signal 15.
        p_.terminate();
        finished_ = p_.waitForFinished(30000);
        return finished_;
    }
    // Meaningful after Terminate only, because nothing else sets finished_; before that the run is
    // described as one that did not finish.
    QString End() const { return ProcessEndText(p_, finished_); }

private:
    QProcess p_;
    // All error output read so far. It only grows, which is what makes the counts in WaitFor
    // cumulative.
    QString err_;
    bool finished_ = false;
};

// Some callers pass a connection on which they never called Connect, so this relies on
// ExecuteDirect opening it when needed.
void Exec(TZConnection& c, const QString& sql, const QVariantList& values = {}) { c.ExecuteDirect(sql, values); }

// Appends eight hex digits of a fresh UUID to the prefix, as in mk3f09a1c2, so that connections
// that exist at the same time do not share a name.
QString NewName(const char* prefix) { return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(8); }

// A database of the program with one box, closed again.
void MakeDatabase(const QString& file, int boxes = 1)
{
    // The parameter boxes sets the number of rows, and with it the size of the file: each row
    // carries a remark of 200 characters, so 20000 boxes make at least 4 MB.
    TZConnection c(NewName("mk"));
    c.Protocol = QStringLiteral("sqlite-3");
    c.Database = file;
    CreateTables(&c, 0);
    c.Connect();
    // One transaction around all inserts; otherwise SQLite would commit each row on its own, which
    // takes very long for thousands of rows.
    c.StartTransaction();
    for (int i = 0; i < boxes; ++i)
        Exec(c, QStringLiteral("INSERT INTO kiste (Bezeichnung, Bemerkung) VALUES (?, ?)"),
             {QStringLiteral("Kiste %1").arg(i), QString(200, QLatin1Char('x'))});
    c.Commit();
    // Closed before returning, because callers go on to read, cut or compare the bytes of the
    // file.
    c.Disconnect();
}

// Returns the first column of the first row. If the statement fails or finds no row, the value
// stays unset, which toInt turns into 0 and toString into an empty text.
QVariant Scalar(const QString& file, const QString& sql)
{
    TZConnection c(NewName("sc"));
    c.Protocol = QStringLiteral("sqlite-3");
    c.Database = file;
    // Read-only, so that looking cannot change a file whose bytes are compared later, and so that
    // SQLite does not create a missing one.
    c.Properties.Add(QStringLiteral("QSQLITE_OPEN_READONLY"));
    c.Connect();
    QVariant v;
    {
        // The query lives in a block of its own because Qt wants queries gone before their
        // connection is closed.
        QSqlQuery q(c.Handle());
        if (q.exec(sql) && q.next()) v = q.value(0);
    }
    c.Disconnect();
    return v;
}

// Returns the full path, ready to be used as the program's argument. The same name in the same
// folder replaces the earlier ini, which the loops over several cases make use of.
QString WriteIni(const TestTempDir& dir, const QByteArray& text, const QString& name = QStringLiteral("vanto.ini"))
{
    const QString ini = dir.File(name);
    WriteTestFile(ini, text);
    return ini;
}

// The text ends inside the [DB] section with a line break, so callers can append further keys of
// that section, such as Password, or open a new one.
QByteArray SqliteIni(const QString& db) { return ("[DB]\nProtocol=sqlite-3\nDatabase=" + db + "\n").toUtf8(); }

// The status file lies beside the backup with .END added to the full name, as in
// sicherung.sq3.END.
QStringList StatusLines(const QString& target)
{
    QString text = QString::fromUtf8(ReadTestFile(target + QStringLiteral(".END")));
    // A byte order mark left over from decoding would otherwise stick to the first line.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // Skipping empty parts drops the piece after the final line break, so last() is the latest
    // message and size() the number of messages.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// ---- the unattended backup ----------------------------------------------------

class BackupRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        target = tmp.File(QStringLiteral("out/sicherung.sq3"));
        // SQLite creates a missing file but not a missing folder, so the folder has to exist
        // before the database is made in it.
        QDir().mkpath(tmp.File(QStringLiteral("out")));
        MakeDatabase(target);  // the last good backup
        // Read after MakeDatabase has closed the file; from here on these bytes are the measure
        // for "the backup was not touched".
        oldBackup = ReadTestFile(target);
    }
    TestTempDir tmp;
    QString target;
    QByteArray oldBackup;
};

// The cases run one after the other against the same target and status file, so each checks the
// last status line and the total is compared at the end.
TEST_F(BackupRuns, ASourceThatIsNotTheProgramsDatabaseNeverReplacesTheBackup)
{
    struct Case {
        const char* name;
        // Called inside the loop just before the run, so the source of a later case does not exist
        // yet while an earlier one runs.
        std::function<QByteArray(const TestTempDir&)> ini;  // makes the source, returns the ini text
        const char* statusPart;
        // Set where even the attempt to open the source must not create it, as SQLite does by
        // default with a missing file.
        bool sourceMustStayMissing;
    };
    const std::vector<Case> cases = {
        {"missing SQLite file",
         [](const TestTempDir& d) { return SqliteIni(d.File(QStringLiteral("fehlt.sq3"))); }, "cannot open database",
         true},
        {"foreign SQLite file",
         [](const TestTempDir& d) {
             // A sound SQLite database that merely lacks the program's tables: opening it
             // succeeds, so the refusal has to come from a look at the schema.
             const QString f = d.File(QStringLiteral("fremd.sq3"));
             TZConnection c(NewName("fr"));
             c.Protocol = QStringLiteral("sqlite-3");
             c.Database = f;
             c.Connect();
             Exec(c, QStringLiteral("CREATE TABLE kunden (id INTEGER, name TEXT)"));
             c.Disconnect();
             return SqliteIni(f);
         },
         "no Vanto schema", false},
        {"text file",
         [](const TestTempDir& d) {
             const QString f = d.File(QStringLiteral("notiz.sq3"));
             // Plain text under a database name: the path exists, but its content has no SQLite
             // header.
             WriteTestFile(f, "Einkaufsliste: Widerstaende\n");
             return SqliteIni(f);
         },
         "not an SQLite database", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ini = WriteIni(tmp, c.ini(tmp));
        const TRun r = RunVanto({ini, QStringLiteral("-b"), target}, tmp.Path());
        EXPECT_EQ(r.rc, 1) << r.Why();
        const QStringList status = StatusLines(target);
        ASSERT_FALSE(status.isEmpty());
        EXPECT_TRUE(status.last().contains(QLatin1String("Error"))) << status.last().toStdString();
        EXPECT_TRUE(status.last().contains(QLatin1String(c.statusPart))) << status.last().toStdString();
        EXPECT_FALSE(status.last().contains(QLatin1String("Backup finish.")));
        // The status text alone would not show a replaced target, so the bytes are compared after
        // every case.
        EXPECT_EQ(ReadTestFile(target), oldBackup);
        if (c.sourceMustStayMissing) {
            EXPECT_FALSE(QFileInfo::exists(tmp.File(QStringLiteral("fehlt.sq3"))));
        }
    }
    // Each failed run adds exactly one line and keeps the earlier ones: three cases, three lines.
    EXPECT_EQ(StatusLines(target).size(), int(cases.size()));
    // The foreign file got no tables of the program.
    EXPECT_EQ(Scalar(tmp.File(QStringLiteral("fremd.sq3")), QStringLiteral("SELECT COUNT(*) FROM sqlite_master")).toInt(), 1);
}

// The folder of the ini is missing, so the run fails before it knows any database. With -b this
// must still end with code 1 and a line in the status file, where a start without -b ends with
// code 3.
TEST_F(BackupRuns, AFailedStartOfTheWindowIsAFailedBackup)
{
    const QString ini = tmp.File(QStringLiteral("fehlt/vanto.ini"));
    const TRun r = RunVanto({ini, QStringLiteral("-b"), target}, tmp.Path());
    EXPECT_EQ(r.rc, 1) << r.Why();
    ASSERT_EQ(StatusLines(target).size(), 1);
    EXPECT_TRUE(StatusLines(target).last().contains(QStringLiteral("Die INI-Datei \"%1\" lässt sich nicht lesen").arg(ini)))
        << StatusLines(target).last().toStdString();
    EXPECT_EQ(ReadTestFile(target), oldBackup);
}

TEST_F(BackupRuns, EmptyServerDatabaseIsNotBackedUp)
{
    for (const ServerParams& server : {MariaDBParams(), PostgresParams()}) {
        SCOPED_TRACE(server.protocol.toStdString());
        // Declared inside the loop, so the database exists for the whole run of its server and
        // each server gets its own.
        TFreshDatabase fresh(server, QStringLiteral("bk"));
        const ServerParams p = fresh.Params();
        // Each arg call fills the lowest placeholders still open, so the calls must keep this
        // order: protocol and host take %1 and %2, the port %3, and the last three values %4 to
        // %6.
        const QString ini = WriteIni(tmp, QStringLiteral("[DB]\nProtocol=%1\nHostName=%2\nPort=%3\nDatabase=%4\nUser=%5\nPassword=%6\n")
                                              .arg(p.protocol, p.host)
                                              .arg(p.port)
                                              .arg(p.database, p.user, p.password)
                                              .toUtf8());
        const TRun r = RunVanto({ini, QStringLiteral("-b"), target}, tmp.Path());
        EXPECT_EQ(r.rc, 1) << r.Why();
        ASSERT_FALSE(StatusLines(target).isEmpty());
        // The connection itself succeeds here; the refusal is the same as for a foreign SQLite
        // file, because the tables are missing.
        EXPECT_TRUE(StatusLines(target).last().contains(QLatin1String("no Vanto schema"))) << StatusLines(target).last().toStdString();
        EXPECT_EQ(ReadTestFile(target), oldBackup);
    }
}

TEST_F(BackupRuns, AFolderWithoutTrailingSlashIsWrittenInto)
{
    const QString db = tmp.File(QStringLiteral("lager.sq3"));
    MakeDatabase(db, 3);
    const QString ini = WriteIni(tmp, SqliteIni(db));
    const QString folder = tmp.File(QStringLiteral("sicherungen"));
    QDir().mkpath(folder);
    const TRun r = RunVanto({ini, QStringLiteral("-b"), folder}, tmp.Path());
    ASSERT_EQ(r.rc, 0) << r.Why();
    // For a folder the program chooses the file name itself: year, month and day with two digits
    // each, then " Backup.sq3".
    const QString file = folder + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyMMdd")) +
                         QStringLiteral(" Backup.sq3");
    ASSERT_TRUE(QFileInfo(file).isFile());
    // Three boxes instead of the default one show that the rows came from this source.
    EXPECT_EQ(Scalar(file, QStringLiteral("SELECT COUNT(*) FROM kiste")).toInt(), 3);
    // Guards against the folder being taken for a file name without extension, which would put
    // sicherungen.sq3 beside the folder.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral(".sq3")));
    EXPECT_TRUE(StatusLines(file).last().endsWith(QLatin1String(" Backup finish.")));
}

TEST_F(BackupRuns, ConcurrentAndKilledRunsLeaveTheOldOrACompleteBackup)
{
    const QString db = tmp.File(QStringLiteral("lager.sq3"));
    // Many rows make the copy last long enough for the kills below to hit it at work.
    MakeDatabase(db, 20000);
    const QString ini = WriteIni(tmp, SqliteIni(db));
    // ASSERT can only be used in a function without a return value; a failure here leaves this
    // lambda, not the test.
    auto start = [&](QProcess& p) {
        p.setProcessEnvironment(Env(tmp.Path(), 0, 0));
        p.start(QStringLiteral(VANTO_EXE), {ini, QStringLiteral("-b"), target});
        ASSERT_TRUE(p.waitForStarted());
    };
    // Two states are allowed after a kill: the old bytes, or a new backup that passes SQLite's own
    // check and holds all 20000 rows. A half-written file fits neither, and the row count rules
    // out an intact but incomplete one.
    auto sound = [&] {
        const QByteArray now = ReadTestFile(target);
        if (now == oldBackup) return true;
        return Scalar(target, QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok") &&
               Scalar(target, QStringLiteral("SELECT COUNT(*) FROM kiste")).toInt() == 20000;
    };
    // Killed at several moments of its run.
    for (int delay : {0, 30, 100, 250, 500, 900}) {
        QProcess p;
        start(p);
        QThread::msleep(delay);
        // If the run was already over by then, the kill does nothing and the target must be the
        // complete new backup, which sound() accepts as well.
        p.kill();
        // The target is looked at only once the process is really gone and can write no more.
        p.waitForFinished();
        EXPECT_TRUE(sound()) << "killed after " << delay << " ms";
    }
    // Three runs at once: each renames only its own complete file.
    QProcess a, b, c;
    // All three are started before any is waited for, so that they overlap on the same target and
    // status file.
    start(a);
    start(b);
    start(c);
    for (QProcess* p : {&a, &b, &c}) {
        ASSERT_TRUE(p->waitForFinished(90000));
        EXPECT_EQ(ProcessEndText(*p, true), QStringLiteral("exit code 0"))
            << QString::fromLocal8Bit(p->readAllStandardError()).toStdString();
    }
    // The old backup is no longer a valid outcome here, since all three runs reported success; so
    // sound() would be too lenient.
    EXPECT_EQ(Scalar(target, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(Scalar(target, QStringLiteral("SELECT COUNT(*) FROM kiste")).toInt(), 20000);
    const QByteArray statusBytes = ReadTestFile(target + QStringLiteral(".END"));
    EXPECT_TRUE(statusBytes.startsWith("\xEF\xBB\xBF"));
    // Several processes append to the same status file, but the mark belongs at its start only: a
    // second one would show that a run took a file already in use for a new one.
    EXPECT_EQ(statusBytes.count("\xEF\xBB\xBF"), 1);
    int finished = 0;
    for (const QString& l : StatusLines(target)) finished += l.endsWith(QLatin1String(" Backup finish.")) ? 1 : 0;
    // At least three, not exactly: a run from the kill loop may have written its line before the
    // kill came.
    EXPECT_GE(finished, 3);
    // No work file of a finished run stays beside the target.
    int parts = 0;
    for (const QString& f : QDir(tmp.File(QStringLiteral("out"))).entryList(QDir::Files))
        if (f.endsWith(QLatin1String(".part.sq3"))) ++parts;
    EXPECT_LE(parts, 6);  // only runs killed above may have left theirs
}

// ---- starts that must not go on -----------------------------------------------

struct TLockedCase {
    const char* name;
    // Makes the files in the folder and returns the program's arguments.
    std::function<QStringList(const TestTempDir&)> setup;
    // Must occur in exactly one line of the error output, not counting lines that begin with "LOG:
    // ".
    const char* errorPart;
    // Must not occur in the error output at all; null switches this check off.
    const char* notPart;
    // A database driver file the program must not find (every driver this
    // build speaks may be installed here).
    const char* hiddenDriver = nullptr;
};

// The program in a folder of its own whose qt.conf points at a copy of Qt's
// plugin folder that lacks one database driver; returns the program's path.
QString ProgramWithoutDriver(const TestTempDir& bin, const QString& driverFile)
{
    // The folder of the Qt the tests run with, whose plugins fit the program.
    const QString real = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    const QString plugins = bin.File(QStringLiteral("plugins"));
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT.
    EXPECT_TRUE(QDir().mkpath(plugins + QStringLiteral("/sqldrivers")));
    // The other plugin folders are linked whole, so the program still finds its platform plugin.
    // Only sqldrivers is a real folder, since its files have to be linked one by one to leave one
    // out.
    for (const QFileInfo& fi : QDir(real).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.fileName() != QLatin1String("sqldrivers")) {
            EXPECT_TRUE(QFile::link(fi.filePath(), plugins + QLatin1Char('/') + fi.fileName()));
        }
    }
    for (const QFileInfo& fi : QDir(real + QStringLiteral("/sqldrivers")).entryInfoList(QDir::Files)) {
        // The name must match exactly. A driver that is not installed is simply not met here, and
        // the result is the same.
        if (fi.fileName() != driverFile) {
            EXPECT_TRUE(QFile::link(fi.filePath(), plugins + QStringLiteral("/sqldrivers/") + fi.fileName()));
        }
    }
    // The Plugins entry replaces Qt's built-in plugin path, so the program does not fall back to
    // the complete folder.
    WriteTestFile(bin.File(QStringLiteral("qt.conf")), ("[Paths]\nPlugins=" + plugins + "\n").toUtf8());
    // The program reads qt.conf beside the path it was started by: a hard
    // link does (a symbolic one would lead back), else a copy.
    const QString exe = bin.File(QStringLiteral("vanto"));
    // A hard link fails, for example, when the temporary folder is on another file system; then
    // the copy steps in.
    if (::link(VANTO_EXE, exe.toLocal8Bit().constData()) != 0) {
        EXPECT_TRUE(QFile::copy(QStringLiteral(VANTO_EXE), exe));
        QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return exe;
}

TEST(StartProcess, AStartThatCannotGoOnSaysWhyOnceAndLocks)
{
    // Builds the setup function for a given version. The pointer is captured by value and stays
    // valid because the callers pass string literals.
    auto withVersion = [](const char* version) {
        return [version](const TestTempDir& d) {
            const QString db = d.File(QStringLiteral("Vanto.sq3"));
            MakeDatabase(db);
            TZConnection c(NewName("v"));
            c.Protocol = QStringLiteral("sqlite-3");
            c.Database = db;
            // Overwrites the stamp CreateTables has written, so the tables are complete and the
            // version alone decides the outcome.
            Exec(c, QStringLiteral("UPDATE param SET ValText=? WHERE ParNr=1"), {QString::fromLatin1(version)});
            c.Disconnect();
            return QStringList{WriteIni(d, SqliteIni(db))};
        };
    };
    const std::vector<TLockedCase> cases = {
        {"V4.3 database", withVersion("V4.3.00000"), "Database is newer as this Vanto program", nullptr},
        {"V4.9 database", withVersion("V4.9.25101"), "Database is newer as this Vanto program", nullptr},
        {"V5 database", withVersion("V5.0.10101"), "Database is newer as this Vanto program", nullptr},
        {"unreadable version", withVersion("Version vier"), "cannot be read", "newer"},
        {"no version row",
         [](const TestTempDir& d) {
             const QString db = d.File(QStringLiteral("Vanto.sq3"));
             MakeDatabase(db);
             TZConnection c(NewName("nv"));
             c.Protocol = QStringLiteral("sqlite-3");
             c.Database = db;
             Exec(c, QStringLiteral("DELETE FROM param WHERE ParNr=1"));
             c.Disconnect();
             return QStringList{WriteIni(d, SqliteIni(db))};
         },
         "has no Vanto version", "newer"},
        {"foreign database",
         [](const TestTempDir& d) {
             const QString db = d.File(QStringLiteral("fremd.sq3"));
             TZConnection c(NewName("fd"));
             c.Protocol = QStringLiteral("sqlite-3");
             c.Database = db;
             c.Connect();
             Exec(c, QStringLiteral("CREATE TABLE kunden (id INTEGER)"));
             c.Disconnect();
             return QStringList{WriteIni(d, SqliteIni(db))};
         },
         "has no Vanto tables", "newer"},
        {"text file as database",
         [](const TestTempDir& d) {
             const QString db = d.File(QStringLiteral("Vanto.sq3"));
             WriteTestFile(db, "kein Datenbankinhalt\n");
             return QStringList{WriteIni(d, SqliteIni(db))};
         },
         "Cannot open database", "newer"},
        {"truncated database",
         [](const TestTempDir& d) {
             const QString db = d.File(QStringLiteral("Vanto.sq3"));
             MakeDatabase(db, 2000);
             const QByteArray bytes = ReadTestFile(db);
             // An SQLite file consists of whole pages of at least 512 bytes, so half its size plus
             // 100 bytes always ends inside a page: the header is intact, but the file is cut off
             // in the middle.
             WriteTestFile(db, bytes.left(bytes.size() / 2 + 100));
             return QStringList{WriteIni(d, SqliteIni(db))};
         },
         "Cannot open database", "newer"},
        {"unknown protocol",
         [](const TestTempDir& d) {
             const QString exe = d.File(QStringLiteral("programm.bin"));
             // The Database line names an existing file that is no database. The comparison below
             // shows that it is left as it was.
             WriteTestFile(exe, ReadTestFile(QStringLiteral(VANTO_EXE)).left(4096));
             return QStringList{WriteIni(d, ("[DB]\nProtocol=sqlight\nDatabase=" + exe + "\n").toUtf8())};
         },
         "Das Protokoll \"sqlight\" ist unbekannt. Bekannte Protokolle: sqlite, sqlite-3", nullptr},
        {"user-defined protocol without a driver",
         [](const TestTempDir& d) {
             return QStringList{WriteIni(d, "[DB]\nProtocol=firebird-3.0;2;`;UTF8\nHostName=127.0.0.1\nDatabase=lager\n")};
         },
         "Für das Protokoll \"firebird-3.0\" hat dieses Vanto keinen Datenbanktreiber", nullptr, "libqsqlibase.so"},
        {"missing ini named on the command line",
         [](const TestTempDir& d) { return QStringList{d.File(QStringLiteral("gibtsnicht/vanto.ini"))}; },
         "lässt sich nicht lesen", nullptr},
        {"a folder as ini",
         [](const TestTempDir& d) {
             // The path exists but cannot be read as a file. The folder does not appear in the
             // comparison below, which lists files only.
             QDir().mkpath(d.File(QStringLiteral("ordner.ini")));
             return QStringList{d.File(QStringLiteral("ordner.ini"))};
         },
         "lässt sich nicht lesen", nullptr},
    };
    for (const TLockedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestTempDir dir;
        const QStringList args = c.setup(dir);
        QMap<QString, QByteArray> before;
        // Taken after setup and before the run, so it holds just what the program found.
        for (const QFileInfo& fi : QDir(dir.Path()).entryInfoList(QDir::Files)) before[fi.fileName()] = ReadTestFile(fi.filePath());
        TestTempDir bin;
        // Empty for most cases, which makes RunVanto start the built program. The folder bin has
        // to outlive the run, as it holds the program, its qt.conf and the plugin links.
        const QString program = c.hiddenDriver ? ProgramWithoutDriver(bin, QLatin1String(c.hiddenDriver)) : QString();
        // A locked window does not close by itself, so the tick limit ends the run: 1000 ticks of
        // 30 ms are about 30 s, well below the 90 s after which RunVanto would kill it.
        const TRun r = RunVanto(args, dir.Path(), 30, 1000, false, program);
        EXPECT_EQ(r.rc, 3) << r.Why();
        int said = 0;
        // A message may appear again in the log lines, so these are left out of the count; what
        // remains must be said once and not repeated with each tick.
        for (const QString& line : r.err.split(QLatin1Char('\n')))
            if (line.contains(QString::fromUtf8(c.errorPart)) && !line.startsWith(QLatin1String("LOG: "))) ++said;
        EXPECT_EQ(said, 1) << r.err.toStdString();
        if (c.notPart) {
            EXPECT_FALSE(r.err.contains(QLatin1String(c.notPart))) << r.err.toStdString();
        }
        EXPECT_FALSE(r.err.contains(QLatin1String("Database connected.")));
        // Nothing of the folder but the ini (which gets its missing keys) was
        // changed, and no new database was made in it.
        before.remove(QStringLiteral("vanto.ini"));
        QMap<QString, QByteArray> after;
        for (const QFileInfo& fi : QDir(dir.Path()).entryInfoList(QDir::Files)) after[fi.fileName()] = ReadTestFile(fi.filePath());
        after.remove(QStringLiteral("vanto.ini"));
        // The keys of a QMap are sorted, so the lists can be compared directly. An extra file,
        // such as a new database or a leftover journal, fails here; changed content fails in the
        // loop below.
        EXPECT_EQ(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it) EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST(StartProcess, AnIniTheUserCannotReadIsNeitherReplacedNorOverwritten)
{
    // Two modes: no rights at all, and write without read. The second matters most, since there
    // the program could overwrite settings it was unable to read.
    for (const QFileDevice::Permissions mode : {QFileDevice::Permissions(), QFileDevice::Permissions(QFileDevice::WriteOwner)}) {
        TestTempDir dir;
        // In Qt's permission digits 0x7777 gives all rights to everyone. The user nobody could
        // thus create files here, so their absence below is the program's doing.
        QFile::setPermissions(dir.Path(), QFileDevice::Permissions(0x7777));
        const QString db = dir.File(QStringLiteral("lager.sq3"));
        const QByteArray text = SqliteIni(db) + "[Programm]\nCaption=Werkstatt\n";
        const QString ini = WriteIni(dir, text);
        // The owner bits of the mode only apply to the run if its user owns the file, hence the
        // same number 65534 as in AsUser.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(ini).constData(), 65534, 65534), 0);
        }
        QFile::setPermissions(ini, mode);
        const TRun r = RunVanto({ini}, dir.Path(), 30, 1000, true);
        EXPECT_EQ(r.rc, 3) << r.Why();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Die INI-Datei \"%1\" lässt sich nicht lesen").arg(ini))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(db));
        EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("Vanto.sq3"))));
        // Rights are given back before reading, because the test itself may run as an ordinary
        // user who could not read the file either.
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(ReadTestFile(ini), text);
    }
}

// Starts that end together share the program's folder (its log and table
// file): each ends with its own exit code, and a run stopped from outside is
// told apart from a crash by its signal.
TEST(StartProcess, StartsAtTheSameTimeEachEndWithTheirOwnCode)
{
    TestTempDir dir;
    struct Start {
        QStringList args;
        int quitAfterTicks;
        QString end;
    };
    std::vector<Start> starts;
    // Each round adds one start of each kind: a missing ini and a newer database, both ending with
    // 3, and a good one ending with 0, which makes nine runs.
    for (int i = 0; i < 3; ++i) {
        const QString good = dir.File(QStringLiteral("gut%1.sq3").arg(i));
        MakeDatabase(good);
        const QString newer = dir.File(QStringLiteral("neu%1.sq3").arg(i));
        MakeDatabase(newer);
        TZConnection c(NewName("nw"));
        c.Protocol = QStringLiteral("sqlite-3");
        c.Database = newer;
        Exec(c, QStringLiteral("UPDATE param SET ValText='V5.0.10101' WHERE ParNr=1"));
        c.Disconnect();
        // The high tick limit gives a refused start time to end with its own code; the good one
        // below needs only 3 ticks.
        starts.push_back({{dir.File(QStringLiteral("fehlt%1/vanto.ini").arg(i))}, 1000, QStringLiteral("exit code 3")});
        starts.push_back({{WriteIni(dir, SqliteIni(newer), QStringLiteral("neu%1.ini").arg(i))}, 1000,
                          QStringLiteral("exit code 3")});
        starts.push_back({{WriteIni(dir, SqliteIni(good), QStringLiteral("gut%1.ini").arg(i))}, 3,
                          QStringLiteral("exit code 0")});
    }
    // Held by pointer, because a QProcess can be neither copied nor moved when the vector grows.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (size_t i = 0; i < starts.size(); ++i) {
        // Each run gets its own home, so what they still share is the folder of the program.
        const QString home = dir.File(QStringLiteral("home%1").arg(i));
        QDir().mkpath(home);
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->setProcessEnvironment(Env(home, 30, starts[i].quitAfterTicks));
        runs.back()->start(QStringLiteral(VANTO_EXE), starts[i].args);
    }
    // One more that stays locked until it is stopped from outside.
    TRunning stopped({dir.File(QStringLiteral("fehlt/vanto.ini"))}, dir.Path(), 30);
    // Waits until the failed start has been reported, so that the signal meets a program already
    // locked and not one still starting.
    ASSERT_TRUE(stopped.WaitFor(QStringLiteral("Error on INIT EXE"), 1, 60000)) << stopped.Err().toStdString();
    ASSERT_TRUE(stopped.Terminate());
    EXPECT_TRUE(stopped.End().startsWith(QLatin1String("ended by signal 15"))) << stopped.End().toStdString();
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(starts[i].args.join(QLatin1Char(' ')).toStdString());
        // The processes run side by side whatever the order of waiting, so going through them one
        // by one only collects the results.
        const bool finished = runs[i]->waitForFinished(90000);
        EXPECT_EQ(ProcessEndText(*runs[i], finished), starts[i].end)
            << QString::fromLocal8Bit(runs[i]->readAllStandardError()).toStdString();
        if (!finished) runs[i]->kill();
        runs[i]->waitForFinished();
    }
}

// ---- starts that go on -----------------------------------------------------------

TEST(StartProcess, ReadOnlyStartsWriteNothingAndRepeatNoError)
{
    struct Case {
        const char* name;
        QStringList extraArgs;
        // Marks the case where the file mode alone, without an argument, has to lead to a
        // read-only start.
        bool readOnlyFile;
    };
    // The three spellings cover a dash, a slash and a bare lower-case word.
    const std::vector<Case> cases = {{"-RO", {QStringLiteral("-RO")}, false},
                                     {"/RO", {QStringLiteral("/RO")}, false},
                                     {"RO", {QStringLiteral("ro")}, false},
                                     {"read-only file", {}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTempDir dir;
        const QString db = dir.File(QStringLiteral("lager.sq3"));
        MakeDatabase(db);
        {
            TZConnection k(NewName("ro"));
            k.Protocol = QStringLiteral("sqlite-3");
            k.Database = db;
            // With the row gone, a write by the start would bring it back, and the count below
            // would show it.
            Exec(k, QStringLiteral("DELETE FROM param WHERE ParNr=2"));
            k.Disconnect();
        }
        const QString ini = WriteIni(dir, SqliteIni(db));
        // Set last, because the statements above still have to write to the file.
        if (c.readOnlyFile) QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        const QByteArray bytes = ReadTestFile(db);
        // The 12 ticks let the periodic work run several times, so an error that comes back with
        // each tick would show up.
        const TRun r = RunVanto(QStringList{ini} + c.extraArgs, dir.Path(), 30, 12);
        EXPECT_EQ(r.rc, 0) << r.Why();
        EXPECT_TRUE(r.err.contains(QLatin1String("Database connected."))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("readonly"), Qt::CaseInsensitive)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("Error"))) << r.err.toStdString();
        // The parameter message is expected only where an argument asked for read-only; for the
        // file case the second half makes the check pass.
        EXPECT_TRUE(r.err.contains(QLatin1String("Parameter [Programm] StartRO=1")) || c.readOnlyFile);
        // The reminder check's day is never written; a read-only file is not touched at all.
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM param WHERE ParNr=2")).toInt(), 0);
        if (c.readOnlyFile) {
            EXPECT_EQ(ReadTestFile(db), bytes);
        }
    }
}

TEST(StartProcess, MissingTablesAreCreatedAndUpdateCopiesThinnedOut)
{
    TestTempDir dir;
    const QString db = dir.File(QStringLiteral("lager.sq3"));
    MakeDatabase(db);
    {
        TZConnection c(NewName("mt"));
        c.Protocol = QStringLiteral("sqlite-3");
        c.Database = db;
        // The version stamp stays as it is, so no update runs and the start itself has to notice
        // the gaps.
        Exec(c, QStringLiteral("DROP TABLE wissen"));
        Exec(c, QStringLiteral("DROP TABLE kostenpos"));
        c.Disconnect();
    }
    const TRun r = RunVanto({WriteIni(dir, SqliteIni(db))}, dir.Path(), 30, 3);
    ASSERT_EQ(r.rc, 0) << r.Why();
    EXPECT_TRUE(r.err.contains(QLatin1String("W: Table was missing and is created: wissen"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("W: Table was missing and is created: kostenpos")));
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('wissen', 'kostenpos')")).toInt(), 2);

    // An upgrade of two steps keeps the safety copy from before its first step only, and says so.
    {
        TZConnection c(NewName("up"));
        c.Protocol = QStringLiteral("sqlite-3");
        c.Database = db;
        // Only the stamp goes back, the tables stay current, so the update steps must cope with
        // changes that are already there.
        Exec(c, QStringLiteral("UPDATE param SET ValText='V4.2.23700' WHERE ParNr=1"));
        c.Disconnect();
    }
    const TRun up = RunVanto({WriteIni(dir, SqliteIni(db))}, dir.Path(), 30, 3);
    ASSERT_EQ(up.rc, 0) << up.Why();
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT ValText FROM param WHERE ParNr=1")).toString(), QStringLiteral("V4.2.23A04"));
    EXPECT_TRUE(QFileInfo::exists(db + QStringLiteral("_UP73")));
    // The copy still carries the old stamp, which shows it was taken before the first step and not
    // between the two.
    EXPECT_EQ(Scalar(db + QStringLiteral("_UP73"), QStringLiteral("SELECT ValText FROM param WHERE ParNr=1")).toString(),
              QStringLiteral("V4.2.23700"));
    EXPECT_FALSE(QFileInfo::exists(db + QStringLiteral("_UP74")));
    EXPECT_TRUE(up.err.contains(QStringLiteral("Update copies removed: %1_UP74; kept: %1_UP73").arg(db))) << up.err.toStdString();
}

TEST(StartProcess, SecretsAndControlCharactersOfTheIni)
{
    TestTempDir dir;
    const QString db = dir.File(QStringLiteral("lager.sq3"));
    MakeDatabase(db);
    // Password continues the [DB] section that SqliteIni leaves open. The literal is split between
    // \x07 and dir because a hex escape takes in every hex digit that follows, so the d would
    // become part of it.
    const QString ini = WriteIni(dir, SqliteIni(db) + "Password=Geheim-7\n[Programm]\nCaption=Lager\x1b[31mROT\x07\n"
                                      "TempDir=" + dir.File(QStringLiteral("tmp\x1b]0;x\x07" "dir")).toUtf8() + "\nLogInFile=1\n");
    // In Qt's digits for owner, user, group and others this is read and write for the owner and
    // read for everybody else, a common default for new files.
    QFile::setPermissions(ini, QFileDevice::Permissions(0x6644));
    const TRun r = RunVanto({ini}, dir.Path(), 30, 2);
    ASSERT_EQ(r.rc, 0) << r.Why();
    EXPECT_FALSE(r.err.contains(QChar(0x1b)));
    EXPECT_FALSE(r.err.contains(QChar(0x07)));
    EXPECT_FALSE(r.err.contains(QLatin1String("Geheim-7")));
    // Traced through: tmp, ESC, ]0;x, BEL, dir loses just the two control characters and becomes
    // tmp]0;xdir. The folder made on disk must have that same cleaned name.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Parameter [Programm] TempDir=") + dir.File(QStringLiteral("tmp]0;xdir"))))
        << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("tmp]0;xdir"))).isDir());
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // The ini holds a password, so the start has to take the rights of group and others away.
    EXPECT_EQ(QFile::permissions(ini) & others, QFileDevice::Permissions());
    // Also when nothing is written back.
    const QByteArray written = ReadTestFile(ini);
    // Opened up again for a second start that finds the ini complete: the bytes must stay the
    // same, yet the rights must be narrowed again.
    QFile::setPermissions(ini, QFileDevice::Permissions(0x6644));
    const TRun again = RunVanto({ini}, dir.Path(), 30, 2);
    ASSERT_EQ(again.rc, 0) << again.Why();
    EXPECT_EQ(ReadTestFile(ini), written);
    EXPECT_EQ(QFile::permissions(ini) & others, QFileDevice::Permissions());
    // The day's log file is for its owner only.
    const QString log = QFileInfo(QStringLiteral(VANTO_EXE)).absolutePath() + QStringLiteral("/Log/") +
                        QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral(" Log.txt");
    // The log lies in a folder beside the program, not in the temporary one, and is named by the
    // day, so earlier runs of that day share it.
    ASSERT_TRUE(QFileInfo::exists(log));
    EXPECT_EQ(QFile::permissions(log) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST(StartProcess, LockedDatabaseIsRetriedUntilFree)
{
    TestTempDir dir;
    const QString db = dir.File(QStringLiteral("lager.sq3"));
    MakeDatabase(db);
    // Stays connected while the program runs, unlike the preparing connections elsewhere.
    TZConnection lock(NewName("lk"));
    lock.Protocol = QStringLiteral("sqlite-3");
    lock.Database = db;
    lock.Connect();
    // Takes its lock at once, without waiting for a first write.
    Exec(lock, QStringLiteral("BEGIN EXCLUSIVE"));
    // Each attempt waits out the busy timeout while the file is held: a short one, so the retries come quickly.
    TRunning vanto({WriteIni(dir, SqliteIni(db) + "[DB_Properties]\nQSQLITE_BUSY_TIMEOUT=500\n")}, dir.Path(), 100);
    // The lock is released only after a failed attempt has been seen; otherwise the later success
    // would say nothing about retrying.
    ASSERT_TRUE(vanto.WaitFor(QStringLiteral("Error: Cannot open database!"), 1, 40000)) << vanto.Err().toStdString();
    EXPECT_TRUE(vanto.Err().contains(QLatin1String("locked"))) << vanto.Err().toStdString();
    EXPECT_EQ(vanto.Count(QStringLiteral("Database connected.")), 0);
    // A locked file must be reported as locked and not be mistaken for one whose version does not
    // fit.
    EXPECT_EQ(vanto.Count(QStringLiteral("Database is newer")), 0);
    Exec(lock, QStringLiteral("ROLLBACK"));
    lock.Disconnect();
    // The same process, never restarted, has to find its way in once the lock is gone.
    EXPECT_TRUE(vanto.WaitFor(QStringLiteral("Database connected."), 1, 40000)) << vanto.Err().toStdString();
}

TEST(StartProcess, MariaDBRestartIsFollowedByAReconnectAndLostTablesAreMade)
{
    TOwnMariaDB own;  // the restart disturbs no other test
    ASSERT_TRUE(own.Error().isEmpty()) << own.Error().toStdString();
    const ServerParams& server = own.Params();
    {
        TZConnection c(NewName("my"));
        ApplyTo(c, server);
        c.Connect();
        // The query is released before Disconnect, as it must not outlive the connection it works
        // on.
        auto q = CreateQuery(&c);
        CreateTables2(*q, 1, false);
        q.reset();
        // A table lost on the server is made again by the start.
        Exec(c, QStringLiteral("DROP TABLE wissen"));
        c.Disconnect();
    }
    TestTempDir dir;
    const QString ini = WriteIni(dir, QStringLiteral("[DB]\nProtocol=%1\nHostName=%2\nPort=%3\nDatabase=%4\nUser=%5\nPassword=%6\n")
                                          .arg(server.protocol, server.host)
                                          .arg(server.port)
                                          .arg(server.database, server.user, server.password)
                                          .toUtf8());
    // Runs without a tick limit, since it has to live through the restart of the server.
    TRunning vanto({ini}, dir.Path(), 200);
    ASSERT_TRUE(vanto.WaitFor(QStringLiteral("Database connected."), 1, 40000)) << vanto.Err().toStdString();
    EXPECT_EQ(vanto.Count(QStringLiteral("W: Table was missing and is created: wissen")), 1) << vanto.Err().toStdString();
    // Returns an error text, empty when the server is up again.
    const QString restarted = own.Restart();
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    // The count goes back to the start of the program: the first message came before the restart,
    // so the second one is the reconnect.
    EXPECT_TRUE(vanto.WaitFor(QStringLiteral("Database connected."), 2, 60000)) << vanto.Err().toStdString();
    // The loss can show in two ways, on the open connection or in a new attempt to open one, so
    // either message counts.
    EXPECT_GE(vanto.Count(QStringLiteral("Database connection lost")) + vanto.Count(QStringLiteral("Cannot open database")), 1);
}

}  // namespace
