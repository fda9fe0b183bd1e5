#pragma once
// The main window (shell): the main connection, the page controls and tab
// sheets, the status bar, the background timer, the log sink, program-wide
// state and one page object per feature area. Feature logic lives in the
// page objects; the rest of the program reaches the shell through here.
#include <QMainWindow>
#include <QDateTime>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QRect>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class TDataSet;
class TLogSink;
class TZAbstractQuery;
class TZConnection;
class TZUpdateSQL;
class TfrmSqlConsole;
class TGridCommandMenu;

class TPartsPage;
class TStockPage;
class TPartStockPage;
class TOrdersPage;
class TProjectsPage;
class TDevicesPage;
class TPrintPage;
class TDokuRegisterPage;
class TContactsPage;
class TSettingsPage;
class TOnlinePage;
class TExtrasPage;

// One bookmark: the shown pages and up to three datasets with their record IDs.
struct TShortCutSlot {
    int State = 0;  // 0 empty, -1 set
    TDataSet* DataSet1 = nullptr;
    TDataSet* DataSet2 = nullptr;
    TDataSet* DataSet3 = nullptr;
    qint64 ID1 = 0, ID2 = 0, ID3 = 0;
    QVector<QWidget*> Pages;  // active page of each bookmarked page control
};

class TStringList;

// What the message line shows of a log line. The log keeps its own words; the
// line reads German where the program's text is English or names its routines.
QString StatusLineText(const QString& logLine);

class TfrmMain : public QMainWindow {
    std::unique_ptr<TZConnection> db_, dbExp_;  // before DB and DBExp, which refer to them
    std::unique_ptr<TStringList> langConst_;
    std::unique_ptr<TGridCommandMenu> gridMenu_;

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    TZConnection& DB;     // the main connection, component name "DB"
    TZConnection& DBExp;  // the export connection, component name "DBExp"
    // The numbered user texts (line n = text n): built-in German, then the language files.
    TStringList& LangConstList;

    // Page controls.
    QTabWidget* pgMain = nullptr;
    QTabWidget* pgBauteil = nullptr;
    QTabWidget* pgProjMain = nullptr;
    QTabWidget* pgProjekt = nullptr;
    QTabWidget* pgPKost = nullptr;
    QTabWidget* pgGeraet = nullptr;
    QTabWidget* pgGeraetPos = nullptr;
    QTabWidget* pgPGKost = nullptr;
    QTabWidget* pgProjektEinzel = nullptr;
    QTabWidget* pgAdr = nullptr;
    QTabWidget* pgExtra = nullptr;
    // A tab sheet by its objectName ("tabBauteil"), nullptr when none.
    QWidget* Tab(const QString& name) const;

    QStatusBar* stBar = nullptr;
    QLabel* stBarPanel0 = nullptr;  // "RW" / "RO"
    QLabel* stBarPanel1 = nullptr;  // the message line
    int stBarTag = 0;               // colour of the message panel, 0 = default
    QTimer* tmrBackground = nullptr;
    int tmrBackgroundTag = 0;       // tick counter
    QListView* lstDebug = nullptr;
    QToolButton* spDebugClear = nullptr;
    QCheckBox* chkDebugPause = nullptr;
    QMenu* popDebugLog = nullptr;
    QAction* mnDebugLogCopy = nullptr;
    QAction* mnDebugLogCopyAll = nullptr;
    QAction* mnDebugLogClear = nullptr;
    // The debug list: the line in the status bar, copied (and shown unless from the menu), all lines, emptied.
    void lstDebugClick();
    void lstDebugDblClick(QObject* sender);
    void mnDebugLogCopyAllClick();
    void spDebugClearClick();
    void popDebugLogPopup();
    // The selected line (null when none) and its colour.
    QString SelectedDebugLine(unsigned* color = nullptr) const;
    QToolButton* btnKonfig = nullptr;
    // The database page (SQL console) and the info page.
    TfrmSqlConsole* SqlConsole = nullptr;
    QTableWidget* grdInfoStat = nullptr;
    QPushButton* btnHelp = nullptr;
    QLabel* lbDInfoTranslatedBy = nullptr;
    // The CHM help file found at start-up, empty when none.
    QString HelpFile;
    // Work of a feature page when its tab sheet is shown (by the sheet's objectName).
    QHash<QString, std::function<void()>> PageShown;
    // Click handlers of the status-filter popups by name ("mnPKFiltClick"),
    // registered by the pages; the popups made from them by name ("popPKFilter").
    QHash<QString, std::function<void(QAction*)>>& MenuHandlers;  // PageServices().MenuHandlers
    QHash<QString, QMenu*>& Popups;                                // PageServices().Popups
    // The grid command menu popPrint; pages connect the items of their commands.
    TGridCommandMenu* GridMenu() const { return gridMenu_.get(); }
    // Work the pages offer the shell by name (AppContext().AddNamedHandler: "DoOpenGehause",
    // "ClearTecDataInline"...): the reopening of "Alles Öffnen" runs them in its order.
    QHash<QString, std::function<void()>> NamedHandlers;
    // The box contents form of the stock page (Ctrl+K), the sender names the part or box.
    std::function<void(QWidget* sender)>& spFachClick;  // PageServices().Stock.ShowBoxContents
    void CreateStatusPopups();
    TLogSink* LogSink = nullptr;

