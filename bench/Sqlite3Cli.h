#pragma once
// Runs the sqlite3 tool on a database file with a script on its standard
// input (argument list, no shell) and returns the wall-clock seconds; the
// yardstick the benchmarks compare the program's own statements with.
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <algorithm>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Runs args[0] with the script file on its standard input and its output
// dropped (or written to `output`); the wall-clock seconds. `env` replaces the
// environment when given.
inline double RunScriptProcess(std::vector<std::string> args, const std::string& script, std::vector<std::string>* env = nullptr,
                               const std::string& output = "/dev/null")
{
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (env) {
        for (auto& e : *env) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, script.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_TRUNC, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
    return std::chrono::duration<double>(end - start).count();
}

inline double RunSqlite3Script(const std::string& db, const QString& script, bool readOnly = true,
                               const std::string& output = "/dev/null")
{
    QTemporaryFile f;
    if (!f.open()) throw std::runtime_error("cannot write the sqlite3 script");
    f.write(script.toUtf8());
    f.flush();
    std::vector<std::string> args = {"sqlite3", "-bail", db};
    if (readOnly) args.insert(args.begin() + 1, "-readonly");
    return RunScriptProcess(args, f.fileName().toStdString(), nullptr, output);
}

// Seconds the work script takes beyond the idle one (same length, no work)
// in one repetition of a benchmark: the median of its runs less the median of
// the idle runs, each taken apart, so that the figure is of the same kind as
// the program's (its repetition's mean time), neither a lucky run nor one the
// shared machine slowed. Pairwise differences would pick a pair whose idle run
// the machine slowed. `run` runs one script and returns its seconds.
inline double MedianSeconds(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class Run>
double WorkSeconds(Run run, const QString& work, const QString& idle, int rounds = 5)
{
    std::vector<double> w, i;
    for (int r = 0; r < rounds; ++r) {
        w.push_back(run(work));
        i.push_back(run(idle));
    }
    return std::max(MedianSeconds(w) - MedianSeconds(i), 0.0);
}

inline double Sqlite3WorkSeconds(const std::string& db, const QString& work, const QString& idle, bool readOnly = true,
                                 int rounds = 5)
{
    return WorkSeconds([&](const QString& script) { return RunSqlite3Script(db, script, readOnly); }, work, idle, rounds);
}

// Copies the workshop for a benchmark that writes, and puts the copy on the
// disk before anything is timed: else the first commit's sync writes back the
// whole copy, hundreds of milliseconds that belong to no booking.
inline bool CopyToDisk(const QString& from, const QString& to)
{
    if (!QFile::copy(from, to)) return false;
    QFile f(to);
    return f.open(QIODevice::ReadWrite) && ::fsync(f.handle()) == 0;
}
