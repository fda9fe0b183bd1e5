// TDBGrid offscreen over datasets, driven through the real widget.
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/widgets/DBGrid.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

namespace {

// A dataset whose rows come in blocks of 50 and that counts the fetches.
class TLazyDataset : public TDataSet {
public:
    // Takes the number of rows to pretend to have. No row exists until a fetch asks for it, so a
    // total of 10000 costs nothing up front.
    explicit TLazyDataset(int total) : total_(total) {}
    // Both counters run from construction on. Neither opening nor closing resets them, so a test
    // that wants the cost of one step compares with a value it noted before.
    int fetchCalls = 0;
    int fetchedRows = 0;

protected:
    void InternalOpen(QVector<FieldDef>& defs) override
    {
        // Rewinds the source, so a close followed by an open delivers the rows from ID 1 again.
        // Without it a reopened dataset would carry on where the last fetch stopped.
        next_ = 0;
        FieldDef id;
        id.name = "ID";
        id.type = TFieldType::ftInteger;
        FieldDef name;
        name.name = "Name";
        name.type = TFieldType::ftString;
        name.size = 20;
        defs = {id, name};
    }
    // Appends up to maxRows new rows to out and returns whether more are left. With a total of 120
    // and blocks of 50 the calls give 50 rows and true, 50 and true, then 20 and false. When the
    // total is a multiple of the block, the call that delivers the last row already returns false,
    // so no empty fetch is needed to find the end.
    bool InternalFetch(int maxRows, std::vector<TRecordData>& out) override
    {
        ++fetchCalls;
        // k limits the block while next_ carries the position over to the next call. next_ counts
        // from 0 and the IDs from 1, so row r holds ID r + 1, which the row checks in the tests
        // build on.
        for (int k = 0; k < maxRows && next_ < total_; ++k, ++next_) {
            TRecordData r;
            r.values = {next_ + 1, QStringLiteral("Zeile %1").arg(next_ + 1)};
            out.push_back(r);
            ++fetchedRows;
        }
        return next_ < total_;
    }
    void InternalClose() override {}
    void InternalInsert(QVector<QVariant>&) override {}
    void InternalModify(const QVector<QVariant>&, QVector<QVariant>&) override {}
    void InternalDelete(const QVector<QVariant>&) override {}
    // The row counts expected in the tests rest on this size, such as the 50 rows known right
    // after opening.
    int FetchBlockSize() const override { return 50; }

private:
    int total_;
    // Zero-based index of the next row to deliver, which is also the number of rows delivered
    // since the last open.
    int next_ = 0;
};

// Lets closed editors go (deleteLater) and pending events run.
void Flush()
{
    // The order matters: closing an editor may itself post the deferred delete, so the pending
    // events run first. processEvents() leaves DeferredDelete events alone, hence the explicit
    // second call.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Sends one wheel event to the middle of the viewport. deltaY is the angle delta, 120 for one
// notch, negative towards the user. The pixel delta stays empty, as with a plain mouse wheel.
// sendEvent delivers at once, so a test can check the record right after the call.
void Wheel(TDBGrid* g, int deltaY, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPoint pos = g->viewport()->rect().center();
    QWheelEvent ev(QPointF(pos), QPointF(g->viewport()->mapToGlobal(pos)), QPoint(), QPoint(0, deltaY), Qt::NoButton,
                   mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->viewport(), &ev);
}

// Holds a small in-memory dataset, its data source and the grid under test. Tests fill the dataset
// first and create the grid afterwards, so the grid starts on finished data. Tests that need
// another dataset leave ds alone and bind the grid to a source of their own.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.AddFieldDef("ID", TFieldType::ftInteger);
        ds.AddFieldDef("Name", TFieldType::ftString, 20);
        ds.AddFieldDef("Menge", TFieldType::ftFloat);
        ds.AddFieldDef("Hidden", TFieldType::ftString, 10);
        ds.CreateTable();
        // The fourth field stays without a column. Field index and column index therefore differ
        // as soon as this field moves in front of a visible one.
        ds.FieldByName("Hidden")->SetVisible(false);
    }

    // Appends n records whose values follow from their number: record 3 is ID 3, "Teil 3", 4.5.
    // The controls are disabled for the whole loop so that bound controls do not follow each
    // append, and the cursor goes back to the first record before they are enabled again.
    void Fill(int n)
    {
        ds.DisableControls();
        for (int i = 1; i <= n; ++i) {
            ds.Append();
            ds.FieldByName("ID")->SetAsInteger(i);
            ds.FieldByName("Name")->SetAsString(QStringLiteral("Teil %1").arg(i));
            ds.FieldByName("Menge")->SetAsFloat(i * 1.5);
            ds.FieldByName("Hidden")->SetAsString("h");
            ds.Post();
        }
        ds.First();
        ds.EnableControls();
    }

