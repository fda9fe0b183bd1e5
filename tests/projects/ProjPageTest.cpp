// The project page and the device page, one implementation, driven through
// the real controls of the real main window; every test runs on both.
#include "support/GridMouse.h"
#include "support/PageView.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "db/Navigate.h"
#include "db/AppContext.h"
#include "devices/DevicesPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/core/ProgramLocale.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "orders/OrdersPage.h"
#include "projects/ProjPage.h"
#include "projects/ProjectsPage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QLabel>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives one project page through its tree, list, positions grid and buttons, then checks the
// widgets and the database rows behind them. The test parameter picks the twin: Typ 1 is the
// device page, reached through its own tab, menu and control names. A typical test selects a tree
// node, lets the event loop open the list on that subtree, shows the positions tab, clicks, and
// reads the stored values back with SQL. That order matters, because a selection alone does not
// yet move the list. Several tests change rows directly in the database and must then reopen or
// reselect before the page can know of it.
class ProjPage : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    // Declared before x on purpose: members are initialised in this order, and x writes its rows
    // through w.DB().
    TWorkshop w;
    // The rows go in while the fixture is being constructed, so they are there before SetUp asks
    // for the main window. The IDs in x are the handles by which the tests name projects,
    // positions and versions.
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;

    // A fatal failure here keeps the test body from running, so the tests may use m and page
    // without checking them again.
    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        ASSERT_TRUE(page->List->q->Active());
    }
    // Walks the whole tree, folded branches included, and compares the ID kept under Qt::UserRole
    // in column 0. An item without such data reads as 0, so pass real IDs only. The pointer is
    // good only until the tree is rebuilt, so look it up again after a save, a drop or a refresh.
    QTreeWidgetItem* Node(qint64 id)
    {
        for (QTreeWidgetItemIterator it(page->tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == id) return *it;
        return nullptr;
    }
    // Sets the current node and returns at once; callers run processEvents before they read the
    // list. The assertion leaves only this helper, so after an unknown ID the test carries on with
    // the old selection.
    void Select(qint64 id)
    {
        QTreeWidgetItem* n = Node(id);
        ASSERT_NE(n, nullptr);
        page->tree->setCurrentItem(n);
    }
    void ShowPositions()
    {
        // The device twin's positions tab is fetched from the main window by name; the project
        // twin has it in posTab.
        page->pgSub->setCurrentWidget(GetParam()->Typ == 1 ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        QApplication::processEvents();
    }
    // Builds the expected label text with the program's own locale and grouping, so the tests do
    // not depend on one decimal separator: 19 becomes the digits 19, the separator and 00.
    QString Sum(double v) const { return GroupThousands(ProgramLocale().toString(v, 'f', 2)); }
    // Types the name of the row being edited, saves it and gives its ID (0 when not stored).
    qint64 NameAndSave(const QString& text)
    {
        // N holds the twin's own control names, so the same lookup finds the name field on either
        // page. The search stays inside ownerTab.
        auto* name = page->ownerTab->findChild<TDBEdit*>(QLatin1String(page->N.bez));
        // ASSERT_NE would not compile here, since it returns without a value and this method
        // returns an ID; hence the EXPECT with a separate exit.
        EXPECT_NE(name, nullptr);
        if (!name) return 0;
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, text);
        QTest::keyClick(name, Qt::Key_Return);
        QTest::mouseClick(page->spSave, Qt::LeftButton);
        QApplication::processEvents();
        // The row is found by its name alone, so the text has to be one that no other project
        // carries, or the ID may belong to another row.
        return w.Value("SELECT ID FROM projekt WHERE Bezeichnung=?", {text}).toLongLong();
    }
};

TEST_P(ProjPage, ABurstOfSelectionsOpensTheListOnce)
{
    // Taken after SetUp, so that the opens done while the page came up do not count.
    const int before = page->List->OpenCount;
    Select(x.a);
    Select(x.b);
    Select(x.c);
    QApplication::processEvents();
    // Three selections without an event loop pass between them have to collapse into a single
    // open. A list opened straight from the selection change would give before + 3.
    EXPECT_EQ(page->List->OpenCount, before + 1);
    // The newest node's subtree, positioned on its project.
    EXPECT_EQ(page->List->ID(), x.c);
    EXPECT_EQ(page->List->q->RecordCount(), 1);
}

