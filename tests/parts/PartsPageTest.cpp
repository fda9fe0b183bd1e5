// The parts page of the real main window offscreen on the workshop, driven
// through its controls.
#include "support/QtPrinters.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"
#include "support/WorkshopEinzel.h"

#include "app/fMain.h"
#include "common/GridSort.h"
#include "db/QueryFactory.h"
#include "parts/PartsPage.h"
#include "extras/fCalculator.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "stock/PartStockPage.h"
#include "support/PartSheets.h"

#include <QApplication>
#include <QAction>
#include <QHeaderView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Clicks, typed keys and record moves on the parts page are checked for their effect in three
// places: the datasets, the widgets that show them, and the database rows read back by SQL.
// GoogleTest builds a new fixture for each test, whose workshop supplies the main window and the
// ids of the sample rows. A test typically calls GotoBauteil to stand on a known part and variant,
// acts on a control, then compares. Dialogs have to be announced to a TTestResponder before the
// click that raises them. Searches under the filter answer after a pause, so those checks wait
// instead of reading at once.
QStringList PageNames(TDataSet* ds)
{
    QStringList names;
    // The walk ends at Eof, so the bookmark taken first brings the caller's row back. For qBauteil
    // a moved cursor counts as a change of part, which would load other variants and lists in the
    // middle of a check.
    const TBookmark b = ds->GetBookmark();
    for (ds->First(); !ds->Eof(); ds->Next()) names << ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    if (ds->BookmarkValid(b)) ds->GotoBookmark(b);
    return names;
}

// Reads the plain value of the current record, the name unless told otherwise. Checks on formatted
// output, such as "6 (Rest 1)" for ProjSum, go through DisplayText instead.
QString Current(TDataSet* ds, const char* field = "Bezeichnung")
{
    return ds->FieldByName(QLatin1String(field))->AsString();
}

// Because the fixture is built anew for each test, a part deleted or renamed in one test is back
// in the next. m and p are only borrowed from the window that w hands out; nothing here deletes
// them.
class PartsPageTest : public ::testing::Test {
protected:
    TWorkshop w;
    TfrmMain* m = nullptr;
    TPartsPage* p = nullptr;
    // Bound to w's own ids, so it has to stay declared below w: members are initialised in the
    // order of their declaration.
    const TWorkshopIds& id = w.Ids();
    // A failed ASSERT in SetUp keeps GoogleTest from running the test body, so no test starts on a
    // part list that is not open.
    void SetUp() override
    {
        m = w.Main();
        p = m->Parts;
        ASSERT_TRUE(p->qBauteil->Active());
    }
    // indexOf gives -1 for a widget that is not a page, and isTabVisible answers false to that. A
    // false result therefore covers a removed page as well as a hidden one.
    bool TabShown(QWidget* tab) const { return p->pgBauteil->isTabVisible(p->pgBauteil->indexOf(tab)); }
    // The box is cleared first, so the text replaces the last search instead of growing it. The
    // keys then arrive one by one, and the page sees each prefix on the way: "b", "bc", "bc5".
    void TypeSearch(const QString& text)
    {
        p->edSchnellsuche->clear();
        QTest::keyClicks(p->edSchnellsuche, text);
    }
};

TEST_F(PartsPageTest, StartsWithTheListOpenAndNamesItsSubPages)
{
    EXPECT_EQ(p->qBauteil->RecordCount(), 5);
    // The grid's rows must match the records one to one; tests further down turn RecNo() - 1 into
    // a model row and rely on it.
    EXPECT_EQ(p->grdBauteil->model()->rowCount(), 5);
    QStringList captions;
    // count() includes hidden tabs, so the captions are compared for the complete set of pages in
    // tab order, whatever the current part hides.
    for (int i = 0; i < p->pgBauteil->count(); ++i) captions << p->pgBauteil->tabText(i);
    EXPECT_EQ(captions, (QStringList{"Bauteil", "Gehäuse/Variante", "Kiste/Lager", "Lieferanten", "Bestellungen",
                                     "Projekte", "Lagerbewegung"}));
    EXPECT_EQ(p->spFilterBauteil->text(), QStringLiteral("Y"));
    EXPECT_EQ(p->spFilterBauteil->toolTip(), QStringLiteral("Filter auf Bauteil"));
    EXPECT_EQ(p->edSchnellsuche->toolTip(), QStringLiteral("Schnellsuche"));
    // The variants of the first part are read, the later lists only when shown.
    EXPECT_FALSE(PartOrdersOf(m)->qBBestell->Active());
    EXPECT_FALSE(m->Lager->qBBew->Active());
}

// One search box with two modes, chosen by spFilterBauteil: unchecked it moves the cursor and
// leaves the 5 rows alone, checked it limits the rows.
TEST_F(PartsPageTest, QuickSearchLocatesAndFilters)
{
    // Filter up: typing locates, without case.
    TypeSearch(QStringLiteral("bc5"));
    EXPECT_EQ(Current(p->qBauteil.get()), QStringLiteral("BC547"));
    EXPECT_EQ(p->qBauteil->RecordCount(), 5);

    // Filter down: the list holds what begins with the text, after the pause.
    QTest::mouseClick(p->spFilterBauteil, Qt::LeftButton);
    TypeSearch(QStringLiteral("1N4"));
    // S1N4 contains the text but does not begin with it, so one row is left. Active() is asked
    // before the names are walked, so a moment in which the query is closed counts as "not yet".
    ASSERT_TRUE(WaitUntil([&] { return p->qBauteil->Active() && PageNames(p->qBauteil.get()) == QStringList{"1N4148"}; }, 3000))
        << PageNames(p->qBauteil.get()).join(QLatin1Char(',')).toStdString();

    // "*" in front finds the text anywhere.
    TypeSearch(QStringLiteral("*1N4"));
    ASSERT_TRUE(WaitUntil([&] { return PageNames(p->qBauteil.get()).size() == 2; }, 3000));
    EXPECT_EQ(PageNames(p->qBauteil.get()), (QStringList{"1N4148", "S1N4"}));

    // Digits also find the part with that ID.
    const QString idText = QString::number(id.partBestueckung);
    // Only the presence of the part is checked, not the number of rows, since the digits of an id
    // may also occur in the names of other parts.
    TypeSearch(idText);
    ASSERT_TRUE(WaitUntil([&] { return PageNames(p->qBauteil.get()).contains(QStringLiteral("Bestückung")); }, 3000));

    // "**" shows every part; Enter puts the filter up again.
    TypeSearch(QStringLiteral("**"));
    ASSERT_TRUE(WaitUntil([&] { return p->qBauteil->RecordCount() == 5; }, 3000));
    TypeSearch(QStringLiteral("S1"));
    // Return comes straight after the typing, with no wait for the pause. The filter button must
    // already be up and the 5 rows back when the key call returns, so "S1" does not stay behind as
    // a filter.
    QTest::keyClick(p->edSchnellsuche, Qt::Key_Return);
    EXPECT_FALSE(p->spFilterBauteil->isChecked());
    EXPECT_EQ(p->qBauteil->RecordCount(), 5);
}

