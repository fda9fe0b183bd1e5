// The history pages of the real main window, driven through their controls:
// what the general and the project history list, the sum beside the effort
// edit, typed efforts, the change of all statuses and the next RMA number.
#include "support/ExtLibCopy.h"
#include "support/PageView.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopHist.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "common/ExtLib.h"
#include "devices/DevicesPage.h"
#include "db/uDatenbank.h"
#include "devices/HistPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "projects/ProjPage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using IdSet = QSet<qint64>;

// Walks the page's own dataset rather than a copy, so the cursor ends behind the last row; the
// tests call Locate before they read a certain entry. The result is a set, so the checks built on
// it ignore the sort order.
IdSet Shown(THistPage* p)
{
    IdSet s;
    TDataSet* q = p->q.get();
    for (q->First(); !q->Eof(); q->Next()) s.insert(q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    return s;
}

class HistPage : public ::testing::Test {
protected:
    TWorkshop w;
    // Must stay below w: members are built in the order they are declared, and this initializer
    // already needs the database and the ids of the workshop. The ids let the tests name entries
    // without knowing their key values.
    TWorkshopHistIds h = AddWorkshopHistory(w.DB(), w.Ids());
    TfrmMain* m = nullptr;

    void SetUp() override { m = w.Main(); }
    // Switches the outer tab first and the inner one second, as a user would, then lets the
    // pending events run so that work queued by the tab change is done before the caller looks at
    // the page. Returns the page object that belongs to the general list.
    THistPage* ShowGeneral()
    {
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabExtras")));
        m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraHistorie")));
        QApplication::processEvents();
        return m->Devices->Hist;
    }
    // The history shown here depends on the project selected on the projects page, so the project
    // is chosen before the history tab comes to the front. A second call takes the same path
    // again, which the version test uses to get back after a rename.
    THistPage* ShowProjectHistory()
    {
        TProjPage* page = ShowTwinPage(m, ProjectTwin());
        page->Goto(w.Ids().projNetzteil);
        page->pgSub->setCurrentWidget(m->Tab(QStringLiteral("tabPHistorie")));
        QApplication::processEvents();
        return m->Devices->Hist1;
    }
};

TEST_F(HistPage, GeneralListShowsEveryEntryButThoseOnlyOfASingleDevice)
{
    THistPage* p = ShowGeneral();
    ASSERT_TRUE(p->q->Active());
    // Only hSingle is left out. hBoth also hangs on a single device but has a project as well, so
    // it belongs to this list and to the device's own.
    EXPECT_EQ(Shown(p), (IdSet{h.hHist, h.hNull, h.hOffen, h.hBoth, h.hFree, h.hDevice, h.hPercent}));
    // Link and code texts come from the lists the page holds.
    ASSERT_TRUE(p->q->Locate(QStringLiteral("ID"), h.hHist));
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("Kosten_ID"))->DisplayText(), QStringLiteral("KV Netzteil"));
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("Projekt_ID"))->DisplayText(), QStringLiteral("Netzteil 5V"));
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("Status"))->DisplayText(), QStringLiteral("Historie"));
    ASSERT_TRUE(p->q->Locate(QStringLiteral("ID"), h.hBoth));
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("Projekteinzel_ID"))->DisplayText(), QStringLiteral("LN-0001"));
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("FStatus"))->DisplayText(), QStringLiteral("Feature"));
    EXPECT_FALSE(p->cboProjekt->isEnabled());  // an entry with a single device keeps its project here
    ASSERT_TRUE(p->q->Locate(QStringLiteral("ID"), h.hNull));
    // A missing link and a missing status are both shown as empty text. The status filter is a
    // different matter: there an entry without a status counts as "Historie", code 0.
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("Kosten_ID"))->DisplayText(), QString());
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("Status"))->DisplayText(), QString());
    ASSERT_TRUE(p->q->Locate(QStringLiteral("ID"), h.hFree));
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("FStatus"))->DisplayText(), QStringLiteral("OPL"));
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("ProjektPos_ID"))->DisplayText(), QStringLiteral("0"));
}

