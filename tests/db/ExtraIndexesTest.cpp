// Indexes the parts page's statements need: a new file has them, an existing
// one gets them without a version step, and SQLite's planner uses them.
#include "DbTestUtil.h"
#include "support/TempDir.h"

#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/ProjectDemand.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "parts/ECadRefs.h"
#include "parts/SearchPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace dbtest;

namespace {
class ExtraIndexes : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetGenericQueryHandlers({});
        AppContext().MP3Enabled = false;
        conn.Protocol = "sqlite-3";
        conn.Database = dir.File("Vanto.sq3");
        q.Connection = &conn;
        CreateTables(&conn, 0);
        conn.Connect();
        CreateExtraIndexes(q, 0);  // as every start does
    }
    QString Plan(const QString& sql)
    {
        QSqlQuery q = Sql(conn, "EXPLAIN QUERY PLAN " + sql);
        QStringList steps;
        while (q.next()) steps << q.value(3).toString();
        return steps.join(" | ");
    }
    QStringList Indexes()
    {
        return Column0(conn, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY name");
    }

    TestTempDir dir;
    TZConnection conn;
    TZQuery q;
};
}  // namespace

TEST_F(ExtraIndexes, StartedFileSortsPartNamesAndSumsVariantsThroughIndexes)
{
    // The name orders as the before-open handler sends them hand out their
    // first rows from an index, without sorting every match first.
    for (const QString& sql : {QStringLiteral("SELECT * FROM bauteil ORDER BY Bezeichnung COLLATE NOCASE"),
                               AdaptSqlToKind(QStringLiteral("SELECT * FROM bauteil ORDER BY Bezeichnung"), 0),
                               AdaptSqlToKind(SuchWissenSQL(0), 0), AdaptSqlToKind(SuchHistorieSQL(0), 0)}) {
        const QString sorted = Plan(QString(sql).replace(QRegularExpression(":Like[12]"), "'%a%'"));
        EXPECT_FALSE(sorted.contains("TEMP B-TREE")) << sql.toStdString() << "\n" << sorted.toStdString();
    }
    const QString orders = Plan("SELECT SUM(Menge) FROM bestellen WHERE BauteilVariante_ID = 5");
    EXPECT_TRUE(orders.contains("bestellen_BauteilVariante_ID_IX")) << orders.toStdString();
    const QString demand = Plan("SELECT SUM(Menge) FROM projektpos WHERE BauteilVariante_ID = 5");
    EXPECT_TRUE(demand.contains("projektpos_BauteilVariante_ID_IX")) << demand.toStdString();
    const QString group = Plan("SELECT ID FROM bauteilvariante WHERE BauteilVerwandt_ID IN (3, 7)");
    EXPECT_TRUE(group.contains("bauteilvariante_BauteilVerwandt_ID_IX")) << group.toStdString();
    // The order list's demand finds a project's versions without reading every project.
    const QString versions = Plan("SELECT " + OpenProjectDemandSql("5"));
    EXPECT_TRUE(versions.contains("projekt_ID_ID_Version_IX") && !versions.contains("SCAN K")) << versions.toStdString();
    // The start's library and pin lists read an index, not every row.
    const struct {
        const char* sql;
        const char* index;
    } lists[] = {
        {"SELECT DISTINCT Library FROM bauteil WHERE Library IS NOT NULL ORDER BY Library", "bauteil_Library_IX"},
        {"SELECT DISTINCT Library FROM bauteilvariante WHERE Library IS NOT NULL ORDER BY Library",
         "bauteilvariante_Library_IX"},
        {"SELECT DISTINCT Pinout FROM bauteilvariante ORDER BY Pinout", "bauteilvariante_Pinout_IX"},
    };
    for (const auto& l : lists) {
        const QString plan = Plan(QString::fromLatin1(l.sql));
        EXPECT_TRUE(plan.contains(QLatin1String(l.index)) && !plan.contains("TEMP B-TREE")) << plan.toStdString();
    }
}

TEST_F(ExtraIndexes, ExistingFileGetsThemOnceAndKeepsItsRows)
{
    const QStringList full = Indexes();
    for (const char* ix : {"bauteil_Bezeichnung_NC_IX", "bauteil_Bezeichnung_UP_IX", "wissen_Bezeichnung_UP_IX",
                           "historie_Datum_IX", "bestellen_BauteilVariante_ID_IX", "bestellen_Bauteil_ID_IX",
                           "projektpos_BauteilVariante_ID_IX", "projektpos_Bauteil_ID_IX", "bauteilvariante_Pinout_IX",
                           "bauteilvariante_BauteilVerwandt_ID_IX", "projekt_ID_ID_Version_IX"}) {
        ASSERT_TRUE(full.contains(ix)) << ix;
        conn.ExecuteDirect(QStringLiteral("DROP INDEX ") + ix);
    }
    conn.ExecuteDirect("INSERT INTO bestellen (ID, BauteilVariante_ID, Menge) VALUES (1, 5, 3)");
    CreateExtraIndexes(q, 0);
    EXPECT_EQ(Indexes(), full);
    CreateExtraIndexes(q, 0);  // a second start finds them and changes nothing
    EXPECT_EQ(Indexes(), full);
    EXPECT_EQ(Column0(conn, "SELECT Menge FROM bestellen WHERE BauteilVariante_ID = 5"), QStringList({"3"}));
}

// The library and pin lists step through their index from value to value; the
// values, their order and the empty ones left out are those of a DISTINCT,
// with the index and (dropped) without it.
TEST_F(ExtraIndexes, LibraryAndPinListsGiveTheDistinctValuesInOrder)
{
    conn.ExecuteDirect("INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung, Library) VALUES (1, 1, 'R1', 'Device'), (2, 1, 'R2', NULL), "
                       "(3, 1, 'R3', 'Connector'), (4, 1, 'R4', 'Device'), (5, 1, 'R5', ''), (6, 1, 'R6', 'device'), (7, 1, 'R7', 'Ätzteile')");
    conn.ExecuteDirect("INSERT INTO bauteilvariante (ID, Bauteil_ID, Bezeichnung, Pinout) VALUES (1, 1, 'a', NULL), "
                       "(2, 1, 'b', '1-2'), (3, 3, 'c', NULL), (4, 3, 'd', '10-1'), (5, 4, 'e', '1-2')");
    const struct {
        const char* table;
        const char* column;
        const char* index;
        QStringList values;
    } lists[] = {
        {"bauteil", "Library", "bauteil_Library_IX", {"Connector", "Device", "device", "Ätzteile"}},
        {"bauteilvariante", "Pinout", "bauteilvariante_Pinout_IX", {"1-2", "10-1"}},
        {"bauteilvariante", "Library", "bauteilvariante_Library_IX", {}},
    };
    for (const auto& l : lists) {
        EXPECT_EQ(DistinctColumnValues(&conn, l.table, l.column), l.values) << l.table << "." << l.column;
        conn.ExecuteDirect(QStringLiteral("DROP INDEX ") + l.index);
        EXPECT_EQ(DistinctColumnValues(&conn, l.table, l.column), l.values) << l.table << "." << l.column << " without index";
    }
}
