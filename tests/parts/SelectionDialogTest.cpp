// The selection dialog as a user meets it: opened by the real buttons of the
// main window on the workshop (a variant's package, a project's document, an
// order line's part), its list read cell by cell, then OK or Cancel.
#include "support/LocaleGuard.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"
#include "support/WorkshopDocs.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "contacts/ContactsPage.h"
#include "contacts/fAdrInline.h"
#include "documents/DokuRegisterPage.h"
#include "documents/OwnerDokuPage.h"
#include "documents/uHandbuch.h"
#include "orders/OrdersPage.h"
#include "parts/PartsPage.h"
#include "documents/TBildList.h"
#include "parts/fAuswahl.h"
#include "parts/fTecDataShowInline.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/uProjekt.h"
#include "stock/PartStockPage.h"

#include <QApplication>
#include <QLabel>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The shown text of a cell: the row whose key field holds key, the column of field.
QString AuswCell(TfrmAuswahl* dlg, const char* key, qint64 id, const char* field)
{
    // Locate moves the dataset's current row, so each call also changes the dialog's selection and
    // what hangs on it. A caller that wants to check a preselected row has to do so before its
    // first call here.
    TDataSet* q = dlg->ds.DataSet();
    // A missing row or column comes back as a marker text because gtest's ASSERT macros need a
    // function returning void. The marker differs from an empty string, so a cell that is expected
    // to be empty cannot pass by not being there.
    if (!q || !q->Locate(QLatin1String(key), id)) return QStringLiteral("<no row>");
    QApplication::processEvents();
    TColumn* c = dlg->grd->Columns().ColumnByFieldName(QLatin1String(field));
    if (!c) return QStringLiteral("<no column>");
    // The text comes from the grid's model under the display role, not from the field, so replaced
    // words, date formats and shortened texts are checked as shown. The dataset's row number is
    // used directly as the model's row.
    return dlg->grd->model()->index(q->CurrentRow(), c->Index()).data(Qt::DisplayRole).toString();
}

// Reads the field's own value for each row in the dataset's present order, without the grid's
// formatting. A null or closed dataset gives an empty list.
QStringList AuswColumn(TDataSet* q, const char* field)
{
    QStringList out;
    if (!q || !q->Active()) return out;
    for (q->First(); !q->Eof(); q->Next()) out << q->FieldByName(QLatin1String(field))->AsString();
    // The cursor ends on the first row, not where it stood before. A test that needs a certain row
    // current afterwards must choose it again, as the tests do with AuswClickRow.
    q->First();
    return out;
}

QStringList AuswTopNodes(QTreeWidget* t)
{
    QStringList out;
    for (int i = 0; i < t->topLevelItemCount(); ++i) out << t->topLevelItem(i)->text(0);
    return out;
}

// Searches the whole tree from the top down, collapsed branches included, and returns the first
// node with this text. If two branches hold the same text, the upper one wins. No match gives
// null, which AuswClickNode turns into a failure.
QTreeWidgetItem* AuswNode(QTreeWidget* t, const QString& text)
{
    for (QTreeWidgetItemIterator it(t); *it; ++it)
        if ((*it)->text(0) == text) return *it;
    return nullptr;
}

void AuswClickNode(QTreeWidget* t, QTreeWidgetItem* node)
{
    // An ASSERT in a helper leaves just the helper. The calling test records the failure and runs
    // on with its next statement.
    ASSERT_NE(node, nullptr);
    // Scrolling to an item also opens its collapsed parents. Without this a nested node such as
    // "Axial" below "THT" could have an empty rectangle, and the click would miss it.
    t->scrollToItem(node);
    // The item's rectangle is in viewport coordinates, so the click has to go to the viewport and
    // not to the tree widget itself.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(node).center());
    QApplication::processEvents();
    ASSERT_EQ(t->currentItem(), node);
}

// Clicks the grid row whose key field holds id, starting from another row.
void AuswClickRow(TfrmAuswahl* dlg, const char* key, qint64 id)
{
    TDataSet* q = dlg->ds.DataSet();
    ASSERT_TRUE(q->Locate(QLatin1String(key), id)) << key << " " << id;
    const int row = q->CurrentRow();
    q->First();
    // If the wanted row is row 0, First lands right on it, so the cursor steps on to row 1. The
    // click then has to move the current row itself. In a list of one row there is no other row to
    // start from, and the check below says less.
    if (q->CurrentRow() == row) q->Next();
    QApplication::processEvents();
    const QModelIndex at = dlg->grd->model()->index(row, 0);
    dlg->grd->scrollTo(at);
    QTest::mouseClick(dlg->grd->viewport(), Qt::LeftButton, {}, dlg->grd->visualRect(at).center());
    QApplication::processEvents();
    ASSERT_EQ(q->FieldByName(QLatin1String(key))->AsLargeInt(), id);
}

