// The versioned update on SQLite files built at older versions: every step's
// changes, the rows kept and moved, the safety copies, and a failing step.
#include "DbTestUtil.h"
#include "OldLayouts.h"
#include "support/TempDir.h"

#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "db/AppContext.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {
void Shape(TZConnection& c, TLayout layout)
{
    ShapeOldLayout(c, layout, [&c](const QString& table, const QString& col) {
        // SQLite refuses to drop an indexed column: its indexes go first.
        for (const QString& ix : Column0(c, "SELECT il.name FROM pragma_index_list(?) il, pragma_index_info(il.name) ii "
                                            "WHERE ii.name = ? COLLATE NOCASE",
                                         {table, col}))
            Sql(c, "DROP INDEX " + ix);
        Sql(c, "ALTER TABLE " + table + " DROP COLUMN " + col);
    });
}

class SqliteUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetGenericQueryHandlers({});
        AppContext().MP3Enabled = false;
        SchemaUpdate().Running = false;
        file = dir.File("Vanto.sq3");
        conn.Protocol = "sqlite-3";
        conn.Database = file;
        SetDefaultConnection(&conn);
        SchemaHooks().ShowError = [this](const QString& caption, const QString& text) { shown << caption + "|" + text; };
    }
    void TearDown() override
    {
        SchemaHooks() = {};
        SetDefaultConnection(nullptr);
        SchemaUpdate().Running = false;
    }
    void Build(TLayout layout, const QString& version)
    {
        CreateTables(&conn, 0);
        conn.Connect();
        Shape(conn, layout);
        Sql(conn, "UPDATE param SET ValText=? WHERE ParNr=1", {version});
    }
    QString Version() { return Scalar(conn, "SELECT ValText FROM param WHERE ParNr=1").toString(); }
    QSet<QString> Columns(const QString& table)
    {
        QSet<QString> s;
        for (const QString& n : Column0(conn, "SELECT name FROM pragma_table_info(?)", {table})) s.insert(n.toLower());
        return s;
    }
    void ExpectCurrentColumns()
    {
        const std::vector<Column> expected = ExpectedColumns();
        for (const QString& t : Tables(expected, false)) {
            QSet<QString> want;
            for (const Column& c : expected)
                if (c.table == t) want.insert(c.name.toLower());
            EXPECT_EQ(Columns(t), want) << t.toStdString();
        }
    }
    bool Copy(int step) { return QFile::exists(file + "_UP" + QString::number(step)); }
    // The version row of a safety copy: the state the database had before that step.
    QString CopyVersion(int step)
    {
        TZConnection copy;
        copy.Protocol = "sqlite-3";
        copy.Database = file + "_UP" + QString::number(step);
        copy.Connect();
        return Scalar(copy, "SELECT ValText FROM param WHERE ParNr=1").toString();
    }

    TestTempDir dir;
    QString file;
    TZConnection conn;
    QStringList shown;
};
}  // namespace

