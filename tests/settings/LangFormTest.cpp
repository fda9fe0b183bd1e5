// Language files applied to a form's named controls and written back from them.
#include "support/Files.h"
#include "common/GridContext.h"
#include "platform/core/StringList.h"
#include "platform/forms/Form.h"
#include "platform/widgets/DBControls.h"
#include "settings/uLangForm.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Checks how a form's texts are taken from and written to UTF-8 language files made of name=text
// lines. TTestForm collects one control per case, built through Named, and the tests run
// LoadLangForm, ApplyLanguageFiles and SaveLangForm on files in a temporary directory. The object
// names are the keys: form.control for a caption, the same with Hint added for a tool tip, and
// .Column_n for a header. Renaming a control here therefore breaks the literals in the tests.
// Named adds the widget to the parent's layout, so the parent needs one before the first call.
template <typename W>
W* Named(QWidget* parent, const QString& name, const QString& text = {})
{
    auto* w = new W(parent);
    w->setObjectName(name);
    if constexpr (requires { w->setText(text); })
        if (!text.isEmpty()) w->setText(text);
    parent->layout()->addWidget(w);
    return w;
}

// A dialog with one control of each kind that takes part.
class TTestForm : public TForm {
public:
    TTestForm() : TForm(nullptr, QStringLiteral("frmTest"))
    {
        setWindowTitle("Test");
        // Must come before the first Named call, which dereferences layout().
        new QVBoxLayout(this);
        lbA = Named<QLabel>(this, "lbA", "Menge");
        lbFix = Named<QLabel>(this, "lbFix", "COM1");
        // Tag -1 marks a caption as fixed: loading leaves COM1 alone and saving writes no line for
        // this label.
        lbFix->setProperty("Tag", -1);
        btnOK = Named<QPushButton>(this, "btnOK", "OK");
        btnOK->setToolTip("Ordner");
        spTag = Named<QToolButton>(this, "spTag", "S");
        spTag->setProperty("Tag", -1);
        spTag->setToolTip("Status");
        // Without a text Named skips setText, so this button has an empty caption, for which the
        // writer must leave no line.
        spEmpty = Named<QToolButton>(this, "spEmpty");
        chkA = Named<QCheckBox>(this, "chkA", "Aktiv");
        dbChk = Named<TDBCheckBox>(this, "dbChk", "Gesperrt");
        edA = Named<QLineEdit>(this, "edA", "Wert");
        edA->setToolTip("Eingabe");
        dbEd = Named<TDBEdit>(this, "dbEd");
        // The hint of a data-bound edit works one way only: SaveLangForm writes frmTest.dbEdHint,
        // but LoadLangForm leaves "Feld" in place, unlike the hint of the plain edit above.
        dbEd->setToolTip("Feld");
        grpA = Named<QGroupBox>(this, "grpA");
        grpA->setTitle("Gruppe");
        tabs = Named<QTabWidget>(this, "pgA");
        // Created without a parent because addTab hands the page to the tab widget. The page's
        // object name, not that of the tab widget, is the key of the tab caption.
        auto* page = new QWidget;
        page->setObjectName("tabA");
        tabs->addTab(page, "Seite");
        grdA = Named<QTableWidget>(this, "grdA");
        grdA->setColumnCount(3);
        // The empty middle title gets no line in the file, yet the third column keeps its own
        // number: the keys are Column_0 and Column_2.
        grdA->setHorizontalHeaderLabels({"Name", "", "Wert"});
        lvA = Named<QTreeWidget>(this, "lvA");
        lvA->setHeaderLabels({"Datei", "Größe"});
        popFix = new QMenu(this);
        popFix->setObjectName("popFix");
        // The tag sits on the menu and not on its action. Loading then skips mnFix, while saving
        // still writes its text.
        popFix->setProperty("Tag", -1);
        mnFix = popFix->addAction("Fest");
        mnFix->setObjectName("mnFix");
        popA = new QMenu(this);
        popA->setObjectName("popA");
        mnA = popA->addAction("Kopieren");
        mnA->setObjectName("mnA");
        // Named but without a text, so that the writer has a separator to leave out.
        popA->addSeparator()->setObjectName("mnSep");
    }
    // Plain pointers for the tests' access; the objects are children of the form and are deleted
    // with it.
    QLabel *lbA, *lbFix;
    QPushButton* btnOK;
    QToolButton *spTag, *spEmpty;
    QCheckBox* chkA;
    TDBCheckBox* dbChk;
    QLineEdit* edA;
    TDBEdit* dbEd;
    QGroupBox* grpA;
    QTabWidget* tabs;
    QTableWidget* grdA;
    QTreeWidget* lvA;
    QMenu *popFix, *popA;
    QAction *mnFix, *mnA;
};

