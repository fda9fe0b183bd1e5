// SMD marking codes: the value decoder and the marking table on the
// calculator page, searched through its edit.
#include "extras/ExtrasPage.h"
#include "db/Navigate.h"
#include "extras/uSmdCode.h"
#include "platform/db/Connection.h"
#include "support/Workshop.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Lets the expected values be written with a decimal point although the decoder puts out a comma:
// "4.7 KOhm" becomes "4,7 KOhm". UTF-8 is needed for the µ.
QString SmdDec(const char* text) { return QString::fromUtf8(text).replace(QLatin1Char('.'), QLatin1Char(',')); }

TEST(SmdDecoder, DigitAndLetterCodes)
{
    // The last digit is a power of ten: "473" is 47 * 10^3 = 47000, and "4702" is 470 * 10^2, the
    // same value. A letter stands for a base value, so "S3" is 4.7 * 10^3. The exponent 9 means
    // minus one: "Z9" is 9.1 / 10 = 0.91. The same number is read as ohms and as picofarads, and
    // the unit steps up only above 1000, which is why "105" stays at 1000 KOhm.
    struct Case {
        const char* code;
        const char *ohm, *cap;  // nullptr: nothing decoded
    } cases[] = {
        {"103", "10 KOhm", "10 nF"},
        {"473", "47 KOhm", "47 nF"},
        {"4702", "47 KOhm", "47 nF"},
        {"102", "1000 Ohm", "1000 pF"},   // exactly 1000 is not scaled
        {"106", "10 MOhm", "10 µF"},
        {"105", "1000 KOhm", "1000 nF"},
        {"S3", "4.7 KOhm", "4.7 nF"},
        {"Z9", "0.91 Ohm", "0.91 pF"},
        {"a1", "25 Ohm", "25 pF"},
        {"A8", nullptr, nullptr},          // 8 is no exponent
        {"s3", nullptr, nullptr},          // letters are case-sensitive
        {"ABC", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const TSmdValue v = DecodeSmdValue(QString::fromUtf8(c.code));
        // A null ohm marks a code that must be refused; its cap is null too, so the text checks
        // have to be skipped.
        if (!c.ohm) {
            EXPECT_FALSE(v.Valid) << c.code;
            continue;
        }
        ASSERT_TRUE(v.Valid) << c.code;
        EXPECT_EQ(v.Resistance, SmdDec(c.ohm)) << c.code;
        EXPECT_EQ(v.Capacitance, SmdDec(c.cap)) << c.code;
    }
}

TSmdTable SampleTable()
{
    TSmdTable t;
    // The search finds its column by the name "stempel", while the page tests address the grid by
    // position, so keep names and order. The base column is empty in all three rows, and the page
    // is expected to hide it.
    t.Columns = QStringList{"stempel", "typ", "hersteller", "base", "gehaeuse", "beschreibung"};
    t.Rows = {{"1A", "BC846A", "NXP", "", "SOT23", "NPN"},
              {"1AM", "MMBT3904", "onsemi", "", "SOT23", "NPN"},
              {"2A", "MMBT3906", "onsemi", "", "SOT23", "PNP"}};
    return t;
}

TEST(SmdTable, SearchByPrefix)
{
    const TSmdTable t = SampleTable();
    // The result holds row indexes. Case is ignored, and "1a" finds "1A" and "1AM" but not "2A".
    EXPECT_EQ(SearchSmdTable(t, QStringLiteral("1a")), (std::vector<int>{0, 1}));
    EXPECT_EQ(SearchSmdTable(t, QStringLiteral("?")).size(), 3u);
    EXPECT_TRUE(SearchSmdTable(t, QString()).empty());
    // Without a column named "stempel" there is nothing to search, so even "?" finds no row.
    TSmdTable noStempel = t;
    noStempel.Columns[0] = QStringLiteral("code");
    EXPECT_TRUE(SearchSmdTable(noStempel, QStringLiteral("?")).empty());
}

TEST(SmdTable, PageDecodesAndListsThroughItsEdit)
{
    auto main = std::make_unique<QWidget>();
    auto* tab = new QWidget(main.get());
    auto* page = new TExtrasPage(tab, nullptr, nullptr, main.get());
    int loads = 0;
    // Must be set before the first key, because typing triggers the load.
    page->SmdCodeSource = [&loads] {
        ++loads;
        return SampleTable();
    };
    // Typed key by key, so the edit changes three times while the table is loaded once.
    QTest::keyClicks(page->edSMDCode, QStringLiteral("473"));
    EXPECT_EQ(page->lbSMDC->text(), SmdDec("47 KOhm\n47 nF"));
    EXPECT_EQ(loads, 1);  // loaded once, on first use
    EXPECT_EQ(page->grdSmdCode->rowCount(), 0);
    EXPECT_EQ(page->grdSmdCode->horizontalHeaderItem(0)->text(), QStringLiteral("Stempel"));
    EXPECT_TRUE(page->grdSmdCode->isColumnHidden(3));  // base

    page->edSMDCode->setText(QStringLiteral("1a"));
    // ASSERT, because item() returns null for a row that does not exist and the next line would
    // dereference it.
    ASSERT_EQ(page->grdSmdCode->rowCount(), 2);
    EXPECT_EQ(page->grdSmdCode->item(1, 1)->text(), QStringLiteral("MMBT3904"));
    EXPECT_EQ(page->lbSMDC->text(), QStringLiteral("1 Ohm\n1 pF"));  // the digit 1, no zeros
    page->edSMDCode->setText(QStringLiteral("?"));
    EXPECT_EQ(page->grdSmdCode->rowCount(), 3);
    EXPECT_EQ(loads, 1);
}

// The catalogue part of the search on one database.
void CheckCatalogueSearch(TZConnection& db, const TWorkshopIds& ids)
{
    // Gives the body the same w.DB() and w.Ids() calls for the local and the server workshop. It
    // holds references only, so the lambda below that captures w must not be called after this
    // function returns.
    struct {
        TZConnection& db;
        TZConnection& DB() { return db; }
        const TWorkshopIds& i;
        const TWorkshopIds& Ids() { return i; }
    } w{db, ids};
    // Markings are separated by semicolons. "1a" matches "1A" and "1AK" but not "2B", so this
    // variant gives two rows.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET SMD_Text = ? WHERE ID = ?"), {QStringLiteral("1A;1AK;2B"), w.Ids().varBC847B});
    // Contains "1A" but does not begin with it, so it must add no row to the four expected below.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET SMD_Text = ? WHERE ID = ?"), {QStringLiteral("X1A"), w.Ids().var10k});
    auto main = std::make_unique<QWidget>();
    auto* page = new TExtrasPage(new QWidget(main.get()), nullptr, nullptr, main.get());
    page->SmdCodeSource = [] { return SampleTable(); };
    page->SmdConnection = [&w] { return &w.DB(); };
    page->edSMDCode->setText(QStringLiteral("1a"));
    ASSERT_EQ(page->grdSmdCode->rowCount(), 4);
    // One row per matching marking of the variant, then the table's rows.
    const QStringList stempel{page->grdSmdCode->item(0, 0)->text(), page->grdSmdCode->item(1, 0)->text(),
                              page->grdSmdCode->item(2, 0)->text(), page->grdSmdCode->item(3, 0)->text()};
    EXPECT_EQ(stempel, (QStringList{"1A", "1AK", "1A", "1AM"}));
    EXPECT_EQ(page->grdSmdCode->item(0, 1)->text(), QStringLiteral("BC847B"));
    EXPECT_EQ(page->grdSmdCode->item(0, 4)->text(), QStringLiteral("SOT-23"));
    // The first cell of a catalogue row carries the part ID in UserRole and the variant ID in
    // UserRole + 1. Rows from the table carry none, which is how the two kinds can be told apart.
    EXPECT_EQ(page->grdSmdCode->item(1, 0)->data(Qt::UserRole + 1).toLongLong(), w.Ids().varBC847B);
    EXPECT_EQ(page->grdSmdCode->item(0, 0)->data(Qt::UserRole).toLongLong(), w.Ids().partBC547);
    EXPECT_FALSE(page->grdSmdCode->item(2, 0)->data(Qt::UserRole).isValid());

    // A double click jumps from a catalogue row only.
    QList<QPair<qint64, qint64>> jumps;
    Navigator().Register(TNavTarget::Variant, main.get(), [&jumps](const TNavKey& k) {
        jumps.append({k.id2, k.id});
        return true;
    });
    // Row 1 is the catalogue's "1AK" and row 2 the table's "1A", so exactly one jump may arrive,
    // with the part in id2 and the variant in id.
    for (int row : {1, 2}) {
        page->grdSmdCode->setCurrentCell(row, 0);
        emit page->grdSmdCode->cellDoubleClicked(row, 0);
    }
    // The handler refers to the local list jumps, so it must be gone before this function ends.
    Navigator().Unregister(TNavTarget::Variant, main.get());
    EXPECT_EQ(jumps, (QList<QPair<qint64, qint64>>{{w.Ids().partBC547, w.Ids().varBC847B}}));
    // Typed wildcards are literal: "1%" finds no marking.
    page->edSMDCode->setText(QStringLiteral("1%"));
    EXPECT_EQ(page->grdSmdCode->rowCount(), 0);
}

TEST(SmdTable, CatalogueMarkingsComeFirst)
{
    TWorkshop w;
    CheckCatalogueSearch(w.DB(), w.Ids());
}

struct Server {
    // The name becomes the end of the test name, so it has to be unique and may hold no blanks or
    // punctuation.
    const char* name;
    // A function pointer, so the parameters are fetched when a test runs and not while the tests
    // are being registered.
    ServerParams (*params)();
};
class SmdCatalogueServer : public ::testing::TestWithParam<Server> {};

TEST_P(SmdCatalogueServer, CatalogueMarkingsComeFirst)
{
    TServerWorkshop w(GetParam().params(), "extras");
    CheckCatalogueSearch(w.DB(), w.Ids());
}

INSTANTIATE_TEST_SUITE_P(Servers, SmdCatalogueServer,
                         ::testing::Values(Server{"MariaDB", &MariaDBParams}, Server{"PostgreSQL", &PostgresParams},
                                           Server{"Firebird", &FirebirdParams}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SmdTable, EmptyHeaderTriesAgainNextTime)
{
    auto main = std::make_unique<QWidget>();
    auto* page = new TExtrasPage(new QWidget(main.get()), nullptr, nullptr, main.get());
    int loads = 0;
    page->SmdCodeSource = [&loads] {
        ++loads;
        // A table without columns does not count as loaded, so each of the two text changes below
        // calls the source again.
        return TSmdTable{};
    };
    page->edSMDCode->setText(QStringLiteral("1"));
    page->edSMDCode->setText(QStringLiteral("10"));
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(page->grdSmdCode->rowCount(), 0);
    EXPECT_FALSE(page->SmdCodesOpen());
}

}  // namespace
