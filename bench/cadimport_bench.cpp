// The CAD placement import into an empty project on SQLite, and on MariaDB
// and PostgreSQL when the test servers run (bench/BenchServers.h): a KiCad-like
// placement file of N lines read, checked and applied to the positions as the
// page runs it (the file's text read into rows, the check whether the file
// rewrites most positions, then the import, and the positions opened again
// afterwards), and the same file
// imported a second time (every row unchanged). Prints seconds per run and per
// 1,000 lines, so growth with N shows directly, and the seconds until the
// first progress step, which is when the page's progress shows. The log line
// of each row goes to the program's own log list, and pending events run at
// every progress step, as behind the progress dialog.
// The summary gives each server's time against SQLite's for the same lines,
// the statements sent per imported line, and the goals: a second import takes
// no longer than the first, and progress shows within a second.
// Measured on the shared build machine, 50,000 lines, first import / the same
// file again / seconds to the progress on the second: before the import left
// the rows its check found unchanged alone, SQLite 7.6 / 9.2 / 1.5, MariaDB
// 8.3 / 11.5 / 2.4, PostgreSQL 7.5 / 9.1 / 2.4; since then SQLite 7.2 / 3.5 /
// 0.04, MariaDB 7.8 / 6.9 / 0.06, PostgreSQL 7.5 / 4.8 / 0.06 (the file read
// not timed), and with the read timed on a busier machine SQLite 8.9 / 5.0 /
// 0.3, MariaDB 10.6 / 9.3 / 0.3, PostgreSQL 9.4 / 6.3 / 0.3.
//   vanto_cadimport_bench [benchmark flags]
#include "BenchServers.h"
#include "common/uErrMessages_LogSink.h"
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"
#include "projects/uCADImport.h"
#include "projects/uProjList.h"
#include "projects/uProjekt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

QString PlacementText(int lines)
{
    QString t = QStringLiteral("Ref,Val,Package,PosX,PosY,Rot,Side\n");
    t.reserve(lines * 48);
    static const char* const kinds[] = {"R", "C", "U", "D", "L"};
    for (int i = 0; i < lines; ++i)
        t += QStringLiteral("\"%1%2\",\"%3k\",\"R_0603_1608Metric\",%4,%5,%6,%7\n")
                 .arg(QLatin1String(kinds[i % 5]))
                 .arg(i + 1)
                 .arg(i % 97)
                 .arg(10.0 + (i % 300) * 0.5, 0, 'f', 6)
                 .arg(20.0 + (i / 300) * 0.5, 0, 'f', 6)
                 .arg((i % 4) * 90)
                 .arg(i % 3 == 0 ? QStringLiteral("bottom") : QStringLiteral("top"));
    return t;
}

struct TBench {
    TBenchKind kind;
    QString serverDb;
    QTemporaryDir dir;
    TZConnection c;
    std::unique_ptr<TProjList> list;
    std::unique_ptr<TPosList> pos;

    explicit TBench(const TBenchKind& k) : kind(k)
    {
        if (k.IsServer()) {
            serverDb = BenchCreateDatabase(k, QStringLiteral("bench_cad"));
            BenchApply(c, k, serverDb);
        } else {
            BenchApply(c, k, dir.filePath(QStringLiteral("cad.sq3")));
        }
        BenchCreateSchema(c);
        c.ExecuteDirect(QStringLiteral("INSERT INTO projekt (Bezeichnung, Typ) VALUES ('Platine', 0)"));
        list = std::make_unique<TProjList>(ProjectTwin(), &c);
        list->DoOpen(0);
        pos = std::make_unique<TPosList>(ProjectTwin(), list.get());
        pos->DoOpen();
    }
    ~TBench()
    {
        pos.reset();
        list.reset();
        c.Disconnect();
        if (!serverDb.isEmpty()) BenchDropDatabase(kind, serverDb);
    }
    void Empty()
    {
        c.ExecuteDirect(QStringLiteral("DELETE FROM projektpos"));
        pos->DoOpen();
    }
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The page's run of one file: reading its text, the check, then the import;
// the first progress step is timed from the start, as the user waits for the
// progress to show after choosing the file.
struct TPageRun {
    TCadImportResult result;
    double read = 0, firstProgress = -1;
};
TPageRun RunAsThePage(TPosList* pos, const QString& text)
{
    TPageRun out;
    const auto t0 = std::chrono::steady_clock::now();
    TCadList file = CadReadText(text);
    CadOnePlacementPerRow(file);
    CadUnstorableTexts(pos->Owner->Conn, file);
    out.read = Seconds(t0, std::chrono::steady_clock::now());
    const TCadProgress step = [&](int, int) {
        if (out.firstProgress < 0) out.firstProgress = Seconds(t0, std::chrono::steady_clock::now());
        // What the progress dialog does between its steps.
        QCoreApplication::processEvents();
        return true;
    };
    TCadPlan plan;
    CadDryRun(pos, file, step, &plan);
    out.result = CadImport(pos, file, step, &plan);
    return out;
}

// Seconds per run of each (benchmark, kind, lines), every repetition kept for the median.
std::map<std::tuple<std::string, std::string, int>, std::vector<double>> gRuns, gFirstProgress;
std::map<std::tuple<std::string, std::string, int>, double> gStatementsPerLine;

void Report(benchmark::State& state, const char* name, const TBenchKind& kind, double seconds, int runs, int lines,
            qint64 statements, double firstProgress)
{
    state.counters["s_per_run"] = seconds / runs;
    state.counters["s_per_1000_lines"] = seconds / runs / (lines / 1000.0);
    state.counters["statements_per_line"] = double(statements) / runs / lines;
    state.counters["s_to_progress"] = firstProgress / runs;
    gRuns[{name, kind.name.toStdString(), lines}].push_back(seconds / runs);
    gFirstProgress[{name, kind.name.toStdString(), lines}].push_back(firstProgress / runs);
    gStatementsPerLine[{name, kind.name.toStdString(), lines}] = double(statements) / runs / lines;
}

// Counts the statements the program sends while it lives.
struct TStatementCount {
    quint64 start = SqlMonitor::Sent();
    qint64 N() const { return qint64(SqlMonitor::Sent() - start); }
};

void BM_CadImportEmptyProject(benchmark::State& state, const TBenchKind& kind)
{
    const int lines = int(state.range(0));
    TBench b(kind);
    const QString file = PlacementText(lines);
    double total = 0, progress = 0;
    int runs = 0;
    qint64 statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.Empty();
        state.ResumeTiming();
        TStatementCount count;
        const auto t0 = std::chrono::steady_clock::now();
        const TPageRun r = RunAsThePage(b.pos.get(), file);
        // The page shows the positions again afterwards: the user waits for that too.
        b.pos->DoOpen();
        total += Seconds(t0, std::chrono::steady_clock::now());
        progress += r.firstProgress;
        statements += count.N();
        ++runs;
        if (r.result.Added != lines) state.SkipWithError("not every line became a position");
    }
    Report(state, "empty project", kind, total, runs, lines, statements, progress);
}

