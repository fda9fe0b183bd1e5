/*
 * Finds the database rows a scan refers to: a part with its variant, project position or
 * compartment, or the orders that a delivery label belongs to. The look-ups take the value slots
 * by row number, try precise identifiers such as IDs and barcodes first and go on to article and
 * order numbers while nothing is found. Scanned text reaches the statements as the bound parameter
 * :B, and IDs are written in only after conversion to integers. The helpers return rows by column
 * position, so each SELECT list and the indexes used on it must be changed together.
 */
#include "print/scan/uScanLookup.h"

#include "common/uErrMessages.h"
#include "db/NotDeleted.h"
#include "db/QueryFactory.h"
#include "db/SqlLike.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace {

// Starts with " AND ", so it can only be appended behind an existing condition.
const QString kLive = QStringLiteral(" AND ") + NotDeletedSql();

// Rows of an ad-hoc statement; :B bound to the text when the statement has it.
QList<QVariantList> Rows(TZConnection* db, const QString& sql, const QString& b = {})
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(sql);
    // One value serves every :B in the statement, which lets ScanLookup1D compare four columns
    // with the same text.
    if (sql.contains(QLatin1String(":B"))) q->ParamByName(QStringLiteral("B"))->SetValue(b);
    q->Open();
    QList<QVariantList> rows;
    for (q->First(); !q->Eof(); q->Next()) {
        QVariantList r;
        for (int i = 0; i < q->FieldCount(); ++i) r << q->Fields(i)->Value();
        rows << r;
    }
    return rows;
}

// "col = text" ignoring letter case, the same on every kind.
QString Eq(const char* column) { return QStringLiteral("UPPER(%1) = UPPER(:B)").arg(QLatin1String(column)); }
// An order number that ends with the text: literal, only the leading "%" is a wildcard.
QString EndsWith(TZConnection* db, const char* column)
{
    return QStringLiteral("%1 LIKE :B").arg(QLatin1String(column)) + LikeEscapeClause(db ? db->Kind() : 0);
}
// Goes with EndsWith: the escaping done here needs the escape clause added there, so use the two
// together.
QString EndsWithPattern(const QString& text) { return QLatin1Char('%') + LikeEscape(text); }

// Sets part and variant from the first row (part column, variant column).
bool Take(TScanHit& h, const QList<QVariantList>& rows, int partCol, int variantCol)
{
    // No row leaves the hit as it was. A row without a part ID sets part to 0 and returns false,
    // so the callers go on searching.
    if (rows.isEmpty()) return false;
    h.part = rows[0].value(partCol).toLongLong();
    h.variant = rows[0].value(variantCol).toLongLong();
    return h.part > 0;
}

// The text look-up of 1P and P: the variant columns one after the other, then the suppliers' order numbers.
void FindByText(TZConnection* db, TScanHit& h, const QString& text, std::initializer_list<const char*> columns)
{
    for (const char* col : columns) {
        // The order of the columns is their priority: the first one that yields a part ends the
        // search, and later columns cannot replace it.
        if (h.part) return;
        Take(h, Rows(db, QStringLiteral("SELECT ID, Bauteil_ID FROM bauteilvariante WHERE ") + Eq(col) + kLive, text), 1, 0);
    }
    // Order numbers are compared by their ending only here, after the exact comparisons, because
    // an ending can fit several suppliers' numbers.
    if (h.part) return;
    Take(h,
         Rows(db, QStringLiteral("SELECT DISTINCT Bauteil_ID, BauteilVariante_ID FROM bauteiladr WHERE ") +
                      EndsWith(db, "BestellNr") + kLive,
              EndsWithPattern(text)),
         0, 1);
}

// A NULL ID reads as 0 and is dropped here, as are duplicates; the order of first discovery stays.
void AddUnique(QList<qint64>& list, qint64 id)
{
    if (id > 0 && !list.contains(id)) list << id;
}

