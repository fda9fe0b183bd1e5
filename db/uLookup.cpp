/*
 * Keeps lists of texts with their keys in memory until the program ends, and copies field values
 * between records. GetLookupList searches the file-local cache: a hit is refreshed through
 * TLookupDat::Update, a miss builds an entry whose constructor runs the same Update. Update
 * compares the newest AendDatum, the row count and the database with the stamps of the last read,
 * and runs the full SELECT only on a difference or when no change time is known. CopyRecordFields
 * and CopyFieldValue do not touch the cache; they convert by field type and leave posting to the
 * caller.
 */
#include "db/uLookup.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"

#include <memory>
#include <vector>

namespace {
// Entries are held by pointer, so the TLookupDat* handed out by GetLookupList stays valid when the
// vector grows. Nothing here removes an entry, and callers must not delete one.
std::vector<std::unique_ptr<TLookupDat>>& Cache()
{
    static std::vector<std::unique_ptr<TLookupDat>> list;
    return list;
}

// Brings the change time to a double whatever form the driver delivers: a date type, a number, or
// ISO text. Null and unreadable text give 0, which Update takes as "unknown" and answers with a
// fresh read.
double ChangeTimeOf(TField* f)
{
    if (f->IsNull()) return 0;
    if (f->IsDateTimeType()) return DateTimeToFloat(f->AsDateTime());
    const QVariant v = f->Value();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok) return d;
    const QDateTime dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
    return dt.isValid() ? DateTimeToFloat(dt) : 0;
}
}  // namespace

TLookupDat::TLookupDat(int index, const QString& table, const QString& keyField, const QString& textField,
                       const QString& where, bool addEmpty)
    : AddEmpty(addEmpty), TextField(textField), KeyField(keyField), Index(index), TableName(table), Where(where)
{
    Update();
}

bool TLookupDat::Update()
{
    TRACE(QStringLiteral("TLookupDat.Update"));
    // The three names become part of the SQL text, since identifiers cannot be bound as
    // parameters; they are checked before the first statement is built.
    CheckIdentifier(TableName);
    CheckIdentifier(KeyField);
    CheckIdentifier(TextField);
    auto q = CreateROQuery(AppContext().DB);
    const int kind = q->Connection ? q->Connection->Kind() : 0;
    // Another database may hold the same count and change time.
    const QString source = q->Connection ? q->Connection->Protocol + QLatin1Char('|') + q->Connection->HostName +
                                               QLatin1Char('|') + QString::number(q->Connection->Port) + QLatin1Char('|') +
                                               q->Connection->Database
                                         : QString();
    const QString cond = Where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + Where;
    if (kind == 0)
        q->SQL.SetText(QStringLiteral("SELECT AendDatum FROM ") + TableName + cond + QStringLiteral("\nORDER BY AendDatum DESC LIMIT 1"));
    else
        q->SQL.SetText(QStringLiteral("SELECT MAX(AendDatum) FROM ") + TableName + cond);
    q->Open();
    // An empty table ends at 0 on both paths: the LIMIT query returns no row, MAX returns one row
    // holding null.
    const double newest = q->IsEmpty() ? 0 : ChangeTimeOf(q->Fields(0));
    q->Close();
    // A deleted row leaves the newest change time as it was: the count tells.
    q->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM ") + TableName + cond);
    q->Open();
    const qint64 count = q->IsEmpty() ? 0 : q->Fields(0)->AsLargeInt();
    q->Close();
    bool reread = false;
    // LastCount starts at -1, so the first call always reads. Example: deleting one of 12 rows
    // keeps the newest time, but 11 differs from 12 and the list is read again.
    if (newest == 0 || newest != LastChange || count != LastCount || source != LastSource) {
        q->SQL.SetText(QStringLiteral("SELECT ") + KeyField + QLatin1Char(',') + TextField + QStringLiteral("\n FROM ") +
                       TableName + cond + QStringLiteral("\n ORDER BY ") + TextField);
        q->Open();
        // Rows are collected in a separate list, so an exception during the read leaves List and
        // its stamps as they were, still matching each other.
        TStringList fresh;
        if (AddEmpty) fresh.Add(QString());
        for (q->First(); !q->Eof(); q->Next()) fresh.AddObject(q->Fields(1)->AsString(), q->Fields(0)->AsLargeInt());
        q->Close();
        // The stamps move only once the list was read.
        List.Assign(fresh);
        LastChange = newest;
        LastCount = count;
        LastSource = source;
        reread = true;
    } else if (AddEmpty && List.IsEmpty()) {
        List.Add(QString());
    }
    Changed = reread;
    return reread;
}

