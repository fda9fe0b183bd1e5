// The orders tab and the suppliers page of the real main window offscreen on
// the workshop, driven through their controls.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopOrders.h"
#include "support/LocaleGuard.h"
#include "support/GridMouse.h"
#include "support/WaitUntil.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "orders/OrdersPage.h"
#include "orders/SuppliersPage.h"
#include "parts/PartsPage.h"
#include "parts/fAuswahl.h"
#include "platform/db/SqlMonitor.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "stock/uLagerListe.h"
#include "common/GridSort.h"
#include "stock/PartStockPage.h"
#include "support/PartSheets.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives the orders tab and the suppliers page of the main window as a user would and checks the
// result twice: in the dataset the page shows and in the tables behind it. SetUp adds the order
// lines and then fetches the window and its orders page. The helpers select a page, read a field
// of the current order line and type into an edit. Values typed into the page reach the tables
// only by saving or by a booking, so many tests click save before they query.
class OrdersPageTest : public ::testing::Test {
protected:
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TWorkshopOrderIds o;
    TfrmMain* m = nullptr;
    TOrdersPage* p = nullptr;
    void SetUp() override
    {
        // The rows go in before Main() is called, so that whatever the window loads from then on
        // includes them.
        o = AddWorkshopOrders(w.DB(), id);
        m = w.Main();
        p = m->Orders;
    }
    void ShowOrders() { m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBestell"))); }
    // Reads from the current record, so the result changes with every move in the dataset.
    TField* F(const char* n) { return p->qBestell->FieldByName(QLatin1String(n)); }
    // Enters a value as a user does. Selecting everything first replaces the old text instead of
    // adding to it, and Tab leaves the edit, after which the tests expect the field and the
    // amounts that depend on it to be up to date.
    void Type(TDBEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
    }
    void ShowSupplierPage(qint64 part, qint64 variant)
    {
        m->Parts->GotoBauteil(part, variant, 0);
        m->Parts->pgBauteil->setCurrentWidget(m->Parts->tabBLief);
    }
    // Looked up by type below the orders page; the result is null if the page does not exist,
    // which the first test checks.
    TSuppliersPage* Suppliers() { return m->Orders->findChild<TSuppliersPage*>(); }
};

// Takes one line through its whole life: ordered from the supplier page, saved, delivered and put
// into stock in two parts. The status goes to 2 with the delivery and to 3 only when all delivered
// packs are in stock.
TEST_F(OrdersPageTest, OrderDeliverAndStockThroughTheWindow)
{
    // Ordered from the supplier page of "BC847B": one pack of ten at Farnell.
    ShowSupplierPage(id.partBC547, id.varBC847B);
    TSuppliersPage* s = Suppliers();
    ASSERT_TRUE(s);
    ASSERT_TRUE(SuppliersOf(m)->qBAdr->Locate(QStringLiteral("ID"), o.supplierBC847));
    QTest::mouseClick(s->btnBestellBauteil3, Qt::LeftButton);
    EXPECT_EQ(m->pgMain->currentWidget(), p->tabBestell);
    // The new line is only pending in the dataset at this point; it is saved further down.
    ASSERT_EQ(p->qBestell->State(), dsInsert);
    EXPECT_DOUBLE_EQ(F("Menge")->AsFloat(), 10);
    EXPECT_EQ(F("Lief1_BauteilAdr_ID")->AsLargeInt(), o.supplierBC847);
    EXPECT_EQ(F("UseLief12")->AsInteger(), 1);
    EXPECT_DOUBLE_EQ(F("Lief1_GPreis")->AsFloat(), 1.50);
    // 100 pieces: ten packs.
    Type(p->dbedBestellMenge, QStringLiteral("100"));
    // 100 pieces in packs of ten are 10 packs, and 10 * 1.50 gives 15.00.
    EXPECT_DOUBLE_EQ(F("Lief1_MengeVPE")->AsFloat(), 10);
    EXPECT_DOUBLE_EQ(F("Lief1_GPreis")->AsFloat(), 15.0);
    EXPECT_EQ(p->edBestellMengeStck[0]->text(), QStringLiteral("100"));
    QTest::mouseClick(p->spOSave, Qt::LeftButton);
    ASSERT_EQ(p->qBestell->State(), dsBrowse);
    // The key is read after saving, because from here on the line is looked up in the table by its
    // ID.
    const qint64 line = F("ID")->AsLargeInt();
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Bezeichnung FROM bestellen WHERE ID = ?"), {line}).toString(), QStringLiteral("BC547 BC847B"));

    // Delivered: ten packs.
    Type(p->dbedBestellMenge1, QStringLiteral("10"));
    ASSERT_TRUE(p->btnBestellLiefBuch->isEnabled());
    QTest::mouseClick(p->btnBestellLiefBuch, Qt::LeftButton);
    EXPECT_EQ(F("Status")->AsInteger(), 2);
    QTest::mouseClick(p->spOSave, Qt::LeftButton);
    // Into stock as 6 and then 4 packs: the variant had no compartment, one is made.
    Type(p->dbedBestellMenge1, QStringLiteral("6"));
    ASSERT_TRUE(p->btnBestellLagerBuch->isEnabled());
    QTest::mouseClick(p->btnBestellLagerBuch, Qt::LeftButton);
    // 6 of 10 packs are in stock, so the line stays at 2. The table is read without a click on
    // save: the stock booking writes the line itself.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Status FROM bestellen WHERE ID = ?"), {line}).toInt(), 2);
    Type(p->dbedBestellMenge1, QStringLiteral("4"));
    QTest::mouseClick(p->btnBestellLagerBuch, Qt::LeftButton);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Status FROM bestellen WHERE ID = ?"), {line}).toInt(), 3);
    EXPECT_EQ(F("Status")->AsInteger(), 3);
    const auto moves = w.Rows(QStringLiteral("SELECT PMMenge FROM bauteilbewegung WHERE Bestellen_ID = ? ORDER BY ID"), {line});
    ASSERT_EQ(moves.size(), 2);
    // The journal counts pieces, not packs: 6 * 10 = 60 and 4 * 10 = 40.
    EXPECT_DOUBLE_EQ(moves[0][0].toDouble(), 60);
    EXPECT_DOUBLE_EQ(moves[1][0].toDouble(), 40);
    EXPECT_FALSE(p->btnBestellLagerBuch->isEnabled());
    EXPECT_FALSE(p->cboBestellAdr[0]->isEnabled());  // a line in stock keeps its supplier
}

// Cancelling the choice of a compartment must stop the whole stock booking: the line stays at
// delivered and no journal row is written.
TEST_F(OrdersPageTest, CancelledCompartmentLeavesTheLineBelowStock)
{
    ShowOrders();
    p->GotoBestellen(id.order1N4148, -1);
    ASSERT_EQ(F("ID")->AsLargeInt(), id.order1N4148);
    // Without a chosen supplier a pack is one piece: 5 packs deliver the line.
    Type(p->dbedBestellMenge1, QStringLiteral("5"));
    QTest::mouseClick(p->btnBestellLiefBuch, Qt::LeftButton);
    EXPECT_EQ(F("Status")->AsInteger(), 2);
    // With "Kiste von Bauteil" up the compartment is asked for among the line's two.
    p->spBestelltKiste->click();
    ASSERT_FALSE(p->spBestelltKiste->isChecked());
    TTestResponder r;
    // Has to be set before the click, because the modal dialog runs inside the click and would
    // otherwise wait for an answer.
    r.ExpectModal(QStringLiteral("frmAuswahl"), mrCancel);
    QTest::mouseClick(p->btnBestellLagerBuch, Qt::LeftButton);
    r.Verify();
    EXPECT_LT(F("Status")->AsInteger(), 3);
    // The delivery was booked but not yet saved, so the line may still be in edit; saving brings
    // its status into the table for the checks below.
    if (p->qBestell->IsEditing()) QTest::mouseClick(p->spOSave, Qt::LeftButton);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Status FROM bestellen WHERE ID = ?"), {id.order1N4148}).toInt(), 2);
    // No journal row may refer to the line, or the stock would have moved although the choice was
    // cancelled.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM bauteilbewegung WHERE Bestellen_ID = ?"), {id.order1N4148}).toInt(), 0);
}

// Only a Geloescht of 1 marks a variant deleted: 0 (an import's) or another
// value books the delivery with its journal row; a deleted variant's delivery
// books nothing and says so, the line stays as it was.
TEST_F(OrdersPageTest, DeliveryIntoStockBooksEveryLiveVariantAndSaysWhenItCannot)
{
    struct Case {
        QVariant geloescht;
        bool books;
    } cases[] = {{0, true}, {2, true}, {1, false}};
    // Each pass starts from the same state: no journal rows, no compartment, five packs delivered
    // and none in stock. Without this reset the second pass would find the rows the first one
    // booked.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.geloescht.toString().toStdString());
        w.DB().ExecuteDirect("DELETE FROM bauteilbewegung WHERE Bestellen_ID = ?", {o.orderBC847});
        w.DB().ExecuteDirect("DELETE FROM bauteilkiste WHERE BauteilVariante_ID = ?", {id.varBC847B});
        w.DB().ExecuteDirect("UPDATE bestellen SET Lief_MengeVPESum = 5, Lager_MengeVPESum = NULL, Lief_MengeVPE = NULL, Status = 5 WHERE ID = ?", {o.orderBC847});
        w.DB().ExecuteDirect("UPDATE bauteilvariante SET Geloescht = ? WHERE ID = ?", {k.geloescht, id.varBC847B});
        ShowOrders();
        // The line was changed behind the dataset's back, so it has to be read again before the
        // page works on it.
        p->qBestell->Refresh();
        p->GotoBestellen(o.orderBC847, -1);
        ASSERT_EQ(F("ID")->AsLargeInt(), o.orderBC847);
        Type(p->dbedBestellMenge1, QStringLiteral("5"));
        ASSERT_TRUE(p->btnBestellLagerBuch->isEnabled());
        {
            // The responder lives only for the click. A message is expected only for the deleted
            // variant.
            TTestResponder r;
            if (!k.books) r.ExpectMessage(QStringLiteral("Nicht eingelagert"), mrOK);
            QTest::mouseClick(p->btnBestellLagerBuch, Qt::LeftButton);
        }
        if (p->qBestell->IsEditing()) QTest::mouseClick(p->spOSave, Qt::LeftButton);
        const auto moves = w.Rows("SELECT PMMenge, BauteilKiste_ID FROM bauteilbewegung WHERE Bestellen_ID = ?", {o.orderBC847});
        // The compartments were deleted above, so the sum covers only what this pass booked; over
        // no rows it is NULL, which shows that none was made.
        const QVariant stock = w.Value("SELECT SUM(Menge) FROM bauteilkiste WHERE BauteilVariante_ID = ?", {id.varBC847B});
        const QVariant stocked = w.Value("SELECT Lager_MengeVPESum FROM bestellen WHERE ID = ?", {o.orderBC847});
        if (k.books) {
            ASSERT_EQ(moves.size(), 1);
            EXPECT_DOUBLE_EQ(moves[0][0].toDouble(), 50);  // 5 packs of 10
            EXPECT_DOUBLE_EQ(stock.toDouble(), 50);
            EXPECT_DOUBLE_EQ(stocked.toDouble(), 5);
        } else {
            EXPECT_TRUE(moves.isEmpty());
            EXPECT_TRUE(stock.isNull());
            EXPECT_TRUE(stocked.isNull());
        }
        // The status is 5 before and after in all three cases, so it cannot tell whether the
        // booking took place; the amounts above do that.
        EXPECT_EQ(w.Value("SELECT Status FROM bestellen WHERE ID = ?", {o.orderBC847}).toInt(), 5);  // Teillieferung
    }
}

