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
#include "common/QxUtilK.h"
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
    // The SQL text comes first because the parameter is looked up in it, and the update statements
    // are filled before they are adapted to the kind. The events are attached before Open, so that
    // they already act on this first opening.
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
    // Reads from the current row, so a Locate, Edit or Append decides which variant is meant.
    TField* F(const char* name) { return q.FieldByName(QLatin1String(name)); }
};

// Checks the sums of a variant with and without dependent rows, then edits one variant and appends
// another through the same list. Each Post has to bring the calculated columns back, not only the
// written ones.
void ExpectSums(TZConnection& db, const TWorkshopIds& ids)
{
    TVariantList v(db, ids.part1N4148);
    ASSERT_TRUE(v.q.Locate(QStringLiteral("ID"), ids.var1N4148SOD80));
    EXPECT_DOUBLE_EQ(v.F("Menge")->AsFloat(), 7.0);
    EXPECT_DOUBLE_EQ(v.F("MengeMin")->AsFloat(), 2.0);
    EXPECT_DOUBLE_EQ(v.F("BestellSum")->AsFloat(), 5.0);
    EXPECT_DOUBLE_EQ(v.F("ProjSum")->AsFloat(), 6.0);
    // The rest is stock minus project demand, 7 - 6 = 1.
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
    // The sums are calculated, not stored, so they are right after the Post only if the refresh
    // statement calculates them as the list does.
    EXPECT_DOUBLE_EQ(v.F("ProjSum")->AsFloat(), 6.0);
    EXPECT_DOUBLE_EQ(v.F("Menge")->AsFloat(), 7.0);
    // Read straight from the table, as the list does not show whether an unlisted column was
    // overwritten.
    const QVariantList stored =
        WorkshopRows(db, "SELECT Store, StoreMenge, Bezeichnung FROM bauteilvariante WHERE ID=?", {ids.var1N4148SOD80})
            .value(0);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].toInt(), 17);
    EXPECT_DOUBLE_EQ(stored[1].toDouble(), 2.5);
    EXPECT_EQ(stored[2].toString(), QStringLiteral("1N4148 MiniMELF"));

    // A new variant comes back by its own key, with its sums.
    v.q.Append();
    // The list marks these columns read-only, so the flag is lifted before a value is assigned;
    // the new row needs them filled.
    v.F("Bauteil_ID")->SetReadOnly(false);
    v.F("Bauteil_ID")->SetAsInteger(ids.part1N4148);
    v.F("Bezeichnung")->SetAsString(QStringLiteral("1N4148 SOT-23"));
    for (const char* f : {"Status", "SMD", "Art"}) {
        v.F(f)->SetReadOnly(false);
        v.F(f)->SetAsInteger(0);
    }
    v.q.Post();
    const qint64 newId = v.F("ID")->AsLargeInt();
    // The key must be a new one, above that of an existing variant, which shows that the refresh
    // did not land on an old row.
    EXPECT_GT(newId, ids.varBestueckung);
    EXPECT_EQ(v.F("Bezeichnung")->AsString(), QStringLiteral("1N4148 SOT-23"));
    EXPECT_EQ(WorkshopValue(db, "SELECT Bezeichnung FROM bauteilvariante WHERE ID=?", {newId}).toString(),
              QStringLiteral("1N4148 SOT-23"));
    // The new variant has no stock rows yet, so its sum is NULL and not 0.
    EXPECT_TRUE(v.F("Menge")->IsNull());
}

// Returns the part names in the order of the statement. An empty pattern lists all parts, and
// idMatch only counts together with a pattern.
QStringList PartList(TZConnection& db, const QString& pattern, qint64 idMatch = 0)
{
    TZQuery q;
    q.Connection = &db;
    q.BeforeOpen = qryBeforeOpen;  // fits LIKE to the kind, as for the page's list
    q.SQL.SetText(BauteilListSQL(db.Kind(), !pattern.isEmpty(), idMatch));
    if (!pattern.isEmpty()) {
        // The parameters are set under the same conditions under which the statement was asked for
        // them: Like1 with a pattern, ID1 only with a positive key as well.
        q.ParamByName(QStringLiteral("Like1"))->SetValue(pattern);
        if (idMatch > 0) q.ParamByName(QStringLiteral("ID1"))->SetValue(idMatch);
    }
    q.Open();
    QStringList names;
    for (q.First(); !q.Eof(); q.Next()) names << q.FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    return names;
}

