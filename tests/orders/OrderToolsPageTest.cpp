// The order tools through the real orders tab offscreen: archiving and bulk
// changes of the visible lines, the status buttons, the basket export from a
// filtered list, the proposal dialog, the purchase-order dialog and the chart.
#include "support/LocaleGuard.h"
#include "support/TestResponder.h"
#include "support/TempDir.h"
#include "support/Workshop.h"
#include "support/WorkshopBasket.h"
#include "support/WorkshopOrders.h"

#include "app/fMain.h"
#include "common/GridContext.h"
#include "common/SharedHandlers.h"
#include "db/AppContext.h"
#include "orders/OrdersPage.h"
#include "orders/fBestellAenderung.h"
#include "orders/fBestellDruck.h"
#include "orders/fBestellMin.h"
#include "orders/fChart.h"
#include "orders/uBestellTools.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <gtest/gtest.h>

namespace {

// Each test gets its own workshop with orders and a basket, and works on the real main window. The
// order of the members matters: id, o and b are initialized from w, and b also needs o. The window
// and page pointers are borrowed from the workshop and must not be deleted here.
class OrderToolsPage : public ::testing::Test {
protected:
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TWorkshopOrderIds o = AddWorkshopOrders(w.DB(), id);
    TWorkshopBasketIds b = AddWorkshopBasket(w.DB(), id, o);
    TfrmMain* m = nullptr;
    TOrdersPage* p = nullptr;
    // Brings the orders tab to the front and requires its query to be open. A failed ASSERT in
    // SetUp keeps the test body from running, so the tests can use the query without checking it
    // again.
    void SetUp() override
    {
        m = w.Main();
        p = m->Orders;
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBestell")));
        ASSERT_TRUE(p->qBestell->Active());
    }
    // Reads the current record of the page's query, including changes not saved yet. V below asks
    // the database instead, so the two can differ while a line is being edited.
    TField* F(const char* n) { return p->qBestell->FieldByName(QLatin1String(n)); }
    QVariant V(const QString& sql, const QVariantList& v = {}) { return w.Value(sql, v); }
    // The filter button takes the Auftrag from the current line, so the line has to be located
    // before the click. Afterwards the list shows the lines with that same Auftrag.
    void FilterOnAuftragOf(qint64 line)
    {
        ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), line));
        QTest::mouseClick(p->spBestellFilterAuftrag, Qt::LeftButton);
        ASSERT_TRUE(p->spBestellFilterAuftrag->isChecked());
    }
};

TEST_F(OrderToolsPage, ArchivingFifteenHundredVisibleLinesTouchesExactlyThose)
{
    {
        // The lines are inserted in one transaction, and the inner block ends it before the page
        // reads the list again.
        TTransactionGuard tx(w.DB());
        for (int i = 0; i < 1500; ++i)
            w.DB().ExecuteDirect(QStringLiteral("INSERT INTO bestellen (Bezeichnung, Menge, Status, Archiv, Auftrag) VALUES (?, 1, 0, 0, 'MASSE')"),
                                 {QStringLiteral("Masse %1").arg(i)});
        tx.Commit();
    }
    // The rows were inserted past the page's query, so the list is read again before one of them
    // can be located.
    p->spBestelltFilterSQLClick(nullptr);
    // Any line of the group would do as the starting point for the filter; the smallest ID is
    // simply easy to find.
    const qint64 first = V(QStringLiteral("SELECT MIN(ID) FROM bestellen WHERE Auftrag='MASSE'")).toLongLong();
    FilterOnAuftragOf(first);
    EXPECT_EQ(p->qBestell->RecordCount(), 1500);
    TTestResponder r;
    // The answer is registered before the action is triggered, because the question appears while
    // trigger() is still running.
    r.ExpectMessage(QStringLiteral("alle sichtbaren Bestellpositionen archivieren"), mrYes);
    p->mnOArchivSicht->trigger();
    r.Verify();
    // The two counts belong together: the first shows that all 1500 filtered lines were archived,
    // the second that no line outside the filter was touched.
    EXPECT_EQ(V(QStringLiteral("SELECT COUNT(*) FROM bestellen WHERE Auftrag='MASSE' AND Archiv=1")).toInt(), 1500);
    EXPECT_EQ(V(QStringLiteral("SELECT COUNT(*) FROM bestellen WHERE Archiv=1")).toInt(), 1501);  // and the workshop's archived line
    // Archiving also switches the Auftrag filter off, so the count that follows is that of the
    // normal list and not of an emptied group.
    EXPECT_FALSE(p->spBestellFilterAuftrag->isChecked());
    EXPECT_EQ(p->qBestell->RecordCount(), 8);  // the working view without the archived lines
}

