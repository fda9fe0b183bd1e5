// How the query writes: inserts (held back in blocks), updates checked against other workstations, deletes, the re-read of a row.
#include "platform/db/Query.h"
#include "platform/db/Query_Internal.h"

namespace {
// Tells whether a field's old and new value count as the same, which is how ModifyRow decides what
// to write. Null equals null and nothing else, so clearing a field or filling an empty one is a
// change. When either side is a QDateTime, both are compared as moments, so a readable date text
// does not look changed for its type alone.
bool SameValue(const QVariant& a, const QVariant& b)
{
    const bool na = IsNullValue(a), nb = IsNullValue(b);
    if (na || nb) return na == nb;
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    return a == b;
}

// "UPDATE t SET a = :a, b = :b WHERE ...": the text before the first
// assignment, the assignments, and the text from the WHERE on.
struct TModifySet {
    QString head, tail;
    struct Item {
        // column and param are filled for a bare "column = :param" and stay empty for anything
        // else, such as "n = n + 1". ModifyRow takes an empty param as the sign to keep the
        // assignment.
        QString text, column, param;
    };
    QVector<Item> items;
};

// Cuts one UPDATE apart so that ModifyRow can drop assignments and join the rest again. "UPDATE t
// SET a = :a, n = n + 1 WHERE id = :OLD_id" gives the head "UPDATE t SET", the items "a = :a"
// (column a, param a) and "n = n + 1" (neither), and the tail "WHERE id = :OLD_id". False means no
// SET, no assignment or a WHERE before the SET; the caller then sends the statement whole.
bool SplitModifySet(const QString& stmt, int kind, TModifySet& out)
{
    const int set = FindTopLevelKeyword(stmt, QStringLiteral("SET"), false, kind);
    if (set < 0) return false;
    int where = FindTopLevelKeyword(stmt, QStringLiteral("WHERE"), false, kind);
    // Without a WHERE the tail is empty and the assignments run to the end of the text.
    if (where < 0) where = int(stmt.size());
    if (where < set) return false;
    // The 3 is the length of SET, which stays in the head; the list starts right after it.
    out.head = stmt.left(set + 3);
    out.tail = stmt.mid(where);
    const QString list = stmt.mid(set + 3, where - set - 3);
    // Matches one column, quoted or not, set to one parameter with nothing after it; "a = :a + 1"
    // does not match and stays without column and param.
    static const QRegularExpression assign(
        QStringLiteral("^\\s*[`\"\\[]?([A-Za-z0-9_]+)[`\"\\]]?\\s*=\\s*:([A-Za-z0-9_]+)\\s*$"));
    int depth = 0, from = 0;
    QChar quote;
    // The step past the end supplies a comma, which closes the last assignment, as that one has
    // none of its own.
    for (int i = 0; i <= list.size(); ++i) {
        const QChar c = i < list.size() ? list.at(i) : QChar(u',');
        // Inside quotes or brackets only the closing character counts, so a comma or parenthesis
        // in a literal splits nothing. A doubled quote closes and reopens at once, which comes to
        // the same.
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (i < list.size() && (c == u'\'' || c == u'"' || c == u'`')) quote = c;
        else if (c == u'[') quote = QChar(u']');
        else if (c == u'(') ++depth;
        else if (c == u')') --depth;
        else if (c == u',' && depth == 0) {
            // Commas inside parentheses do not get here: "a = COALESCE(:a, 0)" stays one item.
            TModifySet::Item item;
            item.text = list.mid(from, i - from).trimmed();
            const QRegularExpressionMatch m = assign.match(item.text);
            if (m.hasMatch()) {
                item.column = m.captured(1);
                item.param = m.captured(2);
            }
            if (!item.text.isEmpty()) out.items << item;
            from = i + 1;
        }
    }
    return !out.items.isEmpty();
}

QStringList SplitStatements(const QString& text, int kind) { return SplitSqlStatements(text, kind); }

}  // namespace

// Rows of one block of held inserts: up to 500, and never more markers than
// MariaDB and PostgreSQL take in one statement (65,535).
static int HeldBlockRows(int columns)
{
    // Ten columns would allow 6553 rows and are cut to 500; 200 columns give 327 rows, or 65,400
    // markers. The inner max keeps zero columns from dividing by zero.
    return std::clamp(65535 / std::max(columns, 1), 1, 500);
}

namespace {
struct WriteContext {
    TZConnection* c;
    QString table;
    QStringList tableColumns;
};
}  // namespace

