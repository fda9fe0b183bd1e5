// The dialog service, its test responder, and the TForm base.
#include "platform/core/Exceptions.h"
#include "platform/forms/DialogResponder.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

// Runs the dialog calls and the TForm base with no person at the screen. A responder on the stack
// holds a script of expected dialogs; a call takes the next entry, returns its answer and leaves
// its arguments in Seen(). It has to exist before the dialog is opened, and its end is checked
// too, since unused entries count as failures. The form tests drive a small TForm subclass through
// the same script. Tests that replace the program-wide FormHooks() hold a guard that puts them
// back.
TEST(DialogResponderTest, ScriptedQuestionIsAnswered)
{
    TTestResponder r;
    // The expected text need only be a part of the message, as "löschen" is of "Wirklich
    // löschen?". Entries are used up in the order they were added, so mrYes answers the first call
    // and mrNo the second.
    r.ExpectMessage("löschen", mrYes).ExpectMessage("", mrNo);
    EXPECT_EQ(MessageDlg("Wirklich löschen?", mtConfirmation, mbYesNo), mrYes);
    EXPECT_EQ(MessageDlg("Frage", "Noch einmal?", mtWarning, mbYesNoCancel), mrNo);
    ASSERT_EQ(r.Seen().size(), 2);
    EXPECT_EQ(r.Seen()[0].Type, mtConfirmation);
    EXPECT_EQ(r.Seen()[0].Buttons, mbYes | mbNo);
    // The longer overload takes the caption before the message.
    EXPECT_EQ(r.Seen()[1].Caption, "Frage");
    // Pending() counts the entries not yet used, so 0 shows that both answers were taken.
    EXPECT_EQ(r.Pending(), 0);
}

TEST(DialogResponderTest, InputFileDirectoryAndSelection)
{
    TTestResponder r;
    // The entries must stand in the order of the calls below, because each call is compared with
    // the entry at the front, by kind as well as by text.
    r.ExpectInput("Name", "Neuer Name")
        .ExpectInput("Name", "ignored", false)
        .ExpectFile(TDialogKind::OpenFile, "Öffnen", "/tmp/a.csv")
        .ExpectFile(TDialogKind::SaveFile, "", "")
        .ExpectDirectory("Ordner", "/tmp")
        .ExpectSelect("Kiste", 2)
        .ExpectMessage("Hallo", mrOK);

    QString value = "alt";
    EXPECT_TRUE(InputQuery("Umbenennen", "Name:", value));
    EXPECT_EQ(value, "Neuer Name");
    // InputBox has no success flag, so a cancel can only show as the default coming back; the
    // scripted "ignored" is dropped.
    EXPECT_EQ(InputBox("Umbenennen", "Name:", "vorgabe"), "vorgabe");  // cancelled
    QString file;
    EXPECT_TRUE(SelectFile(TFileMode::Open, "Datei öffnen", "CSV|*.csv|Alle|*", file, "/tmp"));
    EXPECT_EQ(file, "/tmp/a.csv");
    QString out = "keep";
    // When the call returns false the path variable keeps its old content, so a caller may pass
    // its present path and go on using it.
    EXPECT_FALSE(SelectFile(TFileMode::Save, "Speichern", "", out));
    EXPECT_EQ(out, "keep");
    QString folder;
    EXPECT_TRUE(SelectDirectory("Ordner wählen", "/", folder));
    EXPECT_EQ(folder, "/tmp");
    int index = 0;
    EXPECT_TRUE(SelectItem("Auswahl", "Kiste wählen", {"A", "B", "C"}, index));
    // The index counts from 0, so 2 stands for "C".
    EXPECT_EQ(index, 2);
    ShowMessage("Hallo Welt");

    // Seen() is indexed by call: 0 is the InputQuery, 2 the file to open, 5 the item selection.
    // Value is the text the field started with, not the answer given.
    EXPECT_EQ(r.Seen()[0].Value, "alt");
    EXPECT_EQ(r.Seen()[2].Filter, "CSV|*.csv|Alle|*");
    EXPECT_EQ(r.Seen()[2].InitialDir, "/tmp");
    EXPECT_EQ(r.Seen()[5].Items, (QStringList{"A", "B", "C"}));
}

