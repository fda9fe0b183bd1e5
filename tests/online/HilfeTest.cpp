// The help window on small archives built here, and once on the embedded one.
#include "online/fHilfe.h"

#include "common/HelpContext.h"
#include "common/ZipResource.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

using TEntries = QList<QPair<QString, QByteArray>>;

// Builds the archive in memory, with the entries in the given order. Each entry is closed before
// the next one opens, and zip.close() writes the central directory, so bytes is a readable archive
// only after that call.
QByteArray MakeZip(const TEntries& entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto& [name, data] : entries) {
        QuaZipFile f(&zip);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        f.write(data);
        f.close();
    }
    zip.close();
    return bytes;
}

QByteArray Page(const QString& title, const QString& body)
{
    // Both texts go into one arg() call, which fills the markers in a single pass. A %1 inside the
    // title or body would therefore stay as text.
    return QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>").arg(title, body).toUtf8();
}

// Root pages, a tutorial folder (backslash alias), a download and a page
// only the contents file names.
QByteArray SampleArchive()
{
    // Two links at the top lead to this same page, one of them to the anchor at its end. The 120
    // paragraphs between make the page taller than the window, so a jump to the anchor has to
    // scroll.
    QString lang = QStringLiteral("<p><a href=\"Lang.htm\">Diese Seite</a> <a href=\"Lang.htm#ende\">Zum Ende</a></p>");
    for (int i = 0; i < 120; ++i) lang += QStringLiteral("<p>Absatz %1 über Bauteile im Lager.</p>").arg(i);
    lang += QStringLiteral("<p><a name=\"ende\"></a>Ende der Seite</p>");
    // A real PNG is encoded here, so the picture that exists in the tutorial folder can be decoded
    // and differs from weg.png, which has no entry.
    const QByteArray png = [] {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        QImage(4, 4, QImage::Format_RGB32).save(&buf, "PNG");
        return b;
    }();
    // Index.h gives the numbers and Alias.h the pages, joined by the IDH names: IDH_Tut is 5 and
    // leads to Tutorial\Schritt.htm. IDH_Ohne has no alias and Kaputt no number, and neither may
    // yield a page. The contents file nests its lists, so Erster Schritt lies below the start
    // page.
    return MakeZip({
        {"Index.h", "#define IDH_Start 1\r\n#define IDH_Tut 5\r\n#define IDH_Lang 7\r\n#define IDH_Ohne 0\r\n#define Kaputt\r\n"},
        {"Alias.h", "IDH_Start=Start.htm\r\nIDH_Tut=Tutorial\\Schritt.htm\r\nIDH_Lang=Lang.htm\r\n"},
        {"Inhalt.hhc",
         "<HTML><BODY>\r\n<UL>\r\n<LI> <OBJECT type=\"text/sitemap\">\r\n"
         "<param name=\"Name\" value=\"Start &amp; Überblick\">\r\n<param name=\"Local\" value=\"Start.htm\">\r\n"
         "</OBJECT>\r\n<UL>\r\n<LI> <OBJECT type=\"text/sitemap\">\r\n"
         "<param name=\"Name\" value=\"Erster Schritt\">\r\n<param name=\"Local\" value=\"Tutorial\\Schritt.htm\">\r\n"
         "</OBJECT>\r\n</UL>\r\n<LI> <OBJECT type=\"text/sitemap\">\r\n"
         "<param name=\"Name\" value=\"Freie Seite\">\r\n<param name=\"Local\" value=\"Frei.htm\">\r\n"
         "</OBJECT>\r\n<LI> <OBJECT type=\"text/sitemap\">\r\n"
         "<param name=\"Name\" value=\"Lange Seite\">\r\n<param name=\"Local\" value=\"Lang.htm\">\r\n"
         "</OBJECT>\r\n</UL>\r\n</BODY></HTML>\r\n"},
        {"Start.htm", Page("Start", "<p>Bauteile finden.</p>"
                                    "<p><a href=\"Tutorial/Schritt.htm\">Schritt</a> <a href=\"Lang.htm#ende\">Ende</a> "
                                    "<a href=\"Lang.htm\">Lang</a> <a href=\"https://example.invalid/x\">Web</a> "
                                    "<a href=\"Dateien/Paket.zip\">Paket</a> <a href=\"Fehlt.htm\">Fehlt</a> "
                                    "<a href=\"btnTest()\">Knopf</a> <a href=\"mnTest()\">Menü</a></p>")},
        {"Tutorial/Schritt.htm", Page("Schritt", "<p><img src=\"bild.png\"> <img src=\"weg.png\"> "
                                                 "<a href=\"../Start.htm\">Zurück zum Start</a> "
                                                 "<a href=\"Mehr.htm\">Mehr</a></p>")},
        {"Tutorial/Mehr.htm", Page("Mehr", "<p>Noch mehr. <a href=\"../Start.htm\">Start</a></p>")},
        {"Tutorial/bild.png", png},
        {"Lang.htm", Page("Lange Seite", lang)},
        {"Frei.htm", Page("Frei", "<p>Ohne Kontext.</p>")},
        {"Dateien/Paket.zip", "PK-Inhalt"},
    });
}

