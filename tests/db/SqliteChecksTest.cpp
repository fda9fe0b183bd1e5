// The integrity, duplicate-name, default-value and picture checks on SQLite
// fixtures holding exactly the faults they repair, checked row by row.
#include "DbTestUtil.h"
#include "support/TempDir.h"

#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "db/AppContext.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

using namespace dbtest;

namespace {
// Fixture that gives a test its own SQLite file with the program's tables, an open connection and
// a query on it. The tests plant faulty rows through Sql, run a check on q, then compare the
// tables through Rows and the messages through Logged. The log outlives a single test and keeps
// growing, so firstLog marks where the lines of the running test begin.
class SqliteChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetGenericQueryHandlers({});
        AppContext().MP3Enabled = false;
        conn.Protocol = "sqlite-3";
        conn.Database = dir.File("Vanto.sq3");
        CreateTables(&conn, 0);
        conn.Connect();
        q.Connection = &conn;
        // Taken after the tables are made, which keeps the messages of CreateTables out of
        // Logged().
        firstLog = int(SchemaDebugLines().size());
    }
    QStringList Rows(const QString& sql) { return Column0(conn, sql); }
    QStringList Logged() const
    {
        QStringList out;
        // Cuts the first word off a line: "x CheckIntegrity W: y" becomes "CheckIntegrity W: y". A
        // line with two spaces after that word keeps the second one, hence the leading space in "
        // Foto delete: 5".
        for (int i = firstLog; i < SchemaDebugLines().size(); ++i) out << SchemaDebugLines()[i].section(' ', 1);
        return out;
    }

    TestTempDir dir;
    TZConnection conn;
    TZQuery q;
    int firstLog = 0;
};
}  // namespace

