// The dataset: its fields, opening and fetching, field values, the cursor, notification.
#include "platform/db/DataSet.h"
#include "platform/db/DateTimeText.h"

#include "platform/core/Exceptions.h"
#include "platform/db/DataSource.h"
#include "platform/db/NullValue.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Keeps rows as encoded records, decodes them through a cache when a field is read, and walks a
// cursor over them. Open takes the column definitions, builds or reuses the field objects and
// fetches a first block; later moves load further blocks through EnsureRow. While useView_ is set,
// cursor positions index view_, which points into records_; otherwise they index records_
// directly. A field read picks the probe row, the edit buffer or the stored row, depending on
// state_, cur_ and otherRows_. Changes reach the attached data sources through DataEvent, which
// holds them back while controls are disabled.
bool FastDateTime(const QString& t, QDateTime& out)
{
    QDate date;
    QTime time;
    // QString holds UTF-16, so its buffer can be parsed without converting it. On failure out
    // keeps its old value.
    if (!dbtext::ParseDateTime(reinterpret_cast<const char16_t*>(t.utf16()), int(t.size()), date, time)) return false;
    out = QDateTime(date, time);
    return true;
}

// Tries the fast parser, then ISO text, then a plain number; blank text gives null. The result may
// still be a string, so callers cannot count on getting a QDateTime.
QVariant ParseDateTimeText(const QString& s)
{
    const QString t = s.trimmed();
    if (t.isEmpty()) return QVariant();
    QDateTime fast;
    if (FastDateTime(t, fast)) return fast;
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODateWithMs);
    // Text with an offset or a Z is turned into local time; text without one is already read as
    // local and stays the same.
    if (iso.isValid()) return iso.toLocalTime();
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok) return FloatToDateTime(d);
    return s;  // keep what cannot be read rather than lose it
}

}  // namespace

TDataSet::TDataSet(const QString& name) : Name(name) {}

TDataSet::~TDataSet()
{
    const QVector<TDataSource*> sources = sources_;  // SetDataSet detaches itself
    for (TDataSource* ds : sources) ds->SetDataSet(nullptr);
}

// ---- fields ----

TField* TDataSet::FindField(const QString& name) const
{
    // The index is keyed by lower-case name. If two fields share a name, the one later in the
    // field order answers, because its insert replaces the earlier entry.
    if (TField* f = fieldIndex_.value(name.toLower(), nullptr)) return f;
    // A closed dataset still has the fields defined for it.
    for (TField* f : persistent_)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name.isEmpty() ? QStringLiteral("Dataset") : Name, name));
    return f;
}

QStringList TDataSet::FieldNames() const
{
    QStringList out;
    for (TField* f : fields_) out << f->FieldName();
    return out;
}

// owned_ holds the object, persistent_ marks it as defined so that BuildFieldsFrom does not free
// it. Defining even one data field turns the automatic fields off: the next open shows just the
// defined ones, and raises if the column of one is missing.
TField* TDataSet::AddField(const QString& name, TFieldType type, int size)
{
    if (Active()) throw EDatabaseError(QStringLiteral("Cannot add a field to an open dataset"));
    owned_.push_back(std::make_unique<TField>(this, name, type, size, TFieldKind::fkData));
    persistent_.push_back(owned_.back().get());
    return persistent_.back();
}

// Unlike a defined data field, this leaves the automatic column fields on. At the next open the
// new field goes behind them.
TField* TDataSet::AddCalculatedField(const QString& name, TFieldType type, int size)
{
    if (Active()) throw EDatabaseError(QStringLiteral("Cannot add a field to an open dataset"));
    owned_.push_back(std::make_unique<TField>(this, name, type, size, TFieldKind::fkCalculated));
    persistent_.push_back(owned_.back().get());
    return persistent_.back();
}

