// The dataset's calculated fields, filter and sort order.
#include "platform/db/DataSet.h"
#include "platform/db/DateTimeText.h"

#include "platform/core/Exceptions.h"
#include "platform/db/DataSource.h"
#include "platform/db/NullValue.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// Returns a negative, zero or positive number. Nulls equal each other and come before any value.
// Two strings are compared without regard to case first; only if they tie does the case-sensitive
// order decide, so "ABC" and "abc" still get a fixed order. Values that QVariant cannot order are
// compared as text.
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

// ---- calculated fields and filter ----

void TDataSet::NormalizeRow(QVector<QVariant>& values) const
{
    // Brings each data field's value to the one variant type its column type calls for. An Int in
    // an ftInteger column does not fit, since LongLong is expected, and goes through Convert; so
    // do nulls and the field types not listed. The row must already have a slot for every data
    // field.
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

// Points the dataset at rec while OnCalcFields runs, then puts back the earlier state and targets,
// also after an exception. Because the old values are saved, it can run inside an insert or
// another calculation. state_ is assigned directly, so controls hear nothing of dsCalcFields.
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

// With the filter off or no handler set, every row passes. Otherwise probe_ points at rec just for
// the handler call, and the cursor does not move.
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

// Works only on the rows already in records_, so its callers run FetchAll first. view_ holds
// indexes into records_ in display order, and without a sort or filter it stays empty and unused.
void TDataSet::RebuildView()
{
    // The current record is remembered by serial, because its position is about to change.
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
            // "Date DESC;Name" sorts by Date downwards, then by Name upwards. Any other last word
            // leaves the order ascending.
            const bool desc = words.size() > 1 && words.last().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
            keys.push_back({f->fieldNo_, desc});
        }
        // The sort values are decoded once, not at every comparison.
        std::vector<std::vector<QVariant>> sortValues(keys.size());
        for (int k = 0; k < keys.size(); ++k) {
            // Indexed by record, not by view position, because the comparison below receives the
            // record indexes stored in view_.
            sortValues[k].resize(records_.size());
            for (int idx : std::as_const(view_))
                sortValues[k][idx] = RowCodec::DecodeAt(records_[idx].data.get(), keys[k].fieldNo);
        }
        // Rows equal in all keys keep their record order. A descending key turns the whole
        // comparison round, so nulls come last there.
        std::stable_sort(view_.begin(), view_.end(), [&](int a, int b) {
            for (int k = 0; k < keys.size(); ++k) {
                const int c = CompareValues(sortValues[k][a], sortValues[k][b]);
                if (c != 0) return keys[k].desc ? c > 0 : c < 0;
            }
            return false;
        });
    }
    // A current record that the filter removed gives way to the first row; an empty view leaves
    // -1.
    cur_ = -1;
    for (int i = 0; i < view_.size(); ++i)
        if (records_[view_[i]].serial == serial) cur_ = i;
    if (cur_ < 0 && !view_.isEmpty()) cur_ = 0;
}

void TDataSet::SetSortedFields(const QString& fields)
{
    const QString f = fields.trimmed();
    // Setting the same order again does not sort again, even if values have changed since.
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
        // A failed sort, for example one with an unknown field name, goes back to the previous
        // order, and the view is built again before the error goes on.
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

// Can also be called directly, to run OnFilterRecord over all rows again when its condition has
// changed. AfterScroll runs only if the current record is a different one afterwards.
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
