/*
 * Isolates a shell test from the user's own environment and gathers what the program logs. One
 * class redirects HOME and the program's globals in its constructor and undoes this in its
 * destructor; the other hooks the log procedure. Both work on state of the whole process, so two
 * objects of the same class must not overlap.
 */
#pragma once
// A temporary program folder for the shell tests: executable path, HOME and
// the folder of the layout and log files point into it.
#include "app/Globals.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <functional>
#include <mutex>

class TShellTestDir {
public:
    TShellTestDir()
    {
        // Must be read before HOME is overwritten below, as the destructor writes these bytes
        // back.
        oldHome_ = qgetenv("HOME");
        QDir().mkpath(Home());
        qputenv("HOME", Home().toUtf8());
        SetExeDir(tmp_.Path());
        ExeFileName_ = tmp_.File(QStringLiteral("vanto"));
        ProgramArgs.clear();
        BatchMode = false;
        Settings = TStartSettings();
    }
    ~TShellTestDir()
    {
        qputenv("HOME", oldHome_);
        SetExeDir(QString());
        ExeFileName_.clear();
        ProgramArgs.clear();
        ErrMsgSetLogProc(nullptr);
    }
    QString Path() const { return tmp_.Path(); }
    QString File(const QString& name) const { return tmp_.File(name); }
    QString Home() const { return tmp_.File(QStringLiteral("home")); }
    QString Ini() const { return File(QStringLiteral("vanto.ini")); }
    static void Write(const QString& path, const QByteArray& bytes) { WriteTestFile(path, bytes); }
    static QByteArray Read(const QString& path) { return ReadTestFile(path); }

private:
    TestTempDir tmp_;
    QByteArray oldHome_;
};

// Collects the log lines written through ErrMsgLog while it lives.
class TLogLines {
public:
    TLogLines()
    {
        ErrMsgSetLogProc([this](const QString& text, int, TColor) {
            std::lock_guard<std::mutex> l(m_);
            lines_ << text;
        });
    }
    // The hook captures this, so it has to be unset before the members it writes to are destroyed.
    ~TLogLines() { ErrMsgSetLogProc(nullptr); }
    QStringList Lines()
    {
        std::lock_guard<std::mutex> l(m_);
        return lines_;
    }
    bool Has(const QString& part)
    {
        // Lines() returns a copy made under the lock, so the search itself doesn't hold up a
        // thread that is logging.
        for (const QString& l : Lines())
            if (l.contains(part)) return true;
        return false;
    }

private:
    std::mutex m_;
    QStringList lines_;
};
