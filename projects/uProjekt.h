#pragma once
// Projects and devices without widgets: the two kinds of projekt rows differ
// only in what a TProjTwin names; everything here serves both. Identity across
// version rows, the position model of one owner, the one condition builder of
// the position list and its sums, version copies of positions, deletes, the
// tree and the list statement, moves between the kinds.
#include "projects/uPPos.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDataSet;
class TZConnection;

// What differs between the project and the device side.
struct TProjTwin {
    int Typ;                // projekt.Typ of the rows
    QString TypCond;        // "(Typ=0 OR Typ IS NULL)"
    QString TypCondP;       // " (p.Typ = 0 OR p.Typ IS NULL)"
    QString List, Pos, PosVB, Vers, Bestell;  // dataset names
    bool SmdTopFilters;     // the device page has no SMD and side filters
    int NameMissingText;    // language text shown for an empty name
    QString NameMissing;
    int ExistsCaptionText, ExistsText;
    QString ExistsCaption, Exists;
};
const TProjTwin& ProjectTwin();
const TProjTwin& DeviceTwin();

// The project a row stands for: a stored version row stands for its live row.
inline qint64 ProjIdOf(qint64 id, qint64 idIdVersion) { return idIdVersion > 0 ? idIdVersion : id; }
// Of the current row of a project list; 0 when closed or empty.
qint64 GetOwnerID(TDataSet* list);

// Positions that count for sums, checks, bookings and demand: not status 5,
// 6 or 7, not deleted (the version rule picks the valid record first).
bool IsUsedPos(const QVariant& status, const QVariant& geloescht);
// The same as an SQL condition ("AND (...)"), prefix "p." or empty.
QString UsedPosCondition(const QString& prefix);

// The position model of one owner (lstPPos / lstPGPos).
class TPosModel {
public:
    qint64 ProjectID = -1;
    std::vector<std::unique_ptr<TPPos>> Pos;

    // Reads the owner's rows unless the model already holds them.
    void Fill(TZConnection* c, qint64 projectId);
    void Clear();
    bool IsEmpty() const { return Pos.empty(); }
    // " AND (p.ID IN (...))", " AND (p.ID IS NULL)" when nothing is valid, empty without positions.
    QString GetSQL(int version, const QString& prefix) const;
    // The valid record nearest to a click on the board side; 0 when none.
    qint64 Nearest(int version, int side, double x, double y) const;
};

// The filters of a position page.
struct TPosFilter {
    int Version = 0;
    QStringList Variants;  // checked assembly variants; "" = positions without one
    bool StatusOn = false;
    QList<int> Statuses;
    bool RelatedOn = false;
    qint64 RelatedVariant = 0;
    bool SmdOn = false, Smd = false;
    bool TopOn = false, Top = false;
};

struct TSqlPart {
    QStringList Lines;
    QList<QPair<QString, QVariant>> Params;
};

// The one builder of the conditions the list and its sums share.
TSqlPart PosConditions(TZConnection* c, const TPosModel& model, const TPosFilter& filter, const QString& prefix);
// The list statement of an owner's positions (projektpos p with variant, stock, package, maker, type).
TSqlPart PosListSQL(int kind, qint64 ownerId, const TSqlPart& conditions);

struct TPosSums {
    double Preis = 0;
    double Menge = 0;
};
// Sums over the listed positions that are used.
TPosSums CalcPosSums(TZConnection* c, qint64 ownerId, const TSqlPart& conditions);

// Assembly variant names of a Variante text ("/" and "|" separate).
QStringList SplitPosVariante(const QString& text);
// The stored selection of the project row ("|A|\"B C\"").
QString JoinVariantSelection(const QStringList& names);
QStringList SplitVariantSelection(const QString& text);

