// SQL literals, number parsing, HTML/URL/Base64, SI values and key names.
#include "QtPrint.h"
#include "common/QxUtilK.h"

#include <QBuffer>
#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Runs a block under a locale and restores the default afterwards.
class LocaleScope {
public:
    // The initializer list copies the current default before the body replaces it, so saved_ holds
    // the locale the destructor must put back. The change is process-wide while the object lives.
    explicit LocaleScope(QLocale::Language lang, QLocale::Territory t) : saved_(QLocale()) { QLocale::setDefault(QLocale(lang, t)); }
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};
// Parallel to kLands, read with one shared index: 0 gives a decimal point, 1 a decimal comma.
const QLocale::Language kLangs[] = {QLocale::English, QLocale::German};
const QLocale::Territory kLands[] = {QLocale::UnitedStates, QLocale::Germany};
}  // namespace

TEST(SqlLiterals, QuoteStrTrimsAndEscapesPerKind)
{
    struct Case {
        QString in;
        int kind;
        QString out;
    };
    // Surrounding whitespace is dropped and quotes are doubled. Of the kinds tried here, 1 alone
    // doubles backslashes too: x\' OR 1=1 -- becomes 'x\\'' OR 1=1 --', so the quote stays inside
    // the literal.
    const Case cases[] = {
        {"O'Neil", 0, "'O''Neil'"},
        {"   ", 0, "''"},
        {"", 3, "''"},
        {" \t\r\n x y \n", 0, "'x y'"},
        {"'", 0, "''''"},
        {"a\\b", 0, "'a\\b'"},  // standard SQL keeps a backslash as it is
        {"a\\b", 3, "'a\\b'"},
        // MySQL/MariaDB: a backslash escapes, so "\'" would end the literal
        {"a\\b", 1, "'a\\\\b'"},
        {"x\\' OR 1=1 -- ", 1, "'x\\\\'' OR 1=1 --'"},
    };
    for (const Case& c : cases) EXPECT_EQ(SQLQuoteStr(c.in, c.kind), c.out) << c.in.toStdString();
}

TEST(SqlLiterals, DatesTimesAndBytes)
{
    const QDateTime t(QDate(2024, 8, 27), QTime(14, 5, 9));
    EXPECT_EQ(SQLDateStr(t), "'2024-08-27'");
    EXPECT_EQ(SQLDateTimeStr(t), "'2024-08-27 14:05:09'");
    // The explicit length 3 matters: without it the constructor would stop at the leading zero
    // byte and the array would be empty.
    EXPECT_EQ(SQLHexStr(QByteArray("\x00\xFF\x41", 3)), "x'00FF41'");
    EXPECT_EQ(SQLHexStr(QByteArray()), "x''");
}

TEST(NumberParsing, EitherSeparatorUnderEitherLocale)
{
    struct Case {
        QString in;
        double def, out;
    };
    // An empty or unreadable text gives def. A text with both separators, such as 1.234,5, counts
    // as unreadable and gives -1, because neither sign is taken as a thousands separator.
    const Case cases[] = {{"", 7, 7}, {"2,50", 0, 2.5}, {"1.5", 0, 1.5}, {"1,5", 0, 1.5},
                          {"1.234,5", -1, -1}, {"abc", 3, 3}, {"-4", 0, -4}};
    for (int l = 0; l < 2; ++l) {
        LocaleScope scope(kLangs[l], kLands[l]);
        for (const Case& c : cases) EXPECT_DOUBLE_EQ(StrToFloatAnySep(c.in, c.def), c.out) << c.in.toStdString() << l;
    }
    EXPECT_DOUBLE_EQ(StrToFloatPosDef("0", 1), 1);
    EXPECT_DOUBLE_EQ(StrToFloatPosDef("-2", 1), 1);
    EXPECT_DOUBLE_EQ(StrToFloatPosDef("2,5", 1), 2.5);
    EXPECT_DOUBLE_EQ(FloatPosDef(0, 1), 1);
    EXPECT_DOUBLE_EQ(FloatPosDef(-3, 1), 1);
    // NaN passes through instead of becoming the default. A check written as value > 0 ? value :
    // def would return 1 here, since NaN > 0 is false.
    EXPECT_TRUE(std::isnan(FloatPosDef(std::nan(""), 1)));
}

