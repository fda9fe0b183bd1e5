// Dialling through a serial line with a fake modem on the far end of a socat
// pty pair, and the outside dialler as a program that records its arguments.
#include "contacts/uTelefon.h"
#include "platform/core/IniFile.h"
#include "support/Files.h"
#include "support/PtyPair.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers AT commands line by line by a rule; records every byte it got.
class TFakeModem {
public:
    using Rule = std::function<QByteArray(const QByteArray& command)>;
    // The thread is started in the body, last of all, so Run finds the descriptor, the stop flag,
    // the mutex and the record ready although some of them are declared after the thread.
    TFakeModem(const QString& port, Rule rule) : rule_(std::move(rule))
    {
        fd_ = ::open(port.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        EXPECT_GE(fd_, 0);
        thread_ = std::thread([this] { Run(); });
    }
    // Run looks at the flag at least every 20 ms on an idle line, so the join returns soon. The
    // descriptor is closed only afterwards, because Run polls and reads it until it leaves its
    // loop.
    ~TFakeModem()
    {
        stop_ = true;
        thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    QByteArray Received()
    {
        // Tests call this in a wait loop while the thread is still appending, so the bytes are
        // copied out under the lock.
        std::lock_guard<std::mutex> l(m_);
        return received_;
    }

private:
    void Run()
    {
        QByteArray line;
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) continue;
            {
                std::lock_guard<std::mutex> l(m_);
                // Recorded before the rule answers: once the dialler has seen the answer to a
                // command, that command is already in Received().
                received_.append(buf, n);
            }
            for (ssize_t i = 0; i < n; ++i) {
                line += buf[i];
                // A command ends with its carriage return, except the escape "+++", which is cut
                // off at the third plus. A return sent after it then forms a line of its own.
                if (buf[i] == '\r' || line == "+++") {
                    const QByteArray answer = rule_(line);
                    if (!answer.isEmpty()) (void)!::write(fd_, answer.constData(), size_t(answer.size()));
                    line.clear();
                }
            }
        }
    }
    Rule rule_;
    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    QByteArray received_;
};

struct TLog {
    QStringList lines;
    void Attach(TDialer& d)
    {
        // The hook keeps a pointer to this TLog, so the log must stay in place while the dialler
        // may still write to it.
        d.Log = [this](const QString& t, int, unsigned) { lines << t; };
    }
};

TEST(DialNumbers, OnlyTheAllowedCharactersRemain)
{
    EXPECT_EQ(ModemNumber("+49 (30) 12-34"), "0049301234");
    EXPECT_EQ(DialerNumber("+49 (30) 12-34"), "0049301234");
    // Besides digits the modem number keeps p, w, t and r in upper case and the signs , / and !,
    // while x, ; and & drop out. The outside dialler's number below loses the letters too.
    EXPECT_EQ(ModemNumber(" 0p1w2,3/4t!x;&r "), "0P1W2,3/4T!R");
    EXPECT_EQ(DialerNumber("0p1w2"), "012");
    EXPECT_EQ(ModemNumber("abc"), "");
    EXPECT_EQ(DialerArguments("-n %TELNR% -t %TELNR%", "123", "x"), (QStringList{"-n", "123", "-t", "123"}));
    // Without a placeholder the number is put straight behind the template, with no blank between.
    EXPECT_EQ(DialerArguments("--dial=", "123", "x"), QStringList{"--dial=123"});
    EXPECT_EQ(DialerArguments("%TELNAME% %TELNR%", "1", "A B; rm x"), (QStringList{"A B; rm x", "1"}));
}

TEST(DialModem, SendsProbeInitAndDialCommand)
{
    // Declared before the modem and so destroyed after it: the pair outlasts the thread that reads
    // from it.
    TPtyPair pty;
    TFakeModem modem(pty.Device(), [](const QByteArray& c) -> QByteArray {
        if (c == "AT\r" || c == "ATX3\r") return "\r\nOK\r\n";
        return {};
    });
    TDialer d;
    TLog log;
    log.Attach(d);
    bool timer = false;
    d.SetTimer = [&](bool on) { timer = on; };
    d.Settings.Port = pty.Program();
    EXPECT_TRUE(d.DialNumber("+49 (30) 12-34", "Meier"));
    EXPECT_TRUE(d.CallActive());
    EXPECT_TRUE(timer);
    // The modem reads on its own thread, so DialNumber can return before the last bytes are
    // recorded.
    ASSERT_TRUE(WaitUntil([&] { return modem.Received().endsWith("ATDT0049301234\r"); }, 3000));
    EXPECT_EQ(modem.Received(), QByteArray("AT\rATX3\rATDT0049301234\r"));
    EXPECT_TRUE(log.lines.contains("Dial: ATDT0049301234"));
    d.HangUp();
    EXPECT_FALSE(d.CallActive());
    EXPECT_FALSE(timer);
    // Hanging up a call that never connected sends one bare return, hence the second "\r" after
    // the dial command.
    EXPECT_TRUE(WaitUntil([&] { return modem.Received().endsWith("ATDT0049301234\r\r"); }, 3000));
}

