// The single-devices page and the batch creation dialog on the real main
// window, driven through their controls.
#include "support/GridMouse.h"
#include "support/PageView.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopEinzel.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "common/OsAccount.h"
#include "common/SharedHandlers.h"
#include "db/Navigate.h"
#include "db/uDatenbank.h"
#include "devices/DevicesPage.h"
#include "devices/EinzelPage.h"
#include "devices/HistPage.h"
#include "devices/fEinzelgeratErz.h"
#include "devices/uEinzel.h"
#include "parts/PartsPage.h"
#include "platform/widgets/DBGrid.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"
#include "projects/ProjPage.h"
#include "projects/uProjList.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Works the page of single units as a user would, by clicks, menus, combos and dialogs, and checks
// the outcome both in the page's dataset and in the stored rows. Each test builds its own
// workshop, adds the unit rows and only then makes the main window, so the window starts on data
// that is already there. Values are read from the row the dataset stands on, so most tests locate
// the fixture's unit first. A change made in a control stays a pending edit until Save is clicked,
// which is why the tests read the field and then the database. A disabled test at the end uses the
// same rows to write a workshop to disk.
class EinzelPage : public ::testing::Test {
protected:
    // Must stay declared before x: members are initialised in this order, and x is filled through
    // w.DB().
    TWorkshop w;
    workshop::TEinzelRows x = workshop::AddEinzelRows(w.DB());
    TfrmMain* m = nullptr;
    TEinzelPage* page = nullptr;

    void SetUp() override
    {
        m = w.Main();
        page = m->Devices->Einzel;
        ShowPage();
        // The helpers below read fields of this dataset, so a list that did not open ends the test
        // here and not in a confusing later failure.
        ASSERT_TRUE(page->List->q->Active());
    }
    // The page lies two tab levels deep, so both tab widgets have to be switched. The pending
    // events are then handled before a test goes on.
    void ShowPage()
    {
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabProjekt")));
        m->pgProjMain->setCurrentWidget(page->tabPEinzelgeraet);
        QApplication::processEvents();
    }
    TDataSet* q() { return page->List->q.get(); }
    // Reads the current row with its unsaved edits: after a click on a status button it gives the
    // new status although the table still holds the old one.
    QVariant F(const char* f) { return q()->FieldByName(QLatin1String(f))->Value(); }
};

