/*
 * Follows log messages through TLogSink to its three outputs: the daily file, the list model and
 * the status line. Messages enter through ErrMsgLog, AddLogMsg or Post and wait in a queue, so the
 * tests call Flush or run the event loop before they look at a result. The fixture gives each test
 * its own sink and folder and takes both down again. File and list lines start with a
 * nine-character time, which the helpers cut off before comparing.
 */
#include "QtPrint.h"
#include "support/TempDir.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "common/uErrMessages_LogSink.h"
#include "platform/db/SqlMonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {
// A sink writing into a temporary "Log" folder, removed afterwards.
class SinkFixture : public ::testing::Test {
protected:
    // The directories are set before the sink exists, so nothing it writes can land outside the
    // temporary folder.
    void SetUp() override
    {
        SetExeDir(dir.Path());
        ErrMsgSetLogDir(dir.Path() + "/Log/");
        sink = std::make_unique<TLogSink>();
        sink->Install();
    }
    // The sink goes first, because removing it still writes queued lines and these need the log
    // directory.
    void TearDown() override
    {
        sink.reset();
        ErrMsgSetLogDir(QString());
        SetExeDir(QString());
    }
    // Returns no lines when the file does not exist, so a check that a text is missing also holds
    // without a file. Each line has to end with a bare line feed; splitting then leaves one empty
    // piece at the end, which is removed.
    QStringList FileLines(const QDate& day = QDate::currentDate())
    {
        QFile f(sink->LogFilePath(day));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray data = f.readAll();
        EXPECT_TRUE(data.isEmpty() || data.endsWith('\n'));
        EXPECT_FALSE(data.contains('\r'));
        QStringList lines = QString::fromUtf8(data).split('\n');
        lines.removeLast();
        for (QString& l : lines) l = l.mid(9);  // without "hh:nn:ss "
        return lines;
    }
    QStringList ListTexts()
    {
        QStringList out;
        for (int i = 0; i < sink->Model()->Count(); ++i) out << sink->Model()->Line(i).mid(9);
        return out;
    }
    TestTempDir dir;
    std::unique_ptr<TLogSink> sink;
};
}  // namespace

TEST_F(SinkFixture, LevelsChooseFileListAndStatus)
{
    sink->SetFileLogging(true);
    struct Case {
        int level;
        bool file, list;
    };
    // Level 0 and negative levels reach both file and list, level 1 just the list, and 2 and above
    // just the file. The status line shows them all.
    const Case cases[] = {{0, true, true}, {1, false, true}, {2, true, false}, {7, true, false}, {-1, true, true}};
    for (const Case& c : cases) {
        const QString text = QStringLiteral("level %1").arg(c.level);
        ErrMsgLog(text, c.level, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(FileLines().contains(text), c.file) << c.level;
        EXPECT_EQ(ListTexts().contains(text), c.list) << c.level;
        EXPECT_EQ(sink->StatusText(), text);
    }
    // without file logging level 2 reaches only the status line
    sink->SetFileLogging(false);
    ErrMsgLog("only status", 2, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(FileLines().contains("only status"));
    EXPECT_FALSE(ListTexts().contains("only status"));
    EXPECT_EQ(sink->StatusText(), "only status");
}

TEST_F(SinkFixture, StatusColourAlwaysBelongsToItsText)
{
    QList<QPair<QString, TColor>> seen;
    // Records text and colour from the same signal, so a colour that arrived with the wrong text
    // would show up.
    QObject::connect(sink.get(), &TLogSink::StatusChanged,
                     [&](const QString& t, TColor c) { seen.append({t, c}); });
    sink->AddLogMsg("E: error", 0, 0xC0C0FF);
    sink->AddLogMsg("to the file only", 2, 0);
    sink->Flush();
    sink->SetPaused(true);
    sink->AddLogMsg("paused warning", 0, 0xA0FFFF);
    // The pause holds back the list alone; the status line still moves on.
    sink->Flush();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], qMakePair(QString("E: error"), TColor(0xC0C0FF)));
    EXPECT_EQ(seen[1], qMakePair(QString("to the file only"), TColor(0)));
    EXPECT_EQ(seen[2], qMakePair(QString("paused warning"), TColor(0xA0FFFF)));
    EXPECT_EQ(ListTexts(), QStringList{"E: error"});  // the pause keeps the list as it was

    // Selecting a line brings back its own colour and shows the whole line, time included.
    sink->SelectLine(0);
    EXPECT_EQ(sink->StatusColor(), 0xC0C0FFu);
    EXPECT_EQ(sink->StatusText(), sink->Model()->Line(0));
}

