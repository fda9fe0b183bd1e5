// Peg solitaire: the board's holes and jumps, a game played through the
// window's hole buttons and keys, and the best result in param row 102.
#include "extras/ExtrasPage.h"
#include "extras/fSpielP.h"
#include "extras/uSpielP.h"
#include "db/QueryFactory.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The program's generic before-post (GUID and change time), as the main window installs it.
struct SpielGenericHandlers {
    SpielGenericHandlers() { InstallGenericQueryHandlers(); }
    ~SpielGenericHandlers() { SetGenericQueryHandlers({}); }
};

TEST(SpielP, HolesAndJumpsFollowTheCross)
{
    // Numbered block by block: top, left, centre, right, bottom.
    EXPECT_EQ(SpielPHole(0, 5), 1);
    EXPECT_EQ(SpielPHole(5, 0), 26);
    EXPECT_EQ(SpielPHole(7, 7), kSpielPCentre);
    EXPECT_EQ(SpielPHole(9, 14), 100);
    EXPECT_EQ(SpielPHole(14, 9), 125);
    EXPECT_EQ(SpielPHole(0, 0), 0);
    EXPECT_EQ(SpielPHole(4, 4), 0);
    int holes = 0;
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 15; ++c)
            if (const int h = SpielPHole(r, c)) {
                ++holes;
                EXPECT_EQ(SpielPRow(h), r);
                EXPECT_EQ(SpielPColumn(h), c);
            }
    EXPECT_EQ(holes, kSpielPHoles);
    // Up, right, down, left: hole 1 (top left corner of the top block) jumps right and down only.
    EXPECT_EQ(SpielPJumps()[1], (std::array<int, 8>{0, 2, 6, 0, 0, 3, 11, 0}));
    // The stone two above the centre lands in it over hole 58.
    EXPECT_EQ(SpielPJumps()[53][2], 58);
    EXPECT_EQ(SpielPJumps()[53][6], kSpielPCentre);
    // Across the joint of two blocks: from the left block into the centre block.
    EXPECT_EQ(SpielPJumps()[39][1], 40);
    EXPECT_EQ(SpielPJumps()[39][5], 61);
    // Every jump can be made backwards.
    for (int h = 1; h <= kSpielPHoles; ++h)
        for (int d = 0; d < 4; ++d)
            if (const int to = SpielPJumps()[size_t(h)][size_t(d + 4)]) {
                EXPECT_EQ(SpielPJumps()[size_t(to)][size_t((d + 2) % 4 + 4)], h);
            }
}

TEST(SpielP, OnlyLegalJumpsAndUndoInReverse)
{
    TSpielPGame g;
    EXPECT_EQ(g.StonesLeft(), 124);
    EXPECT_FALSE(g.Zurueck());  // nothing to undo at the start
    // At the start only the four stones two cells from the centre can jump.
    int movable = 0;
    for (int h = 1; h <= kSpielPHoles; ++h) {
        TSpielPGame t;
        t.Click(h);
        if (t.Click(kSpielPCentre)) ++movable;
    }
    EXPECT_EQ(movable, 4);
    g.Click(53);
    EXPECT_TRUE(g.Click(kSpielPCentre));
    EXPECT_EQ(g.StonesLeft(), 123);
    EXPECT_FALSE(g.Stone(53));
    EXPECT_FALSE(g.Stone(58));
    EXPECT_EQ(g.Selected(), kSpielPCentre);  // the landing stone stays selected
    EXPECT_FALSE(g.Click(58));  // an empty hole that is no landing hole of the selection
    EXPECT_FALSE(g.Click(53));  // a landing hole, but the hole between is empty
    EXPECT_EQ(g.StonesLeft(), 123);
    g.Click(18);
    EXPECT_TRUE(g.Click(53));  // from the top block down into the centre block
    EXPECT_EQ(g.StonesLeft(), 122);
    EXPECT_FALSE(g.Stone(23));
    EXPECT_TRUE(g.Zurueck());
    EXPECT_EQ(g.Glyph(53), 3);  // marked until the next click
    EXPECT_EQ(g.Selected(), 18);
    EXPECT_EQ(g.Glyph(18), 2);
    EXPECT_TRUE(g.Stone(23));
    EXPECT_EQ(g.StonesLeft(), 123);
    EXPECT_TRUE(g.Zurueck());
    EXPECT_EQ(g.Glyph(53), 2);
    EXPECT_TRUE(g.Stone(58));
    EXPECT_FALSE(g.Stone(kSpielPCentre));
    EXPECT_EQ(g.Glyph(kSpielPCentre), 3);
    EXPECT_EQ(g.StonesLeft(), 124);
    EXPECT_EQ(g.MoveCount(), 0);
    EXPECT_FALSE(g.Zurueck());
}

