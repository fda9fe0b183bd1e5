// The CAD parts list: the reader on small texts and on KiCad's own placement
// files, and the import into the positions of a project and of a device,
// driven through the page of the real main window.
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopCad.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"
#include "platform/forms/Dialogs.h"
#include "projects/ProjPage.h"
#include "projects/uCADImport.h"
#include "projects/uProjList.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QToolButton>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include "platform/widgets/DBControls.h"
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// This has to be the micro sign U+00B5, the character that byte B5 stands for in Latin-1, and not
// the Greek letter U+03BC that looks the same. The Latin-1 import below compares with it.
const QString kMu = QString::fromUtf8("µ");
// The question before a file rewrites most of a project's positions.
const QString kQuestion = QStringLiteral("Gehört die Datei zu dieser Platine?");

// ---- the reader -------------------------------------------------------------

TEST(CadReader, LayoutsColumnsAndFields)
{
    // The layout is expected twice because header and data lines may be quoted differently. In the
    // cases below 5 goes with bare semicolons, 1 with semicolons between quoted fields, 6 with
    // bare commas, 2 with commas between quoted fields and 4 with tabs.
    struct Case {
        const char* name;
        const char* text;
        int layout, dataLayout;
        QStringList columns;
        QVector<QStringList> rows;
    };
    // Some rules are easy to miss here. The four characters of "R1;;" are dropped while the six of
    // "R22;;;" make a row. A line starting with a semicolon is a comment before the header, but a
    // row with an empty first field after it. "R2;1;2;3;4" under three columns keeps R2, 1 and 2.
    // An unnamed column is called by its position, so the second becomes "Spalte2".
    const Case cases[] = {
        {"semicolons", "Name;Wert;Geh\xC3\xA4use\nR1;10k;0603\nR2;4k7;0805\n", 5, 5,
         {"Name", "Wert", QString::fromUtf8("Gehäuse")}, {{"R1", "10k", "0603"}, {"R2", "4k7", "0805"}}},
        {"header layout 6, data layout 2", "Designator,Comment,Footprint\n\"R1\",\"10k\",\"0805\"\n\"C1\",\"100n\",\"0603\"\n", 6, 2,
         {"Designator", "Comment", "Footprint"}, {{"R1", "10k", "0805"}, {"C1", "100n", "0603"}}},
        // KiCad quotes the texts only; a comma inside quotes stays in the value.
        {"texts quoted, numbers bare", "Ref,Val,PosX,Side\n\"R10\",\"5,1K\",114.300000,top\n", 6, 2,
         {"Ref", "Val", "PosX", "Side"}, {{"R10", "5,1K", "114.300000", "top"}}},
        {"comments and blank lines before the header", ";comment\n\n  \nRef;Val\nR1;10k\n", 5, 5, {"Ref", "Val"}, {{"R1", "10k"}}},
        {"short lines are skipped, a later ';' line is data", "Name;Wert\nR1;;\nR22;;;\n;R3;1k\n", 5, 5, {"Name", "Wert"},
         {{"R22", ""}, {"", "R3"}}},
        {"NULL fields, quoted and bare", "\"Name\";\"Wert\";\"Gehause\"\n\"R1\";\"NULL\";\"0603\"\n", 1, 1,
         {"Name", "Wert", "Gehause"}, {{"R1", "", "0603"}}},
        {"NULL bare", "Name;Wert;Gehause\nR1;NULL;0603\n", 5, 5, {"Name", "Wert", "Gehause"}, {{"R1", "", "0603"}}},
        {"&plusmn;", "Name\tWert\nR1\t&plusmn;5%\n", 4, 4, {"Name", "Wert"}, {{"R1", QString::fromUtf8("±5%")}}},
        {"missing fields are empty, extra ones dropped", "A;B;C\nR11;xy\nR2;1;2;3;4\n", 5, 5, {"A", "B", "C"},
         {{"R11", "xy", ""}, {"R2", "1", "2"}}},
        {"empty and repeated column names", "Name;;Name\nR1;a;b\n", 5, 5, {"Name", "Spalte2", "Name_2"}, {{"R1", "a", "b"}}},
        // Quoted as CSV quotes: a doubled quote is one, a separator inside the quotes is text.
        {"CSV quoting", "Ref,Val,Package\n\"C1\",\"680\"\"nF\",\"C_0805\"\n\"C2\",\"a\"\",\"\"b\",\"x\"\n", 6, 2,
         {"Ref", "Val", "Package"}, {{"C1", "680\"nF", "C_0805"}, {"C2", "a\",\"b", "x"}}},
        {"CSV quoting, bare separators", "Ref;Val\nR1;\"5;1K\"\n", 5, 5, {"Ref", "Val"}, {{"R1", "5;1K"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader gets text that is already decoded, so these cases say nothing about
        // encodings; DecodingGuessesTheEncoding covers those.
        const TCadList l = CadReadText(QString::fromUtf8(c.text));
        EXPECT_EQ(l.Layout, c.layout);
        EXPECT_EQ(l.DataLayout, c.dataLayout);
        EXPECT_EQ(l.Columns, c.columns);
        EXPECT_EQ(l.Rows, c.rows);
    }
}

// The order of the result counts as well as its content: parts come in the order of the cell, and
// a range rises even if it was written falling.
TEST(CadReader, ADesignatorCellNamesEachOfItsParts)
{
    // An empty list beside a cell that is not empty marks the one case whose thousand names are
    // built in a loop. The empty cell itself expects an empty list.
    struct Case {
        const char* cell;
        QStringList designators;
    };
    // A range keeps the zeros of its numbers, so "R08-R10" gives R08, R09, R10. When the second
    // letters are left out it is a range only if it rises: "R8-10" gives three names, while "J1-1"
    // and "J2-1" stay one text each. Letter case does not matter, and the first end gives the
    // spelling, as "R1-r3" shows.
    const Case cases[] = {
        {"R1", {"R1"}},
        {"R1,R2, R3", {"R1", "R2", "R3"}},
        {"C1 C2", {"C1", "C2"}},
        {"R1-R3,R7", {"R1", "R2", "R3", "R7"}},
        {"R08-R10", {"R08", "R09", "R10"}},
        {"R8-10", {"R8", "R9", "R10"}},
        {"C7-C5", {"C5", "C6", "C7"}},
        {"R3-R1", {"R1", "R2", "R3"}},
        {"R1-r3", {"R1", "R2", "R3"}},
        {"R1-R1000", QStringList()},  // filled below: the largest range taken
        {"D1;D2", {"D1", "D2"}},
        // Not a list of designators: one text as it stands.
        {"R 1", {"R 1"}},
        {"J1-1", {"J1-1"}},
        {"J2-1", {"J2-1"}},
        {"Platine oben", {"Platine oben"}},
        {"", {}},
    };
    // R1 to R1000 is exactly 1000 names and is taken; R1-R1001 in the refused cells below is one
    // more than that.
    QStringList thousand;
    for (int n = 1; n <= 1000; ++n) thousand << QStringLiteral("R%1").arg(n);
    for (const Case& c : cases) {
        QString refused;
        // An empty expectation is replaced by the thousand names only if the cell has text,
        // because "" is meant to give no designator.
        EXPECT_EQ(CadDesignators(QString::fromUtf8(c.cell), &refused), c.designators.isEmpty() && *c.cell ? thousand : c.designators) << c.cell;
        // An empty cell gives no designator either, so the empty reason is what tells it from a
        // refused one.
        EXPECT_TRUE(refused.isEmpty()) << c.cell;
    }
    // Refused: no designator, and the reason.
    for (const char* cell : {"Q1-Q100000", "R1-R1001", "R1-C5", "R1-5, C1-D3"}) {
        QString refused;
        // One bad part refuses the whole cell. In "R1-5, C1-D3" the first part alone would be five
        // resistors, yet none of them is returned.
        EXPECT_EQ(CadDesignators(QString::fromUtf8(cell), &refused), QStringList()) << cell;
        EXPECT_FALSE(refused.isEmpty()) << cell;
    }
}

TEST(CadReader, NoDelimiterAfterTheFirstCharacterReadsNothing)
{
    // The last two texts have no header line at all: one is empty, the other holds a blank line
    // and a comment.
    for (const char* text : {" ;Name\nR1;1k\n", "Name Wert\nR1 1k\n", "", "\n;only a comment\n"}) {
        SCOPED_TRACE(text);
        const TCadList l = CadReadText(QString::fromUtf8(text));
        // Layout 0 is the sign that nothing could be read, as opposed to a header without data
        // lines, which has a layout and no rows.
        EXPECT_EQ(l.Layout, 0);
        EXPECT_TRUE(l.Rows.isEmpty());
    }
}

TEST(CadReader, ColumnsAreFoundByTheirFirstKnownNameIgnoringAsciiCase)
{
    // The header mixes spellings on purpose: "gehaeuse" written with "ae" and "CENTER-X(mm)" with
    // its unit in the name are both accepted.
    const TCadList l = CadReadText(QStringLiteral("REF;val;Comment;CENTER-X(mm);gehaeuse;Fitted\nR1;1k;x;1;0603;Not Fitted\n"));
    EXPECT_EQ(l.Value(0, TCadRole::Symbol), QStringLiteral("R1"));
    EXPECT_EQ(l.Value(0, TCadRole::Wert), QStringLiteral("1k"));  // "Val" comes before "Comment"
    EXPECT_EQ(l.Value(0, TCadRole::PosX), QStringLiteral("1"));
    EXPECT_EQ(l.Value(0, TCadRole::Gehause), QStringLiteral("0603"));
    EXPECT_FALSE(l.Has(TCadRole::Barcode));
    // "Gehäuse" matches only with its own "ä", whatever the case of the ASCII letters.
    EXPECT_TRUE(CadReadText(QString::fromUtf8("name;GEHäUSE\nR1;0603\n")).Has(TCadRole::Gehause));
}

TEST(CadReader, ValueReaders)
{
    struct N {
        const char* text;
        double value;
    };
    // A single comma is a decimal point, so "12,5" is 12.5, and a unit behind the number is
    // ignored. A leading plus sign or a comma together with a point gives 0. The result is 0 for
    // empty and unreadable text too, so a caller cannot tell these from a real zero.
    for (const N& n : {N{"12.5", 12.5}, N{"12,5", 12.5}, N{"-3.2mm", -3.2}, N{"+3", 0}, N{"1,234.5", 0}, N{"", 0}, N{"abc", 0},
                       N{"-156.022970", -156.02297}, N{"7", 7}}) {
        SCOPED_TRACE(n.text);
        EXPECT_DOUBLE_EQ(CadNumber(QString::fromUtf8(n.text)), n.value);
    }
    // Reading stops at the first character that is no digit, so "12a" is 12, and a text with no
    // number in front is 0.
    EXPECT_EQ(CadLeadingInt(QStringLiteral("12a")), 12);
    EXPECT_EQ(CadLeadingInt(QStringLiteral("-4")), -4);
    EXPECT_EQ(CadLeadingInt(QStringLiteral("x1")), 0);
    // A word must match completely, in either case of its letters, and an integer other than 0
    // also means top. That is why "-2" is top while "TopLayer" and "unten" fall through to 0.
    for (const char* top : {"top", "TOP", "Oben", "1", "-2"}) EXPECT_EQ(CadSide(QString::fromUtf8(top)), 1) << top;
    for (const char* bottom : {"bottom", "0", "", "TopLayer", "unten"}) EXPECT_EQ(CadSide(QString::fromUtf8(bottom)), 0) << bottom;
    EXPECT_TRUE(CadNotFitted(QStringLiteral("Not Fitted")));
    EXPECT_FALSE(CadNotFitted(QStringLiteral("Fitted")));
    // Blank text becomes a null value and not an empty string, so that a blank cell and a filled
    // one differ in kind.
    EXPECT_TRUE(CadText(QStringLiteral("  "), 50).isNull());
    EXPECT_EQ(CadText(QStringLiteral(" R1 "), 50).toString(), QStringLiteral("R1"));
    const QString longText(60, QLatin1Char('x'));
    // The ellipsis counts towards the limit: of 60 characters 49 are kept and the mark makes 50. A
    // text of exactly 50, as in the next check, is left alone.
    EXPECT_EQ(CadText(longText, 50).toString(), QString(49, QLatin1Char('x')) + QChar(0x2026));
    EXPECT_EQ(CadText(QString(50, QLatin1Char('y')), 50).toString(), QString(50, QLatin1Char('y')));
}

TEST(CadReader, DecodingGuessesTheEncoding)
{
    QString enc;
    // In UTF-8 the byte E4 opens a sequence of three bytes, but a plain "u" follows it. The bytes
    // are therefore no valid UTF-8 and are read as Latin-1.
    EXPECT_EQ(CadDecode(QByteArray("Geh\xE4use;\xB5"), &enc), QString::fromUtf8("Gehäuse;µ"));
    EXPECT_EQ(enc, QStringLiteral("ISO-8859-1"));
    // The byte order mark is taken off: the expected text starts with the "G". Left in, it would
    // become part of the first column's name.
    EXPECT_EQ(CadDecode(QByteArray("\xEF\xBB\xBF" "Geh\xC3\xA4use"), &enc), QString::fromUtf8("Gehäuse"));
    EXPECT_EQ(enc, QStringLiteral("utf8bom"));
    // Pure ASCII is the same in UTF-8 and Latin-1 and is reported as UTF-8.
    EXPECT_EQ(CadDecode(QByteArray("Ref,Val"), &enc), QStringLiteral("Ref,Val"));
    EXPECT_EQ(enc, QStringLiteral("utf8"));
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // The literal is split before the "1" so that the compiler does not read "\0" and "1" together
    // as one octal escape.
    const QByteArray ucs2("\xFF\xFE" "R\0" "1\0", 6);
    EXPECT_EQ(CadDecode(ucs2, &enc), QStringLiteral("R1"));
    EXPECT_EQ(enc, QStringLiteral("ucs2le"));
}

// ---- KiCad's placement files, read independently ------------------------------

struct TCadPlacement {
    QString ref, val, package;
    double x = 0, y = 0, rot = 0;
    // Held as 1 or 0 so that it compares directly with what CadSide returns and with the stored
    // Top column.
    int top = 0;
};

// Quote-aware split of KiCad's lines: texts in quotes, numbers bare.
QList<TCadPlacement> ParsePlacement(const QString& file)
{
    QFile f(file);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
    // only in functions returning void.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.value(0).trimmed(), QStringLiteral("Ref,Val,Package,PosX,PosY,Rot,Side"));
    // Group 1 is the content of a quoted field, group 2 a bare one. A doubled quote inside a field
    // would split it in two, so this pattern serves the placement files but not general CSV.
    static const QRegularExpression field(QStringLiteral("\"([^\"]*)\"|([^,]+)"));
    QList<TCadPlacement> out;
    for (int i = 1; i < lines.size(); ++i) {
        QStringList parts;
        for (auto it = field.globalMatch(lines[i].trimmed()); it.hasNext();) {
            const auto m = it.next();
            // The start of group 1 is tested, not its text: for an empty quoted field the group
            // takes part with start 0 or more and no characters. The field therefore stays in the
            // list as empty and the count remains seven.
            parts << (m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2));
        }
        EXPECT_EQ(parts.size(), 7) << lines[i].toStdString();
        // A line of another size is reported by the check above and then left out, because the
        // next statement reads parts 0 to 6 by index.
        if (parts.size() != 7) continue;
        out << TCadPlacement{parts[0], parts[1], parts[2], parts[3].toDouble(), parts[4].toDouble(), parts[5].toDouble(),
                          parts[6] == QLatin1String("top") ? 1 : 0};
    }
    return out;
}

// A stored position (Symbol, Wert, Gehause, PosX, PosY, PosR, Top, ...) against its line of the file.
void ExpectPlacement(const QVariantList& r, const TCadPlacement& p)
{
    SCOPED_TRACE(p.ref.toStdString());
    // QList::value gives an invalid variant when the list is too short. A position that was not
    // found, passed in as an empty list, therefore fails these checks instead of reading past the
    // end.
    EXPECT_EQ(r.value(0).toString(), p.ref);
    EXPECT_EQ(r.value(1).toString(), p.val);
    // A package name longer than the 50 characters of its field is stored as its first 49 and an
    // ellipsis. One of 92 characters, as in the interf_u file, ends that way.
    EXPECT_EQ(r.value(2).toString(), p.package.size() > 50 ? p.package.left(49) + QChar(0x2026) : p.package);
    EXPECT_NEAR(r.value(3).toDouble(), p.x, 1e-9);
    EXPECT_NEAR(r.value(4).toDouble(), p.y, 1e-9);
    EXPECT_NEAR(r.value(5).toDouble(), p.rot, 1e-9);
    EXPECT_EQ(r.value(6).toInt(), p.top);
}

TEST(CadReader, EveryKiCadPlacementFileIsRead)
{
    const QStringList files = EcadPlacementFiles();
    // The count is fixed so that the loop cannot pass by having no files to go through.
    ASSERT_EQ(files.size(), 4);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QList<TCadPlacement> expected = ParsePlacement(file);
        const TCadList l = CadReadFile(file);
        // This one is fatal because the loop below uses the same index for both lists.
        ASSERT_EQ(l.Rows.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(l.Value(i, TCadRole::Symbol), expected[i].ref);
            EXPECT_EQ(l.Value(i, TCadRole::Wert), expected[i].val);
            EXPECT_DOUBLE_EQ(CadNumber(l.Value(i, TCadRole::PosY)), expected[i].y);
            EXPECT_EQ(CadSide(l.Value(i, TCadRole::Top)), expected[i].top);
        }
    }
}

// ---- the import on the page, projects and devices ------------------------------

class CadImport : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    // The order of these members matters: x is built from the database of w, and both exist before
    // SetUp opens the main window, so the window starts with the data already there.
    TWorkshop w;
    TWorkshopCad x = AddWorkshopCad(w.DB(), *GetParam());
    // Both pointers are borrowed: SetUp gets them from the workshop and from ShowTwinPage, and the
    // fixture deletes neither.
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    TestTempDir tmp;

    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        ASSERT_TRUE(page->List->q->Active());
    }
    // Puts an owner's positions on the screen, which the import works on. The checks are fatal to
    // this method only: a caller goes on after a failure here, with the failure recorded.
    void Show(qint64 owner)
    {
        SelectTwinNode(page, owner);
        ASSERT_EQ(page->List->ID(), owner);
        // The positions of a device (Typ 1) have their tab sheet looked up in the main window,
        // those of a project are on the page's own tab.
        page->pgSub->setCurrentWidget(GetParam()->Typ == 1 ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        // Selecting the node and the tab can leave events waiting; they have to run before the
        // positions are expected to be open.
        QApplication::processEvents();
        ASSERT_TRUE(page->Pos->q->Active());
    }
    // A new owner without positions, shown on its positions page.
    qint64 ShowNew(const QString& name)
    {
        // The row goes straight into the database, so the tree does not know it until TreeRefresh;
        // selecting its node comes after that.
        const qint64 owner = WorkshopInsert(w.DB(), QStringLiteral("projekt"), {{"Bezeichnung", name}, {"Typ", GetParam()->Typ}});
        page->TreeRefresh();
        Show(owner);
        return owner;
    }
    // The bytes go to the file as they are, since encodings and line ends are part of what is
    // tested. The file is closed when the method returns, so an import started afterwards reads
    // all of it.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = tmp.Path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Through the menu item and the file dialog, as the user does; the import
    // ends with its report, whose text is returned. question: the answer to
    // the question asked before a file rewrites most positions (mrNone: the
    // file must not ask; mrNo: no report follows).
    QString Import(const QString& file, TModalResult question = mrNone)
    {
        // The expected dialogs must be announced before the action is triggered, because they open
        // and are answered while trigger is still running.
        TTestResponder r;
        r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Importieren"), file);
        if (question != mrNone) r.ExpectMessage(kQuestion, question);
        if (question != mrNo) r.ExpectMessage(QStringLiteral("Import CAD CSV"), mrOK);
        auto* pop = qobject_cast<QMenu*>(page->mnImportCAD->parent());
        // Whether the item is enabled is worked out when the menu is about to open. Triggering the
        // action directly skips that, so the signal is sent by hand first.
        if (pop) emit pop->aboutToShow();
        EXPECT_TRUE(page->mnImportCAD->isEnabled());
        page->mnImportCAD->trigger();
        QApplication::processEvents();  // the queued reopening of the positions
        r.Verify();
        if (question == mrNone) {
            // Not announcing the question is not relied on alone: each dialog that was seen is
            // searched for it, which catches an import that asks without need.
            for (const TDialogRequest& seen : r.Seen()) EXPECT_FALSE(seen.Text.contains(kQuestion)) << seen.Text.toStdString();
        }
        // The last dialog is the report, except after mrNo, where it is the question.
        // AnotherBoardsFileAsksBeforeItRewritesTheProject reads the question's text this way.
        return r.Seen().isEmpty() ? QString() : r.Seen().back().Text;
    }
    // The owner's positions by designator: Symbol, Wert, Gehause, PosX, PosY, PosR, Top, Menge, Status.
    QHash<QString, QVariantList> Placed(qint64 owner)
    {
        // Two positions with the same designator would fall together in this hash, so tests that
        // rule out duplicates compare its size with the number of rows as well.
        QHash<QString, QVariantList> out;
        for (const QVariantList& r : w.Rows(QStringLiteral("SELECT Symbol, Wert, Gehause, PosX, PosY, PosR, Top, Menge, Status "
                                                           "FROM projektpos WHERE Projekt_ID=?"),
                                            {owner}))
            out.insert(r[0].toString(), r);
        return out;
    }
    QList<QVariantList> Positions(qint64 owner)
    {
        // Whole rows in a fixed order, so comparing a result from before with one from after shows
        // a change in any column, a new row or a lost one.
        return w.Rows(QStringLiteral("SELECT * FROM projektpos WHERE Projekt_ID=? ORDER BY ID"), {owner});
    }
    QVariant Col(qint64 owner, const char* symbol, const char* column)
    {
        // A column name cannot be bound as a parameter and is put into the statement text, so it
        // has to come from the test's own literals. The owner and the designator are bound.
        return w.Value(QStringLiteral("SELECT %1 FROM projektpos WHERE Projekt_ID=? AND Symbol=?").arg(QLatin1String(column)),
                       {owner, QString::fromUtf8(symbol)});
    }
};

