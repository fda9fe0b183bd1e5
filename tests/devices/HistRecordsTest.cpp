// The history journal's rules without widgets: which entries each list holds
// under its filters and that the effort sum counts exactly those, the effort
// text, the cost-offer name cache, the RMA numbers (also from two processes
// at once on PostgreSQL) and the change of all shown statuses.
#include "support/TestResponder.h"
#include "support/TestServers.h"
#include "support/Workshop.h"
#include "support/WorkshopHist.h"

#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/uDatenbank.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "devices/uHist.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using IdSet = QSet<qint64>;

// Points the two global connections, the one in the application context and the default one, to
// the test's database and puts the former ones back at the end. The old values are saved in the
// initializer list, before the body replaces them. Declare a guard after its connection: it is
// then destroyed first, and the globals never point to a connection that is gone.
struct ContextGuard {
    TZConnection *db, *def;
    explicit ContextGuard(TZConnection& c) : db(AppContext().DB), def(DefaultConnection())
    {
        AppContext().DB = &c;
        SetDefaultConnection(&c);
    }
    ~ContextGuard()
    {
        AppContext().DB = db;
        SetDefaultConnection(def);
    }
};

// Runs the real list statement and adds up the efforts row by row on the client. That gives a sum
// reached independently of HistSumme, which the callers compare with it.
IdSet Listed(TZConnection& db, THistKind kind, qint64 owner, const THistFilter& f, double* aufwand = nullptr)
{
    // The kind of server goes into the statement builder because the SQL may differ between them.
    // Owner and filter values come back as named parameters and are bound below.
    const TSqlPart sql = HistListSQL(db.Kind(), kind, owner, f);
    auto q = CreateROQuery(&db);
    q->SQL.SetText(sql.Lines.join(QLatin1Char('\n')));
    for (const auto& p : sql.Params) q->ParamByName(p.first)->SetValue(p.second);
    q->Open();
    IdSet s;
    double sum = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        s.insert(q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
        sum += q->FieldByName(QStringLiteral("Aufwand"))->AsFloat();
    }
    if (aufwand) *aufwand = sum;
    return s;
}

// The expected entries are given as a function because the table is built before a workshop exists
// and the ids are known only once its rows are inserted. Lambdas without a capture convert to the
// plain function pointer.
struct FilterCase {
    const char* name;
    THistKind kind;
    bool statusOn;
    QList<int> statuses;
    bool bfOn;
    QList<int> bf;
    IdSet (*expected)(const TWorkshopHistIds&);
    const char* conditionLine;  // a line the statement must hold; empty: none required
};

