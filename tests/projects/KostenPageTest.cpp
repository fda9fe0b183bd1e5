// The cost sub-page of the project page and of the device page, one
// implementation, driven through its real controls in the real main window;
// every test runs on both twins.
#include "support/ExtLibCopy.h"
#include "support/PageView.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopKosten.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "common/ExtLib.h"
#include "common/GridEditors.h"
#include "contacts/ContactsPage.h"
#include "devices/DevicesPage.h"
#include "devices/EinzelPage.h"
#include "devices/uEinzel.h"
#include "devices/HistPage.h"
#include "documents/TBildList.h"
#include "orders/OrdersPage.h"
#include "documents/THandbuchButtons.h"
#include "parts/fAuswahl.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Kosten.h"
#include "projects/uKosten.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives the cost page of a project or device through its buttons, edits, combos and menus and
// checks the outcome in the open datasets and in the database. The fixture inserts the cost rows,
// asks the workshop for the main window and shows the page of the twin passed as test parameter.
// ShowOwner, ShowCosts and ShowPositions build on one another, because the costs belong to the
// selected owner and the positions to the selected cost. An edit stays in its dataset until it is
// saved, so tests often compare a field before saving with a SELECT. Read-only mode is a
// program-wide switch that stBarDblClick(0) toggles, so tests that turn it on turn it off again.
class KostenPage : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    // Must stay declared before x, whose initializer already uses the database of w; members are
    // initialized in order of declaration.
    TWorkshop w;
    TWorkshopKosten x = AddWorkshopKosten(w.DB(), *GetParam());
    // The three pointers below stay null until SetUp fills them, and nothing here deletes what
    // they point to.
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    TProjKostPage* k = nullptr;

    // The rows of x are inserted by the member initializers, so they are already in the database
    // when the main window is asked for here.
    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        k = page->Kosten;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use k
        // without checking it.
        ASSERT_NE(k, nullptr);
    }
    // The program-wide switch outlives the window.
    void TearDown() override { AppContext().ReadOnlyMode = false; }
    // The helpers with ASSERT macros return void because those macros end in a plain return. Such
    // a failure leaves the helper, not the test that called it.
    void ShowOwner()
    {
        SelectTwinNode(page, x.owner);
        ASSERT_EQ(page->List->ID(), x.owner);
    }
    // Leaves the cost list open and standing on the given cost. The row matters as much as the
    // tab, since buttons, edits and positions all work on the current cost.
    void ShowCosts(qint64 cost)
    {
        ShowOwner();
        page->pgSub->setCurrentWidget(k->kostTab);
        // Pending events are handled before the check that the list is open, so work queued by the
        // tab change can finish first.
        QApplication::processEvents();
        ASSERT_TRUE(k->List->q->Active());
        ASSERT_TRUE(k->List->q->Locate(QStringLiteral("ID"), cost));
    }
    // Searches the children of the widget at any depth and gives null when no edit has that name,
    // so a caller has to check the result before using it.
    TDBEdit* EditNamed(QWidget* in, const char* name) { return in->findChild<TDBEdit*>(QLatin1String(name)); }
    // Replaces the whole content of the edit: everything is selected first, so the first typed key
    // overwrites the old text instead of extending it.
    void Type(QWidget* in, const char* name, const QString& text)
    {
        TDBEdit* e = EditNamed(in, name);
        ASSERT_NE(e, nullptr) << name;
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);  // Enter writes the text into the field
    }
    // A disabled button swallows a mouse click without any effect. The check reports the button by
    // name here, instead of letting a later expectation fail for a reason that is hard to find.
    void Click(QToolButton* b)
    {
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Emits aboutToShow as opening the menu would, so code connected to it can bring the items up
    // to date before the action fires. The menu itself stays closed, and no popup has to be
    // dismissed.
    void Trigger(QMenu* menu, QAction* a)
    {
        emit menu->aboutToShow();
        a->trigger();
    }
    QVariant Value(const QString& sql, const QVariantList& v = {}) { return w.Value(sql, v); }
    TDataSet* Pos() { return k->List->qPos.get(); }
    // The position has to belong to the given cost, because the position list holds the rows of
    // the current cost and Locate would not find another one.
    void ShowPositions(qint64 cost, qint64 pos)
    {
        ShowCosts(cost);
        k->pgKost->setCurrentWidget(k->posTab);
        ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), pos));
    }
    // The user picks item i of a list (a page combo or a grid editor).
    void Pick(QComboBox* c, int i)
    {
        // Callers pass the result of findData, which is -1 for a value that is not in the list;
        // the lower bound turns that into a clear failure.
        ASSERT_GE(i, 0);
        ASSERT_LT(i, c->count());
        c->setCurrentIndex(i);
        // Qt sends activated for a choice made by the user and not for setCurrentIndex, so the
        // signal is emitted by hand to reach the code that writes the field.
        emit c->activated(i);
    }
    // The in-place editor of the grid's current row for the field's column.
    QWidget* OpenEditor(TDBGrid* g, const char* field)
    {
        TColumn* col = g->Columns().ColumnByFieldName(QLatin1String(field));
        // A field without a column gives null, which the callers check. Tests that need a column
        // which may be hidden make its field visible first.
        if (!col) return nullptr;
        // Without a current cell the row is -1, and max turns that into row 0, the first row.
        const QModelIndex at = g->model()->index(std::max(0, g->currentIndex().row()), col->Index());
        // The cell becomes current before it is edited, so the editor belongs to the same row and
        // column that the grid regards as selected.
        g->setCurrentIndex(at);
        g->edit(at);
        // A lent editor sits on the viewport while it edits.
        return g->viewport()->findChild<QComboBox*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // Both history pages hang on the devices page, also the one used for projects, so the result
    // is null when that page does not exist. Typ 1 gets Hist2, the other twin Hist1.
    THistPage* History()
    {
        return m->Devices ? (GetParam()->Typ == 1 ? m->Devices->Hist2 : m->Devices->Hist1) : nullptr;
    }
};

TEST_P(KostenPage, ATypedPositionSetsItsSumAndTheCostTotal)
{
    ShowCosts(x.k1);
    EXPECT_EQ(k->List->q->RecordCount(), 2);
    k->pgKost->setCurrentWidget(k->posTab);
    ASSERT_EQ(k->List->qPos->RecordCount(), 2);
    // The new position is filled through the page's own edits, whose object names come from k->N
    // because they differ between the twins.
    Click(k->spPosNew);
    Type(k->posTab, k->N.posBez, QStringLiteral("Montage"));
    Type(k->posTab, k->N.posMenge, QStringLiteral("3"));
    Type(k->posTab, k->N.posVPreis, QStringLiteral("4"));
    Type(k->posTab, k->N.posRabatt, QStringLiteral("10"));
    Click(k->spPosSave);
    EXPECT_FALSE(k->List->qPos->IsEditing());
    const auto row = w.Rows(QStringLiteral("SELECT Nr, VPSum FROM kostenpos WHERE Kosten_ID=? AND Bezeichnung='Montage'"), {x.k1});
    ASSERT_EQ(row.size(), 1);
    // The cost had two positions before, so the new one gets number 3.
    EXPECT_EQ(row[0][0].toInt(), 3);
    // 3 x 4 = 12, less the 10 percent discount of the position = 10.8.
    EXPECT_DOUBLE_EQ(row[0][1].toDouble(), 10.8);
    // The two existing positions add up to 150, the new one brings 160.8, and the cost's own
    // discount of 10 percent leaves 144.72. Saving the position is enough to store the new total;
    // the cost is not saved separately.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT GPreis FROM kosten WHERE ID=?"), {x.k1}).toDouble(), (150 + 10.8) * 0.9);
    // Checks that the overview shows a total at all; its formatted text is not compared.
    EXPECT_EQ(EditNamed(k->uebTab, k->N.gpreis)->text().isEmpty(), false);
}

TEST_P(KostenPage, ADiscountTypedOnTheCostRecomputesItsTotal)
{
    ShowCosts(x.k1);
    Type(k->uebTab, GetParam()->Typ == 1 ? "dbedPGKostRabatt" : "dbedKostRabatt", QStringLiteral("20"));
    // The new total has to appear in the open record before anything is saved, so the field is
    // read while the dataset is still editing.
    ASSERT_TRUE(k->List->q->IsEditing());
    // The positions of this cost add up to 150, and 20 percent off leaves 120. The typed discount
    // replaces the earlier 10 percent, it does not add to it.
    EXPECT_DOUBLE_EQ(k->List->q->FieldByName(QStringLiteral("GPreis"))->AsFloat(), 120.0);
    Click(k->spSave);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT GPreis FROM kosten WHERE ID=?"), {x.k1}).toDouble(), 120.0);
}