// A click on a column's header sorts by it, and that column is tinted in the rows not selected.
void AuswExpectSortTint(TDBGrid* g, const char* sortField, const char* otherField)
{
    // Needs a grid with at least two rows, so that one that is not current can be compared, and
    // both fields must be present as columns.
    TColumn* sorted = g->Columns().ColumnByFieldName(QLatin1String(sortField));
    TColumn* other = g->Columns().ColumnByFieldName(QLatin1String(otherField));
    ASSERT_TRUE(sorted && other);
    QHeaderView* h = g->horizontalHeader();
    const int col = sorted->Index();
    // Brings the column into view first, since its header section may be scrolled out to the side
    // and the click would then land outside the header's viewport.
    g->scrollTo(g->model()->index(0, col));
    QApplication::processEvents();
    // Aims at the middle of the section, away from its borders, where a press would begin a
    // resize. A section at 100 that is 80 wide is clicked at x 140.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2));
    QApplication::processEvents();
    // Compares just the beginning, so further fields may follow the clicked one in the sort order.
    ASSERT_TRUE(g->DataSet()->SortedFields().startsWith(QLatin1String(sortField))) << g->DataSet()->SortedFields().toStdString();
    // The selection's colour would cover the tint, so a row other than the current one is sampled:
    // row 1 when row 0 is current, otherwise row 0.
    const int row = g->currentIndex().row() == 0 ? 1 : 0;
    // The second scroll can push the first column out of view again in a narrow grid. That is why
    // both cells are checked for visibility afterwards, before any pixel is read from the picture.
    g->scrollTo(g->model()->index(row, other->Index()));
    g->scrollTo(g->model()->index(row, col));
    QApplication::processEvents();
    for (int c : {col, other->Index()})
        ASSERT_TRUE(g->viewport()->rect().contains(g->visualRect(g->model()->index(row, c)).topRight())) << "column " << c << " out of view";
    const QImage shot = g->viewport()->grab().toImage();
    // Takes one pixel two in from the cell's top right corner, clear of the grid line. For a cell
    // whose right edge is 199 and top is 40, that is the point (197, 42).
    auto pixel = [&](int c) {
        const QRect cell = g->visualRect(g->model()->index(row, c));
        return QColor(shot.pixel(cell.right() - 2, cell.top() + 2));
    };
    EXPECT_NE(pixel(col), pixel(other->Index())) << sortField;
    // Inequality alone would accept a tint of either kind. The lower red value also fixes its
    // direction: the sorted column has to carry less red than its neighbour in the same row.
    EXPECT_LT(pixel(col).red(), pixel(other->Index()).red()) << sortField;
}

// Which panels a mode shows.
struct TAuswPanels {
    // Callers fill these by position, so the order matters: {true, false, false, true} means tree
    // and search shown, technical data and compartments hidden.
    bool tree, tecData, compartments, search;
};
void AuswExpectPanels(TfrmAuswahl* dlg, const TAuswPanels& want, const char* mode)
{
    // isVisible is true only when the parents are visible too, so this has to run while the dialog
    // is on screen. The checks are EXPECTs, so one wrong panel does not hide the state of the
    // others; mode just labels the messages.
    EXPECT_EQ(dlg->tvTyp->isVisible(), want.tree) << mode;
    EXPECT_EQ(dlg->panTecData->isVisible(), want.tecData) << mode;
    EXPECT_EQ(dlg->panMiddleKiste->isVisible(), want.compartments) << mode;
    EXPECT_EQ(dlg->edSuch->isVisible(), want.search) << mode;
    EXPECT_TRUE(dlg->panBild->isVisible()) << mode;
    EXPECT_EQ(dlg->btnOK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dlg->btnCancel->text(), QStringLiteral("&Abbruch"));
    EXPECT_EQ(dlg->lbSuche->text(), QStringLiteral("Suchen:"));
    // Every heading of the list is readable in full.
    QHeaderView* h = dlg->grd->horizontalHeader();
    for (int i = 0; i < h->count(); ++i) {
        // A hidden section reports a size of 0 and would fail the width check below for no reason.
        if (h->isSectionHidden(i)) continue;
        const QString text = dlg->grd->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        // The 6 pixels are room around the text: a heading 50 pixels wide needs a section of at
        // least 56.
        EXPECT_GE(h->sectionSize(i), h->fontMetrics().horizontalAdvance(text) + 6) << mode << " " << text.toStdString();
    }
}

// Replaces the search text at a user's pace (a burst would be a scanner's code).
void AuswType(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    // With the old text selected, the first key replaces it. Without this the new text would be
    // added to the previous search.
    edit->selectAll();
    QTest::keyClicks(edit, text, Qt::NoModifier, 120);
    QApplication::processEvents();
}

void AuswShowVariant(TfrmMain* m, qint64 part, qint64 variant)
{
    // The part page is brought up first, then the part and variant are chosen, and the inner sheet
    // comes last. The package button is then on screen and belongs to the variant passed in.
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
    m->Parts->GotoBauteil(part, variant, 0);
    m->Parts->pgBauteil->setCurrentWidget(m->Tab(QStringLiteral("tabBGehause")));
    QApplication::processEvents();
}

}  // namespace

