// A long ordered list on a server opens with its first block only and reads
// the rest when the user goes beyond it: every row comes once, also when
// another workstation changes the list in between.
#include "support/TestServers.h"

#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

struct BlockServer {
    const char* name;
    ServerParams (*params)();
};

const BlockServer kBlockServers[] = {
    {"MariaDB", &MariaDBParams},
    {"PostgreSQL", &PostgresParams},
};

void PrintTo(const BlockServer& c, std::ostream* os) { *os << c.name; }

class FirstBlockTest : public ::testing::TestWithParam<BlockServer> {
protected:
    void SetUp() override
    {
        db_ = std::make_unique<TFreshDatabase>(GetParam().params(), QStringLiteral("block"));
        ApplyTo(c_, db_->Params());
        c_.Connect();
        c_.ExecuteDirect(QStringLiteral("CREATE TABLE teil (ID INTEGER PRIMARY KEY, Gruppe INTEGER NOT NULL, Name VARCHAR(40))"));
    }

    // Rows 1..n, the sort column repeating so that the order has ties.
    void Fill(int n)
    {
        QStringList rows;
        for (int i = 1; i <= n; ++i) rows << QStringLiteral("(%1, %2, 'T%1')").arg(i).arg(i % 7);
        c_.ExecuteDirect(QStringLiteral("INSERT INTO teil (ID, Gruppe, Name) VALUES ") + rows.join(QLatin1Char(',')));
    }

    // Walks the open list to its end: how often each ID came, whether Gruppe
    // never went down, and the names shown.
    QMap<int, int> Walk(TDataSet& q, bool* ordered, QMap<int, QString>* names = nullptr)
    {
        QMap<int, int> seen;
        *ordered = true;
        int last = -1;
        for (q.First(); !q.Eof(); q.Next()) {
            const int id = q.FieldByName(QStringLiteral("ID"))->AsInteger();
            ++seen[id];
            if (names) (*names)[id] = q.FieldByName(QStringLiteral("Name"))->AsString();
            const int g = q.FieldByName(QStringLiteral("Gruppe"))->AsInteger();
            if (g < last) *ordered = false;
            last = g;
        }
        return seen;
    }

    // 1,234 rows in a total order, opened with the first block read.
    void OpenLongList(TZAbstractQuery& q)
    {
        Fill(1234);
        q.Connection = &c_;
        q.SQL.SetText(QStringLiteral("SELECT * FROM teil ORDER BY Gruppe, ID"));
        q.Open();
        ASSERT_EQ(q.LoadedCount(), 500);
    }

    static int ShownTwice(const QMap<int, int>& seen)
    {
        int twice = 0;
        for (int n : seen) twice += n > 1;
        return twice;
    }

    std::unique_ptr<TFreshDatabase> db_;
    TZConnection c_;
};

TEST_P(FirstBlockTest, ALongListOpensWithItsFirstBlockAndWalksToEveryRowOnce)
{
    Fill(1234);
    TZReadOnlyQuery q;
    q.Connection = &c_;
    q.SQL.SetText(QStringLiteral("SELECT * FROM teil ORDER BY Gruppe"));
    const quint64 before = SqlMonitor::Sent();
    q.Open();
    EXPECT_EQ(q.LoadedCount(), 500);
    EXPECT_EQ(SqlMonitor::Sent() - before, 1u);
    bool ordered = false;
    const QMap<int, int> seen = Walk(q, &ordered);
    EXPECT_TRUE(ordered);
    ASSERT_EQ(seen.size(), 1234);
    EXPECT_EQ(ShownTwice(seen), 0);
    EXPECT_EQ(SqlMonitor::Sent() - before, 2u);  // the block, then the whole statement once
    // Counting and going to the last row after a reopen read the whole list as well.
    q.Close();
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1234);
    q.Close();
    q.Open();
    q.Last();
    EXPECT_EQ(q.FieldByName(QStringLiteral("Gruppe"))->AsInteger(), 6);
    // A list sorted here reads everything at its open: in one statement.
    q.Close();
    q.SetSortedFields(QStringLiteral("ID DESC"));
    const quint64 sorted = SqlMonitor::Sent();
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID"))->AsInteger(), 1234);
    EXPECT_EQ(q.RecordCount(), 1234);
    EXPECT_EQ(SqlMonitor::Sent() - sorted, 1u);
    // A one-way walk (a choice list filled from it) reads every row anyway: in one statement.
    TZReadOnlyQuery once;
    once.Connection = &c_;
    once.SetUniDirectional(true);
    once.SQL.SetText(QStringLiteral("SELECT * FROM teil ORDER BY Gruppe"));
    const quint64 walked = SqlMonitor::Sent();
    once.Open();
    int rows = 0;
    for (; !once.Eof(); once.Next()) ++rows;
    EXPECT_EQ(rows, 1234);
    EXPECT_EQ(SqlMonitor::Sent() - walked, 1u);
}

