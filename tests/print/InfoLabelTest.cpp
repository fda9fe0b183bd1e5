// The info label: the template language filled from a record, and the tape
// label printed to PDF with its codes read back.
#include "LabelTestUtil.h"

#include "platform/db/Field.h"
#include "platform/db/MemDataset.h"
#include "print/labels/InfoLabel.h"

namespace {

using namespace workshop_labels;
using namespace workshop_print;

// Follows an info label from its template to the printed tape. FillInfoLabel takes a record,
// replaces the placeholders between dollar signs and leaves lines with text, style and size, and
// beside them a barcode or a 2D code. The first tests compare that result directly; the last ones
// hand it to PrintInfoLabel and read the codes back from a rastered PDF. OpenInfoVariantQuery
// comes before the filling and makes a variant's record with the columns its template names. The
// current time is passed in, which keeps date placeholders fixed.
const QDateTime Dec5(QDate(2024, 12, 5), QTime(9, 7, 3));

std::unique_ptr<TZReadOnlyQuery> InfoOpen(TSchemaDb& db, const QString& name, const QString& sql)
{
    auto q = CreateROQuery(&db.c);
    q->Name = name;
    q->SQL.SetText(sql);
    q->Open();
    return q;
}

// A record with an Info template and the fields named.
std::unique_ptr<TMemDataset> Record(const QString& info, const QList<QPair<QString, QVariant>>& fields = {})
{
    auto ds = std::make_unique<TMemDataset>(QStringLiteral("qRecord"));
    ds->AddFieldDef(QStringLiteral("ID"), TFieldType::ftInteger);
    ds->AddFieldDef(QStringLiteral("Info"), TFieldType::ftString, 255);
    for (const auto& f : fields) ds->AddFieldDef(f.first, TFieldType::ftString, 255);
    ds->CreateTable();
    ds->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(42);
    ds->FieldByName(QStringLiteral("Info"))->SetAsString(info);
    for (const auto& f : fields) ds->FieldByName(f.first)->SetAsString(f.second.toString());
    ds->Post();
    return ds;
}

QStringList Lines(const TInfoLabel& l)
{
    QStringList out;
    for (const TInfoLine& line : l.lines) out << line.text;
    return out;
}

// db may be null for a template without codes, as in the test of the line formats. The parameter
// now takes the place of the clock.
TInfoLabel Fill(TDataSet* ds, TZConnection* db, const QDateTime& now = Dec5, bool given = true)
{
    TInfoLabelSource src;
    src.dataset = ds;
    src.datasetGiven = given;
    src.now = now;
    TInfoLabel label;
    FillInfoLabel(src, label, db);
    return label;
}

TEST(InfoLabel, TemplateOfLM317)
{
    TPrintWorkshop w;
    AddLabelWorkshopRows(w.db.c);
    auto part = InfoOpen(w.db, QStringLiteral("qBauteil"), QStringLiteral("SELECT * FROM bauteil WHERE ID=13"));
    const TInfoLabel l = Fill(part.get(), &w.db.c);
    ASSERT_EQ(l.lines.size(), 2);
    EXPECT_EQ(l.lines[0].text, QStringLiteral("LM317"));
    // A capital switches a letter of the style on: here C for centred and B for bold. The second
    // line starts again from all small letters and size 0, so formats do not run on into the next
    // line.
    EXPECT_EQ(l.lines[0].style, QStringLiteral("lCruiBs"));
    EXPECT_EQ(l.lines[0].size, 16);
    EXPECT_EQ(l.lines[1].text, QStringLiteral("$5 24C05"));
    EXPECT_EQ(l.lines[1].style, QStringLiteral("lcruibs"));
    EXPECT_EQ(l.lines[1].size, 0);
}

TEST(InfoLabel, PlaceholdersAndDates)
{
    // The short date has two digits for the year, one character for the month and two for the day.
    // This date gives 24827; December needs the hex digit C, so Dec5 gives 24C05.
    const QDateTime aug27(QDate(2024, 8, 27), QTime(14, 5, 9));
    const struct {
        // Field names in a placeholder must be in capitals, whatever the case of the field itself.
        // $Bezeichnung$ and a name with a blank in front stay as they stand, and $$ prints one
        // dollar sign. A doubled backslash in these literals is a single one in the template.
        const char* info;
        QDateTime now;
        // Blanks at the end of a line are cut, as after $D $, and a line holding just a format,
        // such as $~12$, is dropped.
        QStringList lines;
    } cases[] = {
        {"$Ddd.mm.yyyy$|$Da$|$A$", aug27, {"27.08.2024|24827|24827"}},
        {"$Dhh:nn:ss$ $Dd.m.yy$ $D $", aug27, {"14:05:09 27.8.24"}},
        {"$A$", Dec5, {"24C05"}},
        {"10 $$ und $", Dec5, {"10 $ und"}},
        {"$BEZEICHNUNG$|$Bezeichnung$|$ BEZEICHNUNG$", Dec5, {"Regler|$Bezeichnung$|$ BEZEICHNUNG$"}},
        // a field is the field, also when its name begins with D
        {"$DATUM$ $DOKU_ID$ $Dyyyy$", Dec5, {"gestern 17 2024"}},
        {"ID $ID$\\nzwei\\rdrei¶vier\\\\fünf", Dec5, {"ID 42", "zwei", "drei", "vier\\fünf"}},
        {"$~R$rechts\\n$~B$$~C$fett\\n$~12$\\nleer", Dec5, {"rechts", "fett", "leer"}},
        {"$TECDATA.spannung$|$TECDATA.FEHLT$", Dec5, {"1,25 V|"}},
        {"$TECDATA$", Dec5, {"Spannung:1,25 V", "Strom:1.5"}},
        {"$UNBEKANNT$ $B$", Dec5, {"$UNBEKANNT$"}},
    };
    TSchemaDb db(0);  // param row 10 of the barcode
    for (const auto& c : cases) {
        // A name after the dot picks one entry of the JSON object, ignoring case; a missing entry
        // gives an empty text. TECDATA alone writes a line for each entry.
        auto ds = Record(QString::fromUtf8(c.info), {{QStringLiteral("Bezeichnung"), QStringLiteral("Regler")},
                                                     {QStringLiteral("DATUM"), QStringLiteral("gestern")},
                                                     {QStringLiteral("DOKU_ID"), QStringLiteral("17")},
                                                     {QStringLiteral("TecData"), QStringLiteral("{\"Spannung\":\"1,25 V\",\"Strom\":1.5}")}});
        EXPECT_EQ(Lines(Fill(ds.get(), &db.c, c.now)), c.lines) << c.info;
    }
}

TEST(InfoLabel, FormatsOfALine)
{
    // Letters and size can share one placeholder in either order: b12 and 12B both give size 12.
    auto ds = Record(QStringLiteral("$~R$rechts\\n$~B$$~C$fett und mittig\\n$~b12$x\\n$~12B$y"));
    const TInfoLabel l = Fill(ds.get(), nullptr);
    ASSERT_EQ(l.lines.size(), 4);
    EXPECT_EQ(l.lines[0].style, QStringLiteral("lcRuibs"));
    EXPECT_EQ(l.lines[1].style, QStringLiteral("lCruiBs"));
    EXPECT_EQ(l.lines[2].size, 12);
    EXPECT_EQ(l.lines[3].size, 12);
}

TEST(InfoLabel, BarcodeKindByNumberAndBox)
{
    TPrintWorkshop w;
    AddLabelWorkshopRows(w.db.c);
    auto setBox = [&w](const QString& par) {
        auto q = CreateQuery(&w.db.c);
        q->SQL.SetText(QStringLiteral("UPDATE kiste SET ParEtikett= :P WHERE ID=8"));
        q->ParamByName(QStringLiteral("P"))->SetValue(par);
        q->ExecSQL();
    };
    auto kind = [&w](qint64 stock, const QString& barcode) {
        auto upd = CreateQuery(&w.db.c);
        upd->SQL.SetText(QStringLiteral("UPDATE bauteilkiste SET Barcode= :B, Info= :I WHERE ID= :ID"));
        upd->ParamByName(QStringLiteral("B"))->SetValue(barcode);
        upd->ParamByName(QStringLiteral("I"))->SetValue(QStringLiteral("$B$"));
        upd->ParamByName(QStringLiteral("ID"))->SetValue(stock);
        upd->ExecSQL();
        auto q = InfoOpen(w.db, QStringLiteral("qBKiste"), QStringLiteral("SELECT * FROM bauteilkiste WHERE ID=%1").arg(stock));
        return Fill(q.get(), &w.db.c);
    };
    // Without box settings the number decides. For 4006381333931 the first twelve digits, weighted
    // 1 and 3 in turn, give 20 + 69 = 89, so the check digit is 1 and the EAN is complete with
    // nothing to add. Twelve digits are taken as an EAN that still needs its check digit. Code 2
    // in the box settings turns 1234 into Code 128 C.
    const struct {
        const char* box;
        const char* barcode;
        bool has;
        TBarcodeType typ;
        bool checksum;
    } cases[] = {
        {"", "4006381333931", true, bcCodeEAN13, false},
        {"", "400638133390", true, bcCodeEAN13, true},
        {"", "4006381333932", true, bcCode128B, true},  // not an EAN: kept whole
        {"", "12345", true, bcCode_2_5_interleaved, true},
        {"", "AB-12", true, bcCode128B, true},
        {"1;9;Arial;2;1;1;1;1;11111111100", "1234", true, bcCode128C, true},
        {"1;9;Arial;5;1;1;1;1;11111111100", "1234", false, bcCode128B, false},  // the box prints 2D codes
        {"1;9;Arial;1;1;1;1;1;11111111100", "AB-12", false, bcCode128B, false},
    };
    for (const auto& c : cases) {
        setBox(QLatin1String(c.box));
        const TInfoLabel l = kind(StockEan12, QLatin1String(c.barcode));
        EXPECT_EQ(l.hasBarcode, c.has) << c.barcode << " " << c.box;
        // The kind and checksum in the rows without a code are fillers and are not compared.
        if (c.has) {
            EXPECT_EQ(l.barcode.Typ, c.typ) << c.barcode;
            EXPECT_EQ(l.barcode.Checksum, c.checksum) << c.barcode;
            // $B$ stays in the text as the mark of the code's place among the lines; without a
            // code the line is dropped.
            EXPECT_EQ(Lines(l), QStringList{QStringLiteral("$B$")});
        } else
            EXPECT_TRUE(l.lines.isEmpty()) << c.barcode;
    }
}

// "Drucke Etikett Bauteil Variante": the variant read with the columns its
// template names, on every database kind; the default template is the last fallback.
class InfoVariantQuery : public ::testing::TestWithParam<int> {};

TEST_P(InfoVariantQuery, ColumnsOfTheVariantTemplate)
{
    TPrintWorkshop w(GetParam());
    AddLabelWorkshopRows(w.db.c);
    w.db.Exec(QStringLiteral("UPDATE tree_typ SET VInfo=NULL WHERE ID=%1").arg(TypPassiv));
    // With the templates of type and variant cleared, the text passed as the third argument is
    // used.
    w.db.Exec(QStringLiteral("UPDATE bauteilvariante SET Info=NULL WHERE ID=%1").arg(VariantLM317));
    auto q = OpenInfoVariantQuery(&w.db.c, VariantLM317, QStringLiteral("$BBEZEICHNUNG$ $GEHAUSE$\\n$ARTIKELNR$"));
    ASSERT_FALSE(q->IsEmpty());
    // The two compartments must not double the variant: one record comes back with their
    // quantities added up.
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName(QStringLiteral("BBezeichnung"))->AsString(), QStringLiteral("LM317"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("Bezeichnung"))->AsString(), QStringLiteral("LM317 TO-220"));
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("Menge"))->AsFloat(), 10.0);  // both compartments
    EXPECT_EQ(q->FieldByName(QStringLiteral("Gehause"))->AsString(), QStringLiteral("TO-220"));
    EXPECT_EQ(Lines(Fill(q.get(), &w.db.c)), (QStringList{"LM317 TO-220", "LM317T"}));
    // The variant's own template wins.
    w.db.Exec(QStringLiteral("UPDATE bauteilvariante SET Info='$BARCODE$' WHERE ID=%1").arg(VariantLM317));
    q = OpenInfoVariantQuery(&w.db.c, VariantLM317, QStringLiteral("$BBEZEICHNUNG$"));
    EXPECT_EQ(Lines(Fill(q.get(), &w.db.c)), QStringList{"317220"});
    // An unknown variant gives an empty query, not a null pointer.
    EXPECT_TRUE(OpenInfoVariantQuery(&w.db.c, 999, QString())->IsEmpty());
}

