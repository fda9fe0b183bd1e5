/*
 * Computes how many parts the positions of projects and devices need, sets that against the stock
 * rows in bauteilkiste, and writes the bookings that follow. For a check, TStockCheck loads the
 * positions of each project root, sums the demand of the checked rows, reads stock unless its kept
 * copy already covers the demand, and lets CalcRest lend free stock between related variants. For
 * production, ProjMengeBuche collects totals per variant, checks them, has PlanTakes choose stock
 * rows, and opens its transaction after the last question to the user. BookPosition does the same
 * for one position, and the box functions move or correct single stock rows. ProjKisteList is
 * shared state that steers which box is preferred.
 */
#include "projects/uProjMenge.h"
#include "platform/core/ProgramLocale.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "parts/uBauteil.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/core/ProgramLocale.h"
#include "platform/forms/Dialogs.h"
#include "stock/uBewegung.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <algorithm>

namespace {

// NULL reads as 0 here. Code that must tell an unknown quantity from an empty one has to test
// IsNull itself, as ReadStock does for Menge.
double Num(TField* f) { return f->IsNull() ? 0.0 : f->AsFloat(); }
qint64 Int(TField* f) { return f->IsNull() ? 0 : f->AsLargeInt(); }
TField* F(TDataSet* q, const char* name) { return q->FieldByName(QLatin1String(name)); }

// Rows of the variant :VID and, when wanted, of its related group; kind 1 never.
QString VariantCondition(bool related)
{
    // The outer brackets matter because the callers join this text to other conditions with AND.
    // For a variant of Art 1 the inner select finds no group, so the OR adds nothing; the
    // variant's own rows are kept out by the Art test in the caller's statement. The stock table
    // must carry the alias b.
    QString s = QStringLiteral("(b.BauteilVariante_ID = :VID");
    if (related)
        s += QStringLiteral(" OR b.BauteilVariante_ID IN (SELECT ID FROM bauteilvariante WHERE BauteilVerwandt_ID > 0 AND "
                            "BauteilVerwandt_ID = (SELECT BauteilVerwandt_ID FROM bauteilvariante WHERE ID = :VID "
                            "AND ((Art <> 1) OR (Art IS NULL))))");
    return s + QLatin1Char(')');
}

// The extra columns of a position record the bookings need.
struct TPosExtra {
    // 1 as soon as the position or its variant has Art 1, otherwise the position's own Art.
    // CollectTotals leaves out the records with 1.
    int Art = 0;
    double GPreis = 0;
};

// Reads every record of a root's positions and groups the records that belong to one position.
// With extra set, the statement also joins the variant and fills Art and GPreis per record ID;
// with null, neither the join nor the columns are asked for.
std::unique_ptr<TProjects> LoadPositions(TZConnection* c, qint64 rootId, QHash<qint64, TPosExtra>* extra)
{
    auto p = std::make_unique<TProjects>(qint32(rootId));
    auto q = CreateROQuery(c);
    // TOP is a reserved word in SQL Server, so the column name has to be quoted there.
    const QString top = IsMsSQLKind(c->Kind()) ? QStringLiteral("\"Top\"") : QStringLiteral("Top");
    q->SQL.SetText(QStringLiteral("SELECT p.ID, p.ID_ID_Version, p.ProjektVersion_ID, p.Geloescht, p.Status, p.Bauteil_ID, "
                                  "p.BauteilVariante_ID, p.Variante, p.Menge, p.Verwandt, p.%1%2\n"
                                  "FROM projektpos p%3\nWHERE p.Projekt_ID = :P\nORDER BY p.ID")
                       .arg(top,
                            extra ? QStringLiteral(", p.Art, p.GPreis, v.Art AS VArt") : QString(),
                            extra ? QStringLiteral(" LEFT JOIN bauteilvariante v ON (v.ID = p.BauteilVariante_ID)") : QString()));
    q->ParamByName(QStringLiteral("P"))->SetAsInteger(rootId);
    q->Open();
    QHash<qint64, TPPos*> byId;
    // Top is fetched by place because its name may be quoted: ID is column 0, Verwandt is 9 and
    // Top is 10. The extra columns are appended after it so that this index holds with and without
    // them.
    TField *fId = F(q.get(), "ID"), *fIdv = F(q.get(), "ID_ID_Version"), *fVer = F(q.get(), "ProjektVersion_ID"),
           *fDel = F(q.get(), "Geloescht"), *fSt = F(q.get(), "Status"), *fTop = q->Fields(10),
           *fBid = F(q.get(), "Bauteil_ID"), *fVid = F(q.get(), "BauteilVariante_ID"), *fVar = F(q.get(), "Variante"),
           *fMenge = F(q.get(), "Menge"), *fRel = F(q.get(), "Verwandt");
    for (q->First(); !q->Eof(); q->Next()) {
        const qint64 id = Int(fId), idv = Int(fIdv);
        // The record's own ID is looked up first, then the root it points to. A copy can come
        // before its root in ID order: record 12 with ID_ID_Version 20 creates the position under
        // 20 and is entered as 20 and 12, so record 20 later finds that position instead of
        // opening a second one.
        TPPos* pos = byId.value(id, nullptr);
        if (!pos && idv > 0) pos = byId.value(idv, nullptr);
        if (!pos) {
            p->Pos.push_back(std::make_unique<TPPos>(qint32(idv > 0 ? idv : id)));
            pos = p->Pos.back().get();
            byId.insert(pos->ID, pos);
        }
        // Entered under the record's own ID too, so a later record that refers to this one lands
        // in the same position. Further down, a NULL Verwandt becomes 1, which means related
        // variants are allowed unless the position says otherwise.
        byId.insert(id, pos);
        // A NULL status is no status (0); the used predicate reads it from the stored value.
        pos->AddDet(qint32(id), qint32(Int(fVer)), qint32(Int(fDel)), fSt->IsNull() ? -1 : fSt->AsInteger(),
                    qint32(Int(fTop)), 0, 0, qint32(Int(fBid)), qint32(Int(fVid)), fVar->AsString(), Num(fMenge),
                    qint32(fRel->IsNull() ? 1 : fRel->AsInteger()));
        if (extra) {
            const int art = F(q.get(), "Art")->AsInteger(), vart = F(q.get(), "VArt")->AsInteger();
            extra->insert(id, {art == 1 || vart == 1 ? 1 : art, Num(F(q.get(), "GPreis"))});
        }
    }
    return p;
}

struct TStockRowRead {
    bool Found = false;
    qint64 ID = 0, BID = 0, VID = 0, KisteID = 0;
    double Menge = 0;
};

// Reads one stock row with the row lock clause of the database kind. Every caller opens its
// transaction first, so that the quantity it caps against belongs to the same transaction as its
// booking. An ID of 0 or below, or a missing row, leaves Found false.
TStockRowRead ReadRow(TZConnection* c, qint64 id)
{
    TStockRowRead r;
    if (id <= 0) return r;
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT ID, Bauteil_ID, BauteilVariante_ID, Kiste_ID, Menge FROM bauteilkiste WHERE ID = :ID") +
                   SQLRowLockClause(c->Kind()));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->Open();
    if (q->IsEmpty()) return r;
    r.Found = true;
    r.ID = id;
    r.BID = Int(F(q.get(), "Bauteil_ID"));
    r.VID = Int(F(q.get(), "BauteilVariante_ID"));
    r.KisteID = Int(F(q.get(), "Kiste_ID"));
    r.Menge = Num(F(q.get(), "Menge"));
    return r;
}

// Runs one statement with named parameters and neither opens nor commits a transaction; the
// callers here have one open already.
void Exec(TZConnection* c, const QString& sql, const QList<QPair<QString, QVariant>>& params)
{
    auto q = CreateQuery(c);
    q->SQL.SetText(sql);
    for (const auto& p : params) q->ParamByName(p.first)->SetValue(p.second);
    q->ExecSQL();
}

// A positive amount puts units into the row and a negative one takes them out. The Change of the
// result has the same sign, which is why callers negate it to get the quantity taken.
TStockBookingResult Book(TZConnection* c, qint64 row, double amount, qint64 projektId, qint64 posId, bool allowNegative)
{
    TStockBooking b;
    b.BauteilKisteID = row;
    b.Amount = amount;
    b.ProjektID = projektId;
    b.ProjektPosID = posId;
    b.AllowNegative = allowNegative;
    return BookStockRow(b, c);
}

const QString& MenuBuche()
{
    static const QString s = QStringLiteral("Buche Menge nach Produktion");
    return s;
}

}  // namespace

// ---- calculation --------------------------------------------------------------

