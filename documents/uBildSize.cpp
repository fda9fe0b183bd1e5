/*
 * Turns the bytes of a picture into the bytes to store. PreparePicture decodes the input, has
 * TrimPicture cut the uniform margins and encodes the result both as PNG and as JPEG. When neither
 * encoding nor the input fits the smallest limit, the caller's callback sets the limit, and
 * ReduceEncoding scales down whichever encoding still exceeds it. ChooseEncoding then picks input,
 * PNG or JPEG from sizes and widths alone.
 */
#include "documents/uBildSize.h"

#include "common/uErrMessages.h"
#include "platform/core/Exceptions.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <vector>

bool SimilarColor(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 10 && std::abs(qGreen(a) - qGreen(b)) <= 10 &&
           std::abs(qBlue(a) - qBlue(b)) <= 10;
}

QImage TrimPicture(const QImage& picture)
{
    const int w = picture.width(), h = picture.height();
    if (w <= 50 || h <= 50) return picture;
    QImage img = picture;
    // The top left pixel defines the background for the whole picture. A side is searched for
    // empty columns only when its corners match this colour.
    const QRgb bg = img.pixel(0, 0);
    auto columnBg = [&](int x) {
        for (int y = 0; y < h; ++y)
            if (!SimilarColor(img.pixel(x, y), bg)) return false;
        return true;
    };
    int left = 0, right = w - 1;
    if (SimilarColor(img.pixel(0, h - 1), bg)) {
        while (columnBg(left)) {
            // A picture of nothing but background would run past the last column, so left returns
            // to 0 and this side stays uncut.
            if (++left >= w) {
                left = 0;
                break;
            }
        }
        // With the first content in column 12, left becomes 10.
        left = std::max(0, left - 2);
    }
    if (SimilarColor(img.pixel(w - 1, 0), bg) && SimilarColor(img.pixel(w - 1, h - 1), bg)) {
        while (columnBg(right)) {
            if (--right <= left) {
                right = w - 1;
                break;
            }
        }
        right = std::min(w - 1, right + 2);
    }
    std::vector<bool> empty(h, false);
    bool anyEmpty = false;
    for (int y = 0; y < h; ++y) {
        bool e = true;
        for (int x = left; x < right && e; ++x) e = SimilarColor(img.pixel(x, y), bg);
        empty[y] = e;
        anyEmpty = anyEmpty || e;
    }
    int kept = h;
    bool cut = false;
    if (anyEmpty) {
        // Two rows of margin stay above and below every piece of content.
        for (int y = 2; y < h; ++y)
            if (empty[y - 1] && !empty[y]) empty[y - 1] = empty[y - 2] = false;
        // Like the loop before it, this one moves away from the rows it changes, so a margin
        // cannot grow beyond two rows. Content ending in row 20 keeps rows 21 and 22.
        for (int y = h - 3; y >= 0; --y)
            if (empty[y + 1] && !empty[y]) empty[y + 1] = empty[y + 2] = false;
        kept = 0;
        for (int y = 0; y < h; ++y) {
            if (empty[y]) cut = true;
            else ++kept;
        }
    }
    if (cut || left > 0) {
        // When every row counts as empty, kept is 0 and the result is a plain background picture
        // of the old height.
        QImage out(right - left, kept > 0 ? kept : h, img.format());
        out.fill(bg);
        QPainter p(&out);
        int d = 0;
        for (int s = 0; s < h;) {
            if (empty[s]) {
                ++s;
                continue;
            }
            int e = s;
            while (e < h && !empty[e]) ++e;
            p.drawImage(QPoint(0, d), img, QRect(left, s, right - left, e - s));
            d += e - s;
            s = e;
        }
        p.end();
        return out;
    }
    // QImage shares its pixels until one copy is written to, so this changes img and leaves the
    // caller's picture as it was.
    if (SimilarColor(img.pixel(0, 1), img.pixel(1, 0))) img.setPixel(0, 0, img.pixel(1, 0));
    return img;
}

double ReductionStartFactor(double r)
{
    // Halves the multiplier of r until the product drops below 1. For r = 0.3 the values are 9.6,
    // 4.8, 2.4, 1.2 and 0.6, so 0.6 is returned. For r = 0.5 the product is still 1 at multiplier
    // 2, and 0.95 is taken.
    double d = 32, f;
    do {
        f = r * d;
        d /= 2;
        if (d <= 1 && f >= 1) f = 0.95;
    } while (f >= 1);
    return f;
}

