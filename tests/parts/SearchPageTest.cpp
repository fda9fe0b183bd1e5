// The search page of the real main window offscreen on the workshop: typing,
// the delayed-request timer, literal matching, the stock value and opening a
// hit; the part statement also on MariaDB and PostgreSQL.
#include "platform/core/ProgramLocale.h"
#include "support/Files.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "db/DatasetEvents.h"
#include "db/SqlLike.h"
#include "parts/PartsPage.h"
#include "parts/SearchPage.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"
#include "platform/widgets/DBGrid.h"
#include "print/templates/PrintTemplate.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QStringList Column(TDataSet* ds, const char* field)
{
    QStringList values;
    if (!ds->Active()) return values;
    for (ds->First(); !ds->Eof(); ds->Next()) values << ds->FieldByName(QLatin1String(field))->AsString();
    ds->First();
    return values;
}

// The values in result order, each once (a variant has a row per compartment).
QStringList Distinct(TDataSet* ds, const char* field)
{
    QStringList values = Column(ds, field);
    values.removeDuplicates();
    return values;
}

// Parts whose names hold the characters LIKE and SQL treat specially, each with a near miss.
void AddAwkwardParts(TZConnection& db, const TWorkshopIds& id)
{
    for (const char* name : {"O'Neill", "ONeill", "50%", "500", "R_1", "R11"}) {
        const qint64 part =
            WorkshopInsert(db, "bauteil", {{"Bezeichnung", QString::fromUtf8(name)}, {"tree_typ_ID", id.typDienst}});
        WorkshopInsert(db, "bauteilvariante", {{"Bauteil_ID", part}, {"Bezeichnung", QString::fromUtf8(name) + " V"}});
    }
}

// The literal cases: text typed -> variant names found.
struct LiteralCase {
    const char* text;
    QStringList found;
};
const LiteralCase kLiteralCases[] = {
    {"1N4", {"1N4148 DO-35", "1N4148 SOD-80"}},  // from a column's start: not "S1N4"
    {"*1N4", {"1N4148 DO-35", "1N4148 SOD-80", "S1N4 SOD-80"}},
    {"O'Neill", {"O'Neill V"}},
    {"50%", {"50% V"}},
    {"R_1", {"R_1 V"}},
};

class SearchPageTest : public ::testing::Test {
protected:
    TWorkshop w;
    TfrmMain* m = nullptr;
    TPartsPage* p = nullptr;
    TSearchPage* s = nullptr;
    const TWorkshopIds& id = w.Ids();
    void SetUp() override
    {
        m = w.Main();
        p = m->Parts;
        ASSERT_NE(p->Search, nullptr);
        s = p->Search;
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabSuche")));
        s->tmrSucheOnTimer();  // showing the page put "*" into the empty field
    }
    // Types the text into the search field and lets the timer tick once.
    void Search(const QString& text)
    {
        s->edSuch->clear();
        QTest::keyClicks(s->edSuch, text);
        s->tmrSucheOnTimer();
    }
    double Sum() const
    {
        double v = 0;
        EXPECT_TRUE(ReadProgramNumber(s->lbSuchSumme->text(), v)) << s->lbSuchSumme->text().toStdString();
        return v;
    }
};

TEST_F(SearchPageTest, ShowsItsControlsWithTheirCaptions)
{
    EXPECT_EQ(s->rbSuchBaut->text(), QStringLiteral("in &Bauteile"));
    EXPECT_EQ(s->rbSuchHist->text(), QStringLiteral("in &Historie"));
    EXPECT_EQ(s->rbSuchWissen->text(), QStringLiteral("in &Wissen"));
    EXPECT_EQ(s->chkSuchMitLieferant->text(), QStringLiteral("mit Lieferant"));
    EXPECT_EQ(s->lbSuchSum->text(), QStringLiteral("Summe:"));
    EXPECT_TRUE(s->rbSuchBaut->isChecked());
    EXPECT_FALSE(s->chkSuchMitLieferant->isChecked());
    EXPECT_FALSE(s->spSPrint->isEnabled());
    EXPECT_EQ(s->Timer()->interval(), 800);
}

