// Scans typed into the running main window as a keyboard-wedge scanner types
// them (SOH, then the bytes, the control characters as their Ctrl keys) on
// the workshop: the real labels on the parts and orders pages, the look-ups
// that must not mix up similar names, the 1D codes with check digit, the
// control codes with their bookings and their refusal in read-only mode, a
// box label's DataMatrix read back, and the camera path's decoding.
#include "app/fMain.h"
#include "common/uErrMessages_LogSink.h"
#include "db/AppContext.h"
#include "orders/OrdersPage.h"
#include "parts/PartsPage.h"
#include "parts/SearchPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "print/codes/Code2D.h"
#include "print/scan/ScanPage.h"
#include "db/Navigate.h"
#include "db/PageServices.h"
#include "contacts/ContactsPage.h"
#include "parts/CasePage.h"
#include "parts/TypTab.h"
#include "print/scan/fScanList.h"
#include "print/scan/fScaner.h"
#include "print/scan/uZBar.h"
#include "devices/DevicesPage.h"
#include "devices/EinzelPage.h"
#include "devices/HistPage.h"
#include "devices/uEinzel.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Lager.h"
#include "projects/ProjPage_Kosten.h"
#include "projects/uKosten.h"
#include "projects/uProjList.h"
#include "projects/uProjMenge.h"
#include "projects/uProjekt.h"
#include "stock/StockPage.h"
#include "LabelTestUtil.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"
#include "support/WorkshopEinzel.h"
#include "support/WorkshopKosten.h"
#include "support/WorkshopProjects.h"
#include "support/WorkshopScan.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <functional>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <dmtx.h>
#include <zint.h>

namespace {

// A symbol drawn by zint, as an image with a quiet zone.
QImage ZintImage(int symbology, const QByteArray& data)
{
    // The symbol belongs to this function and is deleted on the way out whether or not the
    // encoding worked. After a failed encoding the returned image is null, which the callers check
    // with isNull().
    zint_symbol* s = ZBarcode_Create();
    s->symbology = symbology;
    // The bytes are encoded as they stand, so control characters such as GS and RS in a label's
    // text reach the symbol unchanged.
    s->input_mode = DATA_MODE;
    s->scale = 2;
    QImage out;
    // zint returns warnings below 5 and errors from 5 on; a symbol drawn with a warning is still
    // used.
    if (ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0) < 5) {
        // 40 extra pixels each way leave a white margin of 20 on every side, because readers need
        // a quiet zone to find the symbol. The copy below shifts each pixel by the same 20.
        QImage img(s->bitmap_width + 40, s->bitmap_height + 40, QImage::Format_RGB888);
        img.fill(Qt::white);
        for (int y = 0; y < s->bitmap_height; ++y)
            for (int x = 0; x < s->bitmap_width; ++x) {
                // zint's bitmap has three bytes a pixel, red, green and blue, row after row
                // without padding.
                const unsigned char* p = s->bitmap + 3 * (y * s->bitmap_width + x);
                img.setPixel(x + 20, y + 20, qRgb(p[0], p[1], p[2]));
            }
        out = img;
    }
    ZBarcode_Delete(s);
    return out;
}

// libdmtx reads the DataMatrix of an image back.
QByteArray DmtxRead(const QImage& image)
{
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray packed;
    for (int y = 0; y < rgb.height(); ++y) packed.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    // libdmtx works on the buffer it is handed and does not copy it, so packed has to live until
    // the image is destroyed.
    DmtxImage* img = dmtxImageCreate(reinterpret_cast<unsigned char*>(packed.data()), rgb.width(), rgb.height(), DmtxPack24bppRGB);
    DmtxDecode* dec = dmtxDecodeCreate(img, 1);
    QByteArray out;
    // Without a timeout the search runs until it finds a region or has gone over the whole image.
    // Just the first region is decoded; if there is none, or it cannot be decoded, the result is
    // an empty array.
    if (DmtxRegion* reg = dmtxRegionFindNext(dec, nullptr)) {
        if (DmtxMessage* msg = dmtxDecodeMatrixRegion(dec, reg, DmtxUndefined)) {
            // outputIdx is the number of decoded bytes. They are copied out before the message
            // that owns them is destroyed.
            out = QByteArray(reinterpret_cast<const char*>(msg->output), int(msg->outputIdx));
            dmtxMessageDestroy(&msg);
        }
        dmtxRegionDestroy(&reg);
    }
    // The decoder refers to the image, so it goes first.
    dmtxDecodeDestroy(&dec);
    dmtxImageDestroy(&img);
    return out;
}

// Gives each test its own workshop with the scan records and its main window, and the means to
// type scans into it. Scan() plays a whole scan through Key(); Current(), Captions() and LastLog()
// read what the window made of it, Menge() and Journal() what reached the database. w is declared
// before id, because id refers into it.
class ScanPageTest : public ::testing::Test {
protected:
    TWorkshop w;
    TfrmMain* m = nullptr;
    TScanPage* scan = nullptr;
    TWorkshopScan s;
    const TWorkshopIds& id = w.Ids();

    void SetUp() override
    {
        // The scan records are written before the main window is fetched. ScanControlTest keeps
        // the same order by inserting its own rows before it calls this SetUp.
        s = AddWorkshopScan(w.DB(), w.Ids());
        m = w.Main();
        scan = ScanPageOf(m);
        // A failed assert in SetUp keeps the test body from running, so the tests use scan without
        // checking it again.
        ASSERT_TRUE(scan);
    }

    // One key as the wedge sends it: control characters as their Ctrl keys.
    void Key(QChar c)
    {
        // The key stays 0 for characters without a mapping below, such as '>' or '%'; the event
        // then tells the receiver what was typed through its text alone.
        int key = 0;
        Qt::KeyboardModifiers mods = Qt::NoModifier;
        const ushort u = c.unicode();
        if (u >= 1 && u <= 26) {
            // The control codes 1 to 26 are Ctrl+A to Ctrl+Z: SOH, 1, becomes Ctrl+A and EOT, 4,
            // becomes Ctrl+D.
            key = Qt::Key_A + u - 1;
            mods = Qt::ControlModifier;
        } else if (u == 0x1D) {
            key = Qt::Key_BracketRight;
            mods = Qt::ControlModifier;
        } else if (u == 0x1E) {
            key = Qt::Key_6;  // Ctrl+Shift+6, a bookmark key too
            mods = Qt::ControlModifier | Qt::ShiftModifier;
        } else if (c.isLetterOrNumber() && u < 128) {
            // Qt's key codes for ASCII letters and digits equal the upper-case characters, so 'a'
            // is sent as key 0x41 while the text keeps its lower case.
            key = c.toUpper().unicode();
        }
        // The target is looked up anew for each key, since an earlier key may have moved the
        // focus. Without a focused widget the main window gets the key.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m;
        QKeyEvent down(QEvent::KeyPress, key, mods, QString(c));
        QApplication::sendEvent(target, &down);
        // The release goes to the widget that got the press, even if the press moved the focus.
        QKeyEvent up(QEvent::KeyRelease, key, mods, QString(c));
        QApplication::sendEvent(target, &up);
    }
    // SOH, the text, and the search timer's scanner request served.
    void Scan(const QString& text)
    {
        Key(QChar(1));
        for (QChar c : text) Key(c);
        // The text must have been gathered in the scan buffer; an empty buffer here would mean the
        // keys went somewhere else.
        EXPECT_FALSE(m->ScanBuffer.isEmpty());
        TSearchPage* search = m->Parts->Search;
        // A failed assert leaves just this helper, not the test that called it.
        ASSERT_TRUE(search->Timer()->isActive());
        // The timer is stopped and its handler called directly, so the scan is served here and now
        // instead of after a wait, and not a second time by the same timeout.
        search->Timer()->stop();
        search->tmrSucheOnTimer();
        EXPECT_TRUE(m->ScanBuffer.isEmpty());
    }
    // Read as Latin-1 each byte of the label becomes one character, and so one key, control
    // characters included.
    void ScanLabel(const char* name) { Scan(QString::fromLatin1(VendorLabel(QLatin1String(name)))); }
    // 0 stands for a closed or empty list, so a comparison with a record's id then fails instead
    // of reading a field that has no row.
    qint64 Current(TDataSet* ds) { return ds->Active() && !ds->IsEmpty() ? ds->FieldByName("ID")->AsLargeInt() : 0; }
    QStringList Captions()
    {
        QStringList out;
        // Works on the rows the scan list shows now, so the list must already have been created by
        // a scan.
        for (QWidget* row : scan->frmScanList->Rows)
            out << row->findChild<QLabel*>()->text() + QStringLiteral(" = ") + row->findChild<QLineEdit*>()->text();
        return out;
    }
    QString LastLog()
    {
        // Flushed first, so that lines still waiting in the sink are in the model when its last
        // one is read. An empty log gives an empty string.
        m->LogSink->Flush();
        TLogListModel* model = m->LogSink->Model();
        return model->Count() ? model->Line(model->Count() - 1) : QString();
    }
    QString RecentLog(int n)
    {
        m->LogSink->Flush();
        TLogListModel* model = m->LogSink->Model();
        QStringList lines;
        // Starts at 0 when the log holds fewer than n lines.
        for (int i = qMax(0, model->Count() - n); i < model->Count(); ++i) lines << model->Line(i);
        return lines.join(QLatin1Char('\n'));
    }
    // Reads the stock row from the database, not from a page's list, so it shows what was really
    // stored.
    double Menge(qint64 row) { return w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {row}).toDouble(); }
    int Journal() { return w.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt(); }
};

