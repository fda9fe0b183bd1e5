#pragma once
// Record rules of the order lines without widgets: the supplier candidates of
// a line and the price-tier choice, line totals and order sums, the Auftrag
// tree, the SQL of the order list, purchase order numbers and the booking of
// a delivery into stock. The orders page calls them; tests run them headless.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

class TDataSet;
class TField;
class TZConnection;

using TOptNum = std::optional<double>;

// One item of the two supplier combos of the order-line editor.
struct TBestellInfo {
    int Art = 0;  // 0 empty entry or separator, 1 supplier row of the part, 2 supplier address
    qint64 Adr_ID = 0;
    QString Bezeichnung;
    int Gesperrt = 0;
    qint64 Bauteil_ID = 0;
    qint64 BauteilVariante_ID = 0;
    qint64 BauteilAdr_ID = 0;
    QString BestellNr;
    double EPreis = 0;
    double AdrRabatt = 0;
    double Rabatt = 0;
    int EPMenge = 1;       // packing units
    double VPEMenge = 1;   // pieces per packing unit
    double DivMenge = 1;   // packing units
    double EPMengeStck = 0;
    double MengeVPE = 0;
    double GPreis = 0;
};
using TBestellInfoList = std::vector<TBestellInfo>;

// The candidate table with the combo texts and the items the line's blocks use.
struct TBestellInfoFill {
    TBestellInfoList Info;
    QStringList Items;
    int Sel1 = 0, Sel2 = 0;
};
// Reads the supplier rows of the line's part (of its variant, or without
// variant) and every supplier address. `blockedText` marks blocked suppliers.
TBestellInfoFill FillBestellInfo(TZConnection* db, qint64 partId, qint64 variantId, qint64 lief1BauteilAdr,
                                 qint64 lief2BauteilAdr, qint64 lief1Adr, qint64 lief2Adr,
                                 const QString& blockedText = QStringLiteral("Gesperrt"));

// Packing units to order for Q pieces at a candidate's tier: whole packs,
// at least the tier threshold, rounded up to the order increment.
double PackUnits(double pieces, const TBestellInfo& e);

// quantity × price less the discount; empty when quantity or price is empty.
TOptNum LineTotal(const TOptNum& quantity, const TOptNum& price, const TOptNum& discount);
// The same rule on four fields of one record being edited (CalcPreisSumme).
void CalcPreisSumme(TField* price, TField* quantity, TField* discount, TField* total);

// A supplier block of an order line (Lief1_ or Lief2_ columns).
struct TBestellBlock {
    qint64 AdrID = 0, BauteilAdrID = 0;
    QString BestellNr;
    TOptNum MengeVPE, EPreis, Rabatt, GPreis;
    int Item = 0;  // the combo item shown for the block
    bool PiecesShown = false;
    double PiecesVPE = 1;  // pieces per packing unit of the shown piece display
};
struct TBestellLine {
    double Menge = 0;
    int Status = 0;
    int UseLief12 = 0;
    qint64 VariantID = 0;
    TBestellBlock L[2];
};
// The tier choice: block 1 the cheapest offer, block 2 the cheapest of another
// supplier. `comboCount` is the item count of the supplier combos; the
// variant's purchase price (nullopt when the variant row is missing) serves a
// block 1 without a supplier row; `log` receives the debug lines when given.
void CalcPreisstaffel(TBestellLine& line, TBestellInfoList& info, int comboCount, bool clearMismatch,
                      const std::function<TOptNum()>& variantPrice, QStringList* log = nullptr);

// ---- order list, sums and tree ----------------------------------------------

// The filters of the orders tab as the buttons hold them.
struct TBestellFilter {
    bool Archiv = false;
    bool Lief = false;
    qint64 LiefID = 0;
    bool Such = false;
    QString SuchText;
    bool Status = false;
    QList<int> StatusChecked;  // the checked items of the status menu, in menu order
    bool Auftrag = false;
    QString AuftragFilter;  // a branch ends with "%"
    QList<qint64> ScanIDs;
    bool Datum = false;
    QDate DatumVon;
    bool Projekt = false;
    qint64 ProjektID = 0;
};
// The two client filters (status date, project) on the current line of the list.
bool BestellClientFilter(const TBestellFilter& f, TDataSet* line);
struct TSqlText {
    QStringList Lines;
    QVariantMap Params;
    QString Text() const { return Lines.join(QLatin1Char('\n')); }
};
// The LIKE pattern of the quick search; empty when the text adds no condition.
QString BestellSuchPattern(const QString& text);
// The statement of the order list (`kind` chooses the grouping).
TSqlText BestellListSQL(const TBestellFilter& f, int kind);
// The conditions the sums add to their two queries.
TSqlText BestellSummeFilter(const TBestellFilter& f);