TEST_F(SqliteUpdate, FromThreeOneEveryStepRunsAndTheStockMovesIntoItsOwnTable)
{
    Build(TLayout::V3_1, "V3.1.15101");
    FillThreeOneRows(conn);

    const int before = SchemaUpdate().Count;
    EXPECT_TRUE(TestUpdateDatabase(&conn, 0));
    EXPECT_EQ(SchemaUpdate().Count - before, 9);
    EXPECT_FALSE(SchemaUpdate().Running);
    EXPECT_TRUE(shown.isEmpty());
    conn.Connect();
    EXPECT_EQ(Version(), "V4.2.23A04");
    ExpectCurrentColumns();
    EXPECT_TRUE(Column0(conn, "SELECT name FROM sqlite_master WHERE name='bauteillager'").isEmpty());

    ExpectThreeOneRowsMoved(conn);

    // Once the whole upgrade went through the copy taken before its first step stays,
    // holding the database as it was: the later copies go.
    ASSERT_TRUE(Copy(66));
    EXPECT_EQ(CopyVersion(66), "V3.1.15101");
    for (int step : {67, 68, 69, 70, 71, 72, 73, 74}) EXPECT_FALSE(Copy(step)) << step;
    EXPECT_TRUE(std::any_of(SchemaDebugLines().begin(), SchemaDebugLines().end(), [&](const QString& l) {
        return l.contains("Update copies removed: " + file + "_UP68") && l.endsWith("kept: " + file + "_UP66");
    }));
    EXPECT_EQ(SchemaUpdate().PendingHelpPage, 4);
    const QString memo = Scalar(conn, "SELECT ValMemo FROM param WHERE ParNr=1").toString();
    EXPECT_TRUE(memo.contains("Do Update 66 from Database.")) << memo.left(300).toStdString();
    EXPECT_TRUE(memo.contains("Update 74 finish."));
    EXPECT_EQ(memo.count("Do Update 70 from Database."), 1);
    // The complete index set stands after the clean-up step.
    for (const Index& ix : ExpectedIndexes("all_indexes.txt"))
        EXPECT_EQ(Column0(conn, "SELECT name FROM sqlite_master WHERE type='index' AND name=? COLLATE NOCASE", {ix.name}).size(), 1)
            << ix.name.toStdString();
}

TEST_F(SqliteUpdate, ABigStepThatRenamedTheVariantsBeforeItFailedRunsAgain)
{
    Build(TLayout::V3_1, "V4.0.19C30");
    FillThreeOneRows(conn);
    // An earlier attempt got as far as the rename of bauteillager.
    Sql(conn, "ALTER TABLE bauteillager RENAME TO bauteilvariante");
    EXPECT_TRUE(TestUpdateDatabase(&conn, 0));
    conn.Connect();
    EXPECT_EQ(Version(), "V4.2.23A04");
    ExpectCurrentColumns();
    EXPECT_EQ(Column0(conn, "SELECT BauteilVariante_ID FROM bauteilkiste ORDER BY BauteilVariante_ID"), (QStringList{"10", "11"}));
}

TEST_F(SqliteUpdate, FromFourOneTheLastFourStepsRunAndKeepEveryRow)
{
    Build(TLayout::V4_1_21B17, "v4.1.21b17");
    Sql(conn, "INSERT INTO adr (ID, Bezeichnung, Firma) VALUES (1, 'A', 'Firma A'), (2, 'B', NULL)");
    Sql(conn, "INSERT INTO gehause (ID, Bezeichnung, Pins) VALUES (1, 'SOT23', 3)");
    Sql(conn, "INSERT INTO projekt (ID, Bezeichnung) VALUES (1, 'P1')");
    Sql(conn, "INSERT INTO historie (ID, Bezeichnung, Projekt_ID) VALUES (1, 'H', 1)");
    EXPECT_TRUE(TestUpdateDatabase(&conn, 0));
    conn.Connect();
    EXPECT_EQ(Version(), "V4.2.23A04");
    ExpectCurrentColumns();
    EXPECT_EQ(Column0(conn, "SELECT ID || ':' || Bezeichnung || ':' || IFNULL(Firma,'-') || ':' || Status FROM adr ORDER BY ID"),
              (QStringList{"1:A:Firma A:0", "2:B:-:0"}));
    EXPECT_EQ(Scalar(conn, "SELECT Pins || '/' || Status FROM gehause").toString(), "3/0");
    EXPECT_EQ(Scalar(conn, "SELECT Projekt_ID FROM historie").toInt(), 1);
    EXPECT_EQ(Column0(conn, "SELECT name FROM sqlite_master WHERE name='historie_Projekteinzel_ID_IX'").size(), 1);
    // The database as it was before the update stays beside it.
    ASSERT_TRUE(Copy(71));
    EXPECT_EQ(CopyVersion(71).toUpper(), "V4.1.21B17");
    for (int step : {70, 72, 73, 74}) EXPECT_FALSE(Copy(step)) << step;
}