    void MakeGrid(int w = 480, int h = 300)
    {
        grid = std::make_unique<TDBGrid>(nullptr, "grdTest");
        grid->SetDataSource(&src);
        grid->resize(w, h);
        grid->show();
        // Cell rectangles and header positions are used for mouse events, so the window has to be
        // laid out and exposed first. A failed ASSERT leaves just this helper, not the calling
        // test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    // A grid of its own over another dataset, shown.
    void ShowGridOver(TDataSource& other)
    {
        // Assigning a new grid deletes the one held before. The caller's source and dataset are
        // borrowed, so the grid has to go before they do.
        grid = std::make_unique<TDBGrid>();
        grid->SetDataSource(&other);
        grid->resize(400, 300);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    // Model rows count from 0 while RecNo counts from 1: row 7 is record 8.
    QModelIndex Index(int row, int col) const { return grid->model()->index(row, col); }

    void ClickCell(int row, int col, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Scrolling comes first because the rectangle of a row outside the viewport has its centre
        // outside too, and the click would miss the cell.
        grid->scrollTo(Index(row, col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, grid->visualRect(Index(row, col)).center());
    }

    // The middle of a title, in coordinates of the header's viewport. A press there is a click or
    // the start of a move; near a section edge it would start a resize instead.
    QPoint HeaderPoint(int col) const
    {
        QHeaderView* h = grid->horizontalHeader();
        return {h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2};
    }

    // Members are destroyed in reverse order, so the grid goes before the source and the source
    // before the dataset it points to.
    TMemDataset ds;
    TDataSource src{&ds};
    std::unique_ptr<TDBGrid> grid;
};

}  // namespace

TEST_F(GridTest, ColumnsFollowVisibleFieldsInFieldOrder)
{
    Fill(5);
    ds.FieldByName("Name")->SetDisplayLabel("Bezeichnung");
    // 30 against 4 is a ratio of 7.5. The width check below asks for more than 5, which leaves
    // room for a fixed margin added to each column.
    ds.FieldByName("Name")->SetDisplayWidth(30);
    ds.FieldByName("ID")->SetDisplayWidth(4);
    MakeGrid();
    ASSERT_EQ(grid->Columns().Count(), 3);
    EXPECT_EQ(grid->Columns()[0]->FieldName(), "ID");
    EXPECT_EQ(grid->Columns()[1]->Field(), ds.FieldByName("Name"));
    EXPECT_EQ(grid->Columns()[2]->FieldName(), "Menge");
    EXPECT_EQ(grid->model()->columnCount(), 3);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Bezeichnung");
    EXPECT_EQ(grid->Columns()[1]->Title().Caption(), "Bezeichnung");
    EXPECT_EQ(grid->Columns()[1]->Index(), 1);
    // Widths from DisplayWidth, applied to the view.
    EXPECT_GT(grid->Columns()[1]->Width(), grid->Columns()[0]->Width() * 5);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(1), grid->Columns()[1]->Width());
    EXPECT_EQ(grid->model()->data(Index(2, 1)).toString(), "Teil 3");
    EXPECT_EQ(grid->model()->data(Index(2, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);

    // Showing a field and moving one rebuild the columns.
    ds.FieldByName("Hidden")->SetVisible(true);
    ASSERT_EQ(grid->Columns().Count(), 4);
    EXPECT_EQ(grid->Columns()[3]->FieldName(), "Hidden");
    // The field order is now Menge, ID, Name, Hidden, with all four visible.
    ds.FieldByName("Menge")->SetIndex(0);
    EXPECT_EQ(grid->Columns()[0]->FieldName(), "Menge");
    EXPECT_EQ(grid->Columns()[1]->FieldName(), "ID");
    // The dataset still stands on its first record, so the field's own display text is the right
    // value for row 0. Comparing with it keeps number formatting out of the test.
    EXPECT_EQ(grid->model()->data(Index(0, 0)).toString(), ds.FieldByName("Menge")->DisplayText());
    ds.FieldByName("ID")->SetVisible(false);
    EXPECT_EQ(grid->Columns().Count(), 3);
    // ID has no column any more because it is hidden, not because of the lower-case name: the next
    // lookup finds "name" in the same spelling.
    EXPECT_EQ(grid->Columns().ColumnByFieldName("id"), nullptr);
    EXPECT_NE(grid->Columns().ColumnByFieldName("name"), nullptr);
    // A title set by code stays.
    grid->Columns().ColumnByFieldName("Name")->Title().SetCaption("Teil");
    EXPECT_EQ(grid->model()->headerData(grid->Columns().ColumnByFieldName("Name")->Index(), Qt::Horizontal).toString(),
              "Teil");

    ds.Close();
    EXPECT_EQ(grid->Columns().Count(), 0);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ds.Open();
    // The three are Menge, Name and Hidden, as left by the visibility changes above. Had the
    // reopen made ID visible again, there would be four.
    EXPECT_EQ(grid->Columns().Count(), 3);
}

TEST_F(GridTest, CurrentRowFollowsTheDatasetAndBack)
{
    Fill(30);
    MakeGrid();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    ds.SetRecNo(5);
    EXPECT_EQ(grid->currentIndex().row(), 4);
    ds.Last();
    EXPECT_EQ(grid->currentIndex().row(), 29);
    ds.First();
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // Clicking a row moves the dataset.
    ClickCell(7, 1);
    EXPECT_EQ(ds.RecNo(), 8);
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Teil 8");
    // Keys too.
    grid->setFocus();
    // Keys go to the grid itself, not to its viewport. From record 8 one step down gives 9, and
    // the two steps up below give 7.
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(ds.RecNo(), 9);
    QTest::keyClick(grid.get(), Qt::Key_Up);
    QTest::keyClick(grid.get(), Qt::Key_Up);
    EXPECT_EQ(ds.RecNo(), 7);

    // A refused scroll leaves the view on the dataset's row.
    ds.BeforeScroll = [](TDataSet*) { Abort(); };
    ClickCell(20, 1);
    EXPECT_EQ(ds.RecNo(), 7);
    // The click may move the view's current cell before the dataset refuses, so the check waits
    // for the view to be put back. Row 6 is record 7.
    EXPECT_TRUE(WaitUntil([&] { return grid->currentIndex().row() == 6; }));
    ds.BeforeScroll = nullptr;
}

TEST_F(GridTest, WheelMovesOneRecordCtrlWheelOnePage)
{
    Fill(1000);
    MakeGrid(480, 24 * 22);
    const int v = grid->VisibleRowCount();
    // The checks near both ends rely on a page that is larger than the distance to the end: 995 +
    // 10 passes 1000 and 3 - 10 falls below 1.
    ASSERT_GE(v, 10);
    Wheel(grid.get(), -120);  // towards the user: down
    EXPECT_EQ(ds.RecNo(), 2);
    Wheel(grid.get(), -240);  // two notches
    EXPECT_EQ(ds.RecNo(), 4);
    Wheel(grid.get(), 120);
    EXPECT_EQ(ds.RecNo(), 3);
    // The grid has to keep the unused part of a notch: 60 alone moves nothing, 60 + 60 makes 120
    // and moves one record.
    Wheel(grid.get(), 60);  // half a notch: nothing yet
    EXPECT_EQ(ds.RecNo(), 3);
    Wheel(grid.get(), 60);
    EXPECT_EQ(ds.RecNo(), 2);

    // Ctrl: one page, the current record keeping its screen row (third row).
    ds.SetRecNo(500);
    // The scroll bar counts in rows, so value 497 puts row 497 on top. Record 500 is row 499, two
    // below the top and thus the third on screen.
    grid->verticalScrollBar()->setValue(497);
    ASSERT_EQ(grid->TopRow(), 497);
    Wheel(grid.get(), -120, Qt::ControlModifier);
    // With 20 visible rows, for example, the cursor goes to record 520, the top to row 517 and the
    // current row to 519: still the third on screen. The page back must restore all three values
    // exactly.
    EXPECT_EQ(ds.RecNo(), 500 + v);
    EXPECT_EQ(grid->TopRow(), 497 + v);
    EXPECT_EQ(grid->currentIndex().row(), 499 + v);
    Wheel(grid.get(), 120, Qt::ControlModifier);
    EXPECT_EQ(ds.RecNo(), 500);
    EXPECT_EQ(grid->TopRow(), 497);

    // Five records before the end: the last record.
    ds.SetRecNo(995);
    // A page from record 995 would pass the end, so the move is cut to the last record. The same
    // happens at the start from record 3.
    Wheel(grid.get(), -120, Qt::ControlModifier);
    EXPECT_EQ(ds.RecNo(), 1000);
    ds.SetRecNo(3);
    Wheel(grid.get(), 120, Qt::ControlModifier);
    EXPECT_EQ(ds.RecNo(), 1);

    // A handler that reports handled: the dataset stays.
    int calls = 0;
    // handled comes in by reference, and setting it replaces the grid's own move. down is true for
    // a negative delta.
    grid->OnMouseWheel = [&](TDBGrid*, bool down, Qt::KeyboardModifiers, const QPoint&, bool& handled) {
        ++calls;
        EXPECT_TRUE(down);
        handled = true;
    };
    Wheel(grid.get(), -120);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ds.RecNo(), 1);
    grid->OnMouseWheel = nullptr;

    // A closed dataset: not handled.
    ds.Close();
    // Called directly because its return value tells whether the wheel was handled, which sending
    // the event does not show as plainly.
    EXPECT_FALSE(grid->DoMouseWheel(true, Qt::NoModifier));
    Wheel(grid.get(), -120);
}

// Ctrl+End reaches the last row of a list read block by block, not the last
// row loaded so far; Ctrl+Home comes back to the first.
TEST_F(GridTest, CtrlEndGoesToTheLastRowOfAListNotReadToItsEnd)
{
    // Opening loads one block, so a jump to the last loaded row would end near record 50. Reaching
    // 10000 proves that the dataset was read to its end.
    TLazyDataset lazy(10000);
    TDataSource lazySrc(&lazy);
    lazy.Open();
    ASSERT_NO_FATAL_FAILURE(ShowGridOver(lazySrc));
    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(lazy.RecNo(), 10000);
    EXPECT_EQ(lazy.FieldByName("Name")->AsString(), QStringLiteral("Zeile 10000"));
    EXPECT_EQ(grid->currentIndex().row(), 9999);
    QTest::keyClick(grid.get(), Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(lazy.RecNo(), 1);
}

TEST_F(GridTest, RowsComeLazilyAsTheViewScrolls)
{
    TLazyDataset lazy(10000);
    TDataSource lazySrc(&lazy);
    lazy.Open();
    // Opening may already fetch, so the cost of showing the grid is measured against this count.
    const int afterOpen = lazy.fetchCalls;
    EXPECT_EQ(lazy.RowCountHint(), 50);
    ASSERT_NO_FATAL_FAILURE(ShowGridOver(lazySrc));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->model()->rowCount(), lazy.RowCountHint());
    EXPECT_LT(grid->model()->rowCount(), 10000);
    // Showing the grid may fill up with one more block at most, whatever the total of the dataset.
    EXPECT_LE(lazy.fetchCalls, afterOpen + 1);

    // Painting asks the loaded rows only: no fetch per painted cell.
    const int before = lazy.fetchCalls;
    // grab() paints synchronously, so a fetch caused by painting would show in the counter right
    // away. The second call covers a repaint with nothing changed.
    grid->grab();
    grid->grab();
    EXPECT_EQ(lazy.fetchCalls, before);

    // Scrolling to the end of the loaded rows fetches the next block.
    const int rows = grid->model()->rowCount();
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    EXPECT_TRUE(WaitUntil([&] { return grid->model()->rowCount() > rows; }));
    EXPECT_EQ(grid->model()->rowCount(), lazy.RowCountHint());
    // Two blocks are the limit. With 50 rows before the scroll, up to 150 may have been fetched in
    // total; a grid that keeps scrolling by itself would exceed this.
    EXPECT_LE(lazy.fetchedRows, rows + 100);

    // The cursor going beyond the loaded rows grows the view too.
    lazy.SetRecNo(700);
    // Record 700 needs 14 blocks of 50. The dataset reads as far as the cursor needs and no
    // further, which the check on fetchedRows confirms before Last() reads the rest.
    EXPECT_GE(grid->model()->rowCount(), 700);
    EXPECT_EQ(grid->currentIndex().row(), 699);
    EXPECT_LT(lazy.fetchedRows, 10000);
    lazy.Last();
    EXPECT_EQ(grid->model()->rowCount(), 10000);
    EXPECT_EQ(grid->currentIndex().row(), 9999);
    // lazy and lazySrc are locals and would be destroyed before the fixture's grid, so the grid
    // has to go first.
    grid.reset();
}

TEST_F(GridTest, DrawHandlerSeesThePaintedRowAndItsState)
{
    Fill(10);
    MakeGrid();
    ds.SetRecNo(3);
    grid->setFocus();
    // A widget gets the keyboard focus in an active window. Where the platform does not activate
    // it, the test still holds, since the Focused flag is compared with hasFocus() and not with
    // true.
    QApplication::setActiveWindow(grid.get());
    int scrolls = 0;
    // Installed after SetRecNo(3), so that move is not counted and the expected number is 0.
    ds.AfterScroll = [&](TDataSet*) { ++scrolls; };
    // What the handler saw for one cell. Plain copies are kept because the dataset stands on the
    // painted row just while the handler runs, and the checks come after the painting.
    struct Call {
        int row;
        int recNo;
        QString field;
        QString name;
        int id;
        TGridDrawState state;
        int dataCol;
    };
    std::vector<Call> calls;
    grid->OnDrawColumnCell = [&](TDBGrid* g, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                                 TGridCanvas& canvas) {
        // The row is taken from the painted rectangle, independent of the dataset, so that the two
        // can be compared afterwards.
        const int row = g->rowAt(rect.center().y());
        TDataSet* d = field->DataSet();
        calls.push_back({row, d->RecNo(), field->FieldName(), d->FieldByName("Name")->AsString(),
                         d->FieldByName("ID")->AsInteger(), state, dataCol});
        // The handler changes the canvas without drawing; the grid then paints the cell with these
        // colours. ID 5 is row 4, so that row turns yellow, and the Name cell of ID 6 is row 5,
        // column 1. The current cell is exempt and would keep its selection look.
        if (d->FieldByName("ID")->AsInteger() == 5 && !state.Selected) canvas.BrushColor = clYellow;
        if (d->FieldByName("ID")->AsInteger() == 6 && field->FieldName() == "Name") {
            canvas.BrushColor = RGBToColor(0, 0, 128);
            canvas.FontColor = clWhite;
            canvas.FontStyle = fsBold;
        }
    };
    const QImage img = grid->grab().toImage();
    ASSERT_FALSE(calls.empty());
    bool sawCurrent = false;
    for (const Call& c : calls) {
        // The painted row is the current record while the handler runs.
        EXPECT_EQ(c.recNo, c.row + 1);
        EXPECT_EQ(c.id, c.row + 1);
        EXPECT_EQ(c.name, QStringLiteral("Teil %1").arg(c.row + 1));
        EXPECT_EQ(c.field, grid->Columns()[c.dataCol]->FieldName());
        // Record 3 is row 2. Selected marks the single current cell there, not the whole row.
        const bool current = c.row == 2 && c.dataCol == grid->currentIndex().column();
        EXPECT_EQ(c.state.Selected, current) << c.row << " " << c.dataCol;
        if (current) {
            sawCurrent = true;
            EXPECT_EQ(c.state.Focused, grid->hasFocus());
        } else {
            EXPECT_FALSE(c.state.Focused);
        }
        EXPECT_FALSE(c.state.Highlighted);  // dgRowHighlight is off
    }
    EXPECT_TRUE(sawCurrent);
    EXPECT_EQ(ds.RecNo(), 3);  // the cursor is back
    EXPECT_EQ(scrolls, 0);  // and no scroll events came from painting

    // The canvas colours are what got painted.
    auto pixelOf = [&](int row, int col) {
        // Samples a point two pixels inside the cell's corner, clear of the border and normally of
        // the text. The cell rectangle is relative to the viewport while the image shows the whole
        // grid, hence mapTo(). The image is in device pixels, so the point is scaled: at ratio 2,
        // (10, 30) is read at (20, 60).
        const QRect r = grid->visualRect(Index(row, col));
        const QPoint p = grid->viewport()->mapTo(grid.get(), r.topLeft() + QPoint(2, 2));
        return img.pixelColor(p * img.devicePixelRatio());
    };
    EXPECT_EQ(pixelOf(4, 0), QColor(255, 255, 0));
    EXPECT_EQ(pixelOf(4, 2), QColor(255, 255, 0));
    EXPECT_EQ(pixelOf(5, 1), QColor(0, 0, 128));
    // The row above the yellow one, to show that a canvas colour does not carry over into other
    // rows.
    EXPECT_NE(pixelOf(3, 0), QColor(255, 255, 0));

    // Row highlight marks the current record's row.
    calls.clear();
    grid->SetOptions(grid->Options() | dgRowHighlight);
    grid->grab();
    // The first handler is still installed and has refilled the list. Highlighted must be set in
    // each painted cell of row 2, unlike Selected.
    for (const Call& c : calls) EXPECT_EQ(c.state.Highlighted, c.row == 2);

    // A handler that paints and then calls the default drawing.
    int defaults = 0;
    grid->OnDrawColumnCell = [&](TDBGrid* g, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                                 TGridCanvas& canvas) {
        // The brush colour has to be set before FillRect uses it, and the fill has to come before
        // the default drawing, which would otherwise be covered. The pixel check below shows that
        // the default drawing leaves the filled background standing.
        canvas.BrushColor = RGBToColor(160, 255, 160);
        canvas.FillRect(rect);
        g->DefaultDrawColumnCell(rect, dataCol, field, state);
        ++defaults;
    };
    const QImage img2 = grid->grab().toImage();
    EXPECT_GT(defaults, 0);
    const QRect r = grid->visualRect(Index(7, 0));
    EXPECT_EQ(img2.pixelColor(grid->viewport()->mapTo(grid.get(), r.topLeft() + QPoint(2, 2)) * img2.devicePixelRatio()),
              QColor(160, 255, 160));
}

TEST_F(GridTest, ColumnMoveReordersFieldIndex)
{
    Fill(5);
    MakeGrid();
    std::vector<std::pair<int, int>> moved;
    grid->OnColumnMoved = [&](TDBGrid*, int from, int to) { moved.emplace_back(from, to); };
    QHeaderView* h = grid->horizontalHeader();

    // Drag the third column (Menge) onto the first with the mouse.
    const QPoint from = HeaderPoint(2);
    const QPoint to(h->sectionViewportPosition(0) + 3, from.y());
    QTest::mousePress(h->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // Moves in small steps, since a header takes up a drag after the pointer has gone some
    // distance and follows it from there. The steps of 10 can stop up to 9 pixels short of the
    // target, so one more move goes to the exact point before the release.
    for (int x = from.x(); x >= to.x(); x -= 10) {
        // A move event names no button of its own, but the held left button must be in its buttons
        // state. Without it the header would take the drag as ended.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, from.y()), h->viewport()->mapToGlobal(QPointF(x, from.y())),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h->viewport(), &move);
    }
    QMouseEvent last(QEvent::MouseMove, QPointF(to), h->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &last);
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], std::make_pair(2, 0));
    EXPECT_EQ(ds.FieldByName("Menge")->Index(), 0);
    EXPECT_EQ(ds.FieldByName("ID")->Index(), 1);
    // The columns may be rebuilt after the mouse event has returned, so the check waits for the
    // new order.
    EXPECT_TRUE(WaitUntil([&] { return grid->Columns()[0]->FieldName() == "Menge"; }));
    EXPECT_EQ(grid->Columns()[1]->FieldName(), "ID");
    EXPECT_EQ(grid->Columns()[2]->FieldName(), "Name");
    // The header's own reordering must be gone after the rebuild. The order lives in the fields
    // and columns; if the header kept its mapping as well, the move would apply twice and model
    // column i would not be shown at place i.
    for (int i = 0; i < h->count(); ++i) EXPECT_EQ(h->visualIndex(i), i);
    EXPECT_EQ(grid->model()->data(Index(1, 0)).toString(), ds.RowDisplayText(1, ds.FieldByName("Menge")));
    EXPECT_EQ(grid->model()->data(Index(1, 1)).toString(), "2");

    // Past a hidden field: the field goes to the index of the target column's field.
    ds.FieldByName("Hidden")->SetIndex(1);  // Menge, Hidden, ID, Name
    ASSERT_EQ(grid->Columns()[1]->FieldName(), "ID");
    // The target column 2 is Name, whose field index is 3 because the hidden field counts there
    // too. Menge must therefore get index 3; the bare column number 2 would put it before Name.
    h->moveSection(0, 2);  // Menge after Name
    EXPECT_EQ(ds.FieldByName("Menge")->Index(), 3);
    EXPECT_TRUE(WaitUntil([&] { return grid->Columns()[2]->FieldName() == "Menge"; }));
    EXPECT_EQ(ds.FieldNames(), (QStringList{"Hidden", "ID", "Name", "Menge"}));

    // Columns()[i]->SetIndex moves too.
    grid->Columns()[2]->SetIndex(0);
    EXPECT_TRUE(WaitUntil([&] { return grid->Columns()[0]->FieldName() == "Menge"; }));
}

TEST_F(GridTest, TitleClickSizeAndMouseUpEvents)
{
    Fill(5);
    MakeGrid();
    TColumn* clicked = nullptr;
    grid->OnTitleClick = [&](TColumn* c) { clicked = c; };
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, HeaderPoint(1));
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked->FieldName(), "Name");
    EXPECT_EQ(grid->currentIndex().row(), 0);  // a title click selects nothing
    EXPECT_EQ(ds.RecNo(), 1);

    int sized = 0;
    grid->OnColumnSized = [&](TDBGrid*) { ++sized; };
    grid->Columns()[0]->SetWidth(77);  // by code: no event
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), 77);
    EXPECT_EQ(sized, 0);
    // By the user: drag the right edge of the first title.
    QHeaderView* h = grid->horizontalHeader();
    // One pixel inside the right edge lies in the zone where a press grips the section border, so
    // the drag resizes the column instead of moving it.
    const QPoint edge(h->sectionViewportPosition(0) + h->sectionSize(0) - 1, h->height() / 2);
    QTest::mousePress(h->viewport(), Qt::LeftButton, Qt::NoModifier, edge);
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(40, 0)), h->viewport()->mapToGlobal(QPointF(edge + QPoint(40, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &move);
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, Qt::NoModifier, edge + QPoint(40, 0));
    EXPECT_GE(sized, 1);
    // 77 plus a drag of 40 gives about 117. The limit of 100 leaves some tolerance but is out of
    // reach without the drag.
    EXPECT_GT(grid->Columns()[0]->Width(), 100);
    // The width survives a rebuild.
    const int w = grid->Columns()[0]->Width();
    // Showing a field rebuilds the columns. A width set by the user has to be carried over, not
    // computed again from the display width.
    ds.FieldByName("Hidden")->SetVisible(true);
    EXPECT_EQ(grid->Columns()[0]->Width(), w);
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), w);

    std::vector<Qt::MouseButton> ups;
    std::vector<TGridCoord> where;
    // The point goes back through MouseCoord, so the test also covers the conversion from position
    // to cell. Data rows count from 0 and the title row is -1.
    grid->OnMouseUp = [&](TDBGrid* g, Qt::MouseButton b, Qt::KeyboardModifiers, const QPoint& p) {
        ups.push_back(b);
        where.push_back(g->MouseCoord(p));
    };
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, grid->visualRect(Index(3, 1)).center());
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0], Qt::RightButton);
    EXPECT_EQ(where[0].row, 3);
    EXPECT_EQ(where[0].col, 1);
    // A click on the title reaches the same handler, although the header is a separate widget. The
    // point passed on must still lead to column 2.
    QTest::mouseClick(h->viewport(), Qt::RightButton, Qt::NoModifier, HeaderPoint(2));
    EXPECT_TRUE(WaitUntil([&] { return ups.size() == 2; }));
    EXPECT_EQ(where[1].row, -1);  // the title row
    EXPECT_EQ(where[1].col, 2);
}

