// The dataset layer on a real SQLite file and on the MariaDB and PostgreSQL test servers.
#include "support/TempDir.h"
#include "support/TestServers.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"
#include "platform/db/UpdateSQL.h"

#include <QSqlQuery>
#include <QLocale>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the same dataset checks against SQLite, MariaDB and PostgreSQL. For each test the fixture
// connects to a new database, creates the tables kiste and lager, and offers helpers that fill
// rows, build a query and read one value past the dataset layer. A typical test fills kiste, opens
// a query, changes or moves something through it, and then compares the dataset's view with what
// the database itself holds. The tests after the suite's instantiation need no choice of backend:
// they cover reused SQLite statements, display formats, in-memory rows, parameter parsing,
// protocol names and MariaDB's column catalogue.
class Dataset : public ::testing::TestWithParam<const char*> {
protected:
    QString Backend() const { return GetParam(); }
    bool IsSqlite() const { return Backend() == "sqlite"; }

    void SetUp() override
    {
        // Start with SQLite's column types and replace what differs. There an INTEGER PRIMARY KEY
        // numbers itself when an insert leaves ID out, which the servers need AUTO_INCREMENT or
        // SERIAL for.
        QString key = "INTEGER NOT NULL PRIMARY KEY", dbl = "DOUBLE", dt = "DATETIME";
        if (IsSqlite()) {
            db.Protocol = "sqlite-3";
            db.Database = dir.File("t.sq3");
        } else if (Backend() == "mariadb") {
            fresh = std::make_unique<TFreshDatabase>(MariaDBParams(), "ds");
            ApplyTo(db, fresh->Params());
            key = "INTEGER NOT NULL AUTO_INCREMENT PRIMARY KEY";
        } else {
            fresh = std::make_unique<TFreshDatabase>(PostgresParams(), "ds");
            ApplyTo(db, fresh->Params());
            key = "SERIAL PRIMARY KEY";
            dbl = "DOUBLE PRECISION";
            dt = "TIMESTAMP";
        }
        db.Connect();
        db.ExecuteDirect(QString("CREATE TABLE kiste (ID %1, Bezeichnung VARCHAR(20) NOT NULL, "
                                 "Menge %2, Info TEXT, AendDatum %3)").arg(key, dbl, dt));
        // Several tests count on this index to make the database refuse a duplicate Bezeichnung.
        db.ExecuteDirect("CREATE UNIQUE INDEX kiste_Bez_IX ON kiste (Bezeichnung)");
        db.ExecuteDirect(QString("CREATE TABLE lager (ID %1, Kiste_ID INTEGER, Menge %2)").arg(key, dbl));
    }

    // The connection is closed before the members go, since PostgreSQL refuses to drop a database
    // that is still in use.
    void TearDown() override { db.Disconnect(); }

    // Inserts rows 1 to n in one transaction, with a five-digit name and 1.5 times the ID as
    // Menge: row 7 is K00007 with 10.5. The expected numbers in the tests rest on this pattern.
    void Fill(int n)
    {
        db.StartTransaction();
        for (int i = 1; i <= n; ++i)
            db.ExecuteDirect("INSERT INTO kiste (ID, Bezeichnung, Menge) VALUES (?, ?, ?)",
                             {i, QString("K%1").arg(i, 5, 10, QChar('0')), i * 1.5});
        db.Commit();
        // Without this the sequence would hand out 1 for the next insert that omits ID, and the
        // primary key would refuse it.
        if (Backend() == "postgres")  // explicit keys do not move the sequence
            db.ExecuteDirect("SELECT setval(pg_get_serial_sequence('kiste', 'id'), (SELECT MAX(id) FROM kiste))");
    }

    // Reads through a plain QSqlQuery on the same connection, so the answer does not depend on
    // rows the dataset keeps. No row gives an invalid variant, which toInt turns into 0; a check
    // for zero should therefore ask for COUNT(*).
    QVariant Scalar(const QString& sql)
    {
        QSqlQuery q(db.Handle());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0) : QVariant();
    }

    // Returns the query still closed, so that a test can set parameters, handlers or the update
    // object before Open.
    std::unique_ptr<TZQuery> Query(const QString& sql)
    {
        auto q = std::make_unique<TZQuery>("q");
        q->Connection = &db;
        q->SQL.SetText(sql);
        return q;
    }

    // Members are destroyed in reverse order: first the connection, then the server database, and
    // last the directory with the SQLite file.
    TestTempDir dir;
    std::unique_ptr<TFreshDatabase> fresh;  // dropped after the connection is gone
    TZConnection db{"test"};
};

TEST_P(Dataset, FetchesLazilyAcrossBlockBoundaries)
{
    Fill(1234);
    auto q = Query("SELECT * FROM kiste ORDER BY ID");
    q->Open();
    EXPECT_LT(q->LoadedCount(), 1234);  // opening does not load everything
    EXPECT_FALSE(q->AllFetched());
    int walked = 0;
    double sum = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        ++walked;
        // RecNo counts from 1, and must stay right while further blocks are fetched during the
        // walk.
        EXPECT_EQ(q->RecNo(), walked);
        sum += q->FieldByName("Menge")->AsFloat();
    }
    EXPECT_EQ(walked, 1234);
    // The sum of 1.5 * i for i from 1 to n is 1.5 * n * (n + 1) / 2. A row skipped or read twice
    // at a block boundary would change it.
    EXPECT_DOUBLE_EQ(sum, 1.5 * 1234 * 1235 / 2);
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1234);  // Eof leaves the cursor on the last row
    q->Close();

    q->Open();
    // Asked right after a reopen, the count covers the whole result and not just the rows loaded
    // so far.
    EXPECT_EQ(q->RecordCount(), 1234);
    q->Close();
    q->Open();
    ASSERT_TRUE(q->Locate("Bezeichnung", "k01200", loCaseInsensitive));  // beyond the first block
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1200);
    EXPECT_FALSE(q->Locate("Bezeichnung", "nope", 0));
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1200);  // a failed locate does not move
    q->Last();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1234);
    // MoveBy returns the signed number of rows really moved. From 1234 it goes back ten to 1224;
    // the following request for 100 ends after the 10 rows that are left.
    EXPECT_EQ(q->MoveBy(-10), -10);
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1224);
    EXPECT_EQ(q->MoveBy(100), 10);
    EXPECT_TRUE(q->Eof());
}

TEST_P(Dataset, UniDirectionalWalkLetsRowsGoAndRereadsToGoBack)
{
    Fill(2100);
    auto q = Query("SELECT * FROM kiste ORDER BY ID");
    q->SetUniDirectional(true);
    q->Open();
    int walked = 0, maxLoaded = 0;
    // RecNo and ID are both compared in each step: letting earlier rows go must not shift the
    // numbering.
    for (q->First(); !q->Eof(); q->Next()) {
        ++walked;
        ASSERT_EQ(q->RecNo(), walked);
        ASSERT_EQ(q->FieldByName("ID")->AsInteger(), walked);
        maxLoaded = std::max(maxLoaded, q->LoadedCount());
    }
    EXPECT_EQ(walked, 2100);
    EXPECT_LE(maxLoaded, 1001);  // never more than the kept row and one block
    // The walk ended with the cursor on row 2100, so Prior leads to 2099 and 2000 rows further
    // back is 99. Those rows had been let go and have to be read again, with RecNo still counted
    // from the start of the result.
    q->Prior();
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 2099);
    EXPECT_EQ(q->MoveBy(-2000), -2000);
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 99);
    EXPECT_EQ(q->RecNo(), 99);
    q->First();
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);
}