TEST_P(ProjPage, ThePositionsRemarkIsTypedAndSaved)
{
    Select(x.a);
    QApplication::processEvents();
    ShowPositions();
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.s1));
    // The details panel may be open already, so the button is clicked only when the panel is
    // hidden.
    if (!page->panPosDet->isVisible()) QTest::mouseClick(page->spPosDet, Qt::LeftButton);
    auto* memo = m->findChild<TDBMemo*>(GetParam()->Typ == 1 ? QStringLiteral("DBMemoProjektGPos") : QStringLiteral("DBMemoProjektPos"));
    ASSERT_NE(memo, nullptr);
    ASSERT_TRUE(memo->isVisible());
    ASSERT_FALSE(memo->isReadOnly());
    memo->setFocus();
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("Von Hand gesetzt"));
    // Nothing here calls for edit mode; typing into the memo has to start it and enable the save
    // button.
    ASSERT_TRUE(page->Pos->q->IsEditing());
    ASSERT_TRUE(page->spPosSave->isEnabled());
    QTest::mouseClick(page->spPosSave, Qt::LeftButton);
    EXPECT_FALSE(page->Pos->q->IsEditing());
    EXPECT_EQ(w.Value("SELECT Bemerkung FROM projektpos WHERE ID=?", {x.s1}).toString(), QStringLiteral("Von Hand gesetzt"));
}

TEST_P(ProjPage, PositionsSumsFollowTheFilterButtons)
{
    Select(x.a);
    QApplication::processEvents();
    ASSERT_EQ(page->List->ID(), x.a);
    ShowPositions();
    ASSERT_TRUE(page->Pos->q->Active());
    // The seven rows include those of statuses 5, 6 and 7: they are listed, but left out of the
    // sum.
    EXPECT_EQ(page->Pos->q->RecordCount(), 7);
    EXPECT_EQ(page->lbSumme->text(), Sum(19));  // statuses 5, 6 and 7 do not count
    // The filter takes its status from the current row, so the row has to be chosen before the
    // click.
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.s1));
    page->spFilterStatus->click();  // only the current position's status
    EXPECT_EQ(page->Pos->q->RecordCount(), 1);
    EXPECT_EQ(page->lbSumme->text(), Sum(2));
    // lbSumme shows an amount with two decimals, lbSummeM a bare quantity, so the same 2 reads
    // differently in the two labels.
    EXPECT_EQ(page->lbSummeM->text(), QStringLiteral("2"));
    page->spFilterStatus->click();
    EXPECT_EQ(page->Pos->q->RecordCount(), 7);
    // The related-variant filter from the current position's variant.
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.s1));
    page->spFilterGeh->click();
    EXPECT_EQ(page->Pos->q->RecordCount(), 2);
    // s1 alone gave 2 above, so the other row of this filter brings the remaining 7.
    EXPECT_EQ(page->lbSumme->text(), Sum(9));
}

TEST_P(ProjPage, StatusButtonsEditOnlyWhenTheStatusChanges)
{
    Select(x.b);
    QApplication::processEvents();
    ShowPositions();
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.r4));
    // The index into spPosStatus is the status value itself, as the 3 stored further down shows.
    // Clicking the value the row already has must not open an edit, or the page would hold a
    // change nobody made.
    page->spPosStatus[1]->click();  // already "offen"
    EXPECT_FALSE(page->Pos->q->IsEditing());
    page->spPosStatus[3]->click();
    ASSERT_TRUE(page->Pos->q->IsEditing());
    page->spPosSave->click();
    // A status change keeps no version copy.
    EXPECT_EQ(w.Value("SELECT Status FROM projektpos WHERE ID=?", {x.r4}).toInt(), 3);
    // Version copies point to their original through ID_ID_Version. The same position does get a
    // copy when its pictures change, as the picture strip tests show.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM projektpos WHERE ID_ID_Version=?", {x.r4}).toInt(), 0);
}

