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
// dropped; the wall-clock seconds. `env` replaces the environment when given.
inline double RunScriptProcess(std::vector<std::string> args, const std::string& script, std::vector<std::string>* env = nullptr)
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
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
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

inline double RunSqlite3Script(const std::string& db, const QString& script, bool readOnly = true)
{
    QTemporaryFile f;
    if (!f.open()) throw std::runtime_error("cannot write the sqlite3 script");
    f.write(script.toUtf8());
    f.flush();
    std::vector<std::string> args = {"sqlite3", "-bail", db};
    if (readOnly) args.insert(args.begin() + 1, "-readonly");
    return RunScriptProcess(args, f.fileName().toStdString());
}

// Seconds the work script takes beyond the idle one (same length, no work):
// the fastest run of each, taken apart. The fastest of pairwise differences
// would pick a pair whose idle run the shared machine slowed, and so report
// too little for the tool. `run` runs one script and returns its seconds.
template <class Run>
double FastestWorkSeconds(Run run, const QString& work, const QString& idle, int rounds = 5)
{
    double w = 1e9, i = 1e9;
    for (int r = 0; r < rounds; ++r) {
        w = std::min(w, run(work));
        i = std::min(i, run(idle));
    }
    return std::max(w - i, 0.0);
}

inline double Sqlite3WorkSeconds(const std::string& db, const QString& work, const QString& idle, bool readOnly = true,
                                 int rounds = 5)
{
    return FastestWorkSeconds([&](const QString& script) { return RunSqlite3Script(db, script, readOnly); }, work, idle, rounds);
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
