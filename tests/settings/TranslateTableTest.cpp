// Caption overrides kept in table translate: applied to every form made on
// the main connection, numbered texts at the start, and the Shift+Alt
// double-click caption editor storing a new caption.
#include "settings/uCaptionEdit.h"
#include "settings/uLangFormDB.h"

#include "app/Globals.h"
#include "app/fMain.h"
#include "common/LangConst.h"
#include "common/QxUtilK.h"
#include "platform/core/StringList.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Form.h"
#include "platform/widgets/DBControls.h"
#include "support/Files.h"
#include "db/AppContext.h"
#include "extras/fCalcR.h"
#include "platform/db/Connection.h"
#include "settings/fKonfig.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The second language file of the program while it lives, with these lines.
class TSecondLangFile {
public:
    // The old path is saved in the initialiser list, before the body replaces the setting. The
    // file lies in the workshop's directory, so the object is declared after the workshop and goes
    // first.
    TSecondLangFile(const TWorkshop& w, const char* lines)
        : File(w.Dir() + QStringLiteral("/Lang_Second.txt")), old_(Settings.LanguageFile2)
    {
        WriteTestFile(File, lines);
        Settings.LanguageFile2 = File;
    }
    // Settings is shared by the tests of the program, so the path is put back even when an ASSERT
    // leaves the test early.
    ~TSecondLangFile() { Settings.LanguageFile2 = old_; }
    const QString File;

private:
    const QString old_;
};

// The values are bound, so a null QVariant is stored as NULL and backslashes reach the table
// unchanged. swTyp is open to the caller because one case needs a row that must not apply.
void Row(TWorkshop& w, int swTyp, const QString& name, const QVariant& current)
{
    w.DB().ExecuteDirect(QStringLiteral("INSERT INTO translate (SWTyp, BezName, Current) VALUES (?, ?, ?)"),
                         {swTyp, name, current});
}

// A new form is built for each call because overrides are applied while a form is being made; an
// existing one would keep its earlier caption.
QString StromCaption(TfrmMain* m)
{
    TfrmCalcR calc(m);
    return calc.findChild<QLabel*>(QStringLiteral("lbStrom"))->text();
}

TEST(TranslateTable, RowsOfTheFormChangeItsCaptions)
{
    TWorkshop w;
    // These rows must be in the table before w.Main() runs, since numbered texts are read at the
    // start. The names with 999 and x1 check that the start copes with a number or suffix that
    // fits no text.
    Row(w, 1, QStringLiteral("Strings.57"), QStringLiteral("Name fehlt!"));
    Row(w, 1, QStringLiteral("Strings.999"), QStringLiteral("zu gross"));
    Row(w, 1, QStringLiteral("Strings.x1"), QStringLiteral("kein Wert"));
    Row(w, 1, QStringLiteral("Strings.58"), QString());
    TfrmMain* m = w.Main();
    EXPECT_EQ(LangConstText(57), QStringLiteral("Name fehlt!")) << "numbered texts are taken at the start";
    EXPECT_FALSE(LangConstText(58).isEmpty()) << "an empty override changes nothing";

    // Read while no row for lbStrom exists yet, so this is the caption from the form itself and
    // the expected value of each case that must not apply.
    const QString designed = StromCaption(m);
    struct Case {
        int swTyp;
        QVariant current;
        bool applies;
    };
    // Only the last case may change the caption. The others fail on one point each: a different
    // SWTyp, a NULL text and an empty text.
    const Case cases[] = {{2, QStringLiteral("Strom"), false},
                          {1, QVariant(QMetaType(QMetaType::QString)), false},
                          {1, QStringLiteral(""), false},
                          {1, QStringLiteral("Strom"), true}};
    for (const Case& c : cases) {
        // The previous case's row is removed first, so exactly one row for this label is there
        // when the form is built.
        w.DB().ExecuteDirect(QStringLiteral("DELETE FROM translate WHERE BezName='frmCalcR.lbStrom'"));
        Row(w, c.swTyp, QStringLiteral("frmCalcR.lbStrom"), c.current);
        EXPECT_EQ(StromCaption(m), c.applies ? QStringLiteral("Strom") : designed) << c.swTyp << c.current.toString().toStdString();
    }
    // Escapes as in the language files; another form's rows are not this form's.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE translate SET Current=? WHERE BezName='frmCalcR.lbStrom'"),
                         {QStringLiteral("I\\nin A")});
    // This name begins with "frmCalcR" too, so matching the form name without its dot would pick
    // up the wrong row. The text stored above holds a backslash and an n, which the label shows as
    // a line break.
    Row(w, 1, QStringLiteral("frmCalcRx.lbStrom"), QStringLiteral("falsch"));
    EXPECT_EQ(StromCaption(m), QStringLiteral("I\nin A"));
}

