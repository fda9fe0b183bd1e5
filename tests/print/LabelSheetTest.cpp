// Label sheets: groups and placement order, the codes of a label, the text
// lines, and the print run on PDF sheets whose codes are read back.
#include "LabelTestUtil.h"

#include "platform/db/Field.h"
#include "platform/db/MemDataset.h"
#include "print/codes/DataMatrix.h"
#include "print/labels/LabelSheet.h"

namespace {

using namespace workshop_labels;

// Rows of a print query with only the store numbers (one label each).
std::unique_ptr<TMemDataset> Places(const QStringList& lagerNr)
{
    auto ds = std::make_unique<TMemDataset>(QStringLiteral("qPrint"));
    ds->AddFieldDef(QStringLiteral("LagerNr"), TFieldType::ftString, 20);
    ds->AddFieldDef(QStringLiteral("LagerPosX"), TFieldType::ftInteger);
    ds->CreateTable();
    // Records are numbered in the order they are appended, so the place of a store number in the
    // list, counted from 1, is the record number the tests expect back. LagerPosX exists as a
    // column but gets no value in any row.
    for (const QString& nr : lagerNr) {
        ds->Append();
        ds->FieldByName(QStringLiteral("LagerNr"))->SetAsString(nr);
        ds->Post();
    }
    return ds;
}

// One arrangement to check. The expected order lists the sheet's cells row by row: each entry is
// the number of the record printed there, and 0 is a cell left empty. The columns and rows go to
// BuildLabelOrder as arguments, while heightCount travels inside the settings.
struct TOrderCase {
    const char* name;
    QStringList lagerNr;
    int sort, columns, rows;
    // With a count of 2 on three columns the list is padded to six cells, although the keys 1 and
    // 2 fill only the first two.
    QString heightCount;
    bool ok;
    QList<int> order;
};

// In the numeric modes the store number itself is the position. "1 2" is read as 12 and "7" as 7,
// so cell 12 holds record 1, cell 7 holds record 2 and the other ten entries are 0. Keys with the
// letters A to F count as hexadecimal: A is cell 10 and 0F is cell 15.
TEST(LabelOrder, PlacementModes)
{
    // Sort 1 fills the sheet column by column, with the longer columns on the left. Seven labels
    // on three columns need three rows, so the columns take records 1 to 3, 4 and 5, and 6 and 7.
    // Read row by row, that is 1 4 6, 2 5 7, 3. Four labels split into 2, 1 and 1, which reads 1 3
    // 4, 2.
    const TOrderCase cases[] = {
        {"horizontal", {"A", "B", "C", "D"}, 0, 3, 8, "", true, {1, 2, 3, 4}},
        {"vertical, 4 labels, 3 columns", {"A", "B", "C", "D"}, 1, 3, 8, "", true, {1, 3, 4, 2}},
        {"vertical, 5 on 2 columns", {"A", "B", "C", "D", "E"}, 1, 2, 8, "", true, {1, 4, 2, 5, 3}},
        {"vertical, 7 on 3 columns", {"A", "B", "C", "D", "E", "F", "G"}, 1, 3, 8, "", true, {1, 4, 6, 2, 5, 7, 3}},
        {"numeric, keys 3 and 1", {"3", "1"}, 2, 3, 8, "", true, {2, 0, 1}},
        {"numeric, a blank removed, leading zeros", {"1 2", "7"}, 2, 3, 8, "", true,
         {0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}},
        {"numeric, hexadecimal keys", {"A", "0F"}, 2, 3, 8, "", true,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}},
        {"numeric, rows to fill", {"1", "2"}, 2, 3, 8, "2", true, {1, 2, 0, 0, 0, 0}},
        {"vertical numeric, six on 3 columns", {"1", "2", "3", "4", "5", "6"}, 3, 3, 8, "", true, {1, 3, 5, 2, 4, 6}},
        {"numeric, empty key", {"1", ""}, 2, 3, 8, "", false, {}},
        {"numeric, letters", {"1", "R2"}, 2, 3, 8, "", false, {}},
        {"numeric, too far", {"1", "200"}, 2, 3, 8, "", false, {}},
    };
    for (const TOrderCase& c : cases) {
        auto ds = Places(c.lagerNr);
        TLabelSheetSettings s;
        s.Sort = c.sort;
        s.HeightCount = c.heightCount;
        QList<int> order;
        QStringList log;
        EXPECT_EQ(BuildLabelOrder(ds.get(), s, c.columns, c.rows, &log, order), c.ok) << c.name;
        // A refused arrangement has no defined order to compare, so its case lists an empty one
        // and only the return value counts.
        if (c.ok) {
            EXPECT_EQ(order, c.order) << c.name;
        }
    }
}