void TDataSet::MoveField(TField* field, int newIndex)
{
    auto it = std::find(fields_.begin(), fields_.end(), field);
    if (it == fields_.end()) {
        // Closed, with defined fields: the definitions take the order the next open shows.
        auto def = std::find(persistent_.begin(), persistent_.end(), field);
        if (def == persistent_.end() || !fields_.empty()) return;
        newIndex = std::clamp(newIndex, 0, int(persistent_.size()) - 1);
        persistent_.erase(def);
        persistent_.insert(persistent_.begin() + newIndex, field);
        return;
    }
    // newIndex is the place after the field was taken out: with A B C D, moving A to 2 gives B C A
    // D.
    newIndex = std::clamp(newIndex, 0, int(fields_.size()) - 1);
    if (int(it - fields_.begin()) == newIndex) return;
    fields_.erase(it);
    fields_.insert(fields_.begin() + newIndex, field);
    NotifyLayoutChange();
}

void TDataSet::BuildFields(const QVector<FieldDef>& defs)
{
    // A re-open with the columns of the last build and no field added or moved since keeps the fields as they are.
    auto sameDefs = [&] {
        if (defs.size() != builtDefs_.size()) return false;
        for (int i = 0; i < defs.size(); ++i) {
            const FieldDef &a = defs[i], &b = builtDefs_[i];
            if (a.type != b.type || a.size != b.size || a.required != b.required || a.readOnly != b.readOnly || a.name != b.name)
                return false;
        }
        return true;
    };
    // An added field shows in the size of persistent_, a moved one in the difference between
    // fields_ and builtFields_; either leads to a full build.
    if (!resetOrder_ && !builtFields_.empty() && fields_ == builtFields_ && persistent_.size() == builtPersistent_ && sameDefs())
        return;
    BuildFieldsFrom(defs);
    builtDefs_ = defs;
    builtFields_ = fields_;
    builtPersistent_ = persistent_.size();
}

