// The project page and the device page follow the record the user chose:
// whatever route changes it (tree, quick search, filter, jump, new and cancel,
// delete, keys, a sub page shown later), the positions, versions, orders,
// costs and history on screen are its own, and their write commands are only
// offered on them.
#include "support/PageView.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopHist.h"
#include "support/WorkshopKosten.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "db/Navigate.h"
#include "devices/DevicesPage.h"
#include "devices/HistPage.h"
#include "parts/PartsPage.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Kosten.h"
#include "projects/uKosten.h"
#include "support/PartSheets.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives a project or device page through real clicks, keys and jumps, and after each route checks
// that the detail datasets belong to the record the list stands on. The fixture fills a workshop
// database, opens the main window and shows the page of the twin given as parameter. A test brings
// the page to a known start with Reset, changes the record, and calls ExpectTheDetailsFollow,
// which compares owner keys, query parameters and button states with Owner(). The two helpers
// below read the datasets row by row without moving their cursors, so looking does not disturb the
// page.
QList<qint64> ColumnOf(TDataSet* d, const char* field)
{
    QList<qint64> out;
    // A missing or closed dataset gives the same empty list as an open one without rows, so a
    // caller who needs the difference must test Active() itself.
    if (!d || !d->Active()) return out;
    TField* f = d->FieldByName(QLatin1String(field));
    const int n = d->RecordCount();
    for (int r = 0; r < n; ++r) out << d->RowValue(r, f->FieldNo()).toLongLong();
    return out;
}

// Every row of an open list belongs to the owner (read without moving its cursor).
bool RowsOf(TDataSet* d, const char* field, qint64 owner)
{
    // A closed list counts as not following, while an open list without rows passes, because
    // all_of is true on an empty range. Where an empty result could hide a wrong owner, the caller
    // also compares the query parameter or a row count.
    if (!d || !d->Active()) return false;
    const QList<qint64> keys = ColumnOf(d, field);
    return std::all_of(keys.begin(), keys.end(), [owner](qint64 k) { return k == owner; });
}

