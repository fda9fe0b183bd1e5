/*
 * Loads pictures of the table foto through a process-wide cache and converts between picture
 * pixels, control pixels and real lengths. BildCacheLoad reads the small columns on each call and
 * fetches the bytes, from a file or the database, only when the cached entry no longer fits.
 * CheckedScal sorts out unusable calibrations for the conversions in PartMarkCentre and
 * ClickToLength. The last two functions paint small fixed images.
 */
#include "documents/uBildCache.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "documents/uHandbuch.h"
#include "platform/db/Field.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <cmath>

// The entries are held by pointer, so a reference to one stays valid while the list grows, but not
// after ClearBildCache removed it.
std::vector<std::unique_ptr<TBildCache>>& BildCacheList()
{
    static std::vector<std::unique_ptr<TBildCache>> list;
    return list;
}

// The same ID on two connections gives two separate entries.
TBildCache* FindBildCache(TZConnection* connection, qint64 id)
{
    for (const auto& e : BildCacheList())
        if (e->Connection == connection && e->ID == id) return e.get();
    return nullptr;
}

TBildCache& BildCacheEntry(TZConnection* connection, qint64 id)
{
    if (TBildCache* e = FindBildCache(connection, id)) return *e;
    BildCacheList().push_back(std::make_unique<TBildCache>(id, connection));
    return *BildCacheList().back();
}

void ClearBildCache(TZConnection* connection)
{
    auto& l = BildCacheList();
    l.erase(std::remove_if(l.begin(), l.end(), [connection](const auto& e) { return e->Connection == connection; }), l.end());
}

// With the default rounding mode halves go to the even number: 2.5 gives 2, 3.5 gives 4.
int RoundEven(double v) { return int(std::nearbyint(v)); }