TEST_F(OrderToolsPage, ReadOnlyModeWritesNothing)
{
    // Read-only mode is set both in the application context and on the connection. Both are set
    // back at the end of the test, after the last comparison.
    AppContext().ReadOnlyMode = true;
    w.Main()->DB.ReadOnly = true;
    // The snapshot covers the columns that archiving, the status buttons and the supplier choice
    // would change. The fixed sort order makes the two results comparable row by row.
    const auto before = w.Rows(QStringLiteral("SELECT ID, Status, Archiv, UseLief12 FROM bestellen ORDER BY ID"));
    p->mnOArchivSicht->trigger();  // asks nothing, does nothing
    p->mnOAuftGlob->trigger();
    p->mnImpBest->trigger();
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), b.basketA));
    QTest::mouseClick(p->spBestStatus[1], Qt::LeftButton);
    // The field is checked in addition to the table, since a status click normally changes just
    // the record being edited, and that would not show up in the database.
    EXPECT_EQ(F("Status")->AsInteger(), 0);
    EXPECT_EQ(w.Rows(QStringLiteral("SELECT ID, Status, Archiv, UseLief12 FROM bestellen ORDER BY ID")), before);
    w.Main()->DB.ReadOnly = false;
    AppContext().ReadOnlyMode = false;
}

TEST_F(OrderToolsPage, StatusButtonsAndSupplierBoxes)
{
    // A line with only its second supplier filled gets that supplier when ordered.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bestellen SET Lief1_Adr_ID=NULL, Lief1_BestellNr=NULL WHERE ID=?"), {b.basketB});
    p->spBestelltFilterSQLClick(nullptr);
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), b.basketB));
    QTest::mouseClick(p->spBestStatus[1], Qt::LeftButton);
    EXPECT_EQ(F("Status")->AsInteger(), 1);
    EXPECT_EQ(F("UseLief12")->AsInteger(), 2);
    EXPECT_EQ(p->qBestell->State(), dsEdit);  // left for the user to save
    // Drops the unsaved change, so the next part starts in browse state and the line keeps its
    // stored status.
    p->qBestell->Cancel();

    // The button of the present state changes nothing.
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), b.basketA));
    QTest::mouseClick(p->spBestStatus[0], Qt::LeftButton);
    // The state must still be dsBrowse: a click on the present status may not even open the line
    // for editing, or the user would be left with a pending change that holds nothing.
    EXPECT_EQ(p->qBestell->State(), dsBrowse);
    // Only block 1 names a supplier.
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), id.order1N4148));
    QTest::mouseClick(p->spBestStatus[1], Qt::LeftButton);
    // Ordering fixes the supplier when just one block names one. Here it is block 1, in the part
    // above it was block 2.
    EXPECT_EQ(F("UseLief12")->AsInteger(), 1);
    p->qBestell->Cancel();

    // The supplier boxes: at most one checked, unchecking clears the choice.
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), b.basketA));
    QTest::mouseClick(p->chkBestellLief[0], Qt::LeftButton);
    EXPECT_EQ(F("UseLief12")->AsInteger(), 1);
    QTest::mouseClick(p->chkBestellLief[1], Qt::LeftButton);
    EXPECT_EQ(F("UseLief12")->AsInteger(), 2);
    EXPECT_FALSE(p->chkBestellLief[0]->isChecked());
    QTest::mouseClick(p->chkBestellLief[1], Qt::LeftButton);
    EXPECT_EQ(F("UseLief12")->AsInteger(), 0);
    p->qBestell->Cancel();
}

