// The record fields and the position editing of the project page and the
// device page, driven through the real controls of the real main window;
// every case runs on both twins.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "common/GridEditors.h"
#include "db/AppContext.h"
#include "extras/fCalculator.h"
#include "parts/PartsPage.h"
#include "parts/fAuswahl.h"
#include "parts/fBauteilNeu.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/BProjektList.h"
#include "projects/ProjPage.h"
#include "projects/ProjRecPos.h"
#include "projects/uProjGrid.h"
#include "support/PartSheets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A TColor holds its bytes as blue, green, red. 0x00B0FF is blue 00, green B0, red FF and so
// orange, and 0xA0A0FF is a light red. Read the expected values that way round, not as web
// colours.
TEST(ProjGridColours, DueDatesAndStatusPalettes)
{
    // The reference day is passed in, so these expectations do not depend on the clock of the
    // machine.
    const QDate today(2026, 12, 17);
    struct Due {
        QVariant date;
        TColor colour;
    };
    // The bands count whole days: before today red, today and tomorrow yellow, later green, and no
    // date keeps the window colour. The entry at 23:59 tomorrow must still be yellow, so the time
    // of day may not push a date into the next band.
    const Due dues[] = {{QVariant(), clWindow},
                        {QVariant(today), 0xA0FFFF},
                        {QVariant(today.addDays(1)), 0xA0FFFF},
                        {QVariant(QDateTime(today.addDays(1), QTime(23, 59))), 0xA0FFFF},
                        {QVariant(today.addDays(-1)), 0xA0A0FF},
                        {QVariant(today.addDays(2)), 0xA0FFA0}};
    for (const Due& d : dues) EXPECT_EQ(DueColor(d.date, today), d.colour) << d.date.toString().toStdString();
    // Positions: nothing, 0 and unknown values are face; 7 orange.
    EXPECT_EQ(PosStatusColor(QVariant()), clBtnFace);
    EXPECT_EQ(PosStatusColor(0), clBtnFace);
    EXPECT_EQ(PosStatusColor(1), TColor(0xA0A0FF));
    EXPECT_EQ(PosStatusColor(7), TColor(0x00B0FF));
    EXPECT_EQ(PosStatusColor(8), clBtnFace);
    // Projects: Freigabe green, Fehler red, Gesperrt orange; versions: 0 red, 5 pink, -1 face.
    EXPECT_EQ(ProjStatusColor(1), TColor(0xA0FFA0));
    EXPECT_EQ(ProjStatusColor(4), TColor(0xA0A0FF));
    EXPECT_EQ(ProjStatusColor(7), TColor(0x00B0FF));
    EXPECT_EQ(ProjStatusColor(9), clBtnFace);
    // The palettes are not interchangeable. Status 0 is red for a version but plain face for a
    // position or a variant, and 5 is pink here but light blue for a variant.
    EXPECT_EQ(VersStatusColor(0), TColor(0xA0A0FF));
    EXPECT_EQ(VersStatusColor(5), TColor(0xFFC0FF));
    EXPECT_EQ(VersStatusColor(-1), clBtnFace);
    EXPECT_EQ(VariantStatusColor(0), clBtnFace);
    EXPECT_EQ(VariantStatusColor(5), TColor(0xFFA0A0));
}

