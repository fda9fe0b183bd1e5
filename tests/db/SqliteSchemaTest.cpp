// Schema creation, query helpers and the structural primitives on real SQLite files.
#include "DbTestUtil.h"
#include "support/TempDir.h"

#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "db/AppContext.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {
// Fixture with a path to a database file that is not made yet: SetUp opens nothing, so a test
// decides for itself between CreateNew, which makes the tables, and a plain Connect on an empty
// file. MP3Enabled has to be set before CreateNew, because it decides whether the mp3 table
// appears. Master, IndexNames and ColumnNames read the schema back from SQLite itself, so that a
// test can compare it before and after a change.
class SqliteSchema : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetGenericQueryHandlers({});
        AppContext().MP3Enabled = false;
        conn.Protocol = "sqlite-3";
        conn.Database = dir.File("Vanto.sq3");
    }
    // The switch is global; resetting it here also covers a test that an ASSERT leaves early.
    void TearDown() override { AppContext().MP3Enabled = false; }

    // A new database made the way the program makes one, connected again.
    void CreateNew()
    {
        CreateTables(&conn, 0);
        // CreateTables is expected to close the connection again. A failure here ends just this
        // helper, and the calling test goes on without a connection.
        ASSERT_FALSE(conn.Connected());
        conn.Connect();
    }
    QStringList Master()
    {
        // One text per schema object, in fixed order, so two equal lists mean the same objects
        // with the same stored CREATE statements. IFNULL covers automatic indexes, whose sql is
        // NULL and would turn the whole text into NULL.
        return Column0(conn, "SELECT type || '|' || name || '|' || IFNULL(sql,'') FROM sqlite_master ORDER BY type, name");
    }
    QStringList IndexNames(const QString& table)
    {
        // An index that SQLite makes by itself for a PRIMARY KEY or UNIQUE constraint has a NULL
        // sql, and the condition leaves it out. The comparison minds case, so the table has to be
        // named as it is stored.
        return Column0(conn, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? AND sql IS NOT NULL ORDER BY name",
                       {table});
    }
    QStringList ColumnNames(const QString& table)
    {
        // Columns come in table order, which the tests using last() and indexOf() depend on.
        return Column0(conn, "SELECT name FROM pragma_table_info(?)", {table});
    }

    TestTempDir dir;
    TZConnection conn;
};
}  // namespace

TEST_F(SqliteSchema, NewFileHasEveryColumnIndexAndTheVersionRowButNoForeignKeys)
{
    CreateNew();
    const std::vector<Column> expected = ExpectedColumns();
    const QStringList tables = Tables(expected, false);
    EXPECT_EQ(tables.size(), 27);
    for (const QString& t : tables) {
        // "notnull" is quoted because NOTNULL is an SQL keyword. Sorting by cid gives the table
        // order, which is compared position by position with the expected list.
        QSqlQuery q = Sql(conn, "SELECT name, type, \"notnull\", IFNULL(dflt_value,'') FROM pragma_table_info(?) ORDER BY cid", {t});
        std::vector<Column> actual;
        while (q.next())
            actual.push_back({t, q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() != 0, q.value(3).toString()});
        std::vector<Column> want;
        for (const Column& c : expected)
            if (c.table == t) want.push_back(c);
        // Stops the test on a different count, since the loop below indexes both vectors up to the
        // size of want.
        ASSERT_EQ(actual.size(), want.size()) << t.toStdString();
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(actual[i].name, want[i].name) << t.toStdString() << " column " << i;
            EXPECT_EQ(actual[i].type.toUpper(), want[i].type.toUpper()) << t.toStdString() << "." << want[i].name.toStdString();
            EXPECT_EQ(actual[i].notNull, want[i].notNull) << t.toStdString() << "." << want[i].name.toStdString();
            EXPECT_EQ(actual[i].def, want[i].def) << t.toStdString() << "." << want[i].name.toStdString();
        }
        EXPECT_TRUE(Column0(conn, "SELECT \"table\" FROM pragma_foreign_key_list(?)", {t}).isEmpty()) << t.toStdString();
    }
    EXPECT_TRUE(Column0(conn, "SELECT name FROM sqlite_master WHERE name='mp3'").isEmpty());
    // SQLite keeps the CREATE text as it was written, so the spelling "Integer" can be checked
    // here; the type comparison above ignores case and cannot see it.
    EXPECT_TRUE(Scalar(conn, "SELECT sql FROM sqlite_master WHERE name='historie'").toString().contains("Vorgehen Integer,"));

    QStringList wantIx, haveIx;
    for (const Index& ix : ExpectedIndexes("schema_indexes.txt"))
        if (ix.table != "mp3") {
            wantIx << ix.name;
            const QStringList cols = Column0(conn, "SELECT name FROM pragma_index_info(?) ORDER BY seqno", {ix.name});
            EXPECT_EQ(cols.join(','), ix.columns) << ix.name.toStdString();
            EXPECT_EQ(Scalar(conn, "SELECT \"unique\" FROM pragma_index_list(?) WHERE name=?", {ix.table, ix.name}).toInt(),
                      ix.unique ? 1 : 0)
                << ix.name.toStdString();
        }
    haveIx = Column0(conn, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL");
    wantIx.sort();
    haveIx.sort();
    EXPECT_EQ(haveIx, wantIx);

    QSqlQuery p = Sql(conn, "SELECT ParNr, ParName, ValText FROM param");
    ASSERT_TRUE(p.next());
    EXPECT_EQ(p.value(0).toInt(), 1);
    EXPECT_EQ(p.value(1).toString(), "DB-Version");
    EXPECT_EQ(p.value(2).toString(), "V4.2.23A04");
    EXPECT_FALSE(p.next());
}

