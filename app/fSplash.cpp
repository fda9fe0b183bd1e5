/*
 * Builds a frameless start-up window that stays on top, with a picture above a progress bar. The
 * constructor first lays out a plain rectangle, then FormCreate resizes it to a picture with an
 * alpha channel and masks it. An application-wide event filter hides the window when a dialog
 * appears, and hiding sets the bar back to zero. ShowSplash and FreeSplash manage the shared
 * instance in frmSplash, which the destructor also clears.
 */
#include "app/fSplash.h"

#include "app/Resources.h"
#include "common/uscaledpi.h"

#include <QApplication>
#include <QBitmap>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <cstring>

TfrmSplash* frmSplash = nullptr;

namespace {
constexpr int DesignWidth = 272, DesignHeight = 284, BarHeight = 12, BarInset = 40;
}

QImage TfrmSplash::EmbeddedPicture()
{
    InitVantoResources();
    // A failed load gives a null image; FormCreate then returns early and the rectangular layout
    // stays.
    return QImage(QStringLiteral(":/vanto/splash.png"), "PNG");
}

TfrmSplash::TfrmSplash(QWidget* parent) : TfrmSplash(EmbeddedPicture(), parent) {}

TfrmSplash::TfrmSplash(const QImage& picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));  // clMenuHighlight
    setPalette(pal);
    setAutoFillBackground(true);

    imgSplash = new QLabel(this);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setGeometry(0, 0, 272, 272);
    imgSplash->setPixmap(QPixmap::fromImage(picture));
    pBar = new QProgressBar(this);
    pBar->setObjectName(QStringLiteral("pBar"));
    pBar->setTextVisible(false);
    pBar->setRange(0, 100);
    pBar->setGeometry(BarInset, 272, 192, BarHeight);
    pBar->setValue(10);
    resize(DesignWidth, DesignHeight);
    FormCreate(picture);
    // Centred only after FormCreate, which may have changed the window's size.
    if (const QScreen* s = screen()) move(s->geometry().center() - rect().center());
    qApp->installEventFilter(this);
}

TfrmSplash::~TfrmSplash()
{
    if (frmSplash == this) frmSplash = nullptr;
}

bool TfrmSplash::eventFilter(QObject* watched, QEvent* e)
{
    // The filter sees the events of every object in the application, so the cheap type test comes
    // first.
    if (e->type() == QEvent::Show && isVisible())
        if (auto* w = qobject_cast<QWidget*>(watched);
            w && w != this && w->isWindow() && (qobject_cast<QDialog*>(w) || w->isModal()))
            hide();
    // False lets the event go on to its receiver.
    return false;
}

void TfrmSplash::FormCreate(const QImage& picture)
{
    // Only a picture with an alpha channel can give the outline.
    if (picture.isNull() || !picture.hasAlphaChannel()) return;

    scalePercent_ = ScreenPixelsPerInch() * 100 / DesignPixelsPerInch;
    ScaleForm(this, scalePercent_);

    const int pw = picture.width(), ph = picture.height();
    imgSplash->setGeometry(0, 0, pw, ph);
    // Must precede the mask, which takes its size from the window: a 272x272 picture gives
    // 272x284.
    setFixedSize(pw, ph + BarHeight);
    pBar->setRange(0, 100);
    pBar->setGeometry(BarInset, ph, width() - 2 * BarInset, BarHeight);
    pBar->setValue(0);

    // Mask: one bit per pixel, set for fully opaque pixels, most significant
    // bit first (QImage::Format_Mono); the bar's rectangle always belongs.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QImage mask(width(), height(), QImage::Format_Mono);
    mask.setColor(0, qRgb(255, 255, 255));  // 0: outside
    mask.setColor(1, qRgb(0, 0, 0));        // 1: inside (QBitmap's "color1")
    // Whole rows with their padding bytes: fill() leaves those unset, and the
    // conversion to a bitmap reads them.
    std::memset(mask.bits(), 0, size_t(mask.sizeInBytes()));
    for (int y = 0; y < ph; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* bits = mask.scanLine(y);
        for (int x0 = 0; x0 < pw; x0 += 8) {
            uchar byte = 0;
            // The second test stops at the picture's edge when its width is no multiple of 8.
            // Alpha is the top byte, so the comparison holds only for alpha 255; x = 10 sets bit
            // 0x20 of byte 1.
            for (int b = 0; b < 8 && x0 + b < pw; ++b)
                if (row[x0 + b] >= 0xFF000000u) byte |= uchar(0x80 >> b);
            bits[x0 / 8] = byte;
        }
    }
    const QRect bar = pBar->geometry();
    // QRect's bottom() and right() are inclusive, hence <=.
    for (int y = bar.top(); y <= bar.bottom(); ++y)
        for (int x = bar.left(); x <= bar.right(); ++x) mask.setPixel(x, y, 1);
    setMask(QBitmap::fromImage(mask, Qt::MonoOnly));
    shaped_ = true;
}

void TfrmSplash::SetSplashProgress(int position)
{
    pBar->setValue(qBound(0, position, 100));
    // Paints at once, so the bar moves even while the caller keeps the event loop waiting.
    pBar->repaint();
}

void TfrmSplash::hideEvent(QHideEvent* e)
{
    pBar->setValue(0);
    QWidget::hideEvent(e);
}

TfrmSplash* ShowSplash()
{
    if (!frmSplash) frmSplash = new TfrmSplash();
    frmSplash->show();
    return frmSplash;
}

void FreeSplash()
{
    TfrmSplash* s = frmSplash;
    // Cleared before the delete, so nothing reached from the destructor finds a half-destroyed
    // window here.
    frmSplash = nullptr;
    delete s;
}