// Fixture of the cases that run once per twin. It builds a fresh workshop with sample projects,
// opens the twin's page and hands out its datasets. The cases act on the controls and then check
// both the dataset and the stored row, because an edit reaches the table only with a save.
class ProjRecPos : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    // Must stay declared before x: members are initialised in order of declaration, and the
    // initialiser of x already uses the database of w.
    TWorkshop w;
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    // The three pointers are borrowed. SetUp fills them and the fixture never deletes them.
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    TProjRecPos* rp = nullptr;

    // The addresses are marked before the page is shown, so the customer combo has entries to
    // offer. A failed ASSERT in here keeps the body of the case from running, so the cases can use
    // page and rp without checking them.
    void SetUp() override
    {
        // The customer list offers the addresses marked for projects.
        w.Value(QStringLiteral("UPDATE adr SET Projekt=1 WHERE ID IN (?, ?)"), {w.Ids().adrReichelt, w.Ids().adrVishay});
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        ASSERT_TRUE(page->List->q->Active());
        rp = RecPosOf(page);
        ASSERT_NE(rp, nullptr);
    }
    // Makes the record with this ID current through the tree, as a user would, and checks that the
    // list followed. A failed ASSERT in a helper leaves only the helper; the calling case goes on.
    void Select(qint64 id)
    {
        SelectTwinNode(page, id);
        ASSERT_EQ(page->List->ID(), id);
    }
    // Brings the positions to the front. Typ 1 is the device twin, whose tab is looked up by name,
    // while the project twin's page knows its own. The dataset is checked only after the pending
    // events have run.
    void ShowPositions()
    {
        page->pgSub->setCurrentWidget(GetParam()->Typ == 1 ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        QApplication::processEvents();
        ASSERT_TRUE(page->Pos->q->Active());
    }
    // Looked up at each call rather than kept, like Pos() below, so a case does not hold on to a
    // dataset pointer across a reopen.
    TDataSet* List() { return page->List->q.get(); }
    TDataSet* Pos() { return page->Pos->q.get(); }
    QVariant Db(const char* sql, const QVariantList& v) { return w.Value(QString::fromUtf8(sql), v); }
    // Picks an entry by the ID stored as its data, where 0 stands for the empty entry. Qt emits
    // activated() only for a choice made by the user, so setCurrentIndex() alone would not reach
    // handlers tied to that signal; it is emitted by hand.
    static void Choose(QComboBox* c, qint64 id)
    {
        const int i = c->findData(id);
        ASSERT_GE(i, 0) << id;
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    // The in-grid editor a grid hands out for a field of its dataset.
    QWidget* EditorFor(TDBGrid* grid, TDataSet* d, const char* field)
    {
        // Stays null when the handler lends no editor, and the cases use exactly that to recognise
        // a locked field. The handler is called directly, so the grid's own rules for opening a
        // cell play no part here; OpenGridEditor covers those.
        QWidget* editor = nullptr;
        grid->OnSelectEditor(grid, 0, d->FieldByName(QLatin1String(field)), editor);
        return editor;
    }
    // The editor the grid opens on the current row's cell of the field, as a
    // double click would; nullptr when the cell cannot be edited.
    QWidget* OpenGridEditor(TDBGrid* g, const char* field)
    {
        QApplication::processEvents();  // a closing editor is gone first
        TColumn* col = g->Columns().ColumnByFieldName(QLatin1String(field));
        if (!col) return nullptr;
        // Without a current cell the row is -1, and max() turns that into the first row.
        const QModelIndex at = g->model()->index(std::max(0, g->currentIndex().row()), col->Index());
        g->setCurrentIndex(at);
        g->edit(at);
        return g->indexWidget(at);
    }
    static QStringList Items(const QComboBox* c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    }
    // Ties the owner to a version, or releases it again with version 0. The table is changed
    // behind the page's back, so the list is reopened, the owner found again, the controls
    // refreshed and the positions reloaded, in that order. The current position may be another one
    // afterwards, so cases that need a certain row locate it again.
    void Freeze(qint64 owner, qint64 version)
    {
        w.Value("UPDATE projekt SET ProjektVersion_ID=? WHERE ID=?", {version, owner});
        page->List->DoOpen(0);
        ASSERT_TRUE(List()->Locate(QStringLiteral("ID"), owner));
        page->DataChange();
        page->Pos->Reopen();
        QApplication::processEvents();
        ASSERT_FALSE(Pos()->IsEmpty());
    }
};

TEST_P(ProjRecPos, ThePartComboTakesAnOnlyVariantAndClearsOneOfSeveral)
{
    Select(x.c);
    // One variant: taken at once.
    Choose(rp->cboOwnerPart, w.Ids().part10k);
    // The choice alone starts the edit; the table changes only with the save below.
    ASSERT_TRUE(List()->IsEditing());
    EXPECT_EQ(List()->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), w.Ids().var10k);
    EXPECT_EQ(rp->cboOwnerCase->currentData().toLongLong(), w.Ids().var10k);
    page->spSave->click();
    EXPECT_EQ(Db("SELECT BauteilVariante_ID FROM projekt WHERE ID=?", {x.c}).toLongLong(), w.Ids().var10k);
    // Two variants: the variant is left to the user.
    Choose(rp->cboOwnerPart, x.partPT);
    // The record still held the variant saved above, which belongs to the other part. Keeping it
    // would pair the new part with a foreign variant.
    EXPECT_TRUE(List()->FieldByName(QStringLiteral("BauteilVariante_ID"))->IsNull());
    EXPECT_TRUE(rp->cboOwnerCase->isEnabled());
    EXPECT_EQ(rp->cboOwnerCase->count(), 3);  // the empty choice and the two variants
    Choose(rp->cboOwnerCase, x.varPT2);
    page->spSave->click();
    EXPECT_EQ(Db("SELECT Bauteil_ID FROM projekt WHERE ID=?", {x.c}).toLongLong(), x.partPT);
    EXPECT_EQ(Db("SELECT BauteilVariante_ID FROM projekt WHERE ID=?", {x.c}).toLongLong(), x.varPT2);
    // The customer; the empty entry clears it.
    Choose(rp->cboAdr, w.Ids().adrReichelt);
    page->spSave->click();
    EXPECT_EQ(Db("SELECT Adr_ID FROM projekt WHERE ID=?", {x.c}).toLongLong(), w.Ids().adrReichelt);
    Choose(rp->cboAdr, 0);
    page->spSave->click();
    // The empty entry carries 0 as its data, but the column must end up NULL and not 0.
    EXPECT_TRUE(Db("SELECT Adr_ID FROM projekt WHERE ID=?", {x.c}).isNull());
}

// While the record is only being viewed, an arrow key must leave the customer as it is; once the
// dataset is in edit mode the same key steps to the next entry. The event is sent straight to the
// combo, so keyboard focus does not matter.
TEST_P(ProjRecPos, ArrowKeysChangeARecordComboOnlyWhileEditing)
{
    Select(x.c);
    ASSERT_FALSE(List()->IsEditing());
    const int before = rp->cboAdr->currentIndex();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(rp->cboAdr, &down);
    EXPECT_EQ(rp->cboAdr->currentIndex(), before);
    List()->Edit();
    QApplication::sendEvent(rp->cboAdr, &down);
    EXPECT_EQ(rp->cboAdr->currentIndex(), before + 1);
}

