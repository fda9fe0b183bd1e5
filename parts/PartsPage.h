#pragma once
// The parts catalogue's pages: parts with their sub-pages, search, packages and the type tree.
// The shell builds the tab sheets; this page fills them. The parts tab shows
// the part list qBauteil beside the type filter tree, and below it the sub
// pages of the current part: its record, its variants (qBVari), their stock,
// suppliers, orders, projects and movements.
#include "parts/uBauteil.h"
#include "platform/core/StringList.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QAction;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QEvent;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDataSet;
class TDataSource;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TField;
class TZConnection;
class TZQuery;
class TZReadOnlyQuery;
class TZUpdateSQL;
class TTypTab;
class TCasePage;
class TfrmTecDataShowInline;
class TBildList;
class TSearchPage;
class TPartsTools;
struct TPartSheetService;

class TPartsPage : public QObject {
public:
    TPartsPage(QWidget* tabBauteil, QTabWidget* pgBauteil, QWidget* tabSuche, QWidget* tabCase, QWidget* tabTyp, QObject* parent);
    ~TPartsPage() override;
    // Built by the main window: it offers itself to the other pages and follows the program.
    bool InMainWindow() const { return inMain_; }

    QWidget* const tabBauteil;
    QTabWidget* const pgBauteil;
    QWidget* const tabSuche;
    QWidget* const tabCase;
    QWidget* const tabTyp;

    // ---- datasets ----
    std::unique_ptr<TZQuery> qBauteil;
    std::unique_ptr<TZUpdateSQL> uBauteil;
    std::unique_ptr<TDataSource> dsBauteil;
    std::unique_ptr<TZQuery> qBVari;
    std::unique_ptr<TZUpdateSQL> uBVari;
    std::unique_ptr<TDataSource> dsBVari;
    std::unique_ptr<TZReadOnlyQuery> qBVTyp;
    std::unique_ptr<TDataSource> dsBVTyp;
    // The stock rows and the journal belong to the stock sheets (stock/), the supplier,
    // order and project lists to the pages that own them (PageServices().PartSuppliers,
    // PartOrders, PartProjects); they follow the part and variant this page publishes
    // (db/AppEvents.h).

    // ---- controls ----
    QWidget* tabBBauteil = nullptr;
    QWidget* tabBGehause = nullptr;
    QWidget* tabBKiste = nullptr;
    QWidget* tabBLief = nullptr;
    QWidget* tabBBestell = nullptr;
    QWidget* tabBProjekt = nullptr;
    QWidget* tabBBeweg = nullptr;
    QSplitter* splBauteil = nullptr;
    QTreeWidget* tvBTyp = nullptr;  // type filter tree: one node per type, its ID in Qt::UserRole
    QLineEdit* edSchnellsuche = nullptr;
    QToolButton* spFilterBauteil = nullptr;
    TDBGrid* grdBauteil = nullptr;
    QToolButton *spBNew = nullptr, *spBSave = nullptr, *spBAbort = nullptr, *spBDelete = nullptr,
                *spBCopy = nullptr, *spBPrint = nullptr, *spBExp = nullptr, *spBEtikett = nullptr,
                *spKEtikett = nullptr;
    TDBEdit *dbedBautBez = nullptr, *dbedTyp = nullptr, *dbedBautInfo = nullptr, *dbedHandbuch = nullptr,
            *dbedLibRef = nullptr, *dbedKennz = nullptr;
    TDBMemo* DBMemoBauteil = nullptr;
    TDBMemo* DBMemoBLager = nullptr;  // the variant's remark
    TDBComboBox* cboBauteilLib = nullptr;
    QWidget* panBauteilBild = nullptr;
    TBildList* BildBauteil = nullptr;  // the part's pictures, else its type's
    QMenu* popBTyp = nullptr;
    QAction *mnBTypGoto = nullptr, *mnBTypAend = nullptr;
    QToolButton *spBauteilTyp = nullptr, *spHandbuch = nullptr, *spHandbuchExec = nullptr,
                *btnBestellBauteil1 = nullptr, *spBInfoEtikett = nullptr, *spBauteilOctopart = nullptr;
    // Variants page.
    TDBGrid* grdBVari = nullptr;
    QToolButton *spBNew1 = nullptr, *spBSave1 = nullptr, *spBAbort1 = nullptr, *spBDelete1 = nullptr,
                *spBCopy1 = nullptr, *spBPrint1 = nullptr;
    QToolButton* spBLagerS[8] = {};
    QComboBox* cboCase = nullptr;
    QComboBox* cboAdrLG = nullptr;
    QComboBox* cboBVariBWare = nullptr;
    TDBComboBox* cboBLagerLib = nullptr;
    TDBComboBox* cboBLagerLibRef = nullptr;  // symbol of the library: a list with KiCad libraries, else a plain edit
    TDBComboBox* cboBVariPinout = nullptr;
    TDBEdit *dbedBautVarBez = nullptr, *dbedBArtNr = nullptr, *dbedBArtNr2 = nullptr, *dbedBVarInfo = nullptr,
            *dbedBautVarBezKurz = nullptr, *dbedBVarEinheit = nullptr, *dbedHandbuch1 = nullptr;
    QWidget* panCaseBauteil = nullptr;
    TBildList* BildCaseBauteil = nullptr;  // the variant's pictures, else its part's; its package's as links
    QToolButton *spGotoCase = nullptr, *spGotoAdrLG = nullptr, *spGotoHerstOnline = nullptr,
                *spBVerwandt = nullptr, *spBLBarFormat = nullptr, *spHandbuch1 = nullptr,
                *spHandbuch1Exec = nullptr, *btnBestellBauteil2 = nullptr, *btnBestellBauteil8 = nullptr,
                *spVInfoEtikett = nullptr, *spBLagerOctopart = nullptr, *spBLagerArtOctopart = nullptr,
                *spBVarKiste = nullptr, *spBauteilCalc = nullptr, *spFilterVGeh = nullptr;
    QWidget* panBLagerPM = nullptr;  // the booking row; the stock sheets wire its controls
    QLineEdit* edLagerMani = nullptr;
    QToolButton *btnLagerManiP = nullptr, *btnLagerManiM = nullptr;
    QWidget* panBVarKiste = nullptr;
    QWidget* panBTecData = nullptr;
    TfrmTecDataShowInline* frmTecDataBVari = nullptr;
    TDBGrid* grdBVarKiste = nullptr;  // its list is the stock sheets' (qLagerBVar)
    QMenu* popBVari = nullptr;
    // Lists of the other sub pages.

