// 2D-code texts: the envelope bytes, the contexts, the extra param rows, and
// the scanner control codes.
#include "PrintTestUtil.h"

#include "platform/db/MemDataset.h"
#include "print/codes/Code2D.h"

namespace {

using namespace workshop_print;

// Checks the bytes that a 2D code carries and the short command texts of a scanner. Records come
// from a filled test database through open read-only queries, which go into a TCode2DPage or
// straight in as a list dataset; GenerateBarcode2DString turns them into one envelope that is
// compared as a whole. Build2DEnvelope is also tested alone with given elements, so a wrong byte
// can be told from a wrong record value. Each test that needs a database makes its own, so its row
// changes stay within it.
std::unique_ptr<TZReadOnlyQuery> Open(TSchemaDb& db, const QString& name, const QString& sql)
{
    auto q = CreateROQuery(&db.c);
    q->Name = name;
    q->SQL.SetText(sql);
    q->Open();
    return q;
}

QString Hex(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ')); }

// An empty hex means that no bytes at all may come back, not an envelope without content.
struct TEnvelopeCase {
    const char* name;
    QVector<TCode2DElement> elements;
    const char* hex;
};

TEST(Code2D, EnvelopeBytes)
{
    // Each element becomes 1d, the identifier and its text with nothing between them. The value
    // with control characters is split into several literals because a hex escape takes in all hex
    // digits after it: \x1D directly followed by b would be read as one number.
    const TEnvelopeCase cases[] = {
        {"box 7", {{"P", "Regal 1"}, {"2B", "K7"}, {"2I", "7"}},
         "5b 29 3e 1e 30 36 1d 50 52 65 67 61 6c 20 31 1d 32 42 4b 37 1d 32 49 37 1e 04"},
        {"umlaut as UTF-8", {{"P", "Ä"}}, "5b 29 3e 1e 30 36 1d 50 c3 84 1e 04"},
        // GS, RS and EOT inside a value would end the element or the message.
        {"control characters dropped", {{"P", QStringLiteral("a\x1D" "b\x1E" "c\x04" "d\n")}},
         "5b 29 3e 1e 30 36 1d 50 61 62 63 64 1e 04"},
        {"no elements", {}, ""},
        {"only empty texts", {{"", ""}}, ""},
    };
    for (const TEnvelopeCase& c : cases) EXPECT_EQ(Hex(Build2DEnvelope(c.elements)), QLatin1String(c.hex)) << c.name;
}

TEST(Code2D, PagesAndDatasets)
{
    TSchemaDb db(0);
    AddPrintWorkshopRows(db.c);
    auto kiste = Open(db, QStringLiteral("qKiste"), QStringLiteral("SELECT * FROM kiste WHERE ID=7"));
    TCode2DPage boxes;
    boxes.kind = TCode2DPage::Boxes;
    boxes.qKiste = kiste.get();
    EXPECT_EQ(Hex(GenerateBarcode2DString(&db.c, false, nullptr, boxes)),
              QStringLiteral("5b 29 3e 1e 30 36 1d 50 52 65 67 61 6c 20 31 1d 32 42 4b 37 1d 32 49 37 1e 04"));

    // The query is open but holds no record, and a page without a record yields no bytes.
    auto empty = Open(db, QStringLiteral("qKiste"), QStringLiteral("SELECT * FROM kiste WHERE ID=-1"));
    boxes.qKiste = empty.get();
    EXPECT_TRUE(GenerateBarcode2DString(&db.c, false, nullptr, boxes).isEmpty());

    // A compartment list: part, article number, variant, compartment, manufacturer.
    auto lager = Open(db, QStringLiteral("qLagerBVar"), QStringLiteral("SELECT * FROM bauteilkiste WHERE ID=50"));
    EXPECT_EQ(QString::fromUtf8(GenerateBarcode2DString(&db.c, false, lager.get())),
              QStringLiteral("[)>\x1E" "06\x1DPWiderstand 10k\x1D" "1PRC0603-10K\x1DI20\x1D" "1I50\x1D" "1VVishay\x1E\x04"));

    // Parts page: a variant without article number carries its name in 1P.
    db.Exec(QStringLiteral("UPDATE bauteilvariante SET ArtikelNr=NULL WHERE ID=20"));
    auto part = Open(db, QStringLiteral("qBauteil"), QStringLiteral("SELECT * FROM bauteil WHERE ID=10"));
    auto vari = Open(db, QStringLiteral("qBVari"), QStringLiteral("SELECT v.*, a.Bezeichnung AS Adr FROM bauteilvariante v LEFT JOIN adr a ON (a.ID=v.Adr_ID) WHERE v.ID=20"));
    TCode2DPage parts;
    parts.kind = TCode2DPage::Parts;
    parts.qBauteil = part.get();
    parts.qBVari = vari.get();
    EXPECT_EQ(QString::fromUtf8(GenerateBarcode2DString(&db.c, false, nullptr, parts)),
              QStringLiteral("[)>\x1E" "06\x1DPWiderstand 10k\x1D" "1P0603 1%\x1DI20\x1D" "1VVishay\x1E\x04"));

    // Extra rows: built-in P wins (also over p, case ignored), Z goes last; on no page only extras.
    const QStringList cols{QStringLiteral("ParNr"), QStringLiteral("ValInt"), QStringLiteral("ValText"), QStringLiteral("ValMemo")};
    // ValText holds the identifier and ValMemo the text. The third row has no identifier, and its
    // text turns up in none of the results below.
    db.Insert(QStringLiteral("param"), cols, {26, 2, QStringLiteral("Z"), QStringLiteral("zz")});
    db.Insert(QStringLiteral("param"), cols, {26, 1, QStringLiteral("P"), QStringLiteral("fremd")});
    db.Insert(QStringLiteral("param"), cols, {26, 4, QString(), QStringLiteral("leer")});
    const QString withZ = QStringLiteral("[)>\x1E" "06\x1DPWiderstand 10k\x1D" "1P0603 1%\x1DI20\x1D" "1VVishay\x1DZzz\x1E\x04");
    EXPECT_EQ(QString::fromUtf8(GenerateBarcode2DString(&db.c, true, nullptr, parts)), withZ);
    // A page left at its defaults supplies no elements, so here the P row does come through.
    EXPECT_EQ(QString::fromUtf8(GenerateBarcode2DString(&db.c, true, nullptr, TCode2DPage{})),
              QStringLiteral("[)>\x1E" "06\x1DPfremd\x1DZzz\x1E\x04"));
    db.Exec(QStringLiteral("UPDATE param SET ValText='p' WHERE ParNr=26 AND ValInt=1"));
    EXPECT_EQ(QString::fromUtf8(GenerateBarcode2DString(&db.c, true, nullptr, parts)), withZ);
}

TEST(Code2D, SingleDeviceCustomerReplacesManufacturer)
{
    TSchemaDb db(0);
    AddPrintWorkshopRows(db.c);
    // The values show which column feeds which element: Variante goes to P, GNr to 1P, SNr to S,
    // the variant's ID 20 to I, the record's own ID 5 to 4I and Barcode to 4B. The date becomes
    // 070326: day, month and two-digit year.
    db.Exec(QStringLiteral("INSERT INTO projekteinzel (ID, Projekt_ID, BauteilVariante_ID, Variante, GNr, BearbeiterD, SNr, Barcode, Adr_ID)"
                           " VALUES (5, 70, 20, 'Standard', 'G-5', :P0, 'SN9', 'E5', :P1)"),
            {QDate(2026, 3, 7), CustomerWeber});
    auto e = Open(db, QStringLiteral("qPEinzel"), QStringLiteral("SELECT * FROM projekteinzel WHERE ID=5"));
    TCode2DPage page;
    page.kind = TCode2DPage::SingleDevice;
    page.qPEinzel = e.get();
    EXPECT_EQ(QString::fromUtf8(GenerateBarcode2DString(&db.c, false, nullptr, page)),
              QString::fromUtf8("[)>\x1E" "06\x1DPStandard\x1D" "1PG-5\x1D" "9D070326\x1DSSN9\x1DI20\x1D" "4I5\x1D" "4BE5\x1D" "1VIngenieurbüro Weber\x1E\x04"));
    db.Exec(QStringLiteral("UPDATE projekteinzel SET Adr_ID=NULL"));
    // The open query still holds the old Adr_ID, so it is read again before the manufacturer can
    // take the customer's place.
    e->Close();
    e->Open();
    EXPECT_TRUE(QString::fromUtf8(GenerateBarcode2DString(&db.c, false, nullptr, page)).endsWith(QStringLiteral("\x1D" "1VVishay\x1E\x04")));
}

TEST(Code2D, DataIdentifierRows)
{
    const std::pair<const char*, int> rows[] = {{"?", 0}, {"I", 1}, {"4B", 10}, {"1P", 11}, {"33P", 17}, {"1V", 27}, {"E", 32}, {"i", -1}, {"X", -1}};
    for (auto [id, row] : rows) EXPECT_EQ(DataIdentifierRow(QLatin1String(id)), row) << id;
    EXPECT_STREQ(DataIdentifierTable[9].text, "Vanto Einzelgerät.ID");
}

TEST(Code2D, ControlCodes)
{
    // Quantities may carry a sign, but zero and fractions are refused. A status takes a single
    // digit, so PPS4 is valid and PPS42 is not. After HS2 an N selects another kind, while X is
    // refused.
    const struct {
        const char* text;
        TControlCode::Kind kind;
        int value;
    } cases[] = {
        {"F2>5", TControlCode::BookQuantity, 5},   {"F2>-12", TControlCode::BookQuantity, -12},
        {"F2>+3", TControlCode::BookQuantity, 3},  {"F2>0", TControlCode::Invalid, 0},
        {"F2>1.5", TControlCode::Invalid, 0},      {"F3>PP", TControlCode::BookPositions, 0},
        {"F3>PPS4", TControlCode::PositionStatus, 4}, {"F3>PPS42", TControlCode::Invalid, 0},
        {"F3>PES1", TControlCode::SingleDeviceStatus, 1}, {"F3>HS2", TControlCode::HistoryStatus, 2},
        {"F3>HS2N", TControlCode::HistoryStatusNew, 2}, {"F3>HS2X", TControlCode::Invalid, 0},
        {"F4>L", TControlCode::OrderDelivered, 0}, {"F4>E", TControlCode::OrderStored, 0}, {"F4>LE", TControlCode::Invalid, 0},
    };
    for (const auto& c : cases) {
        const TControlCode code = ParseControlCode(QLatin1String(c.text));
        EXPECT_EQ(code.kind, c.kind) << c.text;
        EXPECT_EQ(code.value, c.value) << c.text;
        // Code and text must convert both ways. The case +3 is left out because the parsed code
        // keeps just the number 3, which is written as F2>3 without the sign.
        if (c.kind != TControlCode::Invalid && QLatin1String(c.text) != QLatin1String("F2>+3")) {
            EXPECT_EQ(ControlCodeText(code), QStringLiteral("Vanto:") + QLatin1String(c.text));
        }
    }
}

}  // namespace
