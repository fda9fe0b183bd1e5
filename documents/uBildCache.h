#pragma once
// The process-wide cache of picture bytes, the one-row read of a picture
// with its calibration, and the geometry of a tile: fitting a picture into
// the strip, the part mark, clicks in length units. No widgets.
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

class TZConnection;

class TBildCache {
public:
    TBildCache(qint64 id, TZConnection* connection) : Connection(connection), ID(id) {}
    ~TBildCache() { ID = 0; }
    TZConnection* Connection;
    qint64 ID;
    QDateTime AendDatum;
    QByteArray Data;
    double FileAge = 0;
    QString FileName;
};
// Entries are appended and kept until the program ends (looked up by connection and ID).
std::vector<std::unique_ptr<TBildCache>>& BildCacheList();
TBildCache* FindBildCache(TZConnection* connection, qint64 id);  // nullptr when none
TBildCache& BildCacheEntry(TZConnection* connection, qint64 id);  // made when missing
// Drops the entries of a connection (its database was closed and another opened on it).
void ClearBildCache(TZConnection* connection);

// Calibration of a picture: side -1 none, 0 "unten", 1 "oben"; reference
// point in picture pixels (y downwards); length units per pixel.
struct TBildScal {
    int PosTop = -1;
    int PosX0 = 0, PosY0 = 0;
    double PosXFak = 0, PosYFak = 0;
    bool Calibrated() const { return PosTop >= 0 && PosXFak != 0 && PosYFak != 0; }
};
// A part position to mark: side, X and Y in length units from the reference (Y upwards), rotation.
struct TBildPart {
    int Side = -1;
    double X = 0, Y = 0, R = 0;
};

// One picture read for a tile through the cache.
struct TBildLoad {
    bool found = false;      // the row exists
    qint64 ID = 0;
    QString BildTyp, Bezeichnung;
    QDateTime AendDatum;
    QString FileName;        // BildDatei expanded, when that file exists
    TBildScal Scal;          // as stored (not yet checked against the picture)
    bool ScalComplete = false;  // all five calibration values present
    QByteArray Data;         // the bytes (from the cache)
    bool readBytes = false;  // bytes were read now (blob or file), not served from the cache
};
// Runs the one-row query; re-reads the blob only when the row's change time
// differs from the cached one, a linked file only when its path or age changed.
TBildLoad BildCacheLoad(TZConnection* connection, qint64 id);

// The calibration kept for a picture of the given size (all cleared unless valid).
TBildScal CheckedScal(const TBildScal& stored, bool complete, const QSize& picture);

// Fitting a picture into the strip's panel.
struct TTileFit {
    QSize size;
    int top = 0;
    bool scaled = false;  // shown smaller: the magnifier cursor
};
TTileFit FitTile(const QSize& picture, int panelWidth, int panelHeight);

// Centre of the part mark relative to the picture control's top-left, at the
// given display scale; false when no mark is shown (wrong side, not calibrated).
bool PartMarkCentre(const TBildScal& scal, const TBildPart& part, double scale, QPoint& centre);
// A click at a control point (control shown at controlSize of a picture of
// pictureSize) in length units from the reference point, Y upwards.
QPointF ClickToLength(const TBildScal& scal, const QPoint& p, const QSize& controlSize, const QSize& pictureSize);

// Half-to-even rounding as every tile and strip computation uses it.
int RoundEven(double v);

// The 100 x 100 picture of an undecodable picture: a prohibition sign over a camera.
QImage BildErrorImage(const QColor& face);
// The 30 x 30 part mark of a tile (white is transparent).
QImage BildHintImage();
