/*
 * Runs the document register: an editable query over doku feeds the grid, the detail panel and the
 * picture strip, and a read-only query lists who uses the current document. Build and BindEvents
 * run before the first open, which waits until the tab is shown. DoOpenDoku turns the view buttons
 * and the status menu into the list's SQL, while the topic filter sifts the loaded rows.
 * DataChange then sets what may be edited for the current row. The version menu at the end takes
 * its dataset and table as arguments, so it is not tied to this page.
 */
#include "documents/DokuRegisterPage.h"
#include "print/templates/PrintButton.h"

#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/GridDraw.h"
#include "common/GridEditors.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/Navigate.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "documents/DocsWidgets.h"
#include "documents/OwnerDokuPage.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "documents/fVersNew.h"
#include "documents/uDoku.h"
#include "documents/uDokuVersion.h"
#include "documents/uDownload.h"
#include "documents/uHandbuch.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "stock/fBauteil.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace docsui;

namespace {
// Returned by reference, so the constructor can store the page here and the destructor can clear
// it.
TDokuRegisterPage*& Instance()
{
    static TDokuRegisterPage* p = nullptr;
    return p;
}

void SetFieldRO(TField* f, bool ro)
{
    if (f) f->SetReadOnly(ro);
}

}  // namespace

// Null before a page is constructed and after it is destroyed, so the result needs a test.
TDokuRegisterPage* DokuRegisterPageOf() { return Instance(); }

TDokuRegisterPage::TDokuRegisterPage(QWidget* tabPDoku_, QObject* parent) : QObject(parent), tabPDoku(tabPDoku_)
{
    setObjectName(QStringLiteral("DocsPage"));
    Instance() = this;
    // Comes before the test of tabPDoku, so the project and device sheets are built even when
    // there is no register tab.
    BuildOwnerDokuSheets(this, ProjectDoku, DeviceDoku);
    if (!tabPDoku) return;
    qDoku = new TZQuery(QStringLiteral("qDoku"));
    qDoku->Connection = AppContext().DB;
    qDoku->SQL.SetText(QStringLiteral("SELECT * FROM doku"));
    dsDoku = new TDataSource(qDoku, QStringLiteral("dsDoku"));
    qDokuB = new TZReadOnlyQuery(QStringLiteral("qDokuB"));
    qDokuB->Connection = AppContext().DB;
    qDokuB->BeforeOpen = qryBeforeOpen;
    dsDokuB = new TDataSource(qDokuB, QStringLiteral("dsDokuB"));
    AppContext().RegisterQuery(qDoku);
    AppContext().RegisterQuery(qDokuB);
    // Jumps to a document by ID from elsewhere end in GotoDoku; its false reports that the
    // document could not be shown.
    Navigator().Register(TNavTarget::Document, this, [this](const TNavKey& k) { return GotoDoku(k.id); });
    Build();
    BindEvents();
    DocsContext().DownloadManual = [](TField* f, const QString& link) { DownloadManualPdf(f, link); };
    DownloadHooks().Status = [](const QString& t) {
        AppContext().SetStatusText(t);
    };
    // Qt keeps override cursors on a stack, so each call with true needs exactly one later call
    // with false, or the wait cursor stays.
    DownloadHooks().Busy = [](bool busy) {
        if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
    };
    // Shown is reached from here and from the tab control's signal below. Both may fire for one
    // switch; the second call finds the query open and does nothing.
    AppContext().AddPageShown(QStringLiteral("tabPDoku"), [this] { Shown(); });
    if (QTabWidget* pgProjMain = MainPageControl(QStringLiteral("pgProjMain")))
        connect(pgProjMain, &QTabWidget::currentChanged, this, [this, pgProjMain](int) {
            if (pgProjMain->currentWidget() == tabPDoku) CallGuarded([this] { Shown(); });
        });
}

// Takes the page apart in a fixed order: stop a running download, unhook the events, unregister
// the queries, then delete the data sources before the queries they point to.
TDokuRegisterPage::~TDokuRegisterPage()
{
    // A page created later may have put itself here already; its pointer must stay.
    if (Instance() == this) Instance() = nullptr;
    CancelDownload();
    if (!qDoku) return;
    // The widgets are gone by now (the window deletes them first); the datasets go last.
    for (TZAbstractQuery* q : {static_cast<TZAbstractQuery*>(qDoku), static_cast<TZAbstractQuery*>(qDokuB)}) {
        // Deleting an open query closes it, and the AfterClose handler would then touch buttons
        // that no longer exist.
        q->BeforeClose = nullptr;
        q->AfterClose = nullptr;
    }
    // Without this a last change notice would run DataChange on deleted edits and buttons.
    dsDoku->OnDataChange = nullptr;
    if (AppContext().MainWindow) {
        AppContext().UnregisterQuery(qDoku);
        AppContext().UnregisterQuery(qDokuB);
    }
    delete dsDokuB;
    delete dsDoku;
    delete qDokuB;
    delete qDoku;
}

