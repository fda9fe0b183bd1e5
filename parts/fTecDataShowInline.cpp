/*
 * Shows a record's technical data as a two-column grid of names and values, bound to a dataset
 * field or filled directly from text, parsed data or a variant id. Data source events lead to
 * UpdateTecData, which parses the field and fills the grid; before a post, veTecDataExit writes
 * the rows back into the field and TecDataSaveParam registers their names. Own rows come first,
 * read-only supplier rows start at SupplierRowStart. loading_ marks changes made by code so that
 * they are not taken for typing, and gridTag_ holds the ID of the record the grid was filled from.
 */
#include "parts/fTecDataShowInline.h"

#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "common/uscaledpi.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "parts/TecDataGrid.h"
#include "parts/fTecDataDef.h"
#include "parts/uTecData.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// A replaceable hook that runs the template dialog modally by default. The menu handler tests it
// before calling, so it may also be set empty, which disables the menu entry.
std::function<void(QWidget*)> TfrmTecDataShowInline::ShowTemplateDefinitions = [](QWidget* owner) {
    TfrmTecDataDef dialog(owner);
    dialog.ShowModal();
};
// Both web hooks start empty. Until both are assigned, the look-up entry stays hidden.
std::function<qint64(qint64)> TfrmTecDataShowInline::WebLookupRow;
std::function<bool(QWidget*, qint64, qint64)> TfrmTecDataShowInline::WebLookup;

namespace {
constexpr int kStoredRole = Qt::UserRole;      // the value as stored
// Kept beside the stored value so that saving can tell an untouched cell from a retyped one.
constexpr int kShownRole = Qt::UserRole + 1;   // the value as it was first shown
// Marks cells of supplier rows; saving, name registration and the duplicate check skip them.
constexpr int kSupplierRole = Qt::UserRole + 2;
}  // namespace

