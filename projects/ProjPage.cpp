/*
 * Builds and runs the page of the projects and, with the same class, the page of the devices: a
 * tree and a list of owners above, the sheets of the selected owner below. Twin.Typ 1 means
 * devices, and a name table supplies the object names. A tree selection is queued, TreeChangeAsync
 * reopens the list, and its data event reaches DataChange, which calls SubPageChange for a new
 * owner. SubPageChange reads the positions once a sheet other than the overview shows them.
 * lastOwner_, posOwner_ and bestellOwner_ remember whose data was taken last, so repeated events
 * of one owner cause no new reads.
 */
#include "projects/ProjPage.h"
#include "projects/ProjPageBuild.h"
#include "common/GridSort.h"
#include "print/templates/PrintButton.h"
#include "projects/ProjPage_Kosten.h"
#include "projects/ProjPage_Lager.h"
#include "projects/ProjVersDet.h"

#include "common/FormBuild.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "db/DatasetEvents.h"
#include "db/PageServices.h"
#include "db/QueryFactory.h"
#include "parts/uBauteil.h"
#include "platform/core/ProgramLocale.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHash>
#include <memory>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSplitter>
#include <QEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>
#include <tuple>

// The names are assigned by position, so their order must follow the members of TProjPageNames,
// and DevicePageNames must keep the same order. A name added in one table needs its counterpart,
// or a null, in the other.
const TProjPageNames& ProjectPageNames()
{
    static const TProjPageNames n{"tvProjekt", "grdProjekt", "edSchnellsucheProj", "spFilterProjekt", "spPNew", "spPSave",
                                  "spPAbort", "spPDelete", "spProjektS", "dbedProjBez", "dbedProjAuftrag", "DBEdit43",
                                  "dbedProjTerm", "DBMemoProjekt",
                                  "grdPPos", "edSchnellsucheProjPos", "lbPPosSuchIn", "spPNew1", "spPSave1", "spPAbort1",
                                  "spPDelete1", "spPPos", "spFilterVariante", "spFilterPPStatus", "spFilterGehVariante",
                                  "spPPFilterSMD", "spPPFilterTop", "lbPPosSumme", "lbPPosSummeM", "DBEdit46", "DBEdit45",
                                  "popPPosV", "popPPStat", "grdPPosV", "mnPVersZeig",
                                  "grdPVers", "grdPBestell", "chkPBestellArchiv"};
    return n;
}

const TProjPageNames& DevicePageNames()
{
    // The two nulls stand where the project table names the SMD and Top filter buttons. The
    // devices have no names for them, and SubPageChange and FilterClicked test these buttons for
    // null.
    static const TProjPageNames n{"tvPGeraet", "grdPGeraet", "edSchnellsuchePGerat", "spFilterPGerat", "spPGNew", "spPGSave",
                                  "spPGAbort", "spPGDelete", "spPGeratS", "dbedPGeraetBez", "dbedPGeraetAuftrag", "DBEdit44",
                                  "dbedPGeraetTerm", "DBMemoPGeraet",
                                  "grdPGPos", "edSchnellsucheProjGPos", "lbPGPosSuchIn", "spPGNew1", "spPGSave1", "spPGAbort1",
                                  "spPGDelete1", "spPGPos", "spPGFilterVariante", "spFilterPGPStatus", "spPGFilterGehVariante",
                                  nullptr, nullptr, "lbPGPosSumme", "lbPGPosSummeM", "DBEdit102", "DBEdit101",
                                  "popPGPosV", "popPGPStat", "grdPGPosV", "mnPGVersZeig",
                                  "grdPGVers", "grdPGBestell", "chkPGBestellArchiv"};
    return n;
}

namespace {

using projpage::BindRecordButtons;
using projpage::Btn;
using projpage::Edit;
using projpage::kOwnerStatus;
using projpage::kPosStatus;
using projpage::OnClick;
using projpage::TPosDetFirstShow;

// Prints five places and cuts zeros from the right while more than two places remain. With a
// decimal comma, 2.5 becomes "2,50000" and then "2,50", while 1.2345 ends as "1,2345". Zeros in
// front of the decimal point are out of reach, since the loop stops two places behind it.
QString FormatSum(double v)
{
    // "0.00###": two places at least, five at most.
    QString s = ProgramLocale().toString(v, 'f', 5);
    const QChar dp = ProgramLocale().decimalPoint().front();
    while (s.endsWith(QLatin1Char('0')) && s.indexOf(dp) >= 0 && s.size() - s.indexOf(dp) > 3) s.chop(1);
    return s;
}

// The living pages of both kinds. The constructor adds a page and the destructor removes it, so
// MoveToOtherKind can refresh the page a project moves to as well as the one it leaves.
QList<TProjPage*>& Pages()
{
    static QList<TProjPage*> pages;
    return pages;
}

// Gives the project ID of a node, 0 for the root "*" and -1 for no item. Callers rely on 0 and -1
// being different: 0 lists without a project node, -1 means nothing is selected.
qint64 NodeData(const QTreeWidgetItem* i) { return i ? i->data(0, Qt::UserRole).toLongLong() : -1; }

// The tree of a page: drags start only with Ctrl and outside read-only mode;
// the page decides where a project may go.
class TProjTree : public QTreeWidget {
public:
    TProjTree(QWidget* parent, TProjPage* page) : QTreeWidget(parent), page_(page)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
    }

protected:
    void startDrag(Qt::DropActions actions) override
    {
        if (!(QGuiApplication::keyboardModifiers() & Qt::ControlModifier) || !AppContext().MainWindow || AppContext().ReadOnlyMode) return;
        QTreeWidget::startDrag(actions);
    }
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        // Drags from another widget are refused, also those from the tree of the other page. A
        // position without an item gives a null target, which DragOver turns down.
        if (e->source() == this && page_->DragOver(NodeData(currentItem()), itemAt(e->position().toPoint())))
            e->acceptProposedAction();
        else e->ignore();
    }
    void dropEvent(QDropEvent* e) override
    {
        // The tree is rebuilt from the rows; the view never moves items itself.
        QTreeWidgetItem* target = itemAt(e->position().toPoint());
        const qint64 dragged = NodeData(currentItem());
        // After a drop reported as a move, the view that started the drag deletes the dragged row
        // itself. Reporting no action prevents that, since DragDrop stores the new parent and has
        // the tree rebuilt.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        CallGuarded([this, dragged, target] { page_->DragDrop(dragged, target); });
    }

private:
    TProjPage* page_;
};

