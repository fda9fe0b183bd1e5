// The info statistics on real databases: standard rows, value formats,
// failing and refused statements.
#include "test_events_fixture.h"

#include "common/uErrMessages.h"
#include "db/InfoStatistik.h"

#include <QTableWidget>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Runs the info statistics on the database kinds 0 to 3 and checks the grid they fill. The
// statements are themselves rows of the param table under ParNr 20, so the test first lets the
// standard rows be created and then changes and adds rows before calculating again. Broken or
// writing statements must leave an empty cell and a log line without stopping the rows after them.
// A last test checks on its own the rule that admits a statement.
class StatistikOnKind : public ::testing::TestWithParam<int> {};

TEST_P(StatistikOnKind, StandardRowsValuesAndOnlyReadingStatements)
{
    TSchemaDb db(GetParam());
    // With no rows for number 20, the first calculation has to create the four standard ones.
    db.Exec(QStringLiteral("DELETE FROM param WHERE ParNr=20"));
    QTableWidget grid;
    CalcInfoStatistik(&grid);
    EXPECT_EQ(db.Count(QStringLiteral("param"), QStringLiteral("ParNr=20")), 4);
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral("Summe Bauteile:"));
    EXPECT_EQ(grid.item(0, 1)->text(), QStringLiteral("0"));

    // One part with one variant at 0.125 and three pieces in stock, so the counts and sums have
    // known results.
    const qint64 typ = db.Insert(QStringLiteral("tree_typ"), {QStringLiteral("Bezeichnung")}, {QStringLiteral("T")});
    const qint64 part = db.Insert(QStringLiteral("bauteil"), {QStringLiteral("Bezeichnung"), QStringLiteral("tree_typ_ID")}, {QStringLiteral("P"), typ});
    const qint64 var = db.Insert(QStringLiteral("bauteilvariante"), {QStringLiteral("Bauteil_ID"), QStringLiteral("EPreis")}, {part, 0.125});
    db.Insert(QStringLiteral("bauteilkiste"), {QStringLiteral("Bauteil_ID"), QStringLiteral("BauteilVariante_ID"), QStringLiteral("Menge")}, {part, var, 3.0});
    // User rows: one replacing the variant count, a failing one, refused ones, memo before text.
    // A select without a table is written against Firebird's one-row table there; a text
    // literal is cast there, as Firebird's driver pads a UTF8 CHAR to four bytes a letter.
    const bool fb = GetParam() == 2;
    const QString noTable = fb ? QStringLiteral(" FROM RDB$DATABASE") : QString();
    // The quotes are doubled because this text is put inside a quoted SQL literal; on the other
    // kinds the stored statement becomes SELECT 'viele'.
    const QString viele = fb ? QStringLiteral("CAST(''viele'' AS VARCHAR(10))") : QStringLiteral("''viele''");
    db.Exec(QStringLiteral("UPDATE param SET ParName='Varianten', ValMemo=NULL, ValText='SELECT %1%2' WHERE ParNr=20 AND ValInt=2").arg(viele, noTable));
    const QStringList cols{QStringLiteral("ParNr"), QStringLiteral("ValInt"), QStringLiteral("ParName"), QStringLiteral("ValText"), QStringLiteral("ValMemo")};
    db.Insert(QStringLiteral("param"), cols, {20, 5, QStringLiteral("Kaputt"), QStringLiteral("SELEC nothing"), QString()});
    db.Insert(QStringLiteral("param"), cols, {20, 6, QStringLiteral("Boese"), QString(), QStringLiteral("DELETE FROM bauteilkiste")});
    db.Insert(QStringLiteral("param"), cols, {20, 7, QStringLiteral("Boese2"), QString(), QStringLiteral("SELECT 1; DELETE FROM bauteilkiste")});
    // Both columns hold a valid statement with a different result, so the 2 expected below proves
    // that the memo wins over the text.
    db.Insert(QStringLiteral("param"), cols, {20, 8, QStringLiteral("Memo"), QStringLiteral("SELECT 1") + noTable, QStringLiteral("SELECT 2") + noTable});
    QStringList log;
    std::optional<TLogCapture> capture(std::in_place, log);
    CalcInfoStatistik(&grid);
    capture.reset();
    ErrMsgClear();
    // The second calculation must neither duplicate the row the user changed nor put the standard
    // statement back.
    EXPECT_EQ(db.Count(QStringLiteral("param"), QStringLiteral("ParNr=20 AND ValInt=2")), 1);
    ASSERT_EQ(grid.rowCount(), 8);
    // One part, the user's own text, three pieces, and 3 times 0.125 = 0.375 shown as 0,38. The
    // three rows after that yield nothing, and the eighth still runs.
    const QStringList values{QStringLiteral("1"), QStringLiteral("viele"), QStringLiteral("3"), QStringLiteral("0,38"),
                             QString(), QString(), QString(), QStringLiteral("2")};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(grid.item(i, 1)->text(), values[i]) << i;
    EXPECT_EQ(grid.item(1, 0)->text(), QStringLiteral("Varianten"));
    EXPECT_EQ(db.Count(QStringLiteral("bauteilkiste")), 1);  // nothing written by a statistic
    // The number in brackets is the ValInt of the param row, which lets a user find the statement
    // at fault.
    EXPECT_TRUE(log.contains(QStringLiteral("E: Statistik SQL Error[5]: SELEC nothing")));
    EXPECT_TRUE(log.contains(QStringLiteral("E: Statistik SQL Error[6]: DELETE FROM bauteilkiste")));
    EXPECT_FALSE(db.c.InTransaction());
}

INSTANTIATE_TEST_SUITE_P(Kinds, StatistikOnKind, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// One closing semicolon is accepted, and so is a semicolon inside a text literal. A second
// statement, a SELECT with INTO, which would create a table, and anything that does not begin as a
// select are refused.
TEST(StatistikStatements, OnlyOneSelect)
{
    EXPECT_TRUE(IsSingleSelect(QStringLiteral("SELECT COUNT(ID) FROM bauteil;")));
    EXPECT_TRUE(IsSingleSelect(QStringLiteral("select 'a;b'")));
    EXPECT_FALSE(IsSingleSelect(QStringLiteral("SELECT 1; SELECT 2")));
    EXPECT_FALSE(IsSingleSelect(QStringLiteral("UPDATE bauteil SET Menge=0")));
    EXPECT_FALSE(IsSingleSelect(QStringLiteral("SELECT * INTO x FROM bauteil")));
    EXPECT_FALSE(IsSingleSelect(QStringLiteral("PRAGMA writable_schema=1")));
}

}  // namespace
