/*
 * Manages the costs of one owner and the positions of the selected cost, and works out order
 * numbers, maintenance dates, line sums and totals. Opening, scrolling or saving in the cost
 * dataset leads to PosDoOpen, which reloads the positions when the cost's ID has changed. Saving a
 * position is one transaction: BeforePost opens it and locks the cost row, AfterPost writes the
 * cost's GPreis and commits, and a failed or cancelled post rolls back. The menu commands post row
 * by row through the same dataset, so these handlers run for them too. The free functions work
 * only on the dataset or connection passed to them.
 */
#include "projects/uKosten.h"

#include "db/Counters.h"
#include "orders/uBestell.h"
#include "projects/uProjList.h"
#include "projects/uProjekt.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"

#include <QLocale>

namespace {

using projrow::IntOf;

// Lifts the read-only flag for one write and then puts back the state it found. The AfterOpen
// handlers lock fields such as GPreis and Projekt_ID against typing, and code fills them through
// here. A null value clears the field.
void WriteReadOnly(TField* f, const QVariant& v)
{
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    if (v.isNull()) f->Clear();
    else f->SetValue(v);
    f->SetReadOnly(ro);
}

// A record already being edited is left as it is, so callers can write without starting a second
// edit.
void EnsureEdit(TDataSet* d)
{
    if (!d->IsEditing()) d->Edit();
}

// The setting name and number format that NextAuftragNr passes on for one series.
struct TSerieDef {
    const char* name;
    const char* format;
};
TSerieDef SerieDef(TAuftragSerie s)
{
    switch (s) {
    case TAuftragSerie::Kosten: return {"KVNrFormat", "KV######"};
    case TAuftragSerie::Projekt: return {"ProjektAuftragFormat", "P######"};
    case TAuftragSerie::Geraet: return {"GeraetAuftragFormat", "G######"};
    }
    // Reached only for a value outside the enumerators, which is then treated like the cost
    // series.
    return {"KVNrFormat", "KV######"};
}

// Delete of a position: single devices lose their link, the row goes, in one transaction.
const TDeleteCascade& PosCascade()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const TDeleteCascade c{QStringLiteral("kostenpos"),
                                  {TCascadeStep{TCascadeStep::SetNull, {}, QStringLiteral("KostenPos_ID"), {}}}};
    return c;
}

}  // namespace

// ---- order numbers ----------------------------------------------------------

QString NextAuftragNr(TZConnection* connection, TAuftragSerie serie, const QDateTime& now)
{
    // The enumerator's numeric value is passed on together with name and format, so changing the
    // values of TAuftragSerie changes what the counter receives.
    const TSerieDef d = SerieDef(serie);
    return NextFormattedNumber(connection, int(serie), QLatin1String(d.name), QLatin1String(d.format), now);
}

// Fills an empty Auftrag field and returns true only if a number was written. The checks come
// before NextAuftragNr, so no number is requested for a record that cannot take one. The record is
// left in edit mode and the caller has to post it.
bool AssignAuftragNr(TDataSet* dataset, TZConnection* connection, TAuftragSerie serie)
{
    TRACE(serie == TAuftragSerie::Kosten ? QStringLiteral("TfrmMain.mnKVAuftragClick") : QStringLiteral("TfrmMain.mnProjAuftragClick"));
    if (!dataset || !dataset->Active() || dataset->IsEmpty() || AppContext().ReadOnlyMode || dataset->ReadOnly()) return false;
    TField* f = dataset->FindField(QStringLiteral("Auftrag"));
    if (!f || f->ReadOnly() || !f->AsString().trimmed().isEmpty()) return false;
    // A project or device frozen at a version keeps its order number.
    if (IntOf(dataset, "ProjektVersion_ID") != 0 && dataset->State() != dsInsert) return false;
    // Fetched before the edit starts, so a failure here leaves the record's state untouched.
    const QString nr = NextAuftragNr(connection, serie);
    EnsureEdit(dataset);
    f->SetAsString(nr);
    return true;
}

// ---- maintenance interval ---------------------------------------------------

namespace {
// Splits an interval into its unit letter and a positive count, ignoring case and outer spaces: "
// w2 " gives W and 2. "M", "3M" and "M0" give no result.
std::optional<std::pair<QChar, int>> ParseIntervall(const QString& intervall)
{
    const QString t = intervall.trimmed().toUpper();
    if (t.size() < 2 || !QStringLiteral("DTWMJY").contains(t[0])) return std::nullopt;
    const QString digits = t.mid(1);
    // Checked digit by digit because toInt would also accept a sign or a leading space, as in
    // "M+3" or "M 3".
    for (QChar c : digits)
        if (!c.isDigit()) return std::nullopt;
    bool ok = false;
    const int n = digits.toInt(&ok);
    // A count too large for an int leaves ok false and makes the interval invalid.
    if (!ok || n <= 0) return std::nullopt;
    return std::make_pair(t[0], n);
}
}  // namespace

// Uses the same parser as NextWartung, so an interval accepted here fails there only if the start
// date is invalid.
bool IntervallValid(const QString& intervall) { return ParseIntervall(intervall).has_value(); }

