/*
 * Gives a test a database of the chosen kind and wires the program's global state to it for as
 * long as the object lives. The constructor connects, publishes the connection in the context,
 * installs the generic handlers and then lets the servers build their schema; the destructor takes
 * all this back. Exec, Value, Count and Insert run plain statements on the same connection, so
 * tests can prepare and check rows without going through the dataset under test. Because the state
 * is global, only one such object may be alive at a time.
 */
#pragma once
// A database with the program's schema for the shared-handler tests: an
// SQLite file, or a fresh MariaDB, Firebird or PostgreSQL database (kind 1 / 2 / 3), with
// the generic handlers installed and the context pointing at it.
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TempDir.h"
#include "support/TestServers.h"

#include <memory>

class TSchemaDb {
public:
    explicit TSchemaDb(int kind, bool withSchema = true) : kind_(kind)
    {
        AppContext() = TAppContext();
        // SQLite gets its tables before the connection is opened, while the servers get theirs
        // afterwards through a query on the open connection.
        if (kind == 0) {
            c.Protocol = QStringLiteral("sqlite-3");
            c.Database = dir.File(QStringLiteral("Vanto.sq3"));
            if (withSchema) CreateTables(&c, 0);
        } else {
            fresh_ = std::make_unique<TFreshDatabase>(kind == 1   ? MariaDBParams()
                                                      : kind == 2 ? FirebirdParams()
                                                                  : PostgresParams(),
                                                      QStringLiteral("h6"));
            ApplyTo(c, fresh_->Params());
        }
        c.Connect();
        AppContext().DB = &c;
        InstallGenericQueryHandlers();
        SetDefaultConnection(&c);
        if (kind != 0 && withSchema) {
            auto q = CreateQuery(&c);
            CreateTables2(*q, kind, false);
        }
    }
    // The shared pointers to the connection are cleared here, before the member itself is
    // destroyed.
    ~TSchemaDb()
    {
        c.Disconnect();
        AppContext() = TAppContext();
        SetGenericQueryHandlers({});
        SetDefaultConnection(nullptr);
    }
    int Kind() const { return kind_; }

    // Runs a statement; values bound to :P0, :P1 ...
    void Exec(const QString& sql, const QVariantList& values = {})
    {
        auto q = CreateQuery(&c);
        q->SQL.SetText(sql);
        for (int i = 0; i < values.size(); ++i) q->ParamByName(QStringLiteral("P%1").arg(i))->SetValue(values[i]);
        q->ExecSQL();
    }
    QVariant Value(const QString& sql, const QVariantList& values = {})
    {
        auto q = CreateROQuery(&c);
        q->SQL.SetText(sql);
        for (int i = 0; i < values.size(); ++i) q->ParamByName(QStringLiteral("P%1").arg(i))->SetValue(values[i]);
        q->Open();
        // No row and a NULL both come back as a null value. It is read before Close, while the
        // record is still there.
        QVariant v = q->IsEmpty() ? QVariant() : q->Fields(0)->Value();
        q->Close();
        return v;
    }
    qint64 Count(const QString& table, const QString& where = {}, const QVariantList& values = {})
    {
        return Value(QStringLiteral("SELECT COUNT(*) FROM ") + table + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                     values)
            .toLongLong();
    }
    // Inserts a row through a plain statement and returns its ID.
    qint64 Insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        QStringList marks;
        for (int i = 0; i < values.size(); ++i) marks << QStringLiteral(":P%1").arg(i);
        auto q = CreateQuery(&c);
        q->SQL.SetText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (int i = 0; i < values.size(); ++i) q->ParamByName(QStringLiteral("P%1").arg(i))->SetValue(values[i]);
        q->ExecSQL();
        // The highest ID is the new row's only as long as keys rise and nobody else writes to the
        // table.
        return Value(QStringLiteral("SELECT MAX(ID) FROM ") + table).toLongLong();
    }

    // Members are destroyed from the bottom up, so the connection goes before the directory and
    // the server database it uses.
    std::unique_ptr<TFreshDatabase> fresh_;
    TestTempDir dir;
    TZConnection c{QStringLiteral("DB")};

private:
    int kind_;
};

// Collects log lines for the scope of a test.
struct TLogCapture {
    // The callback keeps a reference to the list, so the list must outlive this object.
    explicit TLogCapture(QStringList& lines)
    {
        ErrMsgSetLogProc([&lines](const QString& text, int, TColor) { lines << text; });
    }
    ~TLogCapture() { ErrMsgSetLogProc({}); }
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;
};

inline const char* KindName(int kind)
{
    return kind == 0 ? "SQLite" : kind == 1 ? "MariaDB" : kind == 2 ? "Firebird" : "PostgreSQL";
}
