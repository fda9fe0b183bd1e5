// The data-aware controls over a TMemDataset, driven through the real widgets.
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/widgets/DBControls.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

namespace {

// Shows that the widgets bound to a dataset field and the dataset stay in step in both directions.
// The fixture holds a main table, a supplier table for the lookup, a data source for each and a
// form; a test creates its controls with Make(), calls Show(), then types, clicks or moves the
// cursor. Typed text waits in the control until Enter, loss of focus or Post(), while a click or a
// chosen item reaches the field at once. The three rows hold ordinary values, NULLs, and an empty
// or zero value, so those cases can be told apart.
class DBControlsWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.AddFieldDef("ID", TFieldType::ftInteger);
        ds.AddFieldDef("Name", TFieldType::ftString, 10);
        ds.AddFieldDef("Menge", TFieldType::ftInteger);
        ds.AddFieldDef("Notiz", TFieldType::ftMemo);
        ds.AddFieldDef("Geloescht", TFieldType::ftInteger);
        ds.AddFieldDef("Lieferant_ID", TFieldType::ftInteger);
        ds.CreateTable();
        AddRow(1, "Widerstand", 10, "Zeile 1\nZeile 2", 0, 2);
        // An empty QVariant stores NULL, so this row has only an ID and a name.
        AddRow(2, "Diode", QVariant(), QVariant(), QVariant(), QVariant());
        // The name and the memo are empty text and Menge is 0, none of them NULL.
        AddRow(3, "", 0, "", 1, 1);
        // Appending moves the cursor, so it has to go back to row 1, where the tests start.
        ds.First();

        lief.AddFieldDef("ID", TFieldType::ftInteger);
        lief.AddFieldDef("Firma", TFieldType::ftString, 30);
        lief.CreateTable();
        for (auto [id, name] : std::vector<std::pair<int, QString>>{{1, "Reichelt"}, {2, "Mouser"}, {3, "Digikey"}}) {
            lief.Append();
            lief.FieldByName("ID")->SetAsInteger(id);
            lief.FieldByName("Firma")->SetAsString(name);
            lief.Post();
        }
        lief.First();

        form.resize(300, 400);
        auto* lay = new QVBoxLayout(&form);
        other = new QLineEdit(&form);  // somewhere for the focus to go
        lay->addWidget(other);
    }

    // The values come as QVariant so that a caller can pass NULL; the integer setter used for the
    // ID could not express that.
    void AddRow(int id, const QVariant& name, const QVariant& menge, const QVariant& notiz, const QVariant& gel,
                const QVariant& lief_)
    {
        ds.Append();
        ds.FieldByName("ID")->SetAsInteger(id);
        ds.FieldByName("Name")->SetValue(name);
        ds.FieldByName("Menge")->SetValue(menge);
        ds.FieldByName("Notiz")->SetValue(notiz);
        ds.FieldByName("Geloescht")->SetValue(gel);
        ds.FieldByName("Lieferant_ID")->SetValue(lief_);
        ds.Post();
    }

    // Creates a control on the form, which owns and later deletes it, and binds it to the main
    // table. The source is set before the field name.
    template <class T>
    T* Make(const QString& field)
    {
        auto* c = new T(&form);
        c->SetDataSource(&src);
        c->SetDataField(field);
        form.layout()->addWidget(c);
        return c;
    }

    void Show()
    {
        form.show();
        // Key and focus events need a window that is really on show and active, hence the wait and
        // the activation after it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QApplication::setActiveWindow(&form);
    }

    // Moves the focus and lets waiting events run, so that what the previous control does on
    // losing focus is finished before the test goes on.
    void Focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }

    TMemDataset ds;
    TDataSource src{&ds};
    TMemDataset lief;
    TDataSource liefSrc{&lief};
    // Members are destroyed in reverse order, so the form and its controls go before the sources
    // and datasets they are bound to.
    QWidget form;
    QLineEdit* other = nullptr;
};

}  // namespace

