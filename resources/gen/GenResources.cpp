// Build-time generator of the data built into the program: the SMD marking
// table (our semiconductor rows plus the EIA-96 resistor rows computed from
// the E96 rule), the two cursors and the splash picture.
//   vanto_gen_resources <semiconductor rows file> <output folder>
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const QString& what)
{
    std::fprintf(stderr, "vanto_gen_resources: %s\n", qPrintable(what));
    std::exit(1);
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) Fail("cannot write " + path);
}

// ---- SMD table --------------------------------------------------------------

// E96 value i (1..96) as three significant digits, 100..976.
int E96(int i) { return int(std::lround(std::pow(10.0, (i - 1) / 96.0) * 100.0)); }

// Resistance in centi-ohm to text: at most three significant digits, the
// prefix k or M where due, then the OHM SIGN.
QByteArray ResistanceText(long long centiOhm)
{
    const char* prefix = "";
    long long unit = 100;  // centi-ohm per shown unit
    if (centiOhm >= 100LL * 1000000) { prefix = "M"; unit = 100LL * 1000000; }
    else if (centiOhm >= 100LL * 1000) { prefix = "k"; unit = 100LL * 1000; }
    const long long whole = centiOhm / unit;
    long long rest = centiOhm % unit;
    QByteArray text = QByteArray::number(whole);
    if (rest) {
        // Digits of the fraction, trailing zeros dropped.
        QByteArray frac;
        long long scale = unit;
        while (rest && scale > 1) {
            scale /= 10;
            frac += char('0' + rest / scale);
            rest %= scale;
        }
        while (frac.endsWith('0')) frac.chop(1);
        text += '.' + frac;
    }
    return text + prefix + "\xE2\x84\xA6";  // U+2126 OHM SIGN
}

QByteArray SmdTable(const QString& semiconductorRows)
{
    QByteArray out = "\"stempel\";\"typ\";\"hersteller\";\"base\";\"gehaeuse\";\"beschreibung\"\r\n";
    QFile in(semiconductorRows);
    if (!in.open(QIODevice::ReadOnly)) Fail("cannot read " + semiconductorRows);
    for (QByteArray line : in.readAll().split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        out += line + "\r\n";
    }
    // Multiplier letters Y X A B C D E F: 0.01 .. 100,000 ohm per unit.
    const char letters[] = "YXABCDEF";
    long long centiPerUnit = 1;  // Y: 0.01 ohm = 1 centi-ohm
    for (int l = 0; l < 8; ++l, centiPerUnit *= 10) {
        for (int i = 1; i <= 96; ++i) {
            const QByteArray code = QByteArray::number(i).rightJustified(2, '0') + letters[l];
            out += "\"" + code + "\";\"" + ResistanceText(E96(i) * centiPerUnit)
                   + "\";\"EIA-96\";\"EIA-96\";\"EIA-96\";\"EIA-96\"\r\n";
        }
    }
    return out;
}

// ---- Cursors ----------------------------------------------------------------

void Le16(QByteArray& b, int v) { b += char(v & 0xFF); b += char((v >> 8) & 0xFF); }
void Le32(QByteArray& b, quint32 v) { Le16(b, int(v & 0xFFFF)); Le16(b, int(v >> 16)); }

// One image of a cursor file: header, 32-bit pixels bottom-up, AND mask.
QByteArray CursorImage(const QImage& src)
{
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    QByteArray b;
    Le32(b, 40); Le32(b, quint32(w)); Le32(b, quint32(h * 2));
    Le16(b, 1); Le16(b, 32); Le32(b, 0);
    const int maskStride = ((w + 31) / 32) * 4;
    Le32(b, quint32(w * h * 4 + maskStride * h));
    Le32(b, 0); Le32(b, 0); Le32(b, 0); Le32(b, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) Le32(b, img.pixel(x, y));
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < w; ++x)  // a set bit: transparent
            if (qAlpha(img.pixel(x, y)) == 0) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        b += row;
    }
    return b;
}

