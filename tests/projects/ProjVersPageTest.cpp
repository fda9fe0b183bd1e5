// The version commands, the version list's status filter, the copy and the
// bulk status items of the project page and the device page, driven through
// their real menus and buttons; every test runs on both.
#include "support/PageView.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "common/OsAccount.h"
#include "db/AppContext.h"
#include "documents/fVersNew.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "projects/ProjPage.h"
#include "projects/ProjVersDet.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Runs the version, copy and status commands of one page from the menu down to the table rows.
// Each test selects an owner in the tree, emits aboutToShow so that the menu sets its items for
// that owner, and then triggers an action. Dialogs and messages are modal, so their answers are
// handed to a TTestResponder before the action is triggered. Creating a version freezes the owner,
// and unlocking it is needed before the next version can be created. The dialog test near the end
// needs neither page nor database.
class ProjVersPage : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    // Has to stay the first member, because the seed calls below already use its database while
    // the fixture is being built.
    TWorkshop w;
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    TWorkshopVersIds v = AddWorkshopVersions(w.DB(), *GetParam());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;

    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        ASSERT_TRUE(page->List->q->Active());
    }
    void Select(qint64 id)
    {
        // Walks the whole tree, nested nodes included, and takes the first node whose stored ID
        // matches. Without a match the test fails here instead of running on whichever owner was
        // current.
        for (QTreeWidgetItemIterator it(page->tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == id) {
                page->tree->setCurrentItem(*it);
                QApplication::processEvents();
                ASSERT_EQ(page->List->ID(), id);
                return;
            }
        FAIL() << "no node " << id;
    }
    // Opens the header popup as a click on "Funktionen" does.
    void Popup() { emit page->spExp->menu()->aboutToShow(); }
    // A null result converts to 0, so MAX(ID) over no rows gives 0 and any real ID compares as
    // greater.
    qint64 Count(const char* sql, const QVariantList& vals = {}) { return w.Value(sql, vals).toLongLong(); }
};

