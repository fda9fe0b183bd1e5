/*
 * Answers HTTP or HTTPS requests on the loopback address with responses a test has set up, and
 * records the requests for the test to check. Each accepted socket gets a connection object, which
 * cuts the incoming bytes into requests and passes them to the server's Answer. Answer takes a
 * queued response first, then a route, and falls back to a 404. For TLS, a CA and a server
 * certificate are made with the openssl program on first use and shared by the servers and clients
 * of the process.
 */
#include "ReplayServer.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {

// ok turns true only when both certificates and the key were read; any earlier failure returns it
// false.
struct TTestPki {
    QSslCertificate ca, server;
    QSslKey key;
    bool ok = false;
};

// Runs in dir, so the arguments can name files without a path. A program that cannot start, runs
// over 30 seconds, crashes or returns non-zero gives false.
bool Openssl(const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A CA and a server certificate for 127.0.0.1, made once per test process.
const TTestPki& Pki()
{
    // A failed attempt is kept too and not repeated. The folder goes when the lambda returns, so
    // the results live on in memory only.
    static const TTestPki pki = [] {
        TTestPki k;
        QTemporaryDir dir;
        const QString d = dir.path();
        QFile ext(d + QStringLiteral("/ext.cnf"));
        if (!ext.open(QIODevice::WriteOnly)) return k;
        // Clients check the address they connect to against subjectAltName, so the IP must stand
        // here.
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        // Closing flushes the text to disk before openssl reads it.
        ext.close();
        // The order is fixed: the last step signs srv.csr with the CA files that the first one
        // wrote.
        if (!Openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt", "-days", "2",
                      "-subj", "/CN=Vanto Replay Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                      "keyUsage=critical,keyCertSign,cRLSign"},
                     d) ||
            !Openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "srv.key", "-out", "srv.csr", "-subj", "/CN=127.0.0.1"}, d) ||
            !Openssl({"x509", "-req", "-in", "srv.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial", "-out", "srv.crt",
                      "-days", "2", "-extfile", "ext.cnf"},
                     d))
            return k;
        auto read = [&](const char* f) {
            QFile x(d + QLatin1Char('/') + QLatin1String(f));
            return x.open(QIODevice::ReadOnly) ? x.readAll() : QByteArray();
        };
        k.ca = QSslCertificate(read("ca.crt"));
        k.server = QSslCertificate(read("srv.crt"));
        k.key = QSslKey(read("srv.key"), QSsl::Rsa);
        k.ok = !k.ca.isNull() && !k.server.isNull() && !k.key.isNull();
        return k;
    }();
    return pki;
}

