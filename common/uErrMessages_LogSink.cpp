/*
 * Carries log messages from any thread to a daily file, a bounded list model and a status line.
 * AddLogMsg stamps a message and Post queues it under a mutex, posting a Flush to the sink's own
 * thread unless one is already marked as posted. Flush takes the queue in batches, writes the file
 * itself and hands each message to DoLogMsg for the list and the status. The mutex covers just the
 * queue and its flag; the other members have no lock and belong to the sink's thread.
 */
#include "common/uErrMessages_LogSink.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "common/uscaledpi.h"
#include "platform/db/SqlMonitor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QScrollBar>
#include <QMetaObject>
#include <algorithm>

TColor LogLineColor(const QString& line, TColor attached)
{
    if (attached != 0) return attached;
    // The lead must first occur at index 8 and ": " must start at 10 or 11. "12:30:05 E: full" and
    // "12:30:05 En: full" therefore count as errors, while "12:30:05 End: full" has its colon at
    // 12 and gets clDefault.
    auto marked = [&](QLatin1String lead) {
        if (line.indexOf(lead) != 8) return false;  // the blank after "hh:nn:ss"
        const int colon = line.indexOf(QLatin1String(": "), 10);
        return colon == 10 || colon == 11;
    };
    if (marked(QLatin1String(" E"))) return clLogError;
    if (marked(QLatin1String(" F"))) return clLogTrace;
    return clDefault;
}

int TLogListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant TLogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count()) return {};
    const Line_& l = lines_.at(size_t(index.row()));
    switch (role) {
    case Qt::DisplayRole: return l.text;
    case ColorRole: return QVariant::fromValue(uint(l.color));
    case Qt::BackgroundRole: {
        const TColor c = LogLineColor(l.text, l.color);
        return c == clDefault ? QVariant() : QVariant(ToQColor(c));
    }
    case Qt::ForegroundRole: {
        const TColor c = LogLineColor(l.text, l.color);
        return c == clDefault ? QVariant() : QVariant(ToQColor(ReadableTextColor(c)));
    }
    default: return {};
    }
}

void TLogListModel::AddLine(const QString& line, TColor color)
{
    const int n = Count();
    beginInsertRows({}, n, n);
    lines_.push_back({line, color});
    endInsertRows();
    while (Count() > MaxLines) {
        beginRemoveRows({}, 0, 0);
        lines_.pop_front();
        endRemoveRows();
    }
}

void TLogListModel::Clear()
{
    beginResetModel();
    lines_.clear();
    endResetModel();
}

QString TLogListModel::AllText() const
{
    QString out;
    for (const Line_& l : lines_) out += l.text + QLatin1Char('\n');
    return out;
}

TLogSink::TLogSink(QObject* parent) : QObject(parent) {}

TLogSink::~TLogSink()
{
    // Both hooks capture a plain this pointer, so they are cleared while the members still exist.
    // Uninstall clears its hook first and then flushes.
    Uninstall();
    if (monitorOn_) SqlMonitor::SetHook({});
}

void TLogSink::Install()
{
    ErrMsgSetLogProc([this](const QString& text, int level, TColor color) { AddLogMsg(text, level, color); });
    installed_ = true;
}

void TLogSink::Uninstall()
{
    if (installed_) {
        ErrMsgSetLogProc({});
        installed_ = false;
    }
    Flush();
}

void TLogSink::AddLogMsg(const QString& text, int level, TColor color)
{
    Post({text, level, color, QDateTime::currentDateTime()});
}

void TLogSink::Post(TLogMsgData msg)
{
    msg.level = std::clamp(msg.level, 0, 2);
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        queue_.push_back(std::move(msg));
        // The first message of a burst wakes the sink; the following ones are just appended until
        // Flush clears the flag under the same lock.
        if (!flushPosted_) flushPosted_ = wake = true;
    }
    if (wake) QMetaObject::invokeMethod(this, [this] { Flush(); }, Qt::QueuedConnection);
}

