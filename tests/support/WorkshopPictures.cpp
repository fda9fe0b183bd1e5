/*
 * Draws small pictures, encodes them in memory and stores them as foto rows, then builds type
 * nodes and parts that point to them. Rows are written from the referenced to the referring one,
 * since each ID is known only after its insert: the head picture, the rest of its set, the type
 * with its picture, then the parts. Drawing and encoding need no database.
 */
#include "support/WorkshopPictures.h"

#include "db/QueryFactory.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QBuffer>
#include <QPainter>
#include <QVariant>

namespace workshop {

QImage DrawPicture(int width, int height, const QColor& colour)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(1, 1, width - 3, height - 3);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    // The disc follows the shorter side, so it also fits flat pictures: 300 x 50 gives d = 25 and
    // a radius of 13, 320 x 240 gives d = 120 and a radius of 61.
    const int d = std::min(width, height) / 2;
    p.drawEllipse(QPoint(width / 2, height / 2), d / 2 + 1, d / 2 + 1);
    p.setPen(QPen(Qt::darkGray, 1));
    // Drawn last, the diagonal covers the disc along its centre, so a pixel taken to check the
    // disc colour has to lie beside it.
    p.drawLine(0, 0, width - 1, height - 1);
    return img;
}

QByteArray Encode(const QImage& picture, const char* format)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    // Only the exact text "JPG" selects quality 80; -1 leaves the choice to Qt. JPEG is lossy, so
    // decoded colours come only close to the drawn ones.
    picture.save(&b, format, qstrcmp(format, "JPG") == 0 ? 80 : -1);
    return out;
}

namespace {
// Binds the values by position to :P0, :P1 and so on, then reads the highest ID back. That is the
// new row's ID only while IDs ascend and nobody else inserts into the table. The table name is
// taken as the third word of the SQL, so the text must start like "INSERT INTO foto (" with single
// spaces.
qint64 Insert(TZConnection* c, const QString& sql, const QVariantList& values)
{
    auto q = CreateQuery(c);
    q->SQL.SetText(sql);
    for (int i = 0; i < values.size(); ++i) q->ParamByName(QStringLiteral("P%1").arg(i))->SetValue(values[i]);
    q->ExecSQL();
    // MAX(ID) works on every kind (PostgreSQL gives no last insert id here).
    const QString table = sql.section(QLatin1Char(' '), 2, 2);
    auto r = CreateROQuery(c);
    r->SQL.SetText(QStringLiteral("SELECT MAX(ID) FROM ") + table);
    r->Open();
    const qint64 id = r->Fields(0)->AsLargeInt();
    r->Close();
    return id;
}
}  // namespace

qint64 AddFoto(TZConnection* c, const QByteArray& bytes, const QString& type, qint64 headId, const QString& bezeichnung,
               const QString& bildDatei)
{
    // A headId of 0 or less and empty texts are stored as NULL. IDGUID is the hash of the picture
    // bytes in hex, padded with zeros to 36 characters and put in braces, so equal bytes give an
    // equal value.
    return Insert(c,
                  QStringLiteral("INSERT INTO foto (ID_ID, Bezeichnung, Tabelle, BildTyp, Bild, BildDatei, AendDatum, IDGUID) "
                                 "VALUES (:P0, :P1, :P2, :P3, :P4, :P5, :P6, :P7)"),
                  {headId > 0 ? QVariant(headId) : QVariant(QMetaType(QMetaType::LongLong)),
                   bezeichnung.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(bezeichnung),
                   QStringLiteral("bauteil"), type, bytes,
                   bildDatei.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(bildDatei),
                   QDateTime(QDate(2024, 8, 27), QTime(10, 0, 0)),
                   QStringLiteral("{%1}").arg(QString::number(qHash(bytes), 16).rightJustified(36, QLatin1Char('0')))});
}

TPictures AddWorkshopPictures(TZConnection* c)
{
    TPictures r;
    r.setColours = {QColor(200, 30, 30), QColor(30, 160, 40), QColor(30, 60, 200)};
    // The set mixes landscape, portrait and a very flat picture, so that fitting to a frame is
    // exercised in both directions.
    r.headId = AddFoto(c, Encode(DrawPicture(320, 240, r.setColours[0]), "PNG"), QStringLiteral("PNG"), 0,
                       QStringLiteral("LM 317"));
    r.setIds << r.headId;
    r.setIds << AddFoto(c, Encode(DrawPicture(200, 300, r.setColours[1]), "JPG"), QStringLiteral("JPG"), r.headId,
                        QStringLiteral("LM 317"));
    r.setIds << AddFoto(c, Encode(DrawPicture(300, 50, r.setColours[2]), "PNG"), QStringLiteral("PNG"), r.headId,
                        QStringLiteral("LM 317"));
    r.typeFotoId = AddFoto(c, Encode(DrawPicture(120, 90, QColor(240, 200, 0)), "PNG"), QStringLiteral("PNG"), 0,
                           QStringLiteral("Regler"));
    r.typeId = Insert(c, QStringLiteral("INSERT INTO tree_typ (Bezeichnung, Foto_ID) VALUES (:P0, :P1)"),
                      {QStringLiteral("Regler"), r.typeFotoId});
    r.bareTypeId = Insert(c, QStringLiteral("INSERT INTO tree_typ (Bezeichnung) VALUES (:P0)"), {QStringLiteral("Dioden")});
    r.partId = Insert(c, QStringLiteral("INSERT INTO bauteil (tree_typ_ID, Bezeichnung, Foto_ID) VALUES (:P0, :P1, :P2)"),
                      {r.typeId, QStringLiteral("LM 317"), r.headId});
    r.plainPartId = Insert(c, QStringLiteral("INSERT INTO bauteil (tree_typ_ID, Bezeichnung) VALUES (:P0, :P1)"),
                           {r.typeId, QStringLiteral("LM 7805")});
    return r;
}

}  // namespace workshop
