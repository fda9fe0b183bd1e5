// The splash window, offscreen: shape from the picture's opaque pixels plus
// the bar, the design rectangle without alpha, progress and hiding.
#include "app/fSplash.h"
#include "common/uscaledpi.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

// Builds splash windows on generated or embedded pictures and checks mask, geometry and bar value
// against fixed pixel coordinates. Most tests use a local splash on the stack, while the last two
// go through ShowSplash and FreeSplash and share the global frmSplash. Those two must start with
// it null and free it at the end, or the next one fails on its first assertion.
QImage Picture(QImage::Format format = QImage::Format_ARGB32)
{
    QImage img(272, 272, format);
    img.fill(qRgba(0, 0, 0, 0));
    return img;
}

TEST(Splash, EmbeddedPictureIs272SquareWithAlpha)
{
    const QImage img = TfrmSplash::EmbeddedPicture();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(272, 272));
    EXPECT_TRUE(img.hasAlphaChannel());
    EXPECT_EQ(img.depth(), 32);
    TfrmSplash s;
    EXPECT_TRUE(s.Shaped());
    EXPECT_EQ(s.size(), QSize(272, 284));
}

// Alpha 255 is the only value that enters the mask: the pixel with 254 stays out just like the one
// with 0. The bar's rectangle is added whatever the picture holds there.
TEST(Splash, ShapeTakesOnlyFullyOpaquePixelsAndTheBar)
{
    QImage img = Picture();
    img.setPixel(10, 10, qRgba(255, 0, 0, 255));
    img.setPixel(11, 10, qRgba(255, 0, 0, 254));
    img.setPixel(12, 10, qRgba(255, 0, 0, 0));
    img.setPixel(7, 3, qRgba(1, 2, 3, 255));   // last bit of a byte
    img.setPixel(8, 3, qRgba(1, 2, 3, 255));   // first bit of the next
    img.setPixel(271, 271, qRgba(0, 0, 0, 255));
    TfrmSplash s(img);
    ASSERT_TRUE(s.Shaped());
    const QRegion m = s.mask();
    // The bar starts at (40, 272) and measures 192 by 12, so its last pixel is 40 + 192 - 1 = 231
    // across and 272 + 12 - 1 = 283 down. The points at x 39 and 232 lie just outside.
    const struct { QPoint p; bool in; } cases[] = {
        {{10, 10}, true}, {{11, 10}, false}, {{12, 10}, false}, {{7, 3}, true}, {{8, 3}, true},
        {{6, 3}, false}, {{9, 3}, false}, {{271, 271}, true}, {{0, 0}, false},
        {{40, 272}, true}, {{231, 283}, true}, {{136, 278}, true},  // the bar, below a transparent picture
        {{39, 272}, false}, {{232, 278}, false}, {{5, 280}, false}, {{260, 283}, false},  // beside the bar
    };
    for (const auto& c : cases) EXPECT_EQ(m.contains(c.p), c.in) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(s.size(), QSize(272, 284));
    EXPECT_EQ(s.pBar->geometry(), QRect(40, 272, 192, 12));
    EXPECT_EQ(s.imgSplash->geometry(), QRect(0, 0, 272, 272));
    EXPECT_EQ(s.pBar->value(), 0);
    EXPECT_EQ(s.pBar->minimum(), 0);
    EXPECT_EQ(s.pBar->maximum(), 100);
}

TEST(Splash, PictureSizeSetsWindowAndBar)
{
    QImage img(200, 100, QImage::Format_ARGB32);
    img.fill(qRgba(0, 0, 0, 255));
    // The bar keeps 40 pixels free on either side and adds its 12 below the picture: 200 - 2 * 40
    // = 120 wide, 100 + 12 = 112 for the window.
    TfrmSplash s(img);
    EXPECT_EQ(s.size(), QSize(200, 112));
    EXPECT_EQ(s.pBar->geometry(), QRect(40, 100, 120, 12));
}

TEST(Splash, PictureWithoutAlphaKeepsTheDesignRectangle)
{
    // RGB888 has no alpha channel, so no mask is set and QWidget::mask() returns an empty region.
    // The bar then stands at 10 rather than the 0 of a shaped splash.
    TfrmSplash s(Picture(QImage::Format_RGB888));
    EXPECT_FALSE(s.Shaped());
    EXPECT_TRUE(s.mask().isEmpty());
    EXPECT_EQ(s.size(), QSize(272, 284));
    EXPECT_EQ(s.pBar->geometry(), QRect(40, 272, 192, 12));
    EXPECT_EQ(s.pBar->value(), 10) << "design position";
}

TEST(Splash, ScalePercentFollowsScreenPixelsPerInch)
{
    // The percentage is ppi * 100 / 96 as a whole number: 120 gives 125, and 100 gives 104.17, so
    // 104.
    const struct { int ppi, percent; } cases[] = {{96, 100}, {192, 200}, {120, 125}, {100, 104}};
    for (const auto& c : cases) {
        SetScreenPixelsPerInch(c.ppi);
        TfrmSplash s(Picture());
        EXPECT_EQ(s.ScalePercentApplied(), c.percent) << c.ppi;
        EXPECT_EQ(s.size(), QSize(272, 284)) << "the picture sets the size";
    }
    // The density is set outside the splash objects and outlives them, so the last value of the
    // loop must not carry over into later tests.
    SetScreenPixelsPerInch(0);
}

TEST(Splash, ProgressAndHideAndFree)
{
    ASSERT_EQ(frmSplash, nullptr);
    TfrmSplash* s = ShowSplash();
    ASSERT_EQ(s, frmSplash);
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(s->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);
    for (int p : {60, 65, 70, 80, 95, 100}) {
        s->SetSplashProgress(p);
        EXPECT_EQ(s->pBar->value(), p);
    }
    // The bar also goes backwards, here from 100 to 65.
    s->SetProgress(65);
    EXPECT_EQ(s->pBar->value(), 65);
    // Hiding keeps the object alive, so the bar can still be read through s. After FreeSplash the
    // pointer must not be used.
    s->hide();
    EXPECT_EQ(s->pBar->value(), 0) << "hiding resets the bar";
    FreeSplash();
    EXPECT_EQ(frmSplash, nullptr);
    FreeSplash();  // nothing left to free
    EXPECT_EQ(frmSplash, nullptr);
}

TEST(Splash, GivesWayToADialogButNotToAnotherWindow)
{
    ASSERT_EQ(frmSplash, nullptr);
    TfrmSplash* s = ShowSplash();
    // The main window coming up leaves the splash where it is.
    QWidget main;
    main.show();
    // Pending events are handled first, so that a reaction to the new window would already show in
    // the check.
    QApplication::processEvents();
    EXPECT_TRUE(s->isVisible());
    // A question or a password prompt is not covered.
    QDialog question;
    question.setWindowTitle(QStringLiteral("Datenbank fehlt"));
    question.show();
    QApplication::processEvents();
    EXPECT_FALSE(s->isVisible());
    // The hidden splash still exists and has to be freed, as frmSplash would otherwise stay set.
    FreeSplash();
}

}  // namespace
