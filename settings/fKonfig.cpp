/*
 * Edits the program's ini file and, while the main database connection is open, the settings kept
 * in param rows. FormCreate finds the ini, ReadIni spreads its text over the pages and WriteIni
 * collects the pages into a text again; pgKonfigChange uses both to keep the raw text page and the
 * other pages in step. btnSaveClick replaces the file on disk, and closing after a save returns
 * the user's answer to the restart message. The connection test, the database list and the
 * maintenance commands use dbTest, a connection of the dialog's own that PrepareTestConnection
 * fills from the database page.
 */
#include "settings/fKonfig.h"

#include "db/SecretStore.h"

#include "common/IniSearch.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "db/uDatenbank.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "settings/uKonfigDB.h"
#include "settings/uKonfigIni.h"
#include "settings/uKonfigParam.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QScreen>
#include <QTabWidget>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Set by FormCreate to the ini that FindIniFile chose; btnSaveClick writes to it and
// RunKonfigStandalone takes it as the key's home.
QString KonfigIniFileName;
// Set in the constructor and cleared in the destructor, so it also counts a dialog that exists but
// is hidden.
TfrmKonfig* frmKonfig = nullptr;

bool KonfigOpen() { return frmKonfig != nullptr; }

// Runs the dialog without the main program. Declaration order matters: keyIni comes before dlg, so
// the previous key ini is put back after the dialog has been destroyed.
int RunKonfigStandalone()
{
    // The dialog names its ini as the key's home for its own run only.
    struct TKeyIni {
        QString before = SecretKeyIni();
        ~TKeyIni() { SetSecretKeyIni(before); }
    } keyIni;
    TfrmKonfig dlg;
    // Has to follow the construction, because FormCreate sets Standalone to false. FormClose then
    // leaves out the restart message.
    dlg.Standalone = true;
    // Started alone, the dialog still protects secrets with the ini's key.
    if (keyIni.before.isEmpty() && !KonfigIniFileName.isEmpty()) SetSecretKeyIni(KonfigIniFileName);
    // Moves by the difference of the two centres: on a free area of 1920 by 1080 at (0, 0), a
    // dialog of 800 by 560 gets its corner at (560, 260), which is (959, 539) minus (399, 279).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        dlg.move(screen->availableGeometry().center() - dlg.rect().center());
    dlg.ShowModal();
    return 0;
}

namespace {

// Put in front by btnSaveClick when the text does not already start with a comment line.
const char* const kHeading = "; Vanto Konfigurationsdatei";
// Red sits in the low byte: red 255, green 160, blue 160.
constexpr TColor kInvalidColor = 0xA0A0FF;  // light red

// FormCreate takes this once into paramsVisible_ for the whole life of the dialog; the maintenance
// menu asks again at each click.
bool MainConnectionOpen() { return AppContext().DB && AppContext().DB->Connected(); }

// An ini in memory without a file name. The pattern tries CR LF before the single characters, so
// "a\r\nb" gives two lines and not an empty one between them.
std::unique_ptr<TMemIniFile> IniOnText(const QString& text)
{
    auto ini = std::make_unique<TMemIniFile>(QString());
    ini->SetStrings(text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))));
    return ini;
}

// An id without a button, for instance an unexpected number in the ini, leaves the selection as it
// is.
void SelectRadioItem(QButtonGroup* group, int item)
{
    if (QAbstractButton* b = group->button(item)) b->setChecked(true);
}

// Qt stacks override cursors, so each object takes back just its own, also when an exception
// leaves the block.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A right-button release on a speed button runs its click (both open their menu on either button).
class TRightClick : public QObject {
public:
    // The parent owns the filter, so it lives as long as the button it is installed on.
    TRightClick(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            // A button emits no clicked signal for the right mouse button, so the handler is
            // called from here, with the same guard the slots have. Returning true ends the
            // event's way.
            CallGuarded(f_);
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> f_;
};

QLabel* AddLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QLineEdit* AddEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

}  // namespace

// Builds the pages first and then calls FormCreate, which fills their widgets from the ini and
// therefore needs all of them to exist.
TfrmKonfig::TfrmKonfig(QWidget* parent) : TForm(parent, QStringLiteral("frmKonfig"))
{
    SetCaption(QStringLiteral("Konfiguration"));
    frmKonfig = this;

    // Separate from the main connection, so tests and failed attempts on this page do not touch
    // the one the program works with.
    dbTest = std::make_unique<TZConnection>(QStringLiteral("dbTest"));
    dbTest->ClientCodepage = QStringLiteral("utf8");
    dbTest->Properties.Add(QStringLiteral("codepage=utf8"));
    dbTest->Properties.Add(QStringLiteral("AutoEncodeStrings=ON"));
    dbTest->Port = 0;
    dbTest->BeforeConnect = [this](TZConnection* c) { dbTestBeforeConnect(c); };

    auto* lay = new QVBoxLayout(this);
    pgKonfig = new QTabWidget(this);
    pgKonfig->setObjectName(QStringLiteral("pgKonfig"));
    lay->addWidget(pgKonfig, 1);
    BuildLanguagePage();
    BuildDatabasePage();
    BuildDirPage();
    BuildTelPage();
    BuildExtraPage();
    BuildGlobalPage();
    BuildWebPage();
    BuildLinuxPage();
    BuildFilePage();

    auto* buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("Speichern"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // In a Qt dialog Enter in a field can press an autoDefault button; without this it could save
    // or close while the user is typing.
    btnClose->setAutoDefault(false);
    btnSave->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    lay->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, Guarded([this] { btnSaveClick(); }));
    connect(btnClose, &QPushButton::clicked, this, Guarded([this] { btnCloseClick(); }));
    // Connected after the pages are built: adding the first tab already changes the current index,
    // and the handler uses memINI and lbMsgDB, which do not exist at that point.
    connect(pgKonfig, &QTabWidget::currentChanged, this, [this](int index) { CallGuarded([&] { pgKonfigChange(index); }); });

    FormCreate();
    resize(800, 560);
    FormCreated();
}

