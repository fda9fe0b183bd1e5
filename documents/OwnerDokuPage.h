#pragma once
// The documents page of a project (tabPPDoku) and of a device (tabPGDoku):
// one implementation for both twins, told apart by the control names and the
// owner whose rows it lists. A row stands on its own or links a register
// document, whose values it shows while "Quelle Doku" is set.
#include "documents/uPDoku.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QToolButton;
class QWidget;
class TBildList;
class TDataSet;
class TDataSource;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TField;
class TStatusButton;
class TZQuery;
class TZUpdateSQL;

// The names that differ between the project and the device page.
struct TPDokuNames {
    const char *tab, *dataset, *source, *grid, *recordPrefix, *statusPrefix, *filter, *statusMenu, *thema, *themaFilter,
        *doku, *dokuChoose, *gotoDoku, *part, *variant, *partChoose, *gotoPart, *gotoVariant, *bez, *kurzBez, *datum,
        *version, *info, *memo, *handbuch, *handbuchPDF, *spHandbuch, *spHandbuchPDF, *quelle, *datumButton,
        *infoButton, *versionButton, *versionMenu, *versionPrefix;
    bool device;
};
const TPDokuNames& ProjectDokuNames();
const TPDokuNames& DeviceDokuNames();

class TOwnerDokuPage;
// The documents sheets of the project page and of the device page, built on
// their tab sheets; they follow the record those pages show (PageServices(),
// AppEvents().OwnerSheetShown).
void BuildOwnerDokuSheets(QObject* parent, TOwnerDokuPage*& project, TOwnerDokuPage*& device);

class TOwnerDokuPage : public QObject {
public:
    // ownerId: the project or device whose documents are listed (0: none).
    TOwnerDokuPage(const TPDokuNames& names, QWidget* tab, std::function<qint64()> ownerId, QObject* parent);
    ~TOwnerDokuPage() override;

    const TPDokuNames& N;
    QWidget* const tab;
    std::function<qint64()> OwnerID;
    TZQuery* q = nullptr;
    std::unique_ptr<TZUpdateSQL> u;
    TDataSource* ds = nullptr;
    TDBGrid* grid = nullptr;
    QToolButton *spNew = nullptr, *spCopy = nullptr, *spSave = nullptr, *spAbort = nullptr, *spDelete = nullptr,
                *spPrint = nullptr, *spVersion = nullptr, *spFilter = nullptr, *spThemaFilter = nullptr,
                *spDoku = nullptr, *spGotoDoku = nullptr, *spPart = nullptr, *spGotoPart = nullptr,
                *spGotoVariant = nullptr, *spDatum = nullptr, *spInfo = nullptr, *spHandbuch = nullptr,
                *spHandbuchExec = nullptr, *spHandbuchPDF = nullptr, *spHandbuchPDFExec = nullptr;
    std::array<TStatusButton*, 6> spStatus{};
    TDBEdit *edBez = nullptr, *edKurzBez = nullptr, *edDatum = nullptr, *edVersion = nullptr, *edInfo = nullptr,
            *edHandbuch = nullptr, *edHandbuchPDF = nullptr;
    TDBMemo* memo = nullptr;
    TDBComboBox* cboThema = nullptr;
    QComboBox *cboDoku = nullptr, *cboPart = nullptr, *cboVariant = nullptr;
    TDBCheckBox* chkQuelle = nullptr;
    QMenu *popStatus = nullptr, *popVers = nullptr;
    QList<QAction*> statusItems;
    TBildList* Bild = nullptr;
    TPDokuThemaFilter ThemaFilter;

    void DoOpen();          // DoOpenPDoku / DoOpenPGDoku
    void Shown();           // the page came into view: its owner's rows
    void OwnerChanged();    // the owner dataset moved or was reopened
    bool Enable();          // qPDokuEnable
    void DataChange();      // dsPDokuDataChange
    void FillcboDoku();
    void StatusClick(int value);
    void FilterClick();
    void ThemaFilterClick();
    void ThemaFilterPick();
    void SetThemaFilter(const TPDokuThemaFilter& f);
    // The change handlers of the page combos and of their copies in the grid
    // (sender: the copy, whose choice the page combo takes over).
    void DokuChanged(QComboBox* sender = nullptr);     // cboPPDokuChange
    void PartChanged(QComboBox* sender = nullptr);     // cboPPDokuBauteilChange
    void VariantChanged(QComboBox* sender = nullptr);  // cboPPDokuCaseChange
    // In-place editors of the list (grdPPDokuSelectEditor).
    void SelectEditor(TField* field, QWidget*& editor);
    // qPDokuQuelleDokuEdit / qPDokuAutoNrEdit: the yes/no editor of that column.
    void FlagEdit(QComboBox* sender, const QString& fieldName);
    void ChooseDoku();      // spPPDokuClick
    void ChoosePart();      // spPPDBauteilClick
    void GotoDoku();        // spGotoDoku1Click
    bool LocateDoku(qint64 dokuId);
    // After a register post: the lists show the register's new values.
    void RegisterChanged(bool refreshList);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Build();
    void BindEvents();
    void FillThemaList();
    void FillVariants(qint64 partId, qint64 variantId);
    void Bind(bool source, bool locked);
    QString PartText(qint64 id);
    QString VariantText(qint64 id);
    QList<TField*> editable_;
    bool editableBuilt_ = false;
    qint64 lastPart_ = -1;
    qint64 openedFor_ = -1;
    bool boundToSource_ = false;
    QHash<qint64, QString> partTexts_, variantTexts_;
    std::array<QPointer<QComboBox>, 3> optEditors_;
};

// Every live documents page of the twins.
QList<TOwnerDokuPage*>& PDokuPages();
// The register's after-post: choice lists refilled, the project list refreshed.
void RefreshPDokuPages();
// From the register's users list: the device or project page with the row
// that links the document.
void ShowPDokuOf(bool device, qint64 ownerId, qint64 dokuId);
