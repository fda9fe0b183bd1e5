/*
 * Runs a form's Ctrl+key commands ahead of the focused widget, by filtering the events of the
 * whole application and passing on those that are not for this form.
 */
#include "settings/uKeyPreview.h"

#include "platform/forms/Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TKeyPreview::TKeyPreview(QWidget* form, std::map<int, std::function<void()>> ctrlKeys)
    : QObject(form), form_(form), keys_(std::move(ctrlKeys))
{
    qApp->installEventFilter(this);
}

bool TKeyPreview::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
    auto* w = qobject_cast<QWidget*>(o);
    // form_ has to be a top-level window, since it is compared with the receiver's window().
    if (!w || w->window() != form_) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    // Ctrl must be the only modifier, so Ctrl+Shift combinations pass through.
    if (k->modifiers() != Qt::ControlModifier) return false;
    const auto it = keys_.find(k->key());
    if (it == keys_.end()) return false;
    if (e->type() == QEvent::ShortcutOverride) {
        // Delivered as a key press, which the filter then takes.
        e->accept();
        return true;
    }
    CallGuarded(it->second);
    return true;
}