TfrmKonfig::~TfrmKonfig()
{
    // The comparison keeps the pointer when it names another dialog by now.
    if (frmKonfig == this) frmKonfig = nullptr;
    if (dbTest) dbTest->Disconnect();
}

// Lays out the connection fields, the test and creation buttons and the maintenance menu, and
// connects them. The field signals are connected before FormCreate fills the fields, so values set
// by the program run through the same handlers as typed ones.
void TfrmKonfig::BuildDatabasePage()
{
    tabDatbase = new QWidget(pgKonfig);
    tabDatbase->setObjectName(QStringLiteral("tabDatbase"));
    pgKonfig->addTab(tabDatbase, QStringLiteral("Datenbank"));
    auto* grid = new QGridLayout(tabDatbase);

    lbProtocol = AddLabel(tabDatbase, "lbProtocol", QStringLiteral("Protokoll"));
    cboProtocol = new QComboBox(tabDatbase);
    cboProtocol->setObjectName(QStringLiteral("cboProtocol"));
    // Editable, because a protocol text of the user's own is allowed beside the listed ones.
    // NoInsert keeps such a text out of the drop-down list.
    cboProtocol->setEditable(true);
    cboProtocol->setInsertPolicy(QComboBox::NoInsert);
    lbHost = AddLabel(tabDatbase, "lbHost", QStringLiteral("Host"));
    edHost = AddEdit(tabDatbase, "edHost");
    lbPort = AddLabel(tabDatbase, "lbPort", QStringLiteral("Port"));
    edPort = AddEdit(tabDatbase, "edPort");
    // Lets digits through but sets no upper limit; PrepareTestConnection turns a number that does
    // not fit into port 0.
    edPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edPort));
    lbDatabase = AddLabel(tabDatbase, "lbDatabase", QStringLiteral("Datenbank"));
    edDatabase = AddEdit(tabDatbase, "edDatabase");
    spDatabaseOpen = new QToolButton(tabDatbase);
    spDatabaseOpen->setObjectName(QStringLiteral("spDatabaseOpen"));
    spDatabaseOpen->setText(QStringLiteral("..."));
    lbUser = AddLabel(tabDatbase, "lbUser", QStringLiteral("User"));
    edUser = AddEdit(tabDatbase, "edUser");
    lbPasswort = AddLabel(tabDatbase, "lbPasswort", QStringLiteral("Passwort"));
    edPasswort = AddEdit(tabDatbase, "edPasswort");
    edPasswort->setEchoMode(QLineEdit::Password);

    const QList<QPair<QLabel*, QWidget*>> rows = {{lbProtocol, cboProtocol}, {lbHost, edHost},   {lbPort, edPort},
                                                  {lbDatabase, edDatabase},  {lbUser, edUser},   {lbPasswort, edPasswort}};
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(rows[r].first, r, 0);
        grid->addWidget(rows[r].second, r, 1);
    }
    // Row 3 is that of edDatabase in the list above; a row inserted before it moves this index as
    // well.
    grid->addWidget(spDatabaseOpen, 3, 2);

    auto* actions = new QHBoxLayout;
    btnTestDB = new QPushButton(QStringLiteral("Teste Verbindung"), tabDatbase);
    btnTestDB->setObjectName(QStringLiteral("btnTestDB"));
    btnTestDB->setAutoDefault(false);
    shTest = new QFrame(tabDatbase);
    shTest->setObjectName(QStringLiteral("shTest"));
    shTest->setFrameShape(QFrame::Box);
    shTest->setFixedSize(20, 20);
    shTest->setAutoFillBackground(true);
    btnErzeugeDB = new QPushButton(QStringLiteral("Erzeuge neue Datenbank"), tabDatbase);
    btnErzeugeDB->setObjectName(QStringLiteral("btnErzeugeDB"));
    btnErzeugeDB->setAutoDefault(false);
    spDatabaseFct = new QToolButton(tabDatbase);
    spDatabaseFct->setObjectName(QStringLiteral("spDatabaseFct"));
    spDatabaseFct->setText(QStringLiteral("..."));
    actions->addWidget(btnTestDB);
    actions->addWidget(shTest);
    actions->addWidget(btnErzeugeDB);
    actions->addWidget(spDatabaseFct);
    actions->addStretch();
    // The six field rows take grid rows 0 to 5, so the buttons land in row 6, the message in row
    // 7, and row 8 takes the spare height.
    grid->addLayout(actions, int(rows.size()), 0, 1, 3);
    lbMsgDB = AddLabel(tabDatbase, "lbMsgDB", QString());
    lbMsgDB->setWordWrap(true);
    grid->addWidget(lbMsgDB, int(rows.size()) + 1, 0, 1, 3);
    grid->setRowStretch(int(rows.size()) + 2, 1);
    grid->setColumnStretch(1, 1);

    pop = new QMenu(this);
    pop->setObjectName(QStringLiteral("pop"));
    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    // Ten seconds without the stop from btnErzeugeDBClick's callback count as a failure; tmr1Timer
    // then shows the error.
    tmr1->setInterval(10000);
    connect(tmr1, &QTimer::timeout, this, [this] { tmr1Timer(); });
    popDBFct = new QMenu(this);
    popDBFct->setObjectName(QStringLiteral("popDBFct"));
    mnCheck = popDBFct->addAction(QStringLiteral("Prüfe Datenintegrität"));
    mnCheck->setObjectName(QStringLiteral("mnCheck"));
    mnCheckFoto = popDBFct->addAction(QStringLiteral("Prüfe nicht verwendete Bilder"));
    mnCheckFoto->setObjectName(QStringLiteral("mnCheckFoto"));
    mnForeignKey = popDBFct->addAction(QStringLiteral("Erzeuge Foreign Key's"));
    mnForeignKey->setObjectName(QStringLiteral("mnForeignKey"));
    mnVaccuumDB = popDBFct->addAction(QStringLiteral("Datenbank verkleinern (VACUUM)"));
    mnVaccuumDB->setObjectName(QStringLiteral("mnVaccuumDB"));
    mnMyDesigner = popDBFct->addAction(QStringLiteral("phpMyAdmin Designer"));
    mnMyDesigner->setObjectName(QStringLiteral("mnMyDesigner"));
    mnMsSQLFeld = popDBFct->addAction(QStringLiteral("MsSQL Felder überprüfen"));
    mnMsSQLFeld->setObjectName(QStringLiteral("mnMsSQLFeld"));

    // Fires for a choice in the list, for each typed character and for setCurrentText in ReadIni.
    connect(cboProtocol, &QComboBox::currentTextChanged, this, Guarded([this] { cboProtocolChange(); }));
    for (QLineEdit* e : {edHost, edPort, edDatabase, edUser, edPasswort})
        connect(e, &QLineEdit::textChanged, this, [this] { edDatabaseChange(); });
    connect(spDatabaseOpen, &QToolButton::clicked, this, Guarded([this] { spDatabaseOpenClick(); }));
    connect(btnTestDB, &QPushButton::clicked, this, Guarded([this] { btnTestDBClick(); }));
    connect(spDatabaseFct, &QToolButton::clicked, this, Guarded([this] { spDatabaseFctClick(); }));
    // Both "..." buttons react to the right mouse button too; the left one comes through the
    // clicked signal.
    spDatabaseOpen->installEventFilter(new TRightClick(spDatabaseOpen, [this] { spDatabaseOpenClick(); }));
    spDatabaseFct->installEventFilter(new TRightClick(spDatabaseFct, [this] { spDatabaseFctClick(); }));
    // Which commands fit depends on the protocol on the page, so their visibility is set each time
    // the menu opens.
    connect(popDBFct, &QMenu::aboutToShow, this, Guarded([this] { popDBFctPopup(); }));
    connect(mnCheck, &QAction::triggered, this, Guarded([this] { mnCheckClick(); }));
    connect(mnCheckFoto, &QAction::triggered, this, Guarded([this] { mnCheckFotoClick(); }));
    connect(mnMsSQLFeld, &QAction::triggered, this, Guarded([this] { mnMsSQLFeldClick(); }));
    connect(mnForeignKey, &QAction::triggered, this, Guarded([this] { mnForeignKeyClick(); }));
    connect(mnVaccuumDB, &QAction::triggered, this, Guarded([this] { mnVaccuumDBClick(); }));
    connect(mnMyDesigner, &QAction::triggered, this, Guarded([this] { mnMyDesignerClick(); }));
    connect(btnErzeugeDB, &QPushButton::clicked, this, Guarded([this] { btnErzeugeDBClick(); }));

}