QByteArray CursorFile(const QImage& small, QPoint hotSmall, const QImage& large, QPoint hotLarge)
{
    const QByteArray a = CursorImage(small), c = CursorImage(large);
    QByteArray b;
    Le16(b, 0); Le16(b, 2); Le16(b, 2);
    const int first = 6 + 2 * 16;
    auto entry = [&](const QImage& img, QPoint hot, const QByteArray& data, int offset) {
        b += char(img.width()); b += char(img.height()); b += '\0'; b += '\0';
        Le16(b, hot.x()); Le16(b, hot.y());
        Le32(b, quint32(data.size())); Le32(b, quint32(offset));
    };
    entry(small, hotSmall, a, first);
    entry(large, hotLarge, c, first + int(a.size()));
    return b + a + c;
}

QImage Canvas(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// Magnifier: lens centred on (9, 8) of 32 with a plus sign, handle down right.
QImage Magnifier(int size)
{
    QImage img = Canvas(size);
    const double s = size / 32.0;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s, s);
    p.setPen(QPen(Qt::black, 4.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.5, 13.5), QPointF(24.0, 23.0));
    p.setBrush(QColor(235, 245, 255));
    p.setPen(QPen(Qt::black, 2.0));
    p.drawEllipse(QPointF(9.0, 8.0), 7.0, 7.0);
    p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(5.5, 8.0), QPointF(12.5, 8.0));
    p.drawLine(QPointF(9.0, 4.5), QPointF(9.0, 11.5));
    return img;
}

// Arrow with its tip at (0, 0) and a small menu symbol at its lower right.
QImage MenuPointer(int size)
{
    QImage img = Canvas(size);
    const double s = size / 32.0;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s, s);
    QPainterPath arrow;
    arrow.moveTo(0.5, 0.5);
    arrow.lineTo(0.5, 16.5);
    arrow.lineTo(4.5, 12.5);
    arrow.lineTo(7.5, 19.0);
    arrow.lineTo(10.0, 18.0);
    arrow.lineTo(7.0, 11.5);
    arrow.lineTo(12.0, 11.5);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(13.5, 17.5, 12.0, 11.0));
    p.setPen(QPen(QColor(40, 40, 40), 1.4));
    for (double y : {20.5, 23.0, 25.5}) p.drawLine(QPointF(15.5, y), QPointF(23.5, y));
    return img;
}

// ---- Splash picture -----------------------------------------------------------

// A chip with pins on a transparent ground: the opaque pixels give the
// window its outline.
QImage SplashPicture()
{
    QImage img = Canvas(272);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB0, 0xB8, 0xC0));
    for (int i = 0; i < 8; ++i) {
        const double o = 56 + i * 22;
        p.drawRect(QRectF(o, 12, 10, 40));
        p.drawRect(QRectF(o, 220, 10, 40));
        p.drawRect(QRectF(12, o, 40, 10));
        p.drawRect(QRectF(220, o, 40, 10));
    }
    p.setBrush(QColor(0x20, 0x30, 0x48));
    p.drawRoundedRect(QRectF(40, 40, 192, 192), 14, 14);
    p.setBrush(QColor(0x3C, 0x8D, 0xD8));
    QPainterPath v;  // the letter V as a shape, no font needed
    v.moveTo(80, 80);
    v.lineTo(106, 80);
    v.lineTo(136, 170);
    v.lineTo(166, 80);
    v.lineTo(192, 80);
    v.lineTo(148, 196);
    v.lineTo(124, 196);
    v.closeSubpath();
    p.drawPath(v);
    p.setBrush(QColor(0xE8, 0xEC, 0xF0));
    p.drawEllipse(QPointF(62, 62), 7, 7);
    return img;
}

QByteArray Png(const QImage& img)
{
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, "PNG")) Fail("cannot encode PNG");
    return data;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) Fail("usage: vanto_gen_resources <semiconductor rows> <output folder>");
    const QString out = QString::fromLocal8Bit(argv[2]) + '/';
    WriteFile(out + "smdcodes.csv", SmdTable(QString::fromLocal8Bit(argv[1])));
    WriteFile(out + "Lupe.cur", CursorFile(Magnifier(32), {9, 8}, Magnifier(64), {18, 16}));
    WriteFile(out + "PopMenu.cur", CursorFile(MenuPointer(32), {0, 0}, MenuPointer(64), {0, 0}));
    WriteFile(out + "splash.png", Png(SplashPicture()));
    return 0;
}
