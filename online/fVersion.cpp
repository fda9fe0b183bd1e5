/*
 * Loads the list of downloadable versions from the web, records it in the database and shows it in
 * a window from which single files can be downloaded and checked. VersionCheck works without the
 * window and opens it only when the recorded list has changed; the window fetches the list itself
 * from a timer after it is shown and hands the bytes back to VersionCheck. Rows live in an
 * in-memory dataset whose Status field decides both the cell colour and whether the download
 * button is enabled. A download runs in a nested event loop, so downloading_ and cancel_
 * coordinate the button, grid and close handlers with the transfer still in progress.
 */
#include "online/fVersion.h"

#include "common/HelpContext.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "online/uBrowserLinks.h"
#include "online/uHttp.h"
#include "online/uOnlineSettings.h"
#include "online/uVersion.h"
#include "platform/core/Color.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataset.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

// The one open window, or null. The constructor sets it and the destructor clears it, so reopening
// after a close builds a new form.
TfrmVersion* frmVersion = nullptr;

namespace {

const QByteArray kUserAgent = "Mozilla/5.0 (X11; Linux x86_64; rv:102.0) Gecko/20100101 Firefox/102.0";

// VersionURL takes precedence when it is set; otherwise VersionListURL is used.
QString ListURL()
{
    const TOnlineSettings& s = OnlineSettings();
    return s.VersionURL.isEmpty() ? s.VersionListURL : s.VersionURL;
}

}  // namespace

// Succeeds only for an arrived answer with status 200 and a body that is more than white space; a
// blank 200 page counts as failure. On failure the result is empty, and ok may be null. Exceptions
// pass through, so callers have to catch them.
QByteArray FetchVersionList(const QString& url, bool* ok)
{
    THttpRequest r;
    r.Url = QUrl(url);
    r.UserAgent = kUserAgent;
    const THttpResponse a = HttpSend(r);
    const bool good = a.Arrived && a.Status == 200 && !a.Body.trimmed().isEmpty();
    if (ok) *ok = good;
    return good ? a.Body : QByteArray();
}

// With a stream, the given bytes are only parsed and recorded. Without one, the list is fetched
// here and the window opens if RecordVersionList reports a change. An empty stream, a failed fetch
// or a list that yields no text ends the check without a message and leaves the record untouched.
void VersionCheck(TZConnection* db, const QByteArray* stream)
{
    TRACE(QStringLiteral("TfrmMain.VersionCheck"));
    QByteArray xml;
    if (stream) {
        if (stream->isEmpty()) return;
        xml = *stream;
    } else {
        bool ok = false;
        try {
            xml = FetchVersionList(ListURL(), &ok);
        } catch (const std::exception&) {
            return;
        }
        if (!ok) return;
    }
    const QString text = VersionListText(ParseVersionList(xml));
    if (text.isEmpty()) return;
    const bool changed = RecordVersionList(db, text);
    // The stream test matters because the window's own timer calls in with a stream: it is already
    // open and must not be raised again by its own load.
    if (!stream && changed) btnInfoVersionClick(nullptr, db);
}

void btnInfoVersionClick(QWidget* owner, TZConnection* db)
{
    TRACE(QStringLiteral("TfrmMain.btnInfoVersionClick"));
    // The result of new is not kept here because the constructor stores itself in frmVersion.
    if (!frmVersion) new TfrmVersion(owner, db);
    frmVersion->show();
    frmVersion->raise();
    frmVersion->activateWindow();
}

