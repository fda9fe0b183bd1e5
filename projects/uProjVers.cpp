/*
 * Freezes a project or device row with its open positions into a version, opens a frozen one
 * again, duplicates projects and cost offers, and writes a status on many positions at once. A row
 * with ProjektVersion_ID set belongs to that version, and a row with ID_ID_Version set is a stored
 * copy of the row with that ID. CreateOwnerVersion stamps the live rows; UnlockOwnerVersion stores
 * the stamped owner as a copy and clears the stamp on the live row. Positions are not opened with
 * it: they leave their version singly, when a change goes through PosCopyVersion and
 * TPosQuery::InternalModify. Commands post pending edits first, because the copies are read from
 * the database and not from the dataset.
 */
#include "projects/uProjVers.h"

#include "common/OsAccount.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "db/uLookup.h"
#include "documents/uDokuVersion.h"
#include "documents/uFoto.h"
#include "orders/uBestell.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "projects/uProjList.h"

#include <QDateTime>
#include <limits>

namespace {

using projrow::IntOf;

// The read-only flag is lifted for this one write and then put back as found, so the version
// columns stay closed to ordinary input. A null or invalid variant clears the field.
void VersWriteReadOnly(TField* f, const QVariant& v)
{
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    if (v.isNull() || !v.isValid()) f->Clear();
    else f->SetValue(v);
    f->SetReadOnly(ro);
}

// Returns the query already open with its parameters bound. The caller owns it and has to test
// IsEmpty or Eof before reading a field.
std::unique_ptr<TZReadOnlyQuery> Read(TZConnection* c, const QString& sql, const QList<QPair<QString, QVariant>>& params = {})
{
    auto q = CreateROQuery(c);
    q->SQL.SetText(sql);
    for (const auto& p : params) q->ParamByName(p.first)->SetValue(p.second);
    q->Open();
    return q;
}

void VersExec(TZConnection* c, const QString& sql, const QList<QPair<QString, QVariant>>& params)
{
    auto q = CreateQuery(c);
    q->SQL.SetText(sql);
    for (const auto& p : params) q->ParamByName(p.first)->SetValue(p.second);
    q->ExecSQL();
}

// A new row of `table` for appending.
std::unique_ptr<TZQuery> Appender(TZConnection* c, const QString& table)
{
    auto q = CreateQuery(c);
    // Asking for ID 0 fetches the columns without loading a row, so the appended row stands alone.
    // Nothing is stored until the caller fills it and calls Post.
    q->SQL.SetText(QStringLiteral("SELECT * FROM %1 WHERE ID=0").arg(table));
    q->Open();
    q->Append();
    return q;
}

// Every column of the source the target has (ID and GUIDs never).
void CopyColumns(TDataSet* from, TDataSet* to)
{
    // Goes through the target's columns and looks each one up by name in the source, so the column
    // order may differ and a column missing from the source is skipped.
    for (int i = 0; i < to->FieldCount(); ++i)
        if (TField* s = from->FindField(to->Fields(i)->FieldName())) CopyFieldValue(s, to->Fields(i));
}

// Gives the inside of an SQL IN list, such as 3,7,12. An empty list gives an empty text and so an
// invalid IN (), which is why WritePosStatus returns before it gets here without IDs.
QString VersIdList(const QList<qint64>& ids)
{
    QStringList s;
    for (qint64 i : ids) s << QString::number(i);
    return s.join(QLatin1Char(','));
}

}  // namespace

// ---- versions ---------------------------------------------------------------

QString ProposeVersionText(const QString& old)
{
    // Walks back over the closing ASCII digits, so that i ends on the first of them: for "Rev-099"
    // it goes from 7 to 4 and the number is read from "099".
    int i = int(old.size());
    while (i > 0 && old[i - 1].unicode() >= '0' && old[i - 1].unicode() <= '9') --i;
    if (i == old.size()) return {};
    bool ok = false;
    // A run of digits too long for 64 bits leaves ok false, so ok has to be tested as well as the
    // range. 2147483646 still gets a proposal, 2147483647 does not.
    const qint64 n = old.mid(i).toLongLong(&ok);
    // The number and the one after it fit 32 bits, so no proposal wraps round.
    if (!ok || n >= std::numeric_limits<qint32>::max()) return {};
    return NextVersionText(old);
}

