#pragma once
// The stock sheets of the parts tab (the box tab "Kiste - F7" is TStockPage):
// the page "Kiste/Lager" (the stock rows of the variant with their save rule,
// status buttons and plus/minus of a row, transfers between rows), the
// plus/minus booking and the stock list of the variant page, and the page
// "Lagerbewegung" (the movement journal of the part).
// It owns the stock rows qBKiste and the journal qBBew and follows the current
// part and variant the parts page publishes (db/AppEvents.h); the parts tab
// hands over its widget, whose sheets this page fills.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>

class QAction;
class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QRect;
class QWidget;
class TBildList;
class TDataSet;
class TGridCanvas;
struct TGridDrawState;
class TDataSource;
class TDBComboBox;
class TDBEdit;
class TDBMemo;
class QDate;
class QColor;
class TDBGrid;
class TField;
class TStockPage;
class TZConnection;
class TZQuery;
class TZReadOnlyQuery;
class QTabWidget;

class TPartStockPage : public QObject {
public:
    // partsTab: the parts tab, whose sheets "Kiste/Lager", "Lagerbewegung" and
    // the variant page's stock list and booking row this page fills.
    // stock: the box tab, whose box names and compartments this page shows.
    TPartStockPage(QWidget* partsTab, TStockPage* stock, QObject* parent);
    ~TPartStockPage() override;

    // ---- datasets ----
    // The stock rows of the current variant (with those of its related variants).
    std::unique_ptr<TZQuery> qBKiste;
    std::unique_ptr<TDataSource> dsBKiste;
    // The movement journal of the current part; Tag: the part it was read for.
    std::unique_ptr<TZReadOnlyQuery> qBBew;
    std::unique_ptr<TDataSource> dsBBew;

    // ---- page "Kiste/Lager" ----
    TDBGrid* grdBKiste = nullptr;
    QToolButton *spBKNew = nullptr, *spBKSave = nullptr, *spBKAbort = nullptr, *spBKDelete = nullptr,
                *spBKCopy = nullptr, *spBKPrint = nullptr;
    QToolButton* spBKS[7] = {};  // status buttons, Tag = status
    QToolButton* spBKVerwandt = nullptr;
    QLineEdit* edKisteCase = nullptr;
    TDBMemo* DBMemoBKiste = nullptr;  // the stock row's remark
    QComboBox* cboKiste = nullptr;
    QComboBox* cboBKisteBWare = nullptr;
    TDBEdit *edBKMenge = nullptr, *dbedBKMengeMin = nullptr, *dbedBKBezeichnung = nullptr, *dbedBKisteInfo = nullptr,
            *dbedHaltbar = nullptr;
    TDBComboBox* cboLagerNr = nullptr;  // compartment numbers of the row's box
    QLabel *lbBKHaltbarRest = nullptr, *lbMHDRest = nullptr;
    QToolButton* spHaltbarBis = nullptr;
    QLineEdit* edKisteMani = nullptr;
    QToolButton *btnKisteManiP = nullptr, *btnKisteManiM = nullptr, *spGotoKiste = nullptr, *spGotoKisteLager = nullptr;
    QLabel* lbBKisteSumM = nullptr;
    QMenu* popKisteMani = nullptr;

    // ---- variant page ----
    std::unique_ptr<TZReadOnlyQuery> qLagerBVar;
    std::unique_ptr<TDataSource> dsLagerBVar;
    TDBEdit* edBLMenge = nullptr;     // the variant's stock; its hint names the place of the stock list's row
    QLabel* lbBLagerSumM = nullptr;   // the part's stock over all its variants
    QToolButton* spBLCase = nullptr;  // "Auswahl Gehäuse": the variant's package from the picker
    void spBLCaseClick();
    // Arrow keys in the variant page's drop-downs would change a browsed variant: true when swallowed.
    bool cboBLagerDown(int key, Qt::KeyboardModifiers modifiers) const;
    // The stock sum of the current part in lbBLagerSumM.
    void CalcBLagerSumMenge();
    // The stock list's row changed: its place as the hint of edBLMenge.
    void dsLagerBVarDataChange();

