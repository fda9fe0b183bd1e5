// The query: its statement, parameters and fields, opening and closing it, ExecSQL.
#include "platform/db/Query.h"
#include "platform/db/Query_Internal.h"

namespace {
bool IsNumberType(int t)
{
    switch (t) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Bool:
        return true;
    default: return false;
    }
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

// Firebird reports an unquoted name in capitals ("BEZEICHNUNG", "MENGE"). The
// field takes the spelling the other kinds report: an alias as the select list
// writes it, a table's column as the schema spells it, a word of the select
// list, an alias or word elsewhere in the statement (a subquery's column),
// else a column name of any table of the schema.
class TFirebirdNameCase {
public:
    explicit TFirebirdNameCase(const QString& sql)
    {
        const int select = FindTopLevel(sql, QStringLiteral("SELECT"), false);
        const int from = FindTopLevel(sql, QStringLiteral("FROM"), false);
        static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_$]*"));
        bool afterAs = false;
        for (const TSqlToken& t : TokenizeSql(sql)) {
            if (t.kind != TSqlTokenKind::Code) {
                if (t.kind != TSqlTokenKind::Comment) afterAs = false;
                continue;
            }
            auto it = word.globalMatch(sql, t.start);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                if (m.capturedStart() >= t.start + t.length) break;
                const QString w = m.captured(0);
                const QString key = w.toUpper();
                const bool inList = select >= 0 && m.capturedStart() > select && (from < 0 || m.capturedStart() < from);
                if (afterAs) (inList ? listAliases_ : aliases_).insert(key, w);
                (inList ? listWords_ : words_).insert(key, w);
                afterAs = key == QLatin1String("AS");
            }
        }
    }

    QString Restore(const QString& reported, const QString& table) const
    {
        // A quoted name keeps the case it was given.
        if (reported != reported.toUpper()) return reported;
        if (const auto a = listAliases_.constFind(reported); a != listAliases_.cend()) return *a;
        if (!table.isEmpty())
            if (const QString known = KnownColumnName(table, reported); !known.isEmpty()) return known;
        for (const QHash<QString, QString>* names : {&listWords_, &aliases_, &words_})
            if (const auto w = names->constFind(reported); w != names->cend()) return *w;
        if (const QString known = KnownColumnName(QString(), reported); !known.isEmpty()) return known;
        return reported;
    }

private:
    // Upper-case name -> the first spelling; later ones do not replace it.
    struct TFirstSpelling : QHash<QString, QString> {
        void insert(const QString& key, const QString& value)
        {
            if (!contains(key)) QHash<QString, QString>::insert(key, value);
        }
    };
    TFirstSpelling listAliases_, listWords_, aliases_, words_;
};
}  // namespace

bool SameStoredValue(const QVariant& a, const QVariant& b)
{
    const bool na = IsNullValue(a), nb = IsNullValue(b);
    if (na || nb) return na == nb;
    const int ta = a.typeId(), tb = b.typeId();
    if (ta == QMetaType::QDateTime || tb == QMetaType::QDateTime || ta == QMetaType::QDate || tb == QMetaType::QDate) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        if (x.isValid() && y.isValid()) return x == y;
    }
    if (IsNumberType(ta) || IsNumberType(tb)) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        if (okA && okB) return x == y || std::abs(x - y) <= 1e-9 * std::max(std::abs(x), std::abs(y));
    }
    if (ta == QMetaType::QByteArray && tb == QMetaType::QByteArray) return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