// Collects the program's log while it lives. The callback writes under the mutex, and Lines()
// returns a copy taken under the same lock, so a check never reads a list that is being changed.
// The destructor removes the callback, which points at this object.
struct TLog {
    TLog()
    {
        ErrMsgSetLogProc([this](const QString& text, int, TColor color) {
            QMutexLocker lock(&mutex);
            lines << text;
            // Filled in step with lines, so the colour of a line can be found by its index.
            colors << color;
        });
    }
    ~TLog() { ErrMsgSetLogProc(nullptr); }
    QStringList Lines()
    {
        QMutexLocker lock(&mutex);
        return lines;
    }
    QMutex mutex;
    QStringList lines;
    QList<TColor> colors;
};

// Every sample page has its own title, so the title tells which page the viewer really shows,
// independently of the history and the folder.
QString Title(const QTextBrowser* b) { return b->document()->metaInformation(QTextDocument::DocumentTitle); }

// Clicks the link with this target in the viewer, as a user would.
void ClickLink(QTextBrowser* b, const QString& href)
{
    QTextDocument* d = b->document();
    for (QTextBlock block = d->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // The target must match as it is written in the page, before it is resolved against a
            // folder: "../Start.htm" rather than "Start.htm".
            if (f.charFormat().anchorHref() != href) continue;
            QTextCursor c(d);
            // The middle of the link text is used, since a point at its edge could fall beside the
            // link.
            c.setPosition(f.position() + f.length() / 2);
            b->setTextCursor(c);
            // Scrolling comes first because cursorRect gives viewport coordinates. Taken before,
            // the point could lie outside the visible part and the click would miss.
            b->ensureCursorVisible();
            const QPoint p = b->cursorRect(c).center();
            QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, p);
            // The click may have loaded another page, so block and iterator must not be used after
            // it. If several links share a target, the first one is clicked.
            return;
        }
    ADD_FAILURE() << "no link " << href.toStdString();
}

void ClickTreeItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // The rectangle below is in viewport coordinates, so the item has to be scrolled into view
    // before it is asked for.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// The program's main window as the help finds it, for the time of a test.
struct TFakeMainWindow : QWidget {
    // The help looks up the main window through the global context. The destructor clears the
    // pointer so that later tests do not find a destroyed window.
    TFakeMainWindow() { AppContext().MainWindow = this; }
    ~TFakeMainWindow() override { AppContext().MainWindow = nullptr; }
};

class HilfeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are global, so each test starts from the defaults. The two callbacks record
        // what would otherwise leave the program, and report success.
        HelpSettings() = THelpSettings();
        HelpSettings().OpenUrl = [this](const QString& url) {
            urls << url;
            return true;
        };
        HelpSettings().OpenDocument = [this](const QString& file) {
            documents << file;
            return true;
        };
    }
    void TearDown() override
    {
        // Closing only hides the window, so it has to be deleted here. After that the settings are
        // reset, because their callbacks capture this fixture. The log member outlives both steps
        // and still receives messages from the destructor.
        delete frmHilfe;
        HelpSettings() = THelpSettings();
    }
    // Opens the help on the sample archive at the given context number and waits until it is on
    // screen, as the clicks need a laid-out window. The constructor registers the window in
    // frmHilfe, through which TearDown deletes it, so a caller must not do so.
    TfrmHilfe* Open(int context)
    {
        auto* w = new TfrmHilfe(std::make_unique<TZipResource>(SampleArchive()));
        EXPECT_EQ(frmHilfe, w);
        w->SetContextID(context);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }

    TLog log;
    QStringList urls, documents;
};

