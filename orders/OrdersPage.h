#pragma once
// The orders page "Bestellung - F4": the order list qBestell with its filters,
// the Auftrag tree and the sums, the editor of the current line with its two
// supplier blocks, placing orders and booking deliveries into stock.
// The shell builds the tab sheets; this page fills them.
#include "orders/uBestell.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QAction;
class QEvent;
class QMenu;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;
class QWidget;
class TDataSource;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TBildList;
class TField;
class TZConnection;
class TZQuery;
class TZReadOnlyQuery;
class TDataSet;
class TSuppliersPage;
class TPartOrdersPage;

class TOrdersPage : public QObject {
public:
    // tabBLief, tabBBestell: the parts tab's sheets of the page's suppliers and part-orders pieces.
    TOrdersPage(QWidget* tabBestell, QWidget* tabBLief, QWidget* tabBBestell, QObject* parent);
    ~TOrdersPage() override;

    QWidget* const tabBestell;

    // ---- datasets ----
    std::unique_ptr<TZQuery> qBestell;
    std::unique_ptr<TDataSource> dsBestell;

    // ---- controls ----
    QLineEdit* edSchnellsucheBest = nullptr;
    QToolButton *spBestelltFilterSuch = nullptr, *spBestelltArchiv = nullptr, *spBestelltFilter = nullptr,
                *spBestellFilterLief1 = nullptr, *spBestellFilterLief2 = nullptr, *spBestellFilterAuftrag = nullptr,
                *spBestellFilterDatum = nullptr, *spBestellFilterProjekt = nullptr, *spBestelltKiste = nullptr;
    QToolButton *spONew = nullptr, *spOSave = nullptr, *spOAbort = nullptr, *spODelete = nullptr, *spOCopy = nullptr;
    QToolButton* spBestStatus[7] = {};  // spBestOffen ... spBestStorno, Tag = state
    QTreeWidget* tvBestell = nullptr;
    TDBGrid* grdBestell = nullptr;
    QComboBox *cboBestellBauteil = nullptr, *cboBestellCase = nullptr, *cboBestellProjekt = nullptr;
    QComboBox* cboBestellAdr[2] = {};
    TDBEdit *dbedBestellBez = nullptr, *dbedBestellMenge = nullptr, *dbedBestellSDatum = nullptr,
            *dbedBestTerm1 = nullptr, *dbedBestTerm2 = nullptr, *dbedBestInfo = nullptr;
    TDBComboBox* dbcboBestellAuftrag = nullptr;
    TDBMemo* DBMemoBestellen = nullptr;  // the line's Bemerkung
    TDBEdit* dbedHandbuch9 = nullptr;
    QToolButton *spHandbuch9 = nullptr, *spHandbuch9Exec = nullptr;
    QWidget *panBestellungBild = nullptr, *panBestellKisteBild = nullptr;
    TBildList *BildBestellung = nullptr, *BildBestellKiste = nullptr;  // the line's pictures, the stock row's
    TDBEdit *dbedBestellMenge1 = nullptr, *dbedBestellMenge2 = nullptr, *dbedBestellMenge3 = nullptr;
    TDBEdit *dbedBestellLiefNr[2] = {}, *dbedBestellLiefMVpe[2] = {}, *dbedBestellLiefEP[2] = {},
            *dbedBestellLiefGP[2] = {};
    QLabel* lbBestLStck[2] = {};
    QLineEdit* edBestellMengeStck[2] = {};
    QCheckBox* chkBestellLief[2] = {};
    QToolButton *spGotoBestLOnline[2] = {}, *spGotoAdrL[2] = {}, *spGotoBauteilA[2] = {}, *spBestellLiefSetStaffel[2] = {};
    QToolButton *spGotoBauteil = nullptr, *spGotoBauteilLG = nullptr, *spGotoProjektBestell = nullptr, *spBestellResetStaffel = nullptr,
                *spOAuftAutoNum = nullptr;
    QToolButton *btnBestellLiefBuch = nullptr, *btnBestellLagerBuch = nullptr, *mnBestBucheLager = nullptr;
    QGroupBox* grpSum = nullptr;
    QLabel *lbBestSumO = nullptr, *lbBestSumB = nullptr, *lbBestSumG = nullptr, *lbBestSumAlle = nullptr,
           *lbBestSumA = nullptr, *lbBestSumM = nullptr, *lbBestSumV = nullptr;
    // The captions beside them: lbBestSumOffen, lbBestSumBestellt, ... lbBestSumMengeVPE.
    QList<QLabel*> grpSumCaptions;
    // Lowers the font of the totals while their texts do not fit the group; back to
    // the page's font when they do. Runs with the layout pass, new sums and a new width.
    void grpSumFontFit();
    bool grpSumFitting_ = false;
    QWidget *panBestell = nullptr, *panBestellLief = nullptr;
    // The editor area below the grid: its bar with the detail toggle, and the info part the toggle folds.
    QWidget *panBestMain = nullptr, *panTopBestell = nullptr, *panBestellInfo = nullptr;
    QToolButton* spBestellDet = nullptr;
    QToolButton* spBestellOctopart[2] = {};  // the block's order number on Octopart
    void spBestellDetClick();
    // ---- in-grid editors of grdBestell ----
    void grdBestellSelectEditor(TField* field, QWidget*& editor);
    void qBestellArchivEdit(QComboBox* sender);
    void qBestellUseLief12Edit(QComboBox* sender);
    QComboBox* cboGridUseLief12 = nullptr;  // created on first use

