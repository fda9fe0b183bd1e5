// The schema, the numbering of new rows and the update on a real Firebird
// database (the embedded engine on a fresh file per test).
#include "DbTestUtil.h"
#include "OldLayouts.h"
#include "support/TestServers.h"

#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {

// Gives each test a new Firebird database with no tables in it; the tests that need the schema
// call CreateTables2 or a single table's create function themselves. The members below the
// fixture's set-up read the RDB$ catalogue directly, so that what the create and update code did
// is judged by the server's own records and not by that code.
class FirebirdSchema : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetGenericQueryHandlers({});
        // The numbering test writes to mp3. The flag sits in the shared AppContext() and would
        // outlive this test, so TearDown sets it back to false.
        AppContext().MP3Enabled = true;
        SchemaUpdate().Running = false;
        db = std::make_unique<TFreshDatabase>(FirebirdParams(), "fbschema");
        ApplyTo(conn, db->Params());
        conn.Connect();
        // The tests pass the literal kind 2 to the functions they call, so a connection of another
        // kind would make their results meaningless. A failed ASSERT here skips the test body,
        // while TearDown still runs.
        ASSERT_EQ(conn.Kind(), 2);
        SetDefaultConnection(&conn);
        q.Connection = &conn;
    }
    void TearDown() override
    {
        // The order matters: the default connection is cleared while conn still exists, the query
        // closes before its connection does, and the database object goes last, when nothing is
        // attached through conn any more.
        AppContext().MP3Enabled = false;
        SetDefaultConnection(nullptr);
        q.Close();
        conn.Disconnect();
        db.reset();
    }
    // Column name, not-null flag and default text of a table, in order.
    QList<QStringList> ColumnsOf(const QString& table)
    {
        // Firebird stores unquoted names in capitals and pads catalogue names with blanks, hence
        // toUpper() and TRIM. The null flag is NULL for a column that may be empty, so COALESCE
        // turns it into 0. The default text includes the word DEFAULT itself, as the comparisons
        // below expect.
        QSqlQuery r = Sql(conn, "SELECT TRIM(RDB$FIELD_NAME), COALESCE(RDB$NULL_FLAG, 0), RDB$DEFAULT_SOURCE "
                                "FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION",
                          {table.toUpper()});
        QList<QStringList> out;
        while (r.next())
            out << QStringList{r.value(0).toString(), r.value(1).toInt() ? "1" : "0", r.value(2).toString().trimmed()};
        return out;
    }
    // Name of every user object of a catalogue table, sorted.
    QStringList Names(const QString& sql)
    {
        // Sorted here and not by the server, so that the result has the same order as the expected
        // lists, which are sorted by the same QStringList::sort().
        QStringList out = Column0(conn, sql);
        for (QString& s : out) s = s.trimmed();
        out.sort();
        return out;
    }
    QStringList Generators()
    {
        return Names("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    }
    // "TRIGGER>TABLE" of every user trigger.
    QStringList Triggers()
    {
        return Names("SELECT TRIM(RDB$TRIGGER_NAME) || '>' || TRIM(RDB$RELATION_NAME) FROM RDB$TRIGGERS "
                     "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    }
    QStringList UserIndexesAndForeignKeys()
    {
        // Indexes the server names itself for a constraint begin with RDB$ and are left out, among
        // them the primary keys'. An unnamed foreign key's index would be hidden in the same way,
        // so foreign keys are asked for separately among the constraints.
        return Names("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                     "AND RDB$INDEX_NAME NOT STARTING WITH 'RDB$'")
               + Names("SELECT RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'");
    }
    // Compares the column names as sets, without their order: a column that an update adds to an
    // old table may stand elsewhere than in a newly created one. Types, defaults and not-null
    // flags are not compared here.
    void ExpectCurrentColumns()
    {
        const std::vector<Column> expected = ExpectedColumns();
        for (const QString& t : Tables(expected, true)) {
            QSet<QString> want, have;
            for (const Column& c : expected)
                if (c.table == t) want.insert(c.name.toUpper());
            for (const QStringList& c : ColumnsOf(t)) have.insert(c[0]);
            EXPECT_EQ(have, want) << t.toStdString();
        }
    }

    // Declared before conn and q so that it outlives them, as members are destroyed in reverse
    // order.
    std::unique_ptr<TFreshDatabase> db;
    TZConnection conn;
    TZQuery q;
};

// An empty database has no tables yet: the test of its version says so (the start
// then tells how to make them) instead of failing on Firebird's own answer.
TEST_F(FirebirdSchema, AnEmptyDatabaseIsOneWithoutTables)
{
    // Starts as true so that the check for false can pass only if the function really returned
    // false; had it thrown, the value would still be true.
    bool result = true;
    EXPECT_NO_THROW(result = TestUpdateDatabase(&conn, 2));
    EXPECT_FALSE(result);
    EXPECT_EQ(LastUpdateRefusal(), TUpdateRefusal::NoSchema);
}

TEST_F(FirebirdSchema, EveryTableWithItsGeneratorAndTriggerAndASecondRunChangesNothing)
{
    CreateTables2(q, 2, false);
    const std::vector<Column> expected = ExpectedColumns();
    QStringList wantGenerators, wantTriggers;
    for (const QString& t : Tables(expected, true)) {
        const QList<QStringList> have = ColumnsOf(t);
        std::vector<Column> want;
        for (const Column& c : expected)
            if (c.table == t) want.push_back(c);
        // Fatal on purpose: the loop below indexes want by the position in have, which is valid
        // only when both have the same length.
        ASSERT_EQ(have.size(), int(want.size())) << t.toStdString();
        for (int i = 0; i < have.size(); ++i) {
            EXPECT_EQ(have[i][0], want[i].name.toUpper()) << t.toStdString() << " column " << i;
            // AendDatum is expected to be not null on this kind even where the expected list does
            // not mark it so.
            const bool notNull = want[i].notNull || want[i].name == "AendDatum";
            EXPECT_EQ(have[i][1] == "1", notNull) << t.toStdString() << "." << want[i].name.toStdString();
            // ID is left out because its numbers come from the generator and trigger, which are
            // compared by name after the loop and by effect in the next test.
            if (!want[i].def.isEmpty() && want[i].name != "ID") {
                EXPECT_EQ(have[i][2], "DEFAULT " + want[i].def) << t.toStdString() << "." << want[i].name.toStdString();
            }
            if (want[i].name == "AendDatum") {
                EXPECT_EQ(have[i][2], "DEFAULT CURRENT_TIMESTAMP");
            }
        }
        // For bauteil this gives BAUTEIL_ID_GEN and BAUTEIL_ID_SET>BAUTEIL.
        wantGenerators << t.toUpper() + "_ID_GEN";
        wantTriggers << t.toUpper() + "_ID_SET>" + t.toUpper();
    }
    wantGenerators.sort();
    wantTriggers.sort();
    EXPECT_EQ(Generators(), wantGenerators);
    EXPECT_EQ(Triggers(), wantTriggers);
    // Neither indexes nor foreign keys on this kind; the key is the primary key's own index.
    EXPECT_EQ(UserIndexesAndForeignKeys(), QStringList{});
    EXPECT_EQ(Column0(conn, "SELECT ValText FROM param"), QStringList{"V4.2.23A04"});

    // The list from param must still hold a single entry afterwards; a second run that wrote the
    // version row again would give two.
    CreateTables2(q, 2, false);
    EXPECT_EQ(Generators(), wantGenerators);
    EXPECT_EQ(Triggers(), wantTriggers);
    EXPECT_EQ(Column0(conn, "SELECT ValText FROM param"), QStringList{"V4.2.23A04"});
}

TEST_F(FirebirdSchema, NewRowsAreNumberedByTheTableOwnGenerator)
{
    CreateTables2(q, 2, false);
    Sql(conn, "INSERT INTO bauteilverwandt (Bezeichnung) VALUES ('first')");
    // An explicit ID of 0 counts as no number: the row gets 2, the next one after the row that
    // named no ID.
    Sql(conn, "INSERT INTO bauteilverwandt (ID, Bezeichnung) VALUES (0, 'second')");
    Sql(conn, "INSERT INTO mp3 (IDV2Titel) VALUES ('Lied')");
    Sql(conn, "INSERT INTO mp3 (IDV2Titel) VALUES ('Lied 2')");
    EXPECT_EQ(Column0(conn, "SELECT ID || ':' || Bezeichnung FROM bauteilverwandt ORDER BY ID"),
              (QStringList{"1:first", "2:second"}));
    // The mp3 rows start at 1 again although two rows were numbered before them; one generator
    // shared by both tables would have given 3 and 4.
    EXPECT_EQ(Column0(conn, "SELECT ID FROM mp3 ORDER BY ID"), (QStringList{"1", "2"}));
    // The server's time of the insert, and the texts survive as UTF-8.
    Sql(conn, "INSERT INTO wissen (Bezeichnung) VALUES ('Lötstation 350 °C')");
    EXPECT_EQ(Scalar(conn, "SELECT Bezeichnung FROM wissen").toString(), "Lötstation 350 °C");
    const QDateTime changed = Scalar(conn, "SELECT AendDatum FROM wissen").toDateTime();
    // Both times come from the server, so the test machine's clock plays no part; two seconds are
    // allowed between the insert and this question.
    EXPECT_LE(std::abs(changed.secsTo(Scalar(conn, "SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE").toDateTime())), 2);
}

// Firebird reports bare names in capitals; the fields are named as SQLite names them.
TEST_F(FirebirdSchema, FieldsTakeTheSpellingOfTheStatementOrTheSchema)
{
    CreateTables2(q, 2, false);
    Sql(conn, "INSERT INTO bauteilverwandt (Bezeichnung) VALUES ('first')");
    // Each case pairs a statement with the field names expected by position. In the second,
    // v.bezeichnung is written in small letters yet comes back as Bezeichnung, the schema's
    // spelling, while the aliases Nr, Anzahl and TD_Wert keep the statement's.
    const struct {
        const char* sql;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM bauteilverwandt", {"ID", "IDGUID", "IDGUIDT", "Bezeichnung", "AendDatum"}},
        {"SELECT v.bezeichnung, v.ID AS Nr, COUNT(*) AS Anzahl, MAX(v.ID) AS TD_Wert FROM bauteilverwandt v GROUP BY v.bezeichnung, v.ID",
         {"Bezeichnung", "Nr", "Anzahl", "TD_Wert"}},
        // A quoted alias keeps its case; a computed column without a table takes the select list's word.
        {"SELECT \"Menge\", mengeX FROM (SELECT 1 AS \"Menge\", 2 AS mengeX FROM RDB$DATABASE) t", {"Menge", "mengeX"}},
        // A column of a subquery: as the subquery names it.
        {"SELECT * FROM (SELECT b.Bezeichnung AS auftrag FROM bauteilverwandt b) x", {"auftrag"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        TZReadOnlyQuery r;
        r.Connection = &conn;
        r.SQL.SetText(QString::fromUtf8(c.sql));
        r.Open();
        QStringList names;
        for (int i = 0; i < r.FieldCount(); ++i) names << r.Fields(i)->FieldName();
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(r.Fields(0)->DisplayLabel(), c.names[0]);
    }
}

TEST_F(FirebirdSchema, ExistingTableIsLeftAloneWithItsTextRewritten)
{
    CreateTableBauteilVerwandt(q, 2);
    q.SQL.Assign(GenericCreateSQL(TableDefBauteilVerwandt()));
    // False means that the table exists and nothing is to be created. The text in q is rewritten
    // for Firebird all the same, which the next lines compare with a separate copy put through
    // ChgCreateSQLLines.
    EXPECT_FALSE(ChgQueryCreateSQL(q, "bauteilverwandt", 2));
    TStringList rewritten = GenericCreateSQL(TableDefBauteilVerwandt());
    ChgCreateSQLLines(rewritten, "bauteilverwandt", 2);
    EXPECT_EQ(q.SQL.ToQStringList(), rewritten.ToQStringList());
    EXPECT_FALSE(q.Active());
    // Comparing two results of the same rewriting would not notice an error common to both, so
    // some lines are also checked as literal text.
    EXPECT_EQ(rewritten[0], "CREATE TABLE bauteilverwandt (");
    EXPECT_TRUE(rewritten.ToQStringList().contains("IDGUIDT DOUBLE PRECISION,"));
    EXPECT_TRUE(rewritten.ToQStringList().contains("AendDatum TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL"));
    CreateTableBauteilVerwandt(q, 2);  // a second creation asks first and does nothing
    EXPECT_EQ(Generators(), QStringList{"BAUTEILVERWANDT_ID_GEN"});
}

TEST_F(FirebirdSchema, PrimitivesChangeTheTablesInPlace)
{
    CreateTables2(q, 2, false);
    EXPECT_TRUE(TableExists(q, "bauteil", 2));
    EXPECT_FALSE(TableExists(q, "nosuch", 2));
    EXPECT_TRUE(TableFieldExists(q, "bauteil", "BEZEICHNUNG", 2));
    EXPECT_FALSE(TableFieldExists(q, "bauteil", "Nosuch", 2));

    // The row goes in before the fields are added, so each new field has to cope with a table that
    // already holds data.
    Sql(conn, "INSERT INTO kiste (ID, Bezeichnung, Groesse) VALUES (1, 'K', 'gross')");
    CreateNewField(q, "kiste", "Farbe", "VARCHAR(20)", "Bezeichnung", 2, true, "");
    CreateNewField(q, "kiste", "Stapel", "INTEGER", "", 2, false, "0");
    // TEXT is not a Firebird column type, so this call works only if the type is translated on the
    // way.
    CreateNewField(q, "kiste", "Notiz", "TEXT", "", 2, true, "");
    Sql(conn, "UPDATE kiste SET Farbe='rot', Notiz='lang' WHERE ID=1");
    // In SQL, joining with || gives NULL as soon as one part is NULL. The result rot0lang
    // therefore also proves that the existing row got 0 in Stapel, which the UPDATE did not set.
    EXPECT_EQ(Scalar(conn, "SELECT Farbe || Stapel || Notiz FROM kiste WHERE ID=1").toString(), "rot0lang");
    DropField(q, "kiste", "Farbe", 2);
    EXPECT_FALSE(TableFieldExists(q, "kiste", "Farbe", 2));
    DropTable(q, "wissen", 2);
    EXPECT_FALSE(TableExists(q, "wissen", 2));
    // No result is compared; the call passes if it does not throw.
    VaccumDB(q, 2);
}

// The rows are written in the current layout first, then the columns are taken away and the update
// has to bring them back. adr, gehause, projekt and historie each lose at least one column on the
// way, so their rows show that data in the other columns survives.
TEST_F(FirebirdSchema, UpdateFromFourOneKeepsRowsAndAddsTheColumns)
{
    CreateTables2(q, 2, false);
    Sql(conn, "INSERT INTO adr (ID, Bezeichnung, Firma) VALUES (1, 'A', 'Firma A')");
    Sql(conn, "INSERT INTO gehause (ID, Bezeichnung, Pins) VALUES (1, 'SOT23', 3)");
    Sql(conn, "INSERT INTO projekt (ID, Bezeichnung) VALUES (1, 'P1')");
    Sql(conn, "INSERT INTO historie (ID, Bezeichnung, Projekt_ID) VALUES (1, 'H', 1)");
    // Firebird drops a column with plain DROP and the name, without the word COLUMN, which is why
    // the statement is supplied from here.
    ShapeOldLayout(conn, TLayout::V4_1_21B17, [this](const QString& t, const QString& c) { Sql(conn, "ALTER TABLE " + t + " DROP " + c); });
    // ShapeOldLayout leaves param alone for this layout, so the old version has to be written by
    // hand to match the columns.
    Sql(conn, "UPDATE param SET ValText='V4.1.21B17' WHERE ParNr=1");

    EXPECT_TRUE(TestUpdateDatabase(&conn, 2));
    conn.Connect();
    EXPECT_EQ(Scalar(conn, "SELECT ValText FROM param WHERE ParNr=1").toString(), "V4.2.23A04");
    ExpectCurrentColumns();
    EXPECT_EQ(Scalar(conn, "SELECT Firma FROM adr WHERE ID=1").toString(), "Firma A");
    EXPECT_EQ(Scalar(conn, "SELECT Pins FROM gehause WHERE ID=1").toInt(), 3);
    EXPECT_EQ(Scalar(conn, "SELECT Projekt_ID FROM historie WHERE ID=1").toInt(), 1);
    EXPECT_EQ(UserIndexesAndForeignKeys(), QStringList{});
}

}  // namespace
