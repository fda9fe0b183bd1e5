// Preparing a picture before it is stored: trimming, the size choice, the
// reduction to a limit and the choice of the stored bytes.
#include "documents/uBildSize.h"
#include "platform/core/Exceptions.h"
#include "support/WorkshopPictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

QImage Canvas(int w, int h, QRgb bg = qRgb(255, 255, 255))
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(bg);
    return img;
}

void Fill(QImage& img, const QRect& r, QRgb c)
{
    QPainter p(&img);
    p.fillRect(r, QColor(c));
}

QSize DecodedSize(const QByteArray& bytes)
{
    QImage i;
    i.loadFromData(bytes);
    return i.size();
}

TEST(PictureTrim, AFivePixelWhiteBorderGoesButTwoPixelsOfMargin)
{
    QImage img = Canvas(110, 90);
    Fill(img, QRect(5, 5, 100, 80), qRgb(20, 90, 200));
    const QImage t = TrimPicture(img);
    // Columns 3..106 and rows 3..86 stay: two pixels of margin on each side.
    EXPECT_EQ(t.size(), QSize(103, 84));
    EXPECT_EQ(t.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(t.pixel(2, 2), qRgb(20, 90, 200));
    EXPECT_EQ(t.pixel(1, 40), qRgb(255, 255, 255));
    EXPECT_EQ(t.pixel(100, 81), qRgb(20, 90, 200));
}

TEST(PictureTrim, ContentInTheMiddle)
{
    QImage img = Canvas(200, 100);
    Fill(img, QRect(QPoint(50, 20), QPoint(149, 79)), qRgb(0, 0, 0));
    EXPECT_EQ(TrimPicture(img).size(), QSize(103, 64));
}

TEST(PictureTrim, SmallPicturesAndNearColours)
{
    QImage narrow = Canvas(40, 300);
    Fill(narrow, QRect(10, 100, 5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(TrimPicture(narrow).size(), QSize(40, 300));

    // A margin that differs by 10 per component is background, by 11 it is content.
    for (int d : {10, 11}) {
        QImage img = Canvas(100, 100, qRgb(200, 200, 200));
        Fill(img, QRect(0, 0, 100, 10), qRgb(200 - d, 200 + d, 200 - d));
        Fill(img, QRect(0, 90, 100, 10), qRgb(200 - d, 200 + d, 200 - d));
        Fill(img, QRect(40, 40, 20, 20), qRgb(0, 0, 0));
        // Top-left pixel is the background colour; the bands are margins when similar.
        img.setPixel(0, 0, qRgb(200, 200, 200));
        const QImage t = TrimPicture(img);
        // Columns 38..60 (the right edge is not kept) and rows 38..61; by 11 the bands
        // stay and only the empty rows between them go, but two rows each side.
        if (d == 10) {
            EXPECT_EQ(t.size(), QSize(23, 24)) << d;
        } else {
            EXPECT_EQ(t.height(), 100 - 2 * (30 - 4)) << d;
        }
    }
    EXPECT_TRUE(SimilarColor(qRgb(100, 100, 100), qRgb(110, 90, 110)));
    EXPECT_FALSE(SimilarColor(qRgb(100, 100, 100), qRgb(111, 100, 100)));
}

TEST(PictureTrim, AWhiteStripeInsideKeepsTwoRowsEachSide)
{
    QImage img = Canvas(100, 100);
    Fill(img, QRect(0, 0, 100, 100), qRgb(10, 10, 10));
    Fill(img, QRect(0, 40, 100, 30), qRgb(255, 255, 255));  // rows 40..69
    img.setPixel(0, 0, qRgb(255, 255, 255));                 // background taken from here
    const QImage t = TrimPicture(img);
    EXPECT_EQ(t.height(), 100 - 30 + 4);
    EXPECT_EQ(t.pixel(50, 39), qRgb(10, 10, 10));
    EXPECT_EQ(t.pixel(50, 40), qRgb(255, 255, 255));
    EXPECT_EQ(t.pixel(50, 43), qRgb(255, 255, 255));
    EXPECT_EQ(t.pixel(50, 44), qRgb(10, 10, 10));
}

TEST(PictureReduction, StartFactors)
{
    EXPECT_DOUBLE_EQ(ReductionStartFactor(0.3), 0.6);
    EXPECT_DOUBLE_EQ(ReductionStartFactor(0.6), 0.95);
    EXPECT_DOUBLE_EQ(ReductionStartFactor(0.02), 0.64);
}

TEST(PictureReduction, ChoiceOfTheStoredBytes)
{
    struct Case {
        qint64 input, png;
        int pngW;
        qint64 jpg;
        int jpgW;
        qint64 limit;
        bool useInput, jpeg;
    };
    const Case cases[] = {
        {50000, 70000, 100, 60000, 100, 65500, true, false},    // both encodings larger than the input
        {300000, 120000, 100, 125000, 100, 131000, false, false},  // JPEG more than 2048 bytes larger
        {100000, 30000, 100, 31000, 100, 65500, false, true},   // JPEG less than 2048 bytes larger
        {100000, 30000, 100, 33000, 100, 65500, false, false},
        {100000, 60000, 80, 64000, 90, 65500, false, true},     // JPEG reduced less
        {900000, 70000, 100, 60000, 100, 65500, false, true},   // PNG preferred but over the limit
    };
    for (const Case& c : cases) {
        const TBildChoice r = ChooseEncoding(c.input, c.png, c.pngW, c.jpg, c.jpgW, c.limit);
        EXPECT_EQ(r.useInput, c.useInput) << c.input << " " << c.png << " " << c.jpg;
        if (!c.useInput) {
            EXPECT_EQ(r.jpeg, c.jpeg) << c.input << " " << c.png << " " << c.jpg;
        }
    }
}

QImage Noise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator g(17);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, g.generate() | 0xFF000000u);
    return img;
}

TEST(PicturePreparation, ALargePictureIsReducedToTheChosenLimit)
{
    const QByteArray input = workshop::Encode(Noise(800, 600), "PNG");  // even its JPEG is above 192 KB
    ASSERT_GT(input.size(), 1000000);
    int asked = 0;
    qint64 offered = 0;
    bool allow192 = false, allow1024 = false;
    const TBildPrepared r = PreparePicture(input, QStringLiteral("PNG"), [&](qint64 smaller, bool a192, bool a1024, qint64& limit) {
        ++asked;
        offered = smaller;
        allow192 = a192;
        allow1024 = a1024;
        limit = BildLimit128;
        return true;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_GT(offered, BildLimit64);
    EXPECT_TRUE(allow192);
    ASSERT_EQ(r.result, TBildPrepared::Ok);
    EXPECT_LE(r.bytes.size(), BildLimit128);
    EXPECT_TRUE(r.type == QLatin1String("JPG") || r.type == QLatin1String("PNG"));
    const QSize s = DecodedSize(r.bytes);
    EXPECT_GT(s.width(), 5);
    EXPECT_LT(s.width(), 800);
    EXPECT_NEAR(double(s.height()) / s.width(), 0.75, 0.02);  // scaled, not distorted
    (void)allow1024;
}

TEST(PicturePreparation, CancelAndSmallPictures)
{
    const QByteArray big = workshop::Encode(Noise(400, 300), "PNG");
    const TBildPrepared cancelled =
        PreparePicture(big, QStringLiteral("PNG"), [](qint64, bool, bool, qint64&) { return false; });
    EXPECT_EQ(cancelled.result, TBildPrepared::Cancelled);

    // A small picture is never asked about.
    const QByteArray small = workshop::Encode(workshop::DrawPicture(120, 90, Qt::red), "PNG");
    const TBildPrepared r = PreparePicture(small, QStringLiteral("PNG"), [](qint64, bool, bool, qint64&) {
        ADD_FAILURE() << "asked";
        return false;
    });
    EXPECT_EQ(r.result, TBildPrepared::Ok);
    EXPECT_FALSE(r.bytes.isEmpty());
    EXPECT_FALSE(DecodedSize(r.bytes).isEmpty());

    EXPECT_THROW(PreparePicture(QByteArray("not a picture"), QStringLiteral("PNG"), {}), Exception);
}

}  // namespace