TEST(LabelOrder, GroupsAndTheirLog)
{
    auto ds = Places({"A", "A", "B"});
    TLabelSheetSettings s;
    QList<int> order;
    QStringList log;
    ASSERT_TRUE(BuildLabelOrder(ds.get(), s, 3, 8, &log, order));
    // The two rows with store number A share one label, which is represented by the first of them.
    // Record 2 therefore does not appear, and the next label starts at record 3.
    EXPECT_EQ(order, (QList<int>{1, 3}));
    EXPECT_EQ(log, QStringList{QStringLiteral("S: 3")});

    s.Felder[9] = true;  // every record a label, the first logged once
    // The log is emptied so that the comparison below sees the entries of the second call alone.
    // The order list is not emptied: it still holds 1 and 3, and the call has to replace them
    // rather than append.
    log.clear();
    ASSERT_TRUE(BuildLabelOrder(ds.get(), s, 3, 8, &log, order));
    EXPECT_EQ(order, (QList<int>{1, 2, 3}));
    EXPECT_EQ(log, (QStringList{QStringLiteral("S: 1"), QStringLiteral("S: 2"), QStringLiteral("S: 3")}));
}

TEST(LabelOrder, TakingLabelsSkipsEmptyPositions)
{
    auto ds = Places({"3", "1"});
    // The head zero goes with the first call, which leaves 2, 0, 0, 1 and puts the dataset on
    // record 2. Taking that label also removes the two zeros behind it, so the list ends as 1 and
    // the dataset stands on record 1. The dataset therefore always matches the head of the list
    // after a call here.
    QList<int> order{0, 2, 0, 0, 1};
    EXPECT_EQ(DropEmptyHead(order, ds.get()), 1);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(TakeLabel(order, 2, ds.get()), 2);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(order, QList<int>{1});
}

// The start pattern of a Code 128 symbol: start B 211214, start C 211232.
QByteArray Bits(const char* widths)
{
    // Each digit is the width of one element in modules, and the elements alternate between bar
    // and space, beginning with a bar. "211214" becomes 11 0 1 00 1 0000, eleven modules in all.
    // The bytes hold the values 1 and 0, not the characters, to match what Modules() returns. The
    // two start patterns agree in their first seven modules and differ from the eighth on.
    QByteArray out;
    bool bar = true;
    for (const char* w = widths; *w; ++w, bar = !bar) out += QByteArray(*w - '0', bar ? 1 : 0);
    return out;
}

TEST(LabelCodes, Code128SubsetAndEanOnlyForEanNumbers)
{
    // Subset C packs digits in pairs, so only an even run of digits gets it, and an odd count or a
    // letter leads to subset B. For 400638133393 the weighted sum is 20 + 3 * 23 = 89, which makes
    // the check digit 1. A thirteenth digit of 2 is therefore wrong, and being odd in length that
    // number falls to subset B.
    const struct {
        int kind;
        const char* content;
        TBarcodeType typ;
    } cases[] = {
        {2, "123456", bcCode128C},
        {2, "12345", bcCode128B},
        {2, "12A4", bcCode128B},
        {3, "400638133393", bcCodeEAN13},   // check digit computed
        {3, "4006381333931", bcCodeEAN13},  // printed as it is
        {3, "4006381333932", bcCode128B},   // wrong check digit: kept whole in Code 128
        {3, "12345", bcCode128B},           // never zero-padded
        {3, "40063813339310", bcCode128C},  // never cut
    };
    for (const auto& c : cases) {
        TAsBarcode bc;
        SetupLabelBarcode(bc, c.kind, 1, 300 / 25.4);
        // The type is chosen from the content passed in, before Text is set, so the choice cannot
        // depend on what the barcode object already holds.
        ChooseLabelBarcodeType(bc, QLatin1String(c.content));
        EXPECT_EQ(bc.Typ, c.typ) << c.content;
        bc.Text = QLatin1String(c.content);
        // The module pattern is checked as well as Typ, because the start pattern shows which
        // subset was really encoded.
        const QByteArray m = bc.Modules();
        ASSERT_FALSE(m.isEmpty()) << c.content;
        if (c.typ == bcCode128C) {
            EXPECT_TRUE(m.startsWith(Bits("211232"))) << c.content;
        }
        if (c.typ == bcCode128B) {
            EXPECT_TRUE(m.startsWith(Bits("211214"))) << c.content;
        }
    }
    TAsBarcode bc;
    SetupLabelBarcode(bc, 3, 3, 300 / 25.4);
    EXPECT_EQ(bc.Modul, 12);  // 1 mm at 300 dpi
}