// Gives the lines of a file written by SaveLangForm, without the byte order mark and without empty
// lines. A missing mark fails the test but reading goes on. A file that can't be opened gives an
// empty list, which the callers notice through their own checks of size or content.
QStringList ReadLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    return QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts);
}

// Sets the grid font height, a value shared by the whole program, for the life of the guard.
// LoadLangForm takes the form's font size from it, and the destructor puts the old height back
// even when a test returns early, so later tests don't inherit it.
class FontGuard {
public:
    explicit FontGuard(int height) : saved_(GridContext().FontHeight) { GridContext().FontHeight = height; }
    ~FontGuard() { GridContext().FontHeight = saved_; }

private:
    int saved_;
};

}  // namespace

TEST(LangForm, FileTextsReachTheNamedControls)
{
    TestTempDir dir;
    FontGuard font(23);
    TTestForm f;
    // Read before any load, while the shared height is already 23: had the missing file changed
    // the font, the two sizes would differ.
    const int designFont = f.font().pixelSize();
    LoadLangForm(&f, dir.File("<no File>"));
    EXPECT_EQ(f.lbA->text(), "Menge");
    EXPECT_EQ(f.font().pixelSize(), designFont);  // a missing file leaves even the font alone

    const QString file = dir.File("Lang_EN.txt");
    // The literal has to end after the mark: a hex escape takes in as many hex digits as follow,
    // and the f of frmTest would be one.
    WriteTestFile(file, "\xEF\xBB\xBF"
                    "frmTest=Trial\n"
                    "FRMTEST.LBA=Quantity\\r\\ntotal\n"  // names without case
                    "frmTest.lbA=second line of the same name\n"
                    "frmTest.lbFix=must stay\n"
                    "frmTest.btnOK=a=b\n"
                    "frmTest.btnOKHint=C:\\\\Daten\n"
                    "frmTest.spTag=must stay\n"
                    "frmTest.spTagHint=State\n"
                    "frmTest.chkA=Active\n"
                    "frmTest.dbChk=Locked\n"
                    "frmTest.edAHint=Input\n"
                    "frmTest.edA=not a caption of an edit\n"
                    "frmTest.dbEdHint=not applied\n"
                    "frmTest.grpA=\n"
                    "frmTest.tabA=Page\n"
                    "frmTest.grdA.Column_2=Value\n"
                    "frmTest.lvA.Column_1=Size\n"
                    "frmTest.mnA=Copy\n"
                    "frmTest.mnFix=must stay\n"
                    "frmOther.lbA=another form\n"
                    "a line without a name\n");
    LoadLangForm(&f, file);
    EXPECT_EQ(f.windowTitle(), "Trial");
    EXPECT_EQ(f.font().pixelSize(), 23);
    // The file holds the characters \r\n as an escape, which loading turns into a real CR LF. Of
    // the two lines for lbA the first counts, although it is spelled in capitals.
    EXPECT_EQ(f.lbA->text(), "Quantity\r\ntotal");
    EXPECT_EQ(f.lbFix->text(), "COM1");
    // Only the first equals sign separates name and text, the second belongs to the caption.
    EXPECT_EQ(f.btnOK->text(), "a=b");
    EXPECT_EQ(f.btnOK->toolTip(), "C:\\Daten");
    EXPECT_EQ(f.spTag->text(), "S");  // tag -1: caption kept, hint translated
    EXPECT_EQ(f.spTag->toolTip(), "State");
    EXPECT_EQ(f.chkA->text(), "Active");
    EXPECT_EQ(f.dbChk->text(), "Locked");
    EXPECT_EQ(f.edA->toolTip(), "Input");
    EXPECT_EQ(f.edA->text(), "Wert");
    EXPECT_EQ(f.dbEd->toolTip(), "Feld");
    EXPECT_EQ(f.grpA->title(), "Gruppe");  // an empty value changes nothing
    EXPECT_EQ(f.tabs->tabText(0), "Page");
    EXPECT_EQ(f.grdA->horizontalHeaderItem(0)->text(), "Name");
    // Column numbers start at 0, so Column_2 is the third title and the first keeps "Name".
    EXPECT_EQ(f.grdA->horizontalHeaderItem(2)->text(), "Value");
    EXPECT_EQ(f.lvA->headerItem()->text(1), "Size");
    EXPECT_EQ(f.mnA->text(), "Copy");
    EXPECT_EQ(f.mnFix->text(), "Fest");  // its popup menu's tag is -1

    // The second file wins over the first; what it lacks keeps the first's text.
    const QString file2 = dir.File("Lang_PL.txt");
    // This file has no byte order mark and is read all the same.
    WriteTestFile(file2, "frmTest.chkA=Aktywny\n");
    TTestForm g;
    ApplyLanguageFiles(&g, file, file2);
    EXPECT_EQ(g.chkA->text(), "Aktywny");
    EXPECT_EQ(g.btnOK->text(), "a=b");
}

