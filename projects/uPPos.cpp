/*
 * Keeps the stored states of positions in memory and picks, for a requested version, the one state
 * that applied then. Rows enter through AddDet; GetVersionDet does the picking, and the ID, point
 * and list queries all rest on it, so they agree on which state counts. Each position owns its
 * records, and the queries hand out bare pointers that ClearDet or ClearPos leave dangling.
 */
#include "projects/uPPos.h"

TPPosDet::TPPosDet(qint32 rootId, qint32 id, qint32 versionId, qint32 status, qint32 geloescht, double posX,
                   double posY, qint32 top, qint32 bid, qint32 vid, const QString& variante, double posMenge,
                   qint32 verwandt)
    : RootID(rootId), ID(id), VersionID(versionId), Status(status), Geloescht(geloescht), PosX(posX), PosY(posY),
      Top(top), BID(bid), VID(vid), Variante(variante), PosMenge(posMenge), Verwandt(verwandt)
{
}

void TPPos::AddDet(qint32 id, qint32 versionId, qint32 geloescht, qint32 status, qint32 top, double posX, double posY,
                   qint32 bid, qint32 vid, const QString& variante, double posMenge, qint32 verwandt)
{
    Dets.push_back(std::make_unique<TPPosDet>(ID, id, versionId, status, geloescht, posX, posY, top, bid, vid, variante,
                                              posMenge, verwandt));
}

TPPosDet* TPPos::GetVersionDet(qint32 version) const
{
    if (version < 0) return nullptr;
    TPPosDet* chosen = nullptr;
    qint32 best = -1;
    for (const auto& d : Dets) {
        // Version 0 takes the first open row at once; without one the highest frozen version
        // stands in, so versions 2 and 5 give 5.
        if (version == 0) {
            if (d->VersionID == 0) {
                chosen = d.get();
                break;
            }
            if (d->VersionID > best) {
                best = d->VersionID;
                chosen = d.get();
            }
            continue;
        }
        // An open row never answers for a frozen version. With versions 0, 2 and 5, asking for 4
        // gives 2.
        if (d->VersionID < 1 || d->VersionID > version) continue;
        if (d->VersionID > best) {
            best = d->VersionID;
            chosen = d.get();
        }
        if (d->VersionID == version) break;
    }
    // A deleted state means the position did not exist then; no older record stands in.
    if (chosen && chosen->Geloescht == 1) return nullptr;
    return chosen;
}

qint32 TPPos::GetVersionID(qint32 version) const
{
    const TPPosDet* d = GetVersionDet(version);
    return d ? d->ID : -1;
}

TPPosPoint TPPos::GetVersionPos(qint32 version) const
{
    const TPPosDet* d = GetVersionDet(version);
    // The default point carries ID -1, the same mark GetVersionID returns for no state.
    if (!d) return {};
    return {d->ID, d->PosX, d->PosY, d->Top};
}

void TProjects::ClearPos()
{
    while (!Pos.empty()) {
        Pos.front()->ClearDet();
        Pos.erase(Pos.begin());
    }
}

void TProjects::GetVersionDets(qint32 version, QList<TPPosDet*>& list) const
{
    for (const auto& p : Pos)
        if (TPPosDet* d = p->GetVersionDet(version)) list.append(d);
}
