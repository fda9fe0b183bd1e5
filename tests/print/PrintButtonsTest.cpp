// The print buttons of the real main window on the workshop: a left click
// writes the page's list as a table page under the page's title, a right click
// opens the print menu whose single-record and special prints fill the shipped
// templates; the grid menu's "Drucken" prints the grid's list.
#include "PrintTestUtil.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "common/Popup.h"
#include "db/GridCommandMenu.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "print/PrintPage.h"
#include "print/templates/PrintMenu.h"
#include "projects/ProjPage.h"
#include "projects/ProjectsPage.h"
#include "support/Workshop.h"
#include "support/WorkshopDocs.h"
#include "support/WorkshopHist.h"
#include "support/WorkshopProjects.h"
#include "support/LocaleGuard.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "platform/core/ProgramLocale.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QDate>
#include <QPushButton>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QScreen>
#include <QTest>
#include <QSet>
#include <QTimer>
#include <QFile>
#include <QRegularExpression>
#include <QAbstractTextDocumentLayout>
#include <QTextLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>

namespace {

// Drives the real main window over a filled workshop database. Printed files are not shown: the
// paths handed to OpenOutput gather in opened, and the tests then read those files. The data
// members are initialised in the order they are declared, and later rows use ids from earlier ones
// (h.kosten, h.device), so they must not be rearranged. The window is fetched only in SetUp, when
// all rows exist.
class PrintButtons : public ::testing::Test {
public:
    TWorkshop w;
    TWorkshopHistIds h = AddWorkshopHistory(w.DB(), w.Ids());
    TWorkshopDocIds d = AddWorkshopDocs(w.DB(), w.Ids().projNetzteil);
    qint64 wissen = WorkshopInsert(w.DB(), "wissen", {{"Bezeichnung", QStringLiteral("Lötstation <reinigen>")},
                                                      {"Beschreibung", QStringLiteral("Spitze verzinnen")}});
    // The cost offer's one position, so its offer has a row to print.
    qint64 kostPos = WorkshopInsert(w.DB(), "kostenpos", {{"Kosten_ID", h.kosten}, {"Projekt_ID", w.Ids().projNetzteil}, {"Nr", 1},
                                                          {"Bezeichnung", QStringLiteral("Platine aufbauen")}, {"Menge", 2.0},
                                                          {"VPreis", 12.5}, {"VPSum", 25.0}});
    qint64 devPos = WorkshopInsert(w.DB(), "projektpos", {{"Projekt_ID", h.device}, {"Symbol", QStringLiteral("F1")},
                                                          {"Wert", QStringLiteral("T1A")}, {"Menge", 1.0}});
    TfrmMain* m = nullptr;
    QString out = w.Dir() + QStringLiteral("/out");
    QStringList opened;

    // PrintContext() and AppContext() are shared by the whole program, so each test points them at
    // its own folder. Both temporary paths end in a slash.
    void SetUp() override
    {
        QDir().mkpath(out);
        m = w.Main();
        TPrintContext& p = PrintContext();
        p.TempDir = out + QLatin1Char('/');
        p.VorlageDir = QStringLiteral(VANTO_SOURCE_DIR "/resources/Vorlage/");
        // The hook captures this fixture, which is why TearDown has to take it out again before
        // the fixture is destroyed.
        p.OpenOutput = [this](const QString& path, bool) { opened << path; };
        AppContext().TempDir = out + QLatin1Char('/');
    }
    void TearDown() override { PrintContext().OpenOutput = nullptr; }