TEST_F(EinzelPage, TheStatusMenuHidesAnUntickedStatus)
{
    // Walks the whole list from the top, so it also moves the cursor: it ends on the unit when
    // found, otherwise behind the last row.
    auto shown = [this] {
        for (q()->First(); !q()->Eof(); q()->Next())
            if (q()->FieldByName(QStringLiteral("ID"))->AsLargeInt() == x.unit) return true;
        return false;
    };
    ASSERT_TRUE(shown());
    // Taken before any filtering, so that unticking and ticking again can be shown to bring back
    // the full list.
    const int all = q()->RecordCount();
    RightClick(page->spPEFilter);
    auto* menu = m->findChild<QMenu*>(QStringLiteral("popPEFilter"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // The popup is closed before its actions are used; trigger() works on an action whether or not
    // its menu is visible.
    menu->hide();
    ASSERT_EQ(menu->actions().size(), 7);
    QAction* status0 = menu->actions()[0];
    // The status an entry stands for is in its data, not in its position. This makes sure the
    // first entry is the fixture unit's status.
    ASSERT_EQ(status0->data().toInt(), 0);
    status0->trigger();
    // The button stays pressed as long as a status is filtered out and comes up again once the
    // status is ticked.
    EXPECT_TRUE(page->spPEFilter->isChecked());
    EXPECT_FALSE(shown());  // the unit has status 0
    status0->trigger();
    EXPECT_FALSE(page->spPEFilter->isChecked());
    EXPECT_TRUE(shown());
    EXPECT_EQ(q()->RecordCount(), all);
}

// The history sheet follows the unit the list lands on when the status filter hides the one shown.
TEST_F(EinzelPage, TheHistoryFollowsTheUnitAStatusFilterLeaves)
{
    // A second unit of the same device, with status 1, so that the list still has a row to land on
    // when status 0 is hidden.
    const qint64 second = WorkshopInsert(w.DB(), QStringLiteral("projekteinzel"),
                                         {{QStringLiteral("Projekt_ID"), x.device}, {QStringLiteral("Bezeichnung"), QStringLiteral("M1 Nr. 2")},
                                          {QStringLiteral("SNr"), QStringLiteral("2")}, {QStringLiteral("Status"), 1}});
    // The second unit gets one entry of its own, so its history cannot be mistaken for the two
    // entries of the first.
    const qint64 entry = WorkshopInsert(w.DB(), QStringLiteral("historie"),
                                        {{QStringLiteral("Projekteinzel_ID"), second}, {QStringLiteral("Bezeichnung"), QStringLiteral("Kalibrierung")}});
    // Both rows were inserted by SQL past the open dataset, which does not show the new unit until
    // it is read again.
    q()->Refresh();
    ASSERT_TRUE(q()->Locate(QStringLiteral("ID"), x.unit));
    // The history is read only while its sheet shows, so the sheet has to be in front before the
    // filter changes.
    page->pgProjektEinzel->setCurrentWidget(m->Tab(QStringLiteral("tabPEHistorie")));
    QApplication::processEvents();
    TDataSet* hist = m->Devices->Hist3->q.get();
    // Collects the entry IDs by row number instead of stepping through the dataset, so the check
    // does not move the history's cursor. A closed history gives an empty list.
    auto historyIds = [hist] {
        QList<qint64> ids;
        TField* f = hist->FieldByName(QStringLiteral("ID"));
        for (int r = 0; hist->Active() && r < hist->RecordCount(); ++r) ids << hist->RowValue(r, f->FieldNo()).toLongLong();
        return ids;
    };
    ASSERT_EQ(historyIds(), (QList<qint64>{x.hist1, x.hist2}));
    RightClick(page->spPEFilter);
    auto* menu = m->findChild<QMenu*>(QStringLiteral("popPEFilter"));
    ASSERT_NE(menu, nullptr);
    menu->hide();
    menu->actions()[0]->trigger();  // status 0 off: the unit shown goes
    // With the first unit hidden the cursor must stand on the second. Without this the history
    // check below would say nothing about following the list.
    ASSERT_EQ(q()->FieldByName(QStringLiteral("ID"))->AsLargeInt(), second);
    EXPECT_EQ(historyIds(), (QList<qint64>{entry}));
}

TEST_F(EinzelPage, TheRowFillsTheDetailCombosAndStatusButtons)
{
    ASSERT_TRUE(q()->Locate(QStringLiteral("ID"), x.unit));
    EXPECT_EQ(page->cboPEProjekt->currentText(), QString::fromUtf8("Messgerät M1"));
    EXPECT_EQ(page->cboPEBauteil->currentText(), QString::fromUtf8("Messgerät"));
    // Compared by the ID held as item data, not by the text shown.
    EXPECT_EQ(page->cboPECase->currentData().toLongLong(), x.varMG100);
    EXPECT_EQ(page->cboPEAdr->currentText(), QStringLiteral("Kunde Nord"));
    EXPECT_EQ(page->cboPEAdrK->currentText(), QStringLiteral("Frau Nord"));
    EXPECT_TRUE(page->cboPEAdrK->isEnabled());
    EXPECT_TRUE(page->spPE[0]->isChecked());
    // The grid's texts: project name and the status button's hint.
    EXPECT_EQ(q()->FieldByName(QStringLiteral("Projekt"))->AsString(), QString::fromUtf8("Messgerät M1"));
    // The field stores the number 0; the name comes from its display text.
    EXPECT_EQ(q()->FieldByName(QStringLiteral("Status"))->DisplayText(), QStringLiteral("Lager"));
    // A status button writes the status.
    page->spPE[5]->click();
    // So far only the dataset has the new status; the query after Save proves that it reached the
    // table.
    EXPECT_EQ(F("Status").toInt(), 5);
    page->spPESave->click();
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Status FROM projekteinzel WHERE ID = ?"), {x.unit}).toInt(), 5);
}

TEST_F(EinzelPage, AnotherAddressInTheComboBringsItsDiscount)
{
    ASSERT_TRUE(q()->Locate(QStringLiteral("ID"), x.unit));
    // The entry is found by the address ID in its item data, so the test does not depend on the
    // order of the combo.
    page->cboPEAdr->setCurrentIndex(page->cboPEAdr->findData(x.kundeSued));
    // The change in the combo has to put the row into edit mode by itself, as nothing here calls
    // Edit().
    EXPECT_TRUE(q()->IsEditing());
    EXPECT_FALSE(page->cboPEAdrK->isEnabled());  // Kunde Süd has no contacts
    page->spPESave->click();
    const auto row = w.Rows(QStringLiteral("SELECT Adr_ID, AdrK_ID, Rabatt, GPreis FROM projekteinzel WHERE ID = ?"), {x.unit});
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0][0].toLongLong(), x.kundeSued);
    // The old contact belongs to the previous address, so it must be stored as NULL and not
    // carried over.
    EXPECT_TRUE(row[0][1].isNull());
    EXPECT_DOUBLE_EQ(row[0][2].toDouble(), 5.0);
    // The total follows the new discount at once: 5 percent off 100 leaves 95.
    EXPECT_DOUBLE_EQ(row[0][3].toDouble(), 95.0);
}

