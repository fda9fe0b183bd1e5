/*
 * Runs the linked lists of a project or device page: TProjList holds the owner rows and their
 * versions, TPosList the positions of the owner row shown. A list is opened by building its SQL
 * from the filters, handing text and parameters to the query through Apply, and then returning to
 * the row shown before. The rules for editing hang on dataset events: Before handlers stop an
 * action with Abort, After handlers report through callbacks such as AfterChange and AfterSums.
 * TPosList reads connection, version and current row from its owner, so the owner list is opened
 * first and has to outlive it. Twin carries what differs between projects and devices.
 */
#include "projects/uProjList.h"
#include "projects/uProjVers.h"

#include "orders/uBestell.h"

#include "common/uErrMessages.h"
#include "db/Navigate.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {

using projrow::IntOf;

// Writes a field that is locked for the user: the flag is lifted for the assignment and then put
// back as it was found, so a writable field stays writable.
void ListWriteReadOnly(TField* f, const QVariant& v)
{
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(v);
    f->SetReadOnly(ro);
}

// The text is set before the values, because the parameters that ParamByName looks up come from
// the parsed text.
void Apply(TZAbstractQuery* q, const TSqlPart& sql)
{
    q->SQL.SetText(sql.Lines.join(QLatin1Char('\n')));
    for (const auto& p : sql.Params) q->ParamByName(p.first)->SetValue(p.second);
}

// The owner fields that Enable() locks and unlocks together. A name the dataset lacks is skipped
// there, so one list serves both twins.
const char* const kOwnerEditFields[] = {"VersionTyp", "Adr_ID", "Info", "OptA", "OptB", "OptC", "SNr", "Variante", "VPreis",
                                        "BauteilVariante_ID", "Bauteil_ID", "Kiste_ID", "Beschreibung", "Bezeichnung",
                                        "Handbuch", "ID_ID", "Kennz", "TecData"};

// The same for positions, used by EnableFields(). Status and GPreis are left out on purpose of the
// locking: AfterOpen makes them read-only for good.
const char* const kPosEditFields[] = {"Art", "ArtikelNr", "Druck", "Handbuch", "Info", "PosR", "PosZ", "Rabatt", "SNr",
                                      "Bemerkung", "Barcode", "BauteilVariante_ID", "bauteilvariante", "Bauteil_ID", "Bauteil",
                                      "Bezeichnung", "Gehause", "Kennz", "Menge", "PosX", "PosY", "SMD", "Symbol", "Top",
                                      "Verwandt", "Variante", "Wert"};

}  // namespace

QStringList VersionLockedFields()
{
    QStringList out;
    for (const char* n : kOwnerEditFields) out << QLatin1String(n);
    return out;
}