// Creates the widgets and wires their clicks; qDoku, dsDoku and dsDokuB must exist already. The
// order inside counts too: the status menu takes its texts from the status buttons, and the
// version menu hangs on the version button. BindEvents relies on all of them.
void TDokuRegisterPage::Build()
{
    QWidget* w = tabPDoku;
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(2, 2, 2, 2);
    auto* panTop = new QWidget(w);
    panTop->setObjectName(QStringLiteral("panTopPDoku"));
    auto* bar = new QHBoxLayout(panTop);
    bar->setContentsMargins(0, 0, 0, 0);
    spPDNew = Btn(panTop, "spPDNew", QStringLiteral("Neu"));
    spPDCopy = Btn(panTop, "spPDCopy", QStringLiteral("Kopie"));
    spPDSave = Btn(panTop, "spPDSave", QStringLiteral("Speichern"));
    spPDAbort = Btn(panTop, "spPDAbort", QStringLiteral("Abbruch"));
    spPDDelete = Btn(panTop, "spPDDelete", QStringLiteral("Löschen"));
    spPDPrint = Btn(panTop, "spPDPrint", QStringLiteral("Drucken"));
    for (QToolButton* b : {spPDNew, spPDCopy, spPDSave, spPDAbort, spPDDelete, spPDPrint}) bar->addWidget(b);
    bar->addSpacing(12);
    spPDokuArchiv = Btn(panTop, "spPDokuArchiv", QStringLiteral("Archiv"), QStringLiteral("Archiv Ansicht"), true);
    spPDokuVersion = Btn(panTop, "spPDokuVersion", QStringLiteral("Version"), QStringLiteral("Version Historie"), true);
    spPDokuFilter = Btn(panTop, "spPDokuFilter", QStringLiteral("Y"), QStringLiteral("Filter auf aktuellen Status"), true);
    spFilterDokuThema = Btn(panTop, "spFilterDokuThema", QStringLiteral("Y"), QStringLiteral("Filter auf Thema"), true);
    for (QToolButton* b : {spPDokuArchiv, spPDokuVersion}) bar->addWidget(b);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Status"), panTop));
    bar->addWidget(spPDokuFilter);
    // A button group is exclusive by default, so DataChange only has to check the button of the
    // row's status and the former one is released by itself.
    auto* group = new QButtonGroup(panTop);
    for (int i = 0; i < kDokuStatusCount; ++i) {
        const TDokuStatus& s = DokuStatus(i);
        auto* b = new TStatusButton(panTop, QStringLiteral("spPDoku") + QLatin1String(s.Suffix));
        b->setText(QString::fromUtf8(s.Caption));
        b->setToolTip(QString::fromUtf8(s.Text));
        b->setCheckable(true);
        b->Color = s.Color();
        b->Tag = i;
        b->setFixedWidth(28);
        group->addButton(b, i);
        spStatus[i] = b;
        bar->addWidget(b);
        // The index is captured by value because the click comes long after the loop has ended; it
        // is at once the array position, the group ID and the status value that StatusClick
        // writes.
        OnClick(b, this, [this, i] { StatusClick(i); });
    }
    bar->addStretch(1);
    lay->addWidget(panTop);

    auto* split = new QSplitter(Qt::Vertical, w);
    split->setObjectName(QStringLiteral("splPDoku"));
    auto* upper = new QSplitter(Qt::Horizontal, split);
    upper->setObjectName(QStringLiteral("Splitter49"));
    grdPDoku = new TDBGrid(upper, QStringLiteral("grdPDoku"));
    grdPDoku->SetDataSource(dsDoku);
    panPDokuB = new QWidget(upper);
    panPDokuB->setObjectName(QStringLiteral("panPDokuB"));
    auto* bl = new QVBoxLayout(panPDokuB);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new QLabel(QStringLiteral("Verwendet in Projekt"), panPDokuB));
    grdPDokuB = new TDBGrid(panPDokuB, QStringLiteral("grdPDokuB"));
    grdPDokuB->SetDataSource(dsDokuB);
    bl->addWidget(grdPDokuB, 1);
    upper->addWidget(grdPDoku);
    upper->addWidget(panPDokuB);
    upper->setStretchFactor(0, 4);
    upper->setStretchFactor(1, 1);

    // The detail panel and the picture strip.
    auto* lower = new QWidget(split);
    auto* ll = new QHBoxLayout(lower);
    ll->setContentsMargins(0, 2, 0, 0);
    auto* det = new QWidget(lower);
    det->setObjectName(QStringLiteral("panPDokuDetail"));
    auto* g = new QGridLayout(det);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(3);
    dbedDokuBez = Edit(g, 0, 0, QStringLiteral("&Bezeichnung"), det, "dbedDokuBez", dsDoku, "Bezeichnung", 3);
    dbedDokuKurzBez = Edit(g, 1, 0, QStringLiteral("&Kurzbez."), det, "dbedDokuKurzBez", dsDoku, "KurzBez");
    dbedDokuNummer = Edit(g, 1, 2, QStringLiteral("&Nr."), det, "dbedDokuNummer", dsDoku, "Nr");
    auto* lbThema = new QLabel(QStringLiteral("&Thema"), det);
    auto* themaRow = EditRow(det);
    cboDokuThema = new TDBComboBox(themaRow, QStringLiteral("cboDokuThema"));
    cboDokuThema->SetDataSource(dsDoku);
    cboDokuThema->SetDataField(QStringLiteral("Thema"));
    cboDokuThema->setMaxVisibleItems(16);
    cboDokuThema->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    themaRow->layout()->addWidget(cboDokuThema);
    // The button was created with the toolbar's buttons but belongs beside the topic list; adding
    // it to this layout moves it out of panTop.
    themaRow->layout()->addWidget(spFilterDokuThema);
    spFilterDokuThema->setParent(themaRow);
    lbThema->setBuddy(cboDokuThema);
    g->addWidget(lbThema, 2, 0);
    g->addWidget(themaRow, 2, 1, 1, 3);
    auto* lbDatum = new QLabel(QStringLiteral("&Datum"), det);
    auto* datumRow = EditRow(det);
    dbedDokuDatum = new TDBEdit(datumRow, QStringLiteral("dbedDokuDatum"));
    dbedDokuDatum->SetDataSource(dsDoku);
    dbedDokuDatum->SetDataField(QStringLiteral("Datum"));
    spPDokuDatum = Btn(datumRow, "spPDokuDatum", QStringLiteral("…"), QStringLiteral("Datum auswählen"));
    datumRow->layout()->addWidget(dbedDokuDatum);
    datumRow->layout()->addWidget(spPDokuDatum);
    lbDatum->setBuddy(dbedDokuDatum);
    g->addWidget(lbDatum, 3, 0);
    g->addWidget(datumRow, 3, 1);
    dbedDokuBearbeiter = Edit(g, 3, 2, QStringLiteral("B&earbeiter"), det, "dbedDokuBearbeiter", dsDoku, "Bearbeiter");
    dbedDokuVersion = Edit(g, 4, 0, QStringLiteral("Version"), det, "dbedDokuVersion", dsDoku, "Version");
    // The version is not typed here, because a version text is what locks a row. qDokuEnable
    // leaves this edit out of its list, so it stays locked on editable rows as well.
    dbedDokuVersion->setReadOnly(true);
    dbedDokuVersion->setFocusPolicy(Qt::NoFocus);
    Paint(dbedDokuVersion, false);
    dbedDokuRevision = Edit(g, 4, 2, QStringLiteral("&Revision"), det, "dbedDokuRevision", dsDoku, "Revision");
    // Builds one caption and edit line for a file or folder field, hands the edit back through the
    // reference and returns the row widget, so that the choose and open buttons can be added to
    // the same row.
    auto fileRow = [&](int row, const QString& caption, const char* name, const char* field, TDBEdit*& edit) {
        auto* l = new QLabel(caption, det);
        auto* r = EditRow(det);
        edit = new TDBEdit(r, QLatin1String(name));
        edit->SetDataSource(dsDoku);
        edit->SetDataField(QLatin1String(field));
        r->layout()->addWidget(edit);
        l->setBuddy(edit);
        g->addWidget(l, row, 0);
        g->addWidget(r, row, 1, 1, 3);
        return r;
    };
    QWidget* r15 = fileRow(5, QStringLiteral("Dokument"), "dbedHandbuch15", "Handbuch", dbedHandbuch15);
    THandbuchButtons* hb15 = AddHandbuchButtons(r15, qDoku, QStringLiteral("Handbuch"), QStringLiteral("spHandbuch15"),
                                                TManualFolder::Doku, dbedHandbuch15);
    QWidget* r16 = fileRow(6, QStringLiteral("PDF"), "dbedHandbuchPDF16", "HandbuchPDF", dbedHandbuchPDF16);
    THandbuchButtons* hb16 = AddHandbuchButtons(r16, qDoku, QStringLiteral("HandbuchPDF"), QStringLiteral("spHandbuchPDF16"),
                                                TManualFolder::Doku, dbedHandbuchPDF16);
    QWidget* rz = fileRow(7, QStringLiteral("Zielordner"), "dbedDirZiel", "DirZiel", dbedDirZiel);
    THandbuchButtons* hbz = AddDirZielButtons(rz, qDoku, dbedDirZiel);
    spHandbuch15 = hb15->spChoose;
    spHandbuch15Exec = hb15->spExec;
    spHandbuchPDF16 = hb16->spChoose;
    spHandbuchPDF16Exec = hb16->spExec;
    spDirZiel = hbz->spChoose;
    spDirZielExec = hbz->spExec;
    auto* lbInfo = new QLabel(QStringLiteral("&Info"), det);
    auto* infoRow = EditRow(det);
    dbedDokuInfo = new TDBEdit(infoRow, QStringLiteral("dbedDokuInfo"));
    dbedDokuInfo->SetDataSource(dsDoku);
    dbedDokuInfo->SetDataField(QStringLiteral("Info"));
    spPDokuInfoEtikett = Btn(infoRow, "spPDokuInfoEtikett", QStringLiteral("Etikett"), QStringLiteral("Info-Etikett"));
    infoRow->layout()->addWidget(dbedDokuInfo);
    infoRow->layout()->addWidget(spPDokuInfoEtikett);
    lbInfo->setBuddy(dbedDokuInfo);
    g->addWidget(lbInfo, 8, 0);
    g->addWidget(infoRow, 8, 1, 1, 3);
    auto* checks = EditRow(det);
    // A plain check box without a data field, unlike chkDokuAutoNr beside it: DataChange loads it
    // from the row and ArchivClick writes it back, so both must be kept in step when the flag's
    // handling changes.
    dbPDokuArchiv = new QCheckBox(QStringLiteral("Archivieren"), checks);
    dbPDokuArchiv->setObjectName(QStringLiteral("dbPDokuArchiv"));
    chkDokuAutoNr = new TDBCheckBox(checks, QStringLiteral("chkDokuAutoNr"));
    chkDokuAutoNr->setText(QStringLiteral("Nummer aus Dateiname"));
    chkDokuAutoNr->SetDataSource(dsDoku);
    chkDokuAutoNr->SetDataField(QStringLiteral("AutoNr"));
    checks->layout()->addWidget(dbPDokuArchiv);
    checks->layout()->addWidget(chkDokuAutoNr);
    static_cast<QHBoxLayout*>(checks->layout())->addStretch(1);
    g->addWidget(checks, 9, 1, 1, 3);
    auto* lbMemo = new QLabel(QStringLiteral("Bemerkung"), det);
    DBMemoPDoku = new TDBMemo(det, QStringLiteral("DBMemoPDoku"));
    DBMemoPDoku->SetDataSource(dsDoku);
    DBMemoPDoku->SetDataField(QStringLiteral("Bemerkung"));
    lbMemo->setBuddy(DBMemoPDoku);
    g->addWidget(lbMemo, 0, 4, Qt::AlignTop);
    // Covers the ten grid rows 0 to 9 beside the fields; a further field row needs a larger span
    // here.
    g->addWidget(DBMemoPDoku, 0, 5, 10, 1);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 2);
    g->setColumnStretch(5, 3);
    ll->addWidget(det, 1);
    auto* panBild = new QWidget(lower);
    panBild->setObjectName(QStringLiteral("panPDokuBild"));
    panBild->setMinimumWidth(220);
    ll->addWidget(panBild);
    BildDoku = AddBildList(panBild, qDoku, QStringLiteral("BildDoku"));
    split->addWidget(upper);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    lay->addWidget(split, 1);
    InstallDBMemoHandlers(DBMemoPDoku);

    // The status filter menu.
    popPDokuStatus = new QMenu(w);
    popPDokuStatus->setObjectName(QStringLiteral("popPDokuStatus"));
    for (int i = 0; i < kDokuStatusCount; ++i) {
        // Each item carries its status value as data, which DoOpenDoku collects for the SQL. All
        // start checked, which matches a filter button that is up.
        QAction* a = popPDokuStatus->addAction(spStatus[i]->toolTip());
        a->setCheckable(true);
        a->setChecked(true);
        a->setData(i);
        statusItems << a;
        connect(a, &QAction::triggered, this, [this](bool) {
            CallGuarded([this] {
                // The filter button is down as soon as one status is left out. With status 2
                // unticked and the others ticked, all becomes false, the button goes down and the
                // list is read again with the remaining values.
                bool all = true;
                for (QAction* x : statusItems) all = all && x->isChecked();
                spPDokuFilter->setChecked(!all);
                DoOpenDoku();
            });
        });
    }

    // Record buttons: the shared actions, with this page's toolbar as the sender.
    RecordToolbar().Register(QStringLiteral("tabPDoku"), qDoku);
    RecordToolbar().Bind(spPDNew, TRecordToolbar::acNew);
    RecordToolbar().Bind(spPDCopy, TRecordToolbar::acCopy);
    RecordToolbar().Bind(spPDSave, TRecordToolbar::acSave);
    RecordToolbar().Bind(spPDAbort, TRecordToolbar::acAbort);
    RecordToolbar().Bind(spPDDelete, TRecordToolbar::acDelete);
    WirePrintButton(spPDPrint, qDoku);
    OnClick(spPDokuDatum, this, [this] {
        // The calendar is given the field itself, so a closed query or read-only mode has to be
        // ruled out here first.
        if (!qDoku->Active() || AppContext().ReadOnlyMode) return;
        CalendarClick(tabPDoku, qDoku->FieldByName(QStringLiteral("Datum")));
    });
    // The view buttons hold the state themselves: DoOpenDoku reads both, so a click needs no more
    // than a new open.
    OnClick(spPDokuArchiv, this, [this] { DoOpenDoku(); });
    OnClick(spPDokuVersion, this, [this] { DoOpenDoku(); });
    OnClick(spPDokuFilter, this, [this] { FilterClick(); });
    // The left click filters on the status of the current row; the right button opens the menu,
    // where several statuses can be ticked.
    new TRightUp(spPDokuFilter, [this](Qt::KeyboardModifiers) {
        popPDokuStatus->popup(spPDokuFilter->mapToGlobal(QPoint(0, spPDokuFilter->height())));
    });
    OnClick(spFilterDokuThema, this, [this] { ThemaFilterClick(); });
    new TRightUp(spFilterDokuThema, [this](Qt::KeyboardModifiers mods) {
        // Only a right click without Shift, Ctrl or Alt opens the topic choice; the keypad flag is
        // masked out because it is no key the user holds.
        if ((mods & ~Qt::KeypadModifier) == Qt::NoModifier) ThemaFilterPick();
    });
    OnClick(dbPDokuArchiv, this, [this] { ArchivClick(); });
    // The menu works on qDoku and opens with the right button on the version button. Its callback
    // reads the list again after a version was changed.
    TVersionMenu vm = MakeVersionMenu(w, "popPDVers", "mnPDVers", qDoku, DokuVersionTable(), tabPDoku, spPDokuVersion,
                                      [this] { DoOpenDoku(); });
    popPDVers = vm.Menu;
    mnPDVersNew = vm.New;
    mnPDVersAend = vm.Change;
    mnPDVersZeig = vm.Show;
    connect(grdPDokuB, &QAbstractItemView::doubleClicked, this, [this] {
        CallGuarded([this] {
            if (!qDokuB->Active() || qDokuB->IsEmpty()) return;
            // The ID here is that of the project or device using the document, not of the
            // document; the document's own ID comes from qDoku. A Typ other than 0 sends the jump
            // to the device page.
            const qint64 id = qDokuB->FieldByName(QStringLiteral("ID"))->AsLargeInt();
            const qint64 doc = qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt();
            const bool device = qDokuB->FieldByName(QStringLiteral("Typ"))->AsInteger() != 0;
            if (id > 0) ShowPDokuOf(device, id, doc);
        });
    });
    // The arrow keys of the topic list never start an edit.
    cboDokuThema->installEventFilter(this);
}

