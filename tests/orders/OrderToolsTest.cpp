// The order tools without windows: bulk updates, the basket file in both
// directions, the order-number list, the proposal's rows and demand, the
// date reader and the chart's quantity axis, on the workshop fixture.
#include "support/Workshop.h"
#include "support/WorkshopBasket.h"
#include "support/WorkshopOrders.h"

#include "orders/uBestellTools.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace {

// Runs the order tools straight against the workshop database, with no window in between. The
// members are initialised in the order they are declared, and each needs the ones above it: the
// ids come from the workshop, the order lines from the ids, the basket lines from both. Moving a
// declaration would hand an unset value to the next helper. Tests change rows directly or through
// a tool and then compare what the tables hold, mostly with the snapshots States() and Shown().
class OrderTools : public ::testing::Test {
protected:
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TWorkshopOrderIds o = AddWorkshopOrders(w.DB(), id);
    TWorkshopBasketIds b = AddWorkshopBasket(w.DB(), id, o);
    TZConnection* db() { return &w.DB(); }
    QVariant V(const QString& sql, const QVariantList& v = {}) { return w.Value(sql, v); }
    // Snapshot of the columns the tools may touch, one "ID:Status/UseLief12/Archiv" per line, such
    // as "7:0/1/0". A NULL reads as empty text, so it differs from 0. Sorting by ID puts newly
    // created lines at the end, which is why the import test can check the old ones with
    // startsWith.
    QString States()
    {
        QStringList s;
        for (const auto& r : w.Rows(QStringLiteral("SELECT ID, Status, UseLief12, Archiv FROM bestellen ORDER BY ID")))
            s << QStringLiteral("%1:%2/%3/%4").arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString());
        return s.join(QLatin1Char(' '));
    }
    // Builds the list of visible lines that ImportBasket gets to match against. Archived lines are
    // left out, and a NULL in Archiv counts as not archived. Index 0 holds the first supplier and
    // index 1 the second; a missing supplier becomes address 0.
    QList<TBasketListLine> Shown()
    {
        QList<TBasketListLine> l;
        for (const auto& r : w.Rows(QStringLiteral("SELECT ID, Auftrag, Lief1_Adr_ID, Lief1_BestellNr, Lief2_Adr_ID, Lief2_BestellNr "
                                                   "FROM bestellen WHERE Archiv=0 OR Archiv IS NULL ORDER BY ID"))) {
            TBasketListLine x;
            x.ID = r[0].toLongLong();
            x.Auftrag = r[1].toString();
            x.Adr[0] = r[2].toLongLong();
            x.Nr[0] = r[3].toString();
            x.Adr[1] = r[4].toLongLong();
            x.Nr[1] = r[5].toString();
            l << x;
        }
        return l;
    }
};

TEST_F(OrderTools, BulkUpdatesTouchExactlyTheirLinesInChunks)
{
    // 1,500 lines: more than SQLite's 999 bound values in one statement.
    QList<qint64> ids;
    {
        // One transaction around all inserts; without it SQLite would commit each of the 1,500 on
        // its own.
        TTransactionGuard tx(db());
        for (int i = 0; i < 1500; ++i)
            db()->ExecuteDirect(QStringLiteral("INSERT INTO bestellen (Bezeichnung, Menge, Status, Archiv) VALUES (?, 1, 0, 0)"),
                                {QStringLiteral("Massen %1").arg(i)});
        tx.Commit();
    }
    for (const auto& r : w.Rows(QStringLiteral("SELECT ID FROM bestellen WHERE Bezeichnung LIKE 'Massen %' ORDER BY ID")))
        ids << r[0].toLongLong();
    ASSERT_EQ(ids.size(), 1500);
    const QList<qint64> half = ids.mid(0, 1499);  // one line stays out
    // The 1,499 ids do not fit into one statement of 999 values, so the result has to be the sum
    // over several statements, not the count of the last one.
    EXPECT_EQ(BulkUpdateBestellen(db(), QStringLiteral("Archiv=?"), {1}, half), 1499);
    EXPECT_EQ(V(QStringLiteral("SELECT COUNT(*) FROM bestellen WHERE Archiv=1")).toInt(), 1499 + 1);  // and the workshop's archived line
    EXPECT_EQ(V(QStringLiteral("SELECT Archiv FROM bestellen WHERE ID=?"), {ids.last()}).toInt(), 0);

    // Nothing chosen changes nothing, and read-only refuses without a trace.
    const QString before = States();
    EXPECT_EQ(BulkUpdateBestellen(db(), QStringLiteral("Status=?"), {6}, {}), 0);
    db()->ReadOnly = true;
    // The full list goes in, so a refusal that came only after a first chunk had been written
    // would show in the comparison below.
    EXPECT_THROW(BulkUpdateBestellen(db(), QStringLiteral("Status=?"), {6}, ids), EReadOnlyError);
    db()->ReadOnly = false;
    EXPECT_EQ(States(), before);
}