TEST_F(PartsPageTest, GotoBauteilClearsTheFilterAndShowsTheVariant)
{
    // The list is narrowed to BC547 on purpose: the part jumped to next is then not among the
    // rows, and the jump can reach it only by lifting the filter.
    QTest::mouseClick(p->spFilterBauteil, Qt::LeftButton);
    TypeSearch(QStringLiteral("BC"));
    ASSERT_TRUE(WaitUntil([&] { return PageNames(p->qBauteil.get()) == QStringList{"BC547"}; }, 3000));

    // The ids go from part to variant to stock row, and each must end up as the current record of
    // its own dataset. Naming a variant also turns to the variants page.
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80, id.stock1N4148A2);
    EXPECT_FALSE(p->spFilterBauteil->isChecked());
    EXPECT_EQ(Current(p->qBauteil.get()), QStringLiteral("1N4148"));
    EXPECT_EQ(p->pgBauteil->currentWidget(), p->tabBGehause);
    EXPECT_EQ(Current(p->qBVari.get()), QStringLiteral("1N4148 SOD-80"));
    EXPECT_EQ(m->Lager->qBKiste->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.stock1N4148A2);

    // The sums, with the demand shown against the stock.
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("Menge"))->DisplayText(), QStringLiteral("7"));
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("BestellSum"))->DisplayText(), QStringLiteral("5"));
    // The bracket sets the stock against the demand: 7 in stock less 6 for projects leaves 1. The
    // 5 on order are not counted in, or the rest would be 6.
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ProjSum"))->DisplayText(), QStringLiteral("6 (Rest 1)"));
    // The index into spBLagerS is the status code itself: button 0 is down for status 0, and a
    // click on button 7 stores 7 in StatusButtonsAndNewVariantDefaults.
    EXPECT_TRUE(p->spBLagerS[0]->isChecked());
    EXPECT_EQ(p->cboCase->currentText(), QStringLiteral("SOD-80"));
    EXPECT_EQ(p->cboAdrLG->currentText(), QStringLiteral("Vishay"));

    // A variant of another part leaves the part's variants page without a jump.
    p->GotoBauteil(id.partBC547, id.var1N4148DO35, 0);
    // The part id wins over a variant id that does not belong to it. The variant list holds
    // BC547's own variants and stands on BC547B, the first of them.
    EXPECT_EQ(Current(p->qBauteil.get()), QStringLiteral("BC547"));
    EXPECT_EQ(Current(p->qBVari.get()), QStringLiteral("BC547B"));
}

// Visits a work-time part and then one with stock, because the tabs follow the current part:
// hiding them must be undone by the next part that needs them.
TEST_F(PartsPageTest, WorkTimeHidesStockAndSupplierPages)
{
    p->GotoBauteil(id.partBestueckung, id.varBestueckung);
    EXPECT_FALSE(TabShown(p->tabBKiste));
    EXPECT_FALSE(TabShown(p->tabBLief));
    // The orders page stays visible for work time although the order button of the variants page
    // is disabled; the two are decided separately.
    EXPECT_TRUE(TabShown(p->tabBBestell));
    EXPECT_FALSE(p->btnBestellBauteil2->isEnabled());
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    EXPECT_TRUE(TabShown(p->tabBKiste));
    EXPECT_TRUE(TabShown(p->tabBLief));
    EXPECT_TRUE(p->btnBestellBauteil2->isEnabled());
}

TEST_F(PartsPageTest, SubPagesLoadTheirListsForTheShownPart)
{
    // The lists open on the current variant: the one with the orders and positions.
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    // Going to the part must not open the orders by itself. Without this check the next one could
    // not show that turning to the page is what opens them.
    EXPECT_FALSE(PartOrdersOf(m)->qBBestell->Active());
    p->pgBauteil->setCurrentWidget(p->tabBBestell);
    ASSERT_TRUE(PartOrdersOf(m)->qBBestell->Active());
    EXPECT_EQ(PartOrdersOf(m)->qBBestell->RecordCount(), 3);
    // The variant column reads the text cache: name, article number, package.
    EXPECT_EQ(PartOrdersOf(m)->qBBestell->FieldByName(QStringLiteral("BauteilVariante_ID"))->DisplayText(),
              QStringLiteral("1N4148 SOD-80 (1N4148-GS08) / SOD-80"));
    p->pgBauteil->setCurrentWidget(p->tabBProjekt);
    ASSERT_TRUE(PartProjectsOf(m)->qBProjekt->Active());
    EXPECT_EQ(PartProjectsOf(m)->qBProjekt->RecordCount(), 2);
    // The same id column reads differently on the two pages: the projects page gives the bare
    // variant name, the orders page adds article number and package.
    EXPECT_EQ(PartProjectsOf(m)->qBProjekt->FieldByName(QStringLiteral("BauteilVariante_ID"))->DisplayText(), QStringLiteral("1N4148 SOD-80"));
    // The journal opens filtered on the current variant: the one with the movement.
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    p->pgBauteil->setCurrentWidget(p->tabBBeweg);
    ASSERT_TRUE(m->Lager->qBBew->Active());
    EXPECT_EQ(m->Lager->qBBew->RecordCount(), 1);

    EXPECT_EQ(PartOrdersOf(m)->qBBestell->FieldByName(QStringLiteral("Bauteil_ID"))->DisplayText(), QStringLiteral("1N4148"));

    // A variant post empties the text caches: the next read shows the new name.
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    // The edit goes through the dataset and not through SQL, since the post of qBVari is what has
    // to empty the cached texts.
    p->qBVari->Edit();
    p->qBVari->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("1N4148 MiniMELF"));
    p->qBVari->Post();
    // Closing the orders by hand forces a new read when the page is shown. Only then does the
    // variant column ask for its text again and show whether the old name was still cached.
    PartOrdersOf(m)->qBBestell->Close();
    p->pgBauteil->setCurrentWidget(p->tabBBestell);
    ASSERT_TRUE(PartOrdersOf(m)->qBBestell->Active());
    // Only the name part of the text has changed; the article number and the package are the same
    // as before the post.
    EXPECT_EQ(PartOrdersOf(m)->qBBestell->FieldByName(QStringLiteral("BauteilVariante_ID"))->DisplayText(),
              QStringLiteral("1N4148 MiniMELF (1N4148-GS08) / SOD-80"));
    p->pgBauteil->setCurrentWidget(p->tabBBeweg);

    // Another part while a list page is shown reloads that list.
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), id.partBC547));
    EXPECT_EQ(m->Lager->qBBew->RecordCount(), 0);
    p->pgBauteil->setCurrentWidget(p->tabBBestell);
    EXPECT_EQ(PartOrdersOf(m)->qBBestell->RecordCount(), 1);
}