TEST_P(ProjVersPage, CreateAndUnlockAVersionThroughTheHeaderPopup)
{
    Select(v.alpha);
    Popup();
    EXPECT_TRUE(page->mnVersNew->isEnabled());
    // The two commands exclude each other: an open owner can get a version, a frozen one can be
    // unlocked. This test checks the pair in both states.
    EXPECT_FALSE(page->mnVersAend->isEnabled());
    {
        TTestResponder r;
        // The callback runs while the dialog is open inside trigger(), which returns after the
        // dialog has closed. The checks after the block thus see the finished command.
        r.ExpectModal(QStringLiteral("frmVersNew"), mrOK, [](QWidget* d) {
            auto* dlg = static_cast<TfrmVersNew*>(d);
            EXPECT_EQ(dlg->edVersionOld->text(), QStringLiteral("1.0.9"));
            EXPECT_EQ(dlg->edRevisionOld->text(), QStringLiteral("B"));
            // The last part of the number is counted up as a whole number, so 1.0.9 becomes 1.0.10
            // and not 1.1.0. The name is proposed from the same text.
            EXPECT_EQ(dlg->edVersion->text(), QStringLiteral("1.0.10"));
            EXPECT_EQ(dlg->edBezeichnung->text(), QStringLiteral("1.0.10"));
            EXPECT_EQ(dlg->edBearbeiter->text(), OsAccountName());
            EXPECT_TRUE(dlg->btnOK->isEnabled());
            // The old revision is B; changing it to C shows later that the stored row takes its
            // values from the dialog.
            dlg->edRevision->setText(QStringLiteral("C"));
        });
        page->mnVersNew->trigger();
    }
    const qint64 id = Count("SELECT MAX(ID) FROM projektversion WHERE Projekt_ID=?", {v.alpha});
    // Without a new row MAX(ID) would return the old version, and the checks below would then test
    // the wrong one.
    ASSERT_GT(id, v.v109);
    EXPECT_EQ(w.Value("SELECT Revision FROM projektversion WHERE ID=?", {id}).toString(), QStringLiteral("C"));
    // Of the seven positions of this owner two already belong to version 1.0.9, so the new version
    // takes the five open ones.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM projektpos WHERE ProjektVersion_ID=?", {id}), 5);
    EXPECT_EQ(page->pgSub->currentWidget(), page->versTab);
    EXPECT_EQ(page->List->qVers->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id);
    EXPECT_EQ(page->List->ID(), v.alpha);
    // Frozen now: "Version ändern" is offered and "Version Zeigen" lists both versions.
    Popup();
    EXPECT_FALSE(page->mnVersNew->isEnabled());
    EXPECT_TRUE(page->mnVersAend->isEnabled());
    const QList<QAction*> items = page->mnVersZeigMenu->actions();
    // "Aktuell" comes first, then the versions with the newest on top, so two versions make three
    // items. The checked item is the version the list now stands on.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Aktuell"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("1.0.10 (1.0.10 C)"));
    EXPECT_TRUE(items[1]->isChecked());
    {
        TTestResponder r;
        // The text is a part of the question to expect. Answering No must leave the owner frozen,
        // which the count of 0 copies confirms.
        r.ExpectMessage(QStringLiteral("versionierte"), mrNo);
        page->mnVersAend->trigger();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM projekt WHERE ID_ID_Version=?", {v.alpha}), 0);
    {
        TTestResponder r;
        // The question names the kind of record, so the expected part differs between the two
        // pages.
        r.ExpectMessage(GetParam()->Typ == 1 ? QStringLiteral("versionierte Gerät") : QStringLiteral("versionierte Projekt"), mrYes);
        page->mnVersAend->trigger();
    }
    // Unlocking keeps the frozen state in a second projekt row that points to the owner by
    // ID_ID_Version and to the version by ProjektVersion_ID. The owner keeps its ID and loses its
    // version ID, which makes it editable again.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM projekt WHERE ID_ID_Version=? AND ProjektVersion_ID=?", {v.alpha, id}), 1);
    EXPECT_TRUE(w.Value("SELECT ProjektVersion_ID FROM projekt WHERE ID=?", {v.alpha}).isNull());
    Popup();
    EXPECT_TRUE(page->mnVersNew->isEnabled());
    EXPECT_FALSE(page->mnVersAend->isEnabled());
    // Open again, the device may be deleted, and so may one of its versions; a project's stay.
    page->pgSub->setCurrentWidget(page->versTab);
    QApplication::processEvents();
    // The delete button acts on the current version, so the new one is located before its state is
    // checked.
    ASSERT_TRUE(page->List->qVers->Locate(QStringLiteral("ID"), id));
    QToolButton* del = page->VersDet->spDelete;
    EXPECT_EQ(del->isEnabled(), GetParam()->Typ == 1 && page->spDelete->isEnabled());
    if (GetParam()->Typ == 1) {
        ASSERT_TRUE(page->spDelete->isEnabled());
        ASSERT_TRUE(del->isEnabled());
        TTestResponder r;
        r.ExpectMessage(QString(), mrYes);
        QTest::mouseClick(del, Qt::LeftButton);
        r.Verify();
        EXPECT_EQ(Count("SELECT COUNT(*) FROM projektversion WHERE ID=?", {id}), 0);
    }
}

// The typed date of "Neue Version" is the stored one; one that cannot be read
// is refused with a message and the dialog stays open, nothing is written.
TEST_P(ProjVersPage, TheTypedVersionDateIsStored)
{
    struct Case {
        const char* typed;
        // An invalid QDate doubles as the mark for a refused input, so no separate flag is needed.
        QDate stored;  // invalid: refused
    };
    // Accepted input is day, month, year with dots. One-digit parts, two-digit years and blanks
    // around the text are fine, so " 3.4.2025 " is 3 April 2025 and "1.12.26" is 1 December 2026.
    // "31.02.2026" has the right form but names no real day; a different form, a word or an empty
    // field is refused as well.
    const Case cases[] = {
        {"01.12.2026", QDate(2026, 12, 1)}, {"1.12.26", QDate(2026, 12, 1)}, {" 3.4.2025 ", QDate(2025, 4, 3)},
        {"15.06.27", QDate(2027, 6, 15)},   {"31.01.1999", QDate(1999, 1, 31)}, {"31.02.2026", QDate()},
        {"19 Dec 2026", QDate()},           {"", QDate()},                     {"morgen", QDate()},
    };
    Select(v.alpha);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Taken anew for each case, because the accepted cases before it have added versions.
        const qint64 before = Count("SELECT MAX(ID) FROM projektversion WHERE Projekt_ID=?", {v.alpha});
        bool stayedOpen = false;
        {
            TTestResponder r;
            // Here the callback closes the dialog itself through its buttons, so no result is
            // given in advance. It captures by reference in order to hand stayedOpen back to the
            // test.
            r.ExpectModalRun(QStringLiteral("frmVersNew"), [&](QWidget* d) {
                auto* dlg = static_cast<TfrmVersNew*>(d);
                // Today in the program's form, whatever the machine's locale.
                EXPECT_EQ(dlg->edDatum->text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
                // The field starts with today's date, which would otherwise mix with the typed
                // text.
                dlg->edDatum->clear();
                QTest::keyClicks(dlg->edDatum, QString::fromUtf8(c.typed));
                QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                // For a valid date the click on OK has ended the dialog, so there is nothing left
                // to check or cancel.
                if (c.stored.isValid()) return;
                stayedOpen = dlg->isVisible();
                EXPECT_EQ(dlg->edDatum->text(), QString::fromUtf8(c.typed));
                // A refused date leaves the dialog open, and without this click the modal call
                // would not return.
                QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
            });
            // The message comes up while OK is being handled, so it has to be announced before the
            // command is triggered.
            if (!c.stored.isValid()) r.ExpectMessage(QStringLiteral("kein gültiges Datum"), mrOK);
            Popup();
            ASSERT_TRUE(page->mnVersNew->isEnabled());
            page->mnVersNew->trigger();
            r.Verify();
        }
        const qint64 id = Count("SELECT MAX(ID) FROM projektversion WHERE Projekt_ID=?", {v.alpha});
        if (!c.stored.isValid()) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(id, before);
            // A refused case has frozen nothing, so it skips the unlocking at the end of the loop.
            continue;
        }
        ASSERT_GT(id, before);
        // The column is read as date and time; the comparison covers the date part alone.
        EXPECT_EQ(w.Value("SELECT Datum FROM projektversion WHERE ID=?", {id}).toDateTime().date(), c.stored);
        // Unlock again so that the next case may create a version.
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("versionierte"), mrYes);
        Popup();
        page->mnVersAend->trigger();
    }
}

