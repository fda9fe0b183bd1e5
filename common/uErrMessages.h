#pragma once
// Trace stack of running routines and the log call. The stack lives on the GUI
// thread; ErrMsgLog may be called from any thread.
#include "platform/core/Color.h"

#include <QString>

void ErrMsgEnter(const QString& name);
void ErrMsgExit(const QString& pendingText = {});
void ErrMsgStep(const QString& step);
void ErrMsgClear();
void ErrMsgRaise(const QString& text);
// Level 0: list and file, 1: list only, 2: file only.
void ErrMsgLog(const QString& text, int level = 0, TColor color = 0);
void ErrMsgLogDebug(const QString& text, int level = 0, TColor color = 0);

// Enter on construction, exit on normal scope end; during unwinding the name
// stays on the stack so the exception report shows where it passed.
class TTraceGuard {
public:
    explicit TTraceGuard(const QString& name);
    ~TTraceGuard();
    TTraceGuard(const TTraceGuard&) = delete;
    TTraceGuard& operator=(const TTraceGuard&) = delete;
    void SetPendingText(const QString& text) { pending_ = text; }

private:
    int uncaught_;
    QString pending_;
};

#define VANTO_TRACE_CAT2(a, b) a##b
#define VANTO_TRACE_CAT(a, b) VANTO_TRACE_CAT2(a, b)
#define TRACE(name) TTraceGuard VANTO_TRACE_CAT(traceGuard_, __LINE__)(name)
