// "Lade PDF" against real HTTP and HTTPS servers on 127.0.0.1: the test makes
// its own CA and server certificate with openssl, trusts the CA only in the
// download's own TLS settings, and serves PDFs, redirects, an HTML page that
// links a PDF, a redirect loop and oversized bodies.
#include "common/uErrMessages.h"
#include "documents/uDownload.h"
#include "documents/uHandbuch.h"
#include "online/uHttp.h"
#include "platform/db/MemDataset.h"
#include "platform/forms/Dialogs.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Runs DownloadManualPdf from link to saved file against servers that the test process hosts
// itself. TLoopbackServer looks up a request's path in Routes, turns the TReply into a raw HTTP
// answer and records the target in Requests. The ManualDownload fixture makes certificates with
// TTestPki, starts an HTTP and an HTTPS server, and swaps the shared download settings, hooks and
// log proc for its own until TearDown. A test scripts the save dialog with TTestResponder, calls
// Run, which waits for the Done hook, and then checks the file, the field, the log and what was
// opened.
const QByteArray kPdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << >>\n%%EOF\n";

// Filled by position in the routes: TReply{200, {}, {}, -1, true} is a 200 answer without Location
// or length. When declaredLength is 0 or more, or noLength is set, body is ignored and filler
// bytes are sent.
struct TReply {
    int code = 200;
    QByteArray location;
    QByteArray body;
    qint64 declaredLength = -1;  // a long body sent in chunks
    bool noLength = false;       // ends with the connection
};

// Works on the event loop of the thread that made it, so a request is answered only while that
// thread processes events, as in WaitUntil. A connection carries one request: the answer says
// 'Connection: close' and the server hangs up after it.
class TLoopbackServer : public QTcpServer {
public:
    // Port 0 lets the system pick a free port, which Base() reports. The TLS configuration is kept
    // as a pointer, so it has to outlive the server.
    explicit TLoopbackServer(const QSslConfiguration* tls = nullptr) : tls_(tls) { listen(QHostAddress::LocalHost, 0); }
    QHash<QString, std::function<TReply()>> Routes;
    QStringList Requests;  // request targets as sent, with their query
    QString Base() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(serverPort());
    }

protected:
    void incomingConnection(qintptr fd) override
    {
        QTcpSocket* s = tls_ ? new QSslSocket(this) : new QTcpSocket(this);
        s->setSocketDescriptor(fd);
        if (tls_) {
            auto* ssl = static_cast<QSslSocket*>(s);
            ssl->setSslConfiguration(*tls_);
            // Needs the certificate and key from the configuration set just before. readyRead then
            // delivers decrypted bytes, so a client that breaks off the handshake leaves no entry
            // in Requests.
            ssl->startServerEncryption();
        }
        auto* buf = new QByteArray;
        connect(s, &QTcpSocket::disconnected, s, [s, buf] {
            delete buf;
            s->deleteLater();
        });
        connect(s, &QTcpSocket::readyRead, s, [this, s, buf] {
            *buf += s->readAll();
            const int end = buf->indexOf("\r\n\r\n");
            // A request may arrive in several pieces; nothing is answered before the blank line
            // that ends the headers.
            if (end < 0) return;
            // Takes the middle word of the request line: 'GET /r302?lang=de HTTP/1.1' gives
            // '/r302?lang=de'. The route is then looked up without the query, as '/r302', while
            // Requests keeps the full target.
            const QByteArray target = buf->left(buf->indexOf("\r\n")).split(' ').value(1);
            buf->clear();
            Requests << QString::fromLatin1(target);
            const QString path = QString::fromLatin1(target).section(QLatin1Char('?'), 0, 0);
            TReply r = Routes.contains(path) ? Routes[path]() : TReply{404, {}, "not here"};
            QByteArray head = "HTTP/1.1 " + QByteArray::number(r.code) + " X\r\nConnection: close\r\n";
            if (!r.location.isEmpty()) head += "Location: " + r.location + "\r\n";
            const qint64 len = r.declaredLength >= 0 ? r.declaredLength : r.body.size();
            if (!r.noLength) head += "Content-Length: " + QByteArray::number(len) + "\r\n";
            s->write(head + "\r\n");
            if (r.declaredLength < 0 && !r.noLength) {
                s->write(r.body);
                s->disconnectFromHost();
                return;
            }
            // A long body goes out chunk by chunk while the client takes it.
            auto* left = new qint64(r.noLength ? (200ll << 20) : len);
            const QByteArray chunk(64 * 1024, 'x');
            // Stops adding once 256 KiB (4 chunks of 64 KiB) are queued and goes on when
            // bytesWritten reports progress, so a huge body does not sit in memory at once. The
            // counter is on the heap because connect stores a copy of this lambda, and both copies
            // have to count down the same number.
            auto more = [s, left, chunk] {
                while (*left > 0 && s->bytesToWrite() < 4 * chunk.size()) {
                    const qint64 n = std::min<qint64>(*left, chunk.size());
                    s->write(chunk.constData(), n);
                    *left -= n;
                }
                if (*left <= 0) s->disconnectFromHost();
            };
            connect(s, &QTcpSocket::bytesWritten, s, more);
            connect(s, &QTcpSocket::disconnected, s, [left] { delete left; });
            more();
        });
    }

