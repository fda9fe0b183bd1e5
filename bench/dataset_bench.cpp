// Dataset layer on a large SQLite file, side by side with the sqlite3
// command-line tool on the same file: time to the first row, memory growth
// after Open, and a full walk reading every field.
//   vanto_bench --db=FILE [--table=bewegung] [benchmark flags]
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Times a query dataset against the sqlite3 tool on one table of one database file. main takes the
// file and table into globals, opens the shared connection, warms the file cache and lets the
// benchmark library run the functions in the order they are registered. That order matters: the
// memory benchmark comes first and the one-way walk before the walks that keep their rows, as heap
// growth shows only once per process. SummaryReporter collects a figure for each benchmark name
// while the runs are reported, and Finalize sets ours beside the tool's.
extern char** environ;

namespace {

std::string g_db;
std::string g_table = "bewegung";
// Opened in main before the benchmarks run. The queries borrow the raw pointer, so each must be
// gone before main resets it.
std::unique_ptr<TZConnection> g_conn;

// The table name goes in unquoted, so --table must be something SQL accepts as it stands after
// FROM. Both sides build on this text and so run the same statement.
QString SelectAll() { return QStringLiteral("SELECT * FROM ") + QString::fromStdString(g_table); }

// Takes the second number of statm, the resident pages, times the page size: 2,560 pages of 4,096
// bytes give 10 MiB. Returns 0 when the file can't be opened or parsed.
double RssMiB()
{
    long size = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs sqlite3 with an argument list (no shell), its output to /dev/null;
// returns the seconds it took.
double RunSqlite3(const std::string& sql)
{
    std::vector<std::string> args = {"sqlite3", "-readonly", g_db, sql};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change from here until the
    // process is spawned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // sqlite3 still formats its rows, but no terminal or pipe slows it down.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The time runs from here to the tool's exit, so it includes starting the process and opening
    // the database.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start sqlite3");
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    // A tool that failed early would look fast, so anything but a normal exit with code 0 throws
    // instead of giving a time.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("sqlite3 failed");
    return std::chrono::duration<double>(end - start).count();
}

// Counts the fields that aren't null. The callers hand the count to DoNotOptimize, so the compiler
// can't drop the reads.
void ReadRow(TDataSet& q, qint64& sink)
{
    for (int i = 0; i < q.FieldCount(); ++i)
        sink += q.Fields(i)->Value().isNull() ? 0 : 1;
}

// Every field through the getter of its type, as the program reads values:
// no QVariant, text straight from its UTF-8.
void ReadRowTyped(TDataSet& q, qint64& sink)
{
    // The sum mixes numbers, days and text lengths and means nothing in itself; it only makes each
    // getter's result needed. Text is the fallback for whatever is neither numeric nor a date.
    for (int i = 0; i < q.FieldCount(); ++i) {
        TField* f = q.Fields(i);
        if (f->IsNull()) continue;
        if (f->IsNumeric()) sink += qint64(f->AsFloat());
        else if (f->IsDateTimeType()) sink += f->AsDateTime().date().day();
        else sink += f->AsString().size();
    }
}

// First, in a fresh process state: RSS growth is only meaningful before the
// heap has been grown by a full walk.
void BM_MemoryAfterOpen(benchmark::State& state)
{
    for (auto _ : state) {
        TZReadOnlyQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(SelectAll());
        const double before = RssMiB();
        q.Open();
        const double afterOpen = RssMiB();
        qint64 sink = 0;
        q.First();
        ReadRow(q, sink);
        const double afterFirst = RssMiB();
        benchmark::DoNotOptimize(sink);
        // Both growth counters start from the reading before Open, so first_row_MiB includes
        // open_MiB.
        state.counters["open_MiB"] = afterOpen - before;
        state.counters["first_row_MiB"] = afterFirst - before;
        state.counters["loaded_rows"] = q.LoadedCount();
        q.Close();
    }
}
// One iteration only: a second would start on a heap already grown and overwrite the counters with
// smaller growth.
BENCHMARK(BM_MemoryAfterOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FirstRow_TZReadOnlyQuery(benchmark::State& state)
{
    for (auto _ : state) {
        TZReadOnlyQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(SelectAll());
        qint64 sink = 0;
        // Creating the query and closing it stay outside the measured span; SetIterationTime
        // reports only Open, First and the reading of one row.
        const auto start = std::chrono::steady_clock::now();
        q.Open();
        q.First();
        ReadRow(q, sink);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sink);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        q.Close();
    }
}
BENCHMARK(BM_FirstRow_TZReadOnlyQuery)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstRow_sqlite3_cli(benchmark::State& state)
{
    // Without the limit the tool would print the whole table before it exits, and its exit is what
    // stops the clock.
    const std::string sql = SelectAll().toStdString() + " LIMIT 1";
    for (auto _ : state)
        state.SetIterationTime(RunSqlite3(sql));
}
BENCHMARK(BM_FirstRow_sqlite3_cli)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// uniDirectional: the export path, which lets go of the rows behind the cursor.
void FullWalk(benchmark::State& state, bool uniDirectional, bool typed = false)
{
    for (auto _ : state) {
        const double before = RssMiB();
        TZReadOnlyQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(SelectAll());
        // Set before Open, so that the mode holds from the first row fetched.
        q.SetUniDirectional(uniDirectional);
        qint64 sink = 0, rows = 0;
        const auto start = std::chrono::steady_clock::now();
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            if (typed) ReadRowTyped(q, sink);
            else ReadRow(q, sink);
            ++rows;
        }
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sink);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["rows"] = double(rows);
        // The first walk grows the heap; later ones reuse it, so keep the largest.
        const double grown = RssMiB() - before;
        // A counter not yet set reads as 0. Walks that grow the heap by 40, 2 and 0 MiB thus leave
        // 40.
        if (grown > state.counters["walk_MiB"].value) state.counters["walk_MiB"] = grown;
        q.Close();
    }
}
void BM_FullWalk_TZReadOnlyQuery(benchmark::State& state) { FullWalk(state, false); }
void BM_FullWalk_UniDirectional(benchmark::State& state) { FullWalk(state, true); }
void BM_FullWalk_Typed(benchmark::State& state) { FullWalk(state, false, true); }
// The one-way walk first: once the kept-rows walk has grown the heap, RSS
// could no longer show growth.
BENCHMARK(BM_FullWalk_UniDirectional)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullWalk_TZReadOnlyQuery)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullWalk_Typed)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FullWalk_sqlite3_cli(benchmark::State& state)
{
    const std::string sql = SelectAll().toStdString();
    for (auto _ : state)
        state.SetIterationTime(RunSqlite3(sql));
}
BENCHMARK(BM_FullWalk_sqlite3_cli)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The console output plus a closing summary with the ratios and goals.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // With --benchmark_repetitions the summary takes the median of the repetitions.
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            // Failed runs are left out, and so are the aggregates other than the median, such as
            // mean and standard deviation.
            if (r.error_occurred || (r.run_type != Run::RT_Iteration && !median)) continue;
            // The library appends settings to the name: "BM_FullWalk_Typed/iterations:3" is cut to
            // "BM_FullWalk_Typed", the key Finalize looks up.
            std::string name = r.benchmark_name();
            name = name.substr(0, name.find('/'));
            Figure& f = figures_[name];
            // Once a median is stored, a single run no longer replaces it.
            if (f.median && !median) continue;
            f.median = median;
            // The library gives the time in the benchmark's own unit. Dividing by the multiplier
            // makes seconds: 12.5 in milliseconds is 12.5 / 1000 = 0.0125 s, then times 1000 is
            // 12.5 ms again.
            f.ms = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1000.0;
            // Memory counters are the first run's: later repetitions reuse the heap it grew.
            if (!median && !f.seen)
                for (const auto& [key, counter] : r.counters) f.counters[key] = counter.value;
            // Set only after the counters are copied, since the copy depends on its still being
            // false.
            f.seen = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nSummary (%s, table %s)\n", g_db.c_str(), g_table.c_str());
        // A benchmark left out by a filter gets an empty entry here, with seen false, and its line
        // is skipped.
        const Figure& mem = figures_["BM_MemoryAfterOpen"];
        if (mem.seen)
            std::printf("  memory growth after Open     %8.2f MiB (after first row %.2f MiB, %g rows loaded)  goal < 10 MB: %s\n",
                        mem.counters.at("open_MiB"), mem.counters.at("first_row_MiB"),
                        mem.counters.at("loaded_rows"), mem.counters.at("open_MiB") < 10.0 ? "met" : "NOT MET");
        // This goal is an absolute limit, so the tool's time is printed but not judged.
        Compare("time to first row", "BM_FirstRow_TZReadOnlyQuery", "BM_FirstRow_sqlite3_cli",
                [](double ms, double) { return ms < 20.0; }, "goal < 20 ms");
        // With sqlite3 at 300 ms the walk may take up to 600 ms.
        Compare("full walk, every field", "BM_FullWalk_TZReadOnlyQuery", "BM_FullWalk_sqlite3_cli",
                [](double ms, double cli) { return ms <= 2.0 * cli; }, "goal <= 2x sqlite3");
        Compare("full walk, typed getters", "BM_FullWalk_Typed", "BM_FullWalk_sqlite3_cli",
                [](double ms, double cli) { return ms <= 2.0 * cli; }, "goal <= 2x sqlite3");
        const Figure& walk = figures_["BM_FullWalk_TZReadOnlyQuery"];
        if (walk.seen)
            std::printf("  memory after a full walk     %8.1f MiB for %g rows (all rows kept)\n",
                        walk.counters.at("walk_MiB"), walk.counters.at("rows"));
        Compare("one-way walk (exports)", "BM_FullWalk_UniDirectional", "BM_FullWalk_sqlite3_cli",
                [](double ms, double cli) { return ms <= 3.0 * cli; }, "goal <= 3x sqlite3");
        const Figure& oneWay = figures_["BM_FullWalk_UniDirectional"];
        if (oneWay.seen)
            std::printf("  memory after a one-way walk  %8.1f MiB for %g rows\n",
                        oneWay.counters.at("walk_MiB"), oneWay.counters.at("rows"));
    }

