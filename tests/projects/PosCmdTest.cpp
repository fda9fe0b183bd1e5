// Commands on many positions at once: the part of one position given to its
// like positions, and a chosen part set on the listed positions. The rules
// run on both twins; the popup items exist on the project page only.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopPosCmd.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "parts/fAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "projects/ProjPage.h"
#include "projects/uPosCmd.h"
#include "projects/uProjList.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Gives a part to many positions at once and checks which rows change and which must not. PosCmd
// calls the rule functions directly on page->Pos for both twins; PosCmdMenu inherits the same
// fixture and goes through the popup items of the project page. SetUp shows the positions of owner
// x.a, and At then puts the cursor on the position that a command starts from. Results are mostly
// read from the projektpos table, so they do not depend on whether the open list has been
// refreshed.
class PosCmd : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    // Needs both members above it, the database of w and the IDs in x, so the declaration order
    // must stay.
    TWorkshopPosCmdIds k = AddWorkshopPosCmd(w.DB(), *GetParam(), x);
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;

    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        ShowOwner(x.a);
    }
    // Checks that the tree selection has reached the list before the positions tab is shown, since
    // the positions belong to the list's current owner.
    void ShowOwner(qint64 id)
    {
        SelectTwinNode(page, id);
        ASSERT_EQ(page->List->ID(), id);
        page->pgSub->setCurrentWidget(GetParam()->Typ == 1 ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        QApplication::processEvents();
        ASSERT_TRUE(page->Pos->q->Active());
    }
    void At(qint64 pos) { ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), pos)) << pos; }
    // Reads the stored value and not the open dataset, so a write is seen before the list is
    // reopened. The column name is put into the SQL text because a placeholder cannot stand for an
    // identifier; the ID is bound.
    QVariant Col(qint64 pos, const char* column)
    {
        return w.Value(QStringLiteral("SELECT %1 FROM projektpos WHERE ID=?").arg(QLatin1String(column)), {pos});
    }
    // A kept copy is a row of its own that points to its original through ID_ID_Version.
    qint64 Copies(qint64 pos) { return w.Value("SELECT COUNT(*) FROM projektpos WHERE ID_ID_Version=?", {pos}).toLongLong(); }
    // What no command may change: the kept copy, the deleted row, the row with a part, another value.
    void UntouchedRowsKeepNoPart()
    {
        // The indexes follow the order named above: 4 is the kept copy, 5 the deleted row, 7 the
        // one with another value. Row 6 already has a part and is checked by its variant below.
        for (qint64 id : {k.l[4], k.l[5], k.l[7]}) EXPECT_TRUE(Col(id, "Bauteil_ID").isNull()) << id;
        EXPECT_EQ(Col(k.l[6], "BauteilVariante_ID").toLongLong(), x.varPT2);
        EXPECT_EQ(Col(k.l[4], "ProjektVersion_ID").toLongLong(), k.va);
    }
};