void TDataSet::BuildFieldsFrom(const QVector<FieldDef>& defs)
{
    // Field objects (and so their handlers, display settings and the order the
    // user arranged) survive re-opens while their column is still there.
    auto defIndex = [&](const QString& name) {
        for (int i = 0; i < defs.size(); ++i)
            if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    auto isPersistent = [&](TField* f) { return std::find(persistent_.begin(), persistent_.end(), f) != persistent_.end(); };
    // Calculated fields alone do not count here, so a dataset that defines nothing else still gets
    // a field per column.
    const bool hasPersistentData = std::any_of(persistent_.begin(), persistent_.end(),
                                               [](TField* f) { return f->FieldKind() == TFieldKind::fkData; });
    std::vector<TField*> order;
    std::vector<bool> used(defs.size(), false);
    if (hasPersistentData) {
        // Defined fields in the order the user arranged since (a re-open keeps it), then the rest by design.
        for (TField* f : fields_)
            if (isPersistent(f)) order.push_back(f);
        for (TField* p : persistent_)
            if (std::find(order.begin(), order.end(), p) == order.end()) order.push_back(p);
    } else {
        if (resetOrder_) {
            // A new statement: its column order, reusing field objects by name.
            for (int i = 0; i < defs.size(); ++i) {
                auto it = std::find_if(fields_.begin(), fields_.end(), [&](TField* f) {
                    return f->FieldKind() == TFieldKind::fkData && !isPersistent(f) &&
                           f->FieldName().compare(defs[i].name, Qt::CaseInsensitive) == 0 &&
                           std::find(order.begin(), order.end(), f) == order.end();
                });
                if (it != fields_.end()) {
                    used[i] = true;
                    order.push_back(*it);
                }
            }
            std::vector<TField*> ordered;
            // order holds the reused fields in column order, so k steps through them while i steps
            // through the columns. For columns A, B, C with fields left for A and C, order is A, C
            // and the result is A, a new B, C.
            for (int i = 0, k = 0; i < defs.size(); ++i) {
                if (used[i]) {
                    ordered.push_back(order[k++]);
                } else {
                    owned_.push_back(std::make_unique<TField>(this, defs[i].name, defs[i].type, defs[i].size));
                    ordered.push_back(owned_.back().get());
                    used[i] = true;
                }
            }
            order = ordered;
        } else {
            for (TField* f : fields_) {
                if (f->FieldKind() == TFieldKind::fkCalculated) continue;
                const int di = defIndex(f->FieldName());
                if (di >= 0 && !used[di]) {
                    used[di] = true;
                    order.push_back(f);
                }
            }
        }
        // Columns still without a field get a new one at the end. After a reset of the order
        // nothing is left to do here, as that branch has marked each column used.
        for (int i = 0; i < defs.size(); ++i) {
            if (used[i]) continue;
            owned_.push_back(std::make_unique<TField>(this, defs[i].name, defs[i].type, defs[i].size));
            order.push_back(owned_.back().get());
        }
        // The old index is the insert position: from A, Calc, B the columns give A, B, and Calc
        // goes back in at 1. The min keeps the position in range when columns have gone.
        if (!resetOrder_)  // calculated fields keep the place the user gave them
            for (size_t i = 0; i < fields_.size(); ++i)
                if (fields_[i]->FieldKind() == TFieldKind::fkCalculated &&
                    std::find(order.begin(), order.end(), fields_[i]) == order.end())
                    order.insert(order.begin() + std::min(i, order.size()), fields_[i]);
        resetOrder_ = false;
        for (TField* p : persistent_)
            if (std::find(order.begin(), order.end(), p) == order.end()) order.push_back(p);
    }
    // Row values hold the columns first, then the calculated fields. With 5 columns and 2
    // calculated fields these take slots 5 and 6, and calcSlots_ becomes 7, the length
    // AppendFetched gives a row.
    int calcNo = int(defs.size());
    for (TField* f : order) {
        if (f->FieldKind() == TFieldKind::fkData) {
            const int di = defIndex(f->FieldName());
            // A defined field gets here when the statement no longer delivers its column;
            // automatic fields were matched by name before. The raise comes before fields_ is
            // replaced.
            if (di < 0) throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name, f->FieldName()));
            f->fieldNo_ = di;
            f->type_ = defs[di].type;
            // A column that reports no size leaves a size set on the field alone. Required and
            // read-only are likewise switched on by the column but not off, so the field's own
            // settings survive.
            if (defs[di].size > 0 || f->size_ == 0) f->size_ = defs[di].size;
            if (defs[di].required) f->required_ = true;
            if (defs[di].readOnly) f->readOnly_ = true;
        } else {
            f->fieldNo_ = calcNo++;
        }
    }
    // Dynamic fields whose column is gone are freed.
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(),
                                [&](const std::unique_ptr<TField>& f) {
                                    return !isPersistent(f.get()) &&
                                           std::find(order.begin(), order.end(), f.get()) == order.end();
                                }),
                 owned_.end());
    fields_ = order;
    dataFields_.clear();
    hasCalc_ = false;
    for (TField* f : fields_) {
        if (f->FieldKind() == TFieldKind::fkData) dataFields_.push_back(f);
        else hasCalc_ = true;
    }
    fieldIndex_.clear();
    for (TField* f : fields_) fieldIndex_.insert(f->FieldName().toLower(), f);
    calcSlots_ = calcNo;
    // A column that no field shows, as happens with defined fields, keeps a null entry;
    // ConvertToColumn then passes its values through unchanged.
    columnFields_.assign(size_t(defs.size()), nullptr);
    columnTypes_.assign(size_t(defs.size()), TFieldType::ftUnknown);
    for (TField* f : dataFields_)
        if (f->fieldNo_ >= 0 && f->fieldNo_ < defs.size()) {
            columnFields_[size_t(f->fieldNo_)] = f;
            columnTypes_[size_t(f->fieldNo_)] = f->DataType();
        }
}

