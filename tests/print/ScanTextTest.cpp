// The scanner's text taken apart without a window: every real distributor
// label of the fixture (also with the header and trailer variants real
// labels show), the repairs of mangled control characters, the shop texts,
// the element identifiers, the display of control characters and the
// encoding guess.
#include "print/scan/uScan.h"
#include "support/WorkshopScan.h"

#include <QPair>
#include <gtest/gtest.h>

namespace {

// Scans are built by hand from these control characters: SOH goes in front of the text given to
// Parse2DScan, GS separates the elements of an envelope, and RS followed by EOT closes it. The
// envelope tests first check the kind of the TScanParse, then reduce its elements to pairs of
// identifier and value with Elements and compare those with a literal list. Other tests call the
// single steps directly, such as SplitScanElement, StripScanSuffix or ScanNumberCandidates.
const QString SOH(QChar(0x01)), EOT(QChar(0x04)), GS(QChar(0x1D)), RS(QChar(0x1E));

using TIdValue = QPair<QString, QString>;

// Does not look at p.kind, so callers that care assert the kind first. Order and repeats survive,
// which makes a plain list comparison strict about both.
QList<TIdValue> Elements(const TScanParse& p)
{
    QList<TIdValue> out;
    for (const QString& e : p.elements) {
        if (e.isEmpty()) continue;  // the scan list adds no row for it
        const TScanElement s = SplitScanElement(e);
        out << TIdValue{s.id, s.value};
    }
    return out;
}

// The lists are in the order the elements have on the label, since QList compares position by
// position. P and 30P carry the same value here and must still come out as two entries.
const QList<TIdValue> kDigiKey = {
    {"P", "Q1045-ND"},     {"1P", "364019-01"}, {"30P", "Q1045-ND"}, {"K", "12432 TRAVIS FOSS P"},
    {"1K", "85732873"},    {"10K", "103332956"}, {"9D", "231013"},   {"1T", "QJ13P"},
    {"11K", "1"},          {"4L", "TW"},         {"Q", "3"},         {"11Z", "PICK"},
    {"12Z", "7360988"},    {"13Z", "999999"}};
const QList<TIdValue> kMouser = {{"K", "P0-1337"},     {"14K", "011"}, {"1P", "MC34063ADR"}, {"Q", "3"},
                                 {"11K", "073121337"}, {"4L", "MX"},   {"1V", "TI"}};

TEST(ScanText, EveryEnvelopeLabelParsesInEveryHeaderAndTrailerForm)
{
    struct Label {
        const char* name;
        const QList<TIdValue>* want;
    } labels[] = {{"digikey", &kDigiKey}, {"mouser", &kMouser}};
    for (const Label& l : labels) {
        const QString raw = QString::fromLatin1(VendorLabel(QLatin1String(l.name)));
        // An empty label would make the variants below meaningless, so the test ends here instead
        // of reporting a parser failure.
        ASSERT_FALSE(raw.isEmpty()) << l.name;
        QString bare = raw;
        // Only a complete RS and EOT pair is cut off. After this, bare has no trailer whichever
        // way the fixture holds the label, so the forms below can append exactly one.
        if (bare.endsWith(RS + EOT)) bare.chop(2);
        QString noRs = bare;
        // Changes nothing if the header in the fixture already lacks its RS; noRs then equals
        // bare. The same holds for old below.
        noRs.replace(QStringLiteral("[)>") + RS + QStringLiteral("06"), QStringLiteral("[)>06"));
        QString old = bare;
        old.replace(QStringLiteral("[)>") + RS + QStringLiteral("06"), QStringLiteral(">[)>06"));
        // The raw form is always equal to one of the next two; it stays in the table so that the
        // label is also tried exactly as the fixture gives it. The last form puts xy between SOH
        // and the header, so the parser has to find the header further inside the text.
        const QPair<const char*, QString> forms[] = {{"as printed", raw},
                                                     {"without trailer", bare},
                                                     {"with trailer", bare + RS + EOT},
                                                     {"without the header's RS", noRs},
                                                     {"without the header's RS, with trailer", noRs + RS + EOT},
                                                     {"old header", old},
                                                     {"with a prefix typed before it", QStringLiteral("xy") + bare}};
        for (const auto& [form, text] : forms) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(l.name), QLatin1String(form)).toStdString());
            const TScanParse p = Parse2DScan(SOH + text);
            ASSERT_EQ(p.kind, TScanParse::Envelope);
            EXPECT_EQ(Elements(p), *l.want);
        }
    }
}