// Adds the interval to the start date: "W2" from 1 March gives 15 March. An invalid interval or
// start date gives nullopt. D and T both count days.
std::optional<QDate> NextWartung(const QString& intervall, const QDate& from)
{
    const auto p = ParseIntervall(intervall);
    if (!p || !from.isValid()) return std::nullopt;
    const auto [unit, n] = *p;
    if (unit == QLatin1Char('D') || unit == QLatin1Char('T')) return from.addDays(n);
    // The 64-bit factor keeps a large week count from overflowing int.
    if (unit == QLatin1Char('W')) return from.addDays(7LL * n);
    // QDate::addMonths and addYears keep the day within the target month.
    if (unit == QLatin1Char('M')) return from.addMonths(n);
    // Only J and Y are left here, since ParseIntervall lets no other letter through.
    return from.addYears(n);
}

// ---- cost total and positions -----------------------------------------------

double KostenSumme(TZConnection* connection, qint64 kostenId, const QVariant& rabatt)
{
    auto r = CreateROQuery(connection);
    // Adds up the stored VPSum values, so an amount still being edited does not count until its
    // position is posted.
    r->SQL.SetText(QStringLiteral("SELECT SUM(VPSum) FROM kostenpos\n WHERE Kosten_ID=:K"));
    r->ParamByName(QStringLiteral("K"))->SetValue(kostenId);
    r->Open();
    double sum = 0;
    // SUM over no rows yields one row holding NULL, so a cost without positions keeps the total 0.
    if (!r->IsEmpty() && !r->Fields(0)->IsNull()) {
        // Read as text so that either decimal separator works: "12,50" becomes 12.5. Text that is
        // no number counts as 0.
        QString s = r->Fields(0)->AsString();
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        sum = s.toDouble(&ok);
        if (!ok) sum = 0;
    }
    r->Close();
    // The discount is a percentage: 10 on a sum of 200 gives (100 - 10) / 100 * 200 = 180. A null
    // or zero discount leaves the sum unchanged.
    if (!rabatt.isNull() && rabatt.isValid() && rabatt.toDouble() != 0) sum = (100.0 - rabatt.toDouble()) / 100.0 * sum;
    return sum;
}

// Returns one more than the highest number in use and does not fill gaps: 1, 2, 5 gives 6. A cost
// without numbered positions gives 1. Two callers can get the same number unless the cost row is
// locked, as BeforePost of the positions does.
qint64 NextKostenPosNr(TZConnection* connection, qint64 kostenId)
{
    auto r = CreateROQuery(connection);
    r->SQL.SetText(QStringLiteral("SELECT MAX(Nr) AS Mx FROM kostenpos WHERE Kosten_ID=:K"));
    r->ParamByName(QStringLiteral("K"))->SetValue(kostenId);
    r->Open();
    const qint64 n = r->IsEmpty() || r->Fields(0)->IsNull() ? 0 : r->Fields(0)->AsLargeInt();
    r->Close();
    return n + 1;
}

// Does nothing unless the record is being edited, so the OnChange handlers may call it at any
// time. Rabatt is looked up with FindField because it may be absent.
void CalcKostenPosSumme(TDataSet* d)
{
    if (!d || !d->Active() || !d->IsEditing()) return;
    CalcPreisSumme(d->FieldByName(QStringLiteral("VPreis")), d->FieldByName(QStringLiteral("Menge")),
                   d->FindField(QStringLiteral("Rabatt")), d->FieldByName(QStringLiteral("VPSum")));
}

// Links the position to a part and, if that part has exactly one variant, to the variant as well.
// Returns the variant's ID, or 0 if this call chose none, which includes an unchanged part. A part
// of 0 removes both links but keeps the name. The record stays in edit mode for the caller to
// post.
qint64 KostPosSetPart(TDataSet* d, TZConnection* c, qint64 part, const QString& name)
{
    if (!d || !d->Active()) return 0;
    TField* bt = d->FieldByName(QStringLiteral("Bauteil_ID"));
    // An empty link counts as 0, so clearing a link that is already empty starts no edit.
    if ((bt->IsNull() ? 0 : bt->AsLargeInt()) == part) return 0;
    if (d->IsEmpty()) d->Append();
    else EnsureEdit(d);
    if (part > 0) {
        bt->SetValue(part);
        d->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(name);
    } else {
        bt->Clear();
        d->FieldByName(QStringLiteral("BauteilVariante_ID"))->Clear();
        return 0;
    }
    auto r = CreateROQuery(c);
    // With a count of exactly 1, MAX(ID) is the ID of that single variant, so one query answers
    // both questions.
    r->SQL.SetText(QStringLiteral("SELECT MAX(ID) AS ID, COUNT(ID) AS CNT FROM bauteilvariante WHERE Bauteil_ID = :P"));
    r->ParamByName(QStringLiteral("P"))->SetValue(part);
    r->Open();
    const bool one = !r->IsEmpty() && r->Fields(1)->AsLargeInt() == 1;
    const qint64 only = one ? r->Fields(0)->AsLargeInt() : 0;
    r->Close();
    // With no variant or several, the choice stays open. The old link has to go because it was
    // made for the previous part.
    if (!one) {
        d->FieldByName(QStringLiteral("BauteilVariante_ID"))->Clear();
        return 0;
    }
    KostPosSetVariant(d, c, only, name);
    return only;
}

