// Rules of the current order line on the orders tab of the real main window:
// the ISO 9001 protection of ordered lines and the write-back of a block's
// order number and price to the part's supplier row.
#include "support/GridMouse.h"
#include "support/Files.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopOrders.h"

#include "app/fMain.h"
#include "orders/OrdersPage.h"
#include "orders/SuppliersPage.h"
#include "parts/PartsPage.h"
#include "orders/fBestellAenderung.h"
#include "common/SharedHandlers.h"
#include "orders/PartOrdersPage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Color.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "support/PartSheets.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDate>
#include <QImage>
#include <QMenu>
#include <QLocale>
#include <QCheckBox>
#include <QPixmap>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The tests work the real main window with keys and mouse on a workshop database, then compare the
// controls, the fields of the current row and the stored values. Start must run before m, p or the
// IDs in o are used. Changes made by direct SQL go past the open dataset, so a test makes them
// before Start or has the row or list read again afterwards.
class OrderLineRulesPageTest : public ::testing::Test {
protected:
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TWorkshopOrderIds o;
    TfrmMain* m = nullptr;
    TOrdersPage* p = nullptr;
    // Not done in SetUp, so that a test can prepare rows first and choose its own program
    // settings. The settings go directly under the section heading, so each one must end with a
    // line break, and the file must be written before the main window is created.
    void Start(const QByteArray& programSettings = {})
    {
        o = AddWorkshopOrders(w.DB(), id);
        if (!programSettings.isEmpty()) {
            QByteArray ini = ReadTestFile(w.IniFile());
            ini.replace("[Programm]\n", "[Programm]\n" + programSettings);
            WriteTestFile(w.IniFile(), ini);
        }
        m = w.Main();
        p = m->Orders;
        // Qt reports a control on a hidden tab as not visible, so the visibility checks need the
        // orders tab in front.
        m->pgMain->setCurrentWidget(p->tabBestell);
        ASSERT_TRUE(p->qBestell->Active());
    }
    // Looks the field up in the dataset, so its value is that of whichever line the last Locate
    // made current.
    TField* F(const char* n) { return p->qBestell->FieldByName(QLatin1String(n)); }
    // Asks the table and not the dataset, so a line that is merely filtered out of the view still
    // counts as existing.
    bool Exists(qint64 line) { return w.Value("SELECT COUNT(*) FROM bestellen WHERE ID=?", {line}).toInt() == 1; }
    // Selecting everything first makes the keys replace the old text. Tab leaves the control as a
    // user would, so whatever happens on exit runs as well.
    void Type(TDBEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
    }
};