// The version with the highest ID counts as the newest, whatever its date or text. Without one,
// only today's date and the account name are preset. The old revision goes into RevisionOld alone;
// Revision starts empty.
TVersNewInput ProposeOwnerVersion(TZConnection* c, qint64 ownerId)
{
    TVersNewInput in;
    in.Datum = QDate::currentDate();
    in.Bearbeiter = OsAccountName();
    auto q = Read(c, QStringLiteral("SELECT * FROM projektversion\nWHERE Projekt_ID=:P\nORDER BY ID DESC"), {{"P", ownerId}});
    if (q->IsEmpty()) return in;
    in.Bezeichnung = q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    in.VersionOld = q->FieldByName(QStringLiteral("Version"))->AsString();
    in.RevisionOld = q->FieldByName(QStringLiteral("Revision"))->AsString();
    in.Version = ProposeVersionText(in.VersionOld);
    // A designation that merely repeats the version text moves on with it: with "1.0.9" in both,
    // both become "1.0.10". When no version could be proposed, the old designation stays.
    if (!in.Version.isEmpty() && in.Bezeichnung.compare(in.VersionOld, Qt::CaseInsensitive) == 0) in.Bezeichnung = in.Version;
    return in;
}

// New and Change exclude each other: a row in no version can be frozen, a row in a version can at
// most be opened. Read-only mode switches both off but still lists the versions.
TVersMenuState OwnerVersMenuState(TProjList* list, bool ro)
{
    TVersMenuState s;
    TDataSet* q = list->q.get();
    const bool empty = !q->Active() || q->IsEmpty();
    if (empty) return s;
    const qint64 pv = IntOf(q, "ProjektVersion_ID");
    s.New = !ro && pv == 0;
    s.Change = !ro && pv != 0;
    s.Show = true;
    // Read once for two uses: the first row, being the newest version, decides about Change, and
    // the loop below turns all rows into menu items.
    auto r = Read(list->Conn, QStringLiteral("SELECT ID, Bezeichnung, Version, Revision FROM projektversion\nWHERE Projekt_ID=:P\nORDER BY ID DESC"),
                  {{"P", list->ID()}});
    // Only the newest version can be opened again, and only on the live row.
    if (s.Change) s.Change = !r->IsEmpty() && r->Fields(0)->AsLargeInt() == pv && IntOf(q, "ID_ID_Version") < 1;
    for (r->First(); !r->Eof(); r->Next()) {
        TVersMenuItem item;
        item.ID = r->Fields(0)->AsLargeInt();
        // Builds "Serie A (1.2 b)" from designation, version and revision, or "Serie A (1.2)" when
        // the revision is empty.
        item.Caption = r->Fields(1)->AsString() + QStringLiteral(" (") + r->Fields(2)->AsString();
        if (!r->Fields(3)->AsString().isEmpty()) item.Caption += QLatin1Char(' ') + r->Fields(3)->AsString();
        item.Caption += QLatin1Char(')');
        if (item.ID == pv) s.Checked = pv;
        s.Items << item;
    }
    return s;
}