// The unit's box is chosen in the grid from the box list: the arrow keys
// leave a row that is only browsed alone, a pick with the mouse writes the
// box, and the empty entry takes it away again.
TEST_F(EinzelPage, TheBoxColumnIsChosenFromTheBoxList)
{
    // A missing box would read as NULL and turn into 0, which the next line catches.
    const qint64 box = w.Value(QStringLiteral("SELECT ID FROM kiste WHERE Bezeichnung = 'Kiste A1'")).toLongLong();
    ASSERT_GT(box, 0);
    q()->FieldByName(QStringLiteral("Kiste_ID"))->SetVisible(true);  // as the column menu shows it
    q()->NotifyLayoutChange();
    ASSERT_TRUE(q()->Locate(QStringLiteral("ID"), x.unit));
    // RecNo counts from 1 and grid rows from 0, so the first record is row 0.
    const int row = q()->RecNo() - 1;
    auto* e = qobject_cast<QComboBox*>(DoubleClickCell(page->grdPGEinzel, row, "Kiste_ID"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->currentIndex(), 0);
    // Entry 0 is the empty one and findText gives -1 for no match, so a real box must have an
    // index above 0.
    const int a1 = e->findText(QStringLiteral("Kiste A1"));
    ASSERT_GT(a1, 0);
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_FALSE(q()->IsEditing());
    EXPECT_EQ(e->currentIndex(), 0);
    ASSERT_TRUE(PickWithMouse(e, a1));
    ASSERT_TRUE(q()->IsEditing());
    // The pick is in the row but not yet saved; the query further down reads it after Save.
    EXPECT_EQ(F("Kiste_ID").toLongLong(), box);
    EXPECT_EQ(q()->FieldByName(QStringLiteral("Kiste_ID"))->DisplayLabel(), QStringLiteral("Kiste"));
    QTest::mouseClick(page->spPESave, Qt::LeftButton);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Kiste_ID FROM projekteinzel WHERE ID = ?"), {x.unit}).toLongLong(), box);

    // The cell is opened afresh and the pointer replaced, so nothing relies on the first editor
    // having outlived the save. The new editor must start on the stored box.
    e = qobject_cast<QComboBox*>(DoubleClickCell(page->grdPGEinzel, row, "Kiste_ID"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->currentIndex(), a1);
    ASSERT_TRUE(PickWithMouse(e, 0));
    QTest::mouseClick(page->spPESave, Qt::LeftButton);
    // Taking the box away stores NULL, not 0.
    EXPECT_TRUE(w.Value(QStringLiteral("SELECT Kiste_ID FROM projekteinzel WHERE ID = ?"), {x.unit}).isNull());
}

TEST_F(EinzelPage, BatchFromTheDevicePageThroughTheDialog)
{
    // Starts on the device page, so the later check of the current tab proves that creating units
    // leads back to the units page.
    TProjPage* dev = ShowTwinPage(m, DeviceTwin());
    ASSERT_TRUE(dev->List->q->Locate(QStringLiteral("ID"), x.device));
    auto* make = m->findChild<QAction*>(QStringLiteral("mnPGEinzelgerat"));
    ASSERT_NE(make, nullptr);
    // Whatever USER claims, the builder is the account the program runs under.
    const QByteArray oldUser = qgetenv("USER");
    qputenv("USER", "someone-else");
    TTestResponder r;
    QString shownProj, shownBuilder;
    // Has to be registered before the action is triggered: the modal dialog holds up trigger()
    // until this callback clicks OK. The texts are copied out here and compared once the dialog is
    // done.
    r.ExpectModalRun(QStringLiteral("frmEinzelgeratErz"), [&](QWidget* dlg) {
        auto* d = static_cast<TfrmEinzelgeratErz*>(dlg);
        shownProj = d->edProj->text();
        shownBuilder = d->edBearbeitet->text();
        d->edAnzahl->setText(QStringLiteral("3"));
        // The leading zeros do not survive: "0042" counts as 42, so three units get 42, 43 and 44.
        d->edSeriennummer->setText(QStringLiteral("0042"));
        d->edVersion->setText(QStringLiteral("1.2"));
        d->chkGenBarcode->setChecked(true);
        d->btnOK->click();
    });
    make->trigger();
    r.Verify();
    qputenv("USER", oldUser);
    EXPECT_EQ(shownProj, QString::fromUtf8("Messgerät M1"));
    EXPECT_EQ(shownBuilder, OsAccountName());
    EXPECT_EQ(m->pgProjMain->currentWidget(), page->tabPEinzelgeraet);
    EXPECT_FALSE(q()->IsEditing());
    // IDs above the fixture unit's pick out the new units, and ordering by ID gives them in the
    // order they were made.
    const auto units = w.Rows(QStringLiteral("SELECT SNr, Bearbeiter, FVersion, Projekt_ID FROM projekteinzel WHERE ID > ? ORDER BY ID"), {x.unit});
    EXPECT_EQ(units, (QList<QVariantList>{{QStringLiteral("42"), OsAccountName(), QStringLiteral("1.2"), x.device},
                                          {QStringLiteral("43"), OsAccountName(), QStringLiteral("1.2"), x.device},
                                          {QStringLiteral("44"), OsAccountName(), QStringLiteral("1.2"), x.device}}));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(DISTINCT Barcode) FROM projekteinzel WHERE ID > ?"), {x.unit}).toInt(), 3);
    // The fixture's unit plus the three new ones: the open list shows them without a refresh by
    // the test.
    EXPECT_EQ(q()->RecordCount(), 4);
}

TEST_F(EinzelPage, ACountOfZeroCreatesNothing)
{
    TProjPage* dev = ShowTwinPage(m, DeviceTwin());
    ASSERT_TRUE(dev->List->q->Locate(QStringLiteral("ID"), x.device));
    TTestResponder r;
    // Only the count is changed; the other fields keep what the dialog put there.
    r.ExpectModalRun(QStringLiteral("frmEinzelgeratErz"), [](QWidget* dlg) {
        auto* d = static_cast<TfrmEinzelgeratErz*>(dlg);
        d->edAnzahl->setText(QStringLiteral("0"));
        d->btnOK->click();
    });
    m->findChild<QAction*>(QStringLiteral("mnPGEinzelgerat"))->trigger();
    r.Verify();
    // The one row left is the fixture's unit.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM projekteinzel")).toInt(), 1);
}

TEST_F(EinzelPage, TheHistorySheetAsksForTheUnitsHistoryAndTheStampGoesToIt)
{
    // The single-device history of the main window; every read of it notes the unit it was read for.
    QList<qint64> asked;
    THistPage* sheet = m->Devices->Hist3;
    TDataSet& hist = *sheet->q;
    // The handler already set is kept and called first by the new one, so the page goes on working
    // as usual while the reads are noted.
    const auto afterOpen = hist.AfterOpen;
    hist.AfterOpen = [&, afterOpen](TDataSet* d) {
        if (afterOpen) afterOpen(d);
        asked << sheet->Owner();
    };
    // Puts the old handler back when the test ends, even when a failed ASSERT returns early. The
    // dataset outlives this function, and the new handler refers to its local variables. Being
    // declared after the list of reads, it is destroyed before it.
    struct TRestore {
        TDataSet& d;
        std::function<void(TDataSet*)> f;
        ~TRestore() { d.AfterOpen = f; }
    } restore{hist, afterOpen};
    ASSERT_TRUE(q()->Locate(QStringLiteral("ID"), x.unit));
    EXPECT_TRUE(asked.isEmpty());  // only while the sheet shows
    page->pgProjektEinzel->setCurrentWidget(m->Tab(QStringLiteral("tabPEHistorie")));
    // Exactly one entry: showing the sheet reads the history once, and for the unit the list
    // stands on.
    EXPECT_EQ(asked, (QList<qint64>{x.unit}));
    // A unit named after this program stamps its own history entry.
    EXPECT_FALSE(page->StampHistoryVersion(QStringLiteral("Version")));
    q()->Edit();
    // The name the stamp looks for; before this edit the same call returned false.
    q()->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("vanto"));
    q()->Post();
    ASSERT_TRUE(page->StampHistoryVersion(QStringLiteral("Version")));
    EXPECT_EQ(hist.FieldByName(QStringLiteral("Version"))->AsString(), QStringLiteral("V") + QLatin1String(kProgramVersion));
    // The stamp fills the field but leaves the posting to its caller.
    hist.Post();
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Version FROM historie WHERE ID = ?"), {x.hist1}).toString(),
              QStringLiteral("V") + QLatin1String(kProgramVersion));
    // A filled version stays.
    EXPECT_FALSE(page->StampHistoryVersion(QStringLiteral("Version")));
}

