/*
 * Shows the default camera's live picture in a window of its own and hands the frames, converted
 * to QImage, to the caller's callback. OpenCameraWindow checks for a camera, makes the window and
 * returns at once without waiting for its end. The window deletes itself when closed and reports
 * Closed from its destructor, so the callback comes once, however the window ended.
 */
#include "print/scan/camera/fCamera.h"

#include <QCamera>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWidget>

namespace {

class TfrmCamera : public QWidget {
public:
    TfrmCamera(QWidget* owner, const TCameraCallbacks& cb) : QWidget(owner, Qt::Window), cb_(cb)
    {
        setObjectName(QStringLiteral("frmCamera"));
        setWindowTitle(QStringLiteral("ZBar"));
        // Without this, close() would merely hide the window, the destructor would not run and
        // Closed would not be reported.
        setAttribute(Qt::WA_DeleteOnClose);
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        view_ = new QVideoWidget(this);
        lay->addWidget(view_);
        resize(640, 480);
        camera_ = new QCamera(QMediaDevices::defaultVideoInput(), this);
        session_.setCamera(camera_);
        session_.setVideoOutput(view_);
        connect(view_->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) {
            if (active_ && cb_.Frame) cb_.Frame(f.toImage());
        });
        camera_->start();
    }
    ~TfrmCamera() override
    {
        if (cb_.Closed) cb_.Closed();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Q) {
            close();
        } else if (e->key() == Qt::Key_Space) {
            // Pausing stops the hand-over of frames; the picture itself runs on.
            active_ = !active_;
        } else {
            QWidget::keyPressEvent(e);
        }
    }

private:
    TCameraCallbacks cb_;
    QVideoWidget* view_ = nullptr;
    QCamera* camera_ = nullptr;
    QMediaCaptureSession session_;
    bool active_ = true;
};

}  // namespace

QWidget* OpenCameraWindow(QWidget* owner, const TCameraCallbacks& callbacks, QString* error)
{
    // Tested before the window is made, so after this error no Closed callback follows.
    if (QMediaDevices::videoInputs().isEmpty()) {
        if (error) *error = QStringLiteral("E: Webcam nicht gefunden oder angeschlossen!");
        return nullptr;
    }
    auto* w = new TfrmCamera(owner, callbacks);
    w->show();
    return w;
}