// Opens no transaction itself. CreateOwnerVersion calls it inside its own guard, so that the
// refusal below, which leaves through Abort, also drops the version row just posted.
void StampOwnerVersion(TProjList* list, qint64 versionId)
{
    TDataSet* q = list->q.get();
    if (versionId < 1) {
        // A version 0 on the row reads as "open": nothing would be frozen.
        ErrMsgLog(QStringLiteral("E: \"%1ID.AsInteger\" = 0").arg(list->Twin.Vers), 0, clLogError);
        MessageDlg(QStringLiteral("Die neue Version hat keine gültige ID. Es wurde keine Version erzeugt."), mtError, mbOK);
        ErrMsgClear();
        Abort();
    }
    const qint64 owner = list->ID();
    if (!q->IsEditing()) q->Edit();
    VersWriteReadOnly(q->FieldByName(QStringLiteral("ProjektVersion_ID")), versionId);
    q->Post();
    // Only positions in no version get the stamp. One frozen in version 3 and unchanged since
    // keeps 3 when version 5 is made, so a single record serves both. Geloescht is not looked at,
    // so open rows marked as deleted are stamped too.
    VersExec(list->Conn,
         QStringLiteral("UPDATE projektpos SET ProjektVersion_ID=:V\nWHERE Projekt_ID=:P\nAND (ProjektVersion_ID IS NULL OR ProjektVersion_ID=0)"),
         {{"V", versionId}, {"P", owner}});
}

// Inserts the version row first, because its ID is what StampOwnerVersion writes on the owner and
// the positions. All three writes share one guard and are committed together.
qint64 CreateOwnerVersion(TProjList* list, const TVersNewInput& in)
{
    TRACE(list->Twin.Typ == 1 ? QStringLiteral("TfrmMain.mnPGVersNewClick") : QStringLiteral("TfrmMain.mnPVersNewClick"));
    TDataSet* q = list->q.get();
    const qint64 owner = list->ID();
    // With no owner, an owner already frozen or a stored version row, nothing is written and 0
    // comes back, so a second call on the same row makes no second version.
    if (owner <= 0 || IntOf(q, "ProjektVersion_ID") != 0 || IntOf(q, "ID_ID_Version") > 0) return 0;
    // Pending edits are posted before the guard opens. They are changes in their own right and
    // stay stored even if creating the version fails afterwards.
    if (list->qVers->IsEditing()) list->qVers->Post();
    if (q->IsEditing()) q->Post();
    TTransactionGuard tx(list->Conn);
    try {
        auto v = Appender(list->Conn, QStringLiteral("projektversion"));
        v->FieldByName(QStringLiteral("Projekt_ID"))->SetValue(owner);
        v->FieldByName(QStringLiteral("Status"))->SetAsInteger(0);
        // The date is stored with the time 00:00; an invalid date from the input falls back to
        // today.
        v->FieldByName(QStringLiteral("Datum"))->SetAsDateTime(QDateTime(in.Datum.isValid() ? in.Datum : QDate::currentDate(), QTime(0, 0)));
        v->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(in.Bezeichnung);
        v->FieldByName(QStringLiteral("Bearbeiter"))->SetAsString(in.Bearbeiter);
        v->FieldByName(QStringLiteral("Version"))->SetAsString(in.Version);
        v->FieldByName(QStringLiteral("Revision"))->SetAsString(in.Revision);
        v->Post();
        const qint64 id = IntOf(v.get(), "ID");
        StampOwnerVersion(list, id);
        tx.Commit();
        list->ClearVersionTexts();
        return id;
    } catch (...) {
        // The stamping may have left the owner row in edit mode. Its BeforeCancel handler is taken
        // off for this cancel and put back after it, so that the clean-up does not set off what
        // hangs on a cancel by the user.
        if (q->IsEditing()) {
            auto cancel = q->BeforeCancel;
            q->BeforeCancel = nullptr;
            q->Cancel();
            q->BeforeCancel = cancel;
        }
        throw;
    }
}

