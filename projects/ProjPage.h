#pragma once
// The page of projects and the page of devices: one implementation, built
// into the tab sheets the shell made, parameterised by the twin (table kind,
// dataset names) and the control names of each page.
#include "projects/uProjList.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

class QAction;
class QHBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDataSource;
class TProjKostPage;
class TProjVersDet;
class QBoxLayout;
class QLayout;
class TDBGrid;
class TBildList;
class THandbuchButtons;
class TDBEdit;
class TDBMemo;
class TDBCheckBox;
class TField;
class TZReadOnlyQuery;

// The control names that differ between the twins.
struct TProjPageNames {
    const char *tree, *grid, *search, *filter, *newB, *saveB, *abortB, *deleteB, *statusPrefix, *bez, *auftrag, *menge,
        *termin, *memo;
    const char *posGrid, *posSearch, *posSuchIn, *posNew, *posSave, *posAbort, *posDelete, *posStatusPrefix, *fVariante,
        *fStatus, *fGeh, *fSmd, *fTop, *sum, *sumM, *posBez, *posMenge, *popV, *popStat, *vbGrid, *versZeig;
    const char *versGrid, *bestellGrid, *bestellArchiv;
};
const TProjPageNames& ProjectPageNames();
const TProjPageNames& DevicePageNames();

// The part and variant combos of a position or cost position: the part list
// filled once, the variants refilled only when the row's part changed.
void ShowRowPartCombos(QComboBox* cboPart, QComboBox* cboCase, qint64 part, qint64 variant, qint64& lastPart);

// A status button of a record list: edit state and the value, not posted; a
// read-only or empty list shows the stored value again through show.
void StatusClick(TDataSet* d, int value, const std::function<void()>& show);

// The box layout at or below layout that holds w, to put a button beside it.
QBoxLayout* BoxHolding(QLayout* layout, QWidget* w);

// The part and variant key columns of a list read as the parts page names them
// (empty while no parts page offers its texts).
void ShowPartTexts(TDataSet* d);
// The name of the address or contact a key column names, empty when none.
QString AddressTextOf(TField* field);

class TProjPage : public QObject {
public:
    // ownerTab holds pgSub (the sub-pages); the positions, versions and
    // orders go into their sheets.
    TProjPage(const TProjTwin& twin, const TProjPageNames& names, QWidget* ownerTab, QTabWidget* pgSub, QWidget* overviewTab,
              QWidget* posTab, QWidget* versTab, QWidget* bestellTab, QObject* parent);
    ~TProjPage() override;

    const TProjTwin& Twin;
    const TProjPageNames& N;
    TProjList* List = nullptr;  // qProjekt / qPGeraet
    TPosList* Pos = nullptr;    // qPPos / qPGPos
    std::unique_ptr<TZReadOnlyQuery> qBestell;

    QTabWidget* const pgSub;
    QWidget* ownerTab = nullptr;  // the sheet of pgProjMain
    QWidget *const overviewTab, *const posTab, *const versTab, *const bestellTab;
    // The page of pgSub that holds posTab: posTab itself for a project, the outer
    // "Positionen" sheet for a device, whose positions sit in a page control of their own.
    QWidget* const posSheet;
    // Brings posTab to front through every page control between it and the owner sheet.
    void ShowPositions();
    QTreeWidget* tree = nullptr;
    TDBGrid *grid = nullptr, *posGrid = nullptr, *vbGrid = nullptr, *versGrid = nullptr, *bestellGrid = nullptr;
    TDataSource *ds = nullptr, *dsPos = nullptr, *dsVB = nullptr, *dsVers = nullptr, *dsBestell = nullptr;
    QLineEdit *edSearch = nullptr, *edPosSearch = nullptr;
    QToolButton *spFilter = nullptr, *spNew = nullptr, *spSave = nullptr, *spAbort = nullptr, *spDelete = nullptr,
                *spPrint = nullptr;
    std::array<QToolButton*, 8> spStatus{};
    QToolButton *spPosNew = nullptr, *spPosSave = nullptr, *spPosAbort = nullptr, *spPosDelete = nullptr,
                *spPosPrint = nullptr;
    // The position's detail area in the splitter below the grid (panPPos / panPGPos), its
    // folding part with the version records (panPPosDet2 / panPGPosDet2) and the toggle.
    QWidget *panPosDet = nullptr, *panPosDet2 = nullptr;
    QToolButton* spPosDet = nullptr;  // spPPosDet / spPGPosDet
    std::array<QToolButton*, 6> spPosStatus{};
    QToolButton *spFilterVariante = nullptr, *spFilterStatus = nullptr, *spFilterGeh = nullptr, *spFilterSmd = nullptr,
                *spFilterTop = nullptr, *spVersZeig = nullptr;
    QMenu *popV = nullptr, *popStat = nullptr, *popVersZeig = nullptr;
    QList<QAction*> statItems;
    QLabel *lbSumme = nullptr, *lbSummeM = nullptr, *lbSuchIn = nullptr;
    QCheckBox* chkBestellArchiv = nullptr;
    QComboBox *cboPart = nullptr, *cboCase = nullptr;  // cboPPosBauteil, cboPPosCase
    QToolButton* spExp = nullptr;
    QAction* mnMove = nullptr;  // "Verschiebe zu Gerät" / "Verschiebe zu Projekt"
    // Moves the current row with its version rows and sub-projects to the other kind.
    void MoveToOtherKind();
    QAction* mnPriceVon = nullptr;  // "aktualisiere EPreis" / "von Bauteil"
    // Unit prices of the open positions from the parts, after a question.
    void RefreshPrices();

