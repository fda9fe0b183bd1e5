#pragma once
// Sheets of compartment labels: which rows of a box share a label and where
// each label goes on the sheet, the code and the text lines of one label,
// and the print run that lays the grid of cells over the pages.
#include "stock/uKisteFach.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QPaintDevice;
class QPrinter;
class TAsBarcode;
class TDataSet;
class TZConnection;

// Everything the label form holds for a run, as plain values.
struct TLabelSheetSettings {
    int Format = -1;                 // rgrpAuswahl: -1 none, 0 "Individuell", 1 the standard size
    QString Width, Height;           // edWidth, edHeight (mm)
    int FontSize = 9;                // edFontHeigh 5..30
    QString FontName;                // cboFont
    int Ausricht = 1;                // rGrpAusricht: 0 "Linksbündig", 1 "Mittig"
    bool Felder[11] = {true, true, true, true, true, true, true, true, true, false, false};  // chkGrpFelder
    int CodeKind = 0;                // cboBarcode 0..5
    int BarcodeHeight = 1;           // edBarcodeHeigh 1..3
    int BarcodeWidth = 1;            // cboBarcodeWidth 0..3
    bool MitCodeText = true;         // chkMitCodeText
    QString WidthCount, HeightCount; // edWidthCount, edHeightCount
    int Sort = 0;                    // rGrpSort 0..3
    bool Raster = true;              // chkRaster
    QString VersX, VersY, VersAnz;   // edVersX, edVersY, edVersAnz
    bool GroupBy[4] = {true, false, false, false};  // chkGroupBy

    bool EachRecord() const { return Felder[9] || Felder[10]; }
};

// Defaults of a box without stored settings, and the standard label size.
constexpr double StandardLabelWidth = 39.5, StandardLabelHeight = 17.5;

// kiste.ParEtikett: the settings as one text, items separated by ";".
QString LabelSettingsText(const TLabelSheetSettings& s);
// Reads a stored text over s (missing items keep or take the listed values).
// Every item is checked against its range; a text that cannot be split
// (an open double quote, too many items) leaves s unchanged and returns false.
bool ParseLabelSettings(const QString& text, TLabelSheetSettings& s);
// Splits at ";" and, outside double quotes, at blanks; false on an open quote.
bool SplitLabelSettings(const QString& text, QStringList& items);

// ---- Grouping and order ----------------------------------------------------
struct TLabelGroupKey {
    QString LagerNr;
    int X = 0, Y = 0, Z = 0;
};
TLabelGroupKey LabelGroupKeyOf(TDataSet* q);
bool IsLabelBoundary(const TLabelGroupKey& record, const TLabelGroupKey& remembered, const TLabelSheetSettings& s);

// Dealt down the columns: the order of positions in reading order.
QList<int> DealDownColumns(const QList<int>& starts, int columns);
// LabelOrder of the print query (records numbered from 1 in its order);
// false when the numeric order cannot be built (then logged).
bool BuildLabelOrder(TDataSet* q, const TLabelSheetSettings& s, int columns, int rows, QStringList* log,
                     QList<int>& order);
int TakeLabel(QList<int>& order, int sortMode, TDataSet* q);
int DropEmptyHead(QList<int>& order, TDataSet* q);

// ---- Codes -----------------------------------------------------------------
// param row 25 read once per run; 0 when missing.
int Module2DSize(double dpmmX, int n, int cellW, int cellH, double p);
void SetupLabelBarcode(TAsBarcode& bc, int codeKind, int barWidthChoice, double dpmmX);
// The type a label code is printed in (Code 128 C for an even number of
// digits; EAN-13 only for a number that is a valid EAN, else Code 128).
void ChooseLabelBarcodeType(TAsBarcode& bc, const QString& content);

struct TLabelCode {
    QString line;    // "~" + content + "~", empty: none
    int height = 0;  // pixel height of a 2D code
};
// The code line of a label for the print row (KID, LID).
TLabelCode BuildLabelCode(TZConnection* db, qint64 boxId, const TLabelSheetSettings& s, qint64 kid, qint64 lid,
                          double dpmmX, int cellW, int cellH, double p);

// ---- The run ---------------------------------------------------------------
struct TLabelLine {
    QString text;
    bool noSplit = false;
};

struct TLabelSheetResult {
    bool printed = false;
    QString error;           // the message shown (page too small)
    int columns = 0, rows = 0, pages = 0, labels = 0;
    QList<int> cells;        // 1-based cell numbers of the printed labels, page after page
    QList<QStringList> labelTexts;  // the lines of each printed label
};

class TLabelSheetRun {
public:
    TLabelSheetRun(TZConnection* db, TLabelSheetSettings& settings, qint64 boxId, const QString& boxText);

    // A chosen storage place and a chosen row (Nur 1 gewähltes Bauteil).
    bool HasFach = false;
    TKisteFach Fach;
    bool HasChosenRow = false;
    qint64 ChosenID = 0, ChosenKID = 0, ChosenVID = 0;
    QStringList* MemLog = nullptr;
    // Shows the message of a page too small; default MessageDlg.
    std::function<void(const QString&)> ShowError;

    // Prints on the printer (already set up by the dialog). The settings get
    // the rewritten offsets and start number.
    TLabelSheetResult Print(QPrinter& printer);

    // The pieces, public for the tests.
    void StartLabel(TDataSet* q);
    void AddLabelRecord(TDataSet* q);
    // Fits and draws the label in the cell; returns the number of lines.
    int DrawLabelLines(QPainter* painter, int cellLeft, int cellTop);
    QList<TLabelLine> LabelLines;
    void SetGeometry(QPaintDevice* device, double dpmmX, double dpmmY, double w, double h);
    int VersAnzTag = 0;

private:
    void AddLine(const QString& text);
    int TextHeight(int pointSize) const;
    int TextWidth(const QString& text, int pointSize) const;
    int DrawLabelBarcode(QPainter* painter, const QString& codeLine, int cellLeft, int cellTop, int offset, int fontSize);
    int DrawLabel2DCode(QPainter* painter, const QString& codeLine, int cellLeft, int cellTop, int offset);

    TZConnection* db_;
    TLabelSheetSettings& s_;
    qint64 boxId_;
    QString boxText_;
    QPaintDevice* device_ = nullptr;
    double dpmmX_ = 0, dpmmY_ = 0, w_ = 0, h_ = 0;
    int cellW_ = 0, cellH_ = 0, textW_ = 0;
    double p2D_ = 0;
    TAsBarcode* bc_ = nullptr;
    TLabelCode code_;
    QString current_, sep_;
    bool fresh_ = false;
    qint64 prevPart_ = 0;
};

// CheckBtnPrintEnable: content or a code, a format, a box, and a size.
bool LabelPrintPossible(const TLabelSheetSettings& s, bool boxChosen);
double LabelMm(const QString& text);  // a text that is no number counts as 0
