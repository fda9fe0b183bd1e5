#pragma once
// Demand of projects and devices against the stock, without widgets: the
// quantity check's calculation (pure, on lists), its statements, the
// availability check and the bookings after production, of one position and
// the box moves of the quantity check. Both twins use the same code; every
// booking run writes in one transaction.
#include "projects/uProjekt.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TZConnection;

// ---- the calculation of the quantity check ---------------------------------

// One quantity entry: a demand entry (one per variant) or a stock entry.
class TBauteilMenge {
public:
    TBauteilMenge(qint64 bid, qint64 vid, bool verwandt, double menge) : BID(bid), VID(vid), Verwandt(verwandt), Menge(menge) {}
    qint64 BID;
    qint64 VID;
    bool Verwandt;          // demand: some of it may come from related variants
    qint64 VerwandtID = 0;  // stock: the variant's related group
    double Menge;           // demand: demanded; stock: already assigned ("used")
    double MengeLager = 0;  // demand: rest (stock − demand + related cover); stock: stock in the allowed places
    bool LagerUnbekannt = true;   // stock: no counted compartment holds a quantity
    int Art = 0;                  // stock: variant kind (1 work time)
    double MengeVerwandt = 0;     // demand: covered by related variants
    bool VerwandtUnbekannt = true;  // demand: every related stock entry looked at was unknown
    double MengeErlaubt = 0;      // demand: the part whose positions allow related variants

    void AddMenge(double m) { Menge += m; }
};
using TMengeList = std::vector<std::unique_ptr<TBauteilMenge>>;

TBauteilMenge* FindMenge(const TMengeList& list, qint64 vid);

// Adds a position's demand; a variant keeps one entry whatever its positions allow.
void AddDemand(TMengeList& demand, qint64 bid, qint64 vid, bool verwandt, double menge);

// One row of the stock statement: a variant's counted stock in one place.
struct TLagerRow {
    qint64 VID = 0;
    QString Lagerort;
    qint64 VerwandtID = 0;
    int Art = 0;
    QVariant Menge;  // NULL: no counted compartment holds a quantity
};
// The stock entries of the rows; only the allowed places add to the stock.
void FillStock(const QList<TLagerRow>& rows, const QStringList& allowedPlaces, TMengeList& stock);

// Rest and related cover. The stock entries' used quantities are reset
// first, so the same stock can be worked again for another choice.
void CalcRest(TMengeList& demand, TMengeList& stock);

// The values of one result row.
struct TMengeRow {
    QVariant LMenge, PMenge, LMengeRest, MengeVerwandt;
    int CanVerwandt = 0;
};
TMengeRow MengeRowOf(const TMengeList& demand, const TMengeList& stock, qint64 vid);

// Whether a position record belongs to the assembly variants chosen in the
// owner row ("" or no choice: every record).
bool PosInVariants(const QString& posVariante, const QStringList& wanted);

// ---- reading what the calculation needs -------------------------------------

// Loads the positions of an owner's root (lstProjektAdd) into a model entry.
std::unique_ptr<TProjects> LoadProjects(TZConnection* c, qint64 rootId);

// The records that count for an owner row: valid in its version, in its
// assembly variants, used (the shared predicate), with a variant.
QList<TPPosDet*> CountingDets(const TProjects& p, qint64 version, const QString& ownerVariante);

// The stock statement over the demand variants and the related groups of
// those that may be covered by them (related), with the boxes of the checked
// owners (their assembler boxes count).
TSqlPart StockSQL(const QList<qint64>& variants, const QList<qint64>& related, const QList<qint64>& boxes);
QList<TLagerRow> ReadStock(TZConnection* c, const QList<qint64>& variants, const QList<qint64>& related, const QList<qint64>& boxes);

// The result statement: names, article numbers and, each from its own
// sub-select, open orders (own and related), the minimum stock and the project demand.
QString ResultSQL(const QList<qint64>& variants, const QList<qint64>& projects, bool withRelatedOrders);

