/*
 * Lends grids their in-place editors. A select-editor function receives the field of a cell, loads
 * a shared widget with its value, lays it over the cell and returns it through the editor
 * parameter. List editors carry their field as a property; the change handlers read it back with
 * EditorField, put the dataset into edit state and write the choice. Copied combo boxes get their
 * events from a holder object that lives as a child of the combo. Because widgets are reused from
 * cell to cell, each hand-out has to replace the field and the handlers of the last one.
 */
#include "common/GridEditors.h"
#include "platform/forms/Application.h"

#include "common/GridContext.h"
#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "platform/core/StringList.h"
#include "platform/db/DataSet.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>

namespace {
QWidget* Owner() { return GridContext().MainWindow; }

// QPointer turns null when the widget is destroyed, for example along with its parent window, so
// the next request builds a new editor instead of using a dead one.
QPointer<QLineEdit> gridEdit;
QPointer<QComboBox> gridCombo;
QPointer<TDBComboBox> gridDBCombo;
QPointer<QComboBox> jaNein;
QPointer<QComboBox> boxList;

// Creates the widget on first use, hidden and owned by the main window, and returns the same one
// from then on. Callers share it, so text, items or handlers left by the last user are still
// there.
template <typename T>
T* Ensure(QPointer<T>& p, const char* name)
{
    if (!p) {
        p = new T(Owner());
        p->setObjectName(QLatin1String(name));
        p->hide();
    }
    return p;
}

// GridFocusRect must already hold the focused cell when an editor is requested; the rectangle is
// read once here and not followed later.
void Place(QWidget* w) { w->setGeometry(GridContext().GridFocusRect); }

// The property holds a bare pointer and does not own or track the field, so it has to be set again
// whenever the editor goes to another cell.
void SetField(QComboBox* c, TField* f) { c->setProperty("GridField", QVariant::fromValue(static_cast<void*>(f))); }

// Drops every connection to activated before adding the new one; without that, a reused editor
// would run one more handler per hand-out. Qt emits activated only for a choice by the user, so
// setting the index from code does not write to the field. An empty onChange leaves the editor
// without a handler.
void Reconnect(QComboBox* c, const TComboChange& onChange)
{
    QObject::disconnect(c, &QComboBox::activated, nullptr, nullptr);
    if (onChange) QObject::connect(c, &QComboBox::activated, c, [c, onChange] { onChange(c); });
}

// Field names are compared without regard to case, unlike the grid names in this code, which must
// match exactly.
bool NameIn(const TField* f, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (f->FieldName().compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}
}  // namespace

QLineEdit* GetGridEdit(const QString& text, bool readOnly)
{
    QLineEdit* e = Ensure(gridEdit, "GridEdit");
    e->setReadOnly(readOnly);
    e->setText(text);
    return e;
}

QComboBox* GetGridComboBox() { return Ensure(gridCombo, "GridComboBox"); }
TDBComboBox* GetGridDBComboBox() { return Ensure(gridDBCombo, "GridDBComboBox"); }

TField* EditorField(QComboBox* editor)
{
    return editor ? static_cast<TField*>(editor->property("GridField").value<void*>()) : nullptr;
}

namespace {
// Holds a combo box's events and turns its signals and key and list events into them.
class TComboEventHolder : public QObject {
public:
    explicit TComboEventHolder(QComboBox* combo) : QObject(combo), combo_(combo)
    {
        // Holder() finds the object by exactly this name. If the two strings differed,
        // SetComboEvents would add another holder on each call.
        setObjectName(QStringLiteral("vantoComboEvents"));
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { Change(); });
        // An editable combo also reports typed text. One choice from its list can raise both
        // signals, so OnChange may run twice for it and has to tolerate that.
        connect(combo, &QComboBox::editTextChanged, this, [this] {
            if (combo_->isEditable()) Change();
        });
        combo->installEventFilter(this);
        // The list opens in a popup window of its own, and the show and hide events of that window
        // stand for OnDropDown and OnCloseUp.
        combo->view()->window()->installEventFilter(this);
    }
    TComboEvents events;

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == combo_ && e->type() == QEvent::KeyPress && events.OnKeyDown) {
            auto* k = static_cast<QKeyEvent*>(e);
            // The result starts as false, so a handler that fails before it returns leaves the key
            // to the combo box.
            bool used = false;
            CallGuarded([&] { used = events.OnKeyDown(combo_, k->key(), k->modifiers()); });
            return used;
        }
        if (o != combo_ && e->type() == QEvent::Show && events.OnDropDown) CallGuarded([this] { events.OnDropDown(combo_); });
        if (o != combo_ && e->type() == QEvent::Hide && events.OnCloseUp) CallGuarded([this] { events.OnCloseUp(combo_); });
        return false;
    }

