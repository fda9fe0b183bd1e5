// Trace stack, exception reports and the log entry point with its fallback file.
#include "common/uErrMessages.h"

#include "common/QxUtilK.h"
#include "platform/core/Exceptions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <mutex>
#include <shared_mutex>

std::atomic<int> DebugMode{0};

namespace {

// Each thread keeps its own stack, so a worker that traces cannot corrupt the
// GUI thread's report; the reports of the GUI thread see only its own names.
struct TErrMsgState {
    QStringList stack;  // outermost first
    // Pending remark for the next report. Every enter, exit and step overwrites it, even with
    // empty text, so a stale remark does not outlive its routine.
    QString note;
};
TErrMsgState& State()
{
    thread_local TErrMsgState s;
    return s;
}

// Logging threads hold this lock shared and can run the sink side by side; installing or removing
// a sink takes it exclusively and waits for running calls to end. A sink must therefore not call
// ErrMsgSetLogProc itself.
std::shared_mutex& SinkLock()
{
    static std::shared_mutex m;
    return m;
}
// A static inside a function is built on first use, so logging works even from the initialisers of
// other global objects.
TLogProc& Sink()
{
    static TLogProc s;
    return s;
}

std::mutex& FileLock()
{
    static std::mutex m;
    return m;
}
QString& LogDirRef()
{
    static QString s;
    return s;
}
QString& LogFileNameRef()
{
    static QString s;
    return s;
}

QString Indent(int depth) { return QString(depth * 2, QLatin1Char(' ')); }

void TraceLine(const QString& line)
{
    if (DebugMode.load() > 1) ErrMsgLog(line, 0, clLogTrace);
}

// Override cursors are stacked, so the loop pops them until none is left. The cast fails without a
// GUI application, where there is no cursor to reset.
void ResetCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

// Reading also clears, so a remark is logged with one report only.
QString TakeNote()
{
    QString n = State().note;
    State().note.clear();
    return n;
}

// Exception carries its text as a QString; for other types what() is taken as UTF-8.
QString MessageOf(const std::exception& e)
{
    if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
    return QString::fromUtf8(e.what());
}

// The lock covers opening and writing, so lines from several threads do not mix. An empty file
// name is filled in on first use and then kept, so the name does not change at midnight.
void WriteFallback(const QString& text)
{
    std::lock_guard<std::mutex> lock(FileLock());
    if (LogFileNameRef().isEmpty())
        LogFileNameRef() = QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral(" Log.txt");
    QFile f(LogDirRef() + LogFileNameRef());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;  // never reported: it would log again
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // the log is its owner's
    const QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + text
                         + QLatin1Char('\n');
    f.write(line.toUtf8());
}

}  // namespace

void ErrMsgEnter(const QString& name, const QString& note)
{
    TErrMsgState& s = State();
    // Traced before the name is pushed, and in ErrMsgExit after it is popped, so both lines of a
    // pair have the same indentation.
    TraceLine(QStringLiteral("F:  ") + Indent(int(s.stack.size())) + name);
    s.stack.append(name);
    s.note = note;
}

void ErrMsgExit(const QString& note)
{
    TErrMsgState& s = State();
    s.note = note;
    // Happens when a report or ErrMsgClear emptied the stack while enclosing routines were still
    // running; their later exits find nothing to remove.
    if (s.stack.isEmpty()) {
        TraceLine(QStringLiteral("F:REMOVE"));
        return;
    }
    const QString name = s.stack.takeLast();
    TraceLine(QStringLiteral("F: ") + Indent(int(s.stack.size())) + QLatin1Char('-') + name);
}

void ErrMsgStep(const QString& step, const QString& note)
{
    TErrMsgState& s = State();
    s.note = note;
    if (s.stack.isEmpty()) return;
    TraceLine(QStringLiteral("Fx: ") + Indent(int(s.stack.size())) + step);
    // The step replaces the innermost name instead of adding one. The depth stays the same and a
    // single exit still balances the enter.
    s.stack.last() = step;
}

void ErrMsgClear()
{
    TErrMsgState& s = State();
    s.note.clear();
    if (DebugMode.load() > 1) {
        if (s.stack.isEmpty()) {
            TraceLine(QStringLiteral("F:CLEAR"));
        } else {
            QString line = QStringLiteral("F:CLEAR ");
            for (const QString& n : s.stack) line += n + QLatin1Char('|');
            TraceLine(line);
        }
    }
    s.stack.clear();
}

void ErrMsgSetText(const QString& note) { State().note = note; }

int ErrMsgStackDepth() { return int(State().stack.size()); }

// Inner quotes are doubled: the names Main and a "b" give Main|"a ""b""". An empty name appears as
// a quoted empty string, so it stays visible between the bars.
QString ErrMsgStackText()
{
    QStringList parts;
    for (const QString& n : State().stack) {
        bool quote = n.isEmpty();
        for (QChar c : n)
            if (c.unicode() <= 32 || c == QLatin1Char('"') || c == QLatin1Char('|')) quote = true;
        if (quote) parts << QLatin1Char('"') + QString(n).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        else parts << n;
    }
    return parts.join(QLatin1Char('|'));
}

void ErrMsgRaise(const QString& text) { ErrMsgRaise(nullptr, text); }

void ErrMsgRaise(const std::exception* e, const QString& text)
{
    const QString note = TakeNote();
    TraceLine(QStringLiteral("F:RAISE"));
    TErrMsgState& s = State();
    QString names;
    while (!s.stack.isEmpty()) names = s.stack.takeLast() + QLatin1Char('|') + names;
    if (!names.isEmpty()) names = QStringLiteral(" (") + names.chopped(1) + QLatin1Char(')');
    const QString body = e ? MessageOf(*e) + QLatin1Char(' ') + text : text;
    ErrMsgLog(QStringLiteral("ErrRaise: ") + body + names, 0, clLogError);
    ResetCursor();
    if (!note.isEmpty()) ErrMsgLog(note, 0, clLogError);
}

