// The boxes page of the real main window offscreen on the workshop, driven
// through its controls.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopBoxes.h"
#include "support/WorkshopPictures.h"

#include "app/fMain.h"
#include "documents/TBildList.h"
#include "parts/PartsPage.h"
#include "db/AppContext.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "stock/PartStockPage.h"
#include "stock/StockPage.h"
#include "stock/uKiste.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Drives the boxes page through the controls of the real window and checks the outcome in the
// page's datasets and in the database. SetUp puts the extra boxes into the workshop, takes the
// window and shows the box tab. A test then moves with Goto, clicks or types, and reads back with
// SQL through w, so a value that merely looks right on screen does not pass. SQL written by a test
// bypasses the page's datasets, which is why a Refresh often follows it.
class StockPageTest : public ::testing::Test {
protected:
    // Declared first on purpose: id is a reference bound to w.Ids() while the fixture is
    // constructed, and m and s are borrowed pointers into the window that w hands out.
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TWorkshopBoxes b;
    TfrmMain* m = nullptr;
    TStockPage* s = nullptr;
    void SetUp() override
    {
        // The boxes are stored before the window is asked for, so the rows qKiste loads already
        // include them and the tests can go to them without a Refresh.
        b = AddWorkshopBoxes(w.DB(), id);
        m = w.Main();
        s = m->Stock;
        ASSERT_TRUE(s->qKiste.Active());
        m->pgMain->setCurrentWidget(s->tabKiste);
    }
    // Moves the page's own dataset, so contents, buttons and stock list follow as they would for a
    // user. False means the box is not among the loaded rows, for example because it was inserted
    // by SQL and no Refresh followed.
    bool Goto(qint64 box) { return s->qKiste.Locate("ID", box); }
    // Gives one "name@place" text per content row, in the order of the dataset; a row without a
    // place ends in "@". A closed dataset gives the same empty list as an open one without rows.
    // The walk leaves qKisteB behind its last row, so a test that needs a current content row must
    // locate it afterwards.
    QStringList Contents()
    {
        QStringList out;
        if (!s->qKisteB.Active()) return out;
        for (s->qKisteB.First(); !s->qKisteB.Eof(); s->qKisteB.Next())
            out << s->qKisteB.FieldByName("LBez")->AsString() + "@" + s->qKisteB.FieldByName("LagerNr")->AsString();
        return out;
    }
};

TEST_F(StockPageTest, TabShowsBoxesStatesAndContents)
{
    EXPECT_EQ(m->pgMain->tabText(m->pgMain->indexOf(s->tabKiste)), "Kiste - F7");
    ASSERT_TRUE(Goto(b.box12));
    // The index in spKStatus is not the stored number: button 0 stores 0, button 3 stores 7 and
    // button 4 stores 8.
    EXPECT_TRUE(s->spKStatus[3]->isChecked());  // P
    EXPECT_EQ(s->spKStatus[3]->toolTip(), QString::fromUtf8("Bestücker Kiste prüfen"));
    EXPECT_EQ(s->qKiste.FieldByName("Status")->DisplayText(), QString::fromUtf8("Bestücker Kiste prüfen"));
    EXPECT_FALSE(s->panKBauteil->isHidden());  // the box is being checked
    EXPECT_EQ(Contents(), QStringList{"BC547B@A3"});
    EXPECT_FALSE(s->spKDelete->isEnabled());

    ASSERT_TRUE(Goto(id.boxA2));
    EXPECT_TRUE(s->panKBauteil->isHidden());
    for (QToolButton* btn : s->spKStatus) EXPECT_FALSE(btn->isChecked());  // no state: none pressed
    // The comparison includes the order: the row without a place first, then F1, then the two rows
    // in F2 by name.
    EXPECT_EQ(Contents(), (QStringList{"1N4148 SOD-80@", "10k 0805 1%@F1", "BC847B@F2", "S1N4 SOD-80@F2"}));

    // A state without a button shows its number.
    WorkshopValue(w.DB(), "UPDATE kiste SET Status = 3 WHERE ID = ?", {id.boxA1});
    // The state was written past the dataset, so the loaded row still has the old one until this
    // re-read.
    s->qKiste.Refresh();
    ASSERT_TRUE(Goto(id.boxA1));
    EXPECT_EQ(s->qKiste.FieldByName("Status")->DisplayText(), "3");

    // The quick search finds part of a name, case ignored.
    QTest::keyClicks(s->edSchnellsucheKiste, "12");
    EXPECT_EQ(s->qKiste.FieldByName("ID")->AsLargeInt(), b.box12);
    // Without clearing, the next keys would be appended to "12" and search for "12kiste alt".
    s->edSchnellsucheKiste->clear();
    QTest::keyClicks(s->edSchnellsucheKiste, "kiste alt");
    EXPECT_EQ(s->qKiste.FieldByName("ID")->AsLargeInt(), b.boxAlt);
}

