#pragma once
// The database of a main window on SQLite lost as a server is lost: its
// connection drops and its file cannot be opened again until Back().
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QString>

class TLostDatabase {
public:
    TLostDatabase(TZConnection& windowDb, const QString& file) : db_(windowDb), file_(file) {}
    ~TLostDatabase() { Back(); }
    TLostDatabase(const TLostDatabase&) = delete;
    TLostDatabase& operator=(const TLostDatabase&) = delete;

    void Lose()
    {
        if (lost_) return;
        db_.Handle().close();
        QFile::rename(file_, file_ + QStringLiteral(".away"));
        QDir().mkdir(file_);
        lost_ = true;
    }
    // The file is there again; the window connects on its next use.
    void Back()
    {
        if (!lost_) return;
        lost_ = false;
        QDir().rmdir(file_);
        QFile::rename(file_ + QStringLiteral(".away"), file_);
    }
    bool Lost() const { return lost_; }

private:
    TZConnection& db_;
    QString file_;
    bool lost_ = false;
};
