/*
 * Ties Qt widgets to a field of a dataset. Each control owns a TDBBinding, which calls the
 * control's Load to show the field and, except for the read-only label, its Save to write it. User
 * input goes through UserChanged, which puts the dataset into edit mode and marks the input as
 * modified; UpdateRecord later writes it. Dataset events arrive through a data link and reload the
 * control, except while the flags loading_ and writing_ say that the binding itself caused them.
 */
#include "platform/widgets/DBControls.h"

#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"

#include <QLineEdit>
#include <QToolTip>
#include <QKeyEvent>
#include <QSignalBlocker>

// Passes the events of a data source on to the binding that owns this link.
class TFieldDataLink final : public TDataLink {
public:
    explicit TFieldDataLink(TDBBinding* b) : binding(b) {}
    void DataEvent(TDataEvent e, TField* field) override { binding->DataEvent(int(e), field); }
    TDBBinding* binding;
};

namespace {

// Sets a flag for a scope, also when an exception passes.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = old_; }

private:
    bool& flag_;
    // The value found on entry is put back, not false, so an inner scope does not clear a flag
    // that an outer one still needs.
    bool old_;
};

bool IsEnter(QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// Text into a field: an emptied non-text field becomes NULL rather than 0.
void WriteText(TField* f, const QString& text)
{
    // Text and memo fields keep an empty text as a value; a number or date field has no such value
    // and is cleared.
    if (text.isEmpty() && !f->IsStringType() && !f->IsMemoType())
        f->Clear();
    else
        f->SetText(text);
}

}  // namespace

// ---------------------------------------------------------------------------

TDBBinding::TDBBinding(QWidget* control, std::function<void()> load, std::function<void()> save)
    : control_(control), load_(std::move(load)), save_(std::move(save)), link_(std::make_unique<TFieldDataLink>(this))
{
}

TDBBinding::~TDBBinding()
{
    // The source holds a plain pointer to the link and must give it up before the link is
    // destroyed.
    if (link_->Source()) link_->Source()->RemoveLink(link_.get());
}

TDataSource* TDBBinding::DataSource() const { return link_->Source(); }

// The link is taken from the old source before it joins the new one. A null source detaches the
// control, which then loads as empty. Input not yet written is dropped by Reload.
void TDBBinding::SetDataSource(TDataSource* ds)
{
    if (ds == link_->Source()) return;
    if (link_->Source()) link_->Source()->RemoveLink(link_.get());
    if (ds) ds->AddLink(link_.get());
    Reload();
}

void TDBBinding::SetDataField(const QString& name)
{
    fieldName_ = name;
    Reload();
}

TDataSet* TDBBinding::DataSet() const
{
    TDataSource* s = link_->Source();
    return s ? s->DataSet() : nullptr;
}

// Looks the field up on each call instead of keeping a pointer, so closing and reopening the
// dataset leaves none behind. Null means no dataset, a closed one, no field name or no such field.
TField* TDBBinding::Field() const
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || fieldName_.isEmpty()) return nullptr;
    return ds->FindField(fieldName_);
}

// Tells whether typing may start now. The last condition needs a dataset already in edit mode or a
// source with AutoEdit: with AutoEdit off, a control in browse mode stays read-only until
// something else starts the edit.
bool TDBBinding::CanModify() const
{
    TDataSource* s = link_->Source();
    TDataSet* ds = DataSet();
    TField* f = Field();
    if (ReadOnly || !s || !s->Enabled || !ds || !f || f->ReadOnly() || f->Calculated()) return false;
    if (!ds->CanModify()) return false;
    return ds->IsEditing() || s->AutoEdit;
}

bool TDBBinding::Edit()
{
    if (!CanModify()) return false;
    TDataSet* ds = DataSet();
    if (ds->IsEditing()) return true;
    TFlagScope guard(loading_);  // the dataset's own events must not reload the control
    CallGuarded([ds] { ds->Edit(); });
    // The dataset's state decides, not the call: Edit may have failed or been refused inside
    // CallGuarded.
    return ds->IsEditing();
}