    // ---- page "Lagerbewegung" ----
    TDBGrid* grdBBew = nullptr;
    QComboBox* cboBBewegCase = nullptr;
    QToolButton *spGotoLager4 = nullptr, *spGotoBestell2 = nullptr, *spGotoProjekt2 = nullptr;
    qint64 BBewPendingVariant = 0;  // selects the variant filter at the next opening

    // The stock-row choice of the variant booking (default: the selection dialog); 0 = cancelled.
    std::function<qint64(qint64 partId, qint64 variantId, double amount, bool withStockOnly)> ChooseStockRow;

    // ---- state ----
    double StartMenge = 0;  // Menge of the row when its edit began (0 for a new row)
    qint64 LagerNrKiste = -1;  // box whose compartment numbers cboLagerNr holds

    // ---- operations and handlers ----
    // The save rule of a stock row; ds nullptr: called directly to save a pending edit.
    void qBKisteBeforePost(TDataSet* ds);
    void CopyChangedStockFields(TDataSet* edited, TDataSet* stored);
    void qBKisteBeforeDelete(TDataSet* ds);
    void btnLagerManiMClick();
    void btnLagerManiPClick();
    void btnKisteManiMClick();
    void btnKisteManiPClick();
    // Right click on the plus button: the rows that can give the amount.
    void btnKisteManiPMouseUp();
    void mnKisteManiClick(QAction* item);
    void spBKSClick(int status);
    void dsBKisteDataChange();
    void qBKisteAfterScroll();
    void edLagerManiChange();
    void edKisteManiChange();
    void qLagerBVarSetVID(qint64 variantId, bool useRelated);
    // The parts page stands on another part or variant (or read its variants again).
    void CurrentPartChanged();
    void CurrentVariantChanged(qint64 partId, qint64 variantId);
    // The stock rows hold those of the current variant, and the variants those of the current part.
    bool StockFollowsVariant() const;
    void DoOpenBBewegung();
    void cboBBewegCaseChange();
    void dsBBewDataChange();
    void grdBBewDblClick();
    void grdBVarKisteDblClick();
    // The boxes of cboKiste, after the empty item that stands for "no box".
    void FillcboKiste();
    // cboKiste is read when it comes into view or its names are wanted, not
    // each time the box list might have changed while it is out of sight.
    void EnsureBoxList();
    bool BoxListStale = true;
    // The compartment list (or its copy in the grid) closed on a number: take over its place in the box.
    void cboLagerNrCloseUp(QComboBox* sender = nullptr);
    void spHaltbarBisClick();
    // The parts tab's list windows: the inventory of every variant and the
    // latest movements of all parts; a chosen row is shown on the variants page.
    void mnBInventarClick();
    void mnBLagbewClick(QAction* item);

    // ---- in-grid editors of grdBKiste and their change hooks ----
    void grdBKisteSelectEditor(TField* field, QWidget*& editor);
    void cboKisteChange(QComboBox* sender);
    void qBKisteEinzelEdit(QComboBox* sender);
    void cboBKisteBWareChange(QComboBox* sender);
    void cboBKisteProjektChange(QComboBox* sender);
    // Arrow keys would step the value of a browsing row: true when the key is swallowed.
    bool cboBKisteKeyDown(int key, Qt::KeyboardModifiers modifiers) const;
    void spBauteilKisteCalcClick();
    // The box name of a Kiste_ID and the project name of a Projekt_ID as the grid shows them.
    void qBKisteKiste_IDGetText(TField* field, QString& text, bool displayText);
    void qProjekt_IDGetText(TField* field, QString& text, bool displayText);
    // The orders tab's project list (filled on first use); the page's own when there is no orders tab.
    QComboBox* ProjectCombo();
    QToolButton* spBauteilKisteCalc = nullptr;

