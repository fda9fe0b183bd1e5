#pragma once
// The one colour language of every data grid. Every cell-drawing handler runs,
// for each cell: SetGridDrawFocusRect, its own column rule (brush colour),
// SetGridDrawColor, SetGridDrawColorSort, fill, DrawColumnCellMemo.
// The wheel (a record a notch, a page with Ctrl) is the grid's own.
#include "platform/widgets/DBGrid.h"

// Lowers the named components (r, g, b) by n, floor 0; system colours resolved.
TColor DarkenColor(TColor c, int r, int g, int b);

TDBGrid* SetGridDrawFocusRect(TDBGrid* grid, const QRect& rect, TGridDrawState state, TGridCanvas& canvas);
void SetGridDrawColor(TDBGrid* grid, TField* field, TGridDrawState state, TGridCanvas& canvas,
                      bool honourReadOnly, bool mark);
void SetGridDrawColorSort(TDBGrid* grid, TField* field, TGridDrawState state, TGridCanvas& canvas);
void DrawColumnCellMemo(TDBGrid* grid, const QRect& rect, int dataCol, TField* field, TGridDrawState state);

// The two generic handlers (assign to TDBGrid::OnDrawColumnCell).
void grdSortDrawColumnCell(TDBGrid* grid, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                           TGridCanvas& canvas);
void grdDrawColumnCell(TDBGrid* grid, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                       TGridCanvas& canvas);

// The column rule of grdDrawColumnCell alone: the brush it sets, or clNone.
TColor GridColumnRuleColor(TField* field);
// Status colours: of a project-like dataset, and of the address status buttons as designed.
TColor StatusColor(int status);
TColor AddressStatusDesignColor(int status);
