/*
 * Shows a dataset in a table view and keeps the view's current index and the dataset's current row
 * on the same record. Dataset events arrive through the data link in DataEvent, which adjusts the
 * row count, rebuilds the columns or moves the current index; a move made in the view goes back
 * through currentChanged. The model stores no cell values, so rows must be synced before an index
 * is built for them. The flags syncing, fromView and applying keep one side's change from echoing
 * back from the other. Edited cells go through the model's setData, and painting goes from the
 * delegate to PaintCell.
 */
#include "platform/widgets/DBGrid.h"

#include "platform/core/Queued.h"
#include "platform/db/DataSource.h"
#include "platform/forms/Application.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QWheelEvent>

// ---------------------------------------------------------------------------
// Pieces behind the grid: the data link, the model adapter and the delegate.

class TGridDataLink final : public TDataLink {
public:
    explicit TGridDataLink(TDBGrid* g) : grid(g) {}
    void DataEvent(TDataEvent e, TField* field) override { grid->DataEvent(int(e), field); }
    TDBGrid* grid;
};

// Adapter that reads cells from the dataset on demand. The row count is a copy (rows) that may lag
// behind the dataset until Sync or Reset runs; the column count is read straight from the grid's
// columns, so a changed column list needs a Reset.
class TDBGridModel final : public QAbstractTableModel {
public:
    explicit TDBGridModel(TDBGrid* g) : QAbstractTableModel(g), grid(g) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : grid->columns_.Count();
    }

    // Gives nullptr for a column out of range, so an invalid index (column -1) ends up as an empty
    // cell in data() and as not editable in flags().
    TField* FieldOf(int col) const
    {
        return col >= 0 && col < grid->columns_.Count() ? grid->columns_[col]->Field() : nullptr;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        TDataSet* ds = grid->DataSet();
        TField* f = FieldOf(index.column());
        if (!ds || !f || !ds->Active() || index.row() >= rows) return {};
        switch (role) {
        case Qt::DisplayRole: return ds->RowDisplayText(index.row(), f);
        case Qt::EditRole: {
            // A field reads the record the dataset stands on, so the scope switches to the asked
            // row while the text is read. DisplayRole needs none because the row is passed along.
            TDataSet::TRowScope scope(ds, index.row());
            return f->Text();
        }
        case Qt::TextAlignmentRole: return QVariant::fromValue(AlignmentOf(f));
        default: return {};
        }
    }

    static Qt::Alignment AlignmentOf(TField* f)
    {
        switch (f->Alignment()) {
        case TAlignment::taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
        case TAlignment::taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
        case TAlignment::taLeftJustify: break;
        }
        return Qt::AlignLeft | Qt::AlignVCenter;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && section >= 0 && section < grid->columns_.Count()) {
            if (role == Qt::DisplayRole) return grid->columns_[section]->Title().Caption();
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
            return {};
        }
        if (o == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
        return {};
    }

    // With AutoEdit off, a cell can be edited only while the dataset is already in edit state.
    // CanToggle applies the same conditions to check-box columns, so a change to one belongs in
    // the other too.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        TDataSet* ds = grid->DataSet();
        TField* f = FieldOf(index.column());
        // A check-box column is toggled by click or space, never given a text editor.
        if (ds && f && (grid->options_ & dgEditing) && !grid->readOnly_ && !f->ReadOnly() && ds->CanModify()
            && (!grid->DataSource() || grid->DataSource()->AutoEdit || ds->IsEditing())
            && grid->columns_[index.column()]->ButtonStyle() != cbsCheckboxColumn)
            fl |= Qt::ItemIsEditable;
        return fl;
    }

    // Writes one cell. A row that was only being browsed is edited and posted in one go; a row
    // already in edit state just takes the value and stays open, so several cells can be changed
    // before one post.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole) return false;
        TDataSet* ds = grid->DataSet();
        TField* f = FieldOf(index.column());
        if (!ds || !f) return false;
        return CallGuarded([&] {
            // Rows count from 0 and record numbers from 1: row 4 is SetRecNo(5). The move comes
            // first because Edit and the field writes act on the current record.
            if (ds->CurrentRow() != index.row()) ds->SetRecNo(index.row() + 1);
            // Taken after the move, so it tells the state of the target row and not of the row
            // just left.
            const bool wasEditing = ds->IsEditing();
            const QString text = value.toString();
            if (!wasEditing) {
                TDataSet::TRowScope scope(ds, index.row());
                if (f->Text() == text) return;  // nothing changed: no edit, no post
            }
            if (!wasEditing) ds->Edit();
            if (text.isEmpty() && !f->IsStringType())
                f->Clear();  // an emptied number or date is NULL, not 0
            else
                f->SetText(text);
            if (!wasEditing) ds->Post();  // a failed post leaves the row in edit state
        });
    }

    bool canFetchMore(const QModelIndex& parent) const override
    {
        TDataSet* ds = grid->DataSet();
        // Rows the dataset loaded on its own (a search through the list) count as more to show.
        return !parent.isValid() && ds && ds->Active() && (!ds->AllFetched() || rows < ds->RowCountHint());
    }

    void fetchMore(const QModelIndex& parent) override
    {
        TDataSet* ds = grid->DataSet();
        if (parent.isValid() || !ds || !ds->Active()) return;
        // The dataset is asked for more only when the view already shows what is loaded. With rows
        // at 100 and 300 loaded, nothing is fetched and Sync just adds rows 100 to 299.
        if (rows >= ds->RowCountHint()) ds->FetchMore();
        Sync();
    }

    // Brings the reported row count to the dataset's loaded rows.
    void Sync()
    {
        TDataSet* ds = grid->DataSet();
        const int want = ds && ds->Active() ? ds->RowCountHint() : 0;
        if (want > rows) {
            // Qt wants the first and last new row, both inclusive: going from 100 to 300 reports
            // 100 to 299. The count has to change between the begin and end calls. When the counts
            // are equal nothing is reported, so calling Sync again does no harm.
            beginInsertRows({}, rows, want - 1);
            rows = want;
            endInsertRows();
        } else if (want < rows) {
            // Only the count is compared, so a row deleted in the middle is reported as one lost
            // at the end: 300 to 299 removes row 299. The cells that moved up are redrawn by the
            // viewport update in DataEvent.
            beginRemoveRows({}, want, rows - 1);
            rows = want;
            endRemoveRows();
        }
    }

    // For changed columns, which Sync cannot report. A reset drops the view's current index, so
    // RebuildColumns is followed by SyncCurrent wherever it is called.
    void Reset()
    {
        beginResetModel();
        TDataSet* ds = grid->DataSet();
        rows = ds && ds->Active() ? ds->RowCountHint() : 0;
        endResetModel();
    }

    void RowChanged(int row)
    {
        // Without columns the right-hand index would be invalid, and a row not yet reported to the
        // view has nothing to repaint.
        if (row >= 0 && row < rows && columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }

    TDBGrid* grid;
    int rows = 0;
};