// Unlike FindByText this gathers the matches of all columns, since one delivery label may fit
// orders of several variants. The order numbers are consulted only if the list is still empty
// afterwards.
void AddVariants(TZConnection* db, TScanOrders& o, const QString& text, std::initializer_list<const char*> columns)
{
    for (const char* col : columns)
        for (const QVariantList& r :
             Rows(db, QStringLiteral("SELECT ID FROM bauteilvariante WHERE ") + Eq(col) + kLive, text))
            AddUnique(o.variants, r.value(0).toLongLong());
    if (!o.variants.isEmpty()) return;
    for (const QVariantList& r :
         Rows(db, QStringLiteral("SELECT DISTINCT BauteilVariante_ID FROM bauteiladr WHERE ") +
                      EndsWith(db, "BestellNr") + kLive,
              EndsWithPattern(text)))
        AddUnique(o.variants, r.value(0).toLongLong());
}

// The callers check for an empty list first, because "IN ()" is not valid in standard SQL.
QString JoinIds(const QList<qint64>& ids)
{
    QStringList s;
    for (qint64 id : ids) s << QString::number(id);
    return s.join(QStringLiteral(", "));
}

}  // namespace

// The steps run in order of precedence. Most are skipped once a part is known, but a project
// position (row 7) and a single item (row 9) replace what was found before. A slot missing from a
// short list reads as empty text.
TScanHit ScanLookupBauteil(TZConnection* db, const TScanValues& v)
{
    TRACE(QStringLiteral("ScanLookupBauteil"));
    TScanHit h;
    auto val = [&](int row) { return v.value(row); };
    if (const qint64 n = ScanInt(val(1)); n > 0)
        Take(h, Rows(db, QStringLiteral("SELECT ID, Bauteil_ID FROM bauteilvariante WHERE ID=") + QString::number(n) + kLive), 1, 0);
    if (!h.part && !val(2).isEmpty())
        Take(h, Rows(db, QStringLiteral("SELECT ID, Bauteil_ID FROM bauteilvariante WHERE ") + Eq("Barcode") + kLive, val(2)), 1, 0);
    if (const qint64 n = ScanInt(val(7)); n > 0) {
        const auto rows = Rows(db, QStringLiteral("SELECT ID, Projekt_ID, Bauteil_ID, BauteilVariante_ID FROM projektpos WHERE ID=") +
                                       QString::number(n) + kLive);
        if (!rows.isEmpty()) {
            h.project = rows[0].value(1).toLongLong();
            h.position = n;
            // Overwrites the part even with 0 when the position has none, so the text look-ups
            // further down get their turn.
            h.part = rows[0].value(2).toLongLong();
            h.variant = rows[0].value(3).toLongLong();
        }
    }
    if (const qint64 n = ScanInt(val(9)); n > 0) {
        // Kept even when no live row exists, so the caller still learns the scanned number.
        h.single = n;
        const auto rows = Rows(db, QStringLiteral("SELECT ID, Bauteil_ID, BauteilVariante_ID FROM projekteinzel WHERE ID=") +
                                       QString::number(n) + kLive);
        if (!rows.isEmpty()) {
            h.part = rows[0].value(1).toLongLong();
            h.variant = rows[0].value(2).toLongLong();
        }
    }
    // The exact order number comes before the look-ups by article text, whose last resort compares
    // just the ending of an order number.
    if (!h.part && !val(12).isEmpty())
        Take(h, Rows(db, QStringLiteral("SELECT DISTINCT Bauteil_ID, BauteilVariante_ID FROM bauteiladr WHERE ") + Eq("BestellNr") + kLive, val(12)), 0, 1);
    if (!h.part && !val(11).isEmpty()) FindByText(db, h, val(11), {"ArtikelNr", "ArtikelNr2", "Bezeichnung"});
    if (!h.part && !val(15).isEmpty()) FindByText(db, h, val(15), {"ArtikelNr", "ArtikelNr2", "Barcode", "Bezeichnung"});
    if (!val(3).isEmpty()) {
        // The compartment is recorded even if the part is already known; its row supplies part and
        // variant only when nothing else did.
        h.compartment = ScanInt(val(3));
        if (!h.part && h.compartment > 0)
            Take(h, Rows(db, QStringLiteral("SELECT ID, Bauteil_ID, BauteilVariante_ID FROM bauteilkiste WHERE ID=") +
                                 QString::number(h.compartment) + kLive),
                 1, 2);
    }
    return h;
}