// Statements whose text or behaviour depends on the kind: the filtered list,
// the name test, the "still used" test and the delete cascade with the
// servers' own foreign keys.
void ExpectListsAndDelete(TZConnection& db, const TWorkshopIds& ids)
{
    // Without a filter all five parts come, sorted by name.
    EXPECT_EQ(PartList(db, {}), (QStringList{"10k", "1N4148", "BC547", "Bestückung", "S1N4"}));
    // S1N4 contains the typed text too, but not at its start, so it must not appear.
    EXPECT_EQ(PartList(db, BauteilFilterPattern(QStringLiteral("1N4"))), QStringList{"1N4148"});
    EXPECT_EQ(PartList(db, BauteilFilterPattern(QStringLiteral("1n4"))), QStringList{"1N4148"});
    // A leading asterisk lifts the tie to the start. The name S1N4 does not contain the word, so
    // the filter also looks at more than the name.
    EXPECT_EQ(PartList(db, BauteilFilterPattern(QStringLiteral("*schottky"))), QStringList{"S1N4"});
    // Typed "_" and "%" are part of the name, not wildcards.
    EXPECT_TRUE(PartList(db, BauteilFilterPattern(QStringLiteral("BC_47"))).isEmpty());
    EXPECT_TRUE(PartList(db, BauteilFilterPattern(QStringLiteral("%4148"))).isEmpty());
    // Typed digits may mean a key: the part is found by its ID although its name has no such
    // number.
    const QString digits = QString::number(ids.partBestueckung);
    EXPECT_TRUE(PartList(db, BauteilFilterPattern(digits), ids.partBestueckung).contains(QStringLiteral("Bestückung")));

    // The result is the key of the part that has the name, regardless of case, or 0 if there is
    // none.
    EXPECT_EQ(BauteilNameExists(&db, QStringLiteral("bc547")), ids.partBC547);
    EXPECT_EQ(BauteilNameExists(&db, QStringLiteral("BC_47")), 0);
    EXPECT_EQ(BauteilNameExists(&db, QStringLiteral("BC%")), 0);
    // The last argument leaves out the part being edited, so that its own name does not count as a
    // duplicate.
    EXPECT_EQ(BauteilNameExists(&db, QStringLiteral("BC547"), ids.partBC547), 0);

    // Variant 0 asks about the whole part. The position uses its SOD-80 variant, so the same
    // question about the DO-35 variant gives an empty text.
    EXPECT_EQ(BauteilUseDetail(&db, ids.part1N4148, 0),
              QStringLiteral("Projekte: Netzteil 5V, Position D1-D3"));
    EXPECT_EQ(BauteilUseDetail(&db, ids.part1N4148, ids.var1N4148DO35), QString());
    EXPECT_EQ(BauteilUseDetail(&db, ids.partBC547, 0), QString());

    // The cascade deletes through the main connection, so that one is pointed at the tested
    // database; only then do its deletes belong to the transaction below.
    TZConnection* before = AppContext().DB;
    AppContext().DB = &db;
    {
        TTransactionGuard tx(db);
        // Dependent rows go first and the part row last, which the servers' foreign keys call for.
        BauteilDeleteCascade(&db, ids.partBC547);
        db.ExecuteDirect(QStringLiteral("DELETE FROM bauteil WHERE ID = ?"), {ids.partBC547});
        tx.Commit();
    }
    AppContext().DB = before;
    // The order itself survives the delete with its quantity of 100; only its five references are
    // cleared.
    const QVariantList order = WorkshopRows(db, "SELECT Bauteil_ID, BauteilVariante_ID, BauteilKiste_ID, "
                                                "Lief1_BauteilAdr_ID, Lief2_BauteilAdr_ID, Menge FROM bestellen WHERE ID=?",
                                            {ids.orderBC547})
                                   .value(0);
    ASSERT_EQ(order.size(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(order[i].isNull()) << i;
    EXPECT_DOUBLE_EQ(order[5].toDouble(), 100.0);
    EXPECT_EQ(WorkshopValue(db, "SELECT COUNT(*) FROM bauteilvariante WHERE Bauteil_ID=?", {ids.partBC547}).toInt(), 0);
    // This counts the whole table, so a cascade that reached the stock of other parts would show
    // up here.
    EXPECT_EQ(WorkshopValue(db, "SELECT COUNT(*) FROM bauteilkiste").toInt(), 2);
}

TEST(PartRecords, VariantSumsAndPostsOnSqlite)
{
    TWorkshop w;
    ExpectSums(w.DB(), w.Ids());
}

TEST(PartRecords, ListsNameTestAndCascadeOnSqlite)
{
    TWorkshop w;
    ExpectListsAndDelete(w.DB(), w.Ids());
}

TEST(PartRecords, TextsOfCodedColumnsAndReferences)
{
    // Name, number in brackets and case are joined, and empty pieces drop out with their
    // separators. With nothing to show the long text is a dash, while the short text stays empty.
    EXPECT_EQ(VariantLongText("1N4148", "1N4148-GS08", "SOD-80"), QStringLiteral("1N4148 (1N4148-GS08) / SOD-80"));
    EXPECT_EQ(VariantLongText("", "1N4148-GS08", ""), QStringLiteral("1N4148-GS08"));
    EXPECT_EQ(VariantLongText("", "", "SOD-80"), QStringLiteral("SOD-80"));
    EXPECT_EQ(VariantLongText("", "", ""), QStringLiteral("-"));
    EXPECT_EQ(VariantShortText("", "", "SOD-80"), QStringLiteral("SOD-80"));
    EXPECT_EQ(VariantShortText("", "", ""), QString());
    EXPECT_EQ(BVariStatusText(QVariant()), QString());
    EXPECT_EQ(BVariStatusText(7), QStringLiteral("gesperrt"));
    // A code without a text is shown as its number instead of being hidden, and NULL gives an
    // empty text.
    EXPECT_EQ(BVariStatusText(12), QStringLiteral("12"));
    // NULL stock counts as 0, so the rest is 0 - 6 = -6. With the third argument true the rest is
    // left out, and numbers are written with a decimal comma: 50 - 0.75 gives 49,25.
    EXPECT_EQ(BVariProjSumText(6.0, QVariant(), false, "Rest"), QStringLiteral("6 (Rest -6)"));
    EXPECT_EQ(BVariProjSumText(2.5, 1.0, true, "Rest"), QStringLiteral("2,5"));
    EXPECT_EQ(BVariProjSumText(0.75, 50.0, false, "Rest"), QStringLiteral("0,75 (Rest 49,25)"));
    // Items are split at the bar, and quotes around an item are removed.
    EXPECT_EQ(LangItems(QStringLiteral("Neu|\"2. Wahl\"|gebraucht")), (QStringList{"Neu", "2. Wahl", "gebraucht"}));
    EXPECT_TRUE(IsWebLink("https://www.vishay.com/x?q=1"));
    // Other schemes, a scheme without a host and a bare host name are all refused.
    for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "ftp://host/x", "https://", "www.vishay.com"})
        EXPECT_FALSE(IsWebLink(QString::fromLatin1(bad))) << bad;
}