// Covers the list of compartments beside the order line: it shows those of the line's variant,
// names the place of the current row, takes a delivery into the chosen row and leads on to the
// parts tab.
TEST_F(OrdersPageTest, StockListFollowsTheLineAndTakesTheDelivery)
{
    // Gives one compartment a position inside its box, so that both forms of the place text occur:
    // "Kiste A1" without and "Kiste A2:2:1" with one.
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET LagerPosX=2, LagerPosY=1 WHERE ID=?", {id.stock1N4148A2});
    ShowOrders();
    ASSERT_TRUE(p->spBestelltKiste->isChecked());
    p->GotoBestellen(id.order1N4148, -1);
    TDataSet* lager = p->qLagerBestell.get();
    ASSERT_TRUE(lager->Active());
    QList<qint64> rows;
    // The loop leaves the dataset on its last row, and the test does not fix which compartment
    // that is, so the text expected below depends on the current ID.
    for (lager->First(); !lager->Eof(); lager->Next()) rows << lager->FieldByName("ID")->AsLargeInt();
    EXPECT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows.contains(id.stock1N4148A1) && rows.contains(id.stock1N4148A2));
    // The current row's place shows from the opening on; then the chosen row's.
    EXPECT_EQ(p->lbBestInKiste->text(), lager->FieldByName("ID")->AsLargeInt() == id.stock1N4148A1
                                            ? QStringLiteral("Kiste A1") : QStringLiteral("Kiste A2:2:1"));
    ASSERT_TRUE(lager->Locate("ID", id.stock1N4148A1));
    EXPECT_EQ(p->lbBestInKiste->text(), QStringLiteral("Kiste A1"));
    ASSERT_TRUE(lager->Locate("ID", id.stock1N4148A2));
    EXPECT_EQ(p->lbBestInKiste->text(), QStringLiteral("Kiste A2:2:1"));

    // The chosen row takes the delivery, without asking.
    const double before = w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {id.stock1N4148A2}).toDouble();
    // The same amount is entered twice, first for the delivery and then for the stock; saving in
    // between writes the delivery to the table.
    Type(p->dbedBestellMenge1, QStringLiteral("5"));
    QTest::mouseClick(p->btnBestellLiefBuch, Qt::LeftButton);
    QTest::mouseClick(p->spOSave, Qt::LeftButton);
    Type(p->dbedBestellMenge1, QStringLiteral("5"));
    TTestResponder r;  // no dialog
    QTest::mouseClick(p->btnBestellLagerBuch, Qt::LeftButton);
    r.Verify();
    EXPECT_DOUBLE_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {id.stock1N4148A2}).toDouble(), before + 5);
    // The booking reads the list again, and the chosen compartment must still be the current one
    // afterwards.
    EXPECT_EQ(lager->FieldByName("ID")->AsLargeInt(), id.stock1N4148A2);
    EXPECT_DOUBLE_EQ(lager->FieldByName("Menge")->AsFloat(), before + 5);  // re-read after the booking

    // Another line's variant: its rows; the button hides the list.
    p->GotoBestellen(id.orderBC547, -1);
    ASSERT_TRUE(lager->Active());
    EXPECT_EQ(lager->FieldByName("ID")->AsLargeInt(), id.stockBC547A1);
    p->spBestelltKiste->click();
    // Asks for the hidden state itself, because isVisible() would also be false when only the
    // window is not shown.
    EXPECT_TRUE(p->panBestellKiste->isHidden());

    // A double click shows the row on the parts tab's stock page.
    {
        TDBGrid* g = p->grdLagerBestell;
        // RecNo counts from 1 and the rows of the model from 0.
        const QRect row = g->visualRect(g->model()->index(lager->RecNo() - 1, 0));
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, row.center());
    }
    EXPECT_EQ(m->pgMain->currentWidget(), m->Parts->tabBauteil);
    EXPECT_EQ(m->Parts->pgBauteil->currentWidget(), m->Parts->tabBKiste);
    EXPECT_EQ(m->Lager->qBKiste->FieldByName("ID")->AsLargeInt(), id.stockBC547A1);
}

