#pragma once
// Addresses and contacts, the knowledge base and the appointments.
// The shell builds the tab sheets; this page fills them.
#include "contacts/uTelefon.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class TBildList;
class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QWidget;
class QSplitter;
class TDBMemo;
class TDataSet;
class TDataSource;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TField;
class TZQuery;
class TZReadOnlyQuery;
class TfrmAdrInline;
class TfrmTecDataShowInline;
class THandbuchButtons;

class TContactsPage : public QObject {
public:
    TContactsPage(QWidget* tabAdr, QTabWidget* pgAdr, QWidget* tabExtraWissen, QWidget* tabExtraTermin, QObject* parent);
    ~TContactsPage() override;

    QWidget* const tabAdr;
    QTabWidget* const pgAdr;
    QWidget* const tabExtraWissen;
    QWidget* const tabExtraTermin;

    // The ini file the dial settings are written to (the shell sets it).
    std::function<QString()> IniFile;
    // Opens a web, mail or file address in the desktop's program (tests record it).
    std::function<bool(const QString& url)> OpenUrl;

    // ---- address list ----
    TZQuery* qAdr = nullptr;
    TDataSource* dsAdr = nullptr;
    TDBGrid* grdAddr = nullptr;
    QLineEdit* edSchnellsucheAdr = nullptr;
    QToolButton *spFilterAdr = nullptr, *spFilterAdrChk = nullptr, *spAdrSecrets = nullptr;
    QMenu* popAdrChk = nullptr;
    QList<QAction*> adrChkItems;
    QToolButton *spANew = nullptr, *spACopy = nullptr, *spASave = nullptr, *spAAbort = nullptr, *spADelete = nullptr,
                *spAPrint = nullptr, *spAdrCpy = nullptr;
    QToolButton *spTel1 = nullptr, *spTel2 = nullptr, *spTelMob = nullptr, *spMail = nullptr, *spMail2 = nullptr,
                *spInternet = nullptr, *spGeburtstag = nullptr, *spAdrBankDet = nullptr;
    std::array<QToolButton*, 8> spAdrS{};
    TDBEdit *DBEdit1 = nullptr, *dbedAdrGebDat = nullptr, *edAdrI = nullptr;
    QList<TDBEdit*> secretEdits;
    QLabel* lbAdrLv = nullptr;
    QWidget* panAdrBank = nullptr;
    QWidget* panAdrBild = nullptr;
    QWidget* panATecData = nullptr;
    TfrmTecDataShowInline* tcsiAdr = nullptr;  // the address's TecData
    THandbuchButtons* HandbuchAdr = nullptr;  // spHandbuch10 / spHandbuch10Exec
    TBildList* BildAdr = nullptr;  // the address's pictures
    QMenu* popAdr = nullptr;
    QAction *mnAdrDruck = nullptr, *mnAdrPDruck = nullptr, *mnAdrNPDruck = nullptr, *mnAdrAnsBaut = nullptr,
            *mnAdrAnsBest = nullptr;
    QWidget *panAdrBBauteil = nullptr, *panAdrBBestellung = nullptr;
    TZReadOnlyQuery *qAdrB = nullptr, *qAdrB1 = nullptr;
    TDataSource *dsAdrB = nullptr, *dsAdrB1 = nullptr;
    TDBGrid *grdAdrBaut = nullptr, *grdAdrBest = nullptr;

    // The main contact list (page "Kontakte") and the category frames.
    TfrmAdrInline* frmKontakte = nullptr;
    QList<TfrmAdrInline*> frames;
    QList<QPair<QString, int>> categories;  // caption, value
    QMenu* mnMoveAdrKontakt = nullptr;
    // The contact list the move menu works on (set by the copy button's right click).
    TDataSet* MoveTarget = nullptr;
    // The go-to-address buttons of the other pages: shows the address, and the
    // contact on the contacts page when one is given and found.
    // Shows the address (and its contact when given and found); false when the address is not found.
    bool spGotoAdrClick(qint64 adrId, qint64 contactId = 0, bool keepFilters = false);
    void RegisterJumps();
    void grdAdrBautDblClick();
    void grdAdrBestDblClick();

    void spFilterAdrClick(bool withSender);
    void edSchnellsucheAdrChange();
    void mnAdrChkClick(QAction* item);
    void spFilterAdrChkClick();
    void RefreshAdr(bool contactsOnly);
    void cboAdrAllFill();
    QString qAdr_IDGetText(qint64 id);
    void dsAdrDataChange(bool withSender);
    void pgAdrChange();
    void AdrTabCheckAdd();
    void mnMoveAdrKontaktMoveXClick(int tag, TDataSet* target);
    void spAdrCpyClick();
    void spAdrKCpyClick(TfrmAdrInline* frame);
    QString mnAdrDruckClick(QAction* sender);  // the written file, empty when none
    void popAdrPopup();
    void spMailClick(const QString& address);
    void spInternetClick(const QString& url);
    void spAdrS0Click(int tag);
    void spAdrBankDetClick(bool byClick);
    void ShowSecrets(bool on);
    bool SecretsShown() const { return secretsShown_; }
    void SetupSecretField(TField* f);
    // In-place editors of the address and contact grids: yes/no lists on the
    // flag columns, the masked text on secret columns.
    void AdrGridSelectEditor(TDBGrid* grid, TField* field, QWidget*& editor);
    // Reference text of a contact's parent ("Kontakt von: Meier").
    QString ContactParentText(qint64 parentId);
    QString KontaktArtText(const QVariant& value);