// Copies name, codes, price and Art from the variant into the position, replacing what was there,
// and then recalculates the line sum. An unchanged variant returns early, so values edited by hand
// survive choosing the same one again. A variant of 0 or less removes only the link and keeps the
// copied values.
void KostPosSetVariant(TDataSet* d, TZConnection* c, qint64 v, const QString& partName)
{
    if (!d || !d->Active()) return;
    if (v < 0) v = 0;
    TField* bv = d->FieldByName(QStringLiteral("BauteilVariante_ID"));
    if ((bv->IsNull() ? 0 : bv->AsLargeInt()) == v) return;
    EnsureEdit(d);
    if (v == 0) {
        bv->Clear();
        return;
    }
    bv->SetValue(v);
    auto r = CreateROQuery(c);
    r->SQL.SetText(QStringLiteral("SELECT Bezeichnung, Barcode, ArtikelNr, VPreis, Art FROM bauteilvariante WHERE ID=:V"));
    r->ParamByName(QStringLiteral("V"))->SetValue(v);
    r->Open();
    // If no row has this ID, the link stays set while the texts become empty and the price and Art
    // become 0.
    const bool has = !r->IsEmpty();
    auto text = [&](int i) { return has ? r->Fields(i)->AsString() : QString(); };
    d->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(text(0));
    d->FieldByName(QStringLiteral("Barcode"))->SetAsString(text(1));
    d->FieldByName(QStringLiteral("ArtikelNr"))->SetAsString(text(2));
    d->FieldByName(QStringLiteral("VPreis"))->SetAsFloat(has ? r->Fields(3)->AsFloat() : 0.0);
    d->FieldByName(QStringLiteral("Art"))->SetAsInteger(has ? r->Fields(4)->AsInteger() : 0);
    // The text lambda reads from this query, so it is closed only after the last field has been
    // copied.
    r->Close();
    // Has to follow the write of VPreis, which enters the line sum.
    CalcKostenPosSumme(d);
    // A variant without a name of its own takes the name of the part.
    if (d->FieldByName(QStringLiteral("Bezeichnung"))->AsString().isEmpty()) d->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(partName);
}

// Takes over only the variant's price and leaves the texts alone, unlike KostPosSetVariant.
// Returns true only if the price changed; the record is then in edit mode and still has to be
// posted.
bool KostPosPriceFromVariant(TDataSet* d, TZConnection* c)
{
    if (!d || !d->Active() || d->IsEmpty() || AppContext().ReadOnlyMode || d->ReadOnly()) return false;
    const qint64 part = IntOf(d, "Bauteil_ID"), variant = IntOf(d, "BauteilVariante_ID");
    if (part == 0 || variant == 0) return false;
    auto r = CreateROQuery(c);
    r->SQL.SetText(QStringLiteral("SELECT ID, VPreis FROM bauteilvariante WHERE ID=:V"));
    r->ParamByName(QStringLiteral("V"))->SetValue(variant);
    r->Open();
    if (r->IsEmpty()) return false;
    // The price as text with either decimal separator; no number counts as 0.
    QString text = r->Fields(1)->AsString().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double price = text.toDouble(&ok);
    if (!ok) price = 0;
    r->Close();
    TField* vp = d->FieldByName(QStringLiteral("VPreis"));
    // Compared before EnsureEdit, so a position whose price already matches is not put into edit
    // mode. An empty price counts as 0 here.
    if ((vp->IsNull() ? 0.0 : vp->AsFloat()) == price) return false;
    TRACE(d->Name == QLatin1String("qPGKostPos") ? QStringLiteral("TfrmMain.spPGKPVPreisClick") : QStringLiteral("TfrmMain.spPKPVPreisClick"));
    EnsureEdit(d);
    vp->SetAsFloat(price);
    CalcKostenPosSumme(d);
    return true;
}

// ---- the lists --------------------------------------------------------------

TKostList::TKostList(const TProjTwin& twin, TZConnection* connection, std::function<qint64()> ownerId, QObject* parent)
    : QObject(parent), Twin(twin), Conn(connection),
      q(std::make_unique<TZQuery>(twin.Typ == 1 ? QStringLiteral("qPGKost") : QStringLiteral("qPKost"))),
      qPos(std::make_unique<TZQuery>(twin.Typ == 1 ? QStringLiteral("qPGKostPos") : QStringLiteral("qPKostPos"))),
      ownerId_(std::move(ownerId))
{
    q->Connection = connection;
    // Its saves carry the total that every station's position change writes
    // from the database's own sum.
    q->CheckChangedElsewhere = false;
    qPos->Connection = connection;
    // Only the handlers are installed here; both datasets stay closed until DoOpen runs.
    Bind();
    BindPos();
}

TKostList::~TKostList()
{
    // posTx_ is the only marker of an open position transaction and goes away with the object, so
    // the transaction has to end first.
    RollbackPosTx();
}

// The rest of the class treats a value below 1 as "no saved cost".
qint64 TKostList::CostID() const { return IntOf(q.get(), "ID"); }

// Reloads the costs of the current owner and returns to the cost that was selected before. With no
// valid owner both datasets end up closed, and the callbacks still run.
void TKostList::DoOpen()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("DoOpenPGKosten") : QStringLiteral("DoOpenKosten"));
    qint64 last = 0;
    if (q->Active()) {
        // Read before Close, after which there is no current row to ask.
        last = CostID();
        q->Close();
    }
    q->SQL.SetText(QStringLiteral("SELECT * FROM kosten\n WHERE Projekt_ID=:P\n ORDER BY Bezeichnung"));
    const qint64 owner = OwnerID();
    q->ParamByName(QStringLiteral("P"))->SetValue(owner);
    if (owner > 0) {
        // Keeps bound controls from following the cursor during opening and locating. Both the
        // normal and the exception path must enable them again.
        q->DisableControls();
        try {
            q->Open();
            if (last > 0) q->Locate(QStringLiteral("ID"), last);
        } catch (...) {
            q->EnableControls();
            throw;
        }
        q->EnableControls();
    }
    // Forced, because the positions may have changed even if the same cost is selected again.
    PosDoOpen(true);
    if (AfterDoOpen) AfterDoOpen();
    if (AfterChange) AfterChange();
}

