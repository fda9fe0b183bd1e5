#include "platform/db/DataSet.h"
#include "platform/db/DateTimeText.h"

#include "platform/core/Exceptions.h"
#include "platform/db/DataSource.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
bool IsNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool FastDateTime(const QString& t, QDateTime& out)
{
    QDate date;
    QTime time;
    if (!dbtext::ParseDateTime(reinterpret_cast<const char16_t*>(t.utf16()), int(t.size()), date, time)) return false;
    out = QDateTime(date, time);
    return true;
}

QVariant ParseDateTimeText(const QString& s)
{
    const QString t = s.trimmed();
    if (t.isEmpty()) return QVariant();
    QDateTime fast;
    if (FastDateTime(t, fast)) return fast;
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (iso.isValid()) return iso.toLocalTime();
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok) return FloatToDateTime(d);
    return s;  // keep what cannot be read rather than lose it
}

int CompareValues(const QVariant& a, const QVariant& b)
{
    const bool na = IsNullValue(a), nb = IsNullValue(b);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    const QPartialOrdering o = QVariant::compare(a, b);
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        if (c != 0) return c;
    }
    if (o == QPartialOrdering::Less) return -1;
    if (o == QPartialOrdering::Greater) return 1;
    if (o == QPartialOrdering::Equivalent) return 0;
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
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

TField* TDataSet::AddField(const QString& name, TFieldType type, int size)
{
    if (Active()) throw EDatabaseError(QStringLiteral("Cannot add a field to an open dataset"));
    owned_.push_back(std::make_unique<TField>(this, name, type, size, TFieldKind::fkData));
    persistent_.push_back(owned_.back().get());
    return persistent_.back();
}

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
        for (int i = 0; i < defs.size(); ++i) {
            if (used[i]) continue;
            owned_.push_back(std::make_unique<TField>(this, defs[i].name, defs[i].type, defs[i].size));
            order.push_back(owned_.back().get());
        }
        if (!resetOrder_)  // calculated fields keep the place the user gave them
            for (size_t i = 0; i < fields_.size(); ++i)
                if (fields_[i]->FieldKind() == TFieldKind::fkCalculated &&
                    std::find(order.begin(), order.end(), fields_[i]) == order.end())
                    order.insert(order.begin() + std::min(i, order.size()), fields_[i]);
        resetOrder_ = false;
        for (TField* p : persistent_)
            if (std::find(order.begin(), order.end(), p) == order.end()) order.push_back(p);
    }
    int calcNo = int(defs.size());
    for (TField* f : order) {
        if (f->FieldKind() == TFieldKind::fkData) {
            const int di = defIndex(f->FieldName());
            if (di < 0) throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name, f->FieldName()));
            f->fieldNo_ = di;
            f->type_ = defs[di].type;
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
            InternalClose();
        } catch (...) {
        }
        throw;
    }
    cur_ = VisibleCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = VisibleCount() == 0;
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    RunAfter(AfterOpen);
}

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
    if (!sortedFields_.isEmpty() || filtered_) {
        FetchAll();
        RebuildView();
    }
}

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

const QVector<QVariant>& TDataSet::RowValues(int row) const { return cache_.Get(*RecordAt(row), calcSlots_); }

void TDataSet::StoreValues(TStoredRow& row, const QVector<QVariant>& values)
{
    row.data = RowCodec::Encode(values);
    cache_.Forget(row.serial);
}

qint64 TDataSet::KeptBytes() const
{
    qint64 total = qint64(records_.capacity() * sizeof(TStoredRow)) + qint64(view_.capacity()) * qint64(sizeof(int));
    for (const TStoredRow& r : records_) {
        // What the allocator hands out: 8 bytes of header, rounded to 16.
        const size_t n = RowCodec::EncodedSize(r.data.get());
        total += qint64(std::max<size_t>(32, (n + 8 + 15) & ~size_t(15)));
    }
    return total;
}