    // ---- texts shared by every order list of the program ----
    // Another page's list of order lines (SELECT * FROM bestellen) gets the
    // columns, captions and texts of the order grid: names instead of keys.
    void ShowOrderListColumns(TDataSet* list);
    // Headings and widths of every column an order list may show, and the texts of its coded columns (names, Ja/Nein).
    void LabelOrderColumns(TDataSet* list);
    QString qBestellStatusText(const TField* field) const;
    QString qBestellUseLief12Text(const TField* field) const;
    QString qBestellBauteilAdr_IDText(qint64 supplierRow);
    QString qBestellProjekt_IDText(qint64 project);
    void ClearBauteilAdrTexts() { bauteilAdrTexts_.clear(), bauteilAdrTextsFilled_ = false; }

    // ---- stock list of the line's variant ----
    std::unique_ptr<TZReadOnlyQuery> qLagerBestell;
    std::unique_ptr<TDataSource> dsLagerBestell;
    QWidget* panBestellKiste = nullptr;
    TDBGrid* grdLagerBestell = nullptr;
    QLabel* lbBestInKiste = nullptr;  // place of the chosen stock row
    void qLagerBestellSetVID(qint64 variantId);
    void dsLagerBestellDataChange();
    void spBestelltKisteClick();
    void grdLagerKisteDblClick();
    // The chosen stock row while "Kiste von Bauteil" is down, else 0.
    qint64 PreferredStockRow() const;

    // ---- order again, part choice, due-date buttons ----
    QMenu* popBestellCopy = nullptr;
    QAction* mnCpBestell = nullptr;  // "Erneut bestellen"
    QToolButton *spBestellBauteil = nullptr, *spBestTerm1 = nullptr, *spBestTerm2 = nullptr;
    QString BestellSearchText;  // the part picker's last search text
    void popBestellCopyPopup();
    void mnCpBestellClick();
    void spBestellBauteilClick();
    void spBestTermClick(TDBEdit* edit, const char* field);

    // ---- state ----
    TBestellInfoList BestellInfo;
    qint64 LastBestellID = -1;
    bool PreisstaffelBusy = false;
    QString AuftragFilter;
    QList<int> StatusChecked{0, 1, 2, 3, 4, 5, 6};
    QList<qint64> BestellScanIDs;
    bool BestellScanFilter = false;
    TAuftragTree AuftragTree;
    QString UrlBestLOnline[2];
    // Opens a web page; unset: the desktop's browser. Only http and https reach it.
    std::function<bool(const QString& url)> OpenLink;

    // ---- operations ----
    void spBestelltFilterSQLClick(QObject* sender);
    void CalcBestellTree();
    void ShowBestellSumme();
    TBestellFilter CurrentFilter() const;
    void dsBestellDataChange(QObject* sender);
    void ShowLinePictures(bool empty);  // strip and manual buttons of the current line
    void FillcboBestellLief();
    void SetBestellLiefEnable();
    void SetBestellMengeColor();
    void CalcPreisstaffel(bool clearMismatch);
    void cboBestellAdrChange(int block);
    void cboBestellBauteilChange();
    void ShowChoiceHint(QComboBox* c);
    void cboBestellCaseChange();
    void cboBestellProjektChange();
    void DoBestellen(qint64 partId, qint64 variantId, qint64 supplierRowId, qint64 projectId, qint64 positionId,
                     double quantity, const QString& auftrag);
    void BestellNoFilter(bool keepArchive);
    void GotoBestellen(qint64 id, int archiv);
    void btnBestellLiefBuchClick();
    void btnBestellLagerBuchClick();
    void mnBestBucheLagerClick();
    void dbedBestellMenge1DblClick();
    void spGotoBestLOnlineClick(int block);
    // Order number and price of a block into the part's supplier row (and the variant's piece price).
    void spBestellLiefSetStaffelClick(int block);
    bool LiefSetStaffelAllowed(int block) const;
    // With ISO9001Konform=1 an ordered, delivered or archived line is kept.
    bool BestellLineProtected() const;
    void SetBestellDeleteBtn();
    void mnOAuftAutoNumClick();
    void tvBestellChange();
    void OpenOrderList();

