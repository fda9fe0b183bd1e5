// The LED controller line: its text from a storage place, and what arrives at
// the far end of a socat pty pair, byte for byte.
#include "support/PtyPair.h"

#include "platform/core/Exceptions.h"
#include "platform/db/MemDataset.h"
#include "stock/uLedKiste.h"

#include <QThread>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

const QVariant NullValue;

struct MessageCase {
    QVariant box, nr, x, y, z;
    const char* line;
};
const MessageCase kMessages[] = {
    {12, "A3", 2, NullValue, NullValue, "K;12;A3;2;0;0"},
    {12, "A3", NullValue, NullValue, NullValue, "K;12;A3;"},
    {NullValue, NullValue, NullValue, NullValue, NullValue, "K;0;;"},
    {3, " \tA 3\t ", 0, NullValue, NullValue, "K;3;A 3;0;0;0"},  // trimmed, the inner blank stays
    {3, NullValue, NullValue, NullValue, -4, "K;3;;0;0;-4"},
    {7, QString::fromUtf8("Fach Ä"), NullValue, 1, NullValue, "K;7;Fach \xC3\x84;0;1;0"},  // the stored UTF-8 bytes
};

TEST(LedKiste, MessageOfAPlace)
{
    for (const MessageCase& c : kMessages)
        EXPECT_EQ(LedMessage(c.box, c.nr, c.x, c.y, c.z), QByteArray(c.line)) << c.line;
    for (const char* bad : {"A;3", "A\n3", "A\r3"})
        EXPECT_THROW(LedMessage(1, QString::fromUtf8(bad), 1, 1, 1), Exception) << bad;
    EXPECT_EQ(LedAnswerTimeout(40), 120);
    EXPECT_EQ(LedAnswerTimeout(20), 100);
}

// Reads what arrives at the controller's end until nothing more comes.
QByteArray ReadDevice(int fd, int quietMs = 300)
{
    QByteArray got;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0) return got;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return got;
        got.append(buf, n);
    }
}

struct TLedFixture : ::testing::Test {
    TPtyPair pty;
    int fd = -1;
    QStringList log;
    TMemDataset row;
    void SetUp() override
    {
        fd = ::open(pty.Device().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        LedSettings().COMPort = pty.Program();
        LedSettings().Log = [this](const QString& t, int, unsigned) { log << t; };
        row.AddFieldDef("Kiste_ID", TFieldType::ftInteger);
        row.AddFieldDef("LagerNr", TFieldType::ftString, 30);
        for (const char* n : {"LagerPosX", "LagerPosY", "LagerPosZ"}) row.AddFieldDef(n, TFieldType::ftInteger);
        row.CreateTable();
    }
    void TearDown() override
    {
        LedSettings() = TLedSettings();
        if (fd >= 0) ::close(fd);
    }
    void SetRow(const QVariant& box, const QVariant& nr, const QVariant& x)
    {
        row.Clear();
        row.Append();
        row.FieldByName("Kiste_ID")->SetValue(box);
        row.FieldByName("LagerNr")->SetValue(nr);
        row.FieldByName("LagerPosX")->SetValue(x);
        row.Post();
    }
};

TEST_F(TLedFixture, StockRowLightsItsPlace)
{
    SetRow(12, " A3 ", 2);
    SendLedFromRow(&row);
    EXPECT_EQ(ReadDevice(fd), QByteArray("K;12;A3;2;0;0\r"));
    EXPECT_EQ(log, QStringList{"Send to " + pty.Program() + ": K;12;A3;2;0;0" + QChar(0xB6)});
}

TEST_F(TLedFixture, AnAnswerLineIsReadAndIgnored)
{
    SetRow(5, "B", NullValue);
    std::thread answer([&] {
        QThread::msleep(20);
        (void)!::write(fd, "OK\r\n", 4);
    });
    SendLedFromRow(&row);
    answer.join();
    EXPECT_EQ(ReadDevice(fd), QByteArray("K;5;B;\r"));
    EXPECT_EQ(log.size(), 1);
}

TEST_F(TLedFixture, RefusedPlacesAndPortsSendNothing)
{
    SetRow(12, "A;3", 2);  // would read as another field
    SendLedFromRow(&row);
    SetRow(12, "A\n3", 2);
    SendLedFromRow(&row);
    EXPECT_EQ(ReadDevice(fd), QByteArray());
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith("E: ")) << log[0].toStdString();

    log.clear();
    LedSettings().COMPort.clear();  // no port: not even a log line
    SetRow(12, "A3", 2);
    SendLedFromRow(&row);
    EXPECT_TRUE(log.isEmpty());

    LedSettings().COMPort = pty.Program() + "-missing";
    SendLedFromRow(&row);
    EXPECT_EQ(log, QStringList{"Send to " + pty.Program() + "-missing Error! Cannot open COM-Port"});
    EXPECT_EQ(ReadDevice(fd, 100), QByteArray());
}

}  // namespace