// The parameter is one of the two twins, so each test runs once on the project page and once on
// the device page.
class ProjFollowTest : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    // The records are inserted while the members are initialised, in declaration order after w, so
    // they are in the database before SetUp opens the main window.
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    TWorkshopKosten k = AddWorkshopKosten(w.DB(), *GetParam());
    TWorkshopHistIds h = AddWorkshopHistory(w.DB(), w.Ids());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    // Typ 1 is the device twin. The flag picks the sheet names, the jump target and the history
    // page.
    bool device = GetParam()->Typ == 1;

    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        ASSERT_TRUE(page->List->q->Active());
        // ClickNode needs this: an item under a collapsed parent has no valid visual rectangle and
        // could not be clicked.
        page->tree->expandAll();
        QApplication::processEvents();
    }
    QWidget* Sheet(const char* project, const char* dev) { return m->Tab(QLatin1String(device ? dev : project)); }
    QWidget* KostTab() { return Sheet("tabPKost", "tabPGKost"); }
    QWidget* HistTab() { return Sheet("tabPHistorie", "tabPGHistorie"); }
    // A closed or empty list gives 0. ExpectTheDetailsFollow then treats positions, costs and
    // history as not following, so an enabled write button of theirs fails the test.
    qint64 Owner() { return page->List->q->Active() && !page->List->q->IsEmpty() ? page->List->ID() : 0; }

    // Finds the node by the record id stored in its user data and clicks it with the mouse, as a
    // user would. Id 0 is the node that lists all records.
    void ClickNode(qint64 id)
    {
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(page->tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == id) node = *it;
        ASSERT_TRUE(node) << id;
        // Must come before the rectangle is read, which is in viewport coordinates: a node
        // scrolled out of sight would get a point the click cannot hit.
        page->tree->scrollToItem(node);
        const QRect r = page->tree->visualItemRect(node);
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(page->tree->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
        ASSERT_EQ(page->tree->currentItem(), node);
    }
    void ShowSubPage(QWidget* sheet)
    {
        // indexOf gives -1 for a sheet that is not on this page, for example when the name lookup
        // found none.
        const int i = page->pgSub->indexOf(sheet);
        ASSERT_GE(i, 0);
        ClickTab(page->pgSub, sheet);
    }
    void TypeSearch(const QString& text)
    {
        Retype(page->edSearch, text);
    }
    // The start of every route: all records listed, no search, on `id`.
    void Reset(qint64 id)
    {
        // The text is emptied before Return is pressed, so that a filter left on by an earlier
        // route is released with no search text instead of being applied again.
        TypeSearch(QString());
        if (page->spFilter->isChecked()) {
            QTest::keyClick(page->edSearch, Qt::Key_Return);
            QApplication::processEvents();
        }
        // Goes back to all records before the jump, so the start does not depend on the node the
        // previous route left selected.
        ClickNode(0);
        Navigator().Go(device ? TNavTarget::Device : TNavTarget::Project, id);
        QApplication::processEvents();
    }

    // Works out once whether each detail set belongs to the owner, then applies two rules: the
    // sheet in front must follow, and an enabled write button needs its own rows to follow
    // whichever sheet is shown. A hidden sheet may therefore lag behind as long as its buttons are
    // disabled.
    void ExpectTheDetailsFollow(const std::string& where)
    {
        SCOPED_TRACE(where);
        QApplication::processEvents();
        const qint64 owner = Owner();
        QWidget* shown = page->pgSub->currentWidget();
        TDataSet* pos = page->Pos->q.get();
        TZQuery* costs = page->Kosten ? page->Kosten->List->q.get() : nullptr;
        THistPage* history = device ? m->Devices->Hist2 : m->Devices->Hist1;  // the history sheet on the page
        TDataSet* hist = history ? history->q.get() : nullptr;
        const bool posFollow = owner > 0 && RowsOf(pos, "Projekt_ID", owner);
        // The parameter is compared as well because a cost list without rows passes RowsOf for
        // whatever owner; P tells whose costs the query was opened for.
        const bool costsFollow = owner > 0 && RowsOf(costs, "Projekt_ID", owner) &&
                                 costs->ParamByName(QStringLiteral("P"))->Value().toLongLong() == owner;
        // As with the costs, the owner the page reports is needed to judge a history without rows.
        const bool histFollows = owner > 0 && hist && history->Owner() == owner && RowsOf(hist, "Projekt_ID", owner);
        // With the overview in front the positions and versions may still be those of the previous
        // record; just the button rules further down apply then.
        if (shown != page->overviewTab) {
            EXPECT_TRUE(posFollow) << "positions of " << owner;
            // A closed versions query is accepted here, but once it is open its rows must be the
            // owner's.
            EXPECT_TRUE(RowsOf(page->List->qVers.get(), "Projekt_ID", owner) || !page->List->qVers->Active())
                << "versions of " << owner;
            // Every position the database holds for the owner, none of another.
            if (owner == x.a) { EXPECT_EQ(pos->RecordCount(), 7); }
        }
        if (shown == page->bestellTab) {
            EXPECT_TRUE(RowsOf(page->qBestell.get(), "Projekt_ID", owner) &&
                        page->qBestell->ParamByName(QStringLiteral("P"))->Value().toLongLong() == owner)
                << "orders of " << owner;
        }
        if (shown == KostTab()) {
            EXPECT_TRUE(costsFollow) << "costs of " << owner;
            // The fixed count catches missing cost rows, which the owner comparison alone would
            // let through.
            if (owner == k.owner) { EXPECT_EQ(costs->RecordCount(), 2); }
        }
        if (shown == HistTab()) { EXPECT_TRUE(histFollows) << "history of " << owner; }
        // A write command is only offered on the rows of the record shown.
        QList<QToolButton*> posButtons{page->spPosNew, page->spPosDelete, page->btnPosBestell, page->spPosBuchen};
        for (QToolButton* b : page->spPosStatus) posButtons << b;
        // A null button is skipped and a disabled one is always accepted; the rule concerns
        // enabled ones.
        for (QToolButton* b : posButtons)
            if (b && b->isEnabled()) { EXPECT_TRUE(posFollow) << b->objectName().toStdString() << " of " << owner; }
        if (page->Kosten)
            for (QToolButton* b : {page->Kosten->spNew, page->Kosten->spCopy, page->Kosten->spDelete, page->Kosten->spPosNew})
                if (b && b->isEnabled()) { EXPECT_TRUE(costsFollow) << b->objectName().toStdString() << " of " << owner; }
        // Stricter than the check above: for an enabled version status button the versions query
        // must be open and the positions must follow too.
        const bool versionsFollow = RowsOf(page->List->qVers.get(), "Projekt_ID", owner) && posFollow;
        for (QToolButton* b : page->spVersStatus)
            if (b && b->isEnabled()) { EXPECT_TRUE(versionsFollow) << b->objectName().toStdString() << " of " << owner; }
        if (history)
            for (QToolButton* b : {history->spNew, history->spCopy, history->spDelete})
                if (b && b->isEnabled()) { EXPECT_TRUE(histFollows) << b->objectName().toStdString() << " of " << owner; }
    }
};