TEST_F(DBControlsWidgetTest, EditShowsTheCurrentRowAndFollowsTheCursor)
{
    auto* ed = Make<TDBEdit>("Name");
    auto* menge = Make<TDBEdit>("Menge");
    auto* txt = Make<TDBText>("Name");
    Show();
    EXPECT_EQ(ed->text(), "Widerstand");
    EXPECT_EQ(menge->text(), "10");
    EXPECT_EQ(txt->text(), "Widerstand");
    // The limit comes from the size 10 given to the Name field.
    EXPECT_EQ(ed->maxLength(), 10);
    ds.Next();
    EXPECT_EQ(ed->text(), "Diode");
    EXPECT_EQ(menge->text(), "");  // NULL
    EXPECT_EQ(txt->text(), "Diode");
    ds.Next();
    // Row 3 holds a real 0, which is shown, unlike the NULL of the row before.
    EXPECT_EQ(menge->text(), "0");
    EXPECT_FALSE(ed->isReadOnly());

    // Changed by code: the controls follow.
    ds.Edit();
    ds.FieldByName("Name")->SetAsString("Neu");
    EXPECT_EQ(ed->text(), "Neu");
    EXPECT_EQ(txt->text(), "Neu");
    ds.Cancel();
    // Cancel() brings back the stored name of row 3, which is empty.
    EXPECT_EQ(ed->text(), "");
}

TEST_F(DBControlsWidgetTest, TypingEditsAndWritesOnEnterFocusOutAndPost)
{
    auto* ed = Make<TDBEdit>("Name");
    auto* menge = Make<TDBEdit>("Menge");
    Show();
    Focus(ed);
    ed->selectAll();
    QTest::keyClicks(ed, "LED");
    // The first key already puts the dataset into edit state, although the field gets its value
    // only later.
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_TRUE(ed->Modified());
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Widerstand");  // not yet written
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "LED");
    // Enter writes to the field but does not post the record.
    EXPECT_EQ(ds.State(), dsEdit);

    // Focus out writes.
    Focus(menge);
    menge->selectAll();
    QTest::keyClicks(menge, "42");
    Focus(other);
    EXPECT_EQ(ds.FieldByName("Menge")->AsInteger(), 42);

    // A post takes the pending input of a focused control (deUpdateRecord).
    Focus(ed);
    ed->selectAll();
    QTest::keyClicks(ed, "Kondensator");  // longer than 10: cut by maxLength
    ds.Post();
    EXPECT_EQ(ds.State(), dsBrowse);
    // "Kondensator" has 11 letters, so the last one was not accepted.
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Kondensato");
    EXPECT_FALSE(ed->Modified());

    // Escape drops the pending input.
    Focus(ed);
    QTest::keyClicks(ed, "x");
    QTest::keyClick(ed, Qt::Key_Escape);
    EXPECT_EQ(ed->text(), "Kondensato");
    ds.Cancel();
}

TEST_F(DBControlsWidgetTest, NullStaysApartFromEmptyAndZero)
{
    ds.SetRecNo(2);  // Name "Diode", Menge NULL, Notiz NULL
    auto* ed = Make<TDBEdit>("Name");
    auto* menge = Make<TDBEdit>("Menge");
    auto* memo = Make<TDBMemo>("Notiz");
    Show();
    // Untouched controls write nothing: NULL stays NULL.
    Focus(menge);
    Focus(memo);
    Focus(ed);
    // This puts the record into edit state, so the Post() below reaches all three controls. Only
    // the edited one may write, or the two NULLs would be lost.
    QTest::keyClicks(ed, "n");
    ds.Post();
    EXPECT_TRUE(ds.FieldByName("Menge")->IsNull());
    EXPECT_TRUE(ds.FieldByName("Notiz")->IsNull());
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Dioden");

    // An emptied number is NULL, a typed 0 is 0.
    Focus(menge);
    QTest::keyClicks(menge, "5");
    Focus(other);
    EXPECT_EQ(ds.FieldByName("Menge")->AsInteger(), 5);
    Focus(menge);
    menge->selectAll();
    QTest::keyClick(menge, Qt::Key_Backspace);
    Focus(other);
    // A number field has no empty value, so clearing the input has to store NULL and not 0.
    EXPECT_TRUE(ds.FieldByName("Menge")->IsNull());
    Focus(menge);
    QTest::keyClicks(menge, "0");
    Focus(other);
    EXPECT_FALSE(ds.FieldByName("Menge")->IsNull());
    EXPECT_EQ(ds.FieldByName("Menge")->AsInteger(), 0);

    // An emptied text is "", not NULL.
    Focus(ed);
    ed->selectAll();
    QTest::keyClick(ed, Qt::Key_Backspace);
    // The control still has the focus here, so it is Post() that fetches the emptied text.
    ds.Post();
    EXPECT_FALSE(ds.FieldByName("Name")->IsNull());
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "");
}