TEST_F(HistPage, TheFirstEntryShownNamesItsProjectAndAddress)
{
    // Every entry of the project, so the first one shown on either page has both links.
    QSqlQuery(w.DB().Handle())
        .exec(QStringLiteral("UPDATE adr SET Projekt=1 WHERE ID=%1").arg(w.Ids().adrReichelt));
    QSqlQuery(w.DB().Handle())
        .exec(QStringLiteral("UPDATE historie SET Adr_ID=%1 WHERE Projekt_ID=%2").arg(w.Ids().adrReichelt).arg(w.Ids().projNetzteil));
    QSqlQuery(w.DB().Handle())
        .exec(QStringLiteral("DELETE FROM historie WHERE Projekt_ID IS NULL OR Projekt_ID<>%1").arg(w.Ids().projNetzteil));
    // The braced list calls both functions, left to right, before the first pass of the loop. The
    // general page is therefore checked while the project history is already in front, so its
    // combos have to keep their values when another tab is shown.
    for (THistPage* p : {ShowGeneral(), ShowProjectHistory()}) {
        ASSERT_TRUE(p->q->Active());
        ASSERT_FALSE(p->q->IsEmpty());
        const std::string page = p->q->Name.toStdString();
        EXPECT_EQ(p->cboAdr->currentData().toLongLong(), w.Ids().adrReichelt) << page;
        EXPECT_EQ(p->cboAdr->currentText(), QStringLiteral("Reichelt Elektronik")) << page;
        // A page may come without a project combo; the pointer is null then and only the address
        // is checked.
        if (p->cboProjekt) {
            EXPECT_EQ(p->cboProjekt->currentText(), QStringLiteral("Netzteil 5V")) << page;
        }
    }
}

TEST_F(HistPage, StatusPopupNarrowsListAndSumAlike)
{
    THistPage* p = ShowProjectHistory();
    ASSERT_TRUE(p->q->Active());
    EXPECT_EQ(Shown(p), (IdSet{h.hHist, h.hNull, h.hOffen, h.hBoth, h.hPercent}));
    EXPECT_EQ(p->lbAufwandSum->text(), HistSumText(7.75));
    // Uncheck everything but "Historie" through the popup.
    for (QAction* a : p->statusItems)
        if (a->property("Tag").toInt() != 0) a->trigger();
    // The button was never clicked up to here. Unticking items in the popup has to press it, so
    // that it shows that a filter is at work.
    EXPECT_TRUE(p->spFilter->isChecked());
    EXPECT_EQ(Shown(p), (IdSet{h.hHist, h.hNull}));
    // The full sum was 7.75. hHist and hNull together hold 3.0, so the three entries filtered out
    // account for the other 4.75.
    EXPECT_EQ(p->lbAufwandSum->text(), HistSumText(3.0));  // the entry without status counts too
    // Releasing the filter button checks every item again.
    p->spFilter->click();
    // The click let the pressed button go. That has to reset the items too, otherwise the popup
    // would show a selection that the list no longer follows.
    for (QAction* a : p->statusItems) EXPECT_TRUE(a->isChecked());
    EXPECT_EQ(Shown(p).size(), 5);
}