// A list of IDs for an IN clause ("0" for none); IDs are integers of our own.
QString IdList(const QList<qint64>& ids);

// One checked owner row of the quantity check.
struct TCheckedRow {
    qint64 ID = 0, Root = 0, Version = 0;
    int MengeOffen = 0;
    QString Variante;
};

// The state of one quantity check (lstProjekt, the demand and stock lists):
// positions are loaded once per owner, the stock once per choice of places.
class TStockCheck {
public:
    std::vector<std::unique_ptr<TProjects>> Projekte;  // lstProjekt
    TMengeList Demand, Stock;                           // lstPMenge, lstLMenge
    QList<qint64> Projects;                             // the checked owners whose positions count
    QList<qint64> Boxes;                                // their own and assembler boxes
    qint64 OneProjID = 0;                               // the root when exactly one row is checked
    int StockReads = 0;

    TProjects* Find(qint64 root) const;
    // Loads the positions of the row's root unless loaded (lstProjektAdd).
    void Load(TZConnection* c, qint64 id);
    // The stock is read again next time (places changed, refresh).
    void ClearStock();
    // Demand of the rows times their open quantities, stock of the allowed places, rest and related cover.
    void Calc(TZConnection* c, const QList<TCheckedRow>& rows, const QStringList& places);
    QList<qint64> DemandVariants() const;

private:
    QSet<qint64> stockVariants_, stockRelated_;
    QList<qint64> stockBoxes_;
    QStringList stockPlaces_;
};

// ---- availability and production booking ------------------------------------

// The projects and devices whose own box is preferred (ProjKisteList); held while the program runs.
QSet<qint64>& ProjKisteList();

// The owner row a booking is for.
struct TProjRow {
    bool Found = false;
    qint64 ID = 0, Root = 0, Version = 0, BID = 0, VID = 0, KisteID = 0;
    int MengeOffen = 0, MengeFertig = 0, Typ = 0;
    QString Bezeichnung, Variante;
};
TProjRow ReadProjRow(TZConnection* c, qint64 id);
// The box preferred for the row: its Kiste_ID while the root is in ProjKisteList; 0 none.
qint64 PreferredBox(const TProjRow& row);

// The demand totals of N units of the row's bill of materials (the version
// being built, its assembly variants, the used positions, no work time);
// one total per variant and related flag. price: the sum of the positions' GPreis.
// `positions`, when given, gets the positions behind each total.
std::vector<std::unique_ptr<TPPosMenge>> CollectTotals(TZConnection* c, const TProjRow& row, double n, double* price = nullptr,
                                                       QHash<const TPPosMenge*, QList<qint64>>* positions = nullptr);

// Fills each total's stock (related variants only where its positions allow
// them); returns the variant of the last short total, 0 when all are covered.
qint64 ProjMengePruefe(TZConnection* c, std::vector<std::unique_ptr<TPPosMenge>>& totals);

// A stock row offered for a booking.
struct TStockCand {
    qint64 ID = 0, BID = 0, VID = 0, KisteID = 0;
    double Menge = 0;
};
// Asks for one stock row of the candidates, which hold what the takes
// planned so far leave in them; 0 when the user cancels.
struct TStockAsk {
    qint64 BID = 0, VID = 0;
    bool Verwandt = false;
    double Remaining = 0;
    bool WithEmpty = false;  // rows without stock are offered too
    QString Caption;
    qint64 Preselect = 0;
};
using TAskStockRow = std::function<qint64(const TStockAsk&, const QList<TStockCand>&)>;

// Stock rows of a variant (and its related group when asked), only with stock unless withEmpty.
QList<TStockCand> StockCandidates(TZConnection* c, qint64 vid, bool related, bool withEmpty);

