#pragma once
// Sorting, column order, width and visibility of every data grid by mouse:
// title click cycles ascending / descending / dropped; a dragged column
// reorders the fields; a sized column sets the field's display width;
// Shift+Ctrl+click on a title hides that column's field; a right click on
// a title opens the column menu popTbl.
//
// Sort state lives in the dataset's SortedFields ("Name;ID", descending as
// "Name DESC;ID DESC"): the field names and a sort type, 0 ascending, 1 descending.
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>

class QMenu;
class QPoint;
class QWidget;
class TColumn;
class TDataSet;
class TDBGrid;
class TField;
class QLabel;

// Names of a SortedFields text (split at ";" only, double quotes group).
QStringList SortFieldNames(const QString& sortedFields);
int SortTypeOf(const QString& sortedFields);
QString SortedFieldsText(const QStringList& names, int sortType);

void grdTitleClick(TColumn* column);
// The label above a position grid: "(" + display label of the first sort field (else of Bezeichnung) + ")".
void UpdateSuchInLabel(TDataSet* dataset, QLabel* label);
void grdColumnMoved(TDBGrid* grid, int fromIndex, int toIndex);
void grdColumnSized(TDBGrid* grid);

// The column menu: field items before the separator and "Alle" (mnTblAll).
class TColumnMenu {
public:
    explicit TColumnMenu(QWidget* owner);
    QMenu* popTbl() const { return menu_; }
    // Rebuilds the field items for the dataset (not IDGUID, IDGUIDT).
    void Fill(TDataSet* dataset);
    void mnTbl(QObject* item);
    void mnTblAllClick();
    // The grid whose focused control gets disabled and enabled again after a change.
    std::function<TDBGrid*()> FocusedGrid;

private:
    QMenu* menu_;
};
TColumnMenu& ColumnMenu();

// The title-row part of the mouse-up handler; a right click on a data cell
// calls onDataCellMenu (the grid command menu). Returns true when it acted.
bool grdMouseUp(TDBGrid* grid, Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos,
                const std::function<void(TDBGrid*, const QPoint&)>& onDataCellMenu = {});
// Attaches title click, column moved, column sized and mouse up to a grid.
void AttachGridHandlers(TDBGrid* grid, const std::function<void(TDBGrid*, const QPoint&)>& onDataCellMenu = {});