// For each candidate text the variants come first, then the suppliers' order numbers, then the
// compartments. A variant row ends the search for that candidate, and the first candidate with a
// part ends the whole look-up.
TScanHit ScanLookup1D(TZConnection* db, const QString& text)
{
    TRACE(QStringLiteral("ScanLookup1D"));
    TScanHit h;
    if (text.isEmpty()) return h;
    auto lookFor = [&](const QString& t) {
        const auto rows = Rows(db,
                               QStringLiteral("SELECT ID, Bauteil_ID, Bezeichnung, Barcode, ArtikelNr, ArtikelNr2 FROM bauteilvariante WHERE\n") +
                                   Eq("Bezeichnung") + QStringLiteral("\nOR ") + Eq("Barcode") + QStringLiteral("\nOR ") +
                                   Eq("ArtikelNr") + QStringLiteral("\nOR ") + Eq("ArtikelNr2"),
                               t);
        if (!rows.isEmpty()) {
            // The statement ignores letter case and may return several rows. An exact match in
            // Barcode beats one in ArtikelNr, and that beats ArtikelNr2, whatever the row order;
            // with no exact match in these three, the first row is taken.
            int pick = 0;
            bool picked = false;
            for (int col : {3, 4, 5}) {
                for (int i = 0; i < rows.size() && !picked; ++i)
                    if (rows[i].value(col).toString() == t) {
                        pick = i;
                        picked = true;
                    }
                if (picked) break;
            }
            h.part = rows[pick].value(1).toLongLong();
            h.variant = rows[pick].value(0).toLongLong();
            return;
        }
        if (Take(h, Rows(db, QStringLiteral("SELECT ID, Bauteil_ID, BauteilVariante_ID FROM bauteiladr WHERE\n") + Eq("BestellNr"), t), 1, 2))
            return;
        // A compartment label carries the compartment's own number.
        const auto kiste = Rows(db,
                                QStringLiteral("SELECT k.ID, v.Bauteil_ID, k.BauteilVariante_ID FROM bauteilkiste k\n"
                                              "JOIN bauteilvariante v ON (v.ID = k.BauteilVariante_ID)\nWHERE ") +
                                   Eq("k.Barcode") + QStringLiteral(" AND ") + NotDeletedSql(QStringLiteral("k")),
                               t);
        // The part comes from the joined variant, as the compartment is tied to it by its variant
        // ID. The compartment is set only together with a part.
        if (Take(h, kiste, 1, 2)) h.compartment = kiste[0].value(0).toLongLong();
    };
    // The printed form of a number may carry a check digit and leading zeros.
    for (const QString& t : ScanNumberCandidates(text)) {
        lookFor(t);
        if (h.part) break;
    }
    return h;
}

