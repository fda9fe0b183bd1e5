#pragma once
// A socat pty pair: the program opens one end as its serial port, the test
// plays the device on the other end, byte for byte.
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

class TPtyPair {
public:
    TPtyPair()
    {
        program_ = dir_.File("vanto-port");
        device_ = dir_.File("device-port");
        socat_.start("socat", {"-d", "pty,raw,echo=0,link=" + program_, "pty,raw,echo=0,link=" + device_});
        EXPECT_TRUE(socat_.waitForStarted(5000));
        EXPECT_TRUE(WaitUntil([&] { return QFileInfo::exists(program_) && QFileInfo::exists(device_); }, 5000));
    }
    ~TPtyPair()
    {
        socat_.terminate();
        socat_.waitForFinished(3000);
    }
    QString Program() const { return program_; }
    QString Device() const { return device_; }

private:
    TestTempDir dir_;
    QString program_, device_;
    QProcess socat_;
};

// The device's end of the pair, written and read directly.
class TPtyEnd {
public:
    explicit TPtyEnd(const QString& path)
    {
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        EXPECT_GE(fd_, 0);
    }
    ~TPtyEnd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    void Write(const QByteArray& bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) done += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        }
    }
    // What arrives until count bytes are in or nothing came for quietMs.
    QByteArray Read(qsizetype count, int quietMs = 2000)
    {
        QByteArray out;
        while (out.size() < count) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0) break;
            char buf[4096];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, n);
        }
        return out;
    }

private:
    int fd_ = -1;
};