TEST_F(SqliteUpdate, FailingStepKeepsTheLastGoodVersionAndRunsAgainNextTime)
{
    Build(TLayout::V4_2_23501, "V4.2.23501");
    Sql(conn, "INSERT INTO adr (ID, Bezeichnung) VALUES (1, 'A')");
    // Step 72 cannot add a column to a view: a real failure of the server.
    Sql(conn, "ALTER TABLE gehause RENAME TO gehause_real");
    Sql(conn, "CREATE VIEW gehause AS SELECT * FROM gehause_real");

    EXPECT_THROW(TestUpdateDatabase(&conn, 0), EDatabaseError);
    EXPECT_FALSE(SchemaUpdate().Running);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], "Update Datenbank|Datenbank-Update Nr. 72 fehlgeschlagen! F\u00fchren Sie den Update manuell aus.");
    conn.Connect();
    EXPECT_EQ(Version(), "V4.2.23501");
    EXPECT_FALSE(Columns("adr").contains("status"));  // the failed step left nothing half done
    EXPECT_EQ(Scalar(conn, "SELECT COUNT(*) FROM adr").toInt(), 1);
    EXPECT_TRUE(Scalar(conn, "SELECT ValMemo FROM param WHERE ParNr=1").toString().contains("Error: Database-Update Nr. 72 error!"));
    // Writes after the failure are not swallowed by a transaction left open.
    Sql(conn, "INSERT INTO adr (ID, Bezeichnung) VALUES (2, 'B')");
    conn.Disconnect();
    conn.Connect();
    EXPECT_EQ(Scalar(conn, "SELECT COUNT(*) FROM adr").toInt(), 2);
    ASSERT_TRUE(Copy(72));

    Sql(conn, "DROP VIEW gehause");
    Sql(conn, "ALTER TABLE gehause_real RENAME TO gehause");
    EXPECT_TRUE(TestUpdateDatabase(&conn, 0));
    conn.Connect();
    EXPECT_EQ(Version(), "V4.2.23A04");
    ExpectCurrentColumns();
    // The copy of the first attempt is kept: it still holds the view.
    TZConnection copy;
    copy.Protocol = "sqlite-3";
    copy.Database = file + "_UP72";
    copy.Connect();
    EXPECT_EQ(Scalar(copy, "SELECT type FROM sqlite_master WHERE name='gehause'").toString(), "view");
}

// A run that stopped in its third step leaves three copies: the one from
// before its first step holds the last good state. The run that completes
// the update keeps that one only and says so.
TEST_F(SqliteUpdate, TheCopyFromBeforeAnInterruptedRunIsKeptAndTheHalfUpdatedOnesGo)
{
    Build(TLayout::V4_2_23501, "V4.2.23501");
    // Step 74 cannot add a column to a view: the run stops there.
    Sql(conn, "ALTER TABLE projekt RENAME TO projekt_real");
    Sql(conn, "CREATE VIEW projekt AS SELECT * FROM projekt_real");
    EXPECT_THROW(TestUpdateDatabase(&conn, 0), EDatabaseError);
    for (int step : {72, 73, 74}) EXPECT_TRUE(Copy(step)) << step;
    EXPECT_EQ(CopyVersion(72), "V4.2.23501");
    EXPECT_EQ(CopyVersion(74), "V4.2.23816");  // half updated

    conn.Connect();
    Sql(conn, "DROP VIEW projekt");
    Sql(conn, "ALTER TABLE projekt_real RENAME TO projekt");
    const int lines = int(SchemaDebugLines().size());
    EXPECT_TRUE(TestUpdateDatabase(&conn, 0));
    conn.Connect();
    EXPECT_EQ(Version(), "V4.2.23A04");
    ASSERT_TRUE(Copy(72));
    EXPECT_EQ(CopyVersion(72), "V4.2.23501");
    EXPECT_FALSE(Copy(73));
    EXPECT_FALSE(Copy(74));
    const QStringList log = SchemaDebugLines().mid(lines);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& l) {
        return l.contains("Die Sicherungskopie " + file + "_UP72 enthält den letzten guten Stand vor dem Update");
    })) << log.join('\n').toStdString();
    // No copy of an earlier run is left to be named by the next update.
    EXPECT_FALSE(QFile::exists(file + "_UP.run"));
}

