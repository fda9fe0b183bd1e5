/*
 * Makes GUID texts for records and can first repair the stored ones, handles the connect and login
 * events, and reads single values from the param table. The repair hangs on a pending flag in the
 * application context: the first GetGUID call that does not skip the check clears it and walks the
 * tables before making its own GUID. Param values are not cached; each read opens and closes its
 * own query.
 */
#include "db/RecordGuid.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"

#include <QElapsedTimer>
#include <QTime>
#include <QUuid>

QString NewGuidText()
{
    const QUuid u = QUuid::createUuid();
    // Callers have to test for the empty text, as the repair does before it edits a row.
    if (u.isNull()) return QString();
    return u.toString(QUuid::WithBraces).toUpper();
}

QString GetGUID(bool skipCheck)
{
    TRACE(QStringLiteral("GetGUID"));
    // A call that skips the check leaves the flag set, so the repair stays due for a later call.
    if (AppContext().GuidCheckPending && !skipCheck) {
        AppContext().GuidCheckPending = false;  // cleared first: the pass runs once even when it fails
        GuidRepairPass();
    }
    return NewGuidText();
}

// Handles each table in two steps: first groups of rows sharing a GUID, then rows without one.
// Tables that do not exist or lack the IDGUID column are passed over.
void GuidRepairPass()
{
    QElapsedTimer timer;
    timer.start();
    TZConnection* db = AppContext().DB ? AppContext().DB : DefaultConnection();
    if (!db) return;
    TZQuery q;  // no handlers: no rewriting, no stamping
    q.Connection = db;
    // Taken once, so all rows changed in one pass carry the same time.
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < DBTableList.Count(); ++i) {
        const QString t = DBTableList[i];
        if (!TableExists(q, t, db->Kind()) || !TableFieldExists(q, t, QStringLiteral("IDGUID"), db->Kind())) continue;
        // Sorting by falling count lets the loop stop at the first group below 2: with counts 3,
        // 2, 1, 1 just two groups are visited.
        q.SQL.SetText(QStringLiteral("SELECT COUNT(id) AS cid, IDGUID FROM %1 GROUP BY IDGUID ORDER BY cid DESC")
                          .arg(CheckIdentifier(t)));
        q.Open();
        q.RecordCount();  // all groups read before the rows change
        for (q.First(); !q.Eof() && q.FieldByName(QStringLiteral("cid"))->AsInteger() >= 2; q.Next()) {
            // A second query is needed because the outer one is still walking the groups.
            auto r = CreateQuery(db);
            r->BeforePost = nullptr;  // only the two columns change
            // Rows with NULL never match this comparison; they wait for the second step.
            r->SQL.SetText(QStringLiteral("SELECT ID, IDGUID, IDGUIDT FROM %1 WHERE IDGUID= :s1 ORDER BY ID").arg(t));
            r->ParamByName(QStringLiteral("s1"))->SetValue(q.FieldByName(QStringLiteral("IDGUID"))->AsString());
            r->Open();
            r->First();
            // Starts from the second row, so with the IDs 4, 9 and 12 row 4 keeps its GUID while 9
            // and 12 get new ones.
            for (r->Next(); !r->Eof(); r->Next()) {
                ErrMsgLog(QStringLiteral("E: GUID doppelt: ") + t + QLatin1Char('.') + r->FieldByName(QStringLiteral("ID"))->AsString(), 0,
                          0xC0C0FF);
                const QString guid = NewGuidText();
                // Without a new GUID the row keeps its old one, though the duplicate is already
                // logged.
                if (guid.isEmpty()) continue;
                r->Edit();
                r->FieldByName(QStringLiteral("IDGUID"))->SetAsString(guid);
                r->FieldByName(QStringLiteral("IDGUIDT"))->SetAsFloat(DateTimeToFloat(now));
                r->Post();
            }
            r->Close();
        }
        q.Close();
        q.SQL.SetText(QStringLiteral("SELECT ID, IDGUID, IDGUIDT FROM %1 WHERE IDGUID IS NULL OR IDGUID= :s1 ").arg(t));
        q.ParamByName(QStringLiteral("s1"))->SetValue(QString(QLatin1String("")));
        q.Open();
        // Fetches all rows before the posts, since a filled row no longer meets the WHERE
        // condition.
        q.RecordCount();
        for (q.First(); !q.Eof(); q.Next()) {
            const QString guid = NewGuidText();
            if (guid.isEmpty()) continue;
            q.Edit();
            TField* g = q.FieldByName(QStringLiteral("IDGUID"));
            TField* gt = q.FieldByName(QStringLiteral("IDGUIDT"));
            // Both fields are unlocked just for this write and locked again after the post.
            g->SetReadOnly(false);
            gt->SetReadOnly(false);
            g->SetAsString(guid);
            gt->SetAsFloat(DateTimeToFloat(now));
            q.Post();
            g->SetReadOnly(true);
            gt->SetReadOnly(true);
            ErrMsgLog(QStringLiteral("W: GUID fehlte: ") + t + QLatin1Char('.') + q.FieldByName(QStringLiteral("ID"))->AsString(), 0, 0xC0C0FF);
        }
        q.Close();
    }
    const qint64 ms = timer.elapsed();
    // Short passes stay out of the log; one of 75000 ms is logged as "01:15:000".
    if (ms >= 5000)
        ErrMsgLog(QStringLiteral("GUID Test dauer: ") + QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("mm:ss:zzz")));
}

