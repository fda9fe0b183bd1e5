/*
 * Runs a documents sheet that is set up twice, once for projects and once for devices, from one
 * class fed with a table of object names. DoOpen turns the owner, version toggle and status filter
 * into SQL, opens the dataset and returns to the former row; AfterOpen then prepares the fields
 * and fills the lists. With each change of row DataChange and Enable bring buttons, combos and
 * editors into line, binding the detail controls either to the row's own fields or to those of the
 * linked register document. The document, part and variant combos are not data bound, so their
 * handlers write the ids and the dataset events set the combos back. Build has to run before
 * BindEvents, and lastPart_, openedFor_ and boundToSource_ remember what the controls currently
 * show.
 */
#include "documents/OwnerDokuPage.h"
#include "print/templates/PrintButton.h"

#include "common/FieldTexts.h"
#include "common/GridDraw.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/Navigate.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/PageServices.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "documents/DokuRegisterPage.h"
#include "documents/DocsWidgets.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "documents/uDoku.h"
#include "documents/uDokuVersion.h"
#include "documents/uHandbuch.h"
#include "documents/uThema.h"
#include "parts/uBauteil.h"
#include "parts/fAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBGrid.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace docsui;

// The values are matched to the fields of TPDokuNames by position, so an entry added or moved
// there has to be added or moved in both tables. Prefix entries are completed in Build: "spPPD"
// and "New" give the button name "spPPDNew". The table is static, so the returned reference stays
// valid for the rest of the run.
const TPDokuNames& ProjectDokuNames()
{
    static const TPDokuNames n{"tabPPDoku", "qPDoku", "dsPDoku", "grdPPDoku", "spPPD", "spPPDoku", "spPPDokuFilter",
                               "popPPDokuStatus", "cboPPDokuThema", "spFilterPDokuThema", "cboPPDoku", "spPPDoku",
                               "spGotoDoku1", "cboPPDokuBauteil", "cboPPDokuCase", "spPPDBauteil", "spGotoBauteil6",
                               "spGotoBauteilLG6", "dbedPPDokuBez", "dbedPPDokuKurzBez", "dbedPPDokuDatum",
                               "dbedPPDokuVersion", "dbedPPDokuInfo", "DBMemoPPDoku", "dbedHandbuch17", "dbedHandbuch18PDF",
                               "spHandbuch17", "spHandbuchPDF18", "chkPPDokuQuelle", "spPPDokuDatum", "spPPDokuInfoEtikett",
                               "spPPDVersion", "popPPDVers", "mnPPDVers", false};
    return n;
}

// Same order of values as in the project table. The closing true marks the device sheet, which
// decides the manual folder, the name of the picture list, the trace texts and the main tab that
// BeforePost brings to the front.
const TPDokuNames& DeviceDokuNames()
{
    static const TPDokuNames n{"tabPGDoku", "qPGDoku", "dsPGDoku", "grdPGDoku", "spPGD", "spPGDoku", "spPGDokuFilter",
                               "popPGDokuStatus", "cboPGDokuThema", "spFilterPGDokuThema", "cboPGDoku", "spPGDoku",
                               "spGotoDoku2", "cboPGDokuBauteil", "cboPGDokuCase", "spPGDBauteil", "spGotoBauteil8",
                               "spGotoBauteilLG8", "dbedPGDokuBez", "dbedPGDokuKurzBez", "dbedPGDokuDatum",
                               "dbedPGDokuVersion", "dbedPGDokuInfo", "DBMemoPGDoku", "dbedHandbuch20", "dbedHandbuch21PDF",
                               "spHandbuch20", "spHandbuchPDF21", "chkPGDokuQuelle", "spPGDokuDatum", "spPGDokuInfoEtikett",
                               "spPGDVersion", "popPGDVers", "mnPGDVers", true};
    return n;
}

// Pages enter this list in their constructor and leave it in their destructor; the list does not
// own them. As a local static it is created on first use and does not depend on the order in which
// globals are set up.
QList<TOwnerDokuPage*>& PDokuPages()
{
    static QList<TOwnerDokuPage*> pages;
    return pages;
}

// Each page refills its document combo, but only a project page also rereads its rows:
// RegisterChanged gets true when N.device is false.
void RefreshPDokuPages()
{
    for (TOwnerDokuPage* p : PDokuPages()) p->RegisterChanged(!p->N.device);
}

// Navigation has to come first, because OwnerID reports the record that the owner page shows at
// that moment. If the navigation did not arrive at ownerId, the comparison in the loop fails and
// no sheet is switched.
void ShowPDokuOf(bool device, qint64 ownerId, qint64 dokuId)
{
    Navigator().Go(device ? TNavTarget::Device : TNavTarget::Project, ownerId);
    for (TOwnerDokuPage* p : PDokuPages()) {
        if (p->N.device != device || p->OwnerID() != ownerId) continue;
        // A QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the
        // grandparent of the sheet, not its parent.
        auto* pg = qobject_cast<QTabWidget*>(p->tab->parentWidget() ? p->tab->parentWidget()->parentWidget() : nullptr);
        if (pg) pg->setCurrentWidget(p->tab);
        // Bringing the sheet to the front rereads the rows only if the owner changed, so the
        // explicit DoOpen is what picks up documents linked since the last open. LocateDoku needs
        // those rows and therefore comes last.
        p->DoOpen();
        p->LocateDoku(dokuId);
    }
}

// Handles the project sheet first, then the device sheet. If the main window has no such tab, the
// matching reference is left as the caller passed it.
void BuildOwnerDokuSheets(QObject* parent, TOwnerDokuPage*& project, TOwnerDokuPage*& device)
{
    for (const bool dev : {false, true}) {
        QWidget* t = MainTabSheet(dev ? QStringLiteral("tabPGDoku") : QStringLiteral("tabPPDoku"));
        if (!t) continue;
        // The service is looked up at each call instead of being stored, so a callback registered
        // after the sheet was built is still found. The lambdas copy dev because they live on
        // after the loop has ended.
        auto owner = [dev]() -> const TOwnerPageService& { return dev ? PageServices().DevicePage : PageServices().ProjectPage; };
        auto missing = [dev](const char* call) {
            ReportMissingService(dev ? QStringLiteral("DevicePage") : QStringLiteral("ProjectPage"), QLatin1String(call));
        };
        // An owner id of 0 stands for "no owner"; it is also the result when the service has no
        // CurrentOwner, after that has been reported.
        auto* page = new TOwnerDokuPage(dev ? DeviceDokuNames() : ProjectDokuNames(), t, [owner, missing]() -> qint64 {
            if (owner().CurrentOwner) return owner().CurrentOwner();
            missing("CurrentOwner");
            return 0;
        }, parent);
        // The sheet reads for the record shown whenever the owner page shows another record or a sheet other than its overview.
        QObject::connect(&AppEvents(), &TAppEvents::OwnerSheetShown, page, [page, dev](bool ofDevice, QWidget*, bool overview) {
            if (ofDevice == dev && !overview) page->OwnerChanged();
        });
        if (owner().ShowOwnerName) owner().ShowOwnerName(page->q);
        else missing("ShowOwnerName");
        (dev ? device : project) = page;
    }
}

namespace {
QString Name(const char* prefix, const char* suffix) { return QLatin1String(prefix) + QLatin1String(suffix); }

// Returns 0 both for a field the dataset lacks and for a null value, so callers can test for "> 0"
// without looking at either case themselves.
qint64 IdOf(TDataSet* ds, const char* f)
{
    TField* x = ds->FindField(QLatin1String(f));
    return x && !x->IsNull() ? x->AsLargeInt() : 0;
}

// A grid copy's choice goes to the page combo, which the handlers read.
void TakeChoice(QComboBox* sender, QComboBox* page)
{
    // The index is copied, not the id, so both combos must hold the same entries in the same
    // order. With 5 entries in the page combo the indexes 0 to 4 are taken, 5 is ignored, and -1
    // passes and clears the choice. A null sender means that the page combo itself was used.
    if (!sender || sender == page || sender->currentIndex() >= page->count()) return;
    const QSignalBlocker b(page);
    page->setCurrentIndex(sender->currentIndex());
}

// Writes a field that is locked against the user, such as Status or Projekt_ID, by lifting the
// lock for this one assignment and then restoring whatever state it had before.
void SetRO(TField* f, const QVariant& v)
{
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(v);
    f->SetReadOnly(ro);
}
}  // namespace