TEST_P(ProjVersPage, ReadOnlyModeOffersNoWritingCommand)
{
    Select(v.alpha);
    AppContext().ReadOnlyMode = true;
    Popup();
    EXPECT_FALSE(page->mnVersNew->isEnabled());
    // Looking at a version writes nothing, so this menu stays available.
    EXPECT_TRUE(page->mnVersZeigMenu->menuAction()->isEnabled());
    emit page->popProjCopy->aboutToShow();
    EXPECT_FALSE(page->mnCpProjMit->isEnabled());
    emit page->popPosStatus->aboutToShow();
    for (QAction* a : page->posSetItems) EXPECT_FALSE(a->isEnabled());
    const qint64 rows = Count("SELECT COUNT(*) FROM projekt");
    {
        TTestResponder r;  // no dialog may come up
        // The commands are called directly, past their disabled menu items, to show that each one
        // checks the mode itself.
        page->VersNew();
        page->CopyWithPositions();
        page->SetAllStatus(3);
    }
    // Each count belongs to one command: no new projekt row means no copy, one version means none
    // was created, and no position with status 3 means the bulk change did nothing.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM projekt"), rows);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM projektversion WHERE Projekt_ID=?", {v.alpha}), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=? AND Status=3", {v.alpha}), 0);
    // This fixture has no TearDown, so the test gives the flag back itself. Its own checks after
    // setting the flag are EXPECTs, which do not end the test, so this line is reached.
    AppContext().ReadOnlyMode = false;
}

