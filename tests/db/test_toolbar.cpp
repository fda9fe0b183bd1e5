// The record toolbar on a small registered page, clicked through its real
// buttons offscreen, on an SQLite database with the program's schema.
#include "test_events_fixture.h"

#include "db/RecordToolbar.h"
#include "platform/db/Query.h"
#include "support/TestResponder.h"

#include <QAction>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Builds a small page whose widgets carry registered object names, binds its buttons to the shared
// record toolbar and clicks them on an SQLite database. A click goes from the button up through
// its parents to a registered name, which gives the dataset to act on; rules set for that dataset
// steer what a copy takes along. The type tree is tested separately, since there each action has
// to change a tree node and a table row together. The toolbar is global, so the tests clear it
// before their widgets and queries are gone.
struct TToolbarPage {
    QTabWidget pgMain;
    // The pages are created without a parent and handed over when they are added as tabs, so
    // destroying pgMain frees the whole page.
    QWidget* tabBauteil = new QWidget;
    QTabWidget* pgBauteil = new QTabWidget(tabBauteil);
    QWidget* tabBGehause = new QWidget;
    QWidget* tabBKiste = new QWidget;
    QWidget* panTopBKiste = new QWidget(tabBKiste);
    QToolButton* spNew = new QToolButton(panTopBKiste);
    QToolButton* spSave = new QToolButton(panTopBKiste);
    QToolButton* spAbort = new QToolButton(panTopBKiste);
    QToolButton* spDelete = new QToolButton(panTopBKiste);
    QToolButton* spCopy = new QToolButton(panTopBKiste);
    QWidget* tabExtras = new QWidget;
    QWidget* tabExtraInfo = new QWidget(tabExtras);

    // The object names matter more than the captions: registration and lookup go by them, so a
    // renamed widget would no longer be found.
    TToolbarPage()
    {
        pgMain.setObjectName(QStringLiteral("pgMain"));
        tabBauteil->setObjectName(QStringLiteral("tabBauteil"));
        tabBGehause->setObjectName(QStringLiteral("tabBGehause"));
        tabBKiste->setObjectName(QStringLiteral("tabBKiste"));
        panTopBKiste->setObjectName(QStringLiteral("panTopBKiste"));
        tabExtras->setObjectName(QStringLiteral("tabExtras"));
        tabExtraInfo->setObjectName(QStringLiteral("tabExtraInfo"));
        auto* row = new QHBoxLayout(panTopBKiste);
        for (QToolButton* b : {spNew, spSave, spAbort, spDelete, spCopy}) row->addWidget(b);
        pgBauteil->addTab(tabBGehause, QStringLiteral("Varianten"));
        pgBauteil->addTab(tabBKiste, QStringLiteral("Lager"));
        pgMain.addTab(tabBauteil, QStringLiteral("Bauteile"));
        pgMain.addTab(tabExtras, QStringLiteral("Extras"));
        pgMain.resize(600, 400);
        pgMain.show();
        // Starts on the stock tab, because a lookup on the tab control depends on which page is
        // active.
        pgBauteil->setCurrentWidget(tabBKiste);
    }
};

// Holds the database, the page and two queries for the toolbar tests. Members are destroyed in
// reverse order, so the queries go before the database they are connected to; keep db declared
// first.
class ToolbarTest : public ::testing::Test {
protected:
    TSchemaDb db{0};
    TToolbarPage page;
    std::unique_ptr<TZQuery> qBVari = CreateQuery(&db.c);
    std::unique_ptr<TZQuery> qBKiste = CreateQuery(&db.c);
    qint64 part = 0, v1 = 0, v2 = 0, box = 0, stock = 0;

