// The order list's pick menus, client filters, scanner button and quantity
// calculator, the parts tab's orders of a part, and the order buttons of the
// other pages, on the real main window offscreen over the workshop.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopOrders.h"

#include "app/fMain.h"
#include "common/Popup.h"
#include "db/AppContext.h"
#include "db/GridCommandMenu.h"
#include "extras/fCalculator.h"
#include "orders/OrdersPage.h"
#include "orders/OrderGridDraw.h"
#include "orders/PartOrdersPage.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "parts/PartsPage.h"
#include "platform/core/Color.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "support/PartSheets.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class OrderListPicks : public ::testing::Test {
protected:
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TWorkshopOrderIds o;
    TfrmMain* m = nullptr;
    TOrdersPage* p = nullptr;
    void SetUp() override
    {
        o = AddWorkshopOrders(w.DB(), id);
        m = w.Main();
        p = m->Orders;
    }
    void ShowOrders() { m->pgMain->setCurrentWidget(p->tabBestell); }
    TField* F(const char* n) { return p->qBestell->FieldByName(QLatin1String(n)); }
    static QStringList Captions(QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions()) out << a->text();
        return out;
    }
    static QAction* Item(QMenu* menu, const QString& caption)
    {
        for (QAction* a : menu->actions())
            if (a->text() == caption) return a;
        ADD_FAILURE() << "no item " << caption.toStdString();
        return nullptr;
    }
    // Opens a pick menu by the right button; true when it came up.
    static bool RightClick(QToolButton* b, QMenu* menu, Qt::KeyboardModifiers keys = {})
    {
        menu->hide();
        QTest::mouseClick(b, Qt::RightButton, keys);
        const bool shown = menu->isVisible();
        menu->hide();
        return shown;
    }
    // A line of the 10k resistor for "Netzteil 5V", posted.
    qint64 ProjectLine()
    {
        p->DoBestellen(id.part10k, id.var10k, 0, id.projNetzteil, 0, 3, QString());
        p->qBestell->Post();
        return F("ID")->AsLargeInt();
    }
};

TEST_F(OrderListPicks, SupplierAuftragAndProjectMenusFilterTheList)
{
    ShowOrders();
    ASSERT_EQ(p->qBestell->RecordCount(), 4);
    // The suppliers of the lines shown, each once, by name; not with Shift held.
    EXPECT_FALSE(RightClick(p->spBestellFilterLief1, p->popBestellLief, Qt::ShiftModifier));
    ASSERT_TRUE(RightClick(p->spBestellFilterLief2, p->popBestellLief));
    EXPECT_EQ(Captions(p->popBestellLief), (QStringList{QStringLiteral("Farnell"), QStringLiteral("Reichelt Elektronik")}));
    Item(p->popBestellLief, QStringLiteral("Farnell"))->trigger();
    EXPECT_TRUE(p->spBestellFilterLief1->isChecked());
    EXPECT_TRUE(p->spBestellFilterLief2->isChecked());
    EXPECT_EQ(p->qBestell->RecordCount(), 1);
    EXPECT_EQ(F("ID")->AsLargeInt(), o.orderBC847);
    // Releasing one supplier button releases both.
    QTest::mouseClick(p->spBestellFilterLief2, Qt::LeftButton);
    EXPECT_FALSE(p->spBestellFilterLief1->isChecked());
    EXPECT_EQ(p->qBestell->RecordCount(), 4);

    // The order numbers, the empty one first.
    ASSERT_TRUE(RightClick(p->spBestellFilterAuftrag, p->popBProj));
    EXPECT_EQ(Captions(p->popBProj), (QStringList{QString(), QStringLiteral("2026/EK7")}));
    Item(p->popBProj, QStringLiteral("2026/EK7"))->trigger();
    EXPECT_TRUE(p->spBestellFilterAuftrag->isChecked());
    EXPECT_EQ(p->qBestell->RecordCount(), 1);
    RightClick(p->spBestellFilterAuftrag, p->popBProj);
    Item(p->popBProj, QString())->trigger();
    EXPECT_EQ(p->qBestell->RecordCount(), 3);  // the lines without number

    // The projects of the lines, after the item for lines without one.
    const qint64 line = ProjectLine();
    ASSERT_TRUE(RightClick(p->spBestellFilterProjekt, p->popBProj));
    EXPECT_EQ(Captions(p->popBProj), (QStringList{QString(), QStringLiteral("Netzteil 5V")}));
    Item(p->popBProj, QStringLiteral("Netzteil 5V"))->trigger();
    EXPECT_TRUE(p->spBestellFilterProjekt->isChecked());
    ASSERT_EQ(p->qBestell->RecordCount(), 1);
    EXPECT_EQ(F("ID")->AsLargeInt(), line);
    EXPECT_EQ(p->lbBestSumA->text(), QStringLiteral("1"));
    RightClick(p->spBestellFilterProjekt, p->popBProj);
    Item(p->popBProj, QString())->trigger();
    EXPECT_EQ(p->qBestell->RecordCount(), 4);
}