// The variant's package button: packages read as the package page names
// them, the manual's folder placeholder expanded, long and multi-line texts in
// one line; the empty type is one node; OK sets the variant's package.
TEST(SelectionDialogPages, PackagesReadInWordsAndTheChosenOneBecomesTheVariantsPackage)
{
    // Declared before the workshop, so the foreign locale is in force while the windows are built,
    // and it is destroyed after them.
    const LocaleGuard english(QStringLiteral("en_US"));  // a machine that writes "2.54"
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    // Ten characters longer than the cell shows: the table below expects the first 250 followed by
    // three dots.
    const QString longNote = QString(260, QLatin1Char('x'));
    // The question marks are filled in order: LibraryRef, Bemerkung, then the ID. The line break
    // inside LibraryRef is a CR LF pair and must appear as one "¶", not two.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE gehause SET Status=3, SMD=1, Handbuch='($H)/do35.pdf', LibraryRef=?, Bemerkung=?, "
                                        "AendDatum='2024-03-05 10:20:00' WHERE ID=?"),
            {QStringLiteral("[\"Diode\",\r\n\"DO35\"]"), longNote, id.caseDO35});
    w.DB().ExecuteDirect(QStringLiteral("UPDATE gehause SET TecData=? WHERE ID=?"),
                         {QStringLiteral("{\r\n\"Spannung [V]\" : \"100\"\r\n}"), id.caseDO35});
    // The three packages cover a status each: 3 reads "Fehler", 1 reads "Freigabe" and NULL leaves
    // the cell empty. SOD-80's short note must come through uncut, and its NULL manual must give
    // an empty cell instead of a bare folder path.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE gehause SET Status=1, SMD=0, Handbuch=NULL, Bemerkung='kurz' WHERE ID=?"), {id.caseSOD80});
    // The slash makes a path of two levels: "THT" becomes a top node and "Axial" a node below it,
    // which is clicked later on to find TO-92 alone.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE gehause SET Status=NULL, Typ='THT/Axial' WHERE ID=?"), {id.caseTO92});
    w.DB().ExecuteDirect(QStringLiteral("UPDATE gehause SET Typ='' WHERE ID=?"), {id.case0805});  // empty beside the NULL types
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    AuswShowVariant(m, id.part1N4148, id.var1N4148SOD80);
    TPartStockPage* stock = m->Lager;
    ASSERT_NE(stock, nullptr);
    ASSERT_NE(stock->spBLCase, nullptr);
    // A disabled button would swallow the click below, the dialog would not open and none of its
    // checks would run.
    ASSERT_TRUE(stock->spBLCase->isEnabled());
    const QString manuals = DocsContext().BauteilDefHandbuchDir;
    // The expected manual paths are built from this folder, so it must lie inside the test's own
    // directory and not point at a folder of the machine.
    ASSERT_TRUE(manuals.startsWith(w.Dir())) << manuals.toStdString();

    const struct {
        // Each entry names a row, a field and the cell's text. An empty QString stands for a cell
        // that is there and blank, which differs from AuswCell's markers.
        qint64 row;
        const char* field;
        QString shown;
    } cells[] = {
        {id.caseDO35, "Status", QStringLiteral("Fehler")},
        {id.caseSOD80, "Status", QStringLiteral("Freigabe")},
        {id.caseTO92, "Status", QString()},
        {id.caseDO35, "SMD", QStringLiteral("Ja")},
        {id.caseSOD80, "SMD", QStringLiteral("Nein")},
        {id.caseDO35, "Handbuch", manuals + QStringLiteral("/do35.pdf")},
        {id.caseSOD80, "Handbuch", QString()},
        {id.caseDO35, "LibraryRef", QString::fromUtf8("[\"Diode\",¶\"DO35\"]")},
        {id.caseDO35, "Bemerkung", QString(250, QLatin1Char('x')) + QStringLiteral("...")},
        {id.caseSOD80, "Bemerkung", QStringLiteral("kurz")},
        {id.caseDO35, "AendDatum", QStringLiteral("05.03.24")},
        {id.caseDO35, "TecData", QString::fromUtf8("{¶\"Spannung [V]\" : \"100\"¶}")},
        {id.caseDO35, "Raster", QStringLiteral("2,54")},  // German on every machine
        {id.caseSOT23, "Raster", QStringLiteral("0,95")},
    };
    {
        TTestResponder r;
        // The expectation is set before the button is clicked, because the dialog runs inside that
        // click. The lambda works on the open dialog and has to close it, or the click would not
        // return. It captures the test's variables by reference, which holds as they outlive the
        // click.
        r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* d) {
            auto* dlg = static_cast<TfrmAuswahl*>(d);
            QApplication::processEvents();
            AuswExpectPanels(dlg, {true, true, false, true}, "packages");
            EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Auswahl Gehäuse"));
            // "*" first and chosen; NULL and empty types share one node of three blanks.
            EXPECT_EQ(AuswTopNodes(dlg->tvTyp), (QStringList{"*", "   ", "THT"}));
            EXPECT_EQ(dlg->tvTyp->currentItem()->text(0), QStringLiteral("*"));
            EXPECT_EQ(dlg->qryC.FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.caseSOD80);  // preselected
            // This loop moves the current row with each lookup, which is why the preselected
            // package is checked above it and a row is clicked anew below it.
            for (const auto& c : cells) EXPECT_EQ(AuswCell(dlg, "ID", c.row, c.field), c.shown) << c.field << " " << c.row;
            // The current package's technical data stand in the frame beside the list.
            AuswClickRow(dlg, "ID", id.caseDO35);
            QTableWidget* tec = dlg->TecDataShow->veTecData;
            ASSERT_GE(tec->rowCount(), 1);
            ASSERT_TRUE(tec->item(0, 0) && tec->item(0, 1));
            // The stored text is one pair, "Spannung [V]" with "100". The name stands in column 0
            // and the value in column 1; the check of the name leaves open how the unit is shown.
            EXPECT_TRUE(tec->item(0, 0)->text().startsWith(QStringLiteral("Spannung")));
            EXPECT_EQ(tec->item(0, 1)->text(), QStringLiteral("100"));
            AuswExpectSortTint(dlg->grd, "Typ", "Bezeichnung");
            AuswClickNode(dlg->tvTyp, AuswNode(dlg->tvTyp, QStringLiteral("   ")));
            // The sort by Typ from the header click is still in force and all types here are
            // blank, so the order among these rows is not fixed. Sorting the copy makes the
            // comparison independent of it.
            QStringList untyped = AuswColumn(&dlg->qryC, "Bezeichnung");  // in the order of the user's sort
            untyped.sort();
            EXPECT_EQ(untyped, (QStringList{"0805", "DO-35", "SOD-80", "SOT-23"}));
            AuswClickNode(dlg->tvTyp, AuswNode(dlg->tvTyp, QStringLiteral("Axial")));
            EXPECT_EQ(AuswColumn(&dlg->qryC, "Bezeichnung"), QStringList{"TO-92"});
            // A search that matches nothing leaves OK disabled, and OK does nothing then.
            AuswClickNode(dlg->tvTyp, dlg->tvTyp->topLevelItem(0));
            AuswType(dlg->edSuch, QStringLiteral("zz"));
            EXPECT_TRUE(dlg->qryC.IsEmpty());
            EXPECT_FALSE(dlg->btnOK->isEnabled());
            // The star stands for whatever lies between, so "D*35" finds DO-35. Having a match
            // again also has to switch OK back on, which the next steps depend on.
            AuswType(dlg->edSuch, QStringLiteral("D*35"));
            EXPECT_EQ(AuswColumn(&dlg->qryC, "Bezeichnung"), QStringList{"DO-35"});
            ASSERT_TRUE(dlg->btnOK->isEnabled());
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(stock->spBLCase, Qt::LeftButton);
        r.Verify();
    }
    EXPECT_EQ(m->Parts->qBVari->FieldByName(QStringLiteral("Gehause_ID"))->AsLargeInt(), id.caseDO35);
    EXPECT_EQ(m->Parts->cboCase->currentText(), QStringLiteral("DO-35"));
    // The chosen package stands in an edit that has not been posted. Cancelling it leaves no
    // pending change behind when the workshop is taken down.
    m->Parts->qBVari->Cancel();
}