    // Creates one part with two variants and a stock row on the first variant, opens both queries
    // and registers them under the names of the page. Parents are inserted before the rows that
    // point to them.
    void SetUp() override
    {
        const QStringList b{QStringLiteral("Bezeichnung")};
        const qint64 typ = db.Insert(QStringLiteral("tree_typ"), b, {QStringLiteral("R")});
        part = db.Insert(QStringLiteral("bauteil"), {QStringLiteral("Bezeichnung"), QStringLiteral("tree_typ_ID")}, {QStringLiteral("R 1k"), typ});
        v1 = db.Insert(QStringLiteral("bauteilvariante"), {QStringLiteral("Bezeichnung"), QStringLiteral("Bauteil_ID")}, {QStringLiteral("0603"), part});
        v2 = db.Insert(QStringLiteral("bauteilvariante"), {QStringLiteral("Bezeichnung"), QStringLiteral("Bauteil_ID")}, {QStringLiteral("0805"), part});
        box = db.Insert(QStringLiteral("kiste"), b, {QStringLiteral("K1")});
        // Fills quantities, reservation, place, minimum and shelf life, so that a copy can show
        // which of them it drops and which it keeps.
        stock = db.Insert(QStringLiteral("bauteilkiste"),
                          {QStringLiteral("Bauteil_ID"), QStringLiteral("BauteilVariante_ID"), QStringLiteral("Kiste_ID"),
                           QStringLiteral("Menge"), QStringLiteral("MengeV"), QStringLiteral("MengeRes"),
                           QStringLiteral("ReserviertD"), QStringLiteral("Lagernr"), QStringLiteral("MengeMin"),
                           QStringLiteral("Haltbar")},
                          {part, v1, box, 25.0, 4.0, 3.0, QDate(2026, 1, 5), QStringLiteral("A-7"), 10.0, QDate(2030, 2, 1)});
        qBVari->Name = QStringLiteral("qBVari");
        qBVari->SQL.SetText(QStringLiteral("SELECT * FROM bauteilvariante ORDER BY ID"));
        qBVari->Open();
        qBVari->Locate(QStringLiteral("ID"), v2);  // the variant a copy goes to
        qBKiste->Name = QStringLiteral("qBKiste");
        qBKiste->SQL.SetText(QStringLiteral("SELECT * FROM bauteilkiste ORDER BY ID"));
        AttachGenericEvents(qBKiste.get(), geAll);
        qBKiste->Open();

        // The toolbar is shared by the whole program, so entries of an earlier test are removed
        // first.
        RecordToolbar().Clear();
        // The panel and the tab around it both lead to the stock query. A button in the panel
        // meets the panel's entry first, and a lookup that starts at the tab finds its own.
        RecordToolbar().Register(QStringLiteral("panTopBKiste"), qBKiste.get());
        RecordToolbar().Register(QStringLiteral("tabBKiste"), qBKiste.get());
        RecordToolbar().Register(QStringLiteral("tabBGehause"), qBVari.get());
        RecordToolbar().RegisterNoDataset(QStringLiteral("tabExtraInfo"));
        // Tells the copy to take the variant from the current row of qBVari, not from the stock
        // row being copied.
        TToolbarRules rules;
        rules.VariantSource = qBVari.get();
        RecordToolbar().SetRules(qBKiste.get(), rules);
        RecordToolbar().Bind(page.spNew, TRecordToolbar::acNew);
        RecordToolbar().Bind(page.spSave, TRecordToolbar::acSave);
        RecordToolbar().Bind(page.spAbort, TRecordToolbar::acAbort);
        RecordToolbar().Bind(page.spDelete, TRecordToolbar::acDelete);
        RecordToolbar().Bind(page.spCopy, TRecordToolbar::acCopy);
    }
    // Runs before the members are destroyed, so the toolbar keeps no pointer to a query or button
    // that is gone.
    void TearDown() override { RecordToolbar().Clear(); }
};