// The project's own box and its stock box are chosen in the list from the
// box list; a pick with the mouse is saved, the empty entry clears it.
TEST_P(ProjPage, TheBoxColumnsAreChosenFromTheBoxList)
{
    const qint64 box = w.Value(QStringLiteral("SELECT ID FROM kiste WHERE Bezeichnung = 'Kiste A2'")).toLongLong();
    ASSERT_GT(box, 0);
    Select(x.b);
    QApplication::processEvents();
    TDataSet* q = page->List->q.get();
    // Both fields go through the same round. Each round ends with a save, so the next one does not
    // start inside an open edit.
    for (const char* field : {"Kiste_ID", "BKiste_ID"}) {
        SCOPED_TRACE(field);
        q->FieldByName(QLatin1String(field))->SetVisible(true);  // as the column menu shows it
        q->NotifyLayoutChange();
        // RecNo counts from 1 and grid rows from 0, so record 1 sits in row 0. The row is read
        // after the layout change, with b as the current record.
        ASSERT_TRUE(q->Locate(QStringLiteral("ID"), x.b));
        const int row = q->RecNo() - 1;
        auto* e = qobject_cast<QComboBox*>(DoubleClickCell(page->grid, row, field));
        ASSERT_TRUE(e);
        const int a2 = e->findText(QStringLiteral("Kiste A2"));
        // findText gives -1 for an unknown name and 0 is the empty entry, so only a value above 0
        // is a real box.
        ASSERT_GT(a2, 0);
        ASSERT_TRUE(PickWithMouse(e, a2));
        ASSERT_TRUE(q->IsEditing());
        page->spSave->click();
        // A column name cannot be bound as a parameter, so it is put into the text from the fixed
        // list above; the ID stays bound.
        const QString sql = QStringLiteral("SELECT %1 FROM projekt WHERE ID = ?").arg(QLatin1String(field));
        EXPECT_EQ(w.Value(sql, {x.b}).toLongLong(), box);
        // The cell is opened anew after the save, and the editor has to come up on the stored box,
        // not on the first entry.
        e = qobject_cast<QComboBox*>(DoubleClickCell(page->grid, row, field));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->currentIndex(), a2);
        ASSERT_TRUE(PickWithMouse(e, 0));
        page->spSave->click();
        // The empty entry is stored as NULL, not as 0, which would look like a reference to a box.
        EXPECT_TRUE(w.Value(sql, {x.b}).isNull());
    }
}

TEST_P(ProjPage, DropsMoveRowsButNeverAFrozenOne)
{
    // Accepting this drop would make a its own ancestor and close a loop in ID_ID.
    EXPECT_FALSE(page->DragOver(x.a, Node(x.c)));  // onto a descendant
    // Top-level item 0 is the "*" node, which stands for no project; dropping on it clears the
    // parent.
    EXPECT_TRUE(page->DragDrop(x.c, page->tree->topLevelItem(0)));
    EXPECT_TRUE(w.Value("SELECT ID_ID FROM projekt WHERE ID=?", {x.c}).isNull());
    ASSERT_NE(Node(x.c), nullptr);
    // The moved project becomes a top-level item beside "*", not a child of it.
    EXPECT_EQ(Node(x.c)->parent(), nullptr);
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projekt SET ProjektVersion_ID=%1 WHERE ID=%2").arg(x.v1).arg(x.b));
    // The version was stamped with plain SQL, which the page does not notice, so the list is
    // reopened before the drop is tried.
    page->List->DoOpen(0);
    EXPECT_FALSE(page->DragDrop(x.b, page->tree->topLevelItem(0)));
    EXPECT_EQ(w.Value("SELECT ID_ID FROM projekt WHERE ID=?", {x.b}).toLongLong(), x.a);
}

