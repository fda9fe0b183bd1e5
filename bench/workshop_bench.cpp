// The parts page's statements on a large workshop (bench/gen_workshop.cpp),
// each side by side with the sqlite3 tool running the same SQL on the same
// file, and the memory of the row store holding the whole stock journal.
// On a server the same statements in the server's form beside its own client
// on the workshop copied there (vanto_gen_workshop --server=...).
//   vanto_workshop_bench --db=WORKSHOP.sq3 [--server=mariadb|postgresql --server-db=NAME] [benchmark flags]
#include "bench/BenchFigures.h"
#include "bench/PartsStatements.h"
#include "bench/ServerCli.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// These globals carry a run. main fills them before any benchmark starts; each BM_ function then
// times a statement through g_conn and hands the same SQL to the database's own client under its
// __func__ name. SummaryReporter collects the program's figures as the library reports them and
// prints both sides at the end, matched by that name. The benchmarks only read this state, so they
// can be filtered or run in any order.
std::string g_db;
// Stays SQLite unless main has connected to a server; IsServer() then decides which client is run
// and whether g_db or g_serverDb names the data.
TBenchKind g_kind = BenchSqliteKind();
QString g_serverDb;
// Shared by all benchmarks. main resets it before returning, so the connection closes while the
// QCoreApplication still exists and not during the destruction of globals.
std::unique_ptr<TZConnection> g_conn;
qint64 g_lastPartId = 0;     // the part at the end of the sorted list
qint64 g_partWithSums = 0;   // a part whose variants have stock, demand and orders
const int kVisibleRows = 40;  // rows a grid shows at 1280x800