TEST_P(CadImport, EveryKiCadPlacementFileGivesItsPositions)
{
    for (const QString& file : EcadPlacementFiles()) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        // An owner of its own for each file, so that the counts below start from zero and the
        // designators of one board do not meet those of another.
        const qint64 owner = ShowNew(QFileInfo(file).baseName());
        Import(file);
        const QList<TCadPlacement> expected = ParsePlacement(file);
        const QHash<QString, QVariantList> bySymbol = Placed(owner);
        ASSERT_EQ(Positions(owner).size(), expected.size());
        ASSERT_EQ(bySymbol.size(), expected.size()) << "one position per designator";
        for (const TCadPlacement& p : expected) {
            ASSERT_TRUE(bySymbol.contains(p.ref)) << p.ref.toStdString();
            const QVariantList& r = bySymbol[p.ref];
            ExpectPlacement(r, p);
            // A file without a quantity means one piece per position, not zero and not null.
            EXPECT_EQ(r[7].toDouble(), 1.0);  // no quantity column
            EXPECT_EQ(r[8].toInt(), 0);
        }
    }
    // The UTF-8 value of the real file arrives unchanged.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM projektpos WHERE Wert=?"), {QStringLiteral("100") + kMu + "F"}).toInt(), 1);
}

TEST_P(CadImport, ALatin1FileKeepsItsMicroSign)
{
    Show(x.empty);
    // The literal is broken after "\xB5" because "F" is a hexadecimal digit and would be taken
    // into the escape. The lines also end in CR LF here, and the last column must not keep the CR.
    Import(Write(QStringLiteral("latin1.csv"), QByteArray("Name;Wert;Geh\xE4use;Menge\r\nC1;100\xB5" "F;0805;2\r\n")));
    EXPECT_EQ(Col(x.empty, "C1", "Wert").toString(), QStringLiteral("100") + kMu + "F");
    EXPECT_EQ(Col(x.empty, "C1", "Gehause").toString(), QStringLiteral("0805"));
    EXPECT_EQ(Col(x.empty, "C1", "Menge").toDouble(), 2.0);
}

