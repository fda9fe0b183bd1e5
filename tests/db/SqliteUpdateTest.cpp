// The versioned update on SQLite files built at older versions: every step's
// changes, the rows kept and moved, the safety copies, and a failing step.
#include "DbTestUtil.h"
#include "support/TempDir.h"

#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "db/AppContext.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {
void DropColumns(TZConnection& c, const QString& table, const QStringList& cols)
{
    for (const QString& col : cols) {
        // SQLite refuses to drop an indexed column: its indexes go first.
        for (const QString& ix : Column0(c, "SELECT il.name FROM pragma_index_list(?) il, pragma_index_info(il.name) ii "
                                            "WHERE ii.name = ? COLLATE NOCASE",
                                         {table, col}))
            Sql(c, "DROP INDEX " + ix);
        Sql(c, "ALTER TABLE " + table + " DROP COLUMN " + col);
    }
}

// The layout of 4.2.23501: what steps 72 to 74 add is missing.
void To4_2_23501(TZConnection& c)
{
    DropColumns(c, "adr", {"Status"});
    DropColumns(c, "gehause", {"Status", "TecData", "VersatzX", "VersatzY", "VersatzZ", "VersatzRZ"});
    DropColumns(c, "projekt", {"Status"});
    DropColumns(c, "projekteinzel", {"Kiste_ID"});
}
void To4_1_21B17(TZConnection& c)
{
    To4_2_23501(c);
    DropColumns(c, "bauteilvariante", {"Status"});
    DropColumns(c, "foto", {"PosX1", "PosY1"});
    DropColumns(c, "historie", {"Projekteinzel_ID"});
}
// The layout before 4.0: variants with their stock in bauteillager, references
// named BauteilLager_ID, no stock, related-parts or open-points tables.
void To3_1(TZConnection& c)
{
    To4_1_21B17(c);
    DropColumns(c, "adr", {"EPreis", "VPreis", "TecData", "ZNummer", "ZType"});
    DropColumns(c, "bauteilvariante", {"EAN", "VerwandtPrio", "ZNummer", "ZHersteller", "ZULand", "ZURegion", "BezKurz",
                                       "LibraryRef", "BauteilVerwandt_ID", "Pinout"});
    DropColumns(c, "bauteiladr", {"WDatum", "EPreisM", "MengeEP"});
    DropColumns(c, "tree_typ", {"VLibrary", "VInfo", "VBezKurz"});
    DropColumns(c, "projekt", {"BKiste_ID", "BKisteStatus", "TecData", "Kiste_ID"});
    DropColumns(c, "kiste", {"Status"});
    DropColumns(c, "kosten", {"Handbuch"});
    DropColumns(c, "kostenpos", {"Handbuch"});
    DropColumns(c, "wissen", {"TecData"});
    DropColumns(c, "bauteil", {"LibraryRef"});
    DropColumns(c, "gehause", {"LibraryRef"});
    DropColumns(c, "projektpos", {"Verwandt"});
    DropColumns(c, "bestellen", {"BauteilKiste_ID", "Fracht"});
    DropColumns(c, "bauteilbewegung", {"BauteilKiste_ID", "Fracht", "EPreis"});
    DropColumns(c, "storeuser", {"Handbuch"});
    for (const QString t : {"bauteilkiste", "bauteilverwandt", "opl"}) Sql(c, "DROP TABLE " + t);
    Sql(c, "ALTER TABLE bauteilvariante RENAME TO bauteillager");
    for (const QString def : {"Kiste_ID INTEGER", "Menge DOUBLE", "MengeV DOUBLE", "MengeMin DOUBLE", "Haltbar DATE",
                              "LagerNr VARCHAR(40)"})
        Sql(c, "ALTER TABLE bauteillager ADD " + def);
    for (const QString t : {"bauteiladr", "bauteilbewegung", "bestellen", "projekt", "projektpos", "projektversion",
                            "projektdoku", "projekteinzel", "kostenpos", "storeteile"})
        Sql(c, "ALTER TABLE " + t + " RENAME COLUMN BauteilVariante_ID TO BauteilLager_ID");
}

class SqliteUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetGenericQueryHandlers({});
        AppContext().MP3Enabled = false;
        UpdateRunning = false;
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
        UpdateRunning = false;
    }
    void Build(void (*shape)(TZConnection&), const QString& version)
    {
        CreateTables(&conn, 0);
        conn.Connect();
        if (shape) shape(conn);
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

    TestTempDir dir;
    QString file;
    TZConnection conn;
    QStringList shown;
};
}  // namespace