// Connects the datasets, the grids and the page. AfterOpen prepares the fields, row changes go to
// DataChange, and posting, cancelling and deleting all end in AfterPost. Must run after Build,
// since the handlers use its buttons and edits.
void TDokuRegisterPage::BindEvents()
{
    qDoku->BeforeOpen = qryBeforeOpen;
    qDoku->BeforeClose = qryBeforeClose;
    qDoku->BeforeRefresh = qryBeforeRefresh;
    qDoku->BeforeCancel = qryBeforeCancel;
    qDoku->AfterOpen = [this](TDataSet* ds) {
        for (const char* h : {"ID", "ID_ID_Version", "Foto_ID", "DirZiel", "Archiv", "OptA", "OptB", "OptC", "Kennz", "IDGUID",
                              "IDGUIDT", "Geloescht"})
            if (TField* f = ds->FindField(QLatin1String(h))) f->SetVisible(false);
        // These fields are filled by code and not by typing. StatusClick and OnNewRecord lift the
        // lock on Status just for their own assignment.
        for (const char* r : {"ID", "ID_ID_Version", "Foto_ID", "Status", "Version", "AendDatum", "IDGUID", "IDGUIDT"})
            SetFieldRO(ds->FindField(QLatin1String(r)), true);
        if (TField* f = ds->FindField(QStringLiteral("Status")))
            f->OnGetText = [this](TField* fl, QString& t, bool d) { qDokuStatusGetText(fl, t, d); };
        if (TField* f = ds->FindField(QStringLiteral("Datum"))) {
            f->OnGetText = qDatumGetText;
            f->OnSetText = qDatumSetText;
        }
        for (const char* n : {"Handbuch", "HandbuchPDF", "DirZiel"})
            if (TField* f = ds->FindField(QLatin1String(n))) {
                f->OnGetText = qHandbuchGetText;
                f->OnSetText = qHandbuchSetText;
            }
        if (TField* f = ds->FindField(QStringLiteral("Bemerkung"))) f->OnGetText = qBeschreibungGetText;
        for (const char* n : {"Archiv", "AutoNr"})
            if (TField* f = ds->FindField(QLatin1String(n))) {
                f->OnGetText = qJaNeinGetText;
                f->OnSetText = qJaNeinSetText;
            }
        if (TField* f = ds->FindField(QStringLiteral("AendDatum"))) f->OnGetText = qAendDatumGetText;
        for (const char* n : {"Bezeichnung", "Thema", "Handbuch", "HandbuchPDF"})
            if (TField* f = ds->FindField(QLatin1String(n))) f->SetDisplayWidth(24);
        if (TField* f = ds->FindField(QStringLiteral("Status"))) f->SetDisplayWidth(16);
        ds->NotifyLayoutChange();
        // Collected on the first open only and after the fixed locks above, so Status, which is
        // read-only by then, is left out and qDokuEnable cannot unlock it by accident. On a later
        // open the locks of the last row shown could still be set, and a second pass would miss
        // those fields.
        if (!editableBuilt_) {
            editableBuilt_ = true;
            for (const char* n : {"Bezeichnung", "KurzBez", "Datum", "Nr", "Status", "Revision", "Bearbeiter", "Thema",
                                  "Handbuch", "HandbuchPDF", "DirZiel", "AutoNr", "Info", "OptA", "OptB", "OptC", "Bemerkung",
                                  "Kennz"})
                if (TField* f = ds->FindField(QLatin1String(n)); f && !f->ReadOnly()) editable_ << f;
        }
        // Nothing is being edited right after an open, so Save and Abort start disabled; AfterEdit
        // enables them.
        spPDSave->setEnabled(false);
        spPDAbort->setEnabled(false);
        spPDNew->setEnabled(!ds->ReadOnly());
        spPDCopy->setEnabled(!ds->ReadOnly());
        spPDDelete->setEnabled(!ds->ReadOnly() && !ds->IsEmpty());
        for (QToolButton* b : {spPDPrint, spPDokuArchiv, spPDokuVersion, spHandbuch15, spHandbuchPDF16, spDirZiel})
            b->setEnabled(true);
        FillThemaList();
    };
    qDoku->AfterClose = [this](TDataSet*) {
        for (QToolButton* b : {spPDAbort, spPDSave, spPDNew, spPDCopy, spPDDelete, spPDPrint, spPDokuArchiv, spPDokuVersion,
                               spHandbuch15, spHandbuchPDF16, spDirZiel})
            b->setEnabled(false);
        // No row has the ID -1, so the next DataChange reads the users again, even for an empty
        // list, which counts as ID 0.
        usersShownFor_ = -1;
    };
    qDoku->AfterEdit = [this](TDataSet*) {
        spPDAbort->setEnabled(true);
        spPDSave->setEnabled(true);
    };
    qDoku->AfterInsert = [this](TDataSet* ds) {
        qDoku->AfterEdit(ds);
        DataChange();  // a new row is editable whatever the row before was
    };
    qDoku->BeforePost = [this](TDataSet* ds) { BeforePost(ds); };
    qDoku->AfterPost = [this](TDataSet*) { AfterPost(); };
    // Cancel and delete need the same clean-up as a post. AfterPost has to be assigned before
    // these two lines, because they take over its present value.
    qDoku->AfterCancel = qDoku->AfterPost;
    qDoku->AfterDelete = qDoku->AfterPost;
    qDoku->BeforeDelete = [this](TDataSet* ds) {
        // Deleting may also be started without the button. Its state holds the page's rule, so a
        // disabled or hidden button refuses those ways too.
        if (!spPDDelete->isEnabled() || spPDDelete->isHidden()) {
            ErrMsgClear();
            throw EAbort();
        }
        // Reached only when the delete is allowed; the shared handler gets the register's own
        // cascade of dependent data.
        qryBeforeDeleteCascade(ds, DokuCascade());
    };
    qDoku->OnNewRecord = [this](TDataSet* ds) {
        // The flags of the row shown before (a locked one) do not hold for the new row.
        auto set = [ds](const char* n, const QVariant& v) {
            TField* f = ds->FieldByName(QLatin1String(n));
            const bool ro = f->ReadOnly();
            // Status is locked for good and Archiv may be locked by the row before. The lock is
            // lifted for the assignment and put back as it was found; DataChange settles it
            // afterwards.
            f->SetReadOnly(false);
            f->SetValue(v);
            f->SetReadOnly(ro);
        };
        set("Status", 0);
        set("Datum", QDateTime(QDate::currentDate(), QTime(0, 0)));
        set("Archiv", 0);
        set("AutoNr", 0);
        // Empties the picture strip, which would otherwise keep the picture of the row shown
        // before.
        if (BildDoku) BildDoku->SetFotoID(false, 0, 0, 0, 0, 0, 0, {});
    };
    qDoku->OnFilterRecord = [this](TDataSet* ds) {
        // Reads the page's ThemaFilter for each row, so the member must hold the new values before
        // the filter is applied, as SetThemaFilter does.
        return ThemaFilter.Matches(ds->FieldByName(QStringLiteral("Thema"))->AsString());
    };
    dsDoku->OnDataChange = [this](TDataSource*, TField* f) {
        // Only a notice without a field, which concerns the row as a whole, leads to the full
        // update; a change of a single value does not.
        if (!f) CallGuarded([this] { DataChange(); });
    };
    grdPDoku->OnDrawColumnCell = [this](TDBGrid* grid, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                                        TGridCanvas& canvas) {
        SetGridDrawFocusRect(grid, rect, state, canvas);
        TDataSet* ds = field->DataSet();
        const QString n = field->FieldName();
        if (n.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0) {
            // The status cell shows the colour of its own row's status. NULL counts as 0, as in
            // DataChange and in the status text.
            canvas.BrushColor = ds->IsEmpty() ? clWindow : DarkenColor(DokuStatusColor(field->IsNull() ? 0 : field->AsInteger()), 0, 0, 0);
        } else if (n.compare(QLatin1String("Archiv"), Qt::CaseInsensitive) == 0) {
            // The archive flag is grey on version rows and in read-only mode, the same conditions
            // that disable the check box in DataChange.
            if (ds->FieldByName(QStringLiteral("ID_ID_Version"))->AsLargeInt() > 0 || AppContext().ReadOnlyMode)
                canvas.BrushColor = DarkenColor(clBtnFace, 0, 0, 0);
        } else if (editable_.contains(field) && !ds->FieldByName(QStringLiteral("Version"))->AsString().isEmpty()) {
            // The read-only flags of the fields follow the current row, so the grey of the other
            // rows has to be worked out from each row's version text.
            canvas.BrushColor = DarkenColor(clBtnFace, 0, 0, 0);
        }
        SetGridDrawColor(grid, field, state, canvas, true, false);
        SetGridDrawColorSort(grid, field, state, canvas);
        // Filling comes after the colours are settled and before the text, which it would
        // otherwise paint over.
        canvas.FillRect(rect);
        DrawColumnCellMemo(grid, rect, dataCol, field, state);
    };
    grdPDokuB->OnDrawColumnCell = grdSortDrawColumnCell;
    grdPDoku->OnSelectEditor = [this](TDBGrid*, int, TField* f, QWidget*& editor) { grdPDokuSelectEditor(f, editor); };
    qDokuB->AfterOpen = [](TDataSet* ds) {
        // Who uses the document: name, kind and part numbers.
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* f = ds->Fields(i);
            const QString n = f->FieldName();
            // The other columns are hidden but stay loaded; the double click still needs ID and
            // Typ.
            f->SetVisible(n == QLatin1String("Bezeichnung") || n == QLatin1String("ArtikelNr") || n == QLatin1String("ArtikelNr2"));
        }
        if (TField* f = ds->FindField(QStringLiteral("Bezeichnung"))) f->SetDisplayWidth(20);
        ds->NotifyLayoutChange();
    };
}