namespace projrow {

// Gives 0 for a missing, closed or empty dataset, for an unknown field and for NULL alike. Callers
// therefore test for > 0 and cannot tell a stored 0 from NULL.
qint64 IntOf(TDataSet* ds, const char* field)
{
    if (!ds || !ds->Active() || ds->IsEmpty()) return 0;
    TField* f = ds->FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// The count is thrown away; it is asked for so that the rows are read to the end and no SQLite
// read stays open while something else is written. Other kinds of database are left alone.
void EndSqliteRead(TDataSet* ds, TZConnection* c)
{
    if (ds && ds->Active() && c && c->Kind() == 0) ds->RecordCount();
}

}  // namespace projrow

// ---- owner list -------------------------------------------------------------

TProjList::TProjList(const TProjTwin& twin, TZConnection* connection, QObject* parent)
    : QObject(parent), Twin(twin), Conn(connection), q(std::make_unique<TZQuery>(twin.List)),
      qVers(std::make_unique<TZQuery>(twin.Vers))
{
    q->Connection = connection;
    qVers->Connection = connection;
    qVers->BeforeOpen = qryBeforeOpen;
    qVers->BeforePost = qryBeforePost;
    qVers->BeforeCancel = qryBeforeCancel;
    // New versions and their removal are the version commands' work; here only their fields are edited.
    qVers->BeforeInsert = [](TDataSet*) { Abort(); };
    // Only a device version is deleted here, while the page offers it (VersDeleteAllowed).
    qVers->BeforeDelete = [this](TDataSet* d) {
        // The pseudo row of VersDoOpen has ID 0 and is refused here, and so is every version as
        // long as no VersDeleteAllowed callback is set.
        if (IntOf(d, "ID") <= 0 || !VersDeleteAllowed || !VersDeleteAllowed()) {
            ErrMsgClear();
            Abort();
        }
        // Done while the row can still be read; after the delete the cursor stands on another
        // version.
        versionNames_.remove(IntOf(d, "ID"));
        qryBeforeDelete(d);
    };
    qVers->AfterDelete = [this](TDataSet*) {
        if (AfterChange) AfterChange();
    };
    // Keeps the pseudo row with ID 0 from being edited, as no record stands behind it.
    qVers->BeforeEdit = [](TDataSet* d) {
        if (IntOf(d, "ID") <= 0) Abort();
    };
    // The post may have changed name, version or revision, so VersionText has to read them again.
    qVers->AfterPost = [this](TDataSet* d) { versionNames_.remove(IntOf(d, "ID")); };
    Bind();
}

TProjList::~TProjList() = default;

qint64 TProjList::ID() const { return GetOwnerID(q.get()); }

// NULL and 0 both mean the live row, since IntOf gives 0 for either. An empty or closed list
// counts as not frozen too.
bool TProjList::Frozen() const { return IntOf(q.get(), "ProjektVersion_ID") != 0; }

// Rebuilds the owner list for a tree node and returns to the row shown before. prev is the row to
// find again and root the head of its version chain; both have to be read before the query is
// closed.
void TProjList::DoOpen(qint64 node)
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("qPGeraetDoOpen") : QStringLiteral("qProjektDoOpen"));
    q->DisableControls();
    qint64 prev = 0, root = 0;
    if (q->Active()) {
        prev = IntOf(q.get(), "ID");
        root = ID();
        q->Close();
    }
    // A request for one opening only: it takes precedence over the row shown before and is used up
    // here, while root still belongs to the former row.
    if (SelectID > 0) {
        prev = SelectID;
        SelectID = 0;
    }
    TProjListArgs a;
    a.Node = node;
    a.Search = SearchOn ? Search : QString();
    a.Version = Version;
    a.Root = root;
    // A version of which the project keeps no row of its own is shown by the
    // live row (its positions still show that version); the project never vanishes.
    if (a.Version > 0 && root > 0) {
        // When no list was open before, root is 0 and the version asked for is passed on without
        // this check.
        auto r = CreateROQuery(Conn);
        r->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM projekt WHERE (ID=:R OR ID_ID_Version=:R) AND ProjektVersion_ID=:V"));
        r->ParamByName(QStringLiteral("R"))->SetValue(root);
        r->ParamByName(QStringLiteral("V"))->SetValue(a.Version);
        r->Open();
        if (r->Fields(0)->AsInteger() == 0) a.Version = 0;
    }
    Apply(q.get(), ProjListSQL(Conn, Twin, a));
    try {
        q->Open();
        ++OpenCount;
        // Falls back step by step. With prev 57 and root 40 it looks for ID 57, then for ID 40,
        // then for a row whose ID_ID_Version is 40, so the same project stays selected even if
        // another of its version rows is listed now.
        if (prev > 0 && !q->Locate(QStringLiteral("ID"), prev) && root > 0 && !q->Locate(QStringLiteral("ID"), root))
            q->Locate(QStringLiteral("ID_ID_Version"), root);
    } catch (...) {
        // DisableControls is counted, so a failed opening has to release it as well or the grid
        // would stay frozen.
        q->EnableControls();
        throw;
    }
    q->EnableControls();
}

// Switches the edit fields between writable and locked and returns whether the row may be edited:
// it must be live or just being inserted, and the page must not be in read-only mode. The fields
// are collected at the first call after an opening, since AfterOpen empties the list.
bool TProjList::Enable(bool readOnlyMode)
{
    const bool v = !Frozen() || q->State() == dsInsert;
    const bool w = v && !readOnlyMode;
    // Without open fields there is nothing to switch, but the caller still gets its answer.
    if (!q->Active()) return w;
    // Only fields writable at this moment are collected. One that is read-only for another reason
    // stays out and is therefore never unlocked below.
    if (editFields_.isEmpty())
        for (const char* n : kOwnerEditFields)
            if (TField* f = q->FindField(QLatin1String(n)); f && !f->ReadOnly()) editFields_ << f->FieldName();
    // Tracks whether a flag really changed, so that the bound controls are not told to update on
    // each call.
    bool changed = false;
    for (const QString& n : editFields_)
        if (TField* f = q->FindField(n); f && f->ReadOnly() != !w) {
            f->SetReadOnly(!w);
            changed = true;
        }
    // The bound edits and the technical-data frame read the fields' rule again.
    if (changed) q->DataEvent(TDataEvent::deUpdateState);
    return w;
}