TEST_P(PosCmd, ThePartGoesToTheLikePositionsThroughTheVersionRule)
{
    At(k.l[0]);
    const QList<qint64> like = PosLikeWithoutPart(page->Pos);
    EXPECT_EQ(like, (QList<qint64>{k.l[1], k.l[2], k.l[3]}));
    // The return value is the number of positions written, here all three that were passed.
    EXPECT_EQ(PosCopyItemVal(page->Pos, like), 3);
    // The totals are quantity times the unit price of 0.5. For l[1] that is 4 * 0.5 = 2.0; with
    // the row's own 10 % discount it would be 1.8.
    struct {
        qint64 id;
        const char* name;
        double total;
    } const rows[] = {{k.l[1], "C1", 2.0}, {k.l[2], "C0", 1.0}, {k.l[3], "C3", 0.5}};
    for (const auto& r : rows) {
        EXPECT_EQ(Col(r.id, "Bauteil_ID").toLongLong(), x.partPT) << r.name;
        EXPECT_EQ(Col(r.id, "BauteilVariante_ID").toLongLong(), x.varPT1) << r.name;
        EXPECT_EQ(Col(r.id, "Bezeichnung").toString(), QLatin1String(r.name));
        EXPECT_DOUBLE_EQ(Col(r.id, "EPreis").toDouble(), 0.5) << r.name;
        EXPECT_DOUBLE_EQ(Col(r.id, "GPreis").toDouble(), r.total) << r.name;  // no discount, as the Part says
        EXPECT_EQ(Col(r.id, "SMD").toInt(), 1) << r.name;
        EXPECT_EQ(Col(r.id, "Barcode").toString(), QStringLiteral("PT1")) << r.name;
        EXPECT_EQ(Col(r.id, "ArtikelNr").toString(), QStringLiteral("A-1")) << r.name;
    }
    // The versioned row kept its stored state in a copy, without the part.
    EXPECT_TRUE(Col(k.l[3], "ProjektVersion_ID").isNull());
    ASSERT_EQ(Copies(k.l[3]), 1);
    // The count is asserted first, because a missing copy could also read as null and let this
    // check pass for the wrong reason.
    EXPECT_TRUE(w.Value("SELECT Bauteil_ID FROM projektpos WHERE ID_ID_Version=? AND ProjektVersion_ID=?", {k.l[3], k.va}).isNull());
    UntouchedRowsKeepNoPart();
    // Nothing is left for a second run.
    EXPECT_TRUE(PosLikeWithoutPart(page->Pos).isEmpty());
}

TEST_P(PosCmd, NoLikePositionsWithoutPartValueOrPackage)
{
    for (qint64 id : {k.l[1], k.l[7]}) {  // no part of its own
        At(id);
        EXPECT_TRUE(PosLikeWithoutPart(page->Pos).isEmpty()) << id;
    }
    // The update goes past the open dataset, so the list must be reopened to see it, and the
    // cursor set again afterwards.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE projektpos SET Gehause=NULL WHERE ID=?"), {k.l[0]});
    page->Pos->Reopen();
    At(k.l[0]);
    EXPECT_TRUE(PosLikeWithoutPart(page->Pos).isEmpty());
}

TEST_P(PosCmd, APartIsSetOnTheRowsThroughTheVersionRule)
{
    const TWorkshopIds& ids = w.Ids();
    // Four positions are passed but two are written: l[4], the kept copy, and l[5], the deleted
    // row, are skipped even when named directly.
    EXPECT_EQ(PosSetPartAll(page->Pos, {k.l[1], k.l[3], k.l[4], k.l[5]}, ids.part1N4148, ids.var1N4148SOD80), 2);
    for (qint64 id : {k.l[1], k.l[3]}) {
        EXPECT_EQ(Col(id, "Bauteil_ID").toLongLong(), ids.part1N4148) << id;
        EXPECT_EQ(Col(id, "BauteilVariante_ID").toLongLong(), ids.var1N4148SOD80) << id;
        EXPECT_EQ(Col(id, "Bezeichnung").toString(), QStringLiteral("1N4148")) << id;  // the part's name
        EXPECT_EQ(Col(id, "Wert").toString(), QStringLiteral("100n")) << id;         // a value of its own stays
        EXPECT_EQ(Col(id, "Gehause").toString(), QStringLiteral("SOD-80")) << id;
        EXPECT_EQ(Col(id, "SMD").toInt(), 1) << id;
        EXPECT_DOUBLE_EQ(Col(id, "EPreis").toDouble(), 0.02) << id;
    }
    // Four pieces at 0.02 less 10 % give 0.072. Setting a chosen part keeps the row's discount,
    // unlike the copy from a like position. The tolerance absorbs floating-point rounding.
    EXPECT_NEAR(Col(k.l[1], "GPreis").toDouble(), 4 * 0.02 * 0.9, 1e-12);  // with the row's discount
    EXPECT_TRUE(Col(k.l[3], "ProjektVersion_ID").isNull());
    // l[3] belongs to a stored version, so its old state goes into one copy and the live row loses
    // its version mark.
    EXPECT_EQ(Copies(k.l[3]), 1);
    UntouchedRowsKeepNoPart();
    // A variant of another part would mix two parts: nothing is written.
    EXPECT_EQ(PosSetPartAll(page->Pos, {k.l[7]}, ids.partBC547, ids.var1N4148SOD80), 0);
    EXPECT_TRUE(Col(k.l[7], "Bauteil_ID").isNull());
}