// Tells a read from no read by the Tag of qBVari, which holds the id of the part whose variants
// were loaded last.
TEST_F(PartsPageTest, VariantsLoadOnlyWhenTheirPageIsShown)
{
    // Variant id 0 means no particular variant, and the page then stays on the part's record
    // instead of turning to the variants.
    p->GotoBauteil(id.part1N4148, 0);
    ASSERT_EQ(p->pgBauteil->currentWidget(), p->tabBBauteil);
    const int before = p->qBVari->Tag;
    p->grdBauteil->setFocus();
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), id.partBC547));
    EXPECT_EQ(p->qBVari->Tag, before);  // the record page shows no variants: nothing read
    // The tab is clicked at the centre of its rectangle, so the page change runs the way a user
    // causes it and not through a setter.
    QTest::mouseClick(p->pgBauteil->tabBar(), Qt::LeftButton, {},
                      p->pgBauteil->tabBar()->tabRect(p->pgBauteil->indexOf(p->tabBGehause)).center());
    ASSERT_EQ(p->pgBauteil->currentWidget(), p->tabBGehause);
    // The variants are read for the part that is current now, although the cursor had moved to it
    // while their page was hidden.
    EXPECT_EQ(p->qBVari->Tag, int(id.partBC547));
    EXPECT_EQ(PageNames(p->qBVari.get()), (QStringList{"BC547B", "BC847B"}));
    // On the variants page the list follows the part at once.
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), id.part10k));
    EXPECT_EQ(PageNames(p->qBVari.get()), QStringList{"10k 0805 1%"});
}

// The row must be posted before the cursor leaves it; otherwise the move would drop the typed text
// or carry it to the wrong part.
TEST_F(PartsPageTest, MovingToAnotherPartSavesThePendingEdit)
{
    p->GotoBauteil(id.part10k, 0);
    p->dbedBautInfo->setFocus();
    // With the old text selected, the first key replaces it. Without this the typed text would be
    // added to what is already in the field.
    p->dbedBautInfo->selectAll();
    QTest::keyClicks(p->dbedBautInfo, QStringLiteral("Duennschicht 0,1%"));
    // Typing alone puts the dataset into edit and enables the save button; no button has been
    // pressed so far.
    EXPECT_EQ(p->qBauteil->State(), dsEdit);
    EXPECT_TRUE(p->spBSave->isEnabled());
    p->grdBauteil->setFocus();
    // Key_Down has to find a next row. If the sample parts change so that 10k is the last one,
    // nothing moves and the pending edit stays open.
    QTest::keyClick(p->grdBauteil, Qt::Key_Down);
    EXPECT_EQ(p->qBauteil->State(), dsBrowse);
    // Read by SQL and not from the dataset, so text that lives only in the edit buffer fails the
    // check.
    EXPECT_EQ(w.Value("SELECT Info FROM bauteil WHERE ID=?", {id.part10k}).toString(), QStringLiteral("Duennschicht 0,1%"));
    EXPECT_FALSE(p->spBSave->isEnabled());
}

TEST_F(PartsPageTest, StatusButtonsAndNewVariantDefaults)
{
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    // The status button only changes the field and leaves the variant in edit; the value reaches
    // the table with the click on the save button.
    QTest::mouseClick(p->spBLagerS[7], Qt::LeftButton);
    EXPECT_EQ(p->qBVari->State(), dsEdit);
    QTest::mouseClick(p->spBSave1, Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT Status FROM bauteilvariante WHERE ID=?", {id.var1N4148SOD80}).toInt(), 7);
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("Status"))->DisplayText(), QStringLiteral("gesperrt"));
    EXPECT_FALSE(p->btnBestellBauteil2->isEnabled());  // a blocked variant is not ordered
    // The list's own sums survive the post; the columns it does not carry too.
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ProjSum"))->DisplayText(), QStringLiteral("6 (Rest 1)"));
    EXPECT_EQ(w.Value("SELECT Store FROM bauteilvariante WHERE ID=?", {id.var1N4148SOD80}).toInt(), 17);

    // A new variant takes the defaults of the part's type node.
    QTest::mouseClick(p->spBNew1, Qt::LeftButton);
    ASSERT_EQ(p->qBVari->State(), dsInsert);
    EXPECT_EQ(Current(p->qBVari.get(), "Library"), QStringLiteral("Diode"));
    EXPECT_EQ(Current(p->qBVari.get(), "BezKurz"), QStringLiteral("D"));
    p->dbedBautVarBez->setFocus();
    QTest::keyClicks(p->dbedBautVarBez, QStringLiteral("1N4148 SOT-23"));
    QTest::mouseClick(p->spBSave1, Qt::LeftButton);
    ASSERT_EQ(p->qBVari->State(), dsBrowse);
    // The id must be known to the dataset right after the post; the SQL checks use it to find the
    // new row.
    const qint64 newId = p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // The test never enters the part, so the link to 1N4148 has to come from the page.
    EXPECT_EQ(w.Value("SELECT Bauteil_ID FROM bauteilvariante WHERE ID=?", {newId}).toLongLong(), id.part1N4148);
    EXPECT_EQ(w.Value("SELECT Library FROM bauteilvariante WHERE ID=?", {newId}).toString(), QStringLiteral("Diode"));
    // After the post the cursor still stands on the new variant and not on the first row of the
    // list.
    EXPECT_EQ(Current(p->qBVari.get()), QStringLiteral("1N4148 SOT-23"));
}

TEST_F(PartsPageTest, VariantGridEditsCodedColumnsInPlace)
{
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    TDBGrid* g = p->grdBVari;
    // Opens the cell editor of a column on the current variant's row and finds it by object name.
    // RecNo counts from 1 and model rows from 0, so record 2 is row 1. The result is nullptr when
    // the grid lacks the column or no such editor appears, and the callers assert on that.
    auto editColumn = [&](const char* field, const char* editorName) -> QComboBox* {
        TColumn* c = g->Columns().ColumnByFieldName(QLatin1String(field));
        if (!c) return nullptr;
        g->setFocus();
        g->setCurrentIndex(g->model()->index(p->qBVari->RecNo() - 1, c->Index()));
        g->edit(g->currentIndex());  // what F2 or a double click does
        return g->findChild<QComboBox*>(QLatin1String(editorName));
    };
    QComboBox* smd = editColumn("SMD", "GridJaNein");
    ASSERT_NE(smd, nullptr);
    EXPECT_EQ(smd->currentText(), QStringLiteral("Ja"));
    smd->setCurrentIndex(0);
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is emitted by hand to complete the choice.
    emit smd->activated(0);
    EXPECT_EQ(p->qBVari->State(), dsEdit);
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("SMD"))->AsInteger(), 0);

    // The row is still in edit from the SMD change. Opening a second cell of the same row must
    // keep that change, since one Post further down writes both columns.
    QComboBox* ware = editColumn("BWare", "GridLangCombo67");
    ASSERT_NE(ware, nullptr);
    EXPECT_EQ(ware->currentText(), QStringLiteral("Neu"));
    ware->setCurrentIndex(0);  // the empty entry
    emit ware->activated(0);
    // The empty entry has to store NULL, not an empty text or a zero; the SQL check after the post
    // looks for the same.
    EXPECT_TRUE(p->qBVari->FieldByName(QStringLiteral("BWare"))->IsNull());
    p->qBVari->Post();
    EXPECT_TRUE(w.Value("SELECT BWare FROM bauteilvariante WHERE ID=?", {id.var1N4148SOD80}).isNull());
    EXPECT_EQ(w.Value("SELECT SMD FROM bauteilvariante WHERE ID=?", {id.var1N4148SOD80}).toInt(), 0);
}

