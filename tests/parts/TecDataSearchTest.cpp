// The technical-data filter rows: the SQL they add, run on every database kind
// over values stored with either decimal separator and over text, the typed
// bounds read with either separator and SI letters, two rows in one query,
// the result column and its display, the keystroke filter of the lower bound,
// and field names that cannot reach the statement as text.
#include "support/LocaleGuard.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"
#include "support/Workshop.h"

#include "db/QueryFactory.h"
#include "parts/fSuchTecDataInline.h"
#include "parts/uTecData.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A name that would end the path and the call if it went into the text, and one with a quote.
const char* const kCrafted = "x) OR 1=1 --";
const char* const kQuoted = "y')) OR 1=1 --";

// Technical data of three variants of the workshop and the known names.
void AddTecData(TZConnection& db, const TWorkshopIds& id)
{
    // One value has a decimal comma, one a decimal point and one is no number at all, so a numeric
    // bound has to cope with all three. The Bauform texts differ the same way: "SMD" is a whole
    // value in one row and only the start of "SMD 0805" in another, which separates an exact match
    // from a wildcard match.
    const struct {
        qint64 variant;
        const char* data;
    } rows[] = {
        {id.var1N4148SOD80, R"({ "C [F]" : "0,0000047", "Bauform" : "SMD 0805" })"},
        {id.var1N4148DO35, R"({ "C [F]" : "0.000001", "Bauform" : "THT" })"},
        {id.varBC547B, R"({ "C [F]" : "abc", "Bauform" : "SMD" })"},
    };
    for (const auto& r : rows)
        WorkshopValue(db, QStringLiteral("UPDATE bauteilvariante SET TecData=? WHERE ID=?"),
                      {QString::fromUtf8(r.data), r.variant});
    AddTecDataDefs(&db, {QStringLiteral("C [F]"), QStringLiteral("Bauform"), QString::fromUtf8(kCrafted)});
    // The writers drop quote characters; a row edited elsewhere may still hold one.
    const QString memo = WorkshopValue(db, QStringLiteral("SELECT ValMemo FROM param WHERE ParNr=23")).toString();
    // The memo holds one name per line. It is read after AddTecDataDefs has stored its names, so
    // the quoted name is added behind them instead of replacing them.
    WorkshopValue(db, QStringLiteral("UPDATE param SET ValMemo=? WHERE ParNr=23"),
                  {memo + QLatin1Char('\n') + QString::fromUtf8(kQuoted)});
}

// What a user would set in one filter row: the field, text or number mode, and the lower bound,
// equal and upper bound boxes. An empty string leaves that box unset. The strings are UTF-8
// because of the µ.
struct Filter {
    const char* field;
    bool text;
    const char* von;
    const char* gleich;
    const char* bis;
};

// Builds a row the way the dialog would leave it and hands ownership to the caller. Kind selects
// the SQL dialect, and FilterIndex ends up in the parameter names, so two rows of one query need
// different numbers.
std::unique_ptr<TfrmSuchTecDataInline> MakeRow(TZConnection& db, int index, const Filter& f)
{
    auto row = std::make_unique<TfrmSuchTecDataInline>(nullptr);
    row->Kind = db.Kind();
    row->FilterIndex = index;
    row->LoadFieldNames(&db);
    // LoadFieldNames must have run before this, because findText searches the loaded names. For an
    // unknown name it returns -1 and the combo box is left without a selection, so tests that
    // depend on an unusual name check currentText first.
    row->cboParam->setCurrentIndex(row->cboParam->findText(QString::fromUtf8(f.field)));
    (f.text ? row->rbText : row->rbZahl)->setChecked(true);
    row->edVon->setText(QString::fromUtf8(f.von));
    row->edGleich->setText(QString::fromUtf8(f.gleich));
    row->edBis->setText(QString::fromUtf8(f.bis));
    return row;
}