TEST_F(SqliteSchema, SecondCreationChangesNothingAndKeepsOneVersionRow)
{
    CreateNew();
    const QStringList before = Master();
    // An old version text, so that the check below can tell a refreshed row from one left alone:
    // the text has to change back while the row count stays 1.
    Sql(conn, "UPDATE param SET ValText='V1.0.00000' WHERE ParNr=1");
    TZQuery q;
    q.Connection = &conn;
    CreateTables2(q, 0, false);
    EXPECT_EQ(Master(), before);
    EXPECT_EQ(Scalar(conn, "SELECT COUNT(*) FROM param").toInt(), 1);
    EXPECT_EQ(Scalar(conn, "SELECT ValText FROM param WHERE ParNr=1").toString(), "V4.2.23A04");
    // A table missing from an existing database is made again, with its indexes.
    Sql(conn, "DROP TABLE wissen");
    conn.Disconnect();
    CreateTables(&conn, 0);
    conn.Connect();
    // Equal to the first snapshot, so wissen came back with the same CREATE text and the same
    // indexes, and the other tables kept theirs.
    EXPECT_EQ(Master(), before);
}

TEST_F(SqliteSchema, Mp3TableWithItsIndexesWhenTheFeatureIsOn)
{
    AppContext().MP3Enabled = true;
    CreateNew();
    EXPECT_EQ(ColumnNames("mp3").size(), 32);
    QStringList want;
    for (const Index& ix : ExpectedIndexes("schema_indexes.txt"))
        if (ix.table == "mp3") want << ix.name;
    want.sort();
    EXPECT_EQ(IndexNames("mp3"), want);
    TZQuery q;
    q.Connection = &conn;
    CreateTableMp3(&conn, 0);  // a second time changes nothing
    EXPECT_EQ(ColumnNames("mp3").size(), 32);
}

TEST_F(SqliteSchema, DeclaredRulesHoldForInsertedRows)
{
    CreateNew();
    Sql(conn, "INSERT INTO tree_typ (ID, ID_ID, Bezeichnung) VALUES (1, NULL, 'IC')");
    Sql(conn, "INSERT INTO tree_typ (ID, ID_ID, Bezeichnung) VALUES (2, 1, 'IC')");  // same name, other parent
    // Run on a plain QSqlQuery so that the refused INSERT comes back as false. The pair (1, 'IC')
    // is already held by row 2, while row 1 has a NULL parent.
    QSqlQuery dupType(conn.Handle());
    EXPECT_FALSE(dupType.exec("INSERT INTO tree_typ (ID_ID, Bezeichnung) VALUES (1, 'IC')"));
    Sql(conn, "INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung) VALUES (1, 1, 'NE555')");
    QSqlQuery dupPart(conn.Handle());
    EXPECT_FALSE(dupPart.exec("INSERT INTO bauteil (tree_typ_ID, Bezeichnung) VALUES (1, 'NE555')"));
    Sql(conn, "INSERT INTO bauteilvariante (ID, Bauteil_ID, Bezeichnung) VALUES (1, 1, 'A')");
    Sql(conn, "INSERT INTO bauteilvariante (ID, Bauteil_ID, Bezeichnung) VALUES (2, 1, 'A')");  // indexed, not unique
    EXPECT_EQ(Scalar(conn, "SELECT Status || '/' || SMD FROM bauteilvariante WHERE ID=1").toString(), "0/0");
    Sql(conn, "INSERT INTO projekt (ID, Bezeichnung) VALUES (1, 'P')");
    Sql(conn, "INSERT INTO projektpos (ID, Projekt_ID) VALUES (1, 1)");
    EXPECT_EQ(Scalar(conn, "SELECT Verwandt FROM projektpos WHERE ID=1").toInt(), 1);
}