TfrmVersion::TfrmVersion(QWidget* owner, TZConnection* db)
    : TForm(owner, QStringLiteral("frmVersion")), db_(db), mem_(std::make_unique<TMemDataset>(QStringLiteral("memVersion")))
{
    frmVersion = this;
    // Closing destroys the form, so an accepted close must not happen while one of its methods is
    // still running; closeEvent sees to that for downloads.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    SetCaption(QStringLiteral("Vanto Downloads"));
    SetHelpContext(this, 9700);

    mem_->AddFieldDef(QStringLiteral("Bezeichnung"), TFieldType::ftString, 100);
    mem_->AddFieldDef(QStringLiteral("Version"), TFieldType::ftString, 20);
    mem_->AddFieldDef(QStringLiteral("Status"), TFieldType::ftInteger);
    mem_->AddFieldDef(QStringLiteral("Größe"), TFieldType::ftString, 15);
    mem_->AddFieldDef(QStringLiteral("Link"), TFieldType::ftString, 200);
    mem_->AddFieldDef(QStringLiteral("MD5"), TFieldType::ftString, 64);
    mem_->Open();
    const std::pair<const char*, int> widths[] = {{"Bezeichnung", 27}, {"Version", 10}, {"Status", 10},
                                                  {"Größe", 12},       {"Link", 20},    {"MD5", 20}};
    // The names go through fromUtf8 because "Größe" is not ASCII; the hidden names below are plain
    // ASCII, so Latin-1 is enough.
    for (const auto& [name, w] : widths) mem_->FieldByName(QString::fromUtf8(name))->SetDisplayWidth(w);
    for (const char* hidden : {"Status", "Link", "MD5"}) mem_->FieldByName(QLatin1String(hidden))->SetVisible(false);
    ds_ = std::make_unique<TDataSource>(mem_.get(), QStringLiteral("dsVersion"));
    ds_->OnDataChange = [this](TDataSource*, TField*) { dsVersionDataChange(); };

    auto* lay = new QVBoxLayout(this);
    grdVersion = new TDBGrid(this, QStringLiteral("grdVersion"));
    grdVersion->SetDataSource(ds_.get());
    grdVersion->SetReadOnly(true);
    grdVersion->SetOptions((grdVersion->Options() & ~dgEditing) | dgRowHighlight | dgRowSelect);
    grdVersion->OnDrawColumnCell = [this](TDBGrid* grid, const QRect& rect, int dataCol, TField* field,
                                          TGridDrawState state, TGridCanvas& canvas) {
        if (state.Selected || state.Focused) {
            canvas.BrushColor = 0x800000;
            canvas.FontColor = clWindow;
        } else if (field && (field->FieldName() == QLatin1String("Version") || field->FieldName() == QLatin1String("Status"))) {
            // A null Status is coloured like 0, not yet downloaded. Status 1 means the file is
            // present, and other values get the neutral button colour.
            TField* st = mem_->FieldByName(QStringLiteral("Status"));
            const qint64 s = st->IsNull() ? 0 : st->AsLargeInt();
            TColor c = s == 0 ? 0xA0FFFF : s == 1 ? 0xA0FFA0 : clBtnFace;
            if (state.Highlighted) {
                const QColor q = ToQColor(c);
                // The XOR shifts each channel just enough to mark the highlighted row while
                // keeping its status hue: 0xFF becomes 0xE0 and 0xA0 becomes 0xBF.
                c = RGBToColor(q.red() ^ 0x1F, q.green() ^ 0x1F, q.blue() ^ 0x1F);
            }
            canvas.BrushColor = c;
        }
        canvas.FillRect(rect);
        grid->DefaultDrawColumnCell(rect, dataCol, field, state);
    };
    grdVersion->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { btnSaveClick(); }); };
    lay->addWidget(grdVersion, 1);

    auto* bar = new QHBoxLayout;
    lbDL = new QLabel(this);
    lbDL->setObjectName(QStringLiteral("lbDL"));
    btnOnline = new QPushButton(QStringLiteral("WWW"), this);
    btnOnline->setObjectName(QStringLiteral("btnOnline"));
    btnSave = new QPushButton(QStringLiteral("Download"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bar->addWidget(lbDL, 1);
    bar->addWidget(btnOnline);
    bar->addWidget(btnSave);
    bar->addWidget(btnClose);
    lay->addLayout(bar);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    // Single shot, so each load attempt has to be started explicitly, and a slow request or an
    // open message box cannot pile up further attempts.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { CallGuarded([this] { Timer1Timer(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { CallGuarded([this] { btnSaveClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnOnline, &QPushButton::clicked, this, [this] { btnOnlineClick(); });
    resize(560, 340);
    setFixedSize(size());
    FormCreated();
}

TfrmVersion::~TfrmVersion()
{
    if (frmVersion == this) frmVersion = nullptr;
}

void TfrmVersion::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and must not trigger a load. A filled list is not loaded again either.
    if (!e->spontaneous() && !Timer1->isActive() && mem_->IsEmpty()) Timer1->start();
}