TEST(LabelCodes, ModuleSizeWithinTheCell)
{
    const double d = 300 / 25.4;
    // Sixteen modules plus one quiet module on either side make 18. The height alone would allow
    // 177 div 18 = 9 dots, yet 6 is expected, so a limit other than the cell decides here. In the
    // next call the cell is the tighter one.
    EXPECT_EQ(Module2DSize(d, 16, 1000, 177, 0), 6);
    EXPECT_EQ(Module2DSize(d, 16, 1000, 90, 0), 5);  // 90 div 18
    // At 11.81 dots per mm, 0.3 mm is 3.54 dots, and the expected module is the nearest whole
    // number, 4.
    EXPECT_EQ(Module2DSize(d, 16, 1000, 177, 0.3), 4);
}

TEST(LabelSettingsText, RoundTripAndOldTexts)
{
    TLabelSheetSettings s;
    s.Format = 0;
    s.Width = QStringLiteral("50,5");
    s.Height = QStringLiteral("20");
    s.FontName = QStringLiteral("DejaVu Sans");
    s.CodeKind = 5;
    s.Sort = 3;
    s.VersAnz = QStringLiteral("7");
    s.GroupBy[1] = true;
    // Width and height stand in the text because Format is 0; texts that begin with 1 go straight
    // on to the font size. The font name is quoted, and the decimal comma needs no quoting since
    // the items are separated by semicolons.
    const QString text = LabelSettingsText(s);
    EXPECT_TRUE(text.startsWith(QStringLiteral("0;50,5;20;9;\"DejaVu Sans\";5;1;1;1;1;11111111100;;3;;1;;;7;1100")))
        << text.toStdString();
    TLabelSheetSettings r;
    ASSERT_TRUE(ParseLabelSettings(text, r));
    EXPECT_EQ(r.FontName, QStringLiteral("DejaVu Sans"));
    // Comparing the whole text covers the fields that are not checked one by one. A new setting
    // that is written but not read back would show up here as soon as it differs from its default.
    EXPECT_EQ(LabelSettingsText(r), text);

    // 8 content flags, written before the X/Y/Z items existed
    TLabelSheetSettings old;
    ASSERT_TRUE(ParseLabelSettings(QStringLiteral("1;9;Arial;0;1;1;1;1;11000011"), old));
    // The first six old flags keep their places, the three X/Y/Z places in the middle become
    // false, and the last two flags move to 9 and 10. So 110000 and 11 end up as 110000 000 11.
    const bool expect[11] = {true, true, false, false, false, false, false, false, false, true, true};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(old.Felder[i], expect[i]) << i;
    // The old text carries neither a size nor a grouping, so both of these values come from the
    // defaults.
    EXPECT_EQ(old.Width, QStringLiteral("39,5"));
    EXPECT_TRUE(old.GroupBy[0]);
}

