#pragma once
// Stock bookings and the movement journal (bauteilbewegung), without widgets.
// Every change of a stock quantity ends in BauteilBewegen, inside the caller's
// transaction; the Book/Transfer routines below change the stock row(s) and
// write the journal row(s) in one transaction, on the quantities read inside it.
#include <QString>
#include <functional>

class TZConnection;

// Picks one stock row of a variant (the selection dialog in its stock-row
// mode); 0 when the user cancels.
using TChooseStockRow = std::function<qint64(qint64 partId, qint64 variantId)>;

// Writes one journal row: nothing for a signed change of 0 or a part or
// variant ID of 0 or less. bKisteId 0: the variant's only stock row, else the
// choice of `choose` (or of PageServices().PartStock), 0 when cancelled.
// Raises AppEvents().StockMovementWritten for the part. menge is the stock row's
// quantity after the change. With the reason setting on, an empty reason
// becomes the Auftrag of the order line, else of the project. db: the main
// connection when nullptr. Raises on a database error.
void BauteilBewegen(qint64 bauteilId, qint64 varianteId, qint64 bKisteId, qint64 bestellenId, qint64 projektId,
                    double menge, double pmMenge, double ePreis, qint64 projektPosId, const QString& fracht,
                    const QString& grund, TZConnection* db = nullptr, const TChooseStockRow& choose = {});

// The ID of a stock row of the variant, created empty (no box, no quantity)
// when it has none; 0 for a missing, deleted or work-time (Art 1) variant.
qint64 AddEmptyBKiste(qint64 varianteId, TZConnection* db = nullptr);

// One booking on one stock row.
struct TStockBooking {
    qint64 BauteilKisteID = 0;
    double Amount = 0;  // signed: above 0 taken in, below 0 taken out
    qint64 BestellenID = 0, ProjektID = 0, ProjektPosID = 0;
    double EPreis = 0;
    QString Fracht, Grund;
    bool AllowNegative = false;  // take out more than the row holds (production booking, when allowed)
};
struct TStockBookingResult {
    bool Found = false;  // the stock row exists
    double Change = 0;   // what was actually booked (the journal's PMMenge); 0: nothing written
    double Menge = 0;    // the row's quantity afterwards
};
// Re-reads Menge and MengeV inside the transaction and applies the amount:
// Menge not below 0 (unless allowed), so a cut booking takes out what was
// there; MengeV := MengeV - change, not below 0; then the journal row.
TStockBookingResult BookStockRow(const TStockBooking& booking, TZConnection* db = nullptr);

// Moves the smaller of amount and the source's quantity (both read inside the
// transaction) from one stock row to another; returns the amount moved (0:
// nothing changed). Two journal rows with the reason.
double TransferStock(qint64 sourceId, qint64 targetId, double amount, const QString& grund,
                     TZConnection* db = nullptr);

// Sets a stock row to a counted quantity (not below 0); a row in status 6
// "Menge prüfen" is released to 0. Returns the change journalled.
double SetCountedStock(qint64 bKisteId, double counted, qint64 projektId, TZConnection* db = nullptr);
// Journals what the row holds as taken out and deletes it; false when it is gone.
bool RemoveStockRow(qint64 bKisteId, qint64 projektId, TZConnection* db = nullptr);
// Adds what the source row holds to the target row and removes the source,
// both journalled with the project; returns the amount moved.
double ReturnStockRow(qint64 sourceId, qint64 targetId, qint64 projektId, TZConnection* db = nullptr);

// Marks every stock row of the box as status 6 "Menge prüfen" (the check of an
// assembly box), with the change time; returns the rows changed.
int MarkBoxRowsToCheck(qint64 kisteId, TZConnection* db = nullptr);

// The project whose assembly box (BKiste_ID), else whose box (Kiste_ID) it is; 0 when none.
qint64 BoxProjektID(qint64 kisteId, TZConnection* db = nullptr);

// The amount of a booking field: "." and "," both decimal separators; an
// empty field counts as 1. Text that is no number, or an amount a stock count
// cannot hold to its four decimals, is refused.
enum class TBookingAmount { Ok, NoNumber, TooLarge };
TBookingAmount ReadBookingAmount(const QString& text, double& amount);
// The largest amount booked at once (and stock count kept): beyond it a double
// no longer holds the four decimals a count shows.
constexpr double kMaxBookingAmount = 1e11;

// The reason prompt (language texts 91, 92); true on OK with the trimmed text.
bool AskBewegungGrund(QString& grund);