void TfrmKonfig::BuildFilePage()
{
    tabFile = new QWidget(pgKonfig);
    tabFile->setObjectName(QStringLiteral("tabFile"));
    pgKonfig->addTab(tabFile, QStringLiteral("INI-Datei"));
    auto* l = new QVBoxLayout(tabFile);
    memINI = new QPlainTextEdit(tabFile);
    memINI->setObjectName(QStringLiteral("memINI"));
    memINI->setLineWrapMode(QPlainTextEdit::NoWrap);
    memINI->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    l->addWidget(memINI);
    chkShowPassword = new QCheckBox(QStringLiteral("Passwort anzeigen"), tabFile);
    chkShowPassword->setObjectName(QStringLiteral("chkShowPassword"));
    l->addWidget(chkShowPassword);
    connect(chkShowPassword, &QCheckBox::toggled, this, Guarded([this] {
                // Setting the text anew clears the document's modified flag. Without putting it
                // back, edits made before the toggle would not be read into the pages when the
                // user leaves this tab.
                const bool modified = memINI->document()->isModified();
                // RawText puts the real values back first, then SetRawText masks them or not by
                // the new state of the box.
                SetRawText(RawText());
                memINI->document()->setModified(modified);
            }));
}

// Takes the text with its real secrets. The key is remembered before masking, because a masked
// text no longer holds it and RawText needs it to restore the line.
void TfrmKonfig::SetRawText(const QString& text)
{
    // The password and the key of the protected secrets show only on request;
    // a masked value stands for edPasswort's and for the key the text held.
    secretKey_ = IniSecretKey(text);
    memINI->setPlainText(chkShowPassword->isChecked() ? text : MaskIniSecrets(text));
}

// The counterpart of SetRawText. It depends on edPasswort, so that field has to hold the password
// belonging to the text before a masked text is read back.
QString TfrmKonfig::RawText() const { return UnmaskIniSecrets(memINI->toPlainText(), edPasswort->text(), secretKey_); }

// Decides what can be shown, finds the ini and fills the pages. The pages for param rows, the
// maintenance button and the proxy fields are hidden without the main connection.
void TfrmKonfig::FormCreate()
{
    TRACE(QStringLiteral("TfrmKonfig.FormCreate"));
    Saved = false;
    Standalone = false;
    // Everything kept in param rows needs the main window's open connection.
    paramsVisible_ = MainConnectionOpen();
    pgKonfig->setTabVisible(pgKonfig->indexOf(tabGlobal), paramsVisible_);
    pgKonfig->setTabVisible(pgKonfig->indexOf(tabWeb), paramsVisible_);
    spDatabaseFct->setVisible(paramsVisible_);
    for (QWidget* w : std::initializer_list<QWidget*>{lbProxy, lbProxyPort, lbProxyUser, lbProxyPwd, edProxy, edProxyPort,
                                                      edProxyUser, edProxyPwd})
        w->setVisible(paramsVisible_);
    lbMsgDB->clear();
    {
        // Filling the list changes the current text; blocked, cboProtocolChange does not run for
        // these passing states. ReadIni sets the real protocol afterwards.
        const QSignalBlocker block(cboProtocol);
        cboProtocol->clear();
        for (int i = 0; i < DBProtocolList.Count(); ++i) cboProtocol->addItem(DBProtocolList[i]);
        cboProtocol->setCurrentIndex(-1);
    }
    // The program's folder joined with the bare file name from parameter 0, so a relative or
    // differently written call leads to the same path.
    const QString exe = ExeDir() + QLatin1Char('/') + QFileInfo(UtilParamStr(0)).fileName();
    // mid(1) leaves out the program's own name; without an application object the list is empty.
    const QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments().mid(1) : QStringList();
    const TIniSearch found = FindIniFile(exe, args);
    KonfigIniFileName = found.FileName;
    // Comes before SetRawText, so that edPasswort already holds the password when the text is
    // shown masked.
    ReadIni(found.Text);
    SetRawText(found.Text);
    memINI->document()->setModified(false);
    pgKonfig->setCurrentWidget(tabLanguage);
    // pgKonfigChange is told the new page only, so the page being left has to be remembered from
    // here on.
    lastPage_ = pgKonfig->currentWidget();
}

