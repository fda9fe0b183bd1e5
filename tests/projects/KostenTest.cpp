// Costs and their positions of projects and devices: the record rules of the
// shared engine on the workshop fixture, every case on both twins, on SQLite
// and on the MariaDB and PostgreSQL servers where the SQL or the locking differs.
#include "support/TestResponder.h"
#include "support/TestServers.h"
#include "support/Workshop.h"
#include "support/WorkshopKosten.h"

#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "projects/uKosten.h"
#include "projects/uProjekt.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The suites below run each case once per entry. The order here doesn't matter, since the readable
// name comes from the twin's Typ and not from its index.
const TProjTwin* KostenTwins[] = {&ProjectTwin(), &DeviceTwin()};

// GoogleTest puts this into the test name, so it must stay unique per parameter and hold only
// letters, digits and underscores. Typ 1 is the device twin.
std::string KostenTwinName(const ::testing::TestParamInfo<const TProjTwin*>& info)
{
    return info.param->Typ == 1 ? "Devices" : "Projects";
}

// A NULL or missing value also comes back as 0 here. Checks that must tell NULL from 0 call
// WorkshopValue and test isNull instead.
qint64 KostenCount(TZConnection& db, const QString& sql, const QVariantList& v = {}) { return WorkshopValue(db, sql, v).toLongLong(); }

// A second workstation on the same database.
std::unique_ptr<TZConnection> SecondStation(TZConnection& db, const char* name)
{
    // A separate connection has its own transaction, which is what makes the two stations real
    // rivals. The settings have to be in place before Connect. The caller owns the result and must
    // keep it alive longer than the lists opened on it.
    auto c = std::make_unique<TZConnection>(QLatin1String(name));
    c->Protocol = db.Protocol;
    c->HostName = db.HostName;
    c->Port = db.Port;
    c->Database = db.Database;
    c->User = db.User;
    c->Password = db.Password;
    c->Properties = db.Properties;
    c->Connect();
    return c;
}

// The cost lists of one owner, opened on a cost.
struct Costs {
    // Declared before list because the lambda given to list reads it: members are initialised in
    // this order, and DoOpen may ask for the owner. The lambda holds this, so a Costs must stay at
    // the address where it was built.
    qint64 owner;
    TKostList list;
    Costs(TZConnection& db, const TProjTwin& twin, qint64 ownerId)
        : owner(ownerId), list(twin, &db, [this] { return owner; })
    {
        list.DoOpen();
    }
    // Moves to one cost and opens its positions; call it before touching qPos. The ASSERT macros
    // need a function returning void, and a failure leaves only this function, not the calling
    // test.
    void Show(qint64 cost)
    {
        ASSERT_TRUE(list.q->Locate(QStringLiteral("ID"), cost));
        // Has to follow the Locate, so that the positions belong to the cost just found.
        list.PosDoOpen();
        ASSERT_EQ(list.CostID(), cost);
    }
    TField* Pos(const char* n) { return list.qPos->FieldByName(QLatin1String(n)); }
    // Adds a position the way the form would and returns its key. Nr is left to the engine, so
    // callers can check which number it chose.
    qint64 AddPosition(const QString& name, double menge, double preis)
    {
        list.qPos->Append();
        Pos("Bezeichnung")->SetAsString(name);
        Pos("Menge")->SetAsFloat(menge);
        Pos("VPreis")->SetAsFloat(preis);
        list.qPos->Post();
        // Read after Post, when the saved record has its key; the dataset still stands on the new
        // row.
        return Pos("ID")->AsLargeInt();
    }
    // Deletes through DeleteRecord, which asks for confirmation. The responder must exist and know
    // its answer before the call, and Verify fails the test if the question never came.
    void DeletePosition(qint64 id)
    {
        ASSERT_TRUE(list.qPos->Locate(QStringLiteral("ID"), id));
        TTestResponder r;
        r.ExpectMessage("", mrYes);
        DeleteRecord(list.qPos.get());
        r.Verify();
    }
};

