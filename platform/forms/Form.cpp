/*
 * Runs a dialog form through its life: creation hooks once, then show, close and hide events, and
 * the destruction hooks at the end. A list of live forms, ordered by last activation, tells which
 * form is the active one. modalResult_ carries the outcome from buttons, Escape or the dialog
 * service to the caller of ShowModal. Apart from the form classes, the widget functions here scale
 * a tree and set captions.
 */
#include "platform/forms/Form.h"

#include "platform/forms/Application.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVector>

namespace {

// Holds plain pointers, the most recently created or activated form last. The constructor adds a
// form and the destructor removes it, so no entry outlives its form.
QVector<TForm*>& LiveForms()
{
    static QVector<TForm*> forms;
    return forms;
}

void RunHook(const std::function<void(TForm*)>& hook, TForm* f)
{
    if (hook) CallGuarded([&] { hook(f); });
}

// A layout sets the geometry of its widgets itself, so only children of a parent without layout
// are scaled, but the walk goes on below both. Integer division rounds toward zero: x = 10 at 125
// percent gives 12.
void ScaleChildren(QWidget* w, int percent)
{
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow()) continue;
        if (!w->layout()) {
            const QRect g = c->geometry();
            c->setGeometry(g.x() * percent / 100, g.y() * percent / 100, g.width() * percent / 100,
                           g.height() * percent / 100);
        }
        ScaleChildren(c, percent);
    }
}

}  // namespace

TFormHooks& FormHooks()
{
    static TFormHooks hooks = [] {
        TFormHooks h;
        // ScalePercent is read when a form is created and not here, so a later change applies to
        // the forms created after it.
        h.Scale = [](TForm* f) {
            if (FormHooks().ScalePercent != 100) ScaleWidget(f, FormHooks().ScalePercent);
        };
        return h;
    }();
    return hooks;
}

TForm* ActiveChildForm()
{
    const QVector<TForm*>& forms = LiveForms();
    for (int i = int(forms.size()) - 1; i >= 0; --i)
        if (!forms[i]->IsEmbedded()) return forms[i];
    return nullptr;
}

void ScaleWidget(QWidget* w, int percent)
{
    // Each call scales the current sizes again: 125 percent twice gives about 156 percent, so call
    // it once for a tree.
    if (!w || percent <= 0 || percent == 100) return;
    QFont f = w->font();
    // A font set in pixels reports -1 as its point size; its pixel size is scaled instead.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * percent / 100.0);
    else if (f.pixelSize() > 0)
        f.setPixelSize(f.pixelSize() * percent / 100);
    w->setFont(f);
    ScaleChildren(w, percent);
    if (w->isWindow()) w->resize(w->width() * percent / 100, w->height() * percent / 100);
}

// The general window case comes last, after the kinds with a text of their own. A plain widget
// that is no window gives false.
bool SetControlCaption(QObject* control, const QString& text)
{
    if (auto* l = qobject_cast<QLabel*>(control)) l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(control)) b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(control)) g->setTitle(text);
    else if (auto* a = qobject_cast<QAction*>(control)) a->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(control)) e->setPlaceholderText(text);
    else if (auto* w = qobject_cast<QWidget*>(control); w && w->isWindow()) w->setWindowTitle(text);
    else return false;
    return true;
}

TForm::TForm(QWidget* parent, const QString& name) : QDialog(parent)
{
    if (!name.isEmpty()) setObjectName(name);
    LiveForms().append(this);
}

// The form leaves the list first, so a hook that asks for ActiveChildForm does not get the form
// being destroyed. A form whose creation hooks never ran skips the layout and unregister hooks but
// still gets OnDestroy.
TForm::~TForm()
{
    LiveForms().removeAll(this);
    if (created_) {
        RunHook(FormHooks().SaveLayout, this);
        RunHook(FormHooks().Unregistered, this);
    }
    RunHook(OnDestroy, this);
}

void TForm::FormCreated()
{
    if (created_) return;
    // Set before the hooks run, so a hook that shows the form does not start them a second time.
    created_ = true;
    const TFormHooks& h = FormHooks();
    RunHook(h.Scale, this);
    RunHook(h.ApplyLanguage, this);
    // Comes after scaling, so that a stored geometry is not scaled once more.
    RunHook(h.RestoreLayout, this);
    RunHook(h.Registered, this);
    RunHook(OnCreate, this);
}

// Runs the creation hooks first, so a provider sees the finished form. An old result is cleared,
// or it would pass for the outcome of this run.
TModalResult TForm::ShowModal()
{
    FormCreated();
    modalResult_ = mrNone;
    const TModalResult r = ExecModal(this, [this]() -> TModalResult {
        exec();
        return modalResult_ != mrNone ? modalResult_ : TModalResult(mrCancel);
    });
    // When a provider answered, no loop has set the result, so it is stored here for ModalResult.
    modalResult_ = r;
    return r;
}

void TForm::SetModalResult(TModalResult result)
{
    modalResult_ = result;
    // A form that is not running modally, such as one a provider is filling, only remembers the
    // result.
    if (result != mrNone && isVisible() && isModal()) done(result);
}

void TForm::SetButtonResult(QAbstractButton* button, TModalResult result)
{
    QPointer<TForm> self(this);
    connect(button, &QAbstractButton::clicked, this, [self, result] {
        if (self) self->SetModalResult(result);
    });
}

void TForm::done(int r)
{
    // Keeps a result already set by SetModalResult. Otherwise Qt's codes are translated: Rejected
    // is 0, the same number as mrNone, and must become mrCancel (2) to count as a decision.
    if (modalResult_ == mrNone) modalResult_ = r == QDialog::Accepted ? mrOK : r == QDialog::Rejected ? mrCancel : r;
    QDialog::done(r);
}

void TForm::showEvent(QShowEvent* e)
{
    // Among a page's controls Enter is no button press: only a dialog has a default button.
    if (IsEmbedded())
        for (QPushButton* b : findChildren<QPushButton*>())
            if (b->autoDefault()) b->setAutoDefault(false);
    FormCreated();
    QDialog::showEvent(e);
    RunHook(OnShow, this);
}

void TForm::closeEvent(QCloseEvent* e)
{
    bool canClose = true;
    // The handler may set canClose to false; the form then stays open and OnClose is not run.
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    if (!canClose) {
        e->ignore();
        return;
    }
    RunHook(OnClose, this);
    QDialog::closeEvent(e);
}

void TForm::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    // A spontaneous hide comes from the window system, for example on minimizing, and is no
    // closing.
    if (created_ && !IsEmbedded() && !e->spontaneous()) RunHook(FormHooks().Hidden, this);
}

void TForm::keyPressEvent(QKeyEvent* e)
{
    // QDialog would reject on Escape and press the default button on Enter.
    if (IsEmbedded()) {
        QWidget::keyPressEvent(e);
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TForm::event(QEvent* e)
{
    // The contains test keeps a form that its destructor has already removed from being added
    // again.
    if (e->type() == QEvent::WindowActivate && !IsEmbedded() && LiveForms().contains(this)) {
        LiveForms().removeAll(this);
        LiveForms().append(this);
    }
    return QDialog::event(e);
}
