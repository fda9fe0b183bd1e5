#pragma once
// MariaDB statements with parameters, run past Qt's driver on the
// connection's own client handle: the driver resets a prepared statement on
// the server before every execute, which doubles the round trips of each
// kept statement. Values stay bound; rows come as Qt's driver gives them.
#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlQuery;

// A query whose prepare and execute go to the client library directly; null
// when the connection is none of MariaDB's.
std::unique_ptr<QSqlQuery> NewMariaDbQuery(const QSqlDatabase& db);

// Lets the connection's reads ask the socket for a moment before the thread
// sleeps: a reply from a server nearby comes within a tenth of a millisecond,
// and sleeping and waking the thread for it costs as much again, on each of a
// booking's round trips. Nothing for a connection of another kind.
void UseShortWaitsOnMariaDb(const QSqlDatabase& db);

// Closes the connection's statements before Qt closes the connection: their
// handles would point into it. A query left over reports a lost connection.
void CloseMariaDbStatements(const QSqlDatabase& db);

// True for a query NewMariaDbQuery made: given back, it lets go of its rows
// and of the buffers a long value grew, so it may be kept whatever it read.
bool IsOwnMariaDbQuery(const QSqlQuery& q);

// A column of the row such a query stands on, as the library filled it:
// integers in place, everything else as its bytes (numbers with decimals as
// their text); dates and times only as the query's value.
struct TMariaDbCell {
    bool isNull = true;
    long long integer = 0;
    const char* bytes = nullptr;
    unsigned long length = 0;
};

// The columns of the current row; false when q is none of NewMariaDbQuery's
// or stands on no row. The bytes stay valid until q moves on.
bool MariaDbCurrentRow(const QSqlQuery& q, std::vector<TMariaDbCell>& cells);

// The rows of a MariaDB result run without parameters, read from the client
// library's own buffer: Qt's driver makes a QString of every value and parses
// numbers and dates out of it again, where a long list spends most of its
// reading time.
using MariaDbResult = struct st_mysql_res;  // the library's MYSQL_RES

// The stored result under q, or null. q must have run unprepared through
// Qt's driver: a prepared statement's handle holds no rows.
MariaDbResult* MariaDbStoredResult(const QSqlQuery& q);

// The next row; false at the end. Rows Qt's driver handed out before are not
// seen again: both read the same cursor.
bool MariaDbNextRow(MariaDbResult* res, int columns, char**& values, const unsigned long*& lengths);

// Where the next row of a stored result is, and back there: a row read ahead
// is left to Qt's driver, which reads on from the same place.
void* MariaDbRowTell(MariaDbResult* res);
void MariaDbRowSeek(MariaDbResult* res, void* at);