// Hands painting to the grid and manages two kinds of cell editors: its own line edits, and
// widgets lent by OnSelectEditor, which are returned to their former parent instead of being
// deleted.
class TDBGridDelegate final : public QStyledItemDelegate {
public:
    explicit TDBGridDelegate(TDBGrid* g) : QStyledItemDelegate(g), grid(g) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        grid->PaintCell(p, option, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TField* f = static_cast<TDBGridModel*>(grid->model())->FieldOf(index.column());
        QWidget* editor = nullptr;
        if (grid->OnSelectEditor) grid->OnSelectEditor(grid, index.column(), f, editor);
        if (editor) {
            lent.insert(editor);
            // The former parent must be noted before setParent replaces it. It is held weakly
            // because it may be destroyed while the editor is lent; the editor then comes back
            // without a parent.
            owners[editor] = editor->parentWidget();
            editor->setParent(parent);
            return editor;
        }
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // Limits typing to the size of the text field. Fields of other types, and text fields with
        // size 0, get no limit.
        if (auto* le = qobject_cast<QLineEdit*>(w); le && f && f->IsStringType() && f->Size() > 0)
            le->setMaxLength(f->Size());
        // Remembered so that DataEvent can write the open editor's text before a post. A lent
        // editor is not recorded here, since it does its own writing.
        current = w;
        return w;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (current == editor) current = nullptr;
        // The base class would delete the widget, but a lent one still belongs to its handler, so
        // it is only hidden and handed back.
        if (lent.contains(editor)) {
            lent.remove(editor);
            editor->hide();
            editor->setParent(owners.take(editor));
            return;
        }
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (lent.contains(editor)) return;  // a lent editor is set up by its handler
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (lent.contains(editor)) return;  // a lent editor writes through its own handler
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    TDBGrid* grid;
    // These members are mutable because Qt declares the editor functions const, while lending and
    // returning an editor has to be recorded.
    mutable QSet<QWidget*> lent;
    mutable QHash<QWidget*, QPointer<QWidget>> owners;
    mutable QPointer<QWidget> current;
};

struct TDBGrid::Impl {
    TGridDataLink link;
    TDBGridModel* model = nullptr;
    TDBGridDelegate* delegate = nullptr;
    bool syncing = false;  // the view follows the dataset: no move back
    bool fromView = false;  // the dataset moves because the view did
    bool applying = false;  // header changes made by the grid itself
    bool rebuildQueued = false;
    // Wheel angle not yet worth a full notch, carried over to the next wheel event.
    int wheelAccum = 0;
    // While a draw handler runs: where DefaultDrawColumnCell paints.
    TGridCanvas* canvas = nullptr;
    // Points to the option of the PaintCell call in progress and is null outside a draw handler,
    // as canvas is. DefaultDrawColumnCell tests both and does nothing when they are null.
    const QStyleOptionViewItem* option = nullptr;
    QModelIndex paintIndex;

