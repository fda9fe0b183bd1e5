#pragma once
// Label prints go to PDF files; the pages are rasterised with pdftoppm and
// every code is read back by independent readers: dmtxread for DataMatrix,
// zbarimg for the 1D codes.
#include "PrintTestUtil.h"

#include "print/labels/LabelPrinter.h"
#include "support/TestResponder.h"
#include "support/WorkshopLabels.h"

#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QVector>
#include <algorithm>

// The program's printer object as a PDF printer of the given page.
inline void UsePdfPrinter(const QString& path, int dpi, QSizeF pageMm, QMarginsF marginsMm = {}, int copies = 1)
{
    QPrinter& p = LabelPrinter();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(path);
    p.setResolution(dpi);
    p.setFullPage(false);
    p.setPageOrientation(QPageLayout::Portrait);
    p.setPageSize(QPageSize(pageMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    p.setPageMargins(marginsMm, QPageLayout::Millimeter);
    p.setCopyCount(copies);
    LabelPrinterChosen() = false;
    LabelContext().PrinterNames = [] { return QStringList(); };
    LabelContext().SetPrinter = [](QPrinter&, const QString&) {};
}

inline QByteArray RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.closeWriteChannel();  // never wait for input
    EXPECT_TRUE(p.waitForStarted(10000)) << program.toStdString();
    EXPECT_TRUE(p.waitForFinished(240000)) << program.toStdString();
    if (exitCode) *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

// The PNG files of the PDF's pages at dpi.
inline QStringList RasterPdf(const QString& pdf, int dpi)
{
    const QString prefix = pdf + QStringLiteral("-page");
    // Without smoothing a line one dot wide stays one dark dot, as a printer puts it.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-aaVector"), QStringLiteral("no"),
                                         QStringLiteral("-png"), pdf, prefix});
    QDir dir = QFileInfo(pdf).dir();
    QStringList out;
    for (const QString& f : dir.entryList({QFileInfo(prefix).fileName() + QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        out << dir.filePath(f);
    // VANTO_LABEL_LOOK=folder keeps the pages to look at.
    const QString look = qEnvironmentVariable("VANTO_LABEL_LOOK");
    if (!look.isEmpty())
        for (const QString& f : out) {
            QDir().mkpath(look);
            QFile::remove(look + QLatin1Char('/') + QFileInfo(f).fileName());
            QFile::copy(f, look + QLatin1Char('/') + QFileInfo(f).fileName());
        }
    return out;
}

// The band of the picture that holds its ink: dmtxread searches every pixel,
// and a sheet with a few labels is mostly paper and ruled lines (20 s at 300
// dpi against 0.1 s for the band). A row counts as ink when it has more dark
// dots than a ruled empty row and is no ruling itself; the band runs from the
// first such row to the last, with a margin wider than a code's quiet zone.
// The picture itself when the band would be most of it.
inline QString InkBand(const QString& png)
{
    QImage img(png);
    if (img.isNull()) return png;
    img = img.convertToFormat(QImage::Format_Grayscale8);
    const int w = img.width(), h = img.height();
    QVector<int> dark(h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = img.constScanLine(y);
        int n = 0;
        for (int x = 0; x < w; ++x) n += line[x] < 128;
        dark[y] = n;
    }
    QVector<int> sorted = dark;
    std::sort(sorted.begin(), sorted.end());
    const int ruled = sorted[h / 2];
    int top = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
        if (dark[y] > ruled + 8 && dark[y] < w / 2) {
            if (top < 0) top = y;
            bottom = y;
        }
    if (top < 0) return png;
    const int margin = 60;
    top = std::max(0, top - margin);
    bottom = std::min(h - 1, bottom + margin);
    if (bottom - top + 1 > h * 3 / 4) return png;
    const QString band = png + QStringLiteral("-ink.png");
    img.copy(0, top, w, bottom - top + 1).save(band);
    return band;
}

// Every DataMatrix of the picture, as the bytes it holds.
inline QList<QByteArray> ReadDataMatrix(const QString& png, int expected)
{
    if (png.isEmpty()) return {};
    const QByteArray out = RunTool(QStringLiteral("dmtxread"),
                                   {QStringLiteral("-n"), QStringLiteral("-N"), QString::number(expected), InkBand(png)});
    QList<QByteArray> codes = out.split('\n');
    while (!codes.isEmpty() && codes.last().isEmpty()) codes.removeLast();
    return codes;
}

// Every 1D code of the picture as "TYPE:data" (zbarimg's names: EAN-13, I2/5, CODE-128, CODE-39);
// zbarimg reports equal codes of one picture once.
inline QStringList ReadBarcodes(const QString& png)
{
    if (png.isEmpty()) return {};
    const QByteArray out = RunTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
    QStringList codes = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return codes;
}

// The 2D envelope around elements (GS between them).
inline QByteArray Envelope(const QStringList& elements)
{
    return QByteArray("[)>\x1E" "06\x1D") + elements.join(QChar(0x1D)).toUtf8() + QByteArray("\x1E\x04");
}