// Ordering again copies the part, supplier and price of a delivered line into a new open one.
// Quantity, order number and date belong to the old order and have to stay empty.
TEST_F(OrdersPageTest, OrderAgainCopiesADeliveredLineAsANewOpenOne)
{
    LocaleGuard de(QStringLiteral("de_DE"));  // stored numbers must not pass through the user's number texts
    // Fills the number and the date first; otherwise finding them empty in the copy would prove
    // nothing.
    w.DB().ExecuteDirect("UPDATE bestellen SET Auftrag='2026/01', Termin1=? WHERE ID=?",
                         {QDate(2026, 3, 9), id.orderDelivered});
    ShowOrders();
    p->GotoBestellen(id.order1N4148, -1);
    // The popup handler sets whether the entry is enabled, so it is called again after each change
    // of line.
    p->popBestellCopyPopup();
    EXPECT_FALSE(p->mnCpBestell->isEnabled());  // an open line is not ordered again
    p->GotoBestellen(id.orderDelivered, -1);
    p->popBestellCopyPopup();
    ASSERT_TRUE(p->mnCpBestell->isEnabled());
    const int before = w.Value("SELECT COUNT(*) FROM bestellen").toInt();
    p->mnCpBestell->trigger();
    ASSERT_EQ(p->qBestell->State(), dsInsert);
    EXPECT_EQ(F("BauteilVariante_ID")->AsLargeInt(), id.var1N4148SOD80);
    EXPECT_EQ(F("Lief1_BauteilAdr_ID")->AsLargeInt(), id.supplier1N4148);
    EXPECT_DOUBLE_EQ(F("Lief1_EPreis")->AsFloat(), 0.02);
    EXPECT_EQ(F("Status")->AsInteger(), 0);
    // The copy gets today's date, not that of the line it came from.
    EXPECT_EQ(F("SDatum")->AsDateTime().date(), QDate::currentDate());
    for (const char* n : {"Menge", "Auftrag", "Termin1"}) EXPECT_TRUE(F(n)->IsNull()) << n;
    Type(p->dbedBestellMenge, QStringLiteral("7"));
    QTest::mouseClick(p->spOSave, Qt::LeftButton);
    ASSERT_EQ(p->qBestell->State(), dsBrowse);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bestellen").toInt(), before + 1);
    // Read from the table and not from the dataset, to see that the price was stored as 0.02 while
    // German number texts are in force.
    const QVariantList row = w.Rows("SELECT Status, Menge, Lief1_EPreis, Bezeichnung FROM bestellen WHERE ID=?",
                                    {F("ID")->AsLargeInt()}).value(0);
    EXPECT_EQ(row.value(0).toInt(), 0);
    EXPECT_DOUBLE_EQ(row.value(1).toDouble(), 7);
    EXPECT_DOUBLE_EQ(row.value(2).toDouble(), 0.02);
    EXPECT_EQ(row.value(3).toString(), QStringLiteral("1N4148 SOD-80"));
    EXPECT_EQ(w.Value("SELECT Status FROM bestellen WHERE ID=?", {id.orderDelivered}).toInt(), 3);
}

