#pragma once
// The log sink of the main window: lines from any thread are queued and
// written on the GUI thread into the daily log file, the debug list and the
// status line. The main window owns one and shows its model and status line.
#include "platform/core/Color.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVector>
#include <deque>
#include <mutex>

class QListView;

struct TLogMsgData {
    QString text;  // without time
    int level = 0;  // 0 file and list, 1 list only, 2 file only
    TColor color = 0;  // 0: none
    QDateTime stamp;  // when the call was made
};

// Colour a debug-list line is drawn in when it has no colour of its own:
// "E: "/"En: " lines light red, trace lines "F..." pale blue, else clDefault.
TColor LogLineColor(const QString& line, TColor attached);

// The debug list: at most MaxLines lines, the oldest dropped first.
class TLogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int MaxLines = 10000;
    enum Roles { ColorRole = Qt::UserRole + 1 };  // the attached TColor, 0 for none

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void AddLine(const QString& line, TColor color);
    void Clear();
    int Count() const { return int(lines_.size()); }
    QString Line(int i) const { return lines_.at(i).text; }
    TColor Color(int i) const { return lines_.at(i).color; }
    QString AllText() const;  // every line followed by a line feed

private:
    struct Line_ {
        QString text;
        TColor color;
    };
    std::deque<Line_> lines_;
};

class TLogSink : public QObject {
    Q_OBJECT
public:
    explicit TLogSink(QObject* parent = nullptr);
    ~TLogSink() override;  // removes itself and writes what is still queued

    void Install();  // becomes the sink of ErrMsgLog
    void Uninstall();  // stops taking lines, then writes the queued ones

    // Any thread: stamps the time and queues; returns at once.
    void AddLogMsg(const QString& text, int level, TColor color);
    void Post(TLogMsgData msg);  // queues a message as it is (level clamped)
    // GUI thread: writes everything queued now, in call order.
    void Flush();

    bool FileLogging() const { return fileLogging_; }
    void SetFileLogging(bool on) { fileLogging_ = on; }
    // The start-up switch [Programm] LogInFile: on for non-zero values; lines
    // already in the list are logged again to the file; 2 or more also
    // activates the SQL monitor whose lines come as "SqlMon: ".
    void ApplyLogInFile(int value);
    bool SqlMonitorActive() const { return monitorOn_; }

    bool Paused() const { return paused_; }
    void SetPaused(bool on) { paused_ = on; }

    TLogListModel* Model() { return &model_; }
    // The status line: the newest message with its own colour (0 = default).
    QString StatusText() const { return statusText_; }
    TColor StatusColor() const { return statusColor_; }
    // A click on a list line: the status line shows it with its colour.
    void SelectLine(int row);

    // Folder of the daily files: the trace unit's LogDir when set, else "Log/"
    // beside the executable.
    QString LogFilePath(const QDate& day) const;

signals:
    void StatusChanged(const QString& text, TColor color);

private:
    void DoLogMsg(const TLogMsgData& msg);
    void SqlMonTrace(const QString& text);

    std::mutex queueLock_;
    std::deque<TLogMsgData> queue_;
    bool flushPosted_ = false;

    TLogListModel model_;
    bool fileLogging_ = false;
    bool paused_ = false;
    bool installed_ = false;
    bool monitorOn_ = false;
    QString statusText_;
    TColor statusColor_ = 0;
};

// Shows the sink's list in a view: a view at the end follows new lines, a
// view scrolled elsewhere keeps its top line while old lines are dropped.
void ShowLogInView(QListView* view, TLogSink* sink);