TEST_P(KostenPage, StatusButtonsAndTheStatusFilter)
{
    ShowCosts(x.k2);
    Click(k->spStatus[3]);
    EXPECT_TRUE(k->List->q->IsEditing());
    // The button index is the status number: index 3 stores the status that is displayed as
    // "geliefert".
    EXPECT_EQ(k->List->q->FieldByName(QStringLiteral("Status"))->DisplayText(), QStringLiteral("geliefert"));
    Click(k->spSave);
    // The filter starts on the current status.
    Click(k->spFilter);
    EXPECT_TRUE(k->List->q->Filtered());
    // Of the owner's two costs just the one set to status 3 above passes the filter.
    EXPECT_EQ(k->List->q->RecordCount(), 1);
    int checked = 0;
    // Each checked action adds 1, so the sum is the number of ticked statuses; exactly one is
    // expected.
    for (QAction* a : k->filterItems) checked += a->isChecked();
    EXPECT_EQ(checked, 1);
    Click(k->spFilter);
    EXPECT_FALSE(k->List->q->Filtered());
    // Releasing the filter button shows both costs again, so the filter had hidden the other row
    // and not removed it.
    EXPECT_EQ(k->List->q->RecordCount(), 2);
}

// The positions follow the cost the list lands on when the status filter hides the one shown.
TEST_P(KostenPage, ThePositionsFollowTheCostAStatusFilterLeaves)
{
    const bool device = GetParam()->Typ == 1;
    // Collects the IDs of the listed positions by row number with RowValue instead of stepping
    // through the dataset, so the current position stays where it is. Sorting makes the comparison
    // independent of the list order.
    auto positionIds = [this] {
        QList<qint64> ids;
        TField* f = Pos()->FieldByName(QStringLiteral("ID"));
        for (int r = 0; Pos()->Active() && r < Pos()->RecordCount(); ++r) ids << Pos()->RowValue(r, f->FieldNo()).toLongLong();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    ShowCosts(x.k2);
    Click(k->spStatus[3]);  // "geliefert"
    Click(k->spSave);
    k->pgKost->setCurrentWidget(k->posTab);
    // Makes sure the positions of the second cost are really shown first, otherwise the comparison
    // after filtering could succeed without any change.
    ASSERT_EQ(positionIds(), (QList<qint64>{x.q1, x.q2, x.q3}));
    // The right click opens the status menu of the filter button. The menu is looked up by its
    // object name, which differs between the twins.
    RightClick(k->spFilter);
    auto* menu = m->findChild<QMenu*>(device ? QStringLiteral("popPGKFilter") : QStringLiteral("popPKFilter"));
    ASSERT_NE(menu, nullptr);
    // The popup is taken off the screen at once; its actions can still be triggered and no open
    // popup catches the later input.
    menu->hide();
    for (QAction* a : menu->actions())
        if (a->data().toInt() == 3) a->trigger();
    // Unticking status 3 hides the second cost, so the list has to move to the first one. The
    // positions must change with it from the three of x.k2 to the two of x.k1.
    ASSERT_EQ(k->List->q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), x.k1);
    EXPECT_EQ(positionIds(), (QList<qint64>{x.p1, x.p2}));
}

TEST_P(KostenPage, TheStatusMenusOfCostsAndPositionsHideAnUntickedStatus)
{
    const bool device = GetParam()->Typ == 1;
    // A right click on the filter button opens the list's status menu; an unticked status
    // presses the button and hides its rows, ticking it again shows them all.
    auto throughMenu = [&](QToolButton* button, const QString& menuName, TDataSet* list, int status, int shownWithout,
                           int all) {
        RightClick(button);
        auto* menu = m->findChild<QMenu*>(menuName);
        ASSERT_NE(menu, nullptr) << menuName.toStdString();
        EXPECT_TRUE(menu->isVisible()) << menuName.toStdString();
        menu->hide();
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->data().toInt() == status) item = a;
        // This ends the lambda and not the test when no action carries the status number; the
        // lines after it need a valid action.
        ASSERT_NE(item, nullptr);
        // The first trigger unticks the status. That has to press the filter button as well, so
        // that the button shows that rows are being hidden.
        item->trigger();
        EXPECT_FALSE(item->isChecked());
        EXPECT_TRUE(button->isChecked());
        EXPECT_EQ(list->RecordCount(), shownWithout) << menuName.toStdString();
        // The count alone could be right with the wrong rows, so the list is walked and each
        // remaining row is checked for the hidden status.
        for (list->First(); !list->Eof(); list->Next()) EXPECT_NE(list->FieldByName(QStringLiteral("Status"))->AsInteger(), status);
        // The second trigger ticks the status again. With nothing left to hide, the button has to
        // come up and the list returns to its full count.
        item->trigger();
        EXPECT_FALSE(button->isChecked());
        EXPECT_EQ(list->RecordCount(), all) << menuName.toStdString();
    };
    ShowCosts(x.k2);
    Click(k->spStatus[3]);  // "geliefert"
    Click(k->spSave);
    // Just the second cost has status 3, so hiding that status leaves 1 of 2 rows.
    throughMenu(k->spFilter, device ? QStringLiteral("popPGKFilter") : QStringLiteral("popPKFilter"), k->List->q.get(), 3,
                1, 2);
    ShowPositions(x.k2, x.q1);
    // Moves one of the three positions to status 5 while the other two keep status 0. Hiding
    // status 0 then leaves 1 of 3 rows.
    Click(k->spPosStatus[5]);  // "testen"
    Click(k->spPosSave);
    throughMenu(k->spPosFilter, device ? QStringLiteral("popPGKPFilter") : QStringLiteral("popPKPFilter"), Pos(), 0, 1,
                3);
}

TEST_P(KostenPage, OrderNumbersAndMaintenanceOnThePage)
{
    // The stored date lies far in the past, so the later check can tell a date counted from today
    // from one counted from the stored value.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE projekt SET Wartung=? WHERE ID=?"), {QDate(2020, 1, 1), x.owner});
    ShowCosts(x.k1);
    Trigger(k->popNrCode, k->mnKVAuftrag);
    // The counter in param stands at 41 in the test data, so the next number is 42, written as KV
    // and six digits.
    EXPECT_EQ(k->List->q->FieldByName(QStringLiteral("Auftrag"))->AsString(), QStringLiteral("KV000042"));
    Click(k->spAbort);  // the counter stays moved
    EXPECT_EQ(Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=15")).toInt(), 42);
    // The owner's number and the next maintenance, not saved until the user saves.
    Trigger(k->spOwnerAuftrag->menu(), k->mnProjAuftrag);
    TDataSet* o = page->List->q.get();
    // The owner's number comes from a series of its own: it begins with G for a device and with P
    // for a project, not with the KV of a cost.
    EXPECT_TRUE(o->FieldByName(QStringLiteral("Auftrag"))->AsString().startsWith(GetParam()->Typ == 1 ? QLatin1Char('G') : QLatin1Char('P')));
    Trigger(k->popIntv, k->mnPIntvWart);
    // Three months from today; counting from the stored date would have given April 2020.
    EXPECT_EQ(o->FieldByName(QStringLiteral("Wartung"))->AsDateTime().date(), QDate::currentDate().addMonths(3));
    // Posts the owner's dataset directly. Until then the order number and the date are held in the
    // record being edited.
    o->Post();
    EXPECT_EQ(Value(QStringLiteral("SELECT Wartung FROM projekt WHERE ID=?"), {x.owner}).toDate(), QDate::currentDate().addMonths(3));
}

// The interval button beside the next maintenance on the overview: enabled for a
// writable row, its popup records a maintenance; frozen or read-only it is off.
TEST_P(KostenPage, IntervalButtonOnTheOverviewRecordsAMaintenance)
{
    const bool device = GetParam()->Typ == 1;
    w.DB().ExecuteDirect(QStringLiteral("UPDATE projekt SET Wartung=? WHERE ID=?"), {QDate(2020, 1, 1), x.owner});
    // The list was opened before the UPDATE above went straight to the database, so it is opened
    // again to read the new date. ShowOwner then selects the row once more.
    page->List->DoOpen(0);
    ShowOwner();
    page->pgSub->setCurrentWidget(page->overviewTab);
    QApplication::processEvents();
    auto* spIntervall = page->overviewTab->findChild<QToolButton*>(QLatin1String(device ? "spPGeraetIntervall" : "spProjIntervall"));
    ASSERT_NE(spIntervall, nullptr);
    auto* next = EditNamed(page->overviewTab, device ? "dbedPGeraetNWart" : "dbedProjNWart");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->DataField(), QStringLiteral("Wartung"));
    ASSERT_TRUE(spIntervall->isEnabled());
    // The popup comes up under the button; its entry is clicked there.
    bool clicked = false;
    // The timer is set before the click because a popup menu can run its own event loop and hold
    // the click until it closes. The timer fires inside that loop and works on the open menu.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("mnPIntvWart") && a->isEnabled()) {
                // Clicks the middle of the entry's rectangle as a user would, so the test covers
                // the way through the open menu and not just the action.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                clicked = true;
            }
        // Without the wanted entry the menu is closed by hand; left open, it could keep the mouse
        // click below from returning.
        if (!clicked) menu->close();
    });
    QTest::mouseClick(spIntervall, Qt::LeftButton);
    // Lets the timer run here if the click came back without waiting. The lambda refers to the
    // local variable clicked, so it has to be finished while this test is still running.
    QApplication::processEvents();
    ASSERT_TRUE(clicked);
    TDataSet* o = page->List->q.get();
    EXPECT_EQ(o->FieldByName(QStringLiteral("Wartung"))->AsDateTime().date(), QDate::currentDate().addMonths(3));
    o->Post();
    EXPECT_EQ(Value(QStringLiteral("SELECT Wartung FROM projekt WHERE ID=?"), {x.owner}).toDate(), QDate::currentDate().addMonths(3));
    // Read-only mode and a frozen row switch the button off.
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    // The button has to react to the mode at once, without a change of row, and has to come back
    // in the same way when the mode is switched off.
    EXPECT_FALSE(spIntervall->isEnabled());
    m->stBarDblClick(0);
    EXPECT_TRUE(spIntervall->isEnabled());
    // An owner counts as frozen once its ProjektVersion_ID is set, so a version row is inserted
    // and linked to it.
    const qint64 version =
        WorkshopInsert(w.DB(), QStringLiteral("projektversion"), QList<QPair<QString, QVariant>>{{"Projekt_ID", x.owner}, {"Bezeichnung", "V1"}});
    w.DB().ExecuteDirect("UPDATE projekt SET ProjektVersion_ID=? WHERE ID=?", {version, x.owner});
    // The link was written directly to the database; the page learns of it when the list is opened
    // again.
    page->List->DoOpen(0);
    ShowOwner();
    EXPECT_FALSE(spIntervall->isEnabled());
}