TEST(DialogResponderTest, UnexpectedDialogFails)
{
    QStringList failures;
    {
        // The callback writes into failures from the destructor as well, so the list has to be
        // declared outside the block and outlive the responder.
        TDialogResponder r([&](const QString& f) { failures << f; });
        EXPECT_THROW(MessageDlg("Nicht erwartet", mtError, mbOK), EUnexpectedDialog);
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures[0].contains("Nicht erwartet"));

        // Wrong kind or text: also a failure.
        r.ExpectInput("Menge", "1");
        // "Menge" does occur in the text, but the entry is for an input and the call is a message,
        // so the kind alone makes it fail.
        EXPECT_THROW(MessageDlg("Menge?", mtConfirmation, mbYesNo), EUnexpectedDialog);
        EXPECT_EQ(failures.size(), 2);
        r.ExpectMessage("Preis", mrYes);
        // Here the kind fits and the text does not: "Preis" is not in "Menge?".
        EXPECT_THROW(MessageDlg("Menge?", mtConfirmation, mbYesNo), EUnexpectedDialog);
        EXPECT_EQ(failures.size(), 3);
        r.ExpectMessage("nie", mrOK);
    }
    // A mismatch spends its script entry; entries that never came are
    // reported when the responder ends ("nie").
    EXPECT_EQ(failures.size(), 4);
    EXPECT_TRUE(failures.last().contains("never came"));
}

TEST(DialogResponderTest, NestedRespondersRestoreTheOuterOne)
{
    TTestResponder outer;
    outer.ExpectMessage("außen", mrOK);
    {
        // While two responders live, the inner one answers. Its destructor hands the dialogs back
        // to the outer one, whose own entry must still be unused by then.
        TTestResponder inner;
        inner.ExpectMessage("innen", mrYes);
        EXPECT_EQ(MessageDlg("innen", mtInformation, mbYesNo), mrYes);
    }
    EXPECT_EQ(MessageDlg("außen", mtInformation, mbOK), mrOK);
}

TEST(DialogServiceTest, NoResponderOnOffscreenThrowsInsteadOfBlocking)
{
    // Nobody can close a dialog on the offscreen platform, so a real modal loop would hang the
    // run. The assert ends the test early on any other platform.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_THROW(MessageDlg("Ohne Antwort", mtError, mbOK), Exception);
    QString v;
    EXPECT_THROW(InputQuery("a", "b", v), Exception);
}

TEST(DialogServiceTest, DialogFromAnEventHandlerIsAnswered)
{
    TTestResponder r;
    r.ExpectMessage("Timer", mrYes);
    TModalResult got = mrNone;
    // The timer fires only once WaitUntil lets events run, so the dialog opens from inside the
    // event loop and not from the test body. got starts as mrNone and can only become mrYes
    // through the scripted answer.
    QTimer::singleShot(0, [&] { got = MessageDlg("Frage aus dem Timer", mtConfirmation, mbYesNo); });
    EXPECT_TRUE(WaitUntil([&] { return got == mrYes; }));
}

TEST(DialogServiceTest, FilterForms)
{
    // Text and pattern alternate between the bars; each pair becomes "text (pattern)" and the
    // pairs are joined with Qt's ";;".
    EXPECT_EQ(QtFileFilter("CSV-Dateien|*.csv|Alle|*"), "CSV-Dateien (*.csv);;Alle (*)");
    // Several patterns of one pair are split at ";" and joined with spaces, as Qt wants them.
    EXPECT_EQ(QtFileFilter("Bilder|*.png;*.jpg"), "Bilder (*.png *.jpg)");
    // Without a bar the filter counts as Qt's own form and passes unchanged.
    EXPECT_EQ(QtFileFilter("Text (*.txt)"), "Text (*.txt)");
    EXPECT_EQ(ButtonResult(mbYesToAll), mrYesToAll);
    EXPECT_EQ(ButtonResult(mbOK), mrOK);
}

