// The schema, its indexes and foreign keys, the change time, the primitives and
// the update on real MariaDB and PostgreSQL servers and on Firebird's embedded
// engine, a fresh database per test. Firebird gets neither indexes nor foreign
// keys and renames no tables: what needs them runs on the two servers.
#include "DbTestUtil.h"
#include "OldLayouts.h"
#include "support/TestServers.h"

#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "orders/uBestell.h"
#include "parts/ECadRefs.h"
#include "db/AppContext.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {
// Runs the schema code against real engines and compares what it built with the expected lists,
// reading the result back from each engine's own catalog. The fixture opens a fresh database per
// test, and its helpers turn three different catalogs into one text form, so that the tests can
// compare maps and lists directly. Most tests create the current tables first; the update tests
// then shape them back to an older layout and let the update run. The kind number picks the SQL
// throughout, and the suites differ in the servers they run on.
struct Server {
    const char* name;
    ServerParams (*params)();
    int kind;
};
// GoogleTest finds this overload by the argument's type and prints the server's name instead of
// the bytes of the struct.
void PrintTo(const Server& s, std::ostream* os) { *os << s.name; }

class ServerSchema : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        // These settings belong to the process, not to the fixture, so they are set again for each
        // test whatever an earlier one left behind.
        SetGenericQueryHandlers({});
        AppContext().MP3Enabled = false;
        SchemaUpdate().Running = false;
        kind = GetParam().kind;
        db = std::make_unique<TFreshDatabase>(GetParam().params(), "schema");
        ApplyTo(conn, db->Params());
        conn.Connect();
        // Helpers and tests choose their SQL by kind; if the connection saw itself as another
        // kind, the failures after this would mislead.
        ASSERT_EQ(conn.Kind(), kind);
        SetDefaultConnection(&conn);
        q.Connection = &conn;
    }
    void TearDown() override
    {
        // The default connection is cleared while conn still exists, then the query is closed, the
        // connection ended, and the database released last, when this fixture no longer uses it.
        SetDefaultConnection(nullptr);
        q.Close();
        conn.Disconnect();
        db.reset();
    }
    // Unquoted names are stored in lower case by PostgreSQL and in upper case by Firebird, and the
    // catalog queries compare the stored spelling. For "foto" Firebird has to be asked for "FOTO".
    QString Name(const QString& n) const { return kind == 3 ? n.toLower() : kind == 2 ? n.toUpper() : n; }
    // The server's time now.
    QString NowSql() const { return kind == 2 ? "SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE" : "SELECT CURRENT_TIMESTAMP"; }
    // Holds for MariaDB and PostgreSQL only. ColumnsOf answers for Firebird from its RDB$ tables
    // before it gets here.
    QString SchemaCond() const
    {
        return kind == 3 ? QStringLiteral("table_schema = current_schema()") : QStringLiteral("table_schema = DATABASE()");
    }
    // Column name, not-null flag and default of a table, in order.
    QList<QStringList> ColumnsOf(const QString& table)
    {
        // Each entry has a fourth element besides those named above, the data type. For Firebird
        // it is "blob" for type 261 and otherwise the bare type number, so there only the blob can
        // be compared by name.
        if (kind == 2) {
            QSqlQuery r = Sql(conn, "SELECT TRIM(rf.RDB$FIELD_NAME), COALESCE(rf.RDB$NULL_FLAG, 0), rf.RDB$DEFAULT_SOURCE, f.RDB$FIELD_TYPE "
                                    "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                    "WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION",
                              {Name(table)});
            QList<QStringList> out;
            while (r.next()) {
                QString def = r.value(2).toString().trimmed();
                // Firebird stores the default as written, with its keyword. Cutting the 8
                // characters of "DEFAULT " turns "DEFAULT 0" into "0", the form the expected
                // columns use.
                if (def.startsWith("DEFAULT ", Qt::CaseInsensitive)) def = def.mid(8).trimmed();
                out << QStringList{r.value(0).toString(), r.value(1).toInt() ? "1" : "0", def,
                                   r.value(3).toInt() == 261 ? "blob" : r.value(3).toString()};
            }
            return out;
        }
        // The is_nullable column says "NO" for a NOT NULL column, so the flag is turned round to
        // match the "1" of the Firebird branch.
        QSqlQuery r = Sql(conn, "SELECT column_name, is_nullable, column_default, data_type FROM information_schema.columns WHERE " +
                                    SchemaCond() + " AND table_name = ? ORDER BY ordinal_position",
                          {Name(table)});
        QList<QStringList> out;
        while (r.next())
            out << QStringList{r.value(0).toString(), r.value(1).toString() == "NO" ? "1" : "0", r.value(2).toString(),
                               r.value(3).toString()};
        return out;
    }
    // Index name (lower case) to "columns|unique", the schema's own indexes only.
    QMap<QString, QString> Indexes()
    {
        QMap<QString, QString> out;
        if (kind == 2) {
            // Every index of the user's, whatever its name (the primary keys' are the engine's).
            QSqlQuery r = Sql(conn, "SELECT TRIM(i.RDB$INDEX_NAME), COALESCE(i.RDB$UNIQUE_FLAG, 0), TRIM(s.RDB$FIELD_NAME) "
                                    "FROM RDB$INDICES i JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                                    "WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 AND i.RDB$INDEX_NAME NOT STARTING WITH 'RDB$' "
                                    "ORDER BY i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION");
            while (r.next()) {
                // The text grows by one column per row: "id_id|1" is cut at the bar, gets
                // ",bezeichnung" and its flag again, and becomes "id_id,bezeichnung|1". The
                // reference inserts an empty text when the index is new, which is how the first
                // column is told from the later ones.
                QString& v = out[r.value(0).toString().toLower()];
                v = (v.isEmpty() ? QString() : v.section('|', 0, 0) + ",") + r.value(2).toString().toLower() +
                    (r.value(1).toInt() ? "|1" : "|0");
            }
        } else if (kind == 1) {
            // The server gives one row per indexed column, and SEQ_IN_INDEX keeps the columns in
            // the order of the index, which the comparison depends on. NON_UNIQUE is the reverse
            // of the flag wanted here.
            QSqlQuery r = Sql(conn, "SELECT INDEX_NAME, NON_UNIQUE, COLUMN_NAME FROM information_schema.STATISTICS "
                                    "WHERE TABLE_SCHEMA = DATABASE() ORDER BY INDEX_NAME, SEQ_IN_INDEX");
            QMap<QString, QStringList> cols;
            QMap<QString, bool> unique;
            while (r.next()) {
                const QString n = r.value(0).toString().toLower();
                cols[n] << r.value(2).toString().toLower();
                unique[n] = r.value(1).toInt() == 0;
            }
            // The map is keyed by index name alone, so the PRIMARY indexes of all tables fall into
            // one entry; keeping only names ending in "_ix" drops it. The schema's own names must
            // therefore differ between tables.
            for (auto it = cols.begin(); it != cols.end(); ++it)
                if (it.key().endsWith("_ix")) out[it.key()] = it.value().join(',') + (unique[it.key()] ? "|1" : "|0");
        } else {
            QSqlQuery r = Sql(conn, "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema()");
            while (r.next()) {
                const QString n = r.value(0).toString().toLower();
                if (!n.endsWith("_ix")) continue;
                const QString def = r.value(1).toString();
                // The columns are cut out of the statement text: "... USING btree (id_id,
                // bezeichnung)" gives "id_id,bezeichnung". This expects a plain column list as the
                // last pair of parentheses, with nothing behind it.
                const QString cols = def.mid(def.lastIndexOf('(') + 1).chopped(1).remove(' ').remove('"').toLower();
                out[n] = cols + (def.startsWith("CREATE UNIQUE") ? "|1" : "|0");
            }
        }
        return out;
    }
    // Key name (lower case) to "table.column>referenced|ON UPDATE|ON DELETE".
    QMap<QString, QString> ForeignKeys()
    {
        QMap<QString, QString> out;
        if (kind == 2) {
            // Firebird is expected to have no foreign keys, so the table name is enough here to
            // show which one turned up.
            QSqlQuery r = Sql(conn, "SELECT TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS "
                                    "WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'");
            while (r.next()) out[r.value(0).toString().toLower()] = r.value(1).toString().toLower();
            return out;
        }
        // MariaDB names the referenced table in REFERENTIAL_CONSTRAINTS itself; PostgreSQL needs a
        // further join to constraint_column_usage. Both queries return the same six columns in the
        // same order, so one loop reads either.
        QSqlQuery r = Sql(conn, kind == 1
            ? "SELECT rc.CONSTRAINT_NAME, k.TABLE_NAME, k.COLUMN_NAME, rc.REFERENCED_TABLE_NAME, rc.UPDATE_RULE, rc.DELETE_RULE "
              "FROM information_schema.REFERENTIAL_CONSTRAINTS rc JOIN information_schema.KEY_COLUMN_USAGE k "
              "ON k.CONSTRAINT_SCHEMA = rc.CONSTRAINT_SCHEMA AND k.CONSTRAINT_NAME = rc.CONSTRAINT_NAME "
              "WHERE rc.CONSTRAINT_SCHEMA = DATABASE()"
            : "SELECT rc.constraint_name, k.table_name, k.column_name, u.table_name, rc.update_rule, rc.delete_rule "
              "FROM information_schema.referential_constraints rc "
              "JOIN information_schema.key_column_usage k ON k.constraint_name = rc.constraint_name "
              "AND k.constraint_schema = rc.constraint_schema "
              "JOIN information_schema.constraint_column_usage u ON u.constraint_name = rc.constraint_name "
              "AND u.constraint_schema = rc.constraint_schema WHERE rc.constraint_schema = current_schema()");
        // Table and column names are lowered, the two rules are kept as the server reports them. A
        // finished value reads "historie.projekteinzel_id>projekteinzel|RESTRICT|CASCADE".
        while (r.next())
            out[r.value(0).toString().toLower()] = (r.value(1).toString() + "." + r.value(2).toString() + ">" +
                                                    r.value(3).toString()).toLower() +
                                                   "|" + r.value(4).toString() + "|" + r.value(5).toString();
        return out;
    }
    // Builds the map in the format of ForeignKeys(), so that both can be compared whole. For a
    // dialect without foreign keys it is empty, which makes the same comparison prove that none
    // was created.
    QMap<QString, QString> ExpectedForeignKeyMap()
    {
        QMap<QString, QString> want;
        if (!Dialect(kind).foreignKeys) return want;
        for (const ForeignKey& fk : ExpectedForeignKeys())
            want[(fk.table + "_" + fk.column + "_fkey").toLower()] =
                (fk.table + "." + fk.column + ">" + fk.refTable).toLower() + "|" + fk.onUpdate + "|" + fk.onDelete;
        // The picture keys are derived from the columns instead of being listed: a Foto_ID in
        // kiste gives "kiste_foto_id_fkey" with "kiste.foto_id>foto|RESTRICT|SET NULL". A table
        // that gains a Foto_ID column is thus expected to have the key as well, except foto and
        // mp3.
        for (const Column& c : ExpectedColumns())
            if (c.name == "Foto_ID" && c.table != "foto" && c.table != "mp3")
                want[(c.table + "_foto_id_fkey").toLower()] = (c.table + ".foto_id>foto").toLower() + "|RESTRICT|SET NULL";
        return want;
    }

    // An older layout: keys go first (the servers refuse to drop what they guard).
    void Shape(TLayout layout)
    {
        // With no foreign keys on Firebird there is nothing to remove first. Its ALTER TABLE also
        // takes DROP without the word COLUMN, hence a callback of its own.
        if (kind == 2) {
            ShapeOldLayout(conn, layout, [this](const QString& t, const QString& c) { Sql(conn, "ALTER TABLE " + t + " DROP " + c); });
            return;
        }
        QSqlQuery r = Sql(conn, kind == 1 ? "SELECT TABLE_NAME, CONSTRAINT_NAME FROM information_schema.REFERENTIAL_CONSTRAINTS "
                                            "WHERE CONSTRAINT_SCHEMA = DATABASE()"
                                          : "SELECT table_name, constraint_name FROM information_schema.table_constraints "
                                            "WHERE constraint_type = 'FOREIGN KEY' AND table_schema = current_schema()");
        // The names are collected before the first ALTER, so the catalog is not being read while
        // the statements below change it.
        QList<QPair<QString, QString>> keys;
        while (r.next()) keys.append({r.value(0).toString(), r.value(1).toString()});
        // The names come from the catalog in their stored spelling and are quoted so that the
        // server takes them exactly so. MariaDB has a DROP FOREIGN KEY of its own where PostgreSQL
        // drops a general constraint.
        for (const auto& [t, k] : keys)
            Sql(conn, kind == 1 ? "ALTER TABLE `" + t + "` DROP FOREIGN KEY `" + k + "`"
                                : "ALTER TABLE \"" + t + "\" DROP CONSTRAINT \"" + k + "\"");
        ShapeOldLayout(conn, layout, [this](const QString& t, const QString& c) { Sql(conn, "ALTER TABLE " + t + " DROP COLUMN " + c); });
    }
    // Compares names as sets, so the position of a column does not count: an update may append
    // what a new database has in the middle. Missing and surplus columns both fail.
    void ExpectCurrentColumns()
    {
        const std::vector<Column> expected = ExpectedColumns();
        for (const QString& t : Tables(expected, false)) {
            QSet<QString> want, have;
            for (const Column& c : expected)
                if (c.table == t) want.insert(c.name.toLower());
            for (const QStringList& c : ColumnsOf(t)) have.insert(c[0].toLower());
            EXPECT_EQ(have, want) << t.toStdString();
        }
    }

    // The number means 1 for MariaDB, 2 for Firebird and 3 for PostgreSQL, as in the server tables
    // below. Members are destroyed in reverse order, so the declarations must keep the query after
    // the connection and the connection after the database.
    int kind = 0;
    std::unique_ptr<TFreshDatabase> db;
    TZConnection conn;
    TZQuery q;
};

