// Editing the dataset: edit, insert, post, cancel, delete, and the current record after a write.
#include "platform/db/DataSet.h"
#include "platform/db/DateTimeText.h"

#include "platform/core/Exceptions.h"
#include "platform/db/DataSource.h"
#include "platform/db/NullValue.h"

#include <algorithm>
#include <cmath>
#include <optional>

// Tests the same two conditions as CheckCanModify without throwing, so a new reason to refuse
// writes has to go into both.
bool TDataSet::CanModify() const { return !readOnly_ && WriteAllowed(); }

void TDataSet::CheckCanModify() const
{
    if (readOnly_) throw EReadOnlyError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name));
    if (!WriteAllowed()) throw EReadOnlyError(QStringLiteral("%1: The database is open read-only").arg(Name));
}

// Sends deUpdateState only when the state really changes. BeginInsert and CalcFields assign state_
// directly instead, to delay that event or to send none.
void TDataSet::SetState(TDataSetState s)
{
    if (state_ == s) return;
    state_ = s;
    DataEvent(TDataEvent::deUpdateState);
}

void TDataSet::Edit()
{
    if (IsEditing()) return;
    CheckActive();
    CheckCanModify();
    // With no row to edit this becomes an insert: the state ends as dsInsert, and BeforeEdit and
    // AfterEdit do not run.
    if (IsEmpty()) {
        Insert();
        return;
    }
    RunBefore(BeforeEdit);
    // Editing works on a copy, and the stored row changes only after a successful write in DoPost.
    // oldValues_ keeps the values from before the edit, which DoPost hands to InternalModify
    // beside the new ones.
    editBuffer_.serial = RecordAt(cur_)->serial;
    editBuffer_.values = RowValues(cur_);
    oldValues_ = editBuffer_.values;
    saveRefused_ = false;
    SetState(dsEdit);
    DataEvent(TDataEvent::deRecordChange);
    RunAfter(AfterEdit);
}

void TDataSet::Insert() { BeginInsert(false); }
void TDataSet::Append() { BeginInsert(true); }

// Puts an empty row into the dataset at once, before the current row or, for an append, after the
// last one. Nothing is written until Post, and Cancel takes the row out again.
void TDataSet::BeginInsert(bool append)
{
    CheckActive();
    CheckBrowseMode();
    CheckCanModify();
    RunBefore(BeforeInsert);
    RunBefore(BeforeScroll);
    if (append) FetchAll();
    const int pos = append ? VisibleCount() : std::max(cur_, 0);
    const int savedCur = cur_;
    // Read before the new row exists, so that Cancel can find the way back to this record. It is 0
    // when there was no current record.
    insertFrom_ = CurrentSerial();
    TRecordData rec;
    rec.serial = nextSerial_++;
    rec.values.resize(calcSlots_);
    int recordIndex;
    TStoredRow stored{rec.serial, RowCodec::Encode(rec.values)};
    // With a view the row goes to the end of records_, so the indexes already held in view_ stay
    // right and only view_ places it at pos. Without a view, the index in records_ is the visible
    // position itself.
    if (useView_) {
        records_.push_back(std::move(stored));
        recordIndex = int(records_.size()) - 1;
        view_.insert(pos, recordIndex);
    } else {
        recordIndex = pos;
        records_.insert(records_.begin() + pos, std::move(stored));
    }
    cur_ = pos;
    insertRow_ = pos;
    editBuffer_ = rec;
    oldValues_ = QVector<QVariant>(calcSlots_);
    saveRefused_ = false;
    // Assigned without SetState: deUpdateState must wait until OnNewRecord and CalcFields have
    // accepted the row, because the catch block below can still undo it.
    state_ = dsInsert;
    try {
        if (OnNewRecord) OnNewRecord(this);
        CalcFields(editBuffer_);
    } catch (...) {
        // A refused new record leaves the dataset as it was.
        if (useView_) {
            view_.removeAt(pos);
            records_.pop_back();
        } else {
            records_.erase(records_.begin() + recordIndex);
        }
        cur_ = savedCur;
        insertRow_ = -1;
        state_ = dsBrowse;
        throw;
    }
    bof_ = eof_ = false;
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    RunAfter(AfterInsert);
    RunAfter(AfterScroll);
}

std::function<TDataSet::TLeaveAnswer(TDataSet*)> TDataSet::OnLeaveUnsaved;