// Lists the stored versions of the current owner, newest ID first. If the live row carries no
// version number, a made-up row for the current state is joined by UNION; having ID 0 it sorts
// below the real versions.
void TProjList::VersDoOpen()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("qPGVersDoOpen") : QStringLiteral("qPVersDoOpen"));
    qVers->Close();
    const qint64 p = ID();
    // Leaves the version list closed when there is no owner row.
    if (p <= 0) return;
    // The live row holding unstamped work gets the pseudo row "<aktuell>".
    bool current = false;
    {
        auto r = CreateROQuery(Conn);
        r->SQL.SetText(QStringLiteral("SELECT ID, ID_ID_Version, ProjektVersion_ID\nFROM projekt WHERE ID=:P"));
        r->ParamByName(QStringLiteral("P"))->SetValue(p);
        r->Open();
        current = !r->IsEmpty() && r->Fields(2)->IsNull();
    }
    QStringList lines{QStringLiteral("SELECT * FROM projektversion"), QStringLiteral(" WHERE Projekt_ID = %1").arg(p)};
    if (VersFilterOn) {
        QStringList terms;
        // Status 0 also covers NULL: for the statuses 0 and 2 the condition becomes (Status=0 OR
        // Status IS NULL OR Status=2).
        for (int st : VersStatuses)
            terms << QStringLiteral("Status=%1").arg(st) + (st == 0 ? QStringLiteral(" OR Status IS NULL") : QString());
        // An empty choice adds no condition, so a filter without statuses shows every version. The
        // pseudo row is joined later and is not filtered at all.
        if (!terms.isEmpty()) lines << QStringLiteral(" AND (") + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    int idColumn = 0;
    if (current) {
        auto cols = CreateROQuery(Conn);
        // Returns no rows, only the column names. The made-up row needs one value for each column
        // in the same order, or the UNION with SELECT * would fail.
        cols->SQL.SetText(QStringLiteral("SELECT * FROM projektversion WHERE 0=1"));
        cols->Open();
        QStringList values;
        // PostgreSQL reports the column names in lower case.
        const auto is = [](const QString& n, const char* c) { return n.compare(QLatin1String(c), Qt::CaseInsensitive) == 0; };
        for (const QString& n : cols->FieldNames()) {
            // Counts from 1 and is taken before the value is appended: if ID is the first column,
            // values is still empty and idColumn becomes 1.
            if (is(n, "ID")) idColumn = values.size() + 1;
            if (is(n, "ID")) values << QStringLiteral("0");
            else if (is(n, "Projekt_ID")) values << QString::number(p);
            else if (is(n, "Status")) values << QStringLiteral("-1");
            else if (is(n, "Bezeichnung")) values << QLatin1Char(' ') + SQLTextValue(Conn->Kind(), QStringLiteral(":BezAkt")) + QLatin1Char(' ');
            else values << QStringLiteral("NULL");
        }
        lines << QStringLiteral("UNION") << QStringLiteral("SELECT ") + values.join(QStringLiteral(", ")) + SQLFromNoTable(Conn->Kind());
    }
    // Firebird sorts a union only by the column's position.
    if (idColumn > 0 && Conn->Kind() == 2) lines << QStringLiteral(" ORDER BY %1 DESC").arg(idColumn);
    else lines << QStringLiteral(" ORDER BY ID DESC");
    qVers->SQL.SetText(lines.join(QLatin1Char('\n')));
    // The parameter is in the text only when the pseudo row is, so it must not be set otherwise.
    if (current) qVers->ParamByName(QStringLiteral("BezAkt"))->SetValue(LangConstTextOr(123, QStringLiteral("<aktuell>")));
    qVers->Open();
}

// Builds the name shown for a version number, for example "Serie (2 b)" from name, version and
// revision, or "Serie (2)" without a revision. Numbers up to 0 stand for the current state.
QString TProjList::VersionText(qint64 id)
{
    // Runs for every painted cell: the names come from a cache.
    if (id <= 0) return LangConstTextOr(123, QStringLiteral("<aktuell>"));
    if (!versionNames_.contains(id)) {
        auto r = CreateROQuery(Conn);
        r->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung, Version, Revision FROM projektversion WHERE ID=:ID"));
        r->ParamByName(QStringLiteral("ID"))->SetValue(id);
        r->Open();
        // Stays in place when the version has no record, and is cached like a real name, so the
        // missing record is not queried again for each cell.
        QString t = LangConstTextOr(123, QStringLiteral("<aktuell>"));
        if (!r->IsEmpty()) {
            t = r->Fields(1)->AsString() + QStringLiteral(" (") + r->Fields(2)->AsString();
            if (!r->Fields(3)->AsString().isEmpty()) t += QLatin1Char(' ') + r->Fields(3)->AsString();
            t += QLatin1Char(')');
        }
        versionNames_.insert(id, t);
    }
    return versionNames_.value(id);
}

// AfterChange is called only if DropProject accepted the move; a refused drop leaves the page as
// it is.
bool TProjList::Drop(qint64 node)
{
    const bool ok = DropProject(q.get(), node);
    if (ok && AfterChange) AfterChange();
    return ok;
}