TEST_F(EinzelPage, GotoEinzelgeratFindsAUnitBehindTheFilters)
{
    // Has no project, so the filter by device set next hides it.
    const qint64 loose = WorkshopInsert(w.DB(), QStringLiteral("projekteinzel"), {{"Bezeichnung", QStringLiteral("Lose")}});
    page->ShowUnitsOf(x.device, 0, 0);
    EXPECT_TRUE(page->spPEFilterProjekt->isChecked());
    EXPECT_EQ(q()->RecordCount(), 1);
    // Leaves the tab on purpose, so the jump has to bring the page to the front as well as find
    // the unit.
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
    page->GotoEinzelgerat(loose);
    EXPECT_EQ(page->List->ID(), loose);
    // The project filter has to be released, or the unit could not be in the list.
    EXPECT_FALSE(page->spPEFilterProjekt->isChecked());
    EXPECT_EQ(m->pgMain->currentWidget(), m->Tab(QStringLiteral("tabProjekt")));
    EXPECT_EQ(m->pgProjMain->currentWidget(), page->tabPEinzelgeraet);
}

// "Einzelgeräte zeigen" of the device menu, the project menu and the parts
// tab's menu lists the units of the record shown there, and is open only
// while that record has units.
TEST_F(EinzelPage, ShowUnitsListsTheUnitsOfTheRecordShown)
{
    // A unit with a part and variant but no project yet, so it does not count for the device or
    // the project until the UPDATE below.
    const qint64 other = WorkshopInsert(w.DB(), QStringLiteral("projekteinzel"),
                                        {{"Bauteil_ID", x.partNetzgeraet}, {"BauteilVariante_ID", x.varNG1},
                                         {"Bezeichnung", QStringLiteral("NG Nr. 1")}});
    // Goes through the list from top to bottom and leaves the cursor behind the last row, so a
    // test that needs a row must locate it again.
    auto ids = [this] {
        QList<qint64> out;
        for (q()->First(); !q()->Eof(); q()->Next()) out << q()->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        return out;
    };
    // Opens the menu as a user does and returns its item.
    auto open = [this](const char* menu, const char* item) {
        auto* pop = m->findChild<QMenu*>(QLatin1String(menu));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda
        // returning a pointer does not allow.
        EXPECT_NE(pop, nullptr) << menu;
        // The signal alone brings the item's enabled state up to date; no popup has to open. It
        // must be sent again after each change of data before the state is read.
        if (pop) emit pop->aboutToShow();
        return m->findChild<QAction*>(QLatin1String(item));
    };

    // The device shows its one unit, filtered by its project.
    SelectTwinNode(ShowTwinPage(m, DeviceTwin()), x.device);
    QAction* go = open("popPGExp", "mnPGEinzelgeratGo");
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(go->isEnabled());
    go->trigger();
    EXPECT_EQ(m->pgMain->currentWidget(), m->Tab(QStringLiteral("tabProjekt")));
    EXPECT_EQ(m->pgProjMain->currentWidget(), page->tabPEinzelgeraet);
    EXPECT_TRUE(page->spPEFilterProjekt->isChecked());
    // The second unit is missing here because it has no project.
    EXPECT_EQ(ids(), QList<qint64>{x.unit});

    // A project without units leaves the item closed; with one it lists that one.
    TProjPage* proj = ShowTwinPage(m, ProjectTwin());
    SelectTwinNode(proj, x.projectNoPart);
    // The selection must have moved to the project, otherwise the closed item below would be
    // judged for another record.
    ASSERT_EQ(proj->List->ID(), x.projectNoPart);
    go = open("popPExp", "mnPEinzelgeratGo");
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(go->isEnabled());
    // Gives the project its first unit directly in the database, so the item can open only if the
    // menu looks again when it is about to show.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE projekteinzel SET Projekt_ID = ? WHERE ID = ?"), {x.projectNoPart, other});
    EXPECT_TRUE(open("popPExp", "mnPEinzelgeratGo")->isEnabled());
    go->trigger();
    EXPECT_EQ(m->pgProjMain->currentWidget(), page->tabPEinzelgeraet);
    EXPECT_EQ(ids(), QList<qint64>{other});

    // The parts tab lists the units of its part and variant: the unit's own jump takes it there.
    ASSERT_TRUE(q()->Locate(QStringLiteral("ID"), other));
    QTest::mouseClick(page->spGotoBauteilLG11, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(m->pgMain->currentWidget(), m->Tab(QStringLiteral("tabBauteil")));
    // The item works on the variant shown, so the jump must have landed on the one the unit
    // belongs to.
    ASSERT_EQ(m->Parts->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), x.varNG1);
    go = open("popBExp", "mnBEinzelgeratGo");
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(go->isEnabled());
    go->trigger();
    EXPECT_EQ(m->pgProjMain->currentWidget(), page->tabPEinzelgeraet);
    EXPECT_TRUE(page->spPEFilterBauteil->isChecked());
    // The fixture's unit is of another part and must be filtered out.
    EXPECT_EQ(ids(), QList<qint64>{other});
}