TEST_F(HilfeTest, ContextListAndContentsTree)
{
    TfrmHilfe* w = Open(1);
    EXPECT_EQ(w->objectName(), "frmHilfe");
    EXPECT_EQ(w->windowTitle(), "Vanto - Hilfe");
    // Alias pages in slash form with their numbers; the contents file adds its
    // page without alias, and finds the backslashed one instead of adding it twice.
    QStringList pages;
    QList<int> numbers;
    for (const auto& e : w->ContextList) {
        pages << e.Page;
        numbers << e.Context;
    }
    EXPECT_EQ(pages, QStringList({"Start.htm", "Tutorial/Schritt.htm", "Lang.htm", "Frei.htm"}));
    EXPECT_EQ(numbers, QList<int>({1, 5, 7, 0}));

    // The contents file has three entries in its outer list; the fourth page is a child of the
    // first.
    ASSERT_EQ(w->tvHilfe->topLevelItemCount(), 3);
    QTreeWidgetItem* start = w->tvHilfe->topLevelItem(0);
    EXPECT_EQ(start->text(0), QStringLiteral("Start & Überblick"));
    ASSERT_EQ(start->childCount(), 1);
    EXPECT_EQ(start->child(0)->text(0), "Erster Schritt");
    // The item data is an index into ContextList and not a context number: 1 is
    // Tutorial/Schritt.htm, whose context is 5, and 3 below is Frei.htm.
    EXPECT_EQ(start->child(0)->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(w->tvHilfe->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 3);

    EXPECT_TRUE(w->pgMain->isTabVisible(w->pgMain->indexOf(w->tabIndex)));
    EXPECT_EQ(w->pgMain->currentWidget(), w->tabIndex);
    EXPECT_EQ(Title(w->html), "Start");
    // Loading a page by its number also selects its entry in the tree, without a click.
    EXPECT_EQ(w->tvHilfe->currentItem(), start);
    EXPECT_EQ(w->spOnlineHelp->toolTip(), "Start.htm");
    EXPECT_EQ(w->stBar->currentMessage(), "Start.htm");
    EXPECT_FALSE(w->spBack->isEnabled());
    EXPECT_FALSE(w->spFwd->isEnabled());
    EXPECT_FALSE(w->spPrint->isVisible());

    // A tree click loads its page and follows in the selection.
    ClickTreeItem(w->tvHilfe, w->tvHilfe->topLevelItem(2));
    EXPECT_EQ(Title(w->html), "Lange Seite");
    EXPECT_TRUE(w->spBack->isEnabled());

    // Unknown context: the first page without number.
    w->SetContextID(999);
    EXPECT_EQ(Title(w->html), "Frei");
    EXPECT_EQ(w->tvHilfe->currentItem(), w->tvHilfe->topLevelItem(1));
}

TEST_F(HilfeTest, RelativeLinksFollowTheCurrentFolder)
{
    TfrmHilfe* w = Open(5);
    EXPECT_EQ(Title(w->html), "Schritt");
    EXPECT_EQ(w->ZipDir, "Tutorial/");
    EXPECT_EQ(w->tvHilfe->currentItem()->text(0), "Erster Schritt");
    // Pictures resolve against the page's folder; a missing one is reported.
    EXPECT_TRUE(log.Lines().contains("E: Helpdata not found: Tutorial/weg.png")) << log.Lines().join('\n').toStdString();
    EXPECT_FALSE(log.Lines().contains("E: Helpdata not found: Tutorial/bild.png"));
    // The message about the picture replaces the page name that the status bar shows after a load
    // without errors.
    EXPECT_EQ(w->stBar->currentMessage(), "Data not found: Tutorial/weg.png");

    // The link has no folder of its own, so it is found only if the viewer resolves it against
    // Tutorial/.
    ClickLink(w->html, "Mehr.htm");
    EXPECT_EQ(Title(w->html), "Mehr");
    ClickLink(w->html, "../Start.htm");
    EXPECT_EQ(Title(w->html), "Start");
    EXPECT_EQ(w->ZipDir, "");
    // The last entry is the page on show, so going back needs at least two entries. Names are
    // stored with their full folder and can be loaded again from anywhere.
    EXPECT_EQ(w->BackList, QStringList({"Tutorial/Schritt.htm", "Tutorial/Mehr.htm", "Start.htm"}));
    ClickLink(w->html, "Tutorial/Schritt.htm");
    EXPECT_EQ(w->ZipDir, "Tutorial/");

    // From a/b/ two steps up reach the root, which leaves x/y.htm. Both kinds of slash count as
    // separators. GetZipDir only resolves the name and must leave the folder alone, as it would
    // for a picture.
    QString page = "..\\..\\x/y.htm";
    w->ZipDir = "a/b/";
    EXPECT_EQ(w->GetZipDir(page), "x/y.htm");
    EXPECT_EQ(w->ZipDir, "a/b/");
    page = "../c\\d.htm";
    // SetZipDir resolves in the same way but rewrites its argument and moves the folder: one step
    // up from a/b/ gives a/, and c is entered from there.
    w->SetZipDir(page);
    EXPECT_EQ(page, "a/c/d.htm");
    EXPECT_EQ(w->ZipDir, "a/c/");
}

TEST_F(HilfeTest, AnchorWebLinkDownloadAndMissingPage)
{
    TfrmHilfe* w = Open(1);
    // A small, known size makes sure that the long page needs a scroll bar.
    w->resize(700, 400);

    ClickLink(w->html, "Lang.htm#ende");
    EXPECT_EQ(Title(w->html), "Lange Seite");
    QScrollBar* bar = w->html->verticalScrollBar();
    // The page is laid out as events run; the scroll to the anchor follows it.
    EXPECT_TRUE(WaitUntil([&] { return bar->maximum() > 0 && bar->value() > bar->maximum() / 2; }))
        << "scrolled to the anchor at the end: " << bar->value() << " of " << bar->maximum();

    ClickLink(w->html, "Lang.htm");  // the same page once more: one back entry
    EXPECT_EQ(w->BackList, QStringList({"Start.htm", "Lang.htm"}));
    w->spBackClick();
    ASSERT_EQ(Title(w->html), "Start");
    // Kept for comparison: the web link, the saved download and the cancelled one must each leave
    // the history exactly like this.
    const QStringList back = w->BackList;

    // The browser gets web links; the window stays as it was.
    ClickLink(w->html, "https://example.invalid/x");
    EXPECT_EQ(urls, QStringList({"https://example.invalid/x"}));
    EXPECT_EQ(Title(w->html), "Start");
    EXPECT_EQ(w->BackList, back);

    // A download is offered for saving and leaves page, history and folder alone.
    TestTempDir dir;
    const QString target = dir.File("Paket.zip");
    {
        // The target already exists and is longer than the download. If saving did not truncate
        // it, the old tail would remain after "PK-Inhalt" and the comparison below would fail.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("alter, längerer Inhalt der Datei");
    }
    {
        TTestResponder responder;
        // The responder answers the save dialog with the target path. The value it saw is the
        // proposed name, which must be the bare file name without the archive folder Dateien/.
        responder.ExpectFile(TDialogKind::SaveFile, "", target);
        ClickLink(w->html, "Dateien/Paket.zip");
        ASSERT_EQ(responder.Seen().size(), 1);
        EXPECT_EQ(responder.Seen()[0].Value, "Paket.zip");
    }
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "PK-Inhalt");
    EXPECT_EQ(Title(w->html), "Start");
    EXPECT_EQ(w->BackList, back);
    EXPECT_EQ(w->ZipDir, "");
    {
        // A new responder is used for the second dialog, and its empty file name stands for a
        // cancel.
        TTestResponder responder;
        responder.ExpectFile(TDialogKind::SaveFile, "", "");  // cancelled
        ClickLink(w->html, "Dateien/Paket.zip");
    }
    EXPECT_EQ(w->BackList, back);

    // A missing page: status and log line, the shown page stays.
    ClickLink(w->html, "Fehlt.htm");
    EXPECT_EQ(w->stBar->currentMessage(), "Side not found: Fehlt.htm");
    EXPECT_TRUE(log.Lines().contains("E: Helpside not found: Fehlt.htm"));
    EXPECT_EQ(Title(w->html), "Start");
    // After the failed link a relative one must still work, so the missing page may not have
    // changed the current folder.
    ClickLink(w->html, "Lang.htm");
    EXPECT_EQ(Title(w->html), "Lange Seite");
}

