/*
 * Runs the page on which part types form a tree and the parts of the chosen type are listed.
 * Records of qTyp fill both the tree widget and the in-memory Tree; selecting a node moves qTyp to
 * its row, and that data change rebuilds the part list qTypB with its filters. Edits go the other
 * way: a rename or move is posted to qTyp first, then shown in the widget, and TypTreeCopyToBTyp
 * rebuilds Tree and the second tree from it. While syncing_ is set, the handlers ignore changes
 * made by the code itself.
 */
#include "common/FormBuild.h"
#include "db/Navigate.h"
#include "parts/TypTab.h"

#include "documents/TBildList.h"
#include "parts/fSuchTecDataInline.h"
#include "parts/fTecDataShowInline.h"

#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/RecordPageScaffold.h"
#include "db/RecordToolbar.h"
#include "parts/PartsPage.h"
#include "parts/fTypAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/MemDataset.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using formbuild::Button;

namespace {
const char* const kPartMime = "application/x-vanto-bauteil";

// Gives 0 for no node, which doubles as the ID of the "*" row and as the parent of top-level
// nodes.
qint64 NodeId(const QTreeWidgetItem* node) { return node ? node->data(0, Qt::UserRole).toLongLong() : 0; }

// Names sort without regard to case, as the type tree's data does.
class TTypItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = QString::compare(text(0), other.text(0), Qt::CaseInsensitive);
        // Equal names fall back to the ID, so their order does not depend on the order of
        // insertion.
        return c != 0 ? c < 0 : NodeId(this) < NodeId(&other);
    }
};

void AddChildren(QTreeWidget* tree, QTreeWidgetItem* parent, const TTypTree& types, qint64 id, qint64 select,
                 QTreeWidgetItem*& found)
{
    // Depth first: id 0 with a null parent yields the top level, then each new node is passed on
    // as the parent of its own children. The recursion ends at types without children.
    for (qint64 c : types.Children(id)) {
        auto* node = new TTypItem(QStringList{types.Name(c)});
        node->setData(0, Qt::UserRole, c);
        if (parent) parent->addChild(node);
        else tree->addTopLevelItem(node);
        if (c == select) found = node;
        AddChildren(tree, node, types, c, select, found);
    }
}

// The in-place editor of a node reports its start, its text and a cancel.
class TTypEditDelegate : public QStyledItemDelegate {
public:
    TTypEditDelegate(TTypTab* tab, QTreeWidget* tree) : QStyledItemDelegate(tree), tab_(tab), tree_(tree)
    {
        connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, EndEditHint hint) {
            // RevertModelCache is the hint Qt sends when editing is given up, for example with
            // Escape. Other hints need nothing here, as the text has gone through setModelData.
            if (hint == QAbstractItemDelegate::RevertModelCache) CallGuarded([&] { tab_->tvTypEditingEnd(true); });
        });
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        tab_->tvTypEditing(tree_->itemFromIndex(index));
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    // The base class is not called: tvTypEdited decides whether the text is accepted and writes it
    // to the record before the node shows it.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* node = tree_->itemFromIndex(index);
        CallGuarded([&] { tab_->tvTypEdited(node, edit ? edit->text() : QString()); });
    }

private:
    TTypTab* tab_;
    QTreeWidget* tree_;
};

}  // namespace

QTreeWidgetItem* FillTypTree(QTreeWidget* tree, const TTypTree& types, bool star, qint64 select)
{
    QTreeWidgetItem* found = nullptr;
    const bool sorting = tree->isSortingEnabled();
    // Sorting stays off while filling, so nodes are not moved on each insertion; switching it back
    // on sorts the finished tree once.
    tree->setSortingEnabled(false);
    tree->clear();
    if (star) {
        auto* all = new QTreeWidgetItem(QStringList{QStringLiteral("*")});
        all->setData(0, Qt::UserRole, qint64(0));
        tree->addTopLevelItem(all);
    }
    // Only type nodes are compared with select, so select 0 returns null even when the "*" row
    // exists.
    AddChildren(tree, nullptr, types, 0, select, found);
    tree->setSortingEnabled(sorting);
    return found;
}

QTreeWidgetItem* FindTypNode(QTreeWidget* tree, qint64 id)
{
    // Visits the whole tree, collapsed branches included; an ID of 0 matches the "*" row where
    // there is one.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (NodeId(*it) == id) return *it;
    return nullptr;
}

TTypTab::TTypTab(QWidget* tab, TPartsPage* page) : QObject(page), tabTyp(tab), dsTyp(&qTyp, QStringLiteral("dsTyp")),
                                                    dsTypB(&qTypB, QStringLiteral("dsTypB"))
{
    setObjectName(QStringLiteral("TypTab"));
    qTyp.Name = QStringLiteral("qTyp");
    qTyp.SQL.SetText(QStringLiteral("SELECT * FROM tree_typ\nORDER BY ID, ID_ID"));
    qTypB.Name = QStringLiteral("qTypB");
    AttachGenericEvents(&qTyp, geAll);
    AttachGenericEvents(&qTypB, geOpen | geClose);
    // The handler set by AttachGenericEvents is kept and called at the end of the new one; a plain
    // assignment would drop it.
    const TDataSet::Event genericPost = qTyp.BeforePost;
    qTyp.BeforePost = [genericPost](TDataSet* ds) {
        TField* parent = ds->FieldByName(QStringLiteral("ID_ID"));
        // A parent of 0 is stored as NULL, so top-level types have one representation in the
        // table. This happens before the generic handler sees the record.
        if (!parent->IsNull() && parent->AsLargeInt() == 0) parent->Clear();
        if (genericPost) genericPost(ds);
    };
    qTyp.AfterOpen = [this](TDataSet*) { SetButtons(); };
    qTyp.AfterClose = [this](TDataSet*) {
        // Without records neither the widget nor Tree may keep nodes, since later lookups would
        // use IDs that no longer have a row behind them.
        SetButtons();
        tvTyp->clear();
        Tree.Clear();
    };
    qTyp.AfterEdit = [this](TDataSet*) { SetButtons(); };
    qTyp.AfterInsert = qTyp.AfterEdit;
    qTyp.AfterPost = [this](TDataSet*) { qTypAfterPost(); };
    // Cancel and delete need the same follow-up as a post: button states, and the node's text
    // compared with the record.
    qTyp.AfterCancel = qTyp.AfterPost;
    qTyp.AfterDelete = qTyp.AfterPost;
    const TDataSet::Event genericCancel = qTyp.BeforeCancel;
    qTyp.BeforeCancel = [this, genericCancel](TDataSet* ds) {
        if (genericCancel) genericCancel(ds);
        // An open editor ends without taking its text.
        if (TypEditNode && tvTyp->isPersistentEditorOpen(tvTyp->currentItem())) tvTyp->closePersistentEditor(TypEditNode);
        if (QWidget* editor = tvTyp->indexWidget(tvTyp->currentIndex())) editor->hide();
        TypEditNode = nullptr;
    };
    // A null field means that the whole row changed, for instance after a cursor move; this forces
    // a rebuild of the part list, while a change of one field does not.
    dsTyp.OnDataChange = [this](TDataSource*, TField* field) { CallGuarded([&] { dsTypDataChange(field == nullptr); }); };
    dsTypB.OnDataChange = [this](TDataSource*, TField* field) {
        if (!field) CallGuarded([&] { dsTypBDataChange(); });
    };
    dsTypB.OnStateChange = [this](TDataSource*) { CallGuarded([&] { dsTypBDataChange(); }); };
    // caseChecked_ is read anew for each record, so after a tick the filter has to be applied
    // again but not set up again.
    qTypB.OnFilterRecord = [this](TDataSet* ds) {
        return PackageFilterAccepts(caseChecked_, ds->FieldByName(QStringLiteral("Gehause"))->AsString());
    };

    // The controls come before the registration because the binding below copies the tvTyp
    // pointer, and SetButtons needs the toolbar buttons.
    BuildControls();

    RecordToolbar().Register(QStringLiteral("tabTyp"), &qTyp);
    TTypeTreeBinding binding;
    binding.tvTyp = tvTyp;
    binding.TypTreeCopyToBTyp = [this] { TypTreeCopyToBTyp(); };
    // The ID is ignored: the second tree is rebuilt as a whole from what tvTyp still holds.
    binding.RemoveFilterNode = [this](qint64) { TypTreeCopyToBTyp(); };
    RecordToolbar().SetTypeTree(&qTyp, binding);

    if (page) {
        page->TypPathText = [this](qint64 id) { return Tree.Path(id); };
        // The shell builds the tree once the database is connected.
        if (AppContext().MainWindow && page->parent() == AppContext().MainWindow) {
            AppContext().AddStartList([this] { TypTreeOpen(); });
            AppContext().AddNamedHandler(QStringLiteral("TypTreeOpen"), [this] { TypTreeOpen(); });
            AppContext().RegisterQuery(&qTyp);
            AppContext().RegisterQuery(&qTypB);
        }
    }
}