TEST(LabelSettingsText, MalformedTextsStayInBounds)
{
    TLabelSheetSettings s;
    // an open quote: the text is no settings text
    EXPECT_FALSE(ParseLabelSettings(QStringLiteral("1;9;\"Arial;5"), s));
    // The 5 after the open quote must not land in the code kind.
    EXPECT_EQ(s.CodeKind, 0);
    // numbers beyond their ranges, junk in the edits
    ASSERT_TRUE(ParseLabelSettings(QStringLiteral("7;99;Arial;-4;17;9;1;5;1;x;12;999999;1;1e9;'--';abc;12345"), s));
    // Numbers out of range are pulled to the nearest limit, such as 99 to font size 30 and -4 to
    // code kind 0. The edit fields hold text, so there is nothing to clamp to, and bad content is
    // emptied instead.
    EXPECT_EQ(s.Format, 1);
    EXPECT_EQ(s.FontSize, 30);
    EXPECT_EQ(s.CodeKind, 0);
    EXPECT_EQ(s.BarcodeHeight, 3);
    EXPECT_EQ(s.BarcodeWidth, 3);
    EXPECT_EQ(s.Ausricht, 1);
    EXPECT_EQ(s.WidthCount, QString());  // no number
    EXPECT_EQ(s.Sort, 3);
    EXPECT_EQ(s.HeightCount, QString());  // more than 5 characters
    EXPECT_EQ(s.VersX, QString());
    EXPECT_EQ(s.VersY, QString());
    // far too many items
    TLabelSheetSettings t;
    EXPECT_FALSE(ParseLabelSettings(QString(QStringLiteral("1;")).repeated(100), t));
}

TEST(LabelPrint, EnabledWithContentFormatBoxAndSize)
{
    TLabelSheetSettings s;
    s.Format = 1;
    s.Width = QStringLiteral("39,5");
    s.Height = QStringLiteral("17,5");
    EXPECT_TRUE(LabelPrintPossible(s, true));
    EXPECT_FALSE(LabelPrintPossible(s, false));
    // With every content flag off there is nothing to print, until the code kind set below
    // supplies content of its own. Each step changes one setting and keeps the earlier ones, so
    // the order of the checks matters.
    for (bool& f : s.Felder) f = false;
    EXPECT_FALSE(LabelPrintPossible(s, true));
    s.CodeKind = 5;
    EXPECT_TRUE(LabelPrintPossible(s, true));
    s.Height = QStringLiteral("x");
    EXPECT_FALSE(LabelPrintPossible(s, true));
}

class LabelSheetPrint : public ::testing::Test {
protected:
    // Members are constructed before the body of the constructor runs, so w is ready here although
    // it is declared below.
    LabelSheetPrint() { AddLabelWorkshopRows(w.db.c); }
    TPrintWorkshop w;

    TLabelSheetSettings Standard()
    {
        TLabelSheetSettings s;
        s.Format = 1;
        s.Width = QStringLiteral("39.5");
        s.Height = QStringLiteral("17.5");
        return s;
    }
    // The settings are taken by reference because a print run writes to them: the next start
    // position and the clamped offset are read from the same object afterwards. Error texts are
    // collected in errors instead of being shown.
    TLabelSheetResult Run(TLabelSheetSettings& s, qint64 box, const QString& pdf, QSizeF page = QSizeF(210, 297),
                          QMarginsF margins = QMarginsF(5, 5, 5, 5), QStringList* log = nullptr, int dpi = 300)
    {
        // LabelPrinter() hands out the program's one printer object, so it has to be set up for
        // this file and page before the run prints on it.
        UsePdfPrinter(pdf, dpi, page, margins);
        TLabelSheetRun run(&w.db.c, s, box, QStringLiteral("Kiste"));
        run.MemLog = log;
        run.ShowError = [this](const QString& text) { errors << text; };
        return run.Print(LabelPrinter());
    }
    QStringList errors;
};

// Dark runs along one row or column of a picture.
int DarkRuns(const QImage& img, bool horizontal, int at, int from, int to)
{
    // A run is counted where light turns to dark, so a line several dots wide counts once. The
    // range excludes its end.
    int runs = 0;
    bool dark = false;
    for (int i = from; i < to; ++i) {
        const QRgb p = horizontal ? img.pixel(i, at) : img.pixel(at, i);
        const bool d = qGray(p) < 220;  // the grid lines are one dot wide
        if (d && !dark) ++runs;
        dark = d;
    }
    return runs;
}

