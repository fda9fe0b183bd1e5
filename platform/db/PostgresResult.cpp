/*
 * Reads rows straight from the libpq result that Qt's driver holds: PostgresStoredResult finds it
 * under a query, and PostgresRow then points cells into its memory, which stays the driver's to
 * free.
 */
#include "platform/db/PostgresResult.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

#include <libpq-fe.h>

PostgresResult* PostgresStoredResult(const QSqlQuery& q)
{
    if (!q.result() || !q.isActive() || !q.isSelect() || q.isForwardOnly()) return nullptr;
    const QVariant h = q.result()->handle();
    // The driver names the type by its typedef.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGresult*") != 0 && qstrcmp(h.typeName(), "pg_result*") != 0)) return nullptr;
    // The variant holds the pointer itself, so the type name checked above is what makes this cast
    // valid.
    PGresult* res = *static_cast<PGresult* const*>(h.constData());
    if (!res || PQresultStatus(res) != PGRES_TUPLES_OK || PQnfields(res) != q.record().count()) return nullptr;
    // Binary results would need a reading of their own; Qt's driver asks for text.
    for (int i = 0; i < PQnfields(res); ++i)
        if (PQfformat(res, i) != 0) return nullptr;
    return res;
}

bool PostgresRow(PostgresResult* res, int row, int columns, std::vector<TPostgresCell>& cells)
{
    if (!res || row < 0 || row >= PQntuples(res) || PQnfields(res) != columns) return false;
    cells.resize(size_t(columns));
    for (int i = 0; i < columns; ++i) {
        TPostgresCell& c = cells[size_t(i)];
        c.isNull = PQgetisnull(res, row, i) != 0;
        // PQgetvalue gives an empty string for NULL too, so isNull is what tells NULL from empty
        // text.
        c.bytes = c.isNull ? nullptr : PQgetvalue(res, row, i);
        c.length = c.isNull ? 0 : PQgetlength(res, row, i);
    }
    return true;
}
