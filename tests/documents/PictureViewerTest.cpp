// The picture viewer opened from a strip's tile: zoom steps, the part mark,
// calibration through the measuring panel, and refusing a calibration
// whose crosses give no distance.
#include "db/test_events_fixture.h"
#include "documents/TBildList.h"
#include "documents/fBild.h"
#include "documents/uHandbuch.h"
#include "platform/db/Field.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/WorkshopPictures.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test starts from a fresh fixture whose strip has already loaded one 400 x 300 photo. Open()
// double-clicks the tile and hands back the viewer through the global BildAnsicht, with its clock
// replaced by the fixture's. From there the tests work on the viewer's widgets and check the
// result in the labels, in the foto row or in the strip's tile. The strip has to finish loading
// before Open(), and a photo row changed by SQL has to be loaded again before the strip sees it.
class PictureViewer : public ::testing::Test {
protected:
    TSchemaDb db{0};
    workshop::TPictures pics = workshop::AddWorkshopPictures(&db.c);
    qint64 board = 0;
    std::unique_ptr<TZQuery> qBauteil = CreateQuery(&db.c);
    QWidget window;
    QWidget* host = new QWidget(&window);
    TBildList* strip = nullptr;
    // Milliseconds of a clock that moves only when a test moves it, so the time between zoom steps
    // does not depend on how fast the test runs.
    qint64 clock = 1000;

    void SetUp() override
    {
        // Must come before the strip loads anything, so that the pictures shown come from this
        // test's own database.
        ClearBildCache(&db.c);
        board = workshop::AddFoto(&db.c, workshop::Encode(workshop::DrawPicture(400, 300, Qt::darkGreen), "PNG"),
                                  QStringLiteral("PNG"), 0, QStringLiteral("Platine"));
        qBauteil->Name = QStringLiteral("qBauteil");
        qBauteil->SQL.SetText(QStringLiteral("SELECT * FROM bauteil WHERE ID = :ID"));
        qBauteil->ParamByName(QStringLiteral("ID"))->SetValue(pics.partId);
        qBauteil->Open();
        window.resize(600, 110);
        host->setGeometry(0, 0, 600, 110);
        strip = AddBildList(host, qBauteil.get(), QStringLiteral("BildBauteil"));
        window.show();
        strip->SetFotoID(false, board, 0, 0, 0, 0, 0, QString());
        // Loading finishes some time after SetFotoID returns. A failed ASSERT in SetUp keeps the
        // test body from running, so no test clicks on a tile that is still empty.
        ASSERT_TRUE(WaitUntil([&] { return strip->LoadCount == 1; }));
    }
    // Runs before the fixture's members are destroyed: the viewer's NowMs reads clock through
    // this, so the viewer has to go first. Deleting a null pointer is harmless when no viewer was
    // opened.
    void TearDown() override { delete BildAnsicht.data(); }
    // Returns null when the double click opened nothing, so callers assert on the result before
    // using it.
    TfrmBild* Open()
    {
        QTest::mouseDClick(strip->Details[0]->img, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        TfrmBild* v = BildAnsicht;
        if (v) {
            // Captures the fixture and not the value, so later changes of clock reach the viewer.
            v->NowMs = [this] { return clock; };
            v->LastZoomTime = 0;  // the opening step ran on the real clock
        }
        return v;
    }
    // Moves the clock on by 100 ms first, beyond the 50 ms within which a second step is ignored.
    // Without that, the loops in the tests would count as one step.
    void Zoom(TfrmBild* v, int direction)
    {
        clock += 100;
        v->DoZoom(direction, -1, -1, false);
    }
};

TEST_F(PictureViewer, ADoubleClickOpensTheFullPicture)
{
    TfrmBild* v = Open();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->Picture().size(), QSize(400, 300));  // not the tile's smaller copy
    EXPECT_EQ(v->img->size(), QSize(400, 300));
    EXPECT_EQ(v->Caption(), QStringLiteral("Bildansicht   100%"));
    EXPECT_TRUE(v->mnPos->isEnabled());
    // A second double click replaces the viewer.
    QTest::mouseDClick(strip->Details[0]->img, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_NE(BildAnsicht.data(), nullptr);
}

TEST_F(PictureViewer, ZoomStepsStopAtTheEndsAndQuickStepsCountOnce)
{
    TfrmBild* v = Open();
    ASSERT_NE(v, nullptr);
    // More steps than needed in both directions, so the loops also prove that the zoom stays at
    // 500 and at 20 once it gets there.
    for (int i = 0; i < 8; ++i) Zoom(v, 1);
    EXPECT_EQ(v->Zoom, 500);
    for (int i = 0; i < 20; ++i) Zoom(v, -1);
    EXPECT_EQ(v->Zoom, 20);
    // 20 % of 400 x 300.
    EXPECT_EQ(v->img->size(), QSize(80, 60));
    Zoom(v, 1);
    clock += 10;  // within 50 ms of the last step
    // Calls DoZoom directly because Zoom() would add its 100 ms. The step is dropped, so the zoom
    // stays at the 30 reached by the step before.
    v->DoZoom(1, -1, -1, false);
    EXPECT_EQ(v->Zoom, 30);
    EXPECT_EQ(v->Caption(), QStringLiteral("Bildansicht   30%"));
}

TEST_F(PictureViewer, ThePartIsMarkedOnACalibratedPicture)
{
    db.Exec(QStringLiteral("UPDATE foto SET PosX0=100, PosY0=200, PosXFak=0.1, PosYFak=0.1, PosTop=0 WHERE ID = :P0"), {board});
    // Photo 0 empties the strip, so that the next call loads the board again with the calibration
    // just written. Both calls raise LoadCount, hence the waits for 2 and 3.
    strip->SetFotoID(false, 0, 0, 0, 0, 0, 0, QString());
    ASSERT_TRUE(WaitUntil([&] { return strip->LoadCount == 2; }));
    strip->SetFotoID(false, board, 0, 0, 0, 0, 0, QString());
    ASSERT_TRUE(WaitUntil([&] { return strip->LoadCount == 3; }));
    strip->SetPosBauteil(0, 5, 3, 0);
    TfrmBild* v = Open();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->MarkPart->isVisible());
    // The mark is placed by its centre: X = 100 + 5 / 0.1 = 150 and Y = 200 - 3 / 0.1 = 170. Y is
    // subtracted because lengths count upwards while pixels count downwards.
    EXPECT_EQ(v->MarkPart->pos() + QPoint(v->MarkPart->width() / 2, v->MarkPart->height() / 2), QPoint(150, 170));
    Zoom(v, 1);
    Zoom(v, 1);
    Zoom(v, 1);
    ASSERT_EQ(v->Zoom, 200);
    // At 200 % the centre doubles from (150, 170) to (300, 340).
    EXPECT_EQ(v->MarkPart->pos() + QPoint(v->MarkPart->width() / 2, v->MarkPart->height() / 2), QPoint(300, 340));
    // The strip moves the mark of the open viewer; a part on the other side has none.
    strip->SetPosBauteil(1, 5, 3, 0);
    EXPECT_FALSE(v->MarkPart->isVisible());
}

