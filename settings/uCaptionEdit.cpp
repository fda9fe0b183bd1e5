/*
 * Lets the user change captions on the running form and keeps the new texts.
 * FormlbChangeSetEvents() puts one shared event filter on the form's controls; the filter
 * recognises the gesture and hands the control to EditCaption(). That builds the keys, shows the
 * dialog, then updates the control, the database and the second language file in turn. The
 * database connection, the lock and the other links to the program come from the
 * CaptionEditContext() callbacks, each of which may be left unset.
 */
#include "settings/uCaptionEdit.h"

#include "common/fEdit.h"
#include "common/uErrMessages.h"
#include "common/LangConst.h"
#include "common/QxUtilK.h"
#include "platform/core/StringList.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/widgets/DBControls.h"
#include "settings/uLangFormDB.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Labels with these object names are left out of caption editing, see Skipped().
const char* const kInfoLabels[] = {"lbDInfo1", "lbDInfo2", "lbCQx", "lbQxTelegram", "lbQxTelegramKanal",
                                   "lbDInfoTranslatedBy", "lbMail"};

// Watches mouse releases on the hooked widgets. All of them share last_, so the time between two
// clicks is measured across controls, not for each one.
class TCaptionFilter : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::MouseButtonRelease) return QObject::eventFilter(o, e);
        auto* w = qobject_cast<QWidget*>(o);
        const auto* me = static_cast<QMouseEvent*>(e);
        // This return comes before last_ is set, so a release on an excluded label, or while
        // editing is locked, does not count as a first click.
        if (!w || Skipped(w)) return false;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // With the previous release at 1000 ms, one at 1400 counts as the second (1000 > 900), one
        // at 1500 no longer does (1000 > 1000 fails).
        const bool doubled = last_ > now - 500;
        last_ = now;
        // The modifiers are tested on the second release only and must be exactly Shift and Alt; a
        // further Ctrl rules the gesture out.
        if (!doubled || me->modifiers() != (Qt::ShiftModifier | Qt::AltModifier)) return false;
        QWidget* control = w;
        // For tabs the filter sits on the tab bar, but caption and key belong to a page, so the
        // current page takes the bar's place. A tab widget without pages has none, hence the null
        // test below.
        if (auto* bar = qobject_cast<QTabBar*>(w))
            if (auto* tabs = qobject_cast<QTabWidget*>(bar->parentWidget())) control = tabs->currentWidget();
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) control = tabs->currentWidget();
        if (!control) return false;
        CallGuarded([control] { EditCaption(control); });
        // The release that completed the gesture is consumed and does not reach the clicked
        // widget.
        return true;
    }

private:
    static bool Skipped(QWidget* w)
    {
        if (CaptionEditContext().Locked && CaptionEditContext().Locked()) return true;
        for (const char* n : kInfoLabels)
            if (w->objectName() == QLatin1String(n)) return true;
        return false;
    }
    qint64 last_ = 0;
};

TCaptionFilter& Filter()
{
    // One instance serves all forms: hooking needs the same object each time, and the click time
    // is kept in it.
    static TCaptionFilter f;
    return f;
}

// Finds the parent for the dialog; unlike TextFormAbove() it accepts only a real TForm.
TForm* FormAbove(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* f = dynamic_cast<TForm*>(p)) return f;
    return nullptr;
}

// The name that keys a control's texts: the form above it, an embedded frame
// that keeps texts of its own (property "vantoTextForm"), or the window itself
// (the main window, whose pages hold controls of their own: "frmMain.grpLanguage").
QWidget* TextFormAbove(QWidget* w)
{
    // The search starts at the parent and the nearest match wins, so a control inside a marked
    // frame is keyed by the frame, not by the form around it.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (dynamic_cast<TForm*>(p) || p->property("vantoTextForm").toBool() || p->isWindow()) return p;
    return nullptr;
}

QString CaptionOf(QWidget* control)
{
    if (auto* l = qobject_cast<QLabel*>(control)) return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(control)) return g->title();
    if (auto* c = dynamic_cast<TDBCheckBox*>(control)) return c->text();
    // A page's parent is the internal stack of the QTabWidget, so the tab widget itself is the
    // grandparent.
    if (auto* tabs = qobject_cast<QTabWidget*>(control->parentWidget() ? control->parentWidget()->parentWidget() : nullptr))
        return tabs->tabText(tabs->indexOf(control));
    return {};
}

// Counterpart of CaptionOf(); both must test the types in the same order, or a control would be
// read in one place and written in another.
void SetCaptionOf(QWidget* control, const QString& text)
{
    if (auto* l = qobject_cast<QLabel*>(control)) l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(control)) g->setTitle(text);
    else if (auto* c = dynamic_cast<TDBCheckBox*>(control)) c->setText(text);
    else if (auto* tabs = qobject_cast<QTabWidget*>(control->parentWidget() ? control->parentWidget()->parentWidget() : nullptr))
        tabs->setTabText(tabs->indexOf(control), text);
}

