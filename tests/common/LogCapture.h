/*
 * Puts a log procedure in place that stores text and colour at the same index of two lists. One
 * mutex guards both, as messages may come from other threads, and readers get copies.
 */
#pragma once
// Collects every ErrMsgLog line while alive; leaves the trace unit clean.
#include "common/uErrMessages.h"

#include <QStringList>
#include <mutex>

class LogCapture {
public:
    LogCapture()
    {
        ErrMsgClear();
        ErrMsgSetLogProc([this](const QString& text, int, TColor color) {
            std::lock_guard<std::mutex> lock(m_);
            lines_ << text;
            colors_ << color;
        });
    }
    // The procedure holds this object's address, so it is removed before the lists and the mutex
    // are destroyed.
    ~LogCapture()
    {
        ErrMsgSetLogProc({});
        ErrMsgClear();
        DebugMode = 0;
    }
    QStringList Lines()
    {
        std::lock_guard<std::mutex> lock(m_);
        return lines_;
    }
    QList<TColor> Colors()
    {
        std::lock_guard<std::mutex> lock(m_);
        return colors_;
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_);
        lines_.clear();
        colors_.clear();
    }

private:
    std::mutex m_;
    QStringList lines_;
    QList<TColor> colors_;
};
