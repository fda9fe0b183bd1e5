// Title-click sort, column order, width, hiding and the column menu, through
// real grids and their header.
#include "GridFixture.h"
#include "common/GridSort.h"
#include "common/LogCapture.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>

namespace {
// Moves, sizes and clicks the header of a shown grid and reads the result from the dataset's sort
// keys and fields. AttachGridHandlers connects the shared handlers, so a title click ends in
// SortedFields, a moved column in the field's Index and a hidden one in its Visible. After moving
// or hiding a column the tests let the event loop run before they read the grid's columns again.
// The last test builds its own grid and checks paging with the wheel.
class SortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.Name = "qTest";
        // Only the first entry names std::pair; the list takes its type from it, and the other
        // braces are converted to that.
        for (auto [n, t] : {std::pair{"ID", TFieldType::ftInteger}, {"Name", TFieldType::ftString},
                            {"Datum", TFieldType::ftDate}, {"Wert", TFieldType::ftFloat},
                            {"IDGUID", TFieldType::ftString}, {"Bezeichnung", TFieldType::ftString}})
            ds.AddFieldDef(n, t, t == TFieldType::ftString ? 40 : 0);
        ds.CreateTable();
        // Each key puts the rows in a different order: by Name the ids are 2, 1, 3, by Datum 3, 2,
        // 1 and by Wert 3, 1, 2. IDGUID and Bezeichnung get no value.
        const QVector<QVariantList> rows = {{1, "b", QDate(2024, 1, 3), 2.0}, {2, "a", QDate(2024, 1, 2), 3.0},
                                            {3, "c", QDate(2024, 1, 1), 1.0}};
        for (const auto& r : rows) {
            ds.Append();
            for (int i = 0; i < r.size(); ++i) ds.Fields(i)->SetValue(r[i]);
            ds.Post();
        }
        ds.First();
        grid.SetDataSource(&src);
        AttachGridHandlers(&grid);
        ShowGrid(&grid, 900, 300);
    }
    int Col(const QString& name) { return grid.Columns().ColumnByFieldName(name)->Index(); }
    // Moves the dataset to its first record, so the current record is lost.
    QString FirstName()
    {
        ds.First();
        return ds.FieldByName("Name")->AsString();
    }

    TMemDataset ds;
    TDataSource src{&ds};
    TDBGrid grid{nullptr, "grdTest"};
};
}  // namespace

TEST_F(SortTest, TitleClicksCycleThroughAscendingDescendingAndDropped)
{
    ClickTitle(&grid, Col("Name"));
    // ID is added as the last key, which settles the order of equal names.
    EXPECT_EQ(ds.SortedFields(), "Name;ID");
    EXPECT_EQ(FirstName(), "a");
    ClickTitle(&grid, Col("Datum"));
    // The new key goes in front and the former first key stays as the second.
    EXPECT_EQ(ds.SortedFields(), "Datum;Name;ID");
    EXPECT_EQ(FirstName(), "c");
    ClickTitle(&grid, Col("Wert"));  // keys beyond the first are dropped
    EXPECT_EQ(ds.SortedFields(), "Wert;Datum;ID");
    ClickTitle(&grid, Col("Wert"));
    // The second click on the same title turns all keys round, not just the clicked one.
    EXPECT_EQ(ds.SortedFields(), "Wert DESC;Datum DESC;ID DESC");
    EXPECT_EQ(SortTypeOf(ds.SortedFields()), 1);
    EXPECT_EQ(FirstName(), "a");  // the largest Wert
    ClickTitle(&grid, Col("Wert"));
    // The third click removes Wert, and what remains is ascending again.
    EXPECT_EQ(ds.SortedFields(), "Datum;ID");
    ClickTitle(&grid, Col("Datum"));
    ClickTitle(&grid, Col("Datum"));
    // The first of these clicks sorts descending and the second drops Datum, which leaves only ID.
    EXPECT_EQ(ds.SortedFields(), "ID");
    ClickTitle(&grid, Col("Wert"));  // the previous first key is kept, "ID" appended untested
    EXPECT_EQ(SortFieldNames(ds.SortedFields()), (QStringList{"Wert", "ID", "ID"}));
}