TEST_F(OrderToolsPage, BulkChangeOfTheCurrentPurchaseOrderOnly)
{
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), b.basketA));  // Auftrag "K1"
    // Puts a second line into purchase order "K1", so the test can tell a change of the whole
    // order from one of the current line.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bestellen SET Auftrag='K1' WHERE ID=?"), {b.basketC});
    p->spBestelltFilterSQLClick(nullptr);
    // The list was just read again, so the line is located anew; the dialog takes its Auftrag from
    // the current line.
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), b.basketA));
    const auto before = w.Rows(QStringLiteral("SELECT ID, Termin1, Status, Auftrag FROM bestellen ORDER BY ID"));
    TTestResponder r;
    // No box checked: nothing happens even after OK.
    r.ExpectModal(QStringLiteral("frmBestellAenderung"), mrOK);
    p->mnOAuftGlob->trigger();
    EXPECT_EQ(w.Rows(QStringLiteral("SELECT ID, Termin1, Status, Auftrag FROM bestellen ORDER BY ID")), before);
    // The function runs while the dialog is open and before it is closed with OK. It ticks just
    // the box for the first date, so that is the one value that may be written. The status buttons
    // stay disabled because their own box is not checked.
    r.ExpectModal(QStringLiteral("frmBestellAenderung"), mrOK, [](QWidget* d) {
        auto* f = static_cast<TfrmBestellAenderung*>(d);
        EXPECT_EQ(f->edAuftrag->text(), QStringLiteral("K1"));
        EXPECT_FALSE(f->edTermin1->isEnabled());
        f->chkAendTermin1->setChecked(true);
        EXPECT_TRUE(f->edTermin1->isEnabled());
        EXPECT_FALSE(f->spBest[0]->isEnabled());
        f->edTermin1->setDate(QDate(2026, 5, 4));
    });
    p->mnOAuftGlob->trigger();
    r.Verify();
    // Checks each line of the table, not only the two of "K1". The others must still have no date,
    // which would fail if the change ran over the visible list instead of the one purchase order.
    for (const auto& row : w.Rows(QStringLiteral("SELECT ID, Termin1, Status, Auftrag FROM bestellen ORDER BY ID"))) {
        const qint64 line = row[0].toLongLong();
        if (line == b.basketA || line == b.basketC) EXPECT_EQ(row[1].toDate(), QDate(2026, 5, 4)) << line;
        else EXPECT_TRUE(row[1].isNull()) << line;
    }
    // After the change the list stands on the line it was started from, so the user does not lose
    // the place.
    EXPECT_EQ(F("ID")->AsLargeInt(), b.basketA);
}

TEST_F(OrderToolsPage, BasketExportFromAFilteredListMarksEveryExportedLine)
{
    // Only the two "Korb" lines are shown; the basket holds every open line of the shop.
    p->edSchnellsucheBest->setText(QStringLiteral("*Korb"));
    QTest::mouseClick(p->spBestelltFilterSuch, Qt::LeftButton);
    ASSERT_TRUE(p->spBestelltFilterSuch->isChecked());
    ASSERT_EQ(p->qBestell->RecordCount(), 2);
    TestTempDir dir;
    const QString file = dir.Path() + QStringLiteral("/Warenkorb.csv");
    // The state before the export is kept in order to show below that lines outside the basket
    // keep both status and supplier choice.
    const auto before = w.Rows(QStringLiteral("SELECT ID, Status, UseLief12 FROM bestellen ORDER BY ID"));
    TTestResponder r;
    // The dialogs are expected in this order: first the file name, then the question whether the
    // exported lines are to be marked as ordered.
    r.ExpectFile(TDialogKind::SaveFile, QStringLiteral("Exportieren"), file);
    r.ExpectMessage(QStringLiteral("als Bestellt markiert"), mrYes);
    p->mnExpReichelt->trigger();
    r.Verify();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The literal is split after the byte order mark because a hex escape takes in all hex digits
    // that follow; "\xBF1" would be read as one escape. A line holds the order number and the
    // quantity, and the quantity stays empty for the first line.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF" "1N 4148;\nBC 547B;3\nSMD 10K;2\n"));
    // These are the three lines behind the file's three rows. One of them, the 1N4148 line, is
    // hidden by the search filter, so marking only what is visible would miss it.
    const QList<qint64> exported{id.order1N4148, b.basketA, b.basketB};
    const auto after = w.Rows(QStringLiteral("SELECT ID, Status, UseLief12 FROM bestellen ORDER BY ID"));
    ASSERT_EQ(after.size(), before.size());
    // Comparing by index works because both results are sorted by ID and the export neither adds
    // nor removes lines, which the size check has just confirmed.
    for (int i = 0; i < after.size(); ++i) {
        if (exported.contains(after[i][0].toLongLong())) EXPECT_EQ(after[i][1].toInt(), 1) << after[i][0].toLongLong();
        else EXPECT_EQ(after[i], before[i]) << after[i][0].toLongLong();
    }
    // Besides the status, the supplier choice is part of the result: this line stands on block 2
    // after the export.
    EXPECT_EQ(V(QStringLiteral("SELECT UseLief12 FROM bestellen WHERE ID=?"), {b.basketB}).toInt(), 2);
}