// SQL Server accepts a selected column outside an aggregate only if GROUP BY names it, so the list
// and the refresh statement have to spell out every such column.
TEST(PartRecords, MsSqlGroupsEveryVariantColumn)
{
    for (const QStringList& sql : {BVariListSQL(4), BVariRefreshSQL(5)}) {
        QString groupBy;
        // Each statement is a list of lines; the GROUP BY line is picked out by how it starts.
        for (const QString& line : sql)
            if (line.startsWith(QLatin1String("GROUP BY"))) groupBy = line;
        ASSERT_FALSE(groupBy.isEmpty());
        EXPECT_TRUE(groupBy.contains(QStringLiteral(" b.\"StoreMenge\"")));
        EXPECT_TRUE(groupBy.contains(QStringLiteral(" b.\"TecData\"")));
        EXPECT_TRUE(groupBy.endsWith(QStringLiteral(", c.ID, v.ID, a.Bezeichnung, c.Bezeichnung, c.Gewicht, c.SMD, "
                                                    "v.Bezeichnung, a.Bezeichnung")));
    }
    // For kind 0 grouping by the keys and the address name is enough, so the clause stays short.
    EXPECT_EQ(BVariListSQL(0).filter(QStringLiteral("GROUP BY")), QStringList{"GROUP BY b.ID, c.ID, v.ID, a.Bezeichnung"});
    // The refresh finds the row by its own key only.
    const QString refresh = BVariRefreshSQL(0).join(QLatin1Char(' '));
    EXPECT_TRUE(refresh.contains(QStringLiteral("WHERE b.ID = :ID")));
    EXPECT_FALSE(refresh.contains(QStringLiteral("MAX(ID)")));
    EXPECT_FALSE(refresh.contains(QStringLiteral("AendDatum")));
    // Both columns are missing from the written ones, which is why the edit in ExpectSums leaves
    // 17 and 2.5 in place.
    EXPECT_FALSE(BVariWrittenColumns().contains(QStringLiteral("Store")));
    EXPECT_FALSE(BVariWrittenColumns().contains(QStringLiteral("StoreMenge")));
}

