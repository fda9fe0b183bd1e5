/*
 * Sends blocking HTTP requests through the proxy stored in the database, and encodes values for
 * addresses and form bodies. SetHTTPProxy obtains the proxy and puts it, with the protocol, on a
 * network manager. HttpSend reads the protocol back from there, starts the request and waits in a
 * local event loop until it finishes, times out or grows too large. A manager has to be set up
 * before its first request for the proxy to apply. The last proxy password read is kept so that
 * log text can be masked.
 */
#include "online/uHttp.h"

#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "online/uSecret.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {

constexpr char kProtocolProperty[] = "vantoHttpProtocol";
constexpr char kProxyTriesProperty[] = "vantoProxyTries";

// The last proxy password read, so that LogSafe masks it too.
QString& LastProxyPassword()
{
    static QString p;
    return p;
}
// Registers at start-up; the lambda fetches the password when it is called, so one read later is
// masked as well.
const bool httpTypesRegistered = [] {
    AddSecretSource([] { return QStringList{LastProxyPassword()}; });
    return true;
}();

}  // namespace

THttpSettings& HttpSettings()
{
    static THttpSettings s;
    return s;
}

THttpProxy ReadHTTPProxy(TZConnection* db)
{
    TTraceGuard trace(QStringLiteral("ReadHTTPProxy"));
    THttpProxy p;
    TZConnection* c = db ? db : DefaultConnection();
    if (!c || !c->Connected()) return p;
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT ID, ValText, ValInt, ValMemo FROM param WHERE ParNr=4"));
    q->Open();
    if (q->IsEmpty()) return p;
    const QString host = q->FieldByName(QStringLiteral("ValText"))->AsString();
    const int port = q->FieldByName(QStringLiteral("ValInt"))->IsNull() ? 0 : q->FieldByName(QStringLiteral("ValInt"))->AsInteger();
    if (host.isEmpty() || port <= 0) return p;
    p.Host = host;
    p.Port = port;
    // User and password are taken as they stand, not trimmed.
    const QStringList lines = q->FieldByName(QStringLiteral("ValMemo"))->AsString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    const QString memo = q->FieldByName(QStringLiteral("ValMemo"))->AsString();
    // CRLF comes first in the split pattern, so "user\r\npw" gives two lines; taken as two breaks
    // it would leave an empty second line as the password. An empty memo still splits into one
    // empty line, hence the extra test here.
    if (!memo.isEmpty() && lines.size() >= 1) p.User = RevealSecret(lines.at(0));
    if (lines.size() >= 2) p.Password = RevealSecret(lines.at(1));
    (void)httpTypesRegistered;
    LastProxyPassword() = p.Password;
    return p;
}

void ApplyHTTPProxy(QNetworkAccessManager& nam, const THttpProxy& proxy, const QString& protocol)
{
    if (proxy.Used()) {
        QNetworkProxy np(QNetworkProxy::HttpProxy, proxy.Host, quint16(proxy.Port), proxy.User, proxy.Password);
        nam.setProxy(np);
        // Qt asks again when the proxy refused what it sent; the configured
        // user is offered once per request only, so a wrong password ends in
        // the proxy's 407 rather than in a loop.
        QObject::disconnect(&nam, &QNetworkAccessManager::proxyAuthenticationRequired, nullptr, nullptr);
        // The proxy is captured by value because the handler outlives this call. Older handlers
        // were dropped just before, so setting up a manager twice does not stack them.
        QObject::connect(&nam, &QNetworkAccessManager::proxyAuthenticationRequired, &nam,
                         [&nam, proxy](const QNetworkProxy&, QAuthenticator* auth) {
                             // First challenge: tries is 0, the counter goes to 1 and the user is
                             // sent. Second: tries is 1 and auth stays untouched, which makes Qt
                             // give up.
                             const int tries = nam.property(kProxyTriesProperty).toInt();
                             nam.setProperty(kProxyTriesProperty, tries + 1);
                             if (tries > 0 || proxy.User.isEmpty()) return;
                             auth->setUser(proxy.User);
                             auth->setPassword(proxy.Password);
                         });
    } else {
        nam.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }
    if (!protocol.isEmpty()) nam.setProperty(kProtocolProperty, protocol);
}

void SetHTTPProxy(QNetworkAccessManager& nam, const QString& protocol)
{
    TTraceGuard trace(QStringLiteral("TfrmMain.SetHTTPProxy"));
    // Without a hook the row is read anew on each call, so a changed proxy reaches managers set up
    // afterwards, not existing ones.
    const THttpProxy p = HttpSettings().Proxy ? HttpSettings().Proxy() : ReadHTTPProxy();
    ApplyHTTPProxy(nam, p, protocol);
}

