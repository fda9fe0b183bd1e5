// A booking on the MariaDB server whose connection breaks at its COMMIT: the
// window looks the journal row up by its key once the server answers again
// and tells whether the booking is stored, never "nicht ausgeführt" for one
// that landed. Between the window and the server runs a relay that breaks
// the connection before the COMMIT reaches the server, after the server
// committed but before its answer reaches the window, or after the answer.
#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "platform/db/Connection.h"
#include "support/Files.h"
#include "support/TestResponder.h"
#include "support/TestServers.h"
#include "support/Workshop.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

enum class TBreak { None, BeforeCommit, AfterCommitBeforeAnswer, AfterAnswer };

// Relays TCP connections from a loopback port to the server; breaks them at
// the next COMMIT as told. While Refuse is set new connections are closed at once.
class TCommitRelay {
public:
    explicit TCommitRelay(int serverPort) : serverPort_(serverPort)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~TCommitRelay()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listen_);
    }
    int Port() const { return port_; }
    std::atomic<TBreak> Break{TBreak::None};
    std::atomic<bool> Refuse{false};
    std::atomic<int> Broken{0};  // connections broken at a COMMIT

private:
    struct Pair {
        int client = -1, server = -1;
        bool awaitingAnswer = false;  // the COMMIT went on; its answer is dropped
    };
    void Close(Pair& p)
    {
        if (p.client >= 0) ::close(p.client);
        if (p.server >= 0) ::close(p.server);
        p.client = p.server = -1;
    }
    static bool IsCommit(const char* data, ssize_t n)
    {
        static const char commit[] = "\x03" "COMMIT";
        // A COM_QUERY packet: three bytes of length, the sequence, then the command.
        return n >= 11 && std::memcmp(data + 4, commit, 7) == 0;
    }
    void Run()
    {
        std::vector<Pair> pairs;
        char buf[65536];
        while (!stop_) {
            std::vector<pollfd> fds{{listen_, POLLIN, 0}};
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
            const size_t polled = pairs.size();  // a connection accepted now is read next time
            if (fds[0].revents & POLLIN) {
                const int c = ::accept(listen_, nullptr, nullptr);
                if (c >= 0 && Refuse) {
                    ::close(c);
                } else if (c >= 0) {
                    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in a{};
                    a.sin_family = AF_INET;
                    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    a.sin_port = htons(uint16_t(serverPort_));
                    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) pairs.push_back({c, s});
                    else {
                        ::close(c);
                        ::close(s);
                    }
                }
            }
            for (size_t i = 0; i < polled; ++i) {
                Pair& p = pairs[i];
                const short fromClient = fds[1 + 2 * i].revents, fromServer = fds[2 + 2 * i].revents;
                if (p.client >= 0 && (fromClient & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t n = ::recv(p.client, buf, sizeof buf, 0);
                    if (n <= 0) {
                        Close(p);
                        continue;
                    }
                    const TBreak b = Break;
                    if (b != TBreak::None && IsCommit(buf, n)) {
                        Break = TBreak::None;
                        ++Broken;
                        if (b == TBreak::BeforeCommit) {
                            Close(p);
                            continue;
                        }
                        p.awaitingAnswer = b == TBreak::AfterCommitBeforeAnswer;
                        if (b == TBreak::AfterAnswer) afterAnswer_ = true;
                    }
                    ::send(p.server, buf, size_t(n), MSG_NOSIGNAL);
                }
                if (p.server >= 0 && (fromServer & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t n = ::recv(p.server, buf, sizeof buf, 0);
                    if (n <= 0 || p.awaitingAnswer) {
                        Close(p);  // the server committed; its answer never arrives
                        continue;
                    }
                    ::send(p.client, buf, size_t(n), MSG_NOSIGNAL);
                    if (afterAnswer_) {
                        afterAnswer_ = false;
                        Close(p);
                    }
                }
            }
            std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
        }
        for (Pair& p : pairs) Close(p);
    }
    int serverPort_;
    int listen_ = -1;
    int port_ = 0;
    bool afterAnswer_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(LostCommit, TheBookingIsLookedUpByItsJournalRowAndToldAsStoredOrNot)
{
    TServerWorkshop server(MariaDBParams(), "lostcommit");
    const TZConnection& c = server.DB();
    TCommitRelay relay(c.Port);
    ASSERT_GT(relay.Port(), 0);
    TWorkshop w;  // its window, on the server's workshop through the relay
    WriteTestFile(w.IniFile(), QStringLiteral("[Programm]\nVersionCheck=0\nLogInFile=0\n[DB]\nProtocol=%1\nHostName=%2\n"
                                              "Port=%3\nDatabase=%4\nUser=%5\nPassword=%6\n")
                                   .arg(c.Protocol, c.HostName)
                                   .arg(relay.Port())
                                   .arg(c.Database, c.User, c.Password)
                                   .toUtf8());
    TfrmMain* m = w.Main();
    ASSERT_EQ(m->DB.Kind(), 1);
    TPartsPage* p = m->Parts;
    const TWorkshopIds& id = server.Ids();
    auto menge = [&] { return server.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {id.stockBC547A1}).toDouble(); };
    auto journal = [&] { return server.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt(); };

    struct Case {
        const char* name;
        TBreak at;
        bool backLater;  // the server stays out of reach until the window connects again
        QString told, later;
        bool stored;
    } cases[] = {
        {"before the commit reached the server", TBreak::BeforeCommit, false,
         QStringLiteral("Die Buchung wurde nicht gespeichert"), {}, false},
        {"after the server committed, its answer lost", TBreak::AfterCommitBeforeAnswer, false,
         QStringLiteral("Die Buchung ist gespeichert"), {}, true},
        {"answer lost and the server out of reach for a while", TBreak::AfterCommitBeforeAnswer, true,
         QStringLiteral("sobald die Verbindung wieder steht"), QStringLiteral("Die Buchung ist gespeichert"), true},
        {"commit lost and the server out of reach for a while", TBreak::BeforeCommit, true,
         QStringLiteral("sobald die Verbindung wieder steht"), QStringLiteral("Die Buchung wurde nicht gespeichert"), false},
        {"after the answer, before the display", TBreak::AfterAnswer, false,
         QStringLiteral("Die Buchung wurde ausgeführt"), {}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (!m->DB.Connected()) m->DB.Connect();
        p->GotoBauteil(id.partBC547, id.varBC547B);
        p->edLagerMani->setText(QStringLiteral("5"));
        const double before = menge();
        const int rows = journal();
        relay.Break = k.at;
        relay.Refuse = k.backLater || k.at == TBreak::AfterAnswer;
        const int broken = relay.Broken;
        {
            TTestResponder r;
            r.ExpectMessage(k.told, mrOK);
            QTest::mouseClick(p->btnLagerManiP, Qt::LeftButton);
            r.Verify();
            ASSERT_EQ(relay.Broken, broken + 1);
            ASSERT_EQ(r.Seen().size(), 1);
            EXPECT_FALSE(r.Seen()[0].Text.contains(QLatin1String("nicht ausgeführt"))) << r.Seen()[0].Text.toStdString();
        }
        relay.Refuse = false;
        if (!k.later.isEmpty()) {
            // The connection is back (the background timer's next start connects).
            TTestResponder r;
            r.ExpectMessage(k.later, mrOK);
            m->DB.Connect();
            r.Verify();
        }
        EXPECT_DOUBLE_EQ(menge(), before + (k.stored ? 5 : 0));
        EXPECT_EQ(journal(), rows + (k.stored ? 1 : 0));
        QTest::qWait(20);  // the work queued after the booking
    }
}

}  // namespace
