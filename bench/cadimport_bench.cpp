// The CAD placement import into an empty project on SQLite: a KiCad-like
// placement file of N lines read and applied to the positions (and the
// positions opened again, as the page does afterwards), and the same
// file imported a second time (every row unchanged). Prints seconds per run
// and per 1,000 lines, so growth with N shows directly. The log line of each
// row goes to the program's own log list, and pending events run at every
// progress step, as behind the progress dialog.
//   vanto_cadimport_bench [benchmark flags]
#include "common/uErrMessages_LogSink.h"
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "projects/uCADImport.h"
#include "projects/uProjList.h"
#include "projects/uProjekt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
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
    QTemporaryDir dir;
    TZConnection c;
    std::unique_ptr<TProjList> list;
    std::unique_ptr<TPosList> pos;

    TBench()
    {
        c.Protocol = QStringLiteral("sqlite-3");
        c.Database = dir.filePath(QStringLiteral("cad.sq3"));
        CreateTables(&c, 0);
        c.Connect();
        c.ExecuteDirect(QStringLiteral("INSERT INTO projekt (Bezeichnung, Typ) VALUES ('Platine', 0)"));
        list = std::make_unique<TProjList>(ProjectTwin(), &c);
        list->DoOpen(0);
        pos = std::make_unique<TPosList>(ProjectTwin(), list.get());
        pos->DoOpen();
    }
    void Empty()
    {
        c.ExecuteDirect(QStringLiteral("DELETE FROM projektpos"));
        pos->DoOpen();
    }
};

// What the progress dialog does between its steps.
bool ProgressStep(int, int)
{
    QCoreApplication::processEvents();
    return true;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void Report(benchmark::State& state, double seconds, int runs, int lines)
{
    state.counters["s_per_run"] = seconds / runs;
    state.counters["s_per_1000_lines"] = seconds / runs / (lines / 1000.0);
}

void BM_CadImportEmptyProject(benchmark::State& state)
{
    const int lines = int(state.range(0));
    TBench b;
    const TCadList file = CadReadText(PlacementText(lines));
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.Empty();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const TCadImportResult r = CadImport(b.pos.get(), file, ProgressStep);
        // The page shows the positions again afterwards: the user waits for that too.
        b.pos->DoOpen();
        total += Seconds(t0, std::chrono::steady_clock::now());
        ++runs;
        if (r.Added != lines) state.SkipWithError("not every line became a position");
    }
    Report(state, total, runs, lines);
}
BENCHMARK(BM_CadImportEmptyProject)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CadImportSameFileAgain(benchmark::State& state)
{
    const int lines = int(state.range(0));
    TBench b;
    const TCadList file = CadReadText(PlacementText(lines));
    CadImport(b.pos.get(), file);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        b.pos->DoOpen();
        const auto t0 = std::chrono::steady_clock::now();
        const TCadImportResult r = CadImport(b.pos.get(), file, ProgressStep);
        total += Seconds(t0, std::chrono::steady_clock::now());
        ++runs;
        if (r.Unchanged != lines) state.SkipWithError("a second import changed rows");
    }
    Report(state, total, runs, lines);
}
BENCHMARK(BM_CadImportSameFileAgain)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TLogSink log;
    log.Install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