// The result is in seconds because SetIterationTime expects seconds; the steady clock keeps a
// change of the system time out of the figures.
double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The first two numbers in statm are the total and the resident size in pages, so the second is
// multiplied by the page size: 25600 pages of 4096 bytes give 100 MiB. If the file cannot be read
// the result is 0.
double RssMiB()
{
    long size = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

using TLiterals = std::map<QString, QString>;  // parameter name -> SQL literal

// Milliseconds the kind's own client takes for one run of the statement: the
// script runs it `times` times; a script of as many idle statements is
// subtracted, so the process start does not count. A statement of a few
// milliseconds needs many runs, or the start's jitter outweighs it.
double Sqlite3Ms(const QString& sql, const TLiterals& literals, int times)
{
    // The .parameter command below belongs to the sqlite3 shell, so for a server the literals are
    // written into the statement itself.
    if (g_kind.IsServer()) return BenchClientMs(g_kind, g_serverDb, {BenchInlineParams(sql, literals)}, times);
    QString params;
    // The outer double quotes are for the shell's own argument parsing, the inner single ones make
    // the value SQL text: Like1 with '%' becomes .parameter set :Like1 "'%'". Double quotes inside
    // a literal are escaped so that they do not end the argument early.
    for (const auto& [name, literal] : literals)
        params += QStringLiteral(".parameter set :%1 \"%2\"\n").arg(name, QString(literal).replace(QLatin1Char('"'), QStringLiteral("\\\"")));
    // Both scripts begin with the same parameter lines, so the cost of setting them cancels out in
    // the subtraction.
    QString work = params, idle = params;
    for (int i = 0; i < times; ++i) {
        work += sql + QStringLiteral(";\n");
        // LIMIT 0 returns no row but is still read, prepared and run, so the tool's fixed cost per
        // statement is subtracted along with its start.
        idle += QStringLiteral("SELECT 1 FROM bauteil LIMIT 0;\n");
    }
    // Seconds for the whole script become milliseconds per run: 0.6 s over 3 runs are 200 ms.
    return Sqlite3WorkSeconds(g_db, work, idle) * 1000.0 / times;
}

QString Quoted(const QString& v) { return QLatin1Char('\'') + v + QLatin1Char('\''); }


// Formats every field of at most kVisibleRows rows, since a grid needs the display text and not
// just the fetched row. It goes back to the first row itself, so it also works after a walk to the
// end, and stops early on a shorter result. The text lengths go into sink to give the work a
// result that is used.
void ReadVisibleRows(TDataSet& q, qint64& sink)
{
    int n = 0;
    for (q.First(); !q.Eof() && n < kVisibleRows; q.Next(), ++n)
        for (int i = 0; i < q.FieldCount(); ++i) sink += q.Fields(i)->DisplayText().size();
}

// Opens a statement as a page does and reads the rows a grid shows first.
template <class Setup>
void OpenToFirstRows(benchmark::State& state, const char* name, const QString& sql, Setup setup, const QString& cliSql, const TLiterals& cliParams)
{
    // Each iteration gets a new query, so no rows loaded by the one before are reused. Making it,
    // setting its text and binding lie before the clock starts, and its destruction comes after
    // the clock is read.
    for (auto _ : state) {
        TZQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(sql);
        // The caller binds the parameters here, after the text that names them is set and before
        // Open needs their values.
        setup(q);
        qint64 sink = 0;
        const auto start = std::chrono::steady_clock::now();
        q.Open();
        ReadVisibleRows(q, sink);
        const auto end = std::chrono::steady_clock::now();
        // Without this the compiler could treat the sum as unused and drop work that is meant to
        // be timed.
        benchmark::DoNotOptimize(sink);
        // The benchmarks are registered with UseManualTime, so the library counts only what is
        // reported here; every iteration has to set it.
        state.SetIterationTime(Seconds(start, end));
        // Tells how far the dataset read ahead to deliver the visible rows. Each iteration
        // overwrites the counter, so the last one is reported.
        state.counters["loaded_rows"] = q.LoadedCount();
    }
    // The client runs after the loop, outside the measured iterations.
    BenchClientFigure(name, Sqlite3Ms(cliSql, cliParams, 5));
}

// The first block the dataset reads is what sqlite3 is given to read too.
QString FirstBlock(const QString& sql) { return sql + QStringLiteral(" LIMIT 500"); }

// The statement takes no parameters, hence the empty setup and the empty literals. __func__ yields
// the very name that Finalize looks up, so renaming a benchmark means changing its string there
// too.
void BM_PartListAtStart(benchmark::State& state)
{
    const QString sql = PartsStatements::PartListAtStart();
    OpenToFirstRows(state, __func__, sql, [](TZQuery&) {}, FirstBlock(sql), {});
}
// A fixed count keeps the library from choosing its own number of iterations by trial runs.
BENCHMARK(BM_PartListAtStart)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PartListUnfiltered(benchmark::State& state)
{
    const QString sql = PartsStatements::PartListUnfiltered();
    OpenToFirstRows(state, __func__, sql, [](TZQuery&) {}, FirstBlock(sql), {});
}
BENCHMARK(BM_PartListUnfiltered)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Called with 0, the search is given only Like1; BM_QuickSearchDigits passes the number as well
// and has to bind ID1 besides.
void BM_QuickSearch(benchmark::State& state)
{
    const QString pattern = PartsStatements::QuickSearchPattern(QStringLiteral("1N4"));
    const QString sql = PartsStatements::QuickSearch(0);
    OpenToFirstRows(state, __func__, sql, [&](TZQuery& q) { q.ParamByName(QStringLiteral("Like1"))->SetAsString(pattern); },
                    FirstBlock(sql), {{QStringLiteral("Like1"), Quoted(pattern)}});
}
BENCHMARK(BM_QuickSearch)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QuickSearchDigits(benchmark::State& state)
{
    const QString pattern = PartsStatements::QuickSearchPattern(QStringLiteral("4148"));
    const QString sql = PartsStatements::QuickSearch(4148);
    OpenToFirstRows(state, __func__, sql,
                    [&](TZQuery& q) {
                        q.ParamByName(QStringLiteral("Like1"))->SetAsString(pattern);
                        // The ID is bound as a number while Like1 stays text; the client's
                        // literals below follow suit, 4148 without quotes and the pattern with
                        // them.
                        q.ParamByName(QStringLiteral("ID1"))->SetAsInteger(4148);
                    },
                    FirstBlock(sql), {{QStringLiteral("Like1"), Quoted(pattern)}, {QStringLiteral("ID1"), QStringLiteral("4148")}});
}
BENCHMARK(BM_QuickSearchDigits)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// GotoBauteil to the last part of the list: locate by ID, which reads every row.
void BM_GotoPartAtEnd(benchmark::State& state)
{
    const QString sql = PartsStatements::PartListAtStart();
    for (auto _ : state) {
        TZQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(sql);
        const auto start = std::chrono::steady_clock::now();
        q.Open();
        // Timed together with Open, because the jump includes fetching the rows up to the one
        // sought.
        const bool found = q.Locate(QStringLiteral("ID"), g_lastPartId);
        qint64 sink = 0;
        // Only the row jumped to is formatted, not a screenful as in ReadVisibleRows.
        for (int i = 0; i < q.FieldCount(); ++i) sink += q.Fields(i)->DisplayText().size();
        const auto end = std::chrono::steady_clock::now();
        // A failed search would still yield a time, so the run is marked as an error instead of
        // passing for a result.
        if (!found) state.SkipWithError("the last part was not found");
        benchmark::DoNotOptimize(sink);
        state.SetIterationTime(Seconds(start, end));
        state.counters["rows"] = q.LoadedCount();
    }
    // The client gets the statement without FirstBlock's limit, as the program had to go through
    // the whole list too.
    BenchClientFigure(__func__, Sqlite3Ms(sql, {}, 3));
}
BENCHMARK(BM_GotoPartAtEnd)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_VariantsWithSums(benchmark::State& state)
{
    const QString sql = PartsStatements::VariantsWithSums();
    for (auto _ : state) {
        TZQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(sql);
        q.ParamByName(QStringLiteral("BauteilID"))->SetAsInteger(g_partWithSums);
        qint64 sink = 0;
        const auto start = std::chrono::steady_clock::now();
        q.Open();
        ReadVisibleRows(q, sink);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sink);
        state.SetIterationTime(Seconds(start, end));
        state.counters["rows"] = q.LoadedCount();
    }
    // Many runs: one takes less than the jitter of starting the tool.
    BenchClientFigure(__func__, Sqlite3Ms(sql, {{QStringLiteral("BauteilID"), QString::number(g_partWithSums)}}, 1000));
}
BENCHMARK(BM_VariantsWithSums)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