private:
    const QSslConfiguration* tls_;
};

bool Openssl(const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// A CA and a server certificate for 127.0.0.1 made for this test run.
struct TTestPki {
    TestTempDir dir;
    QSslCertificate ca, server;
    QSslKey key;
    bool ok = false;
    TTestPki()
    {
        const QString d = dir.Path();
        QFile ext(d + QStringLiteral("/ext.cnf"));
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        ext.close();
        // The steps build on each other: the CA, then the server's key and request, then that
        // request signed by the CA. The && stops at the first failure, and -nodes leaves the keys
        // unencrypted so that QSslKey can read them without a passphrase.
        ok = Openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt", "-days", "2",
                      "-subj", "/CN=Vanto Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                      "keyUsage=critical,keyCertSign,cRLSign"},
                     d) &&
             Openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "srv.key", "-out", "srv.csr", "-subj", "/CN=127.0.0.1"}, d) &&
             Openssl({"x509", "-req", "-in", "srv.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial", "-out", "srv.crt",
                      "-days", "2", "-extfile", "ext.cnf"},
                     d);
        if (!ok) return;
        auto read = [&](const char* f) {
            QFile x(d + QLatin1Char('/') + QLatin1String(f));
            x.open(QIODevice::ReadOnly);
            return x.readAll();
        };
        ca = QSslCertificate(read("ca.crt"));
        server = QSslCertificate(read("srv.crt"));
        key = QSslKey(read("srv.key"), QSsl::Rsa);
        ok = !ca.isNull() && !server.isNull() && !key.isNull();
    }
};