// Creates the dataset, its update object and its source, then the controls, then the handlers. No
// rows are read here; that waits until the sheet is shown. The dataset and the source belong to
// the page and are deleted in the destructor.
TOwnerDokuPage::TOwnerDokuPage(const TPDokuNames& names, QWidget* tab_, std::function<qint64()> ownerId, QObject* parent)
    : QObject(parent), N(names), tab(tab_), OwnerID(std::move(ownerId))
{
    q = new TZQuery(QLatin1String(N.dataset));
    // A switch of the read-only mode changes what may be edited without any change of row, so the
    // controls are worked out again. A closed dataset can be skipped, because DoOpen ends with the
    // same step.
    connect(&AppEvents(), &TAppEvents::ReadOnlyModeChanged, this, [this](bool) {
        if (q->Active()) CallGuarded([this] { Enable(); });
    });
    q->Connection = AppContext().DB;
    u = std::make_unique<TZUpdateSQL>();
    SetupPDokuUpdate(*u);
    q->SetUpdateObject(u.get());
    // The default view just puts a statement in place; DoOpen replaces it with one for the actual
    // owner and filters.
    PDokuListSQL(*q, {});
    ds = new TDataSource(q, QLatin1String(N.source));
    AppContext().RegisterQuery(q);
    // The calculated texts of part and variant.
    q->AddCalculatedField(QStringLiteral("Bauteil"), TFieldType::ftString, 100);
    q->AddCalculatedField(QStringLiteral("BauteilVariante"), TFieldType::ftString, 200)->SetDisplayLabel(QStringLiteral("Variante"));
    // BindEvents attaches the drawing and editor handlers to the grid, so the grid must have been
    // created by Build.
    Build();
    BindEvents();
    PDokuPages() << this;
    if (auto* pg = qobject_cast<QTabWidget*>(tab->parentWidget() ? tab->parentWidget()->parentWidget() : nullptr))
        connect(pg, &QTabWidget::currentChanged, this, [this, pg](int) {
            // Rows are loaded when the sheet comes to the front, which spares the query while the
            // user looks at other sheets of the owner.
            if (pg->currentWidget() == tab) CallGuarded([this] { Shown(); });
        });
}

// The handlers that would still reach into the page are removed before the dataset goes, since
// closing it could otherwise call AfterClose and touch the buttons. The source is deleted before
// the dataset it points to. u is destroyed after this body has ended, so the dataset is detached
// from it while it still exists.
TOwnerDokuPage::~TOwnerDokuPage()
{
    PDokuPages().removeAll(this);
    q->BeforeClose = nullptr;
    q->AfterClose = nullptr;
    ds->OnDataChange = nullptr;
    AppContext().UnregisterQuery(q);
    delete ds;
    q->SetUpdateObject(nullptr);
    delete q;
}

