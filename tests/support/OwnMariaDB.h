#pragma once
// A MariaDB of one test's own, started through scripts/test-servers.sh, so
// that stopping or restarting it disturbs no other test. Stopped at the end.
#include "support/TestServers.h"
#include "support/WaitUntil.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

class TOwnMariaDB {
public:
    TOwnMariaDB()
    {
        QProcess script;
        script.start(QStringLiteral("bash"), {Script(), QStringLiteral("start"), QStringLiteral("mariadb")});
        if (!script.waitForFinished(120000) || script.exitCode() != 0) {
            error_ = QString::fromLocal8Bit(script.readAllStandardError());
            return;
        }
        QMap<QString, QString> env;
        for (const QString& line : QString::fromLocal8Bit(script.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QString l = line.trimmed();
            if (!l.startsWith(QLatin1String("export "))) continue;
            const int eq = int(l.indexOf(QLatin1Char('=')));
            env[l.mid(7, eq - 7)] = l.mid(eq + 1).remove(QLatin1Char('\''));
        }
        folder_ = env.value(QStringLiteral("VANTO_TEST_SERVERS_DIR"));
        params_.protocol = QStringLiteral("MariaDB-10");
        params_.host = QStringLiteral("127.0.0.1");
        params_.port = env.value(QStringLiteral("VANTO_TEST_MYSQL_PORT")).toInt();
        params_.user = env.value(QStringLiteral("VANTO_TEST_MYSQL_USER"));
        params_.password = env.value(QStringLiteral("VANTO_TEST_MYSQL_PASSWORD"));
        params_.database = env.value(QStringLiteral("VANTO_TEST_MYSQL_DB"));
        if (folder_.isEmpty()) error_ = QStringLiteral("test-servers.sh named no folder");
    }
    ~TOwnMariaDB()
    {
        if (!folder_.isEmpty()) QProcess::execute(QStringLiteral("bash"), {Script(), QStringLiteral("stop"), folder_});
    }
    TOwnMariaDB(const TOwnMariaDB&) = delete;
    TOwnMariaDB& operator=(const TOwnMariaDB&) = delete;

    // Empty when the server runs, else why not.
    const QString& Error() const { return error_; }
    const ServerParams& Params() const { return params_; }
    const QString& Folder() const { return folder_; }

    // Stops the server and starts it again on its port; the caller's event
    // loop runs meanwhile. Empty when it is back, else why not.
    QString Restart()
    {
        QProcess restart;
        restart.start(QStringLiteral("bash"), {Script(), QStringLiteral("restart-mariadb"), folder_});
        if (!WaitUntil([&] { return restart.state() == QProcess::NotRunning; }, 120000)) return QStringLiteral("restart timed out");
        return restart.exitCode() == 0 ? QString() : QString::fromLocal8Bit(restart.readAllStandardError());
    }

private:
    static QString Script() { return QStringLiteral(VANTO_SOURCE_DIR "/scripts/test-servers.sh"); }
    QString error_, folder_;
    ServerParams params_;
};