TTypTab::~TTypTab()
{
    // The page's widgets may be gone already: the datasets close without touching them.
    for (TDataSet* ds : std::initializer_list<TDataSet*>{&qTyp, &qTypB}) {
        // Closing fires AfterClose and data-change events, whose handlers clear the tree and set
        // labels and buttons. They are removed first so that Close cannot reach widgets that are
        // gone.
        ds->AfterOpen = ds->AfterClose = ds->AfterEdit = ds->AfterInsert = ds->AfterPost = ds->AfterCancel = ds->AfterDelete = nullptr;
        ds->BeforeCancel = nullptr;
    }
    dsTyp.OnDataChange = nullptr;
    dsTypB.OnDataChange = nullptr;
    dsTypB.OnStateChange = nullptr;
    // The binding holds closures over this object and must not outlive it.
    RecordToolbar().SetTypeTree(nullptr, {});
    qTypB.Close();
    qTyp.Close();
}

TZConnection* TTypTab::Connection()
{
    // The choice is made once and then kept: the application's connection if there is one, else
    // the default one.
    if (!DB) DB = AppContext().DB ? AppContext().DB : DefaultConnection();
    return DB;
}

void TTypTab::BuildControls()
{
    QWidget* w = tabTyp;
    auto* outer = new QHBoxLayout(w);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* split = new QSplitter(Qt::Horizontal, w);
    split->setObjectName(QStringLiteral("splTyp"));
    outer->addWidget(split);

    tvTyp = new QTreeWidget(split);
    tvTyp->setObjectName(QStringLiteral("tvTyp"));
    tvTyp->setHeaderHidden(true);
    tvTyp->setColumnCount(1);
    // Clicks and keys do not open an editor through the view; mnTypEditClick starts one through
    // editItem, which works in spite of this setting.
    tvTyp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTyp->setSortingEnabled(true);
    tvTyp->sortByColumn(0, Qt::AscendingOrder);
    tvTyp->setContextMenuPolicy(Qt::CustomContextMenu);
    tvTyp->setAcceptDrops(true);
    tvTyp->viewport()->setAcceptDrops(true);
    // Mouse and drag events of a scroll area arrive at its viewport, so the filter has to sit
    // there and not on the tree. The address is kept for the comparison in eventFilter.
    tvTyp->viewport()->installEventFilter(this);
    tvViewport_ = tvTyp->viewport();
    tvTyp->setItemDelegate(new TTypEditDelegate(this, tvTyp));
    tvTyp->setMinimumWidth(200);
    InstallTreeKeys(tvTyp);
    // This also fires when nodes are added, removed or moved by code, which is why those places
    // set syncing_.
    connect(tvTyp, &QTreeWidget::currentItemChanged, this, [this] { CallGuarded([&] { tvTypChange(); }); });

    popTyp = new QMenu(tvTyp);
    popTyp->setObjectName(QStringLiteral("popTyp"));
    auto action = [this](const char* name, const QString& text) {
        QAction* a = popTyp->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnTypNeu = action("mnTypNeu", QStringLiteral("Neuer Eintrag"));
    mnTypNeuU = action("mnTypNeuU", QStringLiteral("Neuer Untereintrag"));
    mnTypEdit = action("mnTypEdit", QStringLiteral("Editieren"));
    popTyp->addSeparator();
    mnTypCut = action("mnTypCut", QStringLiteral("Ausschneiden Typ"));
    mnTypInsert = action("mnTypInsert", QStringLiteral("Einfügen Typ"));
    popTyp->addSeparator();
    mnTypDelete = action("mnTypDelete", QStringLiteral("Löschen"));
    popTyp->addSeparator();
    mnTypExpand = action("mnTypExpand", QStringLiteral("Alle erweitern"));
    mnTypCollapse = action("mnTypCollapse", QStringLiteral("Alle verkleinern"));
    connect(tvTyp, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (AppContext().ReadOnlyMode) return;  // the menu is gone while read-only
        CallGuarded([&] {
            // A right click selects the node under the mouse first.
            QTreeWidgetItem* node = tvTyp->itemAt(pos);
            // Over empty space node is null: the current node is cleared too, so pasting there
            // targets the top level. popTypPopup then sets the entries' states before the menu
            // opens.
            tvTyp->setCurrentItem(node);
            if (!node) tvTyp->clearSelection();
            popTypPopup();
        });
        popTyp->popup(tvTyp->viewport()->mapToGlobal(pos));
    });

    auto* right = new QWidget(split);
    right->setObjectName(QStringLiteral("panTypRight"));
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(4, 0, 0, 0);

    // The copy of a type is its child node.
    TRecordButtonTexts texts;
    texts.CopyCaption = QStringLiteral("Unter");
    texts.CopyHint = QStringLiteral("Neuer Unterdatensatz");
    texts.SaveHint = QStringLiteral("Speichern");
    texts.AbortHint = QStringLiteral("Abbruch");
    texts.DeleteHint = QStringLiteral("Löschen");
    TRecordPageScaffold page(right, rl, this, "spT", [this] {
        if (AppContext().PrintDataset) AppContext().PrintDataset(&qTyp);
    }, texts);
    spTNew = page.New;
    spTCopy = page.Copy;
    spTSave = page.Save;
    spTAbort = page.Abort;
    spTDelete = page.Delete;
    spTPrint = page.Print;
    page.EndBar();
    // The menu entries act as their toolbar buttons.
    connect(mnTypNeu, &QAction::triggered, spTNew, &QToolButton::click);
    connect(mnTypNeuU, &QAction::triggered, spTCopy, &QToolButton::click);
    connect(mnTypDelete, &QAction::triggered, spTDelete, &QToolButton::click);
    connect(mnTypEdit, &QAction::triggered, this, [this] { CallGuarded([&] { mnTypEditClick(); }); });
    connect(mnTypCut, &QAction::triggered, this, [this] { CallGuarded([&] { mnTypCutClick(); }); });
    connect(mnTypInsert, &QAction::triggered, this, [this] { CallGuarded([&] { mnTypInsertClick(); }); });
    connect(mnTypExpand, &QAction::triggered, tvTyp, &QTreeWidget::expandAll);
    connect(mnTypCollapse, &QAction::triggered, tvTyp, &QTreeWidget::collapseAll);

    // The node's fields; the name is edited in the tree only.
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    auto label = [right](const QString& text, QWidget* buddy, const char* name) {
        auto* l = new QLabel(text, right);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        return l;
    };
    lbTypID = new QLabel(right);
    lbTypID->setObjectName(QStringLiteral("lbTypID"));
    lbTypIDID = new QLabel(right);
    lbTypIDID->setObjectName(QStringLiteral("lbTypIDID"));
    lbTypAendDatum = new QLabel(right);
    lbTypAendDatum->setObjectName(QStringLiteral("lbTypAendDatum"));
    auto* ids = new QHBoxLayout;
    ids->addWidget(lbTypID);
    ids->addSpacing(16);
    ids->addWidget(lbTypIDID);
    ids->addSpacing(16);
    ids->addWidget(lbTypAendDatum);
    ids->addStretch(1);
    fields->addLayout(ids, 0, 0, 1, 4);

    dbedTypBarFormat = new TDBEdit(right, QStringLiteral("dbedTypBarFormat"));
    dbedTypBarFormat->SetDataSource(&dsTyp);
    dbedTypBarFormat->SetDataField(QStringLiteral("BarFormat"));
    cboTypLib = new TDBComboBox(right, QStringLiteral("cboTypLib"));
    // Editable, so a library that is not in the list can be typed in.
    cboTypLib->setEditable(true);
    cboTypLib->SetDataSource(&dsTyp);
    cboTypLib->SetDataField(QStringLiteral("VLibrary"));
    dbedTypVInfo = new TDBEdit(right, QStringLiteral("dbedTypVInfo"));
    dbedTypVInfo->SetDataSource(&dsTyp);
    dbedTypVInfo->SetDataField(QStringLiteral("VInfo"));
    spTypInfoEtikett = Button(right, "spTypInfoEtikett", QStringLiteral("..."), QStringLiteral("Info-Etikett"));
    spTypInfoEtikett->setEnabled(false);
    dbedTypVBezKurz = new TDBEdit(right, QStringLiteral("dbedTypVBezKurz"));
    dbedTypVBezKurz->SetDataSource(&dsTyp);
    dbedTypVBezKurz->SetDataField(QStringLiteral("VBezKurz"));
    dbmTypBemerkung = new TDBMemo(right, QStringLiteral("DBMemoTyp"));
    dbmTypBemerkung->SetDataSource(&dsTyp);
    dbmTypBemerkung->SetDataField(QStringLiteral("Bemerkung"));
    dbmTypBemerkung->setMaximumHeight(70);

    fields->addWidget(label(QStringLiteral("&Barcode Format"), dbedTypBarFormat, "lbTypBarFormat"), 1, 0);
    fields->addWidget(dbedTypBarFormat, 1, 1);
    fields->addWidget(label(QStringLiteral("&Library"), cboTypLib, "lbTypLib"), 1, 2);
    fields->addWidget(cboTypLib, 1, 3);
    fields->addWidget(label(QStringLiteral("&Info"), dbedTypVInfo, "lbTypVInfo"), 2, 0);
    auto* info = new QHBoxLayout;
    info->addWidget(dbedTypVInfo, 1);
    info->addWidget(spTypInfoEtikett);
    fields->addLayout(info, 2, 1);
    fields->addWidget(label(QStringLiteral("Bez&Kurz"), dbedTypVBezKurz, "lbTypVBezKurz"), 2, 2);
    fields->addWidget(dbedTypVBezKurz, 2, 3);
    fields->addWidget(label(QStringLiteral("Bemerkung"), dbmTypBemerkung, "lbTypBemerkung"), 3, 0, Qt::AlignTop);
    fields->addWidget(dbmTypBemerkung, 3, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    // The node's own pictures beside its fields: the parts of the type show them while they have none.
    auto* fieldsRow = new QHBoxLayout;
    fieldsRow->addLayout(fields, 1);
    panTypBild = new QWidget(right);
    panTypBild->setObjectName(QStringLiteral("panTypBild"));
    panTypBild->setMinimumSize(200, 90);
    fieldsRow->addWidget(panTypBild);
    rl->addLayout(fieldsRow);
    BildTyp = AddBildList(panTypBild, &qTyp, QStringLiteral("BildTyp"));

    auto* view = new QHBoxLayout;
    rbTypAnsichtNur = new QRadioButton(QStringLiteral("&Nur gewählter Typ"), right);
    rbTypAnsichtNur->setObjectName(QStringLiteral("rbTypAnsichtNur"));
    rbTypAnsichtAlle = new QRadioButton(QStringLiteral("&gewählter samt Untertypen"), right);
    rbTypAnsichtAlle->setObjectName(QStringLiteral("rbTypAnsichtAlle"));
    // Checked before the signal below is connected, so building the page does not start a query.
    rbTypAnsichtNur->setChecked(true);
    auto* radios = new QVBoxLayout;
    radios->addWidget(rbTypAnsichtNur);
    radios->addWidget(rbTypAnsichtAlle);
    radios->addStretch(1);
    // Filter rows on technical data, added one by one below their button.
    spTypFTecData = new QToolButton(right);
    spTypFTecData->setObjectName(QStringLiteral("spTypFTecData"));
    spTypFTecData->setText(QStringLiteral("Technische Daten"));
    radios->addWidget(spTypFTecData);
    connect(spTypFTecData, &QToolButton::clicked, this, [this] { CallGuarded([&] { spTypFTecDataClick(); }); });
    view->addLayout(radios);
    // The two buttons exclude each other, so the toggling of one of them reports a change in both
    // directions.
    connect(rbTypAnsichtAlle, &QRadioButton::toggled, this, [this] { CallGuarded([&] { dsTypDataChange(true); }); });
    chkTypCase = new QGroupBox(QStringLiteral("Filter Gehäuse"), right);
    chkTypCase->setObjectName(QStringLiteral("chkTypCase"));
    new QGridLayout(chkTypCase);
    chkTypCase->setVisible(false);
    view->addWidget(chkTypCase, 1);
    rl->addLayout(view);
    panTypFTecData = new QWidget(right);
    panTypFTecData->setObjectName(QStringLiteral("panTypFTecData"));
    auto* tecRows = new QVBoxLayout(panTypFTecData);
    tecRows->setContentsMargins(0, 0, 0, 0);
    tecRows->setSpacing(0);
    // Takes no room until spTypFTecDataClick adds the first row and sets a height.
    panTypFTecData->setFixedHeight(0);
    rl->addWidget(panTypFTecData);

    grdTypBaut = new TDBGrid(right, QStringLiteral("grdTypBaut"));
    grdTypBaut->SetDataSource(&dsTypB);
    grdTypBaut->SetReadOnly(true);
    grdTypBaut->OnDblClick = [this](TDBGrid*) { CallGuarded([&] { grdTypBautDblClick(); }); };
    // Keys arrive at the grid itself, mouse events at its viewport; eventFilter handles them
    // separately and needs both.
    grdTypBaut->installEventFilter(this);
    grdTypBaut->viewport()->installEventFilter(this);
    grdWatched_ = grdTypBaut;
    grdViewport_ = grdTypBaut->viewport();
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(grdTypBaut, 1);
    panTypBildDet = new QWidget(right);
    panTypBildDet->setObjectName(QStringLiteral("panTypBildDet"));
    panTypBildDet->setMinimumWidth(200);
    gridRow->addWidget(panTypBildDet);
    // The row's variant's technical data, only shown.
    panTypTecData = new QWidget(right);
    panTypTecData->setObjectName(QStringLiteral("panTypTecData"));
    panTypTecData->setMinimumWidth(220);
    gridRow->addWidget(panTypTecData);
    TypTecDataShow = TfrmTecDataShowInline::AddTecDataShow(panTypTecData, QStringLiteral("tcsiTyp"), true);
    rl->addLayout(gridRow, 1);
    BildTypDet = AddBildList(panTypBildDet, &qTypB, QStringLiteral("BildTypDet"));

    split->addWidget(tvTyp);
    split->addWidget(right);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 900});
    // With qTyp still closed this disables the toolbar buttons until the tree is opened.
    SetButtons();
}

