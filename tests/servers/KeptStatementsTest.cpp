// Statements with parameters that a connection keeps prepared between runs:
// the same text is prepared once, and a reconnect, a schema change, a failed
// statement or a rolled-back transaction leave every later run right.
#include "support/OwnMariaDB.h"
#include "support/TestServers.h"
#include "support/Workshop.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/MariaDbStatement.h"
#include "platform/db/Query.h"
#include "stock/uBewegung.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace {

// A count of MariaDB's for this session, e.g. "Com_stmt_prepare", read by a
// plain query, which itself counts for none of the prepared statements'.
int MariaDbSessionCount(TZConnection& c, const char* name)
{
    // A fresh dataset for each call, so the counter is asked from the server anew and no earlier
    // result is read again.
    TZReadOnlyQuery q;
    q.Connection = &c;
    q.SQL.SetText(QStringLiteral("SHOW SESSION STATUS LIKE '%1'").arg(QLatin1String(name)));
    q.Open();
    // SHOW STATUS gives one row of name and value; field 1 is the value.
    return q.Fields(1)->AsInteger();
}

// Gives each test its own database with a three-row table and a single connection. The helpers
// build a new dataset per call but send a fixed text, so whatever is reused between two calls is
// held by the connection and not by a dataset. Rows start with Menge at ten times their ID, and
// the expected numbers in the tests are worked out from that.
class KeptStatementTest : public ::testing::TestWithParam<TServerKindCase> {
protected:
    void SetUp() override
    {
        // The database comes first: the connection takes its parameters from it.
        db_ = std::make_unique<TFreshDatabase>(GetParam().params(), QStringLiteral("kept"));
        ApplyTo(c_, db_->Params());
        c_.Connect();
        // The primary key and the unique name are two separate ways for an insert to be refused;
        // the test of failed statements uses both.
        c_.ExecuteDirect(QStringLiteral("CREATE TABLE lager (ID INTEGER PRIMARY KEY, Name VARCHAR(40) NOT NULL, "
                                        "Menge INTEGER NOT NULL, CONSTRAINT lager_name UNIQUE (Name))"));
        c_.ExecuteDirect(QStringLiteral("INSERT INTO lager (ID, Name, Menge) VALUES (1, 'R1', 10), (2, 'C1', 20), (3, 'D1', 30)"));
    }

    // The stock of a row, read through a dataset with a parameter.
    QString ReadRow(int id, const QString& columns = QStringLiteral("Name, Menge"))
    {
        // The dataset ends with the call, which gives its statement back to the connection before
        // the next call asks for the same text.
        TZReadOnlyQuery q;
        q.Connection = &c_;
        // The column list becomes part of the text, so ReadRow(2) and ReadRow(2, "*") are two
        // different statements; the ID is bound and leaves the text as it is.
        q.SQL.SetText(QStringLiteral("SELECT %1 FROM lager WHERE ID = :ID").arg(columns));
        q.ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
        q.Open();
        // Tells a missing row from a row with empty values; the rollback test relies on it.
        if (q.IsEmpty()) return QStringLiteral("<none>");
        QStringList values;
        // Lower case because PostgreSQL folds unquoted names to lower case while MariaDB keeps
        // them as they were written; one expected string then serves both servers.
        for (int i = 0; i < q.FieldCount(); ++i) values << q.Fields(i)->FieldName().toLower() + QLatin1Char('=') + q.Fields(i)->AsString();
        return values.join(QLatin1Char(' '));
    }

    // Adds to the stock on the server, so repeated calls add up: Book(1, 5) twice takes row 1 from
    // 10 to 20. Returns the number of rows matched, which is 1 for an existing ID.
    int Book(int id, int amount)
    {
        TZQuery q;
        q.Connection = &c_;
        q.SQL.SetText(QStringLiteral("UPDATE lager SET Menge = Menge + :Amount WHERE ID = :ID"));
        q.ParamByName(QStringLiteral("Amount"))->SetAsInteger(amount);
        q.ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
        return q.ExecSQL();
    }

    // Inserts a row with a stock of 0. A taken ID or a taken name comes out as an EDatabaseError,
    // which the callers expect or let fail the test.
    void AddRow(int id, const QString& name)
    {
        TZQuery q;
        q.Connection = &c_;
        q.SQL.SetText(QStringLiteral("INSERT INTO lager (ID, Name, Menge) VALUES (:ID, :Name, 0)"));
        q.ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
        q.ParamByName(QStringLiteral("Name"))->SetAsString(name);
        q.ExecSQL();
    }

    // Guards the checks built on SHOW SESSION STATUS and the Com_ counters, which PostgreSQL does
    // not have.
    bool IsMariaDB() const { return c_.Kind() == 1; }

    // The counters belong to the server session and run on for its whole life, so callers compare
    // two readings and not absolute numbers.
    int SessionCount(const char* name) { return MariaDbSessionCount(c_, name); }
    // Statements this session has prepared on the server.
    int PreparedOnServer() { return SessionCount("Com_stmt_prepare"); }

    // Declared before the connection, and so destroyed after it: the connection is gone by the
    // time its database object goes.
    std::unique_ptr<TFreshDatabase> db_;
    TZConnection c_;
};

