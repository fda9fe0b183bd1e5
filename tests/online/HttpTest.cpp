// The shared request helper and proxy set-up against the replay server.
#include "online/uHttp.h"
#include "online/uSecret.h"

#include "support/ReplayServer.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

namespace {

// Sends requests through HttpSend to a replay server and compares both ends: what the server
// recorded and what the response reports. The fixture replaces entries of the process-wide
// HttpSettings and puts the old ones back afterwards, so a test may change them freely. Answers
// are queued or routed before a request goes out, because HttpSend returns only with the outcome.
// The HttpValues tests at the end need no server and look at value encoding and the masking of
// secrets.
class Http : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The whole settings are copied before the first change. TearDown also runs after a failed
        // ASSERT, so the next test starts from the same state.
        saved = HttpSettings();
        HttpSettings().Ssl = ReplayClientSsl();
        // The callback returns a THttpProxy with nothing filled in, so a proxy named in the saved
        // settings plays no part here.
        HttpSettings().Proxy = [] { return THttpProxy(); };
    }
    void TearDown() override { HttpSettings() = saved; }
    THttpSettings saved;
};

THttpRequest Get(const QString& url)
{
    THttpRequest r;
    r.Url = QUrl(url);
    return r;
}

}  // namespace

TEST_F(Http, ErrorStatusesArriveWithTheirBodyAndHeaders)
{
    TReplayServer srv;
    ASSERT_TRUE(srv.Ok());
    // The 500 body is broken JSON and the 204 body is empty: the helper has to hand over the bytes
    // as they came, without parsing them.
    const struct {
        int status;
        QByteArray body;
    } cases[] = {{200, "{\"a\":1}"}, {401, "denied"}, {429, "slow down"}, {500, "{oops"}, {204, ""}};
    for (const auto& c : cases) {
        TReplayResponse a;
        a.Status = c.status;
        a.Body = c.body;
        a.Headers << qMakePair(QByteArray("X-Test"), QByteArray::number(c.status));
        // One answer is queued per round for the one request that follows, so all cases can share
        // a path.
        srv.Queue("/x", a);
        const THttpResponse r = HttpSend(Get(srv.Base() + QStringLiteral("/x")));
        EXPECT_TRUE(r.Arrived) << c.status;
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Body, c.body);
        // Sent as X-Test and asked for as x-test, so the lookup must ignore letter case.
        EXPECT_EQ(r.Header("x-test"), QByteArray::number(c.status));
        // A status such as 401 or 500 is still an answer; Error is kept for requests that got
        // none.
        EXPECT_TRUE(r.Error.isEmpty()) << c.status << " " << r.Error.toStdString();
    }
    // Five cases and five requests: neither 401 nor 429 nor 500 makes the helper repeat itself.
    ASSERT_EQ(srv.Requests.size(), 5);
    EXPECT_EQ(srv.Requests[0].Version, QByteArray("HTTP/1.1"));
}