bool IsChangeStampField(const QString& name)
{
    for (const char* n : {"AendDatum", "IDGUIDT", "IDGUID"})
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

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

TZAbstractQuery::TZAbstractQuery(const QString& name) : TDataSet(name), d(std::make_unique<Impl>())
{
    SQL.OnChange = [this](TStringList*) { SqlChanged(); };
}

TZAbstractQuery::~TZAbstractQuery()
{
    // Held rows are written if they still can be; a destructor cannot report a failure.
    try {
        FlushInserts();
    } catch (...) {
    }
    SQL.OnChange = nullptr;
    d->stmt = nullptr;
    d->GiveBack();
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

QString ParamText(const TParam* p)
{
    if (p->Secret) return p->Name() + QStringLiteral("=*****");
    QString v = p->IsNull() ? QStringLiteral("NULL") : p->Value().toString();
    if (v.size() > 200) v = v.left(200) + QStringLiteral("...");
    return p->Name() + QLatin1Char('=') + v;
}
}  // namespace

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

// An ordered plain SELECT whose first rows a LIMIT may stand for: no
// comments, locks, own limits or several statements.
static bool ReadableByFirstBlock(const QString& sql, int kind)
{
    static const QRegularExpression ruledOut(
        QStringLiteral("\\b(LIMIT|OFFSET|FETCH|FOR|LOCK|INTO|PROCEDURE|SQL_CALC_FOUND_ROWS)\\b|;"),
        QRegularExpression::CaseInsensitiveOption);
    const QVector<TSqlToken> tokens = TokenizeSql(sql, kind);
    bool first = true;
    for (const TSqlToken& t : tokens) {
        if (t.kind == TSqlTokenKind::Comment) return false;
        if (t.kind != TSqlTokenKind::Code) continue;
        const QStringView code = t.Text(sql);
        if (first) {
            if (!code.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive)) return false;
            first = false;
        }
        if (ruledOut.match(code.toString()).hasMatch()) return false;
    }
    return !first && FindTopLevelKeyword(sql, QStringLiteral("ORDER"), true, 1) >= 0;
}

bool TZAbstractQuery::WriteAllowed() const { return !(Connection && Connection->ReadOnly); }