QVariant TDataSet::ConvertToColumn(int column, const QVariant& v) const
{
    const TField* f = column >= 0 && column < int(columnFields_.size()) ? columnFields_[size_t(column)] : nullptr;
    return f ? Convert(f, v) : v;
}

// ---- opening ----

void TDataSet::Open()
{
    if (Active()) return;
    // Runs outside the try block: a handler that raises here stops the open before there is
    // anything to undo.
    RunBefore(BeforeOpen);
    QVector<FieldDef> defs;
    try {
        InternalOpen(defs);
        BuildFields(defs);
        state_ = dsBrowse;
        FetchFirstRows();
    } catch (...) {
        state_ = dsInactive;
        ClearRows();
        try {
            // A second error during the clean-up is swallowed so that the caller gets the one that
            // made the open fail.
            InternalClose();
        } catch (...) {
        }
        throw;
    }
    // -1 stands for no current row. bof_ is set even when there are rows, while eof_ is set at
    // once for an empty result, so a loop until eof_ does not run at all then.
    cur_ = VisibleCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = VisibleCount() == 0;
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    RunAfter(AfterOpen);
}

// BeforeClose still sees the rows. Close posts nothing itself: an edit buffer left open goes with
// the rows. The field objects stay for the next open to reuse.
void TDataSet::Close()
{
    if (!Active()) return;
    RunBefore(BeforeClose);
    InternalClose();
    ClearRows();
    state_ = dsInactive;
    cur_ = -1;
    bof_ = eof_ = true;
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    RunAfter(AfterClose);
}

// Sort fields and the filter flag are kept, so FetchFirstRows can build the view anew. Until then
// positions index records_ directly.
void TDataSet::ClearRows()
{
    dropped_ = 0;
    records_.clear();
    records_.shrink_to_fit();
    cache_.Clear();
    view_.clear();
    useView_ = false;
    allFetched_ = false;
    insertRow_ = -1;
    editBuffer_ = TRecordData();
    oldValues_.clear();
}

// Reads the statement again without the open and close handlers and without telling the data
// sources; callers send the events. The position is kept by row number, not by record: from index
// 9 with 4 rows coming back, the cursor lands on 3.
void TDataSet::Reopen(bool keepPosition)
{
    const int pos = cur_;
    InternalRefresh();
    FetchFirstRows();
    if (keepPosition && pos >= 0) EnsureRow(pos);
    const int n = VisibleCount();
    cur_ = n == 0 ? -1 : std::clamp(keepPosition ? pos : 0, 0, n - 1);
    bof_ = cur_ <= 0;
    eof_ = n == 0;
}

void TDataSet::InternalRefresh()
{
    InternalClose();
    QVector<FieldDef> defs;
    InternalOpen(defs);
    BuildFields(defs);
}

// ---- fetching ----

bool TDataSet::FetchBlock(int maxRows)
{
    // Rows that no handler needs to see as values go into the store as the kind encodes them.
    if (!(hasCalc_ && OnCalcFields) && !(useView_ && filtered_ && OnFilterRecord)) {
        std::vector<TStoredRow> rows;
        // A negative result means this kind cannot deliver encoded rows, and the value path below
        // takes over. Zero means the result is finished, a positive number that more may follow.
        const int more = InternalFetchEncoded(maxRows, rows);
        if (more >= 0) {
            for (TStoredRow& r : rows) {
                r.serial = nextSerial_++;
                records_.push_back(std::move(r));
                if (useView_) view_.push_back(int(records_.size()) - 1);
            }
            return more > 0;
        }
    }
    std::vector<TRecordData> block;
    const bool more = InternalFetch(maxRows, block);
    AppendFetched(block);
    return more;
}

void TDataSet::FetchFirstRows()
{
    ClearRows();
    allFetched_ = !FetchBlock(FetchBlockSize());
    // Order and filter need the whole result, so a sorted or filtered dataset loads everything at
    // once instead of block by block.
    if (!sortedFields_.isEmpty() || filtered_) {
        FetchAll();
        RebuildView();
    }
}