void DBBeforeConnect(TZConnection* connection)
{
    if (!connection) return;
    TRACE(QStringLiteral("DBBeforeConnect"));
    const QString p = connection->Protocol.toLower();
    const bool sqlite = p.startsWith(QLatin1String("sqlite"));
    if (sqlite && connection->HostName.trimmed().isEmpty()) connection->HostName = QStringLiteral("localhost");
    // The Qt driver loads its own client library; there is no location to choose.
    if (DebugMode >= 1) {
        // SQLite logs the database alone, other protocols host, database and port, as in
        // "srv:parts:3306".
        const QString h = sqlite ? QString() : connection->HostName + QLatin1Char(':');
        const QString n = sqlite ? QString() : QLatin1Char(':') + QString::number(connection->Port);
        ErrMsgLog(QStringLiteral("DB.LibraryLocation:  .Protocol: ") + connection->Protocol + QStringLiteral(" .Database: ") +
                  h + connection->Database + n);
    }
}

void DBLogin(TZConnection*, QString&, QString& password)
{
    TRACE(QStringLiteral("DBLogin"));
    // Works on a copy, so a cancelled dialog leaves the caller's password unchanged.
    QString value = password;
    if (InputQuery(LangConstRaw(34), LangConstText(35), true, value)) {
        password = value;
        return;
    }
    if (AppContext().CloseMainWindow) AppContext().CloseMainWindow();
    ErrMsgClear();
    // Leaves by exception, so the connect does not go on with the old password.
    Abort();
}

namespace {
// The column name is put into the text because it cannot be bound; the callers pass fixed names.
QVariant ParamValue(int parNr, const char* column)
{
    auto q = CreateROQuery(AppContext().DB);
    q->SQL.SetText(QStringLiteral("SELECT ParNr, %1 FROM param WHERE ParNr= :ParNr").arg(QLatin1String(column)));
    q->ParamByName(QStringLiteral("ParNr"))->SetValue(parNr);
    q->Open();
    // Stays invalid when the row is missing or the value is NULL; QVariant then converts it to 0
    // or an empty text.
    QVariant v;
    if (!q->IsEmpty() && !q->Fields(1)->IsNull()) v = q->Fields(1)->Value();
    q->Close();
    return v;
}
}  // namespace

// A stored 0 and a missing row give the same result, so callers cannot tell them apart.
double GetParamFloat(int parNr)
{
    TRACE(QStringLiteral("GetParamFloat(%1)").arg(parNr));
    return ParamValue(parNr, "ValFloat").toDouble();
}

int GetParamInt(int parNr)
{
    TRACE(QStringLiteral("GetParamInt(%1)").arg(parNr));
    return ParamValue(parNr, "ValInt").toInt();
}

QString GetParamText(int parNr)
{
    TRACE(QStringLiteral("GetParamText(%1)").arg(parNr));
    return ParamValue(parNr, "ValText").toString();
}

// As with the text variant, an empty result may mean no row, NULL or an empty value.
QString GetParamMemo(int parNr)
{
    TRACE(QStringLiteral("GetParamMemo(%1)").arg(parNr));
    return ParamValue(parNr, "ValMemo").toString();
}