// The order of the members matters: they are destroyed in reverse, so both servers are gone before
// serverTls, which the HTTPS server points to.
class ManualDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pki.ok) << "openssl could not make the test certificates";
        serverTls = QSslConfiguration::defaultConfiguration();
        serverTls.setLocalCertificate(pki.server);
        serverTls.setPrivateKey(pki.key);
        http = std::make_unique<TLoopbackServer>();
        https = std::make_unique<TLoopbackServer>(&serverTls);
        ASSERT_TRUE(http->isListening() && https->isListening());
        for (TLoopbackServer* s : {http.get(), https.get()}) {
            s->Routes[QStringLiteral("/f/a.pdf")] = [] { return TReply{200, {}, kPdf}; };
            s->Routes[QStringLiteral("/r302")] = [] { return TReply{302, "/f/a.pdf", "moved"}; };
            s->Routes[QStringLiteral("/loop")] = [] { return TReply{302, "/loop", "again"}; };
            s->Routes[QStringLiteral("/big.pdf")] = [] { return TReply{200, {}, {}, 100ll << 20}; };
            s->Routes[QStringLiteral("/stream.pdf")] = [] { return TReply{200, {}, {}, -1, true}; };
            s->Routes[QStringLiteral("/page.html")] = [s] {
                return TReply{200, {},
                              "<!DOCTYPE html>\n<html><head><title>Datenblatt</title></head><body><p>Datenblatt als PDF: "
                              "<a href=\"" + s->Base().toLatin1() + "/f/a.pdf\">hier</a></p></body></html>\n"};
            };
        }
        https->Routes[QStringLiteral("/tohttp")] = [this] { return TReply{302, (http->Base() + QStringLiteral("/f/a.pdf")).toLatin1(), "x"}; };
        saved = DownloadSettings();
        DownloadSettings().Ssl = QSslConfiguration::defaultConfiguration();
        // Replaces the list instead of adding to it: the download trusts the test CA and no other.
        DownloadSettings().Ssl.setCaCertificates({pki.ca});
        DownloadSettings().Ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        savedDir = DocsContext().BauteilDefHandbuchDir;
        DocsContext().BauteilDefHandbuchDir = folder.Path() + QStringLiteral("/handbuch");
        savedHooks = DownloadHooks();
        DownloadHooks() = {};
        DownloadHooks().OpenURL = [this](const QString& u) {
            browser << u;
            return true;
        };
        DownloadHooks().OpenDocument = [this](const QString& f) {
            opened << f;
            return true;
        };
        DownloadHooks().Done = [this] { ++done; };
        ErrMsgSetLogProc([this](const QString& t, int, TColor) {
            QMutexLocker l(&logMutex);
            log << t;
        });
        part.AddFieldDef(QStringLiteral("Handbuch"), TFieldType::ftString, 250);
        part.Open();
        part.Append();
        part.Post();
    }
    void TearDown() override
    {
        // The log proc and the hooks capture this, so they have to go before the fixture does; a
        // later call would reach a destroyed object.
        ErrMsgSetLogProc({});
        DownloadSettings() = saved;
        DownloadHooks() = savedHooks;
        DocsContext().BauteilDefHandbuchDir = savedDir;
    }
    TField* Field() { return part.FieldByName(QStringLiteral("Handbuch")); }
    QString DlDir() const { return folder.Path() + QStringLiteral("/handbuch/_DL"); }
    // Runs the menu entry and waits until its work has ended.
    bool Run(const QString& link)
    {
        // The counter only goes up, so comparing it with the value from before lets one test run
        // several downloads. False means that the download did not start or that Done did not come
        // within 20 seconds.
        const int before = done;
        if (!DownloadManualPdf(Field(), link)) return false;
        return WaitUntil([&] { return done > before; }, 20000);
    }
    bool Logged(const QString& line)
    {
        QMutexLocker l(&logMutex);
        return log.contains(line);
    }

    TTestResponder noDialog;  // any dialog a test does not script is a failure, never a wait
    TTestPki pki;
    QSslConfiguration serverTls;
    std::unique_ptr<TLoopbackServer> http, https;
    TestTempDir folder;
    TMemDataset part;
    TDownloadSettings saved;
    TDownloadHooks savedHooks;
    QString savedDir;
    QStringList browser, opened, log;
    QMutex logMutex;
    int done = 0;
};

TEST_F(ManualDownload, RedirectToPathOfTheLinkIsSavedLinkedAndOpened)
{
    for (TLoopbackServer* s : {http.get(), https.get()}) {
        SCOPED_TRACE(s->Base().toStdString());
        // Empties the field so that the second round cannot pass on what the first one left
        // behind.
        part.Edit();
        Field()->Clear();
        part.Post();
        opened.clear();
        const QString link = s->Base() + QStringLiteral("/r302");
        // The proposal comes from the link as entered, 'r302', not from the redirect's target
        // 'a.pdf'. The dialog returns it unchanged, and the missing extension is added on saving,
        // which gives 'r302.pdf'.
        const QString proposed = DlDir() + QStringLiteral("/r302");
        TTestResponder r;
        r.ExpectFile(TDialogKind::SaveFile, QStringLiteral("Speichere PDF Datei als"), proposed);
        ASSERT_TRUE(Run(link));
        ASSERT_EQ(r.Seen().size(), 1);
        EXPECT_EQ(r.Seen()[0].Value, proposed);  // download folder and the link's document name
        EXPECT_TRUE(Logged(QStringLiteral("Download PDF, change URL to: ") + s->Base() + QStringLiteral("/f/a.pdf")));
        // Saved with the default extension, linked in the field and opened.
        const QString file = proposed + QStringLiteral(".pdf");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), kPdf);
        EXPECT_EQ(DirMacroToPath(Field()->AsString()), file);
        EXPECT_EQ(opened, QStringList{file});
    }
}

TEST_F(ManualDownload, SavedPdfIsTheBodyAndTheFieldLinksIt)
{
    const QString link = https->Base() + QStringLiteral("/r302?lang=de&user=x");
    const QString target = DlDir() + QStringLiteral("/Datenblatt.pdf");
    TTestResponder r;
    r.ExpectFile(TDialogKind::SaveFile, QStringLiteral("Speichere PDF Datei als"), target);
    ASSERT_TRUE(Run(link));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kPdf);
    EXPECT_EQ(Field()->AsString(), PathToDirMacro(target));
    EXPECT_EQ(opened, QStringList{target});
    EXPECT_TRUE(browser.isEmpty());
    // The first request kept the link's query.
    EXPECT_EQ(https->Requests.value(0), QStringLiteral("/r302?lang=de&user=x"));
    EXPECT_TRUE(Logged(QStringLiteral("Download PDF, successfully: ") + link));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(DlDir()).entryList(QDir::Files), QStringList{QStringLiteral("Datenblatt.pdf")});
}