// Runs the same booking and the same read with changing IDs, so a kept statement that held on to
// an old parameter or an old result would show a wrong row or sum.
TEST_P(KeptStatementTest, ARepeatedStatementIsPreparedOnceAndReadsAndWritesStayRight)
{
    const QStringList names = {"R1", "C1", "D1"};
    int prepared = 0;
    // Six rounds over three rows, so each row is booked twice: rounds 0 to 2 for the first time, 3
    // to 5 for the second.
    for (int i = 0; i < 6; ++i) {
        // The first round prepares; the later ones must not.
        if (i == 1 && IsMariaDB()) prepared = PreparedOnServer();
        EXPECT_EQ(Book(1 + i % 3, 1), 1);
        // Start value, plus this round's 1, plus the earlier rounds on the row. For i = 4 that is
        // row 2 with 20 + 1 + 1 = 22.
        EXPECT_EQ(ReadRow(1 + i % 3), QStringLiteral("name=%1 menge=%2").arg(names[i % 3]).arg(10 * (1 + i % 3) + 1 + i / 3));
    }
    if (IsMariaDB()) {
        EXPECT_EQ(PreparedOnServer(), prepared) << "the booking and the read are prepared once per connection";
        // A read of pictures is kept too: given back, it lets go of the buffer its largest value took.
        c_.ExecuteDirect(QStringLiteral("CREATE TABLE bild (ID INTEGER PRIMARY KEY, Bild LONGBLOB)"));
        // Row 1 holds a long value and row 2 a short one; the loop takes them in turn, long,
        // short, long, short.
        c_.ExecuteDirect(QStringLiteral("INSERT INTO bild (ID, Bild) VALUES (1, ?), (2, ?)"),
                         {QByteArray(300000, 'x'), QByteArray("kurz")});
        for (int i = 0; i < 4; ++i) {
            if (i == 1) prepared = PreparedOnServer();  // after the first open has looked up the new table
            TZReadOnlyQuery q;
            q.Connection = &c_;
            q.SQL.SetText(QStringLiteral("SELECT Bild FROM bild WHERE ID = :ID"));
            q.ParamByName(QStringLiteral("ID"))->SetAsInteger(1 + i % 2);
            q.Open();
            // The short value must come back with its own length, with nothing left at its end
            // from the 300000 bytes read just before.
            EXPECT_EQ(q.Fields(0)->AsBytes(), i % 2 ? QByteArray("kurz") : QByteArray(300000, 'x'));
        }
        EXPECT_EQ(PreparedOnServer(), prepared);
    }
    // Two datasets open on the same text at once each hold their own statement.
    TZReadOnlyQuery a, b;
    // Both get the identical text, the one case in which the connection could be tempted to hand
    // out the same statement twice.
    for (TZReadOnlyQuery* q : {&a, &b}) {
        q->Connection = &c_;
        q->SQL.SetText(QStringLiteral("SELECT Name, Menge FROM lager WHERE ID = :ID"));
    }
    a.ParamByName(QStringLiteral("ID"))->SetAsInteger(2);
    b.ParamByName(QStringLiteral("ID"))->SetAsInteger(3);
    // Both are opened before either is read. With a shared statement, the second Open would put
    // row 3 in place of the result the first is still standing on.
    a.Open();
    b.Open();
    EXPECT_EQ(a.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("C1"));
    EXPECT_EQ(b.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("D1"));
}

// A value as the server gives it back to a plain query, compared in the
// type that was written.
bool SameAsWritten(const QVariant& read, const QVariant& written)
{
    // A null matches a null and nothing else. Without this line the conversions below would turn a
    // null into 0 or an empty text and let it pass as a written 0 or "".
    if (read.isNull() || written.isNull()) return read.isNull() == written.isNull();
    // The written type decides, because the servers may hand the same value back in different
    // types.
    switch (written.typeId()) {
    case QMetaType::QByteArray: return read.toByteArray() == written.toByteArray();
    // Compared without a tolerance, so a digit lost in the conversion to or from the server counts
    // as a failure.
    case QMetaType::Double: return read.toDouble() == written.toDouble();
    case QMetaType::QDate: return read.toDate() == written.toDate();
    case QMetaType::QTime: return read.toTime() == written.toTime();
    case QMetaType::QDateTime: return read.toDateTime() == written.toDateTime();
    // The flag lies in an INTEGER column, so true must have arrived as exactly 1 and not merely as
    // something other than 0.
    case QMetaType::Bool: return read.toInt() == (written.toBool() ? 1 : 0);
    default: return read.toString() == written.toString();
    }
}

