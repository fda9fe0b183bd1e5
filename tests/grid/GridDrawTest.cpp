// The one colour language, seen from real painting: the draw handler's
// canvas colours are recorded for every painted cell.
#include "GridFixture.h"
#include "common/GridDraw.h"
#include "common/uscaledpi.h"

#include <QDate>
#include <QMap>
#include <QProxyStyle>
#include <QStyleOptionViewItem>

namespace {
// One painted cell: the colours the draw handler left on the canvas, and the text, which is filled
// in after painting because the style sees it, not the handler.
struct Seen {
    TColor brush = 0, font = 0;
    QString text;
};

// Sees the text every cell is painted with.
class TTextSpyStyle : public QProxyStyle {
public:
    // Notes the text under the cell's rectangle and then paints as usual. The method is const in
    // Qt, hence the mutable table. Other controls, and options of another type, pass through
    // unrecorded.
    void drawControl(ControlElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override
    {
        if (e == CE_ItemViewItem)
            if (auto* v = qstyleoption_cast<const QStyleOptionViewItem*>(o)) texts[v->rect] = v->text;
        QProxyStyle::drawControl(e, o, p, w);
    }
    mutable QHash<QRect, QString> texts;
};

// Paints a grid off screen and reports what the draw handler chose for each cell. Handler and
// style each see only half: the handler knows row, field and colours, the style knows the text.
// The cell rectangle is what joins the two. Only cells that are actually painted appear in the
// result, so the tests give their grids enough room.
class DrawTest : public ::testing::Test {
protected:
    // Paints the grid and returns what the handler set, by (row, field name).
    QMap<QPair<int, QString>, Seen> Paint(TDBGrid& g, bool generic = true)
    {
        QMap<QPair<int, QString>, Seen> out;
        // Wraps the real handler and reads the canvas after it has run. The row is asked of the
        // dataset, which stands on the painted row at that moment.
        g.OnDrawColumnCell = [&](TDBGrid* grid, const QRect& r, int col, TField* f, TGridDrawState st, TGridCanvas& c) {
            if (generic)
                grdDrawColumnCell(grid, r, col, f, st, c);
            else
                grdSortDrawColumnCell(grid, r, col, f, st, c);
            out[{f->DataSet()->CurrentRow(), f->FieldName()}] = {c.BrushColor, c.FontColor, QString()};
            rects[{f->DataSet()->CurrentRow(), f->FieldName()}] = r;
        };
        auto* spy = new TTextSpyStyle;
        // setStyle does not take ownership, so the grid is made the parent and deletes the spy. A
        // second Paint on the same grid installs a fresh spy with an empty table.
        spy->setParent(&g);
        g.setStyle(spy);
        // grab() paints at once, so both tables are filled when it returns.
        g.grab();
        for (auto it = out.begin(); it != out.end(); ++it) it->text = spy->texts.value(rects.value(it.key()));
        // The lambda refers to locals of this function and must not outlive it.
        g.OnDrawColumnCell = nullptr;
        return out;
    }
    QMap<QPair<int, QString>, QRect> rects;
    // Turns the symbolic window colour into real channel values, which DarkenColor's expected
    // results are built from. Where a cell is left untouched, the tests compare with clWindow
    // itself.
    TColor Window() const { return FromQColor(ToQColor(clWindow)); }
};

// Returns the dataset closed, and the caller owns it. The three rows cover a low status, status 7
// and an empty one, and one description has a line break.
TRowsDataset* Projects()
{
    auto* ds = new TRowsDataset("qProjekt", {{"ID", TFieldType::ftInteger}, {"Name", TFieldType::ftString, 20},
                                             {"Datum", TFieldType::ftDate}, {"Status", TFieldType::ftInteger},
                                             {"Beschreibung", TFieldType::ftMemo}, {"Frei", TFieldType::ftString, 5}});
    ds->rows = {{1, "a", QDate(2024, 1, 1), 1, "eins\nzwei", "x"},
                {2, "b", QDate(2024, 1, 2), 7, "drei", "y"},
                {3, "c", QDate(2024, 1, 3), QVariant(), "", "z"}};
    return ds;
}
}  // namespace

TEST_F(DrawTest, SortTintReadOnlyHighlightAndSelection)
{
    std::unique_ptr<TRowsDataset> ds(Projects());
    ds->Open();
    ds->FieldByName("ID")->SetReadOnly(true);
    // Name is the first sort field and Datum the second, which is why their tints differ in
    // strength.
    ds->SetSortedFields("Name;Datum");
    TDataSource src(ds.get());
    TDBGrid grid(nullptr, "grdProjekt");
    grid.SetOptions(grid.Options() | dgRowHighlight);
    grid.SetDataSource(&src);
    ShowGrid(&grid, 900, 200);
    grid.setFocus();
    const auto seen = Paint(grid);
    const TColor w = Window();
    // Row 1 is not current: sort tints 32 and 10 on red and blue, read-only 15.
    EXPECT_EQ(seen.value({1, "Name"}).brush, DarkenColor(w, 32, 0, 32));
    EXPECT_EQ(seen.value({1, "Datum"}).brush, DarkenColor(w, 10, 0, 10));
    EXPECT_EQ(seen.value({1, "ID"}).brush, DarkenColor(w, 15, 15, 15));
    EXPECT_EQ(seen.value({1, "Frei"}).brush, clWindow);
    EXPECT_EQ(seen.value({1, "Beschreibung"}).brush, DarkenColor(w, 15, 15, 15));  // memo columns
    EXPECT_EQ(seen.value({1, "Frei"}).font, ReadableTextColor(clWindow));
    // Row 0 is current: highlighted (15 more), its current cell selected: navy with readable text.
    EXPECT_EQ(seen.value({0, "ID"}).brush, clNavy);
    EXPECT_EQ(seen.value({0, "ID"}).font, ReadableTextColor(clNavy));
    EXPECT_EQ(seen.value({0, "Frei"}).brush, DarkenColor(w, 15, 15, 15));
    // The effects add up: the row highlight takes 15 off every channel, then the sort tint takes
    // 32 off red and blue.
    EXPECT_EQ(seen.value({0, "Name"}).brush, DarkenColor(DarkenColor(w, 15, 15, 15), 32, 0, 32));

    // The simple handler tints the sort fields only.
    const auto simple = Paint(grid, false);
    // ID is read-only, yet this handler leaves it in the grid's base colour.
    EXPECT_EQ(simple.value({1, "ID"}).brush, FromQColor(grid.palette().color(QPalette::Base)));
    EXPECT_EQ(simple.value({1, "Name"}).brush,
              DarkenColor(FromQColor(grid.palette().color(QPalette::Base)), 32, 0, 32));
}

TEST_F(DrawTest, ColumnRulesStatusBirthdayAndMemoText)
{
    std::unique_ptr<TRowsDataset> ds(Projects());
    ds->Open();
    TDataSource src(ds.get());
    TDBGrid grid(nullptr, "grdProjekt");
    grid.SetDataSource(&src);
    ShowGrid(&grid, 900, 200);
    auto seen = Paint(grid);
    // TColor keeps red in the lowest byte, so 0xA0A0FF is a light red and 0xA0FFA0 a light green.
    EXPECT_EQ(seen.value({0, "Status"}).brush, TColor(0xA0A0FF));
    EXPECT_EQ(seen.value({1, "Status"}).brush, clBtnFace);  // 7 in a project grid
    EXPECT_EQ(seen.value({2, "Status"}).brush, clWindow);   // empty: no colour
    EXPECT_EQ(seen.value({0, "Beschreibung"}).text, QString::fromUtf8("eins¶zwei"));
    EXPECT_FALSE(ds->FieldByName("Beschreibung")->OnGetText);  // installed for the drawing only

    // A handler the dataset already has takes precedence over the one used for drawing, and it
    // must still be there after painting.
    ds->FieldByName("Beschreibung")->OnGetText = [](TField*, QString& t, bool) { t = "eigen"; };
    seen = Paint(grid);
    EXPECT_EQ(seen.value({0, "Beschreibung"}).text, "eigen");
    EXPECT_TRUE(ds->FieldByName("Beschreibung")->OnGetText);

    // An address dataset: status colours of the address buttons, birthdays.
    const QDate today = QDate::currentDate();
    TRowsDataset adr("qAdr", {{"ID", TFieldType::ftInteger}, {"GebDatum", TFieldType::ftDate}, {"Status", TFieldType::ftInteger}});
    // The birth years lie in the past, so only day and month can match. Today's birthday is green,
    // tomorrow's yellow and yesterday's light red; an empty date and one ten days ahead stay
    // white.
    adr.rows = {{1, QDate(1970, today.month(), today.day()), 7},
                {2, today.addDays(1).addYears(-30), 1},
                {3, today.addDays(-1).addYears(-30), 9},
                {4, QVariant(), 0},
                {5, today.addDays(10).addYears(-30), 2}};
    adr.Open();
    TDataSource asrc(&adr);
    TDBGrid agrid(nullptr, "grdAddr");
    agrid.SetDataSource(&asrc);
    ShowGrid(&agrid, 600, 250);
    const auto a = Paint(agrid);
    EXPECT_EQ(a.value({0, "GebDatum"}).brush, TColor(0xA0FFA0));
    EXPECT_EQ(a.value({1, "GebDatum"}).brush, TColor(0xA0FFFF));
    EXPECT_EQ(a.value({2, "GebDatum"}).brush, TColor(0xA0A0FF));
    EXPECT_EQ(a.value({3, "GebDatum"}).brush, clWhite);
    EXPECT_EQ(a.value({4, "GebDatum"}).brush, clWhite);
    EXPECT_EQ(a.value({0, "Status"}).brush, TColor(0x00B0FF));  // 7: orange
    // Status 1 is green here but light red in the project grid, so the colour depends on more than
    // the number.
    EXPECT_EQ(a.value({1, "Status"}).brush, TColor(0xA0FFA0));
    EXPECT_EQ(a.value({2, "Status"}).brush, clBtnFace);         // beyond 7
}

TEST_F(DrawTest, EmptyDatasetsAndInMemoryTablesStayPlain)
{
    TRowsDataset empty("qLeer", {{"ID", TFieldType::ftInteger}, {"Name", TFieldType::ftString, 10}});
    empty.Open();
    empty.FieldByName("ID")->SetReadOnly(true);
    TGridCanvas c;
    c.BrushColor = clWindow;
    TGridDrawState none;
    // Called without a grid, on a read-only field and with both flags set. Because there is no
    // row, the colour still stays as it was.
    SetGridDrawColor(nullptr, empty.FieldByName("ID"), none, c, true, true);
    EXPECT_EQ(c.BrushColor, clWindow);

    TMemDataset mem("qMem");
    mem.AddFieldDef("Name", TFieldType::ftString, 10);
    mem.CreateTable();
    for (const char* n : {"x", "y"}) {
        mem.Append();
        mem.Fields(0)->SetAsString(n);
        mem.Post();
    }
    mem.SetSortedFields("Name");
    // Moves off the last appended row, so that row 1, checked below, is not the current one and
    // selection cannot colour it.
    mem.First();
    TDataSource src(&mem);
    TDBGrid grid(nullptr, "grdMem");
    grid.SetDataSource(&src);
    ShowGrid(&grid);
    const auto seen = Paint(grid);
    // Name is the sort field, but an in-memory table gets no sort tint.
    EXPECT_EQ(seen.value({1, "Name"}).brush, clWindow);

    // The mark greys a column of the caller's choice.
    TRowsDataset one("qEins", {{"Name", TFieldType::ftString, 10}});
    // A row is needed, since an empty dataset would keep the plain colour even with the mark set.
    one.rows = {{"a"}};
    one.Open();
    c.BrushColor = clWindow;
    SetGridDrawColor(nullptr, one.FieldByName("Name"), none, c, false, true);
    EXPECT_EQ(c.BrushColor, DarkenColor(Window(), 15, 15, 15));
}

TEST(GridDrawFocus, FocusedCellIsRememberedForTheEditors)
{
    ContextGuard keep;
    GridContext().GridFocusRect = QRect();
    TGridCanvas c;
    // Red is a colour the handler would not leave by itself, so the check shows that the brush is
    // reset even for a cell without focus.
    c.BrushColor = clRed;
    TGridDrawState st;
    SetGridDrawFocusRect(nullptr, QRect(1, 2, 3, 4), st, c);
    EXPECT_EQ(c.BrushColor, clWindow);
    // Only a focused cell may store its rectangle, otherwise each painted cell would overwrite the
    // one the editors need.
    EXPECT_EQ(GridContext().GridFocusRect, QRect());
    st.Focused = true;
    SetGridDrawFocusRect(nullptr, QRect(10, 20, 30, 40), st, c);
    EXPECT_EQ(GridContext().GridFocusRect, QRect(10, 20, 30, 40));
}