    // Brings a page into view with every tab around it, outermost first.
    void Show(const char* name)
    {
        // A tab widget keeps its pages in an inner stack, so the tab widget is the page's
        // grandparent and not its parent. Walking upwards finds the innermost tab first, and
        // prepending turns the chain round so that the outer tabs are switched before the inner
        // ones.
        QList<QPair<QTabWidget*, QWidget*>> chain;
        for (QWidget* page = m->Tab(QLatin1String(name)); page; page = page->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr);
                tabs && tabs->indexOf(page) >= 0)
                chain.prepend({tabs, page});
        // A failed ASSERT leaves only this helper, not the test that called it. The same holds for
        // the other helpers and for the lambdas below.
        ASSERT_FALSE(chain.isEmpty()) << name;
        for (const auto& [tabs, page] : chain) tabs->setCurrentWidget(page);
        QApplication::processEvents();
    }
    TProjPage* ShowProject()
    {
        TProjPage* page = ShowTwinPage(m, ProjectTwin());
        page->Goto(w.Ids().projNetzteil);
        QApplication::processEvents();
        return page;
    }
    QToolButton* Button(const char* name)
    {
        // A missing button is reported here but still returned as null, so callers check the
        // pointer again before they use it.
        auto* b = m->findChild<QToolButton*>(QLatin1String(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    // Right click on the button, then a left click on the menu item.
    void MenuPrint(QToolButton* b, const std::function<bool(QAction*)>& which)
    {
        // The menu is filled for the button that was clicked, so its items are looked up only
        // after it has become visible. Hidden items are skipped, and when several visible ones
        // match, the last is taken.
        QMenu* popHP = m->Print->PrintMenu(m)->popHP;
        QTest::mouseClick(b, Qt::RightButton);
        ASSERT_TRUE(WaitUntil([&] { return popHP->isVisible(); }, 2000)) << b->objectName().toStdString();
        QAction* item = nullptr;
        for (QAction* a : popHP->actions())
            if (a->isVisible() && which(a)) item = a;
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
        // The click goes to the menu at the item's place, as a user would do it, so a disabled or
        // misplaced item is not triggered behind the menu's back.
        QTest::mouseClick(popHP, Qt::LeftButton, {}, popHP->actionGeometry(item).center());
        // Closing the menu here lets the next call wait for a fresh opening; a menu still visible
        // would satisfy that wait at once.
        popHP->hide();
    }
    // A click on the project's node of the project tree, as a user picks it.
    void PickTreeNode(const char* tree, const QString& text)
    {
        auto* tv = m->findChild<QTreeWidget*>(QLatin1String(tree));
        ASSERT_NE(tv, nullptr) << tree;
        // The search descends through all levels and wants the exact text. The first match is used
        // if the name occurs more than once.
        const QList<QTreeWidgetItem*> found = tv->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        // The item's rectangle lies outside the viewport while it is scrolled away, and the click
        // would then miss it.
        tv->scrollToItem(found[0]);
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, tv->visualItemRect(found[0]).center());
        ASSERT_TRUE(WaitUntil([&] { return tv->currentItem() == found[0] && found[0]->isSelected(); }, 2000));
        QApplication::processEvents();
    }
    // Evaluates the expression on the file printed last. The result is text even for a count, so
    // callers compare with "0" or convert it. Without a printed file it is empty, which also
    // differs from "0", so the tests first assert that opened holds a file.
    QString Xpath(const QString& expr) { return opened.isEmpty() ? QString() : HtmlXPath(opened.last(), expr); }
    // Reads the record the dataset stands on at the time of the call, which is the one the print
    // has just used.
    qint64 CurrentID(const char* dataset) { return m->Query(QLatin1String(dataset))->FieldByName(QStringLiteral("ID"))->AsLargeInt(); }
};

// One button with the page that makes it reachable and what its print must carry. The file name
// follows from the title: each run of blanks, colons and slashes becomes one underscore, so
// "Bauteil / Kiste/Lager" gives Bauteil_Kiste_Lager.htm.
struct TPrintTableCase {
    const char* button;
    std::function<void(PrintButtons*)> show;
    const char* title;
    const char* file;
    const char* cell;  // a value one of the printed rows shows
};

// Each case shows its page as a user would get there.
auto ShowPageOf(const char* name)
{
    // The lambda keeps the bare pointer, so the name has to be a string literal or something else
    // that outlives the case table.
    return [name](PrintButtons* t) { t->Show(name); };
}

TEST_F(PrintButtons, EveryPagesButtonPrintsItsListUnderItsOwnTitle)
{
    const qint64 part = w.Ids().part1N4148, variant = w.Ids().var1N4148SOD80;
    // The variant SOD-80 has the stock and the supplier rows.
    auto onPart = [part, variant](const char* sub) {
        return [part, variant, sub](PrintButtons* t) {
            t->Show("tabBBauteil");
            ASSERT_TRUE(t->m->Query(QStringLiteral("qBauteil"))->Locate(QStringLiteral("ID"), part));
            t->Show("tabBGehause");
            ASSERT_TRUE(t->m->Query(QStringLiteral("qBVari"))->Locate(QStringLiteral("ID"), variant));
            t->Show(sub);
        };
    };
    auto onProject = [](const char* sub) {
        return [sub](PrintButtons* t) {
            t->ShowProject();
            if (sub) t->Show(sub);
        };
    };
    // The project picked in the tree names the overview's print; the root "*" adds nothing.
    auto onProjectNode = [](const char* node) {
        return [node](PrintButtons* t) {
            t->ShowProject();
            t->Show("tabPUebers");
            t->PickTreeNode("tvProjekt", QString::fromUtf8(node));
        };
    };
    const TPrintTableCase cases[] = {
        {"spBPrint", ShowPageOf("tabBBauteil"), "Bauteil", "Bauteil.htm", "1N4148"},
        // The sub page "Gehäuse/Variante" loses its "/" in the title.
        {"spBPrint1", onPart("tabBGehause"), "Bauteil / GehäuseVariante", "Bauteil_GehäuseVariante.htm", "1N4148 SOD-80"},
        // The stock rows under a title of their own, not over the part list's page.
        {"spBKPrint", onPart("tabBKiste"), "Bauteil / Kiste/Lager", "Bauteil_Kiste_Lager.htm", "Kiste A2"},
        {"spBPrint2", onPart("tabBLief"), "Bauteil / Lieferanten", "Bauteil_Lieferanten.htm", "1N 4148"},
        {"spPPrint", onProjectNode("*"), "Projekte", "Projekte.htm", "Lichtorgel"},
        {"spPPrint", onProjectNode("Netzteil 5V"), "Projekte: Netzteil 5V", "Projekte_Netzteil_5V.htm", "Netzteil 5V"},
        {"spPPrint1", onProject("tabPPos"), "Projekte: Netzteil 5V / Positionen", "Projekte_Netzteil_5V_Positionen.htm",
         "1N4148 SOD-80"},
        {"spOPrint", ShowPageOf("tabBestell"), "Bestellung", "Bestellung.htm", "BC547B"},
        {"spHPrint1", onProject("tabPHistorie"), "Projekte / Historie Netzteil 5V", "Projekte_Historie_Netzteil_5V.htm",
         "Gehäuse gebohrt"},
        {"spPPDPrint", onProject("tabPPDoku"), "Projekte / Dokumentation", "Projekte_Dokumentation.htm", "Gehäusezeichnung"},
        {"spPDPrint", ShowPageOf("tabPDoku"), "Dokumentation", "Dokumentation.htm", "Bohrplan"},
        {"spPGPrint", ShowPageOf("tabPGUebers"), "Geräte", "Geräte.htm", "Labornetzgerät"},
        {"spPEPrint", ShowPageOf("tabPEUebers"), "Einzelgeräte", "Einzelgeräte.htm", "LN-0001"},
        {"spHPrint", ShowPageOf("tabExtraHistorie"), "Extras / Historie", "Extras_Historie.htm", "Werkstattnotiz"},
        {"spWPrint", ShowPageOf("tabExtraWissen"), "Extras / Wissen", "Extras_Wissen.htm", "Lötstation <reinigen>"},
    };
    // Remembers every printed path, because two lists with the same file name would overwrite each
    // other in the shared folder.
    QStringList files;
    for (const TPrintTableCase& c : cases) {
        SCOPED_TRACE(c.button);
        opened.clear();
        c.show(this);
        QToolButton* b = Button(c.button);
        ASSERT_NE(b, nullptr);
        // Visibility is asked relative to the main window, so the check turns on the pages around
        // the button and not on whether the window itself is on the screen.
        ASSERT_TRUE(b->isVisibleTo(m) && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(QFileInfo(opened[0]).fileName(), QString::fromUtf8(c.file));
        EXPECT_EQ(Xpath(QStringLiteral("string(//title)")), QString::fromUtf8(c.title));
        // The search text stands between double quotes in the expression, so a cell value in the
        // table must not contain one. XPath sees the parsed page: "Lötstation <reinigen>" is found
        // only if the page wrote the angle brackets as entities.
        EXPECT_NE(Xpath(QStringLiteral("count(//tr/td[contains(., \"%1\")])").arg(QString::fromUtf8(c.cell))), QStringLiteral("0"));
        EXPECT_FALSE(files.contains(opened[0])) << "a second list printed into " << opened[0].toStdString();
        files << opened[0];
    }
}

// The positions list is wider than a page upright: laid out by Qt's own HTML
// layout on the width of a landscape page, a price, a quantity or a
// coordinate stays on one line, and a caption breaks between its words only.
TEST_F(PrintButtons, AWideListNeverBreaksANumberOrAWord)
{
    // Six rows with long texts and long decimals make the table wider than the page, so the layout
    // is under pressure to wrap.
    for (int i = 0; i < 6; ++i)
        WorkshopInsert(w.DB(), "projektpos", {{"Projekt_ID", w.Ids().projNetzteil}, {"Symbol", QStringLiteral("R%1").arg(i + 1)},
                                               {"Wert", QStringLiteral("Widerstand Metallschicht 0,6W")}, {"Menge", 0.25},
                                               {"EPreis", 0.03}, {"GPreis", 0.0075}, {"PosX", -37.445404}, {"PosY", 112.5}});
    ShowProject();
    Show("tabPPos");
    QToolButton* b = Button("spPPrint1");
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    // More than ten columns are required, since a narrow table would pass without any pressure on
    // the line breaks.
    ASSERT_GT(Xpath(QStringLiteral("count(//thead/tr/th)")).toInt(), 10);
    QSet<QString> captions;
    for (int i = 1; i <= Xpath(QStringLiteral("count(//thead/tr/th)")).toInt(); ++i)
        captions << Xpath(QStringLiteral("normalize-space(//thead/tr/th[%1])").arg(i));
    QFile f(opened[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.readAll()));
    // Eight millimetres go off each side, and the rest is converted to 96 dots per inch: 281 mm
    // become about 1062 units and 194 mm about 733.
    doc.setPageSize(QSizeF((297 - 16) / 25.4 * 96, (210 - 16) / 25.4 * 96));  // A4 landscape less the margins
    // Asking for the size forces the layout of the whole document. The line counts below are
    // meaningful only after that.
    doc.documentLayout()->documentSize();
    // Matches a cell that is nothing but a number, such as "-37,445404" or "112,5". Symbols like
    // R1 and texts with a unit fall through to the caption check.
    static const QRegularExpression number(QStringLiteral("^-?[\\d.,]*\\d$"));
    int numbers = 0;
    QStringList broken;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text().trimmed();
        QTextLayout* layout = block.layout();
        if (!layout || text.isEmpty()) continue;
        if (number.match(text).hasMatch()) {
            ++numbers;
            if (layout->lineCount() > 1) broken << text;
            continue;
        }
        // A caption line that starts inside a word: the line before it broke the word.
        // (Text cells follow the page's own rule, word-break: normal, which Qt's layout does not know.)
        if (!captions.contains(text)) continue;
        for (int l = 1; l < layout->lineCount(); ++l) {
            // textStart counts in the block's own text, so the character before it is taken from
            // block.text() and not from the trimmed copy. A line may start after a blank or a
            // hyphen; any other character before it means that a word was split.
            const int at = layout->lineAt(l).textStart();
            if (at > 0 && !block.text().at(at - 1).isSpace() && block.text().at(at - 1) != QLatin1Char('-')) broken << text;
        }
    }
    // The six inserted rows carry five numbers each, 30 in all. The lower bound shows that the
    // loop really met number cells and did not pass on an empty page.
    EXPECT_GT(numbers, 20);
    EXPECT_TRUE(broken.isEmpty()) << broken.join(QStringLiteral(" | ")).toStdString();
}

// The widest lists printed as a user prints them: the page in a real browser
// (chromium, headless, to PDF) on A4 landscape. Every heading and every value
// reaches the paper whole: none is cut off at the right edge, no number loses
// its decimals. Totals read in their column's form, quantities summed exactly.
TEST_F(PrintButtons, EveryColumnOfAWideListReachesThePaper)
{
    const qint64 project = w.Ids().projNetzteil;
    // The existing positions get price 0 and quantity 1, so the totals checked at the end depend
    // only on the rows inserted here.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE projektpos SET GPreis=0, Menge=1 WHERE Projekt_ID=?"), {project});
    for (int i = 0; i < 6; ++i)
        WorkshopInsert(w.DB(), "projektpos", {{"Projekt_ID", project}, {"Symbol", QStringLiteral("R%1").arg(i + 1)},
                                               {"Wert", QStringLiteral("Widerstand Metallschicht 0,6W")}, {"Menge", 0.25},
                                               {"EPreis", 0.03}, {"GPreis", i == 0 ? 2350.03087 : 0.5}, {"PosX", -37.445404},
                                               {"PosY", 112.5}});
    const double menge = w.Value(QStringLiteral("SELECT SUM(Menge) FROM projektpos WHERE Projekt_ID=?"), {project}).toDouble();
    // Six quarters add 1.5 to whole quantities, so the sum keeps a fraction and a total rounded to
    // whole pieces would be noticed.
    ASSERT_NE(menge, std::round(menge));  // the exact sum is no whole number
    const qint64 part = w.Ids().part1N4148, variant = w.Ids().var1N4148SOD80;
    struct TWideList {
        const char* button;
        std::function<void(PrintButtons*)> show;
    };
    // The positions have to stay first, because the totals check after the loop shows them again
    // through lists[0].
    const TWideList lists[] = {
        {"spPPrint1",
         [](PrintButtons* t) {
             t->ShowProject();
             t->Show("tabPPos");
         }},
        {"spHPrint", ShowPageOf("tabExtraHistorie")},
        {"spBPrint1",
         [part, variant](PrintButtons* t) {
             t->Show("tabBBauteil");
             ASSERT_TRUE(t->m->Query(QStringLiteral("qBauteil"))->Locate(QStringLiteral("ID"), part));
             t->Show("tabBGehause");
             ASSERT_TRUE(t->m->Query(QStringLiteral("qBVari"))->Locate(QStringLiteral("ID"), variant));
         }},
    };
    for (const TWideList& l : lists) {
        SCOPED_TRACE(l.button);
        opened.clear();
        l.show(this);
        QToolButton* b = Button(l.button);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(opened.size(), 1);
        const int columns = Xpath(QStringLiteral("count(//thead/tr/th)")).toInt();
        EXPECT_GT(columns, 10);
        const QStringList cells = HtmlListCells(opened[0]);
        // More than twice as many cells as columns means that there are rows below the headings,
        // so the comparison with the paper covers values too.
        ASSERT_GT(cells.size(), 2 * columns);
        QString size;
        const QString paper = ChromiumPaperText(opened[0], &size);
        // A4 landscape: 842 x 595 points.
        static const QRegularExpression a4(QStringLiteral("^84[12][.\\d]* x 59[45][.\\d]* pts"));
        EXPECT_TRUE(a4.match(size).hasMatch()) << size.toStdString();
        // The words of the table's cells are looked up in the text taken from the printed PDF, so
        // anything cut off at the edge is listed by name.
        const QStringList missing = WordsMissingOnPaper(cells, paper);
        EXPECT_TRUE(missing.isEmpty()) << columns << " columns; not on paper: " << missing.join(QStringLiteral(" | ")).toStdString()
                                       << "\npaper:\n" << paper.toStdString();
    }

    // The positions' totals: the price in the rows' form, the quantity's exact sum.
    opened.clear();
    lists[0].show(this);
    QTest::mouseClick(Button("spPPrint1"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    // Returns the column's place counted from 1, as XPath does, which leaves 0 free to mean that
    // the caption was not found.
    auto column = [this](const char* caption) {
        for (int i = 1; i <= Xpath(QStringLiteral("count(//thead/tr/th)")).toInt(); ++i)
            if (Xpath(QStringLiteral("normalize-space(//thead/tr/th[%1])").arg(i)) == QLatin1String(caption)) return i;
        return 0;
    };
    const int gpreis = column("GPreis"), mengeColumn = column("Menge");
    ASSERT_GT(gpreis, 0);
    ASSERT_GT(mengeColumn, 0);
    // The totals row spans its gaps: its cells are found by their place.
    auto total = [this](int col) {
        int at = 0;
        for (int i = 1; i <= Xpath(QStringLiteral("count(//table[2]/tr[last()]/td)")).toInt(); ++i) {
            const int span = std::max(1, Xpath(QStringLiteral("string(//table[2]/tr[last()]/td[%1]/@colspan)").arg(i)).toInt());
            at += span;
            if (at >= col) return Xpath(QStringLiteral("normalize-space(//table[2]/tr[last()]/td[%1])").arg(i));
        }
        return QString();
    };
    // The row is found by its thousands group, and then the whole cell is compared, so all five
    // decimals have to be there.
    EXPECT_EQ(Xpath(QStringLiteral("normalize-space(//table[2]/tr[td[%1][contains(., '2.350')]]/td[%1])").arg(gpreis)),
              QStringLiteral("2.350,03087"));
    // 2350.03087 and five times 0.5 make 2352.53087, and the total keeps the decimals of the
    // longest price.
    EXPECT_EQ(total(gpreis), QStringLiteral("2.352,53087"));
    EXPECT_EQ(total(mengeColumn), ProgramNumber(menge, 0, 4));
}

// Every table print ends in the browser. When it is missing, cannot start or
// gives up at once, "Drucken" says so and names the written page and its
// folder; a browser that starts says nothing.
TEST_F(PrintButtons, APrintWhoseBrowserDoesNotStartSaysWhereThePageLies)
{
    // Without the hook the print goes on to open the page in the browser named by the environment.
    PrintContext().OpenOutput = nullptr;
    const QByteArray before = qgetenv("BROWSER");
    // Puts the variable back when the test ends, including when an ASSERT leaves it early.
    struct TBack {
        QByteArray v;
        ~TBack() { qputenv("BROWSER", v); }
    } back{before};
    Show("tabBBauteil");
    QToolButton* b = Button("spBPrint");
    ASSERT_NE(b, nullptr);
    const QString page = out + QStringLiteral("/Bauteil.htm");
    // The first entry cannot be started, the next two start and end at once with an error code,
    // and the last ends at once with code 0. So it is the exit code that marks a failure and not
    // the short life of the process.
    const struct {
        const char* browser;
        bool fails;
    } cases[] = {{"/nonexistent/browser", true}, {"false", true}, {"sh -c 'exit 3' sh %s", true}, {"true", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.browser);
        qputenv("BROWSER", c.browser);
        // The page of the previous pass is removed, so that finding it below proves that this
        // click wrote it, whether or not the browser starts.
        QFile::remove(page);
        TTestResponder r;
        if (c.fails) r.ExpectMessage(QStringLiteral("Bauteil.htm"), mrOK);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(QFileInfo::exists(page));
        if (c.fails) {
            // The message does not have to be there when the click returns, so the test waits
            // until the responder has met it.
            ASSERT_TRUE(WaitUntil([&] { return r.Pending() == 0; }, 10000));
            ASSERT_EQ(r.Seen().size(), 1);
            const QString text = r.Seen()[0].Text;
            EXPECT_TRUE(text.contains(QStringLiteral("Browser"))) << text.toStdString();
            // The folder is expected in the form the system shows paths, with its own separators.
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(out))) << text.toStdString();
            EXPECT_EQ(r.Seen()[0].Type, mtWarning);
        } else {
            QTest::qWait(500);  // the browser's start is over by then
        }
        r.Verify();
    }
}

TEST_F(PrintButtons, SearchResultAndGridMenuPrintTheirList)
{
    // The grid menu's "Drucken" on the boxes page prints the boxes.
    Show("tabKiste");
    auto* grid = m->findChild<TDBGrid*>(QStringLiteral("grdKiste"));
    ASSERT_NE(grid, nullptr);
    // Pending events are worked off first, so that the grid is laid out and the cell's rectangle
    // is real when the click is aimed at it.
    QApplication::processEvents();
    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cell.center());
    QMenu* popPrint = m->GridMenu()->popPrint;
    ASSERT_TRUE(WaitUntil([&] { return popPrint->isVisible(); }, 2000));
    QAction* print = m->GridMenu()->mnPopPrint;
    ASSERT_TRUE(print->isEnabled());
    QTest::mouseClick(popPrint, Qt::LeftButton, {}, popPrint->actionGeometry(print).center());
    ASSERT_EQ(opened.size(), 1);
    // The file is named after the grid's own list, although the print came from the menu that
    // serves the grids and not from a page's button.
    EXPECT_EQ(QFileInfo(opened[0]).fileName(), QStringLiteral("Kiste.htm"));
    EXPECT_NE(Xpath(QStringLiteral("count(//tr/td[contains(., \"Regal A\")])")), QStringLiteral("0"));
}

// The print menu of a record page: its single-record print and its special prints.
struct TPrintMenuCase {
    const char* button;
    std::function<void(PrintButtons*)> show;
    const char* dataset;
    const char* item;    // empty: "Drucke aktueller Datensatz"
    const char* prefix;  // the output's name begins so
    const char* text;    // the filled output holds it
};

TEST_F(PrintButtons, RightClickPrintsTheRecordThroughItsTemplates)
{
    auto project = [](const char* sub) {
        return [sub](PrintButtons* t) {
            t->ShowProject();
            t->Show(sub);
        };
    };
    // The texts are compared with the raw file, so the first case expects the entities "&ouml;"
    // and "&lt;" where a check through XPath would see the plain characters.
    const TPrintMenuCase cases[] = {
        {"spWPrint", ShowPageOf("tabExtraWissen"), "qWissen", "", "Wissen_1_", "L&ouml;tstation &lt;reinigen&gt;"},
        {"spHPrint", ShowPageOf("tabExtraHistorie"), "qHist", "", "Hist_1_", "<h1>Historie</h1>"},
        {"spHPrint", ShowPageOf("tabExtraHistorie"), "qHist", "Bericht", "Hist_Bericht", "Bericht"},
        {"spPPrint", project("tabPUebers"), "qProjekt", "", "Projekt_1_", "Netzteil 5V"},
        {"spPPrint", project("tabPUebers"), "qProjekt", "Positionen", "Projekt_Positionen", "D1-D3"},
        {"spPKPrint", project("tabPKost"), "qPKost", "", "Kosten_1_", "KV Netzteil"},
        {"spPKPrint", project("tabPKost"), "qPKost", "Angebot", "Kosten_Angebot", "Platine aufbauen"},
        {"spPDPrint", ShowPageOf("tabPDoku"), "qDoku", "", "Doku_1_", "Doku"},
        {"spOPrint", ShowPageOf("tabBestell"), "qBestell", "", "Bestellen_1_", "<h1>Bestellung</h1>"},
    };
    for (const TPrintMenuCase& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.item);
        opened.clear();
        c.show(this);
        QToolButton* b = Button(c.button);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisibleTo(m) && b->isEnabled());
        const QString item = QString::fromUtf8(c.item);
        // The single-record item is recognised by its object name, and the special prints by the
        // text the user reads.
        MenuPrint(b, [&](QAction* a) { return item.isEmpty() ? a->objectName() == QLatin1String("mnHPrintEinzel") : a->text() == item; });
        ASSERT_EQ(opened.size(), 1);
        const QString name = QFileInfo(opened[0]).fileName();
        EXPECT_TRUE(name.startsWith(QLatin1String(c.prefix))) << name.toStdString();
        if (item.isEmpty()) {
            // The single-record file ends in the id of the current record: with id 7 the knowledge
            // page would give Wissen_1_7.htm. The special prints are checked by their prefix only.
            EXPECT_EQ(name, QLatin1String(c.prefix) + QString::number(CurrentID(c.dataset)) + QStringLiteral(".htm"));
        }
        const QString text = QString::fromUtf8(ReadTestFile(opened[0]));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.text))) << name.toStdString();
        // A template field that no data replaced would stay in the output as a placeholder, so the
        // list of those left has to be empty.
        EXPECT_EQ(LeftPlaceholders(text), QStringList()) << name.toStdString();
    }
}