TEST_F(PartsPageTest, PackageFilterAndCalculatorOfTheVariantsPage)
{
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    // Emitting aboutToShow stands in for opening the menu. The two entries expected afterwards are
    // the packages of the part's two variants, DO-35 and SOD-80.
    emit p->popBVari->aboutToShow();
    ASSERT_EQ(p->popBVari->actions().size(), 2);
    EXPECT_EQ(p->popBVari->actions()[0]->text(), QStringLiteral("DO-35"));
    p->popBVari->actions()[1]->trigger();  // SOD-80
    // Choosing a package from the menu also presses the filter button, so a click on that button
    // is the way back to both variants.
    EXPECT_TRUE(p->spFilterVGeh->isChecked());
    EXPECT_EQ(PageNames(p->qBVari.get()), QStringList{"1N4148 SOD-80"});
    QTest::mouseClick(p->spFilterVGeh, Qt::LeftButton);  // up again: every variant
    EXPECT_EQ(PageNames(p->qBVari.get()).size(), 2);

    // Lifting the filter may leave the cursor on the other variant. The calculator takes the stock
    // of the current one, so the right row is located first.
    p->qBVari->Locate(QStringLiteral("ID"), id.var1N4148SOD80);
    // The calculator dialog starts with the variant's stock of 7.
    TTestResponder r;
    QString start, result;
    // Starts as true, so that a callback that never ran fails the check for false at the end.
    bool confirm = true;
    // Announced before the click, because the click returns only when the modal dialog is closed.
    // The callback runs while the dialog is open and copies the texts out for the checks that
    // follow. Inside it, w is the dialog and hides the fixture's w.
    r.ExpectModal(QStringLiteral("frmCalculator"), mrCancel, [&](QWidget* w) {
        auto* c = static_cast<TfrmCalculator*>(w);
        start = c->edDisplay->text();
        confirm = c->btnOK && c->btnOK->isVisible();
        // The display already holds 7, so the keys continue from there: 7 * 3 = 21, less 1 gives
        // the expected 20.
        QTest::keyClicks(c, QStringLiteral("*3-1="));
        result = c->edDisplay->text();
    });
    QTest::mouseClick(p->spBauteilCalc, Qt::LeftButton);
    EXPECT_EQ(start, QStringLiteral("7"));
    EXPECT_EQ(result, QStringLiteral("20"));
    EXPECT_FALSE(confirm) << "the normal layout, no confirm buttons";
}

TEST_F(PartsPageTest, ManufacturerLinkOnlyForWebAddresses)
{
    QStringList opened;
    // Takes the place of the real opener, so the test starts no browser and can count the calls.
    // The list is captured by reference and belongs to this test body.
    p->OpenLink = [&](const QString& url) {
        opened << url;
        return true;
    };
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    // The link ends in the variant's article number, so it has to be built again whenever the
    // current variant changes.
    EXPECT_EQ(p->ManufacturerLink, QStringLiteral("https://www.vishay.com/search?query=1N4148-GS08"));
    ASSERT_TRUE(p->spGotoHerstOnline->isEnabled());
    QTest::mouseClick(p->spGotoHerstOnline, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.vishay.com/search?query=1N4148-GS08")});

    // An address that is no web address is never handed to the desktop.
    QSqlQuery q(m->DB.Handle());
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE adr SET Internet = 'file:///etc/passwd?<BESTELLNR>' WHERE Bezeichnung = 'Vishay'")));
    // The UPDATE went past the datasets, so no data event tells the page about it. Calling the
    // handler makes it build the link from the changed address.
    p->dsBVariDataChange();
    EXPECT_TRUE(p->ManufacturerLink.isEmpty());
    EXPECT_FALSE(p->spGotoHerstOnline->isEnabled());
    // A click on a disabled button does nothing and would prove little. Calling the handler
    // directly shows that it refuses an empty link by itself: the count stays at the 1 from
    // before.
    p->spGotoHerstOnlineClick();
    EXPECT_EQ(opened.size(), 1);
}

// The order outlives the part: its references to the part's own rows are cleared, while what was
// ordered and from whom is kept.
TEST_F(PartsPageTest, DeletedPartLeavesItsOrderLineWithoutReferences)
{
    p->GotoBauteil(id.partBC547, 0);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Wollen Sie wirklich den Datensatz löschen?"), mrYes);
        QTest::mouseClick(p->spBDelete, Qt::LeftButton);
    }
    // An invalid QVariant means that no row came back, which is stronger than a row with an empty
    // field.
    EXPECT_FALSE(w.Value("SELECT ID FROM bauteil WHERE ID=?", {id.partBC547}).isValid());
    // value(0) gives an empty list when the order row is gone, so the size check below stops the
    // test before an index runs out of range. The column order matters: the first five are the
    // references, the last two are what must survive.
    const QVariantList order = w.Rows("SELECT Bauteil_ID, BauteilVariante_ID, BauteilKiste_ID, Lief1_BauteilAdr_ID, "
                                      "Lief2_BauteilAdr_ID, Menge, Lief1_Adr_ID FROM bestellen WHERE ID=?",
                                      {id.orderBC547})
                                   .value(0);
    ASSERT_EQ(order.size(), 7);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(order[i].isNull()) << i;
    EXPECT_DOUBLE_EQ(order[5].toDouble(), 100.0);
    // Lief1_Adr_ID points to the supplier's address, which does not belong to the part. It
    // therefore stays, while Lief1_BauteilAdr_ID, the link to the part's own supplier row, is
    // cleared.
    EXPECT_EQ(order[6].toLongLong(), id.adrReichelt);
    // These four tables hold rows that belong to a part through Bauteil_ID; none of them may keep
    // a row for the deleted part.
    for (const char* t : {"bauteilvariante", "bauteilkiste", "bauteiladr", "bauteilbewegung"})
        EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Bauteil_ID=?").arg(QLatin1String(t)), {id.partBC547}).toInt(), 0) << t;
    // Nothing of the other parts went with it.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilkiste").toInt(), 2);
    EXPECT_EQ(w.Value("SELECT Lief1_BauteilAdr_ID FROM bestellen WHERE ID=?", {id.order1N4148}).toLongLong(), id.supplier1N4148);
    // The list on the page follows the delete without a refresh by the test: 5 parts less 1.
    EXPECT_EQ(p->qBauteil->RecordCount(), 4);
}