// For each type: two inserts with generated keys, a typed null, an untyped null and the value
// again, all through repeated texts. Afterwards it checks the row counts of updates and deletes,
// and on MariaDB that the number of executes equals the number of runs.
TEST_P(KeptStatementTest, WritesOfEveryTypeReadBackExactlyWithTheirRowCountsAndKeys)
{
    // One case is one column of the table, with the SQL type for either server; the name appears
    // in the trace of a failure.
    struct ValueCase {
        const char* name;
        const char* mariaType;
        const char* pgType;
        QVariant value;
    };
    // All 256 byte values, among them 0, the quotes and the backslash, which would suffer if the
    // bytes were handled as text or ended at a zero.
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i) everyByte.append(char(i));
    // The values are picked at the edges of a conversion. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold: a detour through one would give ...992. The long text has characters
    // outside Latin-1, one that takes a surrogate pair, and quotes and a backslash that must not
    // be taken as escapes. The empty text must not turn into a null.
    const ValueCase cases[] = {
        {"integer", "INTEGER", "INTEGER", -7},
        {"large integer", "BIGINT", "BIGINT", qlonglong(9007199254740993LL)},
        {"double", "DOUBLE", "DOUBLE PRECISION", 1234.5678125},
        {"decimal from a double", "DECIMAL(12,4)", "NUMERIC(12,4)", 12.3456},
        {"decimal from a text", "DECIMAL(12,4)", "NUMERIC(12,4)", QStringLiteral("-0.0625")},
        {"text beyond Latin-1", "VARCHAR(100)", "VARCHAR(100)",
         QStringLiteral("Widerstand 4,7 k\u03a9 \u00b11 % \u2013 \u00b5F \u2713 \U0001f600 'Fach' \\n \"A\"")},
        {"empty text", "VARCHAR(100)", "VARCHAR(100)", QStringLiteral("")},
        {"date", "DATE", "DATE", QDate(2026, 12, 19)},
        {"date and time", "DATETIME", "TIMESTAMP", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58))},
        {"time", "TIME", "TIME", QTime(7, 5, 3)},
        {"bytes", "LONGBLOB", "BYTEA", everyByte},
        {"flag", "INTEGER", "INTEGER", true},
    };
    QStringList columns;
    // The column number is the index of the case, c0 for the first, and the statements below build
    // their texts from it.
    for (size_t i = 0; i < std::size(cases); ++i)
        columns << QStringLiteral("c%1 %2").arg(i).arg(QLatin1String(IsMariaDB() ? cases[i].mariaType : cases[i].pgType));
    c_.ExecuteDirect(QStringLiteral("CREATE TABLE werte (ID %1 PRIMARY KEY, %2)")
                         .arg(IsMariaDB() ? QStringLiteral("INTEGER AUTO_INCREMENT") : QStringLiteral("SERIAL"),
                              columns.join(QStringLiteral(", "))));
    // Runs one text with its values bound to P0, P1 and so on, in a dataset of its own. The result
    // of ExecSQL and RowsAffected must agree. The generated key is fetched when the caller passes
    // a place for it, while the dataset that made it still exists.
    auto run = [&](const QString& sql, const QVariantList& values, QVariant* insertId = nullptr) {
        TZQuery q;
        q.Connection = &c_;
        q.SQL.SetText(sql);
        for (int i = 0; i < values.size(); ++i) q.ParamByName(QStringLiteral("P%1").arg(i))->SetValue(values[i]);
        const int rows = q.ExecSQL();
        EXPECT_EQ(q.RowsAffected(), rows);
        if (insertId) *insertId = q.LastInsertId();
        return rows;
    };
    // Reads through Qt's own query with the numbers written into the text, so the check neither
    // depends on the kept statements nor adds to the execute count taken below.
    auto stored = [&](int column, int id) {
        QSqlQuery q(c_.Handle());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT c%1 FROM werte WHERE ID = %2").arg(column).arg(id)));
        EXPECT_TRUE(q.next());
        return q.value(0);
    };
    // Read after the table is made, so that the differences at the end cover nothing but the calls
    // of run.
    const int executesBefore = IsMariaDB() ? SessionCount("Com_stmt_execute") : 0;
    const int resetsBefore = IsMariaDB() ? SessionCount("Com_stmt_reset") : 0;
    // runs counts the calls of run on this side, to be held against the server's count; id follows
    // the keys the server hands out, beginning at 1 in the new table.
    int runs = 0, id = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ValueCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const int column = int(i);
        // Twice the same text: the second run is the kept statement's.
        for (int round = 0; round < 2; ++round) {
            QVariant key;
            EXPECT_EQ(run(QStringLiteral("INSERT INTO werte (c%1) VALUES (:P0)").arg(column), {c.value}, &key), 1);
            ++runs;
            // The keys are consecutive because each insert succeeds. After both rounds id is the
            // second row's key and id - 1 the first's.
            EXPECT_EQ(key.toInt(), ++id);
            EXPECT_TRUE(SameAsWritten(stored(column, id), c.value)) << stored(column, id).toString().toStdString();
        }
        // Null in the column's own type and untyped, then the value again.
        EXPECT_EQ(run(QStringLiteral("UPDATE werte SET c%1 = :P0 WHERE ID = :P1").arg(column),
                      {QVariant(c.value.metaType()), id}), 1);
        // The null went through the same parameter that takes the value two updates later, so a
        // null mark left behind on the statement would show up there.
        EXPECT_TRUE(stored(column, id).isNull());
        // An empty QVariant carries no type at all, so the statement has to send the null without
        // learning one from the value.
        EXPECT_EQ(run(QStringLiteral("UPDATE werte SET c%1 = :P0 WHERE ID = :P1").arg(column), {QVariant(), id - 1}), 1);
        EXPECT_TRUE(stored(column, id - 1).isNull());
        EXPECT_EQ(run(QStringLiteral("UPDATE werte SET c%1 = :P0 WHERE ID = :P1").arg(column), {c.value, id}), 1);
        EXPECT_TRUE(SameAsWritten(stored(column, id), c.value));
        // The three updates above; together with the two inserts a case makes five runs.
        runs += 3;
    }
    // Rows matched count, changed or not: a stale edit is told by none.
    const int all = int(std::size(cases)) * 2;
    // Setting c0 to itself changes no row, yet all 24 must be counted (12 cases with two rows
    // each). MariaDB's default count of changed rows would give 0 here.
    EXPECT_EQ(run(QStringLiteral("UPDATE werte SET c0 = c0 WHERE ID > :P0"), {0}), all);
    // The highest key is 24, so no row matches and the count must be 0.
    EXPECT_EQ(run(QStringLiteral("UPDATE werte SET c0 = c0 WHERE ID > :P0"), {all}), 0);
    EXPECT_EQ(run(QStringLiteral("DELETE FROM werte WHERE ID <= :P0"), {2}), 2);
    // Asking for a key after a delete must do no harm; what comes back is left open, so it is not
    // compared.
    QVariant noKey;
    EXPECT_EQ(run(QStringLiteral("DELETE FROM werte WHERE ID <= :P0"), {2}, &noKey), 0);
    // The two updates and two deletes above.
    runs += 4;
    if (IsMariaDB()) {
        // 12 cases with 5 runs and 4 more make 64. A run that went to the server as plain text
        // would be missing from this count, and one executed twice would be too many.
        EXPECT_EQ(SessionCount("Com_stmt_execute") - executesBefore, runs);
        EXPECT_EQ(SessionCount("Com_stmt_reset") - resetsBefore, 0) << "each run is one execute, with no reset before it";
    }
}

