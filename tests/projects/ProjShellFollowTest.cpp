// A project's positions in the real main window: Ctrl+R on the project list and
// on the positions, Ctrl+S on the list with a position being typed, the print
// flag's tick box, the sorted column named in the search label, and the sum in
// the German number format.
#include "support/LocaleGuard.h"
#include "support/Workshop.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "common/GridContext.h"
#include "common/GridSort.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/uProjList.h"
#include "projects/uProjekt.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// The project "Netzteil 5V" on its positions page, its position current, on a common screen.
TProjPage* ShowNetzteilPosition(TWorkshop& w)
{
    TfrmMain* m = w.Main();
    // A fixed window size keeps the column and cell positions used for the mouse clicks from
    // depending on the default size.
    m->resize(1280, 800);
    m->show();
    TProjPage* page = ShowTwinPage(m, ProjectTwin());
    SelectTwinNode(page, w.Ids().projNetzteil);
    page->pgSub->setCurrentWidget(page->posTab);
    // Lets queued work run first, so that the positions are open before the dataset is checked.
    QApplication::processEvents();
    TDataSet* pos = page->Pos->q.get();
    // Gives a null pointer if the positions aren't open or the expected one isn't among them, so
    // each caller has to check the result before using the page.
    return pos->Active() && pos->Locate(QStringLiteral("ID"), w.Ids().posNetzteil) ? page : nullptr;
}}  // namespace