// The indexes, keys and table renames of the servers.
class IndexedServerSchema : public ServerSchema {};
// A suite of its own for what is checked through PostgreSQL's query plans.
class PgServerSchema : public ServerSchema {};

const Server kServers[] = {{"MariaDB", &MariaDBParams, 1}, {"PostgreSQL", &PostgresParams, 3}, {"Firebird", &FirebirdParams, 2}};
// Firebird is left out here, since these tests need unique indexes, foreign keys or renamed
// tables.
const Server kIndexedServers[] = {{"MariaDB", &MariaDBParams, 1}, {"PostgreSQL", &PostgresParams, 3}};
const Server kPgServer[] = {{"PostgreSQL", &PostgresParams, 3}};
}  // namespace

TEST_P(ServerSchema, FullSchemaWithIndexesAndForeignKeysAndASecondRunAddsNothing)
{
    // The first run is measured against the expected lists column by column; the second, at the
    // end, must leave indexes, keys and the version row as they were.
    CreateTables2(q, kind, false);
    const std::vector<Column> expected = ExpectedColumns();
    for (const QString& t : Tables(expected, false)) {
        const QList<QStringList> have = ColumnsOf(t);
        std::vector<Column> want;
        for (const Column& c : expected)
            if (c.table == t) want.push_back(c);
        // The loop below uses one index for both lists, so a different length has to end the test
        // here.
        ASSERT_EQ(have.size(), int(want.size())) << t.toStdString();
        for (int i = 0; i < have.size(); ++i) {
            EXPECT_EQ(have[i][0].toLower(), want[i].name.toLower()) << t.toStdString() << " column " << i;
            // The change time is NOT NULL with a default on the servers.
            const bool notNull = want[i].notNull || want[i].name == "AendDatum";
            EXPECT_EQ(have[i][1] == "1", notNull) << t.toStdString() << "." << want[i].name.toStdString();
            // Only the beginning is compared, because PostgreSQL reports a text default with a
            // cast behind it, such as 'x'::character varying. The default of ID is not part of
            // this check.
            if (!want[i].def.isEmpty() && want[i].name != "ID") {
                EXPECT_TRUE(have[i][2].startsWith(want[i].def)) << t.toStdString() << "." << want[i].name.toStdString()
                                                                 << " default " << have[i][2].toStdString();
            }
            // The servers spell this default differently, MariaDB for instance with parentheses
            // behind it, so the word is searched for without regard to case.
            if (want[i].name == "AendDatum") {
                EXPECT_TRUE(have[i][2].contains("current_timestamp", Qt::CaseInsensitive)) << have[i][2].toStdString();
            }
        }
    }
    // The column is addressed by position, the eighth of foto. A column added before it in the
    // schema moves this index.
    EXPECT_EQ(ColumnsOf("foto")[7][3].toLower(), kind == 1 ? "longblob" : kind == 2 ? "blob" : "bytea");

    QMap<QString, QString> wantIx;
    // The mp3 table is switched off in SetUp, so its indexes are not expected. On a dialect
    // without indexes the map stays empty, and the comparison then demands that no index exists.
    for (const Index& ix : ExpectedIndexes("schema_indexes.txt"))
        if (ix.table != "mp3" && Dialect(kind).indexes) wantIx[ix.name.toLower()] = ix.columns.toLower() + (ix.unique ? "|1" : "|0");
    EXPECT_EQ(Indexes(), wantIx);
    EXPECT_EQ(ForeignKeys(), ExpectedForeignKeyMap());
    // Comparing the whole column also checks that there is exactly one row; a second run that
    // wrote the version again would show up in the same check further down.
    EXPECT_EQ(Column0(conn, "SELECT ValText FROM param"), QStringList{"V4.2.23A04"});
    // PostgreSQL has no IF function of its own, so the schema has to bring one. Since 1 > 2 is
    // false, the third argument, 2, must come back.
    if (kind == 3) {
        EXPECT_EQ(Scalar(conn, "SELECT \"IF\"(1 > 2, 1, 2)").toDouble(), 2.0);
    }

    CreateTables2(q, kind, kind == 1);
    EXPECT_EQ(Indexes(), wantIx);
    EXPECT_EQ(ForeignKeys().size(), ExpectedForeignKeyMap().size());
    EXPECT_EQ(Column0(conn, "SELECT ValText FROM param"), QStringList{"V4.2.23A04"});
}

