#pragma once
// The record fields and the position editing of a project or device page:
// customer, produced part and variant, date buttons and the calculator of the
// record; part chooser, new part, total as variant price and move or copy of
// a position; the colours and in-grid editors of the page's grids; the jumps
// of its order list. Built onto a finished TProjPage, one per twin.
#include "projects/ProjPage.h"

#include <QHash>
#include <QObject>
#include <QString>

class QAction;
class QComboBox;
class QGridLayout;
class QMenu;
class QToolButton;
class TBildList;
class THandbuchButtons;
class TfrmTecDataShowInline;
class TDBComboBox;
class TDBEdit;
class TField;
class TGridCanvas;
class QRect;
struct TGridDrawState;

class TProjRecPos : public QObject {
public:
    explicit TProjRecPos(TProjPage* page);

    TProjPage* const P;
    QComboBox *cboAdr = nullptr, *cboOwnerPart = nullptr, *cboOwnerCase = nullptr;  // cboPAdr, cboProjektBauteil, cboProjektCase
    QToolButton* spGotoAdr = nullptr;  // spGotoAdrP / spGotoAdrPG
    QToolButton *spOwnerPart = nullptr, *spTermin = nullptr, *spWartung = nullptr, *spCalc = nullptr;
    QToolButton *spOwnerGotoBauteil = nullptr, *spOwnerGotoBauteilLG = nullptr;  // spGotoBauteil2 / 4, spGotoBauteilLG2 / 4
    QToolButton *spPosCopy = nullptr, *spPPBauteil = nullptr, *spBauteilNeu = nullptr;  // spPCopy1 / spPGCopy1, spBauteilNeu1
    QToolButton *spPosGotoBauteil = nullptr, *spPosGotoBauteilLG = nullptr;  // spGotoBauteil1 / 7, spGotoBauteilLG1 / 7
    TDBComboBox* cboPosVariante = nullptr;  // cboPPosVariante / cboPGPosVariante: the position's assembly variants
    QToolButton *spGotoBestell = nullptr, *spGotoLager = nullptr;  // spGotoBestell1 / 3, spGotoLager3 / 5
    QMenu* popPosMove = nullptr;
    QAction *mnBauteilMove = nullptr, *mnBauteilCopy = nullptr, *mnBauteilZusammenfassen = nullptr,
            *mnMoveAdrKontakt = nullptr;
    QAction* mnPPEPreisIn = nullptr;  // "In verknüpftes Bauteil"
    QString AuswahlSuchText;          // the part chooser's last search
    // The record's pictures ("BildProjekt" / "BildPGeraet") and the Info edits of
    // the record and of the version detail (ProjPage_RecInfo.cpp).
    TBildList* Bild = nullptr;
    THandbuchButtons* Handbuch = nullptr;         // spHandbuch2(Exec) / spHandbuch13(Exec)
    TfrmTecDataShowInline* TecData = nullptr;     // tcsiProjekt / tcsiPGeraet
    TDBEdit *edInfo = nullptr, *edVersInfo = nullptr;  // dbedProjektInfo / dbedPGeraetInfo, dbedPVersInfo / dbedPGVersInfo
    void RecordInfoState();                            // the strip and the Info edit follow the row and its edit state
    void PictureClick(int side, double x, double y);  // BildOnClickProjekt / BildOnClickPGeraet

    void RecordDataChange();                      // the record combos follow the row
    void OwnerAdrChange(QComboBox* sender);       // cboPAdrChange / cboAdrProjChange
    void OwnerPartChange(QComboBox* sender);      // cboProjektBauteilChange
    void OwnerCaseChange(QComboBox* sender);      // cboProjektCaseChange
    void OwnerPartPick();                         // spProjektBauteilClick
    void OwnerVersionTypEdit(QComboBox* sender);  // qProjektVersionTypEdit
    void PosPartChange(QComboBox* sender);        // cboPPosBauteilChange
    void PosCaseChange(QComboBox* sender);        // cboPPosCaseChange
    void FillPosVariante();                       // the owner's assembly variant names into cboPosVariante
    void PosPartPick();                           // spPPBauteilClick
    void PosMovePopup();                          // popPosMovePopup with Tag 2 / 5
    void PosMoveOrCopy(bool copy);                // mnBauteilMoveClick / mnBauteilCopyClick
    void BauteilNeu();                            // spBauteilNeu1Click
    void EPreisIn();                              // mnPPEPreisInClick
    void GotoPart(TDataSet* d, bool withVariant);  // spGotoBauteil1Click / spGotoBauteilLG1Click
    int VersionStatus(qint64 versionId);          // the cached status of a version; -1 when none
    // The position lists beside the positions and under a version (grdPPosV, grdPVersB and the device pair).
    void grdPPosBDrawColumnCell(TDBGrid* grid, const QRect& rect, int col, TField* field, TGridDrawState state,
                                TGridCanvas& canvas);
    QHash<qint64, int> VersionStatusCache;
    qint64 LastOwnerBauteilID = -1;

private:
    // The page's parts this code works with.
    const TProjTwin& Twin;
    TProjList*& List;
    TPosList*& Pos;
    TDataSource *&ds, *&dsPos, *&dsBestell;
    TDBGrid *&grid, *&posGrid, *&vbGrid, *&versGrid, *&bestellGrid;
    QComboBox *&cboPart, *&cboCase;
    QWidget *const &overviewTab, *const &posTab, *const &bestellTab;
    QTreeWidget*& tree;
    QTabWidget* const& pgSub;
    void DataChange() { P->DataChange(); }
    void PosDataChange() { P->PosDataChange(); }
    void BuildRecordFields();
    void BuildPosEditing();
    void BuildBestellJumps();
    void BuildRecordInfo();
};

// The record and position editing of a page.
TProjRecPos* RecPosOf(TProjPage* page);
// The owner fields a frozen (versioned) row keeps read-only.
QStringList VersionLockedFields();
// The variant's data copied into the position being edited (the value only withWert).
void PosTakeVariantData(TDataSet* pos, qint64 variantId, const QString& partText, bool withWert);