// Keys from servers that ran for years: neighbours above a billion are told apart,
// as are a whole key and a fraction next to it; prices keep their rounding tolerance.
TEST_P(Dataset, LocateAndLookupTellNeighbouringLargeKeysApart)
{
    db.ExecuteDirect("CREATE TABLE weit (ID BIGINT NOT NULL PRIMARY KEY, Bezeichnung VARCHAR(20), Menge DOUBLE PRECISION)");
    // Menge is stored as 0.1 + 0.2, which in binary floating point is slightly more than 0.3; the
    // last check of this test depends on that difference.
    for (const qint64 id : {5000000011LL, 5000000012LL, 5000000013LL})
        db.ExecuteDirect("INSERT INTO weit (ID, Bezeichnung, Menge) VALUES (?, ?, ?)", {id, QString("K%1").arg(id), 0.1 + 0.2});
    auto q = Query("SELECT * FROM weit ORDER BY ID");
    q->Open();
    // The search runs from the highest key down, so a comparison that took neighbours for equal
    // would stop at the first row, 5000000011, and fail at once.
    for (const qint64 id : {5000000013LL, 5000000012LL, 5000000011LL}) {
        ASSERT_TRUE(q->Locate("ID", id, 0)) << id;
        EXPECT_EQ(q->FieldByName("ID")->AsLargeInt(), id);
        // The key is passed as text here and must still match the numeric column exactly.
        EXPECT_EQ(q->Lookup("ID", QString::number(id), "Bezeichnung").toString(), QString("K%1").arg(id));
    }
    EXPECT_FALSE(q->Locate("ID", 5000000014LL, 0));
    // Halfway between two existing keys: rounding the fraction to a whole number would wrongly
    // find one of them.
    EXPECT_FALSE(q->Locate("ID", 5000000012.5, 0));
    EXPECT_TRUE(q->Locate("Menge", 0.3, 0));
}

TEST_P(Dataset, EmptyResultIsBofAndEof)
{
    auto q = Query("SELECT * FROM kiste");
    q->Open();
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_TRUE(q->Bof());
    EXPECT_TRUE(q->Eof());
    // Zero stands for no current row, since real rows are numbered from 1.
    EXPECT_EQ(q->RecNo(), 0);
    // Fields can be read without a current row and give NULL, while an operation that needs a row,
    // such as Delete, throws.
    EXPECT_TRUE(q->FieldByName("Bezeichnung")->IsNull());
    EXPECT_THROW(q->Delete(), EDatabaseError);
}

TEST_P(Dataset, RepeatedParameterBindsEveryOccurrence)
{
    Fill(30);
    auto q = Query("SELECT ID FROM kiste WHERE (Bezeichnung LIKE :Like1 OR Info LIKE :Like1 OR "
                   "Bezeichnung LIKE :Like1 OR Bezeichnung LIKE :Like1 OR Bezeichnung LIKE :Like1) "
                   "AND Menge > :Min AND Bezeichnung <> ':NotAParam'");
    // Five uses of :Like1 make one parameter and :Min the second. The text in quotes is a literal
    // and adds none.
    ASSERT_EQ(q->Params.Count(), 2);
    // Parameter names are found whatever their letter case. This single assignment has to reach
    // all five places in the statement.
    q->ParamByName("like1")->SetAsString("K0001%");
    q->ParamByName("Min")->SetAsFloat(15);
    q->Open();
    // K00010 matches the pattern too, but its Menge is exactly 15 and the comparison is strict.
    EXPECT_EQ(q->RecordCount(), 9);  // K00010..K00019 with Menge > 15: IDs 11..19
    q->First();
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 11);
}

TEST_P(Dataset, ParameterValuesSurviveSqlChanges)
{
    auto q = Query("SELECT * FROM kiste WHERE ID = :ID");
    q->ParamByName("ID")->SetAsInteger(7);
    // Adding a line changes the statement and its list of parameters; the value already given to
    // :ID must be carried over by name.
    q->SQL.Add("AND Menge > :M");
    EXPECT_EQ(q->ParamByName("ID")->AsInteger(), 7);
    EXPECT_EQ(q->Params.Count(), 2);
    EXPECT_THROW(q->ParamByName("Missing"), EDatabaseError);
}

TEST_P(Dataset, PostWritesInsertsAndDeletesThroughGeneratedStatements)
{
    Fill(3);
    // Anzahl is computed by a subquery, so the generated UPDATE must leave it out, or the database
    // would refuse an unknown column.
    auto q = Query("SELECT k.*, (SELECT COUNT(*) FROM lager l WHERE l.Kiste_ID = k.ID) AS Anzahl FROM kiste k ORDER BY ID");
    q->Open();
    q->Edit();
    q->FieldByName("Bezeichnung")->SetAsString("Neu");
    q->FieldByName("Anzahl")->SetAsInteger(99);  // computed: not a column of the table
    q->Post();
    EXPECT_EQ(q->State(), dsBrowse);
    // Read from the table itself, to show that Post wrote the change and did not just keep it in
    // the dataset.
    EXPECT_EQ(Scalar("SELECT Bezeichnung FROM kiste WHERE ID=1").toString(), "Neu");
    EXPECT_EQ(q->FieldByName("Anzahl")->AsInteger(), 0);  // re-read: the computed column is true again

    q->Append();
    EXPECT_EQ(q->State(), dsInsert);
    q->FieldByName("Bezeichnung")->SetAsString("Vier");
    q->Post();
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 4);  // the key the database gave
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM kiste").toInt(), 4);

    q->Locate("ID", 2, 0);
    q->Delete();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM kiste WHERE ID=2").toInt(), 0);
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 3);  // the cursor moves to the next row
    // Rows 1, 3 and 4 remain: three filled, one appended, one deleted.
    EXPECT_EQ(q->RecordCount(), 3);
}

TEST_P(Dataset, NullStaysApartFromZeroAndEmptyText)
{
    auto q = Query("SELECT * FROM kiste ORDER BY ID");
    q->Open();
    struct Case {
        QString name;
        QVariant menge, info;
    };
    // An invalid variant stands for NULL, while 0.0 and the empty text are real values. The three
    // must stay three different things on the way to the database and back.
    const Case cases[] = {{"null", QVariant(), QVariant()}, {"zero", 0.0, QString("")}, {"value", 2.5, QString("x")}};
    for (const Case& c : cases) {
        q->Append();
        q->FieldByName("Bezeichnung")->SetAsString(c.name);
        q->FieldByName("Menge")->SetValue(c.menge);
        q->FieldByName("Info")->SetValue(c.info);
        q->Post();
    }
    // Reopening drops the rows held in memory, so the checks below see what the database stored.
    q->Close();
    q->Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_TRUE(q->Locate("Bezeichnung", c.name, 0));
        EXPECT_EQ(q->FieldByName("Menge")->IsNull(), !c.menge.isValid());
        EXPECT_EQ(q->FieldByName("Info")->IsNull(), !c.info.isValid());
        if (c.menge.isValid()) {
            EXPECT_DOUBLE_EQ(q->FieldByName("Menge")->AsFloat(), c.menge.toDouble());
        }
        if (c.info.isValid()) {
            EXPECT_EQ(q->FieldByName("Info")->AsString(), c.info.toString());
        }
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM kiste WHERE Menge IS NULL").toInt(), 1);
    // Just the row named zero qualifies; a NULL written as an empty text would raise the count to
    // 2, and the reverse would lower it to 0.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM kiste WHERE Info = ''").toInt(), 1);
}