    // Opens the list the first time the page is shown.
    void Shown();
    void TreeRefresh();                  // ProjektTreeRefresh / PGeraetTreeRefresh
    void TreeSelectionChanged();         // queues the handling
    void TreeChangeAsync();              // the deferred handling
    bool DragOver(qint64 dragged, QTreeWidgetItem* target) const;
    bool DragDrop(qint64 dragged, QTreeWidgetItem* target);
    bool DeleteEnabled() const;          // SetspPDeleteEnable
    void Goto(qint64 id);                // GotoProjekt / GotoGeraet
    void DataChange();                   // dsProjektDataChange
    void SubPageChange();                // pgProjektChange
    void PosDataChange();                // dsPPosDataChange
    void FilterClicked();                // the filter buttons and menus
    void ShowSums();
    void ShowVersion(int version);       // mnPVersZeigAktuellClick
    void DoOpenBestell();                // DoOpenPBestell / DoOpenPGBestell
    // Quantities against the stock (ProjPage_Menge.cpp).
    QToolButton *spMenge = nullptr, *spProjMengePruefe = nullptr, *spPosBuchen = nullptr;
    QToolButton* btnPosBestell = nullptr;  // btnBestellBauteil4 / btnBestellBauteil6
    QMenu *popPMenge = nullptr, *popPosStatus = nullptr;
    QAction *mnProjMengeTest = nullptr, *mnProjMengePruefe = nullptr, *mnProjMengeBuche = nullptr, *mnProjMengeBucheX = nullptr,
            *mnPProjKiste = nullptr, *mnPPBuchen = nullptr, *mnPPProjKiste = nullptr;
    void MengeTest();                    // mnProjMengeTestClick
    void MengePruefe();                  // mnProjMengePruefeClick
    void MengeBuche(bool partial);       // mnProjMengeBucheClick
    void ProjKisteToggle();              // mnPPProjKisteClick
    void PPBuchen();                     // mnPPBuchenClick
    // spProjektBuch / spPGeraetBuch with "Prüfe" and "Bestand": an open quantity to produce.
    void MengeButtonStates();
    // CAD parts-list import and quick entry of positions (ProjPage_Import.cpp).
    QAction *mnImportCAD = nullptr, *mnSchnell = nullptr;  // mnPPImportCAD / mnPPSchnell
    void BuildImport();
    void ImportCAD();                    // mnPPImportCADClick
    void ImportCADFile(const QString& fileName);
    void Schnell();                      // mnPPSchnellClick
    void ReleaseFilterButtons();         // the filters are off: every position is listed
    // Exports (ProjPage_Export.cpp): project file, BOM and material list, template exports, folders.
    QAction *mnPExport = nullptr, *mnPVerz = nullptr, *mnPPExpBOM = nullptr, *mnPPExpMaterial = nullptr;
    QMenu* mnExpVorlage1 = nullptr;
    void BuildExportMenu(QMenu* popExp);     // items of popPExp / popPGExp
    void BuildPosExportMenu(QMenu* popExpPos);  // items of popPPExp / popPGPExp
    void ExportProjekt();                    // mnPExportClick
    void ExportList(bool material);          // mnPPExpBOMClick / mnPPExpMaterialClick
    void ExportVorlage(const QString& name); // mnExpVorlage1Click
    void ExpVorlagePopup();                  // the template submenu of popPPExpPopup
    void MakeFolders();                      // mnPVerzClick
    // Costs with their positions, order numbers, maintenance interval (ProjPage_Kosten.cpp).
    TProjKostPage* Kosten = nullptr;
    // The detail of the version sheet (ProjPage_VersDet.cpp).
    TProjVersDet* VersDet = nullptr;
    // Versions, copies and bulk position status (ProjPage_Vers.cpp).
    QToolButton *spCopy = nullptr, *spVersFilter = nullptr;
    std::array<QToolButton*, 6> spVersStatus{};
    QMenu *popProjCopy = nullptr, *mnVersZeigMenu = nullptr, *popVersStatus = nullptr;
    QAction *mnCpProjMit = nullptr, *mnVersNew = nullptr, *mnVersAend = nullptr, *mnVersZeigAktuell = nullptr;
    QList<QAction*> versStatItems, posSetItems;
    void ExpPopup();                   // popPExpPopup / popPGExpPopup
    void VersNew();                    // mnPVersNewClick / mnPGVersNewClick
    void VersAend();                   // mnPVersAendClick / mnPGVersAendClick
    void VersStatusClicked(int status);  // spPVersStatusClick
    void VersFilterClicked();          // spPVersFilterClick
    void VersReopen();                 // qPVersDoOpen with the status filter
    void VersDataChange();             // the status buttons follow the version row
    void CopyWithPositions();          // mnCpProjMitClick
    void SetAllStatus(int status);     // mnPPSetClick
    void SetPosStatus(int status);     // SetPPosStatus
    // The positions' pictures (ProjPage_PosBild.cpp): BildProjektPos / BildPGeraetPos
    // on panProjektPosBild / panProjektGPosBild, right of the position's fields.
    TBildList* BildPos = nullptr;
    THandbuchButtons* PosHandbuch = nullptr;  // spHandbuch8(Exec) / spHandbuch16(Exec)
    void BuildPosPictures();
    void PosPicturesShow();          // the strip follows the position and the owner's edit state
    void PosPicturesBeforeChange();  // qPPosCopyVersion / qPGPosCopyVersion as the strip's hook
    // position commands and panels (ProjPage_Cmd.cpp, ProjPage_Lager.cpp)
    class TPosLager;
    TPosLager* Lager = nullptr;  // the stock side list with its LED button and the two side panels
    QAction *mnCopyItemVal = nullptr, *mnSetBauteil = nullptr;  // mnPPCopyItemVal, mnPPSetBauteil (project page)
    QToolButton* spProjMengeTest = nullptr;                     // project page: the production quantity check
    QString SetBauteilSearch;                                   // the part dialog's search text of the last run
    void BuildPosCommands();
    void PosCommandsPopup();  // the states of the items in popPPExp
    void CopyItemVal();       // mnPPCopyItemValClick
    void SetBauteil();        // mnPPSetBauteilClick
    bool TreeBusy = false, SkipAsync = false;
    qint64 GotoID = 0;
    QList<QTreeWidgetItem*> SelQueue;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QList<TDBEdit*> userEdits_;
    TDBEdit* posMengeEdit = nullptr;
    TDBEdit* mengeEdit_ = nullptr;        // DBEdit43 / DBEdit44 (MengeOffen)      // DBEdit45 / DBEdit101
    QList<TDBEdit*> posDetEdits;          // the position's texts and placement
    QList<TDBCheckBox*> posDetChecks;     // lbPPosSMD, lbPPosTop
    TDBMemo* posMemo = nullptr;           // DBMemoProjektPos / DBMemoProjektGPos
    void BuildOwner(QWidget* ownerTab);
    void BuildPositions();
    void BuildVersions();
    void BuildBestell();
    void BuildVersCommands();
    void BuildMengeMenu(QWidget* parent, QHBoxLayout* bar);
    void BuildPosBooking(QWidget* parent, QHBoxLayout* bar);
    void ButtonStates();
    void PosButtonStates();
    void PosStatusState();  // spPPStatus / spPGPStatus
    // The positions read are those of the record shown (they are read when a sheet shows them).
    bool PosFollowOwner() const;
    QTreeWidgetItem* NodeOf(qint64 id) const;
    bool opened_ = false;
    qint64 lastPart_ = -1;
    qint64 lastOwner_ = -1, posOwner_ = -1, bestellOwner_ = -1;
};

// Opens the page when its sheet of pgProjMain is shown on the main tab.
void InstallOwnerPage(TProjPage* page, QTabWidget* pgProjMain, QWidget* tabProjekt, QWidget* ownerTab);