TEST_F(Http, RequestGoesOutAsGivenWithoutAnAgentOfItsOwn)
{
    TReplayServer srv;
    ASSERT_TRUE(srv.Ok());
    srv.Route("/post", TReplayResponse::Json("{}"));
    THttpRequest r;
    r.Method = "POST";
    r.Url = QUrl(srv.Base() + QStringLiteral("/post?a=1"));
    r.ContentType = "application/x-www-form-urlencoded";
    r.Headers << qMakePair(QByteArray("accept"), QByteArray("*/*"));
    // The space must leave as %20 and the & as %26; a bare & would start a second form field.
    r.Body = FormBody({{QStringLiteral("client_id"), QStringLiteral("a b&c")}});
    ASSERT_TRUE(HttpSend(r).Arrived);
    r.UserAgent = "Agent/1.0";
    ASSERT_TRUE(HttpSend(r).Arrived);
    ASSERT_EQ(srv.Requests.size(), 2);
    const TReplayRequest& q = srv.Requests[0];
    EXPECT_EQ(q.Method, QByteArray("POST"));
    EXPECT_EQ(q.Path, QByteArray("/post"));
    EXPECT_EQ(q.Query, QByteArray("a=1"));
    EXPECT_EQ(q.Body, QByteArray("client_id=a%20b%26c"));
    EXPECT_EQ(q.Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(q.Header("accept"), QByteArray("*/*"));
    // Qt adds an agent of its own when none is set, so the header has to be missing altogether,
    // not just empty.
    EXPECT_FALSE(q.HasHeader("User-Agent")) << q.Header("User-Agent").constData();
    EXPECT_EQ(srv.Requests[1].Header("User-Agent"), QByteArray("Agent/1.0"));
}

TEST_F(Http, NoAnswerIsNoArrival)
{
    TReplayServer srv;
    ASSERT_TRUE(srv.Ok());
    TReplayResponse slow;
    // Far beyond the 200 ms limit set below, so the time-out decides the result and not the late
    // answer.
    slow.DelayMs = 3000;
    srv.Route("/slow", slow);
    TReplayResponse drop;
    drop.Drop = true;
    srv.Route("/drop", drop);
    THttpRequest r = Get(srv.Base() + QStringLiteral("/slow"));
    r.TimeoutMs = 200;
    THttpResponse a = HttpSend(r);
    EXPECT_FALSE(a.Arrived);
    EXPECT_TRUE(a.TimedOut);
    EXPECT_EQ(a.Status, 0);
    a = HttpSend(Get(srv.Base() + QStringLiteral("/drop")));
    EXPECT_FALSE(a.Arrived);
    EXPECT_FALSE(a.Error.isEmpty());
    EXPECT_EQ(a.Status, 0);
}

TEST_F(Http, HttpsTrustsTheTestCaOnlyWhenAskedToAndChecksStayOn)
{
    TReplayServer srv(true);
    ASSERT_TRUE(srv.Ok()) << "openssl could not make the test certificates";
    srv.Route("/s", TReplayResponse::Json("{\"ok\":true}"));
    THttpResponse a = HttpSend(Get(srv.Base() + QStringLiteral("/s")));
    EXPECT_TRUE(a.Arrived);
    EXPECT_EQ(a.Body, QByteArray("{\"ok\":true}"));
    // Without the test CA the certificate is refused and nothing arrives.
    HttpSettings().Ssl = QSslConfiguration::defaultConfiguration();
    a = HttpSend(Get(srv.Base() + QStringLiteral("/s")));
    EXPECT_FALSE(a.Arrived);
    EXPECT_FALSE(a.Error.isEmpty());
    // The name must match too: "localhost" is not in the certificate.
    HttpSettings().Ssl = ReplayClientSsl();
    // With the test CA back in place, the host name is the only difference from the first request.
    a = HttpSend(Get(QStringLiteral("https://localhost:%1/s").arg(srv.Port())));
    EXPECT_FALSE(a.Arrived);
}

TEST_F(Http, ProxyChallengeIsAnsweredOnceWithTheConfiguredUser)
{
    TReplayServer proxy;
    ASSERT_TRUE(proxy.Ok());
    const QByteArray good = "Basic " + QByteArray("lager:geh eim").toBase64();
    // Matches every path. A request without the right credentials gets the 407 challenge, one with
    // them gets the page.
    proxy.Route("*", [good](const TReplayRequest& r) {
        TReplayResponse a;
        if (r.Header("Proxy-Authorization") != good) {
            a.Status = 407;
            a.Headers << qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"werkstatt\""));
            a.Body = "who are you";
            return a;
        }
        a.Body = "through the proxy";
        return a;
    });
    for (const bool right : {true, false}) {
        // Drops the recorded requests but keeps the route, so the checks below see this round
        // only.
        proxy.Clear();
        // A manager remembers proxy credentials, so each password gets a fresh one; otherwise the
        // good one could answer for the bad.
        QNetworkAccessManager nam;
        THttpProxy p;
        p.Host = QStringLiteral("127.0.0.1");
        p.Port = proxy.Port();
        p.User = QStringLiteral("lager");
        p.Password = right ? QStringLiteral("geh eim") : QStringLiteral("falsch");
        ApplyHTTPProxy(nam, p);
        // Nothing listens on the target: only the proxy can answer.
        const THttpResponse a = HttpSend(nam, Get(QStringLiteral("http://127.0.0.1:9/teil?nr=1")));
        if (right) {
            EXPECT_EQ(a.Status, 200);
            EXPECT_EQ(a.Body, QByteArray("through the proxy"));
            ASSERT_FALSE(proxy.Requests.isEmpty());
            EXPECT_EQ(proxy.Requests.last().Header("Proxy-Authorization"), good);
            // A proxy receives the full address in the request line, not just the path.
            EXPECT_EQ(proxy.Requests.last().Target, QByteArray("http://127.0.0.1:9/teil?nr=1"));
        } else {
            EXPECT_NE(a.Status, 200);
            EXPECT_LE(proxy.Requests.size(), 3) << "a refused password is not tried again and again";
        }
    }
}

TEST(HttpValues, PercentEncodingKeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ(UrlValue(QStringLiteral("AB-12.x_y~z")), QByteArray("AB-12.x_y~z"));
    EXPECT_EQ(UrlValue(QStringLiteral("a b/c&d=e?f#g+h")), QByteArray("a%20b%2Fc%26d%3De%3Ff%23g%2Bh"));
    EXPECT_EQ(UrlValue(QStringLiteral("µ")), QByteArray("%C2%B5"));
    // The second argument replaces the default set of kept punctuation: * and @ now pass, while ~
    // becomes %7E.
    EXPECT_EQ(UrlValue(QStringLiteral("a*b@c~d"), "*-.@_"), QByteArray("a*b@c%7Ed"));
}

TEST(HttpValues, SecretsAreMaskedPlainAndEncoded)
{
    const QString key = QStringLiteral("k3y/with+chars");
    const QString line = QStringLiteral("GET /x?apiKey=") + QString::fromLatin1(UrlValue(key)) + QStringLiteral(" and ") + key;
    const QString masked = MaskSecrets(line, {key, QStringLiteral("ab")});
    EXPECT_FALSE(masked.contains(QStringLiteral("k3y")));
    // One star per hidden character: 18 for the encoded key, where / and + take three characters
    // each, and 14 for the plain one.
    EXPECT_EQ(masked.count(QLatin1Char('*')), int(UrlValue(key).size() + key.size()));
}
