#pragma once
// "Lade PDF": fetches the data sheet behind a web link in a manual field,
// following redirects and, on an HTML page, its first absolute link to a PDF;
// the user chooses where to save it (proposed: "_DL" below the parts' manual
// folder), the field gets the saved file and the file is opened.
//
// Safe by construction: at most five redirects or followed links, never from
// https to http, certificate checks always on, the body limited, the proposed
// name cleaned so it stays in its folder, and the file written through a
// temporary file renamed when complete.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class TField;

// The program's proxy (settings row 4) and HTTP/1.1 through SetHTTPProxy.
void ApplyDownloadProxy(QNetworkAccessManager& nam);

struct TDownloadSettings {
    QSslConfiguration Ssl = QSslConfiguration::defaultConfiguration();
    // The proxy of the first client; empty: none.
    std::function<void(QNetworkAccessManager&)> ApplyProxy = ApplyDownloadProxy;
    int MaxFollow = 5;
    qint64 MaxBytes = 64ll * 1024 * 1024;
    int TimeoutMs = 30000;
    QString UserAgent = QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64; v: 124.0) Gecko/20100101 Firefox/124.0");
};
TDownloadSettings& DownloadSettings();

// "0 Byte", "1000 Byte", "2.4 MB" (number in the locale's format).
QString DownloadSizeText(qint64 bytes);
// The link of the entry: the field's text, else a clipboard text that is an
// http(s) link to a ".pdf" document; empty when neither.
QString DownloadLink(const QString& fieldText, const QString& clipboardText);
// The proposed file: the download folder and the link's document name,
// cleaned (no separators, no ".."); "download.pdf" when nothing is left.
QString ProposedDownloadFile(const QString& downloadDir, const QUrl& link);

// One download: the GET chain of the first client, then, when that brought no
// PDF, one plain GET of the link as entered. Finished is called once.
class TPdfDownload : public QObject {
public:
    struct TResult {
        bool Ok = false;      // a body came
        bool IsPdf = false;
        int HttpCode = 0;
        QString LoggedAddress;
        QByteArray Body;
    };
    TPdfDownload(const QUrl& link, const TDownloadSettings& settings, QObject* parent = nullptr);
    ~TPdfDownload() override;
    void Start();
    std::function<void(const TResult&)> Finished;
    std::function<void(qint64 received)> Progress;
    std::function<void(const QString& text, unsigned color)> Log;
    bool Running() const { return running_; }

private:
    void Get(const QUrl& address, bool plain);
    void ReplyDone(QNetworkReply* reply, bool plain);
    void Follow(const QString& location);
    void SecondGet();
    void Finish();
    QUrl link_;
    TDownloadSettings s_;
    QNetworkAccessManager* nam_ = nullptr;
    QNetworkAccessManager* plainNam_ = nullptr;
    QPointer<QNetworkReply> reply_;
    TResult r_;
    QUrl current_;
    int followed_ = 0;
    bool tooLarge_ = false;
    bool running_ = false;
};

// What the handler needs of the window; tests replace them.
struct TDownloadHooks {
    std::function<bool(const QString& url)> OpenURL;        // default ShellOpenURL
    std::function<bool(const QString& file)> OpenDocument;  // default ShellOpenURL on the file
    std::function<void(const QString& text)> Status;        // status panel 1
    std::function<void(bool busy)> Busy;                    // hourglass cursor
    std::function<void()> Done;                             // after each click's work has ended
};
TDownloadHooks& DownloadHooks();

// mnHandbDownloadClick for the field and the link the popup found. A click
// while a download runs starts nothing. Returns false when nothing started.
bool DownloadManualPdf(TField* field, const QString& link);
bool DownloadRunning();
// Drops a running download without touching its field (the window closes).
void CancelDownload();