// The project document's register button: documents show their status and
// options in words and their manuals expanded; the topic tree narrows the
// list; OK links the chosen document, Cancel leaves the link as it was.
TEST(SelectionDialogPages, DocumentsReadInWordsAndTheChosenOneIsLinked)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    const TWorkshopDocIds d = AddWorkshopDocs(w.DB(), id.projNetzteil);
    // The two option values cover both words, 1 for "ja" and 2 for "nein", while OptC is left
    // unset and must stay blank. Both manual fields use the documents' own folder placeholder.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE doku SET OptA=1, OptB=2, Handbuch='($D)/anleitung.odt', HandbuchPDF='($D)/anleitung.pdf' WHERE ID=?"),
            {d.anleitung});
    const qint64 notiz = WorkshopInsert(w.DB(), QStringLiteral("doku"),
                                        {{QStringLiteral("Bezeichnung"), QStringLiteral("Notiz")}, {QStringLiteral("Status"), 5}});
    w.DB().ExecuteDirect(QStringLiteral("UPDATE doku SET Thema='' WHERE ID=?"), {notiz});
    WorkshopInsert(w.DB(), QStringLiteral("doku"), {{QStringLiteral("Bezeichnung"), QStringLiteral("Merkzettel")}});  // no topic
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    TProjPage* page = ShowTwinPage(m, ProjectTwin());
    SelectTwinNode(page, id.projNetzteil);
    // Devices and projects have separate document sheets. The one belonging to the shown page is
    // picked by the page's own type, so the test does not rely on which of the two ProjectTwin
    // brings up.
    TOwnerDokuPage* docs = (page->Twin.Typ == 1 ? m->Docs->DeviceDoku : m->Docs->ProjectDoku);
    ASSERT_NE(docs, nullptr);
    page->pgSub->setCurrentWidget(docs->tab);
    QApplication::processEvents();
    // This ID is that of the link between project and document, not of the document. The row's
    // Doku_ID holds the document itself, which is d.schaltplan at this point.
    ASSERT_TRUE(docs->q->Locate(QStringLiteral("ID"), d.pdSchaltplan));
    QApplication::processEvents();
    EXPECT_EQ(docs->spDoku->objectName(), QStringLiteral("spPPDoku"));
    ASSERT_TRUE(docs->spDoku->isEnabled());
    const QString manuals = DocsContext().DokuDefHandbuchDir;
    ASSERT_TRUE(manuals.startsWith(w.Dir())) << manuals.toStdString();

    const struct {
        qint64 row;
        const char* field;
        QString shown;
    } cells[] = {
        {d.anleitung, "Status", QStringLiteral("nicht freigegeben")},
        {d.schaltplan, "Status", QStringLiteral("Freigabe erteilt")},
        {d.bohrplan, "Status", QStringLiteral("nicht freigegeben")},  // NULL
        {notiz, "Status", QStringLiteral("gesperrt")},
        {d.anleitung, "OptA", QStringLiteral("ja")},
        {d.anleitung, "OptB", QStringLiteral("nein")},
        {d.anleitung, "OptC", QString()},
        {d.anleitung, "Handbuch", manuals + QStringLiteral("/anleitung.odt")},
        {d.anleitung, "HandbuchPDF", manuals + QStringLiteral("/anleitung.pdf")},
        {d.bohrplan, "HandbuchPDF", QString()},
        {d.schaltplan, "Datum", QStringLiteral("27.08.2024")},
    };
    // Cancel has to come first. It leaves the link on the circuit diagram, so the second pass
    // opens with the same topic, row and picture. After an OK the link would already point at the
    // other document and the checks at the start of the lambda would fail.
    for (const bool ok : {false, true}) {
        TTestResponder r;
        r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* dl) {
            auto* dlg = static_cast<TfrmAuswahl*>(dl);
            QApplication::processEvents();
            AuswExpectPanels(dlg, {true, false, false, true}, "documents");
            // The linked document's topic is chosen and the document current.
            ASSERT_NE(dlg->tvTyp->currentItem(), nullptr);
            // NodePath joins the texts from the top node down with slashes, so this checks the
            // parent topic as well as the chosen node.
            EXPECT_EQ(TfrmAuswahl::NodePath(dlg->tvTyp->currentItem()), QStringLiteral("Elektrik/Schaltplan"));
            EXPECT_EQ(dlg->qryG.FieldByName(QStringLiteral("ID"))->AsLargeInt(), d.schaltplan);
            // Its picture is in the strip beside the list.
            EXPECT_EQ(dlg->BildList->FotoID, d.fotoSchaltplan);
            // The picture's ID is set at once, but the picture itself arrives later, so loading
            // gets up to three seconds before the check fails.
            EXPECT_TRUE(WaitUntil([&] { return dlg->BildList->LoadedFotoIDs[0] == d.fotoSchaltplan; }, 3000));
            // Only the first two nodes are compared; the topics after them come from the shared
            // sample documents.
            EXPECT_EQ(AuswTopNodes(dlg->tvTyp).mid(0, 2), (QStringList{"*", "   "}));
            // The documents in the table lie under different topics. With the diagram's own topic
            // still chosen, most lookups would find no row.
            AuswClickNode(dlg->tvTyp, dlg->tvTyp->topLevelItem(0));
            for (const auto& c : cells) EXPECT_EQ(AuswCell(dlg, "ID", c.row, c.field), c.shown) << c.field << " " << c.row;
            // The longest status word fits its column.
            TColumn* status = dlg->grd->Columns().ColumnByFieldName(QStringLiteral("Status"));
            ASSERT_NE(status, nullptr);
            EXPECT_GE(dlg->grd->columnWidth(status->Index()), dlg->grd->fontMetrics().horizontalAdvance(QStringLiteral("nicht freigegeben")) + 6);
            // This must be asked while "*" is chosen. Under a narrower topic the document could be
            // absent for that reason alone, and the check would prove nothing.
            EXPECT_FALSE(AuswColumn(&dlg->qryG, "ID").contains(QString::number(d.pruefbericht)));  // archived
            // Runs in the first pass alone, so the header gets one click in the whole test. It
            // also needs the full list under "*", since two rows are required.
            if (!ok) AuswExpectSortTint(dlg->grd, "Thema", "KurzBez");
            AuswClickNode(dlg->tvTyp, AuswNode(dlg->tvTyp, QStringLiteral("   ")));
            QStringList blank = AuswColumn(&dlg->qryG, "Bezeichnung");
            blank.sort();
            EXPECT_EQ(blank, (QStringList{"Merkzettel", "Notiz"}));  // an empty and a NULL topic
            AuswClickNode(dlg->tvTyp, AuswNode(dlg->tvTyp, QStringLiteral("Handbuch")));
            AuswClickRow(dlg, "ID", d.anleitung);
            EXPECT_EQ(dlg->BildList->FotoID, 0);  // it has none
            // Both passes choose the same document and differ just in the closing button, so any
            // difference in the link afterwards comes from OK or Cancel.
            QTest::mouseClick(ok ? dlg->btnOK : dlg->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(docs->spDoku, Qt::LeftButton);
        r.Verify();
        EXPECT_EQ(docs->q->FieldByName(QStringLiteral("Doku_ID"))->AsLargeInt(), ok ? d.anleitung : d.schaltplan) << ok;
        // OK leaves the link in an open edit, not yet posted. After Cancel the dataset must not
        // even have been put into edit mode.
        EXPECT_EQ(docs->q->IsEditing(), ok);
    }
    EXPECT_EQ(docs->cboDoku->currentText(), QStringLiteral("Bedienungsanleitung"));
    // Drops the edit opened by the second pass, so that nothing unsaved is left at the end.
    docs->q->Cancel();
}