// Fills the list, or arranges a retry. The first failure is logged and reported; OK goes on trying
// every 4 seconds without further messages, while Cancel leaves the timer stopped.
void TfrmVersion::Timer1Timer()
{
    TRACE(QStringLiteral("TfrmVersion.Timer1Timer"));
    Timer1->stop();
    bool ok = false;
    QByteArray xml;
    try {
        xml = FetchVersionList(ListURL(), &ok);
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok) {
        // Passing the bytes already fetched records the list without a second request.
        VersionCheck(db_, &xml);
        mem_->Clear();
        sizes_.clear();
        const QString temp = OnlineSettings().TempDir;
        for (const TVersionItem& it : ParseVersionList(xml)) {
            mem_->Append();
            mem_->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(it.Title);
            mem_->FieldByName(QStringLiteral("Version"))->SetAsString(it.Version);
            mem_->FieldByName(QStringLiteral("Größe"))->SetAsString(VersionSizeText(it.Size));
            mem_->FieldByName(QStringLiteral("Link"))->SetAsString(it.Link);
            mem_->FieldByName(QStringLiteral("MD5"))->SetAsString(it.MD5);
            // The dataset holds the size only as display text, so the exact number is kept here by
            // link for the check after the download.
            sizes_.insert(it.Link, it.Size);
            const QString target = VersionTargetFile(temp, it);
            // A file already present under its target name gives Status 1, which disables its
            // download. An empty target name counts as not present.
            mem_->FieldByName(QStringLiteral("Status"))->SetAsInteger(!target.isEmpty() && QFileInfo::exists(target) ? 1 : 0);
            mem_->Post();
        }
        mem_->First();
        // Called directly so that the button matches the first row, or is disabled when the list
        // turned out empty.
        dsVersionDataChange();
        return;
    }
    if (Timer1->property("tag").toInt() == 0) {
        ErrMsgLog(QStringLiteral("Cannot load version information!"), 0, 0);
        const TModalResult r = MessageDlg(Caption(), QStringLiteral("Kann Verions-Info nicht laden"), mtError, mbOKCancel);
        Timer1->setInterval(4000);
        Timer1->setProperty("tag", 1);
        if (r == mrCancel) return;
    }
    Timer1->start();
}

void TfrmVersion::dsVersionDataChange()
{
    // During a download the button must stay disabled, even when posting the new Status changes
    // the data.
    if (downloading_) return;
    TField* st = mem_->Active() ? mem_->FindField(QStringLiteral("Status")) : nullptr;
    btnSave->setEnabled(st && !mem_->IsEmpty() && st->AsLargeInt() == 0);
}

// Shows the bytes still to come when the total is known, otherwise the bytes received: 2000 of
// 5000 shows the text for 3000. A requested cancel is carried out here, at the next progress
// signal.
void TfrmVersion::OnReceive(qint64 received, qint64 total)
{
    if (total > 0) announced_ = total;
    const qint64 n = announced_ > 0 ? announced_ - received : received;
    lbDL->setText(VersionSizeText(n));
    if (cancel_ && reply_) reply_->abort();
}