void TTypTab::SetButtons()
{
    const bool open = qTyp.Active();
    // A closed dataset counts as read-only, which keeps New and Sub-entry disabled without a test
    // of their own.
    const bool ro = !open || qTyp.ReadOnly() || AppContext().ReadOnlyMode;
    const bool editing = qTyp.IsEditing();
    spTSave->setEnabled(open && editing);
    spTAbort->setEnabled(open && editing);
    spTNew->setEnabled(!ro);
    spTCopy->setEnabled(!ro);
    spTPrint->setEnabled(open);
    // This can only switch Delete off: a closed dataset is read-only here, and an edited one fails
    // the second test. In browse state the button is left as it is, because tvTypChange decides it
    // from the node's children and parts.
    if (!open || editing) spTDelete->setEnabled(!ro && !editing && !qTyp.IsEmpty());
}

// ---- building the tree ------------------------------------------------------

void TTypTab::TypTreeOpen()
{
    TRACE(QStringLiteral("TypTreeOpen"));
    // Clearing the tree and opening the query both fire handlers that would look up records and
    // build part lists for a half-filled tree.
    syncing_ = true;
    tvTyp->clear();
    // A query that is already open is not read again from the database; the tree is then rebuilt
    // from its loaded records.
    if (!qTyp.Active()) {
        qTyp.Connection = Connection();
        qTyp.Open();
    }
    std::vector<TTypRow> rows;
    // The loop runs through all records, so bound controls are detached and the cursor goes back
    // to its bookmark afterwards.
    qTyp.DisableControls();
    const TBookmark mark = qTyp.GetBookmark();
    for (qTyp.First(); !qTyp.Eof(); qTyp.Next())
        rows.push_back({qTyp.FieldByName(QStringLiteral("ID"))->AsLargeInt(),
                        qTyp.FieldByName(QStringLiteral("ID_ID"))->AsLargeInt(),
                        qTyp.FieldByName(QStringLiteral("Bezeichnung"))->AsString()});
    if (qTyp.BookmarkValid(mark)) qTyp.GotoBookmark(mark);
    qTyp.EnableControls();
    Tree.Build(rows);
    FillTypTree(tvTyp, Tree, false);
    // editItem opens an editor only on nodes with this flag, which new tree items are given here
    // in one pass.
    for (QTreeWidgetItemIterator it(tvTyp); *it; ++it) (*it)->setFlags((*it)->flags() | Qt::ItemIsEditable);
    syncing_ = false;
    if (tvTyp->topLevelItemCount() > 0) {
        // Called directly as well, because currentItemChanged stays silent if the first node is
        // current already.
        tvTyp->setCurrentItem(tvTyp->topLevelItem(0));
        tvTypChange();
    }
    TypShownKey = -1;  // the first node's list, also when its row was current already
    dsTypDataChange(true);
    // Comes last, as it copies the finished widget tree.
    TypTreeCopyToBTyp();
}