private:
    void Change()
    {
        if (events.OnChange) CallGuarded([this] { events.OnChange(combo_); });
    }
    QComboBox* combo_;
};

TComboEventHolder* Holder(const QComboBox* combo)
{
    return combo ? combo->findChild<TComboEventHolder*>(QStringLiteral("vantoComboEvents"), Qt::FindDirectChildrenOnly)
                 : nullptr;
}
}  // namespace

// Reuses the holder if there is one and replaces its whole set of events, so handlers missing from
// the new set are gone as well. The holder belongs to the combo and is destroyed with it.
void SetComboEvents(QComboBox* combo, const TComboEvents& events)
{
    if (!combo) return;
    TComboEventHolder* h = Holder(combo);
    if (!h) h = new TComboEventHolder(combo);
    h->events = events;
}

TComboEvents ComboEvents(const QComboBox* combo)
{
    const TComboEventHolder* h = Holder(combo);
    return h ? h->events : TComboEvents();
}

bool CopyObject(QComboBox* templ, QComboBox* target, const QRect& rect)
{
    TRACE("CopyObject");
    if (!templ || !target) return false;
    auto* dbTempl = dynamic_cast<TDBComboBox*>(templ);
    auto* dbTarget = dynamic_cast<TDBComboBox*>(target);
    // Both must be data-aware or both plain: the binding of a data-aware template could not be
    // carried over to a plain target.
    if (bool(dbTempl) != bool(dbTarget)) {
        MessageDlg(QStringLiteral("Programmierfehler \"CopyObject\" ") + templ->objectName(), mtError, mbOK);
        return false;
    }
    if (Holder(target)) SetComboEvents(target, TComboEvents());  // the last copy's handlers stay out
    // This comes before the edit text is set further down, because setEditText has no effect on a
    // combo box without a line edit.
    target->setEditable(templ->isEditable());
    target->setMaxVisibleItems(templ->maxVisibleItems());
    target->setEnabled(templ->isEnabled());
    target->setPalette(templ->palette());
    target->setFont(templ->font());
    if (dbTempl) {
        dbTarget->SetReadOnly(dbTempl->ReadOnly());
        dbTarget->SetDataSource(dbTempl->DataSource());
        dbTarget->SetDataField(dbTempl->DataField());
        dbTarget->Tag = dbTempl->Tag;
    }
    target->clear();
    // Carries the text and user data of each item; icons and other item roles are not copied.
    // Adding to an empty combo can change its current index, which is one reason the events were
    // removed first.
    for (int i = 0; i < templ->count(); ++i) target->addItem(templ->itemText(i), templ->itemData(i));
    target->setCurrentIndex(templ->currentIndex());
    target->setInsertPolicy(templ->insertPolicy());
    target->setToolTip(templ->toolTip());
    target->setPlaceholderText(templ->placeholderText());
    target->setProperty("Tag", templ->property("Tag"));
    // setCurrentIndex puts the item's text into the line edit, so text typed freely into the
    // template has to be restored after it.
    if (templ->isEditable()) target->setEditText(templ->currentText());
    // The events last, so the settings above do not run the template's handlers on the copy.
    SetComboEvents(target, ComboEvents(templ));
    target->setGeometry(rect);
    return true;
}

void SetJaNeinEditor(const TComboChange& onChange, TField* field, QWidget*& editor)
{
    if (!jaNein) {
        jaNein = new QComboBox(Owner());
        jaNein->setObjectName(QStringLiteral("GridJaNein"));
        jaNein->addItem(GridLangRaw(1));
        jaNein->addItem(GridLangRaw(0));
        jaNein->hide();
    }
    editor = jaNein;
    Place(jaNein);
    SetField(jaNein, field);
    // A null field shows the first entry, no field at all gives -1 and so no selection, and values
    // above 1 are cut to 1: a stored 5 selects the second entry.
    const int v = field && !field->IsNull() ? field->AsInteger() : (field ? 0 : -1);
    jaNein->setCurrentIndex(std::min(v, jaNein->count() - 1));
    Reconnect(jaNein, onChange);
}