THttpClientSetup HttpClientSetup(const QNetworkAccessManager& nam)
{
    THttpClientSetup s;
    const QNetworkProxy np = nam.proxy();
    if (np.type() == QNetworkProxy::HttpProxy) {
        s.Proxy.Host = np.hostName();
        s.Proxy.Port = np.port();
        s.Proxy.User = np.user();
        s.Proxy.Password = np.password();
    }
    const QString protocol = nam.property(kProtocolProperty).toString();
    if (!protocol.isEmpty()) s.Protocol = protocol.toLatin1();
    return s;
}

QByteArray THttpResponse::Header(const QByteArray& name) const
{
    for (const auto& h : Headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

THttpResponse HttpSend(QNetworkAccessManager& nam, const THttpRequest& r)
{
    TTraceGuard trace(QStringLiteral("HttpSend"));
    THttpResponse out;
    QNetworkRequest req(r.Url);
    const QByteArray protocol = HttpClientSetup(nam).Protocol;
    // HTTP/1.1 as the services expect; no HTTP/2 upgrade.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, protocol.startsWith("2"));
    // A 3xx answer comes back as it is, with its Location header, for the caller to follow.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setSslConfiguration(r.OwnSsl ? r.Ssl : HttpSettings().Ssl);
    if (!r.UserAgent.isEmpty()) req.setRawHeader("User-Agent", r.UserAgent);
    if (!r.ContentType.isEmpty()) req.setHeader(QNetworkRequest::ContentTypeHeader, r.ContentType);
    // Set last, so an entry here overrides the user agent or content type given above.
    for (const auto& h : r.Headers) req.setRawHeader(h.first, h.second);
    // The counter lives on the manager; without this reset a second request could not answer its
    // own challenge.
    nam.setProperty(kProxyTriesProperty, 0);

    QNetworkReply* reply = nullptr;
    if (r.Body.isEmpty() && r.Method == "GET")
        reply = nam.get(req);
    else
        reply = nam.sendCustomRequest(req, r.Method, r.Body);
    QPointer<QNetworkReply> guard(reply);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    const qint64 limit = HttpSettings().MaxBytes;
    bool tooLarge = false;
    // The lambdas use locals by reference; with the loop as context they are disconnected when it
    // is destroyed at return. abort() emits finished, which ends the loop.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        out.TimedOut = true;
        if (guard) guard->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (limit > 0 && received > limit && guard) {
            tooLarge = true;
            guard->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(r.TimeoutMs > 0 ? r.TimeoutMs : HttpSettings().TimeoutMs);
    // A reply that is already finished has emitted its signal, so entering the loop would only
    // wait for the time limit.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An aborted transfer may already have a status, so both flags are tested first and a partial
    // body is not passed off as an answer. A 404 sets reply->error() too, but Arrived then keeps
    // Error empty.
    if (!out.TimedOut && !tooLarge && status.isValid()) {
        out.Arrived = true;
        out.Status = status.toInt();
        for (const auto& h : reply->rawHeaderPairs()) out.Headers << h;
        out.Body = reply->readAll();
    }
    if (out.TimedOut)
        out.Error = QStringLiteral("Time-out");
    else if (tooLarge)
        out.Error = QStringLiteral("Answer too large");
    else if (reply->error() != QNetworkReply::NoError && !out.Arrived)
        out.Error = reply->errorString();
    reply->deleteLater();
    return out;
}

THttpResponse HttpSend(const THttpRequest& request)
{
    QNetworkAccessManager nam;
    SetHTTPProxy(nam, QStringLiteral("1.1"));
    return HttpSend(nam, request);
}

QByteArray UrlValue(const QString& value, const QByteArray& keep)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char ch : value.toUtf8()) {
        // Unsigned, because a negative char would give a wrong index into hex below. "ä" is C3 A4
        // in UTF-8 and becomes "%C3%A4".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || keep.contains(char(c))) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

QByteArray FormBody(const QList<QPair<QString, QString>>& fields)
{
    QByteArray out;
    for (const auto& f : fields) {
        // Each field adds at least "=", so out is empty only before the first one, even when a
        // name is empty.
        if (!out.isEmpty()) out += '&';
        out += UrlValue(f.first) + '=' + UrlValue(f.second);
    }
    return out;
}