// Climbs from a nested widget to the ancestor that is a direct page of the tab widget, or returns
// null when there is none. Showing and hiding tabs works on direct pages only, and the positions
// may sit deeper.
QWidget* ProjPageSheetOf(QTabWidget* pages, QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (pages->indexOf(w) >= 0) return w;
    return nullptr;
}

}  // namespace

TProjPage::TProjPage(const TProjTwin& twin, const TProjPageNames& names, QWidget* ownerTab, QTabWidget* pgSub_,
                     QWidget* overviewTab_, QWidget* posTab_, QWidget* versTab_, QWidget* bestellTab_, QObject* parent)
    : QObject(parent), Twin(twin), N(names), pgSub(pgSub_), overviewTab(overviewTab_), posTab(posTab_), versTab(versTab_),
      bestellTab(bestellTab_), posSheet(ProjPageSheetOf(pgSub_, posTab_))
{
    // The positions are built on the list, so the list has to exist first. Both are children of
    // this page and are deleted with it.
    List = new TProjList(twin, AppContext().DB, this);
    Pos = new TPosList(twin, List, this);
    qBestell = std::make_unique<TZReadOnlyQuery>(twin.Bestell);
    qBestell->Connection = AppContext().DB;
    qBestell->BeforeOpen = qryBeforeOpen;
    for (TZAbstractQuery* q : std::initializer_list<TZAbstractQuery*>{List->q.get(), List->qVers.get(), Pos->q.get(),
                                                                      Pos->qVB.get(), qBestell.get()})
        AppContext().RegisterQuery(q);
    BuildOwner(ownerTab);
    BuildPositions();
    BuildImport();
    BuildVersions();
    BuildBestell();
    BuildVersCommands();
    BuildPosCommands();

    List->DeleteAllowed = [this] { return DeleteEnabled(); };
    connect(&AppEvents(), &TAppEvents::ReadOnlyModeChanged, this, [this](bool) {
        // The whole state of record and positions: fields, edits and buttons follow the mode both ways.
        CallGuarded([this] {
            DataChange();
            PosDataChange();
        });
    });
    List->SelectedNode = [this] { return tree->currentItem() ? NodeData(tree->currentItem()) : 0; };
    // Sorts the tree again after a change, because a new name can move the node among its
    // siblings. An unchanged name or a project without a node leaves the tree alone.
    List->RenameNode = [this](const QString& name) {
        if (QTreeWidgetItem* n = NodeOf(List->ID()); n && n->text(0) != name) {
            n->setText(0, name);
            tree->sortItems(0, Qt::AscendingOrder);
        }
    };
    List->AfterChange = [this] {
        ButtonStates();
        // A row that moved in the tree (or is new) rebuilds the tree.
        const qint64 id = List->ID();
        QTreeWidgetItem* n = NodeOf(id);
        TDataSet* q = List->q.get();
        if (id <= 0 || !q->Active() || q->IsEmpty() || q->IsEditing()) return;
        const qint64 parentId = n && n->parent() ? NodeData(n->parent()) : 0;
        const qint64 rowParent = q->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt();
        // Compares the tree with the row. A node under 12 whose row now has ID_ID 15, or a row
        // without a node, goes on to the rebuild. A node already in its place and a version
        // record, known by ID_ID_Version above 0, need none.
        if (q->FieldByName(QStringLiteral("ID_ID_Version"))->AsLargeInt() > 0 || (n && parentId == rowParent)) return;
        TreeRefresh();
        // Here n may point to an item the rebuild has deleted. It may still be tested for null,
        // which tells whether the row had a node before, but it must not be used for anything
        // else.
        if (n || !List->JustInserted) return;
        // A new row was appended at the end of the list: once the post is through, read the
        // list again so that it stands in its sorted place, as its node does in the tree.
        QMetaObject::invokeMethod(this, [this, id] {
            // This runs later from the event loop, when the user may already have gone on. It
            // gives up if another row is current, the list is closed or a new edit has begun, as
            // reading again would disturb that work.
            CallGuarded([this, id] {
                TDataSet* q = List->q.get();
                if (List->ID() != id || !q->Active() || q->IsEditing()) return;
                List->SelectID = id;
                List->DoOpen(tree->currentItem() ? NodeData(tree->currentItem()) : 0);
                if (List->q->Locate(QStringLiteral("ID"), id)) AppContext().CentreRecord(List->q.get());
            });
        }, Qt::QueuedConnection);
    };
    List->AfterDeleted = [this] { TreeRefresh(); };
    Pos->AfterSums = [this] { ShowSums(); };
    Pages() << this;
    connect(pgSub, &QTabWidget::currentChanged, this, [this](int) { CallGuarded([this] { SubPageChange(); }); });
}

TProjPage::~TProjPage()
{
    // The offers are taken back only if they are this page's own, since the other page or a later
    // one may have filled them.
    for (TPositionsService* offer : {&PageServices().ProjectPositions, &PageServices().DevicePositions})
        if (offer->Owner == this) *offer = TPositionsService();
    for (TOwnerPageService* offer : {&PageServices().ProjectPage, &PageServices().DevicePage})
        if (offer->Owner == this) *offer = TOwnerPageService();
    // The datasets go after this page: their sources no longer call back.
    for (TDataSource* d : {ds, dsPos, dsVB, dsVers, dsBestell})
        if (d) {
            d->OnDataChange = nullptr;
            d->OnStateChange = nullptr;
        }
    // List and Pos are child objects and are deleted after this body has run. Their hooks capture
    // this page, so they are removed while it is still whole.
    List->AfterChange = nullptr;
    List->AfterDeleted = nullptr;
    Pos->AfterSums = nullptr;
    Pages().removeAll(this);
    if (!AppContext().MainWindow) return;
    for (TZAbstractQuery* q : std::initializer_list<TZAbstractQuery*>{List->q.get(), List->qVers.get(), Pos->q.get(),
                                                                      Pos->qVB.get(), qBestell.get()})
        AppContext().UnregisterQuery(q);
}

