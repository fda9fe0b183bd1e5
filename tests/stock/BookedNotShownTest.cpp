// The database lost right after a booking committed: the user is told once
// that the booking was made and only the display could not be read again,
// so that nobody books it a second time.
#include "app/fMain.h"
#include "db/AppContext.h"
#include "orders/OrdersPage.h"
#include "parts/PartsPage.h"
#include "parts/TypTab.h"
#include "platform/forms/Application.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"
#include "platform/widgets/DBControls.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Lager.h"
#include "stock/PartStockPage.h"
#include "stock/StockPage.h"
#include "support/LostDatabase.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopMenge.h"
#include "support/WorkshopOrders.h"
#include "support/WorkshopProjects.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// At the next commit the window's database is lost, so every reading after
// the commit fails as on a lost server.
class TLostAfterCommit {
public:
    // lost_ is built before the hook that uses it, and the hook captures this, so the object must
    // stay where it was built. Lost() is asked first, so that a later COMMIT does not call Lose()
    // a second time: the first commit after construction is the one that counts.
    TLostAfterCommit(TfrmMain* m, const QString& file) : lost_(m->DB, file)
    {
        SqlMonitor::SetHook([this](const QString& text) {
            if (!lost_.Lost() && text.contains(QLatin1String("Transaction: COMMIT"))) lost_.Lose();
        });
    }
    // The hook is taken out in the destructor's body, before the member lost_ is destroyed; left
    // in place, it would reach into a dead object at the next SQL text.
    ~TLostAfterCommit() { SqlMonitor::SetHook({}); }
    bool Lost() const { return lost_.Lost(); }

private:
    TLostDatabase lost_;
};

