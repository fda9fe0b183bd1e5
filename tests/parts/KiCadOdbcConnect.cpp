/*
 * Runs one query over a fresh ODBC connection and returns the first column of each fetched row, or
 * a single diagnostic entry if connecting or executing fails. Handles are taken in the order
 * environment, connection, statement and released in reverse, with the disconnect between
 * statement and connection. Diagnostic reads the handle on which the failing call was made, so it
 * has to run before that handle is freed.
 */
#include "KiCadOdbcConnect.h"

#include <sql.h>
#include <sqlext.h>

namespace {

QString Diagnostic(SQLSMALLINT type, SQLHANDLE h)
{
    SQLCHAR state[6] = {0}, text[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT n = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &n))) return QStringLiteral("ERROR");
    return QStringLiteral("ERROR %1 %2").arg(QString::fromLatin1(reinterpret_cast<char*>(state)),
                                             QString::fromUtf8(reinterpret_cast<char*>(text)));
}

// ODBC takes non-const text. The pointer lives only as long as the byte array, so callers keep the
// array in a named local.
SQLCHAR* Text(const QByteArray& b) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(b.constData())); }

}  // namespace

QStringList KiCadOdbcQuery(const TKiCadOdbcSource& source, const QString& sql)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The driver manager wants the version set before it allocates a connection handle from this
    // environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // A login timeout has effect only if it is set before connecting.
    SQLSetConnectAttr(dbc, SQL_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLLEN(source.timeoutSeconds)), 0);
    QStringList out;
    SQLRETURN r;
    if (!source.connectionString.isEmpty()) {
        const QByteArray cs = source.connectionString.toUtf8();
        SQLCHAR done[1024];
        SQLSMALLINT n = 0;
        r = SQLDriverConnect(dbc, nullptr, Text(cs), SQL_NTS, done, sizeof done, &n, SQL_DRIVER_NOPROMPT);
    } else {
        const QByteArray dsn = source.dsn.toUtf8(), user = source.username.toUtf8(), pass = source.password.toUtf8();
        r = SQLConnect(dbc, Text(dsn), SQL_NTS, Text(user), SQL_NTS, Text(pass), SQL_NTS);
    }
    if (!SQL_SUCCEEDED(r)) {
        out << Diagnostic(SQL_HANDLE_DBC, dbc);
    } else {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        const QByteArray q = sql.toUtf8();
        if (!SQL_SUCCEEDED(SQLExecDirect(st, Text(q), SQL_NTS))) {
            out << Diagnostic(SQL_HANDLE_STMT, st);
        } else {
            while (SQL_SUCCEEDED(SQLFetch(st))) {
                char value[512] = {0};
                SQLLEN len = 0;
                SQLGetData(st, 1, SQL_C_CHAR, value, sizeof value, &len);
                // SQL NULL keeps its place in the list as a null QString.
                out << (len == SQL_NULL_DATA ? QString() : QString::fromUtf8(value));
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out;
}