TEST_P(ProjPage, AShiftClickOnARowUnfoldsItsNodeInTheTree)
{
    Select(x.a);
    QApplication::processEvents();
    TDataSet* q = page->List->q.get();
    // c is made current just to learn its row number. Going back to a afterwards means that the
    // click below really has to move the record.
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), x.c));
    const int row = q->RecNo() - 1;
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), x.a));
    // Folding the whole tree first makes sure that an unfolded branch at the end comes from the
    // shift click.
    for (QTreeWidgetItemIterator it(page->tree); *it; ++it) (*it)->setExpanded(false);
    ASSERT_NE(Node(x.c), nullptr);
    QTreeWidgetItem* parentOfC = Node(x.c)->parent();
    ASSERT_NE(parentOfC, nullptr);
    // visualRect answers in viewport coordinates, which is why the clicks go to the viewport and
    // not to the grid itself.
    const QRect cell = page->grid->visualRect(page->grid->model()->index(row, 0));
    // A plain click only moves to the row.
    QTest::mouseClick(page->grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(page->List->ID(), x.c);
    EXPECT_FALSE(parentOfC->isExpanded());
    QTest::mouseClick(page->grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell.center());
    // Each ancestor up to the top level has to be open, since one folded level would still hide c.
    // The text after << names the level that stayed shut.
    for (QTreeWidgetItem* p = parentOfC; p; p = p->parent()) EXPECT_TRUE(p->isExpanded()) << p->text(0).toStdString();
}