TEST_P(CadImport, HeaderLayout6WithDataLayout2)
{
    Show(x.empty);
    // The file has no remark column under that name; its "Description" ends up in Bemerkung.
    Import(Write(QStringLiteral("altium.csv"),
                 "Designator,Comment,Footprint,Description\n\"R1\",\"10k\",\"0805\",\"Widerstand\"\n\"R2\",\"NULL\",\"0603\",\"\"\n"));
    EXPECT_EQ(Col(x.empty, "R1", "Wert").toString(), QStringLiteral("10k"));
    EXPECT_EQ(Col(x.empty, "R1", "Gehause").toString(), QStringLiteral("0805"));
    EXPECT_EQ(Col(x.empty, "R1", "Bemerkung").toString(), QStringLiteral("Widerstand"));
    // The word NULL in quotes is read as no value, so the column is null and does not hold the
    // four letters.
    EXPECT_TRUE(Col(x.empty, "R2", "Wert").isNull());
}

TEST_P(CadImport, ASharedBarcodeMarksThePositionUntilItIsUnique)
{
    Show(x.board);
    // "c1" is not on the board yet, so the first import adds it. Of the two positions there only
    // C06 changes, by being absent from the file, since R9 was marked before. One of two is not
    // most of them, so no question is expected.
    const QString file = Write(QStringLiteral("barcode.csv"), "Name;Barcode\nc1;4000000000017\n");
    Import(file);
    // A barcode that two variants share decides nothing: the position gets status 7 and no
    // variant, but keeps the barcode, from which a later import can find the variant.
    EXPECT_EQ(Col(x.board, "c1", "Status").toInt(), 7);
    EXPECT_TRUE(Col(x.board, "c1", "BauteilVariante_ID").isNull());
    EXPECT_EQ(Col(x.board, "c1", "Barcode").toString(), QStringLiteral("4000000000017"));
    // With another barcode on the second variant, the number in the file belongs to varA alone.
    // The same file then resolves the position without any edit by the user.
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE bauteilvariante SET Barcode='4000000000093' WHERE ID=%1").arg(x.varB));
    Import(file);
    EXPECT_EQ(Col(x.board, "c1", "Status").toInt(), 0);
    EXPECT_EQ(Col(x.board, "c1", "BauteilVariante_ID").toLongLong(), x.varA);
    EXPECT_EQ(Col(x.board, "c1", "Bauteil_ID").toLongLong(), x.part);
    // The file names only a designator and a barcode. The description, package, SMD flag and price
    // checked from here on come from the part and its variant.
    EXPECT_EQ(Col(x.board, "c1", "Bezeichnung").toString(), QStringLiteral("Kondensator"));
    EXPECT_EQ(Col(x.board, "c1", "Gehause").toString(), QStringLiteral("0805"));
    EXPECT_EQ(Col(x.board, "c1", "SMD").toInt(), 1);
    EXPECT_NEAR(Col(x.board, "c1", "EPreis").toDouble(), 0.30, 1e-9);  // no supplier rows: the variant's price
    // The second import must have filled in the position the first one added, not put another
    // beside it.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=? AND Symbol='c1'"), {x.board}).toInt(), 1);
}

