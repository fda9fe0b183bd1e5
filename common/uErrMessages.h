#pragma once
// Trace stack of running routines and the log call. The stack lives on the GUI
// thread; ErrMsgLog may be called from any thread.
#include "platform/core/Color.h"

#include <QString>
#include <atomic>
#include <memory>
#include <exception>
#include <functional>

// [Debug] Mode: above 1 every enter, exit, step and clear writes a trace line.
extern std::atomic<int> DebugMode;

constexpr TColor clLogError = 0xC0C0FF;
constexpr TColor clLogTrace = 0xFFF0F0;
constexpr TColor clLogWarning = 0xA0FFFF;
constexpr TColor clLogSuccess = 0xA0FFA0;

void ErrMsgEnter(const QString& name, const QString& note = {});
void ErrMsgExit(const QString& note = {});
void ErrMsgStep(const QString& step, const QString& note = {});
void ErrMsgClear();
// Reports an exception that the caller handled itself, with the stack, and
// empties the stack.
void ErrMsgRaise(const QString& text);
void ErrMsgRaise(const std::exception* e, const QString& text);
// The application's exception report: "E: " line with the stack ("En: " lines
// before it when long), then the pending note. EAbort writes nothing.
// `position` is the caller position where one is known.
void ErrMsgException(const std::exception& e, const QString& position = {});
void ErrMsgExceptionText(const QString& message, const QString& position = {});
// Outermost to innermost, "|"-separated; names with blanks, quotes or "|" quoted.
QString ErrMsgStackText();
int ErrMsgStackDepth();
void ErrMsgSetText(const QString& note);

// Level 0: list and file, 1: list only, 2: file only.
void ErrMsgLog(const QString& text, int level = 0, TColor color = 0);
void ErrMsgLogDebug(const QString& text, int level = 0, TColor color = 0);

// The sink gets every log line while installed; without one, lines go to the
// fallback file LogDir + LogFileName. The sink must be callable from any thread.
using TLogProc = std::function<void(const QString& text, int level, TColor color)>;
void ErrMsgSetLogProc(TLogProc sink);
bool ErrMsgHasLogProc();
// Sets the fallback file (folder part and file part) and removes the sink.
void ErrMsgSetLogFile(const QString& path);
// Folder with trailing "/", or empty for the working folder.
QString ErrMsgLogDir();
void ErrMsgSetLogDir(const QString& dir);
QString ErrMsgLogFileName();
// What the main window sets at start: LogDir := "Log/" beside the executable
// (created when missing), LogFileName := "yymmdd <exe name>.log".
void ErrMsgSetupLogDir();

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
// The names handed to TRACE are log names, kept as the log has always read
// them ("TfrmMain.btnLagerManiMClick" for a handler the parts page now owns):
// readers of old logs and the trace stack of an error report find them so.
#define TRACE(name) TTraceGuard VANTO_TRACE_CAT(traceGuard_, __LINE__)(name)

// A trace pair only in debug mode 1: grid cells and field texts run too often for more.
struct TCellTrace {
    explicit TCellTrace(const char* name)
    {
        if (DebugMode == 1) guard = std::make_unique<TTraceGuard>(QString::fromLatin1(name));
    }
    std::unique_ptr<TTraceGuard> guard;
};