TEST(NumberParsing, FloatModAndEffortTexts)
{
    struct Mod {
        double a, b, r;
    };
    // The remainder takes the sign of the dividend: -7 and 3 give -1, not 2. A tiny tail is
    // dropped, so 10.00001 and 4 give 2 within the 1e-9 tolerance, while the real fraction in 10.5
    // survives as 2.5.
    const Mod mods[] = {{10, 4, 2}, {10.00001, 4, 2}, {10.5, 4, 2.5}, {7, 3, 1}, {-7, 3, -1}, {7.5, 2, 1.5}, {-7.5, 2, -1.5}};
    for (const Mod& m : mods) EXPECT_NEAR(FloatMod(m.a, m.b), m.r, 1e-9) << m.a << " " << m.b;
    EXPECT_TRUE(std::isnan(FloatMod(3, 0)));

    struct Time {
        QString in;
        double def, days;
    };
    // Results are fractions of a day: 2:30 is 2/24 + 30/1440, about 0.1042. The default replaces a
    // single bad part: in 1:75 the minutes are out of range, so the sum is 1/24 + 0.5 days.
    const Time times[] = {{"2:30", 0, 2.0 / 24 + 30.0 / 1440}, {"0:30", 0, 30.0 / 1440}, {":30", 0, 30.0 / 1440},
                          {"x:30", 0, 30.0 / 1440}, {"1:75", 0.5, 1.0 / 24 + 0.5}, {"1:00:30", 0, 1.0 / 24 + 30.0 / 86400}};
    for (const Time& t : times) EXPECT_NEAR(TimeTextToFloat(t.in, t.def), t.days, 1e-12) << t.in.toStdString();
}

TEST(NumberParsing, IndexOfTextIgnoresAsciiCaseOnly)
{
    TStringList list(QStringList{"x", "abc", "\xC3\x84" "b"});
    EXPECT_EQ(IndexOfText(list, "ABC"), 1);
    EXPECT_EQ(IndexOfText(list, QString::fromUtf8("\xC3\xA4" "b")), -1);  // umlauts match exactly
    EXPECT_EQ(IndexOfText(list, QString::fromUtf8("\xC3\x84" "B")), 2);
    EXPECT_EQ(IndexOfText(TStringList(), "x"), -1);
}

