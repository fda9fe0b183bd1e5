// The type tree: built from rows in any order, on the type page over real
// databases; rename with undo, re-parent, moving parts, the part list and its
// package filter.
#include "db/DbTestUtil.h"
#include "db/test_events_fixture.h"
#include "support/TestResponder.h"

#include "db/RecordToolbar.h"
#include "parts/TypTab.h"
#include "parts/uTypTree.h"
#include "platform/db/Field.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Rows of a three-level tree stored children first, a loop of two nodes and
// a node whose parent is missing.
std::vector<TTypRow> ShuffledRowsWithCycle()
{
    std::vector<TTypRow> rows = {
        {1, 0, "Halbleiter"}, {2, 1, "Dioden"},  {3, 2, "Schottky"}, {4, 1, "Transistoren"}, {5, 0, "Passiv"},
        {6, 5, "Widerstände"}, {7, 8, "Loop A"}, {8, 7, "Loop B"},   {9, 99, "Waise"},        {10, 6, "SMD"},
        {11, 7, "unter Loop"},
    };
    // The fixed seed keeps the order the same from run to run, so a failure can be repeated.
    std::mt19937 rng(13);
    std::shuffle(rows.begin(), rows.end(), rng);
    return rows;
}

TEST(TypTreeData, BuildsFromShuffledRowsAndLeavesLoopsAndOrphansOff)
{
    // Each round shuffles once more with its own seed, so the result must not depend on the order
    // of the rows.
    for (int round = 0; round < 5; ++round) {
        std::vector<TTypRow> rows = ShuffledRowsWithCycle();
        std::mt19937 rng(round);
        std::shuffle(rows.begin(), rows.end(), rng);
        TTypTree t;
        t.Build(rows);
        // Of the 11 rows four cannot be reached from the top: 7 and 8 are each other's parent, 11
        // hangs under 7, and the parent 99 of row 9 does not exist.
        EXPECT_EQ(t.Count(), 7);
        const struct {
            qint64 id;
            const char* path;
        } cases[] = {{3, "Halbleiter/Dioden/Schottky"}, {10, "Passiv/Widerstände/SMD"}, {4, "Halbleiter/Transistoren"},
                     {1, "Halbleiter"}, {7, ""}, {8, ""}, {9, ""}, {11, ""}, {0, ""}, {-3, ""}, {12345, ""}};
        // A node that is off the tree, the ID 0, a negative ID and an unknown ID all give an empty
        // path rather than an error.
        for (const auto& c : cases) EXPECT_EQ(t.Path(c.id), QString::fromUtf8(c.path)) << c.id;
        EXPECT_EQ(t.PreOrder(), (QList<qint64>{1, 2, 3, 4, 5, 6, 10}));
        // The node itself is not among its descendants; callers that want it have to add it.
        EXPECT_EQ(t.Descendants(1), (QList<qint64>{2, 3, 4}));
    }
}

TEST(TypTreeData, MoveIsRefusedIntoItselfItsDescendantsAndWhereItIs)
{
    TTypTree t;
    t.Build(ShuffledRowsWithCycle());
    const struct {
        qint64 node, target;
        bool ok;
    } cases[] = {{2, 2, false}, {2, 3, false}, {2, 1, false}, {2, 5, true}, {2, 0, true}, {1, 0, false}, {1, 3, false}, {3, 4, true}, {7, 1, false}};
    // Target 0 is the top level, so 2 may go there but 1, which is there already, may not. 2 to 1
    // is refused because 1 is its parent, 1 to 3 because 3 lies below it through 2, and 7 cannot
    // move at all since the loop keeps it off the tree.
    for (const auto& c : cases) EXPECT_EQ(t.CanMove(c.node, c.target), c.ok) << c.node << " -> " << c.target;
}