TEST_F(OrderTools, BulkChangeClauseBindsEveryValue)
{
    TBestellAenderung a;
    // A change with no field set yields an empty clause, which gives the caller a way to see that
    // there is nothing to update.
    EXPECT_FALSE(a.Any());
    EXPECT_TRUE(BestellAenderungSet(a).first.isEmpty());
    // The quote and the semicolon would break the statement if the text were pasted into the SQL;
    // bound as a value it must come back unchanged.
    a.Auftrag = QStringLiteral("O'Neill; DROP TABLE bestellen");
    a.Termin1 = QDate(2026, 4, 1);
    a.Status = 1;
    const auto set = BestellAenderungSet(a);
    // Status comes first although it was set last: the order is fixed by BestellAenderungSet, not
    // by the assignments. The values in set.second must follow the same order, because the
    // placeholders are matched by position.
    EXPECT_EQ(set.first, QStringLiteral("Status=?, Auftrag=?, Termin1=?"));
    BulkUpdateBestellen(db(), set.first, set.second, {b.basketA});
    const auto row = w.Rows(QStringLiteral("SELECT Status, Auftrag, Termin1 FROM bestellen WHERE ID=?"), {b.basketA}).value(0);
    EXPECT_EQ(row.value(0).toInt(), 1);
    EXPECT_EQ(row.value(1).toString(), *a.Auftrag);
    EXPECT_EQ(row.value(2).toDate(), QDate(2026, 4, 1));
}

// Feeds ParseBasketLine a table of lines, without a database. For a refused line only the return
// value is checked; what the output then holds is left open, so callers must not rely on it.
TEST(BasketLine, ReadsOnlyWhatTheFormatAllows)
{
    struct Case {
        const char* line;
        bool ok;
        const char* nr;
        int qty;
    };
    // The accepted rows show that blanks inside a number are kept, that a carriage return left at
    // the end does no harm, and that a long quantity is cut instead of refused: 12345678 becomes
    // 123456.
    const Case cases[] = {
        {"ABC;12345678", true, "ABC", 123456},  // six digits at most
        {"BC 547B;3", true, "BC 547B", 3},
        {"SMD 10K;2\r", true, "SMD 10K", 2},
        {"A;5", false, "", 0},                  // number too short
        {"ABC;2,5", false, "", 0},              // no whole number
        {"ABC;0", false, "", 0},
        {"ABC;", false, "", 0},
        {"ABC", false, "", 0},
        {";5", false, "", 0},
    };
    for (const Case& c : cases) {
        TBasketLine l;
        EXPECT_EQ(ParseBasketLine(QString::fromUtf8(c.line), l), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(l.Nr, QString::fromUtf8(c.nr)) << c.line;
            EXPECT_EQ(l.Menge, c.qty) << c.line;
        }
    }
    TBasketLine l;
    EXPECT_FALSE(ParseBasketLine(QString(60, QLatin1Char('N')) + QStringLiteral(";1"), l));  // wider than the column
}

