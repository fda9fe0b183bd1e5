#pragma once
// The positions of a project or device with their stored version records, and
// the per-variant demand totals. No widgets, no database: callers read the
// projektpos rows, fill the model and ask which record holds for a version.
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// One stored projektpos row of a position.
class TPPosDet {
public:
    TPPosDet(qint32 rootId, qint32 id, qint32 versionId, qint32 status, qint32 geloescht, double posX, double posY,
             qint32 top, qint32 bid, qint32 vid, const QString& variante, double posMenge, qint32 verwandt);
    qint32 RootID;
    qint32 ID;
    qint32 VersionID;  // 0: open row, else the version this state was frozen in
    qint32 Status;
    qint32 Geloescht;  // exactly 1 means deleted
    double PosX;
    double PosY;
    qint32 Top;
    qint32 BID;
    qint32 VID;
    QString Variante;
    double PosMenge;
    qint32 Verwandt;
};

struct TPPosPoint {
    qint32 ID = -1;
    double PosX = 0.0;
    double PosY = 0.0;
    qint32 Top = 0;
};

// One position: its root row ID and its records in the order they were added.
class TPPos {
public:
    explicit TPPos(qint32 rootId) : ID(rootId) {}
    ~TPPos() { ClearDet(); }
    TPPos(const TPPos&) = delete;
    TPPos& operator=(const TPPos&) = delete;

    qint32 ID;
    std::vector<std::unique_ptr<TPPosDet>> Dets;

    void AddDet(qint32 id, qint32 versionId, qint32 geloescht, qint32 status, qint32 top, double posX, double posY,
                qint32 bid = 0, qint32 vid = 0, const QString& variante = {}, double posMenge = 0, qint32 verwandt = 0);
    void ClearDet() { Dets.clear(); }
    // The record valid for version V (0 = the open state), nullptr when none
    // qualifies or the chosen one is deleted.
    TPPosDet* GetVersionDet(qint32 version) const;
    qint32 GetVersionID(qint32 version) const;
    TPPosPoint GetVersionPos(qint32 version) const;
};

// One project or device taken into a quantity check.
class TProjects {
public:
    explicit TProjects(qint32 id) : ID(id) {}
    ~TProjects() { ClearPos(); }
    TProjects(const TProjects&) = delete;
    TProjects& operator=(const TProjects&) = delete;

    qint32 ID;
    std::vector<std::unique_ptr<TPPos>> Pos;

    void ClearPos();
    // Appends the valid record of every position (references, not copies).
    void GetVersionDets(qint32 version, QList<TPPosDet*>& list) const;
};

// The demand of one variant over a bill of materials.
class TPPosMenge {
public:
    TPPosMenge(qint32 projektId, qint32 pposId, qint32 bid, qint32 vid, double menge, double preis, bool verwandt)
        : BID(bid), VID(vid), ProjektID(projektId), PPosID(pposId), Menge(menge), Verwandt(verwandt), Preis(preis)
    {
    }
    qint32 BID;
    qint32 VID;
    qint32 ProjektID;
    qint32 PPosID;  // 0 once a second position adds to the total
    double Menge;
    double LagerMenge = 0;
    bool Verwandt;
    double Preis;

    void AddMenge(double menge)
    {
        Menge += menge;
        PPosID = 0;
    }
};
