#pragma once
// The data grid: a QTableView over a model adapter of a dataset, bound
// through a data source. Columns follow the dataset's visible fields in field
// order; rows come lazily (the model asks the dataset for the next block as
// the view scrolls, never a query per painted cell); the current row follows
// the dataset's cursor and back.
//
// Cell drawing: OnDrawColumnCell runs for every data cell with the painted
// row current in the dataset (a TRowScope), so the handler reads that row's
// fields; it sets the canvas's brush and font before the cell is painted the
// standard way, or paints itself and calls DefaultDrawColumnCell.
#include "platform/core/Color.h"

#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QStyleOptionViewItem;
class TDataSource;
class TDataSet;
class TField;
class TDBGrid;
struct TBookmark;

// Column widths are kept in characters: a character is half the width of "MX".
int GridCharWidth(const QWidget* grid);

struct TGridDrawState {
    bool Selected = false;     // the cell is selected (the current cell, or its row with dgRowSelect)
    bool Focused = false;      // the current cell of the focused grid
    bool Highlighted = false;  // a cell of the current record's row (dgRowHighlight)
};

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = int;

// What a draw handler sets before the cell is painted. Starts with the
// colours the grid would use (highlight for selected cells, else the base).
class TGridCanvas {
public:
    TColor BrushColor = clWindow;
    TColor FontColor = clWindowText;
    TFontStyles FontStyle = 0;
    // For handlers that paint themselves (the cell rectangle is given to the handler).
    QPainter* Painter() const { return painter_; }
    // Fills the rectangle with BrushColor now.
    void FillRect(const QRect& r);

private:
    friend class TDBGrid;
    friend class TDBGridDelegate;
    QPainter* painter_ = nullptr;
    bool drawn_ = false;
};

class TColumnTitle {
public:
    QString Caption() const;  // the field's display label unless set
    void SetCaption(const QString& caption);

private:
    friend class TColumn;
    friend class TDBGrid;
    class TColumn* column_ = nullptr;
    QString caption_;
    bool set_ = false;
};

// How a column shows and edits its value: as text, or as a check box that a
// click or the space key toggles between 1 and 0.
enum TColumnButtonStyle { cbsAuto, cbsCheckboxColumn };

class TColumn {
public:
    TField* Field() const { return field_; }
    const QString& FieldName() const { return fieldName_; }
    TColumnTitle& Title() { return title_; }
    const TColumnTitle& Title() const { return title_; }
    int Width() const { return width_; }  // pixels
    void SetWidth(int w);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);  // hides the column only; the field keeps its Visible
    TColumnButtonStyle ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TColumnButtonStyle style);
    int Index() const { return index_; }  // position among the grid's columns
    // Moves the column, and with it the field, to another position.
    void SetIndex(int i);
    TDBGrid* Grid() const { return grid_; }

private:
    friend class TDBGrid;
    friend class TColumnTitle;
    TDBGrid* grid_ = nullptr;
    TField* field_ = nullptr;
    QString fieldName_;
    TColumnTitle title_;
    int width_ = 64;
    bool widthSet_ = false;  // sized by the user or by code: kept over rebuilds
    bool visible_ = true;
    int index_ = 0;
    TColumnButtonStyle buttonStyle_ = cbsAuto;
};

class TDBGridColumns {
public:
    int Count() const { return int(items_.size()); }
    TColumn* Items(int i) const { return items_.at(i).get(); }
    TColumn* operator[](int i) const { return Items(i); }
    TColumn* ColumnByFieldName(const QString& name) const;  // case-insensitive, nullptr when none

private:
    friend class TDBGrid;
    std::vector<std::unique_ptr<TColumn>> items_;
};

enum TDBGridOption {
    dgEditing = 0x1,         // cells can be edited in place
    dgTitles = 0x2,          // the title row is shown
    dgColumnResize = 0x4,    // the user may size columns
    dgColumnMove = 0x8,      // the user may drag columns (reorders the fields)
    dgRowSelect = 0x10,      // whole rows are selected
    dgMultiselect = 0x20,    // several rows can be selected (SelectedRows)
    dgRowHighlight = 0x40,   // the current record's row gets the Highlighted state
    dgAlwaysShowSelection = 0x80,
    // Editors open by typing, F2, or a click on the current cell: a
    // double-click stays the grid's own action (OnDblClick).
    dgEditByKey = 0x100,
};
using TDBGridOptions = int;
constexpr TDBGridOptions dgDefaultOptions = dgEditing | dgTitles | dgColumnResize | dgColumnMove;