// The live row keeps its ID, so whatever refers to it stays valid, and the frozen state moves to a
// new row. Owner 12 in version 5 may give row 80 with ID_ID_Version 12 and ProjektVersion_ID 5,
// while row 12 ends with both columns empty.
qint64 UnlockOwnerVersion(TProjList* list)
{
    TRACE(list->Twin.Typ == 1 ? QStringLiteral("TfrmMain.mnPGVersAendClick") : QStringLiteral("TfrmMain.mnPVersAendClick"));
    TDataSet* q = list->q.get();
    const qint64 owner = list->ID();
    const qint64 row = IntOf(q, "ID");
    // The current row has to be the owner row itself and has to be frozen; on a stored version row
    // nothing happens and 0 comes back.
    if (owner <= 0 || row != owner || IntOf(q, "ProjektVersion_ID") == 0) return 0;
    // Has to come before the SELECT below, which reads the stored row and would miss edits not yet
    // posted.
    if (q->IsEditing()) q->Post();
    TZConnection* c = list->Conn;
    TTransactionGuard tx(c);
    q->DisableControls();
    try {
        auto src = Read(c, QStringLiteral("SELECT * FROM projekt WHERE ID=:ID"), {{"ID", row}});
        auto copy = Appender(c, QStringLiteral("projekt"));
        CopyColumns(src.get(), copy.get());
        // Set after CopyColumns, which would otherwise overwrite it with the source's value.
        copy->FieldByName(QStringLiteral("ID_ID_Version"))->SetValue(owner);
        const qint64 foto = IntOf(src.get(), "Foto_ID");
        // The stored row gets a picture set of its own, so later changes to the live row's
        // pictures do not reach the frozen state.
        if (foto > 0) copy->FieldByName(QStringLiteral("Foto_ID"))->SetValue(Foto_Copy(c, foto, true));
        copy->Post();
        const qint64 stored = IntOf(copy.get(), "ID");
        // Opened inside the same guard as the copy, so the stamp cannot disappear without the
        // stored row being there.
        if (!q->IsEditing()) q->Edit();
        VersWriteReadOnly(q->FieldByName(QStringLiteral("ProjektVersion_ID")), QVariant());
        VersWriteReadOnly(q->FieldByName(QStringLiteral("ID_ID_Version")), QVariant());
        q->Post();
        tx.Commit();
        q->EnableControls();
        return stored;
    } catch (...) {
        // As in CreateOwnerVersion, the edit is dropped without its BeforeCancel handler.
        // EnableControls follows here too, since each way out has to balance the DisableControls
        // above.
        if (q->IsEditing()) {
            auto cancel = q->BeforeCancel;
            q->BeforeCancel = nullptr;
            q->Cancel();
            q->BeforeCancel = cancel;
        }
        q->EnableControls();
        throw;
    }
}

// ---- copies -----------------------------------------------------------------

QString FreeOwnerCopyName(TZConnection* c, const TProjTwin& twin, const QString& name)
{
    static const QString tail = QStringLiteral(" (copy)");
    QString n = name;
    // Copying a copy gives the next number, not a doubled ending.
    if (n.endsWith(tail) && n.size() > tail.size()) n.chop(tail.size());
    // Runs one query per candidate until a name is free. "Board (copy)" is cut to "Board" and
    // tries "Board (copy)", then "Board (copy 1)". A name ending in " (copy 1)" is not cut and
    // becomes "Board (copy 1) (copy)".
    for (int i = 0;; ++i) {
        const QString candidate = i == 0 ? n + tail : n + QStringLiteral(" (copy %1)").arg(i);
        auto r = Read(c, QStringLiteral("SELECT ID FROM projekt WHERE %1 AND Bezeichnung = :Bez ").arg(twin.TypCond),
                      {{"Bez", candidate}});
        if (r->IsEmpty()) return candidate;
    }
}

// Reads the project's offer names once and compares in memory without regard to case. The given
// name is used as it stands, so "Angebot (copy)" leads to "Angebot (copy) (copy)".
QString FreeCostCopyName(TZConnection* c, qint64 projektId, const QString& name)
{
    QStringList taken;
    auto r = Read(c, QStringLiteral("SELECT ID, Bezeichnung FROM kosten WHERE Projekt_ID=:P"), {{"P", projektId}});
    for (r->First(); !r->Eof(); r->Next()) taken << r->Fields(1)->AsString();
    for (int i = 0;; ++i) {
        const QString candidate = i == 0 ? name + QStringLiteral(" (copy)") : name + QStringLiteral(" (copy %1)").arg(i);
        if (!taken.contains(candidate, Qt::CaseInsensitive)) return candidate;
    }
}

