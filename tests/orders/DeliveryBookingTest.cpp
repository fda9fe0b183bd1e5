// Booking a delivery into stock on the workshop: one transaction for the stock
// row, the journal row, the line and the prices.
#include "orders/uBestell.h"

#include "db/DatasetEvents.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "support/Workshop.h"
#include "support/WorkshopOrders.h"

#include <gtest/gtest.h>

namespace {

// Each test points `line` at one order row with Open, lets Book enter a pack count and run the
// booking, then reads the tables back through Line, Journal and w.Value. Those three ask the
// database with their own SQL, so they show what was really stored and not what the dataset holds
// in memory. Open has to come before Book, which edits the current row.
class DeliveryBooking : public ::testing::Test {
protected:
    TWorkshop w;
    // Members are initialised in the order they are declared, so this must stay below w.
    const TWorkshopIds& id = w.Ids();
    TWorkshopOrderIds o;
    // Declared after w and so destroyed before it: the query keeps a pointer to w's connection.
    TZQuery line;
    void SetUp() override
    {
        o = AddWorkshopOrders(w.DB(), id);
        line.Connection = &w.DB();
        line.SQL.SetText(QStringLiteral("SELECT * FROM bestellen WHERE ID = :ID"));
        // This query is built in code and belongs to no page, so the handler has to be attached by
        // hand for posts on it to run through the same rules.
        line.BeforePost = qryBeforePost;
    }
    void Open(qint64 order)
    {
        // Closing first makes the next Open run the query with the new ID, so one test can load a
        // line a second time.
        line.Close();
        line.ParamByName(QStringLiteral("ID"))->SetValue(order);
        line.Open();
    }
    // Gives true for Booked and false for any other result. Without a chooser the context gets an
    // empty function, which suits lines where no compartment has to be picked.
    bool Book(double packs, std::function<qint64(qint64, qint64, double)> choose = {})
    {
        line.Edit();
        line.FieldByName(QStringLiteral("Lief_MengeVPE"))->SetAsFloat(packs);
        TLagerBuchungContext ctx;
        ctx.DB = &w.DB();
        ctx.VPE = LinePackingSize(&w.DB(), &line);
        ctx.ChooseStockRow = std::move(choose);
        return BookDeliveryIntoStock(&line, ctx) == TDeliveryStock::Booked;
    }
    QVariant Line(const char* column)
    {
        // A column name cannot be bound as a parameter, so it is put into the text; the ID of the
        // current row is bound.
        return w.Value(QStringLiteral("SELECT %1 FROM bestellen WHERE ID = ?").arg(QLatin1String(column)), {line.FieldByName(QStringLiteral("ID"))->Value()});
    }
    qint64 Journal(qint64 order)
    {
        return w.Value(QStringLiteral("SELECT COUNT(*) FROM bauteilbewegung WHERE Bestellen_ID = ?"), {order}).toLongLong();
    }
};

// Ten packs of 10 pieces arrive and are stocked as 6 and then 4. The line stays at status 2 while
// packs are outstanding and reaches 3 when 6 + 4 = 10 are in stock.
TEST_F(DeliveryBooking, PacksFromTheSupplierRowInTwoBookings)
{
    Open(o.orderBC847);
    line.Edit();
    line.FieldByName(QStringLiteral("Status"))->SetReadOnly(false);
    line.FieldByName(QStringLiteral("Status"))->SetAsInteger(2);
    line.FieldByName(QStringLiteral("Lief_MengeVPESum"))->SetAsFloat(10);
    line.Post();
    EXPECT_DOUBLE_EQ(LinePackingSize(&w.DB(), &line), 10);
    ASSERT_TRUE(Book(6));
    EXPECT_EQ(Line("Status").toInt(), 2);
    ASSERT_TRUE(Book(4));
    EXPECT_EQ(Line("Status").toInt(), 3);
    EXPECT_DOUBLE_EQ(Line("Lager_MengeVPESum").toDouble(), 10);
    // The booking uses up the typed amount, so the same packs are not waiting to be booked again.
    EXPECT_TRUE(Line("Lief_MengeVPE").isNull());
    // Sorting by ID gives the booking order, so moves[0] is the delivery of 6 packs and moves[1]
    // that of 4.
    const auto moves = w.Rows(QStringLiteral("SELECT PMMenge, Menge, EPreis FROM bauteilbewegung WHERE Bestellen_ID = ? ORDER BY ID"), {o.orderBC847});
    ASSERT_EQ(moves.size(), 2);
    EXPECT_DOUBLE_EQ(moves[0][0].toDouble(), 60);
    EXPECT_DOUBLE_EQ(moves[1][0].toDouble(), 40);
    // PMMenge is the change and Menge the stock after it: 60 + 40 = 100.
    EXPECT_DOUBLE_EQ(moves[1][1].toDouble(), 100);
    EXPECT_DOUBLE_EQ(moves[0][2].toDouble(), 0.15);  // 1.50 per pack of 10
    EXPECT_DOUBLE_EQ(w.Value(QStringLiteral("SELECT SUM(Menge) FROM bauteilkiste WHERE BauteilVariante_ID = ?"), {id.varBC847B}).toDouble(), 100);
    EXPECT_DOUBLE_EQ(w.Value(QStringLiteral("SELECT EPreis FROM bauteilvariante WHERE ID = ?"), {id.varBC847B}).toDouble(), 0.15);
}

TEST_F(DeliveryBooking, CancelledCompartmentBooksNothing)
{
    // 1N4148 SOD-80 lies in two compartments: the user must choose.
    Open(id.order1N4148);
    line.Edit();
    line.FieldByName(QStringLiteral("UseLief12"))->SetAsInteger(1);
    line.FieldByName(QStringLiteral("Status"))->SetReadOnly(false);
    line.FieldByName(QStringLiteral("Status"))->SetAsInteger(2);
    line.Post();
    int asked = 0;
    // Returning 0 means that no compartment was chosen. The pieces passed in are 1 pack of 100.
    EXPECT_FALSE(Book(1, [&](qint64, qint64, double pieces) {
        ++asked;
        EXPECT_DOUBLE_EQ(pieces, 100);
        return qint64(0);
    }));
    // Shows that the refusal came from the chooser's answer and not from an earlier exit.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Line("Status").toInt(), 2);
    EXPECT_TRUE(Line("Lager_MengeVPESum").isNull());
    EXPECT_EQ(Journal(id.order1N4148), 0);
    EXPECT_DOUBLE_EQ(w.Value(QStringLiteral("SELECT Menge FROM bauteilkiste WHERE ID = ?"), {id.stock1N4148A2}).toDouble(), 4);
    // Chosen: into that compartment.
    EXPECT_TRUE(Book(1, [&](qint64, qint64, double) { return id.stock1N4148A2; }));
    // The 4 pieces already there plus one pack of 100.
    EXPECT_DOUBLE_EQ(w.Value(QStringLiteral("SELECT Menge FROM bauteilkiste WHERE ID = ?"), {id.stock1N4148A2}).toDouble(), 104);
    EXPECT_EQ(Line("Status").toInt(), 3);
}

TEST_F(DeliveryBooking, FailedWriteLeavesEverythingAsItWas)
{
    Open(o.orderBC847);
    // With the journal table renamed, the booking fails on its journal write. The check below does
    // not end the test when it fails, so the table gets its name back either way.
    w.DB().ExecuteDirect(QStringLiteral("ALTER TABLE bauteilbewegung RENAME TO bauteilbewegung_weg"));
    EXPECT_ANY_THROW(Book(10));
    w.DB().ExecuteDirect(QStringLiteral("ALTER TABLE bauteilbewegung_weg RENAME TO bauteilbewegung"));
    EXPECT_EQ(Line("Status").toInt(), 1);
    EXPECT_TRUE(Line("Lager_MengeVPESum").isNull());
    // The dataset in memory must be back in step with the table too, while the typed 10 packs stay
    // in the field for another try.
    EXPECT_EQ(line.FieldByName(QStringLiteral("Status"))->AsInteger(), 1);
    EXPECT_TRUE(line.FieldByName(QStringLiteral("Lager_MengeVPESum"))->IsNull());
    EXPECT_DOUBLE_EQ(line.FieldByName(QStringLiteral("Lief_MengeVPE"))->AsFloat(), 10);
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM bauteilkiste WHERE BauteilVariante_ID = ?"), {id.varBC847B}).toInt(), 0);
}

TEST_F(DeliveryBooking, ZeroLinePriceKeepsTheSupplierPrice)
{
    Open(o.orderBC847);
    line.Edit();
    // A price of 0 counts as no price: the supplier row must still say 1.50 after the booking.
    line.FieldByName(QStringLiteral("Lief1_EPreis"))->SetAsFloat(0);
    line.Post();
    ASSERT_TRUE(Book(10));
    EXPECT_DOUBLE_EQ(w.Value(QStringLiteral("SELECT EPreis FROM bauteiladr WHERE ID = ?"), {o.supplierBC847}).toDouble(), 1.50);
    EXPECT_EQ(Line("Status").toInt(), 3);
    // A real price is written back.
    Open(o.orderBC847);
    line.Edit();
    line.FieldByName(QStringLiteral("Lief1_EPreis"))->SetAsFloat(1.40);
    line.Post();
    ASSERT_TRUE(Book(1));
    EXPECT_DOUBLE_EQ(w.Value(QStringLiteral("SELECT EPreis FROM bauteiladr WHERE ID = ?"), {o.supplierBC847}).toDouble(), 1.40);
}

// Plain arithmetic without a database. Status 5 stocks delivered less stocked, 7 - 4 = 3; status 1
// has no delivered amount here and takes ordered less stocked, 10 - 3 = 7. An open line (0) and a
// finished one (3) give 0.
TEST(DeliveryBulk, PartialDeliveryStocksOnlyWhatArrived)
{
    struct Case {
        int status;
        double ordered, delivered, stocked, expected;
    };
    for (const Case& c : {Case{5, 10, 4, 0, 4}, Case{5, 10, 4, 4, 0}, Case{5, 10, 7, 4, 3}, Case{1, 10, 0, 3, 7},
                          Case{2, 10, 10, 6, 4}, Case{0, 10, 0, 0, 0}, Case{3, 10, 10, 10, 0}})
        EXPECT_DOUBLE_EQ(BulkStockUnits(c.status, c.ordered, c.delivered, c.stocked), c.expected)
            << c.status << " " << c.delivered << " " << c.stocked;
}

}  // namespace