void TTypTab::SyncTree()
{
    std::vector<TTypRow> rows;
    // Tree is rebuilt from the widget, not from the records, so it follows renames and moves just
    // made there. A top-level node has no parent, and NodeId turns that into parent 0.
    for (QTreeWidgetItemIterator it(tvTyp); *it; ++it)
        rows.push_back({NodeId(*it), NodeId((*it)->parent()), (*it)->text(0)});
    Tree.Build(rows);
}

void TTypTab::TypTreeCopyToBTyp()
{
    TRACE(QStringLiteral("TypTreeCopyToBTyp"));
    // Runs even without a second tree, since Tree also serves paths, descendants and the move
    // check.
    SyncTree();
    if (!tvBTyp) return;
    // The ID is remembered, not the node, because FillTypTree deletes all nodes. If that type is
    // gone, or "*" was selected, the first row is chosen.
    const qint64 remembered = NodeId(tvBTyp->currentItem());
    QTreeWidgetItem* again = FillTypTree(tvBTyp, Tree, true, remembered);
    tvBTyp->setCurrentItem(again ? again : tvBTyp->topLevelItem(0));
}

QList<qint64> TTypTab::PartFilterIds(qint64 nodeId) const
{
    // The "*" row (0) and types not in Tree give an empty list. Otherwise the node's own ID comes
    // first: type 5 with child 8 gives 5, 8.
    if (nodeId <= 0 || !Tree.Contains(nodeId)) return {};
    QList<qint64> ids{nodeId};
    ids += Tree.Descendants(nodeId);
    return ids;
}