// Fills every page from an ini text. Called at the start and again when the user leaves the raw
// text page with changes. The param rows are read here too, when the main connection was open at
// the start.
void TfrmKonfig::ReadIni(const QString& text)
{
    TRACE(QStringLiteral("TfrmKonfig.ReadIni"));
    const auto ini = IniOnText(text);
    const TKonfigIni v = ReadKonfigIni(*ini);
    edCaption->setText(v.Caption);
    edScalForm->setText(v.ScaleFormular);
    SelectRadioItem(grpLanguage, v.Language);
    // This can already run cboProtocolChange, which may put the usual port into an empty edPort.
    // The port from the ini then overwrites it two lines on, and the call at the end of ReadIni
    // fills it again if the ini has none.
    cboProtocol->setCurrentText(v.Protocol);
    edHost->setText(v.HostName);
    edPort->setText(v.Port);
    edDatabase->setText(v.Database);
    edUser->setText(v.User);
    edPasswort->setText(v.Password);
    edDirHandbuch->setText(v.DirHandbuch);
    edDirLib->setText(v.DirLib);
    edDirProjekt->setText(v.DirProjekt);
    edDirGeraet->setText(v.DirGeraet);
    edDirDoku->setText(v.DirDoku);
    edDirVorlage->setText(v.DirVorlage);
    edDirBilder->setText(v.DirBilder);
    edDirTemp->setText(v.DirTemp);
    edDirKiCadSym->setText(v.KiCadSymbols);
    edDirKiCadFoot->setText(v.KiCadFootprints);
    SelectRadioItem(grpTAuswahl, v.Waehlart);
    edTPort->setText(v.TelPort);
    edTStart->setText(v.ATStart);
    edTDial->setText(v.DialPrefix);
    edTEXE->setText(v.TelEXE);
    edTExeParam->setText(v.TelEXEParam);
    edTablefile->setText(v.TableFile);
    chkTableSaveSort->setChecked(v.TableSaveSort);
    edStartCopy->setText(v.StartCopy);
    edStartRun->setText(v.StartRun);
    cboLogDatei->setCurrentIndex(v.LogInFile);
    chkVersionCheck->setChecked(v.VersionCheck);
    // Alone, a database made from here gets table mp3 when the collection is on.
    if (!paramsVisible_ && !AppContext().DB && !AppContext().MP3Enabled) AppContext().MP3Enabled = v.MP3;
    edLItem->setText(v.ComboItemHeight);
    edLFont->setText(v.FontHeight);
    // Reset first, so that without param rows the ISO level below comes from the ini key alone and
    // not from an earlier reading.
    isoRow_ = 0;
    if (paramsVisible_) ReadParams();
    {
        // The level is combined from the param row and the ini key; blocked, setting it does not
        // look like a choice made by the user.
        const QSignalBlocker block(cboISO9001);
        cboISO9001->setCurrentIndex(CombinedIsoLevel(isoRow_, v.IsoKeyExists, v.IsoKey));
    }
    // Called directly because setCurrentText sends no signal when the protocol stays the same. It
    // also has to follow the ISO level, which UpdateDatabaseButtons reads.
    cboProtocolChange();
}

// Puts the values of the pages over an ini parsed from text, not over an empty one, so entries
// without a field are still there when WriteKonfigIni runs. With params false the database is left
// alone; pgKonfigChange uses that to show the text without saving.
QString TfrmKonfig::WriteIni(const QString& text, bool params)
{
    TRACE(QStringLiteral("TfrmKonfig.WriteIni"));
    const auto ini = IniOnText(text);
    TKonfigIni v;
    v.Caption = edCaption->text();
    v.ScaleFormular = edScalForm->text();
    v.Language = grpLanguage->checkedId();
    v.Protocol = cboProtocol->currentText();
    v.HostName = edHost->text();
    v.Port = edPort->text();
    v.Database = edDatabase->text();
    v.User = edUser->text();
    v.Password = edPasswort->text();
    v.DirHandbuch = edDirHandbuch->text();
    v.DirLib = edDirLib->text();
    v.DirProjekt = edDirProjekt->text();
    v.DirGeraet = edDirGeraet->text();
    v.DirDoku = edDirDoku->text();
    v.DirVorlage = edDirVorlage->text();
    v.DirBilder = edDirBilder->text();
    v.DirTemp = edDirTemp->text();
    v.KiCadSymbols = edDirKiCadSym->text();
    v.KiCadFootprints = edDirKiCadFoot->text();
    // checkedId is -1 when no button is checked, which becomes 0 here; the log file choice below
    // is treated the same way.
    v.Waehlart = std::max(0, grpTAuswahl->checkedId());
    v.TelPort = edTPort->text();
    v.ATStart = edTStart->text();
    v.DialPrefix = edTDial->text();
    v.TelEXE = edTEXE->text();
    v.TelEXEParam = edTExeParam->text();
    v.TableFile = edTablefile->text();
    v.TableSaveSort = chkTableSaveSort->isChecked();
    v.StartCopy = edStartCopy->text();
    v.StartRun = edStartRun->text();
    v.LogInFile = std::max(0, cboLogDatei->currentIndex());
    v.VersionCheck = chkVersionCheck->isChecked();
    v.ComboItemHeight = edLItem->text();
    v.FontHeight = edLFont->text();
    // Without param rows -1 goes in place of an ISO level, so the level shown is not passed on as
    // if it could be stored.
    WriteKonfigIni(*ini, v, paramsVisible_ ? std::max(0, cboISO9001->currentIndex()) : -1);
    if (params && paramsVisible_) WriteParams();
    return KonfigIniText(*ini);
}