TEST(LangForm, WriterKeepsOtherLinesAndComesBackUnchanged)
{
    TestTempDir dir;
    const QString file = dir.File("Lang_EN.txt");
    // Two lines name the same label, the first in another case, between lines that don't belong to
    // the form. This shows which line is replaced and that the rest keeps its place.
    WriteTestFile(file, "frmOther.lbA=other form\n"
                    "free text\n"
                    "FRMTEST.lba=old\n"
                    "frmTest.lbA=older\n"
                    "Strings.0=Yes\n");
    TTestForm f;
    f.lbA->setText("Menge\ngesamt");
    f.btnOK->setToolTip("C:\\Daten");
    SaveLangForm(&f, file);
    // Taken between the two saves; lines added twice would make the second list longer.
    const QStringList once = ReadLines(file);
    SaveLangForm(&f, file);
    const QStringList lines = ReadLines(file);
    EXPECT_EQ(lines, once);  // a second writing replaces its own lines

    // Stops the test here, since the indexes 0 to 5 below would otherwise reach past the end of a
    // short list.
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "frmOther.lbA=other form");
    EXPECT_EQ(lines[1], "free text");
    // The new line carries the control's own spelling of the name, not the FRMTEST.lba found in
    // the file, and the line feed is written as the escape \r\n.
    EXPECT_EQ(lines[2], "frmTest.lbA=Menge\\r\\ngesamt");  // the first line of the name is replaced
    EXPECT_EQ(lines[3], "frmTest.lbA=older");
    EXPECT_EQ(lines[4], "Strings.0=Yes");
    EXPECT_EQ(lines[5], "frmTest=Test");  // new names follow in control order
    for (const char* expected :
         {"frmTest.btnOK=OK", "frmTest.btnOKHint=C:\\\\Daten", "frmTest.spTagHint=Status", "frmTest.chkA=Aktiv",
          "frmTest.dbChk=Gesperrt", "frmTest.edAHint=Eingabe", "frmTest.dbEdHint=Feld", "frmTest.grpA=Gruppe",
          "frmTest.tabA=Seite", "frmTest.grdA.Column_0=Name", "frmTest.grdA.Column_2=Wert",
          "frmTest.lvA.Column_0=Datei", "frmTest.mnFix=Fest", "frmTest.mnA=Kopieren"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(lines.contains(QString::fromUtf8("frmTest.lvA.Column_1=Größe")));
    // The equals sign matters in some entries: "frmTest.spTag=" bars the caption but not the
    // spTagHint line, which has to be there. Without it, as in "frmTest.lbFix", the hint is barred
    // too.
    for (const char* absent : {"frmTest.lbFix", "frmTest.spTag=", "frmTest.spEmpty=", "frmTest.edA=",
                               "frmTest.grdA.Column_1", "frmTest.mnSep", "frmTest.popA="})
        for (const QString& l : lines) EXPECT_FALSE(l.startsWith(absent)) << l.toStdString();

    // Reading the file back gives the texts as written; a line feed returns as CR LF.
    TTestForm g;
    // A new form already shows "Seite" as its design text, so the texts are spoiled first;
    // otherwise the checks could pass without anything being loaded.
    g.lbA->setText("x");
    g.btnOK->setToolTip("x");
    g.tabs->setTabText(0, "x");
    LoadLangForm(&g, file);
    EXPECT_EQ(g.lbA->text(), "Menge\r\ngesamt");
    EXPECT_EQ(g.btnOK->toolTip(), "C:\\Daten");
    EXPECT_EQ(g.tabs->tabText(0), "Seite");
}

TEST(LangForm, MainWindowCaptionIsNeitherWrittenNorApplied)
{
    TestTempDir dir;
    const QString file = dir.File("Lang.txt");
    WriteTestFile(file, "frmMain=Other\nfrmMain.lbA=Quantity\n");
    QWidget main;
    // A plain widget is enough here, as the main window is recognised by this object name.
    main.setObjectName("frmMain");
    main.setWindowTitle("Vanto");
    new QVBoxLayout(&main);
    QLabel* lbA = Named<QLabel>(&main, "lbA", "Menge");
    LoadLangForm(&main, file);
    EXPECT_EQ(main.windowTitle(), "Vanto");
    EXPECT_EQ(lbA->text(), "Quantity");
    // The label now reads "Quantity", so its line comes out the same. "Vanto" is not written, and
    // the frmMain line that was in the file stays as it was.
    SaveLangForm(&main, file);
    EXPECT_EQ(ReadLines(file), (QStringList{"frmMain=Other", "frmMain.lbA=Quantity"}));
}