void TTypTab::qBauteiltree_typ_IDGetText(TField* field, QString& text, bool) const
{
    // Shows the whole path of names instead of the stored ID, and nothing for a part without a
    // type.
    text = !field || field->IsNull() ? QString() : Tree.Path(field->AsLargeInt());
}

// ---- selection, rename, re-parent --------------------------------------------

void TTypTab::tvTypChange()
{
    if (syncing_) return;
    TRACE(QStringLiteral("tvTypChange"));
    QTreeWidgetItem* node = tvTyp->currentItem();
    RecordToolbar().TypEditOldName.clear();
    // Leaving the node being edited gives up its unsaved change. TypEditNode equal to node means
    // that the selection belongs to the running rename, which must go on.
    if (qTyp.IsEditing() && TypEditNode != node) {
        TypEditNode = nullptr;
        qTyp.Cancel();
    }
    // After the Cancel above the dataset is usually back in browse state; in any other state the
    // cursor must not be moved.
    if (node && qTyp.State() == dsBrowse) {
        RecordToolbar().TypNewNode = false;
        spTAbort->setEnabled(false);
        const qint64 id = NodeId(node);
        // Locate is skipped when the row fits already. When it moves the cursor, the data change
        // rebuilds the part list through dsTypDataChange.
        if (qTyp.FieldByName(QStringLiteral("ID"))->AsLargeInt() != id) qTyp.Locate(QStringLiteral("ID"), id);
        // A type can be deleted if it has no children and no part uses it. The cheap tests come
        // first, so the database is asked for leaves of a writable tree and not for others.
        bool canDelete = node->childCount() == 0 && !qTyp.ReadOnly() && !AppContext().ReadOnlyMode;
        if (canDelete) {
            auto q = CreateROQuery(Connection());
            q->SQL.SetText(QStringLiteral("SELECT ID FROM bauteil WHERE tree_typ_ID = :ID"));
            // One row is enough to prove that the type is in use, so the statement is limited to
            // one.
            SQLAddLimit1RO(*q, Connection()->Kind());
            q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
            q->Open();
            canDelete = q->IsEmpty();
        }
        spTDelete->setEnabled(canDelete);
    }
}

void TTypTab::mnTypEditClick()
{
    QTreeWidgetItem* node = tvTyp->currentItem();
    if (!node || qTyp.ReadOnly() || AppContext().ReadOnlyMode) return;
    // A node added after TypTreeOpen may lack the flag, without which editItem opens nothing.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    tvTyp->editItem(node, 0);
}

void TTypTab::tvTypEditing(QTreeWidgetItem* node)
{
    RecordToolbar().TypEditOldName = node ? node->text(0) : QString();
    // Set before the record goes into edit state, so that tvTypChange recognises the node and does
    // not cancel its rename.
    TypEditNode = node;
    // A record already in edit or insert state is left alone, since moving the cursor would end
    // that state.
    if (node && !qTyp.IsEditing()) {
        if (NodeId(node) != qTyp.FieldByName(QStringLiteral("ID"))->AsLargeInt())
            qTyp.Locate(QStringLiteral("ID"), NodeId(node));
        qTyp.Edit();
    }
}

void TTypTab::tvTypEdited(QTreeWidgetItem* node, QString text)
{
    TRACE(QStringLiteral("tvTypEdited"));
    TypEditNode = nullptr;
    if (!node) return;
    // Names made of blanks count as empty; any other text is stored as typed, without trimming.
    if (text.trimmed().isEmpty()) {
        if (ShowPage) ShowPage();
        // The stored name stays; the row stays in edit mode.
        text = qTyp.FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        node->setText(0, text);
        ShowMessage(LangConstText(38));
        return;
    }
    // The edit state may have ended while the editor was open; the row is then found again by the
    // node's ID before it is written.
    if (!qTyp.IsEditing()) {
        qTyp.Locate(QStringLiteral("ID"), NodeId(node));
        qTyp.Edit();
    }
    qTyp.FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(text);
    // Posted before the node changes: if the post raises an error, the tree keeps the stored name.
    // A successful post runs qTypAfterPost.
    qTyp.Post();
    node->setText(0, text);
    // A new name can change the node's place among its siblings; the copy below then takes over
    // name and order.
    tvTyp->sortItems(0, Qt::AscendingOrder);
    TypTreeCopyToBTyp();
}

void TTypTab::tvTypEditingEnd(bool cancelled)
{
    TypEditNode = nullptr;
    // Cancelling fires AfterCancel, through which qTypAfterPost puts the stored name back on the
    // node.
    if (cancelled && qTyp.IsEditing()) qTyp.Cancel();
}

void TTypTab::qTypAfterPost()
{
    // Must come first, as the lines below replace the states it gives to Abort and Delete.
    SetButtons();
    // Cancel stays at hand while a rename can be undone or a new node withdrawn.
    spTAbort->setEnabled(qTyp.Active() && (!RecordToolbar().TypEditOldName.isEmpty() || RecordToolbar().TypNewNode));
    if (qTyp.Active()) {
        spTDelete->setEnabled(!qTyp.ReadOnly() && !AppContext().ReadOnlyMode && !qTyp.IsEmpty());
        // After a delete the cursor stands on another record, or on none; 0 skips the search for a
        // node.
        const qint64 id = qTyp.IsEmpty() ? 0 : qTyp.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        // A cancelled rename shows the stored name again.
        if (QTreeWidgetItem* node = id > 0 ? FindTypNode(tvTyp, id) : nullptr) {
            const QString name = qTyp.FieldByName(QStringLiteral("Bezeichnung"))->AsString();
            if (node->text(0) != name) {
                node->setText(0, name);
                // Tree holds its own copy of the names, so paths would otherwise still show the
                // old one.
                SyncTree();
            }
        }
    }
}

// Stores the ID and moves nothing yet. An ID stays usable when the tree is refilled, whereas a
// node pointer would not; 0 means that nothing was cut.
void TTypTab::mnTypCutClick() { TypCutNode = qTyp.Active() ? NodeId(tvTyp->currentItem()) : 0; }

bool TTypTab::CanInsertTyp() const
{
    if (TypCutNode <= 0 || !qTyp.Active() || qTyp.ReadOnly() || AppContext().ReadOnlyMode) return false;
    // Without a current node the target is 0, the top level.
    return Tree.CanMove(TypCutNode, NodeId(tvTyp->currentItem()));
}