    // ---- the rest of the detail panel: label, manual, box form, LED, pictures ----
    QToolButton *spBKInfoEtikett = nullptr, *spHandbuch18 = nullptr, *spHandbuch18Exec = nullptr, *spBKFach = nullptr,
                *spBLLED = nullptr;
    TDBEdit* dbedBKHandbuch = nullptr;
    QWidget* panBKisteBild = nullptr;
    TBildList* BildKisteBauteil = nullptr;
    QWidget* panBVarKisteBild = nullptr;
    TBildList* BildBVarKiste = nullptr;  // the variant page's stock row: its pictures, its box's, variant's, part's
    // The panel's buttons and pictures follow the current row (part of dsBKisteDataChange).
    void ShowPanelExtras();
    // Visible with a port of the settings, enabled for a row with a box or a store number.
    void ShowLedButton();
    void spBLLEDClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* const partsTab_;
    // The parts tab's sheets and the variant page's controls this page wires.
    QTabWidget* pgBauteil_ = nullptr;
    QWidget *tabBKiste_ = nullptr, *tabBBeweg_ = nullptr, *tabBGehause_ = nullptr;
    QLineEdit* edLagerMani_ = nullptr;
    QToolButton* spBVarKiste_ = nullptr;
    // A widget of the parts tab by its name.
    template <class T>
    T* PartsWidget(const char* name) const
    {
        return partsTab_ ? partsTab_->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    TDataSet* VariantList() const;
    TDataSet* PartList() const;
    std::unique_ptr<TDataSource> dsVariant_;  // the variant list as the variant page's stock controls see it
    qint64 sumPart_ = -1, sumVariant_ = -1;  // the part and variant the last CurrentVariantChanged named
    QPointer<TStockPage> stock_;
    const bool inMain_;  // built by the main window, not on a bare panel
    bool detached_ = false;
    void Detach();
    void BuildStockPage();
    void BuildJournalPage();
    void SetupStockDataset();
    void SetupJournalDataset();
    void FillcboLagerNr(qint64 boxId);
    void ShowHaltbar();
    void ShowListChoice(const QString& caption, bool journal);
    void DrawStockCell(TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& cv);
    void ReopenBKiste(qint64 id);
    void AfterBooking(qint64 variantId, qint64 stockRowId);
    // The box tab's contents list, when it shows one of these boxes (a row's old and new box).
    void RefreshBoxContents(std::initializer_list<qint64> boxes);
    void VariantBooking(bool minus);
    // The amount of a booking edit; text that is no number is refused with a message.
    // The amount of the field for the minus or plus button; false, after saying why, when nothing is booked.
    bool BookingAmount(QLineEdit* edit, bool minus, double& amount);
    // A booking took out less than asked: the user is told how much.
    // false, after saying so, when count + amount is more than a stock count holds.
    bool StockCountHolds(double count, double amount);
    // pending: the row is only changed; it is booked when it is saved.
    void ShowCutBooking(double done, double asked, bool pending = false);
    qint64 PickStockRow(qint64 partId, qint64 variantId, double amount, bool minus);
    void UpdateSumLabel();
    void ShowVariantState();  // the variant page's commands follow again (the parts page's state function)
    bool ReadOnlyMode() const;
    TZConnection* Db() const;
    qint64 VariantID() const;
    qint64 PartID() const;
    bool ManiKey(QObject* edit, QEvent* e, const std::function<void()>& minus, const std::function<void()>& plus);
    void SetupGridEditors();
    void BuildManualButtons(QWidget* host);
    void SetupPanelExtras();
    void BuildVariantExtras();
    qint64 lagerBVarShown_ = -1;  // stock-list row whose place the hint shows
    void EditStockRow();  // a new row on an empty list, else edit state when needed
    QComboBox* bwareEditor_ = nullptr;
    QComboBox* ownProjects_ = nullptr;
    QPointer<QComboBox> ordersProjects_;  // the orders tab's, found on first use
};