TEST_F(SearchPageTest, KeystrokesWithinTheIntervalMakeOneQuery)
{
    QStringList statements;
    SqlMonitor::SetHook([&](const QString& t) {
        if (t.contains(QStringLiteral("FROM bauteilvariante v"))) statements << t;
    });
    s->edSuch->clear();
    QTest::keyClicks(s->edSuch, QStringLiteral("1N414"));  // five keystrokes
    EXPECT_TRUE(statements.isEmpty());
    EXPECT_TRUE(s->Timer()->isActive());
    EXPECT_EQ(s->Tag, int(TSearchPage::rqSearch));
    s->tmrSucheOnTimer();
    SqlMonitor::SetHook(nullptr);
    EXPECT_EQ(statements.size(), 1) << statements.join("\n").toStdString();
    EXPECT_FALSE(s->Timer()->isActive());
    EXPECT_EQ(s->Tag, 0);
    EXPECT_EQ(Distinct(s->qSuch.get(), "VBez"), (QStringList{"1N4148 DO-35", "1N4148 SOD-80"}));
    EXPECT_TRUE(s->spSPrint->isEnabled());
    EXPECT_EQ(s->dsSuch->DataSet(), s->qSuch.get());

    // The print button writes the result as the page's table page.
    QStringList opened;
    PrintContext().TempDir = w.Dir() + QLatin1Char('/');
    PrintContext().OpenOutput = [&](const QString& path, bool) { opened << path; };
    QTest::mouseClick(s->spSPrint, Qt::LeftButton);
    PrintContext().OpenOutput = nullptr;
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], w.Dir() + QStringLiteral("/Suche.htm"));
    const QString page = QString::fromUtf8(ReadTestFile(opened[0]));
    EXPECT_TRUE(page.contains(QStringLiteral("<title>Suche</title>")));
    EXPECT_TRUE(page.contains(QStringLiteral(">1N4148 DO-35<")) && page.contains(QStringLiteral(">1N4148 SOD-80<")));
    EXPECT_FALSE(page.contains(QStringLiteral("S1N4")));

    // The field's menu copies the statement; the text itself went in as a value.
    s->popSuchSQL->actions().first()->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("FROM bauteilvariante v"))) << copied.toStdString();
    EXPECT_FALSE(copied.contains(QStringLiteral("1N414")));
}

TEST_F(SearchPageTest, TypedTextIsMatchedLiterally)
{
    AddAwkwardParts(w.DB(), id);
    for (const LiteralCase& c : kLiteralCases) {
        Search(QString::fromUtf8(c.text));
        EXPECT_EQ(Distinct(s->qSuch.get(), "VBez"), c.found) << c.text;
    }
}

TEST_F(SearchPageTest, EmptyTextRunsNoQueryAndANumberAlsoFindsTheVariantID)
{
    Search(QStringLiteral("1N4"));
    ASSERT_TRUE(s->qSuch->Active());
    int statements = 0;
    SqlMonitor::SetHook([&](const QString& t) { statements += t.contains(QStringLiteral("bauteilvariante")); });
    Search(QStringLiteral("*"));
    SqlMonitor::SetHook(nullptr);
    EXPECT_EQ(statements, 0);
    EXPECT_FALSE(s->qSuch->Active());

    Search(QStringLiteral("*") + QString::number(id.var10k) + QStringLiteral("*"));
    EXPECT_TRUE(Column(s->qSuch.get(), "VBez").contains(QStringLiteral("10k 0805 1%")));
}

TEST_F(SearchPageTest, StockValueIsTheSameWithAndWithoutSuppliers)
{
    // A second, part-level supplier row joins every variant of 1N4148.
    WorkshopInsert(w.DB(), "bauteiladr", {{"Bauteil_ID", id.part1N4148}, {"Adr_ID", id.adrVishay},
                                          {"BestellNr", QStringLiteral("V-1N4148")}, {"EPreis", 1.0},
                                          {"VPEMenge", 0.5}});
    Search(QStringLiteral("*"));  // "*" alone searches nothing
    EXPECT_FALSE(s->qSuch->Active());
    Search(QStringLiteral("*4"));
    const double without = Sum();
    // 7 x 0.02 of 1N4148 SOD-80 and 50 x 0.04 of BC547B.
    EXPECT_NEAR(without, 2.14, 1e-9);
    EXPECT_EQ(s->lbSuchSumme->text(), QStringLiteral("2,14"));  // German under any machine locale
    EXPECT_EQ(Column(s->qSuch.get(), "VBez").count(QStringLiteral("1N4148 SOD-80")), 2);

    s->chkSuchMitLieferant->setChecked(true);  // searches again at once
    EXPECT_EQ(Column(s->qSuch.get(), "VBez").count(QStringLiteral("1N4148 SOD-80")), 4);
    EXPECT_NEAR(Sum(), without, 1e-9);
    // Unit prices: per packaging unit, one below 1 counting as 1; the variant's own without a supplier price.
    QStringList prices;
    for (s->qSuch->First(); !s->qSuch->Eof(); s->qSuch->Next())
        if (s->qSuch->FieldByName("VBez")->AsString() == QLatin1String("1N4148 SOD-80"))
            prices << s->qSuch->FieldByName("BestellNr")->AsString() + "=" +
                          QString::number(s->qSuch->FieldByName("EPreis")->AsFloat());
    prices.removeDuplicates();
    prices.sort();
    EXPECT_EQ(prices, (QStringList{"1N 4148=0.0002", "V-1N4148=1"}));
}

