#include "app/fMain.h"
#include "db/DbErrors.h"

#include "app/FeatureLangForms.h"
#include "app/Globals.h"
#include "app/Resources.h"
#include "app/StartSettings.h"
#include "app/Version.h"
#include "app/fSplash.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "common/GridContext.h"
#include "common/GridServices.h"
#include "common/Popup.h"
#include "db/GridCommandMenu.h"
#include "common/LangConst.h"
#include "common/TableFile.h"
#include "common/fPBar.h"
#include "common/uErrMessages.h"
#include "common/uErrMessages_LogSink.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "db/RecordToolbar.h"
#include "db/fSqlConsole.h"
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/core/StringList.h"
#include "contacts/ContactsPage.h"
#include "contacts/fAdrInline.h"
#include "devices/DevicesPage.h"
#include "documents/DokuRegisterPage.h"
#include "extras/ExtrasPage.h"
#include "extras/MP3Page.h"
#include "extras/fTerminal.h"
#include "online/OnlinePage.h"
#include "orders/OrdersPage.h"
#include "parts/PartsPage.h"
#include "print/PrintPage.h"
#include "print/templates/PrintMenu.h"
#include "print/scan/ScanPage.h"
#include "projects/ProjectsPage.h"
#include "settings/SettingsPage.h"
#include "settings/uLangForm.h"
#include "stock/StockPage.h"
#include "stock/PartStockPage.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QCloseEvent>
#include <QStatusTipEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSslSocket>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <utility>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

TfrmMain* frmMain = nullptr;

namespace {
void Progress(int p)
{
    if (frmSplash) frmSplash->SetSplashProgress(p);
}
}  // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent),
      db_(std::make_unique<TZConnection>(QStringLiteral("DB"))),
      dbExp_(std::make_unique<TZConnection>(QStringLiteral("DBExp"))),
      langConst_(std::make_unique<TStringList>()),
      DB(*db_),
      DBExp(*dbExp_),
      LangConstList(*langConst_),
      MenuHandlers(PageServices().MenuHandlers),
      Popups(PageServices().Popups),
      spFachClick(PageServices().Stock.ShowBoxContents),
      ScanBuffer(PageServices().Keys.ScanBuffer),
      ScanTime(PageServices().Keys.ScanTime),
      RequestSearch(PageServices().Parts.RequestSearch),
      SearchEnter(PageServices().Parts.SearchEnter)
{
    setObjectName(QStringLiteral("frmMain"));
    frmMain = this;
    InstallQtGermanTranslation();  // before any dialog of Qt's own is built
    // The pages take the connection, the mode and the window's services from the context while they are built.
    TAppContext& ctx = AppContext();
    ctx.DB = &DB;
    ctx.DBExp = &DBExp;
    ctx.MainWindow = this;
    AppContext().ISO9001Konform = 0;
    // The terminal's settings start from their defaults; the layout file fills them in.
    TermSettings() = TTermSettings();
    TermCustomSaved().clear();
    ctx.OnToday = [this] { return Today ? Today() : QDate::currentDate(); };
    ctx.OnQuery = [this](const QString& name) { return Query(name); };
    ctx.OnFormNeuberechnung = [this] { FormNeuberechnung(); };
    ctx.OnCentreRecord = [this](TDataSet* ds) { CentreRecord(ds); };
    ctx.OnRegisterQuery = [this](TZAbstractQuery* q, bool add) {
        if (add) RegisterQuery(q);
        else UnregisterQuery(q);
    };
    ctx.OnRegisterEditedSet = [this](TDataSet* ds, bool add) {
        editedSets_.removeAll(ds);
        if (add && ds) editedSets_.append(ds);
    };
    ctx.OnLogMsg = [this](const QString& text, int level, unsigned color) { AddLogMsg(text, level, color); };
    ctx.OnStartList = [this](std::function<void()> work) { StartLists.push_back(std::move(work)); };
    ctx.OnPageShown = [this](const QString& tab, std::function<void()> work) {
        std::function<void()> before = PageShown.value(tab);
        if (!before) PageShown.insert(tab, std::move(work));
        else
            PageShown.insert(tab, [before, work] {
                before();
                work();
            });
    };
    ctx.OnNamedHandler = [this](const QString& name, std::function<void()> work) {
        NamedHandlers.insert(name, std::move(work));
    };
    ctx.OnStatusText = [this](const QString& text) {
        if (!stBarPanel1) return;
        ShowStatusMessage(text, 0);
        stBarPanel1->repaint();
    };
    TKeyService& keys = PageServices().Keys;
    keys.ScanKey = [this](const QKeyEvent* key, QWidget* target) { return ScanKey(key, target); };
    keys.FormKeyDown = [this](int key, Qt::KeyboardModifiers mods) { return FormKeyDown(key, mods); };
    keys.FormUTF8KeyPress = [this](QChar c) { return FormUTF8KeyPress(c); };
    AppContext().ReadOnlyMode = false;
    Today = [] { return QDate::currentDate(); };
    // Every grid made from here on, by the pages or by dialogs, gets the shared services.
    InstallGridServices();
    gridMenu_ = std::make_unique<TGridCommandMenu>(this);
    AppContext().GridMenu = gridMenu_.get();
    GridContext().OpenCommandMenu = [menu = gridMenu_.get()](TDBGrid* grid, const QPoint& pos) { menu->Open(grid, pos); };
    BuildPages();
    BuildStatusBar();
    BuildLogPage();
    BuildInfoPage();
    CreatePageObjects();
    tmrBackground = new QTimer(this);
    tmrBackground->setObjectName(QStringLiteral("tmrBackground"));
    tmrBackground->setSingleShot(false);
    connect(tmrBackground, &QTimer::timeout, this, [this] { CallGuarded([this] { tmrBackgroundTimer(); }); });
    resize(1024, 700);
    qApp->installEventFilter(this);
    // ApplicationActivate: an open dialog comes to the front; nothing it raises stops the activation.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState st) {
        if (st != Qt::ApplicationActive) return;
        TRACE(QStringLiteral("ApplicationActivate"));
        try {
            if (QWidget* child = ActiveChildForm()) {
                child->raise();
                child->activateWindow();
            }
        } catch (...) {
            ErrMsgClear();
        }
    });
    try {
        FormCreate();
    } catch (...) {
        // The window still exists; the background timer reports the failed start.
        HandleCurrentException();
    }
    FormCreateDone = CreateOK;
}