// Ends a pending edit before the cursor moves or the rows are rebuilt. Normally it just posts, and
// an exception from Post stops the caller too. OnLeaveUnsaved is asked only after an earlier save
// of this record was refused.
void TDataSet::CheckBrowseMode()
{
    if (!Active() || !IsEditing()) return;
    if (saveRefused_ && OnLeaveUnsaved) {
        switch (OnLeaveUnsaved(this)) {
        case TLeaveAnswer::Save: break;
        case TLeaveAnswer::Drop: Cancel(); return;
        case TLeaveAnswer::Stay: throw EAbort();
        }
    }
    Post();
}

void TDataSet::Post()
{
    CheckActive();
    if (!IsEditing()) return;
    try {
        // Lets the links write their pending input first, so that BeforePost and the
        // required-field check see it.
        DataEvent(TDataEvent::deUpdateRecord);
        RunBefore(BeforePost);
        if (!IsEditing()) return;  // a handler may have posted or cancelled itself
        for (TField* f : fields_)
            if (f->Required() && !f->Calculated() && IsNullValue(editBuffer_.values.value(f->fieldNo_)))
                throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
        DoPost();
    } catch (const EAbort&) {
        // An abort does not set saveRefused_, so by itself it does not make CheckBrowseMode ask.
        throw;
    } catch (...) {
        // An error from AfterPost arrives here in dsBrowse, after FinishEdit, and must not mark
        // the written record as refused.
        if (IsEditing()) saveRefused_ = true;
        throw;
    }
}

// Runs a write; a database error goes to the dataset's error handler, which
// may ask for a retry (false), an abort or the error itself.
bool TDataSet::TryWrite(const ErrorHandler& handler, const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const EDatabaseError& e) {
        // Without a handler, or with one that leaves action alone, the error goes on to the
        // caller.
        TDataAction action = TDataAction::daFail;
        // OnRowChanged is static, so one handler serves all datasets, and it takes precedence over
        // the handler passed in. A retry chosen there sets overwriteChanged_, which holds for the
        // next attempt and is cleared by FinishEdit.
        if (dynamic_cast<const ERowChangedError*>(&e) && OnRowChanged) {
            OnRowChanged(this, e, action);
            overwriteChanged_ = action == TDataAction::daRetry;
        } else if (handler) {
            handler(this, e, action);
        }
        if (action == TDataAction::daRetry) return false;
        if (action == TDataAction::daAbort) throw EAbort();
        throw;
    }
}

void TDataSet::DoPost()
{
    for (;;) {
        // Copied anew for each attempt, so a retry starts from what the user entered.
        QVector<QVariant> values = editBuffer_.values;
        if (!TryWrite(OnPostError, [&] {
                if (state_ == dsInsert) InternalInsert(values);
                else InternalModify(oldValues_, values);
            }))
            continue;
        // The stored row takes the values as they stand after the write. They are normalized
        // before CalcFields, so calculated fields work from the column types, and the serial stays
        // the same, which keeps bookmarks valid.
        values.resize(calcSlots_);
        TStoredRow* r = RecordAt(cur_);
        TRecordData rec{r->serial, values};
        NormalizeRow(rec.values);
        CalcFields(rec);
        StoreValues(*r, rec.values);
        // Runs before AfterPost, so that handler finds the dataset in dsBrowse.
        FinishEdit();
        DataEvent(TDataEvent::deRecordChange);
        RunAfter(AfterPost);
        return;
    }
}

TDataSet::ErrorHandler TDataSet::OnRowChanged;

void TDataSet::FinishEdit()
{
    overwriteChanged_ = false;
    saveRefused_ = false;
    insertRow_ = -1;
    editBuffer_ = TRecordData();
    oldValues_.clear();
    SetState(dsBrowse);
}

// Takes a visible position, not an index into records_. The serial must be read before the row
// goes. Erasing moves later records down by one: with view_ {3,0,2} and row 1, record 0 goes and
// view_ becomes {2,1}.
void TDataSet::RemoveVisibleRow(int row)
{
    cache_.Forget(RecordAt(row)->serial);
    if (useView_) {
        const int idx = view_[row];
        view_.removeAt(row);
        records_.erase(records_.begin() + idx);
        for (int& v : view_)
            if (v > idx) --v;
    } else {
        records_.erase(records_.begin() + row);
    }
}