void TTypTab::mnTypInsertClick()
{
    TRACE(QStringLiteral("mnTypInsertClick"));
    if (!qTyp.Active() || !CanInsertTyp()) return;
    QTreeWidgetItem* node = FindTypNode(tvTyp, TypCutNode);
    if (!node) return;
    QTreeWidgetItem* target = tvTyp->currentItem();
    const qint64 newParent = NodeId(target);
    // The cursor has to stand on the cut type, which is usually not the selected one; without its
    // row nothing is moved.
    if (!qTyp.Locate(QStringLiteral("ID"), TypCutNode)) return;
    TField* parent = qTyp.FieldByName(QStringLiteral("ID_ID"));
    // Pasting under the present parent writes nothing. At the top level the parent is cleared, not
    // set to 0.
    if (parent->AsLargeInt() != newParent) {
        qTyp.Edit();
        if (newParent > 0) parent->SetAsInteger(newParent);
        else parent->Clear();
        qTyp.Post();
    }
    // The row is stored first; the tree follows.
    syncing_ = true;
    // Taking a node out keeps its whole subtree. It can also change the current node, and syncing_
    // keeps tvTypChange from acting on that state in between.
    if (QTreeWidgetItem* old = node->parent()) old->takeChild(old->indexOfChild(node));
    else tvTyp->takeTopLevelItem(tvTyp->indexOfTopLevelItem(node));
    if (target) target->addChild(node);
    else tvTyp->addTopLevelItem(node);
    syncing_ = false;
    // Done with syncing_ off again, so the moved node becomes current with the usual follow-up in
    // tvTypChange.
    tvTyp->setCurrentItem(node);
    TypTreeCopyToBTyp();
}

void TTypTab::popTypPopup()
{
    QTreeWidgetItem* node = tvTyp->currentItem();
    const bool writable = qTyp.Active() && !qTyp.ReadOnly() && !AppContext().ReadOnlyMode;
    mnTypCut->setEnabled(node && writable);
    mnTypNeuU->setEnabled(node && writable);
    mnTypEdit->setEnabled(node && writable);
    mnTypNeu->setEnabled(writable);
    mnTypInsert->setEnabled(CanInsertTyp());
    // The row is brought to the node first, then tvTypChange works out whether it can be deleted,
    // and the Delete entry takes that result from the button. In another order the entry would
    // show the state of the node selected before.
    if (node && NodeId(node) != qTyp.FieldByName(QStringLiteral("ID"))->AsLargeInt())
        qTyp.Locate(QStringLiteral("ID"), NodeId(node));
    tvTypChange();
    mnTypDelete->setEnabled(node && spTDelete->isEnabled() && writable);
}

void TTypTab::GotoTyp(qint64 id)
{
    // Selecting the node brings its record and part list along. An unknown ID leaves the selection
    // as it is, but the page is still shown.
    if (QTreeWidgetItem* node = FindTypNode(tvTyp, id)) tvTyp->setCurrentItem(node);
    if (ShowPage) {
        ShowPage();
    } else {
        // Without the hook, the nearest tab widget above the page is switched to it.
        for (QWidget* p = tabTyp->parentWidget(); p; p = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
                tabs->setCurrentWidget(tabTyp);
                break;
            }
    }
}

qint64 TTypTab::ChooseTyp(qint64 preselect, const QPoint* at) const
{
    TfrmTypAuswahl dlg(tabTyp);
    // The dialog gets its own nodes built from Tree, without a "*" row, so choosing there does not
    // touch this page's selection.
    FillTypTree(dlg.tvTyp, Tree, false);
    if (QTreeWidgetItem* node = FindTypNode(dlg.tvTyp, preselect)) dlg.tvTyp->setCurrentItem(node);
    if (at) dlg.move(*at);
    dlg.ShowBild = true;
    dlg.LayoutNr = 1;
    // 0 stands for a cancelled dialog, which callers have to tell from a chosen type.
    return dlg.ShowModal() == mrOK ? dlg.SelectedID : 0;
}

// ---- the part list ------------------------------------------------------------