TEST_F(SqliteUpdate, FromThreeOneEveryStepRunsAndTheStockMovesIntoItsOwnTable)
{
    Build(To3_1, "V3.1.15101");
    Sql(conn, "INSERT INTO tree_typ (ID, Bezeichnung) VALUES (1, 'R')");
    Sql(conn, "INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung) VALUES (1, 1, 'R1'), (2, 1, 'C1')");
    Sql(conn, "INSERT INTO kiste (ID, Bezeichnung) VALUES (3, 'K3'), (4, 'K4')");
    Sql(conn, "INSERT INTO adr (ID, Bezeichnung) VALUES (1, 'Lieferant')");
    Sql(conn, "INSERT INTO bauteillager (ID, Bauteil_ID, Bezeichnung, Kiste_ID, Menge, MengeV, MengeMin, Haltbar, LagerNr, BWare) "
              "VALUES (10, 1, 'R1 0805', 3, 5, NULL, 2, NULL, 'A1', NULL),"
              "       (11, 2, 'C1 0603', NULL, 7, 1, NULL, NULL, NULL, NULL),"
              "       (12, 99, 'lost', 4, 3, NULL, NULL, NULL, NULL, NULL),"
              "       (13, 1, 'R1 1206', NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
              "       (14, 0, 'zero', NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    Sql(conn, "INSERT INTO bauteilbewegung (ID, Bauteil_ID, BauteilLager_ID, Menge) VALUES (20, 1, 10, 1), (21, 1, 10, 2), (22, 2, 11, 3)");
    Sql(conn, "INSERT INTO bauteiladr (ID, Bauteil_ID, Adr_ID, BauteilLager_ID, BestellNr) VALUES (30, 1, 1, 10, 'X-1')");
    Sql(conn, "INSERT INTO projekt (ID, Bezeichnung, BauteilLager_ID) VALUES (40, 'P', 13)");
    Sql(conn, "INSERT INTO param (ParNr, ParName, ValInt, ValText, ValMemo) VALUES "
              "(20, 'Summe Lager/Geh\u00e4use:', 2, 'SELECT COUNT(ID) FROM bauteillager', 'SELECT COUNT(ID) FROM bauteillager'),"
              "(20, 'Menge Bauteile:', 3, 'SELECT SUM(Menge) FROM \"bauteillager\"', 'own text'),"
              "(20, 'Other', 4, 'SELECT 1', NULL)");

    const int before = UpdateCount;
    EXPECT_TRUE(TestUpdateDatabase(&conn, 0));
    EXPECT_EQ(UpdateCount - before, 9);
    EXPECT_FALSE(UpdateRunning);
    EXPECT_TRUE(shown.isEmpty());
    conn.Connect();
    EXPECT_EQ(Version(), "V4.2.23A04");
    ExpectCurrentColumns();
    EXPECT_TRUE(Column0(conn, "SELECT name FROM sqlite_master WHERE name='bauteillager'").isEmpty());

    // Variants: the one of a missing part goes in the integrity check; the zero part at the start.
    EXPECT_EQ(Column0(conn, "SELECT ID FROM bauteilvariante ORDER BY ID"), (QStringList{"10", "11", "13"}));
    QSqlQuery k = Sql(conn, "SELECT BauteilVariante_ID, Bauteil_ID, Kiste_ID, Menge, MengeV, MengeMin, Haltbar, LagerNr, BWare, "
                            "IDGUID, ID FROM bauteilkiste ORDER BY BauteilVariante_ID");
    ASSERT_TRUE(k.next());
    EXPECT_EQ(k.value(0).toInt(), 10);
    EXPECT_EQ(k.value(1).toInt(), 1);
    EXPECT_EQ(k.value(2).toInt(), 3);
    EXPECT_EQ(k.value(3).toDouble(), 5.0);
    EXPECT_TRUE(k.value(4).isNull());  // empty stays empty
    EXPECT_EQ(k.value(5).toDouble(), 2.0);
    EXPECT_TRUE(k.value(6).isNull());
    EXPECT_EQ(k.value(7).toString(), "A1");
    EXPECT_TRUE(k.value(8).isNull());
    EXPECT_EQ(k.value(9).toString().size(), 38);
    const int stock10 = k.value(10).toInt();
    ASSERT_TRUE(k.next());
    EXPECT_EQ(k.value(0).toInt(), 11);
    EXPECT_TRUE(k.value(2).isNull());  // no box: NULL, not 0
    EXPECT_EQ(k.value(3).toDouble(), 7.0);
    EXPECT_EQ(k.value(4).toDouble(), 1.0);
    const int stock11 = k.value(10).toInt();
    EXPECT_FALSE(k.next());

    EXPECT_EQ(Column0(conn, "SELECT BauteilKiste_ID FROM bauteilbewegung ORDER BY ID"),
              (QStringList{QString::number(stock10), QString::number(stock10), QString::number(stock11)}));
    EXPECT_EQ(Column0(conn, "SELECT BauteilVariante_ID FROM bauteilbewegung ORDER BY ID"), (QStringList{"10", "10", "11"}));
    EXPECT_EQ(Scalar(conn, "SELECT BauteilVariante_ID || '/' || BestellNr FROM bauteiladr WHERE ID=30").toString(), "10/X-1");
    EXPECT_EQ(Scalar(conn, "SELECT BauteilVariante_ID FROM projekt WHERE ID=40").toInt(), 13);
    EXPECT_EQ(Scalar(conn, "SELECT COUNT(*) FROM bauteil").toInt(), 2);

    QSqlQuery info = Sql(conn, "SELECT ParName, ValText, IFNULL(ValMemo,'') FROM param WHERE ParNr=20 ORDER BY ValInt");
    ASSERT_TRUE(info.next());
    EXPECT_EQ(info.value(0).toString(), "Summe Varianten:");
    EXPECT_EQ(info.value(1).toString(), "SELECT COUNT(ID) FROM bauteilvariante");
    EXPECT_EQ(info.value(2).toString(), "SELECT COUNT(ID) FROM bauteilvariante");
    ASSERT_TRUE(info.next());
    EXPECT_EQ(info.value(1).toString(), "SELECT SUM(Menge) FROM \"bauteilkiste\"");
    EXPECT_EQ(info.value(2).toString(), "own text");
    ASSERT_TRUE(info.next());
    EXPECT_EQ(info.value(1).toString(), "SELECT 1");

    for (int step : {66, 68, 69, 70, 71, 72, 73, 74}) EXPECT_TRUE(Copy(step)) << step;
    EXPECT_FALSE(Copy(67));
    EXPECT_EQ(PendingHelpPage, 4);
    const QString memo = Scalar(conn, "SELECT ValMemo FROM param WHERE ParNr=1").toString();
    EXPECT_TRUE(memo.contains("Do Update 66 from Database.")) << memo.left(300).toStdString();
    EXPECT_TRUE(memo.contains("Update 74 finish."));
    EXPECT_EQ(memo.count("Do Update 70 from Database."), 1);
    // The complete index set stands after the clean-up step.
    for (const Index& ix : ExpectedIndexes("all_indexes.txt"))
        EXPECT_EQ(Column0(conn, "SELECT name FROM sqlite_master WHERE type='index' AND name=? COLLATE NOCASE", {ix.name}).size(), 1)
            << ix.name.toStdString();
}

TEST_F(SqliteUpdate, FromFourOneTheLastFourStepsRunAndKeepEveryRow)
{
    Build(To4_1_21B17, "v4.1.21b17");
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
    for (int step : {71, 72, 73, 74}) EXPECT_TRUE(Copy(step)) << step;
    EXPECT_FALSE(Copy(70));
}

TEST_F(SqliteUpdate, FailingStepKeepsTheLastGoodVersionAndRunsAgainNextTime)
{
    Build(To4_2_23501, "V4.2.23501");
    Sql(conn, "INSERT INTO adr (ID, Bezeichnung) VALUES (1, 'A')");
    // Step 72 cannot add a column to a view: a real failure of the server.
    Sql(conn, "ALTER TABLE gehause RENAME TO gehause_real");
    Sql(conn, "CREATE VIEW gehause AS SELECT * FROM gehause_real");

    EXPECT_THROW(TestUpdateDatabase(&conn, 0), EDatabaseError);
    EXPECT_FALSE(UpdateRunning);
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
        {"v4.3.00000", true, "Database Version: V4.3.00000"},
        {"V5.0.10101", false, "Database Version: V5.0.10101"},
        {"V4.2", false, "Database Version: V4.2"},
        {"V3.0.99999", false, "  2.) download the Vanto V3.1 from: "},
    };
    for (const Case& c : cases) {
        conn.Connect();
        Sql(conn, "UPDATE param SET ValText=? WHERE ParNr=1", {c.version});
        const int steps = UpdateCount;
        EXPECT_EQ(TestUpdateDatabase(&conn, 0), c.result) << c.version.toStdString();
        EXPECT_EQ(UpdateCount, steps) << c.version.toStdString();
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
    UpdateRunning = true;
    SetDefaultConnection(&conn);
    EXPECT_FALSE(TestUpdateDatabase(&conn, 0));  // a test already running
    UpdateRunning = false;
    EXPECT_TRUE(TestUpdateDatabase(&conn, 0));
}
