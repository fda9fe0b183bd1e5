/*
 * Books quantity changes on rows of bauteilkiste and journals them in bauteilbewegung. The booking
 * functions follow one path: open a transaction, read the row with ReadStockRow, work out the
 * change, write the row, journal the movement with BauteilBewegen, commit. Stock and journal thus
 * stand or fall together, and the calculation rests on values read inside the same transaction.
 * BauteilBewegen also registers what happens after the commit, when the pages are told that stock
 * has changed. Around this are helpers that create an empty stock row, mark the rows of a box,
 * find the project of a box and read the user's input.
 */
#include "stock/uBewegung.h"

#include "common/OsAccount.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/PageServices.h"
#include "db/DbErrors.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"

#include <QDateTime>
#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Lets callers pass no connection: the default one is used, and without that an exception ends the
// call before any SQL is run.
TZConnection* Conn(TZConnection* db)
{
    if (db) return db;
    if (TZConnection* d = DefaultConnection()) return d;
    throw EDatabaseError(QStringLiteral("No database connection"));
}

// These are null values that still carry a type, so a parameter can be bound as NULL of the
// matching kind.
QVariant NullInt() { return QVariant(QMetaType(QMetaType::LongLong)); }
QVariant NullText() { return QVariant(QMetaType(QMetaType::QString)); }
QVariant NullFloat() { return QVariant(QMetaType(QMetaType::Double)); }
// An ID of 0 or below means "none" in this code and is stored as NULL.
QVariant IdOrNull(qint64 id) { return id > 0 ? QVariant(id) : NullInt(); }
QVariant TextOrNull(const QString& s) { return s.isEmpty() ? NullText() : QVariant(s); }

// The Auftrag of one row of bestellen or projekt; empty when none.
QString AuftragOf(TZConnection* db, const char* table, qint64 id)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT Auftrag FROM %1 WHERE ID= :ID").arg(QLatin1String(table)));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->Open();
    return q->IsEmpty() ? QString() : q->Fields(0)->AsString().trimmed();
}

// A snapshot of one row at reading time. found is false for a missing row and must be tested
// before the other fields are used; mengeNull keeps a NULL quantity apart from a real 0.
struct TStockRow {
    bool found = false;
    qint64 id = 0, partId = 0, variantId = 0, kisteId = 0;
    double menge = 0, mengeV = 0;
    bool mengeNull = false;
    int status = 0;
    bool guidEmpty = false;
};

// Reads a stock row inside the running transaction, locked where the kind can.
TStockRow ReadStockRow(TZConnection* db, qint64 id)
{
    TStockRow r;
    if (id <= 0) return r;
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral(
        "SELECT ID, Bauteil_ID, BauteilVariante_ID, Kiste_ID, Menge, MengeV, Status, IDGUID FROM bauteilkiste "
        "WHERE ID= :ID") + SQLRowLockClause(db->Kind()));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->Open();
    if (q->IsEmpty()) return r;
    r.found = true;
    r.id = id;
    r.partId = q->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    r.variantId = q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    r.kisteId = q->FieldByName(QStringLiteral("Kiste_ID"))->AsLargeInt();
    r.mengeNull = q->FieldByName(QStringLiteral("Menge"))->IsNull();
    r.menge = q->FieldByName(QStringLiteral("Menge"))->AsFloat();
    r.mengeV = q->FieldByName(QStringLiteral("MengeV"))->AsFloat();
    r.status = q->FieldByName(QStringLiteral("Status"))->AsInteger();
    r.guidEmpty = q->FieldByName(QStringLiteral("IDGUID"))->AsString().isEmpty();
    return r;
}

// Writes the quantities of a stock row with its change stamps.
void WriteStockRow(TZConnection* db, const TStockRow& r, double menge, double mengeV, int status)
{
    const QDateTime now = QDateTime::currentDateTime();
    auto q = CreateQuery(db);
    q->SQL.SetText(QStringLiteral("UPDATE bauteilkiste SET Menge= :Menge, MengeV= :MengeV, Status= :Status, "
                                  "AendDatum= :AendDatum, IDGUIDT= :IDGUIDT") +
                   (r.guidEmpty ? QStringLiteral(", IDGUID= :IDGUID") : QString()) +
                   QStringLiteral(" WHERE ID= :ID"));
    q->ParamByName(QStringLiteral("Menge"))->SetAsFloat(menge);
    q->ParamByName(QStringLiteral("MengeV"))->SetAsFloat(mengeV);
    q->ParamByName(QStringLiteral("Status"))->SetAsInteger(status);
    q->ParamByName(QStringLiteral("AendDatum"))->SetAsDateTime(now);
    q->ParamByName(QStringLiteral("IDGUIDT"))->SetAsFloat(DateTimeToFloat(now));
    if (r.guidEmpty) q->ParamByName(QStringLiteral("IDGUID"))->SetValue(TextOrNull(GetGUID(false)));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(r.id);
    q->ExecSQL();
}

