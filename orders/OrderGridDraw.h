#pragma once
// The cell painting that the order grids of the orders, part, project, device
// and address pages share (written beside the part orders, PartOrdersPage.cpp),
// so that a page paints an order grid without knowing the orders pages.
#include "platform/core/Color.h"

#include <QRect>

class QDate;
class TDBGrid;
class TGridCanvas;
class TField;
struct TGridDrawState;

// The colours of an order line's cell: status colours, prices on button face,
// due dates by today, archived lines and read-only columns greyed, the
// variant's status; the highlighted row a little darker.
TColor OrderTerminColor(const QDate& due, const QDate& today);  // clNone without a date
TColor OrderGridColumnColor(TField* field, const QDate& today);   // clNone: the grid's own
void DrawOrderGridCell(TDBGrid* grid, const QRect& rect, int column, TField* field, TGridDrawState state, TGridCanvas& canvas);