TEST_F(OrderListPicks, StatusMenuAndTheClientFiltersTakeTheCurrentLine)
{
    ShowOrders();
    // The status menu opens whatever keys are held; its items are the status buttons' hints.
    ASSERT_TRUE(RightClick(p->spBestelltFilter, p->popBestell, Qt::ControlModifier));
    EXPECT_EQ(Captions(p->popBestell), (QStringList{"offen", "bestellt", "Teillieferung", "geliefert", "eingelagert", "später", "storniert"}));
    Item(p->popBestell, QStringLiteral("eingelagert"))->trigger();  // unchecks it
    EXPECT_TRUE(p->spBestelltFilter->isChecked());
    EXPECT_EQ(p->qBestell->RecordCount(), 3);
    EXPECT_FALSE(p->qBestell->Locate(QStringLiteral("ID"), id.orderDelivered));
    RightClick(p->spBestelltFilter, p->popBestell);
    EXPECT_FALSE(Item(p->popBestell, QStringLiteral("eingelagert"))->isChecked());
    Item(p->popBestell, QStringLiteral("eingelagert"))->trigger();
    EXPECT_FALSE(p->spBestelltFilter->isChecked());
    EXPECT_EQ(p->qBestell->RecordCount(), 4);

    // The date filter keeps the lines from the current line's status date on.
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), id.orderBC547));  // 5 March
    QTest::mouseClick(p->spBestellFilterDatum, Qt::LeftButton);
    EXPECT_EQ(p->qBestell->RecordCount(), 2);
    QTest::mouseClick(p->spBestellFilterDatum, Qt::LeftButton);
    EXPECT_EQ(p->qBestell->RecordCount(), 4);
    // The project filter keeps the current line's project; on a line without one, the lines without.
    const qint64 line = ProjectLine();
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), line));
    QTest::mouseClick(p->spBestellFilterProjekt, Qt::LeftButton);
    EXPECT_EQ(p->spBestellFilterProjekt->property("Tag").toLongLong(), id.projNetzteil);
    EXPECT_EQ(p->qBestell->RecordCount(), 1);
    QTest::mouseClick(p->spBestellFilterProjekt, Qt::LeftButton);
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), o.orderBC847));
    QTest::mouseClick(p->spBestellFilterProjekt, Qt::LeftButton);
    EXPECT_EQ(p->qBestell->RecordCount(), 4);
    EXPECT_FALSE(p->qBestell->Locate(QStringLiteral("ID"), line));
}

TEST_F(OrderListPicks, ScannerButtonEndsTheScanFilterAndPrintsTheLinesCode)
{
    ShowOrders();
    QTest::mouseClick(p->spBestelltScanner, Qt::LeftButton);
    ASSERT_TRUE(p->spBestelltScanner->isChecked());
    // A scan that named two lines, as the scanner look-up leaves the list.
    p->BestellScanIDs = {id.order1N4148, id.orderBC547};
    p->BestellScanFilter = true;
    p->spBestelltFilterSQLClick(nullptr);
    p->BestellScanIDs.clear();
    ASSERT_EQ(p->qBestell->RecordCount(), 2);
    m->ScanBuffer = QStringLiteral("[)>");
    QTest::mouseClick(p->spBestelltScanner, Qt::LeftButton);
    EXPECT_TRUE(m->ScanBuffer.isEmpty());
    EXPECT_FALSE(p->BestellScanFilter);
    EXPECT_EQ(p->qBestell->RecordCount(), 4);

    QByteArray printed;
    p->Print2D = [&printed](const QByteArray& code) { printed = code; };
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), o.orderBC847));
    ASSERT_TRUE(RightClick(p->spBestelltScanner, p->pop2D, Qt::ShiftModifier));
    ASSERT_TRUE(p->mn2DDruck->isEnabled());
    p->mn2DDruck->trigger();
    EXPECT_TRUE(printed.contains("I" + QByteArray::number(id.varBC847B)));
}

