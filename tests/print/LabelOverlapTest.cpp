// Tape labels printed from the running main window on a printer with a left
// margin, rasterised and measured: every DataMatrix keeps its quiet zone free
// of text and bars, so captions, text lines and 1D codes never run into a
// code, and every code still reads back (libdmtx, zbar).
#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "platform/db/Connection.h"
#include "print/labels/LabelPrinter.h"
#include "LabelTestUtil.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include <QAction>
#include <QImage>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

bool OverlapDark(const QImage& img, int x, int y)
{
    return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 128;
}

// A DataMatrix found on the page: its symbol square and its module size.
struct TOverlapSymbol {
    QRect box;
    int module = 0;
};

// Every DataMatrix by its finder pattern: a solid left column and bottom row of equal length.
QList<TOverlapSymbol> OverlapSymbols(const QImage& img)
{
    QList<TOverlapSymbol> out;
    auto inside = [&](int x, int y) {
        for (const TOverlapSymbol& s : out)
            if (s.box.contains(x, y)) return true;
        return false;
    };
    for (int x = 0; x < img.width(); ++x) {
        for (int y = 0; y < img.height(); ++y) {
            if (!OverlapDark(img, x, y) || OverlapDark(img, x - 1, y) || inside(x, y)) continue;
            int y1 = y;
            while (OverlapDark(img, x, y1 + 1)) ++y1;
            const int h = y1 - y + 1;
            if (h < 20) {
                y = y1;
                continue;
            }
            int x1 = x;
            while (OverlapDark(img, x1 + 1, y1)) ++x1;
            const int w = x1 - x + 1;
            if (qAbs(w - h) <= 2) {
                int m = 0;
                while (OverlapDark(img, x + m, y)) ++m;
                out << TOverlapSymbol{QRect(x, y, w, h), m};
            }
            y = y1;
        }
    }
    return out;
}

// Dark pixels in the one-module quiet zone around the symbol.
int OverlapInkAround(const QImage& img, const TOverlapSymbol& s)
{
    const QRect ring = s.box.adjusted(-s.module, -s.module, s.module, s.module);
    int ink = 0;
    for (int y = ring.top(); y <= ring.bottom(); ++y)
        for (int x = ring.left(); x <= ring.right(); ++x)
            if (!s.box.contains(x, y) && OverlapDark(img, x, y)) ++ink;
    return ink;
}

class LabelOverlapTest : public ::testing::Test {
protected:
    TWorkshop w;
    TfrmMain* m = nullptr;
    const TWorkshopIds& id = w.Ids();
    void Open() { m = w.Main(); }
};

TEST_F(LabelOverlapTest, ControlCodeCaptionsStayClearOfTheNextCopysCode)
{
    Open();
    auto* item = m->findChild<QAction*>(QStringLiteral("mn2DVantoBL"));
    ASSERT_TRUE(item);
    struct Case {
        double leftMm;
        int copies;
    } cases[] = {{0, 3}, {3, 3}, {6, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftMm);
        const QString pdf = w.Dir() + QStringLiteral("/control%1.pdf").arg(c.leftMm);
        UsePdfPrinter(pdf, 300, QSizeF(62, 150), QMarginsF(c.leftMm, 0, 1, 0), c.copies);
        {
            TTestResponder r;
            r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
            item->trigger();
        }
        const TLabelJobInfo job = LastLabelJob();
        ASSERT_TRUE(job.printed);
        const QString page = RasterPdf(pdf, 300).value(0);
        const QImage img(page);
        ASSERT_FALSE(img.isNull());
        const QList<TOverlapSymbol> symbols = OverlapSymbols(img);
        ASSERT_EQ(symbols.size(), c.copies);
        for (const TOverlapSymbol& s : symbols) {
            EXPECT_EQ(s.module, job.module);
            EXPECT_EQ(OverlapInkAround(img, s), 0) << "at y " << s.box.top();
        }
        // The caption of each copy lies between its code and the next, clear of both.
        for (int i = 0; i + 1 < symbols.size(); ++i) {
            const int from = symbols[i].box.bottom() + job.module + 1, to = symbols[i + 1].box.top() - job.module - 1;
            int inkRows = 0;
            for (int y = from; y <= to; ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (OverlapDark(img, x, y)) {
                        ++inkRows;
                        break;
                    }
            EXPECT_GT(inkRows, 10);  // the caption is there
        }
        EXPECT_EQ(ReadDataMatrix(page, c.copies), QList<QByteArray>(c.copies, QByteArrayLiteral("Vanto:F2>-1")));
    }
}

TEST_F(LabelOverlapTest, InfoLabelLinesAndBarsStayClearOfItsDataMatrix)
{
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET Barcode=?, LagerNr=?, Info=? WHERE ID=?"),
                         {QStringLiteral("000012000005"), QStringLiteral("7"),
                          QStringLiteral("$~C$Fach $LAGERNR$\\n$B$\\n$~L$$MENGE$ Stück\\n$B2D$"), id.stockBC547A1});
    Open();
    TPartsPage* p = m->Parts;
    p->GotoBauteil(id.partBC547, id.varBC547B, id.stockBC547A1);
    p->pgBauteil->setCurrentWidget(p->tabBKiste);
    auto* button = m->findChild<QToolButton*>(QStringLiteral("spBKInfoEtikett"));
    ASSERT_TRUE(button);
    for (double left : {0.0, 3.0}) {
        SCOPED_TRACE(left);
        const QString pdf = w.Dir() + QStringLiteral("/info%1.pdf").arg(left);
        UsePdfPrinter(pdf, 300, QSizeF(62, 120), QMarginsF(left, 0, 1, 0), 2);
        {
            TTestResponder r;
            r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
            ASSERT_TRUE(button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        }
        const QString page = RasterPdf(pdf, 300).value(0);
        const QImage img(page);
        ASSERT_FALSE(img.isNull());
        const QList<TOverlapSymbol> symbols = OverlapSymbols(img);
        ASSERT_EQ(symbols.size(), 2);
        for (const TOverlapSymbol& s : symbols) EXPECT_EQ(OverlapInkAround(img, s), 0) << "at y " << s.box.top();
        EXPECT_EQ(ReadDataMatrix(page, 2).size(), 2);
        const QStringList bars = ReadBarcodes(page);
        ASSERT_EQ(bars.size(), 1);  // zbarimg names equal codes once
        EXPECT_EQ(bars[0], QStringLiteral("EAN-13:0000120000058"));  // twelve digits get their check digit
    }
}

}  // namespace