TfrmTecDataShowInline::TfrmTecDataShowInline(QWidget* owner) : TForm(owner, QStringLiteral("frmTecDataShowInline_Lng"))
{
    // With an owner the form becomes a plain child widget that can sit in a layout, not a window
    // of its own.
    if (owner) setWindowFlags(Qt::Widget);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);

    auto* ro = new QLabel(QStringLiteral("Technische Daten"), this);
    ro->setObjectName(QStringLiteral("panTopRO"));
    ro->setFixedHeight(23);
    ro->setAlignment(Qt::AlignCenter);
    ro->setFrameShape(QFrame::StyledPanel);
    panTopRO = ro;
    lay->addWidget(panTopRO);

    // The editing header. FollowReadOnly shows either this one or panTopRO, never both.
    panTopEd = new QWidget(this);
    panTopEd->setObjectName(QStringLiteral("panTopEd"));
    panTopEd->setFixedHeight(29);
    auto* top = new QHBoxLayout(panTopEd);
    top->setContentsMargins(2, 2, 2, 2);
    lbTecData = new QLabel(QStringLiteral("Technische Daten:"), panTopEd);
    lbTecData->setObjectName(QStringLiteral("lbTecData"));
    // A QLabel has no clicked signal, so the event filter turns a mouse release on it into
    // lbTecDataClick.
    lbTecData->installEventFilter(this);
    chkTecEdit = new QCheckBox(QStringLiteral("Ändern"), panTopEd);
    chkTecEdit->setObjectName(QStringLiteral("chkTecEdit"));
    spTecDataVorl = new QToolButton(panTopEd);
    spTecDataVorl->setObjectName(QStringLiteral("spTecDataVorl"));
    spTecDataVorl->setToolTip(QStringLiteral("Vorlagen"));
    spTecDataVorl->setText(QStringLiteral("▾"));
    spTecDataVorl->setFixedSize(21, 21);
    spTecDataVorl->setEnabled(false);
    top->addWidget(lbTecData);
    top->addWidget(chkTecEdit);
    top->addStretch(1);
    top->addWidget(spTecDataVorl);
    lay->addWidget(panTopEd);

    grid_ = new TTecDataGrid(this);
    veTecData = grid_;
    veTecData->setObjectName(QStringLiteral("veTecData"));
    veTecData->setHorizontalHeaderLabels({QString(), QString()});
    veTecData->verticalHeader()->hide();
    veTecData->verticalHeader()->setDefaultSectionSize(veTecData->fontMetrics().height() + 6);
    veTecData->horizontalHeader()->setStretchLastSection(true);
    veTecData->horizontalHeader()->setFixedHeight(veTecData->fontMetrics().height() + 4);
    veTecData->setColumnWidth(0, 110);
    veTecData->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be opened until chkTecEditChange sets other triggers.
    veTecData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    veTecData->setItemDelegate(new TTecNameDelegate(grid_, [this](int row) { return NameChoices(row); }, this));
    veTecData->installEventFilter(this);
    lay->addWidget(veTecData, 1);

    popTecV = new QMenu(this);
    popTecV->setObjectName(QStringLiteral("popTecV"));
    auto item = [this](const char* name, const QString& caption) {
        QAction* a = popTecV->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    // Template entries are inserted above this separator each time the menu is opened; the fixed
    // entries follow it.
    mnTecN = popTecV->addSeparator();
    mnTecN->setObjectName(QStringLiteral("mnTecN"));
    mnTecVKonfig = item("mnTecVKonfig", QStringLiteral("Vorlage Konfiguration"));
    mnTecVAdd = item("mnTecVAdd", QStringLiteral("Hinzufügen"));
    mnTecVUp = item("mnTecVUp", QStringLiteral("Hoch"));
    mnTecVDown = item("mnTecVDown", QStringLiteral("Runter"));
    // The distributor look-up comes with the online services.
    mnTecVWeb = item("mnTecVWeb", QStringLiteral("Webabfrage"));
    mnTecVWeb->setVisible(false);
    mnTecVWeb->setEnabled(false);
    mnTecDelete = item("mnTecDelete", QStringLiteral("Löschen"));

    // Qt does not support exceptions leaving a slot, so the handlers connected below run through
    // CallGuarded.
    auto guarded = [](auto fn) { return [fn] { CallGuarded(fn); }; };
    connect(chkTecEdit, &QCheckBox::toggled, this, guarded([this] { chkTecEditChange(); }));
    connect(spTecDataVorl, &QToolButton::clicked, this, guarded([this] { spTecDataVorlClick(); }));
    connect(popTecV, &QMenu::aboutToShow, this, guarded([this] { popTecVPopup(); }));
    connect(mnTecVKonfig, &QAction::triggered, this, guarded([this] {
                if (ShowTemplateDefinitions) ShowTemplateDefinitions(this);
            }));
    connect(mnTecVAdd, &QAction::triggered, this, guarded([this] { mnTecVAddClick(); }));
    // The row comes from the action's data, which popTecVPopup stores just before the menu
    // appears.
    connect(mnTecVUp, &QAction::triggered, this, guarded([this] { MoveRow(mnTecVUp->data().toInt(), -1); }));
    connect(mnTecVDown, &QAction::triggered, this, guarded([this] { MoveRow(mnTecVDown->data().toInt(), 1); }));
    connect(mnTecDelete, &QAction::triggered, this, guarded([this] { mnTecDeleteClick(); }));
    connect(mnTecVWeb, &QAction::triggered, this, guarded([this] { mnTecVWebClick(); }));
    // Changes made by code can raise this signal too, so both handlers return while loading_ is
    // set. Code that fills or rearranges the grid must set it first.
    connect(veTecData, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        CallGuarded([this, item] {
            CellEdited();
            WarnOfDuplicateName(item);
        });
    });
    // Writes the grid back when the focus leaves the frame as a whole; moving between widgets
    // inside it does not count. A null target, as when the application loses the focus, counts as
    // leaving.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && isAncestorOf(old) && !(now && isAncestorOf(now))) CallGuarded([this] { veTecDataExit(); });
    });
    FormCreated();
    // Replaces the name passed to TForm. AddTecDataShow appends its own suffix to this one.
    setObjectName(QStringLiteral("frmTecDataShowInline"));
}

TfrmTecDataShowInline::~TfrmTecDataShowInline()
{
    // An exception leaving a destructor would end the program, hence the guard around the file
    // access.
    CallGuarded([this] { SaveColumnWidth(); });
    // The callbacks of the source capture this frame, so it is cut off from the dataset before the
    // members go away.
    if (source_) source_->SetDataSet(nullptr);
}

// Creates a frame inside parent, which then owns it through Qt's parent-child rule, and gives
// parent a margin-free layout if it has none. The name tells several frames apart: "tcsiBVari"
// gives the object name "frmTecDataShowInline_tcsiBVari" and its own column width entry.
TfrmTecDataShowInline* TfrmTecDataShowInline::AddTecDataShow(QWidget* parent, const QString& name, bool readOnly)
{
    auto* f = new TfrmTecDataShowInline(parent);
    f->SetReadOnly(readOnly);
    if (!name.isEmpty()) f->setObjectName(f->objectName() + QLatin1Char('_') + name);
    f->ShowName = name;
    f->HostControl = parent;
    if (parent) {
        if (!parent->layout()) {
            auto* l = new QVBoxLayout(parent);
            l->setContentsMargins(0, 0, 0, 0);
        }
        parent->layout()->addWidget(f);
    }
    // ShowName must be set by now, because showEvent uses it to look up the stored column width.
    f->show();
    return f;
}

void TfrmTecDataShowInline::SetReadOnly(bool readOnly)
{
    ownerReadOnly_ = readOnly;
    FollowReadOnly();
}