TBauteilMenge* FindMenge(const TMengeList& list, qint64 vid)
{
    // The list keeps ownership. Because it holds unique_ptr, the returned pointer survives entries
    // being added, but not the erasing of its own entry.
    for (const auto& m : list)
        if (m->VID == vid) return m.get();
    return nullptr;
}

void AddDemand(TMengeList& demand, qint64 bid, qint64 vid, bool verwandt, double menge)
{
    // One entry per variant gathers all its positions, while MengeErlaubt gathers just the part
    // that related variants may cover. With 10 from a strict position and 5 from one allowing
    // related variants, the demand is 15 and at most 5 of it may come from the group. Verwandt
    // stays set once one position has allowed it.
    TBauteilMenge* d = FindMenge(demand, vid);
    if (!d) {
        demand.push_back(std::make_unique<TBauteilMenge>(bid, vid, false, 0));
        d = demand.back().get();
    }
    d->AddMenge(menge);
    if (verwandt) {
        d->Verwandt = true;
        d->MengeErlaubt += menge;
    }
}

void FillStock(const QList<TLagerRow>& rows, const QStringList& allowedPlaces, TMengeList& stock)
{
    // Each variant may come in several rows, one per place, and they are added up in one entry.
    // The last entry is kept as a shortcut for rows in variant order; other orders work as well
    // through FindMenge.
    TBauteilMenge* cur = nullptr;
    for (const TLagerRow& r : rows) {
        if (!cur || cur->VID != r.VID) cur = FindMenge(stock, r.VID);
        if (!cur) {
            stock.push_back(std::make_unique<TBauteilMenge>(0, r.VID, false, 0));
            cur = stock.back().get();
        }
        cur->VerwandtID = r.VerwandtID;
        cur->Art = r.Art;
        // A row without a quantity comes from a variant with no counting compartment. It still
        // delivers the group and Art set above, but does not make the stock known.
        if (r.Menge.isNull() || !r.Menge.isValid()) continue;
        // Cleared before the place is tested: stock lying in a place that is not allowed adds
        // nothing to MengeLager, yet the variant counts as known rather than unknown.
        cur->LagerUnbekannt = false;
        if (allowedPlaces.contains(r.Lagerort)) cur->MengeLager += r.Menge.toDouble();
    }
}

void CalcRest(TMengeList& demand, TMengeList& stock)
{
    // In a stock entry, Menge is what demand has claimed from it. TStockCheck::Calc may pass the
    // same stock list again, so the claims of the last run have to go first or they would be
    // deducted twice.
    for (auto& s : stock) s->Menge = 0;
    // Runs backwards because entries are erased on the way. It has to finish for every variant
    // before related cover starts, since what a variant can lend is known only after its own
    // demand is claimed.
    for (int i = int(demand.size()) - 1; i >= 0; --i) {
        TBauteilMenge* d = demand[size_t(i)].get();
        d->MengeVerwandt = 0;
        d->VerwandtUnbekannt = true;
        TBauteilMenge* s = FindMenge(stock, d->VID);
        if (d->Menge == 0 || (s && s->Art == 1)) {
            demand.erase(demand.begin() + i);
            continue;
        }
        if (s) {
            s->Menge += d->Menge;
            // What is left after the variant's own demand, negative when short: 8 in stock and 10
            // needed give -2.
            d->MengeLager = s->MengeLager - s->Menge;
        } else {
            // Without a stock entry there is no known shortage to work on. The 0 keeps the entry
            // out of the related cover below, and MengeRowOf leaves the rest unset for it.
            d->MengeLager = 0;
        }
    }
    // Related cover: what covers one short variant is used and no longer free for the next.
    for (auto& dp : demand) {
        TBauteilMenge* d = dp.get();
        if (d->MengeLager >= 0 || d->MengeErlaubt <= 0) continue;
        TBauteilMenge* own = FindMenge(stock, d->VID);
        if (!own || own->VerwandtID <= 0) continue;
        // Limited by the shortage and by the part that allows related variants. Say 2 are in stock
        // and 10 are needed, 5 of them with related allowed: the rest is -8 and want is 5. A
        // relative holding 12 with 9 claimed lends 3, so the rest becomes -5, MengeVerwandt 3, and
        // the relative has nothing free for the next short variant.
        double want = std::min(-d->MengeLager, d->MengeErlaubt);
        for (auto& op : stock) {
            TBauteilMenge* o = op.get();
            if (o == own || o->VerwandtID != own->VerwandtID) continue;
            // Stays true only while every relative seen has unknown stock. It stands before the
            // test of want so that relatives after the point where the want is met still count.
            d->VerwandtUnbekannt = d->VerwandtUnbekannt && o->LagerUnbekannt;
            if (o->Art == 1 || want <= 0) continue;
            const double take = std::min(want, o->MengeLager - o->Menge);
            if (take <= 0) continue;
            o->Menge += take;
            // The variant now has a figure worth showing even if none of its own compartments had
            // one; MengeRowOf hides the rest while this flag is set.
            own->LagerUnbekannt = false;
            d->MengeLager += take;
            d->MengeVerwandt += take;
            want -= take;
        }
    }
}

// Picks one variant's figures from both lists after CalcRest. Unknown values are left at the
// default instead of being written as 0, so a caller can tell "no stock" from "not known". A
// variant without demand gets its stock figure alone.
TMengeRow MengeRowOf(const TMengeList& demand, const TMengeList& stock, qint64 vid)
{
    TMengeRow r;
    const TBauteilMenge* s = FindMenge(stock, vid);
    if (s && !s->LagerUnbekannt) r.LMenge = s->MengeLager;
    const TBauteilMenge* d = FindMenge(demand, vid);
    if (!d) return r;
    r.PMenge = d->Menge;
    if (s && !s->LagerUnbekannt) r.LMengeRest = d->MengeLager;
    r.CanVerwandt = d->Verwandt ? 1 : 0;
    // The related amount is given when something was taken, or when at least one relative's stock
    // was known; in the second case a 0 is a real answer.
    if (d->MengeVerwandt > 0 || !d->VerwandtUnbekannt) r.MengeVerwandt = d->MengeVerwandt;
    return r;
}

