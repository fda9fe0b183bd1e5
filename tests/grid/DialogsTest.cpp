// The small shared dialogs through their controls.
#include "GridFixture.h"
#include "common/LogCapture.h"
#include "common/QxUtilK.h"
#include "common/fEdit.h"
#include "common/fIntervall.h"
#include "common/fMemoEdit.h"
#include "common/fPBar.h"
#include "common/fUninstall.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

// Each test builds a dialog in memory, sets its public fields and drives its real controls, then
// checks the widget state and the modal result the dialog ends with. Code that touches files or
// the screen is pointed at temporary directories, a fixed work area or a scripted message
// responder. What a test changes in global state is set before the dialog is built and put back
// afterwards, because later tests share it.
TEST(Intervall, ReadsAndWritesTheIntervalText)
{
    struct Case {
        const char* in;
        const char* count;
        bool okEnabled;
        const char* out;
    };
    // The unit letter read differs from the one written: T14 comes back as D14 and J2 as Y2, while
    // M6 stays. An unknown unit (X5), a count of zero (M0) and an empty text leave the count blank
    // and OK disabled.
    for (const Case& c : {Case{"T14", "14", true, "D14"}, Case{"J2", "2", true, "Y2"}, Case{"M6", "6", true, "M6"},
                          Case{"X5", "", false, ""}, Case{"M0", "", false, ""}, Case{"", "", false, ""}}) {
        TfrmIntervall dlg;
        dlg.Intervall = c.in;
        dlg.ReadIntervall();
        EXPECT_EQ(dlg.edAnzahl->text(), c.count) << c.in;
        EXPECT_EQ(dlg.btnOK->isEnabled(), c.okEnabled) << c.in;
        if (c.okEnabled) {
            dlg.btnOK->click();
            EXPECT_EQ(dlg.Intervall, c.out);
            EXPECT_EQ(dlg.ModalResult(), mrOK);
        }
    }
    TfrmIntervall dlg;
    dlg.Intervall = "";
    dlg.ReadIntervall();
    dlg.show();
    // The letters are refused as they are typed, so "a1b2" leaves 12.
    QTest::keyClicks(dlg.edAnzahl, "a1b2");
    EXPECT_EQ(dlg.edAnzahl->text(), "12");
    EXPECT_FALSE(dlg.btnOK->isEnabled());  // no unit yet
    dlg.rbWoche->setChecked(true);
    EXPECT_TRUE(dlg.btnOK->isEnabled());
    // Delete closes with mrNo, so a caller can tell removing the interval from confirming it with
    // mrOK.
    dlg.btnDelete->click();
    EXPECT_EQ(dlg.ModalResult(), mrNo);
}

TEST(MemoEdit, AddsAChosenLineOnceAndStaysInsideTheWorkArea)
{
    ContextGuard keep;
    TfrmMemoEdit dlg;
    dlg.cboAuswahl->addItems({"Erste Zeile", "Zweite"});
    dlg.panAuswahl->show();
    dlg.cboAuswahl->setCurrentIndex(0);
    EXPECT_TRUE(dlg.spAdd->isEnabled());
    dlg.spAdd->click();
    EXPECT_EQ(dlg.memo->toPlainText(), "Erste Zeile");
    EXPECT_FALSE(dlg.spAdd->isEnabled());
    dlg.memo->setPlainText("erste zeile");  // compared without case
    EXPECT_FALSE(dlg.spAdd->isEnabled());

    const QRect area(100, 50, 800, 600);
    struct Case {
        QRect stored, placed;
    };
    // The area spans x 100 to 900 and y 50 to 650. A 300x200 window stored at 850,600 therefore
    // moves back to 900-300=600 and 650-200=450. One larger than the area shrinks to 800x600 at
    // its corner, and one already inside keeps its place.
    for (const Case& c : {Case{{0, 0, 300, 200}, {100, 50, 300, 200}},
                          Case{{850, 600, 300, 200}, {600, 450, 300, 200}},
                          Case{{200, 100, 2000, 900}, {100, 50, 800, 600}},
                          Case{{300, 200, 300, 200}, {300, 200, 300, 200}}})
        EXPECT_EQ(TfrmMemoEdit::FitInWorkArea(c.stored, area), c.placed) << c.stored.x() << "," << c.stored.y();
}

