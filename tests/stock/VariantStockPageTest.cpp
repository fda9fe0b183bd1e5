// The stock pieces of the variants page, offscreen through the real main
// window: the stock list's panel as the layout left it, the place of its row
// as the hint of the variant's stock, the part's stock sum and the package
// picker.
#include "app/fMain.h"
#include "db/AppContext.h"
#include "extras/fCalculator.h"
#include "parts/PartsPage.h"
#include "parts/fAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "stock/PartStockPage.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// Pointers into the open main window are kept in m, p and s, all taken in SetUp. The order of the
// first two members matters, because id refers to data inside w.
class VariantStockPageTest : public ::testing::Test {
protected:
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TfrmMain* m = nullptr;
    TPartsPage* p = nullptr;
    TPartStockPage* s = nullptr;
    void SetUp() override
    {
        // The place is written before the main window is asked for, so the lists it opens already
        // read it. The other stock row gets none here.
        w.DB().ExecuteDirect("UPDATE bauteilkiste SET LagerNr='F5', LagerPosX=2, LagerPosY=1 WHERE ID=?",
                             {id.stock1N4148A1});
        m = w.Main();
        p = m->Parts;
        s = m->Lager;
        ASSERT_TRUE(s);
    }
    // Goes to the variant first and then shows its tab, which the tests need for an active
    // variants list. A failed ASSERT in here leaves only this helper; the calling test goes on.
    void ShowVariants(qint64 part, qint64 variant)
    {
        p->GotoBauteil(part, variant);
        p->pgBauteil->setCurrentWidget(p->tabBGehause);
        ASSERT_TRUE(p->qBVari->Active());
    }
};

TEST_F(VariantStockPageTest, StockPanelFollowsItsButtonFromTheStartOn)
{
    // The button's first state is read, not assumed. If it starts down, the panel is hidden after
    // the first click, still hidden in the second window and shown again after the last click.
    ShowVariants(id.part1N4148, id.var1N4148SOD80);
    // The panel is shown exactly when the button is down, from the start on.
    const bool down = p->spBVarKiste->isChecked();
    EXPECT_EQ(p->panBVarKiste->isVisible(), down);
    QTest::mouseClick(p->spBVarKiste, Qt::LeftButton);
    EXPECT_EQ(p->spBVarKiste->isChecked(), !down);
    EXPECT_EQ(p->panBVarKiste->isVisible(), !down);
    w.CloseMain();  // the layout file keeps the button's state

    // The new window has its own pages, so m and p are fetched again. Only these two are used from
    // here on.
    m = w.Main();
    p = m->Parts;
    ShowVariants(id.part1N4148, id.var1N4148SOD80);
    EXPECT_EQ(p->spBVarKiste->isChecked(), !down);
    EXPECT_EQ(p->panBVarKiste->isVisible(), !down);
    QTest::mouseClick(p->spBVarKiste, Qt::LeftButton);
    EXPECT_EQ(p->panBVarKiste->isVisible(), down);
}

TEST_F(VariantStockPageTest, HintOfTheVariantsStockNamesThePlaceOfTheListsRow)
{
    ShowVariants(id.part1N4148, id.var1N4148SOD80);
    TDataSet* list = s->qLagerBVar.get();
    ASSERT_TRUE(list->Active());
    ASSERT_TRUE(list->Locate("ID", id.stock1N4148A1));
    // The row itself holds 3, as the calculator test reads it, so 7 is not the quantity of the
    // list's current row. Moving through the list changes the hint.
    EXPECT_EQ(s->edBLMenge->text(), "7");
    // The box's name is followed by LagerNr, LagerPosX and LagerPosY from SetUp, joined by colons:
    // F5, 2 and 1. Box A2 below shows its name alone.
    EXPECT_EQ(s->edBLMenge->toolTip(), "Kiste A1:F5:2:1");
    ASSERT_TRUE(list->Locate("ID", id.stock1N4148A2));
    EXPECT_EQ(s->edBLMenge->toolTip(), "Kiste A2");
    EXPECT_TRUE(s->edBLMenge->isReadOnly());
    // A variant without stock rows: no place.
    ASSERT_TRUE(p->qBVari->Locate("ID", id.var1N4148DO35));
    EXPECT_EQ(s->edBLMenge->toolTip(), QString());
}

TEST_F(VariantStockPageTest, PartsStockSumFollowsPartAndSavedStockRows)
{
    ShowVariants(id.part1N4148, id.var1N4148SOD80);
    EXPECT_EQ(s->lbBLagerSumM->text(), "7");
    ShowVariants(id.partBC547, id.varBC547B);
    EXPECT_EQ(s->lbBLagerSumM->text(), "50");
    ShowVariants(id.part10k, id.var10k);
    // A part whose sum is nothing shows a zero, not an empty label.
    EXPECT_EQ(s->lbBLagerSumM->text(), "0");

    // A row of the DO-35 variant saved on the stock page counts for the part at once.
    ShowVariants(id.part1N4148, id.var1N4148DO35);
    p->pgBauteil->setCurrentWidget(p->tabBKiste);
    QTest::mouseClick(s->spBKNew, Qt::LeftButton);
    // Typing before the dataset is in insert state would not prove that a new row was saved.
    ASSERT_EQ(s->qBKiste->State(), dsInsert);
    s->edBKMenge->setFocus();
    // Selecting everything makes the typed text replace whatever the new row put into the edit.
    s->edBKMenge->selectAll();
    QTest::keyClicks(s->edBKMenge, "2,5");
    QTest::mouseClick(s->spBKSave, Qt::LeftButton);
    // The part had 7 and the new row adds 2,5, which makes 9,5. The database is asked first, then
    // the label, without going to the part again in between.
    EXPECT_DOUBLE_EQ(w.Value("SELECT SUM(Menge) FROM bauteilkiste WHERE Bauteil_ID=?", {id.part1N4148}).toDouble(), 9.5);
    EXPECT_EQ(s->lbBLagerSumM->text(), "9,5");
}

