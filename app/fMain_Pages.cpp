// The page structure of the main window, the status bar and the log page.
#include "app/fMain.h"

#include "app/Globals.h"
#include "settings/SettingsPage.h"
#include "online/fHilfe.h"
#include "common/HelpContext.h"
#include "common/uErrMessages_LogSink.h"
#include "platform/forms/Application.h"

#include <QCheckBox>
#include <QFont>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a tab widget that fills its parent without margins. The parent must not have a layout yet,
// since Qt refuses a second one. With a null parent the widget gets neither an owner nor a layout.
QTabWidget* NewPageControl(QWidget* parent, const char* name)
{
    auto* pg = new QTabWidget(parent);
    pg->setObjectName(QLatin1String(name));
    if (parent) {
        auto* lay = new QVBoxLayout(parent);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(pg);
    }
    return pg;
}

// The object name is the handle that counts: AddTabs drops the returned page and BuildPages later
// asks Tab() for it by that name, so a new page needs a name of its own.
QWidget* NewTab(QTabWidget* pg, const char* name, const QString& caption)
{
    auto* w = new QWidget(pg);
    w->setObjectName(QLatin1String(name));
    pg->addTab(w, caption);
    return w;
}

struct TabDef {
    const char* name;
    const char* caption;
};

void AddTabs(QTabWidget* pg, std::initializer_list<TabDef> tabs)
{
    // Captions hold umlauts, as in "Gehäuse", and are read as UTF-8; the names go through
    // QLatin1String and must therefore stay plain ASCII.
    for (const TabDef& t : tabs) NewTab(pg, t.name, QString::fromUtf8(t.caption));
}

}  // namespace

