/*
 * Works out the brush and font colour of a grid cell step by step and then paints it. The steps
 * pass their result on through the canvas: the brush is reset to clWindow, a column rule may
 * replace it, read-only and selection colours follow, and the sort tint comes last. Their order
 * matters, because each step reads the brush the one before it left. grdDrawColumnCell uses the
 * built-in rule, SharedDrawWithRule takes one from the caller, and grdSortDrawColumnCell applies
 * the sort tint alone.
 */
#include "common/GridDraw.h"
#include "common/GridDrawRule.h"

#include "common/FieldTexts.h"
#include "common/GridContext.h"
#include "common/GridSort.h"
#include "common/uErrMessages.h"
#include "common/uscaledpi.h"
#include "platform/db/DataSet.h"
#include "platform/db/MemDataset.h"

#include <QDate>
#include <memory>

namespace {
// Cell handlers run for every painted cell: traced only in the lowest debug mode.
struct TDrawCellTrace {
    explicit TDrawCellTrace(const char* name)
    {
        // The guard lives as long as this object, so the trace spans the whole handler; in other
        // modes nothing is allocated.
        if (DebugMode == 1) guard = std::make_unique<TTraceGuard>(QString::fromLatin1(name));
    }
    std::unique_ptr<TTraceGuard> guard;
};

bool IsBlobOrMemo(const TField* f)
{
    const TFieldType t = f->DataType();
    return t == TFieldType::ftBlob || t == TFieldType::ftMemo || t == TFieldType::ftWideMemo;
}

bool NameIs(const TField* f, const char* name)
{
    return f->FieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool DrawDatasetEmpty(const TField* f) { return !f->DataSet() || f->DataSet()->IsEmpty(); }
}  // namespace

TColor DarkenColor(TColor c, int r, int g, int b)
{
    const QColor q = ToQColor(c);
    return RGBToColor(std::max(0, q.red() - r), std::max(0, q.green() - g), std::max(0, q.blue() - b));
}

TDBGrid* SetGridDrawFocusRect(TDBGrid* grid, const QRect& rect, TGridDrawState state, TGridCanvas& canvas)
{
    TDrawCellTrace t("SetGridDrawFocusRect");
    if (state.Focused) GridContext().GridFocusRect = rect;
    // SetGridDrawColor shades only a clWindow brush as read-only, so this reset has to come before
    // the column rule.
    canvas.BrushColor = clWindow;
    return grid;
}

void SetGridDrawColor(TDBGrid* grid, TField* field, TGridDrawState state, TGridCanvas& canvas, bool honourReadOnly,
                      bool mark)
{
    TDrawCellTrace t("SetGridDrawColor");
    (void)grid;
    // Selection wins over a rule's colour, which is overwritten here.
    if (state.Selected || state.Focused) {
        canvas.BrushColor = clNavy;
        canvas.FontColor = clWindow;
        return;
    }
    // Without a record to show, a rule's colour is dropped as well.
    if (!field || DrawDatasetEmpty(field)) {
        canvas.BrushColor = clWindow;
        return;
    }
    TColor c = canvas.BrushColor;
    // A brush that a rule has changed is not shaded here, so status colours keep their exact
    // value. Highlighting darkens either kind: on a white window, a read-only cell goes from 255
    // to 240 and, when highlighted, to 225 in each component.
    if (c == clWindow && ((honourReadOnly && field->ReadOnly()) || IsBlobOrMemo(field) || mark))
        c = DarkenColor(c, 15, 15, 15);
    if (state.Highlighted) c = DarkenColor(c, 15, 15, 15);
    canvas.BrushColor = c;
}

void SetGridDrawColorSort(TDBGrid* grid, TField* field, TGridDrawState state, TGridCanvas& canvas)
{
    TDrawCellTrace t("SetGridDrawColorSort");
    TDataSet* ds = grid ? grid->DataSet() : nullptr;
    // In-memory datasets get no sort tint and also keep the font colour they came with.
    if (!ds || dynamic_cast<TMemDataset*>(ds)) return;
    if (!state.Selected && !state.Focused && field) {
        const QStringList sorted = SortFieldNames(ds->SortedFields());
        int pos = -1;
        // The position in the sort order sets the strength. Lowering red and blue alone tints
        // towards green: white becomes 223, 255, 223 for the first sort field and 245, 255, 245
        // for later ones.
        for (int i = 0; i < sorted.size() && pos < 0; ++i)
            if (sorted[i].compare(field->FieldName(), Qt::CaseInsensitive) == 0) pos = i;
        if (pos == 0)
            canvas.BrushColor = DarkenColor(canvas.BrushColor, 32, 0, 32);
        else if (pos > 0)
            canvas.BrushColor = DarkenColor(canvas.BrushColor, 10, 0, 10);
    }
    // Runs for unsorted and selected cells too, so it replaces a font colour set earlier,
    // including the clWindow of a selected cell.
    if (canvas.BrushColor != clDefault) canvas.FontColor = ReadableTextColor(canvas.BrushColor);
}

void DrawColumnCellMemo(TDBGrid* grid, const QRect& rect, int dataCol, TField* field, TGridDrawState state)
{
    TDrawCellTrace t("DrawColumnCellMemo");
    if (field && (NameIs(field, "Beschreibung") || NameIs(field, "Bemerkung"))) {
        // The field's text handler is lent out for this one draw and put back on both ways out;
        // otherwise the shortened text would stay on the field for other users. A handler the
        // field already has is kept.
        auto saved = field->OnGetText;
        if (!saved) field->OnGetText = qBeschreibungGetText;
        try {
            grid->DefaultDrawColumnCell(rect, dataCol, field, state);
        } catch (...) {
            field->OnGetText = saved;
            throw;
        }
        field->OnGetText = saved;
        return;
    }
    grid->DefaultDrawColumnCell(rect, dataCol, field, state);
}

void grdSortDrawColumnCell(TDBGrid* grid, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                           TGridCanvas& canvas)
{
    TDrawCellTrace t("grdSortDrawColumnCell");
    SetGridDrawColorSort(grid, field, state, canvas);
    canvas.FillRect(rect);
    grid->DefaultDrawColumnCell(rect, dataCol, field, state);
}

TColor StatusColor(int status)
{
    switch (status) {
    case 1: return 0xA0A0FF;
    case 2: return 0xA0FFFF;
    case 3: return 0xA0FFA0;
    case 4: return 0xFFA0A0;
    case 5: return 0x82CAC9;
    case 6: return 0xFFC0FF;
    default: return clBtnFace;
    }
}

TColor AddressStatusDesignColor(int status)
{
    static const TColor colors[8] = {clBtnFace, 0xA0FFA0, 0xA0FFFF, 0xA0A0FF, 0xFFC0FF, 0xFFA0A0, 0x82CAC9, 0x00B0FF};
    return status >= 0 && status < 8 ? colors[status] : clBtnFace;
}

TColor GridColumnRuleColor(TField* field)
{
    // clNone means the rule has no opinion and the caller keeps its brush; clWhite is a real
    // colour and does replace it.
    if (!field) return clNone;
    TDataSet* ds = field->DataSet();
    if (NameIs(field, "GebDatum")) {
        if (field->IsNull()) return clWhite;
        const QDate today = QDate::currentDate();
        const QDate born = field->AsDateTime().date();
        // The birth date is moved into the current year to compare it with today: someone born on
        // 29 February 2000 is matched on 1 March in 2025.
        QDate birthday(today.year(), born.month(), born.day());
        // 29 February in a year without it: the birthday is on 1 March.
        if (!birthday.isValid()) birthday = QDate(today.year(), 3, 1);
        if (birthday == today) return 0xA0FFA0;
        if (birthday == today.addDays(1)) return 0xA0FFFF;
        if (birthday == today.addDays(-1)) return 0xA0A0FF;
        return clWhite;
    }
    if (NameIs(field, "Status") || NameIs(field, "FStatus")) {
        if (field->IsNull()) return clNone;
        const int v = field->AsInteger();
        // A GebDatum field in the same dataset selects the address palette. Status 1 is then
        // 0xA0FFA0 by design, but 0xA0A0FF in other datasets.
        if (ds && ds->FindField(QStringLiteral("GebDatum"))) {
            // Checked before the hook is called, so the hook sees only 0 to 7.
            if (v < 0 || v > 7) return clBtnFace;
            const auto& hook = GridContext().AddressStatusColor;
            return hook ? hook(v) : AddressStatusDesignColor(v);
        }
        return StatusColor(v);
    }
    if (NameIs(field, "RepBes") || NameIs(field, "KundeBes")) return ds && !ds->IsEmpty() ? clBtnFace : clNone;
    if (NameIs(field, "Projekt_ID") || NameIs(field, "Projekteinzel_ID")) {
        TField* p = ds ? ds->FindField(QStringLiteral("Projekt_ID")) : nullptr;
        TField* e = ds ? ds->FindField(QStringLiteral("Projekteinzel_ID")) : nullptr;
        if (!p || !e) return clNone;
        // The cell is greyed by its counterpart's value, not its own: a Projekt_ID of 5 greys the
        // Projekteinzel_ID cell of that record.
        TField* other = field == p ? e : p;
        return other->AsInteger() > 0 ? clBtnFace : clNone;
    }
    return clNone;
}

void grdDrawColumnCell(TDBGrid* grid, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                       TGridCanvas& canvas)
{
    TDrawCellTrace t("grdDrawColumnCell");
    SetGridDrawFocusRect(grid, rect, state, canvas);
    const TColor rule = GridColumnRuleColor(field);
    if (rule != clNone) canvas.BrushColor = rule;
    SetGridDrawColor(grid, field, state, canvas, true, false);
    SetGridDrawColorSort(grid, field, state, canvas);
    canvas.FillRect(rect);
    DrawColumnCellMemo(grid, rect, dataCol, field, state);
}

std::function<void(TDBGrid*, const QRect&, int, TField*, TGridDrawState, TGridCanvas&)> SharedDrawWithRule(
    TGridColumnRule rule)
{
    // The handler owns its copy of the rule, which may be empty; cells then get only the shared
    // colours.
    return [rule = std::move(rule)](TDBGrid* grid, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                                    TGridCanvas& canvas) {
        TCellTrace t("grdDrawColumnCell");
        SetGridDrawFocusRect(grid, rect, state, canvas);
        const TColor before = canvas.FontColor;
        if (rule) rule(field, state, canvas);
        // Taken before the next two calls, as both can overwrite the font. A rule that sets the
        // colour already there counts as having set none.
        const TColor font = canvas.FontColor;
        SetGridDrawColor(grid, field, state, canvas, true, false);
        SetGridDrawColorSort(grid, field, state, canvas);
        // A rule's own text colour (white on a dark status) stays.
        if (font != before && !state.Selected && !state.Focused) canvas.FontColor = font;
        canvas.FillRect(rect);
        DrawColumnCellMemo(grid, rect, dataCol, field, state);
    };
}