// Takes the connection as a parameter so that the SQLite suite and the server suites run the same
// checks. It relies on the fixture: k1 has two positions worth 150 and a 10 % discount, k2 has
// three positions and no discount.
void ExpectTotalsAndNumbers(TZConnection& db, const TProjTwin& twin)
{
    const TWorkshopKosten x = AddWorkshopKosten(db, twin);
    Costs c(db, twin, x.owner);
    c.Show(x.k1);
    // Saving a position writes the cost's total: (100 + 50) less 10 %.
    ASSERT_TRUE(c.list.qPos->Locate(QStringLiteral("ID"), x.p1));
    // Only a text changes, so the 135 below can't come from a new price: it shows that any save of
    // a position recalculates the cost, 150 * 0.9.
    c.list.qPos->Edit();
    c.Pos("Beschreibung")->SetAsString(QStringLiteral("geprüft"));
    c.list.qPos->Post();
    EXPECT_DOUBLE_EQ(WorkshopValue(db, "SELECT GPreis FROM kosten WHERE ID=?", {x.k1}).toDouble(), 135.0);
    // A new position: quantity, price and discount give the line sum.
    c.list.qPos->Append();
    // Defaults of a fresh position: k1 has numbers 1 and 2, so 3 is proposed. The line sum stays
    // NULL until there is a price to calculate with.
    EXPECT_EQ(c.Pos("Nr")->AsLargeInt(), 3);
    EXPECT_EQ(c.Pos("Menge")->AsFloat(), 1.0);
    EXPECT_EQ(c.Pos("Status")->AsInteger(), 0);
    EXPECT_TRUE(c.Pos("VPSum")->IsNull());
    c.Pos("Bezeichnung")->SetAsString(QStringLiteral("Montage"));
    c.Pos("Menge")->SetAsFloat(3);
    c.Pos("VPreis")->SetAsFloat(2.5);
    c.Pos("Rabatt")->SetAsFloat(10);
    // 3 * 2.5 = 7.5, less 10 % = 6.75. The sum is already there before Post, so it follows the
    // field changes and not the save.
    EXPECT_DOUBLE_EQ(c.Pos("VPSum")->AsFloat(), 6.75);
    c.list.qPos->Post();
    // The position's discount and the cost's discount apply one after the other: 150 + 6.75 =
    // 156.75, less 10 % = 141.075.
    EXPECT_DOUBLE_EQ(WorkshopValue(db, "SELECT GPreis FROM kosten WHERE ID=?", {x.k1}).toDouble(), (150 + 6.75) * 0.9);
    // Post writes both the position and the cost's total; the transaction for this must be closed
    // again when it returns.
    EXPECT_FALSE(db.InTransaction());

    // Numbers come from the saved positions; a gap stays.
    c.Show(x.k2);
    // The middle position goes, leaving numbers 1 and 3. It is also the one that the projekteinzel
    // row points to.
    c.DeletePosition(x.q2);
    EXPECT_EQ(KostenCount(db, "SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=?", {x.k2}), 2);
    // Only the link to the deleted position is cleared. The link to the cost, checked next, must
    // survive because the cost still exists.
    EXPECT_TRUE(WorkshopValue(db, "SELECT KostenPos_ID FROM projekteinzel WHERE ID=?", {x.einzel}).isNull());
    EXPECT_EQ(WorkshopValue(db, "SELECT Kosten_ID FROM projekteinzel WHERE ID=?", {x.einzel}).toLongLong(), x.k2);
    EXPECT_DOUBLE_EQ(WorkshopValue(db, "SELECT GPreis FROM kosten WHERE ID=?", {x.k2}).toDouble(), 20.0);
    // The next number is the highest saved one plus one: 3 + 1 = 4. Counting the two remaining
    // rows would give 3 a second time.
    const qint64 four = c.AddPosition(QStringLiteral("Vier"), 1, 1);
    EXPECT_EQ(KostenCount(db, "SELECT Nr FROM kostenpos WHERE ID=?", {four}), 4);
    // Deleting every position leaves a total of 0, not an empty one.
    for (qint64 id : {x.q1, x.q3, four}) c.DeletePosition(id);
    const QVariant total = WorkshopValue(db, "SELECT GPreis FROM kosten WHERE ID=?", {x.k2});
    EXPECT_FALSE(total.isNull());
    EXPECT_DOUBLE_EQ(total.toDouble(), 0.0);
}

