// The inventory list form on the workshop: its rows, its start row, and its
// printed page, read back by an independent HTML reader.
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "parts/PartsPage.h"
#include "platform/db/Field.h"
#include "platform/widgets/DBGrid.h"
#include "print/templates/PrintTemplate.h"
#include "stock/fBauteil.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTextDocument>
#include <unistd.h>
#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Opens the list form on the workshop, by itself and through the parts page's menu, and checks its
// rows, its printed page, its modal results and how a long journal is read. Before it asks for the
// window, SetUp adds a Zener part whose variant carries markup characters in its texts. It also
// replaces the opener of finished prints with one that only notes the path in opened.
// PrintContext() is reached from outside the fixture and the opener captures this, so TearDown has
// to take it out again.
class InventarTest : public ::testing::Test {
protected:
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TfrmMain* m = nullptr;
    QStringList opened;
    void SetUp() override
    {
        const qint64 part = WorkshopInsert(w.DB(), "bauteil", {{"Bezeichnung", "Zener"}, {"tree_typ_ID", id.typDioden}});
        WorkshopInsert(w.DB(), "bauteilvariante", {{"Bauteil_ID", part}, {"Bezeichnung", "<b>x</b>"}, {"Bemerkung", "a & b"}});
        m = w.Main();
        PrintContext().OpenOutput = [this](const QString& path, bool) { opened << path; };
    }
    void TearDown() override { PrintContext().OpenOutput = nullptr; }
    // Gives one text per row, such as BC547B|Kiste A1|50, with the box as its displayed name. The
    // walk leaves the cursor at the end, so a check of the current row has to come before it.
    QStringList Rows(TDataSet* ds)
    {
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName("Bezeichnung")->AsString() + "|" + ds->FieldByName("Kiste_ID")->DisplayText() + "|" +
                       ds->FieldByName("Menge")->DisplayText();
        return out;
    }
};

TEST_F(InventarTest, ListsEveryVariantOncePerStockRow)
{
    TfrmBauteil f(m, &m->DB);
    // The start part is looked up as the form is shown, so it has to be set before show().
    f.StartID = id.partBC547;
    f.show();
    ASSERT_TRUE(f.qry.Active());
    EXPECT_EQ(f.qry.FieldByName("BID")->AsLargeInt(), id.partBC547);  // the start part is current
    const QStringList rows = Rows(&f.qry);
    EXPECT_EQ(rows.filter("1N4148 SOD-80|").size(), 2);  // two stock rows
    EXPECT_TRUE(rows.contains("1N4148 DO-35||")) << rows.join("\n").toStdString();  // none: once, empty
    EXPECT_TRUE(rows.contains("BC547B|Kiste A1|50"));
    EXPECT_FALSE(f.qry.FieldByName("BID")->Visible());
    EXPECT_EQ(f.qry.FieldByName("Gehause_ID")->DisplayLabel(), QString::fromUtf8("Gehäuse"));
    EXPECT_TRUE(f.spPrint->isEnabled());

    // StartID of a part that is not listed leaves the first row current.
    TfrmBauteil g(m, &m->DB);
    g.StartID = 999999;
    g.show();
    EXPECT_EQ(g.qry.RecNo(), 1);
}