TEST_P(ProjVersPage, TheStatusFilterAndButtonsOfTheVersionList)
{
    // Gives v2 a status that sets it apart from v1 before the page loads the list; with equal
    // statuses the filter would have nothing to drop.
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projektversion SET Status=2 WHERE ID=%1").arg(x.v2));
    Select(x.b);
    page->pgSub->setCurrentWidget(page->versTab);
    QApplication::processEvents();
    TDataSet* q = page->List->qVers.get();
    ASSERT_TRUE(q->Active());
    EXPECT_EQ(q->RecordCount(), 3);  // v2, v1 and "<aktuell>"
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), x.v2));
    // The status buttons follow the current row, so the one for v2 is down.
    EXPECT_TRUE(page->spVersStatus[2]->isChecked());
    page->spVersFilter->click();
    // Three rows become two: v1 is dropped, v2 with status 2 and the pseudo row remain.
    EXPECT_EQ(q->RecordCount(), 2);  // the pseudo row stays outside the filter
    EXPECT_TRUE(q->Locate(QStringLiteral("ID"), x.v2));
    // Checking every status item of the menu (a right click on the button) again releases the button.
    RightClick(page->spVersFilter);
    auto* menu = m->findChild<QMenu*>(GetParam()->Typ == 1 ? QStringLiteral("popPGVersStatus") : QStringLiteral("popPVersStatus"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    // Triggering toggles an item, so the checked ones are left alone; triggering them too would
    // switch their status off. With the last one checked all three rows are back.
    for (QAction* a : menu->actions())
        if (!a->isChecked()) a->trigger();
    EXPECT_FALSE(page->spVersFilter->isChecked());
    EXPECT_EQ(q->RecordCount(), 3);
    // The status buttons edit the version row, never the pseudo row.
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), 0));
    EXPECT_FALSE(page->spVersStatus[3]->isEnabled());
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), x.v1));
    // The click changes the status in the edit buffer; the table gets it with the Post below.
    page->spVersStatus[3]->click();
    ASSERT_TRUE(q->IsEditing());
    q->Post();
    EXPECT_EQ(w.Value("SELECT Status FROM projektversion WHERE ID=?", {x.v1}).toInt(), 3);
}

TEST_P(ProjVersPage, CopyWithPositionsShowsTheCopy)
{
    Select(v.alpha);
    emit page->popProjCopy->aboutToShow();
    ASSERT_TRUE(page->mnCpProjMit->isEnabled());
    page->mnCpProjMit->trigger();
    QApplication::processEvents();
    // The copy gets the old name with " (copy)" added. Count returns 0 if there is no such row,
    // which the next check catches.
    const qint64 copy = Count("SELECT ID FROM projekt WHERE Bezeichnung='Alpha (copy)' AND Typ=?", {GetParam()->Typ});
    ASSERT_GT(copy, 0);
    // Five open positions and the two that belong to version 1.0.9 make seven, so the copy takes
    // the frozen ones along.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=?", {copy}), 7);
    EXPECT_EQ(page->List->ID(), copy);
}

TEST_P(ProjVersPage, TheAllItemsOfTheStatusPopup)
{
    Select(x.a);
    page->pgSub->setCurrentWidget(GetParam()->Typ == 1 ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
    QApplication::processEvents();
    // Makes s1 the current row, because the command has to change many positions and still leave
    // the cursor there.
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.s1));
    emit page->popPosStatus->aboutToShow();
    ASSERT_TRUE(page->posSetItems[3]->isEnabled());
    page->posSetItems[3]->trigger();  // "Alle: setzte Status fertig"
    // The bulk item is no blanket overwrite: s2, s3 and s4 must end at 5, 6 and 7, while the other
    // four get 3.
    for (const auto& [id, status] : std::initializer_list<std::pair<qint64, int>>{
             {x.s1, 3}, {x.s2, 5}, {x.s3, 6}, {x.s4, 7}, {x.s5, 3}, {x.s6, 3}, {x.s7, 3}})
        EXPECT_EQ(w.Value("SELECT Status FROM projektpos WHERE ID=?", {id}).toInt(), status) << id;
    EXPECT_EQ(page->Pos->q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), x.s1);
    // Read from the dataset, so the list has to show the new status without being reopened by the
    // test.
    EXPECT_EQ(page->Pos->q->FieldByName(QStringLiteral("Status"))->AsInteger(), 3);
}

