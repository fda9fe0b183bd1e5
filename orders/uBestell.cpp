/*
 * Works out supplier prices for order lines, builds the queries for the order list, its sums and
 * its order number tree, and books deliveries into stock. For prices, FillBestellInfo loads the
 * candidates and CalcPreisstaffel rates them with PackUnits and LineTotal to fill the two supplier
 * blocks of a line; a combo index is also the index into the candidate list, so neither may be
 * reordered alone. List, sums and tree read the same TBestellFilter, but the list leaves project
 * and date to BestellClientFilter. BookDeliveryIntoStock reads and asks first and then writes in
 * one transaction.
 */
#include "orders/uBestell.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/DbErrors.h"
#include "db/Counters.h"
#include "db/NotDeleted.h"
#include "db/ProjectDemand.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/core/ProgramLocale.h"
#include "stock/uBewegung.h"

#include <QLocale>
#include <cmath>

namespace {

QString Num(double v, int decimals)
{
    // "0.####" style: up to `decimals` places, no trailing zeros.
    QString s = QString::number(v, 'f', decimals);
    // Only text with a decimal point is trimmed, so "2.5000" becomes "2.5" and "3.0000" becomes
    // "3", while a "100" made with no decimals keeps its zeros.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
}

QString Price(double v) { return FormatPrice(v); }

double Pos(double x) { return FloatPosDef(x, 1); }

// Keeps an empty field apart from 0: LineTotal gives no total for a missing price, but a total of
// 0 for a price of 0.
TOptNum OptOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toDouble();
}

}  // namespace

// ---- candidates ---------------------------------------------------------------

