#pragma once
// The print menu of the record pages (right click on a print button) and the
// special prints it offers: the purchase order of one supplier, a project with
// its positions, a cost offer with its positions, a history entry.
//
// A page wires its print button so:
//   left click:  PrintDataSetPage(dataset, page title)            (DataSetHtml.h)
//   right click: printMenu->Popup(button, dataset)
// and gives the menu its other datasets by name through FindDataset
// (qPPos, qPKostPos, qPGKostPos, qLagerBestell, qLagerPPos, qLagerPGPos, qLagerKKiste).
#include <QDate>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class TDataSet;

// What the print menu does for a dataset of the opening button.
struct TPrintMenuRow {
    QString dataset;         // the button's dataset
    QString printed;         // the dataset printed
    QStringList postFirst;   // posted first when editing
    QString singlePrefix;    // "Hist_1"
    QString specialPrefix;   // "Hist_", empty: no special prints
};
// Nullptr for a dataset the print menu does not know.
const TPrintMenuRow* PrintMenuRowOf(const QString& datasetName);

// Float fields without a display text get the print formats: names with
// "PREIS" and VPSum the price format, names with "MENGE" "0.####".
void SetPrintFloatFormats(TDataSet* dataset);

// The answers of the purchase order dialog (TfrmBestellDruck), collected
// before anything is written.
struct TPurchaseOrderChoice {
    qint64 supplier = 0;     // address id of the chosen supplier
    QString orderNumber;     // empty or "*": every open order of the supplier
    bool setTermin = false;  // write Termin1 (termin invalid: cleared)
    QDate termin;
    bool setStatus = false;  // set the printed orders to ordered (Status 1)
};
// Prints the supplier's open orders through the template (supplier choices,
// dates and status written in one transaction, none in read-only mode).
// Returns true when rows of bestellen were changed; the orders page then
// refreshes qBestell and returns to its row.
bool PrintPurchaseOrder(const QString& templatePath, const TPurchaseOrderChoice& choice);
// The project with the positions `positions` shows (its filter honoured).
void PrintSpecialProjekt(const QString& templatePath, qint64 projectId, TDataSet* positions);
void PrintSpecialKosten(const QString& templatePath, qint64 costId);
// One history entry, with its single device as main record when > 0.
void PrintSpecialHist(const QString& templatePath, qint64 historyId, qint64 singleDeviceId);

// Sets Druck of every row of the dataset to 1 or 0 in one transaction and
// returns to the row (nothing in read-only mode).
void SetDruckAll(TDataSet* dataset, int value);

class TPrintMenu : public QObject {
public:
    explicit TPrintMenu(QWidget* parent);

    QMenu* popHP;
    QAction* mnDruckAlle;
    QAction* mnDruckKein;
    QAction* mnHPrintEinzel;
    QAction* mnDruckInfo;
    QAction* mnDruckInfoBVari;
    QAction* mnDruckInfoBKiste;

    // Other datasets of the pages by name; nullptr when none.
    std::function<TDataSet*(const QString& name)> FindDataset;
    // The special print of a menu item: by default the prints above; the
    // orders page replaces the purchase order case to show its dialog first
    // and then call PrintPurchaseOrder.
    std::function<void(TDataSet* printed, const QString& templatePath, const QString& caption)> PurchaseOrder;
    // Project and single device in view (GetProjektID, qPEinzelID).
    std::function<qint64()> ProjectId;
    std::function<qint64()> SingleDeviceId;
    // Opens the position list for the project in view when it is closed or shows another (qPPosDoOpen).
    std::function<void()> OpenPositions;

    // spPrintMouseUp: sets the menu up for the dataset and shows it below the button.
    void Popup(QWidget* button, TDataSet* dataset);
    // popHPPopup: the fixed items for the dataset and one item per special template.
    void popHPPopup(TDataSet* dataset);
    void mnHPrintSonderClick(QAction* item);
    TDataSet* MenuDataSet() const { return dataset_; }

private:
    TDataSet* dataset_ = nullptr;
};