// The type page on a database of its own kind.
class TypPage : public ::testing::TestWithParam<int> {
protected:
    // The order matters: the data must exist before TypTreeOpen reads it, and tvBTyp must be set
    // by then because the same call fills it too. The record toolbar is shared by the whole
    // program and is therefore emptied before and after each test.
    void SetUp() override
    {
        db = std::make_unique<TSchemaDb>(GetParam());
        RecordToolbar().Clear();
        BuildTypData();
        tabs = std::make_unique<QWidget>();
        tabs->resize(1200, 700);
        auto* sheet = new QWidget(tabs.get());
        sheet->setObjectName(QStringLiteral("tabTyp"));
        tab = std::make_unique<TTypTab>(sheet, nullptr);
        tvBTyp = new QTreeWidget(tabs.get());
        tab->tvBTyp = tvBTyp;
        tab->TypTreeOpen();
    }
    // The page goes first, since it works on the widgets and the database, then the widgets with
    // tvBTyp among them, and the database last.
    void TearDown() override
    {
        tab.reset();
        tabs.reset();
        RecordToolbar().Clear();
        db.reset();
    }

    // Nodes stored children before parents (a child's parent has the higher
    // ID), a loop, parts on three levels and packages.
    void BuildTypData()
    {
        // Returns the ID of the new row, which later rows use as parent. An empty QVariant stores
        // NULL, the mark of a top-level node.
        auto typ = [this](const QString& name, QVariant parent) {
            return db->Insert("tree_typ", {"Bezeichnung", "ID_ID"}, {name, parent});
        };
        smd = typ("SMD", QVariant());  // parent set below: stored before its parent
        widerstand = typ("Widerstände", QVariant());
        passiv = typ("Passiv", QVariant());
        db->Exec("UPDATE tree_typ SET ID_ID=:P0 WHERE ID=:P1", {widerstand, smd});
        db->Exec("UPDATE tree_typ SET ID_ID=:P0 WHERE ID=:P1", {passiv, widerstand});
        halbleiter = typ("Halbleiter", QVariant());
        loopA = typ("Loop A", QVariant());
        loopB = typ("Loop B", loopA);
        // The loop can only be closed with an update, because each of the two rows needs the ID of
        // the other.
        db->Exec("UPDATE tree_typ SET ID_ID=:P0 WHERE ID=:P1", {loopB, loopA});
        // The quote in the name is intended: it would break a package filter that pasted names
        // into its SQL.
        const qint64 sot = db->Insert("gehause", {"Bezeichnung"}, {"SOT'23"});
        const qint64 r0805 = db->Insert("gehause", {"Bezeichnung"}, {"0805"});
        // The package belongs to the variant and not to the part, so every part gets one variant
        // for the package filter to work on.
        auto part = [this](const QString& name, qint64 type, qint64 package) {
            const qint64 id = db->Insert("bauteil", {"Bezeichnung", "tree_typ_ID"}, {name, type});
            db->Insert("bauteilvariante", {"Bauteil_ID", "Bezeichnung", "Gehause_ID", "Status"}, {id, name + " V", package, 0});
            return id;
        };
        // Widerstände has one part of its own and SMD below it has two, while Passiv has none.
        // This makes a list with sub-nodes differ from one without.
        partR = part("10k", widerstand, r0805);
        partSmd = part("4k7 SMD", smd, sot);
        partSmd2 = part("1k SMD", smd, r0805);
        partD = part("1N4148", halbleiter, sot);
    }

    // Gives null for a node that is not in the tree, which the tests use to show that it is
    // absent.
    QTreeWidgetItem* Node(qint64 id) { return FindTypNode(tab->tvTyp, id); }
    QString StoredName(qint64 id) { return db->Value("SELECT Bezeichnung FROM tree_typ WHERE ID=:P0", {id}).toString(); }
    // Reads the names in the order of the list and moves the query's current record to the end
    // while doing so.
    QStringList PartNames()
    {
        QStringList out;
        for (tab->qTypB.First(); !tab->qTypB.Eof(); tab->qTypB.Next())
            out << tab->qTypB.FieldByName("Bezeichnung")->AsString();
        return out;
    }
    // Opens the in-place editor of the node and ends it with the text and key.
    void Rename(qint64 id, const QString& text, Qt::Key key = Qt::Key_Return)
    {
        tab->tvTyp->setCurrentItem(Node(id));
        tab->mnTypEditClick();
        auto* editor = tab->tvTyp->viewport()->findChild<QLineEdit*>();
        // A failed assertion here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(editor);
        editor->setText(text);
        QTest::keyClick(editor, key);
        QApplication::processEvents();
        // processEvents does not carry out deferred deletes when called outside an event loop. An
        // old editor left behind could be found by findChild in the next Rename.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
    }

