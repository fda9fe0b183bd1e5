#include "db/Counters.h"

#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace {

qint64 ReadCounter(TZConnection* connection, int parNr, const QString& parName, bool count)
{
    auto r = CreateROQuery(connection);
    r->SQL.SetText(count ? QStringLiteral("SELECT COUNT(*) FROM param WHERE ParNr = :ParNr AND ParName = :ParName")
                         : QStringLiteral("SELECT MAX(ValInt) FROM param WHERE ParNr = :ParNr AND ParName = :ParName"));
    r->ParamByName(QStringLiteral("ParNr"))->SetValue(parNr);
    r->ParamByName(QStringLiteral("ParName"))->SetValue(parName);
    r->Open();
    const qint64 v = r->IsEmpty() ? 0 : r->Fields(0)->AsLargeInt();
    r->Close();
    return v;
}

}  // namespace

qint64 NextParamCounter(TZConnection* connection, int parNr, const QString& parName, qint64 atLeast)
{
    TTransactionGuard tx(connection);
    // Statements go through ExecuteDirect: a write here must not ask the
    // server for a generated key, which on PostgreSQL fails and ends the
    // transaction.
    if (ReadCounter(connection, parNr, parName, true) == 0)
        connection->ExecuteDirect(QStringLiteral("INSERT INTO param (ParNr, ParName, ValInt) VALUES (?, ?, ?)"), {parNr, parName, atLeast});
    // Lift a counter that lags behind numbers written without it, then take
    // the next value: the row lock of that UPDATE orders concurrent callers.
    connection->ExecuteDirect(QStringLiteral("UPDATE param SET ValInt = ? WHERE ParNr = ? AND ParName = ? AND (ValInt IS NULL OR ValInt < ?)"),
                              {atLeast, parNr, parName, atLeast});
    connection->ExecuteDirect(QStringLiteral("UPDATE param SET ValInt = ValInt + 1 WHERE ParNr = ? AND ParName = ?"), {parNr, parName});
    const qint64 value = ReadCounter(connection, parNr, parName, false);
    tx.Commit();
    return value;
}
