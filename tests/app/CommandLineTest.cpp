// The command-line rules, and the program run as a process for its banner,
// the help mode and the unattended backup.
#include "app/Globals.h"
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "support/ProcessEnd.h"
#include "support/TempDir.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// One argument list with the mode and backup target it must give; the target stays empty for the
// other modes and for a backup without a path.
struct CmdCase {
    QStringList args;
    TCmdMode mode;
    QString target;
};

// Between help and configuration the earlier switch wins: "-h -k" gives Help, "-k --help" gives
// Konfig. A backup yields even to a later switch, as "-b ziel -k" gives Konfig. Upper and lower
// case are alike in a switch, while the target keeps its spelling.
TEST(CommandLine, WhichModeWins)
{
    // The position of the backup switch matters: it counts as first or second argument, but as
    // third, after "my.ini -RO", it is ignored and the program starts interactively. The long form
    // "-konfig" needs two dashes, whereas "-uninstall" works with one.
    const std::vector<CmdCase> cases = {
        {{}, TCmdMode::Interactive, {}},
        {{"-K"}, TCmdMode::Konfig, {}},
        {{"--KONFIG"}, TCmdMode::Konfig, {}},
        {{"/k"}, TCmdMode::Konfig, {}},
        {{"-konfig"}, TCmdMode::Interactive, {}},
        {{"-uninstall"}, TCmdMode::Uninstall, {}},
        {{"-h", "-k"}, TCmdMode::Help, {}},
        {{"-k", "--help"}, TCmdMode::Konfig, {}},
        {{"-b"}, TCmdMode::Backup, {}},
        {{"-b", "/Tmp/X.sq3"}, TCmdMode::Backup, "/Tmp/X.sq3"},
        {{"my.ini", "--BACKUP", "Ziel"}, TCmdMode::Backup, "Ziel"},
        {{"my.ini", "-RO", "-b", "ziel"}, TCmdMode::Interactive, {}},
        {{"-b", "ziel", "-k"}, TCmdMode::Konfig, {}},
        {{"x", "/b"}, TCmdMode::Backup, {}},
    };
    for (const CmdCase& c : cases) {
        const TCmdLine r = ParseCommandLine(c.args);
        // Compared as int so that a mismatch prints readable numbers; the joined arguments tell
        // which case failed.
        EXPECT_EQ(int(r.mode), int(c.mode)) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.backupTarget, c.target) << c.args.join(' ').toStdString();
    }
}

// After a timeout rc keeps its -1 and out stays empty, so a test should check rc before it indexes
// the lines.
struct RunResult {
    int rc = -1;  // -1: did not end in time, -2: crashed or killed
    QString end;  // how it ended, with the signal of a crash or kill
    QStringList out;
};

// headless: as a scheduler starts it, with no display and no platform chosen.
RunResult RunCommandLine(const QStringList& args, const QString& home, bool headless = false)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Also takes out the offscreen platform set just above, along with any display inherited from
    // the session running the tests.
    if (headless)
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QLatin1String(name));
    env.remove(QStringLiteral("VANTO_QUIT_AFTER_START"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VANTO_EXE), args);
    RunResult r;
    const bool finished = p.waitForFinished(60000);
    // Taken before the kill below, so that it describes how the program itself stood and not the
    // kill.
    r.end = ProcessEndText(p, finished);
    if (!finished) {
        p.kill();
        // Waits for the killed process to be gone before the QProcess object is destroyed.
        p.waitForFinished();
        return r;
    }
    // An exit code means something only after a normal exit, so a crash gets a value of its own.
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    // Blank lines are dropped, so indexes count lines with text: "a\n\nb" gives two entries. Error
    // output is not included.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

TEST(CommandLineProcess, HelpModeWritesBannerThenItsLine)
{
    TestTempDir tmp;
    const RunResult r = RunCommandLine({QStringLiteral("-H")}, tmp.Path());
    ASSERT_EQ(r.rc, 0) << r.end.toStdString();
    // Two banner lines and the line of the mode, nothing more.
    ASSERT_EQ(r.out.size(), 3) << r.out.join('|').toStdString();
    EXPECT_TRUE(r.out[0].startsWith(QLatin1String("Vanto - ")));
    EXPECT_TRUE(r.out[1].endsWith(QLatin1String("V4.2.24827-64")));
    EXPECT_EQ(r.out[2], QStringLiteral(" Start help with KChmViewer..."));
}