// The focus decides what Ctrl+R reads again. The test presses it first on the positions and then
// on the project list, and checks that the first press leaves the tree alone.
TEST(ShellKeys, CtrlROnTheProjectListReadsItsTreeAgainAndOnThePositionsRebuildsThem)
{
    TWorkshop w;
    TProjPage* page = ShowNetzteilPosition(w);
    ASSERT_TRUE(page);
    TDataSet* pos = page->Pos->q.get();
    const int before = pos->RecordCount();

    // Written by another workstation: a position and a project.
    WorkshopInsert(w.DB(), QStringLiteral("projektpos"),
                   {{"Projekt_ID", w.Ids().projNetzteil}, {"Bauteil_ID", w.Ids().partBC547},
                    {"BauteilVariante_ID", w.Ids().varBC547B}, {"Symbol", QStringLiteral("T1")}, {"Menge", 1.0}, {"Status", 0}});
    WorkshopInsert(w.DB(), QStringLiteral("projekt"), {{"Bezeichnung", QStringLiteral("Verstaerker")}, {"Typ", 0}});
    // The new rows went straight into the tables, past the open datasets, so they can't appear
    // before a refresh.
    page->posGrid->setFocus();
    QTest::keyClick(page->posGrid, Qt::Key_R, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(pos->RecordCount(), before + 1);
    // The refresh must come back to the same record, although one more row is now in the list.
    EXPECT_EQ(pos->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().posNetzteil);

    // Goes through the whole tree, not just its top level, and reads the texts afresh on each
    // call, since items may be replaced when the tree is loaded again.
    auto nodeTexts = [&] {
        QStringList t;
        for (QTreeWidgetItemIterator it(page->tree); *it; ++it) t << (*it)->text(0);
        return t;
    };
    // Still the old tree: the refresh of the positions has not touched it, so the new project
    // found further down must come from the second key press.
    EXPECT_FALSE(nodeTexts().contains(QStringLiteral("Verstaerker")));
    page->grid->setFocus();
    QTest::keyClick(page->grid, Qt::Key_R, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(nodeTexts().contains(QStringLiteral("Verstaerker")));
    ASSERT_NE(page->tree->currentItem(), nullptr);
    // Compared by text and fetched anew, because a pointer to the item from before the refresh
    // might no longer be valid.
    EXPECT_EQ(page->tree->currentItem()->text(0), QStringLiteral("Netzteil 5V"));
}

// Ctrl+S on the project list saves the position being typed on the shown positions page.
TEST(ShellKeys, CtrlSOnTheProjectListSavesThePositionBeingTyped)
{
    TWorkshop w;
    TProjPage* page = ShowNetzteilPosition(w);
    ASSERT_TRUE(page);
    TDataSet* pos = page->Pos->q.get();
    TDBEdit* symbol = nullptr;
    // More than one edit on the page may be bound to Symbol, so only one that is visible, and
    // could really be typed into, is taken.
    for (TDBEdit* e : page->posTab->findChildren<TDBEdit*>())
        if (e->DataField() == QLatin1String("Symbol") && e->isVisible()) symbol = e;
    ASSERT_NE(symbol, nullptr);
    symbol->setFocus();
    // With the old text selected, typing replaces it; otherwise the stored value would be a mix of
    // old and new.
    symbol->selectAll();
    QTest::keyClicks(symbol, QStringLiteral("D1-D4"));
    ASSERT_TRUE(pos->IsEditing());
    page->grid->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(pos->IsEditing());  // leaving the edit keeps the row open
    // The key goes to the project grid, while the open edit is in the positions dataset. Saving
    // therefore has to reach beyond the dataset of the focused grid.
    QTest::keyClick(page->grid, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(pos->IsEditing());
    EXPECT_EQ(w.Value("SELECT Symbol FROM projektpos WHERE ID=?", {w.Ids().posNetzteil}).toString(), QStringLiteral("D1-D4"));
}

// First takes the column through hiding and showing, then uses it by mouse and keyboard. The
// button style is checked again after showing, since a column that comes back without it would
// offer a text editor instead of a tick box.
TEST(GridColumns, ThePrintFlagOfThePositionsIsATickBoxAlsoWhenTheColumnMenuShowsItAgain)
{
    TWorkshop w;
    TProjPage* page = ShowNetzteilPosition(w);
    ASSERT_NE(page, nullptr);
    TDataSet* q = page->Pos->q.get();
    TDBGrid* g = page->posGrid;
    // Opens the column menu with a right click on the header and finds the entry by its tool tip,
    // which holds the field name, so the test doesn't depend on the caption. The menu stays open
    // until toggle hides it; a field without an entry gives a null pointer.
    auto columnItem = [&](const char* field) -> QAction* {
        QHeaderView* h = g->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::RightButton, {}, QPoint(h->sectionViewportPosition(0) + 5, h->height() / 2));
        QApplication::processEvents();
        for (QAction* a : ColumnMenu().popTbl()->actions())
            if (a->toolTip() == QLatin1String(field)) return a;
        return nullptr;
    };
    auto toggle = [&](QAction* a) {
        a->trigger();
        ColumnMenu().popTbl()->hide();
        QApplication::processEvents();
    };
    // Hidden and shown again through the column menu, the column is a tick box again.
    QAction* druck = columnItem("Druck");
    ASSERT_NE(druck, nullptr);
    // The column may be shown or hidden at the start. If it is shown it is hidden first, so both
    // ways meet at a hidden column and the toggle after this block always shows it.
    if (druck->isChecked()) {
        ASSERT_NE(g->Columns().ColumnByFieldName(QStringLiteral("Druck")), nullptr);
        EXPECT_EQ(g->Columns().ColumnByFieldName(QStringLiteral("Druck"))->ButtonStyle(), cbsCheckboxColumn);
        toggle(druck);
        EXPECT_EQ(g->Columns().ColumnByFieldName(QStringLiteral("Druck")), nullptr);
        // The menu is opened again and the entry looked up anew instead of using the pointer from
        // the earlier opening.
        druck = columnItem("Druck");
        ASSERT_NE(druck, nullptr);
    }
    toggle(druck);
    TColumn* c = g->Columns().ColumnByFieldName(QStringLiteral("Druck"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ButtonStyle(), cbsCheckboxColumn);

    // A click ticks it, the space key clears it; each is saved with the position.
    const auto stored = [&] { return w.Value("SELECT Druck FROM projektpos WHERE ID=?", {w.Ids().posNetzteil}); };
    const bool before = stored().toInt() != 0;
    // RecNo counts from 1 and model rows from 0, so record 1 is row 0.
    const QModelIndex at = g->model()->index(q->RecNo() - 1, c->Index());
    // The cell must be inside the viewport, or the click at its centre would miss it and the
    // images below would not show it.
    g->scrollTo(at);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
    QApplication::processEvents();
    // Back in browse state means the click has already posted the row, with no separate save.
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(stored().toInt() != 0, !before);
    EXPECT_EQ(QApplication::focusWidget(), g);  // no text editor over the tick box
    // Kept to compare with the picture after the space key: the stored value alone wouldn't show
    // whether the box is also drawn differently.
    const QImage ticked = g->viewport()->grab(g->visualRect(at)).toImage();
    QTest::keyClick(g, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(stored().toInt() != 0, before);
    EXPECT_NE(g->viewport()->grab(g->visualRect(at)).toImage(), ticked);

    // Hidden, the flag's column is gone; a text column of the same list never was a tick box.
    toggle(columnItem("Druck"));
    EXPECT_EQ(g->Columns().ColumnByFieldName(QStringLiteral("Druck")), nullptr);
    ASSERT_NE(g->Columns().ColumnByFieldName(QStringLiteral("Bezeichnung")), nullptr);
    EXPECT_EQ(g->Columns().ColumnByFieldName(QStringLiteral("Bezeichnung"))->ButtonStyle(), cbsAuto);
}

TEST(GridSorting, TheSearchInLabelOfThePositionsNamesTheSortedColumn)
{
    for (const TProjTwin* twin : {&ProjectTwin(), &DeviceTwin()}) {
        SCOPED_TRACE(twin->Typ == 1 ? "devices" : "projects");
        // Each kind gets its own database and main window. The window is closed at the end of the
        // pass, before the next one opens.
        TWorkshop w;
        const TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *twin);
        TfrmMain* m = w.Main();
        m->resize(1280, 800);
        m->show();
        TProjPage* page = ShowTwinPage(m, *twin);
        SelectTwinNode(page, x.a);
        // The positions of devices sit on a tab of the main window, those of projects on a tab of
        // the page itself.
        page->pgSub->setCurrentWidget(twin->Typ == 1 ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        QApplication::processEvents();
        ASSERT_TRUE(page->Pos->q->Active());
        auto* label = m->findChild<QLabel*>(twin->Typ == 1 ? QStringLiteral("lbPGPosSuchIn") : QStringLiteral("lbPPosSuchIn"));
        ASSERT_NE(label, nullptr);
        TDBGrid* g = page->posGrid;
        int col = -1;
        // The loop stops at the first match. If no column shows Menge, col stays at -1 and the
        // check below ends the test before a wrong place is clicked.
        for (int c = 0; c < g->Columns().Count() && col < 0; ++c)
            if (g->Columns()[c]->Field()->FieldName() == QLatin1String("Menge")) col = c;
        ASSERT_GE(col, 0);
        QHeaderView* h = g->horizontalHeader();
        // The middle of the header section, because a press near its edge would start resizing the
        // column instead of sorting.
        const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
        // Compares just the beginning, so anything that follows the field name in the sort text
        // does not matter.
        ASSERT_TRUE(page->Pos->q->SortedFields().startsWith(QLatin1String("Menge"))) << page->Pos->q->SortedFields().toStdString();
        // The label shows the column's caption in brackets, which need not be the same as the
        // field name.
        EXPECT_EQ(label->text(), QLatin1Char('(') + page->Pos->q->FieldByName(QStringLiteral("Menge"))->DisplayLabel() + QLatin1Char(')'));
        w.CloseMain();
    }
}

TEST(GermanNumbers, TheProjectSumReadsGermanOnEveryMachine)
{
    TWorkshop w;
    // 1234.5 must read 1.234,50 and 1000 must read 1.000, so both the thousands point and the
    // decimal comma are tested. No other counted position of this project may add to the totals.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE projektpos SET GPreis=1234.5, Menge=1000 WHERE ID=?"), {w.Ids().posNetzteil});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    // Both locales would write these numbers differently from the German form, so a label that
    // followed the machine's locale would fail.
    for (const char* locale : {"C", "en_US"}) {
        LocaleGuard guard{QString::fromLatin1(locale)};
        TProjPage* page = ShowTwinPage(m, ProjectTwin());
        // Going to another project and back makes the page work out the sum again under the new
        // locale. Otherwise the second pass could find the text left by the first.
        SelectTwinNode(page, w.Ids().projLichtorgel);
        SelectTwinNode(page, w.Ids().projNetzteil);
        page->pgSub->setCurrentWidget(page->posTab);
        QApplication::processEvents();
        auto* sum = m->findChild<QLabel*>(QStringLiteral("lbPPosSumme"));
        auto* count = m->findChild<QLabel*>(QStringLiteral("lbPPosSummeM"));
        ASSERT_TRUE(sum && count);
        EXPECT_EQ(sum->text(), QStringLiteral("1.234,50")) << locale;
        EXPECT_EQ(count->text(), QStringLiteral("1.000")) << locale;
    }
}
