// Part and variant records on the workshop: the variant sums, the update
// statements, the name test, the "still used" test and the delete cascade, on
// SQLite and, where the SQL differs per kind, on MariaDB and PostgreSQL.
#include "support/QtPrinters.h"
#include "support/TestServers.h"
#include "support/Workshop.h"

#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "parts/uBauteil.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"

#include <gtest/gtest.h>

namespace {

// The variant list of a part opened the way the page opens it, with its update object.
struct TVariantList {
    TZQuery q;
    TZUpdateSQL u;
    TVariantList(TZConnection& db, qint64 partId)
    {
        const int kind = db.Kind();
        q.Name = QStringLiteral("qBVari");
        q.Connection = &db;
        q.SQL.SetText(BVariListSQL(kind).join(QLatin1Char('\n')));
        SetupBVariUpdate(u, kind);
        AdaptUpdateSQL(u, kind);
        q.SetUpdateObject(&u);
        q.BeforeOpen = qryBeforeOpen;
        q.BeforePost = qryBeforePost;
        q.ParamByName(QStringLiteral("BauteilID"))->SetValue(partId);
        q.Open();
    }
    TField* F(const char* name) { return q.FieldByName(QLatin1String(name)); }
};

void ExpectSums(TZConnection& db, const TWorkshopIds& ids)
{
    TVariantList v(db, ids.part1N4148);
    ASSERT_TRUE(v.q.Locate(QStringLiteral("ID"), ids.var1N4148SOD80));
    EXPECT_DOUBLE_EQ(v.F("Menge")->AsFloat(), 7.0);
    EXPECT_DOUBLE_EQ(v.F("MengeMin")->AsFloat(), 2.0);
    EXPECT_DOUBLE_EQ(v.F("BestellSum")->AsFloat(), 5.0);
    EXPECT_DOUBLE_EQ(v.F("ProjSum")->AsFloat(), 6.0);
    EXPECT_EQ(BVariProjSumText(v.F("ProjSum")->Value(), v.F("Menge")->Value(), false, QStringLiteral("Rest")),
              QStringLiteral("6 (Rest 1)"));
    EXPECT_EQ(v.F("Gehause")->AsString(), QStringLiteral("SOD-80"));
    EXPECT_EQ(v.F("Adr")->AsString(), QStringLiteral("Vishay"));
    // A variant without stock rows, orders or positions: NULL sums.
    ASSERT_TRUE(v.q.Locate(QStringLiteral("ID"), ids.var1N4148DO35));
    EXPECT_TRUE(v.F("Menge")->IsNull());
    EXPECT_TRUE(v.F("ProjSum")->IsNull());
    EXPECT_TRUE(v.F("BestellSum")->IsNull());

    // An edit re-reads the row with the same demand; columns the list does not
    // carry keep their values.
    ASSERT_TRUE(v.q.Locate(QStringLiteral("ID"), ids.var1N4148SOD80));
    v.q.Edit();
    v.F("Bezeichnung")->SetAsString(QStringLiteral("1N4148 MiniMELF"));
    v.q.Post();
    EXPECT_DOUBLE_EQ(v.F("ProjSum")->AsFloat(), 6.0);
    EXPECT_DOUBLE_EQ(v.F("Menge")->AsFloat(), 7.0);
    const QVariantList stored =
        WorkshopRows(db, "SELECT Store, StoreMenge, Bezeichnung FROM bauteilvariante WHERE ID=?", {ids.var1N4148SOD80})
            .value(0);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].toInt(), 17);
    EXPECT_DOUBLE_EQ(stored[1].toDouble(), 2.5);
    EXPECT_EQ(stored[2].toString(), QStringLiteral("1N4148 MiniMELF"));

    // A new variant comes back by its own key, with its sums.
    v.q.Append();
    v.F("Bauteil_ID")->SetReadOnly(false);
    v.F("Bauteil_ID")->SetAsInteger(ids.part1N4148);
    v.F("Bezeichnung")->SetAsString(QStringLiteral("1N4148 SOT-23"));
    for (const char* f : {"Status", "SMD", "Art"}) {
        v.F(f)->SetReadOnly(false);
        v.F(f)->SetAsInteger(0);
    }
    v.q.Post();
    const qint64 newId = v.F("ID")->AsLargeInt();
    EXPECT_GT(newId, ids.varBestueckung);
    EXPECT_EQ(v.F("Bezeichnung")->AsString(), QStringLiteral("1N4148 SOT-23"));
    EXPECT_EQ(WorkshopValue(db, "SELECT Bezeichnung FROM bauteilvariante WHERE ID=?", {newId}).toString(),
              QStringLiteral("1N4148 SOT-23"));
    EXPECT_TRUE(v.F("Menge")->IsNull());
}

TEST(PartRecords, VariantSumsAndPostsOnSqlite)
{
    TWorkshop w;
    ExpectSums(w.DB(), w.Ids());
}

struct Server {
    const char* name;
    ServerParams (*params)();
};
void PrintTo(const Server& s, std::ostream* os) { *os << s.name; }

class PartRecordsServer : public ::testing::TestWithParam<Server> {};

TEST_P(PartRecordsServer, VariantSumsAndPosts)
{
    TServerWorkshop w(GetParam().params(), "parts");
    ExpectSums(w.DB(), w.Ids());
}

INSTANTIATE_TEST_SUITE_P(Servers, PartRecordsServer,
                         ::testing::Values(Server{"MariaDB", &MariaDBParams}, Server{"PostgreSQL", &PostgresParams}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