bool TDataSet::FetchMore()
{
    if (!Active() || allFetched_) return false;
    if (uniDirectional_ && !useView_ && state_ == dsBrowse && cur_ > 0) {
        records_.erase(records_.begin(), records_.begin() + cur_);
        dropped_ += cur_;
        cur_ = 0;
    }
    const size_t before = records_.size();
    allFetched_ = !FetchBlock(FetchBlockSize());
    return records_.size() > before;
}

void TDataSet::FetchAll()
{
    while (!allFetched_) allFetched_ = !FetchBlock(std::max(FetchBlockSize(), 5000));
}

bool TDataSet::EnsureRow(int row)
{
    if (row < 0) return false;
    // Counted from the cursor: a one-way walk may let rows go while fetching.
    const int ahead = row - cur_;
    while (cur_ + ahead >= VisibleCount() && !allFetched_) FetchMore();
    return cur_ + ahead < VisibleCount();
}

int TDataSet::VisibleCount() const { return useView_ ? int(view_.size()) : int(records_.size()); }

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
            if (!ok) d = t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            return ok ? QVariant(d) : (t.isEmpty() ? QVariant() : v);
        }
        return v.toDouble();
    case TFieldType::ftBoolean:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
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

// ---- calculated fields and filter ----

void TDataSet::NormalizeRow(QVector<QVariant>& values) const
{
    for (TField* f : dataFields_) {
        QVariant& v = values[f->fieldNo_];
        const int id = v.typeId();
        bool fits = false;
        switch (f->DataType()) {
        case TFieldType::ftString:
        case TFieldType::ftWideString:
        case TFieldType::ftFixedChar:
        case TFieldType::ftMemo:
        case TFieldType::ftWideMemo: fits = id == QMetaType::QString; break;
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
        case TFieldType::ftAutoInc: fits = id == QMetaType::LongLong; break;
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD: fits = id == QMetaType::Double; break;
        case TFieldType::ftDateTime:
        case TFieldType::ftDate: fits = id == QMetaType::QDateTime; break;
        default: break;
        }
        if (!fits || v.isNull()) v = Convert(f, v);
    }
}

void TDataSet::CalcFields(TRecordData& rec)
{
    if (!OnCalcFields || !hasCalc_) return;
    const TDataSetState saved = state_;
    TRecordData* savedTarget = calcTarget_;
    const TRecordData* savedProbe = probe_;
    state_ = dsCalcFields;
    calcTarget_ = &rec;
    probe_ = &rec;
    try {
        OnCalcFields(this);
    } catch (...) {
        state_ = saved;
        calcTarget_ = savedTarget;
        probe_ = savedProbe;
        throw;
    }
    state_ = saved;
    calcTarget_ = savedTarget;
    probe_ = savedProbe;
}

bool TDataSet::PassesFilter(const TRecordData& rec)
{
    if (!filtered_ || !OnFilterRecord) return true;
    const TRecordData* saved = probe_;
    probe_ = &rec;
    bool ok = true;
    try {
        ok = OnFilterRecord(this);
    } catch (...) {
        probe_ = saved;
        throw;
    }
    probe_ = saved;
    return ok;
}