TEST_P(ServerSchema, ChangeTimeIsTheTimeOfEachInsert)
{
    CreateTableBauteilVerwandt(q, kind);
    // The pauses are longer than a second, so the stamps differ even where a server keeps whole
    // seconds. A default fixed when the table was created would give both rows the same time and a
    // difference of 0.
    QThread::msleep(1300);
    Sql(conn, "INSERT INTO bauteilverwandt (Bezeichnung) VALUES ('first')");
    QThread::msleep(1300);
    Sql(conn, "INSERT INTO bauteilverwandt (Bezeichnung) VALUES ('second')");
    const QDateTime first = Scalar(conn, "SELECT AendDatum FROM bauteilverwandt WHERE Bezeichnung='first'").toDateTime();
    const QDateTime second = Scalar(conn, "SELECT AendDatum FROM bauteilverwandt WHERE Bezeichnung='second'").toDateTime();
    // The server's clock is asked, not this machine's, so a difference between the two clocks
    // cannot spoil the comparison.
    const QDateTime now = Scalar(conn, NowSql()).toDateTime();
    ASSERT_TRUE(first.isValid() && second.isValid() && now.isValid());
    EXPECT_GE(first.secsTo(second), 1);
    EXPECT_LE(std::abs(second.secsTo(now)), 2);
}

