// The value calculator: the distinct resistor values of the catalogue's
// technical data on SQLite and the servers, the field reaching the SQL only
// as a bound path, and the window driven through its controls together with
// the divider calculator that takes the values over.
#include "extras/ExtrasPage.h"
#include "db/Navigate.h"
#include "extras/fCalcR.h"
#include "extras/fClacW.h"
#include "extras/uClacW.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "common/QxUtilK.h"
#include "support/Workshop.h"
#include "support/WorkshopTecData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

QVector<double> Numbers(const QVector<TValues>& v)
{
    QVector<double> out;
    for (const TValues& x : v) out << x.Value;
    return out;
}

QStringList Names(TZReadOnlyQuery* q)
{
    QStringList out;
    if (!q->Active()) return out;
    for (q->First(); !q->Eof(); q->Next()) out << q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    q->First();
    return out;
}

void CheckValues(TZConnection& db, const TWorkshopIds& id)
{
    const TWorkshopResistors r = AddWorkshopResistors(db, id);
    const QString f = kWorkshopResistorField;
    struct Case {
        const char* min;
        const char* max;
        QVector<double> values;
    } cases[] = {
        // Ascending by number although the text order differs; 0 is no value.
        {"", "", {4.7, 1000, 2200, 10000}},
        {"1k", "", {1000, 2200, 10000}},
        {"", "2,2k", {4.7, 1000, 2200}},
        {"1.5k", "5k", {2200}},
        {"abc", "", {4.7, 1000, 2200, 10000}},  // a bound that is no number counts 0
    };
    for (const Case& c : cases) {
        const QVector<TValues> v = ClacWValues(&db, {f, QString::fromUtf8(c.min), QString::fromUtf8(c.max)});
        EXPECT_EQ(Numbers(v), c.values) << c.min << " / " << c.max;
    }
    const QVector<TValues> all = ClacWValues(&db, {f, {}, {}});
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0].ID, r.var4R7);
    EXPECT_EQ(all[1].ID, r.var1k);
    EXPECT_EQ(all[3].ID, id.var10k);
    // Both the packages in use, the variants without one as one item.
    const auto packages = ClacWPackages(&db, {f, {}, {}});
    QList<qint64> ids;
    for (const auto& p : packages) ids << p.first;
    EXPECT_EQ(ids.size(), 2);
    EXPECT_TRUE(ids.contains(0));
    EXPECT_TRUE(ids.contains(id.case0805));
    EXPECT_TRUE(ClacWValues(&db, {QStringLiteral("Bauform"), QStringLiteral("1"), {}}).isEmpty());
}

TEST(ValueCalc, DistinctValuesAscending)
{
    TWorkshop w;
    CheckValues(w.DB(), w.Ids());
}

struct ValueServer {
    const char* name;
    ServerParams (*params)();
};
class ValueCalcServer : public ::testing::TestWithParam<ValueServer> {};

TEST_P(ValueCalcServer, DistinctValuesAscending)
{
    TServerWorkshop w(GetParam().params(), "extras");
    CheckValues(w.DB(), w.Ids());
}