// Goes through the ways a dataset is found: from a button upwards, through the active page of a
// tab control, through the focused control for a menu item, and through the active tab as a last
// resort.
TEST_F(ToolbarTest, FindQueryFollowsTheParentsAndTheRegisteredRules)
{
    EXPECT_EQ(RecordToolbar().FindQuery(page.spSave), qBKiste.get());
    EXPECT_EQ(RecordToolbar().FindQuery(page.pgBauteil), qBKiste.get());  // a page control stands for its active page
    page.pgBauteil->setCurrentWidget(page.tabBGehause);
    EXPECT_EQ(RecordToolbar().FindQuery(page.pgBauteil), qBVari.get());
    // Registered as having no dataset, the tab gives null, whereas a widget with no registered
    // parent at all raises an exception further down.
    EXPECT_EQ(RecordToolbar().FindQuery(page.tabExtraInfo), nullptr);
    QAction menuItem(nullptr);
    RecordToolbar().FocusedControl = [&] { return static_cast<QWidget*>(page.spCopy); };
    EXPECT_EQ(RecordToolbar().FindQuery(&menuItem), qBKiste.get());  // a menu item stands for the focused control
    // This widget has no parents to climb. Without ActiveTab set that is an error; once it is set,
    // the query of the active tab is used.
    QWidget stray;
    EXPECT_THROW(RecordToolbar().FindQuery(&stray), Exception);
    RecordToolbar().ActiveTab = [&] { return page.tabBGehause; };
    EXPECT_EQ(RecordToolbar().FindQuery(&stray), qBVari.get());
    // A resolver may give no dataset (the search tab with no kind chosen): the buttons do nothing.
    RecordToolbar().Register(QStringLiteral("tabBKiste"), TRecordToolbar::Resolver([] { return nullptr; }));
    // The panel's entry has to be replaced as well, because the lookup from the button reaches it
    // before the tab and would still find the stock query.
    RecordToolbar().Register(QStringLiteral("panTopBKiste"), TRecordToolbar::Resolver([] { return nullptr; }));
    QTest::mouseClick(page.spNew, Qt::LeftButton);
    EXPECT_EQ(qBKiste->State(), dsBrowse);
}

// Follows one stock row through copy, save, delete, new and cancel with real clicks, checking the
// state of the dataset and the table itself. Steps without a responder are ones where no question
// is expected.
TEST_F(ToolbarTest, NewSaveCopyAndDeleteThroughTheButtons)
{
    // Copy: the variant selected in qBVari, no quantities, no reservation, the rest kept.
    QTest::mouseClick(page.spCopy, Qt::LeftButton);
    ASSERT_EQ(qBKiste->State(), dsInsert);
    // The source row belongs to the first variant; the second comes from the row selected in
    // qBVari.
    EXPECT_EQ(qBKiste->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), v2);
    // The GUID is empty as well, since a copy must not share the one of its source.
    for (const char* f : {"Menge", "MengeV", "MengeRes", "ReserviertD", "IDGUID"})
        EXPECT_TRUE(qBKiste->FieldByName(QString::fromLatin1(f))->IsNull()) << f;
    EXPECT_EQ(qBKiste->FieldByName(QStringLiteral("Lagernr"))->AsString(), QStringLiteral("A-7"));
    EXPECT_EQ(qBKiste->FieldByName(QStringLiteral("MengeMin"))->AsFloat(), 10.0);
    EXPECT_EQ(qBKiste->FieldByName(QStringLiteral("Haltbar"))->AsDateTime().date(), QDate(2030, 2, 1));
    QTest::mouseClick(page.spSave, Qt::LeftButton);
    ASSERT_EQ(qBKiste->State(), dsBrowse);
    const qint64 copy = qBKiste->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    EXPECT_NE(copy, stock);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT BauteilVariante_ID FROM bauteilkiste WHERE ID=:P0"), {copy}).toLongLong(), v2);
    EXPECT_TRUE(db.Value(QStringLiteral("SELECT Menge FROM bauteilkiste WHERE ID=:P0"), {copy}).isNull());
    // Saving has filled the GUID: 36 characters plus two braces make 38.
    EXPECT_EQ(db.Value(QStringLiteral("SELECT IDGUID FROM bauteilkiste WHERE ID=:P0"), {copy}).toString().size(), 38);

    // Delete on a row being edited cancels the edit and keeps the row.
    qBKiste->Edit();
    qBKiste->FieldByName(QStringLiteral("Lagernr"))->SetAsString(QStringLiteral("B-1"));
    // Two rows, the original and its copy, remain. The first click just leaves the edit state, so
    // deleting takes a second click and a confirmation.
    QTest::mouseClick(page.spDelete, Qt::LeftButton);
    EXPECT_EQ(qBKiste->State(), dsBrowse);
    EXPECT_EQ(db.Count(QStringLiteral("bauteilkiste")), 2);
    {
        TTestResponder responder;
        responder.ExpectMessage(QStringLiteral("löschen?"), mrYes);
        QTest::mouseClick(page.spDelete, Qt::LeftButton);
    }
    // The current row was the copy, so that is the one removed and the original stays.
    EXPECT_EQ(db.Count(QStringLiteral("bauteilkiste"), QStringLiteral("ID=:P0"), {copy}), 0);
    EXPECT_EQ(db.Count(QStringLiteral("bauteilkiste")), 1);

    // New and Cancel leave nothing; in read-only mode New is refused by the dataset.
    QTest::mouseClick(page.spNew, Qt::LeftButton);
    EXPECT_EQ(qBKiste->State(), dsInsert);
    QTest::mouseClick(page.spAbort, Qt::LeftButton);
    EXPECT_EQ(qBKiste->State(), dsBrowse);
    // The refusal shows in the state: the click on New leaves the dataset browsing, with no insert
    // begun.
    AppContext().ReadOnlyMode = true;
    QTest::mouseClick(page.spNew, Qt::LeftButton);
    EXPECT_EQ(qBKiste->State(), dsBrowse);
    EXPECT_TRUE(qBKiste->ReadOnly());
    {
        TTestResponder responder;  // a read-only stock row is never deleted, nothing is asked
        QTest::mouseClick(page.spDelete, Qt::LeftButton);
    }
    EXPECT_EQ(db.Count(QStringLiteral("bauteilkiste")), 1);
    // Set back by hand, as the context is shared with other tests.
    AppContext().ReadOnlyMode = false;
}

}  // namespace