bool TDokuRegisterPage::eventFilter(QObject* o, QEvent* e)
{
    // Scrolling the topic list with the arrow keys never starts an edit.
    if (o == cboDokuThema && e->type() == QEvent::KeyPress && qDoku->State() == dsBrowse) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Qt numbers Left, Up, Right and Down in sequence, so the range covers the four arrow
        // keys. Alt+Down carries a modifier and passes, so the list can still be opened by key.
        // Once the row is being edited the arrows choose a topic as usual.
        if (k->key() >= Qt::Key_Left && k->key() <= Qt::Key_Down && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            return true;
    }
    return QObject::eventFilter(o, e);
}

// Fills the combo with the topics in use. The first entry is blank so a topic can be taken away
// again; blank topics from the table are skipped, and the comparison with the last entry drops
// neighbours that are equal.
void TDokuRegisterPage::FillThemaList()
{
    auto q = CreateROQuery(AppContext().DB);
    q->SQL.SetText(QStringLiteral("SELECT DISTINCT Thema FROM doku\nORDER BY Thema"));
    q->Open();
    QStringList items{QString()};
    for (; !q->Eof(); q->Next()) {
        const QString t = q->Fields(0)->AsString();
        if (!t.isEmpty() && items.last() != t) items << t;
    }
    // Clearing and filling change the current index, which must not be taken for a choice by the
    // user. Reload then shows the current row's topic again.
    cboDokuThema->blockSignals(true);
    cboDokuThema->clear();
    cboDokuThema->addItems(items);
    cboDokuThema->blockSignals(false);
    cboDokuThema->Binding().Reload();
}

