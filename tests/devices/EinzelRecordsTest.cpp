// Single devices without widgets: batches of units, their defaults and
// numbers, the rules of the record fields, the delete with the history, and
// the list's filters; on SQLite and on the test servers.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopEinzel.h"

#include "common/OsAccount.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "devices/uEinzel.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"

#include <QSet>
#include <gtest/gtest.h>
#include <memory>

namespace {

using workshop::TEinzelRows;

struct Kind {
    const char* name;
    ServerParams (*params)();  // nullptr: SQLite
};
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

class EinzelRecords : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (GetParam().params) server = std::make_unique<TServerWorkshop>(GetParam().params(), "einzel");
        else local = std::make_unique<TWorkshop>();
        x = workshop::AddEinzelRows(DB());
        list = std::make_unique<TEinzelList>(&DB());
        // The cascades run on the program's main connection.
        AppContext().DB = &DB();
        SetDefaultConnection(&DB());
    }
    void TearDown() override
    {
        list.reset();
        AppContext().DB = nullptr;
        SetDefaultConnection(nullptr);
    }
    TZConnection& DB() { return server ? server->DB() : local->DB(); }
    QList<QVariantList> Rows(const QString& sql, const QVariantList& v = {}) { return WorkshopRows(DB(), sql, v); }
    QVariant Value(const QString& sql, const QVariantList& v = {}) { return WorkshopValue(DB(), sql, v); }
    // The units made after the fixture's one, in the order they were made.
    QList<QVariantList> NewUnits(const QString& columns)
    {
        return Rows(QStringLiteral("SELECT %1 FROM projekteinzel WHERE ID > ? ORDER BY ID").arg(columns), {x.unit});
    }
    QVariant F(const char* field) { return list->q->FieldByName(QLatin1String(field))->Value(); }

    std::unique_ptr<TWorkshop> local;
    std::unique_ptr<TServerWorkshop> server;
    TEinzelRows x;
    std::unique_ptr<TEinzelList> list;
};

TEST_P(EinzelRecords, BatchNumbersTheSerialsAndGivesEveryUnitItsOwnCode)
{
    struct Case {
        QString serial;
        QStringList expected;
    };
    // Leading zeros are not kept: the first unit gets the number itself.
    const Case cases[] = {{"98", {"98", "99", "100"}}, {"0042", {"42", "43", "44"}}, {"", {"", "", ""}}};
    const TEinzelSource src = EinzelSourceOfOwner(&DB(), x.device);
    EXPECT_EQ(src.ArtikelNr, QStringLiteral("MG-100-A"));
    list->DoOpen(0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial.toStdString());
        DB().ExecuteDirect(QStringLiteral("DELETE FROM projekteinzel WHERE ID > ?"), {x.unit});
        list->DoOpen(0, 0, 0);
        TEinzelBatch b;
        b.Count = 3;
        b.Serial = c.serial;
        b.Version = QStringLiteral("V2");
        b.Bearbeitet = QDate(2026, 12, 1);
        b.Bearbeiter = OsAccountName();
        b.Barcode = true;
        EXPECT_EQ(CreateEinzelBatch(*list, src, b), 3);
        EXPECT_FALSE(list->q->IsEditing());
        const auto units = NewUnits(QStringLiteral("SNr, Barcode, GNr, Projekt_ID, Bauteil_ID, BauteilVariante_ID, FVersion, Bearbeiter, Status, Menge"));
        ASSERT_EQ(units.size(), 3);
        QSet<QString> codes;
        for (int i = 0; i < 3; ++i) {
            const QVariantList& u = units[i];
            EXPECT_EQ(u[0].toString(), c.expected[i]);
            EXPECT_FALSE(u[1].toString().isEmpty());
            codes << u[1].toString();
            EXPECT_EQ(u[2].toString(), QStringLiteral("MG-100-A"));  // the variant's article number
            EXPECT_EQ(u[3].toLongLong(), x.device);
            EXPECT_EQ(u[4].toLongLong(), x.partMessgeraet);
            EXPECT_EQ(u[5].toLongLong(), x.varMG100);
            EXPECT_EQ(u[6].toString(), QStringLiteral("V2"));
            EXPECT_EQ(u[7].toString(), OsAccountName());
            EXPECT_EQ(u[8].toInt(), 0);
            EXPECT_DOUBLE_EQ(u[9].toDouble(), 1.0);
        }
        EXPECT_EQ(codes.size(), 3);
    }
}