TEST_F(SqliteChecks, IntegrityRepairsReferencesNamesAndFlags)
{
    // Both 'Top' rows pass the unique index on (ID_ID, Bezeichnung), because SQLite counts NULLs
    // as distinct there.
    Sql(conn, "INSERT INTO tree_typ (ID, ID_ID, Bezeichnung) VALUES (1, NULL, 'Top'), (2, NULL, 'Top'), (3, 1, 'Sub')");
    Sql(conn, "DROP INDEX tree_typ_ID_ID_Bezeichnung_IX");  // an older file without it
    // Rows 4 and 5 repeat the (1, 'Sub') of row 3, which the unique index would refuse, so it has
    // to be dropped first.
    Sql(conn, "INSERT INTO tree_typ (ID, ID_ID, Bezeichnung) VALUES (4, 1, 'Sub'), (5, 1, 'Sub'), (6, 0, 'Zero')");
    Sql(conn, "INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung) VALUES (1, 1, 'R1'), (2, 3, 'C1'), (3, 77, 'Lost type')");
    Sql(conn, "INSERT INTO gehause (ID, Bezeichnung) VALUES (1, 'SOT23')");  // zeros are mended only towards tables with rows
    Sql(conn, "INSERT INTO adr (ID, Bezeichnung, Lieferant) VALUES (1, 'A', NULL), (2, 'B', 1)");
    Sql(conn, "INSERT INTO adr (ID, ID_ID, Bezeichnung) VALUES (3, 1, 'Kontakt')");
    Sql(conn, "INSERT INTO bauteiladr (ID, Bauteil_ID, Adr_ID) VALUES (1, 1, 0), (2, 1, 1)");
    Sql(conn, "INSERT INTO bauteiladr (ID, Bauteil_ID, Adr_ID) VALUES (3, 1, 0)");
    // Variant 10 has a Gehause_ID of 0 and the missing address 5, 11 has the missing part 99, and
    // 12 has an existing part and address. Expected in turn: both references become NULL, the row
    // goes, the row stays as it is.
    Sql(conn, "INSERT INTO bauteilvariante (ID, Bauteil_ID, Gehause_ID, Adr_ID) VALUES (10, 1, 0, 5), (11, 99, NULL, NULL), (12, 2, NULL, 2)");
    Sql(conn, "INSERT INTO projekt (ID, Bezeichnung) VALUES (1, 'P')");
    Sql(conn, "INSERT INTO projektpos (ID, Projekt_ID) VALUES (1, 1), (2, 77)");
    Sql(conn, "INSERT INTO historie (ID, Bezeichnung, Projekt_ID, AdrK_ID, Adr_ID) VALUES (1, 'H', 42, 9, 3), (2, 'H2', 1, 3, 0)");
    Sql(conn, "INSERT INTO bestellen (ID, Lief1_Adr_ID, Lief2_Adr_ID, Projekt_ID) VALUES (1, 7, 1, 0)");
    Sql(conn, "INSERT INTO kiste (ID, Bezeichnung, Status) VALUES (1, 'K2', 1)");
    Sql(conn, "DROP INDEX kiste_Bezeichnung_IX");
    // Three rows can be called 'K1' once the unique index is gone; row 4 holds 'K1 2' beforehand,
    // so that the renaming meets a name in use.
    Sql(conn, "INSERT INTO kiste (ID, Bezeichnung) VALUES (2, 'K1'), (3, 'K1'), (4, 'K1 2'), (5, 'K1')");
    Sql(conn, "UPDATE kiste SET Status=NULL WHERE ID>1");
    Sql(conn, "INSERT INTO bauteilkiste (ID, Bauteil_ID, BauteilVariante_ID, Kiste_ID) VALUES (1, 1, 10, 0), (2, 1, 10, 1), "
              "(3, 1, 0, 1)");  // a 0 where NULL is refused names no row: the row goes
    Sql(conn, "UPDATE bauteilkiste SET Einzel=NULL");
    Sql(conn, "DROP TABLE wissen");

    EXPECT_FALSE(CheckIntegrity(q, 0));

    EXPECT_EQ(Rows("SELECT name FROM sqlite_master WHERE name='wissen'").size(), 1);  // made again
    EXPECT_EQ(Rows("SELECT ID FROM bauteiladr"), QStringList{"2"});
    // bauteil.tree_typ_ID is NOT NULL: a part of a missing type is deleted.
    EXPECT_EQ(Rows("SELECT ID FROM bauteil ORDER BY ID"), (QStringList{"1", "2"}));
    // IFNULL shows a NULL as '-', which tells it apart from 0; in SQLite a single NULL would also
    // turn the whole joined string into NULL.
    EXPECT_EQ(Rows("SELECT ID || ':' || IFNULL(Gehause_ID,'-') || ':' || IFNULL(Adr_ID,'-') FROM bauteilvariante ORDER BY ID"),
              (QStringList{"10:-:-", "12:-:2"}));
    EXPECT_EQ(Rows("SELECT ID FROM projektpos ORDER BY ID"), QStringList{"1"});
    EXPECT_EQ(Rows("SELECT ID || ':' || IFNULL(Projekt_ID,'-') || ':' || IFNULL(AdrK_ID,'-') || ':' || IFNULL(Adr_ID,'-') "
                   "FROM historie ORDER BY ID"),
              (QStringList{"1:-:-:3", "2:1:3:-"}));
    EXPECT_EQ(Rows("SELECT IFNULL(Lief1_Adr_ID,'-') || ':' || Lief2_Adr_ID || ':' || IFNULL(Projekt_ID,'-') FROM bestellen"),
              QStringList{"-:1:-"});
    EXPECT_EQ(Rows("SELECT IFNULL(Kiste_ID,'-') || ':' || Einzel FROM bauteilkiste ORDER BY ID"), (QStringList{"-:0", "1:0"}));
    // Numbers are given in ID order and skip names in use: row 2 becomes 'K1 1', row 3 finds 'K1
    // 2' held by row 4 and takes 'K1 3', row 5 gets 'K1 4'.
    EXPECT_EQ(Rows("SELECT Bezeichnung FROM kiste ORDER BY ID"), (QStringList{"K2", "K1 1", "K1 3", "K1 2", "K1 4"}));
    EXPECT_EQ(Rows("SELECT Status FROM kiste ORDER BY ID"), (QStringList{"1", "0", "0", "0", "0"}));
    // The three 'Sub' rows share parent 1 and are numbered from 1, the first one included; the two
    // 'Top' rows have a NULL parent and keep their name.
    EXPECT_EQ(Rows("SELECT ID || ':' || IFNULL(ID_ID,'-') || ':' || Bezeichnung FROM tree_typ ORDER BY ID"),
              (QStringList{"1:-:Top", "2:-:Top", "3:1:Sub 1", "4:1:Sub 2", "5:1:Sub 3", "6:-:Zero"}));
    EXPECT_EQ(Rows("SELECT Lieferant FROM adr ORDER BY ID"), (QStringList{"0", "1", "0"}));
    const QStringList log = Logged();
    EXPECT_TRUE(log.contains("CheckIntegrity: W: Table missing: wissen"));
    EXPECT_TRUE(log.contains("CheckIntegrity: delete bauteiladr.ID[1] Adr_ID is 0"));
    EXPECT_TRUE(log.contains("CheckIntegrity W: Del bauteilvariante: bauteil_ID=99"));
    EXPECT_TRUE(log.contains("CheckIntegrity W: historie: adrK_ID=9"));
    EXPECT_TRUE(log.contains("Error in \"Kiste-F7\", same description found!"));
    EXPECT_TRUE(log.contains("     - Rename: ID.3 \"K1\" to \"K1 3\""));
    EXPECT_TRUE(log.contains("Table kiste.Status has NULL values -> corrected"));

    // Nothing left to repair but the top-level twins, whose names are kept.
    EXPECT_FALSE(CheckIntegrity(q, 0));
    Sql(conn, "DELETE FROM tree_typ WHERE ID=2");
    // Moved forward so that the loop below sees just the messages of the third run and not the
    // repairs logged by the first.
    firstLog = int(SchemaDebugLines().size());
    EXPECT_TRUE(CheckIntegrity(q, 0));
    for (const QString& l : Logged()) EXPECT_FALSE(l.contains(" W: ") || l.startsWith("Error in")) << l.toStdString();
}

