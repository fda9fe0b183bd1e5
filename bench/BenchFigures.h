#pragma once
// A benchmark's figures over its repetitions, the program's and its client's
// from the same repetitions, and the summary line that compares them: the
// median of the program's repetitions with the median of the client's, the
// best with the best. A repetition that stopped with an error makes the line
// fail, whatever the others measured.
#include "bench/Sqlite3Cli.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct TBenchFigures {
    std::vector<double> program, client;  // ms of each repetition
    int failed = 0;                       // repetitions that stopped with an error
    std::string error;                    // the first such error
    std::map<std::string, double> counters;  // the first repetition's: later ones reuse the heap it grew
    double ProgramMedian() const { return MedianSeconds(program); }
    double ClientMedian() const { return MedianSeconds(client); }
    double ProgramBest() const { return program.empty() ? 0 : *std::min_element(program.begin(), program.end()); }
    double ClientBest() const { return client.empty() ? 0 : *std::min_element(client.begin(), client.end()); }
};

// Benchmark name (without its arguments) -> figures.
inline std::map<std::string, TBenchFigures>& BenchFigures()
{
    static std::map<std::string, TBenchFigures> figures;
    return figures;
}

// The client's ms of one repetition, measured within it.
inline void BenchClientFigure(const std::string& name, double ms) { BenchFigures()[name].client.push_back(ms); }

// Takes each repetition's run from what the reporter is given; the aggregates are left out.
inline void BenchTakeRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs)
{
    using Run = benchmark::BenchmarkReporter::Run;
    for (const Run& r : runs) {
        if (r.run_type != Run::RT_Iteration) continue;
        std::string name = r.benchmark_name();
        name = name.substr(0, name.find('/'));
        TBenchFigures& f = BenchFigures()[name];
        if (r.error_occurred) {
            if (!f.failed++) f.error = r.error_message;
            continue;
        }
        if (f.program.empty())
            for (const auto& [key, counter] : r.counters) f.counters[key] = counter.value;
        f.program.push_back(r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1000.0);
    }
}

// "  what   median ms  client median ms  ratio  (best ... )  goal ..." and the
// optional limit on the program's median; `extra` is appended as it is.
inline void BenchSummaryLine(const char* what, const std::string& name, const char* client, double goalRatio, double limitMs,
                             const std::string& extra = std::string())
{
    const auto it = BenchFigures().find(name);
    if (it == BenchFigures().end()) return;
    const TBenchFigures& f = it->second;
    if (f.program.empty() && !f.failed) return;
    const double ms = f.ProgramMedian(), cli = f.ClientMedian(), ratio = cli > 0 ? ms / cli : 0;
    const double best = f.ProgramBest(), cliBest = f.ClientBest(), bestRatio = cliBest > 0 ? best / cliBest : 0;
    const bool failed = f.failed > 0 || f.program.empty();
    const bool ratioMet = !failed && cli > 0 && ratio <= goalRatio;
    std::printf("  %-28s %9.3f ms  %s %9.3f ms  ratio %5.2fx  (best %9.3f / %9.3f ms, %5.2fx)  goal <= %gx: %s", what, ms,
                client, cli, ratio, best, cliBest, bestRatio, goalRatio, ratioMet ? "met" : "NOT MET");
    if (limitMs > 0) std::printf("  goal < %g ms: %s", limitMs, !failed && ms < limitMs ? "met" : "NOT MET");
    if (failed)
        std::printf("  %d of %zu repetitions failed (%s)", f.failed, f.program.size() + size_t(f.failed), f.error.c_str());
    std::printf("%s\n", extra.c_str());
}
