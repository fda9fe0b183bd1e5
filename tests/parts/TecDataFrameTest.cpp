// The technical-data frame on the variants page of the real main window,
// offscreen on the workshop, driven through its check box, grid, keys and menu.
#include "support/QtPrinters.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "parts/fTecDataShowInline.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "common/uscaledpi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Three attributes and two supplier entries, so the tests find the attributes in grid rows 0 to 2
// and the suppliers in rows 3 and 4. The capacity has more digits than the grid shows, which
// reveals whether saving writes the shown text or the stored one.
const char* const kTecData10k =
    R"({ "R [Ohm]" : "10000", "Toleranz [%]" : "1", "C [F]" : "0,00000123456789", )"
    R"("$Digi-Key$" : [ { "ID" : "3", "Name" : "Serie", "Value" : "CRCW" }, { "Name" : "Bauform", "Value" : "0805" } ] })";

// Each test gets its own workshop with the 10k variant already open on the variants page. The raw
// pointers belong to the main window and are valid just as long as it is open; a test that closes
// the window must fetch them again.
class TecDataFrameTest : public ::testing::Test {
protected:
    // Takes the default locale when the fixture is constructed, which is before SetUp changes it,
    // so TearDown can put it back.
    QLocale oldLocale;
    // Held by pointer so that SetUp can create it after the locale is set and TearDown can destroy
    // it before the locale is restored. As a plain member it would be built too early.
    std::unique_ptr<TWorkshop> w;
    TfrmMain* m = nullptr;
    TPartsPage* p = nullptr;
    TfrmTecDataShowInline* f = nullptr;
    QTableWidget* grid = nullptr;