// An order line's part button: parts with their variants, the variant's
// stock rows below the list, descriptions in one line; the search begins at
// the start with "*" inside; OK puts the chosen variant on the line.
TEST(SelectionDialogPages, PartsWithVariantsShowTheirStockBelowAndTheChosenOneGoesOnTheOrderLine)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteil SET Beschreibung=? WHERE ID=?"), {QStringLiteral("Schaltdiode\r\n100 V"), id.part1N4148});
    // 300 characters are again cut to 250 plus three dots, this time in the variant's own note and
    // not in the part's description.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET Bemerkung=? WHERE ID=?"), {QString(300, QLatin1Char('b')), id.var1N4148DO35});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    TOrdersPage* p = m->Orders;
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBestell")));
    p->GotoBestellen(id.order1N4148, -1);
    QApplication::processEvents();
    ASSERT_TRUE(p->spBestellBauteil->isEnabled());
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* dl) {
        auto* dlg = static_cast<TfrmAuswahl*>(dl);
        QApplication::processEvents();
        AuswExpectPanels(dlg, {true, true, true, true}, "parts with variants");
        EXPECT_TRUE(dlg->panKisteBild->isVisible());
        EXPECT_EQ(dlg->grdLagerPos->toolTip(), QStringLiteral("Das in der Bestellung gewählte Bauteil befindet sich in diesen Kisten"));
        // The line's variant is current; its two stock rows stand below.
        EXPECT_EQ(dlg->qryB.FieldByName(QStringLiteral("VID"))->AsLargeInt(), id.var1N4148SOD80);
        EXPECT_EQ(AuswColumn(&dlg->qryLagerPos, "KBez"), (QStringList{"Kiste A1", "Kiste A2"}));
        EXPECT_EQ(AuswCell(dlg, "VID", id.var1N4148SOD80, "Beschreibung"), QString::fromUtf8("Schaltdiode¶100 V"));
        // Looking up this cell makes the DO-35 variant current, and the check that follows depends
        // on it: the stock list must have followed and be empty. Swapping this line with the one
        // before would leave SOD-80 current with its two boxes.
        EXPECT_EQ(AuswCell(dlg, "VID", id.var1N4148DO35, "Bemerkung"), QString(250, QLatin1Char('b')) + QStringLiteral("..."));
        EXPECT_TRUE(dlg->qryLagerPos.IsEmpty());  // DO-35 has no stock
        // The line's part's type is chosen; the search works inside the chosen node.
        ASSERT_NE(dlg->tvTyp->currentItem(), nullptr);
        EXPECT_EQ(dlg->tvTyp->currentItem()->text(0), QStringLiteral("Schaltdioden"));
        const struct {
            // False searches in the node chosen so far, true moves to "*" first. Nothing leads
            // back to the type's node, so entries with false must come before those with true.
            bool all;
            const char* search;
            QStringList variants;
        } searches[] = {
            {false, "1N4", {"1N4148 DO-35", "1N4148 SOD-80"}},  // not S1N4: from the start
            {false, "1n*80", {"1N4148 SOD-80"}},               // "*" inside, case ignored
            {false, "BC", {}},                                  // another type
            {true, "BC", {"BC547B", "BC847B"}},
            {true, "zzz", {}},
        };
        for (const auto& s : searches) {
            // Clicks the top node only when it is not yet current, so the second search over all
            // types keeps the choice made by the first.
            if (s.all && dlg->tvTyp->currentItem() != dlg->tvTyp->topLevelItem(0))
                AuswClickNode(dlg->tvTyp, dlg->tvTyp->topLevelItem(0));
            AuswType(dlg->edSuch, QString::fromUtf8(s.search));
            // The list is compared unsorted, so the order of the variants is checked too. In the
            // trace of "1n*80", the name must begin with 1N and contain 80 later on, which SOD-80
            // meets and DO-35 does not.
            EXPECT_EQ(AuswColumn(&dlg->qryB, "VBez"), s.variants) << s.search;
            EXPECT_EQ(dlg->btnOK->isEnabled(), !s.variants.isEmpty()) << s.search;
        }
        // Shift with plus opens a node with all below it; Shift and Ctrl with minus close the whole tree.
        QTreeWidgetItem* passiv = AuswNode(dlg->tvTyp, QStringLiteral("Passiv"));
        AuswClickNode(dlg->tvTyp, passiv);
        // The search loop left the focus in the search field, so the tree gets it back before the
        // keys are sent.
        dlg->tvTyp->setFocus();
        // Qt's own plus key opens just the current node. The child being open as well is what
        // shows that the whole branch was opened.
        QTest::keyClick(dlg->tvTyp, Qt::Key_Plus, Qt::ShiftModifier);
        ASSERT_GE(passiv->childCount(), 1);
        EXPECT_TRUE(passiv->isExpanded());
        EXPECT_TRUE(passiv->child(0)->isExpanded());  // "Widerstände" with its own child
        QTest::keyClick(dlg->tvTyp, Qt::Key_Minus, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_FALSE(passiv->isExpanded());
        EXPECT_FALSE(AuswNode(dlg->tvTyp, QStringLiteral("Halbleiter"))->isExpanded());
        // The transistor searched for next is not below "Passiv", so the choice goes back to "*"
        // before typing.
        AuswClickNode(dlg->tvTyp, dlg->tvTyp->topLevelItem(0));
        // Leaves BC547B as the one match, since BC847B does not begin with BC5.
        AuswType(dlg->edSuch, QStringLiteral("BC5"));
        AuswClickRow(dlg, "VID", id.varBC547B);
        EXPECT_EQ(AuswColumn(&dlg->qryLagerPos, "KBez"), QStringList{"Kiste A1"});
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(p->spBestellBauteil, Qt::LeftButton);
    r.Verify();
    ASSERT_TRUE(p->qBestell->IsEditing());
    // The line stores part and variant in separate fields. Both have to change together, or the
    // line would name a variant of another part.
    EXPECT_EQ(p->qBestell->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt(), id.partBC547);
    EXPECT_EQ(p->qBestell->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), id.varBC547B);
    p->qBestell->Cancel();
}