TEST(TranslateTable, ShiftAltDoubleClickEditsAndStoresACaption)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TfrmKonfig k(m);
    // The clicks are sent one by one instead of through QTest::mouseDClick, so the code under test
    // has to recognise two of them as a pair from their timing.
    auto gesture = [&](Qt::KeyboardModifiers mods, int clicks) {
        for (int i = 0; i < clicks; ++i) QTest::mouseClick(k.lbHost, Qt::LeftButton, mods);
    };
    {
        // Each attempt breaks one condition: a single click, an extra Ctrl key, no modifiers, and
        // two clicks that lie 600 ms apart.
        TTestResponder r;  // none of these opens the editor
        gesture(Qt::ShiftModifier | Qt::AltModifier, 1);
        // The pause keeps this click from pairing with the first one of the next attempt.
        QTest::qWait(600);
        gesture(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, 2);
        QTest::qWait(600);
        gesture(Qt::NoModifier, 2);
        QTest::qWait(600);
        gesture(Qt::ShiftModifier | Qt::AltModifier, 1);
        QTest::qWait(600);
        gesture(Qt::ShiftModifier | Qt::AltModifier, 1);
        EXPECT_EQ(r.Seen().size(), 0);
    }
    // The block above ends on a lone Shift+Alt click. Without this wait it could count as the
    // first half of the double-click that follows.
    QTest::qWait(600);
    {
        TTestResponder r;
        // The answer is registered before the gesture, because the modal dialog opens and closes
        // while the clicks are being handled. The lambda types the escaped form: backslash and n
        // for a line break, two backslashes for one.
        r.ExpectModal(QStringLiteral("frmEdit"), mrOK, [](QWidget* dialog) {
            auto* ed1 = dialog->findChild<QComboBox*>(QStringLiteral("ed1"));
            EXPECT_EQ(ed1->currentText(), QStringLiteral("Host"));
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("frmKonfig.lbHost"));
            ed1->setEditText(QStringLiteral("Server\\nName \\\\ 1"));
        });
        gesture(Qt::ShiftModifier | Qt::AltModifier, 2);
    }
    EXPECT_EQ(k.lbHost->text(), QStringLiteral("Server\nName \\ 1"));
    // The table keeps the text as typed, with its escapes, while the label checked above shows the
    // decoded one.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Current FROM translate WHERE SWTyp=1 AND BezName='frmKonfig.lbHost'")).toString(),
              QStringLiteral("Server\\nName \\\\ 1"));
    // The next dialog shows it.
    TfrmKonfig again(m);
    // The label of k was changed in place, so only a second form proves that the stored row is
    // read back.
    EXPECT_EQ(again.lbHost->text(), QStringLiteral("Server\nName \\ 1"));
}