// The order matters: the resize makes room for the calculated slots, CalcFields fills them, and
// the filter is tested last so that it can use calculated values. Rows that fail it are stored
// too, just not listed in view_.
void TDataSet::AppendFetched(std::vector<TRecordData>& rows)
{
    for (auto& r : rows) {
        r.serial = nextSerial_++;
        r.values.resize(calcSlots_);
        NormalizeRow(r.values);
        CalcFields(r);
        const bool visible = useView_ && PassesFilter(r);
        records_.push_back(TStoredRow{r.serial, RowCodec::Encode(r.values)});
        if (visible) view_.push_back(int(records_.size()) - 1);
    }
}

// The row must be loaded and visible. RecordAt gives null otherwise, which is not tested here, so
// callers check with EnsureRow or RecordAt first.
const QVector<QVariant>& TDataSet::RowValues(int row) const { return cache_.Get(*RecordAt(row), calcSlots_); }

void TDataSet::StoreValues(TStoredRow& row, const QVector<QVariant>& values)
{
    row.data = RowCodec::Encode(values);
    // The cache is keyed by serial, which does not change with the values; without this, reads
    // would go on showing the old row.
    cache_.Forget(row.serial);
}

qint64 TDataSet::KeptBytes() const
{
    qint64 total = qint64(records_.capacity() * sizeof(TStoredRow)) + qint64(view_.capacity()) * qint64(sizeof(int));
    for (const TStoredRow& r : records_) {
        // What the allocator hands out: 8 bytes of header, rounded to 16.
        const size_t n = RowCodec::EncodedSize(r.data.get());
        // An encoded size of 50 counts as 64, and one of 5 as the minimum of 32.
        total += qint64(std::max<size_t>(32, (n + 8 + 15) & ~size_t(15)));
    }
    return total;
}

bool TDataSet::FetchMore()
{
    if (!Active() || allFetched_) return false;
    // A one-way dataset lets go of the rows before the cursor. With cur_ at 199, 199 rows go,
    // dropped_ grows by 199 and cur_ becomes 0, so RecNo still says 200. Not done with a view,
    // whose entries are indexes into records_, nor during an edit.
    if (uniDirectional_ && !useView_ && state_ == dsBrowse && cur_ > 0) {
        records_.erase(records_.begin(), records_.begin() + cur_);
        dropped_ += cur_;
        cur_ = 0;
    }
    const size_t before = records_.size();
    allFetched_ = !FetchBlock(FetchBlockSize());
    return records_.size() > before;
}

// Calls FetchBlock rather than FetchMore, so no rows are let go on the way. Blocks of at least
// 5000 rows keep the number of fetches down.
void TDataSet::FetchAll()
{
    while (!allFetched_) allFetched_ = !FetchBlock(std::max(FetchBlockSize(), 5000));
}

// The row number passed in may be out of date on return: from cur_ 199, asking for 200 can let 199
// rows go, and the wanted row is then 1. Callers work out their target from cur_ again, as Next
// and MoveBy do.
bool TDataSet::EnsureRow(int row)
{
    if (row < 0) return false;
    // Counted from the cursor: a one-way walk may let rows go while fetching.
    const int ahead = row - cur_;
    while (cur_ + ahead >= VisibleCount() && !allFetched_) FetchMore();
    return cur_ + ahead < VisibleCount();
}

// Counts the loaded rows, not the whole result: with 200 of 10000 fetched it says 200. RecordCount
// loads the rest first.
int TDataSet::VisibleCount() const { return useView_ ? int(view_.size()) : int(records_.size()); }

// The pointer goes into records_, so the next fetch may invalidate it.
TStoredRow* TDataSet::RecordAt(int row)
{
    if (row < 0 || row >= VisibleCount()) return nullptr;
    return useView_ ? &records_[view_[row]] : &records_[row];
}

const TStoredRow* TDataSet::RecordAt(int row) const
{
    if (row < 0 || row >= VisibleCount()) return nullptr;
    return useView_ ? &records_[view_[row]] : &records_[row];
}