TEST_F(LabelSheetPrint, GridOfStandardLabelsOnA4)
{
    TLabelSheetSettings s = Standard();
    for (bool& f : s.Felder) f = false;
    s.Felder[1] = true;  // only the store number, centred
    s.VersAnz = QStringLiteral("1");  // a start number keeps the whole sheet
    const QString pdf = w.db.dir.File(QStringLiteral("grid.pdf"));
    const TLabelSheetResult r = Run(s, BoxSortier, pdf);
    ASSERT_TRUE(r.printed);
    // The printable area is 200 x 287 mm. It holds 200 / 39.5 = 5 whole columns and 287 / 17.5 =
    // 16 whole rows.
    EXPECT_EQ(r.columns, 5);
    EXPECT_EQ(r.rows, 16);
    const QStringList pages = RasterPdf(pdf, 300);
    ASSERT_EQ(pages.size(), 1);
    const QImage img(pages[0]);
    // The grid is centred on the printable area: 5 mm margins, 197.5 x 280 mm.
    const double d = 300 / 25.4;
    // In dots this is 59 + (2362 - 2332) / 2 = 74, and the line below gives 59 + (3389 - 3307) / 2
    // = 100. The probes run a few dots further in, so they cross the grid lines instead of lying
    // on one, and stay clear of the centred text.
    const int left = int(5 * d) + (int(200 * d) - int(5 * d * 39.5)) / 2;
    const int top = int(5 * d) + (int(287 * d) - int(16 * d * 17.5)) / 2;
    // Five columns have six vertical borders, and sixteen rows have seventeen horizontal ones.
    EXPECT_EQ(DarkRuns(img, true, top + 4, 0, img.width()), 6);   // vertical lines crossed by a row near the top
    EXPECT_EQ(DarkRuns(img, false, left + 3, 0, img.height()), 17);  // horizontal lines crossed by a column at the left
    EXPECT_EQ(r.labelTexts.first(), QStringList{QStringLiteral("[1]")});
}

TEST_F(LabelSheetPrint, StartPositionAndTheNextStart)
{
    TLabelSheetSettings s = Standard();
    s.WidthCount = QStringLiteral("3");
    s.HeightCount = QStringLiteral("8");
    s.VersAnz = QStringLiteral("7");
    const TLabelSheetResult r = Run(s, BoxSortier, w.db.dir.File(QStringLiteral("start.pdf")));
    ASSERT_TRUE(r.printed);
    EXPECT_EQ(r.cells, (QList<int>{7, 8, 9, 10, 11}));  // row 3, first column, on
    // Five labels from cell 7 on end at cell 11, and the following free cell is written back for
    // the next run.
    EXPECT_EQ(s.VersAnz, QStringLiteral("12"));
}

TEST_F(LabelSheetPrint, OffsetsAreClampedToTheMargin)
{
    TLabelSheetSettings s = Standard();
    s.VersX = QStringLiteral("500");
    const TLabelSheetResult r = Run(s, BoxSortier, w.db.dir.File(QStringLiteral("offset.pdf")));
    ASSERT_TRUE(r.printed);
    // 200 mm printable, 5 x 39.5 mm: 2.5 mm spare, so at most 2.5 mm to the right
    EXPECT_EQ(s.VersX, QStringLiteral("2,5"));
}

TEST_F(LabelSheetPrint, PaperTooSmall)
{
    TLabelSheetSettings s = Standard();
    s.Width = QStringLiteral("100");
    s.Height = QStringLiteral("100");
    const TLabelSheetResult r = Run(s, BoxSortier, w.db.dir.File(QStringLiteral("small.pdf")), QSizeF(63.5, 101.6),
                                    QMarginsF(), nullptr, 254);  // 10 dots per mm, whole points
    EXPECT_FALSE(r.printed);
    ASSERT_EQ(errors.size(), 1);
    // The page of 63.5 x 101.6 mm is reported in whole millimetres, cut and not rounded.
    EXPECT_EQ(errors[0], QStringLiteral("Papier zu klein, kann Etikett nicht drucken.\n\r (63x101 mm)"));
}

