// The 2048 game: moves step by step, the end of the game, the form driven by
// its keys and timer, and the best score in param row 101 on a real database.
#include "db/AppContext.h"
#include "extras/ExtrasPage.h"
#include "extras/f2048.h"
#include "extras/u2048.h"
#include "support/Workshop.h"
#include "app/fMain.h"
#include "common/uErrMessages_LogSink.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The program's generic before-post (GUID and change time), as the main window installs it.
struct GenericHandlers {
    // The handlers are set for the whole program, so the constructor and destructor tie them to
    // one test's scope. The object is declared after the workshop there, which makes it go first,
    // and later tests start without handlers.
    GenericHandlers() { InstallGenericQueryHandlers(); }
    ~GenericHandlers() { SetGenericQueryHandlers({}); }
};

// The top row set, the rest empty.
T2048Board Row(std::array<int, 4> row)
{
    // Cells holds the board row by row, so the cell of row r and column c is r * 4 + c. Filling 0
    // to 3 sets the top row, and a fresh board brings its default score with it.
    T2048Board b;
    for (int c = 0; c < 4; ++c) b.Cells[size_t(c)] = row[size_t(c)];
    return b;
}
std::array<int, 4> TopRow(const T2048Board& b) { return {b.Cells[0], b.Cells[1], b.Cells[2], b.Cells[3]}; }

TEST(Game2048, MovesMergeOncePerTile)
{
    // Direction 0 moves left, 2 right. The points are the sum of the tiles made by merging: 4 4 8
    // 8 gives 8 + 16 = 24. Four equal tiles become 4 4 and not 8, because a tile just merged does
    // not merge again in the same move. For the same reason 2 2 4 0 to the right ends as 4 4 with
    // 4 points.
    struct Case {
        std::array<int, 4> row;
        int dir;
        std::array<int, 4> expected;
        int points;
    } cases[] = {
        {{2, 2, 2, 2}, 0, {4, 4, 0, 0}, 8},
        {{4, 4, 8, 8}, 0, {8, 16, 0, 0}, 24},
        {{4, 0, 0, 4}, 0, {8, 0, 0, 0}, 8},
        {{2, 2, 2, 2}, 2, {0, 0, 4, 4}, 8},
        {{2, 2, 4, 0}, 2, {0, 0, 4, 4}, 4},
        {{2, 4, 8, 16}, 0, {2, 4, 8, 16}, 0},
    };
    for (const Case& c : cases) {
        T2048Board b = Row(c.row);
        const bool moved = RunMove(b, c.dir);
        EXPECT_EQ(TopRow(b), c.expected) << c.row[0] << c.row[1] << c.row[2] << c.row[3] << " dir " << c.dir;
        EXPECT_EQ(b.Score, c.points);
        // The return value tells whether the board changed. Points imply a change; the comparison
        // of the rows would cover a slide without a merge. The last row of the table can do
        // neither and must report false.
        EXPECT_EQ(moved, c.points > 0 || c.row != c.expected);
    }
}

TEST(Game2048, StepsMoveOneCellAndColumnsWork)
{
    // The right-hand 4 has three cells to go: one step puts it in cell 2, the next in cell 1, and
    // the third merges it into cell 0 as 8. Hence three calls return true and the fourth, with
    // nothing left to move, returns false.
    T2048Board b = Row({4, 0, 0, 4});
    b.StepPending = false;
    EXPECT_TRUE(CalcMove(b, 0));
    EXPECT_EQ(TopRow(b), (std::array<int, 4>{4, 0, 4, 0}));  // one cell per step
    EXPECT_TRUE(CalcMove(b, 0));
    EXPECT_TRUE(CalcMove(b, 0));
    EXPECT_EQ(TopRow(b), (std::array<int, 4>{8, 0, 0, 0}));
    EXPECT_FALSE(CalcMove(b, 0));

    T2048Board col;
    // Cells 0, 4, 8 and 12 form the left column, from top to bottom 2 2 4 4. Moving down pairs
    // from the bottom edge: 4 + 4 lands in cell 12 and 2 + 2 in cell 8.
    col.Cells = {2, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0};
    RunMove(col, 3);  // down
    EXPECT_EQ(col.Cells[8], 4);
    EXPECT_EQ(col.Cells[12], 8);
    // Tiles are not negative, so a sum of 0 proves that both upper cells are empty.
    EXPECT_EQ(col.Cells[0] + col.Cells[4], 0);
}

