// The stored form of technical data: member order and the supplier list
// survive a round trip, typed SI values are stored scaled and shown with
// prefixes in the user's locale, templates merge into a record, and the list
// of known names in param row 23 grows without duplicates.
#include "support/LocaleGuard.h"
#include "support/QtPrinters.h"
#include "support/Workshop.h"

#include "parts/uTecData.h"
#include "platform/core/Exceptions.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Keys of a JSON text in stored order, read by the JSON library itself.
QStringList KeysInOrder(const QString& text)
{
    // ordered_json keeps members in the order they stand in the text. The plain json type sorts
    // keys by default, so a wrong order in the written text would go unnoticed.
    const auto j = nlohmann::ordered_json::parse(text.toStdString());
    QStringList keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys << QString::fromStdString(it.key());
    return keys;
}

// Storing and showing are two steps with different knowledge. TecDataStoreValue gets just the
// typed text and scales a number by its prefix; TecDataShowValue also gets the name, so the unit
// in brackets can decide whether a prefix comes back.
TEST(TecDataFormat, TypedValuesAreStoredScaledAndShownPerUnitInBothLocales)
{
    struct Case {
        const char* name;
        const char* typed;
        const char* stored;  // '.' stands for the locale's decimal separator
        const char* shown;
    };
    // "4,7k" and "4.7k" both store 4700, so either separator is read in either locale. "1k" under
    // [dB] stores 1000 and is shown as 1000, while 4700 under [Ohm] is shown as 4.7k. A text that
    // is no number, such as a lone "k" or "1.2.3k", passes both steps unchanged.
    const Case cases[] = {
        {"R [Ohm]", "4,7k", "4700", "4.7k"},
        {"R [Ohm]", "4.7k", "4700", "4.7k"},
        {"Dämpfung [dB]", "1k", "1000", "1000"},
        {"Toleranz [%]", "5k", "5000", "5000"},
        {"C [F]", "47u", "0.000047", "47µ"},
        {"C [F]", "47µ", "0.000047", "47µ"},
        {"C [F]", "1µ", "0.000001", "1µ"},
        {"I [A]", "-47m", "-0.047", "-47m"},
        {"U [V]", "12", "12", "12"},
        {"Bauform", "SMD", "SMD", "SMD"},
        {"U [V]", "k", "k", "k"},
        {"U [V]", "1.2.3k", "1.2.3k", "1.2.3k"},
        {"U [V]", "abc", "abc", "abc"},
        {"f [Hz]", "2,5M", "2500000", "2.5M"},
    };
    for (const char* loc : {"de_DE", "en_US"}) {
        // The guard has to stand before the next line, because a default-constructed QLocale takes
        // the default locale of that moment. Under de_DE the expected "0.000047" then becomes
        // "0,000047".
        LocaleGuard guard(QString::fromLatin1(loc));
        const QString sep = QLocale().decimalPoint();
        auto local = [&](const char* t) {
            QString s = QString::fromUtf8(t);
            if (s != QLatin1String("1.2.3k")) s.replace(QLatin1Char('.'), sep);  // that one is text, not a number
            return s;
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(loc) + " " + c.name + " " + c.typed);
            const QString name = QString::fromUtf8(c.name);
            const QString stored = TecDataStoreValue(QString::fromUtf8(c.typed));
            EXPECT_EQ(stored, local(c.stored));
            EXPECT_EQ(TecDataShowValue(name, stored), local(c.shown));
            // What is stored goes through the object and back unchanged.
            const TTecData back = ParseTecData(WriteTecData({{name, stored}}));
            // An assertion, since the next line indexes the first attribute and must not run on an
            // empty list.
            ASSERT_EQ(back.Attributes.size(), 1);
            EXPECT_EQ(back.Attributes[0], (TTecDataAttr{name, stored}));
        }
    }
}