// The new owner row is posted first because the positions need its ID. Everything from there to
// the last position lies in one transaction.
qint64 CopyOwnerWithPositions(TZConnection* c, const TProjTwin& twin, qint64 ownerId, const TCopyProgress& progress)
{
    TRACE(QStringLiteral("TfrmMain.mnCpProjMitClick"));
    if (ownerId <= 0) return 0;
    auto src = Read(c, QStringLiteral("SELECT * FROM projekt WHERE ID=:ID"), {{"ID", ownerId}});
    if (src->IsEmpty() || IntOf(src.get(), "ID_ID_Version") > 0) return 0;
    const QString name = FreeOwnerCopyName(c, twin, src->FieldByName(QStringLiteral("Bezeichnung"))->AsString());
    TTransactionGuard tx(c);
    auto dst = Appender(c, QStringLiteral("projekt"));
    CopyColumns(src.get(), dst.get());
    // The copy stands on its own: no version row, in no version, its own pictures.
    dst->FieldByName(QStringLiteral("ProjektVersion_ID"))->Clear();
    dst->FieldByName(QStringLiteral("ID_ID_Version"))->Clear();
    dst->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(name);
    const qint64 foto = IntOf(src.get(), "Foto_ID");
    if (foto > 0) dst->FieldByName(QStringLiteral("Foto_ID"))->SetValue(Foto_Copy(c, foto, true));
    else dst->FieldByName(QStringLiteral("Foto_ID"))->Clear();
    dst->Post();
    const qint64 newId = IntOf(dst.get(), "ID");

    // The current records; version copies and deleted rows stay behind.
    auto pos = Read(c, QStringLiteral("SELECT * FROM projektpos WHERE Projekt_ID = :O AND ID_ID_Version IS NULL"
                                      " AND (Geloescht IS NULL OR Geloescht<>1) ORDER BY ID"),
                    {{"O", ownerId}});
    const int total = pos->RecordCount();
    int done = 0;
    // The callback may be empty, and calling an empty std::function throws, hence the test. It
    // runs inside the transaction, so an exception thrown by it also ends the copy before the
    // commit.
    if (progress) progress(0, total);
    auto to = CreateQuery(c);
    to->SQL.SetText(QStringLiteral("SELECT * FROM projektpos WHERE ID=0"));
    to->Open();
    for (pos->First(); !pos->Eof(); pos->Next()) {
        to->Append();
        CopyColumns(pos.get(), to.get());
        // Overwrites the source's project ID that CopyColumns has just brought along. The version
        // number is cleared for the same reason: it names a version of the source project.
        to->FieldByName(QStringLiteral("Projekt_ID"))->SetValue(newId);
        to->FieldByName(QStringLiteral("ProjektVersion_ID"))->Clear();
        // A shared picture set would go with the first of the two positions deleted.
        const qint64 pf = IntOf(pos.get(), "Foto_ID");
        if (pf > 0) to->FieldByName(QStringLiteral("Foto_ID"))->SetValue(Foto_Copy(c, pf, true));
        to->Post();
        if (progress) progress(++done, total);
    }
    tx.Commit();
    return newId;
}