// Without an extension library the button opens the number menu, by the left
// button or a right-button release without Shift, Ctrl or Alt.
TEST_P(KostenPage, TheOrderNumberButtonOpensTheNumberMenu)
{
    ShowCosts(x.k1);
    // The menu item is enabled for a cost without an order number, so the test has to start from
    // an empty one.
    ASSERT_TRUE(k->List->q->FieldByName(QStringLiteral("Auftrag"))->AsString().isEmpty());
    // One click on the button: the mouse button, the keys held with it, and whether the number
    // menu should come up.
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        bool opens;
    };
    const Case cases[] = {
        {Qt::LeftButton, {}, true},
        {Qt::RightButton, Qt::ControlModifier, false},
        {Qt::RightButton, Qt::ShiftModifier, false},
        {Qt::RightButton, {}, true},
    };
    for (const Case& c : cases) {
        // Gives each case its own number in a failure message. The modifier bits are shifted down
        // by 24: the left button alone gives 1000, the right one 2000, with Shift 2002 and with
        // Ctrl 2004.
        SCOPED_TRACE(int(c.button) * 1000 + int(c.keys.toInt() >> 24));
        ASSERT_TRUE(k->spKVCode->isEnabled());
        QTest::mouseClick(k->spKVCode, c.button, c.keys);
        QApplication::processEvents();
        EXPECT_EQ(k->popNrCode->isVisible(), c.opens);
        // The refused clicks are done here, as there is no menu to look at or to close.
        if (!c.opens) continue;
        int shown = 0;
        for (QAction* a : k->popNrCode->actions()) shown += a->isVisible();
        // Hidden actions stay in the list that actions() returns, so the visible ones are counted.
        // With no library the program's own number is the single entry.
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(k->mnKVAuftrag->isVisible());
        EXPECT_TRUE(k->mnKVAuftrag->isEnabled());
        // The next case has to start with the menu closed, otherwise its visibility would say
        // nothing about the new click.
        k->popNrCode->close();
    }
    // Opening the menu must not start an edit; the record changes when an entry is chosen.
    EXPECT_FALSE(k->List->q->IsEditing());
    // The item of the opened menu, clicked: the program's next number.
    QTest::mouseClick(k->spKVCode, Qt::RightButton);
    QApplication::processEvents();
    ASSERT_TRUE(k->popNrCode->isVisible());
    QTest::mouseClick(k->popNrCode, Qt::LeftButton, {}, k->popNrCode->actionGeometry(k->mnKVAuftrag).center());
    QApplication::processEvents();
    EXPECT_EQ(k->List->q->FieldByName(QStringLiteral("Auftrag"))->AsString(), QStringLiteral("KV000042"));
    Click(k->spSave);
    EXPECT_EQ(Value(QStringLiteral("SELECT Auftrag FROM kosten WHERE ID=?"), {x.k1}).toString(), QStringLiteral("KV000042"));
    // A record with a number: the item is offered but disabled.
    QTest::mouseClick(k->spKVCode, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(k->popNrCode->isVisible());
    // The number saved above must not be replaced by a second one, so the entry is shown but
    // cannot be chosen.
    EXPECT_FALSE(k->mnKVAuftrag->isEnabled());
    k->popNrCode->close();
}