TEST(TecDataFormat, RoundTripKeepsMemberOrderAndPutsTheSupplierListLast)
{
    // The supplier list stands in the middle and the names are not in alphabetical order. Sorting
    // the members, or leaving the list at its old place, would therefore change the result.
    const QString text = QString::fromUtf8(
        R"({"Z [V]":"50","$Digi-Key$":[{"ID":"7","Name":"Kapazität","Value":"1µF"},{"Name":"Bauform","Value":"0805"}],)"
        R"("A":"X7R","m [g]":"0,5"})");
    const TTecData d = ParseTecData(text);
    ASSERT_EQ(d.Attributes.size(), 3);
    EXPECT_EQ(d.Attributes[0].Name, QStringLiteral("Z [V]"));
    EXPECT_EQ(d.Attributes[1].Name, QStringLiteral("A"));
    EXPECT_EQ(d.Attributes[2].Value, QStringLiteral("0,5"));
    ASSERT_EQ(d.Arrays.size(), 1);
    EXPECT_EQ(d.Arrays[0].Key, QStringLiteral("$Digi-Key$"));
    ASSERT_EQ(d.Arrays[0].Rows.size(), 2);
    // The comparison names just Name and Value. That the ID "7" survives as well is seen in the
    // text written below, where the second row, which had no ID, also gets none.
    EXPECT_EQ(d.Arrays[0].Rows[0], (TTecDataAttr{QStringLiteral("Kapazität"), QStringLiteral("1µF")}));

    // The attributes and the list are handed over separately, so the list lands behind "m [g]"
    // although it was read after "Z [V]".
    const QString out = WriteTecData(d.Attributes, &d.Arrays[0]);
    EXPECT_EQ(out, QString::fromUtf8(R"({ "Z [V]" : "50", "A" : "X7R", "m [g]" : "0,5", "$Digi-Key$" : [ )"
                                     R"({ "ID" : "7", "Name" : "Kapazität", "Value" : "1µF" }, )"
                                     R"({ "Name" : "Bauform", "Value" : "0805" } ] })"));
    EXPECT_EQ(KeysInOrder(out), (QStringList{"Z [V]", "A", "m [g]", "$Digi-Key$"}));
    // Read again, written again: the same text.
    const TTecData again = ParseTecData(out);
    EXPECT_EQ(WriteTecData(again.Attributes, &again.Arrays[0]), out);
}

TEST(TecDataFormat, ReadingAndWritingEdgeCases)
{
    // A null string, an empty object and mere blanks all count as no data and raise no error. In
    // the other direction an empty list gives "{}" without the inner blanks that a filled object
    // has.
    EXPECT_TRUE(ParseTecData(QString()).IsEmpty());
    EXPECT_TRUE(ParseTecData(QStringLiteral("{}")).IsEmpty());
    EXPECT_TRUE(ParseTecData(QStringLiteral("  ")).IsEmpty());
    EXPECT_EQ(WriteTecData({}), QStringLiteral("{}"));

    // Quotes leave names, nameless rows vanish, empty values stay.
    EXPECT_EQ(WriteTecData({{QStringLiteral("Typ \"A\" 'x'"), QStringLiteral("1")},
                            {QString(), QStringLiteral("lost")},
                            {QStringLiteral("\"\""), QStringLiteral("lost too")},
                            {QStringLiteral("Leer"), QString()}}),
              QStringLiteral(R"({ "Typ A x" : "1", "Leer" : "" })"));

    // Readers accept escapes, numbers and any layout.
    const TTecData d = ParseTecData(QStringLiteral("{\n \"C [F]\": \"47\\u00b5\", \"n\": 5, \"b\": true\n}"));
    // The doubled backslash leaves a JSON escape in the text, which the parser turns into µ. The
    // bare 5 and true are no JSON strings, yet they arrive as the texts "5" and "true".
    ASSERT_EQ(d.Attributes.size(), 3);
    EXPECT_EQ(d.Attributes[0].Value, QString::fromUtf8("47µ"));
    EXPECT_EQ(d.Attributes[1].Value, QStringLiteral("5"));
    EXPECT_EQ(d.Attributes[2].Value, QStringLiteral("true"));

    // Values with characters JSON escapes survive.
    const QString odd = QStringLiteral("a\"b\\c\nd");
    // Quotes are dropped from names but kept in values, so a value needs proper escaping on the
    // way out.
    EXPECT_EQ(ParseTecData(WriteTecData({{QStringLiteral("x"), odd}})).Attributes[0].Value, odd);

    // A cut-off object, an array, a bare string and plain text: valid JSON is not enough, the
    // outermost value must be an object.
    for (const char* bad : {"{\"a\":", "[1,2]", "\"text\"", "abc"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseTecData(QString::fromLatin1(bad)), Exception);
    }
}

