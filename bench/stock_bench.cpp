// Stock bookings on the large workshop (bench/gen_workshop.cpp): a minus
// booking (stock row and journal row in one transaction) and RefreshQLager of
// a variant's side list, each beside the sqlite3 tool running the same
// statements on the same file. Works on a copy: the workshop stays as it is.
// On a server the same beside the server's own client, in the workshop copied
// there (vanto_gen_workshop --server=...; the bookings stay in it).
//   vanto_stock_bench --db=WORKSHOP.sq3 | --server=mariadb|postgresql --server-db=NAME [benchmark flags]
#include "bench/BenchFigures.h"
#include "bench/ServerCli.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"
#include "stock/uBewegung.h"
#include "stock/uLagerListe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace {

std::string g_db;  // the copy
TBenchKind g_kind = BenchSqliteKind();
QString g_serverDb;
std::unique_ptr<TZConnection> g_conn;
qint64 g_row = 0, g_variant = 0;  // a stock row with plenty in it, and its variant
double g_rowAmount = 0;  // what it holds before every repetition
std::map<std::string, quint64> g_sent;  // benchmark name -> statements one run sends
std::map<std::string, int> g_roundTrips;  // benchmark name -> round trips of one run (MariaDB)

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// ms per run of `one` (run `times` times), less the client's start (BenchClientMs).
double Sqlite3Ms(QString one, int times, bool readOnly)
{
    // A server client's start and login take milliseconds and swing by several:
    // over 50 runs that swing alone moved a booking by 0.1 ms either way.
    if (g_kind.IsServer())
        return BenchClientMs(g_kind, g_serverDb, {one.replace(QStringLiteral("datetime('now')"), QStringLiteral("CURRENT_TIMESTAMP"))},
                             times * 10, readOnly);
    QString work, idle;
    for (int i = 0; i < times; ++i) {
        work += one;
        idle += QStringLiteral("SELECT 1 FROM bauteil LIMIT 0;\n");
    }
    return Sqlite3WorkSeconds(g_db, work, idle, readOnly) * 1000.0 / times;
}

// A count MariaDB keeps for the session.
int MariaDbSessionCount(const char* name)
{
    TZReadOnlyQuery q;
    q.Connection = g_conn.get();
    q.SQL.SetText(QStringLiteral("SHOW SESSION STATUS LIKE '%1'").arg(QLatin1String(name)));
    q.Open();
    return q.Fields(1)->AsInteger();
}

// The round trips of one run on MariaDB: its statements and executes count as
// questions, its prepares and resets besides.
int MariaDbRoundTrips(const std::function<void()>& run)
{
    const int resets = MariaDbSessionCount("Com_stmt_reset"), prepares = MariaDbSessionCount("Com_stmt_prepare");
    const int questions = MariaDbSessionCount("Questions");  // counts itself
    run();
    const int asked = MariaDbSessionCount("Questions") - questions - 1;  // less this read
    return asked + MariaDbSessionCount("Com_stmt_reset") - resets + MariaDbSessionCount("Com_stmt_prepare") - prepares;
}

// The booked row holds what it held at the start again: every repetition
// books from a row with stock, as a user does, however many ran before.
void RefillBookedRow()
{
    TZQuery q;
    q.Connection = g_conn.get();
    q.SQL.SetText(QStringLiteral("UPDATE bauteilkiste SET Menge = :M WHERE ID = :ID"));
    q.ParamByName(QStringLiteral("M"))->SetAsFloat(g_rowAmount);
    q.ParamByName(QStringLiteral("ID"))->SetAsInteger(g_row);
    q.ExecSQL();
}

const int kBookings = 200;    // the program's bookings in a repetition
const int kCliBookings = 50;  // the client's, ten times each