void TfrmVersion::btnSaveClick()
{
    TRACE(QStringLiteral("TfrmVersion.btnSaveClick"));
    // A double click on the grid arrives here too, so the button's state is checked again; a row
    // with Status 1 is thereby ignored.
    if (!btnSave->isEnabled() || mem_->IsEmpty()) return;
    btnSave->setEnabled(false);
    // The event loop below keeps the window responsive. Locking the grid keeps the current row in
    // place, so Status is later set on the row that was downloaded.
    grdVersion->setEnabled(false);
    downloading_ = true;
    cancel_ = false;
    announced_ = 0;
    lbDL->clear();
    TVersionItem item;
    item.Version = mem_->FieldByName(QStringLiteral("Version"))->AsString();
    item.Link = mem_->FieldByName(QStringLiteral("Link"))->AsString();
    item.MD5 = mem_->FieldByName(QStringLiteral("MD5"))->AsString();
    const QString target = VersionTargetFile(OnlineSettings().TempDir, item);
    // The list's size, for a server that announces none.
    const qint64 listSize = sizes_.value(item.Link, 0);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    QByteArray buffer;
    bool ok = false;
    {
        QNetworkAccessManager nam;
        SetHTTPProxy(nam, QStringLiteral("1.1"));
        QNetworkRequest req{QUrl(item.Link)};
        req.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
        if (req.url().scheme() == QLatin1String("https")) req.setSslConfiguration(HttpSettings().Ssl);
        const QString scheme = req.url().scheme().toLower();
        // A link with another scheme, or an empty one, sends no request; ok stays false and the
        // label shows the error.
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            reply_ = nam.get(req);
            QEventLoop loop;
            connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 r, qint64 t) { OnReceive(r, t); });
            connect(reply_, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QTimer limit;
            limit.setSingleShot(true);
            connect(&limit, &QTimer::timeout, reply_, &QNetworkReply::abort);
            // Limits the whole transfer, not the gap between packets, since progress does not
            // restart it. A TimeoutMs of 500 is raised to 1000 and gives 10 seconds; 15000 gives
            // 150 seconds. The abort makes the reply finish with an error, which ends the loop.
            limit.start(qMax(HttpSettings().TimeoutMs, 1000) * 10);
            loop.exec();
            const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QVariant len = reply_->header(QNetworkRequest::ContentLengthHeader);
            // The header replaces the total gathered from progress signals; 0 stands for no
            // announced length.
            announced_ = len.isValid() ? len.toLongLong() : 0;
            ok = reply_->error() == QNetworkReply::NoError && status == 200 && !cancel_;
            if (ok) buffer = reply_->readAll();
            reply_->deleteLater();
            reply_ = nullptr;
        }
    }
    QString digest;
    // A failed or cancelled transfer skips the check and is treated as a size error, so nothing is
    // written to disk.
    const TDownloadCheck check = ok ? CheckDownload(buffer, announced_, listSize, item.MD5, &digest) : TDownloadCheck::SizeError;
    if (!ok || check == TDownloadCheck::SizeError) {
        lbDL->setText(QStringLiteral("Error!"));
    } else if (check == TDownloadCheck::DigestError) {
        lbDL->setText(QStringLiteral("MD5-Error!"));
        ErrMsgLog(QStringLiteral("Download File: ") + target + QStringLiteral(" Error MD5 Checksum! File not saved. (") + digest +
                      QLatin1Char(')'), 0, 0);
    } else if (!SaveDownload(target, buffer)) {
        lbDL->setText(QStringLiteral("Error!"));
    } else {
        ErrMsgLog(QStringLiteral("Download File: ") + target + QStringLiteral("  MD5-CRC: ") + item.MD5, 0, 0);
        // Remembered for closeEvent, which then opens the download folder.
        saved_ = true;
        lbDL->clear();
        mem_->Edit();
        mem_->FieldByName(QStringLiteral("Status"))->SetAsInteger(1);
        mem_->Post();
    }
    QApplication::restoreOverrideCursor();
    // Has to be reset before dsVersionDataChange, which would otherwise return at once and leave
    // the button disabled.
    downloading_ = false;
    grdVersion->setEnabled(true);
    dsVersionDataChange();
}

// During a download the first click only requests the cancel and the window stays open; a click
// after it has ended closes the window.
void TfrmVersion::btnCloseClick()
{
    if (downloading_) cancel_ = true;
    else close();
}

void TfrmVersion::closeEvent(QCloseEvent* e)
{
    cancel_ = true;
    if (downloading_) {
        // Refusing the close keeps the form alive while btnSaveClick is still waiting in its event
        // loop; an accepted close would delete it underneath. The user has to close again once the
        // transfer has stopped.
        e->ignore();
        return;
    }
    if (saved_ && !OnlineSettings().TempDir.isEmpty()) {
        // OpenFolder, when set, replaces the system's own way of opening the folder.
        if (const auto& open = OnlineSettings().OpenFolder) open(OnlineSettings().TempDir);
        else ShellOpenDocument(OnlineSettings().TempDir);
    }
    TForm::closeEvent(e);
}

void TfrmVersion::btnOnlineClick() { OpenWebLink(OnlineSettings().VersionPageURL); }
