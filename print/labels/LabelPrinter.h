#pragma once
// The label printer services every label print shares: choosing the tape
// printer (Brother QL/PT) once per run, the label length for the job's log
// line, the 2D-code module size, and the 2D-code label itself.
#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QWidget;
class TZConnection;

// What the labels need of the program; the shell fills it at start-up.
struct TLabelContext {
    TZConnection* DB = nullptr;  // nullptr: the default connection
    std::function<bool()> ReadOnlyMode;
    // [Programm] DruckInfoEtikettAdd, tenths of a millimetre 0..100.
    int DruckInfoEtikettAdd = 1;
    // Writes the changed extra length to the ini file in use.
    std::function<void(int)> SaveDruckInfoEtikettAdd;
    // Names of the installed printers; empty: the print system's list.
    std::function<QStringList()> PrinterNames;
    // Makes the named printer current; empty: QPrinter::setPrinterName.
    std::function<void(QPrinter&, const QString&)> SetPrinter;
    int DebugMode = 0;
    // The path of a part type (the part list's type column); empty: the ID.
    std::function<QString(qint64 typId)> TypPathText;
    QPointer<QWidget> Owner;  // parent of the print dialog
};
TLabelContext& LabelContext();

// The program's printer object (PrintDlg prints on it).
QPrinter& LabelPrinter();
// Shows the print dialog PrintDlg for the printer (through the dialog
// service); true when confirmed.
bool ShowPrintDialog(QPrinter& printer, QWidget* owner = nullptr);

// The printer chosen from the names: first "Brother QL", then "Brother PT",
// "QL-", "PT-", each at the very start of a name; empty when none fits.
QString ChooseLabelPrinter(const QStringList& names);
// Once per program run: aborts a running job and makes the chosen label
// printer current. The later runs keep what the user chose in the dialog.
void SelectLabelPrinter();
bool& LabelPrinterChosen();  // PrintDlg's Tag

// Label length in tenths of a millimetre for a length in dots, the extra
// length added; a paper "62mm" with a listed fixed size "62mm x 29mm" of the
// same length gets 0.1 mm more. paperName/paperNames: the current paper and
// the printer's supported ones.
int PaperLength10(int lengthDots, double ydpi, int extra, const QString& paperName, const QStringList& paperNames);
// A paper that names only its width ("62mm", "12mm"): a continuous roll.
bool IsContinuousTape(const QString& paperName);
// SetPaperLength on the label printer: the length, and the printer set up
// (portrait, current printer again).
int SetPaperLength(QPrinter& printer, int lengthDots);
// On a continuous roll the page gets the label's length (tenths of a mm), so
// the printer cuts the tape there; false on any other paper.
bool SetTapePageLength(QPrinter& printer, int length10);

// Dots per module of a printed 2D code with n modules per side; p: param
// row 25 in mm per module (0 when missing), widthLimit: the width the
// symbol with its quiet zone must fit in.
int ModuleSize2D(double dpmmX, double p, int n, int widthLimit);
constexpr int ParNr2DCodePixelSize = 25;

// What a label job did, for the log line and for tests.
struct TLabelJobInfo {
    bool printed = false;
    bool toClipboard = false;
    int copies = 0;
    int module = 0;
    int side = 0;
    int lengthDots = 0;
    int length10 = 0;
    QString logLine;
};
const TLabelJobInfo& LastLabelJob();
TLabelJobInfo& LastLabelJobRef();

// Prints the 2D code with the caption under it, the dialog's copies one
// below the other; a cancelled dialog puts the code picture on the clipboard.
void Print2DCode(const QByteArray& code, const QString& caption);

// A caption's font fitted to a width: the height goes down one dot at a time
// while too wide and stops when the size falls below 5 points.
class QFont;
class QPaintDevice;
void FitFontToWidth(QFont& font, const QString& text, int width, QPaintDevice* device);
// The font of a label line: the printer's default family at the size in points.
QFont LabelFont(double pointSize, QPaintDevice* device);
double FontPointSize(const QFont& font, QPaintDevice* device);

// "Zusätzliche Etikett Länge": the entered millimetres as tenths, clamped
// to 0..100; a text that is no number keeps the current value.
int ParseExtraLength(const QString& text, int current);
// mnInfoEtikettAddClick: asks for the extra length and stores it.
void EditExtraLength(const QString& caption);

// The scanner control codes the log page's menu prints: caption and code.
struct TControlCodeLabel {
    QString name;
    QString caption;
    QString code;
};
QList<TControlCodeLabel> ControlCodeLabels();