TfrmMain::~TfrmMain()
{
    qApp->removeEventFilter(this);
    FormDestroy();
    UninstallGridServices();
    if (AppContext().GridMenu == gridMenu_.get()) {
        AppContext().GridMenu = nullptr;
        GridContext().OpenCommandMenu = nullptr;
    }
    if (frmMain == this) {
        frmMain = nullptr;
        PageServices() = TPageServices();  // what the pages offered each other goes with them
    }
    TAppContext& ctx = AppContext();
    if (ctx.MainWindow == this) {
        ctx.MainWindow = nullptr;
        ctx.DBExp = nullptr;
        ctx.OnCentreRecord = nullptr;
        ctx.OnRegisterQuery = nullptr;
        ctx.OnRegisterEditedSet = nullptr;
        ctx.OnLogMsg = nullptr;
        ctx.OnStatusText = nullptr;
        ctx.OnStartList = nullptr;
        ctx.OnPageShown = nullptr;
        ctx.OnNamedHandler = nullptr;
        ctx.OnToday = nullptr;
        ctx.OnQuery = nullptr;
        ctx.OnFormNeuberechnung = nullptr;
    }
}

QWidget* TfrmMain::Tab(const QString& name) const { return findChild<QWidget*>(name); }

void TfrmMain::AddLogMsg(const QString& text, int level, unsigned color)
{
    if (LogSink) LogSink->AddLogMsg(text, level, TColor(color));
    else ErrMsgLog(text, level, TColor(color));
}

void TfrmMain::RegisterQuery(TZAbstractQuery* query)
{
    if (!query || queries_.contains(query)) return;
    queries_.append(query);
    // A page that registers its query after the restore still gets its stored layout.
    if (layoutRestored_ && !destroyed_)
        LoadTableFile(objectName(), QVector<TDataSet*>{query}, Settings.TableFile, Settings.TableSaveSort);
}