TEST_F(ManualDownload, CancelledSaveLinksAndOpensNothing)
{
    // A file of the proposed name is already there: it is not taken instead.
    QDir().mkpath(DlDir());
    QFile old(DlDir() + QStringLiteral("/a.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    TTestResponder r;
    r.ExpectFile(TDialogKind::SaveFile, QStringLiteral("Speichere PDF Datei als"), QString());
    // Run still succeeds, because Done fires after a cancel as well; the empty path from the
    // dialog is what stops the saving.
    ASSERT_TRUE(Run(http->Base() + QStringLiteral("/f/a.pdf")));
    EXPECT_TRUE(Field()->IsNull());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(browser.isEmpty());
    QFile again(DlDir() + QStringLiteral("/a.pdf"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("old"));
}

TEST_F(ManualDownload, HtmlPageLinkingAPdfIsFollowed)
{
    TTestResponder r;
    r.ExpectFile(TDialogKind::SaveFile, QString(), DlDir() + QStringLiteral("/x.pdf"));
    ASSERT_TRUE(Run(http->Base() + QStringLiteral("/page.html")));
    EXPECT_TRUE(http->Requests.contains(QStringLiteral("/f/a.pdf")));
    // A link found in a page replaces the entered one: the success line names the PDF's own
    // address here, whereas after a redirect it names the link as entered.
    EXPECT_TRUE(Logged(QStringLiteral("Download PDF, successfully: ") + http->Base() + QStringLiteral("/f/a.pdf")));
}

TEST_F(ManualDownload, RedirectLoopEndsAsFailed)
{
    // The answer of /loop points back to /loop, so only the limit on followed addresses ends the
    // chain. The link then goes to the browser.
    const QString link = http->Base() + QStringLiteral("/loop");
    ASSERT_TRUE(Run(link));
    // At most five followed addresses, then the plain request of the link as entered.
    EXPECT_EQ(http->Requests.size(), 1 + 5 + 1);
    EXPECT_TRUE(Logged(QStringLiteral("Download PDF, failed: ") + link));
    EXPECT_EQ(browser, QStringList{link});
    EXPECT_TRUE(Field()->IsNull());
}

TEST_F(ManualDownload, HttpsNeverRedirectsToHttp)
{
    const QString link = https->Base() + QStringLiteral("/tohttp");
    ASSERT_TRUE(Run(link));
    // The redirect is refused before any contact, so the HTTP server sees no request at all and
    // the link goes to the browser instead.
    EXPECT_TRUE(http->Requests.isEmpty());
    EXPECT_TRUE(Field()->IsNull());
    EXPECT_FALSE(QFileInfo::exists(DlDir() + QStringLiteral("/tohttp")));
    EXPECT_EQ(browser, QStringList{link});
}

TEST_F(ManualDownload, UntrustedCertificateIsRefused)
{
    DownloadSettings().Ssl = QSslConfiguration::defaultConfiguration();  // the test CA not trusted
    const QString link = https->Base() + QStringLiteral("/f/a.pdf");
    ASSERT_TRUE(Run(link));
    // The handshake fails before a request is sent, so the server has nothing to record.
    EXPECT_TRUE(https->Requests.isEmpty());
    EXPECT_TRUE(Logged(QStringLiteral("Download PDF, fail (0):") + link));
    EXPECT_TRUE(Field()->IsNull());
}

TEST_F(ManualDownload, OversizedBodiesAreRefused)
{
    ASSERT_TRUE(Run(http->Base() + QStringLiteral("/big.pdf")));  // 100 MiB announced
    EXPECT_TRUE(Field()->IsNull());
    // 1 << 20 is 1048576 bytes. The stream announces no length, so the limit can only take effect
    // while the bytes are coming in, unlike the 104857600 bytes above, which the header already
    // gives away.
    DownloadSettings().MaxBytes = 1 << 20;
    ASSERT_TRUE(Run(http->Base() + QStringLiteral("/stream.pdf")));  // no length, would go on for 200 MiB
    EXPECT_TRUE(Field()->IsNull());
    EXPECT_FALSE(QDir(DlDir()).exists() && !QDir(DlDir()).entryList(QDir::Files).isEmpty());
}

TEST_F(ManualDownload, SecondClickDuringTransferStartsNothing)
{
    // Calls DownloadManualPdf directly because Run would wait for the end, and the second call has
    // to come while the first transfer is still under way.
    ASSERT_TRUE(DownloadManualPdf(Field(), http->Base() + QStringLiteral("/big.pdf")));
    EXPECT_TRUE(DownloadRunning());
    EXPECT_FALSE(DownloadManualPdf(Field(), http->Base() + QStringLiteral("/f/a.pdf")));
    ASSERT_TRUE(WaitUntil([&] { return done > 0; }, 20000));
    EXPECT_FALSE(DownloadRunning());
}

TEST_F(ManualDownload, FirstRequestGoesThroughTheConfiguredProxy)
{
    // The loopback server stands in for the proxy: it sees the absolute target
    // of a host that no resolver knows, so only the proxy can answer it.
    TLoopbackServer proxy;
    ASSERT_TRUE(proxy.isListening());
    const QString link = QStringLiteral("http://vanto-datenblatt.invalid/f/a.pdf");
    // The key is the whole URL, since a proxied request carries the absolute address as its target
    // where a direct one carries just the path.
    proxy.Routes[link] = [] { return TReply{200, {}, kPdf}; };
    const auto savedProxy = HttpSettings().Proxy;
    const quint16 port = proxy.serverPort();
    HttpSettings().Proxy = [port] {
        THttpProxy p;
        p.Host = QStringLiteral("127.0.0.1");
        p.Port = port;
        return p;
    };
    TTestResponder r;
    r.ExpectFile(TDialogKind::SaveFile, QStringLiteral("Speichere PDF Datei als"), DlDir() + QStringLiteral("/a.pdf"));
    const bool ran = Run(link);
    // Restored before the ASSERT: a failed ASSERT leaves the test at once, and later tests would
    // then send their requests to a proxy that no longer exists.
    HttpSettings().Proxy = savedProxy;
    ASSERT_TRUE(ran);
    EXPECT_EQ(proxy.Requests, QStringList{link});
    QFile f(DlDir() + QStringLiteral("/a.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kPdf);
    EXPECT_TRUE(Logged(QStringLiteral("Download PDF, successfully: ") + link));
}

TEST(DownloadTexts, SizesAndLinks)
{
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(DownloadSizeText(0), QStringLiteral("0 Byte"));
    EXPECT_EQ(DownloadSizeText(1000), QStringLiteral("1000 Byte"));
    // German under the machine's C locale.
    EXPECT_EQ(DownloadSizeText(2048), QStringLiteral("2,0 KB"));
    // Units step by 1024: 1000 stays in bytes, 2048 / 1024 gives 2,0 KB, and 2500000 / 1048576 =
    // 2.38 is rounded to 2,4 MB.
    EXPECT_EQ(DownloadSizeText(2500000), QStringLiteral("2,4 MB"));
    // The clipboard counts only as an http(s) link to a PDF document (any case).
    EXPECT_EQ(DownloadLink({}, QStringLiteral("https://x.example/DS.PDF")), QStringLiteral("https://x.example/DS.PDF"));
    EXPECT_EQ(DownloadLink({}, QStringLiteral("https://x.example/page")), QString());
    EXPECT_EQ(DownloadLink({}, QStringLiteral("ftp://x.example/a.pdf")), QString());
    // A link in the first argument wins over the clipboard, even without .pdf at its end.
    EXPECT_EQ(DownloadLink(QStringLiteral("http://f/x"), QStringLiteral("https://x/a.pdf")), QStringLiteral("http://f/x"));
    // The proposed name stays in the download folder.
    const struct {
        const char* url;
        const char* file;
    } cases[] = {{"http://h/a/b.pdf", "/dl/b.pdf"},
                 {"http://h/a/..%2F..%2Fetc%2Fpasswd", "/dl/passwd"},
                 {"http://h/", "/dl/download.pdf"},
                 {"http://h/..", "/dl/download.pdf"}};
    // '..%2F..%2Fetc%2Fpasswd' decodes to '../../etc/passwd', of which only the last part is kept.
    // A path that ends in '/' or '..' yields no usable name and falls back to download.pdf.
    for (const auto& c : cases)
        EXPECT_EQ(ProposedDownloadFile(QStringLiteral("/dl"), QUrl(QString::fromLatin1(c.url))), QLatin1String(c.file)) << c.url;
}

}  // namespace