// Shows that the number proposed at Append is provisional: it is checked again at Post, when
// another station may have taken it.
void ExpectStationsTakeDistinctPositionNumbers(TZConnection& db, const TProjTwin& twin)
{
    const TWorkshopKosten x = AddWorkshopKosten(db, twin);
    // Declared before b so that it is destroyed after it; b's list works on this connection.
    auto second = SecondStation(db, "KostenStation2");
    Costs a(db, twin, x.owner), b(*second, twin, x.owner);
    a.Show(x.k2);
    b.Show(x.k2);
    // Both stations start a new position before either saves it.
    a.list.qPos->Append();
    b.list.qPos->Append();
    // Each station sees only the three saved positions, so both propose 4.
    EXPECT_EQ(a.Pos("Nr")->AsLargeInt(), 4);
    EXPECT_EQ(b.Pos("Nr")->AsLargeInt(), 4);
    for (Costs* s : {&a, &b}) s->Pos("Bezeichnung")->SetAsString(QStringLiteral("Neu"));
    // The first save takes 4. The second finds it taken and moves on to 5 without an error or a
    // question to the user.
    a.list.qPos->Post();
    b.list.qPos->Post();
    EXPECT_EQ(WorkshopRows(db, "SELECT Nr FROM kostenpos WHERE Kosten_ID=? AND Nr>3 ORDER BY Nr", {x.k2}),
              (QList<QVariantList>{{4}, {5}}));
    // A transaction left open on either side could block the other station's next save.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_FALSE(second->InTransaction());
    // A number the user typed is kept.
    a.list.qPos->Append();
    a.Pos("Bezeichnung")->SetAsString(QStringLiteral("Eigene"));
    // 6 would be next, but a number set by hand is not replaced by the proposal, even if it leaves
    // a gap.
    a.Pos("Nr")->SetAsInteger(20);
    a.list.qPos->Post();
    EXPECT_EQ(KostenCount(db, "SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=? AND Nr=20", {x.k2}), 1);
}

// Deleting a cost treats its dependants in two ways: positions are deleted with it, while rows in
// historie and projekteinzel stay and lose only their links.
void ExpectCostDeleteCascades(TZConnection& db, const TProjTwin& twin)
{
    const TWorkshopKosten x = AddWorkshopKosten(db, twin);
    Costs c(db, twin, x.owner);
    c.Show(x.k2);
    TTestResponder r;
    r.ExpectMessage("", mrYes);
    DeleteRecord(c.list.q.get());
    r.Verify();
    EXPECT_EQ(KostenCount(db, "SELECT COUNT(*) FROM kosten WHERE ID=?", {x.k2}), 0);
    EXPECT_EQ(KostenCount(db, "SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=?", {x.k2}), 0);
    EXPECT_TRUE(WorkshopValue(db, "SELECT Kosten_ID FROM historie WHERE ID=?", {x.hist}).isNull());
    const auto einzel = WorkshopRows(db, "SELECT Kosten_ID, KostenPos_ID FROM projekteinzel WHERE ID=?", {x.einzel});
    // Proves that the row itself was not deleted, and guards the indexing below.
    ASSERT_EQ(einzel.size(), 1);
    EXPECT_TRUE(einzel[0][0].isNull());
    EXPECT_TRUE(einzel[0][1].isNull());
    // The other cost and its positions stay.
    EXPECT_EQ(KostenCount(db, "SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=?", {x.k1}), 2);
}

class Kosten : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    // GoogleTest builds a new fixture object for each test, so the changes one test makes to its
    // workshop are not carried into the next.
    TWorkshop w;
};

TEST_P(Kosten, TotalsAndNumbersFollowSavedPositions) { ExpectTotalsAndNumbers(w.DB(), *GetParam()); }

TEST_P(Kosten, TwoStationsNeverShareAPositionNumber) { ExpectStationsTakeDistinctPositionNumbers(w.DB(), *GetParam()); }

TEST_P(Kosten, DeletingACostDeletesItsPositionsAndUnlinks) { ExpectCostDeleteCascades(w.DB(), *GetParam()); }

