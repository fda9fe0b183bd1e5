// The unattended backup called as a function: SQLite copied consistently,
// a server exported, the status file, failures recorded with a non-zero code.
#include "test_events_fixture.h"

#include "common/QxUtilK.h"
#include "db/AutoBackup.h"
#include "support/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Loads the whole file as UTF-8 and returns one entry per line. The tests count these entries to
// see how many runs have reported to the same status file.
QStringList StatusLines(const QString& file)
{
    TStringList l;
    LoadStringsUTF8(l, file);
    return l.ToQStringList();
}

// Counts through a connection of its own, so the result is what the file on disk holds and not
// what the tested connection sees. The table name is joined into the SQL text unescaped, so pass
// only fixed names.
qint64 RowsIn(const QString& file, const QString& table)
{
    TZConnection c;
    c.Protocol = QStringLiteral("sqlite-3");
    c.Database = file;
    c.Connect();
    auto q = CreateROQuery(&c);
    q->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    q->Open();
    const qint64 n = q->Fields(0)->AsLargeInt();
    q->Close();
    c.Disconnect();
    return n;
}

// Covers four inputs: empty falls back to the Backup folder under the program directory, a
// trailing slash gets a dated file name, a bare name gets .sq3 appended, and an extension already
// there is kept whatever its case.
TEST(Backup, TargetNames)
{
    TestTempDir dir;
    SetExeDir(dir.Path());
    // 24 December 2017 gives "171224 Backup.sq3". The date is taken before the calls, so a run
    // that crosses midnight here can fail.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    EXPECT_EQ(BackupTargetName(QString()), dir.Path() + QStringLiteral("/Backup/") + day + QStringLiteral(" Backup.sq3"));
    EXPECT_EQ(BackupTargetName(dir.Path() + QLatin1Char('/')), dir.Path() + QLatin1Char('/') + day + QStringLiteral(" Backup.sq3"));
    EXPECT_EQ(BackupTargetName(dir.File(QStringLiteral("mydb"))), dir.File(QStringLiteral("mydb.sq3")));
    EXPECT_EQ(BackupTargetName(dir.File(QStringLiteral("mydb.SQ3"))), dir.File(QStringLiteral("mydb.SQ3")));
    // The directory set above outlives this test, while the temporary folder does not.
    SetExeDir(QString());
}

TEST(Backup, SqliteCopyStatusLinesAndFailures)
{
    TSchemaDb db(0);
    db.Insert(QStringLiteral("kiste"), {QStringLiteral("Bezeichnung")}, {QStringLiteral("K1")});
    TestTempDir out;
    const QString target = out.File(QStringLiteral("mydb.sq3"));
    // A writer that has not committed: the copy holds only committed rows.
    TZConnection writer;
    writer.Protocol = QStringLiteral("sqlite-3");
    writer.Database = db.c.Database;
    writer.StartTransaction();
    writer.ExecuteDirect(QStringLiteral("INSERT INTO kiste (Bezeichnung) VALUES ('uncommitted')"));
    // Passed without an extension, yet it must land in the same file as target, which the checks
    // below read.
    EXPECT_EQ(AutoBackup(out.File(QStringLiteral("mydb")), &db.c), 0);
    writer.Rollback();
    EXPECT_TRUE(AppContext().BatchBackupOK);
    // Only K1 counts. A result of 2 would mean that the pending insert had reached the copy.
    EXPECT_EQ(RowsIn(target, QStringLiteral("kiste")), 1);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".tmp")));
    QFile raw(target + QStringLiteral(".END"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.read(3) == QByteArray("\xEF\xBB\xBF"));
    raw.close();
    EXPECT_EQ(AutoBackup(target, &db.c), 0);
    QStringList lines = StatusLines(target + QStringLiteral(".END"));
    // One line for each of the two runs: the second adds to the file and does not replace it.
    ASSERT_EQ(lines.size(), 2);
    for (const QString& l : lines) EXPECT_TRUE(l.endsWith(QLatin1String(" Backup finish."))) << l.toStdString();
    // Compares lengths only: 17 characters of date and time plus 15 of text make 32, so a stamp of
    // another width fails.
    EXPECT_EQ(lines[1].size(), QStringLiteral("dd.mm.yy hh:nn:ss Backup finish.").size());

    // No database: a failure line, a non-zero code, and the last good backup kept.
    EXPECT_EQ(AutoBackup(target, nullptr), 1);
    EXPECT_FALSE(AppContext().BatchBackupOK);
    lines = StatusLines(target + QStringLiteral(".END"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith(QLatin1String(" Error, cannot open database.")));
    EXPECT_EQ(RowsIn(target, QStringLiteral("kiste")), 1);

    // A target that cannot be written: recorded as a failure, never " Backup finish.".
    const QString blocker = out.File(QStringLiteral("eine-datei"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // A plain file stands where a directory is needed, so creating the target fails whatever
    // rights the user has.
    EXPECT_EQ(AutoBackup(blocker + QStringLiteral("/blocked.sq3"), &db.c), 1);
    EXPECT_FALSE(QFileInfo::exists(blocker + QStringLiteral("/blocked.sq3")));
    EXPECT_EQ(ReadTestFile(blocker), QByteArray("x"));
    // Resets the shared context, so the failed flag does not carry over into later tests.
    AppContext() = TAppContext();
}

TEST(Backup, WorkFilesOfKilledRunsGoNothingElse)
{
    TSchemaDb db(0);
    TestTempDir out;
    const QString target = out.File(QStringLiteral("nacht.sq3"));
    // The flush comes before the time is set: bytes still buffered would be written on close and
    // make the file look new again.
    auto writeOld = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("part");
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    };
    // Yesterday's runs wrote beside another day's name; ours all the same.
    const QStringList gone = {target + QStringLiteral(".a1B2c3.part.sq3"), target + QStringLiteral(".a1B2c3.part.sq3-journal"),
                              out.File(QStringLiteral("171224 Backup.sq3.Zz9yX8.part.sq3"))};
    // Each name misses one condition for removal: another ending, no part marker, four characters
    // where the removed ones have six, and last a full match that is held open. Keep that one at
    // the end, because the handle below is taken from stay.last().
    const QStringList stay = {out.File(QStringLiteral("notiz.part.sq3.txt")), out.File(QStringLiteral("alt.sq3")),
                              target + QStringLiteral(".kurz.part.sq3"), target + QStringLiteral(".q1w2e3.part.sq3")};
    for (const QString& p : gone + stay) writeOld(p);
    QFile held(stay.last());
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));  // a run still writing it
    EXPECT_EQ(AutoBackup(target, &db.c), 0);
    for (const QString& p : gone) EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
    for (const QString& p : stay) EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
    EXPECT_TRUE(QFileInfo::exists(target));
}

TEST(Backup, ServerDatabaseIsExportedIntoTheFile)
{
    TSchemaDb db(1);
    db.Insert(QStringLiteral("kiste"), {QStringLiteral("Bezeichnung")}, {QStringLiteral("K1")});
    db.Insert(QStringLiteral("kiste"), {QStringLiteral("Bezeichnung")}, {QStringLiteral("K2")});
    TestTempDir out;
    EXPECT_EQ(AutoBackup(out.File(QStringLiteral("server")), &db.c), 0);
    EXPECT_EQ(RowsIn(out.File(QStringLiteral("server.sq3")), QStringLiteral("kiste")), 2);
    // The folder is new, so the single line comes from this run.
    EXPECT_EQ(StatusLines(out.File(QStringLiteral("server.sq3.END"))).size(), 1);
    AppContext() = TAppContext();
}

}  // namespace
