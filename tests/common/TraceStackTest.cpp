/*
 * Checks the stack of routine names that error reports quote, and the log those reports go to. The
 * tests push names with ErrMsgEnter or a TRACE guard, then raise, report or clear, and compare the
 * lines a LogCapture collected. Reports and clears empty the calling thread's stack; an exception
 * leaves the names in place until then, so a handler can still read them. DebugMode, the log sink
 * and the log file are state shared between calls, so the order of steps matters when a test sets
 * them.
 */
#include "QtPrint.h"
#include "LogCapture.h"
#include "support/TempDir.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "platform/core/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace {
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(TraceStack, DebugModeTwoWritesIndentedTraceLines)
{
    LogCapture log;
    DebugMode = 2;
    ErrMsgEnter("A");
    ErrMsgEnter("B");
    ErrMsgStep("B.3");
    ErrMsgExit();
    ErrMsgExit();
    // Each level indents by two more spaces. ErrMsgStep replaces the top name instead of pushing,
    // so the first exit reports -B.3, not -B, and two exits empty the stack.
    EXPECT_EQ(log.Lines(), (QStringList{"F:  A", "F:    B", "Fx:     B.3", "F:   -B.3", "F: -A"}));
    for (TColor c : log.Colors()) EXPECT_EQ(c, 0xFFF0F0u);
    EXPECT_EQ(ErrMsgStackDepth(), 0);
}