    // Feature pages.
    TPartsPage* Parts = nullptr;
    TStockPage* Stock = nullptr;
    TPartStockPage* Lager = nullptr;  // the stock pieces of the parts tab
    TOrdersPage* Orders = nullptr;
    TProjectsPage* Projects = nullptr;
    TDevicesPage* Devices = nullptr;
    TPrintPage* Print = nullptr;
    TDokuRegisterPage* Docs = nullptr;
    TContactsPage* Contacts = nullptr;
    TSettingsPage* SettingsPage = nullptr;
    TOnlinePage* Online = nullptr;
    TExtrasPage* Extras = nullptr;

    // Program-wide state (the read-only mode, ISO9001Konform and the pending GUID
    // check are AppContext()'s, which the pages read).
    bool ReadOnlyStartPending = false;
    bool CreateOK = false;
    bool FirstActivation = true;
    QString StartErrors;
    QRect NormalBounds;
    int SavedWindowState = 0;
    bool RestoreBoundsPending = false;
    // The MP3 player's state (0 stopped, 1 playing, 2 paused): closing only minimizes while it plays.
    int MP3PlayState() const;
    QString ParDateFormat = QStringLiteral("dd.mm.yyyy");
    QString VersionURL;

    // Intervals of the background timer (tests shorten them).
    int NormalInterval = 6000;
    int RetryInterval = 15000;
    int RetrySortInterval = 100;
    // Today as the reminders see it (tests move it).
    std::function<QDate()> Today;
    // Work of the pages once the database is connected (their first lists).
    std::vector<std::function<void()>> StartLists;
    // Set when the staged start has run through ("Database connected.").
    bool StartComplete = false;
    // The start is over for good (creation failed, database refused or unusable).
    bool Locked = false;
    // The SQLite file has no write permission: opened read-only, nothing written.
    bool DBReadOnlyFile = false;
    // The start has checked the database (its file there, or made with the user's
    // word): until then DB refuses to connect, whoever asks.
    bool DBChecked = false;
    bool SkipProjTreeAsync = false;
    // The serial terminal's receive buffer positions (write, read) for the status bar.
    std::function<void(qint64& writePos, qint64& readPos)> TermRxPositions;

    // Makes the tables of the SQLite file, and the file when it is missing.
    void CreateStartDatabase();
    void AddLogMsg(const QString& text, int level = 0, unsigned color = 0);

    // The window's queries (pages register theirs): the read-only switch, the
    // failed-start sort repair and the close walk over them.
    void RegisterQuery(TZAbstractQuery* query);
    void UnregisterQuery(TZAbstractQuery* query) { queries_.removeAll(query); }
    const QVector<TZAbstractQuery*>& Queries() const { return queries_; }

    // Handlers.
    void FormActivate();
    void tmrBackgroundTimer();
    void stBarDblClick(int x = 0);
    // Clean-up after an exception left a handler: splash gone, grids and edits
    // of every query running again, progress window closed.
    void AppException();
    void SetDeleteBtn();
    // The start-up's work on the pages' controls; a page that builds controls
    // later calls SetupControls again (controls already set up are skipped).
    void FoldDetailAreas();
    void SetupControls();
    void SetupLabels();       // fMain_Labels.cpp
    void Setup2DVantoMenu();  // fMain_Labels.cpp
    void FillHistoryLists();
    void ShowLogPage();
    void FormNeuberechnung();
    // The layout pass's controls by name, looked up once they exist.
    QWidget* RecalcWidget(const char* name);
    QHash<const char*, QPointer<QWidget>> recalcWidgets_;
    void ReadTableFile();
    void WriteTableFile();

    // Tab history and bookmarks.
    QStringList TabHistory;
    // Appends the path shown before `changed` left page `before` (nullptr: as shown).
    void RecordTabPath(QTabWidget* changed = nullptr, int before = -1);
    // Tab indices of the shown pages joined by ".", outermost first.
    QString TabPath(QTabWidget* changed = nullptr, int before = -1) const;
    void TabBack();
    void ShortCutSave(int keyCode);
    void ShortCutRestore(int keyCode);
    TShortCutSlot ShortCuts[10];

