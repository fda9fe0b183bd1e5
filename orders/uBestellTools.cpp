/*
 * Turns stock shortages, basket files and open order lines into proposals, export texts and
 * changes to the table bestellen, and holds the date and chart arithmetic beside them. Loading and
 * export builders only read; their results carry record IDs and supplier slots, which the marking
 * functions later write back. Those writes group the IDs by slot and go through one bulk update.
 * The basket import instead edits record by record in a single transaction and applies the
 * price-tier rule to new lines whose number the supplier's rows know. The functions that write
 * refuse a read-only database before they open a transaction.
 */
#include "orders/uBestellTools.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/NotDeleted.h"
#include "db/QueryFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

// Below SQLite's old limit of 999 bound values, with room for the SET values.
constexpr int kChunk = 500;

// Builds the list for an IN clause, so 3 gives "?,?,?". The caller must bind exactly n values in
// the same order.
QString Placeholders(int n)
{
    QStringList q;
    q.reserve(n);
    for (int i = 0; i < n; ++i) q << QStringLiteral("?");
    return q.join(QLatin1Char(','));
}

// A packing-unit count as the basket file writes it: the shortest text.
QString ShortNumber(const QVariant& v)
{
    // An empty value gives an empty text, not "0", so the quantity column of an export stays
    // blank.
    if (!v.isValid() || v.isNull() || v.toString().isEmpty()) return {};
    const double d = v.toDouble();
    // Whole numbers go out without a decimal part, 10 as "10". The bound of 1e15 keeps the cast to
    // qint64 in range. Other values get 15 significant digits, which hides binary rounding: 0.1 +
    // 0.2 is written as "0.3".
    if (std::fabs(d) < 1e15 && d == std::floor(d)) return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

void RefuseReadOnly(TZConnection* db)
{
    if (db->ReadOnly) throw EReadOnlyError(QStringLiteral("The database is open read-only"));
}

}  // namespace

// ---- proposal ---------------------------------------------------------------------

TSqlText BestellMinSQL(int kind)
{
    // The grouping by v.ID, k.ID and o.Status yields one row per stock row and order status, so a
    // variant with open orders in two states appears twice. The conditions on o stand in the join
    // and not in WHERE: a variant without an open order keeps its row, with a NULL status that
    // BestellMinTick relies on. The column aliases must be the same in each branch, because
    // LoadBestellMin reads by name.
    TSqlText s;
    if (kind == 2) {
        s.Lines << QStringLiteral("SELECT MAX(b.ID) AS Bauteil_ID, v.ID AS BauteilVariante_ID, Max(o.ID) AS OID, o.Status AS Status,")
                << QStringLiteral("  LIST(b.Bezeichnung) AS Bezeichnung, LIST(v.Bezeichnung) AS VBez, LIST(c.Bezeichnung) AS Gehause,")
                << QStringLiteral("  LIST(x.Bezeichnung) AS Kiste, LIST(k.LagerNr) AS LagerNr, SUM(k.Menge) AS Menge, SUM(k.MengeMin) AS MengeMin,")
                << QStringLiteral("  SUM(o.Menge) AS MengeBest");
    } else if (kind == 3) {
        s.Lines << QStringLiteral("SELECT MAX(b.ID) AS Bauteil_ID, v.ID AS BauteilVariante_ID, Max(o.ID) AS OID, o.Status AS Status,")
                << QStringLiteral("  string_agg(b.Bezeichnung, ',') AS Bezeichnung, string_agg(v.Bezeichnung, ',') AS VBez, string_agg(c.Bezeichnung, ',') AS Gehause,")
                << QStringLiteral("  string_agg(x.Bezeichnung, ',') AS Kiste, string_agg(k.LagerNr, ',') AS LagerNr, SUM(k.Menge) AS Menge, SUM(k.MengeMin) AS MengeMin,")
                << QStringLiteral("  SUM(o.Menge) AS MengeBest");
    } else if (kind >= 4 && kind <= 7) {
        // This branch has no text aggregate. The rows of a group share variant and stock row and
        // differ only in the joined order, so MAX merely hands back the one value they have in
        // common.
        s.Lines << QStringLiteral("SELECT MAX(b.ID) AS Bauteil_ID, v.ID AS BauteilVariante_ID, MAX(o.ID) AS OID, o.Status AS Status,")
                << QStringLiteral("  MAX(b.Bezeichnung) AS Bezeichnung, MAX(v.Bezeichnung) AS VBez, MAX(c.Bezeichnung) AS Gehause,")
                << QStringLiteral("  MAX(x.Bezeichnung) AS Kiste, MAX(k.LagerNr) AS LagerNr, MAX(k.Menge) AS Menge, MAX(k.MengeMin) AS MengeMin,")
                << QStringLiteral("  SUM(o.Menge) AS MengeBest");
    } else {
        // Plain columns beside a SUM work only where the database accepts columns that are neither
        // grouped nor aggregated. OID is then the ID of one order of the group.
        s.Lines << QStringLiteral("SELECT b.ID AS Bauteil_ID, v.ID AS BauteilVariante_ID, o.ID AS OID, o.Status AS Status,")
                << QStringLiteral("  b.Bezeichnung AS Bezeichnung, v.Bezeichnung AS VBez, c.Bezeichnung AS Gehause,")
                << QStringLiteral("  x.Bezeichnung AS Kiste, k.LagerNr, k.Menge, k.MengeMin,")
                << QStringLiteral("  SUM(o.Menge) AS MengeBest");
    }
    // Open orders are the states 0, 1, 2 and the partial delivery 5.
    s.Lines << QStringLiteral(" , 0 AS MengeBestellen, 1 AS PosBestell")
            << QStringLiteral("FROM bauteilvariante v")
            << QStringLiteral("LEFT JOIN bauteil b ON (b.ID = v.Bauteil_ID)")
            << QStringLiteral("LEFT JOIN bauteilkiste k ON (k.BauteilVariante_ID = v.ID)")
            << QStringLiteral("LEFT JOIN gehause c ON (c.ID = v.Gehause_ID)")
            << QStringLiteral("LEFT JOIN kiste x ON (x.ID = k.Kiste_ID)")
            << QStringLiteral("LEFT JOIN bestellen o ON (o.BauteilVariante_ID = v.ID AND (o.Status <= 2 OR o.Status = 5) AND (o.Archiv=0 OR o.Archiv IS NULL))")
            << QStringLiteral("WHERE k.MengeMin >= k.Menge AND (k.MengeMin > 0) AND NOT(k.MengeMin IS NULL)")
            << QStringLiteral("GROUP BY v.ID, k.ID, o.Status");
    // Firebird and MS SQL sort a grouped list only by aggregates, not by the aliases.
    if (kind == 2 || (kind >= 4 && kind <= 7)) s.Lines << QStringLiteral("ORDER BY MAX(b.Bezeichnung), MAX(v.Bezeichnung), MAX(c.Bezeichnung), o.Status");
    else s.Lines << QStringLiteral("ORDER BY Bezeichnung, VBez, Gehause, Status");
    return s;
}