// Runs ten routes on five sheets, 50 rounds for each twin. Each round checks three times: before
// the route, after it, and after switching to the next sheet, which was hidden while the record
// changed.
TEST_P(ProjFollowTest, EveryRouteToAnotherRecordBringsItsDetailsAndButtons)
{
    struct Route {
        const char* name;
        std::function<void()> go;
    };
    const Route routes[] = {
        {"tree click on another node", [&] { ClickNode(x.b); }},
        {"tree click on all records", [&] { ClickNode(0); }},
        {"quick search locating", [&] { TypeSearch(QStringLiteral("Kosten")); }},
        {"filter by the quick search",
         [&] {
             TypeSearch(QStringLiteral("Kosten"));
             // Typing alone just locates a record; Return in the search field turns the same text
             // into a filter, which the checked button confirms.
             QTest::keyClick(page->edSearch, Qt::Key_Return);
             QApplication::processEvents();
             ASSERT_TRUE(page->spFilter->isChecked());
         }},
        {"jump", [&] { Navigator().Go(device ? TNavTarget::Device : TNavTarget::Project, k.owner); }},
        {"Gehe zu Projekt on the parts tab",
         [&] {
             if (device) return;  // the parts tab lists the projects of a part
             TPartsPage* parts = m->Parts;
             Navigator().Go(TNavTarget::Variant, w.Ids().var1N4148SOD80);
             parts->pgBauteil->setCurrentWidget(parts->tabBProjekt);
             QApplication::processEvents();
             ASSERT_TRUE(PartProjectsOf(m)->qBProjekt->Locate(QStringLiteral("Projekt_ID"), w.Ids().projNetzteil));
             QTest::mouseClick(PartProjectsOf(m)->spGotoProjekt1, Qt::LeftButton);
             QApplication::processEvents();
             ASSERT_EQ(Owner(), w.Ids().projNetzteil);
         }},
        {"new, then cancel",
         [&] {
             ASSERT_TRUE(page->spNew->isEnabled());
             QTest::mouseClick(page->spNew, Qt::LeftButton);
             // The list must really have been in insert state, otherwise the cancel would prove
             // nothing. Afterwards the details have to match whatever record the list returns to.
             ASSERT_EQ(page->List->q->State(), dsInsert);
             QTest::mouseClick(page->spAbort, Qt::LeftButton);
             ASSERT_EQ(page->List->q->State(), dsBrowse);
         }},
        {"keyboard down",
         [&] {
             page->grid->setFocus();
             // Which record the key reaches is not asserted; the check after the route takes the
             // new Owner() and compares the details with it.
             QTest::keyClick(page->grid, Qt::Key_Down);
         }},
        {"keyboard up",
         [&] {
             page->grid->setFocus();
             QTest::keyClick(page->grid, Qt::Key_Up);
         }},
        {"delete",
         [&] {
             // Deletes a throwaway record, because x.a, x.b and the others are needed again by
             // later rounds. It is inserted behind the page's back, so the tree must be refreshed
             // before its node can be clicked.
             const qint64 gone = WorkshopInsert(w.DB(), QStringLiteral("projekt"),
                                                {{QStringLiteral("Bezeichnung"), QStringLiteral("AA Wegwerf")},
                                                 {QStringLiteral("Typ"), GetParam()->Typ}});
             page->TreeRefresh();
             ClickNode(gone);
             ASSERT_EQ(Owner(), gone);
             ExpectTheDetailsFollow("before the delete");
             ASSERT_TRUE(page->spDelete->isEnabled());
             // The responder has to be in place before the click, since the question comes up and
             // is answered while the click is being handled.
             TTestResponder r;
             r.ExpectMessage(QString(), mrYes);
             QTest::mouseClick(page->spDelete, Qt::LeftButton);
             r.Verify();
             QApplication::processEvents();
             ASSERT_EQ(w.Value("SELECT COUNT(*) FROM projekt WHERE ID=?", {gone}).toInt(), 0);
             ASSERT_NE(Owner(), gone);
         }},
    };
    QWidget* const pages[] = {page->posSheet, page->versTab, page->bestellTab, KostTab(), HistTab()};
    const int n = int(std::size(pages));
    for (int i = 0; i < n; ++i) {
        for (const Route& r : routes) {
            const std::string where = r.name + std::string(" on ") + pages[i]->objectName().toStdString();
            Reset(x.a);
            // The assertions inside Reset leave just that helper, so the start is confirmed again
            // here before the route runs.
            ASSERT_EQ(Owner(), x.a) << where;
            ShowSubPage(pages[i]);
            ASSERT_EQ(page->pgSub->currentWidget(), pages[i]) << where;
            // Checked before the route too, so that a failure afterwards can be put down to the
            // route itself.
            ExpectTheDetailsFollow(where + " (before)");
            r.go();
            ExpectTheDetailsFollow(where);
            // The modulo leads from the last sheet back to the first: with five sheets, i = 4
            // gives index 0.
            QWidget* next = pages[(i + 1) % n];
            ShowSubPage(next);
            ExpectTheDetailsFollow(where + ", then " + next->objectName().toStdString());
        }
    }
}

// The record changes while the overview is in front: a sub page shown later has its details.
TEST_P(ProjFollowTest, ASubPageShownAfterTheRecordChangedShowsItsDetails)
{
    for (QWidget* sheet : {page->posSheet, page->versTab, page->bestellTab, KostTab(), HistTab()}) {
        const std::string where = sheet->objectName().toStdString();
        Reset(x.b);  // with versions
        // Showing the sheet once lets it load the details of x.b, so stale rows are there to be
        // noticed after the jump.
        ShowSubPage(sheet);
        ShowSubPage(page->overviewTab);
        Navigator().Go(device ? TNavTarget::Device : TNavTarget::Project, k.owner);
        QApplication::processEvents();
        ASSERT_EQ(Owner(), k.owner);
        // With the overview in front this tests the buttons: none may stay enabled on rows that
        // still belong to x.b.
        ExpectTheDetailsFollow("jump on the overview");
        ShowSubPage(sheet);
        ExpectTheDetailsFollow("jump on the overview, then " + where);
    }
}

INSTANTIATE_TEST_SUITE_P(Twins, ProjFollowTest, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return info.param->Typ == 1 ? std::string("Device") : std::string("Project"); });

}  // namespace