namespace {
// Reads the layout file anew on each call, so it sees what the dialog has just written on closing.
// A missing file or key gives an empty text.
QString AuswStoredGeometry(const QString& key)
{
    TStringList list;
    if (QFileInfo::exists(GridContext().TableFile)) LoadStringsUTF8(list, GridContext().TableFile);
    return list.Values(key);
}
void AuswStoreGeometry(const QString& key, const QString& value)
{
    TStringList list;
    // The file is loaded before the one entry is changed, because saving writes the whole list.
    // Without this step the entries of the other grids and modes would be lost.
    if (QFileInfo::exists(GridContext().TableFile)) LoadStringsUTF8(list, GridContext().TableFile);
    list.SetValues(key, value);
    SaveStringsUTF8(list, GridContext().TableFile);
}
}  // namespace

// The dialog's place is kept per mode in the layout file as width, height,
// tree width and list width (and, for parts, the technical-data width): an
// entry is taken only with four values, a value that is no number keeps the
// current one, and a dialog larger than the screen is brought inside it.
TEST(SelectionDialogPages, TheStoredSizeIsTakenByItsRulesAndWrittenBackOnClose)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    ASSERT_FALSE(GridContext().TableFile.isEmpty());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int designW = 980, designH = 560;
    // A width that cannot be read keeps the design's 980, cut to the screen less 10 pixels. On a
    // screen 800 wide that gives 790, on one 1920 wide it stays 980.
    const int fitW = std::min(designW, area.width() - 10);
    const struct {
        // The expected sizes are worked out from the real screen. With 1920 by 1080 available,
        // "3000;2000;150;300" must open at 1910 by 1048, while "700;450;150;300" is taken as it
        // stands.
        const char* stored;
        int width, height, tree;  // tree 0: as designed
    } cases[] = {
        {"700;450;150;300", std::min(700, area.width() - 10), std::min(450, area.height() - 32), 150},
        {"700;450;150", designW, designH, 0},  // too few values: the design
        {"breit;450;150;300", fitW, std::min(450, area.height() - 32), 150},
        {"3000;2000;150;300", area.width() - 10, area.height() - 32, 150},
    };
    AuswShowVariant(m, id.part1N4148, id.var1N4148SOD80);
    for (const auto& c : cases) {
        // The number at the end of the key is the mode: the packages dialog uses 2, and the
        // variants' dialog further down uses 1.
        AuswStoreGeometry(QStringLiteral("frmAuswahl_2"), QLatin1String(c.stored));
        QString closed;
        QPoint at;
        TTestResponder r;
        r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* d) {
            auto* dlg = static_cast<TfrmAuswahl*>(d);
            QApplication::processEvents();
            EXPECT_EQ(dlg->width(), c.width) << c.stored;
            EXPECT_EQ(dlg->height(), c.height) << c.stored;
            const QList<int> sizes = dlg->Splitter1->sizes();
            // Zero marks an entry that was refused. The tree then has the design's width, which
            // the test does not pin to a number.
            if (c.tree) {
                EXPECT_EQ(sizes[0], c.tree) << c.stored;
            }
            // The expected entry is built from the live sizes while the dialog is still open, not
            // from the stored text: "breit" must be replaced by the real width, and the splitter
            // may have shared out the space differently.
            closed = QStringLiteral("%1;%2;%3;%4").arg(dlg->width()).arg(dlg->height()).arg(sizes[0]).arg(sizes[1]);
            at = dlg->pos();
            QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(m->Lager->spBLCase, Qt::LeftButton);
        r.Verify();
        // The dialog was closed with Cancel, so the size is saved whichever way it is left.
        EXPECT_EQ(AuswStoredGeometry(QStringLiteral("frmAuswahl_2")), closed) << c.stored;
        // A dialog that fills the width has 10 pixels to spare, and it has to stay at least 5 away
        // from the left and top edges.
        if (c.width == area.width() - 10) {
            EXPECT_GE(at.x(), 5);
            EXPECT_GE(at.y(), 5);
        }
    }

    // Parts with variants keep the technical-data panel's width as a fifth value.
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBestell")));
    m->Orders->GotoBestellen(id.order1N4148, -1);
    AuswStoreGeometry(QStringLiteral("frmAuswahl_1"), QStringLiteral("760;500;150;350;240"));
    QString closed;
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* d) {
        auto* dlg = static_cast<TfrmAuswahl*>(d);
        QApplication::processEvents();
        const QList<int> sizes = dlg->Splitter1->sizes();
        EXPECT_EQ(sizes[3], 240);
        // The pane at index 2 is left out: the entry goes from the list's width at index 1
        // straight to the technical data at index 3. With the stored text above, the last value is
        // 240.
        closed = QStringLiteral("%1;%2;%3;%4;%5").arg(dlg->width()).arg(dlg->height()).arg(sizes[0]).arg(sizes[1]).arg(sizes[3]);
        QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(m->Orders->spBestellBauteil, Qt::LeftButton);
    r.Verify();
    EXPECT_EQ(AuswStoredGeometry(QStringLiteral("frmAuswahl_1")), closed);
    EXPECT_FALSE(m->Orders->qBestell->IsEditing());  // Cancel changes nothing
}