TEST_P(KostenPage, TheOrderNumberComesFromTheExtensionLibraryWhenItOffersOne)
{
    // Declared first so that it is destroyed last: the library is unloaded at the end of the body,
    // before the directory goes away.
    TestTempDir dir;
    ASSERT_TRUE(UseTestExtLib(dir, VANTO_EXTLIB_FULL));
    // IndexOf gives -1 for a missing name. The library has to list the function, otherwise the
    // button would open the menu as in the test without a library.
    ASSERT_GE(DLLFctList.IndexOf(QStringLiteral("KVAuftrag")), 0);
    const int counter = Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=15")).toInt();
    ShowCosts(x.k1);
    ASSERT_TRUE(k->List->q->FieldByName(QStringLiteral("Auftrag"))->AsString().isEmpty());
    Click(k->spKVCode);
    EXPECT_FALSE(k->popNrCode->isVisible());
    // The program's own counter would give the same text, since it goes from 41 to 42. The number
    // therefore does not prove its source; the unchanged counter checked below does.
    EXPECT_EQ(k->List->q->FieldByName(QStringLiteral("Auftrag"))->AsString(), QStringLiteral("KV000042"));
    Click(k->spSave);
    EXPECT_EQ(Value(QStringLiteral("SELECT Auftrag FROM kosten WHERE ID=?"), {x.k1}).toString(), QStringLiteral("KV000042"));
    // The library's number, not the program's counter.
    EXPECT_EQ(Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=15")).toInt(), counter);
    // A number that is set stays as it is: no edit, by either button.
    Click(k->spKVCode);
    EXPECT_FALSE(k->List->q->IsEditing());
    QTest::mouseClick(k->spKVCode, Qt::RightButton);
    EXPECT_FALSE(k->popNrCode->isVisible());
    EXPECT_FALSE(k->List->q->IsEditing());
    // The right button on an offer without a number asks the library as well.
    ShowCosts(x.k2);
    ASSERT_TRUE(k->List->q->FieldByName(QStringLiteral("Auftrag"))->AsString().isEmpty());
    QTest::mouseClick(k->spKVCode, Qt::RightButton);
    EXPECT_FALSE(k->popNrCode->isVisible());
    EXPECT_EQ(k->List->q->FieldByName(QStringLiteral("Auftrag"))->AsString(), QStringLiteral("KV000042"));
    // Drops the number from the record, so this offer is left unchanged in the database.
    Click(k->spAbort);
    // The loaded library, its file name and its function list are global and outlive the window.
    // All three are reset so that a later test finds no library and gets the number menu again.
    ExtDllUnload(true);
    ExtDllFileName.clear();
    DLLFctList.Clear();
}

TEST_P(KostenPage, ReadOnlyModeRefusesEveryWrite)
{
    // The mode is switched on before the costs are shown, so the page sets up its buttons for the
    // rows in read-only mode from the start.
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    ShowCosts(x.k1);
    EXPECT_FALSE(k->spNew->isEnabled());
    EXPECT_FALSE(k->spDelete->isEnabled());
    k->pgKost->setCurrentWidget(k->posTab);
    EXPECT_FALSE(k->spPosNew->isEnabled());
    EXPECT_FALSE(k->spPosDelete->isEnabled());
    // A snapshot of all positions, sorted by ID so that the comparison after the attempts does not
    // depend on the order in which the database returns them.
    const auto before = w.Rows(QStringLiteral("SELECT ID, Nr, Status, Menge FROM kostenpos ORDER BY ID"));
    // Goes through the menus as well as the buttons, because a menu command reaches the record by
    // a way of its own.
    for (QAction* a : {k->mnPKPNr, k->mnPKPProjPos, k->mnPKPVPreis}) Trigger(k->popPosExp, a);
    Trigger(k->popNrCode, k->mnKVAuftrag);
    // Uses mouseClick directly, since the Click helper would fail on a button that is disabled.
    QTest::mouseClick(k->spPosStatus[2], Qt::LeftButton);
    EXPECT_FALSE(k->List->qPos->IsEditing());
    EXPECT_EQ(w.Rows(QStringLiteral("SELECT ID, Nr, Status, Menge FROM kostenpos ORDER BY ID")), before);
    // The counter still has its starting value 41, so the refused command did not use up a number
    // either.
    EXPECT_EQ(Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=15")).toInt(), 41);
    EXPECT_TRUE(Value(QStringLiteral("SELECT Auftrag FROM kosten WHERE ID=?"), {x.k1}).isNull());
    m->stBarDblClick(0);
    EXPECT_FALSE(AppContext().ReadOnlyMode);
}

TEST_P(KostenPage, CopyWithAllPositionsMakesAFreeNamedOfferWithItsPositions)
{
    ShowCosts(x.k2);
    const QString name = Value("SELECT Bezeichnung FROM kosten WHERE ID=?", {x.k2}).toString();
    const int positions = Value("SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=?", {x.k2}).toInt();
    // With no positions the comparisons of the counts below would hold even if nothing had been
    // copied.
    ASSERT_GT(positions, 0);
    Trigger(k->popPKCopy, k->mnCpPKostMit);
    // After copying, the list stands on the new cost, so the current ID is the ID of the copy.
    const qint64 copy = k->List->q->FieldByName("ID")->AsLargeInt();
    ASSERT_NE(copy, x.k2);
    EXPECT_EQ(k->List->q->FieldByName("Bezeichnung")->AsString(), name + " (copy)");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=?", {copy}).toInt(), positions);
    // The original keeps its positions: they are copied and not moved to the new cost.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=?", {x.k2}).toInt(), positions);
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    // Opening the menu is what updates its items, so the signal is sent again after the change of
    // mode before the item is checked.
    emit k->popPKCopy->aboutToShow();
    EXPECT_FALSE(k->mnCpPKostMit->isEnabled());
    m->stBarDblClick(0);
}

TEST_P(KostenPage, CalendarButtonsPutTheChosenDateIntoTheRecordWithoutSaving)
{
    // A calendar button is named in one of two ways: by its index in spDates, or, with index -1,
    // by a pointer to the page's member. The pointer is null in the cases that use the index and
    // is not followed there.
    struct TCase {
        QToolButton* TProjKostPage::*single;
        int date;  // index into spDates, or -1 for the single button
        bool positions;
        const char* field;
    };
    const TCase cases[] = {{nullptr, 0, false, "DAngebot"}, {nullptr, 1, false, "DGueltig"}, {nullptr, 2, false, "DLief"},
                           {nullptr, 3, false, "DAbnahme"}, {&TProjKostPage::spPosTermin, -1, true, "Termin"},
                           {&TProjKostPage::spPosLief, -1, true, "DLief"}};
    // A fixed date that the sample rows do not contain; the check against the database further
    // down relies on that.
    const QDate chosen(2027, 3, 15);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.field);
        if (c.positions) ShowPositions(x.k1, x.p1);
        else ShowCosts(x.k1);
        // Both branches need a common type, so the cost query is cast to its base class TDataSet,
        // which is what Pos() returns.
        TDataSet* d = c.positions ? Pos() : static_cast<TDataSet*>(k->List->q.get());
        QToolButton* b = c.date >= 0 ? k->spDates[c.date] : k->*c.single;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip(), QStringLiteral("Auswahl Datum"));
        {
            TTestResponder r;
            // The answer is registered before the click, because a modal dialog keeps the click
            // waiting until it is closed. The callback picks the date while the dialog is open.
            r.ExpectModal(QStringLiteral("CalendarDialog"), mrOK, [&](QWidget* dlg) {
                dlg->findChild<QCalendarWidget*>(QStringLiteral("Calendar"))->setSelectedDate(chosen);
            });
            Click(b);
            r.Verify();
        }
        EXPECT_TRUE(d->IsEditing());
        EXPECT_EQ(d->FieldByName(QLatin1String(c.field))->AsDateTime().date(), chosen);
        const qint64 id = d->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const QString table = c.positions ? QStringLiteral("kostenpos") : QStringLiteral("kosten");
        // Reads the same field from the database while the record is being edited: the chosen date
        // must not be there yet.
        EXPECT_NE(Value(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(QLatin1String(c.field), table), {id}).toDate(), chosen);
        {
            TTestResponder r;  // a cancelled calendar changes nothing
            r.ExpectModal(QStringLiteral("CalendarDialog"), mrCancel);
            // Throws the first date away, so the dataset is out of its edit before the second
            // click. If it is editing afterwards, the cancelled dialog has caused it.
            d->Cancel();
            Click(b);
            r.Verify();
        }
        EXPECT_FALSE(d->IsEditing());
    }
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    ShowPositions(x.k2, x.q1);  // the next rows shown offer no calendar
    // Takes two of the four date buttons of the cost and both of the position, which covers the
    // two kinds of record.
    for (QToolButton* b : {k->spDates[0], k->spDates[3], k->spPosTermin, k->spPosLief}) EXPECT_FALSE(b->isEnabled());
    m->stBarDblClick(0);
}

TEST_P(KostenPage, PartChooserTakesThePartAndItsVariantWithNameAndPrice)
{
    ShowPositions(x.k1, x.p2);  // 2 x 25, no part yet
    ASSERT_TRUE(k->spPosBauteil->isEnabled());
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("frmAuswahl"), mrOK, [&](QWidget* dlg) {
            auto* a = static_cast<TfrmAuswahl*>(dlg);
            EXPECT_EQ(a->SelectMode, 1);
            EXPECT_EQ(a->BauteilID, 0);
            // The test answers for the user by setting the choice in the dialog directly; the page
            // reads it once the dialog has closed with OK.
            a->BauteilID = x.part;
            a->BauteilVarianteID = x.variant;
            // Leaves a search text behind, which the second chooser of this test has to show
            // again.
            if (a->edSuch) a->edSuch->setText(QStringLiteral("Kosten"));
        });
        Click(k->spPosBauteil);
        r.Verify();
    }
    TDataSet* d = Pos();
    ASSERT_TRUE(d->IsEditing());
    EXPECT_EQ(d->FieldByName("Bauteil_ID")->AsLargeInt(), x.part);
    EXPECT_EQ(d->FieldByName("BauteilVariante_ID")->AsLargeInt(), x.variant);
    // The name comes from the variant, which is called KT-1, and not from the part, whose name is
    // different.
    EXPECT_EQ(d->FieldByName("Bezeichnung")->AsString(), QStringLiteral("KT-1"));
    EXPECT_EQ(d->FieldByName("ArtikelNr")->AsString(), QStringLiteral("KT-1-A"));
    EXPECT_DOUBLE_EQ(d->FieldByName("VPSum")->AsFloat(), 5.0);  // 2 x 2.5
    EXPECT_EQ(k->cboPart->currentData().toLongLong(), x.part);
    EXPECT_EQ(k->cboCase->currentData().toLongLong(), x.variant);
    Click(k->spPosSave);
    // The first position stays at 100 and this one drops from 50 to 5. 105 less the cost's 10
    // percent gives 94.5.
    EXPECT_DOUBLE_EQ(Value("SELECT GPreis FROM kosten WHERE ID=?", {x.k1}).toDouble(), 105 * 0.9);
    // The next chooser starts with this part and the last search; the same choice writes nothing.
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("frmAuswahl"), mrOK, [&](QWidget* dlg) {
            auto* a = static_cast<TfrmAuswahl*>(dlg);
            EXPECT_EQ(a->BauteilID, x.part);
            EXPECT_EQ(a->BauteilVarianteID, x.variant);
            if (a->edSuch) {
                EXPECT_EQ(a->edSuch->text(), QStringLiteral("Kosten"));
            }
        });
        Click(k->spPosBauteil);
        r.Verify();
    }
    // Choosing the same part and variant again must not open an edit, otherwise the user would be
    // asked to save a record that has not changed.
    EXPECT_FALSE(d->IsEditing());
}