void TTypTab::dsTypDataChange(bool wholeRow)
{
    if (!qTyp.Active() || syncing_) return;
    const qint64 id = qTyp.IsEmpty() ? 0 : qTyp.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const bool all = rbTypAnsichtAlle->isChecked();
    const qint64 key = id + (all ? 100000 : 0);
    lbTypID->setText(QStringLiteral("ID: %1").arg(id));
    const QString parent = qTyp.IsEmpty() ? QString() : qTyp.FieldByName(QStringLiteral("ID_ID"))->AsString();
    lbTypIDID->setText(QStringLiteral("ID_ID: %1").arg(parent));
    lbTypAendDatum->setText(qTyp.IsEmpty() ? QString() : qTyp.FieldByName(QStringLiteral("AendDatum"))->AsString());
    // An inserted row passes 0, so the picture of the record shown before does not stay on view.
    if (BildTyp) BildTyp->SetFotoID(false, qTyp.IsEmpty() || qTyp.State() == dsInsert ? 0 : qTyp.FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt(),
                                    0, 0, 0, 0, 0, QString());
    // Labels and picture above follow each change, but the costly list is kept when one field of
    // the same node changed. A whole-row change rebuilds it even for the same node.
    if (key == TypShownKey && !wholeRow) return;
    TypShownKey = key;
    if (qTyp.IsEditing()) return;  // the list follows once the node is stored
    TRACE(QStringLiteral("dsTypDataChange"));
    // The list always starts with the type itself; with sub-types shown, type 5 with child 8 gives
    // 5, 8. An empty table gives 0.
    QList<qint64> ids{id};
    if (all) ids += Tree.Descendants(id);

    // The filter rows' result columns (a repeated name numbered) and conditions.
    QStringList columns, conditions, taken;
    QList<QPair<TfrmSuchTecDataInline*, QString>> tdFields;
    for (TfrmSuchTecDataInline* f : TypTecDataList) {
        const QString base = f->GetSpalte();
        QString name = base;
        // Numbers repeated names as the search page does: Gain, Gain gives the columns TD_Gain and
        // TD_Gain1. A row without a field adds no column but is still asked for conditions.
        for (int n = 1; !name.isEmpty() && taken.contains(name, Qt::CaseInsensitive); ++n) name = base + QString::number(n);
        if (!name.isEmpty()) {
            taken << name;
            columns << f->GetSpalteSQL(QStringLiteral("TD_") + name, QStringLiteral("l.")) + QStringLiteral(", ");
            tdFields << qMakePair(f, name);
        }
        conditions += f->SQLLines(QStringLiteral("l."));
    }
    auto withTecData = [&](QString sql, bool withColumns) {
        // The text must begin with exactly "SELECT" and a line break, 7 characters (sizeof counts
        // the closing zero, hence the minus 1). They are replaced by themselves plus the columns,
        // each of which ends with a comma.
        if (withColumns && !columns.isEmpty()) sql.replace(0, int(sizeof("SELECT\n")) - 1, QStringLiteral("SELECT\n") + columns.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        if (!conditions.isEmpty()) {
            // Conditions have to stand before the last ORDER BY; a statement without one takes
            // them at its end.
            const int order = sql.lastIndexOf(QStringLiteral("\nORDER BY"));
            sql.insert(order < 0 ? sql.size() : order, QLatin1Char('\n') + conditions.join(QLatin1Char('\n')));
        }
        return sql;
    };
    auto bindTecData = [&](TZAbstractQuery* q) {
        // To be called after SetText and before Open. Both statements below carry the same
        // condition lines, so both need these parameters.
        for (TfrmSuchTecDataInline* f : TypTecDataList) f->SetParams(q);
    };

    // The old result is closed before connection and text change.
    qTypB.Close();
    qTypB.Connection = Connection();
    qTypB.SQL.SetText(withTecData(TypPartListSQL(ids), true));
    BindTypIds(&qTypB, ids);
    bindTecData(&qTypB);
    // The package filter is off while the new rows load, since the checks still belong to the
    // previous type; chkTypCaseItemClick applies it again at the end.
    qTypB.SetFiltered(false);
    qTypB.Open();
    // The rows' own fields give the labels and the number texts.
    for (const auto& [frame, name] : tdFields)
        if (TField* f = qTypB.FindField(QStringLiteral("TD_") + name)) {
            TMemDataset look;
            if (TField* model = frame->CreateTDField(&look, 0)) {
                f->SetDisplayLabel(model->DisplayLabel());
                f->OnGetText = model->OnGetText;
            }
        }
    struct Col {
        const char* name;
        const char* label;
        bool visible;
    };
    static const Col cols[] = {{"Bauteil_ID", "ID", false},     {"BauteilVariante_ID", "VID", false},
                               {"LEinheit", "Einheit", false},  {"Gehause", "Gehäuse", true},
                               {"ArtikelNr", "ArtikelNr", false}, {"ArtikelNr2", "ArtikelNr2", false},
                               {"LBez", "Variante", true}};
    for (const Col& c : cols)
        if (TField* f = qTypB.FindField(QLatin1String(c.name))) {
            // The labels hold umlauts in UTF-8, which fromUtf8 decodes.
            f->SetDisplayLabel(QString::fromUtf8(c.label));
            f->SetVisible(c.visible);
        }
    // Names of up to 100 characters would make columns wider than the page.
    static const std::pair<const char*, int> widths[] = {{"Bezeichnung", 18}, {"Beschreibung", 26}, {"LBez", 18},
                                                         {"Gehause", 10},     {"Kiste", 14},        {"LagerNr", 8},
                                                         {"Bemerkung", 20},   {"Barcode", 12},      {"SMD_Text", 10}};
    for (const auto& [name, width] : widths)
        if (TField* f = qTypB.FindField(QLatin1String(name))) f->SetDisplayWidth(width);
    qTypB.NotifyLayoutChange();  // the grid takes the widths and labels now
    // The dataset layer shows a "0.####" format with all four places; the plain number reads better.
    if (TField* f = qTypB.FindField(QStringLiteral("Menge"))) f->SetAlignment(TAlignment::taCenter);

    auto packages = CreateROQuery(Connection());
    // A separate query keeps packages on offer that the package filter hides in the list. It gets
    // the conditions but not the extra columns, because the package name is read as field 0.
    packages->SQL.SetText(withTecData(TypPackageSQL(ids), false));
    BindTypIds(packages.get(), ids);
    bindTecData(packages.get());
    packages->Open();
    QStringList names;
    for (packages->First(); !packages->Eof(); packages->Next()) {
        const QString n = packages->Fields(0)->AsString();
        if (!n.isEmpty()) names << n;
    }
    packages->Close();
    // The boxes are rebuilt first, which drops checks on packages that no longer occur; the filter
    // then works with what is left.
    FillPackages(names);
    chkTypCaseItemClick();
}

void TTypTab::FillPackages(const QStringList& names)
{
    chkTypCase->setVisible(false);
    // The connected closures hold pointers to their boxes; deleting a box also ends its
    // connection.
    qDeleteAll(caseBoxes_);
    caseBoxes_.clear();
    auto* grid = static_cast<QGridLayout*>(chkTypCase->layout());
    // Checks survive a rebuild where the same package appears again.
    QSet<QString> still;
    // Rounds up to about four boxes per column, within 1 to 6 columns: 5 names give 2 columns and
    // 3 rows, 30 names would need 8 and get 6.
    const int columns = std::clamp(int((names.size() + 3) / 4), 1, 6);
    for (int i = 0; i < names.size(); ++i) {
        auto* box = new QCheckBox(names[i], chkTypCase);
        box->setObjectName(QStringLiteral("chkTypCase_%1").arg(i));
        // Checked before the signal is connected, so restoring a check does not start the filter
        // once per box.
        box->setChecked(caseChecked_.contains(names[i]));
        if (box->isChecked()) still.insert(names[i]);
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
            if (on) caseChecked_.insert(box->text());
            else caseChecked_.remove(box->text());
            CallGuarded([&] { chkTypCaseItemClick(); });
        });
        // Filled row by row: with 2 columns, box 5 lands in row 2, column 1, counted from 0.
        grid->addWidget(box, i / columns, i % columns);
        caseBoxes_ << box;
    }
    // Replaced after the loop, which still reads the old set. A check on a package that is gone is
    // forgotten and does not return with it.
    caseChecked_ = still;
    chkTypCase->setVisible(!names.isEmpty());
}

void TTypTab::chkTypCaseItemClick()
{
    if (!qTypB.Active()) return;
    // The checked names are compared as values, never spliced into a filter text.
    if (!caseChecked_.isEmpty()) {
        qTypB.SetFiltered(true);
        // The filter may be on already from an earlier tick, so the records are tested again
        // explicitly. With no box checked, all rows show.
        qTypB.ApplyFilter();
    } else {
        qTypB.SetFiltered(false);
    }
}

void TTypTab::RefreshTyp(qint64 partTyp, qint64 partTypBefore)
{
    if (!qTypB.Active()) return;
    TRACE(QStringLiteral("RefreshTyp"));
    // A changed part can leave one type and enter another, so the list is read again if either of
    // them is on view. With sub-types shown, the whole branch of the current node is searched;
    // without a current node the list is simply refreshed.
    if (rbTypAnsichtAlle->isChecked()) {
        if (QTreeWidgetItem* node = tvTyp->currentItem()) RefreshTyp_TestID(NodeId(node), partTyp, partTypBefore);
        else RefreshQuery(&qTypB);
    } else {
        const qint64 shown = qTyp.Active() && !qTyp.IsEmpty() ? qTyp.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
        if (shown == partTyp || shown == partTypBefore) RefreshQuery(&qTypB);
    }
}

bool TTypTab::RefreshTyp_TestID(qint64 node, qint64 partTyp, qint64 partTypBefore)
{
    // The first match refreshes and ends the search, so the query runs at most once. With node 5,
    // child 8 and a part going from 8 to 20, 5 fails, 8 matches and true is passed up.
    if (node == partTyp || node == partTypBefore) {
        RefreshQuery(&qTypB);
        return true;
    }
    for (qint64 c : Tree.Children(node))
        if (RefreshTyp_TestID(c, partTyp, partTypBefore)) return true;
    return false;
}