bool PosInVariants(const QString& posVariante, const QStringList& wanted)
{
    // An empty selection lets every position through. Otherwise one common name is enough, and
    // case is ignored. A position without variant names passes only if the selection holds the
    // empty name: with "" and "B" selected, an unnamed position and one for A and B pass, one for
    // A alone does not.
    if (wanted.isEmpty()) return true;
    auto has = [&](const QString& n) {
        for (const QString& w : wanted)
            if (w.compare(n, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    const QStringList names = SplitPosVariante(posVariante);
    if (names.isEmpty()) return has(QString());
    for (const QString& n : names)
        if (has(n)) return true;
    return false;
}

// ---- reading ------------------------------------------------------------------

std::unique_ptr<TProjects> LoadProjects(TZConnection* c, qint64 rootId) { return LoadPositions(c, rootId, nullptr); }

// Gives the records of one version that count as demand: with a variant, in use, and in the
// owner's chosen assembly variants. The pointers belong to p and must not outlive it.
QList<TPPosDet*> CountingDets(const TProjects& p, qint64 version, const QString& ownerVariante)
{
    QList<TPPosDet*> all, out;
    p.GetVersionDets(qint32(version), all);
    const QStringList wanted = SplitVariantSelection(ownerVariante);
    for (TPPosDet* d : all) {
        if (d->VID <= 0) continue;
        // Turns the loaded numbers back into what IsUsedPos expects: LoadPositions stored a NULL
        // status as -1 and a NULL Geloescht as 0, and both go in as an empty QVariant again.
        if (!IsUsedPos(d->Status < 0 ? QVariant() : QVariant(d->Status), d->Geloescht == 0 ? QVariant() : QVariant(d->Geloescht)))
            continue;
        if (!PosInVariants(d->Variante, wanted)) continue;
        out << d;
    }
    return out;
}

QString IdList(const QList<qint64>& ids)
{
    // An empty IN () is not valid SQL in the databases at large, so an empty list becomes "0", an
    // ID this code treats as no row.
    if (ids.isEmpty()) return QStringLiteral("0");
    QStringList s;
    s.reserve(ids.size());
    for (qint64 id : ids) s << QString::number(id);
    return s.join(QLatin1Char(','));
}

// Builds one row per variant and storage place. The variants come first in a sub-select, the
// compartments are joined to them, and boxes lists the assembler boxes that may count although
// others of their kind do not.
TSqlPart StockSQL(const QList<qint64>& variants, const QList<qint64>& related, const QList<qint64>& boxes)
{
    const QString v = IdList(variants), r = IdList(related), k = IdList(boxes);
    TSqlPart s;
    s.Lines << QStringLiteral("SELECT v.ID AS ID, o.Lagerort AS Lagerort, MAX(v.BauteilVerwandt_ID) AS VerwandtID, MAX(v.Art) AS Art, SUM(k.Menge) AS Menge")
            // The demand variants and their related groups, each found by its index, as
            // a table of their own: MariaDB ran an IN over this union once per variant of
            // the whole catalogue.
            << QStringLiteral("FROM (SELECT d.ID FROM bauteilvariante d WHERE d.ID IN (%1)").arg(v);
    // UNION without ALL drops duplicates. A demand variant is usually also a member of its own
    // group; listed twice, it would be joined twice and its SUM would double.
    if (!related.isEmpty())
        s.Lines << QStringLiteral("  UNION SELECT w.ID FROM bauteilvariante w WHERE w.BauteilVerwandt_ID IN")
                << QStringLiteral("    (SELECT g.BauteilVerwandt_ID FROM bauteilvariante g WHERE g.ID IN (%1) AND g.BauteilVerwandt_ID > 0)").arg(r);
    // The conditions on compartments and boxes sit in the ON part of the LEFT JOIN on purpose. In
    // the WHERE part they would remove variants with no usable compartment, and these must stay as
    // rows with a NULL Menge, from which FillStock still takes the group and Art.
    s.Lines << QStringLiteral(") sel")
            << QStringLiteral("JOIN bauteilvariante v ON (v.ID = sel.ID)")
            // Locked and "do not use" compartments never count; assembler, external, check and
            // locked boxes neither, except the checked owners' own assembler boxes.
            << QStringLiteral("LEFT JOIN bauteilkiste k ON (k.BauteilVariante_ID = v.ID AND (k.Status IS NULL OR k.Status NOT IN (1,4))")
            << QStringLiteral("  AND NOT EXISTS (SELECT 1 FROM kiste x WHERE x.ID = k.Kiste_ID AND x.Status IN (5,6,7,8)")
            << QStringLiteral("                  AND NOT (x.Status = 5 AND x.ID IN (%1))))").arg(k)
            << QStringLiteral("LEFT JOIN kiste o ON (o.ID = k.Kiste_ID)")
            << QStringLiteral("GROUP BY v.ID, o.Lagerort")
            << QStringLiteral("ORDER BY v.ID");
    return s;
}

QList<TLagerRow> ReadStock(TZConnection* c, const QList<qint64>& variants, const QList<qint64>& related, const QList<qint64>& boxes)
{
    QList<TLagerRow> rows;
    if (variants.isEmpty()) return rows;
    auto q = CreateROQuery(c);
    q->SQL.SetText(StockSQL(variants, related, boxes).Lines.join(QLatin1Char('\n')));
    q->Open();
    // Read by place, so the order must follow the select list of StockSQL: variant, place, group,
    // Art, quantity.
    TField *fId = q->Fields(0), *fOrt = q->Fields(1), *fRel = q->Fields(2), *fArt = q->Fields(3), *fMenge = q->Fields(4);
    for (q->First(); !q->Eof(); q->Next()) {
        TLagerRow r;
        r.VID = Int(fId);
        r.Lagerort = fOrt->AsString();
        r.VerwandtID = fRel->IsNull() ? 0 : qint64(StrToFloatAnySep(fRel->AsString(), 0));
        r.Art = fArt->IsNull() ? 0 : int(StrToFloatAnySep(fArt->AsString(), 0));
        // Left unset for NULL so that FillStock can tell a variant without a compartment from one
        // with 0 in stock.
        if (!fMenge->IsNull()) r.Menge = StrToFloatAnySep(fMenge->AsString(), 0);
        rows << r;
    }
    return rows;
}

namespace {
// The open demand of the positions of the variants in `idList` whose project `projectMatch` joins.
QString ProjSumBranch(const QString& projectMatch, const QString& idList)
{
    // Multiplies the quantity of the position by the open units of the project. Versions match
    // when equal or when both are NULL, which a plain "=" would never report as a match. The
    // status test needs its own IS NULL for the same reason: NOT (NULL IN (...)) is not true, and
    // positions without a status would drop out.
    return QStringLiteral("    SELECT P.BauteilVariante_ID, P.Menge * K.MengeOffen AS Menge FROM projektpos P JOIN projekt K ON (%1\n"
                          "      AND ((K.ProjektVersion_ID = P.ProjektVersion_ID) OR (K.ProjektVersion_ID IS NULL AND P.ProjektVersion_ID IS NULL)))\n"
                          "      WHERE P.BauteilVariante_ID IN (%2) AND (NOT(P.Status IN (3, 5, 6)) OR P.Status IS NULL)")
        .arg(projectMatch, idList);
}
}  // namespace

QString ResultSQL(const QList<qint64>& variants, const QList<qint64>& projects, bool withRelatedOrders)
{
    const QString v = IdList(variants), p = IdList(projects);
    // Condition for an open order under the given alias: either it belongs to no project or to one
    // of the checked ones. It is shared so that the variant's own sum and the group's sum select
    // orders alike; otherwise subtracting one from the other would go wrong.
    auto open = [&](const QString& a) {
        // Not archived, written so that the planner finds the rows by their variant, not by the archive flag.
        return QStringLiteral("%1.Status IN (0,1,2,5) AND COALESCE(%1.Archiv, 0) = 0 AND (%1.Projekt_ID IS NULL OR %1.Projekt_ID IN (%2))")
            .arg(a, p);
    };
    QStringList l;
    l << QStringLiteral("SELECT v.Bauteil_ID AS BID, v.ID AS VID, b.Bezeichnung AS BBez, v.Bezeichnung AS VBez, c.Bezeichnung AS CBez,")
      << QStringLiteral(" v.Barcode AS Barcode, v.ArtikelNr AS ArtikelNr, v.ArtikelNr2 AS ArtikelNr2,")
      << QStringLiteral(" n.MengeBestellt AS MengeBestellt, n.BestellTermin2 AS BestellTermin2,");
    // If the group has 30 on order and this variant 10, the column shows 20. COALESCE covers a
    // variant with no open order of its own, which would otherwise turn the whole difference into
    // NULL. Without any group orders the column stays NULL.
    if (withRelatedOrders)  // the group's open orders less the variant's own
        l << QStringLiteral(" CASE WHEN r.MengeGruppe IS NULL THEN NULL ELSE r.MengeGruppe - COALESCE(n.MengeBestellt, 0) END AS MengeBestelltV,");
    else
        l << QStringLiteral(" 0 AS MengeBestelltV,");
    l << QStringLiteral(" s.LagerMengeMin AS LagerMengeMin, ps.ProjSum AS ProjSum")
      << QStringLiteral("FROM bauteilvariante v")
      << QStringLiteral("LEFT JOIN bauteil b ON (b.ID = v.Bauteil_ID)")
      << QStringLiteral("LEFT JOIN gehause c ON (c.ID = v.Gehause_ID)")
      // Each sum from its own sub-select: joining compartments and orders would multiply them.
      << QStringLiteral("LEFT JOIN (SELECT o.BauteilVariante_ID, SUM(o.Menge) AS MengeBestellt, MIN(o.Termin2) AS BestellTermin2 FROM bestellen o")
      << QStringLiteral("    WHERE o.BauteilVariante_ID IN (%1) AND %2 GROUP BY o.BauteilVariante_ID) n ON (n.BauteilVariante_ID = v.ID)")
             .arg(v, open(QStringLiteral("o")));
    if (withRelatedOrders)
        l << QStringLiteral("LEFT JOIN (SELECT w.BauteilVerwandt_ID, SUM(m.Menge) AS MengeGruppe FROM bestellen m")
          << QStringLiteral("    JOIN bauteilvariante w ON (w.ID = m.BauteilVariante_ID)")
          << QStringLiteral("    WHERE w.BauteilVerwandt_ID IN (SELECT g.BauteilVerwandt_ID FROM bauteilvariante g WHERE g.ID IN (%1) AND g.BauteilVerwandt_ID > 0)")
                 .arg(v)
          << QStringLiteral("      AND %1 GROUP BY w.BauteilVerwandt_ID) r ON (r.BauteilVerwandt_ID = v.BauteilVerwandt_ID)").arg(open(QStringLiteral("m")));
    l << QStringLiteral("LEFT JOIN (SELECT k.BauteilVariante_ID, SUM(k.MengeMin) AS LagerMengeMin FROM bauteilkiste k")
      << QStringLiteral("    WHERE k.BauteilVariante_ID IN (%1) GROUP BY k.BauteilVariante_ID) s ON (s.BauteilVariante_ID = v.ID)").arg(v)
      // The open demand of every project and device (done, not fitted and no longer imported positions left out).
      // A project counts the positions of its version root when it has one, else its own:
      // two branches, each joined by an index, where one join on the choice read
      // every position of every project.
      << QStringLiteral("LEFT JOIN (SELECT x.BauteilVariante_ID, SUM(x.Menge) AS ProjSum FROM (")
      << ProjSumBranch(QStringLiteral("K.ID = P.Projekt_ID AND (K.ID_ID_Version IS NULL OR K.ID_ID_Version <= 0)"), v)
      << QStringLiteral("    UNION ALL")
      << ProjSumBranch(QStringLiteral("K.ID_ID_Version = P.Projekt_ID AND K.ID_ID_Version > 0"), v)
      << QStringLiteral("    ) x GROUP BY x.BauteilVariante_ID) ps ON (ps.BauteilVariante_ID = v.ID)")
      << QStringLiteral("WHERE v.ID IN (%1)").arg(v)
      << QStringLiteral("ORDER BY v.ID");
    return l.join(QLatin1Char('\n'));
}

// ---- the state of a check --------------------------------------------------------

TProjects* TStockCheck::Find(qint64 root) const
{
    for (const auto& p : Projekte)
        if (p->ID == root) return p.get();
    return nullptr;
}

// Loads the positions of the project that id belongs to, once per root. The first test saves the
// query when id is itself a loaded root.
void TStockCheck::Load(TZConnection* c, qint64 id)
{
    if (id <= 0 || Find(id)) return;
    TRACE(QStringLiteral("TfrmPPosTest.lstProjektAdd(%1)").arg(id));
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT ID, ID_ID_Version FROM projekt WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->Open();
    // Several version rows can share one root and thereby one set of positions, so the root has to
    // be checked again after it is resolved. If the row is missing, id itself stands in as the
    // root.
    const qint64 root = q->IsEmpty() ? id : ProjIdOf(id, Int(q->Fields(1)));
    if (Find(root)) return;
    Projekte.push_back(LoadProjects(c, root));
}

void TStockCheck::ClearStock()
{
    // Boxes and places of the last read may stay: an empty Stock alone already keeps Calc from
    // reusing anything.
    Stock.clear();
    stockVariants_.clear();
    stockRelated_.clear();
}

QList<qint64> TStockCheck::DemandVariants() const
{
    QList<qint64> v;
    v.reserve(int(Demand.size()));
    for (const auto& d : Demand) v << d->VID;
    return v;
}

// Rebuilds demand, project list and box list from the checked rows on every call, while the stock
// is read again only when needed. Each row's project should have been through Load before; a root
// not found in Projekte adds no demand.
void TStockCheck::Calc(TZConnection* c, const QList<TCheckedRow>& rows, const QStringList& places)
{
    TRACE(QStringLiteral("TfrmPPosTest.OpenQ"));
    Demand.clear();
    Projects.clear();
    Boxes.clear();
    OneProjID = rows.size() == 1 ? rows.first().Root : 0;
    for (const TCheckedRow& r : rows) {
        auto q = CreateROQuery(c);
        q->SQL.SetText(QStringLiteral("SELECT Kiste_ID, BKiste_ID FROM projekt WHERE ID = :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetAsInteger(r.Root);
        q->Open();
        // Both box columns of the project row are collected, Kiste_ID and BKiste_ID, without
        // duplicates. StockSQL uses them as the assembler boxes that are allowed to count.
        for (int i = 0; i < 2 && !q->IsEmpty(); ++i) {
            const qint64 box = Int(q->Fields(i));
            if (box > 0 && !Boxes.contains(box)) Boxes << box;
        }
        const TProjects* p = Find(r.Root);
        if (!p) continue;
        if (!Projects.contains(r.Root)) Projects << r.Root;
        // Quantity per unit times open units: 4 a unit with 25 units open asks for 100. AddDemand
        // merges this with the same variant from other checked rows.
        for (const TPPosDet* d : CountingDets(*p, r.Version, r.Variante))
            AddDemand(Demand, d->BID, d->VID, d->Verwandt != 0, d->PosMenge * r.MengeOffen);
    }
    const QList<qint64> vids = DemandVariants();
    QList<qint64> related;  // only their groups' stock can help
    for (const auto& d : Demand)
        if (d->MengeErlaubt > 0) related << d->VID;
    // The kept stock is good enough when it covers at least what is needed now. After a read for
    // variants 1, 2 and 3, a demand of just 1 and 3 needs no new read as long as boxes and places
    // are unchanged. Variants with related demand are tested separately, because the group's stock
    // was read only for those in stockRelated_.
    bool reuse = !Stock.empty() && stockBoxes_ == Boxes && stockPlaces_ == places;
    for (qint64 v : vids) reuse = reuse && stockVariants_.contains(v);
    for (qint64 v : related) reuse = reuse && stockRelated_.contains(v);
    if (!reuse && !vids.isEmpty()) {
        // FillStock adds to what it finds, so the old entries must be gone before the new rows
        // come in.
        ClearStock();
        FillStock(ReadStock(c, vids, related, Boxes), places, Stock);
        stockVariants_ = QSet<qint64>(vids.begin(), vids.end());
        stockRelated_ = QSet<qint64>(related.begin(), related.end());
        stockBoxes_ = Boxes;
        stockPlaces_ = places;
        ++StockReads;
    }
    // Runs for reused stock as well, since the demand has changed and the claims on the stock are
    // counted anew.
    CalcRest(Demand, Stock);
}

// ---- availability and production ------------------------------------------------

QSet<qint64>& ProjKisteList()
{
    // One set for the whole program, holding project roots and not version rows. PreferredBox
    // consults it, and callers change it through the returned reference.
    static QSet<qint64> list;
    return list;
}

TProjRow ReadProjRow(TZConnection* c, qint64 id)
{
    TProjRow r;
    if (id <= 0) return r;
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT ID, ID_ID_Version, ProjektVersion_ID, Bauteil_ID, BauteilVariante_ID, Kiste_ID, MengeOffen, "
                                  "MengeFertig, Typ, Bezeichnung, Variante FROM projekt WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->Open();
    if (q->IsEmpty()) return r;
    r.Found = true;
    r.ID = id;
    // Two IDs are in play from here on: Root finds the positions and receives bookings and
    // history, while ID is the version row whose unit counts are changed.
    r.Root = ProjIdOf(id, Int(F(q.get(), "ID_ID_Version")));
    r.Version = Int(F(q.get(), "ProjektVersion_ID"));
    r.BID = Int(F(q.get(), "Bauteil_ID"));
    r.VID = Int(F(q.get(), "BauteilVariante_ID"));
    r.KisteID = Int(F(q.get(), "Kiste_ID"));
    r.MengeOffen = int(Int(F(q.get(), "MengeOffen")));
    r.MengeFertig = int(Int(F(q.get(), "MengeFertig")));
    r.Typ = int(Int(F(q.get(), "Typ")));
    r.Bezeichnung = F(q.get(), "Bezeichnung")->AsString();
    r.Variante = F(q.get(), "Variante")->AsString();
    return r;
}

qint64 PreferredBox(const TProjRow& row)
{
    // The project's box is preferred only when its root is in the list and it really has a box; 0
    // stands for no preference.
    return ProjKisteList().contains(row.Root) && row.KisteID >= 1 ? row.KisteID : 0;
}

// Adds up the demand of n units per variant, kept apart by whether related variants are allowed.
// With n = 10, a strict position of 2 and a related one of 1 for the same variant give two totals,
// 20 and 10. A price receives the sum of GPreis for one set of positions, without n.
std::vector<std::unique_ptr<TPPosMenge>> CollectTotals(TZConnection* c, const TProjRow& row, double n, double* price,
                                                       QHash<const TPPosMenge*, QList<qint64>>* positions)
{
    TRACE(QStringLiteral("CollectTotals"));
    std::vector<std::unique_ptr<TPPosMenge>> totals;
    QHash<qint64, TPosExtra> extra;
    const auto p = LoadPositions(c, row.Root, &extra);
    double sum = 0;
    for (TPPosDet* d : CountingDets(*p, row.Version, row.Variante)) {
        const TPosExtra x = extra.value(d->ID);
        if (x.Art == 1) continue;
        sum += x.GPreis;
        const bool rel = d->Verwandt != 0;
        const double qty = d->PosMenge * n;
        auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t->VID == d->VID && t->Verwandt == rel; });
        TPPosMenge* total = nullptr;
        if (it != totals.end()) {
            total = it->get();
            total->AddMenge(qty);
        } else {
            totals.push_back(std::make_unique<TPPosMenge>(qint32(row.Root), d->ID, d->BID, d->VID, qty, 0, rel));
            total = totals.back().get();
        }
        // Keyed by the address of the total. That holds because the totals live behind unique_ptr
        // and do not move when the vector grows or is returned.
        if (positions) (*positions)[total] << d->ID;
    }
    if (price) *price = sum;
    return totals;
}

// Writes the available stock into each total and returns a variant that falls short, or 0 when
// every total is covered. With several short ones the last in the list is returned, so use the
// result as a yes or no and LagerMenge for details.
qint64 ProjMengePruefe(TZConnection* c, std::vector<std::unique_ptr<TPPosMenge>>& totals)
{
    TRACE(QStringLiteral("ProjMengePruefe"));
    auto stockOf = [c](qint64 vid, bool related) {
        auto q = CreateROQuery(c);
        q->SQL.SetText(QStringLiteral("SELECT SUM(b.Menge) FROM bauteilkiste b LEFT JOIN bauteilvariante v ON (b.BauteilVariante_ID = v.ID)\n"
                                      "WHERE ((v.Art <> 1) OR (v.Art IS NULL)) AND (b.Menge > 0) AND ") +
                       VariantCondition(related));
        q->ParamByName(QStringLiteral("VID"))->SetAsInteger(vid);
        q->Open();
        return q->IsEmpty() ? 0.0 : Num(q->Fields(0));
    };
    // A variant has a total without and one with related variants: the own
    // stock the first takes is no longer there for the second.
    QHash<qint64, double> ownOnly;
    // Gathered in a first pass, because the total that allows related variants may stand before
    // the strict one in the list.
    for (const auto& t : totals)
        if (!t->Verwandt && t->Menge > 0) ownOnly[t->VID] += t->Menge;
    qint64 result = 0;
    for (auto& t : totals) {
        if (t->Menge <= 0) continue;
        t->LagerMenge = stockOf(t->VID, t->Verwandt);
        // Suppose the variant has 20 of its own and its group 30 in all. If the strict total needs
        // 15, the related one sees 30 - 15 = 15. If the strict one needs 50, just the 20 that
        // exist are deducted, not stock of the relatives.
        if (t->Verwandt && ownOnly.contains(t->VID))
            t->LagerMenge -= std::min(ownOnly.value(t->VID), stockOf(t->VID, false));
        if (t->LagerMenge < t->Menge) result = t->VID;
    }
    return result;
}

// Lists the rows a quantity can be taken from or put into, in ID order so that "the first" means
// the same row each time. With withEmpty, rows at 0 or below come too, which is needed for
// choosing a row to go negative or one to receive a product.
QList<TStockCand> StockCandidates(TZConnection* c, qint64 vid, bool related, bool withEmpty)
{
    QList<TStockCand> out;
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT b.ID, b.Bauteil_ID, b.BauteilVariante_ID, b.Kiste_ID, b.Menge FROM bauteilkiste b\n"
                                  "LEFT JOIN bauteilvariante v ON (b.BauteilVariante_ID = v.ID)\n"
                                  "WHERE ((v.Art <> 1) OR (v.Art IS NULL)) AND ") +
                   VariantCondition(related) + (withEmpty ? QString() : QStringLiteral(" AND (b.Menge > 0)")) +
                   QStringLiteral("\nORDER BY b.ID"));
    q->ParamByName(QStringLiteral("VID"))->SetAsInteger(vid);
    q->Open();
    for (q->First(); !q->Eof(); q->Next())
        out << TStockCand{Int(q->Fields(0)), Int(q->Fields(1)), Int(q->Fields(2)), Int(q->Fields(3)), Num(q->Fields(4))};
    return out;
}

namespace {
// Quantities are sums of fractions (0.5 m a unit): a rest this small is none.
constexpr double kNone = 1e-9;
}  // namespace

// Decides which rows give how much and writes nothing. The candidates are a copy, so each take can
// lower them and the chooser sees what is left. Missing reports the uncovered rest, and Cancelled
// says the user made no valid choice; the caller must look at both before booking.
TStockPlan PlanTakes(const TPPosMenge& total, QList<TStockCand> cands, qint64 preferredBox, bool allowNegative,
                     const TAskStockRow& ask, const QString& caption)
{
    TStockPlan plan;
    double remaining = total.Menge;
    auto done = [&] {
        plan.Missing = remaining > kNone ? remaining : 0;
        return plan;
    };
    if (remaining <= 0) return plan;
    if (cands.isEmpty()) return done();
    auto take = [&](TStockCand& cand, bool all) {
        // With all set, the row gives the whole rest even if it falls below 0. Otherwise it gives
        // at most what it holds, and a row already negative gives nothing.
        const double amount = all ? remaining : std::min(remaining, std::max(0.0, cand.Menge));
        if (amount <= 0) return 0.0;
        plan.Takes << TStockTake{cand.ID, amount, total.PPosID};
        cand.Menge -= amount;
        remaining -= amount;
        if (remaining <= kNone) remaining = 0;
        return amount;
    };
    // A single row gives what it has (all of it, below 0, when allowed); nothing to choose.
    if (cands.size() == 1) {
        take(cands[0], allowNegative);
        return done();
    }
    if (preferredBox > 0)
        for (TStockCand& cand : cands)
            if (cand.KisteID == preferredBox) {
                // The preferred box is used without asking only if its row covers everything that
                // remains; a partly filled one falls through to the normal choice.
                if (cand.Menge >= remaining) {
                    take(cand, false);
                    return done();
                }
                break;
            }
    double held = 0;
    for (const TStockCand& cand : cands) held += std::max(0.0, cand.Menge);
    // The row a chooser starts on holds stock: the variant's own first, else a related one's.
    auto holding = [&] {
        // Remembers the first row with stock as a fallback, but returns at once on a row of the
        // wanted variant itself. 0 means no row holds anything.
        qint64 first = 0;
        for (const TStockCand& cand : cands)
            if (cand.Menge > kNone) {
                if (cand.VID == total.VID) return cand.ID;
                if (!first) first = cand.ID;
            }
        return first;
    };
    auto chosen = [&](qint64 id) {
        // The returned iterator may be the end of the list. Callers have to test Cancelled before
        // using it.
        auto it = std::find_if(cands.begin(), cands.end(), [&](const TStockCand& x) { return x.ID == id; });
        if (id <= 0 || it == cands.end()) plan.Cancelled = true;
        return it;
    };
    if (held < remaining - kNone) {
        // Short: every row gives all it holds, so there is nothing to choose;
        // only the rest goes below 0, from the row the user chooses for it.
        const qint64 preselect = holding();
        for (TStockCand& cand : cands) take(cand, false);
        if (!allowNegative || remaining <= 0 || !ask) return done();
        // With 10 needed and rows holding 3 and 4, both are emptied and 3 are left. If negative
        // stock is allowed, the user picks the row that takes these 3 and goes to -3; if not, they
        // are returned as Missing.
        auto it = chosen(ask({total.BID, total.VID, total.Verwandt, remaining, true, caption, preselect}, cands));
        if (!plan.Cancelled) take(*it, true);
        return done();
    }
    if (!ask) return done();
    // Enough stock: the user picks rows holding stock until the quantity is
    // covered; once a single row holds the rest it is taken without asking.
    for (int attempts = int(cands.size()); remaining > 0 && attempts > 0; --attempts) {
        QList<TStockCand> offered = cands;
        offered.removeIf([](const TStockCand& x) { return x.Menge <= kNone; });
        // The row is looked up again in cands because offered is a filtered copy, and a take from
        // the copy would not lower the real candidate.
        if (offered.size() == 1) {
            take(*chosen(offered.front().ID), false);
            break;
        }
        auto it = chosen(ask({total.BID, total.VID, total.Verwandt, remaining, false, caption, holding()}, offered));
        if (plan.Cancelled || it->Menge <= kNone) {
            plan.Cancelled = true;
            break;
        }
        take(*it, false);
    }
    return done();
}

// Builds the text that names a position in dialogs from its designation, part and variant. Blank
// pieces are skipped so no double spaces appear, and an unknown position gives an empty text.
QString PosCaption(TZConnection* c, qint64 posId)
{
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT p.Bezeichnung AS PBez, b.Bezeichnung AS BBez, v.Bezeichnung AS VBez, v.ArtikelNr AS VArt,\n"
                                  "g.Bezeichnung AS GBez FROM projektpos p\n"
                                  "LEFT JOIN bauteil b ON (b.ID = p.Bauteil_ID)\n"
                                  "LEFT JOIN bauteilvariante v ON (v.ID = p.BauteilVariante_ID)\n"
                                  "LEFT JOIN gehause g ON (g.ID = v.Gehause_ID)\nWHERE p.ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(posId);
    q->Open();
    if (q->IsEmpty()) return QString();
    QStringList parts;
    for (const QString& t : {q->Fields(0)->AsString(), q->Fields(1)->AsString(),
                             VariantLongText(q->Fields(2)->AsString(), q->Fields(3)->AsString(), q->Fields(4)->AsString())})
        if (!t.trimmed().isEmpty()) parts << t.trimmed();
    return parts.join(QLatin1Char(' '));
}

namespace {
QString MengeQtyText(double v) { return ProgramNumber(v, 0, 6); }

// The product variant as the owner's part and variant name it.
QString ProductCaption(TZConnection* c, const TProjRow& row)
{
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT b.Bezeichnung AS BBez, v.Bezeichnung AS VBez, v.ArtikelNr AS VArt, g.Bezeichnung AS GBez\n"
                                  "FROM bauteilvariante v\n"
                                  "LEFT JOIN bauteil b ON (b.ID = v.Bauteil_ID)\n"
                                  "LEFT JOIN gehause g ON (g.ID = v.Gehause_ID)\nWHERE v.ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(row.VID);
    q->Open();
    // Falls back to the name of the project row when the variant is missing, and below also when
    // all its texts are blank, so the message still names something.
    if (q->IsEmpty()) return row.Bezeichnung;
    QStringList parts;
    for (const QString& t : {q->Fields(0)->AsString(),
                             VariantLongText(q->Fields(1)->AsString(), q->Fields(2)->AsString(), q->Fields(3)->AsString())})
        if (!t.trimmed().isEmpty()) parts << t.trimmed();
    return parts.isEmpty() ? row.Bezeichnung : parts.join(QLatin1Char(' '));
}
}  // namespace

QString NothingBookedText(const QString& caption, double missing, double demand)
{
    return QStringLiteral("Es wurde nichts gebucht: Für „%1“ fehlen %2 von %3.").arg(caption, MengeQtyText(missing), MengeQtyText(demand));
}

QString ShortLineText(const QStringList& captions, double missing, double demand)
{
    // One total can stand for several positions, so all their names share a line, as in „A“, „B“:
    // fehlen 3 von 10.
    QStringList quoted;
    for (const QString& c : captions) quoted << QStringLiteral("„%1“").arg(c);
    return QStringLiteral("%1: fehlen %2 von %3").arg(quoted.join(QStringLiteral(", ")), MengeQtyText(missing), MengeQtyText(demand));
}

namespace {

// A total's takes: the own variant's rows first, its related group only when
// the own stock is short and the positions allow related variants. What
// earlier totals of the same booking planned is no longer in a row; a row
// they emptied is not offered (unless rows without stock may be chosen).
TStockPlan PlanTotal(TZConnection* c, const TPPosMenge& t, qint64 box, bool allowNegative, const TAskStockRow& ask,
                     const QString& caption, const QHash<qint64, double>& planned)
{
    auto candidates = [&](bool related) {
        QList<TStockCand> cands = StockCandidates(c, t.VID, related, allowNegative);
        // Nothing is written while planning, so the database still shows the full quantity. If an
        // earlier total planned 6 from a row of 10, this total must see 4, or the two together
        // would overdraw it.
        for (TStockCand& x : cands) x.Menge -= planned.value(x.ID);
        if (!allowNegative) cands.removeIf([](const TStockCand& x) { return x.Menge <= kNone; });
        return cands;
    };
    QList<TStockCand> cands = candidates(false);
    double own = 0;
    for (const TStockCand& x : cands) own += std::max(0.0, x.Menge);
    // The second list replaces the first instead of extending it: it already contains the
    // variant's own rows next to those of the group, and appending would offer them twice.
    if (own < t.Menge && t.Verwandt) cands = candidates(true);
    return PlanTakes(t, cands, box, allowNegative, ask, caption);
}

// The position a total stands for: its own, or the first of the owner's with its part and variant.
qint64 TotalPosition(TZConnection* c, const TProjRow& row, const TPPosMenge& t)
{
    if (t.PPosID > 0) return t.PPosID;
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT ID FROM projektpos WHERE Projekt_ID = :P AND Bauteil_ID = :B AND BauteilVariante_ID = :V ORDER BY ID"));
    q->ParamByName(QStringLiteral("P"))->SetAsInteger(row.Root);
    q->ParamByName(QStringLiteral("B"))->SetAsInteger(t.BID);
    q->ParamByName(QStringLiteral("V"))->SetAsInteger(t.VID);
    q->Open();
    return q->IsEmpty() ? 0 : Int(q->Fields(0));
}

void LogNegative(const TStockBookingResult& r, qint64 bid, qint64 vid)
{
    // Logs a warning only. The booking has been made and stays, since the user agreed to negative
    // stock beforehand.
    if (r.Found && r.Menge < 0)
        ErrMsgLog(QStringLiteral("W: Lager negativ: Bauteil.ID:%1 BauteilVariante.ID:%2").arg(bid).arg(vid), 0, 0xA0FFFF);
}

}  // namespace

// Books the building of units: the parts go out, the product goes in, and the unit counts and
// history follow. It runs in three stages, from asking for the number and for how to treat a
// shortage, over planning every take, to writing it all in one transaction. Leaving before the
// last stage changes nothing in the database.
TProdResult ProjMengeBuche(TZConnection* c, const TProjTwin& twin, qint64 id, bool partial, const TProdHooks& hooks)
{
    TRACE(QStringLiteral("mnProjMengeBucheClick"));
    const TProjRow row = ReadProjRow(c, id);
    if (!row.Found) return TProdResult::Refused;
    const bool device = twin.Typ == 1;
    const QString caption = LangConstText(device ? 141 : 55);
    int n = row.MengeOffen;
    if (partial) {
        QString value = QString::number(n);
        if (!InputQuery(caption, LangConstText(115), value)) return TProdResult::Cancelled;
        bool ok = false;
        // Accepts 1 up to the open units. Text that is no number, 0 and anything above are
        // refused, so MengeOffen cannot be driven below 0 by the count entered here.
        const int answer = value.trimmed().toInt(&ok);
        if (!ok || answer < 1 || answer > n) {
            MessageDlg(LangConstText(116), mtError, mbOK);
            return TProdResult::Refused;
        }
        n = answer;
    } else if (n <= 0) {
        // Nothing to build: no booking and no history entry "Menge: 0".
        MessageDlg(LangConstText(116), mtError, mbOK);
        return TProdResult::Refused;
    }
    ErrMsgStep(QStringLiteral("mnProjMengeBucheClick.%1").arg(device ? 22 : 2));
    double price = 0;
    QHash<const TPPosMenge*, QList<qint64>> positionsOf;
    auto totals = CollectTotals(c, row, n, &price, &positionsOf);
    const qint64 shortVariant = ProjMengePruefe(c, totals);
    bool allowNegative = false, shortAccepted = false;
    if (shortVariant == 0) {
        if (MessageDlg(caption, LangConstText(device ? 142 : 56), mtConfirmation, mbYesNo) != mrYes) return TProdResult::Cancelled;
    } else {
        // Three ways out of a shortage: Yes lets rows go below 0, Ignore books what is there and
        // notes the rest, and anything else ends without a booking. The two flags set here decide
        // below which plans are acceptable.
        const TModalResult r = MessageDlg(MenuBuche(), LangConstText(172) + QLatin1Char('\n') + LangConstText(173), mtWarning,
                                          TMsgDlgButtons(mbYes | mbAbort | mbIgnore));
        if (r == mrYes) allowNegative = true;
        else if (r == mrIgnore) shortAccepted = true;
        else return TProdResult::Cancelled;
    }
    // Every choice is made before the first write.
    const qint64 box = PreferredBox(row);
    qint64 productRow = 0;
    QString productText;  // why the built units were not put into stock
    if (row.VID > 0) {
        // Empty rows are wanted here, since the product's place often holds nothing before the
        // first units arrive. One row is taken directly; of several, the preferred box wins and
        // otherwise the user is asked.
        const QList<TStockCand> cands = StockCandidates(c, row.VID, false, true);
        // A row without a box would hold the units nowhere: the product gets nothing.
        if (cands.isEmpty())
            productText = QStringLiteral("Das Produkt „%1“ wurde nicht eingelagert: die Variante hat keinen Lagerplatz.")
                              .arg(ProductCaption(c, row));
        else if (cands.size() == 1) productRow = cands[0].ID;
        else {
            for (const TStockCand& x : cands)
                if (box > 0 && x.KisteID == box) {
                    productRow = x.ID;
                    break;
                }
            if (!productRow && hooks.AskStockRow)
                productRow = hooks.AskStockRow({row.BID, row.VID, false, double(n), true, row.Bezeichnung, 0}, cands);
            if (!productRow) return TProdResult::Cancelled;
        }
    }
    QList<TStockTake> takes;
    QHash<qint64, QPair<qint64, qint64>> partOf;  // stock row -> part, variant (for the warning)
    QHash<qint64, double> planned;                 // stock row -> taken by the totals planned so far
    QStringList shortLines;                        // what "Übergehen" left out
    for (int i = int(totals.size()) - 1; i >= 0; --i) {
        const TPPosMenge& t = *totals[size_t(i)];
        if (t.Menge <= 0) continue;
        const QString what = PosCaption(c, TotalPosition(c, row, t));
        // The earlier check looks at each variant by itself, so two variants of one group may both
        // have counted the same stock. The plan deducts what earlier totals took, so a shortage
        // can still turn up here after a check that found none.
        const TStockPlan plan = PlanTotal(c, t, box, allowNegative, hooks.AskStockRow, what, planned);
        // "Übergehen" lets a total go short, and "Ja" passes over a variant without
        // any stock row; otherwise the units are not counted as built.
        if (plan.Cancelled || (plan.Missing > 0 && !shortAccepted && !allowNegative)) {
            MessageDlg(MenuBuche(), NothingBookedText(what, plan.Missing, t.Menge), mtWarning, mbOK);
            return plan.Cancelled ? TProdResult::Cancelled : TProdResult::Refused;
        }
        if (plan.Missing > 0) {
            QStringList names;
            for (qint64 pos : positionsOf.value(&t)) names << PosCaption(c, pos);
            if (names.isEmpty()) names << what;
            shortLines << ShortLineText(names, plan.Missing, t.Menge);
        }
        for (const TStockTake& x : plan.Takes) {
            takes << x;
            // Must be updated before the next total is planned, since that one may draw on the
            // same row through its group.
            planned[x.RowID] += x.Amount;
            partOf.insert(x.RowID, qMakePair(qint64(t.BID), qint64(t.VID)));
        }
    }

    ErrMsgStep(QStringLiteral("mnProjMengeBucheClick.%1").arg(device ? 26 : 6));
    // From here on there are no more questions. Product, parts, history and unit counts belong
    // together and share this one transaction, so that counts and stock do not drift apart.
    TTransactionGuard tx(c);
    if (row.VID > 0) {
        if (productRow > 0) Book(c, productRow, n, row.Root, 0, false);
        // The product's unit price is the sum for one set of positions. A sum of 0 means no prices
        // are known, and the stored price is then left alone. This happens even when the product
        // had no row to go into.
        if (price > 0)
            Exec(c, QStringLiteral("UPDATE bauteilvariante SET EPreis = :P, AendDatum = :A WHERE ID = :ID"),
                 {{"P", price}, {"A", QDateTime::currentDateTime()}, {"ID", row.VID}});
    }
    for (const TStockTake& x : takes) {
        // The negative amount takes the units out, and PosID ties the movement to the position the
        // total stands for.
        const TStockBookingResult r = Book(c, x.RowID, -x.Amount, row.Root, x.PosID, allowNegative);
        LogNegative(r, partOf.value(x.RowID).first, partOf.value(x.RowID).second);
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The history keeps what was left out, so the count explains itself later.
    QStringList notes;
    if (!productText.isEmpty()) notes << productText;
    if (!shortLines.isEmpty()) notes << QStringLiteral("Nicht im Lager, nicht gebucht:\n") + shortLines.join(QLatin1Char('\n'));
    const QString shortText = notes.join(QLatin1Char('\n'));
    const QString history = QStringLiteral("Menge: %1").arg(n) + (shortText.isEmpty() ? QString() : QLatin1Char('\n') + shortText);
    // Filed under the root, so that every version of the project shares one history, while the
    // counts below go to the version row itself.
    Exec(c, QStringLiteral("INSERT INTO historie (Projekt_ID, Bezeichnung, Beschreibung, Datum, FDatum, AendDatum, IDGUID, IDGUIDT) "
                           "VALUES (:P, :B, :T, :D, :FD, :A, :G, :GT)"),
         {{"P", row.Root}, {"B", MenuBuche()}, {"T", history}, {"D", now.date()}, {"FD", now.date()},
          {"A", now}, {"G", GetGUID(false)}, {"GT", DateTimeToFloat(now)}});
    // The counts shift by the same number, so their sum stays: building 3 of 10 open units gives 3
    // done and 7 open. The change is computed in the statement, from the values stored at that
    // moment, and COALESCE lets it work on rows still holding NULL.
    Exec(c, QStringLiteral("UPDATE projekt SET MengeFertig = COALESCE(MengeFertig, 0) + :N, MengeOffen = COALESCE(MengeOffen, 0) - :N, "
                           "AendDatum = :A WHERE ID = :ID"),
         {{"N", n}, {"A", now}, {"ID", row.ID}});
    tx.Commit();
    // Shown after the commit, so that an open dialog does not keep the transaction waiting.
    if (!shortText.isEmpty())
        MessageDlg(MenuBuche(), QStringLiteral("Menge %1 gebucht.\n").arg(n) + shortText, mtWarning, mbOK);
    return TProdResult::Booked;
}

// Runs the collecting and checking of a full build without booking or asking. The result names one
// short variant, or 0 for none or for an unknown row; missing, if given, receives a line for each
// short total.
qint64 ProjMengeTest(TZConnection* c, qint64 id, QStringList* missing)
{
    TRACE(QStringLiteral("mnProjMengePruefeClick"));
    const TProjRow row = ReadProjRow(c, id);
    if (!row.Found) return 0;
    auto totals = CollectTotals(c, row, row.MengeOffen);
    const qint64 result = ProjMengePruefe(c, totals);
    if (missing)
        for (const auto& t : totals)
            if (t->Menge > 0 && t->LagerMenge < t->Menge) {
                *missing << QStringLiteral("„%1“: %2 fehlen (benötigt %3, im Lager %4)")
                                .arg(PosCaption(c, TotalPosition(c, row, *t)), MengeQtyText(t->Menge - std::max(0.0, t->LagerMenge)),
                                     MengeQtyText(t->Menge), MengeQtyText(std::max(0.0, t->LagerMenge)));
            }
    return result;
}

// ---- a position -----------------------------------------------------------------

TPosBookResult BookPosition(TZConnection* c, const TPosBooking& b, const TAskStockRow& ask)
{
    TPosBookResult res;
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT p.ID, p.Projekt_ID, p.Bauteil_ID, p.BauteilVariante_ID, p.Menge, p.Verwandt, p.Status, "
                                  "v.Art AS VArt, v.ID AS VID FROM projektpos p LEFT JOIN bauteilvariante v ON (v.ID = p.BauteilVariante_ID) "
                                  "WHERE p.ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(b.PosID);
    q->Open();
    // The variant comes through a LEFT JOIN, so a position whose variant no longer exists has a
    // NULL VID, which reads as 0 and ends here. Art 1 is not kept in stock and is left unbooked
    // too.
    if (q->IsEmpty() || Int(F(q.get(), "VID")) < 1 || F(q.get(), "VArt")->AsInteger() == 1) return res;
    TRACE(QStringLiteral("mnPPBuchenClick"));
    const qint64 projektId = Int(F(q.get(), "Projekt_ID")), vid = Int(F(q.get(), "VID")), bid = Int(F(q.get(), "Bauteil_ID"));
    // NULL counts as allowed, the same reading as in LoadPositions, so check and booking treat a
    // position alike.
    const bool related = F(q.get(), "Verwandt")->IsNull() || F(q.get(), "Verwandt")->AsInteger() != 0;
    const int status = F(q.get(), "Status")->AsInteger();
    QList<TStockCand> cands = StockCandidates(c, vid, related, false);
    if (cands.isEmpty()) return res;
    double available = 0;
    for (const TStockCand& x : cands) available += x.Menge;
    const TProjRow owner = ReadProjRow(c, projektId);
    // With no open units the position is still booked for one: a quantity of 4 with 0 open gives
    // 4, with 3 open 12.
    const double need0 = Num(F(q.get(), "Menge")) * std::max(1, b.MengeOffen);
    double need = need0;
    const QString caption = PosCaption(c, b.PosID);
    auto refuse = [&](double missing) {
        MessageDlg(QStringLiteral("Lagerbuchung"), NothingBookedText(caption, missing, need0), mtWarning, mbOK);
        return res;
    };
    // Ends before the first question if all rows together cannot cover the need, so nobody picks
    // rows for a booking that must fail.
    if (need > available + kNone) return refuse(need - available);

    QList<TStockTake> takes;
    bool stopped = false;
    int current = 0;
    // Plans a take from one row and lowers the row, the open need and the sum available together.
    // The loop below relies on these three staying in step.
    auto take = [&](int i) {
        const double amount = std::min(need, std::max(0.0, cands[i].Menge));
        if (amount > 0) takes << TStockTake{cands[i].ID, amount, b.PosID};
        cands[i].Menge -= amount;
        need -= amount;
        available -= amount;
        if (need <= kNone) need = 0;
        return amount;
    };
    auto indexOf = [&](qint64 id) {
        for (int i = 0; i < cands.size(); ++i)
            if (cands[i].ID == id) return i;
        return -1;
    };
    // The chooser offers the rows as the takes so far leave them.
    auto choose = [&]() {
        const qint64 id = ask ? ask({bid, vid, related, need, false, caption, b.Preselect}, cands) : 0;
        return id > 0 ? indexOf(id) : -1;
    };
    const bool selectedCase = b.SelectedRow > 0;
    if (selectedCase) {
        const int i = indexOf(b.SelectedRow);
        // The row the user has selected is used silently only if it covers the whole need.
        // Otherwise the chooser opens, and closing it stops the booking.
        int chosen = i >= 0 && cands[i].Menge >= need ? i : choose();
        if (chosen < 0) stopped = true;
        else {
            take(chosen);
            current = chosen;
        }
    }
    const qint64 box = b.PreferredBox > 0 ? b.PreferredBox : PreferredBox(owner);
    bool boxRest = false;
    // A user who keeps choosing empty rows is not asked for ever.
    for (int asks = 0; !stopped && cands.size() > 1 && need > 0 && available > 0; ++asks) {
        if (box > 0 && !selectedCase) {
            const int i = [&] {
                for (int k = 0; k < cands.size(); ++k)
                    if (cands[k].KisteID == box) return k;
                return -1;
            }();
            if (i >= 0) current = i;
        }
        // Reaching the preferred box ends the asking. It gives what it holds, and boxRest allows
        // the rest to stay open: with 10 needed, 6 in the box and 20 elsewhere, 6 are booked and 4
        // remain.
        if (box > 0 && cands[current].KisteID == box) {
            boxRest = true;
            break;
        }
        // Limited to two questions per row; after that the booking stops as if the user had closed
        // the chooser.
        const int chosen = asks < 2 * int(cands.size()) ? choose() : -1;
        if (chosen < 0) {
            stopped = true;
            break;
        }
        take(chosen);
        current = chosen;
    }
    // The rest from the current row: the only one, or the preferred box's, which gives what it holds.
    if (!stopped && need > 0 && available > 0 && cands[current].Menge > 0) take(current);
    // A partial booking is acceptable only from the preferred box. In every other case an
    // uncovered need means nothing is written, because the takes so far are just a plan.
    if (stopped || (need > 0 && !boxRest)) return refuse(need);

    TTransactionGuard tx(c);
    double taken = 0;
    // Counts what the bookings report as really moved instead of the planned amounts; Change is
    // negative for a take, hence the subtraction.
    for (const TStockTake& x : takes) taken -= Book(c, x.RowID, -x.Amount, projektId, x.PosID, false).Change;
    // 3 marks a position fully covered and 4 one that got only part of its need, the case the
    // preferred box allows. Status 3 also takes the position out of the open demand in
    // ProjSumBranch.
    const int newStatus = need <= 0 ? 3 : 4;
    if (newStatus != status) {
        Exec(c, QStringLiteral("UPDATE projektpos SET Status = :S, AendDatum = :A WHERE ID = :ID"),
             {{"S", newStatus}, {"A", QDateTime::currentDateTime()}, {"ID", b.PosID}});
        res.Status = newStatus;
    }
    tx.Commit();
    res.Booked = taken > 0;
    res.Taken = taken;
    return res;
}

// ---- box moves ------------------------------------------------------------------

double BookIntoBox(TZConnection* c, qint64 stockRowId, qint64 boxId, double amount, qint64 projektId)
{
    TRACE(QStringLiteral("TfrmPPosTest.spKInBoxClick"));
    if (amount <= 0 || boxId <= 0) return 0;
    TTransactionGuard tx(c);
    // Read inside the transaction, so the amount is capped by the quantity the booking will meet.
    // A missing row or one already in the target box moves nothing.
    const TStockRowRead src = ReadRow(c, stockRowId);
    if (!src.Found || src.KisteID == boxId) return 0;
    // Asking for more than the row holds moves what is there; the return value tells the caller
    // how much that was.
    const double n = std::min(amount, src.Menge);
    if (n <= 0) return 0;
    auto q = CreateQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT * FROM bauteilkiste WHERE Kiste_ID = :K AND BauteilVariante_ID = :V ORDER BY ID"));
    q->ParamByName(QStringLiteral("K"))->SetAsInteger(boxId);
    q->ParamByName(QStringLiteral("V"))->SetAsInteger(src.VID);
    q->Open();
    // If the box has several rows for the variant, the one with the lowest ID receives the units.
    qint64 dst = q->IsEmpty() ? 0 : Int(F(q.get(), "ID"));
    if (!dst) {
        q->BeforePost = qryBeforePost;
        q->Append();
        for (const auto& [name, value] : {std::pair{"Bauteil_ID", src.BID}, std::pair{"BauteilVariante_ID", src.VID},
                                          std::pair{"Kiste_ID", boxId}, std::pair{"Status", qint64(0)}, std::pair{"Einzel", qint64(0)}}) {
            TField* f = F(q.get(), name);
            f->SetReadOnly(false);
            f->SetAsInteger(value);
        }
        // The new row starts at 0 and gets its units through Book below, so the arrival is booked
        // like any other movement. Entering the quantity here would add it twice.
        F(q.get(), "Menge")->SetAsFloat(0);
        F(q.get(), "MengeV")->SetAsFloat(0);
        q->Post();
        dst = Int(F(q.get(), "ID"));
    }
    // The target receives exactly what the source reports as given, so the sum over both rows
    // stays the same even if the source gave less than asked.
    const double moved = -Book(c, src.ID, -n, projektId, 0, false).Change;
    Book(c, dst, moved, projektId, 0, false);
    tx.Commit();
    return moved;
}

double BookOutOfBox(TZConnection* c, qint64 boxRowId, qint64 stockRowId, double amount, qint64 projektId, bool deleteEmpty)
{
    TRACE(QStringLiteral("TfrmPPosTest.spKOutBoxClick"));
    if (amount <= 0 || boxRowId == stockRowId) return 0;
    TTransactionGuard tx(c);
    const TStockRowRead box = ReadRow(c, boxRowId);
    const TStockRowRead dst = ReadRow(c, stockRowId);
    // The variants must match, or the move would turn stock of one part into stock of another.
    if (!box.Found || !dst.Found || box.VID != dst.VID) return 0;
    const double n = std::min(amount, box.Menge);
    if (n <= 0) return 0;
    // n is capped at the box quantity, so this is true exactly when the move empties the row. The
    // row is then removed as a whole instead of being booked down to 0.
    if (deleteEmpty && box.Menge <= n) RemoveStockRow(box.ID, projektId, c);
    else Book(c, box.ID, -n, projektId, 0, false);
    Book(c, dst.ID, n, projektId, 0, false);
    tx.Commit();
    return n;
}

double CorrectBoxRow(TZConnection* c, qint64 boxRowId, double counted, qint64 projektId, bool deleteEmpty)
{
    TRACE(QStringLiteral("TfrmPPosTest.spKKorrClick"));
    // A count cannot be below 0, so a negative entry is treated as 0 and may thereby also lead to
    // the deletion below.
    counted = std::max(0.0, counted);
    TTransactionGuard tx(c);
    const TStockRowRead row = ReadRow(c, boxRowId);
    if (!row.Found) return 0;
    // A count equal to the stored quantity makes no correction and returns 0.
    const double change = row.Menge != counted ? SetCountedStock(boxRowId, counted, projektId, c) : 0;
    // Comes after the correction, which still needs the row. A row that was at 0 already is
    // deleted as well, though the returned change is then 0.
    if (deleteEmpty && counted == 0) Exec(c, QStringLiteral("DELETE FROM bauteilkiste WHERE ID = :ID"), {{"ID", boxRowId}});
    tx.Commit();
    return change;
}