TEST_F(LabelSheetPrint, EveryDataMatrixOfTheSheetReadsBack)
{
    TLabelSheetSettings s = Standard();
    s.CodeKind = 5;
    QStringList log;
    const QString pdf = w.db.dir.File(QStringLiteral("dm.pdf"));
    const TLabelSheetResult r = Run(s, BoxSortier, pdf, QSizeF(210, 297), QMarginsF(5, 5, 5, 5), &log);
    ASSERT_TRUE(r.printed);
    ASSERT_EQ(r.labels, 5);
    const QStringList pages = RasterPdf(pdf, 300);
    ASSERT_EQ(pages.size(), 1);
    QList<QByteArray> read = ReadDataMatrix(pages[0], 5);
    QList<QByteArray> expected;
    for (qint64 k : {StockEan12, StockEan13, StockBadEan, StockLetters, StockDigits})
        expected << Envelope({QStringLiteral("1I%1").arg(k), QStringLiteral("2I%1").arg(BoxSortier)});
    // The reader returns the codes in the order it finds them on the page, so both lists are
    // sorted before they are compared.
    std::sort(read.begin(), read.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(read, expected);
    EXPECT_TRUE(log.contains(QStringLiteral("T: 1")));
}

TEST_F(LabelSheetPrint, EveryBarcodeOfTheSheetReadsBack)
{
    TLabelSheetSettings s = Standard();
    s.CodeKind = 3;  // EAN13 where the number is one
    s.BarcodeWidth = 1;
    const QString pdf = w.db.dir.File(QStringLiteral("ean.pdf"));
    const TLabelSheetResult r = Run(s, BoxSortier, pdf);
    ASSERT_TRUE(r.printed);
    const QStringList pages = RasterPdf(pdf, 300);
    ASSERT_EQ(pages.size(), 1);
    QStringList read = ReadBarcodes(pages[0]);
    read.sort();
    // AB-12 has letters: no code line for a digits kind; twelve digits get their check digit
    QStringList expected{QStringLiteral("EAN-13:4006381333900"), QStringLiteral("EAN-13:4006381333931"),
                         QStringLiteral("CODE-128:4006381333932"), QStringLiteral("CODE-128:12345678")};
    expected.sort();
    EXPECT_EQ(read, expected);

    s.CodeKind = 2;
    const QString pdf2 = w.db.dir.File(QStringLiteral("c128.pdf"));
    ASSERT_TRUE(Run(s, BoxSortier, pdf2).printed);
    // If no page was rastered, value(0) yields an empty name and ReadBarcodes an empty list, so
    // the comparison fails without an index out of range. In this kind the letters are printed
    // too, and the twelve digits stay twelve.
    read = ReadBarcodes(RasterPdf(pdf2, 300).value(0));
    read.sort();
    expected = QStringList{QStringLiteral("CODE-128:400638133390"), QStringLiteral("CODE-128:4006381333931"),
                           QStringLiteral("CODE-128:4006381333932"), QStringLiteral("CODE-128:AB-12"),
                           QStringLiteral("CODE-128:12345678")};
    expected.sort();
    EXPECT_EQ(read, expected);
}

TEST_F(LabelSheetPrint, TextLinesOfAPart)
{
    TLabelSheetSettings s = Standard();
    // The remaining flags keep their defaults, among them the store number, which supplies the
    // header checked below.
    s.Felder[0] = s.Felder[2] = s.Felder[3] = s.Felder[4] = false;
    const TLabelSheetResult r = Run(s, BoxSortier, w.db.dir.File(QStringLiteral("text.pdf")));
    ASSERT_TRUE(r.printed);
    ASSERT_EQ(r.labelTexts.size(), 5);
    // header, then the part name with its details
    EXPECT_EQ(r.labelTexts[3].value(0), QStringLiteral("[4]"));
    EXPECT_TRUE(r.labelTexts[3].join(QLatin1Char(' ')).contains(QStringLiteral("LM317"))) << r.labelTexts[3].join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(r.labelTexts[3].join(QLatin1Char(' ')).contains(QStringLiteral("TO-220")));
}

}  // namespace