// Picks another part and variant in the dialog and expects them to replace those of the line, name
// included.
TEST_F(OrdersPageTest, ChosenPartAndVariantReplaceTheLinesOwn)
{
    ShowOrders();
    p->GotoBestellen(id.order1N4148, -1);
    TTestResponder r;
    // The callback runs while the dialog is open: it sets the result as a user's pick would, and
    // the dialog is then closed with OK. The cast relies on the name "frmAuswahl" belonging to
    // this class.
    r.ExpectModal(QStringLiteral("frmAuswahl"), mrOK, [&](QWidget* d) {
        auto* a = static_cast<TfrmAuswahl*>(d);
        EXPECT_EQ(a->BauteilVarianteID, id.var1N4148SOD80);  // preselected
        a->BauteilID = id.partBC547;
        a->BauteilVarianteID = id.varBC547B;
        a->edSuch->setText(QStringLiteral("BC5"));
    });
    QTest::mouseClick(p->spBestellBauteil, Qt::LeftButton);
    r.Verify();
    ASSERT_TRUE(p->qBestell->IsEditing());
    EXPECT_EQ(F("Bauteil_ID")->AsLargeInt(), id.partBC547);
    EXPECT_EQ(F("BauteilVariante_ID")->AsLargeInt(), id.varBC547B);
    EXPECT_TRUE(F("Bezeichnung")->AsString().startsWith(QStringLiteral("BC547"))) << F("Bezeichnung")->AsString().toStdString();
    // The search text typed in the dialog is kept on the page.
    EXPECT_EQ(p->BestellSearchText, QStringLiteral("BC5"));
    // Drops the change, so that the line is not left in edit when the test ends.
    p->qBestell->Cancel();
}

// Goes through the ways to narrow the list one after the other. Each is undone before the next,
// because they act on the same dataset and would otherwise add up.
TEST_F(OrdersPageTest, FiltersTreeAndSums)
{
    ShowOrders();
    ASSERT_TRUE(p->qBestell->Active());
    EXPECT_EQ(OrderGridHeadings(p).toStdString(), kOrderGridHeadings);
    EXPECT_EQ(p->qBestell->RecordCount(), 4);  // the archived line is not in the working view
    // The tree: "*", lines without number, and 2026 / EK7.
    ASSERT_EQ(p->tvBestell->topLevelItemCount(), 3);
    QTreeWidgetItem* y = p->tvBestell->topLevelItem(2);
    ASSERT_EQ(y->text(0), QStringLiteral("2026"));
    // Picking a number in the tree also presses the filter button; picking "*" below releases it
    // and brings back all four lines.
    p->tvBestell->setCurrentItem(y->child(0));
    EXPECT_TRUE(p->spBestellFilterAuftrag->isChecked());
    EXPECT_EQ(p->qBestell->RecordCount(), 1);
    EXPECT_EQ(F("ID")->AsLargeInt(), o.orderBC847);
    EXPECT_EQ(p->lbBestSumB->text(), QStringLiteral("15,00"));
    p->tvBestell->setCurrentItem(p->tvBestell->topLevelItem(0));
    EXPECT_FALSE(p->spBestellFilterAuftrag->isChecked());
    EXPECT_EQ(p->qBestell->RecordCount(), 4);
    // The quick search as a filter.
    QTest::mouseClick(p->spBestelltFilterSuch, Qt::LeftButton);
    // The leading star lets the search find "847" inside a name, not only at its start.
    QTest::keyClicks(p->edSchnellsucheBest, QStringLiteral("*847"));
    EXPECT_EQ(p->qBestell->RecordCount(), 1);
    // The archive view.
    p->edSchnellsucheBest->clear();
    QTest::mouseClick(p->spBestelltArchiv, Qt::LeftButton);
    EXPECT_EQ(p->qBestell->RecordCount(), 1);
    EXPECT_EQ(F("ID")->AsLargeInt(), id.orderArchived);
}

