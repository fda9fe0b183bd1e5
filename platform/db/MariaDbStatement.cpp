#include "platform/db/MariaDbStatement.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <mysql.h>

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {
// The statements open on each client handle, closed before the handle is.
std::mutex g_mariaDbStatementsLock;
std::unordered_multimap<MYSQL*, TMariaDbStatement*> g_mariaDbStatements;

MYSQL* MariaDbHandleOf(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver()) return nullptr;
    const QVariant h = db.driver()->handle();
    // Qt 6 names the type as the compiler does, through the typedef.
    if (!h.isValid() || (qstrcmp(h.typeName(), "MYSQL*") != 0 && qstrcmp(h.typeName(), "st_mysql*") != 0)) return nullptr;
    return *static_cast<MYSQL* const*>(h.constData());
}

// Qt's driver words its errors in its own translation context, so a German
// program shows them as before.
QString MariaDbDriverText(const char* what)
{
    return QStringLiteral("QMYSQL: ") + QCoreApplication::translate("QMYSQLResult", what);
}

// One bound value with the storage the client library reads from.
struct MariaDbValue {
    QByteArray bytes;
    MYSQL_TIME time{};
    long long integer = 0;
    double real = 0;
    my_bool isNull = 0;
    unsigned long length = 0;
};

void BindMariaDbValue(const QVariant& v, MariaDbValue& s, MYSQL_BIND& b)
{
    std::memset(&b, 0, sizeof b);
    b.is_null = &s.isNull;
    b.length = &s.length;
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
        // The date and the clock time as they stand, as Qt's driver sends them.
        const int type = v.typeId();
        if (type != QMetaType::QDate) {
            const QTime t = type == QMetaType::QTime ? v.toTime() : v.toDateTime().time();
            s.time.hour = t.hour();
            s.time.minute = t.minute();
            s.time.second = t.second();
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
        s.integer = b.is_unsigned ? static_cast<long long>(v.toULongLong()) : v.toLongLong();
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &s.integer;
        b.buffer_length = sizeof s.integer;
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        s.real = v.toDouble();
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &s.real;
        b.buffer_length = sizeof s.real;
        return;
    default:
        s.bytes = v.toString().toUtf8();
        b.buffer_type = MYSQL_TYPE_STRING;
        break;
    }
    b.buffer = s.bytes.data();
    b.buffer_length = s.length = static_cast<unsigned long>(s.bytes.size());
}
}  // namespace

TMariaDbStatement::TMariaDbStatement(MYSQL* mysql, MYSQL_STMT* stmt)
    : mysql_(mysql), stmt_(stmt), markers_(static_cast<int>(mysql_stmt_param_count(stmt)))
{
    std::lock_guard<std::mutex> lock(g_mariaDbStatementsLock);
    g_mariaDbStatements.emplace(mysql_, this);
}

TMariaDbStatement::~TMariaDbStatement()
{
    std::lock_guard<std::mutex> lock(g_mariaDbStatementsLock);
    if (stmt_) mysql_stmt_close(stmt_);
    auto [from, to] = g_mariaDbStatements.equal_range(mysql_);
    for (auto it = from; it != to; ++it)
        if (it->second == this) {
            g_mariaDbStatements.erase(it);
            break;
        }
}

std::unique_ptr<TMariaDbStatement> TMariaDbStatement::Prepare(const QSqlDatabase& db, const QString& text, QSqlError* error)
{
    MYSQL* mysql = MariaDbHandleOf(db);
    if (!mysql) return nullptr;
    MYSQL_STMT* stmt = mysql_stmt_init(mysql);
    if (!stmt) {
        if (error)
            *error = QSqlError(MariaDbDriverText("Unable to prepare statement"), QString::fromUtf8(mysql_error(mysql)),
                               QSqlError::StatementError, QString::number(mysql_errno(mysql)));
        return nullptr;
    }
    std::unique_ptr<TMariaDbStatement> s(new TMariaDbStatement(mysql, stmt));
    const QByteArray sql = text.toUtf8();
    if (mysql_stmt_prepare(stmt, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
        if (error) *error = s->StatementError("Unable to prepare statement");
        return nullptr;
    }
    s->markers_ = static_cast<int>(mysql_stmt_param_count(stmt));
    // Rows need a reader; Qt's driver has one.
    if (mysql_stmt_field_count(stmt) != 0) return nullptr;
    return s;
}

QSqlError TMariaDbStatement::StatementError(const char* what) const
{
    if (!stmt_)
        return QSqlError(MariaDbDriverText(what), QStringLiteral("Not connected to the database"),
                         QSqlError::ConnectionError);
    return QSqlError(MariaDbDriverText(what), QString::fromUtf8(mysql_stmt_error(stmt_)), QSqlError::StatementError,
                     QString::number(mysql_stmt_errno(stmt_)));
}

bool TMariaDbStatement::Execute(const QVector<QVariant>& values, QSqlError* error)
{
    if (!stmt_) {
        if (error) *error = StatementError("Unable to execute statement");
        return false;
    }
    std::vector<MariaDbValue> store(static_cast<size_t>(markers_));
    std::vector<MYSQL_BIND> binds(static_cast<size_t>(markers_));
    for (int i = 0; i < markers_; ++i) BindMariaDbValue(values.value(i), store[size_t(i)], binds[size_t(i)]);
    if (markers_ > 0 && mysql_stmt_bind_param(stmt_, binds.data()) != 0) {
        if (error) *error = StatementError("Unable to bind value");
        return false;
    }
    if (mysql_stmt_execute(stmt_) != 0) {
        if (error) *error = StatementError("Unable to execute statement");
        return false;
    }
    return true;
}

int TMariaDbStatement::RowsAffected() const
{
    return stmt_ ? static_cast<int>(mysql_stmt_affected_rows(stmt_)) : -1;
}

QVariant TMariaDbStatement::LastInsertId() const
{
    const quint64 id = stmt_ ? mysql_stmt_insert_id(stmt_) : 0;
    return id ? QVariant(id) : QVariant();
}

void TMariaDbStatement::CloseAll(const QSqlDatabase& db)
{
    MYSQL* mysql = MariaDbHandleOf(db);
    if (!mysql) return;
    std::lock_guard<std::mutex> lock(g_mariaDbStatementsLock);
    auto [from, to] = g_mariaDbStatements.equal_range(mysql);
    for (auto it = from; it != to; ++it) {
        if (it->second->stmt_) mysql_stmt_close(it->second->stmt_);
        it->second->stmt_ = nullptr;
    }
    g_mariaDbStatements.erase(from, to);
}