TEST_P(Dataset, AbortInBeforeHandlersLeavesTheDatasetAsItWas)
{
    Fill(2);
    auto q = Query("SELECT * FROM kiste ORDER BY ID");
    q->Open();
    // Throwing EAbort from a Before handler stops the operation. It must happen before anything is
    // written or given up, so the edit stays open with the new text and the old value both at
    // hand.
    q->BeforePost = [](TDataSet*) { throw EAbort(); };
    q->Edit();
    q->FieldByName("Bezeichnung")->SetAsString("Geändert");
    EXPECT_THROW(q->Post(), EAbort);
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName("Bezeichnung")->AsString(), "Geändert");
    EXPECT_EQ(q->FieldByName("Bezeichnung")->OldValue().toString(), "K00001");
    q->BeforePost = nullptr;

    q->BeforeCancel = [](TDataSet*) { throw EAbort(); };
    // An aborted Cancel leaves the edit running as well. The handler has to be removed before the
    // edit can really be given up.
    EXPECT_THROW(q->Cancel(), EAbort);
    EXPECT_EQ(q->State(), dsEdit);
    q->BeforeCancel = nullptr;
    q->Cancel();
    EXPECT_EQ(q->FieldByName("Bezeichnung")->AsString(), "K00001");

    q->BeforeDelete = [](TDataSet*) { throw EAbort(); };
    EXPECT_THROW(q->Delete(), EAbort);
    // The table and the dataset are both counted, because an abort that reached one of them but
    // not the other would leave them out of step.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM kiste").toInt(), 2);
    EXPECT_EQ(q->RecordCount(), 2);

    q->BeforeInsert = [](TDataSet*) { throw EAbort(); };
    EXPECT_THROW(q->Append(), EAbort);
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->RecordCount(), 2);

    q->BeforeInsert = nullptr;
    // OnNewRecord runs when the insert is already under way, so more has to be undone than for
    // BeforeInsert: the new row disappears, the state returns to dsBrowse and the cursor to the
    // row it stood on.
    q->OnNewRecord = [](TDataSet*) { throw EAbort(); };
    q->First();
    EXPECT_THROW(q->Insert(), EAbort);
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);

    q->BeforeScroll = [](TDataSet*) { throw EAbort(); };
    // The abort comes before the cursor moves, so the record number stays at 1.
    EXPECT_THROW(q->Next(), EAbort);
    EXPECT_EQ(q->RecNo(), 1);
}

TEST_P(Dataset, DatabaseErrorOnPostKeepsTheEditWithTheServersMessage)
{
    Fill(2);
    auto q = Query("SELECT * FROM kiste ORDER BY ID");
    q->Open();
    q->Edit();
    q->FieldByName("Bezeichnung")->SetAsString("K00002");  // unique index
    q->FieldByName("Menge")->SetAsFloat(77);
    try {
        q->Post();
        FAIL() << "the duplicate must be refused";
    } catch (const EDatabaseError& e) {
        // The wording is the server's own: SQLite reports a failed UNIQUE constraint, MariaDB a
        // duplicate entry. Either word shows that the original message came through.
        EXPECT_TRUE(e.Message().contains("unique", Qt::CaseInsensitive) ||
                    e.Message().contains("duplicate", Qt::CaseInsensitive))
            << e.Message().toStdString();
    }
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName("Menge")->AsFloat(), 77);
    // The edit survived the refusal, so correcting the name is enough: the Menge entered before,
    // 77, is written by the second Post without being set again.
    q->FieldByName("Bezeichnung")->SetAsString("K00009");
    q->Post();
    EXPECT_EQ(Scalar("SELECT Menge FROM kiste WHERE ID=1").toDouble(), 77);

    int calls = 0;
    // The handler may repair the record and ask for another try through the action argument. It
    // does so on its first call alone, so a second refusal could not send Post round in an endless
    // loop.
    q->OnPostError = [&](TDataSet* ds, const EDatabaseError&, TDataAction& a) {
        if (++calls == 1) {
            ds->FieldByName("Bezeichnung")->SetAsString("Frei");
            a = TDataAction::daRetry;
        }
    };
    q->Append();
    q->FieldByName("Bezeichnung")->SetAsString("K00002");
    q->Post();  // retried with the mended value
    // One refusal, one call: the retry with the new name went through.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM kiste WHERE Bezeichnung='Frei'").toInt(), 1);
}

TEST_P(Dataset, UpdateObjectWritesWithOldValuesAndRefreshes)
{
    Fill(2);
    db.ExecuteDirect("INSERT INTO lager (ID, Kiste_ID, Menge) VALUES (1, 1, 5), (2, 1, 6)");
    // Declared before the query that points to it, so it is destroyed after that query.
    TZUpdateSQL upd;
    // Parameters with the prefix OLD_ take the value the field had before the edit, the others the
    // new one. Menge is not among the columns this statement writes.
    upd.ModifySQL.SetText("UPDATE kiste SET ID = :ID, Bezeichnung = :Bezeichnung WHERE ID = :OLD_ID");
    upd.InsertSQL.SetText("INSERT INTO kiste (Bezeichnung, Menge) VALUES (:Bezeichnung, :Menge)");
    upd.DeleteSQL.SetText("DELETE FROM kiste WHERE ID = :OLD_ID");
    // Looks the row up by the new :ID, because after Post the old key may no longer exist.
    upd.RefreshSQL.SetText("SELECT k.*, (SELECT SUM(Menge) FROM lager WHERE Kiste_ID = k.ID) AS Summe "
                           "FROM kiste k WHERE k.ID = :ID");
    auto q = Query("SELECT k.*, 0 AS Summe FROM kiste k ORDER BY ID");
    q->SetUpdateObject(&upd);
    q->Open();
    q->Edit();
    q->FieldByName("ID")->SetAsInteger(10);  // the key itself changes: only :OLD_ID finds the row
    q->FieldByName("Bezeichnung")->SetAsString("Zehn");
    q->Post();
    EXPECT_EQ(Scalar("SELECT Bezeichnung FROM kiste WHERE ID=10").toString(), "Zehn");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM kiste WHERE ID=1").toInt(), 0);
    // No lager row names box 10 yet, so SUM gives NULL, and AsInteger reads NULL as 0.
    EXPECT_EQ(q->FieldByName("Summe")->AsInteger(), 0);  // lager rows still name ID 1
    db.ExecuteDirect("UPDATE lager SET Kiste_ID = 10");
    q->Edit();
    // The modify statement does not carry Menge; the change is there to give Post something to do.
    // What counts is the Summe read afterwards, 5 + 6 from the two lager rows that now point to
    // box 10.
    q->FieldByName("Menge")->SetAsFloat(3);
    q->Post();
    EXPECT_EQ(q->FieldByName("Summe")->AsInteger(), 11);  // refresh statement re-read the row

    q->Append();
    q->FieldByName("Bezeichnung")->SetAsString("Drei");
    q->Post();
    // The new key is read back and not assumed, since it differs by backend: SQLite takes one more
    // than the largest key, 11, while PostgreSQL's sequence continues after Fill(2) with 3.
    const int id = q->FieldByName("ID")->AsInteger();
    EXPECT_GT(id, 0);  // the generated key came back
    EXPECT_EQ(Scalar(QString("SELECT Bezeichnung FROM kiste WHERE ID=%1").arg(id)).toString(), "Drei");
    q->Delete();
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM kiste WHERE ID=%1").arg(id)).toInt(), 0);
}

