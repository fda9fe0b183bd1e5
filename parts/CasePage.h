#pragma once
// The packages page "Gehäuse - F6": the package list qGehause with its quick
// search and type filter, the package's fields and status, and the variants
// that use the selected package. Owned by the parts page, whose variant page
// jumps here.
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"

#include <QObject>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class QWidget;
class TBildList;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TField;
class TPartsPage;
class TZConnection;

// The statement of the package list. withPattern adds the quick search
// (bound :Like1, a literal pattern with its ESCAPE clause); idMatch > 0 also
// finds that ID; typeInSearch lets the search look at Typ; typFilter adds
// "Typ = :ParTyp" (with orNull: "or no type").
QString GehauseListSQL(int kind, bool withPattern, qint64 idMatch, bool typeInSearch, bool typFilter, bool orNull);
// The quick search text as a pattern; empty when the text lists everything ("" or "**").
QString GehauseFilterPattern(const QString& quickSearch);
// The tree elements of a package type: "/Diode / SMD" gives "Diode", "SMD"
// (leading "/" ignored, every element trimmed).
QStringList GehauseTypElements(const QString& typ);

class TfrmTecDataShowInline;

class TCasePage : public QObject {
public:
    TCasePage(QWidget* tabCase, TPartsPage* page);
    ~TCasePage() override;

    QWidget* const tabCase;

    // Datasets
    TZQuery qGehause;
    TDataSource dsGehause;
    TZReadOnlyQuery qGehauseB;
    TDataSource dsGehauseB;

    // Controls
    QToolButton *spCNew = nullptr, *spCCopy = nullptr, *spCSave = nullptr, *spCAbort = nullptr,
                *spCDelete = nullptr, *spCPrint = nullptr, *spCExp = nullptr;
    QLineEdit* edSchnellsucheCase = nullptr;
    QToolButton *spFilterCase = nullptr, *spFilterCaseTyp = nullptr;
    TDBGrid* grdCase = nullptr;
    TDBEdit *dbedCaseBez = nullptr, *dbedCasePins = nullptr, *dbedCaseRaster = nullptr, *dbedCaseNormbez = nullptr,
            *dbedCaseHerstellerbez = nullptr, *dbedCaseHandbuch = nullptr, *dbedCaseInfo = nullptr,
            *dbedCaseLibRef = nullptr, *dbedCaseGewicht = nullptr;
    TDBCheckBox* chkCaseSMD = nullptr;
    TDBComboBox *cboCaseTyp = nullptr, *cboCaseLib = nullptr;
    QWidget* panGTecData = nullptr;
    TfrmTecDataShowInline* tcsiGehause = nullptr;  // the package's TecData
    class THandbuchButtons* CaseHandbuch = nullptr;
    QToolButton *spCHandbuchExec = nullptr, *spCHandbuch = nullptr, *spCInfoEtikett = nullptr,
                *spCaseLibRef = nullptr;
    QToolButton* spCaseS[8] = {};
    TDBMemo* dbmCaseBemerkung = nullptr;
    QWidget* panCaseBild = nullptr;
    TBildList* BildCase = nullptr;
    TDBGrid* grdCaseBaut = nullptr;
    QLabel* lbCaseBaut = nullptr;

    // State
    qint64 GehauseShownID = -1;

    // Routines
    void DoOpenGehause(const QString& typ);
    void GotoGehause(qint64 id);
    void UnfilterGehause();
    void qGehauseStatusGetText(TField* field, QString& text, bool displayText);

    // Handlers
    void edSchnellsucheCaseChange(QObject* sender);
    void spFilterCaseClick();
    void mnCaseFilterClick();
    void spCaseS0Click(int status);
    void grdCaseBautDblClick();
    void dsGehauseDataChange();
    // In-place editors of the package grid: yes/no for SMD, the type and library proposals.
    void grdCaseSelectEditor(TField* field, QWidget*& editor);

    // Hooks of the features that build on this page: the technical-data frame
    // refreshes from TecData, and the exchange with a second database file
    // runs behind spCExp. Unset, the page does without them.
    std::function<void()> UpdateTecData;
    std::function<void()> CaseExchange;
    // Shows the packages page (default: its tab in the enclosing tab widget).
    std::function<void()> ShowPage;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateFields();
    void BuildControls();
    void Bind();
    void SetButtons();
    void FillCaseCombos();
    void RefillVariantCaseCombo();
    void qGehauseBeforePost(TDataSet* ds);
    void qGehauseBeforeDelete(TDataSet* ds);
    void ShowCasePage();
    void CentreRow();
    TZConnection* Db() const;
    int Kind() const;
    bool ReadOnlyMode() const;
    TPartsPage* page_;
    QTimer* searchTimer_ = nullptr;
    // Set while a duplicate insert is dropped: its cancel asks nothing.
    bool quietCancel_ = false;
    bool variantsWhenShown_ = false;  // in the main window: read the variants once the tab is in view
};