TEST_F(HistPage, TheBugFeatureMenuHidesAnUntickedKind)
{
    THistPage* p = ShowProjectHistory();
    ASSERT_TRUE(p->q->Active());
    const IdSet all = Shown(p);
    ASSERT_TRUE(all.contains(h.hHist));
    // A right click on the B/F filter button opens the page's menu; unticking "0" hides the entries of that kind.
    RightClick(p->spFilterBF);
    auto* menu = m->findChild<QMenu*>(QStringLiteral("popHistFStatus1"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // An open popup takes mouse and keyboard input for itself, so it is closed before the test
    // goes on. Its actions can still be triggered while it is hidden.
    menu->hide();
    // The entry is picked by its Tag property, which holds the code, and not by its caption, so a
    // changed text does not break the test.
    QAction* kind0 = nullptr;
    for (QAction* a : menu->actions())
        if (a->property("Tag").toInt() == 0) kind0 = a;
    ASSERT_NE(kind0, nullptr);
    // Unticking works by exclusion: the other kinds stay ticked and their entries stay in the
    // list. hOffen and hBoth carry another kind and remain, while hHist goes.
    kind0->trigger();
    EXPECT_TRUE(p->spFilterBF->isChecked());
    const IdSet shown = Shown(p);
    EXPECT_FALSE(shown.contains(h.hHist));
    EXPECT_TRUE(shown.contains(h.hOffen));
    EXPECT_TRUE(shown.contains(h.hBoth));
    // The second trigger ticks the item again. With nothing left unticked there is nothing to
    // filter, so the button comes up by itself and the list is whole again.
    kind0->trigger();
    EXPECT_FALSE(p->spFilterBF->isChecked());
    EXPECT_EQ(Shown(p), all);
    // The other history pages carry their menus under their own numbers.
    for (const char* name : {"popHistStatus", "popHistFStatus", "popHistStatus2", "popHistFStatus2", "popHistStatus3",
                             "popHistFStatus3"})
        EXPECT_NE(m->findChild<QMenu*>(QLatin1String(name)), nullptr) << name;
}

TEST_F(HistPage, ArrowKeysInTheCombosChangeNothingWhileTheEntryIsBrowsed)
{
    THistPage* p = ShowProjectHistory();
    ASSERT_TRUE(p->q->Locate(QStringLiteral("ID"), h.hHist));
    auto* combo = m->findChild<QComboBox*>(QStringLiteral("cboH1Vorg"));
    ASSERT_NE(combo, nullptr);
    // Makes sure there are further items to move to. With a single item the index would stay put
    // in any case and the first check below would prove nothing.
    ASSERT_GT(combo->count(), 2);
    combo->setFocus();
    const int before = combo->currentIndex();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), before);
    // A plain QComboBox moves its index on the Down key. Here the key must neither do that nor
    // start an edit, or merely scrolling through the form would alter entries. Once Edit has been
    // called, the same key does move the selection.
    EXPECT_EQ(p->q->State(), dsBrowse);
    p->q->Edit();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), before + 1);
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("Vorgehen"))->AsInteger(), combo->currentIndex());  // the item number
    // Drops the changed value, so the test leaves no open edit behind on the page.
    p->q->Cancel();
}