// The parts tab's "Einzelgeräte zeigen" follows a part clicked on the "Bauteil"
// sheet, while the variant list still holds a variant of the part shown before.
TEST_F(EinzelPage, ThePartsItemFollowsAPartClickedOnThePartSheet)
{
    // Fills the variant list with a variant of the power supply. This test adds no units to it, so
    // an item that went by the old variant would stay closed.
    ASSERT_TRUE(Navigator().Go(TNavTarget::Variant, x.varNG1, x.partNetzgeraet));
    QApplication::processEvents();
    TPartsPage* parts = m->Parts;
    parts->pgBauteil->setCurrentWidget(parts->tabBBauteil);
    QApplication::processEvents();
    TDataSet* list = parts->qBauteil.get();
    // Finds the part only to learn its row. The cursor then goes back to the top, so that the
    // mouse click is what selects the part.
    ASSERT_TRUE(list->Locate(QStringLiteral("ID"), x.partMessgeraet));
    const int row = list->RecNo() - 1;
    list->First();
    TDBGrid* grid = parts->grdBauteil;
    // A cell outside the viewport could not be clicked, so it is scrolled into view before its
    // rectangle is taken.
    grid->scrollTo(grid->model()->index(row, 1));
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    ASSERT_EQ(list->FieldByName(QStringLiteral("ID"))->AsLargeInt(), x.partMessgeraet);

    auto* pop = m->findChild<QMenu*>(QStringLiteral("popBExp"));
    ASSERT_NE(pop, nullptr);
    emit pop->aboutToShow();
    QAction* go = m->findChild<QAction*>(QStringLiteral("mnBEinzelgeratGo"));
    ASSERT_NE(go, nullptr);
    // Open because the fixture's unit is of the clicked part.
    EXPECT_TRUE(go->isEnabled());
}

