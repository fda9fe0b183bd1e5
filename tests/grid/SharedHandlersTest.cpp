// Lookup combos on a fixture SQLite database, deferred focus, file masks,
// painted buttons, tree keys and links in memo text.
#include "GridFixture.h"
#include "common/LogCapture.h"
#include "common/SharedHandlers.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

namespace {
// Tries the shared handlers one at a time on real widgets, with the outside world replaced by
// lambdas in GridContext(): database, help page, link and document openers. The tests that fill
// the context declare a ContextGuard first, so it is restored after the locals those lambdas refer
// to. Deferred work is awaited with WaitUntil, and questions to the user are answered by a
// TTestResponder. LoadFixture builds the lookup tables by running a file's statements in turn; it
// splits at each semicolon, so none may stand inside a text literal.
void LoadFixture(TZConnection& db, const QString& file)
{
    QFile f(QStringLiteral(VANTO_FIXTURES) + "/grid/" + file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QString& stmt : QString::fromUtf8(f.readAll()).split(';', Qt::SkipEmptyParts))
        if (!stmt.trimmed().isEmpty()) db.ExecuteDirect(stmt.trimmed());
}
}  // namespace

TEST(Fillcbo, FillsIdsAndNamesMarksBlockedAddressesAndRestoresHandlers)
{
    ContextGuard keep;
    TestTempDir dir;
    TZConnection db("lookup");
    db.Protocol = "sqlite-3";
    db.Database = dir.File("lookup.sq3");
    db.Connect();
    LoadFixture(db, "lookup.sql");
    GridContext().DB = &db;
    // Without this collation SQLite sorts capitals first, and "alpha" would come last.
    GridContext().SortNoCase = [](const QString& c) { return " " + c + " COLLATE NOCASE"; };
    QComboBox combo;
    combo.setObjectName("cboLieferant");
    int changes = 0;
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++changes; });
    Fillcbo("adr", &combo);
    QStringList texts;
    QList<qint64> ids;
    for (int i = 0; i < combo.count(); ++i) {
        texts << combo.itemText(i);
        ids << combo.itemData(i).toLongLong();
    }
    // The first entry is empty with id 0. The ids 2, 3, 1 show that names set the order, and that
    // each id stays with its name.
    EXPECT_EQ(texts, (QStringList{"", "alpha Bauteile (Gesperrt)", "Beta Versand", "Zeta Elektronik"}));
    EXPECT_EQ(ids, (QList<qint64>{0, 2, 3, 1}));
    EXPECT_EQ(changes, 0);  // the change handler stayed quiet while filling
    // One change after filling proves that the signals are on again.
    combo.setCurrentIndex(2);
    EXPECT_EQ(changes, 1);

    // The third argument narrows the rows by a condition.
    Fillcbo("gehause", &combo, "Gesperrt=0");  // no blocked mark outside adr
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(1), "DIP-8");
    EXPECT_THROW(Fillcbo("keine_tabelle", &combo), EDatabaseError);
    // The failed query must not leave the combo with its signals blocked, or later choices would
    // go unnoticed.
    EXPECT_FALSE(combo.signalsBlocked());
    // A table argument that is more than a plain name is refused with an exception, and the table
    // still exists afterwards.
    EXPECT_THROW(Fillcbo("adr; DROP TABLE adr", &combo), Exception);
    EXPECT_TRUE(db.Tables().contains("adr"));
}