TEST_P(Dataset, EventsRunInOrder)
{
    Fill(2);
    auto q = Query("SELECT * FROM kiste ORDER BY ID");
    QStringList log;
    // Each handler keeps the name pointer by value, which is fine for string literals, and the log
    // by reference, so the log has to outlive the calls.
    auto rec = [&](const char* name) { return [&log, name](TDataSet*) { log << name; }; };
    q->BeforeOpen = rec("BeforeOpen");
    q->AfterOpen = rec("AfterOpen");
    q->BeforeScroll = rec("BeforeScroll");
    q->AfterScroll = rec("AfterScroll");
    q->BeforeEdit = rec("BeforeEdit");
    q->AfterEdit = rec("AfterEdit");
    q->BeforeInsert = rec("BeforeInsert");
    q->AfterInsert = rec("AfterInsert");
    q->OnNewRecord = rec("OnNewRecord");
    q->BeforePost = rec("BeforePost");
    q->AfterPost = rec("AfterPost");
    q->BeforeCancel = rec("BeforeCancel");
    q->AfterCancel = rec("AfterCancel");
    q->BeforeDelete = rec("BeforeDelete");
    q->AfterDelete = rec("AfterDelete");
    q->BeforeRefresh = rec("BeforeRefresh");
    q->AfterRefresh = rec("AfterRefresh");
    q->BeforeClose = rec("BeforeClose");
    q->AfterClose = rec("AfterClose");
    q->Open();
    q->Edit();
    q->FieldByName("Menge")->SetAsFloat(1);
    // Moving away from an edited row posts it, which puts BeforePost and AfterPost ahead of the
    // scroll events.
    q->Next();  // posts first
    q->Insert();
    // Giving up an insert makes the earlier row current again, so AfterScroll follows AfterCancel,
    // but without a BeforeScroll.
    q->Cancel();
    // Delete reports its scroll in two halves: BeforeScroll before AfterDelete, and AfterScroll
    // after it.
    q->Delete();
    // The row stays current over the refresh, so no scroll event is logged for it.
    q->Refresh();
    q->Close();
    const QStringList expected = {"BeforeOpen", "AfterOpen", "BeforeEdit", "AfterEdit", "BeforePost", "AfterPost",
                                  "BeforeScroll", "AfterScroll", "BeforeInsert", "BeforeScroll", "OnNewRecord",
                                  "AfterInsert", "AfterScroll", "BeforeCancel", "AfterCancel", "AfterScroll", "BeforeDelete",
                                  "BeforeScroll", "AfterDelete", "AfterScroll", "BeforeRefresh", "AfterRefresh",
                                  "BeforeClose", "AfterClose"};
    EXPECT_EQ(log, expected);
}

TEST_P(Dataset, DisableControlsMutesDataChangeUntilEnabled)
{
    Fill(5);
    auto q = Query("SELECT * FROM kiste ORDER BY ID");
    TDataSource ds(q.get());
    int changes = 0;
    ds.OnDataChange = [&](TDataSource*, TField*) { ++changes; };
    q->Open();
    // Opening may report changes of its own; counting starts after it.
    changes = 0;
    // The calls nest: each DisableControls needs its own EnableControls, and notices stay held
    // back until the last one. Callers can thus mute a dataset without knowing whether somebody
    // else already did.
    q->DisableControls();
    q->DisableControls();
    for (q->First(); !q->Eof(); q->Next()) {
    }
    q->EnableControls();
    EXPECT_EQ(changes, 0);  // the counter is still above zero
    q->EnableControls();
    EXPECT_EQ(changes, 1);  // one change for everything that happened
    // With the controls enabled again, one move gives one notice at once.
    q->Prior();
    EXPECT_EQ(changes, 2);
}

TEST_P(Dataset, ReadOnlyConnectionRefusesEveryWrite)
{
    Fill(2);
    auto q = Query("SELECT * FROM kiste ORDER BY ID");
    q->Open();
    // Set while the query is open: the flag is looked at when a write is tried, not when the
    // dataset was opened.
    db.ReadOnly = true;
    EXPECT_THROW(q->Edit(), EReadOnlyError);
    EXPECT_THROW(q->Append(), EReadOnlyError);
    EXPECT_THROW(q->Delete(), EReadOnlyError);
    EXPECT_EQ(q->State(), dsBrowse);
    struct Case {
        const char* sql;
        bool refused;
    };
    const Case cases[] = {{"UPDATE kiste SET Menge = 0", true},
                          {"  delete from kiste", true},
                          {"/* x */ INSERT INTO kiste (Bezeichnung) VALUES ('a')", true},
                          {"WITH x AS (SELECT 1) DELETE FROM kiste", true},
                          {"PRAGMA user_version = 3", true},
                          {"DROP TABLE lager", true},
                          {"SELECT COUNT(*) FROM kiste", false},
                          {"PRAGMA table_info(kiste)", false}};
    for (const Case& c : cases) {
        if (!IsSqlite() && QString(c.sql).startsWith("PRAGMA") && !c.refused) continue;
        SCOPED_TRACE(c.sql);
        auto x = Query(c.sql);
        if (c.refused) EXPECT_THROW(x->ExecSQL(), EReadOnlyError);
        else EXPECT_NO_THROW(x->ExecSQL());
    }
    EXPECT_THROW(db.ExecuteDirect("DELETE FROM kiste"), EReadOnlyError);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM kiste").toInt(), 2);
    auto ro = std::make_unique<TZReadOnlyQuery>("ro");
    // The connection may write again, so the refusal that follows comes from the query class
    // itself.
    db.ReadOnly = false;
    ro->Connection = &db;
    ro->SQL.SetText("SELECT * FROM kiste");
    ro->Open();
    EXPECT_THROW(ro->Edit(), EReadOnlyError);
}