    // ---- state ----
    qint64 PartTypeBeforeEdit = 0;
    qint64 PartShownID = -1;
    qint64 VariantCaseBeforeEdit = 0;
    bool SkipVariantDeleteQuestion = false;
    bool VariantSumsStale = false;
    int GroupByAdaptedFor = -1;
    QString ManufacturerLink;
    qint64 OrdersVariantSel = 0, ProjectsVariantSel = 0, MovesVariantSel = 0;
    TIdTextCache VariantTextCache, VariantNameCache, PartNameCache;
    // The order page's archive button is down (the part names of archived orders).
    std::function<bool()> OrderArchiveShown;

    // ---- hooks the other parts of the catalogue fill ----
    // The type path of a node ("Halbleiter/Dioden/Schaltdioden"); unset: the plain ID.
    std::function<QString(qint64 typId)> TypPathText;
    // The tab "Typ - F8" with the type tree.
    TTypTab* TypTab = nullptr;
    // The tab "Gehäuse - F6" with the package list.
    TCasePage* CasePage = nullptr;
    // The tab "Suche - F5"; its timer also serves this page's quick filter.
    TSearchPage* Search = nullptr;
    // The copy buttons' menus, the series generator and the related-parts dialog.
    TPartsTools* Tools = nullptr;
    // Empties the supplier text cache of the order lists (part and variant posts).
    std::function<void()> ClearSupplierTextCache;
    // Re-reads the type tab's part list when the part's type changed.
    std::function<void()> RefreshTyp;
    // The type picker for the current part (spBauteilTyp); it hands the chosen node to SetBauteilTyp.
    std::function<void()> ChooseBauteilTyp;
    // Opens a checked web address (default: the desktop's browser).
    std::function<bool(const QString& url)> OpenLink;

    // ---- operations ----
    void GotoBauteil(qint64 partId, qint64 variantId = 0, qint64 compartmentId = 0);
    // The detail lists hold the rows of the record above them: the variants
    // those of the current part, the stock and supplier rows those of the
    // current variant. The variants are read when a sub page shows them, so
    // on the part page they may still be another part's; their write commands
    // are off until they follow again.
    bool VariantsFollowPart() const;
    void RefreshBauteil();
    void UnfilterBauteil();
    void CheckPostBauteil(bool skipPart);
    // Aborts silently (after its message) when projects or single devices use the part or variant.
    void qBauteilTestDelete(qint64 partId, qint64 variantId);
    void ClearTextCaches();
    // Gives the current part another type node (the field is written only by code).
    void SetBauteilTyp(qint64 typId);
    void OpenPartList();

    // The variants of the current part as the stock, supplier and order
    // sub pages name them (FillslLagerCase): an empty entry with object 0,
    // then one entry per variant with its ID as object.
    TStringList slLagerCase;
    qint64 slLagerCasePart = -1;  // the part the list was read for
    void FillslLagerCase();
    // The list's text of a variant (the list read first when it is another
    // part's); empty when the variant is not in it.
    QString slLagerCaseText(qint64 variantId);
    // The order and project sub pages offer the same list: the combo's items
    // become it for the current part, the empty entry reading `first`.
    void CopyslLagerCase(QComboBox* combo, const QString& first);

