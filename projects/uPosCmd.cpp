/*
 * Changes part data on many positions of one owner and finds the rows such a command may apply to.
 * PosLikeWithoutPart and PosShownIds only gather IDs; PosCopyItemVal and PosSetPartAll first
 * collect the values to hand out and then pass a change callback to WriteThroughVersionRule. That
 * helper alone edits and posts, so its owner, history and version checks hold for both commands.
 * It works on its own query, not on the cursor of the shown list.
 */
#include "projects/uPosCmd.h"

#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "orders/uBestell.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "projects/uProjList.h"

#include <QSet>
#include <functional>

namespace {

using projrow::IntOf;

// A null dataset, a closed or empty list, an unknown field and a null value all read as empty
// text, so callers need only one test.
QString TextOf(TDataSet* ds, const char* field)
{
    TField* f = ds && ds->Active() && !ds->IsEmpty() ? ds->FindField(QLatin1String(field)) : nullptr;
    return f && !f->IsNull() ? f->AsString() : QString();
}

QVariant ValueOf(TDataSet* ds, const char* field)
{
    TField* f = ds->FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->Value() : QVariant();
}

// An invalid or null value clears the field, so a null in the source stays null in the target
// instead of turning into 0 or empty text.
void Put(TDataSet* ds, const char* field, const QVariant& v)
{
    TField* f = ds->FieldByName(QLatin1String(field));
    if (!v.isValid() || v.isNull()) f->Clear();
    else f->SetValue(v);
}

// Writes the owner's rows of `ids` through the version rule, in one transaction.
int WriteThroughVersionRule(TPosList* list, const QList<qint64>& ids, const std::function<void(TDataSet*)>& change)
{
    const qint64 owner = list->OwnerID();
    if (ids.isEmpty() || owner <= 0 || list->OwnerFrozen()) return 0;
    TZConnection* c = list->Owner->Conn;
    const QSet<qint64> wanted(ids.begin(), ids.end());
    auto q = CreateQuery(c);
    // The rows of the owner are read and then filtered by ID, so an ID belonging to another owner
    // is passed over without effect. Rows are written in ID order, whatever the order of the list
    // passed in.
    q->SQL.SetText(QStringLiteral("SELECT * FROM projektpos WHERE Projekt_ID=:P ORDER BY ID"));
    q->ParamByName(QStringLiteral("P"))->SetValue(owner);
    q->Open();
    int written = 0;
    TTransactionGuard tx(c);
    for (q->First(); !q->Eof(); q->Next()) {
        if (!wanted.contains(IntOf(q.get(), "ID"))) continue;
        // A stored state or a deleted row is history: it never changes here.
        if (IntOf(q.get(), "ID_ID_Version") > 0 || IntOf(q.get(), "Geloescht") == 1) continue;
        q->Edit();
        change(q.get());
        // The copy sits between the change and Post: the row is edited, but the table still holds
        // the old state that the copy is to keep.
        if (PosNeedsVersionCopy(q.get())) PosCopyVersion(q.get());
        q->Post();
        ++written;
    }
    tx.Commit();
    return written;
}

}  // namespace

QList<qint64> PosLikeWithoutPart(TPosList* list)
{
    TDataSet* cur = list->q.get();
    const qint64 owner = list->OwnerID();
    const QString wert = TextOf(cur, "Wert"), gehause = TextOf(cur, "Gehause");
    // An empty Wert or Gehause would match positions that merely lack the same entry, so such a
    // position has no like ones.
    if (owner <= 0 || list->OwnerFrozen() || IntOf(cur, "Bauteil_ID") == 0 || wert.isEmpty() || gehause.isEmpty()) return {};
    auto r = CreateROQuery(list->Owner->Conn);
    // Null and 0 both count as no part, no variant and open state, hence the paired tests.
    r->SQL.SetText(QStringLiteral("SELECT ID FROM projektpos WHERE Projekt_ID=:P\n"
                                  " AND ID<>:ID\n"
                                  " AND (Bauteil_ID=0 OR Bauteil_ID IS NULL)\n"
                                  " AND (BauteilVariante_ID=0 OR BauteilVariante_ID IS NULL)\n"
                                  " AND Wert= :Wert\n"
                                  " AND Gehause= :Gehause\n"
                                  " AND (ID_ID_Version IS NULL OR ID_ID_Version=0)\n"
                                  " AND (Geloescht IS NULL OR Geloescht<>1)\n"
                                  "ORDER BY ID"));
    r->ParamByName(QStringLiteral("P"))->SetValue(owner);
    r->ParamByName(QStringLiteral("ID"))->SetValue(IntOf(cur, "ID"));
    r->ParamByName(QStringLiteral("Wert"))->SetValue(wert);
    r->ParamByName(QStringLiteral("Gehause"))->SetValue(gehause);
    r->Open();
    QList<qint64> ids;
    for (r->First(); !r->Eof(); r->Next()) ids << r->Fields(0)->AsLargeInt();
    return ids;
}