TEST_F(SqliteUpdate, VersionsThatRunNoStepOrAreRefused)
{
    conn.Connect();
    TZQuery q;
    q.Connection = &conn;
    CreateTableParam(q, 0);
    Sql(conn, "INSERT INTO param (ParNr, ValText) VALUES (1, '')");
    struct Case {
        QString version;
        bool result;
        QString lastLine;  // the last line logged, or empty for any
    } cases[] = {
        {"", false, "Error: Cannot read databse version! Abort Update-Feature"},
        {"V4.2.23A04", true, "Database Version: V4.2.23A04"},
        {"v4.3.00000", false, "Database Version: V4.3.00000"},  // newer than the program's 4.2
        {"V4.9.20101", false, "Database Version: V4.9.20101"},
        {"V5.0.10101", false, "Database Version: V5.0.10101"},
        {"V4.2", false, "Database Version: V4.2"},
        {"V3.0.99999", false, "  2.) download the Vanto V3.1 from: "},
    };
    for (const Case& c : cases) {
        conn.Connect();
        Sql(conn, "UPDATE param SET ValText=? WHERE ParNr=1", {c.version});
        const int steps = SchemaUpdate().Count;
        EXPECT_EQ(TestUpdateDatabase(&conn, 0), c.result) << c.version.toStdString();
        EXPECT_EQ(SchemaUpdate().Count, steps) << c.version.toStdString();
        const QString last = SchemaDebugLines().last().section(' ', 1);
        EXPECT_TRUE(last.startsWith(c.lastLine)) << c.version.toStdString() << ": " << last.toStdString();
    }
    EXPECT_FALSE(conn.Connected());  // the too-old database is left disconnected

    // A file newer than the main database is refused.
    TZConnection main;
    main.Protocol = "sqlite-3";
    main.Database = dir.File("Main.sq3");
    main.Connect();
    Sql(main, "CREATE TABLE param (ParNr INTEGER, ValText VARCHAR(250))");
    Sql(main, "INSERT INTO param VALUES (1, 'V4.1.21B17')");
    SetDefaultConnection(&main);
    conn.Connect();
    Sql(conn, "UPDATE param SET ValText='V4.2.23A04' WHERE ParNr=1");
    EXPECT_FALSE(TestUpdateDatabase(&conn, 0));
    SchemaUpdate().Running = true;
    SetDefaultConnection(&conn);
    EXPECT_FALSE(TestUpdateDatabase(&conn, 0));  // a test already running
    SchemaUpdate().Running = false;
    EXPECT_TRUE(TestUpdateDatabase(&conn, 0));
}

namespace {
// A file of a run killed long ago: older than any run still making it.
void WriteOldFile(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("copy");
    f.flush();
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}
}  // namespace

TEST_F(SqliteUpdate, CopiesThatKilledRunsLeftGoWhenNoProcessHoldsThem)
{
    Build(TLayout::V4_2_23501, "V4.2.23501");
    const QString other = dir.File("andere.sq3_UP60");
    for (const QString& p : {file + "_UP60", file + "_UP61-journal", file + "_UP62", file + "_UPalt", other})
        WriteOldFile(p);
    QFile held(file + "_UP62");
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));  // a process still reading it
    {
        QFile recent(file + "_UP63");
        ASSERT_TRUE(recent.open(QIODevice::WriteOnly));  // a run making it right now
    }
    ASSERT_TRUE(TestUpdateDatabase(&conn, 0));
    EXPECT_FALSE(QFile::exists(file + "_UP60"));
    EXPECT_FALSE(QFile::exists(file + "_UP61-journal"));
    EXPECT_TRUE(QFile::exists(file + "_UP62"));
    EXPECT_TRUE(QFile::exists(file + "_UP63"));
    EXPECT_TRUE(QFile::exists(file + "_UPalt"));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(Copy(72)) << "the copy from before the run stays";
    EXPECT_FALSE(Copy(74));
}