TEST_F(SearchPageTest, HistoryAndKnowledgeMatchTheTitleFromItsStart)
{
    WorkshopInsert(w.DB(), "historie", {{"Bezeichnung", QStringLiteral("Netzteil repariert")},
                                        {"Beschreibung", QStringLiteral("Elko 100% getauscht")}});
    WorkshopInsert(w.DB(), "wissen", {{"Bezeichnung", QStringLiteral("Lötstation")},
                                      {"Beschreibung", QStringLiteral("Spitze reinigen")}});
    s->edSuch->setText(QStringLiteral("Elko"));
    s->Tag = 0;
    s->rbSuchHist->setChecked(true);  // switching searches at once
    EXPECT_EQ(s->dsSuch->DataSet(), s->qSuchH.get());
    EXPECT_EQ(Column(s->qSuchH.get(), "Bezeichnung"), QStringList{"Netzteil repariert"});
    EXPECT_FALSE(s->panSuchSum->isVisible());
    Search(QStringLiteral("repariert"));  // the title only from its start
    EXPECT_TRUE(Column(s->qSuchH.get(), "Bezeichnung").isEmpty());
    Search(QStringLiteral("*10% get"));  // the percent sign is literal, not "any run"
    EXPECT_TRUE(Column(s->qSuchH.get(), "Bezeichnung").isEmpty());
    Search(QStringLiteral("100% get"));
    EXPECT_EQ(Column(s->qSuchH.get(), "Bezeichnung"), QStringList{"Netzteil repariert"});

    s->rbSuchWissen->setChecked(true);
    Search(QStringLiteral("Spitze"));
    EXPECT_EQ(Column(s->qSuchW.get(), "Bezeichnung"), QStringList{"Lötstation"});
    EXPECT_FALSE(s->qSuchH->Active());
}

TEST_F(SearchPageTest, OpeningAHitClearsThePartFilterAndShowsTheVariant)
{
    // The parts page filtered to BC547 hides 1N4148.
    p->spFilterBauteil->setChecked(true);
    p->edSchnellsuche->setText(QStringLiteral("BC5"));
    p->spFilterBauteilClick(nullptr);
    ASSERT_EQ(Column(p->qBauteil.get(), "Bezeichnung"), QStringList{"BC547"});

    Search(QStringLiteral("1N4148 DO"));
    ASSERT_EQ(Column(s->qSuch.get(), "VBez"), QStringList{"1N4148 DO-35"});
    s->grdSuche->setFocus();
    QTest::keyClick(s->grdSuche, Qt::Key_Return);
    // The window's key handler turns Return on this page into a request of the timer.
    if (s->Tag & TSearchPage::rqOpenHit) s->tmrSucheOnTimer();
    EXPECT_EQ(m->pgMain->currentWidget(), p->tabBauteil);
    EXPECT_FALSE(p->spFilterBauteil->isChecked());
    EXPECT_EQ(p->qBauteil->FieldByName("ID")->AsLargeInt(), id.part1N4148);
    EXPECT_EQ(p->pgBauteil->currentWidget(), p->tabBGehause);
    EXPECT_EQ(p->qBVari->FieldByName("ID")->AsLargeInt(), id.var1N4148DO35);
}