TEST_F(HistPage, TypedEffortIsStoredInHours)
{
    THistPage* p = ShowProjectHistory();
    ASSERT_TRUE(p->q->Locate(QStringLiteral("ID"), h.hOffen));
    // The sign applies to the whole time: "-1:30" is -(1 + 30/60) = -1.5, not -1 + 0.5. Comma and
    // point both work as the decimal sign, and "0:05" is five minutes, 5/60 of an hour.
    const struct {
        const char* typed;
        double stored;
    } cases[] = {{"-1:30", -1.5}, {"1,5", 1.5}, {"1.25", 1.25}, {"0:05", 5.0 / 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        p->edAufwand->setFocus();
        p->edAufwand->selectAll();
        // Empties the edit first, because the same entry is used for each case and the earlier
        // value would otherwise mix with the keys typed next.
        QTest::keyClick(p->edAufwand, Qt::Key_Delete);
        QTest::keyClicks(p->edAufwand, QString::fromUtf8(c.typed));
        // The test never calls Edit: typing into the control is what has to put the dataset into
        // edit state. The save button then has to end it.
        EXPECT_TRUE(p->q->IsEditing());
        p->spSave->click();
        EXPECT_FALSE(p->q->IsEditing());
        // Read back from the table and not from the control, so it is the stored number that
        // counts. The tolerance is needed since 5/60 has no exact binary form.
        EXPECT_NEAR(w.Value("SELECT Aufwand FROM historie WHERE ID=?", {h.hOffen}).toDouble(), c.stored, 1e-9);
    }
    // Letters never reach the edit.
    p->edAufwand->setFocus();
    QTest::keyClicks(p->edAufwand, QStringLiteral("ab"));
    EXPECT_FALSE(p->edAufwand->text().contains(QLatin1Char('a')));
}

TEST_F(HistPage, ChangeOfAllShownStatusesAsksThenWritesThem)
{
    THistPage* p = ShowProjectHistory();
    ASSERT_NE(p->popChg, nullptr);
    QAction* fertig = nullptr;
    for (QAction* a : p->popChg->actions())
        if (a->property("Tag").toInt() == 3) fertig = a;
    ASSERT_NE(fertig, nullptr);
    {
        // The block ends the life of this responder before the second one below is created, so
        // each answer belongs to its own trigger.
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Wollen Sie wirklich alle sichtbaren Statusse ändern?"), mrNo);
        fertig->trigger();
        r.Verify();
    }
    // One entry in the whole table has status 3 from the start. After the answer No the count must
    // still be 1.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM historie WHERE Status=3").toInt(), 1);
    TTestResponder r;
    r.ExpectMessage(QStringLiteral("Wollen Sie wirklich alle sichtbaren Statusse ändern?"), mrYes);
    fertig->trigger();
    r.Verify();
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM historie WHERE Projekt_ID=? AND Status=3", {w.Ids().projNetzteil}).toInt(), 5);
    // The single device's entry is not in the project's list and keeps status 1, which shows that
    // the change covers the rows shown and not the whole table.
    EXPECT_EQ(w.Value("SELECT Status FROM historie WHERE ID=?", {h.hSingle}).toInt(), 1);
    // Controls switched off for the run through the rows must be switched on again, or the page
    // would stop following its dataset.
    EXPECT_FALSE(p->q->ControlsDisabled());
}

TEST_F(HistPage, NextRMANumberGoesIntoAnEntryWithoutOne)
{
    THistPage* p = ShowProjectHistory();
    // Without the format row the numbering starts from its default, which makes the expected
    // number RMA000001 whatever the workshop had stored.
    w.Value("DELETE FROM param WHERE ParNr=13");
    ASSERT_TRUE(p->q->Locate(QStringLiteral("ID"), h.hOffen));
    p->mnHistRMA->trigger();
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("RepNr"))->AsString(), QStringLiteral("RMA000001"));
    p->spSave->click();
    EXPECT_EQ(w.Value("SELECT RepNr FROM historie WHERE ID=?", {h.hOffen}).toString(), QStringLiteral("RMA000001"));
    // An entry that has a number keeps it, and the counter stays.
    ASSERT_TRUE(p->q->Locate(QStringLiteral("ID"), h.hBoth));
    p->mnHistRMA->trigger();
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("RepNr"))->AsString(), QStringLiteral("RMA000007"));
    // The first trigger took number 1. The second found a number in the entry and must not draw
    // one, so the counter still reads 1 and no gap appears.
    EXPECT_EQ(w.Value("SELECT ValInt FROM param WHERE ParNr=13").toInt(), 1);
}

TEST_F(HistPage, EntryFromAPositionAsksWhenOneExists)
{
    TProjPage* page = ShowTwinPage(m, ProjectTwin());
    page->Goto(w.Ids().projNetzteil);
    page->pgSub->setCurrentWidget(page->posTab);
    QApplication::processEvents();
    // The menu item works on the position the list stands on, and this one is already linked to
    // hOffen. That is what brings up the question.
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), w.Ids().posNetzteil));
    auto* item = m->findChild<QAction*>(QStringLiteral("mnPPosToHist"));
    ASSERT_NE(item, nullptr);
    THistPage* p = m->Devices->Hist1;
    {
        TTestResponder r;
        // Answering No means going to the existing entry: the history tab comes to the front, the
        // cursor stands on hOffen and nothing is inserted.
        r.ExpectMessage(QStringLiteral("Dieses Bauteil ist bereits in der Historie vermerkt"), mrNo);
        item->trigger();
        r.Verify();
    }
    EXPECT_EQ(page->pgSub->currentWidget(), m->Tab(QStringLiteral("tabPHistorie")));
    EXPECT_EQ(p->q->State(), dsBrowse);
    EXPECT_EQ(p->CurrentID(), h.hOffen);
    // The answer No has left the position tab, so the test returns to it before triggering the
    // item a second time.
    page->pgSub->setCurrentWidget(page->posTab);
    TTestResponder r;
    // Answering Yes starts a new entry in spite of the existing one, with the position, the
    // project link and the project's name already filled in. It is cancelled at the end, so
    // nothing is stored.
    r.ExpectMessage(QStringLiteral("Dieses Bauteil ist bereits in der Historie vermerkt"), mrYes);
    item->trigger();
    r.Verify();
    ASSERT_EQ(p->q->State(), dsInsert);
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("ProjektPos_ID"))->AsLargeInt(), w.Ids().posNetzteil);
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("Projekt_ID"))->AsLargeInt(), w.Ids().projNetzteil);
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("Projekt"))->AsString(), QStringLiteral("Netzteil 5V"));
    p->q->Cancel();
}