TEST_P(Dataset, TransactionGuardRollsBackWhenLeftByAnException)
{
    try {
        TTransactionGuard tx(db);
        db.ExecuteDirect("INSERT INTO kiste (Bezeichnung) VALUES ('a')");
        {
            TTransactionGuard inner(db);
            db.ExecuteDirect("INSERT INTO kiste (Bezeichnung) VALUES ('b')");
            inner.Commit();  // nested: only the outermost acts
        }
        // The exception skips tx.Commit, and the guard rolls back as its scope is left. The row
        // 'b' goes too, although the inner guard had committed, because that commit was not the
        // outermost.
        db.ExecuteDirect("INSERT INTO kiste (Bezeichnung) VALUES ('a')");  // unique index refuses
        tx.Commit();
    } catch (const EDatabaseError&) {
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM kiste").toInt(), 0);

    // A rollback inside makes the outer commit fail instead of pretending success.
    db.StartTransaction();
    // The second start does not open a transaction of its own but goes one level deeper. The
    // Rollback at that level spoils the whole, so the outer Commit must throw.
    db.StartTransaction();
    db.Rollback();
    EXPECT_THROW(db.Commit(), EDatabaseError);
}

TEST_P(Dataset, FieldsKeepHandlersAndOrderAcrossReopen)
{
    Fill(3);
    auto q = Query("SELECT ID, Bezeichnung, Menge FROM kiste ORDER BY ID");
    q->Open();
    // The pointer is kept through every reopen below, as a form would keep it.
    TField* bez = q->FieldByName("bezeichnung");
    bez->OnGetText = [](TField* f, QString& text, bool) { text = "<" + f->AsString() + ">"; };
    bez->SetDisplayLabel("Name");
    // Moves the field in front of ID. Reopening the same statement must keep this order along with
    // the label and the handler.
    bez->SetIndex(0);
    EXPECT_EQ(bez->Size(), 20);
    q->Close();
    q->Open();
    EXPECT_EQ(q->FieldByName("Bezeichnung"), bez);
    EXPECT_EQ(q->Fields(0), bez);
    EXPECT_EQ(bez->DisplayText(), "<K00001>");
    EXPECT_EQ(bez->DisplayLabel(), "Name");
    // A different statement is set and opened without a Close in between.
    q->SQL.SetText("SELECT Menge, Bezeichnung FROM kiste");
    q->Open();
    // Compared in lower case because PostgreSQL folds unquoted names to it.
    EXPECT_EQ(q->Fields(0)->FieldName().toLower(), "menge");  // a new statement brings its own order
    EXPECT_EQ(q->Fields(1), bez);  // the same field object, handlers included
    EXPECT_EQ(bez->DisplayText(), "<K00001>");
    q->SQL.SetText("SELECT ID FROM kiste");
    q->Open();
    // FindField answers nullptr for a column the statement no longer has, where FieldByName would
    // throw.
    EXPECT_EQ(q->FindField("Bezeichnung"), nullptr);
    EXPECT_EQ(q->FieldCount(), 1);
}

TEST_P(Dataset, CalculatedSortedFilteredAndBookmarks)
{
    Fill(10);
    auto q = Query("SELECT * FROM kiste");
    // Added before Open and filled by OnCalcFields, so it exists in the dataset alone and not in
    // the statement.
    TField* doppelt = q->AddCalculatedField("Doppelt", TFieldType::ftFloat);
    q->OnCalcFields = [](TDataSet* ds) {
        ds->FieldByName("Doppelt")->SetAsFloat(ds->FieldByName("Menge")->AsFloat() * 2);
    };
    q->Open();
    EXPECT_DOUBLE_EQ(doppelt->AsFloat(), 3);
    // Menge of row 1 goes from 1.5 to 10. That moves the row between 7 (10.5) and 6 (9) in the
    // descending sort further down.
    q->Edit();
    q->FieldByName("Menge")->SetAsFloat(10);
    EXPECT_DOUBLE_EQ(doppelt->AsFloat(), 20);  // recalculated while editing
    q->Post();

    q->Locate("ID", 4, 0);
    const TBookmark mark = q->GetBookmark();
    q->SetSortedFields("Menge DESC");
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 4);  // the current row stays current
    q->First();
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 10);  // 15.0
    q->Next();
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 9);  // 13.5
    q->Last();
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 2);  // 3.0; the edited first row (10) sorts higher
    q->OnFilterRecord = [](TDataSet* ds) { return ds->FieldByName("ID")->AsInteger() % 2 == 0; };
    q->SetFiltered(true);
    EXPECT_EQ(q->RecordCount(), 5);
    // The bookmark was taken before the sort and the filter. It names the row and not a position,
    // so it still leads to ID 4.
    q->GotoBookmark(mark);
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 4);
    q->SetFiltered(false);
    // An empty sort goes back to the order in which the rows were read.
    q->SetSortedFields("");
    q->First();
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(q->Lookup("ID", 3, "Bezeichnung").toString(), "K00003");
    EXPECT_EQ(q->RecNo(), 1);  // lookup does not move
}

TEST_P(Dataset, RefreshKeepsThePositionAndSeesNewRows)
{
    Fill(5);
    auto q = Query("SELECT * FROM kiste ORDER BY ID");
    q->Open();
    q->Locate("ID", 3, 0);
    // Both changes bypass the open query, so it cannot show them until the refresh.
    db.ExecuteDirect("UPDATE kiste SET Menge = 100 WHERE ID = 3");
    db.ExecuteDirect("INSERT INTO kiste (Bezeichnung) VALUES ('neu')");
    q->Refresh();
    // The row is current again after the whole result was read anew, and already shows the changed
    // Menge.
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(q->FieldByName("Menge")->AsFloat(), 100);
    EXPECT_EQ(q->RecordCount(), 6);
}

TEST_P(Dataset, RefreshCurrentRowRereadsOnlyThatRow)
{
    Fill(3);
    auto q = Query("SELECT k.*, (SELECT COUNT(*) FROM lager l WHERE l.Kiste_ID = k.ID) AS Anzahl FROM kiste k ORDER BY ID");
    q->Open();
    q->Next();
    db.ExecuteDirect("INSERT INTO lager (Kiste_ID, Menge) VALUES (2, 1)");
    // Changes all three rows in the table, so that the checks below can tell one re-read row from
    // a full refresh.
    db.ExecuteDirect("UPDATE kiste SET Menge = 42");
    q->RefreshCurrentRow();
    EXPECT_EQ(q->FieldByName("Anzahl")->AsInteger(), 1);
    EXPECT_EQ(q->FieldByName("Menge")->AsFloat(), 42);
    q->First();
    // Still the value from the first read, though the table has 42.
    EXPECT_EQ(q->FieldByName("Menge")->AsFloat(), 1.5);  // the other rows keep what was read
}

TEST_P(Dataset, ModifyOfARowDeletedElsewhereFails)
{
    Fill(2);
    auto q = Query("SELECT * FROM kiste ORDER BY ID");
    q->Open();
    db.ExecuteDirect("DELETE FROM kiste WHERE ID = 1");
    q->Edit();
    q->FieldByName("Menge")->SetAsFloat(5);
    // The update finds no row to change. That must count as an error, or the entry would be lost
    // unnoticed; the dataset stays in dsEdit so the user keeps what was typed.
    EXPECT_THROW(q->Post(), EDatabaseError);
    EXPECT_EQ(q->State(), dsEdit);
}

