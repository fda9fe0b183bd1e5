/*
 * Connects each new grid to the shared drawing, editor, sort and menu functions.
 * InstallGridServices puts AttachGridServices into the creation hook of TDBGrid, and the handlers
 * it sets look at the grid's object name at each event to choose what applies. Grids made before
 * the hook is set do not get the handlers.
 */
#include "common/GridServices.h"

#include "common/GridContext.h"
#include "common/GridDraw.h"
#include "common/GridEditors.h"
#include "common/GridSort.h"
#include "common/Popup.h"
#include "platform/widgets/DBGrid.h"

namespace {

bool NamedOneOf(const TDBGrid* grid, std::initializer_list<const char*> names)
{
    const QString n = grid->objectName();
    for (const char* x : names)
        if (n == QLatin1String(x)) return true;
    return false;
}

// The console's result grid keeps its own mouse handling and column layout.
bool IsDebugGrid(const TDBGrid* grid) { return grid->objectName() == QLatin1String("grdDebug"); }

void OpenCommandMenu(TDBGrid* grid, const QPoint& pos)
{
    if (GridContext().OpenCommandMenu) GridContext().OpenCommandMenu(grid, pos);
}

}  // namespace

void AttachGridServices(TDBGrid* grid)
{
    if (!grid) return;
    // Names are read when the event comes: a page names its grid after making it.
    grid->OnDrawColumnCell = [](TDBGrid* g, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                                TGridCanvas& canvas) {
        if (NamedOneOf(g, {"grdBBew", "grdPDokuB", "grdDebug"}))
            grdSortDrawColumnCell(g, rect, dataCol, field, state, canvas);
        else
            grdDrawColumnCell(g, rect, dataCol, field, state, canvas);
    };
    grid->OnSelectEditor = [](TDBGrid* g, int, TField* field, QWidget*& editor) {
        // In read-only mode no shared editor is handed out at all, not even the read-only text
        // box.
        if (GridReadOnlyMode()) return;
        // The general key and long-text columns come first; the special grids are asked only for
        // fields left over.
        if (grdSelectEditor(g, field, editor)) return;
        if (NamedOneOf(g, {"grdAddr", "grdAdrK", "grdKiste"})) grdBeschreibungSelectEditor(g, field, editor);
    };
    // Unlike the handlers below, this one has no exception for grdDebug.
    grid->OnTitleClick = grdTitleClick;
    grid->OnColumnMoved = [](TDBGrid* g, int from, int to) {
        if (!IsDebugGrid(g)) grdColumnMoved(g, from, to);
    };
    grid->OnColumnSized = [](TDBGrid* g) {
        if (!IsDebugGrid(g)) grdColumnSized(g);
    };
    grid->OnMouseUp = [](TDBGrid* g, Qt::MouseButton button, Qt::KeyboardModifiers mods, const QPoint& pos) {
        if (!IsDebugGrid(g)) grdMouseUp(g, button, mods, pos, OpenCommandMenu);
    };
}

void InstallGridServices() { TDBGrid::CreationHook() = AttachGridServices; }

// Affects only grids made from now on; existing ones keep their handlers.
void UninstallGridServices() { TDBGrid::CreationHook() = nullptr; }