TEST_F(ScanPageTest, DigiKeyLabelOnThePartsPageLandsOnTheVariantOfItsOrderNumber)
{
    m->pgMain->setCurrentWidget(m->Parts->tabBauteil);
    ScanLabel("digikey");
    // The part and its variant are checked apart: the variant list belongs to the part and could
    // stand on another variant of the right part.
    EXPECT_EQ(Current(m->Parts->qBauteil.get()), s.partKlemme);
    EXPECT_EQ(Current(m->Parts->qBVari.get()), s.varKlemme);
    // The scan list is asked for before it is used, as the lines below would otherwise go through
    // a null pointer.
    ASSERT_TRUE(scan->frmScanList && scan->frmScanList->isVisible());
    EXPECT_EQ(scan->frmScanList->Color(), clMoneyGreen);
    const QStringList rows = Captions();
    EXPECT_EQ(rows.size(), 14);
    EXPECT_EQ(rows.value(0), "(P) Customer Part Number = Q1045-ND");
    EXPECT_EQ(rows.value(1), "(1P) Supplier Part Number = 364019-01");
    EXPECT_EQ(rows.value(2), "(30P)  = Q1045-ND");  // unknown to the table: shown, not kept
    EXPECT_EQ(rows.value(10), "(Q) Quantity = 3");
    // Entry 15 holds what the first row shows for P. The rows are for display; these numbered
    // values are what the look-ups work with.
    EXPECT_EQ(scan->frmScanList->ScanValues.value(15), "Q1045-ND");
    EXPECT_EQ(scan->frmScanList->ScanValues.value(13), "12432 TRAVIS FOSS P");
    // The log writes control characters as visible signs: ₪ is the RS after "[)>" and ↔ is the GS
    // that separates the fields.
    EXPECT_TRUE(LastLog().contains(QStringLiteral("Scan 2D: ║[)>₪06↔PQ1045-ND↔"))) << LastLog().toStdString();
    // The RS typed as Ctrl+Shift+6 saved no bookmark.
    EXPECT_EQ(m->ShortCuts[6].State, 0);
}

TEST_F(ScanPageTest, MouserLabelOnTheOrdersPageLandsOnTheOpenLineOfItsOrderNumber)
{
    m->pgMain->setCurrentWidget(m->Orders->tabBestell);
    ASSERT_TRUE(m->Orders->qBestell->Active());
    // The list is first put on another line, so that ending on the Mouser line can only be the
    // scan's doing.
    ASSERT_TRUE(m->Orders->qBestell->Locate("ID", id.order1N4148));
    ScanLabel("mouser");
    EXPECT_EQ(Current(m->Orders->qBestell.get()), s.orderMouser);
    EXPECT_EQ(scan->frmScanList->Color(), clMoneyGreen);
}

TEST_F(ScanPageTest, ShopTextsFillTheScanList)
{
    m->pgMain->setCurrentWidget(m->Parts->tabBauteil);
    ScanLabel("lcsc");
    // The full list is compared, not single rows, so an extra or a missing field of the shop's
    // text fails as well as a wrong one.
    EXPECT_EQ(Captions(), (QStringList{"(K) Purchase Order Number = C312270", "(1P) Supplier Part Number = TPS2117DRLR",
                                       "(Q) Quantity = 2"}));
    EXPECT_EQ(Current(m->Parts->qBVari.get()), s.varTPS2117);
    // The second label follows on the same list: its four rows must replace the three of the
    // first, not join them.
    ScanLabel("tme");
    EXPECT_EQ(Captions(), (QStringList{"(Q) Quantity = 1", "(1P) Supplier Part Number = WBP-302",
                                       "(11K) Packing List Number = 19361337/1", "(P) Customer Part Number = WBP-302"}));
    EXPECT_EQ(scan->frmScanList->Color(), clScanNotFound);  // no such part in the workshop
}

TEST_F(ScanPageTest, ScannedTextsMatchOnlyTheirOwnRecord)
{
    m->pgMain->setCurrentWidget(m->Parts->tabBauteil);
    // The envelope of a 2D label: "[)>", RS, the format number 06 and GS in front, RS and EOT
    // behind. The cases without it are taken as 1D codes.
    const QString head = QStringLiteral("[)>") + QChar(0x1E) + QStringLiteral("06") + QChar(0x1D);
    const QString tail = QString(QChar(0x1E)) + QChar(0x04);
    struct Case {
        QString scan;
        // 0 means nothing may be found; the list then has to stay on BC547B.
        qint64 want;
    } cases[] = {
        {head + QStringLiteral("1PR_1") + tail, s.varR_1},
        {head + QStringLiteral("1P50%") + tail, s.var50Percent},
        {head + QStringLiteral("1pmc34063adr") + tail, 0},  // 1p is no identifier of the table
        {head + QStringLiteral("1Pmc34063adr") + tail, s.varMC34063},  // case does not matter
        {QStringLiteral("R_1"), s.varR_1},                             // the same as 1D codes
        {QStringLiteral("50%"), s.var50Percent},
        {QStringLiteral("4006381333931"), s.varTaster},  // EAN-13: the stored number lacks the check digit
        {QStringLiteral("C312270"), s.varTPS2117},       // a supplier's order number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scan.toStdString());
        // Each case starts from the same variant. A hit shows as a move away from it and a miss as
        // staying, and no case can pass on the result of the one before.
        m->Parts->GotoBauteil(id.partBC547, id.varBC547B);
        Scan(c.scan);
        // For a miss the expected record is the starting one, id.varBC547B.
        EXPECT_EQ(Current(m->Parts->qBVari.get()), c.want ? c.want : id.varBC547B);
        EXPECT_EQ(scan->frmScanList->Color(), c.want ? clMoneyGreen : clScanNotFound);
    }
    m->Parts->GotoBauteil(id.partBC547, id.varBC547B);
    // The twelve digits 400638133393 weigh 20 in the odd places and 3 x 23 = 69 in the even ones,
    // together 89, so the check digit is 1. With 2 the code is no valid EAN-13, although its first
    // twelve digits are a stored number.
    Scan(QStringLiteral("4006381333932"));  // a wrong check digit finds nothing
    EXPECT_EQ(Current(m->Parts->qBVari.get()), id.varBC547B);
    // The scan's own line, then the plain note of what was read.
    EXPECT_TRUE(RecentLog(2).contains(QStringLiteral("Scan 1D: ║4006381333932"))) << RecentLog(2).toStdString();
    EXPECT_TRUE(LastLog().contains(QStringLiteral("\u201E4006381333932\u201C"))) << LastLog().toStdString();
    EXPECT_EQ(scan->frmScanList->Color(), clScanNotFound);
}