TEST_F(OrderListPicks, QuickSearchKeysSwitchBetweenFindingAndFiltering)
{
    ShowOrders();
    QTest::keyClicks(p->edSchnellsucheBest, QStringLiteral("bc"));
    EXPECT_FALSE(p->spBestelltFilterSuch->isChecked());
    EXPECT_EQ(p->qBestell->RecordCount(), 4);
    EXPECT_TRUE(F("Bezeichnung")->AsString().startsWith(QStringLiteral("BC")));
    QTest::keyClick(p->edSchnellsucheBest, Qt::Key_Return);
    EXPECT_TRUE(p->spBestelltFilterSuch->isChecked());
    EXPECT_EQ(p->qBestell->RecordCount(), 2);
    QTest::keyClick(p->edSchnellsucheBest, Qt::Key_Return);
    EXPECT_FALSE(p->spBestelltFilterSuch->isChecked());
    EXPECT_EQ(p->qBestell->RecordCount(), 4);
    // "*" starts the filter and stays in the text.
    p->edSchnellsucheBest->clear();
    QTest::keyClicks(p->edSchnellsucheBest, QStringLiteral("*4148"));
    EXPECT_TRUE(p->spBestelltFilterSuch->isChecked());
    EXPECT_EQ(p->edSchnellsucheBest->text(), QStringLiteral("*4148"));
    EXPECT_EQ(p->qBestell->RecordCount(), 2);
}