    std::unique_ptr<TSchemaDb> db;
    std::unique_ptr<QWidget> tabs;
    std::unique_ptr<TTypTab> tab;
    QTreeWidget* tvBTyp = nullptr;
    qint64 smd = 0, widerstand = 0, passiv = 0, halbleiter = 0, loopA = 0, loopB = 0;
    qint64 partR = 0, partSmd = 0, partSmd2 = 0, partD = 0;
};

TEST_P(TypPage, TreeHoldsEveryReachableNodeAndTheFilterTreeStartsWithStar)
{
    int count = 0;
    for (QTreeWidgetItemIterator it(tab->tvTyp); *it; ++it) ++count;
    // Six nodes are stored, but the two of the loop have no way to the top level.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(tab->TypPath(smd), QString::fromUtf8("Passiv/Widerstände/SMD"));
    EXPECT_EQ(tab->TypPath(loopA), QString());
    EXPECT_FALSE(Node(loopB));
    ASSERT_GT(tvBTyp->topLevelItemCount(), 0);
    EXPECT_EQ(tvBTyp->topLevelItem(0)->text(0), "*");
    EXPECT_EQ(tvBTyp->topLevelItem(0)->data(0, Qt::UserRole).toLongLong(), 0);
    EXPECT_TRUE(FindTypNode(tvBTyp, smd));
    // The list starts with the node itself, followed by everything below it. The star entry has ID
    // 0 and gives an empty list.
    EXPECT_EQ(tab->PartFilterIds(passiv), (QList<qint64>{passiv, widerstand, smd}));
    EXPECT_TRUE(tab->PartFilterIds(0).isEmpty());
}

TEST_P(TypPage, RenameIsStoredAndCancelRightAfterItRestoresTheOldName)
{
    Rename(smd, "SMD-Widerstände");
    EXPECT_EQ(StoredName(smd), QString::fromUtf8("SMD-Widerstände"));
    // The change has been posted by now, so the undo below has to write the old name back and
    // cannot just cancel an open edit.
    EXPECT_EQ(tab->qTyp.State(), dsBrowse);
    EXPECT_EQ(FindTypNode(tvBTyp, smd)->text(0), QString::fromUtf8("SMD-Widerstände"));
    EXPECT_EQ(tab->TypPath(smd), QString::fromUtf8("Passiv/Widerstände/SMD-Widerstände"));

    tab->spTAbort->click();
    EXPECT_EQ(StoredName(smd), "SMD");
    EXPECT_EQ(Node(smd)->text(0), "SMD");
    EXPECT_EQ(FindTypNode(tvBTyp, smd)->text(0), "SMD");

    // After another node was selected there is nothing left to undo.
    Rename(smd, "Chip");
    // Leaving the node gives up its stored old name. The second selection returns to smd, so the
    // abort acts on the same node and still finds nothing to restore.
    tab->tvTyp->setCurrentItem(Node(passiv));
    tab->tvTyp->setCurrentItem(Node(smd));
    tab->spTAbort->click();
    EXPECT_EQ(StoredName(smd), "Chip");
}

TEST_P(TypPage, EmptyNameIsRefusedWithTheMessageAndTheRowStaysInEdit)
{
    TTestResponder responder;
    // The answer must be registered first, as the message appears while Rename is still running.
    // Pending then drops to 0 once it was shown.
    responder.ExpectMessage("Bitte Typ-Bezeichnung eingeben!", mrOK);
    Rename(widerstand, "");
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(StoredName(widerstand), QString::fromUtf8("Widerstände"));
    EXPECT_EQ(Node(widerstand)->text(0), QString::fromUtf8("Widerstände"));
    EXPECT_TRUE(tab->qTyp.IsEditing());
    // Ends the edit that the refused name left open, before the page is taken down.
    tab->qTyp.Cancel();
}