TEST_F(SinkFixture, ListKeepsTheNewestTenThousandLines)
{
    // One line more than fits: "1" drops out, so row 0 holds "2" and row 9999 holds "10001".
    for (int i = 1; i <= TLogListModel::MaxLines + 1; ++i) sink->AddLogMsg(QString::number(i), 1, 0);
    sink->Flush();
    ASSERT_EQ(sink->Model()->Count(), 10000);
    EXPECT_EQ(sink->Model()->Line(0).mid(9), "2");
    EXPECT_EQ(sink->Model()->Line(9999).mid(9), "10001");
    EXPECT_EQ(sink->Model()->AllText().count('\n'), 10000);
}

TEST_F(SinkFixture, DailyFileFollowsEachMessagesOwnDate)
{
    sink->SetFileLogging(true);
    const QDateTime late(QDate(2025, 12, 31), QTime(23, 59, 59));
    const QDateTime early(QDate(2026, 1, 1), QTime(0, 0, 0));
    // Both messages are written by one Flush but carry their own times, a second apart across
    // midnight. Choosing the file by the clock at writing time would put them together.
    sink->Post({"last of the year", 0, 0, late});
    sink->Post({"first of the year", 0, 0, early});
    sink->Flush();
    EXPECT_EQ(FileLines(late.date()), QStringList{"last of the year"});
    EXPECT_EQ(FileLines(early.date()), QStringList{"first of the year"});
    EXPECT_TRUE(sink->LogFilePath(late.date()).endsWith("/Log/251231 Log.txt"));
}

TEST_F(SinkFixture, QueuedLinesAreWrittenWhenTheSinkIsRemoved)
{
    sink->SetFileLogging(true);
    for (int i = 0; i < 50; ++i) ErrMsgLog(QStringLiteral("pending %1").arg(i));
    // Uninstall has to empty the queue itself, or the last messages before the program ends would
    // be lost.
    sink->Uninstall();  // no event loop ran in between
    EXPECT_EQ(FileLines().size(), 50);
    EXPECT_FALSE(ErrMsgHasLogProc());
}

TEST_F(SinkFixture, FourWriterThreadsLoseNothingAndKeepTheirOrder)
{
    sink->SetFileLogging(true);
    constexpr int kThreads = 4, kLines = 2500;
    std::vector<QThread*> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(QThread::create([t] {
            // Level 2 goes to the file and skips the list. The four threads write 4 * 2500 = 10000
            // lines in total.
            for (int i = 0; i < kLines; ++i) ErrMsgLog(QStringLiteral("T%1 %2").arg(t).arg(i), 2, 0);
        }));
        threads.back()->start();
    }
    for (QThread* th : threads) {
        while (!th->wait(10)) QCoreApplication::processEvents();  // the GUI thread writes meanwhile
        delete th;
    }
    QCoreApplication::processEvents();
    sink->Flush();
    const QStringList lines = FileLines();
    ASSERT_EQ(lines.size(), kThreads * kLines);
    std::map<int, int> next;
    for (const QString& l : lines) {
        const QStringList parts = l.mid(1).split(' ');
        ASSERT_EQ(parts.size(), 2) << l.toStdString();
        const int t = parts[0].toInt(), i = parts[1].toInt();
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines);
}

