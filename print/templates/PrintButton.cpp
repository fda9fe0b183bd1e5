/*
 * Turns mouse events on a tool button into calls of the two print hooks. The hooks live in one
 * static object and are read at the moment of the click, so buttons can be wired before they are
 * filled; an empty hook makes the click do nothing.
 */
#include "print/templates/PrintButton.h"

#include "platform/forms/Application.h"

#include <QEvent>
#include <QMouseEvent>
#include <QToolButton>

namespace {

class TPrintRightMouseUp : public QObject {
public:
    TPrintRightMouseUp(QToolButton* b, std::function<void()> fn) : QObject(b), fn_(std::move(fn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::ContextMenu) return true;
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            auto* b = static_cast<QToolButton*>(watched);
            // After a press the button keeps getting the mouse events, so a release dragged
            // outside its rectangle arrives here too and must not run fn_.
            if (b->isEnabled() && b->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
                CallGuarded(fn_);
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> fn_;
};

}  // namespace

TPrintButtonHooks& PrintButtonHooks()
{
    static TPrintButtonHooks hooks;
    return hooks;
}

void OnRightMouseUp(QToolButton* button, std::function<void()> fn)
{
    if (!button) return;
    button->setContextMenuPolicy(Qt::PreventContextMenu);
    // The filter is a child of the button and is deleted with it.
    button->installEventFilter(new TPrintRightMouseUp(button, std::move(fn)));
}

void WirePrintClick(QToolButton* button, TDataSet* dataset)
{
    if (!button) return;
    QObject::connect(button, &QToolButton::clicked, button, [button, dataset] {
        CallGuarded([&] {
            if (const auto& print = PrintButtonHooks().PrintPage) print(dataset, button);
        });
    });
}

void WirePrintButton(QToolButton* button, TDataSet* dataset)
{
    WirePrintClick(button, dataset);
    OnRightMouseUp(button, [button, dataset] {
        if (const auto& show = PrintButtonHooks().ShowMenu) show(button, dataset);
    });
}
