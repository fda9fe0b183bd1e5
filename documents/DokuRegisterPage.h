#pragma once
// The document register (tabPDoku of the projects area): the list of the
// workshop's documents with status, topic, number, archive and manual links,
// its filters, the projects and devices that use a document, and the version
// menu shared with the project and device documents.
#include "documents/uThema.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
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
class TZReadOnlyQuery;
struct TVersionTable;

class TOwnerDokuPage;

class TDokuRegisterPage : public QObject {
public:
    TDokuRegisterPage(QWidget* tabPDoku, QObject* parent);
    ~TDokuRegisterPage() override;

    QWidget* const tabPDoku;
    // The documents sheets of the project page and of the device page.
    TOwnerDokuPage *ProjectDoku = nullptr, *DeviceDoku = nullptr;
    TZQuery* qDoku = nullptr;
    TZReadOnlyQuery* qDokuB = nullptr;
    TDataSource *dsDoku = nullptr, *dsDokuB = nullptr;
    TDBGrid *grdPDoku = nullptr, *grdPDokuB = nullptr;
    QWidget* panPDokuB = nullptr;
    QToolButton *spPDNew = nullptr, *spPDCopy = nullptr, *spPDSave = nullptr, *spPDAbort = nullptr, *spPDDelete = nullptr,
                *spPDPrint = nullptr, *spPDokuArchiv = nullptr, *spPDokuVersion = nullptr, *spPDokuFilter = nullptr,
                *spFilterDokuThema = nullptr, *spPDokuDatum = nullptr, *spPDokuInfoEtikett = nullptr;
    std::array<TStatusButton*, 6> spStatus{};
    TDBEdit *dbedDokuBez = nullptr, *dbedDokuKurzBez = nullptr, *dbedDokuDatum = nullptr, *dbedDokuNummer = nullptr,
            *dbedDokuVersion = nullptr, *dbedDokuRevision = nullptr, *dbedDokuBearbeiter = nullptr,
            *dbedHandbuch15 = nullptr, *dbedHandbuchPDF16 = nullptr, *dbedDirZiel = nullptr, *dbedDokuInfo = nullptr;
    TDBMemo* DBMemoPDoku = nullptr;
    TDBComboBox* cboDokuThema = nullptr;
    QCheckBox* dbPDokuArchiv = nullptr;
    TDBCheckBox* chkDokuAutoNr = nullptr;
    QMenu *popPDokuStatus = nullptr, *popPDVers = nullptr;
    QList<QAction*> statusItems;
    QAction *mnPDVersNew = nullptr, *mnPDVersAend = nullptr, *mnPDVersZeig = nullptr;
    QToolButton *spHandbuch15 = nullptr, *spHandbuch15Exec = nullptr, *spHandbuchPDF16 = nullptr,
                *spHandbuchPDF16Exec = nullptr, *spDirZiel = nullptr, *spDirZielExec = nullptr;
    TBildList* BildDoku = nullptr;
    TDokuThemaFilter ThemaFilter;

    void Shown();           // the page came into view
    void DoOpenDoku();
    void UnfilterDoku();
    bool qDokuEnable();
    void DataChange();      // dsDokuDataChange
    void AfterPost();       // qDokuAfterPost (also after cancel and delete)
    void BeforePost(TDataSet* ds);
    void StatusClick(int value);
    void ArchivClick();
    void FilterClick();
    void ThemaFilterClick();
    void ThemaFilterPick();
    void SetThemaFilter(const TDokuThemaFilter& f);
    // Shows the register document id (spGotoDoku1Click).
    bool GotoDoku(qint64 id);
    // The status texts of the buttons (their hints).
    QList<QString> StatusTexts() const;
    void qDokuStatusGetText(TField* field, QString& text, bool displayText);
    // In-place editors of the list (grdPDokuSelectEditor).
    void grdPDokuSelectEditor(TField* field, QWidget*& editor);
    // qDokuArchivEdit / qDokuAutoNrChange: the yes/no editor of that column.
    void FlagEdit(QComboBox* sender, const QString& fieldName);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Build();
    void BindEvents();
    void FillThemaList();
    void LocateCentre(qint64 id);
    qint64 usersShownFor_ = -1;
    int archivTag_ = 0;
    QList<TField*> editable_;
    bool editableBuilt_ = false;
    std::array<QPointer<QComboBox>, 3> optEditors_;
};

// The version menu of a page: entries enabled by the row's state, and the
// three commands (Version erzeugen, ändern, Zeigen) on its dataset.
struct TVersionMenu {
    QMenu* Menu = nullptr;
    QAction *New = nullptr, *Change = nullptr, *Show = nullptr;
};
TVersionMenu MakeVersionMenu(QWidget* owner, const char* menuName, const char* prefix, TDataSet* ds,
                             const TVersionTable& table, QWidget* tab, QToolButton* toggle,
                             const std::function<void()>& afterChange);

// The register page of the main window, nullptr when none.
TDokuRegisterPage* DokuRegisterPageOf();
