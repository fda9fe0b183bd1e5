#include "platform/db/Query.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlMonitor.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/UpdateSQL.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
bool IsNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool SameValue(const QVariant& a, const QVariant& b)
{
    const bool na = IsNullValue(a), nb = IsNullValue(b);
    if (na || nb) return na == nb;
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    return a == b;
}

// Skips blanks and comments; returns the first keyword in upper case.
QString FirstKeyword(const QString& sql)
{
    int i = 0;
    const int n = int(sql.size());
    for (;;) {
        while (i < n && (sql[i].isSpace() || sql[i] == QLatin1Char('('))) ++i;
        if (i + 1 < n && sql[i] == QLatin1Char('-') && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n')) ++i;
            continue;
        }
        if (i + 1 < n && sql[i] == QLatin1Char('/') && sql[i + 1] == QLatin1Char('*')) {
            const int e = sql.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
            continue;
        }
        break;
    }
    int j = i;
    while (j < n && (sql[j].isLetter() || sql[j] == QLatin1Char('_'))) ++j;
    return sql.mid(i, j - i).toUpper();
}

TFieldType TypeFromDeclared(const TColumnInfo& c)
{
    const QString& t = c.typeName;
    if (t.contains(QLatin1String("CHAR"))) return c.size > 0 ? TFieldType::ftString : TFieldType::ftMemo;
    if (t.contains(QLatin1String("TEXT")) || t == QLatin1String("JSON") || t.contains(QLatin1String("CLOB")))
        return TFieldType::ftMemo;
    if (t == QLatin1String("BIGINT")) return TFieldType::ftLargeint;
    if (t.contains(QLatin1String("INT")) || t.contains(QLatin1String("SERIAL"))) return TFieldType::ftInteger;
    if (t.contains(QLatin1String("DOUBLE")) || t.contains(QLatin1String("FLOAT")) || t.contains(QLatin1String("REAL")) ||
        t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")))
        return TFieldType::ftFloat;
    if (t.contains(QLatin1String("TIMESTAMP")) || t.contains(QLatin1String("DATETIME"))) return TFieldType::ftDateTime;
    if (t == QLatin1String("DATE")) return TFieldType::ftDate;
    if (t.startsWith(QLatin1String("TIME"))) return TFieldType::ftTime;
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BYTEA")) || t.contains(QLatin1String("BINARY")))
        return TFieldType::ftBlob;
    if (t.startsWith(QLatin1String("BOOL"))) return TFieldType::ftBoolean;
    return TFieldType::ftString;
}

TFieldType TypeFromMeta(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar: return TFieldType::ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: return TFieldType::ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float: return TFieldType::ftFloat;
    case QMetaType::Bool: return TFieldType::ftBoolean;
    case QMetaType::QDate: return TFieldType::ftDate;
    case QMetaType::QTime: return TFieldType::ftTime;
    case QMetaType::QDateTime: return TFieldType::ftDateTime;
    case QMetaType::QByteArray: return TFieldType::ftBlob;
    default: return TFieldType::ftString;
    }
}

QStringList SplitStatements(const QString& text, int kind) { return SplitSqlStatements(text, kind); }

int FindTopLevel(const QString& sql, const QString& word, bool last, int kind = -1)
{
    return FindTopLevelKeyword(sql, word, last, kind);
}
}  // namespace