TEST_F(ScanPageTest, ControlCodeBooksThroughTheVariantsButtonsAndHonoursReadOnlyMode)
{
    m->Parts->GotoBauteil(id.partBC547, id.varBC547B);  // one stock row: 50 in A1
    ASSERT_EQ(m->Parts->pgBauteil->currentWidget(), m->Parts->tabBGehause);
    // Bookings are counted against this figure, as the workshop may bring movements of its own.
    const int before = Journal();
    // 50 pieces less 3 leave 47. The code ends with EOT here and goes without it further down;
    // both forms have to work.
    Scan(QStringLiteral("Vanto:F2>-3") + QChar(0x04));
    EXPECT_DOUBLE_EQ(Menge(id.stockBC547A1), 47);
    ASSERT_EQ(Journal(), before + 1);
    // The newest movement comes first. Without a row value(0) gives an empty list, and the
    // comparisons below then fail on zeros instead of reading past the end.
    const QVariantList j = w.Rows("SELECT BauteilKiste_ID, PMMenge, BauteilVariante_ID FROM bauteilbewegung ORDER BY ID DESC").value(0);
    EXPECT_EQ(j.value(0).toLongLong(), id.stockBC547A1);
    EXPECT_DOUBLE_EQ(j.value(1).toDouble(), -3);
    EXPECT_EQ(j.value(2).toLongLong(), id.varBC547B);

    // Codes that are not well-formed book nothing and say so.
    for (const char* bad : {"Vanto:F2>0", "Vanto:F2>3x", "Vanto:F2> 3", "Vanto:F2>99999999999", "Vanto:F9"}) {
        // The codes stand for an amount of zero, a letter after the number, a space before it, a
        // number beyond the range of 32 bits, and an unknown function key. None may be booked in
        // part, as "3x" could be if reading stopped at the x.
        Scan(QLatin1String(bad));
        EXPECT_DOUBLE_EQ(Menge(id.stockBC547A1), 47) << bad;
        EXPECT_TRUE(LastLog().contains("W: Vanto 2D Control:")) << bad << " " << LastLog().toStdString();
    }
    // Still the single movement of the first code: a refused code must not leave a journal line
    // even where the amount is unchanged.
    EXPECT_EQ(Journal(), before + 1);

    // The double click on the status bar's panel 0 switches read-only mode on, and the same call
    // below switches it off again.
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    Scan(QStringLiteral("Vanto:F2>3"));
    EXPECT_DOUBLE_EQ(Menge(id.stockBC547A1), 47);
    EXPECT_EQ(Journal(), before + 1);
    EXPECT_TRUE(LastLog().contains("read-only")) << LastLog().toStdString();
    m->stBarDblClick(0);
    ASSERT_FALSE(AppContext().ReadOnlyMode);
    // The same kind of code books again once read-only mode is off: 47 + 2 = 49. This shows the
    // refusal came from the mode and not from the code.
    Scan(QStringLiteral("Vanto:F2>2"));
    EXPECT_DOUBLE_EQ(Menge(id.stockBC547A1), 49);
}

TEST_F(ScanPageTest, OrderControlCodeBooksTheDeliveryOfTheCurrentLine)
{
    TOrdersPage* o = m->Orders;
    m->pgMain->setCurrentWidget(o->tabBestell);
    o->GotoBestellen(id.order1N4148, -1);
    ASSERT_EQ(Current(o->qBestell.get()), id.order1N4148);
    // The delivered amount is typed and left with Tab as a user would do it, because the button
    // that books the delivery has to be enabled before the code is scanned.
    o->dbedBestellMenge1->setFocus();
    o->dbedBestellMenge1->selectAll();
    QTest::keyClicks(o->dbedBestellMenge1, QStringLiteral("5"));
    QTest::keyClick(o->dbedBestellMenge1, Qt::Key_Tab);
    ASSERT_TRUE(o->btnBestellLiefBuch->isEnabled());
    Scan(QStringLiteral("Vanto:F4>L") + QChar(0x04));
    // Read from the page's current line, so it also shows that the list still stands on an order
    // and carries the new status.
    EXPECT_EQ(o->qBestell->FieldByName("Status")->AsInteger(), 2);
    EXPECT_EQ(o->dbedBestellMenge1->text(), QStringLiteral("5"));  // the scan typed nothing into the field
}

// A code read on the search, orders or boxes page works that page's own search field or box list.
TEST_F(ScanPageTest, CodesOnTheSearchOrdersAndBoxesPagesWorkTheirOwnSearchOrBoxList)
{
    TSearchPage* search = m->Parts->Search;
    // Scan() has already served the timer once for the scanner's request. A text put into the
    // search field may start it again for the search itself, and this serves that second request;
    // with no timer running it does nothing.
    auto serveTimer = [&] {
        if (!search->Timer()->isActive()) return;
        search->Timer()->stop();
        search->tmrSucheOnTimer();
    };
    // Walks the hits from the first on and leaves the list on the row it found, or at the end. A
    // closed list counts as no hit.
    auto hitsHold = [](TDataSet* d, qint64 variant) {
        if (!d->Active()) return false;
        for (d->First(); !d->Eof(); d->Next())
            if (d->FieldByName("VID")->AsLargeInt() == variant) return true;
        return false;
    };

    m->pgMain->setCurrentWidget(m->Tab("tabSuche"));
    // Starts on the history search, so that the switch to the parts search below is a change made
    // by the scan.
    search->rbSuchHist->setChecked(true);
    Scan("MC34063ADR");
    EXPECT_TRUE(search->rbSuchBaut->isChecked());
    EXPECT_EQ(search->edSuch->text(), "MC34063ADR");
    serveTimer();
    EXPECT_TRUE(hitsHold(search->qSuch.get(), s.varMC34063));
    // A shop label searches at once: its hits are there without the timer, the field tells how they matched.
    ScanLabel("lcsc");
    // The timer may still run for other work; just the pending search request, rqSearch, would
    // mean that the hits were not fetched yet.
    EXPECT_FALSE(search->Timer()->isActive() && (search->Tag & TSearchPage::rqSearch));
    EXPECT_EQ(search->edSuch->text(), "TPS2117DRLR");
    EXPECT_TRUE(hitsHold(search->qSuch.get(), s.varTPS2117));
    EXPECT_TRUE(search->edSuch->styleSheet().contains(ToQColor(clScanFound).name())) << search->edSuch->styleSheet().toStdString();

    TOrdersPage* o = m->Orders;
    m->pgMain->setCurrentWidget(o->tabBestell);
    ASSERT_TRUE(o->qBestell->Active());
    // The filter has to be off beforehand, otherwise finding it on after the scan would prove
    // nothing.
    ASSERT_FALSE(o->spBestelltFilterSuch->isChecked());
    Scan("595-MC34063ADR");
    EXPECT_TRUE(o->spBestelltFilterSuch->isChecked());
    EXPECT_EQ(o->edSchnellsucheBest->text(), "595-MC34063ADR");
    QList<qint64> lines;
    // Collects the ids of the filtered list. They are sorted afterwards, because the display order
    // is not what is tested.
    for (o->qBestell->First(); !o->qBestell->Eof(); o->qBestell->Next()) lines << Current(o->qBestell.get());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (QList<qint64>{s.orderMouserOther, s.orderMouser}));

    TStockPage* k = m->Stock;
    m->pgMain->setCurrentWidget(k->tabKiste);
    ASSERT_TRUE(k->qKiste.Active());
    // The list starts on box A2, so that landing on A1, where the scanned part lies, is a visible
    // move.
    ASSERT_TRUE(k->qKiste.Locate("ID", id.boxA2));
    Scan("MC34063ADR");
    EXPECT_EQ(Current(&k->qKiste), id.boxA1);
    ASSERT_TRUE(k->qKisteB.Active());
    // Finding the box is not enough: its contents list must also stand on the scanned variant.
    EXPECT_EQ(k->qKisteB.FieldByName("BauteilVariante_ID")->AsLargeInt(), s.varMC34063);
}

TEST_F(ScanPageTest, BoxLabelDataMatrixReadsBackToItsTextAndFindsTheBox)
{
    TStockPage* k = m->Stock;
    m->pgMain->setCurrentWidget(k->tabKiste);
    ASSERT_TRUE(k->qKiste.Active());
    ASSERT_TRUE(k->qKiste.Locate("ID", id.boxA2));
    TCode2DPage page;
    // The kind chooses what the text is made from, here the current row of the boxes list. qKiste
    // must therefore stand on the wanted box, A2, when the text is generated.
    page.kind = TCode2DPage::Boxes;
    page.qKiste = &k->qKiste;
    const QByteArray text = GenerateBarcode2DString(&m->DB, false, nullptr, page);
    // The literal is split after \x1e on purpose: a hex escape takes all hex digits that follow,
    // so "\x1e06" in one piece would be read as a single, too large character.
    ASSERT_TRUE(text.startsWith(QByteArray("[)>\x1e" "06\x1dPKiste A2")));
    const QImage symbol = ZintImage(BARCODE_DATAMATRIX, text);
    ASSERT_FALSE(symbol.isNull());
    // The decoded text and not the generated one is scanned below, so the test covers the whole
    // way from the box through the symbol and back.
    const QByteArray read = DmtxRead(symbol);
    EXPECT_EQ(read, text);
    // Moved off the box before the scan; otherwise the list would stand on A2 whether or not the
    // label was understood.
    ASSERT_TRUE(k->qKiste.Locate("ID", id.boxA1));
    Scan(QString::fromUtf8(read));
    EXPECT_EQ(Current(&k->qKiste), id.boxA2);
    // The label carries the box's id next to its name, and the scan keeps it as entry 5.
    EXPECT_EQ(scan->frmScanList->ScanValues.value(5), QString::number(id.boxA2));
}