// Creates the record bar, the list and the detail form, stores the controls in the members and
// connects their clicks. The controls are children of the tab, so Qt deletes them together with
// it.
void TOwnerDokuPage::Build()
{
    QWidget* w = tab;
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(2, 2, 2, 2);
    auto* panTop = new QWidget(w);
    panTop->setObjectName(Name(N.recordPrefix, "Top"));
    auto* bar = new QHBoxLayout(panTop);
    bar->setContentsMargins(0, 0, 0, 0);
    auto rb = [&](const char* suffix, const QString& text) {
        // The byte array keeps the joined name alive while Btn runs; the pointer handed over is
        // not valid beyond this lambda.
        const QByteArray n = QByteArray(N.recordPrefix) + suffix;
        QToolButton* b = Btn(panTop, n.constData(), text);
        bar->addWidget(b);
        return b;
    };
    spNew = rb("New", QStringLiteral("Neu"));
    spCopy = rb("Copy", QStringLiteral("Kopie"));
    spSave = rb("Save", QStringLiteral("Speichern"));
    spAbort = rb("Abort", QStringLiteral("Abbruch"));
    spDelete = rb("Delete", QStringLiteral("Löschen"));
    spPrint = rb("Print", QStringLiteral("Drucken"));
    bar->addSpacing(12);
    spVersion = Btn(panTop, N.versionButton, QStringLiteral("Version"), QStringLiteral("Import/Export"), true);
    bar->addWidget(spVersion);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Status"), panTop));
    spFilter = Btn(panTop, N.filter, QStringLiteral("Y"), QStringLiteral("Filter auf aktuellen Status"), true);
    bar->addWidget(spFilter);
    // A QButtonGroup is exclusive by default, so checking the button of one status releases the
    // one before. DataChange relies on this and just checks the button it wants.
    auto* group = new QButtonGroup(panTop);
    // The loop index is the status value itself. It serves as the button's id and Tag, as its
    // place in spStatus and as the argument of StatusClick, so these must stay in step.
    for (int i = 0; i < kDokuStatusCount; ++i) {
        const TDokuStatus& s = DokuStatus(i);
        auto* b = new TStatusButton(panTop, QLatin1String(N.statusPrefix) + QLatin1String(s.Suffix));
        b->setText(QString::fromUtf8(s.Caption));
        b->setToolTip(QString::fromUtf8(s.Text));
        b->setCheckable(true);
        b->Color = s.Color();
        b->Tag = i;
        b->setFixedWidth(28);
        group->addButton(b, i);
        spStatus[i] = b;
        bar->addWidget(b);
        OnClick(b, this, [this, i] { StatusClick(i); });
    }
    bar->addStretch(1);
    lay->addWidget(panTop);

    auto* split = new QSplitter(Qt::Vertical, w);
    grid = new TDBGrid(split, QLatin1String(N.grid));
    grid->SetDataSource(ds);
    auto* lower = new QWidget(split);
    auto* ll = new QHBoxLayout(lower);
    ll->setContentsMargins(0, 2, 0, 0);
    auto* det = new QWidget(lower);
    auto* g = new QGridLayout(det);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(3);
    // Document of the register.
    auto* lbDoku = new QLabel(QStringLiteral("D&okumentation"), det);
    auto* dokuRow = EditRow(det);
    cboDoku = new QComboBox(dokuRow);
    cboDoku->setObjectName(QLatin1String(N.doku));
    // With this policy the width does not follow the longest entry, so a long document title
    // cannot push the detail form wider.
    cboDoku->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    spDoku = Btn(dokuRow, N.dokuChoose, QStringLiteral("…"), QStringLiteral("Auswahl Dokumentation"));
    spGotoDoku = Btn(dokuRow, N.gotoDoku, QStringLiteral("→"), QStringLiteral("Gehe zu Dokumentation"));
    chkQuelle = new TDBCheckBox(dokuRow, QLatin1String(N.quelle));
    chkQuelle->setText(QStringLiteral("Quelle Doku"));
    chkQuelle->SetDataSource(ds);
    chkQuelle->SetDataField(QStringLiteral("QuelleDoku"));
    for (QWidget* x : std::initializer_list<QWidget*>{cboDoku, spDoku, spGotoDoku, chkQuelle}) dokuRow->layout()->addWidget(x);
    static_cast<QHBoxLayout*>(dokuRow->layout())->setStretch(0, 1);
    lbDoku->setBuddy(cboDoku);
    g->addWidget(lbDoku, 0, 0);
    g->addWidget(dokuRow, 0, 1, 1, 3);
    edBez = Edit(g, 1, 0, QStringLiteral("&Bezeichnung"), det, N.bez, ds, "Bezeichnung", 3);
    edKurzBez = Edit(g, 2, 0, QStringLiteral("&Kurzbez."), det, N.kurzBez, ds, "KurzBez");
    edVersion = Edit(g, 2, 2, QStringLiteral("Version"), det, N.version, ds, "Version");
    // The version text cannot be typed: the control is read-only and takes no focus, and AfterOpen
    // also locks the field, which covers editing in the list.
    edVersion->setReadOnly(true);
    edVersion->setFocusPolicy(Qt::NoFocus);
    Paint(edVersion, false);
    auto* lbDatum = new QLabel(QStringLiteral("&Datum"), det);
    auto* datumRow = EditRow(det);
    edDatum = new TDBEdit(datumRow, QLatin1String(N.datum));
    edDatum->SetDataSource(ds);
    edDatum->SetDataField(QStringLiteral("Datum"));
    spDatum = Btn(datumRow, N.datumButton, QStringLiteral("…"), QStringLiteral("Datum auswählen"));
    datumRow->layout()->addWidget(edDatum);
    datumRow->layout()->addWidget(spDatum);
    lbDatum->setBuddy(edDatum);
    g->addWidget(lbDatum, 3, 0);
    g->addWidget(datumRow, 3, 1);
    auto* lbThema = new QLabel(QStringLiteral("&Thema"), det);
    auto* themaRow = EditRow(det);
    cboThema = new TDBComboBox(themaRow, QLatin1String(N.thema));
    cboThema->SetDataSource(ds);
    cboThema->SetDataField(QStringLiteral("Thema"));
    cboThema->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    spThemaFilter = Btn(themaRow, N.themaFilter, QStringLiteral("Y"), QStringLiteral("Filter auf Thema"), true);
    themaRow->layout()->addWidget(cboThema);
    themaRow->layout()->addWidget(spThemaFilter);
    lbThema->setBuddy(cboThema);
    g->addWidget(lbThema, 3, 2);
    g->addWidget(themaRow, 3, 3);
    // Builds one labelled file row and hands the new edit back through the reference. The returned
    // container is where AddHandbuchButtons gets to place its buttons, which is why the row is
    // returned and not just added to the grid.
    auto fileRow = [&](int row, const QString& caption, const char* name, const char* field, TDBEdit*& edit) {
        auto* l = new QLabel(caption, det);
        auto* r = EditRow(det);
        edit = new TDBEdit(r, QLatin1String(name));
        edit->SetDataSource(ds);
        edit->SetDataField(QLatin1String(field));
        r->layout()->addWidget(edit);
        l->setBuddy(edit);
        g->addWidget(l, row, 0);
        g->addWidget(r, row, 1, 1, 3);
        return r;
    };
    const TManualFolder folder = N.device ? TManualFolder::Geraet : TManualFolder::Projekt;
    THandbuchButtons* h1 = AddHandbuchButtons(fileRow(4, QStringLiteral("Dokument"), N.handbuch, "Handbuch", edHandbuch), q,
                                              QStringLiteral("Handbuch"), QLatin1String(N.spHandbuch), folder, edHandbuch);
    THandbuchButtons* h2 = AddHandbuchButtons(fileRow(5, QStringLiteral("PDF"), N.handbuchPDF, "HandbuchPDF", edHandbuchPDF), q,
                                              QStringLiteral("HandbuchPDF"), QLatin1String(N.spHandbuchPDF), folder,
                                              edHandbuchPDF);
    spHandbuch = h1->spChoose;
    spHandbuchExec = h1->spExec;
    spHandbuchPDF = h2->spChoose;
    spHandbuchPDFExec = h2->spExec;
    auto* lbPart = new QLabel(QStringLiteral("B&auteil"), det);
    auto* partRow = EditRow(det);
    cboPart = new QComboBox(partRow);
    cboPart->setObjectName(QLatin1String(N.part));
    cboPart->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    spPart = Btn(partRow, N.partChoose, QStringLiteral("…"), QStringLiteral("Auswahl Bauteil"));
    spGotoPart = Btn(partRow, N.gotoPart, QStringLiteral("→"), QStringLiteral("Gehe zu Bauteil"));
    cboVariant = new QComboBox(partRow);
    cboVariant->setObjectName(QLatin1String(N.variant));
    cboVariant->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    spGotoVariant = Btn(partRow, N.gotoVariant, QStringLiteral("→"), QStringLiteral("Gehe zu Variante"));
    for (QWidget* x : std::initializer_list<QWidget*>{cboPart, spPart, spGotoPart, cboVariant, spGotoVariant})
        partRow->layout()->addWidget(x);
    // Positions 0 and 3 of the row are the part and variant combos. Equal stretch lets them share
    // the spare width while the buttons keep theirs; inserting a control before the variant combo
    // would shift the second index.
    static_cast<QHBoxLayout*>(partRow->layout())->setStretch(0, 1);
    static_cast<QHBoxLayout*>(partRow->layout())->setStretch(3, 1);
    lbPart->setBuddy(cboPart);
    g->addWidget(lbPart, 6, 0);
    g->addWidget(partRow, 6, 1, 1, 3);
    auto* lbInfo = new QLabel(QStringLiteral("&Info"), det);
    auto* infoRow = EditRow(det);
    edInfo = new TDBEdit(infoRow, QLatin1String(N.info));
    edInfo->SetDataSource(ds);
    edInfo->SetDataField(QStringLiteral("Info"));
    spInfo = Btn(infoRow, N.infoButton, QStringLiteral("Etikett"), QStringLiteral("Info-Etikett"));
    infoRow->layout()->addWidget(edInfo);
    infoRow->layout()->addWidget(spInfo);
    lbInfo->setBuddy(edInfo);
    g->addWidget(lbInfo, 7, 0);
    g->addWidget(infoRow, 7, 1, 1, 3);
    auto* lbMemo = new QLabel(QStringLiteral("Bemerkung"), det);
    memo = new TDBMemo(det, QLatin1String(N.memo));
    memo->SetDataSource(ds);
    memo->SetDataField(QStringLiteral("Bemerkung"));
    lbMemo->setBuddy(memo);
    g->addWidget(lbMemo, 0, 4, Qt::AlignTop);
    // Spans the 8 grid rows 0 to 7, from the document row down to the info row. A further row in
    // the form needs a larger span here.
    g->addWidget(memo, 0, 5, 8, 1);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 2);
    g->setColumnStretch(5, 3);
    ll->addWidget(det, 1);
    auto* panBild = new QWidget(lower);
    panBild->setObjectName(Name(N.recordPrefix, "Bild"));
    panBild->setMinimumWidth(220);
    ll->addWidget(panBild);
    Bild = AddBildList(panBild, q, N.device ? QStringLiteral("BildPGDoku") : QStringLiteral("BildPPDoku"));
    split->addWidget(grid);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    lay->addWidget(split, 1);
    InstallDBMemoHandlers(memo);
    // The eventFilter of this page keeps arrow keys from changing these combos while no edit is
    // under way. The cast gives the list one common element type.
    for (QComboBox* c : {static_cast<QComboBox*>(cboThema), cboDoku, cboPart, cboVariant}) c->installEventFilter(this);

    popStatus = new QMenu(w);
    popStatus->setObjectName(QLatin1String(N.statusMenu));
    // The entries take their text from the status buttons, so the buttons must exist by now. Each
    // entry carries its status value as data, and all start ticked, which matches the released
    // filter button.
    for (int i = 0; i < kDokuStatusCount; ++i) {
        QAction* a = popStatus->addAction(spStatus[i]->toolTip());
        a->setCheckable(true);
        a->setChecked(true);
        a->setData(i);
        statusItems << a;
        connect(a, &QAction::triggered, this, [this](bool) {
            CallGuarded([this] {
                // The filter button shows whether the ticks restrict the list: unticking a single
                // entry presses it, and ticking the last missing one releases it. setChecked
                // raises no click, so the user's ticks are not replaced by those of FilterClick.
                bool all = true;
                for (QAction* x : statusItems) all = all && x->isChecked();
                spFilter->setChecked(!all);
                DoOpen();
            });
        });
    }

    RecordToolbar().Register(QLatin1String(N.tab), q);
    RecordToolbar().Bind(spNew, TRecordToolbar::acNew);
    RecordToolbar().Bind(spCopy, TRecordToolbar::acCopy);
    RecordToolbar().Bind(spSave, TRecordToolbar::acSave);
    RecordToolbar().Bind(spAbort, TRecordToolbar::acAbort);
    RecordToolbar().Bind(spDelete, TRecordToolbar::acDelete);
    WirePrintButton(spPrint, q);
    OnClick(spDatum, this, [this] {
        if (q->Active() && !AppContext().ReadOnlyMode) CalendarClick(tab, q->FieldByName(QStringLiteral("Datum")));
    });
    // The toggle is part of the SQL, so the list has to be read again. DoOpen passes on the root
    // id of the current row along with it.
    OnClick(spVersion, this, [this] { DoOpen(); });
    OnClick(spFilter, this, [this] { FilterClick(); });
    new TRightUp(spFilter, [this](Qt::KeyboardModifiers) { popStatus->popup(spFilter->mapToGlobal(QPoint(0, spFilter->height()))); });
    OnClick(spThemaFilter, this, [this] { ThemaFilterClick(); });
    new TRightUp(spThemaFilter, [this](Qt::KeyboardModifiers m) {
        // The keypad flag is masked out before the test, so it does not count as a modifier; with
        // Shift, Ctrl or Alt held, no pick list opens.
        if ((m & ~Qt::KeypadModifier) == Qt::NoModifier) ThemaFilterPick();
    });
    OnClick(spDoku, this, [this] { ChooseDoku(); });
    OnClick(spGotoDoku, this, [this] { GotoDoku(); });
    OnClick(spPart, this, [this] { ChoosePart(); });
    OnClick(spGotoPart, this, [this] {
        // The variant is passed as 0 here to go to the part itself; the button next to the variant
        // passes both ids.
        if (IdOf(q, "Bauteil_ID") > 0) GotoPartOrVariant(IdOf(q, "Bauteil_ID"), 0);
    });
    OnClick(spGotoVariant, this, [this] {
        if (IdOf(q, "BauteilVariante_ID") > 0) GotoPartOrVariant(IdOf(q, "Bauteil_ID"), IdOf(q, "BauteilVariante_ID"));
    });
    // QComboBox emits activated when the user picks an entry, not when code calls setCurrentIndex.
    // Enable and the fill methods can therefore move these combos without starting an edit;
    // connecting currentIndexChanged instead would write to the row while the user merely scrolls
    // through the list.
    connect(cboDoku, &QComboBox::activated, this, [this](int) { CallGuarded([this] { DokuChanged(); }); });
    connect(cboPart, &QComboBox::activated, this, [this](int) { CallGuarded([this] { PartChanged(); }); });
    connect(cboVariant, &QComboBox::activated, this, [this](int) { CallGuarded([this] { VariantChanged(); }); });
    TVersionMenu vm = MakeVersionMenu(w, N.versionMenu, N.versionPrefix, q, PDokuVersionTable(), tab, spVersion, [this] { DoOpen(); });
    popVers = vm.Menu;
}