void TProjPage::RefreshPrices()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("TfrmMain.mnPGPEPreisClick") : QStringLiteral("TfrmMain.mnPPEPreisClick"));
    if (AppContext().ReadOnlyMode || !Pos->q->Active() || Pos->q->IsEmpty()) return;
    if (MessageDlg(LangConstRaw(74).isEmpty() ? QStringLiteral("EPreis aktualisieren") : LangConstRaw(74),
                   LangConstText(75).isEmpty() ? QStringLiteral("Wollen Sie wirklich alle E-Preise aus Bauteile-Tabelle aktualisieren?")
                                               : LangConstText(75),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    // Settles an edit in progress before the prices are written in the database past this dataset.
    // The reopening afterwards brings the new prices into the grid.
    Pos->q->CheckBrowseMode();
    PosRefreshPrices(AppContext().DB, Pos->OwnerID());
    Pos->Reopen();
}

// Changes the kind of the current project, 1 to 0 or 0 to 1, and reads the lists again. Pages that
// were never shown are left out, because Shown reads them the first time anyway.
void TProjPage::MoveToOtherKind()
{
    const qint64 id = List->ID();
    if (id <= 0 || AppContext().ReadOnlyMode) return;
    MoveProjectKind(AppContext().DB, id, Twin.Typ == 1 ? 0 : 1);
    // The row, its version rows and its sub-projects now show on the other page.
    for (TProjPage* p : Pages())
        if (p->opened_) {
            p->List->DoOpen(0);
            p->TreeRefresh();
        }
}

void TProjPage::BuildOwner(QWidget* ownerTab)
{
    const bool device = Twin.Typ == 1;
    // The data source takes the query's name with its first letter replaced by "ds", so "qProjekt"
    // would give "dsProjekt".
    ds = new TDataSource(List->q.get(), QStringLiteral("ds") + Twin.List.mid(1));
    QWidget* w = ownerTab;
    // The owner's tab must come with a vertical layout that already holds pgSub. The tab widget is
    // taken out here and put back below the list inside the new splitter.
    auto* lay = qobject_cast<QVBoxLayout*>(w->layout());
    lay->removeWidget(pgSub);
    auto* split = new QSplitter(Qt::Horizontal, w);
    split->setObjectName(Twin.Typ == 1 ? QStringLiteral("splPGeraet") : QStringLiteral("splProjekt"));
    tree = new TProjTree(split, this);
    tree->setObjectName(QLatin1String(N.tree));
    tree->setHeaderHidden(true);
    tree->setMinimumWidth(160);
    auto* right = new QSplitter(Qt::Vertical, split);
    auto* top = new QWidget(right);
    auto* tl = new QVBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    // Tight: the whole row fits beside the tree at the window's first size.
    bar->setSpacing(2);
    spNew = Btn(top, N.newB, QStringLiteral("Neu"));
    spSave = Btn(top, N.saveB, QStringLiteral("Speichern"));
    spAbort = Btn(top, N.abortB, QStringLiteral("Abbruch"));
    spDelete = Btn(top, N.deleteB, QStringLiteral("Löschen"));
    spPrint = Btn(top, device ? "spPGPrint" : "spPPrint", QStringLiteral("Drucken"), QStringLiteral("Drucken"));
    spPrint->setEnabled(false);
    WirePrintButton(spPrint, List->q.get());
    for (QToolButton* b : {spNew, spSave, spAbort, spDelete, spPrint}) bar->addWidget(b);
    spExp = Btn(top, device ? "spPGExp" : "spPExp", QStringLiteral("Funktionen"));
    auto* popExp = new QMenu(spExp);
    popExp->setObjectName(device ? QStringLiteral("popPGExp") : QStringLiteral("popPExp"));
    mnMove = popExp->addAction(device ? QStringLiteral("Verschiebe zu Projekt") : QStringLiteral("Verschiebe zu Gerät"));
    mnMove->setObjectName(device ? QStringLiteral("mnPGMoveProjekt") : QStringLiteral("mnPMoveGerat"));
    spExp->setMenu(popExp);
    spExp->setPopupMode(QToolButton::InstantPopup);
    // The state is worked out when the menu opens, so it needs no upkeep on row changes. An
    // unsaved edit blocks the move, which works on the stored row.
    connect(popExp, &QMenu::aboutToShow, this, [this] { mnMove->setEnabled(!AppContext().ReadOnlyMode && List->ID() > 0 && !List->q->IsEditing()); });
    connect(mnMove, &QAction::triggered, this, [this] { CallGuarded([this] { MoveToOtherKind(); }); });
    bar->addWidget(spExp);
    BuildExportMenu(popExp);
    BuildMengeMenu(top, bar);
    bar->addSpacing(8);
    spFilter = Btn(top, N.filter, QStringLiteral("Y"), Twin.Typ == 1 ? QStringLiteral("Filter auf Gerät") : QStringLiteral("Filter auf Projekt"), true);
    edSearch = new QLineEdit(top);
    edSearch->setObjectName(QLatin1String(N.search));
    edSearch->setPlaceholderText(QStringLiteral("Schnellsuche"));
    edSearch->setToolTip(QStringLiteral("Schnellsuche"));
    edSearch->setMinimumWidth(90);
    edSearch->setMaximumWidth(220);
    bar->addWidget(spFilter);
    bar->addWidget(edSearch, 1);
    bar->addSpacing(8);
    // The group presses one button at a time, and the button's number is the stored status value,
    // 0 to 7. DataChange has to lift the exclusiveness to show a row without a status.
    auto* group = new QButtonGroup(top);
    for (int i = 0; i < 8; ++i) {
        const QByteArray n = QByteArray(N.statusPrefix) + QByteArray::number(i);
        spStatus[i] = Btn(top, n.constData(), QLatin1String(kOwnerStatus[i][0]), QLatin1String(kOwnerStatus[i][1]), true);
        spStatus[i]->setFixedWidth(24);
        group->addButton(spStatus[i], i);
        bar->addWidget(spStatus[i]);
        // DataChange is passed as the way back: when StatusClick refuses the value, the button is
        // already pressed and must show the stored status again.
        OnClick(spStatus[i], this, [this, i] { StatusClick(List->q.get(), i, [this] { DataChange(); }); });
    }
    bar->addStretch(1);
    // The button row must not hold the main window wider than the screen; a
    // narrow window cuts it at the right.
    auto* barRow = new QWidget(top);
    bar->setContentsMargins(0, 0, 0, 0);
    barRow->setLayout(bar);
    barRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    tl->addWidget(barRow);
    grid = new TDBGrid(top, QLatin1String(N.grid));
    grid->SetDataSource(ds);
    tl->addWidget(grid, 1);
    // The record's fields on the overview sheet.
    QWidget* det = overviewTab;
    auto* g = new QGridLayout(det);
    g->setContentsMargins(4, 4, 4, 4);
    Edit(g, 0, 0, QStringLiteral("&Bezeichnung"), det, N.bez, ds, "Bezeichnung");
    Edit(g, 0, 2, QStringLiteral("Auftrag"), det, N.auftrag, ds, "Auftrag");
    mengeEdit_ = Edit(g, 1, 0, QStringLiteral("Menge offen"), det, N.menge, ds, "MengeOffen");
    // Follows the typing itself, so the quantity buttons react before the text has reached the
    // field. Text set by the program does not raise this signal.
    connect(mengeEdit_, &QLineEdit::textEdited, this, [this] { CallGuarded([this] { MengeButtonStates(); }); });
    Edit(g, 1, 2, QStringLiteral("Termin"), det, N.termin, ds, "Termin");
    auto* memo = new TDBMemo(det, QLatin1String(N.memo));
    memo->SetDataSource(ds);
    memo->SetDataField(QStringLiteral("Beschreibung"));
    g->addWidget(new QLabel(QStringLiteral("Beschreibung"), det), 2, 0, Qt::AlignTop);
    g->addWidget(memo, 2, 1, 1, 3);
    g->setRowStretch(2, 1);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 1);
    right->addWidget(top);
    right->addWidget(pgSub);
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 1);
    // The sub-pages (the positions above all) get the larger part.
    right->setSizes({220, 440});
    split->addWidget(tree);
    split->addWidget(right);
    split->setStretchFactor(1, 4);
    split->setSizes({200, 1000});
    lay->addWidget(split);

    BindRecordButtons(List->q.get(), spNew, spSave, spAbort, spDelete, this);
    OnClick(spFilter, this, [this] {
        List->SearchOn = spFilter->isChecked();
        List->Search = edSearch->text();
        TreeSelectionChanged();
    });
    connect(edSearch, &QLineEdit::textEdited, this, [this](const QString& t) {
        CallGuarded([this, t] {
            // A trailing asterisk turns the search into a filter. "abc*" presses the filter button
            // and reads the list again with that text, while "abc" without the filter just moves
            // to the first Bezeichnung beginning with it, in any case.
            if (t.endsWith(QLatin1Char('*')) && !spFilter->isChecked()) spFilter->setChecked(true);
            if (spFilter->isChecked()) {
                List->SearchOn = true;
                List->Search = t;
                List->DoOpen(NodeData(tree->currentItem()));
                return;
            }
            if (!List->q->Active()) return;
            if (t.isEmpty()) List->q->First();
            else List->q->Locate(QStringLiteral("Bezeichnung"), t, loCaseInsensitive | loPartialKey);
        });
    });
    connect(edSearch, &QLineEdit::returnPressed, this, [this] {
        CallGuarded([this] {
            // Return switches the filter on or off with the present text. The reading goes through
            // the queue of the tree selection, so it works on the selected node like a click
            // there.
            spFilter->setChecked(!spFilter->isChecked());
            List->SearchOn = spFilter->isChecked();
            List->Search = edSearch->text();
            TreeSelectionChanged();
        });
    });
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] { CallGuarded([this] { TreeSelectionChanged(); }); });
    // Remembers the pressed project, so that TreeChangeAsync places the list on it before it tries
    // the other candidates. It is cleared there after use.
    connect(tree, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* i) { GotoID = NodeData(i); });
    ds->OnDataChange = [this](TDataSource*, TField* f) {
        if (!f) CallGuarded([this] { DataChange(); });
        else if (f->FieldName().compare(QLatin1String("MengeOffen"), Qt::CaseInsensitive) == 0) MengeButtonStates();
    };
    // The handler that was set before is kept in inner and called at the end. Assigning without it
    // would silently drop what the list does after opening.
    List->q->AfterOpen = [this, inner = List->q->AfterOpen](TDataSet* d) {
        // The text of a status is the hint of its button, so grid and buttons cannot drift apart.
        // NULL shows nothing, and a value outside 0 to 7 appears as its number.
        if (TField* f = d->FindField(QStringLiteral("Status")))
            f->OnGetText = [this](TField* fl, QString& text, bool) {
                const int v = fl->AsInteger();
                if (fl->IsNull()) text.clear();
                else text = v >= 0 && v < 8 ? spStatus[v]->toolTip() : QString::number(v);
            };
        if (inner) inner(d);
    };
    ds->OnStateChange = [this](TDataSource*) { ButtonStates(); };
}

