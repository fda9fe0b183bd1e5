// The unit price of a position from its variant or its suppliers' tiers, and
// the refresh of all positions that leaves frozen states alone.
#include "support/Workshop.h"

#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "projects/uProjekt.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using R = QList<QPair<QString, QVariant>>;

// Sets up one part with two variants, a second part sold in packs, and a project that owns the
// positions under test. The tests insert positions through Pos, let the price functions work on
// them and compare the prices in the open dataset or in the table. The workshop is declared first
// because the constructor inserts through its connection, and it is still alive when the
// destructor body withdraws the global pointers to it.
struct PriceFixture {
    TWorkshop w;
    qint64 part = 0, partVpe = 0, varTiers = 0, varOwn = 0, owner = 0;
    PriceFixture()
    {
        TZConnection& db = w.DB();
        const qint64 typ = WorkshopInsert(db, "tree_typ", R{{"Bezeichnung", "Preistest"}});
        part = WorkshopInsert(db, "bauteil", R{{"Bezeichnung", "Preistest"}, {"tree_typ_ID", typ}});
        partVpe = WorkshopInsert(db, "bauteil", R{{"Bezeichnung", "Preistest VPE"}, {"tree_typ_ID", typ}});
        varTiers = WorkshopInsert(db, "bauteilvariante", R{{"Bauteil_ID", part}, {"Bezeichnung", "Stufen"}});
        // This variant has a price of its own, 1.5, and below also a supplier price of 9.0, so a
        // result of 1.5 shows which of the two wins.
        varOwn = WorkshopInsert(db, "bauteilvariante", R{{"Bauteil_ID", part}, {"Bezeichnung", "Eigen"}, {"EPreis", 1.5}});
        const qint64 adr = w.Ids().adrReichelt;
        // Quantity 10 appears twice with different prices, so the choice between equal tiers is
        // tested as well.
        for (const auto& [menge, preis] : std::initializer_list<std::pair<int, double>>{{1, 0.10}, {10, 0.08}, {10, 0.07}, {100, 0.05}})
            WorkshopInsert(db, "bauteiladr",
                           R{{"Bauteil_ID", part}, {"BauteilVariante_ID", varTiers}, {"Adr_ID", adr}, {"EPMenge", menge}, {"EPreis", preis}});
        WorkshopInsert(db, "bauteiladr", R{{"Bauteil_ID", part}, {"BauteilVariante_ID", varOwn}, {"Adr_ID", adr},
                                           {"EPMenge", 1}, {"EPreis", 9.0}});
        // 12.0 is the price of a pack of 10, so one piece costs 1.20. The row names no variant,
        // which matches a position without one.
        WorkshopInsert(db, "bauteiladr", R{{"Bauteil_ID", partVpe}, {"Adr_ID", adr}, {"EPMenge", 1}, {"EPreis", 12.0}, {"VPEMenge", 10}});
        owner = WorkshopInsert(db, "projekt", R{{"Bezeichnung", "Preisprojekt"}});
        AppContext().DB = &db;
        SetDefaultConnection(&db);
    }
    ~PriceFixture()
    {
        // Both globals point into this fixture and must be reset before its connection goes.
        AppContext().DB = nullptr;
        SetDefaultConnection(nullptr);
    }
    // Inserts a position of the fixture's project and returns its ID. Columns in extra come on top
    // of the five set here, and a null vid leaves the variant empty.
    qint64 Pos(double menge, qint64 bid, const QVariant& vid, R extra = {})
    {
        extra << qMakePair(QStringLiteral("Projekt_ID"), QVariant(owner)) << qMakePair(QStringLiteral("Bezeichnung"), QVariant("P"))
              << qMakePair(QStringLiteral("Menge"), QVariant(menge)) << qMakePair(QStringLiteral("Bauteil_ID"), QVariant(bid))
              << qMakePair(QStringLiteral("BauteilVariante_ID"), vid);
        return WorkshopInsert(w.DB(), "projektpos", extra);
    }
};