TEST_F(PartsPageTest, FailedDeleteLeavesEverythingAsItWas)
{
    QSqlQuery q(m->DB.Handle());
    // In SQLite, RAISE(ABORT) takes back only the statement that failed. Variants, stock or order
    // references changed by earlier statements come back only if the whole delete runs in one
    // transaction that is rolled back, and the counts below test just that.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER keep_bauteil BEFORE DELETE ON bauteil "
                                      "BEGIN SELECT RAISE(ABORT, 'kept'); END")));
    p->GotoBauteil(id.partBC547, 0);
    {
        TTestResponder r;
        // Two messages are announced in the order they appear: first the question, answered with
        // yes, then the report of the failed delete.
        r.ExpectMessage(QStringLiteral("Wollen Sie wirklich den Datensatz löschen?"), mrYes);
        r.ExpectMessage(QStringLiteral("Die Datenbank meldet einen Fehler"), mrOK);  // the refusal is told
        QTest::mouseClick(p->spBDelete, Qt::LeftButton);
    }
    EXPECT_TRUE(w.Value("SELECT ID FROM bauteil WHERE ID=?", {id.partBC547}).isValid());
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilvariante WHERE Bauteil_ID=?", {id.partBC547}).toInt(), 2);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilkiste WHERE Bauteil_ID=?", {id.partBC547}).toInt(), 1);
    // The order's link to the supplier row must be intact as well; clearing such references is
    // part of a successful delete.
    EXPECT_EQ(w.Value("SELECT Lief2_BauteilAdr_ID FROM bestellen WHERE ID=?", {id.orderBC547}).toLongLong(), id.supplierBC547);
}

// Use in a project or a device blocks the delete. The message expected is the refusal, with the
// place of use, and not the question whether to delete.
TEST_F(PartsPageTest, PartUsedByAProjectIsNotDeleted)
{
    p->GotoBauteil(id.part1N4148, 0);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Projekte: Netzteil 5V, Position D1-D3"), mrOK);
        QTest::mouseClick(p->spBDelete, Qt::LeftButton);
    }
    EXPECT_TRUE(w.Value("SELECT ID FROM bauteil WHERE ID=?", {id.part1N4148}).isValid());
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilkiste WHERE Bauteil_ID=?", {id.part1N4148}).toInt(), 2);
    // The same for one of its variants.
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    {
        TTestResponder r;
        // For a single variant the refusal uses another text, without project and position, and it
        // comes from the delete button of the variants page.
        r.ExpectMessage(QStringLiteral("noch in Projekten verwendet"), mrOK);
        QTest::mouseClick(p->spBDelete1, Qt::LeftButton);
    }
    EXPECT_TRUE(w.Value("SELECT ID FROM bauteilvariante WHERE ID=?", {id.var1N4148SOD80}).isValid());
    // A part that only a single device uses: the device is named by its name and numbers.
    const workshop::TEinzelRows x = workshop::AddEinzelRows(w.DB());
    // The device's rows were written straight into the database. The open part list does not hold
    // them until it is read again, and GotoBauteil needs the part to be in it.
    RefreshQuery(p->qBauteil.get());
    p->GotoBauteil(x.partMessgeraet, 0);
    // Stops here if the jump missed, since the click on delete would otherwise be aimed at
    // whatever part is current.
    ASSERT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), x.partMessgeraet);
    {
        TTestResponder r;
        r.ExpectMessage(QString::fromUtf8("Einzelgeräte: M1 Nr. 1, Serien-Nr. 1"), mrOK);
        QTest::mouseClick(p->spBDelete, Qt::LeftButton);
    }
    EXPECT_TRUE(w.Value("SELECT ID FROM bauteil WHERE ID=?", {x.partMessgeraet}).isValid());
}

TEST_F(PartsPageTest, NewPartNameIsComparedExactly)
{
    // Leaves the page in insert with type and name filled in and nothing saved, so each caller
    // decides how the save goes. The type is set directly, without the picker.
    auto newPart = [&](const QString& name) {
        QTest::mouseClick(p->spBNew, Qt::LeftButton);
        EXPECT_EQ(p->qBauteil->State(), dsInsert);
        p->SetBauteilTyp(id.typTransistoren);  // what the type picker does
        p->dbedBautBez->setFocus();
        QTest::keyClicks(p->dbedBautBez, name);
    };
    // "_" is a character, not a pattern: no question, the part is saved.
    newPart(QStringLiteral("BC_47"));
    // In a LIKE comparison "_" stands for any one character, so "BC_47" would match the existing
    // BC547 and raise the question. No responder is set up here because none may come.
    QTest::mouseClick(p->spBSave, Qt::LeftButton);
    EXPECT_EQ(p->qBauteil->State(), dsBrowse);
    const qint64 newId = p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    EXPECT_GT(newId, id.partBestueckung);
    EXPECT_EQ(w.Value("SELECT Bezeichnung FROM bauteil WHERE ID=?", {newId}).toString(), QStringLiteral("BC_47"));

    // The same name in other case asks; "yes" jumps to the existing part.
    newPart(QStringLiteral("bc547"));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Bauteil existiert bereits"), mrYes);
        QTest::mouseClick(p->spBSave, Qt::LeftButton);
    }
    EXPECT_EQ(p->qBauteil->State(), dsBrowse);
    EXPECT_EQ(Current(p->qBauteil.get()), QStringLiteral("BC547"));
    // The 5 sample parts plus BC_47 make 6. Answering yes has dropped the second insert, or there
    // would be 7.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteil").toInt(), 6);

    // Without a type the part is not saved and stays in edit.
    QTest::mouseClick(p->spBNew, Qt::LeftButton);
    p->dbedBautBez->setFocus();
    QTest::keyClicks(p->dbedBautBez, QStringLiteral("LM317"));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Bitte Bauteil Typ auswählen!"), mrOK);
        QTest::mouseClick(p->spBSave, Qt::LeftButton);
    }
    // The refused save keeps the insert open, so the user can add the type without entering the
    // name again.
    EXPECT_EQ(p->qBauteil->State(), dsInsert);
    // Drops the unfinished part, so the test does not end with an insert still pending on the
    // page.
    QTest::mouseClick(p->spBAbort, Qt::LeftButton);
}

// A cell of the part list on the current part's row.
QModelIndex PartCell(TPartsPage* p, const char* field)
{
    // A column missing from the grid gives an invalid index, which callers test with isValid().
    // The index is a fixed position: it does not follow when the current part changes later.
    TColumn* c = p->grdBauteil->Columns().ColumnByFieldName(QLatin1String(field));
    return c ? p->grdBauteil->model()->index(p->qBauteil->RecNo() - 1, c->Index()) : QModelIndex();
}

// The editor shown over a cell of the part list, nullptr when none.
QWidget* OpenPartEditor(TPartsPage* p)
{
    // Item views place their editors directly in the viewport, so deeper children need no search.
    // A closed editor may linger there hidden until the event loop deletes it, hence the test for
    // isVisible().
    for (QWidget* w : p->grdBauteil->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible()) return w;
    return nullptr;
}

// Clicks the cell and opens its editor by typing a key; the editor then.
QWidget* EditPartCell(TPartsPage* p, const char* field, Qt::Key key = Qt::Key_X)
{
    TDBGrid* g = p->grdBauteil;
    const QModelIndex at = PartCell(p, field);
    if (!at.isValid()) return nullptr;
    // A cell outside the visible area has a rectangle outside the viewport, and a click at its
    // centre would hit nothing.
    g->scrollTo(at);
    // A click on the current cell would open its editor by itself, after a pause.
    if (g->currentIndex() != at) QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
    // Gives up when the click did not choose the cell; the key would otherwise open an editor
    // somewhere else.
    if (g->currentIndex() != at) return nullptr;
    // The key that opens the editor may also land in it as text, which is why the callers select
    // everything before they type.
    QTest::keyClick(g, key);
    QApplication::processEvents();
    return OpenPartEditor(p);
}