// The two entries map to NULL and 1: index 1 stores 1, while index 0 clears the field instead of
// storing 0.
TEST_P(ProjRecPos, TheVersionKindEditorStoresNullForItsFirstEntry)
{
    Select(x.c);
    auto* e = qobject_cast<QComboBox*>(EditorFor(page->grid, List(), "VersionTyp"));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->count(), 2);
    e->setCurrentIndex(1);
    ASSERT_TRUE(List()->IsEditing());
    EXPECT_EQ(List()->FieldByName(QStringLiteral("VersionTyp"))->AsInteger(), 1);
    e->setCurrentIndex(0);
    EXPECT_TRUE(List()->FieldByName(QStringLiteral("VersionTyp"))->IsNull());
    // A frozen row offers no editor.
    List()->Cancel();
    Select(x.b);
    // The version is set in the table, so the list is reopened and the owner located before the
    // record controls are refreshed. Only then can the editor handler see the frozen state.
    w.Value("UPDATE projekt SET ProjektVersion_ID=? WHERE ID=?", {x.v1, x.b});
    page->List->DoOpen(0);
    ASSERT_TRUE(List()->Locate(QStringLiteral("ID"), x.b));
    page->DataChange();
    rp->RecordDataChange();
    EXPECT_EQ(EditorFor(page->grid, List(), "VersionTyp"), nullptr);
}

// Follows one choice through the position: part10k has a single variant, so that variant is taken
// too, and its case, SMD flag and name are copied into the position's own fields.
TEST_P(ProjRecPos, ChoosingAVariantCopiesItsDataAndTheWorkTimeKindIsFixed)
{
    Select(x.b);
    ShowPositions();
    ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), x.r1));
    // Through the grid's copy of the part combo.
    auto* part = qobject_cast<QComboBox*>(EditorFor(page->posGrid, Pos(), "Bauteil_ID"));
    ASSERT_NE(part, nullptr);
    // Setting the index is enough here. Unlike the combos driven through Choose, this editor is
    // not sent activated().
    part->setCurrentIndex(part->findData(w.Ids().part10k));
    EXPECT_EQ(Pos()->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), w.Ids().var10k);
    EXPECT_EQ(Pos()->FieldByName(QStringLiteral("Gehause"))->AsString(), QStringLiteral("0805"));
    EXPECT_EQ(Pos()->FieldByName(QStringLiteral("SMD"))->AsInteger(), 1);
    // The value was empty: first the part's name, then the variant's.
    EXPECT_EQ(Pos()->FieldByName(QStringLiteral("Wert"))->AsString(), QStringLiteral("10k 0805 1%"));
    page->spPosSave->click();
    EXPECT_EQ(Db("SELECT Gehause FROM projektpos WHERE ID=?", {x.r1}).toString(), QStringLiteral("0805"));

    // A position whose variant is working time keeps its kind.
    w.Value("UPDATE bauteilvariante SET Art=1 WHERE ID=?", {w.Ids().var10k});
    // The kind of the variant was changed directly in the table, so the positions are reloaded
    // before the editor is asked for again.
    page->Pos->Reopen();
    ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), x.r1));
    auto* art = qobject_cast<QComboBox*>(EditorFor(page->posGrid, Pos(), "Art"));
    ASSERT_NE(art, nullptr);
    EXPECT_FALSE(art->isEnabled());
    // The counterpart: the variant of r1 was just made working time, that of r4 was not, so here
    // the kind can be chosen. Index 2 is stored as the value 2.
    ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), x.r4));
    art = qobject_cast<QComboBox*>(EditorFor(page->posGrid, Pos(), "Art"));
    ASSERT_NE(art, nullptr);
    EXPECT_TRUE(art->isEnabled());
    art->setCurrentIndex(2);
    ASSERT_TRUE(Pos()->IsEditing());
    EXPECT_EQ(Pos()->FieldByName(QStringLiteral("Art"))->AsInteger(), 2);
}

TEST_P(ProjRecPos, TheAssemblyVariantEditorWritesTypedOrChosenNamesOfAnOpenPosition)
{
    Select(x.a);
    ShowPositions();
    ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), x.s4));  // no assembly variant yet
    auto* e = dynamic_cast<TDBComboBox*>(OpenGridEditor(page->posGrid, "Variante"));
    ASSERT_NE(e, nullptr);
    // The list holds single names. Position s2 carries "A|B", yet only A and B appear, because a
    // stored text is split at the bar. The empty entry comes first.
    EXPECT_EQ(Items(e), (QStringList{"", "50%", "A", "A_", "AB", "B"}));
    EXPECT_EQ(Items(rp->cboPosVariante), Items(e));
    // Typing is enough to start the edit. Return then writes the text to the field, and the combo
    // outside the grid shows it as well.
    QTest::keyClicks(e->lineEdit(), QStringLiteral("C|D"));
    EXPECT_TRUE(Pos()->IsEditing());
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(Pos()->FieldByName(QStringLiteral("Variante"))->AsString(), QStringLiteral("C|D"));
    EXPECT_EQ(rp->cboPosVariante->currentText(), QStringLiteral("C|D"));
    page->spPosSave->click();
    EXPECT_EQ(Db("SELECT Variante FROM projektpos WHERE ID=?", {x.s4}).toString(), QStringLiteral("C|D"));

    // The saved names are offered from now on; a name chosen from the list replaces the text.
    ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), x.s2));
    e = dynamic_cast<TDBComboBox*>(OpenGridEditor(page->posGrid, "Variante"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->currentText(), QStringLiteral("A|B"));
    // "C|D" was saved as one text but comes back as two entries, C and D.
    EXPECT_GE(e->findText(QStringLiteral("C")), 0);
    EXPECT_GE(e->findText(QStringLiteral("D")), 0);
    const int b = e->findText(QStringLiteral("B"));
    ASSERT_GE(b, 0);
    // The choice must replace the whole "A|B" rather than add to it. As in Choose, activated() is
    // emitted by hand after the index is set.
    e->setCurrentIndex(b);
    emit e->activated(b);
    EXPECT_EQ(Pos()->FieldByName(QStringLiteral("Variante"))->AsString(), QStringLiteral("B"));
    page->spPosSave->click();
    EXPECT_EQ(Db("SELECT Variante FROM projektpos WHERE ID=?", {x.s2}).toString(), QStringLiteral("B"));
}

