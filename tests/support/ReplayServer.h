#pragma once
// A web service stand-in on 127.0.0.1 for the online tests: speaks HTTP/1.1
// (several requests per connection), records every request as it came and
// answers with what the test configured: any status (401, 407, 429, 500 ...),
// any body (also malformed ones), extra headers, a delay (for time-outs) or a
// dropped connection. With TLS it serves a certificate of a test CA made at
// run time with openssl; only a request that adds ReplayClientSsl() trusts it,
// with the certificate checks left on (it trusts only the test CA).
//
// It runs on the test's own thread: the synchronous requests of the program
// wait in an event loop, which serves the server too.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>
#include <deque>
#include <functional>

struct TReplayRequest {
    QByteArray Method;
    QByteArray Target;   // as in the request line (absolute when sent to a proxy)
    QByteArray Path;     // without the query, still percent-encoded
    QByteArray Query;    // the raw text after "?", empty when none
    QByteArray Version;  // "HTTP/1.1"
    QByteArray RequestLine;
    QList<QPair<QByteArray, QByteArray>> Headers;  // in the order sent
    QByteArray Body;
    QByteArray Header(const QByteArray& name) const;  // first of that name, case-free; empty when missing
    bool HasHeader(const QByteArray& name) const;
    // The query items in their order, values percent-decoded.
    QList<QPair<QString, QString>> QueryItems() const;
};

struct TReplayResponse {
    int Status = 200;
    QByteArray Reason;  // empty: a standard text for the status
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    int DelayMs = 0;     // the answer waits this long (a client's time-out comes first)
    bool Close = false;  // "Connection: close" and the connection ends after it
    bool Drop = false;   // no answer at all: the connection is closed at once

    static TReplayResponse Json(const QByteArray& body, int status = 200);
    static TReplayResponse Xml(const QByteArray& body, int status = 200);
};

using TReplayHandler = std::function<TReplayResponse(const TReplayRequest&)>;

class TReplayServer : public QTcpServer {
public:
    // tls: HTTPS with the test CA's server certificate for 127.0.0.1.
    explicit TReplayServer(bool tls = false);
    ~TReplayServer() override;

    bool Ok() const { return isListening(); }
    quint16 Port() const { return serverPort(); }
    // "http://127.0.0.1:<port>" or "https://...".
    QString Base() const;
    QString HostPort() const;  // "127.0.0.1:<port>"

    // Answers for a path (without query); a path of "*" serves any request.
    // Queued answers are used first and in order, then the fixed one.
    void Route(const QByteArray& path, const TReplayResponse& response);
    void Route(const QByteArray& path, TReplayHandler handler);
    void Queue(const QByteArray& path, const TReplayResponse& response);

    QList<TReplayRequest> Requests;  // every request, in arrival order
    int Count(const QByteArray& path) const;
    void Clear() { Requests.clear(); }

protected:
    void incomingConnection(qintptr fd) override;

private:
    TReplayResponse Answer(const TReplayRequest& r);
    bool tls_;
    QHash<QByteArray, TReplayHandler> routes_;
    QHash<QByteArray, std::deque<TReplayResponse>> queued_;
};

// The test CA (made once per test process; empty certificate when openssl
// failed) and a client configuration that trusts it alone, peer checks on.
QSslCertificate ReplayTestCa();
QSslConfiguration ReplayClientSsl();