// The variant names the rows let through, sorted.
QStringList Found(TZConnection& db, const std::vector<TfrmSuchTecDataInline*>& rows, QString* sqlOut = nullptr)
{
    TZReadOnlyQuery q;
    q.Connection = &db;
    // The condition 1=1 is there so that every row can simply append its own " AND (...)", whether
    // it is the first one or not.
    q.SQL.SetText(QStringLiteral("SELECT v.Bezeichnung FROM bauteilvariante v WHERE 1=1"));
    // The prefix "v." ties the column to the alias of the variant table. Every row has to add its
    // part before Open.
    for (TfrmSuchTecDataInline* r : rows) r->GetSQL(&q, QStringLiteral("v."));
    if (sqlOut) *sqlOut = q.SQL.Text();
    q.Open();
    QStringList names;
    for (q.First(); !q.Eof(); q.Next()) names << q.Fields(0)->AsString();
    // The query has no ORDER BY, so the names are sorted here to make the list comparison
    // independent of the database.
    names.sort();
    return names;
}

// Sorted as text the order is B, A, C, because "DO-35" comes before "SOD-80". Expected lists have
// to be written in that order, which is why the cases say {B, A}.
const QString A = QStringLiteral("1N4148 SOD-80"), B = QStringLiteral("1N4148 DO-35"), C = QStringLiteral("BC547B");

struct Case {
    Filter filter;
    QStringList found;
};
// Both bounds include their value: 1µ is 0.000001, exactly what B holds, and A with 0.0000047 lies
// above it. The range 1µ to 2µ drops A again. In text mode the stored characters count, so "0,*"
// finds the comma of A but not the point of B, and "SMD" without a star matches only the whole
// value of C.
const Case kCases[] = {
    {{"C [F]", false, "1µ", "", ""}, {B, A}},  // 0,0000047 and 0.000001 >= 1µ, abc not
    {{"C [F]", false, "1u", "", ""}, {B, A}},
    {{"C [F]", false, "0.0000047", "", ""}, {A}},  // a point under a German locale too
    {{"C [F]", false, "0,0000047", "", ""}, {A}},
    {{"C [F]", false, "4.7µ", "", ""}, {A}},
    {{"C [F]", false, "", "0.000001", ""}, {B}},
    {{"C [F]", false, "1µ", "", "2µ"}, {B}},
    {{"C [F]", true, "", "0,*", ""}, {A}},  // text: "*" is the wildcard
    {{"Bauform", true, "", "SMD*", ""}, {A, C}},
    {{"Bauform", true, "", "SMD", ""}, {C}},
};

// Runs every case under a German and an English locale with the same expected names, so neither
// the typed nor the stored separator may depend on the locale.
void RunCases(TZConnection& db)
{
    for (const char* locale : {"de_DE", "en_US"}) {
        LocaleGuard guard(QString::fromLatin1(locale));
        for (const Case& c : kCases) {
            // Names the failing case in the output. The std::string has to come first, as two
            // plain character pointers cannot be added.
            SCOPED_TRACE(std::string(locale) + " " + c.filter.field + " >=" + c.filter.von + " =" + c.filter.gleich +
                         " <=" + c.filter.bis);
            // A new row for every case, so no bound or mode is left over from the one before.
            auto row = MakeRow(db, 0, c.filter);
            EXPECT_EQ(Found(db, {row.get()}), c.found);
        }
    }
}

// Two rows in one query, each with its own parameters.
void RunTwoRows(TZConnection& db)
{
    // Alone, the first row lets A and B through and the second A and C. Only A meets both, so a
    // row whose condition got lost would show up as an extra name.
    auto r0 = MakeRow(db, 0, {"C [F]", false, "1µ", "", ""});
    auto r1 = MakeRow(db, 1, {"Bauform", true, "", "SMD*", ""});
    QString sql;
    EXPECT_EQ(Found(db, {r0.get(), r1.get()}, &sql), QStringList{A});
    // The parameter name ends in the FilterIndex: TCV0 is the lower bound of row 0 and TCG1 the
    // equal value of row 1. Without the number two rows using the same box would share one
    // parameter.
    EXPECT_TRUE(sql.contains(QLatin1String(":TCV0"))) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QLatin1String(":TCG1"))) << sql.toStdString();
    // The field names travel as parameters, never in the text.
    EXPECT_FALSE(sql.contains(QLatin1String("Bauform"))) << sql.toStdString();
}