TEST_F(ScanPageTest, CameraPathReportsAQrCodeOnceInTheStatusBar)
{
    const QImage qr = ZintImage(BARCODE_QRCODE, QByteArray("Vanto 4711"));
    ASSERT_FALSE(qr.isNull());
    // A code held in front of the camera, frame after frame: reported once.
    TZBarDecoder decoder;
    QList<TZBarSymbol> seen;
    // All twelve frames go through the same decoder, since it has to remember what it has seen.
    // The results are added up, so a second report in any frame makes the list longer than one.
    for (int i = 0; i < 12; ++i) seen += decoder.Scan(qr);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].data, "Vanto 4711");
    EXPECT_EQ(ZBarSymbolName(seen[0].type), "QR-Code");
    EXPECT_TRUE(decoder.Scan(QImage(qr.size(), QImage::Format_RGB32)).isEmpty());

    // The camera thread hands what it reads to the status bar.
    QStringList shown;
    // The callback notes the text and then passes it on to the scan page as well, so the test can
    // check both how often a code is reported and what the status bar shows.
    auto* thread = new TThreadZBar(scan, [&](const QString& text, int type) {
        shown << text;
        scan->ZBarDataVisu(text, type);
    }, nullptr);
    thread->start();
    // Frames are pushed until the first report arrives. 100 frames with up to 50 ms each limit the
    // wait to about 5 seconds, so a thread that reads nothing fails the test instead of hanging
    // it.
    for (int i = 0; i < 100 && shown.isEmpty(); ++i) {
        thread->PushFrame(qr);
        WaitUntil([&] { return !shown.isEmpty(); }, 50);
    }
    for (int i = 0; i < 5; ++i) {
        thread->PushFrame(qr);
        // The condition never holds, so this waits the full 20 ms and leaves the thread time for
        // each extra frame. A repeated report would show up in the list.
        WaitUntil([] { return false; }, 20);
    }
    // The thread is stopped before it is deleted. The events still queued are processed in
    // between, so that a late report is counted before the comparison.
    thread->Stop();
    QCoreApplication::processEvents();
    delete thread;
    EXPECT_EQ(shown, QStringList{"Vanto 4711"});
    EXPECT_EQ(m->stBarPanel1->text(), "Barcode Read: QR-Code Vanto 4711");
}

// The log page's control-code menu: its codes, and the analysis window,
// whose test codes are drawn by the label printing's DataMatrix.
TEST_F(ScanPageTest, ControlCodeMenuOpensTheAnalysisWindowWithReadableTestCodes)
{
    // The button, menu and actions are looked up by their object names, so renaming one in the
    // window breaks this test.
    auto* button = m->findChild<QToolButton*>(QStringLiteral("spEx2DVanto"));
    ASSERT_TRUE(button);
    auto* menu = m->findChild<QMenu*>(QStringLiteral("pop2DVanto"));
    ASSERT_TRUE(menu);
    auto* history = m->findChild<QAction*>(QStringLiteral("mn2DVantoHS3N"));
    ASSERT_TRUE(history);
    EXPECT_EQ(history->text(), QStringLiteral("Historie Status 3 Neu"));
    auto* analyse = m->findChild<QAction*>(QStringLiteral("mnScanerAnalyse"));
    ASSERT_TRUE(analyse);
    TTestResponder r;
    QByteArray read2D;
    // The answer has to be set up before the menu entry is triggered, because a modal window keeps
    // trigger() from returning until it is closed. The function looks at the window while it is
    // open; after that it is cancelled.
    r.ExpectModal(QStringLiteral("frmScaner"), mrCancel, [&](QWidget* dlg) {
        auto* f = static_cast<TfrmScaner*>(dlg);
        f->GeneratePic();  // as its first showing does
        const QImage shown = f->img2D->pixmap().toImage();
        // Inside this function a failed assert leaves just the function; read2D then stays empty
        // and the comparison at the end fails too.
        ASSERT_GT(shown.width(), 10);
        // A few pixels a module: libdmtx wants room to find the symbol.
        read2D = DmtxRead(shown.scaled(shown.width() * 8, shown.height() * 8));
    });
    analyse->trigger();
    // trigger() returns after the window has closed, so read2D is filled by now.
    EXPECT_EQ(read2D, ScanerTestCode2D());
}

TEST_F(ScanPageTest, AnalysisWindowRecordsKeysAsCodesBytesAndText)
{
    TfrmScaner dlg(m);
    // Sends the key press straight to the recording field. Key code and modifiers can be left out,
    // as for ä, where the text alone carries the character.
    auto type = [&](QChar c, int key = 0, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, mods, QString(c));
        QApplication::sendEvent(dlg.memVanto, &e);
    };
    type(QLatin1Char('A'), Qt::Key_A);
    type(QChar(0x1D), Qt::Key_BracketRight, Qt::ControlModifier);
    type(QChar(0xE4));
    // Each key adds two lines, KD at the even and KP at the odd positions. KP gives the
    // character's UTF-8 bytes in hex and then decimal: A is 41 65, and ä with its two bytes is C3
    // 195 A4 164.
    EXPECT_EQ(dlg.logKey->item(1)->text(), "KP: A  41 65");
    EXPECT_EQ(dlg.logKey->item(3)->text(), "KP: [GS]  1D 29");
    EXPECT_EQ(dlg.logKey->item(5)->text(), "KP: ä  C3 195 A4 164");
    EXPECT_TRUE(dlg.logKey->item(0)->text().startsWith("KD: 41 65   ")) << dlg.logKey->item(0)->text().toStdString();
    for (QChar c : QStringLiteral("12345678901\r\n")) type(c);
    dlg.ShowData();
    // The recording counts bytes, not keys: A and GS one each, ä two, the eleven digits and then
    // CR and LF make 1 + 1 + 2 + 11 + 2 = 17.
    ASSERT_EQ(dlg.ScanerRecording.size(), 17);
    ASSERT_EQ(dlg.lstRaw->count(), 2);
    // A raw line holds 16 bytes, so the 17th, LF, stands alone on the second. Each byte takes
    // three columns, and 16 x 3 = 48 is the width the short line is filled up to before its text
    // part.
    EXPECT_EQ(dlg.lstRaw->item(1)->text(), QStringLiteral("0A").leftJustified(48) + QStringLiteral(" ·"));
    EXPECT_EQ(dlg.memVanto->toPlainText(), QStringLiteral("A↔ä12345678901¶[LF]"));
    // Recording off: nothing is logged or kept; the keys never reach the scan buffer.
    dlg.spConnect->click();
    type(QLatin1Char('B'), Qt::Key_B);
    // SOH would begin a scan in the main window. It is typed here to show that the window keeps it
    // to itself even while it does not record.
    type(QChar(1), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dlg.ScanerRecording.size(), 17);
    EXPECT_TRUE(m->ScanBuffer.isEmpty());
    EXPECT_EQ(dlg.lbCode->text(), QStringLiteral("[)>₪06↔PVanto↔1PVanto12345↔1VVanto₪‡"));
    // Every sign of the label above is one byte: 4 up to the first RS, 06 and GS make 7, PVanto
    // and GS 14, 1PVanto12345 and GS 27, 1VVanto 34, then RS and EOT 36.
    EXPECT_EQ(ScanerTestCode2D().size(), 36);
    EXPECT_EQ(ScanerTestCode2DSonder().size(), 90);
}

// The project tab's control codes: positions, single devices and histories,
// on a workshop with a device, its single devices and a second position of
// "Netzteil 5V" that one stock row serves.
class ScanControlTest : public ScanPageTest {
protected:
    // The rows AddEinzelRows() made; the tests use its device and one of that device's units. The
    // ids below belong to rows that SetUp adds itself.
    workshop::TEinzelRows e;
    qint64 posBC547 = 0, posBC547b = 0, unit2 = 0;