TEST_F(GridTest, EditingInPlaceWritesThroughTheField)
{
    Fill(5);
    MakeGrid();
    int posts = 0;
    ds.AfterPost = [&](TDataSet*) { ++posts; };
    // The first click makes the record current, so the double click that follows opens an editor
    // on a row the dataset already stands on.
    ClickCell(2, 1);
    ASSERT_EQ(ds.RecNo(), 3);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(Index(2, 1)).center());
    // The comma operator runs Flush() before the search, so an editor that is closed but not yet
    // deleted cannot be found by mistake.
    auto* editor = (Flush(), grid->viewport()->findChild<QLineEdit*>());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), "Teil 3");
    // The limit comes from the size of the field, 20, and stops longer input while typing.
    EXPECT_EQ(editor->maxLength(), 20);
    editor->selectAll();
    QTest::keyClicks(editor, "Kondensator");
    QTest::keyClick(editor, Qt::Key_Return);
    Flush();  // the delegate commits on Return through a queued call
    // Committing a cell also posts the record: the dataset is back in browse state after exactly
    // one post.
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Kondensator");
    EXPECT_EQ(grid->model()->data(Index(2, 1)).toString(), "Kondensator");

    // An emptied number becomes NULL, not 0.
    ClickCell(2, 2);
    // Opens the editor by code this time, on the number column. The line edit found next must be a
    // new one, since the earlier one is gone after Flush().
    grid->edit(Index(2, 2));
    editor = (Flush(), grid->viewport()->findChild<QLineEdit*>());
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClick(editor, Qt::Key_Return);
    Flush();
    EXPECT_TRUE(ds.FieldByName("Menge")->IsNull());

    // Read-only: nothing is editable.
    grid->SetReadOnly(true);
    // Three switches are checked in turn: the grid, one field and the whole dataset. Each alone is
    // enough to take the editable flag away, and the flags are asked anew without a rebuild of the
    // grid.
    EXPECT_FALSE(grid->model()->flags(Index(1, 1)) & Qt::ItemIsEditable);
    grid->edit(Index(1, 1));
    EXPECT_EQ((Flush(), grid->viewport()->findChild<QLineEdit*>()), nullptr);
    grid->SetReadOnly(false);
    ds.FieldByName("Name")->SetReadOnly(true);
    EXPECT_FALSE(grid->model()->flags(Index(1, 1)) & Qt::ItemIsEditable);
    // With just Name read-only, the ID cell in the same row stays editable until the dataset
    // itself is locked.
    EXPECT_TRUE(grid->model()->flags(Index(1, 0)) & Qt::ItemIsEditable);
    ds.SetReadOnly(true);
    EXPECT_FALSE(grid->model()->flags(Index(1, 0)) & Qt::ItemIsEditable);
}

