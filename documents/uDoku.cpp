/*
 * Builds the SQL and the status display data of the document register. One table of six statuses
 * supplies captions, texts and colours, and the same numbers appear in the Status column that the
 * list conditions test. The query functions treat a row with ID_ID_Version NULL as a document and
 * a row with a value there as a version of the document with that ID. Some functions only set a
 * statement and its parameters on a query the caller opens, while others run their own query on
 * the given connection.
 */
#include "documents/uDoku.h"

#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace {
// The position in this table is the value stored in Status, so the order must not change and a new
// entry has to go at the end, with kDokuStatusCount raised.
const TDokuStatus kStatus[kDokuStatusCount] = {
    {"NichtFrg", "NF", "nicht freigegeben", 255, 160, 160}, {"FrgAktiv", "FA", "Freigabe aktiv", 255, 255, 160},
    {"Freigabe", "F", "Freigabe erteilt", 160, 255, 160},   {"Prototyp", "P", "Prototyp", 160, 160, 255},
    {"Storno", "S", "storniert", 201, 202, 130},            {"Gesperrt", "G", "gesperrt", 255, 192, 255}};
}  // namespace

// Out of range values are clamped: -1 gives the first status and 9 the last. The text and colour
// functions below test the range themselves instead.
const TDokuStatus& DokuStatus(int value) { return kStatus[qBound(0, value, kDokuStatusCount - 1)]; }

QString DokuStatusText(int value, const QList<QString>& hints)
{
    // An unknown 9 shows as "9". A known status beyond the end of a short hint list falls back to
    // the built-in text.
    if (value < 0 || value >= kDokuStatusCount) return QString::number(value);
    if (value < hints.size()) return hints[value];
    return QString::fromUtf8(kStatus[value].Text);
}

TColor DokuStatusColor(int value)
{
    if (value < 0 || value >= kDokuStatusCount) return clBtnFace;
    return kStatus[value].Color();
}

QString DokuStatusCondition(const QList<int>& statuses, const QString& prefix)
{
    QStringList terms;
    for (int s : statuses) {
        QString t = prefix + QStringLiteral("Status=") + QString::number(s);
        // A row whose status was never set counts as status 0. For 0 and 2 the result is "Status=0
        // OR Status IS NULL OR Status=2", which callers must put in parentheses before joining it
        // with AND.
        if (s == 0) t += QStringLiteral(" OR ") + prefix + QStringLiteral("Status IS NULL");
        terms << t;
    }
    return terms.join(QStringLiteral(" OR "));
}

void DokuListSQL(TZAbstractQuery& q, const TDokuView& v)
{
    QStringList sql{QStringLiteral("SELECT * FROM doku"),
                    v.Archiv ? QStringLiteral("WHERE (Archiv=1)") : QStringLiteral("WHERE (Archiv=0 OR Archiv IS NULL)")};
    sql << (v.Version ? QStringLiteral("AND (ID=:k OR ID_ID_Version=:k)") : QStringLiteral("AND (ID_ID_Version IS NULL)"));
    if (v.StatusFilter) {
        const QString cond = DokuStatusCondition(v.Statuses, {});
        if (!cond.isEmpty()) sql << QStringLiteral(" AND (") + cond + QLatin1Char(')');
    }
    sql << (v.Version ? QStringLiteral("ORDER BY ID") : QStringLiteral("ORDER BY Bezeichnung"));
    // The text has to be set before the value is bound, because the parameter k exists only in the
    // version view's statement.
    q.SQL.SetText(sql.join(QLatin1Char('\n')));
    if (v.Version) q.ParamByName(QStringLiteral("k"))->SetValue(v.Key);
}

qint64 DokuFindDuplicate(TZConnection* c, qint64 id, const QString& bez)
{
    auto q = CreateROQuery(c);
    // The designation is compared as a whole: "%" and "_" are plain characters.
    const int kind = c->Kind();
    // Kind 0 lowers both sides in the statement; for other kinds the database's own comparison
    // decides about case.
    const QString same = kind == 0 ? QStringLiteral("LOWER(Bezeichnung)=LOWER(:b1)") : QStringLiteral("Bezeichnung=:b1");
    // The IS NULL test is needed because NULL<>:id is not true in SQL, so without it documents
    // that are no version rows would drop out.
    q->SQL.SetText(QStringLiteral("SELECT ID FROM doku WHERE (Archiv=0 OR Archiv IS NULL)"
                                  " AND ID<>:id AND (ID_ID_Version<>:id OR ID_ID_Version IS NULL) AND ") + same);
    q->ParamByName(QStringLiteral("id"))->SetValue(id);
    q->ParamByName(QStringLiteral("b1"))->SetValue(bez);
    q->Open();
    return q->IsEmpty() ? 0 : q->Fields(0)->AsLargeInt();
}

void DokuSpreadArchiv(TZConnection* c, qint64 id, int archiv)
{
    auto q = CreateQuery(c);
    // Only the version rows change here; the document's own row is left to the caller.
    q->SQL.SetText(QStringLiteral("UPDATE doku SET Archiv=:a WHERE ID_ID_Version=:id"));
    q->ParamByName(QStringLiteral("a"))->SetValue(archiv);
    q->ParamByName(QStringLiteral("id"))->SetValue(id);
    q->ExecSQL();
}

QList<qint64> DokuUsers(TZConnection* c, qint64 root)
{
    QList<qint64> ids;
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT DISTINCT Projekt_ID FROM projektdoku\nWHERE Doku_ID=:r\nAND ID_ID_Version IS NULL"));
    q->ParamByName(QStringLiteral("r"))->SetValue(root);
    q->Open();
    for (; !q->Eof(); q->Next())
        if (q->Fields(0)->AsLargeInt() > 0) ids << q->Fields(0)->AsLargeInt();
    return ids;
}

void DokuUsersSQL(TZAbstractQuery& q, const QList<qint64>& users)
{
    QStringList sql{QStringLiteral("SELECT p.*, l.ArtikelNr, l.ArtikelNr2 FROM projekt p"),
                    QStringLiteral(" LEFT JOIN bauteilvariante l ON (l.ID=p.BauteilVariante_ID)")};
    // No users still needs a valid statement, so the condition 0=1 returns the columns without any
    // row.
    if (users.isEmpty()) sql << QStringLiteral(" WHERE 0=1");
    else {
        QStringList terms;
        // Two users give "p.ID=:u0 OR p.ID=:u1"; the binding loop at the end must count the same
        // way.
        for (int i = 0; i < users.size(); ++i) terms << QStringLiteral("p.ID=:u%1").arg(i);
        sql << QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" OR "));
    }
    sql << QStringLiteral(" ORDER BY Bezeichnung");
    q.SQL.SetText(sql.join(QLatin1Char('\n')));
    for (int i = 0; i < users.size(); ++i) q.ParamByName(QStringLiteral("u%1").arg(i))->SetValue(users[i]);
}

const TDeleteCascade& DokuCascade() { return *StandardCascade(QStringLiteral("qDoku")); }