// Exports the lines of one supplier, writes and reads the file form, and then marks the exported
// lines as ordered. The slot tells whether the shop is the line's first or second supplier, and
// marking has to store exactly that slot.
TEST_F(OrderTools, BasketExportTakesTheShopsBlockAndMarksExactlyItsLines)
{
    const qint64 S = GetReicheltID(db());
    ASSERT_EQ(S, id.adrReichelt);
    const TBasketExport e = CollectBasketExport(db(), S);
    QStringList texts;
    for (const auto& l : e.Lines) texts << QStringLiteral("%1#%2#%3").arg(l.ID).arg(l.Slot).arg(l.Text);
    // Each entry reads "ID#slot#text". The shop is the second supplier of basketB, hence slot 2
    // there. The first text has nothing after its semicolon, a form ParseBasketLine refuses, so
    // the round trip test gives that line its pack count first.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("%1#1#1N 4148;").arg(id.order1N4148), QStringLiteral("%1#1#BC 547B;3").arg(b.basketA),
                                  QStringLiteral("%1#2#SMD 10K;2").arg(b.basketB)}));
    EXPECT_EQ(e.FirstIncomplete, 0);
    const QByteArray file = BasketFileBytes({QStringLiteral("BC 547B;3"), QStringLiteral("SMD 10K;2")});
    // The file starts with the UTF-8 byte order mark and ends every line, the last one too, with a
    // line feed. The literal is split after the mark because "BC" are hex digits and would
    // otherwise be read as part of the last escape.
    EXPECT_EQ(file, QByteArray("\xEF\xBB\xBF" "BC 547B;3\nSMD 10K;2\n"));
    // Reading back drops the mark and makes no empty line out of the final line feed.
    EXPECT_EQ(BasketFileLines(file), (QStringList{QStringLiteral("BC 547B;3"), QStringLiteral("SMD 10K;2")}));

    const auto before = w.Rows(QStringLiteral("SELECT ID, Status, UseLief12, Archiv FROM bestellen ORDER BY ID"));
    MarkBasketOrdered(db(), e.Lines);
    const auto after = w.Rows(QStringLiteral("SELECT ID, Status, UseLief12, Archiv FROM bestellen ORDER BY ID"));
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        const qint64 line = after[i][0].toLongLong();
        // Slots are 1 or 2, so 0 is free to mean that the line was not exported. Exported lines
        // must have Status 1 and their slot in UseLief12; the others are compared as whole rows.
        int slot = 0;
        for (const auto& l : e.Lines)
            if (l.ID == line) slot = l.Slot;
        if (slot) {
            EXPECT_EQ(after[i][1].toInt(), 1) << line;
            EXPECT_EQ(after[i][2].toInt(), slot) << line;
        } else {
            EXPECT_EQ(after[i], before[i]) << line;
        }
    }
}

TEST_F(OrderTools, BasketImportComparesNumbersWholeNeverAsPatterns)
{
    // Taken before the import, so that the old lines can be compared as the leading part of the
    // new snapshot.
    const QString before = States();
    const int lines = V(QStringLiteral("SELECT COUNT(*) FROM bestellen")).toInt();
    TBasketImportOptions opt;
    opt.Supplier = id.adrReichelt;
    // "1N%" and "BC_547B" would match "1N 4148" and "BC 547B" as LIKE patterns.
    const TBasketImportResult r = ImportBasket(db(), {QStringLiteral("1N%;3"), QStringLiteral("BC_547B;2"), QStringLiteral("x;1")}, Shown(), opt);
    // Three lines go in: two match no existing line and are created, and "x;1" is skipped because
    // its number is too short.
    EXPECT_TRUE(r.Updated.isEmpty());
    ASSERT_EQ(r.Created.size(), 2);
    EXPECT_EQ(r.Skipped, 1);
    EXPECT_EQ(V(QStringLiteral("SELECT COUNT(*) FROM bestellen")).toInt(), lines + 2);
    const auto made = w.Rows(QStringLiteral("SELECT Bezeichnung, Bauteil_ID, Lief1_BauteilAdr_ID, Menge, Lief1_MengeVPE, UseLief12 "
                                            "FROM bestellen WHERE ID IN (?, ?) ORDER BY ID"),
                             {r.Created[0], r.Created[1]});
    ASSERT_EQ(made.size(), 2);
    // With no part found, the number from the file becomes the line's Bezeichnung.
    EXPECT_EQ(made[0][0].toString(), QStringLiteral("1N%"));
    EXPECT_TRUE(made[0][1].isNull());  // no supplier row of another number was taken
    EXPECT_TRUE(made[0][2].isNull());
    EXPECT_DOUBLE_EQ(made[0][3].toDouble(), 3);
    EXPECT_EQ(made[1][0].toString(), QStringLiteral("BC_547B"));
    EXPECT_TRUE(made[1][1].isNull());
    // The existing lines are as they were.
    EXPECT_TRUE(States().startsWith(before));
}