namespace {
// A right click on the button opens its menu; the entry is clicked with the mouse.
void AuswMenuEntry(QToolButton* button, const char* entry)
{
    ASSERT_NE(button, nullptr);
    const QPoint at = button->rect().center();
    // A simulated right click on a widget does not by itself produce a context menu event, so the
    // event is built and sent directly, with the button's middle in local and in screen
    // coordinates.
    QContextMenuEvent ev(QContextMenuEvent::Mouse, at, button->mapToGlobal(at));
    QApplication::sendEvent(button, &ev);
    QApplication::processEvents();
    // sendEvent returns when the button has handled the event, so the menu must now be open as the
    // active popup without blocking.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << entry;
    // The entry is found by its object name, not by its caption, so a changed or translated text
    // does not matter here.
    QAction* a = menu->findChild<QAction*>(QLatin1String(entry));
    ASSERT_NE(a, nullptr) << entry;
    ASSERT_TRUE(a->isEnabled()) << entry;
    // If the entry opens a modal dialog, that dialog runs inside this click. The responder must be
    // set up before this helper is called.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    QApplication::processEvents();
}
}  // namespace

// The move and copy menus of a position and of a contact choose their target
// in the dialog: projects and devices (without tree or technical data, dates
// German), or addresses without contacts, where "*" stands for no address.
TEST(SelectionDialogPages, ProjectsAndAddressesAreChosenAsTheTargetOfAMoveOrCopy)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    w.DB().ExecuteDirect(QStringLiteral("UPDATE projekt SET Termin=? WHERE ID=?"), {QDate(2026, 3, 15), id.projLichtorgel});
    // A contact is a row of the same table as the addresses, and its ID_ID names the address it
    // belongs to. A row with NULL there is an address of its own, which is what the second half of
    // the test aims at.
    const qint64 contact = WorkshopInsert(w.DB(), QStringLiteral("adr"),
                                          {{QStringLiteral("Bezeichnung"), QStringLiteral("Frau Kontakt")},
                                           {QStringLiteral("ID_ID"), id.adrVishay}});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    // The sample project may already have positions, so the copy is measured as one more than this
    // count.
    const int before = w.Value("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=?", {id.projLichtorgel}).toInt();

    // A project's position copied to another project.
    TProjPage* page = ShowTwinPage(m, ProjectTwin());
    SelectTwinNode(page, id.projNetzteil);
    page->pgSub->setCurrentWidget(page->posTab);
    QApplication::processEvents();
    {
        TTestResponder r;
        r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* d) {
            auto* dlg = static_cast<TfrmAuswahl*>(d);
            QApplication::processEvents();
            AuswExpectPanels(dlg, {false, false, false, true}, "projects");
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Kopiere Eintrag"));
            EXPECT_EQ(dlg->qryE.FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.projNetzteil);  // the owner
            EXPECT_EQ(AuswCell(dlg, "ID", id.projLichtorgel, "Termin"), QStringLiteral("15.03.2026"));
            AuswExpectSortTint(dlg->grd, "Bezeichnung", "Typ");
            // Typed in lower case on purpose: it has to find "Lichtorgel" and leave it as the
            // single and current row for OK.
            AuswType(dlg->edSuch, QStringLiteral("licht"));
            EXPECT_EQ(AuswColumn(&dlg->qryE, "Bezeichnung"), QStringList{"Lichtorgel"});
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        AuswMenuEntry(m->findChild<QToolButton*>(QStringLiteral("spPCopy1")), "mnBauteilCopy");
        r.Verify();
    }
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=?", {id.projLichtorgel}).toInt(), before + 1);

    // A contact moved to "*" becomes an address of its own.
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabAdr")));
    QApplication::processEvents();
    TContactsPage* contacts = m->Contacts;
    auto* addresses = m->findChild<TDBGrid*>(QStringLiteral("grdAddr"));
    ASSERT_NE(addresses, nullptr);
    ASSERT_TRUE(contacts->qAdr->Locate(QStringLiteral("ID"), id.adrVishay));
    {
        // The row number of the wanted address is noted first, then another address is made
        // current, so the click that follows must really change the row. It is the same idea as in
        // AuswClickRow, which works on the dialog's grid alone.
        const int row = contacts->qAdr->CurrentRow();
        contacts->qAdr->Locate(QStringLiteral("ID"), id.adrReichelt);
        QApplication::processEvents();
        const QModelIndex at = addresses->model()->index(row, 0);
        addresses->scrollTo(at);
        QTest::mouseClick(addresses->viewport(), Qt::LeftButton, {}, addresses->visualRect(at).center());
        QApplication::processEvents();
        ASSERT_EQ(contacts->qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.adrVishay);
    }
    // The contacts' sheet of the address.
    for (int i = 0; i < contacts->pgAdr->count(); ++i)
        if (contacts->pgAdr->widget(i)->isAncestorOf(contacts->frmKontakte)) contacts->pgAdr->setCurrentIndex(i);
    QApplication::processEvents();
    TDataSet* k = contacts->frmKontakte->qAdrK;
    ASSERT_TRUE(k->Active());
    ASSERT_TRUE(k->Locate(QStringLiteral("ID"), contact));
    {
        TTestResponder r;
        r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* d) {
            auto* dlg = static_cast<TfrmAuswahl*>(d);
            QApplication::processEvents();
            AuswExpectPanels(dlg, {false, false, false, true}, "addresses");
            EXPECT_EQ(dlg->grd->Columns().ColumnByFieldName(QStringLiteral("Sort")), nullptr);
            const QStringList names = AuswColumn(&dlg->qryF, "Bezeichnung");
            EXPECT_EQ(names.value(0), QStringLiteral("*"));
            EXPECT_FALSE(names.contains(QStringLiteral("Frau Kontakt")));
            AuswType(dlg->edSuch, QStringLiteral("rei"));
            // "*" does not match "rei" and still stays in the list, so the choice of no address is
            // available during any search.
            EXPECT_EQ(AuswColumn(&dlg->qryF, "Bezeichnung"), (QStringList{"*", "Reichelt Elektronik"}));
            // The "*" row has the ID -1, which is no real address. Choosing it must end as NULL in
            // ID_ID, not as -1, as the check after the dialog shows.
            AuswClickRow(dlg, "ID", -1);
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        AuswMenuEntry(contacts->frmKontakte->spAKCopy, "mnBauteilMove");
        r.Verify();
    }
    EXPECT_TRUE(w.Value("SELECT ID_ID FROM adr WHERE ID=?", {contact}).isNull());
    // The address list has to follow the moved contact: it now stands there as a row of its own
    // and is the current one, no longer the address it came from.
    EXPECT_EQ(contacts->qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt(), contact);
}