// Applies a signed amount to a read row and journals what was booked.
TStockBookingResult ApplyBooking(TZConnection* db, const TStockRow& r, const TStockBooking& b, int status)
{
    // The result reports what was really booked, which can be less than asked for.
    TStockBookingResult res;
    res.Found = r.found;
    if (!r.found) return res;
    res.Menge = r.menge;
    double change = b.Amount;
    double menge = r.menge + change;
    if (menge < 0 && !b.AllowNegative) {
        // With 5 in stock and an Amount of -8, change becomes -5 and menge 0. With 0 in stock
        // change becomes 0, and without a new status nothing is written.
        change = r.menge > 0 ? -r.menge : 0;  // takes out exactly what was there
        menge = r.menge + change;
    }
    if (change == 0 && status == r.status) return res;
    // MengeV moves against the stock and stops at 0: from 5, a change of +3 leaves 2 and a change
    // of -2 gives 7.
    const double mengeV = std::max(0.0, r.mengeV - change);
    WriteStockRow(db, r, menge, mengeV, status);
    // Journals change, not b.Amount, so the journal matches the row. When only the status differs,
    // change is 0 and BauteilBewegen returns without an entry.
    BauteilBewegen(r.partId, r.variantId, r.id, b.BestellenID, b.ProjektID, menge, change, b.EPreis,
                   b.ProjektPosID, b.Fracht, b.Grund, db);
    res.Change = change;
    res.Menge = menge;
    return res;
}