// Code 0 also stands for NULL, in the status and in the kind, so {0} finds hHist and hNull alike.
// Ticking all seven statuses, 0 to 6, gives the same entries as no filter. The two filters are
// joined with AND: hHist and hNull have the status "Historie" but are no bugs, so
// "ProjectBugAndHistorie" comes out empty.
const FilterCase kFilterCases[] = {
    {"ProjectAll", THistKind::Project, false, {}, false, {},
     [](const TWorkshopHistIds& h) { return IdSet{h.hHist, h.hNull, h.hOffen, h.hBoth, h.hPercent}; }, ""},
    {"ProjectOnlyHistorie", THistKind::Project, true, {0}, false, {},
     [](const TWorkshopHistIds& h) { return IdSet{h.hHist, h.hNull}; }, " AND (Status=0 OR Status IS NULL)"},
    {"ProjectOnlyOffen", THistKind::Project, true, {1}, false, {},
     [](const TWorkshopHistIds& h) { return IdSet{h.hOffen}; }, " AND (Status=1)"},
    {"ProjectOffenAktiv", THistKind::Project, true, {1, 2}, false, {},
     [](const TWorkshopHistIds& h) { return IdSet{h.hOffen, h.hBoth}; }, " AND (Status=1 OR Status=2)"},
    {"ProjectAllStatusesChecked", THistKind::Project, true, {0, 1, 2, 3, 4, 5, 6}, false, {},
     [](const TWorkshopHistIds& h) { return IdSet{h.hHist, h.hNull, h.hOffen, h.hBoth, h.hPercent}; }, ""},
    {"ProjectBFNone", THistKind::Project, false, {}, true, {0},
     [](const TWorkshopHistIds& h) { return IdSet{h.hHist, h.hNull, h.hPercent}; }, " AND (FStatus=0 OR FStatus IS NULL)"},
    {"ProjectBugAndHistorie", THistKind::Project, true, {0}, true, {1},
     [](const TWorkshopHistIds&) { return IdSet{}; }, ""},
    {"DeviceAll", THistKind::Device, false, {}, false, {},
     [](const TWorkshopHistIds& h) { return IdSet{h.hDevice}; }, ""},
    {"SingleAll", THistKind::Single, false, {}, false, {},
     [](const TWorkshopHistIds& h) { return IdSet{h.hBoth, h.hSingle}; }, ""},
    {"SingleOnlyOffen", THistKind::Single, true, {1}, false, {},
     [](const TWorkshopHistIds& h) { return IdSet{h.hSingle}; }, ""},
    {"GeneralAll", THistKind::General, false, {}, false, {},
     [](const TWorkshopHistIds& h) { return IdSet{h.hHist, h.hNull, h.hOffen, h.hBoth, h.hFree, h.hDevice, h.hPercent}; }, ""},
    {"GeneralOnlyHistorie", THistKind::General, true, {0}, false, {},
     [](const TWorkshopHistIds& h) { return IdSet{h.hHist, h.hNull, h.hDevice}; }, ""},
};

// The general list belongs to no owner, so it gets 0.
qint64 OwnerOf(THistKind k, const TWorkshopIds& ids, const TWorkshopHistIds& h)
{
    switch (k) {
    case THistKind::Project: return ids.projNetzteil;
    case THistKind::Device: return h.device;
    case THistKind::Single: return h.single;
    default: return 0;
    }
}

// Every filter case: the list holds the expected entries and the sum counts
// the efforts of exactly those.
void ExpectListsAndSums(TZConnection& db, const TWorkshopIds& ids, const TWorkshopHistIds& h)
{
    for (const FilterCase& c : kFilterCases) {
        SCOPED_TRACE(c.name);
        THistFilter f;
        f.StatusOn = c.statusOn;
        f.Statuses = c.statuses;
        f.BFOn = c.bfOn;
        f.BF = c.bf;
        const qint64 owner = OwnerOf(c.kind, ids, h);
        double listed = 0;
        EXPECT_EQ(Listed(db, c.kind, owner, f, &listed), c.expected(h));
        // The sum is compared only for the kinds that have an owner; the general list is checked
        // for its entries alone.
        if (c.kind != THistKind::General) {
            EXPECT_DOUBLE_EQ(HistSumme(&db, c.kind, owner, f), listed);
        }
        // Looks at the first character, so an empty text means that no line is required. Where one
        // is given, contains compares whole lines, and the leading blank and the brackets must
        // match too. Without the brackets an OR would escape the AND before it and let in entries
        // of other owners.
        if (*c.conditionLine) {
            EXPECT_TRUE(HistListSQL(db.Kind(), c.kind, owner, f).Lines.contains(QString::fromUtf8(c.conditionLine)))
                << HistListSQL(db.Kind(), c.kind, owner, f).Lines.join(QLatin1Char('\n')).toStdString();
        }
    }
    // The quick search: "*" is the wildcard, "%" a plain character.
    THistFilter s;
    s.SearchOn = true;
    // Finds both hPercent and hBoth. With "%" added only hPercent is left, which shows that the
    // sign is searched for literally; as an SQL wildcard it would match whatever follows and bring
    // hBoth back.
    s.Search = QStringLiteral("*50");
    EXPECT_EQ(Listed(db, THistKind::Project, ids.projNetzteil, s), (IdSet{h.hPercent, h.hBoth}));
    s.Search = QStringLiteral("*50%");
    EXPECT_EQ(Listed(db, THistKind::Project, ids.projNetzteil, s), (IdSet{h.hPercent}));
    s.Search = QStringLiteral("gehäuse");
    EXPECT_EQ(Listed(db, THistKind::Project, ids.projNetzteil, s), (IdSet{h.hHist}));
    s.Search = QStringLiteral("*fehler");
    EXPECT_EQ(Listed(db, THistKind::Project, ids.projNetzteil, s), (IdSet{h.hOffen}));
    // Two wildcards with nothing between them exclude nothing, so the five entries of the project
    // come back.
    s.Search = QStringLiteral("**");
    EXPECT_EQ(Listed(db, THistKind::Project, ids.projNetzteil, s).size(), 5);
    // The finish filters count in the sum as bound values.
    THistFilter fin;
    fin.FDatumOn = true;
    fin.FDatum = QDate(2025, 2, 1);
    EXPECT_DOUBLE_EQ(HistSumme(&db, THistKind::Project, ids.projNetzteil, fin), 0.5);
    fin.FDatumOn = false;
    fin.FVersionOn = true;
    // The quotes have to arrive as part of the value. Pasted into the statement, the OR would
    // change the condition and the sum would take in further entries. As plain text it is simply
    // compared, and just 0.5 hours remain.
    fin.FVersion = QStringLiteral("1.0' OR '1'='1");
    EXPECT_DOUBLE_EQ(HistSumme(&db, THistKind::Project, ids.projNetzteil, fin), 0.5);  // only "1.2" sorts above
}

