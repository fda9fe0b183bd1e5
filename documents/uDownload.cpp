/*
 * Fetches a PDF manual from a web link, saves it and enters its path in a dataset field.
 * DownloadManualPdf checks the link and starts a TPdfDownload, whose requests run one after
 * another through Get, ReplyDone and Follow until Finish hands the result to Completed. If the
 * first way yields no PDF, SecondGet usually asks for the original link once more through a second
 * network manager, and that answer is final. One download runs at a time, held in Current, and the
 * program's reactions are hooks that may be unset.
 */
#include "documents/uDownload.h"
#include "platform/core/ProgramLocale.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "documents/uHandbuch.h"
#include "online/uHttp.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

void ApplyDownloadProxy(QNetworkAccessManager& nam) { SetHTTPProxy(nam, QStringLiteral("1.1")); }

TDownloadSettings& DownloadSettings()
{
    static TDownloadSettings s;
    return s;
}

// One shared set for the whole program, returned by reference so that it can be filled in. Each
// hook is tested before it is called.
TDownloadHooks& DownloadHooks()
{
    static TDownloadHooks h;
    return h;
}

namespace {
constexpr unsigned kLogFail = 0xC0C0FF, kLogChange = 0xA0FFFF, kLogOk = 0xA0FFA0;

// Both scheme and host are required, so relative links and other schemes such as file or ftp are
// turned down.
bool IsHttp(const QUrl& u)
{
    const QString s = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (s == QLatin1String("http") || s == QLatin1String("https"));
}

bool FirstLineIsPdf(const QByteArray& body)
{
    // Five bytes decide, in upper or lower case; the content type the server declares is not
    // consulted.
    return body.left(5).toLower() == "%pdf-";
}

// The first absolute link of an HTML page when it names a PDF; empty otherwise.
// pdfLink is false when the page's first link is no PDF.
QString HtmlPdfLink(const QByteArray& body, bool& isHtml, bool& pdfLink)
{
    isHtml = pdfLink = false;
    const QString text = QString::fromUtf8(body);
    const QString first = text.section(QLatin1Char('\n'), 0, 0).trimmed().toLower();
    if (!first.startsWith(QLatin1String("<!doctype html")) && !first.startsWith(QLatin1String("<head>")) &&
        !first.startsWith(QLatin1String("<body>")))
        return {};
    isHtml = true;
    const int title = text.indexOf(QLatin1String("<title>"));
    const int marker = text.indexOf(QLatin1String("href=\"http"));
    // indexOf gives -1 for a missing text, so these bounds also reject pages without a title or
    // without an absolute link.
    if (title < 10 || marker < 20) return {};
    // Skips the six characters of href=" so that the link starts at "http". A closing quote has to
    // follow within 1000 characters.
    QString link = text.mid(marker + 6, 1000);
    const int quote = link.indexOf(QLatin1Char('"'));
    if (quote <= 10) return {};
    link = link.left(quote);
    const int dot = link.lastIndexOf(QLatin1Char('.'));
    // The link must end in ".pdf"; one with a query after the file name is not followed.
    if (dot < 0 || link.mid(dot).toLower() != QLatin1String(".pdf")) return {};
    pdfLink = true;
    return DecodeHTMLEntities(link);
}
}  // namespace

