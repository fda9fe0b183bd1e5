// How the query reads its rows: block by block, and past Qt's drivers from SQLite's own statement and MariaDB's and PostgreSQL's client buffers.
#include "platform/db/Query.h"
#include "platform/db/Query_Internal.h"

namespace {
QVariant SqliteColumnValue(sqlite3_stmt* st, int i);
// Binds a value as Qt's SQLite driver would; false for a kind it leaves to Qt.
bool BindSqliteValue(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (IsNullValue(v)) return sqlite3_bind_null(st, i) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return sqlite3_bind_int64(st, i, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double: return sqlite3_bind_double(st, i, v.toDouble()) == SQLITE_OK;
    case QMetaType::QString: {
        const QByteArray text = v.toString().toUtf8();
        return sqlite3_bind_text(st, i, text.constData(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::QByteArray: {
        const QByteArray& bytes = *static_cast<const QByteArray*>(v.constData());
        return sqlite3_bind_blob(st, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    default: return false;
    }
}
}  // namespace

// A statement that ran before: bound and stepped to its first row without
// Qt's execute, which would describe the columns and read that row into
// values again each time. False leaves the open to Qt.
bool TZAbstractQuery::OpenSqliteDirect(QVector<FieldDef>& defs)
{
    Kept* k = d->kept.get();
    sqlite3_stmt* st = k->stmt;
    if (!st || k->defs.isEmpty() || !d->q) return false;
    sqlite3_reset(st);
    if (sqlite3_bind_parameter_count(st) != int(k->names.size())) return false;
    for (int i = 0; i < k->names.size(); ++i) {
        const TParam* p = Params.FindParam(k->names[i]);
        if (!BindSqliteValue(st, i + 1, BindableValue(p ? p->Value() : QVariant(), 0))) return false;
    }
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))) + QStringLiteral(" Unable to fetch row");
        sqlite3_reset(st);
        d->q.reset();
        d->kept.reset();
        throw EDatabaseError(error, SQL.Text());
    }
    // A schema change makes SQLite prepare the statement again: its columns must still be those described.
    const int columns = sqlite3_column_count(st);
    bool same = columns == int(k->sqliteNames.size()) && columns == k->defs.size();
    for (int i = 0; same && i < columns; ++i) same = k->sqliteNames[size_t(i)] == sqlite3_column_name(st, i);
    if (!same) {
        sqlite3_reset(st);
        k->defs.clear();
        k->stmt = nullptr;
        return false;
    }
    d->stmt = st;
    d->native = true;
    d->stepped = false;
    d->columns = columns;
    defs = k->defs;
    d->baseTable = k->baseTable;
    d->baseColumn = k->baseColumn;
    d->columnNames = k->columnNames;
    return true;
}

bool TZAbstractQuery::InternalFetch(int maxRows, std::vector<TRecordData>& out)
{
    if (d->native) {
        for (int n = 0; n < maxRows && d->stmt; ++n) {
            if (!StepSqlite()) return false;
            TRecordData r;
            r.values.resize(d->columns);
            for (int i = 0; i < d->columns; ++i) r.values[i] = SqliteColumnValue(d->stmt, i);
            out.push_back(std::move(r));
        }
        return d->stmt != nullptr;
    }
    if (!d->q) return false;
    const bool textBefore = TextRowsReady();
    for (int n = 0; n < maxRows; ++n) {
        // Past the rows of a block the rest comes faster from the buffer.
        if (!textBefore && n > 0 && TextRowsReady()) return true;
        TRecordData r;
        if (!NextServerRow(r.values)) return false;
        out.push_back(std::move(r));
    }
    return true;
}

bool TZAbstractQuery::NextServerRow(QVector<QVariant>& values)
{
    for (;;) {
        if (d->onFirstRow) {
            d->onFirstRow = false;
        } else {
            const bool more = d->q->next();
            if (more && !d->wholeSql.isEmpty() && int(d->shownRows.size()) == d->firstBlock) {
                // The row after the block: the list goes on in the whole result.
                ReadWholeResult();
                continue;
            }
            if (!more) {
                EndOfServerRows();
                return false;
            }
        }
        values.resize(d->columns);
        for (int i = 0; i < d->columns; ++i) values[i] = d->q->value(i);
        if (!d->wholeSql.isEmpty()) {
            d->shownRows.push_back(FirstBlockRowKey(values, d->idColumn));
        } else if (!d->notSkipped.isEmpty()) {
            // Rows of the block are not handed out twice.
            const auto it = d->notSkipped.find(FirstBlockRowKey(values, d->idColumn));
            if (it != d->notSkipped.end()) {
                if (--it.value() == 0) d->notSkipped.erase(it);
                continue;
            }
        }
        return true;
    }
}

void TZAbstractQuery::EndOfServerRows()
{
    // A failed fetch is no end of the rows: the list would look complete.
    const QSqlError fetchError = d->q->lastError();
    d->q->finish();  // releases the statement (and SQLite's read lock)
    d->ForgetFirstBlock();
    d->ForgetTextResult();
    if (fetchError.type() != QSqlError::NoError) {
        d->kept.reset();
        throw EDatabaseError(fetchError.text(), SQL.Text());
    }
}

// The whole statement read after its first block. Its rows the block showed
// are passed over, wherever another workstation's change moved them; a row
// changed meanwhile shows in its new form too, none is left out.
void TZAbstractQuery::ReadWholeResult()
{
    const QString sql = d->wholeSql;
    std::vector<QByteArray> shown = std::move(d->shownRows);
    const QHash<QString, QVariant> values = std::move(d->wholeValues);
    if (Params.Count() > 0) Connection->NoteReadPastFirstBlock(sql);
    d->ForgetFirstBlock();
    d->ForgetTextResult();
    d->GiveBack();  // a block with parameters goes back to the kept statements
    auto q = std::make_unique<QSqlQuery>(Connection->Handle());
    q->setForwardOnly(Connection->Kind() != 3);  // as at the open
    QString error;
    if (!RunStatement(*q, Connection, sql, [&values](const QString& n) { return values.value(n.toUpper()); }, &error))
        throw EDatabaseError(error, sql);
    if (!q->isSelect() || q->record().count() != d->columns)
        throw EDatabaseError(QStringLiteral("%1: The columns changed while the list was read").arg(Name), sql);
    d->q = std::move(q);
    d->unprepared = values.isEmpty();  // run as a plain query
    for (const QByteArray& key : shown) ++d->notSkipped[key];
}

namespace {
// Blanks around the text are allowed, as the dataset's own date-time reading takes them.
bool Utf8DateTime(const char* t, int n, qint64& julian, int& msecs)
{
    while (n > 0 && (*t == ' ' || *t == '\t')) ++t, --n;
    while (n > 0 && (t[n - 1] == ' ' || t[n - 1] == '\t')) --n;
    QDate date;
    QTime time;
    if (!dbtext::ParseDateTime(t, n, date, time)) return false;
    julian = date.toJulianDay();
    msecs = time.msecsSinceStartOfDay();
    return true;
}

// The value as Qt's SQLite driver hands it over.
QVariant SqliteColumnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
    }
}