// KindName makes the database kind part of the test name, so a failure tells which one it was on.
INSTANTIATE_TEST_SUITE_P(Kinds, InfoVariantQuery, ::testing::Values(0, 1, 3),
                         [](const auto& info) { return std::string(KindName(info.param)); });

class InfoLabelPrint : public ::testing::Test {
protected:
    InfoLabelPrint() { AddLabelWorkshopRows(w.db.c); }
    TPrintWorkshop w;
};

// The lowest row with ink on the page.
int InkBottom(const QImage& img)
{
    // Scans upwards, so the first dark pixel found lies in the lowest inked row; -1 means a blank
    // page.
    for (int y = img.height() - 1; y >= 0; --y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160) return y;
    return -1;
}

TEST_F(InfoLabelPrint, TapeLengthHoldsEverythingWithALeftMargin)
{
    auto q = CreateQuery(&w.db.c);
    q->SQL.SetText(QStringLiteral("UPDATE bauteilkiste SET Info= :I WHERE ID= :ID"));
    q->ParamByName(QStringLiteral("I"))->SetValue(QStringLiteral("$~C$Fach $LAGERNR$\\n$B$\\n$~L$$MENGE$ Stück"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(StockBadEan);
    q->ExecSQL();
    auto row = InfoOpen(w.db, QStringLiteral("qBKiste"), QStringLiteral("SELECT * FROM bauteilkiste WHERE ID=%1").arg(StockBadEan));
    TInfoLabel label = Fill(row.get(), &w.db.c);
    ASSERT_TRUE(label.hasBarcode);
    const QString pdf = w.db.dir.File(QStringLiteral("info.pdf"));
    UsePdfPrinter(pdf, 300, QSizeF(62, 120), QMarginsF(3, 0, 1, 0), 2);
    TTestResponder r;
    r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
    const TInfoLabelJob job = PrintInfoLabel(label);
    ASSERT_TRUE(job.printed);
    // Rastered at the printer's 300 dpi, so one pixel row is one dot and InkBottom can be compared
    // with lengthDots.
    const QStringList pages = RasterPdf(pdf, 300);
    ASSERT_EQ(pages.size(), 1);
    const QImage img(pages[0]);
    // Nothing printed below the length that goes to the log.
    EXPECT_LT(InkBottom(img), job.lengthDots);
    EXPECT_EQ(ReadBarcodes(pages[0]), QStringList{QStringLiteral("CODE-128:4006381333932")});
}

TEST_F(InfoLabelPrint, TwoDCodeOfACompartment)
{
    auto q = CreateQuery(&w.db.c);
    q->SQL.SetText(QStringLiteral("UPDATE bauteilkiste SET Info= :I WHERE ID= :ID"));
    q->ParamByName(QStringLiteral("I"))->SetValue(QStringLiteral("$B2D$"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(StockLetters);
    q->ExecSQL();
    auto row = InfoOpen(w.db, QStringLiteral("qLagerKKiste"), QStringLiteral("SELECT * FROM bauteilkiste WHERE ID=%1").arg(StockLetters));
    TInfoLabel label = Fill(row.get(), &w.db.c);
    // The expected bytes come from the same record by way of the generator, so what is tested is
    // the label's handling of them and not their content.
    const QByteArray meant = GenerateBarcode2DString(&w.db.c, false, row.get());
    ASSERT_FALSE(meant.isEmpty());
    EXPECT_EQ(label.code2D, meant);
    // Unlike $B$, the placeholder of a 2D code leaves no text line behind.
    EXPECT_TRUE(label.lines.isEmpty());
    const QString pdf = w.db.dir.File(QStringLiteral("info2d.pdf"));
    UsePdfPrinter(pdf, 180, QSizeF(24, 60), QMarginsF(1, 0, 1, 0));
    TTestResponder r;
    r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
    const TInfoLabelJob job = PrintInfoLabel(label);
    ASSERT_TRUE(job.printed);
    // Twice the printer's 180 dpi gives each dot two by two pixels for the reader.
    EXPECT_EQ(ReadDataMatrix(RasterPdf(pdf, 360).value(0), 1), QList<QByteArray>{meant});
}

}  // namespace