TEST_P(TypPage, CutAndPasteMovesANodeAndIsNotOfferedIntoItsOwnSubtree)
{
    tab->tvTyp->setCurrentItem(Node(widerstand));
    tab->mnTypCutClick();
    // The three targets are the node itself, a node below it and its present parent, the same
    // cases that CanMove refuses. popTypPopup is called by hand because it sets the enabled state
    // of the menu entries.
    for (qint64 target : {widerstand, smd, passiv}) {
        tab->tvTyp->setCurrentItem(Node(target));
        tab->popTypPopup();
        EXPECT_FALSE(tab->mnTypInsert->isEnabled()) << target;
    }
    tab->tvTyp->setCurrentItem(Node(halbleiter));
    tab->popTypPopup();
    // Triggering a disabled action does nothing, so the checks after it would fail with no hint of
    // the cause.
    ASSERT_TRUE(tab->mnTypInsert->isEnabled());
    tab->mnTypInsert->trigger();
    EXPECT_EQ(db->Value("SELECT ID_ID FROM tree_typ WHERE ID=:P0", {widerstand}).toLongLong(), halbleiter);
    EXPECT_EQ(Node(widerstand)->parent(), Node(halbleiter));
    EXPECT_EQ(tab->TypPath(smd), QString::fromUtf8("Halbleiter/Widerstände/SMD"));
    EXPECT_EQ(FindTypNode(tvBTyp, widerstand)->parent(), FindTypNode(tvBTyp, halbleiter));

    // To the top level: the parent becomes NULL, not 0.
    tab->tvTyp->setCurrentItem(nullptr);
    // No selected node means the top level as target. The node cut at the start is still
    // remembered after the first paste, so it is not cut again.
    ASSERT_TRUE(tab->CanInsertTyp());
    tab->mnTypInsertClick();
    EXPECT_TRUE(db->Value("SELECT ID_ID FROM tree_typ WHERE ID=:P0", {widerstand}).isNull());
    EXPECT_EQ(tab->TypPath(smd), QString::fromUtf8("Widerstände/SMD"));
}

TEST_P(TypPage, PartListFollowsTheNodeWithSubNodesAndThePackageFilter)
{
    tab->tvTyp->setCurrentItem(Node(widerstand));
    // Without the sub-node view only the node's own part is listed, although SMD lies below it.
    EXPECT_EQ(PartNames(), QStringList{"10k"});
    tab->rbTypAnsichtAlle->setChecked(true);
    // The order is by text: "10k" comes first because 0 sorts before k.
    EXPECT_EQ(PartNames(), (QStringList{"10k", "1k SMD", "4k7 SMD"}));
    // The package names are compared as values: a quote in one changes nothing.
    QCheckBox* sot = nullptr;
    for (QCheckBox* b : tab->chkTypCase->findChildren<QCheckBox*>())
        if (b->text() == "SOT'23") sot = b;
    ASSERT_TRUE(sot);
    sot->setChecked(true);
    // The 1N4148 has the same package but hangs under Halbleiter, so the package filter narrows
    // the list of the node and does not replace it.
    EXPECT_EQ(PartNames(), QStringList{"4k7 SMD"});
    // The check survives a rebuild that shows the same package again.
    tab->tvTyp->setCurrentItem(Node(smd));
    EXPECT_EQ(PartNames(), QStringList{"4k7 SMD"});
    // The boxes are looked up again because the rebuild may have replaced them, and the old
    // pointer must not be used after that.
    sot = nullptr;
    for (QCheckBox* b : tab->chkTypCase->findChildren<QCheckBox*>())
        if (b->text() == "SOT'23") sot = b;
    ASSERT_TRUE(sot);
    EXPECT_TRUE(sot->isChecked());
    sot->setChecked(false);
    // With no package checked there is no restriction, so both parts return.
    EXPECT_EQ(PartNames(), (QStringList{"1k SMD", "4k7 SMD"}));
}

TEST_P(TypPage, DroppingAPartOnANodeMovesThePartOnlyWhenItsTypeDiffers)
{
    int moved = 0;
    tab->PartsMoved = [&] { ++moved; };
    tab->tvTyp->setCurrentItem(Node(smd));
    // The part already has this type, so nothing is written and PartsMoved is not called. The
    // count of 1 further down covers both drops.
    EXPECT_FALSE(tab->tvTypDragDrop(smd, partSmd));
    EXPECT_TRUE(tab->tvTypDragDrop(halbleiter, partSmd));
    EXPECT_EQ(db->Value("SELECT tree_typ_ID FROM bauteil WHERE ID=:P0", {partSmd}).toLongLong(), halbleiter);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(PartNames(), QStringList{"1k SMD"});  // the list was read again
    // A part is not left in the list it no longer belongs to, nor its variant lost.
    EXPECT_EQ(db->Count("bauteilvariante", "Bauteil_ID=:P0", {partSmd}), 1);
}