TEST_F(HistPage, SingleDeviceHistoryOpensForTheDeviceGiven)
{
    m->Devices->DoOpenHist3(h.single);
    THistPage* p = m->Devices->Hist3;
    ASSERT_TRUE(p->q->Active());
    // hBoth turns up here as well as in the project's history; hSingle is found only here. The sum
    // 5.5 covers exactly these two.
    EXPECT_EQ(Shown(p), (IdSet{h.hBoth, h.hSingle}));
    EXPECT_EQ(p->lbAufwandSum->text(), HistSumText(5.5));
    p->spNew->click();
    ASSERT_EQ(p->q->State(), dsInsert);
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("Projekteinzel_ID"))->AsLargeInt(), h.single);
    p->q->Cancel();
    // An id of 0 stands for no device. The dataset is closed then, so the entries of the device
    // shown before do not linger.
    m->Devices->DoOpenHist3(0);
    EXPECT_FALSE(p->q->Active());
}

TEST_F(HistPage, ANewEntryOfASingleDeviceNamesItsNumbersAndNoProject)
{
    QSqlQuery(w.DB().Handle())
        .exec(QStringLiteral("UPDATE projekteinzel SET SNr='S-1001', GNr='G-77' WHERE ID=%1").arg(h.single));
    m->Devices->DoOpenHist3(h.single);
    THistPage* p = m->Devices->Hist3;
    ASSERT_TRUE(p->q->Active());
    p->spNew->click();
    ASSERT_EQ(p->q->State(), dsInsert);
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("SNr"))->AsString(), QStringLiteral("S-1001"));
    EXPECT_EQ(p->q->FieldByName(QStringLiteral("GNr"))->AsString(), QStringLiteral("G-77"));
    // The name is the only field the test fills in; the device link and both numbers come from the
    // new button.
    p->q->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("Reparatur"));
    p->q->Post();
    const qint64 id = p->q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    ASSERT_GT(id, 0);
    // No project link: the entry belongs to the unit alone.
    EXPECT_TRUE(w.Value(QStringLiteral("SELECT Projekt_ID FROM historie WHERE ID=?"), {id}).isNull());
    // The number is stored with the entry itself and not just displayed from the device.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT SNr FROM historie WHERE ID=?"), {id}).toString(), QStringLiteral("S-1001"));
}

