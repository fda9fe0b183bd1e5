// The LCD font preview: the cell picture, the squeeze of a character to 8
// display rows, and the window driven through its inputs.
#include "extras/ExtrasPage.h"
#include "extras/fCalcLCD.h"
#include "extras/uCalcLCD.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Rows written top row first as strings of 0 and 1; returned the same way.
QVector<QByteArray> Rows(std::initializer_list<const char*> topFirst)
{
    QVector<QByteArray> rows;
    for (const char* r : topFirst) {
        QByteArray b;
        for (const char* p = r; *p; ++p) b.append(*p == '1' ? char(1) : char(0));
        rows.prepend(b);
    }
    return rows;
}
QStringList Text(const QVector<QByteArray>& bottomFirst)
{
    QStringList out;
    for (auto it = bottomFirst.rbegin(); it != bottomFirst.rend(); ++it) {
        QString s;
        for (char c : *it) s += c ? QLatin1Char('1') : QLatin1Char('0');
        out << s;
    }
    return out;
}

TEST(CalcLcd, SqueezeToEightRows)
{
    struct Case {
        const char* what;
        QVector<QByteArray> rows;
        int topOffset;
        QStringList expected;
    } cases[] = {
        {"eight rows stay as they are", Rows({"10", "01", "11", "00", "10", "01", "11", "10"}), 0,
         {"10", "01", "11", "00", "10", "01", "11", "10"}},
        {"empty rows at the top go within the offset",
         Rows({"00", "00", "10", "01", "11", "01", "10", "01", "11", "10"}), 2,
         {"10", "01", "11", "01", "10", "01", "11", "10"}},
        {"empty rows at the bottom go while more than 8 remain",
         Rows({"10", "01", "11", "01", "10", "01", "11", "10", "00", "00"}), 0,
         {"10", "01", "11", "01", "10", "01", "11", "10"}},
        {"a row repeating the one above goes",
         Rows({"10", "10", "01", "11", "01", "10", "01", "11", "10"}), 0,
         {"10", "01", "11", "01", "10", "01", "11", "10"}},
        {"fewer rows are kept", Rows({"1", "0", "1"}), 0, {"1", "0", "1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(LcdSqueezeRows(c.rows, c.topOffset)), c.expected) << c.what;
}

TEST(CalcLcd, PictureCellsAndText)
{
    TLcdInput in;
    in.SizeX = 20;
    in.SizeY = 8;
    in.FontFamily = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    in.FontSize = 8;
    const QImage grid = RenderLcd(in);
    ASSERT_EQ(grid.size(), QSize(100, 40));
    // An empty text shows only the grid: silver every fifth line, light green cells.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(grid.pixel(x, y), (x % 5 == 0 || y % 5 == 0) ? kLcdGrid : kLcdBack) << x << "," << y;

    in.Text = QStringLiteral("H");
    const QImage h = RenderLcd(in);
    // Pixelated: every cell is one colour, black or white where the character lies.
    int black = 0;
    for (int cy = 0; cy < 8; ++cy)
        for (int cx = 0; cx < 20; ++cx) {
            const QRgb c = h.pixel(cx * 5 + 1, cy * 5 + 1);
            for (int k = 0; k < 16; ++k) ASSERT_EQ(h.pixel(cx * 5 + 1 + k % 4, cy * 5 + 1 + k / 4), c);
            ASSERT_TRUE(c == kLcdBack || c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255));
            black += c == qRgb(0, 0, 0);
        }
    EXPECT_GT(black, 0);
    // A contrast of 0 leaves no block black.
    in.Contrast = 0;
    const QImage none = RenderLcd(in);
    for (int cy = 0; cy < 8; ++cy)
        for (int cx = 0; cx < 20; ++cx) EXPECT_NE(none.pixel(cx * 5 + 1, cy * 5 + 1), qRgb(0, 0, 0));

    // A font size of 0 cannot be reached: nothing is drawn.
    EXPECT_EQ(LcdFontPixelSize(in.FontFamily, false, 0), 0);
    in.FontSize = 0;
    in.Contrast = 128;
    EXPECT_EQ(RenderLcd(in), grid);
    const int px = LcdFontPixelSize(in.FontFamily, false, 11);
    EXPECT_GT(px, 0);
    EXPECT_LE(px, 44);
    // Five digits per side are allowed; the picture stays of a size that can be held.
    in.SizeX = 99999;
    EXPECT_LE(RenderLcd(in).width(), 640 * 5);
}

TEST(CalcLcd, WindowFollowsItsInputs)
{
    auto main = std::make_unique<QWidget>();
    auto* page = new TExtrasPage(new QWidget(main.get()), nullptr, nullptr, main.get());
    EXPECT_FALSE(page->btnCalcLCD->isVisibleTo(page->tabExtraCalc));  // not offered on the page
    page->btnCalcLCD->click();
    TfrmCalcLCD* w = page->frmCalcLCD;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("LCD Grafik-Display"));
    EXPECT_EQ(w->Picture().size(), QSize(132 * 5, 32 * 5));
    w->edSizeX->selectAll();
    QTest::keyClicks(w->edSizeX, QStringLiteral("6x4"));  // digits only
    EXPECT_EQ(w->edSizeX->text(), QStringLiteral("64"));
    EXPECT_EQ(w->Picture().width(), 64 * 5);
    w->edSizeF->setText(QStringLiteral(""));
    EXPECT_EQ(w->Input().FontSize, 8);  // the default
    // "In 8 Bit Quetschen" and the contrast only for black-and-white pixels.
    EXPECT_TRUE(w->chk8Bit->isEnabled());
    w->chkPixGrau->setChecked(true);
    EXPECT_FALSE(w->chk8Bit->isEnabled());
    EXPECT_FALSE(w->edKontrast->isEnabled());
    w->chkPixGrau->setChecked(false);
    w->chkPixel->setChecked(false);
    EXPECT_FALSE(w->edKontrast->isEnabled());
    w->chkPixel->setChecked(true);
    w->chk8Bit->setChecked(true);
    w->memTest->setPlainText(QStringLiteral("Ab\nÄ€"));
    // Two lines 8 rows apart; the picture holds black pixels in both.
    auto blackInRows = [w](int from, int to) {
        for (int cy = from; cy < to; ++cy)
            for (int cx = 0; cx < 64; ++cx)
                if (w->Picture().pixel(cx * 5 + 1, cy * 5 + 1) == qRgb(0, 0, 0)) return true;
        return false;
    };
    EXPECT_TRUE(blackInRows(0, 8));
    EXPECT_TRUE(blackInRows(8, 16));
    w->memTest->clear();
    EXPECT_FALSE(blackInRows(0, 32));
    w->close();
    page->btnCalcLCD->click();
    EXPECT_EQ(page->frmCalcLCD, w);
}

}  // namespace