TEST_P(KostenPage, ProjectPositionComboListsTheOwnersPositionsAndLinksOne)
{
    ShowPositions(x.k1, x.p1);
    QComboBox* c = k->cboPos;
    EXPECT_EQ(c->objectName(), QLatin1String(GetParam()->Typ == 1 ? "cboPGKPPos" : "cboPKPPos"));
    // The empty entry and the five positions of the owner's bill of materials.
    ASSERT_EQ(c->count(), 6);
    EXPECT_TRUE(c->isEnabled());
    const int b2 = c->findData(x.b2);
    // Index 0 is the empty entry and -1 means not found, so a real position has to be above 0.
    ASSERT_GT(b2, 0);
    Pick(c, b2);
    TDataSet* d = Pos();
    ASSERT_TRUE(d->IsEditing());
    EXPECT_EQ(d->FieldByName("ProjektPos_ID")->AsLargeInt(), x.b2);
    // The grid text of the field and the combo entry have to agree, so that the same position
    // reads alike in both places.
    EXPECT_EQ(d->FieldByName("ProjektPos_ID")->DisplayText(), c->itemText(b2));
    Click(k->spPosSave);
    EXPECT_EQ(Value("SELECT ProjektPos_ID FROM kostenpos WHERE ID=?", {x.p1}).toLongLong(), x.b2);
    // Another row shows its own link; the empty entry clears it.
    ASSERT_TRUE(d->Locate("ID", x.p2));
    // The second position has no link, so the combo has to fall back to the empty entry and not
    // keep the choice of the row before.
    EXPECT_EQ(c->currentIndex(), 0);
    ASSERT_TRUE(d->Locate("ID", x.p1));
    EXPECT_EQ(c->currentIndex(), b2);
    Pick(c, 0);
    Click(k->spPosSave);
    // The empty entry stores NULL and not the number 0, so the column holds either a real link or
    // nothing.
    EXPECT_TRUE(Value("SELECT ProjektPos_ID FROM kostenpos WHERE ID=?", {x.p1}).isNull());
}

TEST_P(KostenPage, GridEditorsAreCopiesOfThePageCombosAndWriteTheRow)
{
    using R = QList<QPair<QString, QVariant>>;
    const qint64 adr = WorkshopInsert(w.DB(), QStringLiteral("adr"), R{{"Bezeichnung", "Kunde Kosten"}, {"Projekt", 1}});
    // A contact is a row of the same table as the address and points to it through ID_ID.
    const qint64 contact = WorkshopInsert(w.DB(), QStringLiteral("adr"), R{{"Bezeichnung", "Frau Kosten"}, {"ID_ID", adr}});
    // Both rows were inserted directly into the database, so the address lists are told to read
    // them before the combos are used.
    m->Contacts->RefreshAdr(false);
    ShowCosts(x.k1);
    TDataSet* cost = k->List->q.get();
    // Makes the column available to the grid, which OpenEditor needs to find it by its field name.
    cost->FieldByName("Adr_ID")->SetVisible(true);
    auto* e = qobject_cast<QComboBox*>(OpenEditor(k->grid, "Adr_ID"));
    ASSERT_NE(e, nullptr);
    // The editor in the cell is the shared combo box that GetGridComboBox returns, filled for this
    // column, and not the combo of the page itself.
    EXPECT_EQ(e, GetGridComboBox());
    EXPECT_EQ(e->count(), k->cboAdr->count());
    Pick(e, e->findData(adr));
    EXPECT_TRUE(cost->IsEditing());
    EXPECT_EQ(cost->FieldByName("Adr_ID")->AsLargeInt(), adr);
    // The choice in the grid goes into the field, and the combo on the page follows that same
    // field.
    EXPECT_EQ(k->cboAdr->currentData().toLongLong(), adr);
    Click(k->spSave);
    // The contact column offers the address's contacts.
    e = qobject_cast<QComboBox*>(OpenEditor(k->grid, "AdrK_ID"));
    ASSERT_NE(e, nullptr);
    Pick(e, e->findData(contact));
    Click(k->spSave);
    EXPECT_EQ(Value("SELECT AdrK_ID FROM kosten WHERE ID=?", {x.k1}).toLongLong(), contact);

    // The positions: part (its only variant follows), project position, kind.
    k->pgKost->setCurrentWidget(k->posTab);
    ASSERT_TRUE(Pos()->Locate("ID", x.p1));
    e = qobject_cast<QComboBox*>(OpenEditor(k->posGrid, "Bauteil_ID"));
    ASSERT_NE(e, nullptr);
    Pick(e, e->findData(x.part));
    EXPECT_EQ(Pos()->FieldByName("Bauteil_ID")->AsLargeInt(), x.part);
    EXPECT_EQ(Pos()->FieldByName("BauteilVariante_ID")->AsLargeInt(), x.variant);
    // Choosing the part also brings the variant's price 2.5, which replaces the 100 of this
    // position.
    EXPECT_DOUBLE_EQ(Pos()->FieldByName("VPreis")->AsFloat(), 2.5);
    for (const char* f : {"ProjektPos_ID", "Art"}) Pos()->FieldByName(QLatin1String(f))->SetVisible(true);
    // Gives the grid a chance to take over the two columns made visible above before an editor is
    // opened in them.
    QApplication::processEvents();
    e = qobject_cast<QComboBox*>(OpenEditor(k->posGrid, "ProjektPos_ID"));
    ASSERT_NE(e, nullptr);
    Pick(e, e->findData(x.b3));
    EXPECT_EQ(Pos()->FieldByName("ProjektPos_ID")->AsLargeInt(), x.b3);
    e = qobject_cast<QComboBox*>(OpenEditor(k->posGrid, "Art"));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->count(), 3);  // "Bauteil|Arbeitszeit|Kleinmaterial"
    Pick(e, 1);
    EXPECT_EQ(Pos()->FieldByName("Art")->AsInteger(), 1);
    Click(k->spPosSave);
    // Part, variant, project position and kind were chosen one after the other in one edit, and a
    // single save has to store all four.
    const auto row = w.Rows("SELECT Bauteil_ID, BauteilVariante_ID, ProjektPos_ID, Art FROM kostenpos WHERE ID=?", {x.p1});
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0].value(0).toLongLong(), x.part);
    EXPECT_EQ(row[0].value(1).toLongLong(), x.variant);
    EXPECT_EQ(row[0].value(2).toLongLong(), x.b3);
    EXPECT_EQ(row[0].value(3).toInt(), 1);
    // Read-only mode lends no editor.
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    QWidget* none = nullptr;
    // Calls the grid's handler directly, since it decides which editor is lent. In read-only mode
    // it leaves the passed pointer null.
    k->posGrid->OnSelectEditor(k->posGrid, 0, Pos()->FieldByName("Bauteil_ID"), none);
    EXPECT_EQ(none, nullptr);
    m->stBarDblClick(0);
}

TEST_P(KostenPage, HistoryCostListFollowsTheOwnersCosts)
{
    THistPage* h = History();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->cboKost, nullptr);
    ShowCosts(x.k1);
    // The cost has to sit below the first entry, so an index above 0 is asked for and not merely a
    // result other than -1.
    EXPECT_GT(h->cboKost->findData(x.k1), 0);
    // A cost of another owner must not be offered in this owner's history.
    EXPECT_EQ(h->cboKost->findData(x.otherCost), -1);
    // A new cost is listed once it is saved, a deleted one no more.
    Click(k->spNew);
    Type(k->uebTab, k->N.bez, QStringLiteral("Angebot Deckel"));
    Click(k->spSave);
    // The new cost has its ID after saving; the test needs it to look the row up in the combo
    // before and after deleting.
    const qint64 added = k->List->CostID();
    ASSERT_GT(added, 0);
    EXPECT_GT(h->cboKost->findData(added), 0);
    {
        TTestResponder r;
        // Deleting asks for confirmation first. The question is answered with Yes, otherwise the
        // cost would stay.
        r.ExpectMessage(QString(), mrYes);
        Click(k->spDelete);
    }
    EXPECT_EQ(h->cboKost->findData(added), -1);
}

