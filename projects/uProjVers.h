#pragma once
// Versions of projects and devices, copies of a project or a cost offer with
// their positions, and the bulk status commands of the positions. No widgets:
// the pages call these with their datasets. Every command that writes several
// rows runs in one transaction, so a failure leaves nothing half done.
#include "platform/db/Query.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class TDataSet;
class TPosList;
class TProjList;
class TZConnection;
struct TProjTwin;

// ---- versions ---------------------------------------------------------------

// The version proposed after `old`: its trailing decimal number counted up
// ("1.0.9" -> "1.0.10", "Rev-099" -> "Rev-100"); empty when the text does not
// end in a digit or the number does not fit 32 bits.
QString ProposeVersionText(const QString& old);

// What the "Neue Version" dialog starts with and what it answers.
struct TVersNewInput {
    QDate Datum;
    QString Bezeichnung, Version, Revision, Bearbeiter, VersionOld, RevisionOld;
};
// Preset from the owner's newest version; the author is the operating-system account.
TVersNewInput ProposeOwnerVersion(TZConnection* c, qint64 ownerId);

// The state of the version items of the header popup for the current owner row.
struct TVersMenuItem {
    qint64 ID = 0;
    QString Caption;
};
struct TVersMenuState {
    bool New = false, Change = false, Show = false;
    qint64 Checked = 0;          // the version item to check (0 "Aktuell")
    QList<TVersMenuItem> Items;  // newest first
};
TVersMenuState OwnerVersMenuState(TProjList* list, bool readOnlyMode);

// "Version erzeugen": the version row, the owner row stamped with it and the
// owner's open positions stamped with it. Returns the new version's ID.
qint64 CreateOwnerVersion(TProjList* list, const TVersNewInput& in);
// Stamps the current owner row and its open positions with a version; a
// version ID below 1 would leave them open and is refused with a message.
void StampOwnerVersion(TProjList* list, qint64 versionId);
// "Version ändern": the frozen owner row kept as a stored version row (with a
// copy of its pictures) and the live row opened again. Returns the stored row's ID.
qint64 UnlockOwnerVersion(TProjList* list);

// ---- copies -----------------------------------------------------------------

// The first free copy name among the rows of the twin's kind: "N (copy)",
// "N (copy 1)", "N (copy 2)" ... with a trailing " (copy)" of N dropped first.
QString FreeOwnerCopyName(TZConnection* c, const TProjTwin& twin, const QString& name);
// The first free copy name among the offers of a project (any letter case).
QString FreeCostCopyName(TZConnection* c, qint64 projektId, const QString& name);

using TCopyProgress = std::function<void(int done, int total)>;
// "Kopiere mit Positionen": the owner row (not a stored version row) with its
// current positions, none of them in a version; pictures are duplicated.
// Returns the new row's ID, 0 when the row is a stored version row.
qint64 CopyOwnerWithPositions(TZConnection* c, const TProjTwin& twin, qint64 ownerId, const TCopyProgress& progress = {});
// "Kopiere mit allen Positionen": the offer with every cost position.
qint64 CopyCostWithPositions(TZConnection* c, qint64 kostenId, const TCopyProgress& progress = {});

// ---- bulk status of positions -----------------------------------------------

// "Alle: ..." (mnPPSetClick): status s on every position valid for the shown
// version; rows of status 5 only when the current position has 5 itself.
int SetAllPosStatus(TPosList* pos, int status);
// SetPPosStatus: status 0..4 on the positions listed. Statuses 5, 6 and 7 stay.
int SetPPosStatus(TPosList* pos, int status);

// ---- positions dataset ------------------------------------------------------

// The positions dataset: a write that takes a stored frozen record out of its
// version keeps the frozen state in a copy, in the same transaction as the write.
class TPosQuery : public TZQuery {
public:
    explicit TPosQuery(const QString& name = {}) : TZQuery(name) {}

protected:
    void InternalModify(const QVector<QVariant>& oldValues, QVector<QVariant>& values) override;
};
