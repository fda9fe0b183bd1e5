// What an import runs on the main database per kind, and the file name the
// dialog proposes. The MS SQL kinds have no server here: their statements are
// checked as text.
#include "db/fImportExport.h"
#include "support/TempDir.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(ImportStatements, PerKind)
{
    struct TCase {
        int kind;
        QStringList off, emptyParam, emptyPart, begin, end, on;
    };
    const QString drop = QStringLiteral("EXEC sp_MSforeachtable N'ALTER TABLE ? NOCHECK CONSTRAINT all'");
    const QString check = QStringLiteral("EXEC sp_MSforeachtable N'ALTER TABLE ? WITH CHECK CHECK CONSTRAINT all'");
    const TCase cases[] = {
        {0, {}, {"DELETE FROM Q WHERE ParNr<>1"}, {"DELETE FROM Q"}, {}, {}, {}},
        {1, {"SET FOREIGN_KEY_CHECKS=0"}, {"DELETE FROM Q WHERE ParNr<>1"}, {"DELETE FROM Q"}, {}, {}, {"SET FOREIGN_KEY_CHECKS=1"}},
        {3, {}, {"DELETE FROM Q WHERE ParNr<>1"}, {"DELETE FROM Q"}, {}, {}, {}},
        {4, {drop}, {"DROP TABLE Q"}, {"DROP TABLE Q"}, {"SET IDENTITY_INSERT Q ON"}, {"SET IDENTITY_INSERT Q OFF"}, {check}},
        {7, {drop}, {"DROP TABLE Q"}, {"DROP TABLE Q"}, {"SET IDENTITY_INSERT Q ON"}, {"SET IDENTITY_INSERT Q OFF"}, {check}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ImportChecksOff(c.kind), c.off) << c.kind;
        EXPECT_EQ(ImportEmptyTable(c.kind, QStringLiteral("param"), QStringLiteral("Q")), c.emptyParam) << c.kind;
        EXPECT_EQ(ImportEmptyTable(c.kind, QStringLiteral("bauteil"), QStringLiteral("Q")), c.emptyPart) << c.kind;
        EXPECT_EQ(ImportTableBegin(c.kind, QStringLiteral("Q")), c.begin) << c.kind;
        EXPECT_EQ(ImportTableEnd(c.kind, QStringLiteral("Q")), c.end) << c.kind;
        EXPECT_EQ(ImportChecksOn(c.kind), c.on) << c.kind;
    }
    // A row version cannot be written on MS SQL; elsewhere the word is an ordinary type.
    EXPECT_FALSE(ImportColumnWritable(5, QStringLiteral("timestamp")));
    EXPECT_FALSE(ImportColumnWritable(4, QStringLiteral("ROWVERSION")));
    EXPECT_TRUE(ImportColumnWritable(4, QStringLiteral("DATETIME")));
    EXPECT_TRUE(ImportColumnWritable(0, QStringLiteral("TIMESTAMP")));
}

TEST(ImportStatements, ProposedFileNameFallsBackToTheTemporaryFolder)
{
    TestTempDir exe, temp;
    const QDate day(2023, 10, 4);
    EXPECT_EQ(ProposedBackupFile(day, exe.Path(), temp.Path()), QDir(exe.Path()).filePath("Backup/23A04_Backup.sq3"));
    EXPECT_TRUE(QFileInfo(exe.File("Backup")).isDir());
    // A file where the folder should be: the temporary folder takes the backup.
    TestTempDir blocked;
    QFile f(blocked.File("Backup"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(ProposedBackupFile(QDate(2024, 12, 5), blocked.Path(), temp.Path()),
              QDir(temp.Path()).filePath("24C05_Backup.sq3"));
}