namespace {
// The version records of a position: what tells them apart.
void ShowVersionRecordColumns(TDataSet* d, TProjList* list)
{
    // Hides everything first and then shows the listed columns in this order. The position counts
    // up only for columns that exist, so a missing one leaves no gap.
    for (int i = 0; i < d->FieldCount(); ++i) d->Fields(i)->SetVisible(false);
    int at = 0;
    for (const char* n : {"ID", "ID_ID_Version", "ProjektVersion_ID", "Geloescht", "Symbol", "Bezeichnung", "Menge", "Status"})
        if (TField* f = d->FindField(QLatin1String(n))) {
            f->SetVisible(true);
            d->MoveField(f, at++);
        }
    if (TField* f = d->FindField(QStringLiteral("ProjektVersion_ID"))) {
        f->SetDisplayLabel(QStringLiteral("Version"));
        f->OnGetText = [list](TField* fl, QString& text, bool) { text = list->VersionText(fl->AsLargeInt()); };
    }
    d->NotifyLayoutChange();
}
}  // namespace

void TProjPage::BuildVersions()
{
    Pos->qVB->AfterOpen = [this](TDataSet* d) { ShowVersionRecordColumns(d, List); };
    dsVers = new TDataSource(List->qVers.get(), QStringLiteral("ds") + Twin.Vers.mid(1));
    auto* lay = new QVBoxLayout(versTab);
    lay->setContentsMargins(2, 2, 2, 2);
    versGrid = new TDBGrid(versTab, QLatin1String(N.versGrid));
    versGrid->SetDataSource(dsVers);
    versGrid->SetReadOnly(true);
    List->qVers->AfterOpen = [this](TDataSet* d) {
        for (const char* h : {"ID", "Projekt_ID", "IDGUID", "IDGUIDT", "AendDatum", "Foto_ID"})
            if (TField* f = d->FindField(QLatin1String(h))) f->SetVisible(false);
        if (TField* f = d->FindField(QStringLiteral("Status")))
            f->OnGetText = [this](TField* fl, QString& text, bool) {
                // The hints of the status buttons, so a language file translates both.
                const int s = fl->AsInteger();
                // An empty list shows nothing, NULL reads like status 0, and 0 to 5 take the hint
                // of their button. The value -1 marks the current state; another number, such as
                // 9, appears as it is.
                if (fl->DataSet()->IsEmpty()) text.clear();
                else if (fl->IsNull() || (s >= 0 && s <= 5 && spVersStatus[s]))
                    text = spVersStatus[fl->IsNull() ? 0 : s]->toolTip();
                else if (s == -1) text = LangConstText(123).isEmpty() ? QStringLiteral("<aktuell>") : LangConstText(123);
                else text = QString::number(s);
            };
        d->NotifyLayoutChange();
    };
    // The tool bar, the detail panel, the positions of the version and its pictures.
    VersDet = new TProjVersDet(this, lay);
    // A double click writes the operating-system account into the name field.
    for (TDBEdit* e : VersDet->NameEdits) {
        userEdits_ << e;
        e->installEventFilter(this);
    }
}