TEST_F(HilfeTest, HistoryBackForwardAndNewLink)
{
    TfrmHilfe* w = Open(1);
    ClickLink(w->html, "Lang.htm");
    ClickLink(w->html, "Lang.htm#ende");
    // A jump to an anchor within the page on show adds no entry, and the anchor is not part of the
    // stored name.
    EXPECT_EQ(w->BackList, QStringList({"Start.htm", "Lang.htm"}));

    QTest::mouseClick(w->spBack, Qt::LeftButton);
    EXPECT_EQ(Title(w->html), "Start");
    // Going back moves the page from the end of BackList to FwdList. Only the start page is left
    // then, so the back button is disabled.
    EXPECT_EQ(w->FwdList, QStringList({"Lang.htm"}));
    EXPECT_FALSE(w->spBack->isEnabled());
    EXPECT_TRUE(w->spFwd->isEnabled());

    QTest::mouseClick(w->spFwd, Qt::LeftButton);
    EXPECT_EQ(Title(w->html), "Lange Seite");
    EXPECT_TRUE(w->FwdList.isEmpty());
    EXPECT_FALSE(w->spFwd->isEnabled());
    EXPECT_TRUE(w->spBack->isEnabled());

    QTest::mouseClick(w->spBack, Qt::LeftButton);
    ASSERT_TRUE(w->spFwd->isEnabled());
    ClickLink(w->html, "Tutorial/Schritt.htm");
    EXPECT_EQ(Title(w->html), "Schritt");
    EXPECT_TRUE(w->FwdList.isEmpty());
    EXPECT_FALSE(w->spFwd->isEnabled());
    // Lang.htm had moved to the forward list, and following a new link discards that list. The
    // page is therefore gone from both lists.
    EXPECT_EQ(w->BackList, QStringList({"Start.htm", "Tutorial/Schritt.htm"}));

    // The online help buttons name the page shown last.
    QTest::mouseClick(w->spOnlineHelp, Qt::LeftButton);
    // The first click used the default address. This one has the placeholder twice, and both
    // places must be filled with the page name.
    HelpSettings().HilfeLink = "https://hilfe.invalid/de?p=$HELPFILE$&q=$HELPFILE$";
    QTest::mouseClick(w->spOnlineHelpT, Qt::LeftButton);
    EXPECT_EQ(urls, QStringList({"https://vanto.invalid/Hilfe/Index.php?url=Tutorial/Schritt.htm",
                                 "https://hilfe.invalid/de?p=Tutorial/Schritt.htm&q=Tutorial/Schritt.htm"}));
}