TEST_P(ServerSchema, ExistingTableIsLeftAloneWithItsTextRewritten)
{
    CreateTableBauteilVerwandt(q, kind);
    q.SQL.Assign(GenericCreateSQL(TableDefBauteilVerwandt()));
    // The call rewrites the statement in q and answers whether it still has to be run. The
    // expected text is made separately from the same generic lines, so a table that already exists
    // must not change the rewriting.
    const bool create = ChgQueryCreateSQL(q, "bauteilverwandt", kind);
    TStringList rewritten = GenericCreateSQL(TableDefBauteilVerwandt());
    ChgCreateSQLLines(rewritten, "bauteilverwandt", kind);
    EXPECT_EQ(q.SQL.ToQStringList(), rewritten.ToQStringList());
    EXPECT_FALSE(q.Active());
    // PostgreSQL and Firebird test for the table; MySQL's statement says IF NOT EXISTS itself.
    EXPECT_EQ(create, kind == 1);
    // Run against the table that is already there, where IF NOT EXISTS turns the statement into
    // nothing.
    if (create) SQLExecute(q);
}

TEST_P(IndexedServerSchema, TwoColumnUniqueIndexesGuardNamesPerParent)
{
    CreateTables2(q, kind, false);
    // The unique pair is parent and name. (NULL, Firma) and (1, Firma) differ and both go in; a
    // second (1, Firma) is the duplicate that has to fail.
    Sql(conn, "INSERT INTO adr (ID, Bezeichnung) VALUES (1, 'Firma')");
    Sql(conn, "INSERT INTO adr (ID, ID_ID, Bezeichnung) VALUES (2, 1, 'Firma')");  // a contact may share its address's name
    // A plain QSqlQuery is used because the refusal is the expected result and exec() simply
    // returns false for it.
    QSqlQuery dup(conn.Handle());
    EXPECT_FALSE(dup.exec("INSERT INTO adr (ID, ID_ID, Bezeichnung) VALUES (3, 1, 'Firma')"));
    Sql(conn, "INSERT INTO tree_typ (ID, Bezeichnung) VALUES (1, 'T')");
    Sql(conn, "INSERT INTO tree_typ (ID, ID_ID, Bezeichnung) VALUES (2, 1, 'S')");
    QSqlQuery dupType(conn.Handle());
    EXPECT_FALSE(dupType.exec("INSERT INTO tree_typ (ID, ID_ID, Bezeichnung) VALUES (3, 1, 'S')"));
}

TEST_P(ServerSchema, PrimitivesChangeTheTablesInPlace)
{
    CreateTables2(q, kind, false);
    // Each primitive is tried on what exists and, for several, on what is missing or already done,
    // because a repeated update step must then change nothing. The field name in capitals shows
    // that the lookup ignores case.
    EXPECT_TRUE(TableExists(q, "bauteil", kind));
    EXPECT_FALSE(TableExists(q, "nosuch", kind));
    EXPECT_TRUE(TableFieldExists(q, "bauteil", "BEZEICHNUNG", kind));
    EXPECT_FALSE(TableFieldExists(q, "bauteil", "Nosuch", kind));

    CreateIndex(q, "bauteil", "Kennz", kind, false);
    CreateIndex(q, "bauteil", "Kennz", kind, false);  // exists: nothing
    // On Firebird CreateIndex has to leave the table without an index. One is then made by hand,
    // so that DropIndex has something to remove there too and the checks after it mean the same on
    // every server.
    if (Dialect(kind).indexes) {
        EXPECT_EQ(Indexes().value("bauteil_kennz_ix"), "kennz|0");
    } else {
        EXPECT_EQ(Indexes(), (QMap<QString, QString>{}));
        Sql(conn, "CREATE INDEX bauteil_kennz_ix ON bauteil (Kennz)");  // made by another tool
        EXPECT_EQ(Indexes().value("bauteil_kennz_ix"), "kennz|0");
    }
    DropIndex(q, "bauteil", "Kennz", "", kind);
    EXPECT_FALSE(Indexes().contains("bauteil_kennz_ix"));
    DropIndex(q, "bauteil", "Kennz", "", kind);  // missing: nothing

    DropForeignKey(q, "bauteilvariante", "Adr_ID", kind);
    EXPECT_FALSE(ForeignKeys().contains("bauteilvariante_adr_id_fkey"));
    DropForeignKey(q, "bauteilvariante", "Adr_ID", kind);  // missing: nothing
    // The first action is for updates and the second for deletes, as the expected "RESTRICT|SET
    // NULL" shows.
    CreateForeignKey(q, "bauteilvariante", "Adr_ID", "adr", "ID", raRestrict, raSetNull, kind);
    if (Dialect(kind).foreignKeys) {
        EXPECT_EQ(ForeignKeys().value("bauteilvariante_adr_id_fkey"), "bauteilvariante.adr_id>adr|RESTRICT|SET NULL");
    } else {
        EXPECT_EQ(ForeignKeys(), (QMap<QString, QString>{}));
    }

    Sql(conn, "INSERT INTO kiste (ID, Bezeichnung, Groesse) VALUES (1, 'K', 'gross')");
    // Cleared first, so that the value read afterwards comes from CreateNewField alone. Adding a
    // column asks for a reconnect on PostgreSQL only.
    SchemaUpdate().ReconnectNeeded = false;
    CreateNewField(q, "kiste", "Farbe", "VARCHAR(20)", "Bezeichnung", kind, true, "");
    EXPECT_EQ(SchemaUpdate().ReconnectNeeded, kind == 3);
    // PostgreSQL appends a new column at the end, so the place is checked on MariaDB only. Index 6
    // is the seventh column, right behind Bezeichnung.
    if (kind == 1) {
        EXPECT_EQ(ColumnsOf("kiste")[6][0], "Farbe");  // placed behind its after-field
    }
    // Firebird renames neither columns nor tables: both stay as they are.
    const bool renames = kind != 2;
    RenameField(q, "kiste", "Groesse", "Groesse2", "VARCHAR(120)", kind, true);
    // The name that is valid after the call is used from here on: the stored value must be
    // readable under it, and DropField gets a column that exists on each server.
    const QString groesse = renames ? "Groesse2" : "Groesse";
    EXPECT_EQ(Scalar(conn, "SELECT " + groesse + " FROM kiste WHERE ID=1").toString(), "gross");
    DropField(q, "kiste", groesse, kind);
    EXPECT_FALSE(TableFieldExists(q, "kiste", groesse, kind));

    RenameTable(q, "wissen", "wissen2", kind);
    // Connects again before further queries, since schema changes can call for a new connection,
    // as ReconnectNeeded showed above.
    conn.Connect();
    const QString wissen = renames ? "wissen2" : "wissen";
    EXPECT_TRUE(TableExists(q, wissen, kind));
    // On Firebird the new name must not appear, which tells a refused rename from a copied table.
    EXPECT_EQ(TableExists(q, "wissen2", kind), renames);
    Sql(conn, "INSERT INTO " + wissen + " (Bezeichnung) VALUES ('numbered')");  // the key still counts up
    DropTable(q, wissen, kind);
    EXPECT_FALSE(TableExists(q, wissen, kind));
    // Nothing is compared afterwards; the call only has to get through without an exception.
    VaccumDB(q, kind);
}