// Adds up position quantity times the project's open quantity: 4 pieces per unit with 5 units open
// count as 20. The result is an empty QVariant when there is no demand, so that callers can tell
// "nothing to show" from a number.
QVariant BestellMinProjSum(TZConnection* db, qint64 variantId)
{
    // Root records only (no version copies), not deleted, and neither done
    // nor "n.v." (5, 6, 7): the demand still to be taken from stock.
    auto q = CreateROQuery(db);
    // Positions with status 3, 5, 6 or 7 are left out. A NULL status needs its own test, because
    // NULL NOT IN (...) is not true in SQL and the position would drop out of the sum.
    q->SQL.SetText(QStringLiteral("SELECT SUM(P.Menge * K.MengeOffen) AS ProjSum\n"
                                  "FROM projektpos P\n"
                                  " LEFT JOIN projekt K ON (K.ID = P.Projekt_ID)\n"
                                  "WHERE P.BauteilVariante_ID = :VID\n"
                                  " AND (P.Status IS NULL OR P.Status NOT IN (3, 5, 6, 7))\n"
                                  " AND ") + NotDeletedSql(QStringLiteral("P")) +
                   QStringLiteral("\n AND (P.ID_ID_Version = 0 OR P.ID_ID_Version IS NULL)"));
    q->ParamByName(QStringLiteral("VID"))->SetValue(variantId);
    q->Open();
    // A SUM over no rows still returns one row holding NULL, so the NULL test is the one that
    // catches a variant no project uses.
    if (q->IsEmpty() || q->Fields(0)->IsNull()) return {};
    const double v = StrToFloatAnySep(q->Fields(0)->AsString(), 0);
    return v == 0 ? QVariant() : QVariant(v);
}

// Shows the demand and what remains of the stock after it, both rounded to whole pieces before the
// subtraction. Demand 12.4 with stock 20 and the word "Rest" gives "12 (Rest 8)"; with stock 5 the
// remainder is negative, "12 (Rest -7)".
QString BestellMinProjSumText(const QVariant& projSum, double stock, const QString& restWord)
{
    if (!projSum.isValid() || projSum.isNull()) return {};
    const qint64 d = qRound64(projSum.toDouble());
    return QString::number(d) + QStringLiteral(" (") + restWord + QLatin1Char(' ') + QString::number(qRound64(stock) - d) +
           QLatin1Char(')');
}

// Preselects a row only when no open order exists, which shows as a NULL status, and the stock is
// really below the minimum. The list query also lets equality through: stock 5 with minimum 5 is
// listed but not ticked.
bool BestellMinTick(const QVariant& status, double menge, double mengeMin)
{
    return (!status.isValid() || status.isNull()) && mengeMin > menge;
}

// Runs the list query once and two small lookups per row, for the project demand and for the
// variant's stored order quantity. Both depend on the variant alone, so rows of the same variant
// get the same values.
QList<TBestellMinRow> LoadBestellMin(TZConnection* db)
{
    TRACE(QStringLiteral("TfrmBestellMin.qryAfterOpen"));
    QList<TBestellMinRow> rows;
    auto q = CreateROQuery(db);
    q->SQL.SetText(BestellMinSQL(db->Kind()).Text());
    q->Open();
    auto v = CreateROQuery(db);
    v->SQL.SetText(QStringLiteral("SELECT ID, MengeBestellen FROM bauteilvariante WHERE ID= :ID"));
    auto f = [&](const char* n) { return q->FieldByName(QLatin1String(n)); };
    for (; !q->Eof(); q->Next()) {
        TBestellMinRow r;
        r.Bauteil_ID = f("Bauteil_ID")->AsLargeInt();
        r.BauteilVariante_ID = f("BauteilVariante_ID")->AsLargeInt();
        r.OID = f("OID")->AsLargeInt();
        // Left unassigned when NULL, so that BestellMinTick can tell "no open order" from status
        // 0, which is an open order.
        if (!f("Status")->IsNull()) r.Status = f("Status")->AsInteger();
        r.Bezeichnung = f("Bezeichnung")->AsString();
        r.VBez = f("VBez")->AsString();
        r.Gehause = f("Gehause")->AsString();
        r.Kiste = f("Kiste")->AsString();
        r.LagerNr = f("LagerNr")->AsString();
        r.Menge = f("Menge")->AsFloat();
        r.MengeMin = f("MengeMin")->AsFloat();
        if (!f("MengeBest")->IsNull()) r.MengeBest = f("MengeBest")->AsFloat();
        r.ProjSum = BestellMinProjSum(db, r.BauteilVariante_ID);
        // The lookup query is set up once and reused; it has to be closed before the next variant
        // is bound, or it would still stand on the previous row.
        v->Close();
        v->ParamByName(QStringLiteral("ID"))->SetValue(r.BauteilVariante_ID);
        v->Open();
        if (!v->IsEmpty()) {
            const double m = StrToFloatAnySep(v->FieldByName(QStringLiteral("MengeBestellen"))->AsString(), 0);
            // Only a quantity above 0 counts as stored; otherwise the field keeps its initial
            // value.
            if (m > 0) r.MengeBestellen = m;
        }
        r.Tick = BestellMinTick(r.Status, r.Menge, r.MengeMin);
        rows << r;
    }
    return rows;
}