// Fills values with what the server now holds for the row of this key, so that defaults, trigger
// results and joined columns show after a write. It tries the query's own statement first and
// falls back on the base table; when neither yields a row, values stay as they were. A null key or
// a missing key field ends it at once.
void TZAbstractQuery::RereadRow(QVector<QVariant>& values, const QVariant& key, const QVector<QVariant>&)
{
    TField* keyField = FindField(KeyField);
    if (!keyField || IsNullValue(key)) return;
    // The field of each column, looked up once per statement while the fields stay.
    auto apply = [&](QSqlQuery& q, const QString& sql) {
        // The map follows the column order of this statement, so a new text rebuilds it. Columns
        // without a stored field get -1 and are passed over below.
        if (d->rereadSql != sql) {
            const QSqlRecord rec = q.record();
            d->rereadField.clear();
            for (int i = 0; i < rec.count(); ++i) {
                TField* f = FindField(rec.fieldName(i));
                d->rereadField << (f && f->FieldKind() == TFieldKind::fkData ? f->FieldNo() : -1);
            }
            d->rereadSql = sql;
        }
        for (int i = 0; i < d->rereadField.size(); ++i)
            if (d->rereadField[i] >= 0) values[d->rereadField[i]] = q.value(i);
    };
    // The query's own statement, narrowed to the row, keeps joined and computed
    // columns true; without a unique column set, and inside a transaction, the
    // base table's row serves.
    if (!Connection->InTransaction()) {
        bool unique = true;
        QSet<QString> seen;
        // Two columns of one name, compared without case, rule out the wrapped form: "SELECT a.id,
        // b.id" would leave the outer WHERE ambiguous.
        for (const QString& n : d->columnNames) {
            if (seen.contains(n.toLower())) unique = false;
            seen.insert(n.toLower());
        }
        QString inner = SQL.Text().trimmed();
        while (inner.endsWith(QLatin1Char(';'))) inner.chop(1);
        // Sorting a single row is wasted work, so the ORDER BY and all after it go. With a LIMIT
        // they stay, because there the order decides which rows are taken.
        const int orderBy = FindTopLevel(inner, QStringLiteral("ORDER"), true);
        if (orderBy > 0 && FindTopLevel(inner, QStringLiteral("LIMIT"), true) < 0) inner = inner.left(orderBy);
        // A LIMIT also rules out the wrapped form: the key would be sought among the limited rows
        // alone, and the written row may not be one of them.
        if (unique && FindTopLevel(inner, QStringLiteral("LIMIT"), true) < 0) {
            const QString sql = QStringLiteral("SELECT * FROM (%1) vanto_row WHERE vanto_row.%2 = :VANTO_KEY")
                                    .arg(inner, Connection->QuoteIdentifier(keyField->FieldName()));
            TWriteStatementRun run(Connection);
            // The key marker gets the key, the other markers the query's own parameters, since the
            // inner text still holds them. A run that fails or finds no row, say because the row
            // no longer meets the query's WHERE, goes on to the base table.
            if (run.Run(sql, [&](const QString& n) {
                    if (n == QLatin1String("VANTO_KEY")) return key;
                    TParam* p = Params.FindParam(n);
                    return p ? p->Value() : QVariant();
                }, nullptr) && run.Query().next()) {
                apply(run.Query(), sql);
                return;
            }
        }
    }
    const QString table = d->baseTable;
    if (table.isEmpty()) return;
    // The base table yields just its own columns, so joined fields keep the values they had.
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = :VANTO_KEY")
                            .arg(Connection->QuoteIdentifier(table), Connection->QuoteIdentifier(keyField->FieldName()));
    TWriteStatementRun run(Connection);
    if (run.Run(sql, [&](const QString&) { return key; }, nullptr) && run.Query().next()) apply(run.Query(), sql);
}

// Values for the update object's parameters: ":OLD_X" is the stored value of
// field X, ":X" its new value; other names come from the query's parameters.
std::function<QVariant(const QString&)> TZAbstractQuery::UpdateValues(const QVector<QVariant>& oldValues,
                                                                      const QVector<QVariant>& values) const
{
    // The function keeps references, not copies: both vectors must outlive it, and a change made
    // to values after it was built is seen by later calls. InternalInsert counts on this when it
    // stores the new key before the refresh statement asks for it.
    return [this, &oldValues, &values](const QString& n) -> QVariant {
        // A name such as OLD_price whose rest is no field falls through to the lookups below, so a
        // field or parameter really named that way is still found.
        if (n.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive))
            if (TField* f = FindField(n.mid(4))) return oldValues.value(f->FieldNo());
        if (TField* f = FindField(n)) return values.value(f->FieldNo());
        TParam* p = Params.FindParam(n);
        return p ? p->Value() : QVariant();
    };
}