// Combines the owner's wish with the state of the dataset and brings the headers in line. It runs
// on each data and state change, so a frame can switch either way while it is shown.
void TfrmTecDataShowInline::FollowReadOnly()
{
    // A bound frame is read-only with its dataset or field, as the data-aware controls are.
    const bool readOnly = ownerReadOnly_ || (TecDataSet && TecDataSet->Active() &&
                                             (!TecDataSet->CanModify() || (TecDataField && TecDataField->ReadOnly())));
    IsReadOnly = readOnly;
    // IsReadOnly is already set here, so the toggle returns early from chkTecEditChange and no
    // save question appears.
    if (readOnly && chkTecEdit->isChecked()) chkTecEdit->setChecked(false);
    spTecDataVorl->setEnabled(!readOnly);
    panTopEd->setVisible(!readOnly);
    panTopRO->setVisible(readOnly);
}

// Only the dataset and the field name are taken over; the field object itself is looked up again
// by ResolveFields. A null field unbinds the frame.
void TfrmTecDataShowInline::SetTecDataField(TField* field)
{
    SetTecDataField(field ? field->DataSet() : nullptr, field ? field->FieldName() : QString());
}

// Looks the fields up by name again, since a reopened dataset may have new field objects. Without
// an ID field the data field is dropped too, as the grid could not be matched to a record. While
// the dataset is closed the old pointers stay, and UpdateTecData relies on that to get past its
// field test and empty the grid.
void TfrmTecDataShowInline::ResolveFields()
{
    if (!TecDataSet || !TecDataSet->Active()) return;
    TecDataField = TecDataSet->FindField(fieldName_);
    TecDataIDField = TecDataSet->FindField(QStringLiteral("ID"));
    if (!TecDataIDField) TecDataField = nullptr;
}

void TfrmTecDataShowInline::SetTecDataField(TDataSet* dataset, const QString& fieldName)
{
    TecDataSet = dataset;
    fieldName_ = fieldName;
    TecDataField = nullptr;
    TecDataIDField = nullptr;
    ResolveFields();
    // Assigning a new source destroys the previous one together with its callbacks, so a frame
    // follows one dataset at a time.
    source_ = std::make_unique<TDataSource>(TecDataSet, objectName() + QStringLiteral("_ds"));
    // Gives 0 for a closed or empty dataset and when there is no ID field.
    auto id = [this] { return TecDataIDField && TecDataSet->Active() && !TecDataSet->IsEmpty() ? TecDataIDField->AsLargeInt() : 0; };
    // The loading_ test keeps the frame's own writes to the field from refilling the grid while
    // the user works in it.
    source_->OnDataChange = [this, id](TDataSource*, TField*) {
        ResolveFields();
        FollowReadOnly();
        if (!loading_) CallGuarded([&] { UpdateTecData(false, id()); });
    };
    // Closing the dataset empties the grid. A return to browse state, after a post or cancel, only
    // closes an open cell editor.
    source_->OnStateChange = [this](TDataSource* s) {
        ResolveFields();
        FollowReadOnly();
        if (s->State() == dsInactive) CallGuarded([this] { UpdateTecData(false, 0); });
        else if (s->State() == dsBrowse) grid_->EndEdit();
    };
    // Before every post: the grid goes into the field and its names into the known names.
    // An emptied grid has no names to add but is still written, as "{}".
    source_->OnUpdateData = [this](TDataSource*) {
        veTecDataExit();
        TecDataSaveParam();
    };
}

// Adds one row at the end. Own values are shown through TecDataShowValue, supplier values as they
// are, greyed and not editable. The roles are set before the items enter the grid, so no change
// signal comes from them.
void TfrmTecDataShowInline::AppendRow(const QString& name, const QString& value, bool supplier)
{
    const int r = veTecData->rowCount();
    veTecData->insertRow(r);
    auto* n = new QTableWidgetItem(name);
    auto* v = new QTableWidgetItem(supplier ? value : TecDataShowValue(name, value));
    v->setData(kStoredRole, value);
    // Taken from the cell, not computed again, because veTecDataExit compares against exactly this
    // text. If 4.70001 is shown as 4.7 and still reads 4.7 on saving, 4.70001 is written.
    v->setData(kShownRole, v->text());
    if (supplier) {
        for (QTableWidgetItem* i : {n, v}) {
            i->setFlags(i->flags() & ~Qt::ItemIsEditable);
            i->setData(kSupplierRole, true);
            i->setBackground(palette().button());
        }
    }
    veTecData->setItem(r, 0, n);
    veTecData->setItem(r, 1, v);
}