QString DownloadSizeText(qint64 bytes)
{
    // 1536 bytes read "1.5 KB" with the decimal sign of the program's locale. Negative counts show
    // as "0 Byte".
    if (bytes <= 0) return QStringLiteral("0 Byte");
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" Byte");
    if (bytes < 1048576) return ProgramLocale().toString(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return ProgramLocale().toString(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString DownloadLink(const QString& fieldText, const QString& clipboardText)
{
    // Text in the field wins unchecked, as DownloadManualPdf tests it later. The clipboard counts
    // only when it holds a web link whose file name ends in ".pdf".
    if (!fieldText.isEmpty()) return fieldText;
    const QUrl u(clipboardText.trimmed());
    if (IsHttp(u) && u.fileName().toLower().endsWith(QLatin1String(".pdf"))) return clipboardText.trimmed();
    return {};
}

QString ProposedDownloadFile(const QString& downloadDir, const QUrl& link)
{
    QString name = FileNameFromData(link.fileName());
    // A link without a usable file name, such as one ending in a slash, gets a fixed name.
    if (name.isEmpty() || name == QLatin1String(".pdf")) name = QStringLiteral("download.pdf");
    return QDir(downloadDir).filePath(name);
}

// ---- the GET chain -----------------------------------------------------------

TPdfDownload::TPdfDownload(const QUrl& link, const TDownloadSettings& settings, QObject* parent)
    : QObject(parent), link_(link), s_(settings)
{
    // The proxy setting goes to the first manager only. Both belong to this object and are deleted
    // with it.
    nam_ = new QNetworkAccessManager(this);
    if (s_.ApplyProxy) s_.ApplyProxy(*nam_);
    plainNam_ = new QNetworkAccessManager(this);
}

TPdfDownload::~TPdfDownload()
{
    // abort() emits finished at once, so the callback is cleared and the signals are disconnected
    // first. Otherwise ReplyDone would run in an object that is being destroyed.
    Finished = nullptr;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void TPdfDownload::Start()
{
    // The count of followed links is not reset here, so an object is meant for a single download.
    running_ = true;
    // The first request keeps what the link says except its fragment.
    QUrl first = link_;
    first.setFragment(QString());
    r_.LoggedAddress = link_.toString();
    Get(first, false);
}

void TPdfDownload::Get(const QUrl& address, bool plain)
{
    current_ = address;
    r_.Body.clear();
    tooLarge_ = false;
    QNetworkRequest rq(address);
    rq.setSslConfiguration(s_.Ssl);
    // Redirects are left to Follow, which applies its own limit and refuses to go from https to
    // http.
    rq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    rq.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    rq.setTransferTimeout(s_.TimeoutMs);
    rq.setHeader(QNetworkRequest::UserAgentHeader, s_.UserAgent);
    rq.setRawHeader("Accept", "*/*");
    QNetworkReply* reply = (plain ? plainNam_ : nam_)->get(rq);
    reply_ = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // A missing length reads as 0 and passes; the check while reading then enforces the limit.
        const qint64 len = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (len > s_.MaxBytes) {
            // The flag must be set before abort(), because the finished signal leads straight into
            // ReplyDone, which reads it.
            tooLarge_ = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (tooLarge_) return;
        r_.Body += reply->readAll();
        if (r_.Body.size() > s_.MaxBytes) {
            tooLarge_ = true;
            r_.Body.clear();
            reply->abort();
            return;
        }
        if (Progress) Progress(r_.Body.size());
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, plain] { ReplyDone(reply, plain); });
}

void TPdfDownload::ReplyDone(QNetworkReply* reply, bool plain)
{
    reply->deleteLater();
    // An answer that is no longer the current request is dropped and must not touch the result.
    if (reply != reply_) return;
    reply_ = nullptr;
    // Collects bytes that arrived after the last readyRead.
    if (!tooLarge_) r_.Body += reply->readAll();
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r_.HttpCode = code;
    if (tooLarge_) {
        if (Log) Log(QStringLiteral("Download PDF, too large (over %1): ").arg(DownloadSizeText(s_.MaxBytes)) +
                         current_.toString(), kLogFail);
        r_.Body.clear();
        r_.Ok = r_.IsPdf = false;
        Finish();  // no second try: it would bring the same body
        return;
    }
    // A code of 0 means that no HTTP answer came, for example after a timeout or a failed name
    // lookup.
    const bool connected = code > 0;
    if (plain) {
        // The plain GET counts whatever it brought.
        if (connected) {
            r_.Ok = true;
            r_.IsPdf = FirstLineIsPdf(r_.Body);
        }
        Finish();
        return;
    }
    if (!connected) {
        SecondGet();
        return;
    }
    QString location;
    if (code == 301 || code == 302 || code == 303 || code == 307 || code == 308)
        location = QString::fromUtf8(reply->rawHeader("Location"));
    // With no usable Location the body itself is examined: a PDF ends the chain, and an HTML page
    // may supply the next link.
    if (location.size() <= 1) {
        if (FirstLineIsPdf(r_.Body)) {
            r_.Ok = r_.IsPdf = true;
            Finish();
            return;
        }
        bool html = false, pdfLink = false;
        const QString link = HtmlPdfLink(r_.Body, html, pdfLink);
        if (link.isEmpty()) {
            // No PDF and no link to one: the plain GET has the last word.
            SecondGet();
            return;
        }
        r_.LoggedAddress = link;
        location = link;
    }
    Follow(location);
}

void TPdfDownload::Follow(QString const& locationIn)
{
    QString location = locationIn;
    const QString low = location.toLower();
    // A target starting with "self" is no address, so the original link is asked again.
    if (low.startsWith(QLatin1String("self"))) {
        SecondGet();
        return;
    }
    if (!low.startsWith(QLatin1String("https://")) && !low.startsWith(QLatin1String("http://"))) {
        // Relative to the link in the field (its port included).
        QString base = link_.scheme() + QStringLiteral("://") + link_.host();
        if (link_.port() > 0) base += QLatin1Char(':') + QString::number(link_.port());
        location = location.startsWith(QLatin1Char('/')) ? base + location : base + QLatin1Char('/') + location;
    }
    const QUrl next(location);
    if (location.size() <= 8 || !IsHttp(next)) {
        SecondGet();
        return;
    }
    if (current_.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        next.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        if (Log) Log(QStringLiteral("Download PDF, refused to leave https for: ") + location, kLogFail);
        r_.Ok = r_.IsPdf = false;
        r_.Body.clear();
        // Ends as a failure without the second GET.
        Finish();
        return;
    }
    // Redirects and links taken from HTML pages share this count. With a MaxFollow of 5 the sixth
    // target is not fetched.
    if (++followed_ > s_.MaxFollow) {
        if (Log) Log(QStringLiteral("Download PDF, too many redirects: ") + location, kLogFail);
        SecondGet();
        return;
    }
    if (Log) Log(QStringLiteral("Download PDF, change URL to: ") + location, kLogChange);
    Get(next, false);
}

void TPdfDownload::SecondGet()
{
    // Clears the verdict of the first way, so that only the plain answer counts. ReplyDone
    // finishes after a plain request whatever it brought, which rules out a loop.
    r_.Ok = r_.IsPdf = false;
    Get(link_, true);
}

void TPdfDownload::Finish()
{
    // Cleared before the callback, so DownloadRunning already answers false while the save dialog
    // is open.
    running_ = false;
    if (Finished) {
        // The call goes through a copy, which stays intact if Finished is cleared meanwhile.
        auto f = Finished;
        f(r_);
    }
}

// ---- the menu entry ------------------------------------------------------------

namespace {
QPointer<TPdfDownload>& Current()
{
    // The QPointer turns null by itself when the download object is deleted, so no one has to
    // reset it.
    static QPointer<TPdfDownload> d;
    return d;
}

void Status(const QString& text)
{
    if (DownloadHooks().Status) DownloadHooks().Status(text);
}

bool SaveBody(const QString& target, const QByteArray& body)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(). A failed write
    // therefore leaves an existing file as it was and returns false.
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(body);
    return f.commit();
}

void Completed(TDataSet* ds, TField* field, const QString& link, const QString& target,
               const TPdfDownload::TResult& r)
{
    TRACE(QStringLiteral("TfrmMain.mnHandbDownloadClick.4"));
    TDownloadHooks& h = DownloadHooks();
    // The busy display ends before the save dialog appears.
    if (h.Busy) h.Busy(false);
    bool saved = false;
    QString file = target;
    if (r.Ok && r.IsPdf) {
        TRACE(QStringLiteral("TfrmMain.mnHandbDownloadClick.5"));
        if (SelectFile(TFileMode::Save, QStringLiteral("Speichere PDF Datei als"), QStringLiteral("PDF|*.pdf"), file,
                       QFileInfo(target).absolutePath(), QStringLiteral(".pdf"))) {
            // A name typed without an extension gets ".pdf"; any other extension is kept.
            if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".pdf");
            saved = SaveBody(file, r.Body);
            if (!saved)
                ErrMsgLog(QStringLiteral("Download PDF, cannot write: ") + file, 0, TColor(kLogFail));
        }
    } else if (r.Ok) {
        ErrMsgLog(QStringLiteral("Download PDF, failed: ") + r.LoggedAddress, 0, TColor(kLogFail));
    } else {
        ErrMsgLog(QStringLiteral("Download PDF, fail (%1):").arg(r.HttpCode) + r.LoggedAddress, 0, TColor(kLogFail));
    }
    // Three outcomes follow. A saved file is entered in the field, which is left unposted, and
    // opened. An answer that is no PDF opens the link itself instead. A cancelled dialog or a
    // failed write does neither.
    if (saved && ds && field) {
        TRACE(QStringLiteral("TfrmMain.mnHandbDownloadClick.6"));
        if (!ds->IsEditing()) ds->Edit();
        field->SetAsString(PathToDirMacro(file));
        Status(LangConstRaw(12) + QLatin1Char(' ') + file);
        if (h.OpenDocument) h.OpenDocument(file);
        else ShellOpenDocument(file);
        ErrMsgLog(QStringLiteral("Download PDF, successfully: ") + r.LoggedAddress, 0, TColor(kLogOk));
    } else if (!(r.Ok && r.IsPdf)) {
        TRACE(QStringLiteral("TfrmMain.mnHandbDownloadClick.7"));
        if (h.OpenURL) h.OpenURL(link);
        else ShellOpenURL(link);
    }
    if (h.Done) h.Done();
}
}  // namespace