bool TTypTab::tvTypDragDrop(qint64 nodeId, qint64 partId)
{
    TRACE(QStringLiteral("tvTypDragDrop"));
    // The "*" row and missing IDs count as 0 and are refused before the database is touched.
    if (nodeId <= 0 || partId <= 0 || AppContext().ReadOnlyMode) return false;
    const bool moved = MovePartToTyp(Connection(), partId, nodeId);
    // The list is read again even if nothing was moved; PartsMoved is told about real moves only.
    if (qTypB.Active()) RefreshQuery(&qTypB);
    if (moved && PartsMoved) PartsMoved();
    return moved;
}

void TTypTab::grdTypBautDblClick()
{
    if (!qTypB.Active() || qTypB.IsEmpty()) return;
    const qint64 part = qTypB.FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    const qint64 variant = qTypB.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    GotoPartOrVariant(part, variant);
}

bool TTypTab::eventFilter(QObject* watched, QEvent* e)
{
    // Compared as addresses only: while the page is torn down the widgets may be gone already.
    if (watched == grdWatched_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            CallGuarded([&] { grdTypBautDblClick(); });
            // Consumed, so the grid does not act on the key as well.
            return true;
        }
    }
    if (watched == grdViewport_ && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove)) {
        // The press is only noted and passes on to the grid, which still handles it as a normal
        // click.
        if (e->type() == QEvent::MouseButtonPress) dragStart_ = static_cast<QMouseEvent*>(e)->pos();
        if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            // A part is dragged with Ctrl held, never while read-only.
            if ((m->buttons() & Qt::LeftButton) && (m->modifiers() & Qt::ControlModifier) && !AppContext().ReadOnlyMode &&
                qTypB.Active() && !qTypB.IsEmpty() &&
                (m->pos() - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
                auto* mime = new QMimeData;
                // The payload is the part's ID as decimal text, which the drop below turns back
                // into a number; it names the part, not the variant.
                mime->setData(QLatin1String(kPartMime),
                              QByteArray::number(qTypB.FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt()));
                auto* drag = new QDrag(grdTypBaut);
                drag->setMimeData(mime);
                // exec returns when the drag has ended; the move itself was then done by the drop
                // handler.
                drag->exec(Qt::MoveAction);
                return true;
            }
        }
    }
    if (watched == tvViewport_) {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            // Enter and move events both derive from QDropEvent, so one cast serves them.
            // Returning true keeps the tree's own drag handling out.
            auto* d = static_cast<QDropEvent*>(e);
            const bool ok = d->mimeData()->hasFormat(QLatin1String(kPartMime)) && qTypB.Active() &&
                            tvTyp->itemAt(d->position().toPoint());
            if (ok) d->acceptProposedAction();
            else d->ignore();
            return true;
        }
        if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            QTreeWidgetItem* node = tvTyp->itemAt(d->position().toPoint());
            // Data without this format gives an empty array and so 0, which the next test refuses.
            const qint64 part = d->mimeData()->data(QLatin1String(kPartMime)).toLongLong();
            if (node && part > 0) {
                CallGuarded([&] { tvTypDragDrop(NodeId(node), part); });
                d->acceptProposedAction();
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

void TTypTab::dsTypBDataChange()
{
    if (!BildTypDet) return;
    // No row means that pictures and technical data are emptied, or those of the previous list
    // would stay on view.
    if (!qTypB.Active() || qTypB.IsEmpty()) {
        BildTypDet->SetFotoID(true, 0, 0, 0, 0, 0, 0, QString());
        if (TypTecDataShow) TypTecDataShow->SetTecDataI(0);
        return;
    }
    if (TypTecDataShow) TypTecDataShow->SetTecDataI(qTypB.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt());
    // The row's variant's pictures, then its part's and its package's.
    const qint64 variant = qTypB.FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    const qint64 part = qTypB.FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    // Photo IDs are looked up only for valid IDs; a row without a variant passes 0 for variant and
    // package.
    BildTypDet->SetFotoID(true, variant > 0 ? BildTypDet->GetBVarianteFotoID(variant) : 0, 0, 0,
                          part > 0 ? BildTypDet->GetBauteilFotoID(part) : 0,
                          variant > 0 ? BildTypDet->GetGehauseFotoID(variant) : 0, 0, QString());
}

// ---- technical-data filters ---------------------------------------------------

void TTypTab::spTypFTecDataClick()
{
    TRACE(QStringLiteral("spTypFTecDataClick"));
    // At least 31 pixels: a size hint of 22 gives 28 and so 31.
    const int rowHeight = std::max(31, QLineEdit().sizeHint().height() + 6);
    auto* panel = new QWidget(panTypFTecData);
    panel->setFixedHeight(rowHeight);
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* frame = new TfrmSuchTecDataInline(panel);
    pl->addWidget(frame);
    frame->HostPanel = panel;
    // Equals the row's position, as it is read before the append below.
    frame->FilterIndex = int(TypTecDataList.size());
    frame->LoadFieldNames(Connection());
    // A changed filter passes true, since the node is the same and its list would otherwise be
    // kept.
    frame->OnFilterChange = [this](TfrmSuchTecDataInline*) { dsTypDataChange(true); };
    frame->OnFilterRemove = [this](TfrmSuchTecDataInline*, int index) {
        // The row's own button is on the frame that goes: remove it afterwards.
        QMetaObject::invokeMethod(this, [this, index] { CallGuarded([&] { FreeTypTecData(index); }); }, Qt::QueuedConnection);
    };
    TypTecDataList << frame;
    panTypFTecData->layout()->addWidget(panel);
    panTypFTecData->setFixedHeight(rowHeight * int(TypTecDataList.size()));
    panel->show();  // made after the page was shown
    frame->show();
}

void TTypTab::FreeTypTecData(int index)
{
    TRACE(QStringLiteral("FreeTypTecData_") + QString::number(index));
    if (index < 0 || index >= TypTecDataList.size()) return;
    TfrmSuchTecDataInline* frame = TypTecDataList.takeAt(index);
    // Read before the panel is deleted, so the remaining height uses the real row height: three
    // rows of 31 shrink from 93 to 62, and the last removal gives 0.
    const int rowHeight = frame->HostPanel ? frame->HostPanel->height() : 31;
    delete frame->HostPanel;
    // Closes the gap in the numbering, because a later removal uses the index as a list position.
    for (int i = 0; i < TypTecDataList.size(); ++i) TypTecDataList[i]->FilterIndex = i;
    panTypFTecData->setFixedHeight(rowHeight * int(TypTecDataList.size()));
    // The list still carries the removed row's column and condition, so it is built anew.
    dsTypDataChange(true);
}