TEST(ScanText, ShopLabelTextsBecomeEnvelopes)
{
    // LCSC: only pc, pm and qty are kept, in their order; an empty value (mc:) is a key all the same.
    TScanParse p = Parse2DScan(SOH + QString::fromLatin1(VendorLabel("lcsc")));
    ASSERT_EQ(p.kind, TScanParse::Envelope);
    EXPECT_EQ(Elements(p), (QList<TIdValue>{{"K", "C312270"}, {"1P", "TPS2117DRLR"}, {"Q", "2"}}));
    // Traced: pc:C25 becomes K with C25, pm:R-1 becomes 1P with R-1, qty:100 becomes Q with 100,
    // and on:X leaves no entry.
    p = Parse2DScan(SOH + QStringLiteral("{pc:C25,pm:R-1,qty:100,on:X}"));
    EXPECT_EQ(Elements(p), (QList<TIdValue>{{"K", "C25"}, {"1P", "R-1"}, {"Q", "100"}}));
    // TME's QR text as printed (no link) and with its product link.
    p = Parse2DScan(SOH + QString::fromLatin1(VendorLabel("tme")));
    ASSERT_EQ(p.kind, TScanParse::Envelope);
    EXPECT_EQ(Elements(p), (QList<TIdValue>{{"Q", "1"}, {"1P", "WBP-302"}, {"11K", "19361337/1"}, {"P", "WBP-302"}}));
    // QTY, PN and MFR become Q, 1P and 1V, and the link becomes 11P with its full address as the
    // value. The double blank before the link must not show up as an entry.
    p = Parse2DScan(SOH + QStringLiteral("QTY:10 PN:ABC-1 MFR:XY  https://www.tme.eu/details/abc-1"));
    EXPECT_EQ(Elements(p), (QList<TIdValue>{{"Q", "10"}, {"1P", "ABC-1"}, {"1V", "XY"},
                                            {"11P", "https://www.tme.eu/details/abc-1"}}));
    // Texts that only look alike stay what they are.
    for (const QString& t : {QStringLiteral("pc:C25,pm:R-1"), QStringLiteral("{pc:C25}"), QStringLiteral("{p:1,pm:2}"),
                             QStringLiteral("QTY:5 ohne Teil")}) {
        QString copy = t;
        // The converters are called directly and without the SOH, so a wrong match shows here even
        // if the full parse below would reject the text for another reason.
        EXPECT_FALSE(Calc2D_LCSC(copy) || Calc2D_TME(copy)) << t.toStdString();
        EXPECT_EQ(Parse2DScan(SOH + t).kind, TScanParse::NotRecognised) << t.toStdString();
    }
}

TEST(ScanText, ControlCharactersTypedAsTheirNamesAreRepaired)
{
    // The letters RS and EOT stand where the control characters belong, and @ stands in place of
    // GS. The repair has to restore the separators before the text can be split, giving P, 1P and
    // 1V.
    const QString typed = SOH + QStringLiteral("[)>RS06@PVanto@1PVanto12345@1VVanto@RSEOT") + EOT;
    const TScanParse p = Parse2DScan(typed);
    ASSERT_EQ(p.kind, TScanParse::Envelope);
    EXPECT_EQ(Elements(p), (QList<TIdValue>{{"P", "Vanto"}, {"1P", "Vanto12345"}, {"1V", "Vanto"}}));
    // Too short for a real code: left as it is (and then no envelope).
    QString shortText = SOH + QStringLiteral("[)>RS06@P1@RSEOT") + EOT;
    EXPECT_FALSE(Calc2D_FixHeader(shortText));
}

TEST(ScanText, ControlCodesAndPrefixes)
{
    // The control text is what follows the colon, without the SOH before and the EOT after it.
    TScanParse p = Parse2DScan(SOH + QStringLiteral("Vanto:F4>L") + EOT);
    EXPECT_EQ(p.kind, TScanParse::Control);
    EXPECT_EQ(p.control, "F4>L");
    p = Parse2DScan(SOH + QStringLiteral("garbage[)>") + RS + QStringLiteral("06") + GS + QStringLiteral("I12") + RS + EOT);
    EXPECT_EQ(Elements(p), (QList<TIdValue>{{"I", "12"}}));
    EXPECT_EQ(Parse2DScan(SOH + QStringLiteral("4006381333931")).kind, TScanParse::NotRecognised);
    // A header with no element behind it does not count as an envelope.
    EXPECT_EQ(Parse2DScan(SOH + QStringLiteral("[)>") + RS + QStringLiteral("06")).kind, TScanParse::NotRecognised);
}