    explicit Impl(TDBGrid* g) : link(g) {}
};

// ---------------------------------------------------------------------------

void TGridCanvas::FillRect(const QRect& r)
{
    // A brush value without a valid colour paints nothing. The fill does not set drawn_, so on its
    // own it does not stop PaintCell from running DefaultPaint afterwards.
    const QColor c = ToQColor(BrushColor);
    if (painter_ && c.isValid()) painter_->fillRect(r, c);
}

QString TColumnTitle::Caption() const
{
    // The flag decides, not the text: a caption set to an empty string stays empty instead of
    // falling back to the field's label.
    if (set_) return caption_;
    if (!column_) return {};
    // Without a dataset the field may be gone: its name is all that is left.
    if (!column_->grid_ || !column_->grid_->DataSet() || !column_->Field()) return column_->fieldName_;
    return column_->Field()->DisplayLabel();
}

void TColumnTitle::SetCaption(const QString& caption)
{
    // From here on the field's DisplayLabel no longer shows. The caption also survives
    // RebuildColumns as long as a field of that name stays visible, because the column object is
    // reused.
    caption_ = caption;
    set_ = true;
    if (column_ && column_->grid_)
        emit column_->grid_->d->model->headerDataChanged(Qt::Horizontal, column_->index_, column_->index_);
}

void TColumn::SetWidth(int w)
{
    // A negative width becomes 0. widthSet_ keeps RebuildColumns from putting the default width
    // back.
    width_ = std::max(0, w);
    widthSet_ = true;
    if (grid_) {
        // Without the flag HeaderResized would take this for a resize by the user and call
        // OnColumnSized.
        grid_->d->applying = true;
        grid_->horizontalHeader()->resizeSection(index_, width_);
        grid_->d->applying = false;
    }
}

void TColumn::SetVisible(bool v)
{
    // Separate from the field's own Visible: a column hidden here still exists and keeps its
    // index, while an invisible field gets no column at all.
    visible_ = v;
    if (grid_) grid_->setColumnHidden(index_, !v);
}

void TColumn::SetButtonStyle(TColumnButtonStyle style)
{
    buttonStyle_ = style;
    if (grid_) grid_->viewport()->update();
}

void TColumn::SetIndex(int i)
{
    // Reorders the dataset's fields, not just the header. index_ gets its new value when
    // MoveColumn's queued rebuild runs, so it may still be the old one right after this call.
    if (grid_) grid_->MoveColumn(index_, i);
}

TColumn* TDBGridColumns::ColumnByFieldName(const QString& name) const
{
    for (const auto& c : items_)
        if (c->FieldName().compare(name, Qt::CaseInsensitive) == 0) return c.get();
    return nullptr;
}

// ---------------------------------------------------------------------------

TDBGrid::TDBGrid(QWidget* parent, const QString& name) : QTableView(parent), d(std::make_unique<Impl>(this))
{
    if (!name.isEmpty()) setObjectName(name);
    // Model and delegate are children of the grid, which deletes them; Impl holds plain pointers.
    d->model = new TDBGridModel(this);
    d->delegate = new TDBGridDelegate(this);
    setModel(d->model);
    setItemDelegate(d->delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // With scrolling per item the vertical scroll bar's value is a row number. DoMouseWheel relies
    // on this when it sets the top row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows share one fixed height, which VisibleRowCount uses to work out how many fit.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* h = horizontalHeader();
    h->setHighlightSections(false);
    h->setSectionsClickable(true);
    h->setStretchLastSection(false);
    // A title click is the grid's event, not a column selection.
    disconnect(h, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    connect(h, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (OnTitleClick && logical >= 0 && logical < columns_.Count()) {
            TColumn* c = columns_[logical];
            CallGuarded([&] { OnTitleClick(c); });
        }
    });
    connect(h, &QHeaderView::sectionMoved, this, [this](int l, int o, int n) { HeaderMoved(l, o, n); });
    connect(h, &QHeaderView::sectionResized, this, [this](int l, int o, int n) { HeaderResized(l, o, n); });
    // Mouse releases on the titles go to the header's viewport and not to the grid; eventFilter
    // picks them up there.
    h->viewport()->installEventFilter(this);
    SetOptions(options_);
    // Runs last, so the hook finds the model, the header and the options in place. It is still
    // inside the constructor: parts of a class derived from the grid do not exist yet.
    if (const auto& hook = CreationHook()) hook(this);
}

// One hook shared by the whole program, returned by reference so that callers can assign it. While
// it is empty the constructor skips it.
std::function<void(TDBGrid*)>& TDBGrid::CreationHook()
{
    static std::function<void(TDBGrid*)> hook;
    return hook;
}

TDBGrid::~TDBGrid()
{
    // The link lives in Impl and dies with the grid, so the data source must drop its pointer
    // first.
    if (d->link.Source()) d->link.Source()->RemoveLink(&d->link);
}

TDataSource* TDBGrid::DataSource() const { return d->link.Source(); }

TDataSet* TDBGrid::DataSet() const
{
    TDataSource* s = d->link.Source();
    // A disabled data source counts as no dataset, so the grid then behaves as if it were unbound.
    return s && s->Enabled ? s->DataSet() : nullptr;
}

void TDBGrid::SetDataSource(TDataSource* ds)
{
    if (ds == d->link.Source()) return;
    if (d->link.Source()) d->link.Source()->RemoveLink(&d->link);
    if (ds) ds->AddLink(&d->link);
    // Columns are matched by field name only, so fields of the same name in the new dataset take
    // over the widths and titles set before.
    RebuildColumns();
    SyncCurrent();
}

void TDBGrid::SetOptions(TDBGridOptions o)
{
    options_ = o;
    horizontalHeader()->setVisible(o & dgTitles);
    horizontalHeader()->setSectionsMovable(o & dgColumnMove);
    horizontalHeader()->setSectionResizeMode(o & dgColumnResize ? QHeaderView::Interactive : QHeaderView::Fixed);
    // Multiselect works on whole rows and takes precedence over dgRowSelect. SelectedRows depends
    // on it, because Qt reports only rows whose cells are all selected.
    if (o & dgMultiselect) {
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
    } else {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(o & dgRowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    }
    UpdateEditTriggers();
    viewport()->update();
}

void TDBGrid::SetReadOnly(bool on)
{
    readOnly_ = on;
    UpdateEditTriggers();
}

// Decides how an editor may be opened in the grid as a whole; the model's flags still decide for
// each cell. With dgEditByKey a click on the selected cell opens it, otherwise a double click
// does; typing and the edit key work in both cases.
void TDBGrid::UpdateEditTriggers()
{
    if (readOnly_ || !(options_ & dgEditing))
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    else if (options_ & dgEditByKey)
        setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                        | QAbstractItemView::AnyKeyPressed);
    else
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                        | QAbstractItemView::AnyKeyPressed);
}

// Average width of M and X, and at least 1 so that it can serve as a divisor. If "MX" measures 18
// pixels, the result is 9.
int GridCharWidth(const QWidget* grid) { return std::max(1, grid->fontMetrics().horizontalAdvance(QStringLiteral("MX")) / 2); }

// With 9 pixels per character, a field 20 characters wide gets 9 * 20 + 4 = 184 pixels. Without a
// field 10 characters are assumed, giving 94, and no result is below 16.
int TDBGrid::DefaultWidth(TField* f) const
{
    // The inverse of the column-sized rule.
    return std::max(GridCharWidth(this) * (f ? f->DisplayWidth() : 10) + 4, 16);
}

// Makes one column per visible field, in field order. Columns whose field is gone are destroyed,
// and with a closed or missing dataset that is the whole list, together with widths and captions
// set on it. Do not keep a TColumn pointer across a rebuild.
void TDBGrid::RebuildColumns()
{
    TDataSet* ds = DataSet();
    std::vector<std::unique_ptr<TColumn>> old = std::move(columns_.items_);
    columns_.items_.clear();
    if (ds && ds->Active()) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* f = ds->Fields(i);
            if (!f->Visible()) continue;
            std::unique_ptr<TColumn> c;
            // A column of the same field keeps its width and title.
            for (auto& o : old)
                if (o && o->fieldName_.compare(f->FieldName(), Qt::CaseInsensitive) == 0) {
                    c = std::move(o);
                    break;
                }
            if (!c) {
                c = std::make_unique<TColumn>();
                // The title points back to its column. This holds while the list grows, because
                // the column sits on the heap and only its owner pointer moves.
                c->title_.column_ = c.get();
            }
            c->grid_ = this;
            c->field_ = f;
            c->fieldName_ = f->FieldName();
            if (!c->widthSet_) c->width_ = DefaultWidth(f);
            c->index_ = int(columns_.items_.size());
            columns_.items_.push_back(std::move(c));
        }
    }
    // Keep old column objects alive until the model no longer refers to them.
    d->model->Reset();
    old.clear();
    ApplyColumnsToHeader();
}