TEST_P(TypPage, NewNodeIsWithdrawnByCancelAndDeleteNeedsAnUnusedLeaf)
{
    tab->tvTyp->setCurrentItem(Node(halbleiter));
    tab->spTCopy->click();  // a sub-entry, stored at once
    QApplication::processEvents();
    // The new node is already in this count, so withdrawing it must give one less.
    const qint64 before = db->Count("tree_typ");
    // Escape only closes the name editor, if one is open. The node itself is removed by the abort
    // button afterwards.
    if (QWidget* editor = tab->tvTyp->viewport()->findChild<QLineEdit*>()) QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tab->spTAbort->click();
    EXPECT_EQ(db->Count("tree_typ"), before - 1);
    EXPECT_EQ(Node(halbleiter)->childCount(), 0);

    // Halbleiter has a part: no delete; Loop nodes are off the tree.
    tab->tvTyp->setCurrentItem(Node(halbleiter));
    EXPECT_FALSE(tab->spTDelete->isEnabled());
    // The variant goes before its part because it refers to it.
    db->Exec("DELETE FROM bauteilvariante WHERE Bauteil_ID=:P0", {partD});
    db->Exec("DELETE FROM bauteil WHERE ID=:P0", {partD});
    // The page does not notice changes made directly in the database. Selecting another node and
    // coming back makes it decide again whether delete is allowed.
    tab->tvTyp->setCurrentItem(Node(passiv));
    tab->tvTyp->setCurrentItem(Node(halbleiter));
    EXPECT_TRUE(tab->spTDelete->isEnabled());
    TTestResponder responder;
    // Deleting asks first, and the prepared answer is Yes.
    responder.ExpectMessage("", mrYes);
    tab->spTDelete->click();
    EXPECT_EQ(db->Count("tree_typ", "ID=:P0", {halbleiter}), 0);
    EXPECT_FALSE(Node(halbleiter));
    EXPECT_FALSE(FindTypNode(tvBTyp, halbleiter));
}

TEST_P(TypPage, RefreshTypReadsTheListOnlyWhenThePostedPartConcernsTheShownNodes)
{
    tab->tvTyp->setCurrentItem(Node(smd));
    ASSERT_EQ(PartNames(), (QStringList{"1k SMD", "4k7 SMD"}));
    // The row is written past the page, so the list stays old until RefreshTyp decides to read it.
    // The part has no variant and is listed all the same.
    db->Insert("bauteil", {"Bezeichnung", "tree_typ_ID"}, {"2k2 SMD", smd});
    // Neither ID is the shown node, so the list keeps its two entries although a third part is
    // stored.
    tab->RefreshTyp(halbleiter, halbleiter);
    EXPECT_EQ(PartNames().size(), 2);
    tab->RefreshTyp(halbleiter, smd);  // the part came from the shown node
    EXPECT_EQ(PartNames(), (QStringList{"1k SMD", "2k2 SMD", "4k7 SMD"}));
    // With sub-nodes a part below the shown node counts as well.
    tab->tvTyp->setCurrentItem(Node(passiv));
    tab->rbTypAnsichtAlle->setChecked(true);
    db->Insert("bauteil", {"Bezeichnung", "tree_typ_ID"}, {"3k3 SMD", smd});
    // Taken after the insert but from a list that was read before it: 10k, 1k SMD, 2k2 SMD and 4k7
    // SMD make 4. The refresh for smd, which lies below Passiv, brings it to 5.
    const int before = int(PartNames().size());
    tab->RefreshTyp(halbleiter, halbleiter);
    EXPECT_EQ(PartNames().size(), before);
    tab->RefreshTyp(smd, smd);
    EXPECT_EQ(PartNames().size(), before + 1);
}

// Each number is a database kind handed to TSchemaDb, and every TypPage test runs once per kind
// with the kind's name at the end of its own.
INSTANTIATE_TEST_SUITE_P(Kinds, TypPage, ::testing::Values(0, 1, 3), [](const auto& info) { return std::string(KindName(info.param)); });

}  // namespace