// --- TForm -------------------------------------------------------------------

namespace {

// A form with one input and two buttons that end a modal run. Its name "frmTest" is what the
// scripted modal entries are compared with.
class TfrmTest : public TForm {
public:
    explicit TfrmTest(QWidget* parent = nullptr) : TForm(parent, "frmTest")
    {
        SetCaption("Test");
        auto* lay = new QVBoxLayout(this);
        edName = new QLineEdit(this);
        edName->setObjectName("edName");
        lbInfo = new QLabel("Info", this);
        lbInfo->setObjectName("lbInfo");
        btnOK = new QPushButton("OK", this);
        btnOK->setObjectName("btnOK");
        btnCancel = new QPushButton("Abbrechen", this);
        btnCancel->setObjectName("btnCancel");
        lay->addWidget(edName);
        lay->addWidget(lbInfo);
        lay->addWidget(btnOK);
        lay->addWidget(btnCancel);
        SetButtonResult(btnOK, mrOK);
        SetButtonResult(btnCancel, mrCancel);
        // This comes last because it runs the creation hooks, and those look up the controls by
        // objectName and change their captions.
        FormCreated();
    }
    QLineEdit* edName;
    QLabel* lbInfo;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// Saves the program-wide hooks and puts them back after a test.
class FormHooksScope {
public:
    FormHooksScope() : saved_(FormHooks()) {}
    // The hooks set by a test capture its local variables by reference, so they must not stay in
    // the global object. The destructor also covers a test that an ASSERT leaves early.
    ~FormHooksScope() { FormHooks() = saved_; }

private:
    TFormHooks saved_;
};

}  // namespace

TEST(FormTest, ShowModalAnsweredByResponder)
{
    TTestResponder r;
    // The entry itself supplies the result mrOK; the callback stands in for the user's typing. The
    // cast holds because the only form shown here is a TfrmTest.
    r.ExpectModal("frmTest", mrOK, [](QWidget* w) {
        auto* f = static_cast<TfrmTest*>(w);
        f->edName->setText("Widerstand");
    });
    TfrmTest f;
    EXPECT_EQ(f.ShowModal(), mrOK);
    EXPECT_EQ(f.ModalResult(), mrOK);
    EXPECT_EQ(f.edName->text(), "Widerstand");
    EXPECT_EQ(r.Seen()[0].Name, "frmTest");
    EXPECT_EQ(r.Seen()[0].Caption, "Test");
}

TEST(FormTest, RealModalLoopEndsByButtons)
{
    TTestResponder r;
    // These entries carry no result. What the callback does to the form has to end the loop, so
    // the four entries check four ways out: OK, Cancel, Escape and a result set by code.
    r.ExpectModalRun("frmTest", [](QWidget* w) {
         auto* f = static_cast<TfrmTest*>(w);
         ASSERT_TRUE(f->isVisible());
         QTest::keyClicks(f->edName, "abc");
         QTest::mouseClick(f->btnOK, Qt::LeftButton);
     }).ExpectModalRun("frmTest", [](QWidget* w) {
         QTest::mouseClick(static_cast<TfrmTest*>(w)->btnCancel, Qt::LeftButton);
     }).ExpectModalRun("frmTest", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); })
      .ExpectModalRun("frmTest", [](QWidget* w) { static_cast<TForm*>(w)->SetModalResult(mrYes); });
    TfrmTest f;
    EXPECT_EQ(f.ShowModal(), mrOK);
    EXPECT_EQ(f.edName->text(), "abc");
    EXPECT_FALSE(f.isVisible());
    // The same form is shown again, so the mrOK of the first run must not carry over into this
    // one.
    EXPECT_EQ(f.ShowModal(), mrCancel);
    EXPECT_EQ(f.ShowModal(), mrCancel);  // Escape
    EXPECT_EQ(f.ShowModal(), mrYes);
}