TEST_F(PartsPageTest, ThePartListEditsItsCellsByKeyAndTheDoubleClickStillShowsTheVariants)
{
    m->resize(1280, 800);
    // The clicks below need a window that is laid out and shown: cell rectangles depend on it, and
    // isVisible() is false for the children of a hidden window.
    m->show();
    p->GotoBauteil(id.part10k, 0);
    QApplication::processEvents();
    TDBGrid* g = p->grdBauteil;

    // A click chooses the cell; typing edits it, Enter posts the row.
    const QModelIndex info = PartCell(p, "Info");
    ASSERT_TRUE(info.isValid());
    // Another cell is clicked first, so that the click on Info really changes the current cell. A
    // click on a cell that is already current would open its editor.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(PartCell(p, "Bezeichnung")).center());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(info).center());
    // An editor opened by a click comes only after the double-click interval. Waiting 100 ms
    // longer makes sure that none is still on its way when its absence is checked.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(g->currentIndex(), info);
    EXPECT_EQ(OpenPartEditor(p), nullptr);
    auto* text = qobject_cast<QLineEdit*>(EditPartCell(p, "Info"));
    ASSERT_NE(text, nullptr);
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("Metallschicht"));
    QTest::keyClick(text, Qt::Key_Return);
    QApplication::processEvents();
    // Enter in the editor posts the row as well as closing the cell, so the database, the grid and
    // the edit field of the record page must agree.
    EXPECT_EQ(p->qBauteil->State(), dsBrowse);
    EXPECT_EQ(w.Value("SELECT Info FROM bauteil WHERE ID=?", {id.part10k}).toString(), QStringLiteral("Metallschicht"));
    EXPECT_EQ(g->model()->data(info).toString(), QStringLiteral("Metallschicht"));
    EXPECT_EQ(p->dbedBautInfo->text(), QStringLiteral("Metallschicht"));

    // The type path is shown, not edited: the type picker changes it. A click
    // on the cell that is already current opens its editor too.
    const QModelIndex typ = PartCell(p, "tree_typ");
    ASSERT_TRUE(typ.isValid());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(typ).center());
    // The pause keeps the two clicks from counting as a double-click, which would turn to the
    // variants. The first click chooses the cell; the second, on the current cell, opens the
    // editor once the interval has passed.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(typ).center());
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    auto* path = qobject_cast<QLineEdit*>(OpenPartEditor(p));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->objectName(), QStringLiteral("GridEdit"));
    EXPECT_TRUE(path->isReadOnly());
    EXPECT_FALSE(path->text().isEmpty());
    EXPECT_EQ(path->text(), p->qBauteil->FieldByName(QStringLiteral("tree_typ"))->AsString());
    QTest::keyClick(path, Qt::Key_Escape);
    QApplication::processEvents();

    // The library column, shown through the column menu, edits with the library drop-down's copy.
    QHeaderView* h = g->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::RightButton, {}, QPoint(h->sectionViewportPosition(0) + 5, h->height() / 2));
    QApplication::processEvents();
    QAction* library = nullptr;
    // The menu entry is found by its tool tip, which carries the field name, so the search does
    // not depend on the caption shown to the user.
    for (QAction* a : ColumnMenu().popTbl()->actions())
        if (a->toolTip() == QLatin1String("Library")) library = a;
    ASSERT_NE(library, nullptr);
    // Unchecked means that the column is hidden. Triggering the entry must show it, or PartCell
    // finds no column and the editor below is nullptr.
    EXPECT_FALSE(library->isChecked());
    library->trigger();
    ColumnMenu().popTbl()->hide();
    QApplication::processEvents();
    auto* lib = dynamic_cast<TDBComboBox*>(EditPartCell(p, "Library", Qt::Key_W));
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->objectName(), QStringLiteral("GridDBComboBox"));
    // An equal number of entries shows that the cell editor was filled like the drop-down of the
    // record page.
    EXPECT_EQ(lib->count(), p->cboBauteilLib->count());
    lib->lineEdit()->selectAll();
    QTest::keyClicks(lib->lineEdit(), QStringLiteral("Werkstatt_R"));
    QTest::keyClick(lib->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(p->qBauteil->FieldByName(QStringLiteral("Library"))->AsString(), QStringLiteral("Werkstatt_R"));
    // The field has the new value after Enter; the click on save precedes the check of the table.
    QTest::mouseClick(p->spBSave, Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT Library FROM bauteil WHERE ID=?", {id.part10k}).toString(), QStringLiteral("Werkstatt_R"));

    // A double-click on another part opens no editor: it shows that part's variants.
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), id.partBC547));
    // The cell's position is taken while BC547 is current. Then the cursor goes back to 10k, so
    // that the double-click itself has to change the part.
    const QModelIndex name = PartCell(p, "Bezeichnung");
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), id.part10k));
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(name).center());
    QApplication::processEvents();
    EXPECT_EQ(OpenPartEditor(p), nullptr);
    EXPECT_EQ(p->qBauteil->State(), dsBrowse);
    EXPECT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.partBC547);
    EXPECT_EQ(p->pgBauteil->currentWidget(), p->tabBGehause);
    EXPECT_EQ(PageNames(p->qBVari.get()), (QStringList{"BC547B", "BC847B"}));
}