TEST_P(EinzelRecords, UnitsTakeTheirPartOnlyFromTheirSource)
{
    // The device page shows another part; it must not leak into a batch.
    list->DeviceDefaults = [this](qint64& part, qint64& variant) {
        part = x.partNetzgeraet;
        variant = x.varNG1;
    };
    list->DoOpen(0, 0, 0);
    TEinzelBatch b;
    b.Count = 2;
    // From a part variant: no project, and the units are saved all the same.
    EXPECT_EQ(CreateEinzelBatch(*list, EinzelSourceOfVariant(&DB(), x.varMG100), b), 2);
    // From a project without a part: no part either.
    EXPECT_EQ(CreateEinzelBatch(*list, EinzelSourceOfOwner(&DB(), x.projectNoPart), b), 2);
    const auto units = NewUnits(QStringLiteral("Projekt_ID, Bauteil_ID, BauteilVariante_ID, GNr"));
    ASSERT_EQ(units.size(), 4);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(units[i][0].isNull());
        EXPECT_EQ(units[i][1].toLongLong(), x.partMessgeraet);
        EXPECT_EQ(units[i][2].toLongLong(), x.varMG100);
        EXPECT_EQ(units[i][3].toString(), QStringLiteral("MG-100-A"));
    }
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(units[i][0].toLongLong(), x.projectNoPart);
        EXPECT_TRUE(units[i][1].isNull());
        EXPECT_TRUE(units[i][2].isNull());
        EXPECT_TRUE(units[i][3].isNull() || units[i][3].toString().isEmpty());
    }
    // A plain new unit does start with the device page's part.
    list->q->Append();
    EXPECT_EQ(F("Bauteil_ID").toLongLong(), x.partNetzgeraet);
    EXPECT_EQ(F("BauteilVariante_ID").toLongLong(), x.varNG1);
    list->q->Cancel();
}

TEST_P(EinzelRecords, DeletingAUnitDeletesItsHistory)
{
    const qint64 other = WorkshopInsert(DB(), QStringLiteral("projekteinzel"), {{"Bezeichnung", QStringLiteral("Zweites")}});
    WorkshopInsert(DB(), QStringLiteral("historie"), {{"Projekteinzel_ID", other}, {"Bezeichnung", QStringLiteral("bleibt")}});
    list->DoOpen(0, 0, 0);
    ASSERT_TRUE(list->q->Locate(QStringLiteral("ID"), x.unit));
    TTestResponder r;
    r.ExpectMessage(QString(), mrYes);
    list->q->Delete();
    r.Verify();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM projekteinzel WHERE ID = ?"), {x.unit}).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM historie WHERE Projekteinzel_ID = ?"), {x.unit}).toInt(), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT Bezeichnung FROM historie WHERE Projekteinzel_ID = ?"), {other}),
              (QList<QVariantList>{{QStringLiteral("bleibt")}}));
}

TEST_P(EinzelRecords, AnotherAddressBringsItsDiscountAndDropsTheContact)
{
    list->DoOpen(0, 0, 0);
    ASSERT_TRUE(list->q->Locate(QStringLiteral("ID"), x.unit));
    // The same address with another contact keeps the discount.
    list->SetAdresse(x.kundeNord, 0);
    EXPECT_DOUBLE_EQ(F("Rabatt").toDouble(), 10.0);
    EXPECT_TRUE(F("AdrK_ID").isNull());
    list->SetAdresse(x.kundeSued, x.frauNord);
    EXPECT_DOUBLE_EQ(F("Rabatt").toDouble(), 5.0);
    EXPECT_TRUE(F("AdrK_ID").isNull());  // a contact of the old customer
    EXPECT_DOUBLE_EQ(F("GPreis").toDouble(), 95.0);
    list->q->Post();
    const auto row = Rows(QStringLiteral("SELECT Adr_ID, AdrK_ID, Rabatt, GPreis FROM projekteinzel WHERE ID = ?"), {x.unit});
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0][0].toLongLong(), x.kundeSued);
    EXPECT_TRUE(row[0][1].isNull());
    EXPECT_DOUBLE_EQ(row[0][2].toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(row[0][3].toDouble(), 95.0);
}

