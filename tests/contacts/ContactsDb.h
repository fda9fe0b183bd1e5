#pragma once
// A database of one kind made by the schema code and filled with the
// workshop's addresses, for the address book tests.
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/TestServers.h"
#include "support/WorkshopContacts.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>


enum class TDbKind { SQLite, MariaDB, PostgreSQL };
inline std::string KindName(const testing::TestParamInfo<TDbKind>& i)
{
    return i.param == TDbKind::SQLite ? "SQLite" : i.param == TDbKind::MariaDB ? "MariaDB" : "PostgreSQL";
}

class TContactsDb {
public:
    explicit TContactsDb(TDbKind kind)
    {
        SetGenericQueryHandlers({});
        // Schema log lines stay in the test instead of a day's log file.
        ErrMsgSetLogProc([](const QString&, int, TColor) {});
        if (kind == TDbKind::SQLite) {
            conn.Protocol = QStringLiteral("sqlite-3");
            conn.Database = dir_.File(QStringLiteral("Vanto.sq3"));
            CreateTables(&conn, 0);
            conn.Connect();
        } else {
            fresh_ = std::make_unique<TFreshDatabase>(kind == TDbKind::MariaDB ? MariaDBParams() : PostgresParams(),
                                                      QStringLiteral("contacts"));
            ApplyTo(conn, fresh_->Params());
            conn.Connect();
            const int k = conn.Kind();
            TZQuery q;
            q.Connection = &conn;
            CreateTables2(q, k, false);
        }
        AppContext().DB = &conn;
        // The program's own open handler fits the statements to the kind (ILIKE on PostgreSQL).
        InstallGenericQueryHandlers();
        workshop::AddWorkshopContacts(conn);
    }
    ~TContactsDb()
    {
        SetGenericQueryHandlers({});
        ErrMsgSetLogProc(nullptr);
        AppContext().DB = nullptr;
        SetDefaultConnection(nullptr);
        conn.Disconnect();
    }
    QVariant Scalar(const QString& sql)
    {
        QSqlQuery q(conn.Handle());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    void Sql(const QString& sql)
    {
        QSqlQuery q(conn.Handle());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    TZConnection conn;

private:
    TestTempDir dir_;
    std::unique_ptr<TFreshDatabase> fresh_;
};