TBildLoad BildCacheLoad(TZConnection* connection, qint64 id)
{
    TRACE(QStringLiteral("BildCacheLoad"));
    TBildLoad r;
    auto q = CreateROQuery(connection);
    // The picture column is left out, so a cache hit does not transfer the bytes.
    q->SQL.SetText(QStringLiteral(
        "SELECT ID, PosX0, PosY0, PosXFak, PosYFak, PosTop, BildDatei, BildTyp, Bezeichnung, AendDatum FROM foto WHERE ID= :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    if (q->IsEmpty()) return r;
    r.found = true;
    r.ID = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    r.BildTyp = q->FieldByName(QStringLiteral("BildTyp"))->AsString();
    r.Bezeichnung = q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    r.AendDatum = q->FieldByName(QStringLiteral("AendDatum"))->AsDateTime();
    const QString datei = q->FieldByName(QStringLiteral("BildDatei"))->AsString();
    if (!datei.isEmpty()) {
        const QString f = DirMacroToPath(KorrectPath(datei));
        // A path without an existing file leaves FileName empty, which leads to the picture stored
        // in the database.
        if (QFileInfo(f).isFile()) r.FileName = f;
    }
    const char* scal[] = {"PosX0", "PosY0", "PosXFak", "PosYFak", "PosTop"};
    r.ScalComplete = true;
    // One null column is enough to leave the whole calibration at its defaults.
    for (const char* n : scal)
        if (q->FieldByName(QLatin1String(n))->IsNull()) r.ScalComplete = false;
    if (r.ScalComplete) {
        r.Scal.PosX0 = q->FieldByName(QStringLiteral("PosX0"))->AsInteger();
        r.Scal.PosY0 = q->FieldByName(QStringLiteral("PosY0"))->AsInteger();
        r.Scal.PosXFak = q->FieldByName(QStringLiteral("PosXFak"))->AsFloat();
        r.Scal.PosYFak = q->FieldByName(QStringLiteral("PosYFak"))->AsFloat();
        r.Scal.PosTop = q->FieldByName(QStringLiteral("PosTop"))->AsInteger();
    }
    TBildCache& e = BildCacheEntry(connection, id);
    bool fromFile = false;
    if (!r.FileName.isEmpty()) {
        double age = UtilFileAge(r.FileName);
        if (age < 0) {
            ErrMsgLog(QStringLiteral("E: FileAgeUTF8(") + r.FileName + QLatin1Char(')'), 0, clLogError);
            // A fixed age lets the next call match the entry instead of reading the file again.
            age = 1;
        }
        if (e.FileName != r.FileName || e.FileAge != age) {
            QFile file(r.FileName);
            if (file.open(QIODevice::ReadOnly)) {
                e.AendDatum = r.AendDatum;
                e.FileName = r.FileName;
                e.FileAge = age;
                e.Data = file.readAll();
                r.readBytes = true;
            }
        }
        // If the file could not be opened, the entry is unchanged: bytes read earlier from the
        // same path still serve, otherwise the database is asked.
        fromFile = e.FileName == r.FileName;
    }
    // An entry that came from a file, or holds no bytes, is read again even if the change date is
    // equal.
    if (!fromFile && (e.AendDatum != r.AendDatum || !e.FileName.isEmpty() || e.Data.isEmpty())) {
        q->Close();
        q->SQL.SetText(QStringLiteral("SELECT Bild FROM foto WHERE ID= :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        e.AendDatum = r.AendDatum;
        e.FileName.clear();
        e.FileAge = 0;
        e.Data = q->IsEmpty() ? QByteArray() : q->Fields(0)->AsBytes();
        r.readBytes = true;
    }
    q->Close();
    r.Data = e.Data;
    return r;
}

// A zero factor would break the division in PartMarkCentre. The origin may lie on the right or
// bottom edge. If one test fails, the whole calibration is replaced by the default, not just the
// bad value.
TBildScal CheckedScal(const TBildScal& s, bool complete, const QSize& picture)
{
    if (complete && s.PosXFak != 0 && s.PosYFak != 0 && s.PosTop >= 0 && std::isfinite(s.PosXFak) &&
        std::isfinite(s.PosYFak) && s.PosX0 >= 0 && s.PosX0 <= picture.width() && s.PosY0 >= 0 &&
        s.PosY0 <= picture.height())
        return s;
    return TBildScal();
}

// Fits a picture into a panel without enlarging it. For 800 x 400 in a panel of 202 x 150, W is
// 200 and the ratio 0.5, giving 200 x 100 with top 25. For 400 x 800 the full width would need a
// height of 400, so the height decides: 75 x 150, top 0.
TTileFit FitTile(const QSize& picture, int panelWidth, int panelHeight)
{
    TTileFit f;
    const int H = panelHeight, W = panelWidth - 2;
    if (picture.width() <= W && picture.height() <= H) {
        f.size = picture;
    } else if (picture.width() > 0) {
        f.scaled = true;
        const double ratio = double(picture.height()) / picture.width();
        if (picture.width() > W && RoundEven(W * ratio) <= H) f.size = QSize(W, RoundEven(W * ratio));
        else f.size = QSize(RoundEven(H / ratio), H);
    }
    const int free = H - f.size.height();
    f.top = free > 2 ? free / 2 : 0;
    return f;
}

bool PartMarkCentre(const TBildScal& scal, const TBildPart& part, double scale, QPoint& centre)
{
    if (part.Side != scal.PosTop || part.Side < 0 || scal.PosXFak == 0 || scal.PosYFak == 0) return false;
    // Lengths grow upwards but pixels downwards, hence the subtraction for Y. With X 20, factor
    // 0.5, origin 100 and scale 2 the result is (40 + 100) * 2 = 280.
    centre = QPoint(RoundEven((part.X / scal.PosXFak + scal.PosX0) * scale),
                    RoundEven((scal.PosY0 - part.Y / scal.PosYFak) * scale));
    return true;
}

// The reverse of PartMarkCentre, but without a check of the side. The click is first rounded to a
// whole picture pixel: x 140 on a control 200 wide showing a picture 400 wide is pixel 280, and
// with origin 100 and factor 0.5 the length is 90.
QPointF ClickToLength(const TBildScal& scal, const QPoint& p, const QSize& controlSize, const QSize& pictureSize)
{
    const int px = controlSize.width() > 0 ? RoundEven(double(p.x()) * pictureSize.width() / controlSize.width()) : 0;
    const int py = controlSize.height() > 0 ? RoundEven(double(p.y()) * pictureSize.height() / controlSize.height()) : 0;
    return QPointF((px - scal.PosX0) * scal.PosXFak, (scal.PosY0 - py) * scal.PosYFak);
}

QImage BildErrorImage(const QColor& face)
{
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(face);
    QPainter p(&img);
    const QColor red(Qt::red), blue(0xA0, 0xA0, 0xFF);  // $FFA0A0 as blue-green-red
    p.setPen(red);
    p.setBrush(red);
    p.drawEllipse(QRect(QPoint(5, 5), QPoint(94, 94)));
    // Rings and frames arise by filling a smaller shape with the face colour, so the order of
    // drawing matters.
    p.setBrush(face);
    p.drawEllipse(QRect(QPoint(10, 10), QPoint(89, 89)));
    const int bar[9][4] = {{78, 18, 18, 78}, {78, 19, 19, 78}, {79, 19, 19, 79}, {79, 20, 20, 79}, {80, 20, 20, 80},
                           {81, 20, 20, 81}, {81, 21, 21, 81}, {82, 21, 21, 82}, {82, 22, 22, 82}};
    // Drawn after the inner circle, which would erase the bar, and before the rectangles, which
    // cover its middle.
    for (const auto& l : bar) p.drawLine(l[0], l[1], l[2], l[3]);
    p.setPen(blue);
    p.setBrush(blue);
    p.drawRect(QRect(QPoint(20, 30), QPoint(79, 69)));
    p.setBrush(face);
    p.drawRect(QRect(QPoint(23, 33), QPoint(76, 66)));
    p.setBrush(blue);
    p.drawEllipse(QRect(QPoint(36, 36), QPoint(63, 63)));
    p.setBrush(face);
    p.drawEllipse(QRect(QPoint(38, 38), QPoint(61, 61)));
    return img;
}

QImage BildHintImage()
{
    QImage img(30, 30, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be cleared before painting.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::red, 2));
    p.setBrush(Qt::NoBrush);
    // The inset of 1 keeps the 2 pixel wide line inside the image.
    p.drawRoundedRect(QRectF(1, 1, 28, 28), 5, 5);
    return img;
}