TEST(TraceStack, ExitAndClearOnEmptyOrFullStack)
{
    struct Case {
        int debug;
        QStringList stack;
        bool clear;  // else exit
        QStringList expected;
    };
    const Case cases[] = {
        {2, {}, false, {"F:REMOVE"}},
        {1, {}, false, {}},
        {2, {"A", "B"}, true, {"F:CLEAR A|B|"}},
        {2, {}, true, {"F:CLEAR"}},
        {1, {"A", "B"}, true, {}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        for (const QString& n : c.stack) ErrMsgEnter(n);
        // Set after the pushes: in mode 2 each ErrMsgEnter would write its own trace line, which
        // the expected lists do not hold.
        DebugMode = c.debug;
        if (c.clear) ErrMsgClear();
        else ErrMsgExit();
        EXPECT_EQ(log.Lines(), c.expected) << c.debug << c.stack.join(',').toStdString();
        EXPECT_EQ(ErrMsgStackDepth(), 0);
    }
}

TEST(TraceStack, ExceptionReportSplitsLongStacksAndMessages)
{
    const QString n1(100, 'a'), n2(100, 'b'), n3(100, 'c');
    const QString longMsg(250, 'm');
    struct Case {
        QStringList stack;
        QString message, position;
        QStringList expected;
    };
    // With an empty stack the position is left out as well, so only the message remains. Three
    // names of 100 characters do not share one line with the message, nor does a 250-character
    // message with the name A; the part split off comes first, marked En.
    const Case cases[] = {
        {{}, "boom", "src.cpp:10", {"E: boom"}},
        {{"A", "B"}, "boom", "", {"E: boom (A|B)"}},
        {{"A", "B"}, "boom", "P", {"E: boom (A|B)/(P)"}},
        // inner names go to "En: " lines, the outermost stay on the "E: " line
        {{n1, n2, n3}, "boom", "", {"En: " + n2 + "|" + n3 + "|", "E: boom (" + n1 + ")"}},
        {{"A"}, longMsg, "", {"En:  (A)", "E: " + longMsg}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        for (const QString& n : c.stack) ErrMsgEnter(n);
        ErrMsgExceptionText(c.message, c.position);
        EXPECT_EQ(log.Lines(), c.expected);
        EXPECT_EQ(ErrMsgStackDepth(), 0);
        for (TColor col : log.Colors()) EXPECT_EQ(col, 0xC0C0FFu);
    }
}

TEST(TraceStack, PendingNoteFollowsTheReportAndAbortIsSilent)
{
    LogCapture log;
    ErrMsgEnter("A");
    ErrMsgSetText("while saving");
    ErrMsgException(Exception("bad"));
    EXPECT_EQ(log.Lines(), (QStringList{"E: bad (A)", "while saving"}));

    log.Reset();
    ErrMsgException(EAbort());
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST(TraceStack, RaiseReportsTheStackOnOneLine)
{
    {
        LogCapture log;
        ErrMsgEnter("A");
        ErrMsgEnter("B");
        ErrMsgRaise("");
        EXPECT_EQ(log.Lines(), QStringList{"ErrRaise:  (A|B)"});
        EXPECT_EQ(ErrMsgStackDepth(), 0);
    }
    {
        LogCapture log;
        DebugMode = 2;
        ErrMsgEnter("A");
        // Drops the trace line that entering A wrote in mode 2, leaving just the lines of the
        // raise.
        log.Reset();
        const Exception e("disk full");
        ErrMsgRaise(&e, "qBauteil");
        EXPECT_EQ(log.Lines(), (QStringList{"F:RAISE", "ErrRaise: disk full qBauteil (A)"}));
    }
}

TEST(TraceStack, StackTextQuotesLikeADelimitedList)
{
    LogCapture log;
    for (const char* n : {"A", "b c", "x|y", "q\""}) ErrMsgEnter(n);
    // A name holding a space, the separator or a quote is put in quotes, and a quote inside it is
    // doubled, so q" becomes "q""".
    EXPECT_EQ(ErrMsgStackText(), QString(R"(A|"b c"|"x|y"|"q""")"));
    EXPECT_EQ(ErrMsgStackDepth(), 4);  // reading leaves the stack alone
}

namespace {
void Inner()
{
    TRACE("Inner");
    throw Exception("kaputt");
}
void Outer()
{
    TRACE("Outer");
    Inner();
}
void Quiet()
{
    TRACE("Quiet");
}
}  // namespace

TEST(TraceStack, GuardKeepsNamesWhileAnExceptionUnwinds)
{
    LogCapture log;
    Quiet();
    EXPECT_EQ(ErrMsgStackDepth(), 0);
    try {
        Outer();
    } catch (const Exception&) {
        EXPECT_EQ(ErrMsgStackText(), "Outer|Inner");
    }
    // The guards left both names on the stack because unwinding destroyed them, unlike the one in
    // Quiet, which removed its name on return. They are cleared by hand here.
    ErrMsgClear();
}

TEST(TraceStack, WorkerThreadsKeepTheirOwnStack)
{
    LogCapture log;
    ErrMsgEnter("Gui");
    QThread* t = QThread::create([] {
        ErrMsgEnter("Worker");
        ErrMsgClear();
    });
    t->start();
    // The stack is read after the worker has ended; were it shared, the worker's clear would have
    // removed Gui. Deleting the thread object also requires that the thread has finished.
    t->wait();
    delete t;
    EXPECT_EQ(ErrMsgStackText(), "Gui");
}

TEST(FallbackLog, LinesEndWithLineFeedInTheConfiguredFile)
{
    TestTempDir dir;
    ErrMsgSetLogProc([](const QString&, int, TColor) {});
    ErrMsgSetLogFile(dir.File("x.log"));  // also removes the sink
    EXPECT_FALSE(ErrMsgHasLogProc());
    ErrMsgLog("first");
    ErrMsgLog("zweite Zeile \xC3\xA4");
    const QByteArray data = ReadAll(dir.File("x.log"));
    const QRegularExpression re(R"(^\d\d:\d\d:\d\d first\n\d\d:\d\d:\d\d zweite Zeile ä\n$)");
    EXPECT_TRUE(re.match(QString::fromUtf8(data)).hasMatch()) << data.toStdString();
    EXPECT_FALSE(data.contains('\r'));
}

TEST(FallbackLog, EmptyFileNameBecomesTheDateAndStays)
{
    TestTempDir dir;
    ErrMsgSetLogFile(dir.Path() + "/");
    ErrMsgLog("x");
    const QString name = ErrMsgLogFileName();
    EXPECT_TRUE(QRegularExpression(R"(^\d{6} Log\.txt$)").match(name).hasMatch()) << name.toStdString();
    EXPECT_TRUE(QFile::exists(dir.File(name)));
    ErrMsgLog("y");
    // The name made up for the first line is kept for the second, so both go to one file.
    EXPECT_EQ(ErrMsgLogFileName(), name);
    ErrMsgSetLogFile(QString());
}

// The slot's exception passes through Qt's event delivery to the
// application's notify; the report holds the routines and the loop goes on.
TEST(TraceStack, ExceptionOutOfAQtSlotIsReportedAndTheLoopContinues)
{
    QProcess p;
    p.start(QStringLiteral(VANTO_TRACE_APP), QStringList());
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    // depth=0 after the first report shows that reporting emptied the stack; otherwise the second
    // report would list the routines twice.
    EXPECT_EQ(lines, (QStringList{"E: Kaputt (TfrmMain.btnLagerClick|DoWork)", "alive depth=0",
                                  "E: second (TfrmMain.btnLagerClick|DoWork)", "done"}))
        << out.toStdString();
}

TEST(FallbackLog, StartUpPutsTheFilesIntoLogBesideTheExecutable)
{
    TestTempDir dir;
    SetExeDir(dir.Path());
    ErrMsgSetupLogDir();
    EXPECT_EQ(ErrMsgLogDir(), dir.Path() + "/Log/");
    EXPECT_TRUE(QFileInfo(dir.Path() + "/Log").isDir());
    EXPECT_TRUE(QRegularExpression(R"(^\d{6} test_common\.log$)").match(ErrMsgLogFileName()).hasMatch())
        << ErrMsgLogFileName().toStdString();
    ErrMsgSetLogFile(QString());
    SetExeDir(QString());
}