    // Key handling of the window (also called by dialogs that pass keys on).
    bool FormKeyDown(int key, Qt::KeyboardModifiers mods);
    bool FormUTF8KeyPress(QChar c);
    // A key of a dialog that passes scans on, with the same burst rule as the
    // window's own keys; true when it belonged to a scan and was taken.
    bool ScanKey(const QKeyEvent* key, QWidget* target);
    // The dataset of a control (FindQuery), nullptr when it has none.
    static TDataSet* DataSetOf(QWidget* control);
    // A registered query by its name, nullptr when none.
    TZAbstractQuery* Query(const QString& name) const;
    // The scanner's characters collected by FormUTF8KeyPress, and the time of the last one.
    QString& ScanBuffer;  // PageServices().Keys
    QDateTime& ScanTime;
    // A scan is a burst: its start character counts only when the next key
    // follows within this many milliseconds; else Ctrl+A and what was held go
    // back to the control that had the focus.
    static constexpr int ScanBurstMs = 50;
    // The parts page's search timer with its request bits (4: parse the scan buffer).
    std::function<void(int request)>& RequestSearch;  // PageServices().Parts
    // Enter on the search page: go to the selected result.
    std::function<void()>& SearchEnter;
    // Ctrl+R: reads the dataset again and goes back to its record.
    void RefreshDataSet(TDataSet* ds);
    // Ctrl+S on the dataset of the focused control.
    void SaveDataSet(TDataSet* ds);
    // Puts the current record of the dataset in the middle of the window's grids that show it.
    void CentreRecord(TDataSet* ds);
    QTabWidget* FindPageControl(QWidget* control);
    QWidget* GetActiveTab() const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    void BuildPages();
    void BuildStatusBar();
    void BuildLogPage();
    void SetupDebugList();
    void BuildInfoPage();
    void PrepareSearchEdit(const char* name);
    void FindHelpFile();
    void ExtensionFields();
    void NoteLayoutShown(QObject* watched);
    void FollowSplitRestore(QObject* watched);
    void CreatePageObjects();
    void FormDestroy();
    void FormShow();
    void FormWindowStateChange();
    void StagedStart();
    void StartFailed(const QString& message, const QString& step);
    void StartLocked(const QString& message, const QString& step);
    void RefuseDatabase();
    void Report(const QString& text);
    void SetExportEnabled();
    void RunBatchBackup(bool connected, const QString& failure);
    void ShowHint(const QString& hint);
    // The pointer entered w: its hint (tool tip) goes to the message line as its status
    // tip; a control without one gives the line back to the saying.
    void StatusTipOnEnter(QObject* w);
    void LockDown();
    void ReminderCheck();
    void ApplyCaption();
    void pgMainChange();
    void pgExtraChange();
    void FillContexts();
    void ClearContexts();
    bool RecordKeyDown(int key, bool keypad);
    bool DateKey(int key);
    bool SubPageStep(bool next);
    bool ClickNamed(const char* name);
    void PageButton(bool del);
    void CopyFocused();
    bool ExportCommand();
    void FocusEdit(const char* name, bool afterStar);
    void QuickSearchFocus();
    // The key event and its receiver let a start character that was no scan go back.
    bool CollectScan(QChar c, const QKeyEvent* key = nullptr, QWidget* target = nullptr);
    void ScanGiveBack();
    struct TScanHeldKey {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
    };
    QList<TScanHeldKey> scanHeld_;
    QPointer<QWidget> scanHeldTarget_;
    bool scanConfirmed_ = false;
    bool scanReplaying_ = false;
    qint64 scanLastMs_ = 0;
    QTimer* tmrScanBurst_ = nullptr;
    bool RecordCommand(QChar c);

    QVector<TZAbstractQuery*> queries_;
    QVector<TDataSet*> editedSets_;  // edited outside the window's lists; closing asks about them
    QSet<const TZUpdateSQL*> adaptedUpdates_;  // fitted to the database kind once
    std::function<void(const QString&, std::exception_ptr)> previousExceptionHandler_;
    QPointer<QWidget> pgMainShown_;  // the tab shown last
    bool LeaveRefusedRecords();
    bool lockWaitShown_ = false;  // the busy cursor and status line of a lock wait are up
    int lockWaitPainted_ = 0;
    QString lockWaitText_;
    int pgMainTag_ = 0;
    bool destroyed_ = false;
    bool layoutRestored_ = false;
    bool tmrRunning_ = false;
    QString baseCaption_;
    QStringList sayings_;
    bool sayingsLoaded_ = false;
    // The last message stays on the line until the next message or the user's
    // next click or key: a hint shows over it for a while, a saying never.
    bool statusHeld_ = false;
    QString heldText_;
    unsigned heldColor_ = 0;
    void ShowStatusMessage(const QString& text, unsigned color);
    QDateTime lastSayingTime_;
    QDate reminderDay_;  // the day of the last reminder check when nothing may be written

public:
    int pgMainTag() const { return pgMainTag_; }
    void SetpgMainTag(int t) { pgMainTag_ = t; }
};

// The one main window while it exists.
extern TfrmMain* frmMain;