TEST_F(HilfeTest, SearchThenRepeatFindsNextInPage)
{
    TfrmHilfe* w = Open(1);
    // Without a search text the button is disabled; typing enables it.
    EXPECT_FALSE(w->spSuche->isEnabled());
    w->pgMain->setCurrentWidget(w->tabSuche);
    // The term is in capitals and only part of a word, yet it has to find "Bauteile" in two of the
    // pages. The other pages do not contain it.
    QTest::keyClicks(w->edSuche, "BAUTEIL");
    EXPECT_TRUE(w->spSuche->isEnabled());
    QTest::keyClick(w->edSuche, Qt::Key_Return);
    QStringList titles;
    for (int i = 0; i < w->lstSuche->count(); ++i) titles << w->lstSuche->item(i)->text();
    EXPECT_EQ(titles, QStringList({"Start", "Lange Seite"}));
    // The tool tip keeps the term of the last search.
    EXPECT_EQ(w->lstSuche->toolTip(), "BAUTEIL");
    EXPECT_FALSE(w->Searching);

    QListWidgetItem* lang = w->lstSuche->item(1);
    QTest::mouseClick(w->lstSuche->viewport(), Qt::LeftButton, {}, w->lstSuche->visualItemRect(lang).center());
    EXPECT_EQ(Title(w->html), "Lange Seite");
    // The tag holds the row of the hit whose page is on show, counted from 0.
    EXPECT_EQ(w->lstSucheTag, 1);
    // Where the term stands in the page, in order (any letter case).
    QList<int> hits;
    // Passing the last hit as cursor continues the search behind its selection. The long page has
    // a hit in each of its 120 paragraphs, so the loop stops at the three that are needed.
    for (QTextCursor c = w->html->document()->find("bauteil"); !c.isNull() && hits.size() < 3;
         c = w->html->document()->find("bauteil", c))
        hits << c.selectionStart();
    ASSERT_EQ(hits.size(), 3);
    // Opening a hit from the list already selects the first place, so the next step must go to
    // hits[1] and not stay here.
    const int first = w->html->textCursor().selectionStart();
    EXPECT_EQ(first, hits[0]);
    EXPECT_EQ(w->html->textCursor().selectedText(), "Bauteil");

    // With the text unchanged the button does not search the archive again but moves on to the
    // next place in the page.
    QTest::mouseClick(w->spSuche, Qt::LeftButton);
    EXPECT_EQ(w->lstSuche->count(), 2) << "no new search";
    EXPECT_EQ(w->html->textCursor().selectionStart(), hits[1]);

    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // The key is sent to the viewer, so the window must be active and the viewer focused first. A
    // step taken twice, say by a shortcut and a key handler, would pass hits[2].
    w->html->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == w->html; }));
    QTest::keyClick(w->html, Qt::Key_F3);
    EXPECT_EQ(w->html->textCursor().selectionStart(), hits[2]) << "one step per key";

    // Another term searches the archive again.
    w->edSuche->setText("Ohne Kontext");
    QTest::mouseClick(w->spSuche, Qt::LeftButton);
    ASSERT_EQ(w->lstSuche->count(), 1);
    EXPECT_EQ(w->lstSuche->item(0)->text(), "Frei");
    EXPECT_EQ(w->lstSucheTag, 0);
}