TEST_P(PosCmd, AFrozenOwnerKeepsItsPositions)
{
    // Freezes the owner by giving the owner row itself a version. The list is reopened and the
    // owner located again, as OwnerFrozen() must see the new value.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE projekt SET ProjektVersion_ID=? WHERE ID=?"), {k.va, x.a});
    page->List->DoOpen(0);
    ASSERT_TRUE(page->List->q->Locate(QStringLiteral("ID"), x.a));
    ASSERT_TRUE(page->Pos->OwnerFrozen());
    At(k.l[0]);
    EXPECT_TRUE(PosLikeWithoutPart(page->Pos).isEmpty());
    // The target is named explicitly, since the search above returns nothing. Both writing
    // functions therefore have to refuse a frozen owner themselves.
    EXPECT_EQ(PosCopyItemVal(page->Pos, {k.l[1]}), 0);
    EXPECT_EQ(PosSetPartAll(page->Pos, {k.l[1]}, w.Ids().part1N4148, 0), 0);
    EXPECT_TRUE(Col(k.l[1], "Bauteil_ID").isNull());
}

// Covers the tests of PosCmd only; gtest instantiates each fixture class separately, so the
// derived PosCmdMenu needs its own line below.
INSTANTIATE_TEST_SUITE_P(Twins, PosCmd, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return std::string(info.param->Typ == 1 ? "Devices" : "Projects"); });

// The popup items of the project positions.
class PosCmdMenu : public PosCmd {
protected:
    // Sends aboutToShow by hand, so the items get their enabled state without a menu on screen.
    // That state is as old as the last call, so call this again after moving the cursor or
    // changing a mode.
    QMenu* Popup()
    {
        auto* pop = page->posTab->findChild<QMenu*>(QStringLiteral("popPPExp"));
        emit pop->aboutToShow();
        return pop;
    }
};

TEST_P(PosCmdMenu, CopyItemValAsksFirst)
{
    At(k.l[0]);
    Popup();
    ASSERT_TRUE(page->mnCopyItemVal->isEnabled());
    {
        // The first run answers No and must write nothing; the second answers Yes on the same
        // unchanged rows.
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("identische Positionen"), mrNo);
        page->mnCopyItemVal->trigger();
    }
    EXPECT_TRUE(Col(k.l[1], "Bauteil_ID").isNull());
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Sollen alle Positionen"), mrYes);
        page->mnCopyItemVal->trigger();
    }
    EXPECT_EQ(Col(k.l[1], "BauteilVariante_ID").toLongLong(), x.varPT1);
    QApplication::processEvents();  // the queued reopen
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), k.l[2]));
    // Reads the open dataset and not the table, to show that the list itself was refreshed after
    // the command.
    EXPECT_EQ(page->Pos->q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), x.varPT1);
    // Nothing left to copy to, and a row without a part offers nothing.
    At(k.l[0]);
    Popup();
    EXPECT_FALSE(page->mnCopyItemVal->isEnabled());
}