// Attaches the rules of the owner list to its dataset events. Handlers that call Abort end the
// running operation silently, so any message has to be shown before.
void TProjList::Bind()
{
    TZQuery* ds = q.get();
    ds->BeforeOpen = qryBeforeOpen;
    ds->BeforeClose = qryBeforeClose;
    ds->BeforeRefresh = qryBeforeRefresh;
    ds->BeforeCancel = qryBeforeCancel;
    ds->OnNewRecord = [this](TDataSet* d) {
        // AfterOpen locks Typ, so a plain assignment would be refused; the helper lifts the lock
        // for this one value.
        ListWriteReadOnly(d->FieldByName(QStringLiteral("Typ")), Twin.Typ);
        if (TField* f = d->FindField(QStringLiteral("BKisteStatus"))) ListWriteReadOnly(f, 0);
        const qint64 node = SelectedNode ? SelectedNode() : 0;
        // A frozen row shown before keeps ID_ID read-only until the page unlocks the new row.
        if (node > 0) ListWriteReadOnly(d->FieldByName(QStringLiteral("ID_ID")), node);
    };
    ds->BeforePost = [this](TDataSet* d) {
        // Noted here because the dataset has left the insert state by the time AfterPost runs.
        postingInsert_ = d->State() == dsInsert;
        qryBeforePost(d);
        TField* name = d->FieldByName(QStringLiteral("Bezeichnung"));
        if (name->AsString().trimmed().isEmpty()) {
            MessageDlg(LangConstTextOr(Twin.NameMissingText, Twin.NameMissing), mtWarning, mbOK);
            ErrMsgClear();
            Abort();
        }
        const qint64 id = IntOf(d, "ID");
        const qint64 idv = d->FieldByName(QStringLiteral("ID_ID_Version"))->AsLargeInt();
        // Looks for another record of the same kind with the same name. The conditions added below
        // take the row's own chain out of the search.
        QString sql = QStringLiteral("SELECT ID, ID_ID_Version FROM projekt WHERE %1 AND Bezeichnung = :Bezeichnung").arg(Twin.TypCond);
        // The rows of the row's own version chain never count as duplicates.
        if (id > 0) {
            sql += QStringLiteral(" AND ID<>%1").arg(id);
            // With ID 40 and no parent this leaves out row 40 and the rows pointing to it. With ID
            // 57 under parent 40 the other branch leaves out 57, 40 and the rows pointing to 40.
            // The test for NULL is needed because NULL<>40 is not true in SQL and live rows would
            // be missed.
            if (idv < 1) sql += QStringLiteral(" AND (ID_ID_Version<>%1 OR ID_ID_Version IS NULL)").arg(id);
            else sql += QStringLiteral(" AND (ID_ID_Version<>%1 OR ID_ID_Version IS NULL) AND ID<>%1").arg(idv);
        }
        auto r = CreateROQuery(Conn);
        r->SQL.SetText(sql);
        r->ParamByName(QStringLiteral("Bezeichnung"))->SetValue(name->AsString());
        r->Open();
        if (!r->IsEmpty()) {
            // Only the answer Yes stops the post; with No the record is stored under the doubled
            // name.
            const qint64 found = r->Fields(0)->AsLargeInt();
            if (MessageDlg(LangConstTextOr(Twin.ExistsCaptionText, Twin.ExistsCaption), LangConstTextOr(Twin.ExistsText, Twin.Exists), mtWarning,
                           mbYesNo) == mrYes) {
                // Leave the post first; then drop the edit and show the existing row.
                QTimer::singleShot(0, this, [this, found] {
                    CallGuarded([this, found] {
                        // The cancel handler is taken off for this one cancel, since the user has
                        // already decided in the dialog, and is put back afterwards.
                        auto cancel = q->BeforeCancel;
                        q->BeforeCancel = nullptr;
                        if (q->IsEditing()) q->Cancel();
                        q->BeforeCancel = cancel;
                        // Also when the tree node or the search hides it.
                        Navigator().Go(Twin.Typ == 1 ? TNavTarget::Device : TNavTarget::Project, found);
                    });
                });
                ErrMsgClear();
                Abort();
            }
        }
        // Only the edit of an existing row renames its tree node; an insert passes by.
        if (d->State() == dsEdit && RenameNode) RenameNode(name->AsString());
    };
    // Checks from cheap to costly: the page's permission, then whether the row is a stored
    // version, then a query for assigned single devices. The cascade with its question comes last,
    // when nothing else can refuse.
    ds->BeforeDelete = [this](TDataSet* d) {
        if (DeleteAllowed && !DeleteAllowed()) {
            ErrMsgClear();
            Abort();
        }
        // A stored version row goes only with its project.
        if (IntOf(d, "ID_ID_Version") > 0) Abort();
        const qint64 id = ID();
        if (ProjectHasSingleDevices(Conn, id)) {
            MessageDlg(LangConstTextOr(160, QStringLiteral("Diesem Projekt sind Einzelgeräte zugeordnet und kann daher nicht gelöscht werden.")),
                       mtError, mbOK);
            ErrMsgClear();
            Abort();
        }
        // The row shown afterwards: the next one, at the end the one before.
        d->DisableControls();
        const TBookmark here = d->GetBookmark();
        d->Next();
        // At the last row Next does not move, the ID is still the same, and Prior steps back
        // instead.
        if (IntOf(d, "ID") == id) d->Prior();
        // In a list of one row neither step moves, so SelectID becomes 0 and AfterDelete looks for
        // nothing.
        SelectID = IntOf(d, "ID") != id ? IntOf(d, "ID") : 0;
        // The cursor has to be back on the row to delete, because the cascade and the delete
        // itself work on the current row.
        d->GotoBookmark(here);
        d->EnableControls();
        qryBeforeDeleteCascade(d, *StandardCascade(Twin.List),
                               DeleteQuestionText(d->FieldByName(QStringLiteral("Bezeichnung"))->AsString(), ProjDeleteLinks(Conn, id)));
    };
    auto after = [this](TDataSet*) {
        if (AfterChange) AfterChange();
    };
    ds->AfterPost = [this](TDataSet*) {
        // JustInserted is true only while this AfterChange call runs; a callback that needs it has
        // to read it there and then.
        JustInserted = postingInsert_;
        postingInsert_ = false;
        if (AfterChange) AfterChange();
        JustInserted = false;
    };
    ds->AfterCancel = after;
    ds->AfterDelete = [this](TDataSet*) {
        if (SelectID > 0) q->Locate(QStringLiteral("ID"), SelectID);
        // Cleared before the callbacks, since a DoOpen started from them would otherwise take it
        // as its target.
        SelectID = 0;
        if (AfterChange) AfterChange();
        if (AfterDeleted) AfterDeleted();
    };
    ds->AfterOpen = [this](TDataSet* d) {
        for (const char* h : {"ID", "ID_ID", "ID_ID_Version", "Foto_ID", "IDGUID", "IDGUIDT", "TecData", "Geloescht", "AendDatum",
                              "Bauteil_ID", "BauteilVariante_ID", "Kiste_ID", "BKiste_ID", "Adr_ID", "Typ", "Kennz", "BKisteStatus",
                              "OptA", "OptB", "OptC", "Variante"})
            if (TField* f = d->FindField(QLatin1String(h))) f->SetVisible(false);
        // Counts only columns that exist, so a missing one leaves no gap: without Status,
        // ProjektVersion_ID moves to place 1.
        int at = 0;
        for (const char* n : {"Bezeichnung", "Status", "ProjektVersion_ID", "Auftrag", "MengeOffen", "MengeFertig", "Termin"})
            if (TField* f = d->FindField(QLatin1String(n))) d->MoveField(f, at++);
        if (TField* f = d->FindField(QStringLiteral("Bezeichnung"))) f->SetDisplayWidth(30);
        if (TField* f = d->FindField(QStringLiteral("Auftrag"))) f->SetDisplayWidth(14);
        if (TField* f = d->FindField(QStringLiteral("ProjektVersion_ID"))) {
            f->SetDisplayLabel(QStringLiteral("Version"));
            // Changes the displayed text only; the field keeps its number. NULL reads as 0 and
            // shows as the current state.
            f->OnGetText = [this](TField* fl, QString& text, bool) { text = VersionText(fl->AsLargeInt()); };
        }
        // The field objects outlive the reopen with the flags of the last row:
        // those the edit state locked are writable again before they are collected anew.
        for (const QString& n : editFields_)
            if (TField* f = d->FindField(n)) f->SetReadOnly(false);
        // Makes the next Enable() collect the fields anew from the flags they have now.
        editFields_.clear();
        // These three are not in kOwnerEditFields, so Enable() never unlocks them; code that
        // writes them has to go through ListWriteReadOnly.
        if (TField* f = d->FindField(QStringLiteral("Status"))) f->SetReadOnly(true);
        if (TField* f = d->FindField(QStringLiteral("ProjektVersion_ID"))) f->SetReadOnly(true);
        if (TField* f = d->FindField(QStringLiteral("Typ"))) f->SetReadOnly(true);
        if (AfterChange) AfterChange();
    };
}