// "Einzelgeräte erzeugen" on the parts tab makes the units of the variant shown there.
TEST_F(EinzelPage, BatchFromThePartsTabTakesItsVariant)
{
    // The second variant of a part that has several, so a batch that merely took the part's first
    // variant would be noticed.
    ASSERT_TRUE(Navigator().Go(TNavTarget::Variant, x.varNG2, x.partNetzgeraet));
    QApplication::processEvents();
    ASSERT_EQ(m->pgMain->currentWidget(), m->Tab(QStringLiteral("tabBauteil")));
    auto* pop = m->findChild<QMenu*>(QStringLiteral("popBExp"));
    ASSERT_NE(pop, nullptr);
    // Lets the menu set its items for the variant now shown before the action is looked at.
    emit pop->aboutToShow();
    auto* make = m->findChild<QAction*>(QStringLiteral("mnBEinzelgerat"));
    ASSERT_NE(make, nullptr);
    ASSERT_TRUE(make->isEnabled());
    TTestResponder r;
    QString shownPart, shownVariant;
    r.ExpectModalRun(QStringLiteral("frmEinzelgeratErz"), [&](QWidget* dlg) {
        auto* d = static_cast<TfrmEinzelgeratErz*>(dlg);
        shownPart = d->edBauteil->text();
        shownVariant = d->edBVariante->text();
        d->edAnzahl->setText(QStringLiteral("2"));
        d->btnOK->click();
    });
    make->trigger();
    r.Verify();
    EXPECT_EQ(shownPart, QString::fromUtf8("Netzgerät"));
    EXPECT_EQ(shownVariant, QStringLiteral("NG-2"));
    EXPECT_EQ(m->pgProjMain->currentWidget(), page->tabPEinzelgeraet);
    // Both units must carry the part and the variant, in the stored rows and not only in the
    // dialog's texts.
    EXPECT_EQ(w.Rows(QStringLiteral("SELECT Bauteil_ID, BauteilVariante_ID FROM projekteinzel WHERE ID > ? ORDER BY ID"), {x.unit}),
              (QList<QVariantList>{{x.partNetzgeraet, x.varNG2}, {x.partNetzgeraet, x.varNG2}}));
}

}  // namespace