// The search page's three kinds, each to the rows a grid shows first; the
// part search also as the page runs it, summing the stock value of every hit.
using TBinds = std::vector<std::pair<QString, QString>>;
// Like2 is the same pattern with a % in front, so it also matches inside a text. The flag has to
// fit the statement: the history and knowledge searches ask for both parameters, the part search
// for Like1 alone.
TBinds SearchBinds(const QString& text, bool anywhere)
{
    const QString pattern = PartsStatements::SearchPattern(text);
    TBinds b{{QStringLiteral("Like1"), pattern}};
    if (anywhere) b.push_back({QStringLiteral("Like2"), QStringLiteral("%") + pattern});
    return b;
}
// Runs one search on both sides. With walkAll the program reads every hit and sums LWert before it
// shows the first rows; without it, it stops after the visible ones.
void Search(benchmark::State& state, const char* name, const QString& sql, const TBinds& binds, bool walkAll, int cliTimes = 3)
{
    TLiterals cliParams;
    // The client's literals are made from the same binds as the program's parameters, so the two
    // sides cannot drift apart.
    for (const auto& [n, v] : binds) cliParams[n] = Quoted(v);
    for (auto _ : state) {
        TZReadOnlyQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(sql);
        for (const auto& [n, v] : binds) q.ParamByName(n)->SetAsString(v);
        qint64 sink = 0;
        const auto start = std::chrono::steady_clock::now();
        q.Open();
        if (walkAll) {
            double sum = 0;
            // The field is looked up by name once, ahead of the loop, so the walk does not pay for
            // a search by name on every row.
            TField* value = q.FieldByName(QStringLiteral("LWert"));
            for (q.First(); !q.Eof(); q.Next()) sum += value->AsFloat();
            benchmark::DoNotOptimize(sum);
        }
        ReadVisibleRows(q, sink);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sink);
        state.SetIterationTime(Seconds(start, end));
        state.counters["loaded_rows"] = q.LoadedCount();
    }
    // The limit is left off when the program walked all hits; otherwise the client would be timed
    // on 500 rows against the full result.
    BenchClientFigure(name, Sqlite3Ms(walkAll ? sql : FirstBlock(sql), cliParams, cliTimes));
}