bool IsIntegerType(TFieldType t)
{
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint || t == TFieldType::ftAutoInc;
}
bool IsFloatType(TFieldType t) { return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD; }
bool IsTextType(TFieldType t)
{
    return t == TFieldType::ftString || t == TFieldType::ftWideString || t == TFieldType::ftFixedChar ||
           t == TFieldType::ftMemo || t == TFieldType::ftWideMemo || t == TFieldType::ftUnknown;
}
}  // namespace

bool TZAbstractQuery::StepSqlite()
{
    sqlite3_stmt* st = d->stmt;
    // The open left the statement on its first row (or past the end).
    if (!d->stepped) {
        d->stepped = true;
        if (sqlite3_data_count(st) > 0) return true;
        sqlite3_reset(st);
        d->q->finish();
        d->stmt = nullptr;
        return false;
    }
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return true;
    const QString error = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st)));
    sqlite3_reset(st);  // releases SQLite's read lock also when Qt never ran the statement
    d->q->finish();
    d->stmt = nullptr;
    if (!error.isEmpty()) throw EDatabaseError(error, SQL.Text());
    return false;
}

int TZAbstractQuery::InternalFetchEncoded(int maxRows, std::vector<TStoredRow>& out)
{
    if (!d->native) {
        if (const int pg = FetchPostgresRows(maxRows, out); pg >= 0) return pg;
        const int text = FetchServerText(maxRows, out);
        return text >= 0 ? text : FetchServerCells(maxRows, out);
    }
    if (!d->stmt) return 0;
    sqlite3_stmt* st = d->stmt;
    const int columns = d->columns;
    RowCodec::TRowWriter w;
    for (int n = 0; n < maxRows; ++n) {
        if (!StepSqlite()) return 0;
        w.Begin(columns);
        for (int i = 0; i < columns; ++i) {
            const TFieldType ft = ColumnFieldType(i);
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL: w.Null(); continue;
            case SQLITE_INTEGER:
                if (IsIntegerType(ft) || ft == TFieldType::ftUnknown) {
                    w.Int(sqlite3_column_int64(st, i));
                    continue;
                }
                if (IsFloatType(ft)) {
                    w.Double(double(sqlite3_column_int64(st, i)));
                    continue;
                }
                break;
            case SQLITE_FLOAT:
                if (IsFloatType(ft) || ft == TFieldType::ftUnknown) {
                    w.Double(sqlite3_column_double(st, i));
                    continue;
                }
                break;
            case SQLITE_TEXT: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                const int bytes = sqlite3_column_bytes(st, i);
                if (IsTextType(ft)) {
                    w.Text(text, size_t(bytes));
                    continue;
                }
                qint64 julian;
                int msecs;
                if ((ft == TFieldType::ftDateTime || ft == TFieldType::ftDate) && Utf8DateTime(text, bytes, julian, msecs)) {
                    w.LocalDateTime(julian, msecs);
                    continue;
                }
                break;
            }
            case SQLITE_BLOB:
                if (ft == TFieldType::ftBlob || ft == TFieldType::ftUnknown) {
                    w.Bytes(sqlite3_column_blob(st, i), size_t(sqlite3_column_bytes(st, i)));
                    continue;
                }
                break;
            default: break;
            }
            // Everything else takes the general conversion.
            w.Value(ConvertToColumn(i, SqliteColumnValue(st, i)));
        }
        out.push_back(TStoredRow{0, w.Finish()});
    }
    return 1;
}