TEST_F(SortTest, NoIdFieldNoIdKeyAndAFailedPostKeepsTheSort)
{
    TMemDataset plain;
    plain.Name = "qPlain";
    plain.AddFieldDef("Name", TFieldType::ftString, 10);
    plain.CreateTable();
    plain.Append();
    plain.FieldByName("Name")->SetAsString("x");
    plain.Post();
    TDataSource s2(&plain);
    TDBGrid g2(nullptr, "grdPlain");
    g2.SetDataSource(&s2);
    AttachGridHandlers(&g2);
    ShowGrid(&g2);
    ClickTitle(&g2, 0);
    EXPECT_EQ(plain.SortedFields(), "Name");

    LogCapture log;
    // The hook makes the post fail that a title click needs before it may sort an edited dataset.
    ds.BeforePost = [](TDataSet*) { throw EDatabaseError("refused"); };
    ds.Edit();
    ds.FieldByName("Name")->SetAsString("z");
    ClickTitle(&grid, Col("Name"));
    // After the refusal nothing is sorted and the record is still being edited, so the typed "z"
    // is not lost.
    EXPECT_EQ(ds.SortedFields(), "");
    EXPECT_TRUE(log.Lines().contains("E: Cannot post grdTitleClick_qTest.Name")) << log.Lines().join("|").toStdString();
    EXPECT_EQ(ds.State(), dsEdit);
    // The hook is removed and the edit cancelled so that neither reaches into the teardown.
    ds.BeforePost = nullptr;
    ds.Cancel();
}