// A change of an open position that carries a version keeps the stored state
// in a copy only when a column other than Status and EPreis (and what follows
// from them or from the post stamps) changed.
bool PosNeedsVersionCopy(TDataSet* pos);
// A frozen owner's position accepts only changes of Status and the prices.
bool PosFrozenChangeAllowed(TDataSet* pos);
// Stores the current record's stored state as a version copy (with a copy of
// its pictures) and makes the record open (ProjektVersion_ID NULL, edit state).
// Nothing when the record carries no version or is new. Returns the copy's ID;
// on the positions dataset (TPosQuery) the copy is made by the write itself
// and 0 is returned.
qint64 PosCopyVersion(TDataSet* pos);
// Deletes position id: for good when never versioned, else kept as a deleted
// open record after a version copy (pictures copied first, the soft-deleted
// row keeps its own); links from history and cost lines cleared. One transaction.
void PosDelete(TDataSet* pos);

// ---- tree and list --------------------------------------------------------

struct TProjNode {
    qint64 ID = 0;
    QString Text;
    std::vector<std::unique_ptr<TProjNode>> Children;
};
// The top-level rows of the kind with their children (no version rows).
std::unique_ptr<TProjNode> LoadProjTree(TZConnection* c, const TProjTwin& twin);
// Node and every descendant, breadth first.
QList<qint64> SubtreeIds(TZConnection* c, qint64 node);

struct TProjListArgs {
    qint64 Node = 0;      // subtree root, 0 all
    QString Search;       // quick search, empty none
    int Version = 0;      // version shown
    qint64 Root = 0;      // the current project whose version is shown
};
TSqlPart ProjListSQL(TZConnection* c, const TProjTwin& twin, const TProjListArgs& args);

// A drop of project `dragged` on node `target` (0 = top level) is allowed:
// not on itself or a descendant; `isAncestor(a, b)`: a lies above b.
bool CanDropProject(qint64 dragged, qint64 target, const std::function<bool(qint64, qint64)>& isAncestor);
// Re-parents the current row of the list; refused (false) for a frozen row.
bool DropProject(TDataSet* list, qint64 target);

// Moves an owner with its version rows and every sub-project to the other
// kind, as top level; one transaction.
void MoveProjectKind(TZConnection* c, qint64 id, int newTyp);

// Single devices keep a project from being deleted.
bool ProjectHasSingleDevices(TZConnection* c, qint64 id);
// What a delete of the project or device takes along or unlinks, one line each, for the question.
QStringList ProjDeleteLinks(TZConnection* c, qint64 id);

// The user-name edits of the versions (Bearbeiter, Pruefer, Freigeber): the
// operating-system account goes into the field; nothing for an empty or
// read-only dataset or a read-only field. True when written.
bool WriteUserName(TDataSet* dataset, const QString& field);

// The unit price of a position's part (qPPosGetBauteilEP): the variant's own
// purchase price, else the supplier tier that fits the quantity (per piece
// when the tier counts packing units); EPreis and GPreis of the dataset's
// current row change only when the price differs. Nothing without the fields.
void PosGetBauteilEP(TDataSet* pos);
// Unit prices of every open position of the owner with part and variant from
// the parts; rows of versions and deleted rows keep theirs. Returns the rows changed.
int PosRefreshPrices(TZConnection* c, qint64 ownerId);

// The part drop-down of a position (cboPPosBauteilChange): a part other than
// the position's own becomes its part and name (and its value while that was
// empty or the name); a part with exactly one variant takes it with its
// price, otherwise the variant is cleared. Returns the variant chosen (0 none).
// keepTypedName: a designation the user typed on this one position stays; the
// command that sets a part on all shown positions names them all after the part.
qint64 PosSetPart(TDataSet* pos, qint64 partId, const QString& partText, bool keepTypedName = true);
// The variant drop-down: the variant with its data (SMD, barcode, article
// number, kind, package name, its name as value while the value was empty,
// the position's name or partText) and its price.
void PosSetVariant(TDataSet* pos, qint64 variantId);
void PosSetVariant(TDataSet* pos, qint64 variantId, const QString& partText);

// Versions: the stored state of position `id` copied as its version copy
// (ID_ID_Version = id, pictures duplicated); returns the copy's ID.
qint64 PosStoreVersionCopy(TZConnection* c, qint64 id);

// The live row of a project or device ID (a stored version row names it) and
// its kind (1 a device); {0, -1} when gone.
std::pair<qint64, int> ProjektLiveOwner(qint64 id);
// Shows a project or a device (a stored version row: its live row) on its page.
void GotoProjektGerat(qint64 id);