void TZAbstractQuery::InternalOpen(QVector<FieldDef>& defs)
{
    if (!Connection) throw EDatabaseError(QStringLiteral("%1: No connection").arg(Name));
    if (!Connection->Connected()) Connection->Connect();
    const QString sql = SQL.Text();
    if (sql.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("%1: Empty SQL statement").arg(Name));
    if (Connection->ReadOnly && SqlWrites(sql))
        throw EReadOnlyError(QStringLiteral("The database is open read-only"));
    if (SqlMonitor::Active()) {
        QStringList paramTexts;
        for (int i = 0; i < Params.Count(); ++i) paramTexts << ParamText(Params[i]);
        SqlMonitor::Trace(QStringLiteral("Open"), sql, paramTexts);
    }
    Connection->WritePending();
    d->kept.reset();
    d->onFirstRow = false;
    d->ForgetFirstBlock();
    d->ForgetTextResult();
    d->unprepared = false;
    d->rereadSql.clear();  // the fields are made anew
    d->writeTable.clear();
    QString error;
    bool ok;
    const int kind = Connection->Kind();
    // The server drivers take a whole result at once: an ordered list opens
    // with its first block (one row more tells whether there are more), and
    // the whole statement runs with the same values when a row beyond it is
    // wanted. A list sorted or filtered here, or walked once to its end, is
    // read whole at once anyway, and so is one with parameters the connection
    // read beyond its block before: code that walks every row (a sum, an
    // export) would pay the statement twice each time.
    QString sent = sql;
    if ((kind == 1 || kind == 3) && SortedFields().isEmpty() && !Filtered() &&
        !UniDirectional() && !(Params.Count() > 0 && Connection->ReadPastFirstBlock(sql)) &&
        ReadableByFirstBlock(sql, kind)) {
        d->firstBlock = FetchBlockSize();
        sent = sql + QStringLiteral("\nLIMIT %1").arg(d->firstBlock + 1);
        d->wholeSql = sql;
        for (int i = 0; i < Params.Count(); ++i) d->wholeValues.insert(Params[i]->Name().toUpper(), Params[i]->Value());
    }
    // SQLite, and MariaDB for a statement with parameters: prepared once and
    // kept by the connection between opens. On MariaDB a fresh prepare would
    // cost a round trip and a close besides the execute; one without
    // parameters is a single plain query there.
    if (kind == 0 || (kind == 1 && Params.Count() > 0)) {
        std::unique_ptr<TKeptStatement> taken = Connection->TakeStatement(sent);
        d->kept.reset(static_cast<Kept*>(taken.release()));
        bool reused = d->kept != nullptr;
        for (;;) {
            if (!d->kept) {
                d->kept = std::make_unique<Kept>();
                d->kept->q = NewKeptQuery(Connection);
                d->kept->q->setForwardOnly(true);
                if (!d->kept->q->prepare(ParseSqlParams(sent, &d->kept->names, kind))) {
                    error = d->kept->q->lastError().text();
                    d->kept.reset();
                    throw EDatabaseError(error, sql);
                }
            }
            d->keptSql = sent;
            d->keptBy = Connection;
            d->keptByAlive = Connection->Alive();
            d->keptGeneration = Connection->Generation();
            d->q = std::move(d->kept->q);
            SqlMonitor::CountSent();
            if (kind == 0 && OpenSqliteDirect(defs)) return;
            for (int i = 0; i < d->kept->names.size(); ++i) {
                const TParam* p = Params.FindParam(d->kept->names[i]);
                d->q->bindValue(i, BindableValue(p ? p->Value() : QVariant(), kind));
            }
            ok = d->q->exec();
            // A column whose type another connection changed makes the kept
            // statement's first fetch fail: it is read here, so that the
            // statement can be prepared anew before anything is shown.
            bool fetchFailed = false;
            if (ok && reused && kind == 1 && d->q->isSelect()) {
                d->onFirstRow = d->q->next();
                fetchFailed = !d->onFirstRow && d->q->lastError().type() != QSqlError::NoError;
                ok = !fetchFailed;
            }
            if (ok) {
                d->kept->keep = !HoldsLargeValues(*d->q, kind);
                break;
            }
            error = d->q->lastError().text();
            if (!reused || kind != 1 || !(fetchFailed || ColumnsChangedSincePrepare(*d->q))) break;
            // Another connection changed the columns under the kept statement:
            // a read, so it is prepared anew and runs once more.
            reused = false;
            d->q.reset();
            d->kept.reset();
        }
    } else {
        d->q = std::make_unique<QSqlQuery>(Connection->Handle());
        // PostgreSQL keeps one pending forward-only result per connection; a second
        // statement would cut it off, so its results come whole from the client library.
        d->q->setForwardOnly(kind != 3);
        d->unprepared = kind == 1;
        ok = RunStatement(*d->q, Connection, sent, [this](const QString& n) {
            TParam* p = Params.FindParam(n);
            return p ? p->Value() : QVariant();
        }, &error);
    }
    if (!ok) {
        d->q.reset();
        d->kept.reset();
        d->ForgetFirstBlock();
        throw EDatabaseError(error, sql);
    }
    if (!d->q->isSelect()) {
        d->q.reset();
        d->kept.reset();
        throw EDatabaseError(QStringLiteral("%1: The statement returns no rows").arg(Name), sql);
    }
    d->stmt = nullptr;
    d->stepped = false;
    if (Connection->Kind() == 0) {
        const QVariant h = d->q->result()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0) d->stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
    }
    d->native = d->stmt != nullptr;
    const QSqlRecord rec = d->q->record();
    d->columns = rec.count();
    if (d->kept && d->stmt) {
        d->kept->stmt = d->stmt;
        d->kept->sqliteNames.clear();
        for (int i = 0; i < d->columns; ++i) d->kept->sqliteNames.emplace_back(sqlite3_column_name(d->stmt, i));
    }
    if (d->kept && !d->kept->defs.isEmpty() && d->kept->rec == rec) {
        // The same columns as last time: the same fields.
        defs = d->kept->defs;
        d->baseTable = d->kept->baseTable;
        d->baseColumn = d->kept->baseColumn;
        d->columnNames = d->kept->columnNames;
        d->FindIdColumn();
        return;
    }
    d->baseTable = BaseTable();
    QVector<TColumnInfo> info;
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z0-9_]+$"));
    // A catalogue view is no table of ours: its columns need no extra query.
    static const QRegularExpression catalogue(QStringLiteral("\\binformation_schema\\s*\\."),
                                              QRegularExpression::CaseInsensitiveOption);
    if (!d->baseTable.isEmpty() && ident.match(d->baseTable).hasMatch() && !catalogue.match(sql).hasMatch())
        info = Connection->TableColumnInfo(d->baseTable);
    const QString alias = BaseAlias(sql);
    d->baseColumn = QVector<bool>(d->columns, false);
    d->columnNames = QVector<QString>(d->columns);
    defs.clear();
    std::optional<TFirebirdNameCase> firebirdNames;
    if (Connection->Kind() == 2) firebirdNames.emplace(sql);
    for (int i = 0; i < d->columns; ++i) {
        const QSqlField f = rec.field(i);
        FieldDef def;
        def.name = firebirdNames ? firebirdNames->Restore(f.name(), f.tableName()) : f.name();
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
    d->FindIdColumn();
    if (d->kept) {
        d->kept->rec = rec;
        d->kept->defs = defs;
        d->kept->baseTable = d->baseTable;
        d->kept->baseColumn = d->baseColumn;
        d->kept->columnNames = d->columnNames;
    }
}