    void SetUp() override
    {
        // Stored numbers carry the locale's decimal separator: a German desk.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        w = std::make_unique<TWorkshop>();
        // The data goes into the table before the main window is created, so the window reads it
        // on its first load and needs no refresh.
        w->Value("UPDATE bauteilvariante SET TecData=? WHERE ID=?", {QString::fromUtf8(kTecData10k), w->Ids().var10k});
        m = w->Main();
        p = m->Parts;
        f = p->frmTecDataBVari;
        ASSERT_NE(f, nullptr);
        grid = f->veTecData;
        p->GotoBauteil(w->Ids().part10k, w->Ids().var10k);
        ASSERT_EQ(p->pgBauteil->currentWidget(), p->tabBGehause);
    }
    void TearDown() override
    {
        // The window goes first, so that whatever it still formats or saves while closing runs
        // under the German locale.
        w.reset();
        QLocale::setDefault(oldLocale);
    }
    QStringList Rows() const
    {
        QStringList rows;
        // Gives the texts as the grid shows them, such as "R [Ohm]=10k", while Stored() gives the
        // database's own text with 10000.
        for (int r = 0; r < grid->rowCount(); ++r)
            rows << grid->item(r, 0)->text() + QLatin1Char('=') + grid->item(r, 1)->text();
        return rows;
    }
    // Asks the database and not the page's query, so an edit that has not been posted yet does not
    // appear here.
    QString Stored(qint64 id) { return w->Value("SELECT TecData FROM bauteilvariante WHERE ID=?", {id}).toString(); }
    void TypeIntoCell(int row, int col, const QString& text)
    {
        grid->setFocus();
        grid->setCurrentCell(row, col);
        // For "4.7k" the grid receives "4" and the editor that this opens receives ".7k". Sending
        // the whole text to the grid would leave the later keys to a widget that no longer has the
        // focus.
        QTest::keyClicks(grid, text.left(1));  // the first key opens the cell editor
        QWidget* ed = QApplication::focusWidget();
        // A failed assertion leaves just this helper; the calling test goes on and fails at its
        // next check.
        ASSERT_NE(ed, grid) << "no cell editor opened";
        QTest::keyClicks(ed, text.mid(1));
        QTest::keyClick(ed, Qt::Key_Return);
        QApplication::processEvents();  // the cell editor commits by a queued call
    }
    // A name cell opens with its text and the typed key: the user selects it all and types over it.
    void RetypeName(int row, const QString& text)
    {
        grid->setFocus();
        grid->setCurrentCell(row, 0);
        QTest::keyClicks(grid, text.left(1));
        QWidget* ed = QApplication::focusWidget();
        ASSERT_NE(ed, grid) << "no cell editor opened";
        // End followed by Shift+Home selects the old name together with the key just typed. The
        // full text is then typed again, since its first letter is overwritten too.
        QTest::keyClick(ed, Qt::Key_End);
        QTest::keyClick(ed, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(ed, text);
        QTest::keyClick(ed, Qt::Key_Return);
        QApplication::processEvents();
    }
};

TEST_F(TecDataFrameTest, ShowsTheVariantsDataAndHidesTheSupplierListWhileEditing)
{
    EXPECT_TRUE(f->panTopEd->isVisible());
    EXPECT_FALSE(f->panTopRO->isVisible());
    EXPECT_EQ(f->lbTecData->text(), QStringLiteral("Technische Daten:"));
    EXPECT_EQ(f->chkTecEdit->text(), QStringLiteral("Ändern"));
    // 10000 is shown as 10k, and 0,00000123456789 is rounded to 1,234568µ. The rounding concerns
    // the display alone; the save test below checks that the stored digits stay.
    EXPECT_EQ(Rows(), (QStringList{"R [Ohm]=10k", "Toleranz [%]=1", QString::fromUtf8("C [F]=1,234568µ"), "Serie=CRCW",
                                   "Bauform=0805"}));
    // The supplier rows begin right after the three attributes. They have the button colour, and
    // their cells cannot be edited.
    EXPECT_EQ(f->SupplierRowStart, 3);
    EXPECT_EQ(grid->item(3, 0)->background().color(), f->palette().button().color());
    EXPECT_FALSE(grid->item(3, 1)->flags() & Qt::ItemIsEditable);

    QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
    ASSERT_TRUE(f->chkTecEdit->isChecked());
    EXPECT_EQ(grid->rowCount(), 3);
    // Modified() is already true once the box is ticked, before a key is typed. The query stays in
    // browse state, so the two must not be taken for the same thing.
    EXPECT_TRUE(f->Modified());
    EXPECT_EQ(p->qBVari->State(), dsBrowse);  // edit mode alone changes no record
    QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
    EXPECT_EQ(grid->rowCount(), 5);

    // Another variant without data shows an empty list and leaves edit mode.
    QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
    // Nothing was typed, so the change of variant needs no answer from the user and simply unticks
    // the box.
    p->GotoBauteil(w->Ids().part1N4148, w->Ids().var1N4148SOD80);
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_FALSE(f->chkTecEdit->isChecked());

    // Embedded: Escape and Enter never close it.
    f->setFocus();
    QTest::keyClick(f, Qt::Key_Escape);
    QTest::keyClick(f, Qt::Key_Return);
    EXPECT_TRUE(f->isVisible());
}

TEST_F(TecDataFrameTest, AnEditedValueIsStoredScaledOtherValuesKeepTheirDigitsAndTheSupplierListStaysLast)
{
    QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
    // The point is typed under a German locale and the cell keeps it as typed. The scaled 4700
    // appears in the saved text, and the comma form 4,7k in the grid after the post.
    TypeIntoCell(0, 1, QStringLiteral("4.7k"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("4.7k"));
    EXPECT_EQ(p->qBVari->State(), dsEdit);
    TypeIntoCell(1, 1, QStringLiteral("2"));
    QTest::mouseClick(p->spBSave1, Qt::LeftButton);
    ASSERT_EQ(p->qBVari->State(), dsBrowse);
    // Row 2 was not touched, so it keeps its full digits and is not rebuilt from the rounded
    // 1,234568µ. The supplier list, hidden during the edit, comes back complete and last.
    EXPECT_EQ(Stored(w->Ids().var10k),
              QString::fromUtf8(R"({ "R [Ohm]" : "4700", "Toleranz [%]" : "2", "C [F]" : "0,00000123456789", )"
                                R"("$Digi-Key$" : [ { "ID" : "3", "Name" : "Serie", "Value" : "CRCW" }, )"
                                R"({ "Name" : "Bauform", "Value" : "0805" } ] })"));
    // The names of the posted data are known names now.
    EXPECT_EQ(w->Value("SELECT ValMemo FROM param WHERE ParNr=23").toString(),
              QStringLiteral("C [F]\nR [Ohm]\nToleranz [%]"));
    // After the post the frame shows the record again, in view mode.
    EXPECT_FALSE(f->chkTecEdit->isChecked());
    EXPECT_EQ(Rows().first(), QStringLiteral("R [Ohm]=4,7k"));
}

// Unticking "Ändern" after typing asks as closing does: save, drop, or go on editing.
TEST_F(TecDataFrameTest, UntickingAfterTypingAsksToSaveDropOrKeepEditing)
{
    const QString stored = Stored(w->Ids().var10k);
    // The question opens inside the mouse click, so its answer must be registered before the
    // click. Verify() then makes sure that the question was really asked.
    auto untick = [this](TModalResult answer) {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Sollen die Änderungen gespeichert werden?"), answer);
        QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
        r.Verify();
    };
    QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
    TypeIntoCell(1, 1, QStringLiteral("5"));
    // Cancel puts the tick back and leaves both the typed 5 and the record's edit state as they
    // were.
    untick(mrCancel);
    EXPECT_TRUE(f->chkTecEdit->isChecked());
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("5"));
    EXPECT_EQ(p->qBVari->State(), dsEdit);
    // No drops the edit: the record returns to browse, the cell shows 1 again and the database
    // text equals the one read at the start.
    untick(mrNo);
    EXPECT_FALSE(f->chkTecEdit->isChecked());
    EXPECT_EQ(p->qBVari->State(), dsBrowse);
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("1"));
    EXPECT_EQ(Stored(w->Ids().var10k), stored);

    QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
    TypeIntoCell(1, 1, QStringLiteral("5"));
    // Yes posts the record, so the 5 is in the database without a click on the save button.
    untick(mrYes);
    EXPECT_EQ(p->qBVari->State(), dsBrowse);
    EXPECT_TRUE(Stored(w->Ids().var10k).contains(QStringLiteral(R"("Toleranz [%]" : "5")"))) << Stored(w->Ids().var10k).toStdString();
    // Nothing typed: no question.
    QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
    QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
    EXPECT_FALSE(f->chkTecEdit->isChecked());
}

TEST_F(TecDataFrameTest, RowsMoveWithCtrlArrowsButNeverPastTheAttributes)
{
    QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
    grid->setFocus();
    grid->setCurrentCell(0, 0);
    // The first row has nowhere to go. The key must not even put the record into edit, or the user
    // would be asked to save a change that does not exist.
    QTest::keyClick(grid, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("R [Ohm]"));
    EXPECT_EQ(p->qBVari->State(), dsBrowse);
    // Row 2 is the last attribute and, with the supplier rows hidden in edit mode, the last row of
    // the grid. Ctrl+Down leaves it there; the Ctrl+Up that follows swaps it with row 1 and starts
    // the edit.
    grid->setCurrentCell(2, 0);
    QTest::keyClick(grid, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("C [F]"));
    QTest::keyClick(grid, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("C [F]"));
    EXPECT_EQ(p->qBVari->State(), dsEdit);
    QTest::mouseClick(p->spBSave1, Qt::LeftButton);
    // Sixty characters end inside the name of the third member. That is enough to show the new
    // order, R before C before Toleranz, without repeating the rest of the record.
    EXPECT_EQ(Stored(w->Ids().var10k).left(60),
              QString::fromUtf8(R"({ "R [Ohm]" : "10000", "C [F]" : "0,00000123456789", "Toleranz [%]" : "1")").left(60));

    // The name drop-down offers an empty entry and no name of another row.
    w->Value("UPDATE param SET ValMemo=? WHERE ParNr=23", {QStringLiteral("Bauform\nC [F]\nR [Ohm]\nToleranz [%]")});
    // An UPDATE that matches no row reports no error. The row exists because the save above
    // recorded the names; without this check a lost row would show up as a puzzling drop-down
    // list.
    ASSERT_EQ(w->Value("SELECT COUNT(*) FROM param WHERE ParNr=23").toInt(), 1);
    QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
    grid->edit(grid->model()->index(0, 0));
    auto* cbo = grid->findChild<QComboBox*>(QStringLiteral("cboVeTecData"));
    ASSERT_NE(cbo, nullptr);
    QStringList items;
    for (int i = 0; i < cbo->count(); ++i) items << cbo->itemText(i);
    // The rows are now R, C and Toleranz. For row 0 the names of the other two are left out, its
    // own name stays selectable, and "Bauform" is free because no attribute uses it.
    EXPECT_EQ(items, (QStringList{QString(), "Bauform", "R [Ohm]"}));
    EXPECT_EQ(cbo->currentText(), QStringLiteral("R [Ohm]"));
}