// Builds the list only when holder is empty; later calls keep the items and just change field,
// place and index. The caller must therefore use one holder per text and connect its handler again
// afterwards, since the old connection is removed here.
bool SetLangComboEditor(QComboBox*& holder, QWidget*& editor, TField* field, int defaultText, bool emptyFirst)
{
    if (!field) return false;
    // The field's Tag chooses the text only within 1 to GridLangCount() - 1; otherwise, as with a
    // Tag of 0, defaultText applies.
    const int n = field->Tag >= 1 && field->Tag < GridLangCount() ? field->Tag : defaultText;
    const QString text = GridLangRaw(n);
    if (text.isEmpty()) return false;
    if (!holder) {
        holder = new QComboBox(Owner());
        holder->setObjectName(QStringLiteral("GridLangCombo%1").arg(n));
        TStringList items;
        items.StrictDelimiter = true;
        items.Delimiter = QLatin1Char('|');
        items.SetDelimitedText(text);
        // The blank entry shifts the items by one: "a|b|c" gives index 1 for a and 3 for c, with 0
        // left for no choice. Without it, a is index 0.
        if (emptyFirst) holder->addItem(QString());
        for (int i = 0; i < items.Count(); ++i) holder->addItem(items[i]);
        holder->hide();
    } else {
        QObject::disconnect(holder, &QComboBox::activated, nullptr, nullptr);
    }
    SetField(holder, field);
    editor = holder;
    Place(holder);
    const int v = field->IsNull() ? 0 : field->AsInteger();
    // A value outside the list falls back to the first entry: with four entries, a stored 7 shows
    // index 0. The field itself is not changed by this.
    holder->setCurrentIndex(v >= 0 && v < holder->count() ? v : 0);
    return true;
}

bool grdSelectEditor(TDBGrid* grid, TField* field, QWidget*& editor)
{
    TRACE("grdSelectEditor");
    (void)grid;
    if (!field) return false;
    if (NameIn(field, {"ID", "ID_ID", "IDGUID", "IDGUIDT", "Foto_ID"})) {
        editor = GetGridEdit(field->DisplayText(), true);
        Place(editor);
        return true;
    }
    if (NameIn(field, {"Beschreibung", "Bemerkung"})) {
        // The editor has a single line, so line breaks are shown as a visible sign. The box is
        // read-only, so the replaced text is not typed back into the field.
        editor = GetGridEdit(field->AsString().replace(QLatin1Char('\n'), QStringLiteral("¶")), true);
        Place(editor);
        return true;
    }
    return false;
}

void qOptABCEdit(QComboBox* sender)
{
    if (!sender) return;
    TRACE("qOptABCEdit");
    TField* f = EditorField(sender);
    if (!f || !f->DataSet()) {
        ErrMsgLog(QStringLiteral("E: qOptABCEdit() no DataSet found!"), 0);
        return;
    }
    TDataSet* ds = f->DataSet();
    // An empty dataset has no record to edit, so one is started first, through the NewRecord
    // callback if it is set. A dataset that is already editing keeps its pending record.
    if (ds->IsEmpty() && !ds->IsEditing()) {
        if (GridContext().NewRecord) GridContext().NewRecord(ds);
        else ds->Append();
    } else if (!ds->IsEditing()) {
        ds->Edit();
    }
    const int i = sender->currentIndex();
    if (i > 0) f->SetAsInteger(i);
    else f->Clear();
}