TEST_F(OrderToolsPage, ProposalOrdersTheTickedCompartments)
{
    // Two compartments of "1N4148 SOD-80" below their minimum, no open line any more.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bestellen SET Status=3 WHERE ID=?"), {id.order1N4148});
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET MengeMin=5 WHERE ID IN (?, ?)"), {id.stock1N4148A1, id.stock1N4148A2});
    // The variant's order quantity is stored as text. It becomes the quantity the dialog proposes
    // for each of its compartments, 25 in the check below.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET MengeBestellen='25' WHERE ID=?"), {id.var1N4148SOD80});
    const int lines = V(QStringLiteral("SELECT COUNT(*) FROM bestellen")).toInt();
    TTestResponder r;
    // The order button does not close the dialog: it creates the lines, sets Result to mrOK and
    // reads the list again. That is why the rows can still be checked after the click and the
    // dialog is closed with mrCancel afterwards.
    r.ExpectModal(QStringLiteral("frmBestellMin"), mrCancel, [&](QWidget* d) {
        auto* f = static_cast<TfrmBestellMin*>(d);
        ASSERT_EQ(f->grd->rowCount(), 2);
        EXPECT_TRUE(f->Tick(0));
        EXPECT_TRUE(f->Tick(1));
        EXPECT_EQ(f->grd->item(0, TfrmBestellMin::cStatus)->text(), QStringLiteral("n. Best."));
        const int stock = f->grd->item(0, TfrmBestellMin::cMenge)->text().toInt();
        // The projects need 6 pieces, and the rest in brackets is what the stock leaves after
        // them. The expected text is worked out from the stock shown in the same row.
        EXPECT_EQ(f->grd->item(0, TfrmBestellMin::cProjSum)->text(), QStringLiteral("6 (Rest %1)").arg(stock - 6));
        EXPECT_DOUBLE_EQ(f->Quantity(0), 25);
        // Only the second row is ordered, with a typed quantity.
        f->grd->item(1, TfrmBestellMin::cMengeBestellen)->setText(QStringLiteral("7,5"));
        // The typed quantity uses the German decimal comma, so "7,5" must be read as 7.5.
        EXPECT_DOUBLE_EQ(f->Quantity(1), 7.5);
        // A click into this column switches the tick off again. Row 0 then stays out of the order
        // although it has a proposed quantity.
        f->grdCellClick(0, TfrmBestellMin::cPosBestell);
        EXPECT_FALSE(f->Tick(0));
        f->btnBestell->click();
        EXPECT_EQ(f->Result, mrOK);
        // Listed again with the new open line: not ticked any more.
        ASSERT_EQ(f->grd->rowCount(), 2);
        // Row 0 was not ordered itself, yet it loses its tick too. Both compartments hold the same
        // variant, so the one new line counts as an open order for both and prevents ordering
        // twice.
        EXPECT_FALSE(f->Tick(0));
        EXPECT_FALSE(f->Tick(1));
        EXPECT_EQ(f->grd->item(0, TfrmBestellMin::cStatus)->text(), QStringLiteral("offen"));
    });
    p->mnBestMengeMin->trigger();
    r.Verify();
    // Exactly one line was added, the one for the ticked row; the next check finds it by its
    // highest ID and compares the typed quantity.
    EXPECT_EQ(V(QStringLiteral("SELECT COUNT(*) FROM bestellen")).toInt(), lines + 1);
    EXPECT_DOUBLE_EQ(V(QStringLiteral("SELECT Menge FROM bestellen WHERE ID=(SELECT MAX(ID) FROM bestellen)")).toDouble(), 7.5);
}