// Writes pending input into the field; without any it does nothing. The flag modified_ is cleared
// only after save_ has succeeded, so a value the field rejects remains pending. With leaving set,
// such a rejection ends quietly and the typed text stays in the control; otherwise the control
// gets the focus back and the exception goes on to the caller.
void TDBBinding::UpdateRecord(bool leaving)
{
    if (!modified_) return;
    TField* f = Field();
    TDataSet* ds = DataSet();
    // The field is gone, for example because the dataset was closed, so the input has no target
    // and is given up.
    if (!f || !ds) {
        modified_ = false;
        return;
    }
    {
        // The write raises a field change event of its own; without this flag it would reload the
        // control in the middle of saving.
        TFlagScope guard(writing_);
        if (!ds->IsEditing()) {
            TFlagScope lg(loading_);
            ds->Edit();
        }
        try {
            save_();
        } catch (const EFieldValueError&) {
            // The text stays as typed, the cursor goes where it was typed.
            if (leaving) return;
            if (control_->isVisible()) {
                control_->setFocus();
                if (auto* line = qobject_cast<QLineEdit*>(control_)) line->selectAll();
            }
            throw;
        }
    }
    modified_ = false;
}

// Called by the controls on each user change. Filling a control can raise the same change signals
// as typing, and the first test keeps those from starting an edit.
bool TDBBinding::UserChanged()
{
    if (Loading()) return false;
    if (!Edit()) {
        Reload();  // the dataset refused to edit: show its value again
        return false;
    }
    SetModified();
    return true;
}

// Shows the field's current value and discards whatever was typed and not written.
void TDBBinding::Reload()
{
    modified_ = false;
    TFlagScope guard(loading_);
    load_();
    if (DisableWhenReadOnly) FollowReadOnly();
}

// Unlike CanModify this ignores edit mode and AutoEdit, because a control must not be greyed out
// merely for being in browse mode. Without a dataset it is false unless ReadOnly is set.
bool TDBBinding::SourceReadOnly() const
{
    if (ReadOnly) return true;
    TDataSet* ds = DataSet();
    if (!ds) return false;
    if (!ds->CanModify()) return true;
    if (!ds->Active()) return false;
    TField* f = Field();
    return f && (f->ReadOnly() || f->Calculated());
}

// disabledByRule_ remembers that this function did the disabling, and only then does it enable the
// control again. A control the program had already disabled keeps the flag false and stays
// disabled when the data becomes writable.
void TDBBinding::FollowReadOnly()
{
    const bool ro = SourceReadOnly();
    if (ro && control_->isEnabled()) {
        control_->setEnabled(false);
        disabledByRule_ = true;
    } else if (!ro && disabledByRule_) {
        disabledByRule_ = false;
        control_->setEnabled(true);
    } else if (!ro) {
        disabledByRule_ = false;
    }
}

// event is a TDataEvent passed as int. A field change counts for the bound field, or for a bound
// calculated field when a field that is not calculated changed; a null field is ignored.
void TDBBinding::DataEvent(int event, TField* field)
{
    switch (TDataEvent(event)) {
    case TDataEvent::deUpdateRecord:
        UpdateRecord();
        break;
    case TDataEvent::deFieldChange:
        // A calculated field was computed again from the changed one: show it at once.
        if (!writing_ && !loading_ && field && (field == Field() || (Field() && Field()->Calculated() && !field->Calculated())))
            Reload();
        break;
    case TDataEvent::deRecordChange:
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange:
    case TDataEvent::deUpdateState:
        // Moving to another record, reopening or a change of edit state can alter both the value
        // and the read-only state, and Reload refreshes the two together.
        if (!writing_ && !loading_) Reload();
        break;
    }
}

// ---------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* parent, const QString& name)
    : QLineEdit(parent), binding_(this, [this] { Load(); }, [this] { Save(); })
{
    if (!name.isEmpty()) setObjectName(name);
    // textEdited comes from typing only and not from setText, so Load does not trigger it. 32767
    // is QLineEdit's own default and stands for no limit.
    connect(this, &QLineEdit::textEdited, this, [this] {
        binding_.UserChanged();
        // The column holds no more: say so while typing, instead of cutting the text silently.
        if (maxLength() < 32767 && text().size() >= maxLength())
            QToolTip::showText(mapToGlobal(QPoint(0, height())),
                               QStringLiteral("Höchstens %1 Zeichen").arg(maxLength()), this);
    });
    binding_.Reload();
}

TDBEdit::~TDBEdit() = default;

// While the control has the focus or the dataset is being edited it shows the plain edit text,
// otherwise the formatted display text.
void TDBEdit::Load()
{
    TField* f = Field();
    TDataSet* ds = binding_.DataSet();
    QString text;
    if (f) text = hasFocus() || (ds && ds->IsEditing()) ? f->Text() : f->DisplayText();
    // Has to come before setText, which cuts at the limit in force: after a field of size 10, a
    // longer text of the next field would lose its end.
    setMaxLength(f && f->IsStringType() && f->Size() > 0 ? f->Size() : 32767);
    setText(text);
    setReadOnly(!binding_.CanModify());
}