// Brings the positions in line with the current cost. Unless forced, it returns at once if the
// cost is the same and the dataset is open or closed as it should be. Posting cost 7 while its
// positions are shown therefore reloads nothing and keeps the cursor.
void TKostList::PosDoOpen(bool force)
{
    const qint64 cost = CostID();
    if (!force && cost == posCost_ && qPos->Active() == (cost > 0)) return;
    posCost_ = cost;
    // Also read before Close. It restores the row when the same cost is reloaded; after a change
    // of cost the ID matches no row.
    const qint64 keep = IntOf(qPos.get(), "ID");
    qPos->Close();
    if (cost > 0) {
        // The LEFT JOIN keeps positions without a variant, whose L columns are then null. Those
        // columns show the stock's current values beside the position's own copies.
        qPos->SQL.SetText(QStringLiteral(
            "SELECT p.*, \n l.ArtikelNr As LArtikelNr, l.ArtikelNr2 As LArtikelNr2, l.Barcode AS LBarcode, l.Art AS LArt,\n"
            " l.ZNummer As LZNummer, l.ZHersteller As LZHersteller, l.ZULand As LZULand, l.ZURegion As LZURegion\n"
            " FROM kostenpos p\n LEFT JOIN bauteilvariante l ON (l.ID=p.BauteilVariante_ID)\n WHERE p.Kosten_ID=:K\n"
            "ORDER BY Nr, Bezeichnung"));
        qPos->ParamByName(QStringLiteral("K"))->SetValue(cost);
        qPos->Open();
        if (keep > 0) qPos->Locate(QStringLiteral("ID"), keep);
    }
    if (AfterPosChange) AfterPosChange();
}

// Recalculates the total of the current cost from its saved positions and stores it in GPreis. An
// unchanged total is not written, which saves a post and the checks in BeforePost.
void TKostList::WriteTotal()
{
    TDataSet* c = q.get();
    if (!c->Active() || c->IsEmpty() || CostID() <= 0) return;
    TField* g = c->FieldByName(QStringLiteral("GPreis"));
    // Rabatt comes from the dataset, so a discount typed but not yet saved already counts.
    const double sum = KostenSumme(Conn, CostID(), c->FieldByName(QStringLiteral("Rabatt"))->Value());
    // An empty total stands for 0.
    if (sum == (g->IsNull() ? 0.0 : g->AsFloat())) return;
    // If the user is editing the cost, the total is only placed in the record and saved with the
    // user's own post. Otherwise the edit is opened and posted here.
    const bool here = !c->IsEditing();
    if (here) c->Edit();
    WriteReadOnly(g, sum);
    if (here) c->Post();
}

// A transaction left over from an earlier attempt is rolled back first, so at most one is open.
// The flag is set after the start, so a failed start leaves it false.
void TKostList::BeginPosTx()
{
    RollbackPosTx();
    Conn->StartTransaction();
    posTx_ = true;
}

// Does nothing without an open position transaction. The flag is cleared before the call, so a
// commit that throws is not followed by another attempt to end the transaction.
void TKostList::CommitPosTx()
{
    if (!posTx_) return;
    posTx_ = false;
    Conn->Commit();
}

// Does nothing when no position transaction is open, which lets the handlers, the destructor and
// BeginPosTx call it without asking.
void TKostList::RollbackPosTx()
{
    if (!posTx_) return;
    posTx_ = false;
    Conn->Rollback();
}