// Appends own rows first, then the supplier rows if wanted. With 3 attributes and 2 supplier
// entries SupplierRowStart becomes 3, and the supplier rows are 3 and 4. Callers empty the grid
// beforehand.
void TfrmTecDataShowInline::FillRows(const TTecData& data, bool withSupplier)
{
    for (const TTecDataAttr& a : data.Attributes) AppendRow(a.Name, a.Value, false);
    SupplierRowStart = veTecData->rowCount();
    if (withSupplier)
        for (const TTecDataArray& arr : data.Arrays)
            for (const TTecDataAttr& a : arr.Rows) AppendRow(a.Name, a.Value, true);
    // Long names widen the name column, up to three fifths of the grid.
    int widest = 0;
    for (int r = 0; r < veTecData->rowCount(); ++r)
        if (QTableWidgetItem* n = veTecData->item(r, 0)) widest = std::max(widest, veTecData->fontMetrics().horizontalAdvance(n->text()));
    // With a viewport of 300 and a widest name of 200 the wish is 212, capped at 180. The column
    // is only ever widened here, so a width set by the user is not reduced.
    const int want = std::min(widest + 12, veTecData->viewport()->width() * 3 / 5);
    if (want > veTecData->columnWidth(0)) veTecData->setColumnWidth(0, want);
}