TEST(SharedHandlers, TheLastFocusRequestWinsAndAPendingHelpPageIsShown)
{
    ContextGuard keep;
    QWidget form;
    auto* a = new QLineEdit(&form);
    a->setObjectName("edA");
    auto* b = new QLineEdit(&form);
    b->setObjectName("edB");
    b->move(0, 30);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    // Both requests fall within the timer's 800 ms, so the second replaces the first and edA never
    // gets the focus.
    tmrSetFocus(a);
    tmrSetFocus(b);
    ASSERT_TRUE(tmrFocus());
    EXPECT_EQ(tmrFocus()->objectName(), "tmrFocus");
    EXPECT_EQ(tmrFocus()->interval(), 800);
    // The timer stops once it has fired; the limit of 3000 ms leaves room for a slow machine.
    ASSERT_TRUE(WaitUntil([] { return !tmrFocus()->isActive(); }, 3000));
    EXPECT_EQ(QApplication::focusWidget(), b);

    int shown = 0;
    GridContext().PendingHelpPage = 42;
    GridContext().ShowHelpPage = [&](int page) { shown = page; };
    tmrFocusStart();  // the window's activation starts the timer without a control
    ASSERT_TRUE(WaitUntil([&] { return shown != 0; }, 3000));
    EXPECT_EQ(shown, 42);
    // The page number is set back to 0 so that the same page is not shown again at the next
    // activation.
    EXPECT_EQ(GridContext().PendingHelpPage, 0);
}