TEST_F(GridTest, SelectEditorLendsAnEditorTheGridNeverDeletes)
{
    Fill(5);
    MakeGrid();
    // The combo box belongs to this widget. While lent it is a child of the grid's viewport, so it
    // has to be handed back before either parent is destroyed, or the wrong one would delete it.
    QWidget owner;
    auto* combo = new QComboBox(&owner);
    combo->addItems({"Nein", "Ja"});
    // Turns null when the combo box is deleted, so the test can tell a returned editor from a
    // destroyed one without touching freed memory.
    QPointer<QComboBox> alive(combo);
    int asked = 0;
    // Asked once for each edit. An editor put into the reference is used for that cell; left
    // unset, as for the Name column below, the grid makes its own.
    grid->OnSelectEditor = [&](TDBGrid*, int dataCol, TField* field, QWidget*& editor) {
        ++asked;
        if (field->FieldName() == "ID") {
            EXPECT_EQ(dataCol, 0);
            editor = combo;
        }
    };
    ClickCell(1, 0);
    grid->edit(Index(1, 0));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(combo->parentWidget(), grid->viewport());
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->geometry().topLeft(), grid->visualRect(Index(1, 0)).topLeft());
    QTest::keyClick(combo, Qt::Key_Escape);
    ClickCell(3, 1);
    // The wait also ends when the combo box is gone, and alive is tested before the pointer is
    // used. The ASSERT that follows then reports the deletion.
    EXPECT_TRUE(WaitUntil([&] { return !alive || combo->parentWidget() == &owner; }));
    ASSERT_TRUE(alive);
    EXPECT_EQ(combo->parentWidget(), &owner);
    // Reads row 1 directly, since the cursor has moved on to row 3 by now.
    EXPECT_EQ(ds.RowValue(1, ds.FieldByName("ID")->FieldNo()).toInt(), 2);  // the lent editor wrote nothing
    // Other columns get the grid's own editor.
    grid->edit(Index(3, 1));
    EXPECT_EQ(asked, 2);
    EXPECT_NE((Flush(), grid->viewport()->findChild<QLineEdit*>()), nullptr);
}

