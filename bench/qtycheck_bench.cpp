// The quantity check of a project of 500 positions on the large workshop
// (bench/gen_workshop.cpp): positions loaded, demand summed, stock read,
// rest and related cover, the result list opened and every row's calculated
// fields read, beside the sqlite3 tool running the same statements on the
// same file. Works on a copy with the project added. On a server the same
// beside the server's own client, in the workshop copied there
// (vanto_gen_workshop --server=...), the project removed after.
//   vanto_qtycheck_bench --db=WORKSHOP.sq3 | --server=mariadb|postgresql --server-db=NAME [benchmark flags]
#include "bench/BenchFigures.h"
#include "bench/ServerCli.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"
#include "projects/uProjMenge.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Times the quantity check as the program runs it and sets the same SQL in the database's own
// client beside it. main fills these globals in order: the connection, then a benchmark project
// with its positions, then the storage places; the benchmark only reads them, apart from g_sent,
// which it leaves for the summary. RunCheck does the work for one pass and can also hand out its
// statements. The reporter prints the comparison once the library has shown its own table.
std::string g_db;
TBenchKind g_kind = BenchSqliteKind();
QString g_serverDb;
std::unique_ptr<TZConnection> g_conn;
qint64 g_project = 0;
QStringList g_places;
quint64 g_sent = 0;  // statements one check sends
const int kPositions = 500;

// Gives fractional seconds, the unit SetIterationTime expects.
double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// What the dialog does from a checked project to the shown list; returns the rows.
int RunCheck(QStringList* statements = nullptr)
{
    // Load and Calc fill the demand and stock that everything below reads, so ResultSQL can only
    // be built after them. m is declared before q and so outlives it, which keeps the references
    // in the OnCalcFields handler valid.
    TStockCheck m;
    m.Load(g_conn.get(), g_project);
    m.Calc(g_conn.get(), {{g_project, g_project, 0, 3, {}}}, g_places);
    TZReadOnlyQuery q;
    q.Connection = g_conn.get();
    q.SQL.SetText(ResultSQL(m.DemandVariants(), m.Projects, false));
    for (const char* n : {"BID", "VID"}) q.AddField(QLatin1String(n), TFieldType::ftInteger);
    for (const char* n : {"BBez", "VBez", "CBez"}) q.AddField(QLatin1String(n), TFieldType::ftString, 100);
    TField *lMenge = q.AddCalculatedField(QStringLiteral("LMenge"), TFieldType::ftFloat),
           *rest = q.AddCalculatedField(QStringLiteral("LMengeRest"), TFieldType::ftFloat);
    for (const char* n : {"MengeBestellt", "MengeBestelltV", "LagerMengeMin", "ProjSum"}) q.AddField(QLatin1String(n), TFieldType::ftFloat);
    // Fills the two calculated fields from the figures held in m, looked up by variant, so no
    // statement is sent per row. It is set before Open so that the first record already finds it.
    q.OnCalcFields = [&](TDataSet*) {
        const TMengeRow r = MengeRowOf(m.Demand, m.Stock, q.FieldByName(QStringLiteral("VID"))->AsLargeInt());
        lMenge->SetValue(r.LMenge);
        rest->SetValue(r.LMengeRest);
    };
    q.Open();
    int rows = 0;
    double sum = 0;
    // Reading rest on every row forces its calculation, as a list that shows each row would.
    for (q.First(); !q.Eof(); q.Next()) {
        sum += rest->AsFloat() + q.FieldByName(QStringLiteral("BBez"))->AsString().size();
        ++rows;
    }
    // Keeps the compiler from dropping the reads, as nothing else uses the sum.
    benchmark::DoNotOptimize(sum);
    // Skipped in the timed passes. The first three texts are written out here, so a change to
    // those queries in the checked code has to be repeated by hand; the stock and result texts
    // come from the same functions the check uses.
    if (statements) {
        QList<qint64> related;
        for (const auto& d : m.Demand)
            if (d->MengeErlaubt > 0) related << d->VID;
        const QString id = QString::number(g_project);
        *statements << QStringLiteral("SELECT ID, ID_ID_Version FROM projekt WHERE ID = %1").arg(id)
                    << QStringLiteral("SELECT p.ID, p.ID_ID_Version, p.ProjektVersion_ID, p.Geloescht, p.Status, p.Bauteil_ID, "
                                      "p.BauteilVariante_ID, p.Variante, p.Menge, p.Verwandt, p.Top FROM projektpos p WHERE p.Projekt_ID = %1 "
                                      "ORDER BY p.ID").arg(id)
                    << QStringLiteral("SELECT Kiste_ID, BKiste_ID FROM projekt WHERE ID = %1").arg(id)
                    << StockSQL(m.DemandVariants(), related, m.Boxes).Lines.join(QLatin1Char('\n')) << q.SQL.Text();
    }
    return rows;
}

