// The in-grid editors of the stock rows (grdBKiste): the coded columns get the
// drop-downs of the detail panel, so a value chosen in the grid is written by
// the same rule as one chosen beside it.
#include "stock/PartStockPage.h"

#include "common/CalcEdit.h"
#include "common/GridEditors.h"
#include "common/LangConst.h"
#include "common/QxUtilK.h"
#include "common/SharedHandlers.h"
#include "db/AppContext.h"
#include "db/RecordToolbar.h"
#include "extras/fCalculator.h"
#include "parts/uBauteil.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// The comparison ignores case, and a hit on one name is enough, so one logical column can be
// listed under both its key field and its text field, as with Kiste_ID and Kiste.
bool IsColumn(const TField* f, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (f->FieldName().compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Writes a field that is kept read-only against typing: the flag is lifted for the one SetValue,
// then set back to what it was, so a field that was writable before stays writable.
void EditorSetRO(TField* f, const QVariant& v)
{
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(v);
    f->SetReadOnly(ro);
}

// The item whose object is the ID, the empty first item when none.
void SelectById(QComboBox* c, qint64 id)
{
    // findData gives -1 for an ID that is not in the list, and an ID of 0 or less is not searched
    // at all. Both cases end at item 0, so the editor never opens without a selection.
    const int i = id > 0 ? c->findData(id) : -1;
    c->setCurrentIndex(i >= 0 ? i : 0);
}

}  // namespace

void TPartStockPage::SetupGridEditors()
{
    if (!grdBKiste) return;
    // The editor comes in by reference: grdBKisteSelectEditor puts its own widget there, and where
    // it returns early the grid's value is left as it was.
    grdBKiste->OnSelectEditor = [this](TDBGrid*, int, TField* f, QWidget*& editor) { grdBKisteSelectEditor(f, editor); };
    // The copies in the grid take these events with them.
    TComboEvents keys;
    // The handler must be on cboKiste and cboLagerNr before a cell is opened, because the grid's
    // editors are copied from these two.
    keys.OnKeyDown = [this](QComboBox*, int key, Qt::KeyboardModifiers mods) { return cboBKisteKeyDown(key, mods); };
    SetComboEvents(cboKiste, keys);
    SetComboEvents(cboLagerNr, keys);
    if (spBauteilKisteCalc)
        connect(spBauteilKisteCalc, &QToolButton::clicked, this, [this] { CallGuarded([this] { spBauteilKisteCalcClick(); }); });
}

void TPartStockPage::grdBKisteSelectEditor(TField* field, QWidget*& editor)
{
    if (ReadOnlyMode() || !field) return;
    // The shared rule is asked first. If it returns true, the column is settled and none of the
    // branches below may replace the editor.
    if (grdSelectEditor(grdBKiste, field, editor)) return;
    TDataSet* k = qBKiste.get();
    // A row of a related variant is shown, not edited here.
    if (!k->Active() || k->ReadOnly()) return;
    const QRect cell = grdBKiste->visualRect(grdBKiste->currentIndex());
    // A plain drop-down shared by every grid: the last page's handlers go first.
    auto shared = [&](QComboBox* templ, void (TPartStockPage::*change)(QComboBox*)) -> QComboBox* {
        // GetGridComboBox hands out a widget that other grids use too, so it is filled from the
        // template and placed on the cell again at each opening. A failed copy returns null, and
        // the branches then leave the editor alone.
        QComboBox* c = GetGridComboBox();
        if (!CopyObject(templ, c, cell)) return nullptr;
        // A null receiver removes the connections of all receivers. Without this, handlers from
        // earlier openings would still run and one choice would be written several times or to
        // another page.
        QObject::disconnect(c, &QComboBox::activated, nullptr, nullptr);
        connect(c, &QComboBox::activated, this, [this, c, change] { CallGuarded([&] { (this->*change)(c); }); });
        return c;
    };
    if (IsColumn(field, {"Kiste_ID", "Kiste"})) {
        // The list has to be filled before the copy is taken, otherwise SelectById would not find
        // the row's box and would show the empty item.
        EnsureBoxList();
        if (QComboBox* c = shared(cboKiste, &TPartStockPage::cboKisteChange)) {
            SelectById(c, k->FieldByName(QStringLiteral("Kiste_ID"))->AsLargeInt());
            editor = c;
        }
    } else if (IsColumn(field, {"BWare"})) {
        // This drop-down belongs to the grid and has a fixed list, so it is built at the first use
        // and kept. Its signal is therefore connected once here, unlike the shared one, which is
        // reconnected at each opening.
        if (!bwareEditor_) {
            bwareEditor_ = new QComboBox(grdBKiste);
            bwareEditor_->setObjectName(QStringLiteral("GridBKisteBWare"));
            bwareEditor_->addItems(LangItems(LangConstText(67)));
            bwareEditor_->hide();
            connect(bwareEditor_, &QComboBox::activated, this,
                    [this] { CallGuarded([this] { cboBKisteBWareChange(bwareEditor_); }); });
        }
        // Null and a value outside the list both show item 0. With three items, 2 selects the last
        // one while 3 falls back to 0.
        const int v = field->IsNull() ? 0 : field->AsInteger();
        bwareEditor_->setCurrentIndex(v >= 0 && v < bwareEditor_->count() ? v : 0);
        bwareEditor_->setGeometry(cell);
        editor = bwareEditor_;
    } else if (IsColumn(field, {"Einzel"})) {
        SetJaNeinEditor([this](QComboBox* c) { CallGuarded([&] { qBKisteEinzelEdit(c); }); }, field, editor);
        if (editor) editor->setGeometry(cell);
    } else if (IsColumn(field, {"LagerNr"})) {
        TDBComboBox* c = GetGridDBComboBox();
        if (!CopyObject(cboLagerNr, c, cell)) return;
        // The data-aware copy writes the field itself; the place follows the chosen number.
        QObject::disconnect(c, &QComboBox::activated, this, nullptr);
        connect(c, &QComboBox::activated, this, [this, c] { CallGuarded([&] { cboLagerNrCloseUp(c); }); });
        editor = c;
    } else if (IsColumn(field, {"Projekt_ID", "Projekt"})) {
        // The same combo supplies the cell texts in qProjekt_IDGetText, so the drop-down offers
        // the names that the column shows.
        QComboBox* projects = ProjectCombo();
        if (QComboBox* c = shared(projects, &TPartStockPage::cboBKisteProjektChange)) {
            SelectById(c, k->FieldByName(QStringLiteral("Projekt_ID"))->AsLargeInt());
            editor = c;
        }
    }
}

// Brings the dataset into an editing state before a field is written; the change handlers call it
// first. An empty set gets a new row, an existing row goes into edit, and a row already being
// edited is left as it is.
void TPartStockPage::EditStockRow()
{
    TDataSet* k = qBKiste.get();
    if (k->IsEmpty() && !k->IsEditing()) {
        RecordToolbar().spNewClick(grdBKiste);  // the page's New button, with its rules
        // The New button may end without a row in edit; the plain Append then makes sure that the
        // caller has one to write to.
        if (!k->IsEditing()) k->Append();
    } else if (!k->IsEditing()) {
        k->Edit();
    }
}

void TPartStockPage::cboKisteChange(QComboBox* sender)
{
    TDataSet* k = qBKiste.get();
    if (!sender || !k->Active() || ReadOnlyMode() || k->ReadOnly()) return;
    // An item without data reads as 0, which stands for "no box" and is stored as null further
    // down.
    const qint64 id = std::max<qint64>(0, sender->currentData().toLongLong());
    TField* box = k->FieldByName(QStringLiteral("Kiste_ID"));
    // Choosing the box already set must not put the row into edit. On an empty set the field reads
    // 0 as well, so the test is skipped there and even the empty item starts a new row.
    if (!(k->IsEmpty() && !k->IsEditing()) && box->AsLargeInt() == id) return;
    EditStockRow();
    EditorSetRO(box, id > 0 ? QVariant(id) : QVariant());
    // Number and name are written together, so the row does not show the old box's name beside the
    // new ID.
    EditorSetRO(k->FieldByName(QStringLiteral("Kiste")), id > 0 ? QVariant(sender->currentText()) : QVariant());
}

void TPartStockPage::qBKisteEinzelEdit(QComboBox* sender)
{
    TDataSet* k = qBKiste.get();
    if (!k->Active() || ReadOnlyMode() || k->ReadOnly()) return;
    EditStockRow();
    // The item's position is the stored value. No selection (-1) is raised to 0, so this field
    // gets a number and not null.
    if (sender) k->FieldByName(QStringLiteral("Einzel"))->SetAsInteger(std::max(0, sender->currentIndex()));
}

void TPartStockPage::cboBKisteBWareChange(QComboBox* sender)
{
    TDataSet* k = qBKiste.get();
    if (!sender || !k->Active() || ReadOnlyMode() || k->ReadOnly()) return;
    EditStockRow();
    const int i = sender->currentIndex();
    // Item 0 is stored as null and a later item as its position, the reverse of what
    // grdBKisteSelectEditor does when it opens the cell: null shows item 0, and choosing item 2
    // stores 2.
    k->FieldByName(QStringLiteral("BWare"))->SetValue(i > 0 ? QVariant(i) : QVariant());
}

void TPartStockPage::cboBKisteProjektChange(QComboBox* sender)
{
    TDataSet* k = qBKiste.get();
    if (!sender || !k->Active() || ReadOnlyMode() || k->ReadOnly()) return;
    const qint64 id = std::max<qint64>(0, sender->currentIndex() >= 0 ? sender->currentData().toLongLong() : 0);
    TField* f = k->FieldByName(QStringLiteral("Projekt_ID"));
    // Same rule as for the box: an unchanged project leaves the row alone, except on an empty set,
    // where the choice starts a new row.
    if (f->AsLargeInt() == id && !(k->IsEmpty() && !k->IsEditing())) return;
    EditStockRow();
    f->SetValue(id > 0 ? QVariant(id) : QVariant());
}

// True for a bare arrow key while the row is only being browsed. Once it is in edit or insert the
// result is false, as it is for combinations such as Alt+Down.
bool TPartStockPage::cboBKisteKeyDown(int key, Qt::KeyboardModifiers modifiers) const
{
    // Qt numbers Left, Up, Right and Down in one run, so the range covers exactly these four.
    const bool arrow = key >= Qt::Key_Left && key <= Qt::Key_Down;
    // The keypad flag is ignored because it can accompany arrow keys without the user holding a
    // modifier.
    const bool plain = (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
    return arrow && plain && qBKiste->State() == dsBrowse;
}

void TPartStockPage::spBauteilKisteCalcClick()
{
    TDataSet* k = qBKiste.get();
    if (!k->Active()) return;
    // The result stays in the calculator: the quantity is changed by a booking, not here.
    TfrmCalculator dlg(spBauteilKisteCalc ? spBauteilKisteCalc->window() : nullptr);
    // An empty set still has a row to read while a new one is being entered. With neither, the
    // calculator starts at 0.
    dlg.SetConfirmValue(!k->IsEmpty() || k->IsEditing() ? k->FieldByName(QStringLiteral("Menge"))->AsFloat() : 0);
    dlg.ShowModal();
}

void TPartStockPage::qBKisteKiste_IDGetText(TField* field, QString& text, bool)
{
    text.clear();
    const qint64 id = field->IsNull() ? 0 : field->AsLargeInt();
    if (id == 0 || !cboKiste) return;
    EnsureBoxList();
    const int i = cboKiste->findData(id);
    // Item 0 is the empty entry and -1 means not found; in both cases the text stays empty.
    if (i > 0) text = cboKiste->itemText(i);
}

// Supplies the project list for the cell editor and for the cell texts. The orders combo is
// searched for until it is found and then remembered, so a page that asked too early still changes
// over to it later.
QComboBox* TPartStockPage::ProjectCombo()
{
    // The orders tab's project choice, which its page keeps filled; without it a hidden one of our own.
    if (!ordersProjects_ && inMain_ && AppContext().MainWindow)
        ordersProjects_ = AppContext().MainWindow->findChild<QComboBox*>(QStringLiteral("cboBestellProjekt"));
    QComboBox* c = ordersProjects_;
    if (!c) {
        if (!ownProjects_) {
            ownProjects_ = new QComboBox(grdBKiste ? static_cast<QWidget*>(grdBKiste) : nullptr);
            ownProjects_->setObjectName(QStringLiteral("cboBKisteProjekt"));
            ownProjects_->hide();
        }
        c = ownProjects_;
    }
    // Filled only while it is empty, so a list that the orders page has already loaded is not read
    // again.
    if (c->count() == 0) Fillcbo(QStringLiteral("projekt"), c, QStringLiteral("ID_ID_Version IS NULL"));
    return c;
}

void TPartStockPage::qProjekt_IDGetText(TField* field, QString& text, bool)
{
    // The text is cleared first, so a null field or a project missing from the list shows an empty
    // cell and not the bare ID.
    text.clear();
    if (field->IsNull()) return;
    QComboBox* c = ProjectCombo();
    const int i = c->findData(field->AsLargeInt());
    if (i >= 0) text = c->itemText(i);
}
