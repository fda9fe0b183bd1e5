// The statements each main tab sends when it is first shown, and the time
// until its page is idle, on the large workshop (bench/gen_workshop.cpp) in
// the real main window offscreen. On a server each statement is a round trip.
//   vanto_tabs_bench --db=WORKSHOP.sq3 | --server=mariadb|postgresql --server-db=NAME [--trace]
// --trace writes each tab's statements to standard error.
#include "app/Globals.h"
#include "app/fMain.h"
#include "bench/ServerCli.h"
#include "common/QxUtilK.h"
#include "platform/db/SqlMonitor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Runs the event loop until nothing was sent for `quietMs`; returns the ms of
// `t` (started before the action) up to the last statement.
double PumpUntilQuiet(const QElapsedTimer& t, int quietMs = 300, int limitMs = 60000)
{
    quint64 sent = SqlMonitor::Sent();
    qint64 last = t.nsecsElapsed(), lastChange = t.elapsed();
    while (t.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (SqlMonitor::Sent() != sent) {
            sent = SqlMonitor::Sent();
            last = t.nsecsElapsed();
            lastChange = t.elapsed();
        } else if (t.elapsed() - lastChange >= quietMs) break;
    }
    return double(last) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString db, server, serverDb;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--db="))) db = a.mid(5);
        else if (a.startsWith(QLatin1String("--server="))) server = a.mid(9);
        else if (a.startsWith(QLatin1String("--server-db="))) serverDb = a.mid(12);
        else if (a == QLatin1String("--trace")) trace = true;
    }
    if (server.isEmpty() ? db.isEmpty() || !QFile::exists(db) : serverDb.isEmpty()) {
        std::fprintf(stderr, "usage: %s --db=WORKSHOP.sq3 | --server=mariadb|postgresql --server-db=NAME\n", argv[0]);
        return 2;
    }
    QTemporaryDir dir;  // 0700: the test server's throw-away password may stand in the ini
    const QString ini = dir.filePath(QStringLiteral("Vanto.ini"));
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        if (server.isEmpty()) {
            // A copy: a start writes into its workshop.
            const QString copy = dir.filePath(QStringLiteral("Vanto.sq3"));
            if (!QFile::copy(db, copy)) return 1;
            f.write(("[DB]\nProtocol=sqlite-3\nDatabase=" + copy + "\n").toUtf8());
        } else {
            const auto k = BenchServerKindNamed(server);
            if (!k) {
                BenchNoServerHint(server);
                return 2;
            }
            f.write(QStringLiteral("[DB]\nProtocol=%1\nHostName=%2\nPort=%3\nDatabase=%4\nUser=%5\nPassword=%6\n")
                        .arg(k->protocol, k->host)
                        .arg(k->port)
                        .arg(serverDb, k->user, k->password)
                        .toUtf8());
        }
    }
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    SetExeDir(dir.path());
    ExeFileName_ = dir.filePath(QStringLiteral("vanto"));
    ProgramArgs = QStringList{ini};
    BatchMode = false;

    QElapsedTimer t;
    t.start();
    auto main = std::make_unique<TfrmMain>();
    main->show();
    main->activateWindow();
    while (!main->StartComplete && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!main->StartComplete) {
        std::fprintf(stderr, "the main window did not connect\n");
        return 1;
    }
    const double startMs = PumpUntilQuiet(t);
    std::printf("\nStatements sent per main tab's first show (%s)\n", qPrintable(server.isEmpty() ? db : server + QLatin1Char('/') + serverDb));
    std::printf("  %-28s %6llu statements  %8.1f ms  (start until idle)\n", "start",
                static_cast<unsigned long long>(SqlMonitor::Sent()), startMs);
    // Each traced statement with the ms since its tab was asked to show: the gaps tell where the time went.
    QElapsedTimer shown;
    if (trace)
        SqlMonitor::SetHook([&shown](const QString& text) {
            std::fprintf(stderr, "%9.1f %s\n", shown.isValid() ? double(shown.nsecsElapsed()) / 1e6 : 0.0, qPrintable(text));
        });
    QTabWidget* tabs = main->pgMain;
    for (int i = 0; i < tabs->count(); ++i) {
        if (i == tabs->currentIndex() || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
        const quint64 before = SqlMonitor::Sent();
        shown.start();
        if (trace) std::fprintf(stderr, "== %s\n", qPrintable(tabs->tabText(i)));
        tabs->setCurrentIndex(i);
        const double ms = PumpUntilQuiet(shown);
        std::printf("  %-28s %6llu statements  %8.1f ms\n", qPrintable(tabs->tabText(i).remove(QLatin1Char('&'))),
                    static_cast<unsigned long long>(SqlMonitor::Sent() - before), ms);
    }
    main.reset();
    return 0;
}