// Order numbers share their "/" branches; a number that is also a branch keeps
// both, and equal parts under different parents stay apart.
TEST_F(OrdersPageTest, TheOrderNumberTreeSharesBranchesInTheDatabaseOrder)
{
    // "2026/EK8" occurs twice and has to appear once; "2026/EK7/a" lies below a number the fixture
    // already uses.
    for (const char* a : {"2025/EK7", "2026/EK8", "2026/EK7/a", "B-1", "2026/EK8"})
        WorkshopInsert(w.DB(), QStringLiteral("bestellen"),
                       {{"Bezeichnung", QStringLiteral("Zeile %1").arg(QLatin1String(a))}, {"Menge", 1.0}, {"Status", 0},
                        {"Archiv", 0}, {"Auftrag", QLatin1String(a)}});
    QTabBar* bar = m->pgMain->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(m->pgMain->indexOf(m->Tab(QStringLiteral("tabBestell")))).center());
    ASSERT_TRUE(p->qBestell->Active());
    // Writes a branch as text, with its children in brackets, so that the whole tree can be
    // compared in one line. A lambda cannot name itself, so it is passed to itself as an argument.
    auto shape = [](QTreeWidgetItem* it, auto&& self) -> QString {
        QString t = it->text(0);
        if (it->childCount() == 0) return t;
        QStringList kids;
        for (int i = 0; i < it->childCount(); ++i) kids << self(it->child(i), self);
        return t + QLatin1Char('(') + kids.join(QLatin1Char(',')) + QLatin1Char(')');
    };
    QStringList top;
    for (int i = 0; i < p->tvBestell->topLevelItemCount(); ++i) top << shape(p->tvBestell->topLevelItem(i), shape);
    // The blank entry after "*" stands for the lines without a number.
    EXPECT_EQ(top.join(QLatin1Char('|')).toStdString(), "*|      |2025(EK7)|2026(EK7(a),EK8)|B-1");
    QStringList numbers;
    for (int i = 0; i < p->dbcboBestellAuftrag->count(); ++i) numbers << p->dbcboBestellAuftrag->itemText(i);
    // The combo lists whole numbers only: "2025" and "2026" are mere branches and are missing,
    // while "2026/EK7" is a number as well as a branch.
    EXPECT_EQ(numbers.join(QLatin1Char('|')).toStdString(), "2025/EK7|2026/EK7|2026/EK7/a|2026/EK8|B-1");
    // "2026/EK7" is a number and a branch: its lines and those below it.
    p->tvBestell->setCurrentItem(p->tvBestell->topLevelItem(3)->child(0));
    // The trailing % makes the filter a prefix, so the lines further down the branch are included.
    EXPECT_EQ(p->AuftragFilter, QStringLiteral("2026/EK7%"));
    QStringList shown;
    for (p->qBestell->First(); !p->qBestell->Eof(); p->qBestell->Next()) shown << F("Auftrag")->AsString();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("2026/EK7"), QStringLiteral("2026/EK7/a")}));
}

// The part combo offers an empty choice and every part by name, each carrying
// its ID, and selects the part of the line.
TEST_F(OrdersPageTest, ThePartComboOffersEveryPartWithTheLinesPartSelected)
{
    QTabBar* bar = m->pgMain->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(m->pgMain->indexOf(m->Tab(QStringLiteral("tabBestell")))).center());
    ASSERT_TRUE(p->qBestell->Active());
    QComboBox* c = m->findChild<QComboBox*>(QStringLiteral("cboBestellBauteil"));
    ASSERT_TRUE(c);
    // The empty choice carries 0 as its ID, so its text joined with its ID is ":0".
    QStringList want{QStringLiteral(":0")};
    for (const QVariantList& r : w.Rows("SELECT ID, Bezeichnung FROM bauteil ORDER BY UPPER(Bezeichnung)"))
        want << r[1].toString() + QLatin1Char(':') + r[0].toString();
    QStringList items;
    for (int i = 0; i < c->count(); ++i) items << c->itemText(i) + QLatin1Char(':') + c->itemData(i).toString();
    EXPECT_EQ(items, want);
    // Shown again with the parts unchanged, the tab reads no part list; a part
    // added meanwhile (another workstation's) is there on the next show.
    const auto showAgain = [&] {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(m->pgMain->indexOf(m->Tab(QStringLiteral("tabBauteil")))).center());
        int partLists = 0;
        // Counts the statements that read the part list; the word boundary keeps tables such as
        // bauteilvariante out. The hook is set only for the click back to the orders tab, so what
        // leaving it reads is not counted.
        SqlMonitor::SetHook([&](const QString& t) { partLists += t.contains(QRegularExpression(QStringLiteral("SELECT ID, ?Bezeichnung\\s+FROM bauteil\\b"))); });
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(m->pgMain->indexOf(m->Tab(QStringLiteral("tabBestell")))).center());
        // The hook has to go before the lambda returns, because it refers to the local counter.
        SqlMonitor::SetHook({});
        return partLists;
    };
    // The line shown at the tab's first show keeps its part after the next show.
    ASSERT_GT(F("Bauteil_ID")->AsLargeInt(), 0);
    EXPECT_EQ(showAgain(), 0);
    EXPECT_EQ(c->currentData().toLongLong(), F("Bauteil_ID")->AsLargeInt());
    p->GotoBestellen(o.orderBC847, -1);
    EXPECT_EQ(c->currentData().toLongLong(), id.partBC547);

    EXPECT_EQ(showAgain(), 0);
    EXPECT_EQ(c->count(), want.size());
    EXPECT_EQ(c->currentData().toLongLong(), F("Bauteil_ID")->AsLargeInt()) << "the line's part stays chosen";
    // Index 0 is the empty choice, so a real part has to be further down.
    EXPECT_GT(c->currentIndex(), 0);
    // Written straight to the table, so the page gets no notice of it and has to find the change
    // by itself.
    const qint64 added = WorkshopInsert(w.DB(), "bauteil", {{"Bezeichnung", QStringLiteral("AAA Neuteil")}, {"Tree_Typ_ID", id.typPassiv}});
    EXPECT_EQ(showAgain(), 1);
    ASSERT_EQ(c->count(), want.size() + 1);
    // findData gives -1 for a missing entry, and 0 would be the empty choice.
    ASSERT_GT(c->findData(added), 0);
    EXPECT_EQ(c->itemText(c->findData(added)), QStringLiteral("AAA Neuteil"));
}

// The part and variant combos show their full text as a hint, which has to follow both a change of
// line and a pick by the user.
TEST_F(OrdersPageTest, TheLineEditorsChoicesHintTheirTexts)
{
    QTabBar* bar = m->pgMain->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(m->pgMain->indexOf(m->Tab(QStringLiteral("tabBestell")))).center());
    QComboBox* part = m->findChild<QComboBox*>(QStringLiteral("cboBestellBauteil"));
    QComboBox* variant = m->findChild<QComboBox*>(QStringLiteral("cboBestellCase"));
    QComboBox* project = m->findChild<QComboBox*>(QStringLiteral("cboBestellProjekt"));
    ASSERT_TRUE(part && variant && project);
    p->GotoBestellen(o.orderBC847, -1);
    ASSERT_GT(part->currentIndex(), 0);
    EXPECT_EQ(part->toolTip(), part->currentText());
    ASSERT_GT(variant->currentIndex(), 0);
    EXPECT_EQ(variant->toolTip(), variant->currentText());
    EXPECT_TRUE(project->toolTip().isEmpty()) << "no project chosen: no hint";
    // On an open line, a part picked by the user hints its own name.
    p->GotoBestellen(id.order1N4148, -1);
    EXPECT_EQ(part->toolTip(), QStringLiteral("1N4148"));
    ASSERT_TRUE(part->isEnabled());
    // Looked up before typing, so that the key search can be checked against the index of exactly
    // this part.
    const int other = part->findData(id.partBC547);
    ASSERT_GT(other, 0);
    part->setFocus();
    QTest::keyClicks(part, QStringLiteral("BC547"));  // typed as a user looks an item up
    EXPECT_EQ(part->currentIndex(), other);
    EXPECT_EQ(part->toolTip(), QStringLiteral("BC547"));
    // The typed pick has changed the line, so it is given up here and not stored.
    p->qBestell->Cancel();
}

