/*
 * Builds popup menus whose items mirror a list of buttons or check boxes, each item carrying its
 * control's tag in the "Tag" property. CreatePopup makes the menu and stores it in the caller's
 * holder; the functions that add items or a submenu do nothing while that pointer is null, so it
 * has to run first. Items are made in one place, NewItem, which passes a click on to the caller's
 * handler.
 */
#include "common/Popup.h"

#include "common/SharedHandlers.h"
#include "common/uErrMessages.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>

// A null control fails both casts and gives 0, as does a widget without a "Tag" property.
int ControlTag(const QWidget* c)
{
    if (auto* s = dynamic_cast<const TStatusButton*>(c)) return s->Tag;
    if (auto* b = dynamic_cast<const TDBCheckBox*>(c)) return b->Tag;
    return c ? c->property("Tag").toInt() : 0;
}

namespace {
QAction* NewItem(QMenu* menu, const QString& caption, const TMenuClick& onClick, int tag, bool checkable, bool checked)
{
    auto* a = new QAction(caption, menu);
    a->setCheckable(checkable);
    a->setChecked(checked);
    a->setProperty("Tag", tag);
    // Qt flips the check mark before it emits triggered, so the handler sees the new state. The
    // menu owns the action and is the connection's context, so the connection ends with it.
    if (onClick) QObject::connect(a, &QAction::triggered, menu, [a, onClick] { CallGuarded([&] { onClick(a); }); });
    menu->addAction(a);
    return a;
}

void AddControlItems(QMenu* menu, const TMenuClick& onClick, const QList<QWidget*>& controls, int kind, bool check)
{
    for (QWidget* c : controls) {
        if (kind == pkCheckBoxes) {
            if (auto* cb = dynamic_cast<TDBCheckBox*>(c)) NewItem(menu, cb->text(), onClick, cb->Tag, true, false);
            continue;
        }
        if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            const QString caption = b->toolTip().isEmpty() ? b->text() : b->toolTip();
            NewItem(menu, caption, onClick, ControlTag(b), true, check);
        }
    }
}
}  // namespace

void CreatePopup(QWidget* owner, QMenu*& holder, const QString& name, const TMenuClick& onClick,
                 const QList<QWidget*>& controls, int kind)
{
    TRACE(QStringLiteral("CreatePopup(") + name + QLatin1Char(')'));
    // Deleting the old menu deletes its items and submenus too, so QAction pointers kept from it
    // are invalid afterwards.
    if (holder) {
        delete holder;
        holder = nullptr;
    }
    holder = new QMenu(owner);
    holder->setObjectName(name);
    holder->setProperty("Tag", -1);
    AddControlItems(holder, onClick, controls, kind, true);
}

QAction* AddPopupItem(QWidget*, QMenu* holder, const QString& caption, const TMenuClick& onClick, int tag, bool checked)
{
    if (!holder) return nullptr;
    return NewItem(holder, caption, onClick, tag, true, checked);
}

void AddPopupSubitem(QWidget*, QMenu* holder, const QString& caption, const TMenuClick& onClick,
                     const QList<QWidget*>& controls, int kind)
{
    if (!holder || caption.isEmpty()) return;
    TRACE("AddPopupSubitem");
    QMenu* sub = holder->addMenu(caption);
    AddControlItems(sub, onClick, controls, kind, false);
}