TEST(SharedHandlers, FileMasksIgnoreLetterCase)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Only the patterns after a bar change, not the descriptions, and there each letter becomes a
    // pair: png turns into [pP][nN][gG]. The star, the semicolon and the non-ASCII letter stay as
    // they are.
    for (const Case& c : {Case{"CSV-Datei|*.csv", "CSV-Datei|*.[cC][sS][vV]"}, Case{"Alle|*", "Alle|*"},
                          Case{"Bilder|*.png;*.Jpg|Alle|*", "Bilder|*.[pP][nN][gG];*.[jJ][pP][gG]|Alle|*"},
                          Case{"Ä|*.ä1", "Ä|*.ä1"}})
        EXPECT_EQ(ChangeFileNameFilter(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SharedHandlers, StatusButtonPaintsColourBoldCaptionAndBar)
{
    QImage up(40, 24, QImage::Format_RGB32), down(40, 24, QImage::Format_RGB32);
    // The same button is painted raised and pressed, so that the two pictures can be compared.
    for (auto [img, isDown] : {std::pair{&up, false}, std::pair{&down, true}}) {
        img->fill(Qt::white);
        QPainter p(img);
        // 0xA0FFA0 has equal first and last bytes, so the expected colour is the same whichever
        // end holds red.
        spPaint(p, img->rect(), 0xA0FFA0, "F", isDown, QFont());
    }
    EXPECT_EQ(QColor(up.pixel(3, 3)), QColor(160, 255, 160));
    // The image is 24 pixels high, so y = 22 lies in the bar at the lower edge, which only the
    // pressed state has.
    EXPECT_EQ(QColor(down.pixel(20, 22)), QColor(32, 32, 127));  // the dark blue bar
    EXPECT_NE(QColor(up.pixel(20, 22)), QColor(32, 32, 127));
    EXPECT_EQ(PictureIndex(TPictureButton::Filter, true, true), 10);
    EXPECT_EQ(PictureIndex(TPictureButton::Filter, false, false), 11);
    EXPECT_EQ(PictureIndex(TPictureButton::Kiste, false, false), 58);

    TStatusButton sp(nullptr, "spAdrS1");
    int clicks = 0;
    QObject::connect(&sp, &QToolButton::clicked, [&] { ++clicks; });
    InstallRightClick(&sp);
    sp.show();
    QTest::mouseClick(&sp, Qt::RightButton);
    QTest::mouseClick(&sp, Qt::LeftButton);
    // Qt emits clicked for the left button only; the second click counted comes from
    // InstallRightClick.
    EXPECT_EQ(clicks, 2);
}

TEST(SharedHandlers, TreeKeysExpandAndCollapse)
{
    QStandardItemModel model;
    auto* root = new QStandardItem("a");
    auto* child = new QStandardItem("a1");
    // A third level is needed to tell expanding one node from expanding the whole branch.
    child->appendRow(new QStandardItem("a11"));
    root->appendRow(child);
    model.appendRow(root);
    model.appendRow(new QStandardItem("b"));
    model.item(1)->appendRow(new QStandardItem("b1"));
    QTreeView tree;
    tree.setModel(&model);
    InstallTreeKeys(&tree);
    tree.show();
    tree.setCurrentIndex(root->index());
    QTest::keyClick(&tree, Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_TRUE(tree.isExpanded(root->index()));
    EXPECT_TRUE(tree.isExpanded(child->index()));
    // With Shift only the branch of the current node opens; the neighbour "b" stays closed until
    // Ctrl is added.
    EXPECT_FALSE(tree.isExpanded(model.item(1)->index()));
    QTest::keyClick(&tree, Qt::Key_Plus, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(tree.isExpanded(model.item(1)->index()));
    QTest::keyClick(&tree, Qt::Key_Minus, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(tree.isExpanded(root->index()));
    EXPECT_FALSE(tree.isExpanded(model.item(1)->index()));
    tree.setCurrentIndex(root->index());
    QTest::keyClick(&tree, Qt::Key_Plus);  // without a modifier: the tree's own key
    // The plain key may open the current node, but not the nodes below it.
    EXPECT_FALSE(tree.isExpanded(child->index()));
}

TEST(SharedHandlers, MemoLinksOpenRecordsUrlsAndAskBeforeAProgram)
{
    ContextGuard keep;
    TestTempDir dir;
    QString status, opened;
    QStringList records;
    GridContext().StatusMessage = [&](const QString& t) { status = t; };
    GridContext().OpenURL = [&](const QString& u) { opened = u; return true; };
    GridContext().OpenDocument = [&](const QString& f) { opened = f; return true; };
    GridContext().OpenRecordLink = [&](const QString& kind, qint64 id) {
        records << kind + "=" + QString::number(id);
        return true;
    };
    const QString doc = dir.File("liste.txt");
    const QString prog = dir.File("setup.sh");
    // The files must exist, because a missing one is only reported and not opened.
    for (const QString& f : {doc, prog}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The executable permission is set on the script, which is the file that leads to a question;
    // the text file opens without one.
    QFile::setPermissions(prog, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QPlainTextEdit memo;
    // Words are separated by spaces and by one tab, and both must end a link.
    memo.setPlainText("siehe www.example.org\twissen.12 bauteil.0 gehause.x " + doc + " " + prog + " fehlt.txt");
    // Puts the cursor one character into the word, as a click would, and then reports the mouse
    // button released with Ctrl held. The handler has to find the whole word around the cursor
    // itself.
    auto clickOn = [&](const QString& word) {
        QTextCursor c = memo.textCursor();
        c.setPosition(int(memo.toPlainText().indexOf(word)) + 1);
        memo.setTextCursor(c);
        MemoMouseUp(&memo, Qt::LeftButton, Qt::ControlModifier);
    };
    clickOn("www.");
    EXPECT_EQ(opened, "http://www.example.org");
    EXPECT_EQ(status, QString::fromUtf8("Öffne Link: http://www.example.org"));
    clickOn("wissen.12");
    clickOn("bauteil.0");  // 0: nothing
    clickOn("gehause.x");  // not a number: nothing
    // The single entry shows that neither id 0 nor the text "x" reached OpenRecordLink.
    EXPECT_EQ(records, QStringList{"wissen=12"});
    clickOn(doc);
    EXPECT_EQ(opened, doc);
    // Cleared because the last document is still in it; otherwise the check after "No" would mean
    // nothing.
    opened.clear();
    {
        TTestResponder r;
        r.ExpectMessage("setup.sh", mrNo);
        clickOn(prog);
    }
    EXPECT_TRUE(opened.isEmpty());
    {
        TTestResponder r;
        r.ExpectMessage("setup.sh", mrYes);
        clickOn(prog);
    }
    EXPECT_EQ(opened, prog);
    clickOn("fehlt.txt");
    // A file that is not there gives a status message, and no opener is called.
    EXPECT_EQ(status, QString::fromUtf8("Datei nicht gefunden: \"fehlt.txt\""));
    // Without Ctrl nothing happens.
    opened.clear();
    memo.moveCursor(QTextCursor::Start);
    MemoMouseUp(&memo, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(opened.isEmpty());
}