// ---- positions --------------------------------------------------------------

TPosList::TPosList(const TProjTwin& twin, TProjList* owner, QObject* parent)
    : QObject(parent), Twin(twin), Owner(owner), q(std::make_unique<TPosQuery>(twin.Pos)),
      qVB(std::make_unique<TZReadOnlyQuery>(twin.PosVB))
{
    q->Connection = owner->Conn;
    qVB->Connection = owner->Conn;
    qVB->BeforeOpen = qryBeforeOpen;
    Bind();
}

TPosList::~TPosList() = default;

// Builds the condition shared by the list and its sums, so both cover the same positions. It also
// brings Model and Filter.Version up to the owner's current state.
TSqlPart TPosList::Conditions()
{
    const qint64 id = OwnerID();
    Model.Fill(Owner->Conn, id);
    Filter.Version = Owner->Version;
    // A copy, so that switching off the SMD and Top filters for a twin without them leaves the
    // stored filter untouched.
    TPosFilter f = Filter;
    if (!Twin.SmdTopFilters) f.SmdOn = f.TopOn = false;
    return PosConditions(Owner->Conn, Model, f, QStringLiteral("p."));
}

// Clears the filters and returns whether one was set; only then is the list opened again. As the
// variants are cleared too, Reopen also empties the selection remembered in the owner row.
bool TPosList::ShowAll()
{
    TPosFilter& f = Filter;
    const bool filtered = f.StatusOn || f.RelatedOn || f.SmdOn || f.TopOn || !f.Variants.isEmpty();
    f.StatusOn = f.RelatedOn = f.SmdOn = f.TopOn = false;
    f.Statuses.clear();
    f.Variants.clear();
    if (filtered) Reopen();
    return filtered;
}

// Starts over for another owner row: resets filters, collects the assembly variants, takes the
// remembered selection from the owner and hands over to Reopen. Use Reopen alone when only a
// filter changed, as this method would discard it.
void TPosList::DoOpen()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("qPGPosDoOpen") : QStringLiteral("qPPosDoOpen"));
    q->Close();
    const qint64 id = OwnerID();
    // RelatedOn is not reset and carries over to the next owner.
    Filter.StatusOn = Filter.SmdOn = Filter.TopOn = false;
    Filter.Statuses.clear();
    // The assembly variants of every record of the owner, whatever its version.
    VariantNames = QStringList{QString()};
    QStringList found;
    if (id > 0) {
        auto r = CreateROQuery(Owner->Conn);
        r->SQL.SetText(QStringLiteral("SELECT DISTINCT Variante FROM projektpos\nWHERE Projekt_ID=:P"));
        r->ParamByName(QStringLiteral("P"))->SetValue(id);
        r->Open();
        // One field can hold several variant names, so DISTINCT alone is not enough and the split
        // names are checked for repeats again.
        for (r->First(); !r->Eof(); r->Next())
            for (const QString& n : SplitPosVariante(r->Fields(0)->AsString()))
                if (!found.contains(n)) found << n;
    }
    found.sort(Qt::CaseInsensitive);
    VariantNames << found;
    Filter.Variants.clear();
    const QStringList chosen = SplitVariantSelection(Owner->q->Active() && !Owner->q->IsEmpty()
                                                         ? Owner->q->FieldByName(QStringLiteral("Variante"))->AsString()
                                                         : QString());
    // Takes over only remembered names that still occur, ignoring case but in the spelling of the
    // positions. If "a" and "X" are remembered and only "A" exists, the filter becomes "A", and
    // Reopen may then store this shorter selection.
    for (const QString& n : VariantNames)
        for (const QString& c : chosen)
            if (c.compare(n, Qt::CaseInsensitive) == 0 && !Filter.Variants.contains(n)) Filter.Variants << n;
    Reopen();
}