TEST_P(CadImport, TierPricesCountPiecesAgainstPacksAndTakeATierTheQuantityReaches)
{
    Show(x.empty);
    // Tiers of "100n U": from 1 pack of 10 (0.10 a piece), from 10 packs (0.06 a piece); the variant's own 0.25.
    struct Case {
        // The quantity in pieces is compared in packs of ten: 50 pieces are 5 packs and stay at
        // 0.10, 100 are 10 packs and reach 0.06. With 1 or 5 pieces not even one pack is full.
        int pieces;
        double price;
    };
    int n = 0;
    // Each file adds one position to those of the file before.
    QByteArray file = "Name;Barcode;Menge\n";
    // Below every tier the smallest tier holds (a KiCad file has one piece per row).
    for (const Case c : {Case{1, 0.10}, Case{5, 0.10}, Case{10, 0.10}, Case{50, 0.10}, Case{100, 0.06}, Case{150, 0.06}}) {
        SCOPED_TRACE(c.pieces);
        const QByteArray sym = "P" + QByteArray::number(++n);
        // The line is added to those of the earlier rounds. A file with just the new position
        // would mark the earlier ones as no longer listed and could bring up the question.
        file += sym + ";4000000000024;" + QByteArray::number(c.pieces) + "\n";
        Import(Write(QStringLiteral("tier%1.csv").arg(n), file));
        EXPECT_NEAR(Col(x.empty, sym.constData(), "EPreis").toDouble(), c.price, 1e-9);
        // The total is the price of a piece times the pieces, not times the packs: 150 pieces at
        // 0.06 give 9.00.
        EXPECT_NEAR(Col(x.empty, sym.constData(), "GPreis").toDouble(), c.price * c.pieces, 1e-9);
        EXPECT_EQ(Col(x.empty, sym.constData(), "BauteilVariante_ID").toLongLong(), x.varU);
    }
}

TEST_P(CadImport, PositionsLeftOutAreMarkedAndComeBack)
{
    Show(x.board);
    // Both positions change: C06 is missing, R9 is back.
    Import(Write(QStringLiteral("r9.csv"), "Name;Wert;Fitted\nR9;1k;Fitted\nR10;2k;Not Fitted\n"), mrYes);
    EXPECT_EQ(Col(x.board, "C06", "Status").toInt(), 6);  // no longer in the list
    EXPECT_EQ(Col(x.board, "R9", "Status").toInt(), 0);   // in it again
    EXPECT_EQ(Col(x.board, "R10", "Status").toInt(), 5);  // not fitted
    // Of the three positions C06 comes back and R10 drops out, while R9 stays as it is. Two of
    // three is most of them, hence the question.
    Import(Write(QStringLiteral("c06.csv"), "Name;Wert\nC06;alt\nR9;1k\n"), mrYes);
    EXPECT_EQ(Col(x.board, "C06", "Status").toInt(), 0);
    // R10 had status 5, not fitted. Being absent from the file takes its place, so that earlier
    // mark is not kept.
    EXPECT_EQ(Col(x.board, "R10", "Status").toInt(), 6);
}

TEST_P(CadImport, ASecondImportOfTheSameFileChangesNothing)
{
    Show(x.board);
    const QString kicad = EcadPlacementFiles().value(0);
    // Bemerkung and Description are both filled for C06; the last check of this test expects them
    // joined in one remark with a line break between.
    const QString barcode = Write(QStringLiteral("mixed.csv"), "Name;Wert;Barcode;Menge;Bemerkung;Description\n"
                                                               "C06;100n;4000000000024;50;A;B\nC7;100n;4000000000017;1;;\n");
    for (const QString& file : {kicad, barcode}) {
        SCOPED_TRACE(file.toStdString());
        // Each file rewrites most of what the one before left: asked, and confirmed.
        Import(file, mrYes);
        // The board starts with two positions, so more than two prove that the first import wrote
        // something and the comparison below is not made on an untouched board.
        EXPECT_GT(Positions(x.board).size(), 2);
        // An old change time shows any row the second import writes.
        QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projektpos SET AendDatum='2020-01-02 03:04:05' WHERE Projekt_ID=%1").arg(x.board));
        // The statement above went past the open list, which still holds the old change times. It
        // is reopened so that the next import starts from what is stored.
        page->Pos->DoOpen();
        const QList<QVariantList> before = Positions(x.board);
        // No question is expected this time, because an import that changes nothing cannot change
        // most positions.
        Import(file);
        EXPECT_EQ(Positions(x.board), before);
        EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=? AND AendDatum<>'2020-01-02 03:04:05'"),
                          {x.board})
                      .toInt(),
                  0);
    }
    EXPECT_EQ(Col(x.board, "C06", "Bemerkung").toString(), QStringLiteral("A\nB"));
}

TEST_P(CadImport, ADesignatorTwiceKeepsItsLastLineOnEveryImport)
{
    // The second import finds R1 stored as "zuletzt": its first line changes it, its last line changes it back.
    Show(x.board);
    const QString file = Write(QStringLiteral("twice.csv"), "Name;Wert\nR1;erst\nR2;22k\nR1;zuletzt\n");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Import(file);
        EXPECT_EQ(Col(x.board, "R1", "Wert").toString(), QStringLiteral("zuletzt"));
        EXPECT_EQ(Col(x.board, "R2", "Wert").toString(), QStringLiteral("22k"));
        // The second line for R1 has to find the position that the first line of the same import
        // added, otherwise the first run would already store R1 twice.
        EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=? AND Symbol='R1'"), {x.board}).toInt(), 1);
    }
}

