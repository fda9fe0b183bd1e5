/*
 * Gives tests their database servers: it reads connection parameters from the environment, copies
 * them into a connection, and creates and drops databases with unique names. A parameter set from
 * one of the three readers goes to CreateFreshDatabase, whose statement runs over a short-lived
 * connection to the server's own database; for Firebird a template file is copied instead.
 * TFreshDatabase ties both ends to one object, creating in the constructor and dropping in the
 * destructor. Problems end in FailTest, which marks the running test as failed and throws, so code
 * after such a call can rely on checked values.
 */
#include "TestServers.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"

#include <QThread>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

const char* const kHowToStart =
    "start the servers with scripts/test-servers.sh "
    "(eval \"$(bash scripts/test-servers.sh start)\") or run the tests with scripts/run-tests.sh";

// Records the failure in the running test, then stops the caller: a test
// that catches exceptions on purpose still ends up failed.
[[noreturn]] void FailTest(const QString& message)
{
    ADD_FAILURE() << message.toStdString();
    throw std::runtime_error(message.toStdString());
}

// Collects all unset variables before failing, so one message names them all. The names are prefix
// plus suffix: "VANTO_TEST_PG_" and "PORT" give VANTO_TEST_PG_PORT.
ServerParams FromEnvironment(const char* kindName, const char* prefix, const char* protocol)
{
    const QString pre = QString::fromLatin1(prefix);
    QStringList missing;
    auto read = [&](const char* suffix) {
        const QString name = pre + QString::fromLatin1(suffix);
        const QByteArray key = name.toLatin1();
        // Asks whether the variable is set, not whether it has text: an empty password is
        // accepted, while an unset one counts as missing.
        if (!qEnvironmentVariableIsSet(key.constData())) {
            missing << name;
            return QString();
        }
        return qEnvironmentVariable(key.constData());
    };
    ServerParams p;
    p.protocol = QString::fromLatin1(protocol);
    p.host = read("HOST");
    const QString port = read("PORT");
    p.user = read("USER");
    p.password = read("PASSWORD");
    p.database = read("DB");
    // Comes before the port is parsed, so an unset port is reported as missing and not as a bad
    // number.
    if (!missing.isEmpty())
        FailTest(QStringLiteral("%1 test server not configured: %2 not set; %3")
                     .arg(QString::fromLatin1(kindName), missing.join(QStringLiteral(", ")),
                          QString::fromLatin1(kHowToStart)));
    // Text that is no number leaves ok false; 0, negative numbers and 65536 do convert and are
    // refused by the range check.
    bool ok = false;
    p.port = port.toInt(&ok);
    if (!ok || p.port <= 0 || p.port > 65535)
        FailTest(QStringLiteral("%1PORT is not a port number: \"%2\"; %3")
                     .arg(pre, port, QString::fromLatin1(kHowToStart)));
    return p;
}

// Used for messages only; a protocol of another kind is shown by its own text.
QString KindName(const ServerParams& p)
{
    switch (ProtocolKind(p.protocol)) {
    case 1: return QStringLiteral("MariaDB");
    case 3: return QStringLiteral("PostgreSQL");
    case 2: return QStringLiteral("Firebird");
    default: return p.protocol;
    }
}

// Also serves as the name check: a name with other characters fails the test before any SQL or
// file path is built from it. Kind 1 takes backticks, the others double quotes.
QString QuotedName(const ServerParams& p, const QString& name)
{
    // Names are made or checked here to be [a-z0-9_], so quoting cannot be escaped.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!plain.match(name).hasMatch())
        FailTest(QStringLiteral("database name \"%1\" has characters other than letters, digits and _").arg(name));
    if (ProtocolKind(p.protocol) == 1)
        return QLatin1Char('`') + name + QLatin1Char('`');
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Runs one statement on the server's own database. Creating and dropping
// databases can meet a passing conflict when many test processes do it at
// once, so a failed attempt is tried again twice before the test fails.
void RunOnServer(const ServerParams& server, const QString& sql, const QString& what)
{
    QString lastError;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // No wait before the first attempt, then 300 ms and 600 ms, so parallel processes get time
        // to finish their own create or drop.
        if (attempt > 0) QThread::msleep(300 * attempt);
        // A new connection for each attempt, so nothing of a failed one carries over.
        TZConnection admin;
        ApplyTo(admin, server);
        try {
            admin.Connect();
        } catch (const EDatabaseError& e) {
            lastError = QStringLiteral("cannot connect to the %1 test server at %2:%3 as %4 (%5); %6")
                            .arg(KindName(server), server.host, QString::number(server.port), server.user,
                                 e.Message(), QString::fromLatin1(kHowToStart));
            // Without a connection there is nothing to execute or disconnect; the next attempt
            // starts at once with its wait.
            continue;
        }
        try {
            admin.ExecuteDirect(sql);
            admin.Disconnect();
            return;
        } catch (const EDatabaseError& e) {
            lastError = QStringLiteral("%1 on the %2 test server failed: %3").arg(what, KindName(server), e.Message());
        }
        admin.Disconnect();
    }
    // Reached only after three failed attempts; the message is that of the last one.
    FailTest(lastError);
}