// ---- bulk changes -------------------------------------------------------------------

int BulkUpdateBestellen(TZConnection* db, const QString& setClause, const QVariantList& setValues, const QList<qint64>& ids)
{
    // Nothing to do is checked first, so an empty call returns 0 even on a read-only database. The
    // clause goes into the statement as text: callers pass fixed column names with "?" and hand
    // the contents over in setValues, one value per "?" in the same order.
    if (ids.isEmpty() || setClause.trimmed().isEmpty()) return 0;
    TRACE(QStringLiteral("BulkUpdateBestellen"));
    RefuseReadOnly(db);
    TTransactionGuard tx(db);
    // 1200 IDs run as 500, 500 and 200. All chunks belong to the one transaction, which is
    // committed after the last of them.
    for (int from = 0; from < ids.size(); from += kChunk) {
        const int n = std::min(kChunk, int(ids.size()) - from);
        // Starts afresh from the SET values for each chunk; the IDs follow because the IN clause
        // stands behind SET. Appending to one shared list would carry over the IDs of the chunk
        // before.
        QVariantList values = setValues;
        for (int i = 0; i < n; ++i) values << ids[from + i];
        db->ExecuteDirect(QStringLiteral("UPDATE bestellen SET ") + setClause + QStringLiteral(" WHERE ID IN (") +
                              Placeholders(n) + QLatin1Char(')'),
                          values);
    }
    tx.Commit();
    // The number of IDs passed in, not of rows changed: an ID without a record or given twice is
    // counted too.
    return int(ids.size());
}

// Translates the fields that are set into the clause and values BulkUpdateBestellen expects.
// Status 1 with Archiv true gives "Status=?, Archiv=?" and the values 1, 1. With no field set the
// clause is empty, and the bulk update then does nothing.
QPair<QString, QVariantList> BestellAenderungSet(const TBestellAenderung& a)
{
    QStringList set;
    QVariantList v;
    // The comma operator puts text and value under the same condition, so the two lists cannot get
    // out of step.
    if (a.Status) set << QStringLiteral("Status=?"), v << *a.Status;
    if (a.Archiv) set << QStringLiteral("Archiv=?"), v << (*a.Archiv ? 1 : 0);
    if (a.Auftrag) set << QStringLiteral("Auftrag=?"), v << *a.Auftrag;
    // An invalid date becomes a typed NULL and thus clears the column, while an unset optional
    // leaves the column alone.
    auto date = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)); };
    if (a.Termin1) set << QStringLiteral("Termin1=?"), v << date(*a.Termin1);
    if (a.Termin2) set << QStringLiteral("Termin2=?"), v << date(*a.Termin2);
    if (a.Fracht) set << QStringLiteral("Fracht=?"), v << *a.Fracht;
    if (a.Bemerkung) set << QStringLiteral("Bemerkung=?"), v << *a.Bemerkung;
    return {set.join(QStringLiteral(", ")), v};
}

// ---- shop basket -------------------------------------------------------------------

qint64 GetReicheltID(TZConnection* db)
{
    // Several addresses can match the name pattern. The first one with the expected town wins,
    // otherwise the one with the lowest ID; 0 means that no supplier matches.
    TRACE(QStringLiteral("GetReicheltID"));
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT ID, Ort FROM adr WHERE Bezeichnung LIKE :Bez  AND Lieferant=1 ORDER BY ID"));
    q->ParamByName(QStringLiteral("Bez"))->SetValue(QStringLiteral("Reichelt%"));
    q->Open();
    if (q->IsEmpty()) return 0;
    // Kept before the loop moves the cursor, as the fallback when no town matches.
    const qint64 first = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    for (; !q->Eof(); q->Next())
        if (q->FieldByName(QStringLiteral("Ort"))->AsString().compare(QStringLiteral("Sande"), Qt::CaseInsensitive) == 0)
            return q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    return first;
}

// Accepts "number;quantity" and fills `out` only when the whole line passes, so a rejected line
// leaves it untouched. "AB-12;5" gives the number "AB-12" and the quantity 5.
bool ParseBasketLine(const QString& raw, TBasketLine& out)
{
    QString line = raw;
    while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n'))) line.chop(1);
    const int sep = line.indexOf(QLatin1Char(';'));
    // A missing semicolon yields -1 and fails the lower bound as well, together with numbers
    // shorter than two characters.
    if (sep < 2 || sep > kBasketNrMax) return false;
    const QString qty = line.mid(sep + 1, 6);
    // Digits only: this rules out signs, blanks and decimals, and six digits always fit into an
    // int. Zero passes the pattern and is refused below.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    if (!digits.match(qty).hasMatch()) return false;
    const int n = qty.toInt();
    if (n <= 0) return false;
    out.Nr = line.left(sep);
    out.Menge = n;
    return true;
}

