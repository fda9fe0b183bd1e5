#pragma once
// The rows of a PostgreSQL result, read from the client library's own buffer
// (libpq). Qt's driver takes a result whole and makes a QString of every
// value it is asked for, then parses numbers out of it again: a long list
// spends most of its reading time there.
#include <vector>

class QSqlQuery;

using PostgresResult = struct pg_result;  // the library's PGresult

// A column of a row as the server sent it: its text, not terminated.
struct TPostgresCell {
    bool isNull = true;
    const char* bytes = nullptr;
    int length = 0;
};

// The result Qt's driver holds under q, or null when q is none of its
// PostgreSQL queries or holds no rows. Only a query that is not forward-only
// holds its result whole.
PostgresResult* PostgresStoredResult(const QSqlQuery& q);

// The columns of row `row` (as q.at() numbers it); false when there is no such row.
bool PostgresRow(PostgresResult* res, int row, int columns, std::vector<TPostgresCell>& cells);