TEST_F(SqliteChecks, AnUntypedPartIsReportedAndTheCheckGoesOn)
{
    // An older layout whose part type may be NULL.
    Sql(conn, "DROP TABLE bauteil");
    Sql(conn, "CREATE TABLE bauteil (ID INTEGER NOT NULL PRIMARY KEY, tree_typ_ID INTEGER, Foto_ID INTEGER, "
              "Bezeichnung VARCHAR(100) NOT NULL)");
    Sql(conn, "INSERT INTO tree_typ (ID, Bezeichnung) VALUES (1, 'T')");
    Sql(conn, "INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung) VALUES (1, 1, 'ok'), (2, 55, 'lost'), (3, NULL, 'none')");
    Sql(conn, "INSERT INTO adr (ID, Bezeichnung) VALUES (1, 'A')");
    Sql(conn, "INSERT INTO bauteilvariante (ID, Bauteil_ID, Adr_ID) VALUES (10, 1, 8)");  // checked after the types

    EXPECT_FALSE(CheckIntegrity(q, 0));
    // Where the column may be NULL, a part of a missing type is not deleted: part 2 keeps its 55,
    // and part 3 has its NULL turned into 0.
    EXPECT_EQ(Rows("SELECT ID || ':' || tree_typ_ID FROM bauteil ORDER BY ID"), (QStringList{"1:1", "2:55", "3:0"}));
    // Address 8 does not exist; its reset to NULL shows that the checks after the reported one
    // still ran.
    EXPECT_EQ(Rows("SELECT IFNULL(Adr_ID,'-') FROM bauteilvariante"), QStringList{"-"});
    const QStringList log = Logged();
    // Parts 2 and 3 both lack a valid type, yet the message is expected once.
    EXPECT_EQ(log.count("CheckIntegrity E: Nicht alle \"Bauteile-F2\" sind mit Typen hinterlegt!"), 1);
    EXPECT_TRUE(log.contains("Start check default value"));
}

TEST_F(SqliteChecks, PicturesThatNoRecordNamesGoWithTheirSet)
{
    EXPECT_TRUE(CheckFotos(q, 0));  // no pictures
    // ID_ID names the first picture of a set: 1 and 2, 3 and 4, 5 and 6 belong together, while 7
    // and 8 stand alone.
    Sql(conn, "INSERT INTO foto (ID, ID_ID, BildTyp) VALUES (1, NULL, 'png'), (2, 1, 'png'), (3, NULL, 'png'), (4, 3, 'png'),"
              " (5, NULL, 'png'), (6, 5, 'png'), (7, NULL, 'png'), (8, NULL, 'png')");
    Sql(conn, "INSERT INTO tree_typ (ID, Bezeichnung) VALUES (1, 'T')");
    Sql(conn, "INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung, Foto_ID) VALUES (1, 1, 'R1', 1)");
    Sql(conn, "INSERT INTO kiste (ID, Bezeichnung, Foto_ID) VALUES (1, 'K', 4)");  // names the second picture of set 3
    Sql(conn, "INSERT INTO adr (ID, Bezeichnung, Foto_ID) VALUES (1, 'A', 0)");
    Sql(conn, "INSERT INTO projekt (ID, Bezeichnung, Foto_ID) VALUES (1, 'P', 8)");

    EXPECT_FALSE(CheckFotos(q, 0));
    // Set 1 is held by the part, set 3 by the kiste row that names its second picture, and 8 by
    // the project. No record names 5, 6 or 7, so 6 goes along with 5, and 7 goes alone.
    EXPECT_EQ(Rows("SELECT ID FROM foto ORDER BY ID"), (QStringList{"1", "2", "3", "4", "8"}));
    EXPECT_TRUE(Logged().contains(" Foto delete: 5"));
    EXPECT_TRUE(Logged().contains(" Foto delete: 7"));
    EXPECT_TRUE(CheckFotos(q, 0));
}

TEST_F(SqliteChecks, ForeignKeysOnSqliteOnlyTurnZerosIntoNull)
{
    Sql(conn, "INSERT INTO tree_typ (ID, Bezeichnung) VALUES (1, 'T')");
    Sql(conn, "INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung, Foto_ID) VALUES (1, 1, 'R1', 0)");
    Sql(conn, "INSERT INTO bauteilvariante (ID, Bauteil_ID, Adr_ID) VALUES (1, 1, 0), (2, 0, NULL)");
    CreateAllForeignKeys(q, 0);  // the 0 of a NOT NULL column stays as it is
    EXPECT_EQ(Scalar(conn, "SELECT Bauteil_ID FROM bauteilvariante WHERE ID=2").toInt(), 0);
    EXPECT_TRUE(Scalar(conn, "SELECT Foto_ID FROM bauteil").isNull());
    EXPECT_TRUE(Scalar(conn, "SELECT Adr_ID FROM bauteilvariante WHERE ID=1").isNull());
    // "table" is quoted because it is an SQL keyword. The empty list shows that no constraint was
    // added to the table, despite the name of the function.
    EXPECT_TRUE(Rows("SELECT \"table\" FROM pragma_foreign_key_list('bauteilvariante')").isEmpty());
}