// Used only when a response brings no reason of its own.
QByteArray ReasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// One connection: parses requests as they come, answers them in order.
class TReplayConnection : public QObject {
public:
    // The connection is a child of its socket, and the socket deletes itself on disconnect, so
    // nobody else has to free either.
    TReplayConnection(QTcpSocket* s, std::function<TReplayResponse(const TReplayRequest&)> answer)
        : QObject(s), s_(s), answer_(std::move(answer))
    {
        connect(s, &QTcpSocket::readyRead, this, [this] { Read(); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

private:
    void Read()
    {
        // One signal may bring part of a request or several at once, so bytes gather here until a
        // whole request is in.
        buf_ += s_->readAll();
        while (!busy_) {
            const int end = buf_.indexOf("\r\n\r\n");
            if (end < 0) return;
            TReplayRequest r;
            const QList<QByteArray> lines = buf_.left(end).split('\n');
            r.RequestLine = lines.value(0).trimmed();
            const QList<QByteArray> parts = r.RequestLine.split(' ');
            r.Method = parts.value(0);
            r.Target = parts.value(1);
            r.Version = parts.value(2);
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const int colon = line.indexOf(':');
                if (colon > 0) r.Headers << qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
            }
            // A missing Content-Length counts as 0. With the header end at 50 and a length of 10,
            // the request is complete at 64 bytes, the blank line's 4 included.
            const qsizetype length = r.Header("Content-Length").toLongLong();
            if (buf_.size() < end + 4 + length) return;  // body still coming
            r.Body = buf_.mid(end + 4, length);
            // What remains is the start of the next request.
            buf_.remove(0, end + 4 + length);
            // A client talking to a proxy sends an absolute target. Path and Query are taken from
            // a shortened copy, while r.Target keeps what was sent.
            QByteArray target = r.Target;
            if (target.startsWith("http://") || target.startsWith("https://")) {
                const QUrl u(QString::fromLatin1(target));
                target = u.path(QUrl::FullyEncoded).toLatin1();
                if (u.hasQuery()) target += '?' + u.query(QUrl::FullyEncoded).toLatin1();
            }
            // "/a?b=1" gives the path "/a" and the query "b=1".
            const int q = target.indexOf('?');
            r.Path = q < 0 ? target : target.left(q);
            r.Query = q < 0 ? QByteArray() : target.mid(q + 1);
            const TReplayResponse a = answer_(r);
            if (a.Drop) {
                s_->abort();
                return;
            }
            // Stops the loop while an answer is delayed, so later requests wait in buf_ and
            // answers keep their order.
            busy_ = true;
            QPointer<QTcpSocket> s = s_;
            auto send = [this, s, a] {
                if (!s) return;
                QByteArray head = "HTTP/1.1 " + QByteArray::number(a.Status) + ' ' +
                                  (a.Reason.isEmpty() ? ReasonFor(a.Status) : a.Reason) + "\r\n";
                for (const auto& h : a.Headers) head += h.first + ": " + h.second + "\r\n";
                head += "Content-Length: " + QByteArray::number(a.Body.size()) + "\r\n";
                if (a.Close) head += "Connection: close\r\n";
                s->write(head + "\r\n" + a.Body);
                // Must come before the Read below, whose loop would not run otherwise. After a
                // delay that call is needed, as bytes already in buf_ raise no new signal.
                busy_ = false;
                if (a.Close)
                    s->disconnectFromHost();
                else if (!buf_.isEmpty())
                    Read();
            };
            // The timer is bound to this connection and does not fire once it is deleted.
            if (a.DelayMs > 0)
                QTimer::singleShot(a.DelayMs, this, send);
            else
                send();
        }
    }

    QTcpSocket* s_;
    std::function<TReplayResponse(const TReplayRequest&)> answer_;
    QByteArray buf_;
    bool busy_ = false;
};

}  // namespace

// The first match wins, whatever its case. An absent header and an empty one look alike here;
// HasHeader tells them apart.
QByteArray TReplayRequest::Header(const QByteArray& name) const
{
    for (const auto& h : Headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

bool TReplayRequest::HasHeader(const QByteArray& name) const
{
    for (const auto& h : Headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Order and duplicates are kept. "a=1&b&c=x%20y" gives a with "1", b with an empty value and c
// with "x y"; a plus sign stays as it is.
QList<QPair<QString, QString>> TReplayRequest::QueryItems() const
{
    QList<QPair<QString, QString>> out;
    if (Query.isEmpty()) return out;
    for (const QByteArray& item : Query.split('&')) {
        const int eq = item.indexOf('=');
        const QByteArray k = eq < 0 ? item : item.left(eq);
        const QByteArray v = eq < 0 ? QByteArray() : item.mid(eq + 1);
        out << qMakePair(QString::fromUtf8(QByteArray::fromPercentEncoding(k)), QString::fromUtf8(QByteArray::fromPercentEncoding(v)));
    }
    return out;
}

TReplayResponse TReplayResponse::Json(const QByteArray& body, int status)
{
    TReplayResponse r;
    r.Status = status;
    r.Body = body;
    r.Headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8"));
    return r;
}

TReplayResponse TReplayResponse::Xml(const QByteArray& body, int status)
{
    TReplayResponse r;
    r.Status = status;
    r.Body = body;
    r.Headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/xml; charset=utf-8"));
    return r;
}

TReplayServer::TReplayServer(bool tls) : tls_(tls)
{
    if (tls_ && !Pki().ok) return;  // not listening: Ok() tells the test
    // Port 0 lets the system pick a free one, so servers can run side by side.
    listen(QHostAddress::LocalHost, 0);
}

TReplayServer::~TReplayServer() { close(); }

QString TReplayServer::Base() const
{
    return (tls_ ? QStringLiteral("https://") : QStringLiteral("http://")) + HostPort();
}

QString TReplayServer::HostPort() const { return QStringLiteral("127.0.0.1:%1").arg(serverPort()); }

void TReplayServer::Route(const QByteArray& path, const TReplayResponse& response)
{
    // Replaces an earlier route of the path and gives the same response each time.
    routes_[path] = [response](const TReplayRequest&) { return response; };
}

void TReplayServer::Route(const QByteArray& path, TReplayHandler handler) { routes_[path] = std::move(handler); }

// Each queued response serves once, in order. With a 503 queued before a routed 200, the first
// request gets 503 and the next 200.
void TReplayServer::Queue(const QByteArray& path, const TReplayResponse& response) { queued_[path].push_back(response); }

// Compares the path without its query, and counts requests answered with 404 or dropped as well.
int TReplayServer::Count(const QByteArray& path) const
{
    int n = 0;
    for (const TReplayRequest& r : Requests) n += r.Path == path ? 1 : 0;
    return n;
}

TReplayResponse TReplayServer::Answer(const TReplayRequest& r)
{
    // Recorded before a handler runs, so the handler already finds its own request in the list.
    Requests << r;
    // The path's own queue and route both come before "*", so a response queued for "*" does not
    // override a route of the path.
    for (const QByteArray& key : {r.Path, QByteArray("*")}) {
        auto q = queued_.find(key);
        if (q != queued_.end() && !q->empty()) {
            TReplayResponse a = q->front();
            q->pop_front();
            return a;
        }
        auto h = routes_.find(key);
        if (h != routes_.end()) return (*h)(r);
    }
    TReplayResponse none;
    none.Status = 404;
    none.Body = "no route";
    return none;
}

void TReplayServer::incomingConnection(qintptr fd)
{
    QTcpSocket* s = nullptr;
    if (tls_) {
        auto* ssl = new QSslSocket(this);
        ssl->setSocketDescriptor(fd);
        // Certificate and key must be set before the handshake starts.
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setLocalCertificate(Pki().server);
        c.setPrivateKey(Pki().key);
        c.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server asks no client certificate
        ssl->setSslConfiguration(c);
        ssl->startServerEncryption();
        s = ssl;
    } else {
        s = new QTcpSocket(this);
        s->setSocketDescriptor(fd);
    }
    // The callback uses this server, which is the parent of the socket and so outlives the
    // connection.
    new TReplayConnection(s, [this](const TReplayRequest& r) { return Answer(r); });
}

QSslCertificate ReplayTestCa() { return Pki().ca; }

QSslConfiguration ReplayClientSsl()
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    // Replaces the default list, so a client with this configuration accepts only certificates
    // from the test CA.
    c.setCaCertificates({Pki().ca});
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return c;
}