// A prepared statement lives in its server session, so whatever the connection kept from before
// the Disconnect means nothing to the new session.
TEST_P(KeptStatementTest, AReconnectPreparesAnew)
{
    // These two runs leave a booking and a read with the connection, so that there is something to
    // outlive the reconnect.
    EXPECT_EQ(Book(1, 5), 1);
    EXPECT_EQ(ReadRow(1), QStringLiteral("name=R1 menge=15"));
    c_.Disconnect();
    c_.Connect();
    // The same texts as before: 15 + 5 = 20 shows that the booking ran once and that the first one
    // was stored.
    EXPECT_EQ(Book(1, 5), 1);
    EXPECT_EQ(ReadRow(1), QStringLiteral("name=R1 menge=20"));
}

// SELECT * is the sensitive text here: it stays the same while its columns change, so a kept
// statement must not answer with the columns it had when prepared.
TEST_P(KeptStatementTest, ASchemaChangeBetweenTwoRunsShowsTheNewColumns)
{
    // Prepares the statement while the table still has three columns.
    EXPECT_EQ(ReadRow(2, QStringLiteral("*")), QStringLiteral("id=2 name=C1 menge=20"));
    // Through the connection itself...
    c_.ExecuteDirect(QStringLiteral("ALTER TABLE lager ADD Ort VARCHAR(20)"));
    c_.ExecuteDirect(QStringLiteral("UPDATE lager SET Ort = 'K7'"));
    // The new column must appear with its name and its value, not just leave the old three intact.
    EXPECT_EQ(ReadRow(2, QStringLiteral("*")), QStringLiteral("id=2 name=C1 menge=20 ort=K7"));
    // ...and through a dataset's ExecSQL.
    TZQuery ddl;
    ddl.Connection = &c_;
    // The unique constraint goes with its column. From here on ReadRow needs an explicit column
    // list, since its default names the dropped column.
    ddl.SQL.SetText(QStringLiteral("ALTER TABLE lager DROP COLUMN Name"));
    ddl.ExecSQL();
    EXPECT_EQ(ReadRow(2, QStringLiteral("*")), QStringLiteral("id=2 menge=20 ort=K7"));
    EXPECT_EQ(Book(2, 1), 1);
    EXPECT_EQ(ReadRow(2, QStringLiteral("Menge")), QStringLiteral("menge=21"));
    // ...and through another connection, as another workstation's update would.
    TZConnection other;
    // This connection has its own session, so c_ sees none of the statements sent here and can
    // learn of the change from the server alone.
    ApplyTo(other, db_->Params());
    other.Connect();
    other.ExecuteDirect(QStringLiteral("ALTER TABLE lager ADD Fach INTEGER"));
    other.ExecuteDirect(QStringLiteral("UPDATE lager SET Fach = 9"));
    EXPECT_EQ(ReadRow(2, QStringLiteral("*")), QStringLiteral("id=2 menge=21 ort=K7 fach=9"));
    // This time the number and the names of the columns stay as they are and just the permitted
    // length grows, which a comparison of names would not notice.
    other.ExecuteDirect(QStringLiteral("ALTER TABLE lager %1").arg(IsMariaDB() ? QStringLiteral("MODIFY Ort VARCHAR(200)")
                                                                              : QStringLiteral("ALTER COLUMN Ort TYPE VARCHAR(200)")));
    // 150 characters are more than the old limit of 20 and fit the new one of 200, so a read sized
    // by the old column would cut the text.
    const QString longText = QString(150, QLatin1Char('x'));
    other.ExecuteDirect(QStringLiteral("UPDATE lager SET Ort = ?"), {longText});
    EXPECT_EQ(ReadRow(2, QStringLiteral("*")), QStringLiteral("id=2 menge=21 ort=%1 fach=9").arg(longText));
}