TEST_F(SqliteSchema, ExistenceTestsAndFieldLists)
{
    CreateNew();
    TZQuery q;
    q.Connection = &conn;
    EXPECT_TRUE(TableExists(q, "bauteil", 0));
    EXPECT_TRUE(TableExists(q, "Bauteil", 0));
    EXPECT_FALSE(TableExists(q, "nosuch", 0));
    EXPECT_FALSE(TableExists(q, "bauteil", 9));
    EXPECT_TRUE(TableFieldExists(q, "bauteil", "BEZEICHNUNG", 0));
    EXPECT_FALSE(TableFieldExists(q, "bauteil", "Nosuch", 0));
    EXPECT_FALSE(TableFieldExists(q, "nosuch", "ID", 0));
    // Empty on SQLite although the new table carries bauteil_Bezeichnung_IX: an empty answer does
    // not mean that the column has no index.
    EXPECT_TRUE(IndexFieldExists(q, "bauteil", "Bezeichnung", 0).isEmpty());
    Sql(conn, "DROP TABLE tree_typ");
    Sql(conn, "CREATE TABLE treextyp (ID INTEGER)");
    // The underscore of tree_typ stands for any one character in LIKE, so treextyp matches
    // although the real table has just been dropped.
    EXPECT_TRUE(TableExists(q, "tree_typ", 0));  // the name is a LIKE pattern

    // GetFieldList returns one string, with a leading space and backquoted names; GetFieldList2
    // below fills a list with the names unquoted. Both put the prefix in front of the names.
    EXPECT_TRUE(GetFieldList("projektpos", "p.", &conn).startsWith(" p.`ID`, p.`IDGUID`, p.`IDGUIDT`"));
    EXPECT_EQ(GetFieldList("treextyp", "", &conn), " `ID`");
    TStringList list;
    GetFieldList2("bauteilverwandt", "v.", &list, &conn);
    EXPECT_EQ(list.ToQStringList(), (QStringList{"v.ID", "v.IDGUID", "v.IDGUIDT", "v.Bezeichnung", "v.AendDatum"}));
    EXPECT_THROW(GetFieldList("bauteil; DROP TABLE adr", "", &conn), EDatabaseError);

    TStringList views;
    Sql(conn, "CREATE VIEW v_parts AS SELECT * FROM bauteil");
    GetViewList(q, views, 0);
    EXPECT_EQ(views.ToQStringList(), QStringList{"v_parts"});
}

TEST_F(SqliteSchema, StatementRunnerAndRefreshUseTheGenericHandlers)
{
    CreateNew();
    int opens = 0;
    // The first handler counts; it is expected to run once for each SQLExecute, giving 2, whether
    // the text comes from the query or from the argument.
    SetGenericQueryHandlers({[&](TDataSet*) { ++opens; }, {}});
    auto q = CreateQuery(&conn);
    q->SQL.SetText("INSERT INTO kiste (Bezeichnung) VALUES ('K1')");
    SQLExecute(*q);  // empty text: the query's own statement
    SQLExecute(*q, "INSERT INTO kiste (Bezeichnung) VALUES ('K2')");
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(Scalar(conn, "SELECT COUNT(*) FROM kiste").toInt(), 2);

    auto r = CreateQuery(&conn);
    r->SQL.SetText("SELECT * FROM kiste ORDER BY ID");
    r->Open();
    // Moves off the first row, so that a refresh which merely reopened the query and stayed at the
    // start would be caught.
    r->Next();
    const int id = r->FieldByName("ID")->AsInteger();
    r->Edit();
    r->FieldByName("Bezeichnung")->SetAsString("K2b");
    RefreshQuery(r.get());  // posts first, comes back to the same row
    EXPECT_EQ(r->FieldByName("ID")->AsInteger(), id);
    EXPECT_EQ(r->FieldByName("Bezeichnung")->AsString(), "K2b");
    // The handler holds a reference to the local opens, so it has to be removed before that
    // variable goes out of scope.
    SetGenericQueryHandlers({});
}