// Opens the list at the first showing only. Later visits find the query open and keep the row, the
// filters and a pending edit.
void TDokuRegisterPage::Shown()
{
    if (!qDoku->Active()) {
        DoOpenDoku();
        tmrSetFocus(dbedDokuBez);
    }
}

// Reads the list again with the present view buttons and statuses and returns to the document that
// was current. Every change of the view ends here, so the buttons and menu items must be set
// before the call.
void TDokuRegisterPage::DoOpenDoku()
{
    TRACE(QStringLiteral("DoOpenDoku"));
    qint64 k = 0;
    if (qDoku->Active()) {
        if (!qDoku->IsEmpty()) {
            const qint64 v = qDoku->FieldByName(QStringLiteral("ID_ID_Version"))->AsLargeInt();
            // A version row remembers its document, so the row can be found again when the
            // versions disappear from the view. A row with ID 57 and ID_ID_Version 12 gives 12;
            // with ID_ID_Version 0 it gives its own 57. It has to be read before the close.
            k = v > 0 ? v : qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        }
        qDoku->Close();
    }
    TDokuView view;
    view.Archiv = spPDokuArchiv->isChecked();
    view.Version = spPDokuVersion->isChecked();
    view.Key = k;
    view.StatusFilter = spPDokuFilter->isChecked();
    for (QAction* a : statusItems)
        if (a->isChecked()) view.Statuses << a->data().toInt();
    DokuListSQL(*qDoku, view);
    // Keeps the grid from following the open and the jump step by step. The failing path enables
    // the controls as well, or the page would stay frozen after an SQL error.
    qDoku->DisableControls();
    try {
        qDoku->Open();
        if (k > 0) LocateCentre(k);
    } catch (...) {
        qDoku->EnableControls();
        throw;
    }
    qDoku->EnableControls();
    // Called outright, so the panel is brought up to date for an empty result too.
    DataChange();
}

void TDokuRegisterPage::LocateCentre(qint64 id)
{
    // An ID that the present view does not contain is passed over without a message.
    if (qDoku->Locate(QStringLiteral("ID"), id)) AppContext().CentreRecord(qDoku);
}

// Takes off the topic, archive, version and status limits. The archive and version buttons are
// released before FilterClick, because the open it starts reads them. Only this last branch reads
// the list again; the topic filter works on loaded rows.
void TDokuRegisterPage::UnfilterDoku()
{
    if (spFilterDokuThema->isChecked()) {
        spFilterDokuThema->setChecked(false);
        SetThemaFilter({});
    }
    spPDokuArchiv->setChecked(false);
    spPDokuVersion->setChecked(false);
    if (spPDokuFilter->isChecked()) {
        spPDokuFilter->setChecked(false);
        FilterClick();
    }
}