// One planned take from (or put into) a stock row.
struct TStockTake {
    qint64 RowID = 0;
    double Amount = 0;  // above 0 taken out
    qint64 PosID = 0;
};
// The takes of one total, and what none of them covers.
struct TStockPlan {
    QList<TStockTake> Takes;
    double Missing = 0;
    bool Cancelled = false;  // the user stopped at a chooser
};
// Plans the takes of one total from its candidates: a single row or the
// preferred box's row that holds enough without asking, else the user picks
// rows holding stock until the quantity is covered (a last row holding the
// rest is taken unasked) or the user stops. When the rows hold too little,
// each gives all it has; with negative stock allowed the user then chooses
// the row that takes the rest below 0, the chooser starting on one that held stock.
TStockPlan PlanTakes(const TPPosMenge& total, QList<TStockCand> cands, qint64 preferredBox, bool allowNegative,
                     const TAskStockRow& ask, const QString& caption);

// What the choosers and the refusal name: the position's name, its part and its variant.
QString PosCaption(TZConnection* c, qint64 posId);
// The refusal of a booking that would leave `missing` of `demand` unbooked.
QString NothingBookedText(const QString& caption, double missing, double demand);
// The short positions of one total of a booking that went ahead without them.
QString ShortLineText(const QStringList& captions, double missing, double demand);

struct TProdHooks {
    TAskStockRow AskStockRow;
};
enum class TProdResult { Booked, Refused, Cancelled };
// The production booking of N units of owner row `id` (0: its open quantity;
// partial: the user is asked). Product in, material out, history entry and
// quantities in one transaction, after every question has been answered.
// A position whose material is not covered in full (the user stopped at a
// chooser, or stock ran short without the user's leave) books nothing at all;
// with leave ("Übergehen", or "Ja" for a variant without any stock row) the
// rest is booked and the result and the history name what was passed over.
// A product variant without a stock row gets nothing, and the result says so.
TProdResult ProjMengeBuche(TZConnection* c, const TProjTwin& twin, qint64 id, bool partial, const TProdHooks& hooks);

// The quick check: the variant of the last short total for the row's open quantity; 0 when covered.
qint64 ProjMengeTest(TZConnection* c, qint64 id, QStringList* missing = nullptr);

// ---- a position out of stock ------------------------------------------------

struct TPosBooking {
    qint64 PosID = 0;
    qint64 PreferredBox = 0;
    qint64 SelectedRow = 0;  // the stock row chosen in the side list while it is shown; 0 none
    qint64 Preselect = 0;    // the side list's current row, preselected in the dialog
    int MengeOffen = 0;      // of the owner row shown (below 1 counts as 1)
};
struct TPosBookResult {
    bool Booked = false;
    double Taken = 0;
    int Status = -1;  // the status written (3 or 4), -1 none
};
// Books position need = Menge × open quantity (at least 1) out of stock, all
// of it or, when the user stops or stock is short, nothing (and says what is
// missing). A preferred own box gives what it holds without asking; when that
// is not enough the position is left to check (status 4).
TPosBookResult BookPosition(TZConnection* c, const TPosBooking& b, const TAskStockRow& ask);

// ---- box moves of the quantity check ----------------------------------------

// Moves up to amount from a stock compartment into the box's compartment of
// that variant (created when the box has none); returns the amount moved.
double BookIntoBox(TZConnection* c, qint64 stockRowId, qint64 boxId, double amount, qint64 projektId);
// Moves up to amount from a box compartment back to a stock compartment; the
// box compartment is deleted when it becomes empty and deleteEmpty is set.
double BookOutOfBox(TZConnection* c, qint64 boxRowId, qint64 stockRowId, double amount, qint64 projektId, bool deleteEmpty);
// Sets a box compartment to a counted quantity; deleted at 0 when deleteEmpty.
double CorrectBoxRow(TZConnection* c, qint64 boxRowId, double counted, qint64 projektId, bool deleteEmpty);