// Deleting a cost takes several statements. This makes the one on kosten itself fail and checks
// that deleted positions and cleared links are restored with it.
TEST_P(Kosten, ACostDeleteThatFailsLeavesEverything)
{
    const TWorkshopKosten x = AddWorkshopKosten(w.DB(), *GetParam());
    // The trigger body is SQLite syntax, so this case runs only in the SQLite suite.
    w.DB().ExecuteDirect(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON kosten BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Costs c(w.DB(), *GetParam(), x.owner);
    c.Show(x.k2);
    TTestResponder r;
    r.ExpectMessage("", mrYes);
    EXPECT_THROW(DeleteRecord(c.list.q.get()), EDatabaseError);
    // All three positions and both links must be as before, and the failed delete must not leave
    // its transaction open.
    EXPECT_EQ(KostenCount(w.DB(), "SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=?", {x.k2}), 3);
    EXPECT_EQ(WorkshopValue(w.DB(), "SELECT Kosten_ID FROM historie WHERE ID=?", {x.hist}).toLongLong(), x.k2);
    EXPECT_EQ(WorkshopValue(w.DB(), "SELECT KostenPos_ID FROM projekteinzel WHERE ID=?", {x.einzel}).toLongLong(), x.q2);
    EXPECT_FALSE(w.DB().InTransaction());
}

TEST_P(Kosten, NamesAreUniquePerOwnerAndNewCostsGetDefaults)
{
    const TWorkshopKosten x = AddWorkshopKosten(w.DB(), *GetParam());
    Costs c(w.DB(), *GetParam(), x.owner);
    EXPECT_EQ(c.list.q->RecordCount(), 2);
    // Append fills in the owner, the status and today's offer date before the user types anything.
    c.list.q->Append();
    EXPECT_EQ(c.list.q->FieldByName(QStringLiteral("Projekt_ID"))->AsLargeInt(), x.owner);
    EXPECT_EQ(c.list.q->FieldByName(QStringLiteral("Status"))->AsInteger(), 0);
    EXPECT_EQ(c.list.q->FieldByName(QStringLiteral("DAngebot"))->AsDateTime().date(), QDate::currentDate());
    // This owner already has a cost of that name, so Post must refuse it.
    c.list.q->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("Auftrag Netzteil"));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Bezeichnung existiert bereits"), mrOK);
        // The user has already been told by the message, so the save ends with EAbort, not with a
        // database error.
        EXPECT_THROW(c.list.q->Post(), EAbort);
        r.Verify();
    }
    // The record stays in edit mode with its input, so the user can correct the name and save
    // again, as is done below.
    EXPECT_TRUE(c.list.q->IsEditing());
    // The other owner's name is free here; positions wait until the cost has its key.
    EXPECT_ANY_THROW(c.list.qPos->Append());
    c.list.q->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("Angebot Netzteil 2"));
    c.list.q->Post();
    // Post gives the cost its key, and with it the positions open without a further call.
    EXPECT_GT(c.list.CostID(), 0);
    EXPECT_TRUE(c.list.qPos->Active());
    EXPECT_EQ(KostenCount(w.DB(), "SELECT COUNT(*) FROM kosten WHERE Projekt_ID=?", {x.owner}), 3);
}

