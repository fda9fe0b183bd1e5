#pragma once
// Picture test data of the workshop: real PNG and JPEG pictures drawn with
// QImage and stored as foto rows (a part with a set of three, a type node
// with a picture, a part without pictures of that type) on a connection
// whose schema the program made.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

class TZConnection;

namespace workshop {

// A picture with a coloured frame, a filled disc and a diagonal, so that
// scaling and cropping show in its pixels.
QImage DrawPicture(int width, int height, const QColor& colour);
QByteArray Encode(const QImage& picture, const char* format);  // "PNG" or "JPG" (quality 80)

struct TPictures {
    qint64 partId = 0;          // "LM 317" with a set of three
    qint64 headId = 0;          // its Foto_ID
    QList<qint64> setIds;       // head, second, third (ascending)
    QList<QColor> setColours;   // the disc colour of each
    qint64 typeId = 0;          // type node with one picture
    qint64 typeFotoId = 0;
    qint64 bareTypeId = 0;      // type node that exists, Foto_ID NULL
    qint64 plainPartId = 0;     // part without pictures of the type typeId
};

// Inserts one foto row (head when headId is 0) and returns its ID.
qint64 AddFoto(TZConnection* c, const QByteArray& bytes, const QString& type, qint64 headId,
               const QString& bezeichnung = {}, const QString& bildDatei = {});
// The rows and pictures above.
TPictures AddWorkshopPictures(TZConnection* c);

}  // namespace workshop