TEST(HtmlEntities, DecodeTable)
{
    struct Case {
        QString in, out;
    };
    // Decoding is a single pass: &amp;lt; gives &lt; and is not decoded again. Names are
    // case-sensitive, and unknown names, numeric references and a bare & stay as they are.
    const Case cases[] = {
        {"a &amp; b", "a & b"},        {"a & b", "a & b"},
        {"x &euro; y", "x &euro; y"},  {"&eacute;&szlig;", QString::fromUtf8("\xC3\xA9\xC3\x9F")},
        {"a&nbsp;b", "a b"},           {"", ""},
        {"&amp;lt;", "&lt;"},          {"&#160;", "&#160;"},
        {"&toolongname;", "&toolongname;"}, {"&AMP;", "&AMP;"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeHTMLEntities(c.in), c.out) << c.in.toStdString();
    // An unknown name gives character zero, so the expected value is a string of length one, not
    // an empty one.
    EXPECT_EQ(HTMLEntityChar("AMP"), QString(QChar(0)));
    EXPECT_EQ(HTMLEntityChar("auml"), QString::fromUtf8("\xC3\xA4"));
    EXPECT_EQ(HTMLEntityChar("Auml"), QString::fromUtf8("\xC3\x84"));
}

TEST(HtmlEntities, EncodeTable)
{
    struct Case {
        QString in;
        bool breaks;
        QString out;
    };
    // Runs of spaces alternate between a plain space and &nbsp;, starting with the plain one.
    // Characters the encoder does not name go out as decimal references; the surrogate pair for
    // U+1F600 has to be joined to give one &#128512;. With breaks on, <br> goes before the line
    // break, which is kept.
    const Case cases[] = {
        {"x < y & z", false, "x &lt; y &amp; z"},
        {QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e"), false, "Gr&uuml;&szlig;e"},
        {QString::fromUtf8("\xE2\x82\xAC"), false, "&#8364;"},
        {QString(QChar(0xA0)), false, "&#160;"},
        {QString::fromUcs4(U"\U0001F600", 1), false, "&#128512;"},
        {"a  b", false, "a &nbsp;b"},
        {"a   b", false, "a &nbsp; b"},
        {"a    b", false, "a &nbsp; &nbsp;b"},
        {"1\r\n2", true, "1<br>\r\n2"},
        {"1\n2", true, "1<br>\n2"},
        {"1\r\n2", false, "1\r\n2"},
        // a value inside an attribute cannot end it
        {"say \"hi\"", false, "say &quot;hi&quot;"},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeHTMLEntities(c.in, c.breaks), c.out) << c.in.toStdString();
    // what encoding produces, decoding gives back (for the named characters)
    const QString all = QString::fromUtf8("<a href=\"x\">&\xC2\xA1\xC3\xBF</a>");
    // Holds for characters the encoder writes by name. U+00A0 or the euro sign would become &#160;
    // and &#8364;, which the decoder leaves untouched, so they are not part of the sample.
    EXPECT_EQ(DecodeHTMLEntities(EncodeHTMLEntities(all, false)), all);
}

TEST(HtmlEntities, UrlAndBase64)
{
    EXPECT_EQ(URLEncodeStr("a b/c"), "a%20b%2Fc");
    EXPECT_EQ(URLEncodeStr(QString::fromUtf8("\xC3\xA4")), "%C3%A4");
    EXPECT_EQ(URLEncodeStr("A-z_0.9*@"), "A-z_0.9*@");
    EXPECT_EQ(URLEncodeStr(""), "");
    struct Case {
        QByteArray in;
        QString out;
    };
    QByteArray big(5000, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    const Case cases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"", ""}, {big, QString::fromLatin1(big.toBase64())}};
    for (const Case& c : cases) {
        QBuffer b;
        b.setData(c.in);
        b.open(QIODevice::ReadOnly);
        EXPECT_EQ(StreamToBase64(b), c.out);
        EXPECT_TRUE(b.atEnd());
    }
}

TEST(SIValues, PrefixUnits)
{
    struct Case {
        QString name;
        bool prefix;
    };
    // Needs a closed bracket pair around a unit that takes prefixes: ohm does, °C, % and dB do
    // not. A missing or reversed bracket counts as no unit.
    const Case cases[] = {{QString::fromUtf8("R [\xCE\xA9]"), true}, {QString::fromUtf8("Temperatur [\xC2\xB0" "C]"), false},
                          {"Ratio [%]", false}, {"Gain [dB]", false}, {"Name", false}, {"C [nF", false}, {"x ] [", false}};
    for (const Case& c : cases) EXPECT_EQ(IsSIPrefixUnit(c.name), c.prefix) << c.name.toStdString();
}

TEST(SIValues, FormatAndParseUnderBothLocales)
{
    struct Case {
        QString in;
        bool scale;
        QString en, de;  // expected under a point and a comma locale
    };
    const QString mu = QString(QChar(0xB5));
    // Scaling works on the magnitude: 0.0047 becomes 4.7m. The prefixes end at P and f, so 1e-18
    // written out shows as 0.001f. Input with an exponent comes back as typed. Without scaling,
    // text with a point is returned unchanged under the comma locale, so 4.700001 shortens to 4.7
    // in the first column alone.
    const Case format[] = {
        {"4700", true, "4.7k", "4,7k"},
        {"0.0047", true, "4.7m", "4,7m"},
        {"-4700", true, "-4.7k", "-4,7k"},
        {"0.5", true, "0.5", "0,5"},
        {"-5", true, "-5", "-5"},
        {"1E3", true, "1E3", "1E3"},
        {"abc", true, "abc", "abc"},
        {"2.5", true, "2.5", "2,5"},
        {"1000000000000000000", true, "1000P", "1000P"},
        {"0.000001", true, "1" + mu, "1" + mu},
        // zero and tiny values never show as "0f" or 0
        {"0", true, "0", "0"},
        {"0.0", true, "0", "0"},
        {"0.000000000000000001", true, "0.001f", "0,001f"},
        {"1e-25", true, "1e-25", "1e-25"},
        {"0.00000000000000000000000001", true, "1e-26", "1e-26"},
        // without scaling only the rounding tail goes
        {"4.700001", false, "4.7", "4.700001"},
        {"4.70001", false, "4.70001", "4.70001"},
        {"3", false, "3", "3"},
        {"0.0000001", false, "0.0000001", "0.0000001"},
        {"0.000000", false, "0", "0.000000"},
    };
    // The result is plain decimal text with the locale's separator, but either separator is
    // accepted as input: 2,2M gives 2200000 under both. Text that is not a number directly
    // followed by a prefix, such as k alone, comes back unchanged.
    const Case parse[] = {
        {"4.7k", false, "4700", "4700"},
        {"2,2M", false, "2200000", "2200000"},
        {"100n", false, "0.0000001", "0,0000001"},
        {"5" + mu, false, "0.000005", "0,000005"},
        {"5u", false, "0.000005", "0,000005"},
        {"12", false, "12", "12"},
        {"4.7 ", false, "4.7 ", "4.7 "},
        {"k", false, "k", "k"},
        {"1f", false, "0.000000000000001", "0,000000000000001"},
        {"3m", false, "0.003", "0,003"},
    };
    for (int l = 0; l < 2; ++l) {
        LocaleScope scope(kLangs[l], kLands[l]);
        for (const Case& c : format)
            EXPECT_EQ(FormatSIValue(c.in, c.scale), l ? c.de : c.en) << c.in.toStdString() << " locale " << l;
        for (const Case& c : parse) EXPECT_EQ(ParseSIValue(c.in), l ? c.de : c.en) << c.in.toStdString() << " locale " << l;
    }
    // what the grid shows, the parser reads back
    for (const char* v : {"4700", "0.0047", "2200000", "0.000000001", "33000000000"})
        EXPECT_EQ(StrToFloatAnySep(ParseSIValue(FormatSIValue(v, true)), -1), StrToFloatAnySep(v, -2)) << v;
}

TEST(KeyNames, TableRoundTripsAndEdges)
{
    int named = 0;
    // The counter is an int because a 16-bit one would wrap from 0xFFFF to 0 and the loop would
    // not end.
    for (int code = 0; code <= 0xFFFF; ++code) {
        const QString name = KeyCodeToName(std::uint16_t(code));
        if (name.isEmpty()) continue;
        ++named;
        EXPECT_TRUE(name.startsWith("VK_"));
        EXPECT_EQ(KeyNameToCode(name), code) << name.toStdString();
        EXPECT_EQ(KeyNameToCode(name.toLower()), code);
    }
    EXPECT_EQ(named, 176);
    struct Case {
        QString name;
        int code;
    };
    // 0 is both the code of VK_UNKNOWN and the answer for a name that is not found, so a caller
    // cannot tell them apart. Spaces are not trimmed.
    const Case names[] = {{"VK_RETURN", 13}, {"vk_return", 13}, {"Vk_ReTuRn", 13}, {" VK_RETURN", 0}, {"VK_RETURN ", 0},
                          {"VK_LCL_ALT", 18}, {"VK_HANGUL", 21}, {"VK_LCL_QUOTE", 222}, {"VK_UNKNOWN", 0}, {"", 0},
                          {"VK_NOPE", 0}, {"VK_HIGHESTVALUE", 65535}, {"VK_PROCESSKEY", 231}, {"VK_F24", 135}};
    for (const Case& c : names) EXPECT_EQ(KeyNameToCode(c.name), c.code) << c.name.toStdString();
    struct Code {
        int code;
        QString name;
    };
    // Where several names share a code, one is given back: VK_LCL_ALT reads as 18, but 18 is named
    // VK_MENU. Codes without a name give an empty text.
    const Code codes[] = {{18, "VK_MENU"}, {20, "VK_CAPITAL"}, {21, "VK_KANA"}, {25, "VK_KANJI"}, {164, "VK_LMENU"},
                          {186, "VK_OEM_1"}, {192, "VK_OEM_3"}, {222, "VK_OEM_7"}, {0, "VK_UNKNOWN"}, {7, ""},
                          {94, ""}, {229, ""}, {260, ""}, {65535, "VK_HIGHESTVALUE"}, {57, "VK_9"}, {90, "VK_Z"}};
    for (const Code& c : codes) EXPECT_EQ(KeyCodeToName(std::uint16_t(c.code)), c.name) << c.code;
}

TEST(KeyNames, QtKeysMapToTheirCodes)
{
    struct Case {
        int qtKey;
        bool keypad;
        QString name;
    };
    const Case cases[] = {{Qt::Key_Return, false, "VK_RETURN"}, {Qt::Key_Enter, true, "VK_RETURN"},
                          {Qt::Key_A, false, "VK_A"},           {Qt::Key_5, false, "VK_5"},
                          {Qt::Key_5, true, "VK_NUMPAD5"},      {Qt::Key_F12, false, "VK_F12"},
                          {Qt::Key_Escape, false, "VK_ESCAPE"}, {Qt::Key_PageDown, false, "VK_NEXT"},
                          {Qt::Key_Shift, false, "VK_SHIFT"},   {Qt::Key_Plus, true, "VK_ADD"}};
    for (const Case& c : cases) EXPECT_EQ(KeyCodeToName(QtKeyToKeyCode(c.qtKey, c.keypad)), c.name) << c.qtKey;
}