int TDataSet::RowCountHint() const { return VisibleCount(); }
int TDataSet::LoadedCount() const { return VisibleCount(); }

QVariant TDataSet::RowValue(int row, int fieldNo)
{
    if (row == cur_ && IsEditing()) return editBuffer_.values.value(fieldNo);
    if (!EnsureRow(row)) return QVariant();
    return RowValues(row).value(fieldNo);
}

// DisplayText reads the current row, so the cursor is lent to the wanted row for the length of the
// call, without scroll events.
QString TDataSet::RowDisplayText(int row, TField* field)
{
    TRowScope scope(this, row);
    return field->DisplayText();
}

TDataSet::TRowScope::TRowScope(TDataSet* ds, int row) : ds_(ds), saved_(ds->cur_), active_(false)
{
    if (row != ds->cur_ && ds->EnsureRow(row)) {
        ds->cur_ = row;
        ++ds->otherRows_;  // the edit buffer belongs to the saved row, not to this one
        active_ = true;
    }
}

TDataSet::TRowScope::~TRowScope()
{
    if (!active_) return;
    ds_->cur_ = saved_;
    // A counter rather than a flag, so that nested scopes can end one by one.
    --ds_->otherRows_;
}

QVariant TDataSet::Convert(const TField* f, const QVariant& v) const
{
    if (IsNullValue(v)) return QVariant();
    switch (f->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc:
        if (v.typeId() == QMetaType::LongLong) return v;
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            // Whole numbers are read as such first, because a double loses digits beyond 2^53.
            // "12.6" then goes through the double and gives 13; blank text gives null, unreadable
            // text stays as it is.
            const qlonglong n = v.toString().trimmed().toLongLong(&ok);
            if (ok) return n;
            const double d = v.toString().trimmed().toDouble(&ok);
            return ok ? QVariant(qlonglong(std::llround(d))) : (v.toString().trimmed().isEmpty() ? QVariant() : v);
        }
        if (v.typeId() == QMetaType::Double) return qlonglong(std::llround(v.toDouble()));
        return v.toLongLong();
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        if (v.typeId() == QMetaType::Double) return v;
        if (v.typeId() == QMetaType::QDateTime) return DateTimeToFloat(v.toDateTime());
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            QString t = v.toString().trimmed();
            double d = t.toDouble(&ok);
            // A comma counts as the decimal sign, not as a thousands separator: "3,5" gives 3.5
            // and "1,234" gives 1.234. "1.234,5" cannot be read either way and stays text.
            if (!ok) d = t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            return ok ? QVariant(d) : (t.isEmpty() ? QVariant() : v);
        }
        return v.toDouble();
    case TFieldType::ftBoolean:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            // Text is true for "true" in either case or a whole number other than 0; other words,
            // such as "yes", give false.
            return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.toLongLong() != 0;
        }
        return v.toBool();
    case TFieldType::ftDateTime:
    case TFieldType::ftDate:
        if (v.typeId() == QMetaType::QDateTime) return v;
        if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return FloatToDateTime(v.toDouble());
        return ParseDateTimeText(v.toString());
    case TFieldType::ftTime:
        if (v.typeId() == QMetaType::QTime) return v;
        return QTime::fromString(v.toString(), QStringLiteral("hh:mm:ss"));
    case TFieldType::ftBlob:
        return v.toByteArray();
    default:
        if (v.typeId() == QMetaType::QString) return v;
        if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return v.toString();
    }
}

// ---- field values ----

QVariant TDataSet::FieldValue(const TField* f) const
{
    if (f->fieldNo_ < 0) return QVariant();
    // The probe row comes first, then the edit buffer, then the stored row. The buffer is passed
    // over while a TRowScope has the cursor on another row.
    if (probe_) return probe_->values.value(f->fieldNo_);
    if (IsEditing() && otherRows_ == 0) return editBuffer_.values.value(f->fieldNo_);
    return RecordAt(cur_) ? RowValues(cur_).value(f->fieldNo_) : QVariant();
}

