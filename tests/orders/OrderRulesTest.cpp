// The order rules without widgets: tier choice, totals, sums, the Auftrag
// tree, the order list's SQL and the number formats.
#include "orders/uBestell.h"
#include "db/Counters.h"

#include "platform/db/Connection.h"
#include "support/Workshop.h"
#include "support/WorkshopOrders.h"

#include <gtest/gtest.h>

namespace {

// Builds one priced supplier offer (Art 1) valid from the quantity "from". BauteilAdr_ID is made
// from supplier and threshold, so the offers within a case stay distinct: supplier 1 from 10 gives
// 110. Pack size and increment default to 1, so cases that leave them out count in single pieces.
TBestellInfo Tier(qint64 adr, const char* name, const char* nr, int from, double price, double vpe = 1, double div = 1)
{
    TBestellInfo e;
    e.Art = 1;
    e.Adr_ID = adr;
    e.BauteilAdr_ID = adr * 100 + from;
    e.Bezeichnung = QLatin1String(name);
    e.BestellNr = QLatin1String(nr);
    e.EPMenge = from;
    e.EPreis = price;
    e.VPEMenge = vpe;
    e.DivMenge = div;
    return e;
}

// A supplier without an offer of its own (Art 2): no price, no order number and no BauteilAdr_ID
// are set. The case "no rows" uses it to show that such an entry is not taken as a price source.
TBestellInfo Supplier(qint64 adr)
{
    TBestellInfo e;
    e.Art = 2;
    e.Adr_ID = adr;
    return e;
}

// The input and the expected two supplier blocks of one calculation. An expected address of 0
// means that the block stays without a supplier. units1 is in packs, not in pieces, when an offer
// has a pack size.
struct TierCase {
    const char* what;
    double menge;
    std::vector<TBestellInfo> tiers;
    qint64 adr1;
    double units1, total1;
    qint64 adr2;
    double total2;
};

class Tiers : public ::testing::TestWithParam<TierCase> {};

TEST_P(Tiers, BlocksGetTheCheapestOffers)
{
    const TierCase& c = GetParam();
    // Entry 0 is an empty placeholder, so real offers start at index 1 and the count passed to
    // CalcPreisstaffel includes it.
    TBestellInfoList info{TBestellInfo{}};
    for (const TBestellInfo& t : c.tiers) info.push_back(t);
    TBestellLine line;
    line.Menge = c.menge;
    line.VariantID = 7;
    // The callback supplies the variant's own purchase price. Only "no rows" shows it in the
    // result: 4 pieces at 0.50 make the expected 2.00.
    CalcPreisstaffel(line, info, int(info.size()), false, [] { return TOptNum(0.5); });
    EXPECT_EQ(line.L[0].AdrID, c.adr1);
    // The fallback of -1 makes a missing value in block 1 fail. Block 2 below falls back to 0
    // instead, because there an empty total is the expected result of most cases.
    EXPECT_DOUBLE_EQ(line.L[0].MengeVPE.value_or(-1), c.units1);
    EXPECT_NEAR(line.L[0].GPreis.value_or(-1), c.total1, 1e-9);
    EXPECT_EQ(line.L[1].AdrID, c.adr2);
    EXPECT_NEAR(line.L[1].GPreis.value_or(0), c.total2, 1e-9);
}

// In "two suppliers", 25 pieces cost 25.00 or 20.00 at supplier 1 and 22.50 at supplier 2. Block 2
// therefore gets the other supplier, not the second tier of the first. In the two "above quantity"
// cases, 10 units at 0.50 only tie with 5 at 1.00 and lose, while 10 at 0.49 cost 4.90 and win.
INSTANTIATE_TEST_SUITE_P(
    Cases, Tiers,
    ::testing::Values(
        TierCase{"two suppliers", 25, {Tier(1, "S1", "A", 1, 1.00), Tier(1, "S1", "A", 10, 0.80), Tier(2, "S2", "B", 1, 0.90)},
                 1, 25, 20.00, 2, 22.50},
        // 250 reaches 1 and 100: the tier of 1 goes, 1000 stays (and is dearer here).
        TierCase{"superseded tier", 250, {Tier(1, "S1", "A", 1, 1.0), Tier(1, "S1", "A", 100, 0.5), Tier(1, "S1", "A", 1000, 0.4)},
                 1, 250, 125.0, 0, 0},
        // The tier of 10 is costed for 10 units and wins only when strictly cheaper.
        TierCase{"tier above quantity", 5, {Tier(1, "S1", "A", 1, 1.0), Tier(1, "S1", "A", 10, 0.5)}, 1, 5, 5.0, 0, 0},
        TierCase{"tier above quantity cheaper", 5, {Tier(1, "S1", "A", 1, 1.0), Tier(1, "S1", "A", 10, 0.49)}, 1, 10, 4.9, 0, 0},
        TierCase{"threshold in packs", 2, {Tier(1, "S1", "A", 5, 1.0)}, 1, 5, 5.0, 0, 0},
        // 25 pieces in packs of 10: 3 packs; increment 4: 4 packs.
        TierCase{"packing unit", 25, {Tier(1, "S1", "A", 1, 2.0, 10)}, 1, 3, 6.0, 0, 0},
        TierCase{"increment", 25, {Tier(1, "S1", "A", 1, 2.0, 10, 4)}, 1, 4, 8.0, 0, 0},
        TierCase{"fraction increment", 2.5, {Tier(1, "S1", "A", 1, 2.0, 1, 0.5)}, 1, 2.5, 5.0, 0, 0},
        // No supplier row: the variant's purchase price for block 1.
        TierCase{"no rows", 4, {Supplier(3)}, 0, 4, 2.0, 0, 0}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a test name, so "two
        // suppliers" becomes "two_suppliers". The descriptions must still differ from each other
        // after this replacement. The cast is needed because isalnum is undefined for negative
        // char values.
        std::string s = info.param.what;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

// UseLief12 holds the number of the block the user fixed, not the supplier itself. When the
// calculation swaps the blocks, the number has to move along, or the order would silently go to
// the other supplier.
TEST(Tiers, FixedSupplierStaysFixedAfterExchange)
{
    TBestellInfoList info{TBestellInfo{}, Tier(1, "S1", "A", 1, 2.0), Tier(2, "S2", "B", 1, 1.0)};
    TBestellLine line;
    line.Menge = 10;
    line.UseLief12 = 1;
    line.L[0].AdrID = 1;
    // Supplier 1 costs 10 × 2.00 = 20 and supplier 2 costs 10 × 1.00 = 10, so supplier 2 takes
    // block 1. The count 3 is the placeholder plus two offers. The callback may be empty here, as
    // there are offers to choose from.
    CalcPreisstaffel(line, info, 3, false, {});
    EXPECT_EQ(line.L[0].AdrID, 2);
    EXPECT_EQ(line.L[1].AdrID, 1);
    EXPECT_EQ(line.UseLief12, 2);
    // An ordered line keeps its blocks.
    line = TBestellLine{};
    line.Menge = 10;
    line.Status = 1;
    line.UseLief12 = 1;
    line.L[0].AdrID = 1;
    CalcPreisstaffel(line, info, 3, false, {});
    // With the same offers and quantity as above, the only new input is Status 1, and supplier 1
    // now stays in block 1 although supplier 2 is cheaper.
    EXPECT_EQ(line.L[0].AdrID, 1);
}

// The supplier's general discount and that of the offer are added, not applied one after the
// other: 2 + 3 = 5 percent off 10.00 gives 9.50, whereas chaining them would give 9.506.
TEST(Tiers, DiscountsAddUp)
{
    TBestellInfo t = Tier(1, "S1", "A", 1, 10.0);
    t.AdrRabatt = 2;
    t.Rabatt = 3;
    TBestellInfoList info{TBestellInfo{}, t};
    TBestellLine line;
    line.Menge = 1;
    CalcPreisstaffel(line, info, 2, false, {});
    EXPECT_DOUBLE_EQ(line.L[0].Rabatt.value_or(0), 5);
    EXPECT_DOUBLE_EQ(line.L[0].GPreis.value_or(0), 9.5);
}

// The arguments are quantity, unit price and discount in percent: 3 × 2.50 = 7.50, less 10 percent
// is 6.75. A missing discount counts as 0, but a missing price gives no total at all instead of 0.
TEST(Totals, LineTotalRule)
{
    EXPECT_DOUBLE_EQ(*LineTotal(3, 2.5, 10), 6.75);
    EXPECT_DOUBLE_EQ(*LineTotal(3, 2.5, std::nullopt), 7.5);
    EXPECT_DOUBLE_EQ(*LineTotal(3, 2.5, 0), 7.5);
    EXPECT_FALSE(LineTotal(3, std::nullopt, 10).has_value());
}

// The average is weighted by quantity: (30 × 1.00 + 10 × 2.00) / 40 = 1.25. An old price of 0 or
// none means unknown, so the new price is taken alone; averaging it in would give 0.50 for the
// second case.
TEST(Totals, AveragePrice)
{
    EXPECT_DOUBLE_EQ(AveragePrice(1.00, 30, 10, 2.00), 1.25);
    EXPECT_DOUBLE_EQ(AveragePrice(0.0, 30, 10, 2.00), 2.00);
    EXPECT_DOUBLE_EQ(AveragePrice(std::nullopt, 30, 10, 2.00), 2.00);
    // Negative stock counts as none: no division by zero, no flipped weight.
    EXPECT_DOUBLE_EQ(AveragePrice(1.00, -10, 10, 2.00), 2.00);
    EXPECT_DOUBLE_EQ(AveragePrice(1.00, -5, 5, 3.00), 3.00);
}

TEST(AuftragTree, NestsByLevel)
{
    const TAuftragTree t = BuildAuftragTree({QString(), QStringLiteral("2024/A"), QStringLiteral("2024/A/1")});
    // The five nodes are the root "*", the node for lines without an Auftrag, and one node for
    // each of the three levels of "2024/A/1". "2024/A" adds no further node, because it shares its
    // levels with the longer number. The size is asserted because the checks below index into the
    // list.
    ASSERT_EQ(t.Nodes.size(), 5u);
    EXPECT_EQ(t.Nodes[0].Text, QStringLiteral("*"));
    EXPECT_EQ(t.Nodes[1].Text, QStringLiteral("      "));
    EXPECT_EQ(t.Path(4), QStringLiteral("2024/A/1"));
    EXPECT_EQ(t.Nodes[3].Auftrag, QStringLiteral("2024/A"));
    EXPECT_FALSE(t.Nodes[2].HasAuftrag);  // "2024" alone is no order number
    EXPECT_TRUE(t.HasChildren(3));
    // Different case stays apart.
    EXPECT_EQ(BuildAuftragTree({QStringLiteral("A"), QStringLiteral("a")}).Nodes.size(), 3u);
}

// The lines are compared as exact text, so leading and trailing blanks in the expected strings
// matter.
struct FilterCase {
    const char* what;
    TBestellFilter filter;
    QStringList lines;  // the lines after the one leaving out deleted lines, without GROUP BY and ORDER BY
    QVariantMap params;
};

class OrderFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(OrderFilters, Conditions)
{
    const FilterCase& c = GetParam();
    const TSqlText s = BestellListSQL(c.filter, 0);
    // Looks for the condition on deleted lines as a whole list entry. If it were missing, indexOf
    // would give -1 and the slice below would start at the wrong place, hence the assertion.
    const int from = int(s.Lines.indexOf(QStringLiteral(" AND (b.Geloescht IS NULL OR b.Geloescht <> 1)")));
    ASSERT_GT(from, 0);
    // Cuts out what lies between that condition and the last two lines. With 10 lines and the
    // condition at index 4, this takes 10 - 4 - 3 = 3 lines, the indexes 5 to 7.
    EXPECT_EQ(s.Lines.mid(from + 1, s.Lines.size() - from - 3), c.lines) << c.what;
    EXPECT_EQ(s.Params, c.params) << c.what;
    EXPECT_EQ(s.Lines.mid(s.Lines.size() - 2), (QStringList{"GROUP BY b.ID, l.ID", "ORDER BY b.ID"}));
}

// Lets a case set just the fields it is about, inside the initializer list, while the rest of the
// filter keeps its defaults.
TBestellFilter F(std::function<void(TBestellFilter&)> set)
{
    TBestellFilter f;
    set(f);
    return f;
}

// A percent sign typed by the user is doubled, and one parameter serves all five searched columns.
// A filter that is switched on but has nothing to look for, such as a blank search or no checked
// status, adds no condition. An empty Auftrag has to match both the empty string and NULL.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderFilters,
    ::testing::Values(
        FilterCase{"none", {}, {}, {}},
        FilterCase{"supplier", F([](auto& f) { f.Lief = true; f.LiefID = 4; }),
                   {" AND", " (b.Lief1_Adr_ID = :LiefID", "  OR b.Lief2_Adr_ID = :LiefID)"}, {{"LiefID", qint64(4)}}},
        FilterCase{"search", F([](auto& f) { f.Such = true; f.SuchText = "ab%c"; }),
                   {" AND ", "  (", "      b.Bezeichnung LIKE :Like1", "   OR b.Bemerkung LIKE :Like1", "   OR b.Info LIKE :Like1",
                    "   OR b.Lief1_BestellNr LIKE :Like1", "   OR b.Lief2_BestellNr LIKE :Like1", "  )"},
                   {{"Like1", "ab%%c%"}}},
        FilterCase{"blank search", F([](auto& f) { f.Such = true; f.SuchText = "  "; }), {}, {}},
        FilterCase{"status", F([](auto& f) { f.Status = true; f.StatusChecked = {1, 5}; }),
                   {" AND ( b.Status=1 OR b.Status=5)"}, {}},
        FilterCase{"status none checked", F([](auto& f) { f.Status = true; }), {}, {}},
        FilterCase{"empty Auftrag", F([](auto& f) { f.Auftrag = true; }),
                   {" AND ( b.Auftrag = :Auftr ", "    OR b.Auftrag IS NULL ", "  )"}, {{"Auftr", ""}}},
        FilterCase{"Auftrag branch", F([](auto& f) { f.Auftrag = true; f.AuftragFilter = "2024/A%"; }),
                   {" AND ( b.Auftrag LIKE :Auftr ) "}, {{"Auftr", "2024/A%"}}},
        FilterCase{"scan", F([](auto& f) { f.ScanIDs = {3, 9}; }), {" AND (b.ID IN (3, 9))"}, {}}),
    [](const auto& info) {
        std::string s = info.param.what;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

// The search matches from the beginning of the text unless it starts with a star. The pattern ends
// in one percent sign whether or not a star was typed there, and input made of stars alone counts
// as no search.
TEST(OrderFilters, SearchPatterns)
{
    EXPECT_EQ(BestellSuchPattern(QStringLiteral("res")), QStringLiteral("res%"));
    EXPECT_EQ(BestellSuchPattern(QStringLiteral("*res")), QStringLiteral("%res%"));
    EXPECT_EQ(BestellSuchPattern(QStringLiteral("res*")), QStringLiteral("res%"));
    EXPECT_EQ(BestellSuchPattern(QStringLiteral("**")), QString());
}

struct FormatCase {
    const char* format;
    qint64 counter;
    QDate date;
    const char* expected;
};

class NumberFormats : public ::testing::TestWithParam<FormatCase> {};

// The time is fixed at 10:07:09 so that the format with hours and minutes has a known result.
TEST_P(NumberFormats, Text)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(ApplyNumberFormat(QLatin1String(c.format), c.counter, QDateTime(c.date, QTime(10, 7, 9))), QLatin1String(c.expected));
}

// Each group of # shows the same counter, padded with zeros to its width; a longer counter is not
// cut, as 1000000 in six places shows. $D...$ inserts the date, an empty one inserts nothing, and
// one without its closing $ stays as text. The A form writes the month as one character: 8 for
// August, C for December.
INSTANTIATE_TEST_SUITE_P(Cases, NumberFormats,
                         ::testing::Values(FormatCase{"A##-B###", 6, QDate(2025, 3, 3), "A06-B006"},
                                           FormatCase{"EK-$Dyy$$Dmm$-###", 8, QDate(2025, 3, 3), "EK-2503-008"},
                                           FormatCase{"KV######", 1000000, QDate(2025, 3, 3), "KV1000000"},
                                           FormatCase{"$Dyy$-$A$", 1, QDate(2024, 8, 27), "24-24827"},
                                           FormatCase{"X$D$Y$DA$$Da$", 1, QDate(2024, 12, 5), "XY24C0524C05"},
                                           FormatCase{"$Dyyyy$/$Dmm$/EK######", 42, QDate(2025, 3, 3), "2025/03/EK000042"},
                                           FormatCase{"N$Dyy", 3, QDate(2025, 3, 3), "N$Dyy"},
                                           FormatCase{"$Dhh:mm$", 3, QDate(2025, 3, 3), "10:07"}));

TEST(NumberFormats, CounterRowsCountOn)
{
    TWorkshop w;
    TZConnection& db = w.DB();
    // ValInt holds the last number given out, so 5 leads to 6. The format has no date part, which
    // lets the first call below leave out the time without depending on today.
    db.ExecuteDirect(QStringLiteral("INSERT INTO param (ParNr, ParName, ValInt, ValText) VALUES (11, 'BestellAuftragFormat', 5, 'A##-B###')"));
    EXPECT_EQ(GetOAuftAutoNum(&db), QStringLiteral("A06-B006"));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValMemo FROM param WHERE ParNr=11")).toString(), QStringLiteral("A06-B006"));
    db.ExecuteDirect(QStringLiteral("UPDATE param SET ValText='EK-$Dyy$$Dmm$-###', ValInt=7 WHERE ParNr=11"));
    EXPECT_EQ(GetOAuftAutoNum(&db, QDateTime(QDate(2025, 3, 3), QTime(8, 0))), QStringLiteral("EK-2503-008"));
    // A missing row starts with its default format at 1.
    db.ExecuteDirect(QStringLiteral("DELETE FROM param WHERE ParNr=11"));
    EXPECT_EQ(GetOAuftAutoNum(&db, QDateTime(QDate(2025, 3, 3), QTime(8, 0))), QStringLiteral("2025/03/EK000001"));
}

TEST(OrderSums, EachLineCountsOnceWithItsBlock)
{
    TWorkshop w;
    TZConnection& db = w.DB();
    // Removes the workshop's own order lines, so that the sums come from the five lines below
    // alone.
    db.ExecuteDirect(QStringLiteral("DELETE FROM bestellen"));
    // The parameters are the fixed block (0 for none), the totals of block 1 and block 2, and the
    // state. An empty QVariant stands for a total that was never set.
    auto line = [&](int use, QVariant g1, QVariant g2, int status) {
        WorkshopInsert(db, QStringLiteral("bestellen"), {{"Bezeichnung", "x"}, {"Menge", 1.0}, {"Status", status},
                                                         {"UseLief12", use}, {"Lief1_GPreis", g1}, {"Lief2_GPreis", g2}});
    };
    line(0, 10.0, 10.0, 0);       // block 1 on a tie
    line(0, 0.0, 8.0, 1);         // block 2
    line(0, QVariant(), 0.0, 0);  // not counted
    line(2, 5.0, 0.0, 0);         // fixed block 2 without a total: not counted
    line(0, 3.0, QVariant(), 11); // state 11: left out
    // Two lines count: the tie adds 10 to state 0 and the second line adds 8 to state 1, because
    // its total of 0 in block 1 counts as missing and not as cheapest.
    const TBestellSummen s = CalcBestellSumme(&db, {});
    EXPECT_DOUBLE_EQ(s.Status[0], 10);
    EXPECT_DOUBLE_EQ(s.Status[1], 8);
    EXPECT_DOUBLE_EQ(s.Alle(), 18);
    EXPECT_EQ(s.Count, 2);
}

TEST(Candidates, RowsThenSuppliers)
{
    TWorkshop w;
    const TWorkshopOrderIds o = AddWorkshopOrders(w.DB(), w.Ids());
    // Block 1 is given by its offer row, block 2 only by the supplier's address. This leads to the
    // two kinds of selection checked below.
    const TBestellInfoFill f = FillBestellInfo(&w.DB(), w.Ids().part10k, w.Ids().var10k, o.tier10k10, 0, 0, o.adrFarnell);
    // The list holds the empty first entry, three offers, the separator and two plain suppliers.
    // Later indexes depend on this layout.
    ASSERT_EQ(f.Items.size(), 7);
    EXPECT_EQ(f.Items[1], QStringLiteral("Farnell: F-10K [1×0,90]"));
    EXPECT_EQ(f.Items[2], QStringLiteral("Reichelt Elektronik: SMD 10K [1×1,00]"));
    EXPECT_EQ(f.Items[4], QStringLiteral("--------"));
    EXPECT_EQ(f.Items[5], QStringLiteral("Farnell"));
    EXPECT_EQ(f.Sel1, 3);
    EXPECT_EQ(f.Sel2, 5);  // no row chosen: the supplier address
    TBestellLine line;
    line.Menge = 25;
    line.VariantID = w.Ids().var10k;
    TBestellInfoList info = f.Info;
    // Items and Info run in parallel, so the number of items also serves as the count for the
    // calculation, with separator and plain suppliers included. They must not win a block: 25 ×
    // 0.80 = 20.00 and 25 × 0.90 = 22.50 come from real offers.
    CalcPreisstaffel(line, info, int(f.Items.size()), false, {});
    EXPECT_EQ(line.L[0].BauteilAdrID, o.tier10k10);
    EXPECT_DOUBLE_EQ(*line.L[0].GPreis, 20.0);
    EXPECT_EQ(line.L[1].BauteilAdrID, o.tier10kFarnell);
    EXPECT_DOUBLE_EQ(*line.L[1].GPreis, 22.5);
}

}  // namespace
