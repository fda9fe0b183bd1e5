// Statements with parameters that a connection keeps prepared between runs:
// the same text is prepared once, and a reconnect, a schema change, a failed
// statement or a rolled-back transaction leave every later run right.
#include "support/OwnMariaDB.h"
#include "support/TestServers.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

namespace {

struct KeptCase {
    const char* name;
    ServerParams (*params)();
};

const KeptCase kKeptServers[] = {
    {"MariaDB", &MariaDBParams},
    {"PostgreSQL", &PostgresParams},
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

class KeptStatementTest : public ::testing::TestWithParam<KeptCase> {
protected:
    void SetUp() override
    {
        db_ = std::make_unique<TFreshDatabase>(GetParam().params(), QStringLiteral("kept"));
        ApplyTo(c_, db_->Params());
        c_.Connect();
        c_.ExecuteDirect(QStringLiteral("CREATE TABLE lager (ID INTEGER PRIMARY KEY, Name VARCHAR(40) NOT NULL, "
                                        "Menge INTEGER NOT NULL, CONSTRAINT lager_name UNIQUE (Name))"));
        c_.ExecuteDirect(QStringLiteral("INSERT INTO lager (ID, Name, Menge) VALUES (1, 'R1', 10), (2, 'C1', 20), (3, 'D1', 30)"));
    }

    // The stock of a row, read through a dataset with a parameter.
    QString ReadRow(int id, const QString& columns = QStringLiteral("Name, Menge"))
    {
        TZReadOnlyQuery q;
        q.Connection = &c_;
        q.SQL.SetText(QStringLiteral("SELECT %1 FROM lager WHERE ID = :ID").arg(columns));
        q.ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
        q.Open();
        if (q.IsEmpty()) return QStringLiteral("<none>");
        QStringList values;
        for (int i = 0; i < q.FieldCount(); ++i) values << q.Fields(i)->FieldName().toLower() + QLatin1Char('=') + q.Fields(i)->AsString();
        return values.join(QLatin1Char(' '));
    }

    int Book(int id, int amount)
    {
        TZQuery q;
        q.Connection = &c_;
        q.SQL.SetText(QStringLiteral("UPDATE lager SET Menge = Menge + :Amount WHERE ID = :ID"));
        q.ParamByName(QStringLiteral("Amount"))->SetAsInteger(amount);
        q.ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
        return q.ExecSQL();
    }

    void AddRow(int id, const QString& name)
    {
        TZQuery q;
        q.Connection = &c_;
        q.SQL.SetText(QStringLiteral("INSERT INTO lager (ID, Name, Menge) VALUES (:ID, :Name, 0)"));
        q.ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
        q.ParamByName(QStringLiteral("Name"))->SetAsString(name);
        q.ExecSQL();
    }

    bool IsMariaDB() const { return c_.Kind() == 1; }

    // Statements this session has prepared on the server (MariaDB's own count).
    int PreparedOnServer()
    {
        TZReadOnlyQuery q;
        q.Connection = &c_;
        q.SQL.SetText(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_stmt_prepare'"));
        q.Open();
        return q.Fields(1)->AsInteger();
    }

    std::unique_ptr<TFreshDatabase> db_;
    TZConnection c_;
};

TEST_P(KeptStatementTest, ARepeatedStatementIsPreparedOnceAndReadsAndWritesStayRight)
{
    const QStringList names = {"R1", "C1", "D1"};
    int prepared = 0;
    for (int i = 0; i < 6; ++i) {
        // The first round prepares; the later ones must not.
        if (i == 1 && IsMariaDB()) prepared = PreparedOnServer();
        EXPECT_EQ(Book(1 + i % 3, 1), 1);
        EXPECT_EQ(ReadRow(1 + i % 3), QStringLiteral("name=%1 menge=%2").arg(names[i % 3]).arg(10 * (1 + i % 3) + 1 + i / 3));
    }
    if (IsMariaDB()) {
        EXPECT_EQ(PreparedOnServer(), prepared) << "the booking and the read are prepared once per connection";
        // A read of pictures is let go after each open, with the buffer its largest value took.
        c_.ExecuteDirect(QStringLiteral("CREATE TABLE bild (ID INTEGER PRIMARY KEY, Bild LONGBLOB)"));
        c_.ExecuteDirect(QStringLiteral("INSERT INTO bild (ID, Bild) VALUES (1, ?)"), {QByteArray(300000, 'x')});
        for (int i = 0; i < 3; ++i) {
            if (i == 1) prepared = PreparedOnServer();  // after the first open has looked up the new table
            TZReadOnlyQuery q;
            q.Connection = &c_;
            q.SQL.SetText(QStringLiteral("SELECT Bild FROM bild WHERE ID = :ID"));
            q.ParamByName(QStringLiteral("ID"))->SetAsInteger(1);
            q.Open();
            EXPECT_EQ(q.Fields(0)->AsBytes().size(), 300000);
        }
        EXPECT_EQ(PreparedOnServer() - prepared, 2);
    }
    // Two datasets open on the same text at once each hold their own statement.
    TZReadOnlyQuery a, b;
    for (TZReadOnlyQuery* q : {&a, &b}) {
        q->Connection = &c_;
        q->SQL.SetText(QStringLiteral("SELECT Name, Menge FROM lager WHERE ID = :ID"));
    }
    a.ParamByName(QStringLiteral("ID"))->SetAsInteger(2);
    b.ParamByName(QStringLiteral("ID"))->SetAsInteger(3);
    a.Open();
    b.Open();
    EXPECT_EQ(a.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("C1"));
    EXPECT_EQ(b.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("D1"));
}

TEST_P(KeptStatementTest, AReconnectPreparesAnew)
{
    EXPECT_EQ(Book(1, 5), 1);
    EXPECT_EQ(ReadRow(1), QStringLiteral("name=R1 menge=15"));
    c_.Disconnect();
    c_.Connect();
    EXPECT_EQ(Book(1, 5), 1);
    EXPECT_EQ(ReadRow(1), QStringLiteral("name=R1 menge=20"));
}

TEST_P(KeptStatementTest, ASchemaChangeBetweenTwoRunsShowsTheNewColumns)
{
    EXPECT_EQ(ReadRow(2, QStringLiteral("*")), QStringLiteral("id=2 name=C1 menge=20"));
    // Through the connection itself...
    c_.ExecuteDirect(QStringLiteral("ALTER TABLE lager ADD Ort VARCHAR(20)"));
    c_.ExecuteDirect(QStringLiteral("UPDATE lager SET Ort = 'K7'"));
    EXPECT_EQ(ReadRow(2, QStringLiteral("*")), QStringLiteral("id=2 name=C1 menge=20 ort=K7"));
    // ...and through a dataset's ExecSQL.
    TZQuery ddl;
    ddl.Connection = &c_;
    ddl.SQL.SetText(QStringLiteral("ALTER TABLE lager DROP COLUMN Name"));
    ddl.ExecSQL();
    EXPECT_EQ(ReadRow(2, QStringLiteral("*")), QStringLiteral("id=2 menge=20 ort=K7"));
    EXPECT_EQ(Book(2, 1), 1);
    EXPECT_EQ(ReadRow(2, QStringLiteral("Menge")), QStringLiteral("menge=21"));
    // ...and through another connection, as another workstation's update would.
    TZConnection other;
    ApplyTo(other, db_->Params());
    other.Connect();
    other.ExecuteDirect(QStringLiteral("ALTER TABLE lager ADD Fach INTEGER"));
    other.ExecuteDirect(QStringLiteral("UPDATE lager SET Fach = 9"));
    EXPECT_EQ(ReadRow(2, QStringLiteral("*")), QStringLiteral("id=2 menge=21 ort=K7 fach=9"));
    other.ExecuteDirect(QStringLiteral("ALTER TABLE lager %1").arg(IsMariaDB() ? QStringLiteral("MODIFY Ort VARCHAR(200)")
                                                                              : QStringLiteral("ALTER COLUMN Ort TYPE VARCHAR(200)")));
    const QString longText = QString(150, QLatin1Char('x'));
    other.ExecuteDirect(QStringLiteral("UPDATE lager SET Ort = ?"), {longText});
    EXPECT_EQ(ReadRow(2, QStringLiteral("*")), QStringLiteral("id=2 menge=21 ort=%1 fach=9").arg(longText));
}

TEST_P(KeptStatementTest, AFailedStatementReportsItsErrorAndTheNextRunWorks)
{
    AddRow(4, QStringLiteral("L1"));
    EXPECT_THROW(AddRow(5, QStringLiteral("L1")), EDatabaseError) << "the name is unique";
    EXPECT_THROW(AddRow(4, QStringLiteral("L2")), EDatabaseError) << "the key is taken";
    AddRow(5, QStringLiteral("L2"));
    EXPECT_EQ(ReadRow(5), QStringLiteral("name=L2 menge=0"));
    EXPECT_EQ(ReadRow(4), QStringLiteral("name=L1 menge=0"));
}

TEST_P(KeptStatementTest, ARolledBackTransactionUndoesItsRunsAndTheStatementStaysUsable)
{
    c_.StartTransaction();
    EXPECT_EQ(Book(3, -7), 1);
    AddRow(6, QStringLiteral("X1"));
    EXPECT_EQ(ReadRow(3), QStringLiteral("name=D1 menge=23")) << "the transaction sees its own booking";
    c_.Rollback();
    EXPECT_EQ(ReadRow(3), QStringLiteral("name=D1 menge=30"));
    EXPECT_EQ(ReadRow(6), QStringLiteral("<none>"));
    {
        TTransactionGuard tx(c_);
        EXPECT_EQ(Book(3, -7), 1);
        AddRow(6, QStringLiteral("X1"));
        tx.Commit();
    }
    EXPECT_EQ(ReadRow(3), QStringLiteral("name=D1 menge=23"));
    EXPECT_EQ(ReadRow(6), QStringLiteral("name=X1 menge=0"));
}

INSTANTIATE_TEST_SUITE_P(Servers, KeptStatementTest, ::testing::ValuesIn(kKeptServers),
                         [](const auto& info) { return std::string(info.param.name); });

// A MariaDB of its own, restarted while the connection holds prepared
// statements: the run after the restart fails as a lost connection, and once
// the connection is made again the same statements run right.
TEST(KeptStatementRestart, MariaDBRestartedUnderKeptStatements)
{
    TOwnMariaDB server;
    ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
    TFreshDatabase db(server.Params(), QStringLiteral("kept_restart"));
    TZConnection c;
    ApplyTo(c, db.Params());
    c.Connect();
    c.ExecuteDirect(QStringLiteral("CREATE TABLE lager (ID INTEGER PRIMARY KEY, Menge INTEGER NOT NULL)"));
    c.ExecuteDirect(QStringLiteral("INSERT INTO lager (ID, Menge) VALUES (1, 10)"));
    TZQuery book;
    book.Connection = &c;
    book.SQL.SetText(QStringLiteral("UPDATE lager SET Menge = Menge + :Amount WHERE ID = :ID"));
    book.ParamByName(QStringLiteral("ID"))->SetAsInteger(1);
    book.ParamByName(QStringLiteral("Amount"))->SetAsInteger(1);
    TZReadOnlyQuery read;
    read.Connection = &c;
    read.SQL.SetText(QStringLiteral("SELECT Menge FROM lager WHERE ID = :ID"));
    read.ParamByName(QStringLiteral("ID"))->SetAsInteger(1);
    auto menge = [&] {
        read.Close();
        read.Open();
        return read.Fields(0)->AsInteger();
    };
    book.ExecSQL();
    EXPECT_EQ(menge(), 11);
    read.Close();

    ASSERT_EQ(server.Restart(), QString());
    EXPECT_THROW(book.ExecSQL(), EDatabaseError) << "the old session is gone";
    EXPECT_THROW(menge(), EDatabaseError);
    c.Disconnect();
    c.Connect();
    book.ExecSQL();
    EXPECT_EQ(book.RowsAffected(), 1);
    EXPECT_EQ(menge(), 12);
}

}  // namespace