void TProjPage::BuildBestell()
{
    dsBestell = new TDataSource(qBestell.get(), QStringLiteral("ds") + Twin.Bestell.mid(1));
    auto* lay = new QVBoxLayout(bestellTab);
    lay->setContentsMargins(2, 2, 2, 2);
    chkBestellArchiv = new QCheckBox(QStringLiteral("Mit Archi&vierte"), bestellTab);
    chkBestellArchiv->setObjectName(QLatin1String(N.bestellArchiv));
    lay->addWidget(chkBestellArchiv);
    bestellGrid = new TDBGrid(bestellTab, QLatin1String(N.bestellGrid));
    bestellGrid->SetDataSource(dsBestell);
    bestellGrid->SetReadOnly(true);
    lay->addWidget(bestellGrid, 1);
    connect(chkBestellArchiv, &QCheckBox::toggled, this, [this](bool) { CallGuarded([this] { DoOpenBestell(); }); });
}

// Watches the quantity edit of the positions and the name edits of the versions. On a new position
// the quantity is selected when the edit gets the focus, so typing replaces it. The timer is tied
// to the edit and lapses if the edit is deleted first.
bool TProjPage::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && o == posMengeEdit && Pos->q->State() == dsInsert)
        // After the edit has loaded its text and the click has placed the cursor.
        QTimer::singleShot(0, posMengeEdit, [e = posMengeEdit] {
            if (e->hasFocus()) e->selectAll();
        });
    if (e->type() == QEvent::MouseButtonDblClick)
        if (auto* edit = dynamic_cast<TDBEdit*>(o); edit && userEdits_.contains(edit)) {
            CallGuarded([edit] { WriteUserName(edit->DataSource() ? edit->DataSource()->DataSet() : nullptr, edit->DataField()); });
            // Consumes the double click, since the edit would otherwise go on to select a word in
            // the text just written.
            return true;
        }
    return QObject::eventFilter(o, e);
}

void TProjPage::DoOpenBestell()
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("DoOpenPGBestell") : QStringLiteral("DoOpenPBestell"));
    const qint64 keep = qBestell->Active() && !qBestell->IsEmpty() ? qBestell->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    qBestell->DisableControls();
    qBestell->Close();
    QString sql = QStringLiteral("SELECT * FROM bestellen WHERE Projekt_ID=:P");
    // A NULL in Archiv counts as not archived; a plain comparison with 0 would drop those orders.
    if (!chkBestellArchiv->isChecked()) sql += QStringLiteral(" AND (Archiv=0 OR Archiv IS NULL)");
    qBestell->SQL.SetText(sql);
    qBestell->ParamByName(QStringLiteral("P"))->SetValue(List->ID());
    qBestell->Open();
    qBestell->EnableControls();
    if (keep > 0) qBestell->Locate(QStringLiteral("ID"), keep);
    // Notes whose orders are shown. SubPageChange compares it with the current owner and reads
    // again only on a difference, while the tick box calls this method directly.
    bestellOwner_ = List->ID();
}

// The list and the tree are read on the first showing, later calls just bring the sheet up to
// date. Without a connection opened_ stays false, so the next showing tries again.
void TProjPage::Shown()
{
    if (!AppContext().DB->Connected()) return;
    if (!opened_) {
        opened_ = true;
        List->DoOpen(0);
        TreeRefresh();
    }
    SubPageChange();
}

// Searches the whole tree and returns null when the project has no node, which callers must expect
// for version records and new rows.
QTreeWidgetItem* TProjPage::NodeOf(qint64 id) const
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (NodeData(*it) == id) return *it;
    return nullptr;
}

void TProjPage::TreeRefresh()
{
    // While TreeChangeAsync reopens the list, a rebuild would delete the nodes it is working from.
    if (TreeBusy) return;
    TRACE(Twin.Typ == 1 ? QStringLiteral("PGeraetTreeRefresh") : QStringLiteral("ProjektTreeRefresh"));
    const qint64 selected = tree->currentItem() ? NodeData(tree->currentItem()) : -1;
    // Loaded before the old tree is cleared, so an error while reading leaves the present nodes
    // standing.
    auto nodes = LoadProjTree(AppContext().DB, Twin);
    // Clearing the tree and selecting a node would each report a new current item and queue a
    // needless reopening of the list.
    const QSignalBlocker block(tree);
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("*")});
    root->setData(0, Qt::UserRole, 0);
    // Adds the children of a node and calls itself for theirs. The first call has no parent, so
    // the top projects stand beside the root "*" and not below it.
    std::function<void(QTreeWidgetItem*, const TProjNode*)> add = [&](QTreeWidgetItem* parent, const TProjNode* n) {
        for (const auto& c : n->Children) {
            auto* item = parent ? new QTreeWidgetItem(parent, {c->Text}) : new QTreeWidgetItem(tree, {c->Text});
            item->setData(0, Qt::UserRole, c->ID);
            add(item, c.get());
        }
    };
    add(nullptr, nodes.get());
    // Selects the same project again by its ID, as the old items are gone. If it has left the
    // tree, or nothing was selected, the root takes its place.
    QTreeWidgetItem* sel = selected >= 0 ? NodeOf(selected) : nullptr;
    tree->setCurrentItem(sel ? sel : root);
}

void TProjPage::TreeSelectionChanged()
{
    QTreeWidgetItem* node = tree->currentItem();
    if (!node) return;
    // A device page uses up the skip flag here, before anything is queued; otherwise
    // TreeChangeAsync does it.
    if (Twin.Typ == 1 && SkipAsync) {
        SkipAsync = false;
        return;
    }
    // The newest selection stands in front. Three quick selections queue three calls: the first
    // one takes the last node and clears the queue, and the other two find it empty and return.
    SelQueue.prepend(node);
    // A burst of selections collapses into one reopen for the newest node.
    QMetaObject::invokeMethod(this, [this] { CallGuarded([this] { TreeChangeAsync(); }); }, Qt::QueuedConnection);
}