// A crafted name among the definitions finds nothing and changes no statement.
void RunCraftedName(TZConnection& db)
{
    auto row = MakeRow(db, 0, {kCrafted, true, "", "*", ""});
    // Without this check the empty result below would prove nothing, because a name missing from
    // the combo box would also find nothing.
    ASSERT_EQ(row->cboParam->currentText(), QString::fromUtf8(kCrafted));
    QString sql;
    // The star matches any value, so the list is empty only because no variant has a value under
    // this name.
    EXPECT_EQ(Found(db, {row.get()}, &sql), QStringList{});
    EXPECT_FALSE(sql.contains(QLatin1String("1=1 --"))) << sql.toStdString();
    auto quoted = MakeRow(db, 0, {kQuoted, true, "", "*", ""});
    ASSERT_EQ(quoted->cboParam->currentText(), QString::fromUtf8(kQuoted));
    // A name with a quote is turned down as a whole: the row gives neither a condition nor a
    // result column, instead of an escaped form of the name.
    EXPECT_TRUE(quoted->SQLLines(QStringLiteral("v.")).isEmpty());
    EXPECT_TRUE(quoted->GetSpalteSQL(QStringLiteral("TD_y"), QStringLiteral("v.")).isEmpty());
}

TEST(TecDataSearch, FilterRowsOnSQLite)
{
    TWorkshop w;
    // The data and the definitions must be stored before any row is made, since MakeRow looks its
    // field up among the stored names.
    AddTecData(w.DB(), w.Ids());
    RunCases(w.DB());
    RunTwoRows(w.DB());
    RunCraftedName(w.DB());
}

// The connection parameters are kept as a function, so they are asked for when a test runs and not
// while the tests are being registered.
struct TecServer {
    const char* name;
    ServerParams (*params)();
};
// GoogleTest finds this by its name and prints the server instead of the raw bytes of the struct.
void PrintTo(const TecServer& s, std::ostream* os) { *os << s.name; }

class TecDataSearchServer : public ::testing::TestWithParam<TecServer> {};

TEST_P(TecDataSearchServer, FilterRows)
{
    TServerWorkshop w(GetParam().params(), "tecsearch");
    AddTecData(w.DB(), w.Ids());
    RunCases(w.DB());
    RunTwoRows(w.DB());
    RunCraftedName(w.DB());
}