void TDBGrid::ApplyColumnsToHeader()
{
    QHeaderView* h = horizontalHeader();
    // Keeps HeaderMoved and HeaderResized from treating the following changes as the user's. Going
    // through the logical indexes in ascending order leaves the sections already placed alone: the
    // order 2,0,1 becomes 0,2,1 and then 0,1,2.
    d->applying = true;
    // The grid's column order is the field order: undo the header's own moves.
    for (int logical = 0; logical < h->count(); ++logical)
        if (h->visualIndex(logical) != logical) h->moveSection(h->visualIndex(logical), logical);
    for (int i = 0; i < columns_.Count(); ++i) {
        h->resizeSection(i, columns_[i]->width_);
        setColumnHidden(i, !columns_[i]->visible_);
    }
    d->applying = false;
}

void TDBGrid::SyncRows()
{
    // Rows removed under the current index move Qt's current row; that move
    // must not scroll the dataset, which already stands where it should.
    const bool wasSyncing = d->syncing;
    d->syncing = true;
    d->model->Sync();
    // Restores the former value rather than false, so a call made while the flag is already set
    // does not end the outer protection early.
    d->syncing = wasSyncing;
}

// Moves the view to the dataset's current row and keeps the column, or takes the first one if
// there is none. Does nothing beyond the row sync while fromView is set, because the view started
// that move and already stands on the target.
void TDBGrid::SyncCurrent()
{
    TDataSet* ds = DataSet();
    SyncRows();
    if (!ds || !ds->Active() || d->fromView) return;
    const int row = ds->CurrentRow();
    // The row can lie outside the model when the dataset is empty; no index exists for it then.
    if (row < 0 || row >= d->model->rows || columns_.Count() == 0) return;
    int col = currentIndex().isValid() ? currentIndex().column() : 0;
    if (col >= columns_.Count()) col = 0;
    const QModelIndex idx = d->model->index(row, col);
    if (idx == currentIndex()) return;
    // Makes currentChanged ignore the move that follows, which would otherwise be sent back to the
    // dataset.
    d->syncing = true;
    QItemSelectionModel::SelectionFlags fl = QItemSelectionModel::ClearAndSelect;
    // The selection model selects just the one cell unless told to take the row, even when the
    // view selects by rows.
    if (selectionBehavior() == QAbstractItemView::SelectRows) fl |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(idx, fl);
    scrollTo(idx);
    d->syncing = false;
}