// Gives each test a fresh database with one box and an INI file pointing to it, which the started
// program then backs up.
class BackupProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = tmp.File(QStringLiteral("lager.sq3"));
        {
            TZConnection c(QStringLiteral("backupSetup"));
            c.Protocol = QStringLiteral("sqlite-3");
            c.Database = db;
            CreateTables(&c, 0);
            c.ExecuteDirect(QStringLiteral("INSERT INTO kiste (Bezeichnung) VALUES (?)"), {QStringLiteral("Kiste A")});
            // Closed before the test starts the program, which opens the same file from another
            // process.
            c.Disconnect();
        }
        ini = tmp.File(QStringLiteral("backup.ini"));
        // A local QFile: it is flushed and closed when SetUp returns, so the program finds the
        // complete text.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[DB]\nProtocol=sqlite-3\nDatabase=" + db + "\n").toUtf8());
    }
    TestTempDir tmp;
    QString db, ini;
};

TEST_F(BackupProcess, WritesBackupAndStatusLine)
{
    // The folder "out" doesn't exist yet; the backup has to make it.
    const QString target = tmp.File(QStringLiteral("out/sicherung.sq3"));
    const RunResult r = RunCommandLine({ini, QStringLiteral("-b"), target}, tmp.Path());
    ASSERT_EQ(r.rc, 0) << r.end.toStdString() << '|' << r.out.join('|').toStdString();
    ASSERT_GE(r.out.size(), 4);
    // Entries 0 and 1 are the banner, so the lines of the backup begin at 2.
    EXPECT_EQ(r.out[2], QStringLiteral("AutoBackup: ") + target);
    EXPECT_EQ(r.out[3], QStringLiteral("Use INI file: ") + ini);
    ASSERT_TRUE(QFileInfo::exists(target));
    {
        // Opens the copy as a database and reads the row back, since a file that merely exists
        // proves no backup.
        TZConnection c(QStringLiteral("backupCheck"));
        c.Protocol = QStringLiteral("sqlite-3");
        c.Database = target;
        c.Connect();
        QSqlQuery q(c.Handle());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Bezeichnung FROM kiste")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("Kiste A"));
        c.Disconnect();
    }
    // The status file is named by appending to the full target: "sicherung.sq3.END".
    QFile status(target + QStringLiteral(".END"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(status.readAll()).contains(QLatin1String("Backup finish.")));
}

// A folder named with its separator that does not exist yet is made and gets the day's file.
TEST_F(BackupProcess, ANewFolderGetsTheFileOfTheDay)
{
    const QString folder = tmp.File(QStringLiteral("neu"));
    const RunResult r = RunCommandLine({ini, QStringLiteral("-b"), folder + QLatin1Char('/')}, tmp.Path());
    ASSERT_EQ(r.rc, 0) << r.end.toStdString() << '|' << r.out.join('|').toStdString();
    // On 4 March 2027 this gives "270304 Backup.sq3".
    const QString day = QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral(" Backup.sq3");
    EXPECT_TRUE(QFileInfo(folder + QLatin1Char('/') + day).isFile());
    EXPECT_TRUE(QFileInfo(folder + QLatin1Char('/') + day + QStringLiteral(".END")).isFile());
    // Compares the whole listing, hidden files included, so a leftover working file would fail the
    // test. The listing is sorted by name, which puts the backup before its status file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{day, day + QStringLiteral(".END")}));
}

TEST_F(BackupProcess, TargetThatCannotBeWrittenFails)
{
    // A plain file where the target path needs a folder: nothing can be created below it, whatever
    // rights the user running the test has.
    const QString blocker = tmp.File(QStringLiteral("eine-datei"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QString target = blocker + QStringLiteral("/sicherung.sq3");
    const RunResult r = RunCommandLine({ini, QStringLiteral("-b"), target}, tmp.Path());
    // A failed backup, not a crash that merely looks like one.
    EXPECT_EQ(r.rc, 1) << r.end.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(BackupProcess, CommandLineModesRunWithoutADisplay)
{
    const QString target = tmp.File(QStringLiteral("nachts.sq3"));
    const RunResult backup = RunCommandLine({ini, QStringLiteral("-b"), target}, tmp.Path(), true);
    // ASSERT here because the status file is read next; the two later runs use EXPECT, so a
    // failure in help doesn't hide the result of the configuration mode.
    ASSERT_EQ(backup.rc, 0) << backup.end.toStdString() << '|' << backup.out.join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(target));
    QFile status(target + QStringLiteral(".END"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(status.readAll()).contains(QLatin1String("Backup finish.")));

    const RunResult help = RunCommandLine({QStringLiteral("-h")}, tmp.Path(), true);
    EXPECT_EQ(help.rc, 0) << help.end.toStdString();
    // A dialog has nowhere to go: a failure that says so, not an abort.
    const RunResult konfig = RunCommandLine({QStringLiteral("-k")}, tmp.Path(), true);
    EXPECT_EQ(konfig.rc, 1) << konfig.end.toStdString();
}

}  // namespace