// A caption on a page of the main window is the window's: stored under
// "frmMain." and its name, in the table and the second language file, and
// shown again by the next start.
TEST(TranslateTable, ACaptionOnAMainTabIsTheWindowsAndComesBackAtTheNextStart)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->show();
    // The pages are used right after this, so the test stops here if the start has not finished
    // within 20 seconds.
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete; }, 20000));
    const TSecondLangFile second(w, "andere.zeile=bleibt\n");
    const QString& file2 = second.File;
    // A label on a hidden page cannot take the clicks. The events are processed so that the page
    // is really shown before visibility is asserted.
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabAdr")));
    QApplication::processEvents();
    auto* label = m->findChild<QLabel*>(QStringLiteral("lbAdrGebDatum"));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->isVisible());
    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("frmEdit"), mrOK, [](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("frmMain.lbAdrGebDatum"));
            dialog->findChild<QComboBox*>(QStringLiteral("ed1"))->setEditText(QStringLiteral("Geboren am"));
        });
        for (int i = 0; i < 2; ++i) QTest::mouseClick(label, Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
        r.Verify();
    }
    EXPECT_EQ(label->text(), QStringLiteral("Geboren am"));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Current FROM translate WHERE SWTyp=1 AND BezName='frmMain.lbAdrGebDatum'")).toString(),
              QStringLiteral("Geboren am"));
    // The key must carry the window's name; a row under the bare object name would belong to no
    // form.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM translate WHERE BezName='lbAdrGebDatum'")).toInt(), 0);
    TStringList lines;
    LoadStringsUTF8(lines, file2);
    EXPECT_EQ(TLangLines(lines).Value(QStringLiteral("frmMain.lbAdrGebDatum")), QStringLiteral("Geboren am"));

    // Closing ends the life of the old window, so both m and label are fetched again below. The
    // second language file is still set during this start, because second lives until the end of
    // the test.
    w.CloseMain();
    m = w.Main();
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete; }, 20000));
    label = m->findChild<QLabel*>(QStringLiteral("lbAdrGebDatum"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Geboren am"));
}

TEST(TranslateTable, CaptionEditorAlsoRenamesTheLinkedFieldAndTheSecondFile)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    // The first line is one that the edit must replace, the second an unrelated one that must
    // survive the rewrite.
    const TSecondLangFile second(w, "frmCapTest.lbName=Alt\nandere.zeile=bleibt\n");
    const QString& file2 = second.File;

    TForm form(m, QStringLiteral("frmCapTest"));
    TZQuery qPar;
    // The query's name is part of the key for the field: "frmCapTest." with "qPar" and "ValText"
    // gives "frmCapTest.qParValText".
    qPar.Name = QStringLiteral("qPar");
    qPar.Connection = &w.DB();
    qPar.SQL.SetText(QStringLiteral("SELECT * FROM param"));
    qPar.Open();
    TDataSource ds(&qPar, QStringLiteral("dsPar"));
    auto* lay = new QVBoxLayout(&form);
    auto* label = new QLabel(QStringLiteral("Name"), &form);
    label->setObjectName(QStringLiteral("lbName"));
    auto* edit = new TDBEdit(&form, QStringLiteral("edName"));
    edit->SetDataSource(&ds);
    edit->SetDataField(QStringLiteral("ValText"));
    // The buddy is the explicit link from the label to the edit, which leads through its data
    // source and data field to ValText.
    label->setBuddy(edit);
    lay->addWidget(label);
    lay->addWidget(edit);
    // Gives the field a known caption, which the dialog must offer in ed2.
    qPar.FieldByName(QStringLiteral("ValText"))->SetDisplayLabel(QStringLiteral("Text"));
    EXPECT_EQ(CaptionLinkedField(label), qPar.FieldByName(QStringLiteral("ValText")));
    EXPECT_EQ(CaptionFieldKey(label, CaptionLinkedField(label)), QStringLiteral("frmCapTest.qParValText"));

    {
        TTestResponder r;
        r.ExpectModal(QStringLiteral("frmEdit"), mrOK, [](QWidget* dialog) {
            auto* lb2 = dialog->findChild<QLabel*>(QStringLiteral("lb2"));
            auto* ed2 = dialog->findChild<QComboBox*>(QStringLiteral("ed2"));
            // Inside a lambda, ASSERT leaves only the lambda. That is enough to keep the lines
            // below from using a null pointer, but the test itself goes on.
            ASSERT_TRUE(lb2 && ed2);
            // isVisibleTo asks whether ed2 would show along with the dialog, so the answer does
            // not depend on the dialog being on screen already.
            EXPECT_TRUE(ed2->isVisibleTo(dialog));
            EXPECT_EQ(lb2->text(), QStringLiteral("Change caption from field qParValText"));
            EXPECT_EQ(ed2->currentText(), QStringLiteral("Text"));
            dialog->findChild<QComboBox*>(QStringLiteral("ed1"))->setEditText(QStringLiteral("Bezeichnung\\n"));
            ed2->setEditText(QStringLiteral("Bezeichnung (Feld)"));
        });
        // Called directly, without the mouse gesture, which has its own test.
        EditCaption(label);
    }
    EXPECT_EQ(label->text(), QStringLiteral("Bezeichnung\n")) << "the escaped line feed is a line break";
    EXPECT_EQ(qPar.FieldByName(QStringLiteral("ValText"))->DisplayLabel(), QStringLiteral("Bezeichnung (Feld)"));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Current FROM translate WHERE SWTyp=1 AND BezName='frmCapTest.lbName'")).toString(),
              QStringLiteral("Bezeichnung\\n"));
    EXPECT_EQ(
        w.Value(QStringLiteral("SELECT Current FROM translate WHERE SWTyp=1 AND BezName='frmCapTest.qParValText'")).toString(),
        QStringLiteral("Bezeichnung (Feld)"));
    // The file is read again from disk. The lbName line has its new text in escaped form, the
    // field's line has been added, and the unrelated line is as before.
    TStringList lines;
    LoadStringsUTF8(lines, file2);
    TLangLines lang(lines);
    EXPECT_EQ(lang.Value(QStringLiteral("frmCapTest.lbName")), QStringLiteral("Bezeichnung\\n"));
    EXPECT_EQ(lang.Value(QStringLiteral("frmCapTest.qParValText")), QStringLiteral("Bezeichnung (Feld)"));
    EXPECT_EQ(lang.Value(QStringLiteral("andere.zeile")), QStringLiteral("bleibt"));

    // Cancelled: nothing changes anywhere.
    {
        TTestResponder r;
        // The text is changed before the cancel, so there is something to discard; a cancel of an
        // untouched dialog would prove little.
        r.ExpectModal(QStringLiteral("frmEdit"), mrCancel, [](QWidget* dialog) {
            dialog->findChild<QComboBox*>(QStringLiteral("ed1"))->setEditText(QStringLiteral("verworfen"));
        });
        EditCaption(label);
    }
    EXPECT_EQ(label->text(), QStringLiteral("Bezeichnung\n"));
    EXPECT_FALSE(QString::fromUtf8(ReadTestFile(file2)).contains(QStringLiteral("verworfen")));
}

TEST(TranslateTable, CaptionEscapesRoundTrip)
{
    // The samples cover a lone backslash, which must not be taken for the start of an escape, a
    // carriage return with a line feed, and a null string, which compares equal to an empty one.
    for (const QString& s : {QStringLiteral("a\\b"), QStringLiteral("x\r\ny"), QString()})
        EXPECT_EQ(CaptionUnescape(CaptionEscape(s)), s) << s.toStdString();
    // The line feed becomes a backslash and n, and the backslash is doubled; this doubling is what
    // lets the reverse step tell the two apart.
    EXPECT_EQ(CaptionEscape(QStringLiteral("a\nb\\")), QStringLiteral("a\\nb\\\\"));
}

}  // namespace