const char* ClassName(QWidget* control)
{
    if (qobject_cast<QLabel*>(control)) return "TLabel";
    if (qobject_cast<QGroupBox*>(control)) return "TGroupBox";
    if (dynamic_cast<TDBCheckBox*>(control)) return "TDBCheckBox";
    // Whatever is none of the types above is taken for a tab page.
    return "TTabSheet";
}

}  // namespace

TCaptionEditContext& CaptionEditContext()
{
    static TCaptionEditContext c;
    return c;
}

void FormlbChangeSetEvents(QWidget* form)
{
    if (!form) return;
    // May run again for the same form, for instance after controls were added. A widget must hold
    // the filter only once: handled twice, a single release would count as two clicks.
    auto hook = [](QWidget* w) {
        w->removeEventFilter(&Filter());
        w->installEventFilter(&Filter());
    };
    for (QLabel* l : form->findChildren<QLabel*>()) hook(l);
    for (QGroupBox* g : form->findChildren<QGroupBox*>()) hook(g);
    for (TDBCheckBox* c : form->findChildren<TDBCheckBox*>()) hook(c);
    for (QTabWidget* t : form->findChildren<QTabWidget*>()) hook(t->tabBar());
}

// The key is made of object names, so renaming a form or control in code separates it from texts
// stored under the old key.
QString CaptionKey(QWidget* control)
{
    if (QWidget* f = TextFormAbove(control)) return f->objectName() + QLatin1Char('.') + control->objectName();
    return control->objectName();
}

TField* CaptionLinkedField(QWidget* control)
{
    if (auto* c = dynamic_cast<TDBCheckBox*>(control)) return c->Field();
    auto* label = qobject_cast<QLabel*>(control);
    // A label is tied to a field only through its buddy; without one, or with a buddy of another
    // type, there is no field text to edit.
    QWidget* buddy = label ? label->buddy() : nullptr;
    if (!buddy) return nullptr;
    if (auto* e = dynamic_cast<TDBEdit*>(buddy)) return e->Field();
    if (auto* e = dynamic_cast<TDBComboBox*>(buddy)) return e->Field();
    if (auto* e = dynamic_cast<TDBMemo*>(buddy)) return e->Field();
    if (auto* e = dynamic_cast<TDBCheckBox*>(buddy)) return e->Field();
    return nullptr;
}

namespace {

QString FieldComponentName(TField* field)
{
    return (field->DataSet() ? field->DataSet()->Name : QString()) + field->FieldName();
}

}  // namespace

// The field must not be null; EditCaption() calls this only after CaptionLinkedField() found one.
QString CaptionFieldKey(QWidget* control, TField* field)
{
    const QString name = FieldComponentName(field);
    if (QWidget* f = TextFormAbove(control)) return f->objectName() + QLatin1Char('.') + name;
    return name;
}

void EditCaption(QWidget* control)
{
    TRACE(QStringLiteral("lbMouseUp"));
    const QString key = CaptionKey(control);
    TField* field = CaptionLinkedField(control);
    const QString fieldKey = field ? CaptionFieldKey(control, field) : QString();
    TfrmEdit edit(FormAbove(control));
    edit.SetCaption(key);
    edit.lb1->setText(QStringLiteral("Change caption from ") + QLatin1String(ClassName(control)));
    // The dialog shows and stores the escaped form of the caption; only the control itself gets
    // the unescaped text, further down.
    edit.ed1->setEditText(CaptionEscape(CaptionOf(control)));
    if (field) {
        edit.lb2->setText(QStringLiteral("Change caption from field ") + FieldComponentName(field));
        edit.ed2->setEditText(field->DisplayLabel());
        edit.lb2->show();
        edit.ed2->show();
    } else {
        edit.lb2->hide();
        edit.ed2->hide();
    }
    // Nothing has been changed up to here, so leaving the dialog without OK has no effect.
    if (edit.ShowModal() != mrOK) return;
    const QString text = edit.ed1->currentText();
    const QString fieldText = edit.ed2->currentText();
    SetCaptionOf(control, CaptionUnescape(text));
    // Without a connection the database step is skipped, while the control, the field label and
    // the second language file still take the new texts.
    if (TZConnection* db = CaptionEditContext().Connection ? CaptionEditContext().Connection() : nullptr) {
        StoreTranslateText(*db, key, text);
        if (CaptionEditContext().Stored) CaptionEditContext().Stored();
        if (field) {
            StoreTranslateText(*db, fieldKey, fieldText);
            if (CaptionEditContext().Stored) CaptionEditContext().Stored();
        }
    }
    if (field) field->SetDisplayLabel(fieldText);
    // The second language file, when there is one, keeps the same texts.
    const QString file2 = CaptionEditContext().LanguageFile2 ? CaptionEditContext().LanguageFile2() : QString();
    // A missing second file is not created; the edit simply ends here.
    if (!LangFileExists(file2)) return;
    TStringList lines;
    LoadStringsUTF8(lines, file2);
    // The whole file is read, the new values are set through lang, and lines is what gets written
    // back.
    TLangLines lang(lines);
    lang.SetValue(key, text);
    if (field) lang.SetValue(fieldKey, fieldText);
    SaveStringsUTF8(lines, file2);
}