TEST(Game2048, GameOverNeedsFullBoardWithoutPairs)
{
    // A chequered board of 2 and 4: no cell equals a neighbour in its row or column, so a full
    // board leaves no move. Setting cell 15 to 4 makes it equal to cell 14 on its left and also to
    // cell 11 above it.
    std::array<int, 16> full{2, 4, 2, 4, 4, 2, 4, 2, 2, 4, 2, 4, 4, 2, 4, 2};
    EXPECT_TRUE(GameOver(full));
    full[15] = 4;  // an equal pair beside 4 in the bottom row
    EXPECT_FALSE(GameOver(full));
    // A single empty cell keeps the game going, even though no two neighbours are equal.
    full[15] = 0;
    EXPECT_FALSE(GameOver(full));
}

TEST(Game2048, FormPlaysThroughKeysAndTimer)
{
    // The page's widget and the info widget are children of this one, so Qt deletes them with it
    // when the test ends, also after a failed ASSERT.
    auto owner = std::make_unique<QWidget>();
    auto* page = new TExtrasPage(new QWidget(owner.get()), nullptr, nullptr, owner.get());
    auto* info = new QWidget(owner.get());
    page->BuildInfoTools(info);
    QTest::mouseClick(page->btn2048, Qt::LeftButton);
    Tfrm2048* g = page->frm2048;
    ASSERT_NE(g, nullptr);
    // The Start button shows its whole caption inside the form.
    EXPECT_TRUE(g->rect().contains(g->btnStart->geometry()));
    EXPECT_GE(g->btnStart->width(), g->btnStart->sizeHint().width());
    EXPECT_GE(g->btnStart->height(), g->btnStart->sizeHint().height());
    int tiles = 0;
    for (int v : g->Board.Cells) tiles += v != 0;
    EXPECT_EQ(tiles, 2);  // a new game holds two tiles

    // A fixed board; new tiles go to the first free cell counted on from a counter.
    int k = 0;
    // Replaces chance by 0, 1, 2 and so on, each modulo n, which makes the place and value of new
    // tiles repeatable. It is set after the form has dealt its two opening tiles, so their places
    // stay random and only their number is checked above.
    g->Random = [&k](int n) { return k++ % n; };
    // Calls the timer's handler directly instead of waiting for real time. The limit of 100 turns
    // an animation that does not end into a failed check rather than a hanging test.
    for (int i = 0; i < 100 && g->tmr->isActive(); ++i) g->tmrTimer();  // the new tiles grow in
    ASSERT_FALSE(g->tmr->isActive());
    // Row() returns a fresh board, so the score counts from its default again and the 16 checked
    // below comes from the next two moves alone.
    g->Board = Row({2, 2, 2, 2});
    g->SetFieldColor();
    // The key press itself already does the first step: the second 2 merges into the first, and
    // the other two each move one cell to the left.
    QTest::keyClick(g, Qt::Key_Left);
    EXPECT_EQ(TopRow(g->Board), (std::array<int, 4>{4, 2, 2, 0}));  // one step per tick
    QTest::keyClick(g, Qt::Key_Right);  // waits behind the running move
    for (int i = 0; i < 100 && g->tmr->isActive(); ++i) g->tmrTimer();
    EXPECT_FALSE(g->tmr->isActive());
    // Left: 4 4, a new 2 in cell 2; right: 0 0 8 2, a new tile below.
    EXPECT_EQ(TopRow(g->Board), (std::array<int, 4>{0, 0, 8, 2}));
    // Cells 0 and 1 are free after the move to the right, yet the tile lands in cell 4, since the
    // search for a free cell starts from the counter's value and not from cell 0.
    EXPECT_EQ(g->Board.Cells[4], 2);
    EXPECT_EQ(g->pan[2]->text(), QStringLiteral("8"));
    // Two moves at 8 points each: 2 + 2 twice to the left, then 4 + 4 to the right. The best score
    // follows during play because it was lower.
    EXPECT_EQ(g->lbScore->text(), QStringLiteral("16"));
    EXPECT_EQ(g->lbScoreMax->text(), QStringLiteral("16"));
    EXPECT_FALSE(g->panEnde->isVisible());
}