void TfrmMain::CreatePageObjects()
{
    auto tab = [this](const char* n) { return Tab(QLatin1String(n)); };
    Print = new TPrintPage(this);  // first: the pages wire their print buttons to its menu
    Parts = new TPartsPage(tab("tabBauteil"), pgBauteil, tab("tabSuche"), tab("tabCase"), tab("tabTyp"), this);
    Stock = new TStockPage(tab("tabKiste"), this);
    Lager = new TPartStockPage(tab("tabBauteil"), Stock, this);
    Orders = new TOrdersPage(tab("tabBestell"), Parts->tabBLief, Parts->tabBBestell, this);
    // The purchase order of popHP asks the orders page for its supplier first.
    Print->PrintMenu(this)->PurchaseOrder = [o = Orders](TDataSet*, const QString& path, const QString& caption) {
        o->mnHPrintSonderBestell(path, caption);
    };
    Projects = new TProjectsPage(tab("tabProjekt"), pgProjMain, tab("tabPProjekt"), pgProjekt, pgPKost, Parts ? Parts->tabBProjekt : nullptr, this);
    Devices = new TDevicesPage(tab("tabPGeraet"), pgGeraet, pgGeraetPos, pgPGKost, tab("tabPEinzelgeraet"),
                               pgProjektEinzel, tab("tabExtraHistorie"), this);
    Orders->AttachOrderGrids();  // the order lists of the project and device pages paint as the orders tab
    new TScanPage(this);  // scanner input and its dispatch, found by ScanPageOf
    Docs = new TDokuRegisterPage(tab("tabPDoku"), this);
    Contacts = new TContactsPage(tab("tabAdr"), pgAdr, tab("tabExtraWissen"), tab("tabExtraTermin"), this);
    Contacts->IniFile = [] { return IniFileName; };
    SettingsPage = new TSettingsPage(this);
    SettingsPage->LanguageFile = [] { return &Settings.LanguageFile; };
    SettingsPage->LanguageFile2 = [] { return Settings.LanguageFile2; };
    SettingsPage->BuildLanguageBox(tab("tabExtraInfo"));
    Online = new TOnlinePage(this);
    Extras = new TExtrasPage(tab("tabExtraCalc"), tab("tabExtraTerminal"), tab("tabExtraMP3"), this);
    Extras->BuildInfoTools(tab("tabExtraInfo"));
    if (TTerminalPage* t = Extras->Terminal) {
        StartLists.push_back([t] { t->ShowSettings(); });
        TermRxPositions = [t](qint64& w, qint64& r) {
            w = t->TermSerial ? t->TermSerial->Ring().WritePos() : 0;
            r = t->TermSerial ? t->TermSerial->Ring().ReadPos() : 0;
        };
    }
    if (TMP3Page* m = Extras->MP3)
        StartLists.push_back([this, m] {
            m->CollectionFolders = QStringList{Settings.MP3Dir};
            pgExtra->setTabVisible(pgExtra->indexOf(Tab(QStringLiteral("tabExtraMP3"))), Settings.MP3);
        });
    // "smdcodes.csv" in the working folder replaces the built-in marking table.
    Extras->SmdCodeSource = [] {
        TSmdCodeTable t = LoadSmdCodeTable(QDir::currentPath());
        return TSmdTable{std::move(t.Columns), std::move(t.Rows)};
    };
    RegisterFeatureLangForms();
}

namespace {
// When the user last pressed or let go of a key or a mouse button: a lock wait
// just after it belongs to the user's action, one without it to background work.
class TInputClock : public QObject {
public:
    bool Recent() const { return last_.isValid() && last_.elapsed() < 2000; }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::KeyPress: case QEvent::KeyRelease:
            last_.start();
            break;
        default: break;
        }
        return false;
    }

private:
    QElapsedTimer last_;
};

TInputClock& InputClock()
{
    static TInputClock* clock = [] {
        auto* c = new TInputClock;
        if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(c);
        return c;
    }();
    return *clock;
}
}  // namespace

static TDataSet::TLeaveAnswer AskLeaveUnsaved();

