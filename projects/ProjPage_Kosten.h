#pragma once
// The cost sub-page of the project page and of the device page: the cost list
// with its detail panel and the positions of the current cost. One
// implementation; the twin's control names come from TKostNames. Also the
// order-number and maintenance-interval commands of the owner's overview.
#include <QList>
#include <QObject>
#include <array>

class TDataSet;
class QAction;
class QComboBox;
class QMenu;
class QTabWidget;
class QToolButton;
class QWidget;
class TBildList;
class TField;
class THandbuchButtons;
class TDataSource;
class TDBEdit;
class TDBGrid;
class TKostList;
class TProjPage;

struct TKostNames {
    const char *grid, *bez, *adr, *adr1, *auftrag, *best, *ang, *guelt, *lief, *abnahme, *gpreis, *info, *memo, *kvCode;
    const char *newB, *saveB, *abortB, *deleteB, *filter, *popFilter;
    std::array<const char*, 6> status;  // by value 0..5
    const char *posGrid, *posBez, *posPart, *posCase, *posMenge, *posVPreis, *posRabatt, *posSum, *posArtikel, *posTerm, *posLief,
        *posInfo, *posMemo;
    const char *posNew, *posSave, *posAbort, *posDelete, *posExp, *posFilter, *posPopFilter;
    std::array<const char*, 6> posStatus;  // by value 0..5
    const char *ownerAuftragFct, *intv, *wartung, *intervall;
    std::array<const char*, 4> dateB;  // calendar buttons of DAngebot, DGueltig, DLief, DAbnahme
    const char *posTermB, *posLiefB, *posPartB, *posPos, *handbuch, *posHandbuch;
    const char *bild, *panBild, *posBild, *panPosBild;
    const char *posVPreisB, *posGotoPos, *gotoPart, *gotoVariant, *gotoAdr, *print, *posPrint, *posCopy, *exp;
    const char *idText, *dateText, *posIdText, *posDateText;  // "ID:" and "Datum:" of the two tool bars
};
const TKostNames& ProjectKostNames();
const TKostNames& DeviceKostNames();

class TProjKostPage : public QObject {
public:
    // pgKost holds the overview and the positions sheets of the costs.
    TProjKostPage(TProjPage* owner, const TKostNames& names, QWidget* kostTab, QTabWidget* pgKost, QObject* parent);
    ~TProjKostPage() override;

    TProjPage* const Owner;
    const TKostNames& N;
    TKostList* List = nullptr;
    QWidget* const kostTab;
    QTabWidget* const pgKost;
    QWidget *uebTab = nullptr, *posTab = nullptr;
    TDataSource *ds = nullptr, *dsPos = nullptr;
    TDBGrid *grid = nullptr, *posGrid = nullptr;
    QComboBox *cboAdr = nullptr, *cboAdr1 = nullptr, *cboPart = nullptr, *cboCase = nullptr;
    QToolButton *spNew = nullptr, *spSave = nullptr, *spAbort = nullptr, *spDelete = nullptr, *spFilter = nullptr,
                *spKVCode = nullptr;
    QToolButton *spPosNew = nullptr, *spPosSave = nullptr, *spPosAbort = nullptr, *spPosDelete = nullptr,
                *spPosExp = nullptr, *spPosFilter = nullptr;
    std::array<QToolButton*, 6> spStatus{}, spPosStatus{};
    QMenu *popFilter = nullptr, *popPosFilter = nullptr, *popPosExp = nullptr, *popIntv = nullptr;
    QList<QAction*> filterItems, posFilterItems;
    QMenu* popNrCode = nullptr;  // popNrCode / popPGKNrCode
    void KVCodeClick();          // spGetKVCodeClick
    QAction *mnKVAuftrag = nullptr, *mnProjAuftrag = nullptr, *mnPKPVPreis = nullptr, *mnPKPNr = nullptr,
            *mnPKPProjPos = nullptr, *mnPKPProjPosEinzeln = nullptr, *mnPIntvEinstell = nullptr, *mnPIntvWart = nullptr;
    QToolButton *spOwnerAuftrag = nullptr, *spIntv = nullptr;
    QToolButton* spCopy = nullptr;  // spPKCopy / spPGKCopy
    QMenu* popPKCopy = nullptr;
    QAction* mnCpPKostMit = nullptr;  // "Kopiere mit allen Positionen"
    void mnCpPKostMitClick();