TEST_F(GridTest, DataChangesReachTheView)
{
    Fill(5);
    MakeGrid();
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName("Name")->SetAsString("Geändert");
    EXPECT_EQ(grid->model()->data(Index(1, 1)).toString(), "Geändert");  // the edit buffer shows
    EXPECT_EQ(grid->model()->data(Index(0, 1)).toString(), "Teil 1");    // on its own row only
    EXPECT_EQ(grid->model()->data(Index(4, 1)).toString(), "Teil 5");
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Geändert");
    ds.Cancel();
    ds.Append();
    ds.FieldByName("Name")->SetAsString("Neu");
    // The new record's row is asked from the dataset, so the test does not depend on where an
    // append puts it.
    EXPECT_EQ(grid->model()->data(Index(ds.CurrentRow(), 1)).toString(), "Neu");
    EXPECT_EQ(grid->model()->data(Index(0, 1)).toString(), "Teil 1");  // the rows around an insert keep theirs
    ds.Cancel();
    // Both cancelled changes are gone: the edited name is back and the appended record has left no
    // trace in row 1.
    EXPECT_EQ(grid->model()->data(Index(1, 1)).toString(), "Teil 2");
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(6);
    ds.Post();
    EXPECT_EQ(grid->model()->rowCount(), 6);
    EXPECT_EQ(grid->currentIndex().row(), ds.CurrentRow());
    // The cursor still stands on the record just posted, so the count returns to the original
    // five.
    ds.Delete();
    EXPECT_EQ(grid->model()->rowCount(), 5);
    // Muted while controls are disabled, one change afterwards.
    ds.DisableControls();
    ds.First();
    // The dataset is on its first record here while the grid still shows the old row. This check
    // makes the next one meaningful, since a grid already on row 0 would pass without following.
    EXPECT_NE(grid->currentIndex().row(), 0);
    ds.EnableControls();
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(GridTest, MultiselectGivesBookmarks)
{
    Fill(10);
    MakeGrid();
    grid->SetOptions(grid->Options() | dgMultiselect);
    // A plain click starts a new selection and the Ctrl clicks add to it. Rows 1, 4 and 6 hold the
    // IDs 2, 5 and 7.
    ClickCell(1, 1);
    ClickCell(4, 1, Qt::ControlModifier);
    ClickCell(6, 1, Qt::ControlModifier);
    // A copy taken before the loop. GotoBookmark moves the dataset and the grid follows, so the
    // walk must not depend on the live selection.
    const QVector<TBookmark> rows = grid->SelectedRows();
    ASSERT_EQ(rows.size(), 3);
    std::vector<int> ids;
    for (const TBookmark& b : rows) {
        ds.GotoBookmark(b);
        ids.push_back(ds.FieldByName("ID")->AsInteger());
    }
    EXPECT_EQ(ids, (std::vector<int>{2, 5, 7}));
}

// A reopen and locate while the controls are muted (the way list refreshes
// return to their record) must leave dataset and grid on the located row.
TEST_F(GridTest, LocateWhileMutedKeepsTheLocatedRow)
{
    TLazyDataset lazy(1000);
    TDataSource lazySrc(&lazy);
    lazy.Open();
    ASSERT_NO_FATAL_FAILURE(ShowGridOver(lazySrc));
    grid->setFocus();
    Flush();

    // 700 lies far beyond the first block of 50, 3 lies inside it after the grid has seen many
    // rows, and 999 is close to the end. Each round starts from a reopened dataset with few rows
    // loaded.
    for (const int id : {700, 3, 999}) {
        lazy.DisableControls();
        lazy.Close();
        lazy.Open();
        // Locate has to fetch blocks until it meets the ID while the grid hears nothing of it.
        // When the controls are enabled, the grid has to take over the new row count and the
        // cursor together, without moving the dataset back to its own old row.
        ASSERT_TRUE(lazy.Locate("ID", id));
        lazy.EnableControls();
        Flush();
        EXPECT_EQ(lazy.FieldByName("ID")->AsInteger(), id);
        EXPECT_EQ(grid->currentIndex().row(), id - 1);
    }
    // As the dataset and source are locals, the grid bound to them is destroyed first.
    grid.reset();
}
