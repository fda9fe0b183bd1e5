// The test servers and the harness around them: reachable with the exported
// parameters, fresh databases kept apart and really dropped, UTF-8 kept, and
// a clear failure (not a skip) when the servers are missing.
#include "support/TestServers.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Runs the same database checks against each server kind, then checks how the harness reports its
// own errors. A parameterised test takes its ServerParams from GetParam().params(), creates a
// TFreshDatabase there and points a TZConnection at it with ApplyTo before connecting. The later
// tests go the other way: they break an environment variable or a parameter and expect the helper
// to record a non-fatal gtest failure with a given text. Exceptions from those helpers are
// swallowed, so that only the recorded failure is judged.
class ServerTest : public ::testing::TestWithParam<TServerKindCase> {};

// Gives the first column of the first row as text, so a count arrives as "1". The marker for an
// empty result keeps a missing row apart from a row holding an empty string.
QString ReadOne(TZConnection& c, const QString& sql)
{
    TZReadOnlyQuery q;
    q.Connection = &c;
    q.SQL.SetText(sql);
    q.Open();
    return q.IsEmpty() ? QStringLiteral("<no row>") : q.Fields(0)->AsString();
}

TEST_P(ServerTest, FreshDatabasesAreEmptyApartAndDroppedAfterwards)
{
    const ServerParams server = GetParam().params();
    // Declared outside the block because the object that supplies the name is gone when the drop
    // is checked.
    QString firstName;
    {
        TFreshDatabase first(server, QStringLiteral("harness"));
        // Same prefix as the first one: the harness itself has to make the two names differ.
        TFreshDatabase second(server, QStringLiteral("harness"));
        firstName = first.Name();
        ASSERT_NE(first.Name(), second.Name());

        TZConnection a, b;
        ApplyTo(a, first.Params());
        ApplyTo(b, second.Params());
        a.Connect();
        b.Connect();
        EXPECT_TRUE(a.Tables().isEmpty()) << "a fresh database must start empty";
        a.ExecuteDirect(QStringLiteral("CREATE TABLE only_here (ID INTEGER PRIMARY KEY)"));
        EXPECT_TRUE(a.Tables().contains(QStringLiteral("only_here"), Qt::CaseInsensitive));
        EXPECT_FALSE(b.Tables().contains(QStringLiteral("only_here"), Qt::CaseInsensitive))
            << "two fresh databases must not share tables";
        // Left connected on purpose: dropping must not depend on every test closing first.
    }
    TZConnection gone;
    // Host and login stay those that worked above; only the database name changes, so a throw
    // points to the dropped database.
    ServerParams p = server;
    p.database = firstName;
    ApplyTo(gone, p);
    EXPECT_THROW(gone.Connect(), EDatabaseError) << "database " << firstName.toStdString() << " was not dropped";
}

TEST_P(ServerTest, TextRoundTripsAsUtf8)
{
    TFreshDatabase db(GetParam().params(), QStringLiteral("harness_utf8"));
    TZConnection c;
    ApplyTo(c, db.Params());
    c.Connect();
    c.ExecuteDirect(QStringLiteral("CREATE TABLE t (ID INTEGER PRIMARY KEY, Name VARCHAR(100))"));
    // Mixes characters of two bytes in UTF-8 (ä, Ø, µ) with a dash of three bytes that Latin-1
    // lacks.
    const QString text = QStringLiteral("Gehäuse Ø 5 mm, 10 µF ±20 % – Größe");
    c.ExecuteDirect(QStringLiteral("INSERT INTO t (ID, Name) VALUES (?, ?)"), {1, text});
    EXPECT_EQ(ReadOne(c, QStringLiteral("SELECT Name FROM t WHERE ID = 1")), text);
    // Here the umlaut is part of the SQL text instead of a bound value, and the server does the
    // matching. COUNT always yields a row, so a mismatch reads "0".
    EXPECT_EQ(ReadOne(c, QStringLiteral("SELECT COUNT(*) FROM t WHERE Name LIKE '%Größe'")), QStringLiteral("1"));
}