TEST_F(PictureViewer, CalibrationIsSavedFromTheCrossesAndLengths)
{
    TfrmBild* v = Open();
    ASSERT_NE(v, nullptr);
    v->mnPos->trigger();
    ASSERT_TRUE(v->panMas->isVisible());
    v->SetMarkCentre(v->MarkRef, QPoint(50, 250));
    v->SetMarkCentre(v->MarkMeasure, QPoint(250, 50));
    // The crosses were placed by code and not dragged, so the test reports the move itself to
    // bring the pixel distances up to date.
    v->CrossMoved(v->MarkMeasure);
    EXPECT_EQ(v->lbPixX->text(), QStringLiteral("200"));
    EXPECT_EQ(v->lbPixY->text(), QStringLiteral("200"));
    v->cboTop->setCurrentIndex(2);  // "oben"
    v->cboTopChange();
    QTest::keyClicks(v->edXmm, QStringLiteral("20"));
    QTest::keyClicks(v->edYmm, QStringLiteral("12,5"));
    // Length divided by pixel distance: 20 / 200 = 0.1, and below 12.5 / 200 = 0.0625. The lengths
    // are typed and shown with a decimal comma.
    EXPECT_EQ(v->lbFakX->text(), QStringLiteral("0,1"));
    EXPECT_EQ(v->lbFakY->text(), QStringLiteral("0,0625"));
    QTest::mouseClick(v->btnSave, Qt::LeftButton);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT PosTop FROM foto WHERE ID = :P0"), {board}).toInt(), 1);
    // The reference cross at (50, 250) becomes the zero point; the measuring cross only supplies
    // the distances.
    EXPECT_EQ(db.Value(QStringLiteral("SELECT PosX0 FROM foto WHERE ID = :P0"), {board}).toInt(), 50);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT PosY0 FROM foto WHERE ID = :P0"), {board}).toInt(), 250);
    EXPECT_DOUBLE_EQ(db.Value(QStringLiteral("SELECT PosXFak FROM foto WHERE ID = :P0"), {board}).toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(db.Value(QStringLiteral("SELECT PosYFak FROM foto WHERE ID = :P0"), {board}).toDouble(), 0.0625);
    // The tile knows it at once: a click on it reports in length units.
    EXPECT_EQ(strip->Details[0]->Scal.PosTop, 1);
    EXPECT_DOUBLE_EQ(strip->Details[0]->Scal.PosXFak, 0.1);

    // Side "-" writes zeros and -1.
    v->cboTop->setCurrentIndex(0);
    v->cboTopChange();
    QTest::mouseClick(v->btnSave, Qt::LeftButton);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT PosTop FROM foto WHERE ID = :P0"), {board}).toInt(), -1);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT PosXFak FROM foto WHERE ID = :P0"), {board}).toDouble(), 0.0);
}