TEST_P(Kosten, OrderNumbersComeFromTheirSeries)
{
    const TWorkshopKosten x = AddWorkshopKosten(w.DB(), *GetParam());
    Costs c(w.DB(), *GetParam(), x.owner);
    c.Show(x.k1);
    // Puts the dataset into edit mode and sets the number, but doesn't save the record. The
    // counter in param is written at once: the fixture's 41 becomes 42.
    ASSERT_TRUE(AssignAuftragNr(c.list.q.get(), &w.DB(), TAuftragSerie::Kosten));
    EXPECT_EQ(c.list.q->FieldByName(QStringLiteral("Auftrag"))->AsString(), QStringLiteral("KV000042"));
    EXPECT_EQ(KostenCount(w.DB(), "SELECT ValInt FROM param WHERE ParNr=15"), 42);
    EXPECT_EQ(WorkshopValue(w.DB(), "SELECT ValMemo FROM param WHERE ParNr=15").toString(), QStringLiteral("KV000042"));
    // Cancelled: the number is not given back.
    c.list.q->Cancel();
    // The cancelled record has no number in the database, while the counter stays at 42. The next
    // try therefore gives 43: a gap is accepted, a number issued twice is not.
    EXPECT_TRUE(WorkshopValue(w.DB(), "SELECT Auftrag FROM kosten WHERE ID=?", {x.k1}).isNull());
    ASSERT_TRUE(AssignAuftragNr(c.list.q.get(), &w.DB(), TAuftragSerie::Kosten));
    EXPECT_EQ(c.list.q->FieldByName(QStringLiteral("Auftrag"))->AsString(), QStringLiteral("KV000043"));
    c.list.q->Post();
    // A record that has a number keeps it, and the counter stays.
    EXPECT_FALSE(AssignAuftragNr(c.list.q.get(), &w.DB(), TAuftragSerie::Kosten));
    EXPECT_EQ(KostenCount(w.DB(), "SELECT ValInt FROM param WHERE ParNr=15"), 43);
    // The owner's own series, created with its default format on first use.
    const TAuftragSerie own = GetParam()->Typ == 1 ? TAuftragSerie::Geraet : TAuftragSerie::Projekt;
    // Removes the rows of both owner series, so that NextAuftragNr must create the missing one and
    // start at 1.
    w.DB().ExecuteDirect(QStringLiteral("DELETE FROM param WHERE ParNr IN (16, 21)"));
    EXPECT_EQ(NextAuftragNr(&w.DB(), own), GetParam()->Typ == 1 ? QStringLiteral("G000001") : QStringLiteral("P000001"));
    // The enum value of a series is its ParNr in param, so changing the enum would point it to
    // another row.
    EXPECT_EQ(WorkshopValue(w.DB(), "SELECT ParName FROM param WHERE ParNr=?", {int(own)}).toString(),
              GetParam()->Typ == 1 ? QStringLiteral("GeraetAuftragFormat") : QStringLiteral("ProjektAuftragFormat"));
}

TEST_P(Kosten, ProjectPositionsBecomeCostPositions)
{
    const TWorkshopKosten x = AddWorkshopKosten(w.DB(), *GetParam());
    // The order matters: the second pass works on the positions left by the first. False merges
    // equal parts into one position, true makes a position of each line.
    for (bool single : {false, true}) {
        Costs c(w.DB(), *GetParam(), x.owner);
        c.Show(x.k2);
        TZQuery bom(QStringLiteral("qBom"));
        bom.Connection = &w.DB();
        // Sorted by ID so that b1 is the first line of its part; the merged position is linked to
        // that line.
        bom.SQL.SetText(QStringLiteral("SELECT * FROM projektpos WHERE Projekt_ID=:P ORDER BY ID"));
        bom.ParamByName(QStringLiteral("P"))->SetValue(x.owner);
        bom.Open();
        c.list.TakeProjectPositions(&bom, single);
        // ORDER BY ID keeps the merged position from the first pass at index 0, with the three
        // single ones after it.
        const auto kt = WorkshopRows(w.DB(), "SELECT Menge, VPreis, ArtikelNr, VPSum, ProjektPos_ID FROM kostenpos "
                                             "WHERE Kosten_ID=? AND BauteilVariante_ID=? ORDER BY ID", {x.k2, x.variant});
        if (!single) {
            ASSERT_EQ(kt.size(), 1);
            // The quantities of the merged lines add up to 10, and 10 * 2.5 gives the line sum of
            // 25 checked below.
            EXPECT_DOUBLE_EQ(kt[0][0].toDouble(), 10.0);
            EXPECT_DOUBLE_EQ(kt[0][1].toDouble(), 2.5);  // the variant's price replaces the position's
            EXPECT_EQ(kt[0][2].toString(), QStringLiteral("KT-1-A"));
            EXPECT_DOUBLE_EQ(kt[0][3].toDouble(), 25.0);
            EXPECT_EQ(kt[0][4].toLongLong(), x.b1);
        } else {
            // One new position per line, beside the merged one of the first run.
            ASSERT_EQ(kt.size(), 4);
            EXPECT_EQ(kt[1][4].toLongLong(), x.b1);
            EXPECT_DOUBLE_EQ(kt[2][0].toDouble(), 3.0);
            EXPECT_EQ(kt[3][4].toLongLong(), x.b3);
        }
        // One '0805' position is added per pass: 1 after the first, 2 after the second.
        EXPECT_EQ(KostenCount(w.DB(), "SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=? AND Bezeichnung='0805'", {x.k2}), single ? 2 : 1);
        // The line without any text is not taken; the total follows.
        EXPECT_EQ(KostenCount(w.DB(), "SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=? AND ProjektPos_ID=?", {x.k2, x.b5}), 0);
        // k2 has no discount, so its total must equal the plain sum of its lines.
        EXPECT_DOUBLE_EQ(WorkshopValue(w.DB(), "SELECT GPreis FROM kosten WHERE ID=?", {x.k2}).toDouble(),
                         WorkshopValue(w.DB(), "SELECT SUM(VPSum) FROM kostenpos WHERE Kosten_ID=?", {x.k2}).toDouble());
    }
}