TEST_P(CadImport, AFailurePartWayLeavesThePositionsAsTheyWere)
{
    Show(x.board);
    // The trigger refuses just the row FAIL, after C06 has been changed and X1 added. RAISE(ABORT)
    // undoes only the statement that failed, so the earlier two can be taken back only by rolling
    // back the import's transaction.
    QSqlQuery(w.DB().Handle())
        .exec(QStringLiteral("CREATE TRIGGER cad_fail BEFORE INSERT ON projektpos WHEN NEW.Symbol='FAIL' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QList<QVariantList> before = Positions(x.board);
    const QString file = Write(QStringLiteral("fail.csv"), "Name;Wert\nC06;neu\nX1;neu\nFAIL;x\nX2;neu\n");
    // Called directly and not through the menu, so that the exception reaches this check instead
    // of passing through the signal and the event loop.
    EXPECT_ANY_THROW(page->ImportCADFile(file));
    QApplication::processEvents();
    EXPECT_EQ(Positions(x.board), before);
    EXPECT_EQ(Col(x.board, "C06", "Wert").toString(), QStringLiteral("alt"));
    // The list shows the stored rows again and takes the next import.
    EXPECT_EQ(page->Pos->q->RecordCount(), before.size());
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("DROP TRIGGER cad_fail"));
    // The same file goes through once the trigger is gone, which shows that no transaction was
    // left open and the list was left usable.
    Import(file);
    EXPECT_EQ(Col(x.board, "C06", "Wert").toString(), QStringLiteral("neu"));
    EXPECT_EQ(Col(x.board, "FAIL", "Wert").toString(), QStringLiteral("x"));
}

TEST_P(CadImport, TheMenuItemFollowsReadOnlyModeAndFrozenOwners)
{
    Show(x.board);
    auto* pop = qobject_cast<QMenu*>(page->mnImportCAD->parent());
    ASSERT_NE(pop, nullptr);
    emit pop->aboutToShow();
    EXPECT_TRUE(page->mnImportCAD->isEnabled());
    EXPECT_TRUE(page->mnSchnell->isEnabled());
    // This flag belongs to the whole application and outlives the test. It is set back below, and
    // the checks in between are not fatal, so a failed one cannot leave later tests in read-only
    // mode.
    AppContext().ReadOnlyMode = true;
    emit pop->aboutToShow();
    EXPECT_FALSE(page->mnImportCAD->isEnabled());
    EXPECT_FALSE(page->mnSchnell->isEnabled());
    AppContext().ReadOnlyMode = false;
    // Frozen at a version: both entries are off.
    const qint64 version = WorkshopInsert(w.DB(), QStringLiteral("projektversion"), {{"Projekt_ID", x.board}, {"Bezeichnung", "1.0"}});
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projekt SET ProjektVersion_ID=%1 WHERE ID=%2").arg(version).arg(x.board));
    // The owner was changed by a statement of its own, and the list still holds the old row.
    // Without the refresh the menu would decide on an owner that is not frozen yet.
    page->List->q->Refresh();
    emit pop->aboutToShow();
    EXPECT_FALSE(page->mnImportCAD->isEnabled());
    EXPECT_FALSE(page->mnSchnell->isEnabled());
}

TEST_P(CadImport, TheReportTellsWhatWasReadAddedChangedAndMissing)
{
    // A position that already carries the mark is not counted again, so R9 is set to 0 to make it
    // count as missing here.
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projektpos SET Status=0 WHERE ID=%1").arg(x.posR9));
    Show(x.board);
    const int before = Positions(x.board).size();
    // C06 changes, R77 and R78 are new, r77 repeats R77 in another case; the rest of the board (R9) is missing.
    const QString text = Import(Write(QStringLiteral("report.csv"), "Name;Wert\nC06;neu\nR77;1k\nR78;2k\nr77;3k\n"), mrYes);
    // The count is of lines, so the repeated r77 is included: four lines lead to two new positions
    // and two changes.
    EXPECT_TRUE(text.contains(QStringLiteral("4 Zeilen gelesen"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Neu: 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Geändert: 2"))) << text.toStdString();  // C06, and R77 again by r77
    // Everything on the board except C06 is absent from the file, which gives one less than the
    // number of positions before.
    EXPECT_TRUE(text.contains(QStringLiteral("(„n.v. CSV Import“): %1").arg(before - 1))) << text.toStdString();
    // The designator is named as the repeating line spells it. The stored position keeps the
    // spelling of the first, as the last two checks show by looking for "R77".
    EXPECT_TRUE(text.contains(QStringLiteral("Mehrfach in der Datei (die letzte Zeile gilt): r77"))) << text.toStdString();
    EXPECT_EQ(Col(x.board, "R77", "Wert").toString(), QStringLiteral("3k"));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=? AND Symbol='R77'"), {x.board}).toInt(), 1);
}

TEST_P(CadImport, AFileWithoutPositionsChangesNothingAndSaysWhy)
{
    Show(x.board);
    struct Case {
        const char* name;
        QByteArray bytes;
        // A part of the reason the report must give, so that a refusal for some other cause does
        // not pass.
        const char* why;
    };
    // The cases fail at different stages: no data lines, no header, not a text, and a table with
    // proper columns of which none is a designator. The image's length is given so that its zero
    // bytes are not cut off.
    const Case cases[] = {
        // KiCad's placement export when no footprint matches its options.
        {"kicad-empty.csv", "Ref,Val,Package,PosX,PosY,Rot,Side\n", "keine Position"},
        {"empty.csv", "", "keine Stückliste"},
        {"prosa.txt", "Dies ist ein Brief ohne Spalten\nZweite Zeile\n", "keine Stückliste"},
        {"bild.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "keine Textdatei"},
        {"fremd.csv", "Artikel;Menge;Preis\n4711;3;1,20\n", "Spalte der Bauteilbezeichnung"},
    };
    // Taken once for all cases: as none of them may write, each is compared with the same starting
    // state.
    const QList<QVariantList> before = Positions(x.board);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = Import(Write(QLatin1String(c.name), c.bytes));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.why))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("nichts geändert"))) << text.toStdString();
        EXPECT_EQ(Positions(x.board), before);
    }
}

TEST_P(CadImport, ACancelDuringALongImportLeavesTheProjectUnchanged)
{
    Show(x.board);
    // An existing position changes first, then thousands are new.
    QByteArray file = "Ref,Val,Package,PosX,PosY,Rot,Side\n\"C06\",\"neu\",\"C_0603\",1.0,2.0,0,top\n";
    // Counts the data lines, not the Q parts: the line for C06 and Q1 to Q2999 make 3000.
    const int lines = 3000;
    for (int i = 1; i < lines; ++i) file += "\"Q" + QByteArray::number(i) + "\",\"BC547\",\"TO-92\",1.0,2.0,0,top\n";
    const QString path = Write(QStringLiteral("long.csv"), file);
    const QList<QVariantList> before = Positions(x.board);
    const bool device = GetParam()->Typ == 1;
    QWidget* sheet = device ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab;
    auto* spExp = sheet->findChild<QToolButton*>(QLatin1String(device ? "spPGPExp" : "spPPExp"));
    ASSERT_NE(spExp, nullptr);

    TTestResponder r;
    r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Importieren"), path);
    r.ExpectMessage(QStringLiteral("Import CAD CSV"), mrOK);
    // The user opens "Import/Export", clicks "Import CAD CSV" and presses
    // "Abbrechen" in the progress once a third of the rows is in.
    bool picked = false;
    // The -1 remains if the cancel button is not reached, and the range checks at the end then
    // fail.
    int doneAtCancel = -1;
    qint64 rowsAtCancel = -1;
    QTimer user;
    // An interval of 0 fires each time an event loop has nothing else to do. That includes the
    // loop of the open menu and the events handled during the import, which is how a "user" can
    // act while this test's own code is blocked.
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                if (a == page->mnImportCAD && a->isEnabled() && !picked) {
                    // Set before the click is queued, because the timer fires again before the
                    // menu has handled it and would queue a second one.
                    picked = true;
                    // Clicked from the menu's own loop: the import runs there, and this timer goes on meanwhile.
                    QMetaObject::invokeMethod(menu, [menu, a] { QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center()); },
                                              Qt::QueuedConnection);
                }
            return;
        }
        auto* progress = m->findChild<QProgressDialog*>(QStringLiteral("dlgCadImportProgress"));
        // The check before the import writes nothing: the cancel comes while it writes.
        if (!progress || !progress->isVisible() || progress->wasCanceled() || progress->value() < lines / 3 ||
            !progress->labelText().startsWith(QStringLiteral("Importiere")))
            return;
        QPushButton* cancel = nullptr;
        for (QPushButton* b : progress->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Abbrechen")) cancel = b;
        // A fatal failure here leaves the lambda and not the test; the checks after the run notice
        // that no cancel happened.
        ASSERT_NE(cancel, nullptr);
        doneAtCancel = progress->value();
        // What the import has written so far, seen inside its own transaction.
        rowsAtCancel = WorkshopValue(m->DB, QStringLiteral("SELECT COUNT(*) FROM projektpos WHERE Projekt_ID=?"), {x.board})
                           .toLongLong();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    user.start();
    // The click comes back after the menu, the import and the report are done. What happens in
    // between is driven by the timer, which therefore has to be started before and stopped right
    // after.
    QTest::mouseClick(spExp, Qt::LeftButton);
    user.stop();
    QApplication::processEvents();  // the queued reopening of the positions
    r.Verify();

    EXPECT_TRUE(picked);
    ASSERT_FALSE(r.Seen().isEmpty());
    EXPECT_TRUE(r.Seen().back().Text.contains(QStringLiteral("abgebrochen"))) << r.Seen().back().Text.toStdString();
    // With 3000 lines the cancel has to fall between 1000 and 2999, in the middle of writing and
    // not after the last row.
    EXPECT_GE(doneAtCancel, lines / 3);
    EXPECT_LT(doneAtCancel, lines);
    // Rows had reached the database when the cancel came. The comparison below thus shows that
    // they were taken back, not merely that they had not been written yet.
    EXPECT_GT(rowsAtCancel, qint64(before.size()));
    // The changed position and every new one are gone with the cancel.
    EXPECT_EQ(Positions(x.board), before);
    EXPECT_EQ(Col(x.board, "C06", "Wert").toString(), QStringLiteral("alt"));
    EXPECT_EQ(page->Pos->q->RecordCount(), before.size());
}