TEST_F(TecDataFrameTest, TemplatesAreListedOnceAndMergeIntoTheRecord)
{
    // The template name is in ValText and its members are in ValMemo. "R [Ohm]" is empty here so
    // that the record has to fill it, while "Leistung [W]" is new to the record and brings its own
    // value.
    w->Value("INSERT INTO param (ParNr, ParName, ValInt, ValText, ValMemo) VALUES (27, 'TecDataDef', 1, 'Widerstand', ?)",
             {QStringLiteral(R"({ "Leistung [W]" : "0,125", "R [Ohm]" : "" })")});
    w->Value("INSERT INTO param (ParNr, ParName, ValInt, ValText, ValMemo) VALUES (27, 'TecDataDef', 2, 'Kondensator', ?)",
             {QStringLiteral(R"({ "C [F]" : "" })")});
    QTest::mouseClick(f->spTecDataVorl, Qt::LeftButton);
    f->popTecV->hide();
    // The menu is opened a second time on purpose: entries left over from the first opening would
    // show each template twice.
    QTest::mouseClick(f->spTecDataVorl, Qt::LeftButton);
    QStringList captions;
    QAction* widerstand = nullptr;
    for (QAction* a : f->popTecV->actions()) {
        // The templates stand before the first separator; the menu's fixed commands are not to be
        // counted.
        if (a->isSeparator()) break;
        captions << a->text();
        if (a->text() == QLatin1String("Widerstand")) widerstand = a;
    }
    EXPECT_EQ(captions, (QStringList{"Kondensator", "Widerstand"}));
    ASSERT_NE(widerstand, nullptr);
    // Chosen from view mode, the template ticks the edit box and puts the record into edit by
    // itself. "Leistung [W]" comes first as in the template, "R [Ohm]" takes 10000 from the
    // record, then the record's other names follow and the supplier list closes.
    widerstand->trigger();
    f->popTecV->hide();
    EXPECT_TRUE(f->chkTecEdit->isChecked());
    EXPECT_EQ(p->qBVari->State(), dsEdit);
    QTest::mouseClick(p->spBSave1, Qt::LeftButton);
    EXPECT_EQ(Stored(w->Ids().var10k),
              QString::fromUtf8(R"({ "Leistung [W]" : "0,125", "R [Ohm]" : "10000", "Toleranz [%]" : "1", )"
                                R"("C [F]" : "0,00000123456789", "$Digi-Key$" : [ { "ID" : "3", "Name" : "Serie", )"
                                R"("Value" : "CRCW" }, { "Name" : "Bauform", "Value" : "0805" } ] })"));
}