TEST(ScanText, IdentifiersAndValues)
{
    struct Case {
        const char* element;
        const char* id;
        const char* value;
        // The slot is an index into TScanValues. 9X and 30P are split like known identifiers but
        // have no slot, so splitting must not depend on the table. A lone P is a known identifier
        // with an empty value and still counts as stored, and blanks and tabs around a value are
        // dropped.
        int slot;  // -1: the table does not know it
    } cases[] = {
        {"Q100", "Q", "100", 14},   {"1PABC", "1P", "ABC", 11}, {"11K7", "11K", "7", 19}, {"P", "P", "", 15},
        {"9X5", "9X", "5", -1},     {"1P  R-1 \t", "1P", "R-1", 11}, {"30PQ1045-ND", "30P", "Q1045-ND", -1},
        {"?4711", "?", "4711", 0},
    };
    for (const Case& c : cases) {
        const TScanElement e = SplitScanElement(QString::fromUtf8(c.element));
        EXPECT_EQ(e.id, c.id) << c.element;
        EXPECT_EQ(e.value, c.value) << c.element;
        // Fresh values for each case, so that a value left by an earlier one cannot satisfy the
        // check.
        TScanValues v = EmptyScanValues();
        EXPECT_EQ(StoreScanElement(v, e), c.slot >= 0) << c.element;
        // Guards the index: -1 must not reach v.
        if (c.slot >= 0) {
            EXPECT_EQ(v[c.slot], c.value) << c.element;
        }
    }
}

TEST(ScanText, ControlCharactersAreShownByName)
{
    // CR and LF are shown separately, as ¶ and [LF]. The NUL is appended as a QChar because inside
    // a C string literal it could be taken for the end.
    const QString text = SOH + QStringLiteral("A") + GS + QStringLiteral("B") + RS + EOT + QStringLiteral("\r\n") +
                         QChar(0x1B) + QChar(0x00);
    EXPECT_EQ(ScanDisplayText(text), QStringLiteral("║A↔B₪‡¶[LF][ESC][NUL]"));
    for (QChar c : ScanDisplayText(text)) EXPECT_GE(c.unicode(), 32);
}

TEST(ScanText, EncodingGuess)
{
    // Turns each UTF-8 byte into one character, as when a scanner's bytes are read as Latin-1: µ,
    // ä and ö give two characters each and € three, nine in all. The guess has to join them to
    // four again.
    const QString utf8AsBytes = QString::fromLatin1(QStringLiteral("µäö€").toUtf8());
    EXPECT_EQ(GuessScanEncoding(SOH + utf8AsBytes), SOH + QStringLiteral("µäö€"));
    // The byte order mark arrives as three characters and must vanish. The abc needs its own
    // literal, because a, b and c are hex digits and would be read as part of the escape before
    // them.
    EXPECT_EQ(GuessScanEncoding(SOH + QStringLiteral("\xEF\xBB\xBF") + QStringLiteral("abc")), SOH + QStringLiteral("abc"));
    // E4 would open a three-byte UTF-8 sequence, but 62, a plain b, cannot continue it.
    EXPECT_EQ(GuessScanEncoding(QString::fromLatin1("\xE4\x62")), QString::fromLatin1("\xE4\x62"));  // no UTF-8: Latin-1
    EXPECT_EQ(GuessScanEncoding(QStringLiteral("Ω1")), QStringLiteral("Ω1"));                         // already text
    // The length 6 is given explicitly because the data contains zero bytes. FF FE marks
    // little-endian order, then 41 00 is A and E4 00 is ä.
    const QByteArray ucs2("\xFF\xFE" "A\0" "\xE4\0", 6);
    EXPECT_EQ(GuessScanEncoding(QString::fromLatin1(ucs2)), QString::fromLatin1("A\xE4"));
}