// Opens the positions with the present filters, renews the sums, stores the variant selection in
// the owner row and returns to the former position.
void TPosList::Reopen()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("mnPGPosVarianteClick") : QStringLiteral("mnPPosVarianteClick"));
    const qint64 keep = q->Active() && !q->IsEmpty() ? q->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    q->Close();
    const qint64 id = OwnerID();
    // No owner: the list stays closed, and the sums are reset and reported so that no old totals
    // remain on the page.
    if (id < 1) {
        Sums = {};
        if (AfterSums) AfterSums();
        return;
    }
    Apply(q.get(), PosListSQL(Owner->Conn->Kind(), id, Conditions()));
    q->Open();
    // Has to come before the sums and the write to the owner row below.
    projrow::EndSqliteRead(q.get(), Owner->Conn);
    CalcSumme();
    // The owner row remembers the chosen assembly variants.
    TDataSet* o = Owner->q.get();
    const QString sel = JoinVariantSelection(Filter.Variants);
    // A frozen or read-only owner is not written; the selection then lasts only as long as Filter
    // does.
    if (o->Active() && !o->IsEmpty() && !o->ReadOnly() && !Owner->Frozen()) {
        TField* f = o->FieldByName(QStringLiteral("Variante"));
        // Without this comparison each reopening would post the owner row, even with an unchanged
        // selection.
        if (f->AsString() != sel && !f->ReadOnly()) {
            // An edit the user has already begun stays open and takes the value along; only an
            // edit started here is posted here.
            const bool opened = !o->IsEditing();
            if (opened) o->Edit();
            if (sel.isEmpty()) f->Clear();
            else f->SetAsString(sel);
            if (opened) o->Post();
        }
    }
    if (keep > 0) q->Locate(QStringLiteral("ID"), keep);
}

// Locks or unlocks the position fields like TProjList::Enable, but the collected names are kept
// across reopenings. The fields AfterOpen locks are not in kPosEditFields, so they stay read-only.
void TPosList::EnableFields(bool w)
{
    if (!q->Active()) return;
    // Fields read-only from the start never become writable.
    if (editFields_.isEmpty())
        for (const char* n : kPosEditFields)
            if (TField* f = q->FindField(QLatin1String(n)); f && !f->ReadOnly()) editFields_ << f->FieldName();
    bool changed = false;
    for (const QString& n : editFields_)
        if (TField* f = q->FindField(n); f && f->ReadOnly() != !w) {
            f->SetReadOnly(!w);
            changed = true;
        }
    // The bound edits read the field's rule again.
    if (changed) q->DataEvent(TDataEvent::deUpdateState);
}

// Computes the totals by a query of its own instead of walking the grid rows, so the cursor stays
// put. AfterSums is called even when there is no owner, with empty sums.
void TPosList::CalcSumme()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("CalcPGeraetPosSumme") : QStringLiteral("CalcProjektPosSumme"));
    Sums = {};
    const qint64 id = OwnerID();
    if (id > 0 && q->Active()) Sums = CalcPosSums(Owner->Conn, id, Conditions());
    if (AfterSums) AfterSums();
}

// Loads the version rows of the current position. Tag holds the ID they were loaded for, so
// repeated calls on the same position cost nothing.
void TPosList::OpenVersionRecords()
{
    const qint64 id = IntOf(q.get(), "ID");
    if (id == qVB->Tag && qVB->Active()) return;
    qVB->Close();
    qVB->Tag = int(id);
    if (id <= 0) return;
    const qint64 idv = IntOf(q.get(), "ID_ID_Version");
    // For position 12 with parent 7 this finds rows 12 and 7 and those pointing to either, which
    // is the whole chain from whichever member is selected.
    qVB->SQL.SetText(QStringLiteral("SELECT * FROM projektpos\nWHERE (ID=:ID OR ID_ID_Version=:ID OR ID=:IDV OR ID_ID_Version=:IDV)\n"
                                    "AND Projekt_ID=:P\nORDER BY Bezeichnung, Symbol"));
    qVB->ParamByName(QStringLiteral("ID"))->SetValue(id);
    // Without a parent, -1 is used: 0 would also match positions that store 0 in ID_ID_Version.
    qVB->ParamByName(QStringLiteral("IDV"))->SetValue(idv > 0 ? idv : -1);
    qVB->ParamByName(QStringLiteral("P"))->SetValue(OwnerID());
    qVB->Open();
}