bool TDokuRegisterPage::qDokuEnable()
{
    const bool have = qDoku->Active() && !qDoku->IsEmpty();
    // A closed or empty list counts as editable so a first document can be typed in. Otherwise
    // both conditions must hold: a version text or an archive flag other than 0 locks the row.
    // Version "1.2" with Archiv 0 is therefore locked.
    const bool editable = !have || (qDoku->FieldByName(QStringLiteral("Version"))->AsString().isEmpty() &&
                                    qDoku->FieldByName(QStringLiteral("Archiv"))->AsInteger() == 0);
    const bool ro = AppContext().ReadOnlyMode;
    if (BildDoku) BildDoku->ReadOnly = !editable;
    // These buttons act on an existing row, so unlike the edits they stay disabled on an empty
    // list.
    for (QToolButton* b : {spHandbuch15, spHandbuchPDF16, spDirZiel, spPDokuDatum}) b->setEnabled(editable && !ro && have);
    // The status buttons write the document's status.
    for (QToolButton* b : spStatus)
        if (b) b->setEnabled(have && !ro && !qDoku->ReadOnly());
    const bool e = editable && !ro;
    for (TDBEdit* x : {dbedDokuBez, dbedDokuKurzBez, dbedDokuDatum, dbedDokuNummer, dbedHandbuch15, dbedHandbuchPDF16,
                       dbedDirZiel, dbedDokuInfo, dbedDokuRevision, dbedDokuBearbeiter}) {
        x->setReadOnly(!e);
        Paint(x, e);
    }
    DBMemoPDoku->setReadOnly(!e);
    Paint(DBMemoPDoku, e);
    cboDokuThema->setEnabled(e);
    chkDokuAutoNr->setEnabled(e);
    // Locks the fields together with the panel's edits, otherwise a locked row could still be
    // changed in the grid.
    for (TField* f : editable_) f->SetReadOnly(!e);
    return e;
}

// Brings everything around the grid in line with the current row: locks, buttons, status, picture,
// archive box and users. It can be called at any time, as it returns at once while the query is
// closed.
void TDokuRegisterPage::DataChange()
{
    if (!qDoku->Active()) return;
    qDokuEnable();
    const bool empty = qDoku->IsEmpty();
    auto text = [this](const char* n) { return qDoku->FieldByName(QLatin1String(n))->AsString(); };
    spHandbuch15Exec->setEnabled(!empty && !text("Handbuch").isEmpty());
    spHandbuchPDF16Exec->setEnabled(!empty && !text("HandbuchPDF").isEmpty());
    spDirZielExec->setEnabled(!empty && !text("DirZiel").isEmpty());
    spPDokuInfoEtikett->setEnabled(!empty && !text("Info").isEmpty());
    const TField* st = qDoku->FieldByName(QStringLiteral("Status"));
    const int s = st->IsNull() ? 0 : st->AsInteger();
    // The range test protects the array of buttons from a status value outside the known ones;
    // such a row leaves the buttons as they are.
    if (!empty && s >= 0 && s < kDokuStatusCount) spStatus[s]->setChecked(true);
    const bool isVersionRow = !empty && qDoku->FieldByName(QStringLiteral("ID_ID_Version"))->AsLargeInt() > 0;
    // The version view is for looking at the history, so New is off there, and Copy and Delete
    // follow it.
    spPDNew->setEnabled(!spPDokuVersion->isChecked() && !qDoku->ReadOnly());
    spPDCopy->setEnabled(spPDNew->isEnabled() && !empty);
    // A row that belongs to another document as its version cannot be deleted by itself.
    spPDDelete->setEnabled(spPDNew->isEnabled() && !isVersionRow && !empty);
    if (BildDoku)
        BildDoku->SetFotoID(false, empty ? 0 : qDoku->FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt(), 0, 0, 0, 0, 0, {});
    dbPDokuArchiv->setEnabled(!empty && !isVersionRow && !AppContext().ReadOnlyMode);
    // While ArchivClick is at work the box holds the user's new choice and the field still the old
    // value; loading it now would undo the click.
    if (archivTag_ == 0) {
        const QSignalBlocker b(dbPDokuArchiv);
        dbPDokuArchiv->setChecked(!empty && qDoku->FieldByName(QStringLiteral("Archiv"))->AsInteger() != 0);
    }
    // The grid's archive column follows the same rule as the box, as qDokuEnable does not handle
    // this field.
    qDoku->FieldByName(QStringLiteral("Archiv"))->SetReadOnly(!dbPDokuArchiv->isEnabled());
    // Who uses the document.
    const qint64 id = empty ? 0 : qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // This method runs at every row change and several times around an edit, so the users are read
    // only when the document differs or their query is closed.
    if (id != usersShownFor_ || !qDokuB->Active()) {
        usersShownFor_ = id;
        const qint64 v = empty ? 0 : qDoku->FieldByName(QStringLiteral("ID_ID_Version"))->AsLargeInt();
        // Uses are looked up for the document and not for one of its versions: row 57 with
        // ID_ID_Version 12 shows the users of 12. Without a row the ID list is empty.
        const qint64 root = v > 0 ? v : id;
        qDokuB->Close();
        DokuUsersSQL(*qDokuB, root > 0 ? DokuUsers(AppContext().DB, root) : QList<qint64>{});
        qDokuB->Open();
    }
}

// Checks the row before it is saved. The title must not be blank and must not exist already; each
// refusal throws EAbort, so the shared handler is not reached. Only then is the archive flag
// passed on, the shared handler run and the topic list extended.
void TDokuRegisterPage::BeforePost(TDataSet* ds)
{
    TRACE(QStringLiteral("TfrmMain.qDokuBeforePost"));
    const QString bez = ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString().trimmed();
    if (bez.isEmpty()) {
        ShowTabSheet(tabPDoku);
        tmrSetFocus(dbedDokuBez);
        ShowMessage(LangConstText(27));
        ErrMsgClear();
        throw EAbort();
    }
    // A new row has no ID yet; 0 tells the search that there is no own row to leave out.
    const qint64 id = ds->State() == dsInsert ? 0 : ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (const qint64 found = DokuFindDuplicate(AppContext().DB, id, bez); found > 0) {
        // The answer decides only whether to go to the document found. The post is refused in both
        // cases.
        if (MessageDlg(LangConstRaw(127), LangConstText(128), mtWarning, mbYesNo) == mrYes) {
            // The jump is queued: the post is refused first, then the edit goes and the row is shown.
            QMetaObject::invokeMethod(
                this,
                [this, found] {
                    CallGuarded([this, found] {
                        qDoku->DisableControls();
                        auto before = qDoku->BeforeCancel;
                        // The handler is taken off for this one cancel, because the user has just
                        // agreed to leave the row, and is put back right after.
                        qDoku->BeforeCancel = nullptr;
                        if (qDoku->IsEditing()) qDoku->Cancel();
                        qDoku->BeforeCancel = before;
                        qDoku->EnableControls();
                        // The other document may be hidden by the view. Then the status and
                        // archive limits are dropped, the list is read again and the search is
                        // repeated.
                        if (!qDoku->Locate(QStringLiteral("ID"), found)) {
                            spPDokuFilter->setChecked(false);
                            for (QAction* a : statusItems) a->setChecked(true);
                            spPDokuArchiv->setChecked(false);
                            DoOpenDoku();
                            qDoku->Locate(QStringLiteral("ID"), found);
                        }
                        AppContext().CentreRecord(qDoku);
                    });
                },
                Qt::QueuedConnection);
        }
        ErrMsgClear();
        throw EAbort();
    }
    // Concerns existing documents only: a new row has no versions yet, and a version row does not
    // pass its flag on. A change from 0 to 1 is carried over to the family; an unchanged flag
    // costs no statement.
    if (ds->State() == dsEdit && ds->FieldByName(QStringLiteral("ID_ID_Version"))->AsLargeInt() <= 0) {
        TField* a = ds->FieldByName(QStringLiteral("Archiv"));
        if (a->AsInteger() != ds->FieldOldValue(a).toInt())
            DokuSpreadArchiv(AppContext().DB, ds->FieldByName(QStringLiteral("ID"))->AsLargeInt(), a->AsInteger());
    }
    qryBeforePost(ds);
    const QString thema = ds->FieldByName(QStringLiteral("Thema"))->AsString();
    // A topic typed for the first time is offered at once, without another query. Position 1 is
    // just below the blank entry.
    if (!thema.isEmpty() && cboDokuThema->findText(thema) < 0) cboDokuThema->insertItem(1, thema);
}