TBestellInfoFill FillBestellInfo(TZConnection* db, qint64 partId, qint64 variantId, qint64 lief1BauteilAdr,
                                 qint64 lief2BauteilAdr, qint64 lief1Adr, qint64 lief2Adr, const QString& blockedText)
{
    TRACE(QStringLiteral("FillcboBestellLief"));
    TBestellInfoFill r;
    // Index 0 is a blank entry in both lists. Info and Items must always grow together, and a Sel1
    // or Sel2 of 0 means that nothing was found to preselect.
    r.Info.push_back(TBestellInfo{});
    r.Items << QString();
    auto q = CreateROQuery(db);
    // The sort order matters beyond display: it puts the price tiers of one order number side by
    // side with rising EPMenge, and CalcPreisstaffel compares direct neighbours only. The LEFT
    // JOIN keeps rows whose address record is missing. Without a variant, both 0 and NULL count as
    // a match.
    q->SQL.SetText(QStringLiteral(
        "SELECT b.ID, Adr_ID AS AID, a.Bezeichnung AS Bz, a.Gesperrt AS Ge,\n"
        "  b.BestellNr, b.EPreis, b.EPMenge, b.VPEMenge, b.DivMenge,\n"
        "  b.Rabatt AS BRabatt, a.Rabatt AS ARabatt\n"
        " FROM bauteiladr b LEFT JOIN adr a ON (a.ID = b.Adr_ID)\n"
        " WHERE b.Bauteil_ID = :Part\n") +
                   (variantId != 0 ? QStringLiteral("  AND (BauteilVariante_ID = :Var )\n")
                                   : QStringLiteral("  AND (BauteilVariante_ID = 0 OR BauteilVariante_ID IS NULL)\n")) +
                   QStringLiteral("ORDER BY Bz, BestellNr, EPMenge"));
    q->ParamByName(QStringLiteral("Part"))->SetValue(partId);
    if (variantId != 0) q->ParamByName(QStringLiteral("Var"))->SetValue(variantId);
    q->Open();
    auto blocked = [&](QString t, int ge) {
        if (ge != 0) t += QStringLiteral(" (") + blockedText + QLatin1Char(')');
        return t;
    };
    for (; !q->Eof(); q->Next()) {
        auto f = [&](const char* n) { return q->FieldByName(QLatin1String(n)); };
        TBestellInfo e;
        e.Art = 1;
        e.Adr_ID = f("AID")->AsLargeInt();
        e.BauteilAdr_ID = f("ID")->AsLargeInt();
        e.Bezeichnung = f("Bz")->AsString();
        e.Gesperrt = f("Ge")->AsInteger();
        e.BestellNr = f("BestellNr")->AsString();
        e.EPreis = f("EPreis")->AsFloat();
        e.AdrRabatt = f("ARabatt")->AsFloat();
        e.Rabatt = f("BRabatt")->AsFloat();
        // An empty or lower minimum counts as 1 in the calculation. The label below looks at the
        // raw field instead, so a missing minimum is not shown as 1.
        e.EPMenge = std::max(1, f("EPMenge")->AsInteger());
        e.VPEMenge = StrToFloatPosDef(f("VPEMenge")->AsString(), 1);
        e.DivMenge = StrToFloatPosDef(f("DivMenge")->AsString(), 1);
        e.Bauteil_ID = partId;
        e.BauteilVariante_ID = variantId;
        QString t = blocked(e.Bezeichnung, e.Gesperrt);
        // Builds labels in the form "Name: number [minimum×price]". With neither a minimum nor a
        // price the order number is left out as well, and the × appears only between two values.
        if (!f("EPMenge")->IsNull() || !f("EPreis")->IsNull()) {
            if (!e.BestellNr.isEmpty()) t += (t.isEmpty() ? QString() : QStringLiteral(": ")) + e.BestellNr;
            t += (t.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1Char('[');
            if (!f("EPMenge")->IsNull()) t += f("EPMenge")->AsString();
            if (!f("EPMenge")->IsNull() && !f("EPreis")->IsNull()) t += QStringLiteral("×");
            if (!f("EPreis")->IsNull()) t += Price(e.EPreis);
            t += QLatin1Char(']');
        }
        const double vpe = f("VPEMenge")->AsFloat();
        if (vpe > 0 && vpe != 1) t += (t.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("[VPE ") + FormatQty(vpe) + QLatin1Char(']');
        // Taken before push_back, so size() is the index this row is about to get; the first
        // supplier row gets 1. The test for IDs above 0 keeps an unset ID from selecting anything.
        if (e.BauteilAdr_ID == lief1BauteilAdr && lief1BauteilAdr > 0) r.Sel1 = int(r.Info.size());
        if (e.BauteilAdr_ID == lief2BauteilAdr && lief2BauteilAdr > 0) r.Sel2 = int(r.Info.size());
        r.Info.push_back(e);
        r.Items << t;
    }
    q->Close();
    // The separator takes a slot in both lists to keep their indexes in step. It is left out when
    // the part has no supplier rows.
    if (r.Info.size() > 1) {
        r.Info.push_back(TBestellInfo{});
        r.Items << QStringLiteral("--------");
    }
    q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung, Gesperrt, Rabatt FROM adr WHERE Lieferant<>0\nORDER BY") +
                   SQLSortNoCase(db->Kind(), QStringLiteral("Bezeichnung")));
    q->Open();
    for (; !q->Eof(); q->Next()) {
        TBestellInfo e;
        // Art 2 marks a plain supplier without a row for this part. CalcPreisstaffel stops at the
        // first entry whose Art is not 1, so these are never rated, and their quantities can stay
        // 0.
        e.Art = 2;
        e.Adr_ID = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        e.Bezeichnung = q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        e.Gesperrt = q->FieldByName(QStringLiteral("Gesperrt"))->AsInteger();
        e.AdrRabatt = q->FieldByName(QStringLiteral("Rabatt"))->AsFloat();
        e.EPMenge = 0;
        e.VPEMenge = 0;
        e.DivMenge = 0;
        // The address is only a fallback: a supplier row matched above has already set Sel1 or
        // Sel2 and wins.
        if (r.Sel1 == 0 && e.Adr_ID == lief1Adr && lief1Adr > 0) r.Sel1 = int(r.Info.size());
        if (r.Sel2 == 0 && e.Adr_ID == lief2Adr && lief2Adr > 0) r.Sel2 = int(r.Info.size());
        r.Info.push_back(e);
        r.Items << blocked(e.Bezeichnung, e.Gesperrt);
    }
    return r;
}

// Converts pieces into the packs to order: divide by the pack size, round up, raise to the
// minimum, then round up to a multiple of DivMenge. For 95 pieces with a pack of 10, a minimum of
// 5 and a multiple of 4, the steps give 9.5, 10, 10 and finally 12.
double PackUnits(double pieces, const TBestellInfo& e)
{
    double packs = pieces / Pos(e.VPEMenge);
    double ip = 0;
    // With a pack size of 1 a fraction passes this step and is left to the multiple below: 2.5
    // with a DivMenge of 0.5 stays 2.5.
    if (std::modf(packs, &ip) > 0 && e.VPEMenge != 1) packs = ip + 1;
    // The minimum comes before the multiple so that the result meets both: a minimum of 5 with a
    // multiple of 4 gives 8.
    double units = std::max(packs, double(e.EPMenge));
    const double r = FloatMod(units, Pos(e.DivMenge));
    if (r > 0) units = units + Pos(e.DivMenge) - r;
    return units;
}

// The discount is a percentage: 4 at 2.50 less 10 gives 9. Without a quantity or a price there is
// no total, while a missing discount simply takes nothing off.
TOptNum LineTotal(const TOptNum& quantity, const TOptNum& price, const TOptNum& discount)
{
    if (!quantity || !price) return std::nullopt;
    double t = *quantity * *price;
    if (discount && *discount != 0) t = (100 - *discount) / 100 * t;
    return t;
}

// Recalculates the total of the record being edited and does nothing when the dataset is not in
// edit mode. quantity and discount may be null pointers; price and total must be given.
void CalcPreisSumme(TField* price, TField* quantity, TField* discount, TField* total)
{
    if (!quantity || !quantity->DataSet()->IsEditing()) return;
    TRACE(QStringLiteral("CalcPreisSumme"));
    const TOptNum t = LineTotal(OptOf(quantity->Value()), OptOf(price->Value()),
                                discount ? OptOf(discount->Value()) : std::nullopt);
    // The total may be locked against typing, so the lock is lifted for this write and put back to
    // whatever it was.
    const bool ro = total->ReadOnly();
    total->SetReadOnly(false);
    // The field is touched only if its content really changes, so an unchanged total causes no new
    // write to the record.
    if (!t) {
        if (!total->IsNull()) total->Clear();
    } else if (total->IsNull() || total->AsFloat() != *t) {
        total->SetAsFloat(*t);
    }
    total->SetReadOnly(ro);
}

// ---- tier choice -----------------------------------------------------------------

namespace {

// Copies a rated candidate into a block. MengeVPE and GPreis must already have been worked out for
// the current quantity, which CalcPreisstaffel does before it chooses.
void FillBlock(TBestellBlock& b, const TBestellInfo& e, int item)
{
    b.Item = item;
    b.AdrID = e.Adr_ID;
    b.BauteilAdrID = e.BauteilAdr_ID;
    b.BestellNr = e.BestellNr;
    b.MengeVPE = e.MengeVPE;
    b.EPreis = e.EPreis;
    b.GPreis = e.GPreis;
    // The two discounts are added, not applied one after the other: 5 and 10 make 15 percent. A
    // sum of 0 is stored as empty.
    const double d = e.AdrRabatt + e.Rabatt;
    b.Rabatt = d != 0 ? TOptNum(d) : std::nullopt;
    b.PiecesShown = true;
    b.PiecesVPE = e.VPEMenge;
}

void BlockTotal(TBestellBlock& b) { b.GPreis = LineTotal(b.MengeVPE, b.EPreis, b.Rabatt); }

}  // namespace

void CalcPreisstaffel(TBestellLine& line, TBestellInfoList& info, int comboCount, bool clearMismatch,
                      const std::function<TOptNum()>& variantPrice, QStringList* log)
{
    // With the blank entry alone there is nothing to rate, and both blocks stay as they are.
    if (info.size() < 2) return;
    const double Q = line.Menge;
    std::vector<int> list;
    // Skips the blank entry and ends at the first one that is not a supplier row, so all supplier
    // rows must come before the separator and the plain suppliers.
    for (int i = 1; i < comboCount && i < int(info.size()) && info[i].Art == 1; ++i) list.push_back(i);
    for (int i : list) {
        TBestellInfo& e = info[i];
        // EPMenge counts packs, so a minimum of 5 packs of 10 means 50 pieces.
        e.EPMengeStck = e.EPMenge * e.VPEMenge;
        // Must come before GPreis, which is based on the rounded pack count. At 2.00 per pack, 12
        // packs and discounts of 5 and 10, the total is 85 percent of 24, or 20.40.
        e.MengeVPE = PackUnits(Q, e);
        e.GPreis = (100 - (e.AdrRabatt + e.Rabatt)) / 100 * (e.EPreis * e.MengeVPE);
    }
    // Lower tiers of an order number whose next tier the quantity reaches (both in pieces).
    for (bool removed = true; removed;) {
        // With tiers at 1, 10 and 100 pieces and a quantity of 50, the tier at 1 goes because 10
        // is reached. The tiers at 10 and 100 stay and compete by total, since ordering 100 can
        // still be cheaper. Each removal shifts the positions, so the search starts again until a
        // pass finds nothing.
        removed = false;
        for (size_t k = 0; k + 1 < list.size(); ++k) {
            const TBestellInfo &a = info[list[k]], &b = info[list[k + 1]];
            if (a.Adr_ID == b.Adr_ID && a.BestellNr == b.BestellNr && a.EPMenge < b.EPMenge &&
                Q >= a.EPMenge * a.VPEMenge && Q >= b.EPMenge * b.VPEMenge) {
                list.erase(list.begin() + long(k));
                removed = true;
                break;
            }
        }
    }
    // Sorts by total, cheapest first. Only a strictly greater total is swapped, so equal ones keep
    // their order from the query.
    for (size_t n = list.size(); n > 1; --n)
        for (size_t k = 0; k + 1 < n; ++k)
            if (info[list[k]].GPreis > info[list[k + 1]].GPreis) std::swap(list[k], list[k + 1]);
    if (log)
        for (int i : list) {
            const TBestellInfo& e = info[i];
            *log << e.Bezeichnung + QLatin1Char(' ') + e.BestellNr + QStringLiteral(" EPM:") + QString::number(e.EPMenge) +
                        QStringLiteral(" VPEM:") + Num(e.VPEMenge, 4) + QStringLiteral(" MVPE:") + Num(e.MengeVPE, 4) +
                        QStringLiteral(" GP:") + QString::number(e.GPreis);
        }

    TBestellBlock &b1 = line.L[0], &b2 = line.L[1];
    // Block 1.
    bool chosen = false;
    if (!list.empty()) {
        // Picks the supplier for block 1. UseLief12 of 1 keeps the one already there; 2 takes the
        // cheapest supplier that differs from block 2, which the user has fixed; otherwise the
        // cheapest of all is used. The target stays empty if only block 2's supplier has rows.
        std::optional<qint64> target;
        if (line.UseLief12 == 1) target = b1.AdrID;
        else if (line.UseLief12 == 2) {
            for (int i : list)
                if (info[i].Adr_ID != b2.AdrID) { target = info[i].Adr_ID; break; }
        } else target = info[list.front()].Adr_ID;
        if (target)
            for (int i : list)
                if (info[i].Adr_ID == *target) {
                    FillBlock(b1, info[i], i);
                    chosen = true;
                    // Takes out all rows of this supplier, so that block 2 is offered a different
                    // one. The erase invalidates the running loop over the list, so the break must
                    // follow at once.
                    std::erase_if(list, [&](int j) { return info[j].Adr_ID == *target; });
                    break;
                }
    }
    // No supplier row fits block 1, so it keeps its own price; for a line with a variant, the
    // variant's price replaces it if the callback delivers one.
    if (!chosen) {
        if (line.VariantID > 0) {
            if (variantPrice) {
                if (const TOptNum p = variantPrice()) b1.EPreis = *p;
            }
            b1.PiecesShown = false;
        }
        // Without a supplier row there is no pack size to convert with, so the plain line quantity
        // is used.
        b1.MengeVPE = line.Menge;
        BlockTotal(b1);
    }
    // Empties a block whose Item points to a row other than its BauteilAdrID, which happens when
    // the candidate list has changed since the choice was made. A block just filled by FillBlock
    // always matches, so this touches only blocks carried over. If the line was fixed to the
    // emptied block, that choice is released too.
    auto mismatch = [&](TBestellBlock& b, int use) {
        if (!clearMismatch || b.Item <= 0 || b.Item >= int(info.size())) return;
        if (info[b.Item].BauteilAdr_ID == b.BauteilAdrID) return;
        b.Item = 0;
        b.AdrID = b.BauteilAdrID = 0;
        b.BestellNr.clear();
        b.EPreis.reset();
        b.GPreis.reset();
        b.PiecesShown = false;
        if (line.UseLief12 == use) line.UseLief12 = 0;
    };
    mismatch(b1, 1);
    // Block 2, from what is left.
    bool chosen2 = false;
    if (!list.empty()) {
        // A line fixed to block 2 keeps that supplier; otherwise the cheapest remaining one is
        // taken. Rows of block 1's supplier are already gone if one was chosen there.
        const qint64 target = line.UseLief12 == 2 ? b2.AdrID : info[list.front()].Adr_ID;
        for (int i : list)
            if (info[i].Adr_ID == target) {
                FillBlock(b2, info[i], i);
                chosen2 = true;
                break;
            }
    }
    if (!chosen2) {
        // Unlike block 1, this block does not fall back to the variant's price; the total comes
        // from the price it already holds.
        b2.MengeVPE = line.Menge;
        BlockTotal(b2);
    }
    mismatch(b2, 2);
    ErrMsgStep(QStringLiteral("CP25"));
    // An empty total counts as 0 here, so a first block without a total gives way to a second one
    // that has one.
    const double g1 = b1.GPreis.value_or(0), g2 = b2.GPreis.value_or(0);
    // Moves the cheaper block to the front: totals of 12 and 9 are exchanged. This needs a price
    // in block 2, and a Status other than 0 keeps the blocks where they are.
    if ((g2 < g1 || (g1 == 0 && g2 > 0)) && b2.EPreis.value_or(0) > 0 && line.Status == 0) {
        std::swap(b1, b2);
        // The choice follows its supplier to the other side; otherwise the swap would silently
        // select the other one.
        if (line.UseLief12 == 1) line.UseLief12 = 2;
        else if (line.UseLief12 == 2) line.UseLief12 = 1;
    }
    // Both blocks now name the same supplier and order number with an equal quantity or the same
    // row, so the second offers no alternative and is emptied. A choice of block 2 moves to block
    // 1, which holds the same offer.
    if (b1.AdrID == b2.AdrID && b1.BestellNr == b2.BestellNr &&
        (b1.MengeVPE == b2.MengeVPE || b1.BauteilAdrID == b2.BauteilAdrID)) {
        if (line.UseLief12 == 2) line.UseLief12 = 1;
        b2.EPreis.reset();
        b2.GPreis = 0;
        b2.Rabatt.reset();
        b2.AdrID = b2.BauteilAdrID = 0;
        b2.BestellNr.clear();
        b2.MengeVPE = line.Menge;
        b2.Item = 0;
        b2.PiecesShown = false;
    }
    // A total left over without a price has nothing to stand on and is set to 0.
    for (TBestellBlock* b : {&b1, &b2})
        if (b->EPreis.value_or(0) == 0 && b->GPreis.value_or(0) > 0) b->GPreis = 0;
}

// ---- list, sums, tree --------------------------------------------------------------

QString BestellSuchPattern(const QString& text)
{
    const QString t = text.trimmed();
    // An empty result tells the query builders to leave the search condition out.
    if (t.isEmpty() || t == QLatin1String("**")) return {};
    QString p = text;
    p.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The closing star is added before stars become %, so typed text always matches as a
    // beginning: "res" gives "res%" and "*res" gives "%res%".
    if (!p.endsWith(QLatin1Char('*'))) p += QLatin1Char('*');
    p.replace(QLatin1Char('*'), QLatin1Char('%'));
    return p;
}

namespace {

// Joins the checked states with OR, for example " b.Status=0 OR b.Status=1". Callers must put it
// in parentheses, because AND conditions surround it, and must skip it for an empty list, which
// gives no text.
QString StatusTerms(const TBestellFilter& f, const QString& prefix)
{
    QStringList terms;
    for (int s : f.StatusChecked) terms << QStringLiteral(" ") + prefix + QStringLiteral("Status=") + QString::number(s);
    return terms.join(QStringLiteral(" OR"));
}

}  // namespace

// Applies date and project to each loaded line, since BestellListSQL puts neither into its query.
// A filter date that is not valid excludes nothing.
bool BestellClientFilter(const TBestellFilter& f, TDataSet* line)
{
    if (f.Datum && f.DatumVon.isValid() && line->FieldByName(QStringLiteral("SDatum"))->AsDateTime().date() < f.DatumVon)
        return false;
    if (f.Projekt) {
        const qint64 p = line->FieldByName(QStringLiteral("Projekt_ID"))->AsLargeInt();
        // A project ID of 0 or less asks for lines without a project; otherwise the IDs must be
        // equal.
        if (f.ProjektID <= 0 ? p != 0 : p != f.ProjektID) return false;
    }
    return true;
}

// Returns the query text together with its named parameters, which the caller has to bind. An
// empty Archiv field counts as not archived.
TSqlText BestellListSQL(const TBestellFilter& f, int kind)
{
    TSqlText s;
    // Firebird groups only by what it selects, and never by a memo; MariaDB
    // groups the wide lines in a temporary table before it sends the first
    // one, so it could not send the list's first lines alone: on both the
    // stock sums are sub-selects.
    const bool sumsBySubquery = kind == 2 || kind == 1;
    s.Lines << QStringLiteral("SELECT b.*, l.ArtikelNr, l.ArtikelNr2, l.Barcode, l.Einheit AS LEinheit,");
    if (sumsBySubquery)
        s.Lines << QStringLiteral("  (SELECT SUM(k.Menge) FROM bauteilkiste k WHERE k.BauteilVariante_ID=b.BauteilVariante_ID) AS LagerMenge,")
                << QStringLiteral("  (SELECT SUM(k.MengeMin) FROM bauteilkiste k WHERE k.BauteilVariante_ID=b.BauteilVariante_ID) AS LagerMengeMin,")
                << QStringLiteral("  l.Status AS LStatus,");
    else
        s.Lines << QStringLiteral("  SUM(k.Menge) AS LagerMenge, SUM(k.MengeMin) AS LagerMengeMin, l.Status AS LStatus,");
    // Both sums belong to the variant, not to the order line, so lines with the same variant show
    // the same figures. BestellSum covers unarchived orders whose Status is empty or in the given
    // set.
    s.Lines
            << QStringLiteral("  %1 AS ProjSum,").arg(OpenProjectDemandSql(QStringLiteral("l.ID")))
            << QStringLiteral("  (SELECT SUM(BE.Menge) AS BestellSum FROM bestellen BE")
            << QStringLiteral("   WHERE BE.BauteilVariante_ID = b.BauteilVariante_ID AND ((BE.Status IN (0, 1, 5, 2)) OR BE.Status IS NULL) AND (BE.Archiv=0 OR BE.Archiv IS NULL)")
            << QStringLiteral("  ) AS BestellSum")
            << QStringLiteral(" FROM bestellen b")
            << QStringLiteral(" LEFT JOIN bauteilvariante l ON (l.ID=b.BauteilVariante_ID)");
    // Joined only where the sums are formed by GROUP BY; beside the sub-selects it would return
    // one row per stock row instead of one per order line.
    if (!sumsBySubquery) s.Lines << QStringLiteral(" LEFT JOIN bauteilkiste k ON (k.BauteilVariante_ID=b.BauteilVariante_ID)");
    s.Lines << (f.Archiv ? QStringLiteral(" WHERE (b.Archiv=1)") : QStringLiteral(" WHERE (b.Archiv=0 OR b.Archiv IS NULL)"));
    s.Lines << QStringLiteral(" AND ") + NotDeletedSql(QStringLiteral("b"));
    // Finds the supplier in either block, whichever of them is chosen for the line.
    if (f.Lief) {
        s.Lines << QStringLiteral(" AND") << QStringLiteral(" (b.Lief1_Adr_ID = :LiefID") << QStringLiteral("  OR b.Lief2_Adr_ID = :LiefID)");
        s.Params.insert(QStringLiteral("LiefID"), f.LiefID);
    }
    const QString like = f.Such ? BestellSuchPattern(f.SuchText) : QString();
    if (!like.isEmpty()) {
        s.Lines << QStringLiteral(" AND ") << QStringLiteral("  (") << QStringLiteral("      b.Bezeichnung LIKE :Like1")
                << QStringLiteral("   OR b.Bemerkung LIKE :Like1") << QStringLiteral("   OR b.Info LIKE :Like1")
                << QStringLiteral("   OR b.Lief1_BestellNr LIKE :Like1") << QStringLiteral("   OR b.Lief2_BestellNr LIKE :Like1")
                << QStringLiteral("  )");
        s.Params.insert(QStringLiteral("Like1"), like);
    }
    if (f.Status && !f.StatusChecked.isEmpty()) s.Lines << QStringLiteral(" AND (") + StatusTerms(f, QStringLiteral("b.")) + QLatin1Char(')');
    if (f.Auftrag) {
        // A trailing % asks for everything below a branch of the order number tree, for example
        // "2024/%". Anything else must match exactly, and an empty filter also finds lines whose
        // order number is NULL.
        if (!f.AuftragFilter.endsWith(QLatin1Char('%'))) {
            s.Lines << QStringLiteral(" AND ( b.Auftrag = :Auftr ");
            if (f.AuftragFilter.isEmpty()) s.Lines << QStringLiteral("    OR b.Auftrag IS NULL ");
            s.Lines << QStringLiteral("  )");
        } else {
            s.Lines << QStringLiteral(" AND ( b.Auftrag LIKE :Auftr ) ");
        }
        s.Params.insert(QStringLiteral("Auftr"), f.AuftragFilter);
    }
    if (!f.ScanIDs.isEmpty()) {
        QStringList ids;
        // The IDs are integers, so they can go into the text directly without parameters.
        for (qint64 id : f.ScanIDs) ids << QString::number(id);
        s.Lines << QStringLiteral(" AND (b.ID IN (") + ids.join(QStringLiteral(", ")) + QStringLiteral("))");
    }
    // The query selects b.* next to sums, so for kinds 4 to 7 every plain column is named in the
    // GROUP BY, while the remaining kinds group by the two keys.
    if (sumsBySubquery) {
        // one row per order line already
    } else if (kind >= 4 && kind <= 7)
        s.Lines << QStringLiteral("GROUP BY ") + GetFieldList(QStringLiteral("bestellen"), QStringLiteral("b.")) +
                       QStringLiteral(", l.ID, l.ArtikelNr, l.ArtikelNr2, l.Barcode, l.Einheit, l.Status");
    else
        s.Lines << QStringLiteral("GROUP BY b.ID, l.ID");
    // In the order of the lines on every kind; a server sends the first lines
    // first and the rest when the user goes beyond them.
    s.Lines << QStringLiteral("ORDER BY b.ID");
    return s;
}

// Returns only AND conditions, to be appended to an existing WHERE. The columns carry no table
// prefix because the sum query reads bestellen alone. Project and date are included here, as no
// client filter runs over sums.
TSqlText BestellSummeFilter(const TBestellFilter& f)
{
    TSqlText s;
    const QString like = f.Such ? BestellSuchPattern(f.SuchText) : QString();
    if (!like.isEmpty()) {
        s.Lines << QStringLiteral(" AND (Bezeichnung LIKE :Like1") << QStringLiteral(" OR Bemerkung LIKE :Like1")
                << QStringLiteral(" OR Info LIKE :Like1") << QStringLiteral(" OR Lief1_BestellNr LIKE :Like1")
                << QStringLiteral(" OR Lief2_BestellNr LIKE :Like1 )");
        s.Params.insert(QStringLiteral("Like1"), like);
    }
    if (f.Lief) {
        s.Lines << QStringLiteral("AND (Lief1_Adr_ID = :LiefID") << QStringLiteral("   OR Lief2_Adr_ID = :LiefID)");
        s.Params.insert(QStringLiteral("LiefID"), f.LiefID);
    }
    if (f.Projekt) {
        // Project 0 also takes in lines whose project is NULL.
        s.Lines << QStringLiteral("AND (Projekt_ID = :ProjID") << (f.ProjektID == 0 ? QStringLiteral(" OR Projekt_ID IS NULL)") : QStringLiteral(")"));
        s.Params.insert(QStringLiteral("ProjID"), f.ProjektID);
    }
    if (f.Auftrag) {
        s.Lines << (f.AuftragFilter.endsWith(QLatin1Char('%')) ? QStringLiteral(" AND (Auftrag LIKE :Auft ") : QStringLiteral(" AND (Auftrag = :Auft "))
                << (f.AuftragFilter.isEmpty() ? QStringLiteral(" OR Auftrag IS NULL)") : QStringLiteral(")"));
        s.Params.insert(QStringLiteral("Auft"), f.AuftragFilter);
    }
    if (f.Datum) {
        // Compares from midnight, so lines dated on the start day itself are included.
        s.Lines << QStringLiteral("AND SDatum >= :Dat ");
        s.Params.insert(QStringLiteral("Dat"), QDateTime(f.DatumVon, QTime(0, 0)));
    }
    if (f.Status && !f.StatusChecked.isEmpty()) s.Lines << QStringLiteral(" AND (") + StatusTerms(f, QString()) + QLatin1Char(')');
    s.Lines << (f.Archiv ? QStringLiteral("AND (Archiv=1)") : QStringLiteral("AND (Archiv=0 OR Archiv IS NULL)"));
    return s;
}

double TBestellSummen::Alle() const
{
    double a = 0;
    for (double v : Status) a += v;
    return a;
}

// Runs once per supplier block and counts each line in the block whose total applies. The two
// conditions exclude each other: with UseLief12 at 0 and totals of 10 and 8 the line counts in the
// second pass only, and equal totals go to the first. A line with no positive total in its
// applicable block adds nothing, not even to Count.
TBestellSummen CalcBestellSumme(TZConnection* db, const TBestellFilter& f)
{
    TRACE(QStringLiteral("CalcBestellSumme"));
    TBestellSummen sums;
    const TSqlText filter = BestellSummeFilter(f);
    for (int block = 1; block <= 2; ++block) {
        const QString n = QString::number(block), o = QString::number(3 - block);
        QStringList sql;
        sql << QStringLiteral("SELECT Status, SUM(Lief%1_GPreis), COUNT(ID), SUM(Menge), SUM(Lief%1_MengeVPE)").arg(n)
            << QStringLiteral("FROM bestellen") << QStringLiteral("WHERE (UseLief12=0 OR UseLief12=%1)").arg(n)
            << QStringLiteral(" AND (Lief%1_GPreis>0)").arg(n)
            << (block == 1 ? QStringLiteral(" AND (Lief1_GPreis<=Lief2_GPreis OR Lief2_GPreis IS NULL OR Lief2_GPreis=0 OR UseLief12=1)")
                           : QStringLiteral(" AND (Lief2_GPreis<Lief1_GPreis OR Lief1_GPreis IS NULL OR Lief1_GPreis=0 OR UseLief12=2)"));
        Q_UNUSED(o);
        sql << filter.Lines << QStringLiteral("GROUP BY Status") << QStringLiteral("ORDER BY Status");
        auto q = CreateROQuery(db);
        q->SQL.SetText(sql.join(QLatin1Char('\n')));
        for (auto it = filter.Params.begin(); it != filter.Params.end(); ++it) q->ParamByName(it.key())->SetValue(it.value());
        q->Open();
        for (; !q->Eof(); q->Next()) {
            const int st = q->Fields(0)->AsInteger();
            // Rows arrive sorted by Status, so the first one above 10 ends the loop. Together with
            // the next test this keeps the array index between 0 and 10.
            if (st > 10) break;
            if (st < 0) continue;
            sums.Status[st] += StrToFloatAnySep(q->Fields(1)->AsString(), 0);
            sums.Count += q->Fields(2)->AsLargeInt();
            sums.Menge += StrToFloatAnySep(q->Fields(3)->AsString(), 0);
            sums.MengeVPE += StrToFloatAnySep(q->Fields(4)->AsString(), 0);
        }
    }
    return sums;
}

// Splits an order number at "/" and walks down the tree, adding the nodes that are missing.
// "2024/05/A" and "2024/05/B" share their first two nodes. Returns the index of the last node, or
// -1 if the text has no non-empty part.
int TAuftragTree::Add(const QString& auftrag)
{
    // Nodes pushed from outside (the blank top node) are found as well.
    for (; indexed_ < Nodes.size(); ++indexed_) {
        // The key includes the parent, so the same text may appear under different branches. If a
        // key occurs twice, the earlier node is kept.
        const auto key = qMakePair(Nodes[indexed_].Parent, Nodes[indexed_].Text);
        if (!byParentText_.contains(key)) byParentText_.insert(key, int(indexed_));
    }
    int parent = -1, last = -1;
    for (const QString& part : auftrag.split(QLatin1Char('/'))) {
        if (part.isEmpty()) continue;
        int found = byParentText_.value(qMakePair(parent, part), -1);
        if (found < 0) {
            Nodes.push_back(TAuftragNode{part, parent, {}, false});
            found = int(Nodes.size()) - 1;
            byParentText_.insert(qMakePair(parent, part), found);
            // The new node is already in the map, so the catch-up loop can skip it next time.
            indexed_ = Nodes.size();
        }
        parent = last = found;
    }
    // Index 0 is the "*" node of BuildAuftragTree and never carries a number. The first spelling
    // wins: "A//B" and "A/B" end at the same node.
    if (last > 0 && !Nodes[last].HasAuftrag) {
        Nodes[last].Auftrag = auftrag;
        Nodes[last].HasAuftrag = true;
    }
    return last;
}

QString TAuftragTree::Path(int node) const
{
    QStringList parts;
    // Climbs to the top and rebuilds the text from the nodes. Empty parts are lost, so "A//B"
    // comes back as "A/B"; the node's Auftrag keeps the full original.
    for (int n = node; n >= 0 && n < int(Nodes.size()); n = Nodes[n].Parent) parts.prepend(Nodes[n].Text);
    return parts.join(QLatin1Char('/'));
}

bool TAuftragTree::HasChildren(int node) const
{
    for (const TAuftragNode& n : Nodes)
        if (n.Parent == node) return true;
    return false;
}

// Node 0 is "*". Blank order numbers get one node of six spaces, and only while "*" is still
// alone, so a blank entry must come before the first real number in the input to appear, and
// repeated blanks add nothing.
TAuftragTree BuildAuftragTree(const QStringList& auftraege)
{
    TAuftragTree t;
    t.Nodes.push_back(TAuftragNode{QStringLiteral("*"), -1, {}, false});
    for (const QString& a : auftraege) {
        if (!a.isEmpty()) t.Add(a);
        else if (t.Nodes.size() == 1) t.Nodes.push_back(TAuftragNode{QString(6, QLatin1Char(' ')), -1, QString(), true});
    }
    return t;
}

// Loads the distinct order numbers for the tree under the same supplier, state and archive choice
// as the list. NULL and an empty text both come back as an empty string, which is why
// BuildAuftragTree has to cope with repeated blanks.
QStringList AuftragTreeSource(TZConnection* db, const TBestellFilter& f)
{
    QStringList sql{QStringLiteral("SELECT DISTINCT Auftrag FROM bestellen"),
                    f.Archiv ? QStringLiteral("WHERE (Archiv > 0)") : QStringLiteral("WHERE (Archiv = 0 OR Archiv IS NULL)")};
    QVariantMap params;
    if (f.Lief) {
        sql << QStringLiteral(" AND (Lief1_Adr_ID = :LiefID") << QStringLiteral("  OR Lief2_Adr_ID = :LiefID)");
        params.insert(QStringLiteral("LiefID"), f.LiefID);
    }
    if (f.Status && !f.StatusChecked.isEmpty()) sql << QStringLiteral(" AND (") + StatusTerms(f, QString()) + QLatin1Char(')');
    if (f.Projekt) {
        // As in BestellClientFilter, an ID below 1 means lines without a project.
        if (f.ProjektID < 1) sql << QStringLiteral(" AND (Projekt_ID=0 OR Projekt_ID IS NULL)");
        else {
            sql << QStringLiteral(" AND (Projekt_ID=:ProjID)");
            params.insert(QStringLiteral("ProjID"), f.ProjektID);
        }
    }
    sql << QStringLiteral("ORDER BY Auftrag");
    auto q = CreateROQuery(db);
    q->SQL.SetText(sql.join(QLatin1Char('\n')));
    for (auto it = params.begin(); it != params.end(); ++it) q->ParamByName(it.key())->SetValue(it.value());
    q->Open();
    QStringList r;
    for (; !q->Eof(); q->Next()) r << q->Fields(0)->AsString();
    return r;
}

// ---- numbers ------------------------------------------------------------------------

QString GetOAuftAutoNum(TZConnection* db, const QDateTime& now)
{
    return NextFormattedNumber(db, 11, QStringLiteral("BestellAuftragFormat"), QStringLiteral("$Dyyyy$/$Dmm$/EK######"), now);
}

// ---- article pages --------------------------------------------------------------------

QString FormatPrice(double v) { return GroupThousands(ProgramNumber(v, 2, 5)); }

QString FormatQty(double v) { return GroupThousands(ProgramNumber(v, 0, 4)); }

// Returns the supplier's web address with the order number put in place of its marker. An address
// without the marker comes back unchanged, and an unknown supplier gives an empty text.
QString GetUrlBestnr(TZConnection* db, qint64 adrId, const QString& orderNr)
{
    if (adrId <= 0) return {};
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT Bezeichnung, Internet FROM adr WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(adrId);
    q->Open();
    if (q->IsEmpty()) return {};
    QString url = q->Fields(1)->AsString().trimmed();
    if (url.indexOf(QLatin1String("<BESTELLNR>")) > 5) {
        QString nr = orderNr.trimmed();
        // Conrad's article pages take the number without blanks and without its variant suffix.
        if (q->Fields(0)->AsString().toLower().startsWith(QLatin1String("conrad"))) {
            nr.remove(QLatin1Char(' '));
            // With the blanks gone, "12 34 56-62" is "123456-62" and is cut to "123456". A dash
            // within the first five characters is taken as part of the number and stays.
            if (const int dash = nr.indexOf(QLatin1Char('-')); dash >= 5) nr.truncate(dash);
        }
        // The number is encoded on its own before it goes in; blanks left in the stored address
        // are replaced afterwards.
        url.replace(QStringLiteral("<BESTELLNR>"), URLEncodeStr(nr));
        url.replace(QLatin1Char(' '), QStringLiteral("%20"));
    }
    return url;
}

bool OpenArticlePage(QString url, const std::function<bool(const QString&)>& open, bool replaceMicro)
{
    if (url.isEmpty()) return false;
    const QString lower = url.toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))) url.prepend(QStringLiteral("https://"));
    url.replace(QStringLiteral("Ä"), QStringLiteral("Ae")).replace(QStringLiteral("Ö"), QStringLiteral("Oe"))
        .replace(QStringLiteral("Ü"), QStringLiteral("Ue")).replace(QStringLiteral("ß"), QStringLiteral("ss"));
    // %B5 is the single-byte Latin-1 form of µ; in UTF-8 it would be %C2%B5. The caller decides
    // whether the target page wants it.
    if (replaceMicro) url.replace(QStringLiteral("µ"), QStringLiteral("%B5"));
    // Only web pages: a stored address naming another scheme is not opened.
    if (!IsWebLink(url)) return false;
    // A given callback takes the place of the system browser, and its answer is returned as the
    // result.
    return open ? open(url) : ShellOpenURL(url);
}

