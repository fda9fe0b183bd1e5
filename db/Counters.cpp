#include "db/Counters.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

namespace {

// Counter rows are created and raised behind the lock of the database's
// version row (ParNr 1, always there): a row that does not exist yet cannot be
// locked, and two workstations that both found none would both insert one.
void LockCounterRows(TZConnection* connection)
{
    connection->ExecuteDirect(QStringLiteral("UPDATE param SET ParNr = 1 WHERE ParNr = 1"));
}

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

// Firebird 3 neither waits for nor re-reads a row another workstation changed
// and committed meanwhile: the UPDATE fails with "update conflicts with
// concurrent update". The counter's own transaction then starts again, as long
// as it is the outermost one; the other kinds wait on the row lock instead.
bool IsFirebirdUpdateConflict(TZConnection* connection, const EDatabaseError& e)
{
    if (connection->Kind() != 2 || connection->InTransaction()) return false;
    const QString& m = e.Message();
    return m.contains(QLatin1String("update conflicts with concurrent update")) || m.contains(QLatin1String("lock conflict"));
}

template <class Body>
auto WithCounterRetries(TZConnection* connection, Body body)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return body();
        } catch (const EDatabaseError& e) {
            if (attempt >= 100 || !IsFirebirdUpdateConflict(connection, e)) throw;
            // Both workstations starting again at once would meet again.
            QThread::msleep(1 + QRandomGenerator::global()->bounded(std::min(attempt, 20) * 2));
        }
    }
}

qint64 NextParamCounterOnce(TZConnection* connection, int parNr, const QString& parName, qint64 atLeast)
{
    TTransactionGuard tx(connection);
    LockCounterRows(connection);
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

}  // namespace

qint64 NextParamCounter(TZConnection* connection, int parNr, const QString& parName, qint64 atLeast)
{
    return WithCounterRetries(connection, [&] { return NextParamCounterOnce(connection, parNr, parName, atLeast); });
}

namespace {

// Date/time pattern letters in the usual way: yyyy yy mm m dd d hh h nn n ss s;
// "mm" right after an hour means minutes.
QString FormatDatePattern(const QString& pattern, const QDateTime& now)
{
    QString out;
    bool afterHour = false;
    for (int i = 0; i < pattern.size();) {
        auto run = [&](QChar c) {
            int n = 0;
            while (i + n < pattern.size() && pattern[i + n].toLower() == c) ++n;
            return n;
        };
        const QChar c = pattern[i].toLower();
        const int n = (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 'n' || c == 's') ? run(c) : 0;
        auto two = [&](int v, int len) { return len >= 2 ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : QString::number(v); };
        if (c == 'y' && n > 0) {
            out += n >= 3 ? QString::number(now.date().year()) : two(now.date().year() % 100, 2);
            afterHour = false;
        } else if (c == 'm' && n > 0) {
            out += afterHour ? two(now.time().minute(), n) : two(now.date().month(), n);
            afterHour = false;
        } else if (c == 'd' && n > 0) {
            out += two(now.date().day(), n);
            afterHour = false;
        } else if (c == 'h' && n > 0) {
            out += two(now.time().hour(), n);
            afterHour = true;
        } else if (c == 'n' && n > 0) {
            out += two(now.time().minute(), n);
            afterHour = false;
        } else if (c == 's' && n > 0) {
            out += two(now.time().second(), n);
            afterHour = false;
        } else {
            out += pattern[i];
            i += 1;
            continue;
        }
        i += n;
    }
    return out;
}

}  // namespace

QString ApplyNumberFormat(QString t, qint64 counter, const QDateTime& now)
{
    while (true) {
        const int p = t.indexOf(QLatin1Char('#'));
        if (p < 0) break;
        int l = 0;
        while (p + l < t.size() && t[p + l] == QLatin1Char('#')) ++l;
        QString d = QString::number(counter);
        while (d.size() < l) d.prepend(QLatin1Char('0'));
        t.replace(p, l, d);
    }
    const QString code = DateCode(now.date());
    for (int from = 0;;) {
        const int p = t.indexOf(QStringLiteral("$D"), from);
        if (p < 0) break;
        const int e = t.indexOf(QLatin1Char('$'), p + 2);
        if (e < 0) break;
        const QString f = t.mid(p + 2, e - p - 2);
        const QString trimmed = f.trimmed();
        QString rep;
        if (trimmed.isEmpty()) rep.clear();
        else if (trimmed.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0) rep = code;
        else rep = FormatDatePattern(f, now);
        t.replace(p, e - p + 1, rep);
        from = 0;
    }
    t.replace(QStringLiteral("$A$"), code);
    return t;
}

namespace {
QString NextFormattedNumberOnce(TZConnection* db, int parNr, const QString& parName, const QString& defaultFormat,
                                const QDateTime& now)
{
    TTransactionGuard tx(db);
    LockCounterRows(db);
    // The row is found by its number alone: a renamed row stays the counter.
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT MIN(ID) FROM param WHERE ParNr = :ParNr"));
    q->ParamByName(QStringLiteral("ParNr"))->SetValue(parNr);
    q->Open();
    qint64 row = q->IsEmpty() || q->Fields(0)->IsNull() ? 0 : q->Fields(0)->AsLargeInt();
    q->Close();
    if (row == 0) {
        db->ExecuteDirect(QStringLiteral("INSERT INTO param (ParNr, ParName, ValInt, ValText, AendDatum) VALUES (?, ?, ?, ?, ?)"),
                          {parNr, parName, 0, defaultFormat, now});
        q->Open();
        row = q->Fields(0)->AsLargeInt();
        q->Close();
    }
    db->ExecuteDirect(QStringLiteral("UPDATE param SET ValInt = COALESCE(ValInt, 0) + 1 WHERE ID = ?"), {row});
    q->SQL.SetText(QStringLiteral("SELECT ValInt, ValText FROM param WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(row);
    q->Open();
    const qint64 c = q->Fields(0)->AsLargeInt();
    const QString format = q->Fields(1)->IsNull() || q->Fields(1)->AsString().isEmpty() ? defaultFormat : q->Fields(1)->AsString();
    q->Close();
    const QString text = ApplyNumberFormat(format, c, now);
    db->ExecuteDirect(QStringLiteral("UPDATE param SET ValMemo = ?, AendDatum = ? WHERE ID = ?"), {text, now, row});
    tx.Commit();
    return text;
}
}  // namespace

QString NextFormattedNumber(TZConnection* db, int parNr, const QString& parName, const QString& defaultFormat,
                            const QDateTime& now)
{
    TRACE(QStringLiteral("GetOAuftAutoNum"));
    return WithCounterRetries(db, [&] { return NextFormattedNumberOnce(db, parNr, parName, defaultFormat, now); });
}