TEST_P(PosCmdMenu, ReadOnlyModeOffersNeitherCommand)
{
    At(k.l[0]);
    // Turns on the filter that the set command needs, so that read-only mode alone can be the
    // reason for its disabled item.
    page->spFilterGeh->click();
    AppContext().ReadOnlyMode = true;
    Popup();
    EXPECT_FALSE(page->mnCopyItemVal->isEnabled());
    EXPECT_FALSE(page->mnSetBauteil->isEnabled());
    {
        TTestResponder r;  // no question, no dialog
        // Calls the commands directly, past the disabled items, so each must check the mode
        // itself. With no answer registered, neither may ask anything.
        page->CopyItemVal();
        page->SetBauteil();
    }
    // The flag lives in the application context and not in the fixture, so it is cleared again
    // here.
    AppContext().ReadOnlyMode = false;
    EXPECT_TRUE(Col(k.l[1], "Bauteil_ID").isNull());
}

TEST_P(PosCmdMenu, SetBauteilChangesTheListedPositions)
{
    const TWorkshopIds& ids = w.Ids();
    At(x.s6);
    Popup();
    EXPECT_FALSE(page->mnSetBauteil->isEnabled());  // only with the related-variant filter
    page->spFilterGeh->click();
    ASSERT_TRUE(page->Pos->Filter.RelatedOn);
    // Taken before the command runs, as the reference for what must change and what must still be
    // listed afterwards.
    const QList<qint64> shown = PosShownIds(page->Pos);
    // With a single listed row, the test could not tell a change of all shown positions from a
    // change of the current one.
    ASSERT_GE(shown.size(), 2);
    Popup();
    ASSERT_TRUE(page->mnSetBauteil->isEnabled());
    {
        TTestResponder r;
        // The callback works on the open dialog before Cancel closes it. The typed search text
        // must survive the cancel, while no position may change.
        r.ExpectModal(QStringLiteral("frmAuswahl"), mrCancel, [](QWidget* d) {
            static_cast<TfrmAuswahl*>(d)->edSuch->setText(QStringLiteral("1N"));
        });
        page->mnSetBauteil->trigger();
    }
    EXPECT_EQ(page->SetBauteilSearch, QStringLiteral("1N"));
    for (qint64 id : shown) EXPECT_NE(Col(id, "Bauteil_ID").toLongLong(), ids.part1N4148) << id;
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("frmAuswahl"), mrOK, [&](QWidget* d) {
            auto* a = static_cast<TfrmAuswahl*>(d);
            EXPECT_EQ(a->edSuch->text(), QStringLiteral("1N"));  // the search of the last run
            EXPECT_EQ(a->BauteilVarianteID, x.varPT2);           // preselected
            EXPECT_EQ(a->windowTitle(), QStringLiteral("Auswahl Bauteil"));
            // Stands for the user's choice: the command takes the part and the variant from these
            // two fields once the dialog ends with OK.
            a->BauteilID = ids.part1N4148;
            a->BauteilVarianteID = ids.var1N4148SOD80;
        });
        page->mnSetBauteil->trigger();
    }
    for (qint64 id : shown) EXPECT_EQ(Col(id, "BauteilVariante_ID").toLongLong(), ids.var1N4148SOD80) << id;
    // A null part converts to 0, so this holds for a position that still has none.
    EXPECT_EQ(Col(x.s2, "Bauteil_ID").toLongLong(), 0);  // not listed, not changed
    // The same positions stay listed, on the row that was current.
    const QList<qint64> after = PosShownIds(page->Pos);
    // Compared as sets because the new part may change the sort order of the list; only the
    // membership has to stay the same.
    EXPECT_EQ(QSet<qint64>(after.begin(), after.end()), QSet<qint64>(shown.begin(), shown.end()));
    EXPECT_EQ(page->Pos->q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), x.s6);
}

// Runs on the project twin alone, since the popup is looked up on the project's positions tab. The
// fixed suffix works for one parameter; a second would need a name of its own.
INSTANTIATE_TEST_SUITE_P(Projects, PosCmdMenu, ::testing::Values(&ProjectTwin()),
                         [](const auto&) { return std::string("Projects"); });

}  // namespace
