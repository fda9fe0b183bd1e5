#pragma once
// A user's mouse on a data grid and on a drop-down list: the double click that
// opens a cell's in-place editor, and a pick from a combo's open list.
#include "platform/widgets/DBGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

// Double-clicks the cell of the row and field as the mouse makes it (press,
// release, second press) and returns the editor it opened, if any.
inline QWidget* DoubleClickCell(TDBGrid* g, int row, const char* field)
{
    TColumn* col = g->Columns().ColumnByFieldName(QLatin1String(field));
    if (!col) return nullptr;
    const QModelIndex at = g->model()->index(row, col->Index());
    g->scrollTo(at);
    const QPoint pt = g->visualRect(at).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, pt);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, pt);
    QApplication::processEvents();
    if (QWidget* e = g->indexWidget(at)) return e;
    // A lent editor sits on the viewport while it edits.
    for (QComboBox* e : g->viewport()->findChildren<QComboBox*>())
        if (e->isVisible()) return e;
    return nullptr;
}

// Opens the combo's list and clicks its item.
inline bool PickWithMouse(QComboBox* c, int item)
{
    if (!c || item < 0 || item >= c->count()) return false;
    c->showPopup();
    QApplication::processEvents();
    QAbstractItemView* v = c->view();
    const QModelIndex at = v->model()->index(item, c->modelColumn());
    v->scrollTo(at);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(at).center());
    QApplication::processEvents();
    return c->currentIndex() == item;
}