    // The owner changed or the cost page was shown: opens the costs when needed.
    void OwnerChanged();
    void DataChange();     // dsPKostDataChange
    void PosDataChange();  // dsPKostPosDataChange
    void FilterClicked(bool fromButton);     // spPKFilterClick
    void PosFilterClicked(bool fromButton);  // spPKPFilterClick
    void AdrChanged(int which);              // cboPKAdrChange
    void AdrSelect();                        // cboPKAdrSelect
    void AdrListsChanged();                  // RefreshAdr: the address lists reloaded
    void IntvEinstell();                     // mnPIntvEinstellClick
    void IntvWart();                         // mnPIntvWartClick

    // Calendar buttons, the part chooser, the project-position combo, manuals,
    // picture strips (ProjPage_KostenFields.cpp) and the choices and grid editors (ProjPage_KostenChoices.cpp).
    std::array<QToolButton*, 4> spDates{};  // spPKAngebot, spPKGueltig, spPKLief, spPKAbnahme
    QToolButton *spPosTermin = nullptr, *spPosLief = nullptr, *spPosBauteil = nullptr;
    QComboBox* cboPos = nullptr;  // cboPKPPos / cboPGKPPos
    THandbuchButtons *hbKost = nullptr, *hbPos = nullptr;
    TDBEdit *edHandbuch = nullptr, *edPosHandbuch = nullptr;
    TBildList *Bild = nullptr, *BildPos = nullptr;
    QString AuswahlSuchText;  // the part chooser's last search text
    void spPosBauteilClick();                 // spPKPBauteilClick
    void spPosVPreisClick();                  // spPKPVPreisClick
    void spPosGotoProjPosClick();             // spPKPGotoProjPosClick
    QToolButton *spPosVPreis = nullptr, *spPosGotoPos = nullptr, *spGotoPart = nullptr, *spGotoVariant = nullptr,
                *spGotoAdr = nullptr, *spPrint = nullptr, *spPosPrint = nullptr, *spPosCopy = nullptr, *spExp = nullptr,
                *btnOrder = nullptr;
    void PosPosChosen(QComboBox* sender);     // cboPKPPosChange
    void PartChosen(QComboBox* sender);       // cboPKPBauteilChange, also from a grid copy
    void VariantChosen(QComboBox* sender);    // cboPKPCaseChange, also from a grid copy
    void AdrChosen(QComboBox* sender);        // cboPKAdrChange from a grid copy (Tag -1 / -2)
    void ArtChosen(QComboBox* sender);        // qPKosPosArtEdit
    void FillPosCombo();                      // step 6 of DoOpenKosten
    void RefillHistoryCosts(bool selectEntry);  // cboH1Kost / cboH2Kost
    // The owner's history sheet (1 a project's, 2 a device's) and its list, nullptr when none.
    int HistorySheet() const;
    static TDataSet* HistoryListOf(int sheet);
    // Shows the item of id without running the combo's handlers; the empty item when id is not listed.
    static void SelectQuiet(QComboBox* c, qint64 id);
    void CostGridSelectEditor(TField* field, QWidget*& editor);  // grdPKostUebSelectEditor
    void PosGridSelectEditor(TField* field, QWidget*& editor);   // grdPKostDetSelectEditor

private:
    // Detail-panel extras: date cell with its calendar button, manual row, picture strip.
    QToolButton* DateButton(QWidget* parent, const char* name, const char* field, TDataSource* source);
    QWidget* ManualRow(QWidget* parent, bool positions);
    QWidget* PictureStrip(QWidget* parent, bool positions);
    void WireExtras();
    void ExtrasState();     // the cost row's buttons and pictures
    void PosExtrasState();  // the position row's buttons, combo and pictures
    QComboBox* artEditor_ = nullptr;  // the kind list of the positions grid
    void BuildCosts();
    void BuildPositions();
    void BuildOwnerCommands();
    void OwnerCommandStates();  // order number and interval buttons follow the owner row
    void BuildCopyMenu();
    void ButtonStates();
    void PosButtonStates();
    bool FollowsOwner() const;  // the costs read are those of the record shown
    qint64 opened_ = -1;
    qint64 lastPart_ = -1;
};
