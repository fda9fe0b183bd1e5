/*
 * Draws a text as a grid of enlarged display pixels. RenderLcd fits a font to the wanted height,
 * turns each character into blocks through CharBlocks and copies the blocks into the cells between
 * the grid lines. In pixel mode a block gets one colour from its average brightness, and the
 * squeeze brings a character to eight rows by dropping empty and repeated ones. Input sizes count
 * display pixels, so the font is measured at four times its size.
 */
#include "extras/uCalcLCD.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

// A preview of a few hundred display pixels is the purpose; more would only
// ask for a picture of gigabytes (five digits per side are allowed).
constexpr int kMaxSide = 640;

// A character as blocks of 4x4 pixels, one block per display pixel.
struct TCharBlocks {
    int W = 0, H = 0;  // in blocks
    QImage Img;        // W*4 by H*4
};

int Brightness(const QImage& img, int bx, int by)
{
    int sum = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const QRgb p = img.pixel(bx * 4 + x, by * 4 + y);
            // The text is black on white, so one channel is enough. The margin beyond the text box
            // still has the display colour and counts as white.
            sum += (p | 0xFF000000) == kLcdBack ? 255 : qRed(p);
        }
    return sum / 16;
}

void FillBlock(QImage& img, int bx, int by, QRgb c)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) img.setPixel(bx * 4 + x, by * 4 + y, c);
}