// The history entry and the single device of a deleted cost lose it in the
// lists that show them, not only in the database.
TEST_P(KostenPage, ADeletedCostLeavesTheOpenHistoryAndSingleDeviceLists)
{
    THistPage* h = History();
    ASSERT_NE(h, nullptr);
    TEinzelPage* einzel = m->Devices->Einzel;
    // The single device list is opened before the cost is deleted, so the test can see whether a
    // list that is already open is brought up to date.
    m->pgProjMain->setCurrentWidget(einzel->tabPEinzelgeraet);
    QApplication::processEvents();
    TDataSet* units = einzel->List->q.get();
    ASSERT_TRUE(units->Active());
    // Returns from the single device tab to the twin's own page, because the following steps work
    // on that page.
    page = ShowTwinPage(m, *GetParam());
    ShowOwner();
    page->pgSub->setCurrentWidget(h->tab);
    QApplication::processEvents();
    ASSERT_TRUE(h->q->Active());
    // Finds a row in an open list and returns its link to a cost. It uses EXPECT because an ASSERT
    // macro cannot be used in a lambda that returns a value.
    auto kostenOf = [](TDataSet* d, qint64 id) {
        EXPECT_TRUE(d->Locate(QStringLiteral("ID"), id)) << d->Name.toStdString();
        return d->FieldByName(QStringLiteral("Kosten_ID"))->Value();
    };
    // Both rows have to point to the cost beforehand, otherwise an empty link after the deletion
    // would prove nothing.
    ASSERT_EQ(kostenOf(h->q.get(), x.hist).toLongLong(), x.k2);
    ASSERT_EQ(kostenOf(units, x.einzel).toLongLong(), x.k2);
    ShowCosts(x.k2);
    {
        TTestResponder r;
        r.ExpectMessage(QString(), mrYes);
        Click(k->spDelete);
        r.Verify();
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM kosten WHERE ID=?"), {x.k2}).toInt(), 0);
    // Both lists are read as they stand, without being opened again by the test, and must show an
    // empty link instead of the ID of the deleted cost.
    EXPECT_TRUE(kostenOf(h->q.get(), x.hist).isNull());
    EXPECT_TRUE(kostenOf(units, x.einzel).isNull());
}

// "Bestellen" on a cost position puts its part onto the order list.
TEST_P(KostenPage, TheOrderButtonOfAPositionOrdersItsPart)
{
    // Gives a part to the first position and leaves the second without one, so the order button
    // can be seen both disabled and enabled.
    w.DB().ExecuteDirect("UPDATE kostenpos SET Bauteil_ID=?, BauteilVariante_ID=? WHERE ID=?", {x.part, x.variant, x.p1});
    ShowPositions(x.k1, x.p2);
    EXPECT_FALSE(k->btnOrder->isEnabled());  // no part
    ASSERT_TRUE(Pos()->Locate("ID", x.p1));
    EXPECT_EQ(k->btnOrder->objectName(), GetParam()->Typ == 1 ? QStringLiteral("btnBestellBauteil7") : QStringLiteral("btnBestellBauteil5"));
    // The order dialog would have something to ask if the variant were already on order, so the
    // test first makes sure that it is not.
    ASSERT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM bestellen WHERE BauteilVariante_ID=?"), {x.variant}).toInt(), 0);
    {
        TTestResponder r;  // no open order of the variant: no question
        Click(k->btnOrder);
        r.Verify();
    }
    TDataSet* b = m->Orders->qBestell.get();  // the line waits in its edit on the orders page
    ASSERT_TRUE(b->Active());
    // Ends the pending edit of the order line, so the row is in the table when the SELECT below
    // reads it.
    b->CheckBrowseMode();
    EXPECT_EQ(w.Rows(QStringLiteral("SELECT Bauteil_ID FROM bestellen WHERE BauteilVariante_ID=?"), {x.variant}),
              (QList<QVariantList>{{x.part}}));
}

// The owner, its costs and their positions show the names of their address, part and variant.
TEST_P(KostenPage, TheListsNameTheirAddressPartAndVariant)
{
    const qint64 adr = w.Ids().adrReichelt;
    w.DB().ExecuteDirect("UPDATE kosten SET Adr_ID=? WHERE ID=?", {adr, x.k1});
    w.DB().ExecuteDirect("UPDATE projekt SET Adr_ID=? WHERE ID=?", {adr, x.owner});
    w.DB().ExecuteDirect("UPDATE kostenpos SET Bauteil_ID=?, BauteilVariante_ID=? WHERE ID=?", {x.part, x.variant, x.p1});
    // The owner list was already open when its row was changed in the database, so it has to be
    // read again to show the address.
    RefreshQuery(page->List->q.get());
    ShowPositions(x.k1, x.p1);
    auto text = [](TDataSet* d, const char* field) { return d->FieldByName(QLatin1String(field))->DisplayText(); };
    ASSERT_TRUE(page->List->q->Locate("ID", x.owner));
    EXPECT_EQ(text(page->List->q.get(), "Adr_ID"), QStringLiteral("Reichelt Elektronik"));
    EXPECT_EQ(text(k->List->q.get(), "Adr_ID"), QStringLiteral("Reichelt Elektronik"));
    // The twins use different parts in their sample data, hence two names; the variant below is
    // called KT-1 for both.
    EXPECT_EQ(text(Pos(), "Bauteil_ID"), GetParam()->Typ == 1 ? QStringLiteral("Kostenteil G") : QStringLiteral("Kostenteil"));
    EXPECT_EQ(text(Pos(), "BauteilVariante_ID"), QStringLiteral("KT-1"));
    ASSERT_TRUE(Pos()->Locate("ID", x.p2));
    // A position without a part shows an empty text, and no number or name left over from the row
    // before.
    EXPECT_EQ(text(Pos(), "Bauteil_ID"), QString());
}

TEST_P(KostenPage, ManualButtonsAndPictureStripsFollowTheRow)
{
    w.DB().ExecuteDirect("UPDATE kosten SET Handbuch=? WHERE ID=?", {QStringLiteral("/tmp/angebot.pdf"), x.k2});
    const qint64 partPic =
        WorkshopInsert(w.DB(), QStringLiteral("foto"), QList<QPair<QString, QVariant>>{{"Bezeichnung", "Teil"}, {"Tabelle", "bauteil"}, {"BildTyp", "png"}});
    // The picture belongs to the part and not to the position, so the strip can reach it through
    // the part that is linked to the position below.
    w.DB().ExecuteDirect("UPDATE bauteil SET Foto_ID=? WHERE ID=?", {partPic, x.part});
    w.DB().ExecuteDirect("UPDATE kostenpos SET Bauteil_ID=?, BauteilVariante_ID=? WHERE ID=?", {x.part, x.variant, x.p1});
    ShowCosts(x.k1);
    ASSERT_NE(k->hbKost, nullptr);
    EXPECT_TRUE(k->hbKost->spChoose->isEnabled());
    // This cost has no manual, so a file can be chosen but there is nothing to open yet.
    EXPECT_FALSE(k->hbKost->spExec->isEnabled());
    ASSERT_TRUE(k->List->q->Locate("ID", x.k2));
    EXPECT_TRUE(k->hbKost->spExec->isEnabled());
    EXPECT_EQ(k->edHandbuch->text(), QStringLiteral("/tmp/angebot.pdf"));
    ASSERT_NE(k->Bild, nullptr);
    EXPECT_EQ(k->Bild->ListName, QLatin1String(k->N.bild));
    EXPECT_EQ(k->Bild->DataSet, k->List->q.get());
    k->pgKost->setCurrentWidget(k->posTab);
    // The list still stands on the second cost, so the first one is selected again before one of
    // its positions can be found.
    ASSERT_TRUE(k->List->q->Locate("ID", x.k1));
    ASSERT_TRUE(Pos()->Locate("ID", x.p1));
    // The position's own pictures, then its part's.
    ASSERT_NE(k->BildPos, nullptr);
    EXPECT_EQ(k->BildPos->FotoID2, partPic);
    ASSERT_TRUE(Pos()->Locate("ID", x.p2));
    // The second position has no part, so the part's picture must go back to 0 and not stay from
    // the row before.
    EXPECT_EQ(k->BildPos->FotoID2, 0);
}

TEST_P(KostenPage, PriceButtonTakesTheVariantsSalesPriceWithoutSaving)
{
    w.DB().ExecuteDirect("UPDATE kostenpos SET Bauteil_ID=?, BauteilVariante_ID=? WHERE ID=?", {x.part, x.variant, x.p1});
    ShowPositions(x.k1, x.p2);
    EXPECT_EQ(k->spPosVPreis->objectName(), QLatin1String(GetParam()->Typ == 1 ? "spPGKPVPreis" : "spPKPVPreis"));
    EXPECT_EQ(k->spPosVPreis->toolTip(), QStringLiteral("Preis aus Bauteil aktualisieren"));
    EXPECT_FALSE(k->spPosVPreis->isEnabled());  // no variant
    ASSERT_TRUE(Pos()->Locate("ID", x.p1));
    // The variant's price, stored as a number and as text with either separator.
    struct TCase {
        QVariant stored;
        double price;
    };
    // A comma and a point are both read as the decimal separator, so "3,75" gives 3.75, while a
    // text that is no number gives 0 and not an error.
    for (const TCase& c : {TCase{2.5, 2.5}, TCase{QStringLiteral("3,75"), 3.75}, TCase{QStringLiteral("4.5"), 4.5},
                           TCase{QStringLiteral("teuer"), 0.0}}) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        w.DB().ExecuteDirect("UPDATE bauteilvariante SET VPreis=? WHERE ID=?", {c.stored, x.variant});
        Click(k->spPosVPreis);
        ASSERT_TRUE(Pos()->IsEditing());
        EXPECT_DOUBLE_EQ(Pos()->FieldByName("VPreis")->AsFloat(), c.price);
        EXPECT_DOUBLE_EQ(Pos()->FieldByName("VPSum")->AsFloat(), c.price);  // 1 x the price, no discount
        // The stored position still has its old price of 100. Each price in the table differs from
        // it, which is why each click starts an edit.
        EXPECT_DOUBLE_EQ(Value("SELECT VPreis FROM kostenpos WHERE ID=?", {x.p1}).toDouble(), 100.0);
        // Puts the price back to 100, so the next case starts from the same record.
        Click(k->spPosAbort);
    }
    // The same price writes nothing; a typed quantity recomputes the line sum of this twin's position.
    w.DB().ExecuteDirect("UPDATE bauteilvariante SET VPreis=100 WHERE ID=?", {x.variant});
    Click(k->spPosVPreis);
    EXPECT_FALSE(Pos()->IsEditing());
    Type(k->posTab, k->N.posMenge, QStringLiteral("3"));
    // 3 x 100 = 300, calculated while the position is still being edited.
    EXPECT_DOUBLE_EQ(Pos()->FieldByName("VPSum")->AsFloat(), 300.0);
    Click(k->spPosSave);
    // 300 and the 50 of the second position make 350; less 10 percent the cost stands at 315.
    EXPECT_DOUBLE_EQ(Value("SELECT GPreis FROM kosten WHERE ID=?", {x.k1}).toDouble(), 350 * 0.9);
    // Read-only: neither the button nor its handler writes.
    w.DB().ExecuteDirect("UPDATE bauteilvariante SET VPreis=7 WHERE ID=?", {x.variant});
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    ShowPositions(x.k1, x.p2);  // the next row shown offers no button
    ASSERT_TRUE(Pos()->Locate("ID", x.p1));
    EXPECT_FALSE(k->spPosVPreis->isEnabled());
    // A disabled button passes no click on, so the handler is called directly to show that it
    // checks the mode itself.
    k->spPosVPreisClick();
    EXPECT_FALSE(Pos()->IsEditing());
    EXPECT_DOUBLE_EQ(Pos()->FieldByName("VPreis")->AsFloat(), 100.0);
    m->stBarDblClick(0);
}