// Each refused insert is followed by a good one with the same text, so an error left standing on
// the statement would spoil the next run.
TEST_P(KeptStatementTest, AFailedStatementReportsItsErrorAndTheNextRunWorks)
{
    AddRow(4, QStringLiteral("L1"));
    // ID 5 is free and the name is taken; in the next line it is the other way round. Each refusal
    // has one cause.
    EXPECT_THROW(AddRow(5, QStringLiteral("L1")), EDatabaseError) << "the name is unique";
    EXPECT_THROW(AddRow(4, QStringLiteral("L2")), EDatabaseError) << "the key is taken";
    // Works because neither refused insert left anything behind: ID 5 and the name L2 are both
    // still free.
    AddRow(5, QStringLiteral("L2"));
    EXPECT_EQ(ReadRow(5), QStringLiteral("name=L2 menge=0"));
    EXPECT_EQ(ReadRow(4), QStringLiteral("name=L1 menge=0"));
    if (!IsMariaDB()) return;
    // Worded as Qt's driver words the same refusal, which the messages shown to
    // the user are made from; but the server's UTF-8 is read as such, where Qt's
    // driver takes it for Latin-1 ("\u00c2\u00b5F").
    const QString name = QStringLiteral("Kondensator 4,7 \u00b5F");
    AddRow(6, name);
    QString message;
    try {
        // ID 7 is new, so the name is what collides. Were the insert to go through, message would
        // stay empty and the comparison below would fail.
        AddRow(7, name);
    } catch (const EDatabaseError& e) {
        message = e.Message();
    }
    // The same insert through Qt's driver on the same connection, to get its wording of the same
    // refusal.
    QSqlQuery qt(c_.Handle());
    ASSERT_TRUE(qt.prepare(QStringLiteral("INSERT INTO lager (ID, Name, Menge) VALUES (?, ?, 0)")));
    qt.addBindValue(7);
    qt.addBindValue(name);
    EXPECT_FALSE(qt.exec());
    EXPECT_EQ(message.toStdString(), QString::fromUtf8(qt.lastError().text().toLatin1()).toStdString());
    EXPECT_TRUE(message.contains(QStringLiteral("Duplicate entry '%1'").arg(name))) << message.toStdString();
    // Both attempts with ID 7 were refused, so the ID can still be used, again with the same text.
    AddRow(7, QStringLiteral("L7"));
    EXPECT_EQ(ReadRow(7), QStringLiteral("name=L7 menge=0"));
}

// The same booking and the same insert run once inside a transaction that is rolled back and once
// inside one that is committed.
TEST_P(KeptStatementTest, ARolledBackTransactionUndoesItsRunsAndTheStatementStaysUsable)
{
    c_.StartTransaction();
    EXPECT_EQ(Book(3, -7), 1);
    AddRow(6, QStringLiteral("X1"));
    // 30 - 7 = 23, read before the rollback and therefore on the session that holds the
    // transaction.
    EXPECT_EQ(ReadRow(3), QStringLiteral("name=D1 menge=23")) << "the transaction sees its own booking";
    c_.Rollback();
    // Back to 30. The read was prepared inside the transaction and must not repeat what it saw
    // there.
    EXPECT_EQ(ReadRow(3), QStringLiteral("name=D1 menge=30"));
    EXPECT_EQ(ReadRow(6), QStringLiteral("<none>"));
    {
        // The guard has its own block, so it is finished before the reads below. The insert can
        // take ID 6 and X1 again because the rollback removed them.
        TTransactionGuard tx(c_);
        EXPECT_EQ(Book(3, -7), 1);
        AddRow(6, QStringLiteral("X1"));
        tx.Commit();
    }
    EXPECT_EQ(ReadRow(3), QStringLiteral("name=D1 menge=23"));
    EXPECT_EQ(ReadRow(6), QStringLiteral("name=X1 menge=0"));
}

INSTANTIATE_TEST_SUITE_P(Servers, KeptStatementTest, ::testing::ValuesIn(kMariaDbAndPostgres),
                         [](const auto& info) { return std::string(info.param.name); });

// A MariaDB of its own, restarted while the connection holds prepared
// statements: the run after the restart fails as a lost connection, and once
// the connection is made again the same statements run right.
TEST(KeptStatementRestart, MariaDBRestartedUnderKeptStatements)
{
    // A server for this test alone, since a restart would break the sessions of other tests on a
    // shared one.
    TOwnMariaDB server;
    ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
    TFreshDatabase db(server.Params(), QStringLiteral("kept_restart"));
    TZConnection c;
    ApplyTo(c, db.Params());
    c.Connect();
    c.ExecuteDirect(QStringLiteral("CREATE TABLE lager (ID INTEGER PRIMARY KEY, Menge INTEGER NOT NULL)"));
    c.ExecuteDirect(QStringLiteral("INSERT INTO lager (ID, Menge) VALUES (1, 10)"));
    // The three datasets live through the restart, unlike those of the helpers above, so their
    // bound values and texts are used again on the new session without being set again.
    TZQuery book;
    book.Connection = &c;
    book.SQL.SetText(QStringLiteral("UPDATE lager SET Menge = Menge + :Amount WHERE ID = :ID"));
    book.ParamByName(QStringLiteral("ID"))->SetAsInteger(1);
    book.ParamByName(QStringLiteral("Amount"))->SetAsInteger(1);
    TZReadOnlyQuery read;
    read.Connection = &c;
    read.SQL.SetText(QStringLiteral("SELECT Menge FROM lager WHERE ID = :ID"));
    read.ParamByName(QStringLiteral("ID"))->SetAsInteger(1);
    // Close before Open forces a new run; without it the dataset would still show the old result.
    // On a lost session the Open throws.
    auto menge = [&] {
        read.Close();
        read.Open();
        return read.Fields(0)->AsInteger();
    };
    // Text and value are set before the table exists; it has to be there by the first ExecSQL.
    TZQuery add;
    add.Connection = &c;
    add.SQL.SetText(QStringLiteral("INSERT INTO journal (Menge) VALUES (:Menge)"));
    add.ParamByName(QStringLiteral("Menge"))->SetAsInteger(1);
    c.ExecuteDirect(QStringLiteral("CREATE TABLE journal (ID INTEGER AUTO_INCREMENT PRIMARY KEY, Menge INTEGER)"));
    // The first runs, which leave an update, an insert and a read prepared on the session that the
    // restart will end.
    book.ExecSQL();
    add.ExecSQL();
    EXPECT_EQ(add.LastInsertId().toInt(), 1);
    EXPECT_EQ(menge(), 11);
    read.Close();

    // Restart reports its error as a text, and an empty one means success.
    ASSERT_EQ(server.Restart(), QString());
    EXPECT_THROW(book.ExecSQL(), EDatabaseError) << "the old session is gone";
    EXPECT_THROW(menge(), EDatabaseError);
    // Its statement was let go at the failure; this one is still kept when the connection is closed.
    try {
        // The insert has not run since the restart, so it meets the lost session with a statement
        // of its own.
        add.ExecSQL();
        ADD_FAILURE() << "the insert ran on a lost session";
    } catch (const EDatabaseError& e) {
        // The client library words the loss in one of two ways, depending on whether it notices
        // when sending or while waiting for the reply; either will do.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("server has gone away"), Qt::CaseInsensitive) ||
                    e.Message().contains(QStringLiteral("Lost connection"), Qt::CaseInsensitive))
            << e.Message().toStdString();
    }
    // The connection is closed first although its session is gone, which is where the statements
    // still kept from it have to be let go.
    c.Disconnect();
    c.Connect();
    book.ExecSQL();
    EXPECT_EQ(book.RowsAffected(), 1);
    add.ExecSQL();
    // 2 and not 3: the insert on the lost session did not reach the table and used up no number.
    EXPECT_EQ(add.LastInsertId().toInt(), 2);
    // 10 + 1 + 1 = 12, so the booking that failed was neither stored nor made up for later.
    EXPECT_EQ(menge(), 12);
}

