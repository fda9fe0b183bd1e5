// The boxes page of the real main window offscreen on the workshop, driven
// through its controls.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopBoxes.h"

#include "app/fMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "stock/StockPage.h"
#include "stock/uKiste.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class StockPageTest : public ::testing::Test {
protected:
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TWorkshopBoxes b;
    TfrmMain* m = nullptr;
    TStockPage* s = nullptr;
    void SetUp() override
    {
        b = AddWorkshopBoxes(w.DB(), id);
        m = w.Main();
        s = m->Stock;
        ASSERT_TRUE(s->qKiste.Active());
        m->pgMain->setCurrentWidget(s->tabKiste);
    }
    bool Goto(qint64 box) { return s->qKiste.Locate("ID", box); }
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
    EXPECT_TRUE(s->spKStatus[3]->isChecked());  // P
    EXPECT_EQ(s->spKStatus[3]->toolTip(), QString::fromUtf8("Bestücker Kiste prüfen"));
    EXPECT_EQ(s->qKiste.FieldByName("Status")->DisplayText(), QString::fromUtf8("Bestücker Kiste prüfen"));
    EXPECT_FALSE(s->panKBauteil->isHidden());  // the box is being checked
    EXPECT_EQ(Contents(), QStringList{"BC547B@A3"});
    EXPECT_FALSE(s->spKDelete->isEnabled());

    ASSERT_TRUE(Goto(id.boxA2));
    EXPECT_TRUE(s->panKBauteil->isHidden());
    for (QToolButton* btn : s->spKStatus) EXPECT_FALSE(btn->isChecked());  // no state: none pressed
    EXPECT_EQ(Contents(), (QStringList{"1N4148 SOD-80@", "10k 0805 1%@F1", "BC847B@F2", "S1N4 SOD-80@F2"}));

    // A state without a button shows its number.
    WorkshopValue(w.DB(), "UPDATE kiste SET Status = 3 WHERE ID = ?", {id.boxA1});
    s->qKiste.Refresh();
    ASSERT_TRUE(Goto(id.boxA1));
    EXPECT_EQ(s->qKiste.FieldByName("Status")->DisplayText(), "3");

    // The quick search finds part of a name, case ignored.
    QTest::keyClicks(s->edSchnellsucheKiste, "12");
    EXPECT_EQ(s->qKiste.FieldByName("ID")->AsLargeInt(), b.box12);
    s->edSchnellsucheKiste->clear();
    QTest::keyClicks(s->edSchnellsucheKiste, "kiste alt");
    EXPECT_EQ(s->qKiste.FieldByName("ID")->AsLargeInt(), b.boxAlt);
}

TEST_F(StockPageTest, BoxWithOnlyDeletedRowsIsNotDeletable)
{
    ASSERT_TRUE(Goto(b.boxAlt));
    EXPECT_TRUE(Contents().isEmpty());  // the deleted row is not listed
    EXPECT_FALSE(s->spKDelete->isEnabled());
    EXPECT_TRUE(KisteHasStockRows(&w.DB(), b.boxAlt));
    // A delete started another way is refused without a question.
    TTestResponder r;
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
    const qint64 row = WorkshopInsert(w.DB(), "bauteilkiste",
                                      {{"Bauteil_ID", id.part10k}, {"BauteilVariante_ID", id.var10k}, {"Kiste_ID", empty}, {"Menge", 4}});
    WorkshopValue(w.DB(), "UPDATE bauteilkiste SET AendDatum = '2001-01-01 00:00:00' WHERE ID = ?", {row});
    TTestResponder r;
    r.ExpectMessage("wirklich den Datensatz", mrYes);
    QTest::mouseClick(s->spKDelete, Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM kiste WHERE ID = ?", {empty}).toInt(), 0);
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
    r.ExpectMessage("Bitte Kisten Bezeichnung eingeben!", mrOK);
    QTest::mouseClick(s->spKSave, Qt::LeftButton);
    EXPECT_EQ(s->qKiste.State(), dsInsert);

    s->dbedKisteBez->setFocus();
    QTest::keyClicks(s->dbedKisteBez, "Box 12");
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
    EXPECT_GE(s->cboKisteLagerort->findText("Werkstatt"), 1);
}

TEST_F(StockPageTest, StatusButtonsSetTheBoxStatus)
{
    ASSERT_TRUE(Goto(id.boxA1));
    QTest::mouseClick(s->spKStatus[4], Qt::LeftButton);  // G
    QTest::mouseClick(s->spKSave, Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT Status FROM kiste WHERE ID = ?", {id.boxA1}).toInt(), 8);
}

}  // namespace

