// The parts tab: its widgets, datasets and their wiring. The handlers are in
// PartsPage_Records.cpp (datasets) and PartsPage_Navigation.cpp (page).
#include "common/FormBuild.h"
#include "common/GridDrawRule.h"
#include "parts/PartsPage.h"
#include "parts/PartsFollow.h"
#include "print/templates/PrintButton.h"

#include "parts/TypTab.h"
#include "parts/CasePage.h"
#include "db/Navigate.h"
#include "common/uErrMessages.h"
#include "parts/ECadRefs.h"
#include "parts/PartsExport.h"
#include "parts/fTecDataShowInline.h"
#include "parts/SearchPage.h"
#include "parts/PartsTools.h"
#include "parts/CaseExchange.h"
#include "parts/SuchTecData.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "online/uBrowserLinks.h"
#include "common/FieldTexts.h"
#include "db/AppContext.h"
#include "db/PageServices.h"
#include "db/AppEvents.h"
#include "common/SharedHandlers.h"
#include "db/DatasetEvents.h"
#include "db/RecordToolbar.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QScrollBar>
#include <QTabBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

using formbuild::Button;

namespace {

// The buddy gives an ampersand in the text its effect: in "Librar&y" it makes Alt+Y put the focus
// into the library box. Without a buddy the shortcut would lead nowhere.
QLabel* Label(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Creates a child widget with its object name set at once. The parent owns it, so the pointers
// kept in the page must not be deleted there.
template <class T>
T* Named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// Guards a handler: exceptions go to the application's handler.
template <class F>
auto Guard(F f)
{
    return [f](auto&&... args) { CallGuarded([&] { f(args...); }); };
}

// Adds one field definition to a dataset. A missing label or a width of 0 leaves the field's own
// default, and without further arguments the field is visible and writable. Labels are read as
// UTF-8 because some contain umlauts. Example: the arguments nullptr, 0, false, true at the end
// make a hidden, read-only field, as used for the ID columns.
TField* PartDef(TDataSet* ds, const char* name, TFieldType type, int size, const char* label = nullptr, int width = 0,
            bool visible = true, bool readOnly = false)
{
    TField* f = ds->AddField(QLatin1String(name), type, size);
    if (label) f->SetDisplayLabel(QString::fromUtf8(label));
    if (width > 0) f->SetDisplayWidth(width);
    f->SetVisible(visible);
    f->SetReadOnly(readOnly);
    return f;
}

}  // namespace

namespace {

// A list on a sub page keeps one line when the page is squeezed, not the few lines
// of a scroll area's own minimum: the part list above gets the rest. Measured again
// when its page comes to the front, once header and rows have their real sizes.
void PartsOneLineMinimum(QTableView* grid)
{
    // Marks the grid, so that PartsFitDetailMinimum finds it again among the tables of a page and
    // repeats this measurement.
    grid->setProperty("partsOneLine", true);
    // Without columns yet the header has no height of its own: a line of text stands in.
    QHeaderView* head = grid->horizontalHeader();
    // Example: with a font 16 pixels high and no columns yet, the header counts as 16 + 8 = 24
    // pixels. The next call with columns present replaces this by the real height.
    const int header = head->count() > 0 ? head->sizeHint().height() : grid->fontMetrics().height() + 8;
    // Header, one row, the horizontal scroll bar and the frame on both edges. With 24, 30, 15 and
    // a frame of 1 this gives 24 + 30 + 15 + 2 = 71 pixels. The scroll bar counts even while
    // hidden, so the one row is not covered when it appears.
    grid->setMinimumHeight(header + grid->verticalHeader()->defaultSectionSize() +
                           grid->horizontalScrollBar()->sizeHint().height() + 2 * grid->frameWidth());
}

// The detail tabs below the part list are as low as the page shown allows, not as
// the largest of all sub pages: the pages behind are left out of the tab control's
// minimum, so the splitter stops at the fields of the page in front and follows
// that page when one of its panels is shown or hidden.
void PartsFitDetailMinimum(QTabWidget* pg)
{
    if (!pg) return;
    for (int i = 0; i < pg->count(); ++i) {
        QWidget* page = pg->widget(i);
        QSizePolicy policy = page->sizePolicy();
        // Ignored takes a page's height out of the tab control's minimum, Preferred puts it back
        // in. Only the vertical policy is changed, so the width still allows for all the pages and
        // does not jump when the user changes tabs.
        policy.setVerticalPolicy(page == pg->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        page->setSizePolicy(policy);
    }
    // Tables without the mark keep their own minimum; only those that went through
    // PartsOneLineMinimum before are measured again.
    if (QWidget* page = pg->currentWidget())
        for (QTableView* grid : page->findChildren<QTableView*>())
            if (grid->property("partsOneLine").toBool()) PartsOneLineMinimum(grid);
    // Size policies and minimum heights take effect on the surrounding splitter only when its
    // layout asks again, which this triggers.
    pg->updateGeometry();
}

}  // namespace

// The order matters. Datasets come first because the widgets bind to them, then the widgets, then
// the type tree, then the services offered to the program, and last the feature objects, which use
// all of these. A page without tabBauteil or pgBauteil gets its datasets but none of the part
// widgets, so code further down has to allow for null widget pointers.
TPartsPage::TPartsPage(QWidget* tabBauteil, QTabWidget* pgBauteil, QWidget* tabSuche, QWidget* tabCase, QWidget* tabTyp, QObject* parent) : QObject(parent), tabBauteil(tabBauteil), pgBauteil(pgBauteil), tabSuche(tabSuche), tabCase(tabCase), tabTyp(tabTyp)
{
    setObjectName(QStringLiteral("PartsPage"));
    // The first test is for a page without a parent created while there is no main window: two
    // null pointers would compare equal and make it the main page.
    inMain_ = parent && parent == AppContext().MainWindow;
    CreateDatasets();
    if (tabBauteil && pgBauteil) {
        BuildListArea();
        BuildPartPage();
        BuildVariantPage();
        BuildListPages();
        BindToolbar();
        // The height is fitted before the data handler runs, so the layout is right even when
        // pgBauteilChange ends in an exception.
        connect(pgBauteil, &QTabWidget::currentChanged, this, [this](int) {
            PartsFitDetailMinimum(this->pgBauteil);
            CallGuarded([this] { pgBauteilChange(); });
        });
        // The sub pages are complete once every feature has built its part of them.
        QMetaObject::invokeMethod(this, [this] { PartsFitDetailMinimum(this->pgBauteil); }, Qt::QueuedConnection);
    }
    // The type tree opens before the part list, whose type column reads its paths.
    if (tabTyp) ConnectTypTab();
    // Only the main window's page serves the rest of the program. The functions stored here
    // capture this page, so they must not outlive it; Owner lets the destructor recognise its own
    // offer and withdraw it.
    if (inMain_) {
        TPartsService& offer = PageServices().Parts;
        offer.Owner = this;
        offer.PartText = [this](TField* f, QString& text, bool shown) { qBauteil_IDGetText(f, text, shown); };
        offer.VariantText = [this](TField* f, QString& text, bool shown) { qBauteilVariante_ID2GetText(f, text, shown); };
        offer.VariantLongText = [this](TField* f, QString& text, bool shown) { qBauteilVariante_IDGetText(f, text, shown); };
        offer.PartList = [this]() -> TDataSet* { return qBauteil.get(); };
        offer.VariantList = [this]() -> TDataSet* { return qBVari.get(); };
        offer.VariantsFollowPart = [this] { return VariantsFollowPart(); };
        offer.VariantCaseText = [this](qint64 variant) { return slLagerCaseText(variant); };
        offer.FillVariantCases = [this] { FillslLagerCase(); };
        offer.ShowVariantState = [this] { dsBVariDataChange(); };
        offer.MarkVariantSumsStale = [this] { VariantSumsStale = true; };
        // Wrapped, not copied: the member is read at each call and stays empty on a page that has
        // no type tab.
        offer.RefreshTyp = [this] {
            if (RefreshTyp) RefreshTyp();
        };
        offer.FillVariantChoice = [this](QComboBox* combo, const QString& first) { CopyslLagerCase(combo, first); };
        // The order buttons hand their list's current row to the orders page.
        const std::pair<QToolButton*, std::function<TDataSet*()>> orderButtons[] = {
            {btnBestellBauteil1, [this]() -> TDataSet* { return qBauteil.get(); }},
            {btnBestellBauteil2, [this]() -> TDataSet* { return qBVari.get(); }},
            {btnBestellBauteil8, [this] { return StockList(); }}};
        // The array ends with this block, so each handler takes its own copy of the list function.
        // That function runs only at the click, which means the stock list is the one in use at
        // that moment. A button that was not built is skipped.
        for (const auto& [button, list] : orderButtons)
            if (button)
                connect(button, &QToolButton::clicked, this, [list] {
                    CallGuarded([list] {
                        const auto& order = PageServices().Ordering.OrderFromList;
                        if (order) order(list());
                        else ReportMissingService(QStringLiteral("Ordering"), QStringLiteral("OrderFromList"));
                    });
                });
        connect(&AppEvents(), &TAppEvents::StockChanged, this, [this] { CallGuarded([this] { RefreshBauteil(); }); });
        connect(&AppEvents(), &TAppEvents::PartTextsChanged, this, [this] { ClearTextCaches(); });
        for (TZAbstractQuery* q : std::initializer_list<TZAbstractQuery*>{qBauteil.get(), qBVari.get(), qBVTyp.get()})
            AppContext().RegisterQuery(q);
        // The parts tab is the first page: its list opens with the start, and
        // again whenever the tab is shown while it is closed.
        AppContext().AddStartList([this] { OpenPartList(); });
        AppContext().AddPageShown(QStringLiteral("tabBauteil"), [this] { OpenPartList(); });
    }
    // From here on the features are built on the finished page, and later ones need earlier ones:
    // the case exchange needs the case page and a DBExp connection, the technical search needs the
    // search page. A missing tab leaves its pointer null, and what depends on it is not created.
    if (tabCase) CasePage = new TCasePage(tabCase, this);
    if (CasePage && inMain_ && AppContext().DBExp) new TCaseExchange(CasePage, AppContext().DB, AppContext().DBExp);
    if (tabSuche) Search = new TSearchPage(this, tabSuche);
    if (Search) new TSuchTecData(Search, Db());
    new TPartsExport(this);  // the export menu of spBExp and the console's CAD entries
    if (tabBauteil && pgBauteil) Tools = new TPartsTools(this);
    new TECadRefs(this);  // library drop-downs and the footprint references
    // Joins two features that do not know each other: the search page calls the case page's quick
    // filter through this function. It is set only when both exist.
    if (Search && CasePage)
        Search->CaseQuickFilter = [this](QObject* timer) { CasePage->edSchnellsucheCaseChange(timer); };
    if (inMain_) RegisterJumps();
    // The widgets go with the main window's tabs, before this page and its
    // datasets: from then on no event of the lists the sub pages follow may reach them.
    if (tabBauteil)
        connect(tabBauteil, &QObject::destroyed, this, [this] {
            for (TDataSet::Event* e : {&qBVari->AfterScroll, &qBVari->AfterOpen, &qBVari->AfterClose, &qBVari->AfterPost,
                                       &qBVari->AfterRefresh})
                *e = nullptr;
            dsBauteil->OnDataChange = nullptr;
        });
}

// Connects the type tab with the part list through functions kept as members. They stay empty on a
// page without a type tab, which is why callers such as the type menu and the XML export test them
// before use.
void TPartsPage::ConnectTypTab()
{
    TypTab = new TTypTab(tabTyp, this);
    TypTab->tvBTyp = tvBTyp;
    TypPathText = [this](qint64 id) { return TypTab->TypPath(id); };
    // Passes on both the type the part has now and the one it had when editing began. A part moved
    // from type 5 to type 8 hands over 8 and 5, so that both places in the tree can be brought up
    // to date.
    RefreshTyp = [this] {
        if (!qBauteil->Active() || qBauteil->IsEmpty()) return;
        TypTab->RefreshTyp(qBauteil->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt(), PartTypeBeforeEdit);
    };
    ChooseBauteilTyp = [this] {
        if (!qBauteil->Active() || qBauteil->IsEmpty()) return;
        // The part's own type first; without one the type the filter tree stands on.
        qint64 preselect = qBauteil->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt();
        // The part's type is kept if the tree knows it. Example: a part without a type (0), or
        // with type 7 when no node 7 exists, opens the choice on the node that is current in the
        // filter tree instead.
        if (tvBTyp && tvBTyp->currentItem() && (preselect <= 0 || !FindTypNode(tvBTyp, preselect)))
            preselect = tvBTyp->currentItem()->data(0, Qt::UserRole).toLongLong();
        const QPoint at = spBauteilTyp->mapToGlobal(QPoint(0, spBauteilTyp->height()));
        const qint64 id = TypTab->ChooseTyp(preselect, &at);
        // A result of 0 or less leaves the part's type as it is.
        if (id > 0) SetBauteilTyp(id);
    };
    TypTab->PartsMoved = [this] {
        if (qBauteil->Active()) qBauteil->Refresh();
        RefreshBauteil();
    };
    if (tvBTyp)
        connect(tvBTyp, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
            CallGuarded([this, item] { tvBTypChange(item); });
        });
}

// The type filter tree: the node and every node below it, "*" shows all parts.
void TPartsPage::tvBTypChange(QTreeWidgetItem* item)
{
    // On a closed list nothing happens; no filter is remembered for a later opening.
    if (!qBauteil->Active()) return;
    CheckPostBauteil(false);  // pending edits belong to the part shown before
    const QList<qint64> ids = item ? TypTab->PartFilterIds(item->data(0, Qt::UserRole).toLongLong()) : QList<qint64>{};
    // No ids means no restriction, not an empty list: the filter function is dropped and filtering
    // switched off. A null item, as when the tree is cleared, ends here as well.
    if (ids.isEmpty()) {
        qBauteil->OnFilterRecord = nullptr;
        if (qBauteil->Filtered()) qBauteil->SetFiltered(false);
        return;
    }
    // The filter outlives this call and is asked for each record, so it holds its own copy of the
    // ids, as a set for quick lookup. Example: a node 5 with 6 and 7 below gives {5, 6, 7}; a part
    // of type 6 stays, one of type 9 is hidden.
    const QSet<qint64> wanted(ids.begin(), ids.end());
    qBauteil->OnFilterRecord = [wanted](TDataSet* d) {
        return wanted.contains(d->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt());
    };
    // With filtering already on, only the function has changed, so the records have to be tested
    // again; otherwise switching the filter on does it.
    if (qBauteil->Filtered()) qBauteil->ApplyFilter();
    else qBauteil->SetFiltered(true);
}

// The services go first, because their functions capture this page. Owner is compared so that the
// offer of another page is left in place. After that the events are cut before the members are
// destroyed, since a dataset that closes would otherwise call handlers of a page that is half
// gone.
TPartsPage::~TPartsPage()
{
    if (PageServices().Parts.Owner == this) PageServices().Parts = TPartsService();
    // Dependent lists come before the one they hang on: the type row, then the variants, then the
    // parts. The null test covers a dataset that was never created.
    for (TDataSet* ds : std::initializer_list<TDataSet*>{qBVTyp.get(), qBVari.get(), qBauteil.get()}) {
        // The window's widgets are gone by now: closing must not reach them.
        if (!ds) continue;
        ds->BeforeClose = nullptr;
        ds->AfterClose = nullptr;
        ds->AfterScroll = nullptr;
        ds->BeforeScroll = nullptr;
    }
    for (TDataSource* s : std::initializer_list<TDataSource*>{dsBauteil.get(), dsBVari.get(), dsBVTyp.get()})
        if (s) s->OnDataChange = nullptr;
}

TZConnection* TPartsPage::Db() const { return AppContext().DB; }
int TPartsPage::Kind() const { return Db() ? Db()->Kind() : 0; }
bool TPartsPage::ReadOnlyMode() const { return AppContext().ReadOnlyMode; }

// ---- datasets ------------------------------------------------------------------

void TPartsPage::CreateDatasets()
{
    // Creates the queries, their update objects and data sources, then sets SQL, fields and
    // events. Nothing is opened here, so field definitions and handlers are in place before the
    // first record arrives.
    qBauteil = std::make_unique<TZQuery>(QStringLiteral("qBauteil"));
    uBauteil = std::make_unique<TZUpdateSQL>();
    dsBauteil = std::make_unique<TDataSource>(qBauteil.get(), QStringLiteral("dsBauteil"));
    qBVari = std::make_unique<TZQuery>(QStringLiteral("qBVari"));
    uBVari = std::make_unique<TZUpdateSQL>();
    dsBVari = std::make_unique<TDataSource>(qBVari.get(), QStringLiteral("dsBVari"));
    qBVTyp = std::make_unique<TZReadOnlyQuery>(QStringLiteral("qBVTyp"));
    dsBVTyp = std::make_unique<TDataSource>(qBVTyp.get(), QStringLiteral("dsBVTyp"));
    TZConnection* db = Db();
    for (TZAbstractQuery* q : std::initializer_list<TZAbstractQuery*>{qBauteil.get(), qBVari.get(), qBVTyp.get()})
        q->Connection = db;

    qBauteil->SQL.SetText(QStringLiteral("SELECT * FROM bauteil ORDER BY Bezeichnung"));
    SetupBauteilUpdate(*uBauteil);
    qBauteil->SetUpdateObject(uBauteil.get());
    qBVari->SQL.SetText(BVariListSQL(0).join(QLatin1Char('\n')));
    SetupBVariUpdate(*uBVari, 0);
    qBVari->SetUpdateObject(uBVari.get());
    // One row with the defaults a type gives to its variants. The handler of dsBVTyp further down
    // turns them into hints and placeholders; they are not written into the record there.
    qBVTyp->SQL.SetText(QStringLiteral("SELECT ID, BarFormat, VLibrary, VInfo, VBezKurz FROM tree_typ WHERE ID = :ID"));

    SetupFields();

    // Events.
    auto h = [this](void (TPartsPage::*m)(TDataSet*)) {
        // Binds a member function to this page, so that the events below can name their handlers
        // directly. The result captures the page, which is why the destructor clears those that
        // could still fire.
        return [this, m](TDataSet* ds) { (this->*m)(ds); };
    };
    qBauteil->BeforeOpen = qryBeforeOpen;
    qBauteil->AfterOpen = h(&TPartsPage::qBauteilAfterOpen);
    qBauteil->BeforeClose = h(&TPartsPage::qBauteilBeforeClose);
    qBauteil->AfterClose = h(&TPartsPage::qBauteilAfterClose);
    qBauteil->BeforeRefresh = qryBeforeRefresh;
    // Leaving a row and starting a new one both pass the check for pending edits first.
    // tvBTypChange runs the same check with false before it changes the filter.
    qBauteil->BeforeScroll = [this](TDataSet*) { CheckPostBauteil(true); };
    qBauteil->BeforeInsert = qBauteil->BeforeScroll;
    qBauteil->AfterScroll = h(&TPartsPage::qBauteilAfterScroll);
    qBauteil->OnCalcFields = h(&TPartsPage::qBauteilCalcFields);
    // Has to be read before the edit: afterwards the field may already hold the new type.
    // RefreshTyp hands this value over together with the current one.
    qBauteil->BeforeEdit = [this](TDataSet*) { PartTypeBeforeEdit = qBauteil->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt(); };
    qBauteil->AfterEdit = h(&TPartsPage::qBauteilAfterEdit);
    // Copies the function as it is now. Whoever assigns AfterEdit anew later, or moves its
    // assignment below this line, has to treat AfterInsert as well. The same holds for the other
    // events set from one another here.
    qBauteil->AfterInsert = qBauteil->AfterEdit;
    qBauteil->BeforePost = h(&TPartsPage::qBauteilBeforePost);
    qBauteil->AfterPost = h(&TPartsPage::qBauteilAfterPost);
    qBauteil->AfterCancel = qBauteil->AfterPost;
    // The other open lists may still show the deleted part, so they are read again before the page
    // itself settles as after a post.
    qBauteil->AfterDelete = [this](TDataSet* ds) {
        RefreshUsersOfPart();
        qBauteilAfterPost(ds);
    };
    qBauteil->BeforeCancel = qryBeforeCancel;
    qBauteil->BeforeDelete = h(&TPartsPage::qBauteilBeforeDelete);
    qBauteil->OnNewRecord = h(&TPartsPage::qBauteilNewRecord);
    // The field is null when the record as a whole has changed, and set when a single field has.
    // The signal goes out only in the first case, so typing in one field does not make the sub
    // pages read their lists again.
    dsBauteil->OnDataChange = [this](TDataSource*, TField* f) {
        dsBauteilDataChange(this);
        // The sub pages of other folders follow the part (their commands too, where the variants are not read).
        if (!f) emit AppEvents().CurrentPartChanged(PartID());
    };

    qBVari->BeforeOpen = h(&TPartsPage::qBVariBeforeOpen);
    // Opening the variants lands on a row without a scroll: the lists below follow it too.
    qBVari->AfterOpen = [this](TDataSet* ds) {
        qBVariAfterOpen(ds);
        qBVariAfterScroll(ds);
    };
    qBVari->BeforeClose = qryBeforeClose;
    qBVari->AfterClose = [this](TDataSet* ds) {
        qBVariAfterClose(ds);
        EmitCurrentVariant();
    };
    // Read again (a booking anywhere, another workstation's): the sub pages read their totals again.
    qBVari->AfterRefresh = [this](TDataSet*) { EmitCurrentVariant(); };
    // A refresh runs the statement again with its parameter. Setting the current part here keeps
    // the variants of a part left earlier from being read once more.
    qBVari->BeforeRefresh = [this](TDataSet* ds) {
        qryBeforeRefresh(ds);
        qBVari->ParamByName(QStringLiteral("BauteilID"))->SetValue(PartID());
    };
    qBVari->AfterScroll = h(&TPartsPage::qBVariAfterScroll);
    qBVari->BeforeInsert = [this](TDataSet*) {
        // A variant belongs to a part: none is made while the list shows no part.
        if (PartID() < 1) Abort();
        // SetupFields makes this column read-only. It is opened only for the insert, so that the
        // new record can take its part, and AfterInsert, which is the same function as AfterEdit,
        // closes it again. A variant therefore cannot be moved to another part by editing.
        qBVari->FieldByName(QStringLiteral("Bauteil_ID"))->SetReadOnly(false);
    };
    qBVari->BeforeEdit = [this](TDataSet*) { VariantCaseBeforeEdit = qBVari->FieldByName(QStringLiteral("Gehause_ID"))->AsLargeInt(); };
    qBVari->AfterEdit = [this](TDataSet*) {
        if (spBAbort1) spBAbort1->setEnabled(true);
        if (spBSave1) spBSave1->setEnabled(true);
        qBVari->FieldByName(QStringLiteral("Bauteil_ID"))->SetReadOnly(true);
        // The supplier and compartment sheets belong to a variant, so they show only when there is
        // a part and the variant list has a row.
        const bool show = PartID() > 0 && !qBVari->IsEmpty();
        if (pgBauteil && tabBLief) {
            pgBauteil->setTabVisible(pgBauteil->indexOf(tabBLief), show);
            pgBauteil->setTabVisible(pgBauteil->indexOf(tabBKiste), show);
        }
    };
    qBVari->AfterInsert = qBVari->AfterEdit;
    qBVari->BeforePost = h(&TPartsPage::qBVariBeforePost);
    qBVari->AfterPost = [this](TDataSet* ds) {
        qBVariAfterPost(ds);
        EmitCurrentVariant();
    };
    qBVari->BeforeCancel = qryBeforeCancel;
    // A new variant given up makes the one before current: its scroll brings the stock rows.
    qBVari->AfterCancel = [this](TDataSet* ds) { qBVariAfterPost(ds); };
    qBVari->BeforeDelete = h(&TPartsPage::qBVariBeforeDelete);
    qBVari->AfterDelete = h(&TPartsPage::qBVariAfterDelete);
    qBVari->OnNewRecord = h(&TPartsPage::qBVariNewRecord);
    dsBVari->OnDataChange = [this](TDataSource*, TField*) { dsBVariDataChange(); };
    dsBVTyp->OnDataChange = [this](TDataSource*, TField*) {
        // Tested once for all the reads below: a closed or empty query has no record to take a
        // field from.
        const bool empty = !qBVTyp->Active() || qBVTyp->IsEmpty();
        // Example: a VInfo holding only spaces is trimmed to nothing, and the configured caption
        // takes its place as placeholder and hint.
        QString info = empty ? QString() : qBVTyp->FieldByName(QStringLiteral("VInfo"))->AsString().trimmed();
        // Without a text of the type the configured caption of the info field stands in.
        if (info.isEmpty()) info = AppContext().ParBauteilVarianteInfo;
        if (dbedBVarInfo) {
            dbedBVarInfo->setPlaceholderText(info);
            dbedBVarInfo->setToolTip(info);
        }
        // The type's default library is the library list's hint; a part without type has none.
        if (cboBLagerLib) {
            const QString hint = empty ? QString() : qBVTyp->FieldByName(QStringLiteral("VLibrary"))->AsString();
            cboBLagerLib->setToolTip(hint);
            // Only an editable combo box has a line edit, so cboBLagerLib must stay editable for
            // this line to work. The placeholder shows the type's library while the variant has
            // none of its own; the record is not changed.
            cboBLagerLib->lineEdit()->setPlaceholderText(hint);
        }
        // The label can be printed from the variant's own text or from the substitute. As info may
        // already be the configured caption, that caption alone is enough to enable the button.
        if (spVInfoEtikett && qBVari->Active())
            spVInfoEtikett->setEnabled(!qBVari->FieldByName(QStringLiteral("Info"))->AsString().isEmpty() || !info.isEmpty());
    };
    for (TZAbstractQuery* q : std::initializer_list<TZAbstractQuery*>{qBVTyp.get()})
        q->BeforeOpen = qryBeforeOpen;
}

void TPartsPage::SetupFields()
{
    using FT = TFieldType;
    TZQuery* b = qBauteil.get();
    PartDef(b, "ID", FT::ftInteger, 0, nullptr, 0, false, true);
    PartDef(b, "Foto_ID", FT::ftInteger, 0, nullptr, 0, false, true);
    PartDef(b, "tree_typ_ID", FT::ftInteger, 0, "Typ ID", 0, false, true);
    // Not a column of the table: qBauteilCalcFields fills it for each record. The drawing rule of
    // grdBauteil and the edit dbedTyp refer to it by this name.
    TField* typ = b->AddCalculatedField(QStringLiteral("tree_typ"), FT::ftString, 1000);
    typ->SetDisplayLabel(QStringLiteral("Typ"));
    typ->SetDisplayWidth(16);
    PartDef(b, "Bezeichnung", FT::ftString, 100, nullptr, 18);
    PartDef(b, "Beschreibung", FT::ftMemo, 0, nullptr, 32)->OnGetText = qBeschreibungGetText;
    PartDef(b, "Handbuch", FT::ftString, 250, nullptr, 14);
    PartDef(b, "Library", FT::ftString, 70, nullptr, 0, false);
    PartDef(b, "LibraryRef", FT::ftString, 70, nullptr, 0, false);
    PartDef(b, "Kennz", FT::ftInteger, 0, nullptr, 6)->SetAlignment(TAlignment::taCenter);
    PartDef(b, "Info", FT::ftString, 255, nullptr, 22);
    PartDef(b, "AendDatum", FT::ftDateTime, 0, nullptr, 0, false, true)->OnGetText = qAendDatumGetText;
    PartDef(b, "IDGUID", FT::ftString, 38, nullptr, 0, false, true);
    PartDef(b, "IDGUIDT", FT::ftFloat, 0, nullptr, 0, false, true)->OnGetText = qIDGUIDTGetText;

    TZQuery* v = qBVari.get();
    // Sets the number mask and returns the field, so that a text handler can be attached in the
    // same statement. In such masks 0 is a fixed digit and # an optional one: "0.####" shows 3 as
    // 3, "0.00###" shows 1.5 as 1.50.
    auto num = [](TField* f, const char* fmt) {
        f->DisplayFormat = QLatin1String(fmt);
        return f;
    };
    PartDef(v, "ID", FT::ftInteger, 0, nullptr, 0, false, true);
    PartDef(v, "Bauteil_ID", FT::ftInteger, 0, "Bauteil", 0, false, true)->OnGetText =
        [this](TField* f, QString& t, bool d) { qBauteil_IDGetText(f, t, d); };
    PartDef(v, "Foto_ID", FT::ftInteger, 0, nullptr, 0, false, true);
    PartDef(v, "Bezeichnung", FT::ftString, 100, nullptr, 22);
    PartDef(v, "ArtikelNr", FT::ftString, 40, nullptr, 14);
    PartDef(v, "Gehause", FT::ftString, 100, "Gehäuse", 10);
    PartDef(v, "Gehause_ID", FT::ftInteger, 0, "Gehäuse ID", 0, false);
    num(PartDef(v, "Menge", FT::ftFloat, 0, nullptr, 7, true, true), "0.####");
    num(PartDef(v, "MengeMin", FT::ftFloat, 0, nullptr, 7, true, true), "0.####");
    num(PartDef(v, "MengeBestellen", FT::ftFloat, 0, nullptr, 0, false), "0.####");
    // The handler gets the field after the mask is set; being a text handler, it decides what the
    // cell shows.
    num(PartDef(v, "ProjSum", FT::ftFloat, 0, "Menge Proj", 11, true, true), "0.####")->OnGetText =
        [this](TField* f, QString& t, bool d) { qBVariProjSumGetText(f, t, d); };
    num(PartDef(v, "BestellSum", FT::ftFloat, 0, "Menge Bestellt", 12, true, true), "0.####");
    num(PartDef(v, "EPreis", FT::ftFloat, 0, nullptr, 8), "0.00###");
    num(PartDef(v, "VPreis", FT::ftFloat, 0, nullptr, 8), "0.00###");
    TField* smd = PartDef(v, "SMD", FT::ftInteger, 0, nullptr, 4);
    smd->OnGetText = qJaNeinGetText;
    smd->OnSetText = qJaNeinSetText;
    PartDef(v, "SMD_Text", FT::ftString, 50, nullptr, 0, false);
    PartDef(v, "Pinout", FT::ftString, 50, nullptr, 8);
    TField* art = PartDef(v, "Art", FT::ftInteger, 0, nullptr, 11);
    art->SetAlignment(TAlignment::taLeftJustify);
    art->Tag = 84;
    // Here the stored number counts from 0: with three items, 0 shows the first, 2 the last, and 3
    // appears as the plain number. Null shows nothing, which differs from 0. The list for RoHS and
    // BWare below counts from 1.
    art->OnGetText = [](TField* f, QString& t, bool) {
        if (f->IsNull()) return t.clear();
        const QStringList items = LangItems(LangConstRaw(84));
        const int i = f->AsInteger();
        t = i >= 0 && i < items.size() ? items[i] : QString::number(i);
    };
    // Makes a text handler for numbers that count from 1. Null and 0 show nothing, 1 shows the
    // first item; with three items a 4 appears as the plain number, so an unexpected value stays
    // visible. The list is fetched at each display, not once here. The Tag of the fields repeats
    // the same text number, so change both together.
    auto langText = [](int textNo) {
        return [textNo](TField* f, QString& t, bool) {
            const int i = f->IsNull() ? 0 : f->AsInteger();
            if (i == 0) return t.clear();
            const QStringList items = LangItems(LangConstRaw(textNo));
            t = i > 0 && i <= items.size() ? items[i - 1] : QString::number(i);
        };
    };
    TField* rohs = PartDef(v, "RoHS", FT::ftInteger, 0, nullptr, 6);
    rohs->Tag = 63;
    rohs->SetAlignment(TAlignment::taLeftJustify);
    rohs->OnGetText = langText(63);
    PartDef(v, "Bemerkung", FT::ftMemo, 0, nullptr, 20)->OnGetText = qBeschreibungGetText;
    TField* status = PartDef(v, "Status", FT::ftLargeint, 0, nullptr, 9, true, true);
    status->SetAlignment(TAlignment::taLeftJustify);
    // Passes the raw value and not a number, so that a null status arrives as null and is not
    // taken for 0.
    status->OnGetText = [](TField* f, QString& t, bool) {
        t = BVariStatusText(f->Value());
    };
    PartDef(v, "Handbuch", FT::ftString, 250, nullptr, 16);
    PartDef(v, "Adr", FT::ftString, 100, "Hersteller", 12);
    PartDef(v, "Adr_ID", FT::ftInteger, 0, "Hersteller ID", 0, false);
    PartDef(v, "BezKurz", FT::ftString, 70, nullptr, 0, false);
    PartDef(v, "Library", FT::ftString, 70, nullptr, 0, false);
    PartDef(v, "LibraryRef", FT::ftString, 70, nullptr, 0, false);
    TField* bware = PartDef(v, "BWare", FT::ftLargeint, 0, "Ware", 9);
    bware->Tag = 67;
    bware->SetAlignment(TAlignment::taLeftJustify);
    bware->OnGetText = langText(67);
    PartDef(v, "Kennz", FT::ftInteger, 0, nullptr, 5);
    num(PartDef(v, "Gewicht", FT::ftFloat, 0, nullptr, 7), "0.0##");
    num(PartDef(v, "GehGewicht", FT::ftFloat, 0, "Gewicht (Gehäuse)", 8, true, true), "0.0####");
    TField* gsmd = PartDef(v, "GehSMD", FT::ftLargeint, 0, "SMD (Gehäuse)", 6, true, true);
    gsmd->OnGetText = qJaNeinGetText;
    PartDef(v, "Barcode", FT::ftString, 30, nullptr, 10);
    PartDef(v, "ArtikelNr2", FT::ftString, 40, nullptr, 12);
    PartDef(v, "Info", FT::ftString, 255, nullptr, 20);
    PartDef(v, "Verwandt", FT::ftString, 100, nullptr, 10);
    PartDef(v, "VerwandtPrio", FT::ftLargeint, 0, nullptr, 0, false);
    PartDef(v, "BauteilVerwandt_ID", FT::ftInteger, 0, nullptr, 0, false, true);
    PartDef(v, "EAN", FT::ftString, 40, nullptr, 0, false);
    PartDef(v, "AendDatum", FT::ftDateTime, 0, nullptr, 0, false, true);
    PartDef(v, "IDGUID", FT::ftString, 38, nullptr, 0, false, true);
    PartDef(v, "IDGUIDT", FT::ftFloat, 0, nullptr, 0, false, true);
    PartDef(v, "TecData", FT::ftMemo, 0, nullptr, 0, false);  // edited by the technical-data frame
    PartDef(v, "Geloescht", FT::ftLargeint, 0, "Gelöscht", 0, false, true);
    PartDef(v, "Einheit", FT::ftString, 40, nullptr, 6);
    PartDef(v, "ZNummer", FT::ftString, 50, "ZollNummer", 0, false);
    PartDef(v, "ZHersteller", FT::ftString, 100, "ZollHersteller", 0, false);
    PartDef(v, "ZULand", FT::ftString, 50, "ZollUrsprungsLand", 0, false);
    PartDef(v, "ZURegion", FT::ftString, 50, "ZollUrsprungsRegion", 0, false);
}

// ---- widgets -------------------------------------------------------------------

void TPartsPage::BuildListArea()
{
    auto* lay = qobject_cast<QBoxLayout*>(tabBauteil->layout());
    if (!lay) lay = new QVBoxLayout(tabBauteil);
    // Takes the tab control out of the tab's layout without deleting it; the splitter becomes its
    // new parent below. List and detail can then share the height by dragging.
    lay->removeWidget(pgBauteil);
    splBauteil = new QSplitter(Qt::Vertical, tabBauteil);
    splBauteil->setObjectName(QStringLiteral("splBauteil"));
    lay->addWidget(splBauteil);

    // A second splitter inside the first: the type tree on the left, toolbar and part list on the
    // right. The detail tabs are added under both further down.
    auto* top = Named<QSplitter>(splBauteil, "splBauteilTop");
    top->setOrientation(Qt::Horizontal);
    tvBTyp = Named<QTreeWidget>(top, "tvBTyp");
    tvBTyp->setHeaderHidden(true);
    tvBTyp->setMinimumWidth(160);

    auto* right = Named<QWidget>(top, "panBauteil");
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(3);
    auto* bar = Named<QWidget>(right, "panTopBauteil");
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(2, 2, 2, 0);
    edSchnellsuche = Named<QLineEdit>(bar, "edSchnellsuche");
    edSchnellsuche->setPlaceholderText(QStringLiteral("Schnellsuche"));
    edSchnellsuche->setToolTip(QStringLiteral("Schnellsuche"));
    edSchnellsuche->setClearButtonEnabled(true);
    edSchnellsuche->setMinimumWidth(220);
    spFilterBauteil = Button(bar, "spFilterBauteil", QStringLiteral("Y"), QStringLiteral("Filter auf Bauteil"));
    spFilterBauteil->setCheckable(true);
    bl->addWidget(edSchnellsuche);
    bl->addWidget(spFilterBauteil);
    bl->addSpacing(12);
    spBNew = Button(bar, "spBNew", QStringLiteral("Neu"), QStringLiteral("Neues Bauteil"));
    spBSave = Button(bar, "spBSave", QStringLiteral("Speichern"));
    spBAbort = Button(bar, "spBAbort", QStringLiteral("Abbrechen"));
    spBDelete = Button(bar, "spBDelete", QStringLiteral("Löschen"));
    spBCopy = Button(bar, "spBCopy", QStringLiteral("Kopieren"));
    spBPrint = Button(bar, "spBPrint", QStringLiteral("Drucken"));
    spBExp = Button(bar, "spBExp", QStringLiteral("Export"));
    spBEtikett = Button(bar, "spBEtikett", QStringLiteral("Etikett"), QStringLiteral("Bauteil-Etikett"));
    spKEtikett = Button(bar, "spKEtikett", QStringLiteral("Kiste-Etikett"));
    for (QToolButton* b : {spBNew, spBSave, spBAbort, spBDelete, spBCopy}) bl->addWidget(b);
    bl->addSpacing(12);
    // These start disabled because no list is open yet. They are switched on elsewhere; spBExp,
    // for instance, by TPartsExport, which follows the state of the part list.
    for (QToolButton* b : {spBPrint, spBExp, spBEtikett, spKEtikett}) {
        b->setEnabled(false);
        bl->addWidget(b);
    }
    // The right click opens the info-label menu popBInfo (shell).
    WirePrintClick(spBPrint, qBauteil.get());
    bl->addStretch(1);
    rl->addWidget(bar);
    grdBauteil = new TDBGrid(right, QStringLiteral("grdBauteil"));
    grdBauteil->SetDataSource(dsBauteil.get());
    // Cells are edited by typing or a click on the current cell (F2 is the
    // parts tab's key); the double-click keeps showing the variants.
    grdBauteil->SetOptions(grdBauteil->Options() | dgEditByKey);
    rl->addWidget(grdBauteil, 1);
    top->addWidget(tvBTyp);
    top->addWidget(right);
    // When the window grows, the tree keeps its width and the list takes the gain. The sizes 200
    // and 1000 are only the starting proportion.
    top->setStretchFactor(0, 0);
    top->setStretchFactor(1, 1);
    top->setSizes({200, 1000});

    splBauteil->addWidget(top);
    splBauteil->addWidget(pgBauteil);
    // Equal factors and equal sizes: the list and the detail start with half the height each and
    // share further height evenly.
    splBauteil->setStretchFactor(0, 1);
    splBauteil->setStretchFactor(1, 1);
    splBauteil->setSizes({330, 330});

    // Sub page names as the catalogue gives them.
    auto tab = [this](const char* name) { return pgBauteil->findChild<QWidget*>(QLatin1String(name)); };
    // A page missing from the tab control gives a null pointer here. The methods that fill the
    // pages return at once for it, and later uses have to test for it.
    tabBBauteil = tab("tabBBauteil");
    tabBGehause = tab("tabBGehause");
    tabBKiste = tab("tabBKiste");
    tabBLief = tab("tabBLief");
    tabBBestell = tab("tabBBestell");
    tabBProjekt = tab("tabBProjekt");
    tabBBeweg = tab("tabBBeweg");
    if (tabBGehause) pgBauteil->setTabText(pgBauteil->indexOf(tabBGehause), QStringLiteral("Gehäuse/Variante"));
    if (tabBBeweg) pgBauteil->setTabText(pgBauteil->indexOf(tabBBeweg), QStringLiteral("Lagerbewegung"));

    // Quick search: typing locates (or, with the filter down, filters after a pause).
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(800);
    // The widget or timer passed on tells edSchnellsucheChange whether a key was typed or the
    // pause of 800 ms has run out. The timer fires once per start.
    connect(searchTimer_, &QTimer::timeout, this, [this] { CallGuarded([this] { edSchnellsucheChange(searchTimer_); }); });
    // textEdited comes from editing in the field and not from setText, so code that sets the text
    // does not start a search by itself.
    connect(edSchnellsuche, &QLineEdit::textEdited, this,
            [this](const QString&) { CallGuarded([this] { edSchnellsucheChange(edSchnellsuche); }); });
    // Enter, Shift+Enter and the star are caught in eventFilter before the edit sees them.
    edSchnellsuche->installEventFilter(this);
    connect(spFilterBauteil, &QToolButton::clicked, this, [this] { CallGuarded([this] { spFilterBauteilClick(spFilterBauteil); }); });
    grdBauteil->OnDblClick = [this](TDBGrid*) { CallGuarded([this] { grdBauteilDblClick(); }); };
    grdBauteil->OnSelectEditor = [this](TDBGrid*, int, TField* f, QWidget*& editor) {
        CallGuarded([&] { grdBauteilSelectEditor(f, editor); });
    };
    // Shades the calculated type column, whose value is not typed into the cell. The selected row
    // is left out so that its selection colour stays readable.
    grdBauteil->OnDrawColumnCell = SharedDrawWithRule([](TField* f, TGridDrawState st, TGridCanvas& c) {
        if (f && f->FieldName() == QLatin1String("tree_typ") && !st.Selected) c.BrushColor = TColor(0xE8E8E8);
    });
}

void TPartsPage::BuildPartPage()
{
    if (!tabBBauteil) return;
    auto* g = new QGridLayout(tabBBauteil);
    g->setContentsMargins(8, 8, 8, 8);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(5);
    auto edit = [this](const char* name, const char* field) {
        auto* e = new TDBEdit(tabBBauteil, QLatin1String(name));
        e->SetDataSource(dsBauteil.get());
        e->SetDataField(QLatin1String(field));
        return e;
    };
    dbedBautBez = edit("dbedBautBez", "Bezeichnung");
    dbedTyp = edit("dbedTyp", "tree_typ");
    // The edit shows the calculated path, which cannot be written back. The type is changed
    // through the choice behind spBauteilTyp instead, which works with the type's id.
    dbedTyp->SetReadOnly(true);
    dbedBautInfo = edit("dbedBautInfo", "Info");
    dbedHandbuch = edit("dbedHandbuch", "Handbuch");
    dbedLibRef = edit("dbedLibRef", "LibraryRef");
    dbedKennz = edit("dbedKennz", "Kennz");
    dbedKennz->setMaximumWidth(80);
    DBMemoBauteil = new TDBMemo(tabBBauteil, QStringLiteral("DBMemoBauteil"));
    DBMemoBauteil->SetDataSource(dsBauteil.get());
    DBMemoBauteil->SetDataField(QStringLiteral("Beschreibung"));
    cboBauteilLib = new TDBComboBox(tabBBauteil, QStringLiteral("cboBauteilLib"));
    cboBauteilLib->SetDataSource(dsBauteil.get());
    cboBauteilLib->SetDataField(QStringLiteral("Library"));
    // Needed for the arrow keys: eventFilter keeps them from changing the library while the user
    // only browses.
    cboBauteilLib->installEventFilter(this);
    spBauteilTyp = Button(tabBBauteil, "spBauteilTyp", QStringLiteral("…"), QStringLiteral("Typ auswählen"));
    spHandbuch = Button(tabBBauteil, "spHandbuch", QStringLiteral("…"), QStringLiteral("Handbuch auswählen"));
    spHandbuchExec = Button(tabBBauteil, "spHandbuchExec", QStringLiteral("Öffnen"), QStringLiteral("Handbuch öffnen"));
    btnBestellBauteil1 = Button(tabBBauteil, "btnBestellBauteil1", QStringLiteral("Bestellvorschlag"));
    spBInfoEtikett = Button(tabBBauteil, "spBInfoEtikett", QStringLiteral("Info-Etikett"));
    spBauteilOctopart = Button(tabBBauteil, "spBauteilOctopart", QStringLiteral("Online"), QStringLiteral("Online suchen"));

    int r = 0;
    // Puts a label and its field into grid row r and moves on. The field spans columns 1 to 3;
    // with extra buttons a small layout takes that place, where the field gets the spare width.
    // Rows holding two pairs or a memo are laid out by hand and have to raise r themselves, or the
    // next row would land on top of them.
    auto row = [&](const QString& label, QWidget* w, std::initializer_list<QWidget*> extra = {}) {
        g->addWidget(Label(tabBBauteil, label, w), r, 0);
        if (extra.size() == 0) {
            g->addWidget(w, r, 1, 1, 3);
        } else {
            auto* h = new QHBoxLayout;
            h->setSpacing(4);
            h->addWidget(w, 1);
            for (QWidget* x : extra) h->addWidget(x);
            g->addLayout(h, r, 1, 1, 3);
        }
        ++r;
    };
    row(QStringLiteral("Bezeichnung"), dbedBautBez, {spBauteilOctopart});
    row(QStringLiteral("Typ"), dbedTyp, {spBauteilTyp});
    row(QStringLiteral("Info"), dbedBautInfo, {spBInfoEtikett});
    g->addWidget(Label(tabBBauteil, QStringLiteral("Beschreibung"), DBMemoBauteil), r, 0, Qt::AlignRight | Qt::AlignTop);
    g->addWidget(DBMemoBauteil, r, 1, 1, 3);
    // The description is the only row that grows with the page; the others keep their natural
    // height.
    g->setRowStretch(r, 1);
    ++r;
    row(QStringLiteral("Handbuch"), dbedHandbuch, {spHandbuch, spHandbuchExec});
    WireHandbuchButtons(spHandbuch, spHandbuchExec, qBauteil.get(), TManualFolder::Bauteil, dbedHandbuch);
    g->addWidget(Label(tabBBauteil, QStringLiteral("Library"), cboBauteilLib), r, 0);
    g->addWidget(cboBauteilLib, r, 1);
    g->addWidget(Label(tabBBauteil, QStringLiteral("Symbol"), dbedLibRef), r, 2);
    g->addWidget(dbedLibRef, r, 3);
    ++r;
    auto* h = new QHBoxLayout;
    h->addWidget(dbedKennz);
    h->addStretch(1);
    h->addWidget(btnBestellBauteil1);
    g->addWidget(Label(tabBBauteil, QStringLiteral("Kennz."), dbedKennz), r, 0);
    g->addLayout(h, r, 1, 1, 3);
    ++r;
    auto* pics = Named<QFrame>(tabBBauteil, "panBauteilBild");
    pics->setFrameShape(QFrame::StyledPanel);
    pics->setMinimumHeight(120);
    g->addWidget(pics, r, 0, 1, 4);
    panBauteilBild = pics;
    BildBauteil = AddBildList(panBauteilBild, qBauteil.get(), QStringLiteral("BildBauteil"));
    // Spare width goes two to one: of 300 extra pixels the library column takes about 200 and the
    // symbol column about 100. Fields that span both columns get all of it.
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 1);
    // No part is shown yet, so nothing these buttons act on exists; they are enabled later as the
    // current record requires.
    for (QToolButton* b : {spBauteilTyp, spHandbuch, btnBestellBauteil1, spBInfoEtikett, spBauteilOctopart, spHandbuchExec})
        b->setEnabled(false);
    // Octopart search (online services)
    spBauteilOctopart->setToolTip(QStringLiteral("Öffne Octopart Teileabfrage"));
    connect(spBauteilOctopart, &QToolButton::clicked, this, [this] {
        CallGuarded([this] { OctopartOpen(qBauteil->FindField(QStringLiteral("Bezeichnung"))); });
    });
    popBTyp = new QMenu(spBauteilTyp);
    popBTyp->setObjectName(QStringLiteral("popBTyp"));
    mnBTypGoto = popBTyp->addAction(QStringLiteral("Gehe zu Typ"));
    mnBTypGoto->setObjectName(QStringLiteral("mnBTypGoto"));
    mnBTypAend = popBTyp->addAction(QStringLiteral("Typ ändern"));
    mnBTypAend->setObjectName(QStringLiteral("mnBTypAend"));
    // Checked at each opening, since the part may have changed meanwhile. The jump needs a type id
    // above 0, and its handler tests this again because it reads the id only at the click.
    connect(popBTyp, &QMenu::aboutToShow, this, [this] {
        mnBTypGoto->setEnabled(qBauteil->Active() && !qBauteil->IsEmpty() &&
                               qBauteil->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt() > 0);
    });
    connect(mnBTypGoto, &QAction::triggered, this, [this] {
        CallGuarded([this] {
            if (!qBauteil->Active() || qBauteil->IsEmpty()) return;
            TRACE(QStringLiteral("mnBTypGotoClick"));
            const qint64 typ = qBauteil->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt();
            if (typ > 0) Navigator().Go(TNavTarget::Type, typ);
        });
    });
    connect(mnBTypAend, &QAction::triggered, this, [this] {
        CallGuarded([this] {
            // Empty when the page has no type tab; the entry then does nothing.
            if (ChooseBauteilTyp) ChooseBauteilTyp();
        });
    });
    connect(spBauteilTyp, &QToolButton::clicked, this, [this] { CallGuarded([this] { spBauteilTypClick(); }); });
    // The field is read-only, but a double-click, Enter and Ctrl+Enter in it have a meaning, which
    // eventFilter gives them.
    dbedTyp->installEventFilter(this);
    // Each call places the second widget right after the first, so the calls form a chain and must
    // stay in this order. The buttons are left out, which lets Tab run through the input fields.
    QWidget::setTabOrder(dbedBautBez, dbedBautInfo);
    QWidget::setTabOrder(dbedBautInfo, DBMemoBauteil);
    QWidget::setTabOrder(DBMemoBauteil, dbedHandbuch);
    QWidget::setTabOrder(dbedHandbuch, cboBauteilLib);
    QWidget::setTabOrder(cboBauteilLib, dbedLibRef);
    QWidget::setTabOrder(dbedLibRef, dbedKennz);
}