// Needs the parameters as FirebirdParams returns them, with database as the folder. Those from
// TFreshDatabase::Params already hold a file path.
QString FirebirdFile(const ServerParams& p, const QString& name)
{
    return QDir(p.database).filePath(name + QStringLiteral(".fdb"));
}

bool IsFirebird(const ServerParams& p) { return ProtocolKind(p.protocol) == 2; }

}  // namespace

// Reads its variables by full name, as it has a folder in place of host and port; these keep their
// defaults, an empty text and 0.
ServerParams FirebirdParams()
{
    QStringList missing;
    auto read = [&](const char* name) {
        if (!qEnvironmentVariableIsSet(name)) missing << QString::fromLatin1(name);
        return qEnvironmentVariable(name);
    };
    ServerParams p;
    p.protocol = QStringLiteral("firebird-3.0");
    p.database = read("VANTO_TEST_FB_DIR");
    p.user = read("VANTO_TEST_FB_USER");
    p.password = read("VANTO_TEST_FB_PASSWORD");
    if (!missing.isEmpty())
        FailTest(QStringLiteral("Firebird test database not configured: %1 not set; %2")
                     .arg(missing.join(QStringLiteral(", ")), QString::fromLatin1(kHowToStart)));
    // Checked here so that a missing template is reported with the hint on starting, and not later
    // as a failed copy.
    if (!QFile::exists(QDir(p.database).filePath(QStringLiteral("template.fdb"))))
        FailTest(QStringLiteral("no Firebird template database in %1; %2").arg(p.database, QString::fromLatin1(kHowToStart)));
    return p;
}

ServerParams MariaDBParams()
{
    return FromEnvironment("MariaDB", "VANTO_TEST_MYSQL_", "MariaDB-10");
}

ServerParams PostgresParams()
{
    return FromEnvironment("PostgreSQL", "VANTO_TEST_PG_", "postgresql-9");
}

// Only fills in the properties; connecting is left to the caller.
void ApplyTo(TZConnection& connection, const ServerParams& params)
{
    connection.Protocol = params.protocol;
    connection.HostName = params.host;
    connection.Port = params.port;
    connection.User = params.user;
    connection.Password = params.password;
    connection.Database = params.database;
}

QString CreateFreshDatabase(const ServerParams& server, const QString& prefix)
{
    static std::atomic<int> counter{0};
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    // For Firebird this is the only check of the characters that end up in the file name, because
    // that branch does not pass through QuotedName.
    if (!plain.match(prefix).hasMatch())
        FailTest(QStringLiteral("database prefix \"%1\" must be letters, digits and _ only").arg(prefix));
    // Process id, time and a counter keep parallel test processes apart;
    // lower case and at most 63 characters suit both servers.
    const QString unique = QStringLiteral("%1_%2_%3")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QString::number(QDateTime::currentMSecsSinceEpoch(), 36))
                               .arg(counter.fetch_add(1));
    // Cuts the prefix and never the unique part. With a unique part of 16 characters the prefix
    // keeps at most 46, and 46 + 1 + 16 gives 63.
    const QString name = (prefix.left(62 - int(unique.size())) + QLatin1Char('_') + unique).toLower();
    if (IsFirebird(server)) {
        // The embedded engine has no server to ask: a copy of the empty template is a new database.
        if (!QFile::copy(QDir(server.database).filePath(QStringLiteral("template.fdb")), FirebirdFile(server, name)))
            FailTest(QStringLiteral("cannot copy the Firebird template to %1").arg(FirebirdFile(server, name)));
        return name;
    }
    QString sql = QStringLiteral("CREATE DATABASE ") + QuotedName(server, name);
    if (ProtocolKind(server.protocol) == 1)
        sql += QStringLiteral(" CHARACTER SET utf8mb4");
    RunOnServer(server, sql, QStringLiteral("creating database ") + name);
    return name;
}

// A database that is already gone is no error: the SQL says IF EXISTS, and the result of removing
// the Firebird file is ignored.
void DropDatabase(const ServerParams& server, const QString& name)
{
    if (IsFirebird(server)) {
        QuotedName(server, name);  // checks the name
        QFile::remove(FirebirdFile(server, name));
        return;
    }
    QString sql = QStringLiteral("DROP DATABASE IF EXISTS ") + QuotedName(server, name);
    if (ProtocolKind(server.protocol) == 3)
        sql += QStringLiteral(" WITH (FORCE)");  // a test's connection may still be open
    RunOnServer(server, sql, QStringLiteral("dropping database ") + name);
}

// If creating fails, the constructor throws and the destructor does not run, so there is no drop
// of a name that was never made. server_ keeps the original database, because the later drop must
// not be sent over a connection to the database being dropped.
TFreshDatabase::TFreshDatabase(const ServerParams& server, const QString& prefix)
    : server_(server), name_(CreateFreshDatabase(server, prefix))
{
}

TFreshDatabase::~TFreshDatabase()
{
    // An exception leaving a destructor would end the whole test process, so it stops here.
    try {
        DropDatabase(server_, name_);
    } catch (const std::exception&) {
        // Already recorded as a failure of the test.
    }
}

// For Firebird database becomes the full path of the copied file, otherwise the new name. Use the
// result for connecting, not for creating or dropping.
ServerParams TFreshDatabase::Params() const
{
    ServerParams p = server_;
    p.database = IsFirebird(server_) ? FirebirdFile(server_, name_) : name_;
    return p;
}