void TZAbstractQuery::RunUpdateStatements(QSqlQuery& q, const TStringList& sql, const QString& category,
                                          const std::function<QVariant(const QString&)>& valueOf)
{
    // Statements run in their written order and the first failure throws, so those after it are
    // not sent.
    for (const QString& stmt : SplitStatements(sql.Text(), Connection->Kind())) {
        SqlMonitor::Trace(category, stmt);
        QString error;
        if (!RunStatement(q, Connection, stmt, valueOf, &error)) throw EDatabaseError(error, stmt);
    }
}

// Firebird's trigger numbers the new row and tells its key only through
// RETURNING: the update object's INSERT gets one unless it has its own.
QVariant TZAbstractQuery::InsertReturningKey(const TStringList& sql, const std::function<QVariant(const QString&)>& valueOf)
{
    const QString keyName = Connection->QuoteIdentifier(KeyField);
    QVariant key;
    for (QString stmt : SplitStatements(sql.Text(), Connection->Kind())) {
        const bool insert = FirstKeyword(stmt) == QLatin1String("INSERT") && FindTopLevel(stmt, QStringLiteral("RETURNING"), false) < 0;
        // Trailing semicolons, blanks and newlines go first, since RETURNING has to stand inside
        // the statement.
        if (insert) {
            while (stmt.endsWith(QLatin1Char(';')) || stmt.endsWith(QLatin1Char(' ')) || stmt.endsWith(QLatin1Char('\n'))) stmt.chop(1);
            stmt += QStringLiteral(" RETURNING ") + keyName;
        }
        SqlMonitor::Trace(QStringLiteral("Post"), stmt);
        QSqlQuery q(Connection->Handle());
        QString error;
        if (!RunStatement(q, Connection, stmt, valueOf, &error)) throw EDatabaseError(error, stmt);
        // The first key returned is kept, so a second INSERT in the list, such as one into a
        // detail table, does not replace it.
        if (insert && IsNullValue(key) && q.next()) key = q.value(0);
    }
    return key;
}

// False covers three cases alike: no refresh statement, one that fails and one that finds no row.
// After an insert or update the caller then turns to RereadRow.
bool TZAbstractQuery::ApplyRefreshSql(QVector<QVariant>& values, const std::function<QVariant(const QString&)>& valueOf)
{
    if (!updateObject_ || updateObject_->RefreshSQL.IsEmpty()) return false;
    QSqlQuery r(Connection->Handle());
    if (!RunStatement(r, Connection, updateObject_->RefreshSQL.Text(), valueOf, nullptr) || !r.next()) return false;
    const QSqlRecord rec = r.record();
    // Columns are matched to fields by name; a field the statement does not select keeps its
    // value.
    for (int i = 0; i < rec.count(); ++i)
        if (TField* f = FindField(rec.fieldName(i)); f && f->FieldKind() == TFieldKind::fkData)
            values[f->FieldNo()] = r.value(i);
    return true;
}

bool TZAbstractQuery::InternalRefreshRow(QVector<QVariant>& values)
{
    // The one set of values answers both ":X" and ":OLD_X", so the refresh statement may use
    // either.
    if (updateObject_ && !updateObject_->RefreshSQL.IsEmpty()) return ApplyRefreshSql(values, UpdateValues(values, values));
    TField* keyField = FindField(KeyField);
    if (!keyField) return false;
    RereadRow(values, values.value(keyField->FieldNo()), {});
    return true;
}