void BM_SearchParts(benchmark::State& state)
{
    Search(state, __func__, PartsStatements::SearchParts(false), SearchBinds(QStringLiteral("1N4"), false), false);
}
BENCHMARK(BM_SearchParts)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SearchPartsWithSupplier(benchmark::State& state)
{
    Search(state, __func__, PartsStatements::SearchParts(true), SearchBinds(QStringLiteral("1N4"), false), false);
}
BENCHMARK(BM_SearchPartsWithSupplier)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Same SQL and pattern as BM_SearchParts, so the difference between the two is the price of
// reading every hit for the sum.
void BM_SearchPartsSum(benchmark::State& state)
{
    Search(state, __func__, PartsStatements::SearchParts(false), SearchBinds(QStringLiteral("1N4"), false), true);
}
BENCHMARK(BM_SearchPartsSum)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SearchHistory(benchmark::State& state)
{
    // 20 client runs instead of the default 3 spread what is left of the start's jitter over more
    // statements.
    Search(state, __func__, PartsStatements::SearchHistory(), SearchBinds(QStringLiteral("Kalib"), true), false, 20);
}
BENCHMARK(BM_SearchHistory)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SearchKnowledge(benchmark::State& state)
{
    Search(state, __func__, PartsStatements::SearchKnowledge(), SearchBinds(QStringLiteral("Löt"), true), false, 20);
}
BENCHMARK(BM_SearchKnowledge)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The search page's part search with two technical-data filter rows
// ("C [F]" >= 0,5 and "U [V]" <= 20, both numbers) over every variant, read
// to the end as the page does for its stock sum.
void BM_TecDataSearch(benchmark::State& state)
{
    const QString sql = PartsStatements::TecDataSearch();
    // What the filter frames bind: the key's path, or on PostgreSQL its name.
    const QString path0 = TecSQLJsonPath(g_conn->Kind(), QStringLiteral("C [F]")),
                  path1 = TecSQLJsonPath(g_conn->Kind(), QStringLiteral("U [V]"));
    // Declared outside the loop because the checks after it compare the last iteration's count
    // with the client's.
    int rows = 0;
    for (auto _ : state) {
        TZReadOnlyQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(sql);
        // A lone % matches every text, so it is the two technical-data filters that narrow the
        // result.
        q.ParamByName(QStringLiteral("Like1"))->SetAsString(QStringLiteral("%"));
        q.ParamByName(QStringLiteral("TCP0"))->SetAsString(path0);
        q.ParamByName(QStringLiteral("TCV0"))->SetAsFloat(0.5);
        q.ParamByName(QStringLiteral("TCP1"))->SetAsString(path1);
        q.ParamByName(QStringLiteral("TCB1"))->SetAsFloat(20);
        double sum = 0;
        const auto start = std::chrono::steady_clock::now();
        q.Open();
        TField* price = q.FieldByName(QStringLiteral("LWert"));
        for (q.First(); !q.Eof(); q.Next()) sum += price->AsFloat();
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(Seconds(start, end));
        rows = q.RecordCount();
        state.counters["rows"] = rows;
    }
    // These have to repeat the values bound above; a change on one side only shows up as differing
    // row counts below.
    const TLiterals literals{{QStringLiteral("Like1"), QStringLiteral("'%'")},
                             {QStringLiteral("TCP0"), Quoted(path0)},
                             {QStringLiteral("TCV0"), QStringLiteral("0.5")},
                             {QStringLiteral("TCP1"), Quoted(path1)},
                             {QStringLiteral("TCB1"), QStringLiteral("20")}};
    // An empty filter would time nothing on either side.
    if (rows == 0) state.SkipWithError("the filter found no rows");
    // Asks the client for its row count on the same statement with the values written in. For
    // SQLite the database is the file's path, for a server its name.
    const qint64 cliRows = BenchClientRows(g_kind, g_kind.IsServer() ? g_serverDb : QString::fromStdString(g_db),
                                           BenchInlineParams(sql, literals));
    // Different counts mean the two sides did not do the same work, so their times must not be
    // compared.
    if (cliRows != rows)
        state.SkipWithError(qPrintable(QStringLiteral("the client found %1 rows, the program %2").arg(cliRows).arg(rows)));
    BenchClientFigure(__func__, Sqlite3Ms(sql, literals, 3));
}
BENCHMARK(BM_TecDataSearch)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// dbstat lists the pages of the file with the table or index each belongs to, so the sum covers
// the table's own pages and not those of its indexes.
qint64 TableBytesInFile(const QString& table)
{
    TZReadOnlyQuery q;
    q.Connection = g_conn.get();
    q.SQL.SetText(QStringLiteral("SELECT SUM(pgsize) AS n FROM dbstat WHERE name = :T"));
    q.ParamByName(QStringLiteral("T"))->SetAsString(table);
    try {
        q.Open();
        return q.Fields(0)->AsLargeInt();
    } catch (const EDatabaseError&) {
        // Finalize takes 0 as "size unknown" and leaves out the journal line, which divides by
        // this size.
        return 0;  // SQLite without its dbstat table
    }
}

