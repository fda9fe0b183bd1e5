// The camera scan of the parts page's menu and the scanner analysis window.
#include "print/scan/ScanPage.h"

#include "app/fMain.h"
#include "common/uErrMessages.h"
#include "print/scan/camera/fCamera.h"
#include "print/scan/fScaner.h"
#include "print/scan/uZBar.h"

#include <QLabel>
#include <QPointer>

namespace {
void SetStatus(TfrmMain* m, const QString& text)
{
    m->stBarTag = 0;
    m->stBarPanel1->setStyleSheet(QString());
    m->stBarPanel1->setText(text);
}
}  // namespace

void TScanPage::mnBBarcodeWebcamClick()
{
    TRACE(QStringLiteral("mnBBarcodeWebcamClick"));
    if (ThreadZBar) return;  // one camera scan at a time
    SetStatus(Main, QStringLiteral("ZBar Start ... "));
    ThreadZBar = new TThreadZBar(
        this, [this](const QString& text, int type) { ZBarDataVisu(text, type); }, nullptr);
    ThreadZBar->start();
    QPointer<TScanPage> self(this);
    TCameraCallbacks cb;
    cb.Frame = [self](const QImage& frame) {
        if (self && self->ThreadZBar) self->ThreadZBar->PushFrame(frame);
    };
    cb.Closed = [self] {
        if (self) self->ZBarTerminate();
    };
    QString error;
    if (!OpenCameraWindow(Main, cb, &error)) {
        Main->AddLogMsg(error, 0, 0);
        ZBarTerminate();
    }
}

void TScanPage::ZBarDataVisu(const QString& text, int type)
{
    SetStatus(Main, ZBarReadText(ScanDisplayText(text), type));
}

void TScanPage::ZBarTerminate()
{
    if (ThreadZBar) {
        ThreadZBar->Stop();
        delete ThreadZBar;
        ThreadZBar = nullptr;
    }
    SetStatus(Main, QStringLiteral("ZBar End."));
}

void TScanPage::mnScanerAnalyseClick()
{
    TRACE(QStringLiteral("mnScanerAnalyseClick"));
    TfrmScaner dlg(Main);
    dlg.ShowModal();
}