// gtest applies this to the whole suite, so the test defined further down after it runs on both
// pages as well.
INSTANTIATE_TEST_SUITE_P(Twins, ProjVersPage, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return std::string(info.param->Typ == 1 ? "Devices" : "Projects"); });

TEST(VersNewDialog, EmptyNameOrVersionKeepsOkDisabled)
{
    TfrmVersNew dlg;
    EXPECT_FALSE(dlg.btnOK->isEnabled());
    // The light red background marks a required field that is still empty.
    EXPECT_EQ(dlg.edBezeichnung->palette().color(QPalette::Base), QColor(0xFF, 0xA0, 0xA0));
    EXPECT_EQ(dlg.Datum(), QDate::currentDate());  // proposed; a typed date is read back in the test above
    EXPECT_EQ(dlg.edBearbeiter->text(), OsAccountName());
    dlg.edBezeichnung->setText(QStringLiteral("Serie"));
    // A name alone is not enough; OK needs the version too.
    EXPECT_FALSE(dlg.btnOK->isEnabled());
    dlg.edVersion->setText(QStringLiteral("2"));
    EXPECT_TRUE(dlg.btnOK->isEnabled());
    EXPECT_NE(dlg.edVersion->palette().color(QPalette::Base), QColor(0xFF, 0xA0, 0xA0));
    // The check runs again on each change, so emptying a field disables OK again and brings its
    // colour back.
    dlg.edBezeichnung->clear();
    EXPECT_FALSE(dlg.btnOK->isEnabled());
    EXPECT_EQ(dlg.edBezeichnung->palette().color(QPalette::Base), QColor(0xFF, 0xA0, 0xA0));
}

}  // namespace

namespace {

// Each status of a version reads in full in the version list ("nicht freigegeben", not "nicht freige…").
TEST_P(ProjVersPage, TheVersionListShowsEveryStatusInFull)
{
    Select(v.alpha);
    TDBGrid* grid = nullptr;
    // The grid is recognised by the dataset it shows, not by its object name, so the same search
    // serves both pages.
    for (QTableView* view : m->findChildren<QTableView*>())
        if (auto* g = dynamic_cast<TDBGrid*>(view); g && g->DataSet() == page->List->qVers.get()) grid = g;
    ASSERT_NE(grid, nullptr);
    BringIntoView(grid);
    ASSERT_TRUE(grid->isVisible());
    int column = -1;
    // A grid column may be null or have no field, so both are tested before the field name is
    // read.
    for (int c = 0; c < grid->Columns().Count(); ++c)
        if (grid->Columns()[c] && grid->Columns()[c]->Field() && grid->Columns()[c]->Field()->FieldName() == QLatin1String("Status")) column = c;
    ASSERT_GE(column, 0);
    ASSERT_FALSE(grid->isColumnHidden(column));
    // Each text is measured in the grid's own font and needs 8 pixels on top: a text 100 pixels
    // wide asks for a column of at least 108. The widest status thus decides, whichever one the
    // rows happen to show.
    for (const char* text : {"nicht freigegeben", "Freigabe aktiv", "Freigabe erteilt", "Prototyp", "storniert", "gesperrt"})
        EXPECT_GE(grid->columnWidth(column), grid->fontMetrics().horizontalAdvance(QString::fromUtf8(text)) + 8) << text;
}

}  // namespace