TEST_P(EinzelRecords, ProjectPartAndVariantBringTheirPrices)
{
    list->DoOpen(0, 0, 0);
    list->q->Append();
    // The device's current positions that count: 100 + 50 (the one of status 5 not).
    list->SetProjekt(x.device);
    EXPECT_DOUBLE_EQ(F("EPreis").toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(F("GPreis").toDouble(), 150.0);
    // A project whose positions total 0 leaves the price as it is.
    list->SetProjekt(x.projectNoPart);
    EXPECT_EQ(F("Projekt_ID").toLongLong(), x.projectNoPart);
    EXPECT_DOUBLE_EQ(F("EPreis").toDouble(), 150.0);
    // A part with one variant takes it with its price and article number.
    list->SetBauteil(x.partMessgeraet);
    EXPECT_EQ(F("BauteilVariante_ID").toLongLong(), x.varMG100);
    EXPECT_DOUBLE_EQ(F("EPreis").toDouble(), 250.0);
    EXPECT_EQ(F("ArtikelNr").toString(), QStringLiteral("MG-100-A"));
    // With several variants the variant is left open.
    list->SetBauteil(x.partNetzgeraet);
    EXPECT_TRUE(F("BauteilVariante_ID").isNull());
    list->q->Post();
    EXPECT_TRUE(Value(QStringLiteral("SELECT Projekt_ID FROM projekteinzel WHERE ID = ?"), {list->ID()}).toLongLong() ==
                x.projectNoPart);
}

TEST_P(EinzelRecords, ListFiltersAndQuickSearch)
{
    const qint64 loose = WorkshopInsert(DB(), QStringLiteral("projekteinzel"),
                                        {{"Bezeichnung", QStringLiteral("Lose 100%")}, {"SNr", QStringLiteral("7")}});
    auto ids = [this] {
        QSet<qint64> s;
        for (list->q->First(); !list->q->Eof(); list->q->Next()) s << list->ID();
        return s;
    };
    list->DoOpen(x.device, 0, 0);
    EXPECT_EQ(ids(), (QSet<qint64>{x.unit}));
    // Project 0: the units without a project.
    list->Filter.P = 0;
    list->Reopen();
    EXPECT_EQ(ids(), (QSet<qint64>{loose}));
    list->Filter.Projekt = false;
    list->Filter.Text = true;
    struct Case {
        const char* search;
        QSet<qint64> expected;
    };
    const Case cases[] = {{"m1 nr", {x.unit}}, {"nr", {}}, {"*nr", {x.unit}}, {"lose 100%", {loose}},
                          {"lose 1_0", {}}, {"**", {x.unit, loose}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        list->Filter.Search = QString::fromUtf8(c.search);
        list->Reopen();
        EXPECT_EQ(ids(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EinzelRecords,
                         ::testing::Values(Kind{"SQLite", nullptr}, Kind{"MariaDB", &MariaDBParams},
                                           Kind{"PostgreSQL", &PostgresParams}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EinzelBatch, AFailureInTheMiddleLeavesNoUnits)
{
    TWorkshop w;
    const TEinzelRows x = workshop::AddEinzelRows(w.DB());
    // The second unit is refused by the database.
    w.DB().ExecuteDirect(QStringLiteral("CREATE TRIGGER refuse99 BEFORE INSERT ON projekteinzel WHEN NEW.SNr = '99' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TEinzelList list(&w.DB());
    list.DoOpen(0, 0, 0);
    TEinzelBatch b;
    b.Count = 3;
    b.Serial = QStringLiteral("98");
    EXPECT_ANY_THROW(CreateEinzelBatch(list, EinzelSourceOfOwner(&w.DB(), x.device), b));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM projekteinzel")).toInt(), 1);
    // The list shows what is stored, nothing half made.
    EXPECT_FALSE(list.q->IsEditing());
    EXPECT_EQ(list.q->RecordCount(), 1);
    EXPECT_EQ(list.ID(), x.unit);
    // With barcodes the first post comes before the serial: the same rule.
    b.Barcode = true;
    w.DB().ExecuteDirect(QStringLiteral("DROP TRIGGER refuse99"));
    w.DB().ExecuteDirect(QStringLiteral("CREATE TRIGGER refuse99 BEFORE UPDATE ON projekteinzel WHEN NEW.SNr = '99' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_ANY_THROW(CreateEinzelBatch(list, EinzelSourceOfOwner(&w.DB(), x.device), b));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM projekteinzel")).toInt(), 1);
    EXPECT_EQ(list.q->RecordCount(), 1);
}

TEST(EinzelBatch, SerialStart)
{
    const std::pair<const char*, qint64> cases[] = {{"0042", 42}, {"98", 98}, {"", 0}, {"12a", 0}, {"0", 0}};
    for (const auto& [text, n] : cases) EXPECT_EQ(EinzelSerialStart(QLatin1String(text)), n) << text;
}

}  // namespace