class HistRecords : public ::testing::Test {
protected:
    TWorkshop w;
    TWorkshopHistIds h = AddWorkshopHistory(w.DB(), w.Ids());
    // Stands last so that it is built on the finished workshop and destroyed before it.
    ContextGuard guard{w.DB()};
};

TEST_F(HistRecords, ListsAndSumsCountTheSameEntries) { ExpectListsAndSums(w.DB(), w.Ids(), h); }

TEST_F(HistRecords, FinishFiltersAsPredicateOverTheLoadedRows)
{
    auto q = CreateROQuery(&w.DB());
    q->SQL.SetText(QStringLiteral("SELECT * FROM historie WHERE Projekt_ID=:P ORDER BY Datum DESC"));
    q->ParamByName(QStringLiteral("P"))->SetValue(w.Ids().projNetzteil);
    q->Open();
    THistFilter f;
    f.FVersionOn = true;
    f.FVersion = QStringLiteral("1.1");
    // The lambda keeps its own copy of f. Changing f further down does not touch the filter in
    // force, which is why the handler is assigned anew for the date.
    q->OnFilterRecord = [f](TDataSet* d) { return HistPassesFinish(d, f); };
    q->SetFiltered(true);
    // With the filter on, RecordCount counts only the rows that pass. No new query is needed: the
    // predicate judges the rows already loaded.
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), h.hOffen);
    f.FVersionOn = false;
    f.FDatumOn = true;
    f.FDatum = QDate(2025, 1, 12);
    q->OnFilterRecord = [f](TDataSet* d) { return HistPassesFinish(d, f); };
    // Filtered is already on, so the rows are tested again on request with the handler just
    // exchanged.
    q->ApplyFilter();
    EXPECT_EQ(q->RecordCount(), 2);
}