void TDBEdit::Save()
{
    if (TField* f = Field()) WriteText(f, text());
}

void TDBEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Input that was rejected when the focus left is still pending and must not be overwritten on
    // return.
    if (!binding_.Modified()) binding_.Reload();  // the edit text instead of the display text
}

void TDBEdit::focusOutEvent(QFocusEvent* e)
{
    CallGuarded([this] { binding_.UpdateRecord(true); });
    QLineEdit::focusOutEvent(e);
    // Back to the display text, unless the field rejected the input; the typed text then stays
    // visible for correction.
    if (!binding_.Modified()) binding_.Reload();
}

void TDBEdit::keyPressEvent(QKeyEvent* e)
{
    // The value is written before the base class handles Enter, so whatever reacts to the key
    // finds the field up to date.
    if (IsEnter(e)) CallGuarded([this] { binding_.UpdateRecord(); });
    // The first Escape takes back the input and is consumed here. With nothing pending the key
    // goes on to the base class and can close the dialog.
    if (e->key() == Qt::Key_Escape && binding_.Modified()) {
        binding_.Reload();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* parent, const QString& name)
    : QPlainTextEdit(parent), binding_(this, [this] { Load(); }, [this] { Save(); })
{
    if (!name.isEmpty()) setObjectName(name);
    // textChanged also fires when Load sets the text; UserChanged ignores it then, because the
    // binding is loading.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        binding_.UserChanged();
    });
    binding_.Reload();
}

TDBMemo::~TDBMemo() = default;

void TDBMemo::Load()
{
    TField* f = Field();
    setPlainText(f ? f->Text() : QString());
    setReadOnly(!binding_.CanModify());
}

void TDBMemo::Save()
{
    if (TField* f = Field()) WriteText(f, toPlainText());
}

// No reload follows, unlike in TDBEdit: the memo shows the same text with and without the focus.
void TDBMemo::focusOutEvent(QFocusEvent* e)
{
    CallGuarded([this] { binding_.UpdateRecord(true); });
    QPlainTextEdit::focusOutEvent(e);
}