// Collects the status 0 lines of supplier s that are not archived, without changing them. Each
// result keeps record ID and slot beside its text, because MarkBasketOrdered needs both once the
// lines are ordered.
TBasketExport CollectBasketExport(TZConnection* db, qint64 s)
{
    TRACE(QStringLiteral("CollectBasketExport"));
    TBasketExport r;
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT * FROM bestellen WHERE (Archiv=0 OR Archiv IS NULL)\n AND Status=0 \n"
                                  " AND (Lief1_Adr_ID= :S1  OR  Lief2_Adr_ID= :S2 )\nORDER BY ID"));
    q->ParamByName(QStringLiteral("S1"))->SetValue(s);
    q->ParamByName(QStringLiteral("S2"))->SetValue(s);
    q->Open();
    auto f = [&](const char* n) { return q->FieldByName(QLatin1String(n)); };
    for (; !q->Eof(); q->Next()) {
        const int use = f("UseLief12")->AsInteger();
        int slot = 0;
        QString nr;
        // UseLief12 fixes the block when it is 1 or 2, and 0 leaves it open. If both blocks name
        // the supplier, 0 takes block 1 and 2 takes block 2. A line whose fixed block belongs to
        // another supplier is passed over and does not count as incomplete.
        if (f("Lief1_Adr_ID")->AsLargeInt() == s && use <= 1) slot = 1, nr = f("Lief1_BestellNr")->AsString();
        else if (f("Lief2_Adr_ID")->AsLargeInt() == s && (use == 0 || use == 2)) slot = 2, nr = f("Lief2_BestellNr")->AsString();
        else continue;
        if (f("Menge")->AsFloat() > 0 && !nr.isEmpty()) {
            TBasketExportLine l;
            l.ID = f("ID")->AsLargeInt();
            l.Slot = slot;
            l.Text = nr + QLatin1Char(';') + ShortNumber(f(slot == 1 ? "Lief1_MengeVPE" : "Lief2_MengeVPE")->Value());
            r.Lines << l;
        } else if (r.FirstIncomplete == 0) {
            // The query sorts by ID, so this stays the lowest ID among the incomplete lines.
            r.FirstIncomplete = f("ID")->AsLargeInt();
        }
    }
    return r;
}

// Writes UTF-8 with a byte order mark and ends each line with a line feed, including the last one;
// BasketFileLines undoes both.
QByteArray BasketFileBytes(const QStringList& lines)
{
    QByteArray out("\xEF\xBB\xBF");
    for (const QString& l : lines) out += l.toUtf8() + '\n';
    return out;
}