void BM_CadImportSameFileAgain(benchmark::State& state, const TBenchKind& kind)
{
    const int lines = int(state.range(0));
    TBench b(kind);
    const QString file = PlacementText(lines);
    CadImport(b.pos.get(), CadReadText(file));
    double total = 0, progress = 0;
    int runs = 0;
    qint64 statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.pos->DoOpen();
        state.ResumeTiming();
        TStatementCount count;
        const auto t0 = std::chrono::steady_clock::now();
        const TPageRun r = RunAsThePage(b.pos.get(), file);
        b.pos->DoOpen();
        total += Seconds(t0, std::chrono::steady_clock::now());
        progress += r.firstProgress;
        statements += count.N();
        ++runs;
        if (r.result.Unchanged != lines) state.SkipWithError("a second import changed rows");
    }
    Report(state, "same file again", kind, total, runs, lines, statements, progress);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each server's median against SQLite's for the same benchmark and lines (goal
// 2x), the second import against the first of the same kind and lines (goal
// 1x) and the seconds to the first progress step (goal 1 s).
void PrintSummary()
{
    std::printf("\nCAD import as the page runs it, median seconds per run (statements per line, seconds to the progress);\n"
                "goals: server <= 2.00x SQLite, the same file again <= the first import, progress within 1 s\n");
    for (const auto& [key, runs] : gRuns) {
        const auto& [name, kind, lines] = key;
        const double s = Median(runs);
        const double perLine = gStatementsPerLine[key];
        const double toProgress = Median(gFirstProgress[key]);
        std::printf("  %-16s %6d lines  %-10s %8.3f s  (%.3f, %.2f s %s)", name.c_str(), lines, kind.c_str(), s, perLine, toProgress,
                    toProgress <= 1.0 ? "ok" : "TOO LATE");
        if (kind != "SQLite") {
            const auto base = gRuns.find({name, "SQLite", lines});
            if (base == gRuns.end()) {  // SQLite filtered out: nothing to hold the server against
                std::printf("  no SQLite run to compare with");
            } else {
                const double ratio = s / Median(base->second);
                std::printf("  %5.2fx SQLite %s", ratio, ratio <= 2.0 ? "meets the goal" : "MISSES the goal");
            }
        }
        if (name == "same file again") {
            const auto first = gRuns.find({"empty project", kind, lines});
            if (first != gRuns.end()) {
                const double ratio = s / Median(first->second);
                std::printf("  %5.2fx the first import %s", ratio, ratio <= 1.0 ? "meets the goal" : "MISSES the goal");
            }
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TLogSink log;
    log.Install();
    QList<TBenchKind> kinds{BenchSqliteKind()};
    kinds += BenchServerKinds();
    // Smaller sizes first so that a filter such as "/1000$" gives a quick run.
    const QString sizes = qEnvironmentVariable("VANTO_BENCH_CAD_LINES", QStringLiteral("1000,2000,4000,50000"));
    for (const TBenchKind& k : kinds) {
        const std::string tag = k.name.toStdString();
        auto* empty = benchmark::RegisterBenchmark(("BM_CadImportEmptyProject/" + tag).c_str(), BM_CadImportEmptyProject, k);
        for (const QString& n : sizes.split(QLatin1Char(','))) empty->Arg(n.toInt());
        empty->Unit(benchmark::kMillisecond)->Iterations(1);
        auto* again = benchmark::RegisterBenchmark(("BM_CadImportSameFileAgain/" + tag).c_str(), BM_CadImportSameFileAgain, k);
        for (const QString& n : sizes.split(QLatin1Char(','))) again->Arg(n.toInt());
        again->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    benchmark::Shutdown();
    return 0;
}