// Enter is not handled here, as it starts a new line in the memo; the text is written when the
// focus leaves or the dataset asks for it.
void TDBMemo::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && binding_.Modified()) {
        binding_.Reload();
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------

namespace {

// Case is ignored and blanks around each alternative are cut: "ja" matches "J; Ja; 1". The text
// itself is not trimmed, which is left to the caller.
bool MatchesOneOf(const QString& text, const QString& alternatives)
{
    for (const QString& a : alternatives.split(QLatin1Char(';')))
        if (text.compare(a.trimmed(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The first alternative is the one written to the field: "J; Ja; 1" gives "J".
QString FirstOf(const QString& alternatives) { return alternatives.section(QLatin1Char(';'), 0, 0).trimmed(); }

}  // namespace

TDBCheckBox::TDBCheckBox(QWidget* parent, const QString& name)
    : QCheckBox(parent), binding_(this, [this] { Load(); }, [this] { Save(); })
{
    if (!name.isEmpty()) setObjectName(name);
    // Set before the first Reload, which applies it.
    binding_.DisableWhenReadOnly = true;
    binding_.Reload();
}

TDBCheckBox::~TDBCheckBox() = default;

// Finds the state in steps: NULL, a boolean field, the two value lists, then general truth. With
// the lists "J" and "N" a numeric field holding 5 matches neither and shows as checked, because it
// is not 0. The grey state needs AllowGrayed and is used for NULL and for unknown text, not for
// numbers.
void TDBCheckBox::Load()
{
    TField* f = Field();
    Qt::CheckState st = Qt::Unchecked;
    if (f && f->IsNull()) {
        st = AllowGrayed ? Qt::PartiallyChecked : Qt::Unchecked;
    } else if (f && f->DataType() == TFieldType::ftBoolean) {
        st = f->AsBoolean() ? Qt::Checked : Qt::Unchecked;
    } else if (f) {
        const QString t = f->AsString().trimmed();
        if (MatchesOneOf(t, ValueChecked))
            st = Qt::Checked;
        else if (MatchesOneOf(t, ValueUnchecked))
            st = Qt::Unchecked;
        else if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (f->IsNumeric() && f->AsFloat() != 0))
            st = Qt::Checked;  // a value of neither list: the usual truth
        else
            st = AllowGrayed && !f->IsNumeric() ? Qt::PartiallyChecked : Qt::Unchecked;
    }
    // The third state is on only while it is shown.
    setTristate(st == Qt::PartiallyChecked);
    setCheckState(st);
}

// Qt calls this for a click. Edit comes first, so a refusal leaves the box as it was, and the new
// state is written at once instead of when the focus leaves.
void TDBCheckBox::nextCheckState()
{
    if (!binding_.Edit()) return;  // read-only: the click changes nothing
    // Partially checked (NULL) goes to checked; read before leaving tristate.
    const bool wasChecked = checkState() == Qt::Checked;
    setTristate(false);
    setCheckState(wasChecked ? Qt::Unchecked : Qt::Checked);
    binding_.SetModified();
    binding_.UpdateRecord();
}

// Text fields get the first entry of the matching list, which Load recognizes again. A grey box
// counts as unchecked.
void TDBCheckBox::Save()
{
    TField* f = Field();
    if (!f) return;
    const bool on = checkState() == Qt::Checked;
    if (f->DataType() == TFieldType::ftBoolean)
        f->SetAsBoolean(on);
    else
        f->SetText(FirstOf(on ? ValueChecked : ValueUnchecked));
}

// ---------------------------------------------------------------------------

TDBComboBox::TDBComboBox(QWidget* parent, const QString& name)
    : QComboBox(parent), binding_(this, [this] { Load(); }, [this] { Save(); })
{
    if (!name.isEmpty()) setObjectName(name);
    setEditable(true);
    // Typed text goes to the field and must not become a new entry of the list.
    setInsertPolicy(QComboBox::NoInsert);
    // lineEdit() exists only after setEditable(true).
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        binding_.UserChanged();
    });
    connect(this, &QComboBox::activated, this, [this](int) {
        // The stored value chosen again (Qt also reports the shown text as chosen when the
        // list opens or closes) is no change and starts no edit.
        if (!binding_.Modified())
            if (TField* f = Field(); f && f->Text() == currentText()) return;
        // A choice from the list is complete and written at once; typed text waits for Enter or
        // for the focus to leave.
        if (binding_.UserChanged()) CallGuarded([this] { binding_.UpdateRecord(); });
    });
    binding_.DisableWhenReadOnly = true;
    binding_.Reload();
}

TDBComboBox::~TDBComboBox() = default;

void TDBComboBox::Load()
{
    TField* f = Field();
    const QString text = f ? f->Text() : QString();
    // Setting the text or index here must not reach the outside as a change by the user.
    const QSignalBlocker block(this);
    if (isEditable()) {
        setEditText(text);
        lineEdit()->setReadOnly(!binding_.CanModify());
    } else {
        // A value missing from the list gives index -1, and the box shows no entry; the editable
        // form above can show any text.
        setCurrentIndex(findText(text));
    }
}

void TDBComboBox::Save()
{
    if (TField* f = Field()) WriteText(f, currentText());
}

// OnDropDown runs first so that it can fill the list before it opens. It is called even when the
// simple style or a read-only field then keeps the list closed.
void TDBComboBox::showPopup()
{
    if (OnDropDown) CallGuarded([this] { OnDropDown(); });
    if (!simple_ && binding_.CanModify()) QComboBox::showPopup();
}

// Hides the arrow, while showPopup keeps the list closed. This uses the widget's whole style
// sheet: switching replaces or clears any other one set on it.
void TDBComboBox::SetSimpleStyle(bool on)
{
    if (simple_ == on) return;
    simple_ = on;
    setStyleSheet(on ? QStringLiteral("QComboBox::drop-down { width: 0px; border: 0px; } QComboBox::down-arrow { image: none; width: 0px; height: 0px; }")
                     : QString());
}

void TDBComboBox::focusOutEvent(QFocusEvent* e)
{
    CallGuarded([this] { binding_.UpdateRecord(true); });
    QComboBox::focusOutEvent(e);
}

void TDBComboBox::keyPressEvent(QKeyEvent* e)
{
    if (IsEnter(e)) CallGuarded([this] { binding_.UpdateRecord(); });
    QComboBox::keyPressEvent(e);
}

// ---------------------------------------------------------------------------

class TDBLookupComboBox::TListLink final : public TDataLink {
public:
    explicit TListLink(TDBLookupComboBox* c) : combo(c) {}
    // Only events that can alter the list's contents rebuild it. Moving the cursor of the list
    // dataset does not, so scrolling there costs nothing here.
    void DataEvent(TDataEvent e, TField*) override
    {
        if (e == TDataEvent::deDataSetChange || e == TDataEvent::deLayoutChange || e == TDataEvent::deRecordChange)
            combo->ReloadList();
    }
    TDBLookupComboBox* combo;
};

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent, const QString& name)
    : QComboBox(parent),
      binding_(this, [this] { Load(); }, [this] { Save(); }),
      listLink_(std::make_unique<TListLink>(this))
{
    if (!name.isEmpty()) setObjectName(name);
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int i) { Chosen(i); });
    binding_.DisableWhenReadOnly = true;
    binding_.Reload();
}

