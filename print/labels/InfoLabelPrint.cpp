// The info label laid out on the tape: lines top to bottom, the 2D code
// centred under them, the block repeated for each copy in one job.
#include "common/uErrMessages.h"
#include "db/RecordGuid.h"
#include "print/labels/InfoLabel.h"
#include "print/labels/LabelPrinter.h"
#include "print/templates/PrintTemplate.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int Round(double v) { return int(std::nearbyint(v)); }

QImage White(int side)
{
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Reads the style by position, so it needs at least seven characters; only the upper-case letter
// turns an attribute on. A size outside 1..255 falls back to 14 points. Both passes of
// PrintInfoLabel call it with the same arguments, which keeps the drawn line height equal to the
// measured one.
QFont LineFont(const TInfoLine& l, const QString& text, int pageW, QPaintDevice* dev)
{
    QFont f = LabelFont(l.size >= 1 && l.size <= 255 ? l.size : 14, dev);
    f.setUnderline(l.style[3] == QLatin1Char('U'));
    f.setItalic(l.style[4] == QLatin1Char('I'));
    f.setBold(l.style[5] == QLatin1Char('B'));
    f.setStrikeOut(l.style[6] == QLatin1Char('S'));
    FitFontToWidth(f, text, pageW, dev);
    return f;
}

bool IsPictureLine(const TInfoLine& l) { return l.text == QLatin1String("$FOTO_ID$"); }

// Bars are 8 mm high. The module comes from the step, with 0.25 mm for step 1 and for a step
// outside 0..4: at 300 dpi (11.81 dots per mm) that is 2.95, so 3 dots. The loop then narrows the
// module until the code is narrower than workW or the module is down to one dot.
void SetupBarcode(TInfoLabel& label, double dpmmX, double dpmmY, int workW)
{
    if (!label.hasBarcode) return;
    static const double w[] = {0.125, 0.25, 0.5, 1.0, 2.0};
    const int step = label.barWidthStep;
    label.barcode.Height = Round(dpmmY * 8);
    label.barcode.Modul = Round(dpmmX * (step == 0 || step == 2 || step == 3 || step == 4 ? w[step] : 0.25));
    while (label.barcode.Modul > 1 && label.barcode.Width() >= workW) --label.barcode.Modul;
}

}  // namespace