// Works in two stages: the slots are first resolved to variant IDs, and in one case to order IDs,
// then the orders for them are read and sorted into lists. The box is found independently of both.
TScanOrders ScanLookupBestellung(TZConnection* db, const TScanValues& v)
{
    TRACE(QStringLiteral("ScanLookupBestellung"));
    TScanOrders o;
    auto val = [&](int row) { return v.value(row); };
    o.box = ScanInt(val(5));
    // Without a box of its own on the label, the box is the one that holds the scanned
    // compartment.
    if (o.box == 0 && !val(3).isEmpty()) {
        const auto rows = Rows(db, QStringLiteral("SELECT Kiste_ID FROM bauteilkiste WHERE ID=") + QString::number(ScanInt(val(3))));
        if (!rows.isEmpty()) o.box = rows[0].value(0).toLongLong();
    }
    if (const qint64 n = ScanInt(val(1)); n > 0)
        for (const QVariantList& r :
             Rows(db, QStringLiteral("SELECT ID FROM bauteilvariante WHERE ID=") + QString::number(n) + kLive))
            AddUnique(o.variants, r.value(0).toLongLong());
    if (!val(2).isEmpty())
        for (const QVariantList& r : Rows(db, QStringLiteral("SELECT ID FROM bauteilvariante WHERE ") + Eq("Barcode") + kLive, val(2)))
            AddUnique(o.variants, r.value(0).toLongLong());
    // The only step that fills orderIds: the supplier's number is looked for in open orders first,
    // and in the address table only if those gave no variant.
    if (o.variants.isEmpty() && !val(12).isEmpty()) {
        for (const QVariantList& r :
             Rows(db,
                  QStringLiteral("SELECT ID, BauteilVariante_ID FROM bestellen\nWHERE (") + Eq("Lief1_BestellNr") +
                      QStringLiteral(" OR ") + Eq("Lief2_BestellNr") + QStringLiteral(")\n") + kLive + QStringLiteral(" AND Archiv=0"),
                  val(12))) {
            AddUnique(o.orderIds, r.value(0).toLongLong());
            AddUnique(o.variants, r.value(1).toLongLong());
        }
        if (o.variants.isEmpty())
            for (const QVariantList& r :
                 Rows(db, QStringLiteral("SELECT DISTINCT BauteilVariante_ID FROM bauteiladr WHERE ") + Eq("BestellNr") + kLive, val(12)))
                AddUnique(o.variants, r.value(0).toLongLong());
    }
    if (o.variants.isEmpty() && !val(11).isEmpty()) AddVariants(db, o, val(11), {"ArtikelNr", "ArtikelNr2", "Bezeichnung"});
    if (o.variants.isEmpty() && !val(15).isEmpty())
        AddVariants(db, o, val(15), {"ArtikelNr", "ArtikelNr2", "Barcode", "Bezeichnung"});
    // With neither list filled, the statement below would have no ID condition and would return
    // every order not deleted.
    if (!o.Any()) return o;
    QString sql = QStringLiteral("SELECT ID, Status, BauteilVariante_ID, Auftrag, Archiv FROM bestellen\nWHERE ") + NotDeletedSql();
    if (!o.variants.isEmpty()) sql += QStringLiteral(" AND BauteilVariante_ID IN (") + JoinIds(o.variants) + QLatin1Char(')');
    // Both conditions apply together, so orders found by number narrow the result instead of
    // adding to it.
    if (!o.orderIds.isEmpty()) sql += QStringLiteral(" AND ID IN (") + JoinIds(o.orderIds) + QLatin1Char(')');
    const QString k = val(13);
    for (const QVariantList& r : Rows(db, sql)) {
        const qint64 id = r.value(0).toLongLong();
        const int status = r.value(1).toInt();
        const bool archived = r.value(4).toInt() != 0;
        int list;
        if (!k.isEmpty() && r.value(3).toString() == k) {
            // Lists 1 to 4 hold orders whose Auftrag equals the scanned text exactly: archived
            // ones go to 4, status 1 or 5 to 1, status 2 or 3 to 2, the rest to 3. Without that
            // match, or with an empty slot 13, an order goes to 5, or to 6 if archived.
            list = archived ? 4 : (status == 1 || status == 5) ? 1 : (status == 2 || status == 3) ? 2 : 3;
        } else {
            list = archived ? 6 : 5;
        }
        // The list number counts from 1 and the array from 0: a matching open order with status 5
        // lands in lists[0].
        o.lists[list - 1] << id;
    }
    return o;
}

// With several compartments the box of the one with the largest Menge is returned, and 0 when none
// lies in a box.
qint64 ScanBoxOfVariant(TZConnection* db, qint64 variantId)
{
    const auto rows = Rows(db, QStringLiteral("SELECT Kiste_ID, Menge FROM bauteilkiste WHERE NOT(Kiste_ID IS NULL) AND BauteilVariante_ID=") +
                                   QString::number(variantId) + QStringLiteral("\nORDER BY Menge DESC"));
    return rows.isEmpty() ? 0 : rows[0].value(0).toLongLong();
}

// Related variants share the same BauteilVerwandt_ID. If the given variant has none, the
// comparison with NULL is never true and the list is empty. The extra test for NULL keeps rows
// without an Art, which "Art<>1" alone would drop.
QList<qint64> ScanRelatedVariants(TZConnection* db, qint64 variantId)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT l.ID AS ID FROM bauteilvariante l\n"
                                  "WHERE l.ID <> :VID \n"
                                  " AND l.ID IN\n"
                                  "   (SELECT ID FROM bauteilvariante WHERE BauteilVerwandt_ID =\n"
                                  "     (SELECT BauteilVerwandt_ID FROM bauteilvariante WHERE ID= :VID )\n"
                                  "     AND (Art<>1 OR Art IS NULL)") + kLive + QStringLiteral("\n"
                                  "   )"));
    q->ParamByName(QStringLiteral("VID"))->SetValue(variantId);
    q->Open();
    QList<qint64> ids;
    for (q->First(); !q->Eof(); q->Next()) ids << q->Fields(0)->AsLargeInt();
    return ids;
}
