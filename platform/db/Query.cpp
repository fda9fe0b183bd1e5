#include "platform/db/Query.h"
#include "platform/db/DateTimeText.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/MariaDbStatement.h"
#include "platform/db/PostgresResult.h"
#include "platform/db/SqlMonitor.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/UpdateSQL.h"

#include <QDataStream>
#include <QIODevice>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <sqlite3.h>

namespace {
bool IsNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }
QVariant SqliteColumnValue(sqlite3_stmt* st, int i);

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
        QString text, column, param;
    };
    QVector<Item> items;
};

bool SplitModifySet(const QString& stmt, int kind, TModifySet& out)
{
    const int set = FindTopLevelKeyword(stmt, QStringLiteral("SET"), false, kind);
    if (set < 0) return false;
    int where = FindTopLevelKeyword(stmt, QStringLiteral("WHERE"), false, kind);
    if (where < 0) where = int(stmt.size());
    if (where < set) return false;
    out.head = stmt.left(set + 3);
    out.tail = stmt.mid(where);
    const QString list = stmt.mid(set + 3, where - set - 3);
    static const QRegularExpression assign(
        QStringLiteral("^\\s*[`\"\\[]?([A-Za-z0-9_]+)[`\"\\]]?\\s*=\\s*:([A-Za-z0-9_]+)\\s*$"));
    int depth = 0, from = 0;
    QChar quote;
    for (int i = 0; i <= list.size(); ++i) {
        const QChar c = i < list.size() ? list.at(i) : QChar(u',');
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (i < list.size() && (c == u'\'' || c == u'"' || c == u'`')) quote = c;
        else if (c == u'[') quote = QChar(u']');
        else if (c == u'(') ++depth;
        else if (c == u')') --depth;
        else if (c == u',' && depth == 0) {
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


// An SQLite statement prepared once, with the columns its last open described.
struct TZAbstractQuery::Kept : TKeptStatement {
    std::unique_ptr<QSqlQuery> q;
    QStringList names;  // the parameter of each marker
    QSqlRecord rec;  // the columns as the driver described them
    QVector<FieldDef> defs;
    QString baseTable;
    QVector<bool> baseColumn;
    QVector<QString> columnNames;
    // SQLite's statement under q once it has run through Qt, and the column
    // names it had then: later opens bind and step it directly.
    sqlite3_stmt* stmt = nullptr;
    std::vector<QByteArray> sqliteNames;
    bool keep = true;  // false: let go after this open (see HoldsLargeValues)
};

struct TZAbstractQuery::Impl {
    std::unique_ptr<Kept> kept;  // the statement, while it is open
    QString keptSql;
    TZConnection* keptBy = nullptr;  // the connection it goes back to
    std::weak_ptr<void> keptByAlive;
    quint64 keptGeneration = 0;
    void GiveBack()
    {
        if (kept && kept->keep && q && keptBy && !keptByAlive.expired() && keptBy->Connected()) {
            q->finish();
            kept->q = std::move(q);
            keptBy->KeepStatement(keptSql, std::move(kept), keptGeneration);
        }
        kept.reset();
        q.reset();
    }
    std::unique_ptr<QSqlQuery> q;
    // SQLite's own statement under q: its rows are read and encoded directly.
    sqlite3_stmt* stmt = nullptr;
    bool native = false;  // rows come from stmt, not through q
    bool stepped = false;  // the statement has moved past the row the open stood on
    bool onFirstRow = false;  // q stands on the first row, not handed out yet
    // The server drivers take a whole result at once: an ordered list is
    // opened with its first block only, and its whole statement runs when a
    // row beyond that block is wanted.
    QString wholeSql;  // set while q holds the first block only
    int firstBlock = 0;
    std::vector<QByteArray> shownRows;  // the block's rows as handed out (FirstBlockRowKey)
    QHash<QByteArray, int> notSkipped;  // of those, the ones the whole read has not passed yet
    int idColumn = -1;  // the list's ID column, which tells its rows apart
    QHash<QString, QVariant> wholeValues;  // the values the block was read with, by upper-case name
    void ForgetFirstBlock()
    {
        wholeSql.clear();
        shownRows.clear();
        notSkipped.clear();
        wholeValues.clear();
    }
    void FindIdColumn()
    {
        idColumn = -1;
        for (int i = 0; i < columnNames.size() && idColumn < 0; ++i)
            if (columnNames[i].compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) idColumn = i;
    }
    // A MariaDB result of a statement run without parameters: once no row of
    // a block is left to pass over, its rows are read from the client
    // library's buffer (MariaDbNextRow) in the form the list keeps them.
    bool unprepared = false;
    bool textChecked = false;  // the columns were looked at
    MariaDbResult* textResult = nullptr;  // null: read through Qt
    std::vector<char> textForm;  // per column: 'i', 'f', 't', 'd' (date-time) or 'D' (date)
    void ForgetTextResult()
    {
        textResult = nullptr;
        textChecked = false;
        cellsChecked = false;
        pgResult = nullptr;
        pgChecked = false;
    }
    // A PostgreSQL result, held whole by Qt's driver: its rows are read from
    // the client library's buffer (PostgresRow) in the form the list keeps them.
    bool pgChecked = false;  // the columns were looked at
    PostgresResult* pgResult = nullptr;  // null: read through Qt
    std::vector<char> pgForm;  // per column: 'i', 'f', 't' or 'v' (the query's value)
    std::vector<TPostgresCell> pgCells;
    // A MariaDB statement with parameters: its rows are read from the
    // library's buffers (MariaDbCurrentRow) in the form the list keeps them.
    bool cellsChecked = false;  // the columns were looked at
    bool cellsReady = false;
    std::vector<char> cellForm;  // per column: 'i', 'u' (unsigned 64 bits), 'f', 't', 'b' (bytes) or 'v' (the query's value)
    std::vector<TMariaDbCell> cells;
    int columns = 0;
    QString baseTable;  // resolved at open
    QVector<bool> baseColumn;  // per column: belongs to the base table
    QVector<QString> columnNames;
    // The re-read of a row after a write: its statement and the field of each column (-1 none).
    QString rereadSql;
    QVector<int> rereadField;
    // The base table's column each field writes, by field number (-1 none), worked out once per open.
    QVector<int> writeColumn;
    QString writeTable;
    const TColumnInfo* writeColumnsOf = nullptr;
    qsizetype writeColumnCount = 0;
    // The last generated insert: its columns and its text.
    QVector<int> insertColumns;
    QString insertSql;
    // Rows held back by DeferInserts, all of one table and column list.
    bool deferInserts = false;
    struct Held {
        QString table;
        QStringList columns;
        QVariantList values;  // row after row
        QList<qint64> serials;
    } held;
    // The statement of the last block written, for its table, columns and row count.
    QString blockSql, blockTable;
    QStringList blockColumns;
    int blockRows = 0;
    TZConnection* returningOf = nullptr;  // the connection the answer below is for
    bool returning = false;
    const QVector<int>& WriteColumns(TDataSet* ds, const QString& table, const QVector<TColumnInfo>& cols, int valueCount)
    {
        if (writeTable != table || writeColumnsOf != cols.constData() || writeColumnCount != cols.size() ||
            writeColumn.size() != valueCount) {
            writeColumn = QVector<int>(valueCount, -1);
            for (int i = 0; i < ds->FieldCount(); ++i) {
                TField* f = ds->Fields(i);
                if (f->FieldKind() != TFieldKind::fkData || !baseColumn.value(f->FieldNo()) || f->FieldNo() >= valueCount)
                    continue;
                for (int c = 0; c < cols.size(); ++c)
                    if (cols[c].name.compare(f->FieldName(), Qt::CaseInsensitive) == 0) {
                        writeColumn[f->FieldNo()] = c;
                        break;
                    }
            }
            writeTable = table;
            writeColumnsOf = cols.constData();
            writeColumnCount = cols.size();
            insertSql.clear();
        }
        return writeColumn;
    }
};

// Rows of one block of held inserts: up to 500, and never more markers than
// MariaDB and PostgreSQL take in one statement (65,535).
static int HeldBlockRows(int columns)
{
    return std::clamp(65535 / std::max(columns, 1), 1, 500);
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
    c->WritePending();
    QStringList names;
    const int kind = c->Kind();
    bool ok;
    SqlMonitor::CountSent();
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

// Qt's MariaDB driver keeps a buffer as large as the largest value a binary
// column held in the last result: a statement of its that read pictures is
// not kept. Ours let go of theirs (a JSON column counts as binary there).
static bool HoldsLargeValues(const QSqlQuery& q, int kind)
{
    if (kind != 1 || !q.isSelect() || IsOwnMariaDbQuery(q)) return false;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        if (rec.field(i).metaType().id() == QMetaType::QByteArray) return true;
    return false;
}

// MariaDB refuses a kept statement whose result columns another connection
// changed (an ALTER TABLE) since it was prepared; nothing was read.
static bool ColumnsChangedSincePrepare(const QSqlQuery& q)
{
    return q.lastError().nativeErrorCode() == QLatin1String("2057");  // CR_NEW_STMT_METADATA
}

// A statement to keep: on MariaDB its runs go past Qt's driver, one round trip each.
static std::unique_ptr<QSqlQuery> NewKeptQuery(TZConnection* c)
{
    if (c->Kind() == 1)
        if (auto q = NewMariaDbQuery(c->Handle())) return q;
    return std::make_unique<QSqlQuery>(c->Handle());
}

namespace {
// A write statement kept by the connection, with the parameter of each marker.
struct TKeptWriteStatement : TKeptStatement {
    std::unique_ptr<QSqlQuery> q;
    QStringList names;
    bool keep = true;
};

// One statement of the write path (insert, update, delete, the re-read of a
// row), and on MariaDB of ExecSQL. It is prepared once per connection and
// kept for the next run of the same text: on SQLite a bulk of posts would
// otherwise parse each statement anew, on MariaDB each run would cost a
// prepare and a close on the server besides the execute. It is reset when
// given back, so no read stays open behind it. Other kinds, and MariaDB
// statements without parameters (one plain query), run unprepared.
class TWriteStatementRun {
public:
    // everyServer: PostgreSQL keeps it prepared too (Qt's own prepared statement).
    explicit TWriteStatementRun(TZConnection* c, bool everyServer = false) : c_(c), everyServer_(everyServer) {}
    ~TWriteStatementRun() { GiveBack(); }
    TWriteStatementRun(const TWriteStatementRun&) = delete;
    TWriteStatementRun& operator=(const TWriteStatementRun&) = delete;

    bool Run(const QString& sql, const std::function<QVariant(const QString&)>& valueOf, QString* error)
    {
        GiveBack();
        c_->WritePending();
        const int kind = c_->Kind();
        if (kind != 0 && kind != 1 && !(kind == 3 && everyServer_)) return RunUnprepared(sql, valueOf, error);
        // Marked apart from the datasets' kept statements, which share the connection's store.
        key_ = QLatin1Char('\x01') + sql;
        generation_ = c_->Generation();
        std::unique_ptr<TKeptStatement> taken = c_->TakeStatement(key_);
        kept_.reset(static_cast<TKeptWriteStatement*>(taken.release()));
        bool reused = kept_ != nullptr;
        for (;;) {
            if (!kept_) {
                QStringList names;
                const QString text = ParseSqlParams(sql, &names, kind);
                if (kind == 1 && names.isEmpty()) return RunUnprepared(sql, valueOf, error);
                auto fresh = std::make_unique<TKeptWriteStatement>();
                fresh->q = NewKeptQuery(c_);
                fresh->q->setForwardOnly(true);
                fresh->names = names;
                if (!fresh->q->prepare(text)) {
                    if (error) *error = fresh->q->lastError().text();
                    q_ = std::move(fresh->q);
                    return false;
                }
                kept_ = std::move(fresh);
            }
            q_ = std::move(kept_->q);
            for (int i = 0; i < kept_->names.size(); ++i) q_->bindValue(i, BindableValue(valueOf(kept_->names[i]), kind));
            SqlMonitor::CountSent();
            if (q_->exec()) {
                kept_->keep = !HoldsLargeValues(*q_, kind);
                return true;
            }
            kept_.reset();  // a failed statement is not kept: after a lost connection it is gone on the server
            if (!reused || !ColumnsChangedSincePrepare(*q_)) break;
            reused = false;  // a re-read whose columns changed: prepared anew, it runs once more
        }
        if (error) *error = q_->lastError().text();
        return false;
    }
    QSqlQuery& Query() { return *q_; }
    // A statement not run again soon is let go after this run.
    void DontKeep()
    {
        if (kept_) kept_->keep = false;
    }

private:
    bool RunUnprepared(const QString& sql, const std::function<QVariant(const QString&)>& valueOf, QString* error)
    {
        q_ = std::make_unique<QSqlQuery>(c_->Handle());
        return RunStatement(*q_, c_, sql, valueOf, error);
    }
    void GiveBack()
    {
        if (kept_ && kept_->keep && q_ && c_->Connected()) {
            q_->finish();
            kept_->q = std::move(q_);
            c_->KeepStatement(key_, std::move(kept_), generation_);
        }
        kept_.reset();
        q_.reset();
    }
    TZConnection* c_;
    bool everyServer_;
    std::unique_ptr<TKeptWriteStatement> kept_;
    std::unique_ptr<QSqlQuery> q_;
    QString key_;
    quint64 generation_ = 0;
};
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

// The key of a row by its ID. A stream of values (below) begins with a zero
// byte, its first value's type, never with "I".
static QByteArray FirstBlockIdKey(const QByteArray& id) { return QByteArrayLiteral("I") + id; }

// A row as one comparable key: its ID where the list has one (a row another
// workstation changed is still the row shown), else all its values.
static QByteArray FirstBlockRowKey(const QVector<QVariant>& values, int idColumn)
{
    if (idColumn >= 0 && idColumn < values.size() && !values[idColumn].isNull())
        return FirstBlockIdKey(values[idColumn].toString().toUtf8());
    QByteArray key;
    QDataStream s(&key, QIODevice::WriteOnly);
    for (const QVariant& v : values) s << v;
    return key;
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

namespace {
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
    // The field of each column, looked up once per statement while the fields stay.
    auto apply = [&](QSqlQuery& q, const QString& sql) {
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
        for (const QString& n : d->columnNames) {
            if (seen.contains(n.toLower())) unique = false;
            seen.insert(n.toLower());
        }
        QString inner = SQL.Text().trimmed();
        while (inner.endsWith(QLatin1Char(';'))) inner.chop(1);
        const int orderBy = FindTopLevel(inner, QStringLiteral("ORDER"), true);
        if (orderBy > 0 && FindTopLevel(inner, QStringLiteral("LIMIT"), true) < 0) inner = inner.left(orderBy);
        if (unique && FindTopLevel(inner, QStringLiteral("LIMIT"), true) < 0) {
            const QString sql = QStringLiteral("SELECT * FROM (%1) vanto_row WHERE vanto_row.%2 = :VANTO_KEY")
                                    .arg(inner, Connection->QuoteIdentifier(keyField->FieldName()));
            TWriteStatementRun run(Connection);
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

// Firebird's trigger numbers the new row and tells its key only through
// RETURNING: the update object's INSERT gets one unless it has its own.
QVariant TZAbstractQuery::InsertReturningKey(const TStringList& sql, const std::function<QVariant(const QString&)>& valueOf)
{
    const QString keyName = Connection->QuoteIdentifier(KeyField);
    QVariant key;
    for (QString stmt : SplitStatements(sql.Text(), Connection->Kind())) {
        const bool insert = FirstKeyword(stmt) == QLatin1String("INSERT") && FindTopLevel(stmt, QStringLiteral("RETURNING"), false) < 0;
        if (insert) {
            while (stmt.endsWith(QLatin1Char(';')) || stmt.endsWith(QLatin1Char(' ')) || stmt.endsWith(QLatin1Char('\n'))) stmt.chop(1);
            stmt += QStringLiteral(" RETURNING ") + keyName;
        }
        SqlMonitor::Trace(QStringLiteral("Post"), stmt);
        QSqlQuery q(Connection->Handle());
        QString error;
        if (!RunStatement(q, Connection, stmt, valueOf, &error)) throw EDatabaseError(error, stmt);
        if (insert && IsNullValue(key) && q.next()) key = q.value(0);
    }
    return key;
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
    // The rest of a list read in blocks is taken before its own write, which it would show twice.
    if (!d->wholeSql.isEmpty()) ReadWholeResult();
    TField* keyField = FindField(KeyField);
    QVariant key = keyField ? values.value(keyField->FieldNo()) : QVariant();
    const int kind = Connection->Kind();
    if (updateObject_ && !updateObject_->InsertSQL.IsEmpty()) {
        static const QVector<QVariant> noStoredValues;  // a new row has no ":OLD_" values
        const auto valueOf = UpdateValues(noStoredValues, values);
        QSqlQuery q(Connection->Handle());
        if (kind == 2 && keyField && IsNullValue(key)) key = InsertReturningKey(updateObject_->InsertSQL, valueOf);
        else RunUpdateStatements(q, updateObject_->InsertSQL, QStringLiteral("Post"), valueOf);
        if (IsNullValue(key)) {
            key = q.lastInsertId();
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
        used << c;
        vals << v;
    }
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
            Connection->SetPendingWrites([this] { FlushInserts(); }, [this] { d->held = Impl::Held(); });
        }
        d->held.values += vals;
        d->held.serials << CurrentSerial();
        return;
    }
    // The server numbers the key (PostgreSQL's sequence, Firebird's trigger) and says which.
    const bool returning = (kind == 3 || kind == 2) && keyField && IsNullValue(key);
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
        TWriteStatementRun run(Connection);
        QString error;
        if (!run.Run(sql, [&](const QString& n) { return vals.value(n.mid(1).toInt()); }, &error))
            throw EDatabaseError(error, sql);
        QSqlQuery& q = run.Query();
        if (IsNullValue(key)) {
            if (returning && q.next()) key = q.value(0);
            else key = q.lastInsertId();
        }
    }
    if (keyField && !IsNullValue(key)) values[keyField->FieldNo()] = key;
    RereadRow(values, key, {});
}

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
    if (std::exchange(overwriteChanged_, false) || !CheckChangedElsewhere) return;
    TField* keyField = FindField(KeyField);
    if (!keyField || table.isEmpty()) return;
    QVector<TWrittenField> checked;
    QStringList columns;
    const QVector<TColumnInfo>& stored_columns = Connection->TableColumnInfo(table);
    for (const TWrittenField& w : written) {
        if (IsChangeStampField(w.field->FieldName())) continue;
        // As the server spells it (PostgreSQL keeps unquoted names in lower case).
        for (const TColumnInfo& c : stored_columns)
            if (c.name.compare(w.column, Qt::CaseInsensitive) == 0) {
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
    if (kind == 1 || kind == 3) sql += QStringLiteral(" FOR UPDATE");
    else if (kind == 2) sql += QStringLiteral(" WITH LOCK");
    TZReadOnlyQuery stored(Name + QStringLiteral("_stored"));
    stored.Connection = Connection;
    stored.CheckChangedElsewhere = false;
    stored.SQL.SetText(sql);
    stored.ParamByName(QStringLiteral("KEY"))->SetValue(oldValues.value(keyField->FieldNo()));
    stored.Open();
    if (stored.IsEmpty()) return;  // gone: the write below tells so
    QStringList clashes, labels;
    for (int i = 0; i < checked.size(); ++i) {
        const int no = checked[i].field->FieldNo();
        const QVariant now = stored.Fields(i)->Value();
        if (SameStoredValue(now, oldValues.value(no)) || SameStoredValue(now, values.value(no))) continue;
        clashes << checked[i].field->FieldName();
        labels << checked[i].field->DisplayLabel();
    }
    if (clashes.isEmpty()) return;
    const qint64 key = oldValues.value(keyField->FieldNo()).toLongLong();
    QString name;
    if (TField* n = NameField.isEmpty() ? nullptr : FindField(NameField))
        if (n->FieldKind() == TFieldKind::fkData) {
            const QVariant seen = oldValues.value(n->FieldNo());
            name = (IsNullValue(seen) ? values.value(n->FieldNo()) : seen).toString().trimmed();
        }
    throw ERowChangedError(QStringLiteral("The row was changed by another user since it was read (%1 %2=%3: %4)")
                               .arg(table, keyField->FieldName())
                               .arg(key)
                               .arg(clashes.join(QStringLiteral(", "))),
                           sql, table, key, name, labels);
}

void TZAbstractQuery::DeferInserts(bool on)
{
    if (!on) FlushInserts();
    d->deferInserts = on;
}

bool TZAbstractQuery::ServerReturnsInsertedRows()
{
    const int kind = Connection->Kind();
    if (kind == 3) return true;
    if (kind != 1) return false;
    if (d->returningOf != Connection) {
        // "10.11.6-MariaDB-0+deb12u1"; MySQL has no INSERT ... RETURNING.
        d->returning = false;
        d->returningOf = Connection;
        QSqlQuery q(Connection->Handle());
        SqlMonitor::CountSent();
        if (q.exec(QStringLiteral("SELECT VERSION()")) && q.next()) {
            const QString v = q.value(0).toString();
            const int major = v.section(QLatin1Char('.'), 0, 0).toInt(), minor = v.section(QLatin1Char('.'), 1, 1).toInt();
            d->returning = v.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) && (major > 10 || (major == 10 && minor >= 5));
        }
    }
    return d->returning;
}

void TZAbstractQuery::FlushInserts()
{
    if (d->held.serials.isEmpty()) return;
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
    if (SqlMonitor::Active())
        SqlMonitor::Trace(QStringLiteral("Post"), QStringLiteral("INSERT INTO %1 (%2) VALUES (...) x %3 RETURNING *")
                                                      .arg(held.table, held.columns.join(QStringLiteral(", ")))
                                                      .arg(rows));
    TWriteStatementRun run(Connection, true);
    QString error;
    if (!run.Run(sql, [&](const QString& marker) { return held.values.value(QStringView(marker).mid(1).toInt()); }, &error))
        throw EDatabaseError(error, sql.left(500));
    if (rows < HeldBlockRows(n)) run.DontKeep();
    QSqlQuery& q = run.Query();
    // The rows come back in the order of the values: each gets its key and defaults.
    const QSqlRecord rec = q.record();
    QVector<int> fieldOf;
    for (int i = 0; i < rec.count(); ++i) {
        TField* f = FindField(rec.fieldName(i));
        fieldOf << (f && f->FieldKind() == TFieldKind::fkData ? f->FieldNo() : -1);
    }
    for (int r = 0; r < rows && q.next(); ++r)
        ChangeStoredRow(held.serials[r], [&](QVector<QVariant>& values) {
            for (int i = 0; i < fieldOf.size(); ++i)
                if (fieldOf[i] >= 0 && fieldOf[i] < values.size()) values[fieldOf[i]] = q.value(i);
        });
}

void TZAbstractQuery::InternalModify(const QVector<QVariant>& oldValues, QVector<QVariant>& values)
{
    if (!d->wholeSql.isEmpty()) ReadWholeResult();
    TTransactionGuard tx(Connection);  // the check and the write see the same row
    ModifyRow(oldValues, values, tx);
}

// Commits before the row is read back: outside a transaction the reading
// takes the query's own statement, which keeps computed columns true.
void TZAbstractQuery::ModifyRow(const QVector<QVariant>& oldValues, QVector<QVariant>& values, TTransactionGuard& tx)
{
    TField* keyField = FindField(KeyField);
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
            if (FirstKeyword(stmt) != QLatin1String("UPDATE") || !SplitModifySet(stmt, kind, set)) {
                statements << stmt;
                continue;
            }
            QStringList kept;
            for (const TModifySet::Item& item : set.items) {
                TField* f = item.param.isEmpty() || item.param.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)
                                ? nullptr
                                : FindField(item.param);
                if (f && f->FieldKind() == TFieldKind::fkData && !changed(f)) continue;
                kept << item.text;
                if (f && f->FieldKind() == TFieldKind::fkData) written << TWrittenField{f, item.column};
            }
            if (!kept.isEmpty()) statements << set.head + QLatin1Char('\n') + kept.join(QStringLiteral(",\n")) + QLatin1Char('\n') + set.tail;
        }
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
        sets << Connection->QuoteIdentifier(cols[c].name) + QStringLiteral(" = :P%1").arg(vals.size());
        vals << values.value(f->FieldNo());
        written << TWrittenField{f, cols[c].name};
    }
    if (sets.isEmpty()) {
        tx.Commit();
        return;
    }
    CheckNotChangedElsewhere(oldValues, values, table, written);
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
    if (affected == 0)
        throw EDatabaseError(QStringLiteral("The row was changed or deleted by another user (%1 %2=%3)")
                                 .arg(table, keyField->FieldName(), oldKey.toString()),
                             sql);
    tx.Commit();
    RereadRow(values, values.value(keyField->FieldNo()), {});
}

void TZAbstractQuery::InternalDelete(const QVector<QVariant>& values)
{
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
    if (!run.Run(sql, [&](const QString&) { return key; }, &error)) throw EDatabaseError(error, sql);
}