// A cell of the grid by mouse position: row -1 is the title row, col -1 outside the columns.
struct TGridCoord {
    int col = -1;
    int row = -1;
};

class TDBGrid : public QTableView {
public:
    explicit TDBGrid(QWidget* parent = nullptr, const QString& name = {});
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* ds);
    TDataSet* DataSet() const;  // of the data source, nullptr when none

    TDBGridOptions Options() const { return options_; }
    void SetOptions(TDBGridOptions o);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);
    int Tag = 0;

    TDBGridColumns& Columns() { return columns_; }
    const TDBGridColumns& Columns() const { return columns_; }
    TColumn* SelectedColumn() const;  // the column of the current cell
    TField* SelectedField() const;
    int VisibleRowCount() const;  // fully visible data rows
    int TopRow() const;  // the record position shown in the first data row
    TGridCoord MouseCoord(const QPoint& gridPos) const;  // position in grid coordinates

    // Rows selected with dgMultiselect, as bookmarks of the dataset.
    QVector<TBookmark> SelectedRows() const;

    // Paints the cell the standard way with the canvas of the running draw
    // handler (only valid inside OnDrawColumnCell).
    void DefaultDrawColumnCell(const QRect& rect, int dataCol, TField* field, TGridDrawState state);

    // Events
    std::function<void(TDBGrid*, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                       TGridCanvas& canvas)>
        OnDrawColumnCell;
    // May hand out an editor for the cell about to be edited. The editor stays
    // the handler's: the grid places it over the cell, shows and hides it, never
    // deletes it, and does not write its value (its own handler does).
    std::function<void(TDBGrid*, int dataCol, TField* field, QWidget*& editor)> OnSelectEditor;
    std::function<void(TColumn*)> OnTitleClick;
    // Column positions among the grid's columns (0-based, no indicator column).
    // Runs after the field was moved, before Columns() is rebuilt.
    std::function<void(TDBGrid*, int fromIndex, int toIndex)> OnColumnMoved;
    std::function<void(TDBGrid*)> OnColumnSized;
    std::function<void(TDBGrid*, Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&)> OnMouseUp;
    std::function<void(TDBGrid*)> OnDblClick;
    // Runs first on a wheel notch (down: towards the user); handled stops the grid's own move.
    std::function<void(TDBGrid*, bool down, Qt::KeyboardModifiers, const QPoint&, bool& handled)> OnMouseWheel;

    // Moves the dataset by one wheel notch; false when there is no open dataset.
    bool DoMouseWheel(bool down, Qt::KeyboardModifiers modifiers);

    // Runs for every grid at the end of its construction, so the program's
    // shared handlers reach each grid without code of its page. A handler the
    // page assigns afterwards replaces the shared one.
    static std::function<void(TDBGrid*)>& CreationHook();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class TDBGridModel;
    friend class TDBGridDelegate;
    friend class TGridDataLink;
    friend class TColumn;
    friend class TColumnTitle;
    struct Impl;
    std::unique_ptr<Impl> d;
    TDBGridColumns columns_;
    TDBGridOptions options_ = dgDefaultOptions;
    bool readOnly_ = false;

    void DataEvent(int event, TField* field);
    void RebuildColumns();
    void ApplyColumnsToHeader();
    void SyncRows();
    void SyncCurrent();
    void UpdateEditTriggers();
    TColumn* ColumnOf(const TField* field) const;
    bool CanToggle(int col) const;
    void ToggleCheckBox(int row, int col);
    int DefaultWidth(TField* f) const;
    void HeaderMoved(int logical, int oldVisual, int newVisual);
    void HeaderResized(int logical, int oldSize, int newSize);
    void MoveColumn(int from, int to);
    void PaintCell(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index);
    void DefaultPaint(QPainter* p, const QStyleOptionViewItem& option, TField* field, const TGridCanvas& canvas);
};