void TProjPage::TreeChangeAsync()
{
    if (SelQueue.isEmpty()) return;
    if (SkipAsync) {
        SkipAsync = false;
        return;
    }
    QTreeWidgetItem* node = SelQueue.first();
    SelQueue.clear();
    if (!node || NodeOf(NodeData(node)) != node) return;  // the tree was rebuilt meanwhile
    TRACE(Twin.Typ == 1 ? QStringLiteral("tvPGeraetChange") : QStringLiteral("tvProjektChangeAsyncCall"));
    // Open edits are posted first, because reopening the list replaces its rows and with them the
    // positions shown.
    for (TDataSet* d : {static_cast<TDataSet*>(List->q.get()), static_cast<TDataSet*>(Pos->q.get())})
        if (d->IsEditing()) d->Post();
    // Holds TreeRefresh back during the reopening. The error path resets it as well, since a flag
    // left standing would stop the tree from ever being rebuilt.
    TreeBusy = true;
    const qint64 prev = List->q->Active() ? List->ID() : 0;
    const qint64 data = NodeData(node);
    try {
        List->DoOpen(data);
        bool placed = false;
        // The row is chosen in three steps: the project pressed in the tree, then the node's own
        // project, then the row that was current before. On the root "*" data is 0, so the second
        // step is left out and the former row is kept if it is still listed.
        if (GotoID > 0) placed = List->q->Locate(QStringLiteral("ID"), GotoID);
        if (!placed && data > 0) placed = List->q->Locate(QStringLiteral("ID"), data);
        if (!placed && prev > 0) List->q->Locate(QStringLiteral("ID"), prev);
    } catch (...) {
        TreeBusy = false;
        GotoID = 0;
        throw;
    }
    GotoID = 0;
    TreeBusy = false;
}

bool TProjPage::DragOver(qint64 dragged, QTreeWidgetItem* target) const
{
    if (!target || AppContext().ReadOnlyMode) return false;
    // The function passed along tells whether up is down itself or one of its ancestors, by
    // climbing the tree from the node of down. A project without a node has no ancestors here.
    return CanDropProject(dragged, NodeData(target), [this](qint64 up, qint64 down) {
        for (QTreeWidgetItem* i = NodeOf(down); i; i = i->parent())
            if (NodeData(i) == up) return true;
        return false;
    });
}

bool TProjPage::DragDrop(qint64 dragged, QTreeWidgetItem* target)
{
    // Checks once more at the drop, so the rule also holds for a call that did not come through
    // dragMoveEvent.
    if (!DragOver(dragged, target)) return false;
    // The target's ID is read first. Posting below can lead to a rebuild of the tree, after which
    // the item no longer exists.
    const qint64 to = NodeData(target);
    if (List->ID() != dragged) {
        for (TDataSet* d : {static_cast<TDataSet*>(List->q.get()), static_cast<TDataSet*>(Pos->q.get())})
            if (d->IsEditing()) d->Post();
        // The drop works on the current row of the list, so the dragged project must be that row.
        // If the list does not show it, nothing is moved.
        if (!List->q->Locate(QStringLiteral("ID"), dragged)) return false;
    }
    if (!List->Drop(to)) return false;
    TreeRefresh();
    if (QTreeWidgetItem* n = NodeOf(List->ID())) tree->scrollToItem(n);
    return true;
}

// A project can be deleted when it is not frozen, that is, ProjektVersion_ID is 0, and its node
// has no children. A row without a node is judged by the version alone.
bool TProjPage::DeleteEnabled() const
{
    TDataSet* q = List->q.get();
    if (AppContext().ReadOnlyMode || !q->Active() || q->IsEmpty()) return false;
    const bool open = q->FieldByName(QStringLiteral("ProjektVersion_ID"))->AsLargeInt() == 0;
    const qint64 id = List->ID();
    if (QTreeWidgetItem* sel = tree->currentItem(); sel && NodeData(sel) == id && sel->childCount() > 0) return false;
    if (QTreeWidgetItem* n = NodeOf(id)) return n->childCount() == 0 && open;
    return open;
}

void TProjPage::ButtonStates()
{
    TDataSet* q = List->q.get();
    const bool ro = AppContext().ReadOnlyMode;
    const bool editing = q->IsEditing();
    spNew->setEnabled(q->Active() && !ro);
    if (spCopy) spCopy->setEnabled(q->Active() && !ro);
    spSave->setEnabled(editing);
    spAbort->setEnabled(editing);
    spDelete->setEnabled(!editing && DeleteEnabled());
    spPrint->setEnabled(q->Active());
    // The status buttons write the row's status.
    for (QToolButton* b : spStatus)
        if (b) b->setEnabled(q->Active() && (!q->IsEmpty() || editing) && !ro);
    MengeButtonStates();
    // The sheets of a saved row only; a new, unsaved row has none of them.
    const bool saved = List->ID() > 0 && q->State() != dsInsert;
    const bool device = Twin.Typ == 1;
    // posSheet is used instead of posTab because a tab can be hidden only as a direct page of
    // pgSub. The sheets below are looked up by name and left out when they are not found.
    QList<QWidget*> sheets{posSheet, versTab, bestellTab};
    for (const char* n : {device ? "tabPGHistorie" : "tabPHistorie", device ? "tabPGDoku" : "tabPPDoku",
                          device ? "tabPGKost" : "tabPKost"})
        if (QWidget* t = MainTabSheet(QLatin1String(n))) sheets << t;
    for (QWidget* t : sheets)
        if (pgSub->indexOf(t) >= 0) pgSub->setTabVisible(pgSub->indexOf(t), saved);
}

// Tells whether the positions in memory belong to the current owner. If the user goes from project
// 12 to 15 on the overview, posOwner_ is still 12, and write commands must stay off until a sheet
// reads the positions of 15.
bool TProjPage::PosFollowOwner() const
{
    const qint64 id = List->q->Active() && !List->q->IsEmpty() && List->q->State() != dsInsert ? List->ID() : 0;
    return id > 0 && Pos->q->Active() && posOwner_ == id;
}

// New and delete need positions of the current owner that are neither read-only nor frozen. Save
// and abort depend on the edit state alone, so an edit that has begun can be ended under any of
// these conditions.
void TProjPage::PosButtonStates()
{
    TDataSet* q = Pos->q.get();
    const bool ro = AppContext().ReadOnlyMode || q->ReadOnly();
    const bool editing = q->IsEditing();
    // Write commands act on the positions shown, only while they are the owner's.
    const bool open = PosFollowOwner();
    spPosNew->setEnabled(open && !ro && !Pos->OwnerFrozen());
    spPosSave->setEnabled(editing);
    spPosAbort->setEnabled(editing);
    spPosDelete->setEnabled(open && !q->IsEmpty() && !ro && !editing && !Pos->OwnerFrozen());
    spPosPrint->setEnabled(q->Active());
    // Ordering writes the order list.
    if (btnPosBestell) btnPosBestell->setEnabled(open && !q->IsEmpty() && !AppContext().ReadOnlyMode);
    PosStatusState();
}