void TPartsPage::BuildVariantPage()
{
    // Without the sheet its widgets stay null. That is why other handlers of this page test
    // dbedBVarInfo, cboBLagerLib or spBSave1 before they use them.
    if (!tabBGehause) return;
    auto* lay = new QVBoxLayout(tabBGehause);
    lay->setContentsMargins(4, 4, 4, 4);
    auto* spl = Named<QSplitter>(tabBGehause, "splBVari");
    spl->setOrientation(Qt::Vertical);
    lay->addWidget(spl);

    auto* listArea = Named<QWidget>(spl, "panBVari");
    auto* ll = new QVBoxLayout(listArea);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(3);
    auto* bar = Named<QWidget>(listArea, "panTopBVari");
    auto* bl = new QHBoxLayout(bar);
    bl->setContentsMargins(0, 0, 0, 0);
    spBNew1 = Button(bar, "spBNew1", QStringLiteral("Neu"), QStringLiteral("Neue Variante"));
    spBSave1 = Button(bar, "spBSave1", QStringLiteral("Speichern"));
    spBAbort1 = Button(bar, "spBAbort1", QStringLiteral("Abbrechen"));
    spBDelete1 = Button(bar, "spBDelete1", QStringLiteral("Löschen"));
    spBCopy1 = Button(bar, "spBCopy1", QStringLiteral("Kopieren"));
    spBPrint1 = Button(bar, "spBPrint1", QStringLiteral("Drucken"));
    // Disabled until a variant list is open; BindToolbar ties the first five to the record actions
    // afterwards, the print button is wired separately.
    for (QToolButton* b : {spBNew1, spBSave1, spBAbort1, spBDelete1, spBCopy1, spBPrint1}) {
        b->setEnabled(false);
        bl->addWidget(b);
    }
    WirePrintClick(spBPrint1, qBVari.get());
    bl->addSpacing(16);
    bl->addWidget(new QLabel(QStringLiteral("Status"), bar));
    // One button for each status from 0 to 7. The number is kept in the Tag property and captured
    // for the click, and caption, hint and colour come from VariantStatus, the same source the
    // grid uses for its Status cells, so button and cell look alike.
    for (int s = 0; s < 8; ++s) {
        const TVariantStatus& st = VariantStatus(s);
        auto* b = Button(bar, QStringLiteral("spBLagerS%1").arg(s).toLatin1().constData(), QString::fromUtf8(st.caption),
                         QString::fromUtf8(st.hint));
        b->setCheckable(true);
        // Exclusive among the buttons of this bar that have the same setting, so one status is
        // down at a time. The other checkable buttons on the bar do not set it and keep their
        // state independently.
        b->setAutoExclusive(true);
        b->setMinimumWidth(26);
        b->setProperty("Tag", s);
        // A red value below 0 marks a status without a colour of its own. Such a button gets only
        // its frame, and the grid draws the cell in the face colour.
        if (st.r >= 0)
            b->setStyleSheet(QStringLiteral("QToolButton { background-color: rgb(%1,%2,%3); border: 1px solid #999; "
                                            "border-radius: 2px; padding: 1px 5px; } "
                                            "QToolButton:checked { border: 2px solid #222; font-weight: bold; }")
                                 .arg(st.r).arg(st.g).arg(st.b));
        else
            b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #999; border-radius: 2px; padding: 1px 5px; } "
                                            "QToolButton:checked { border: 2px solid #222; font-weight: bold; }"));
        spBLagerS[s] = b;
        bl->addWidget(b);
        // clicked comes from the user and not from setChecked, so marking the button of the
        // current variant from code does not run the handler that sets a status.
        connect(b, &QToolButton::clicked, this, [this, s] { CallGuarded([this, s] { spBLagerS0Click(s); }); });
    }
    bl->addStretch(1);
    spBVarKiste = Button(bar, "spBVarKiste", QStringLiteral("Kiste"), QStringLiteral("Kiste von Variante"));
    spBVarKiste->setCheckable(true);
    spBauteilCalc = Button(bar, "spBauteilCalc", QStringLiteral("Rechner"), QStringLiteral("Taschenrechner"));
    spFilterVGeh = Button(bar, "spFilterVGeh", QStringLiteral("Gehäuse"), QStringLiteral("Varianten eines Gehäuses"));
    spFilterVGeh->setCheckable(true);
    popBVari = new QMenu(spFilterVGeh);
    popBVari->setObjectName(QStringLiteral("popBVari"));
    spFilterVGeh->setMenu(popBVari);
    // The button has two parts: its face switches the package filter, the arrow beside it opens
    // the menu. popBVariPopup runs before the menu shows.
    spFilterVGeh->setPopupMode(QToolButton::MenuButtonPopup);
    connect(spFilterVGeh, &QToolButton::clicked, this, [this] { CallGuarded([this] { spFilterVGehClick(); }); });
    connect(spBauteilCalc, &QToolButton::clicked, this, [this] { CallGuarded([this] { spBauteilCalcClick(); }); });
    connect(popBVari, &QMenu::aboutToShow, this, [this] { CallGuarded([this] { popBVariPopup(); }); });
    bl->addWidget(spFilterVGeh);
    bl->addWidget(spBVarKiste);
    bl->addWidget(spBauteilCalc);
    ll->addWidget(bar);
    grdBVari = new TDBGrid(listArea, QStringLiteral("grdBVari"));
    grdBVari->SetDataSource(dsBVari.get());
    ll->addWidget(grdBVari, 1);
    // The variant list may shrink to one line, which leaves the part list above more room on a low
    // window. The mark set there also has it measured again when this sheet comes to the front.
    PartsOneLineMinimum(grdBVari);
    grdBVari->OnSelectEditor = [this](TDBGrid*, int, TField* f, QWidget*& editor) { grdBVariSelectEditor(f, editor); };
    grdBVari->OnDrawColumnCell = SharedDrawWithRule([](TField* f, TGridDrawState st, TGridCanvas& c) {
        // The selected row keeps its own colours. The rule reads other fields of the same record
        // through the field's dataset, so it needs no access to the page.
        if (!f || st.Selected) return;
        TDataSet* ds = f->DataSet();
        TField* artF = ds->FindField(QStringLiteral("Art"));
        const bool workTime = artF && artF->AsInteger() == 1;
        // TColor holds red in the lowest byte and blue in the highest. Example: rgb(255, 160, 160)
        // gives 0xA0A0FF, the light red used below.
        auto rgb = [](int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); };
        const QString n = f->FieldName();
        if (n == QLatin1String("Menge") && workTime) c.BrushColor = clBtnFace;
        else if (n == QLatin1String("Status") && !f->IsNull()) {
            const qint64 s = f->AsLargeInt();
            // VariantStatus is asked only for 0 to 7; a number beyond that gets the face colour
            // instead of reaching the table.
            if (s >= 0 && s <= 7) {
                const TVariantStatus& vs = VariantStatus(int(s));
                c.BrushColor = vs.r < 0 ? clBtnFace : rgb(vs.r, vs.g, vs.b);
            } else c.BrushColor = clBtnFace;
        } else if (n == QLatin1String("ProjSum") && !f->IsNull()) {
            TField* m = ds->FindField(QStringLiteral("Menge"));
            TField* mm = ds->FindField(QStringLiteral("MengeMin"));
            // What is left of the stock after the projects have taken their share, compared with
            // the minimum. Example: a stock of 10 and a project sum of 6 leave 4. A minimum of 4
            // gives yellow, 5 gives red, 3 gives green. A missing stock or minimum field counts as
            // 0.
            const double rest = (m ? m->AsFloat() : 0) - f->AsFloat();
            const double min = mm ? mm->AsFloat() : 0;
            // Rows marked as work time have no stock to run out, so they stay green whatever the
            // sums are.
            if (workTime) c.BrushColor = rgb(160, 255, 160);
            else if (min == rest) c.BrushColor = rgb(255, 255, 160);
            else if (min > rest) c.BrushColor = rgb(255, 160, 160);
            else c.BrushColor = rgb(160, 255, 160);
        } else if (n == QLatin1String("MengeMin") && !f->IsNull()) {
            TField* m = ds->FindField(QStringLiteral("Menge"));
            // Compares with the stock alone, without the project sum. At a stock of 10, a minimum
            // of 10 turns yellow and 12 turns red; 8 keeps the normal background. The same row can
            // thus be uncoloured here and red under ProjSum.
            const double stock = m ? m->AsFloat() : 0;
            if (f->AsFloat() == stock) c.BrushColor = rgb(255, 255, 160);
            else if (f->AsFloat() > stock) c.BrushColor = rgb(255, 160, 160);
        }
    });

    // Detail of the current variant.
    auto* detail = Named<QWidget>(spl, "panBVariDet");
    auto* g = new QGridLayout(detail);
    g->setContentsMargins(2, 6, 2, 2);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(5);
    // All edits made with this helper hang on dsBVari, so they follow the current variant without
    // further code.
    auto edit = [this, detail](const char* name, const char* field) {
        auto* e = new TDBEdit(detail, QLatin1String(name));
        e->SetDataSource(dsBVari.get());
        e->SetDataField(QLatin1String(field));
        return e;
    };
    dbedBautVarBez = edit("dbedBautVarBez", "Bezeichnung");
    dbedBArtNr = edit("dbedBArtNr", "ArtikelNr");
    dbedBArtNr2 = edit("dbedBArtNr2", "ArtikelNr2");
    dbedBautVarBezKurz = edit("dbedBautVarBezKurz", "BezKurz");
    dbedBVarInfo = edit("dbedBVarInfo", "Info");
    dbedBVarEinheit = edit("dbedBVarEinheit", "Einheit");
    dbedBVarEinheit->setMaximumWidth(90);
    // These three are plain combo boxes without a data source, unlike the TDBComboBox ones below.
    // A choice of the user goes through cboCaseChange, cboAdrLGChange and cboBVariBWareChange,
    // which are connected at the end.
    cboCase = Named<QComboBox>(detail, "cboCase");
    cboAdrLG = Named<QComboBox>(detail, "cboAdrLG");
    cboBVariBWare = Named<QComboBox>(detail, "cboBVariBWare");
    cboBLagerLib = new TDBComboBox(detail, QStringLiteral("cboBLagerLib"));
    cboBLagerLib->SetDataSource(dsBVari.get());
    cboBLagerLib->SetDataField(QStringLiteral("Library"));
    cboBLagerLibRef = new TDBComboBox(detail, QStringLiteral("cboBLagerLibRef"));
    cboBLagerLibRef->SetDataSource(dsBVari.get());
    cboBLagerLibRef->SetDataField(QStringLiteral("LibraryRef"));
    cboBLagerLibRef->setToolTip(QStringLiteral("LibraryRef"));
    cboBLagerLibRef->SetSimpleStyle(true);
    cboBVariPinout = new TDBComboBox(detail, QStringLiteral("cboBVariPinout"));
    cboBVariPinout->SetDataSource(dsBVari.get());
    cboBVariPinout->SetDataField(QStringLiteral("Pinout"));
    // With this policy the width depends on the given number of characters and not on the longest
    // entry. A long library, package or maker name therefore cannot push the second column out of
    // the page.
    for (QComboBox* c : {cboBLagerLib, cboBLagerLibRef}) {
        c->setMinimumContentsLength(10);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    for (QComboBox* c : {cboCase, cboAdrLG}) {
        c->setMinimumContentsLength(14);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    spGotoCase = Button(detail, "spGotoCase", QStringLiteral("→"), QStringLiteral("Gehe zu Gehäuse"));
    spGotoAdrLG = Button(detail, "spGotoAdrLG", QStringLiteral("→"), QStringLiteral("Gehe zu Hersteller"));
    spGotoHerstOnline = Button(detail, "spGotoHerstOnline", QStringLiteral("www"), QStringLiteral("Hersteller online"));
    spBVerwandt = Button(detail, "spBVerwandt", QStringLiteral("Verwandt"), QStringLiteral("Verwandte Bauteile"));
    spBLBarFormat = Button(detail, "spBLBarFormat", QStringLiteral("Barcode"), QStringLiteral("Barcode-Format"));
    spHandbuch1 = Button(detail, "spHandbuch1", QStringLiteral("…"), QStringLiteral("Handbuch auswählen"));
    spHandbuch1Exec = Button(detail, "spHandbuch1Exec", QStringLiteral("Handbuch"), QStringLiteral("Handbuch öffnen"));
    btnBestellBauteil2 = Button(detail, "btnBestellBauteil2", QStringLiteral("Bestellvorschlag"));
    btnBestellBauteil8 = Button(detail, "btnBestellBauteil8", QStringLiteral("Bestellen"));
    spVInfoEtikett = Button(detail, "spVInfoEtikett", QStringLiteral("Info-Etikett"));
    spBLagerOctopart = Button(detail, "spBLagerOctopart", QStringLiteral("Online"), QStringLiteral("Bezeichnung online suchen"));
    spBLagerArtOctopart = Button(detail, "spBLagerArtOctopart", QStringLiteral("Online"), QStringLiteral("Artikelnr. online suchen"));

    panBLagerPM = Named<QWidget>(detail, "panBLagerPM");
    auto* pm = new QHBoxLayout(panBLagerPM);
    pm->setContentsMargins(0, 0, 0, 0);
    pm->setSpacing(4);
    edLagerMani = Named<QLineEdit>(panBLagerPM, "edLagerMani");
    edLagerMani->setMaximumWidth(90);
    edLagerMani->setAlignment(Qt::AlignRight);
    btnLagerManiP = Button(panBLagerPM, "btnLagerManiP", QStringLiteral("+"), QStringLiteral("Einbuchen"));
    btnLagerManiM = Button(panBLagerPM, "btnLagerManiM", QStringLiteral("−"), QStringLiteral("Ausbuchen"));
    pm->addWidget(edLagerMani);
    pm->addWidget(btnLagerManiP);
    pm->addWidget(btnLagerManiM);
    pm->addStretch(1);

    // Puts a field and its buttons into one grid cell: the field takes the spare width, the
    // buttons keep theirs. The layout has no parent when it is returned, so the caller has to add
    // it to the grid, which then owns it.
    auto pair = [](QWidget* a, std::initializer_list<QWidget*> more) {
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        h->addWidget(a, 1);
        for (QWidget* w : more) h->addWidget(w);
        return h;
    };
    // The grid has two pairs of label and field side by side, columns 0 and 1 and columns 2 and 3;
    // column 4 is kept for the technical data. r has to be raised after each finished row, because
    // the span of that last column is worked out from it.
    int r = 0;
    g->addWidget(Label(detail, QStringLiteral("Bezeichnung"), dbedBautVarBez), r, 0);
    g->addLayout(pair(dbedBautVarBez, {spBLagerOctopart}), r, 1);
    g->addWidget(Label(detail, QStringLiteral("Gehäuse"), cboCase), r, 2);
    g->addLayout(pair(cboCase, {spGotoCase}), r, 3);
    ++r;
    g->addWidget(Label(detail, QStringLiteral("Artikelnr."), dbedBArtNr), r, 0);
    g->addLayout(pair(dbedBArtNr, {spBLagerArtOctopart}), r, 1);
    g->addWidget(Label(detail, QStringLiteral("Hersteller"), cboAdrLG), r, 2);
    g->addLayout(pair(cboAdrLG, {spGotoAdrLG, spGotoHerstOnline}), r, 3);
    ++r;
    g->addWidget(Label(detail, QStringLiteral("Artikelnr. 2"), dbedBArtNr2), r, 0);
    g->addWidget(dbedBArtNr2, r, 1);
    g->addWidget(Label(detail, QStringLiteral("Ware"), cboBVariBWare), r, 2);
    g->addWidget(cboBVariBWare, r, 3);
    ++r;
    g->addWidget(Label(detail, QStringLiteral("Kurzname"), dbedBautVarBezKurz), r, 0);
    g->addWidget(dbedBautVarBezKurz, r, 1);
    g->addWidget(Label(detail, QStringLiteral("Librar&y"), cboBLagerLib), r, 2);
    {
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        h->addWidget(cboBLagerLib, 1);
        h->addWidget(new QLabel(QStringLiteral(":"), detail));
        h->addWidget(cboBLagerLibRef, 1);
        g->addLayout(h, r, 3);
    }
    ++r;
    g->addWidget(Label(detail, QStringLiteral("Info"), dbedBVarInfo), r, 0);
    g->addLayout(pair(dbedBVarInfo, {spVInfoEtikett}), r, 1);
    g->addWidget(Label(detail, QStringLiteral("Einheit"), dbedBVarEinheit), r, 2);
    g->addLayout(pair(dbedBVarEinheit, {spBVerwandt, spBLBarFormat}), r, 3);
    ++r;
    dbedHandbuch1 = edit("dbedHandbuch1", "Handbuch");
    g->addWidget(Label(detail, QStringLiteral("Handbuch"), dbedHandbuch1), r, 0);
    g->addLayout(pair(dbedHandbuch1, {spHandbuch1, spHandbuch1Exec}), r, 1, 1, 3);
    // Wired after both buttons and the edit exist; the part page makes the same call for its own
    // three widgets with the part query.
    WireHandbuchButtons(spHandbuch1, spHandbuch1Exec, qBVari.get(), TManualFolder::Bauteil, dbedHandbuch1);
    ++r;
    g->addWidget(Label(detail, QStringLiteral("Menge"), edLagerMani), r, 0);
    g->addWidget(panBLagerPM, r, 1);
    g->addWidget(Label(detail, QStringLiteral("Pinout"), cboBVariPinout), r, 2);
    auto* orderBtns = new QHBoxLayout;
    orderBtns->addWidget(cboBVariPinout, 1);
    orderBtns->addSpacing(12);
    orderBtns->addWidget(btnBestellBauteil2);
    orderBtns->addWidget(btnBestellBauteil8);
    g->addLayout(orderBtns, r, 3);
    ++r;
    DBMemoBLager = new TDBMemo(detail, QStringLiteral("DBMemoBLager"));
    DBMemoBLager->SetDataSource(dsBVari.get());
    DBMemoBLager->SetDataField(QStringLiteral("Bemerkung"));
    // The limit keeps the remark to a few lines, so that spare height goes to the picture row, the
    // only one with a stretch factor.
    DBMemoBLager->setMaximumHeight(48);
    g->addWidget(Label(detail, QStringLiteral("Bemerkung"), DBMemoBLager), r, 0, Qt::AlignRight | Qt::AlignTop);
    g->addWidget(DBMemoBLager, r, 1, 1, 3);
    ++r;
    // The variant's pictures; without own ones its part's, then its package's as links.
    panCaseBauteil = Named<QFrame>(detail, "panCaseBauteil");
    panCaseBauteil->setMinimumHeight(80);
    g->addWidget(panCaseBauteil, r, 0, 1, 4);
    BildCaseBauteil = AddBildList(panCaseBauteil, qBVari.get(), QStringLiteral("BildCaseBauteil"));
    g->setRowStretch(r, 1);
    ++r;
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    // The variant's technical data, right of its detail.
    panBTecData = Named<QWidget>(detail, "panBTecData");
    panBTecData->setMinimumWidth(280);
    // By now r is 9, the fields and pictures fill rows 0 to 8, and the span of 10 rows covers them
    // all. Rows added above are included as long as they raise r.
    g->addWidget(panBTecData, 0, 4, r + 1, 1);
    frmTecDataBVari = TfrmTecDataShowInline::AddTecDataShow(panBTecData, QStringLiteral("tcsiBVari"), false);
    frmTecDataBVari->SetTecDataField(qBVari.get(), QStringLiteral("TecData"));
    // Registered under a name, so that other code can empty the frame without knowing this page.
    // The text passed is empty, and a page without the frame is left alone.
    AppContext().AddNamedHandler(QStringLiteral("ClearTecDataInline"), [this] {
        if (frmTecDataBVari) frmTecDataBVari->SetTecDataS(QString());
    });

    // The compartments of the variant beside the detail, shown on request.
    panBVarKiste = Named<QWidget>(spl, "panBVarKiste");
    auto* kl = new QVBoxLayout(panBVarKiste);
    kl->setContentsMargins(0, 0, 0, 0);
    grdBVarKiste = new TDBGrid(panBVarKiste, QStringLiteral("grdBVarKiste"));
    grdBVarKiste->SetReadOnly(true);
    PartsOneLineMinimum(grdBVarKiste);
    kl->addWidget(grdBVarKiste);
    // Hidden at first; spBVarKiste shows it. The panel is the third one in the splitter and has no
    // stretch factor of its own.
    panBVarKiste->hide();
    // Of 100 additional pixels in height the list takes about 60 and the detail about 40.
    spl->setStretchFactor(0, 3);
    spl->setStretchFactor(1, 2);

    // Everything that acts on a variant starts disabled, the amount for booking included, because
    // no variant is current yet.
    for (QToolButton* b : {spGotoCase, spGotoAdrLG, spGotoHerstOnline, spBVerwandt, spBLBarFormat, spHandbuch1,
                           spHandbuch1Exec, btnBestellBauteil2, btnBestellBauteil8, spVInfoEtikett, spBLagerOctopart,
                           spBLagerArtOctopart, btnLagerManiP, btnLagerManiM})
        b->setEnabled(false);
    edLagerMani->setEnabled(false);
    connect(spGotoHerstOnline, &QToolButton::clicked, this, [this] { CallGuarded([this] { spGotoHerstOnlineClick(); }); });
    connect(spGotoAdrLG, &QToolButton::clicked, this, [this] {
        CallGuarded([this] {
            spGotoAdrLG->parentWidget()->setFocus();
            GotoAdrOf(qBVari.get());
        });
    });
    // Octopart searches (online services)
    for (auto [b, field] : {std::pair{spBLagerOctopart, "Bezeichnung"}, std::pair{spBLagerArtOctopart, "ArtikelNr"}}) {
        b->setToolTip(QStringLiteral("Öffne Octopart Teileabfrage"));
        connect(b, &QToolButton::clicked, this, [this, field] {
            CallGuarded([this, field] { OctopartOpen(qBVari->FindField(QLatin1String(field))); });
        });
    }
    // Toggled, not clicked: the layout restore sets the button and the panel must follow.
    connect(spBVarKiste, &QToolButton::toggled, this, [this] { CallGuarded([this] { spBVarKisteClick(); }); });
    // activated reports a choice made by the user, not an index set by code. Filling the box or
    // showing another variant therefore does not start cboAdrLGChange, and the same goes for the
    // package and goods boxes below.
    connect(cboAdrLG, &QComboBox::activated, this, [this](int) { CallGuarded([this] { cboAdrLGChange(); }); });
    // A maker entered on the address tab can be chosen at once.
    connect(&AppEvents(), &TAppEvents::AddressesChanged, this, [this](bool contactsOnly) {
        // A change that touches only contacts is skipped: the list holds rows marked as maker
        // whose ID_ID is empty or 0. Otherwise it is filled again with that condition.
        if (contactsOnly) return;
        CallGuarded([this] { RefillcboKeep(QStringLiteral("adr"), cboAdrLG, QStringLiteral("Hersteller = 1 AND (ID_ID IS NULL OR ID_ID = 0)")); });
    });
    // The entries came from the address list, so they are dropped when it closes.
    connect(&AppEvents(), &TAppEvents::AddressesClosed, this, [this] { cboAdrLG->clear(); });
    connect(cboCase, &QComboBox::activated, this, [this](int) { CallGuarded([this] { cboCaseChange(); }); });
    connect(cboBVariBWare, &QComboBox::activated, this, [this](int) { CallGuarded([this] { cboBVariBWareChange(); }); });
    // Tab goes down the left column as far as Info, then through the right column from the package
    // to the unit, and ends with the amount and the pinout. A field added to the grid has to be
    // put into this chain at its place.
    QWidget::setTabOrder(dbedBautVarBez, dbedBArtNr);
    QWidget::setTabOrder(dbedBArtNr, dbedBArtNr2);
    QWidget::setTabOrder(dbedBArtNr2, dbedBautVarBezKurz);
    QWidget::setTabOrder(dbedBautVarBezKurz, dbedBVarInfo);
    QWidget::setTabOrder(dbedBVarInfo, cboCase);
    QWidget::setTabOrder(cboCase, cboAdrLG);
    QWidget::setTabOrder(cboAdrLG, cboBVariBWare);
    QWidget::setTabOrder(cboBVariBWare, cboBLagerLib);
    QWidget::setTabOrder(cboBLagerLib, cboBLagerLibRef);
    QWidget::setTabOrder(cboBLagerLibRef, dbedBVarEinheit);
    QWidget::setTabOrder(dbedBVarEinheit, edLagerMani);
    QWidget::setTabOrder(edLagerMani, cboBVariPinout);
}

// Gives the two sheets just a layout, which those who add the lists can use. A widget takes only
// one layout, Qt refuses a second, so this has to come before the lists are added. A missing sheet
// is skipped.
void TPartsPage::BuildListPages()
{
    // The stock rows and the journal: their sheets get a layout here, their lists from the stock sheets.
    for (QWidget* tab : {tabBKiste, tabBBeweg})
        if (tab) (new QVBoxLayout(tab))->setContentsMargins(4, 4, 4, 4);
    // The supplier, order and project sheets are built by the pages that own their lists.
}

// Runs after the pages are built, since the buttons must exist. Register links the name of a panel
// with the query its records come from; Bind gives a button its action. The list panel and the
// part sheet share one query, so both act on the same part, while the package sheet stands for the
// variants.
void TPartsPage::BindToolbar()
{
    TRecordToolbar& tb = RecordToolbar();
    tb.Register(QStringLiteral("panBauteil"), qBauteil.get());
    tb.Register(QStringLiteral("tabBBauteil"), qBauteil.get());
    tb.Register(QStringLiteral("tabBGehause"), qBVari.get());
    tb.Bind(spBNew, TRecordToolbar::acNew);
    tb.Bind(spBSave, TRecordToolbar::acSave);
    tb.Bind(spBAbort, TRecordToolbar::acAbort);
    tb.Bind(spBDelete, TRecordToolbar::acDelete);
    tb.Bind(spBCopy, TRecordToolbar::acCopy);
    tb.Bind(spBNew1, TRecordToolbar::acNew);
    tb.Bind(spBSave1, TRecordToolbar::acSave);
    tb.Bind(spBAbort1, TRecordToolbar::acAbort);
    tb.Bind(spBDelete1, TRecordToolbar::acDelete);
    tb.Bind(spBCopy1, TRecordToolbar::acCopy);
    // Comes after Bind, so the part buttons are off until the list is open, whatever state binding
    // left them in.
    for (QToolButton* b : {spBAbort, spBSave, spBNew, spBCopy, spBDelete}) b->setEnabled(false);
}

// Decides between asking at once and offering a menu. A part being inserted or one without a type
// goes straight to the choice, as there is nothing to jump to. Example: type id 0 opens the
// choice, type id 7 on a saved part opens the menu with jump and change.
void TPartsPage::spBauteilTypClick()
{
    if (!qBauteil->Active()) return;
    const bool noTyp = qBauteil->IsEmpty() || qBauteil->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt() <= 0;
    if (qBauteil->State() == dsInsert || noTyp) {
        if (ChooseBauteilTyp) ChooseBauteilTyp();
        return;
    }
    popBTyp->popup(spBauteilTyp->mapToGlobal(QPoint(0, spBauteilTyp->height())));
}

// The part's type as the filter, or the filter off when it already is.
void TPartsPage::dbedTypDblClick()
{
    if (!tvBTyp || !qBauteil->Active() || qBauteil->IsEmpty()) return;
    TRACE(QStringLiteral("dbedTypDblClick"));
    const qint64 typ = qBauteil->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt();
    QTreeWidgetItem* cur = tvBTyp->currentItem();
    const qint64 shown = cur ? cur->data(0, Qt::UserRole).toLongLong() : 0;
    // Kept because a new current node changes the filter through tvBTypChange, and the list may
    // then stand on another row. The Locate at the end leads back to this part.
    const qint64 part = qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // The test for 0 keeps a part without a type from matching a tree that has no current node,
    // where both numbers are 0. Example: node 7 with a part of type 7 goes back to the first node
    // of the tree; node 3 with the same part goes to node 7. A type that is not in the tree
    // changes nothing.
    if (shown != 0 && shown == typ) {
        if (tvBTyp->topLevelItemCount() > 0) tvBTyp->setCurrentItem(tvBTyp->topLevelItem(0));
    } else if (QTreeWidgetItem* node = FindTypNode(tvBTyp, typ)) {
        tvBTyp->setCurrentItem(node);
    }
    if (part > 0) qBauteil->Locate(QStringLiteral("ID"), part);
}

// One filter for the type field, the quick search and the library box of the part. Returning true
// swallows the event, so the widget does not see it; everything else goes on to QObject. Past the
// test for the event type only key presses remain, which makes the cast to QKeyEvent valid.
bool TPartsPage::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == dbedTyp && e->type() == QEvent::MouseButtonDblClick) {
        CallGuarded([this] { dbedTypDblClick(); });
        return true;
    }
    if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
    auto* ke = static_cast<QKeyEvent*>(e);
    if (watched == dbedTyp && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
        // The Enter key of the number block carries the keypad modifier. Without removing it that
        // key would equal neither "no modifier" nor Ctrl alone, and only the main Enter key would
        // work.
        const auto mods = ke->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier) {
            CallGuarded([this] { dbedTypDblClick(); });
            return true;
        }
        if (mods == Qt::ControlModifier) {
            // Ctrl+Enter stands for a click on spBauteilTyp and respects its enabled state. The
            // key is swallowed even when the button is disabled.
            if (spBauteilTyp->isEnabled()) CallGuarded([this] { spBauteilTypClick(); });
            return true;
        }
    }
    if (watched == edSchnellsuche) {
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        const auto mods = ke->modifiers() & ~Qt::KeypadModifier;
        // Enter and Shift+Enter share one handler, and the flag tells it which one was pressed.
        // With other modifiers the key goes on to the edit.
        if (enter && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
            CallGuarded([&] { edSchnellsucheEnter(mods == Qt::ShiftModifier); });
            return true;
        }
        if (ke->text() == QLatin1String("*") && !spFilterBauteil->isChecked()) {
            // "*" turns the filter on; the character itself still goes into the edit.
            spFilterBauteil->setChecked(true);
            // Inserted before the filter handler runs, so that it finds the star in the text. As
            // the key event is swallowed, the star is not typed a second time.
            edSchnellsuche->insert(QStringLiteral("*"));
            // setChecked does not emit clicked, so the handler has to be called here. It gets null
            // in place of the button, since no click took place.
            CallGuarded([&] { spFilterBauteilClick(nullptr); });
            return true;
        }
    } else if (watched == cboBauteilLib) {
        // In a combo box the arrow keys move to another entry, which here would alter the library
        // of a part the user only wants to look at. They are swallowed while the list is in browse
        // state; once the record is being edited or inserted, or with a modifier held, they work
        // as usual.
        const int k = ke->key();
        if ((k == Qt::Key_Left || k == Qt::Key_Up || k == Qt::Key_Right || k == Qt::Key_Down) &&
            ke->modifiers() == Qt::NoModifier && qBauteil->State() == dsBrowse)
            return true;
    }
    return QObject::eventFilter(watched, e);
}