// A grid scrolled to the end of the journal: every row kept.
void BM_JournalKept(benchmark::State& state)
{
    const QString sql = PartsStatements::Journal();
    // Read before the loop, so that the memory this query takes is already in the baseline and
    // does not count as the journal's growth.
    const qint64 tableBytes = TableBytesInFile(QStringLiteral("bauteilbewegung"));
    for (auto _ : state) {
        // The baseline is taken before the query exists; the second reading below comes while the
        // query still holds its rows. Moving either one would change what the growth means.
        const double before = RssMiB();
        TZReadOnlyQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(sql);
        const auto start = std::chrono::steady_clock::now();
        q.Open();
        // Going to the last row makes the dataset fetch the entire journal; Open alone would not
        // show what keeping it costs.
        q.Last();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(start, end));
        state.counters["rows"] = q.RecordCount();
        // This is the row store's own count, while rss_MiB is the growth of the whole process and
        // so includes allocator overhead and whatever the driver keeps.
        state.counters["kept_MiB"] = double(q.KeptBytes()) / (1024.0 * 1024.0);
        state.counters["rss_MiB"] = RssMiB() - before;
        state.counters["table_MiB"] = double(tableBytes) / (1024.0 * 1024.0);
        state.counters["file_MiB"] = double(QFileInfo(QString::fromStdString(g_db)).size()) / (1024.0 * 1024.0);
    }
    BenchClientFigure(__func__, Sqlite3Ms(sql, {}, 1));
}
// One iteration only: memory freed by a first pass can stay with the process, and a second pass
// would then show too little growth.
BENCHMARK(BM_JournalKept)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Colours are used only on a terminal, so output sent to a file or a pipe stays free of
    // control codes.
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    // Stores the runs for the summary and then passes them on, so the usual table still appears as
    // the benchmarks finish.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        BenchTakeRuns(runs);
        ConsoleReporter::ReportRuns(runs);
    }

    // Called by the library once all benchmarks are through, when both sides' figures have been
    // stored. The second argument of each Line is the benchmark's function name and has to match
    // it exactly.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (g_kind.IsServer()) std::printf("\nSummary (%s, database %s)\n", qPrintable(g_kind.name), qPrintable(g_serverDb));
        else std::printf("\nSummary (%s)\n", g_db.c_str());
        Line("parts list at start-up", "BM_PartListAtStart", 50.0);
        Line("parts list, filter off", "BM_PartListUnfiltered", 50.0);
        Line("quick search \"1N4\"", "BM_QuickSearch", 0);
        Line("quick search \"4148\" (+ID)", "BM_QuickSearchDigits", 0);
        Line("go to the last part", "BM_GotoPartAtEnd", 0);
        Line("variants with sums", "BM_VariantsWithSums", 0);
        Line("tech. data search, 2 rows", "BM_TecDataSearch", 0, 1.5, true);
        Line("whole journal kept", "BM_JournalKept", 0, 2.0);
        Line("search parts \"1N4\"", "BM_SearchParts", 0);
        Line("search parts, mit Lieferant", "BM_SearchPartsWithSupplier", 0);
        Line("search parts with its sum", "BM_SearchPartsSum", 0);
        Line("search history \"Kalib\"", "BM_SearchHistory", 0);
        Line("search knowledge \"Löt\"", "BM_SearchKnowledge", 0);
        const auto j = BenchFigures().find("BM_JournalKept");
        // The order of the tests matters: the benchmark may have been filtered out by a flag, and
        // at() throws for a missing counter. The last test keeps the ratios below from dividing by
        // 0.
        if (j != BenchFigures().end() && j->second.counters.count("table_MiB") && j->second.counters.at("table_MiB") > 0) {
            const std::map<std::string, double>& c = j->second.counters;  // the file size is SQLite's only
            const double table = c.at("table_MiB"), kept = c.at("kept_MiB");
            // The goal is judged by the growth of the process, not by the store's own count: a
            // table of 100 MiB allows up to 200 MiB.
            std::printf("  journal: %g rows, %.1f MiB in the file (table), %.1f MiB kept (%.2fx), RSS growth %.1f MiB (%.2fx)  "
                        "goal <= 2x: %s\n",
                        c.at("rows"), table, kept, kept / table, c.at("rss_MiB"), c.at("rss_MiB") / table,
                        c.at("rss_MiB") <= 2.0 * table ? "met" : "NOT MET");
        }
    }