TEST_F(InventarTest, PrintedPageShowsValuesAsTextInAFreshPrivateFile)
{
    TfrmBauteil f(m, &m->DB);
    // The caption becomes the start of the file name, with an underscore for the blank; what
    // follows it differs from print to print.
    f.SetCaption("Inventarliste 2024");
    f.show();
    QTest::mouseClick(f.spPrint, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    const QFileInfo file(opened[0]);
    EXPECT_TRUE(file.fileName().startsWith("Inventarliste_2024_")) << file.fileName().toStdString();
    EXPECT_TRUE(file.fileName().endsWith(".html"));
    const QFileInfo folder(file.absolutePath());
    EXPECT_EQ(folder.absolutePath(), QDir::cleanPath(AppContext().TempDir));
    // 0x0077 covers Qt's permission bits for the group and for others, so 0 leaves access to the
    // owner alone.
    EXPECT_EQ(folder.permissions() & 0x0077, 0) << "others may read the folder";
    EXPECT_EQ(folder.ownerId(), ::geteuid());

    QFile in(opened[0]);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(in.readAll());
    // The name with its tags must not stand raw in the file, yet must come out unchanged once the
    // HTML is parsed. Both checks together show that it was escaped and not dropped.
    EXPECT_FALSE(html.contains("<b>x</b>"));
    QTextDocument doc;
    doc.setHtml(html);
    EXPECT_TRUE(doc.toPlainText().contains("<b>x</b>"));
    EXPECT_TRUE(doc.toPlainText().contains("a & b"));

    // Each print is a new file; the older one stays as it was.
    QTest::mouseClick(f.spPrint, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], opened[1]);
    EXPECT_TRUE(QFileInfo::exists(opened[0]));
}

TEST_F(InventarTest, CloseAndEscapeReturnCancel)
{
    TTestResponder r;
    TfrmBauteil f(m, &m->DB);
    // The step given here closes the form from inside its modal run. The same form is then run
    // again, so it must also open after a cancel.
    r.ExpectModalRun("frmBauteil", [&](QWidget*) { QTest::keyClick(&f, Qt::Key_Escape); });
    EXPECT_EQ(f.ShowModal(), mrCancel);
    r.ExpectModalRun("frmBauteil", [&](QWidget*) { QTest::mouseClick(f.btnClose, Qt::LeftButton); });
    EXPECT_EQ(f.ShowModal(), mrCancel);
}

}  // namespace