void BM_QuantityCheck500(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state) {
        // The difference of the counter gives the statements of one pass; g_sent keeps that of the
        // last one.
        const quint64 sentBefore = SqlMonitor::Sent();
        const auto start = std::chrono::steady_clock::now();
        rows = RunCheck();
        // Hands over the measured span itself, so reading the statement counter stays outside the
        // time.
        state.SetIterationTime(Seconds(start, std::chrono::steady_clock::now()));
        g_sent = SqlMonitor::Sent() - sentBefore;
    }
    state.counters["rows"] = rows;
    // One more pass after the timing collects the statements, so building the list does not slow
    // the measured ones.
    QStringList statements;
    RunCheck(&statements);
    // __func__ is the key under which the client's time is stored. The summary looks it up by the
    // literal name, so renaming the function means changing that text too.
    BenchClientFigure(__func__, BenchClientMs(g_kind, g_kind.IsServer() ? g_serverDb : QString::fromStdString(g_db), statements, 10));
}
// UseManualTime makes the library take the times set in the loop and not its own clock. The count
// is fixed at 20, so the library does not search for one.
BENCHMARK(BM_QuantityCheck500)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    // Passes the runs on for the summary before the console prints them.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        BenchTakeRuns(runs);
        ConsoleReporter::ReportRuns(runs);
    }
    // Prints after the library's table, when both the measured and the client times are known.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (g_kind.IsServer())
            std::printf("\nSummary (%s, database %s, a project of %d positions)\n", qPrintable(g_kind.name), qPrintable(g_serverDb),
                        kPositions);
        else std::printf("\nSummary (copy of the workshop, a project of %d positions)\n", kPositions);
        BenchSummaryLine("quantity check list", "BM_QuantityCheck500", BenchClientName(g_kind), 1.5, 200,
                         "  statements sent " + std::to_string(g_sent));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::string source;
    QString server;
    std::vector<char*> rest;
    // Starts at 0 because the benchmark library expects the program name as its first argument.
    // Options known here are taken out, and the rest goes to the library.
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--db=", 0) == 0) source = a.substr(5);
        else if (!BenchServerArg(a, server, g_serverDb)) rest.push_back(argv[i]);
    }
    // The conditional covers the whole test: without a server the source file must be named and
    // exist, with one only the database name is required.
    if (server.isEmpty() ? source.empty() || !QFile::exists(QString::fromStdString(source)) : g_serverDb.isEmpty()) {
        std::fprintf(stderr, "usage: %s --db=WORKSHOP.sq3 | --server=mariadb|postgresql --server-db=NAME [benchmark flags]\n"
                             "(bench/run.sh writes the workshop)\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_conn = std::make_unique<TZConnection>();
    if (!server.isEmpty()) {
        const auto kind = BenchConnectServer(*g_conn, server, g_serverDb);
        if (!kind) return 2;
        g_kind = *kind;
    } else {
        // The project is added to this copy in the temporary directory, so the given workshop file
        // stays as it was.
        const QString copy = dir.filePath(QStringLiteral("qtycheck.sq3"));
        if (!CopyToDisk(QString::fromStdString(source), copy)) return 2;
        g_db = copy.toStdString();
        g_conn->Protocol = QStringLiteral("sqlite-3");
        g_conn->Database = copy;
        g_conn->Connect();
    }
    // A project of 500 positions on variants spread over the catalogue, a quarter allowing related variants.
    g_conn->ExecuteDirect(QStringLiteral("INSERT INTO projekt (Typ, Bezeichnung, MengeOffen, MengeFertig) VALUES (0, 'Benchmark 500', 3, 0)"));
    {
        // The project just inserted has the highest ID, which holds as long as nobody else adds
        // projects at the same time.
        TZReadOnlyQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(QStringLiteral("SELECT MAX(ID) FROM projekt"));
        q.Open();
        g_project = q.Fields(0)->AsLargeInt();
    }
    if (g_kind.IsServer()) {
        // The same positions, one statement each: the servers differ in how an insert takes a recursive row source.
        TZReadOnlyQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(QStringLiteral("SELECT MAX(ID) FROM bauteilvariante"));
        q.Open();
        const qint64 maxVariant = q.Fields(0)->AsLargeInt();
        // One transaction spares a commit for each of the 500 inserts.
        g_conn->StartTransaction();
        for (int x = 1; x <= kPositions; ++x)
            g_conn->ExecuteDirect(QStringLiteral("INSERT INTO projektpos (Projekt_ID, Bauteil_ID, BauteilVariante_ID, Bezeichnung, Menge, "
                                                 "Status, Verwandt) SELECT %1, v.Bauteil_ID, v.ID, 'B%2', %3, 1, %4 "
                                                 "FROM bauteilvariante v WHERE v.ID = %5")
                                      .arg(g_project)
                                      .arg(x)
                                      .arg(1 + x % 4)
                                      .arg(x % 4 == 0 ? 1 : 0)
                                      .arg(1 + (qint64(x) * 577) % maxVariant));
        g_conn->Commit();
    } else {
        // Yields the same positions as the server branch, so both formulas must change together.
        // For x = 4 that is variant 2309, quantity 1 and related variants allowed; x = 500 reaches
        // variant 288501, so with 300,000 variants none comes twice.
        g_conn->ExecuteDirect(QStringLiteral(
            "INSERT INTO projektpos (Projekt_ID, Bauteil_ID, BauteilVariante_ID, Bezeichnung, Menge, Status, Verwandt) "
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
            "SELECT %2, v.Bauteil_ID, v.ID, 'B' || x, 1 + x % 4, 1, CASE WHEN x % 4 = 0 THEN 1 ELSE 0 END "
            "FROM n JOIN bauteilvariante v ON (v.ID = 1 + (x * 577) % (SELECT MAX(ID) FROM bauteilvariante))")
                                  .arg(kPositions)
                                  .arg(g_project));
    }
    {
        // The list begins with an empty entry, followed by each storage place once. Generated
        // boxes all have their own place, so it grows to one entry per box.
        TZReadOnlyQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(QStringLiteral("SELECT DISTINCT Lagerort FROM kiste"));
        q.Open();
        g_places << QString();
        for (q.First(); !q.Eof(); q.Next()) g_places << q.Fields(0)->AsString();
    }
    // Initialize removes the flags it knows from rest and lowers n, so whatever is left beyond the
    // program name is reported as unknown.
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 2;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Only the server database outlasts the run and needs clearing; the positions go first because
    // they refer to the project.
    if (g_kind.IsServer()) {
        g_conn->ExecuteDirect(QStringLiteral("DELETE FROM projektpos WHERE Projekt_ID = %1").arg(g_project));
        g_conn->ExecuteDirect(QStringLiteral("DELETE FROM projekt WHERE ID = %1").arg(g_project));
    }
    // The connection is global and would otherwise outlive app and dir. Closing it here releases
    // the copy before the temporary directory is deleted.
    g_conn.reset();
    return 0;
}