// The lambda gives the last part of the test name, for example FilterRows/MariaDB. GoogleTest
// accepts only letters, digits and underscores there, and every name must be unique.
INSTANTIATE_TEST_SUITE_P(Servers, TecDataSearchServer,
                         ::testing::Values(TecServer{"MariaDB", &MariaDBParams}, TecServer{"PostgreSQL", &PostgresParams},
                                           TecServer{"Firebird", &FirebirdParams}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TecDataSearch, BuildersPerKind)
{
    // The first argument of the builders is the database kind. These checks compare text only and
    // need no connection, so they also cover kind 4, which the server tests do not run.
    const QString c = QStringLiteral("v.TecData"), n = QStringLiteral("U [V]");
    EXPECT_EQ(TecSQLJsonValue(0, c, n), QStringLiteral("JSON_EXTRACT(v.TecData, '$.\"U [V]\"')"));
    // Kind 1 needs a backslash before the inner quotes, because MySQL and MariaDB treat the
    // backslash as an escape character inside a string literal.
    EXPECT_EQ(TecSQLJsonValue(1, c, n), QStringLiteral("JSON_EXTRACT(v.TecData, '$.\\\"U [V]\\\"')"));
    // The ->> operator takes the bare key and returns text, so there is no path here, and
    // TecSQLJsonUnquote below leaves its argument unchanged for kind 3.
    EXPECT_EQ(TecSQLJsonValue(3, c, n), QStringLiteral("v.TecData ->> 'U [V]'"));
    EXPECT_EQ(TecSQLJsonValue(4, c, n), QStringLiteral("JSON_VALUE(v.TecData, '$.\"U [V]\"')"));
    // Firebird cuts the value out with a SIMILAR pattern: the brackets of the name are escaped.
    EXPECT_TRUE(TecSQLJsonValue(2, c, n).contains(QStringLiteral("'U ![V!]'"))) << TecSQLJsonValue(2, c, n).toStdString();
    // The characters _ and % are wildcards in a pattern. The "!" in front makes them count as
    // themselves, so a_b%c does not also match other names.
    EXPECT_EQ(TecSQLJsonPath(2, QStringLiteral("a_b%c")), QStringLiteral("a!_b!%c"));
    EXPECT_EQ(TecSQLJsonUnquote(1, QStringLiteral("x")), QStringLiteral("JSON_UNQUOTE(x)"));
    EXPECT_EQ(TecSQLJsonUnquote(3, QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(TecSQLCastDouble(1, QStringLiteral("x")), QStringLiteral("(x + 0.0)"));
    EXPECT_EQ(TecSQLReplace(QStringLiteral("x"), QStringLiteral(","), QStringLiteral(".")), QStringLiteral("REPLACE(x,',','.')"));
    // A name with a quote never becomes a literal path.
    for (int kind : {0, 1, 2, 3, 4}) EXPECT_THROW(TecSQLJsonValue(kind, c, QString::fromUtf8(kQuoted)), Exception);
}

TEST(TecDataSearch, MsSqlTakesOnlyDefinedNamesWithoutQuotes)
{
    TWorkshop w;
    AddTecData(w.DB(), w.Ids());
    auto ok = MakeRow(w.DB(), 0, {"Bauform", true, "", "SMD", ""});
    // The row is loaded from the workshop's own database and only then switched to kind 4. The SQL
    // is compared as text and never run, so no such server is needed.
    ok->Kind = 4;
    // For this kind the field name stands in the text as a literal path, while the searched value
    // is still a parameter. That is why the name has to be free of quotes.
    EXPECT_EQ(ok->SQLLines(QStringLiteral("v.")),
              QStringList{QStringLiteral(" AND (JSON_VALUE(v.TecData, '$.\"Bauform\"') LIKE :TCG0 )")});
    auto crafted = MakeRow(w.DB(), 0, {kQuoted, true, "", "SMD", ""});
    crafted->Kind = 4;
    EXPECT_TRUE(crafted->SQLLines(QStringLiteral("v.")).isEmpty());
    EXPECT_TRUE(crafted->GetSpalteSQL(QStringLiteral("TD_x"), QStringLiteral("v.")).isEmpty());
}

TEST(TecDataSearch, RowStateColumnAndDisplay)
{
    LocaleGuard guard(QStringLiteral("de_DE"));
    TWorkshop w;
    AddTecData(w.DB(), w.Ids());
    w.Value("UPDATE bauteilvariante SET TecData=? WHERE ID=?", {QStringLiteral(R"({ "R [Ohm]" : "4700" })"), w.Ids().var10k});
    AddTecDataDefs(&w.DB(), {QStringLiteral("R [Ohm]"), QStringLiteral("Spannung max [V] äöü")});

    auto row = MakeRow(w.DB(), 0, {"Spannung max [V] äöü", false, "", "", ""});
    // Blanks become underscores, while the brackets and the umlauts are dropped, and no underscore
    // is left at the end. The result can serve as a column name.
    EXPECT_EQ(row->GetSpalte(), QStringLiteral("Spannung_max_V"));
    EXPECT_FALSE(row->FilterActive());  // nothing typed
    row->edBis->setText(QStringLiteral(" 5 "));
    EXPECT_TRUE(row->FilterActive());
    // The check box outranks the typed bound: " 5 " is still in the box, yet the row adds no SQL.
    row->chkAktiv->setChecked(false);
    EXPECT_FALSE(row->FilterActive());
    EXPECT_TRUE(row->SQLLines(QStringLiteral("v.")).isEmpty());

    // The handlers are connected only now, so the earlier edits are not counted. The -1 cannot be
    // mistaken for a real index.
    int changes = 0, removed = -1;
    row->OnFilterChange = [&](TfrmSuchTecDataInline*) { ++changes; };
    row->OnFilterRemove = [&](TfrmSuchTecDataInline*, int index) { removed = index; };
    row->FilterIndex = 3;
    row->edGleich->setText(QStringLiteral("1"));
    QTest::mouseClick(row->spDel, Qt::LeftButton);
    // The one change comes from edGleich, reported although the row is switched off. The click on
    // the delete button reports a removal with the current FilterIndex and no further change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(removed, 3);

    // The result column of a number row shows with the unit's prefix.
    auto r = MakeRow(w.DB(), 0, {"R [Ohm]", false, "1k", "", ""});
    TZReadOnlyQuery q;
    q.Connection = &w.DB();
    q.SQL.SetText(QStringLiteral("SELECT ") + r->GetSpalteSQL(QStringLiteral("TD_R_Ohm"), QStringLiteral("v.")) +
                  QStringLiteral(", v.ID FROM bauteilvariante v WHERE 1=1"));
    r->GetSQL(&q, QStringLiteral("v."));
    // The fields are created by hand before Open and in the order of the SELECT list, so this one
    // has to come before ID to be field 0.
    TField* td = r->CreateTDField(&q, 0);
    ASSERT_NE(td, nullptr);
    q.AddField(QStringLiteral("ID"), TFieldType::ftLargeint);
    q.Open();
    // Only var10k has a value under "R [Ohm]", and its 4700 lies above the typed 1k, which is
    // 1000.
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0), td);
    EXPECT_EQ(td->DisplayLabel(), QStringLiteral("R [Ohm]"));
    // 4700 is shown as 4.7 times 1000, hence the k, and the comma comes from the German locale set
    // at the top.
    EXPECT_EQ(td->DisplayText(), QStringLiteral("4,7k"));
}

TEST(TecDataSearch, LowerBoundTakesOnlyNumberKeysInNumberMode)
{
    TWorkshop w;
    AddTecData(w.DB(), w.Ids());
    auto row = MakeRow(w.DB(), 0, {"C [F]", false, "", "", ""});
    // These are real key events, unlike the setText calls in MakeRow, so they pass the key filter.
    // The digits, the point and k are taken; the comma, u, blank and x are swallowed, as a prefix
    // letter ends the number.
    QTest::keyClicks(row->edVon, QStringLiteral("4.7,ku x"));
    EXPECT_EQ(row->edVon->text(), QStringLiteral("4.7k"));
    QTest::keyClick(row->edVon, Qt::Key_Backspace);
    // With the k deleted the number is open again and takes another prefix letter.
    QTest::keyClicks(row->edVon, QStringLiteral("µ"));
    EXPECT_EQ(row->edVon->text(), QStringLiteral("4.7µ"));
    row->rbText->setChecked(true);
    // In text mode the same keys are all accepted, and the text typed before the switch stays as
    // it is.
    QTest::keyClicks(row->edVon, QStringLiteral(",x"));
    EXPECT_EQ(row->edVon->text(), QStringLiteral("4.7µ,x"));
    QTest::keyClicks(row->edGleich, QStringLiteral("R*"));
    EXPECT_EQ(row->edGleich->text(), QStringLiteral("R*"));
}

}  // namespace