void TfrmMain::FormCreate()
{
    Progress(60);
    CreateOK = false;
    StartErrors.clear();

    // The window's clean-up comes first; the report of the exception follows.
    previousExceptionHandler_ = SetExceptionHandler([this](const QString& message, std::exception_ptr e) {
        AppException();
        // What the database refused is told in German; the driver's text goes to the log.
        if (ReportDbActionError(e, !BatchMode)) return;
        if (ReportFieldValueError(e, !BatchMode)) return;
        if (previousExceptionHandler_) previousExceptionHandler_(message, e);
    });
    TDataSet::OnRowChanged = AskRowChanged;
    // Leaving a record whose save was refused asks as closing the window does.
    TDataSet::OnLeaveUnsaved = [](TDataSet*) { return AskLeaveUnsaved(); };
    // Waiting for another workstation's write lock: the busy cursor and a
    // status line at once, the window painted while it waits.
    InputClock();
    SetLockWaitHook([this](int waitedMs) {
        // Only for the user's own action: background work waits unseen.
        if (QThread::currentThread() != thread() || tmrRunning_ || !InputClock().Recent()) return;
        if (!lockWaitShown_) {
            lockWaitShown_ = true;
            lockWaitText_ = stBarPanel1 ? stBarPanel1->text() : QString();
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (stBarPanel1)
                stBarPanel1->setText(QStringLiteral("Warte auf die Datenbank: ein anderer Arbeitsplatz schreibt gerade …"));
            lockWaitPainted_ = -1000;
            // Over once the action returns to the event loop.
            QTimer::singleShot(0, this, [this] {
                lockWaitShown_ = false;
                QApplication::restoreOverrideCursor();
                if (stBarPanel1 && stBarPanel1->text().startsWith(QLatin1String("Warte auf die Datenbank")))
                    stBarPanel1->setText(lockWaitText_);
            });
        }
        if (waitedMs - lockWaitPainted_ >= 100) {
            lockWaitPainted_ = waitedMs;
            repaint();
        }
    });

    // Log folder, file and sink.
    ErrMsgSetupLogDir();
    LogSink = new TLogSink(this);
    LogSink->SetFileLogging(false);
    LogSink->Install();
    ShowLogInView(lstDebug, LogSink);
    connect(LogSink, &TLogSink::StatusChanged, this,
            [this](const QString& text, TColor color) { ShowStatusMessage(StatusLineText(text), unsigned(color)); });

    {
        const TVersionInfo info;
        ErrMsgLog(QDate::currentDate().toString(QStringLiteral("dd.MM.yy")) + QStringLiteral(" Start program V") +
                  ProgramVersionText() + QStringLiteral(" (Unix)"));
        ErrMsgLog(QStringLiteral(" IDE: ") + info.ToolkitVersionText() + QStringLiteral(", ") + info.CompilerText() +
                  QStringLiteral(", Qt Sql ") + QLatin1String(qVersion()));
        ErrMsgLog(QStringLiteral(" Compile: ") + info.CompileDateText() + QStringLiteral(", ") + info.WidgetSetText() +
                  QStringLiteral(" SVN: ") + BuildRevisionText());
    }
    const int screenDpi = screen() ? int(screen()->logicalDotsPerInch()) : 96;
    ErrMsgLog(QStringLiteral(" DesignDPI: 96 / ActualDPI: ") + QString::number(screenDpi));

    TRACE(QStringLiteral("FormCreate"));
    InstallAppCursors();
    LangConstList.Clear();
    SetLangConstText(LangConstList);
    if (DB.Connected() || DBExp.Connected()) StartErrors += QStringLiteral("\nDatabase connection aktiv!");
    DB.Disconnect();
    DBExp.Disconnect();

    // Pages shown at start, tab history, bookmarks.
    pgMain->setCurrentWidget(Tab(QStringLiteral("tabBauteil")));
    pgBauteil->setCurrentIndex(0);
    pgProjMain->setCurrentIndex(0);
    pgProjekt->setCurrentIndex(0);
    pgPKost->setCurrentIndex(0);
    pgGeraet->setCurrentIndex(0);
    pgPGKost->setCurrentIndex(0);
    pgProjektEinzel->setCurrentIndex(0);
    pgAdr->setCurrentIndex(0);
    pgExtra->setCurrentWidget(Tab(QStringLiteral("tabExtraCalc")));
    TabHistory = QStringList{QStringLiteral("0.0")};
    for (auto& slot : ShortCuts) slot = TShortCutSlot();
    AppContext().GuidCheckPending = false;
    ParDateFormat = QStringLiteral("dd.mm.yyyy");

    // The program context the shared database code reads.
    TAppContext& ctx = AppContext();
    ctx.DB = &DB;
    ctx.BatchMode = BatchMode;
    ctx.SetBackgroundTimer = [this](bool on) {
        if (BatchMode) return;
        if (on) tmrBackground->start();
        else tmrBackground->stop();
    };
    ctx.ShowLogPage = [this] { ShowLogPage(); };
    if (!SqlConsole) {
        // The console's result query lives on the main connection from the start.
        QWidget* page = Tab(QStringLiteral("tabExtraDatabase"));
        SqlConsole = new TfrmSqlConsole(page);
        auto* lay = new QVBoxLayout(page);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(SqlConsole);
        RegisterQuery(SqlConsole->qDebugSet.get());
        RecordToolbar().Register(QStringLiteral("tabExtraDatabase"), SqlConsole->qDebugSet.get());
        RecordToolbar().Register(QStringLiteral("panTopDebug"), SqlConsole->qDebugSet.get());
    }
    ctx.CloseMainWindow = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
    SetDefaultConnection(&DB);
    InstallGenericQueryHandlers();
    // A page filled or a layout restored while the window is made must not reach
    // the database first: an open of a moved SQLite file would make an empty one.
    DB.CreateMissingFile = false;
    DB.BeforeConnect = [this](TZConnection* c) {
        if (!DBChecked) throw EAbort();
        DBBeforeConnect(c);
    };
    DB.OnLogin = [](TZConnection* c, QString& user, QString& password) { DBLogin(c, user, password); };
    RecordToolbar().ActiveTab = [this] { return GetActiveTab(); };
    RecordToolbar().ExtrasPage = [this]() -> QWidget* {
        return pgMain->currentWidget() == Tab(QStringLiteral("tabExtras")) ? pgExtra->currentWidget() : nullptr;
    };

    // Command line and ini file.
    TStartSettingsReader reader(DB);
    reader.FindAndRead(ProgramArgs);
    Progress(65);
    AddLogMsg(QStringLiteral("Use INI file: ") + IniFileName);
    if (BatchMode) std::printf("Use INI file: %s\n", qPrintable(IniFileName));
    std::fflush(stdout);
    reader.ReadSettings();
    Progress(70);
    // Emptying the trace stack by hand only makes sense while it is traced.
    if (auto* clearTrace = findChild<QPushButton*>(QStringLiteral("btnClearErrMsg")))
        clearTrace->setVisible(Settings.DebugMode == 2);
    reader.ApplyKind();
    AppContext().ISO9001Konform = Settings.ISO9001Konform;
    ReadOnlyStartPending = Settings.StartReadOnly;
    stBar->setEnabled(Settings.StartRO < 2);
    ctx.QueryCancelOn = Settings.QueryCancelOn;
    if (Settings.LogInFile != 0) LogSink->ApplyLogInFile(Settings.LogInFile);
    ctx.SqlMonitorActive = [this] { return LogSink && LogSink->SqlMonitorActive(); };
    baseCaption_ = Settings.Caption;
    ApplyCaption();
    LoadLangConstText(LangConstList, Settings.LanguageFile);
    LoadLangConstText(LangConstList, Settings.LanguageFile2);
    FillContexts();

    if (BatchMode) {
        LogSink->SetFileLogging(true);
        tmrBackground->setInterval(20);
        tmrBackground->start();
        CreateOK = true;
        return;
    }

    if (DB.DatabaseKind() == TDBKind::SQLite && !Settings.StartCopy.isEmpty() && Settings.StartCopy != DB.Database) {
        try {
            AddLogMsg(QStringLiteral("Do copy database ") + Settings.StartCopy);
            if (UtilFileExists(Settings.StartCopy)) UtilDeleteFile(Settings.StartCopy);
            if (!CopyFileStream(DB.Database, Settings.StartCopy, false)) throw Exception(Settings.StartCopy);
        } catch (const std::exception&) {
            AddLogMsg(QStringLiteral("E: Error on copy database!"), 0, clLogError);
        }
    }
    if (!Settings.StartRun.isEmpty() && UtilFileExists(Settings.StartRun)) {
        try {
            AddLogMsg(QStringLiteral("Do run command ") + Settings.StartRun);
            const QString old = QDir::currentPath();
            QDir::setCurrent(QFileInfo(Settings.StartRun).absolutePath());
            try {
                RunExternal(Settings.StartRun, QString());
            } catch (...) {
                QDir::setCurrent(old);
                throw;
            }
            QDir::setCurrent(old);
        } catch (const std::exception&) {
            AddLogMsg(QStringLiteral("E: Error on run command!"), 0, clLogError);
        }
    }
    try {
        SqlConsole->chkDebErwIns->setVisible(DB.DatabaseKind() == TDBKind::SQLite);
        SqlConsole->chkDebErwIns->setChecked(DB.DatabaseKind() == TDBKind::SQLite);
        SqlConsole->spDExp->setEnabled(false);
        // A missing file is the staged start's question, unless this is the first start of a new ini.
        const bool missing = DB.Database != QLatin1String(":memory:") && !QFileInfo::exists(DB.Database);
        if (DB.DatabaseKind() == TDBKind::SQLite && (!missing || StartMayCreateDatabase(DB.Database))) CreateStartDatabase();
    } catch (const std::exception&) {
        AddLogMsg(QStringLiteral("E: Error on Test Database."), 0, clLogError);
    }
    FindHelpFile();
    FoldDetailAreas();
    SetDeleteBtn();
    SetupControls();
    SetupLabels();
    lbDInfoTranslatedBy->setText(QStringLiteral("Linux-Ausgabe mit Qt ") + QLatin1String(qVersion()));
    ApplyLanguageFiles(this, Settings.LanguageFile, Settings.LanguageFile2);
    FillHistoryLists();
    ReadTableFile();
    ExtensionFields();
    CreateStatusPopups();
    if (QSslSocket::supportsSsl())
        AddLogMsg(QStringLiteral("OpenSSL \"") + QSslSocket::sslLibraryVersionString() +
                  QStringLiteral("\" found (libssl.so.3,libcrypto.so.3)"));
    CreateOK = true;
    Progress(70);
}