void TDBGrid::DataEvent(int event, TField* field)
{
    const auto e = TDataEvent(event);
    switch (e) {
    case TDataEvent::deLayoutChange:
        if (d->rebuildQueued) return;  // a column move rebuilds once it is done
        RebuildColumns();
        SyncCurrent();
        break;
    case TDataEvent::deDataSetChange: {
        // Same columns: the rows changed; else the structure did.
        TDataSet* ds = DataSet();
        bool same = ds && ds->Active();
        if (same) {
            int n = 0;
            for (int i = 0; i < ds->FieldCount() && same; ++i)
                if (ds->Fields(i)->Visible()) {
                    // Compares columns and visible fields pairwise. With columns A, B, C and B
                    // made invisible, the second visible field is C but the second column is B, so
                    // the columns are rebuilt. Replaced field objects are noticed the same way.
                    same = n < columns_.Count() && columns_[n]->Field() == ds->Fields(i);
                    ++n;
                }
            // Catches fields missing at the end: columns A, B, C against visible fields A, B match
            // in each pair, but 2 is not 3.
            same = same && n == columns_.Count();
        }
        if (same) {
            SyncRows();
            viewport()->update();
        } else {
            RebuildColumns();
        }
        SyncCurrent();
        break;
    }
    case TDataEvent::deDataSetScroll:
        SyncCurrent();
        viewport()->update();  // the highlighted row moved
        break;
    case TDataEvent::deRecordChange:
    case TDataEvent::deUpdateState:
        SyncRows();
        SyncCurrent();
        viewport()->update();
        break;
    case TDataEvent::deFieldChange:
        // The number of rows is unchanged, so repainting the current row is enough.
        if (TDataSet* ds = DataSet()) d->model->RowChanged(ds->CurrentRow());
        break;
    // With the dataset in edit state, setData only stores the text and does not post, so the post
    // under way is not started a second time.
    case TDataEvent::deUpdateRecord:
        // An open cell editor writes its text before the record is posted.
        if (d->delegate->current && state() == QAbstractItemView::EditingState)
            d->delegate->setModelData(d->delegate->current, d->model, currentIndex());
        break;
    }
    (void)field;
}

// Carries the user's move to the dataset. Moves within a row, and moves SyncCurrent made itself,
// stop at the test below.
void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    TDataSet* ds = DataSet();
    if (d->syncing || !ds || !ds->Active() || !current.isValid() || current.row() == ds->CurrentRow()) return;
    // SetRecNo raises dataset events that end in SyncCurrent; the flag keeps that from moving the
    // view while it is still changing its own current index.
    d->fromView = true;
    CallGuarded([&] { ds->SetRecNo(current.row() + 1); });
    d->fromView = false;
    // Refused (an abort or a failed post): the view goes back to the dataset's row.
    if (ds->CurrentRow() != current.row()) {
        // Queued because the view is still inside its own index change. The guarded pointer covers
        // a grid destroyed before the call runs.
        QPointer<TDBGrid> self(this);
        QueueCall(this, [self] {
            if (self) self->SyncCurrent();
        });
    }
}

TColumn* TDBGrid::SelectedColumn() const
{
    const int c = currentIndex().column();
    return c >= 0 && c < columns_.Count() ? columns_[c] : nullptr;
}

TField* TDBGrid::SelectedField() const
{
    TColumn* c = SelectedColumn();
    return c ? c->Field() : nullptr;
}