// The name of an invalid type is a null pointer, from which a std::string must not be built; such
// a type reads "none" here.
std::string TypeName(const QMetaType& t) { return t.name() ? t.name() : "none"; }

// The rows of a kept MariaDB statement come as Qt's driver gives them: the
// same columns and the same values in the same types, for every column type,
// nulls, long values after short ones, a second run and a step back.
TEST(KeptStatementRows, MariaDBRowsAreThoseOfQtsDriver)
{
    TFreshDatabase db(MariaDBParams(), QStringLiteral("kept_rows"));
    TZConnection c;
    ApplyTo(c, db.Params());
    c.Connect();
    c.ExecuteDirect(QStringLiteral(
        "CREATE TABLE alle (ID INTEGER AUTO_INCREMENT PRIMARY KEY, t TINYINT, tu TINYINT UNSIGNED, s SMALLINT, "
        "su SMALLINT UNSIGNED, m MEDIUMINT, i INT NOT NULL DEFAULT 0, iu INT UNSIGNED, b BIGINT, bu BIGINT UNSIGNED, "
        "y YEAR, f FLOAT, d DOUBLE, dec4 DECIMAL(12,4), dec10 DECIMAL(30,10), dt DATE, tm TIME, tm3 TIME(3), "
        "dtm DATETIME, dtm3 DATETIME(3), ts TIMESTAMP NULL, ch CHAR(5), vc VARCHAR(300), tx TEXT, ltx LONGTEXT, "
        "bl BLOB, lbl LONGBLOB, vb VARBINARY(20), bn BINARY(4), en ENUM('klein','groß'), st SET('x','y'), js JSON)"));
    // 70000 characters of two bytes and one of four make 140004 bytes in UTF-8, so the length in
    // characters and in bytes differ widely.
    const QString longText = QString(70000, QChar(0x00b5)) + QStringLiteral("\U0001f600");
    QByteArray longBytes(300000, '\0');
    // 7 is odd, so the products run through all 256 byte values before they repeat, zero bytes
    // included; a piece lost or shifted shows.
    for (int i = 0; i < longBytes.size(); ++i) longBytes[i] = char(i * 7);
    // Row 1 takes most numeric and time columns to the edge of their range or precision, where a
    // wrong sign or too narrow a type would show.
    c.ExecuteDirect(QStringLiteral("INSERT INTO alle (t, tu, s, su, m, i, iu, b, bu, y, f, d, dec4, dec10, dt, tm, tm3, dtm, "
                                   "dtm3, ts, ch, vc, tx, ltx, bl, lbl, vb, bn, en, st, js) VALUES "
                                   "(-128, 255, -32768, 65535, -8388608, -2147483647, 4294967295, -9223372036854775807, "
                                   "18446744073709551615, 2026, 0.1, 0.1, -12345678.1234, 12345678901234567890.0123456789, "
                                   "'2026-12-19', '-838:59:59', '23:59:59.999', '2024-02-29 23:59:58', "
                                   "'1999-12-31 23:59:59.123', '2026-06-30 12:00:00', 'ab', 'Widerstand \u00b5', '', "
                                   "'x', 'k', 'b', 'v', 'bin', 'groß', 'x,y', '{\"a\": 1}')"));
    // Row 2 is null in every column but the key and i.
    c.ExecuteDirect(QStringLiteral("INSERT INTO alle (i) VALUES (0)"));
    // Row 3 carries the long values; row 4 below puts short ones into the same columns, so the
    // buffers are used long first and short after.
    c.ExecuteDirect(QStringLiteral("INSERT INTO alle (i, vc, ltx, lbl, tx) VALUES (7, ?, ?, ?, ?)"),
                    {QStringLiteral("kurz"), longText, longBytes, QString(5000, QLatin1Char('t'))});
    c.ExecuteDirect(QStringLiteral("INSERT INTO alle (i, ltx, lbl, dec4, tm) VALUES (8, 'kurz', 'k', 0, '00:00:00')"));
    // The bound limit shifts the result between the runs, so the second one cannot pass by showing
    // the first one's rows.
    const QString sql = QStringLiteral("SELECT * FROM alle WHERE ID >= ? ORDER BY ID");
    std::unique_ptr<QSqlQuery> ours = NewMariaDbQuery(c.Handle());
    ASSERT_TRUE(ours);
    QSqlQuery qts(c.Handle());
    for (QSqlQuery* q : {ours.get(), &qts}) {
        // Set before the query is prepared and executed, since Qt wants it known by then to be
        // able to drop rows already passed.
        q->setForwardOnly(true);
        ASSERT_TRUE(q->prepare(sql)) << q->lastError().text().toStdString();
    }
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Both are prepared once, above, and here just bound and executed again, so the second
        // round tests a statement that has already given rows.
        for (QSqlQuery* q : {ours.get(), &qts}) {
            q->bindValue(0, run + 1);
            ASSERT_TRUE(q->exec()) << q->lastError().text().toStdString();
        }
        EXPECT_TRUE(ours->isSelect());
        EXPECT_EQ(ours->size(), qts.size());
        // Taken before the first next(): the description of the columns has to be there without a
        // row having been read.
        const QSqlRecord a = ours->record(), b = qts.record();
        ASSERT_EQ(a.count(), b.count());
        for (int i = 0; i < a.count(); ++i) {
            SCOPED_TRACE(b.fieldName(i).toStdString());
            EXPECT_EQ(a.field(i).name(), b.field(i).name());
            EXPECT_EQ(TypeName(a.field(i).metaType()), TypeName(b.field(i).metaType()));
            EXPECT_EQ(a.field(i).tableName(), b.field(i).tableName());
            EXPECT_EQ(a.field(i).length(), b.field(i).length());
            EXPECT_EQ(a.field(i).precision(), b.field(i).precision());
            EXPECT_EQ(a.field(i).requiredStatus(), b.field(i).requiredStatus());
            EXPECT_EQ(a.field(i).isAutoValue(), b.field(i).isAutoValue());
        }
        int rows = 0;
        while (qts.next()) {
            // Both step together, so a row missing on our side stops the test here instead of
            // comparing shifted rows.
            ASSERT_TRUE(ours->next());
            ++rows;
            for (int i = 0; i < b.count(); ++i) {
                SCOPED_TRACE(QStringLiteral("row %1, %2").arg(rows).arg(b.fieldName(i)).toStdString());
                const QVariant x = ours->value(i), y = qts.value(i);
                EXPECT_EQ(x.isNull(), y.isNull());
                // Checked apart from the value, because comparing two QVariants can convert
                // between numeric types and call them equal.
                EXPECT_EQ(TypeName(x.metaType()), TypeName(y.metaType()));
                // Texts are cut to 80 characters in the message, as a difference in the long
                // columns would otherwise print them whole.
                EXPECT_TRUE(x == y) << x.toString().left(80).toStdString() << " / " << y.toString().left(80).toStdString();
            }
        }
        // Qt's query has ended, so ours must end too and not offer a further row.
        EXPECT_FALSE(ours->next());
        // Run 0 starts at ID 1 and reads 5 - 0 - 1 = 4 rows, run 1 starts at ID 2 and reads 3.
        EXPECT_EQ(rows, 5 - run - 1);
    }
    // Not forward only: back to an earlier row after a later, longer one.
    QSqlQuery back(c.Handle());
    // A new pair, as the first two were made forward only and cannot step back.
    std::unique_ptr<QSqlQuery> oursBack = NewMariaDbQuery(c.Handle());
    for (QSqlQuery* q : {oursBack.get(), &back}) {
        ASSERT_TRUE(q->prepare(sql));
        q->bindValue(0, 1);
        ASSERT_TRUE(q->exec());
        // Positions count from 0: 2 is the row with the long values, 1 the row of nulls, and
        // last() the row with the short ones.
        ASSERT_TRUE(q->seek(2));
        ASSERT_TRUE(q->seek(1));
        ASSERT_TRUE(q->last());
    }
    EXPECT_EQ(oursBack->value(QStringLiteral("ltx")), back.value(QStringLiteral("ltx")));
    // From the short row back to the long one: text and bytes must come whole, whatever size was
    // last needed for the columns.
    ASSERT_TRUE(oursBack->seek(2));
    EXPECT_EQ(oursBack->value(QStringLiteral("ltx")).toString(), longText);
    EXPECT_EQ(oursBack->value(QStringLiteral("lbl")).toByteArray(), longBytes);
}