// Works from the outside in, as a page must exist before a tab widget can be put on it: pgProjMain
// brings tabPProjekt, pgProjekt on that brings tabPKost, and pgPKost sits on that. The signals are
// connected at the end, because adding the first page to a QTabWidget already emits
// currentChanged.
void TfrmMain::BuildPages()
{
    pgMain = new QTabWidget(this);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    setCentralWidget(pgMain);
    AddTabs(pgMain, {{"tabBauteil", "Bauteil - F2"},
                     {"tabProjekt", "Projekt - F3"},
                     {"tabBestell", "Bestellung - F4"},
                     {"tabSuche", "Suche - F5"},
                     {"tabCase", "Gehäuse - F6"},
                     {"tabKiste", "Kiste - F7"},
                     {"tabTyp", "Typ - F8"},
                     {"tabAdr", "Adresse - F9"},
                     {"tabExtras", "Extras - F10"}});

    pgBauteil = NewPageControl(Tab(QStringLiteral("tabBauteil")), "pgBauteil");
    AddTabs(pgBauteil, {{"tabBBauteil", "Bauteil"},
                        {"tabBGehause", "Varianten"},
                        {"tabBKiste", "Kiste/Lager"},
                        {"tabBLief", "Lieferanten"},
                        {"tabBBestell", "Bestellungen"},
                        {"tabBProjekt", "Projekte"},
                        {"tabBBeweg", "Bewegungen"}});

    pgProjMain = NewPageControl(Tab(QStringLiteral("tabProjekt")), "pgProjMain");
    AddTabs(pgProjMain, {{"tabPProjekt", "Projekte"},
                         {"tabPGeraet", "Geräte"},
                         {"tabPEinzelgeraet", "Einzelgeräte"},
                         {"tabPDoku", "Dokumentation"}});
    pgProjekt = NewPageControl(Tab(QStringLiteral("tabPProjekt")), "pgProjekt");
    AddTabs(pgProjekt, {{"tabPUebers", "Übersicht"},
                        {"tabPPos", "Positionen"},
                        {"tabPHistorie", "Historie"},
                        {"tabPPDoku", "Dokumentation"},
                        {"tabPVersion", "Version"},
                        {"tabPKost", "Kostenvoranschlag"},
                        {"tabPBestell", "Bestellungen"}});
    pgPKost = NewPageControl(Tab(QStringLiteral("tabPKost")), "pgPKost");
    AddTabs(pgPKost, {{"tabPKUeb", "Übersicht"}, {"tabPKPos", "Positionen"}});
    pgGeraet = NewPageControl(Tab(QStringLiteral("tabPGeraet")), "pgGeraet");
    AddTabs(pgGeraet, {{"tabPGUebers", "Übersicht"},
                       {"tabPGPos", "Positionen"},
                       {"tabPGHistorie", "Historie"},
                       {"tabPGDoku", "Dokumentation"},
                       {"tabPGVersion", "Version"},
                       {"tabPGKost", "Kostenvoranschlag"},
                       {"tabPGBestell", "Bestellungen"}});
    pgGeraetPos = NewPageControl(Tab(QStringLiteral("tabPGPos")), "pgGeraetPos");
    AddTabs(pgGeraetPos, {{"tabPGPPos", "Bauteile und Projekte"}, {"tabPGPPPos", "Projektpositionen"}});
    pgPGKost = NewPageControl(Tab(QStringLiteral("tabPGKost")), "pgPGKost");
    AddTabs(pgPGKost, {{"tabPGKUeb", "Übersicht"}, {"tabPGKPos", "Positionen"}});
    pgProjektEinzel = NewPageControl(Tab(QStringLiteral("tabPEinzelgeraet")), "pgProjektEinzel");
    AddTabs(pgProjektEinzel, {{"tabPEUebers", "Übersicht"}, {"tabPEHistorie", "Historie"}});

    pgAdr = NewPageControl(Tab(QStringLiteral("tabAdr")), "pgAdr");
    AddTabs(pgAdr, {{"tabAdrUeb", "Adressen"}, {"tabAdrKontakt", "Kontakte"}});

    pgExtra = NewPageControl(Tab(QStringLiteral("tabExtras")), "pgExtra");
    AddTabs(pgExtra, {{"tabExtraCalc", "Rechner"},
                      {"tabExtraHistorie", "Historie"},
                      {"tabExtraWissen", "Wissen"},
                      {"tabExtraTermin", "Termine"},
                      {"tabExtraTerminal", "Terminal"},
                      {"tabExtraLog", "Log"},
                      {"tabExtraDatabase", "Datenbank"},
                      {"tabExtraInfo", "Info"},
                      {"tabExtraMP3", "MP3"}});
    // Hiding keeps the page in the tab widget with its index, so it can still be found by name.
    pgExtra->setTabVisible(pgExtra->indexOf(Tab(QStringLiteral("tabExtraMP3"))), false);

    // The help page of each tab (F1, "Hilfe - F1"); a sub page without its own
    // page takes its tab's: the walk from the focused control goes up to it.
    static const std::pair<const char*, int> helpPages[] = {
        {"tabBauteil", 100}, {"tabSuche", 100},   {"tabCase", 100},          {"tabTyp", 100},
        {"tabBKiste", 200},  {"tabKiste", 200},   {"tabBestell", 300},       {"tabProjekt", 400},
        {"tabPVersion", 2040}, {"tabPGVersion", 2040}, {"tabAdr", 1},        {"tabExtras", 1},
        {"tabExtraDatabase", 3}, {"tabExtraInfo", 4}};
    // Names that match no tab are skipped. tabBKiste has its own 200 although tabBauteil around it
    // has 100; tabBLief has no entry and so gets no context of its own.
    for (const auto& [tab, context] : helpPages)
        if (QWidget* sheet = Tab(QLatin1String(tab))) SetHelpContext(sheet, context);

    // Page changes: record the path shown before, then open the new page's data.
    for (QTabWidget* pg : {pgMain, pgBauteil, pgExtra, pgProjMain, pgGeraet, pgPGKost, pgProjekt, pgPKost}) {
        // currentChanged reports just the new index, so the last one is remembered on the widget
        // itself. Going from page 0 to page 3 reads 0 as the page before and stores 3 for the next
        // change.
        pg->setProperty("vantoLastIndex", pg->currentIndex());
        connect(pg, &QTabWidget::currentChanged, this, [this, pg](int index) {
            const int before = pg->property("vantoLastIndex").toInt();
            pg->setProperty("vantoLastIndex", index);
            // While pgMainTag() is not 0 no path is recorded, but the index above is still
            // updated, so the next recorded change starts from the right page.
            if (pgMainTag() == 0) RecordTabPath(pg, before);
        });
    }
    // Connected after the loop above: Qt calls slots in the order of their connection, so the old
    // path is recorded before the change handler of the new page runs.
    connect(pgMain, &QTabWidget::currentChanged, this, [this](int) { CallGuarded([this] { pgMainChange(); }); });
    connect(pgExtra, &QTabWidget::currentChanged, this, [this](int) { CallGuarded([this] { pgExtraChange(); }); });
}

void TfrmMain::BuildStatusBar()
{
    stBar = new QStatusBar(this);
    stBar->setObjectName(QStringLiteral("stBar"));
    stBar->setSizeGripEnabled(true);
    stBarPanel0 = new QLabel(QStringLiteral("RW"), stBar);
    stBarPanel0->setObjectName(QStringLiteral("stBarPanel0"));
    stBarPanel0->setAlignment(Qt::AlignCenter);
    stBarPanel0->setMinimumWidth(50);
    stBarPanel1 = new QLabel(QStringLiteral("..."), stBar);
    stBarPanel1->setObjectName(QStringLiteral("stBarPanel1"));
    stBarPanel1->setMinimumWidth(50);
    stBar->addWidget(stBarPanel0);
    // Stretch 1 gives the text panel the width that the first panel leaves over.
    stBar->addWidget(stBarPanel1, 1);
    // Mouse events go to the label under the pointer first, so the window's filter has to sit on
    // both labels as well as on the bar.
    stBar->installEventFilter(this);
    stBarPanel0->installEventFilter(this);
    stBarPanel1->installEventFilter(this);
    setStatusBar(stBar);
}