void TZAbstractQuery::InternalClose()
{
    FlushInserts();
    // Not after a reconnect: closing the database finalized the statement.
    if (d->stmt && d->keptBy && !d->keptByAlive.expired() && d->keptBy->Connected() &&
        d->keptBy->Generation() == d->keptGeneration)
        sqlite3_reset(d->stmt);
    d->stmt = nullptr;
    d->native = false;
    d->onFirstRow = false;
    d->ForgetFirstBlock();
    d->ForgetTextResult();
    d->unprepared = false;
    d->GiveBack();
}

int TZAbstractQuery::ExecSQL()
{
    if (!Connection) throw EDatabaseError(QStringLiteral("%1: No connection").arg(Name));
    if (!Connection->Connected()) Connection->Connect();
    const QString sql = SQL.Text();
    if (Connection->ReadOnly && SqlWrites(sql))
        throw EReadOnlyError(QStringLiteral("The database is open read-only"));
    QStringList paramTexts;
    for (int i = 0; i < Params.Count(); ++i) paramTexts << ParamText(Params[i]);
    SqlMonitor::Trace(QStringLiteral("Execute"), sql, paramTexts);
    QString error;
    const auto valueOf = [this](const QString& n) {
        TParam* p = Params.FindParam(n);
        return p ? p->Value() : QVariant();
    };
    // MariaDB keeps the statement prepared for the next run; the other kinds run it as before.
    std::optional<TWriteStatementRun> kept;
    std::optional<QSqlQuery> plain;
    if (Connection->Kind() == 1) {
        kept.emplace(Connection);
        if (!kept->Run(sql, valueOf, &error)) throw EDatabaseError(error, sql);
    } else {
        plain.emplace(Connection->Handle());
        if (!RunStatement(*plain, Connection, sql, valueOf, &error)) throw EDatabaseError(error, sql);
    }
    QSqlQuery& q = kept ? kept->Query() : *plain;
    rowsAffected_ = q.numRowsAffected();
    const QString kw = FirstKeyword(sql);
    // PostgreSQL's driver asks the server ("SELECT lastval()") for this: a
    // round trip for every insert, so it is asked only when a caller wants it.
    lastInsertId_ = QVariant();
    lastInsertAsked_ = kw == QLatin1String("INSERT") && Connection->Kind() == 3;
    if (kw == QLatin1String("INSERT") && !lastInsertAsked_) lastInsertId_ = q.lastInsertId();
    if (kw == QLatin1String("CREATE") || kw == QLatin1String("ALTER") || kw == QLatin1String("DROP") ||
        kw == QLatin1String("RENAME"))
        Connection->ClearColumnCache();
    return rowsAffected_;
}

QVariant TZAbstractQuery::LastInsertId()
{
    if (!lastInsertAsked_) return lastInsertId_;
    lastInsertAsked_ = false;
    if (!Connection || !Connection->Connected()) return lastInsertId_;
    // lastval() fails in a session that has used no sequence yet, which would
    // abort an open transaction: there it is asked behind a savepoint.
    const bool guarded = Connection->InTransaction();
    QSqlQuery q(Connection->Handle());
    if (guarded) q.exec(QStringLiteral("SAVEPOINT vanto_lastval"));
    SqlMonitor::CountSent();
    const bool ok = q.exec(QStringLiteral("SELECT lastval()")) && q.next();
    if (ok) lastInsertId_ = q.value(0);
    if (guarded)
        q.exec(ok ? QStringLiteral("RELEASE SAVEPOINT vanto_lastval") : QStringLiteral("ROLLBACK TO SAVEPOINT vanto_lastval"));
    return lastInsertId_;
}