struct Server {
    const char* name;
    // Called only inside a test, so registering the suite does not yet need the server parameters.
    ServerParams (*params)();
};
void PrintTo(const Server& s, std::ostream* os) { *os << s.name; }

class PartRecordsServer : public ::testing::TestWithParam<Server> {};

TEST_P(PartRecordsServer, VariantSumsAndPosts)
{
    TServerWorkshop w(GetParam().params(), "parts");
    ExpectSums(w.DB(), w.Ids());
}

TEST_P(PartRecordsServer, ListsNameTestAndCascade)
{
    TServerWorkshop w(GetParam().params(), "parts");
    ExpectListsAndDelete(w.DB(), w.Ids());
}

// Firebird groups only by what it selects: the variant list reads its sums without grouping.
TEST(PartRecordsFirebird, TheVariantListReadsItsSums)
{
    // This reads without posting, and the expected figures are those ExpectSums uses for the same
    // two variants.
    TServerWorkshop w(FirebirdParams(), "parts");
    const TWorkshopIds& ids = w.Ids();
    TVariantList v(w.DB(), ids.part1N4148);
    ASSERT_TRUE(v.q.Locate(QStringLiteral("ID"), ids.var1N4148SOD80));
    EXPECT_DOUBLE_EQ(v.F("Menge")->AsFloat(), 7.0);
    EXPECT_DOUBLE_EQ(v.F("MengeMin")->AsFloat(), 2.0);
    EXPECT_DOUBLE_EQ(v.F("BestellSum")->AsFloat(), 5.0);
    EXPECT_DOUBLE_EQ(v.F("ProjSum")->AsFloat(), 6.0);
    EXPECT_EQ(v.F("Gehause")->AsString(), QStringLiteral("SOD-80"));
    ASSERT_TRUE(v.q.Locate(QStringLiteral("ID"), ids.var1N4148DO35));
    EXPECT_TRUE(v.F("Menge")->IsNull());
    // As many rows as the part has variants: without grouping, the joins must neither repeat a
    // variant nor drop one that has no stock.
    EXPECT_EQ(v.q.RecordCount(), WorkshopValue(w.DB(), QStringLiteral("SELECT COUNT(*) FROM bauteilvariante WHERE Bauteil_ID=?"),
                                               {ids.part1N4148}).toInt());
}

// Every TEST_P above runs once for each of these servers, each time on a workshop built for that
// test.
INSTANTIATE_TEST_SUITE_P(Servers, PartRecordsServer,
                         ::testing::Values(Server{"MariaDB", &MariaDBParams}, Server{"PostgreSQL", &PostgresParams},
                                           Server{"Firebird", &FirebirdParams}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