// Holds one database and one main window for all the cases. The order of the members matters: id
// refers into w, and the orders and quantities are added through w before SetUp asks for the
// window. What a booking stored is read through w too, so the checks do not rest on what the
// window could still show.
class BookedNotShownTest : public ::testing::Test {
protected:
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TWorkshopOrderIds o = AddWorkshopOrders(w.DB(), id);
    TWorkshopMenge x = AddWorkshopMenge(w.DB(), ProjectTwin());
    TfrmMain* m = nullptr;
    TPartsPage* p = nullptr;
    void SetUp() override
    {
        m = w.Main();
        p = m->Parts;
    }
    int Journal() { return w.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt(); }
    // Opens the page's menu and clicks its item, as the user does.
    void ClickMenuItem(const char* menuName, const char* itemName)
    {
        auto* menu = m->findChild<QMenu*>(QLatin1String(menuName));
        auto* item = m->findChild<QAction*>(QLatin1String(itemName));
        ASSERT_TRUE(menu && item);
        // The item's place is asked for only once the popup is exposed, so that the click lands on
        // it. The enabled state is checked because a click on a disabled item triggers nothing.
        menu->popup(m->geometry().center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        ASSERT_TRUE(item->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
    double Menge(qint64 row) { return w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {row}).toDouble(); }
};

TEST_F(BookedNotShownTest, EveryBookingWithAReadingAfterItSaysItWasMade)
{
    // prepare runs before TLostAfterCommit exists, so its own commits do no harm; book runs while
    // it lives. change and moves are differences against values read between the two, which lets
    // the cases share one database. A question left out stays empty and means that the booking
    // asks nothing.
    struct Case {
        const char* name;
        std::function<void()> prepare;  // on the intact database
        std::function<void()> book;     // the user's click; the database goes at its commit
        qint64 row;
        double change;
        int moves;  // journal rows of the booking
        QString question = {};  // asked before the booking, answered yes
    } cases[] = {
        {"plus of the variant",
         [&] {
             p->GotoBauteil(id.partBC547, id.varBC547B);
             p->edLagerMani->setText(QStringLiteral("5"));
         },
         [&] { QTest::mouseClick(p->btnLagerManiP, Qt::LeftButton); }, id.stockBC547A1, 5, 1},
        {"minus of the variant",
         [&] {
             p->GotoBauteil(id.partBC547, id.varBC547B);
             p->edLagerMani->setText(QStringLiteral("2"));
         },
         [&] { QTest::mouseClick(p->btnLagerManiM, Qt::LeftButton); }, id.stockBC547A1, -2, 1},
        {"transfer from another stock row",
         [&] {
             // The variant has two stock rows, so the menu behind the right button offers one
             // other row to take from. Of the two journal rows one is the giving side and one the
             // receiving side, where 4 pieces arrive.
             p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
             p->pgBauteil->setCurrentWidget(p->tabBKiste);
             ASSERT_TRUE(m->Lager->qBKiste->Locate(QStringLiteral("ID"), id.stock1N4148A1));
             m->Lager->edKisteMani->setText(QStringLiteral("4"));
             QTest::mouseClick(m->Lager->btnKisteManiP, Qt::RightButton);
             ASSERT_EQ(m->Lager->popKisteMani->actions().size(), 1);
             m->Lager->popKisteMani->hide();
         },
         [&] { m->Lager->popKisteMani->actions().first()->trigger(); }, id.stock1N4148A1, 4, 2},
        {"delivery into stock",
         [&] {
             m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBestell")));
             m->Orders->GotoBestellen(id.orderBC547, -1);
             ASSERT_EQ(m->Orders->qBestell->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.orderBC547);
             // Delivered: ten pieces, then the same ten into stock.
             auto type = [](TDBEdit* e, const QString& text) {
                 // selectAll makes the typed text replace the old one, and Tab leaves the field as
                 // a user would before clicking the button.
                 e->setFocus();
                 e->selectAll();
                 QTest::keyClicks(e, text);
                 QTest::keyClick(e, Qt::Key_Tab);
             };
             type(m->Orders->dbedBestellMenge1, QStringLiteral("10"));
             QTest::mouseClick(m->Orders->btnBestellLiefBuch, Qt::LeftButton);
             if (m->Orders->qBestell->IsEditing()) QTest::mouseClick(m->Orders->spOSave, Qt::LeftButton);
             type(m->Orders->dbedBestellMenge1, QStringLiteral("10"));
             ASSERT_TRUE(m->Orders->btnBestellLagerBuch->isEnabled());
         },
         [&] { QTest::mouseClick(m->Orders->btnBestellLagerBuch, Qt::LeftButton); }, id.stockBC547A1, 10, 1},
        {"count of a box row",
         [&] {
             // A box under check shows its count field.
             w.Value("UPDATE kiste SET Status = 7 WHERE ID = ?", {id.boxA1});
             // The status was written past the page, so the page has to read it again.
             m->Stock->qKiste.Refresh();
             m->pgMain->setCurrentWidget(m->Stock->tabKiste);
             ASSERT_TRUE(m->Stock->qKiste.Locate(QStringLiteral("ID"), id.boxA1));
             ASSERT_TRUE(m->Stock->qKisteB.Locate(QStringLiteral("BauteilVariante_ID"), id.varBC547B));
             m->Stock->edKKorr->clear();
             // 60 is chosen against the cases before it: the row starts at 50, and +5, -2 and +10
             // make 63, so this count changes it by -3. Moving a case or changing a quantity above
             // shifts that number.
             QTest::keyClicks(m->Stock->edKKorr, QStringLiteral("60"));
             ASSERT_TRUE(m->Stock->spKKorr->isEnabled());
         },
         [&] { QTest::mouseClick(m->Stock->spKKorr, Qt::LeftButton); }, id.stockBC547A1, -3, 1},
        {"production of the whole open quantity",
         [&] {
             // The product goes into a stock row of its own: two journal rows.
             WorkshopInsert(w.DB(), "bauteilkiste", {{"Bauteil_ID", x.partPlatine}, {"BauteilVariante_ID", x.varP}, {"Kiste_ID", x.boxL1},
                                                     {"Menge", 0}, {"MengeV", 0}, {"Status", 0}});
             TProjPage* page = ShowTwinPage(m, ProjectTwin());
             SelectTwinNode(page, x.prod);
             ASSERT_TRUE(page->List->q->Locate(QStringLiteral("ID"), x.prod));
         },
         [&] { ClickMenuItem("popPMenge", "mnProjMengeBuche"); }, x.stockX, -9, 2,
         LangConstText(56)},
        {"stock booking of one position",
         [&] {
             TProjPage* page = ShowTwinPage(m, ProjectTwin());
             // The case before has booked the whole open quantity, so 3 are set open again. As
             // there, 9 pieces leave stockX, but with one journal row, since no product goes into
             // stock.
             WorkshopValue(w.DB(), "UPDATE projekt SET MengeOffen = 3 WHERE ID = ?", {x.prod});
             SelectTwinNode(page, x.prod);
             page->pgSub->setCurrentWidget(page->posTab);
             QApplication::processEvents();
             ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.posX));
             page->Lager->mnKisteBauteil->setChecked(false);
         },
         [&] { ClickMenuItem("popPosStatus", "mnPPBuchen"); }, x.stockX, -9, 1},
        {"plus of the variant while the type tab lists the part",
         [&] {
             m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabTyp")));
             TTypTab* t = p->TypTab;
             t->tvTyp->setCurrentItem(FindTypNode(t->tvTyp, id.typTransistoren));
             QApplication::processEvents();
             // qTypB has to be open for this case: it is one more list that shows the booked part
             // while the database is gone, and still a single report is expected.
             ASSERT_TRUE(t->qTypB.Active());
             m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
             p->GotoBauteil(id.partBC547, id.varBC547B);
             p->edLagerMani->setText(QStringLiteral("5"));
         },
         [&] { QTest::mouseClick(p->btnLagerManiP, Qt::LeftButton); }, id.stockBC547A1, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Both values are read after prepare, so whatever that booked itself is already in them.
        const int journal = Journal();
        const double before = Menge(c.row);
        {
            // Lives for this block only: at its end the responder goes first, then the hook and
            // lost_, before the stored result is checked.
            TLostAfterCommit lose(m, w.DatabaseFile());
            TTestResponder r;
            if (!c.question.isEmpty()) r.ExpectMessage(c.question, mrYes);
            r.ExpectMessage(QStringLiteral("Die Buchung wurde ausgeführt"), mrOK);
            c.book();
            // What follows the booking on its own (the pages reading the new
            // stock) meets the lost database too: still no second message.
            for (int i = 0; i < 3; ++i) {
                try {
                    QTest::qWait(20);
                } catch (...) {
                    // An exception from a late reading goes to the application's handler instead
                    // of ending the test; a message shown for it would raise the number in Seen()
                    // below.
                    HandleCurrentException();
                }
            }
            r.Verify();
            // Without a commit the case would prove nothing about reading from a lost database.
            ASSERT_TRUE(lose.Lost());
            ASSERT_EQ(r.Seen().size(), c.question.isEmpty() ? 1 : 2);
            const QString told = r.Seen().last().Text;
            EXPECT_TRUE(told.contains(QLatin1String("nicht noch einmal buchen"))) << told.toStdString();
            EXPECT_FALSE(told.contains(QLatin1String("nicht ausgeführt")));
        }
        // The booking stands although its display failed: the production case, for one, has added
        // two journal rows and taken 9 from stockX.
        EXPECT_EQ(Journal(), journal + c.moves);
        EXPECT_DOUBLE_EQ(Menge(c.row), before + c.change);
        m->DB.Connect();  // the server is back
        // The plus and minus cases choose no main tab themselves, so each round ends on the parts
        // tab.
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
    }
}

}  // namespace