private:
    static void Line(const char* what, const char* name, double limitMs, double goalRatio = 1.5, bool rows = false)
    {
        std::string extra;
        const auto f = BenchFigures().find(name);
        // The row count is added only on request and only if the benchmark ran and set that
        // counter.
        if (rows && f != BenchFigures().end() && f->second.counters.count("rows"))
            extra = "  rows " + std::to_string(qint64(f->second.counters.at("rows")));
        BenchSummaryLine(what, name, BenchClientName(g_kind), goalRatio, limitMs, extra);
    }
};

// Reads the file once in pieces of 1 MiB and throws them away, so that its pages are in the
// system's cache and the first benchmark does not pay for the disk alone. An empty read, at the
// end or on an error, ends the loop.
void WarmFileCache()
{
    QFile f(QString::fromStdString(g_db));
    if (!f.open(QIODevice::ReadOnly)) return;
    while (!f.read(1 << 20).isEmpty()) {}
}

// Returns 0 when the statement finds nothing.
qint64 FirstId(const QString& sql)
{
    TZReadOnlyQuery q;
    q.Connection = g_conn.get();
    q.SQL.SetText(sql);
    q.Open();
    return q.IsEmpty() ? 0 : q.Fields(0)->AsLargeInt();
}

}  // namespace

int main(int argc, char** argv)
{
    // Collects what is left for the benchmark library. The loop starts at 0 so that the program's
    // name stays in front, where Initialize expects it.
    std::vector<char*> rest;
    QString server;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // rfind with position 0 can match only at the start, which makes it a test for the prefix;
        // 5 is the length of "--db=".
        if (a.rfind("--db=", 0) == 0) g_db = a.substr(5);
        else if (!BenchServerArg(a, server, g_serverDb)) rest.push_back(argv[i]);
    }
    // Without a server the workshop file must exist; with one only the database name is required
    // and --db is not checked.
    if (server.isEmpty() ? g_db.empty() || !QFile::exists(QString::fromStdString(g_db)) : g_serverDb.isEmpty()) {
        std::fprintf(stderr, "usage: %s --db=WORKSHOP.sq3 | --server=mariadb|postgresql --server-db=NAME [benchmark flags]\n"
                             "(bench/run.sh writes the workshop)\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    g_conn = std::make_unique<TZConnection>();
    if (!server.isEmpty()) {
        const auto kind = BenchConnectServer(*g_conn, server, g_serverDb, true);
        if (!kind) return 2;
        g_kind = *kind;
        // Must be set before the first benchmark runs, since each of them fetches its SQL from
        // PartsStatements when it starts.
        PartsStatements::Kind() = g_conn->Kind();
    } else {
        g_conn->Protocol = QStringLiteral("sqlite-3");
        g_conn->Database = QString::fromStdString(g_db);
        // The workshop is opened in place and not copied as in the stock benchmark, so the
        // connection is made read-only before it opens.
        g_conn->ReadOnly = true;
        g_conn->Connect();
        WarmFileCache();
    }
    // Descending order with LIMIT 1 gives the last entry of the list sorted by UPPER(Bezeichnung),
    // the farthest row BM_GotoPartAtEnd can be sent to.
    g_lastPartId = FirstId(QStringLiteral("SELECT ID FROM bauteil ORDER BY UPPER(Bezeichnung) DESC LIMIT 1"));
    // The join keeps only variants that occur in both an order and a project position; taking the
    // lowest order ID makes every run on the same workshop pick the same part.
    g_partWithSums = FirstId(QStringLiteral(
        "SELECT BE.Bauteil_ID FROM bestellen BE JOIN projektpos P ON (P.BauteilVariante_ID = BE.BauteilVariante_ID) "
        "WHERE BE.Status IN (0, 1, 2, 5) AND BE.Archiv = 0 AND P.Status NOT IN (3, 5, 6) ORDER BY BE.ID LIMIT 1"));

    int n = int(rest.size());
    // Initialize removes the flags it knows from rest and lowers n, so whatever remains after the
    // program's name is a mistyped argument and ends the run.
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 2;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_conn.reset();
    return 0;
}