QStringList BasketFileLines(const QByteArray& bytes)
{
    // Works on a copy and strips the mark repeatedly, since a mark left in front would become part
    // of the first order number.
    QByteArray b = bytes;
    while (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    QStringList lines = QString::fromUtf8(b).split(QLatin1Char('\n'));
    // The final line feed leaves an empty piece behind the split: "A\nB\n" gives three pieces and
    // two lines. Only that one is dropped; blank lines further up stay and are later counted as
    // skipped by the import. An empty file gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Sets the exported lines to status 1 and records in UseLief12 which block was used. The guard
// here spans both bulk calls, so that the two slots belong to one change, and they share one time
// stamp.
void MarkBasketOrdered(TZConnection* db, const QList<TBasketExportLine>& lines)
{
    if (lines.isEmpty()) return;
    TRACE(QStringLiteral("MarkBasketOrdered"));
    RefuseReadOnly(db);
    QList<qint64> slot[2];
    // Index 0 holds block 1 and index 1 block 2, hence k + 1 in the update. A slot without lines
    // is ended by the empty check of BulkUpdateBestellen.
    for (const TBasketExportLine& l : lines) slot[l.Slot == 2 ? 1 : 0] << l.ID;
    TTransactionGuard tx(db);
    const QDateTime now = QDateTime::currentDateTime();
    for (int k = 0; k < 2; ++k)
        BulkUpdateBestellen(db, QStringLiteral("Status=1, UseLief12=?, AendDatum=?"), {k + 1, now}, slot[k]);
    tx.Commit();
}

// Each readable file line either updates the first matching entry of `shown` or creates a new
// order line. `shown` is not extended during the run, so a new number that occurs twice in the
// file creates two lines, and a known one sets the same record twice, the later quantity standing.
TBasketImportResult ImportBasket(TZConnection* db, const QStringList& fileLines, const QList<TBasketListLine>& shown,
                                 const TBasketImportOptions& o)
{
    TRACE(QStringLiteral("mnImpReicheltClick"));
    RefuseReadOnly(db);
    TBasketImportResult r;
    const qint64 S = o.Supplier;
    auto line = CreateQuery(db);
    line->UpdateTable = QStringLiteral("bestellen");
    auto q = CreateROQuery(db);
    // Returns whether the supplier has a row for this number and leaves q standing on it. The
    // callers read q directly afterwards, so nothing may reopen q in between.
    auto supplierRow = [&](const QString& nr) {
        q->Close();
        q->SQL.SetText(QStringLiteral("SELECT * FROM bauteiladr WHERE Adr_ID = :S\nAND BestellNr = :Nr"));
        q->ParamByName(QStringLiteral("S"))->SetValue(S);
        q->ParamByName(QStringLiteral("Nr"))->SetValue(nr);
        q->Open();
        return !q->IsEmpty();
    };
    auto F = [&](const char* n) { return line->FieldByName(QLatin1String(n)); };
    // Lifts the field's write protection for this one assignment and restores its former state, so
    // fields locked for editing can still be filled here.
    auto put = [&](const char* n, const QVariant& v) {
        TField* f = F(n);
        const bool ro = f->ReadOnly();
        f->SetReadOnly(false);
        f->SetValue(v);
        f->SetReadOnly(ro);
    };
    TTransactionGuard tx(db);
    for (const QString& text : fileLines) {
        TBasketLine b;
        if (!ParseBasketLine(text, b)) {
            ++r.Skipped;
            continue;
        }
        const int n = b.Menge;
        qint64 found = 0;
        int slot = 0;
        for (const TBasketListLine& l : shown) {
            if (o.FilterAuftrag && l.Auftrag != o.AuftragF) continue;
            // Block 1 is compared before block 2, and the slot found decides which packing
            // quantity is overwritten.
            if (l.Adr[0] == S && l.Nr[0].compare(b.Nr, Qt::CaseInsensitive) == 0) slot = 1;
            else if (l.Adr[1] == S && l.Nr[1].compare(b.Nr, Qt::CaseInsensitive) == 0) slot = 2;
            if (slot) {
                found = l.ID;
                break;
            }
        }
        line->Close();
        if (found) {
            line->SQL.SetText(QStringLiteral("SELECT * FROM bestellen WHERE ID = :ID"));
            line->ParamByName(QStringLiteral("ID"))->SetValue(found);
            line->Open();
            if (line->IsEmpty()) continue;
            line->Edit();
            // The file counts packing units, while Menge counts pieces: 3 units of 100 pieces give
            // Menge 300 and a packing quantity of 3. Without a supplier row a unit counts as one
            // piece.
            const double V = supplierRow(b.Nr) ? StrToFloatPosDef(q->FieldByName(QStringLiteral("VPEMenge"))->AsString(), 1) : 1;
            F("Menge")->SetAsFloat(V * n);
            put(slot == 1 ? "Lief1_MengeVPE" : "Lief2_MengeVPE", n);
        } else {
            // The condition is never true, so the dataset opens with its columns but without rows,
            // ready for Append.
            line->SQL.SetText(QStringLiteral("SELECT * FROM bestellen WHERE 1=0"));
            line->Open();
            line->Append();
            put("Status", 0);
            put("Archiv", 0);
            put("Lief1_BestellNr", b.Nr);
            put("Lief1_Adr_ID", S);
            put("UseLief12", 1);
            // With an unknown number there is neither part nor price: the number itself serves as
            // the name, and pieces equal packing units.
            if (!supplierRow(b.Nr)) {
                put("Bezeichnung", b.Nr);
                put("Menge", n);
                put("Lief1_MengeVPE", n);
            } else {
                auto qf = [&](const char* c) { return q->FieldByName(QLatin1String(c)); };
                const qint64 part = qf("Bauteil_ID")->AsLargeInt(), variant = qf("BauteilVariante_ID")->AsLargeInt();
                if (part > 0) put("Bauteil_ID", part);
                if (variant > 0) put("BauteilVariante_ID", variant);
                const qint64 row = qf("ID")->AsLargeInt();
                put("Lief1_BauteilAdr_ID", row);
                const double ep = qf("EPreis")->AsFloat();
                put("Lief1_EPreis", ep);
                // The price applies per packing unit, so 2.50 at 4 units makes 10.00. This is the
                // starting value; the tier choice below may replace it.
                put("Lief1_GPreis", ep * n);
                const double V = StrToFloatPosDef(qf("VPEMenge")->AsString(), 1);
                put("Menge", V * n);
                put("Lief1_MengeVPE", n);
                auto p = CreateROQuery(db);
                p->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM bauteil WHERE ID = :ID"));
                p->ParamByName(QStringLiteral("ID"))->SetValue(part);
                p->Open();
                put("Bezeichnung", p->IsEmpty() ? b.Nr : p->Fields(0)->AsString());
                // The tier rule on the new line, as the editor applies it.
                TBestellInfoFill fill = FillBestellInfo(db, part, variant, row, 0, S, 0);
                // CalcPreisstaffel works on plain structs, so the new record is mirrored into one
                // first and copied back afterwards.
                TBestellLine bl;
                bl.Menge = V * n;
                bl.UseLief12 = 1;
                bl.VariantID = variant;
                bl.L[0].AdrID = S;
                bl.L[0].BauteilAdrID = row;
                bl.L[0].BestellNr = b.Nr;
                bl.L[0].MengeVPE = n;
                bl.L[0].EPreis = ep;
                bl.L[0].GPreis = ep * n;
                bl.L[0].Item = fill.Sel1;
                ::CalcPreisstaffel(bl, fill.Info, int(fill.Items.size()), false, [&]() -> TOptNum {
                    // Reuses p, which is possible because the part name has already been stored.
                    // The query runs only if the tier choice asks for the variant's price; a
                    // missing variant gives nullopt, as opposed to a price of 0.
                    p->Close();
                    p->SQL.SetText(QStringLiteral("SELECT EPreis FROM bauteilvariante WHERE ID = :ID"));
                    p->ParamByName(QStringLiteral("ID"))->SetValue(variant);
                    p->Open();
                    if (p->IsEmpty()) return std::nullopt;
                    return p->Fields(0)->AsFloat();
                });
                // What the tier choice left empty becomes NULL in the record, and so do IDs that
                // are not above 0.
                auto opt = [](const TOptNum& v) { return v ? QVariant(*v) : QVariant(); };
                auto idv = [](qint64 v) { return v > 0 ? QVariant(v) : QVariant(); };
                // Both blocks are written back, since the choice can change block 1 and fill block
                // 2 with another supplier. This overrides the Lief1_ values set above.
                for (int k = 0; k < 2; ++k) {
                    const QString pre = QStringLiteral("Lief%1_").arg(k + 1);
                    const TBestellBlock& blk = bl.L[k];
                    // The temporary byte array lives until the whole expression ends, so the
                    // pointer is valid during the call but must not be kept.
                    auto set = [&](const QString& c, const QVariant& v) { put((pre + c).toLatin1().constData(), v); };
                    set(QStringLiteral("Adr_ID"), idv(blk.AdrID));
                    set(QStringLiteral("BauteilAdr_ID"), idv(blk.BauteilAdrID));
                    set(QStringLiteral("BestellNr"), blk.BestellNr.isEmpty() ? QVariant() : QVariant(blk.BestellNr));
                    set(QStringLiteral("MengeVPE"), opt(blk.MengeVPE));
                    set(QStringLiteral("EPreis"), opt(blk.EPreis));
                    set(QStringLiteral("Rabatt"), opt(blk.Rabatt));
                    set(QStringLiteral("GPreis"), opt(blk.GPreis));
                }
                put("UseLief12", bl.UseLief12);
            }
        }
        // Read before the options apply, because the check below needs the step from old to new
        // status. A new line has 0 here.
        const int before = F("Status")->AsInteger();
        // Item 0 leaves the status as it is; the others lie one above the status, so item 3 sets
        // status 2.
        if (o.StatusItem > 0) put("Status", o.StatusItem - 1);
        if (o.AendArchiv) put("Archiv", o.Archiv ? 1 : 0);
        if (o.SetAuftrag) put("Auftrag", o.Auftrag.isEmpty() ? QVariant() : QVariant(o.Auftrag));
        // Only the step from 1 to 2 enters the file's quantity as delivered. A line already at 2
        // keeps its delivered amounts.
        if (before == 1 && F("Status")->AsInteger() == 2) {
            put("Lief_MengeVPE", n);
            put("Lief_MengeVPESum", n);
        }
        // Must come before the ID is collected for Created, which is read from the posted record.
        line->Post();
        if (found) r.Updated << found;
        else r.Created << F("ID")->AsLargeInt();
    }
    // Reached only when every line went through; an exception leaves the loop before the commit.
    tx.Commit();
    return r;
}

// ---- order-number list -----------------------------------------------------------------

QList<QPair<qint64, QString>> OpenOrderSuppliers(TZConnection* db)
{
    // Gathers the suppliers of both blocks over the open lines, each once, and then reads their
    // names in one sorted query.
    QList<qint64> ids;
    auto q = CreateROQuery(db);
    for (const char* col : {"Lief1_Adr_ID", "Lief2_Adr_ID"}) {
        q->Close();
        // A column name cannot be bound as a parameter, so it is inserted as text; it comes from
        // the fixed pair above.
        q->SQL.SetText(QStringLiteral("SELECT DISTINCT %1 AS ID FROM bestellen\n"
                                      "WHERE Status=0 AND (Archiv=0 OR Archiv IS NULL) AND NOT(%1 IS NULL)")
                           .arg(QLatin1String(col)));
        q->Open();
        for (; !q->Eof(); q->Next())
            if (const qint64 id = q->Fields(0)->AsLargeInt(); id > 0 && !ids.contains(id)) ids << id;
    }
    q->Close();
    QString sql = QStringLiteral("SELECT ID, Bezeichnung FROM adr ");
    // An empty IN list would not be valid SQL in general, so without IDs the condition is left out
    // and all addresses are returned.
    if (!ids.isEmpty()) {
        QStringList in;
        for (int i = 0; i < ids.size(); ++i) in << QStringLiteral(":ID%1").arg(i);
        sql += QStringLiteral("\nWHERE ID IN (") + in.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    q->SQL.SetText(sql + QStringLiteral("\n ORDER BY Bezeichnung"));
    for (int i = 0; i < ids.size(); ++i) q->ParamByName(QStringLiteral("ID%1").arg(i))->SetValue(ids[i]);
    q->Open();
    QList<QPair<qint64, QString>> r;
    for (; !q->Eof(); q->Next()) r << qMakePair(q->Fields(0)->AsLargeInt(), q->Fields(1)->AsString());
    return r;
}

QStringList OpenOrderAuftraege(TZConnection* db, qint64 a)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral(
        "SELECT DISTINCT Auftrag\n FROM bestellen\n WHERE Status=0 AND (Archiv=0 OR Archiv IS NULL)\n"
        "  AND (Lief1_Adr_ID= :A1 OR Lief2_Adr_ID= :A2 )\n"
        "  AND ((Lief1_MengeVPE>0 AND NOT(Lief1_BestellNr= :Leer ) AND NOT(Lief1_BestellNr IS NULL))\n"
        "    OR (Lief2_MengeVPE>0 AND NOT(Lief2_BestellNr= :Leer ) AND NOT(Lief2_BestellNr IS NULL)))"));
    q->ParamByName(QStringLiteral("A1"))->SetValue(a);
    q->ParamByName(QStringLiteral("A2"))->SetValue(a);
    q->ParamByName(QStringLiteral("Leer"))->SetValue(QString(""));
    q->Open();
    QStringList r;
    for (; !q->Eof(); q->Next()) r << q->Fields(0)->AsString();
    return r;
}

// Builds the text lines for one supplier and only reads. Lines whose supplier was still open are
// reported in Chosen with the block taken, for ApplyExpBestNrSlots to store.
TExpBestNrResult BuildExpBestNr(TZConnection* db, const TExpBestNrOptions& o)
{
    TRACE(QStringLiteral("btnErzeugeClick"));
    TExpBestNrResult r;
    const qint64 A = o.Supplier;
    auto q = CreateROQuery(db);
    QString sql = QStringLiteral(
        "SELECT b.ID, b.Menge, b.UseLief12, b.Auftrag, b.Info, p.Bezeichnung AS PBez,\n"
        "  b.Lief1_MengeVPE, b.Lief1_BestellNr, b.Lief1_Adr_ID,\n"
        "  b.Lief2_MengeVPE, b.Lief2_BestellNr, b.Lief2_Adr_ID\n"
        " FROM bestellen b\n LEFT JOIN projekt p ON (p.ID=b.Projekt_ID)\n"
        " WHERE b.Status=0 AND (b.Archiv=0 OR b.Archiv IS NULL)\n"
        "  AND (b.Lief1_Adr_ID= :A1 OR b.Lief2_Adr_ID= :A2 )");
    // An empty order number also has to find lines where Auftrag is NULL, which a comparison with
    // "=" never matches.
    if (o.ByAuftrag)
        sql += o.Auftrag.isEmpty() ? QStringLiteral("\n  AND (b.Auftrag= :Auft1 \n   OR b.Auftrag IS NULL)")
                                   : QStringLiteral("\n  AND (b.Auftrag= :Auft1 \n  )");
    q->SQL.SetText(sql + QStringLiteral("\nORDER BY b.ID"));
    q->ParamByName(QStringLiteral("A1"))->SetValue(A);
    q->ParamByName(QStringLiteral("A2"))->SetValue(A);
    if (o.ByAuftrag) q->ParamByName(QStringLiteral("Auft1"))->SetValue(o.Auftrag.isNull() ? QString("") : o.Auftrag);
    q->Open();
    const QString Q = o.Quotes ? QStringLiteral("\"") : QString();
    auto f = [&](const char* n) { return q->FieldByName(QLatin1String(n)); };
    for (; !q->Eof(); q->Next()) {
        QString info;
        if (o.Info1 && !f("Info")->AsString().isEmpty()) info = f("Info")->AsString() + QLatin1Char(' ');
        if (o.Info2) {
            const QString p = f("PBez")->AsString(), a = f("Auftrag")->AsString();
            // The blank is set only between two texts; if one is empty, p + a is simply the other.
            info += !p.isEmpty() && !a.isEmpty() ? p + QLatin1Char(' ') + a : p + a;
        }
        const qint64 id = f("ID")->AsLargeInt();
        const int use = f("UseLief12")->AsInteger();
        auto add = [&](int k) {
            QString l = Q + f(k == 1 ? "Lief1_BestellNr" : "Lief2_BestellNr")->AsString() + Q + o.Sep + Q +
                        ShortNumber(f(k == 1 ? "Lief1_MengeVPE" : "Lief2_MengeVPE")->Value()) + Q;
            // The third column depends on the options, not on the content, so all lines of one
            // export have the same number of columns even where the info is empty.
            if (o.Info1 || o.Info2) l += o.Sep + Q + info + Q;
            r.Lines << l;
        };
        int slot = 0;
        // With Lief12Vorwahl only lines with a fixed choice qualify for a block; without it,
        // undecided lines do too.
        const bool e1 = o.Lief12Vorwahl ? use == 1 : (use == 0 || use == 1);
        if (e1 && f("Lief1_Adr_ID")->AsLargeInt() == A) {
            // The assignment inside the call marks the block as written. If block 1 is incomplete,
            // slot stays 0 and block 2 gets its turn; otherwise block 2 is skipped, so no line is
            // exported twice.
            if (f("Lief1_MengeVPE")->AsFloat() > 0 && !f("Lief1_BestellNr")->AsString().isEmpty()) add(slot = 1);
            else if (r.FirstIncomplete == 0) r.FirstIncomplete = id;
        }
        const bool e2 = o.Lief12Vorwahl ? use == 2 : (use == 0 || use == 2);
        if (slot == 0 && e2 && f("Lief2_Adr_ID")->AsLargeInt() == A) {
            if (f("Lief2_MengeVPE")->AsFloat() > 0 && !f("Lief2_BestellNr")->AsString().isEmpty()) {
                add(slot = 2);
                // Block 1 of this very line was noted as incomplete, but block 2 has delivered, so
                // the note is withdrawn. A note from an earlier line has another ID and stays.
                if (r.FirstIncomplete == id) r.FirstIncomplete = 0;
            } else if (r.FirstIncomplete == 0) r.FirstIncomplete = id;
        }
        if (slot && use == 0) r.Chosen << qMakePair(id, slot);
    }
    return r;
}

// Stores the block taken for lines that were undecided; their status is not touched, unlike in
// MarkBasketOrdered.
void ApplyExpBestNrSlots(TZConnection* db, const QList<QPair<qint64, int>>& chosen)
{
    if (chosen.isEmpty()) return;
    RefuseReadOnly(db);
    QList<qint64> slot[2];
    for (const auto& c : chosen) slot[c.second == 2 ? 1 : 0] << c.first;
    TTransactionGuard tx(db);
    const QDateTime now = QDateTime::currentDateTime();
    for (int k = 0; k < 2; ++k) {
        // Only database kind 0 gets the change date written along with the choice.
        if (db->Kind() == 0) BulkUpdateBestellen(db, QStringLiteral("UseLief12=?, AendDatum=?"), {k + 1, now}, slot[k]);
        else BulkUpdateBestellen(db, QStringLiteral("UseLief12=?"), {k + 1}, slot[k]);
    }
    tx.Commit();
}

// ---- dates ---------------------------------------------------------------------------

TDateNames TDateNames::Default()
{
    TDateNames n;
    n.LongMonths = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"), QStringLiteral("April"),
                    QStringLiteral("May"), QStringLiteral("June"), QStringLiteral("July"), QStringLiteral("August"),
                    QStringLiteral("September"), QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    // The short names are the first three letters, "September" giving "Sep"; "May" is the same in
    // both lists.
    for (const QString& m : n.LongMonths) n.ShortMonths << m.left(3);
    return n;
}

// Replaces the first occurrence of each month name by its number, so "5 March 2024" becomes "5 3
// 2024". Case matters: "march" stays as it is, and DateTextToDate then finds no date.
QString DateTextMonthsToNumbers(QString t, const TDateNames& names)
{
    // Long names first, so that a long name is never cut by its own short form.
    for (const QStringList* list : {&names.LongMonths, &names.ShortMonths})
        for (int i = 0; i < list->size() && i < 12; ++i) {
            const QString& m = list->at(i);
            // An empty name would be found at position 0 and put a stray month number in front of
            // the text.
            if (m.isEmpty()) continue;
            const int at = t.indexOf(m, 0, Qt::CaseSensitive);
            if (at >= 0) t.replace(at, m.size(), QString::number(i + 1));
        }
    return t;
}

// Counts days from 30 December 1899, the zero day of Delphi's TDateTime, so 1 January 1900 is 2.
// An invalid date gives 0, which callers take as "no date".
double DateToDayCount(const QDate& d) { return d.isValid() ? double(QDate(1899, 12, 30).daysTo(d)) : 0; }
// The inverse, with the time of day cut off: 2.75 gives 1 January 1900. Counts of 0 or below give
// an invalid date.
QDate DayCountToDate(double days) { return days > 0 ? QDate(1899, 12, 30).addDays(qint64(std::floor(days))) : QDate(); }

// Reads two or three number groups in the order of the short date format and returns a day count,
// or 0 when the text is no date. With the order day, month, year, "24.12.23" is 24 December 2023,
// and "24.12" takes the year of `today`.
double DateTextToDate(const QString& text, const TDateNames& names, const QDate& today)
{
    const QString t = DateTextMonthsToNumbers(text, names).trimmed();
    static const QRegularExpression parts(QStringLiteral("^([0-9]{1,4})[ ./-]+([0-9]{1,4})(?:[ ./-]+([0-9]{1,4}))?$"));
    const QRegularExpressionMatch m = parts.match(t);
    if (!m.hasMatch()) return 0;
    // The order of day, month and year as the short date format names them.
    QList<QChar> order;
    for (QChar c : names.ShortDateFormat.toLower())
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c)) order << c;
    // A format that does not name all three parts cannot give an order, so day, month, year
    // applies.
    if (order.size() != 3) order = {QLatin1Char('d'), QLatin1Char('m'), QLatin1Char('y')};
    int d = 0, mo = 0, y = today.year();
    const bool withYear = !m.captured(3).isEmpty();
    QList<QChar> used = order;
    // Without a third number the year drops out and the other two keep their order: year-month-day
    // reads "12-24" as 24 December.
    if (!withYear) used.removeAll(QLatin1Char('y'));
    for (int i = 0; i < used.size(); ++i) {
        const int v = m.captured(i + 1).toInt();
        if (used[i] == QLatin1Char('d')) d = v;
        else if (used[i] == QLatin1Char('m')) mo = v;
        else {
            y = v;
            // Goes by the digits typed, not by the value: "49" becomes 2049 and "50" becomes 1950,
            // while four digits are taken as they stand.
            if (m.captured(i + 1).size() <= 2) y += y < 50 ? 2000 : 1900;
        }
    }
    // QDate checks the combination, so 31 February or month 13 ends as 0.
    const QDate date(y, mo, d);
    return date.isValid() ? DateToDayCount(date) : 0;
}