TInfoLabelJob PrintInfoLabel(TInfoLabel& label)
{
    TInfoLabelJob job;
    SelectLabelPrinter();
    QPrinter& printer = LabelPrinter();
    printer.setPageOrientation(QPageLayout::Portrait);
    // A cancelled dialog prints nothing but still offers the 2D code as a picture. The first build
    // on 100 pixels only yields the module count n; the second gets four pixels per module and one
    // blank module on each side, so n = 16 makes 72 pixels.
    if (!ShowPrintDialog(printer)) {
        if (!label.code2D.isEmpty()) {
            QImage pic = White(100);
            const int n = CallBuildDatamatrix(pic, label.code2D);
            if (n > 0) {
                pic = White((n + 2) * 4);
                CallBuildDatamatrix(pic, label.code2D);
                QApplication::clipboard()->setImage(pic);
                job.toClipboard = true;
            }
        }
        return job;
    }
    // The copies are drawn one below the other by the loop further down, so the printer's own
    // count goes back to 1; otherwise they would be multiplied.
    const int copies = qMax(1, printer.copyCount());
    printer.setCopyCount(1);
    SetPaperLength(printer, 10);
    const double dpmmX = printer.resolution() / 25.4, dpmmY = printer.resolution() / 25.4;
    const QRect work = printer.pageRect(QPrinter::DevicePixel).toRect();
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const int workW = work.width(), pageW = printer.width();
    const int lineGap = Round(dpmmY * 0.5), copyGap = Round(dpmmY * 2.0);
    job.workW = workW;

    // Measure.
    SetupBarcode(label, dpmmX, dpmmY, workW);
    // From here y sums the height of one copy in dots. Whatever the drawing pass adds per line has
    // to be covered here, or the end of the label is cut off.
    int y = 0;
    for (const TInfoLine& l : label.lines) {
        if (IsPictureLine(l)) {
            if (l.picture > 0) {
                const QImage& img = label.pictures[l.picture - 1];
                // A picture wider than the printable area shrinks in proportion: 800 x 400 on a
                // width of 400 counts as 200 high. The 2 extra dots are one blank row above and
                // one below.
                y += (img.width() <= workW ? img.height() : Round(img.height() / (double(img.width()) / workW))) + 2;
            }
        } else if (l.text == QLatin1String("$B$") && label.hasBarcode) {
            y += label.barcode.Height;
        } else {
            y += QFontMetrics(LineFont(l, l.text, pageW, &printer), &printer).height();
        }
        y += lineGap;
    }
    QImage code;
    int m = 0, side = 0;
    if (!label.code2D.isEmpty()) {
        QImage pic = White(100);
        const int n = CallBuildDatamatrix(pic, label.code2D);
        if (n >= 1) {
            // The limit workW - 1 keeps the symbol with its quiet zone narrower than the printable
            // width.
            m = ModuleSize2D(dpmmX, GetParamFloat(ParNr2DCodePixelSize), n, workW - 1);
            side = (n + 2) * m;
            code = White(side);
            CallBuildDatamatrix(code, label.code2D);
            code = code.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
            // One module of space above the code and one below, besides the quiet zone already
            // inside the picture.
            y += side + 2 * m;
        }
    }
    // Every line is drawn where it was measured, so the measured length holds the label.
    const int length = (paper.height() - work.height()) + y * copies + Round((copies - 1) * 2 * dpmmY);
    // For example, at 300 dpi with 70 dots of margins, y = 200 and two copies, length is 70 + 400
    // + 24 = 494 dots. That is 41.83 mm, rounded up to 419 tenths before the extra length is
    // added.
    const int length10 = SetPaperLength(printer, length);
    // Has to come before painter.begin, so that the first page already has the label's length.
    SetTapePageLength(printer, length10);
    job.logLine = QStringLiteral("Printer: %1  DPI X %2 (%3px)  Y %4  PaperLen %5 mm")
                      .arg(printer.printerName())
                      .arg(printer.resolution())
                      .arg(workW)
                      .arg(printer.resolution())
                      .arg(FormatFloatMask(QStringLiteral("0.#"), length10 / 10.0));
    ErrMsgLog(job.logLine, 0, 0);
    job.lengthDots = length;
    job.length10 = length10;
    job.module = m;
    job.side = side;

    QPainter painter;
    try {
        // When the job can't be started, the caller still gets the measured sizes and the log
        // line, with printed left false.
        if (!painter.begin(&printer)) return job;
        SetupBarcode(label, dpmmX, dpmmY, workW);
        // y restarts at the top and then runs on through all copies without a reset.
        y = 0;
        for (int c = 0; c < copies; ++c) {
            for (const TInfoLine& l : label.lines) {
                if (IsPictureLine(l)) {
                    if (l.picture <= 0) continue;
                    const QImage& img = label.pictures[l.picture - 1];
                    int h = img.height();
                    if (img.width() <= workW) {
                        painter.drawImage(qMax(0, (workW - img.width()) / 2), y + 1, img);
                    } else {
                        h = Round(img.height() / (double(img.width()) / workW));
                        painter.drawImage(QRect(0, y + 1, workW, h), img);
                    }
                    y += h + 2;
                } else if (l.text == QLatin1String("$B$") && label.hasBarcode) {
                    // Centred on pageW; a code as wide as the page or wider starts at the left
                    // edge.
                    int x = pageW - label.barcode.Width();
                    x = x > 1 ? x / 2 : 0;
                    // The painter's origin is the printable area's corner: a margin moves
                    // nothing further, or the bars would run into the next line or the 2D code.
                    label.barcode.Left = x;
                    label.barcode.Top = y;
                    y += label.barcode.Height + lineGap;
                    label.barcode.DrawBarcode(painter);
                } else {
                    const QFont f = LineFont(l, l.text, pageW, &printer);
                    const QFontMetrics fm(f, &printer);
                    const int w = fm.horizontalAdvance(l.text);
                    int x = pageW - w;  // centred unless the style says left or right
                    x = x > 1 ? x / 2 : 0;
                    // C wins over L, and L over R; with none of them on, the text stays centred. A
                    // text 200 dots wide on a 696 dot page starts at 248 centred, at 0 left and at
                    // 496 right.
                    if (l.style[1] != QLatin1Char('C')) {
                        if (l.style[0] == QLatin1Char('L')) x = 0;
                        else if (l.style[2] == QLatin1Char('R')) x = pageW - w;
                    }
                    painter.setFont(f);
                    painter.setPen(Qt::black);
                    // drawText expects the baseline, so the ascent is added while y stays the top
                    // of the line.
                    painter.drawText(qMax(0, x), y + fm.ascent(), l.text);
                    y += fm.height() + lineGap;
                }
            }
            if (!code.isNull()) {
                painter.drawImage(qMax(0, (workW - side) / 2), y + m, code);
                y += side + 2 * m;
            }
            // The gap stands only between copies, as in the copies - 1 of the length.
            if (c + 1 < copies) y += copyGap;
        }
        painter.end();
        job.printed = true;
    } catch (const std::exception& e) {
        // An open job is aborted before the error is reported, so that no partly drawn label is
        // sent.
        if (painter.isActive()) printer.abort();
        ErrMsgRaise(&e, QStringLiteral("spInfoEtikett"));
    }
    return job;
}
