#pragma once
// How a child process ended, in words for a failure message. QProcess calls a
// crash and a kill from outside alike "CrashExit"; the signal tells them apart
// (SIGSEGV or SIGABRT: the program; SIGTERM or SIGKILL: someone else).
#include <QProcess>
#include <QString>
#include <cstring>

inline QString ProcessEndText(const QProcess& p, bool finished)
{
    if (!finished) return QStringLiteral("did not end in time");
    if (p.exitStatus() == QProcess::NormalExit) return QStringLiteral("exit code %1").arg(p.exitCode());
    // On a crash exit QProcess keeps the signal number as the exit code.
    const int sig = p.exitCode();
    return QStringLiteral("ended by signal %1 (%2)").arg(sig).arg(QString::fromLocal8Bit(::strsignal(sig)));
}
