#pragma once
// Popup menus built in code: status filters from buttons or check boxes.
#include <QList>
#include <QPoint>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;
class TDataSet;
class TDBGrid;

using TMenuClick = std::function<void(QAction*)>;
enum { pkSpeedButtons = 0, pkCheckBoxes = 1 };

// (Re)creates the menu in holder: one item per speed button (hint or caption,
// checked, the button's tag) or, with kind 1, per data-aware check box
// (caption, unchecked, its tag). The item's tag is its "Tag" property.
void CreatePopup(QWidget* owner, QMenu*& holder, const QString& name, const TMenuClick& onClick,
                 const QList<QWidget*>& controls, int kind);
QAction* AddPopupItem(QWidget* owner, QMenu* holder, const QString& caption, const TMenuClick& onClick, int tag,
                      bool checked);
// Nothing when there is no menu or the caption is empty.
void AddPopupSubitem(QWidget* owner, QMenu* holder, const QString& caption, const TMenuClick& onClick,
                     const QList<QWidget*>& controls, int kind);
int ControlTag(const QWidget* control);