TEST_F(OrderListPicks, CalculatorSetsTheQuantityOfAnOpenLine)
{
    ShowOrders();
    TTestResponder dlg;
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), id.order1N4148));  // open, 5 pieces
    QString shown;
    dlg.ExpectModalRun(QStringLiteral("frmCalculator"), [&shown](QWidget* wd) {
        auto* c = static_cast<TfrmCalculator*>(wd);
        shown = c->edDisplay->text();
        // 5 / 3, ended by "OK" without "=": the pending division still counts.
        QTest::mouseClick(c->Keys.value(QStringLiteral("/")), Qt::LeftButton);
        QTest::mouseClick(c->Keys.value(QStringLiteral("3")), Qt::LeftButton);
        QTest::mouseClick(c->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(p->spBestellCalc, Qt::LeftButton);
    EXPECT_EQ(shown, QStringLiteral("5"));
    ASSERT_EQ(p->qBestell->State(), dsEdit);
    EXPECT_DOUBLE_EQ(F("Menge")->AsFloat(), 1.6667);
    // Cancelled: nothing changes.
    dlg.ExpectModalRun(QStringLiteral("frmCalculator"), [](QWidget* wd) {
        auto* c = static_cast<TfrmCalculator*>(wd);
        QTest::mouseClick(c->Keys.value(QStringLiteral("9")), Qt::LeftButton);
        QTest::mouseClick(c->btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(p->spBestellCalc, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(F("Menge")->AsFloat(), 1.6667);
    p->qBestell->Post();
    EXPECT_DOUBLE_EQ(w.Value(QStringLiteral("SELECT Menge FROM bestellen WHERE ID = ?"), {id.order1N4148}).toDouble(), 1.6667);
    // An ordered line keeps its quantity: the calculator does not open.
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), id.orderBC547));
    QTest::mouseClick(p->spBestellCalc, Qt::LeftButton);
    EXPECT_EQ(dlg.Pending(), 0);
    EXPECT_EQ(p->qBestell->State(), dsBrowse);
}

TEST_F(OrderListPicks, StockListShowsItsColumnsWithoutAVariant)
{
    w.DB().ExecuteDirect(QStringLiteral("DELETE FROM bestellen"));
    ShowOrders();
    ASSERT_TRUE(p->qBestell->IsEmpty());
    EXPECT_GT(p->grdLagerBestell->model()->columnCount(), 3);
    EXPECT_TRUE(p->qLagerBestell->IsEmpty());
}

TEST_F(OrderListPicks, PartsTabListsThePartsOrdersAndJumpsToThem)
{
    TPartsPage* parts = m->Parts;
    TPartOrdersPage* po = p->PartOrders;
    ASSERT_TRUE(po && po->cboBBestellCase);
    parts->GotoBauteil(id.partBC547, id.varBC847B, 0);
    parts->pgBauteil->setCurrentWidget(parts->tabBBestell);
    // The page shows the current variant's lines, "*" every variant's, and the variant again when shown again.
    ASSERT_EQ(po->cboBBestellCase->count(), 3);
    EXPECT_EQ(po->cboBBestellCase->itemText(0), QStringLiteral("*"));
    const int bc847 = po->cboBBestellCase->findData(id.varBC847B);
    EXPECT_EQ(po->cboBBestellCase->currentIndex(), bc847);
    ASSERT_EQ(PartOrdersOf(m)->qBBestell->RecordCount(), 1);
    EXPECT_EQ(PartOrdersOf(m)->qBBestell->FieldByName(QStringLiteral("ID"))->AsLargeInt(), o.orderBC847);
    po->cboBBestellCase->setCurrentIndex(0);
    emit po->cboBBestellCase->activated(0);
    EXPECT_EQ(PartOrdersOf(m)->qBBestell->RecordCount(), 2);
    parts->pgBauteil->setCurrentWidget(parts->tabBBauteil);
    parts->pgBauteil->setCurrentWidget(parts->tabBBestell);
    EXPECT_EQ(PartOrdersOf(m)->qBBestell->RecordCount(), 1);
    po->cboBBestellCase->setCurrentIndex(0);
    emit po->cboBBestellCase->activated(0);
    EXPECT_EQ(PartOrdersOf(m)->qBBestell->RecordCount(), 2);

    // To the variant of a line.
    ASSERT_TRUE(PartOrdersOf(m)->qBBestell->Locate(QStringLiteral("ID"), id.orderBC547));
    QTest::mouseClick(po->spGotoLager1, Qt::LeftButton);
    EXPECT_EQ(parts->pgBauteil->currentWidget(), parts->tabBGehause);
    EXPECT_EQ(parts->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.varBC547B);
    parts->pgBauteil->setCurrentWidget(parts->tabBBestell);
    ASSERT_TRUE(PartOrdersOf(m)->qBBestell->Locate(QStringLiteral("ID"), id.orderBC547));
    // To the line on the orders tab.
    QTest::mouseClick(po->spGotoBestell, Qt::LeftButton);
    EXPECT_EQ(m->pgMain->currentWidget(), p->tabBestell);
    EXPECT_EQ(F("ID")->AsLargeInt(), id.orderBC547);

    // An archived line brings up the archive view.
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
    parts->GotoBauteil(id.part1N4148, id.var1N4148SOD80, 0);
    parts->pgBauteil->setCurrentWidget(parts->tabBBestell);
    ASSERT_EQ(PartOrdersOf(m)->qBBestell->RecordCount(), 3);  // archived lines too
    ASSERT_TRUE(PartOrdersOf(m)->qBBestell->Locate(QStringLiteral("ID"), id.orderArchived));
    po->grdBBestellDblClick();
    EXPECT_TRUE(p->spBestelltArchiv->isChecked());
    EXPECT_EQ(F("ID")->AsLargeInt(), id.orderArchived);
}

// The supplier, order and project sheets of the parts tab are offered by the
// pages that own their lists; the variant's supplier rows follow the variant
// the parts page stands on; a sheet nobody offers is an error in the log
// when it is shown, not an empty sheet without a word.
TEST_F(OrderListPicks, ThePartsTabSheetsAreOfferedByTheirPagesAndOneNobodyOffersIsAnError)
{
    TPartsPage* parts = m->Parts;
    EXPECT_EQ(PageServices().PartSuppliers.Owner, SuppliersOf(m));
    EXPECT_EQ(PageServices().PartOrders.Owner, PartOrdersOf(m));
    EXPECT_EQ(PageServices().PartProjects.Owner, PartProjectsOf(m));
    parts->GotoBauteil(id.partBC547, id.varBC847B, 0);
    TZQuery* suppliers = SuppliersOf(m)->qBAdr.get();
    for (const qint64 variant : {id.varBC547B, id.varBC847B}) {
        ASSERT_TRUE(parts->qBVari->Locate(QStringLiteral("ID"), variant));
        ASSERT_TRUE(suppliers->Active());
        EXPECT_EQ(suppliers->ParamByName(QStringLiteral("bauteilvarianteID"))->Value().toLongLong(), variant);
    }

    const TPartSheetService offered = PageServices().PartOrders;
    PageServices().PartOrders = TPartSheetService();
    Navigator().ClearErrors();
    const auto hook = Navigator().OnError;
    QStringList reported;
    Navigator().OnError = [&reported](const QString& text) { reported << text; };
    parts->pgBauteil->setCurrentWidget(parts->tabBBestell);
    Navigator().OnError = hook;
    PageServices().PartOrders = offered;
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("PartOrders.Open"))) << reported[0].toStdString();
    EXPECT_EQ(Navigator().Errors(), reported);
    Navigator().ClearErrors();  // the error was wanted: later tests start without it
}

TEST_F(OrderListPicks, OrderGridsPaintStatusPricesAndArchivedLines)
{
    TPartsPage* parts = m->Parts;
    parts->GotoBauteil(id.part1N4148, id.var1N4148SOD80, 0);
    parts->pgBauteil->setCurrentWidget(parts->tabBBestell);
    TDataSet* q = PartOrdersOf(m)->qBBestell.get();
    struct TCase {
        qint64 line;
        const char* field;
        bool highlighted;
        TColor brush;
    };
    const TCase cases[] = {
        {id.order1N4148, "Status", false, RGBToColor(0xFF, 0xA0, 0xA0)},  // open
        {id.orderDelivered, "Status", false, RGBToColor(0xA0, 0xA0, 0xFF)},  // in stock
        {id.orderDelivered, "Status", true, RGBToColor(0xA0 ^ 0x1F, 0xA0 ^ 0x1F, 0xFF ^ 0x1F)},  // the highlighted row
        {id.orderArchived, "Menge", false, clBtnFace},
        {id.order1N4148, "Menge", false, clWindow},  // untouched
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(q->Locate(QStringLiteral("ID"), c.line));
        TGridCanvas canvas;
        TGridDrawState st;
        st.Highlighted = c.highlighted;
        DrawOrderGridCell(PartOrdersOf(m)->grdBBestell, QRect(0, 0, 10, 10), 0, q->FieldByName(QLatin1String(c.field)), st, canvas);
        EXPECT_EQ(canvas.BrushColor, c.brush) << c.field << " of line " << c.line;
    }
    // Selected cells are navy on any line.
    TGridCanvas canvas;
    TGridDrawState st;
    st.Selected = true;
    DrawOrderGridCell(PartOrdersOf(m)->grdBBestell, QRect(0, 0, 10, 10), 0, q->FieldByName(QStringLiteral("Status")), st, canvas);
    EXPECT_EQ(canvas.BrushColor, clNavy);
}

TEST_F(OrderListPicks, OrderButtonsAndTheGridMenuPlaceLines)
{
    TPartsPage* parts = m->Parts;
    // The variant page's button: the variant without an open line.
    parts->GotoBauteil(id.part1N4148, id.var1N4148DO35, 0);
    parts->pgBauteil->setCurrentWidget(parts->tabBGehause);
    ASSERT_TRUE(parts->btnBestellBauteil2->isEnabled());
    QTest::mouseClick(parts->btnBestellBauteil2, Qt::LeftButton);
    EXPECT_EQ(m->pgMain->currentWidget(), p->tabBestell);
    ASSERT_EQ(p->qBestell->State(), dsInsert);
    EXPECT_EQ(F("BauteilVariante_ID")->AsLargeInt(), id.var1N4148DO35);
    p->qBestell->Cancel();

    // "Bestelle Bauteil" on a project position: position quantity times the open quantity.
    TZReadOnlyQuery pos(QStringLiteral("qPPos"));
    pos.Connection = &m->DB;
    pos.SQL.SetText(QStringLiteral("SELECT * FROM projektpos WHERE ID = :ID"));
    pos.ParamByName(QStringLiteral("ID"))->SetValue(id.posNetzteil);
    pos.Open();
    TGridCommandMenu* menu = m->GridMenu();
    menu->mnPopBestellen->setData(QVariant::fromValue(static_cast<void*>(static_cast<TDataSet*>(&pos))));
    TTestResponder dlg;  // the open line of that variant has no project: no question
    menu->mnPopBestellen->trigger();
    ASSERT_EQ(p->qBestell->State(), dsInsert);
    EXPECT_EQ(F("BauteilVariante_ID")->AsLargeInt(), id.var1N4148SOD80);
    EXPECT_EQ(F("Projekt_ID")->AsLargeInt(), id.projNetzteil);
    EXPECT_DOUBLE_EQ(F("Menge")->AsFloat(), 6);  // 3 x 2 to build
    p->qBestell->Cancel();

    // Read-only: nothing is placed.
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    const int lines = w.Value(QStringLiteral("SELECT COUNT(*) FROM bestellen")).toInt();
    menu->mnPopBestellen->trigger();
    EXPECT_NE(p->qBestell->State(), dsInsert);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM bestellen")).toInt(), lines);
    m->stBarDblClick(0);
}

}  // namespace