    // Text getters of part and variant references (every list of the program).
    void qBauteil_IDGetText(TField* field, QString& text, bool displayText);
    void qBauteilVariante_IDGetText(TField* field, QString& text, bool displayText);
    void qBauteilVariante_ID2GetText(TField* field, QString& text, bool displayText);
    void qBVariProjSumGetText(TField* field, QString& text, bool displayText);

    // ---- handlers ----
    void spFilterBauteilClick(QObject* sender);
    void edSchnellsucheChange(QObject* sender);
    void edSchnellsucheEnter(bool shift);
    void pgBauteilChange();
    void dsBauteilDataChange(QObject* sender);
    void dsBVariDataChange();
    void grdBauteilDblClick();
    // In-place editors of the part list (library, type path; the rest as every grid).
    void grdBauteilSelectEditor(TField* field, QWidget*& editor);
    void spBLagerS0Click(int status);
    void spGotoHerstOnlineClick();
    void spBVarKisteClick();
    void spBauteilCalcClick();
    void spFilterVGehClick();
    void popBVariPopup();
    void cboAdrLGChange();
    void cboCaseChange();
    void cboBVariBWareChange();
    // In-place editors of the variant grid (packages, manufacturers, yes/no, coded lists, library).
    void grdBVariSelectEditor(TField* field, QWidget*& editor);
    // Jumps from other lists: the popup's "Gehezu Bauteil / Gehäuse/Variante" on a grid's
    // Bauteil_ID field, "Gehezu Bauteil / Kiste/Lagerplatz" on a variant and compartment.
    // Enter in a variant list of another page runs its double click; true when handled.
    bool grdGotoBautKeyDown(TDBGrid* grid, int key, Qt::KeyboardModifiers mods);

    // The variant dataset's handlers.
    void qBVariBeforeOpen(TDataSet*);
    void qBVariAfterOpen(TDataSet*);
    void qBVariAfterClose(TDataSet*);
    void qBVariAfterScroll(TDataSet*);
    void qBVariNewRecord(TDataSet*);
    void qBVariBeforePost(TDataSet*);
    void qBVariAfterPost(TDataSet*);
    void qBVariBeforeDelete(TDataSet*);
    void qBVariAfterDelete(TDataSet*);
    // The part dataset's handlers.
    void qBauteilAfterOpen(TDataSet*);
    void qBauteilBeforeClose(TDataSet*);
    void qBauteilAfterClose(TDataSet*);
    void qBauteilAfterScroll(TDataSet* sender);
    void qBauteilCalcFields(TDataSet*);
    void qBauteilAfterEdit(TDataSet*);
    void qBauteilNewRecord(TDataSet*);
    void qBauteilBeforePost(TDataSet*);
    void qBauteilAfterPost(TDataSet*);
    void qBauteilBeforeDelete(TDataSet*);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool inMain_ = false;  // built by the main window, not on a bare panel
    void ConnectTypTab();
    void RegisterJumps();  // PartsPage_Navigation.cpp
    void spBauteilTypClick();
    void dbedTypDblClick();
    void tvBTypChange(QTreeWidgetItem* item);
    void BuildListArea();
    void BuildPartPage();
    void BuildVariantPage();
    void BuildListPages();
    void CreateDatasets();
    void BindToolbar();
    void SetupFields();
    void ApplySubPageRules(bool withStockRule, bool readFirstVariant);
    void EnsureVariantsCurrent();
    void OpenSubList(TDataSet* ds, qint64 partId, qint64 variantId);
    // The list of a sheet another page fills (nullptr while none offers it), and its reading for the current part.
    static TDataSet* SheetList(const TPartSheetService& sheet);
    static void OpenSheet(const TPartSheetService& sheet, const char* name, qint64 variant);
    void FillVariantCombos();
    void FillOrderProjectCombo();
    bool PartsTabShowsPartPage() const;
    qint64 PartID() const;
    qint64 VariantID() const;
    TZConnection* Db() const;
    int Kind() const;
    bool ReadOnlyMode() const;
    void VariantEditValue(const char* fieldName, const QVariant& value);
    // What the stock sheets offer (PageServices().PartStock); the call said missing in the log when none does.
    TDataSet* StockList() const;
    TDataSet* JournalList() const;
    void SaveStockRow() const;
    void OpenJournal() const;
    void EmitCurrentVariant();
    QTimer* searchTimer_ = nullptr;
    QComboBox *artEditor_ = nullptr, *rohsEditor_ = nullptr, *bwareEditor_ = nullptr;
    TDBComboBox* pinoutEditor_ = nullptr;
    bool variantCommandsFollow_ = false;  // what dsBVariDataChange last saw of VariantsFollowPart
};