void TLogSink::Flush()
{
    // Swapping keeps the lock short: other threads can post during file writes, and a
    // StatusChanged slot may log without a deadlock. The flag falls together with the swap, so a
    // later message posts a new Flush, which simply finds an empty queue if this loop has already
    // taken that message.
    for (;;) {
        std::deque<TLogMsgData> batch;
        {
            std::lock_guard<std::mutex> lock(queueLock_);
            batch.swap(queue_);
            flushPosted_ = false;
        }
        if (batch.empty()) return;
        QFile file;
        for (const TLogMsgData& m : batch) {
            const QString line = m.stamp.time().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + m.text;
            if (fileLogging_ && m.level != 1) {
                // The day comes from the message, so a run past midnight starts a new file.
                const QString path = LogFilePath(m.stamp.date());
                if (file.fileName() != path || !file.isOpen()) {
                    file.close();
                    QDir().mkpath(QFileInfo(path).absolutePath());
                    file.setFileName(path);
                    // After a failed open the next message tries again. The file object is local
                    // to the batch, so it is closed before the next batch starts.
                    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) file.setFileName(QString());
                    else file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // the log is its owner's
                }
                if (file.isOpen()) file.write((line + QLatin1Char('\n')).toUtf8());  // failures stay silent
            }
            DoLogMsg(TLogMsgData{line, m.level, m.color, m.stamp});
        }
    }
}

void TLogSink::DoLogMsg(const TLogMsgData& msg)
{
    if (!paused_ && msg.level != 2) model_.AddLine(msg.text, msg.color);
    // Text and colour change together, whatever the level or the pause box.
    const int blank = msg.text.indexOf(QLatin1Char(' '));
    statusText_ = msg.text.mid(blank + 1);
    statusColor_ = msg.color;
    emit StatusChanged(statusText_, statusColor_);
}

void TLogSink::SelectLine(int row)
{
    if (row < 0 || row >= model_.Count()) return;
    statusText_ = model_.Line(row);
    statusColor_ = model_.Color(row);
    emit StatusChanged(statusText_, statusColor_);
}

QString TLogSink::LogFilePath(const QDate& day) const
{
    QString dir = ErrMsgLogDir();
    if (dir.isEmpty()) dir = ExeDir() + QStringLiteral("/Log/");
    return dir + day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(" Log.txt");
}

void TLogSink::ApplyLogInFile(int value)
{
    // Switching off, or on while already on, just sets the flag. The list is copied and the
    // monitor hooked only on the step from off to on.
    if (value == 0 || fileLogging_) {
        fileLogging_ = value != 0;
        return;
    }
    fileLogging_ = true;
    AddLogMsg(QStringLiteral("---------"), 2, 0);
    // Lines logged before the setting was known reach the file too.
    for (int i = 0; i < model_.Count(); ++i) {
        const QString l = model_.Line(i);
        // Level 2 keeps the repeated line out of the list it was read from. Its old time is cut
        // off because Flush puts the time of this call in front.
        AddLogMsg(l.mid(l.indexOf(QLatin1Char(' ')) + 1), 2, 0);
    }
    if (value >= 2) {
        SqlMonitor::SetHook([this](const QString& text) { SqlMonTrace(text); });
        monitorOn_ = true;
        AddLogMsg(QStringLiteral("Activate TZSQLMonitor."), 0, 0);
    }
}

void TLogSink::SqlMonTrace(const QString& text)
{
    // The monitor's text starts with "yyyy-mm-dd hh:mm:ss ".
    ErrMsgLog(QStringLiteral("SqlMon: ") + text.mid(20), 0, 0);
}

void ShowLogInView(QListView* view, TLogSink* sink)
{
    TLogListModel* model = sink->Model();
    view->setModel(model);
    view->setUniformItemSizes(true);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    struct Follow {
        bool atEnd = true;
        int top = 0;  // first visible line
        bool pending = false;  // lines arrived, the view is placed afterwards
    };
    auto st = std::make_shared<Follow>();
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, view, [view, st] {
        // The position is taken before the first insertion of a burst. Until the queued placement
        // has run, the scroll bar does not show where the view will end up, so later insertions
        // must not overwrite it.
        if (st->pending) return;
        const QScrollBar* sb = view->verticalScrollBar();
        st->atEnd = sb->value() >= sb->maximum();
        st->top = sb->value();
    });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, [st](const QModelIndex&, int first, int last) {
        // Scrolling per item makes the bar value a row number: when row 0 is dropped, top 120
        // becomes 119 and still means the same line.
        if (first == 0) st->top = std::max(0, st->top - (last + 1));
    });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, [view, model, st] {
        if (st->pending) return;
        st->pending = true;
        QMetaObject::invokeMethod(view, [view, model, st] {
            st->pending = false;
            if (st->atEnd) view->scrollToBottom();
            else view->scrollTo(model->index(st->top), QAbstractItemView::PositionAtTop);
        }, Qt::QueuedConnection);
    });
}
