#pragma once
// Small builders the document pages share: named tool buttons, guarded
// clicks, the right button released on a tool button, labelled data edits.
#include "common/FormBuild.h"
#include "platform/core/Color.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <functional>

namespace docsui {

using formbuild::OnClick;

inline QToolButton* Btn(QWidget* parent, const char* name, const QString& text, const QString& hint = {},
                        bool checkable = false)
{
    return formbuild::Button(parent, name, text, hint, checkable);
}

// The right mouse button released on a tool button (its left click stays its own).
class TRightUp : public QObject {
public:
    TRightUp(QToolButton* b, std::function<void(Qt::KeyboardModifiers)> fn) : QObject(b), fn_(std::move(fn))
    {
        b->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::RightButton) {
                const Qt::KeyboardModifiers mods = m->modifiers();
                CallGuarded([&] { fn_(mods); });
                return true;
            }
        }
        return false;
    }

private:
    std::function<void(Qt::KeyboardModifiers)> fn_;
};

inline TDBEdit* Edit(QGridLayout* g, int row, int col, const QString& caption, QWidget* parent, const char* name,
                     TDataSource* ds, const char* field, int span = 1)
{
    auto* l = new QLabel(caption, parent);
    auto* e = new TDBEdit(parent, QLatin1String(name));
    e->SetDataSource(ds);
    e->SetDataField(QLatin1String(field));
    l->setBuddy(e);
    g->addWidget(l, row, col);
    g->addWidget(e, row, col + 1, 1, span);
    return e;
}

// A row of controls placed in one cell of a grid layout.
inline QWidget* EditRow(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    return w;
}

// Editable controls on the default colour, locked ones on button face.
inline void Paint(QWidget* w, bool editable)
{
    w->setStyleSheet(editable ? QString() : QStringLiteral("background-color: %1;").arg(ToQColor(clBtnFace).name()));
}

}  // namespace docsui
