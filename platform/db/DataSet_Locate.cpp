// Finding rows in the dataset: locate, lookup, bookmarks.
#include "platform/db/DataSet.h"
#include "platform/db/DateTimeText.h"

#include "platform/core/Exceptions.h"
#include "platform/db/DataSource.h"
#include "platform/db/NullValue.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// Parallel lists: values[k] is the value sought in fields[k]. MakeKeys makes sure that several
// fields come with equally many values.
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
        // Spaces around the number are allowed: " 42 " gives 42, while "4.2" and "abc" give
        // nothing.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // The bound lies just below 2^53, up to which a double holds every whole number exactly.
        // 12.0 gives 12; 12.5 gives nothing.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) return qint64(d);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

// Compares one stored value with one key, by the field's type. A null matches only another null.
// The options affect text alone, because numbers and dates return before they are read.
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
        // Reached when at least one side is not a whole number. The tolerance grows with the key:
        // 2000.5 allows a difference of about 0.000002, and keys below 1 in size allow 1e-9.
        return std::fabs(stored.toDouble() - k) < 1e-9 * std::max(1.0, std::fabs(k));
    }
    if (f->IsDateTimeType()) return stored.toDateTime() == key.toDateTime();
    const QString s = stored.toString(), k = key.toString();
    const Qt::CaseSensitivity cs = (opt & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (opt & loPartialKey) return s.startsWith(k, cs);
    return s.compare(k, cs) == 0;
}
}  // namespace

// Splits the names at semicolons. A single field takes keyValues as it is, while several fields
// need a list of the same length: "A;B" with a plain number counts as 0 values and throws.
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

// Searches from the first row, whatever the cursor position, fetching rows as it goes. A pending
// edit is posted before the search, even if nothing is found later; without a match the cursor
// stays where it was.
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

// Searches like Locate but moves no cursor and posts no edit, so it reads the stored rows and not
// the values being edited. Text must match in full and in case. No match gives an invalid
// QVariant, one result field its bare value, several a list in the order named.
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

// Bookmarks hold the row's serial, not its position, so they survive sorting and filtering. Rows
// read again by a refresh get new serials, and older bookmarks no longer find them.
TBookmark TDataSet::GetBookmark() const
{
    const TStoredRow* r = RecordAt(cur_);
    return r ? TBookmark{r->serial} : TBookmark{};
}

// Returns 0 for "no current record", which Cancel relies on when it tests insertFrom_ > 0.
qint64 TDataSet::CurrentSerial() const
{
    const TStoredRow* r = cur_ >= 0 && cur_ < VisibleCount() ? RecordAt(cur_) : nullptr;
    return r ? r->serial : 0;
}

// Changes a row by serial, whether or not it is visible, and returns false if it is gone. The view
// is not rebuilt and no event is sent, so that is left to the caller.
bool TDataSet::ChangeStoredRow(qint64 serial, const std::function<void(QVector<QVariant>&)>& change)
{
    // Rows written late are new ones, mostly appended: looked for from the end.
    int idx = int(records_.size()) - 1;
    while (idx >= 0 && records_[size_t(idx)].serial != serial) --idx;
    if (idx < 0) return false;
    // This refers into records_, so change must not add or remove rows. It works on a decoded
    // copy: if it or CalcFields throws, the stored row is unchanged.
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

// A row hidden by the filter counts as invalid, since only visible rows are searched.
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
            // Called only once the row is found, so an unknown bookmark throws with the edit still
            // open.
            CheckBrowseMode();
            MoveTo(row, true);
            bof_ = eof_ = false;
            return;
        }
    }
    throw EDatabaseError(QStringLiteral("%1: Record not found").arg(Name));
}