// A minus booking on the workshop on MariaDB: the stock row and its journal
// row are written, each write in one round trip.
TEST(ServerBooking, AMinusBookingOnMariaDBWritesTheRowAndItsJournal)
{
    // The stock row used here starts at 3, and the numbers below count down from there.
    TServerWorkshop w(MariaDBParams(), QStringLiteral("booking"));
    const qint64 row = w.Ids().stock1N4148A1;
    // Each call sends a query of its own, which raises "Questions" by one; the sum further down
    // has to take these off.
    auto count = [&](const char* name) { return MariaDbSessionCount(w.DB(), name); };
    // The first booking may still have to prepare its statements; the second finds them kept and
    // is the one whose round trips are counted.
    for (int booking = 1; booking <= 2; ++booking) {
        SCOPED_TRACE(booking);
        const int resets = count("Com_stmt_reset"), executes = count("Com_stmt_execute");
        // "Questions" is read last here and last again after the booking. Exactly four reads then
        // lie between the two values: executes, resets, prepares and "Questions" itself. Another
        // order or a further read in between would make the 4 below wrong.
        const int prepares = count("Com_stmt_prepare"), questions = count("Questions");
        TStockBooking b;
        b.BauteilKisteID = row;
        b.Amount = -1;
        b.Grund = QStringLiteral("Prüfung µC");
        const TStockBookingResult r = BookStockRow(b, &w.DB());
        EXPECT_DOUBLE_EQ(r.Change, -1);
        // 3 - 1 = 2 after the first booking, 3 - 2 = 1 after the second.
        EXPECT_DOUBLE_EQ(r.Menge, 3 - booking);
        // The read of the row, its update and the journal row, with no reset before any of them.
        EXPECT_EQ(count("Com_stmt_execute") - executes, 3);
        const int resetsSent = count("Com_stmt_reset") - resets, preparesSent = count("Com_stmt_prepare") - prepares;
        EXPECT_EQ(resetsSent, 0);
        // Statements and executes count as questions, prepares and resets not; the four reads of the counts do.
        const int roundTrips = count("Questions") - questions - 4 + resetsSent + preparesSent;
        // Nine questions in all, less the four reads, with no resets or prepares to add, leave 5.
        if (booking == 2) { EXPECT_EQ(roundTrips, 5) << "BEGIN, the read, the update, the journal row, COMMIT"; }
    }
    // Read from the table itself, so the stored stock is checked and not just the result that
    // BookStockRow returned.
    EXPECT_DOUBLE_EQ(w.Value(QStringLiteral("SELECT Menge FROM bauteilkiste WHERE ID = ?"), {row}).toDouble(), 1);
    const auto journal = w.Rows(QStringLiteral("SELECT PMMenge, Menge, BauteilKiste_ID, BauteilVariante_ID, Grund "
                                               "FROM bauteilbewegung WHERE BauteilKiste_ID = ? ORDER BY ID DESC"),
                                {row});
    // At least two, as just the newest two rows are looked at; the descending order puts the
    // second booking at index 0.
    ASSERT_GE(journal.size(), 2);
    EXPECT_DOUBLE_EQ(journal[0][0].toDouble(), -1);
    // The journal holds the stock after the booking: 1 for the second, and 2 for the first in the
    // last line of the test.
    EXPECT_DOUBLE_EQ(journal[0][1].toDouble(), 1);
    EXPECT_EQ(journal[0][2].toLongLong(), row);
    // The booking named the stock row but no variant, so this ID was filled in on the way to the
    // journal.
    EXPECT_EQ(journal[0][3].toLongLong(), w.Ids().var1N4148SOD80);
    EXPECT_EQ(journal[0][4].toString(), QStringLiteral("Prüfung µC"));
    EXPECT_DOUBLE_EQ(journal[1][1].toDouble(), 2);
}