const uint8_t* TDataSet::FieldBuffer(const TField* f) const
{
    // Null tells the caller to go through FieldValue: the bytes exist just for a stored row, not
    // for a probe or an edit buffer.
    if (f->fieldNo_ < 0 || probe_ || (IsEditing() && otherRows_ == 0)) return nullptr;
    const TStoredRow* r = RecordAt(cur_);
    return r ? r->data.get() : nullptr;
}

QVariant TDataSet::FieldOldValue(const TField* f) const
{
    if (f->fieldNo_ < 0) return QVariant();
    if (IsEditing() && otherRows_ == 0) return oldValues_.value(f->fieldNo_);
    return RecordAt(cur_) ? RowValues(cur_).value(f->fieldNo_) : QVariant();
}

void TDataSet::SetFieldValue(TField* f, const QVariant& v)
{
    // While calculating, values go straight into the row being calculated, without validation,
    // change handler or event.
    if (state_ == dsCalcFields) {
        if (!f->Calculated() || !calcTarget_)
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified while calculating").arg(f->FieldName()));
        calcTarget_->values[f->fieldNo_] = Convert(f, v);
        return;
    }
    if (!IsEditing())
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name));
    if (f->ReadOnly() && !f->Calculated())
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f->FieldName()));
    const QVariant nv = Convert(f, v);
    const QVariant previous = editBuffer_.values.value(f->fieldNo_);
    // The new value is in the buffer before OnValidate runs, so the handler reads it through the
    // field; if it raises, the previous value is put back.
    editBuffer_.values[f->fieldNo_] = nv;
    if (f->OnValidate) {
        try {
            f->OnValidate(f);
        } catch (...) {
            editBuffer_.values[f->fieldNo_] = previous;
            throw;
        }
    }
    // Calculated fields are brought up to date before OnChange, so the handler sees them matching
    // the new value.
    if (!f->Calculated()) CalcFields(editBuffer_);
    if (f->OnChange) f->OnChange(f);
    DataEvent(TDataEvent::deFieldChange, f);
}

// ---- cursor ----

void TDataSet::CheckActive() const
{
    if (!Active()) throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(Name));
}

bool TDataSet::IsEmpty() const { return VisibleCount() == 0; }

// Counts from 1, including rows a one-way walk has let go; 0 means no current row.
int TDataSet::RecNo() const { return cur_ < 0 ? 0 : dropped_ + cur_ + 1; }

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    if (!EnsureRow(recNo - 1)) return;
    MoveTo(recNo - 1, true);
    bof_ = cur_ == 0;
    eof_ = false;
}

int TDataSet::RecordCount()
{
    if (!Active()) return 0;
    FetchAll();
    return VisibleCount();
}

// The caller makes sure the row exists. A BeforeScroll handler that raises stops the move, since
// cur_ changes after it; the data sources are told before AfterScroll runs. Moving to the current
// row does nothing.
void TDataSet::MoveTo(int row, bool events)
{
    if (row == cur_) return;
    if (events) {
        CheckBrowseMode();
        RunBefore(BeforeScroll);
    }
    cur_ = row;
    DataEvent(TDataEvent::deDataSetScroll);
    if (events) RunAfter(AfterScroll);
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    // The first rows are no longer in memory, so the statement is read again. Reopen already puts
    // the cursor on 0, so the MoveTo below returns at once and the scroll handlers do not run
    // twice.
    if (dropped_ > 0) {
        RunBefore(BeforeScroll);
        Reopen(false);
        DataEvent(TDataEvent::deDataSetChange);
        RunAfter(AfterScroll);
    }
    if (VisibleCount() > 0) MoveTo(0, true);
    bof_ = true;
    eof_ = VisibleCount() == 0;
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    FetchAll();
    if (VisibleCount() > 0) MoveTo(VisibleCount() - 1, true);
    eof_ = true;
    bof_ = VisibleCount() == 0;
}