// The form in which a column of a MariaDB result can go straight from the
// client library into the row store, from the type Qt's driver would make of
// it and the type the list keeps: 'i' (whole number), 'u' (unsigned 64 bits),
// 'f', 't' (text), 'b' (bytes), 'd'/'D' (date and time, date); 0 for none.
static char DirectColumnForm(int metaTypeId, TFieldType ft)
{
    const bool dateTime = ft == TFieldType::ftDateTime || ft == TFieldType::ftDate;
    switch (metaTypeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return IsIntegerType(ft) ? 'i' : 0;
    case QMetaType::ULongLong: return IsIntegerType(ft) ? 'u' : 0;
    case QMetaType::Double: return IsFloatType(ft) ? 'f' : 0;
    case QMetaType::QString: return ft != TFieldType::ftUnknown && IsTextType(ft) ? 't' : 0;
    case QMetaType::QByteArray: return ft == TFieldType::ftBlob ? 'b' : 0;
    case QMetaType::QDateTime: return dateTime ? 'd' : 0;
    case QMetaType::QDate: return dateTime ? 'D' : 0;
    default: return 0;
    }
}

// How each column of a MariaDB text result is read: the type Qt's driver
// would make of it and the type the list keeps it as. False when a column
// has no direct form; then every row goes through Qt.
bool TZAbstractQuery::TextRowsReady()
{
    if (!d->unprepared || !d->q || d->onFirstRow) return false;
    if (d->textChecked) return d->textResult != nullptr;
    d->textChecked = true;
    const QSqlRecord rec = d->q->record();
    if (rec.count() != d->columns) return false;
    d->textForm.assign(size_t(d->columns), 0);
    for (int i = 0; i < d->columns; ++i) {
        char form = DirectColumnForm(rec.field(i).metaType().id(), ColumnFieldType(i));
        if (form == 'u') form = 'i';  // the text reads as a whole number either way
        if (!form || form == 'b') return false;
        d->textForm[size_t(i)] = form;
    }
    // A first block and the whole read after it tell their rows apart by the ID.
    if ((!d->wholeSql.isEmpty() || !d->notSkipped.isEmpty()) && (d->idColumn < 0 || d->textForm[size_t(d->idColumn)] != 'i'))
        return false;
    d->textResult = MariaDbStoredResult(*d->q);
    return d->textResult != nullptr;
}