// Attaches the handlers of dataset, source and grid. Shared functions are assigned directly, while
// lambdas are used where the page's own controls or state are needed.
void TOwnerDokuPage::BindEvents()
{
    q->BeforeOpen = qryBeforeOpen;
    q->BeforeClose = qryBeforeClose;
    q->BeforeRefresh = qryBeforeRefresh;
    q->BeforeCancel = qryBeforeCancel;
    // Runs after each opening, and so again after every filter or version change. The order
    // counts: fields are locked first, because the collection of editable fields further down
    // leaves out those that are locked, and the lists are filled last.
    q->AfterOpen = [this](TDataSet* d) {
        for (const char* h : {"ID", "ID_ID_Version", "Projekt_ID", "ProjektVersion_ID", "Doku_ID", "Foto_ID", "Bauteil_ID",
                              "BauteilVariante_ID", "DokuThema", "DokuInfo", "DokuArchiv", "DokuNr", "IDGUID", "IDGUIDT",
                              "Geloescht", "OptA", "OptB", "OptC", "Kennz", "DokuBemerkung"})
            if (TField* f = d->FindField(QLatin1String(h))) f->SetVisible(false);
        // These values are set by code, not by the user. Code that writes one of them has to lift
        // the lock first, as SetRO does for Status and Projekt_ID.
        for (const char* r : {"ID", "ID_ID_Version", "Projekt_ID", "Foto_ID", "Status", "Version", "AendDatum", "IDGUID", "IDGUIDT"})
            if (TField* f = d->FindField(QLatin1String(r))) f->SetReadOnly(true);
        // The register's columns are shown here for information; they belong to another document
        // record and are not editable from this list.
        for (const QString& c : PDokuRegisterColumns())
            if (TField* f = d->FindField(c)) f->SetReadOnly(true);
        if (TField* f = d->FindField(QStringLiteral("Doku_ID"))) f->SetDisplayLabel(QStringLiteral("Dokumentation"));
        if (TField* f = d->FindField(QStringLiteral("BauteilVariante_ID"))) f->SetDisplayLabel(QStringLiteral("Variante ID"));
        // A null status counts as 0, the same rule that the cell colour and the status button
        // follow. When the register page exists, its button hints supply the texts, so both places
        // show the same wording.
        if (TField* f = d->FindField(QStringLiteral("Status")))
            f->OnGetText = [](TField* fl, QString& t, bool) {
                t.clear();
                if (fl->DataSet()->IsEmpty()) return;
                t = DokuStatusText(fl->IsNull() ? 0 : fl->AsInteger(), DokuRegisterPageOf() ? DokuRegisterPageOf()->StatusTexts() : QList<QString>{});
            };
        // Without a register page a null gives an empty text, not the text of status 0, because
        // here it means that the row has no register status to show.
        if (TField* f = d->FindField(QStringLiteral("DokuStatus")))
            f->OnGetText = [](TField* fl, QString& t, bool disp) {
                if (DokuRegisterPageOf()) DokuRegisterPageOf()->qDokuStatusGetText(fl, t, disp);
                else t = fl->IsNull() ? QString() : DokuStatusText(fl->AsInteger());
            };
        for (const char* n : {"Datum", "DokuDatum"})
            if (TField* f = d->FindField(QLatin1String(n))) {
                f->OnGetText = qDatumGetText;
                f->OnSetText = qDatumSetText;
            }
        for (const char* n : {"Handbuch", "HandbuchPDF", "DokuHandbuch", "DokuHandbuchPDF"})
            if (TField* f = d->FindField(QLatin1String(n))) {
                f->OnGetText = qHandbuchGetText;
                f->OnSetText = qHandbuchSetText;
            }
        for (const char* n : {"Bemerkung", "DokuBemerkung"})
            if (TField* f = d->FindField(QLatin1String(n))) f->OnGetText = qBeschreibungGetText;
        for (const char* n : {"QuelleDoku", "AutoNr", "DokuArchiv"})
            if (TField* f = d->FindField(QLatin1String(n))) {
                f->OnGetText = qJaNeinGetText;
                f->OnSetText = qJaNeinSetText;
            }
        if (TField* f = d->FindField(QStringLiteral("AendDatum"))) f->OnGetText = qAendDatumGetText;
        // Shows the document's title in place of its id by looking it up in cboDoku. Entry 0 is
        // the blank one, so a real hit has an index of at least 1; an id missing from the combo
        // gives an empty cell.
        if (TField* f = d->FindField(QStringLiteral("Doku_ID")))
            f->OnGetText = [this](TField* fl, QString& t, bool) {
                t.clear();
                const int i = fl->AsLargeInt() > 0 ? cboDoku->findData(fl->AsLargeInt()) : -1;
                if (i >= 1) t = cboDoku->itemText(i);
            };
        for (const char* n : {"Bezeichnung", "Thema", "DokuBez", "Handbuch"})
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayWidth(22);
        for (const char* n : {"Status", "DokuStatus"})
            if (TField* f = d->FindField(QLatin1String(n))) f->SetDisplayWidth(16);
        d->NotifyLayoutChange();
        // Collected on the first opening only. Enable later locks and unlocks these very fields,
        // so a second pass made while a version row is current would find them locked and drop
        // them. The pointers are kept, which requires the field objects to outlive a close. Status
        // and Version are in the list of names but were locked above, so they stay out and Enable
        // does not unlock them.
        if (!editableBuilt_) {
            editableBuilt_ = true;
            for (const char* n : {"Bezeichnung", "KurzBez", "Datum", "Status", "Doku_ID", "Version", "Revision", "Bearbeiter",
                                  "Thema", "Handbuch", "HandbuchPDF", "Info", "AutoNr", "Nr", "OptA", "OptB", "OptC",
                                  "Bemerkung", "Kennz", "Bauteil", "Bauteil_ID", "BauteilVariante", "BauteilVariante_ID"})
                if (TField* f = d->FindField(QLatin1String(n)); f && !f->ReadOnly()) editable_ << f;
        }
        // A freshly opened dataset has nothing to save or abort; AfterEdit enables both buttons as
        // soon as an edit begins.
        spSave->setEnabled(false);
        spAbort->setEnabled(false);
        spNew->setEnabled(!d->ReadOnly());
        spCopy->setEnabled(!d->ReadOnly());
        spDelete->setEnabled(!d->ReadOnly() && !d->IsEmpty());
        for (QToolButton* b : {spPrint, spVersion, spHandbuch, spHandbuchPDF}) b->setEnabled(true);
        FillThemaList();
        FillcboDoku();
    };
    // Enables nothing by itself: the next AfterOpen turns the buttons on again as the new rows
    // require.
    q->AfterClose = [this](TDataSet*) {
        for (QToolButton* b : {spAbort, spSave, spNew, spCopy, spDelete, spPrint, spVersion, spHandbuch, spHandbuchPDF})
            b->setEnabled(false);
    };
    q->AfterEdit = [this](TDataSet*) {
        spAbort->setEnabled(true);
        spSave->setEnabled(true);
    };
    q->AfterInsert = [this](TDataSet* d) {
        q->AfterEdit(d);
        // -1 differs from anything IdOf returns for a row without a part, so Enable sees a change
        // and sets the part and variant combos for the new row.
        lastPart_ = -1;
        DataChange();  // a new row is editable whatever the row before was
    };
    q->BeforePost = [this](TDataSet* d) {
        TRACE(N.device ? QStringLiteral("TfrmMain.qPGDokuBeforePost") : QStringLiteral("TfrmMain.qPDokuBeforePost"));
        // A rejected row ends the post with EAbort and stays in edit. The post may have been
        // started while another tab was in front, so the main tab and then this sheet are brought
        // forward, in that order, before the focus goes to the title and the message appears.
        if (!PDokuPrepareRow(d)) {
            if (QWidget* t = MainTabSheet(N.device ? QStringLiteral("tabPGeraet") : QStringLiteral("tabPProjekt")))
                ShowTabSheet(t);
            if (auto* pg = qobject_cast<QTabWidget*>(tab->parentWidget() ? tab->parentWidget()->parentWidget() : nullptr))
                pg->setCurrentWidget(tab);
            tmrSetFocus(edBez);
            ShowMessage(LangConstText(27));
            ErrMsgClear();
            throw EAbort();
        }
        qryBeforePost(d);
        // A theme typed for the first time goes in at position 1, right after the blank entry, so
        // it can be picked at once; the next FillThemaList sorts it in. findText compares with
        // case, so "Plan" and "plan" count as two themes.
        const QString t = d->FieldByName(QStringLiteral("Thema"))->AsString();
        if (!t.isEmpty() && cboThema->findText(t) < 0) cboThema->insertItem(1, t);
    };
    // Shared by post, delete and cancel. The document combo is not data bound and has to be set
    // back to the current row; std::max turns the -1 of an id that is not found into the blank
    // entry 0.
    auto afterPost = [this](TDataSet* d) {
        spAbort->setEnabled(false);
        spSave->setEnabled(false);
        spDelete->setEnabled(!d->ReadOnly() && !d->IsEmpty());
        const QSignalBlocker b(cboDoku);
        cboDoku->setCurrentIndex(std::max(0, cboDoku->findData(d->IsEmpty() ? 0 : IdOf(d, "Doku_ID"))));
    };
    q->AfterPost = afterPost;
    q->AfterDelete = afterPost;
    // Cancelling can also bring back an earlier part and variant, so on top of the shared steps
    // the part is marked as unknown and the whole row is shown anew.
    q->AfterCancel = [this, afterPost](TDataSet* d) {
        afterPost(d);
        lastPart_ = -1;
        DataChange();
    };
    // The state of the delete button doubles as permission: DataChange disables it for version
    // rows and in the version view. A delete started some other way is thus stopped quietly with
    // EAbort before any dependent row is touched.
    q->BeforeDelete = [this](TDataSet* d) {
        if (!spDelete->isEnabled() || spDelete->isHidden()) {
            ErrMsgClear();
            throw EAbort();
        }
        qryBeforeDeleteCascade(d, *StandardCascade(QLatin1String(N.dataset)));
    };
    // Fills a new row with its owner, status 0, today's date at midnight and QuelleDoku 0, so it
    // starts with its own fields and not those of a register document. Projekt_ID takes the owner
    // id on the device sheet as well.
    q->OnNewRecord = [this](TDataSet* d) {
        d->DisableControls();
        SetRO(d->FieldByName(QStringLiteral("Projekt_ID")), OwnerID ? OwnerID() : 0);
        SetRO(d->FieldByName(QStringLiteral("Status")), 0);
        SetRO(d->FieldByName(QStringLiteral("Datum")), QDateTime(QDate::currentDate(), QTime(0, 0)));
        SetRO(d->FieldByName(QStringLiteral("QuelleDoku")), 0);
        d->EnableControls();
        // These combos are not data bound and would go on showing the part of the row before. An
        // empty variant combo has no entry 0 to select, hence the -1.
        cboPart->setCurrentIndex(0);
        cboVariant->setCurrentIndex(cboVariant->count() > 0 ? 0 : -1);
        if (Bild) Bild->SetFotoID(false, 0, 0, 0, 0, 0, 0, {});
    };
    // Called for row after row, so the texts come through the caches of PartText and VariantText
    // and not from a query each time. A part or variant without a text is stored as null.
    q->OnCalcFields = [this](TDataSet* d) {
        const qint64 p = IdOf(d, "Bauteil_ID"), v = IdOf(d, "BauteilVariante_ID");
        const QString pt = p > 0 ? PartText(p) : QString();
        const QString vt = v > 0 ? VariantText(v) : QString();
        d->FieldByName(QStringLiteral("Bauteil"))->SetValue(pt.isEmpty() ? QVariant() : QVariant(pt));
        d->FieldByName(QStringLiteral("BauteilVariante"))->SetValue(vt.isEmpty() ? QVariant() : QVariant(vt));
    };
    // Takes effect while the dataset is filtered, which SetThemaFilter and DoOpen switch on.
    q->OnFilterRecord = [this](TDataSet* d) { return ThemaFilter.Matches(d); };
    ds->OnDataChange = [this](TDataSource*, TField* f) {
        // Changes that name a single field are ignored here. Code that alters a field on which
        // other controls depend, as DokuChanged and PartChanged do, therefore calls DataChange
        // itself.
        if (!f) CallGuarded([this] { DataChange(); });
    };
    grid->OnDrawColumnCell = [this](TDBGrid* g, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                                    TGridCanvas& canvas) {
        SetGridDrawFocusRect(g, rect, state, canvas);
        TDataSet* d = field->DataSet();
        const QString n = field->FieldName();
        // The first matching branch decides the colour. A null Status is drawn like status 0,
        // while a null DokuStatus is drawn in the button colour, because no register status exists
        // for that row.
        if (n.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("DokuStatus"), Qt::CaseInsensitive) == 0) {
            if (d->IsEmpty()) canvas.BrushColor = clWindow;
            else if (field->IsNull() && n.startsWith(QLatin1String("Doku"))) canvas.BrushColor = DarkenColor(clBtnFace, 0, 0, 0);
            else canvas.BrushColor = DarkenColor(DokuStatusColor(field->IsNull() ? 0 : field->AsInteger()), 0, 0, 0);
        } else if (n.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0) {
            // The version column keeps the button colour in all rows, in line with its locked
            // field.
            canvas.BrushColor = DarkenColor(clBtnFace, 0, 0, 0);
        } else if (n.compare(QLatin1String("QuelleDoku"), Qt::CaseInsensitive) == 0) {
            // Without a linked document there is no register record to take values from, so the
            // cell is greyed just as Enable disables the checkbox.
            if (IdOf(d, "Doku_ID") <= 0) canvas.BrushColor = DarkenColor(clBtnFace, 0, 0, 0);
        } else if (editable_.contains(field) && !d->FieldByName(QStringLiteral("Version"))->AsString().isEmpty()) {
            canvas.BrushColor = DarkenColor(clBtnFace, 0, 0, 0);
        }
        SetGridDrawColor(g, field, state, canvas, true, false);
        SetGridDrawColorSort(g, field, state, canvas);
        canvas.FillRect(rect);
        DrawColumnCellMemo(g, rect, dataCol, field, state);
    };
    grid->OnSelectEditor = [this](TDBGrid*, int, TField* f, QWidget*& editor) { SelectEditor(f, editor); };
}