// Makes the price calculation fail halfway and checks that the page can still be used: the busy
// flag is cleared and the data change handler is back in place.
TEST_F(OrdersPageTest, TierFailureReleasesTheBusyFlag)
{
    ShowOrders();
    p->DoBestellen(id.partS1N4, 0, 0, 0, 0, 3, QString());
    ASSERT_EQ(p->qBestell->State(), dsInsert);
    // No variant was passed in, yet the line has one: the part's variant was filled in.
    EXPECT_EQ(F("BauteilVariante_ID")->AsLargeInt(), id.varS1N4);
    // Renaming the table makes the query inside the calculation fail. It gets its name back right
    // after, because the later entry needs it.
    w.DB().ExecuteDirect(QStringLiteral("ALTER TABLE bauteilvariante RENAME TO bv_weg"));
    EXPECT_ANY_THROW(p->CalcPreisstaffel(false));
    w.DB().ExecuteDirect(QStringLiteral("ALTER TABLE bv_weg RENAME TO bauteilvariante"));
    EXPECT_FALSE(p->PreisstaffelBusy);
    EXPECT_TRUE(bool(p->dsBestell->OnDataChange));
    // And the next calculation runs: no supplier row, the variant's price.
    Type(p->dbedBestellMenge, QStringLiteral("4"));
    // Without a supplier row a pack is one piece, so 4 pieces give 4 packs.
    EXPECT_DOUBLE_EQ(F("Lief1_MengeVPE")->AsFloat(), 4);
}

// Calls the handlers directly, past any disabled buttons, since a scanned command can reach them
// that way. Only editing the dataset has to throw; the handlers simply have to leave the tables as
// they were.
TEST_F(OrdersPageTest, ReadOnlyModeRefusesEveryWrite)
{
    ShowOrders();
    p->GotoBestellen(o.orderBC847, -1);
    // The double click on the status bar switches read-only mode; the same call at the end
    // switches it back.
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    // The handlers themselves (as a scanned "F4>L" runs them) change nothing.
    p->dbedBestellMenge1DblClick();
    EXPECT_ANY_THROW({
        p->qBestell->Edit();
    });
    p->btnBestellLagerBuchClick();
    p->mnBestBucheLagerClick();
    p->DoBestellen(id.partBC547, id.varBC547B, 0, 0, 0, 5, QString());
    p->mnCpBestellClick();
    // The five lines are the four of the working view and the archived one.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM bestellen")).toInt(), 5);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Status FROM bestellen WHERE ID = ?"), {o.orderBC847}).toInt(), 1);
    // The fixture already holds one journal row, so 1 means that none was added.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM bauteilbewegung")).toInt(), 1);
    m->stBarDblClick(0);
}

// Adds two supplier rows one right after the other and expects the page to stand on the row just
// saved, found by its key and not by its time.
TEST_F(OrdersPageTest, SupplierRowsAreWrittenAndReadBackByTheirKey)
{
    ShowSupplierPage(id.part10k, id.var10k);
    TSuppliersPage* s = Suppliers();
    TZQuery* a = SuppliersOf(m)->qBAdr.get();
    ASSERT_TRUE(a->Active());
    EXPECT_EQ(m->Parts->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.var10k);
    EXPECT_EQ(a->ParamByName(QStringLiteral("bauteilvarianteID"))->Value().toLongLong(), id.var10k);
    ASSERT_EQ(a->RecordCount(), 3);
    for (const char* nr : {"NEU-1", "NEU-2"}) {
        QTest::mouseClick(s->spBNew2, Qt::LeftButton);
        ASSERT_EQ(a->State(), dsInsert);
        s->cboAdr->setCurrentIndex(s->cboAdr->findData(o.adrFarnell));
        // Setting the index in code does not emit the signal Qt keeps for a user's pick, so the
        // handler is called directly.
        s->cboAdrChange();
        Type(s->dbedLiefBestNr, QLatin1String(nr));
        Type(s->dbedLiefEPreisM, QStringLiteral("12,50"));
        Type(s->dbedLiefMengeEP, QStringLiteral("100"));
        QTest::mouseClick(s->spBSave2, Qt::LeftButton);
        ASSERT_EQ(a->State(), dsBrowse);
        // Two rows posted in the same second: each is read back as itself.
        EXPECT_EQ(a->FieldByName(QStringLiteral("BestellNr"))->AsString(), QLatin1String(nr));
        // The price is entered for a quantity and stored per piece: 12.50 / 100 = 0.125.
        EXPECT_DOUBLE_EQ(a->FieldByName(QStringLiteral("EPreis"))->AsFloat(), 0.125);
        EXPECT_EQ(w.Value(QStringLiteral("SELECT BestellNr FROM bauteiladr WHERE ID = ?"), {a->FieldByName(QStringLiteral("ID"))->Value()}).toString(),
                  QLatin1String(nr));
    }
    EXPECT_EQ(a->FieldByName(QStringLiteral("Lieferant"))->AsString(), QStringLiteral("Farnell"));
    EXPECT_TRUE(s->dbedLiefEPreis->isReadOnly());
    EXPECT_EQ(s->lbBLiefSum->text(), QStringLiteral("= 0,125 / á 0,125"));
}