// Rows of a MariaDB text result, encoded straight from the client library's
// text; -1 while they go through Qt.
int TZAbstractQuery::FetchServerText(int maxRows, std::vector<TStoredRow>& out)
{
    if (!TextRowsReady()) return -1;
    const int columns = d->columns;
    RowCodec::TRowWriter w;
    char** values = nullptr;
    const unsigned long* lengths = nullptr;
    for (int n = 0; n < maxRows;) {
        const bool keyed = !d->wholeSql.isEmpty() || !d->notSkipped.isEmpty();
        void* at = keyed ? MariaDbRowTell(d->textResult) : nullptr;
        if (!MariaDbNextRow(d->textResult, columns, values, lengths)) {
            EndOfServerRows();
            return 0;
        }
        if (!d->wholeSql.isEmpty() && int(d->shownRows.size()) == d->firstBlock) {
            // The row after the block: the list goes on in the whole result.
            ReadWholeResult();
            if (!TextRowsReady()) return n > 0 ? 1 : -1;
            continue;
        }
        if (keyed) {
            const char* id = values[d->idColumn];
            if (!id) {
                // A row without an ID has its values as its key, as Qt's driver
                // gives them: it reads on from this row.
                MariaDbRowSeek(d->textResult, at);
                d->textResult = nullptr;
                return n > 0 ? 1 : -1;
            }
            const QByteArray key = FirstBlockIdKey(QByteArray(id, qsizetype(lengths[d->idColumn])));
            if (!d->wholeSql.isEmpty()) {
                d->shownRows.push_back(key);
            } else if (const auto it = d->notSkipped.find(key); it != d->notSkipped.end()) {
                // Rows of the block are not handed out twice.
                if (--it.value() == 0) d->notSkipped.erase(it);
                continue;
            }
        }
        ++n;
        w.Begin(columns);
        for (int i = 0; i < columns; ++i) {
            const char* t = values[i];
            if (!t) {
                w.Null();
                continue;
            }
            const int len = int(lengths[i]);
            const auto whole = [&](auto& v) {
                const auto [end, ec] = std::from_chars(t, t + len, v);
                return ec == std::errc() && end == t + len;
            };
            const char form = d->textForm[size_t(i)];
            switch (form) {
            case 'i':
                if (qint64 v = 0; whole(v)) {
                    w.Int(v);
                    continue;
                }
                break;
            case 'f':
                if (double v = 0; whole(v)) {
                    w.Double(v);
                    continue;
                }
                break;
            case 't': w.Text(t, size_t(len)); continue;
            default: {
                qint64 julian;
                int msecs;
                if (Utf8DateTime(t, len, julian, msecs)) {
                    w.LocalDateTime(julian, msecs);
                    continue;
                }
                break;
            }
            }
            // Anything unusual as Qt's driver would hand it over.
            const QString s = QString::fromUtf8(t, len);
            const QVariant v = form == 'd'   ? QVariant(QDateTime::fromString(s, Qt::ISODate))
                               : form == 'D' ? QVariant(QDate::fromString(s, Qt::ISODate))
                                             : QVariant(s);
            w.Value(ConvertToColumn(i, v));
        }
        out.push_back(TStoredRow{0, w.Finish()});
    }
    return 1;
}