// Writes a new row in one of three ways: through the update object's InsertSQL, into the held
// block for FlushInserts, or as a single INSERT into the base table. Unless the row is held, a key
// the server gave is put into values before the row is read back, as the re-reading finds the row
// by it. A held row gets its key and defaults when its block is written.
void TZAbstractQuery::InternalInsert(QVector<QVariant>& values)
{
    // The rest of a list read in blocks is taken before its own write, which it would show twice.
    if (!d->wholeSql.isEmpty()) ReadWholeResult();
    TField* keyField = FindField(KeyField);
    QVariant key = keyField ? values.value(keyField->FieldNo()) : QVariant();
    const int kind = Connection->Kind();
    if (updateObject_ && !updateObject_->InsertSQL.IsEmpty()) {
        // Static because UpdateValues keeps a reference to it; a temporary would be gone by the
        // time the function is called.
        static const QVector<QVariant> noStoredValues;  // a new row has no ":OLD_" values
        const auto valueOf = UpdateValues(noStoredValues, values);
        QSqlQuery q(Connection->Handle());
        if (kind == 2 && keyField && IsNullValue(key)) key = InsertReturningKey(updateObject_->InsertSQL, valueOf);
        else RunUpdateStatements(q, updateObject_->InsertSQL, QStringLiteral("Post"), valueOf);
        // A key that came with the row stands; the driver is asked just when none is known.
        if (IsNullValue(key)) {
            key = q.lastInsertId();
            // lastval() gives the last sequence number drawn in this session, so numbers drawn by
            // other workstations do not matter. It fails when the session has drawn none, and the
            // key then stays null.
            if (IsNullValue(key) && kind == 3) {
                QSqlQuery lv(Connection->Handle());
                SqlMonitor::CountSent();
                if (lv.exec(QStringLiteral("SELECT lastval()")) && lv.next()) key = lv.value(0);
            }
        }
        if (keyField && !IsNullValue(key)) values[keyField->FieldNo()] = key;
        if (!ApplyRefreshSql(values, valueOf)) RereadRow(values, key, {});
        return;
    }
    const QString table = d->baseTable;
    if (table.isEmpty()) throw EDatabaseError(QStringLiteral("%1: No table to write to").arg(Name));
    const QVector<TColumnInfo>& cols = Connection->TableColumnInfo(table);
    // Maps a field number to the index of its column in cols; a field with -1 has no column in
    // this table and is not written.
    const QVector<int>& column = d->WriteColumns(this, table, cols, int(values.size()));
    QVector<int> used;
    QVariantList vals;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        if (f->FieldKind() != TFieldKind::fkData) continue;
        const int c = column.value(f->FieldNo(), -1);
        if (c < 0) continue;
        const QVariant v = values.value(f->FieldNo());
        if (IsNullValue(v)) continue;  // leaves the column's default
        // used and vals grow together: the value at position i belongs to column used[i], and
        // marker :Pi picks it up.
        used << c;
        vals << v;
    }
    // Holding a row back needs all of this: the key must come from the server, at least one column
    // must have a value, and the server must return the inserted rows, or the new keys could not
    // be matched to them. Other rows are sent at once.
    if (d->deferInserts && keyField && IsNullValue(key) && !used.isEmpty() && ServerReturnsInsertedRows()) {
        QStringList names;
        for (int c : used) names << cols[c].name;
        // A full block, or one of other columns, is written before this row joins the next;
        // never during this post, whose row is stored after it.
        if (!d->held.serials.isEmpty() &&
            (d->held.serials.size() >= HeldBlockRows(int(names.size())) || d->held.table != table || d->held.columns != names))
            FlushInserts();
        if (d->held.serials.isEmpty()) {
            // One holder per connection: another query's rows go first.
            Connection->WritePending();
            d->held.table = table;
            d->held.columns = names;
            // The connection gets two callbacks: one writes the held rows, the other drops them
            // unwritten. Both capture this query, which has to outlive their registration.
            Connection->SetPendingWrites([this] { FlushInserts(); }, [this] { d->held = Impl::Held(); });
        }
        // Values lie flat, row after row: with 3 columns, row 2 (counted from 0) starts at value
        // 6. The serial tells FlushInserts which stored row a returned key belongs to.
        d->held.values += vals;
        d->held.serials << CurrentSerial();
        return;
    }
    // The server numbers the key (PostgreSQL's sequence, Firebird's trigger) and says which.
    const bool returning = (kind == 3 || kind == 2) && keyField && IsNullValue(key);
    // -1 stands for the RETURNING clause, so the kept text is not reused between inserts with and
    // without it. It has no value and gets no marker: columns 2 and 5 give {2, 5, -1} with :P0 and
    // :P1.
    if (returning) used << -1;
    // Rows of a bulk mostly fill the same columns: the text is made once for them.
    if (d->insertSql.isEmpty() || used != d->insertColumns) {
        QStringList names, markers;
        for (int c : used)
            if (c >= 0) {
                names << Connection->QuoteIdentifier(cols[c].name);
                markers << QStringLiteral(":P%1").arg(markers.size());
            }
        QString sql;
        // A row without a single value still has to be inserted, and the servers spell that
        // differently.
        if (names.isEmpty())
            sql = kind == 1 ? QStringLiteral("INSERT INTO %1 () VALUES ()").arg(Connection->QuoteIdentifier(table))
                            : QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Connection->QuoteIdentifier(table));
        else
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(Connection->QuoteIdentifier(table), names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
        if (returning) sql += QStringLiteral(" RETURNING ") + Connection->QuoteIdentifier(keyField->FieldName());
        d->insertColumns = used;
        d->insertSql = sql;
    }
    const QString sql = d->insertSql;
    SqlMonitor::Trace(QStringLiteral("Post"), sql);
    {
        // This run ends with the block, before RereadRow starts its own.
        TWriteStatementRun run(Connection);
        QString error;
        // Marker names arrive without the colon: P2 loses its letter and picks vals[2].
        if (!run.Run(sql, [&](const QString& n) { return vals.value(n.mid(1).toInt()); }, &error))
            throw EDatabaseError(error, sql);
        QSqlQuery& q = run.Query();
        // Where RETURNING was asked for, the key is in the first row of the result; otherwise, or
        // when no row came, the driver's last insert id is taken.
        if (IsNullValue(key)) {
            if (returning && q.next()) key = q.value(0);
            else key = q.lastInsertId();
        }
    }
    if (keyField && !IsNullValue(key)) values[keyField->FieldNo()] = key;
    RereadRow(values, key, {});
}