TEST_F(HilfeTest, CommandLinksRunMainWindowControls)
{
    // Declared before the help window is opened, so that the links can find its controls. Button
    // and action are its children and are destroyed with it.
    TFakeMainWindow main;
    auto* button = new QPushButton("Test", &main);
    button->setObjectName("btnTest");
    auto* action = new QAction("Menü", &main);
    action->setObjectName("mnTest");
    int clicks = 0, triggers = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(action, &QAction::triggered, [&] { ++triggers; });

    TfrmHilfe* w = Open(1);
    // The target without its brackets is the object name: a button is clicked and an action is
    // triggered.
    ClickLink(w->html, "btnTest()");
    ClickLink(w->html, "mnTest()");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(triggers, 1);
    EXPECT_EQ(Title(w->html), "Start");
    // A command is not a page, so it must not enter the history.
    EXPECT_EQ(w->BackList, QStringList({"Start.htm"}));
}

TEST_F(HilfeTest, ContextHelpWalksUpToTabPageAndForm)
{
    TfrmHilfe* w = Open(1);
    // Hidden here so that its being visible later proves that the help call showed it.
    w->hide();

    QWidget form;
    form.setObjectName("frmTest");
    // The form carries 7 and the tab page 5, while the controls carry nothing. The field in the
    // tab must therefore find 5 on its parent, and the field beside the tabs must go up to the
    // form and find 7.
    SetHelpContext(&form, 7);
    auto* lay = new QVBoxLayout(&form);
    auto* pages = new QTabWidget(&form);
    pages->setObjectName("pgTest");
    auto* tab = new QWidget;
    tab->setObjectName("tabTut");
    SetHelpContext(tab, 5);
    auto* inTab = new QLineEdit(tab);
    inTab->setObjectName("edInTab");
    new QVBoxLayout(tab);
    tab->layout()->addWidget(inTab);
    pages->addTab(tab, "Tut");
    auto* plain = new QLineEdit(&form);
    plain->setObjectName("edPlain");
    lay->addWidget(pages);
    lay->addWidget(plain);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // This function gives only the control's own number. The walk up through the parents happens
    // in the help call.
    EXPECT_EQ(HelpContextOf(plain), 0);

    struct TCase {
        QWidget* focus;
        QString title;
    };
    HelpSettings().DebugMode = 1;
    // The third case focuses the tab widget itself. It has no number, so the one of its current
    // page counts: 5, and not the 7 of the form above it.
    for (const TCase& c : {TCase{inTab, "Schritt"}, TCase{plain, "Lange Seite"}, TCase{pages, "Schritt"}}) {
        w->hide();
        // Going back to the start page first makes sure that the title checked below comes from
        // this call and not from the case before.
        w->SetContextID(1);
        c.focus->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return c.focus->hasFocus(); }));
        btnHelpClick();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(Title(w->html), c.title) << c.focus->objectName().toStdString();

        w->hide();
        w->SetContextID(1);
        // The help window that was just shown may have taken the focus, so the form must be active
        // again before the focused control is asked for its context.
        form.activateWindow();
        c.focus->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return c.focus->hasFocus(); }));
        // With -1 the number is taken from the focused control, by the same walk as the help
        // button uses.
        LaunchCHMHelp(-1);
        EXPECT_EQ(Title(w->html), c.title) << "LaunchCHMHelp(-1) " << c.focus->objectName().toStdString();
        form.activateWindow();
    }
    // The path names the controls from the focused one up to the one that supplied the number. For
    // the tab widget it stops at pgTest, although the number comes from its page.
    EXPECT_TRUE(log.Lines().contains("ShowHelp: 5 / edInTab > tabTut")) << log.Lines().join('\n').toStdString();
    EXPECT_TRUE(log.Lines().contains("ShowHelp: 5 / pgTest"));

    // Nothing carries a context: the log line names the path, no window opens.
    SetHelpContext(&form, 0);
    w->hide();
    form.activateWindow();
    plain->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return plain->hasFocus(); }));
    btnHelpClick();
    EXPECT_FALSE(w->isVisible());
    const QStringList lines = log.Lines().filter("Cannot open help");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "E: Cannot open help, ContextID=0! edPlain > frmTest");
    // Lines and colours share their index, which gives the colour this message was logged with.
    EXPECT_EQ(log.colors[log.lines.indexOf(lines[0])], clLogError);
}

