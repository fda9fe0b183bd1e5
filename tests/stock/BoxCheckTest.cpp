// The box's stock list and the check of a box's contents on the boxes page of
// the real main window, offscreen on the workshop, driven through its controls.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopBoxes.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Field.h"
#include "stock/StockPage.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Drives the boxes page through its controls and compares what it stores with what it shows. SetUp
// adds the extra boxes before it asks for the window, then puts the page on box12, whose one
// content row holds 5 pieces; the tests count on that start. From there one choice leads to the
// next: the box in qKiste gives the contents in qKisteB, and the content row gives its variant's
// stock rows in qLagerKKiste. Row and Journal read the database through w, so a stored result is
// checked apart from the page's own display.
class BoxCheckTest : public ::testing::Test {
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
        m->pgMain->setCurrentWidget(s->tabKiste);
        ASSERT_TRUE(s->qKiste.Locate("ID", b.box12));
    }
    // Walking the list moves its cursor, and the page's buttons depend on the current row, so that
    // row is found again afterwards. The ids are sorted to keep a comparison free of the list's
    // own order. A closed list gives an empty result.
    QList<qint64> ListIds()
    {
        QList<qint64> out;
        if (!s->qLagerKKiste.Active()) return out;
        const qint64 here = s->qLagerKKiste.FieldByName("ID")->AsLargeInt();
        for (s->qLagerKKiste.First(); !s->qLagerKKiste.Eof(); s->qLagerKKiste.Next())
            out << s->qLagerKKiste.FieldByName("ID")->AsLargeInt();
        s->qLagerKKiste.Locate("ID", here);
        std::sort(out.begin(), out.end());
        return out;
    }
    qint64 Current() { return s->qLagerKKiste.FieldByName("ID")->AsLargeInt(); }
    // value(0) on no rows gives an empty list, so isEmpty() on the result means that the stock row
    // is gone.
    QVariantList Row(qint64 stockId)
    {
        return w.Rows("SELECT Menge, MengeV, Status FROM bauteilkiste WHERE ID = ?", {stockId}).value(0);
    }
    // Ordered by ID, so last() is the newest booking. The columns are the change, the quantity
    // after it and the project.
    QList<QVariantList> Journal(qint64 stockId)
    {
        return w.Rows("SELECT PMMenge, Menge, Projekt_ID FROM bauteilbewegung WHERE BauteilKiste_ID = ? ORDER BY ID",
                      {stockId});
    }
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
    // The button needs a row other than the box's own as the place to return to.
    ASSERT_TRUE(s->qLagerKKiste.Locate("ID", id.stockBC547A1));
    EXPECT_TRUE(s->spKOutBox->isEnabled());

    // Another box: the list shows its first content row's variant, on that box's row.
    ASSERT_TRUE(s->qKiste.Locate("ID", id.boxA2));
    ASSERT_EQ(s->qKisteB.FieldByName("BauteilVariante_ID")->AsLargeInt(), id.var1N4148SOD80);
    EXPECT_EQ(ListIds(), (QList<qint64>{id.stock1N4148A1, id.stock1N4148A2}));
    EXPECT_EQ(Current(), id.stock1N4148A2);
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
    WorkshopValue(w.DB(), "UPDATE bauteilkiste SET MengeV = 3, Status = 6 WHERE ID = ?", {b.stockBC547Box12});
    // Each count starts from the one before: 5 to 3 is -2, so MengeV goes from 3 to 5; 3 to 7.5 is
    // +4.5, so 5 becomes 0.5; 7.5 to 0 is -7.5, so 0.5 becomes 8. The comma in the second text is
    // the decimal sign of the entry field.
    struct Case {
        const char* text;
        double menge, mengeV, change;
    };
    // Status 6 is released by the first count; MengeV follows the change, not below 0.
    const Case cases[] = {{"3", 3, 5, -2}, {"7,5", 7.5, 0.5, 4.5}, {"0", 0, 8, -7.5}};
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
        // The expected number grows with the check itself: one more journal row per click, neither
        // none nor two.
        ASSERT_EQ(j.size(), ++journalled);
        EXPECT_DOUBLE_EQ(j.last()[0].toDouble(), c.change);
        EXPECT_DOUBLE_EQ(j.last()[1].toDouble(), c.menge);
        EXPECT_EQ(j.last()[2].toLongLong(), id.projLichtorgel);
        EXPECT_DOUBLE_EQ(s->qKisteB.FieldByName("Menge")->AsFloat(), c.menge);  // the contents follow
    }
}

