// The library and pin lists the start fills on MariaDB and PostgreSQL: their
// indexes come with every start, also into an existing database, and the
// lists give the distinct values in order with and without them.
#include "DbTestUtil.h"
#include "support/TestServers.h"

#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "parts/ECadRefs.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

using namespace dbtest;

namespace {
// Checks, on a fresh database for each server, that CreateExtraIndexes adds the indexes on the
// Library and Pinout columns and that the distinct-value lists stay the same with them. The
// fixture first sets the process-wide quoting, schema and default connection, then creates the
// tables through the shared query. The test reads the lists without the indexes, runs the index
// step twice and reads them again. TearDown undoes the global settings and closes the query before
// the connection, and the connection before the database goes.
struct ListServer {
    const char* name;
    ServerParams (*params)();
    int kind;
};
void PrintTo(const ListServer& s, std::ostream* os) { *os << s.name; }

class ServerListIndexes : public ::testing::TestWithParam<ListServer> {
protected:
    void SetUp() override
    {
        SetGenericQueryHandlers({});
        AppContext().MP3Enabled = false;
        UpdateRunning = false;
        kind = GetParam().kind;
        db = std::make_unique<TFreshDatabase>(GetParam().params(), "listix");
        ApplyTo(conn, db->Params());
        conn.Connect();
        SQLQuoteChar = kind == 3 ? "\"" : "`";
        SetSchemaQuotes(SQLQuoteChar);
        SchemaConnection = &conn;
        SchemaDBKind = kind;
        SetDefaultConnection(&conn);
        q.Connection = &conn;
        CreateTables2(q, kind, false);
        // Whatever the connection cached about columns dates from before the tables existed, so it
        // is dropped here.
        conn.ClearColumnCache();
    }
    void TearDown() override
    {
        SetDefaultConnection(nullptr);
        q.Close();
        conn.Disconnect();
        db.reset();
        // The quote character is process-wide: without this reset, a PostgreSQL run would leave
        // its double quote to the tests that follow.
        SQLQuoteChar = "`";
        SetSchemaQuotes("`");
    }
    QStringList ListIndexes()
    {
        // PostgreSQL is searched by index name, MariaDB by indexed column, so there an index on
        // Library or Pinout shows up under whatever name it has. Lower case and a sort here make
        // the result independent of the server's order.
        QStringList names = Column0(conn, kind == 3 ? "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
                                                      "AND (indexname LIKE '%library%' OR indexname LIKE '%pinout%')"
                                                    : "SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE "
                                                      "TABLE_SCHEMA = DATABASE() AND COLUMN_NAME IN ('Library', 'Pinout')");
        for (QString& n : names) n = n.toLower();
        names.sort();
        return names;
    }

    int kind = 0;
    std::unique_ptr<TFreshDatabase> db;
    TZConnection conn;
    TZQuery q;
};

const ListServer kListServers[] = {
    {"MariaDB", &MariaDBParams, 1},
    {"PostgreSQL", &PostgresParams, 3},
};

TEST_P(ServerListIndexes, EveryStartMakesThemOnceAndTheListsKeepTheirValues)
{
    const QStringList want = {"bauteil_library_ix", "bauteilvariante_library_ix", "bauteilvariante_pinout_ix"};
    EXPECT_EQ(ListIndexes(), QStringList()) << "made by the start, not with the tables";
    conn.ExecuteDirect("INSERT INTO tree_typ (ID, ID_ID, Bezeichnung) VALUES (1, NULL, 'Typ')");
    // Device occurs twice, R2 has NULL and R5 an empty text: the expected list holds Device once
    // and neither of the other two.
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
    EXPECT_EQ(Scalar(conn, "SELECT COUNT(*) FROM bauteil").toInt(), 6);

    if (kind == 1) {
        // MariaDB goes from value to value through the index.
        QSqlQuery plan = Sql(conn, "EXPLAIN SELECT DISTINCT Library FROM bauteil WHERE Library IS NOT NULL ORDER BY Library");
        // Column 9, counted from zero, is Extra in MariaDB's EXPLAIN; the search also accepts the
        // longer "Using index for group-by".
        ASSERT_TRUE(plan.next());
        EXPECT_TRUE(plan.value(9).toString().contains("Using index")) << plan.value(9).toString().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerListIndexes, ::testing::ValuesIn(kListServers),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