// Every connection to PostgreSQL leaves the JIT compiler off: the program's
// lists are short statements over many rows, where compiling costs more than it gains.
TEST(PostgresSession, EveryConnectionHasTheJitCompilerOff)
{
    TFreshDatabase db(PostgresParams(), QStringLiteral("harness_jit"));
    TZConnection c;
    ApplyTo(c, db.Params());
    // The second round reconnects the same object: jit belongs to the session, so it has to be off
    // again in the new one.
    for (int round = 0; round < 2; ++round) {
        c.Connect();
        EXPECT_EQ(ReadOne(c, QStringLiteral("SHOW jit")), QStringLiteral("off")) << "connection " << round + 1;
        c.Disconnect();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerTest, ::testing::ValuesIn(kMariaDbAndPostgres),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets one variable to a value (or unsets it) for the life of the object.
class EnvOverride {
public:
    // Stores the old state before changing anything. The name is kept as a pointer, not copied, so
    // it must outlive the object; the tests pass literals.
    EnvOverride(const char* name, const char* value) : name_(name)
    {
        had_ = qEnvironmentVariableIsSet(name);
        old_ = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvOverride()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    // Needed beside old_ because qgetenv returns an empty array both for an unset variable and for
    // one set to nothing.
    bool had_;
    QByteArray old_;
};

// The gtest failure stays recorded after the catch; an escaping exception would end the test
// before the failure is compared.
void CallMariaDB() { try { MariaDBParams(); } catch (const std::exception&) {} }
void CallPostgres() { try { PostgresParams(); } catch (const std::exception&) {} }

TEST(ServerParamsTest, MissingOrBrokenVariablesFailTheTestWithHowToStart)
{
    struct Case {
        const char* variable;
        const char* value;  // nullptr: unset
        void (*call)();
        const char* expected;
    };
    // The two port cases with a value differ: "33o6" contains a letter, "0" is a number but no
    // usable port.
    const Case cases[] = {
        {"VANTO_TEST_MYSQL_HOST", nullptr, &CallMariaDB, "VANTO_TEST_MYSQL_HOST not set"},
        {"VANTO_TEST_MYSQL_PORT", nullptr, &CallMariaDB, "VANTO_TEST_MYSQL_PORT not set"},
        {"VANTO_TEST_MYSQL_USER", nullptr, &CallMariaDB, "VANTO_TEST_MYSQL_USER not set"},
        {"VANTO_TEST_MYSQL_PASSWORD", nullptr, &CallMariaDB, "VANTO_TEST_MYSQL_PASSWORD not set"},
        {"VANTO_TEST_MYSQL_DB", nullptr, &CallMariaDB, "VANTO_TEST_MYSQL_DB not set"},
        {"VANTO_TEST_MYSQL_PORT", "33o6", &CallMariaDB, "not a port number"},
        {"VANTO_TEST_PG_HOST", nullptr, &CallPostgres, "VANTO_TEST_PG_HOST not set"},
        {"VANTO_TEST_PG_PORT", nullptr, &CallPostgres, "VANTO_TEST_PG_PORT not set"},
        {"VANTO_TEST_PG_USER", nullptr, &CallPostgres, "VANTO_TEST_PG_USER not set"},
        {"VANTO_TEST_PG_PASSWORD", nullptr, &CallPostgres, "VANTO_TEST_PG_PASSWORD not set"},
        {"VANTO_TEST_PG_DB", nullptr, &CallPostgres, "VANTO_TEST_PG_DB not set"},
        {"VANTO_TEST_PG_PORT", "0", &CallPostgres, "not a port number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        EnvOverride env(c.variable, c.value);
        static void (*call)() = nullptr;
        // Assigned in each round, since the initialiser of a static runs only once.
        call = c.call;
        // The macro wants exactly one failure containing one substring, so the call runs twice to
        // check both parts of the message. The override lasts until the end of the round.
        EXPECT_NONFATAL_FAILURE(call(), c.expected);
        EXPECT_NONFATAL_FAILURE(call(), "scripts/test-servers.sh");
    }
}

TEST(ServerParamsTest, UnreachableServerAndUnsafeNamesFailClearly)
{
    static ServerParams closed;
    // Starts from working parameters so that the port is the only thing wrong.
    closed = MariaDBParams();
    closed.port = 1;  // nothing listens there
    EXPECT_NONFATAL_FAILURE(
        { try { CreateFreshDatabase(closed, QStringLiteral("x")); } catch (const std::exception&) {} },
        "cannot connect to the MariaDB test server");

    static ServerParams pg;
    pg = PostgresParams();
    EXPECT_NONFATAL_FAILURE(
        { try { CreateFreshDatabase(pg, QStringLiteral("x; DROP DATABASE vanto_test")); } catch (const std::exception&) {} },
        "letters, digits and _ only");
    // Dropping checks the name separately from creating and words its message differently, hence
    // the other expected text.
    EXPECT_NONFATAL_FAILURE(
        { try { DropDatabase(pg, QStringLiteral("vanto_test\" --")); } catch (const std::exception&) {} },
        "other than letters, digits and _");
}

}  // namespace