TEST_F(HilfeTest, ClosingOnlyHides)
{
    TfrmHilfe* w = Open(1);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(frmHilfe, w);
    // The window is hidden at this point, so the call has to both show it and load the page for
    // context 7.
    LaunchCHMHelp(7);
    EXPECT_EQ(frmHilfe, w) << "the same window comes back";
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Title(w->html), "Lange Seite");
}

TEST_F(HilfeTest, ChmFileMissingOrHandedToTheViewer)
{
    // The pointer need not be kept, as the constructor registers the window in frmHilfe and
    // TearDown deletes it. It is not shown here, but its archive is needed below to turn context
    // numbers into page names.
    new TfrmHilfe(std::make_unique<TZipResource>(SampleArchive()));
    TestTempDir dir;

    LaunchCHMHelp(dir.File("Vanto.chm"), 3);
    EXPECT_TRUE(log.Lines().isEmpty()) << "no main window, no log line";
    // From here on there is a main window, so the same call on the missing file now writes its log
    // line.
    TFakeMainWindow main;
    LaunchCHMHelp(dir.File("Vanto.chm"), 3);
    EXPECT_EQ(log.Lines(), QStringList({"Cannot Open Helpfile " + dir.File("Vanto.chm") + " Context 3"}));
    EXPECT_TRUE(documents.isEmpty());

    const QString chm = dir.File("Vanto Hilfe.chm");
    {
        // Opening for writing creates an empty file. It only has to exist, as neither the
        // recording callback nor the script reads it.
        QFile f(chm);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Without the viewer the desktop opens the file.
    HelpSettings().ViewerPath = dir.File("fehlt/kchmviewer");
    LaunchCHMHelp(chm, 1);
    EXPECT_EQ(documents, QStringList({chm}));

    // The viewer gets an argument list; a blank or a quote stays inside its argument.
    const QString script = dir.File("viewer.sh");
    const QString record = dir.File("args.txt");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes one argument per line to a temporary file and renames it at the end.
        // The wait below looks only for the final name, so it cannot read a half-written list.
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                    .arg(record)
                    .toUtf8());
    }
    // Without the execute permission the script could not be started as a program.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    HelpSettings().ViewerPath = script;
    // The quote in the token and the blank in the file name would split or break a command line
    // put together as one string.
    HelpSettings().ViewerToken = "tok'en";
    struct TCase {
        int context;
        QStringList args;
    };
    // A negative context opens the start page, 5 its alias page with forward slashes, and 42 has
    // no page, so -showPage is left out altogether. The file comes last in each case.
    for (const TCase& c : {TCase{-4, {"-token", "tok'en", "-showPage", "Start.htm", chm}},
                           TCase{5, {"-token", "tok'en", "-showPage", "Tutorial/Schritt.htm", chm}},
                           TCase{42, {"-token", "tok'en", chm}}}) {
        // The record of the previous case has to go, or the wait would end at once with the old
        // arguments.
        QFile::remove(record);
        log.lines.clear();
        LaunchCHMHelp(chm, c.context);
        ASSERT_TRUE(WaitUntil([&] { return QFile::exists(record); }, 5000));
        QFile f(record);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts), c.args) << c.context;
        // The log line joins program and arguments with blanks and ends with one. It is for
        // reading only; the arguments themselves were passed separately.
        EXPECT_EQ(log.Lines(), QStringList({script + " " + c.args.join(' ') + " "}));
    }
    // Still the one entry from the fallback above: when the viewer starts, the desktop is not
    // asked as well.
    EXPECT_EQ(documents.size(), 1);
}