// Keeps the raw text and the fields in step. Leaving the text page reads an edited text into the
// fields; entering it writes the fields into the text. A host changed on the database page, for
// example, is in the text as soon as the user opens the INI tab.
void TfrmKonfig::pgKonfigChange(int index)
{
    QWidget* page = pgKonfig->widget(index);
    if (lastPage_ == tabFile && page != tabFile) {
        // RawText is evaluated before ReadIni changes edPasswort, so a masked password is still
        // replaced by the value that belongs to this text. An unedited text is not read, which
        // leaves the fields untouched.
        if (memINI->document()->isModified()) ReadIni(RawText());
        memINI->document()->setModified(false);
    }
    if (page == tabFile && lastPage_ != tabFile) {
        // Showing the text writes nothing: the param rows (and a key their
        // secrets would need) are written when the user saves.
        SetRawText(WriteIni(RawText(), false));
        // The modified flag then stands for edits made by the user since the page was opened.
        memINI->document()->setModified(false);
    }
    // Has to come after both tests above, which still need the page that was left.
    lastPage_ = page;
    lbMsgDB->clear();
}

// Saves in this order: param rows, the text with heading and key, the display, then the file. A
// failure on the file throws, and Saved stays as it was, so closing does not ask for a restart
// because of this attempt.
void TfrmKonfig::btnSaveClick()
{
    TRACE(QStringLiteral("TfrmKonfig.btnSaveClick"));
    lbMsgDB->clear();
    // On the raw page the text is saved exactly as edited, the other pages' param rows with it.
    const bool raw = pgKonfig->currentWidget() == tabFile;
    // On the other pages WriteIni writes the param rows itself; on the raw page it is not called,
    // so this line does it.
    if (raw && paramsVisible_) WriteParams();
    QString text = raw ? RawText() : WriteIni(RawText());
    // An empty text also gets the heading.
    if (!text.startsWith(QLatin1Char(';'))) text.prepend(QLatin1String(kHeading) + QLatin1Char('\n'));
    // The key of the protected secrets may have been made while the dialog was
    // open; the text read before must not drop it, or those values are lost.
    const QString keySection = QLatin1String(kSecretKeySection), keyName = QLatin1String(kSecretKeyName);
    // Comes after the param rows are written, since storing their secrets can need a new key. A
    // key present in the text has priority; the one on disk is taken over when the text has none.
    if (QFileInfo::exists(KonfigIniFileName) && !IniOnText(text)->ValueExists(keySection, keyName)) {
        const TMemIniFile onDisk(KonfigIniFileName);
        if (onDisk.ValueExists(keySection, keyName)) {
            auto merged = IniOnText(text);
            merged->WriteString(keySection, keyName, onDisk.ReadString(keySection, keyName));
            text = merged->GetStrings().join(QLatin1Char('\n'));
        }
    }
    // Read before SetRawText, which clears the flag.
    const bool modified = memINI->document()->isModified();
    SetRawText(text);
    // On the raw page the flag stays set after saving: the other pages have not seen the edited
    // text yet, and pgKonfigChange reads it into them only when the flag is set.
    memINI->document()->setModified(pgKonfig->currentWidget() == tabFile && modified);

    const QString fileName = KonfigIniFileName;
    if (QFileInfo::exists(fileName) && !IniFileWritable(fileName))
        throw Exception(QStringLiteral("Unable to write file \"%1\": the file is read-only").arg(fileName));
    // Writes to a temporary file that replaces the ini in commit, so a write that breaks off
    // leaves the old file complete.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Unable to create file \"%1\": %2").arg(fileName, f.errorString()));
    // A file that holds the database password is readable by its owner only.
    if (!IniOnText(text)->ReadString(QStringLiteral("DB"), QStringLiteral("Password")).trimmed().isEmpty() ||
        IniOnText(text)->ValueExists(keySection, keyName))
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // UTF-8 with a byte order mark in front.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // After cancelWriting commit returns false, so a short write ends in the same exception as a
    // failed commit.
    if (f.write(bytes) != bytes.size()) f.cancelWriting();
    if (!f.commit())
        throw Exception(QStringLiteral("Unable to write file \"%1\": %2").arg(fileName, f.errorString()));
    // Reached after a successful commit; FormClose asks for it.
    Saved = true;
}

void TfrmKonfig::btnCloseClick() { CloseForm(); }

// Escape ends up here in a Qt dialog; it takes the same way as the close button, including the
// restart message.
void TfrmKonfig::reject() { CloseForm(); }

// The message box in FormClose runs its own event loop, so a second close request can arrive while
// it is open; closing_ turns that one away. The flag is reset by a destructor, so an exception
// does not leave the dialog impossible to close.
void TfrmKonfig::CloseForm()
{
    if (closing_) return;
    closing_ = true;
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{closing_};
    const TModalResult result = FormClose();
    // The result is set before hiding, so that the caller of ShowModal gets the user's answer.
    SetModalResult(result);
    if (isVisible()) hide();
}

// mrClose from the message makes TSettingsPage close the main window; mrOk and mrIgnore let the
// program go on.
TModalResult TfrmKonfig::FormClose()
{
    if (Saved && !Standalone) return MessageDlg(Caption(), LangConstText(61), mtInformation, mbOK | mbClose);
    return mrIgnore;
}

// ---- Database page -------------------------------------------------------------