void TKostList::Bind()
{
    TZQuery* ds = q.get();
    ds->BeforeOpen = qryBeforeOpen;
    ds->BeforeClose = qryBeforeClose;
    ds->BeforeRefresh = qryBeforeRefresh;
    ds->BeforeCancel = qryBeforeCancel;
    // A cost needs an owner for its Projekt_ID, so the insert is stopped if there is none.
    ds->BeforeInsert = [this](TDataSet*) {
        if (OwnerID() < 1) Abort();
    };
    // Projekt_ID and Status are made read-only in AfterOpen, hence the detour through
    // WriteReadOnly.
    ds->OnNewRecord = [this](TDataSet* d) {
        WriteReadOnly(d->FieldByName(QStringLiteral("Projekt_ID")), OwnerID());
        WriteReadOnly(d->FieldByName(QStringLiteral("Status")), 0);
        d->FieldByName(QStringLiteral("DAngebot"))->SetValue(QDate::currentDate());
    };
    ds->BeforePost = [this](TDataSet* d) {
        TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.qPGKostBeforePost") : QStringLiteral("TfrmMain.qPKostBeforePost"));
        qryBeforePost(d);
        WriteReadOnly(d->FieldByName(QStringLiteral("Projekt_ID")), OwnerID());
        // The name is unique among the costs of one owner.
        auto r = CreateROQuery(Conn);
        r->SQL.SetText(QStringLiteral("SELECT COUNT(ID) FROM kosten WHERE Bezeichnung= :Bez AND Projekt_ID=:P\n AND ID<>:ID"));
        r->ParamByName(QStringLiteral("Bez"))->SetValue(d->FieldByName(QStringLiteral("Bezeichnung"))->AsString());
        r->ParamByName(QStringLiteral("P"))->SetValue(OwnerID());
        // An existing row leaves itself out, otherwise saving it under its own name would count as
        // a duplicate. A new row has no ID yet and compares against 0.
        r->ParamByName(QStringLiteral("ID"))->SetValue(d->State() == dsInsert ? 0 : IntOf(d, "ID"));
        r->Open();
        const bool exists = r->Fields(0)->AsLargeInt() > 0;
        r->Close();
        if (exists) {
            MessageDlg(TabCaption,
                       LangConstTextOr(174, QStringLiteral("Bezeichnung existiert bereits. Gleiche Bezeichnungen sind nicht erlaubt.")),
                       mtWarning, mbOK);
            ErrMsgClear();
            Abort();
        }
    };
    // The cascade is looked up by dataset name, so the names given in the constructor have to
    // match those StandardCascade knows.
    ds->BeforeDelete = [](TDataSet* d) {
        // Positions, and the links of history entries and single devices, in one transaction.
        qryBeforeDeleteCascade(d, *StandardCascade(d->Name));
    };
    // Positions follow a cost whose key changed (a new row, a deleted one);
    // posting the total from a position's own post reopens nothing.
    auto after = [this](TDataSet*) {
        PosDoOpen();
        if (AfterCostWrite) AfterCostWrite();
        if (AfterChange) AfterChange();
    };
    ds->AfterPost = after;
    ds->AfterCancel = after;
    ds->AfterDelete = after;
    ds->AfterScroll = [this](TDataSet*) { PosDoOpen(); };
    // Sets up the fields each time the dataset opens. Columns are looked up with FindField, and
    // one that is absent is skipped. Hidden fields stay usable from code.
    ds->AfterOpen = [](TDataSet* d) {
        for (const char* h : {"Projekt_ID", "Foto_ID", "Handbuch", "IDGUID", "IDGUIDT", "Geloescht", "Beschreibung"})
            if (TField* f = d->FindField(QLatin1String(h))) f->SetVisible(false);
        // GPreis is locked because it is calculated: WriteTotal would replace a typed value at the
        // next change of a position.
        for (const char* r : {"ID", "Projekt_ID", "Foto_ID", "Status", "GPreis", "AendDatum", "IDGUID", "IDGUIDT"})
            if (TField* f = d->FindField(QLatin1String(r))) f->SetReadOnly(true);
        const std::pair<const char*, const char*> labels[] = {
            {"Adr_ID", "Adresse"},    {"AdrK_ID", "Kontakt"},      {"GPreis", "G-Preis"}, {"Auftrag", "Auftrag-Nr"},
            {"Bestellnr", "Bestell-Nr"}, {"DAngebot", "Angebot"}, {"DGueltig", "Gültig bis"}, {"DLief", "Lieferung"},
            {"DAbnahme", "Abnahme"}};
        for (const auto& [n, l] : labels)
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayLabel(QString::fromUtf8(l));
        // The index advances only for fields that exist, so an absent column leaves no gap in the
        // order.
        int at = 0;
        for (const char* n : {"Bezeichnung", "Status", "Auftrag", "Bestellnr", "GPreis", "Rabatt", "DAngebot", "DGueltig", "DLief",
                              "DAbnahme", "Adr_ID", "AdrK_ID", "Info"})
            if (TField* f = d->FindField(QLatin1String(n))) d->MoveField(f, at++);
        if (TField* f = d->FindField(QStringLiteral("Bezeichnung"))) f->SetDisplayWidth(28);
        if (TField* f = d->FindField(QStringLiteral("Status"))) {
            f->SetAlignment(TAlignment::taLeftJustify);
            f->SetDisplayWidth(std::max(f->DisplayWidth(), 18));  // "Angebot gesendet" in full
        }
        if (TField* f = d->FindField(QStringLiteral("GPreis"))) f->DisplayFormat = QStringLiteral("0.00###");
        if (TField* f = d->FindField(QStringLiteral("Rabatt"))) f->EditFormat = QStringLiteral("0.0##");
        for (const char* n : {"DAngebot", "DGueltig", "DLief", "DAbnahme"})
            if (TField* f = d->FindField(QLatin1String(n))) f->DisplayFormat = QStringLiteral("dd.mm.yy");
    };
}