TDBLookupComboBox::~TDBLookupComboBox()
{
    // This second link has to be taken off its source separately; the binding removes only its
    // own.
    if (listLink_->Source()) listLink_->Source()->RemoveLink(listLink_.get());
}

TDataSource* TDBLookupComboBox::ListSource() const { return listLink_->Source(); }

void TDBLookupComboBox::SetListSource(TDataSource* ds)
{
    if (ds == listLink_->Source()) return;
    if (listLink_->Source()) listLink_->Source()->RemoveLink(listLink_.get());
    if (ds) ds->AddLink(listLink_.get());
    ReloadList();
}

// Rebuilds entries and keys from the list dataset. keys_[i] must belong to entry i, so the two are
// cleared and filled together. If the source, the dataset or one of the fields is missing, the
// list stays empty.
void TDBLookupComboBox::ReloadList()
{
    const QSignalBlocker block(this);
    clear();
    keys_.clear();
    TDataSource* src = listLink_->Source();
    TDataSet* ds = src ? src->DataSet() : nullptr;
    if (ds && ds->Active()) {
        TField* kf = ds->FindField(KeyField);
        // Only the first name of a list counts: "Name;Ort" shows Name. Without a name the key
        // itself is shown.
        const QString listName = ListField.section(QLatin1Char(';'), 0, 0).trimmed();
        TField* lf = listName.isEmpty() ? kf : ds->FindField(listName);
        if (kf && lf) {
            const int n = ds->RecordCount();  // the whole list
            for (int row = 0; row < n; ++row) {
                keys_ << ds->RowValue(row, kf->FieldNo());
                addItem(ds->RowDisplayText(row, lf));
            }
        }
    }
    // clear() has lost the selection, so the entry for the field's value is looked up again in the
    // new list.
    binding_.Reload();
}

// Selects the entry whose key equals the field's value. Keys are compared as values and then as
// text, so a number 5 in one dataset finds "5" in the other. NULL or an unknown key gives -1, an
// empty box; empty keys in the list match nothing.
void TDBLookupComboBox::Load()
{
    TField* f = Field();
    int index = -1;
    if (f && !f->IsNull()) {
        const QVariant key = f->Value();
        for (int i = 0; i < keys_.size() && index < 0; ++i)
            if (keys_[i].isValid() && !keys_[i].isNull()
                && (keys_[i] == key || keys_[i].toString() == key.toString()))
                index = i;
    }
    const QSignalBlocker block(this);
    setCurrentIndex(index);
}

QVariant TDBLookupComboBox::KeyValue() const
{
    const int i = currentIndex();
    // Without a selection, or with an index beyond the keys, the result is an invalid value, which
    // Save writes as NULL.
    return i >= 0 && i < keys_.size() ? keys_[i] : QVariant();
}

// The index is not needed, because KeyValue reads the current one, which Qt has already set. If
// editing is refused, UserChanged reloads and the old entry is selected again.
void TDBLookupComboBox::Chosen(int)
{
    if (binding_.UserChanged()) CallGuarded([this] { binding_.UpdateRecord(); });
}

void TDBLookupComboBox::Save()
{
    TField* f = Field();
    if (!f) return;
    const QVariant key = KeyValue();
    if (key.isValid() && !key.isNull())
        f->SetValue(key);
    else
        f->Clear();
}

void TDBLookupComboBox::showPopup()
{
    // The list of a field that cannot be changed stays closed.
    if (binding_.CanModify()) QComboBox::showPopup();
}

// ---------------------------------------------------------------------------

TDBText::TDBText(QWidget* parent, const QString& name)
    : QLabel(parent), binding_(this, [this] { Load(); }, {})
{
    if (!name.isEmpty()) setObjectName(name);
    // The binding was given no save function. The label never reports a user change, so it has
    // nothing to write.
    binding_.Reload();
}

TDBText::~TDBText() = default;

// Shows the formatted text, and nothing when there is no field.
void TDBText::Load()
{
    TField* f = Field();
    setText(f ? f->DisplayText() : QString());
}