// Exports the basket, imports the file again and expects the same lines to be found, with none
// created and no quantity changed. It then exports once more, which must give the same texts.
TEST_F(OrderTools, BasketRoundTripFindsTheSameLines)
{
    // One pack of a hundred, so the line's pieces follow its packs.
    db()->ExecuteDirect(QStringLiteral("UPDATE bestellen SET Menge=100, Lief1_MengeVPE=1 WHERE ID=?"), {id.order1N4148});
    const TBasketExport first = CollectBasketExport(db(), id.adrReichelt);
    QStringList texts;
    QList<qint64> ids;
    // The comma keeps both appends in the loop body, so texts and ids stay parallel and r.Updated
    // can be compared with ids, order included.
    for (const auto& l : first.Lines) texts << l.Text, ids << l.ID;
    // Snapshot of every line's quantity as "ID=quantity". Going through double makes the text
    // independent of how the database returns the number.
    auto menge = [&] {
        QStringList m;
        for (const auto& r : w.Rows(QStringLiteral("SELECT ID, Menge FROM bestellen ORDER BY ID")))
            m << r[0].toString() + QLatin1Char('=') + QString::number(r[1].toDouble());
        return m;
    };
    const QStringList mengeBefore = menge();
    TBasketImportOptions opt;
    opt.Supplier = id.adrReichelt;
    // The option is not the stored value: item 2 ends up as Status 1 in the table, as checked
    // below.
    opt.StatusItem = 2;  // "Bestellt"
    const TBasketImportResult r = ImportBasket(db(), BasketFileLines(BasketFileBytes(texts)), Shown(), opt);
    EXPECT_TRUE(r.Created.isEmpty());
    EXPECT_EQ(r.Updated, ids);
    EXPECT_EQ(menge(), mengeBefore);
    for (qint64 x : ids) EXPECT_EQ(V(QStringLiteral("SELECT Status FROM bestellen WHERE ID=?"), {x}).toInt(), 1) << x;
    // The same basket again: nothing is open any more, the numbers are the same.
    db()->ExecuteDirect(QStringLiteral("UPDATE bestellen SET Status=0 WHERE ID IN (?, ?, ?)"), {ids[0], ids[1], ids[2]});
    QStringList again;
    for (const auto& l : CollectBasketExport(db(), id.adrReichelt).Lines) again << l.Text;
    EXPECT_EQ(again, texts);
}

// Read-only mode makes the import fail on a number that would need a new line. The count looks at
// Bezeichnung, because that is where a created line without a part carries its number.
TEST_F(OrderTools, BasketImportWritesNothingWhenALineFails)
{
    db()->ReadOnly = true;
    TBasketImportOptions opt;
    opt.Supplier = id.adrReichelt;
    EXPECT_THROW(ImportBasket(db(), {QStringLiteral("NEU;1")}, Shown(), opt), EReadOnlyError);
    db()->ReadOnly = false;
    EXPECT_EQ(V(QStringLiteral("SELECT COUNT(*) FROM bestellen WHERE Bezeichnung='NEU'")).toInt(), 0);
}