void TfrmMain::CreateStartDatabase()
{
    // The one place the main connection may make its SQLite file.
    struct Open {
        TfrmMain* m;
        bool checked;
        ~Open()
        {
            m->DB.CreateMissingFile = false;
            m->DBChecked = checked;
        }
    } open{this, DBChecked};
    DBChecked = true;
    DB.CreateMissingFile = true;
    CreateTables(&DB, DB.Kind());
}

void TfrmMain::AppException()
{
    FreeSplash();
    for (TZAbstractQuery* q : queries_)
        while (q->ControlsDisabled()) q->EnableControls();
    try {
        delete frmPBar;
    } catch (...) {
    }
}

void TfrmMain::ApplyCaption()
{
    QString caption = Settings.Caption + QStringLiteral(" - Vanto V") + QLatin1String(kVantoVersionText);
    QString title = QStringLiteral("Vanto - ") + Settings.Caption;
    if (caption.contains(QLatin1String("%DB%")) || title.contains(QLatin1String("%DB%"))) {
        const QString db = DB.DatabaseKind() == TDBKind::SQLite ? DB.Protocol + QLatin1Char(':') + DB.Database
                                       : DB.Protocol + QLatin1Char(':') + DB.HostName + QLatin1Char(':') + DB.Database;
        caption.replace(QLatin1String("%DB%"), db);
        title.replace(QLatin1String("%DB%"), db);
    }
    setWindowTitle(caption);
    // The platform appends a display name to every window title; the caption already names the program.
    QGuiApplication::setApplicationDisplayName(QString());
    SetApplicationTitle(title);
}