// Walks one owner through four states: open, frozen, open again, and read-only. Both ways to an
// editor are tried, the one lent by the handler and the one the grid opens itself, and the stored
// value must be the same at the end as at the start.
TEST_P(ProjRecPos, AFrozenOwnerOrReadOnlyModeOffersNoPositionEditorInTheGrid)
{
    Select(x.b);
    ShowPositions();
    Pos()->First();
    const qint64 pos = Pos()->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const QVariant before = Db("SELECT Variante FROM projektpos WHERE ID=?", {pos});
    // Open: the variant list and the plain text editors.
    ASSERT_NE(dynamic_cast<TDBComboBox*>(OpenGridEditor(page->posGrid, "Variante")), nullptr);
    EXPECT_NE(OpenGridEditor(page->posGrid, "Bezeichnung"), nullptr);
    EXPECT_TRUE(rp->cboPosVariante->isEnabled());
    // Moving the focus to the grid ends the text editor that is still open. Opening and leaving
    // editors without typing must not have started an edit.
    page->posGrid->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(Pos()->IsEditing());

    // Frozen at a version: no editor, neither lent nor the grid's own.
    Freeze(x.b, x.v1);
    EXPECT_FALSE(rp->cboPosVariante->isEnabled());
    // Variante has a lent editor, the other two use the grid's plain one, so the loop covers both
    // kinds.
    for (const char* f : {"Variante", "Bezeichnung", "Menge"}) EXPECT_EQ(OpenGridEditor(page->posGrid, f), nullptr) << f;
    EXPECT_EQ(EditorFor(page->posGrid, Pos(), "Variante"), nullptr);
    EXPECT_FALSE(Pos()->IsEditing());

    // Open again, but in read-only mode.
    Freeze(x.b, 0);
    ASSERT_NE(EditorFor(page->posGrid, Pos(), "Variante"), nullptr);
    // The same call switches the mode on and off. The second call below is needed because the mode
    // sits in the application context and not on the page.
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    Pos()->Last();  // the user moves on
    EXPECT_EQ(EditorFor(page->posGrid, Pos(), "Variante"), nullptr);
    EXPECT_EQ(OpenGridEditor(page->posGrid, "Variante"), nullptr);
    EXPECT_FALSE(rp->cboPosVariante->isEnabled());
    m->stBarDblClick(0);
    EXPECT_FALSE(AppContext().ReadOnlyMode);
    EXPECT_EQ(Db("SELECT Variante FROM projektpos WHERE ID=?", {pos}), before);
}

TEST_P(ProjRecPos, TheRecordCalculatorIsASideCalculationThatLeavesTheRecordAlone)
{
    Select(x.c);
    const auto before = w.Rows(QStringLiteral("SELECT * FROM projekt WHERE ID=?"), {x.c});
    TTestResponder dlg;
    double result = 0;
    // Starts as true, and result as 0, so the checks below fail if the dialog handler never runs.
    bool confirm = true;
    dlg.ExpectModalRun(QStringLiteral("frmCalculator"), [&](QWidget* wd) {
        auto* c = static_cast<TfrmCalculator*>(wd);
        confirm = c->ConfirmMode() || c->btnOK->isVisible();
        // 7 * 6 = gives the 42 expected below. Escape then closes the calculator, and the whole
        // row is compared to show that no field took the result.
        for (const char* k : {"7", "*", "6", "="}) QTest::mouseClick(c->Keys.value(QLatin1String(k)), Qt::LeftButton);
        result = c->Value();
        QTest::keyClick(c, Qt::Key_Escape);
    });
    QTest::mouseClick(rp->spCalc, Qt::LeftButton);
    EXPECT_EQ(dlg.Pending(), 0);
    EXPECT_FALSE(confirm);  // the normal layout: no value to take over
    EXPECT_DOUBLE_EQ(result, 42);
    EXPECT_FALSE(List()->IsEditing());
    EXPECT_EQ(w.Rows(QStringLiteral("SELECT * FROM projekt WHERE ID=?"), {x.c}), before);
}

