#include "db/Counters.h"

#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

qint64 NextParamCounter(TZConnection* connection, int parNr, const QString& parName, qint64 atLeast)
{
    TTransactionGuard tx(connection);
    auto q = CreateQuery(connection);
    // The row lock taken by this UPDATE orders concurrent callers; the floor
    // lifts a counter that lags behind numbers written without it.
    q->SQL.SetText(QStringLiteral(
        "UPDATE param SET ValInt = (CASE WHEN ValInt IS NULL OR ValInt < :Min THEN :Min ELSE ValInt END) + 1"
        " WHERE ParNr = :ParNr AND ParName = :ParName"));
    q->ParamByName(QStringLiteral("Min"))->SetValue(atLeast);
    q->ParamByName(QStringLiteral("ParNr"))->SetValue(parNr);
    q->ParamByName(QStringLiteral("ParName"))->SetValue(parName);
    if (q->ExecSQL() == 0) {
        q->SQL.SetText(QStringLiteral("INSERT INTO param (ParNr, ParName, ValInt) VALUES (:ParNr, :ParName, :Val)"));
        q->ParamByName(QStringLiteral("ParNr"))->SetValue(parNr);
        q->ParamByName(QStringLiteral("ParName"))->SetValue(parName);
        q->ParamByName(QStringLiteral("Val"))->SetValue(atLeast + 1);
        q->ExecSQL();
    }
    auto r = CreateROQuery(connection);
    r->SQL.SetText(QStringLiteral("SELECT MAX(ValInt) FROM param WHERE ParNr = :ParNr AND ParName = :ParName"));
    r->ParamByName(QStringLiteral("ParNr"))->SetValue(parNr);
    r->ParamByName(QStringLiteral("ParName"))->SetValue(parName);
    r->Open();
    const qint64 value = r->IsEmpty() ? atLeast + 1 : r->Fields(0)->AsLargeInt();
    r->Close();
    tx.Commit();
    return value;
}