void TKostList::BindPos()
{
    TZQuery* ds = qPos.get();
    ds->BeforeOpen = qryBeforeOpen;
    ds->BeforeClose = qryBeforeClose;
    ds->BeforeRefresh = qryBeforeRefresh;
    ds->BeforeCancel = qryBeforeCancel;
    ds->BeforeInsert = [this](TDataSet*) {
        // Positions belong to a saved cost.
        if (CostID() < 1) Abort();
    };
    ds->OnNewRecord = [this](TDataSet* d) {
        WriteReadOnly(d->FieldByName(QStringLiteral("Projekt_ID")), OwnerID());
        WriteReadOnly(d->FieldByName(QStringLiteral("Kosten_ID")), CostID());
        WriteReadOnly(d->FieldByName(QStringLiteral("Status")), 0);
        d->FieldByName(QStringLiteral("Menge"))->SetAsInteger(1);
        // Remembered so that BeforePost can tell an untouched proposal from a number the user
        // typed.
        proposedNr_ = NextKostenPosNr(Conn, CostID());
        d->FieldByName(QStringLiteral("Nr"))->SetAsInteger(proposedNr_);
    };
    ds->BeforePost = [this](TDataSet* d) {
        TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.qPGKostPosBeforePost") : QStringLiteral("TfrmMain.qPKostPosBeforePost"));
        // The name check and its message come before the transaction starts, so the cost row is
        // not locked while the user reads.
        if (d->FieldByName(QStringLiteral("Bezeichnung"))->AsString().trimmed().isEmpty()) {
            if (NameMissing) NameMissing();
            MessageDlg(LangConstTextOr(27, QStringLiteral("Bitte Bezeichnung eingeben!")), mtWarning, mbOK);
            ErrMsgClear();
            Abort();
        }
        qryBeforePost(d);
        const qint64 cost = CostID();
        if (cost < 1) Abort();
        WriteReadOnly(d->FieldByName(QStringLiteral("Projekt_ID")), OwnerID());
        WriteReadOnly(d->FieldByName(QStringLiteral("Kosten_ID")), cost);
        // Calculated again just before saving, because the cost's total is the sum of the stored
        // VPSum values.
        CalcKostenPosSumme(d);
        // The position, its number and the cost's new total land together. The
        // cost row is locked first, so a second workstation adding to the same
        // cost waits and then sees this number as taken.
        BeginPosTx();
        try {
            // Setting the column to itself changes no data; the statement is there for the row
            // lock.
            Conn->ExecuteDirect(QStringLiteral("UPDATE kosten SET Projekt_ID=Projekt_ID WHERE ID=?"), {cost});
            TField* nr = d->FieldByName(QStringLiteral("Nr"));
            // A number the user typed stays; the proposed one is taken again under the lock.
            if (d->State() == dsInsert && !nr->IsNull() && nr->AsLargeInt() == proposedNr_) {
                // If two workstations both propose 4, the first saves 4, and the second then finds
                // 4 as the maximum and takes 5. A lower result, after a deletion elsewhere, leaves
                // the proposal as it is.
                const qint64 next = NextKostenPosNr(Conn, cost);
                if (next > proposedNr_) nr->SetAsInteger(next);
            }
        } catch (...) {
            // The exception ends the post before AfterPost could commit, so the transaction has to
            // be closed here.
            RollbackPosTx();
            throw;
        }
    };
    // Releases the lock on the cost row when the database refuses the position, so others need not
    // wait while the user corrects it. The next attempt passes through BeforePost and opens a new
    // transaction.
    ds->OnPostError = [this](TDataSet*, const EDatabaseError&, TDataAction&) { RollbackPosTx(); };
    ds->BeforeDelete = [](TDataSet* d) { qryBeforeDeleteCascade(d, PosCascade()); };
    // The total is written before the commit, so position and total become visible to others
    // together. AfterPosChange follows the commit and therefore finds saved data.
    ds->AfterPost = [this](TDataSet*) {
        try {
            WriteTotal();
        } catch (...) {
            RollbackPosTx();
            throw;
        }
        CommitPosTx();
        if (AfterPosChange) AfterPosChange();
    };
    // The row is already gone at this point, so the new sum no longer contains it.
    ds->AfterDelete = [this](TDataSet*) {
        WriteTotal();
        if (AfterPosChange) AfterPosChange();
    };
    // A cancel after a failed post may find the transaction still open; otherwise the rollback
    // does nothing.
    ds->AfterCancel = [this](TDataSet*) {
        RollbackPosTx();
        if (AfterPosChange) AfterPosChange();
    };
    ds->AfterOpen = [this](TDataSet* d) {
        for (const char* h : {"Projekt_ID", "Kosten_ID", "ProjektPos_ID", "Foto_ID", "Beschreibung", "DLief", "Handbuch", "Info",
                              "Art", "AendDatum", "LArtikelNr2", "LZNummer", "LZHersteller", "LZULand", "LZURegion", "IDGUID",
                              "IDGUIDT", "Geloescht"})
            if (TField* f = d->FindField(QLatin1String(h))) f->SetVisible(false);
        // The L columns come from the joined variant and not from the position, so they are for
        // display only. VPSum is locked because it is calculated.
        for (const char* r : {"ID", "Projekt_ID", "Kosten_ID", "Foto_ID", "Status", "VPSum", "AendDatum", "LArtikelNr", "LBarcode",
                              "LArt", "LArtikelNr2", "LZNummer", "LZHersteller", "LZULand", "LZURegion", "IDGUID", "IDGUIDT"})
            if (TField* f = d->FindField(QLatin1String(r))) f->SetReadOnly(true);
        const std::pair<const char*, const char*> labels[] = {
            {"ProjektPos_ID", "ProjektPos"}, {"Bauteil_ID", "Bauteil"}, {"BauteilVariante_ID", "BauteilVariante"},
            {"LArtikelNr", "Lager ArtikelNr"}, {"LBarcode", "Lager Barcode"}, {"LArt", "Lager Art"},
            {"LArtikelNr2", "Lager ArtikelNr 2"}, {"LZNummer", "LZollNummer"}, {"LZHersteller", "LZollHersteller"},
            {"LZULand", "LZollUrsprungsLand"}, {"LZURegion", "LZollUrsprungsRegion"}};
        for (const auto& [n, l] : labels)
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayLabel(QString::fromUtf8(l));
        int at = 0;
        for (const char* n : {"Nr", "Bezeichnung", "Status", "Menge", "VPreis", "Rabatt", "VPSum", "ArtikelNr", "Barcode", "Termin"})
            if (TField* f = d->FindField(QLatin1String(n))) d->MoveField(f, at++);
        if (TField* f = d->FindField(QStringLiteral("Bezeichnung"))) f->SetDisplayWidth(28);
        if (TField* f = d->FindField(QStringLiteral("Nr"))) f->SetDisplayWidth(4);
        if (TField* f = d->FindField(QStringLiteral("Status"))) f->SetAlignment(TAlignment::taLeftJustify);
        if (TField* f = d->FindField(QStringLiteral("Menge"))) f->DisplayFormat = QStringLiteral("0.####");
        for (const char* n : {"VPreis", "VPSum"})
            if (TField* f = d->FindField(QLatin1String(n))) f->DisplayFormat = QStringLiteral("0.00###");
        if (TField* f = d->FindField(QStringLiteral("Rabatt"))) f->EditFormat = QStringLiteral("0.0##");
        for (const char* n : {"Termin", "DLief"})
            if (TField* f = d->FindField(QLatin1String(n))) f->DisplayFormat = QStringLiteral("dd.mm.yy");
        // The line sum follows quantity, price and discount while they are typed.
        for (const char* n : {"Menge", "VPreis", "Rabatt"})
            if (TField* f = d->FindField(QLatin1String(n))) f->OnChange = [this](TField*) { CalcKostenPosSumme(qPos.get()); };
    };
}