// The purchase order reads German on every machine: "2,10", never "2.10";
// its sum reads as its rows do, to the last decimal the rows show.
TEST_F(PrintButtons, ThePurchaseOrderPrintsGermanNumbersAndDatesUnderEveryLocale)
{
    // The row total is set apart from quantity times price: 1000 times 2.1 would be 2100, but
    // 2100.125 is stored. Its third decimal shows whether the row and the sum are printed in full
    // or rounded to cents.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bestellen SET Menge=1000, UseLief12=1, Lief1_EPreis=2.1, Lief1_GPreis=2100.125,"
                                        " Lief1_MengeVPE=1000 WHERE ID=?"),
                         {w.Ids().order1N4148});
    w.DB().ExecuteDirect(QStringLiteral("UPDATE adr SET KundNr='K-4711' WHERE ID=?"), {w.Ids().adrReichelt});
    Show("tabBestell");
    QToolButton* b = Button("spOPrint");
    ASSERT_NE(b, nullptr);
    // Both locales write a decimal point, so a number formatted by the locale would read 2.10 and
    // fail the comparison.
    for (const char* locale : {"C", "en_US"}) {
        SCOPED_TRACE(locale);
        LocaleGuard guard{QString::fromLatin1(locale)};
        opened.clear();
        TTestResponder r;
        // The dialog's steps are registered before the menu is clicked, because the dialog runs
        // inside that click and ends only when OK is pressed.
        r.ExpectModalRun(QStringLiteral("frmBestellDruck"), [&](QWidget* d) {
            // The dialog stands below the button and wholly on the screen.
            const QRect screen = b->screen()->availableGeometry();
            EXPECT_TRUE(screen.contains(d->geometry())) << d->geometry().x() << "," << d->geometry().y() << " " << d->width() << "x" << d->height();
            EXPECT_TRUE(screen.contains(d->frameGeometry()));
            auto* lief = d->findChild<QComboBox*>(QStringLiteral("cboLief"));
            ASSERT_NE(lief, nullptr);
            lief->setFocus();
            const int at = lief->findText(QStringLiteral("Reichelt Elektronik"));
            // The loop below depends on this check. For a missing entry the target would be -1,
            // which the Up key cannot reach, and the loop could run on for ever.
            ASSERT_GE(at, 0);
            while (lief->currentIndex() != at) QTest::keyClick(lief, lief->currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
            auto* ok = d->findChild<QPushButton*>(QStringLiteral("btnOK"));
            ASSERT_TRUE(ok && ok->isEnabled());
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        MenuPrint(b, [](QAction* a) { return a->text() == QLatin1String("Bestellung"); });
        r.Verify();
        ASSERT_EQ(opened.size(), 1);
        // Picks the row by the article in its third cell. The cells after it are quantity, unit
        // price and row total; the quantity has no decimals, and the price is filled up to two.
        const QString row = QStringLiteral("//tbody/tr[td[3][contains(., '1N4148 SOD-80')]]");
        EXPECT_EQ(Xpath(QStringLiteral("string(") + row + QStringLiteral("/td[4])")), QStringLiteral("1000"));
        EXPECT_EQ(Xpath(QStringLiteral("string(") + row + QStringLiteral("/td[5])")), QStringLiteral("2,10"));
        EXPECT_EQ(Xpath(QStringLiteral("string(") + row + QStringLiteral("/td[6])")), QStringLiteral("2100,125"));
        EXPECT_EQ(Xpath(QStringLiteral("string(//tr[@class='summe']/td[2])")), QStringLiteral("2100,125"));
        // The supplier's customer number, as the shipped template names it.
        EXPECT_EQ(Xpath(QStringLiteral("string(//p[starts-with(., 'Kundennummer')])")), QStringLiteral("Kundennummer: K-4711"));
        EXPECT_TRUE(Xpath(QStringLiteral("string(//div[@class='klein'])"))
                        .contains(QStringLiteral("Datum: ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    }
}

// The positions' export menu: the bill of materials, the stock list and the
// shipped placement template, each through its own menu entry.
TEST_F(PrintButtons, PositionsMenuFillsTheShippedTemplates)
{
    ShowProject();
    Show("tabPPos");
    auto* menu = m->findChild<QMenu*>(QStringLiteral("popPPExp"));
    ASSERT_NE(menu, nullptr);
    // popup() returns at once, unlike exec(), so the test can go on and click in the open menu.
    auto open = [&] {
        menu->popup(QPoint(10, 10));
        return WaitUntil([&] { return menu->isVisible(); }, 2000);
    };
    for (const char* entry : {"mnPPExpBOM", "mnPPExpMaterial"}) {
        SCOPED_TRACE(entry);
        // Each entry has to open exactly one output of its own.
        opened.clear();
        ASSERT_TRUE(open());
        QAction* a = menu->findChild<QAction*>(QLatin1String(entry));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        menu->hide();
        ASSERT_EQ(opened.size(), 1);
        const QString text = QString::fromUtf8(ReadTestFile(opened[0]));
        EXPECT_EQ(LeftPlaceholders(text), QStringList());
        EXPECT_TRUE(text.contains(QStringLiteral("1N4148 SOD-80"))) << text.toStdString();
    }
    ASSERT_TRUE(open());
    auto* templates = m->findChild<QMenu*>(QStringLiteral("mnExpVorlage1"));
    ASSERT_NE(templates, nullptr);
    ASSERT_TRUE(templates->menuAction()->isEnabled());
    QAction* placement = nullptr;
    for (QAction* a : templates->actions())
        if (a->text() == QStringLiteral("Bestückung")) placement = a;
    ASSERT_NE(placement, nullptr);
    // The submenu's action is triggered directly. Its file is read from the output folder by the
    // project's name, not through opened.
    placement->trigger();
    menu->hide();
    const QString csv = QString::fromUtf8(ReadTestFile(out + QStringLiteral("/Netzteil 5V.csv")));
    EXPECT_TRUE(csv.startsWith(QStringLiteral("Designator;Wert;Gehäuse;X;Y;Drehung;Seite;Artikel\n"))) << csv.toStdString();
    EXPECT_EQ(csv.count(QLatin1Char('\n')), 2) << csv.toStdString();  // the title and the one position
}

// "Export CSV-Format" and "Export XML-Format" of the project and device
// menus write the menu's list into the chosen file.
struct TListExportCase {
    bool device;
    const char* sub;  // the sub page of the positions, nullptr: the list
    const char* button;
    const char* csv;
    const char* xml;
    const char* column;
    const char* value;
};

TEST_F(PrintButtons, ProjectAndDeviceMenusExportTheirListAsCsvAndXml)
{
    const TListExportCase cases[] = {
        {false, nullptr, "spPExp", "mnExpCSV2", "mnExpXML2", "Bezeichnung", "Netzteil 5V"},
        {false, "tabPPos", "spPPExp", "mnExpCSV1", "mnExpXML1", "Symbol", "D1-D3"},
        {true, nullptr, "spPGExp", "mnPGExpCSV", "mnPGExpXML", "Bezeichnung", "Labornetzgerät"},
        {true, "tabPGPos", "spPGPExp", "mnExpCSV3", "mnExpXML3", "Symbol", "F1"},
    };
    for (const TListExportCase& c : cases) {
        SCOPED_TRACE(c.button);
        TProjPage* page = ShowTwinPage(m, c.device ? DeviceTwin() : ProjectTwin());
        // The twin page is shown first and then moved to its own record, since projects and
        // devices have different ids.
        page->Goto(c.device ? h.device : w.Ids().projNetzteil);
        QApplication::processEvents();
        if (c.sub) Show(c.sub);
        QToolButton* b = Button(c.button);
        ASSERT_NE(b, nullptr);
        auto* menu = b->menu();
        ASSERT_NE(menu, nullptr);
        for (const char* item : {c.csv, c.xml}) {
            SCOPED_TRACE(item);
            // This compares pointers, not texts. It works because item is a copy of one of the two
            // pointers in the list.
            const bool csv = item == c.csv;
            const QString file = out + QLatin1Char('/') + QLatin1String(item) + (csv ? QStringLiteral(".csv") : QStringLiteral(".xml"));
            TTestResponder r;
            r.ExpectFile(TDialogKind::SaveFile, QStringLiteral("Exportieren"), file);
            // The click on the button does not return while the menu is open, so the choice of the
            // item has to be queued beforehand. The timer fires inside the menu's event loop, and
            // the references it captures are still valid then.
            QTimer::singleShot(0, [&] {
                ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000));
                QAction* a = menu->findChild<QAction*>(QLatin1String(item));
                ASSERT_NE(a, nullptr);
                ASSERT_TRUE(a->isEnabled());
                ASSERT_EQ(a->text(), csv ? QStringLiteral("Export CSV-Format") : QStringLiteral("Export XML-Format"));
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            });
            QTest::mouseClick(b, Qt::LeftButton);  // the menu runs until the item is clicked
            if (menu->isVisible()) menu->hide();
            r.Verify();
            ASSERT_TRUE(QFileInfo::exists(file));
            if (csv) {
                // Three bytes are cut off in front of the header, the length of a UTF-8 byte order
                // mark, so the first caption begins with its quote.
                const QStringList lines = QString::fromUtf8(ReadTestFile(file).mid(3)).split(QLatin1Char('\n'));
                // The column is found by its quoted caption, so the check does not depend on the
                // order of the columns. Splitting at each semicolon works as long as no cell up to
                // that column contains one.
                const int col = lines[0].split(QLatin1Char(';')).indexOf(QLatin1Char('"') + QLatin1String(c.column) + QLatin1Char('"'));
                ASSERT_GE(col, 0) << lines[0].toStdString();
                QStringList values;
                for (const QString& l : lines.mid(1))
                    if (!l.isEmpty()) values << l.split(QLatin1Char(';')).value(col);
                EXPECT_TRUE(values.contains(QLatin1Char('"') + QString::fromUtf8(c.value) + QLatin1Char('"'))) << values.join(' ').toStdString();
            } else {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                // The first element met is the root. After that, each Data element is one row,
                // with its columns as attributes.
                QXmlStreamReader x(&f);
                QStringList values;
                QString root;
                while (!x.atEnd())
                    if (x.readNext() == QXmlStreamReader::StartElement) {
                        if (root.isEmpty()) root = x.name().toString();
                        else if (x.name() == QLatin1String("Data")) values << x.attributes().value(QLatin1String(c.column)).toString();
                    }
                // The loop also ends when the reader hits an error, so this check tells a complete
                // document from a broken one.
                EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
                EXPECT_EQ(root, QStringLiteral("Projekt_-_F3"));
                EXPECT_TRUE(values.contains(QString::fromUtf8(c.value))) << values.join(' ').toStdString();
            }
        }
    }
}

// Ctrl+E on the orders page opens the page's export menu.
TEST_F(PrintButtons, CtrlEOnTheOrdersPageOpensItsExportMenu)
{
    Show("tabBestell");
    QString shown;
    // The key press does not return while the menu is open, so a timer queued beforehand notes the
    // menu's name and closes it. Without a popup the name stays empty, and the last check fails.
    QTimer::singleShot(300, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shown = popup->objectName();
            popup->close();
        }
    });
    // E is the fifth letter, and Ctrl with a letter types that letter's number. A result of true
    // means that the window has used the key.
    EXPECT_TRUE(m->FormUTF8KeyPress(QChar(5)));  // the character Ctrl+E types
    EXPECT_EQ(shown, QStringLiteral("popOExp"));
}

}  // namespace

namespace {

// The single-device list prints its columns under the captions its grid shows.
TEST_F(PrintButtons, TheSingleDeviceListPrintsTheGridsCaptions)
{
    Show("tabPEUebers");
    auto* grid = m->findChild<TDBGrid*>(QStringLiteral("grdPGEinzel"));
    ASSERT_NE(grid, nullptr);
    // Hidden columns are left out, so the printed headings have to match the visible ones in
    // number, in order and in wording.
    QStringList shown;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c)) shown << grid->model()->headerData(c, Qt::Horizontal).toString();
    QTest::mouseClick(Button("spPEPrint"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    QStringList printed;
    for (int i = 1; i <= Xpath(QStringLiteral("count(//thead/tr/th)")).toInt(); ++i)
        printed << Xpath(QStringLiteral("normalize-space(//thead/tr/th[%1])").arg(i));
    EXPECT_EQ(printed, shown);
    // These two checks hold even if grid and print agreed on the wrong text: the caption has to
    // appear, and the field's name must not.
    EXPECT_TRUE(printed.contains(QStringLiteral("Lieferung")));
    EXPECT_FALSE(printed.contains(QStringLiteral("DLief")));
}

}  // namespace