struct TBestellSummen {
    double Status[11] = {};
    qint64 Count = 0;
    double Menge = 0, MengeVPE = 0;
    double Alle() const;
};
TBestellSummen CalcBestellSumme(TZConnection* db, const TBestellFilter& f);

// The Auftrag tree: node 0 is "*", nodes refer to their parent by index (-1 top).
struct TAuftragNode {
    QString Text;
    int Parent = -1;
    QString Auftrag;  // the order number whose last node this is
    bool HasAuftrag = false;
};
struct TAuftragTree {
    std::vector<TAuftragNode> Nodes;
    // Adds the "/" parts of one order number, following existing nodes; returns its last node.
    int Add(const QString& auftrag);
    QString Path(int node) const;  // texts from the top down, joined by "/"
    bool HasChildren(int node) const;

private:
    // (parent, text) -> the first node below node 0 with them, so that thousands
    // of order numbers do not search every node per part.
    QHash<QPair<int, QString>, int> byParentText_;
    size_t indexed_ = 1;
};
// From the distinct order numbers in the database's order.
TAuftragTree BuildAuftragTree(const QStringList& auftraege);
QStringList AuftragTreeSource(TZConnection* db, const TBestellFilter& f);

// ---- purchase order numbers ---------------------------------------------------

// The purchase order number (counter row 11, see NextFormattedNumber).
QString GetOAuftAutoNum(TZConnection* db, const QDateTime& now = QDateTime::currentDateTime());

// ---- article pages ---------------------------------------------------------------

// The article page of a supplier address: its web address with "<BESTELLNR>"
// (after the sixth character) replaced by the percent-encoded order number.
QString GetUrlBestnr(TZConnection* db, qint64 adrId, const QString& orderNr);
// Opens an article page as a web link only (https when it names no scheme);
// `open` unset: the desktop's browser. False when it is no web link.
bool OpenArticlePage(QString url, const std::function<bool(const QString&)>& open, bool replaceMicro);

// "0.00###" and "0.####" as the order pages show prices and quantities, in German numbers.
QString FormatPrice(double v);
QString FormatQty(double v);

// ---- deliveries -----------------------------------------------------------------

// The new average purchase price per piece: stock S at price E plus A pieces at U.
double AveragePrice(const TOptNum& price, double stock, double added, double unitPrice);

struct TLagerBuchungContext {
    TZConnection* DB = nullptr;
    double VPE = 1;               // pieces per packing unit of the chosen supplier row
    qint64 PreferredStockRow = 0; // the stock list's row when "Kiste von Bauteil" is down
    int MengeGrund = 0;           // param row 32: the order number serves as reason
    // Asks for the compartment among several; 0 = cancelled.
    std::function<qint64(qint64 partId, qint64 variantId, double pieces)> ChooseStockRow;
};
enum class TDeliveryStock {
    Booked,      // into a compartment, with its journal row
    Recorded,    // no stock kept (no variant, or one of kind Art 1): only the line's totals
    NoVariant,   // the line's variant is deleted or missing: nothing written
    Cancelled,   // no compartment chosen: nothing written
};
// Books Lief_MengeVPE packing units of the order line (a row of `line`'s
// dataset, which is posted) into stock: supplier row price, stock row, variant
// price, journal row and line totals land in one transaction. Leaves
// everything as it was when nothing can be booked; a failed write throws.
TDeliveryStock BookDeliveryIntoStock(TDataSet* line, const TLagerBuchungContext& ctx);
// What the user is told when a line's delivery cannot go into stock.
QString DeliveryNoVariantText(qint64 variantId);
// Packing units the bulk run books into stock for a line: a partial delivery
// only what arrived and is not in stock yet, other lines what is outstanding.
double BulkStockUnits(int status, double ordered, double delivered, double stocked);
// Packing size of a supplier row: its VPEMenge, 1 when not above 0 or missing.
double SupplierRowVPE(TZConnection* db, qint64 bauteilAdrId);
// The packing size of a line's chosen supplier.
double LinePackingSize(TZConnection* db, TDataSet* line);