void TfrmKonfig::cboProtocolChange()
{
    const QString protocol = cboProtocol->currentText().trimmed();
    // With SQLite the database field names a file, so host, port, user and password have no use
    // and are disabled. Their texts stay and are written to the ini as before.
    const bool sqlite = IsSqliteProtocol(protocol);
    for (QWidget* w : {static_cast<QWidget*>(edHost), static_cast<QWidget*>(edPort), static_cast<QWidget*>(edUser),
                       static_cast<QWidget*>(edPasswort)})
        w->setEnabled(!sqlite);
    UpdateDatabaseButtons();
    lbMsgDB->clear();
    const QString hint = UsualPort(ListKind(protocol));
    edPort->setToolTip(hint);
    // Fills an empty field only. A port already there stays when the protocol changes, even if it
    // suited the previous one; the tooltip then shows the usual port of the new one.
    if (!hint.isEmpty() && edPort->text().isEmpty()) edPort->setText(hint);
}

// Shows the buttons that fit the protocol. Reads the ISO level from its combo box, so it has to
// run again after that has changed.
void TfrmKonfig::UpdateDatabaseButtons()
{
    const QString protocol = cboProtocol->currentText().trimmed();
    const int kind = ListKind(protocol);
    // The kinds for which spDatabaseOpenClick can list databases; kind 2 is not among them.
    const bool server = kind == 1 || (kind >= 3 && kind <= 7);
    // An ISO-conform installation on its database offers no switch to another server database.
    const bool isoLocked = paramsVisible_ && cboISO9001->currentIndex() > 0;
    spDatabaseOpen->setVisible(IsSqliteProtocol(protocol) || (server && !isoLocked));
    // A protocol text of its own ("firebird;2;...") names its kind: the creation
    // makes its tables as for a listed server.
    const int createKind = kind >= 0 ? kind : CheckProtocoll(protocol, nullptr);
    // The same range, 1 to 7, is checked again in btnErzeugeDBClick. For kind 0, a plain file, the
    // button is hidden.
    btnErzeugeDB->setVisible(createKind >= 1 && createKind <= 7);
}

// Any change in one of the five fields clears the message and the marks of all of them; an empty
// palette lets an edit fall back to its inherited colours. It also runs for setText from code, so
// a mark or message has to be set after the text.
void TfrmKonfig::edDatabaseChange()
{
    lbMsgDB->clear();
    for (QLineEdit* e : {edHost, edPort, edDatabase, edUser, edPasswort}) e->setPalette(QPalette());
}

void TfrmKonfig::MarkInvalid(QLineEdit* edit)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, ToQColor(kInvalidColor));
    edit->setPalette(p);
    // The focus moves to the field only if the user can actually type there.
    if (edit->isEnabled() && edit->isVisible()) edit->setFocus();
}

// clBtnFace stands for a lamp that is off and takes the dialog's own button colour. The lamp is
// repainted at once because connecting blocks the event loop that would otherwise draw it.
void TfrmKonfig::SetLamp(TColor color)
{
    lamp_ = color;
    QPalette p = shTest->palette();
    p.setColor(QPalette::Window, color == clBtnFace ? palette().color(QPalette::Button) : ToQColor(color));
    shTest->setPalette(p);
    shTest->repaint();
}

void TfrmKonfig::dbTestBeforeConnect(TZConnection* connection)
{
    // The Qt drivers choose their client library themselves; the host default
    // and the debug log line are the same as for the main connection.
    DBBeforeConnect(connection);
}

// Copies the fields of the database page into dbTest and returns the database kind. It does not
// connect, so callers can still change the database name before they do.
int TfrmKonfig::PrepareTestConnection()
{
    const int kind = CheckProtocoll(cboProtocol->currentText().trimmed(), dbTest.get());
    dbTest->HostName = edHost->text();
    bool ok = false;
    const int port = edPort->text().toInt(&ok);
    // An empty text or a number too large for int gives port 0.
    dbTest->Port = ok ? port : 0;
    dbTest->Database = edDatabase->text();
    dbTest->User = edUser->text();
    dbTest->Password = edPasswort->text();
    return kind;
}