// The proposal keeps the column order and widths the user gave it: over an
// order run and into the next opening, through the layout file.
TEST_F(OrderToolsPage, TheProposalKeepsTheColumnsTheUserArranged)
{
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bestellen SET Status=3 WHERE ID=?"), {id.order1N4148});
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET MengeMin=5 WHERE ID IN (?, ?)"), {id.stock1N4148A1, id.stock1N4148A2});
    // The file in which the grids keep their layout. Without a name nothing could be stored, and
    // the second half of the test would have nothing to read.
    const QString file = GridContext().TableFile;
    ASSERT_FALSE(file.isEmpty());
    // Half the width of "MX" serves as the width of one character. The lower limit of 1 keeps the
    // result usable if the font reports no width.
    auto charWidth = [](QWidget* g) { return std::max(1, g->fontMetrics().horizontalAdvance(QStringLiteral("MX")) / 2); };
    int wide = 0;
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("frmBestellMin"), mrCancel, [&](QWidget* d) {
            auto* f = static_cast<TfrmBestellMin*>(d);
            QHeaderView* h = f->grd->horizontalHeader();
            // Makes sure "Status" is not in front to begin with. Otherwise the checks for its new
            // place would pass without any move having been kept.
            ASSERT_NE(h->logicalIndex(0), int(TfrmBestellMin::cStatus));
            // The user drags "Status" to the front and widens "Kiste".
            h->moveSection(h->visualIndex(TfrmBestellMin::cStatus), 0);
            // The width is 30 characters plus 4 pixels: with a character width of 8 that is 244.
            // It is worked out from the grid's own font, so the test does not depend on the font
            // of the machine.
            wide = charWidth(f->grd) * 30 + 4;
            ASSERT_NE(f->grd->columnWidth(TfrmBestellMin::cKiste), wide);
            // resizeSection takes the logical column number, whereas moveSection above takes
            // positions on the screen. This is why only the move needs visualIndex.
            h->resizeSection(TfrmBestellMin::cKiste, wide);
            // An order run reads the list again: the columns stay.
            f->grdCellClick(1, TfrmBestellMin::cPosBestell);
            f->btnBestell->click();
            EXPECT_EQ(h->logicalIndex(0), int(TfrmBestellMin::cStatus));
            EXPECT_EQ(f->grd->columnWidth(TfrmBestellMin::cKiste), wide);
        });
        p->mnBestMengeMin->trigger();
        r.Verify();
    }
    // Looks into the layout file between the two openings, which shows that the arrangement was
    // really written and not just held in memory.
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(stored.readAll()).contains(QStringLiteral("frmBestellMin.qry.Status=")));
    // Closes the file before the dialog is opened again and reads its layout.
    stored.close();
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("frmBestellMin"), mrCancel, [&](QWidget* d) {
            auto* f = static_cast<TfrmBestellMin*>(d);
            QHeaderView* h = f->grd->horizontalHeader();
            EXPECT_EQ(h->logicalIndex(0), int(TfrmBestellMin::cStatus));
            // Moving "Status" to the front shifts the other columns by one, so the former first
            // column is now expected in second place.
            EXPECT_EQ(h->logicalIndex(1), int(TfrmBestellMin::cBezeichnung));
            EXPECT_EQ(f->grd->columnWidth(TfrmBestellMin::cKiste), wide);
            // The caption has to move with its column: the stored order may change the position
            // but not mix up headings and contents.
            EXPECT_EQ(f->grd->horizontalHeaderItem(TfrmBestellMin::cStatus)->text(), QStringLiteral("Status"));
        });
        p->mnBestMengeMin->trigger();
        r.Verify();
    }
}