// How each column of a kept MariaDB statement's result is read: from the
// library's buffer where the list keeps it as it stands there, else through
// the query's value as before.
bool TZAbstractQuery::CellRowsReady()
{
    if (d->unprepared || !d->q || !d->notSkipped.isEmpty()) return false;
    if (d->cellsChecked) return d->cellsReady;
    d->cellsChecked = true;
    d->cellsReady = false;
    const QSqlRecord rec = d->q->record();
    if (!IsOwnMariaDbQuery(*d->q) || rec.count() != d->columns) return false;
    d->cellForm.assign(size_t(d->columns), 'v');
    for (int i = 0; i < d->columns; ++i) {
        const char form = DirectColumnForm(rec.field(i).metaType().id(), ColumnFieldType(i));
        // Dates keep the query's own conversion.
        if (form && form != 'd' && form != 'D') d->cellForm[size_t(i)] = form;
    }
    d->cellsReady = true;
    return true;
}

// Rows of a kept MariaDB statement, encoded from the library's buffers; -1
// while they go through Qt (the row after a first block always does).
int TZAbstractQuery::FetchServerCells(int maxRows, std::vector<TStoredRow>& out)
{
    if (!CellRowsReady()) return -1;
    const int columns = d->columns;
    RowCodec::TRowWriter w;
    QVector<QVariant> asRead;
    for (int n = 0; n < maxRows; ++n) {
        if (d->onFirstRow) {
            d->onFirstRow = false;
        } else {
            if (!d->wholeSql.isEmpty() && int(d->shownRows.size()) == d->firstBlock) return n > 0 ? 1 : -1;
            if (!d->q->next()) {
                EndOfServerRows();
                return 0;
            }
        }
        if (!MariaDbCurrentRow(*d->q, d->cells) || int(d->cells.size()) != columns)
            throw EDatabaseError(QStringLiteral("A row of the result could not be read"), SQL.Text());
        w.Begin(columns);
        for (int i = 0; i < columns; ++i) {
            const TMariaDbCell& c = d->cells[size_t(i)];
            if (c.isNull) {
                w.Null();
                continue;
            }
            switch (d->cellForm[size_t(i)]) {
            case 'i':
            case 'u': w.Int(c.integer); continue;  // as the list keeps a larger unsigned value too
            case 'f':
                if (double v = 0; std::from_chars(c.bytes, c.bytes + c.length, v).ptr == c.bytes + c.length && c.length > 0) {
                    w.Double(v);
                    continue;
                }
                break;
            case 't': w.Text(c.bytes, c.length); continue;
            case 'b': w.Bytes(c.bytes, c.length); continue;
            default: break;
            }
            w.Value(ConvertToColumn(i, d->q->value(i)));
        }
        if (!d->wholeSql.isEmpty()) {
            const TMariaDbCell* id = d->idColumn >= 0 ? &d->cells[size_t(d->idColumn)] : nullptr;
            const char idForm = id ? d->cellForm[size_t(d->idColumn)] : 0;
            if (id && !id->isNull && (idForm == 'i' || idForm == 'u')) {
                d->shownRows.push_back(FirstBlockIdKey(idForm == 'u' ? QByteArray::number(quint64(id->integer))
                                                                     : QByteArray::number(id->integer)));
            } else {
                asRead.resize(columns);
                for (int i = 0; i < columns; ++i) asRead[i] = d->q->value(i);
                d->shownRows.push_back(FirstBlockRowKey(asRead, d->idColumn));
            }
        }
        out.push_back(TStoredRow{0, w.Finish()});
    }
    return 1;
}