INSTANTIATE_TEST_SUITE_P(Servers, ValueCalcServer,
                         ::testing::Values(ValueServer{"MariaDB", &MariaDBParams}, ValueServer{"PostgreSQL", &PostgresParams},
                                           ValueServer{"Firebird", &FirebirdParams}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ValueCalc, FieldReachesTheSqlOnlyAsBoundPathOrDefinedName)
{
    const QString hostile = QStringLiteral("x')) OR 1=1 --");
    const TClacWFilter filter{hostile, QStringLiteral("1"), QStringLiteral("2")};
    for (int kind : {0, 1, 2, 3}) {
        const QString sql = ClacWVariSQL(kind, filter, {0, 7}).join(QLatin1Char('\n'));
        EXPECT_FALSE(sql.contains(hostile)) << kind;
        EXPECT_TRUE(sql.contains(QStringLiteral(":TCP"))) << kind;
        EXPECT_TRUE(sql.contains(QStringLiteral(":GID1"))) << kind;
    }
    // MS SQL cannot bind a path: a name with quotes is refused outright.
    EXPECT_THROW(ClacWVariSQL(4, filter, {}), Exception);

    TWorkshop w;
    AddWorkshopResistors(w.DB(), w.Ids());
    EXPECT_NO_THROW(CheckClacWField(&w.DB(), kWorkshopResistorField));
    EXPECT_THROW(CheckClacWField(&w.DB(), hostile), Exception);
    EXPECT_THROW(CheckClacWField(&w.DB(), QStringLiteral("Nicht definiert")), Exception);
}

struct ValueCalcWindow : ::testing::Test {
    TWorkshop w;
    TWorkshopResistors r = AddWorkshopResistors(w.DB(), w.Ids());
    std::unique_ptr<QWidget> main = std::make_unique<QWidget>();
    TExtrasPage* page = new TExtrasPage(new QWidget(main.get()), nullptr, nullptr, main.get());
    QString layout = w.Dir() + QStringLiteral("/Tables.txt");
    TfrmClacW* Open()
    {
        page->CalcWConnection = [this] { return &w.DB(); };
        QTest::mouseClick(page->btnCalcW, Qt::LeftButton);
        TfrmClacW* c = page->frmClacW;
        if (c) c->TableFile = layout;
        return c;
    }
    void Choose(TfrmClacW* c, const QString& field) { c->cboTecData->setCurrentIndex(c->cboTecData->findText(field)); }
};

TEST_F(ValueCalcWindow, ListsVariantsAndFeedsTheDivider)
{
    QTest::mouseClick(page->btnCalcR, Qt::LeftButton);
    TfrmCalcR* divider = page->frmCalcR;
    ASSERT_NE(divider, nullptr);
    TfrmClacW* c = Open();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(c->parentWidget(), main.get());
    ASSERT_GE(c->cboTecData->findText(kWorkshopResistorField), 0);
    EXPECT_GE(c->cboTecData->findText(QStringLiteral("Bauform")), 0);
    Choose(c, kWorkshopResistorField);
    // Every variant with the field, ordered by the value column (text here).
    EXPECT_EQ(Names(c->qVari.get()).size(), 5);
    EXPECT_TRUE(Names(c->qVari.get()).contains(QStringLiteral("0R 0805")));
    TField* value = c->qVari->FieldByName(QStringLiteral("TD_Wert"));
    EXPECT_EQ(value->DisplayLabel(), kWorkshopResistorField);
    ASSERT_EQ(c->TypCaseItems.size(), 2);

    // The divider takes the values over: one row per value.
    ASSERT_EQ(divider->grdCalc->rowCount(), 4);
    EXPECT_EQ(divider->grdCalc->item(1, 0)->text(), QStringLiteral("1k"));

    QTest::keyClicks(c->edMin, QStringLiteral("1k"));
    EXPECT_EQ(Numbers(c->Values()), (QVector<double>{1000, 2200, 10000}));
    EXPECT_EQ(Names(c->qVari.get()).size(), 3);
    ASSERT_EQ(divider->grdCalc->rowCount(), 3);
    EXPECT_EQ(divider->grdCalc->item(0, 0)->text(), QStringLiteral("1k"));

    // Only the variants without a package; the value list keeps all.
    QCheckBox* none = nullptr;
    for (QCheckBox* b : c->TypCaseItems)
        if (b->property("ID").toLongLong() == 0) none = b;
    ASSERT_NE(none, nullptr);
    QTest::mouseClick(none, Qt::LeftButton);
    EXPECT_EQ(Names(c->qVari.get()), QStringList{QStringLiteral("2k2 bedrahtet")});
    EXPECT_EQ(c->Values().size(), 3);
    // The other field keeps the checked package by name where it occurs: not here.
    c->edMin->clear();
    Choose(c, QStringLiteral("Bauform"));
    ASSERT_EQ(c->TypCaseItems.size(), 1);
    EXPECT_FALSE(c->TypCaseItems[0]->isChecked());

    // A double click jumps to the part and variant.
    QList<QPair<qint64, qint64>> jumps;
    QObject owner;
    Navigator().Register(TNavTarget::Variant, &owner, [&jumps](const TNavKey& k) {
        jumps.append({k.id2, k.id});
        return true;
    });
    c->grdWBautDblClick();
    Navigator().Unregister(TNavTarget::Variant, &owner);
    EXPECT_EQ(jumps, (QList<QPair<qint64, qint64>>{{w.Ids().partBC547, w.Ids().varBC547B}}));

    // Closing hides; the button shows the same window again.
    c->close();
    EXPECT_FALSE(c->isVisible());
    QTest::mouseClick(page->btnCalcW, Qt::LeftButton);
    EXPECT_EQ(page->frmClacW, c);
}

TEST_F(ValueCalcWindow, DividerMenuOpensItAndTheFieldIsKept)
{
    QTest::mouseClick(page->btnCalcR, Qt::LeftButton);
    page->CalcWConnection = [this] { return &w.DB(); };
    page->frmCalcR->OnWahlR();  // "Auswahl TecData Widerstandswert"
    TfrmClacW* c = page->frmClacW;
    ASSERT_NE(c, nullptr);
    c->TableFile = layout;
    Choose(c, kWorkshopResistorField);
    delete c;  // at program end the chosen field goes into the layout file
    EXPECT_EQ(page->frmClacW, nullptr);
    TStringList list;
    LoadStringsUTF8(list, layout);
    EXPECT_EQ(list.Values(QStringLiteral("frmClacW.WertSelect")), kWorkshopResistorField);

    // The next window reads it back and computes at once.
    page->CalcWConnection = [this] { return &w.DB(); };
    auto next = std::make_unique<TfrmClacW>(main.get(), &w.DB());
    next->TableFile = layout;
    next->show();
    EXPECT_EQ(next->cboTecData->currentText(), kWorkshopResistorField);
    EXPECT_EQ(next->Values().size(), 4);
}

}  // namespace