void BM_MinusBooking(benchmark::State& state)
{
    RefillBookedRow();
    for (auto _ : state) {
        TStockBooking b;
        b.BauteilKisteID = g_row;
        b.Amount = -1;
        const quint64 sentBefore = SqlMonitor::Sent();
        const auto start = std::chrono::steady_clock::now();
        const TStockBookingResult r = BookStockRow(b, g_conn.get());
        const auto end = std::chrono::steady_clock::now();
        g_sent[__func__] = SqlMonitor::Sent() - sentBefore;
        if (r.Change != -1) state.SkipWithError("the row ran empty");
        state.SetIterationTime(Seconds(start, end));
    }
    if (g_conn->Kind() == 1)
        g_roundTrips[__func__] = MariaDbRoundTrips([] {
            TStockBooking b;
            b.BauteilKisteID = g_row;
            b.Amount = -1;
            BookStockRow(b, g_conn.get());
        });
    // The same statements: read the row, write it, write the journal row, in one transaction.
    const QString id = QString::number(g_row);
    const QString one = QStringLiteral(
        "BEGIN;\n"
        "SELECT ID, Bauteil_ID, BauteilVariante_ID, Kiste_ID, Menge, MengeV, Status, IDGUID FROM bauteilkiste WHERE ID=%1;\n"
        "UPDATE bauteilkiste SET Menge=Menge-1, MengeV=MengeV+1, Status=Status, AendDatum=datetime('now'), "
        "IDGUIDT=46000.5 WHERE ID=%1;\n"
        "INSERT INTO bauteilbewegung (Bauteil_ID, BauteilVariante_ID, BauteilKiste_ID, Bestellen_ID, Projekt_ID, "
        "ProjektPos_ID, UserName, ComputerName, PMMenge, Menge, EPreis, Datum, AendDatum, IDGUID, IDGUIDT, Fracht, Grund) "
        "VALUES (1, %2, %1, NULL, NULL, NULL, 'bench', 'bench', -1, 1, NULL, datetime('now'), datetime('now'), "
        "'{00000000-0000-0000-0000-000000000000}', 46000.5, NULL, NULL);\n"
        "COMMIT;\n").arg(id, QString::number(g_variant));
    BenchClientFigure(__func__, Sqlite3Ms(one, kCliBookings, false));
}
BENCHMARK(BM_MinusBooking)->Iterations(kBookings)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RefreshQLager(benchmark::State& state)
{
    TZReadOnlyQuery q;
    q.Connection = g_conn.get();
    q.SQL.SetText(LagerListSQL(TLagerListKind::Related));
    q.ParamByName(QStringLiteral("VID"))->SetAsInteger(g_variant);
    q.ParamByName(QStringLiteral("ParUseVerwandt"))->SetAsInteger(1);
    q.Open();
    RegisterLagerListe(&q);
    for (auto _ : state) {
        const quint64 sentBefore = SqlMonitor::Sent();
        const auto start = std::chrono::steady_clock::now();
        RefreshQLager(g_variant);
        const auto end = std::chrono::steady_clock::now();
        g_sent[__func__] = SqlMonitor::Sent() - sentBefore;
        state.SetIterationTime(Seconds(start, end));
        state.counters["rows"] = q.RecordCount();
    }
    if (g_conn->Kind() == 1) g_roundTrips[__func__] = MariaDbRoundTrips([] { RefreshQLager(g_variant); });
    UnregisterLagerListe(&q);
    QString sql = LagerListSQL(TLagerListKind::Related);
    sql.replace(QStringLiteral(":VID"), QString::number(g_variant)).replace(QStringLiteral(":ParUseVerwandt"), QStringLiteral("1"));
    BenchClientFigure(__func__, Sqlite3Ms(sql + QStringLiteral(";\n"), 50, true));
}
BENCHMARK(BM_RefreshQLager)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        BenchTakeRuns(runs);
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (g_kind.IsServer()) std::printf("\nSummary (%s, database %s)\n", qPrintable(g_kind.name), qPrintable(g_serverDb));
        else std::printf("\nSummary (copy of the workshop)\n");
        Line("minus booking + journal", "BM_MinusBooking", 5.0);
        Line("RefreshQLager of a variant", "BM_RefreshQLager", 0);
    }

private:
    static void Line(const char* what, const char* name, double limitMs)
    {
        // On a server each statement is a round trip.
        std::string extra;
        if (g_sent.count(name)) extra += "  statements sent " + std::to_string(g_sent[name]);
        if (g_roundTrips.count(name)) extra += "  round trips " + std::to_string(g_roundTrips[name]);
        BenchSummaryLine(what, name, BenchClientName(g_kind), 1.5, limitMs, extra);
    }
};

qint64 FirstId(const QString& sql, int column = 0)
{
    TZReadOnlyQuery q;
    q.Connection = g_conn.get();
    q.SQL.SetText(sql);
    q.Open();
    return q.IsEmpty() ? 0 : q.Fields(column)->AsLargeInt();
}

}  // namespace

int main(int argc, char** argv)
{
    std::string source;
    QString server;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--db=", 0) == 0) source = a.substr(5);
        else if (!BenchServerArg(a, server, g_serverDb)) rest.push_back(argv[i]);
    }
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
        const QString copy = dir.filePath(QStringLiteral("stock.sq3"));
        if (!CopyToDisk(QString::fromStdString(source), copy)) return 2;
        g_db = copy.toStdString();
        g_conn->Protocol = QStringLiteral("sqlite-3");
        g_conn->Database = copy;
        g_conn->Connect();
    }
    g_row = FirstId(QStringLiteral("SELECT ID FROM bauteilkiste WHERE Menge >= 1000 ORDER BY ID LIMIT 1"));
    if (g_row == 0) {
        g_conn->ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET Menge=100000 WHERE ID=(SELECT MIN(ID) FROM bauteilkiste)"));
        g_row = FirstId(QStringLiteral("SELECT MIN(ID) FROM bauteilkiste"));
    }
    g_variant = FirstId(QStringLiteral("SELECT BauteilVariante_ID FROM bauteilkiste WHERE ID=") + QString::number(g_row));
    {
        TZReadOnlyQuery q;
        q.Connection = g_conn.get();
        q.SQL.SetText(QStringLiteral("SELECT Menge FROM bauteilkiste WHERE ID=") + QString::number(g_row));
        q.Open();
        g_rowAmount = q.Fields(0)->AsFloat();
    }
    // A repetition takes a piece per booking of the program's, one for the
    // round trips and ten per booking of the client's.
    if (g_rowAmount < kBookings + 1 + 10 * kCliBookings) {
        std::fprintf(stderr, "the stock row %lld holds too little for a repetition\n", static_cast<long long>(g_row));
        return 2;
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