// Looks a part's name up once and keeps it, because OnCalcFields asks for it for every row. An id
// without a part is kept too, as an empty text, so it does not cost a query per row either.
QString TOwnerDokuPage::PartText(qint64 id)
{
    auto it = partTexts_.constFind(id);
    if (it != partTexts_.constEnd()) return *it;
    auto r = CreateROQuery(AppContext().DB);
    r->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM bauteil WHERE ID=:id"));
    r->ParamByName(QStringLiteral("id"))->SetValue(id);
    r->Open();
    const QString t = r->IsEmpty() ? QString() : r->Fields(0)->AsString();
    partTexts_.insert(id, t);
    return t;
}

// Works like PartText, with a cache of its own because part and variant ids come from different
// tables and may be equal.
QString TOwnerDokuPage::VariantText(qint64 id)
{
    auto it = variantTexts_.constFind(id);
    if (it != variantTexts_.constEnd()) return *it;
    auto r = CreateROQuery(AppContext().DB);
    r->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM bauteilvariante WHERE ID=:id"));
    r->ParamByName(QStringLiteral("id"))->SetValue(id);
    r->Open();
    const QString t = r->IsEmpty() ? QString() : r->Fields(0)->AsString();
    variantTexts_.insert(id, t);
    return t;
}

// While the dataset is only browsing, a plain arrow key on these combos is swallowed; otherwise it
// would change the choice and put the row into edit. During an edit the keys work as usual, and
// combinations such as Alt+Down pass in either state.
bool TOwnerDokuPage::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && q->State() == dsBrowse &&
        (o == cboThema || o == cboDoku || o == cboPart || o == cboVariant)) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The four arrow codes follow one another in Qt as Left, Up, Right, Down, so one range
        // test covers them. The arrows of the number pad carry the keypad flag, which is masked
        // out.
        if (k->key() >= Qt::Key_Left && k->key() <= Qt::Key_Down && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
            return true;
    }
    return QObject::eventFilter(o, e);
}