TEST_F(PictureViewer, CrossesInOneLineGiveNoCalibration)
{
    TfrmBild* v = Open();
    ASSERT_NE(v, nullptr);
    v->mnPos->trigger();
    v->SetMarkCentre(v->MarkRef, QPoint(100, 200));
    v->SetMarkCentre(v->MarkMeasure, QPoint(100, 100));  // same X
    // The distances are now 0 in X and 100 in Y, so only the X factor cannot be formed.
    v->CrossMoved(v->MarkMeasure);
    v->cboTop->setCurrentIndex(1);
    v->cboTopChange();
    QTest::keyClicks(v->edXmm, QStringLiteral("10"));
    QTest::keyClicks(v->edYmm, QStringLiteral("10"));
    {
        // Has to exist before the click, since the message appears while the click is still being
        // handled.
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("auseinander"), mrOK);
        QTest::mouseClick(v->btnSave, Qt::LeftButton);
    }
    // The whole calibration is refused, even though Y alone would give 10 / 100 = 0.1. The columns
    // stay NULL, unlike the zeros and -1 that side "-" writes.
    EXPECT_TRUE(db.Value(QStringLiteral("SELECT PosXFak FROM foto WHERE ID = :P0"), {board}).isNull());
    EXPECT_TRUE(db.Value(QStringLiteral("SELECT PosTop FROM foto WHERE ID = :P0"), {board}).isNull());
    EXPECT_EQ(strip->Details[0]->Scal.PosTop, -1);
}

TEST_F(PictureViewer, ClicksOnACalibratedPictureReportLengths)
{
    db.Exec(QStringLiteral("UPDATE foto SET PosX0=100, PosY0=200, PosXFak=0.1, PosYFak=0.1, PosTop=0 WHERE ID = :P0"), {board});
    strip->SetFotoID(false, 0, 0, 0, 0, 0, 0, QString());
    ASSERT_TRUE(WaitUntil([&] { return strip->LoadCount == 2; }));
    strip->SetFotoID(false, board, 0, 0, 0, 0, 0, QString());
    ASSERT_TRUE(WaitUntil([&] { return strip->LoadCount == 3; }));
    QList<QPointF> clicks;
    strip->OnClick = [&](TBildList*, int side, double x, double y) {
        EXPECT_EQ(side, 0);
        clicks << QPointF(x, y);
    };
    TBildImage* tile = strip->Details[0]->img;  // 400 x 300 shown 147 x 110
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(tile->width() / 2, tile->height() / 2));
    ASSERT_EQ(clicks.size(), 1);
    // One tile pixel covers about 2.7 picture pixels, or 0.27 length units, so 0.3 allows for one
    // pixel of rounding. The click at X 73 falls on picture pixel 198.6 and gives about 9.9
    // instead of 10.
    EXPECT_NEAR(clicks[0].x(), (200 - 100) * 0.1, 0.3);
    EXPECT_NEAR(clicks[0].y(), (200 - 150) * 0.1, 0.3);
}

}  // namespace