TEST_P(ProjRecPos, TheRecordBarFitsAndThePositionsGetTheRoomOfTheirPage)
{
    // Every control of the record bar at least as wide as it asks, side by side, inside the row.
    auto barFits = [this](const char* when) {
        // Lets the layout settle first; after a resize the old geometry would otherwise be
        // measured.
        QApplication::processEvents();
        QWidget* row = page->spNew->parentWidget();
        QList<QWidget*> shown;
        for (QWidget* c : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (c->isVisible()) shown << c;
        // findChildren() does not return the controls by position, and the neighbour check below
        // needs them from left to right.
        std::sort(shown.begin(), shown.end(), [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        // Guards the loop: with no visible controls it would check nothing and pass.
        ASSERT_GT(shown.size(), 10);
        for (int i = 0; i < shown.size(); ++i) {
            const QWidget* c = shown[i];
            const std::string name = std::string(when) + " " + c->objectName().toStdString();
            // A set minimum (a fixed width) stands, else the control's own minimum.
            EXPECT_GE(c->width(), c->minimumWidth() > 0 ? c->minimumWidth() : c->minimumSizeHint().width()) << name;
            EXPECT_LE(c->geometry().right(), row->width()) << name;
            if (i + 1 < shown.size()) {
                // right() is the last pixel that belongs to the control: at x 10 with width 20 it
                // is 29, so the next control may start at 30 but not at 29.
                EXPECT_LT(c->geometry().right(), shown[i + 1]->x()) << name;
            }
        }
    };
    barFits("first size");
    m->resize(1280, 800);
    barFits("1280x800");
    Select(x.a);
    ShowPositions();
    QApplication::processEvents();
    // The positions, not their details, take the height of the page.
    TDBGrid* g = page->posGrid;
    // Whole rows that fit into the visible area; with rows of 30 pixels, 8 rows need at least 240.
    // The check below adds that the grid takes at least half the height of its parent.
    const int rows = g->viewport()->height() / g->verticalHeader()->defaultSectionSize();
    EXPECT_GE(rows, 8);
    EXPECT_GE(g->height() * 2, g->parentWidget()->height());
    // Unfolded, the details grow by the version records (not squeezed into a line); the positions give the room.
    auto* vb = m->findChild<TDBGrid*>(GetParam()->Typ == 1 ? QStringLiteral("grdPGPosV") : QStringLiteral("grdPPosV"));
    ASSERT_EQ(vb, page->vbGrid);
    // The button toggles: this click unfolds the details, the one at the end folds them away
    // again. In between the positions must still show four whole rows.
    page->spPosDet->click();
    QApplication::processEvents();
    EXPECT_TRUE(vb->isVisible());
    EXPECT_GE(vb->height(), 60);
    EXPECT_GE(g->viewport()->height() / g->verticalHeader()->defaultSectionSize(), 4);
    page->spPosDet->click();
    EXPECT_FALSE(vb->isVisible());
}

TEST_P(ProjRecPos, ANewPartLinksEveryIdenticalUnlinkedPosition)
{
    using R = QList<QPair<QString, QVariant>>;
    // Inserts an unlinked position in x.c. The rows differ only in the name, so the name alone
    // decides which of them count as identical.
    auto add = [&](const char* bez) {
        return WorkshopInsert(w.DB(), QStringLiteral("projektpos"),
                              R{{"Projekt_ID", x.c}, {"Bezeichnung", QString::fromUtf8(bez)}, {"Wert", "12V"}, {"Gehause", "EI30"},
                                {"ArtikelNr", "T-1"}, {"Menge", 1}});
    };
    const qint64 t1 = add("Trafo"), t2 = add("Trafo"), t3 = add("trafo");
    Select(x.c);
    ShowPositions();
    ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), t1));
    ASSERT_TRUE(rp->spBauteilNeu->isEnabled());
    TTestResponder responder;
    // The dialog must come up filled from the current position. Instead of creating a part, the
    // handler enters the IDs of an existing one as its result, which is what the page reads after
    // OK.
    responder.ExpectModal("frmBauteilNeu", mrOK, [&](QWidget* wdg) {
        auto* dlg = static_cast<TfrmBauteilNeu*>(wdg);
        EXPECT_EQ(dlg->BauteilBez, QStringLiteral("Trafo"));
        EXPECT_EQ(dlg->VBez, QStringLiteral("12V"));
        EXPECT_EQ(dlg->VGehause, QStringLiteral("EI30"));
        EXPECT_EQ(dlg->VArtikelNr, QStringLiteral("T-1"));
        dlg->BauteilID = w.Ids().part10k;
        dlg->VariID = w.Ids().var10k;
    });
    rp->spBauteilNeu->click();
    // Only t1 was current, yet t2 must be linked too. The page must also stay on t1, where the
    // button is now off because the position has its part.
    for (qint64 id : {t1, t2}) EXPECT_EQ(Db("SELECT BauteilVariante_ID FROM projektpos WHERE ID=?", {id}).toLongLong(), w.Ids().var10k);
    EXPECT_TRUE(Db("SELECT BauteilVariante_ID FROM projektpos WHERE ID=?", {t3}).isNull());  // differs in case
    EXPECT_EQ(Pos()->FieldByName(QStringLiteral("ID"))->AsLargeInt(), t1);
    EXPECT_FALSE(rp->spBauteilNeu->isEnabled());
}

TEST_P(ProjRecPos, TheFilteredTotalBecomesThePriceOfTheLinkedVariant)
{
    // Links the owner to a variant before it is selected, so the page loads the record with the
    // link in place.
    w.Value("UPDATE projekt SET Bauteil_ID=?, BauteilVariante_ID=? WHERE ID=?", {w.Ids().part10k, w.Ids().var10k, x.a});
    Select(x.a);
    ShowPositions();
    ASSERT_NE(rp->mnPPEPreisIn, nullptr);
    rp->mnPPEPreisIn->trigger();
    EXPECT_DOUBLE_EQ(Db("SELECT EPreis FROM bauteilvariante WHERE ID=?", {w.Ids().var10k}).toDouble(), 19.0);
    ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), x.s1));
    // With s1 current, the status filter leaves fewer rows and the price written drops from 19 to
    // 2. The total therefore counts the rows shown and not all positions of the owner.
    page->spFilterStatus->click();
    rp->mnPPEPreisIn->trigger();
    EXPECT_DOUBLE_EQ(Db("SELECT EPreis FROM bauteilvariante WHERE ID=?", {w.Ids().var10k}).toDouble(), 2.0);
    // Without a linked variant nothing is written.
    Select(x.b);
    ShowPositions();
    rp->mnPPEPreisIn->trigger();
    EXPECT_DOUBLE_EQ(Db("SELECT EPreis FROM bauteilvariante WHERE ID=?", {w.Ids().var10k}).toDouble(), 2.0);
}