TEST_P(KostenPage, GotoProjectPositionShowsTheLinkedBillOfMaterialsLine)
{
    w.DB().ExecuteDirect("UPDATE kostenpos SET ProjektPos_ID=? WHERE ID=?", {x.b3, x.p1});
    // Links the second position to an ID that the owner's position list does not contain, for the
    // jump without a target at the end.
    w.DB().ExecuteDirect("UPDATE kostenpos SET ProjektPos_ID=? WHERE ID=?", {qint64(987654), x.p2});
    ShowPositions(x.k2, x.q1);
    EXPECT_FALSE(k->spPosGotoPos->isEnabled());  // not linked
    ShowPositions(x.k1, x.p1);
    EXPECT_EQ(k->spPosGotoPos->objectName(), QLatin1String(GetParam()->Typ == 1 ? "spPGKPGotoProjPos" : "spPKPGotoProjPos"));
    EXPECT_EQ(k->spPosGotoPos->toolTip(), QStringLiteral("Gehe zu Projektposition"));
    Click(k->spPosGotoPos);
    // The jump has to bring the owner's position tab to the front; visibility is measured relative
    // to the owner's tab, whatever the state of the window.
    EXPECT_TRUE(page->posTab->isVisibleTo(page->ownerTab));
    EXPECT_NE(page->pgSub->currentWidget(), k->kostTab);
    EXPECT_EQ(page->Pos->q->FieldByName("ID")->AsLargeInt(), x.b3);
    // A line that is not in the shown list: the jump does nothing.
    page->pgSub->setCurrentWidget(k->kostTab);
    QApplication::processEvents();
    k->pgKost->setCurrentWidget(k->posTab);
    ASSERT_TRUE(Pos()->Locate("ID", x.p2));
    // The button is enabled as soon as a link is set. Whether the line exists in the list is found
    // out when the jump is made.
    ASSERT_TRUE(k->spPosGotoPos->isEnabled());
    Click(k->spPosGotoPos);
    EXPECT_EQ(page->pgSub->currentWidget(), k->kostTab);
    // The position list still stands on the line from the first jump, so the failed search did not
    // move it.
    EXPECT_EQ(page->Pos->q->FieldByName("ID")->AsLargeInt(), x.b3);
}

TEST_P(KostenPage, ArrowKeysTurnTheCostCombosOnlyWhileTheRowIsEdited)
{
    using R = QList<QPair<QString, QVariant>>;
    // Two addresses and the empty entry make up the three entries that are asked for below.
    for (const char* name : {"Kunde A", "Kunde B"}) WorkshopInsert(w.DB(), QStringLiteral("adr"), R{{"Bezeichnung", name}, {"Projekt", 1}});
    m->Contacts->RefreshAdr(false);
    struct TCase {
        QComboBox* TProjKostPage::*combo;
        bool positions;
        const char* field;
    };
    const TCase cases[] = {{&TProjKostPage::cboAdr, false, "Adr_ID"},
                           {&TProjKostPage::cboPart, true, "Bauteil_ID"},
                           {&TProjKostPage::cboPos, true, "ProjektPos_ID"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.field);
        if (c.positions) ShowPositions(x.k1, x.p1);
        else ShowCosts(x.k1);
        TDataSet* d = c.positions ? Pos() : static_cast<TDataSet*>(k->List->q.get());
        QComboBox* combo = k->*c.combo;
        ASSERT_TRUE(combo->isEnabled());
        ASSERT_GE(combo->count(), 3);
        const int before = combo->currentIndex();
        // All four arrow keys are tried, because each of them can turn a combo box. Up and Left
        // could hide a change made by Down, so the editing state is checked as well as the index.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right}) QTest::keyClick(combo, key);
        EXPECT_EQ(combo->currentIndex(), before);
        EXPECT_FALSE(d->IsEditing());
        // The same key must work as soon as the record is in edit: Down moves one entry further
        // and the field takes the value of that entry.
        d->Edit();
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(combo->currentIndex(), before + 1);
        EXPECT_EQ(d->FieldByName(QLatin1String(c.field))->AsLargeInt(), combo->currentData().toLongLong());
        // Drops the change, so the next case finds the dataset out of its edit.
        d->Cancel();
    }
}

TEST_P(KostenPage, AFrozenOwnerKeepsItsOrderNumberAndMaintenance)
{
    const qint64 version =
        WorkshopInsert(w.DB(), QStringLiteral("projektversion"), QList<QPair<QString, QVariant>>{{"Projekt_ID", x.owner}, {"Bezeichnung", "V1"}});
    // The order number is cleared along with the freeze. A number already set would disable the
    // menu item as well, and the test could not tell the two reasons apart.
    w.DB().ExecuteDirect("UPDATE projekt SET ProjektVersion_ID=?, Wartung=?, Auftrag=NULL WHERE ID=?", {version, QDate(2020, 1, 1), x.owner});
    page->List->DoOpen(0);
    ShowCosts(x.k1);
    TDataSet* o = page->List->q.get();
    ASSERT_EQ(o->FieldByName("ProjektVersion_ID")->AsLargeInt(), version);
    emit k->spOwnerAuftrag->menu()->aboutToShow();
    EXPECT_FALSE(k->mnProjAuftrag->isEnabled());
    emit k->popIntv->aboutToShow();
    EXPECT_FALSE(k->mnPIntvWart->isEnabled());
    EXPECT_FALSE(k->mnPIntvEinstell->isEnabled());
    // The commands themselves refuse too (no dialog is shown).
    {
        TTestResponder r;
        // Calls the commands without their menu items, because a disabled item protects just the
        // way through the menu. The return value false means that no number was assigned.
        EXPECT_FALSE(AssignAuftragNr(o, &w.DB(), GetParam()->Typ == 1 ? TAuftragSerie::Geraet : TAuftragSerie::Projekt));
        k->IntvWart();
        k->IntvEinstell();
        r.Verify();
    }
    EXPECT_FALSE(o->IsEditing());
    EXPECT_TRUE(Value("SELECT Auftrag FROM projekt WHERE ID=?", {x.owner}).isNull());
    EXPECT_EQ(Value("SELECT Wartung FROM projekt WHERE ID=?", {x.owner}).toDate(), QDate(2020, 1, 1));
    // The costs themselves are not frozen with their owner.
    EXPECT_TRUE(k->spNew->isEnabled());
}

