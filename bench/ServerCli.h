#pragma once
// The yardstick on a database server: the server's own command-line client
// (`mariadb`, `psql`) running a script on the benchmark's database, timed
// like the sqlite3 tool (bench/Sqlite3Cli.h), and the connection a
// benchmark opens there. The password goes to the client in its
// environment, not on its command line.
//   bench --server=mariadb|postgresql --server-db=NAME
#include "bench/BenchServers.h"
#include "bench/Sqlite3Cli.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

#include <map>
#include <optional>

// The kind named by --server=..., from the test-server variables.
inline std::optional<TBenchKind> BenchServerKindNamed(const QString& name)
{
    for (const TBenchKind& k : BenchServerKinds())
        if (k.name.compare(name, Qt::CaseInsensitive) == 0) return k;
    return std::nullopt;
}

// Connects to an existing workshop database on the kind.
inline void BenchConnectExisting(TZConnection& c, const TBenchKind& k, const QString& database, bool readOnly = false)
{
    BenchApply(c, k, database);
    c.ReadOnly = readOnly;
    c.Connect();
}

// Takes --server=KIND and --server-db=NAME from the command line; false for any other argument.
inline bool BenchServerArg(const std::string& a, QString& server, QString& serverDb)
{
    if (a.rfind("--server=", 0) == 0) server = QString::fromStdString(a.substr(9));
    else if (a.rfind("--server-db=", 0) == 0) serverDb = QString::fromStdString(a.substr(12));
    else return false;
    return true;
}

inline void BenchNoServerHint(const QString& server)
{
    std::fprintf(stderr, "no %s test server: start them with eval \"$(bash scripts/test-servers.sh start)\"\n", qPrintable(server));
}

// Connects to the workshop `database` on the kind named; nullopt when its test server is not running.
inline std::optional<TBenchKind> BenchConnectServer(TZConnection& c, const QString& server, const QString& database,
                                                    bool readOnly = false)
{
    const auto kind = BenchServerKindNamed(server);
    if (!kind) BenchNoServerHint(server);
    else BenchConnectExisting(c, *kind, database, readOnly);
    return kind;
}

inline const char* BenchClientName(const TBenchKind& k)
{
    return !k.IsServer() ? "sqlite3" : k.Kind() == 1 ? "mariadb" : "psql";
}

// The statement with its named parameters written as literals, for a client
// that has no binds of its own; values are the benchmark's, never outside input.
inline QString BenchInlineParams(QString sql, const std::map<QString, QString>& literals)
{
    for (const auto& [name, literal] : literals)
        sql.replace(QRegularExpression(QLatin1Char(':') + name + QStringLiteral("\\b")), literal);
    return sql;
}

inline double RunServerClientScript(const TBenchKind& k, const QString& database, const QString& script,
                                    const std::string& output = "/dev/null")
{
    QTemporaryFile f;
    if (!f.open()) throw std::runtime_error("cannot write the client script");
    f.write(script.toUtf8());
    f.flush();
    const bool maria = k.Kind() == 1;
    const std::string port = std::to_string(k.port);
    std::vector<std::string> args;
    if (maria)
        args = {"mariadb", "--no-defaults", "--batch", "--skip-column-names", "-h", k.host.toStdString(), "-P", port,
                "-u", k.user.toStdString(), "-D", database.toStdString()};
    else
        // Unaligned and without headers, as mariadb --batch and sqlite3 write
        // rows: an aligned table reads the whole result and pads every cell first.
        args = {"psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", k.host.toStdString(), "-p", port,
                "-U", k.user.toStdString(), "-d", database.toStdString()};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back((maria ? "MYSQL_PWD=" : "PGPASSWORD=") + k.password.toStdString());
    return RunScriptProcess(args, f.fileName().toStdString(), &env, output);
}

// As Sqlite3WorkSeconds: the work runs less the idle runs, medians of one repetition.
inline double ServerClientWorkSeconds(const TBenchKind& k, const QString& database, const QString& work, const QString& idle,
                                      int rounds = 5)
{
    return WorkSeconds([&](const QString& script) { return RunServerClientScript(k, database, script); }, work, idle,
                              rounds);
}

// Milliseconds per statement of the kind's client: `statements` run `times`
// times, less the client's start. On SQLite `db` is the file, and as many
// idle statements are taken off; on a server each idle statement would take a
// round trip off the client's figure, so only its start and login are.
inline double BenchClientMs(const TBenchKind& k, const QString& db, const QStringList& statements, int times, bool readOnly = true)
{
    QString work, idle;
    for (int i = 0; i < times; ++i)
        for (const QString& s : statements) {
            work += s.trimmed() + (s.trimmed().endsWith(QLatin1Char(';')) ? QStringLiteral("\n") : QStringLiteral(";\n"));
            if (!k.IsServer()) idle += QStringLiteral("SELECT 1 FROM bauteil WHERE 1 = 0;\n");
        }
    const double s = k.IsServer() ? ServerClientWorkSeconds(k, db, work, idle)
                                  : Sqlite3WorkSeconds(db.toStdString(), work, idle, readOnly);
    return s * 1000.0 / times;
}

// The rows the kind's client finds for a statement (its literals inlined), so
// that a benchmark can tell both sides read the same rows; -1 when it printed
// no count.
inline qint64 BenchClientRows(const TBenchKind& k, const QString& db, const QString& sql)
{
    QTemporaryFile out;
    if (!out.open()) throw std::runtime_error("cannot write the client's output");
    const QString script = QStringLiteral("SELECT COUNT(*) FROM (%1) AS counted;\n").arg(sql);
    if (k.IsServer()) RunServerClientScript(k, db, script, out.fileName().toStdString());
    else RunSqlite3Script(db.toStdString(), script, true, out.fileName().toStdString());
    bool ok = false;
    const qint64 n = QString::fromUtf8(out.readAll()).trimmed().toLongLong(&ok);
    return ok ? n : -1;
}