// Loads the current record into the grid. Without force it also leaves edit mode, since the call
// comes from a data change; with force the check box stays as it is, which chkTecEditChange needs
// because it calls this right after the toggle.
void TfrmTecDataShowInline::UpdateTecData(bool force, qint64 id)
{
    RecordID = id;
    ResolveFields();
    if (!TecDataField) return;
    loading_ = true;
    // Resets loading_ on every way out, including the early returns and exceptions.
    struct Done {
        TfrmTecDataShowInline* f;
        ~Done() { f->loading_ = false; }
    } done{this};
    if (!TecDataSet->Active()) {
        // Without the blocker the toggle would run chkTecEditChange, which calls back into this
        // method.
        const QSignalBlocker b(chkTecEdit);
        chkTecEdit->setChecked(false);
        veTecData->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // -1 stands for "no record shown", whereas 0 is the tag of an empty dataset.
        gridTag_ = -1;
        grid_->EndEdit();
        veTecData->setRowCount(0);
        modified_ = false;
        return;
    }
    // Makes the comparison below fail, so the same record is read again even while it is being
    // edited.
    if (force) gridTag_ = -1;
    const qint64 current = TecDataSet->IsEmpty() ? 0 : TecDataIDField->AsLargeInt();
    if (current == gridTag_ && TecDataSet->State() != dsBrowse) return;  // edits in progress stay
    gridTag_ = current;
    if (!force) {
        const QSignalBlocker b(chkTecEdit);
        chkTecEdit->setChecked(false);
        veTecData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    grid_->EndEdit();
    veTecData->setEnabled(false);
    veTecData->setRowCount(0);
    SupplierRowStart = 0;
    const QString text = TecDataSet->IsEmpty() ? QString() : TecDataField->AsString();
    try {
        // Supplier rows are left out while editing; they are still kept on saving, because
        // veTecDataExit takes them from the field.
        FillRows(ParseTecData(text), !chkTecEdit->isChecked());
    } catch (const Exception& e) {
        veTecData->setRowCount(0);
        SupplierRowStart = 0;
        veTecData->setEnabled(true);
        modified_ = false;
        // Data changes arrive repeatedly for one record. The same unreadable text of the same
        // record is therefore reported once and not at each event.
        if (failedId_ == current && failedText_ == text) return;
        failedId_ = current;
        failedText_ = text;
        MessageDlg(e.Message(), mtError, mbOK);
        return;
    }
    modified_ = false;
    veTecData->setEnabled(true);
}

// Shows data without going through the bound field; null empties the grid. modified_ is cleared,
// so these rows are not taken for user changes.
void TfrmTecDataShowInline::SetTecDataJ(const TTecData* data)
{
    loading_ = true;
    grid_->EndEdit();
    veTecData->setRowCount(0);
    SupplierRowStart = 0;
    if (data) {
        // A check box hidden by read-only mode does not count, so supplier rows are shown there.
        const bool hideSupplier = chkTecEdit->isChecked() && chkTecEdit->isVisible();
        FillRows(*data, !hideSupplier);
    }
    veTecData->clearSelection();
    modified_ = false;
    loading_ = false;
}

void TfrmTecDataShowInline::SetTecDataS(const QString& text)
{
    if (text.isEmpty()) {
        SetTecDataJ(nullptr);
        return;
    }
    // Parsed before the grid is touched: if the text is unreadable, the exception leaves the old
    // rows in place.
    const TTecData d = ParseTecData(text);
    SetTecDataJ(&d);
}

// Reads a variant's data by ID, without a bound dataset. A repeated ID returns at once and spares
// the query; an ID without a row empties the grid.
void TfrmTecDataShowInline::SetTecDataI(qint64 variantId)
{
    if (variantId == LastVariantID) return;
    LastVariantID = variantId;
    auto q = CreateROQuery();
    q->SQL.SetText(QStringLiteral("SELECT ID, TecData FROM bauteilvariante WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(variantId);
    q->Open();
    if (q->IsEmpty()) SetTecDataJ(nullptr);
    else SetTecDataS(q->FieldByName(QStringLiteral("TecData"))->AsString());
    q->Close();
}

// Flattens the grid to two texts per row, with an empty string for a missing cell.
// chkTecEditChange compares two such lists to see whether anything was typed, added or moved.
QStringList TfrmTecDataShowInline::GridTexts() const
{
    QStringList out;
    for (int r = 0; r < veTecData->rowCount(); ++r)
        for (int c = 0; c < 2; ++c) out << (veTecData->item(r, c) ? veTecData->item(r, c)->text() : QString());
    return out;
}

// Runs when edit mode is switched on or off. Switching off with changed texts asks first, then the
// grid is refilled so that supplier rows disappear or return, and the edit triggers follow the
// box.
void TfrmTecDataShowInline::chkTecEditChange()
{
    if (IsReadOnly) return;
    // Text still in an open editor must reach its cell before the texts are compared.
    grid_->EndEdit();
    if (!chkTecEdit->isChecked() && GridTexts() != editStartTexts_) {
        // Typed rows are not thrown away unasked: as on closing, save, drop or go on editing.
        const TModalResult answer =
            MessageDlg(QStringLiteral("Vanto"),
                       QStringLiteral("Die technischen Daten wurden geändert.\nSollen die Änderungen gespeichert werden?"),
                       mtConfirmation, mbYesNoCancel);
        if (answer == mrYes && TecDataSet && TecDataSet->IsEditing()) {
            TecDataSet->Post();  // the post writes the grid into the field
        } else if (answer == mrNo && TecDataSet && TecDataSet->IsEditing()) {
            TecDataSet->Cancel();
        } else if (answer != mrYes && answer != mrNo) {
            // Stay in edit mode: the box is ticked again silently, because a toggle signal would
            // refill the grid and lose the typed rows.
            const QSignalBlocker b(chkTecEdit);
            chkTecEdit->setChecked(true);
            return;
        }
    }
    UpdateTecData(true, RecordID);
    // Taken after the refill, so later comparisons are against what the record held when editing
    // began.
    editStartTexts_ = GridTexts();
    if (chkTecEdit->isChecked()) {
        modified_ = true;
        veTecData->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    } else {
        veTecData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
}

void TfrmTecDataShowInline::lbTecDataClick()
{
    if (IsReadOnly) chkTecEdit->setChecked(false);
    else chkTecEdit->setChecked(!chkTecEdit->isChecked());
}

// Puts the record into edit state, or appends one if the dataset is empty and allowAppend is set.
// loading_ keeps the resulting data change from refilling the grid. It is false on return, so
// callers that need it must set it after this call, not before.
void TfrmTecDataShowInline::PutIntoEdit(bool allowAppend)
{
    if (!TecDataSet || TecDataSet->IsEditing()) return;
    loading_ = true;
    struct Done {
        TfrmTecDataShowInline* f;
        ~Done() { f->loading_ = false; }
    } done{this};
    if (allowAppend && TecDataSet->IsEmpty()) TecDataSet->Append();
    else if (!TecDataSet->IsEmpty()) TecDataSet->Edit();
}

// The first typed change puts the record into edit state. Without that veTecDataExit would write
// nothing.
void TfrmTecDataShowInline::CellEdited()
{
    if (loading_ || IsReadOnly) return;
    modified_ = true;
    if (!AppContext().ReadOnlyMode) PutIntoEdit(false);
}

void TfrmTecDataShowInline::WarnOfDuplicateName(QTableWidgetItem* item)
{
    // One name holds one value: a second row of a name would replace the first when saved.
    if (loading_ || IsReadOnly || !item || item->column() != 0 || item->data(kSupplierRole).toBool()) return;
    // Both names pass through TecDataName, so spellings it treats as equal are found too.
    const QString name = TecDataName(item->text());
    if (name.isEmpty()) return;
    for (int r = 0; r < veTecData->rowCount(); ++r) {
        const QTableWidgetItem* other = veTecData->item(r, 0);
        if (r == item->row() || !other || other->data(kSupplierRole).toBool() || TecDataName(other->text()) != name) continue;
        MessageDlg(QStringLiteral("Der Name \"%1\" steht schon in Zeile %2 der technischen Daten. Beim Speichern gilt nur "
                                  "der Wert der letzten Zeile mit diesem Namen.")
                       .arg(name)
                       .arg(r + 1),
                   mtWarning, mbOK);
        return;
    }
}

// The delegate's source of names, using the application's connection, or the default one if none
// is set.
QStringList TfrmTecDataShowInline::NameChoices(int row) const
{
    return TecNameChoices(ReadTecDataDefs(AppContext().DB ? AppContext().DB : DefaultConnection()), veTecData, row);
}

// Writes the grid into the bound field, but does not post. It does so only if the grid was
// changed, still shows the current record, and the record is in edit state.
void TfrmTecDataShowInline::veTecDataExit()
{
    if (IsReadOnly) return;
    // Must come before the tests below: ending the editor can change a cell, and that sets
    // modified_ and the edit state through CellEdited.
    grid_->EndEdit();
    ResolveFields();
    if (!modified_ || !TecDataIDField || !TecDataSet->Active()) return;
    const qint64 current = TecDataSet->IsEmpty() ? 0 : TecDataIDField->AsLargeInt();
    if (current != gridTag_) return;  // the grid shows another record than the one bound
    // Edit mode alone changes nothing: a record still in browse state is left alone.
    if (!TecDataSet->IsEditing()) return;
    // The stored text is parsed again for its supplier data, which the grid does not show in edit
    // mode.
    const TTecData old = ParseTecData(TecDataField->AsString());
    QVector<TTecDataAttr> rows;
    for (int r = 0; r < veTecData->rowCount(); ++r) {
        QTableWidgetItem* n = veTecData->item(r, 0);
        QTableWidgetItem* v = veTecData->item(r, 1);
        // Rows without a name are dropped, so a row that was added but never filled in leaves no
        // trace.
        if (!n || n->data(kSupplierRole).toBool() || n->text().isEmpty()) continue;
        QString value;
        if (v) {
            // A value shown rounded keeps its stored digits unless it was retyped.
            if (v->data(kShownRole).isValid() && v->text() == v->data(kShownRole).toString())
                value = v->data(kStoredRole).toString();
            else
                value = TecDataStoreValue(v->text());
        }
        rows.append({n->text(), value});
    }
    const QString text = WriteTecData(rows, old.Arrays.isEmpty() ? nullptr : &old.Arrays.first());
    // An equal text is not assigned, so the field is not touched without need.
    if (text != TecDataField->AsString()) {
        loading_ = true;
        TecDataField->SetAsString(text);
        loading_ = false;
    }
}

// Adds the names in the grid to the known field names. Supplier rows and blank names are left out.
void TfrmTecDataShowInline::TecDataSaveParam()
{
    if (!modified_ || veTecData->rowCount() == 0) return;
    veTecDataExit();
    QStringList names;
    for (int r = 0; r < veTecData->rowCount(); ++r)
        if (QTableWidgetItem* n = veTecData->item(r, 0); n && !n->data(kSupplierRole).toBool() && !n->text().trimmed().isEmpty())
            names << n->text();
    // Uses the connection of the record's own query where there is one, so the names go to the
    // same database as the record.
    auto* q = dynamic_cast<TZAbstractQuery*>(TecDataSet);
    AddTecDataDefs(q && q->Connection ? q->Connection : DefaultConnection(), names);
}

// Only ends an open cell edit; the selected cell is not changed here.
void TfrmTecDataShowInline::ClearSelection()
{
    if (chkTecEdit->isChecked()) grid_->EndEdit();
}

int TfrmTecDataShowInline::SelectedDataRow() const { return grid_->SelectedRow(); }

// Swaps a row with its neighbour inside the own rows. With SupplierRowStart 3, row 2 cannot go
// down because the target 3 is a supplier row. A row of -1, meaning no selection, is refused.
void TfrmTecDataShowInline::MoveRow(int row, int delta)
{
    const int to = row + delta;
    if (row < 0 || to < 0 || row >= SupplierRowStart || to >= SupplierRowStart || veTecData->rowCount() < 2) return;
    loading_ = true;
    grid_->SwapRows(row, to);
    loading_ = false;
    // CellEdited is muted during the swap, so its work is done by hand here.
    modified_ = true;
    if (!AppContext().ReadOnlyMode) PutIntoEdit(false);
}

void TfrmTecDataShowInline::mnTecVAddClick()
{
    loading_ = true;
    const int r = veTecData->rowCount();
    // The new row goes after the last own row and before the supplier rows: with SupplierRowStart
    // 3 it becomes row 3 and the start moves to 4. The record is not put into edit state yet; the
    // first typed text does that.
    veTecData->insertRow(SupplierRowStart);
    // The new cells carry no stored or shown value, so on saving their text goes through
    // TecDataStoreValue.
    veTecData->setItem(SupplierRowStart, 0, new QTableWidgetItem());
    veTecData->setItem(SupplierRowStart, 1, new QTableWidgetItem());
    ++SupplierRowStart;
    loading_ = false;
    Q_UNUSED(r);
    veTecData->setCurrentCell(SupplierRowStart - 1, 0);
    veTecData->setFocus();  // the user types the new name at once, also after the menu
}

// Clears the whole field, not just the selected row. Supplier data goes with it, since
// veTecDataExit would take it from the field. Nothing is posted here, so cancelling the record
// brings the data back.
void TfrmTecDataShowInline::mnTecDeleteClick()
{
    if (!TecDataField || TecDataField->IsNull() || AppContext().ReadOnlyMode) return;
    PutIntoEdit(false);
    loading_ = true;
    TecDataField->Clear();
    grid_->EndEdit();
    veTecData->setRowCount(0);
    SupplierRowStart = 0;
    loading_ = false;
    modified_ = true;
}

// Sets up the editing entries just before the menu shows. With three own rows, row 0 can only go
// down, row 2 only up and row 1 both ways. The row is stored in the actions for their handlers.
void TfrmTecDataShowInline::popTecVPopup()
{
    const bool edit = chkTecEdit->isChecked();
    mnTecVAdd->setVisible(edit);
    mnTecVDown->setVisible(edit);
    mnTecVUp->setVisible(edit);
    mnTecDelete->setVisible(edit && TecDataField && !TecDataField->IsNull());
    if (edit) {
        const int row = SelectedDataRow();
        mnTecVDown->setEnabled(row >= 0 && veTecData->rowCount() > 1 && row < SupplierRowStart - 1);
        mnTecVUp->setEnabled(row >= 1 && veTecData->rowCount() > 1 && row < SupplierRowStart);
        mnTecVDown->setData(row);
        mnTecVUp->setData(row);
    }
}

void TfrmTecDataShowInline::mnTecVWebClick()
{
    TRACE(QStringLiteral("TfrmTecDataShowInline.mnTecVWebClick"));
    const qint64 row = mnTecVWeb->data().toLongLong();
    if (row == 0 || !WebLookup || !TecDataField || !TecDataSet || TecDataSet->IsEmpty()) return;
    // The look-up is given only IDs, so pending edits are posted before it starts.
    if (TecDataSet->IsEditing()) TecDataSet->Post();
    if (!WebLookup(window(), RecordID, row)) return;
    const qint64 id = TecDataSet->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // Refresh may move the cursor, so the record is located again by its ID; bound controls are
    // not told of the steps in between.
    TecDataSet->DisableControls();
    TecDataSet->Refresh();
    TecDataSet->Locate(QStringLiteral("ID"), id);
    TecDataSet->EnableControls();
    // Forced, because the ID is unchanged although the data may be new.
    UpdateTecData(true, RecordID);
}

// Rebuilds the template entries from the database at each opening, so templates changed in the
// dialog appear without a restart.
void TfrmTecDataShowInline::spTecDataVorlClick()
{
    mnTecVKonfig->setEnabled(!AppContext().ReadOnlyMode && ShowTemplateDefinitions);
    // Template entries are recognised by their property. The loop runs over a copy of the action
    // list, so removing entries in it is allowed.
    for (QAction* a : popTecV->actions())
        if (a->property("TecTemplate").isValid()) {
            popTecV->removeAction(a);
            a->deleteLater();
        }
    auto q = CreateROQuery();
    q->SQL.SetText(QStringLiteral("SELECT ID, ValInt, ValText FROM param WHERE ParNr=27 ORDER BY ValInt, ValText"));
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) {
        const qint64 id = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        auto* a = new QAction(q->FieldByName(QStringLiteral("ValText"))->AsString(), popTecV);
        a->setProperty("TecTemplate", id);
        connect(a, &QAction::triggered, this, [this, id] { CallGuarded([this, id] { mnTecVorlageClick(id); }); });
        popTecV->insertAction(popTecV->actions().value(0), a);
    }
    q->Close();
    // The distributor look-up: only the variants' frame, only with an offer of the configured supplier.
    const bool web = WebLookup && WebLookupRow && ShowName == QLatin1String("tcsiBVari");
    mnTecVWeb->setVisible(web);
    // The hook is asked only for a saved record of an open dataset. 0 means there is no offer,
    // which greys the entry.
    const qint64 webRow = web && TecDataSet && TecDataSet->Active() && RecordID > 0 ? WebLookupRow(RecordID) : 0;
    mnTecVWeb->setData(webRow);
    mnTecVWeb->setEnabled(webRow != 0);
    // Aligns the right edges of menu and button: with the button ending at x 500 and a menu 180
    // wide, the menu starts at 320.
    popTecV->popup(spTecDataVorl->mapToGlobal(QPoint(spTecDataVorl->width(), spTecDataVorl->height())) -
                   QPoint(popTecV->sizeHint().width(), 0));
}

// Merges a template into the field of the current record and opens the grid for editing. The
// record is not posted.
void TfrmTecDataShowInline::mnTecVorlageClick(qint64 templateId)
{
    if (!TecDataSet || !TecDataSet->Active() || TecDataSet->IsEmpty() || AppContext().ReadOnlyMode) return;
    TRACE(QStringLiteral("TfrmTecDataShowInline.mnTecVorlageClick(%1)").arg(templateId));
    auto q = CreateROQuery();
    q->SQL.SetText(QStringLiteral("SELECT ID, ValMemo FROM param WHERE ParNr=27 AND ID= :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(templateId);
    q->Open();
    if (q->IsEmpty()) return;
    const QString templ = q->FieldByName(QStringLiteral("ValMemo"))->AsString();
    q->Close();
    const QString before = TecDataField->AsString();
    const QString merged = MergeTecDataTemplate(templ, before);
    // A template that adds nothing leaves the record out of edit state.
    if (merged == before) return;
    PutIntoEdit(false);
    loading_ = true;
    TecDataField->SetAsString(merged);
    loading_ = false;
    // Without force the call would return early, since the record is the same and is now being
    // edited.
    UpdateTecData(true, RecordID);
    // A box that is already ticked sends no toggle signal, so the handler is called directly to
    // take a new snapshot of the texts. Otherwise ticking it has the same effect.
    if (chkTecEdit->isChecked()) chkTecEditChange();
    else chkTecEdit->setChecked(true);
}

// The key of the layout file, which names the main window's form as stored files have it.
QString TfrmTecDataShowInline::WidthKey() const
{
    // For the name "tcsiBVari" the key is "frmMain.veTecData_tcsiBVari.DefaultColWidth".
    return QStringLiteral("frmMain.veTecData_") + ShowName + QStringLiteral(".DefaultColWidth");
}

void TfrmTecDataShowInline::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // The path is kept because SaveColumnWidth runs from the destructor and uses this copy.
    if (!GridContext().TableFile.isEmpty()) layoutFile_ = GridContext().TableFile;
    const QString file = layoutFile_;
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    TStringList list;
    LoadStringsUTF8(list, file);
    storedWidth_ = list.Values(WidthKey()).toInt();
    // A missing entry reads as 0 and so changes nothing; a stored width only widens the column.
    if (storedWidth_ > veTecData->columnWidth(0)) veTecData->setColumnWidth(0, storedWidth_);
}

void TfrmTecDataShowInline::SaveColumnWidth()
{
    const QString file = layoutFile_;
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    int w = veTecData->columnWidth(0);
    const int screen = ScreenPixelsPerInch();
    if (screen > 0 && screen != DesignPixelsPerInch) w = w * DesignPixelsPerInch / screen;
    // The file is read again right before writing, so that only this one entry is replaced and the
    // others keep their current values. An unchanged width is not written.
    TStringList list;
    LoadStringsUTF8(list, file);
    if (list.Values(WidthKey()) == QString::number(w)) return;
    list.SetValues(WidthKey(), QString::number(w));
    SaveStringsUTF8(list, file);
}

// Handles clicks on the label, quote keys in the name editor, and the grid's own keys. Returning
// true stops the event, so the grid's default key handling does not run as well.
bool TfrmTecDataShowInline::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lbTecData && e->type() == QEvent::MouseButtonRelease) {
        CallGuarded([this] { lbTecDataClick(); });
        return true;
    }
    if (e->type() != QEvent::KeyPress) return TForm::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (watched != veTecData) {
        // Name editor: quote characters never reach a name.
        if (IsQuoteKey(k->text())) return true;
        return TForm::eventFilter(watched, e);
    }
    if (IsReadOnly) return TForm::eventFilter(watched, e);
    const bool ctrlOnly = k->modifiers() == Qt::ControlModifier;
    // Ctrl must be the only modifier. Without a selection the row is -1, which MoveRow refuses;
    // the key is consumed all the same.
    if (chkTecEdit->isChecked() && ctrlOnly && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
        const int row = SelectedDataRow();
        CallGuarded([&] { MoveRow(row, k->key() == Qt::Key_Up ? -1 : 1); });
        return true;
    }
    // Enter walks from name to value and on to the next row's name. After the last value it adds a
    // row in edit mode, otherwise it returns to the first cell. While a cell editor is open, the
    // key is left to it.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !grid_->Editing()) {
        const int row = qMax(0, veTecData->currentRow());
        if (veTecData->currentColumn() <= 0) {
            veTecData->setCurrentCell(row, 1);
        } else if (row >= veTecData->rowCount() - 1) {
            if (chkTecEdit->isChecked()) {
                mnTecVAddClick();
            } else if (veTecData->rowCount() > 0) {
                veTecData->setCurrentCell(0, 0);
            }
        } else {
            veTecData->setCurrentCell(row + 1, 0);
        }
        return true;
    }
    return TForm::eventFilter(watched, e);
}