TEST_P(Kosten, RenumberingWritesOnlyChangedNumbersAndPricesFollowTheVariant)
{
    const TWorkshopKosten x = AddWorkshopKosten(w.DB(), *GetParam());
    // The numbers become 1, 5, 9. AendDatum is cleared on all three rows as a marker: where it is
    // filled afterwards, the row was written.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE kostenpos SET Nr=5, AendDatum=NULL WHERE ID=?"), {x.q2});
    w.DB().ExecuteDirect(QStringLiteral("UPDATE kostenpos SET Nr=9, AendDatum=NULL WHERE ID=?"), {x.q3});
    w.DB().ExecuteDirect(QStringLiteral("UPDATE kostenpos SET AendDatum=NULL WHERE ID=?"), {x.q1});
    Costs c(w.DB(), *GetParam(), x.owner);
    c.Show(x.k2);
    c.list.RenumberPositions();
    // q1 already had number 1 and keeps its empty AendDatum; 5 and 9 become 2 and 3 and get a
    // date.
    EXPECT_EQ(WorkshopRows(w.DB(), "SELECT Nr, AendDatum IS NULL FROM kostenpos WHERE Kosten_ID=? ORDER BY ID", {x.k2}),
              (QList<QVariantList>{{1, 1}, {2, 0}, {3, 0}}));
    // A variant without a sales price sets the position's price to 0.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE kostenpos SET Bauteil_ID=?, BauteilVariante_ID=? WHERE ID=?"), {x.part, x.variant, x.q1});
    // The row was changed by direct SQL behind the open dataset, so the positions are loaded again
    // before the prices are refreshed.
    c.list.PosDoOpen(true);
    c.list.RefreshPositionPrices();
    EXPECT_DOUBLE_EQ(WorkshopValue(w.DB(), "SELECT VPSum FROM kostenpos WHERE ID=?", {x.q1}).toDouble(), 2.5);
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET VPreis=NULL WHERE ID=?"), {x.variant});
    c.list.RefreshPositionPrices();
    EXPECT_DOUBLE_EQ(WorkshopValue(w.DB(), "SELECT VPreis FROM kostenpos WHERE ID=?", {x.q1}).toDouble(), 0.0);
}

// Two kinds of reaction are expected: the list operations and AssignAuftragNr quietly do nothing,
// while direct edits and NextAuftragNr throw EReadOnlyError.
TEST_P(Kosten, ReadOnlyModeWritesNothing)
{
    const TWorkshopKosten x = AddWorkshopKosten(w.DB(), *GetParam());
    Costs c(w.DB(), *GetParam(), x.owner);
    c.Show(x.k2);
    const auto before = WorkshopRows(w.DB(), "SELECT ID, Nr, Menge, VPreis FROM kostenpos ORDER BY ID");
    // Switched on only after the fixture is written and the lists are open. Both the connection
    // and the application context carry the mode.
    w.DB().ReadOnly = true;
    AppContext().ReadOnlyMode = true;
    EXPECT_FALSE(AssignAuftragNr(c.list.q.get(), &w.DB(), TAuftragSerie::Kosten));
    c.list.RenumberPositions();
    TZQuery bom(QStringLiteral("qBom"));
    bom.Connection = &w.DB();
    bom.SQL.SetText(QStringLiteral("SELECT * FROM projektpos WHERE Projekt_ID=:P"));
    bom.ParamByName(QStringLiteral("P"))->SetValue(x.owner);
    bom.Open();
    c.list.TakeProjectPositions(&bom, true);
    EXPECT_THROW(c.list.qPos->Edit(), EReadOnlyError);
    EXPECT_THROW(c.list.q->Append(), EReadOnlyError);
    EXPECT_THROW(NextAuftragNr(&w.DB(), TAuftragSerie::Kosten), EReadOnlyError);
    // The context is shared by the tests of this process, so the flag must be reset. The checks
    // above use EXPECT, not ASSERT, so that a failed one still gets here.
    AppContext().ReadOnlyMode = false;
    w.DB().ReadOnly = false;
    EXPECT_EQ(WorkshopRows(w.DB(), "SELECT ID, Nr, Menge, VPreis FROM kostenpos ORDER BY ID"), before);
    // Still the fixture's 41: neither refused call used up a number.
    EXPECT_EQ(KostenCount(w.DB(), "SELECT ValInt FROM param WHERE ParNr=15"), 41);
}