// A long file through the menu item: its progress shows at once, before the
// positions are read; Return pressed at the progress goes on with the
// import, Escape cancels it. An import of the same file again reads the
// positions once (the check's work is not done a second time) and changes nothing.
TEST_P(CadImport, ALongImportShowsItsProgressAtOnceAndOnlyItsButtonOrEscapeCancels)
{
    const qint64 owner = ShowNew(QStringLiteral("Lange Platine"));
    const int lines = 2500;
    QByteArray file = "Ref,Val,Package,PosX,PosY,Rot,Side\n";
    for (int i = 1; i <= lines; ++i) file += "\"R" + QByteArray::number(i) + "\",\"1k\",\"R_0603\",1.0,2.0,0,top\n";
    const QString path = Write(QStringLiteral("lang.csv"), file);
    struct Case {
        const char* name;
        Qt::Key key;  // pressed once at the visible progress; 0: none
        const char* report;
    } cases[] = {
        {"Return", Qt::Key_Return, "Neu: 2500\n"},
        {"the same file again", Qt::Key(0), "Unverändert: 2500\n"},
        {"Escape", Qt::Key_Escape, "abgebrochen"},
    };
    // The order of the cases matters: the first fills the empty owner, the second finds all 2500
    // positions as the file has them, and the third breaks off on the same state.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QList<QVariantList> before = Positions(owner);
        int reads = 0, readsUnseen = 0;
        // The hook is global and refers to the two counters of this round, so it is removed below
        // before they go out of scope.
        SqlMonitor::SetHook([&](const QString& text) {
            if (!text.contains(QLatin1String("SELECT * FROM projektpos WHERE Projekt_ID=:P"))) return;
            ++reads;
            auto* progress = m->findChild<QProgressDialog*>(QStringLiteral("dlgCadImportProgress"));
            // Counts a read of the positions made while no progress was on the screen; the test
            // expects none.
            if (!progress || !progress->isVisible()) ++readsUnseen;
        });
        bool pressed = false;
        QTimer user;
        user.setInterval(0);
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* progress = m->findChild<QProgressDialog*>(QStringLiteral("dlgCadImportProgress"));
            // One key press per case, and not before 200 steps are done, so that the key meets an
            // import that is under way.
            if (pressed || !k.key || !progress || !progress->isVisible() || progress->value() < 200) return;
            pressed = true;
            auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("btnCadImportCancel"));
            ASSERT_NE(cancel, nullptr);
            // The key reaches the focused cancel button first, then the dialog.
            cancel->setFocus();
            QTest::keyClick(cancel, k.key);
            // The dialog gets the key only if it is still open and not cancelled. Escape may have
            // done its work at the button, and a second press would have nothing to act on.
            if (progress->isVisible() && !progress->wasCanceled()) QTest::keyClick(progress, k.key);
        });
        user.start();
        TTestResponder r;
        r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Importieren"), path);
        r.ExpectMessage(QStringLiteral("Import CAD CSV"), mrOK);
        emit qobject_cast<QMenu*>(page->mnImportCAD->parent())->aboutToShow();
        page->mnImportCAD->trigger();
        user.stop();
        SqlMonitor::SetHook({});
        QApplication::processEvents();
        r.Verify();
        // The case without a key must not press one, and the others must have had the chance to;
        // without this a run too short for the timer would pass unnoticed.
        EXPECT_EQ(pressed, k.key != 0);
        ASSERT_FALSE(r.Seen().isEmpty());
        EXPECT_TRUE(r.Seen().back().Text.contains(QString::fromUtf8(k.report))) << r.Seen().back().Text.toStdString();
        EXPECT_EQ(readsUnseen, 0);
        if (k.key == 0) {
            // The check before the import and the import itself have to share one read of the
            // positions; reading again for the second step would make this 2.
            EXPECT_EQ(reads, 1);
            EXPECT_EQ(Positions(owner), before);
        }
        if (k.key == Qt::Key_Escape) { EXPECT_EQ(Positions(owner), before); }
    }
    // The number of the first run alone: the repeated and the cancelled import have neither added
    // nor doubled a position.
    EXPECT_EQ(Positions(owner).size(), lines);
}

// VANTO_FIXTURES has to be a macro for a string literal, since it is joined with the folder name
// at compile time.
QString Fixture(const char* name) { return QStringLiteral(VANTO_FIXTURES "/ecad/") + QLatin1String(name); }

bool SamePlacement(const TCadPlacement& a, const TCadPlacement& b)
{
    return a.val == b.val && a.package == b.package && a.x == b.x && a.y == b.y && a.rot == b.rot && a.top == b.top;
}

// Another board's placement file: the user is told what it would do and asked;
// "Nein" writes nothing, "Ja" does what was said. A revision of the board's
// own file is not asked about.
TEST_P(CadImport, AnotherBoardsFileAsksBeforeItRewritesTheProject)
{
    const QString own = Fixture("interf_u-pos.csv"), other = Fixture("pic_programmer-pos.csv");
    const qint64 owner = ShowNew(QStringLiteral("interf_u"));
    Import(own);
    const QList<TCadPlacement> mine = ParsePlacement(own), theirs = ParsePlacement(other);
    ASSERT_EQ(Positions(owner).size(), mine.size());

    // A revision: one value changed, one footprint gone.
    QFile f(own);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    const QByteArray dropped = lines.takeAt(5);
    lines[2].replace(("\"" + mine[1].val + "\"").toUtf8(), "\"4k7\"");
    Import(Write(QStringLiteral("interf_u-rev.csv"), lines.join('\n')));
    EXPECT_EQ(Col(owner, mine[1].ref.toUtf8().constData(), "Wert").toString(), QStringLiteral("4k7"));
    EXPECT_EQ(Col(owner, mine[4].ref.toUtf8().constData(), "Status").toInt(), 6) << dropped.toStdString();
    // Brings the changed value and the dropped position back, so that the board again matches its
    // own file, from which the counts below are worked out.
    Import(own);
    // Marks of the user's since then: not fitted, no unique variant.
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projektpos SET Status=5 WHERE Projekt_ID=%1 AND Symbol='%2'").arg(owner).arg(mine[0].ref));
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projektpos SET Status=7 WHERE Projekt_ID=%1 AND Symbol='%2'").arg(owner).arg(mine[2].ref));
    page->Pos->DoOpen();
    const QList<QVariantList> before = Positions(owner);

    // What the other file would do, worked out from the two files.
    QHash<QString, TCadPlacement> byRef;
    for (const TCadPlacement& p : mine) byRef.insert(p.ref, p);
    int changed = 0, added = 0, missing = 0;
    QSet<QString> inOther;
    for (const TCadPlacement& p : theirs) {
        inOther << p.ref;
        if (!byRef.contains(p.ref)) ++added;
        else if (!SamePlacement(byRef[p.ref], p)) ++changed;
    }
    for (const TCadPlacement& p : mine) missing += inOther.contains(p.ref) ? 0 : 1;
    // Guards the two files the test relies on: the question is due when more than half of the
    // positions are affected. Of 10 positions, 5 would give 10 against 10 and not be enough, 6
    // would.
    ASSERT_GT(2 * (changed + missing), int(mine.size()));

    // Any position but the first will do: the cursor is checked again after "Nein", which shows
    // that the trial run did not move the list.
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("Symbol"), mine[3].ref));
    const QString question = Import(other, mrNo);
    for (const QString& part : {QStringLiteral("„pic_programmer-pos.csv“ würde die meisten Positionen von „interf_u“ ändern"),
                                QStringLiteral("Bisherige Positionen: %1\n").arg(mine.size()), QStringLiteral("Davon geändert: %1\n").arg(changed),
                                QStringLiteral("(„n.v. CSV Import“): %1\n").arg(missing), QStringLiteral("Neu: %1\n").arg(added),
                                QStringLiteral("Mit „Nein“ wird nichts geändert.")})
        EXPECT_TRUE(question.contains(part)) << part.toStdString() << "\n" << question.toStdString();
    EXPECT_EQ(Positions(owner), before);
    // The list is as the user left it.
    EXPECT_EQ(page->Pos->q->RecordCount(), before.size());
    EXPECT_EQ(page->Pos->q->FieldByName(QStringLiteral("Symbol"))->AsString(), mine[3].ref);

    const QString report = Import(other, mrYes);
    EXPECT_TRUE(report.contains(QStringLiteral("Neu: %1\nGeändert: %2\n").arg(added).arg(changed))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("(„n.v. CSV Import“): %1").arg(missing))) << report.toStdString();
    // Positions absent from the other file are marked and not deleted, so the board grows by the
    // added ones and loses none.
    ASSERT_EQ(Positions(owner).size(), mine.size() + added);
    const QHash<QString, QVariantList> bySymbol = Placed(owner);
    // A designator that was not stored gives an empty list here, which ExpectPlacement reports as
    // a failed comparison.
    for (const TCadPlacement& p : theirs) ExpectPlacement(bySymbol.value(p.ref), p);
    for (const TCadPlacement& p : mine)
        if (!inOther.contains(p.ref)) {
            EXPECT_EQ(bySymbol[p.ref][8].toInt(), 6) << p.ref.toStdString();
        }
}