TEST_F(StockPageTest, BoxWithOnlyDeletedRowsIsNotDeletable)
{
    ASSERT_TRUE(Goto(b.boxAlt));
    EXPECT_TRUE(Contents().isEmpty());  // the deleted row is not listed
    EXPECT_FALSE(s->spKDelete->isEnabled());
    // An empty list is no proof that nothing refers to the box: this check also counts the row
    // that the contents leave out, and the disabled button agrees with it.
    EXPECT_TRUE(KisteHasStockRows(&w.DB(), b.boxAlt));
    // A delete started another way is refused without a question.
    TTestResponder r;
    // The responder has been told of no message, so a question here would fail the test; the
    // refusal has to come as EAbort alone.
    EXPECT_THROW(s->qKiste.Delete(), EAbort);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM kiste WHERE ID = ?", {b.boxAlt}).toInt(), 1);
}

TEST_F(StockPageTest, DeletingAnEmptyBoxKeepsNothingPointingAtIt)
{
    // A box emptied meanwhile elsewhere: its stock rows lose the box with a new change time.
    const qint64 empty = WorkshopInsert(w.DB(), "kiste", {{"Bezeichnung", "Leer"}});
    s->qKiste.Refresh();
    ASSERT_TRUE(Goto(empty));
    ASSERT_TRUE(s->spKDelete->isEnabled());
    // Inserted after the button was found enabled and without a Refresh, so the page still takes
    // the box for empty when the button is clicked. Inserted earlier, the row would have kept the
    // button disabled and the delete would never be reached.
    const qint64 row = WorkshopInsert(w.DB(), "bauteilkiste",
                                      {{"Bauteil_ID", id.part10k}, {"BauteilVariante_ID", id.var10k}, {"Kiste_ID", empty}, {"Menge", 4}});
    // An old change time makes a new stamp recognisable. The year-first form lets the string
    // comparison at the end order the times correctly.
    WorkshopValue(w.DB(), "UPDATE bauteilkiste SET AendDatum = '2001-01-01 00:00:00' WHERE ID = ?", {row});
    TTestResponder r;
    r.ExpectMessage("wirklich den Datensatz", mrYes);
    QTest::mouseClick(s->spKDelete, Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM kiste WHERE ID = ?", {empty}).toInt(), 0);
    // value(0) gives an empty list if the row was deleted along with the box, so the size is
    // asserted before the columns are indexed.
    const QVariantList kept = w.Rows("SELECT Kiste_ID, Menge, AendDatum FROM bauteilkiste WHERE ID = ?", {row}).value(0);
    ASSERT_EQ(kept.size(), 3);
    EXPECT_TRUE(kept[0].isNull());
    EXPECT_EQ(kept[1].toDouble(), 4);
    EXPECT_GT(kept[2].toString(), QString("2001-01-01 00:00:00"));
}

TEST_F(StockPageTest, NewBoxNeedsANameAndWarnsOfDuplicates)
{
    TTestResponder r;
    QTest::mouseClick(s->spKNew, Qt::LeftButton);
    ASSERT_EQ(s->qKiste.State(), dsInsert);
    EXPECT_TRUE(s->spKStatus[0]->isChecked());  // a new box is "Freigabe"
    EXPECT_EQ(s->qKiste.FieldByName("Status")->AsInteger(), 0);
    // Announced before the click, because the message is answered while the click is still being
    // handled.
    r.ExpectMessage("Bitte Kisten Bezeichnung eingeben!", mrOK);
    QTest::mouseClick(s->spKSave, Qt::LeftButton);
    // The refused save keeps the new row open, so the name typed next goes into this same row.
    EXPECT_EQ(s->qKiste.State(), dsInsert);

    s->dbedKisteBez->setFocus();
    QTest::keyClicks(s->dbedKisteBez, "Box 12");
    // Yes gives up the new row and moves to the stored box: the dataset is back in browse state on
    // box12, and the name still exists once in the table.
    r.ExpectMessage("Kiste existiert bereits", mrYes);  // jump to the stored one
    QTest::mouseClick(s->spKSave, Qt::LeftButton);
    EXPECT_EQ(s->qKiste.State(), dsBrowse);
    EXPECT_EQ(s->qKiste.FieldByName("ID")->AsLargeInt(), b.box12);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM kiste WHERE Bezeichnung = 'Box 12'").toInt(), 1);

    QTest::mouseClick(s->spKNew, Qt::LeftButton);
    s->dbedKisteBez->setFocus();
    QTest::keyClicks(s->dbedKisteBez, "Regal B");
    s->cboKisteLagerort->setFocus();
    QTest::keyClicks(s->cboKisteLagerort, "Werkstatt");
    QTest::mouseClick(s->spKSave, Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT Lagerort FROM kiste WHERE Bezeichnung = 'Regal B'").toString(), "Werkstatt");
    // findText gives -1 for a missing text; at least 1 also demands that the new place is not the
    // first entry of the choice.
    EXPECT_GE(s->cboKisteLagerort->findText("Werkstatt"), 1);
}

// A box renamed on its tab reads under its new name on the parts tab: in the
// stock rows of a variant and in the box choice of its stock page.
TEST_F(StockPageTest, RenamedBoxReadsNewOnThePartsTab)
{
    TPartsPage* p = m->Parts;
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    // The parts tab is shown before the rename so that its rows are loaded under the old name. If
    // it were opened for the first time afterwards, it would read the new name anyway and the test
    // would prove nothing.
    p->pgBauteil->setCurrentWidget(p->tabBKiste);
    ASSERT_TRUE(m->Lager->qBKiste->Active());
    ASSERT_TRUE(m->Lager->qBKiste->Locate("ID", id.stock1N4148A1));
    ASSERT_EQ(m->Lager->qBKiste->FieldByName("Kiste_ID")->DisplayText(), "Kiste A1");

    m->pgMain->setCurrentWidget(s->tabKiste);
    ASSERT_TRUE(Goto(id.boxA1));
    s->dbedKisteBez->setFocus();
    s->dbedKisteBez->selectAll();
    QTest::keyClicks(s->dbedKisteBez, "Fach Links");
    QTest::mouseClick(s->spKSave, Qt::LeftButton);
    ASSERT_EQ(w.Value("SELECT Bezeichnung FROM kiste WHERE ID = ?", {id.boxA1}).toString(), "Fach Links");

    // The box choice out of sight is read when it comes into view again.
    m->pgMain->setCurrentWidget(p->tabBauteil);
    QComboBox* boxes = m->Lager->cboKiste;
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->currentText(), "Fach Links");
    EXPECT_EQ(boxes->itemText(boxes->findData(id.boxA1)), "Fach Links");
    // The old name has to be gone, so the entry was replaced and not joined by a second one.
    EXPECT_EQ(boxes->findText("Kiste A1"), -1);
    EXPECT_EQ(m->Lager->qBKiste->FieldByName("Kiste_ID")->DisplayText(), "Fach Links");
}

TEST_F(StockPageTest, StatusButtonsSetTheBoxStatus)
{
    ASSERT_TRUE(Goto(id.boxA1));
    QTest::mouseClick(s->spKStatus[4], Qt::LeftButton);  // G
    QTest::mouseClick(s->spKSave, Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT Status FROM kiste WHERE ID = ?", {id.boxA1}).toInt(), 8);
}

// The box's stock list and the check of its contents, starting on "Box 12" (status 7).
class BoxCheckTest : public StockPageTest {
protected:
    // The base SetUp must run first: Goto needs the page pointer and the boxes it provides. A
    // fatal failure there does not stop this method by itself.
    void SetUp() override
    {
        StockPageTest::SetUp();
        ASSERT_TRUE(Goto(b.box12));
    }
    // Collects the IDs of the stock list in ascending order, so expected lists are written by ID
    // and say nothing about the order on screen.
    QList<qint64> ListIds()
    {
        QList<qint64> out;
        if (!s->qLagerKKiste.Active()) return out;
        const qint64 here = s->qLagerKKiste.FieldByName("ID")->AsLargeInt();
        for (s->qLagerKKiste.First(); !s->qLagerKKiste.Eof(); s->qLagerKKiste.Next())
            out << s->qLagerKKiste.FieldByName("ID")->AsLargeInt();
        // The walk moved the current row, on which the return button and the pictures depend, so
        // the row noted before is chosen again.
        s->qLagerKKiste.Locate("ID", here);
        std::sort(out.begin(), out.end());
        return out;
    }
    qint64 Current() { return s->qLagerKKiste.FieldByName("ID")->AsLargeInt(); }
    // Reads the stored row, not the page's copy: [0] is Menge, [1] MengeV, [2] Status. A deleted
    // row gives an empty list, which the tests use as proof of removal.
    QVariantList Row(qint64 stockId)
    {
        return w.Rows("SELECT Menge, MengeV, Status FROM bauteilkiste WHERE ID = ?", {stockId}).value(0);
    }
    // The bookings of one stock row, oldest first, so last() is the newest: [0] is the signed
    // change, [1] the quantity after it, [2] the project.
    QList<QVariantList> Journal(qint64 stockId)
    {
        return w.Rows("SELECT PMMenge, Menge, Projekt_ID FROM bauteilbewegung WHERE BauteilKiste_ID = ? ORDER BY ID",
                      {stockId});
    }
    // Types the quantity key by key, so the edit reacts as to a user and the button state is
    // updated. It books nothing; the test clicks spKKorr or calls its handler itself.
    void Count(const QString& text)
    {
        s->edKKorr->clear();
        QTest::keyClicks(s->edKKorr, text);
    }
};

TEST_F(BoxCheckTest, StockListFollowsTheBoxAndItsContents)
{
    EXPECT_FALSE(s->panKLager->isHidden());
    EXPECT_EQ(ListIds(), (QList<qint64>{id.stockBC547A1, b.stockBC547Box12}));
    EXPECT_EQ(Current(), b.stockBC547Box12);  // the row of the current box
    EXPECT_FALSE(s->spKOutBox->isEnabled());  // nothing to return to yet
    // A return needs a target other than the box's own row, so choosing the row in A1 is what
    // enables the button.
    ASSERT_TRUE(s->qLagerKKiste.Locate("ID", id.stockBC547A1));
    EXPECT_TRUE(s->spKOutBox->isEnabled());

    // Another box: the list shows its first content row's variant, on that box's row.
    ASSERT_TRUE(s->qKiste.Locate("ID", id.boxA2));
    // Three datasets hang together here: the box selects the contents, and the current content
    // row's variant selects the stock list. Changing the box lands on its first content row, the
    // 1N4148 without a place.
    ASSERT_EQ(s->qKisteB.FieldByName("BauteilVariante_ID")->AsLargeInt(), id.var1N4148SOD80);
    EXPECT_EQ(ListIds(), (QList<qint64>{id.stock1N4148A1, id.stock1N4148A2}));
    EXPECT_EQ(Current(), id.stock1N4148A2);
    // Moving within the contents is enough to change the list; the box stays the same.
    ASSERT_TRUE(s->qKisteB.Locate("BauteilVariante_ID", id.var10k));
    EXPECT_EQ(ListIds(), (QList<qint64>{b.stock10kF1, b.stockAltDeleted}));

    // A box without contents closes the list.
    ASSERT_TRUE(s->qKiste.Locate("ID", b.boxAlt));
    EXPECT_FALSE(s->qLagerKKiste.Active());
    EXPECT_TRUE(s->panKLager->isHidden());
}

TEST_F(BoxCheckTest, CountedQuantityWritesTheRowAndOneJournalRow)
{
    // The box belongs to a project as its assembly box: the journal carries it.
    WorkshopValue(w.DB(), "UPDATE projekt SET BKiste_ID = ? WHERE ID = ?", {b.box12, id.projLichtorgel});
    // No Refresh follows, so the page's loaded rows are older than these values, while the
    // expected results start from the MengeV 3 written here.
    WorkshopValue(w.DB(), "UPDATE bauteilkiste SET MengeV = 3, Status = 6 WHERE ID = ?", {b.stockBC547Box12});
    struct Case {
        const char* text;
        // menge and mengeV are what the row holds after the count; change is the signed difference
        // the journal gets.
        double menge, mengeV, change;
    };
    // Status 6 is released by the first count; MengeV follows the change, not below 0.
    const Case cases[] = {{"3", 3, 5, -2}, {"7,5", 7.5, 0.5, 4.5}, {"0", 0, 8, -7.5}};
    // The cases build on each other, so their order matters. From Menge 5 and MengeV 3, counting 3
    // changes by -2 and gives MengeV 3 + 2 = 5. Counting 7,5 changes by 4.5 and leaves 0.5.
    // Counting 0 changes by -7.5 and gives 8.
    int journalled = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Count(c.text);
        QTest::mouseClick(s->spKKorr, Qt::LeftButton);
        const QVariantList row = Row(b.stockBC547Box12);
        ASSERT_EQ(row.size(), 3);
        EXPECT_DOUBLE_EQ(row[0].toDouble(), c.menge);
        EXPECT_DOUBLE_EQ(row[1].toDouble(), c.mengeV);
        EXPECT_EQ(row[2].toInt(), 0);
        const auto j = Journal(b.stockBC547Box12);
        // Exactly one more row per count: a correction that booked twice would fail here even with
        // the right quantity.
        ASSERT_EQ(j.size(), ++journalled);
        EXPECT_DOUBLE_EQ(j.last()[0].toDouble(), c.change);
        EXPECT_DOUBLE_EQ(j.last()[1].toDouble(), c.menge);
        EXPECT_EQ(j.last()[2].toLongLong(), id.projLichtorgel);
        EXPECT_DOUBLE_EQ(s->qKisteB.FieldByName("Menge")->AsFloat(), c.menge);  // the contents follow
    }
}

TEST_F(BoxCheckTest, UnchangedCountWritesNothing)
{
    // The row already holds 5, so the difference is 0 and there is nothing to book.
    Count("5");
    EXPECT_FALSE(s->spKKorr->isEnabled());
    s->spKKorrClick();  // also when called past the button
    EXPECT_TRUE(Journal(b.stockBC547Box12).isEmpty());
}

TEST_F(BoxCheckTest, RemoveJournalsWhatLeftTheBox)
{
    QTest::mouseClick(s->spKDel, Qt::LeftButton);
    EXPECT_TRUE(Row(b.stockBC547Box12).isEmpty());
    // The journal keeps the ID of the deleted stock row, so its last booking can still be found:
    // -5, down to 0.
    const auto j = Journal(b.stockBC547Box12);
    ASSERT_EQ(j.size(), 1);
    EXPECT_DOUBLE_EQ(j[0][0].toDouble(), -5);
    EXPECT_DOUBLE_EQ(j[0][1].toDouble(), 0);
    EXPECT_TRUE(s->qKisteB.IsEmpty());
    EXPECT_FALSE(s->qLagerKKiste.Active());
    EXPECT_FALSE(s->spKDel->isEnabled());
}

TEST_F(BoxCheckTest, ReturnMovesTheBoxRowToTheChosenRow)
{
    // Set below the 5 that come back, so that the lower limit of MengeV is reached.
    WorkshopValue(w.DB(), "UPDATE bauteilkiste SET MengeV = 4 WHERE ID = ?", {id.stockBC547A1});
    const double before = Row(id.stockBC547A1).value(0).toDouble();
    ASSERT_TRUE(s->qLagerKKiste.Locate("ID", id.stockBC547A1));
    QTest::mouseClick(s->spKOutBox, Qt::LeftButton);

    const QVariantList target = Row(id.stockBC547A1);
    ASSERT_EQ(target.size(), 3);
    EXPECT_DOUBLE_EQ(target[0].toDouble(), before + 5);
    EXPECT_DOUBLE_EQ(target[1].toDouble(), 0);  // 4 - 5, not below 0
    // A return is journalled at both ends, +5 on the target row and -5 on the box's row, so the
    // two bookings cancel out. The emptied box row is then deleted.
    const auto in = Journal(id.stockBC547A1);
    ASSERT_EQ(in.size(), 1);
    EXPECT_DOUBLE_EQ(in[0][0].toDouble(), 5);
    EXPECT_DOUBLE_EQ(in[0][1].toDouble(), before + 5);
    const auto out = Journal(b.stockBC547Box12);
    ASSERT_EQ(out.size(), 1);
    EXPECT_DOUBLE_EQ(out[0][0].toDouble(), -5);
    EXPECT_DOUBLE_EQ(out[0][1].toDouble(), 0);
    EXPECT_TRUE(Row(b.stockBC547Box12).isEmpty());
    EXPECT_TRUE(s->qKisteB.IsEmpty());
}

TEST_F(BoxCheckTest, CheckStatusMarksTheBoxRowsOnlyWhenConfirmed)
{
    for (const TModalResult answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "yes" : "no");
        // Both rounds start from state 0. Otherwise the second would find the box already at 7
        // from the first, and the rows would not show which answer had marked them.
        WorkshopValue(w.DB(), "UPDATE bauteilkiste SET Status = 0 WHERE Kiste_ID = ?", {id.boxA2});
        WorkshopValue(w.DB(), "UPDATE kiste SET Status = 0 WHERE ID = ?", {id.boxA2});
        s->qKiste.Refresh();
        ASSERT_TRUE(s->qKiste.Locate("ID", id.boxA2));
        TTestResponder r;
        r.ExpectMessage("Menge Pr", answer);
        QTest::mouseClick(s->spKStatus[3], Qt::LeftButton);  // P
        QTest::mouseClick(s->spKSave, Qt::LeftButton);
        // The box gets its new state with either answer; the answer decides only about its rows,
        // four of them in A2.
        EXPECT_EQ(w.Value("SELECT Status FROM kiste WHERE ID = ?", {id.boxA2}).toInt(), 7);
        EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilkiste WHERE Kiste_ID = ? AND Status = 6", {id.boxA2}).toInt(),
                  answer == mrYes ? 4 : 0);
        // Rows of other boxes must stay unmarked. Rows without a box are not counted, since in SQL
        // a comparison with NULL is not true.
        EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilkiste WHERE Kiste_ID <> ? AND Status = 6", {id.boxA2}).toInt(), 0);
    }
}