TEST(TecDataFormat, TemplateMergeKeepsRecordValuesAndTheSupplierListLast)
{
    struct Case {
        const char* what;
        const char* templ;
        const char* record;
        const char* expected;
    };
    // In the second case the template sets order and spelling: "u [v]" fills "U [V]" with 50 and
    // "typ" fills "Typ" with C0G. "C [F]" is not in the record, so it keeps the template's " 1 ",
    // trimmed to "1". The record's own "eigen" follows, then the supplier list. The first case
    // shows that a record without data gets the template text untouched, double blank included.
    const Case cases[] = {
        {"record without data takes the template as it stands", R"({"U [V]":"",  "Typ":"X7R"})", "",
         R"({"U [V]":"",  "Typ":"X7R"})"},
        {"record values win under the template's spelling; own names follow",
         R"({ "U [V]" : "", "Typ" : "X7R", "C [F]" : " 1 " })",
         R"({ "eigen" : "1", "typ" : "C0G", "$Mouser$" : [ { "Name" : "a", "Value" : "b" } ], "u [v]" : "50" })",
         R"({ "U [V]" : "50", "Typ" : "C0G", "C [F]" : "1", "eigen" : "1", "$Mouser$" : [ { "Name" : "a", "Value" : "b" } ] })"},
        {"of several supplier lists the last is kept", R"({ "A" : "1" })",
         R"({ "$X$" : [], "B" : "2", "$Y$" : [ { "Name" : "n", "Value" : "v" } ] })",
         R"({ "A" : "1", "B" : "2", "$Y$" : [ { "Name" : "n", "Value" : "v" } ] })"},
        {"an empty record object gets the template's members", R"({"A":"1","B":"2"})", "{}",
         R"({ "A" : "1", "B" : "2" })"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString merged = MergeTecDataTemplate(QString::fromUtf8(c.templ), QString::fromUtf8(c.record));
        EXPECT_EQ(merged, QString::fromUtf8(c.expected));
    }
}

TEST(TecDataFormat, KnownNamesGrowSortedWithoutCaseDuplicatesOrQuotes)
{
    TWorkshop w;
    TZConnection* db = &w.DB();
    EXPECT_TRUE(ReadTecDataDefs(db).isEmpty());

    // Four of the five names need care: the quotes leave "Ax", "B [v]" equals "b [V]" but for case
    // and loses to the earlier spelling, the blank one is dropped. The result true says that the
    // row was written.
    EXPECT_TRUE(AddTecDataDefs(db, {QStringLiteral("b [V]"), QStringLiteral("A\"x'"), QStringLiteral("B [v]"),
                                    QStringLiteral("  "), QStringLiteral("c")}));
    EXPECT_EQ(ReadTecDataDefs(db), (QStringList{"Ax", "b [V]", "c"}));
    EXPECT_EQ(w.Value(QStringLiteral("SELECT ParName FROM param WHERE ParNr=23")).toString(), QStringLiteral("TecData"));

    // Known names (any case) write nothing; a new one is sorted in.
    EXPECT_FALSE(AddTecDataDefs(db, {QStringLiteral("AX"), QStringLiteral("C")}));
    // "Bauform" lands between "b [V]" and "c", so the sort ignores case; by character codes the
    // capital B would come before the small b.
    EXPECT_TRUE(AddTecDataDefs(db, {QStringLiteral("Bauform")}));
    EXPECT_EQ(ReadTecDataDefs(db), (QStringList{"Ax", "b [V]", "Bauform", "c"}));
    // The later addition changed the existing row instead of inserting a second one.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM param WHERE ParNr=23")).toInt(), 1);
}

}  // namespace