TEST_F(OrderToolsPage, PurchaseOrderDialogOffersSuppliersAndChecksTheDate)
{
    // The dialog is created on the stack and never run modally; the test sets its controls and
    // reads the choice directly.
    TfrmBestellDruck d(m, &w.DB());
    QStringList names;
    for (int i = 0; i < d.cboLief->count(); ++i) names << d.cboLief->itemText(i);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Farnell"), QStringLiteral("Reichelt Elektronik")}));
    // Without a supplier there is nothing to print, so OK is disabled, and the list of purchase
    // orders is too.
    EXPECT_FALSE(d.btnOK->isEnabled());
    EXPECT_FALSE(d.cboAuftrag->isEnabled());
    d.cboLief->setCurrentIndex(1);
    // The change handler is called directly after the index is set; it fills the purchase orders
    // for the supplier and enables OK.
    d.cboLiefChange();
    EXPECT_TRUE(d.btnOK->isEnabled());
    EXPECT_EQ(d.cboAuftrag->itemText(0), QStringLiteral("*"));
    d.chkSetTermin->setChecked(true);
    d.edDateTermin->setText(QStringLiteral("5 January 2025"));
    EXPECT_TRUE(d.btnOK->isEnabled());
    // The date is read with the English month name. The German "Januar" in the next step is no
    // valid date and disables OK, so a mistyped date cannot be taken over unnoticed.
    EXPECT_EQ(d.Choice().Termin, QDate(2025, 1, 5));
    d.edDateTermin->setText(QStringLiteral("5 Januar 2025"));
    EXPECT_FALSE(d.btnOK->isEnabled());
    d.edDateTermin->setText(QStringLiteral("  "));
    EXPECT_TRUE(d.btnOK->isEnabled());  // no date: the printed lines get none
    EXPECT_FALSE(d.Choice().Termin.isValid());
    // Index 1 in the sorted box is Reichelt; the choice must return the address ID that belongs to
    // the name, not the index.
    EXPECT_EQ(d.Choice().Supplier, id.adrReichelt);
}