TEST_F(VariantStockPageTest, PackagePickerSetsTheVariantsPackage)
{
    ShowVariants(id.part1N4148, id.var1N4148SOD80);
    ASSERT_TRUE(s->spBLCase->isEnabled());
    TTestResponder r;
    QString caption;
    // The dialog's steps are registered before the click that opens it, because the click does not
    // return while the dialog runs modally.
    r.ExpectModalRun("frmAuswahl", [&](QWidget* d) {
        auto* f = static_cast<TfrmAuswahl*>(d);
        caption = f->windowTitle();
        // The tree item with the text "*" is made current before the package is looked up in the
        // dialog's query.
        for (QTreeWidgetItemIterator it(f->tvTyp); *it; ++it)
            if ((*it)->text(0) == "*") f->tvTyp->setCurrentItem(*it);
        ASSERT_TRUE(f->qryC.Locate("ID", id.caseDO35));
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(s->spBLCase, Qt::LeftButton);
    EXPECT_EQ(caption, "Auswahl Gehäuse");
    // The pick only puts the variant into edit state with the new package. The stored row is
    // checked after the Post below.
    EXPECT_TRUE(p->qBVari->IsEditing());
    EXPECT_EQ(p->qBVari->FieldByName("Gehause_ID")->AsLargeInt(), id.caseDO35);
    EXPECT_EQ(p->cboCase->currentText(), "DO-35");
    p->qBVari->Post();
    EXPECT_EQ(w.Value("SELECT Gehause_ID FROM bauteilvariante WHERE ID=?", {id.var1N4148SOD80}).toLongLong(),
              id.caseDO35);
}

TEST_F(VariantStockPageTest, ArrowKeysInTheVariantsDropDownsChangeNothingWhileBrowsing)
{
    ShowVariants(id.part1N4148, id.var1N4148SOD80);
    ASSERT_FALSE(p->qBVari->IsEditing());
    // The index is compared with its own earlier value, and the field below with the SOD-80
    // package, so a change in either the control or the record would show.
    const int before = p->cboCase->currentIndex();
    p->cboCase->setFocus();
    QTest::keyClick(p->cboCase, Qt::Key_Down);
    EXPECT_EQ(p->cboCase->currentIndex(), before);
    EXPECT_FALSE(p->qBVari->IsEditing());
    EXPECT_EQ(p->qBVari->FieldByName("Gehause_ID")->AsLargeInt(), id.caseSOD80);
}

TEST_F(VariantStockPageTest, CalculatorOpensOnTheRowsQuantityAndLeavesIt)
{
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    p->pgBauteil->setCurrentWidget(p->tabBKiste);
    ASSERT_TRUE(s->qBKiste->Locate("ID", id.stock1N4148A1));
    ASSERT_TRUE(s->spBauteilKisteCalc);
    TTestResponder r;
    QString shown;
    r.ExpectModal("frmCalculator", mrOK, [&](QWidget* d) {
        auto* c = static_cast<TfrmCalculator*>(d);
        shown = c->edDisplay->text();
        // Entering times 2 on a quantity of 3 makes 6, so a result written back to the row would
        // differ from the 3 expected below.
        for (const char* k : {"*", "2", "="}) c->Press(QString::fromUtf8(k));
    });
    QTest::mouseClick(s->spBauteilKisteCalc, Qt::LeftButton);
    r.Verify();
    EXPECT_EQ(shown, "3");
    EXPECT_FALSE(s->qBKiste->IsEditing());
    EXPECT_DOUBLE_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {id.stock1N4148A1}).toDouble(), 3);
}

TEST_F(VariantStockPageTest, QuantitiesAreReadOnlyWhereTheirEditIs)
{
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    p->pgBauteil->setCurrentWidget(p->tabBKiste);
    ASSERT_TRUE(s->qBKiste->Locate("ID", id.stock1N4148A1));
    // Asks the three fields anew at each call, in the order Menge, MengeV, MengeMin, so one
    // comparison shows which of them differs.
    auto fieldsReadOnly = [&] {
        QList<bool> out;
        for (const char* n : {"Menge", "MengeV", "MengeMin"}) out << s->qBKiste->FieldByName(n)->ReadOnly();
        return out;
    };
    EXPECT_FALSE(s->edBKMenge->isReadOnly());
    EXPECT_EQ(fieldsReadOnly(), (QList<bool>{false, false, false}));
    // The mode is switched first and then another row is located, so the edit and the fields are
    // checked after a row change. Switching back below follows the same order.
    AppContext().ReadOnlyMode = true;
    ASSERT_TRUE(s->qBKiste->Locate("ID", id.stock1N4148A2));
    EXPECT_TRUE(s->edBKMenge->isReadOnly());
    EXPECT_EQ(fieldsReadOnly(), (QList<bool>{true, true, true}));
    AppContext().ReadOnlyMode = false;
    ASSERT_TRUE(s->qBKiste->Locate("ID", id.stock1N4148A1));
    EXPECT_EQ(fieldsReadOnly(), (QList<bool>{false, false, false}));
}

}  // namespace