void TDataSet::Next()
{
    CheckActive();
    CheckBrowseMode();
    if (EnsureRow(cur_ + 1)) {
        MoveTo(cur_ + 1, true);
        bof_ = false;
        eof_ = false;
    } else {
        // The cursor stays on the last row; a loop ends through eof_, not through a position
        // behind the end.
        eof_ = true;
    }
}

void TDataSet::RewindTo(int absoluteRow)
{
    // Rows before the kept ones were let go: read again from the start.
    RunBefore(BeforeScroll);
    Reopen(false);
    // Reopen left the cursor at 0, and FetchMore lets rows go just when it is above 0, so
    // absoluteRow stays a valid index here.
    EnsureRow(absoluteRow);
    cur_ = std::min(absoluteRow, VisibleCount() - 1);
    bof_ = cur_ <= 0;
    eof_ = VisibleCount() == 0;
    DataEvent(TDataEvent::deDataSetChange);
    RunAfter(AfterScroll);
}

void TDataSet::Prior()
{
    CheckActive();
    CheckBrowseMode();
    // With 199 rows let go and cur_ at 0, the current row is number 200; RewindTo(198) leads to
    // number 199.
    if (cur_ == 0 && dropped_ > 0) {
        RewindTo(dropped_ - 1);
        return;
    }
    if (cur_ > 0) {
        MoveTo(cur_ - 1, true);
        bof_ = false;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (distance == 0 || IsEmpty()) return 0;
    if (cur_ + distance < 0 && dropped_ > 0) {
        // Positions are counted from the start of the result, as the rewind changes cur_ and
        // dropped_. From RecNo 200 by -5, from is 199, the target 194, and the result -5.
        const int from = RecNo() - 1;
        RewindTo(std::max(0, from + distance));
        return RecNo() - 1 - from;
    }
    int target = cur_ + distance;
    if (distance > 0) {
        EnsureRow(target);
        // Worked out again because EnsureRow may have shifted cur_. From index 7 of 10 rows by 5,
        // the target 12 is cut to 9, eof_ is set and the result is 2.
        target = cur_ + distance;
        if (target >= VisibleCount()) {
            target = VisibleCount() - 1;
            eof_ = true;
        } else {
            eof_ = false;
        }
        bof_ = false;
    } else {
        if (target < 0) {
            target = 0;
            bof_ = true;
        } else {
            bof_ = false;
        }
        eof_ = false;
    }
    const int moved = target - cur_;
    MoveTo(target, true);
    return moved;
}

// ---- notification ----

void TDataSet::EnableControls()
{
    // Calls nest with the disabling ones, and one too many is ignored. However many events were
    // held back, the sources get a single deDataSetChange.
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0 && pendingChange_) {
        pendingChange_ = false;
        DataEvent(TDataEvent::deDataSetChange);
    }
}

void TDataSet::NotifyLayoutChange() { DataEvent(TDataEvent::deLayoutChange); }

void TDataSet::DataEvent(TDataEvent e, TField* field)
{
    // Pending input must reach the fields even while controls are muted.
    if (disableCount_ > 0 && e != TDataEvent::deUpdateRecord) {
        pendingChange_ = true;
        return;
    }
    // Walks a copy, so a source that attaches or detaches during Notify does not disturb the loop.
    const QVector<TDataSource*> sources = sources_;
    for (TDataSource* ds : sources) ds->Notify(e, field);
}

void TDataSet::AttachDataSource(TDataSource* ds)
{
    // A source attached twice is still notified once.
    if (!sources_.contains(ds)) sources_.push_back(ds);
}

void TDataSet::DetachDataSource(TDataSource* ds) { sources_.removeAll(ds); }

void TDataSet::RunBefore(const Event& e)
{
    if (e) e(this);
}

void TDataSet::RunAfter(const Event& e)
{
    if (e) e(this);
}