// How each column of a PostgreSQL result is read: from the library's text
// where the list keeps it as it stands there (whole numbers, numbers with
// decimals, texts), else through the query's value as before.
bool TZAbstractQuery::PostgresRowsReady()
{
    if (!d->q || d->onFirstRow) return false;
    if (d->pgChecked) return d->pgResult != nullptr;
    d->pgChecked = true;
    d->pgResult = nullptr;
    const QSqlRecord rec = d->q->record();
    if (rec.count() != d->columns) return false;
    PostgresResult* res = PostgresStoredResult(*d->q);
    if (!res) return false;
    d->pgForm.assign(size_t(d->columns), 'v');
    for (int i = 0; i < d->columns; ++i) {
        const char form = DirectColumnForm(rec.field(i).metaType().id(), ColumnFieldType(i));
        if (form == 'i' || form == 'f' || form == 't') d->pgForm[size_t(i)] = form;
    }
    d->pgResult = res;
    return true;
}

// Rows of a PostgreSQL result, encoded from the library's text; -1 while they
// go through Qt. Qt's query keeps the position, so that a column read through
// its value, the end of the rows and the whole read after a first block go
// as they do there.
int TZAbstractQuery::FetchPostgresRows(int maxRows, std::vector<TStoredRow>& out)
{
    if (!PostgresRowsReady()) return -1;
    const int columns = d->columns;
    RowCodec::TRowWriter w;
    QVector<QVariant> asRead;
    int n = 0;
    while (n < maxRows) {
        const bool more = d->q->next();
        if (more && !d->wholeSql.isEmpty() && int(d->shownRows.size()) == d->firstBlock) {
            // The row after the block: the list goes on in the whole result.
            ReadWholeResult();
            if (!PostgresRowsReady()) return n > 0 ? 1 : -1;
            continue;
        }
        if (!more) {
            EndOfServerRows();
            return 0;
        }
        if (!PostgresRow(d->pgResult, d->q->at(), columns, d->pgCells))
            throw EDatabaseError(QStringLiteral("A row of the result could not be read"), SQL.Text());
        if (!d->wholeSql.isEmpty() || !d->notSkipped.isEmpty()) {
            // The row's key, as the values read through Qt give it.
            const TPostgresCell* id = d->idColumn >= 0 ? &d->pgCells[size_t(d->idColumn)] : nullptr;
            QByteArray key;
            if (id && !id->isNull && d->pgForm[size_t(d->idColumn)] == 'i') {
                key = FirstBlockIdKey(QByteArray(id->bytes, id->length));
            } else {
                asRead.resize(columns);
                for (int i = 0; i < columns; ++i) asRead[i] = d->q->value(i);
                key = FirstBlockRowKey(asRead, d->idColumn);
            }
            if (!d->wholeSql.isEmpty()) {
                d->shownRows.push_back(key);
            } else if (const auto it = d->notSkipped.find(key); it != d->notSkipped.end()) {
                // Rows of the block are not handed out twice.
                if (--it.value() == 0) d->notSkipped.erase(it);
                continue;
            }
        }
        w.Begin(columns);
        for (int i = 0; i < columns; ++i) {
            const TPostgresCell& c = d->pgCells[size_t(i)];
            if (c.isNull) {
                w.Null();
                continue;
            }
            const auto whole = [&](auto& v) {
                const auto [end, ec] = std::from_chars(c.bytes, c.bytes + c.length, v);
                return c.length > 0 && ec == std::errc() && end == c.bytes + c.length;
            };
            switch (d->pgForm[size_t(i)]) {
            case 'i':
                if (qint64 v = 0; whole(v)) {
                    w.Int(v);
                    continue;
                }
                break;
            case 'f':
                if (double v = 0; whole(v)) {
                    w.Double(v);
                    continue;
                }
                break;
            case 't': w.Text(c.bytes, size_t(c.length)); continue;
            default: break;
            }
            // Anything unusual as Qt's driver hands it over.
            w.Value(ConvertToColumn(i, d->q->value(i)));
        }
        out.push_back(TStoredRow{0, w.Finish()});
        ++n;
    }
    return 1;
}