bool DownloadRunning() { return Current() && Current()->Running(); }

void CancelDownload()
{
    if (!Current()) return;
    // Read before the delete, which takes the object away. The destructor drops the callback, so
    // Completed will not run and the busy display has to be ended here.
    const bool running = Current()->Running();
    delete Current().data();
    if (running && DownloadHooks().Busy) DownloadHooks().Busy(false);
}

bool DownloadManualPdf(TField* field, const QString& link)
{
    TRACE(QStringLiteral("TfrmMain.mnHandbDownloadClick"));
    // False means that nothing was started; true says only that the request is under way. Success
    // or failure shows up later in Completed.
    if (!field || !field->DataSet() || DownloadRunning()) return false;
    if (field->DataSet()->ReadOnly() || AppContext().ReadOnlyMode) return false;
    const QUrl url(link.trimmed());
    if (!IsHttp(url)) return false;
    const QString base = DocsContext().BauteilDefHandbuchDir;
    if (base.isEmpty()) return false;
    const QString dir = QDir(base).filePath(QStringLiteral("_DL"));
    QDir().mkpath(dir);
    const QString target = ProposedDownloadFile(dir, url);
    // The name comes from the link, so the resulting path is checked to lie within the download
    // folder.
    if (!PathInsideFolder(target, dir)) return false;
    // Comes after the last early return, since those paths would never switch the display off
    // again.
    if (DownloadHooks().Busy) DownloadHooks().Busy(true);
    auto* d = new TPdfDownload(url, DownloadSettings(), qApp);
    Current() = d;
    TDataSet* dataset = field->DataSet();
    d->Progress = [](qint64 n) { Status(DownloadSizeText(n)); };
    d->Log = [](const QString& text, unsigned color) { ErrMsgLog(text, 0, TColor(color)); };
    // The dataset and field are captured as plain pointers, so they have to outlive the download,
    // or CancelDownload must be called before they go.
    d->Finished = [d, dataset, field, link, target](const TPdfDownload::TResult& r) {
        CallGuarded([&] { Completed(dataset, field, link, target, r); });
        // The callback runs inside a method of d, so the object may only be deleted once control
        // is back in the event loop.
        d->deleteLater();
    };
    d->Start();
    return true;
}
