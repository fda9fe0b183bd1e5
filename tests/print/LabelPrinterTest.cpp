// The label printer services: the printer chosen by name, the tape length,
// the module size, and the 2D-code label printed to PDF and read back.
#include "LabelTestUtil.h"

#include "common/uErrMessages.h"
#include "print/codes/DataMatrix.h"

#include <QApplication>
#include <QClipboard>

namespace {

TEST(LabelPrinter, ChoosesTheTapePrinterByNamePrefix)
{
    const struct {
        QStringList names;
        const char* chosen;
    } cases[] = {
        {{"QL-500", "Brother PT-P710BT"}, "Brother PT-P710BT"},
        // every name is tried for one rule before the next
        {{"PT-P700", "Brother QL-820NWB"}, "Brother QL-820NWB"},
        {{"My Brother QL", "Laser"}, ""},
        {{"Laser", "QL-500", "PT-P700"}, "QL-500"},
        {{"brother ql-500"}, ""},  // case matters
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseLabelPrinter(c.names), QLatin1String(c.chosen)) << c.names.join(QLatin1Char(',')).toStdString();
}

TEST(LabelPrinter, ChoosesOncePerRun)
{
    QStringList set;
    LabelPrinterChosen() = false;
    LabelContext().PrinterNames = [] { return QStringList{QStringLiteral("Laser"), QStringLiteral("Brother QL-700")}; };
    LabelContext().SetPrinter = [&set](QPrinter&, const QString& name) { set << name; };
    SelectLabelPrinter();
    SelectLabelPrinter();  // the user's later choice in the dialog stays
    EXPECT_EQ(set, QStringList{QStringLiteral("Brother QL-700")});
    LabelContext().PrinterNames = nullptr;
    LabelContext().SetPrinter = nullptr;
}

TEST(LabelPrinter, PaperLength)
{
    const struct {
        int dots;
        double dpi;
        int extra;
        const char* paper;
        QStringList papers;
        int length10;
    } cases[] = {
        {100, 180, 1, "", {}, 143},
        {10, 300, 1, "", {}, 10},  // 8.47 tenths rounded up, plus the extra
        {10, 300, 0, "", {}, 9},
        // a label exactly as long as a listed fixed size becomes 0.1 mm longer
        {1365, 1200, 1, "62mm", {"62mm x 100mm", "62mm x 29mm"}, 291},
        {1365, 1200, 1, "62mm", {"38mm x 29mm"}, 290},
        {0, 300, 1, "62mm", {"62mm x 10mm"}, 1},  // no paper check without a length
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaperLength10(c.dots, c.dpi, c.extra, QLatin1String(c.paper), c.papers), c.length10) << c.dots << " " << c.paper;
}

TEST(LabelPrinter, ModuleSize)
{
    const double d300 = 300 / 25.4, d600 = 600 / 25.4;
    EXPECT_EQ(ModuleSize2D(d300, 0, 16, 10000), 6);
    EXPECT_EQ(ModuleSize2D(d600, 0, 16, 10000), 12);
    EXPECT_EQ(ModuleSize2D(d300, 0.3, 16, 10000), 4);
    EXPECT_EQ(ModuleSize2D(d300, 0, 16, 90), 5);  // 90 div 18
}

TEST(LabelPrinter, ExtraLengthEntry)
{
    const struct {
        const char* text;
        int current, stored;
    } cases[] = {{"0,5", 1, 5}, {"0.5", 1, 5}, {"12", 1, 100}, {"", 7, 7}, {"abc", 7, 7}, {"-3", 7, 0}};
    for (const auto& c : cases) EXPECT_EQ(ParseExtraLength(QLatin1String(c.text), c.current), c.stored) << c.text;
}

// A 16-module symbol: eleven bytes fit the 16 x 16 square.
const QByteArray Code16 = QByteArrayLiteral("Vanto:F3>PP");

class Print2DCodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ErrMsgSetLogProc([this](const QString& text, int, TColor) { log << text; });
        LabelContext().DruckInfoEtikettAdd = 1;
    }
    void TearDown() override { ErrMsgSetLogProc(nullptr); }
    TSchemaDb db{0};  // param row 25, the module size, is read from it
    TestTempDir dir;
    QStringList log;
};

TEST_F(Print2DCodeTest, OneCodeAt300Dpi)
{
    ASSERT_EQ(EncodeDataMatrix(Code16).n, 16);
    const QString pdf = dir.File(QStringLiteral("code.pdf"));
    UsePdfPrinter(pdf, 300, QSizeF(62, 100));
    TTestResponder r;
    r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
    Print2DCode(Code16, QString());
    const TLabelJobInfo& job = LastLabelJob();
    EXPECT_TRUE(job.printed);
    EXPECT_EQ(job.module, 6);
    EXPECT_EQ(job.side, 108);
    EXPECT_EQ(job.lengthDots, 120);
    EXPECT_EQ(job.length10, 103);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Printer: "))) << log.last().toStdString();
    EXPECT_TRUE(log.last().endsWith(QStringLiteral("  DPI X 300  Y 300  PaperLen 10,3 mm")) ||
                log.last().endsWith(QStringLiteral("  DPI X 300  Y 300  PaperLen 10.3 mm")))
        << log.last().toStdString();
    const QStringList pages = RasterPdf(pdf, 300);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(ReadDataMatrix(pages[0], 1), QList<QByteArray>{Code16});
}

