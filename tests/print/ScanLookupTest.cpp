// The records a scan names, on SQLite and on the MariaDB and PostgreSQL
// servers (the comparisons ignore letter case on every kind, a LIKE only
// matches an order number's end literally).
#include "print/scan/uScanLookup.h"
#include "support/Workshop.h"
#include "support/WorkshopScan.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The set starts from EmptyScanValues() and the listed rows are written over it, so a row not
// named keeps what was put there, and a row named twice keeps its last value. Row numbers stand
// for identifiers: 11 is 1P, 15 is P.
TScanValues Values(std::initializer_list<std::pair<int, const char*>> items)
{
    TScanValues v = EmptyScanValues();
    for (const auto& [row, value] : items) v[row] = QString::fromUtf8(value);
    return v;
}

// Works on whichever database it is given: the scan records' expected ids come from the rows it
// has just added there, so no server needs fixed ids for them.
void CheckLookups(TZConnection& db, const TWorkshopIds& id)
{
    const TWorkshopScan s = AddWorkshopScan(db, id);
    struct Case {
        const char* name;
        TScanValues values;
        // 0 means the scan must find nothing.
        qint64 variant;
    } cases[] = {
        {"P as a supplier's order number (Digi-Key)", Values({{11, "364019-01"}, {15, "Q1045-ND"}}), s.varKlemme},
        {"1P as article number, any case", Values({{11, "mc34063adr"}}), s.varMC34063},
        {"1P with an underscore", Values({{11, "R_1"}}), s.varR_1},
        {"1P with a percent sign", Values({{11, "50%"}}), s.var50Percent},
        {"1P as the end of an order number", Values({{11, "045-ND"}}), s.varKlemme},
        {"1P whose wildcards must not match", Values({{11, "%-ND"}}), 0},
        {"I before B", Values({{1, QByteArray::number(id.varBC547B).constData()}, {2, "400638133393"}}), id.varBC547B},
        {"B alone", Values({{2, "400638133393"}}), s.varTaster},
        {"1I of a compartment", Values({{3, QByteArray::number(s.stockMC34063).constData()}}), s.varMC34063},
        {"I that is no number", Values({{1, "12a"}}), 0},
    };
    for (const Case& c : cases) {
        const TScanHit h = ScanLookupBauteil(&db, c.values);
        EXPECT_EQ(h.variant, c.variant) << c.name;
        EXPECT_EQ(h.Found(), c.variant != 0) << c.name;
    }
    // The stored number has 12 digits, 400638133393; the 13th scanned digit is the check digit 1,
    // which must not take part in the comparison.
    EXPECT_EQ(ScanLookup1D(&db, QStringLiteral("4006381333931")).variant, s.varTaster);
    EXPECT_EQ(ScanLookup1D(&db, QStringLiteral("r_1")).variant, s.varR_1);
    EXPECT_EQ(ScanLookup1D(&db, QStringLiteral("C312270")).variant, s.varTPS2117);
    // As a LIKE pattern R%1 would match R_1, so a hit here would mean that the percent sign acted
    // as a wildcard.
    EXPECT_EQ(ScanLookup1D(&db, QStringLiteral("R%1")).variant, 0);

    // Orders: the open line of the scanned order number ranks before the other's delivered one.
    const TScanOrders o = ScanLookupBestellung(&db, Values({{13, "P0-1337"}, {11, "MC34063ADR"}}));
    EXPECT_EQ(o.variants, QList<qint64>{s.varMC34063});
    EXPECT_EQ(o.lists[2], QList<qint64>{s.orderMouser});
    EXPECT_EQ(o.lists[4], QList<qint64>{s.orderMouserOther});
    TScanOrders byNumber = ScanLookupBestellung(&db, Values({{12, "595-mc34063adr"}}));
    // The order in which the lines come back is not part of the check, so they are brought into
    // the ascending id order of the expected list.
    std::sort(byNumber.orderIds.begin(), byNumber.orderIds.end());
    EXPECT_EQ(byNumber.orderIds, (QList<qint64>{s.orderMouserOther, s.orderMouser}));
}

TEST(ScanLookup, SQLite)
{
    TWorkshop w;
    CheckLookups(w.DB(), w.Ids());
}

struct Server {
    const char* name;
    // A function instead of the parameters themselves: it is called in the test body, not while
    // the suite is being registered.
    ServerParams (*params)();
};
class ScanLookupServer : public ::testing::TestWithParam<Server> {};

TEST_P(ScanLookupServer, SameRecordsAsOnSQLite)
{
    TServerWorkshop w(GetParam().params(), "scan");
    CheckLookups(w.DB(), w.Ids());
}

INSTANTIATE_TEST_SUITE_P(Servers, ScanLookupServer,
                         ::testing::Values(Server{"MariaDB", &MariaDBParams}, Server{"PostgreSQL", &PostgresParams}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
