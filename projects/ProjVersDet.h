#pragma once
// The detail of the version sheet of a project or device page: the tool bar
// with the record buttons, the panel with the version's fields, part and
// variant, dates and manual, the positions frozen in the selected version and
// the version's pictures. Built into the sheet by TProjPage::BuildVersions.
#include <QObject>
#include <QString>
#include <array>
#include <memory>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TBildList;
class TDataSource;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class THandbuchButtons;
class TProjPage;
class TZReadOnlyQuery;

class TProjVersDet : public QObject {
public:
    // lay is the sheet's layout; the edits of the names are made here and handed back.
    TProjVersDet(TProjPage* page, QVBoxLayout* lay);
    ~TProjVersDet() override;

    TProjPage* const P;
    QHBoxLayout* Bar = nullptr;         // panTopPVers / panTopPGVers: record buttons, then the status buttons
    QWidget* Panel = nullptr;           // panVersionTopMain / panVersionTopMain1
    QGridLayout* Fields = nullptr;      // the panel's grid
    int InfoRow = -1;                   // the row kept for the Info edit
    QToolButton *spNew = nullptr, *spCopy = nullptr, *spSave = nullptr, *spAbort = nullptr, *spDelete = nullptr,
                *spPrint = nullptr, *spExp = nullptr;
    TDBEdit *edBezeichnung = nullptr, *edHandbuch = nullptr;  // DBEdit40 / DBEdit157, dbedHandbuch14 / dbedHandbuch22
    TDBMemo* memo = nullptr;
    THandbuchButtons* Handbuch = nullptr;  // spHandbuch14(Exec) / spHandbuch22(Exec)
    QComboBox *cboPart = nullptr, *cboCase = nullptr;  // cboPVersBauteil, cboPVersCase
    QToolButton *spPart = nullptr, *spGotoPart = nullptr, *spGotoCase = nullptr;
    std::array<QToolButton*, 4> spDates{};  // Datum, Termin, PrueferD, FreigeberD
    QList<TDBEdit*> NameEdits;              // Bearbeiter, Pruefer, Freigeber
    std::unique_ptr<TZReadOnlyQuery> qVersB;  // qPVersB / qPGVersB: the positions of the version
    TDataSource* dsVersB = nullptr;
    TDBGrid* grdVersB = nullptr;
    QLabel* lbVersB = nullptr;
    TBildList* Bild = nullptr;  // the version's pictures on panPVBild
    qint64 LastVersID = -1;     // the version whose combos and positions were loaded

    void DataChange(bool fromSource);  // dsPVersDataChange
    void ButtonStates();               // the record buttons follow the dataset's state
    bool VersDeleteAllowed() const;    // qPGVersBeforeDelete's guard
    void PartChange(QComboBox* sender);  // cboPVersBauteilChange
    void CaseChange(QComboBox* sender);  // cboPVersCaseChange
    void PartPick();                     // spPVersBauteilClick
    void OpenPositions(qint64 versionId);

private:
    qint64 lastPart_ = -1, lastFoto_ = -1;
    void BuildPanel(QVBoxLayout* lay);
    void WireDataset();
};