// Selects the position nearest to a point on the given side. The search runs over Model, not over
// the filtered list, so it can find a position the list does not show; the result is then false.
bool TPosList::PickNearest(int side, double x, double y)
{
    if (!q->Active()) return false;
    Model.Fill(Owner->Conn, OwnerID());
    const qint64 id = Model.Nearest(Owner->Version, side, x, y);
    if (id <= 0) return false;
    // Ends an open edit before the cursor moves, posting its changes or cancelling it if nothing
    // was changed.
    q->CheckBrowseMode();
    return q->Locate(QStringLiteral("ID"), id);
}

// Attaches the rules for positions. Refresh and delete are carried out by this class itself: their
// handlers always end in Abort and queue a Reopen, which must not run while the dataset is still
// inside the call.
void TPosList::Bind()
{
    TZQuery* ds = q.get();
    ds->BeforeOpen = qryBeforeOpen;
    ds->BeforeClose = qryBeforeClose;
    ds->BeforeCancel = qryBeforeCancel;
    // A refresh rebuilds the list with its filters and the version condition.
    ds->BeforeRefresh = [this](TDataSet*) {
        QTimer::singleShot(0, this, [this] { CallGuarded([this] { Reopen(); }); });
        Abort();
    };
    ds->BeforeInsert = [this](TDataSet*) {
        // A frozen owner takes no new positions.
        if (OwnerFrozen() || OwnerID() < 1) Abort();
    };
    ds->OnNewRecord = [this](TDataSet* d) {
        // Projekt_ID is read-only after opening, hence the helper; the other defaults are plain
        // writable fields.
        ListWriteReadOnly(d->FieldByName(QStringLiteral("Projekt_ID")), OwnerID());
        d->FieldByName(QStringLiteral("SMD"))->SetAsInteger(0);
        d->FieldByName(QStringLiteral("Top"))->SetAsInteger(1);
        d->FieldByName(QStringLiteral("Art"))->SetAsInteger(0);
        d->FieldByName(QStringLiteral("Druck"))->SetAsInteger(1);
        d->FieldByName(QStringLiteral("Menge"))->SetAsInteger(1);
    };
    // A new row makes Model outdated. Stale remembers this until the list is opened again or the
    // next edit begins, which empties Model once more.
    ds->AfterInsert = [this](TDataSet*) {
        Stale = true;
        Model.Clear();
    };
    ds->BeforeEdit = [this](TDataSet*) {
        if (Stale) {
            Stale = false;
            Model.Clear();
        }
    };
    ds->BeforePost = [this](TDataSet* d) {
        qryBeforePost(d);
        // qryBeforePost may already have ended the edit; the fields must not be written after
        // that.
        if (!d->IsEditing()) return;
        if (OwnerFrozen() && d->State() != dsInsert) {
            const qint64 v = IntOf(d, "BauteilVariante_ID");
            if (v > 0) {
                auto r = CreateROQuery(Owner->Conn);
                r->SQL.SetText(QStringLiteral("SELECT Art FROM bauteilvariante WHERE ID=:V"));
                r->ParamByName(QStringLiteral("V"))->SetValue(v);
                r->Open();
                // Written before the check below, which therefore already sees the adjusted value.
                if (!r->IsEmpty() && r->Fields(0)->AsInteger() == 1) ListWriteReadOnly(d->FieldByName(QStringLiteral("Art")), 1);
            }
            // Only status and prices of a frozen owner's position change.
            if (!PosFrozenChangeAllowed(d)) {
                ErrMsgClear();
                Abort();
            }
        } else if (!OwnerFrozen() && d->State() != dsInsert && PosNeedsVersionCopy(d)) {
            // Has to run before the post, while the database still holds the old values of the
            // row.
            PosCopyVersion(d);
        }
        // Comes last so that the stored total fits the final price, quantity and discount,
        // including values set by code. Rabatt may be missing, so it is passed by FindField.
        CalcPreisSumme(d->FieldByName(QStringLiteral("EPreis")), d->FieldByName(QStringLiteral("Menge")),
                       d->FindField(QStringLiteral("Rabatt")), d->FieldByName(QStringLiteral("GPreis")));
    };
    ds->AfterPost = [this](TDataSet* d) {
        // Names new to the owner join the variant list and menu, in order after the empty entry.
        for (const QString& n : SplitPosVariante(d->FieldByName(QStringLiteral("Variante"))->AsString()))
            if (!VariantNames.contains(n)) {
                if (VariantNames.isEmpty()) VariantNames << QString();
                // The search starts at the second entry, as the first is reserved for the empty
                // name, and relies on the order DoOpen sorted by. Adding "b" to "", "A", "C" gives
                // "", "A", "b", "C".
                auto at = std::lower_bound(VariantNames.begin() + 1, VariantNames.end(), n,
                                           [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
                VariantNames.insert(at, n);
            }
        Model.Clear();
        // Makes OpenVersionRecords read again although the position is the same, since the post
        // may have added or changed a version row.
        qVB->Tag = 0;
        // Whoever sets Bulk for a series of posts has to call CalcSumme once at the end.
        if (!Bulk) CalcSumme();
    };
    ds->AfterCancel = [this](TDataSet*) { Model.Clear(); };
    // Asks first, notes the neighbouring row, lets PosDelete do the work and then aborts, so the
    // dataset does not run a delete of its own.
    ds->BeforeDelete = [this](TDataSet* d) {
        if (MessageDlg(LangConstRaw(8), LangConstText(9), mtConfirmation, mbYesNo) != mrYes) {
            ErrMsgClear();
            Abort();
        }
        const qint64 id = IntOf(d, "ID");
        d->DisableControls();
        const TBookmark here = d->GetBookmark();
        d->Next();
        if (IntOf(d, "ID") == id) d->Prior();
        // With rows 5 and 8, deleting 8 gives 5, because Next cannot move past the end. In a list
        // of one row this is the deleted ID itself, which the later Locate may simply not find.
        const qint64 next = IntOf(d, "ID");
        d->GotoBookmark(here);
        d->EnableControls();
        PosDelete(d);
        Model.Clear();
        // The row is gone or marked: the list is rebuilt once the delete call is over.
        QTimer::singleShot(0, this, [this, next] {
            CallGuarded([this, next] {
                Reopen();
                // Reopen returns to the row that was current, so the neighbour has to be selected
                // after it.
                if (next > 0) q->Locate(QStringLiteral("ID"), next);
            });
        });
        ErrMsgClear();
        Abort();
    };
    ds->AfterOpen = [this](TDataSet* d) {
        Stale = false;
        for (const char* h : {"ID", "Projekt_ID", "Foto_ID", "ID_ID", "ID_ID_Version", "Bauteil_ID", "BauteilVariante_ID",
                              "tree_typ_ID", "VEinheit", "VArtikelNr", "VArtikelNr2", "VBarcode", "VHersteller", "VPinout",
                              "PosZ", "Druck", "AendDatum", "Geloescht", "IDGUID", "IDGUIDT", "Projekt_Pos_ID"})
            if (TField* f = d->FindField(QLatin1String(h))) f->SetVisible(false);
        for (const char* r : {"ID", "Projekt_ID", "Foto_ID", "ID_ID_Version", "ProjektVersion_ID", "Status", "GPreis", "LMenge"})
            if (TField* f = d->FindField(QLatin1String(r))) f->SetReadOnly(true);
        // A 0 is a digit always shown, a # only when needed: a price of 1.5 shows as 1.50 and a
        // quantity of 2 as 2.
        for (const auto& [n, format] : {std::pair{"Menge", "0.####"}, {"LMenge", "0.####"}, {"EPreis", "0.00###"},
                                        {"GPreis", "0.00###"}, {"Rabatt", "0.0##"}, {"PosX", "0.0###"}, {"PosY", "0.0###"},
                                        {"PosZ", "0.0###"}, {"PosR", "0.0###"}})
            if (TField* f = d->FindField(QLatin1String(n))) f->DisplayFormat = QLatin1String(format);
        // The longest status text, "n.v. CSV Import", in full.
        if (TField* f = d->FindField(QStringLiteral("Status"))) f->SetDisplayWidth(std::max(f->DisplayWidth(), 16));
        // Keeps the total in step while the user types, before any post. GPreis is not among the
        // fields that trigger it, so writing the total does not start it again.
        auto price = [this](TField*) {
            CalcPreisSumme(q->FieldByName(QStringLiteral("EPreis")), q->FieldByName(QStringLiteral("Menge")),
                           q->FindField(QStringLiteral("Rabatt")), q->FieldByName(QStringLiteral("GPreis")));
        };
        for (const char* n : {"Menge", "EPreis", "Rabatt"})
            if (TField* f = d->FindField(QLatin1String(n))) f->OnChange = price;
    };
}

// ---- the owner's name in the rows that belong to it --------------------------

void ShowOwnerNameText(TDataSet* d, TProjList* owner)
{
    if (!d || !owner) return;
    // The handlers below stay on the dataset and may outlive the list; QPointer turns null when
    // the owner is destroyed, and the text then stays empty.
    const QPointer<TProjList> o(owner);
    // Every row of these lists belongs to the owner row shown: no look-up is needed.
    auto bind = [o](TDataSet* ds) {
        TField* f = ds->FindField(QStringLiteral("Projekt_ID"));
        if (!f) return;
        f->OnGetText = [o](TField* fl, QString& text, bool) {
            // Runs for every painted cell: traced only in debug mode 1.
            std::unique_ptr<TTraceGuard> trace;
            if (DebugMode == 1) trace = std::make_unique<TTraceGuard>(QStringLiteral("TfrmMain.qHist1Projekt_IDGetText"));
            text.clear();
            if (!o || !fl->DataSet() || fl->DataSet()->IsEmpty()) return;
            TDataSet* q = o->q.get();
            if (q->Active() && !q->IsEmpty()) text = q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        };
    };
    // Covers fields that exist already; the wrapped AfterOpen repeats it for fields created at a
    // later opening.
    bind(d);
    // The former handler is kept and runs first. Assign any other AfterOpen before calling this
    // function, as a later assignment would remove the wrapper.
    d->AfterOpen = [bind, inner = d->AfterOpen](TDataSet* ds) {
        if (inner) inner(ds);
        bind(ds);
    };
}