TEST_F(Print2DCodeTest, CopiesOneBelowTheOtherWithCaption)
{
    const QString pdf = dir.File(QStringLiteral("copies.pdf"));
    UsePdfPrinter(pdf, 300, QSizeF(62, 150), {}, 3);
    TTestResponder r;
    r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
    Print2DCode(QByteArrayLiteral("Vanto:F4>E"), QStringLiteral("Bestellung Eingelagert"));
    EXPECT_EQ(LastLabelJob().copies, 3);
    EXPECT_EQ(LabelPrinter().copyCount(), 1);  // drawn by the run, one job
    const QStringList pages = RasterPdf(pdf, 300);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(ReadDataMatrix(pages[0], 3),
              (QList<QByteArray>{"Vanto:F4>E", "Vanto:F4>E", "Vanto:F4>E"}));
}

TEST_F(Print2DCodeTest, CancelledDialogPutsThePictureOnTheClipboard)
{
    UsePdfPrinter(dir.File(QStringLiteral("none.pdf")), 300, QSizeF(62, 100));
    TTestResponder r;
    r.ExpectModal(QStringLiteral("PrintDlg"), mrCancel);
    Print2DCode(Code16, QString());
    EXPECT_TRUE(LastLabelJob().toClipboard);
    const QImage img = QApplication::clipboard()->image();
    EXPECT_EQ(img.size(), QSize(72, 72));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("none.pdf"))));
}

// A continuous roll (a paper named by its width only) is cut where the label
// ends; a die-cut label and a sheet keep their paper.
TEST_F(Print2DCodeTest, ContinuousTapeGetsTheLabelLength)
{
    EXPECT_TRUE(IsContinuousTape(QStringLiteral("62mm")));
    EXPECT_TRUE(IsContinuousTape(QStringLiteral("12 mm")));
    EXPECT_FALSE(IsContinuousTape(QStringLiteral("62mm x 29mm")));
    EXPECT_FALSE(IsContinuousTape(QStringLiteral("A4")));
    const struct {
        const char* paper;
        double heightMm;   // of the paper in the dialog
        bool cut;          // the page takes the label's length
    } cases[] = {{"62mm", 100, true}, {"62mm x 29mm", 29, false}, {"", 100, false}};
    for (const auto& c : cases) {
        const QString pdf = dir.File(QStringLiteral("tape%1.pdf").arg(c.cut ? 1 : int(c.heightMm)));
        UsePdfPrinter(pdf, 300, QSizeF(62, c.heightMm));
        LabelPrinter().setPageSize(QPageSize(QSizeF(62, c.heightMm), QPageSize::Millimeter, QLatin1String(c.paper), QPageSize::ExactMatch));
        TTestResponder r;
        r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
        Print2DCode(Code16, QStringLiteral("Projekt Lagerbuchung"));
        const TLabelJobInfo& job = LastLabelJob();
        ASSERT_TRUE(job.printed) << c.paper;
        const QStringList pages = RasterPdf(pdf, 300);
        ASSERT_EQ(pages.size(), 1) << c.paper;
        const QImage img(pages[0]);
        const double pageMm = img.height() * 25.4 / 300;
        EXPECT_NEAR(pageMm, c.cut ? job.length10 / 10.0 : c.heightMm, 0.2) << c.paper;
        EXPECT_EQ(ReadDataMatrix(pages[0], 1), QList<QByteArray>{Code16}) << c.paper;
        if (c.cut) {
            EXPECT_EQ(LabelPrinter().pageLayout().pageSize().name(), QStringLiteral("62mm"));  // the next label is cut too
        }
    }
}

TEST_F(Print2DCodeTest, NoSymbolNoDialog)
{
    TTestResponder r;  // any dialog would fail the test
    Print2DCode(QByteArray(), QStringLiteral("x"));
    EXPECT_FALSE(LastLabelJob().printed);
}

TEST(ControlCodeLabels, TextsOfTheMenu)
{
    const QList<TControlCodeLabel> l = ControlCodeLabels();
    ASSERT_EQ(l.size(), 26);
    EXPECT_EQ(l[0].code, QStringLiteral("Vanto:F2>-1"));
    EXPECT_EQ(l[0].caption, QStringLiteral("Bauteil Lagerbuchung Menge -1"));
    EXPECT_EQ(l[3 + 6].code, QStringLiteral("Vanto:F3>PES6"));
    EXPECT_EQ(l[3 + 14 + 2].code, QStringLiteral("Vanto:F3>HS2N"));
    EXPECT_EQ(l[3 + 14 + 2].caption, QStringLiteral("Historie Status 2 Neu"));
    EXPECT_EQ(l.last().code, QStringLiteral("Vanto:F4>E"));
}

}  // namespace