TEST_P(Dataset, DateTimesRoundTripAsText)
{
    auto q = Query("SELECT * FROM kiste");
    q->Open();
    const QDateTime when(QDate(2026, 2, 28), QTime(13, 45, 7));
    q->Append();
    q->FieldByName("Bezeichnung")->SetAsString("d");
    q->FieldByName("AendDatum")->SetAsDateTime(when);
    q->Post();
    if (IsSqlite()) {
        // On SQLite the column holds text, and this exact form matters to whatever else reads the
        // file: date and time with a blank between them and no fraction.
        EXPECT_EQ(Scalar("SELECT AendDatum FROM kiste").toString(), "2026-02-28 13:45:07");
    }
    q->Close();
    q->Open();
    EXPECT_EQ(q->FieldByName("AendDatum")->DataType(), TFieldType::ftDateTime);
    EXPECT_EQ(q->FieldByName("AendDatum")->AsDateTime(), when);
    // As a number, a date counts days from 30 December 1899 with the time as fraction: 46081 days,
    // and 13:45:07 is 49507 of 86400 seconds, about 0.573. The tolerance of 1e-4 is some nine
    // seconds.
    EXPECT_NEAR(q->FieldByName("AendDatum")->AsFloat(), 46081.57299, 1e-4);
}

TEST_P(Dataset, MonitorSeesStatementsButNoSecretValues)
{
    QStringList lines;
    // The hook refers to a local list, so it is taken off again before the list goes out of scope.
    SqlMonitor::SetHook([&](const QString& t) { lines << t; });
    auto q = Query("SELECT * FROM kiste WHERE Bezeichnung = :Pw OR Info = :Plain");
    q->ParamByName("Pw")->SetAsString("geheim");
    // Marks the value as one the monitor must not print; the ordinary parameter next to it has to
    // stay visible.
    q->ParamByName("Pw")->Secret = true;
    q->ParamByName("Plain")->SetAsString("offen");
    q->Open();
    SqlMonitor::SetHook(nullptr);
    ASSERT_FALSE(lines.isEmpty());
    const QString all = lines.join("\n");
    EXPECT_TRUE(all.contains("SELECT * FROM kiste"));
    EXPECT_TRUE(all.contains("offen"));
    EXPECT_FALSE(all.contains("geheim"));
    EXPECT_EQ(lines.last().at(19), QChar(' '));  // 19-character time stamp, then a blank
}

// AfterScroll fires, and the data sources hear of it, exactly when an
// operation leaves another record current than before, and then once.
TEST_P(Dataset, EveryChangeOfTheCurrentRecordFiresAfterScrollOnce)
{
    Fill(450);  // more than two blocks
    auto q = Query("SELECT * FROM kiste ORDER BY ID");
    TDataSource source(q.get());
    int scrolls = 0, told = 0;
    q->AfterScroll = [&](TDataSet*) { ++scrolls; };
    source.OnDataChange = [&](TDataSource*, TField*) { ++told; };
    auto id = [&] { return q->IsEmpty() ? 0 : q->FieldByName("ID")->AsInteger(); };
    // Builds a filter that lets IDs from one number to another pass. keep(0, 0) lets no row
    // through, since IDs start at 1.
    auto keep = [](int from, int to) { return [from, to](TDataSet* d) {
        const int i = d->FieldByName("ID")->AsInteger();
        return i >= from && i <= to;
    }; };
    // The cases form one sequence: each begins with the filter, sort, position and deleted rows
    // the previous one left. Moving, adding or removing a case shifts the IDs expected after it.
    struct Case {
        const char* name;
        std::function<void()> prepare;  // not counted
        std::function<void()> act;
        int scrolls;
        int idAfter;  // 0: none current
    };
    const Case cases[] = {
        {"filter on, the record passes", [&] { q->Locate("ID", 5); q->OnFilterRecord = keep(1, 10); },
         [&] { q->SetFiltered(true); }, 0, 5},
        {"filter on, the record filtered out", [&] {
             q->SetFiltered(false);
             q->Locate("ID", 50);
             // ID 50 lies outside 20 to 30, so the first passing row takes over and one scroll is
             // due. In the case before, ID 5 passed its filter and stayed current, hence none.
             q->OnFilterRecord = keep(20, 30);
         },
         [&] { q->SetFiltered(true); }, 1, 20},
        {"filter changed, the record passes", [&] { q->Locate("ID", 26); q->OnFilterRecord = keep(25, 40); },
         [&] { q->ApplyFilter(); }, 0, 26},
        {"filter changed, the record filtered out", [&] { q->OnFilterRecord = keep(30, 40); }, [&] { q->ApplyFilter(); }, 1, 30},
        {"filter changed to no row", [&] { q->OnFilterRecord = keep(0, 0); }, [&] { q->ApplyFilter(); }, 1, 0},
        {"filter off from no row", [] {}, [&] { q->SetFiltered(false); }, 1, 1},
        {"filter off keeps the record", [&] { q->OnFilterRecord = keep(7, 9); q->SetFiltered(true); q->Next(); },
         [&] { q->SetFiltered(false); }, 0, 8},
        {"re-sort keeps the record", [] {}, [&] { q->SetSortedFields("Menge DESC"); }, 0, 8},
        {"sort back keeps the record", [] {}, [&] { q->SetSortedFields(QString()); }, 0, 8},
        {"refresh, nothing changed", [] {}, [&] { q->Refresh(); }, 0, 8},
        {"refresh after a row before it went elsewhere", [&] { db.ExecuteDirect("DELETE FROM kiste WHERE ID = 3"); },
         [&] { q->Refresh(); }, 0, 8},
        {"refresh after the record went elsewhere", [&] { db.ExecuteDirect("DELETE FROM kiste WHERE ID = 8"); },
         [&] { q->Refresh(); }, 1, 9},
        {"locate another record", [] {}, [&] { q->Locate("ID", 12); }, 1, 12},
        {"locate the current record", [] {}, [&] { q->Locate("ID", 12); }, 0, 12},
        {"locate beyond the rows read", [] {}, [&] { q->Locate("ID", 420); }, 1, 420},
        {"delete", [] {}, [&] { q->Delete(); }, 1, 421},
        {"insert", [&] { q->Locate("ID", 12); }, [&] { q->Insert(); }, 1, 0},
        {"cancel of the insert", [] {}, [&] { q->Cancel(); }, 1, 12},
        {"append", [] {}, [&] { q->Append(); }, 1, 0},
        {"cancel of the append: the record shown before", [] {}, [&] { q->Cancel(); }, 1, 12},
        {"cancel of an edit", [&] { q->Edit(); }, [&] { q->Cancel(); }, 0, 12},
        {"post of an edit", [&] { q->Edit(); q->FieldByName("Menge")->SetAsFloat(1); }, [&] { q->Post(); }, 0, 12},
        {"last", [] {}, [&] { q->Last(); }, 1, 450},
        {"first", [] {}, [&] { q->First(); }, 1, 1},
        {"a move past the block read", [] {}, [&] { q->MoveBy(300); }, 1, 303},  // 3 and 8 are gone
        {"a one-way walk across a block", [&] { q->Close(); q->SetUniDirectional(true); q->Open(); q->MoveBy(198); },
         [&] { q->Next(); q->Next(); q->Next(); }, 3, 204},
        {"first after the rows behind were let go", [] {}, [&] { q->First(); }, 1, 1},
    };
    // The lambdas above have not run yet; they act on the query from here on.
    q->Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Set back after prepare, whose own moves would otherwise be counted.
        scrolls = told = 0;
        c.act();
        EXPECT_EQ(scrolls, c.scrolls);
        // At least one notice and not exactly one, because data sources also hear of changes other
        // than a scroll.
        if (c.scrolls > 0) { EXPECT_GE(told, 1) << "the data sources are told"; }
        // While a new record is being inserted there is no ID to compare, so the 0 in those cases
        // goes unchecked.
        if (q->State() != dsInsert) { EXPECT_EQ(id(), c.idAfter); }
    }
}