// The supplier list is edited in place: the supplier by its name in the copy
// of the supplier combo, the order number as text; the variant's article
// numbers stand beside them, not editable, and read-only mode opens no editor.
TEST_F(OrdersPageTest, SupplierRowsAreEditedInTheGrid)
{
    ShowSupplierPage(id.partBC547, id.varBC847B);
    TDBGrid* g = SuppliersOf(m)->grdBLief;
    TZQuery* a = SuppliersOf(m)->qBAdr.get();
    ASSERT_TRUE(g && a->Active());
    ASSERT_TRUE(a->Locate(QStringLiteral("ID"), o.supplierBC847));
    w.DB().ExecuteDirect("UPDATE bauteilvariante SET ArtikelNr = 'BC847B-L', ArtikelNr2 = 'SOT23' WHERE ID = ?", {id.varBC847B});
    // The article numbers were changed in the variant's table, so the supplier rows are read again
    // and the row is looked up once more.
    a->Refresh();
    ASSERT_TRUE(a->Locate(QStringLiteral("ID"), o.supplierBC847));
    QStringList headings;
    for (int c = 0; c < g->model()->columnCount(); ++c) headings << g->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_TRUE(headings.contains(QStringLiteral("Lager ArtikelNr"))) << headings.join('|').toStdString();
    EXPECT_TRUE(headings.contains(QStringLiteral("Lager ArtikelNr2"))) << headings.join('|').toStdString();
    EXPECT_EQ(a->FieldByName(QStringLiteral("ArtikelNr"))->AsString(), QStringLiteral("BC847B-L"));
    // RecNo counts from 1 and the rows of the grid's model from 0.
    const int row = a->RecNo() - 1;

    // The supplier: a pick in the grid's combo writes Adr_ID.
    auto* combo = qobject_cast<QComboBox*>(DoubleClickCell(g, row, "Lieferant"));
    ASSERT_NE(combo, nullptr);
    TSuppliersPage* s = Suppliers();
    const qint64 other = id.adrReichelt;
    // The grid's combo is a copy of the supplier combo, so an index found in one is valid in the
    // other.
    ASSERT_TRUE(PickWithMouse(combo, s->cboAdr->findData(other)));
    EXPECT_EQ(a->State(), dsEdit);
    // The pick shows at once, in the cell and in the supplier combo, before "Speichern".
    QApplication::processEvents();
    // The column is looked up by its field, so the check does not depend on where the column
    // stands.
    const QModelIndex cell = g->model()->index(row, g->Columns().ColumnByFieldName(QStringLiteral("Lieferant"))->Index());
    EXPECT_EQ(g->model()->data(cell).toString(), QStringLiteral("Reichelt Elektronik"));
    EXPECT_EQ(s->cboAdr->currentData().toLongLong(), other);
    EXPECT_EQ(s->cboAdr->currentText(), QStringLiteral("Reichelt Elektronik"));
    // The order number as text.
    QWidget* nr = DoubleClickCell(g, row, "BestellNr");
    auto* edit = qobject_cast<QLineEdit*>(nr);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("BC847B-R"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    // Editing the second cell must not undo the supplier picked in the first, as both changes wait
    // in the same unsaved record.
    EXPECT_EQ(g->model()->data(cell).toString(), QStringLiteral("Reichelt Elektronik"));
    EXPECT_EQ(s->cboAdr->currentData().toLongLong(), other);
    QTest::mouseClick(s->spBSave2, Qt::LeftButton);
    ASSERT_EQ(a->State(), dsBrowse);
    // One save writes both changes.
    EXPECT_EQ(w.Rows("SELECT Adr_ID, BestellNr FROM bauteiladr WHERE ID = ?", {o.supplierBC847}),
              (QList<QVariantList>{{other, QStringLiteral("BC847B-R")}}));
    EXPECT_EQ(a->FieldByName(QStringLiteral("Lieferant"))->AsString(), QStringLiteral("Reichelt Elektronik"));
    EXPECT_EQ(w.Value("SELECT ArtikelNr FROM bauteilvariante WHERE ID = ?", {id.varBC847B}).toString(), QStringLiteral("BC847B-L"));

    // The article numbers are the variant's: no editor.
    ASSERT_TRUE(a->Locate(QStringLiteral("ID"), o.supplierBC847));
    // No editor opens, and the dataset has to stay out of edit as well, or the page would show an
    // unsaved change.
    EXPECT_EQ(DoubleClickCell(g, a->RecNo() - 1, "ArtikelNr"), nullptr);
    EXPECT_EQ(a->State(), dsBrowse);
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    EXPECT_EQ(DoubleClickCell(g, a->RecNo() - 1, "BestellNr"), nullptr);
    m->stBarDblClick(0);
}

// "Alle" in the column menu of the order grid shows every column under its
// name, none cut, coded columns as names; Archiv reads as Ja/Nein and the
// confirmed date as "Termin Best.".
TEST_F(OrdersPageTest, EveryOrderColumnReadsUnderItsName)
{
    ShowOrders();
    TDBGrid* g = p->grdBestell;
    ASSERT_TRUE(p->qBestell->Active());
    QHeaderView* h = g->horizontalHeader();
    // The column menu opens on a right click in the header; the point lies just inside the first
    // column.
    QTest::mouseClick(h->viewport(), Qt::RightButton, {}, QPoint(h->sectionViewportPosition(0) + 4, h->height() / 2));
    QMenu* popTbl = ColumnMenu().popTbl();
    ASSERT_TRUE(WaitUntil([&] { return popTbl->isVisible(); }));
    QAction* all = popTbl->findChild<QAction*>(QStringLiteral("mnTblAll"));
    ASSERT_NE(all, nullptr);
    all->trigger();
    // Triggering the entry in code does not close the menu as a mouse click would.
    popTbl->hide();
    QApplication::processEvents();
    QStringList headings, raw;
    for (int c = 0; c < g->Columns().Count(); ++c) {
        TField* f = g->Columns()[c]->Field();
        if (!f || !f->Visible()) continue;
        headings << f->DisplayLabel();
        // Collects the columns that still need work: an underscore means the heading is a raw
        // field name, and a width below the length of the heading means it is cut. The list has to
        // be empty, and its text names the culprits.
        if (f->DisplayLabel().contains(QLatin1Char('_')) || f->DisplayWidth() < f->DisplayLabel().size())
            raw << f->FieldName() + QStringLiteral(": ") + f->DisplayLabel() + QStringLiteral(" (") + QString::number(f->DisplayWidth()) + QLatin1Char(')');
    }
    EXPECT_TRUE(raw.isEmpty()) << raw.join('\n').toStdString();
    for (const char* want : {"Termin Best.", "Archiv", "Eingelagert VPE", "Lieferantenwahl", "Projektbedarf"})
        EXPECT_TRUE(headings.contains(QString::fromUtf8(want))) << want << " in " << headings.join('|').toStdString();
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), o.orderBC847));
    EXPECT_EQ(F("Archiv")->DisplayText(), QStringLiteral("Nein"));
    TColumn* archiv = g->Columns().ColumnByFieldName(QStringLiteral("Archiv"));
    ASSERT_NE(archiv, nullptr);
    EXPECT_EQ(g->model()->data(g->model()->index(p->qBestell->RecNo() - 1, archiv->Index())).toString(), QStringLiteral("Nein"));
    // Coded columns read as names, not as the numbers the table holds.
    EXPECT_EQ(F("Lief1_Adr_ID")->DisplayText(), QStringLiteral("Farnell"));
    EXPECT_EQ(F("Bauteil_ID")->DisplayText(), QStringLiteral("BC547"));
}