TEST_F(OrderToolsPage, PriceChartOfTheLinesVariant)
{
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), b.basketB));  // "10k 0805 1%"
    ASSERT_TRUE(p->spBestChart->isEnabled());
    TTestResponder r;
    r.ExpectModal(QStringLiteral("frmChart"), mrCancel, [](QWidget* d) {
        auto* c = static_cast<TfrmChart*>(d);
        ASSERT_EQ(c->Kurven.size(), 2);
        EXPECT_EQ(c->Kurven[0].Name, QStringLiteral("Farnell: F-10K"));
        EXPECT_EQ(c->Kurven[1].Name, QStringLiteral("Reichelt Elektronik: SMD 10K"));
        // The curves hold one point for each price tier, as quantity and unit price. This is
        // checked before FormShow, which adds a point to the shorter curve.
        EXPECT_EQ(c->Kurven[1].Points, (QList<QPointF>{{1, 1.0}, {10, 0.8}}));
        c->FormShow();
        // The quantity axis runs from the smallest to the largest tier of both curves, here 1 to
        // 10.
        EXPECT_DOUBLE_EQ(c->XMin, 1);
        EXPECT_DOUBLE_EQ(c->XMax, 10);
        // The shorter curve runs on flat to the largest quantity; labels for every curve.
        EXPECT_EQ(c->Kurven[0].Points.last(), QPointF(10, 0.9));
        EXPECT_EQ(c->SeriesCount(), 4);
        EXPECT_TRUE(c->chrtList->isVisibleTo(c));
        EXPECT_EQ(c->chrtList->count(), 2);
        EXPECT_EQ(c->Kurven[0].Tag, 0);  // from the orders tab: no jump
        // Switching a curve off hides its series but keeps it, so a second call can bring it back.
        c->ToggleCurve(0);
        EXPECT_FALSE(c->Kurven[0].Series->isVisible());
        c->ToggleCurve(0);
        EXPECT_TRUE(c->Kurven[0].Series->isVisible());
    });
    QTest::mouseClick(p->spBestChart, Qt::LeftButton);
    r.Verify();
    TfrmChart c(m);
    // The limits are widened to whole powers of ten: 3 goes down to 1 and 700 up to 1000.
    c.SetXMinMax(3, 700);
    EXPECT_DOUBLE_EQ(c.XMin, 1);
    EXPECT_DOUBLE_EQ(c.XMax, 1000);
    EXPECT_EQ(c.Ticks.size(), 13);
    EXPECT_EQ(c.AxisQty->count(), 11);  // the marks up to 1000
    // Without labels two curves fit the legend: both entries side by side under the chart, no list.
    TfrmChart two(m);
    two.AddKurve(QStringLiteral("Reichelt Elektronik: SMD 10K"), 0);
    two.AddValue(1, 1.0);
    two.AddKurve(QStringLiteral("Farnell: F-10K"), 0);
    two.AddValue(1, 0.9);
    two.show();
    two.FormShow();
    // The legend gets its final layout when events are processed, so its visible entries are
    // counted only after this call.
    QApplication::processEvents();
    EXPECT_FALSE(two.chrtList->isVisibleTo(&two));
    EXPECT_TRUE(two.Chart->legend()->isVisible());
    EXPECT_EQ(two.Chart->legend()->alignment(), Qt::AlignBottom);
    int entries = 0;
    // Counts only the visible entries. A marker can exist in the legend without being shown, so
    // the size of the list alone would not prove that both names can be read.
    for (QLegendMarker* mk : two.Chart->legend()->markers()) entries += mk->isVisible() ? 1 : 0;
    EXPECT_EQ(entries, 2);
    // A part without supplier rows opens nothing.
    EXPECT_FALSE(ShowPriceChart(m, &w.DB(), id.partBestueckung, id.varBestueckung, false, QString(), false).Shown);
}

// The chart's price labels and marks read German on every machine.
TEST_F(OrderToolsPage, PriceChartLabelsReadGermanUnderEveryLocale)
{
    ASSERT_TRUE(p->qBestell->Locate(QStringLiteral("ID"), b.basketB));  // "10k 0805 1%"
    // Both locales write a decimal point. A label built with the program's current locale instead
    // of the German one would therefore show up here as "0.90".
    for (const char* locale : {"C", "en_US"}) {
        SCOPED_TRACE(locale);
        // The guard is declared inside the loop, so each locale applies to one pass, including the
        // opening of the chart.
        LocaleGuard guard{QLatin1String(locale)};
        TTestResponder r;
        r.ExpectModal(QStringLiteral("frmChart"), mrCancel, [](QWidget* d) {
            auto* c = static_cast<TfrmChart*>(d);
            c->FormShow();
            QStringList labels;
            for (const auto& k : c->Kurven)
                for (const QGraphicsSimpleTextItem* t : k.Texts) labels << t->text();
            // One label for each real price tier, curve by curve: one for Farnell, two for
            // Reichelt. The point that extends the Farnell curve to 10 gets no label, as it is not
            // an offer.
            EXPECT_EQ(labels, (QStringList{"0,90", "1,00", "0,80"}));
            EXPECT_TRUE(c->Chart->localizeNumbers());
            EXPECT_EQ(c->Chart->locale().toString(1.5, 'f', 2), QStringLiteral("1,50"));
            // Marks below one piece too.
            c->SetXMinMax(0.2, 50);
            // The lower limit 0.2 goes down to 0.1, and this mark too must be written with a
            // comma.
            EXPECT_EQ(c->AxisQty->categoriesLabels().value(0), QStringLiteral("0,1"));
        });
        QTest::mouseClick(p->spBestChart, Qt::LeftButton);
        r.Verify();
    }
}

}  // namespace