INSTANTIATE_TEST_SUITE_P(Twins, Kosten, ::testing::ValuesIn(KostenTwins), KostenTwinName);

TEST(Wartung, TheNextDateIsOneIntervalAhead)
{
    // Month and year steps end on the last day of a shorter month: 30 November plus M3 is 28
    // February, or the 29th in a leap year. D and T both count days, Y and J years, and a small m
    // works too. A zero, negative or missing count and an unknown letter are invalid.
    const struct {
        const char* intervall;
        QDate from;
        QDate next;  // invalid: the interval is invalid
    } cases[] = {
        {"M3", {2026, 11, 30}, {2027, 2, 28}}, {"M3", {2027, 11, 30}, {2028, 2, 29}}, {"M12", {2026, 5, 17}, {2027, 5, 17}},
        {"Y1", {2028, 2, 29}, {2029, 2, 28}},  {"J2", {2026, 1, 1}, {2028, 1, 1}},    {"M1", {2027, 1, 31}, {2027, 2, 28}},
        {"W2", {2026, 12, 17}, {2026, 12, 31}}, {"D10", {2026, 12, 25}, {2027, 1, 4}}, {"T1", {2026, 12, 31}, {2027, 1, 1}},
        {"m6", {2026, 1, 15}, {2026, 7, 15}},  {"D0", {2026, 1, 1}, {}},              {"X5", {2026, 1, 1}, {}},
        {"M", {2026, 1, 1}, {}},               {"M-1", {2026, 1, 1}, {}},             {"", {2026, 1, 1}, {}},
    };
    for (const auto& c : cases) {
        const auto next = NextWartung(QLatin1String(c.intervall), c.from);
        // The validity check and the calculation must agree on every text, or an accepted interval
        // would give no date.
        EXPECT_EQ(IntervallValid(QLatin1String(c.intervall)), c.next.isValid()) << c.intervall;
        if (c.next.isValid()) {
            // An ASSERT, because the optional is dereferenced next.
            ASSERT_TRUE(next.has_value()) << c.intervall;
            EXPECT_EQ(*next, c.next) << c.intervall << " from " << c.from.toString(Qt::ISODate).toStdString();
        } else {
            EXPECT_FALSE(next.has_value()) << c.intervall;
        }
    }
}

// ---- the servers ------------------------------------------------------------

struct KostenServerTwin {
    const char* name;
    // A function pointer, so the connection settings are fetched when a test runs and not while
    // the test list is built.
    ServerParams (*params)();
    const TProjTwin* twin;
};
// Found by GoogleTest through the argument type; without it a failing parameter would be printed
// as raw bytes.
void PrintTo(const KostenServerTwin& s, std::ostream* os) { *os << s.name; }

class KostenServer : public ::testing::TestWithParam<KostenServerTwin> {};

TEST_P(KostenServer, TotalsNumbersAndDeletesOnTheServer)
{
    {
        // Each block has its own workshop under the same name, gone before the next is created, so
        // the checks don't see each other's rows.
        TServerWorkshop s(GetParam().params(), "kosten");
        ExpectTotalsAndNumbers(s.DB(), *GetParam().twin);
    }
    {
        TServerWorkshop s(GetParam().params(), "kosten");
        ExpectStationsTakeDistinctPositionNumbers(s.DB(), *GetParam().twin);
    }
    {
        TServerWorkshop s(GetParam().params(), "kosten");
        ExpectCostDeleteCascades(s.DB(), *GetParam().twin);
    }
}