TLookupDat* GetLookupList(const QString& table, const QString& keyField, const QString& textField,
                          const QString& where, bool addEmpty)
{
    TRACE(QStringLiteral("GetLookupList"));
    const QString key = keyField.isEmpty() ? QStringLiteral("ID") : keyField;
    const QString text = textField.isEmpty() ? QStringLiteral("Bezeichnung") : textField;
    for (const auto& e : Cache()) {
        if (e->TableName == table && e->TextField == text && e->Where == where && e->AddEmpty == addEmpty) {
            e->Update();
            return e.get();
        }
    }
    // The size is taken before the push, so Index equals the entry's position: the first entry
    // gets 0. If the constructor throws, nothing is added.
    Cache().push_back(std::make_unique<TLookupDat>(int(Cache().size()), table, key, text, where, addEmpty));
    return Cache().back().get();
}

TLookupDat* GetLookupList(const QString& table, const QString& keyField, const QString& textField, bool addEmpty)
{
    return GetLookupList(table, keyField, textField, QString(), addEmpty);
}

int LookupDatCount() { return int(Cache().size()); }

// Looks the name up by the numeric value of the field type, so the order of the names has to
// follow TFieldType. With 18 names, 0 to 17 are valid; -1 or 18 gives "Unknown".
QString FieldTypeName(int type)
{
    static const char* const names[] = {"Unknown", "String", "WideString", "FixedChar", "Memo", "WideMemo",
                                        "Smallint", "Integer", "Largeint", "AutoInc", "Boolean", "Float",
                                        "Currency", "BCD", "Date", "Time", "DateTime", "Blob"};
    if (type < 0 || type >= int(std::size(names))) return QStringLiteral("Unknown");
    return QString::fromLatin1(names[type]);
}

// Walks the destination's fields and looks up each by name in the source; a field without a
// partner keeps its value. The record is left in edit state for the caller to post.
void CopyRecordFields(TDataSet* source, TDataSet* destination)
{
    if (!source || !destination) return;
    if (!destination->IsEditing()) destination->Edit();
    for (int i = 0; i < destination->FieldCount(); ++i) {
        TField* f = destination->Fields(i);
        if (f->Calculated()) continue;
        const bool wasReadOnly = f->ReadOnly();
        // The write lock is lifted for the copy and put back at the end of the pass, so read-only
        // columns are filled too.
        f->SetReadOnly(false);
        TField* s = source->FindField(f->FieldName());
        const QString n = f->FieldName();
        auto is = [&](const char* name) { return n.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        if (!s) {
        } else if (s->IsNull()) {
            f->Clear();
        } else if (is("AendDatum")) {
            f->SetAsFloat(s->IsDateTimeType() ? DateTimeToFloat(s->AsDateTime()) : s->AsFloat());
        } else if (is("ID") || is("Foto_ID") || is("IDGUID") || is("IDGUIDT")) {
        } else {
            // The destination's type decides how the source is read, so a number held as text in
            // one table can go into an integer column of the other.
            switch (f->DataType()) {
            case TFieldType::ftString: case TFieldType::ftWideString: case TFieldType::ftMemo:
            case TFieldType::ftWideMemo:
                f->SetAsString(s->AsString());
                break;
            case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftLargeint:
            case TFieldType::ftAutoInc: case TFieldType::ftBoolean:
                f->SetAsInteger(s->AsLargeInt());  // 64 bits: large keys are not cut
                break;
            case TFieldType::ftFloat: case TFieldType::ftCurrency: case TFieldType::ftDate: case TFieldType::ftTime:
            case TFieldType::ftDateTime:
                f->SetAsFloat(s->IsDateTimeType() ? DateTimeToFloat(s->AsDateTime()) : s->AsFloat());
                break;
            case TFieldType::ftBCD: f->SetValue(s->Value()); break;
            case TFieldType::ftBlob: f->SetAsBytes(s->AsBytes()); break;
            default:
                ErrMsgLog(QStringLiteral("E: Cannot decode FieldTyp: ") + source->Name + QLatin1Char('.') + n +
                          QLatin1Char(' ') + FieldTypeName(int(f->DataType())));
            }
        }
        f->SetReadOnly(wasReadOnly);
    }
}

// Copies one value, choosing the conversion by the source's type, unlike CopyRecordFields. It does
// not call Edit, so the caller has to put the destination record into edit state first.
void CopyFieldValue(TField* source, TField* destination)
{
    if (!source || !destination) return;
    if (source->IsNull() && destination->IsNull()) return;
    destination->SetReadOnly(false);
    const QString n = destination->FieldName();
    for (const char* skip : {"ID", "IDGUID", "IDGUIDT"})
        if (n.compare(QLatin1String(skip), Qt::CaseInsensitive) == 0) return;
    if (source->IsNull()) {
        destination->Clear();
        return;
    }
    switch (source->DataType()) {
    case TFieldType::ftFloat: case TFieldType::ftDate: case TFieldType::ftTime: case TFieldType::ftDateTime:
        destination->SetAsFloat(source->IsDateTimeType() ? DateTimeToFloat(source->AsDateTime()) : source->AsFloat());
        break;
    default: destination->SetAsString(source->AsString());
    }
}
