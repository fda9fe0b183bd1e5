#pragma once
// MariaDB statements with parameters, run past Qt's driver on the
// connection's own client handle: the driver resets a prepared statement on
// the server before every execute, which doubles the round trips of each
// kept statement. Values stay bound; rows come as Qt's driver gives them.
#include <memory>

class QSqlDatabase;
class QSqlQuery;

// A query whose prepare and execute go to the client library directly; null
// when the connection is none of MariaDB's.
std::unique_ptr<QSqlQuery> NewMariaDbQuery(const QSqlDatabase& db);

// Closes the connection's statements before Qt closes the connection: their
// handles would point into it. A query left over reports a lost connection.
void CloseMariaDbStatements(const QSqlDatabase& db);