// Two workstations as two processes taking offer numbers at the same time; on
// the network servers only, since the embedded Firebird engine lets one process
// at a time open its file.
class KostenServerProcesses : public KostenServer {};

TEST_P(KostenServerProcesses, TwoProcessesNeverShareAnOfferNumber)
{
    TServerWorkshop s(GetParam().params(), "kvnr");
    AddWorkshopKosten(s.DB(), *GetParam().twin);
    constexpr int kEach = 100;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const TZConnection& c = s.DB();
    // Seven lines whose order must match the indexes the worker reads: protocol, host, port, user,
    // password, database, count.
    env.insert(QStringLiteral("VANTO_KVNR_WORKER"), QStringList{c.Protocol, c.HostName, QString::number(c.Port), c.User,
                                                                c.Password, c.Database, QString::number(kEach)}
                                                        .join(QLatin1Char('\n')));
    QList<QProcess*> workers;
    // Both processes are started before either is waited for, so that their runs can overlap.
    for (int i = 0; i < 2; ++i) {
        auto* p = new QProcess;
        p->setProcessEnvironment(env);
        // Starts this same test program again, limited to the worker test. That test is disabled
        // so that normal runs skip it, hence the first argument.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=KostenWorker.DISABLED_TakeOfferNumbers")});
        workers << p;
    }
    QStringList numbers;
    for (QProcess* p : workers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        // GoogleTest writes its own lines to the same output, so only those with the worker's
        // five-character prefix count. Trimming also removes a carriage return.
        for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
            if (line.startsWith("KVNR ")) numbers << QString::fromUtf8(line.mid(5)).trimmed();
        delete p;
    }
    // The list size catches missing numbers, the set size duplicates. The counter must then stand
    // at 41 + 200 = 241, so no number was skipped either.
    EXPECT_EQ(numbers.size(), 2 * kEach);
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), 2 * kEach);
    EXPECT_EQ(s.Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=15")).toLongLong(), 41 + 2 * kEach);
}

const KostenServerTwin kKostenNetworkServers[] = {
        {"MariaDBProjects", &MariaDBParams, &ProjectTwin()},
        {"MariaDBDevices", &MariaDBParams, &DeviceTwin()},
        {"PostgreSQLProjects", &PostgresParams, &ProjectTwin()},
        {"PostgreSQLDevices", &PostgresParams, &DeviceTwin()},
};
const KostenServerTwin kKostenEmbeddedServers[] = {
        {"FirebirdProjects", &FirebirdParams, &ProjectTwin()},
        {"FirebirdDevices", &FirebirdParams, &DeviceTwin()},
};
const auto KostenServerName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Servers, KostenServer, ::testing::ValuesIn(kKostenNetworkServers), KostenServerName);
// Needs a prefix other than "Servers", because the same suite is already instantiated under that
// name.
INSTANTIATE_TEST_SUITE_P(Embedded, KostenServer, ::testing::ValuesIn(kKostenEmbeddedServers), KostenServerName);
INSTANTIATE_TEST_SUITE_P(Servers, KostenServerProcesses, ::testing::ValuesIn(kKostenNetworkServers), KostenServerName);

// The worker of the test above, run only as its child process.
TEST(KostenWorker, DISABLED_TakeOfferNumbers)
{
    const QStringList a = qEnvironmentVariable("VANTO_KVNR_WORKER").split(QLatin1Char('\n'));
    // Without the variable the split gives a single empty entry, so a run by hand stops here
    // before any connection is made.
    ASSERT_EQ(a.size(), 7);
    TZConnection c(QStringLiteral("KVNrWorker"));
    c.Protocol = a[0];
    c.HostName = a[1];
    c.Port = a[2].toInt();
    c.User = a[3];
    c.Password = a[4];
    c.Database = a[5];
    c.Connect();
    for (int i = 0; i < a[6].toInt(); ++i) {
        const QString nr = NextAuftragNr(&c, TAuftragSerie::Kosten);
        std::printf("KVNR %s\n", nr.toUtf8().constData());
    }
    // Pushes out the buffered numbers, which the parent process reads from this output.
    std::fflush(stdout);
    c.Disconnect();
}

}  // namespace