TEST(FormTest, CreationAndDestructionHooksRunInOrder)
{
    FormHooksScope keep;
    QStringList calls;
    FormHooks().Scale = [&](TForm* f) { calls << "Scale " + f->Name(); };
    FormHooks().ApplyLanguage = [&](TForm* f) {
        calls << "Language";
        // Caption overrides find controls by objectName.
        SetControlCaption(f->findChild<QObject*>("lbInfo"), "Hinweis");
        SetControlCaption(f->findChild<QObject*>("btnOK"), "&Übernehmen");
    };
    // Restoring comes after the language, so the size set here is the one the finished form keeps.
    FormHooks().RestoreLayout = [&](TForm* f) {
        calls << "Restore";
        f->resize(321, 123);
    };
    FormHooks().Registered = [&](TForm*) { calls << "Registered"; };
    QSize savedSize;
    FormHooks().SaveLayout = [&](TForm* f) {
        calls << "Save " + f->objectName();
        savedSize = f->size();
    };
    FormHooks().Unregistered = [&](TForm*) { calls << "Unregistered"; };
    {
        auto f = std::make_unique<TfrmTest>();
        // All four calls come from FormCreated() in the constructor, before the form is ever
        // shown.
        EXPECT_EQ(calls, (QStringList{"Scale frmTest", "Language", "Restore", "Registered"}));
        EXPECT_EQ(f->lbInfo->text(), "Hinweis");
        EXPECT_EQ(f->btnOK->text(), "&Übernehmen");
        EXPECT_EQ(f->size(), QSize(321, 123));
        EXPECT_EQ(ActiveChildForm(), f.get());
        f->show();  // hooks run once only
        EXPECT_EQ(calls.size(), 4);
    }
    // mid(4) skips the four creation entries. Saving has to come first, while the form still has
    // its name and size.
    EXPECT_EQ(calls.mid(4), (QStringList{"Save frmTest", "Unregistered"}));
    EXPECT_EQ(savedSize, QSize(321, 123));
    EXPECT_EQ(ActiveChildForm(), nullptr);
}

TEST(FormTest, HooksRunAtFirstShowWhenTheFormDidNotCallFormCreated)
{
    FormHooksScope keep;
    int restored = 0;
    FormHooks().RestoreLayout = [&](TForm*) { ++restored; };
    // A plain TForm makes no FormCreated() call of its own, so the hooks wait for the first
    // show().
    TForm f(nullptr, "frmPlain");
    EXPECT_FALSE(f.IsCreated());
    EXPECT_EQ(restored, 0);
    f.show();
    EXPECT_TRUE(f.IsCreated());
    EXPECT_EQ(restored, 1);
    f.hide();
    // A second restore would undo a size changed since the first show, so the count must stay at
    // 1.
    f.show();
    EXPECT_EQ(restored, 1);
}

TEST(FormTest, ScalePercentScalesFonts)
{
    FormHooksScope keep;
    FormHooks().ScalePercent = 150;
    // This form is neither shown nor finished with FormCreated(), so its font is the unscaled one:
    // a base of 10 points would give 15 at 150 percent.
    TForm plain;
    const qreal base = plain.font().pointSizeF();
    TfrmTest f;
    EXPECT_NEAR(f.font().pointSizeF(), base * 1.5, 0.01);
}

TEST(FormTest, PropertiesAndCloseQuery)
{
    TfrmTest f;
    EXPECT_EQ(f.Name(), "frmTest");
    f.SetName("frmOther");
    EXPECT_EQ(f.objectName(), "frmOther");
    f.SetCaption("Überschrift");
    EXPECT_EQ(f.windowTitle(), "Überschrift");
    f.Tag = 7;
    EXPECT_EQ(f.Tag, 7);
    bool allow = false;
    int closes = 0;
    // The handler answers through canClose. It reads allow by reference, so changing the variable
    // later changes the answer without a new handler.
    f.OnCloseQuery = [&](TForm*, bool& canClose) { canClose = allow; };
    f.OnClose = [&](TForm*) { ++closes; };
    f.show();
    f.close();
    EXPECT_TRUE(f.isVisible());
    // OnClose runs only after the query has agreed, so a refused close leaves the count at 0.
    EXPECT_EQ(closes, 0);
    allow = true;
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(closes, 1);
}