bool grdBeschreibungSelectEditor(TDBGrid* grid, TField* field, QWidget*& editor)
{
    if (!grid || !field || GridReadOnlyMode()) return false;
    TRACE("grdBeschreibungSelectEditor");
    const QString g = grid->objectName();
    const bool address = g == QLatin1String("grdAddr") || g == QLatin1String("grdAdrK");
    if (address && NameIn(field, {"Lieferant", "Hersteller", "Kunde", "Projekt", "Privat", "Gesperrt"})) {
        // The flag keeps the chosen index: 0 "Nein", 1 "Ja".
        SetJaNeinEditor(
            [](QComboBox* c) {
                TField* f = EditorField(c);
                if (!f || !f->DataSet() || c->currentIndex() < 0) return;
                TDataSet* ds = f->DataSet();
                // Writing to a field needs edit state, and the check keeps an edit already in
                // progress from being started again.
                if (!ds->IsEditing()) ds->Edit();
                f->SetAsInteger(c->currentIndex());
            },
            field, editor);
        SetField(static_cast<QComboBox*>(editor), field);
        return true;
    }
    if (address && NameIn(field, {"OptQ", "OptZ"})) {
        // One editor per grid and column: their items come from different texts.
        static QComboBox* holders[4] = {};
        // Gives each pair its own slot: grdAddr uses 0 for OptQ and 1 for OptZ, grdAdrK uses 2 and
        // 3.
        const int i = (g == QLatin1String("grdAdrK") ? 2 : 0) + (NameIn(field, {"OptZ"}) ? 1 : 0);
        QPointer<QComboBox> guard(holders[i]);
        if (!guard) holders[i] = nullptr;
        if (!SetLangComboEditor(holders[i], editor, field, NameIn(field, {"OptQ"}) ? 169 : 170, true)) return false;
        // Has to follow SetLangComboEditor, which removes the old connection from a reused editor.
        Reconnect(holders[i], qOptABCEdit);
        return true;
    }
    if (g == QLatin1String("grdKiste") && NameIn(field, {"Lagerort"})) {
        QWidget* main = GridContext().MainWindow;
        auto* templ = main ? main->findChild<TDBComboBox*>(QStringLiteral("cboKisteLagerort")) : nullptr;
        if (!templ) return false;
        TDBComboBox* copy = GetGridDBComboBox();
        if (!CopyObject(templ, copy, GridContext().GridFocusRect)) return false;
        editor = copy;
        return true;
    }
    return false;
}

namespace {
void cboGrdKisteChange(QComboBox* sender)
{
    TRACE("cboGrdKisteChange");
    TField* f = EditorField(sender);
    if (!f || !f->DataSet() || sender->currentIndex() < 0) return;
    TDataSet* ds = f->DataSet();
    if (GridReadOnlyMode() || ds->ReadOnly()) return;
    const qint64 v = sender->currentData().toLongLong();
    // Null counts as 0 here, so picking an entry with value 0 for an empty field does not put the
    // row into edit state. The same check absorbs repeated change events for one choice.
    if ((f->IsNull() ? 0 : f->AsLargeInt()) == v) return;
    if (ds->IsEmpty() && !ds->IsEditing()) ds->Append();
    else if (!ds->IsEditing()) ds->Edit();
    // The box column is read-only to typing; this editor is the one way to set it.
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    if (v > 0) f->SetAsInteger(v);
    else f->Clear();
    f->SetReadOnly(ro);
}

bool cboGrdKisteKeyDown(QComboBox* sender, int key, Qt::KeyboardModifiers mods)
{
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
    // Shift lets an arrow key through; Ctrl or Alt do not.
    if (!arrow || (mods & Qt::ShiftModifier)) return false;
    TField* f = EditorField(sender);
    return f && f->DataSet() && !f->DataSet()->IsEditing();
}
}  // namespace

bool SetGridBoxEditor(TField* field, const QRect& cell, QWidget*& editor)
{
    if (!field || !field->DataSet() || GridReadOnlyMode()) return false;
    QComboBox* list = Ensure(boxList, "cboKiste");
    // The list is read once and then serves all later cells until something empties it.
    if (list->count() == 0) Fillcbo(QStringLiteral("kiste"), list);
    {
        // The template still has the handlers from the previous call, so moving its index with
        // signals on would run the change handler.
        const QSignalBlocker block(list);
        const int i = list->findData(field->IsNull() ? qint64(0) : field->AsLargeInt());
        // A box that is not in the list shows the first entry; the field keeps its value unless
        // the user picks another one.
        list->setCurrentIndex(i < 0 ? 0 : i);
    }
    TComboEvents e;
    e.OnChange = cboGrdKisteChange;
    e.OnKeyDown = cboGrdKisteKeyDown;
    SetComboEvents(list, e);
    QComboBox* copy = GetGridComboBox();
    // The copy may still carry the handlers of the cell before. They are removed before the field
    // changes, so they cannot act on the new one.
    SetComboEvents(copy, {});
    SetField(copy, field);  // before the copy's events, which read it
    if (!CopyObject(list, copy, cell)) return false;
    copy->setProperty("Tag", field->FieldName());
    editor = copy;
    return true;
}