TEST(ScanText, CheckDigitOfEanAndItf)
{
    // An empty result means that nothing could be stripped; the input is not handed back. Worked
    // for 00012348: from the right, 4*3 + 3 + 2*3 + 1 = 22, and 8 is missing to 30, so the last
    // digit fits and the leading zeros stay.
    struct Case {
        const char* code;
        const char* stripped;
    } cases[] = {
        {"4006381333931", "400638133393"},  // EAN-13
        {"4006381333932", ""},              // wrong check digit
        {"0000120", ""},                    // odd: neither EAN-13 nor ITF
        {"00001200", ""},
        {"00012348", "0001234"},            // ITF with check digit
        {"12A4", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StripCheckDigit(QLatin1String(c.code)), c.stripped) << c.code;
}

// A wedge ends every code with its suffix; what the code means never changes.
TEST(ScanText, TheScannersSuffixNeverChangesWhatAScanMeans)
{
    // What the scanner appends is sent; what the program was told to expect is configured. In the
    // row with Enter, CR LF follows #END, so the line end has to go before the configured text
    // stands at the end.
    struct Suffix {
        const char* name;
        QString sent, configured;
    } suffixes[] = {
        {"none", {}, {}},          {"Enter", QStringLiteral("\r"), {}},
        {"LF", QStringLiteral("\n"), {}}, {"CR LF", QStringLiteral("\r\n"), {}},
        {"Tab", QStringLiteral("\t"), {}},
        {"configured text", QStringLiteral("#END"), QStringLiteral("#END")},
        {"configured text and Enter", QStringLiteral("#END\r\n"), QStringLiteral("#END")},
        {"configured as the ini writes CR LF", QStringLiteral("\r\n"), QStringLiteral("\\r\\n")},
    };
    QStringList texts;
    for (const char* name : {"digikey", "mouser", "lcsc", "tme"}) texts << QString::fromLatin1(VendorLabel(QLatin1String(name)));
    texts << QStringLiteral("Vanto:F2>-1") << QStringLiteral("Vanto:F4>L") + EOT << QStringLiteral("4006381333931")
          << QStringLiteral("{pc:C25,pm:R-1,qty:100,on:X}");
    for (const QString& text : texts) {
        ASSERT_FALSE(text.isEmpty());
        // The scan without a suffix is the yardstick, so this loop proves equality only; what the
        // labels contain is checked in the tests above. Eight texts times eight suffixes give 64
        // combinations.
        const TScanParse bare = Parse2DScan(SOH + text);
        for (const Suffix& s : suffixes) {
            SCOPED_TRACE(QStringLiteral("%1 + %2").arg(ScanDisplayText(text.left(20)), QLatin1String(s.name)).toStdString());
            const TScanParse p = Parse2DScan(SOH + text + s.sent, s.configured);
            EXPECT_EQ(p.kind, bare.kind);
            EXPECT_EQ(p.control, bare.control);
            EXPECT_EQ(p.elements, bare.elements);
            EXPECT_EQ(Scan1DSearchText(SOH + text + s.sent, s.configured), Scan1DSearchText(SOH + text));
        }
    }
    EXPECT_EQ(Parse2DScan(SOH + QStringLiteral("Vanto:F2>-1\r")).control, QStringLiteral("F2>-1"));
    // Only at the end, and the configured text only as a suffix: inside a code it stays.
    EXPECT_EQ(StripScanSuffix(QStringLiteral("A\tB\r\n")), QStringLiteral("A\tB"));
    // A scan that consists of nothing but the configured text is kept, as stripping it would leave
    // an empty scan.
    EXPECT_EQ(StripScanSuffix(QStringLiteral("#END"), QStringLiteral("#END")), QStringLiteral("#END"));
    EXPECT_EQ(StripScanSuffix(QStringLiteral("X#ENDY"), QStringLiteral("#END")), QStringLiteral("X#ENDY"));
    // The input is eight characters, four pairs each starting with a backslash, and the result
    // four: CR, LF, tab and one backslash.
    EXPECT_EQ(ScanSuffixFromIni(QStringLiteral("\\r\\n\\t\\\\")), QStringLiteral("\r\n\t\\"));
}

// What a printed number reads back as: interleaved 2 of 5 makes an even-length
// number odd with a leading zero before its check digit, EAN-13 fills a short
// number with zeros up to twelve digits.
TEST(ScanText, PrintedNumbersReadBackToTheirOwnText)
{
    // The order of the candidates is part of the check: first the text as read, then without its
    // check digit, then with one leading zero less each time. For 00001205 the 5 is a valid check
    // digit, which gives 0000120 and so on down to 120. For 00 the last zero stays, so no
    // candidate is empty.
    struct Case {
        const char* read;
        QStringList candidates;
    } cases[] = {
        {"AB-12", {"AB-12"}},
        {"4006381333932", {"4006381333932"}},  // wrong check digit: only itself
        {"0000120000058", {"0000120000058", "000012000005", "00012000005", "0012000005", "012000005", "12000005"}},
        {"00001205", {"00001205", "0000120", "000120", "00120", "0120", "120"}},
        {"0000000123457", {"0000000123457", "000000012345", "00000012345", "0000012345", "000012345", "00012345",
                           "0012345", "012345", "12345"}},
        {"00", {"00", "0"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ScanNumberCandidates(QLatin1String(c.read)), c.candidates) << c.read;
}

}  // namespace