TEST_P(ProjPage, TheStatusMenuOfThePositionsHidesAnUntickedStatus)
{
    Select(x.a);
    QApplication::processEvents();
    ShowPositions();
    TDataSet* q = page->Pos->q.get();
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), x.s1));
    // Status and total are read before the counting loop, because the loop moves the cursor away
    // from s1.
    const int status = q->FieldByName(QStringLiteral("Status"))->AsInteger();
    const int all = q->RecordCount();
    int withStatus = 0;
    for (q->First(); !q->Eof(); q->Next()) withStatus += q->FieldByName(QStringLiteral("Status"))->AsInteger() == status;
    ASSERT_GT(withStatus, 0);
    // The right click on the status filter opens the menu; unticking the status hides its positions.
    RightClick(page->spFilterStatus);
    auto* menu = m->findChild<QMenu*>(GetParam()->Typ == 1 ? QStringLiteral("popPGPStat") : QStringLiteral("popPPStat"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // An open Qt popup grabs mouse and keyboard input, so it is closed once its opening has been
    // checked; its actions can be triggered while it is hidden.
    menu->hide();
    ASSERT_EQ(menu->actions().size(), 8);
    EXPECT_EQ(menu->actions()[6]->text(), QStringLiteral("n.v. CSV Import"));
    EXPECT_EQ(menu->actions()[7]->text(), QStringLiteral("n.v. Vanto"));
    // The entries stand in the order of the status values 0 to 7, so the status serves directly as
    // the index.
    QAction* item = menu->actions()[status];
    item->trigger();
    // The button stays pressed while a status is unticked, which tells the user that rows are
    // being held back.
    EXPECT_TRUE(page->spFilterStatus->isChecked());
    EXPECT_EQ(q->RecordCount(), all - withStatus);
    for (q->First(); !q->Eof(); q->Next()) EXPECT_NE(q->FieldByName(QStringLiteral("Status"))->AsInteger(), status);
    item->trigger();
    EXPECT_FALSE(page->spFilterStatus->isChecked());
    EXPECT_EQ(q->RecordCount(), all);
}

TEST_P(ProjPage, TheAssemblyVariantMenuShowsThePositionsOfTheTickedNames)
{
    Select(x.a);
    QApplication::processEvents();
    ShowPositions();
    TDataSet* q = page->Pos->q.get();
    // Collects IDs into a set, so the comparisons ignore row order. The walk leaves the cursor at
    // the end of the data; locate a row again before using the current one.
    auto shown = [q] {
        QSet<qint64> ids;
        for (q->First(); !q->Eof(); q->Next()) ids.insert(q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        return ids;
    };
    const QSet<qint64> all = shown();
    // The button opens the menu of the names found in the positions, the first one empty.
    QTest::mouseClick(page->spFilterVariante, Qt::LeftButton);
    auto* menu = m->findChild<QMenu*>(GetParam()->Typ == 1 ? QStringLiteral("popPGPosV") : QStringLiteral("popPPosV"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    QStringList names;
    for (QAction* a : menu->actions()) names << a->text();
    // A position marked "A|B" yields the two names A and B. The fixed indexes used below depend on
    // this order: 3 is "A_" and 5 is "B".
    EXPECT_EQ(names, (QStringList{"", "50%", "A", "A_", "AB", "B"}));
    QAction* b = menu->actions()[5];
    b->trigger();
    EXPECT_EQ(shown(), (QSet<qint64>{x.s2, x.s3}));  // "A|B" and "B"; "AB" is a name of its own
    // A second name widens the list; the wildcard characters in names are plain text.
    QTest::mouseClick(page->spFilterVariante, Qt::LeftButton);
    menu->hide();
    // The entries are fetched from the menu again after the click that opens it; a QAction kept
    // from an earlier opening may no longer be in the list.
    menu->actions()[3]->trigger();  // "A_"
    // Read as a LIKE pattern, "A_" would match "AB" too. Only s7 joins the two rows from before,
    // so the name was compared literally.
    EXPECT_EQ(shown(), (QSet<qint64>{x.s2, x.s3, x.s7}));
    QTest::mouseClick(page->spFilterVariante, Qt::LeftButton);
    menu->hide();
    // Unticking both names leaves none ticked, which means no filter and not an empty list.
    menu->actions()[5]->trigger();
    menu->actions()[3]->trigger();
    EXPECT_EQ(shown(), all);
}

TEST_P(ProjPage, AVersionWithoutARowOfItsOwnStillShowsTheProject)
{
    Select(x.b);
    QApplication::processEvents();
    ShowPositions();
    // "Version Zeigen" in the header popup: "Aktuell" is there from the start, the versions come as it opens.
    auto* current = m->findChild<QAction*>(GetParam()->Typ == 1 ? QStringLiteral("mnPGVersZeigAktuell")
                                                                 : QStringLiteral("mnPVersZeigAktuell"));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(), QStringLiteral("Aktuell"));
    // The menu is not really opened here, so its signal is sent by hand; the version entries are
    // filled in on that signal.
    emit page->spExp->menu()->aboutToShow();
    QAction* version = nullptr;
    // A version entry carries its version ID in the "Tag" property. Its text is not used for the
    // search.
    for (QAction* a : page->mnVersZeigMenu->actions())
        if (a->property("Tag").toLongLong() == x.v1) version = a;
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(page->mnVersZeigMenu->actions().contains(current));
    version->trigger();
    EXPECT_EQ(page->List->Version, x.v1);
    // The list stays on b although v1 stored no row of b itself.
    EXPECT_EQ(page->List->ID(), x.b);
    QSet<qint64> ids;
    for (page->Pos->q->First(); !page->Pos->q->Eof(); page->Pos->q->Next())
        ids.insert(page->Pos->q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    // Version v1 holds exactly two positions, while the current state checked at the end has
    // three.
    EXPECT_EQ(ids, (QSet<qint64>{x.c2, x.c3}));
    // The ticks are brought up to date as the menu opens, so the signal has to be sent again
    // before they are read.
    emit page->spExp->menu()->aboutToShow();
    EXPECT_FALSE(current->isChecked());  // the shown version is ticked instead
    current->trigger();
    // Version 0 stands for the current state.
    EXPECT_EQ(page->List->Version, 0);
    EXPECT_EQ(page->Pos->q->RecordCount(), 3);
}

TEST_P(ProjPage, ThePartDropDownGivesThePositionItsOnlyVariant)
{
    Select(x.b);
    QApplication::processEvents();
    ShowPositions();
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.r1));
    const int item = page->cboPart->findData(w.Ids().part10k);
    ASSERT_GT(item, 0);
    page->cboPart->setCurrentIndex(item);
    // setCurrentIndex changes the entry without emitting activated, which Qt sends only for a
    // choice made by the user, so the test emits it itself.
    emit page->cboPart->activated(item);
    // The variant has to be in the edited row before saving; the query at the end shows that it
    // was stored as well.
    EXPECT_EQ(page->Pos->q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), w.Ids().var10k);
    EXPECT_TRUE(page->cboCase->isEnabled());
    EXPECT_EQ(page->cboCase->currentData().toLongLong(), w.Ids().var10k);
    page->spPosSave->click();
    EXPECT_EQ(w.Value("SELECT BauteilVariante_ID FROM projektpos WHERE ID=?", {x.r1}).toLongLong(), w.Ids().var10k);
}

TEST_P(ProjPage, AJumpFollowsAVersionRowToItsProject)
{
    // The parts page's project list and the console name a project key; a device's key reaches the device page.
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
    // Both twins use the same jump target. The page is decided by the row the key belongs to, so a
    // device's key ends on the device page.
    ASSERT_TRUE(Navigator().Go(TNavTarget::Project, x.cCopy));
    EXPECT_EQ(m->pgMain->currentWidget(), m->Tab(QStringLiteral("tabProjekt")));
    EXPECT_EQ(m->pgProjMain->currentWidget(), page->ownerTab);
    // cCopy is a version row; the list has to stand on the project c itself, not on the copy.
    EXPECT_EQ(page->List->ID(), x.c);
}

TEST_P(ProjPage, TheCopyButtonCopiesTheRecordAloneAndItsRightClickOffersThePositions)
{
    // B is frozen at its version v2: the plain copy stands on its own.
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projekt SET ProjektVersion_ID=%1 WHERE ID=%2").arg(x.v2).arg(x.b));
    // Selected only after the stamp was written, so the list reads b as frozen when it opens.
    SelectTwinNode(page, x.b);
    ASSERT_EQ(page->List->ID(), x.b);
    QToolButton* copy = page->spCopy;
    ASSERT_TRUE(copy->isEnabled());
    EXPECT_EQ(copy->menu(), nullptr);  // a left click copies, it opens no menu
    QTest::mouseClick(copy, Qt::LeftButton);
    TDataSet* q = page->List->q.get();
    // The click only prepares the copy: the dataset is inserting and nothing is stored until the
    // name is typed and saved.
    ASSERT_EQ(q->State(), dsInsert);
    // The copy stands beside b, under the same parent a.
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt(), x.a);
    const qint64 id = NameAndSave(QStringLiteral("Kopie von B"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(w.Value("SELECT Typ FROM projekt WHERE ID=?", {id}).toInt(), GetParam()->Typ);
    EXPECT_EQ(w.Value("SELECT ID_ID FROM projekt WHERE ID=?", {id}).toLongLong(), x.a);
    // NULL in both columns means that the copy is neither frozen at a version nor a version row of
    // something else.
    EXPECT_TRUE(w.Value("SELECT ProjektVersion_ID FROM projekt WHERE ID=?", {id}).isNull());
    EXPECT_TRUE(w.Value("SELECT ID_ID_Version FROM projekt WHERE ID=?", {id}).isNull());
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=?", {id}).toInt(), 0);
    EXPECT_NE(Node(id), nullptr);
    // The right click offers the copy with positions.
    RightClick(copy);
    auto* menu = page->popProjCopy;
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->actions().contains(page->mnCpProjMit));
    menu->hide();
}

TEST_P(ProjPage, DeletingARecordNamesWhatGoesWithIt)
{
    using R = QList<QPair<QString, QVariant>>;
    const qint64 id = WorkshopInsert(w.DB(), QStringLiteral("projekt"), R{{"Bezeichnung", "Wegwerf"}, {"Typ", GetParam()->Typ}});
    for (const char* n : {"P1", "P2"})
        WorkshopInsert(w.DB(), QStringLiteral("projektpos"), R{{"Projekt_ID", id}, {"Bezeichnung", n}, {"Menge", 1}});
    WorkshopInsert(w.DB(), QStringLiteral("projektversion"), R{{"Projekt_ID", id}, {"Bezeichnung", "1.0"}});
    WorkshopInsert(w.DB(), QStringLiteral("kosten"), R{{"Projekt_ID", id}, {"Bezeichnung", "Angebot"}});
    // A second record with no dependent rows, kept for the plain question at the end.
    const qint64 bare = WorkshopInsert(w.DB(), QStringLiteral("projekt"), R{{"Bezeichnung", "Leer"}, {"Typ", GetParam()->Typ}});
    // The rows were inserted behind the page's back, so the tree has to be read again before the
    // new node can be selected.
    page->TreeRefresh();
    SelectTwinNode(page, id);
    ASSERT_TRUE(page->spDelete->isEnabled());
    {
        // The responder lives in its own block, so it is gone before the next one takes over the
        // answers.
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Wegwerf"), mrNo);
        QTest::mouseClick(page->spDelete, Qt::LeftButton);
        r.Verify();
        ASSERT_FALSE(r.Seen().isEmpty());
        const QString text = r.Seen().back().Text;
        // The question counts the dependent rows and bends the words to the number: two positions
        // in the plural, one version in the singular.
        for (const char* line : {"2 Positionen werden gelöscht", "1 Version wird gelöscht", "1 Angebot/Auftrag wird gelöscht"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << text.toStdString();
    }
    // After No, nothing may be gone, the dependent positions included.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=?", {id}).toInt(), 2);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Wegwerf"), mrYes);
        QTest::mouseClick(page->spDelete, Qt::LeftButton);
        r.Verify();
    }
    QApplication::processEvents();
    // The project row really leaves the table; it is not merely marked as deleted.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM projekt WHERE ID=?", {id}).toInt(), 0);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM kosten WHERE Projekt_ID=?", {id}).toInt(), 0);
    // A record without anything hanging on it gets the plain question.
    SelectTwinNode(page, bare);
    TTestResponder r;
    r.ExpectMessage(QString(), mrNo);
    QTest::mouseClick(page->spDelete, Qt::LeftButton);
    r.Verify();
    ASSERT_FALSE(r.Seen().isEmpty());
    EXPECT_FALSE(r.Seen().back().Text.contains(QStringLiteral("Leer"))) << r.Seen().back().Text.toStdString();
}

TEST_P(ProjPage, ANewRecordTakesItsSortedPlaceInTheList)
{
    // The whole list, sorted by name: "Aaa" belongs first.
    page->tree->setCurrentItem(page->tree->topLevelItem(0));
    QApplication::processEvents();
    TDataSet* q = page->List->q.get();
    // With more than two rows in the list, first place is a real result of sorting.
    ASSERT_GT(q->RecordCount(), 2);
    QTest::mouseClick(page->spNew, Qt::LeftButton);
    ASSERT_EQ(q->State(), dsInsert);
    const qint64 id = NameAndSave(QStringLiteral("Aaa Neu"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(page->List->ID(), id);
    // RecNo counts from 1, so the new record is the first row, not the last as a plain append
    // would leave it.
    EXPECT_EQ(q->RecNo(), 1);
    QTreeWidgetItem* n = Node(id);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(page->tree->itemAbove(n), nullptr);
    // The root "*" directly above means that no other project comes before the new node in the
    // tree.
    EXPECT_EQ(page->tree->itemAbove(n)->text(0), QStringLiteral("*"));
}

TEST_P(ProjPage, OrderingAPositionAsksForItsWholeNeed)
{
    // s1 needs 2 per unit and 15 are to be built: 30, whatever the stock holds.
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projekt SET MengeOffen=15 WHERE ID=%1").arg(x.a));
    // Selecting after the update makes the page read the new MengeOffen of 15.
    SelectTwinNode(page, x.a);
    ShowPositions();
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.s1));
    auto* order = page->posTab->findChild<QToolButton*>(GetParam()->Typ == 1 ? QStringLiteral("btnBestellBauteil6")
                                                                             : QStringLiteral("btnBestellBauteil4"));
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(order->isEnabled());
    {
        TTestResponder r;  // no open order of the variant: no question
        QTest::mouseClick(order, Qt::LeftButton);
    }
    TDataSet* b = m->Orders->qBestell.get();
    ASSERT_TRUE(b->Active());
    // Takes the order dataset out of any open edit first, since the queries below read the table
    // and not the dataset's buffer.
    b->CheckBrowseMode();
    // The variant may have older order lines; the highest ID is the one just added.
    const qint64 line = w.Value("SELECT MAX(ID) FROM bestellen WHERE BauteilVariante_ID=?", {x.varPT1}).toLongLong();
    ASSERT_GT(line, 0);
    EXPECT_EQ(w.Value("SELECT Menge FROM bestellen WHERE ID=?", {line}).toDouble(), 30.0);
    EXPECT_EQ(w.Value("SELECT Projekt_ID FROM bestellen WHERE ID=?", {line}).toLongLong(), x.a);
}

// The returned word ends the test name, as in
// Twins/ProjPage.DropsMoveRowsButNeverAFrozenOne/Devices, so a failure tells which page it came
// from. The names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Twins, ProjPage, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return std::string(info.param->Typ == 1 ? "Devices" : "Projects"); });

}  // namespace