void ErrMsgExceptionText(const QString& message, const QString& position)
{
    const QString note = TakeNote();
    const QString pos = position.isEmpty() ? QString() : QLatin1Char('(') + position + QLatin1Char(')');
    TErrMsgState& s = State();
    QString names;
    // Inner names that do not fit go first, each "En: " line outer to inner.
    while (!s.stack.isEmpty()) {
        const QString n = s.stack.takeLast();
        // With 200 characters collected, a next name of 60 makes 260, so the 200 go out as their
        // own line and collecting restarts with the 60. The test for empty names keeps a single
        // overlong name from producing a blank line first.
        if (n.length() + names.length() >= 245 && !names.isEmpty()) {
            ErrMsgLog(QStringLiteral("En: ") + names, 0, clLogError);
            names.clear();
        }
        names = n + QLatin1Char('|') + names;
    }
    if (!names.isEmpty()) {
        // The stack and the position share one limit. If they exceed it together, both leave on an
        // "En: " line and the final line carries the message alone.
        if (names.length() + pos.length() >= 245) {
            ErrMsgLog(QStringLiteral("En: ") + names + (pos.isEmpty() ? QString() : QLatin1Char(' ') + pos), 0,
                      clLogError);
            names.clear();
        } else {
            names = QStringLiteral(" (") + names.chopped(1) + QLatin1Char(')');
            if (!pos.isEmpty()) names += QLatin1Char('/') + pos;
        }
    }
    // The message counts too: 200 characters of message and 60 of stack text make 260, so the
    // stack is written first on its own line.
    if (message.length() + names.length() >= 250) {
        ErrMsgLog(QStringLiteral("En: ") + names, 0, clLogError);
        names.clear();
    }
    ErrMsgLog(QStringLiteral("E: ") + message + names, 0, clLogError);
    if (!note.isEmpty()) ErrMsgLog(note, 0, clLogError);
    ResetCursor();
}

void ErrMsgException(const std::exception& e, const QString& position)
{
    // Returns before the stack and the note are emptied; names left there by unwinding stay until
    // ErrMsgClear or a later report takes them.
    if (dynamic_cast<const EAbort*>(&e)) return;  // the silent abort
    ErrMsgExceptionText(MessageOf(e), position);
}

void ErrMsgLog(const QString& text, int level, TColor color)
{
    {
        // Held during the sink call, so the sink cannot be replaced while it runs. The block ends
        // before WriteFallback, which uses its own lock and ignores level and colour.
        std::shared_lock<std::shared_mutex> lock(SinkLock());
        if (Sink()) {
            Sink()(text, level, color);
            return;
        }
    }
    WriteFallback(text);
}

void ErrMsgLogDebug(const QString& text, int level, TColor color)
{
    if (DebugMode.load() != 0) ErrMsgLog(text, level, color);
}

void ErrMsgSetLogProc(TLogProc sink)
{
    std::unique_lock<std::shared_mutex> lock(SinkLock());
    Sink() = std::move(sink);
}

bool ErrMsgHasLogProc()
{
    std::shared_lock<std::shared_mutex> lock(SinkLock());
    return bool(Sink());
}

void ErrMsgSetLogFile(const QString& path)
{
    // Done before the file lock is taken, so the two locks are never nested here. A path
    // "/var/x/a.log" splits into "/var/x/" and "a.log"; without a slash the folder is empty and
    // the whole text is the name.
    ErrMsgSetLogProc({});
    std::lock_guard<std::mutex> lock(FileLock());
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    LogDirRef() = slash < 0 ? QString() : path.left(slash + 1);
    LogFileNameRef() = path.mid(slash + 1);
}

QString ErrMsgLogDir()
{
    std::lock_guard<std::mutex> lock(FileLock());
    return LogDirRef();
}

void ErrMsgSetLogDir(const QString& dir)
{
    std::lock_guard<std::mutex> lock(FileLock());
    // The slash is needed because folder and file name are simply joined. An empty folder stays
    // empty; a slash added there would turn it into the root folder.
    LogDirRef() = dir.isEmpty() || dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QString ErrMsgLogFileName()
{
    std::lock_guard<std::mutex> lock(FileLock());
    return LogFileNameRef();
}

// Sets only the fallback file; an installed sink stays in place and keeps receiving the lines. For
// a program named prog on 31 January 2025 the name is "250131 prog.log".
void ErrMsgSetupLogDir()
{
    const QString dir = ExeDir() + QStringLiteral("/Log");
    QDir().mkpath(dir);
    const QString exe = QFileInfo(ExeFileName()).completeBaseName();
    std::lock_guard<std::mutex> lock(FileLock());
    LogDirRef() = dir + QLatin1Char('/');
    LogFileNameRef() = QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QLatin1Char(' ') + exe
                       + QStringLiteral(".log");
}

TTraceGuard::TTraceGuard(const QString& name) : uncaught_(std::uncaught_exceptions()) { ErrMsgEnter(name); }

TTraceGuard::~TTraceGuard()
{
    // The count is compared with the one at construction, not with zero, so a guard created in a
    // destructor during unwinding still exits normally: 1 at the start and 1 at the end pops the
    // name, while 2 at the end leaves it for the report.
    if (std::uncaught_exceptions() == uncaught_) ErrMsgExit(pending_);
}