QToolButton* Hole(TfrmSpielP* f, int n) { return f->findChild<QToolButton*>(QStringLiteral("SP_%1").arg(n)); }

TEST(SpielP, WindowPlaysAndStoresTheBestAtOnce)
{
    TWorkshop w;
    SpielGenericHandlers handlers;
    auto owner = std::make_unique<QWidget>();
    auto* page = new TExtrasPage(new QWidget(owner.get()), nullptr, nullptr, owner.get());
    auto* info = new QWidget(owner.get());
    page->BuildInfoTools(info);
    struct UseDB {
        TZConnection* before = DefaultConnection();
        explicit UseDB(TZConnection* db) { SetDefaultConnection(db); }
        ~UseDB() { SetDefaultConnection(before); }
    } use(&w.DB());
    {
        TTestResponder dlg;
        dlg.ExpectMessage(QStringLiteral("Bester Spielestand: 124"), mrOK);
        QTest::mouseClick(page->btnSpielP, Qt::LeftButton);
    }
    TfrmSpielP* f = page->frmSpielP;
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Spiel"));
    EXPECT_EQ(f->Noch->text(), QStringLiteral("Noch 124 Steine"));
    EXPECT_EQ(f->lbBest->text(), QStringLiteral("Bester Spielestand: 124"));
    EXPECT_EQ(Hole(f, kSpielPCentre)->property("Tag").toInt(), 0);

    QTest::mouseClick(Hole(f, 53), Qt::LeftButton);
    QTest::mouseClick(Hole(f, kSpielPCentre), Qt::LeftButton);
    EXPECT_EQ(f->Noch->text(), QStringLiteral("Noch 123 Steine"));
    EXPECT_EQ(Hole(f, 58)->property("Tag").toInt(), 0);
    EXPECT_EQ(Hole(f, kSpielPCentre)->property("Tag").toInt(), 1);
    // The first jump is a record: stored at once.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=102")).toInt(), 123);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ParName FROM param WHERE ParNr=102")).toString(), QStringLiteral("SpielP"));
    EXPECT_FALSE(w.Value(QStringLiteral("SELECT IDGUID FROM param WHERE ParNr=102")).toString().isEmpty());

    // Ctrl+Z takes the jump back; the stored result stays.
    QTest::keyClick(f->Button1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f->Noch->text(), QStringLiteral("Noch 124 Steine"));
    EXPECT_EQ(Hole(f, 58)->property("Tag").toInt(), 1);
    EXPECT_EQ(f->lbBest->text(), QStringLiteral("Bester Spielestand: 123"));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=102")).toInt(), 123);
    // Jumping again to 123 is no new record; one row only.
    QTest::mouseClick(Hole(f, kSpielPCentre), Qt::LeftButton);
    EXPECT_EQ(f->Noch->text(), QStringLiteral("Noch 123 Steine"));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM param WHERE ParNr=102")).toInt(), 1);

    // F1 shows the keys, F2 a new game, Esc hides the window with the game kept.
    {
        TTestResponder dlg;
        dlg.ExpectMessage(QStringLiteral("Restliche Steine:    123"), mrOK);
        QTest::keyClick(f->Button1, Qt::Key_F1);
    }
    QTest::keyClick(f->Button1, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    QTest::mouseClick(page->btnSpielP, Qt::LeftButton);
    EXPECT_EQ(page->frmSpielP, f);
    EXPECT_EQ(f->Noch->text(), QStringLiteral("Noch 123 Steine"));
    QTest::keyClick(f->Button1, Qt::Key_F2);
    EXPECT_EQ(f->Noch->text(), QStringLiteral("Noch 124 Steine"));
}

TEST(SpielP, StoredBestIsReadAndOnlyBeatenResultsWritten)
{
    TWorkshop w;
    SaveSpielPBest(&w.DB(), 100);
    EXPECT_EQ(ReadSpielPBest(&w.DB()), 100);
    TfrmSpielP f(nullptr, &w.DB(), false);
    EXPECT_EQ(f.lbBest->text(), QStringLiteral("Bester Spielestand: 100"));
    f.SP_Click(Hole(&f, 53));
    f.SP_Click(Hole(&f, kSpielPCentre));
    EXPECT_EQ(f.Game.StonesLeft(), 123);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=102")).toInt(), 100);
}

}  // namespace