// Names the table to check against. Without a base table it is read from the update object:
// "UPDATE `orders` SET ..." gives orders. Text that does not start with UPDATE gives an empty
// name, and CheckNotChangedElsewhere then checks nothing.
QString TZAbstractQuery::ModifyTable() const
{
    if (!d->baseTable.isEmpty() || !updateObject_) return d->baseTable;
    static const QRegularExpression update(QStringLiteral("^\\s*UPDATE\\s+[`\"\\[]?([A-Za-z0-9_]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return update.match(updateObject_->ModifySQL.Text()).captured(1);
}

// The fields written are read again under the row's lock (the write follows in
// the same transaction): each must still hold what the user saw, or what the
// user typed (both made the same change). A field nobody here touched is not
// asked: another workstation's change to it survives the write.
void TZAbstractQuery::CheckNotChangedElsewhere(const QVector<QVariant>& oldValues, const QVector<QVariant>& values,
                                               const QString& table, const QVector<TWrittenField>& written)
{
    // The exchange comes first so that the permission to overwrite is used up by this one write,
    // even while checking is switched off.
    if (std::exchange(overwriteChanged_, false) || !CheckChangedElsewhere) return;
    TField* keyField = FindField(KeyField);
    if (!keyField || table.isEmpty()) return;
    QVector<TWrittenField> checked;
    QStringList columns;
    const QVector<TColumnInfo>& stored_columns = Connection->TableColumnInfo(table);
    for (const TWrittenField& w : written) {
        // Fields that IsChangeStampField picks out are written but not compared, so a differing
        // stamp alone is no clash.
        if (IsChangeStampField(w.field->FieldName())) continue;
        // As the server spells it (PostgreSQL keeps unquoted names in lower case).
        for (const TColumnInfo& c : stored_columns)
            if (c.name.compare(w.column, Qt::CaseInsensitive) == 0) {
                // checked and columns stay in step, because the loop over the re-read row pairs
                // its column i with checked[i]. A written column the table does not list is not
                // compared.
                checked << w;
                columns << Connection->QuoteIdentifier(c.name);
                break;
            }
    }
    if (checked.isEmpty()) return;
    const int kind = Connection->Kind();
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :KEY")
                      .arg(columns.join(QStringLiteral(", ")), Connection->QuoteIdentifier(table),
                           Connection->QuoteIdentifier(keyField->FieldName()));
    // The lock holds the row from this reading until the write in the caller's transaction;
    // without it another workstation could write in between. Kinds outside these three get the
    // plain SELECT.
    if (kind == 1 || kind == 3) sql += QStringLiteral(" FOR UPDATE");
    else if (kind == 2) sql += QStringLiteral(" WITH LOCK");
    TZReadOnlyQuery stored(Name + QStringLiteral("_stored"));
    stored.Connection = Connection;
    stored.CheckChangedElsewhere = false;
    stored.SQL.SetText(sql);
    // The key as it was read, for the user may have edited the key field itself.
    stored.ParamByName(QStringLiteral("KEY"))->SetValue(oldValues.value(keyField->FieldNo()));
    stored.Open();
    if (stored.IsEmpty()) return;  // gone: the write below tells so
    // The clashing fields are gathered before anything is thrown, so one error names them
    // together.
    QStringList clashes, labels;
    for (int i = 0; i < checked.size(); ++i) {
        const int no = checked[i].field->FieldNo();
        const QVariant now = stored.Fields(i)->Value();
        // If the user saw 10 and typed 12, a stored 10 or 12 passes and a stored 11 is a clash.
        if (SameStoredValue(now, oldValues.value(no)) || SameStoredValue(now, values.value(no))) continue;
        clashes << checked[i].field->FieldName();
        labels << checked[i].field->DisplayLabel();
    }
    if (clashes.isEmpty()) return;
    const qint64 key = oldValues.value(keyField->FieldNo()).toLongLong();
    QString name;
    if (TField* n = NameField.isEmpty() ? nullptr : FindField(NameField))
        if (n->FieldKind() == TFieldKind::fkData) {
            // The name the user saw identifies the row; the new one steps in when there was none.
            const QVariant seen = oldValues.value(n->FieldNo());
            name = (IsNullValue(seen) ? values.value(n->FieldNo()) : seen).toString().trimmed();
        }
    // Thrown before an UPDATE is sent. The message carries the field names; the display labels,
    // table, key and row name go along as separate data.
    throw ERowChangedError(QStringLiteral("The row was changed by another user since it was read (%1 %2=%3: %4)")
                               .arg(table, keyField->FieldName())
                               .arg(key)
                               .arg(clashes.join(QStringLiteral(", "))),
                           sql, table, key, name, labels);
}

void TZAbstractQuery::DeferInserts(bool on)
{
    // Held rows are written before the switch changes; if that throws, inserts stay deferred.
    if (!on) FlushInserts();
    d->deferInserts = on;
}

// Tells whether the server hands back the rows of a block insert, without which FlushInserts could
// not give out the keys. For kind 1 the server is asked once and the answer kept until the query
// gets another connection.
bool TZAbstractQuery::ServerReturnsInsertedRows()
{
    const int kind = Connection->Kind();
    if (kind == 3) return true;
    if (kind != 1) return false;
    if (d->returningOf != Connection) {
        // "10.11.6-MariaDB-0+deb12u1"; MySQL has no INSERT ... RETURNING.
        d->returning = false;
        // Set before asking, so a failed question counts as no and is not repeated for the next
        // row.
        d->returningOf = Connection;
        QSqlQuery q(Connection->Handle());
        SqlMonitor::CountSent();
        if (q.exec(QStringLiteral("SELECT VERSION()")) && q.next()) {
            const QString v = q.value(0).toString();
            // "10.11.6-MariaDB" gives 10 and 11 and passes the test below. The parts are compared
            // as numbers, since 11 as text would sort before 5.
            const int major = v.section(QLatin1Char('.'), 0, 0).toInt(), minor = v.section(QLatin1Char('.'), 1, 1).toInt();
            d->returning = v.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) && (major > 10 || (major == 10 && minor >= 5));
        }
    }
    return d->returning;
}

// Writes the held rows as one INSERT and gives each stored row the key and defaults the server
// returned. It is reached when a block is full, when a row with another table or other columns
// comes, when deferring ends, or through the callback given to the connection. With no row held it
// does nothing.
void TZAbstractQuery::FlushInserts()
{
    if (d->held.serials.isEmpty()) return;
    // The rows leave the query before the statement runs, so a call that comes back here meanwhile
    // finds nothing to write, and a block that fails is not sent again by the next flush.
    Impl::Held held = std::move(d->held);
    d->held = Impl::Held();
    Connection->SetPendingWrites({});
    const int n = int(held.columns.size()), rows = int(held.serials.size());
    // Every value bound. Full blocks share one text, so the connection keeps
    // it prepared for the next; only the last short block is prepared anew.
    if (d->blockRows != rows || d->blockTable != held.table || d->blockColumns != held.columns) {
        QStringList names, values;
        for (const QString& c : held.columns) names << Connection->QuoteIdentifier(c);
        values.reserve(rows);
        // The marker number runs on across the rows to match the flat values: 2 columns and 3 rows
        // give (:P0, :P1), (:P2, :P3), (:P4, :P5).
        for (int r = 0, marker = 0; r < rows; ++r) {
            QStringList markers;
            for (int c = 0; c < n; ++c) markers << QStringLiteral(":P%1").arg(marker++);
            values << QLatin1Char('(') + markers.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        d->blockSql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3 RETURNING *")
                          .arg(Connection->QuoteIdentifier(held.table), names.join(QStringLiteral(", ")),
                               values.join(QStringLiteral(", ")));
        d->blockRows = rows;
        d->blockTable = held.table;
        d->blockColumns = held.columns;
    }
    const QString& sql = d->blockSql;
    // 500 rows of 10 columns carry 5000 markers, so the trace gets a short form, built just while
    // the monitor is active.
    if (SqlMonitor::Active())
        SqlMonitor::Trace(QStringLiteral("Post"), QStringLiteral("INSERT INTO %1 (%2) VALUES (...) x %3 RETURNING *")
                                                      .arg(held.table, held.columns.join(QStringLiteral(", ")))
                                                      .arg(rows));
    TWriteStatementRun run(Connection, true);
    QString error;
    if (!run.Run(sql, [&](const QString& marker) { return held.values.value(QStringView(marker).mid(1).toInt()); }, &error))
        throw EDatabaseError(error, sql.left(500));
    // Up to 131 columns a full block has 500 rows, beyond that fewer; a block below its limit is
    // the short one not worth keeping prepared.
    if (rows < HeldBlockRows(n)) run.DontKeep();
    QSqlQuery& q = run.Query();
    // The rows come back in the order of the values: each gets its key and defaults.
    const QSqlRecord rec = q.record();
    QVector<int> fieldOf;
    for (int i = 0; i < rec.count(); ++i) {
        TField* f = FindField(rec.fieldName(i));
        fieldOf << (f && f->FieldKind() == TFieldKind::fkData ? f->FieldNo() : -1);
    }
    // Result row r belongs to held.serials[r]. The size test passes over fields that lie beyond
    // the stored row's values.
    for (int r = 0; r < rows && q.next(); ++r)
        ChangeStoredRow(held.serials[r], [&](QVector<QVariant>& values) {
            for (int i = 0; i < fieldOf.size(); ++i)
                if (fieldOf[i] >= 0 && fieldOf[i] < values.size()) values[fieldOf[i]] = q.value(i);
        });
}

void TZAbstractQuery::InternalModify(const QVector<QVariant>& oldValues, QVector<QVariant>& values)
{
    if (!d->wholeSql.isEmpty()) ReadWholeResult();
    // Opened before CheckNotChangedElsewhere takes its row lock, since such a lock lasts no longer
    // than its transaction.
    TTransactionGuard tx(Connection);  // the check and the write see the same row
    ModifyRow(oldValues, values, tx);
}

// Commits before the row is read back: outside a transaction the reading
// takes the query's own statement, which keeps computed columns true.
void TZAbstractQuery::ModifyRow(const QVector<QVariant>& oldValues, QVector<QVariant>& values, TTransactionGuard& tx)
{
    TField* keyField = FindField(KeyField);
    // Both ways of writing below choose their assignments by this test, so an untouched field is
    // neither written nor checked.
    auto changed = [&](TField* f) {
        return f && f->FieldKind() == TFieldKind::fkData &&
               !SameValue(oldValues.value(f->FieldNo()), values.value(f->FieldNo()));
    };
    if (updateObject_ && !updateObject_->ModifySQL.IsEmpty()) {
        // The update object's assignments of fields nobody changed are left
        // out: the row keeps what another workstation wrote there.
        const int kind = Connection->Kind();
        QStringList statements;
        QVector<TWrittenField> written;
        for (const QString& stmt : SplitStatements(updateObject_->ModifySQL.Text(), kind)) {
            TModifySet set;
            // A statement that is no UPDATE, or cannot be split, is sent as it stands; its fields
            // do not enter written and are not compared.
            if (FirstKeyword(stmt) != QLatin1String("UPDATE") || !SplitModifySet(stmt, kind, set)) {
                statements << stmt;
                continue;
            }
            QStringList kept;
            for (const TModifySet::Item& item : set.items) {
                // An expression, an OLD_ value or an unknown name leaves no field to judge by, so
                // such an assignment is kept.
                TField* f = item.param.isEmpty() || item.param.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)
                                ? nullptr
                                : FindField(item.param);
                // With just the price changed, "SET name = :name, price = :price" shrinks to "SET
                // price = :price".
                if (f && f->FieldKind() == TFieldKind::fkData && !changed(f)) continue;
                kept << item.text;
                if (f && f->FieldKind() == TFieldKind::fkData) written << TWrittenField{f, item.column};
            }
            // An UPDATE that lost all its assignments is dropped whole, since SET with nothing
            // after it is not valid SQL. One kept "n = n + 1" is enough to send it.
            if (!kept.isEmpty()) statements << set.head + QLatin1Char('\n') + kept.join(QStringLiteral(",\n")) + QLatin1Char('\n') + set.tail;
        }
        // Has to come before the statements: it locks the row and throws while nothing is written
        // yet.
        CheckNotChangedElsewhere(oldValues, values, ModifyTable(), written);
        const auto valueOf = UpdateValues(oldValues, values);
        QSqlQuery q(Connection->Handle());
        for (const QString& stmt : statements) {
            SqlMonitor::Trace(QStringLiteral("Post"), stmt);
            QString error;
            if (!RunStatement(q, Connection, stmt, valueOf, &error)) throw EDatabaseError(error, stmt);
        }
        tx.Commit();
        if (!ApplyRefreshSql(values, valueOf) && keyField) RereadRow(values, values.value(keyField->FieldNo()), {});
        return;
    }
    if (!keyField) throw EDatabaseError(QStringLiteral("%1: No key field %2 to write the row").arg(Name, KeyField));
    const QString table = d->baseTable;
    if (table.isEmpty()) throw EDatabaseError(QStringLiteral("%1: No table to write to").arg(Name));
    const QVector<TColumnInfo>& cols = Connection->TableColumnInfo(table);
    const QVector<int>& column = d->WriteColumns(this, table, cols, int(values.size()));
    QStringList sets;
    QVariantList vals;
    QVector<TWrittenField> written;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        if (f->FieldKind() != TFieldKind::fkData) continue;
        const int c = column.value(f->FieldNo(), -1);
        if (c < 0 || !changed(f)) continue;
        // The marker takes the size vals has before the value is added, so :P0 goes with vals[0].
        sets << Connection->QuoteIdentifier(cols[c].name) + QStringLiteral(" = :P%1").arg(vals.size());
        vals << values.value(f->FieldNo());
        written << TWrittenField{f, cols[c].name};
    }
    // Nothing changed: no lock, no UPDATE and no re-reading, just the end of the transaction.
    if (sets.isEmpty()) {
        tx.Commit();
        return;
    }
    CheckNotChangedElsewhere(oldValues, values, table, written);
    // The WHERE takes the key as it was read: an edited key is in the SET list with its new value,
    // while the row still stands under the old one.
    const QVariant oldKey = oldValues.value(keyField->FieldNo());
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :KEY")
                            .arg(Connection->QuoteIdentifier(table), sets.join(QStringLiteral(", ")),
                                 Connection->QuoteIdentifier(keyField->FieldName()));
    SqlMonitor::Trace(QStringLiteral("Post"), sql);
    TWriteStatementRun run(Connection);
    QString error;
    if (!run.Run(sql, [&](const QString& n) {
            return n == QLatin1String("KEY") ? oldKey : vals.value(n.mid(1).toInt());
        }, &error))
        throw EDatabaseError(error, sql);
    const int affected = run.Query().numRowsAffected();
    // Just an exact 0 counts as a missing row: Qt reports -1 when the number is unknown, and that
    // passes. The throw comes before the commit.
    if (affected == 0)
        throw EDatabaseError(QStringLiteral("The row was changed or deleted by another user (%1 %2=%3)")
                                 .arg(table, keyField->FieldName(), oldKey.toString()),
                             sql);
    tx.Commit();
    // By now the row stands under its new key, so that is the one looked up.
    RereadRow(values, values.value(keyField->FieldNo()), {});
}

