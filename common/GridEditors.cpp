#include "common/GridEditors.h"

#include "common/GridContext.h"
#include "common/uErrMessages.h"
#include "platform/core/StringList.h"
#include "platform/db/DataSet.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace {
QWidget* Owner() { return GridContext().MainWindow; }

QPointer<QLineEdit> gridEdit;
QPointer<QComboBox> gridCombo;
QPointer<TDBComboBox> gridDBCombo;
QPointer<QComboBox> jaNein;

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

void Place(QWidget* w) { w->setGeometry(GridContext().GridFocusRect); }

void SetField(QComboBox* c, TField* f) { c->setProperty("GridField", QVariant::fromValue(static_cast<void*>(f))); }

void Reconnect(QComboBox* c, const TComboChange& onChange)
{
    QObject::disconnect(c, &QComboBox::activated, nullptr, nullptr);
    if (onChange) QObject::connect(c, &QComboBox::activated, c, [c, onChange] { onChange(c); });
}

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

bool CopyObject(QComboBox* templ, QComboBox* target, const QRect& rect)
{
    TRACE("CopyObject");
    if (!templ || !target) return false;
    auto* dbTempl = dynamic_cast<TDBComboBox*>(templ);
    auto* dbTarget = dynamic_cast<TDBComboBox*>(target);
    if (bool(dbTempl) != bool(dbTarget)) {
        MessageDlg(QStringLiteral("Programmierfehler \"CopyObject\" ") + templ->objectName(), mtError, mbOK);
        return false;
    }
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
    for (int i = 0; i < templ->count(); ++i) target->addItem(templ->itemText(i), templ->itemData(i));
    target->setCurrentIndex(templ->currentIndex());
    target->setInsertPolicy(templ->insertPolicy());
    target->setToolTip(templ->toolTip());
    target->setPlaceholderText(templ->placeholderText());
    target->setProperty("Tag", templ->property("Tag"));
    if (templ->isEditable()) target->setEditText(templ->currentText());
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
    const int v = field && !field->IsNull() ? field->AsInteger() : (field ? 0 : -1);
    jaNein->setCurrentIndex(std::min(v, jaNein->count() - 1));
    Reconnect(jaNein, onChange);
}

bool SetLangComboEditor(QComboBox*& holder, QWidget*& editor, TField* field, int defaultText, bool emptyFirst)
{
    if (!field) return false;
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