TEST_F(SinkFixture, LogInFileReplaysTheListAndStartsTheSqlMonitor)
{
    ErrMsgLog("before the setting");
    // The line has to be in the list before the setting changes, since the list is what gets
    // copied into the file.
    QCoreApplication::processEvents();
    sink->ApplyLogInFile(2);
    SqlMonitor::Trace("Execute", "SELECT 1");
    QCoreApplication::processEvents();
    sink->Flush();
    EXPECT_TRUE(sink->FileLogging());
    EXPECT_TRUE(sink->SqlMonitorActive());
    // A separator comes first, then the earlier list lines, then what is logged from now on.
    EXPECT_EQ(FileLines(), (QStringList{"---------", "before the setting", "Activate TZSQLMonitor.",
                                        "SqlMon: Execute: SELECT 1"}));
    // The sink also has to stop the monitor it started. TearDown then resets an empty pointer,
    // which does nothing.
    sink.reset();
    EXPECT_FALSE(SqlMonitor::Active());
}

TEST_F(SinkFixture, ModelColoursMarkErrorAndTraceLines)
{
    struct Case {
        QString line;
        TColor attached, expected;
    };
    // The mark right after the time decides and overrides the attached colour. "Error in x" starts
    // with an E but has no such mark, so it falls back to the attached colour, where 0 means
    // clDefault.
    const Case cases[] = {
        {"12:00:00 E: broken", 0, 0xC0C0FF},
        {"12:00:00 En: A|B|", 0, 0xC0C0FF},
        {"12:00:00 F:  A", 0, 0xFFF0F0},
        {"12:00:00 Fx:   A.1", 0, 0xFFF0F0},
        {"12:00:00 Error in x", 0, clDefault},
        {"12:00:00 Database connected.", 0xA0FFA0, 0xA0FFA0},
    };
    for (const Case& c : cases) EXPECT_EQ(LogLineColor(c.line, c.attached), c.expected) << c.line.toStdString();

    // a list view shows the model's lines and colours
    QListView view;
    view.setModel(sink->Model());
    sink->AddLogMsg("E: shown", 1, 0);
    sink->Flush();
    const QModelIndex idx = sink->Model()->index(0);
    EXPECT_EQ(view.model()->data(idx).toString().mid(9), "E: shown");
    EXPECT_EQ(FromQColor(view.model()->data(idx, Qt::BackgroundRole).value<QColor>()), 0xC0C0FFu);
    EXPECT_EQ(FromQColor(view.model()->data(idx, Qt::ForegroundRole).value<QColor>()), 0u);
}

TEST_F(SinkFixture, ViewFollowsTheEndOrKeepsItsTopLine)
{
    QListView view;
    view.resize(300, 200);
    ShowLogInView(&view, sink.get());
    view.show();
    QScrollBar* sb = view.verticalScrollBar();
    for (int i = 0; i < 100; ++i) sink->AddLogMsg(QStringLiteral("line %1").arg(i), 1, 0);
    // Two rounds, because handling the new lines may itself post events, such as layout and
    // scrolling, that the first round does not reach.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_GT(sb->maximum(), 0);
    EXPECT_EQ(sb->value(), sb->maximum());
    sink->AddLogMsg("one more", 1, 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(sb->value(), sb->maximum());

    // scrolled elsewhere: the same line stays on top while the oldest lines go
    for (int i = 101; i < TLogListModel::MaxLines; ++i) sink->AddLogMsg(QStringLiteral("line %1").arg(i), 1, 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    view.scrollTo(sink->Model()->index(50), QAbstractItemView::PositionAtTop);
    // Remembers the text and not the row: after five new lines the same text sits five rows
    // higher, and the view has to scroll along to keep it on top.
    const QString topLine = sink->Model()->Line(view.indexAt(QPoint(5, 2)).row());
    for (int i = 0; i < 5; ++i) sink->AddLogMsg(QStringLiteral("new %1").arg(i), 1, 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(sink->Model()->Count(), TLogListModel::MaxLines);
    EXPECT_LT(sb->value(), sb->maximum());
    EXPECT_EQ(sink->Model()->Line(view.indexAt(QPoint(5, 2)).row()), topLine);
}
