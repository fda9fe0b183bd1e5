// A long ordered list on a server opens with its first block only and reads
// the rest when the user goes beyond it: every row comes once, also when
// another workstation changes the list in between.
#include "support/DatasetValues.h"
#include "support/TestServers.h"

#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

class FirstBlockTest : public ::testing::TestWithParam<TServerKindCase> {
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

    // 1,234 rows in a total order, opened with the first block read; the
    // list with a parameter takes every row too.
    void OpenLongList(TZAbstractQuery& q, bool withParameter)
    {
        c_.ExecuteDirect(QStringLiteral("DELETE FROM teil"));
        Fill(1234);
        q.Connection = &c_;
        if (withParameter) {
            q.SQL.SetText(QStringLiteral("SELECT * FROM teil WHERE ID < :Upto ORDER BY Gruppe, ID"));
            q.ParamByName(QStringLiteral("Upto"))->SetAsInteger(100000);
        } else {
            q.SQL.SetText(QStringLiteral("SELECT * FROM teil ORDER BY Gruppe, ID"));
        }
        q.Open();
        ASSERT_EQ(q.LoadedCount(), 500);
    }

    // Another connection to the test database.
    std::unique_ptr<TZConnection> Workstation()
    {
        auto c = std::make_unique<TZConnection>();
        ApplyTo(*c, db_->Params());
        c->Connect();
        return c;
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
    // Counting and going to the last row after a reopen read the whole list as
    // well: a list without parameters keeps its block.
    q.Close();
    q.Open();
    EXPECT_EQ(q.LoadedCount(), 500);
    EXPECT_EQ(q.RecordCount(), 1234);
    q.Close();
    q.Open();
    EXPECT_EQ(q.LoadedCount(), 500);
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
    // A list read in a block sends the block, and the whole statement once
    // when the block is full; one read whole sends one statement. A UNION's
    // last ORDER BY and LIMIT stand for the whole union. ":Min" is bound to 1
    // where the statement has it.
    struct Case {
        int rows;
        const char* sql;
        int expected;
        int sent;
        bool mariaDbOnly = false;  // MariaDB's own SQL
    };
    const Case cases[] = {
        {500, "SELECT * FROM teil ORDER BY Gruppe, ID", 500, 1},
        {501, "SELECT * FROM teil ORDER BY Gruppe, ID", 501, 2},
        {1200, "SELECT * FROM teil ORDER BY Gruppe LIMIT 700", 700, 1},
        {1200, "SELECT * FROM teil ORDER BY Gruppe -- all of them", 1200, 1},
        {1200, "SELECT * FROM teil WHERE Name <> 'LIMIT' ORDER BY Gruppe", 1200, 2},
        {1200, "SELECT * FROM teil", 1200, 1},
        {1200, "SELECT * FROM (SELECT * FROM teil ORDER BY ID) AS t", 1200, 1},
        {1200, "SELECT ID, Gruppe FROM teil WHERE Gruppe < 3 UNION ALL SELECT ID, Gruppe FROM teil WHERE Gruppe >= 3 ORDER BY Gruppe",
         1200, 2},
        {1200, "SELECT * FROM teil ORDER BY Gruppe FOR UPDATE", 1200, 1},
        {500, "SELECT * FROM teil WHERE ID >= :Min ORDER BY Gruppe, ID", 500, 1},
        {502, "SELECT * FROM teil WHERE ID > :Min ORDER BY Gruppe, ID", 501, 2},
        {1200, "SELECT * FROM teil WHERE ID >= :Min ORDER BY Gruppe", 1200, 2},
        {1200, "SELECT * FROM teil WHERE ID >= :Min ORDER BY Gruppe LIMIT 700", 700, 1},
        {1200, "SELECT * FROM teil WHERE ID >= :Min ORDER BY Gruppe /* :Min */", 1200, 1},
        {1200, "SELECT * FROM teil WHERE Name <> ':Min LIMIT' AND ID >= :Min ORDER BY Gruppe", 1200, 2},
        {1200, "SELECT * FROM teil WHERE ID >= :Min", 1200, 1},
        {1200, "SELECT * FROM (SELECT * FROM teil WHERE ID >= :Min ORDER BY ID) AS t", 1200, 1},
        {1200, "SELECT ID, Gruppe FROM teil WHERE Gruppe < 3 AND ID >= :Min UNION ALL SELECT ID, Gruppe FROM teil WHERE Gruppe >= 3 "
               "ORDER BY Gruppe",
         1200, 2},
        {1200, "SELECT * FROM teil WHERE ID >= :Min ORDER BY Gruppe FOR UPDATE", 1200, 1},
        {1200, "SELECT * FROM teil WHERE ID >= :Min ORDER BY Gruppe LOCK IN SHARE MODE", 1200, 1, true},
    };
    const bool mariaDb = GetParam().params == &MariaDBParams;
    for (const Case& c : cases) {
        if (c.mariaDbOnly && !mariaDb) continue;
        c_.ExecuteDirect(QStringLiteral("DELETE FROM teil"));
        Fill(c.rows);
        TZReadOnlyQuery q;
        q.Connection = &c_;
        q.SQL.SetText(QString::fromUtf8(c.sql));
        if (TParam* p = q.Params.FindParam(QStringLiteral("Min"))) p->SetAsInteger(1);
        const quint64 before = SqlMonitor::Sent();
        q.Open();
        bool ordered = false;
        const QMap<int, int> seen = Walk(q, &ordered);
        EXPECT_EQ(seen.size(), c.expected) << c.sql;
        EXPECT_EQ(ShownTwice(seen), 0) << c.sql;
        EXPECT_EQ(SqlMonitor::Sent() - before, quint64(c.sent)) << c.sql;
    }
}

TEST_P(FirstBlockTest, ChangesByAnotherWorkstationBetweenBlockAndRestLoseNoRow)
{
    TZConnection other;
    ApplyTo(other, db_->Params());
    other.Connect();
    for (const bool withParameter : {false, true}) {
        SCOPED_TRACE(withParameter ? "with a parameter" : "without parameters");
        TZReadOnlyQuery q;
        OpenLongList(q, withParameter);
        // Rows 7 and 14 (Gruppe 0) are in the block.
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
}

TEST_P(FirstBlockTest, ItsOwnChangesBeforeTheRestIsReadShowOnce)
{
    for (const bool withParameter : {false, true}) {
        SCOPED_TRACE(withParameter ? "with a parameter" : "without parameters");
        TZQuery q;
        OpenLongList(q, withParameter);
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
}

// The block of a list with parameters is kept prepared like any such
// statement; its rest is read with the values the block was read with.
TEST_P(FirstBlockTest, AListWithParametersReadsItsRestWithTheValuesOfItsBlock)
{
    Fill(1234);
    const QString sql = QStringLiteral("SELECT * FROM teil WHERE Gruppe <> :Skip ORDER BY Gruppe, ID");
    // Each Gruppe has 176 or 177 rows: every list is longer than a block.
    const auto expectedRows = [](int skip) {
        int n = 0;
        for (int id = 1; id <= 1234; ++id) n += id % 7 != skip;
        return n;
    };
    // The list walks within its block, then opens again with another value
    // and walks to its end: the kept block statement takes the new value.
    TZReadOnlyQuery q;
    q.Connection = &c_;
    q.SQL.SetText(sql);
    for (const int skip : {0, 3}) {
        SCOPED_TRACE(skip);
        q.Close();
        q.ParamByName(QStringLiteral("Skip"))->SetAsInteger(skip);
        const quint64 before = SqlMonitor::Sent();
        q.Open();
        EXPECT_EQ(q.LoadedCount(), 500);
        EXPECT_EQ(SqlMonitor::Sent() - before, 1u);
        int shown = 0;  // short of the block's end, which would read on
        for (q.First(); !q.Eof() && shown < 450; q.Next(), ++shown)
            EXPECT_NE(q.FieldByName(QStringLiteral("Gruppe"))->AsInteger(), skip);
        EXPECT_EQ(SqlMonitor::Sent() - before, 1u);
    }
    // A value changed while the list is open counts from its next open.
    q.ParamByName(QStringLiteral("Skip"))->SetAsInteger(1);
    const quint64 before = SqlMonitor::Sent();
    QMap<int, int> seen;
    for (q.First(); !q.Eof(); q.Next()) {
        ++seen[q.FieldByName(QStringLiteral("ID"))->AsInteger()];
        EXPECT_NE(q.FieldByName(QStringLiteral("Gruppe"))->AsInteger(), 3);
    }
    EXPECT_EQ(seen.size(), expectedRows(3));
    EXPECT_EQ(ShownTwice(seen), 0);
    EXPECT_EQ(SqlMonitor::Sent() - before, 1u);  // the rest, once
    // Read beyond its block, the statement opens whole from now on on this
    // connection, in this list or another: one statement for every row.
    {
        TZReadOnlyQuery again;
        again.Connection = &c_;
        again.SQL.SetText(sql);
        again.ParamByName(QStringLiteral("Skip"))->SetAsInteger(5);
        const quint64 once = SqlMonitor::Sent();
        again.Open();
        bool ordered = false;
        EXPECT_EQ(Walk(again, &ordered).size(), expectedRows(5));
        EXPECT_TRUE(ordered);
        EXPECT_EQ(SqlMonitor::Sent() - once, 1u);
    }
    // Counting, going to the end and finding a row beyond the block read the
    // rest as well, each on a workstation that has not read the list yet.
    std::vector<std::unique_ptr<TZConnection>> stations;
    const auto opened = [&](TZReadOnlyQuery& list) {
        stations.push_back(Workstation());
        list.Connection = stations.back().get();
        list.SQL.SetText(sql);
        list.ParamByName(QStringLiteral("Skip"))->SetAsInteger(6);
        list.Open();
        EXPECT_EQ(list.LoadedCount(), 500);
    };
    TZReadOnlyQuery counted, last, found;
    opened(counted);
    EXPECT_EQ(counted.RecordCount(), expectedRows(6));
    opened(last);
    last.Last();
    EXPECT_EQ(last.FieldByName(QStringLiteral("ID"))->AsInteger(), 1230);
    opened(found);
    EXPECT_TRUE(found.Locate(QStringLiteral("ID"), 1229));
    EXPECT_EQ(found.FieldByName(QStringLiteral("Gruppe"))->AsInteger(), 4);
}

}  // namespace

namespace {

// Every kind of column a list keeps reads the same from the client library's
// buffer as through Qt's driver. A binary column has no direct form: with it
// every row of the same list goes through the driver, which is the reference.
// MariaDB's rows are read from the client library's buffer past Qt's driver.
class MariaDbRowsTest : public FirstBlockTest {};

TEST_P(MariaDbRowsTest, ListsReadFromTheBufferShowTheValuesTheDriverReads)
{
    c_.ExecuteDirect(QStringLiteral(
        "CREATE TABLE wert (ID INTEGER PRIMARY KEY, Klein TINYINT, Gross BIGINT, Menge DECIMAL(12,4), Preis DOUBLE, "
        "Name VARCHAR(40), Notiz TEXT, Datum DATETIME, Genau DATETIME(3), Tag DATE)"));
    QStringList rows;
    for (int i = 1; i <= 1200; ++i) {
        if (i % 9 == 0) {
            rows << QStringLiteral("(%1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)").arg(i);
            continue;
        }
        rows << QStringLiteral("(%1, %2, %3, %4, %5, '%6', '%7', '%8', '%9', '%10')")
                    .arg(i)
                    .arg(i % 256 - 128)
                    .arg(i % 2 ? QStringLiteral("9007199254740993") : QString::number(-qint64(i) * 1000003))
                    .arg(QStringLiteral("%1.%2").arg(i % 50 - 25).arg(i % 10000, 4, 10, QLatin1Char('0')))
                    .arg(i % 3 ? QStringLiteral("0.1") : QStringLiteral("-1.5e-300"))
                    .arg(i % 4 ? QStringLiteral("Lötzinn € %1").arg(i) : QString())
                    .arg(QStringLiteral("Zeile 1\nZeile \"2\" \\\\ %1").arg(i))
                    .arg(QStringLiteral("2026-03-29 02:%1:05").arg(i % 60, 2, 10, QLatin1Char('0')))
                    .arg(QStringLiteral("1999-12-31 23:59:59.%1").arg(i % 1000, 3, 10, QLatin1Char('0')))
                    .arg(QStringLiteral("2024-02-%1").arg(i % 29 + 1, 2, 10, QLatin1Char('0')));
    }
    c_.ExecuteDirect(QStringLiteral("INSERT INTO wert VALUES ") + rows.join(QLatin1Char(',')));
    const auto readAll = [this](const QString& sql) {
        TZReadOnlyQuery q;
        q.Connection = &c_;
        q.SQL.SetText(sql);
        q.Open();
        return DatasetValues(q);
    };
    const QString columns = QStringLiteral("ID, Klein, Gross, Menge, Preis, Name, Notiz, Datum, Genau, Tag");
    // Ordered lists read their first block and the rest from the buffer.
    for (const char* tail : {"", " ORDER BY ID DESC"}) {
        SCOPED_TRACE(tail);
        const QVector<QVector<QVariant>> fast = readAll(QStringLiteral("SELECT %1 FROM wert%2").arg(columns, QLatin1String(tail)));
        const QVector<QVector<QVariant>> driver =
            readAll(QStringLiteral("SELECT %1, CAST('x' AS BINARY) AS Roh FROM wert%2").arg(columns, QLatin1String(tail)));
        ASSERT_EQ(fast.size(), 1200);
        ASSERT_EQ(driver.size(), 1200);
        for (int r = 0; r < fast.size(); ++r)
            for (int i = 0; i < fast[r].size(); ++i) {
                const QVariant& a = fast[r][i];
                const QVariant& b = driver[r][i];
                ASSERT_EQ(a.isNull(), b.isNull()) << "row " << r << " column " << i;
                ASSERT_EQ(a.typeId(), b.typeId()) << "row " << r << " column " << i;
                ASSERT_TRUE(a == b) << "row " << r << " column " << i << ": " << a.toString().toStdString() << " / "
                                    << b.toString().toStdString();
            }
    }
}

// PostgreSQL's rows are read from the client library's result past Qt's
// driver; a list that filters its rows itself reads them through the
// driver's values, which are the reference. A column the list keeps in a
// form of its own (a flag, bytes, a date) is read through the driver in
// either list.
class PostgresRowsTest : public FirstBlockTest {};

TEST_P(PostgresRowsTest, ListsReadFromTheResultShowTheValuesTheDriverReads)
{
    c_.ExecuteDirect(QStringLiteral(
        "CREATE TABLE wert (ID INTEGER PRIMARY KEY, Klein SMALLINT, Gross BIGINT, Menge NUMERIC(12,4), Preis DOUBLE PRECISION, "
        "Name VARCHAR(40), Notiz TEXT, Kurz CHAR(4), Datum TIMESTAMP, Genau TIMESTAMP(3), Tag DATE, Ja BOOLEAN, Roh BYTEA)"));
    QStringList rows;
    for (int i = 1; i <= 1200; ++i) {
        if (i % 9 == 0) {
            rows << QStringLiteral("(%1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)").arg(i);
            continue;
        }
        rows << QStringLiteral("(%1, %2, %3, %4, %5, '%6', '%7', '%8', '%9', '%10', '%11', %12, '\\x%13')")
                    .arg(i)
                    .arg(i % 256 - 128)
                    .arg(i % 2 ? QStringLiteral("9007199254740993") : QString::number(-qint64(i) * 1000003))
                    .arg(QStringLiteral("%1.%2").arg(i % 50 - 25).arg(i % 10000, 4, 10, QLatin1Char('0')))
                    .arg(i % 3 ? QStringLiteral("0.1") : i % 5 ? QStringLiteral("-1.5e-300") : QStringLiteral("'Infinity'"))
                    .arg(i % 4 ? QStringLiteral("Lötzinn € %1").arg(i) : QString())
                    .arg(QStringLiteral("Zeile 1\nZeile \"2\" \\ %1").arg(i))
                    .arg(i % 5 ? QStringLiteral("ab") : QStringLiteral("ü"))
                    .arg(QStringLiteral("2026-03-29 02:%1:05").arg(i % 60, 2, 10, QLatin1Char('0')))
                    .arg(QStringLiteral("1999-12-31 23:59:59.%1").arg(i % 1000, 3, 10, QLatin1Char('0')))
                    .arg(QStringLiteral("2024-02-%1").arg(i % 29 + 1, 2, 10, QLatin1Char('0')))
                    .arg(i % 2 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                    .arg(i, 6, 16, QLatin1Char('0'));
    }
    c_.ExecuteDirect(QStringLiteral("INSERT INTO wert VALUES ") + rows.join(QLatin1Char(',')));
    const auto readAll = [this](const QString& sql, bool throughDriver) {
        TZReadOnlyQuery q;
        q.Connection = &c_;
        q.SQL.SetText(sql);
        if (throughDriver) {
            q.OnFilterRecord = [](TDataSet*) { return true; };
            q.SetFiltered(true);
        }
        q.Open();
        return DatasetValues(q);
    };
    const QString sql = QStringLiteral("SELECT ID, Klein, Gross, Menge, Preis, Name, Notiz, Kurz, Datum, Genau, Tag, Ja, Roh FROM wert");
    // Unordered, and ordered with its first block and the rest after it.
    for (const char* tail : {"", " ORDER BY ID DESC", " ORDER BY Name, ID"}) {
        SCOPED_TRACE(tail);
        const QVector<QVector<QVariant>> fast = readAll(sql + QLatin1String(tail), false);
        const QVector<QVector<QVariant>> driver = readAll(sql + QLatin1String(tail), true);
        ASSERT_EQ(fast.size(), 1200);
        ASSERT_EQ(driver.size(), 1200);
        for (int r = 0; r < fast.size(); ++r)
            for (int i = 0; i < fast[r].size(); ++i) {
                const QVariant& a = fast[r][i];
                const QVariant& b = driver[r][i];
                ASSERT_EQ(a.isNull(), b.isNull()) << "row " << r << " column " << i;
                ASSERT_EQ(a.typeId(), b.typeId()) << "row " << r << " column " << i;
                ASSERT_TRUE(a == b) << "row " << r << " column " << i << ": " << a.toString().toStdString() << " / "
                                    << b.toString().toStdString();
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FirstBlockTest, ::testing::ValuesIn(kMariaDbAndPostgres),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Servers, MariaDbRowsTest, ::testing::Values(kMariaDbAndPostgres[0]),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Servers, PostgresRowsTest, ::testing::Values(kMariaDbAndPostgres[1]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
