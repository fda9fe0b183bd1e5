/*
 * Chooses and sets up the printer for labels, converts label lengths and prints labels that carry
 * a 2D code. The context, the printer, the chosen flag and the last job's record are
 * function-local statics, so every caller shares them. A print job first calls SelectLabelPrinter
 * and ShowPrintDialog, and reads resolution and page area only afterwards, because the dialog can
 * change both. It then works in dots, lets SetPaperLength turn the total into tenths of a
 * millimetre, and passes that to SetTapePageLength before painting starts.
 */
#include "print/labels/LabelPrinter.h"

#include "common/QxUtilK.h"
#include "common/fEdit.h"
#include "common/uErrMessages.h"
#include "db/RecordGuid.h"
#include "platform/forms/Dialogs.h"
#include "print/codes/DataMatrix.h"
#include "print/templates/PrintTemplate.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <cmath>

TLabelContext& LabelContext()
{
    static TLabelContext ctx;
    return ctx;
}

QPrinter& LabelPrinter()
{
    // Never deleted, so no destructor runs during static destruction, when the application object
    // may already be gone.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

bool& LabelPrinterChosen()
{
    static bool chosen = false;
    return chosen;
}

TLabelJobInfo& LastLabelJobRef()
{
    static TLabelJobInfo info;
    return info;
}
const TLabelJobInfo& LastLabelJob() { return LastLabelJobRef(); }

bool ShowPrintDialog(QPrinter& printer, QWidget* owner)
{
    // Owner is a QPointer: once that widget is destroyed it reads as null and the dialog opens
    // without a parent.
    QPrintDialog dlg(&printer, owner ? owner : LabelContext().Owner.data());
    dlg.setObjectName(QStringLiteral("PrintDlg"));
    return ExecModal(&dlg, [&dlg] { return dlg.exec() == QDialog::Accepted ? mrOK : mrCancel; }) == mrOK;
}

QString ChooseLabelPrinter(const QStringList& names)
{
    // Every name is tried for one rule before the next rule.
    for (const char* prefix : {"Brother QL", "Brother PT", "QL-", "PT-"})
        for (const QString& n : names)
            if (n.startsWith(QLatin1String(prefix), Qt::CaseSensitive)) return n;
    return {};
}

// The abort comes before the early return, so it runs on every call. The flag is set before the
// search: if no name fits, the current printer stays and later calls don't search again.
void SelectLabelPrinter()
{
    QPrinter& printer = LabelPrinter();
    if (printer.printerState() == QPrinter::Active) printer.abort();
    if (LabelPrinterChosen()) return;
    LabelPrinterChosen() = true;
    const TLabelContext& ctx = LabelContext();
    const QStringList names = ctx.PrinterNames ? ctx.PrinterNames() : QPrinterInfo::availablePrinterNames();
    const QString hit = ChooseLabelPrinter(names);
    if (hit.isEmpty()) return;
    if (ctx.SetPrinter)
        ctx.SetPrinter(printer, hit);
    else
        printer.setPrinterName(hit);
}

int PaperLength10(int lengthDots, double ydpi, int extra, const QString& paperName, const QStringList& paperNames)
{
    const double dpmm = ydpi / 25.4;
    // Rounded up, so the paper is not shorter than the content. The tiny subtraction stops
    // floating-point noise from adding a tenth to an exact length: 300 dots at 300 dpi are 25.4 mm
    // and must stay 254.
    int l = int(std::ceil(lengthDots * 10.0 / dpmm - 1e-9));
    l += extra;
    // Without a length there is no fixed size to compare with; zero dots give just the extra.
    if (lengthDots <= 0) return l;
    bool ok = false;
    const int width = paperName.left(2).toInt(&ok);
    if (paperName.indexOf(QLatin1String("mm")) == 2 && ok && width > 0) {
        const QString prefix = paperName.left(4) + QStringLiteral(" x ");
        for (const QString& s : paperNames) {
            if (!s.startsWith(prefix)) continue;
            bool hok = false;
            // In "62mm x 29mm" the height stands at characters 7 and 8 with "mm" right behind, so
            // a three-digit height does not match. A length of 290 becomes 291, which is no
            // multiple of 10, so a further name can't raise it again.
            const int h = s.mid(7, 2).toInt(&hok);
            if (hok && h >= 10 && s.mid(9, 2) == QLatin1String("mm") && h * 10 == l) ++l;
        }
    }
    return l;
}

bool IsContinuousTape(const QString& paperName)
{
    // Anchored at both ends: "62mm", "62 mm" and "3.5mm" match, while "62mm x 29mm" does not.
    static const QRegularExpression tape(QStringLiteral("^\\d+([.,]\\d+)?\\s?mm$"));
    return tape.match(paperName.trimmed()).hasMatch();
}

// Sets only the orientation on the printer and returns the length; the page itself keeps its size
// until SetTapePageLength. A printer without a name gives an empty size list, so no fixed size is
// avoided then.
int SetPaperLength(QPrinter& printer, int lengthDots)
{
    QStringList names;
    if (!printer.printerName().isEmpty())
        for (const QPageSize& ps : QPrinterInfo(printer).supportedPageSizes()) names << ps.name();
    const QString paper = printer.pageLayout().pageSize().name();
    const int l = PaperLength10(lengthDots, printer.resolution(), LabelContext().DruckInfoEtikettAdd, paper, names);
    printer.setPageOrientation(QPageLayout::Portrait);
    return l;
}

bool SetTapePageLength(QPrinter& printer, int length10)
{
    const QString paper = printer.pageLayout().pageSize().name();
    if (length10 <= 0 || !IsContinuousTape(paper)) return false;
    const QSizeF size = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    // Keeps the roll's width and its name, so that the next job still recognises the paper as
    // continuous. ExactMatch stops Qt from swapping the size for a similar standard one.
    const QPageSize tape(QSizeF(size.width(), length10 / 10.0), QPageSize::Millimeter, paper, QPageSize::ExactMatch);
    // A refused size is only logged; both print routines ignore the result and print on the page
    // as it was.
    if (printer.setPageSize(tape)) return true;
    ErrMsgLog(QStringLiteral("Printer: page length not set on ") + paper, 0, 0);
    return false;
}

// At 300 dpi, p = 0 gives 11.81 * 0.495 = 5.85, so 6 dots, and p = 0.3 gives 3.54, so 4 dots.
int ModuleSize2D(double dpmmX, double p, int n, int widthLimit)
{
    int m = int(std::nearbyint(p < 0.254 ? dpmmX * 0.495 : dpmmX * p));
    // One more dot where rounding fell below 0.254 mm: at 203 dpi and p = 0.254, 2.03 rounds to 2
    // and becomes 3.
    if (m < dpmmX * 0.254) ++m;
    if (m < 6 && p < 0.254) m = 6;
    // Applied last, so the width beats the minimum of 6: n = 22 in 100 dots leaves 100 / 24 = 4. A
    // width below n + 2 dots gives 0.
    if (n + 2 > 0 && widthLimit / (n + 2) < m) m = widthLimit / (n + 2);
    return m;
}

double FontPointSize(const QFont& font, QPaintDevice* device)
{
    // Fonts from LabelFont are set in pixels, and for those pointSizeF returns -1, so the size is
    // worked out from the device's resolution.
    if (font.pixelSize() > 0 && device) return font.pixelSize() * 72.0 / device->logicalDpiY();
    return font.pointSizeF();
}

QFont LabelFont(double pointSize, QPaintDevice* device)
{
    QFont f;
    const int dpi = device ? device->logicalDpiY() : 96;
    // 14 points at 300 dpi are 58.33, so 58 pixels; without a device 96 dpi is assumed. Setting
    // pixels gives FitFontToWidth single dots to step by.
    f.setPixelSize(qMax(1, int(std::nearbyint(pointSize * dpi / 72.0))));
    return f;
}

// The size is checked after each step, so the font can end just under 5 points with the text still
// too wide; at 300 dpi it stops at 20 pixels. A font set in points has a pixel size of -1 and is
// left unchanged.
void FitFontToWidth(QFont& font, const QString& text, int width, QPaintDevice* device)
{
    while (QFontMetrics(font, device).horizontalAdvance(text) > width && font.pixelSize() > 1) {
        font.setPixelSize(font.pixelSize() - 1);
        if (FontPointSize(font, device) < 5) break;
    }
}

namespace {

QImage WhitePicture(int side)
{
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Black and white only, so the PDF keeps it lossless.
QImage Mono(const QImage& img) { return img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither); }

QString MmText(int length10) { return FormatFloatMask(QStringLiteral("0.#"), length10 / 10.0); }

}  // namespace

void Print2DCode(const QByteArray& code, const QString& caption)
{
    TLabelJobInfo& info = LastLabelJobRef();
    // The shared record is cleared first, so an early return doesn't leave the values of the
    // previous job.
    info = TLabelJobInfo();
    if (code.isEmpty()) return;
    SelectLabelPrinter();
    QImage pic = WhitePicture(100);
    // This build serves only to learn n, which the module size and the final picture's side depend
    // on; n below 1 means there is no code to print.
    const int n = CallBuildDatamatrix(pic, code);
    if (n < 1) return;
    QPrinter& printer = LabelPrinter();
    printer.setPageOrientation(QPageLayout::Portrait);
    if (!ShowPrintDialog(printer)) {
        pic = WhitePicture((n + 2) * 4);
        CallBuildDatamatrix(pic, code);
        QApplication::clipboard()->setImage(pic);
        info.toClipboard = true;
        return;
    }
    const int copies = qMax(1, printer.copyCount());
    printer.setCopyCount(1);
    SetPaperLength(printer, 10);
    const double dpmmX = printer.resolution() / 25.4;
    const double dpmmY = printer.resolution() / 25.4;
    const QRect work = printer.pageRect(QPrinter::DevicePixel).toRect();
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const int workW = work.width();
    const int pageW = printer.width();
    const int m = ModuleSize2D(dpmmX, GetParamFloat(ParNr2DCodePixelSize), n, workW);
    const int s = (n + 2) * m;
    QFont font = LabelFont(14, &printer);
    int t = 0;
    if (!caption.isEmpty()) {
        FitFontToWidth(font, caption, pageW, &printer);
        t = QFontMetrics(font, &printer).height() + int(std::nearbyint(dpmmY * 0.5));
    }
    const int gap = int(std::nearbyint(dpmmY * 2.0));
    // One copy takes the code, a module above and below it, and the caption with its half
    // millimetre. With n = 16 and m = 6 the side is 108, so a copy without caption takes 120 dots
    // and two copies at 300 dpi take 240 + 24 plus the margins.
    int length = (s + 2 * m + t) * copies + (paper.height() - work.height());
    if (copies > 1) length += (copies - 1) * gap;
    const int length10 = SetPaperLength(printer, length);
    SetTapePageLength(printer, length10);
    info.logLine = QStringLiteral("Printer: %1  DPI X %2  Y %3  PaperLen %4 mm")
                       .arg(printer.printerName())
                       .arg(printer.resolution())
                       .arg(printer.resolution())
                       .arg(MmText(length10));
    ErrMsgLog(info.logLine, 0, 0);
    info.copies = copies;
    info.module = m;
    info.side = s;
    info.lengthDots = length;
    info.length10 = length10;

    pic = WhitePicture(s);
    CallBuildDatamatrix(pic, code);
    const QImage mono = Mono(pic);
    QPainter painter;
    try {
        if (!painter.begin(&printer)) return;
        painter.setPen(Qt::black);
        // Starts one module down. Each pass adds s + m, the caption's t, then m + gap, which is
        // the height per copy counted in length.
        int y = m;
        // Not negative, since ModuleSize2D kept the whole symbol within workW.
        const int x0 = (workW - s) / 2;
        for (int c = 0; c < copies; ++c) {
            painter.drawImage(x0, y, mono);
            y += s + m;
            if (!caption.isEmpty()) {
                painter.setFont(font);
                const QFontMetrics fm(font, &printer);
                int x = pageW - fm.horizontalAdvance(caption);
                x = x > 1 ? x / 2 : 0;
                // Where it was measured (the origin is the printable area's corner): a
                // margin moved down would run the caption into the next copy's code.
                painter.drawText(qMax(0, x), y + fm.ascent(), caption);
                y += fm.height() + int(std::nearbyint(dpmmY * 0.5));
            }
            y += m + gap;
        }
        painter.end();
        info.printed = true;
    } catch (const std::exception& e) {
        if (painter.isActive()) printer.abort();
        ErrMsgRaise(&e, QStringLiteral("Print2DCode"));
    }
}

int ParseExtraLength(const QString& text, int current)
{
    // NaN as the fallback tells an unreadable text from an entered 0. An entry of 1.5 mm gives 15,
    // 12 mm is cut to 100 and a negative length becomes 0.
    const double mm = StrToFloatAnySep(text.trimmed(), std::nan(""));
    if (std::isnan(mm)) return current;
    return qBound(0, int(std::nearbyint(mm * 10)), 100);
}

void EditExtraLength(const QString& caption)
{
    TLabelContext& ctx = LabelContext();
    TfrmEdit dlg(ctx.Owner.data());
    dlg.SetCaption(QStringLiteral("Drucke Etikett"));
    dlg.lb1->setText(caption);
    dlg.ed1->setEditText(FormatFloatMask(QStringLiteral("0.0"), ctx.DruckInfoEtikettAdd / 10.0));
    if (dlg.ShowModal() != mrOK) return;
    // The context changes first, so the next label uses the new length at once; without a save
    // callback it lasts only for this run.
    ctx.DruckInfoEtikettAdd = ParseExtraLength(dlg.ed1->currentText(), ctx.DruckInfoEtikettAdd);
    if (ctx.SaveDruckInfoEtikettAdd) ctx.SaveDruckInfoEtikettAdd(ctx.DruckInfoEtikettAdd);
}

QList<TControlCodeLabel> ControlCodeLabels()
{
    QList<TControlCodeLabel> out{
        {QStringLiteral("mn2DVantoBL"), QStringLiteral("Bauteil Lagerbuchung Menge -1"), QStringLiteral("Vanto:F2>-1")},
        {QStringLiteral("mn2DVantoPP"), QStringLiteral("Projekt Lagerbuchung"), QStringLiteral("Vanto:F3>PP")},
        {QStringLiteral("mn2DVantoPPS2"), QStringLiteral("ProjektPos setze Status \"aktiv\""), QStringLiteral("Vanto:F3>PPS2")},
    };
    // Each of the three loops adds seven entries whose name, caption and code carry the same
    // number: i = 2 in the last one gives mn2DVantoHS2N with "Vanto:F3>HS2N".
    for (int i = 0; i <= 6; ++i)
        out << TControlCodeLabel{QStringLiteral("mn2DVantoPES%1").arg(i), QStringLiteral("Einzelgeräte Status %1").arg(i),
                                 QStringLiteral("Vanto:F3>PES%1").arg(i)};
    for (int i = 0; i <= 6; ++i)
        out << TControlCodeLabel{QStringLiteral("mn2DVantoHS%1").arg(i), QStringLiteral("Historie Status %1").arg(i),
                                 QStringLiteral("Vanto:F3>HS%1").arg(i)};
    for (int i = 0; i <= 6; ++i)
        out << TControlCodeLabel{QStringLiteral("mn2DVantoHS%1N").arg(i), QStringLiteral("Historie Status %1 Neu").arg(i),
                                 QStringLiteral("Vanto:F3>HS%1N").arg(i)};
    out << TControlCodeLabel{QStringLiteral("mn2DVantoL"), QStringLiteral("Bestellung Geliefert"), QStringLiteral("Vanto:F4>L")}
        << TControlCodeLabel{QStringLiteral("mn2DVantoE"), QStringLiteral("Bestellung Eingelagert"), QStringLiteral("Vanto:F4>E")};
    return out;
}