// Goes from the suppliers with open orders to their order numbers and on to the text list for one
// supplier, with the options changed step by step.
TEST_F(OrderTools, OrderNumberListPerSupplier)
{
    const auto suppliers = OpenOrderSuppliers(db());
    QStringList names;
    for (const auto& s : suppliers) names << s.second;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Farnell"), QStringLiteral("Reichelt Elektronik")}));
    QStringList numbers = OpenOrderAuftraege(db(), o.adrFarnell);
    // Sorted here because the test does not fix the order in which the numbers arrive; the empty
    // one then comes first.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{QString(), QStringLiteral("K2")}));  // the lines without number, and "K2"

    TExpBestNrOptions x;
    x.Supplier = o.adrFarnell;
    TExpBestNrResult r = BuildExpBestNr(db(), x);
    // The default options give number and quantity with a tab between them, and without ByAuftrag
    // the line of "K2" is listed too.
    EXPECT_EQ(r.Lines, (QStringList{QStringLiteral("F-10K\t2"), QStringLiteral("F-X1\t6"), QStringLiteral("F-10K\t4")}));
    // Chosen pairs a line's ID with the supplier slot picked for it. Only basketB appears, and
    // ApplyExpBestNrSlots then stores the slot in its UseLief12.
    EXPECT_EQ(r.Chosen, (QList<QPair<qint64, int>>{{b.basketB, 1}}));
    ApplyExpBestNrSlots(db(), r.Chosen);
    EXPECT_EQ(V(QStringLiteral("SELECT UseLief12 FROM bestellen WHERE ID=?"), {b.basketB}).toInt(), 1);

    x.Quotes = true;
    x.Info1 = true;
    x.Info2 = true;
    x.Sep = QStringLiteral(";");
    // Limits the list to one order number, which leaves a single line. Both infos share one quoted
    // field after number and quantity.
    x.ByAuftrag = true;
    x.Auftrag = QStringLiteral("K2");
    r = BuildExpBestNr(db(), x);
    EXPECT_EQ(r.Lines, QStringList{QStringLiteral("\"F-10K\";\"4\";\"dringend Netzteil 5V K2\"")});

    // Only lines with the supplier chosen: a line without choice is left out.
    db()->ExecuteDirect(QStringLiteral("UPDATE bestellen SET UseLief12=0 WHERE ID=?"), {b.basketB});
    // Fresh options, so the quotes, the separator and the order number set on x do not carry over.
    // Compared with the first list, "F-10K" with 2 is gone, because its choice was just reset to
    // 0.
    TExpBestNrOptions v;
    v.Supplier = o.adrFarnell;
    v.Lief12Vorwahl = true;
    EXPECT_EQ(BuildExpBestNr(db(), v).Lines, (QStringList{QStringLiteral("F-X1\t6"), QStringLiteral("F-10K\t4")}));
}

// Follows the proposal through the states of one order line: open, partly delivered and stored.
// The rows are a snapshot, so LoadBestellMin has to run again after each change to the tables.
TEST_F(OrderTools, ProposalListsCompartmentsBelowMinimumWithTheirDemand)
{
    // Both compartments of "1N4148 SOD-80" at or below their minimum.
    db()->ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET MengeMin=5 WHERE ID=?"), {id.stock1N4148A1});
    db()->ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET MengeMin=4 WHERE ID=?"), {id.stock1N4148A2});
    QList<TBestellMinRow> rows = LoadBestellMin(db());
    ASSERT_EQ(rows.size(), 2);
    for (const TBestellMinRow& r : rows) {
        EXPECT_EQ(r.BauteilVariante_ID, id.var1N4148SOD80);
        EXPECT_EQ(r.Status.toInt(), 0);         // the open line of 5
        EXPECT_DOUBLE_EQ(r.MengeBest.toDouble(), 5);
        EXPECT_FALSE(r.Tick);                   // ordered already
        EXPECT_DOUBLE_EQ(r.ProjSum.toDouble(), 6);
    }
    // The demand is 6 and the amount passed in is 7, so the rest shown is 7 - 6 = 1.
    EXPECT_EQ(BestellMinProjSumText(rows[0].ProjSum, 7, QStringLiteral("Rest")), QStringLiteral("6 (Rest 1)"));

    // Demand: version copies, deleted and "n.v." positions do not count.
    auto pos = [&](const QList<QPair<QString, QVariant>>& extra) {
        // Inserts a position that would add 100 to the demand, plus the one or two fields that
        // should exclude it. If a single one were counted, the sum below would be 106 or more
        // instead of 6.
        QList<QPair<QString, QVariant>> v{{"Projekt_ID", id.projNetzteil}, {"Bauteil_ID", id.part1N4148},
                                          {"BauteilVariante_ID", id.var1N4148SOD80}, {"Menge", 100.0}};
        WorkshopInsert(*db(), QStringLiteral("projektpos"), v + extra);
    };
    pos({{"ID_ID_Version", id.posNetzteil}, {"ProjektVersion_ID", 1}});
    pos({{"Geloescht", 1}});
    pos({{"Status", 6}});
    pos({{"Status", 7}});
    EXPECT_DOUBLE_EQ(BestellMinProjSum(db(), id.var1N4148SOD80).toDouble(), 6);

    // A partial delivery is still open; a stored or archived line is not.
    db()->ExecuteDirect(QStringLiteral("UPDATE bestellen SET Status=5 WHERE ID=?"), {id.order1N4148});
    rows = LoadBestellMin(db());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Status.toInt(), 5);
    EXPECT_FALSE(rows[0].Tick);
    db()->ExecuteDirect(QStringLiteral("UPDATE bestellen SET Status=3 WHERE ID=?"), {id.order1N4148});
    rows = LoadBestellMin(db());
    ASSERT_EQ(rows.size(), 2);
    // Without an open line the status is an invalid value, not 0, because 0 is itself the status
    // of an open line.
    EXPECT_FALSE(rows[0].Status.isValid());
    // Below its minimum: ticked; at its minimum: listed, not ticked.
    int ticked = 0;
    for (const TBestellMinRow& r : rows) {
        ticked += r.Tick ? 1 : 0;
        // With no open order left, the tick depends on the stock alone. Exactly one tick means
        // that one compartment is below its minimum and the other just at it.
        EXPECT_EQ(r.Tick, r.Menge < r.MengeMin);
    }
    EXPECT_EQ(ticked, 1);
}