TEST(MemoEdit, KeepsItsPlaceInTheLayoutStore)
{
    ContextGuard keep;
    TestTempDir dir;
    GridContext().TableFile = dir.File("Tables.txt");
    auto saved = TfrmMemoEdit::WorkArea;
    // A fixed area makes the expected position independent of the screen the test runs on. The
    // function is static, so the saved one must be put back at the end; failed EXPECT checks do
    // not leave the test early, so that line is still reached.
    TfrmMemoEdit::WorkArea = [] { return QRect(0, 0, 1600, 1200); };
    TStringList l;
    l.Add("frmMemoEdit.Left=120");
    l.Add("frmMemoEdit.Top=80");
    // Width holds no number and Height is missing altogether, so the dialog has to cope with a
    // damaged and an incomplete store.
    l.Add("frmMemoEdit.Width=abc");
    SaveStringsUTF8(l, GridContext().TableFile);
    {
        // The dialog lives in its own block: it takes its place from the file when built, and the
        // new place must be in the file once it has been destroyed.
        TfrmMemoEdit dlg;
        EXPECT_EQ(dlg.geometry().topLeft(), QPoint(120, 80));
        EXPECT_EQ(dlg.width(), 500);  // not a number: the design width
        dlg.setGeometry(200, 150, 400, 300);
    }
    TStringList back;
    LoadStringsUTF8(back, GridContext().TableFile);
    EXPECT_EQ(back.Values("frmMemoEdit.Left"), "200");
    // Height was not in the file at the start, so this also shows that missing keys are added.
    EXPECT_EQ(back.Values("frmMemoEdit.Height"), "300");
    TfrmMemoEdit::WorkArea = saved;
}

TEST(SmallDialogs, ProgressAndEntryForms)
{
    {
        TfrmPBar bar;
        EXPECT_EQ(frmPBar, &bar);
        EXPECT_EQ(bar.lbMsg->objectName(), "lbMsg");
    }
    // The global pointer must be cleared with the form, or later users would reach a destroyed
    // object.
    EXPECT_EQ(frmPBar, nullptr);
    TfrmEdit ed;
    EXPECT_EQ(ed.Caption(), "Edit");
    EXPECT_TRUE(ed.ed1->currentText().isEmpty());
    EXPECT_TRUE(ed.lb2->isHidden());
    ed.btnAbbruch->click();
    EXPECT_EQ(ed.ModalResult(), mrCancel);
}

namespace {
// Runs each test with a temporary directory as the program's directory. The second directory,
// outside, holds files the uninstaller must leave alone. The setting is undone in TearDown, before
// the directories themselves are destroyed.
class UninstallTest : public ::testing::Test {
protected:
    void SetUp() override { SetExeDir(exe.Path()); }
    void TearDown() override { SetExeDir(QString()); }
    QString Touch(const QString& path, const QString& text = {})
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros can only be used in
        // functions returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }
    // The name follows the running executable, so the file is the one the program looks for
    // without an argument.
    QString Ini() const { return exe.File(QFileInfo(ExeFileName()).completeBaseName() + ".ini"); }
    TestTempDir exe, outside;
};
}  // namespace

TEST_F(UninstallTest, NamesEveryFileAndDeletesOnlyThose)
{
    const QString table = Touch(exe.File("Tables.txt"));
    const QString db = Touch(exe.File("data/Vanto.sq3"));
    const QString other = Touch(exe.File("alt.sq3"));
    const QString foreign = Touch(outside.File("wichtig.txt"));
    const QString keep = Touch(exe.File("notes.txt"));
    Touch(Ini(), "[Programm]\nTableFile=" + table + "\nIniLocation=" + exe.File("fehlt.ini") + "\n[DB]\nDatabase=" + db + "\n");
    // The result holds the table file, the database, the ini file and then alt.sq3, which no
    // setting names but which lies beside the program. The IniLocation entry points to a file that
    // does not exist and is left out.
    EXPECT_EQ(UninstallFiles({}), (QStringList{table, db, Ini(), other}));

    TfrmUninstall dlg;
    dlg.Arguments = {"-uninstall"};
    {
        TTestResponder r;
        r.ExpectMessage("Vanto.sq3", mrNo);
        dlg.btnYes->click();
        // ASSERT stops here if no message came, because the next lines index the first one.
        ASSERT_EQ(r.Seen().size(), 1);
        for (const QString& f : {table, db, Ini(), other}) EXPECT_TRUE(r.Seen()[0].Text.contains(f)) << f.toStdString();
        EXPECT_FALSE(r.Seen()[0].Text.contains(foreign));
    }
    EXPECT_TRUE(QFile::exists(table));  // answered No: nothing deleted
    {
        TTestResponder r;
        // The same dialog is asked again, so answering No must leave it usable.
        r.ExpectMessage("Wirklich", mrYes);
        dlg.btnYes->click();
    }
    for (const QString& f : {table, db, Ini(), other}) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFile::exists(keep));
    EXPECT_TRUE(QFile::exists(foreign));
}

TEST_F(UninstallTest, ServerDatabasesStayAndFilesOutsideTheProgramsPlacesAreSkipped)
{
    const QString foreign = Touch(outside.File("bashrc"));
    const QString sq3 = Touch(exe.File("a.sq3"));
    const QString ini = Touch(exe.File("my.ini"), "[Programm]\nTableFile=" + foreign + "\n[DB]\nProtocol=mysql-5\nDatabase=" + sq3 + "\n");
    LogCapture log;
    const QStringList files = UninstallFiles({"-uninstall", "\"" + ini + "\""});
    // With a server protocol the Database entry is not followed. The file a.sq3 is still listed,
    // but after the ini file, where the first test has the databases found beside the program; one
    // taken from the setting would come before it.
    EXPECT_EQ(files, (QStringList{ini, sq3}));
    EXPECT_TRUE(log.Lines().join("\n").contains(foreign));
}