TEST_P(FirstBlockTest, ListsAtTheBlockEdgeAndStatementsALimitCannotStandForComeWhole)
{
    struct Case {
        int rows;
        const char* sql;
        int expected;
    };
    const Case cases[] = {
        {500, "SELECT * FROM teil ORDER BY Gruppe, ID", 500},
        {501, "SELECT * FROM teil ORDER BY Gruppe, ID", 501},
        {1200, "SELECT * FROM teil ORDER BY Gruppe LIMIT 700", 700},
        {1200, "SELECT * FROM teil ORDER BY Gruppe -- all of them", 1200},
        {1200, "SELECT * FROM teil WHERE Name <> 'LIMIT' ORDER BY Gruppe", 1200},
        {1200, "SELECT * FROM teil", 1200},
        {1200, "SELECT * FROM (SELECT * FROM teil ORDER BY ID) AS t", 1200},
        {1200, "SELECT ID, Gruppe FROM teil WHERE Gruppe < 3 UNION ALL SELECT ID, Gruppe FROM teil WHERE Gruppe >= 3 ORDER BY Gruppe",
         1200},
    };
    for (const Case& c : cases) {
        c_.ExecuteDirect(QStringLiteral("DELETE FROM teil"));
        Fill(c.rows);
        TZReadOnlyQuery q;
        q.Connection = &c_;
        q.SQL.SetText(QString::fromUtf8(c.sql));
        q.Open();
        bool ordered = false;
        const QMap<int, int> seen = Walk(q, &ordered);
        EXPECT_EQ(seen.size(), c.expected) << c.sql;
        EXPECT_EQ(ShownTwice(seen), 0) << c.sql;
    }
}

TEST_P(FirstBlockTest, ChangesByAnotherWorkstationBetweenBlockAndRestLoseNoRow)
{
    TZReadOnlyQuery q;
    OpenLongList(q);
    // Rows 7 and 14 (Gruppe 0) are in the block.
    TZConnection other;
    ApplyTo(other, db_->Params());
    other.Connect();
    other.ExecuteDirect(QStringLiteral("DELETE FROM teil WHERE ID = 14"));
    other.ExecuteDirect(QStringLiteral("UPDATE teil SET Gruppe = 6 WHERE ID = 7"));
    other.ExecuteDirect(QStringLiteral("INSERT INTO teil (ID, Gruppe, Name) VALUES (5000, 0, 'neu')"));
    bool ordered = false;
    const QMap<int, int> seen = Walk(q, &ordered);
    // Every row of the list as it is now, and the block as it was shown: the
    // deleted row stays shown, the changed one shows once, as the block showed it.
    EXPECT_TRUE(seen.contains(5000));
    EXPECT_TRUE(seen.contains(14));
    EXPECT_EQ(seen.value(7), 1);
    EXPECT_EQ(seen.size(), 1235);
    EXPECT_EQ(ShownTwice(seen), 0);
}

TEST_P(FirstBlockTest, ItsOwnChangesBeforeTheRestIsReadShowOnce)
{
    TZQuery q;
    OpenLongList(q);
    q.Next();  // ID 14, Gruppe 0
    q.Edit();
    q.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("neu"));
    q.FieldByName(QStringLiteral("Gruppe"))->SetAsInteger(6);
    q.Post();
    q.Insert();
    q.FieldByName(QStringLiteral("ID"))->SetAsInteger(5000);
    q.FieldByName(QStringLiteral("Gruppe"))->SetAsInteger(0);
    q.Post();
    q.First();
    q.Delete();  // ID 7
    bool ordered = false;
    QMap<int, QString> names;
    const QMap<int, int> seen = Walk(q, &ordered, &names);
    EXPECT_EQ(seen.size(), 1234);
    EXPECT_FALSE(seen.contains(7));
    EXPECT_TRUE(seen.contains(5000));
    EXPECT_EQ(names.value(14), QStringLiteral("neu"));
    EXPECT_EQ(ShownTwice(seen), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, FirstBlockTest, ::testing::ValuesIn(kBlockServers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