TEST_P(KostenPage, RecordBarsShowIdAndTimeAndTheJumpsFollowTheRow)
{
    using R = QList<QPair<QString, QVariant>>;
    const qint64 adr = WorkshopInsert(w.DB(), QStringLiteral("adr"), R{{"Bezeichnung", "Kunde Sprung"}, {"Projekt", 1}});
    w.DB().ExecuteDirect("UPDATE kosten SET Adr_ID=? WHERE ID=?", {adr, x.k2});
    // The first position gets a part and a variant, the second just a part, so the two jump
    // buttons can be told apart.
    w.DB().ExecuteDirect("UPDATE kostenpos SET Bauteil_ID=?, BauteilVariante_ID=? WHERE ID=?", {x.part, x.variant, x.p1});
    w.DB().ExecuteDirect("UPDATE kostenpos SET Bauteil_ID=? WHERE ID=?", {x.part, x.p2});
    w.DB().ExecuteDirect("UPDATE kosten SET AendDatum=? WHERE ID=?", {QDateTime(QDate(2026, 5, 4), QTime(8, 30)), x.k1});
    // The combos and jumps need the address inserted above, so the address list is read again
    // first.
    m->Contacts->RefreshAdr(false);
    const bool dev = GetParam()->Typ == 1;
    ShowCosts(x.k1);
    auto text = [](QWidget* in, const char* name) {
        auto* t = in->findChild<TDBText*>(QLatin1String(name));
        return t ? t->text() : QStringLiteral("<none>");
    };
    EXPECT_EQ(text(k->uebTab, dev ? "DBText56" : "DBText38"), QString::number(x.k1));
    EXPECT_FALSE(text(k->uebTab, dev ? "DBText57" : "DBText39").isEmpty());
    // The first cost has no address and the second has one, so the jump has to switch on when the
    // row changes.
    EXPECT_FALSE(k->spGotoAdr->isEnabled());
    ASSERT_TRUE(k->List->q->Locate("ID", x.k2));
    EXPECT_EQ(text(k->uebTab, dev ? "DBText56" : "DBText38"), QString::number(x.k2));
    EXPECT_TRUE(k->spGotoAdr->isEnabled());
    EXPECT_FALSE(k->spExp->isVisibleTo(k->uebTab));
    ShowPositions(x.k1, x.p1);
    EXPECT_EQ(text(k->posTab, dev ? "DBText58" : "DBText40"), QString::number(x.p1));
    EXPECT_TRUE(k->spGotoPart->isEnabled());
    EXPECT_TRUE(k->spGotoVariant->isEnabled());
    EXPECT_TRUE(k->btnOrder->isEnabled());
    ASSERT_TRUE(Pos()->Locate("ID", x.p2));
    // A part without a variant is enough for the jump to the part but not for the one to the
    // variant.
    EXPECT_TRUE(k->spGotoPart->isEnabled());
    EXPECT_FALSE(k->spGotoVariant->isEnabled());
    // The part jump shows the part on the parts tab.
    Click(k->spGotoPart);
    EXPECT_EQ(m->pgMain->currentWidget(), m->Tab(QStringLiteral("tabBauteil")));
}

TEST_P(KostenPage, CopyingAPositionMakesANewNumberedPositionOfTheSameCost)
{
    ShowPositions(x.k1, x.p2);
    Click(k->spPosCopy);
    // The copy is a new record that is not saved yet, so the user can still change or abort it.
    ASSERT_EQ(Pos()->State(), dsInsert);
    // The cost has two positions, so the copy becomes number 3 and does not keep the number of its
    // original.
    EXPECT_EQ(Pos()->FieldByName("Nr")->AsInteger(), 3);
    EXPECT_EQ(Pos()->FieldByName("Bezeichnung")->AsString(), Value("SELECT Bezeichnung FROM kostenpos WHERE ID=?", {x.p2}).toString());
    EXPECT_DOUBLE_EQ(Pos()->FieldByName("VPreis")->AsFloat(), 25.0);
    Click(k->spPosSave);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=?", {x.k1}).toInt(), 3);
    // The total is compared with the sum of the stored positions less the cost's 10 percent, so it
    // has to include the copy.
    EXPECT_DOUBLE_EQ(Value("SELECT GPreis FROM kosten WHERE ID=?", {x.k1}).toDouble(),
                     Value("SELECT SUM(VPSum) FROM kostenpos WHERE Kosten_ID=?", {x.k1}).toDouble() * 0.9);
}

// A "Yes" on closing with a cost of a name already used, or a position without a name,
// hears why, keeps the window and the typed record, and writes nothing.
TEST_P(KostenPage, ClosingWithACostOrPositionThatFailsItsCheckKeepsTheWindow)
{
    m->resize(1280, 800);
    // The window has to be visible from the start, since the test checks whether it stays open or
    // closes.
    m->show();
    ShowCosts(x.k1);
    const QString used = Value(QStringLiteral("SELECT Bezeichnung FROM kosten WHERE ID=?"), {x.k2}).toString();
    const QString costs = QStringLiteral("SELECT COUNT(*) FROM kosten");
    const QString positions = QStringLiteral("SELECT COUNT(*) FROM kostenpos");
    const int costsBefore = Value(costs).toInt(), positionsBefore = Value(positions).toInt();
    // Describes one record that cannot be saved: the button that adds it, the page and edit to
    // type in, the text, its dataset and the refusal expected. The cost takes a name already in
    // use; the position gets a quantity but no name.
    struct Case {
        const char* what;
        QToolButton* add;
        QWidget* page;
        const char* edit;
        QString text;
        TDataSet* ds;
        const char* refusal;
    } cases[] = {
        {"cost", k->spNew, k->uebTab, k->N.bez, used, k->List->q.get(), "Bezeichnung existiert bereits"},
        {"position", k->spPosNew, k->posTab, k->N.posMenge, QStringLiteral("3"), Pos(), "Bitte Bezeichnung eingeben!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The round before ended by closing the window, so it is shown again for the next case.
        if (!m->isVisible()) m->show();
        k->pgKost->setCurrentWidget(c.page == k->posTab ? k->posTab : k->uebTab);
        QApplication::processEvents();
        Click(c.add);
        ASSERT_EQ(c.ds->State(), dsInsert);
        Type(c.page, c.edit, c.text);
        {
            TTestResponder r;
            // Two messages are expected in this order: the question whether to save, answered with
            // Yes, and then the reason why saving was refused.
            r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
            r.ExpectMessage(QString::fromUtf8(c.refusal), mrOK);
            // close() returns false when the window refuses to close, which is what must happen
            // after a failed save.
            EXPECT_FALSE(m->close());
        }
        EXPECT_TRUE(m->isVisible());
        // The record is still a new one waiting to be saved, so the user can correct it and loses
        // nothing that was typed.
        EXPECT_EQ(c.ds->State(), dsInsert);
        EXPECT_EQ(EditNamed(c.page, c.edit)->text(), c.text);
        EXPECT_EQ(Value(costs).toInt(), costsBefore);
        EXPECT_EQ(Value(positions).toInt(), positionsBefore);
        {
            TTestResponder r;
            // Answering No gives up the new record and lets the window close; there is no second
            // message, because nothing is checked when nothing is saved.
            r.ExpectMessage(QStringLiteral("gespeichert werden"), mrNo);
            EXPECT_TRUE(m->close());
        }
        EXPECT_EQ(c.ds->State(), dsBrowse);
    }
    EXPECT_EQ(Value(costs).toInt(), costsBefore);
    EXPECT_EQ(Value(positions).toInt(), positionsBefore);
}

// Runs the whole suite once for each twin. The parameters are addresses, so the objects behind
// ProjectTwin() and DeviceTwin() have to live until the last test. The lambda names the runs, so a
// test ends in /Projects or /Devices instead of /0 or /1.
INSTANTIATE_TEST_SUITE_P(Twins, KostenPage, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return std::string(info.param->Typ == 1 ? "Devices" : "Projects"); });

}  // namespace