// Writes a workshop with single devices into $VANTO_FIXTURE_OUT to look at
// the page in a running program (the full look workshop is test_app's).
TEST(EinzelLook, DISABLED_WriteWorkshop)
{
    // Disabled tests run only with --gtest_also_run_disabled_tests. Without a target folder it
    // stops before anything is written.
    const QString out = qEnvironmentVariable("VANTO_FIXTURE_OUT");
    ASSERT_FALSE(out.isEmpty());
    TWorkshop w;
    const workshop::TEinzelRows x = workshop::AddEinzelRows(w.DB());
    {
        // The block ends the list's life before the connection it uses is closed below.
        TEinzelList list(&w.DB());
        list.DoOpen(0, 0, 0);
        TEinzelBatch b;
        b.Count = 4;
        b.Serial = QStringLiteral("98");
        b.Version = QStringLiteral("1.2");
        b.Bearbeiter = OsAccountName();
        b.Bearbeitet = QDate(2026, 12, 1);
        b.Barcode = true;
        // Four units starting at 98 get the serials 98, 99, 100 and 101; two of them are given
        // another status further down.
        CreateEinzelBatch(list, EinzelSourceOfOwner(&w.DB(), x.device), b);
        b.Count = 2;
        // An empty serial leaves these units without a number, while version, builder, date and
        // barcode stay as set above.
        b.Serial.clear();
        CreateEinzelBatch(list, EinzelSourceOfVariant(&w.DB(), x.varNG1), b);
        w.DB().ExecuteDirect(QStringLiteral("UPDATE projekteinzel SET Status = 5, Bezeichnung = 'Prüfplatz' WHERE SNr = '99'"));
        w.DB().ExecuteDirect(QStringLiteral("UPDATE projekteinzel SET Status = 4, Adr_ID = ? WHERE SNr = '100'"), {x.kundeSued});
    }
    // Closes the database before its files are copied.
    w.DB().Disconnect();
    QDir().mkpath(out);
    for (const QString& f : QDir(w.Dir()).entryList(QDir::Files)) {
        // QFile::copy does not overwrite, so the file of an earlier run has to go first.
        QFile::remove(out + QLatin1Char('/') + f);
        ASSERT_TRUE(QFile::copy(w.Dir() + QLatin1Char('/') + f, out + QLatin1Char('/') + f));
    }
    QFile ini(out + QStringLiteral("/Vanto.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The settings name the temporary workshop folder; it is replaced by the target so that the
    // copy does not point back to it.
    const QString text = QString::fromUtf8(ini.readAll()).replace(w.Dir(), out);
    ini.close();
    // Truncated because the new text can be shorter than the old, which would otherwise leave its
    // tail in the file.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text.toUtf8());
}