void TDataSet::RebuildView()
{
    const qint64 serial = (cur_ >= 0 && RecordAt(cur_)) ? RecordAt(cur_)->serial : -1;
    useView_ = !sortedFields_.isEmpty() || filtered_;
    view_.clear();
    if (!useView_) {
        const int idx = RecordIndexOfSerial(serial);
        cur_ = idx >= 0 ? idx : (records_.empty() ? -1 : 0);
        return;
    }
    if (filtered_ && OnFilterRecord) {
        TRecordData rec;
        for (int i = 0; i < int(records_.size()); ++i) {
            rec.serial = records_[i].serial;
            RowCodec::Decode(records_[i].data.get(), rec.values, calcSlots_);
            if (PassesFilter(rec)) view_.push_back(i);
        }
    } else {
        view_.reserve(int(records_.size()));
        for (int i = 0; i < int(records_.size()); ++i) view_.push_back(i);
    }
    if (!sortedFields_.isEmpty()) {
        struct Key {
            int fieldNo;
            bool desc;
        };
        QVector<Key> keys;
        for (const QString& part : sortedFields_.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QStringList words = part.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.isEmpty()) continue;
            TField* f = FindField(words.first());
            if (!f) throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name, words.first()));
            const bool desc = words.size() > 1 && words.last().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
            keys.push_back({f->fieldNo_, desc});
        }
        // The sort values are decoded once, not at every comparison.
        std::vector<std::vector<QVariant>> sortValues(keys.size());
        for (int k = 0; k < keys.size(); ++k) {
            sortValues[k].resize(records_.size());
            for (int idx : std::as_const(view_))
                sortValues[k][idx] = RowCodec::DecodeAt(records_[idx].data.get(), keys[k].fieldNo);
        }
        std::stable_sort(view_.begin(), view_.end(), [&](int a, int b) {
            for (int k = 0; k < keys.size(); ++k) {
                const int c = CompareValues(sortValues[k][a], sortValues[k][b]);
                if (c != 0) return keys[k].desc ? c > 0 : c < 0;
            }
            return false;
        });
    }
    cur_ = -1;
    for (int i = 0; i < view_.size(); ++i)
        if (records_[view_[i]].serial == serial) cur_ = i;
    if (cur_ < 0 && !view_.isEmpty()) cur_ = 0;
}

void TDataSet::SetSortedFields(const QString& fields)
{
    const QString f = fields.trimmed();
    if (f == sortedFields_) return;
    if (!Active()) {
        sortedFields_ = f;
        return;
    }
    CheckBrowseMode();
    const qint64 before = CurrentSerial();
    const QString previous = sortedFields_;
    sortedFields_ = f;
    try {
        FetchAll();
        RebuildView();
    } catch (...) {
        sortedFields_ = previous;
        RebuildView();
        throw;
    }
    bof_ = cur_ <= 0;
    eof_ = VisibleCount() == 0;
    DataEvent(TDataEvent::deDataSetChange);
    ScrolledFrom(before);
}

void TDataSet::SetFiltered(bool on)
{
    if (on == filtered_) return;
    filtered_ = on;
    if (!Active()) return;
    ApplyFilter();
}

void TDataSet::ApplyFilter()
{
    if (!Active()) return;
    CheckBrowseMode();
    const qint64 before = CurrentSerial();
    FetchAll();
    RebuildView();
    bof_ = true;
    eof_ = VisibleCount() == 0;
    DataEvent(TDataEvent::deDataSetChange);
    ScrolledFrom(before);
}

// ---- field values ----

QVariant TDataSet::FieldValue(const TField* f) const
{
    if (f->fieldNo_ < 0) return QVariant();
    if (probe_) return probe_->values.value(f->fieldNo_);
    if (IsEditing() && otherRows_ == 0) return editBuffer_.values.value(f->fieldNo_);
    return RecordAt(cur_) ? RowValues(cur_).value(f->fieldNo_) : QVariant();
}

const uint8_t* TDataSet::FieldBuffer(const TField* f) const
{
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
    editBuffer_.values[f->fieldNo_] = nv;
    if (f->OnValidate) {
        try {
            f->OnValidate(f);
        } catch (...) {
            editBuffer_.values[f->fieldNo_] = previous;
            throw;
        }
    }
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
        eof_ = true;
    }
}