// A line that names several parts is one position per designator, or the
// list is refused; a do-not-place mark makes the position "not fitted".
TEST_P(CadImport, ALineOfSeveralDesignatorsIsOnePositionEachOrRefused)
{
    struct TPos {
        const char* symbol;
        const char* wert;
        double menge;
        int status;
    };
    struct Case {
        const char* name;
        QByteArray file;
        // Listed in the order they are stored, which is the order of the file with each range
        // counted upwards.
        QList<TPos> positions;  // empty: refused
        const char* refusal;
    };
    const Case cases[] = {
        // KiCad's grouped bill of materials: every field quoted, the designators joined.
        {"kicad-bom.csv",
         "\"Ref\",\"Value\",\"Footprint\",\"Qty\",\"DNP\"\n\"R1,R2,R3\",\"10k\",\"R_0603\",\"3\",\"\"\n"
         "\"C1, C2\",\"100n\",\"C_0603\",\"2\",\"DNP\"\n\"R08-R10\",\"1k\",\"R_0603\",\"3\",\"\"\n",
         {{"R1", "10k", 1, 0}, {"R2", "10k", 1, 0}, {"R3", "10k", 1, 0}, {"C1", "100n", 1, 5}, {"C2", "100n", 1, 5},
          {"R08", "1k", 1, 0}, {"R09", "1k", 1, 0}, {"R10", "1k", 1, 0}},
         nullptr},
        {"blanks.csv", "Name;Wert;Menge\nD1 D2;LED;2\nR 1;Sonder;1\n", {{"D1", "LED", 1, 0}, {"D2", "LED", 1, 0}, {"R 1", "Sonder", 1, 0}}, nullptr},
        {"dnp.csv", "Ref,Val,DNP\nR1,1k,DNP\nR2,2k,\nR3,3k,0\n", {{"R1", "1k", 1, 5}, {"R2", "2k", 1, 0}, {"R3", "3k", 1, 0}}, nullptr},
        // The positions' own quantity column holds a position's count.
        {"menge.csv", "Name;Wert;Menge\nM1;Schraube M3;4\n", {{"M1", "Schraube M3", 4, 0}}, nullptr},
        {"count-mismatch.csv", "\"Ref\",\"Value\",\"Qty\"\n\"R1,R2\",\"10k\",\"3\"\n", {},
         "Zeile 2 fasst 2 Bauteilbezeichnungen („R1,R2“) mit der Menge 3 (Spalte „Qty“) zusammen"},
        {"qty-unread.csv", ";Export\nRef;Value;Qty\nR1;10k;1\nR2;10k;2,5\n", {}, "Zeile 4 nennt für „R2“ die Menge 2,5 (Spalte „Qty“)"},
        // Ranges: the second letters left out, or falling.
        {"ranges.csv", "\"Ref\",\"Value\",\"Qty\"\n\"R8-10\",\"1k\",\"3\"\n\"C7-C5\",\"1n\",\"3\"\n",
         {{"R8", "1k", 1, 0}, {"R9", "1k", 1, 0}, {"R10", "1k", 1, 0}, {"C5", "1n", 1, 0}, {"C6", "1n", 1, 0}, {"C7", "1n", 1, 0}},
         nullptr},
        {"range-too-long.csv", "Ref,Value\nR1,1k\nQ1-Q100000,BC547\n", {},
         "Zeile 3: Der Bereich „Q1-Q100000“ umfasst 100.000 Bauteilbezeichnungen, mehr als 1.000."},
        {"range-two-letters.csv", "Ref;Value\nR1;1k\nR2 R4-C5;1k\n", {},
         "Zeile 3: „R4-C5“ ist kein Bereich von Bauteilbezeichnungen: Anfang und Ende haben verschiedene Buchstaben („R“, „C“)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 owner = ShowNew(QLatin1String(c.name));
        const QString text = Import(Write(QLatin1String(c.name), c.file));
        if (c.positions.isEmpty()) {
            EXPECT_TRUE(text.contains(QStringLiteral("wird als Stückliste nicht übernommen"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.refusal))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("nichts geändert"))) << text.toStdString();
            // In most refused files a readable line stands before the bad one; nothing of it may
            // be stored either.
            EXPECT_TRUE(Positions(owner).isEmpty());
            continue;
        }
        EXPECT_TRUE(text.contains(QStringLiteral("Neu: %1\n").arg(c.positions.size()))) << text.toStdString();
        // Data lines are the line ends less the header and a leading comment. kicad-bom.csv has 4
        // line ends and so 3 lines, which name 8 parts; the report must then give both numbers. In
        // dnp.csv both are 3 and one number is enough.
        const int lines = int(c.file.count('\n')) - int(c.file.startsWith(';')) - 1;
        EXPECT_TRUE(text.contains(lines == c.positions.size() ? QStringLiteral("%1 Zeilen gelesen.").arg(lines)
                                                              : QStringLiteral("%1 Zeilen mit %2 Bauteilbezeichnungen gelesen.")
                                                                    .arg(lines)
                                                                    .arg(c.positions.size())))
            << text.toStdString();
        const QList<QVariantList> rows =
            w.Rows(QStringLiteral("SELECT Symbol, Wert, Menge, Status FROM projektpos WHERE Projekt_ID=? ORDER BY ID"), {owner});
        ASSERT_EQ(rows.size(), c.positions.size());
        for (int i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(c.positions[i].symbol);
            EXPECT_EQ(rows[i][0].toString(), QString::fromUtf8(c.positions[i].symbol));
            EXPECT_EQ(rows[i][1].toString(), QString::fromUtf8(c.positions[i].wert));
            EXPECT_EQ(rows[i][2].toDouble(), c.positions[i].menge);
            EXPECT_EQ(rows[i][3].toInt(), c.positions[i].status);
        }
    }
}