// Runs after saving, cancelling and deleting. A row whose archive flag no longer fits the view has
// to leave the list, and the cursor should then stand on a neighbour and not jump to the start.
void TDokuRegisterPage::AfterPost()
{
    spPDAbort->setEnabled(false);
    spPDSave->setEnabled(false);
    spPDDelete->setEnabled(!qDoku->ReadOnly() && !qDoku->IsEmpty());
    if (qDoku->Active() && !qDoku->IsEmpty()) {
        const bool archived = qDoku->FieldByName(QStringLiteral("Archiv"))->AsInteger() == 1;
        // True when a row was just archived in the normal view or taken out of the archive in the
        // archive view.
        if (archived != spPDokuArchiv->isChecked()) {
            const qint64 k = qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt();
            qint64 target = -1;
            // Looks for the neighbour before the refresh drops the row. With rows 5, 8 and 9 and
            // the cursor on 8, Next gives 9. On 9 Next stays there, so Prior gives 8. A single row
            // finds no other ID and target stays -1.
            if (!qDoku->Eof()) qDoku->Next();
            if (qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt() == k) qDoku->Prior();
            if (qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt() != k)
                target = qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt();
            qDoku->Refresh();
            if (target > 0) LocateCentre(target);
        }
    }
    RefreshPDokuPages();
}

// Writes the status of the clicked button into the row and leaves the row in edit, so it is saved
// or cancelled like any other change.
void TDokuRegisterPage::StatusClick(int value)
{
    if (!qDoku->Active()) return;
    if (qDoku->ReadOnly() || qDoku->IsEmpty() || AppContext().ReadOnlyMode ||
        qDoku->FieldByName(QStringLiteral("Archiv"))->AsInteger() != 0 ||
        !qDoku->FieldByName(QStringLiteral("Version"))->AsString().isEmpty()) {
        // The click has already pressed the new button; this presses the one of the row's real
        // status again.
        DataChange();
        return;
    }
    TField* st = qDoku->FieldByName(QStringLiteral("Status"));
    // A NULL status is shown as 0 but is not equal to it: a click on button 0 then stores a real
    // 0.
    if (!st->IsNull() && st->AsInteger() == value) return;
    if (!qDoku->IsEditing()) qDoku->Edit();
    CheckActiveControlToDB();
    // The field is locked from AfterOpen on, so it is opened for this one assignment.
    st->SetReadOnly(false);
    st->SetAsInteger(value);
    st->SetReadOnly(true);
}

void TDokuRegisterPage::ArchivClick()
{
    if (!qDoku->Active() || AppContext().ReadOnlyMode) return;
    // Edit and Append report a row change, and DataChange would then set the box back to the
    // stored value before it is read below. The tag holds it off.
    archivTag_ = 1;
    try {
        if (!qDoku->IsEditing()) {
            // On an empty list the click starts a new document instead of failing for want of a
            // row.
            if (qDoku->IsEmpty()) qDoku->Append();
            else qDoku->Edit();
        }
        qDoku->FieldByName(QStringLiteral("Archiv"))->SetAsInteger(dbPDokuArchiv->isChecked() ? 1 : 0);
    } catch (...) {
        // If the tag stayed at 1 after an error, the box would no longer follow the row.
        archivTag_ = 0;
        throw;
    }
    archivTag_ = 0;
}

// Sets the menu to fit the filter button and reads the list again. With the button down and the
// cursor on a row of status 2 only item 2 stays ticked; with the button up all items are ticked.
void TDokuRegisterPage::FilterClick()
{
    if (!qDoku->Active()) return;
    const int st = qDoku->IsEmpty() ? 0 : qDoku->FieldByName(QStringLiteral("Status"))->AsInteger();
    for (QAction* a : statusItems) a->setChecked(!spPDokuFilter->isChecked() || a->data().toInt() == st);
    if (spPDokuFilter->isChecked()) {
        // The status filter and the topic filter replace each other here; ThemaFilterClick does
        // the reverse.
        spFilterDokuThema->setChecked(false);
        SetThemaFilter({});
    }
    DoOpenDoku();
}

void TDokuRegisterPage::SetThemaFilter(const TDokuThemaFilter& f)
{
    // Stored first because the row filter reads this member, and stored even while the query is
    // closed. DataChange at the end is needed since the former row may be hidden now.
    ThemaFilter = f;
    if (qDoku->Active()) {
        qDoku->SetFiltered(f.On);
        qDoku->ApplyFilter();
    }
    DataChange();
}

void TDokuRegisterPage::ThemaFilterClick()
{
    if (!qDoku->Active()) return;
    // The filter could hide the row under edit, so it is saved first; a refused post throws and
    // the filter is not changed.
    if (qDoku->IsEditing()) qDoku->Post();
    if (spPDokuFilter->isChecked()) {
        spPDokuFilter->setChecked(false);
        // With the status button up all items must be ticked again, or button and menu would
        // disagree. The list is then read in full before the topic is taken from it.
        for (QAction* a : statusItems) a->setChecked(true);
        DoOpenDoku();
    }
    TDokuThemaFilter f;
    // With the button up f stays off and SetThemaFilter shows all rows again. With it down the
    // topic of the current row is used, or a blank one on an empty list.
    f.On = spFilterDokuThema->isChecked();
    if (f.On && !qDoku->IsEmpty()) f.Thema = qDoku->FieldByName(QStringLiteral("Thema"))->AsString();
    SetThemaFilter(f);
}

void TDokuRegisterPage::ThemaFilterPick()
{
    if (!qDoku->Active()) return;
    // Offers the running filter as the starting choice, otherwise the topic of the current row.
    const QString current = ThemaFilter.On ? ThemaFilter.Current()
                                           : (qDoku->IsEmpty() ? QString() : qDoku->FieldByName(QStringLiteral("Thema"))->AsString());
    QString picked;
    // Any result but 1 ends here, before the pending edit is saved or a filter is touched.
    if (ThemaAuswahl(spFilterDokuThema, QStringLiteral("doku"), QStringLiteral("Thema"), current, picked, {}, true) != 1) return;
    if (qDoku->IsEditing()) qDoku->Post();
    TDokuThemaFilter f;
    f.On = true;
    // A star at the end asks for the wider match: "Motor*" gives Sub true and the topic "Motor",
    // while plain "Motor" gives Sub false.
    f.Sub = picked.endsWith(QLatin1Char('*'));
    f.Thema = f.Sub ? picked.chopped(1) : picked;
    // The choice came from the right button, so the button has to be pressed by code to show that
    // a filter is on.
    spFilterDokuThema->setChecked(true);
    if (spPDokuFilter->isChecked()) {
        spPDokuFilter->setChecked(false);
        for (QAction* a : statusItems) a->setChecked(true);
        DoOpenDoku();
    }
    SetThemaFilter(f);
}

