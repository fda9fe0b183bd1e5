// The stock side lists: which rows they hold (blocked boxes, rows without a
// box, related variants) on every kind, RefreshQLager, and the shared cell colours.
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "stock/uLagerListe.h"
#include "support/Workshop.h"

#include <QDate>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// 1N4148 SOD-80 and DO-35 become one related group; DO-35 gets a row in a
// blocked box and SOD-80 one without a box.
struct SideRows {
    // blocked and noBox are IDs of bauteilkiste rows, while blockedBox is the ID of the kiste row
    // that the first of them lies in.
    qint64 blocked = 0, noBox = 0, blockedBox = 0;
};

// A template because the SQLite and the server workshop are separate types; it needs only their
// DB() and Ids(). The group is written to the variants, not to the stock rows, so a list reaches a
// related row through its variant.
template <class W>
SideRows AddSideRows(W& w)
{
    const auto& ids = w.Ids();
    SideRows r;
    const qint64 group = WorkshopInsert(w.DB(), "bauteilverwandt", {{"Bezeichnung", "1N4148"}});
    w.DB().ExecuteDirect("UPDATE bauteilvariante SET BauteilVerwandt_ID=? WHERE ID IN (?, ?)",
                         {group, ids.var1N4148SOD80, ids.var1N4148DO35});
    w.DB().ExecuteDirect("UPDATE kiste SET Status=0 WHERE Status IS NULL");
    r.blockedBox = WorkshopInsert(w.DB(), "kiste", {{"Bezeichnung", "Sperrlager"}, {"Status", 8}});
    r.blocked = WorkshopInsert(w.DB(), "bauteilkiste", {{"Bauteil_ID", ids.part1N4148},
                                                        {"BauteilVariante_ID", ids.var1N4148DO35},
                                                        {"Kiste_ID", r.blockedBox}, {"Menge", 9}});
    r.noBox = WorkshopInsert(w.DB(), "bauteilkiste", {{"Bauteil_ID", ids.part1N4148},
                                                      {"BauteilVariante_ID", ids.var1N4148SOD80}, {"Menge", 2}});
    return r;
}

// Runs the SQL of one list kind for a variant and returns the row IDs in ascending order, so the
// comparisons don't depend on the order in which a server delivers the rows.
QList<qint64> ListIds(TZConnection& db, TLagerListKind kind, qint64 variant, bool related)
{
    TZReadOnlyQuery q;
    q.Connection = &db;
    q.SQL.SetText(LagerListSQL(kind));
    // The position SQL has its own name for the variant parameter.
    const char* vid = kind == TLagerListKind::Position ? "ParBauteilVariante_ID" : "VID";
    q.ParamByName(QLatin1String(vid))->SetAsInteger(variant);
    // The Variant kind is queried without this parameter, so the related argument has no effect
    // there.
    if (kind != TLagerListKind::Variant) q.ParamByName("ParUseVerwandt")->SetAsInteger(related ? 1 : 0);
    q.Open();
    QList<qint64> ids;
    for (q.First(); !q.Eof(); q.Next()) ids << q.FieldByName("ID")->AsLargeInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Expects a fresh workshop, as AddSideRows inserts its rows again on every call. Since DO-35's
// only stock row lies in the blocked box, each list shows by that one row whether it leaves out
// blocked boxes and whether it follows the group.
template <class W>
void CheckSideLists(W& w)
{
    const auto& ids = w.Ids();
    const SideRows r = AddSideRows(w);
    // Brings the expected IDs into the order ListIds returns.
    auto sorted = [](QList<qint64> l) {
        std::sort(l.begin(), l.end());
        return l;
    };
    const QList<qint64> own = sorted({ids.stock1N4148A1, ids.stock1N4148A2, r.noBox});
    // Position lists: never the blocked box, always the row without a box.
    EXPECT_EQ(ListIds(w.DB(), TLagerListKind::Position, ids.var1N4148SOD80, false), own);
    // The group adds nothing here: DO-35 could only contribute the row in the blocked box.
    EXPECT_EQ(ListIds(w.DB(), TLagerListKind::Position, ids.var1N4148SOD80, true), own);
    // Asked for DO-35, the list gets all three rows through the group, and its own row stays
    // hidden.
    EXPECT_EQ(ListIds(w.DB(), TLagerListKind::Position, ids.var1N4148DO35, true), own);
    EXPECT_TRUE(ListIds(w.DB(), TLagerListKind::Position, ids.var1N4148DO35, false).isEmpty());
    // The variant and box lists show every place, the group only when asked.
    EXPECT_EQ(ListIds(w.DB(), TLagerListKind::Related, ids.var1N4148SOD80, false), own);
    // The same query as a Related list has four rows, the three of SOD-80 and the one in the
    // blocked box.
    EXPECT_EQ(ListIds(w.DB(), TLagerListKind::Related, ids.var1N4148SOD80, true), sorted(own + QList<qint64>{r.blocked}));
    EXPECT_EQ(ListIds(w.DB(), TLagerListKind::Variant, ids.var1N4148DO35, false), QList<qint64>{r.blocked});
    // A variant without a group never gets other variants' rows.
    EXPECT_EQ(ListIds(w.DB(), TLagerListKind::Related, ids.varBC547B, true), QList<qint64>{ids.stockBC547A1});
}

}  // namespace

TEST(LagerListe, BlockedBoxesStayHiddenAndRowsWithoutBoxAreShownOnSQLite)
{
    TWorkshop w;
    CheckSideLists(w);
}

// params is a function pointer, so the connection parameters are fetched when a test runs and not
// when the suite is registered.
struct ListeServer {
    const char* name;
    ServerParams (*params)();
};
class LagerListeServer : public ::testing::TestWithParam<ListeServer> {};