TEST(Game2048, BestScoreInParamRow)
{
    TWorkshop w;
    GenericHandlers handlers;
    // Without a row 101 the best score reads as 0, so a first positive score is stored.
    EXPECT_EQ(Read2048Best(&w.DB()), 0);
    EXPECT_TRUE(Save2048Best(&w.DB(), 120, QStringLiteral("anna")));
    EXPECT_FALSE(Save2048Best(&w.DB(), 100, QStringLiteral("bert")));  // below the stored one: nothing written
    EXPECT_TRUE(Save2048Best(&w.DB(), 300, QStringLiteral("bert")));
    QString player;
    EXPECT_EQ(Read2048Best(&w.DB(), &player), 300);
    EXPECT_EQ(player, QStringLiteral("bert"));
    // The memo keeps the history with the newest entry first, separated by CR LF. The refused 100
    // left no trace in it.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValMemo FROM param WHERE ParNr=101")).toString(), QStringLiteral("300 bert\r\n120 anna"));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ParName FROM param WHERE ParNr=101")).toString(), QStringLiteral("Spiel2048"));
    // The second successful save changed the existing row instead of adding another.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM param WHERE ParNr=101")).toInt(), 1);
    // Posted through a dataset: the row carries its GUID and change time.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT IDGUID FROM param WHERE ParNr=101")).toString().size(), 38);
    EXPECT_FALSE(w.Value(QStringLiteral("SELECT AendDatum FROM param WHERE ParNr=101")).isNull());
}

TEST(Game2048, ClosingTheFormStoresABetterScore)
{
    TWorkshop w;
    // The stored player name comes from this variable. It is set before the form exists, so the
    // check for "tester" does not depend on the account running the tests.
    qputenv("USER", "tester");
    Save2048Best(&w.DB(), 4, QStringLiteral("anna"));
    auto g = std::make_unique<Tfrm2048>(nullptr, &w.DB());
    EXPECT_EQ(g->lbScoreMax->text(), QStringLiteral("4"));
    EXPECT_EQ(g->lbScoreMax->toolTip(), QStringLiteral("anna"));
    g->show();
    for (int i = 0; i < 100 && g->tmr->isActive(); ++i) g->tmrTimer();
    // To the left this gives 8 + 4 = 12 points, enough to beat the stored 4.
    g->Board = Row({4, 4, 2, 2});
    QTest::keyClick(g.get(), Qt::Key_Left);
    for (int i = 0; i < 100 && g->tmr->isActive(); ++i) g->tmrTimer();
    EXPECT_EQ(g->lbScoreMax->text(), QStringLiteral("12"));
    // Closing is what writes the score. Until then the 12 stands in the form's label, while the
    // database still holds the 4 of "anna".
    g->close();
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=101")).toInt(), 12);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValText FROM param WHERE ParNr=101")).toString(), QStringLiteral("tester"));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValMemo FROM param WHERE ParNr=101")).toString(), QStringLiteral("12 tester\r\n4 anna"));
}

TEST(Game2048, InReadOnlyModeTheGameIsPlayedAndNothingIsWritten)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    ASSERT_TRUE(m->StartComplete);
    // A double click on the first status panel switches the main window to read-only mode. The
    // ASSERT below stops the test if that did not happen, since the later checks would then prove
    // nothing.
    QTest::mouseDClick(m->stBarPanel0, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabExtras")));
    m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraInfo")));
    auto* button = m->findChild<QPushButton*>(QStringLiteral("btn2048"));
    ASSERT_NE(button, nullptr);
    // Flushing first brings pending lines into the model, so the count taken next marks exactly
    // where the game's own log lines begin.
    m->LogSink->Flush();
    const int logFrom = m->LogSink->Model()->Count();
    QTest::mouseClick(button, Qt::LeftButton);
    auto* game = m->findChild<Tfrm2048*>();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->isVisible());
    for (int i = 0; i < 100 && game->tmr->isActive(); ++i) game->tmrTimer();
    game->Board = Row({4, 4, 2, 2});
    QTest::keyClick(game, Qt::Key_Left);
    for (int i = 0; i < 100 && game->tmr->isActive(); ++i) game->tmrTimer();
    // The best score on screen still rises from play, although closing the form may not store it.
    EXPECT_EQ(game->lbScoreMax->text(), QStringLiteral("12"));
    game->close();
    QApplication::processEvents();
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM param WHERE ParNr=101")).toInt(), 0);
    m->LogSink->Flush();
    // Looks through the lines added since the game was opened: the skipped save must not show up
    // as an error either.
    for (int i = logFrom; i < m->LogSink->Model()->Count(); ++i) {
        const QString line = m->LogSink->Model()->Line(i);
        EXPECT_FALSE(line.contains(QLatin1String(" E: ")) || line.contains(QLatin1String("ErrRaise"))) << line.toStdString();
    }
}

}  // namespace