TEST_P(ServerSchema, PictureCheckKeepsNamedSets)
{
    CreateTables2(q, kind, false);
    // Two sets: picture 1 with 2 below it, and picture 3 with 4 below it. The heads come first, so
    // a row never names a parent that is not there yet.
    for (const char* row : {"1, NULL", "3, NULL", "2, 1", "4, 3"})
        Sql(conn, QStringLiteral("INSERT INTO foto (ID, ID_ID, BildTyp) VALUES (%1, 'png')").arg(QLatin1String(row)));
    // The box names picture 2, not the head of its set. That must keep the head, 1, as well, while
    // 3 and 4, named by nobody, are removed. The check returns false here even though it deletes
    // rows.
    Sql(conn, "INSERT INTO kiste (ID, Bezeichnung, Foto_ID) VALUES (1, 'K', 2)");
    EXPECT_FALSE(CheckFotos(q, kind));
    EXPECT_EQ(Column0(conn, "SELECT ID FROM foto ORDER BY ID"), (QStringList{"1", "2"}));
}

TEST_P(ServerSchema, UpdateFromFourOneKeepsRowsAndAddsKeys)
{
    CreateTables2(q, kind, false);
    // The rows go in while the layout is still the current one, and Shape() then takes away what
    // the older version did not have. What is left must come through the update unchanged.
    Sql(conn, "INSERT INTO adr (ID, Bezeichnung, Firma) VALUES (1, 'A', 'Firma A')");
    Sql(conn, "INSERT INTO gehause (ID, Bezeichnung, Pins) VALUES (1, 'SOT23', 3)");
    Sql(conn, "INSERT INTO projekt (ID, Bezeichnung) VALUES (1, 'P1')");
    Sql(conn, "INSERT INTO historie (ID, Bezeichnung, Projekt_ID) VALUES (1, 'H', 1)");
    Shape(TLayout::V4_1_21B17);
    // The stored version has to match the shaped layout, because the tables were created with the
    // current version text.
    Sql(conn, "UPDATE param SET ValText='V4.1.21B17' WHERE ParNr=1");
    // If the key had survived the shaping, finding it after the update would prove nothing, so the
    // test stops here in that case.
    ASSERT_FALSE(ForeignKeys().contains("historie_projekteinzel_id_fkey"));

    EXPECT_TRUE(TestUpdateDatabase(&conn, kind));
    conn.Connect();
    EXPECT_EQ(Scalar(conn, "SELECT ValText FROM param WHERE ParNr=1").toString(), "V4.2.23A04");
    ExpectCurrentColumns();
    EXPECT_EQ(Scalar(conn, "SELECT Firma FROM adr WHERE ID=1").toString(), "Firma A");
    EXPECT_EQ(Scalar(conn, "SELECT Status FROM adr WHERE ID=1").toInt(), 0);
    EXPECT_EQ(Scalar(conn, "SELECT Pins FROM gehause WHERE ID=1").toInt(), 3);
    EXPECT_EQ(Scalar(conn, "SELECT Projekt_ID FROM historie WHERE ID=1").toInt(), 1);
    // A missing key gives an empty text from value(), so the same line checks the rule on the two
    // servers and the absence on Firebird.
    EXPECT_EQ(ForeignKeys().value("historie_projekteinzel_id_fkey"),
              Dialect(kind).foreignKeys ? "historie.projekteinzel_id>projekteinzel|RESTRICT|CASCADE" : "");
    EXPECT_EQ(Indexes().contains("historie_projekteinzel_id_ix"), Dialect(kind).indexes);
    if (kind == 1) {
        const QList<QStringList> adr = ColumnsOf("adr");
        // Starting at -1 makes the check fail when neither column is found: -1 is not equal to -1
        // + 1.
        int bez = -1, status = -1;
        for (int i = 0; i < adr.size(); ++i) {
            if (adr[i][0] == "Bezeichnung") bez = i;
            if (adr[i][0] == "Status") status = i;
        }
        EXPECT_EQ(status, bez + 1);
    }
}