// The backend becomes the end of the test's name, as in
// Backends/Dataset.EmptyResultIsBofAndEof/sqlite, so one backend can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Backends, Dataset, ::testing::Values("sqlite", "mariadb", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

// A SQLite statement is prepared once and run again on each open: new values,
// a column added by another connection, a lock held by another connection and
// the read lock it leaves behind all behave as on the first open.
TEST(SqliteStatementAgain, ValuesColumnsLocksAndTheReadLockItLeaves)
{
    TestTempDir dir;
    // Both connections open the same file, which lets one hold a lock or alter the table behind
    // the other's back.
    auto connect = [&](TZConnection& c) {
        c.Protocol = "sqlite-3";
        c.Database = dir.File("again.sq3");
        c.Properties.Add("QSQLITE_BUSY_TIMEOUT=0");  // a lock fails at once instead of waiting
        c.Connect();
    };
    TZConnection db("again"), other("other");
    connect(db);
    connect(other);
    db.ExecuteDirect("CREATE TABLE kiste (ID INTEGER NOT NULL PRIMARY KEY, Bezeichnung VARCHAR(20), Menge DOUBLE)");
    db.StartTransaction();
    for (int i = 1; i <= 1200; ++i)
        db.ExecuteDirect("INSERT INTO kiste (ID, Bezeichnung, Menge) VALUES (?, ?, ?)", {i, QString("K%1").arg(i), i * 0.5});
    // The one row without a leading K. It tests a pattern with an umlaut and keeps the K% counts
    // at 1200 rows.
    db.ExecuteDirect("INSERT INTO kiste (ID, Bezeichnung) VALUES (1201, 'Übertrager')");
    db.Commit();

    TZReadOnlyQuery q("q");
    q.Connection = &db;
    q.SQL.SetText("SELECT * FROM kiste WHERE ID >= :Von AND Bezeichnung LIKE :Muster ORDER BY ID");
    struct Case {
        QVariant from;
        QString pattern;
        int rows;
        int firstId;
    };
    // The start value changes its type from case to case, so nothing bound earlier may linger.
    // 1199.5 leaves ID 1200 alone, K12_ fits K120 to K129 but neither K12 nor K1200, and a
    // comparison with NULL is true for no row.
    const Case cases[] = {
        {1198, "K%", 3, 1198},  {QVariant(qlonglong(1199)), "K%", 2, 1199}, {1199.5, "K%", 1, 1200},
        {"1200", "K%", 1, 1200}, {1, "K12_", 10, 120},                        {QVariant(), "K%", 0, 0},
        {1, "Ü%", 1, 1201},     {1, "Ä%", 0, 0},
    };
    for (const Case& c : cases) {
        q.ParamByName("Von")->SetValue(c.from);
        q.ParamByName("Muster")->SetAsString(c.pattern);
        q.Open();
        EXPECT_EQ(q.RecordCount(), c.rows) << c.from.toString().toStdString() << " " << c.pattern.toStdString();
        if (c.rows > 0) {
            EXPECT_EQ(q.FieldByName("ID")->AsInteger(), c.firstId);
        }
        // Closing lets the next turn run the same statement with other values.
        q.Close();
    }

    // Another connection adds a column: the next open shows it.
    other.ExecuteDirect("ALTER TABLE kiste ADD COLUMN Lagerort VARCHAR(10) DEFAULT 'Regal'");
    q.ParamByName("Von")->SetAsInteger(1);
    q.ParamByName("Muster")->SetAsString("K%");
    q.Open();
    // The star was expanded when the statement was first prepared, so the new column appears only
    // if the reused statement is brought up to date.
    ASSERT_NE(q.FindField("Lagerort"), nullptr);
    EXPECT_EQ(q.FieldByName("Lagerort")->AsString(), "Regal");
    q.Close();
    q.Open();
    EXPECT_FALSE(q.AllFetched());  // more rows than one block: the statement still reads
    q.Close();
    // Closed in the middle of its rows, it holds no lock: the other connection writes.
    EXPECT_NO_THROW(other.ExecuteDirect("UPDATE kiste SET Menge = 7 WHERE ID = 1"));

    // While the other connection holds the file, an open fails with SQLite's text, and works again after.
    other.ExecuteDirect("BEGIN EXCLUSIVE");
    other.ExecuteDirect("UPDATE kiste SET Menge = 8 WHERE ID = 1");
    try {
        q.Open();
        ADD_FAILURE() << "opened while the file was locked";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(QString(e.what()).contains("database is locked")) << e.what();
    }
    // A failed open must leave the query closed, ready for another try once the lock is gone.
    EXPECT_FALSE(q.Active());
    other.ExecuteDirect("COMMIT");
    q.Open();
    // The value written under the lock is seen, so the statement really ran again.
    EXPECT_EQ(q.FieldByName("Menge")->AsFloat(), 8);
    q.Close();
}

// "0" after the point is a digit always shown, "#" one shown only when it is
// not a trailing zero.
TEST(FieldDisplayFormat, OptionalDigitsDropTrailingZeros)
{
    struct Case {
        const char* format;
        double value;
        const char* text;  // "." stands for the German decimal comma
    };
    const Case cases[] = {
        {"0.####", 3.0, "3"},     {"0.####", 0.25, "0.25"}, {"0.####", 120.5, "120.5"},
        {"0.0#", 2.0, "2.0"},     {"0.0#", 1.25, "1.25"},   {"0.00", 3.0, "3.00"},
        {"0.####", 1.23456, "1.2346"},
    };
    TMemDataset m("m");
    m.AddFieldDef("Menge", TFieldType::ftFloat);
    m.CreateTable();
    // The record is never posted: the dataset stays in insert mode, so each case can set the field
    // anew.
    m.Append();
    TField* f = m.FieldByName("Menge");
    // Numbers show German on every machine, whatever the system locale.
    const QString point = QLocale(QLocale::German, QLocale::Germany).decimalPoint();
    for (const Case& c : cases) {
        f->DisplayFormat = QLatin1String(c.format);
        f->SetAsFloat(c.value);
        // The expected text is written with a point and adapted here. 1.23456 with four optional
        // places is rounded to 1.2346, not cut off.
        EXPECT_EQ(f->DisplayText(), QString::fromLatin1(c.text).replace(QLatin1Char('.'), point)) << c.format << " " << c.value;
    }
}

