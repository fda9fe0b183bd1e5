// The shared in-place editors, lent to a real grid through its select-editor event.
#include "GridFixture.h"
#include "common/GridEditors.h"
#include "platform/core/StringList.h"
#include "platform/widgets/DBControls.h"
#include "support/TestResponder.h"

#include <QComboBox>
#include <QTest>
#include <QLineEdit>

namespace {
// Lends editors to a shown grid and follows a value from the row into the editor and back into the
// field. SetUp fills three rows and installs the OnSelectEditor handler; StartEdit opens a cell
// and hands back its widget, and Choose plays the user's pick, after which the tests read the
// field. The tests outside the fixture call SetLangComboEditor and CopyObject directly, without a
// grid. The grid context is shared by all of them, so a ContextGuard restores it wherever a test
// changes it.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The values are picked for the edge cases: Lieferant 1 is a valid entry, 5 lies past the
        // last of two and -1 before the first. OptQ is NULL in the first row and 2 in the second.
        ds.rows = {{1, "{A-1}", "Zeile 1\nZeile 2", 1, QVariant()}, {2, "{A-2}", "", 5, 2}, {3, "{A-3}", "", -1, 1}};
        ds.Open();
        grid.SetDataSource(&src);
        // The order counts: read-only mode ends the handler before an editor can be lent, then
        // grdSelectEditor may claim the column, and only what it leaves is decided by field name.
        grid.OnSelectEditor = [this](TDBGrid* g, int, TField* f, QWidget*& editor) {
            if (GridReadOnlyMode()) return;
            if (grdSelectEditor(g, f, editor)) return;
            if (f->FieldName() == "Lieferant") {
                SetJaNeinEditor(
                    [f](QComboBox* c) {
                        // Edit is called only if the dataset is not editing yet, so a second
                        // choice in the same row goes on with the same edit. The stored number is
                        // the entry's index, 0 for "Nein" and 1 for "Ja".
                        TDataSet* d = f->DataSet();
                        if (!d->IsEditing()) d->Edit();
                        f->SetAsInteger(c->currentIndex());
                    },
                    f, editor);
            } else if (f->FieldName() == "OptQ" && SetLangComboEditor(optQ, editor, f, 169, true)) {
                // The lambda copies the pointer, and the combo is also the context object, so the
                // connection ends when the combo is destroyed.
                QComboBox* c = optQ;
                QObject::connect(c, &QComboBox::activated, c, [c] { qOptABCEdit(c); });
            }
        };
        ShowGrid(&grid, 800, 200);
    }
    // Falls back to the focused widget when the grid has no widget at the index, so the result may
    // be null or something other than a lent editor. Callers cast it and assert before use.
    QWidget* StartEdit(int row, const QString& field)
    {
        const QModelIndex idx = grid.model()->index(row, grid.Columns().ColumnByFieldName(field)->Index());
        grid.setCurrentIndex(idx);
        grid.edit(idx);
        QCoreApplication::processEvents();
        return grid.indexWidget(idx) ? grid.indexWidget(idx) : QApplication::focusWidget();
    }
    // setCurrentIndex does not emit activated, which Qt keeps for choices by the user, so it is
    // emitted by hand. Without it the OptQ handler would not run.
    void Choose(QComboBox* c, int index)
    {
        c->setCurrentIndex(index);
        emit c->activated(index);
    }

    // Declared first and so destroyed last: the context is restored after grid, source and dataset
    // are gone.
    ContextGuard keep;
    TRowsDataset ds{"qAdr", {{"ID", TFieldType::ftInteger}, {"IDGUID", TFieldType::ftString, 38},
                             {"Bemerkung", TFieldType::ftMemo}, {"Lieferant", TFieldType::ftInteger},
                             {"OptQ", TFieldType::ftInteger}}};
    TDataSource src{&ds};
    TDBGrid grid{nullptr, "grdAddr"};
    // Null until SetLangComboEditor creates the combo. The pointer is passed in again on the next
    // edit, which is how one combo serves the column repeatedly.
    QComboBox* optQ = nullptr;
};
}  // namespace

