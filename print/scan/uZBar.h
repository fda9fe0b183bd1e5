#pragma once
// Code recognition with ZBar: the decoder of one image, and the camera
// thread that decodes the camera's frames and hands each newly seen code to
// the GUI thread. The codes are only shown, never dispatched.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <functional>

struct TZBarSymbol {
    int type = 0;
    QByteArray data;
};

// Keeps ZBar's result cache across images, so a code held in front of the
// camera is reported once (its repeat count is above 0 afterwards).
class TZBarDecoder {
public:
    TZBarDecoder();
    ~TZBarDecoder();
    TZBarDecoder(const TZBarDecoder&) = delete;
    TZBarDecoder& operator=(const TZBarDecoder&) = delete;
    // The newly recognised, complete symbols of the image.
    QList<TZBarSymbol> Scan(const QImage& image);

private:
    void* scanner_;
};

// ZBar's name of a symbol type ("QR-Code", "EAN-13", ...).
QString ZBarSymbolName(int type);
// The status-bar text of a recognised code.
QString ZBarReadText(const QString& text, int type);

class TThreadZBar : public QThread {
public:
    // Both called on the GUI thread, through `context`'s event loop.
    TThreadZBar(QObject* context, std::function<void(const QString& text, int type)> onData,
                std::function<void()> onEnded);
    ~TThreadZBar() override;

    // A camera frame to decode; a frame still waiting is replaced (the camera outruns the decoder).
    void PushFrame(const QImage& frame);
    // Asks the thread to end and waits for it.
    void Stop();

protected:
    void run() override;

private:
    QObject* context_;
    std::function<void(const QString&, int)> onData_;
    std::function<void()> onEnded_;
    QMutex mutex_;
    QWaitCondition wake_;
    QImage pending_;
    bool stop_ = false;
};