TEST_F(DBControlsWidgetTest, DisableControlsMutesThem)
{
    auto* ed = Make<TDBEdit>("Name");
    auto* txt = Make<TDBText>("Name");
    auto* chk = Make<TDBCheckBox>("Geloescht");
    Show();
    ds.DisableControls();
    ds.Last();
    // The cursor is on row 3 already, but the controls still show row 1.
    EXPECT_EQ(ed->text(), "Widerstand");
    EXPECT_EQ(txt->text(), "Widerstand");
    EXPECT_EQ(chk->checkState(), Qt::Unchecked);
    ds.EnableControls();
    // Switching the controls on again makes them catch up with the current row: no name and a set
    // check mark.
    EXPECT_EQ(ed->text(), "");
    EXPECT_EQ(txt->text(), "");
    EXPECT_EQ(chk->checkState(), Qt::Checked);
}

TEST_F(DBControlsWidgetTest, ReadOnlyFieldDatasetOrAutoEditOff)
{
    auto* ed = Make<TDBEdit>("Name");
    auto* id = Make<TDBEdit>("ID");
    Show();
    ds.FieldByName("ID")->SetReadOnly(true);
    ds.Refresh();
    EXPECT_TRUE(id->isReadOnly());
    Focus(id);
    QTest::keyClicks(id, "9");
    EXPECT_EQ(ds.State(), dsBrowse);
    // The typed 9 was refused, so neither the text nor the dataset state has changed.
    EXPECT_EQ(id->text(), "1");

    src.AutoEdit = false;
    // Going forward and back returns to row 1 and makes the controls update after the flag was
    // changed.
    ds.Next();
    ds.Prior();
    EXPECT_TRUE(ed->isReadOnly());
    ds.Edit();  // editing started elsewhere: typing allowed
    EXPECT_FALSE(ed->isReadOnly());
    ds.Cancel();
    src.AutoEdit = true;

    ds.SetReadOnly(true);
    ds.Next();
    EXPECT_TRUE(ed->isReadOnly());
    Focus(ed);
    QTest::keyClicks(ed, "x");
    EXPECT_EQ(ds.State(), dsBrowse);
    ds.SetReadOnly(false);

    // The dataset can be written again by now, so this tests the control's own flag alone.
    ed->SetReadOnly(true);
    EXPECT_TRUE(ed->isReadOnly());
}

TEST_F(DBControlsWidgetTest, MemoWritesOnPost)
{
    auto* memo = Make<TDBMemo>("Notiz");
    Show();
    EXPECT_EQ(memo->toPlainText(), "Zeile 1\nZeile 2");
    Focus(memo);
    // The cursor has to stand at the end first, or Return would break the text somewhere before
    // "Zeile 3".
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "Zeile 3");
    EXPECT_EQ(ds.State(), dsEdit);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("Notiz")->AsString(), "Zeile 1\nZeile 2\nZeile 3");
    ds.Next();
    EXPECT_EQ(memo->toPlainText(), "");
}

TEST_F(DBControlsWidgetTest, CheckBoxValuesAndNull)
{
    auto* chk = Make<TDBCheckBox>("Geloescht");
    chk->setText("Gelöscht");
    Show();
    EXPECT_EQ(chk->checkState(), Qt::Unchecked);  // 0
    // The click goes to the left edge, where the box is. The layout may make the control much
    // wider than its text, and a click in the middle could miss it.
    QTest::mouseClick(chk, Qt::LeftButton, Qt::NoModifier, QPoint(6, chk->height() / 2));
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(chk->checkState(), Qt::Checked);
    // No focus change or Enter is needed: the click writes the field itself.
    EXPECT_EQ(ds.FieldByName("Geloescht")->AsInteger(), 1);
    QTest::mouseClick(chk, Qt::LeftButton, Qt::NoModifier, QPoint(6, chk->height() / 2));
    EXPECT_EQ(ds.FieldByName("Geloescht")->AsInteger(), 0);
    EXPECT_FALSE(ds.FieldByName("Geloescht")->IsNull());
    ds.Post();

    ds.Next();  // NULL
    EXPECT_EQ(chk->checkState(), Qt::Unchecked);
    chk->AllowGrayed = true;
    // Leaving the row and coming back makes the control show the NULL again under the new setting.
    ds.Prior();
    ds.Next();
    EXPECT_EQ(chk->checkState(), Qt::PartiallyChecked);
    ds.Edit();
    ds.Post();
    EXPECT_TRUE(ds.FieldByName("Geloescht")->IsNull());  // untouched stays NULL
    QTest::mouseClick(chk, Qt::LeftButton, Qt::NoModifier, QPoint(6, chk->height() / 2));
    EXPECT_EQ(chk->checkState(), Qt::Checked);
    EXPECT_EQ(ds.FieldByName("Geloescht")->AsInteger(), 1);
    ds.Post();

    // Other values.
    chk->ValueChecked = "J;Ja";
    chk->ValueUnchecked = "N";
    chk->SetDataField("Name");
    ds.Edit();
    ds.FieldByName("Name")->SetAsString("ja");
    EXPECT_EQ(chk->checkState(), Qt::Checked);
    QTest::mouseClick(chk, Qt::LeftButton, Qt::NoModifier, QPoint(6, chk->height() / 2));
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "N");
    QTest::mouseClick(chk, Qt::LeftButton, Qt::NoModifier, QPoint(6, chk->height() / 2));
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "J");
    ds.Cancel();

    // Read-only: a click changes nothing.
    chk->SetDataField("Geloescht");
    ds.SetReadOnly(true);
    const Qt::CheckState before = chk->checkState();
    QTest::mouseClick(chk, Qt::LeftButton, Qt::NoModifier, QPoint(6, chk->height() / 2));
    EXPECT_EQ(chk->checkState(), before);
    EXPECT_EQ(ds.State(), dsBrowse);
}