void TfrmMain::SetDeleteBtn()
{
    TRACE(QStringLiteral("SetDeleteBtn"));
    const bool show = AppContext().ISO9001Konform != 1;
    static const char* const names[] = {
        "spBDelete", "spBDelete1", "spBDelete2", "spBKDelete", "spPDelete", "spPDelete1", "spHDelete1",
        "spPPDDelete", "spPDDelete", "spCDelete", "spKDelete", "spTDelete", "spADelete", "spAKDelete",
        "spHDelete", "spWDelete", "spPGDelete", "spPGDelete1", "spHDelete2", "spPGDDelete", "spPGVDelete",
        "spPGKDelete", "spPEDelete", "spMDelete"};
    for (const char* n : names)
        if (QWidget* w = findChild<QWidget*>(QLatin1String(n))) w->setVisible(show);
    if (QWidget* db = Tab(QStringLiteral("tabExtraDatabase"))) {
        const int i = pgExtra->indexOf(db);
        if (i >= 0) pgExtra->setTabVisible(i, show);
    }
}

void TfrmMain::ShowLogPage()
{
    pgExtra->setCurrentWidget(Tab(QStringLiteral("tabExtraLog")));
    pgMain->setCurrentWidget(Tab(QStringLiteral("tabExtras")));
}

void TfrmMain::LockDown()
{
    ShowLogPage();
    // Everything stops but the log and "Einstellungen": the user mends the settings from the program.
    QWidget* extras = Tab(QStringLiteral("tabExtras"));
    QWidget* log = Tab(QStringLiteral("tabExtraLog"));
    for (QTabWidget* pages : {pgMain, pgExtra})
        for (int i = 0; pages && i < pages->count(); ++i) {
            QWidget* page = pages->widget(i);
            if (page == extras || page == log) continue;
            pages->setTabEnabled(i, false);
            page->setCursor(Qt::ForbiddenCursor);
        }
    for (QWidget* w : std::initializer_list<QWidget*>{spDebugClear, chkDebugPause, stBar})
        if (w) {
            w->setEnabled(false);
            w->setCursor(Qt::ForbiddenCursor);
        }
    if (btnKonfig) btnKonfig->setEnabled(true);
    FreeSplash();
}

bool TfrmMain::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) CallGuarded([this] { FormActivate(); });
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        CallGuarded([this, tip] { ShowHint(tip); });
        return true;
    }
    return QMainWindow::event(e);
}

void TfrmMain::FormActivate()
{
    TRACE(QStringLiteral("FormActivate"));
    if (!StartErrors.isEmpty()) {
        const QString text = StartErrors;
        StartErrors.clear();
        MessageDlg(QStringLiteral("Errors"), text, mtError, mbOK);
    }
    if (FirstActivation) {
        FirstActivation = false;
        tmrBackground->setInterval(20);
        tmrBackground->start();
    }
    if (QWidget* child = ActiveChildForm()) {
        child->raise();
        child->activateWindow();
    }
    // A schema update asked for its help page: the deferred focus timer shows it.
    if (SchemaUpdate().PendingHelpPage > 0) GridContext().PendingHelpPage = std::exchange(SchemaUpdate().PendingHelpPage, 0);
    if (GridContext().PendingHelpPage > 0) tmrFocusStart();
    FormNeuberechnung();
}


void TfrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    CallGuarded([this] { FormShow(); });
}

void TfrmMain::FormShow()
{
    TRACE(QStringLiteral("FormShow"));
    // Fit by origin and size into the work area of the window's own screen.
    if (windowState() == Qt::WindowNoState) KeepFormOnScreen(this);
    if (BatchMode) QTimer::singleShot(0, this, [this] { hide(); });
    // Without a window manager (or when another window keeps the focus) the
    // window is never activated; the start must not wait for a click.
    if (FirstActivation)
        QTimer::singleShot(1000, this, [this] {
            if (!FirstActivation) return;
            FirstActivation = false;
            tmrBackground->setInterval(20);
            tmrBackground->start();
        });
    FormNeuberechnung();
}

