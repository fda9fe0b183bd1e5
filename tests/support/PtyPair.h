#pragma once
// A socat pty pair for serial-line tests: the program opens one end, the test
// reads or answers on the other.
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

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