TEST_F(PartsPageTest, TheStockPageNamesThePartsVariantsAndOffersTheCurrentProjects)
{
    // A work-time variant has no stock: the list leaves it out.
    WorkshopInsert(w.DB(), QStringLiteral("bauteilvariante"),
                   {{"Bauteil_ID", id.part1N4148}, {"Bezeichnung", QStringLiteral("Sortieren")}, {"Art", 1}});
    // A project entered elsewhere is offered; a project's version is not.
    const qint64 fresh = WorkshopInsert(w.DB(), QStringLiteral("projekt"), {{"Bezeichnung", QStringLiteral("Verstaerker")}});
    const qint64 version = WorkshopInsert(w.DB(), QStringLiteral("projekt"),
                                          {{"Bezeichnung", QStringLiteral("Netzteil V2")}, {"ID_ID_Version", id.projNetzteil}});
    // Typ 1 marks a different kind of project; it is offered like the others, so only the version
    // is left out.
    const qint64 device = WorkshopInsert(w.DB(), QStringLiteral("projekt"), {{"Bezeichnung", QStringLiteral("Lichtorgel")}, {"Typ", 1}});
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    QTest::mouseClick(p->pgBauteil->tabBar(), Qt::LeftButton, {},
                      p->pgBauteil->tabBar()->tabRect(p->pgBauteil->indexOf(p->tabBKiste)).center());
    ASSERT_EQ(p->pgBauteil->currentWidget(), p->tabBKiste);
    QStringList texts;
    QList<qint64> ids;
    // slLagerCase pairs each text with a variant id stored as its object, so both are collected in
    // step to compare the order too.
    for (int i = 0; i < p->slLagerCase.Count(); ++i) {
        texts << p->slLagerCase[i];
        ids << qint64(p->slLagerCase.Objects(i));
    }
    // The package already named is not repeated; the article number is added.
    EXPECT_EQ(texts, (QStringList{QString(), "1N4148 DO-35", "1N4148 SOD-80 / 1N4148-GS08"}));
    // The first entry is empty and has id 0, which stands for no variant.
    EXPECT_EQ(ids, (QList<qint64>{0, id.var1N4148DO35, id.var1N4148SOD80}));
    ASSERT_TRUE(m->Lager->qBKiste->Active() && !m->Lager->qBKiste->IsEmpty());
    auto* edKisteCase = p->tabBKiste->findChild<QLineEdit*>(QStringLiteral("edKisteCase"));
    ASSERT_NE(edKisteCase, nullptr);
    EXPECT_EQ(edKisteCase->text(), QStringLiteral("1N4148 SOD-80 / 1N4148-GS08"));

    auto* projects = m->findChild<QComboBox*>(QStringLiteral("cboBestellProjekt"));
    ASSERT_NE(projects, nullptr);
    // findData gives -1 for an id that is not there. At least 1 is asked because the project must
    // not be the first entry; the version has to give a negative result.
    EXPECT_GE(projects->findData(fresh), 1);
    EXPECT_LT(projects->findData(version), 0);
    EXPECT_GE(projects->findData(id.projNetzteil), 1);
    EXPECT_GE(projects->findData(device), 1);
    auto items = [projects] {
        QStringList l;
        for (int i = 0; i < projects->count(); ++i) l << projects->itemText(i) + QLatin1Char('=') + projects->itemData(i).toString();
        return l;
    };
    // The orders tab offers the very same list when it is shown.
    const QStringList fromStock = items();
    QWidget* orders = m->Tab(QStringLiteral("tabBestell"));
    ASSERT_NE(orders, nullptr);
    QTest::mouseClick(m->pgMain->tabBar(), Qt::LeftButton, {}, m->pgMain->tabBar()->tabRect(m->pgMain->indexOf(orders)).center());
    ASSERT_EQ(m->pgMain->currentWidget(), orders);
    EXPECT_EQ(items(), fromStock);
}

// The order and project sub pages choose among the variants the stock and supplier pages name.
TEST_F(PartsPageTest, TheOrderAndProjectPagesOfferThePartsVariantList)
{
    // Work time has no stock: no sub page offers it.
    WorkshopInsert(w.DB(), QStringLiteral("bauteilvariante"),
                   {{"Bauteil_ID", id.part1N4148}, {"Bezeichnung", QStringLiteral("Sortieren")}, {"Art", 1}});
    struct TCase {
        QWidget* tab;
        const char* combo;
    };
    // Both pages go through the same steps; they differ only in the tab and the object name of the
    // combo.
    const TCase pages[] = {{p->tabBBestell, "cboBBestellCase"}, {p->tabBProjekt, "cboBProjektCase"}};
    auto items = [](QComboBox* c) {
        QStringList l;
        // An entry without data turns into 0, so "*" is written as "*=0" and can be compared
        // together with the real ids.
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i) + QLatin1Char('=') + QString::number(c->itemData(i).toLongLong());
        return l;
    };
    auto entry = [](const QString& text, qint64 v) { return text + QLatin1Char('=') + QString::number(v); };
    for (const TCase& c : pages) {
        SCOPED_TRACE(c.combo);
        p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
        QTest::mouseClick(p->pgBauteil->tabBar(), Qt::LeftButton, {},
                          p->pgBauteil->tabBar()->tabRect(p->pgBauteil->indexOf(c.tab)).center());
        QApplication::processEvents();
        ASSERT_EQ(p->pgBauteil->currentWidget(), c.tab);
        auto* combo = c.tab->findChild<QComboBox*>(QLatin1String(c.combo));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(items(combo), (QStringList{entry("*", 0), entry("1N4148 DO-35", id.var1N4148DO35),
                                             entry("1N4148 SOD-80 / 1N4148-GS08", id.var1N4148SOD80)}));
        // Starts at 1 because the first entries differ: "*" in the combo, an empty text in
        // slLagerCase. From there on the texts must agree place by place.
        for (int i = 1; i < p->slLagerCase.Count(); ++i) EXPECT_EQ(combo->itemText(i), p->slLagerCase[i]);

        // Another part picked in the list while the page is shown: its variants.
        ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), id.partBC547));
        // The row is looked up by moving to BC547 and back, so the later click on it is a real
        // change of part while the page is open.
        const QModelIndex row = p->grdBauteil->model()->index(p->qBauteil->RecNo() - 1, 0);
        ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), id.part1N4148));
        QTest::mouseClick(p->grdBauteil->viewport(), Qt::LeftButton, {}, p->grdBauteil->visualRect(row).center());
        QApplication::processEvents();
        ASSERT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.partBC547);
        EXPECT_EQ(items(combo), (QStringList{entry("*", 0), entry("BC547B / TO-92", id.varBC547B),
                                             entry("BC847B / SOT-23", id.varBC847B)}));

        // Chosen in the combo, a variant narrows the list to its own rows.
        const int bc847 = combo->findData(QVariant::fromValue(id.varBC847B));
        // Rules out both -1 for a missing variant and 0 for "*", so the loop below has at least
        // one step to make.
        ASSERT_GT(bc847, 0);
        combo->setFocus();
        // The choice is made with keys because it has to count as the user's. The guard ends the
        // loop after 5 presses, so a combo that ignores them fails the checks instead of hanging
        // the test.
        for (int guard = 0; combo->currentIndex() < bc847 && guard < 5; ++guard) QTest::keyClick(combo, Qt::Key_Down);
        QApplication::processEvents();
        // The cast gives both branches of the conditional the common type TDataSet*; the two lists
        // are different query members.
        TDataSet* list = c.tab == p->tabBBestell ? static_cast<TDataSet*>(PartOrdersOf(m)->qBBestell.get()) : PartProjectsOf(m)->qBProjekt.get();
        ASSERT_TRUE(list->Active());
        // The loop also accepts a list without rows. Exact lists are compared in the next test,
        // which adds rows for both variants first.
        for (list->First(); !list->Eof(); list->Next())
            EXPECT_EQ(list->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), id.varBC847B);
        EXPECT_EQ(combo->currentData().toLongLong(), id.varBC847B);
    }
}