    void SetUp() override
    {
        e = workshop::AddEinzelRows(w.DB());
        // 2 x BC547B for 2 devices: 4 of the 50 in A1, and one more position after it.
        for (qint64* pos : {&posBC547, &posBC547b})
            *pos = WorkshopInsert(w.DB(), QStringLiteral("projektpos"),
                                  {{"Projekt_ID", id.projNetzteil}, {"Bauteil_ID", id.partBC547}, {"BauteilVariante_ID", id.varBC547B},
                                   {"Menge", 2.0}, {"Status", 0}, {"Verwandt", 0}});
        // A second unit of the same device, with status 0 and no history, shows whether a code
        // touched more than the unit in view.
        unit2 = WorkshopInsert(w.DB(), QStringLiteral("projekteinzel"),
                               {{"Projekt_ID", e.device}, {"Bezeichnung", QStringLiteral("M1 Nr. 2")}, {"Status", 0}});
        // Called last, because it fetches the main window, and the rows above should be in the
        // database by then.
        ScanPageTest::SetUp();
    }
    void TearDown() override
    {
        // Read-only mode is switched off here if a test ends with it on, whether by design, as
        // with the refused codes, or after a failed assert. m is null when SetUp stopped early.
        if (m && AppContext().ReadOnlyMode) m->stBarDblClick(0);
    }
    TProjPage* ShowPositions(const TProjTwin& twin, qint64 owner)
    {
        // Serves projects and devices alike: the twin says which of the two page sets is meant.
        // The owner is chosen first, then the sheets are opened from the outside in, and the
        // checks at the end make sure that the right owner's positions are loaded.
        TProjPage* page = ShowTwinPage(m, twin);
        page->Goto(owner);
        // A device's positions sheet holds its parts sheet.
        page->pgSub->setCurrentWidget(twin.Typ == 1 ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        // The device's positions sheet has sheets of its own, and the position codes count just on
        // the inner parts sheet.
        if (twin.Typ == 1) m->pgGeraetPos->setCurrentWidget(m->Tab(QStringLiteral("tabPGPPos")));
        QApplication::processEvents();
        page->SubPageChange();  // the tree's choice lands after the sheet was shown
        EXPECT_EQ(page->List->ID(), owner);
        EXPECT_TRUE(page->Pos->q->Active());
        return page;
    }
    TDataSet* ShowUnit(qint64 unit)
    {
        // The jump is followed by the pending events before the list is read. The returned list
        // stands on the unit if the check passes.
        m->Devices->Einzel->GotoEinzelgerat(unit);
        QApplication::processEvents();
        TDataSet* d = m->Devices->Einzel->List->q.get();
        EXPECT_EQ(Current(d), unit);
        return d;
    }
    QList<int> PosStatus(qint64 owner)
    {
        // One status for each position in the order of creation, read from the database. A
        // position without a status appears as 0.
        QList<int> out;
        for (const QVariantList& r : w.Rows("SELECT Status FROM projektpos WHERE Projekt_ID=? ORDER BY ID", {owner}))
            out << r.value(0).toInt();
        return out;
    }
    QList<QVariantList> Entries(const char* where, qint64 owner)
    {
        // The column name cannot be bound as a parameter and is put into the text, so it must be a
        // fixed name from the test; the owner's id is bound.
        return w.Rows(QStringLiteral("SELECT Bezeichnung, Status FROM historie WHERE %1=? ORDER BY ID").arg(QLatin1String(where)),
                      {owner});
    }
};

TEST_F(ScanControlTest, PositionCodeBooksTheCurrentPositionAndGoesOnToTheNext)
{
    TProjPage* page = ShowPositions(ProjectTwin(), id.projNetzteil);
    TDataSet* pos = page->Pos->q.get();
    ASSERT_TRUE(pos->Locate("ID", posBC547));
    // Makes sure that the second position really follows the first in the list's own order. The
    // step to the next position after the booking is checked against it.
    pos->Next();
    ASSERT_EQ(Current(pos), posBC547b);
    ASSERT_TRUE(pos->Locate("ID", posBC547));
    const int before = Journal();
    Scan(QStringLiteral("Vanto:F3>PP") + QChar(0x04));
    // 2 pieces a device for 2 devices take 4 from the 50 in A1 and leave 46. The second position
    // draws on the same row, so a booking of both would leave 42.
    EXPECT_DOUBLE_EQ(Menge(id.stockBC547A1), 46);
    EXPECT_EQ(Journal(), before + 1);
    // The booked position itself is read from the database, since the list has already moved on to
    // the next one.
    EXPECT_EQ(w.Value("SELECT Status FROM projektpos WHERE ID=?", {posBC547}).toInt(), 3);
    EXPECT_EQ(Current(pos), posBC547b);  // ready for the next scan
    EXPECT_EQ(m->pgProjekt->currentWidget(), page->posTab);

    // Anywhere but the project's positions the code books nothing.
    page->pgSub->setCurrentWidget(page->overviewTab);
    Scan(QStringLiteral("Vanto:F3>PP"));
    EXPECT_EQ(Journal(), before + 1);
    EXPECT_TRUE(LastLog().contains("nothing to do on this page")) << LastLog().toStdString();
}

TEST_F(ScanControlTest, PositionStatusCodeSetsTheShownPositionsOfProjectOrDevice)
{
    const QList<int> projectBefore = PosStatus(id.projNetzteil);
    ShowPositions(ProjectTwin(), id.projNetzteil);
    Scan(QStringLiteral("Vanto:F3>PPS9"));  // beyond the settable statuses
    EXPECT_EQ(PosStatus(id.projNetzteil), projectBefore);
    Scan(QStringLiteral("Vanto:F3>PPS2"));
    // One code sets all shown positions, not just the current one: the project's own position and
    // the two that SetUp added.
    EXPECT_EQ(PosStatus(id.projNetzteil), (QList<int>{2, 2, 2}));

    ShowPositions(DeviceTwin(), e.device);
    Scan(QStringLiteral("Vanto:F3>PPS4") + QChar(0x04));
    EXPECT_EQ(PosStatus(e.device), (QList<int>{4, 4, 5}));  // a done position keeps its status
    // The device's project positions sheet is not its positions.
    m->pgGeraetPos->setCurrentWidget(m->Tab(QStringLiteral("tabPGPPPos")));
    Scan(QStringLiteral("Vanto:F3>PPS1"));
    // The device is still chosen and the code is well-formed, so the unchanged statuses show that
    // the sheet in view is what counts.
    EXPECT_EQ(PosStatus(e.device), (QList<int>{4, 4, 5}));
}

TEST_F(ScanControlTest, SingleDeviceStatusCodeStoresTheStatusOfTheShownUnit)
{
    ShowUnit(e.unit);
    Scan(QStringLiteral("Vanto:F3>PES3") + QChar(0x04));
    EXPECT_EQ(w.Value("SELECT Status FROM projekteinzel WHERE ID=?", {e.unit}).toInt(), 3);
    // The status must be stored at once. A list left in edit mode would hold back the change until
    // someone posts it.
    EXPECT_FALSE(m->Devices->Einzel->List->q->IsEditing());
    EXPECT_EQ(w.Value("SELECT Status FROM projekteinzel WHERE ID=?", {unit2}).toInt(), 0);
}

TEST_F(ScanControlTest, HistoryCodeMakesOrMarksAnEntryOfTheOwnerInView)
{
    // Project: the history sheet opens and takes a new entry.
    ShowPositions(ProjectTwin(), id.projNetzteil);
    Scan(QStringLiteral("Vanto:F3>HS2N") + QChar(0x04));
    // The scan was made on the positions sheet, so it has to open the history sheet itself.
    EXPECT_EQ(m->pgProjekt->currentWidget(), m->Tab(QStringLiteral("tabPHistorie")));
    // The new entry is called "Scan" and takes its status from the digit in the code: HS2N gives
    // 2, and N asks for a new entry.
    EXPECT_EQ(Entries("Projekt_ID", id.projNetzteil), (QList<QVariantList>{{QStringLiteral("Scan"), 2}}));
    // Without "N" the current entry is the one marked.
    Scan(QStringLiteral("Vanto:F3>HS4"));
    // Still one entry, now with status 4: without N nothing is added.
    EXPECT_EQ(Entries("Projekt_ID", id.projNetzteil), (QList<QVariantList>{{QStringLiteral("Scan"), 4}}));

    // Device.
    ShowTwinPage(m, DeviceTwin())->Goto(e.device);
    Scan(QStringLiteral("Vanto:F3>HS1N"));
    EXPECT_EQ(m->pgGeraet->currentWidget(), m->Tab(QStringLiteral("tabPGHistorie")));
    // Devices keep their history under the same column as projects, with the device's id in it.
    EXPECT_EQ(Entries("Projekt_ID", e.device), (QList<QVariantList>{{QStringLiteral("Scan"), 1}}));

    // Single device: its two entries and a new one.
    ShowUnit(e.unit);
    Scan(QStringLiteral("Vanto:F3>HS3N"));
    EXPECT_EQ(m->pgProjektEinzel->currentWidget(), m->Tab(QStringLiteral("tabPEHistorie")));
    const QList<QVariantList> rows = Entries("Projekteinzel_ID", e.unit);
    // Two entries were there before, so the new one is the third. It has the highest id and
    // therefore comes last.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2], (QVariantList{QStringLiteral("Scan"), 3}));
    EXPECT_EQ(Entries("Projekteinzel_ID", unit2), QList<QVariantList>{});
}

TEST_F(ScanControlTest, MalformedOrRefusedProjectCodesChangeNothingAndSaySo)
{
    // A picture of what the codes could change: the number of history entries, the unit's status,
    // the statuses of the project's positions and the stock in A1. Comparing it before and after
    // shows a side effect on a record the code did not name.
    auto state = [&] {
        QStringList pos;
        for (int st : PosStatus(id.projNetzteil)) pos << QString::number(st);
        return QVariantList{w.Value("SELECT COUNT(*) FROM historie"), w.Value("SELECT Status FROM projekteinzel WHERE ID=?", {e.unit}),
                            pos.join(QLatin1Char(',')), Menge(id.stockBC547A1)};
    };
    // A single device is in view. The position codes PPS2 and PP are therefore well-formed but
    // have nothing to work on here, which the log must tell apart from a code it does not
    // recognise.
    ShowUnit(e.unit);
    const QVariantList before = state();
    struct Case {
        const char* code;
        const char* log;
    } cases[] = {
        {"Vanto:F3>HS12", "not recognised"}, {"Vanto:F3>HS1NN", "not recognised"}, {"Vanto:F3>HSx", "not recognised"},
        {"Vanto:F3>PES", "not recognised"},  {"Vanto:F3>PES-1", "not recognised"}, {"Vanto:F3>PPSa", "not recognised"},
        {"Vanto:F3>PPX", "not recognised"},  {"Vanto:F3>PPS2", "nothing to do on this page"},
        {"Vanto:F3>PP", "nothing to do on this page"},
    };
    for (const Case& c : cases) {
        // The codes fail in different places: a digit or letter too many, a missing or negative
        // number, a letter instead of a number, and an unknown ending after PP.
        Scan(QLatin1String(c.code));
        EXPECT_EQ(state(), before) << c.code;
        EXPECT_TRUE(LastLog().contains(QLatin1String(c.log))) << c.code << ": " << LastLog().toStdString();
    }

    // Read-only mode: every code is consumed and books nothing, on its own page.
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    // These three would be carried out on the page in view if read-only mode were off, so the mode
    // is what refuses them.
    for (const char* code : {"Vanto:F3>PES3", "Vanto:F3>HS2N", "Vanto:F3>HS2"}) {
        Scan(QLatin1String(code));
        EXPECT_EQ(state(), before) << code;
        EXPECT_TRUE(LastLog().contains("read-only")) << code << ": " << LastLog().toStdString();
    }
    TProjPage* page = ShowPositions(ProjectTwin(), id.projNetzteil);
    // A position that PP could book is made current; otherwise the code might be turned down for
    // want of a position and not because of the mode.
    ASSERT_TRUE(page->Pos->q->Locate("ID", posBC547));
    for (const char* code : {"Vanto:F3>PP", "Vanto:F3>PPS2", "Vanto:F3>HS1N"}) {
        Scan(QLatin1String(code));
        EXPECT_EQ(state(), before) << code;
        EXPECT_TRUE(LastLog().contains("read-only")) << code << ": " << LastLog().toStdString();
    }
}

TEST_F(ScanControlTest, SingleDeviceLabelLandsOnItsUnit)
{
    // Starts on the other unit, so that the label has to move the list.
    TDataSet* d = ShowUnit(unit2);
    const QString head = QStringLiteral("[)>") + QChar(0x1E) + QStringLiteral("06") + QChar(0x1D);
    const QString tail = QString(QChar(0x1E)) + QChar(0x04);
    Scan(head + QStringLiteral("4I") + QString::number(e.unit) + tail);
    EXPECT_EQ(Current(d), e.unit);
    EXPECT_EQ(scan->frmScanList->Color(), clMoneyGreen);
    // A unit that is gone still counts as found; the list stays where it is.
    Scan(head + QStringLiteral("4I999999") + tail);
    EXPECT_EQ(Current(d), e.unit);
    EXPECT_EQ(scan->frmScanList->Color(), clMoneyGreen);
    // The identifier fits, but x is no number, so nothing can be looked up and the scan list shows
    // the colour for not found.
    Scan(head + QStringLiteral("4Ix") + tail);
    EXPECT_EQ(scan->frmScanList->Color(), clScanNotFound);
}

// A part's or a unit's label scanned on the packages, types, addresses and
// single devices shows its record there the way a jump does: a quick-search
// filter that shows the record stays, one that hides it is released.
TEST_F(ScanControlTest, LabelOnThePackagesTypesAddressesAndUnitsLandsOnItsRecord)
{
    // Clicks the tab itself as a user does, instead of setting the current sheet. The asserts
    // leave just this helper, so the caller goes on after a failure.
    auto showTab = [&](QTabWidget* pg, QWidget* tab) {
        QTabBar* bar = pg->tabBar();
        const int i = pg->indexOf(tab);
        ASSERT_GE(i, 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        QApplication::processEvents();
        ASSERT_EQ(pg->currentWidget(), tab);
    };
    // Switches a filter left from before off and then types. The typing has to switch the filter
    // on by itself, which the last line checks.
    auto search = [&](QLineEdit* ed, QToolButton* filter, const QString& text) {
        if (filter->isChecked()) QTest::mouseClick(filter, Qt::LeftButton);
        ed->clear();
        ed->setFocus();
        QTest::keyClicks(ed, text);
        QApplication::processEvents();
        ASSERT_TRUE(filter->isChecked()) << text.toStdString();
    };
    const QString head = QStringLiteral("[)>") + QChar(0x1E) + QStringLiteral("06") + QChar(0x1D);
    const QString tail = QString(QChar(0x1E)) + QChar(0x04);
    // The label names a variant, not a package, type or address. Each page has to find its own
    // record from that part.
    const QString partLabel = head + QStringLiteral("I") + QString::number(id.var1N4148SOD80) + tail;
    TCasePage* cases = m->Parts->CasePage;
    TTypTab* types = m->Parts->TypTab;
    TContactsPage* adr = m->Contacts;
    TEinzelPage* units = m->Devices->Einzel;
    ASSERT_TRUE(cases && types && adr && units);

    // One page of the table: how to stand away from the record, one search that keeps the record
    // in the list and one that hides it, the label, and what must be shown in the end.
    struct Case {
        const char* page;
        std::function<void()> show;  // the tab in view, away from the record
        QToolButton* filter;         // nullptr: the page has no quick-search filter
        QLineEdit* edit;
        QString keeps, hides;        // typed searches
        TDataSet* list;              // the filtered list and its rows under each search
        int keepRows, hideRows;
        QString code;
        std::function<void()> lands;
    };
    const Case table[] = {
        {"packages",
         [&] {
             showTab(m->pgMain, m->Parts->tabCase);
             ASSERT_TRUE(cases->qGehause.Locate("ID", id.caseTO92));
         },
         cases->spFilterCase, cases->edSchnellsucheCase, QStringLiteral("*SOD"), QStringLiteral("*TO-9"), &cases->qGehause, 1, 1,
         partLabel,
         [&] { EXPECT_EQ(Current(&cases->qGehause), id.caseSOD80); }},
        {"types",
         [&] {
             showTab(m->pgMain, m->Parts->tabTyp);
             types->GotoTyp(id.typTransistoren);
             QApplication::processEvents();
         },
         nullptr, nullptr, QString(), QString(), nullptr, 0, 0, partLabel,
         [&] {
             // An assert guards the pointer, because a tree without a current item would be read
             // through null in the next line.
             ASSERT_TRUE(types->tvTyp->currentItem());
             EXPECT_EQ(types->tvTyp->currentItem()->data(0, Qt::UserRole).toLongLong(), id.typSchaltdioden);
             ASSERT_TRUE(types->qTypB.Active());
             EXPECT_EQ(types->qTypB.FieldByName("BauteilVariante_ID")->AsLargeInt(), id.var1N4148SOD80);
         }},
        {"addresses",
         [&] {
             showTab(m->pgMain, m->Tab(QStringLiteral("tabAdr")));
             // Starts on the other address, so that arriving at the part's one is a move. Here
             // *Vish keeps that record in the list and *Reich hides it.
             ASSERT_TRUE(adr->qAdr->Locate("ID", id.adrReichelt));
         },
         adr->spFilterAdr, adr->edSchnellsucheAdr, QStringLiteral("*Vish"), QStringLiteral("*Reich"), adr->qAdr, 1, 1, partLabel,
         [&] {
             EXPECT_EQ(Current(adr->qAdr), id.adrVishay);
             ASSERT_TRUE(adr->qAdrB->Active());
             EXPECT_EQ(adr->qAdrB->FieldByName("BauteilVariante_ID")->AsLargeInt(), id.var1N4148SOD80);
         }},
        {"single devices",
         [&] {
             showTab(m->pgMain, m->Tab(QStringLiteral("tabProjekt")));
             showTab(m->pgProjMain, m->Tab(QStringLiteral("tabPEinzelgeraet")));
             // The list may not be open yet when the sheet is shown for the first time; then there
             // is no row to leave.
             if (units->List->q->Active()) units->List->q->Locate("ID", unit2);
         },
         units->spFilterPEinzel, units->edSchnellsuchePEinzel, QStringLiteral("M1 Nr*"), QStringLiteral("M1 Nr. 2*"),
         units->List->q.get(), 2, 1,
         head + QStringLiteral("4I") + QString::number(e.unit) + tail,
         [&] { EXPECT_EQ(Current(units->List->q.get()), e.unit); }},
    };
    for (const Case& c : table) {
        for (const bool hidden : {false, true}) {
            SCOPED_TRACE(std::string(c.page) + (hidden ? ", filter hides it" : ", filter shows it"));
            // A page without a filter is run once, in the round where nothing is hidden.
            if (!c.filter && hidden) continue;
            // The filter of the first round is cleared before show() looks for its starting
            // record, which the filter might not contain.
            if (c.filter && c.filter->isChecked()) QTest::mouseClick(c.filter, Qt::LeftButton);
            c.show();
            if (c.filter) {
                search(c.edit, c.filter, hidden ? c.hides : c.keeps);
                const int rows = hidden ? c.hideRows : c.keepRows;
                // The packages' list follows the typing after a pause.
                EXPECT_TRUE(WaitUntil([&] { return c.list->Active() && c.list->RecordCount() == rows; }, 3000))
                    << c.list->RecordCount();
            }
            // The scan comes after the filtered list has reached its row count, so the page
            // decides on the finished list.
            Scan(c.code);
            QApplication::processEvents();
            EXPECT_EQ(scan->frmScanList->Color(), clMoneyGreen);
            c.lands();
            if (c.filter) {
                // The filter's state is the heart of the test. "M1 Nr*" lists both units and stays
                // on, while "M1 Nr. 2*" lists just unit2 and must be released for the scanned one.
                EXPECT_EQ(c.filter->isChecked(), !hidden);
            }
            // A jump that failed inside the navigator is reported in its error list, even where
            // the page happens to show the right record.
            EXPECT_TRUE(Navigator().Errors().isEmpty()) << Navigator().Errors().join(QLatin1Char('\n')).toStdString();
        }
        // Leaves the page unfiltered before the next one is shown.
        if (c.filter && c.filter->isChecked()) QTest::mouseClick(c.filter, Qt::LeftButton);
    }
}

// A position's label shows that position on the positions of its project or device.
TEST_F(ScanControlTest, PositionLabelLandsOnItsPositionOfProjectOrDevice)
{
    auto label = [](qint64 pos) {
        return QStringLiteral("[)>") + QChar(0x1E) + QStringLiteral("06") + QChar(0x1D) + QStringLiteral("3I") + QString::number(pos) +
               QChar(0x1E) + QChar(0x04);
    };
    TProjPage* page = ShowPositions(ProjectTwin(), id.projNetzteil);
    // Starts on the project's first position, so that reaching the last of the three is a move.
    ASSERT_TRUE(page->Pos->q->Locate("ID", id.posNetzteil));
    QApplication::processEvents();
    Scan(label(posBC547b));
    EXPECT_EQ(Current(page->Pos->q.get()), posBC547b);
    EXPECT_EQ(page->pgSub->currentWidget(), page->posTab);
    EXPECT_EQ(scan->frmScanList->Color(), clMoneyGreen);

    // Done positions stay hidden by the scan's status filter.
    const QList<QVariantList> devPos =
        w.Rows("SELECT ID FROM projektpos WHERE Projekt_ID=? AND (Status IS NULL OR Status NOT IN (5, 6)) ORDER BY ID", {e.device});
    // At least two open positions are needed, as the list starts on the first and the label names
    // the last.
    ASSERT_GE(devPos.size(), 2);
    const qint64 last = devPos.last().value(0).toLongLong();
    TProjPage* dev = ShowPositions(DeviceTwin(), e.device);
    ASSERT_TRUE(dev->Pos->q->Locate("ID", devPos.first().value(0)));
    QApplication::processEvents();
    Scan(label(last));
    EXPECT_EQ(Current(dev->Pos->q.get()), last);
    // The device itself must still be the chosen one; the label moves within its positions.
    EXPECT_EQ(dev->List->ID(), e.device);
}

TEST_F(ScanControlTest, PartLabelOnThePositionsMarksItsStockRowBesideThem)
{
    const QString code = QStringLiteral("[)>") + QChar(0x1E) + QStringLiteral("06") + QChar(0x1D) + QStringLiteral("I") +
                         QString::number(id.var1N4148SOD80) + QChar(0x1E) + QChar(0x04);
    TProjPage* page = ShowPositions(ProjectTwin(), id.projNetzteil);
    ASSERT_TRUE(page->Lager);
    TDataSet* lager = page->Lager->q.get();  // the stock list beside the positions
    // Standing on the BC547 position brings its stock row up beside it, so both lists have to
    // change when the 1N4148 label is scanned.
    ASSERT_TRUE(page->Pos->q->Locate("ID", posBC547));
    QApplication::processEvents();
    ASSERT_TRUE(lager->Active());
    EXPECT_EQ(Current(lager), id.stockBC547A1);
    Scan(code);
    // The label names a part, yet the positions list moves too: it goes to the position that uses
    // this variant.
    EXPECT_EQ(Current(page->Pos->q.get()), id.posNetzteil);
    EXPECT_EQ(Current(lager), id.stock1N4148A1);  // the variant's first row
    EXPECT_EQ(scan->ScanVarianteID, id.var1N4148SOD80);
    // 0 says that no box was preferred, so the first row of the variant was taken.
    EXPECT_EQ(scan->ScanKisteID, 0);
    // A project that prefers its own box: the variant's row in that box.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE projekt SET Kiste_ID=? WHERE ID=?"), {id.boxA2, id.projNetzteil});
    // The page still holds the project as it was before the update; the refresh brings in the new
    // box.
    page->List->q->Refresh();
    ProjKisteList().insert(id.projNetzteil);
    // Put back on the row in A1 first, so that the row in A2 can only come from the new scan.
    ASSERT_TRUE(lager->Locate("ID", id.stock1N4148A1));
    Scan(code);
    EXPECT_EQ(Current(lager), id.stock1N4148A2);
    EXPECT_EQ(scan->ScanKisteID, id.boxA2);
    // The set is not part of the fixture and would carry the project over into later tests.
    ProjKisteList().remove(id.projNetzteil);
}

TEST_F(ScanControlTest, PartLabelFillsANewCostPosition)
{
    const TWorkshopKosten k = AddWorkshopKosten(w.DB(), ProjectTwin());
    TProjPage* page = ShowTwinPage(m, ProjectTwin());
    // The costs are opened step by step: the owner, its cost sheet, the record k1 and then the
    // positions sheet with p1. Pending events are processed after the sheet changes, so the lists
    // are open before they are searched.
    page->Goto(k.owner);
    page->pgSub->setCurrentWidget(page->Kosten->kostTab);
    QApplication::processEvents();
    ASSERT_TRUE(page->Kosten->List->q->Locate("ID", k.k1));
    page->Kosten->pgKost->setCurrentWidget(page->Kosten->posTab);
    QApplication::processEvents();
    TDataSet* pos = page->Kosten->List->qPos.get();
    ASSERT_TRUE(pos->Locate("ID", k.p1));
    // Not inserting: the scan leaves the position alone.
    Scan(QStringLiteral("[)>") + QChar(0x1E) + QStringLiteral("06") + QChar(0x1D) + QStringLiteral("I") +
         QString::number(id.varBC547B) + QChar(0x1E) + QChar(0x04));
    // Neither changed nor in edit mode: a scan on an existing position must not even begin an edit
    // that someone could post by accident.
    EXPECT_FALSE(pos->IsEditing());
    EXPECT_NE(pos->FieldByName("BauteilVariante_ID")->AsLargeInt(), id.varBC547B);
    page->Kosten->spPosNew->click();
    ASSERT_EQ(pos->State(), TDataSetState::dsInsert);
    Scan(QStringLiteral("[)>") + QChar(0x1E) + QStringLiteral("06") + QChar(0x1D) + QStringLiteral("I") +
         QString::number(id.varBC547B) + QChar(0x1E) + QChar(0x04));
    // The scan fills in the part and the variant but does not post, so the user can complete the
    // new position.
    ASSERT_EQ(pos->State(), TDataSetState::dsInsert);
    EXPECT_EQ(pos->FieldByName("Bauteil_ID")->AsLargeInt(), id.partBC547);
    EXPECT_EQ(pos->FieldByName("BauteilVariante_ID")->AsLargeInt(), id.varBC547B);
    EXPECT_EQ(scan->frmScanList->Color(), clMoneyGreen);
}

// The analysis window's 1D test code on the label printer, read back from the PDF.
TEST_F(ScanPageTest, AnalysisWindowPrintsTheOneDimensionalTestCode)
{
    TestTempDir dir;
    TfrmScaner dlg(m);
    // The sheet in front decides which test code the print button prints.
    dlg.pgMain->setCurrentWidget(dlg.tab1D);
    ASSERT_TRUE(dlg.spPrint->isEnabled());
    struct Case {
        double widthMm;
        // The width of a narrow bar in printer dots. 0.5 mm at 300 dpi is 5.9 dots, rounded to 6.
        int module;
    } cases[] = {
        {62, 6},  // 0.5 mm at 300 dpi
        {20, 2},  // narrowed until it fits the tape
        {5, 1},   // never below one dot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widthMm);
        const QString pdf = dir.File(QStringLiteral("itf%1.pdf").arg(c.widthMm));
        UsePdfPrinter(pdf, 300, QSizeF(c.widthMm, 30));
        TTestResponder r;
        // Each round needs its own answer to the print dialog, set up before the click that opens
        // it.
        r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
        dlg.spPrint->click();
        const TLabelJobInfo& job = LastLabelJob();
        ASSERT_TRUE(job.printed);
        EXPECT_EQ(job.module, c.module);
        // 8 mm at 300 dpi are 94.5 dots, cut to 94. The length does not depend on the width of the
        // tape.
        EXPECT_EQ(job.lengthDots, 94);  // 8 mm of bars, no margins
        EXPECT_TRUE(LastLog().contains(QStringLiteral(" Printer: "))) << LastLog().toStdString();
        EXPECT_TRUE(LastLog().contains(QStringLiteral("  DPI X 300  Y 300  PaperLen "))) << LastLog().toStdString();
        // On the 5 mm tape the code is held at one dot a module, and reading it back is not asked
        // for.
        if (c.module > 1) {
            // The code has to stay within the tape: 62 mm are 732 dots and 20 mm are 236.
            EXPECT_LT(job.side, int(c.widthMm * 300 / 25.4));
            const QStringList pages = RasterPdf(pdf, 300);
            ASSERT_EQ(pages.size(), 1);
            // The digits 12345678 weigh 3 x (8 + 6 + 4 + 2) + 7 + 5 + 3 + 1 = 76, which gives the
            // check digit 4. Interleaved 2 of 5 codes digits in pairs, so the nine digits get a 0
            // in front.
            EXPECT_EQ(ReadBarcodes(pages[0]), QStringList{QStringLiteral("I2/5:0123456784")});  // check digit, made even
        }
    }
    // A cancelled dialog prints nothing.
    const QString pdf = dir.File(QStringLiteral("cancel.pdf"));
    UsePdfPrinter(pdf, 300, QSizeF(62, 30));
    TTestResponder r;
    r.ExpectModal(QStringLiteral("PrintDlg"), mrCancel);
    dlg.spPrint->click();
    // The job before this one was printed, so the flag must have been reset by the cancelled one.
    EXPECT_FALSE(LastLabelJob().printed);
    EXPECT_FALSE(QFile::exists(pdf));
}

// For looking at the scan list after a Digi-Key label on the parts page:
// VANTO_LOOK_SECONDS=30 DISPLAY=:n QT_QPA_PLATFORM=xcb build/tests/test_print
// --gtest_also_run_disabled_tests --gtest_filter='ScanPageTest.DISABLED_Look*'
TEST_F(ScanPageTest, DISABLED_LookScanListAfterADigiKeyLabel)
{
    m->pgMain->setCurrentWidget(m->Parts->tabBauteil);
    ScanLabel("digikey");
    // Waits on a condition that never holds, so the window stays open for the given time. Without
    // the variable the time is 0.
    WaitUntil([] { return false; }, qEnvironmentVariableIntValue("VANTO_LOOK_SECONDS") * 1000);
}

}  // namespace

namespace {
// For looking at the scanner analysis window with a recorded 2D code:
// VANTO_LOOK_SECONDS=30 DISPLAY=:n QT_QPA_PLATFORM=xcb build/tests/test_print
// --gtest_also_run_disabled_tests --gtest_filter='ScanLook.*'
TEST(ScanLook, DISABLED_AnalysisWindowWithARecordedCode)
{
    TWorkshop w;  // its label side draws the test codes
    TfrmScaner dlg(w.Main());
    dlg.show();
    for (QChar c : QString::fromUtf8(ScanerTestCode2DSonder())) {
        const ushort u = c.unicode();
        // The control characters are sent as Ctrl with their keys: GS as ], RS as 6 and EOT as D.
        // All others go without a key code and count by their text.
        const int key = u == 0x1D ? Qt::Key_BracketRight : u == 0x1E ? Qt::Key_6 : u == 0x04 ? Qt::Key_D : 0;
        const Qt::KeyboardModifiers mods = key ? Qt::ControlModifier : Qt::NoModifier;
        QKeyEvent e(QEvent::KeyPress, key, mods, QString(c));
        QApplication::sendEvent(dlg.memVanto, &e);
    }
    dlg.ShowData();
    WaitUntil([] { return false; }, qEnvironmentVariableIntValue("VANTO_LOOK_SECONDS") * 1000);
}
}  // namespace

namespace {
// The analysis window draws and prints its test codes with the label side the
// main window offers; once that is gone, the window's print button is off and
// the codes it cannot draw are an error in the log, never a silent white.
TEST(ScanPrintService, TheAnalysisWindowFollowsTheLabelSideOfTheMainWindow)
{
    {
        // The block ends the workshop's life before the second half, which needs a time when no
        // main window is there.
        TWorkshop w;
        TfrmMain* m = w.Main();
        EXPECT_EQ(PageServices().ScanPrint.Owner, m);
        auto* analyse = m->findChild<QAction*>(QStringLiteral("mnScanerAnalyse"));
        ASSERT_TRUE(analyse);
        TTestResponder r;
        bool printable = false;
        // The button's state is noted while the modal window is open, as the window cannot be
        // asked after it has closed.
        r.ExpectModal(QStringLiteral("frmScaner"), mrCancel,
                      [&](QWidget* dlg) { printable = static_cast<TfrmScaner*>(dlg)->spPrint->isEnabled(); });
        analyse->trigger();
        EXPECT_TRUE(printable);
        w.CloseMain();
        // The services are function objects; being empty is how the absence of a label side shows
        // to whoever wants to use them.
        EXPECT_FALSE(PageServices().ScanPrint.BuildDatamatrix) << "the closed window offers nothing";
        EXPECT_FALSE(PageServices().ScanPrint.Print2DCode);
    }
    // Starts the second half with an empty list, because it is compared as a whole with what was
    // reported.
    Navigator().ClearErrors();
    const auto hook = Navigator().OnError;
    QStringList reported;
    // The function refers to the local list, so the former hook has to be put back before that
    // list goes out of scope.
    Navigator().OnError = [&reported](const QString& text) { reported << text; };
    {
        // Made without a main window. The window must still open and has to live without the
        // services.
        TfrmScaner dlg(nullptr);
        EXPECT_FALSE(dlg.spPrint->isEnabled());
        dlg.show();  // draws its codes
        dlg.hide();
    }
    Navigator().OnError = hook;
    // Checked before the first entry is read, which would not exist in an empty list.
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_TRUE(reported[0].contains(QStringLiteral("ScanPrint.BuildDatamatrix"))) << reported[0].toStdString();
    // The hook and the navigator's own list must agree, so an error is neither reported without
    // being kept nor kept without being reported.
    EXPECT_EQ(Navigator().Errors(), reported);
    Navigator().ClearErrors();  // the errors were wanted: later tests start without them
}
}  // namespace