TEST_F(SqliteSchema, CreateOneTableByNameAndIndexChecks)
{
    conn.Connect();
    TZQuery q;
    q.Connection = &conn;
    CreateOneTable(q, "BAUTEIL", 0);
    EXPECT_EQ(ColumnNames("bauteil").size(), 14);
    EXPECT_EQ(IndexNames("bauteil"), (QStringList{"bauteil_Bezeichnung_IX", "bauteil_tree_typ_ID_IX"}));
    CreateOneTable(q, "nosuch", 0);
    CreateIndex(q, "bauteil", "Nosuch", 0, false);  // warning only
    // The last argument goes into the index name: table, column, suffix, then _IX.
    CreateIndex(q, "bauteil", "Kennz", 0, true, "Info");
    EXPECT_TRUE(IndexNames("bauteil").contains("bauteil_Kennz_Info_IX"));
    DropIndex(q, "bauteil", "Kennz", "bauteil_Kennz_Info_IX", 0);
    // An empty index name makes DropIndex work out the usual one, here bauteil_tree_typ_ID_IX.
    DropIndex(q, "bauteil", "tree_typ_ID", "", 0);
    EXPECT_EQ(IndexNames("bauteil"), QStringList{"bauteil_Bezeichnung_IX"});
}

TEST_F(SqliteSchema, NewColumnsAndTableChanges)
{
    CreateNew();
    TZQuery q;
    q.Connection = &conn;
    SchemaUpdate().ReconnectNeeded = false;
    CreateNewField(q, "adr", "Status", "INTEGER", "Bezeichnung", 0, false, "0");  // exists: nothing
    EXPECT_FALSE(SchemaUpdate().ReconnectNeeded);
    Sql(conn, "INSERT INTO kiste (ID, Bezeichnung) VALUES (7, 'K')");
    CreateNewField(q, "kiste", "Farbe", "VARCHAR(20)", "Info", 0, false, "'rot'");
    EXPECT_TRUE(SchemaUpdate().ReconnectNeeded);
    EXPECT_EQ(ColumnNames("kiste").last(), "Farbe");
    // The default is passed as an SQL literal with its quotes; row 7, inserted before the column
    // existed, reads it as rot.
    EXPECT_EQ(Scalar(conn, "SELECT Farbe FROM kiste WHERE ID=7").toString(), "rot");

    // RenameTable commits, and SQLite refuses a COMMIT when no transaction is open.
    Sql(conn, "BEGIN EXCLUSIVE TRANSACTION");
    RenameTable(q, "wissen", "wissen2", 0);  // commits on SQLite
    conn.Connect();
    EXPECT_FALSE(TableExists(q, "wissen", 0));
    EXPECT_TRUE(TableExists(q, "wissen2", 0));
    DropTable(q, "wissen2", 0);
    EXPECT_FALSE(TableExists(q, "wissen2", 0));
    DropTable(q, "wissen2", 0);  // missing: nothing
}