int PosCopyItemVal(TPosList* list, const QList<qint64>& rows)
{
    TRACE(QStringLiteral("CheckPosBauteil"));
    TDataSet* cur = list->q.get();
    if (!cur->Active() || cur->IsEmpty() || IntOf(cur, "Bauteil_ID") == 0) return 0;
    const QString name = TextOf(cur, "Bezeichnung");
    struct TFrom {
        const char* field;
        QVariant value;
    };
    // Read before any write, nulls included: a field empty in the current position is cleared in
    // the target rows too.
    QList<TFrom> from;
    for (const char* f : {"Bauteil_ID", "BauteilVariante_ID", "EPreis", "SMD", "Barcode", "ArtikelNr", "Art"})
        from.append({f, ValueOf(cur, f)});
    return WriteThroughVersionRule(list, rows, [&](TDataSet* q) {
        if (q->FieldByName(QStringLiteral("Bezeichnung"))->AsString().isEmpty()) Put(q, "Bezeichnung", name);
        for (const TFrom& f : from) Put(q, f.field, f.value);
        CalcPreisSumme(q->FieldByName(QStringLiteral("EPreis")), q->FieldByName(QStringLiteral("Menge")), nullptr,
                       q->FieldByName(QStringLiteral("GPreis")));
    });
}

int PosSetPartAll(TPosList* list, const QList<qint64>& rows, qint64 partId, qint64 variantId)
{
    TRACE(QStringLiteral("TfrmMain.mnPPSetBauteilClick"));
    if (partId <= 0) return 0;
    TZConnection* c = list->Owner->Conn;
    auto part = CreateROQuery(c);
    part->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM bauteil WHERE ID=:B"));
    part->ParamByName(QStringLiteral("B"))->SetValue(partId);
    part->Open();
    if (part->IsEmpty()) return 0;
    const QString partName = part->Fields(0)->AsString();
    // The variant's own columns and its package name, read once for every row.
    bool hasVariant = false;
    QVariant smd, barcode, artikelNr, ePreis, art, gehause;
    if (variantId > 0) {
        auto v = CreateROQuery(c);
        v->SQL.SetText(QStringLiteral("SELECT v.SMD, v.Gehause_ID, v.Barcode, v.ArtikelNr, v.EPreis, v.Art, g.Bezeichnung AS GBez\n"
                                      "FROM bauteilvariante v LEFT JOIN gehause g ON (g.ID = v.Gehause_ID)\n"
                                      "WHERE v.ID=:V AND v.Bauteil_ID=:B"));
        v->ParamByName(QStringLiteral("V"))->SetValue(variantId);
        v->ParamByName(QStringLiteral("B"))->SetValue(partId);
        v->Open();
        if (v->IsEmpty()) return 0;  // a variant of another part would mix two parts
        hasVariant = true;
        smd = ValueOf(v.get(), "SMD");
        barcode = ValueOf(v.get(), "Barcode");
        artikelNr = ValueOf(v.get(), "ArtikelNr");
        ePreis = ValueOf(v.get(), "EPreis");
        art = ValueOf(v.get(), "Art");
        // Without a package the value stays invalid, and the test further down then leaves the
        // row's Gehause text alone.
        if (IntOf(v.get(), "Gehause_ID") > 0) gehause = ValueOf(v.get(), "GBez");
    }
    return WriteThroughVersionRule(list, rows, [&](TDataSet* q) {
        // The part goes in before the variant's columns, so the variant's values are the ones left
        // where both write the same field.
        PosSetPart(q, partId, partName, false);
        if (!hasVariant) {
            // Clearing removes a variant of the former part, which would not belong to the new
            // one.
            q->FieldByName(QStringLiteral("BauteilVariante_ID"))->Clear();
        } else {
            Put(q, "BauteilVariante_ID", variantId);
            Put(q, "SMD", smd);
            Put(q, "Barcode", barcode);
            Put(q, "ArtikelNr", artikelNr);
            Put(q, "EPreis", ePreis);
            Put(q, "Art", art);
            CalcPreisSumme(q->FieldByName(QStringLiteral("EPreis")), q->FieldByName(QStringLiteral("Menge")),
                           q->FieldByName(QStringLiteral("Rabatt")), q->FieldByName(QStringLiteral("GPreis")));
            if (gehause.isValid()) Put(q, "Gehause", gehause);
        }
        // Called once part and variant are in place, as a supplier price may take over from the
        // variant's EPreis.
        PosGetBauteilEP(q);
    });
}

QList<qint64> PosShownIds(TPosList* list)
{
    TDataSet* q = list->q.get();
    QList<qint64> ids;
    if (!q->Active() || q->IsEmpty()) return ids;
    // The walk moves the list's real cursor; the controls are off meanwhile and the bookmark
    // brings the row back, so the user sees no jump.
    q->DisableControls();
    const TBookmark here = q->GetBookmark();
    for (q->First(); !q->Eof(); q->Next()) ids << IntOf(q, "ID");
    q->GotoBookmark(here);
    q->EnableControls();
    return ids;
}
