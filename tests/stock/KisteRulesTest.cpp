// The box rules on SQLite, MariaDB and PostgreSQL: the stock sum with related
// variants, which boxes still hold rows, the release of a deleted box's rows
// and the compartment texts by stock row.
#include "support/Workshop.h"
#include "support/WorkshopBoxes.h"

#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "stock/uKiste.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

void CheckBoxRules(TZConnection& db, const TWorkshopIds& id)
{
    const TWorkshopBoxes b = AddWorkshopBoxes(db, id);
    EXPECT_EQ(CalcKisteMenge(&db, 0), 0);
    EXPECT_EQ(CalcKisteMenge(&db, id.var1N4148SOD80), 7);  // no related group: its own rows
    const qint64 group = WorkshopInsert(db, "bauteilverwandt", {{"Bezeichnung", "Schaltdioden"}});
    WorkshopValue(db, "UPDATE bauteilvariante SET BauteilVerwandt_ID = ? WHERE ID = ?", {group, id.var1N4148SOD80});
    WorkshopValue(db, "UPDATE bauteilvariante SET BauteilVerwandt_ID = ? WHERE ID = ?", {group, id.varS1N4});
    EXPECT_EQ(CalcKisteMenge(&db, id.var1N4148SOD80), 15);  // with S1N4's 8
    EXPECT_EQ(CalcKisteMenge(&db, id.var10k), 101);          // the deleted row counts as well

    // A box whose only row is flagged deleted still holds it.
    EXPECT_TRUE(KisteHasStockRows(&db, b.boxAlt));
    EXPECT_TRUE(KisteHasStockRows(&db, id.boxA2));
    EXPECT_FALSE(KisteHasStockRows(&db, id.boxRegalA));

    const QDateTime old(QDate(2001, 1, 1), QTime(0, 0));
    WorkshopValue(db, "UPDATE bauteilkiste SET AendDatum = ? WHERE ID = ?", {old, b.stockAltDeleted});
    KisteReleaseStockRows(&db, b.boxAlt);
    const QVariantList row = WorkshopRows(db, "SELECT Kiste_ID, Menge, AendDatum FROM bauteilkiste WHERE ID = ?",
                                          {b.stockAltDeleted}).value(0);
    ASSERT_EQ(row.size(), 3);
    EXPECT_TRUE(row[0].isNull());
    EXPECT_EQ(row[1].toDouble(), 1);
    EXPECT_GT(row[2].toDateTime(), old);  // the change is stamped
    EXPECT_FALSE(KisteHasStockRows(&db, b.boxAlt));

    TStringList list;
    FillslKisteLagerNr(list, &db);
    QStringList texts;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Objects(i) == TStringList::TObject(b.stockBC547Box12) || list.Objects(i) == TStringList::TObject(b.stockS1N4F2Y0))
            texts << list[i];
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"Box 12 [A3 X:2]", "Kiste A2 [F2 Y:0]"}));
}

TEST(KisteRules, OnSQLite)
{
    TWorkshop w;
    CheckBoxRules(w.DB(), w.Ids());
}

struct KisteServer {
    const char* name;
    ServerParams (*params)();
};
class KisteRulesServer : public ::testing::TestWithParam<KisteServer> {};

TEST_P(KisteRulesServer, SameRules)
{
    TServerWorkshop w(GetParam().params(), "stock");
    CheckBoxRules(w.DB(), w.Ids());
}

INSTANTIATE_TEST_SUITE_P(Servers, KisteRulesServer,
                         ::testing::Values(KisteServer{"MariaDB", &MariaDBParams}, KisteServer{"PostgreSQL", &PostgresParams}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