int TDBGrid::VisibleRowCount() const
{
    const int h = std::max(1, verticalHeader()->defaultSectionSize());
    // Counts whole rows only: 205 pixels at 20 per row give 10. The minimum of 1 lets a page move
    // advance even in a very low grid.
    return std::max(1, viewport()->height() / h);
}

// rowAt gives -1 when there is no row at the top, which becomes 0 here.
int TDBGrid::TopRow() const { return std::max(0, rowAt(0)); }

// Takes a position in the grid's own coordinates, as OnMouseUp passes it. Above the cells lies the
// title row, reported as row -1. Below the last row rowAt also gives -1, so the row alone does not
// prove that a title was hit.
TGridCoord TDBGrid::MouseCoord(const QPoint& gridPos) const
{
    TGridCoord c;
    const QPoint inView = viewport()->mapFrom(this, gridPos);
    if (horizontalHeader()->isVisible() && inView.y() < 0) {
        const int x = horizontalHeader()->viewport()->mapFrom(this, gridPos).x();
        c.col = horizontalHeader()->logicalIndexAt(x);
        c.row = -1;
        return c;
    }
    c.col = columnAt(inView.x());
    c.row = rowAt(inView.y());
    return c;
}

QVector<TBookmark> TDBGrid::SelectedRows() const
{
    QVector<TBookmark> out;
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return out;
    QList<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows()) rows << i.row();
    // The selection lists rows in no dependable order; sorting returns the bookmarks in row order.
    std::sort(rows.begin(), rows.end());
    for (int r : rows) {
        TDataSet::TRowScope scope(ds, r);
        out << ds->GetBookmark();
    }
    return out;
}

// Moves the dataset, by one record or with Ctrl by a page, and returns false only when no open
// dataset is there to move.
bool TDBGrid::DoMouseWheel(bool down, Qt::KeyboardModifiers modifiers)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return false;
    if (!(modifiers & Qt::ControlModifier)) {
        ds->MoveBy(down ? 1 : -1);
        return true;
    }
    // A page: the current record keeps its screen row when there was room.
    const int v = VisibleRowCount();
    const int offset = ds->CurrentRow() - TopRow();
    const int moved = ds->MoveBy(down ? v : -v);
    SyncCurrent();
    // With top row 20, current row 25 and 10 visible rows the offset is 5; after moving to 35 the
    // top row becomes 30. A move cut short at either end, or a current row that was off screen,
    // keeps the position SyncCurrent chose.
    if (std::abs(moved) == v && offset >= 0 && offset < v) {
        // The scroll bar's range must first cover rows just added, or setValue would be cut to the
        // old maximum.
        executeDelayedItemsLayout();
        const int top = std::max(0, ds->CurrentRow() - offset);
        verticalScrollBar()->setValue(top);
    }
    return true;
}

void TDBGrid::wheelEvent(QWheelEvent* e)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) {
        QTableView::wheelEvent(e);  // not handled: the view's own wheel handling
        return;
    }
    // A notch is 120 units. Three events of 40 make one step on the third; -180 makes one step
    // down and leaves -60. OnMouseWheel is asked for each notch and may handle one while leaving
    // the next to DoMouseWheel.
    d->wheelAccum += e->angleDelta().y();
    const int notches = d->wheelAccum / 120;
    d->wheelAccum -= notches * 120;
    for (int i = 0; i < std::abs(notches); ++i) {
        const bool down = notches < 0;  // turned towards the user
        bool handled = false;
        if (OnMouseWheel) OnMouseWheel(this, down, e->modifiers(), e->position().toPoint(), handled);
        if (!handled) DoMouseWheel(down, e->modifiers());
    }
    e->accept();
}

TColumn* TDBGrid::ColumnOf(const TField* field) const
{
    for (const auto& c : columns_.items_)
        if (c->field_ == field) return c.get();
    return nullptr;
}

// The conditions for toggling a check-box column, tested before each toggle by click or space.
// Also false for a column of another style, so callers need not check the style.
bool TDBGrid::CanToggle(int col) const
{
    TDataSet* ds = DataSet();
    if (col < 0 || col >= columns_.Count() || columns_[col]->ButtonStyle() != cbsCheckboxColumn) return false;
    TField* f = columns_[col]->Field();
    return ds && ds->Active() && f && (options_ & dgEditing) && !readOnly_ && !f->ReadOnly() && ds->CanModify()
           && (!DataSource() || DataSource()->AutoEdit || ds->IsEditing());
}

void TDBGrid::ToggleCheckBox(int row, int col)
{
    TDataSet* ds = DataSet();
    if (!CanToggle(col) || row < 0) return;
    TField* f = columns_[col]->Field();
    CallGuarded([&] {
        if (ds->CurrentRow() != row) ds->SetRecNo(row + 1);
        const bool wasEditing = ds->IsEditing();
        if (!wasEditing) ds->Edit();
        // NULL counts as unchecked and becomes 1, as 0 does. A value other than 0 counts as
        // checked and becomes 0, so -1 turns into 0 and then into 1.
        f->SetAsInteger(!f->IsNull() && f->AsInteger() != 0 ? 0 : 1);
        if (!wasEditing) ds->Post();  // a failed post leaves the row in edit state
    });
}