TEST_F(EditorTest, KeyAndLongTextColumnsGetTheReadOnlyTextBox)
{
    auto* e = dynamic_cast<QLineEdit*>(StartEdit(0, "IDGUID"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->objectName(), "GridEdit");
    EXPECT_EQ(e->text(), "{A-1}");
    EXPECT_TRUE(e->isReadOnly());
    grid.closePersistentEditor(grid.currentIndex());
    QTest::keyClick(&grid, Qt::Key_Escape);
    e = dynamic_cast<QLineEdit*>(StartEdit(0, "Bemerkung"));
    ASSERT_TRUE(e);
    // The one-line box shows the line break as a pilcrow. The field must still hold the real line
    // break after Escape, so the shown form is never written back.
    EXPECT_EQ(e->text(), QString::fromUtf8("Zeile 1¶Zeile 2"));
    EXPECT_TRUE(e->isReadOnly());
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_EQ(ds.FieldByName("Bemerkung")->AsString(), "Zeile 1\nZeile 2");
}

TEST_F(EditorTest, YesNoEditorShowsTheFlagAndWritesTheChoice)
{
    auto* c = dynamic_cast<QComboBox*>(StartEdit(0, "Lieferant"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->count(), 2);
    EXPECT_EQ(c->itemText(0), "Nein");
    EXPECT_EQ(c->currentIndex(), 1);
    Choose(c, 0);
    // Read before Post: the choice reaches the field at once, not when the editor closes.
    EXPECT_EQ(ds.FieldByName("Lieferant")->AsInteger(), 0);
    ds.Post();
    QTest::keyClick(c, Qt::Key_Escape);
    c = dynamic_cast<QComboBox*>(StartEdit(1, "Lieferant"));  // 5: the last entry
    ASSERT_TRUE(c);
    EXPECT_EQ(c->currentText(), "Ja");
    QTest::keyClick(c, Qt::Key_Escape);
    c = dynamic_cast<QComboBox*>(StartEdit(2, "Lieferant"));  // -1: nothing chosen
    ASSERT_TRUE(c);
    EXPECT_EQ(c->currentIndex(), -1);
    QTest::keyClick(c, Qt::Key_Escape);
}

TEST_F(EditorTest, LanguageListStoresTheIndexAndNullForTheEmptyEntry)
{
    auto* c = dynamic_cast<QComboBox*>(StartEdit(0, "OptQ"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->count(), 3);  // "", "ja", "nein"
    EXPECT_EQ(c->currentIndex(), 0);  // NULL opens on the empty entry
    // The index itself is stored, so "nein" gives 2, while entry 0 gives NULL and not the number
    // 0.
    Choose(c, 2);
    EXPECT_EQ(ds.FieldByName("OptQ")->AsInteger(), 2);
    Choose(c, 0);
    EXPECT_TRUE(ds.FieldByName("OptQ")->IsNull());
    ds.Post();
    QTest::keyClick(c, Qt::Key_Escape);
    // The same holder serves the column again: the items stay, the value is the row's.
    auto* again = dynamic_cast<QComboBox*>(StartEdit(1, "OptQ"));
    EXPECT_EQ(again, c);
    // The last choice in this combo was entry 0, so index 2 can only come from the second row's
    // value.
    EXPECT_EQ(c->currentIndex(), 2);
    QTest::keyClick(c, Qt::Key_Escape);
}

TEST_F(EditorTest, ReadOnlyModeLendsNoEditor)
{
    GridContext().ReadOnlyMode = [] { return true; };
    QWidget* e = StartEdit(0, "IDGUID");
    // Only the name is checked, because StartEdit may still return null or another focused widget.
    EXPECT_NE(e ? e->objectName() : QString(), "GridEdit");
    if (e) QTest::keyClick(e, Qt::Key_Escape);
}

TEST(GridEditors, LanguageTextByTagAndAnEmptyListCreatesARecord)
{
    ContextGuard keep;
    TStringList lang;
    // Twenty entries give the indexes 0 to 19, so tag 12 finds a text and tag 25 lies outside.
    for (int i = 0; i < 20; ++i) lang.Add(QString());
    // The quotes protect the bar inside them: the text splits into eins, zwei and drei|vier, three
    // entries and not four.
    lang.SetStrings(12, "eins|zwei|\"drei|vier\"");
    lang.SetStrings(5, "a|b");
    GridContext().LangConstList = &lang;
    TRowsDataset ds("qAdrK", {{"ID", TFieldType::ftInteger}, {"OptZ", TFieldType::ftInteger}});
    ds.Open();
    TField* f = ds.FieldByName("OptZ");
    f->Tag = 12;
    QComboBox* holder = nullptr;
    QWidget* editor = nullptr;
    ASSERT_TRUE(SetLangComboEditor(holder, editor, f, 5, false));
    EXPECT_EQ(holder->count(), 3);
    EXPECT_EQ(holder->itemText(2), "drei|vier");
    QComboBox* other = nullptr;
    f->Tag = 25;  // beyond the list: the default text
    ASSERT_TRUE(SetLangComboEditor(other, editor, f, 5, true));
    // The default text 5, "a|b", gives two entries, and the last argument, true, adds the empty
    // one in front.
    EXPECT_EQ(other->count(), 3);
    QComboBox* none = nullptr;
    EXPECT_FALSE(SetLangComboEditor(none, editor, f, 7, true));  // empty text: no editor

    // Editing in an empty list first creates a record through the new-record action.
    int created = 0;
    GridContext().NewRecord = [&](TDataSet* d) {
        ++created;
        d->Append();
    };
    // Entry 2 is "b" behind the empty entry. qOptABCEdit is called directly, as no grid has
    // connected it here.
    other->setCurrentIndex(2);
    qOptABCEdit(other);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(f->AsInteger(), 2);
    ds.Post();
    // These combos were never handed to a grid, so the test deletes them itself.
    delete holder;
    delete other;
}

TEST(GridEditors, CopyObjectCopiesSettingsAndBindingOrRefusesOtherKinds)
{
    ContextGuard keep;
    TRowsDataset ds("qKiste", {{"ID", TFieldType::ftInteger}, {"Lagerort", TFieldType::ftString, 20}});
    ds.rows = {{1, "Regal"}};
    ds.Open();
    TDataSource src(&ds);
    TDBComboBox templ(nullptr, "cboKisteLagerort");
    templ.SetDataSource(&src);
    templ.SetDataField("Lagerort");
    templ.addItems({"Keller", "Regal"});
    templ.setMaxVisibleItems(12);
    TDBComboBox* target = GetGridDBComboBox();
    ASSERT_TRUE(CopyObject(&templ, target, QRect(5, 6, 70, 20)));
    EXPECT_EQ(target->count(), 2);
    EXPECT_EQ(target->DataField(), "Lagerort");
    EXPECT_EQ(target->DataSource(), &src);
    EXPECT_EQ(target->maxVisibleItems(), 12);
    EXPECT_EQ(target->geometry(), QRect(5, 6, 70, 20));
    // The target outlives the local source and dataset, so the binding is taken off before they
    // are destroyed.
    target->SetDataSource(nullptr);

    TTestResponder r;
    r.ExpectMessage("Programmierfehler \"CopyObject\" cboKisteLagerort", mrOK);
    // A data-bound template does not fit a plain combo: the call reports the template's name and
    // returns false.
    EXPECT_FALSE(CopyObject(&templ, GetGridComboBox(), QRect()));
}

TEST(GridEditors, CopyObjectPassesTheTemplatesEventsToTheCopy)
{
    ContextGuard keep;
    QComboBox templ;
    templ.setObjectName("cboVorlage");
    templ.addItems({"eins", "zwei", "drei"});
    QStringList calls;
    TComboEvents events;
    events.OnChange = [&](QComboBox* c) { calls << "change " + c->currentText(); };
    events.OnKeyDown = [&](QComboBox* c, int key, Qt::KeyboardModifiers) {
        // Comparing with the template shows which combo the event is given; a copied event must
        // receive the copy.
        calls << QStringLiteral("key %1 %2").arg(key).arg(c == &templ ? "templ" : "copy");
        return key == Qt::Key_F4;
    };
    SetComboEvents(&templ, events);
    QComboBox* target = GetGridComboBox();
    ASSERT_TRUE(CopyObject(&templ, target, QRect(0, 0, 80, 20)));
    EXPECT_TRUE(calls.isEmpty()) << "copying the items is no change of the user's";
    target->setCurrentIndex(2);
    EXPECT_EQ(calls, QStringList{"change drei"});
    QTest::keyClick(target, Qt::Key_F4);
    EXPECT_EQ(calls.last(), QStringLiteral("key %1 copy").arg(int(Qt::Key_F4)));
    // A copy of another template drops the first template's events.
    QComboBox plain;
    plain.addItem("x");
    // The first template's lambdas refer to locals of this test while the target lives on, so none
    // of them may stay attached.
    ASSERT_TRUE(CopyObject(&plain, target, QRect()));
    calls.clear();
    target->setCurrentIndex(0);
    EXPECT_TRUE(calls.isEmpty());
}