TEST_P(ProjRecPos, APositionMovesOrIsCopiedToAnotherOwner)
{
    Select(x.a);
    ShowPositions();
    ASSERT_EQ(rp->popPosMove->property("Tag").toInt(), GetParam()->Typ == 1 ? 5 : 2);
    // The menu is never popped up here, so the signal that updates its entries is emitted by hand.
    emit rp->popPosMove->aboutToShow();
    EXPECT_TRUE(rp->mnBauteilMove->isEnabled());
    EXPECT_TRUE(rp->mnBauteilCopy->isEnabled());
    EXPECT_FALSE(rp->mnBauteilZusammenfassen->isVisible());
    EXPECT_FALSE(rp->mnMoveAdrKontakt->isVisible());
    TTestResponder responder;
    // Queues the answer to the next chooser. It has to be called before the action is triggered,
    // because the dialog is modal and trigger() returns only once it is closed. Target and caption
    // are captured by value, since the handler runs after pick() has returned.
    auto pick = [&](qint64 target, const char* caption) {
        responder.ExpectModalRun("frmAuswahl", [&, target, caption](QWidget* wdg) {
            auto* dlg = static_cast<TfrmAuswahl*>(wdg);
            EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(caption));
            TDataSet* q = dlg->ModeQuery();
            ASSERT_TRUE(q && q->Active());
            ASSERT_TRUE(q->Locate(QStringLiteral("ID"), target));
            dlg->btnOK->click();
            // If OK did not close the dialog it is cancelled, so the case fails in the checks
            // below instead of hanging in the modal loop.
            if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
        });
    };
    // A copy: every value but the key, as an open position of the other owner.
    w.Value("UPDATE projektpos SET ProjektVersion_ID=? WHERE ID=?", {x.v2, x.s6});
    page->Pos->Reopen();
    ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), x.s6));
    pick(x.c, "Kopiere Eintrag");
    rp->mnBauteilCopy->trigger();
    const qint64 copy = Db("SELECT MAX(ID) FROM projektpos WHERE Projekt_ID=? AND Bezeichnung='S6'", {x.c}).toLongLong();
    // The newest matching row in the target must be a new one, so its ID has to be above that of
    // an existing sample row.
    ASSERT_GT(copy, x.s7);
    EXPECT_DOUBLE_EQ(Db("SELECT Menge FROM projektpos WHERE ID=?", {copy}).toDouble(), 7.0);
    EXPECT_TRUE(Db("SELECT ProjektVersion_ID FROM projektpos WHERE ID=?", {copy}).isNull());
    EXPECT_EQ(Db("SELECT Projekt_ID FROM projektpos WHERE ID=?", {x.s6}).toLongLong(), x.a);
    // The page follows the copy: the other owner becomes current, and the new position is selected
    // in it.
    EXPECT_EQ(page->List->ID(), x.c);
    EXPECT_EQ(Pos()->FieldByName(QStringLiteral("ID"))->AsLargeInt(), copy);
    // A move; the owner it went to shows it.
    pick(x.b, "Verschiebe Eintrag");
    rp->mnBauteilMove->trigger();
    // A move keeps the row and its ID and changes only the owner.
    EXPECT_EQ(Db("SELECT Projekt_ID FROM projektpos WHERE ID=?", {copy}).toLongLong(), x.b);
    EXPECT_EQ(page->List->ID(), x.b);
    EXPECT_EQ(Pos()->FieldByName(QStringLiteral("ID"))->AsLargeInt(), copy);
    // A frozen owner gives nothing away.
    w.Value("UPDATE projekt SET ProjektVersion_ID=? WHERE ID=?", {x.v2, x.b});
    page->List->DoOpen(0);
    ASSERT_TRUE(List()->Locate(QStringLiteral("ID"), x.b));
    emit rp->popPosMove->aboutToShow();
    EXPECT_FALSE(rp->mnBauteilMove->isEnabled());
}