TEST_P(IndexedServerSchema, UpdateFromThreeOneRenamesMovesAndGuardsAgain)
{
    CreateTables2(q, kind, false);
    // The tables are created in the current form and shaped back to the old one, which also
    // removes the foreign keys; the rows of the old layout follow only after that.
    Shape(TLayout::V3_1);
    FillThreeOneRows(conn);
    Sql(conn, "UPDATE param SET ValText='V3.1.15101' WHERE ParNr=1");
    const int before = SchemaUpdate().Count;
    EXPECT_TRUE(TestUpdateDatabase(&conn, kind));
    // The counter is shared by the process and may already stand above zero, so the difference is
    // checked: this update has to add 9.
    EXPECT_EQ(SchemaUpdate().Count - before, 9);
    conn.Connect();
    EXPECT_EQ(Scalar(conn, "SELECT ValText FROM param WHERE ParNr=1").toString(), "V4.2.23A04");
    ExpectCurrentColumns();
    ExpectThreeOneRowsMoved(conn);
    QMap<QString, QString> wantIx;
    // This list is another one than for a new database: after the update the indexes are compared
    // with all_indexes.txt, without leaving out a table.
    for (const Index& ix : ExpectedIndexes("all_indexes.txt")) wantIx[ix.name.toLower()] = ix.columns.toLower() + (ix.unique ? "|1" : "|0");
    EXPECT_EQ(Indexes(), wantIx);
    EXPECT_EQ(ForeignKeys(), ExpectedForeignKeyMap());
}

// The library and pin lists the start fills: their indexes come with every
// start, also into an existing database, and the lists give the distinct
// values in order with and without them.
TEST_P(IndexedServerSchema, LibraryAndPinListIndexesComeWithEveryStartAndKeepTheValues)
{
    CreateTables2(q, kind, false);
    // The tables are new, so column details cached earlier on this connection must not answer for
    // them.
    conn.ClearColumnCache();
    const QMap<QString, QString> want = {
        {"bauteil_library_ix", "library|0"}, {"bauteilvariante_library_ix", "library|0"}, {"bauteilvariante_pinout_ix", "pinout|0"}};
    // Filters the full index map by name, so that the many other indexes do not matter, but keeps
    // columns and uniqueness for the comparison.
    const auto ListIndexes = [&] {
        QMap<QString, QString> lists;
        const QMap<QString, QString> all = Indexes();
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (it.key().contains("library") || it.key().contains("pinout")) lists[it.key()] = it.value();
        return lists;
    };
    EXPECT_TRUE(ListIndexes().isEmpty()) << "made by the start, not with the tables";
    conn.ExecuteDirect("INSERT INTO tree_typ (ID, ID_ID, Bezeichnung) VALUES (1, NULL, 'Typ')");
    // Six parts give three values: Device is there twice, R2 has NULL and R5 an empty text. The
    // pins sort as text, where "1-2" comes before "10-1" because the hyphen precedes the zero.
    conn.ExecuteDirect("INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung, Library) VALUES (1, 1, 'R1', 'Device'), "
                       "(2, 1, 'R2', NULL), (3, 1, 'R3', 'Connector'), (4, 1, 'R4', 'Device'), (5, 1, 'R5', ''), "
                       "(6, 1, 'R6', 'Zener')");
    conn.ExecuteDirect("INSERT INTO bauteilvariante (ID, Bauteil_ID, Bezeichnung, Pinout) VALUES (1, 1, 'a', NULL), "
                       "(2, 1, 'b', '1-2'), (3, 3, 'c', NULL), (4, 3, 'd', '10-1'), (5, 4, 'e', '1-2')");
    const struct {
        const char* table;
        const char* column;
        QStringList values;
    } lists[] = {
        {"bauteil", "Library", {"Connector", "Device", "Zener"}},
        {"bauteilvariante", "Pinout", {"1-2", "10-1"}},
        {"bauteilvariante", "Library", {}},
    };
    for (const auto& l : lists) EXPECT_EQ(DistinctColumnValues(&conn, l.table, l.column), l.values) << l.table << "." << l.column;

    CreateExtraIndexes(q, kind);  // as every start does
    EXPECT_EQ(ListIndexes(), want);
    CreateExtraIndexes(q, kind);  // the next start finds them
    EXPECT_EQ(ListIndexes(), want);
    for (const auto& l : lists)
        EXPECT_EQ(DistinctColumnValues(&conn, l.table, l.column), l.values) << l.table << "." << l.column << " with the index";
    // The lists leave out R2 and R5, but the rows themselves must still be there after the index
    // step.
    EXPECT_EQ(Scalar(conn, "SELECT COUNT(*) FROM bauteil").toInt(), 6);

    if (kind == 1) {
        // MariaDB goes from value to value through the index.
        QSqlQuery plan = Sql(conn, "EXPLAIN SELECT DISTINCT Library FROM bauteil WHERE Library IS NOT NULL ORDER BY Library");
        // Extra is column 9 of MariaDB's EXPLAIN, counted from zero. "Using index" there means
        // that the values are read from the index without touching the rows.
        ASSERT_TRUE(plan.next());
        EXPECT_TRUE(plan.value(9).toString().contains("Using index")) << plan.value(9).toString().toStdString();
    }
}