// Shows the document with this ID: opens the list if needed, takes off the filters and looks for
// the row. The tab comes to the front only after the row is found; an ID of 0 or less, or one not
// in the list, returns false.
bool TDokuRegisterPage::GotoDoku(qint64 id)
{
    if (id <= 0) return false;
    if (!qDoku->Active()) DoOpenDoku();
    UnfilterDoku();
    if (!qDoku->Active() || spPDokuArchiv->isChecked()) DoOpenDoku();
    if (!qDoku->Locate(QStringLiteral("ID"), id)) return false;
    AppContext().CentreRecord(qDoku);
    ShowTabSheet(tabPDoku);
    return true;
}

QList<QString> TDokuRegisterPage::StatusTexts() const
{
    QList<QString> t;
    // Takes the hints of the status buttons, so grid and buttons use the same words. A missing
    // button gives an empty text and keeps its place, because the position is the status value.
    for (const TStatusButton* b : spStatus) t << (b ? b->toolTip() : QString());
    return t;
}

void TDokuRegisterPage::qDokuStatusGetText(TField* field, QString& text, bool)
{
    text.clear();
    if (!field || field->DataSet()->IsEmpty()) return;
    // A NULL in DokuStatus stays blank, whereas a NULL in the register's own Status is read as
    // status 0 below.
    if (field->FieldName().compare(QLatin1String("DokuStatus"), Qt::CaseInsensitive) == 0 && field->IsNull()) return;
    text = DokuStatusText(field->IsNull() ? 0 : field->AsInteger(), StatusTexts());
}

// ---- the version menu ----------------------------------------------------------

TVersionMenu MakeVersionMenu(QWidget* owner, const char* menuName, const char* prefix, TDataSet* ds, const TVersionTable& table,
                             QWidget* tab, QToolButton* toggle, const std::function<void()>& afterChange)
{
    // The menu belongs to owner and its handlers keep plain pointers, so the dataset, the table,
    // the tab and the button must live as long as the menu can be used.
    TVersionMenu m;
    m.Menu = new QMenu(owner);
    m.Menu->setObjectName(QLatin1String(menuName));
    m.New = m.Menu->addAction(QStringLiteral("Version erzeugen"));
    m.New->setObjectName(QLatin1String(prefix) + QStringLiteral("New"));
    m.Change = m.Menu->addAction(QStringLiteral("Version ändern"));
    m.Change->setObjectName(QLatin1String(prefix) + QStringLiteral("Aend"));
    m.Show = m.Menu->addAction(QStringLiteral("Version Zeigen"));
    m.Show->setObjectName(QLatin1String(prefix) + QStringLiteral("Zeig"));
    QMenu* menu = m.Menu;
    QAction *aNew = m.New, *aChange = m.Change, *aShow = m.Show;
    QObject::connect(menu, &QMenu::aboutToShow, menu, [=] {
        // Takes the focus away from an edit before the state is worked out.
        if (tab) tab->setFocus();
        const TVersionMenuState s = VersionMenuState(ds, AppContext().ReadOnlyMode);
        aNew->setEnabled(s.New);
        aChange->setEnabled(s.Change);
        aShow->setEnabled(s.Show);
    });
    // Captured as a pointer, because capturing the reference by value would copy the whole table
    // description into the handlers.
    const TVersionTable* t = &table;
    QObject::connect(aNew, &QAction::triggered, menu, [=] {
        CallGuarded([=] {
            // Worked out again when the action runs, as the state set while the menu opened may be
            // out of date by then.
            const TVersionMenuState s = VersionMenuState(ds, AppContext().ReadOnlyMode);
            if (!s.New) return;
            TVersionProposal p = ProposeVersion(ds, *t);
            TfrmVersNew dlg(owner->window());
            dlg.SetDatum(p.Datum);
            dlg.edBezeichnung->setText(p.Bezeichnung);
            dlg.edVersionOld->setText(p.VersionOld);
            dlg.edVersion->setText(p.Version);
            dlg.edRevision->setText(p.Revision);
            dlg.edRevisionOld->setText(p.RevisionOld);
            dlg.edBearbeiter->setText(p.Bearbeiter);
            // Until here only the proposal has been filled, so leaving the dialog without OK
            // changes nothing.
            if (dlg.ShowModal() != mrOK) return;
            p.Datum = dlg.Datum();
            p.Bezeichnung = dlg.edBezeichnung->text();
            // Trimmed so that a version of blanks alone counts as empty in the test below.
            p.Version = dlg.edVersion->text().trimmed();
            p.Revision = dlg.edRevision->text();
            p.Bearbeiter = dlg.edBearbeiter->text();
            if (p.Version.isEmpty()) return;  // an empty version would leave the row unreleased
            ApplyVersion(ds, p);
        });
    });
    QObject::connect(aChange, &QAction::triggered, menu, [=] {
        CallGuarded([=] {
            const TVersionMenuState s = VersionMenuState(ds, AppContext().ReadOnlyMode);
            if (!s.Change) return;
            if (MessageDlg(LangConstRaw(129), LangConstText(130), mtConfirmation, mbYesNo) != mrYes) return;
            // Read before the change, to find the same row again after the refresh.
            const qint64 id = ds->FieldByName(QStringLiteral("ID"))->AsLargeInt();
            ChangeVersion(ds, *t);
            // Only a list with the version view on is refreshed here; the callback below runs in
            // either case.
            if (toggle && toggle->isChecked()) {
                ds->Refresh();
                if (ds->Locate(QStringLiteral("ID"), id)) AppContext().CentreRecord(ds);
            }
            if (afterChange) afterChange();
        });
    });
    QObject::connect(aShow, &QAction::triggered, menu, [=] {
        CallGuarded([=] {
            if (!ds->Active() || ds->IsEmpty()) return;
            const qint64 root = VersionRoot(ds);
            if (root <= 0) return;
            TfrmBauteil frm(owner->window(), AppContext().DB);
            QString caption;
            if (tab) {
                // A page of a QTabWidget sits in an inner stacked widget, so the tab control is
                // two parents up. If it is not found, the caption stays empty.
                if (auto* pg = qobject_cast<QTabWidget*>(tab->parentWidget() ? tab->parentWidget()->parentWidget() : nullptr))
                    caption = pg->tabText(pg->indexOf(tab));
            }
            frm.setWindowTitle(caption + QStringLiteral(" - ") + aShow->text());
            frm.qryDoku.SQL.SetText(VersionFamilySQL(*t));
            // The statement and its root must be set before the form is told to use this query.
            // The form lives on the stack and is gone once the modal window closes.
            frm.qryDoku.ParamByName(QStringLiteral("root"))->SetValue(root);
            frm.Use(&frm.qryDoku);
            frm.ShowModal();
        });
    });
    if (toggle)
        new TRightUp(toggle, [menu, toggle](Qt::KeyboardModifiers) {
            // Notes on the menu which button opened it, as a popup does not tell that itself.
            menu->setProperty("Tag", QVariant::fromValue<void*>(toggle));
            menu->popup(toggle->mapToGlobal(QPoint(0, toggle->height())));
        });
    return m;
}
