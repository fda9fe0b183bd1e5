#pragma once
// HTTP set-up shared by every web request of the program: the proxy of param
// row 4 (with its user for a 407 challenge), HTTP/1.1, certificate checks on,
// and one synchronous request with a time limit. The web-service queries run
// on the GUI thread and block their dialog while they run, so the request
// waits in a local event loop that takes no user input.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class TZConnection;

using THttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Param row 4: host in ValText, port in ValInt, user and password in the
// first two lines of ValMemo (stored protected, given back plain here).
struct THttpProxy {
    QString Host;
    int Port = 0;
    QString User, Password;
    bool Used() const { return !Host.isEmpty() && Port > 0; }
};
// Reads row 4 on the connection (the main connection when none is named);
// no connection or no row: a proxy that is not used.
THttpProxy ReadHTTPProxy(TZConnection* db = nullptr);

// Program-wide request settings. Tests add their own CA to Ssl; the checks
// themselves are never switched off.
struct THttpSettings {
    QSslConfiguration Ssl = QSslConfiguration::defaultConfiguration();
    int TimeoutMs = 30000;
    qint64 MaxBytes = 32ll * 1024 * 1024;
    // Reads the proxy; tests and the settings dialog's own checks replace it.
    std::function<THttpProxy()> Proxy;
};
THttpSettings& HttpSettings();

// What SetHTTPProxy put on a manager, kept with it for its requests.
struct THttpClientSetup {
    THttpProxy Proxy;
    QByteArray Protocol = "1.1";
};

// Applies the proxy (row 4, or HttpSettings().Proxy when set) and the protocol
// to a freshly created manager: an HTTP proxy with its user and password, and
// the answer to its 407 challenge with the same user, given once per request
// so that a refused password ends in the 407 instead of a loop.
void SetHTTPProxy(QNetworkAccessManager& nam, const QString& protocol = QStringLiteral("1.1"));
void ApplyHTTPProxy(QNetworkAccessManager& nam, const THttpProxy& proxy, const QString& protocol = QStringLiteral("1.1"));
// The set-up SetHTTPProxy put on the manager (defaults when none).
THttpClientSetup HttpClientSetup(const QNetworkAccessManager& nam);

struct THttpRequest {
    QByteArray Method = "GET";
    QUrl Url;
    THttpHeaders Headers;  // extra header lines in this order
    QByteArray ContentType;
    QByteArray UserAgent;  // empty: no user-agent line at all
    QByteArray Body;
    int TimeoutMs = 0;     // 0: HttpSettings().TimeoutMs
    // Empty: HttpSettings().Ssl.
    QSslConfiguration Ssl = QSslConfiguration();
    bool OwnSsl = false;
};

struct THttpResponse {
    bool Arrived = false;  // an answer came, whatever its status
    int Status = 0;        // 0 until an answer arrived
    THttpHeaders Headers;
    QByteArray Body;
    bool TimedOut = false;
    QString Error;         // empty when the transfer ended without a network error
    QByteArray Header(const QByteArray& name) const;  // first of that name, case-free
};

// Sends one request and waits for its answer or the time limit. An answer
// with an error status (401, 404, 500 ...) counts as arrived; a network error,
// a TLS error or the time limit do not. Never throws for network errors.
THttpResponse HttpSend(QNetworkAccessManager& nam, const THttpRequest& request);
// The same with a manager of its own, set up by SetHTTPProxy.
THttpResponse HttpSend(const THttpRequest& request);

// Percent-encoding of one value for a query or a path: letters, digits and
// the characters of `keep` stay, every other byte of its UTF-8 form becomes
// "%" and two upper-case hexadecimal digits.
QByteArray UrlValue(const QString& value, const QByteArray& keep = "-._~");
// Form body "a=1&b=2" with both names and values encoded that way.
QByteArray FormBody(const QList<QPair<QString, QString>>& fields);
