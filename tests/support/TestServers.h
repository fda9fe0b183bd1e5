#pragma once
// The MariaDB, PostgreSQL and Firebird databases that scripts/test-servers.sh provides for
// the tests, and fresh databases on them so that no two tests share state.
// Every function here makes the running test FAIL (never skip) when the
// servers' variables are missing or a server cannot be reached.
#include <QString>

#include <ostream>

class TZConnection;

struct ServerParams {
    QString protocol, host;
    int port = 0;
    QString user, password, database;
};

// From VANTO_TEST_MYSQL_* ("MariaDB-10") and VANTO_TEST_PG_* ("postgresql-9").
ServerParams MariaDBParams();
ServerParams PostgresParams();
// From VANTO_TEST_FB_* ("firebird-3.0"): the embedded engine, no host and
// no port; database is the folder of the database files until a fresh one is made.
ServerParams FirebirdParams();

void ApplyTo(TZConnection& connection, const ServerParams& params);

// A server kind a test runs on, named in the test's name.
struct TServerKindCase {
    const char* name;
    ServerParams (*params)();
};
// MariaDB and PostgreSQL, for code whose SQL differs per kind.
inline constexpr TServerKindCase kMariaDbAndPostgres[] = {{"MariaDB", &MariaDBParams}, {"PostgreSQL", &PostgresParams}};
inline void PrintTo(const TServerKindCase& c, std::ostream* os) { *os << c.name; }

// Creates an empty database named prefix_<unique part> (prefix: letters,
// digits, underscore) and returns its name.
QString CreateFreshDatabase(const ServerParams& server, const QString& prefix);
// Drops it again, closing other sessions on it where the server needs that.
void DropDatabase(const ServerParams& server, const QString& name);

// A fresh database for the life of one test.
class TFreshDatabase {
public:
    TFreshDatabase(const ServerParams& server, const QString& prefix);
    ~TFreshDatabase();
    TFreshDatabase(const TFreshDatabase&) = delete;
    TFreshDatabase& operator=(const TFreshDatabase&) = delete;

    const QString& Name() const { return name_; }
    // The server's parameters with the fresh database selected.
    ServerParams Params() const;

private:
    ServerParams server_;
    QString name_;
};