    TZConnection* Db() const;
    bool ReadOnlyMode() const;

    // ---- order tools: states, bulk changes, proposal, baskets, lists, print, chart ----
    QToolButton *spOExp = nullptr, *spBestOAr = nullptr, *spOPrint = nullptr, *spBestAuftragFct = nullptr,
                *spBestChart = nullptr;
    QMenu *popOExp = nullptr, *popOAr = nullptr, *popOAuft = nullptr;
    QAction *mnBestMengeMin = nullptr, *mnExpReichelt = nullptr, *mnImpBest = nullptr, *mnExpBestNr = nullptr,
            *mnOArchivSicht = nullptr, *mnOAuftGlob = nullptr;
    QCheckBox* dbBestArchiv = nullptr;
    void spBestStatusClick(QToolButton* sender);
    void chkBestellLiefClick(int box);
    void chkBestellLiefSetCheck();
    void dbBestArchivClick();
    void mnOArchivSichtClick();
    void mnOAuftGlobClick();
    void mnBestMengeMinClick();
    void mnExpReicheltClick();
    void mnImpBestClick();
    void mnExpBestNrClick();
    void mnHPrintSonderBestell(const QString& templatePath, const QString& caption);
    void spBestChartClick();
    // The IDs of the lines the list shows, in its order.
    QList<qint64> VisibleIDs();

    // ---- pick menus of the filter buttons, the client filters and the scanner button ----
    QToolButton *spBestelltScanner = nullptr, *spBestellCalc = nullptr;
    QMenu *popBestell = nullptr, *popBestellLief = nullptr, *popBProj = nullptr, *pop2D = nullptr;
    QAction* mn2DDruck = nullptr;  // "Drucke 2D Barcode"
    // Prints a 2D code; unset: the label printer.
    std::function<void(const QByteArray& code)> Print2D;
    void spBestellFilterMouseUp(QToolButton* button);
    void spBestellFilterAuftragMouseUp();
    void spBestellFilterProjektMouseUp();
    void spBestelltFilterMouseUp();
    void spBestelltArchivMouseUp();
    void spBestelltScannerMouseUp();
    void mnBestellFilterClick(QAction* item);
    void mnBAuftragClick(QAction* item);
    void mnBProjClick(QAction* item);
    void mnBestFiltClick(QAction* item);
    void spBestelltFilterClick();
    void spBestellFilterDatumClick();
    void spBestellFilterProjektClick();
    void spBestelltScannerClick();
    void spBestellCalcClick();
    // The order buttons and the grid menu item of the other pages; the order grids of the project pages.
    void WireOrderCallers();
    void OrderFromList(TDataSet* list);
    void AttachOrderGrids();
    TPartOrdersPage* PartOrders = nullptr;  // the parts tab's "Bestellungen"

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateDatasets();
    void CreateStockList();
    QWidget* BuildStockList(QWidget* host);
    void FollowLineVariant();
    void BuildCopyCommands();
    qint64 lagerBestellKeep_ = 0, lagerBestellShown_ = -1, lagerBestellVID_ = 0;
    void BuildPage();
    void BuildEditor(QWidget* host);
    void ConnectControls();
    void qBestellNewRecord();
    void qBestellBeforePost();
    void qBestellAfterPost();
    void qBestellBeforeDelete(TDataSet* ds);
    double LiefMengeVPE(int use) const;
    TField* F(const char* name) const;
    void SetRO(const char* name, const QVariant& value);
    void FillPartAndProjectCombos();
    void CommitEdits();
    void BuildTools();
    void ConnectTools();
    void ShowToolState();
    void BuildFilterMenus();
    void ShowPickMenu(QMenu* menu, QWidget* button);
    void BuildLineExtras();
    void ShowLineExtras();  // part of SetBestellLiefEnable: Octopart buttons, colours, due dates
    void EditLine();  // a new line on an empty list, else edit state when needed
    QWidget* window_ = nullptr;  // the main window the page is built in, nullptr outside one
    TSuppliersPage* suppliers_ = nullptr;
    QString scrollAuftrag_;
    QHash<qint64, QString> bauteilAdrTexts_;  // supplier row -> order number [quantity x price] [VPE n]
    bool bauteilAdrTextsFilled_ = false;
    // While the bulk run books, the lines that could not go into stock, told once at its end.
    QStringList* bulkNotStocked_ = nullptr;
};
