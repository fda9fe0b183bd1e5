// Minimal trace stack and log; the full sink, log file and debug list replace it.
#include "common/uErrMessages.h"

#include <QStringList>
#include <cstdio>
#include <exception>

namespace {
QStringList& Stack()
{
    static QStringList s;
    return s;
}
}  // namespace

void ErrMsgEnter(const QString& name) { Stack().append(name); }
void ErrMsgExit(const QString&) { if (!Stack().isEmpty()) Stack().removeLast(); }
void ErrMsgStep(const QString&) {}
void ErrMsgClear() { Stack().clear(); }
void ErrMsgRaise(const QString& text) { ErrMsgLog(QStringLiteral("ErrRaise: ") + text); }
void ErrMsgLog(const QString& text, int, TColor) { std::fprintf(stderr, "%s\n", qPrintable(text)); }
void ErrMsgLogDebug(const QString&, int, TColor) {}

TTraceGuard::TTraceGuard(const QString& name) : uncaught_(std::uncaught_exceptions()) { ErrMsgEnter(name); }
TTraceGuard::~TTraceGuard()
{
    if (std::uncaught_exceptions() == uncaught_) ErrMsgExit(pending_);
}
