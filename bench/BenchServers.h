#pragma once
// The database kinds a benchmark runs on: SQLite always, MariaDB and
// PostgreSQL when the variables of scripts/test-servers.sh are set
// (eval "$(bash scripts/test-servers.sh start)"). A benchmark on a server
// works in a database of its own, made for it and dropped after it.
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdio>
#include <exception>

struct TBenchKind {
    QString name;  // "SQLite", "MariaDB", "PostgreSQL"
    QString protocol, host, user, password, database;
    int port = 0;
    bool IsServer() const { return !host.isEmpty(); }
    int Kind() const { return ProtocolKind(protocol); }
};

inline TBenchKind BenchSqliteKind()
{
    TBenchKind k;
    k.name = QStringLiteral("SQLite");
    k.protocol = QStringLiteral("sqlite-3");
    return k;
}

// A server kind from its test-server variables; nullopt-like empty name when unset.
inline TBenchKind BenchServerFromEnv(const char* name, const char* prefix, const char* protocol)
{
    TBenchKind k;
    const QByteArray p(prefix);
    auto read = [&](const char* suffix) { return qEnvironmentVariable((p + suffix).constData()); };
    if (read("HOST").isEmpty() || read("PORT").isEmpty()) return k;
    k.name = QString::fromLatin1(name);
    k.protocol = QString::fromLatin1(protocol);
    k.host = read("HOST");
    k.port = read("PORT").toInt();
    k.user = read("USER");
    k.password = read("PASSWORD");
    k.database = read("DB");
    return k;
}

// The server kinds whose variables are set; VANTO_BENCH_KINDS (e.g.
// "mariadb,postgresql") narrows them.
inline QList<TBenchKind> BenchServerKinds()
{
    QList<TBenchKind> out;
    const QString only = qEnvironmentVariable("VANTO_BENCH_KINDS").toLower();
    for (const TBenchKind& k : {BenchServerFromEnv("MariaDB", "VANTO_TEST_MYSQL_", "MariaDB-10"),
                                BenchServerFromEnv("PostgreSQL", "VANTO_TEST_PG_", "postgresql-9")})
        if (!k.name.isEmpty() && (only.isEmpty() || only.contains(k.name.toLower()))) out << k;
    return out;
}

inline void BenchApply(TZConnection& c, const TBenchKind& k, const QString& database)
{
    c.Protocol = k.protocol;
    c.HostName = k.host;
    c.Port = k.port;
    c.User = k.user;
    c.Password = k.password;
    c.Database = database;
}

// Names are made here from a prefix of letters and digits, so quoting cannot be escaped.
inline QString BenchQuotedDb(const TBenchKind& k, const QString& name)
{
    return k.Kind() == 1 ? QLatin1Char('`') + name + QLatin1Char('`') : QLatin1Char('"') + name + QLatin1Char('"');
}

inline void BenchOnServer(const TBenchKind& k, const QString& sql)
{
    TZConnection admin;
    BenchApply(admin, k, k.database);
    admin.Connect();
    admin.ExecuteDirect(sql);
    admin.Disconnect();
}

// A fresh database named prefix_<pid>_<time>.
inline QString BenchCreateDatabase(const TBenchKind& k, const QString& prefix)
{
    static int counter = 0;
    const QString name = QStringLiteral("%1_%2_%3_%4")
                             .arg(prefix)
                             .arg(QCoreApplication::applicationPid())
                             .arg(QString::number(QDateTime::currentMSecsSinceEpoch(), 36))
                             .arg(counter++)
                             .toLower();
    BenchOnServer(k, QStringLiteral("CREATE DATABASE ") + BenchQuotedDb(k, name) +
                         (k.Kind() == 1 ? QStringLiteral(" CHARACTER SET utf8mb4") : QString()));
    return name;
}

// Drops a benchmark's database once its own connections are closed. A plain
// DROP DATABASE waits for the server's own workers there (PostgreSQL's
// autovacuum) and stops them itself, where WITH (FORCE) would refuse them to
// a user who is not their role. Used from destructors: a failure is told,
// not thrown.
inline void BenchDropDatabase(const TBenchKind& k, const QString& name)
{
    try {
        BenchOnServer(k, QStringLiteral("DROP DATABASE IF EXISTS ") + BenchQuotedDb(k, name));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the benchmark database %s was not dropped: %s\n", qPrintable(name), e.what());
    }
}

#include "db/DBKinds.h"
#include "db/uDatenbank.h"
#include "platform/db/Query.h"

// The program's schema on a connection, as a new workshop of the kind gets
// it with the indexes every start adds.
inline void BenchCreateSchema(TZConnection& c)
{
    const int kind = c.Kind();
    if (kind == 0) {
        CreateTables(&c, 0);
        c.Connect();
    } else {
        c.Connect();
        TZQuery q;
        q.Connection = &c;
        CreateTables2(q, kind, kind == 1);
        c.ClearColumnCache();
    }
    TZQuery q;
    q.Connection = &c;
    CreateExtraIndexes(q, kind);
}