TCharBlocks CharBlocks(const QFont& font, const QString& ch, const TLcdInput& in)
{
    const QFontMetrics fm(font);
    const int tw = fm.horizontalAdvance(ch), th = fm.height();
    TCharBlocks c;
    // Rounded up to whole blocks, so a width of 21 takes 6 blocks and no column is cut off.
    c.W = (tw + 3) / 4;
    c.H = (th + 3) / 4;
    if (c.W <= 0 || c.H <= 0) return c;
    c.Img = QImage(c.W * 4, c.H * 4, QImage::Format_RGB32);
    c.Img.fill(kLcdBack);
    {
        QPainter p(&c.Img);
        p.fillRect(0, 0, tw, th, Qt::white);  // black text on white, as the display's font renders
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(0, fm.ascent(), ch);
    }
    if (!in.Pixel) return c;
    // Kept apart from the image, because the squeeze below tests the averages again after the
    // blocks have been painted over.
    QVector<int> bright(c.W * c.H);
    for (int by = 0; by < c.H; ++by)
        for (int bx = 0; bx < c.W; ++bx) bright[by * c.W + bx] = Brightness(c.Img, bx, by);
    for (int by = 0; by < c.H; ++by)
        for (int bx = 0; bx < c.W; ++bx) {
            const int b = bright[by * c.W + bx];
            const QRgb col = in.Grey ? qRgb(b, b, b) : (b < in.Contrast ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            FillBlock(c.Img, bx, by, col);
        }
    if (!in.Squeeze8 || !LcdSqueezeEnabled(in)) return c;
    QVector<QByteArray> rows;  // bottom row first
    for (int by = c.H - 1; by >= 0; --by) {
        QByteArray row(c.W, 0);
        for (int bx = 0; bx < c.W; ++bx) row[bx] = in.Contrast >= bright[by * c.W + bx] ? 1 : 0;
        rows << row;
    }
    rows = LcdSqueezeRows(rows, in.TopOffset);
    QImage out(c.W * 4, 32, QImage::Format_RGB32);
    out.fill(Qt::white);
    // The list runs from the bottom up, so r = 0 takes its last entry. Fewer than eight rows leave
    // white at the bottom, more lose the lowest ones.
    for (int r = 0; r < 8 && r < rows.size(); ++r) {
        const QByteArray& row = rows[rows.size() - 1 - r];
        for (int bx = 0; bx < c.W; ++bx) FillBlock(out, bx, r, row[bx] ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    c.Img = out;
    c.H = 8;
    return c;
}

}  // namespace

int LcdNumber(const QString& text, int def)
{
    bool ok = false;
    const QString t = text.trimmed();
    for (QChar ch : t)
        if (!ch.isDigit()) return def;
    // The conversion fails for empty text and for a number beyond int, and both give def; a sign
    // was already refused above.
    const int v = t.toInt(&ok);
    return ok ? v : def;
}

bool LcdSqueezeEnabled(const TLcdInput& in) { return in.FontSize >= 1 && in.Pixel && !in.Grey; }
bool LcdContrastEnabled(const TLcdInput& in) { return in.Pixel && !in.Grey; }

int LcdFontPixelSize(const QString& family, bool bold, int fontSize)
{
    const int limit = 4 * fontSize;
    int size = limit;
    // Tries each size downwards from the limit, 44 for font size 11, until the line height fits. A
    // font size of 0 or less skips the loop and gives 0.
    while (size > 0) {
        QFont f(family);
        f.setBold(bold);
        f.setPixelSize(size);
        if (QFontMetrics(f).height() <= limit) break;
        --size;
    }
    return std::max(size, 0);
}

QVector<QByteArray> LcdSqueezeRows(QVector<QByteArray> rows, int topOffset)
{
    auto empty = [](const QByteArray& r) { return !r.contains(char(1)); };
    // From the top: empty rows within the top offset and rows repeating the one above go.
    int budget = topOffset;
    QByteArray prev;
    bool first = true;
    // The scan starts at the top row, so a removal shifts only rows already seen and pos - 1 is
    // still the next one.
    for (int pos = int(rows.size()) - 1; pos >= 0; --pos) {
        bool removed = false;
        if (empty(rows[pos]) && budget > 0) {
            rows.remove(pos);
            --budget;
            prev = QByteArray();
            removed = true;
        } else if (first) {
            prev = rows[pos];
        } else if (rows[pos] == prev || (prev.isEmpty() && empty(rows[pos]))) {
            rows.remove(pos);
            // Repeats use up the offset too. With topOffset 0 the budget goes negative and no
            // longer ends the loop; the row count below still can.
            --budget;
            removed = true;
        } else {
            prev = rows[pos];
        }
        first = false;
        // Stops once the offset is used up or eight kept rows lie above the gap.
        if (removed && (budget == 0 || pos <= int(rows.size()) - 8)) break;
    }
    while (rows.size() > 8 && empty(rows.first())) rows.removeFirst();
    int above = int(rows.size()) - 1;
    // Repeats further down go as well, but only until eight rows are left. After a removal the row
    // above has moved down one index, so above follows it.
    for (int pos = int(rows.size()) - 2; pos >= 0 && rows.size() > 8; --pos) {
        if (rows[pos] == rows[above]) {
            rows.remove(pos);
            --above;
        } else {
            above = pos;
        }
    }
    return rows;
}

QImage RenderLcd(const TLcdInput& in)
{
    const int sx = std::clamp(in.SizeX, 1, kMaxSide), sy = std::clamp(in.SizeY, 1, kMaxSide);
    QImage pic(sx * 5, sy * 5, QImage::Format_RGB32);
    pic.fill(kLcdBack);
    for (int x = 0; x < pic.width(); x += 5)
        for (int y = 0; y < pic.height(); ++y) pic.setPixel(x, y, kLcdGrid);
    for (int y = 0; y < pic.height(); y += 5)
        for (int x = 0; x < pic.width(); ++x) pic.setPixel(x, y, kLcdGrid);
    const int px = LcdFontPixelSize(in.FontFamily, in.Bold, in.FontSize);
    if (px <= 0 || in.Text.isEmpty()) return pic;
    QFont font(in.FontFamily);
    font.setBold(in.Bold);
    font.setPixelSize(px);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QStringList lines = in.Text.split(QLatin1Char('\n'));
    // The last line comes first, so where a top offset makes lines overlap, the upper one paints
    // over the lower one.
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        // With FontSize 11 and TopOffset 2 the lines start at rows -2 and 7; squeezed lines are
        // eight rows apart.
        const int top = in.Pixel && in.Squeeze8 ? 8 * i : i * in.FontSize - (i + 1) * in.TopOffset;
        int x = 0;
        // One character per code point, also beyond the basic plane.
        for (const char32_t cp : lines[i].toUcs4()) {
            if (x >= sx) break;
            const TCharBlocks c = CharBlocks(font, QString::fromUcs4(&cp, 1), in);
            for (int r = 0; r < c.H; ++r) {
                const int cy = top + r;
                if (cy < 0 || cy >= sy) continue;
                for (int col = 0; col < c.W; ++col) {
                    const int cx = x + col;
                    if (cx < 0 || cx >= sx) continue;
                    // The + 1 in the target leaves the grid line at the left and top of the cell
                    // standing.
                    for (int yy = 0; yy < 4; ++yy)
                        for (int xx = 0; xx < 4; ++xx)
                            pic.setPixel(cx * 5 + 1 + xx, cy * 5 + 1 + yy, c.Img.pixel(col * 4 + xx, r * 4 + yy));
                }
            }
            x += c.W;
        }
    }
    return pic;
}