// For a file database this opens a file dialog; for the server kinds it lists the databases in a
// menu, and choosing one puts its name into the field. Cancelling, or closing the menu, changes
// nothing.
void TfrmKonfig::spDatabaseOpenClick()
{
    TRACE(QStringLiteral("TfrmKonfig.spDatabaseOpenClick"));
    const int kind = CheckProtocoll(cboProtocol->currentText().trimmed(), dbTest.get());
    if (kind == 0) {
        lbMsgDB->clear();
        QString file = edDatabase->text();
        const QString dir = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
        if (SelectFile(TFileMode::Open, QStringLiteral("Datenbankdatei öffnen"), QStringLiteral("Database (*.sq3)|*.sq3"),
                       file, dir, QStringLiteral(".sq3")))
            edDatabase->setText(file);
        return;
    }
    if (kind != 1 && (kind < 3 || kind > 7)) return;
    // Removes the names of the previous call, which may come from another server.
    pop->clear();
    TWaitCursor wait;
    try {
        PrepareTestConnection();
        // Connects to a database the server itself brings along, so the list also works while the
        // field is empty or names one that does not exist: kind 1 uses information_schema, kind 3
        // postgres, kinds 4 to 7 master.
        dbTest->Database = kind == 1 ? QStringLiteral("information_schema")
                         : kind == 3 ? QStringLiteral("postgres")
                                     : QStringLiteral("master");
        dbTest->Connect();
        TZReadOnlyQuery q;
        q.Connection = dbTest.get();
        // The PostgreSQL and SQL Server statements leave out the system databases; SHOW DATABASES
        // returns whatever the account may see.
        q.SQL.SetText(kind == 1   ? QStringLiteral("SHOW DATABASES")
                      : kind == 3 ? QStringLiteral("SELECT datname FROM pg_database WHERE datistemplate = false AND datname<>'postgres'")
                                  : QStringLiteral("SELECT name FROM sys.databases WHERE NOT(name IN ('master', 'tempdb', 'model', 'msdb'))"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QString name = q.Fields(0)->AsString();
            QAction* item = pop->addAction(name);
            // The name is captured by value, because the query is closed long before the user
            // picks an entry.
            connect(item, &QAction::triggered, this, [this, name] { edDatabase->setText(name); });
        }
        q.Close();
        dbTest->Disconnect();
    } catch (...) {
        // No list: the user sees the missing menu, the test button tells why.
        dbTest->Disconnect();
        return;
    }
    // An empty result shows no menu.
    if (!pop->isEmpty()) pop->popup(spDatabaseOpen->mapToGlobal(QPoint(0, spDatabaseOpen->height())));
}

// The lamp follows the progress: aqua while trying, red when the connection failed, yellow when it
// stands but the query on param failed, lime when the query ran. The message texts are set before
// each step, so the last one stays when the step throws.
void TfrmKonfig::btnTestDBClick()
{
    TRACE(QStringLiteral("TfrmKonfig.btnTestDBClick"));
    QString database = edDatabase->text().trimmed();
    // Written back trimmed, so the ini later gets the name that was tested.
    if (database != edDatabase->text()) edDatabase->setText(database);
    // The file has to exist before connecting, because SQLite normally creates a missing database
    // file on opening and the test would then succeed on an empty one.
    if (IsSqliteProtocol(cboProtocol->currentText().trimmed())) {
        // A name typed in other case than the file on disk; the folder stays as typed.
        const QFileInfo typed(database);
        // For "/data/Vanto.SQ3" this gives "/data/vanto.sq3". It is tried only when the typed name
        // is not found.
        const QString lower = database.isEmpty() ? QString() : typed.path() + QLatin1Char('/') + typed.fileName().toLower();
        if (!IsIniFile(database) && IsIniFile(lower)) {
            database = lower;
            edDatabase->setText(database);
        }
        if (database.isEmpty() || !IsIniFile(database)) {
            MarkInvalid(edDatabase);
            return;
        }
    } else if (database.isEmpty()) {
        MarkInvalid(edDatabase);
        return;
    }
    lbMsgDB->clear();
    // Comes after the checks of the name, so a field marked invalid leaves the lamp at its former
    // colour.
    SetLamp(clAqua);
    repaint();
    TWaitCursor wait;
    bool connected = false;
    try {
        dbTest->Disconnect();
        PrepareTestConnection();
        lbMsgDB->setText(QStringLiteral("Connecting..."));
        dbTest->Connect();
        // Lets the catch block tell a failed connection from a failed query: only the first turns
        // the lamp red.
        connected = true;
        SetLamp(clYellow);
        // Stays visible when the query below throws, for instance because the database has no
        // table param.
        lbMsgDB->setText(QStringLiteral("DB-Connection IO, no tables!"));
        TZReadOnlyQuery q;
        q.Connection = dbTest.get();
        q.SQL.SetText(QStringLiteral("SELECT ID, ParNr, ValText FROM param WHERE ParNr=1"));
        q.Open();
        lbMsgDB->setText(q.IsEmpty() ? QStringLiteral("DB-Version: ERROR!")
                                     : QStringLiteral("DB-Version: ") + q.FieldByName(QStringLiteral("ValText"))->AsString());
        q.Close();
        dbTest->Disconnect();
        SetLamp(clLime);
    } catch (...) {
        // The lamp and the message line tell how far the test came.
        dbTest->Disconnect();
        if (!connected) {
            SetLamp(clRed);
            lbMsgDB->setText(QStringLiteral("Connecting failed!"));
        }
    }
}

// ---- Maintenance menu ----------------------------------------------------------

void TfrmKonfig::spDatabaseFctClick()
{
    // The right-click filter calls this directly and not through the clicked signal, so the
    // enabled state is tested here. The main connection may also have been closed since the dialog
    // was opened.
    if (!MainConnectionOpen() || !spDatabaseFct->isEnabled()) return;
    popDBFct->popup(spDatabaseFct->mapToGlobal(QPoint(0, spDatabaseFct->height())));
}

// Judges by the protocol now on the page, which may differ from the one saved: the SQL Server
// field check shows for its kinds, the phpMyAdmin designer for kind 1.
void TfrmKonfig::popDBFctPopup()
{
    dbTest->Disconnect();
    const int kind = CheckProtocoll(cboProtocol->currentText().trimmed(), dbTest.get());
    mnMsSQLFeld->setVisible(IsMsSQLKind(kind));
    mnMyDesigner->setVisible(kind == 1);
}

// The shared frame of the two checks: ask, connect with the page's fields, run the check, log and
// show the outcome. check returns true when nothing had to be changed; otherwise failText tells
// what was done. An exception from Connect ends it before the check starts.
void TfrmKonfig::RunCheck(QAction* item, int questionText, const QString& logName, const QString& failText,
                          const std::function<bool(int kind)>& check)
{
    if (!AppContext().DB) return;
    if (MessageDlg(item->text(), LangConstText(questionText), mtConfirmation, mbYesNo) != mrYes) return;
    lbMsgDB->clear();
    // Commands of this menu leave dbTest open when they end, so each one first drops the
    // connection of the one before.
    dbTest->Disconnect();
    const int kind = PrepareTestConnection();
    dbTest->Connect();
    ErrMsgLog(QStringLiteral("----"));
    const bool ok = check(kind);
    ErrMsgLog(QStringLiteral(" Check ") + logName + QStringLiteral(" -> ") + (ok ? QStringLiteral("IO") : failText));
    lbMsgDB->setText(ok ? QStringLiteral("IO") : failText);
}

void TfrmKonfig::mnCheckClick()
{
    TRACE(QStringLiteral("TfrmKonfig.mnCheckClick"));
    // The dialog's connection is opened as a check of the page's fields; the
    // repair itself works on the main connection.
    RunCheck(mnCheck, 153, QStringLiteral("integrity"), QStringLiteral("Errors are fixed, please close and reopen Vanto"),
             [](int kind) {
                 auto q = CreateQuery(AppContext().DB);
                 return CheckIntegrity(*q, kind);
             });
}

// Like the integrity check, this works on the main connection, after dbTest has proved the page's
// fields.
void TfrmKonfig::mnCheckFotoClick()
{
    TRACE(QStringLiteral("TfrmKonfig.mnCheckFotoClick"));
    RunCheck(mnCheckFoto, 161, QStringLiteral("fotos"), QStringLiteral("some not used fotos are deleted."), [](int kind) {
        auto q = CreateQuery(AppContext().DB);
        return CheckFotos(*q, kind);
    });
}

void TfrmKonfig::mnMsSQLFeldClick()
{
    TRACE(QStringLiteral("TfrmKonfig.mnMsSQLFeldClick"));
    lbMsgDB->clear();
    dbTest->Disconnect();
    const int kind = PrepareTestConnection();
    dbTest->Connect();
    // Unlike the two checks above, this works on dbTest itself, so on the database named on the
    // page, and asks no question first.
    auto q = CreateQuery(dbTest.get());
    CheckMsSQLFields(*q, kind);
}

// ---- New server database ----------------------------------------------------------

void TfrmKonfig::btnErzeugeDBClick()
{
    TRACE(QStringLiteral("TfrmKonfig.btnErzeugeDBClick"));
    lbMsgDB->clear();
    dbTest->Disconnect();
    const int kind = CheckProtocoll(cboProtocol->currentText().trimmed(), dbTest.get());
    // CheckProtocoll has already been given dbTest; any other kind ends here without a message,
    // matching the hidden button.
    if (kind < 1 || kind > 7) return;
    const QString name = edDatabase->text().trimmed().toLower();
    // Setting the text clears colour and message through edDatabaseChange, so the checks that mark
    // the field follow it. " Vanto_Neu" becomes "vanto_neu".
    edDatabase->setText(name);
    if (name.isEmpty()) {
        MarkInvalid(edDatabase);
        return;
    }
    // The name reaches CREATE DATABASE as text: letters, digits and "_" only.
    if (!IsNewDatabaseName(name)) {
        MarkInvalid(edDatabase);
        lbMsgDB->setText(QStringLiteral("Ungültiger Datenbankname: nur Buchstaben, Ziffern und _"));
        return;
    }
    TWaitCursor wait;
    PrepareTestConnection();
    // The new database does not exist yet, so the connection goes to the server without naming
    // one.
    dbTest->Database.clear();
    lbMsgDB->setText(QStringLiteral("Connecting..."));
    repaint();
    // Starts as a failure, so success is reported only when CreateServerDatabase says so.
    TCreateDatabase result = TCreateDatabase::CreateFailed;
    try {
        // The callback tells when the long part starts and ends, and the timer runs between the
        // two. If the error text of tmr1Timer appears too early, the final message below replaces
        // it.
        result = CreateServerDatabase(*dbTest, kind, name, [this](bool running) {
            if (running) {
                lbMsgDB->clear();
                tmr1->start();
            } else {
                tmr1->stop();
            }
        });
    } catch (...) {
        // Takes down the connection and the "Connecting..." text, then passes the exception on to
        // the guard around the slot.
        dbTest->Disconnect();
        lbMsgDB->clear();
        throw;
    }
    lbMsgDB->setText(result == TCreateDatabase::Created ? QStringLiteral("Database and tables are\nsuccessfully created.")
                                                        : QStringLiteral("ERROR!"));
}

// A QTimer repeats by default; stopping it here makes it fire once per start.
void TfrmKonfig::tmr1Timer()
{
    tmr1->stop();
    lbMsgDB->setText(QStringLiteral("ERROR!"));
}

void TfrmKonfig::mnForeignKeyClick()
{
    TRACE(QStringLiteral("TfrmKonfig.mnForeignKeyClick"));
    lbMsgDB->clear();
    dbTest->Disconnect();
    const int kind = PrepareTestConnection();
    dbTest->Connect();
    ErrMsgLog(QStringLiteral("----"));
    // The keys are created through dbTest, in the database named on the page, which need not be
    // the one the program has open.
    auto q = CreateQuery(dbTest.get());
    CreateAllForeignKeys(*q, kind);
}

void TfrmKonfig::mnVaccuumDBClick()
{
    TRACE(QStringLiteral("TfrmKonfig.mnVaccuumDBClick"));
    if (MessageDlg(mnVaccuumDB->text(), LangConstText(162), mtConfirmation, mbYesNo) != mrYes) return;
    lbMsgDB->clear();
    dbTest->Disconnect();
    const int kind = PrepareTestConnection();
    dbTest->Connect();
    ErrMsgLog(QStringLiteral("----"));
    ErrMsgLog(QStringLiteral(" Vacuum DB Start"));
    {
        // The inner block ends the query before the finish line is logged. Like the foreign keys,
        // this works on the database named on the page.
        auto q = CreateQuery(dbTest.get());
        VaccumDB(*q, kind);
    }
    ErrMsgLog(QStringLiteral(" Vacuum DB Finish."));
}

void TfrmKonfig::mnMyDesignerClick()
{
    TRACE(QStringLiteral("TfrmKonfig.mnMyDesignerClick"));
    dbTest->Disconnect();
    const int kind = CheckProtocoll(cboProtocol->currentText().trimmed(), dbTest.get());
    // The menu hides this command for other kinds; the test repeats that before the name is
    // changed.
    if (kind != 1) return;
    // As in btnErzeugeDBClick, the name is trimmed and put in lower case in the field itself, so
    // PrepareTestConnection picks up the changed text.
    edDatabase->setText(edDatabase->text().trimmed().toLower());
    if (edDatabase->text().isEmpty()) {
        MarkInvalid(edDatabase);
        return;
    }
    TWaitCursor wait;
    ErrMsgLog(QStringLiteral("----"));
    // Logged as host and database joined by a dot, such as "localhost.vanto".
    ErrMsgLog(QStringLiteral("Create phpMyAdmin table design: ") + edHost->text() + QLatin1Char('.') + edDatabase->text());
    PrepareTestConnection();
    auto q = CreateQuery(dbTest.get());
    CreateMyDesigner(*q, kind);
}
