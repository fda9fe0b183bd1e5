/*
 * Runs prepared statements on the MariaDB client handle that Qt's driver has already opened, as a
 * QSqlResult of its own behind an ordinary QSqlQuery. A query prepares its statement, binds the
 * values, executes, stores the whole result on the client and then fetches rows into buffers that
 * it keeps from row to row. Each such result is registered under its client handle, so that
 * CloseMariaDbStatements can close the statements before the connection goes; it must therefore
 * run while the connection is still open. Apart from this, a socket wait can be installed that
 * asks briefly before it sleeps, and the last functions read rows directly from a stored result of
 * Qt's driver.
 */
#include "platform/db/MariaDbStatement.h"

#include "platform/core/Exceptions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <mysql.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// Null for a closed or invalid connection and for a driver with another kind of handle. The
// callers take null as "not MariaDB" and leave the connection alone.
MYSQL* MariaDbHandleOf(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver()) return nullptr;
    const QVariant h = db.driver()->handle();
    // Qt 6 names the type as the compiler does, through the typedef.
    if (!h.isValid() || (qstrcmp(h.typeName(), "MYSQL*") != 0 && qstrcmp(h.typeName(), "st_mysql*") != 0)) return nullptr;
    // The QVariant holds the pointer itself, so its data is read as a pointer to a MYSQL*; the
    // name test above is what makes this cast valid.
    return *static_cast<MYSQL* const*>(h.constData());
}

// Qt's driver words its errors in its own translation context, so a German
// program shows them as before.
QString MariaDbDriverText(const char* what)
{
    return QStringLiteral("QMYSQL: ") + QCoreApplication::translate("QMYSQLResult", what);
}

// The value type of a result column, as Qt's driver maps it.
QMetaType MariaDbColumnType(const MYSQL_FIELD& f)
{
    const bool isUnsigned = f.flags & UNSIGNED_FLAG;
    switch (f.type) {
    case MYSQL_TYPE_TINY: return QMetaType(isUnsigned ? QMetaType::UChar : QMetaType::Char);
    case MYSQL_TYPE_SHORT: return QMetaType(isUnsigned ? QMetaType::UShort : QMetaType::Short);
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24: return QMetaType(isUnsigned ? QMetaType::UInt : QMetaType::Int);
    case MYSQL_TYPE_YEAR: return QMetaType(QMetaType::Int);
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_LONGLONG: return QMetaType(isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong);
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    // Only the declared type is double: the value is fetched as text, and data() decides how to
    // convert it.
    case MYSQL_TYPE_NEWDECIMAL: return QMetaType(QMetaType::Double);
    case MYSQL_TYPE_DATE: return QMetaType(QMetaType::QDate);
    case MYSQL_TYPE_TIME: return QMetaType(QMetaType::QString);  // may pass 24 hours
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return QMetaType(QMetaType::QDateTime);
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
    // The binary flag alone separates bytes from text here, since both come with the same column
    // types.
    case MYSQL_TYPE_JSON: return QMetaType((f.flags & BINARY_FLAG) ? QMetaType::QByteArray : QMetaType::QString);
    default: return QMetaType(QMetaType::QString);
    }
}