TEST(PosPrice, VariantPriceElseTheFittingTier)
{
    PriceFixture f;
    // The quantity is rounded to a whole number before the total is formed, and a half goes to the
    // even neighbour: 2.5 gives 2 and 0.20, 3.5 gives 4 and 0.40. So 0.4 still gets a unit price
    // of 0.10, but a total of 0.
    const struct {
        const char* name;
        double menge;
        qint64 bid, vid;
        double ep, gp;
    } cases[] = {
        {"7 takes the tier of 1", 7, f.part, f.varTiers, 0.10, 0.70},
        {"10 takes the cheaper tier of 10", 10, f.part, f.varTiers, 0.07, 0.70},
        {"0.4 below every tier takes the smallest", 0.4, f.part, f.varTiers, 0.10, 0.0},
        {"2.5 counts as 2", 2.5, f.part, f.varTiers, 0.10, 0.20},
        {"3.5 counts as 4", 3.5, f.part, f.varTiers, 0.10, 0.40},
        {"the variant's own price wins", 3, f.part, f.varOwn, 1.5, 4.5},
        {"a packing-unit price per piece", 5, f.partVpe, 0, 1.20, 6.0},
    };
    for (const auto& c : cases) {
        const qint64 id = f.Pos(c.menge, c.bid, c.vid ? QVariant(c.vid) : QVariant());
        auto q = CreateQuery(&f.w.DB());
        q->SQL.SetText(QStringLiteral("SELECT * FROM projektpos WHERE ID=:ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        // A changed price leaves the dataset in edit mode, and posting is up to the caller. That
        // makes IsEditing the sign of a change, and the Post below is needed before the second
        // call can show that nothing changed.
        PosGetBauteilEP(q.get());
        EXPECT_TRUE(q->IsEditing()) << c.name;
        EXPECT_NEAR(q->FieldByName(QStringLiteral("EPreis"))->AsFloat(), c.ep, 1e-9) << c.name;
        EXPECT_NEAR(q->FieldByName(QStringLiteral("GPreis"))->AsFloat(), c.gp, 1e-9) << c.name;
        q->Post();
        // The same price again leaves the row alone.
        PosGetBauteilEP(q.get());
        EXPECT_FALSE(q->IsEditing()) << c.name;
    }
    // Without a part the prices go.
    const qint64 none = f.Pos(2, 0, QVariant(), R{{"EPreis", 3.0}, {"GPreis", 6.0}});
    auto q = CreateQuery(&f.w.DB());
    q->SQL.SetText(QStringLiteral("SELECT * FROM projektpos WHERE ID=:ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(none);
    q->Open();
    PosGetBauteilEP(q.get());
    EXPECT_TRUE(q->FieldByName(QStringLiteral("EPreis"))->IsNull());
    EXPECT_TRUE(q->FieldByName(QStringLiteral("GPreis"))->IsNull());
}

TEST(PosPrice, RefreshChangesOpenRowsAlsoAfterAVersion)
{
    PriceFixture f;
    const qint64 open = f.Pos(7, f.part, f.varTiers);
    // Stamped by version 3 and open again (the project was unlocked): it takes the price too.
    const qint64 stamped = f.Pos(7, f.part, f.varTiers, R{{"EPreis", 5.0}, {"ProjektVersion_ID", 3}});
    // ID_ID_Version ties this row to the open one as its frozen copy. That link sets it apart from
    // the stamped row above, which carries a version too but no link, and is refreshed.
    const qint64 copy = f.Pos(7, f.part, f.varTiers, R{{"EPreis", 5.0}, {"ID_ID_Version", open}, {"ProjektVersion_ID", 2}});
    const qint64 deleted = f.Pos(7, f.part, f.varTiers, R{{"EPreis", 5.0}, {"Geloescht", 1}});
    // The result counts the changed rows, here open and stamped. For quantity 7 both get the tier
    // of 1, 0.10.
    EXPECT_EQ(PosRefreshPrices(&f.w.DB(), f.owner), 2);
    for (qint64 id : {open, stamped}) EXPECT_NEAR(f.w.Value("SELECT EPreis FROM projektpos WHERE ID=?", {id}).toDouble(), 0.10, 1e-9);
    for (qint64 id : {copy, deleted}) EXPECT_DOUBLE_EQ(f.w.Value("SELECT EPreis FROM projektpos WHERE ID=?", {id}).toDouble(), 5.0);
    // A frozen project keeps every price.
    const qint64 cheap = f.Pos(7, f.part, f.varTiers, R{{"EPreis", 5.0}});
    // The version on the project itself freezes it. The position was inserted before with 5.0, a
    // price the refresh would otherwise replace by 0.10.
    QSqlQuery(f.w.DB().Handle()).exec(QStringLiteral("UPDATE projekt SET ProjektVersion_ID=3 WHERE ID=%1").arg(f.owner));
    EXPECT_EQ(PosRefreshPrices(&f.w.DB(), f.owner), 0);
    EXPECT_DOUBLE_EQ(f.w.Value("SELECT EPreis FROM projektpos WHERE ID=?", {cheap}).toDouble(), 5.0);
}

}  // namespace

namespace {

TEST(PosPrice, ChoosingAPartTakesItsOnlyVariant)
{
    PriceFixture f;
    const TWorkshopIds& ids = f.w.Ids();
    // Name and value are both "P", the condition under which the value follows a new part name.
    const qint64 id = f.Pos(2, 0, QVariant(), R{{"Wert", "P"}});  // the value is the name "P"
    auto q = CreateQuery(&f.w.DB());
    q->SQL.SetText(QStringLiteral("SELECT * FROM projektpos WHERE ID=:ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    // One variant: taken with its price and data; the value followed the name, then the variant's name.
    EXPECT_EQ(PosSetPart(q.get(), ids.part10k, QStringLiteral("10k")), ids.var10k);
    EXPECT_EQ(q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), ids.var10k);
    EXPECT_EQ(q->FieldByName(QStringLiteral("Wert"))->AsString(), QStringLiteral("10k 0805 1%"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("Gehause"))->AsString(), QStringLiteral("0805"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("Bezeichnung"))->AsString(), QStringLiteral("10k"));
    q->Post();
    // Two variants: the choice is left to the user; a value of its own stays.
    q->Edit();
    q->FieldByName(QStringLiteral("Wert"))->SetAsString(QStringLiteral("100n"));
    // The return value is the variant chosen, so 0 says that none was taken. The variant of the
    // earlier part must go as well, or the row would pair it with the wrong part.
    EXPECT_EQ(PosSetPart(q.get(), ids.partBC547, QStringLiteral("BC547")), 0);
    EXPECT_TRUE(q->FieldByName(QStringLiteral("BauteilVariante_ID"))->IsNull());
    EXPECT_EQ(q->FieldByName(QStringLiteral("Wert"))->AsString(), QStringLiteral("100n"));
    // Choosing the variant by hand also fetches the price, so no separate price call is needed.
    PosSetVariant(q.get(), ids.varBC547B);
    EXPECT_EQ(q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), ids.varBC547B);
    EXPECT_NEAR(q->FieldByName(QStringLiteral("EPreis"))->AsFloat(), 0.04, 1e-9);  // the supplier's tier
    // No part: neither part nor variant.
    PosSetPart(q.get(), 0, QString());
    EXPECT_TRUE(q->FieldByName(QStringLiteral("Bauteil_ID"))->IsNull());
    EXPECT_TRUE(q->FieldByName(QStringLiteral("BauteilVariante_ID"))->IsNull());
}

}  // namespace