// Deletes through the update object's DeleteSQL when there is one, otherwise by key from the base
// table. The number of deleted rows is not looked at, so a row already gone raises no error here.
void TZAbstractQuery::InternalDelete(const QVector<QVariant>& values)
{
    // The unread rest of the list is fetched first, so that the list is not pieced together from
    // before and after the delete.
    if (!d->wholeSql.isEmpty()) ReadWholeResult();
    TField* keyField = FindField(KeyField);
    if (updateObject_ && !updateObject_->DeleteSQL.IsEmpty()) {
        // The row being deleted: its stored values answer ":X" and ":OLD_X" alike.
        QSqlQuery q(Connection->Handle());
        RunUpdateStatements(q, updateObject_->DeleteSQL, QStringLiteral("Delete"), UpdateValues(values, values));
        return;
    }
    if (!keyField) throw EDatabaseError(QStringLiteral("%1: No key field %2 to delete the row").arg(Name, KeyField));
    const QString table = d->baseTable;
    if (table.isEmpty()) throw EDatabaseError(QStringLiteral("%1: No table to delete from").arg(Name));
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = :KEY")
                            .arg(Connection->QuoteIdentifier(table), Connection->QuoteIdentifier(keyField->FieldName()));
    SqlMonitor::Trace(QStringLiteral("Delete"), sql);
    TWriteStatementRun run(Connection);
    QString error;
    const QVariant key = values.value(keyField->FieldNo());
    // :KEY is the one marker in this text, so the name need not be looked at.
    if (!run.Run(sql, [&](const QString&) { return key; }, &error)) throw EDatabaseError(error, sql);
}