void TDataSet::RewindTo(int absoluteRow)
{
    // Rows before the kept ones were let go: read again from the start.
    RunBefore(BeforeScroll);
    Reopen(false);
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
        const int from = RecNo() - 1;
        RewindTo(std::max(0, from + distance));
        return RecNo() - 1 - from;
    }
    int target = cur_ + distance;
    if (distance > 0) {
        EnsureRow(target);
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

// ---- locate, lookup, bookmarks ----

namespace {
struct KeyList {
    QVector<TField*> fields;
    QVariantList values;
};

// A whole number held by the value, exactly; keys beyond 2^53 lose digits as doubles.
std::optional<qint64> ExactWholeNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return v.toLongLong();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) return qint64(d);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

bool MatchValue(const TField* f, const QVariant& stored, const QVariant& key, TLocateOptions opt)
{
    const bool ns = IsNullValue(stored), nk = IsNullValue(key);
    if (ns || nk) return ns == nk;
    if (f->IsNumeric()) {
        // Keys are whole numbers and compared exactly: a relative tolerance would
        // take a neighbouring key above a billion for the one sought.
        const auto sWhole = ExactWholeNumber(stored), kWhole = ExactWholeNumber(key);
        if (sWhole && kWhole) return *sWhole == *kWhole;
        const TFieldType t = f->DataType();
        if (sWhole && (t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint ||
                  t == TFieldType::ftAutoInc))
            return false;  // a fraction is no key of a whole-number column
        bool ok = false;
        const double k = key.toDouble(&ok);
        if (!ok) return false;
        return std::fabs(stored.toDouble() - k) < 1e-9 * std::max(1.0, std::fabs(k));
    }
    if (f->IsDateTimeType()) return stored.toDateTime() == key.toDateTime();
    const QString s = stored.toString(), k = key.toString();
    const Qt::CaseSensitivity cs = (opt & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (opt & loPartialKey) return s.startsWith(k, cs);
    return s.compare(k, cs) == 0;
}
}  // namespace

static KeyList MakeKeys(const TDataSet* ds, const QString& keyFields, const QVariant& keyValues)
{
    KeyList keys;
    for (const QString& n : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        keys.fields.push_back(ds->FieldByName(n.trimmed()));
    if (keys.fields.size() > 1) {
        keys.values = keyValues.toList();
        if (keys.values.size() != keys.fields.size())
            throw EDatabaseError(QStringLiteral("Locate: %1 key fields but %2 values")
                                     .arg(keys.fields.size())
                                     .arg(keys.values.size()));
    } else {
        keys.values = {keyValues};
    }
    return keys;
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    const KeyList keys = MakeKeys(this, keyFields, keyValues);
    for (int row = 0;; ++row) {
        if (!EnsureRow(row)) return false;
        const TStoredRow* r = RecordAt(row);
        bool all = true;
        for (int k = 0; k < keys.fields.size() && all; ++k)
            all = MatchValue(keys.fields[k], RowCodec::DecodeAt(r->data.get(), keys.fields[k]->fieldNo_), keys.values[k],
                             options);
        if (all) {
            MoveTo(row, true);
            bof_ = eof_ = false;
            return true;
        }
    }
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    CheckActive();
    const KeyList keys = MakeKeys(this, keyFields, keyValues);
    QVector<TField*> results;
    for (const QString& n : resultFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        results.push_back(FieldByName(n.trimmed()));
    for (int row = 0;; ++row) {
        if (!EnsureRow(row)) return QVariant();
        const TStoredRow* r = RecordAt(row);
        bool all = true;
        for (int k = 0; k < keys.fields.size() && all; ++k)
            all = MatchValue(keys.fields[k], RowCodec::DecodeAt(r->data.get(), keys.fields[k]->fieldNo_), keys.values[k], 0);
        if (!all) continue;
        if (results.size() == 1) return RowCodec::DecodeAt(r->data.get(), results[0]->fieldNo_);
        QVariantList out;
        for (TField* f : results) out << RowCodec::DecodeAt(r->data.get(), f->fieldNo_);
        return out;
    }
}

TBookmark TDataSet::GetBookmark() const
{
    const TStoredRow* r = RecordAt(cur_);
    return r ? TBookmark{r->serial} : TBookmark{};
}

qint64 TDataSet::CurrentSerial() const
{
    const TStoredRow* r = cur_ >= 0 && cur_ < VisibleCount() ? RecordAt(cur_) : nullptr;
    return r ? r->serial : 0;
}

bool TDataSet::ChangeStoredRow(qint64 serial, const std::function<void(QVector<QVariant>&)>& change)
{
    // Rows written late are new ones, mostly appended: looked for from the end.
    int idx = int(records_.size()) - 1;
    while (idx >= 0 && records_[size_t(idx)].serial != serial) --idx;
    if (idx < 0) return false;
    TStoredRow& r = records_[size_t(idx)];
    TRecordData rec;
    rec.serial = serial;
    RowCodec::Decode(r.data.get(), rec.values, calcSlots_);
    change(rec.values);
    NormalizeRow(rec.values);
    CalcFields(rec);
    StoreValues(r, rec.values);
    return true;
}

int TDataSet::RecordIndexOfSerial(qint64 serial) const
{
    if (serial < 0) return -1;
    for (int i = 0; i < int(records_.size()); ++i)
        if (records_[i].serial == serial) return i;
    return -1;
}

bool TDataSet::BookmarkValid(const TBookmark& b) const
{
    if (!b.Valid()) return false;
    for (int row = 0; row < VisibleCount(); ++row)
        if (RecordAt(row)->serial == b.id) return true;
    return false;
}

void TDataSet::GotoBookmark(const TBookmark& b)
{
    CheckActive();
    for (int row = 0; row < VisibleCount(); ++row) {
        if (RecordAt(row)->serial == b.id) {
            CheckBrowseMode();
            MoveTo(row, true);
            bof_ = eof_ = false;
            return;
        }
    }
    throw EDatabaseError(QStringLiteral("%1: Record not found").arg(Name));
}

// ---- editing ----

bool TDataSet::CanModify() const { return !readOnly_ && WriteAllowed(); }

void TDataSet::CheckCanModify() const
{
    if (readOnly_) throw EReadOnlyError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name));
    if (!WriteAllowed()) throw EReadOnlyError(QStringLiteral("%1: The database is open read-only").arg(Name));
}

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
    if (IsEmpty()) {
        Insert();
        return;
    }
    RunBefore(BeforeEdit);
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
    insertFrom_ = CurrentSerial();
    TRecordData rec;
    rec.serial = nextSerial_++;
    rec.values.resize(calcSlots_);
    int recordIndex;
    TStoredRow stored{rec.serial, RowCodec::Encode(rec.values)};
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
        DataEvent(TDataEvent::deUpdateRecord);
        RunBefore(BeforePost);
        if (!IsEditing()) return;  // a handler may have posted or cancelled itself
        for (TField* f : fields_)
            if (f->Required() && !f->Calculated() && IsNullValue(editBuffer_.values.value(f->fieldNo_)))
                throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
        DoPost();
    } catch (const EAbort&) {
        throw;
    } catch (...) {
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
        TDataAction action = TDataAction::daFail;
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
        QVector<QVariant> values = editBuffer_.values;
        if (!TryWrite(OnPostError, [&] {
                if (state_ == dsInsert) InternalInsert(values);
                else InternalModify(oldValues_, values);
            }))
            continue;
        values.resize(calcSlots_);
        TStoredRow* r = RecordAt(cur_);
        TRecordData rec{r->serial, values};
        NormalizeRow(rec.values);
        CalcFields(rec);
        StoreValues(*r, rec.values);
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
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty()) throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(Name));
    CheckCanModify();
    RunBefore(BeforeDelete);
    RunBefore(BeforeScroll);
    const QVector<QVariant> stored = RowValues(cur_);
    while (!TryWrite(OnDeleteError, [&] { InternalDelete(stored); })) {
    }
    RemoveVisibleRow(cur_);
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
    if (!InternalRefreshRow(values)) return;
    values.resize(calcSlots_);
    TRecordData rec{r->serial, values};
    NormalizeRow(rec.values);
    CalcFields(rec);
    StoreValues(*r, rec.values);
    DataEvent(TDataEvent::deRecordChange);
}

// ---- notification ----

void TDataSet::EnableControls()
{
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
    const QVector<TDataSource*> sources = sources_;
    for (TDataSource* ds : sources) ds->Notify(e, field);
}

void TDataSet::AttachDataSource(TDataSource* ds)
{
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