void DeleteStockRow(TZConnection* db, qint64 id)
{
    auto q = CreateQuery(db);
    q->SQL.SetText(QStringLiteral("DELETE FROM bauteilkiste WHERE ID= :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->ExecSQL();
}

}  // namespace

// Writes one journal row: pmMenge is the signed change, menge the stock after it. It opens no
// transaction itself, so a caller that also changes stock has to hold one around both. A change of
// 0 or a missing part or variant writes nothing.
void BauteilBewegen(qint64 bauteilId, qint64 varianteId, qint64 bKisteId, qint64 bestellenId, qint64 projektId,
                    double menge, double pmMenge, double ePreis, qint64 projektPosId, const QString& fracht,
                    const QString& grund, TZConnection* db, const TChooseStockRow& choose)
{
    if (bauteilId <= 0 || varianteId <= 0 || pmMenge == 0) return;
    TRACE(QStringLiteral("BauteilBewegen"));
    db = Conn(db);
    QString reason = grund.trimmed();
    // A reason given by the caller wins. Otherwise, if the setting asks for it, the Auftrag of the
    // order is taken, and that of the project only when there is no order ID.
    if (AppContext().ParBauteilMengeGrund > 0 && reason.isEmpty()) {
        if (bestellenId > 0) reason = AuftragOf(db, "bestellen", bestellenId);
        else if (projektId > 0) reason = AuftragOf(db, "projekt", projektId);
    }
    // Without a stock row ID the variant decides: exactly one row is taken directly, while none or
    // several go to the caller's chooser or else the registered service. With no chooser at all
    // the ID stays 0 and the movement is still written.
    if (bKisteId <= 0) {
        auto q = CreateROQuery(db);
        q->SQL.SetText(QStringLiteral("SELECT ID FROM bauteilkiste WHERE BauteilVariante_ID= :VID"));
        q->ParamByName(QStringLiteral("VID"))->SetAsInteger(varianteId);
        q->Open();
        if (q->RecordCount() == 1) {
            bKisteId = q->Fields(0)->AsLargeInt();
        } else {
            const TChooseStockRow& pick = choose ? choose : PageServices().PartStock.ChooseStockRow;
            if (!pick) ReportMissingService(QStringLiteral("PartStock"), QStringLiteral("ChooseStockRow"));
            bKisteId = pick ? pick(bauteilId, varianteId) : 0;
        }
    }
    const QDateTime now = QDateTime::currentDateTime();
    auto q = CreateQuery(db);
    q->SQL.SetText(QStringLiteral(
        "INSERT INTO bauteilbewegung (Bauteil_ID, BauteilVariante_ID, BauteilKiste_ID, Bestellen_ID, Projekt_ID, "
        "ProjektPos_ID, UserName, ComputerName, PMMenge, Menge, EPreis, Datum, AendDatum, IDGUID, IDGUIDT, Fracht, "
        "Grund) VALUES (:Bauteil_ID , :BauteilVariante_ID , :BauteilKiste_ID , :Bestellen_ID , :Projekt_ID , "
        ":ProjektPos_ID , :UserName , :ComputerName , :MengePM , :Menge , :EPreis , :Datum , :AendDatum , :IDGUID , "
        ":IDGUIDT , :Fracht , :Grund )"));
    q->ParamByName(QStringLiteral("Bauteil_ID"))->SetAsInteger(bauteilId);
    q->ParamByName(QStringLiteral("BauteilVariante_ID"))->SetAsInteger(varianteId);
    q->ParamByName(QStringLiteral("BauteilKiste_ID"))->SetAsInteger(std::max<qint64>(0, bKisteId));
    q->ParamByName(QStringLiteral("Bestellen_ID"))->SetValue(IdOrNull(bestellenId));
    q->ParamByName(QStringLiteral("Projekt_ID"))->SetValue(IdOrNull(projektId));
    q->ParamByName(QStringLiteral("ProjektPos_ID"))->SetValue(IdOrNull(projektPosId));
    q->ParamByName(QStringLiteral("UserName"))->SetValue(TextOrNull(OsAccountName().left(50)));
    q->ParamByName(QStringLiteral("ComputerName"))->SetValue(TextOrNull(OsComputerName().left(50)));
    q->ParamByName(QStringLiteral("MengePM"))->SetAsFloat(pmMenge);
    q->ParamByName(QStringLiteral("Menge"))->SetAsFloat(menge);
    // A price of 0 is stored as NULL, the same as no price.
    q->ParamByName(QStringLiteral("EPreis"))->SetValue(ePreis == 0 ? NullFloat() : QVariant(ePreis));
    q->ParamByName(QStringLiteral("Datum"))->SetAsDateTime(now);
    q->ParamByName(QStringLiteral("AendDatum"))->SetAsDateTime(now);
    // Kept in a variable because the check after an unanswered commit searches for the same value.
    const QString guid = GetGUID(false);
    q->ParamByName(QStringLiteral("IDGUID"))->SetValue(TextOrNull(guid));
    q->ParamByName(QStringLiteral("IDGUIDT"))->SetAsFloat(DateTimeToFloat(now));
    q->ParamByName(QStringLiteral("Fracht"))->SetValue(TextOrNull(fracht.trimmed().left(50)));
    q->ParamByName(QStringLiteral("Grund"))->SetValue(TextOrNull(reason.left(200)));
    q->ExecSQL();
    // Sent while the transaction may still be open; listeners that need committed data have
    // StockChanged below.
    emit AppEvents().StockMovementWritten(bauteilId);
    // A COMMIT without an answer is settled by this row: it is there or not.
    if (!guid.isEmpty())
        db->OnCommitUnanswered([guid](TZConnection& c) {
            // The guid is captured by value, since this runs after the function has returned. The
            // row was written in the same transaction as the stock, so finding it shows that the
            // whole booking was committed.
            auto found = CreateROQuery(&c);
            found->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM bauteilbewegung WHERE IDGUID= :G"));
            found->ParamByName(QStringLiteral("G"))->SetAsString(guid);
            found->Open();
            return found->Fields(0)->AsInteger() > 0;
        });
    // Once per transaction, after its commit: every reading from here on shows
    // a booking that is made, and the pages that show stock read again.
    db->AfterCommit(QStringLiteral("StockChanged"), [] {
        NoteBookingCommitted();
        // Queued, so the slots of StockChanged run from the event loop and not inside the commit
        // call. The commit is noted once at once and again just before the signal.
        QMetaObject::invokeMethod(
            &AppEvents(),
            [] {
                NoteBookingCommitted();
                emit AppEvents().StockChanged();
                BookingShown();
            },
            Qt::QueuedConnection);
    });
}

// Gives the ID of the variant's stock row and creates one only when there is none, so a second
// call returns the existing row. The result is 0 if the variant does not exist, is marked deleted
// or has Art 1.
qint64 AddEmptyBKiste(qint64 varianteId, TZConnection* db)
{
    TRACE(QStringLiteral("AddEmptyBKiste"));
    db = Conn(db);
    auto v = CreateROQuery(db);
    v->SQL.SetText(QStringLiteral("SELECT ID, Bauteil_ID FROM bauteilvariante WHERE ID= :ID "
                                  "AND ((Art<>1) OR (Art IS NULL)) AND (Geloescht IS NULL OR Geloescht <> 1)"));
    v->ParamByName(QStringLiteral("ID"))->SetAsInteger(varianteId);
    v->Open();
    if (v->IsEmpty()) return 0;
    const qint64 partId = v->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    auto q = CreateQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT * FROM bauteilkiste WHERE Bauteil_ID= :BID AND BauteilVariante_ID= :VID"));
    q->ParamByName(QStringLiteral("BID"))->SetAsInteger(partId);
    q->ParamByName(QStringLiteral("VID"))->SetAsInteger(varianteId);
    q->Open();
    if (!q->IsEmpty()) return q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    q->BeforePost = qryBeforePost;  // GUID and change time, also without a main window
    q->Append();
    for (const char* name : {"Bauteil_ID", "BauteilVariante_ID"}) {
        TField* f = q->FieldByName(QLatin1String(name));
        // The dataset may present the key fields as read-only; the lock is lifted so they can be
        // filled.
        f->SetReadOnly(false);
        // Character 7 tells the two names apart: it is 'V' in BauteilVariante_ID and '_' in
        // Bauteil_ID.
        f->SetAsInteger(name[7] == 'V' ? varianteId : partId);
    }
    q->Post();
    // Read after Post, because the ID belongs to the row just stored.
    return q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

// Books a signed amount on one row and leaves its status as it is. For a missing row nothing is
// written and Found is false in the result.
TStockBookingResult BookStockRow(const TStockBooking& booking, TZConnection* db)
{
    TRACE(QStringLiteral("BookStockRow"));
    db = Conn(db);
    TTransactionGuard tx(db);
    const TStockRow r = ReadStockRow(db, booking.BauteilKisteID);
    const TStockBookingResult res = ApplyBooking(db, r, booking, r.status);
    tx.Commit();
    return res;
}

// Moves stock between two rows and returns the amount moved, which is less than asked when the
// source holds less. The result is 0 when a row is missing, both IDs are equal or there is nothing
// to move.
double TransferStock(qint64 sourceId, qint64 targetId, double amount, const QString& grund, TZConnection* db)
{
    TRACE(QStringLiteral("TransferStock"));
    if (amount <= 0 || sourceId == targetId) return 0;
    db = Conn(db);
    TTransactionGuard tx(db);
    const TStockRow src = ReadStockRow(db, sourceId);
    // Both rows are read before the first write, so the early returns below leave the data
    // unchanged.
    const TStockRow dst = ReadStockRow(db, targetId);
    if (!src.found || !dst.found) return 0;
    // Limited to what the source holds: asked for 10 with 4 in stock, 4 are moved. The withdrawal
    // therefore cannot take the source below 0.
    const double moved = std::min(amount, std::max(0.0, src.menge));
    if (moved <= 0) return 0;
    TStockBooking b;
    b.Grund = grund;
    b.Amount = -moved;
    ApplyBooking(db, src, b, src.status);
    b.Amount = moved;
    ApplyBooking(db, dst, b, dst.status);
    tx.Commit();
    return moved;
}

// Turns a counted quantity into a booking of the difference and returns that difference: 12
// counted with 15 in stock books -3. A negative count is taken as 0.
double SetCountedStock(qint64 bKisteId, double counted, qint64 projektId, TZConnection* db)
{
    TRACE(QStringLiteral("SetCountedStock"));
    db = Conn(db);
    TTransactionGuard tx(db);
    const TStockRow r = ReadStockRow(db, bKisteId);
    counted = std::max(0.0, counted);
    if (!r.found || (r.menge == counted && !r.mengeNull)) return 0;
    TStockBooking b;
    b.Amount = counted - r.menge;
    b.ProjektID = projektId;
    // Status 6 is the mark set by MarkBoxRowsToCheck; booking a count resets it to 0, other values
    // stay.
    const TStockBookingResult res = ApplyBooking(db, r, b, r.status == 6 ? 0 : r.status);
    tx.Commit();
    return res.Change;
}

// Journals the whole remaining quantity as taken out, then deletes the row. An empty row is
// deleted without a journal entry, because BauteilBewegen skips a change of 0.
bool RemoveStockRow(qint64 bKisteId, qint64 projektId, TZConnection* db)
{
    TRACE(QStringLiteral("RemoveStockRow"));
    db = Conn(db);
    TTransactionGuard tx(db);
    const TStockRow r = ReadStockRow(db, bKisteId);
    if (!r.found) return false;
    BauteilBewegen(r.partId, r.variantId, r.id, 0, projektId, 0, -r.menge, 0, 0, {}, {}, db);
    DeleteStockRow(db, r.id);
    tx.Commit();
    return true;
}

// Adds the full quantity of the source to the target and deletes the source. With 7 in the source
// and 3 in the target, the target ends at 10, the journal gets +7 and -7, and 7 is returned.
double ReturnStockRow(qint64 sourceId, qint64 targetId, qint64 projektId, TZConnection* db)
{
    TRACE(QStringLiteral("ReturnStockRow"));
    if (sourceId == targetId) return 0;
    db = Conn(db);
    TTransactionGuard tx(db);
    const TStockRow src = ReadStockRow(db, sourceId);
    const TStockRow dst = ReadStockRow(db, targetId);
    if (!src.found || !dst.found || src.menge <= 0) return 0;
    TStockBooking b;
    b.Amount = src.menge;
    b.ProjektID = projektId;
    ApplyBooking(db, dst, b, dst.status);
    // The row ID is passed along, so BauteilBewegen neither searches for a stock row nor asks for
    // one.
    BauteilBewegen(src.partId, src.variantId, src.id, 0, projektId, 0, -src.menge, 0, 0, {}, {}, db);
    DeleteStockRow(db, src.id);
    tx.Commit();
    return src.menge;
}

// Sets status 6 and the change stamps on all rows of the box in one statement. Quantities stay the
// same, so nothing is journaled.
int MarkBoxRowsToCheck(qint64 kisteId, TZConnection* db)
{
    TRACE(QStringLiteral("MarkBoxRowsToCheck"));
    if (kisteId <= 0) return 0;
    const QDateTime now = QDateTime::currentDateTime();
    auto q = CreateQuery(Conn(db));
    q->SQL.SetText(QStringLiteral("UPDATE bauteilkiste SET Status= :Status, AendDatum= :AendDatum, IDGUIDT= :IDGUIDT "
                                  "WHERE Kiste_ID= :KID"));
    q->ParamByName(QStringLiteral("Status"))->SetAsInteger(6);
    q->ParamByName(QStringLiteral("AendDatum"))->SetAsDateTime(now);
    q->ParamByName(QStringLiteral("IDGUIDT"))->SetAsFloat(DateTimeToFloat(now));
    q->ParamByName(QStringLiteral("KID"))->SetAsInteger(kisteId);
    return q->ExecSQL();
}

qint64 BoxProjektID(qint64 kisteId, TZConnection* db)
{
    if (kisteId <= 0) return 0;
    db = Conn(db);
    // The order of the columns is a priority: a project found through BKiste_ID wins over one
    // found through Kiste_ID. Among several in one column the lowest ID is taken.
    for (const char* column : {"BKiste_ID", "Kiste_ID"}) {
        auto q = CreateROQuery(db);
        q->SQL.SetText(QStringLiteral("SELECT ID FROM projekt WHERE %1= :KID ORDER BY ID").arg(QLatin1String(column)));
        q->ParamByName(QStringLiteral("KID"))->SetAsInteger(kisteId);
        q->Open();
        if (!q->IsEmpty()) return q->Fields(0)->AsLargeInt();
    }
    return 0;
}

// Empty input means 1. On NoNumber or TooLarge amount keeps its old value, so the result has to be
// checked first; a sign is accepted, and the limit itself already counts as too large.
TBookingAmount ReadBookingAmount(const QString& text, double& amount)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        amount = 1;
        return TBookingAmount::Ok;
    }
    // NaN as the fallback marks unreadable text, since 0 or another number could also have been
    // typed.
    const double v = StrToFloatAnySep(t, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(v)) return TBookingAmount::NoNumber;
    if (std::isinf(v) || std::abs(v) >= kMaxBookingAmount) return TBookingAmount::TooLarge;
    amount = v;
    return TBookingAmount::Ok;
}

// On cancel the result is false and grund stays untouched; the edit works on a copy.
bool AskBewegungGrund(QString& grund)
{
    QString value = grund;
    if (!InputQuery(LangConstText(91), LangConstText(92), value)) return false;
    // Leading and trailing blanks and control characters go.
    int a = 0, e = int(value.size());
    while (a < e && value.at(a).unicode() <= 32) ++a;
    while (e > a && value.at(e - 1).unicode() <= 32) --e;
    // For a text of blanks only, a has reached e and the reason becomes empty; blanks between
    // words are kept.
    grund = value.mid(a, e - a);
    return true;
}