void TDataSet::Cancel()
{
    if (!IsEditing()) return;
    RunBefore(BeforeCancel);
    if (!IsEditing()) return;
    const bool inserting = state_ == dsInsert;
    if (inserting) {
        const int pos = insertRow_;
        RemoveVisibleRow(pos);
        const int n = VisibleCount();
        // A first choice, which the search below replaces if the earlier record is still there.
        // Appending from row 2 of 10 gives pos 10, so this line yields 9 and the search sets 2.
        cur_ = n == 0 ? -1 : std::min(pos, n - 1);
        // "New", then "Cancel": the record shown before, also after an append at the end.
        for (int row = 0; row < n && insertFrom_ > 0; ++row)
            if (RecordAt(row)->serial == insertFrom_) cur_ = row;
        bof_ = cur_ <= 0;
        eof_ = n == 0;
    }
    FinishEdit();
    DataEvent(TDataEvent::deDataSetChange);
    RunAfter(AfterCancel);
    // The new record is gone: the one shown before it (or none) is current again.
    if (inserting) RunAfter(AfterScroll);
}

void TDataSet::Delete()
{
    CheckActive();
    // The new row was never written, so removing it is a cancel, and no delete handlers run.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty()) throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(Name));
    CheckCanModify();
    RunBefore(BeforeDelete);
    RunBefore(BeforeScroll);
    const QVector<QVariant> stored = RowValues(cur_);
    // Repeats while the handler asks for a retry. An abort or a failure leaves by exception,
    // before the row is removed from memory.
    while (!TryWrite(OnDeleteError, [&] { InternalDelete(stored); })) {
    }
    RemoveVisibleRow(cur_);
    // The following row has moved up into cur_, and one may still have to be fetched. If none
    // follows, deleting row 4 of rows 0 to 4 leaves n at 4 and cur_ at 3; deleting the only row
    // gives -1.
    EnsureRow(cur_);
    const int n = VisibleCount();
    if (cur_ >= n) cur_ = n - 1;
    eof_ = n == 0;
    bof_ = cur_ <= 0;
    if (IsEditing()) FinishEdit();
    DataEvent(TDataEvent::deDataSetChange);
    RunAfter(AfterDelete);
    RunAfter(AfterScroll);
}

void TDataSet::Refresh()
{
    CheckActive();
    RunBefore(BeforeRefresh);
    // Must come before the key is read, since posting can change the record's values.
    CheckBrowseMode();
    const QVariant before = CurrentRecordKey();
    if (RefreshRereads()) {
        Reopen(true);
        ReturnToRecord(before);
    }
    DataEvent(TDataEvent::deDataSetChange);
    RunAfter(AfterRefresh);
    if (CurrentRecordKey() != before) RunAfter(AfterScroll);
}

// ---- the current record ----

void TDataSet::ScrolledFrom(qint64 serialBefore)
{
    if (CurrentSerial() != serialBefore) RunAfter(AfterScroll);
}

QVariant TDataSet::CurrentRecordKey() const
{
    const TStoredRow* r = cur_ >= 0 && cur_ < VisibleCount() ? RecordAt(cur_) : nullptr;
    if (!r) return QVariant();
    // Rows read again get new serials: the record is known by its key, without one by all its values.
    const QString keyName = RecordKeyField();
    const TField* key = keyName.isEmpty() ? nullptr : FindField(keyName);
    if (key && key->FieldKind() == TFieldKind::fkData && key->fieldNo_ >= 0)
        return QVariantList{RowCodec::DecodeAt(r->data.get(), key->fieldNo_)};
    QVariantList all;
    for (const TField* f : dataFields_) all << RowCodec::DecodeAt(r->data.get(), f->fieldNo_);
    return all;
}

void TDataSet::ReturnToRecord(const QVariant& key)
{
    // A row added or gone before it moves the record: the cursor goes with it.
    if (!key.isValid() || CurrentRecordKey() == key) return;
    const QString keyName = RecordKeyField();
    const TField* f = keyName.isEmpty() ? nullptr : FindField(keyName);
    // Without a usable key field there is no search, and the cursor stays where it is.
    if (!f || f->FieldKind() != TFieldKind::fkData || f->fieldNo_ < 0) return;
    const QVariant wanted = key.toList().value(0);
    for (int row = 0; row < VisibleCount(); ++row)
        if (RowCodec::DecodeAt(RecordAt(row)->data.get(), f->fieldNo_) == wanted) {
            cur_ = row;
            bof_ = row == 0;
            eof_ = false;
            return;
        }
}

void TDataSet::RefreshCurrentRow()
{
    CheckActive();
    CheckBrowseMode();
    TStoredRow* r = RecordAt(cur_);
    if (!r) return;
    QVector<QVariant> values = RowValues(cur_);
    // On false the stored row stays as it was and no event is sent.
    if (!InternalRefreshRow(values)) return;
    values.resize(calcSlots_);
    TRecordData rec{r->serial, values};
    NormalizeRow(rec.values);
    CalcFields(rec);
    StoreValues(*r, rec.values);
    DataEvent(TDataEvent::deRecordChange);
}