void TfrmMain::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) CallGuarded([this] { FormWindowStateChange(); });
}

void TfrmMain::FormWindowStateChange()
{
    const Qt::WindowStates st = windowState();
    if (st == Qt::WindowNoState) {
        KeepFormOnScreen(this);
        NormalBounds = geometry();
    }
    if (!(st & Qt::WindowMinimized)) SavedWindowState = FormWindowStateCode(this);
}

int TfrmMain::MP3PlayState() const { return Extras && Extras->MP3 ? Extras->MP3->MP3PlayState : 0; }

static TModalResult AskSaveEdited()
{
    return MessageDlg(QStringLiteral("Vanto"),
                      QStringLiteral("Ein Datensatz wird gerade bearbeitet.\nSollen die Änderungen gespeichert werden?"),
                      mtConfirmation, mbYesNoCancel);
}

static TDataSet::TLeaveAnswer AskLeaveUnsaved()
{
    const TModalResult answer = AskSaveEdited();
    return answer == mrYes ? TDataSet::TLeaveAnswer::Save
           : answer == mrNo ? TDataSet::TLeaveAnswer::Drop
                            : TDataSet::TLeaveAnswer::Stay;
}

// Another tab while a record's save was refused: asked as closing asks; false to stay.
bool TfrmMain::LeaveRefusedRecords()
{
    QVector<TDataSet*> refused;
    for (TZAbstractQuery* q : queries_)
        if (q->Active() && q->SaveRefused()) refused << q;
    for (TDataSet* ds : editedSets_)
        if (ds->Active() && ds->SaveRefused() && !refused.contains(ds)) refused << ds;
    if (refused.isEmpty()) return true;
    const TDataSet::TLeaveAnswer answer = AskLeaveUnsaved();
    if (answer == TDataSet::TLeaveAnswer::Stay) return false;
    try {
        for (TDataSet* ds : refused) {
            if (!ds->IsEditing()) continue;
            if (answer == TDataSet::TLeaveAnswer::Save) ds->Post();
            else ds->Cancel();
        }
    } catch (...) {
        HandleCurrentException();
        return false;
    }
    return true;
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    TRACE(QStringLiteral("FormClose"));
    if (MP3PlayState() == 1) {
        e->ignore();
        showMinimized();
        return;
    }
    // A record being edited is saved, dropped or kept open, as the user says; one that
    // fails its own check is never posted on the way out: the window stays.
    if (!BatchMode && !AppContext().ReadOnlyMode && DB.Connected()) {
        QVector<TDataSet*> editing;
        for (TZAbstractQuery* q : queries_)
            if (q->Active() && q->IsEditing() && !dynamic_cast<TZReadOnlyQuery*>(q)) editing << q;
        for (TDataSet* ds : editedSets_)
            if (ds->Active() && ds->IsEditing() && !editing.contains(ds)) editing << ds;
        if (!editing.isEmpty()) {
            const TModalResult answer = AskSaveEdited();
            if (answer != mrYes && answer != mrNo) {
                e->ignore();
                return;
            }
            try {
                for (TDataSet* q : editing) {
                    if (!q->IsEditing()) continue;
                    if (answer == mrYes) q->Post();
                    else q->Cancel();
                }
            } catch (...) {
                HandleCurrentException();
                e->ignore();
                return;
            }
        }
    }
    FreeSplash();
    QMainWindow::closeEvent(e);
}

namespace {

bool MainPaneHoldsFields(const QWidget* pane)
{
    return pane->findChild<QLineEdit*>() || pane->findChild<QComboBox*>() || pane->findChild<QAbstractSpinBox*>();
}

// A splitter pane with record fields never collapses under a drag: it stops at
// the height (or width) its fields need. Panes added later are looked at again.
void MainKeepFieldPanesWhole(QSplitter* split)
{
    const char* const seen = "vantoFieldPanes";
    if (split->property(seen).toInt() == split->count()) return;
    for (int i = 0; i < split->count(); ++i)
        if (MainPaneHoldsFields(split->widget(i))) split->setCollapsible(i, false);
    split->setProperty(seen, split->count());
}

QGridLayout* MainFirstGrid(QLayout* l)
{
    if (!l) return nullptr;
    if (auto* g = qobject_cast<QGridLayout*>(l)) return g;
    for (int i = 0; i < l->count(); ++i)
        if (QGridLayout* g = MainFirstGrid(l->itemAt(i)->layout())) return g;
    return nullptr;
}

// The widest caption of a grid's first column (captions spanning more columns left out).
int MainLabelColumnWidth(QGridLayout* g)
{
    int w = 0;
    for (int i = 0; i < g->count(); ++i) {
        int row, col, rows, cols;
        g->getItemPosition(i, &row, &col, &rows, &cols);
        if (col != 0 || cols != 1) continue;
        if (auto* l = qobject_cast<QLabel*>(g->itemAt(i)->widget()); l && !l->isHidden()) w = qMax(w, l->sizeHint().width());
    }
    return w;
}

}  // namespace