TEST_P(LagerListeServer, BlockedBoxesStayHiddenAndRowsWithoutBoxAreShown)
{
    TServerWorkshop w(GetParam().params(), "lagerliste");
    CheckSideLists(w);
}

// The lambda turns the server name into the test's suffix; GoogleTest needs it to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Servers, LagerListeServer,
                         ::testing::Values(ListeServer{"MariaDB", &MariaDBParams}, ListeServer{"PostgreSQL", &PostgresParams},
                                           ListeServer{"Firebird", &FirebirdParams}),
                         [](const auto& info) { return std::string(info.param.name); });

// Changes the stock behind two open lists and checks which of them RefreshQLager reads again: none
// for 0, the matching one for a variant ID, and also the other one for -1.
TEST(LagerListe, RefreshQLagerReReadsOnlyTheListsOfTheVariant)
{
    TWorkshop w;
    const auto& ids = w.Ids();
    TZReadOnlyQuery a, b;
    for (auto* q : {&a, &b}) {
        q->Connection = &w.DB();
        q->SQL.SetText(LagerListSQL(TLagerListKind::Variant));
    }
    a.ParamByName("VID")->SetAsInteger(ids.var1N4148SOD80);
    b.ParamByName("VID")->SetAsInteger(ids.varBC547B);
    a.Open();
    b.Open();
    // The checks on list a read its current row, so the cursor has to stand on A2. A failed ASSERT
    // leaves the test, which is harmless here because nothing is registered yet.
    ASSERT_TRUE(a.Locate("ID", ids.stock1N4148A2));
    // The registered queries are locals. Up to the unregister calls only EXPECT is used, which
    // doesn't leave the test, so they stay alive while registered.
    RegisterLagerListe(&a);
    RegisterLagerListe(&b);
    // The open lists keep the values they have read: a still shows 4 where the table now holds
    // 104, and b shows 50 instead of 150.
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET Menge=Menge+100");
    RefreshQLager(0);
    EXPECT_DOUBLE_EQ(a.FieldByName("Menge")->AsFloat(), 4);
    RefreshQLager(ids.var1N4148SOD80);
    EXPECT_DOUBLE_EQ(a.FieldByName("Menge")->AsFloat(), 104);  // re-read, still on A2
    EXPECT_EQ(a.FieldByName("ID")->AsLargeInt(), ids.stock1N4148A2);
    // List b holds another variant, so the refresh above has not touched it.
    EXPECT_DOUBLE_EQ(b.FieldByName("Menge")->AsFloat(), 50);
    RefreshQLager(-1);
    EXPECT_DOUBLE_EQ(b.FieldByName("Menge")->AsFloat(), 150);
    UnregisterLagerListe(&a);
    UnregisterLagerListe(&b);
}

// Each case sets only the values its column needs. For MengeMin with a minimum of 3, a quantity of
// 2 gives red, 3 yellow and 4 green; without a minimum, only an own row is coloured. Haltbar
// follows the same pattern with yesterday, today and tomorrow.
TEST(LagerListe, CellColoursAndStatusTexts)
{
    // A fixed day is passed in, so the expiry cases don't depend on the clock.
    const QDate today(2026, 5, 4);
    struct Case {
        const char* column;
        QVariant menge, mengeMin, haltbar, status;
        bool own;
        bool coloured;
        TColor want;
    } cases[] = {
        {"MengeMin", 3, QVariant(), {}, {}, true, true, RGBToColor(223, 255, 223)},
        {"MengeMin", 3, QVariant(), {}, {}, false, false, 0},
        {"MengeMin", 3, 3, {}, {}, false, true, RGBToColor(255, 255, 160)},
        {"MengeMin", 2, 3, {}, {}, true, true, RGBToColor(255, 160, 160)},
        {"MengeMin", 4, 3, {}, {}, true, true, RGBToColor(160, 255, 160)},
        {"Haltbar", {}, {}, today, {}, true, true, RGBToColor(255, 255, 160)},
        {"Haltbar", {}, {}, today.addDays(-1), {}, true, true, RGBToColor(255, 160, 160)},
        {"Haltbar", {}, {}, today.addDays(1), {}, false, true, RGBToColor(160, 255, 160)},
        {"Status", {}, {}, {}, 5, false, true, RGBToColor(0, 128, 128)},
        {"Status", {}, {}, {}, 9, true, true, clBtnFace},
        {"Lagernr", {}, {}, {}, {}, true, true, RGBToColor(223, 255, 223)},
        {"Lagernr", {}, {}, {}, {}, false, false, 0},
    };
    for (const Case& c : cases) {
        TBKisteCell cell;
        cell.column = c.column;
        cell.menge = c.menge;
        cell.mengeMin = c.mengeMin;
        cell.haltbar = c.haltbar;
        cell.status = c.status;
        cell.own = c.own;
        TColor got = 0;
        EXPECT_EQ(BKisteCellColor(cell, today, got), c.coloured) << c.column;
        // Without a colour, only the return value counts; the 0 in want is a filler.
        if (c.coloured) {
            EXPECT_EQ(got, c.want) << c.column;
        }
    }
    // NULL gives an empty text for a stock row but "---" for a box, and a row status without a
    // text of its own, such as 12, appears as its number.
    EXPECT_EQ(BKisteStatusText(QVariant()), "");
    EXPECT_EQ(BKisteStatusText(6), "Menge prüfen");
    EXPECT_EQ(BKisteStatusText(12), "12");
    EXPECT_EQ(KisteStatusText(QVariant()), "---");
    EXPECT_EQ(KisteStatusText(7), "Bestücker Kiste prüfen");
}