TEST_F(TecDataFrameTest, ANameTypedASecondTimeIsNamedToTheUserAndTheLastValueIsKept)
{
    QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
    {
        TTestResponder r;
        // The message counts rows from 1, so grid row 1 is "Zeile 2". It is a notice and no
        // refusal: the cell keeps the doubled name afterwards.
        r.ExpectMessage(QStringLiteral("Der Name \"Toleranz [%]\" steht schon in Zeile 2"), mrOK);
        RetypeName(0, QStringLiteral("Toleranz [%]"));
        EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Toleranz [%]"));
    }
    {
        // A name of its own asks nothing.
        TTestResponder r;
        RetypeName(2, QStringLiteral("Kap [F]"));
    }
    QTest::mouseClick(p->spBSave1, Qt::LeftButton);
    ASSERT_EQ(p->qBVari->State(), dsBrowse);
    // Two rows were named "Toleranz [%]", with the values 10000 and 1. An object can hold the name
    // once, so the later row's 1 is stored and 10000 is gone.
    EXPECT_EQ(Stored(w->Ids().var10k),
              QString::fromUtf8(R"({ "Toleranz [%]" : "1", "Kap [F]" : "0,00000123456789", )"
                                R"("$Digi-Key$" : [ { "ID" : "3", "Name" : "Serie", "Value" : "CRCW" }, )"
                                R"({ "Name" : "Bauform", "Value" : "0805" } ] })"));
}

// "Hinzufügen" from the frame's menu button puts an empty row before the
// supplier list; a name and value typed there are stored with the variant.
TEST_F(TecDataFrameTest, ARowAddedThroughTheMenuIsTypedAndStored)
{
    QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
    // Counted before the row is added. If the count is the same afterwards, the new row was placed
    // among the attributes and SupplierRowStart moved along with it.
    const int suppliers = grid->rowCount() - f->SupplierRowStart;
    QTest::mouseClick(f->spTecDataVorl, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(f->popTecV->isVisible());
    ASSERT_TRUE(f->mnTecVAdd->isVisible());
    f->mnTecVAdd->trigger();
    f->popTecV->hide();
    QApplication::processEvents();
    // SupplierRowStart is read again after the insertion, so the row just before it is the new
    // one.
    const int row = f->SupplierRowStart - 1;
    EXPECT_EQ(grid->currentRow(), row);
    EXPECT_EQ(grid->rowCount() - f->SupplierRowStart, suppliers);
    // The new row takes the keys at once: the first key opens its name cell.
    EXPECT_EQ(QApplication::focusWidget(), grid);
    // The key goes to whatever has the focus, as a user's would, and not to the grid by name. This
    // shows that the menu gave the focus back. Escape then discards the "S", so the typing below
    // starts from an empty cell.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("S"));
    QWidget* ed = QApplication::focusWidget();
    ASSERT_NE(ed, grid) << "no cell editor opened";
    QTest::keyClick(ed, Qt::Key_Escape);
    QApplication::processEvents();
    TypeIntoCell(row, 0, QStringLiteral("Spannung [V]"));
    TypeIntoCell(row, 1, QStringLiteral("5"));
    EXPECT_EQ(grid->item(row, 0)->text(), QStringLiteral("Spannung [V]"));
    EXPECT_EQ(grid->item(row, 1)->text(), QStringLiteral("5"));
    QTest::mouseClick(p->spBSave1, Qt::LeftButton);
    ASSERT_EQ(p->qBVari->State(), dsBrowse);
    EXPECT_TRUE(Stored(w->Ids().var10k).contains(QStringLiteral(R"("Spannung [V]" : "5")"))) << Stored(w->Ids().var10k).toStdString();
}

TEST_F(TecDataFrameTest, DeletingTheDataStoresAnEmptyObject)
{
    QTest::mouseClick(f->chkTecEdit, Qt::LeftButton);
    QTest::mouseClick(f->spTecDataVorl, Qt::LeftButton);
    ASSERT_TRUE(f->mnTecDelete->isVisible());
    // The supplier list is deleted along with the attributes. What is saved is the text "{}",
    // neither NULL nor an empty string.
    f->mnTecDelete->trigger();
    f->popTecV->hide();
    EXPECT_EQ(grid->rowCount(), 0);
    QTest::mouseClick(p->spBSave1, Qt::LeftButton);
    EXPECT_EQ(Stored(w->Ids().var10k), QStringLiteral("{}"));
}

}  // namespace

