// The orders tab follows the line the user lands on: after a filter, a search,
// a jump or a key, the status buttons and the booking buttons are those of the
// line shown, as the database holds it.
#include "support/Workshop.h"
#include "support/WorkshopOrders.h"

#include "app/fMain.h"
#include "db/Navigate.h"
#include "orders/OrdersPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

// Walks the orders list along several routes and checks after each that the buttons match the line
// landed on. SetUp prepares two lines in different states, Reset brings the list back to the first
// of them, a route moves on, and ExpectTheButtonsFollow reads the current line's row afresh by SQL
// to work out what the buttons must show. The expectation thus comes from the table and not from
// the dataset that feeds the page, so buttons left over from the previous line show up as a
// failure.
class OrderLinesFollowTest : public ::testing::Test {
protected:
    TWorkshop w;
    // Refers into w, so it must stay declared after it: members are initialised in order of
    // declaration.
    const TWorkshopIds& id = w.Ids();
    TWorkshopOrderIds o;
    TfrmMain* m = nullptr;
    TOrdersPage* p = nullptr;

    void SetUp() override
    {
        // The rows are changed before the orders tab is shown, since these updates go past the
        // page's own dataset.
        o = AddWorkshopOrders(w.DB(), id);
        // One line to deliver (ordered, 5 delivered) and one to put into stock (delivered, 100).
        for (const auto& [line, status, amount] : {std::tuple{id.order1N4148, 1, 5}, std::tuple{id.orderBC547, 2, 100}}) {
            QSqlQuery q(w.DB().Handle());
            q.prepare(QStringLiteral("UPDATE bestellen SET Status = ?, Lief_MengeVPE = ? WHERE ID = ?"));
            q.addBindValue(status);
            q.addBindValue(amount);
            q.addBindValue(line);
            ASSERT_TRUE(q.exec());
        }
        m = w.Main();
        p = m->Orders;
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBestell")));
        QApplication::processEvents();
        ASSERT_TRUE(p->qBestell->Active());
    }
    // An empty list gives 0, which the check below treats as a line without a row.
    qint64 Line() { return p->qBestell->IsEmpty() ? 0 : p->qBestell->FieldByName(QStringLiteral("ID"))->AsLargeInt(); }
    QAction* StatusItem(int status)
    {
        auto* menu = m->findChild<QMenu*>(QStringLiteral("popBestell"));
        if (!menu) return nullptr;
        for (QAction* a : menu->actions())
            if (a->data().toInt() == status) return a;
        return nullptr;
    }
    // All lines listed, on the line to deliver.
    void Reset()
    {
        // Triggering toggles an item, so those already checked are left alone; otherwise their
        // lines would be hidden.
        for (int s : {0, 1, 2, 3, 4, 5, 6})
            if (QAction* a = StatusItem(s); a && !a->isChecked()) a->trigger();
        for (QToolButton* b : {p->spBestellFilterDatum, p->spBestellFilterProjekt})
            if (b->isChecked()) QTest::mouseClick(b, Qt::LeftButton);
        // The jump comes after the filters are off, so that none of them decides where the list
        // ends up.
        Navigator().Go(TNavTarget::OrderLine, id.order1N4148);
        QApplication::processEvents();
    }

    void ExpectTheButtonsFollow(const std::string& where)
    {
        SCOPED_TRACE(where);
        QApplication::processEvents();
        const qint64 line = Line();
        const QList<QVariantList> rows = w.Rows("SELECT Status, Archiv, Lief_MengeVPE FROM bestellen WHERE ID = ?", {line});
        // Without a row the status is -1: no status button may be down and both booking buttons
        // must be disabled.
        const int status = rows.isEmpty() ? -1 : rows[0].value(0).toInt();
        const bool live = !rows.isEmpty() && rows[0].value(1).toInt() == 0;
        const double delivered = rows.isEmpty() ? 0 : rows[0].value(2).toDouble();
        // Status 1 with 5 delivered allows this button and not the next; status 2 with 100
        // delivered does the reverse. Status 5 allows both.
        EXPECT_EQ(p->btnBestellLiefBuch->isEnabled(), live && (status == 0 || status == 1 || status == 5) && delivered > 0)
            << "line " << line;
        EXPECT_EQ(p->btnBestellLagerBuch->isEnabled(), live && (status == 2 || status == 5) && delivered > 0) << "line " << line;
        for (int s = 0; s < 7; ++s) EXPECT_EQ(p->spBestStatus[s]->isChecked(), s == status) << "status button " << s;
    }
};

TEST_F(OrderLinesFollowTest, TheBookingButtonsFollowTheLineEveryRouteLandsOn)
{
    struct Route {
        const char* name;
        // Returns void because the ASSERT macros inside need it. A failed one leaves just the
        // lambda, and the check after the route still runs.
        std::function<void()> go;
    };
    const Route routes[] = {
        {"status filter hiding the line",
         [&] {
             QAction* ordered = StatusItem(1);
             ASSERT_NE(ordered, nullptr);
             ordered->trigger();
             ASSERT_NE(Line(), id.order1N4148);
         }},
        {"status filter on the delivered lines only",
         [&] {
             // Relies on Reset having checked all seven items: these six triggers uncheck all but
             // status 2.
             for (int s : {0, 1, 3, 4, 5, 6}) StatusItem(s)->trigger();
             ASSERT_EQ(Line(), id.orderBC547);
         }},
        {"date filter", [&] { QTest::mouseClick(p->spBestellFilterDatum, Qt::LeftButton); }},
        {"project filter", [&] { QTest::mouseClick(p->spBestellFilterProjekt, Qt::LeftButton); }},
        {"jump", [&] { Navigator().Go(TNavTarget::OrderLine, id.orderBC547); }},
        {"keyboard down",
         [&] {
             p->grdBestell->setFocus();
             QTest::keyClick(p->grdBestell, Qt::Key_Down);
         }},
        {"keyboard up",
         [&] {
             p->grdBestell->setFocus();
             QTest::keyClick(p->grdBestell, Qt::Key_Up);
         }},
    };
    for (const Route& r : routes) {
        Reset();
        ASSERT_EQ(Line(), id.order1N4148) << r.name;
        // Checked before the route too, so that a mismatch afterwards can be put down to the
        // route.
        ExpectTheButtonsFollow(r.name + std::string(" (before)"));
        r.go();
        ExpectTheButtonsFollow(r.name);
    }
}

}  // namespace