// Works like CopyOwnerWithPositions, but the copy stays in the source's project and takes every
// cost position, as this table is read without a version or deletion condition.
qint64 CopyCostWithPositions(TZConnection* c, qint64 kostenId, const TCopyProgress& progress)
{
    TRACE(QStringLiteral("TfrmMain.mnCpPKostMitClick"));
    if (kostenId <= 0) return 0;
    auto src = Read(c, QStringLiteral("SELECT * FROM kosten WHERE ID=:ID"), {{"ID", kostenId}});
    if (src->IsEmpty()) return 0;
    const qint64 projekt = IntOf(src.get(), "Projekt_ID");
    const QString name = FreeCostCopyName(c, projekt, src->FieldByName(QStringLiteral("Bezeichnung"))->AsString());
    TTransactionGuard tx(c);
    auto dst = Appender(c, QStringLiteral("kosten"));
    CopyColumns(src.get(), dst.get());
    dst->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(name);
    const qint64 foto = IntOf(src.get(), "Foto_ID");
    if (foto > 0) dst->FieldByName(QStringLiteral("Foto_ID"))->SetValue(Foto_Copy(c, foto, true));
    else dst->FieldByName(QStringLiteral("Foto_ID"))->Clear();
    dst->Post();
    const qint64 newId = IntOf(dst.get(), "ID");

    auto pos = Read(c, QStringLiteral("SELECT * FROM kostenpos WHERE Kosten_ID = :O ORDER BY ID"), {{"O", kostenId}});
    const int total = pos->RecordCount();
    int done = 0;
    if (progress) progress(0, total);
    auto to = CreateQuery(c);
    to->SQL.SetText(QStringLiteral("SELECT * FROM kostenpos WHERE ID=0"));
    to->Open();
    for (pos->First(); !pos->Eof(); pos->Next()) {
        if (pos->FieldByName(QStringLiteral("Bezeichnung"))->AsString().trimmed().isEmpty()) {
            // The cost positions' save rule: nothing of the copy stays.
            MessageDlg(QStringLiteral("Bitte Bezeichnung eingeben!"), mtWarning, mbOK);
            ErrMsgClear();
            Abort();
        }
        to->Append();
        CopyRecordFields(pos.get(), to.get());
        // Taken from the offer and not from the position, so every copied position agrees with its
        // new offer.
        to->FieldByName(QStringLiteral("Projekt_ID"))->SetValue(projekt);
        to->FieldByName(QStringLiteral("Kosten_ID"))->SetValue(newId);
        const qint64 pf = IntOf(pos.get(), "Foto_ID");
        if (pf > 0) to->FieldByName(QStringLiteral("Foto_ID"))->SetValue(Foto_Copy(c, pf, true));
        else to->FieldByName(QStringLiteral("Foto_ID"))->Clear();
        // The sum is worked out again from the copied price, quantity and discount, so this has to
        // follow CopyRecordFields.
        CalcPreisSumme(to->FieldByName(QStringLiteral("VPreis")), to->FieldByName(QStringLiteral("Menge")),
                       to->FieldByName(QStringLiteral("Rabatt")), to->FieldByName(QStringLiteral("VPSum")));
        to->Post();
        if (progress) progress(++done, total);
    }
    tx.Commit();
    return newId;
}

// ---- bulk status of positions -----------------------------------------------

namespace {

// Writes the status on the rows through the positions' version rule: stored
// version copies and deleted rows are never touched, and neither are the
// positions of a frozen device (its status buttons change nothing either).
int WritePosStatus(TPosList* list, const QList<qint64>& ids, int status, bool keepNotUsed)
{
    TZConnection* c = list->Owner->Conn;
    const bool frozen = list->OwnerFrozen();
    // The test for an empty list also keeps the IN below from being empty. A frozen project goes
    // on, since a status may change inside a version; a frozen device does not.
    if (ids.isEmpty() || (frozen && list->Twin.Typ == 1)) return 0;
    auto q = CreateQuery(c);
    // The project is checked along with the IDs, so an ID belonging to another owner drops out.
    q->SQL.SetText(QStringLiteral("SELECT * FROM projektpos WHERE Projekt_ID=:P AND ID IN (%1)").arg(VersIdList(ids)));
    q->ParamByName(QStringLiteral("P"))->SetValue(list->OwnerID());
    q->Open();
    int changed = 0;
    TTransactionGuard tx(c);
    for (q->First(); !q->Eof(); q->Next()) {
        if (IntOf(q.get(), "ID_ID_Version") > 0 || IntOf(q.get(), "Geloescht") == 1) continue;
        TField* st = q->FieldByName(QStringLiteral("Status"));
        // A missing status counts as -1 and so differs from 0: setting 0 writes it on a position
        // that had none.
        const int old = st->IsNull() ? -1 : st->AsInteger();
        // Rows that already have the status are left out, which keeps them from being posted and
        // counted for nothing.
        if (old == 6 || old == 7 || (keepNotUsed && old == 5) || old == status) continue;
        q->Edit();
        st->SetAsInteger(status);
        // Asked after the status is set, because both tests compare the row with its stored
        // values. With only Status changed both conditions are false, so the row stays in its
        // version.
        if (frozen ? !PosFrozenChangeAllowed(q.get()) : PosNeedsVersionCopy(q.get())) PosCopyVersion(q.get());
        q->Post();
        ++changed;
    }
    tx.Commit();
    return changed;
}

}  // namespace