TEST_F(BoxCheckTest, ReadOnlyModeOffersNoCorrection)
{
    m->stBarDblClick(0);  // the status bar's RW/RO switch
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    Count("2");
    EXPECT_FALSE(s->spKKorr->isEnabled());
    EXPECT_FALSE(s->spKDel->isEnabled());
    // Called past the disabled button, the dataset layer refuses the write.
    EXPECT_ANY_THROW(s->spKKorrClick());
    // The exception alone would not show that nothing was written first, so quantity and journal
    // are read from the database.
    EXPECT_EQ(Row(b.stockBC547Box12).value(0).toDouble(), 5);
    EXPECT_TRUE(Journal(b.stockBC547Box12).isEmpty());
    // The flag is reached through the free function AppContext() and is not part of this fixture,
    // so it is switched back for what runs next.
    m->stBarDblClick(0);
}

TEST_F(BoxCheckTest, StockListShowsThePicturesOfItsRowBoxVariantAndPart)
{
    const QByteArray png = workshop::Encode(workshop::DrawPicture(20, 20, Qt::red), "PNG");
    // Stores a new picture, links it to the row and returns its ID. The table name is put into the
    // text because SQL parameters can only stand for values. The image is the same for the four
    // calls, but the IDs differ, so a swapped order in the strip shows up.
    auto foto = [&](const char* table, qint64 rowId) {
        const qint64 f = workshop::AddFoto(&w.DB(), png, QStringLiteral("png"), 0);
        WorkshopValue(w.DB(), QStringLiteral("UPDATE %1 SET Foto_ID = ? WHERE ID = ?").arg(QLatin1String(table)), {f, rowId});
        return f;
    };
    const qint64 row = foto("bauteilkiste", b.stockBC547Box12), box = foto("kiste", b.box12),
                 variant = foto("bauteilvariante", id.varBC547B), part = foto("bauteil", id.partBC547);
    WorkshopValue(w.DB(), "UPDATE bauteilkiste SET LagerPosY = 3 WHERE ID = ?", {b.stockBC547Box12});  // X is 2
    s->qLagerKKiste.Refresh();
    ASSERT_TRUE(s->qLagerKKiste.Locate("ID", b.stockBC547Box12));
    TBildList* strip = s->BildKKiste;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(s->panKKisteBild->objectName(), QStringLiteral("panKKisteBild"));
    EXPECT_EQ((QList<qint64>{strip->FotoID, strip->FotoID2, strip->FotoID3, strip->FotoID4}),
              (QList<qint64>{row, box, variant, part}));
    EXPECT_EQ(strip->Part.Side, 1);
    // The stored place counts from 1 and the strip from 0: X 2 becomes 1 and Y 3 becomes 2.
    EXPECT_EQ(strip->Part.X, 1);  // 0-based
    EXPECT_EQ(strip->Part.Y, 2);
    // Called directly because no event loop runs here to fire the timer.
    strip->OnTimer();  // the load the strip's timer would run
    EXPECT_EQ(strip->TileCount(), 4);

    // The row in A1 has no place and no picture of its own; the box's is A1's (none).
    ASSERT_TRUE(s->qLagerKKiste.Locate("ID", id.stockBC547A1));
    EXPECT_EQ((QList<qint64>{strip->FotoID, strip->FotoID2, strip->FotoID3, strip->FotoID4}),
              (QList<qint64>{0, 0, variant, part}));
    // Side -1 stands for a row without a place, so nothing of the previous row's 1/2 may remain in
    // use.
    EXPECT_EQ(strip->Part.Side, -1);

    // A box without contents leaves the strip empty.
    ASSERT_TRUE(Goto(b.boxAlt));
    EXPECT_EQ((QList<qint64>{strip->FotoID, strip->FotoID2, strip->FotoID3, strip->FotoID4}), (QList<qint64>{0, 0, 0, 0}));
}