// Reads dates as typed, day before month, so "5/1/2025" is 5 January. Text that is no date gives a
// count not above 0, which DayCountToDate turns into an invalid date; 31 February is refused and
// not moved into March.
TEST(DateText, MonthNamesBecomeNumbers)
{
    // A fixed day, so that "5 3", which has no year, gives 2026 whenever the test runs.
    const QDate today(2026, 6, 1);
    struct Case {
        const char* text;
        QDate date;
    };
    const Case cases[] = {
        {"5 January 2025", QDate(2025, 1, 5)},
        {"5 Jan 2025", QDate(2025, 1, 5)},
        {"12 December 2024", QDate(2024, 12, 12)},
        {"5/1/2025", QDate(2025, 1, 5)},
        {"5.1.25", QDate(2025, 1, 5)},
        {"5 3", QDate(2026, 3, 5)},      // this year
        {"5 Januar 2025", QDate()},      // not a name of the settings
        {"31/2/2025", QDate()},
        {"", QDate()},
        {"morgen", QDate()},
        {"5 1 2025 x", QDate()},
    };
    for (const Case& c : cases) {
        const double d = DateTextToDate(QString::fromUtf8(c.text), TDateNames::Default(), today);
        EXPECT_EQ(DayCountToDate(d), c.date) << c.text;
        EXPECT_EQ(d > 0, c.date.isValid()) << c.text;
    }
    EXPECT_EQ(DateTextMonthsToNumbers(QStringLiteral("5 January 2025"), TDateNames::Default()), QStringLiteral("5 1 2025"));
    // Day 1 is 31 December 1899, so the count starts from 30 December 1899 as day 0.
    EXPECT_DOUBLE_EQ(DateToDayCount(QDate(1899, 12, 31)), 1);
}

TEST(ChartAxis, DecadesAndTicks)
{
    // The limits move outwards to powers of ten: 3 goes down to 1 and 700 up to 1000.
    TChartXAxis a = ChartXMinMax(3, 700);
    EXPECT_DOUBLE_EQ(a.XMin, 1);
    EXPECT_DOUBLE_EQ(a.XMax, 1000);
    a = ChartXMinMax(1, 100);
    // Limits that are already powers of ten stay as they are, but the ticks run on through the
    // decade that starts at 100, so 250 and 500 lie beyond XMax.
    EXPECT_EQ(a.Ticks, (QList<double>{1, 2, 3, 5, 10, 25, 50, 100, 250, 500}));
    a = ChartXMinMax(1000, 1000);
    // Equal limits would give an axis of no width, so the upper one moves up a decade.
    EXPECT_DOUBLE_EQ(a.XMin, 1000);
    EXPECT_DOUBLE_EQ(a.XMax, 10000);
    EXPECT_EQ(a.Ticks, (QList<double>{1000, 2500, 5000, 10000, 25000, 50000}));
    EXPECT_DOUBLE_EQ(ChartXMinMax(0.5, 2).XMin, 0.1);
    // 100 pieces per pack, tier 2 packs at 5.00: 200 pieces at 0.05.
    EXPECT_EQ(ChartPoint(2, 5.0, 100.0), qMakePair(200.0, 0.05));
    // A missing tier quantity and a missing pack size both count as 1.
    EXPECT_EQ(ChartPoint(QVariant(), 0.9, QVariant()), qMakePair(1.0, 0.9));
}

}  // namespace