TEST_P(ProjRecPos, GridColoursFollowStatusAndDates)
{
    // Paints a grid and keeps the brush of every cell outside the current row, by (row ID, field).
    auto paint = [](TDBGrid* g) {
        QMap<QPair<qint64, QString>, TColor> out;
        // The grid's own handler is wrapped: it runs first, and the brush is read afterwards, when
        // it holds the colour chosen for the cell. Cells drawn as selected, focused or highlighted
        // are left out, because their brush need not show the status.
        auto inner = g->OnDrawColumnCell;
        g->OnDrawColumnCell = [&](TDBGrid* gr, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& c) {
            inner(gr, r, col, f, st, c);
            if (f && !st.Selected && !st.Focused && !st.Highlighted)
                out[{f->DataSet()->FieldByName(QStringLiteral("ID"))->AsLargeInt(), f->FieldName()}] = c.BrushColor;
        };
        // The size is generous so that the rows and columns checked are in view, since cells
        // outside it are not drawn. grab() paints at once, so the map is filled before the handler
        // is put back.
        g->resize(1600, 600);
        g->grab();
        // Must happen before the lambda returns, because the wrapper refers to local variables of
        // this call.
        g->OnDrawColumnCell = inner;
        return out;
    };
    const QDateTime tomorrow(QDate::currentDate().addDays(1), QTime()), yesterday(QDate::currentDate().addDays(-1), QTime());
    w.Value("UPDATE projekt SET Termin=?, Status=4 WHERE ID=?", {tomorrow, x.a});
    w.Value("UPDATE projekt SET Termin=?, Status=7 WHERE ID=?", {yesterday, x.c});
    // Neither x.a nor x.c may be the current row, or its cells would be missing from the map. For
    // the same reason s1 is made current before the positions are painted.
    Select(x.b);
    page->List->DoOpen(0);
    ASSERT_TRUE(List()->Locate(QStringLiteral("ID"), x.b));
    auto cells = paint(page->grid);
    EXPECT_EQ(cells.value({x.a, QStringLiteral("Termin")}), TColor(0xA0FFFF));
    EXPECT_EQ(cells.value({x.a, QStringLiteral("Status")}), TColor(0xA0A0FF));
    EXPECT_EQ(cells.value({x.c, QStringLiteral("Termin")}), TColor(0xA0A0FF));
    EXPECT_EQ(cells.value({x.c, QStringLiteral("Status")}), TColor(0x00B0FF));

    Select(x.a);
    ShowPositions();
    ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), x.s1));
    cells = paint(page->posGrid);
    EXPECT_EQ(cells.value({x.s4, QStringLiteral("Status")}), TColor(0x00B0FF));  // 7 orange
    EXPECT_EQ(cells.value({x.s5, QStringLiteral("Status")}), clBtnFace);         // NULL
    EXPECT_EQ(cells.value({x.s7, QStringLiteral("Status")}), TColor(0xA0FFA0));  // 3 green
}

TEST_P(ProjRecPos, TheOrderListJumpsToTheOrderAndItsVariant)
{
    using R = QList<QPair<QString, QVariant>>;
    WorkshopInsert(w.DB(), QStringLiteral("bestellen"), R{{"Projekt_ID", x.a}, {"Menge", 1}, {"Archiv", 0}});
    // The archived order has a variant and the open one has none, so the two rows show both states
    // of the jump to the part.
    const qint64 archived = WorkshopInsert(w.DB(), QStringLiteral("bestellen"),
                                           R{{"Projekt_ID", x.a}, {"Menge", 2}, {"Archiv", 1}, {"Bauteil_ID", x.partPT},
                                             {"BauteilVariante_ID", x.varPT1}});
    Select(x.a);
    page->pgSub->setCurrentWidget(page->bestellTab);
    QApplication::processEvents();
    TDataSet* q = page->qBestell.get();
    ASSERT_TRUE(q->Active());
    EXPECT_EQ(q->RecordCount(), 1);  // the archived one is hidden
    QToolButton* lager = rp->spGotoLager;
    QToolButton* order = rp->spGotoBestell;
    ASSERT_TRUE(lager && order);
    EXPECT_EQ(order->objectName(), GetParam()->Typ == 1 ? QStringLiteral("spGotoBestell3") : QStringLiteral("spGotoBestell1"));
    EXPECT_FALSE(lager->isEnabled());  // no variant
    EXPECT_TRUE(order->isEnabled());
    page->chkBestellArchiv->setChecked(true);
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), archived));
    EXPECT_TRUE(lager->isEnabled());
    // The jump must land on this very order, although it is archived.
    order->click();
    EXPECT_EQ(m->pgMain->currentWidget(), m->Tab(QStringLiteral("tabBestell")));
    TDataSet* orders = m->Query(QStringLiteral("qBestell"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->FieldByName(QStringLiteral("ID"))->AsLargeInt(), archived);
}

// A frozen owner and read-only mode close the same doors: the position's
// manual chooser, the record's technical data; they open again with the switch.
TEST_P(ProjRecPos, AFrozenOwnerAndReadOnlyModeKeepManualAndTechnicalDataAndBothReturn)
{
    const bool device = GetParam()->Typ == 1;
    Select(x.b);
    ShowPositions();
    ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), x.r1));
    auto* choose = m->findChild<QToolButton*>(QLatin1String(device ? "spHandbuch16" : "spHandbuch8"));
    ASSERT_NE(choose, nullptr);
    auto* frame = m->findChild<QWidget*>(QLatin1String(device ? "frmTecDataShowInline_tcsiPGeraet" : "frmTecDataShowInline_tcsiProjekt"));
    ASSERT_NE(frame, nullptr);
    auto* tecEdit = frame->findChild<QCheckBox*>(QStringLiteral("chkTecEdit"));
    auto* tecMenu = frame->findChild<QToolButton*>(QStringLiteral("spTecDataVorl"));
    ASSERT_NE(tecEdit, nullptr);
    // Evaluated anew at each call. isVisibleTo(frame) asks whether the box would show if the frame
    // did, so the answer does not depend on which tab is in front.
    auto open = [&] { return choose->isEnabled() && tecEdit->isVisibleTo(frame) && tecEdit->isEnabled() && tecMenu->isEnabled(); };
    EXPECT_TRUE(open());

    Freeze(x.b, x.v1);
    ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), x.r1));
    EXPECT_FALSE(choose->isEnabled());
    EXPECT_FALSE(tecEdit->isVisibleTo(frame) && tecEdit->isEnabled());
    EXPECT_FALSE(tecMenu->isEnabled());
    // A click asks nothing (the responder fails on any dialog) and stores nothing.
    const QVariant manual = Db("SELECT Handbuch FROM projektpos WHERE ID=?", {x.r1});
    {
        // Lives only for this block, so it watches just this one click.
        TTestResponder none;
        QTest::mouseClick(choose, Qt::LeftButton);
    }
    EXPECT_FALSE(Pos()->IsEditing());
    EXPECT_EQ(Db("SELECT Handbuch FROM projektpos WHERE ID=?", {x.r1}), manual);
    EXPECT_FALSE(m->stBarPanel1->text().startsWith(QStringLiteral("E:"))) << m->stBarPanel1->text().toStdString();

    // Thawed, the doors open; read-only mode through the status bar closes them and gives them back.
    Freeze(x.b, 0);
    ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), x.r1));
    EXPECT_TRUE(open());
    // A real double click on the status bar panel this time, where the other case calls the
    // handler directly. It must lock and unlock the same controls as freezing does.
    QTest::mouseDClick(m->stBarPanel0, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    EXPECT_FALSE(choose->isEnabled());
    EXPECT_FALSE(tecMenu->isEnabled());
    QTest::mouseDClick(m->stBarPanel0, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_FALSE(AppContext().ReadOnlyMode);
    QApplication::processEvents();
    ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), x.r1));
    EXPECT_TRUE(open());
}

