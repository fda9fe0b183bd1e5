// The analysis window's 1D test code on the label printer: 8 mm high bars
// of half a millimetre, narrowed until they fit the tape, centred.
#include "print/scan/fScaner.h"

#include "common/uErrMessages.h"
#include "print/codes/DataMatrix.h"
#include "print/labels/LabelPrinter.h"
#include "print/templates/PrintTemplate.h"

#include <QPainter>
#include <QPrinter>
#include <cmath>

// The job record is reset before the dialog opens, and its printed flag is set only after the
// painter has ended. A cancelled dialog or a painter that does not start therefore leaves no
// values of an earlier job behind.
void ScanerPrint1D(const QString& number)
{
    TRACE(QStringLiteral("TfrmScaner.Print1D"));
    TLabelJobInfo& info = LastLabelJobRef();
    info = TLabelJobInfo();
    SelectLabelPrinter();
    QPrinter& printer = LabelPrinter();
    printer.setPageOrientation(QPageLayout::Portrait);
    if (!ShowPrintDialog(printer)) return;
    // Set after the dialog, so a copy count chosen there does not apply.
    printer.setCopyCount(1);
    SetPaperLength(printer, 0);
    const double dx = printer.resolution() / 25.4, dy = printer.resolution() / 25.4;
    TAsBarcode bc;
    bc.ShowText = bcoNone;
    bc.Checksum = true;
    bc.CheckSumMethod = csmModulo10;
    bc.Typ = bcCode_2_5_interleaved;
    bc.Text = number;
    bc.Top = 0;
    bc.Height = int(std::nearbyint(8 * dy));
    // At 300 dpi dx is about 11.81, so a module starts at 6 dots and the bars are 94 dots high.
    // The loop below takes off one dot at a time and stops at 1 dot, even if the code is still too
    // wide.
    bc.Modul = int(std::nearbyint(0.5 * dx));
    const int pageW = printer.width();
    while (bc.Modul > 1 && bc.Width() >= pageW) --bc.Modul;
    bc.Left = (pageW - bc.Width()) / 2;
    const QRect work = printer.pageRect(QPrinter::DevicePixel).toRect();
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    // Paper height minus page height is what the margins take; adding it keeps the full bar height
    // printable.
    const int length = (paper.height() - work.height()) + bc.Height;
    const int length10 = SetPaperLength(printer, length);
    info.logLine = QStringLiteral("Printer: %1  DPI X %2  Y %3  PaperLen %4 mm")
                       .arg(printer.printerName())
                       .arg(printer.resolution())
                       .arg(printer.resolution())
                       .arg(FormatFloatMask(QStringLiteral("0.#"), length10 / 10.0));
    ErrMsgLog(info.logLine, 0, 0);
    info.copies = 1;
    info.module = bc.Modul;
    info.side = bc.Width();
    info.lengthDots = length;
    info.length10 = length10;
    QPainter painter;
    try {
        if (!painter.begin(&printer)) return;
        bc.DrawBarcode(painter);
        painter.end();
        info.printed = true;
    } catch (const std::exception& e) {
        if (painter.isActive()) printer.abort();
        ErrMsgRaise(&e, QStringLiteral("TfrmScaner.spPrintClick"));
    }
}