namespace {

// The statements whose SQL differs per kind, on the real servers.
class OrderToolsServer : public ::testing::TestWithParam<const char*> {};

// Runs the proposal, the bulk update, the import and the number list in one go on each server, so
// that the workshop is set up once per kind.
TEST_P(OrderToolsServer, ProposalBulkUpdateAndBasketImport)
{
    const QLatin1String kind(GetParam());
    // Any kind other than "pg" and "firebird" falls through to MariaDB.
    TServerWorkshop w(kind == QLatin1String("pg")         ? PostgresParams()
                      : kind == QLatin1String("firebird") ? FirebirdParams()
                                                          : MariaDBParams(),
                      "ordtools");
    const TWorkshopIds& id = w.Ids();
    const TWorkshopOrderIds o = AddWorkshopOrders(w.DB(), id);
    const TWorkshopBasketIds b = AddWorkshopBasket(w.DB(), id, o);
    TZConnection* db = &w.DB();

    db->ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET MengeMin=5 WHERE ID IN (?, ?)"), {id.stock1N4148A1, id.stock1N4148A2});
    const QList<TBestellMinRow> rows = LoadBestellMin(db);
    ASSERT_EQ(rows.size(), 2);
    for (const TBestellMinRow& r : rows) {
        EXPECT_EQ(r.Bezeichnung, QStringLiteral("1N4148"));
        EXPECT_EQ(r.Status.toInt(), 0);
        EXPECT_DOUBLE_EQ(r.ProjSum.toDouble(), 6);
    }

    QList<qint64> ids;
    for (const auto& r : w.Rows(QStringLiteral("SELECT ID FROM bestellen ORDER BY ID"))) ids << r[0].toLongLong();
    // More ids than one chunk: the same id list repeated is harmless for an UPDATE.
    QList<qint64> many;
    while (many.size() < 1200) many += ids;
    // The result counts the ids handed in, repeats included, while the table below shows each line
    // only once.
    EXPECT_EQ(BulkUpdateBestellen(db, QStringLiteral("Fracht=?"), {QStringLiteral("Post")}, many), many.size());
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM bestellen WHERE Fracht='Post'")).toInt(), ids.size());

    TBasketImportOptions opt;
    opt.Supplier = id.adrReichelt;
    opt.StatusItem = 2;
    QList<TBasketListLine> shown;
    // Unlike Shown(), this list includes archived lines and leaves Auftrag empty.
    for (const auto& r : w.Rows(QStringLiteral("SELECT ID, Lief1_Adr_ID, Lief1_BestellNr, Lief2_Adr_ID, Lief2_BestellNr FROM bestellen ORDER BY ID"))) {
        TBasketListLine x;
        x.ID = r[0].toLongLong();
        x.Adr[0] = r[1].toLongLong();
        x.Nr[0] = r[2].toString();
        x.Adr[1] = r[3].toLongLong();
        x.Nr[1] = r[4].toString();
        shown << x;
    }
    const TBasketImportResult r = ImportBasket(db, {QStringLiteral("bc 547b;3"), QStringLiteral("1N%;4")}, shown, opt);
    // The lower case "bc 547b" has to find the line with "BC 547B", so matching ignores case while
    // still comparing the whole number.
    EXPECT_EQ(r.Updated, QList<qint64>{b.basketA});
    ASSERT_EQ(r.Created.size(), 1);
    // No part was taken over, so "1N%" was not used as a pattern for "1N 4148" here either.
    EXPECT_TRUE(w.Value(QStringLiteral("SELECT Bauteil_ID FROM bestellen WHERE ID=?"), {r.Created[0]}).isNull());
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Status FROM bestellen WHERE ID=?"), {b.basketA}).toInt(), 1);

    TExpBestNrOptions x;
    x.Supplier = o.adrFarnell;
    x.ByAuftrag = true;  // lines without purchase order number
    // Auftrag is left empty, so the "K2" line with quantity 4 drops out of the list.
    EXPECT_EQ(BuildExpBestNr(db, x).Lines, (QStringList{QStringLiteral("F-10K\t2"), QStringLiteral("F-X1\t6")}));
}

// The generator puts the kind into the test name, so a failure shows its server and one kind can
// be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Servers, OrderToolsServer, ::testing::Values("mariadb", "pg", "firebird"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