    // ---- dialling ----
    TDialer Dialer;
    QTimer* tmrTel = nullptr;
    QMenu* popTel = nullptr;
    QToolButton* popTelButton = nullptr;
    void DialButton(QToolButton* button, const QString& number, const QString& name);
    void mnTelKonfigClick();
    void ReleaseDialButtons();

    // ---- knowledge base ----
    TZQuery* qWissen = nullptr;
    TDataSource* dsWissen = nullptr;
    TDBGrid* grdWissen = nullptr;
    QTreeWidget* tvWissen = nullptr;
    QLineEdit* edSchnellsucheWissen = nullptr;
    QToolButton *spFilterWissen = nullptr, *spWissenFilterS = nullptr, *spFilterWissenThema = nullptr;
    std::array<QToolButton*, 7> spWissenStat{};
    QMenu* popWissenStatus = nullptr;
    QList<QAction*> wissenStatusItems;
    TDBComboBox* cboWissenThema = nullptr;
    TDBEdit* dbedHandbuch5 = nullptr;
    QToolButton *spHandbuch5 = nullptr, *spHandbuch5Exec = nullptr;
    QWidget *panWissenBild = nullptr, *panWTecData = nullptr;
    // The lower area: fields and description above Splitter24, the remark panel below it.
    QWidget *Panel50 = nullptr, *panWissenDet = nullptr, *Panel17 = nullptr;
    QSplitter* Splitter24 = nullptr;
    TDBMemo* DBMemoWissen = nullptr;
    // Keeps the description whole when the lower area shrinks: the remark panel gives way.
    void Panel50Resize();
    TBildList* BildWissen = nullptr;                // the entry's pictures
    TfrmTecDataShowInline* tcsiWissen = nullptr;   // the entry's TecData
    QString wissenThemaFilter;
    bool wissenThemaSub = false;
    void DoOpenWissen();
    void spFilterWissenClick(bool withSender);
    void CalcWissenTree(const QString& select);
    void tvWissenChange();
    void spFilterWissenThemaClick();
    void SetWissenThemaFilter(const QString& thema, bool sub, bool on);
    void mnWissenFilterClick();
    void spWCopyClick();
    void grdWissenSelectEditor(TField* field, QWidget*& editor);

    // ---- appointments ----
    TZReadOnlyQuery* qTermin = nullptr;
    TDataSource* dsTermin = nullptr;
    TDBGrid* grdTermin = nullptr;
    QLineEdit* edTerminSuch = nullptr;
    QToolButton* spTerminPrint = nullptr;
    QCheckBox *chkTerminProjekt = nullptr, *chkTerminEinzelgeraet = nullptr, *chkTerminBestellung = nullptr,
              *chkTerminAdresse = nullptr;
    void edTerminSuchChange();
    void grdTerminDblClick();

    // Lists of the staged start.
    void StartList();

    // Shared with the contact frames.
    void SetupAdrFieldsPublic(TDataSet* ds, bool contacts);
    void ContactsChanged(TDataSet* changed);
    void AdrKBeforeDelete(TDataSet* ds);
    // The delete question naming what the delete takes with it.
    QString AdrDeleteQuestion(TDataSet* ds, bool contact);
    void InstallTelMenu(QToolButton* button);
    void ShowContactsPage();
    // On insert: another row of the same name under the parent (0: addresses)
    // asks to jump there; Yes cancels the insert and aborts the post.
    void DuplicateCheck(TDataSet* ds, qint64 parentId);
    QString TempDir() const;
    // The visible columns of a dataset as an HTML table page (secrets left out).
    void WriteDataSetHtml(TDataSet* ds, const QString& title, const QString& file);

private:
    void BuildAdrPage();
    void BuildWissenPage();
    void BuildTerminPage();
    void BindAdrEvents();
    void AdrToolbarState(int what);
    void qAdrBeforePost(TDataSet* ds);
    void qAdrBeforeDelete(TDataSet* ds);
    void qAdrAfterOpen(TDataSet* ds);
    void BindWissenEvents();
    void WissenToolbarState(int what);  // 0 browse, 1 edit, 2 closed
    bool secretsShown_ = false;
    qint64 contactsAdrId_ = 0, partsAdrId_ = 0;
    QList<QPair<QString, qint64>> adrNames_, contactNames_;
    bool adrNamesFilled_ = false, contactNamesFilled_ = false;
    int treeGuard_ = 0;
    QTimer* tmrTV_ = nullptr;
    QString wissenRememberedThema_;
    bool wissenTreeStale_ = false;
    std::array<QComboBox*, 3> wissenOptEditor_{};  // OptA, OptB, OptC
};