void TProjPage::PosStatusState()
{
    if (!spPosBuchen) return;
    TDataSet* q = Pos->q.get();
    const bool open = PosFollowOwner();
    // A project offers the status choice while its list is open; a device only with the part choice.
    if (Twin.Typ == 1)
        spPosBuchen->setEnabled(open && !q->IsEmpty() && !AppContext().ReadOnlyMode && !q->ReadOnly() && !Pos->OwnerFrozen());
    else
        spPosBuchen->setEnabled(open);
}

void TProjPage::DataChange()
{
    TDataSet* q = List->q.get();
    List->Enable(AppContext().ReadOnlyMode);
    ButtonStates();
    const int st = q->Active() && !q->IsEmpty() && !q->FieldByName(QStringLiteral("Status"))->IsNull()
                       ? q->FieldByName(QStringLiteral("Status"))->AsInteger()
                       : -1;
    if (st >= 0 && st < 8) spStatus[st]->setChecked(true);
    else if (QButtonGroup* g = spStatus[0]->group()) {
        // An exclusive group does not let its pressed button be released. Lifting the rule for a
        // moment allows a row without a known status to show none pressed.
        g->setExclusive(false);
        for (QToolButton* b : spStatus) b->setChecked(false);
        g->setExclusive(true);
    }
    const qint64 id = List->ID();
    // Data events come often for the same row, and the sheets need no new read then. During an
    // edit the owner is not taken over either; a new project counts as a change with the first
    // event after its post.
    if (id == lastOwner_ || q->IsEditing()) return;
    lastOwner_ = id;
    // The version shown follows the row: a frozen row shows its version.
    List->Version = int(q->Active() && !q->IsEmpty() ? q->FieldByName(QStringLiteral("ProjektVersion_ID"))->AsLargeInt() : 0);
    // The filter for a related variant belongs to the positions of the former owner. Button and
    // flag are reset together so that they agree.
    spFilterGeh->setChecked(false);
    Pos->Filter.RelatedOn = false;
    SubPageChange();
}

void TProjPage::SubPageChange()
{
    if (!AppContext().DB->Connected()) return;
    if (!List->q->Active()) {
        // No list yet: the positions' controls still follow their rule, not the state they were built in.
        PosDataChange();
        return;
    }
    const qint64 id = List->ID();
    QWidget* page = pgSub->currentWidget();
    if (page == overviewTab) {
        // The details are read when a sheet shows them; till then their write commands are off.
        PosDataChange();
        VersDataChange();
        emit AppEvents().OwnerSheetShown(Twin.Typ == 1, page, true);
        if (Kosten) Kosten->OwnerChanged();
        return;
    }
    emit AppEvents().OwnerSheetShown(Twin.Typ == 1, page, false);
    // The positions are read again only for another owner or when they are closed, so changing
    // between the sheets costs no query.
    if (posOwner_ != id || !Pos->q->Active()) {
        // Set before the open, because the data events raised there ask PosFollowOwner, which
        // compares this ID with the current owner. Set later, the write buttons would be worked
        // out for the wrong owner.
        posOwner_ = id;
        Pos->Model.Clear();
        for (QToolButton* b : {spFilterStatus, spFilterSmd, spFilterTop})
            if (b) b->setChecked(false);
        for (QAction* a : statItems) a->setChecked(true);
        Pos->DoOpen();
        spFilterVariante->setChecked(!Pos->Filter.Variants.isEmpty());
        List->VersDoOpen();
    }
    // No positions opened (no owner): no data event sets their controls.
    if (!Pos->q->Active()) PosDataChange();
    // The orders are read when their sheet is in front, not along with the positions.
    if (page == bestellTab && bestellOwner_ != id) DoOpenBestell();
    if (Kosten) Kosten->OwnerChanged();
}

// Brings the positions to the front at each level of nested tabs. A tab widget keeps its pages in
// an inner stack, so the parent of a sheet is that stack and the tab widget is one step further
// up.
void TProjPage::ShowPositions()
{
    for (QWidget* sheet = posTab; sheet && sheet != ownerTab; sheet = sheet->parentWidget())
        if (QWidget* stack = sheet->parentWidget())
            if (auto* pages = qobject_cast<QTabWidget*>(stack->parentWidget()); pages && pages->indexOf(sheet) >= 0)
                pages->setCurrentWidget(sheet);
}

void TProjPage::PosDataChange()
{
    TDataSet* q = Pos->q.get();
    PosButtonStates();
    const int st = q->Active() && !q->IsEmpty() && !q->FieldByName(QStringLiteral("Status"))->IsNull()
                       ? q->FieldByName(QStringLiteral("Status"))->AsInteger()
                       : -1;
    // NULL, "n.v. CSV Import", "n.v. Vanto" and any other value press no button.
    if (st >= 0 && st < 6) spPosStatus[st]->setChecked(true);
    else if (QButtonGroup* g = spPosStatus[0]->group()) {
        g->setExclusive(false);
        for (QToolButton* b : spPosStatus) b->setChecked(false);
        g->setExclusive(true);
    }
    // The part and variant drop-downs follow the position.
    const bool has = q->Active() && !q->IsEmpty();
    for (QToolButton* b : spPosStatus) b->setEnabled(has && PosFollowOwner() && !AppContext().ReadOnlyMode);
    const qint64 part = has ? q->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt() : 0;
    const qint64 variant = has ? q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt() : 0;
    // Edits, check boxes and drop-downs of the position share this condition: a row must exist,
    // and neither the program, the dataset nor a frozen owner may forbid writing.
    const bool w = has && !AppContext().ReadOnlyMode && !q->ReadOnly() && !Pos->OwnerFrozen();
    Pos->EnableFields(!AppContext().ReadOnlyMode && !Pos->OwnerFrozen());
    // Only on a change: a reload would drop what the user is typing.
    for (TDBEdit* e : posDetEdits)
        if (e->ReadOnly() != !w) e->SetReadOnly(!w);
    for (TDBCheckBox* c : posDetChecks)
        if (c->ReadOnly() != !w) c->SetReadOnly(!w);
    if (posMemo && posMemo->ReadOnly() != !w) posMemo->SetReadOnly(!w);
    ShowRowPartCombos(cboPart, cboCase, part, variant, lastPart_);
    cboPart->setEnabled(w);
    cboCase->setEnabled(w && part > 0);
    if (!q->IsEditing()) Pos->OpenVersionRecords();
}

