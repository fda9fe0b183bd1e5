#pragma once
// Scanner input of the main window: the scan buffer the search timer hands
// over is parsed (control code, shop label, 2D-code envelope, else a 1D code),
// shown in the scan list window, and acted on by the page in view: a jump to
// the part, order, box, position or single device, the search box filled, or
// a control code carried out through the pages' own buttons. Also the
// scanner analysis window and the camera reader of the parts page's menu.
#include "print/scan/uScan.h"

#include <QObject>
#include <functional>

class QWidget;
class TfrmScanList;
struct TControlCode;
struct TPositionsService;
class TThreadZBar;

class TScanPage;
// The main window's scanner page (a child named "ScanPage"), nullptr when none.
TScanPage* ScanPageOf(QObject* main);

class TScanPage : public QObject {
public:
    // Made by the shell as a child of the main window.
    explicit TScanPage(QObject* mainWindow);
    ~TScanPage() override;

    TfrmScanList* frmScanList = nullptr;  // made by the first scan, kept

    // Marks of the scanned variant and box in the stock grids of the project pages.
    qint64 ScanVarianteID = 0, ScanKisteID = 0;
    // The TME shop's host of its product links.
    QString TmeHost;
    // The scanner's configured suffix (ini [Programm] ScannerSuffix), dropped like Enter from every scan.
    static QString ScanSuffix();

    // The timer's scanner request.
    bool Calc2DScan();
    void Calc1DScan();
    // The dispatch by the page in view once the scan list is filled.
    void Dispatch();
    qint64 Calc2DScanBauteil(int mode);
    void Calc2DScanBauteilGoto(int mode, qint64 part, qint64 variant, qint64 compartment, qint64 project,
                               qint64 position, qint64 single);
    void Calc2DScanBestellung();
    void Calc2DScanSuche();
    void Calc2DScanKiste();
    // A control code (the text after "Vanto:"); always consumed.
    bool Vanto2DControl(const QString& code);

    // Menu handlers.
    void mnScanerAnalyseClick();
    void mnBBarcodeWebcamClick();
    void ZBarDataVisu(const QString& text, int type);
    void ZBarTerminate();
    TThreadZBar* ThreadZBar = nullptr;

    // Light red when the scan found nothing.
    void MarkNotFound();

private:
    void EnsureScanList();
    void ShowScanList();
    bool PositionsGoto(bool device, qint64 part, qint64 variant, qint64 project, qint64 position);
    bool LocateBestellList(const QList<qint64>& ids, bool archive);
    // The project tab's control codes; false when the page in view takes none.
    bool ProjectControl(const TControlCode& c);
    void BookPositionAndNext();
    bool HistoryControl(int status, bool fresh);
    bool CostPosInserting() const;
    // The scanned variant's stock row beside the positions, marked and current.
    void MarkStockRow(bool device, qint64 variant);
    static TPositionsService& Positions(bool device);
    // The page control shows that sheet; a control of a sheet by its name (nullptr when not built):
    // a scan works the pages through their own controls, as a user would.
    static bool Shows(const char* pageControl, const char* sheet);
    static QWidget* SheetControl(const char* sheet, const QString& name);
    void Log(const QString& text, bool found);
    const TScanValues& Values() const;
};