// ---- chart ---------------------------------------------------------------------------

TChartXAxis ChartXMinMax(double min, double max)
{
    // Fits a logarithmic axis to whole decades. XMin is the largest of 1000, 100, 10 and 1 not
    // above min, else 0.1; XMax is the first power of ten from 1 upwards that reaches max. Values
    // from 25 to 3000 give an axis from 10 to 10000.
    TChartXAxis a;
    a.XMin = 0.1;
    for (double v : {1000.0, 100.0, 10.0, 1.0})
        if (v <= min) {
            a.XMin = v;
            break;
        }
    a.XMax = 1;
    while (a.XMax < max) a.XMax *= 10;
    // Keeps the axis at least one decade wide: with min and max both 100, both ends would be 100,
    // so XMax becomes 1000.
    if (a.XMax <= a.XMin) a.XMax = 10 * std::max(a.XMin, a.XMax);
    // The small tolerance keeps the last decade from being lost to rounding in the repeated
    // multiplication.
    for (double L = a.XMin; L <= a.XMax * (1 + 1e-12); L *= 10) {
        // The decades at 0.1 and 1 get the finer steps 1, 2, 3, 5; from 10 on the steps are 10,
        // 25, 50.
        if (L < 5) a.Ticks << 1 * L << 2 * L << 3 * L << 5 * L;
        else a.Ticks << 1 * L << 2.5 * L << 5 * L;
    }
    return a;
}

// Converts a price tier into pieces and price per piece, so that tiers of different packing sizes
// are comparable. A tier of 10 units of 100 pieces at 5.00 per unit gives the point 1000 pieces,
// 0.05.
QPair<double, double> ChartPoint(const QVariant& epMenge, double epreis, const QVariant& vpeMenge)
{
    int n = epMenge.isValid() && !epMenge.isNull() ? epMenge.toInt() : 0;
    // A missing or zero threshold means the price applies from the first unit; a quantity of 0
    // would also have no place on a logarithmic axis.
    if (n == 0) n = 1;
    const double vpe = vpeMenge.isValid() && !vpeMenge.isNull() ? vpeMenge.toDouble() : 0;
    // A packing size that is missing or not above 1 leaves quantity and price unscaled, which also
    // rules out a division by zero.
    if (vpe > 1) return {vpe * n, epreis / vpe};
    return {double(n), epreis};
}