// ---- deliveries -------------------------------------------------------------------------

double AveragePrice(const TOptNum& price, double stock, double added, double unitPrice)
{
    // Without a usable old price there is nothing to average, so the delivery's price becomes the
    // new one.
    if (!price || *price <= 0) return unitPrice;
    const double s = std::max(0.0, stock);  // negative stock would divide by zero or flip the weight
    if (s + added <= 0) return unitPrice;
    // Average weighted by quantity: 10 in stock at 2.00 and 5 added at 3.50 give 37.50 / 15 =
    // 2.50.
    return (*price * s + added * unitPrice) / (s + added);
}

// Falls back to 1 for an ID below 1 or a missing row, so callers can multiply by the result
// without a check.
double SupplierRowVPE(TZConnection* db, qint64 bauteilAdrId)
{
    if (bauteilAdrId < 1) return 1;
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT VPEMenge FROM bauteiladr WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(bauteilAdrId);
    q->Open();
    return q->IsEmpty() ? 1 : StrToFloatPosDef(q->Fields(0)->AsString(), 1);
}

double LinePackingSize(TZConnection* db, TDataSet* line)
{
    const int use = line->FieldByName(QStringLiteral("UseLief12"))->AsInteger();
    // With no supplier fixed there is no row to take a pack size from, so one unit counts as one
    // piece.
    if (use != 1 && use != 2) return 1;
    return SupplierRowVPE(db, line->FieldByName(use == 1 ? QStringLiteral("Lief1_BauteilAdr_ID") : QStringLiteral("Lief2_BauteilAdr_ID"))->AsLargeInt());
}