// Builds the link to an article from the supplier's address by putting the order number in place
// of <BESTELLNR>, and opens nothing unless the result is a web address.
TEST_F(OrdersPageTest, ArticlePagesOpenAsWebLinksOnly)
{
    QStringList opened;
    ShowSupplierPage(id.part1N4148, id.var1N4148SOD80);
    TSuppliersPage* s = Suppliers();
    // Records the address instead of starting a browser and reports success; the comma returns
    // true after the append.
    s->OpenLink = [&](const QString& url) { return opened << url, true; };
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteiladr SET BestellNr = '1N 4148&x' WHERE ID = ?"), {id.supplier1N4148});
    w.DB().ExecuteDirect(QStringLiteral("UPDATE adr SET Internet = 'www.reichelt.de/?ARTICLE=<BESTELLNR>' WHERE ID = ?"), {id.adrReichelt});
    SuppliersOf(m)->qBAdr->Refresh();
    QTest::mouseClick(s->spGotoLiefOnline, Qt::LeftButton);
    // An address without a scheme gets https. The number is encoded, the blank as %20 and the
    // ampersand as %26, so that "&x" stays part of the number and does not start another
    // parameter.
    EXPECT_EQ(opened, QStringList{"https://www.reichelt.de/?ARTICLE=1N%204148%26x"});
    w.DB().ExecuteDirect(QStringLiteral("UPDATE adr SET Internet = 'javascript:alert(1)//<BESTELLNR>' WHERE ID = ?"), {id.adrReichelt});
    // The rows are not refreshed after this change, so the click has to work with the address as
    // it now stands in the table, and it opens nothing.
    QTest::mouseClick(s->spGotoLiefOnline, Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1);
    // The order line's supplier page the same way.
    ShowOrders();
    // Both pages share the recorder, so this link becomes the second entry of the same list.
    p->OpenLink = s->OpenLink;
    w.DB().ExecuteDirect(QStringLiteral("UPDATE adr SET Internet = 'www.farnell.com/search?st=<BESTELLNR>' WHERE ID = ?"), {o.adrFarnell});
    p->GotoBestellen(o.orderBC847, -1);
    QTest::mouseClick(p->spGotoBestLOnline[0], Qt::LeftButton);
    EXPECT_EQ(opened.value(1), QStringLiteral("https://www.farnell.com/search?st=BC847B-10"));
}

// The sums read German on every machine; the list commands stand beside them, over nothing else.
TEST_F(OrdersPageTest, TheSumsReadGermanAndTheListCommandsStandBesideThem)
{
    LocaleGuard c(QStringLiteral("C"));  // a machine without a German locale
    // The checks on position and visibility below need a shown window of known size.
    m->resize(1280, 800);
    m->show();
    QTest::mouseClick(m->pgMain->tabBar(), Qt::LeftButton, {},
                      m->pgMain->tabBar()->tabRect(m->pgMain->indexOf(p->tabBestell)).center());
    QApplication::processEvents();
    ASSERT_EQ(m->pgMain->currentWidget(), p->tabBestell);
    // Each sum has to be digits with a decimal comma and two places, with no separator for
    // thousands.
    for (QLabel* l : {p->lbBestSumO, p->lbBestSumB, p->lbBestSumG, p->lbBestSumAlle})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+,\\d\\d$")).match(l->text()).hasMatch())
            << l->objectName().toStdString() << " " << l->text().toStdString();
    // Makes sure there is something to add up, since a sum of nothing would fit the pattern too.
    EXPECT_NE(p->lbBestSumAlle->text(), QStringLiteral("0,00"));
    EXPECT_FALSE(p->lbBestSumM->text().contains(QLatin1Char('.'))) << p->lbBestSumM->text().toStdString();
    auto* info = m->findChild<QWidget*>(QStringLiteral("panBestellInfo"));
    ASSERT_NE(info, nullptr);
    const QRect sums = p->grpSum->geometry();
    for (const char* n : {"spOExp", "spBestOAr", "spOPrint"}) {
        auto* b = m->findChild<QToolButton*>(QLatin1String(n));
        ASSERT_NE(b, nullptr) << n;
        EXPECT_TRUE(info->isAncestorOf(b)) << n;
        ASSERT_TRUE(b->isVisible()) << n;
        // A button may sit deeper inside the panel, so its corner is translated into the panel's
        // coordinates before it is compared with the sums. It has to start right of them and end
        // within the panel.
        const QRect r(b->mapTo(info, QPoint(0, 0)), b->size());
        EXPECT_GE(r.left(), sums.right()) << n;
        EXPECT_LE(r.right(), info->width()) << n;
    }
}

}  // namespace