// Offers the themes of the whole table, not just those of the current owner.
void TOwnerDokuPage::FillThemaList()
{
    auto r = CreateROQuery(AppContext().DB);
    r->SQL.SetText(QStringLiteral("SELECT DISTINCT Thema FROM projektdoku\nORDER BY Thema"));
    r->Open();
    // The list starts with one blank entry, and empty themes from the table are left out. As the
    // rows arrive sorted, comparing with the last entry is enough to drop repeats: "", "Plan",
    // "Plan", "Test" becomes blank, "Plan", "Test".
    QStringList items{QString()};
    for (; !r->Eof(); r->Next()) {
        const QString t = r->Fields(0)->AsString();
        if (!t.isEmpty() && items.last() != t) items << t;
    }
    const QSignalBlocker b(cboThema);
    cboThema->clear();
    cboThema->addItems(items);
    // clear() has also wiped the displayed value, so the binding must show the field's theme
    // again.
    cboThema->Binding().Reload();
}

// Refills the combo from the register and selects the current row's document. Entry 0 is blank and
// carries id 0, which DokuChanged turns into a null Doku_ID. An id that the register no longer
// offers also lands on the blank entry.
void TOwnerDokuPage::FillcboDoku()
{
    const QSignalBlocker b(cboDoku);
    cboDoku->clear();
    cboDoku->addItem(QString(), qint64(0));
    for (const auto& [bez, id] : DokuChoices(AppContext().DB)) cboDoku->addItem(bez, id);
    const qint64 cur = q->Active() && !q->IsEmpty() ? IdOf(q, "Doku_ID") : 0;
    cboDoku->setCurrentIndex(std::max(0, cboDoku->findData(cur)));
    // Tag records the id for which the combo was last set. Enable compares it with the row's
    // Doku_ID and searches the entries only when the two differ.
    cboDoku->setProperty("Tag", cur);
}

// Rereads only when the dataset is closed or belongs to another owner, so switching back and forth
// between sheets costs no query and keeps the current row.
void TOwnerDokuPage::Shown()
{
    if (!q->Active() || openedFor_ != (OwnerID ? OwnerID() : 0)) DoOpen();
}

// While another sheet is in front nothing is read. openedFor_ then still holds the former owner,
// so Shown catches up as soon as this sheet comes forward.
void TOwnerDokuPage::OwnerChanged()
{
    auto* pg = qobject_cast<QTabWidget*>(tab->parentWidget() ? tab->parentWidget()->parentWidget() : nullptr);
    if (pg && pg->currentWidget() != tab) return;
    Shown();
}

// Reopens the list with the current filters and returns to the same row if it is still there.
// Everything runs with controls disabled, and the catch block enables them again before passing an
// exception on, since a disabled count left behind would freeze the sheet.
void TOwnerDokuPage::DoOpen()
{
    TRACE(N.device ? QStringLiteral("DoOpenPGDoku") : QStringLiteral("DoOpenPDoku"));
    q->DisableControls();
    try {
        qint64 k = 0, r = 0;
        if (q->Active()) {
            // A pending edit is posted before the close would lose it. If BeforePost rejects the
            // row, the exception leaves here and the list stays open on that row.
            if (q->IsEditing()) q->Post();
            if (!q->IsEmpty()) {
                k = IdOf(q, "ID");
                const qint64 v = IdOf(q, "ID_ID_Version");
                // The root is the document from which a version was made, or the row itself if it
                // is no version. ID 57 with ID_ID_Version 12 gives 12; ID 57 with 0 gives 57.
                r = v >= 1 ? v : k;
            }
            q->Close();
        }
        TPDokuView view;
        view.Owner = OwnerID ? OwnerID() : 0;
        view.Version = spVersion->isChecked();
        view.Root = r;
        view.StatusFilter = spFilter->isChecked();
        for (QAction* a : statusItems)
            if (a->isChecked()) view.Statuses << a->data().toInt();
        PDokuListSQL(*q, view);
        // Noted before the opening so that Shown can tell whose rows the sheet holds.
        openedFor_ = view.Owner;
        q->Open();
        // The theme filter is not part of the SQL but works on the rows read, so it has to be
        // applied again after each opening.
        if (ThemaFilter.On) {
            q->SetFiltered(true);
            q->ApplyFilter();
        }
        // The former row may have dropped out, for instance through the status filter. Locate then
        // fails and the cursor stays where the opening left it.
        if (k > 0 && q->Locate(QStringLiteral("ID"), k)) AppContext().CentreRecord(q);
    } catch (...) {
        q->EnableControls();
        throw;
    }
    q->EnableControls();
    // Even if the row has the same part as before, the combos are set afresh for the reopened
    // list.
    lastPart_ = -1;
    DataChange();
}

// Points the detail controls at the row's own fields or at the register document's, then sets
// which of them accept input. Each entry of the table pairs a control with its two field names, so
// a new detail control needs just one line there.
void TOwnerDokuPage::Bind(bool source, bool locked)
{
    struct B {
        QWidget* control;
        const char *own, *reg;
    };
    const B binds[] = {{edBez, "Bezeichnung", "DokuBez"},       {edKurzBez, "KurzBez", "DokuKurzBez"},
                       {edDatum, "Datum", "DokuDatum"},         {edVersion, "Version", "DokuVersion"},
                       {cboThema, "Thema", "DokuThema"},         {edHandbuch, "Handbuch", "DokuHandbuch"},
                       {edHandbuchPDF, "HandbuchPDF", "DokuHandbuchPDF"}, {edInfo, "Info", "DokuInfo"},
                       {memo, "Bemerkung", "DokuBemerkung"}};
    // This runs with each change of row, so the controls are bound again only when the kind of
    // source really changes.
    if (boundToSource_ != source) {
        boundToSource_ = source;
        for (const B& b : binds) {
            const QString f = QLatin1String(source ? b.reg : b.own);
            if (auto* e = dynamic_cast<TDBEdit*>(b.control)) e->SetDataField(f);
            else if (auto* c = dynamic_cast<TDBComboBox*>(b.control)) c->SetDataField(f);
            else if (auto* m = dynamic_cast<TDBMemo*>(b.control)) m->SetDataField(f);
        }
    }
    // Register values are shown but not changed from here, so editing needs a row with its own
    // values that is not locked. The version edit stays read-only even then.
    const bool own = !source && !locked;
    for (const B& b : binds) {
        if (auto* e = dynamic_cast<TDBEdit*>(b.control)) e->setReadOnly(!own || e == edVersion);
        if (auto* m = dynamic_cast<TDBMemo*>(b.control)) m->setReadOnly(!own);
        Paint(b.control, own && b.control != edVersion);
    }
    // The theme combo is disabled as a whole, where the edits and the memo are merely set
    // read-only and still let their text be selected.
    cboThema->setEnabled(own);
}

