/*
 * Formats traced statements with their time, category and parameters for one process-wide hook;
 * the count of sent statements is a separate global that Trace does not touch.
 */
#include "platform/db/SqlMonitor.h"

#include <QDateTime>
#include <QStringList>

namespace {
SqlMonitor::Hook& TheHook()
{
    static SqlMonitor::Hook hook;
    return hook;
}
quint64 gSent = 0;
}  // namespace

void SqlMonitor::CountSent() { ++gSent; }

quint64 SqlMonitor::Sent() { return gSent; }

void SqlMonitor::SetHook(Hook hook) { TheHook() = std::move(hook); }

bool SqlMonitor::Active() { return bool(TheHook()); }

void SqlMonitor::Trace(const QString& category, const QString& sql, const QStringList& paramTexts)
{
    const Hook& hook = TheHook();
    if (!hook) return;
    QString text = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // The replacement works on a copy of the statement: "a\nb" shows up as "a b".
    text += QLatin1Char(' ') + category + QStringLiteral(": ") + QString(sql).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!paramTexts.isEmpty()) text += QStringLiteral(" [") + paramTexts.join(QStringLiteral(", ")) + QLatin1Char(']');
    hook(text);
}