double BulkStockUnits(int status, double ordered, double delivered, double stocked)
{
    // A partial delivery books only what arrived and is not yet in stock.
    if (status == 5) return std::max(0.0, delivered - stocked);
    // Here the whole order counts as arrived: 10 ordered with 4 already in stock leaves 6. More in
    // stock than ordered gives 0, never a negative booking.
    if (status == 1 || status == 2) return std::max(0.0, ordered - stocked);
    return 0;
}

QString DeliveryNoVariantText(qint64 variantId)
{
    return QStringLiteral("Nicht eingelagert: Die Variante (ID %1) dieser Bestellung ist gelöscht oder fehlt. "
                          "Es wurde nichts gebucht.")
        .arg(variantId);
}

// Books the delivered packs of the current order line: supplier price, stock row, variant price
// and the line itself. Cancelled and NoVariant are returned before anything is written. Booked
// means stock was raised; Recorded means only the line and prices were updated because the line
// has no stockable variant. If a write fails, everything is rolled back and the exception goes on
// to the caller.
TDeliveryStock BookDeliveryIntoStock(TDataSet* line, const TLagerBuchungContext& ctx)
{
    TZConnection* db = ctx.DB;
    auto f = [&](const char* n) { return line->FieldByName(QLatin1String(n)); };
    const double packs = f("Lief_MengeVPE")->AsFloat();
    if (packs <= 0) return TDeliveryStock::Cancelled;
    TRACE(QStringLiteral("btnBestellLagerBuchClick"));
    TTraceGuard step(QStringLiteral("0"));
    const int use = f("UseLief12")->AsInteger();
    // Price and supplier row come from the chosen block. With none chosen both are 0, and the
    // tests on R, P and U below then leave all stored prices alone.
    const double P = use == 1 ? f("Lief1_EPreis")->AsFloat() : use == 2 ? f("Lief2_EPreis")->AsFloat() : 0;
    const qint64 R = use == 1 ? f("Lief1_BauteilAdr_ID")->AsLargeInt() : use == 2 ? f("Lief2_BauteilAdr_ID")->AsLargeInt() : 0;
    const double F = ctx.VPE > 0 ? ctx.VPE : 1;
    const qint64 variant = f("BauteilVariante_ID")->AsLargeInt();
    // Stock is kept in pieces while the line counts packs: 3 packs of 10 are 30 pieces.
    const double A = packs * F;

    // Everything asked and read before the first write.
    ErrMsgStep(QStringLiteral("5"));
    auto q = CreateROQuery(db);
    bool stockable = false;
    TOptNum variantPrice;
    if (variant >= 1) {
        // A variant of kind Art 1 keeps no stock; a deleted or missing one cannot take the delivery.
        q->SQL.SetText(QStringLiteral("SELECT ID, EPreis, Art FROM bauteilvariante WHERE ID = :ID AND ") + NotDeletedSql());
        q->ParamByName(QStringLiteral("ID"))->SetValue(variant);
        q->Open();
        if (q->IsEmpty()) return TDeliveryStock::NoVariant;
        // An empty Art counts as stockable.
        stockable = q->FieldByName(QStringLiteral("Art"))->IsNull() || q->FieldByName(QStringLiteral("Art"))->AsInteger() != 1;
        if (stockable) variantPrice = OptOf(q->FieldByName(QStringLiteral("EPreis"))->Value());
        q->Close();
    }
    qint64 target = 0;
    QList<qint64> rows;
    if (stockable) {
        ErrMsgStep(QStringLiteral("7"));
        q->SQL.SetText(QStringLiteral("SELECT ID FROM bauteilkiste WHERE BauteilVariante_ID = :ID AND ") + NotDeletedSql() + QStringLiteral(" ORDER BY ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(variant);
        q->Open();
        for (; !q->Eof(); q->Next()) rows << q->Fields(0)->AsLargeInt();
        q->Close();
        ErrMsgStep(QStringLiteral("10"));
        // The preferred row is used only if it still belongs to this variant. Otherwise a single
        // row is taken without asking, and with several the caller chooses. With no row at all the
        // target stays 0 until one is created inside the transaction.
        if (ctx.PreferredStockRow > 0 && rows.contains(ctx.PreferredStockRow)) target = ctx.PreferredStockRow;
        else if (rows.size() == 1) target = rows.front();
        else if (rows.size() > 1) {
            target = ctx.ChooseStockRow ? ctx.ChooseStockRow(f("Bauteil_ID")->AsLargeInt(), variant, A) : 0;
            if (!rows.contains(target)) return TDeliveryStock::Cancelled;  // nothing booked, the line stays as it was
        }
    }

    // Restores the line when a write fails; the transaction takes back the rest.
    const QVector<QPair<TField*, QVariant>> before{{f("Lager_MengeVPESum"), f("Lager_MengeVPESum")->Value()},
                                                   {f("Status"), f("Status")->Value()},
                                                   {f("Lief_MengeVPE"), f("Lief_MengeVPE")->Value()},
                                                   {f("SDatum"), f("SDatum")->Value()},
                                                   {f("BauteilKiste_ID"), f("BauteilKiste_ID")->Value()}};
    db->StartTransaction();
    try {
        if (!line->IsEditing()) line->Edit();
        // A line price of 0 says nothing about the supplier's price.
        if (R >= 1 && P > 0) {
            ErrMsgStep(QStringLiteral("3.%1").arg(R));
            q->SQL.SetText(QStringLiteral("SELECT ID, EPreisM, MengeEP FROM bauteiladr WHERE ID = :ID"));
            q->ParamByName(QStringLiteral("ID"))->SetValue(R);
            q->Open();
            if (!q->IsEmpty()) {
                const TOptNum pm = OptOf(q->FieldByName(QStringLiteral("EPreisM"))->Value());
                const TOptNum me = OptOf(q->FieldByName(QStringLiteral("MengeEP"))->Value());
                // EPreisM is kept as MengeEP times the unit price, for example 100 × 0.05 = 5.00,
                // and must change along with EPreis. Rows that lack either value get the new
                // EPreis alone.
                if (pm && me && *pm > 0 && *me > 0)
                    db->ExecuteDirect(QStringLiteral("UPDATE bauteiladr SET EPreis = ?, EPreisM = ? WHERE ID = ?"), {P, *me * P, R});
                else
                    db->ExecuteDirect(QStringLiteral("UPDATE bauteiladr SET EPreis = ? WHERE ID = ?"), {P, R});
            }
            q->Close();
        }
        // Price per piece: 5.00 for a pack of 10 gives 0.50.
        const double U = P / F;
        if (stockable) {
            ErrMsgStep(QStringLiteral("6"));
            // The old stock must be read before BookStockRow adds the delivery, because
            // AveragePrice needs it as the weight of the old price.
            q->SQL.SetText(QStringLiteral("SELECT SUM(Menge) AS M FROM bauteilkiste WHERE BauteilVariante_ID = :ID"));
            q->ParamByName(QStringLiteral("ID"))->SetValue(variant);
            q->Open();
            const double S = q->Fields(0)->AsFloat();
            q->Close();
            if (rows.isEmpty()) {
                ErrMsgStep(QStringLiteral("8"));
                // Created inside the transaction, so a later failure takes the new row back as
                // well.
                target = AddEmptyBKiste(variant, db);
                if (target < 1) throw EDatabaseError(QStringLiteral("No stock row for variant %1").arg(variant));
            }
            ErrMsgStep(QStringLiteral("12"));
            TStockBooking b;
            b.BauteilKisteID = target;
            b.Amount = A;
            b.BestellenID = f("ID")->AsLargeInt();
            b.ProjektID = f("Projekt_ID")->AsLargeInt();
            b.EPreis = U;
            b.Fracht = f("Fracht")->AsString();
            b.Grund = ctx.MengeGrund > 0 ? f("Auftrag")->AsString() : QString();
            const TStockBookingResult r = BookStockRow(b, db);
            // Throwing here reaches the rollback below, so the line cannot be marked as delivered
            // without stock having been added.
            if (!r.Found || r.Change <= 0) throw EDatabaseError(QStringLiteral("Stock row %1 not booked").arg(target));
            // A delivery without a price must not pull the variant's average towards 0.
            if (U > 0) {
                ErrMsgStep(QStringLiteral("14"));
                db->ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET EPreis = ? WHERE ID = ?"),
                                  {AveragePrice(variantPrice, S, A, U), variant});
                // The field is locked against editing, so the lock is lifted just for this write.
                f("BauteilKiste_ID")->SetReadOnly(false);
                f("BauteilKiste_ID")->SetAsInteger(target);
                f("BauteilKiste_ID")->SetReadOnly(true);
            }
        }
        ErrMsgStep(QStringLiteral("19"));
        const double stocked = f("Lager_MengeVPESum")->AsFloat() + packs;
        f("Lager_MengeVPESum")->SetAsFloat(stocked);
        // Menge is in pieces and stocked in packs. For 30 pieces in packs of 10 the line reaches
        // Status 3 with the third pack and keeps its state before that. The small margin absorbs
        // floating point rounding.
        if (f("Menge")->AsFloat() <= stocked * F + 1e-9) {
            f("Status")->SetReadOnly(false);
            f("Status")->SetAsInteger(3);
            f("Status")->SetReadOnly(true);
        }
        // An empty quantity reads as 0 and ends the next call at the top, so the same delivery
        // cannot be booked twice.
        f("Lief_MengeVPE")->Clear();
        f("SDatum")->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        ErrMsgStep(QStringLiteral("20"));
        // Posted before the commit, so a line that cannot be saved also undoes the stock and price
        // changes.
        line->Post();
        db->Commit();
    } catch (...) {
        db->Rollback();
        // If the line is still being edited, its old values are put back and the edit stays open.
        // If the post went through and the commit failed, the row is read again from the database
        // instead.
        if (line->IsEditing()) {
            for (const auto& [field, value] : before) {
                const bool ro = field->ReadOnly();
                field->SetReadOnly(false);
                field->SetValue(value);
                field->SetReadOnly(ro);
            }
        } else {
            line->RefreshCurrentRow();
        }
        throw;
    }
    // Stands after the commit and outside the try block, so trouble while reading again cannot
    // roll back a finished booking.
    ReadAfterBooking([&] { line->RefreshCurrentRow(); });
    return stockable ? TDeliveryStock::Booked : TDeliveryStock::Recorded;
}