int SetAllPosStatus(TPosList* list, int status)
{
    TRACE(list->Twin.Typ == 1 ? QStringLiteral("TfrmMain.mnPGPSetClick") : QStringLiteral("TfrmMain.mnPPSetClick"));
    const qint64 owner = list->OwnerID();
    if (owner <= 0 || status < 0 || status > 5) return 0;
    TDataSet* q = list->q.get();
    if (q->IsEditing()) q->Post();
    const bool currentNotUsed = IntOf(q, "Status") == 5 && q->Active() && !q->IsEmpty();
    // The model picks the one record that stands for each position in the shown version; its
    // condition keeps older and newer records of the same position out of the ID list.
    list->Model.Fill(list->Owner->Conn, owner);
    const QString valid = list->Model.GetSQL(list->Owner->Version, QString());
    QList<qint64> ids;
    auto r = Read(list->Owner->Conn, QStringLiteral("SELECT ID FROM projektpos WHERE Projekt_ID=:P") + valid, {{"P", owner}});
    for (r->First(); !r->Eof(); r->Next()) ids << r->Fields(0)->AsLargeInt();
    const int n = WritePosStatus(list, ids, status, !currentNotUsed);
    // Fill returns at once for a project it already holds, so the model has to be emptied for the
    // next use to read the new statuses.
    list->Model.Clear();
    if (q->Active()) list->Reopen();
    return n;
}

int SetPPosStatus(TPosList* list, int status)
{
    TRACE(QStringLiteral("SetPPosStatus(%1)").arg(status));
    TDataSet* q = list->q.get();
    if (status < 0 || status > 4 || !q->Active() || q->IsEmpty()) return 0;
    if (q->IsEditing()) q->Post();
    QList<qint64> ids;
    // Walks the whole dataset to collect the listed IDs, with the controls off so that they do not
    // follow, and returns to the user's row by bookmark.
    q->DisableControls();
    const TBookmark here = q->GetBookmark();
    for (q->First(); !q->Eof(); q->Next()) ids << IntOf(q, "ID");
    q->GotoBookmark(here);
    q->EnableControls();
    const int n = WritePosStatus(list, ids, status, true);
    list->Model.Clear();
    list->Reopen();
    return n;
}

// ---- positions dataset ------------------------------------------------------

void TPosQuery::InternalModify(const QVector<QVariant>& oldValues, QVector<QVariant>& values)
{
    TField* ver = FindField(QStringLiteral("ProjektVersion_ID"));
    TField* id = FindField(QStringLiteral("ID"));
    // Picks a field's value out of a row buffer by its FieldNo. A column missing from the SELECT
    // gives a null variant, which reads below as being in no version.
    const auto at = [](const QVector<QVariant>& v, TField* f) { return f && f->FieldNo() < v.size() ? v[f->FieldNo()] : QVariant(); };
    const QVariant was = at(oldValues, ver), now = at(values, ver);
    // True only for a step from a version to none, such as 5 to null or 0. A change from 5 to 6,
    // or a first stamp, is an ordinary write.
    const bool leaves = !was.isNull() && was.toLongLong() > 0 && (now.isNull() || now.toLongLong() <= 0);
    if (!leaves || !Connection) {
        TZQuery::InternalModify(oldValues, values);
        return;
    }
    // The stored frozen state goes into its copy only together with this write.
    TTransactionGuard tx(Connection);
    // Has to run before the write: the copy is read from the database, where the row still holds
    // its frozen values. PosCopyVersion counts on this and merely clears the field on a TPosQuery.
    PosStoreVersionCopy(Connection, at(oldValues, id).toLongLong());
    TZQuery::InternalModify(oldValues, values);
    tx.Commit();
}
