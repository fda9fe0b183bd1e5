// The program's start on an empty workshop and on the large one
// (bench/gen_workshop.cpp): the time from launch to "Database connected." in
// its log and the peak memory up to then, each the best of a few runs.
//   vanto_startup_bench --db=WORKSHOP.sq3 [--runs=N]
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
        if (!best.ok || r.ms < best.ms) best = TStart{true, r.ms, best.ok ? std::min(best.peakMiB, r.peakMiB) : r.peakMiB};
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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString db, exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../vanto");
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--db="))) db = a.mid(5);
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
    const double ratio = l.ms / e.ms, grown = l.peakMiB - e.peakMiB;
    std::printf("\nSummary (%s, best of %d starts)\n", qPrintable(db), runs);
    std::printf("  start, empty workshop       %8.0f ms  peak %6.1f MiB\n", e.ms, e.peakMiB);
    std::printf("  start, large workshop       %8.0f ms  peak %6.1f MiB\n", l.ms, l.peakMiB);
    std::printf("  large vs empty              ratio %5.2fx  goal <= 1.5x: %s   memory %+6.1f MiB  goal <= +20 MB: %s\n", ratio,
                ratio <= 1.5 ? "met" : "NOT MET", grown, grown * 1.048576 <= 20.0 ? "met" : "NOT MET");
    return 0;
}