TEST_F(BoxCheckTest, UnchangedCountWritesNothing)
{
    // 5 is what the row already holds, so there is no change to book.
    Count("5");
    EXPECT_FALSE(s->spKKorr->isEnabled());
    s->spKKorrClick();  // also when called past the button
    EXPECT_TRUE(Journal(b.stockBC547Box12).isEmpty());
}

TEST_F(BoxCheckTest, RemoveJournalsWhatLeftTheBox)
{
    QTest::mouseClick(s->spKDel, Qt::LeftButton);
    EXPECT_TRUE(Row(b.stockBC547Box12).isEmpty());
    // The journal keeps the id of the removed row, so its last booking can still be found: -5
    // pieces, 0 left.
    const auto j = Journal(b.stockBC547Box12);
    ASSERT_EQ(j.size(), 1);
    EXPECT_DOUBLE_EQ(j[0][0].toDouble(), -5);
    EXPECT_DOUBLE_EQ(j[0][1].toDouble(), 0);
    // This was the box's one content row, so the contents are empty and the stock list that hangs
    // on them closes.
    EXPECT_TRUE(s->qKisteB.IsEmpty());
    EXPECT_FALSE(s->qLagerKKiste.Active());
    EXPECT_FALSE(s->spKDel->isEnabled());
}

TEST_F(BoxCheckTest, ReturnMovesTheBoxRowToTheChosenRow)
{
    // 4 is less than the 5 pieces that come back, so that the limit at 0 is reached.
    WorkshopValue(w.DB(), "UPDATE bauteilkiste SET MengeV = 4 WHERE ID = ?", {id.stockBC547A1});
    const double before = Row(id.stockBC547A1).value(0).toDouble();
    ASSERT_TRUE(s->qLagerKKiste.Locate("ID", id.stockBC547A1));
    QTest::mouseClick(s->spKOutBox, Qt::LeftButton);

    const QVariantList target = Row(id.stockBC547A1);
    ASSERT_EQ(target.size(), 3);
    EXPECT_DOUBLE_EQ(target[0].toDouble(), before + 5);
    EXPECT_DOUBLE_EQ(target[1].toDouble(), 0);  // 4 - 5, not below 0
    // The move is journalled on both stock rows, +5 here and -5 on the box's row, so the changes
    // add up to nothing.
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
        // Both rounds use the same box, so the statuses are set back first; they are written past
        // the page, which therefore has to refresh.
        WorkshopValue(w.DB(), "UPDATE bauteilkiste SET Status = 0 WHERE Kiste_ID = ?", {id.boxA2});
        WorkshopValue(w.DB(), "UPDATE kiste SET Status = 0 WHERE ID = ?", {id.boxA2});
        s->qKiste.Refresh();
        ASSERT_TRUE(s->qKiste.Locate("ID", id.boxA2));
        TTestResponder r;
        r.ExpectMessage("Menge Pr", answer);
        QTest::mouseClick(s->spKStatus[3], Qt::LeftButton);  // P
        QTest::mouseClick(s->spKSave, Qt::LeftButton);
        // The box keeps its new status with either answer; the answer decides only about its four
        // content rows.
        EXPECT_EQ(w.Value("SELECT Status FROM kiste WHERE ID = ?", {id.boxA2}).toInt(), 7);
        EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilkiste WHERE Kiste_ID = ? AND Status = 6", {id.boxA2}).toInt(),
                  answer == mrYes ? 4 : 0);
        EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilkiste WHERE Kiste_ID <> ? AND Status = 6", {id.boxA2}).toInt(), 0);
    }
}

TEST_F(BoxCheckTest, ReadOnlyModeOffersNoCorrection)
{
    // The mode is held in AppContext(), outside the fixture, so the second double click at the end
    // puts it back for whatever runs next.
    m->stBarDblClick(0);  // the status bar's RW/RO switch
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    Count("2");
    EXPECT_FALSE(s->spKKorr->isEnabled());
    EXPECT_FALSE(s->spKDel->isEnabled());
    // Called past the disabled button, the dataset layer refuses the write.
    EXPECT_ANY_THROW(s->spKKorrClick());
    EXPECT_EQ(Row(b.stockBC547Box12).value(0).toDouble(), 5);
    EXPECT_TRUE(Journal(b.stockBC547Box12).isEmpty());
    m->stBarDblClick(0);
}

}  // namespace