// Each case runs for both twins and gets a readable suffix, so a failure names the page it came
// from. The parameters are addresses, so the twin objects have to outlive the tests.
INSTANTIATE_TEST_SUITE_P(Twins, ProjRecPos, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return std::string(info.param->Typ == 1 ? "Devices" : "Projects"); });

// The parts tab's list of the positions that use a part.
TEST(BProjektList, VariantFilterAndCurrentProjectsOnly)
{
    // Builds its own workshop instead of using the fixture, since the parts page is tested and
    // only the project twin's data is needed.
    TWorkshop w;
    const TWorkshopProjIds x = AddWorkshopProjects(w.DB(), ProjectTwin());
    using R = QList<QPair<QString, QVariant>>;
    // A version record of S6 that "Nur aktuelle Projekte" hides.
    WorkshopInsert(w.DB(), QStringLiteral("projektpos"),
                   R{{"Projekt_ID", x.a}, {"Bezeichnung", "S6"}, {"Bauteil_ID", x.partPT}, {"BauteilVariante_ID", x.varPT2},
                     {"ID_ID_Version", x.s6}, {"ProjektVersion_ID", x.v1}});
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    auto* list = PartProjectsOf(m);
    ASSERT_NE(list, nullptr);
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
    p->GotoBauteil(x.partPT, 0);
    p->pgBauteil->setCurrentWidget(p->tabBProjekt);
    QApplication::processEvents();
    TDataSet* q = PartProjectsOf(m)->qBProjekt.get();
    ASSERT_TRUE(q->Active());
    // Shown from the parts page: the current variant's positions; "*" every position of the part.
    const qint64 current = p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // Entry 0 is "*", so an index above 0 means that a variant was preselected. The count of 3
    // below is "*" plus the two variants of the part.
    EXPECT_GT(list->cboBProjektCase->currentIndex(), 0);
    EXPECT_EQ(list->cboBProjektCase->currentData().toLongLong(), current);
    for (q->First(); !q->Eof(); q->Next()) EXPECT_EQ(q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), current);
    EXPECT_EQ(list->cboBProjektCase->itemText(0), QStringLiteral("*"));
    EXPECT_EQ(list->cboBProjektCase->count(), 3);
    list->cboBProjektCase->setCurrentIndex(0);
    emit list->cboBProjektCase->activated(0);
    // "*" shows all four positions of the part. Hiding other than current projects drops the
    // version record inserted above, which leaves 3, and the filter on the second variant then
    // leaves 2.
    EXPECT_EQ(q->RecordCount(), 4);
    list->chkBProjektAkt->setChecked(true);
    EXPECT_EQ(q->RecordCount(), 3);
    const int i = list->cboBProjektCase->findData(x.varPT2);
    ASSERT_GT(i, 0);
    list->cboBProjektCase->setCurrentIndex(i);
    emit list->cboBProjektCase->activated(i);
    EXPECT_EQ(q->RecordCount(), 2);
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), x.s7));
    EXPECT_TRUE(list->spGotoLager2->isEnabled());
    // A reopen for the same part keeps the filter and the row.
    list->DoOpenBProjekt();
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), x.s7);
    // The jump changes to the variants of the part and makes the variant of the current position
    // the current one there.
    list->spGotoLager2->click();
    EXPECT_EQ(p->pgBauteil->currentWidget(), p->tabBGehause);
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), x.varPT2);
    // Another part while the list is shown resets the variant filter to "*".
    p->pgBauteil->setCurrentWidget(p->tabBProjekt);
    QApplication::processEvents();
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().part10k));
    QApplication::processEvents();
    // The tag holds the ID of the part the list was opened for, so this shows that the list was
    // reloaded for the new part. A filter kept from the old part would name a variant that the new
    // one does not have.
    EXPECT_EQ(q->Tag, int(w.Ids().part10k));
    EXPECT_EQ(list->cboBProjektCase->currentIndex(), 0);
}

}  // namespace
