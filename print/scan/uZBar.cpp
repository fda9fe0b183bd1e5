/*
 * Turns images into barcode symbols with ZBar and runs that decoding on a worker thread fed one
 * frame at a time. PushFrame and Stop only set shared state under the mutex and wake the loop in
 * run, which takes the frame, scans it and queues each symbol to the context object's event loop.
 * stop_ is never set back, so a stopped thread cannot be used for a second run.
 */
#include "print/scan/uZBar.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>

#include <zbar.h>

// zbar.h puts the C interface in namespace zbar for C++; it is named, not
// imported, since zbar::Exception would hide the program's own.

namespace {
zbar::zbar_image_scanner_t* S(void* p) { return static_cast<zbar::zbar_image_scanner_t*>(p); }
}  // namespace

TZBarDecoder::TZBarDecoder() : scanner_(zbar::zbar_image_scanner_create())
{
    zbar::zbar_image_scanner_set_config(S(scanner_), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
    // Without the cache ZBar keeps no repeat counts, and Scan could not tell a new code from one
    // it has already reported.
    zbar::zbar_image_scanner_enable_cache(S(scanner_), 1);
}

TZBarDecoder::~TZBarDecoder() { zbar::zbar_image_scanner_destroy(S(scanner_)); }

QList<TZBarSymbol> TZBarDecoder::Scan(const QImage& image)
{
    QList<TZBarSymbol> out;
    if (image.isNull()) return out;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // ZBar wants the rows packed, without the line padding of QImage.
    QByteArray y(grey.width() * grey.height(), Qt::Uninitialized);
    for (int row = 0; row < grey.height(); ++row)
        memcpy(y.data() + qsizetype(row) * grey.width(), grey.constScanLine(row), size_t(grey.width()));
    zbar::zbar_image_t* img = zbar::zbar_image_create();
    zbar::zbar_image_set_format(img, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(img, unsigned(grey.width()), unsigned(grey.height()));
    // The null cleanup handler leaves the pixels with y, which therefore has to outlive img.
    zbar::zbar_image_set_data(img, y.constData(), size_t(y.size()), nullptr);
    if (zbar::zbar_scan_image(S(scanner_), img) > 0)
        for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(img); s; s = zbar::zbar_symbol_next(s)) {
            // A count of 0 marks a newly confirmed code; below 0 it is still uncertain, above 0 a
            // repeat.
            if (zbar::zbar_symbol_get_count(s) != 0 || zbar::zbar_symbol_get_type(s) == zbar::ZBAR_PARTIAL) continue;
            // The bytes are copied with their length, since the symbol goes away with img and its
            // data may hold zero bytes.
            out.append({int(zbar::zbar_symbol_get_type(s)),
                        QByteArray(zbar::zbar_symbol_get_data(s), int(zbar::zbar_symbol_get_data_length(s)))});
        }
    zbar::zbar_image_destroy(img);
    return out;
}

QString ZBarSymbolName(int type) { return QString::fromLatin1(zbar::zbar_get_symbol_name(zbar::zbar_symbol_type_t(type))); }

QString ZBarReadText(const QString& text, int type)
{
    return QStringLiteral("Barcode Read: ") + ZBarSymbolName(type) + QLatin1Char(' ') + text;
}

TThreadZBar::TThreadZBar(QObject* context, std::function<void(const QString&, int)> onData, std::function<void()> onEnded)
    : context_(context), onData_(std::move(onData)), onEnded_(std::move(onEnded))
{
    setStackSize(4194304);
}

TThreadZBar::~TThreadZBar() { Stop(); }

void TThreadZBar::PushFrame(const QImage& frame)
{
    QMutexLocker lock(&mutex_);
    pending_ = frame;
    wake_.wakeOne();
}

void TThreadZBar::Stop()
{
    {
        // The inner scope releases the mutex before wait(); holding it there would deadlock, as
        // run needs it to see stop_.
        QMutexLocker lock(&mutex_);
        stop_ = true;
        wake_.wakeOne();
    }
    wait();
}

void TThreadZBar::run()
{
    TZBarDecoder decoder;
    QPointer<QObject> ctx(context_);
    for (;;) {
        QImage frame;
        {
            QMutexLocker lock(&mutex_);
            while (!stop_ && pending_.isNull()) wake_.wait(&mutex_);
            // Stop wins over a waiting frame, which is dropped undecoded.
            if (stop_) break;
            frame = std::move(pending_);
            // pending_ has to be null again, or the wait above would fall through without a new
            // frame.
            pending_ = QImage();
        }
        for (const TZBarSymbol& s : decoder.Scan(frame)) {
            const QString text = QString::fromUtf8(s.data);
            const int type = s.type;
            if (ctx && onData_) QMetaObject::invokeMethod(ctx, [f = onData_, text, type] { f(text, type); }, Qt::QueuedConnection);
        }
    }
    if (ctx && onEnded_) QMetaObject::invokeMethod(ctx, onEnded_, Qt::QueuedConnection);
}
