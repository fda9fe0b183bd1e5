#pragma once
// Sees every statement the dataset layer runs. Texts start with a 19-character
// time stamp and a blank. Parameter values of secret fields never appear.
#include <QString>
#include <functional>

namespace SqlMonitor {
using Hook = std::function<void(const QString& text)>;
void SetHook(Hook hook);  // empty hook: monitor off
bool Active();
// Called by the layer: category such as "Execute", "Open", "Post".
void Trace(const QString& category, const QString& sql, const QStringList& paramTexts = {});
// Statements sent to the database since the start (on a server each is a
// round trip); the layer counts them whether or not a hook is set.
void CountSent();
quint64 Sent();
}  // namespace SqlMonitor