// The part list's name order as the before-open handler sends it: PostgreSQL
// hands out its first block from an index made at every start, not by
// sorting every part.
TEST_P(PgServerSchema, ThePartListsNameOrderComesFromAnIndexMadeAtStart)
{
    CreateTables2(q, kind, false);
    conn.ExecuteDirect("INSERT INTO tree_typ (ID, ID_ID, Bezeichnung) VALUES (1, NULL, 'Typ')");
    // The names mix capitals and small letters on purpose. By character code Zener would come
    // before bc547; the list is expected to ignore case and end with Zener.
    conn.ExecuteDirect("INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung) VALUES (1, 1, 'bc547'), (2, 1, 'AD620'), "
                       "(3, 1, 'Zener'), (4, 1, 'lm317')");
    const QString sql = AdaptSqlToKind("SELECT * FROM bauteil ORDER BY Bezeichnung", kind) + " LIMIT 501";
    const auto Plan = [&] {
        // The setting lasts for the whole session, so it is turned on again before the steps are
        // returned; otherwise later statements of the test would be planned under it too.
        Sql(conn, "SET enable_seqscan = off");  // four rows: without it a sort always looks cheaper
        QSqlQuery r = Sql(conn, "EXPLAIN " + sql);
        QStringList steps;
        while (r.next()) steps << r.value(0).toString();
        Sql(conn, "SET enable_seqscan = on");
        return steps.join(" | ");
    };
    // Before the start's step the index must be absent from the plan, or its appearance afterwards
    // would show nothing.
    EXPECT_FALSE(Plan().contains("bauteil_bezeichnung_up_ix"));
    CreateExtraIndexes(q, kind);  // as every start does
    int creates = 0;
    // The hook sees the text of the statements and adds one for each that contains CREATE INDEX.
    // It refers to the local counter, so it has to be removed before the test ends.
    SqlMonitor::SetHook([&](const QString& t) { creates += t.contains("CREATE INDEX"); });
    CreateExtraIndexes(q, kind);  // the next start finds it and asks for no owner's right
    SqlMonitor::SetHook({});
    EXPECT_EQ(creates, 0);
    const QString plan = Plan();
    // Naming the index is not enough: a Sort step would mean that the rows are still put in order
    // after reading.
    EXPECT_TRUE(plan.contains("bauteil_bezeichnung_up_ix") && !plan.contains("Sort")) << plan.toStdString();
    // Runs the same statement with only the column list changed, so the order checked is that of
    // the statement whose plan was read.
    EXPECT_EQ(Column0(conn, QString(sql).replace("SELECT *", "SELECT Bezeichnung")), (QStringList{"AD620", "bc547", "lm317", "Zener"}));
}

// The order list sums each line's open project demand over the project and its
// versions; every start gives an existing database the index that finds the
// versions, and the sums are the same with it.
TEST_P(IndexedServerSchema, OrderListFindsProjectVersionsThroughAnIndexFromEveryStart)
{
    CreateTables2(q, kind, false);
    conn.ClearColumnCache();
    EXPECT_FALSE(Indexes().contains("projekt_id_id_version_ix")) << "made by the start, not with the tables";
    conn.ExecuteDirect("INSERT INTO tree_typ (ID, ID_ID, Bezeichnung) VALUES (1, NULL, 'Typ')");
    conn.ExecuteDirect("INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung) VALUES (1, 1, 'C')");
    conn.ExecuteDirect("INSERT INTO bauteilvariante (ID, Bauteil_ID, Bezeichnung) VALUES (10, 1, 'a'), (11, 1, 'b'), (12, 1, 'c'), "
                       "(13, 1, 'd')");
    // A version of the same version key counts with its own open quantity; a
    // project stored as its own version counts once; one without an open
    // quantity adds nothing.
    conn.ExecuteDirect("INSERT INTO projekt (ID, ID_ID_Version, ProjektVersion_ID, Bezeichnung, MengeOffen) VALUES "
                       "(1, NULL, NULL, 'Netzteil', 2), (2, 1, 7, 'Netzteil V2', 3), (3, NULL, NULL, 'Zähler', 5), "
                       "(4, 4, NULL, 'Selbst', 7), (5, NULL, NULL, 'Ohne Menge', NULL), (6, 1, NULL, 'Netzteil V3', 10)");
    // Position 3 has status 3 and must not count: its 1 x 5 would raise the first line from 72 to
    // 77. Position 2 has no status at all and does count.
    conn.ExecuteDirect("INSERT INTO projektpos (ID, Projekt_ID, ProjektVersion_ID, BauteilVariante_ID, Menge, Status) VALUES "
                       "(1, 1, NULL, 10, 5, 0), (2, 1, 7, 10, 4, NULL), (3, 3, NULL, 10, 1, 3), (4, 3, NULL, 11, 6, 0), "
                       "(5, 4, NULL, 12, 1, 0), (6, 5, NULL, 12, 2, 0)");
    conn.ExecuteDirect("INSERT INTO bestellen (ID, BauteilVariante_ID, Bezeichnung, Menge, Status, Archiv) VALUES "
                       "(1, 10, 'C1', 1, 0, 0), (2, 11, 'C2', 2, 1, 0), (3, 12, 'C3', 3, 0, 0), (4, 13, 'C4', 4, 0, 0)");
    const auto demand = [&] {
        TZQuery list;
        list.Connection = &conn;
        list.SQL.SetText(BestellListSQL(TBestellFilter(), kind).Text());
        list.Open();
        QStringList out;
        for (; !list.Eof(); list.Next())
            out << list.FieldByName("ID")->AsString() + ":" + list.FieldByName("ProjSum")->AsString();
        out.sort();
        return out.join(' ').toStdString();
    };
    const std::string without = demand();
    // 5 x (2 + 10) of the project and its version without key, 4 x 3 of the keyed version.
    EXPECT_EQ(without, "1:72 2:30 3:7 4:");
    CreateExtraIndexes(q, kind);  // as every start does
    CreateExtraIndexes(q, kind);  // the next start finds it
    EXPECT_EQ(Indexes().value("projekt_id_id_version_ix"), "id_id_version|0");
    EXPECT_EQ(demand(), without);
}