namespace {

TEST_F(TecDataFrameTest, TheNameColumnWidthIsKeptInTheLayoutFile)
{
    grid->setColumnWidth(0, 173);
    // The file holds the width in design pixels. On a screen with twice the design resolution the
    // integer division gives 173 / 2 = 86.
    const int stored = ScreenPixelsPerInch() == DesignPixelsPerInch ? 173 : 173 * DesignPixelsPerInch / ScreenPixelsPerInch();
    // Closing the window writes the layout file, so it cannot be read earlier. From here on p, f
    // and grid point to destroyed widgets, which is why the lines below go through the new m.
    w->CloseMain();
    QFile file(w->Dir() + QStringLiteral("/Tables.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("frmMain.veTecData_tcsiBVari.DefaultColWidth=" + QByteArray::number(stored)));
    file.close();
    m = w->Main();
    m->Parts->GotoBauteil(w->Ids().part10k, w->Ids().var10k);  // the frame reads it when it is shown
    // A lower bound and no exact width, because scaling down and up again can lose a pixel: 173
    // becomes 86 and then 172.
    EXPECT_GE(m->Parts->frmTecDataBVari->veTecData->columnWidth(0), qMin(173, stored));
}

}  // namespace

namespace {

TEST_F(TecDataFrameTest, BrokenDataShowAnErrorAndAnEmptyList)
{
    // The cut-off object is written for a variant that is not on display, so it is first parsed
    // when GotoBauteil moves there. The expected message must be registered before that call.
    w->Value("UPDATE bauteilvariante SET TecData=? WHERE ID=?", {QStringLiteral("{\"a\":"), w->Ids().varBC547B});
    TTestResponder r;
    r.ExpectMessage(QStringLiteral("parse error"), mrOK);
    p->GotoBauteil(w->Ids().partBC547, w->Ids().varBC547B);
    EXPECT_EQ(r.Seen().size(), 1);
    EXPECT_EQ(grid->rowCount(), 0);
    // Further reloads of the same record do not repeat the message.
    p->qBVari->Refresh();
    // The count stays at 1 after a refresh and another visit, so a broken record does not stop the
    // user at each reload.
    p->GotoBauteil(w->Ids().partBC547, w->Ids().varBC547B);
    EXPECT_EQ(r.Seen().size(), 1);
    // The window is closed here while r still exists; TearDown runs after r has been destroyed.
    w->CloseMain();
}

// A plain TEST without workshop or main window: the frame stands on a bare host and gets its data
// as text through SetTecDataS. The German locale of the fixture is not set here, so rows are
// counted and their texts are not compared.
TEST(TecDataFrameReadOnly, AFedFrameShowsDataWithoutEditControls)
{
    QWidget host;
    host.resize(300, 200);
    TfrmTecDataShowInline* f = TfrmTecDataShowInline::AddTecDataShow(&host, QStringLiteral("tcsiSuche"), true);
    // Qt reports a child as visible just when its parents are shown too, so the host must be shown
    // before the panels are checked.
    host.show();
    EXPECT_EQ(f->objectName(), QStringLiteral("frmTecDataShowInline_tcsiSuche"));
    EXPECT_TRUE(f->panTopRO->isVisible());
    EXPECT_FALSE(f->panTopEd->isVisible());
    f->SetTecDataS(QString::fromUtf8(kTecData10k));
    EXPECT_EQ(f->veTecData->rowCount(), 5);
    EXPECT_EQ(f->SupplierRowStart, 3);
    EXPECT_EQ(f->veTecData->editTriggers(), QAbstractItemView::NoEditTriggers);
    // A null string clears the rows of the previous data and does not leave them standing.
    f->SetTecDataS(QString());
    EXPECT_EQ(f->veTecData->rowCount(), 0);
}

}  // namespace