// Decides for the current row what can be edited and returns whether its own fields are open to
// input. A row with a version text counts as locked, as does everything in read-only mode. An
// empty list is not locked: the document and part combos stay usable, because choosing an entry
// there appends the first row.
bool TOwnerDokuPage::Enable()
{
    const bool have = q->Active() && !q->IsEmpty();
    const bool locked = AppContext().ReadOnlyMode || (have && !q->FieldByName(QStringLiteral("Version"))->AsString().isEmpty());
    const bool source = have && q->FieldByName(QStringLiteral("QuelleDoku"))->AsInteger() != 0;
    const qint64 doku = have ? IdOf(q, "Doku_ID") : 0;
    // The box needs a linked document to be ticked, but a row already ticked keeps it enabled, so
    // the tick can be removed even when the link is gone.
    chkQuelle->setEnabled(have && !locked && (source || doku > 0));
    // The field follows the checkbox so that the list cannot change what the form forbids.
    if (TField* f = q->FindField(QStringLiteral("QuelleDoku"))) f->SetReadOnly(!chkQuelle->isEnabled());
    if (Bild) Bild->ReadOnly = locked;
    for (QToolButton* b : {spHandbuch, spHandbuchPDF, spDatum}) b->setEnabled(have && !source && !locked);
    for (QWidget* c : std::initializer_list<QWidget*>{cboDoku, spDoku, cboPart, spPart}) {
        c->setEnabled(!locked);
        if (qobject_cast<QComboBox*>(c)) Paint(c, !locked);
    }
    if (have) {
        const qint64 part = IdOf(q, "Bauteil_ID");
        // Refilling the variants takes a query, so it happens only when the part differs from the
        // one last shown. With the same part it is enough to select the row's variant among the
        // entries already there.
        if (part != lastPart_) {
            lastPart_ = part;
            if (cboPart->count() == 0) Fillcbo(QStringLiteral("bauteil"), cboPart);
            const int idx = cboPart->findData(part);
            // An index of 0 or -1 means no part or one that the combo lacks, and the variant combo
            // is then emptied.
            FillVariants(idx > 0 ? part : 0, IdOf(q, "BauteilVariante_ID"));
            const QSignalBlocker b(cboPart);
            cboPart->setCurrentIndex(std::max(0, idx));
        } else {
            const QSignalBlocker b(cboVariant);
            cboVariant->setCurrentIndex(std::max(0, cboVariant->findData(IdOf(q, "BauteilVariante_ID"))));
        }
        if (cboDoku->property("Tag").toLongLong() != doku) {
            cboDoku->setProperty("Tag", doku);
            const QSignalBlocker b(cboDoku);
            cboDoku->setCurrentIndex(std::max(0, cboDoku->findData(doku)));
        }
    }
    // The first entry is the blank one, so with a count of 1 there is nothing to choose.
    cboVariant->setEnabled(have && !locked && cboVariant->count() > 1);
    // The status buttons write the document's status.
    for (QToolButton* b : spStatus)
        if (b) b->setEnabled(have && !AppContext().ReadOnlyMode);
    Bind(source, locked);
    for (TField* f : editable_) f->SetReadOnly(locked);
    return !source && !locked;
}

// Without a part the combo is left with no entries at all, and Enable then disables it because its
// count is not above 1.
void TOwnerDokuPage::FillVariants(qint64 partId, qint64 variantId)
{
    if (partId > 0) FillcboCase(AppContext().DB, partId, variantId, cboVariant);
    else {
        const QSignalBlocker b(cboVariant);
        cboVariant->clear();
    }
}

// Brings the sheet into line with the current row. Enable comes first, as it decides what is
// editable and which fields are bound; the buttons that depend on the row's content follow.
void TOwnerDokuPage::DataChange()
{
    if (!q->Active()) return;
    Enable();
    const bool have = !q->IsEmpty();
    const bool source = have && q->FieldByName(QStringLiteral("QuelleDoku"))->AsInteger() != 0;
    auto text = [this](const char* n) { return q->FieldByName(QLatin1String(n))->AsString(); };
    // The button must judge the file that the edit shows, so it tests the register's field when
    // the row takes its values from there.
    spHandbuchExec->setEnabled(have && !text(source ? "DokuHandbuch" : "Handbuch").isEmpty());
    spHandbuchPDFExec->setEnabled(have && !text(source ? "DokuHandbuchPDF" : "HandbuchPDF").isEmpty());
    spInfo->setEnabled(have && !text("Info").isEmpty());
    spGotoPart->setEnabled(have && IdOf(q, "Bauteil_ID") > 0);
    spGotoVariant->setEnabled(spGotoPart->isEnabled() && IdOf(q, "BauteilVariante_ID") > 0);
    spGotoDoku->setEnabled(have && IdOf(q, "Doku_ID") > 0);
    if (have) {
        TField* st = q->FieldByName(source ? QStringLiteral("DokuStatus") : QStringLiteral("Status"));
        const int s = st->IsNull() ? 0 : st->AsInteger();
        // A value outside the known range is not used as an index; the button checked before then
        // stays as it is.
        if (s >= 0 && s < kDokuStatusCount) spStatus[s]->setChecked(true);
    }
    // In the version view no rows are added, copied or deleted. Elsewhere a row that refers to
    // another through ID_ID_Version can be copied but not deleted.
    spNew->setEnabled(!spVersion->isChecked() && !q->ReadOnly());
    spCopy->setEnabled(spNew->isEnabled() && have);
    spDelete->setEnabled(spNew->isEnabled() && have && IdOf(q, "ID_ID_Version") <= 0);
    if (Bild) {
        const qint64 doku = have ? IdOf(q, "Doku_ID") : 0;
        Bild->SetFotoID(false, have ? IdOf(q, "Foto_ID") : 0, 0, 0, doku > 0 ? Bild->GetDokuFotoID(doku) : 0, 0, 0, {});
    }
}

// Writes the status into the row and leaves it in edit for the user to save. Version rows and rows
// showing a register document are refused, although their status buttons are enabled. The click
// has already moved the pressed state by then, so DataChange presses the button of the stored
// status again.
void TOwnerDokuPage::StatusClick(int value)
{
    if (!q->Active() || q->IsEmpty() || q->ReadOnly() || AppContext().ReadOnlyMode ||
        q->FieldByName(QStringLiteral("QuelleDoku"))->AsInteger() != 0 ||
        !q->FieldByName(QStringLiteral("Version"))->AsString().isEmpty()) {
        DataChange();
        return;
    }
    TField* st = q->FieldByName(QStringLiteral("Status"));
    // A null status is not treated as equal to 0 here, so a click on the first button does store
    // the 0.
    if (!st->IsNull() && st->AsInteger() == value) return;
    if (!q->IsEditing()) q->Edit();
    CheckActiveControlToDB();
    SetRO(st, value);
}

void TOwnerDokuPage::FilterClick()
{
    if (!q->Active()) return;
    const int st = q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("Status"))->AsInteger();
    // Pressed, the button leaves only the current row's status ticked; released, it ticks all. On
    // a row with status 2 just entry 2 stays ticked, and an empty list counts as status 0. The
    // entries react to triggered, which setChecked does not emit, so the list is read once by
    // DoOpen and not once per entry.
    for (QAction* a : statusItems) a->setChecked(!spFilter->isChecked() || a->data().toInt() == st);
    DoOpen();
}