// ---- commands of the export menu --------------------------------------------

void TKostList::RenumberPositions()
{
    TRACE(QStringLiteral("TfrmMain.mnPKPNrClick"));
    TDataSet* d = qPos.get();
    if (!d->Active() || d->IsEmpty() || AppContext().ReadOnlyMode || d->ReadOnly()) return;
    // Settles an edit still open before the loop moves the cursor.
    d->CheckBrowseMode();
    const qint64 keep = IntOf(d, "ID");
    // The IDs are collected first and the rows then found by ID, so posting inside the loop cannot
    // disturb the walk.
    QList<qint64> ids;
    d->DisableControls();
    try {
        for (d->First(); !d->Eof(); d->Next()) ids << IntOf(d, "ID");
        TTransactionGuard tx(Conn);
        for (int i = 0; i < ids.size(); ++i) {
            if (!d->Locate(QStringLiteral("ID"), ids[i])) continue;
            TField* nr = d->FieldByName(QStringLiteral("Nr"));
            // Rows that already have the right number are not posted. Numbers 2, 2, 7 become 1, 2,
            // 3, and the middle row stays untouched.
            if (!nr->IsNull() && nr->AsLargeInt() == i + 1) continue;
            d->Edit();
            nr->SetAsInteger(i + 1);
            d->Post();
        }
        tx.Commit();
    } catch (...) {
        d->EnableControls();
        throw;
    }
    d->EnableControls();
    // Needs the force flag, since the cost is unchanged and PosDoOpen would otherwise return at
    // once. The reload sorts the rows by their new numbers.
    PosDoOpen(true);
    qPos->Locate(QStringLiteral("ID"), keep);
}

// Sets the price of each position with a linked variant to the variant's current price and
// recalculates its line sum. Positions whose price already matches are not posted.
void TKostList::RefreshPositionPrices()
{
    TRACE(QStringLiteral("mnPKPVPreisClick(") + qPos->Name + QLatin1Char(')'));
    TDataSet* d = qPos.get();
    if (!d->Active() || d->IsEmpty() || AppContext().ReadOnlyMode || d->ReadOnly()) return;
    d->CheckBrowseMode();
    const qint64 keep = IntOf(d, "ID");
    QList<qint64> ids;
    d->DisableControls();
    try {
        // Only positions linked to both a part and a variant are collected; freely entered ones
        // keep their price.
        for (d->First(); !d->Eof(); d->Next())
            if (IntOf(d, "BauteilVariante_ID") > 0 && IntOf(d, "Bauteil_ID") > 0) ids << IntOf(d, "ID");
        auto r = CreateROQuery(Conn);
        r->SQL.SetText(QStringLiteral("SELECT ID, VPreis FROM bauteilvariante WHERE ID=:V"));
        TTransactionGuard tx(Conn);
        for (qint64 id : ids) {
            if (!d->Locate(QStringLiteral("ID"), id)) continue;
            // One query serves all rows, so it is closed before it gets the next variant's ID.
            r->Close();
            r->ParamByName(QStringLiteral("V"))->SetValue(IntOf(d, "BauteilVariante_ID"));
            r->Open();
            // If the variant no longer exists, the position keeps its price. An existing variant
            // without a price sets it to 0.
            if (r->IsEmpty()) continue;
            const double price = r->Fields(1)->IsNull() ? 0.0 : r->Fields(1)->AsFloat();
            TField* vp = d->FieldByName(QStringLiteral("VPreis"));
            // A position without a price is written even if the variant's price is 0, so it ends
            // up with 0 and not null.
            if (!vp->IsNull() && vp->AsFloat() == price) continue;
            d->Edit();
            vp->SetAsFloat(price);
            CalcKostenPosSumme(d);
            d->Post();
        }
        tx.Commit();
    } catch (...) {
        d->EnableControls();
        throw;
    }
    d->EnableControls();
    // No reload is needed here, because the sort order depends on Nr and Bezeichnung and not on
    // the price.
    qPos->Locate(QStringLiteral("ID"), keep);
}