TEST_F(SortTest, MovedColumnsSetFieldOrderAndShiftCtrlClickHidesTheFieldShownThere)
{
    // Drag the third data column to the first place.
    grid.horizontalHeader()->moveSection(2, 0);
    QCoreApplication::processEvents();
    // Moving the column in the header must also move the field in the dataset.
    EXPECT_EQ(ds.FieldByName("Datum")->Index(), 0);
    EXPECT_EQ(grid.Columns()[0]->FieldName(), "Datum");

    // Hide the second shown column, then what is now the third: each time the field shown there.
    const QString second = grid.Columns()[1]->FieldName();
    // The field name is read before the click, because the columns behind a hidden one move up
    // afterwards.
    ClickTitle(&grid, 1, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(ds.FieldByName(second)->Visible());
    QCoreApplication::processEvents();
    const QString third = grid.Columns()[2]->FieldName();
    ClickTitle(&grid, 2, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(ds.FieldByName(third)->Visible());
    QCoreApplication::processEvents();
    // Exactly the two clicked fields are hidden. Going by the field's original position instead of
    // the place shown would hide others.
    for (const QString& n : ds.FieldNames())
        EXPECT_EQ(ds.FieldByName(n)->Visible(), n != second && n != third) << n.toStdString();
    // A plain click sorts, it does not hide.
    ClickTitle(&grid, 0);
    EXPECT_TRUE(ds.FieldByName(grid.Columns()[0]->FieldName())->Visible());
}

TEST_F(SortTest, SizedColumnSetsDisplayWidthNotBelowTheLabel)
{
    // Half the width of "MX" serves as the width of one character, the unit of DisplayWidth.
    const int w = grid.fontMetrics().horizontalAdvance("MX") / 2;
    const int col = Col("Bezeichnung");
    // The extra half character keeps the division at 40 even if a pixel is lost.
    grid.horizontalHeader()->resizeSection(col, 40 * w + w / 2);
    EXPECT_EQ(ds.FieldByName("Bezeichnung")->DisplayWidth(), 40);
    grid.horizontalHeader()->resizeSection(col, 2 * w);
    EXPECT_EQ(ds.FieldByName("Bezeichnung")->DisplayWidth(), 11);  // the label's length
}

TEST_F(SortTest, ColumnMenuListsFieldsAndAlleShowsAllButTheKeys)
{
    ds.FieldByName("Wert")->SetVisible(false);
    ds.FieldByName("ID")->SetVisible(false);
    QCoreApplication::processEvents();
    ClickTitle(&grid, 0, Qt::NoModifier, Qt::RightButton);
    QMenu* menu = ColumnMenu().popTbl();
    // The menu opens after the click has returned, so the test waits for it.
    ASSERT_TRUE(WaitUntilVisible(menu));
    QStringList captions;
    QList<bool> checks;
    for (QAction* a : menu->actions()) {
        captions << (a->isSeparator() ? "-" : a->text());
        checks << a->isChecked();
    }
    // IDGUID is not offered at all, while the hidden fields ID and Wert are listed without a check
    // mark.
    EXPECT_EQ(captions, (QStringList{"ID", "Name", "Datum", "Wert", "Bezeichnung", "-", "Alle"}));
    EXPECT_EQ(checks.mid(0, 5), (QList<bool>{false, true, true, false, true}));
    menu->hide();
    // The actions outlive the hidden menu and can still be triggered.
    menu->actions()[1]->trigger();  // Name: checked -> hidden
    EXPECT_FALSE(ds.FieldByName("Name")->Visible());
    menu->actions().last()->trigger();  // Alle
    EXPECT_TRUE(ds.FieldByName("Name")->Visible());
    EXPECT_TRUE(ds.FieldByName("Wert")->Visible());
    EXPECT_FALSE(ds.FieldByName("ID")->Visible());
    // Rebuilt on the next right click, not added to.
    ClickTitle(&grid, 0, Qt::NoModifier, Qt::RightButton);
    // Five fields, the separator and "Alle" make seven; added to the old entries there would be
    // fourteen.
    EXPECT_EQ(menu->actions().size(), 7);
    menu->hide();
}

TEST(GridWheel, CtrlWheelMovesAPageKeepingTheScreenRowWithTheHandlersAttached)
{
    TMemDataset ds;
    ds.AddFieldDef("ID", TFieldType::ftInteger);
    ds.CreateTable();
    ds.DisableControls();
    for (int i = 1; i <= 1000; ++i) {
        ds.Append();
        ds.Fields(0)->SetAsInteger(i);
        ds.Post();
    }
    ds.EnableControls();
    TDataSource src(&ds);
    TDBGrid grid(nullptr, "grdWheel");
    grid.SetDataSource(&src);
    AttachGridHandlers(&grid);
    const int rowH = grid.verticalHeader()->defaultSectionSize();
    // Header, twenty rows and the frame on both sides make room for exactly twenty records.
    ShowGrid(&grid, 300, grid.horizontalHeader()->sizeHint().height() + 20 * rowH + 2 * grid.frameWidth());
    ASSERT_EQ(grid.VisibleRowCount(), 20);
    ds.SetRecNo(500);
    grid.verticalScrollBar()->setValue(497);  // the current record on the third row
    Wheel(&grid, -120, Qt::ControlModifier);
    // A page is the twenty visible rows, so record 500 becomes 520.
    EXPECT_EQ(ds.RecNo(), 520);
    // RecNo counts from 1 and TopRow from 0: 520 - 1 - 517 = 2, the third row as before.
    EXPECT_EQ(ds.RecNo() - 1 - grid.TopRow(), 2);
    Wheel(&grid, -120);
    // Without Ctrl one notch moves a single record.
    EXPECT_EQ(ds.RecNo(), 521);
    Wheel(&grid, 120, Qt::ControlModifier);
    EXPECT_EQ(ds.RecNo(), 501);
    ds.SetRecNo(995);
    Wheel(&grid, -120, Qt::ControlModifier);
    // 995 + 20 would be 1015, so the move stops at the last record.
    EXPECT_EQ(ds.RecNo(), 1000);
    ds.Close();
    // On a closed dataset the wheel is reported as not handled.
    EXPECT_FALSE(grid.DoMouseWheel(true, Qt::NoModifier));
}