bool SqlWrites(const QString& sql)
{
    const QString kw = FirstKeyword(sql);
    if (kw == QLatin1String("SELECT") || kw == QLatin1String("SHOW") || kw == QLatin1String("EXPLAIN") ||
        kw == QLatin1String("DESCRIBE") || kw == QLatin1String("DESC") || kw == QLatin1String("VALUES"))
        return FindTopLevel(sql, QStringLiteral("INTO"), false) >= 0 && kw == QLatin1String("SELECT");
    if (kw == QLatin1String("PRAGMA")) return sql.contains(QLatin1Char('='));
    if (kw == QLatin1String("WITH")) {
        static const QRegularExpression writes(QStringLiteral("\\b(INSERT|UPDATE|DELETE|MERGE|REPLACE)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        return writes.match(sql).hasMatch();
    }
    return true;
}

struct TZAbstractQuery::Impl {
    std::unique_ptr<QSqlQuery> q;
    int columns = 0;
    QString baseTable;  // resolved at open
    QVector<bool> baseColumn;  // per column: belongs to the base table
    QVector<QString> columnNames;
};

TZAbstractQuery::TZAbstractQuery(const QString& name) : TDataSet(name), d(std::make_unique<Impl>())
{
    SQL.OnChange = [this](TStringList*) { SqlChanged(); };
}

TZAbstractQuery::~TZAbstractQuery()
{
    SQL.OnChange = nullptr;
    d->q.reset();
}

void TZAbstractQuery::SqlChanged()
{
    if (Active()) Close();
    ResetFieldOrder();
    QStringList names;
    ParseSqlParams(SQL.Text(), &names, Connection ? Connection->Kind() : -1);
    Params.Rebuild(names);
}

namespace {
QVariant BindableValue(const QVariant& v, int kind)
{
    if (IsNullValue(v)) return QVariant();
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1 : 0;  // flags are integer columns
    case QMetaType::QDateTime:
        // Stored as the text the SQL literals use, so comparisons with them hold.
        if (kind == 0) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return v;
    case QMetaType::QDate:
        if (kind == 0) return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return v;
    default: return v;
    }
}

QString ParamText(const TParam* p)
{
    if (p->Secret) return p->Name() + QStringLiteral("=*****");
    QString v = p->IsNull() ? QStringLiteral("NULL") : p->Value().toString();
    if (v.size() > 200) v = v.left(200) + QStringLiteral("...");
    return p->Name() + QLatin1Char('=') + v;
}
}  // namespace

// Prepares and runs a statement with named values; PostgreSQL gets the
// driver's own literal formatting, as its prepared EXECUTE would do.
static bool RunStatement(QSqlQuery& q, TZConnection* c, const QString& sql,
                         const std::function<QVariant(const QString&)>& valueOf, QString* error)
{
    QStringList names;
    const int kind = c->Kind();
    bool ok;
    if (kind == 3) {
        QSqlDriver* drv = c->Handle().driver();
        const QString text = ParseSqlParams(sql, &names, [&](int, const QString& name) {
            const QVariant v = BindableValue(valueOf(name), kind);
            QSqlField f(QString(), IsNullValue(v) ? QMetaType::fromType<QString>() : v.metaType());
            f.setValue(v);
            if (IsNullValue(v)) return QStringLiteral("NULL");
            return drv->formatValue(f);
        }, kind);
        ok = q.exec(text);
    } else {
        const QString text = ParseSqlParams(sql, &names, kind);
        if (names.isEmpty()) {
            ok = q.exec(text);
        } else {
            ok = q.prepare(text);
            for (int i = 0; ok && i < names.size(); ++i) q.bindValue(i, BindableValue(valueOf(names[i]), kind));
            ok = ok && q.exec();
        }
    }
    if (!ok && error) *error = q.lastError().text();
    return ok;
}

QString TZAbstractQuery::BaseTable() const
{
    if (!UpdateTable.isEmpty()) return UpdateTable;
    const QString sql = SQL.Text();
    const int from = FindTopLevel(sql, QStringLiteral("FROM"), false);
    if (from < 0) return QString();
    int i = from + 4;
    while (i < sql.size() && sql[i].isSpace()) ++i;
    QString name;
    while (i < sql.size() && !sql[i].isSpace() && sql[i] != QLatin1Char(',') && sql[i] != QLatin1Char('(') &&
           sql[i] != QLatin1Char(')') && sql[i] != QLatin1Char(';'))
        name += sql[i++];
    name.remove(QLatin1Char('`')).remove(QLatin1Char('"')).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    if (name.contains(QLatin1Char('.'))) name = name.section(QLatin1Char('.'), -1);
    return name;
}

// The alias the statement gives its base table ("FROM kiste k", "FROM kiste AS k").
static QString BaseAlias(const QString& sql)
{
    const int from = FindTopLevel(sql, QStringLiteral("FROM"), false);
    if (from < 0) return QString();
    static const QRegularExpression re(QStringLiteral("^FROM\\s+[`\"\\[]?[A-Za-z0-9_.]+[`\"\\]]?\\s+(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql.mid(from));
    if (!m.hasMatch()) return QString();
    static const QStringList keywords = {"WHERE", "LEFT", "RIGHT", "INNER", "OUTER", "JOIN", "CROSS", "NATURAL", "FULL",
                                         "ORDER", "GROUP", "HAVING", "LIMIT", "UNION", "ON", "WINDOW", "OFFSET", "FOR"};
    const QString alias = m.captured(1);
    return keywords.contains(alias.toUpper()) ? QString() : alias;
}

int TZAbstractQuery::FetchBlockSize() const { return 500; }

bool TZAbstractQuery::WriteAllowed() const { return !(Connection && Connection->ReadOnly); }

void TZAbstractQuery::InternalOpen(QVector<FieldDef>& defs)
{
    if (!Connection) throw EDatabaseError(QStringLiteral("%1: No connection").arg(Name));
    if (!Connection->Connected()) Connection->Connect();
    const QString sql = SQL.Text();
    if (sql.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("%1: Empty SQL statement").arg(Name));
    if (Connection->ReadOnly && SqlWrites(sql))
        throw EReadOnlyError(QStringLiteral("The database is open read-only"));
    d->q = std::make_unique<QSqlQuery>(Connection->Handle());
    // PostgreSQL keeps one pending forward-only result per connection; a second
    // statement would cut it off, so its results come whole from the client library.
    d->q->setForwardOnly(Connection->Kind() != 3);
    QString error;
    QStringList paramTexts;
    for (int i = 0; i < Params.Count(); ++i) paramTexts << ParamText(Params[i]);
    SqlMonitor::Trace(QStringLiteral("Open"), sql, paramTexts);
    const bool ok = RunStatement(*d->q, Connection, sql, [this](const QString& n) {
        TParam* p = Params.FindParam(n);
        return p ? p->Value() : QVariant();
    }, &error);
    if (!ok) {
        d->q.reset();
        throw EDatabaseError(error, sql);
    }
    if (!d->q->isSelect()) {
        d->q.reset();
        throw EDatabaseError(QStringLiteral("%1: The statement returns no rows").arg(Name), sql);
    }
    const QSqlRecord rec = d->q->record();
    d->columns = rec.count();
    d->baseTable = BaseTable();
    QVector<TColumnInfo> info;
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!d->baseTable.isEmpty() && ident.match(d->baseTable).hasMatch())
        info = Connection->TableColumnInfo(d->baseTable);
    const QString alias = BaseAlias(sql);
    d->baseColumn = QVector<bool>(d->columns, false);
    d->columnNames = QVector<QString>(d->columns);
    defs.clear();
    for (int i = 0; i < d->columns; ++i) {
        const QSqlField f = rec.field(i);
        FieldDef def;
        def.name = f.name();
        d->columnNames[i] = f.name();
        const QString table = f.tableName();
        const TColumnInfo* col = nullptr;
        // Drivers name a column's table by its real name or by the statement's alias.
        if (table.isEmpty() || table.compare(d->baseTable, Qt::CaseInsensitive) == 0 ||
            (!alias.isEmpty() && table.compare(alias, Qt::CaseInsensitive) == 0))
            for (const TColumnInfo& c : info)
                if (c.name.compare(def.name, Qt::CaseInsensitive) == 0) col = &c;
        if (col) {
            def.type = TypeFromDeclared(*col);
            def.size = col->size;
            d->baseColumn[i] = true;
        } else {
            def.type = TypeFromMeta(f.metaType());
            def.size = f.length() > 0 && f.length() < 65535 && def.type == TFieldType::ftString ? int(f.length()) : 0;
        }
        defs.push_back(def);
    }
}

bool TZAbstractQuery::InternalFetch(int maxRows, std::vector<TRecordData>& out)
{
    if (!d->q) return false;
    for (int n = 0; n < maxRows; ++n) {
        if (!d->q->next()) {
            d->q->finish();  // releases the statement (and SQLite's read lock)
            return false;
        }
        TRecordData r;
        r.values.resize(d->columns);
        for (int i = 0; i < d->columns; ++i) r.values[i] = d->q->value(i);
        out.push_back(std::move(r));
    }
    return true;
}

void TZAbstractQuery::InternalClose() { d->q.reset(); }

int TZAbstractQuery::ExecSQL()
{
    if (!Connection) throw EDatabaseError(QStringLiteral("%1: No connection").arg(Name));
    if (!Connection->Connected()) Connection->Connect();
    const QString sql = SQL.Text();
    if (Connection->ReadOnly && SqlWrites(sql))
        throw EReadOnlyError(QStringLiteral("The database is open read-only"));
    QSqlQuery q(Connection->Handle());
    QStringList paramTexts;
    for (int i = 0; i < Params.Count(); ++i) paramTexts << ParamText(Params[i]);
    SqlMonitor::Trace(QStringLiteral("Execute"), sql, paramTexts);
    QString error;
    if (!RunStatement(q, Connection, sql, [this](const QString& n) {
            TParam* p = Params.FindParam(n);
            return p ? p->Value() : QVariant();
        }, &error))
        throw EDatabaseError(error, sql);
    rowsAffected_ = q.numRowsAffected();
    const QString kw = FirstKeyword(sql);
    // PostgreSQL's driver asks "SELECT lastval()" for this, which fails in a
    // session that has used no sequence yet and aborts an open transaction.
    lastInsertId_ = kw == QLatin1String("INSERT") ? q.lastInsertId() : QVariant();
    if (kw == QLatin1String("CREATE") || kw == QLatin1String("ALTER") || kw == QLatin1String("DROP") ||
        kw == QLatin1String("RENAME"))
        Connection->ClearColumnCache();
    return rowsAffected_;
}

// ---- writing ----

namespace {
struct WriteContext {
    TZConnection* c;
    QString table;
    QStringList tableColumns;
};
}  // namespace

void TZAbstractQuery::RereadRow(QVector<QVariant>& values, const QVariant& key, const QVector<QVariant>&)
{
    TField* keyField = FindField(KeyField);
    if (!keyField || IsNullValue(key)) return;
    // The query's own statement, narrowed to the row, keeps joined and computed
    // columns true; without a unique column set, the base table's row serves.
    bool unique = true;
    QSet<QString> seen;
    for (const QString& n : d->columnNames) {
        if (seen.contains(n.toLower())) unique = false;
        seen.insert(n.toLower());
    }
    auto apply = [&](QSqlQuery& q) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            if (TField* f = FindField(rec.fieldName(i)); f && f->FieldKind() == TFieldKind::fkData)
                values[f->FieldNo()] = q.value(i);
    };
    QString inner = SQL.Text().trimmed();
    while (inner.endsWith(QLatin1Char(';'))) inner.chop(1);
    const int orderBy = FindTopLevel(inner, QStringLiteral("ORDER"), true);
    if (orderBy > 0 && FindTopLevel(inner, QStringLiteral("LIMIT"), true) < 0) inner = inner.left(orderBy);
    if (unique && FindTopLevel(inner, QStringLiteral("LIMIT"), true) < 0 && !Connection->InTransaction()) {
        const QString sql = QStringLiteral("SELECT * FROM (%1) vanto_row WHERE vanto_row.%2 = :VANTO_KEY")
                                .arg(inner, Connection->QuoteIdentifier(keyField->FieldName()));
        QSqlQuery q(Connection->Handle());
        q.setForwardOnly(true);
        if (RunStatement(q, Connection, sql, [&](const QString& n) {
                if (n == QLatin1String("VANTO_KEY")) return key;
                TParam* p = Params.FindParam(n);
                return p ? p->Value() : QVariant();
            }, nullptr) && q.next()) {
            apply(q);
            return;
        }
    }
    const QString table = d->baseTable;
    if (table.isEmpty()) return;
    QSqlQuery q(Connection->Handle());
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = :VANTO_KEY")
                            .arg(Connection->QuoteIdentifier(table), Connection->QuoteIdentifier(keyField->FieldName()));
    if (RunStatement(q, Connection, sql, [&](const QString&) { return key; }, nullptr) && q.next()) apply(q);
}

// Values for the update object's parameters: ":OLD_X" is the stored value of
// field X, ":X" its new value; other names come from the query's parameters.
std::function<QVariant(const QString&)> TZAbstractQuery::UpdateValues(const QVector<QVariant>& oldValues,
                                                                      const QVector<QVariant>& values) const
{
    return [this, &oldValues, &values](const QString& n) -> QVariant {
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
    for (const QString& stmt : SplitStatements(sql.Text(), Connection->Kind())) {
        SqlMonitor::Trace(category, stmt);
        QString error;
        if (!RunStatement(q, Connection, stmt, valueOf, &error)) throw EDatabaseError(error, stmt);
    }
}

bool TZAbstractQuery::ApplyRefreshSql(QVector<QVariant>& values, const std::function<QVariant(const QString&)>& valueOf)
{
    if (!updateObject_ || updateObject_->RefreshSQL.IsEmpty()) return false;
    QSqlQuery r(Connection->Handle());
    if (!RunStatement(r, Connection, updateObject_->RefreshSQL.Text(), valueOf, nullptr) || !r.next()) return false;
    const QSqlRecord rec = r.record();
    for (int i = 0; i < rec.count(); ++i)
        if (TField* f = FindField(rec.fieldName(i)); f && f->FieldKind() == TFieldKind::fkData)
            values[f->FieldNo()] = r.value(i);
    return true;
}

bool TZAbstractQuery::InternalRefreshRow(QVector<QVariant>& values)
{
    if (updateObject_ && !updateObject_->RefreshSQL.IsEmpty()) return ApplyRefreshSql(values, UpdateValues(values, values));
    TField* keyField = FindField(KeyField);
    if (!keyField) return false;
    RereadRow(values, values.value(keyField->FieldNo()), {});
    return true;
}

void TZAbstractQuery::InternalInsert(QVector<QVariant>& values)
{
    TField* keyField = FindField(KeyField);
    QVariant key = keyField ? values.value(keyField->FieldNo()) : QVariant();
    const int kind = Connection->Kind();
    if (updateObject_ && !updateObject_->InsertSQL.IsEmpty()) {
        static const QVector<QVariant> noStoredValues;  // a new row has no ":OLD_" values
        const auto valueOf = UpdateValues(noStoredValues, values);
        QSqlQuery q(Connection->Handle());
        RunUpdateStatements(q, updateObject_->InsertSQL, QStringLiteral("Post"), valueOf);
        if (IsNullValue(key)) {
            key = q.lastInsertId();
            if (IsNullValue(key) && kind == 3) {
                QSqlQuery lv(Connection->Handle());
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
    QStringList names, markers;
    QVariantList vals;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        if (f->FieldKind() != TFieldKind::fkData || !d->baseColumn.value(f->FieldNo())) continue;
        const QVariant v = values.value(f->FieldNo());
        if (IsNullValue(v)) continue;  // leaves the column's default
        for (const TColumnInfo& c : cols)
            if (c.name.compare(f->FieldName(), Qt::CaseInsensitive) == 0) {
                names << Connection->QuoteIdentifier(c.name);
                markers << QStringLiteral(":P%1").arg(vals.size());
                vals << v;
            }
    }
    QString sql;
    if (names.isEmpty())
        sql = kind == 1 ? QStringLiteral("INSERT INTO %1 () VALUES ()").arg(Connection->QuoteIdentifier(table))
                        : QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Connection->QuoteIdentifier(table));
    else
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(Connection->QuoteIdentifier(table), names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    // The server numbers the key (PostgreSQL's sequence, Firebird's trigger) and says which.
    const bool returning = (kind == 3 || kind == 2) && keyField && IsNullValue(key);
    if (returning) sql += QStringLiteral(" RETURNING ") + Connection->QuoteIdentifier(keyField->FieldName());
    SqlMonitor::Trace(QStringLiteral("Post"), sql);
    QSqlQuery q(Connection->Handle());
    QString error;
    if (!RunStatement(q, Connection, sql, [&](const QString& n) { return vals.value(n.mid(1).toInt()); }, &error))
        throw EDatabaseError(error, sql);
    if (IsNullValue(key)) {
        if (returning && q.next()) key = q.value(0);
        else key = q.lastInsertId();
    }
    if (keyField && !IsNullValue(key)) values[keyField->FieldNo()] = key;
    RereadRow(values, key, {});
}

void TZAbstractQuery::InternalModify(const QVector<QVariant>& oldValues, QVector<QVariant>& values)
{
    TField* keyField = FindField(KeyField);
    if (updateObject_ && !updateObject_->ModifySQL.IsEmpty()) {
        const auto valueOf = UpdateValues(oldValues, values);
        QSqlQuery q(Connection->Handle());
        RunUpdateStatements(q, updateObject_->ModifySQL, QStringLiteral("Post"), valueOf);
        if (!ApplyRefreshSql(values, valueOf) && keyField) RereadRow(values, values.value(keyField->FieldNo()), {});
        return;
    }
    if (!keyField) throw EDatabaseError(QStringLiteral("%1: No key field %2 to write the row").arg(Name, KeyField));
    const QString table = d->baseTable;
    if (table.isEmpty()) throw EDatabaseError(QStringLiteral("%1: No table to write to").arg(Name));
    const QVector<TColumnInfo>& cols = Connection->TableColumnInfo(table);
    QStringList sets;
    QVariantList vals;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        if (f->FieldKind() != TFieldKind::fkData || !d->baseColumn.value(f->FieldNo())) continue;
        if (SameValue(oldValues.value(f->FieldNo()), values.value(f->FieldNo()))) continue;
        for (const TColumnInfo& c : cols)
            if (c.name.compare(f->FieldName(), Qt::CaseInsensitive) == 0) {
                sets << Connection->QuoteIdentifier(c.name) + QStringLiteral(" = :P%1").arg(vals.size());
                vals << values.value(f->FieldNo());
            }
    }
    if (sets.isEmpty()) return;
    const QVariant oldKey = oldValues.value(keyField->FieldNo());
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :KEY")
                            .arg(Connection->QuoteIdentifier(table), sets.join(QStringLiteral(", ")),
                                 Connection->QuoteIdentifier(keyField->FieldName()));
    SqlMonitor::Trace(QStringLiteral("Post"), sql);
    QSqlQuery q(Connection->Handle());
    QString error;
    if (!RunStatement(q, Connection, sql, [&](const QString& n) {
            return n == QLatin1String("KEY") ? oldKey : vals.value(n.mid(1).toInt());
        }, &error))
        throw EDatabaseError(error, sql);
    if (q.numRowsAffected() == 0)
        throw EDatabaseError(QStringLiteral("The row was changed or deleted by another user (%1 %2=%3)")
                                 .arg(table, keyField->FieldName(), oldKey.toString()),
                             sql);
    RereadRow(values, values.value(keyField->FieldNo()), {});
}

void TZAbstractQuery::InternalDelete(const QVector<QVariant>& values)
{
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
    QSqlQuery q(Connection->Handle());
    QString error;
    const QVariant key = values.value(keyField->FieldNo());
    if (!RunStatement(q, Connection, sql, [&](const QString&) { return key; }, &error)) throw EDatabaseError(error, sql);
}