TEST_F(DBControlsWidgetTest, ComboBoxStoresTheText)
{
    auto* cbo = Make<TDBComboBox>("Name");
    cbo->addItems({"Widerstand", "Diode", "Transistor"});
    Show();
    EXPECT_EQ(cbo->currentText(), "Widerstand");
    // Choosing an item writes at once.
    Focus(cbo);
    // Row 1 stands on item 0, so Down chooses item 1, "Diode".
    QTest::keyClick(cbo, Qt::Key_Down);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Diode");
    ds.Post();
    // Typing writes on Enter.
    cbo->lineEdit()->selectAll();
    QTest::keyClicks(cbo->lineEdit(), "Spule");
    // Typed text still waits in the control, unlike a chosen item.
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Diode");
    QTest::keyClick(cbo, Qt::Key_Return);
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Spule");
    ds.Post();
    EXPECT_EQ(cbo->count(), 3);  // typed texts are not added to the list
    ds.Next();
    EXPECT_EQ(cbo->currentText(), "Diode");
}

TEST_F(DBControlsWidgetTest, LookupComboBoxStoresTheKey)
{
    auto* lk = Make<TDBLookupComboBox>("Lieferant_ID");
    // Both field names are set before the list source, so the list can be filled as soon as the
    // source is attached.
    lk->KeyField = "ID";
    lk->ListField = "Firma";
    lk->SetListSource(&liefSrc);
    Show();
    ASSERT_EQ(lk->count(), 3);
    EXPECT_EQ(lk->itemText(0), "Reichelt");
    // Row 1 holds the key 2, and the list shows the Firma of the supplier with that ID.
    EXPECT_EQ(lk->currentText(), "Mouser");  // key 2
    EXPECT_EQ(lk->KeyValue().toInt(), 2);
    Focus(lk);
    QTest::keyClick(lk, Qt::Key_Down);
    EXPECT_EQ(ds.State(), dsEdit);
    // Down moves from Mouser to Digikey, and the field gets its ID 3 rather than the name or the
    // position.
    EXPECT_EQ(ds.FieldByName("Lieferant_ID")->AsInteger(), 3);
    ds.Post();
    EXPECT_EQ(lief.RecNo(), 1);  // the list's cursor did not move

    ds.Next();  // NULL key
    EXPECT_EQ(lk->currentIndex(), -1);
    // NULL gives an invalid value and no chosen item, so it cannot be taken for a key 0.
    EXPECT_FALSE(lk->KeyValue().isValid());
    ds.Next();
    EXPECT_EQ(lk->currentText(), "Reichelt");

    // A new list entry shows up.
    lief.Append();
    lief.FieldByName("ID")->SetAsInteger(4);
    lief.FieldByName("Firma")->SetAsString("Farnell");
    lief.Post();
    EXPECT_EQ(lk->count(), 4);
    // Filling the list again must keep the choice by key: row 3 still has supplier 1.
    EXPECT_EQ(lk->currentText(), "Reichelt");
    ds.Edit();
    // This works only because the list already holds the entry posted above.
    ds.FieldByName("Lieferant_ID")->SetAsInteger(4);
    EXPECT_EQ(lk->currentText(), "Farnell");
    ds.Cancel();
}