namespace {

struct Server {
    const char* name;
    // A function and not a ready value, so the parameters are fetched when the test runs and not
    // when the list of servers is built.
    ServerParams (*params)();
};
// GoogleTest finds this by argument type, so it must stay in the namespace of Server; failures
// then show the name instead of raw bytes.
void PrintTo(const Server& s, std::ostream* os) { *os << s.name; }

class OrdersServer : public ::testing::TestWithParam<Server> {};

// The statements that differ per kind: the candidates' sort, the sums, and
// the booking's writes inside one transaction.
TEST_P(OrdersServer, CandidatesSumsAndBooking)
{
    TServerWorkshop w(GetParam().params(), "orders");
    const TWorkshopOrderIds o = AddWorkshopOrders(w.DB(), w.Ids());
    const TBestellInfoFill f = FillBestellInfo(&w.DB(), w.Ids().part10k, w.Ids().var10k, 0, 0, 0, 0);
    // Stops the test on a wrong size, because the next checks read entries 5 and 6.
    ASSERT_EQ(f.Items.size(), 7);
    EXPECT_EQ(f.Items[5], QStringLiteral("Farnell"));
    EXPECT_EQ(f.Items[6], QStringLiteral("Reichelt Elektronik"));
    // Taken before the bookings, which move the line from status 1 to 3 and so out of this sum.
    EXPECT_DOUBLE_EQ(CalcBestellSumme(&w.DB(), {}).Status[1], 15.0);

    TZQuery line;
    line.Connection = &w.DB();
    line.SQL.SetText(QStringLiteral("SELECT * FROM bestellen WHERE ID = :ID"));
    line.BeforePost = qryBeforePost;
    line.ParamByName(QStringLiteral("ID"))->SetValue(o.orderBC847);
    line.Open();
    for (double packs : {6.0, 4.0}) {
        line.Edit();
        line.FieldByName(QStringLiteral("Lief_MengeVPE"))->SetAsFloat(packs);
        TLagerBuchungContext ctx;
        ctx.DB = &w.DB();
        ctx.VPE = LinePackingSize(&w.DB(), &line);
        ASSERT_EQ(BookDeliveryIntoStock(&line, ctx), TDeliveryStock::Booked);
    }
    EXPECT_EQ(w.Value(QStringLiteral("SELECT Status FROM bestellen WHERE ID = ?"), {o.orderBC847}).toInt(), 3);
    EXPECT_DOUBLE_EQ(w.Value(QStringLiteral("SELECT SUM(PMMenge) FROM bauteilbewegung WHERE Bestellen_ID = ?"), {o.orderBC847}).toDouble(), 100);
    EXPECT_DOUBLE_EQ(w.Value(QStringLiteral("SELECT SUM(Menge) FROM bauteilkiste WHERE BauteilVariante_ID = ?"), {w.Ids().varBC847B}).toDouble(), 100);
}

// The lambda turns the server name into the test's suffix. GoogleTest needs these to be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Servers, OrdersServer,
                         ::testing::Values(Server{"MariaDB", &MariaDBParams}, Server{"PostgreSQL", &PostgresParams},
                                           Server{"Firebird", &FirebirdParams}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