// Shown, the order and project pages open on the current variant; "*" shows every
// variant, and another part picked in the list while the page is shown opens on all of its variants.
TEST_F(PartsPageTest, TheOrderAndProjectPagesOpenOnTheCurrentVariant)
{
    // BC547 has orders and positions on both of its variants.
    WorkshopInsert(w.DB(), QStringLiteral("bestellen"),
                   {{"Bauteil_ID", id.partBC547}, {"BauteilVariante_ID", id.varBC847B}, {"Bezeichnung", QStringLiteral("BC847B")},
                    {"Menge", 30.0}, {"Status", 0}, {"Archiv", 0}});
    // One position for each variant, so the project list can tell a filter on one variant from
    // "*".
    for (qint64 v : {id.varBC547B, id.varBC847B})
        WorkshopInsert(w.DB(), QStringLiteral("projektpos"),
                       {{"Projekt_ID", id.projNetzteil}, {"Bauteil_ID", id.partBC547}, {"BauteilVariante_ID", v},
                        {"Symbol", QStringLiteral("T1")}, {"Menge", 1.0}, {"Status", 0}});
    struct TCase {
        QWidget* tab;
        const char* combo;
        TDataSet* list;
    };
    // The dataset pointers are taken once and used through both rounds, so a page has to reopen
    // its own query and not replace it.
    const TCase pages[] = {{p->tabBBestell, "cboBBestellCase", PartOrdersOf(m)->qBBestell.get()},
                           {p->tabBProjekt, "cboBProjektCase", PartProjectsOf(m)->qBProjekt.get()}};
    auto clickTab = [&](QWidget* tab) {
        QTest::mouseClick(p->pgBauteil->tabBar(), Qt::LeftButton, {},
                          p->pgBauteil->tabBar()->tabRect(p->pgBauteil->indexOf(tab)).center());
        QApplication::processEvents();
        // An ASSERT inside a lambda leaves only the lambda. The failure is recorded, but the test
        // goes on with the next line after the call.
        ASSERT_EQ(p->pgBauteil->currentWidget(), tab);
    };
    // Selects a part by a mouse click while the current page stays open. The row is found by
    // moving to the part and back, so the click starts from the part that was current before.
    auto clickPart = [&](qint64 part) {
        const qint64 before = p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), part));
        const QModelIndex row = p->grdBauteil->model()->index(p->qBauteil->RecNo() - 1, 0);
        ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), before));
        QTest::mouseClick(p->grdBauteil->viewport(), Qt::LeftButton, {}, p->grdBauteil->visualRect(row).center());
        QApplication::processEvents();
        ASSERT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), part);
    };
    // The variants of the list's rows, in the order read.
    auto variants = [](TDataSet* d) {
        QList<qint64> l;
        for (d->First(); !d->Eof(); d->Next()) l << d->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
        // Sorting by id makes the result independent of the order in which the list shows its
        // rows; the expected list is sorted in the same way. The walk leaves the dataset at its
        // end, not on the former row.
        std::sort(l.begin(), l.end());
        return l;
    };
    QList<qint64> both{id.varBC547B, id.varBC847B};
    std::sort(both.begin(), both.end());
    for (const TCase& c : pages) {
        SCOPED_TRACE(c.combo);
        // Each round starts from the record page, so the second one does not begin on the page
        // that the first one left open.
        p->pgBauteil->setCurrentWidget(p->tabBBauteil);
        p->GotoBauteil(id.partBC547, id.varBC847B);
        // The second variant is chosen on purpose. A page that just opened on the first one in the
        // list would fail the checks below.
        ASSERT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.varBC847B);
        clickTab(c.tab);
        auto* combo = c.tab->findChild<QComboBox*>(QLatin1String(c.combo));
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(c.list->Active());
        EXPECT_EQ(combo->currentData().toLongLong(), id.varBC847B);
        EXPECT_EQ(combo->currentText(), QStringLiteral("BC847B / SOT-23"));
        EXPECT_EQ(variants(c.list), QList<qint64>{id.varBC847B});

        // "*" chosen with the keys: every variant.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        QApplication::processEvents();
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_EQ(combo->currentText(), QStringLiteral("*"));
        // Exactly two rows are expected on either page: the orders are the sample's one plus the
        // one inserted above, the positions are the two inserted ones.
        EXPECT_EQ(variants(c.list), both);

        // A variant chosen again, then another part and back: each part opens on "*".
        QTest::keyClick(combo, Qt::Key_End);
        QApplication::processEvents();
        ASSERT_EQ(combo->currentData().toLongLong(), id.varBC847B);
        ASSERT_EQ(variants(c.list), QList<qint64>{id.varBC847B});
        clickPart(id.part1N4148);
        // The filter on BC847B must not carry over to the other part, where it would match no row.
        // Index 0 is "*".
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_EQ(c.list->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt(), id.part1N4148);
        clickPart(id.partBC547);
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_EQ(variants(c.list), both);

        // Shown again, the page is back on the current variant.
        clickTab(p->tabBBauteil);
        clickTab(c.tab);
        // The clicks on the parts have moved the variant list, so its current row is read here and
        // not taken from the start of the round.
        const qint64 current = p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        ASSERT_GT(current, 0);
        EXPECT_EQ(combo->currentData().toLongLong(), current);
        EXPECT_EQ(variants(c.list), QList<qint64>{current});
    }
}

// Shown, the supplier page hands the focus to the supplier choice; in read-only mode to the order number.
TEST_F(PartsPageTest, TheSupplierPageFocusesTheSupplierChoiceOrInReadOnlyModeTheOrderNumber)
{
    m->resize(1280, 800);
    m->show();
    // QApplication knows a focus widget only in an active window, so the window is shown and made
    // active before the focus is checked.
    QApplication::setActiveWindow(m);
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    auto click = [&](QWidget* tab) {
        QTest::mouseClick(p->pgBauteil->tabBar(), Qt::LeftButton, {},
                          p->pgBauteil->tabBar()->tabRect(p->pgBauteil->indexOf(tab)).center());
        QApplication::processEvents();
        ASSERT_EQ(p->pgBauteil->currentWidget(), tab);
    };
    // The focus may sit in an inner widget, such as the line edit of a combo, so the search climbs
    // from there through the parents until the name matches.
    auto focusedIs = [](const char* name) {
        for (QWidget* f = QApplication::focusWidget(); f; f = f->parentWidget())
            if (f->objectName() == QLatin1String(name)) return true;
        return false;
    };
    // Leaves the supplier page's neighbours for the record page first, so the click on the
    // supplier tab is a page change that has to set the focus.
    click(p->tabBBauteil);
    click(p->tabBLief);
    EXPECT_TRUE(focusedIs("cboAdr")) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    // The row's supplier is the one the combo shows.
    auto* cboAdr = p->tabBLief->findChild<QComboBox*>(QStringLiteral("cboAdr"));
    ASSERT_NE(cboAdr, nullptr);
    EXPECT_EQ(cboAdr->currentData().toLongLong(), id.adrReichelt);

    click(p->tabBBauteil);
    // The double-click on the status bar panel switches to read-only mode, and the panel's text
    // "RO" confirms it before the supplier page is shown again.
    QTest::mouseDClick(m->stBarPanel0, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    ASSERT_EQ(m->stBarPanel0->text(), QStringLiteral("RO"));
    click(p->tabBLief);
    EXPECT_TRUE(focusedIs("dbedLiefBestNr")) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    QTest::mouseDClick(m->stBarPanel0, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
}

}  // namespace