TEST(MemDataset, HoldsRowsDefinedAtRunTime)
{
    TMemDataset m("m");
    m.AddFieldDef("Name", TFieldType::ftString, 10);
    m.AddFieldDef("Wert", TFieldType::ftInteger);
    m.CreateTable();
    for (int i = 0; i < 3; ++i) {
        m.Append();
        m.FieldByName("Name")->SetAsString(QString("n%1").arg(i));
        m.FieldByName("Wert")->SetAsInteger(i * 10);
        m.Post();
    }
    EXPECT_EQ(m.RecordCount(), 3);
    m.First();
    m.Edit();
    // Row n0 loses its 0 and becomes NULL, which the descending sort then places behind 20 and 10.
    m.FieldByName("Wert")->Clear();
    m.Post();
    m.Refresh();  // rows live only here: a refresh keeps them
    EXPECT_EQ(m.RecordCount(), 3);
    EXPECT_TRUE(m.FieldByName("Wert")->IsNull());
    m.SetSortedFields("Wert DESC");
    m.First();
    EXPECT_EQ(m.FieldByName("Name")->AsString(), "n2");
    m.Delete();
    EXPECT_EQ(m.RecordCount(), 2);
    m.Clear();
    EXPECT_TRUE(m.IsEmpty());
    // Clear removes the rows but keeps the fields, so Wert is still found, and it is the
    // assignment that is refused.
    EXPECT_THROW(m.FieldByName("Wert")->SetAsInteger(1), EDatabaseError);  // not in edit mode
}

TEST(ParseSqlParams, SkipsQuotesCommentsAndCasts)
{
    struct Case {
        const char* sql;
        const char* out;
        QStringList names;
    };
    // Names are listed once per occurrence, in the order of the question marks, so :A used twice
    // appears twice. The double colon of a cast and := are no parameters, but a name may start
    // with a digit: 12:30 yields the parameter 30.
    const Case cases[] = {
        {"SELECT * FROM t WHERE a = :A AND b = :A", "SELECT * FROM t WHERE a = ? AND b = ?", {"A", "A"}},
        {"SELECT ':x', \":y\", `:z` FROM t WHERE c=:C", "SELECT ':x', \":y\", `:z` FROM t WHERE c=?", {"C"}},
        {"SELECT 'it''s :no' FROM t -- :no\nWHERE d=:D /* :no */", "SELECT 'it''s :no' FROM t -- :no\nWHERE d=? /* :no */", {"D"}},
        {"SELECT a::text FROM t WHERE x := 1", "SELECT a::text FROM t WHERE x := 1", {}},
        {"SELECT 12:30", "SELECT 12?", {"30"}},
    };
    for (const Case& c : cases) {
        QStringList names;
        EXPECT_EQ(ParseSqlParams(c.sql, &names), QString(c.out)) << c.sql;
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

TEST(ProtocolKind, MapsEveryKnownProtocol)
{
    struct Case {
        const char* protocol;
        int kind;
        const char* driver;
    };
    // Letter case and version suffixes do not matter, and mssql is recognised inside a longer
    // name. MariaDB and MySQL share one kind and driver; an unknown protocol gives -1.
    const Case cases[] = {{"sqlite-3", 0, "QSQLITE"},       {"SQLite", 0, "QSQLITE"},
                          {"MariaDB-10", 1, "QMYSQL"},      {"mysqld-5", 1, "QMYSQL"},
                          {"postgresql-9", 3, "QPSQL"},     {"FreeTDS_MsSQL>=2005", 5, "QODBC"},
                          {"mssql", 5, "QODBC"},            {"firebird-3.0", 2, "QIBASE"},
                          {"nonsense", -1, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(ProtocolKind(c.protocol), c.kind) << c.protocol;
        EXPECT_EQ(ProtocolDriver(c.protocol), QString(c.driver)) << c.protocol;
    }
}

}  // namespace

// MariaDB's declared columns come from SHOW COLUMNS: type names and sizes read
// as its catalogue tells them (characters for text, nothing for numbers).
TEST(MariaDBDeclaredColumns, TypeNamesSizesAndNullsOfEveryKindOfColumn)
{
    struct Case {
        const char* declared;
        const char* typeName;
        int size;
        bool notNull;
    };
    // An ENUM is as long as its longest member, c'de with the doubled quote counted once, 4. A SET
    // may hold all members at once, so a,bcd with its comma makes 5. JSON is another name for
    // LONGTEXT in MariaDB and is reported as such.
    const Case cases[] = {
        {"INT", "INT", 0, false},
        {"INT(11) UNSIGNED NOT NULL", "INT", 0, true},
        {"BIGINT", "BIGINT", 0, false},
        {"VARCHAR(40) NOT NULL", "VARCHAR", 40, true},
        {"CHAR(3)", "CHAR", 3, false},
        {"TEXT", "TEXT", 0, false},
        {"TINYTEXT", "TINYTEXT", 255, false},
        {"MEDIUMTEXT", "MEDIUMTEXT", 0, false},
        {"LONGBLOB", "LONGBLOB", 0, false},
        {"DOUBLE", "DOUBLE", 0, false},
        {"DECIMAL(10,2)", "DECIMAL", 0, false},
        {"DATETIME(3)", "DATETIME", 0, false},
        {"TINYINT(1)", "TINYINT", 0, false},
        {"VARBINARY(20)", "VARBINARY", 20, false},
        {"ENUM('ab','c''de')", "ENUM", 4, false},
        {"SET('a','bcd')", "SET", 5, false},
        {"JSON", "LONGTEXT", 0, false},
        {"VARCHAR(255) CHARACTER SET latin1", "VARCHAR", 255, false},
    };
    // Declared before the connection, so that the database outlives it.
    TFreshDatabase fresh(MariaDBParams(), "cols");
    TZConnection db("cols");
    ApplyTo(db, fresh.Params());
    db.Connect();
    QStringList columns;
    // The column names contain a blank and need back quotes here; the catalogue has to return them
    // without the quotes.
    for (size_t i = 0; i < std::size(cases); ++i) columns << QString("`C %1` %2").arg(i).arg(cases[i].declared);
    db.ExecuteDirect("CREATE TABLE typen (" + columns.join(", ") + ")");
    const QVector<TColumnInfo>& info = db.TableColumnInfo("typen");
    ASSERT_EQ(info.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].declared);
        EXPECT_EQ(info[i].name, QString("C %1").arg(i));
        EXPECT_EQ(info[i].typeName, cases[i].typeName);
        EXPECT_EQ(info[i].size, cases[i].size);
        EXPECT_EQ(info[i].notNull, cases[i].notNull);
    }
    EXPECT_TRUE(db.TableColumnInfo("fehlt").isEmpty());
    // The whole text is taken as the name of a table that does not exist. The next check shows
    // that the second half was not run as a statement.
    EXPECT_TRUE(db.TableColumnInfo("typen; DROP TABLE typen").isEmpty());
    EXPECT_EQ(db.TableColumnInfo("typen").size(), int(std::size(cases)));
    db.Disconnect();
}
