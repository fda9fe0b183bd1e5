// The camera scan of the parts page's menu and the scanner analysis window.
#include "print/scan/ScanPage.h"

#include "db/AppContext.h"
#include "common/uErrMessages.h"
#include "print/scan/camera/fCamera.h"
#include "print/scan/fScaner.h"
#include "print/scan/uZBar.h"

#include <QLabel>
#include <QPointer>


// The decoder thread runs before the window opens, so the first frame already finds a receiver. A
// failed opening takes it down again.
void TScanPage::mnBBarcodeWebcamClick()
{
    TRACE(QStringLiteral("mnBBarcodeWebcamClick"));
    if (ThreadZBar) return;  // one camera scan at a time
    AppContext().SetStatusText(QStringLiteral("ZBar Start ... "));
    ThreadZBar = new TThreadZBar(
        this, [this](const QString& text, int type) { ZBarDataVisu(text, type); }, nullptr);
    ThreadZBar->start();
    // Both callbacks hold a QPointer, so a frame or a close that comes after this page object is
    // gone does nothing.
    QPointer<TScanPage> self(this);
    TCameraCallbacks cb;
    cb.Frame = [self](const QImage& frame) {
        if (self && self->ThreadZBar) self->ThreadZBar->PushFrame(frame);
    };
    cb.Closed = [self] {
        if (self) self->ZBarTerminate();
    };
    QString error;
    if (!OpenCameraWindow(AppContext().MainWindow, cb, &error)) {
        AppContext().AddLogMsg(error, 0, 0);
        // Without a window no Closed callback will come, so the thread started above is ended
        // here.
        ZBarTerminate();
    }
}

void TScanPage::ZBarDataVisu(const QString& text, int type)
{
    AppContext().SetStatusText(ZBarReadText(ScanDisplayText(text), type));
}

void TScanPage::ZBarTerminate()
{
    // Resetting the pointer lets the menu start the next scan and turns a second call into a mere
    // status text.
    if (ThreadZBar) {
        ThreadZBar->Stop();
        delete ThreadZBar;
        ThreadZBar = nullptr;
    }
    AppContext().SetStatusText(QStringLiteral("ZBar End."));
}

void TScanPage::mnScanerAnalyseClick()
{
    TRACE(QStringLiteral("mnScanerAnalyseClick"));
    TfrmScaner dlg(AppContext().MainWindow);
    dlg.ShowModal();
}
