// The program's start on an empty workshop and on the large one
// (bench/gen_workshop.cpp): the time from launch to "Database connected." in
// its log, the peak memory and the statements sent up to then, each the best
// of a few runs. With --server-db=NAME also on every test server kind
// (bench/BenchServers.h): an empty database made here against the large
// workshop NAME that vanto_gen_workshop --server=... wrote there.
//   vanto_startup_bench --db=WORKSHOP.sq3 [--server-db=NAME] [--runs=N]
#include "BenchServers.h"
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

struct TStart {
    bool ok = false;
    double ms = 0;
    double peakMiB = 0;
    qint64 statements = -1;  // sent up to "Database connected."
};

// Peak resident memory of a running process (VmHWM), in MiB.
double PeakMiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

TStart StartOnce(const QString& exe, const QString& ini, const QString& home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VANTO_LOG_STDERR"), QStringLiteral("1"));
    env.remove(QStringLiteral("VANTO_QUIT_AFTER_START"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(exe, {ini});
    TStart r;
    QByteArray err;
    while (t.elapsed() < 120000 && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(20);
        err += p.readAllStandardError();
        if (err.contains("Database connected.")) {
            r.ms = double(t.nsecsElapsed()) / 1e6;
            r.peakMiB = PeakMiB(p.processId());
            r.ok = true;
            // "SENT: n" comes before each log line.
            const QByteArray head = err.left(err.indexOf("Database connected."));
            const qsizetype at = head.lastIndexOf("SENT: ");
            if (at >= 0) r.statements = head.mid(at + 6).split('\n').value(0).trimmed().toLongLong();
            break;
        }
    }
    p.kill();
    p.waitForFinished();
    if (!r.ok) std::fprintf(stderr, "no \"Database connected.\" from %s:\n%s\n", qPrintable(ini), err.constData());
    return r;
}

TStart BestOf(int runs, const QString& exe, const QString& ini, const QString& home)
{
    TStart best;
    for (int i = 0; i < runs; ++i) {
        const TStart r = StartOnce(exe, ini, home);
        if (!r.ok) return r;
        if (!best.ok || r.ms < best.ms) best = TStart{true, r.ms, best.ok ? std::min(best.peakMiB, r.peakMiB) : r.peakMiB, r.statements};
        else best.peakMiB = std::min(best.peakMiB, r.peakMiB);
    }
    return best;
}

QString WriteIni(const QString& dir, const QString& name, const QString& db)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(("[DB]\nProtocol=sqlite-3\nDatabase=" + db + "\n").toUtf8());
    return path;
}

// The folder is the bench's own temporary one (0700): the test server's throw-away password may stand in it.
QString WriteServerIni(const QString& dir, const QString& name, const TBenchKind& k, const QString& db)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral("[DB]\nProtocol=%1\nHostName=%2\nPort=%3\nDatabase=%4\nUser=%5\nPassword=%6\n")
                    .arg(k.protocol, k.host)
                    .arg(k.port)
                    .arg(db, k.user, k.password)
                    .toUtf8());
    return path;
}

void PrintKind(const char* kind, const TStart& e, const TStart& l)
{
    const double ratio = l.ms / e.ms, grown = l.peakMiB - e.peakMiB;
    std::printf("  %-10s start, empty workshop  %8.0f ms  peak %6.1f MiB  %5lld statements\n", kind, e.ms, e.peakMiB, e.statements);
    std::printf("  %-10s start, large workshop  %8.0f ms  peak %6.1f MiB  %5lld statements\n", kind, l.ms, l.peakMiB, l.statements);
    std::printf("  %-10s large vs empty         ratio %5.2fx  goal <= 1.5x: %s   memory %+6.1f MiB  goal <= +20 MB: %s\n", kind,
                ratio, ratio <= 1.5 ? "met" : "NOT MET", grown, grown * 1.048576 <= 20.0 ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString db, serverDb, exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../vanto");
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--db="))) db = a.mid(5);
        else if (a.startsWith(QLatin1String("--server-db="))) serverDb = a.mid(12);
        else if (a.startsWith(QLatin1String("--exe="))) exe = a.mid(6);
        else if (a.startsWith(QLatin1String("--runs="))) runs = std::max(1, a.mid(7).toInt());
    }
    if (db.isEmpty() || !QFile::exists(db) || !QFile::exists(exe)) {
        std::fprintf(stderr, "usage: %s --db=WORKSHOP.sq3 [--exe=VANTO] [--runs=N]\n(bench/run.sh writes the workshop)\n", argv[0]);
        return 2;
    }
    QTemporaryDir tmp;
    if (!tmp.isValid()) return 1;
    // An empty workshop as the program makes it. The large one is used in
    // place: what a start writes (the installation's GUID) it writes once.
    const QString empty = tmp.filePath(QStringLiteral("leer.sq3")), large = QFileInfo(db).absoluteFilePath();
    try {
        TZConnection c;
        c.Protocol = QStringLiteral("sqlite-3");
        c.Database = empty;
        CreateTables(&c, 0);
        c.Connect();
        TZQuery q;
        q.Connection = &c;
        CreateExtraIndexes(q, 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot write the empty workshop: %s\n", e.what());
        return 1;
    }
    const QString home = tmp.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    // A first start on each writes what a start adds once; the runs measured follow.
    const QString emptyIni = WriteIni(tmp.path(), QStringLiteral("leer.ini"), empty);
    const QString largeIni = WriteIni(tmp.path(), QStringLiteral("gross.ini"), large);
    StartOnce(exe, emptyIni, home);
    StartOnce(exe, largeIni, home);
    const TStart e = BestOf(runs, exe, emptyIni, home);
    const TStart l = BestOf(runs, exe, largeIni, home);
    if (!e.ok || !l.ok) return 1;
    std::printf("\nSummary (%s, best of %d starts)\n", qPrintable(db), runs);
    PrintKind("SQLite", e, l);
    if (serverDb.isEmpty()) return 0;
    for (const TBenchKind& k : BenchServerKinds()) {
        QString emptyDb;
        try {
            emptyDb = BenchCreateDatabase(k, QStringLiteral("bench_leer"));
            TZConnection c;
            BenchApply(c, k, emptyDb);
            BenchCreateSchema(c);
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "cannot make the empty %s workshop: %s\n", qPrintable(k.name), ex.what());
            return 1;
        }
        const QString se = WriteServerIni(tmp.path(), QStringLiteral("leer_%1.ini").arg(k.Kind()), k, emptyDb);
        const QString sl = WriteServerIni(tmp.path(), QStringLiteral("gross_%1.ini").arg(k.Kind()), k, serverDb);
        StartOnce(exe, se, home);
        StartOnce(exe, sl, home);
        const TStart es = BestOf(runs, exe, se, home);
        const TStart ls = BestOf(runs, exe, sl, home);
        BenchDropDatabase(k, emptyDb);
        if (!es.ok || !ls.ok) return 1;
        PrintKind(qPrintable(k.name), es, ls);
    }
    return 0;
}
