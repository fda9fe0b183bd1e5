#pragma once
// Preparing a picture before it is stored: uniform borders trimmed, PNG and
// JPEG (quality 80) encodings, reduction to a size limit the user chooses
// when the picture is large, and the choice of the bytes to store. No widgets:
// the size question is a callback (TfrmBildSize answers it in the program).
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

constexpr qint64 BildLimit64 = 65500, BildLimit128 = 131000, BildLimit192 = 196500, BildLimit1024 = 1048000;

// Two colours are similar when red, green and blue each differ by at most 10.
bool SimilarColor(QRgb a, QRgb b);
// Cuts uniform margins (keeping two pixels or rows next to the content) and
// empty rows; pictures of 50 pixels or less in either direction stay as they are.
QImage TrimPicture(const QImage& picture);

// The first scale factor of a reduction for limit / size = r.
double ReductionStartFactor(double r);
// Scales the picture down step by step until its encoding ("PNG" or "JPG")
// fits the limit; false when it gets too small. encoded and width are the result.
bool ReduceEncoding(const QImage& picture, const char* format, qint64 limit, QByteArray& encoded, int& width);
QByteArray EncodePicture(const QImage& picture, const char* format);  // JPEG at quality 80

struct TBildChoice {
    bool useInput = false;
    bool jpeg = false;
};
// Which bytes are stored, from the sizes and widths of the two encodings now.
TBildChoice ChooseEncoding(qint64 input, qint64 png, int pngWidth, qint64 jpg, int jpgWidth, qint64 limit);

struct TBildPrepared {
    enum Result { Ok, Cancelled } result = Ok;
    QByteArray bytes;
    QString type;  // "JPG", "PNG" or the input's type
};
// askLimit(smaller encoding's size, allow 192 KB, allow 1 MB, limit out): the
// size dialog; false = cancelled. Raises Exception "Error on make picture
// smaller." when a reduction fails, and when the bytes cannot be decoded.
TBildPrepared PreparePicture(const QByteArray& input, const QString& type,
                             const std::function<bool(qint64 smaller, bool allow192, bool allow1024, qint64& limit)>& askLimit);
