// The quantity check's calculation, its statements, the production booking,
// the booking of one position and the box moves, for both twins through the
// same code; the dialect SQL also on MariaDB and PostgreSQL.
#include "support/TestResponder.h"
#include "support/TestServers.h"
#include "support/Workshop.h"
#include "support/WorkshopMenge.h"

#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "projects/fPPosStockCheck.h"
#include "projects/uProjMenge.h"

#include <gtest/gtest.h>

namespace {

// Tests the quantity check and the stock bookings at three levels: the arithmetic on plain lists,
// the same calculation and the bookings on a workshop database for each twin, and the statements
// on database servers. The guard points the application's connection and the default connection at
// the test database and puts the earlier ones back when it is destroyed, so it has to be declared
// after the database it uses. Stock checks load an owner and then calculate demand against stock,
// while bookings are judged by the rows they leave in stock, journal, history and project. Dialogs
// are answered by a responder that is set up before the call.
struct MengeContextGuard {
    TZConnection *db, *def;
    explicit MengeContextGuard(TZConnection& c) : db(AppContext().DB), def(DefaultConnection())
    {
        AppContext().DB = &c;
        SetDefaultConnection(&c);
    }
    ~MengeContextGuard()
    {
        AppContext().DB = db;
        SetDefaultConnection(def);
    }
};

// A missing row or a NULL also reads as 0, so an expected 0.0 does not tell an absent row from a
// zero quantity.
double Num(TZConnection& db, const char* sql, const QVariantList& v) { return WorkshopValue(db, QString::fromUtf8(sql), v).toDouble(); }

// Every row of every table, as text: two equal dumps are the same database content.
QString Dump(TZConnection& db)
{
    QString out;
    // Takes the table names from sqlite_master, so it works on the SQLite workshop and not on the
    // server databases.
    for (const QVariantList& t : WorkshopRows(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) {
        out += QStringLiteral("== %1\n").arg(t[0].toString());
        // Sorting by the first column keeps two dumps comparable, as SQL promises no row order
        // without it.
        for (const QVariantList& r : WorkshopRows(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(t[0].toString()))) {
            QStringList cells;
            // NULL is written as a word so that it differs from an empty text; a change from one
            // to the other then shows up.
            for (const QVariant& c : r) cells << (c.isNull() ? QStringLiteral("NULL") : c.toString());
            out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}

// ---- the calculation on lists -----------------------------------------------

struct StockCase {
    const char* name;
    QStringList places;
    QVariant lMenge, rest;
};

// The rest is the stock in the allowed places minus the demand of 8: 15 - 8 = 7, 10 - 8 = 2, 5 - 8
// = -3. With no place allowed the stock is a known 0 and the rest -8, unlike stock that was never
// counted, which gives null.
TEST(ProjMengeCalc, RestOfTheAllowedPlaces)
{
    // V holds 10 in L1 and 5 in L2; 2 units of a position of 4.
    const QList<TLagerRow> rows{{7, "L1", 0, 0, 10.0}, {7, "L2", 0, 0, 5.0}};
    const StockCase cases[] = {
        {"all places", {"L1", "L2"}, 15.0, 7.0},
        {"L2 unchecked", {"L1"}, 10.0, 2.0},
        {"L1 unchecked", {"L2"}, 5.0, -3.0},
        {"nothing allowed", {}, 0.0, -8.0},
    };
    for (const StockCase& c : cases) {
        // Each case needs new lists because AddDemand sums up per variant: reused, the second case
        // would ask for 16 instead of 8.
        TMengeList demand, stock;
        AddDemand(demand, 1, 7, false, 2 * 4);
        FillStock(rows, c.places, stock);
        CalcRest(demand, stock);
        const TMengeRow r = MengeRowOf(demand, stock, 7);
        EXPECT_EQ(r.LMenge, c.lMenge) << c.name;
        EXPECT_EQ(r.LMengeRest, c.rest) << c.name;
        EXPECT_EQ(r.PMenge, QVariant(8.0)) << c.name;
    }
}

// Unknown stock must stay apart from a shortage: where no quantity is known the rest is null, not
// a negative number, while the demand is still reported.
TEST(ProjMengeCalc, UnknownStockAndWorkTime)
{
    TMengeList demand, stock;
    AddDemand(demand, 1, 1, false, 2);  // no compartment holds a quantity
    AddDemand(demand, 1, 2, false, 3);  // no stock entry at all
    AddDemand(demand, 1, 3, false, 1);  // work time: never listed
    AddDemand(demand, 1, 4, false, 0);  // nothing to build: not listed
    // The fourth value 1 marks variant 3 as work time. That is known from the stock rows and not
    // from the demand, so its demand entry can be dropped only after they are read.
    FillStock({{1, "", 0, 0, QVariant()}, {3, "", 0, 1, 5.0}, {4, "", 0, 0, 1.0}}, {QString()}, stock);
    CalcRest(demand, stock);
    // Variants 1 and 2 are left; 3 is work time and 4 has a demand of 0.
    ASSERT_EQ(demand.size(), 2u);
    const TMengeRow unknown = MengeRowOf(demand, stock, 1), none = MengeRowOf(demand, stock, 2);
    EXPECT_TRUE(unknown.LMenge.isNull());
    EXPECT_TRUE(unknown.LMengeRest.isNull());
    EXPECT_TRUE(none.LMengeRest.isNull());
    EXPECT_EQ(none.PMenge, QVariant(3.0));
    // FindMenge answers nullptr for a variant that is not listed, so its result must be tested
    // wherever that can happen.
    EXPECT_EQ(FindMenge(demand, 3), nullptr);
}

// Related stock is handed out in the order of the demand and counted once. S1 needs 6 and holds 2,
// so it takes 4 of the 5 and ends at 0; S2 needs 4 and holds 1, gets the remaining 1 and ends at 1
// + 1 - 4 = -2.
TEST(ProjMengeCalc, RelatedStockCoversShortVariantsOnce)
{
    // S1 lacks 4, S2 lacks 3; F of their group has 5 free: S1 gets 4, S2 the last one.
    const QList<TLagerRow> rows{{11, "L1", 9, 0, 2.0}, {12, "L1", 9, 0, 1.0}, {13, "L1", 9, 0, 5.0}};
    TMengeList demand, stock;
    // The true allows this demand to be covered by other variants of the same group, here group 9,
    // the third value of the stock rows.
    AddDemand(demand, 1, 11, true, 6);
    AddDemand(demand, 1, 12, true, 4);
    FillStock(rows, {"L1"}, stock);
    CalcRest(demand, stock);
    const TMengeRow s1 = MengeRowOf(demand, stock, 11), s2 = MengeRowOf(demand, stock, 12);
    EXPECT_EQ(s1.LMengeRest, QVariant(0.0));
    EXPECT_EQ(s1.MengeVerwandt, QVariant(4.0));
    EXPECT_EQ(s2.LMengeRest, QVariant(-2.0));
    EXPECT_EQ(s2.MengeVerwandt, QVariant(1.0));
    EXPECT_EQ(FindMenge(stock, 13)->Menge, 5.0);  // F is used up
}

// Both demands add up to 5 against 1 in stock, so 4 are lacking. Related variants may cover just
// the 2 that allow them, although variant 13 holds 10, which leaves 1 + 2 - 5 = -2.
TEST(ProjMengeCalc, OneRowPerVariantWithTheSummedDemand)
{
    // Positions with and without related variants: one row, the related part alone may be covered.
    TMengeList demand, stock;
    AddDemand(demand, 1, 11, false, 3);
    AddDemand(demand, 1, 11, true, 2);
    FillStock({{11, "L1", 9, 0, 1.0}, {13, "L1", 9, 0, 10.0}}, {"L1"}, stock);
    CalcRest(demand, stock);
    ASSERT_EQ(demand.size(), 1u);
    const TMengeRow r = MengeRowOf(demand, stock, 11);
    EXPECT_EQ(r.PMenge, QVariant(5.0));
    // One demand that allows related variants is enough to set the mark on the shared row.
    EXPECT_EQ(r.CanVerwandt, 1);
    EXPECT_EQ(r.MengeVerwandt, QVariant(2.0));
    EXPECT_EQ(r.LMengeRest, QVariant(-2.0));
}

// A position may name several variants separated by a bar and matches if one of them is wanted,
// without regard to case. An empty wish list takes every position; once something is wanted, a
// position without a variant counts only if the empty entry is in the list too.
TEST(ProjMengeCalc, AssemblyVariantsAndNodeText)
{
    struct C {
        const char* pos;
        QStringList wanted;
        bool in;
    } cases[] = {{"", {}, true}, {"A", {}, true}, {"", {"A"}, false}, {"", {"A", ""}, true},
                 {"A|B", {"b"}, true}, {"C", {"A", ""}, false}};
    for (const C& c : cases) EXPECT_EQ(PosInVariants(QString::fromUtf8(c.pos), c.wanted), c.in) << c.pos;
    // The version and the variant are appended only where they are given, so the second text ends
    // after the quantity.
    EXPECT_EQ(PPosTestNodeText("Netzteil", 5, "2", "B"), QStringLiteral("Netzteil (5x) V 2 B"));
    EXPECT_EQ(PPosTestNodeText("Netzteil", 5, "", ""), QStringLiteral("Netzteil (5x)"));
}

// ---- on the workshop, for both twins -------------------------------------------

const TProjTwin* MengeTwins[] = {&ProjectTwin(), &DeviceTwin()};
std::string MengeTwinName(const ::testing::TestParamInfo<const TProjTwin*>& info) { return info.param->Typ == 1 ? "Devices" : "Projects"; }

// Each test gets a new workshop filled for its twin. The members build on each other: the database
// first, then its records, then the guard.
class ProjMenge : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    TWorkshopMenge x = AddWorkshopMenge(w.DB(), *GetParam());
    // Declared after w so that it is destroyed first; the global connections are put back before
    // the workshop database goes away.
    MengeContextGuard guard{w.DB()};
    TZConnection* c = &w.DB();

    // Does what a check of one owner needs: loads it, reads root, version, open quantity and
    // variant from its project row, and calculates for the given places. Tests that leave out a
    // place pass their own list.
    TStockCheck Check(qint64 owner, const QStringList& places = {"", "L1", "L2"})
    {
        TStockCheck m;
        m.Load(c, owner);
        const TProjRow row = ReadProjRow(c, owner);
        m.Calc(c, {{owner, row.Root, row.Version, row.MengeOffen, row.Variante}}, places);
        return m;
    }
    // The journal of one compartment in booking order: signed change, quantity after it, owner,
    // position. A booking without a position gives 0 in the last column.
    QList<QVariantList> Journal(qint64 row)
    {
        return w.Rows("SELECT PMMenge, Menge, Projekt_ID, COALESCE(ProjektPos_ID, 0) FROM bauteilbewegung WHERE BauteilKiste_ID = ? ORDER BY ID",
                      {row});
    }
    // The set of owners whose box is preferred is global, so an entry left in it would change how
    // the next test books.
    void TearDown() override { ProjKisteList().clear(); }
};

// V holds 15 in both places and needs 8, which leaves 7. W has 3 that count against 2 needed,
// which leaves 1.
TEST_P(ProjMenge, CheckCountsOnlyUsableCompartments)
{
    TStockCheck m = Check(x.check);
    EXPECT_EQ(m.OneProjID, x.check);
    EXPECT_EQ(m.Boxes, QList<qint64>{x.boxProjekt});
    // V: 8 needed of 15; W: the locked compartment in the box without status does not count, the other does;
    // the status-5 position of W counts nothing.
    const TMengeRow v = MengeRowOf(m.Demand, m.Stock, x.varV), wr = MengeRowOf(m.Demand, m.Stock, x.varW);
    EXPECT_EQ(v.PMenge, QVariant(8.0));
    EXPECT_EQ(v.LMengeRest, QVariant(7.0));
    EXPECT_EQ(wr.PMenge, QVariant(2.0));
    EXPECT_EQ(wr.LMenge, QVariant(3.0));
    EXPECT_EQ(wr.LMengeRest, QVariant(1.0));
    // The group's stock is shared in the same way as on the plain lists: S1 is covered completely
    // and S2 stays 2 short.
    const TMengeRow s1 = MengeRowOf(m.Demand, m.Stock, x.varS1), s2 = MengeRowOf(m.Demand, m.Stock, x.varS2);
    EXPECT_EQ(s1.LMengeRest, QVariant(0.0));
    EXPECT_EQ(s2.LMengeRest, QVariant(-2.0));
    // L2 unchecked: V has 10 left for 8.
    m = Check(x.check, {"L1"});
    EXPECT_EQ(MengeRowOf(m.Demand, m.Stock, x.varV).LMenge, QVariant(10.0));
    EXPECT_EQ(MengeRowOf(m.Demand, m.Stock, x.varV).LMengeRest, QVariant(2.0));
}

// A second calculation with the same places works on the stock already read; a different choice of
// places makes it read again.
TEST_P(ProjMenge, StockIsReadOncePerChoiceOfPlaces)
{
    TStockCheck m;
    m.Load(c, x.check);
    const TProjRow row = ReadProjRow(c, x.check);
    const QList<TCheckedRow> rows{{x.check, row.Root, 0, row.MengeOffen, {}}};
    m.Calc(c, rows, {"L1", "L2"});
    m.Calc(c, rows, {"L1", "L2"});
    EXPECT_EQ(m.StockReads, 1);
    m.Calc(c, rows, {"L1"});
    EXPECT_EQ(m.StockReads, 2);
    // 10 in L1 minus 8. That also shows that the demand is built anew each time: three
    // calculations adding up would have asked for 24.
    EXPECT_EQ(MengeRowOf(m.Demand, m.Stock, x.varV).LMengeRest, QVariant(2.0));
}

// V has two compartments, so joining them to its order of 7 before summing would report 14
// ordered.
TEST_P(ProjMenge, ResultSumsAreNotMultipliedByJoins)
{
    TStockCheck m = Check(x.check);
    auto q = CreateROQuery(c);
    // The statement is built from the variants and owners the check has collected, so the check
    // must have been calculated before.
    q->SQL.SetText(ResultSQL(m.DemandVariants(), m.Projects, true));
    q->Open();
    ASSERT_TRUE(q->Locate(QStringLiteral("VID"), x.varV));
    // Two compartments and one open order of 7.
    EXPECT_EQ(q->FieldByName(QStringLiteral("MengeBestellt"))->AsFloat(), 7.0);
    EXPECT_EQ(q->FieldByName(QStringLiteral("LagerMengeMin"))->AsFloat(), 2.0);
    EXPECT_EQ(q->FieldByName(QStringLiteral("BBez"))->AsString(), QStringLiteral("Mengeteil") + (GetParam()->Typ == 1 ? " G" : " P"));
    // One row for each variant in demand: V, W, S1 and S2.
    EXPECT_EQ(q->RecordCount(), 4);
    // The other variants' open orders of a related group.
    ASSERT_TRUE(q->Locate(QStringLiteral("VID"), x.varS2));
    EXPECT_EQ(q->FieldByName(QStringLiteral("MengeBestelltV"))->AsFloat(), 4.0);
    // S2 has no open order of its own, which is null and not 0; the 4 belong to the other variants
    // of its group and appear in their own column.
    EXPECT_TRUE(q->FieldByName(QStringLiteral("MengeBestellt"))->IsNull());
}

// The result is the id of a variant that is short, or 0 if the stock suffices. S1 holds 2, so a
// demand of 3 fails on its own stock but passes with the 8 of its group.
TEST_P(ProjMenge, AvailabilityUsesRelatedVariantsOnlyWhereAllowed)
{
    std::vector<std::unique_ptr<TPPosMenge>> own, related;
    own.push_back(std::make_unique<TPPosMenge>(x.check, 0, x.part, x.varS1, 3, 0, false));
    related.push_back(std::make_unique<TPPosMenge>(x.check, 0, x.part, x.varS1, 3, 0, true));
    EXPECT_EQ(ProjMengePruefe(c, own), x.varS1);
    // The call also writes the stock it compared with into the entry handed in.
    EXPECT_EQ(own[0]->LagerMenge, 2.0);
    EXPECT_EQ(ProjMengePruefe(c, related), 0);
    EXPECT_EQ(related[0]->LagerMenge, 8.0);
    // The quick check of the owners: each total against the stock that may serve it.
    EXPECT_EQ(ProjMengeTest(c, x.check), 0);
    EXPECT_EQ(ProjMengeTest(c, x.prod), 0);
    // Three units of 3 need 9, so 8 is just too little and the answer turns from 0 to the id of X.
    WorkshopValue(w.DB(), "UPDATE bauteilkiste SET Menge = 8 WHERE ID = ?", {x.stockX});
    EXPECT_EQ(ProjMengeTest(c, x.prod), x.varX);
}

// A full production of the 3 open units. It takes the material from stock, journals it, stores the
// product, writes a history entry and moves the quantity from open to finished.
TEST_P(ProjMenge, ProductionBooksProductMaterialHistoryAndQuantities)
{
    // The product variant has a stock row in a box: the built units go there.
    const qint64 productRow = WorkshopInsert(w.DB(), "bauteilkiste", {{"Bauteil_ID", x.partPlatine}, {"BauteilVariante_ID", x.varP},
                                                                      {"Kiste_ID", x.boxL1}, {"Menge", 1}, {"MengeV", 0}, {"Status", 0}});
    TTestResponder r;
    // The question has its own text for each twin, and the booking goes ahead on Yes.
    r.ExpectMessage(LangConstText(GetParam()->Typ == 1 ? 142 : 56), mrYes);
    EXPECT_EQ(ProjMengeBuche(c, *GetParam(), x.prod, false, {}), TProdResult::Booked);
    // 3 units of X 3; the status-5 position of X 100 counts nothing.
    EXPECT_EQ(Num(w.DB(), "SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockX}), 41.0);
    // 50 minus 3 times 3 is 41. The single journal row names the position that used the material.
    EXPECT_EQ(Journal(x.stockX), (QList<QVariantList>{{-9.0, 41.0, x.prod, x.posX}}));
    // The row held 1 and gets the 3 built units; no second row is created for the product.
    EXPECT_EQ(w.Rows("SELECT ID, Menge FROM bauteilkiste WHERE BauteilVariante_ID = ?", {x.varP}),
              (QList<QVariantList>{{productRow, 4.0}}));
    EXPECT_EQ(Num(w.DB(), "SELECT EPreis FROM bauteilvariante WHERE ID = ?", {x.varP}), 1.5);
    EXPECT_EQ(w.Rows("SELECT Bezeichnung, Beschreibung FROM historie WHERE Projekt_ID = ?", {x.prod}),
              (QList<QVariantList>{{"Buche Menge nach Produktion", "Menge: 3"}}));
    // All 3 move from open to finished.
    EXPECT_EQ(w.Rows("SELECT MengeOffen, MengeFertig FROM projekt WHERE ID = ?", {x.prod}), (QList<QVariantList>{{0, 3}}));
    EXPECT_EQ(Num(w.DB(), "SELECT Status FROM projektpos WHERE ID = ?", {x.posX5}), 5.0);
}

// Builds 2 of the 3 open units, so 2 times 3 leave the stock: 50 - 6 = 44, and 1 unit stays open.
TEST_P(ProjMenge, PartialProductionOfTwo)
{
    TTestResponder r;
    // A partial booking asks for the quantity, with 2 as the answer here, and still needs the
    // confirmation.
    r.ExpectInput(LangConstText(115), "2").ExpectMessage(LangConstText(GetParam()->Typ == 1 ? 142 : 56), mrYes);
    r.ExpectMessage(QStringLiteral("wurde nicht eingelagert"), mrOK);  // the product has no stock row
    EXPECT_EQ(ProjMengeBuche(c, *GetParam(), x.prod, true, {}), TProdResult::Booked);
    EXPECT_EQ(Num(w.DB(), "SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockX}), 44.0);
    // Without an existing stock row the product is not stored and no row is made for it; the rest
    // of the booking is carried out all the same.
    EXPECT_EQ(Num(w.DB(), "SELECT COUNT(*) FROM bauteilkiste WHERE BauteilVariante_ID = ?", {x.varP}), 0.0);
    EXPECT_EQ(Num(w.DB(), "SELECT COUNT(*) FROM historie WHERE Projekt_ID = ?", {x.prod}), 1.0);
    EXPECT_EQ(w.Rows("SELECT MengeOffen, MengeFertig FROM projekt WHERE ID = ?", {x.prod}), (QList<QVariantList>{{1, 2}}));
}

// Each refusal has to come before the first write or be undone completely, which comparing the
// whole database content before and after shows.
TEST_P(ProjMenge, RefusedOrAbortedProductionChangesNothing)
{
    struct Case {
        const char* name;
        bool partial;
        const char* answer;  // partial quantity; nullptr: full
        bool setShort;       // X short: the stock question comes, answered Abort
        int offen;
    } cases[] = {
        {"nothing open", false, nullptr, false, 0},
        {"partial 0", true, "0", false, 3},
        {"partial no number", true, "drei", false, 3},
        {"partial above open", true, "4", false, 3},
        {"abort at the stock question", false, nullptr, true, 3},
    };
    for (const Case& k : cases) {
        // Open quantity and stock are set for each case, so the cases do not depend on one
        // another. A stock of 1 is below the 9 needed and brings up the stock question; 50 is
        // enough.
        WorkshopValue(w.DB(), "UPDATE projekt SET MengeOffen = ? WHERE ID = ?", {k.offen, x.prod});
        WorkshopValue(w.DB(), "UPDATE bauteilkiste SET Menge = ? WHERE ID = ?", {k.setShort ? 1 : 50, x.stockX});
        // Taken after the preparation, so that its own updates do not count as a difference.
        const QString before = Dump(w.DB());
        {
            TTestResponder r;
            if (k.partial) r.ExpectInput(LangConstText(115), QString::fromUtf8(k.answer));
            if (k.setShort) r.ExpectMessage(LangConstText(172), mrAbort);
            else r.ExpectMessage(LangConstText(116), mrOK);
            // Just the fact that nothing was booked is fixed here, not which other result is
            // returned.
            EXPECT_NE(ProjMengeBuche(c, *GetParam(), x.prod, k.partial, {}), TProdResult::Booked) << k.name;
        }
        EXPECT_EQ(Dump(w.DB()), before) << k.name;
    }
}

// Two answers to the same stock question: Ignore takes what is there and stops at 0, Yes books the
// full need and lets the stock go below 0.
TEST_P(ProjMenge, ShortStockIgnoredOrAllowedNegative)
{
    WorkshopValue(w.DB(), "UPDATE bauteilkiste SET Menge = 4 WHERE ID = ?", {x.stockX});
    {
        TTestResponder r;
        r.ExpectMessage(LangConstText(172), mrIgnore);
        r.ExpectMessage(QStringLiteral("fehlen 5 von 9"), mrOK);  // what was left out is told
        EXPECT_EQ(ProjMengeBuche(c, *GetParam(), x.prod, false, {}), TProdResult::Booked);
    }
    // The 4 held are taken and the other 5 of 9 left out; the production still counts as 3
    // finished units.
    EXPECT_EQ(Num(w.DB(), "SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockX}), 0.0);
    // One more open unit needs 3 while the stock stands at 0, so that Yes leads to -3.
    WorkshopValue(w.DB(), "UPDATE projekt SET MengeOffen = 1 WHERE ID = ?", {x.prod});
    {
        TTestResponder r;
        r.ExpectMessage(LangConstText(172), mrYes);
        r.ExpectMessage(QStringLiteral("wurde nicht eingelagert"), mrOK);
        EXPECT_EQ(ProjMengeBuche(c, *GetParam(), x.prod, false, {}), TProdResult::Booked);
    }
    EXPECT_EQ(Num(w.DB(), "SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockX}), -3.0);
    // The finished units add up over both bookings: 3 + 1 = 4.
    EXPECT_EQ(w.Rows("SELECT MengeOffen, MengeFertig FROM projekt WHERE ID = ?", {x.prod}), (QList<QVariantList>{{0, 4}}));
}

// The position needs 2 per unit, 10 for 5 units, with 6 and 8 in two compartments. The preferred
// box gives its 8 without a question. The user's picks give 6 and then 4 of the 8. A cancel takes
// nothing.
TEST_P(ProjMenge, PositionBookingTakesFromTheRowsChosen)
{
    struct Case {
        const char* name;
        bool preferBox;
        QList<qint64> answers;  // rows the user picks, 0 cancels
        double taken;
        // A partial withdrawal writes 4 and a complete one 3; after a cancel the position keeps
        // its status.
        int status;  // written, -1 unchanged
        double y6, y8;
    } cases[] = {
        {"project box preferred", true, {}, 8, 4, 6, 0},
        {"user picks 6 then 8", false, {x.stockY6, x.stockY8}, 10, 3, 0, 4},
        {"user cancels", false, {0}, 0, -1, 6, 8},
    };
    for (const Case& k : cases) {
        // Brings both compartments back to 6 and 8 before each case, as the cases use them up.
        WorkshopValue(w.DB(), "UPDATE bauteilkiste SET Menge = CASE WHEN ID = ? THEN 6 ELSE 8 END WHERE ID IN (?, ?)", {x.stockY6, x.stockY6, x.stockY8});
        WorkshopValue(w.DB(), "UPDATE projektpos SET Status = 1 WHERE ID = ?", {x.posY});
        // The journal is emptied so that the sum at the end of the case holds just this case's
        // bookings.
        WorkshopValue(w.DB(), "DELETE FROM bauteilbewegung", {});
        // Cleared first, because the entry made for the first case would otherwise make the later
        // ones take from the box without asking.
        ProjKisteList().clear();
        if (k.preferBox) ProjKisteList().insert(x.buchung);
        int asked = 0;
        TPosBooking b;
        b.PosID = x.posY;
        b.MengeOffen = 5;
        TTestResponder r;
        if (k.taken == 0) r.ExpectMessage(QStringLiteral("fehlen 10 von 10"), mrOK);  // a cancel books nothing, and says so
        // Stands in for the selection dialog: returns the id of the compartment to take from, or 0
        // to cancel. If it were asked more often than planned, it would cancel too.
        const TPosBookResult res = BookPosition(c, b, [&](const TStockAsk& a, const QList<TStockCand>&) {
            EXPECT_EQ(a.VID, x.varY);
            return asked < k.answers.size() ? k.answers[asked++] : 0;
        });
        // Shows that every planned answer was used, and that in the first case nobody was asked.
        EXPECT_EQ(asked, k.answers.size()) << k.name;
        EXPECT_EQ(res.Taken, k.taken) << k.name;
        EXPECT_EQ(res.Status, k.status) << k.name;
        EXPECT_EQ(Num(w.DB(), "SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockY6}), k.y6) << k.name;
        EXPECT_EQ(Num(w.DB(), "SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockY8}), k.y8) << k.name;
        EXPECT_EQ(Num(w.DB(), "SELECT Status FROM projektpos WHERE ID = ?", {x.posY}), k.status < 0 ? 1 : k.status) << k.name;
        // Withdrawals are journalled as negative changes, so their sum is the quantity taken with
        // the sign turned round; COALESCE gives 0 when there is no row.
        EXPECT_EQ(Num(w.DB(), "SELECT COALESCE(SUM(PMMenge), 0) FROM bauteilbewegung WHERE ProjektPos_ID = ?", {x.posY}), -k.taken) << k.name;
    }
    // More needed than held: nothing is booked, nobody is asked, the shortfall is told.
    WorkshopValue(w.DB(), "UPDATE projekt SET MengeOffen = 9 WHERE ID = ?", {x.buchung});
    TPosBooking b;
    b.PosID = x.posY;
    b.MengeOffen = 9;
    TTestResponder r;
    // 9 units need 18. The cancelled case before left both compartments full, so 6 + 8 = 14 are
    // held and 4 are missing.
    r.ExpectMessage(QStringLiteral("fehlen 4 von 18"), mrOK);
    EXPECT_FALSE(BookPosition(c, b, [](const TStockAsk&, const QList<TStockCand>&) -> qint64 {
        ADD_FAILURE() << "asked";
        return 0;
    }).Booked);
}

TEST_P(ProjMenge, BoxMovesJournalTheRealCompartments)
{
    // Into the owners' box: it has no compartment of V yet.
    EXPECT_EQ(BookIntoBox(c, x.stockVL1, x.boxProjekt, 12, x.check), 10.0);
    // The compartment was created by the booking, so its id has to be looked up by box and
    // variant.
    const qint64 boxRow = WorkshopValue(w.DB(), "SELECT ID FROM bauteilkiste WHERE Kiste_ID = ? AND BauteilVariante_ID = ?",
                                        {x.boxProjekt, x.varV}).toLongLong();
    ASSERT_GT(boxRow, 0);
    // The compartment had 10 of the 12 asked for, so 10 were moved and the new one starts with
    // exactly that.
    EXPECT_EQ(w.Rows("SELECT Menge, Status, Einzel FROM bauteilkiste WHERE ID = ?", {boxRow}), (QList<QVariantList>{{10.0, 0, 0}}));
    // A move writes two journal rows, one for each compartment. The emptied source shows -10 and a
    // remaining 0.
    EXPECT_EQ(Journal(x.stockVL1), (QList<QVariantList>{{-10.0, 0.0, x.check, 0}}));
    EXPECT_EQ(Journal(boxRow), (QList<QVariantList>{{10.0, 10.0, x.check, 0}}));
    // Back out, emptying it: the compartment goes, its journal row names it.
    EXPECT_EQ(BookOutOfBox(c, boxRow, x.stockVL2, 10, x.check, true), 10.0);
    EXPECT_FALSE(WorkshopValue(w.DB(), "SELECT ID FROM bauteilkiste WHERE ID = ?", {boxRow}).isValid());
    // The first row for this compartment is the +10 from the way in, so the withdrawal is the last
    // one. It outlives the compartment it names.
    EXPECT_EQ(Journal(boxRow).last(), (QVariantList{-10.0, 0.0, x.check, 0}));
    // The 5 it held plus the 10 that came back.
    EXPECT_EQ(Num(w.DB(), "SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockVL2}), 15.0);
    // A correction to 0 with deleting journals the compartment itself before it goes.
    EXPECT_EQ(CorrectBoxRow(c, x.stockY8, 0, x.buchung, true), -8.0);
    // The correction is journalled as a difference, 0 - 8 = -8, with the new quantity beside it.
    EXPECT_EQ(Journal(x.stockY8), (QList<QVariantList>{{-8.0, 0.0, x.buchung, 0}}));
    EXPECT_FALSE(WorkshopValue(w.DB(), "SELECT ID FROM bauteilkiste WHERE ID = ?", {x.stockY8}).isValid());
    // Read-only: refused, nothing changed.
    const QString before = Dump(w.DB());
    w.DB().ReadOnly = true;
    EXPECT_ANY_THROW(BookIntoBox(c, x.stockVL2, x.boxProjekt, 1, x.check));
    // Lifted again before the comparison, so the connection is left as the fixture set it up.
    w.DB().ReadOnly = false;
    EXPECT_EQ(Dump(w.DB()), before);
}

// Which compartments count for the check: locked and "do not use" ones
// never, whatever their box; a box without status does; of the assembler
// boxes only the checked owner's own.
TEST_P(ProjMenge, StockCountsByCompartmentAndBoxStatus)
{
    using R = QList<QPair<QString, QVariant>>;
    // A variant of its own with a single compartment of 3, so the stock found is either 3 or
    // nothing and depends on the status values alone.
    const qint64 z = WorkshopInsert(w.DB(), "bauteilvariante", R{{"Bauteil_ID", x.part}, {"Bezeichnung", "MT-Z"}});
    const qint64 box = WorkshopInsert(w.DB(), "kiste", R{{"Bezeichnung", "Statuskiste"}, {"Lagerort", "L1"}});
    const qint64 row = WorkshopInsert(w.DB(), "bauteilkiste", R{{"Bauteil_ID", x.part}, {"BauteilVariante_ID", z}, {"Kiste_ID", box},
                                                                {"Menge", 3}, {"MengeV", 0}, {"Status", 0}});
    // 1 per unit with 2 units open makes the demand of 2 expected in each case.
    WorkshopInsert(w.DB(), "projektpos", R{{"Projekt_ID", x.check}, {"Bezeichnung", "Pos"}, {"Bauteil_ID", x.part},
                                           {"BauteilVariante_ID", z}, {"Menge", 1}, {"Verwandt", 0}});
    // How to read the cases: compartment status 1 or 4 rules it out in whatever box, while 0 and 2
    // count. A box with status 5 counts only as the owner's own, one with 6 not even then, and 7
    // and 8 do not count here either.
    const struct {
        QVariant boxStatus, rowStatus;
        bool ownBox, counts;
    } cases[] = {
        {QVariant(), 0, false, true}, {0, 0, false, true},  {0, 2, false, true},  {QVariant(), 1, false, false},
        {QVariant(), 4, false, false}, {0, 1, false, false}, {0, 4, false, false}, {5, 0, false, false},
        {5, 0, true, true},           {5, 4, true, false},  {6, 0, true, false},  {7, 0, false, false},
        {8, 0, false, false},
    };
    for (const auto& c : cases) {
        const QString name = QStringLiteral("box %1, compartment %2, own %3")
                                 .arg(c.boxStatus.isNull() ? QStringLiteral("NULL") : c.boxStatus.toString(), c.rowStatus.toString())
                                 .arg(c.ownBox);
        WorkshopValue(w.DB(), "UPDATE kiste SET Status = ? WHERE ID = ?", {c.boxStatus, box});
        WorkshopValue(w.DB(), "UPDATE bauteilkiste SET Status = ? WHERE ID = ?", {c.rowStatus, row});
        // Written in every case, with NULL where the box is not the owner's, so that the link of
        // an earlier case does not stay.
        WorkshopValue(w.DB(), "UPDATE projekt SET BKiste_ID = ? WHERE ID = ?", {c.ownBox ? QVariant(box) : QVariant(), x.check});
        const TStockCheck m = Check(x.check);
        const TMengeRow r = MengeRowOf(m.Demand, m.Stock, z);
        EXPECT_EQ(r.PMenge, QVariant(2.0)) << name.toStdString();
        // If its one compartment does not count, the variant has no known stock at all, which is
        // null and not 0.
        EXPECT_EQ(r.LMenge, c.counts ? QVariant(3.0) : QVariant()) << name.toStdString();
    }
}

// The project demand column counts a project's own positions when it has no
// version root (none stored, or 0), and a version its root's positions times
// its own open quantity.
TEST_P(ProjMenge, ProjectDemandOfRootsAndVersions)
{
    // The position of V needs 4 per unit. The root with 2 open gives 8; a version of it with 3
    // open adds 4 times 3 = 12, which makes 20.
    const struct {
        const char* what;
        QVariant rootVersion;
        bool addVersion;
        double sum;
    } cases[] = {
        {"root stored with version 0", 0, false, 8.0},  // 4 per unit, 2 open
        {"root without version", QVariant(), false, 8.0},
        {"root and a version of it with 3 open", QVariant(), true, 8.0 + 12.0},
    };
    for (const auto& k : cases) {
        WorkshopValue(w.DB(), "UPDATE projekt SET ID_ID_Version = ? WHERE ID = ?", {k.rootVersion, x.check});
        // The version gets no positions of its own; its demand comes from the root it points to.
        // It stays in the database, which does no harm as this is the last case.
        if (k.addVersion)
            WorkshopInsert(w.DB(), "projekt", {{"Bezeichnung", "Mengecheck V2"}, {"Typ", GetParam()->Typ}, {"MengeOffen", 3},
                                               {"MengeFertig", 0}, {"ID_ID_Version", x.check}});
        TStockCheck m = Check(x.check);
        auto q = CreateROQuery(c);
        q->SQL.SetText(ResultSQL(m.DemandVariants(), m.Projects, false));
        q->Open();
        ASSERT_TRUE(q->Locate(QStringLiteral("VID"), x.varV)) << k.what;
        EXPECT_EQ(q->FieldByName(QStringLiteral("ProjSum"))->AsFloat(), k.sum) << k.what;
    }
}

// Totals of one variant with and without related variants share its own
// stock: what the first takes, the second cannot count again.
TEST_P(ProjMenge, AvailabilityCountsTheOwnStockOnceForBothTotals)
{
    // 10 + 5 just fits the 15 of V, 10 + 10 does not. For S1 and its group 2 + 6 uses the 8
    // exactly and 2 + 7 is one too many. In the last case 3 + 1 would fit into 8, but the 3 may
    // not use related stock and S1 itself holds 2.
    const struct {
        const char* name;
        qint64 vid;
        double own, related;
        bool isShort;
    } cases[] = {
        {"V holds 15 for 10 + 10", x.varV, 10, 10, true},
        {"V holds 15 for 10 + 5", x.varV, 10, 5, false},
        {"S1 and its group hold 8 for 2 + 6", x.varS1, 2, 6, false},
        {"S1 and its group hold 8 for 2 + 7", x.varS1, 2, 7, true},
        {"S1 holds 2 for 3 of its own", x.varS1, 3, 1, true},
    };
    for (const auto& k : cases) {
        // New entries for each case, since the check writes the stock it found into them.
        std::vector<std::unique_ptr<TPPosMenge>> totals;
        totals.push_back(std::make_unique<TPPosMenge>(x.check, 0, x.part, k.vid, k.own, 0, false));
        totals.push_back(std::make_unique<TPPosMenge>(x.check, 0, x.part, k.vid, k.related, 0, true));
        EXPECT_EQ(ProjMengePruefe(c, totals), k.isShort ? k.vid : 0) << k.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Twins, ProjMenge, ::testing::ValuesIn(MengeTwins), MengeTwinName);

// ---- the dialect SQL on the servers -------------------------------------------

struct MengeServer {
    const char* name;
    // A function and not its result, so that the connection settings are read when a test runs and
    // not while the tests are being registered.
    ServerParams (*params)();
};
// GoogleTest finds this by its name and shows the server in its messages; without it the parameter
// would be printed as raw bytes.
void PrintTo(const MengeServer& s, std::ostream* os) { *os << s.name; }
class ProjMengeServer : public ::testing::TestWithParam<MengeServer> {};

// Takes the statements whose SQL has to hold on each server once through: stock, result list,
// owner list and a production booking. The expected numbers are those of the local workshop.
TEST_P(ProjMengeServer, CheckStatementsOnTheServer)
{
    TServerWorkshop s(GetParam().params(), "menge");
    const TWorkshopMenge x = AddWorkshopMenge(s.DB(), ProjectTwin());
    // Declared after the server workshop, so the global connections are put back before that one
    // is closed.
    MengeContextGuard guard(s.DB());
    TStockCheck m;
    m.Load(&s.DB(), x.check);
    // The owner is handed over directly, as its own root with version 0 and 2 open units, instead
    // of being read from its project row.
    m.Calc(&s.DB(), {{x.check, x.check, 0, 2, {}}}, {"", "L1", "L2"});
    EXPECT_EQ(MengeRowOf(m.Demand, m.Stock, x.varW).LMenge, QVariant(3.0));
    EXPECT_EQ(MengeRowOf(m.Demand, m.Stock, x.varS2).LMengeRest, QVariant(-2.0));
    auto q = CreateROQuery(&s.DB());
    q->SQL.SetText(ResultSQL(m.DemandVariants(), m.Projects, true));
    q->Open();
    ASSERT_TRUE(q->Locate(QStringLiteral("VID"), x.varV));
    EXPECT_EQ(q->FieldByName(QStringLiteral("MengeBestellt"))->AsFloat(), 7.0);
    // 4 per unit times 2 open units.
    EXPECT_EQ(q->FieldByName(QStringLiteral("ProjSum"))->AsFloat(), 8.0);
    // The owner list with its aggregate of the positions' variant texts.
    WorkshopValue(s.DB(), "UPDATE projektpos SET Variante = 'A' WHERE ID = ?", {x.posV});
    WorkshopValue(s.DB(), "UPDATE projektpos SET Variante = 'B' WHERE ID = ?", {x.posW});
    auto p = CreateROQuery(&s.DB());
    // The statement is chosen by the kind of database, so each server runs its own form of it.
    p->SQL.SetText(PPosTestProjSQL(s.DB().Kind()));
    p->ParamByName(QStringLiteral("ParTyp0"))->SetAsInteger(0);
    p->ParamByName(QStringLiteral("ParTyp1"))->SetAsInteger(-1);
    p->Open();
    ASSERT_TRUE(p->Locate(QStringLiteral("ID"), x.check));
    // The order in which a database joins the texts is not fixed, so they are split and sorted
    // before the comparison.
    QStringList all = p->FieldByName(QStringLiteral("VarianteAll"))->AsString().split(QLatin1Char('|'));
    all.sort();
    EXPECT_EQ(all, (QStringList{"A", "B"}));
    // A booking after production on the server.
    TTestResponder r;
    r.ExpectMessage(LangConstText(56), mrYes);
    r.ExpectMessage(QStringLiteral("wurde nicht eingelagert"), mrOK);  // the product has no stock row
    EXPECT_EQ(ProjMengeBuche(&s.DB(), ProjectTwin(), x.prod, false, {}), TProdResult::Booked);
    // The same 50 - 9 = 41 as in the local production test.
    EXPECT_EQ(s.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockX}).toDouble(), 41.0);
}

INSTANTIATE_TEST_SUITE_P(Servers, ProjMengeServer,
                         ::testing::Values(MengeServer{"MariaDB", &MariaDBParams}, MengeServer{"PostgreSQL", &PostgresParams},
                                           MengeServer{"Firebird", &FirebirdParams}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