void TDBGrid::mousePressEvent(QMouseEvent* e)
{
    // The base class goes first because it makes the clicked cell current, which the test below
    // needs.
    QTableView::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const QModelIndex at = indexAt(e->position().toPoint());
    if (at.isValid() && at == currentIndex()) ToggleCheckBox(at.row(), at.column());
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* e)
{
    QTableView::mouseReleaseEvent(e);
    // The event's position is relative to the cell area; it is mapped to the grid so that
    // MouseCoord can take it.
    if (OnMouseUp) OnMouseUp(this, e->button(), e->modifiers(), viewport()->mapTo(this, e->position().toPoint()));
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    if (OnDblClick) OnDblClick(this);
}

void TDBGrid::keyPressEvent(QKeyEvent* e)
{
    TDataSet* ds = DataSet();
    // Cancels the changes of the whole row. While a cell editor is open, Escape is left to the
    // view so that it does not throw away the row as well.
    if (e->key() == Qt::Key_Escape && ds && ds->IsEditing() && state() != QAbstractItemView::EditingState) {
        ds->Cancel();
        e->accept();
        return;
    }
    // Ctrl+End goes to the list's last row, also where only its first rows
    // are read yet: the view alone knows only the rows loaded so far.
    if (e->key() == Qt::Key_End && (e->modifiers() & Qt::ControlModifier) && ds && ds->Active() && !ds->IsEditing() &&
        state() != QAbstractItemView::EditingState && !ds->AllFetched()) {
        CallGuarded([&] { ds->Last(); });
        // Brings the rows loaded by Last() into the model before selecting the new current row.
        // Once the dataset is fully read, this branch is skipped and the view's own key handling
        // does the job.
        SyncCurrent();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && state() != QAbstractItemView::EditingState
        && currentIndex().isValid() && CanToggle(currentIndex().column())) {
        ToggleCheckBox(currentIndex().row(), currentIndex().column());
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

bool TDBGrid::eventFilter(QObject* o, QEvent* e)
{
    // Mouse-up on the title row reaches OnMouseUp like one on the cells.
    if (o == horizontalHeader()->viewport() && e->type() == QEvent::MouseButtonRelease && OnMouseUp) {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint pos = horizontalHeader()->viewport()->mapTo(this, me->position().toPoint());
        // Button, modifiers and position are copied because the event no longer exists when the
        // queued call runs.
        const Qt::MouseButton b = me->button();
        const Qt::KeyboardModifiers m = me->modifiers();
        // After the header handled the release (a click or a move ends there).
        QPointer<TDBGrid> self(this);
        QueueCall(this, [self, b, m, pos] {
            if (self && self->OnMouseUp) self->OnMouseUp(self, b, m, pos);
        });
    }
    return QTableView::eventFilter(o, e);
}

void TDBGrid::HeaderMoved(int logical, int oldVisual, int newVisual)
{
    if (d->applying || oldVisual == newVisual) return;
    (void)logical;
    // ApplyColumnsToHeader keeps visual and logical order the same, so the visual positions can be
    // used as column indexes.
    MoveColumn(oldVisual, newVisual);
}

void TDBGrid::MoveColumn(int from, int to)
{
    TDataSet* ds = DataSet();
    if (!ds || from < 0 || from >= columns_.Count() || to < 0 || to >= columns_.Count() || from == to) {
        // The header may already have moved its section, so even a refused move has to put the
        // sections back.
        ApplyColumnsToHeader();
        return;
    }
    // The field goes to the index of the field now at the target column.
    TField* moving = columns_[from]->Field();
    // Field and column indexes differ when fields are invisible. With A, B, C, D and B invisible,
    // moving column 0 to column 2 takes the index of D, which is 3, not 2.
    const int target = columns_[to]->Field()->Index();
    // Set before SetIndex so that the layout event it raises does not rebuild the columns now. The
    // rebuild below is queued whether or not the move succeeds, which also puts the header back
    // after a failure.
    d->rebuildQueued = true;
    CallGuarded([&] {
        moving->SetIndex(target);
        if (OnColumnMoved) OnColumnMoved(this, from, to);
    });
    // The header is inside its own move: rebuild once it is done.
    QPointer<TDBGrid> self(this);
    QueueCall(this, [self] {
        if (!self) return;
        self->d->rebuildQueued = false;
        self->RebuildColumns();
        self->SyncCurrent();
    });
}

void TDBGrid::HeaderResized(int logical, int oldSize, int newSize)
{
    if (d->applying || logical < 0 || logical >= columns_.Count() || oldSize == newSize) return;
    if (isColumnHidden(logical)) return;
    // Stored in the column so that the width outlives the next rebuild, which reads it from there
    // and not from the header.
    columns_[logical]->width_ = newSize;
    columns_[logical]->widthSet_ = true;
    if (OnColumnSized) CallGuarded([&] { OnColumnSized(this); });
}

void TDBGrid::PaintCell(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    TDataSet* ds = DataSet();
    TField* field = d->model->FieldOf(index.column());
    if (!ds || !field || !ds->Active()) {
        d->delegate->QStyledItemDelegate::paint(p, option, index);
        return;
    }
    TGridDrawState state;
    state.Selected = option.state & QStyle::State_Selected;
    state.Focused = index == currentIndex() && hasFocus();
    // Taken before the row scope below opens, while the dataset still stands on its own current
    // row.
    state.Highlighted = (options_ & dgRowHighlight) && index.row() == ds->CurrentRow();
    TGridCanvas canvas;
    canvas.painter_ = p;
    const QPalette& pal = option.palette;
    // Starting colours for the handler, which may change them; DefaultPaint uses whatever the
    // canvas holds afterwards.
    canvas.BrushColor = FromQColor(state.Selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    canvas.FontColor = FromQColor(state.Selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    // Stays open to the end of the function, so the handler and DefaultPaint both read the field's
    // value for the painted row.
    TDataSet::TRowScope scope(ds, index.row());
    if (OnDrawColumnCell) {
        d->canvas = &canvas;
        d->option = &option;
        d->paintIndex = index;
        // Pen, font or clipping changed by the handler must not carry over to the next cell.
        p->save();
        const bool ok = CallGuarded([&] { OnDrawColumnCell(this, option.rect, index.column(), field, state, canvas); });
        p->restore();
        d->canvas = nullptr;
        d->option = nullptr;
        // A handler that failed may have left the cell half painted, so the default painting runs
        // even if it had already been called.
        if (!ok) canvas.drawn_ = false;
    }
    if (!canvas.drawn_) DefaultPaint(p, option, field, canvas);
}

// Lets a draw handler paint the cell in the standard way, with the colours and font style it has
// set on the canvas and in a rectangle of its choice. Setting drawn_ keeps PaintCell from painting
// the cell again.
void TDBGrid::DefaultDrawColumnCell(const QRect& rect, int dataCol, TField* field, TGridDrawState state)
{
    (void)dataCol;
    (void)state;
    if (!d->canvas || !d->option) return;
    QStyleOptionViewItem opt = *d->option;
    opt.rect = rect;
    DefaultPaint(d->canvas->painter_, opt, field, *d->canvas);
    d->canvas->drawn_ = true;
}

void TDBGrid::DefaultPaint(QPainter* p, const QStyleOptionViewItem& option, TField* field, const TGridCanvas& canvas)
{
    if (const TColumn* c = ColumnOf(field); c && c->ButtonStyle() == cbsCheckboxColumn) {
        const QColor brush = ToQColor(canvas.BrushColor);
        if (brush.isValid()) p->fillRect(option.rect, brush);
        QStyleOptionButton box;
        box.state = QStyle::State_Enabled | (!field->IsNull() && field->AsInteger() != 0 ? QStyle::State_On : QStyle::State_Off);
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const QRect ind = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, option.widget);
        // Centres the indicator in the cell: a 16 by 16 box around the centre (50, 10) starts at
        // (42, 2).
        box.rect = QRect(option.rect.center() - QPoint(ind.width() / 2, ind.height() / 2), ind.size());
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, option.widget);
        return;
    }
    QStyleOptionViewItem opt = option;
    // The option comes straight from the view without cell contents, so text, alignment and this
    // flag are filled in here. Without the flag the style would draw no text.
    opt.features |= QStyleOptionViewItem::HasDisplay;
    opt.text = field->DisplayText();  // the record is current: a handler's display event applies
    opt.displayAlignment = TDBGridModel::AlignmentOf(field);
    opt.textElideMode = Qt::ElideRight;
    const QColor brush = ToQColor(canvas.BrushColor);
    const QColor font = ToQColor(canvas.FontColor);
    if (brush.isValid()) p->fillRect(opt.rect, brush);
    // The canvas colours replace the selection colours: the style only draws text and focus.
    opt.state &= ~QStyle::State_Selected;
    opt.backgroundBrush = Qt::NoBrush;
    if (font.isValid()) {
        // Set for both roles, so the text has the canvas colour whichever of the two the style
        // picks.
        opt.palette.setColor(QPalette::Text, font);
        opt.palette.setColor(QPalette::HighlightedText, font);
    }
    if (canvas.FontStyle) {
        opt.font.setBold(canvas.FontStyle & fsBold);
        opt.font.setItalic(canvas.FontStyle & fsItalic);
        opt.font.setUnderline(canvas.FontStyle & fsUnderline);
        opt.font.setStrikeOut(canvas.FontStyle & fsStrikeOut);
        // The metrics do not follow a changed font by themselves, and text measured with the old
        // ones could be cut off at the wrong place.
        opt.fontMetrics = QFontMetrics(opt.font);
    }
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
}