QByteArray EncodePicture(const QImage& picture, const char* format)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    const bool jpeg = qstrcmp(format, "JPG") == 0;
    // JPEG has no alpha channel: transparent parts go white, as on the tile.
    QImage src = picture;
    if (jpeg && src.hasAlphaChannel()) {
        QImage flat(src.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, src);
        p.end();
        src = flat;
    }
    if (!src.save(&b, jpeg ? "JPG" : "PNG", jpeg ? 80 : -1)) return {};
    return out;
}

bool ReduceEncoding(const QImage& picture, const char* format, qint64 limit, QByteArray& encoded, int& width)
{
    const int W = picture.width(), H = picture.height();
    if (encoded.isEmpty() || W <= 0) return false;
    double f = ReductionStartFactor(double(limit) / encoded.size());
    int w = int(std::nearbyint(W * f)), h = int(std::nearbyint(H * f));
    for (;;) {
        if (w <= 5 || h <= 5 || f <= 0) return false;
        // Each try scales the original picture, not the previous result, so losses do not add up.
        const QImage scaled = picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        encoded = EncodePicture(scaled, format);
        if (encoded.isEmpty()) return false;
        width = w;
        if (encoded.size() <= limit) return true;
        // Takes back half of the relative excess: at twice the limit f shrinks to 0.75 f. The
        // factor is below 1 for any size over the limit, so f keeps falling until the encoding
        // fits or a side reaches 5 pixels.
        f = f * (1 - (1 - double(limit) / encoded.size()) / 2);
        w = int(std::nearbyint(W * f));
        h = int(std::nearbyint(H * f));
    }
}

TBildChoice ChooseEncoding(qint64 input, qint64 png, int pngWidth, qint64 jpg, int jpgWidth, qint64 limit)
{
    TBildChoice c;
    if (png > input && jpg > input) {
        c.useInput = true;
        return c;
    }
    // At equal width JPEG may be up to 2047 bytes larger and still win: 41000 against a PNG of
    // 40000 is JPEG, 43000 is PNG. A format over the limit gives way to the other one if that
    // fits.
    const bool preferJpeg = jpgWidth > pngWidth || (jpgWidth == pngWidth && jpg - 2048 < png);
    if (preferJpeg) c.jpeg = jpg <= limit || png > limit;
    else c.jpeg = png > limit;
    return c;
}

TBildPrepared PreparePicture(const QByteArray& input, const QString& type,
                             const std::function<bool(qint64, bool, bool, qint64&)>& askLimit)
{
    TRACE(QStringLiteral("PreparePicture"));
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    QImage picture = reader.read();
    if (picture.isNull()) throw Exception(QStringLiteral("Bild kann nicht gelesen werden: ") + reader.errorString());
    picture = TrimPicture(picture);
    QByteArray P = EncodePicture(picture, "PNG"), J = EncodePicture(picture, "JPG");
    int pw = picture.width(), jw = picture.width();
    qint64 limit = BildLimit64;
    const qint64 smaller = std::min(P.size(), J.size());
    // One fitting candidate is enough to skip the question, even if the other encoding is far
    // larger.
    if (!(smaller <= limit || input.size() <= limit)) {
        if (!askLimit || !askLimit(smaller, smaller > BildLimit128, smaller > BildLimit192, limit)) {
            TBildPrepared r;
            r.result = TBildPrepared::Cancelled;
            return r;
        }
        if (P.size() > limit && !ReduceEncoding(picture, "PNG", limit, P, pw))
            throw Exception(QStringLiteral("Error on make picture smaller."));
        if (J.size() > limit && !ReduceEncoding(picture, "JPG", limit, J, jw))
            throw Exception(QStringLiteral("Error on make picture smaller."));
    }
    TBildPrepared r;
    const TBildChoice c = ChooseEncoding(input.size(), P.size(), pw, J.size(), jw, limit);
    if (c.useInput) {
        r.bytes = input;
        r.type = type;
    } else if (c.jpeg) {
        r.bytes = J;
        r.type = QStringLiteral("JPG");
    } else {
        r.bytes = P;
        r.type = QStringLiteral("PNG");
    }
    return r;
}