void TfrmMain::BuildLogPage()
{
    QWidget* tab = Tab(QStringLiteral("tabExtraLog"));
    auto* lay = new QVBoxLayout(tab);
    auto* top = new QHBoxLayout;
    spDebugClear = new QToolButton(tab);
    spDebugClear->setObjectName(QStringLiteral("spDebugClear"));
    spDebugClear->setText(QStringLiteral("Löschen"));
    chkDebugPause = new QCheckBox(QStringLiteral("Pause"), tab);
    chkDebugPause->setObjectName(QStringLiteral("chkDebugPause"));
    btnKonfig = new QToolButton(tab);
    btnKonfig->setObjectName(QStringLiteral("btnKonfig"));
    btnKonfig->setText(QStringLiteral("Einstellungen"));
    top->addWidget(spDebugClear);
    top->addWidget(chkDebugPause);
    top->addStretch(1);
    top->addWidget(btnKonfig);
    // The row must be the first item of the page layout, because SetupDebugList looks for it at
    // index 0 to insert its extra button.
    lay->addLayout(top);
    lstDebug = new QListView(tab);
    lstDebug->setObjectName(QStringLiteral("lstDebug"));
    // Fixed pitch: the columns of the log lines stand under each other.
    QFont logFont(QStringLiteral("Courier New"));
    // If Courier New is not installed, the hint makes Qt look for another monospaced font.
    logFont.setStyleHint(QFont::Monospace);
    logFont.setFixedPitch(true);
    logFont.setPixelSize(12);
    lstDebug->setFont(logFont);
    lay->addWidget(lstDebug, 1);
    // LogSink is looked up at the click and not when connecting, so the button also serves a sink
    // made later and does nothing while there is none.
    connect(spDebugClear, &QToolButton::clicked, this, [this] {
        if (LogSink) LogSink->Model()->Clear();
    });
    connect(chkDebugPause, &QCheckBox::toggled, this, [this](bool on) {
        if (LogSink) LogSink->SetPaused(on);
    });
    connect(btnKonfig, &QToolButton::clicked, this, [this] { CallGuarded([this] { SettingsPage->btnKonfigClick(); }); });
    // Comes last, since it needs the button row, the clear button, the check box and the list; it
    // also replaces the caption "Pause" set above.
    SetupDebugList();
}

void TfrmMain::BuildInfoPage()
{
    QWidget* tab = Tab(QStringLiteral("tabExtraInfo"));
    auto* lay = new QVBoxLayout(tab);
    auto* title = new QLabel(QStringLiteral("Vanto V") + QLatin1String(kVantoVersionText), tab);
    title->setObjectName(QStringLiteral("lbDInfoVersion"));
    lay->addWidget(title);
    lbDInfoTranslatedBy = new QLabel(tab);
    lbDInfoTranslatedBy->setObjectName(QStringLiteral("lbDInfoTranslatedBy"));
    lay->addWidget(lbDInfoTranslatedBy);
    // Both columns exist from the start, because the resize mode below can be set just for a
    // section that is there; the table begins without rows.
    grdInfoStat = new QTableWidget(0, 2, tab);
    grdInfoStat->setObjectName(QStringLiteral("grdInfoStat"));
    grdInfoStat->horizontalHeader()->hide();
    grdInfoStat->verticalHeader()->hide();
    // The second column takes the remaining width, while the first follows the length of its
    // captions.
    grdInfoStat->horizontalHeader()->setStretchLastSection(true);
    // Captions whole on one line ("Lagerwert (Menge*EPreis):"), whatever their length.
    grdInfoStat->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grdInfoStat->setWordWrap(false);
    grdInfoStat->setTextElideMode(Qt::ElideNone);
    grdInfoStat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(grdInfoStat, 1);
    btnHelp = new QPushButton(QStringLiteral("Hilfe - F1"), tab);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    // Stays disabled until FindHelpFile has found a help file or an open help archive.
    btnHelp->setEnabled(false);
    lay->addWidget(btnHelp, 0, Qt::AlignLeft);
    connect(btnHelp, &QPushButton::clicked, this, [] { CallGuarded([] { btnHelpClick(); }); });
}
