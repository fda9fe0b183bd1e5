// What the query's files share: its kept statements, its state while open, the statement runner.
#pragma once

#include "platform/db/Query.h"
#include "platform/db/DateTimeText.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/MariaDbStatement.h"
#include "platform/db/NullValue.h"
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
// Skips blanks and comments; returns the first keyword in upper case.
inline QString FirstKeyword(const QString& sql)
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

inline int FindTopLevel(const QString& sql, const QString& word, bool last, int kind = -1)
{
    return FindTopLevelKeyword(sql, word, last, kind);
}

inline QVariant BindableValue(const QVariant& v, int kind)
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

// Prepares and runs a statement with named values; PostgreSQL gets the
// driver's own literal formatting, as its prepared EXECUTE would do.
inline bool RunStatement(QSqlQuery& q, TZConnection* c, const QString& sql,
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
inline bool HoldsLargeValues(const QSqlQuery& q, int kind)
{
    if (kind != 1 || !q.isSelect() || IsOwnMariaDbQuery(q)) return false;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        if (rec.field(i).metaType().id() == QMetaType::QByteArray) return true;
    return false;
}

// MariaDB refuses a kept statement whose result columns another connection
// changed (an ALTER TABLE) since it was prepared; nothing was read.
inline bool ColumnsChangedSincePrepare(const QSqlQuery& q)
{
    return q.lastError().nativeErrorCode() == QLatin1String("2057");  // CR_NEW_STMT_METADATA
}

// A statement to keep: on MariaDB its runs go past Qt's driver, one round trip each.
inline std::unique_ptr<QSqlQuery> NewKeptQuery(TZConnection* c)
{
    if (c->Kind() == 1)
        if (auto q = NewMariaDbQuery(c->Handle())) return q;
    return std::make_unique<QSqlQuery>(c->Handle());
}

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

// The key of a row by its ID. A stream of values (below) begins with a zero
// byte, its first value's type, never with "I".
inline QByteArray FirstBlockIdKey(const QByteArray& id) { return QByteArrayLiteral("I") + id; }

// A row as one comparable key: its ID where the list has one (a row another
// workstation changed is still the row shown), else all its values.
inline QByteArray FirstBlockRowKey(const QVector<QVariant>& values, int idColumn)
{
    if (idColumn >= 0 && idColumn < values.size() && !values[idColumn].isNull())
        return FirstBlockIdKey(values[idColumn].toString().toUtf8());
    QByteArray key;
    QDataStream s(&key, QIODevice::WriteOnly);
    for (const QVariant& v : values) s << v;
    return key;
}
}  // namespace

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