// Decides whether a column lives in the integer slot or in the byte buffer. BindColumns, RebindAll
// and fetch all ask it, so they agree on the storage; a type added here also needs its case in
// data().
bool MariaDbIsInteger(int typeId)
{
    switch (typeId) {
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// One bound parameter with the storage the client library reads from.
struct MariaDbParam {
    // Keeps the text or bytes alive while the bind points into them.
    QByteArray bytes;
    MYSQL_TIME time{};
    long long integer = 0;
    double real = 0;
    my_bool isNull = 0;
    // The client library reads the byte count through a pointer to this, so it must be set for
    // texts and bytes.
    unsigned long length = 0;
};

// Binds a value in the form Qt's driver sends it.
void BindMariaDbParam(const QVariant& v, MariaDbParam& s, MYSQL_BIND& b)
{
    // The bind is left pointing into s, so s must neither move nor be destroyed before the
    // statement has been executed. Clearing it first gives the members not set below their neutral
    // values.
    std::memset(&b, 0, sizeof b);
    b.is_null = &s.isNull;
    b.length = &s.length;
    // An invalid QVariant and a typed but null one are both sent as SQL NULL.
    if (!v.isValid() || v.isNull()) {
        s.isNull = 1;
        b.buffer_type = MYSQL_TYPE_NULL;
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        s.bytes = v.toByteArray();
        b.buffer_type = MYSQL_TYPE_BLOB;
        break;
    case QMetaType::QTime:
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // The date and the clock time as they stand.
        const int type = v.typeId();
        if (type != QMetaType::QDate) {
            const QTime t = type == QMetaType::QTime ? v.toTime() : v.toDateTime().time();
            s.time.hour = t.hour();
            s.time.minute = t.minute();
            s.time.second = t.second();
            // Milliseconds to microseconds: 250 becomes 250000. data() divides by 1000 on the way
            // back.
            s.time.second_part = t.msec() * 1000;
        }
        if (type != QMetaType::QTime) {
            const QDate d = type == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
            s.time.year = d.year();
            s.time.month = d.month();
            s.time.day = d.day();
        }
        s.time.time_type = type == QMetaType::QTime   ? MYSQL_TIMESTAMP_TIME
                           : type == QMetaType::QDate ? MYSQL_TIMESTAMP_DATE
                                                      : MYSQL_TIMESTAMP_DATETIME;
        b.buffer_type = type == QMetaType::QTime   ? MYSQL_TYPE_TIME
                        : type == QMetaType::QDate ? MYSQL_TYPE_DATE
                                                   : MYSQL_TYPE_DATETIME;
        b.buffer = &s.time;
        b.buffer_length = sizeof s.time;
        return;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        b.is_unsigned = v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong;
        // An unsigned value keeps its bits in the signed slot: 18446744073709551615 is held as -1,
        // and is_unsigned tells the library to read it as unsigned.
        s.integer = b.is_unsigned ? static_cast<long long>(v.toULongLong()) : v.toLongLong();
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &s.integer;
        b.buffer_length = sizeof s.integer;
        return;
    case QMetaType::Double:
        s.real = v.toDouble();
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &s.real;
        b.buffer_length = sizeof s.real;
        return;
    default:
        // Every other type goes as its UTF-8 text and leaves the conversion to the server.
        s.bytes = v.toString().toUtf8();
        b.buffer_type = MYSQL_TYPE_STRING;
        break;
    }
    // Only the two byte forms get here; times and numbers have set their own buffer and returned.
    b.buffer = s.bytes.data();
    b.buffer_length = s.length = static_cast<unsigned long>(s.bytes.size());
}

// A result column's storage: integers and dates in place, everything else as
// bytes (numbers with decimals as their text, as Qt's driver reads them).
struct MariaDbColumn {
    QMetaType type;
    // Kept beside the Qt type because a date column is bound with the server's own type.
    enum_field_types sqlType = MYSQL_TYPE_NULL;
    bool timeBound = false;
    long long integer = 0;
    MYSQL_TIME time{};
    QByteArray bytes;  // bound; a longer value is fetched into it on its own
    // The length of the value in this row, which may be more than bytes holds; fetch finds the
    // values that were cut by comparing the two.
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool truncated = 0;
};

class TMariaDbResult;
// The statements open on each client handle, closed before the handle is.
// Never destroyed: a connection held by a static may close after it.
struct MariaDbResults {
    // Guards the map and also the closing of statements through it, so that a result cannot be
    // destroyed while its connection is detaching it.
    std::mutex lock;
    std::unordered_multimap<MYSQL*, TMariaDbResult*> open;
};
MariaDbResults& OpenMariaDbResults()
{
    static auto* results = new MariaDbResults;
    return *results;
}

// A result set over one prepared statement. prepare makes the statement, exec may then run it many
// times, fetch fills columns_ with one row, and data and CurrentRow read from there. The client
// handle is borrowed from the driver, while the statement is owned.
class TMariaDbResult : public QSqlResult {
public:
    TMariaDbResult(const QSqlDriver* driver, MYSQL* mysql) : QSqlResult(driver), mysql_(mysql)
    {
        MariaDbResults& r = OpenMariaDbResults();
        std::lock_guard<std::mutex> lock(r.lock);
        r.open.emplace(mysql_, this);
    }
    // The lock covers both the closing and the removal from the map. After a Detach the statement
    // is already null and the entry gone, so both steps find nothing to do.
    ~TMariaDbResult() override
    {
        MariaDbResults& r = OpenMariaDbResults();
        std::lock_guard<std::mutex> lock(r.lock);
        CloseStatement();
        auto [from, to] = r.open.equal_range(mysql_);
        for (auto it = from; it != to; ++it)
            if (it->second == this) {
                // Several results can share one handle, so only the entry of this one is removed;
                // the iterators end with it, hence the break.
                r.open.erase(it);
                break;
            }
    }
    void CloseStatement()
    {
        if (stmt_) mysql_stmt_close(stmt_);
        // Cleared so that a second call does nothing and the other methods see that there is no
        // statement.
        stmt_ = nullptr;
    }
    // The connection is about to close (under the lock): its handle is not used again.
    void Detach()
    {
        CloseStatement();
        // From now on prepare fails before it touches mysql_, which may point to a closed
        // connection.
        detached_ = true;
    }
    // Hands over the fetched row without building a QVariant for each value. False unless a fetch
    // has placed the result on a row. The length must be used with the bytes: a buffer starts at
    // 64 bytes and may still hold the rest of a longer, earlier value.
    bool CurrentRow(std::vector<TMariaDbCell>& cells) const
    {
        if (!isActive() || !isSelect() || at() < 0) return false;
        cells.resize(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i) {
            const MariaDbColumn& c = columns_[i];
            TMariaDbCell& cell = cells[i];
            cell.isNull = c.isNull;
            cell.integer = c.integer;
            cell.bytes = c.bytes.constData();
            cell.length = c.length;
        }
        return true;
    }

protected:
    bool prepare(const QString& sql) override
    {
        // The old statement and its columns go first, so a failed prepare leaves no data of the
        // earlier query behind.
        CloseStatement();
        columns_.clear();
        record_ = QSqlRecord();
        if (detached_) return Fail("Unable to prepare statement", QSqlError::ConnectionError);
        stmt_ = mysql_stmt_init(mysql_);
        // There is no statement to ask for the error, so it is read from the connection.
        if (!stmt_) return Fail("Unable to prepare statement", QSqlError::StatementError, true);
        const QByteArray text = sql.toUtf8();
        if (mysql_stmt_prepare(stmt_, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
            // The error belongs to the statement and must be read before the statement is closed.
            Fail("Unable to prepare statement", QSqlError::StatementError);
            CloseStatement();
            return false;
        }
        return true;
    }

    bool reset(const QString& sql) override { return prepare(sql) && exec(); }

    // Binds the values by position, executes, and for a statement with columns binds and stores
    // the result. The result is set active at the very end, so any failure leaves it inactive and
    // fetch refuses to run.
    bool exec() override
    {
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        if (!stmt_) return Fail("Unable to execute statement", QSqlError::ConnectionError);
        // Gives up the rows of the previous run, so that the same prepared statement can be
        // executed again.
        mysql_stmt_free_result(stmt_);
        const int markers = static_cast<int>(mysql_stmt_param_count(stmt_));
        // Both vectors get their full size before the loop, because the binds point into values
        // and growing it would move what they point at.
        std::vector<MariaDbParam> values(static_cast<size_t>(markers));
        std::vector<MYSQL_BIND> binds(static_cast<size_t>(markers));
        for (int i = 0; i < markers; ++i)
            BindMariaDbParam(i < boundValueCount() ? boundValue(i) : QVariant(), values[size_t(i)], binds[size_t(i)]);
        if (markers > 0 && mysql_stmt_bind_param(stmt_, binds.data()) != 0)
            return Fail("Unable to bind value", QSqlError::StatementError);
        if (mysql_stmt_execute(stmt_) != 0) return Fail("Unable to execute statement", QSqlError::StatementError);
        // A statement that returns columns counts as a select, even when it yields no rows.
        const bool rows = mysql_stmt_field_count(stmt_) > 0;
        setSelect(rows);
        if (rows && !BindColumns()) return false;
        setActive(true);
        return true;
    }

    // Moves to row i, counted from 0, and fills the column buffers. The position is set only once
    // the whole row has been read.
    bool fetch(int i) override
    {
        if (!isActive() || !isSelect() || !stmt_ || i < 0) return false;
        if (i == at()) return true;
        if (isForwardOnly() && at() != QSql::BeforeFirstRow && i < at()) return false;
        // The count is known beforehand because BindColumns has stored the whole result.
        if (static_cast<my_ulonglong>(i) >= mysql_stmt_num_rows(stmt_)) return false;
        // Reading in order needs no seek: before the first row at() is -1, so row 0 is simply the
        // next one.
        if (i != at() + 1) mysql_stmt_data_seek(stmt_, static_cast<my_ulonglong>(i));
        const int rc = mysql_stmt_fetch(stmt_);
        if (rc == MYSQL_NO_DATA) return false;
        // 1 is the error code. A report of cut data is no failure and goes on to the loop below,
        // which fetches the long values.
        if (rc == 1) {
            Fail("Unable to fetch data", QSqlError::StatementError);
            return false;
        }
        for (size_t c = 0; c < columns_.size(); ++c) {
            MariaDbColumn& col = columns_[c];
            // NULLs, dates and integers are complete in their slots, and a byte value that fits
            // its buffer is complete too. A text of 200 bytes in the first buffer of 64 goes on to
            // be fetched again whole.
            if (col.isNull || col.timeBound || MariaDbIsInteger(col.type.id()) || col.length <= size_t(col.bytes.size()))
                continue;
            // Longer than the bound buffer: fetched on its own.
            col.bytes.resize(qsizetype(col.length));
            MYSQL_BIND b;
            std::memset(&b, 0, sizeof b);
            b.buffer_type = col.type.id() == QMetaType::QByteArray ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
            b.buffer = col.bytes.data();
            b.buffer_length = col.length;
            b.length = &col.length;
            if (mysql_stmt_fetch_column(stmt_, &b, static_cast<unsigned int>(c), 0) != 0) {
                Fail("Unable to fetch data", QSqlError::StatementError);
                return false;
            }
            // The resize may have moved the bytes, so the bind of this column can point at memory
            // that is no longer its own.
            rebind_ = true;
        }
        if (rebind_) {
            // The longer buffers serve the next rows.
            rebind_ = false;
            RebindAll();
            // The library works from the addresses given to it here; refreshing binds_ alone would
            // not reach the next fetch.
            if (mysql_stmt_bind_result(stmt_, binds_.data()) != 0) {
                Fail("Unable to bind outvalues", QSqlError::StatementError);
                return false;
            }
        }
        setAt(i);
        return true;
    }

    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override
    {
        if (!isActive() || !isSelect() || !stmt_) return false;
        const my_ulonglong n = mysql_stmt_num_rows(stmt_);
        // An empty result has no last row; the test also keeps n - 1 from wrapping around, as the
        // count is unsigned.
        return n > 0 && fetch(static_cast<int>(n - 1));
    }

    // Builds the QVariant of one column from the buffers of the current row. The texts and bytes
    // are copies, so they outlast the next fetch.
    QVariant data(int i) override
    {
        if (i < 0 || size_t(i) >= columns_.size()) return QVariant();
        const MariaDbColumn& c = columns_[size_t(i)];
        // A null that still carries the column's type.
        if (c.isNull) return QVariant(c.type);
        switch (c.type.id()) {
        case QMetaType::Char:
        case QMetaType::Short:
        case QMetaType::Int: {
            QVariant v = QVariant::fromValue(c.integer);
            // Given as an int, since a QVariant of type Char would be treated as a character and
            // not as a small number; the unsigned case below does the same with uint.
            if (c.type.id() == QMetaType::Char) return QVariant(int(c.integer));
            v.convert(c.type);
            return v;
        }
        case QMetaType::UChar: return QVariant(uint(c.integer));
        case QMetaType::UShort:
        case QMetaType::UInt: {
            QVariant v = QVariant::fromValue(static_cast<qulonglong>(c.integer));
            // The slot is always 64 bits wide; this narrows the value to the type that record()
            // reports.
            v.convert(c.type);
            return v;
        }
        case QMetaType::LongLong: return QVariant(qlonglong(c.integer));
        case QMetaType::ULongLong: return QVariant(static_cast<qulonglong>(c.integer));
        case QMetaType::QDate: return QDate(c.time.year, c.time.month, c.time.day);
        case QMetaType::QDateTime:
            return QDateTime(QDate(c.time.year, c.time.month, c.time.day),
                             QTime(c.time.hour, c.time.minute, c.time.second, int(c.time.second_part / 1000)));
        case QMetaType::QByteArray: return QByteArray(c.bytes.constData(), qsizetype(c.length));
        case QMetaType::Double: {
            const QString text = QString::fromUtf8(c.bytes.constData(), qsizetype(c.length));
            bool ok = false;
            const double d = text.toDouble(&ok);
            // The fetched text becomes a number only under the low precision policies, where text
            // that does not parse gives an empty QVariant. Otherwise the text itself is returned,
            // with all its decimals.
            switch (numericalPrecisionPolicy()) {
            case QSql::LowPrecisionInt32: return ok ? QVariant(QVariant(d).toInt()) : QVariant();
            case QSql::LowPrecisionInt64: return ok ? QVariant(QVariant(d).toLongLong()) : QVariant();
            case QSql::LowPrecisionDouble: return ok ? QVariant(d) : QVariant();
            default: return text;
            }
        }
        default: return QString::fromUtf8(c.bytes.constData(), qsizetype(c.length));
        }
    }

    // A column outside the result counts as NULL, in keeping with data().
    bool isNull(int i) override { return i < 0 || size_t(i) >= columns_.size() || columns_[size_t(i)].isNull; }
    int size() override { return isActive() && isSelect() && stmt_ ? int(mysql_stmt_num_rows(stmt_)) : -1; }
    int numRowsAffected() override { return stmt_ ? int(mysql_stmt_affected_rows(stmt_)) : -1; }
    QVariant lastInsertId() const override
    {
        const quint64 id = stmt_ ? mysql_stmt_insert_id(stmt_) : 0;
        // An id of 0 means that the statement generated none.
        return id ? QVariant(id) : QVariant();
    }
    QSqlRecord record() const override { return isActive() && isSelect() ? record_ : QSqlRecord(); }
    // Passed as a plain void*, so MariaDbStoredResult, which goes by the type's name, does not
    // take it for a stored result.
    QVariant handle() const override { return QVariant::fromValue(static_cast<void*>(stmt_)); }
    // Given back to be kept: the rows and the buffers they grew to go.
    void detachFromResultSet() override
    {
        // The statement itself stays prepared: a later exec makes the columns and their binds
        // anew.
        if (stmt_) mysql_stmt_free_result(stmt_);
        columns_.clear();
        binds_.clear();
    }

private:
    // Builds the record and the column buffers from the result's description, binds them and then
    // stores all rows on the client.
    bool BindColumns()
    {
        MYSQL_RES* meta = mysql_stmt_result_metadata(stmt_);
        if (!meta) return Fail("Unable to execute statement", QSqlError::StatementError);
        const unsigned int n = mysql_num_fields(meta);
        const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
        record_ = QSqlRecord();
        // The vector gets its final size at once, because the binds will point at its elements.
        columns_.assign(n, MariaDbColumn());
        for (unsigned int i = 0; i < n; ++i) {
            const MYSQL_FIELD& f = fields[i];
            QSqlField field(QString::fromUtf8(f.name), MariaDbColumnType(f), QString::fromUtf8(f.table));
            field.setRequired(IS_NOT_NULL(f.flags));
            field.setLength(int(f.length));
            field.setPrecision(int(f.decimals));
            field.setAutoValue(f.flags & AUTO_INCREMENT_FLAG);
            record_.append(field);
            MariaDbColumn& c = columns_[i];
            c.type = field.metaType();
            c.sqlType = f.type;
            // TIME is left out, as its Qt type is a string: it is fetched as text and can pass 24
            // hours.
            c.timeBound = f.type == MYSQL_TYPE_DATE || f.type == MYSQL_TYPE_DATETIME || f.type == MYSQL_TYPE_TIMESTAMP;
            // Short values fit the first buffer; a longer one is fetched on its own.
            if (!c.timeBound && !MariaDbIsInteger(c.type.id())) c.bytes.resize(64);
        }
        // Everything needed has been copied into record_ and columns_, so the description can go
        // before the binding.
        mysql_free_result(meta);
        RebindAll();
        if (mysql_stmt_bind_result(stmt_, binds_.data()) != 0)
            return Fail("Unable to bind outvalues", QSqlError::StatementError);
        // With all rows on the client, the row count and seeking work, and the connection is free
        // for other statements while this one is being read.
        if (mysql_stmt_store_result(stmt_) != 0) return Fail("Unable to store statement results", QSqlError::StatementError);
        return true;
    }
    // Points binds_ at the current column buffers. It must run again whenever a buffer has moved,
    // and takes effect only with the mysql_stmt_bind_result that follows it.
    void RebindAll()
    {
        binds_.assign(columns_.size(), MYSQL_BIND());
        for (size_t i = 0; i < columns_.size(); ++i) {
            MariaDbColumn& c = columns_[i];
            MYSQL_BIND& b = binds_[i];
            std::memset(&b, 0, sizeof b);
            b.is_null = &c.isNull;
            b.length = &c.length;
            b.error = &c.truncated;
            if (c.timeBound) {
                b.buffer_type = c.sqlType;
                b.buffer = &c.time;
                b.buffer_length = sizeof c.time;
            } else if (MariaDbIsInteger(c.type.id())) {
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.is_unsigned = c.type.id() == QMetaType::UChar || c.type.id() == QMetaType::UShort ||
                                c.type.id() == QMetaType::UInt || c.type.id() == QMetaType::ULongLong;
                b.buffer = &c.integer;
                b.buffer_length = sizeof c.integer;
            } else {
                b.buffer_type = c.type.id() == QMetaType::QByteArray ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
                b.buffer = c.bytes.data();
                // Tells the library how much it may write; a longer value is cut there and its
                // full length is reported in c.length.
                b.buffer_length = static_cast<unsigned long>(c.bytes.size());
            }
        }
    }
    // Records the error and always returns false, so callers can return its result. The text comes
    // from the connection when onHandle is set, otherwise from the statement. Without a statement
    // it reports a missing connection, whatever type was passed.
    bool Fail(const char* what, QSqlError::ErrorType type, bool onHandle = false)
    {
        if (onHandle)
            setLastError(QSqlError(MariaDbDriverText(what), QString::fromUtf8(mysql_error(mysql_)), type,
                                   QString::number(mysql_errno(mysql_))));
        else if (!stmt_)
            setLastError(QSqlError(MariaDbDriverText(what), QStringLiteral("Not connected to the database"),
                                   QSqlError::ConnectionError));
        else
            setLastError(QSqlError(MariaDbDriverText(what), QString::fromUtf8(mysql_stmt_error(stmt_)), type,
                                   QString::number(mysql_stmt_errno(stmt_))));
        return false;
    }

    MYSQL* mysql_;
    MYSQL_STMT* stmt_ = nullptr;
    bool detached_ = false;
    // Set when a column buffer has grown and the binds must be renewed before the next row is
    // fetched.
    bool rebind_ = false;
    std::vector<MariaDbColumn> columns_;
    std::vector<MYSQL_BIND> binds_;
    QSqlRecord record_;
};

// How long a read asks before it sleeps, and how many reads after a reply that
// came later than that go to sleep at once: a far server or a long statement
// then costs a spin only now and then.
constexpr std::chrono::microseconds kMariaDbSpin{200};
// Bounds the run, so that even after many late replies a spin is tried again after 64 reads.
constexpr int kMariaDbMostSleepsFirst = 64;
thread_local int t_mariaDbSleepsFirst = 0;  // reads left that sleep at once
thread_local int t_mariaDbMissRun = 0;      // the length of the last such run

// The client library's wait for its socket (MARIADB_OPT_IO_WAIT): the result
// of poll(), with errno ETIMEDOUT on a timeout; a timeout of 0 waits for good.
int MariaDbWaitForSocket(my_socket socket, my_bool isRead, int timeout)
{
    pollfd p{int(socket), short(isRead ? POLLIN : POLLOUT), 0};
    // The previous spins were in vain, so this read goes straight to the sleeping poll; writes do
    // so always.
    if (isRead && t_mariaDbSleepsFirst > 0) {
        --t_mariaDbSleepsFirst;
    } else if (isRead) {
        const auto end = std::chrono::steady_clock::now() + kMariaDbSpin;
        do {
            // A timeout of 0 only asks and returns at once, which makes the loop a spin of about
            // 200 microseconds.
            const int ready = ::poll(&p, 1, 0);
            if (ready > 0) {
                // A reply within the spin ends the doubling, so the next miss starts again with a
                // run of one.
                t_mariaDbMissRun = 0;
                return ready;
            }
            if (ready < 0 && errno != EINTR) return ready;
        } while (std::chrono::steady_clock::now() < end);
        // Repeated misses give runs of 1, 3, 7, 15, 31, 63 and then 64 reads that sleep at once.
        // The counters belong to the thread, so its connections share them.
        t_mariaDbMissRun = std::min(2 * t_mariaDbMissRun + 1, kMariaDbMostSleepsFirst);
        t_mariaDbSleepsFirst = t_mariaDbMissRun;
    }
    int ready;
    // poll waits without end on -1, hence the change from 0. A signal restarts the wait with the
    // full timeout.
    do ready = ::poll(&p, 1, timeout > 0 ? timeout : -1);
    while (ready < 0 && errno == EINTR);
    if (ready == 0) errno = ETIMEDOUT;
    return ready;
}

}  // namespace

void UseShortWaitsOnMariaDb(const QSqlDatabase& db)
{
    // On one processor the spin would hold off the very server it waits for.
    static const bool severalProcessors = std::thread::hardware_concurrency() > 1;
    if (!severalProcessors) return;
    if (MYSQL* mysql = MariaDbHandleOf(db))
        mysql_optionsv(mysql, MARIADB_OPT_IO_WAIT, reinterpret_cast<void*>(&MariaDbWaitForSocket));
}

// Null when the connection is not an open MariaDB one. The QSqlQuery takes over the result object
// and deletes it with its last copy.
std::unique_ptr<QSqlQuery> NewMariaDbQuery(const QSqlDatabase& db)
{
    MYSQL* mysql = MariaDbHandleOf(db);
    if (!mysql) return nullptr;
    return std::make_unique<QSqlQuery>(new TMariaDbResult(db.driver(), mysql));
}

// To be called before the connection is closed, as a closed one no longer gives its handle. The
// queries may live on: they have lost their statement, and preparing them again fails with an
// error.
void CloseMariaDbStatements(const QSqlDatabase& db)
{
    MYSQL* mysql = MariaDbHandleOf(db);
    if (!mysql) return;
    MariaDbResults& r = OpenMariaDbResults();
    std::lock_guard<std::mutex> lock(r.lock);
    auto [from, to] = r.open.equal_range(mysql);
    // Detach takes no lock itself; the one held here covers it, and the mutex cannot be locked
    // twice by one thread.
    for (auto it = from; it != to; ++it) it->second->Detach();
    r.open.erase(from, to);
}

bool IsOwnMariaDbQuery(const QSqlQuery& q) { return dynamic_cast<const TMariaDbResult*>(q.result()) != nullptr; }

bool MariaDbCurrentRow(const QSqlQuery& q, std::vector<TMariaDbCell>& cells)
{
    // A query that runs on Qt's own result fails the cast and returns false, so the caller can
    // read it in the usual way.
    const auto* r = dynamic_cast<const TMariaDbResult*>(q.result());
    return r && r->CurrentRow(cells);
}

// Gives the stored rows behind a select of Qt's own driver, or null when the query is inactive, is
// no select or has another kind of handle. The result still belongs to the query and must not be
// freed by the caller.
MariaDbResult* MariaDbStoredResult(const QSqlQuery& q)
{
    if (!q.result() || !q.isActive() || !q.isSelect()) return nullptr;
    const QVariant h = q.result()->handle();
    // The driver names the type by its struct tag.
    if (!h.isValid() || (qstrcmp(h.typeName(), "st_mysql_res*") != 0 && qstrcmp(h.typeName(), "MYSQL_RES*") != 0))
        return nullptr;
    MYSQL_RES* res = *static_cast<MYSQL_RES* const*>(h.constData());
    // The column count is compared with the record, so that a caller who goes by the record cannot
    // read past the end of a row.
    if (!res || int(mysql_num_fields(res)) != q.record().count()) return nullptr;
    return res;
}

// Advances the result's own row cursor and returns false at the end. The pointers lead into the
// library's memory, and a NULL column has a null pointer. The lengths are needed because a value
// may contain zero bytes.
bool MariaDbNextRow(MariaDbResult* res, int columns, char**& values, const unsigned long*& lengths)
{
    values = mysql_fetch_row(res);
    if (!values) return false;
    lengths = mysql_fetch_lengths(res);
    // Never so for a stored result; a row read short would look like the end.
    if (!lengths || int(mysql_num_fields(res)) != columns)
        throw EDatabaseError(QStringLiteral("A row of the result could not be read"));
    return true;
}

// Remembers the cursor's place for MariaDbRowSeek. The mark is no row number: it is valid only for
// this same result and only until that is freed.
void* MariaDbRowTell(MariaDbResult* res) { return mysql_row_tell(res); }

void MariaDbRowSeek(MariaDbResult* res, void* at) { mysql_row_seek(res, static_cast<MYSQL_ROW_OFFSET>(at)); }