// The protection is checked at two levels: the delete button is hidden and disabled for protected
// lines, and the dataset itself refuses. Only the open line can go, after a confirmation.
TEST_F(OrderLineRulesPageTest, Iso9001KeepsOrderedAndDeliveredLines)
{
    Start("ISO9001Konform=1\n");
    struct Case {
        const char* name;
        qint64 line;
        bool deletable;
    } cases[] = {
        {"delivered (status 3)", id.orderDelivered, false},
        {"ordered (status 1)", o.orderBC847, false},
        {"open", id.order1N4148, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(p->qBestell->Locate("ID", c.line));
        EXPECT_EQ(p->spODelete->isVisible(), c.deletable);
        EXPECT_EQ(p->spODelete->isEnabled(), c.deletable);
    }
    // The dataset refuses too, whoever asks it to delete.
    ASSERT_TRUE(p->qBestell->Locate("ID", id.orderDelivered));
    {
        TTestResponder r;
        r.ExpectMessage("ISO 9001", mrOK);
        // The refusal is a message followed by EAbort, so the caller's delete is broken off. The
        // inner block ends this responder before the next one is set up.
        EXPECT_THROW(p->qBestell->Delete(), EAbort);
    }
    EXPECT_TRUE(Exists(id.orderDelivered));

    ASSERT_TRUE(p->qBestell->Locate("ID", id.order1N4148));
    TTestResponder r;
    // The question must be answered with yes; the line is then really gone from the table.
    r.ExpectMessage("wirklich den Datensatz", mrYes);
    QTest::mouseClick(p->spODelete, Qt::LeftButton);
    EXPECT_FALSE(Exists(id.order1N4148));
}

// The counterpart of the test above: the same delivered line, but without the setting, so the
// button is there and usable.
TEST_F(OrderLineRulesPageTest, WithoutIso9001EveryLineCanBeDeleted)
{
    Start();
    ASSERT_TRUE(p->qBestell->Locate("ID", id.orderDelivered));
    EXPECT_TRUE(p->spODelete->isVisible());
    EXPECT_TRUE(p->spODelete->isEnabled());
}

// The button copies price and order number of block 1 to the supplier row. With an unchanged
// number the existing row is updated; with a new number a row is added and the line is pointed at
// it.
TEST_F(OrderLineRulesPageTest, BlockPriceGoesToTheSupplierRowAndTheVariant)
{
    Start();
    // Index 0 belongs to the first supplier block, the fields that start with Lief1_.
    QToolButton* toPart = p->spBestellLiefSetStaffel[0];
    ASSERT_TRUE(p->qBestell->Locate("ID", id.order1N4148));
    ASSERT_EQ(F("Lief1_BauteilAdr_ID")->AsLargeInt(), id.supplier1N4148);
    // No price yet: nothing to take over.
    p->qBestell->Edit();
    F("Lief1_EPreis")->SetAsFloat(0);
    EXPECT_FALSE(toPart->isEnabled());
    // Set without posting: the button follows the field while the line is still being edited.
    F("Lief1_EPreis")->SetAsFloat(0.03);
    ASSERT_TRUE(toPart->isEnabled());
    QTest::mouseClick(toPart, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(w.Value("SELECT EPreis FROM bauteiladr WHERE ID=?", {id.supplier1N4148}).toDouble(), 0.03);
    // The variant keeps the price of one piece: the row packs 100.
    EXPECT_DOUBLE_EQ(w.Value("SELECT EPreis FROM bauteilvariante WHERE ID=?", {id.var1N4148SOD80}).toDouble(), 0.03 / 100);
    // The order number is unchanged, so the price went into the existing row and the link stays
    // the same.
    EXPECT_EQ(F("Lief1_BauteilAdr_ID")->AsLargeInt(), id.supplier1N4148);

    // A new order number makes a new supplier row, and the line points at it.
    Type(p->dbedBestellLiefNr[0], "1N4148-TR");
    QTest::mouseClick(toPart, Qt::LeftButton);
    const QList<QVariantList> rows =
        w.Rows("SELECT ID, EPreis, BauteilVariante_ID FROM bauteiladr WHERE BestellNr='1N4148-TR'");
    // Exactly one row: the new number must not be entered twice, and rows[0] is read next.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), 0.03);
    EXPECT_EQ(rows[0][2].toLongLong(), id.var1N4148SOD80);
    // Read from the table, so the click has to have saved the new link and not only set it in the
    // edited row.
    EXPECT_EQ(w.Value("SELECT Lief1_BauteilAdr_ID FROM bestellen WHERE ID=?", {id.order1N4148}).toLongLong(),
              rows[0][0].toLongLong());

    // A delivered line keeps its prices where they are.
    ASSERT_TRUE(p->qBestell->Locate("ID", id.orderDelivered));
    EXPECT_FALSE(toPart->isEnabled());
}

// Closes and reopens the main window, because the folded state has to survive in the saved layout
// and not just in the running page.
TEST_F(OrderLineRulesPageTest, DetailToggleFoldsTheInfoPanelAndTheLayoutKeepsIt)
{
    Start();
    ASSERT_TRUE(p->spBestellDet->isChecked());  // no layout file yet: open
    EXPECT_TRUE(p->panBestellInfo->isVisible());
    EXPECT_EQ(p->spBestellDet->text(), QString::fromUtf8("▲"));
    QTest::mouseClick(p->spBestellDet, Qt::LeftButton);
    EXPECT_FALSE(p->panBestellInfo->isVisible());
    EXPECT_EQ(p->spBestellDet->text(), QString::fromUtf8("▼"));
    w.CloseMain();

    // The old pointers belong to the window just closed, so both must be fetched again before any
    // further use.
    m = w.Main();
    p = m->Orders;
    m->pgMain->setCurrentWidget(p->tabBestell);
    EXPECT_FALSE(p->spBestellDet->isChecked());
    EXPECT_FALSE(p->panBestellInfo->isVisible());
    // Unfolding must also work when the page came up folded from the layout.
    QTest::mouseClick(p->spBestellDet, Qt::LeftButton);
    EXPECT_TRUE(p->panBestellInfo->isVisible());
}

// The due date colours both the grid cell and the date box in the editor: red for yesterday,
// yellow for tomorrow, green for a week ahead. Dates are counted from today, so the cases hold on
// whatever day the test runs.
TEST_F(OrderLineRulesPageTest, OverdueDeliveriesShowInTheGridAndTheEditor)
{
    const QDate today = QDate::currentDate();
    struct Case {
        const char* name;
        qint64 line;
        QDate due;
        QColor colour;
    } cases[] = {
        {"yesterday", id.order1N4148, today.addDays(-1), QColor(0xFF, 0xA0, 0xA0)},
        {"tomorrow", id.orderBC547, today.addDays(1), QColor(0xFF, 0xFF, 0xA0)},
        {"next week", id.orderDelivered, today.addDays(7), QColor(0xA0, 0xFF, 0xA0)},
    };
    // Written before Start, so the list already has the dates when it is first loaded.
    for (const Case& c : cases)
        w.DB().ExecuteDirect("UPDATE bestellen SET Termin1=? WHERE ID=?", {c.due, c.line});
    Start();
    // A fixed size gives the grid a known area to draw in before its pixels are read.
    m->resize(1280, 800);
    TDBGrid* g = p->grdBestell;
    TColumn* col = g->Columns().ColumnByFieldName("Termin1");
    ASSERT_TRUE(col);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(p->qBestell->Locate("ID", c.line));
        EXPECT_EQ(p->dbedBestTerm1->palette().color(QPalette::Base), c.colour);
        // RecNo counts from 1, model rows from 0. It is taken now, because the next Locate moves
        // to another line.
        const int row = p->qBestell->RecNo() - 1;
        // Another line current, so that this one is drawn unselected.
        ASSERT_TRUE(p->qBestell->Locate("ID", o.orderBC847));
        // The cell must be scrolled into the viewport first, since only what is visible there ends
        // up in the picture.
        g->scrollTo(g->model()->index(row, col->Index()));
        const QRect cell = g->visualRect(g->model()->index(row, col->Index()));
        ASSERT_TRUE(cell.isValid());
        const QImage shot = g->viewport()->grab().toImage();
        // The sample lies close to the lower left corner, 3 pixels in and 2 up, to hit background
        // and not the date's text or the cell border.
        EXPECT_EQ(QColor(shot.pixel(cell.left() + 3, cell.bottom() - 2)), c.colour);
    }
    // No date on a line in stock: button face in the editor.
    w.DB().ExecuteDirect("UPDATE bestellen SET Termin1=NULL WHERE ID=?", {id.orderDelivered});
    ASSERT_TRUE(p->qBestell->Locate("ID", id.orderDelivered));
    // The update went past the dataset, so the row is read again before the colour is checked.
    p->qBestell->RefreshCurrentRow();
    EXPECT_EQ(p->dbedBestTerm1->palette().color(QPalette::Base), ToQColor(clBtnFace));
}

// The button has to react to each key and not only when the box is left: "4" enables it, and
// Backspace empties the box and disables it again, with the focus unchanged throughout.
TEST_F(OrderLineRulesPageTest, DeliveryButtonFollowsTheAmountAsItIsTyped)
{
    Start();
    ASSERT_TRUE(p->qBestell->Locate("ID", o.orderBC847));  // ordered, nothing delivered yet
    EXPECT_FALSE(p->btnBestellLiefBuch->isEnabled());
    p->dbedBestellMenge1->setFocus();
    // Makes the typed 4 replace whatever the box shows, so that one Backspace leaves it empty.
    p->dbedBestellMenge1->selectAll();
    QTest::keyClicks(p->dbedBestellMenge1, "4");
    EXPECT_TRUE(p->btnBestellLiefBuch->isEnabled());
    QTest::keyClick(p->dbedBestellMenge1, Qt::Key_Backspace);
    EXPECT_FALSE(p->btnBestellLiefBuch->isEnabled());
}

TEST_F(OrderLineRulesPageTest, OctopartButtonsNeedTheBlocksOrderNumber)
{
    Start();
    ASSERT_TRUE(p->qBestell->Locate("ID", id.order1N4148));
    ASSERT_FALSE(F("Lief1_BestellNr")->AsString().isEmpty());
    EXPECT_TRUE(p->spBestellOctopart[0]->isEnabled());
    EXPECT_EQ(p->spBestellOctopart[0]->toolTip(), QString::fromUtf8("Öffne Octopart Teileabfrage"));
    // Block 2 is compared with its own order number, so the check holds whether or not the sample
    // line has one.
    EXPECT_EQ(p->spBestellOctopart[1]->isEnabled(), !F("Lief2_BestellNr")->AsString().isEmpty());
}

// The user shows the two columns (column menu) and double-clicks their cells:
// the supplier choice and the archive flag are chosen in the grid itself.
TEST_F(OrderLineRulesPageTest, GridEditorsSetSupplierChoiceAndArchive)
{
    Start();
    for (const char* n : {"UseLief12", "Archiv"}) F(n)->SetVisible(true);
    // Tells the grid that the visible columns have changed; the cells must exist before they can
    // be double-clicked.
    p->qBestell->NotifyLayoutChange();
    TDBGrid* g = p->grdBestell;
    ASSERT_TRUE(p->qBestell->Locate("ID", id.order1N4148));
    // The row number is taken while the line is current. Another line is then selected, so the
    // double-click itself has to move to the right record before the editor opens.
    const int row = p->qBestell->RecNo() - 1;
    ASSERT_TRUE(p->qBestell->Locate("ID", o.orderBC847));  // another line is current
    // Gives null if the cell opens something other than a combo box, which the checks after each
    // call catch.
    auto editCell = [&](const char* field) { return qobject_cast<QComboBox*>(DoubleClickCell(g, row, field)); };
    QComboBox* use = editCell("UseLief12");
    ASSERT_TRUE(use);
    EXPECT_EQ(p->qBestell->FieldByName("ID")->AsLargeInt(), id.order1N4148);
    EXPECT_EQ(use->itemText(1), "Lieferant 1");
    EXPECT_EQ(use->itemText(2), "Lieferant 2");
    ASSERT_EQ(use->currentIndex(), 0);
    // Two steps down from entry 0 reach entry 2, and the field takes the entry's index as its
    // value.
    QTest::keyClick(use, Qt::Key_Down);
    QTest::keyClick(use, Qt::Key_Down);
    // Choosing an entry puts the line into edit mode but does not save it; that is left to the
    // save button.
    EXPECT_TRUE(p->qBestell->IsEditing());
    EXPECT_EQ(F("UseLief12")->AsInteger(), 2);
    // The check boxes on the page show the same field and must follow the grid at once.
    EXPECT_TRUE(p->chkBestellLief[1]->isChecked());
    EXPECT_FALSE(p->chkBestellLief[0]->isChecked());
    QTest::mouseClick(p->spOSave, Qt::LeftButton);
    ASSERT_FALSE(p->qBestell->IsEditing());
    EXPECT_EQ(w.Value("SELECT UseLief12 FROM bestellen WHERE ID=?", {id.order1N4148}).toInt(), 2);

    // Archived from the grid: saved, the line leaves the working view.
    QComboBox* archive = editCell("Archiv");
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->currentText(), "Nein");
    // One step down from "Nein" gives the value 1.
    QTest::keyClick(archive, Qt::Key_Down);
    ASSERT_TRUE(p->qBestell->IsEditing());
    EXPECT_EQ(F("Archiv")->AsInteger(), 1);
    QTest::mouseClick(p->spOSave, Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT Archiv FROM bestellen WHERE ID=?", {id.order1N4148}).toInt(), 1);
    // The record is still in the table, as the line above shows, but the list no longer contains
    // it.
    EXPECT_FALSE(p->qBestell->Locate("ID", id.order1N4148));
}

TEST_F(OrderLineRulesPageTest, MenusOfferOnlyWhatTheListAllows)
{
    Start();
    // The menu items get their state when the menu is about to open. Sending that signal updates
    // them without showing a popup, which would wait for input.
    auto shown = [](QMenu* menu, QAction* item) {
        emit menu->aboutToShow();
        return item->isEnabled();
    };
    QAction* autoNum = p->popOAuft->findChild<QAction*>("mnOAuftAutoNum");
    ASSERT_TRUE(autoNum);
    EXPECT_EQ(autoNum->text(), QString::fromUtf8("Nächste Auftragsnummer"));
    ASSERT_TRUE(p->qBestell->Locate("ID", id.order1N4148));
    // Clears the number so that the item has something to offer; the refresh then brings the
    // change into the open dataset.
    w.DB().ExecuteDirect("UPDATE bestellen SET Auftrag=NULL WHERE ID=?", {id.order1N4148});
    p->qBestell->RefreshCurrentRow();
    EXPECT_TRUE(shown(p->popOAuft, autoNum));
    autoNum->trigger();
    EXPECT_FALSE(F("Auftrag")->AsString().isEmpty());
    EXPECT_FALSE(shown(p->popOAuft, autoNum));  // a number is there already
    // Drops the number just assigned, so the line is no longer being edited when the view is
    // switched below.
    p->qBestell->Cancel();

    EXPECT_TRUE(shown(p->popOExp, p->mnExpBestNr));
    EXPECT_TRUE(shown(p->popOAr, p->mnOArchivSicht));
    // The archive view: nothing left to archive.
    QTest::mouseClick(p->spBestelltArchiv, Qt::LeftButton);
    ASSERT_TRUE(p->spBestelltArchiv->isChecked());
    EXPECT_FALSE(shown(p->popOAr, p->mnOArchivSicht));
    // An empty list has no order numbers to export.
    w.DB().ExecuteDirect("DELETE FROM bestellen");
    // Called directly to load the list again after the rows were deleted behind its back.
    p->spBestelltFilterSQLClick(nullptr);
    ASSERT_TRUE(p->qBestell->IsEmpty());
    EXPECT_FALSE(shown(p->popOExp, p->mnExpBestNr));
}

// The status buttons must look switched off until their check box is ticked, so the test compares
// one pixel of the same button before and after.
TEST_F(OrderLineRulesPageTest, BulkChangeShowsItsStatusButtonsOffUntilStatusIsTicked)
{
    Start();
    ASSERT_TRUE(p->qBestell->Locate("ID", id.order1N4148));
    TTestResponder r;
    QRgb off = 0, on = 0;
    // The callback runs while the dialog is open and ends with cancel, so no bulk change is
    // carried out.
    r.ExpectModal(QStringLiteral("frmBestellAenderung"), mrCancel, [&](QWidget* d) {
        auto* f = static_cast<TfrmBestellAenderung*>(d);
        QWidget* b = f->spBest[1];  // "bestellt", light yellow
        // A point near the corner, to catch the button's background and not its caption.
        const QPoint mid(2, 3);
        off = b->grab().toImage().pixel(mid);
        f->chkAendStatus->setChecked(true);
        on = b->grab().toImage().pixel(mid);
    });
    // Returns only when the dialog has closed, so both colours have been filled in by the time
    // they are compared.
    p->mnOAuftGlob->trigger();
    r.Verify();
    EXPECT_EQ(QColor(on), QColor(0xFF, 0xFF, 0xA0));
    EXPECT_NE(QColor(off), QColor(on));
}

// Four things on one page: the variant shown for a supplier row, the supplier list after a new
// address, the order button for a blocked variant, and what deleting a supplier row does to an
// open order line.
TEST_F(OrderLineRulesPageTest, SupplierPageShowsTheRowsVariantAndKeepsBlockedVariantsFromOrders)
{
    w.DB().ExecuteDirect("UPDATE bauteiladr SET EPreisM=12.5, MengeEP=100 WHERE ID=?", {id.supplier1N4148});
    Start();
    TSuppliersPage* sp = m->Orders->findChild<TSuppliersPage*>();
    ASSERT_TRUE(sp);
    TPartsPage* parts = m->Parts;
    m->resize(1280, 800);
    parts->GotoBauteil(id.part1N4148, id.var1N4148SOD80, 0);
    parts->pgBauteil->setCurrentWidget(parts->tabBLief);
    ASSERT_TRUE(SuppliersOf(m)->qBAdr->Locate("ID", id.supplier1N4148));
    EXPECT_TRUE(sp->edLagerCase->text().contains("1N4148 SOD-80")) << sp->edLagerCase->text().toStdString();
    EXPECT_TRUE(sp->spBLiefOctopart->isEnabled());
    EXPECT_TRUE(sp->btnBestellBauteil3->isEnabled());

    // A supplier entered on the address tab is offered when the page is seen again.
    WorkshopInsert(w.DB(), "adr", {{"Bezeichnung", "Neuer Lieferant"}, {"Lieferant", 1}});
    // Leaving the parts tab and coming back is what makes the page read its supplier list again,
    // since the address was inserted directly into the table.
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabAdr")));
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
    // findText gives -1 for a missing entry, and the name must not be entry 0 either, so 1 is the
    // lowest good answer.
    EXPECT_GE(sp->cboAdr->findText("Neuer Lieferant"), 1);

    // A blocked variant (status 7) cannot be ordered from here.
    w.DB().ExecuteDirect("UPDATE bauteilvariante SET Status=7 WHERE ID=?", {id.varBC547B});
    parts->GotoBauteil(id.partBC547, id.varBC547B, 0);
    parts->pgBauteil->setCurrentWidget(parts->tabBLief);
    ASSERT_TRUE(SuppliersOf(m)->qBAdr->Locate("ID", id.supplierBC547));
    EXPECT_FALSE(sp->btnBestellBauteil3->isEnabled());

    // Deleting the supplier row clears the open line's block, and the orders tab shows it so.
    parts->GotoBauteil(id.part1N4148, id.var1N4148SOD80, 0);
    parts->pgBauteil->setCurrentWidget(parts->tabBLief);
    ASSERT_TRUE(SuppliersOf(m)->qBAdr->Locate("ID", id.supplier1N4148));
    {
        TTestResponder r;
        r.ExpectMessage("wirklich den Datensatz", mrYes);
        QTest::mouseClick(sp->spBDelete2, Qt::LeftButton);
    }
    ASSERT_TRUE(p->qBestell->Locate("ID", id.order1N4148));
    // Read through the dataset that was open before the delete, so the orders page must have
    // picked up the change by itself.
    EXPECT_TRUE(F("Lief1_BauteilAdr_ID")->IsNull());
}

// A key press must not change the supplier of a row that is only being looked at. The same key is
// tried again in edit mode, to show that it is the state that blocks it.
TEST_F(OrderLineRulesPageTest, ArrowKeysInTheSupplierComboChangeNothingWhileTheRowIsBrowsed)
{
    Start();
    TPartsPage* parts = m->Parts;
    parts->GotoBauteil(id.part1N4148, id.var1N4148SOD80, 0);
    parts->pgBauteil->setCurrentWidget(parts->tabBLief);
    // Lets pending events finish, so the combo has settled before its index is noted.
    QApplication::processEvents();
    ASSERT_TRUE(SuppliersOf(m)->qBAdr->Locate("ID", id.supplier1N4148));
    auto* combo = parts->tabBLief->findChild<QComboBox*>(QStringLiteral("cboAdr"));
    ASSERT_TRUE(combo);
    const int before = combo->currentIndex();
    // There must be an entry above the current one; otherwise Up would change nothing in either
    // state and the first check would prove nothing.
    ASSERT_GT(before, 0);
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->currentIndex(), before);
    EXPECT_EQ(SuppliersOf(m)->qBAdr->State(), dsBrowse);
    SuppliersOf(m)->qBAdr->Edit();
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->currentIndex(), before - 1);
    // Drops the changed supplier so that no edit is left open when the window closes.
    SuppliersOf(m)->qBAdr->Cancel();
}

