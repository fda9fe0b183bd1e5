#pragma once
// The single-devices page of the project tab: tool bar, detail area with its
// combos, status buttons and second panel, the list grid, and the command
// that creates a batch of units from a part, a project or a device.
#include <QObject>
#include <QPointer>
#include <array>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolButton;
class QWidget;
class TBildList;
class TDataSource;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TEinzelList;
class TField;
class TStatusButton;

class THandbuchButtons;

class TEinzelPage : public QObject {
public:
    TEinzelPage(QWidget* tabPEinzelgeraet, QTabWidget* pgProjektEinzel, QObject* parent);
    ~TEinzelPage() override;

    TEinzelList* List = nullptr;  // qPEinzel
    TDataSource* dsPEinzel = nullptr;
    QWidget* const tabPEinzelgeraet;
    QTabWidget* const pgProjektEinzel;
    QWidget *panPEMain = nullptr, *panPEDet = nullptr, *panPEDet2 = nullptr, *panPGEBild = nullptr;
    TDBGrid* grdPGEinzel = nullptr;
    QToolButton *spPENew = nullptr, *spPECopy = nullptr, *spPESave = nullptr, *spPEAbort = nullptr, *spPEDelete = nullptr,
                *spPEPrint = nullptr, *spFilterPEinzel = nullptr, *spPEinzelDet = nullptr;
    QLabel *lbPEinzelID = nullptr, *lbPEinzelAendDatum = nullptr;
    QLineEdit* edSchnellsuchePEinzel = nullptr;
    QComboBox *cboPEProjekt = nullptr, *cboPEBauteil = nullptr, *cboPECase = nullptr, *cboPEAdr = nullptr, *cboPEAdrK = nullptr;
    QToolButton *spGotoProjekt3 = nullptr, *spPEBauteil = nullptr, *spGotoBauteil11 = nullptr, *spGotoBauteilLG11 = nullptr,
                *spPEFilterBauteil = nullptr, *spPEFilterProjekt = nullptr, *spGotoAdrPE = nullptr, *spPEFilter = nullptr,
                *spHandbuch21 = nullptr, *spHandbuch21Exec = nullptr, *spPEBarFormat = nullptr,
                *spPEinzelInfoEtikett = nullptr, *spPEBearb = nullptr, *spPEPruef = nullptr, *spPEService = nullptr,
                *spPELief = nullptr;
    THandbuchButtons* Handbuch21 = nullptr;  // spHandbuch21 / spHandbuch21Exec
    std::array<TStatusButton*, 7> spPE{};
    TDBEdit *dbedPESerNr = nullptr, *dbedPEGerNr = nullptr, *dbedHandbuch21 = nullptr, *dbedPEBarc = nullptr,
            *dbedPEInfo = nullptr, *dbedPEinzelBez = nullptr, *dbedPEVari = nullptr, *dbedPEVers = nullptr,
            *dbedPEBearb = nullptr, *dbedPEPruef = nullptr, *dbedPEService = nullptr, *dbedPELief = nullptr;
    TDBMemo *DBMemoPEinzel = nullptr, *DBMemoPEinzelService = nullptr;
    QMenu *popPEFilter = nullptr, *popPEBarcode = nullptr;
    QAction *mnPEBarcGen = nullptr, *mnPEBarcFilter = nullptr;
    TBildList* BildPGEinzel = nullptr;
    // The general history page's unit combo, which lists these units (set by the devices page).
    QPointer<QComboBox> UnitCombo;

    // DoOpenPEinzel with the page's filter controls.
    void DoOpenPEinzel(qint64 projektId, qint64 bauteilId, qint64 varianteId);
    // Shows the unit on this page (GotoEinzelgerat).
    void GotoEinzelgerat(qint64 id);
    // The batch creation from the page shown (mnEinzelgeratClick).
    void mnEinzelgeratClick();
    // "Einzelgeräte zeigen" of the parts tab, the project and the device menus.
    void ShowUnitsOf(qint64 projektId, qint64 bauteilId, qint64 varianteId);
    // The version stamp on the single-device history page (its Version or FVersion edit).
    bool StampHistoryVersion(const QString& field);

    void DataChange(TField* field);   // dsPEinzelDataChange
    void ButtonStates();
    void StatusFilterClick(bool fromButton);  // spPEFilterClick
    void cboPEinzelAdrSelect();
    void cboPEProjektChange(QComboBox* sender);
    void cboPEAdrChange(QComboBox* sender);
    void grdPGEinzelSelectEditor(TField* field, QWidget*& editor);
    void spPEinzelDetClick(bool fromUser);

private:
    void Build();
    void BuildMenus();
    void Wire();
    void ShowPage();
    void HistoryOfUnit();  // pgProjektEinzelChange
    QTabWidget *pgMain_ = nullptr, *pgProjMain_ = nullptr;  // the main window's page controls above the sheet
    qint64 lastPart_ = -1, lastVariant_ = -1;
    QComboBox *kostenEditor_ = nullptr, *kostenPosEditor_ = nullptr;
    bool opened_ = false;
};
