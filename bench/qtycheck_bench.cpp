// The quantity check of a project of 500 positions on the large workshop
// (bench/gen_workshop.cpp): positions loaded, demand summed, stock read,
// rest and related cover, the result list opened and every row's calculated
// fields read, beside the sqlite3 tool running the same statements on the
// same file. Works on a copy with the project added.
//   vanto_qtycheck_bench --db=WORKSHOP.sq3 [benchmark flags]
#include "bench/Sqlite3Cli.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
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

std::string g_db;
std::unique_ptr<TZConnection> g_conn;
qint64 g_project = 0;
QStringList g_places;
double g_sqliteMs = 0, g_ms = 0;
const int kPositions = 500;

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// What the dialog does from a checked project to the shown list; returns the rows.
int RunCheck(QStringList* statements = nullptr)
{
    TMengeTest m;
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
    q.OnCalcFields = [&](TDataSet*) {
        const TMengeRow r = MengeRowOf(m.Demand, m.Stock, q.FieldByName(QStringLiteral("VID"))->AsLargeInt());
        lMenge->SetValue(r.LMenge);
        rest->SetValue(r.LMengeRest);
    };
    q.Open();
    int rows = 0;
    double sum = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        sum += rest->AsFloat() + q.FieldByName(QStringLiteral("BBez"))->AsString().size();
        ++rows;
    }
    benchmark::DoNotOptimize(sum);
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
        const auto start = std::chrono::steady_clock::now();
        rows = RunCheck();
        state.SetIterationTime(Seconds(start, std::chrono::steady_clock::now()));
    }
    state.counters["rows"] = rows;
    QStringList statements;
    RunCheck(&statements);
    QString work, idle;
    const int times = 10;
    for (int i = 0; i < times; ++i)
        for (const QString& s : statements) {
            work += s + QStringLiteral(";\n");
            idle += QStringLiteral("SELECT 1 FROM bauteil LIMIT 0;\n");
        }
    g_sqliteMs = Sqlite3WorkSeconds(g_db, work, idle) * 1000.0 / times;
}
BENCHMARK(BM_QuantityCheck500)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // With --benchmark_repetitions the summary takes the median of the repetitions.
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.error_occurred || (r.run_type != Run::RT_Iteration && !median) || (median_ && !median)) continue;
            median_ = median;
            g_ms = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1000.0;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    bool median_ = false;
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double ratio = g_sqliteMs > 0 ? g_ms / g_sqliteMs : 0;
        std::printf("\nSummary (copy of the workshop, a project of %d positions)\n", kPositions);
        std::printf("  %-28s %8.3f ms  sqlite3 %8.3f ms  ratio %5.2fx  goal <= 1.5x: %s  goal < 200 ms: %s\n", "quantity check list",
                    g_ms, g_sqliteMs, ratio, ratio <= 1.5 ? "met" : "NOT MET", g_ms < 200 ? "met" : "NOT MET");
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::string source;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--db=", 0) == 0) source = a.substr(5);
        else rest.push_back(argv[i]);
    }
    if (source.empty() || !QFile::exists(QString::fromStdString(source))) {
        std::fprintf(stderr, "usage: %s --db=WORKSHOP.sq3 [benchmark flags]\n(bench/run.sh writes the workshop)\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("qtycheck.sq3"));
    if (!CopyToDisk(QString::fromStdString(source), copy)) return 2;
    g_db = copy.toStdString();
    g_conn = std::make_unique<TZConnection>();
    g_conn->Protocol = QStringLiteral("sqlite-3");
    g_conn->Database = copy;
    g_conn->Connect();
    // A project of 500 positions on variants spread over the catalogue, a quarter allowing related variants.
    g_conn->ExecuteDirect(QStringLiteral("INSERT INTO projekt (Typ, Bezeichnung, MengeOffen, MengeFertig) VALUES (0, 'Benchmark 500', 3, 0)"));
    {
        TZReadOnlyQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(QStringLiteral("SELECT MAX(ID) FROM projekt"));
        q.Open();
        g_project = q.Fields(0)->AsLargeInt();
    }
    g_conn->ExecuteDirect(QStringLiteral(
        "INSERT INTO projektpos (Projekt_ID, Bauteil_ID, BauteilVariante_ID, Bezeichnung, Menge, Status, Verwandt) "
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
        "SELECT %2, v.Bauteil_ID, v.ID, 'B' || x, 1 + x % 4, 1, CASE WHEN x % 4 = 0 THEN 1 ELSE 0 END "
        "FROM n JOIN bauteilvariante v ON (v.ID = 1 + (x * 577) % (SELECT MAX(ID) FROM bauteilvariante))")
                              .arg(kPositions)
                              .arg(g_project));
    {
        TZReadOnlyQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(QStringLiteral("SELECT DISTINCT Lagerort FROM kiste"));
        q.Open();
        g_places << QString();
        for (q.First(); !q.Eof(); q.Next()) g_places << q.Fields(0)->AsString();
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 2;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_conn.reset();
    return 0;
}