TEST_F(InventarTest, MenuListsShowTheChosenRowsVariant)
{
    // One movement of var10k, so that the journal list has a row to be found by.
    WorkshopInsert(w.DB(), "bauteilbewegung",
                   {{"Bauteil_ID", id.part10k}, {"BauteilVariante_ID", id.var10k}, {"PMMenge", 5}, {"Menge", 5},
                    {"Grund", "Lieferung"}});
    // The key differs because a journal row names its variant in BauteilVariante_ID, while the
    // inventory list carries the variant's own ID.
    struct Case {
        const char* action;
        const char* caption;
        const char* key;
    } cases[] = {{"mnBLagbew", "Letzte Lagerbewegungen", "BauteilVariante_ID"}, {"mnBInventar", "Inventarliste", "ID"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        TPartsPage* p = m->Parts;
        // Each round starts on another part; otherwise the second would already stand on part10k
        // from the first and prove nothing.
        p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
        auto* a = m->findChild<QAction*>(c.action);
        ASSERT_TRUE(a);
        TTestResponder r;
        QString caption;
        // Answers as if the user had chosen a row: the step puts the cursor on var10k, and mrOK
        // then makes the page go to that part and variant. The caption is copied out for the check
        // after the form has closed.
        r.ExpectModal("frmBauteil", mrOK, [&](QWidget* d) {
            auto* f = static_cast<TfrmBauteil*>(d);
            caption = f->Caption();
            f->Shown()->Open();
            ASSERT_TRUE(f->Shown()->Locate(c.key, id.var10k));
        });
        a->trigger();
        r.Verify();
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(p->qBauteil->FieldByName("ID")->AsLargeInt(), id.part10k);
        EXPECT_EQ(p->pgBauteil->currentWidget(), p->tabBGehause);
        EXPECT_EQ(p->qBVari->FieldByName("ID")->AsLargeInt(), id.var10k);
    }
}

// The journal of every part runs to millions of rows: the list shows the first
// block, reads on as the grid is scrolled, and the start part's newest row is
// found without reading the rest.
TEST_F(InventarTest, TheJournalOfAllPartsIsReadInBlocksAsTheGridScrolls)
{
    // One statement makes n rows: the recursive query counts x from 1 to n, and x is stored as
    // Menge. The limit is put into the text at %1, while the two ids are bound to the question
    // marks.
    auto moves = [&](int n) {
        w.DB().ExecuteDirect(QStringLiteral("INSERT INTO bauteilbewegung (Bauteil_ID, BauteilVariante_ID, PMMenge, Menge, Grund) "
                                            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                                            "SELECT ?, ?, 1, x, 'Zählung' FROM n")
                                 .arg(n),
                             {id.part10k, id.var10k});
    };
    moves(1500);
    // With the second block of 1500 rows above it, this movement is row 1501 of a list that begins
    // with the newest.
    const qint64 middle = WorkshopInsert(w.DB(), "bauteilbewegung",
                                         {{"Bauteil_ID", id.part1N4148}, {"BauteilVariante_ID", id.var1N4148SOD80},
                                          {"PMMenge", -1}, {"Menge", 9}});
    moves(1500);
    const int total = w.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt();
    const qint64 newest = w.Value("SELECT MAX(ID) FROM bauteilbewegung").toLongLong();
    const qint64 zener = w.Value("SELECT ID FROM bauteil WHERE Bezeichnung='Zener'").toLongLong();
    const int newer = w.Value("SELECT COUNT(*) FROM bauteilbewegung WHERE ID > ?", {middle}).toInt();
    struct Case {
        const char* name;
        qint64 part;
        qint64 current;  // row current when the list shows
        int recNo;
    } cases[] = {{"a part without movements starts on the first row", zener, newest, 1},
                 {"an older movement of the part", id.part1N4148, middle, newer + 1}};
    TPartsPage* p = m->Parts;
    QAction* a = m->findChild<QAction*>("mnBLagbew");
    ASSERT_TRUE(a);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->GotoBauteil(c.part);
        ASSERT_EQ(p->qBauteil->FieldByName("ID")->AsLargeInt(), c.part);
        TTestResponder r;
        int first = 0, afterScroll = 0, atEnd = 0;
        QString lastNumber;
        // Filled while the form runs and checked after it has closed. Both flags begin with the
        // value that fails, so a callback that did not run cannot pass.
        bool allAtStart = true, allAtEnd = false;
        r.ExpectModalRun("frmBauteil", [&](QWidget* d) {
            auto* f = static_cast<TfrmBauteil*>(d);
            TZReadOnlyQuery* q = f->Shown();
            // Closes the form on each way out of the callback; an ASSERT that returns early would
            // otherwise leave the modal run waiting.
            auto close = qScopeGuard([f] { QTest::mouseClick(f->btnClose, Qt::LeftButton); });
            ASSERT_EQ(q, &f->qryLBew);
            ASSERT_TRUE(q->Active());
            EXPECT_EQ(q->FieldByName("ID")->AsLargeInt(), c.current);
            EXPECT_EQ(q->RecNo(), c.recNo);
            allAtStart = q->AllFetched();
            first = f->grd->model()->rowCount();
            QScrollBar* bar = f->grd->verticalScrollBar();
            // Reaching the end of the bar makes the list read on. The maximum grows with the rows,
            // so the loop below sets it anew each time, and its 100 rounds keep it from running
            // forever if nothing more arrives.
            bar->setValue(bar->maximum());
            QApplication::processEvents();
            afterScroll = f->grd->model()->rowCount();
            for (int i = 0; i < 100 && !q->AllFetched(); ++i) {
                bar->setValue(bar->maximum());
                QApplication::processEvents();
            }
            atEnd = f->grd->model()->rowCount();
            allAtEnd = q->AllFetched();
            lastNumber = f->grd->model()->headerData(atEnd - 1, Qt::Vertical).toString();
            EXPECT_EQ(q->FieldByName("ID")->AsLargeInt(), c.current);  // scrolling does not move the cursor
        });
        a->trigger();
        r.Verify();
        EXPECT_FALSE(allAtStart);
        // What is read at the start reaches down to the current row, 1501 in the second case, but
        // not to the end of the list.
        EXPECT_GE(first, c.recNo);
        EXPECT_LT(first, total);
        EXPECT_GT(afterScroll, first);
        EXPECT_TRUE(allAtEnd);
        EXPECT_EQ(atEnd, total);
        EXPECT_EQ(lastNumber, QString::number(total));
    }
}