TEST_F(SearchPageTest, OneTickServesTheQuickFilterAndTheSearchTogether)
{
    p->spFilterBauteil->setChecked(true);
    p->spFilterBauteilClick(nullptr);
    p->edSchnellsuche->clear();
    QTest::keyClicks(p->edSchnellsuche, QStringLiteral("BC"));
    EXPECT_EQ(s->Tag, int(TSearchPage::rqPartsFilter));
    s->edSuch->setText(QStringLiteral("10k"));
    EXPECT_EQ(s->Tag, int(TSearchPage::rqPartsFilter | TSearchPage::rqSearch));
    s->tmrSucheOnTimer();
    EXPECT_EQ(s->Tag, 0);
    EXPECT_EQ(Column(p->qBauteil.get(), "Bezeichnung"), QStringList{"BC547"});
    EXPECT_EQ(Column(s->qSuch.get(), "VBez"), QStringList{"10k 0805 1%"});

    // A scan buffer of only the start character is dropped.
    m->ScanBuffer = QString(QChar(1));
    s->tmrSuche(TSearchPage::rqScan);
    s->tmrSucheOnTimer();
    EXPECT_TRUE(m->ScanBuffer.isEmpty());
}

// ---- the part statement on every kind ----

QStringList Variants(TZConnection& db, const QString& text, bool withSupplier = false, bool barcode = false)
{
    TZReadOnlyQuery q;
    q.Connection = &db;
    q.BeforeOpen = qryBeforeOpen;  // fits LIKE and the ordering to the kind, as for the page
    q.SQL.SetText(SuchBauteilSQL(db.Kind(), withSupplier, barcode, 0));
    q.ParamByName(QStringLiteral("Like1"))->SetValue(LikeFromSearch(text, !barcode));
    q.Open();
    return Column(&q, "VBez");
}

void ExpectPartStatement(TZConnection& db, const TWorkshopIds& id)
{
    AddAwkwardParts(db, id);
    QStringList lower = Variants(db, "1n4");
    lower.removeDuplicates();
    EXPECT_EQ(lower, (QStringList{"1N4148 DO-35", "1N4148 SOD-80"}));  // no case, ordered by the variant
    for (const LiteralCase& c : kLiteralCases) {
        QStringList found = Variants(db, QString::fromUtf8(c.text));
        found.removeDuplicates();
        EXPECT_EQ(found, c.found) << c.text;
    }
    // With suppliers: the price per packaging unit, the variant's price without a supplier price.
    TZReadOnlyQuery q;
    q.Connection = &db;
    q.BeforeOpen = qryBeforeOpen;
    q.SQL.SetText(SuchBauteilSQL(db.Kind(), true, false, 0));
    q.ParamByName(QStringLiteral("Like1"))->SetValue(LikeFromSearch(QStringLiteral("1N4148"), true));
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next())
        rows << q.FieldByName("VBez")->AsString() + "|" + q.FieldByName("BestellNr")->AsString() + "|" +
                    QString::number(q.FieldByName("EPreis")->AsFloat()) + "|" +
                    QString::number(q.FieldByName("GPreis")->AsFloat());
    rows.sort();
    if (db.Kind() == 2)  // Firebird reads the supplier's price as it stands, without the variant's as fallback
        EXPECT_EQ(rows, (QStringList{"1N4148 DO-35||0|0", "1N4148 SOD-80|1N 4148|0.02|0.06", "1N4148 SOD-80|1N 4148|0.02|0.08"}));
    else
        EXPECT_EQ(rows, (QStringList{"1N4148 DO-35||0.03|0", "1N4148 SOD-80|1N 4148|0.0002|0.0006",
                                     "1N4148 SOD-80|1N 4148|0.0002|0.0008"}));
    (void)id;
}

TEST(SearchStatement, SQLite)
{
    TWorkshop w;
    ExpectPartStatement(w.DB(), w.Ids());
}

struct SearchServer {
    const char* name;
    ServerParams (*params)();
};
void PrintTo(const SearchServer& s, std::ostream* os) { *os << s.name; }

class SearchStatementServer : public ::testing::TestWithParam<SearchServer> {};

TEST_P(SearchStatementServer, FindsLiterallyAndPricesPerKind)
{
    TServerWorkshop w(GetParam().params(), "search");
    ExpectPartStatement(w.DB(), w.Ids());
}

INSTANTIATE_TEST_SUITE_P(Servers, SearchStatementServer,
                         ::testing::Values(SearchServer{"MariaDB", &MariaDBParams}, SearchServer{"PostgreSQL", &PostgresParams},
                                           SearchServer{"Firebird", &FirebirdParams}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