// The caller keeps lastPart between calls. Going from part 5, variant 1 to part 5, variant 2 just
// moves the index, while another part fills the variant choice anew. The part choice is filled
// once, when it is empty, and falls back to its first entry for an unknown part.
void ShowRowPartCombos(QComboBox* cboPart, QComboBox* cboCase, qint64 part, qint64 variant, qint64& lastPart)
{
    if (cboPart->count() == 0) Fillcbo(QStringLiteral("bauteil"), cboPart);
    {
        const QSignalBlocker block(cboPart);
        cboPart->setCurrentIndex(std::max(0, cboPart->findData(part)));
    }
    if (part != lastPart) {
        lastPart = part;
        if (part > 0) FillcboCase(AppContext().DB, part, variant, cboCase);
        else cboCase->clear();
    } else {
        const QSignalBlocker block(cboCase);
        // A variant that is not in the choice gives the index -1, which shows no entry instead of
        // a wrong one.
        cboCase->setCurrentIndex(cboCase->findData(variant));
    }
}

void ShowPartTexts(TDataSet* d)
{
    // The service is asked for on each call and not captured, so it may be filled after these
    // handlers are set. Without it, or for NULL, the text stays empty rather than showing a bare
    // ID.
    if (TField* f = d->FindField(QStringLiteral("Bauteil_ID")))
        f->OnGetText = [](TField* fl, QString& text, bool shown) {
            text.clear();
            if (const auto& texts = PageServices().Parts.PartText; texts && !fl->IsNull()) texts(fl, text, shown);
        };
    if (TField* f = d->FindField(QStringLiteral("BauteilVariante_ID")))
        f->OnGetText = [](TField* fl, QString& text, bool shown) {
            text.clear();
            if (const auto& texts = PageServices().Parts.VariantText; texts && !fl->IsNull()) texts(fl, text, shown);
        };
}

// Empty for a NULL field and also while no page offers the address texts.
QString AddressTextOf(TField* field)
{
    const auto& text = PageServices().Contacts.AddressText;
    return field->IsNull() || !text ? QString() : text(field->AsLargeInt());
}

void TProjPage::FilterClicked()
{
    TPosFilter& f = Pos->Filter;
    f.StatusOn = spFilterStatus->isChecked();
    f.Statuses.clear();
    for (QAction* a : statItems)
        if (a->isChecked()) f.Statuses << a->data().toInt();
    // The button alone is not enough: without a related variant above 0 there is nothing to filter
    // by, so the flag stays off.
    f.RelatedOn = spFilterGeh->isChecked() && f.RelatedVariant > 0;
    f.SmdOn = spFilterSmd && spFilterSmd->isChecked();
    f.TopOn = spFilterTop && spFilterTop->isChecked();
    Pos->Reopen();
    // The variant button shows whether variants are chosen and not that it was clicked, so it is
    // set from the filter after the reading.
    spFilterVariante->setChecked(!f.Variants.isEmpty());
}

void TProjPage::ShowSums()
{
    lbSumme->setText(FormatSum(Pos->Sums.Preis));
    // Up to twelve significant digits without trailing zeros, so a quantity of 3 reads "3" and 2.5
    // keeps its one place.
    lbSummeM->setText(ProgramLocale().toString(Pos->Sums.Menge, 'g', 12));
}

void TProjPage::ShowVersion(int version)
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("mnPGVersZeigAktuellClick") : QStringLiteral("mnPVersZeigAktuellClick"));
    List->Version = version;
    // Reopening the list raises DataChange, which takes the version from the row when it sees a
    // new owner. Noting the owner first prevents that for the same project. The version is set
    // again after the opening, in case the list came to rest on another row.
    lastOwner_ = List->ID();  // the same project: its row change keeps the version
    List->DoOpen(tree->currentItem() ? NodeData(tree->currentItem()) : 0);
    List->Version = version;
    // No owner has the ID -1, so SubPageChange must read the positions again although the project
    // is the same.
    posOwner_ = -1;
    SubPageChange();
}

void TProjPage::Goto(qint64 id)
{
    TRACE(Twin.Typ == 1 ? QStringLiteral("GotoGeraet") : QStringLiteral("GotoProjekt"));
    if (!opened_) Shown();
    for (TDataSet* d : {static_cast<TDataSet*>(List->q.get()), static_cast<TDataSet*>(Pos->q.get())})
        if (d->IsEditing()) d->Post();
    // Looks for the project itself and then for a version record pointing to it through
    // ID_ID_Version. Only if both fail are the search and the tree node given up and the full list
    // read.
    if (!List->q->Locate(QStringLiteral("ID"), id) && !List->q->Locate(QStringLiteral("ID_ID_Version"), id)) {
        // Hidden by the tree node or the search: list everything.
        spFilter->setChecked(false);
        List->SearchOn = false;
        {
            // Selecting the root must not queue a reopening, as the list is read directly below.
            const QSignalBlocker block(tree);
            tree->setCurrentItem(tree->topLevelItem(0));
        }
        // A selection still waiting would reopen the list later and could move it away from the
        // row found here.
        SelQueue.clear();
        List->DoOpen(0);
        if (!List->q->Locate(QStringLiteral("ID"), id)) List->q->Locate(QStringLiteral("ID_ID_Version"), id);
    }
}

// A status button: edit state and the value, not posted (a read-only list shows the stored value again).
void StatusClick(TDataSet* d, int value, const std::function<void()>& show)
{
    // A refused click has already changed the button, so show() puts the stored status back before
    // leaving.
    if (!d->Active() || d->IsEmpty() || d->ReadOnly() || AppContext().ReadOnlyMode) {
        show();
        return;
    }
    TField* st = d->FieldByName(QStringLiteral("Status"));
    // The same value again opens no edit. NULL does not count as 0, so a click on status 0 is
    // still written to a row without a status.
    if (!st->IsNull() && st->AsInteger() == value) return;
    if (!d->IsEditing()) d->Edit();
    CheckActiveControlToDB();
    // The field is otherwise locked against typing and is opened for this one assignment. The row
    // stays in edit state until the user saves or aborts.
    st->SetReadOnly(false);
    st->SetAsInteger(value);
    st->SetReadOnly(true);
}

// Finds the box layout that holds the widget directly. A layout knows just its own items, so the
// search goes down into the nested layouts one by one; null means the widget is in none of them.
QBoxLayout* BoxHolding(QLayout* layout, QWidget* w)
{
    if (!layout) return nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(w) >= 0) return box;
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout* found = BoxHolding(layout->itemAt(i)->layout(), w)) return found;
    return nullptr;
}