// Stores the filter and applies it to the open rows. On a closed dataset it is merely kept, and
// DoOpen applies it after the next opening.
void TOwnerDokuPage::SetThemaFilter(const TPDokuThemaFilter& f)
{
    ThemaFilter = f;
    if (q->Active()) {
        q->SetFiltered(f.On);
        q->ApplyFilter();
    }
    DataChange();
}

void TOwnerDokuPage::ThemaFilterClick()
{
    if (!q->Active()) return;
    // Posting first keeps an unsaved row from being filtered away in the middle of its edit.
    if (q->IsEditing()) q->Post();
    TPDokuThemaFilter f;
    f.On = spThemaFilter->isChecked();
    if (f.On) f.Thema = cboThema->currentText();
    SetThemaFilter(f);
}

void TOwnerDokuPage::ThemaFilterPick()
{
    if (!q->Active()) return;
    QString picked;
    const QString current = q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("Thema"))->AsString();
    // Any result other than 1 leaves the filter, the button and a pending edit as they are. The
    // post therefore comes after the choice and not before it.
    if (ThemaAuswahl(spThemaFilter, QStringLiteral("projektdoku"), QStringLiteral("Thema"), current, picked, {}, false,
                     OwnerID ? OwnerID() : 0) != 1)
        return;
    if (q->IsEditing()) q->Post();
    spThemaFilter->setChecked(true);
    SetThemaFilter({true, picked});
}

// Handles a choice in the page combo or, when sender is given, in the copy inside the list.
// Choosing the document already linked does not start an edit.
void TOwnerDokuPage::DokuChanged(QComboBox* sender)
{
    if (!q->Active() || AppContext().ReadOnlyMode) return;
    TakeChoice(sender, cboDoku);
    const qint64 id = cboDoku->currentData().toLongLong();
    if (!q->IsEmpty() && id == IdOf(q, "Doku_ID")) return;
    // In an empty list the choice creates the row, and OnNewRecord gives it its owner. The id was
    // read beforehand, because appending runs handlers that may set the combos back.
    if (q->IsEmpty()) q->Append();
    else if (!q->IsEditing()) q->Edit();
    q->FieldByName(QStringLiteral("Doku_ID"))->SetValue(id > 0 ? QVariant(id) : QVariant());
    DataChange();
}

void TOwnerDokuPage::PartChanged(QComboBox* sender)
{
    if (!q->Active() || AppContext().ReadOnlyMode) return;
    TakeChoice(sender, cboPart);
    // Must be read before Append: OnNewRecord sets this combo to its blank entry, and the choice
    // would be gone.
    const qint64 part = cboPart->currentData().toLongLong();
    if (!q->IsEmpty() && part == IdOf(q, "Bauteil_ID")) return;
    if (q->IsEmpty()) q->Append();
    else if (!q->IsEditing()) q->Edit();
    q->FieldByName(QStringLiteral("Bauteil_ID"))->SetValue(part > 0 ? QVariant(part) : QVariant());
    // The old variant belongs to the old part, so it must not stay. Resetting lastPart_ then makes
    // DataChange load the variants of the new part.
    q->FieldByName(QStringLiteral("BauteilVariante_ID"))->Clear();
    lastPart_ = -1;
    DataChange();
    // A count of 2 is the blank entry plus one variant; with 3 or more the user has to choose.
    // VariantChanged is called directly because setCurrentIndex does not emit activated.
    if (part > 0 && cboVariant->count() == 2) {
        // A part with a single variant takes it at once.
        cboVariant->setCurrentIndex(1);
        VariantChanged();
    }
}

// Unlike the other two handlers this one adds no row to an empty list, since a variant needs a
// part first. An id below 0 is treated like no variant and stored as null.
void TOwnerDokuPage::VariantChanged(QComboBox* sender)
{
    if (!q->Active() || q->IsEmpty() || AppContext().ReadOnlyMode) return;
    TakeChoice(sender, cboVariant);
    qint64 v = cboVariant->currentData().toLongLong();
    if (v < 0) v = 0;
    if (v == IdOf(q, "BauteilVariante_ID")) return;
    if (!q->IsEditing()) q->Edit();
    q->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetValue(v > 0 ? QVariant(v) : QVariant());
}

// Offers the same choice as the document combo in a dialog opened below its button, starting from
// the current document. Cancelling or confirming the same document leaves the row untouched and
// starts no edit.
void TOwnerDokuPage::ChooseDoku()
{
    if (!q->Active() || AppContext().ReadOnlyMode) return;
    TfrmAuswahl dlg(tab->window(), AppContext().DB);
    dlg.SelectMode = 6;
    dlg.DokuID = q->IsEmpty() ? 0 : IdOf(q, "Doku_ID");
    dlg.setWindowTitle(spDoku->toolTip());
    dlg.move(spDoku->mapToGlobal(QPoint(0, spDoku->height())));
    if (dlg.ShowModal() != mrOK) return;
    const qint64 id = dlg.DokuID;
    if (!q->IsEmpty() && id == IdOf(q, "Doku_ID")) return;
    if (q->IsEmpty()) q->Append();
    else if (!q->IsEditing()) q->Edit();
    {
        const QSignalBlocker b(cboDoku);
        cboDoku->setCurrentIndex(std::max(0, cboDoku->findData(id)));
    }
    q->FieldByName(QStringLiteral("Doku_ID"))->SetValue(id > 0 ? QVariant(id) : QVariant());
    DataChange();
}

// The dialog returns part and variant together, so both are compared and both are written; picking
// another variant of the same part is a change too. The single variant that PartChanged fills in
// by itself is not added here, as the user has already decided.
void TOwnerDokuPage::ChoosePart()
{
    if (!q->Active() || AppContext().ReadOnlyMode) return;
    TfrmAuswahl dlg(tab->window(), AppContext().DB);
    dlg.SelectMode = 1;
    dlg.BauteilID = q->IsEmpty() ? 0 : IdOf(q, "Bauteil_ID");
    dlg.BauteilVarianteID = q->IsEmpty() ? 0 : IdOf(q, "BauteilVariante_ID");
    dlg.setWindowTitle(spPart->toolTip());
    dlg.move(spPart->mapToGlobal(QPoint(0, spPart->height())));
    if (dlg.ShowModal() != mrOK) return;
    if (!q->IsEmpty() && dlg.BauteilID == IdOf(q, "Bauteil_ID") && dlg.BauteilVarianteID == IdOf(q, "BauteilVariante_ID"))
        return;
    if (q->IsEmpty()) q->Append();
    else if (!q->IsEditing()) q->Edit();
    q->FieldByName(QStringLiteral("Bauteil_ID"))->SetValue(dlg.BauteilID > 0 ? QVariant(dlg.BauteilID) : QVariant());
    q->FieldByName(QStringLiteral("BauteilVariante_ID"))
        ->SetValue(dlg.BauteilVarianteID > 0 ? QVariant(dlg.BauteilVarianteID) : QVariant());
    // The part may be the same with a different variant, or a new one altogether; forgetting it
    // makes Enable rebuild both combos from the row.
    lastPart_ = -1;
    DataChange();
}

void TOwnerDokuPage::GotoDoku()
{
    if (!q->Active() || q->IsEmpty()) return;
    const qint64 id = IdOf(q, "Doku_ID");
    if (id <= 0) return;
    spGotoDoku->parentWidget()->setFocus();
    Navigator().Go(TNavTarget::Document, id);
}

// Returns false when the dataset is closed or no row shown links to the document, which can also
// be due to an active filter.
bool TOwnerDokuPage::LocateDoku(qint64 dokuId)
{
    if (!q->Active() || !q->Locate(QStringLiteral("Doku_ID"), dokuId)) return false;
    AppContext().CentreRecord(q);
    return true;
}

// Called after a change in the register. The combo is refilled even while the dataset is closed;
// rows are reread only on request, since the list also shows the register's own columns.
void TOwnerDokuPage::RegisterChanged(bool refreshList)
{
    FillcboDoku();
    if (!refreshList || !q->Active()) return;
    // A pending edit is saved before the refresh, and the id is taken after that, so a row that
    // was just inserted can be found again as well.
    if (q->IsEditing()) q->Post();
    const qint64 id = q->IsEmpty() ? 0 : IdOf(q, "ID");
    q->Refresh();
    if (id > 0 && q->Locate(QStringLiteral("ID"), id)) AppContext().CentreRecord(q);
}