// Booking out on the variant page without a chosen stock row: the dialog
// lists the variant's stock rows with their dates in German, without tree,
// search or technical data; the chosen row is the one booked.
TEST(SelectionDialogPages, StockRowsShowTheirDatesInGermanAndTheChosenOneIsBooked)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    // Just the first box gets dates. The second keeps its empty shelf life, so the list is also
    // checked for a blank date cell.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET ReserviertD=?, Haltbar=? WHERE ID=?"),
                         {QDate(2026, 2, 1), QDate(2027, 6, 30), id.stock1N4148A1});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    AuswShowVariant(m, id.part1N4148, id.var1N4148SOD80);
    TPartsPage* p = m->Parts;
    // The button switches between on and off, so it is clicked only when it is on. A click without
    // this test could choose a stock row, and the dialog would then not be needed.
    if (p->spBVarKiste->isChecked()) QTest::mouseClick(p->spBVarKiste, Qt::LeftButton);  // no row chosen beforehand
    p->edLagerMani->setFocus();
    p->edLagerMani->selectAll();
    QTest::keyClicks(p->edLagerMani, QStringLiteral("1"), Qt::NoModifier, 120);
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* d) {
        auto* dlg = static_cast<TfrmAuswahl*>(d);
        QApplication::processEvents();
        AuswExpectPanels(dlg, {false, false, false, false}, "stock rows");
        // The quantity to book stands beside the list.
        EXPECT_TRUE(dlg->edAnzahl->isVisible());
        EXPECT_EQ(dlg->lbAnzahl->text(), QStringLiteral("Zu buchende Menge:"));
        // The quantity typed on the page must be carried into the dialog, where it can be seen
        // before the booking.
        EXPECT_EQ(dlg->edAnzahl->text(), QStringLiteral("1"));
        EXPECT_EQ(AuswColumn(&dlg->qryI, "KBez"), (QStringList{"Kiste A1", "Kiste A2"}));
        EXPECT_EQ(AuswCell(dlg, "ID", id.stock1N4148A1, "ReserviertD"), QStringLiteral("01.02.2026"));
        EXPECT_EQ(AuswCell(dlg, "ID", id.stock1N4148A1, "Haltbar"), QStringLiteral("30.06.2027"));
        EXPECT_EQ(AuswCell(dlg, "ID", id.stock1N4148A2, "Haltbar"), QString());
        // Takes the second row, not the one the list starts with, so a booking that ignored the
        // choice would show up in the quantities below.
        AuswClickRow(dlg, "ID", id.stock1N4148A2);
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(p->btnLagerManiM, Qt::LeftButton);
    r.Verify();
    // Both boxes read 3 afterwards, for different reasons: the second has lost the one piece
    // booked out, and the first must still have its full quantity.
    EXPECT_DOUBLE_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {id.stock1N4148A2}).toDouble(), 3);
    EXPECT_DOUBLE_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {id.stock1N4148A1}).toDouble(), 3);
}