TEST_F(BoxCheckTest, DoubleClickOnTheStockListShowsTheRowOnTheStockPage)
{
    ASSERT_TRUE(s->qLagerKKiste.Locate("ID", id.stockBC547A1));
    // RecNo counts from 1 and the model's rows from 0. visualRect is in viewport coordinates, so
    // the double click has to go to the viewport and not to the grid.
    const QRect row = s->grdKKiste->visualRect(s->grdKKiste->model()->index(s->qLagerKKiste.RecNo() - 1, 0));
    QTest::mouseDClick(s->grdKKiste->viewport(), Qt::LeftButton, {}, row.center());
    TPartsPage* p = m->Parts;
    EXPECT_EQ(m->pgMain->currentWidget(), p->tabBauteil);
    EXPECT_EQ(p->pgBauteil->currentWidget(), p->tabBKiste);
    EXPECT_EQ(p->qBVari->FieldByName("ID")->AsLargeInt(), id.varBC547B);
    EXPECT_EQ(m->Lager->qBKiste->FieldByName("ID")->AsLargeInt(), id.stockBC547A1);
}

TEST_F(StockPageTest, ManualButtonsFollowTheBoxAndReadOnlyMode)
{
    WorkshopValue(w.DB(), "UPDATE kiste SET Handbuch = 'handbuch/a2.pdf' WHERE ID = ?", {id.boxA2});
    s->qKiste.Refresh();
    ASSERT_NE(s->spHandbuch7, nullptr);
    EXPECT_EQ(s->spHandbuch7Exec->objectName(), QStringLiteral("spHandbuch7Exec"));
    ASSERT_TRUE(Goto(id.boxA2));
    // Opening needs a stored path, which A2 has and A1 lacks; the other button depends on write
    // access instead and stays enabled for both.
    EXPECT_TRUE(s->spHandbuch7Exec->isEnabled());
    EXPECT_TRUE(s->spHandbuch7->isEnabled());
    ASSERT_TRUE(Goto(id.boxA1));
    EXPECT_FALSE(s->spHandbuch7Exec->isEnabled());
    EXPECT_TRUE(s->spHandbuch7->isEnabled());
    AppContext().ReadOnlyMode = true;
    // Setting the flag directly tells nobody, so the page has to be notified before its buttons
    // can follow.
    s->ReadOnlyChanged();
    EXPECT_FALSE(s->spHandbuch7->isEnabled());
    AppContext().ReadOnlyMode = false;
    s->ReadOnlyChanged();
    EXPECT_TRUE(s->spHandbuch7->isEnabled());
}

}  // namespace