namespace {

// Checks that node and row change together for new, copy, cancel, delete and an undone rename. The
// click handlers are called directly with the tree as sender, and both sides are compared after
// each step.
TEST(ToolbarTypeTree, NewCopyCancelAndDeleteKeepTreeAndRowsTogether)
{
    TSchemaDb db(0);
    const qint64 root = db.Insert(QStringLiteral("tree_typ"), {QStringLiteral("Bezeichnung")}, {QStringLiteral("Passiv")});
    const qint64 leaf = db.Insert(QStringLiteral("tree_typ"), {QStringLiteral("Bezeichnung"), QStringLiteral("ID_ID")}, {QStringLiteral("R"), root});
    QWidget tabTyp;
    tabTyp.setObjectName(QStringLiteral("tabTyp"));
    auto* tvTyp = new QTreeWidget(&tabTyp);
    auto* rootNode = new QTreeWidgetItem(tvTyp, QStringList{QStringLiteral("Passiv")});
    // The row ID stored under UserRole in column 0 is the link between a node and its record; the
    // tree is filled by hand here, so it has to be set for each node.
    rootNode->setData(0, Qt::UserRole, root);
    auto* leafNode = new QTreeWidgetItem(rootNode, QStringList{QStringLiteral("R")});
    leafNode->setData(0, Qt::UserRole, leaf);
    tabTyp.show();
    auto qTyp = CreateQuery(&db.c);
    qTyp->Name = QStringLiteral("qTyp");
    qTyp->SQL.SetText(QStringLiteral("SELECT * FROM tree_typ ORDER BY ID"));
    AttachGenericEvents(qTyp.get(), geAll);
    qTyp->Open();
    RecordToolbar().Clear();
    RecordToolbar().Register(QStringLiteral("tabTyp"), qTyp.get());
    int copies = 0;
    QList<qint64> removed;
    // Hands over the tree with two callbacks. One counts its calls and the other collects the IDs
    // of removed rows, so the end of the test can tell how often and for what they ran.
    RecordToolbar().SetTypeTree(qTyp.get(), {tvTyp, [&] { ++copies; }, [&](qint64 id) { removed << id; }});

    // New next to the leaf: a sibling under the same parent; Cancel right after removes it unasked.
    tvTyp->setCurrentItem(leafNode);
    RecordToolbar().spNewClick(tvTyp);
    // The row is written at once under a placeholder name, before the user has typed one, so a
    // cancel has something to remove in the table as well.
    EXPECT_EQ(db.Count(QStringLiteral("tree_typ"), QStringLiteral("ID_ID=:P0 AND Bezeichnung='<Neuer Eintrag>'"), {root}), 1);
    EXPECT_EQ(rootNode->childCount(), 2);
    // Marks a node that was just created and not yet named. While it is set, Cancel deletes the
    // node instead of restoring an old name.
    EXPECT_TRUE(RecordToolbar().TypNewNode);
    RecordToolbar().spAbortClick(tvTyp);
    EXPECT_EQ(db.Count(QStringLiteral("tree_typ")), 2);
    EXPECT_EQ(rootNode->childCount(), 1);
    EXPECT_FALSE(RecordToolbar().TypNewNode);

    // Copy on the leaf: a child of it. Delete refuses a node with children, asks for a leaf.
    tvTyp->setCurrentItem(leafNode);
    RecordToolbar().spCopyClick(tvTyp);
    ASSERT_EQ(leafNode->childCount(), 1);
    // The ID is read from the new node, so the query below also proves that the node was linked to
    // its row.
    const qint64 child = leafNode->child(0)->data(0, Qt::UserRole).toLongLong();
    EXPECT_EQ(db.Value(QStringLiteral("SELECT ID_ID FROM tree_typ WHERE ID=:P0"), {child}).toLongLong(), leaf);
    RecordToolbar().TypNewNode = false;  // the rename was confirmed
    tvTyp->setCurrentItem(leafNode);
    // The leaf now has a child, so the delete is refused without a question and root, leaf and
    // child remain.
    RecordToolbar().spDeleteClick(tvTyp);
    EXPECT_EQ(db.Count(QStringLiteral("tree_typ")), 3);
    tvTyp->setCurrentItem(leafNode->child(0));
    {
        TTestResponder responder;
        responder.ExpectMessage(QStringLiteral("löschen?"), mrYes);
        RecordToolbar().spDeleteClick(tvTyp);
    }
    EXPECT_EQ(db.Count(QStringLiteral("tree_typ"), QStringLiteral("ID=:P0"), {child}), 0);
    EXPECT_EQ(leafNode->childCount(), 0);
    // After the delete the selection moves to the parent, so the next action has a valid node to
    // work on.
    EXPECT_EQ(tvTyp->currentItem(), leafNode);
    // Just the confirmed delete is reported; the node thrown away by Cancel earlier is not in the
    // list.
    EXPECT_EQ(removed, QList<qint64>{child});
    EXPECT_EQ(copies, 2);

    // An undone rename puts the old name back into the node and the row.
    RecordToolbar().TypEditOldName = QStringLiteral("R");
    leafNode->setText(0, QStringLiteral("Widerstand"));
    db.Exec(QStringLiteral("UPDATE tree_typ SET Bezeichnung='Widerstand' WHERE ID=:P0"), {leaf});
    // The name was changed past the dataset, so it is read again and the cancel starts from the
    // renamed row.
    qTyp->Refresh();
    RecordToolbar().spAbortClick(tvTyp);
    EXPECT_EQ(leafNode->text(0), QStringLiteral("R"));
    EXPECT_EQ(db.Value(QStringLiteral("SELECT Bezeichnung FROM tree_typ WHERE ID=:P0"), {leaf}).toString(), QStringLiteral("R"));
    // The tree and the query are local to this test, so the toolbar has to forget them before they
    // are destroyed.
    RecordToolbar().Clear();
}

}  // namespace
