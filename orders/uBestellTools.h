#pragma once
// The order tools without widgets: the proposal below minimum stock, bulk
// changes of order lines, the shop basket file in both directions, the
// order-number list, the date reader of the purchase-order dialog and the
// quantity axis of the price chart. The dialogs and the orders page call them.
#include "orders/uBestell.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class TZConnection;

// ---- proposal below minimum stock -----------------------------------------------

// The proposal statement of the database kind: one row per compartment at or
// below its minimum and status group of the variant's open orders.
TSqlText BestellMinSQL(int kind);
// Open demand of the projects for a variant: current, undeleted positions
// still to be used (not done, not "n.v."), times the quantity still to build.
// Invalid when there is none or it is 0.
QVariant BestellMinProjSum(TZConnection* db, qint64 variantId);
// "12 (Rest 3)"; empty for no demand.
QString BestellMinProjSumText(const QVariant& projSum, double stock, const QString& restWord);
// A row is ticked when no order is open and the stock is below its minimum.
bool BestellMinTick(const QVariant& status, double menge, double mengeMin);

// One row of the proposal with its tick and the quantity to order.
struct TBestellMinRow {
    qint64 Bauteil_ID = 0, BauteilVariante_ID = 0, OID = 0;
    QVariant Status;  // invalid: no open order
    QString Bezeichnung, VBez, Gehause, Kiste, LagerNr;
    double Menge = 0, MengeMin = 0;
    QVariant MengeBest, ProjSum;
    bool Tick = false;
    double MengeBestellen = 0;  // the variant's order quantity when above 0
};
QList<TBestellMinRow> LoadBestellMin(TZConnection* db);

// ---- bulk changes ------------------------------------------------------------------

// Runs "UPDATE bestellen SET <setClause> WHERE ID IN (…)" for the ids, in
// chunks that stay below every server's parameter limit, all in one
// transaction. `setClause` uses "?" for `setValues`. No ids: nothing runs.
// Returns the number of ids handled; raises (and leaves nothing changed) on
// a failure or a read-only connection.
int BulkUpdateBestellen(TZConnection* db, const QString& setClause, const QVariantList& setValues,
                        const QList<qint64>& ids);

// The choices of the bulk change dialog.
struct TBestellAenderung {
    std::optional<int> Status;
    std::optional<bool> Archiv;
    std::optional<QString> Auftrag;
    std::optional<QDate> Termin1, Termin2;
    std::optional<QString> Fracht, Bemerkung;
    bool Any() const { return Status || Archiv || Auftrag || Termin1 || Termin2 || Fracht || Bemerkung; }
};
// The SET clause with "?" and its values; empty when nothing is chosen.
QPair<QString, QVariantList> BestellAenderungSet(const TBestellAenderung& a);

// ---- shop basket ------------------------------------------------------------------

// The web shop's supplier address: the first "Reichelt…" supplier, one in
// "Sande" preferred; 0 when none.
qint64 GetReicheltID(TZConnection* db);

struct TBasketLine {
    QString Nr;
    int Menge = 0;
};
// A basket line: an order number of at least two characters, ";", at most six
// digits of the packing-unit count (> 0). False for any other line.
bool ParseBasketLine(const QString& line, TBasketLine& out);
// The longest order number the import takes (the column's width).
constexpr int kBasketNrMax = 50;

struct TBasketExportLine {
    qint64 ID = 0;
    int Slot = 0;  // 1 or 2: the supplier block exported
    QString Text;
};
struct TBasketExport {
    QList<TBasketExportLine> Lines;
    qint64 FirstIncomplete = 0;  // a line of the shop without number or quantity
};
// The open, unarchived lines of the supplier, whether shown or not.
TBasketExport CollectBasketExport(TZConnection* db, qint64 supplier);
// UTF-8 with byte-order mark, every line ended by a line feed.
QByteArray BasketFileBytes(const QStringList& lines);
// Reads the lines of a basket file (byte-order mark skipped).
QStringList BasketFileLines(const QByteArray& bytes);
// Marks exactly the exported lines as ordered through their slot, in one transaction.
void MarkBasketOrdered(TZConnection* db, const QList<TBasketExportLine>& lines);

// A line of the order list as the import's search sees it.
struct TBasketListLine {
    qint64 ID = 0;
    QString Auftrag;
    qint64 Adr[2] = {0, 0};
    QString Nr[2];
};
struct TBasketImportOptions {
    qint64 Supplier = 0;
    int StatusItem = 0;  // 0 "Nicht ändern", k > 0: status k - 1
    bool AendArchiv = false, Archiv = false;
    bool SetAuftrag = false;
    QString Auftrag;
    bool FilterAuftrag = false;
    QString AuftragF;
};
struct TBasketImportResult {
    QList<qint64> Updated, Created;
    int Skipped = 0;
};
// Updates the matching lines of `shown` (the order list in its order) and
// appends a line for each number not found, all in one transaction. Numbers
// are compared whole, never as patterns.
TBasketImportResult ImportBasket(TZConnection* db, const QStringList& fileLines, const QList<TBasketListLine>& shown,
                                 const TBasketImportOptions& o);

// ---- order-number list ---------------------------------------------------------------

// Suppliers with open lines (every address when there are none): id and name.
QList<QPair<qint64, QString>> OpenOrderSuppliers(TZConnection* db);
// The purchase order numbers of the supplier's complete open lines ("" for none).
QStringList OpenOrderAuftraege(TZConnection* db, qint64 supplier);

struct TExpBestNrOptions {
    qint64 Supplier = 0;
    bool ByAuftrag = false;  // only lines of Auftrag ("" = lines without number)
    QString Auftrag;
    bool Lief12Vorwahl = false, Info1 = false, Info2 = false, Quotes = false;
    QString Sep = QStringLiteral("\t");
};
struct TExpBestNrResult {
    QStringList Lines;
    QList<QPair<qint64, int>> Chosen;  // lines without chosen supplier: the slot used
    qint64 FirstIncomplete = 0;
};
TExpBestNrResult BuildExpBestNr(TZConnection* db, const TExpBestNrOptions& o);
// Stores the slots used, in one transaction.
void ApplyExpBestNrSlots(TZConnection* db, const QList<QPair<qint64, int>>& chosen);

// ---- purchase-order dialog ---------------------------------------------------------

struct TDateNames {
    QStringList LongMonths, ShortMonths;  // January.., Jan..
    QString ShortDateFormat = QStringLiteral("d/m/y");
    static TDateNames Default();
};
// Month names in the text become their numbers, then the text is read in the
// order of the short date format (blank, ".", "-" and "/" separate; a missing
// year is this year). Day count since 30 December 1899, 0 when no date.
double DateTextToDate(const QString& text, const TDateNames& names = TDateNames::Default(),
                      const QDate& today = QDate::currentDate());
// The text after the month names were replaced.
QString DateTextMonthsToNumbers(QString text, const TDateNames& names);
double DateToDayCount(const QDate& d);
QDate DayCountToDate(double days);

// ---- price chart ---------------------------------------------------------------------

struct TChartXAxis {
    double XMin = 0, XMax = 0;
    QList<double> Ticks;
};
// The decade range around min..max and the ticks 1-2-3-5 below 5, 1-2.5-5 from 5 on.
TChartXAxis ChartXMinMax(double min, double max);
// Price per piece at a quantity in pieces from a supplier row's tier.
QPair<double, double> ChartPoint(const QVariant& epMenge, double epreis, const QVariant& vpeMenge);