// The connection waits for MariaDB's replies in a wait of its own: a reply
// that comes long after the short spin still arrives whole, and a read
// timeout the user gave still ends a statement that takes too long.
TEST(MariaDbWaits, LateRepliesArriveAndTheReadTimeoutStillEndsAStatement)
{
    TFreshDatabase db(MariaDBParams(), QStringLiteral("waits"));
    TZConnection c;
    ApplyTo(c, db.Params());
    // Added before Connect, because the client library applies its read timeout, in seconds, when
    // the connection is made.
    c.Properties.Add(QStringLiteral("MYSQL_OPT_READ_TIMEOUT=2"));
    c.Connect();
    // Sends the text with V bound and returns the first field. A statement ended by the timeout
    // leaves it as an EDatabaseError.
    auto answer = [&](const QString& sql, qint64 v) {
        TZReadOnlyQuery q;
        q.Connection = &c;
        q.SQL.SetText(sql);
        q.ParamByName(QStringLiteral("V"))->SetAsInteger(v);
        q.Open();
        return q.Fields(0)->AsLargeInt();
    };
    // Rounds 10, 20, 30 and 40 are late, the others quick, so quick replies also follow late ones.
    // 0.3 seconds stay well below the timeout of 2.
    for (qint64 v = 1; v <= 40; ++v) {
        SCOPED_TRACE(v);
        // Every tenth reply comes a third of a second late, through the
        // prepared path and through Qt's driver alike.
        const QString late = v % 10 == 0 ? QStringLiteral("SLEEP(0.3) + ") : QString();
        // SLEEP returns 0 when it runs to its end, so the late answer is still v + 1.
        EXPECT_EQ(answer(QStringLiteral("SELECT %1:V + 1").arg(late), v), v + 1);
        // Follows on the same connection and expects v where the query before gave v + 1; a reply
        // left over from that one would show as a wrong number.
        QSqlQuery plain(c.Handle());
        ASSERT_TRUE(plain.exec(QStringLiteral("SELECT %1%2").arg(late).arg(v))) << plain.lastError().text().toStdString();
        ASSERT_TRUE(plain.next());
        EXPECT_EQ(plain.value(0).toLongLong(), v);
    }
    // 5 seconds against a timeout of 2. It stands last because a connection whose read has timed
    // out cannot be counted on for further statements.
    EXPECT_THROW(answer(QStringLiteral("SELECT SLEEP(5) + :V"), 1), EDatabaseError);
}

}  // namespace