// A long order list opens with its first lines in the order of the lines
// and reads the rest when the user goes beyond them; each line sums the stock
// of its variant once, however many compartments hold it.
TEST_P(IndexedServerSchema, OrderListOpensWithItsFirstLinesAndSumsEachLinesStockOnce)
{
    CreateTables2(q, kind, false);
    conn.ClearColumnCache();
    conn.ExecuteDirect("INSERT INTO tree_typ (ID, ID_ID, Bezeichnung) VALUES (1, NULL, 'Typ')");
    conn.ExecuteDirect("INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung) VALUES (1, 1, 'C')");
    conn.ExecuteDirect("INSERT INTO bauteilvariante (ID, Bauteil_ID, Bezeichnung) VALUES (10, 1, 'a'), (11, 1, 'b')");
    conn.ExecuteDirect("INSERT INTO kiste (ID, Bezeichnung) VALUES (1, 'K1'), (2, 'K2')");
    // Variant 10 lies in two boxes, 3 + 4 pieces with minimums of 1 + 2, so its lines must show 7
    // and 3. Variant 11 has no stock and must show an empty field.
    conn.ExecuteDirect("INSERT INTO bauteilkiste (ID, Bauteil_ID, BauteilVariante_ID, Kiste_ID, Menge, MengeMin) VALUES "
                       "(1, 1, 10, 1, 3, 1), (2, 1, 10, 2, 4, 2)");
    // Written newest first, so that no table order stands in for the list's.
    QStringList lines;
    // Odd numbers take variant 10 and even ones variant 11, and each tenth line is archived: 1230
    // becomes (1230, 11, 'L1230', 1, 0, 1).
    for (int id = 1234; id >= 1; --id)
        lines << QString("(%1, %2, 'L%1', 1, 0, %3)").arg(id).arg(id % 2 ? 10 : 11).arg(id % 10 == 0 ? 1 : 0);
    conn.ExecuteDirect("INSERT INTO bestellen (ID, BauteilVariante_ID, Bezeichnung, Menge, Status, Archiv) VALUES " +
                       lines.join(", "));
    TZQuery list;
    list.Connection = &conn;
    list.SQL.SetText(BestellListSQL(TBestellFilter(), kind).Text());
    list.Open();
    // Checked before the first Next(), because walking through the list loads the remaining lines.
    EXPECT_EQ(list.LoadedCount(), 500);
    int shown = 0, last = 0;
    // The walk crosses the border of the first 500 lines, so the order must also hold where the
    // later lines are joined on. ASSERT ends it at the first wrong line instead of reporting
    // hundreds.
    for (; !list.Eof(); list.Next(), ++shown) {
        const int id = list.FieldByName("ID")->AsInteger();
        ASSERT_GT(id, last) << "after " << last;
        ASSERT_NE(id % 10, 0) << "an archived line";
        last = id;
        const bool withStock = id % 2 == 1;
        ASSERT_EQ(list.FieldByName("LagerMenge")->AsString(), withStock ? "7" : "") << id;
        ASSERT_EQ(list.FieldByName("LagerMengeMin")->AsString(), withStock ? "3" : "") << id;
    }
    // Of 1234 lines the 123 with a number divisible by ten are archived, which leaves 1111. A line
    // repeated per box or lost between two blocks would change the count.
    EXPECT_EQ(shown, 1234 - 123);
}

TEST(MariaDBDesigner, PageAndCoordinatesOfTheTablesAreWrittenOnce)
{
    // This is a plain test without the fixture, so it makes its own database and connection.
    SetGenericQueryHandlers({});
    TFreshDatabase db(MariaDBParams(), "designer");
    TZConnection conn;
    ApplyTo(conn, db.Params());
    conn.Connect();
    TZQuery q;
    q.Connection = &conn;
    // The debug lines are shared by the process and keep growing; only those added after this
    // point are searched for the warning.
    const int lines = int(SchemaDebugLines().size());
    CreateMyDesigner(q, 1);  // no administration database: a warning only
    EXPECT_EQ(SchemaDebugLines().mid(lines).join('|').count("W: phpMyAdmin not exists in the database"), 1);

    // A database left by a run that broke off would make the CREATE fail, so it is removed first.
    Sql(conn, "DROP DATABASE IF EXISTS phpmyadmin");
    Sql(conn, "CREATE DATABASE phpmyadmin");
    // Removes the database on every way out of the test, including an exception. It is declared
    // after the connection and so runs while that is still open; the plain exec() reports an error
    // as false and throws nothing out of the destructor.
    struct Drop {
        TZConnection& c;
        ~Drop() { QSqlQuery(c.Handle()).exec("DROP DATABASE IF EXISTS phpmyadmin"); }
    } drop{conn};
    Sql(conn, "CREATE TABLE phpmyadmin.pma__pdf_pages (db_name VARCHAR(64) NOT NULL, "
              "page_nr INT NOT NULL AUTO_INCREMENT PRIMARY KEY, page_descr VARCHAR(50) NOT NULL)");
    Sql(conn, "CREATE TABLE phpmyadmin.pma__table_coords (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, db_name VARCHAR(64), "
              "table_name VARCHAR(64), pdf_page_number INT, x FLOAT, y FLOAT)");
    // A page of another database with number 4: the automatic numbering has to give the new page
    // 5, and this row must stay as it is.
    Sql(conn, "INSERT INTO phpmyadmin.pma__pdf_pages (db_name, page_nr, page_descr) VALUES ('other', 4, 'Other')");
    CreateMyDesigner(q, 1);
    CreateMyDesigner(q, 1);  // the same page again, its coordinates replaced
    // Two calls leave one page for this database, still with number 5, so the second call found
    // the first one's page instead of adding another.
    EXPECT_EQ(Column0(conn, "SELECT CONCAT(db_name, ':', page_nr, ':', page_descr) FROM phpmyadmin.pma__pdf_pages ORDER BY page_nr"),
              (QStringList{"other:4:Other", db.Name().toLower() + ":5:Vanto Tables"}));
    // A second set of coordinates added to the first would give 56 rows instead of 28.
    EXPECT_EQ(Scalar(conn, "SELECT COUNT(*) FROM phpmyadmin.pma__table_coords WHERE pdf_page_number=5 AND db_name=?", {db.Name()}).toInt(), 28);
    EXPECT_EQ(Scalar(conn, "SELECT CONCAT(x, '/', y) FROM phpmyadmin.pma__table_coords WHERE table_name='tree_typ'").toString(), "50/20");
}

// The server's name becomes the end of the test's name, so the names in each table must be unique
// and made of letters and digits, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Servers, ServerSchema, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<Server>& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Servers, IndexedServerSchema, ::testing::ValuesIn(kIndexedServers),
                         [](const ::testing::TestParamInfo<Server>& i) { return std::string(i.param.name); });
// A new test on the PostgreSQL suite runs once, through this line; moving it to another suite
// changes the servers it has to pass on.
INSTANTIATE_TEST_SUITE_P(Servers, PgServerSchema, ::testing::ValuesIn(kPgServer),
                         [](const ::testing::TestParamInfo<Server>& i) { return std::string(i.param.name); });