QWidget* TfrmMain::RecalcWidget(const char* name)
{
    if (QWidget* w = recalcWidgets_.value(name)) return w;
    QWidget* w = findChild<QWidget*>(QLatin1String(name));
    if (w) recalcWidgets_.insert(name, w);
    return w;
}

void TfrmMain::FormNeuberechnung()
{
    if (windowState() & Qt::WindowMinimized) return;
    TRACE(QStringLiteral("FormNeuberechnung"));
    // Labels, edits and buttons are placed by the layouts; what the layouts do not
    // know is how far a splitter or a folded area may squeeze a detail area.
    for (QSplitter* split : findChildren<QSplitter*>()) MainKeepFieldPanesWhole(split);
    // An area holding a page's detail fields (and its second, foldable panel) is
    // never lower than its visible fields need: showing the second panel raises it.
    static const char* const areas[] = {"panAdrMain", "panPPos",  "panPGPos",  "panHist",    "panHist1",
                                        "panHist2",   "panHist3", "panPEMain", "panBestMain"};
    for (const char* name : areas)
        if (QWidget* area = RecalcWidget(name)) {
            const int need = area->layout() ? area->layout()->totalMinimumSize().height() : area->minimumSizeHint().height();
            if (area->minimumHeight() != need) area->setMinimumHeight(need);
        }
    // A second detail panel's first edit column lines up with the first panel's,
    // behind the widest caption of both.
    // (The general history's second panel holds a strip of its own above its grid.)
    static const std::initializer_list<const char*> groups[] = {
        {"panAdrDet", "panAdrBank"},       {"panPEDet", "panPEDet2"},       {"panPHistDet", "panPHistDet2"},
        {"panPGHistDet", "panPGHistDet2"}, {"panPEHistDet", "panPEHistDet2"}, {"panHistDet", "panHistDet3", "panHistDet2"}};
    for (const auto& group : groups) {
        QList<QGridLayout*> grids;
        for (const char* name : group)
            if (QWidget* panel = RecalcWidget(name))
                if (QGridLayout* g = MainFirstGrid(panel->layout())) grids << g;
        if (grids.size() != int(group.size())) continue;
        int x = 0;
        for (QGridLayout* g : grids) x = qMax(x, MainLabelColumnWidth(g));
        for (QGridLayout* g : grids)
            if (g->columnMinimumWidth(0) != x) g->setColumnMinimumWidth(0, x);
    }
    if (Orders) Orders->grpSumFontFit();
    if (Contacts) {
        if (Contacts->frmKontakte) Contacts->frmKontakte->FormNeuberechnung();
        for (TfrmAdrInline* frame : Contacts->frames) frame->FormNeuberechnung();
    }
}

void TfrmMain::FormDestroy()
{
    if (destroyed_) return;
    destroyed_ = true;
    TRACE(QStringLiteral("FormDestroy"));
    tmrBackground->stop();
    if (!BatchMode && CreateOK) {
        try {
            QVector<TDataSet*> sets;
            for (TZAbstractQuery* q : queries_) sets << q;
            SaveTableFile(objectName(), sets, Settings.TableFile, Settings.TableSaveSort);
            WriteTableFile();
        } catch (const std::exception& ex) {
            ErrMsgRaise(&ex, QStringLiteral("FormDestroy"));
        }
    }
    if (DBExp.Connected()) DBExp.Disconnect();
    if (DB.Connected()) {
        if (!AppContext().ReadOnlyMode) {
            for (TZAbstractQuery* q : queries_)
                if (q->Active() && q->IsEditing()) CallGuarded([q] { q->Post(); });
            for (TDataSet* ds : editedSets_)
                if (ds->Active() && ds->IsEditing()) CallGuarded([ds] { ds->Post(); });
        }
        DB.Disconnect();
    }
    SetExceptionHandler(previousExceptionHandler_);
    SetLockWaitHook({});
    TDataSet::OnLeaveUnsaved = nullptr;
    if (lockWaitShown_) QApplication::restoreOverrideCursor();
    TAppContext& ctx = AppContext();
    ctx.DB = nullptr;
    ctx.SetBackgroundTimer = nullptr;
    ctx.ShowLogPage = nullptr;
    ctx.CloseMainWindow = nullptr;
    ctx.SqlMonitorActive = nullptr;
    RecordToolbar().ActiveTab = nullptr;
    RecordToolbar().ExtrasPage = nullptr;
    ClearContexts();
    SetDefaultConnection(nullptr);
    if (LogSink) {
        LogSink->Uninstall();
        delete LogSink;
        LogSink = nullptr;
    }
}