TEST(HistAufwand, TextsReadAsHours)
{
    // "1:30:36" is 1 + 30/60 + 36/3600 = 1.51. The hours may be left out, as in ":30". Minutes
    // above 59 are not carried over: "2:75" gives 2.0, not 3.25. Text without a number gives 0,
    // while an empty or blank one gives no value at all, so "nothing entered" stays apart from
    // zero hours.
    const struct {
        const char* text;
        std::optional<double> hours;
    } cases[] = {
        {"1:30", 1.5},   {"1:30:36", 1.51}, {"0:05", 5.0 / 60}, {"2,25", 2.25}, {"2.25", 2.25}, {"-1:30", -1.5},
        {"-2,5", -2.5},  {":30", 0.5},      {"0:45", 0.75},     {"2:75", 2.0},  {"abc", 0.0},   {"", std::nullopt},
        {"  ", std::nullopt}, {"3", 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> v = ParseAufwand(QString::fromUtf8(c.text));
        // Stops this test on a mismatch, because the line below reads both values and an empty
        // optional must not be dereferenced.
        ASSERT_EQ(v.has_value(), c.hours.has_value());
        if (v) {
            EXPECT_NEAR(*v, *c.hours, 1e-9);
        }
    }
}

TEST(HistTexts, CodesFromTheButtonHints)
{
    const QStringList hints{"Historie", "offen", "aktiv", "fertig", "nicht bearbeiten", "später", "testen"};
    const QStringList bf{"n.v.", "Bug", "Feature", "OPL"};
    EXPECT_EQ(HistStatusText(QVariant(), hints), QString());
    EXPECT_EQ(HistStatusText(3, hints), QStringLiteral("fertig"));
    // The seven hints cover the codes 0 to 6. A code beyond them is shown as its number, so an
    // unknown status stays visible.
    EXPECT_EQ(HistStatusText(7, hints), QStringLiteral("7"));
    // Here a missing value reads "n.v.", unlike the status above, where it gives an empty text.
    EXPECT_EQ(HistFStatusText(QVariant(), false, bf), QStringLiteral("n.v."));
    EXPECT_EQ(HistFStatusText(2, false, bf), QStringLiteral("2"));
    // The code is not the index in the list: 4 gives the fourth text, which has index 3, and 2 has
    // no text and is shown as a number.
    EXPECT_EQ(HistFStatusText(4, false, bf), QStringLiteral("OPL"));
    EXPECT_EQ(HistFStatusText(1, true, bf), QString());
    const QStringList items{"", "Garantie", "Kulanz", "Kostenpflichtig"};
    EXPECT_EQ(HistItemText(3, items), QStringLiteral("Kostenpflichtig"));
    // Four items have the indexes 0 to 3. One past the end and a negative index both give an empty
    // text, not the number as with the status.
    EXPECT_EQ(HistItemText(4, items), QString());
    EXPECT_EQ(HistItemText(-1, items), QString());
    // Empty parts are skipped together with their separator, so no stray slash appears at the
    // start, in the middle or at the end.
    EXPECT_EQ(HistPosText("", "R1", "0805", ""), QStringLiteral("R1 / 0805"));
    EXPECT_EQ(HistPosText("", "", "", ""), QString());
    EXPECT_EQ(HistPosText("Netzteil", "", "SOD-80", "1N4148"), QStringLiteral("Netzteil / SOD-80 / 1N4148"));
}

TEST_F(HistRecords, CostNamesComeFromTheCacheWithoutAQueryPerCell)
{
    TKostenNameCache cache;
    // NULL and 0 mean that there is no cost offer. They are answered without asking the database,
    // as the counter shows.
    EXPECT_EQ(cache.Name(&w.DB(), QVariant()), QString());
    EXPECT_EQ(cache.Name(&w.DB(), 0), QString());
    EXPECT_EQ(cache.Queries(), 0);
    EXPECT_EQ(cache.Name(&w.DB(), h.kosten), QStringLiteral("KV Netzteil"));
    EXPECT_EQ(cache.Queries(), 1);  // loaded whole
    // Inserted after the cache was loaded, so the cache cannot know this row yet and has to look
    // it up on the first request.
    const qint64 later = WorkshopInsert(w.DB(), "kosten", {{"Projekt_ID", w.Ids().projNetzteil}, {"Bezeichnung", "KV 2"}});
    for (int paint = 0; paint < 50; ++paint) {
        EXPECT_EQ(cache.Name(&w.DB(), h.kosten), QStringLiteral("KV Netzteil"));
        EXPECT_EQ(cache.Name(&w.DB(), 9999), QString());
        EXPECT_EQ(cache.Name(&w.DB(), QVariant()), QString());
        EXPECT_EQ(cache.Name(&w.DB(), later), QStringLiteral("KV 2"));
    }
    // One query loaded the table, one looked for 9999 and one for the new row: 1 + 1 + 1 = 3 over
    // 200 lookups. The miss for 9999 is remembered too, otherwise each of the 50 rounds would ask
    // again.
    EXPECT_EQ(cache.Queries(), 3);  // one miss each for 9999 and the new row, then none
    w.Value("UPDATE kosten SET Bezeichnung='neu' WHERE ID=?", {h.kosten});
    // The cache does not notice changes to names it already holds. Whoever changes an offer has to
    // call Clear for the new name to appear.
    EXPECT_EQ(cache.Name(&w.DB(), h.kosten), QStringLiteral("KV Netzteil"));
    cache.Clear();
    EXPECT_EQ(cache.Name(&w.DB(), h.kosten), QStringLiteral("neu"));
}

TEST_F(HistRecords, RMANumbersFromTheFormatRow)
{
    // The day is passed in, so the year in the expected numbers does not depend on when the test
    // runs.
    const QDateTime day(QDate(2025, 6, 3), QTime(10, 0));
    // A database without row 13 gets it with its default.
    w.Value("DELETE FROM param WHERE ParNr=13");
    EXPECT_EQ(NextRMANumber(&w.DB(), day), QStringLiteral("RMA000001"));
    EXPECT_EQ(w.Value("SELECT ValText FROM param WHERE ParNr=13").toString(), QStringLiteral("RMA######"));
    // The counter is raised first and then written into the format. With 9 stored, "R$Dyy$-###"
    // takes 10, puts 25 for the year and pads to three digits: R25-010. Each group of "#" gets the
    // same number in its own width, so 5 becomes 0005-05. A number too long for its group is not
    // cut, as in RMA100, and "$D$" without a date format leaves nothing.
    const struct {
        const char* format;
        int counter;
        const char* number;
    } cases[] = {{"R$Dyy$-###", 9, "R25-010"}, {"####-##", 4, "0005-05"}, {"RMA##", 99, "RMA100"}, {"X$D$-#", 0, "X-1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        w.Value("UPDATE param SET ValText=?, ValInt=? WHERE ParNr=13", {QString::fromUtf8(c.format), c.counter});
        EXPECT_EQ(NextRMANumber(&w.DB(), day), QString::fromUtf8(c.number));
        // Each call uses up one number, and the row keeps both the new counter and the last number
        // given out.
        EXPECT_EQ(w.Value("SELECT ValInt FROM param WHERE ParNr=13").toInt(), c.counter + 1);
        EXPECT_EQ(w.Value("SELECT ValMemo FROM param WHERE ParNr=13").toString(), QString::fromUtf8(c.number));
    }
}

TEST_F(HistRecords, FailedChangeOfAllStatusesLeavesEveryRow)
{
    // An entry without a name cannot be posted: the change stops there.
    const qint64 nameless = WorkshopInsert(w.DB(), "historie", {{"Projekt_ID", w.Ids().projNetzteil}, {"Bezeichnung", "x"},
                                                                 {"Status", 1}, {"Datum", QDate(2024, 1, 1)}});
    w.Value("UPDATE historie SET Bezeichnung='' WHERE ID=?", {nameless});
    // A picture of the whole table, so that a change to an entry outside the list would be noticed
    // as well.
    const auto before = w.Rows("SELECT ID, Status FROM historie ORDER BY ID");
    TZQuery q(QStringLiteral("qHist1"));
    q.Connection = &w.DB();
    q.SQL.SetText(QStringLiteral("SELECT * FROM historie WHERE Projekt_ID=:P ORDER BY Datum DESC"));
    q.ParamByName(QStringLiteral("P"))->SetValue(w.Ids().projNetzteil);
    // This handler refuses an empty name with the message expected below, which makes the Post of
    // the nameless entry fail in the middle of the run.
    q.BeforePost = qryBezBeforePost;
    q.Open();
    // Sets a known row as the starting point. The run moves through the list, and after the
    // failure the cursor must be back here.
    ASSERT_TRUE(q.Locate(QStringLiteral("ID"), h.hOffen));
    TTestResponder r;
    r.ExpectMessage(QStringLiteral("Bitte Bezeichnung eingeben!"), mrOK);
    // The error has to reach the caller, and the changes made before it must be undone. Afterwards
    // the controls work again, no row is left in edit state and no transaction stays open.
    EXPECT_ANY_THROW(ChangeAllHistStatus(&q, &w.DB(), 5));
    r.Verify();
    EXPECT_EQ(w.Rows("SELECT ID, Status FROM historie ORDER BY ID"), before);
    EXPECT_FALSE(q.ControlsDisabled());
    EXPECT_FALSE(q.IsEditing());
    EXPECT_FALSE(w.DB().InTransaction());
    // The list shows what the database keeps, on the row it stood on.
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID"))->AsLargeInt(), h.hOffen);
    for (q.First(); !q.Eof(); q.Next())
        EXPECT_NE(q.FieldByName(QStringLiteral("Status"))->AsInteger(), 5) << q.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // Without the nameless entry every shown row changes, in one go.
    w.Value("DELETE FROM historie WHERE ID=?", {nameless});
    // The loaded rows still include the deleted entry. Opening the query again gets rid of it,
    // otherwise the change would meet it once more.
    q.Close();
    q.Open();
    ChangeAllHistStatus(&q, &w.DB(), 5);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM historie WHERE Projekt_ID=? AND Status=5", {w.Ids().projNetzteil}).toInt(), 5);
    // An entry of a device, outside the project's list, keeps its status 0.
    EXPECT_EQ(w.Value("SELECT Status FROM historie WHERE ID=?", {h.hDevice}).toInt(), 0);
}

// ---- the servers ------------------------------------------------------------------

struct Server {
    const char* name;
    // A function and not its result: the connection data is fetched when a test runs, not while
    // the table of servers is set up.
    ServerParams (*params)();
};
// GoogleTest finds this by its name and shows the server's name in its output; without it, it
// would print the raw bytes of the struct.
void PrintTo(const Server& s, std::ostream* os) { *os << s.name; }

class HistServer : public ::testing::TestWithParam<Server> {};

TEST_P(HistServer, ListsSumsAndNumbers)
{
    TServerWorkshop s(GetParam().params(), "hist");
    // Declared after s, so the globals are put back before the server workshop is destroyed.
    ContextGuard guard(s.DB());
    const TWorkshopHistIds h = AddWorkshopHistory(s.DB(), s.Ids());
    ExpectListsAndSums(s.DB(), s.Ids(), h);
    // Changes nothing if row 13 does not exist; the count below then leads to an insert with the
    // same values. Either way the counter starts at 9 and the next number is R25-010.
    s.Value("UPDATE param SET ValText=?, ValInt=? WHERE ParNr=13", {QStringLiteral("R$Dyy$-###"), 9});
    if (s.Value("SELECT COUNT(*) FROM param WHERE ParNr=13").toInt() == 0)
        s.Value("INSERT INTO param (ParNr, ParName, ValText, ValInt) VALUES (13, 'RMANrFormat', 'R$Dyy$-###', 9)");
    EXPECT_EQ(NextRMANumber(&s.DB(), QDateTime(QDate(2025, 1, 2), QTime(8, 0))), QStringLiteral("R25-010"));
    EXPECT_EQ(s.Value("SELECT ValInt FROM param WHERE ParNr=13").toInt(), 10);
}

INSTANTIATE_TEST_SUITE_P(Servers, HistServer,
                         ::testing::Values(Server{"MariaDB", &MariaDBParams}, Server{"PostgreSQL", &PostgresParams},
                                           Server{"Firebird", &FirebirdParams}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two processes take RMA numbers from one PostgreSQL database at the same time.
constexpr int kNumbersPerProcess = 25;

// The part played by each child process of the test below. It is disabled so that a normal run
// skips it; the parent enables it by argument and passes the database in an environment variable.
// Without that variable it stops at once.
TEST(HistRMAChild, DISABLED_TakeNumbers)
{
    const QString db = qEnvironmentVariable("VANTO_HIST_RMA_DB");
    ASSERT_FALSE(db.isEmpty());
    ServerParams p = PostgresParams();
    p.database = db;
    TZConnection c(QStringLiteral("RMAChild"));
    ApplyTo(c, p);
    c.Connect();
    ContextGuard guard(c);
    // The prefix lets the parent tell the numbers from the lines GoogleTest prints to the same
    // output.
    for (int i = 0; i < kNumbersPerProcess; ++i) printf("RMA:%s\n", qPrintable(NextRMANumber(&c)));
    fflush(stdout);
}

TEST(HistRMAConcurrency, TwoProcessesNeverGetTheSameNumberOnPostgreSQL)
{
    TFreshDatabase fresh(PostgresParams(), "histrma");
    TZConnection db(QStringLiteral("RMAParent"));
    ApplyTo(db, fresh.Params());
    db.Connect();
    // The program's schema on the fresh database.
    BuildWorkshop(db);
    // Deleting and inserting fixes the counter at 0 whether or not the schema brought its own row.
    // The checks at the end rely on this start.
    WorkshopValue(db, QStringLiteral("DELETE FROM param WHERE ParNr=13"));
    WorkshopValue(db, QStringLiteral("INSERT INTO param (ParNr, ParName, ValText, ValInt) VALUES (13, 'RMANrFormat', 'RMA######', 0)"));
    QProcess a, b;
    // Begins with the parent's environment, so the children keep settings such as search paths,
    // and adds only the name of the database.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTO_HIST_RMA_DB"), fresh.Name());
    const QStringList args{QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=HistRMAChild.*")};
    // Both processes are started before either is waited for. Waiting inside this loop would run
    // them one after the other, and they would never compete for the counter.
    for (QProcess* p : {&a, &b}) {
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), args);
    }
    // A number given out twice collapses to one element here, so a set smaller than 50 reveals a
    // duplicate.
    QSet<QString> numbers;
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        // GoogleTest ends with a code other than 0 when a test failed, so an error inside a child
        // is reported here with its own output.
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
            if (line.startsWith("RMA:")) numbers.insert(QString::fromUtf8(line.mid(4)));
    }
    EXPECT_EQ(numbers.size(), 2 * kNumbersPerProcess);
    // Two processes with 25 numbers each make 50. A lower counter would mean that one process had
    // overwritten the other's step. Together with 50 different numbers and RMA000050 among them,
    // this shows a sequence that neither repeats nor runs ahead.
    EXPECT_EQ(WorkshopValue(db, QStringLiteral("SELECT ValInt FROM param WHERE ParNr=13")).toInt(), 2 * kNumbersPerProcess);
    // PostgreSQL does not drop a database while a session is connected to it, so the parent closes
    // its own before fresh goes out of scope.
    db.Disconnect();
    EXPECT_TRUE(numbers.contains(QStringLiteral("RMA000050")));
}

}  // namespace