TEST_F(SqliteSchema, RebuildsKeepRowsOrderAndIndexes)
{
    CreateNew();
    TZQuery q;
    q.Connection = &conn;
    // IDs go up in threes, so a copy that numbered the rows anew would show. i=1 gives ID 3, Menge
    // 1.5 and 'B1'; i=2 gives ID 6 with a NULL Barcode; i=30 gives ID 90 and Menge 45.
    for (int i = 1; i <= 30; ++i)
        Sql(conn, "INSERT INTO bauteilkiste (ID, Bauteil_ID, BauteilVariante_ID, Kiste_ID, Menge, Lagernr, Barcode) "
                  "VALUES (?, 1, ?, 3, ?, ?, ?)",
            {i * 3, i, i * 1.5, QString("L%1").arg(i), i % 2 ? QVariant(QString("B%1").arg(i)) : QVariant()});
    const QStringList ixBefore = IndexNames("bauteilkiste");

    // A new name: rows follow the column, the indexes come back.
    RenameField(q, "bauteilkiste", "Barcode", "Code", "VARCHAR(40)", 0, true);
    EXPECT_TRUE(ColumnNames("bauteilkiste").contains("Code"));
    EXPECT_FALSE(ColumnNames("bauteilkiste").contains("Barcode"));
    EXPECT_EQ(IndexNames("bauteilkiste"), ixBefore);
    EXPECT_EQ(Column0(conn, "SELECT ID FROM bauteilkiste").size(), 30);
    EXPECT_EQ(Scalar(conn, "SELECT Code FROM bauteilkiste WHERE ID=3").toString(), "B1");
    EXPECT_TRUE(Scalar(conn, "SELECT Code FROM bauteilkiste WHERE ID=6").isNull());
    EXPECT_EQ(Scalar(conn, "SELECT Menge FROM bauteilkiste WHERE ID=90").toDouble(), 45.0);

    // A new type only; the column stays where it was.
    const int pos = ColumnNames("bauteilkiste").indexOf("Menge");
    RenameField(q, "bauteilkiste", "Menge", "Menge", "TEXT", 0, true);
    EXPECT_EQ(ColumnNames("bauteilkiste").indexOf("Menge"), pos);
    EXPECT_EQ(Scalar(conn, "SELECT type FROM pragma_table_info('bauteilkiste') WHERE name='Menge'").toString(), "TEXT");
    EXPECT_EQ(IndexNames("bauteilkiste"), ixBefore);

    // Dropping an indexed column takes its index; the last column moves the parenthesis.
    DropField(q, "bauteilkiste", "Lagernr", 0);
    EXPECT_FALSE(IndexNames("bauteilkiste").contains("bauteilkiste_Lagernr_IX"));
    EXPECT_EQ(IndexNames("bauteilkiste").size(), ixBefore.size() - 1);
    DropField(q, "bauteilkiste", "AendDatum", 0);
    EXPECT_EQ(ColumnNames("bauteilkiste").last(), "Geloescht");
    DropField(q, "bauteilkiste", "geloescht", 0);  // the stored name in another case
    EXPECT_EQ(ColumnNames("bauteilkiste").last(), "Code");
    EXPECT_EQ(Column0(conn, "SELECT ID FROM bauteilkiste ORDER BY rowid").first(), "3");
    EXPECT_EQ(Column0(conn, "SELECT ID FROM bauteilkiste").size(), 30);
    // After two renames and three drops no set-aside table may remain. The underscore is a LIKE
    // wildcard too, so a name such as 'xold' would also be caught.
    EXPECT_TRUE(Column0(conn, "SELECT name FROM sqlite_master WHERE name LIKE '%_old'").isEmpty());
}

TEST_F(SqliteSchema, FailedRebuildLeavesTheTableAsItWas)
{
    CreateNew();
    TZQuery q;
    q.Connection = &conn;
    Sql(conn, "INSERT INTO kiste (ID, Bezeichnung, Nummer) VALUES (1, 'A', 5)");
    Sql(conn, "INSERT INTO kiste (ID, Bezeichnung, Nummer) VALUES (2, 'B', NULL)");
    const QStringList before = Master();

    // The row copy fails: a NULL in a column that is to refuse NULL.
    EXPECT_THROW(RenameField(q, "kiste", "Nummer", "Nummer", "INTEGER", 0, false), EDatabaseError);
    // Master holds the indexes and the CREATE texts, so equality also rules out a leftover table
    // or a lost index.
    EXPECT_EQ(Master(), before);
    EXPECT_EQ(Scalar(conn, "SELECT COUNT(*) FROM kiste").toInt(), 2);

    // The creation fails: the new name is taken. Inside the update's transaction too.
    Sql(conn, "BEGIN EXCLUSIVE TRANSACTION");
    // kiste already has a Status, and a table cannot hold two columns of one name. The failed
    // rebuild has to undo its own steps yet leave the outer transaction open, or the COMMIT that
    // follows would have nothing to end.
    EXPECT_THROW(RenameField(q, "kiste", "Nummer", "Status", "INTEGER", 0, true), EDatabaseError);
    Sql(conn, "COMMIT TRANSACTION");
    EXPECT_EQ(Master(), before);
    EXPECT_EQ(Scalar(conn, "SELECT Nummer FROM kiste WHERE ID=1").toInt(), 5);
    QSqlQuery dup(conn.Handle());
    EXPECT_FALSE(dup.exec("INSERT INTO kiste (Bezeichnung) VALUES ('A')"));  // the unique index still guards
}