private:
    struct Figure {
        bool seen = false;
        bool median = false;  // from the repetitions' median
        double ms = 0;
        std::map<std::string, double> counters;
    };
    // The goal is called with our milliseconds first and the tool's second. Nothing is printed
    // unless both benchmarks ran, as the ratio needs both.
    template <class Goal>
    void Compare(const char* what, const char* ours, const char* cli, Goal goal, const char* goalText)
    {
        // The second lookup may insert an entry; references into a std::map stay valid through
        // that.
        const Figure& a = figures_[ours];
        const Figure& b = figures_[cli];
        if (!a.seen || !b.seen) return;
        std::printf("  %-28s %8.2f ms  sqlite3 %8.2f ms  ratio %5.2fx  %s: %s\n", what, a.ms, b.ms,
                    a.ms / b.ms, goalText, goal(a.ms, b.ms) ? "met" : "NOT MET");
    }
    std::map<std::string, Figure> figures_;
};

// Reads the file once so that neither side pays for the first disk read.
void WarmFileCache()
{
    QFile f(QString::fromStdString(g_db));
    if (!f.open(QIODevice::ReadOnly)) return;
    // Reads 1 MiB at a time and drops it; an empty read, at the end or on an error, stops the
    // loop.
    while (!f.read(1 << 20).isEmpty()) {}
}

}  // namespace

int main(int argc, char** argv)
{
    // Keeps argv[0] and every argument not taken here, as the library expects the program name
    // first.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--db=", 0) == 0) g_db = a.substr(5);
        else if (a.rfind("--table=", 0) == 0) g_table = a.substr(8);
        else rest.push_back(argv[i]);
    }
    if (g_db.empty() || !QFile::exists(QString::fromStdString(g_db))) {
        std::fprintf(stderr, "usage: %s --db=SAMPLE.db [--table=NAME] [benchmark flags]\n"
                             "(bench/run.sh makes the sample database)\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    g_conn = std::make_unique<TZConnection>();
    g_conn->Protocol = QStringLiteral("sqlite-3");
    g_conn->Database = QString::fromStdString(g_db);
    g_conn->Connect();
    WarmFileCache();

    int n = int(rest.size());
    // Takes the flags it knows out of rest and lowers n, so what remains is a mistyped argument
    // and ends the program with code 2.
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 2;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Closes the connection while the application object still exists; as a global it would
    // otherwise outlive main.
    g_conn.reset();
    return 0;
}
