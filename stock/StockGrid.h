#pragma once
// What every stock side list and stock grid shares, beside the variants,
// boxes, orders and positions: the side list's fields, the cell colours of a
// stock row and the shelf-life texts of the stock panels.
#include <QtGlobal>

class QColor;
class QDate;
class QRect;
class QString;
class TDataSet;
class TDBGrid;
class TField;
class TGridCanvas;
struct TGridDrawState;

// The remaining shelf life as the stock panel shows it: "0", "20 Tage",
// "1 Monat", "2 Monate"; days up to 25 either way, months beyond.
QString HaltbarRestText(const QDate& haltbar, const QDate& today);
// Background of the shelf-life edit: invalid for no date.
QColor HaltbarColor(const QDate& haltbar, const QDate& today);

// The fields every stock side list shows, on its dataset before it opens.
void DefLagerListFields(TDataSet* list);

// Draws a cell of a stock grid: the shared stock colours, rows of the
// reference variant as "own".
void DrawStockGridCell(TDBGrid* g, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& cv,
                       qint64 referenceVariant);