// The supplier row and what its delete changes on the order lines land together or not at all.
TEST_F(OrderLineRulesPageTest, ASupplierRowDeleteThatFailsKeepsTheOrderLinesBlock)
{
    Start();
    // A SQLite trigger that makes every delete on this table fail. ABORT undoes only the failing
    // statement and leaves the transaction open, so the application has to roll back what it had
    // already changed on the order lines.
    w.DB().ExecuteDirect(QStringLiteral("CREATE TRIGGER keep_row BEFORE DELETE ON bauteiladr BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
    TSuppliersPage* sp = m->Orders->findChild<TSuppliersPage*>();
    ASSERT_TRUE(sp);
    TPartsPage* parts = m->Parts;
    parts->GotoBauteil(id.part1N4148, id.var1N4148SOD80, 0);
    parts->pgBauteil->setCurrentWidget(parts->tabBLief);
    ASSERT_TRUE(SuppliersOf(m)->qBAdr->Locate("ID", id.supplier1N4148));
    {
        TTestResponder r;
        r.ExpectMessage("wirklich den Datensatz", mrYes);
        // The second message is the database error; both have to appear for Verify to pass.
        r.ExpectMessage("Die Datenbank meldet einen Fehler", mrOK);
        QTest::mouseClick(sp->spBDelete2, Qt::LeftButton);
        r.Verify();
    }
    // An open transaction here would mean that the failed delete was never rolled back.
    EXPECT_FALSE(w.DB().InTransaction());
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteiladr WHERE ID=?", {id.supplier1N4148}).toInt(), 1);
    // Link and order number are both still stored, so the order line's block is as it was before
    // the click.
    EXPECT_EQ(w.Value("SELECT Lief1_BauteilAdr_ID FROM bestellen WHERE ID=?", {id.order1N4148}).toLongLong(), id.supplier1N4148);
    EXPECT_FALSE(w.Value("SELECT Lief1_BestellNr FROM bestellen WHERE ID=?", {id.order1N4148}).toString().isEmpty());
}

}  // namespace
