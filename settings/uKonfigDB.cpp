/*
 * Creates a server database and fills it with tables over one connection that changes its target
 * on the way. CreateServerDatabase checks kind and name first, connects to the database named by
 * AdminDatabase, looks for the new one and runs the lines of CreateDatabaseSQL when needed. It
 * then disconnects, selects the new name, connects again and lets CreateTables2 do the rest. Kind
 * 2 skips the administrative step and goes straight to the second connection.
 */
#include "settings/uKonfigDB.h"

#include "common/uErrMessages.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

bool IsNewDatabaseName(const QString& name)
{
    // The + rejects an empty name; "my_db2" passes while "my-db" fails.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(name).hasMatch();
}

QString AdminDatabase(int kind)
{
    if (kind == 1) return QStringLiteral("information_schema");
    if (kind == 3) return QStringLiteral("postgres");
    if (IsMsSQLKind(kind)) return QStringLiteral("master");
    return {};
}

QStringList CreateDatabaseSQL(int kind, const QString& quotedName)
{
    if (kind == 1)
        return {QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + quotedName,
                QStringLiteral(" DEFAULT CHARACTER SET utf8 COLLATE utf8_unicode_ci")};
    if (kind == 3) return {QStringLiteral("CREATE DATABASE ") + quotedName, QStringLiteral(" WITH ENCODING='UTF8'")};
    // MS SQL has no IF NOT EXISTS clause on CREATE DATABASE, so an IF line of its own guards the
    // statement.
    if (IsMsSQLKind(kind))
        return {QStringLiteral("IF NOT EXISTS (SELECT * FROM sys.databases WHERE name = :N1)"),
                QStringLiteral("CREATE DATABASE ") + quotedName + QStringLiteral(" COLLATE Latin1_General_100_CI_AS_SC")};
    return {};
}

TCreateDatabase CreateServerDatabase(TZConnection& db, int kind, const QString& name,
                                     const std::function<void(bool)>& tablesRunning)
{
    TRACE(QStringLiteral("CreateServerDatabase"));
    if (kind < 1 || kind > 7) return TCreateDatabase::NotAServer;
    if (!IsNewDatabaseName(name)) return TCreateDatabase::BadName;
    const QString where = db.HostName + QLatin1Char('.') + name;
    ErrMsgLog(QStringLiteral("----"));
    ErrMsgLog(QStringLiteral("Start create Database and tables ") + where);

    db.Disconnect();
    if (kind != 2) {
        db.Database = AdminDatabase(kind);
        try {
            db.Connect();
            TZQuery q;
            q.Connection = &db;
            bool exists = false;
            // An existing (empty) database is used as it is: its user may have no right to create one.
            if (kind == 1 || kind == 3) {
                // Both sides are lowered, so a wanted "Shop" finds an existing "shop" and no
                // CREATE is sent.
                q.SQL.SetText(kind == 3 ? QStringLiteral("SELECT datname FROM pg_catalog.pg_database WHERE LOWER(datname)= :N1")
                                        : QStringLiteral("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE "
                                                         "LOWER(SCHEMA_NAME)= :N1"));
                q.ParamByName(QStringLiteral("N1"))->SetAsString(name.toLower());
                q.Open();
                exists = !q.IsEmpty();
                q.Close();
            }
            // For MS SQL exists is still false here, as its statement carries its own test; that
            // is also why N1 is bound for those kinds alone.
            if (!exists) {
                q.SQL.SetText(CreateDatabaseSQL(kind, db.QuoteIdentifier(name)).join(QLatin1Char('\n')));
                if (IsMsSQLKind(kind)) q.ParamByName(QStringLiteral("N1"))->SetAsString(name);
                q.ExecSQL();
            }
        } catch (const std::exception& e) {
            ErrMsgLog(QStringLiteral("E: Cannot create the Database \"") + where + QStringLiteral("\": ") +
                          QString::fromUtf8(e.what()), 0, clLogError);
            db.Disconnect();
            return TCreateDatabase::CreateFailed;
        }
        db.Disconnect();
    }

    db.Database = name;
    if (tablesRunning) tablesRunning(true);
    // Reports the end from a destructor, so false is sent on the normal return and also when
    // Connect or CreateTables2 throws.
    struct TEnd {
        const std::function<void(bool)>& f;
        ~TEnd()
        {
            if (f) f(false);
        }
    } end{tablesRunning};
    db.Connect();
    {
        // The inner block destroys the query before its connection is disconnected.
        TZQuery q;
        q.Connection = &db;
        CreateTables2(q, kind, true);
    }
    db.ClearColumnCache();
    db.Disconnect();
    ErrMsgLog(QStringLiteral("Database and tables successfully created ") + where, 0, 0xA0FFA0);
    return TCreateDatabase::Created;
}