TEST(DialModem, ConnectEndsTheCallWithEscapeAndReturn)
{
    TPtyPair pty;
    TFakeModem modem(pty.Device(), [](const QByteArray& c) -> QByteArray {
        if (c.startsWith("ATD")) return "\r\nCONNECT 9600\r\n";
        if (c == "AT\r" || c == "ATX3\r") return "\r\nOK\r\n";
        return {};
    });
    TDialer d;
    TLog log;
    log.Attach(d);
    int released = 0;
    d.ReleaseButtons = [&] { ++released; };
    d.Settings.Port = pty.Program();
    d.Settings.DialPrefix = "0";
    ASSERT_TRUE(d.DialNumber("030 1", "x"));
    // No timer hook is set here, so the test calls the ticks itself until they have taken in the
    // CONNECT and ended the call.
    ASSERT_TRUE(WaitUntil([&] {
        d.TimerTick();
        return !d.CallActive();
    }, 5000));
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(log.lines.contains("Modem-Message: CONNECT 9600"));
    // The prefix "0" goes before the filtered "0301", which gives 00301.
    EXPECT_TRUE(modem.Received().endsWith("ATDT00301\r+++\r"));
}

TEST(DialModem, SilentPeerGivesTheError)
{
    TPtyPair pty;
    TFakeModem modem(pty.Device(), [](const QByteArray&) { return QByteArray(); });
    TDialer d;
    TLog log;
    log.Attach(d);
    int released = 0;
    d.ReleaseButtons = [&] { ++released; };
    d.Settings.Port = pty.Program();
    EXPECT_FALSE(d.DialNumber("0301234", "x"));
    EXPECT_FALSE(d.CallActive());
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(log.lines.contains("E: no modem found at port " + pty.Program()));
    // Nothing was dialled.
    EXPECT_EQ(modem.Received(), QByteArray("AT\r"));
}

TEST(DialModem, EmptyPortReleasesWithoutLog)
{
    TDialer d;
    TLog log;
    log.Attach(d);
    int asked = 0, released = 0;
    // The stub leaves the port empty, so after asking once the dialler gives up and releases the
    // button.
    d.AskSettings = [&] { ++asked; };
    d.ReleaseButtons = [&] { ++released; };
    EXPECT_FALSE(d.DialNumber("123", "x"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(log.lines.isEmpty());
    d.Settings.Waehlart = 2;  // dials nothing, the button stays down
    EXPECT_TRUE(d.DialNumber("123", "x"));
}

TEST(DialExe, TheProgramGetsTheNameAsOneArgument)
{
    TestTempDir dir;
    const QString out = dir.File("args.txt");
    // Set before dialling, because the started program inherits the environment as it is at that
    // moment.
    qputenv("RECORD_ARGS_FILE", out.toLocal8Bit());
    TDialer d;
    TLog log;
    log.Attach(d);
    d.Settings.Waehlart = 1;
    d.Settings.EXE = VANTO_RECORD_ARGS;
    d.Settings.EXEParam = "--call %TELNR% --name %TELNAME%";
    EXPECT_FALSE(d.DialNumber("+49 (30) 12-34", "A B; rm x"));  // the button is released at once
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(out); }, 5000));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line per argument: the name on a single line shows that its blanks and semicolon split
    // nothing.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "--call\n0049301234\n--name\nA B; rm x\n");
    qunsetenv("RECORD_ARGS_FILE");
    // A missing program does nothing.
    d.Settings.EXE = dir.File("none");
    log.lines.clear();
    EXPECT_FALSE(d.DialNumber("1", "x"));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(DialSettings, WrittenThroughTheIniLayer)
{
    TestTempDir dir;
    const QString ini = dir.File("vanto.ini");
    // LogInFile is not a dial setting; it stands for the rest of the file, which a write must
    // leave alone.
    WriteTestFile(ini, "\xEF\xBB\xBF[Programm]\nLogInFile=1\n");
    TDialSettings s;
    s.Waehlart = 1;
    s.Port = "/dev/ttyUSB0";
    s.EXEParam = "%TELNR%";
    QStringList errors;
    ASSERT_TRUE(WriteDialSettings(ini, s, [&](const QString& e) { errors << e; }));
    const TDialSettings back = ReadDialSettings(ini);
    EXPECT_EQ(back.Waehlart, 1);
    EXPECT_EQ(back.Port, "/dev/ttyUSB0");
    EXPECT_EQ(back.ATStart, "ATX3");
    EXPECT_EQ(TMemIniFile(ini).ReadString("Programm", "LogInFile"), "1");
    // A failed write keeps the old file and reports.
    auto& hook = TMemIniFile::WriteHook();
    // The hook is shared by the whole process, so it has to be reset below or later writes would
    // fail as well.
    hook = [](const QString&) { return false; };
    s.Port = "/dev/other";
    EXPECT_FALSE(WriteDialSettings(ini, s, [&](const QString& e) { errors << e; }));
    hook = nullptr;
    EXPECT_EQ(ReadDialSettings(ini).Port, "/dev/ttyUSB0");
    // Exactly one entry, so the successful write above reported nothing.
    EXPECT_EQ(errors, QStringList{"E: Cannot save phone configuration into ini file."});
}

}  // namespace