TEST_F(HilfeTest, EmbeddedArchiveShowsItsOverview)
{
    // Without an argument the window uses the embedded archive, so this test depends on the real
    // help pages and fails if a title, file name or heading colour in them changes.
    auto* w = new TfrmHilfe();
    ASSERT_TRUE(w->Archive()->IsOpen());
    w->SetContextID(1);
    w->show();
    EXPECT_EQ(Title(w->html), QStringLiteral("Vanto – Übersicht"));
    EXPECT_EQ(w->spOnlineHelp->toolTip(), "Index.htm");
    EXPECT_GT(w->tvHilfe->topLevelItemCount(), 0);
    EXPECT_EQ(w->tvHilfe->currentItem()->text(0), QStringLiteral("Vanto – Übersicht"));
    // The style sheet came from the archive: the heading has its colour.
    const QTextCharFormat heading = w->html->document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(heading.foreground().color(), QColor("#203048"));
    EXPECT_TRUE(log.Lines().filter("E: ").isEmpty()) << log.Lines().join('\n').toStdString();
    // Every page of the contents opens without a missing page or picture.
    for (QTreeWidgetItemIterator it(w->tvHilfe); *it; ++it) {
        // Clicking every entry in turn also tests the change between folders, since each page is
        // loaded while another one is on show.
        ClickTreeItem(w->tvHilfe, *it);
        EXPECT_FALSE(Title(w->html).isEmpty()) << (*it)->text(0).toStdString();
    }
    // Missing pages and pictures are logged with "E: ", so this one check after the loop covers
    // all the clicks and prints what was missing.
    EXPECT_TRUE(log.Lines().filter("E: ").isEmpty()) << log.Lines().join('\n').toStdString();
}

}  // namespace