TEST_F(HistPage, ADoubleClickOnAVersionEditStampsTheProgramsVersion)
{
    // Only the history of the program itself gets its version.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE historie SET Version=NULL, FVersion=NULL WHERE ID=?"), {h.hOffen});
    THistPage* p = ShowProjectHistory();
    ASSERT_TRUE(p->q->Locate(QStringLiteral("ID"), h.hOffen));
    auto* version = m->findChild<TDBEdit*>(QStringLiteral("DBEdit54"));
    auto* finished = m->findChild<TDBEdit*>(QStringLiteral("DBEdit76"));
    ASSERT_NE(version, nullptr);
    ASSERT_NE(finished, nullptr);
    ASSERT_TRUE(version->isVisible());
    QTest::mouseDClick(version, Qt::LeftButton);
    EXPECT_FALSE(p->q->IsEditing()) << "the project is not the program";
    // The project is recognised by its name, so renaming it is enough to make the same double
    // click take effect.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE projekt SET Bezeichnung='Vanto' WHERE ID=?"), {w.Ids().projNetzteil});
    TProjPage* page = ShowTwinPage(m, ProjectTwin());
    // The rename went straight to the database. The loaded project list still holds the old name
    // until it is refreshed.
    page->List->q->Refresh();
    p = ShowProjectHistory();
    ASSERT_TRUE(p->q->Locate(QStringLiteral("ID"), h.hOffen));
    QTest::mouseDClick(version, Qt::LeftButton);
    QTest::mouseDClick(finished, Qt::LeftButton);
    // Both double clicks fall into one edit: the first one starts it and the second only adds its
    // field, so a single Post stores the two versions.
    ASSERT_TRUE(p->q->IsEditing());
    p->q->Post();
    const QString stamp = w.Value(QStringLiteral("SELECT Version FROM historie WHERE ID=?"), {h.hOffen}).toString();
    EXPECT_EQ(stamp, QStringLiteral("V") + QLatin1String(kProgramVersion));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT FVersion FROM historie WHERE ID=?"), {h.hOffen}).toString(), stamp);
    // A version already there stays.
    QTest::mouseDClick(version, Qt::LeftButton);
    // With a version already in the field the double click must not even start an edit, so the
    // stamp of an earlier program version cannot be overwritten by accident.
    EXPECT_FALSE(p->q->IsEditing());
}

TEST_F(HistPage, TheFaultCodeButtonsAskTheExtensionLibrary)
{
    // One button per history; hidden while no library offers the fault code.
    THistPage* p = ShowProjectHistory();
    // The suffixes of the object names do not follow the numbers of the pages: Hist has the 1 and
    // Hist1 has none. The pairs are therefore written out.
    const std::pair<THistPage*, const char*> buttons[] = {{m->Devices->Hist, "spGetErrorCode1"},
                                                          {m->Devices->Hist1, "spGetErrorCode"},
                                                          {m->Devices->Hist2, "spGetErrorCode2"},
                                                          {m->Devices->Hist3, "spGetErrorCode3"}};
    for (const auto& [hp, name] : buttons) {
        ASSERT_NE(hp->spGetErrorCode, nullptr);
        EXPECT_EQ(hp->spGetErrorCode->objectName(), QLatin1String(name));
        // isHidden asks whether the button itself was hidden. isVisible would be false as well for
        // a button on a tab that is not in front, and so would prove nothing for the pages in the
        // background.
        EXPECT_TRUE(hp->spGetErrorCode->isHidden()) << name;
    }
    // Declared ahead of the library's use and destroyed only at the end of the test, after the
    // unload below, so the directory outlasts the loaded library.
    TestTempDir dir;
    ASSERT_TRUE(UseTestExtLib(dir, VANTO_EXTLIB_FULL));
    ASSERT_TRUE(p->q->Locate(QStringLiteral("ID"), h.hOffen));
    p->q->Edit();
    TField* f = p->q->FieldByName(QStringLiteral("RepFehler"));
    // The field may be read-only for users. The lock is lifted just long enough to set up "E7" and
    // then put back as it was, so the click below meets the field in its usual state.
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetAsString(QStringLiteral("E7"));
    f->SetReadOnly(ro);
    p->q->Post();
    p->spGetErrorCode->click();
    EXPECT_EQ(f->AsString(), QStringLiteral("F-E7"));
    // The click came while the entry was only browsed, so it has to start the edit itself. The new
    // text reaches the table with this Post.
    p->q->Post();
    EXPECT_EQ(w.Value(QStringLiteral("SELECT RepFehler FROM historie WHERE ID=?"), {h.hOffen}).toString(), QStringLiteral("F-E7"));
    // The library, its file name and its function list are global. They are cleared so that later
    // tests in the same process start without a library again.
    ExtDllUnload(true);
    ExtDllFileName.clear();
    DLLFctList.Clear();
}

}  // namespace