// Texts longer than their field are named in the report; quotes doubled as
// CSV has them arrive single.
TEST_P(CadImport, TextsCutToTheirFieldAreNamedAndCsvQuotesReadAsCsv)
{
    struct Case {
        QString file;
        QStringList named;  // lines the report holds
    };
    // At 120 characters it is longer than the 100 of the remark field, for which the report says
    // "über 100" where it gives the exact length of a package name.
    const QString longRemark = QString(120, QLatin1Char('b'));
    const Case cases[] = {
        {Fixture("interf_u-pos.csv"),
         {QStringLiteral("Gekürzt, da länger als das Feld (1):\nP1, Gehäuse: 92 Zeichen, Platz für 50: "
                         "DSUB-25_Female_Horizontal_P2.77x2.84mm_EdgePinOffset9.90mm_Housed_MountingHolesOffset11.32mm")}},
        {Fixture("pic_programmer-pos.csv"),
         {QStringLiteral("J1, Gehäuse: 90 Zeichen, Platz für 50: "
                         "DSUB-9_Female_Horizontal_P2.77x2.84mm_EdgePinOffset7.70mm_Housed_MountingHolesOffset9.12mm")}},
        {Write(QStringLiteral("quotes.csv"), "Ref,Val,Package,Bemerkung\n\"C1\",\"680\"\"nF\",\"C_0805\",\"\"\n"
                                             "\"C2\",\"a\"\",\"\"b\",\"C_0805\",\"" + longRemark.toUtf8() + "\"\n"),
         {QStringLiteral("C2, Bemerkung: über 100 Zeichen, Platz für 100: ") + longRemark.left(100)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The owner is named after the file, and the checks after the loop find the owner of
        // quotes.csv by that name.
        ShowNew(QFileInfo(c.file).baseName());
        const QString text = Import(c.file);
        for (const QString& n : c.named) EXPECT_TRUE(text.contains(n)) << text.toStdString();
    }
    const qint64 quotes = w.Value(QStringLiteral("SELECT ID FROM projekt WHERE Bezeichnung='quotes'")).toLongLong();
    EXPECT_EQ(Col(quotes, "C1", "Wert").toString(), QStringLiteral("680\"nF"));
    EXPECT_EQ(Col(quotes, "C2", "Wert").toString(), QStringLiteral("a\",\"b"));
    EXPECT_EQ(Col(quotes, "C2", "Gehause").toString(), QStringLiteral("C_0805"));
    // A remark is cut at 100 characters without an ellipsis, unlike a package name, which gives up
    // its last place to one.
    EXPECT_EQ(Col(quotes, "C2", "Bemerkung").toString(), longRemark.left(100));
}

// KiCad's ASCII placement file and its bill of materials with "Reference" or
// "Refs": listed by the file dialog, refused with a reason, nothing written.
TEST_P(CadImport, KiCadFilesNotReadAreListedAndRefusedWithTheirReason)
{
    // The ASCII form of a shared board, laid out as KiCad writes it: comment
    // lines, blank-padded columns, "## End".
    QByteArray pos = "### Footprint positions - created on 2026-12-19 06:00:00 ###\n### Printed by KiCad version 6.0.11\n"
                     "## Unit = mm, Angle = deg.\n## Side : All\n# Ref     Val        Package                PosX       PosY       Rot  Side\n";
    // A negative width pads on the right and a positive one on the left, as text and number
    // columns need. Blanks separate the columns here, so a blank inside a value is replaced by an
    // underscore.
    for (const TCadPlacement& p : ParsePlacement(Fixture("ecc83-pp-pos.csv")))
        pos += QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(p.ref, -8)
                   .arg(QString(p.val).replace(QLatin1Char(' '), QLatin1Char('_')), -10)
                   .arg(p.package, -22)
                   .arg(p.x, 9, 'f', 4)
                   .arg(p.y, 10, 'f', 4)
                   .arg(p.rot, 8, 'f', 4)
                   .arg(p.top ? QStringLiteral("top") : QStringLiteral("bottom"))
                   .toUtf8();
    pos += "## End\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* why;
    };
    const Case cases[] = {
        {"ecc83-pp.pos", pos, "Positionsdatei von KiCad im ASCII-Format"},
        {"bom-refs.csv", "\"Refs\",\"Value\",\"Footprint\",\"Qty\",\"DNP\"\n\"R1,R2\",\"10k\",\"R_0603\",\"2\",\"\"\n",
         "Die Spalte „Refs“ einer Stückliste von KiCad"},
        {"bom-reference.csv", "Reference,Value,Datasheet,Footprint,Qty,DNP\n\"C1\",\"100n\",\"~\",\"C_0603\",\"1\",\"\"\n",
         "Die Spalte „Reference“ einer Stückliste von KiCad"},
    };
    Show(x.board);
    const QList<QVariantList> before = Positions(x.board);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Write(QLatin1String(c.name), c.bytes);
        // The dialogs are handled here and not by Import, which returns just the last text, while
        // this test also needs the filter the file dialog was opened with.
        TTestResponder r;
        r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Importieren"), file);
        r.ExpectMessage(QStringLiteral("Import CAD CSV"), mrOK);
        emit qobject_cast<QMenu*>(page->mnImportCAD->parent())->aboutToShow();
        page->mnImportCAD->trigger();
        QApplication::processEvents();
        r.Verify();
        ASSERT_EQ(r.Seen().size(), 2);
        // The dialog lists the file under its first filter.
        const QString first = QtFileFilter(r.Seen()[0].Filter).split(QStringLiteral(";;")).value(0);
        EXPECT_TRUE(first.contains(QStringLiteral("*.") + QFileInfo(file).suffix())) << first.toStdString();
        const QString text = r.Seen()[1].Text;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.why))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("nichts geändert"))) << text.toStdString();
        EXPECT_EQ(Positions(x.board), before);
    }
}

// The width the text of a line edit has without scrolling.
int TextRoom(QLineEdit* e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    // The frame width is set by hand because QLineEdit keeps the method that fills this option
    // protected. Without a frame it has to be 0, or the room would come out too small.
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    return r.width() - 4;  // the line edit's own margin of 2 on either side
}

// The placement edits of a project position show a real board's coordinates
// whole, sign included, at 1280x800 (devices have no placement edits).
TEST(CadImportPlacement, TheEditsShowTheWidestCoordinatesOfARealBoard)
{
    TWorkshop w;
    const TWorkshopCad x = AddWorkshopCad(w.DB(), ProjectTwin());
    TfrmMain* m = w.Main();
    TProjPage* page = ShowTwinPage(m, ProjectTwin());
    // The size is set before the tab is shown and measured, since the width of the edits follows
    // from the window.
    m->resize(1280, 800);
    SelectTwinNode(page, x.empty);
    page->pgSub->setCurrentWidget(page->posTab);
    QApplication::processEvents();
    const QString file = Fixture("StickHub-pos.csv");
    {
        TTestResponder r;
        r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Importieren"), file);
        r.ExpectMessage(QStringLiteral("Zeilen gelesen"), mrOK);
        emit qobject_cast<QMenu*>(page->mnImportCAD->parent())->aboutToShow();
        page->mnImportCAD->trigger();
        QApplication::processEvents();
    }
    // The widest text of each coordinate as KiCad wrote it (six decimals).
    QString widest[3];
    QString symbol;
    for (const TCadPlacement& p : ParsePlacement(file)) {
        const double v[3] = {p.x, p.y, p.rot};
        for (int i = 0; i < 3; ++i) {
            const QString t = QString::number(v[i], 'f', 6);
            // The widest text is taken to be the one with the most characters, sign included; of
            // equally long ones the first is kept.
            if (t.size() > widest[i].size()) widest[i] = t;
        }
        if (symbol.isEmpty() && p.x < 0) symbol = p.ref;
    }
    // Without a negative value as the widest one the test would not show that the sign has room.
    ASSERT_TRUE(widest[0].startsWith(QLatin1Char('-')));
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("Symbol"), symbol));
    QApplication::processEvents();
    // In the order of the coordinates above, x, y and rotation, because the same index picks the
    // edit and its widest text.
    const char* const names[3] = {"DBEdit51", "DBEdit52", "DBEdit81"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        auto* e = page->ownerTab->findChild<TDBEdit*>(QLatin1String(names[i]));
        ASSERT_NE(e, nullptr);
        // A hidden edit need not have been laid out, and its width would say nothing about what
        // the user sees.
        ASSERT_TRUE(e->isVisible());
        // What the field shows, and the widest text the board holds, typed in.
        EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), TextRoom(e)) << e->text().toStdString();
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, widest[i]);
        // The edit must take all characters as typed; a limit or a reformatting would shorten the
        // text and let the width check pass for the wrong reason.
        EXPECT_EQ(e->text(), widest[i]);
        EXPECT_LE(e->fontMetrics().horizontalAdvance(widest[i]), TextRoom(e)) << widest[i].toStdString() << " in " << e->width();
        // Takes the typed text back before the next edit gets the focus, so that moving on does
        // not hand it to the position.
        QTest::keyClick(e, Qt::Key_Escape);
    }
    page->Pos->q->Cancel();
}

// Each TEST_P above runs once for projects and once for devices. The parameters are the addresses
// of what the two functions return, so these objects have to live until the last test is done, and
// the names come from Typ because a pointer has no readable one.
INSTANTIATE_TEST_SUITE_P(Twins, CadImport, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return info.param->Typ == 1 ? std::string("Devices") : std::string("Projects"); });

}  // namespace