// Copies the rows of pp into the current cost. Unless single is set, a row whose variant, or whose
// part without a variant, is already present adds its quantity to that position. Two rows with 3
// and 2 of the same variant give one position with 5, but two positions if single is set.
void TKostList::TakeProjectPositions(TDataSet* pp, bool single)
{
    TRACE(QStringLiteral("TfrmMain.mnPKPProjPosClick"));
    TDataSet* c = qPos.get();
    if (!pp || !pp->Active() || pp->IsEmpty() || !c->Active() || CostID() < 1) return;
    if (AppContext().ReadOnlyMode || c->ReadOnly()) return;
    c->CheckBrowseMode();
    pp->CheckBrowseMode();
    auto var = CreateROQuery(Conn);
    var->SQL.SetText(QStringLiteral("SELECT VPreis, ArtikelNr, Barcode, Handbuch FROM bauteilvariante WHERE ID=:V"));
    // Returns a null value for an absent or empty field. Together with set, which ignores null,
    // this keeps missing source data from erasing what the position holds.
    auto val = [pp](const char* n) -> QVariant {
        TField* f = pp->FindField(QLatin1String(n));
        return f && !f->IsNull() ? f->Value() : QVariant();
    };
    auto isNull = [c](const char* n) { return c->FieldByName(QLatin1String(n))->IsNull(); };
    auto set = [c](const char* n, const QVariant& v) {
        if (!v.isNull()) c->FieldByName(QLatin1String(n))->SetValue(v);
    };
    TTransactionGuard tx(Conn);
    pp->DisableControls();
    try {
        for (pp->First(); !pp->Eof(); pp->Next()) {
            const qint64 variant = IntOf(pp, "BauteilVariante_ID"), part = IntOf(pp, "Bauteil_ID");
            bool found = false;
            if (!single && variant > 0) {
                found = c->Locate(QStringLiteral("BauteilVariante_ID"), variant);
            } else if (!single && part > 0) {
                // Walked by hand because a match needs the same part and no variant. Without the
                // second condition, a row with no variant could be added to a position for a
                // specific one.
                for (c->First(); !c->Eof(); c->Next())
                    if (IntOf(c, "Bauteil_ID") == part && IntOf(c, "BauteilVariante_ID") == 0) {
                        found = true;
                        break;
                    }
            }
            if (found) c->Edit();
            else c->Append();
            const QVariant menge = val("Menge");
            if (!menge.isNull()) {
                TField* m = c->FieldByName(QStringLiteral("Menge"));
                // Only a merge adds up; an empty quantity in the existing position counts as 0.
                if (found) m->SetAsFloat((m->IsNull() ? 0.0 : m->AsFloat()) + menge.toDouble());
                else m->SetValue(menge);
            }
            // A merged position keeps the link it already has, since it now stands for more than
            // one project row.
            if (!found) set("ProjektPos_ID", val("ID"));
            set("VPreis", val("EPreis"));
            if (isNull("Bezeichnung")) set("Bezeichnung", val("Bezeichnung"));
            for (const char* alt : {"Symbol", "Wert", "Gehause"})
                if (c->FieldByName(QStringLiteral("Bezeichnung"))->AsString().trimmed().isEmpty() && !val(alt).isNull())
                    c->FieldByName(QStringLiteral("Bezeichnung"))->SetValue(val(alt));
            if (isNull("Beschreibung")) set("Beschreibung", val("Bemerkung"));
            for (const char* n : {"ArtikelNr", "Barcode", "Handbuch"})
                if (isNull(n)) set(n, val(n));
            if (part > 0) {
                c->FieldByName(QStringLiteral("Bauteil_ID"))->SetValue(part);
                if (variant > 0) {
                    c->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetValue(variant);
                    var->Close();
                    var->ParamByName(QStringLiteral("V"))->SetValue(variant);
                    var->Open();
                    // The variant's price, if it has one, replaces the EPreis set above. Article
                    // number, barcode and Handbuch only fill gaps.
                    if (!var->IsEmpty()) {
                        if (!var->Fields(0)->IsNull()) c->FieldByName(QStringLiteral("VPreis"))->SetValue(var->Fields(0)->Value());
                        for (int i : {1, 2})
                            if (isNull(i == 1 ? "ArtikelNr" : "Barcode") && !var->Fields(i)->IsNull())
                                c->FieldByName(QLatin1String(i == 1 ? "ArtikelNr" : "Barcode"))->SetValue(var->Fields(i)->Value());
                        if (c->FieldByName(QStringLiteral("Handbuch"))->AsString().isEmpty() && !var->Fields(3)->IsNull())
                            c->FieldByName(QStringLiteral("Handbuch"))->SetValue(var->Fields(3)->Value());
                    }
                }
            }
            // BeforePost refuses a blank name with a message and an Abort, which would end the
            // whole copy. Such a row is dropped here and the loop goes on.
            if (c->FieldByName(QStringLiteral("Bezeichnung"))->AsString().trimmed().isEmpty()) {
                auto cancel = c->BeforeCancel;
                // Taken off for this one Cancel, because the code and not the user discards the
                // record. It is put back at once so later cancels run it again.
                c->BeforeCancel = nullptr;
                c->Cancel();
                c->BeforeCancel = cancel;
            } else {
                c->Post();
            }
        }
    } catch (...) {
        // A failed Post can leave the record in edit mode, so it is discarded before the exception
        // moves on.
        if (c->IsEditing()) {
            auto cancel = c->BeforeCancel;
            c->BeforeCancel = nullptr;
            c->Cancel();
            c->BeforeCancel = cancel;
        }
        pp->EnableControls();
        throw;
    }
    pp->EnableControls();
    // Reached only after the loop has ended without an exception; the error path leaves without
    // calling Commit.
    tx.Commit();
}
