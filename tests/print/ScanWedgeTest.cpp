// Scans as a real keyboard-wedge scanner types them into the running main
// window: every vendor label of the fixture with and without the scanner's
// suffix (Enter, keypad Enter, CR LF, Tab, a configured text), its control
// characters as the Ctrl keys the platforms deliver (with and without their
// character), Ctrl+A typed by a user at human speed, the numbers of the label
// form's printed codes read back by zbar and libdmtx and typed again, and the
// plain message of a code that matches nothing.
#include "app/fMain.h"
#include "common/uErrMessages_LogSink.h"
#include "orders/OrdersPage.h"
#include "parts/PartsPage.h"
#include "parts/PartsTools.h"
#include "parts/fAuswahl.h"
#include "parts/SearchPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/core/IniFile.h"
#include "print/codes/Barcode.h"
#include "print/labels/fDruckEtikett.h"
#include "print/scan/ScanPage.h"
#include "print/scan/fScanList.h"
#include "stock/StockPage.h"
#include "LabelTestUtil.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"
#include "support/WorkshopScan.h"
#include "stock/PartStockPage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// How a platform delivers the Ctrl keys of GS, RS and EOT (and the start Ctrl+A).
enum class TWedgeCtrl {
    AsQtTestTypes,     // the key's own character ("]", "6", "d")
    WithControlChar,   // X11: the control character itself
    WithoutText,       // no text at all
};

const char* WedgeCtrlName(TWedgeCtrl how)
{
    switch (how) {
    case TWedgeCtrl::AsQtTestTypes: return "Ctrl keys as typed";
    case TWedgeCtrl::WithControlChar: return "Ctrl keys with their control character";
    case TWedgeCtrl::WithoutText: return "Ctrl keys without text";
    }
    return "";
}

void WedgeCtrlKey(QWidget* to, Qt::Key key, Qt::KeyboardModifiers mods, QChar control, TWedgeCtrl how)
{
    switch (how) {
    case TWedgeCtrl::AsQtTestTypes: QTest::keyClick(to, key, mods); break;
    case TWedgeCtrl::WithControlChar: QTest::sendKeyEvent(QTest::Click, to, key, QString(control), mods); break;
    case TWedgeCtrl::WithoutText: QTest::sendKeyEvent(QTest::Click, to, key, QString(), mods); break;
    }
}

// Ctrl+A, then the payload: its text by keyClicks, GS, RS and EOT as Ctrl+], Ctrl+Shift+6 and Ctrl+D.
void WedgeType(QWidget* to, const QString& payload, TWedgeCtrl how)
{
    WedgeCtrlKey(to, Qt::Key_A, Qt::ControlModifier, QChar(1), how);
    QString run;
    auto flush = [&] {
        if (!run.isEmpty()) QTest::keyClicks(to, run);
        run.clear();
    };
    for (QChar c : payload) {
        switch (c.unicode()) {
        case 0x1D: flush(); WedgeCtrlKey(to, Qt::Key_BracketRight, Qt::ControlModifier, c, how); break;
        case 0x1E: flush(); WedgeCtrlKey(to, Qt::Key_6, Qt::ControlModifier | Qt::ShiftModifier, c, how); break;
        case 0x04: flush(); WedgeCtrlKey(to, Qt::Key_D, Qt::ControlModifier, c, how); break;
        default: run += c;
        }
    }
    flush();
}

// The suffixes scanners are set to send after a code.
struct TWedgeSuffix {
    const char* name;
    std::function<void(QWidget*)> type;
};
const QList<TWedgeSuffix>& WedgeSuffixes()
{
    static const QList<TWedgeSuffix> all{
        {"no suffix", [](QWidget*) {}},
        {"Enter", [](QWidget* to) { QTest::keyClick(to, Qt::Key_Return); }},
        {"keypad Enter", [](QWidget* to) { QTest::keyClick(to, Qt::Key_Enter, Qt::KeypadModifier); }},
        {"CR LF",
         [](QWidget* to) {
             QTest::keyClick(to, Qt::Key_Return);
             QTest::keyClick(to, Qt::Key_J, Qt::ControlModifier);
         }},
        {"Tab", [](QWidget* to) { QTest::keyClick(to, Qt::Key_Tab); }},
    };
    return all;
}

class ScanWedgeTest : public ::testing::Test {
protected:
    TWorkshop w;
    TfrmMain* m = nullptr;
    TScanPage* scan = nullptr;
    TWorkshopScan s;
    const TWorkshopIds& id = w.Ids();

    void SetUp() override
    {
        s = AddWorkshopScan(w.DB(), w.Ids());
        BeforeMain();
        m = w.Main();
        scan = ScanPageOf(m);
        ASSERT_TRUE(scan);
    }
    virtual void BeforeMain() {}

    // The parts page's quick search, focused, as the control a wedge types into.
    QLineEdit* PartsEdit()
    {
        m->pgMain->setCurrentWidget(m->Parts->tabBauteil);
        QLineEdit* ed = m->Parts->edSchnellsuche;
        QApplication::setActiveWindow(m);
        m->activateWindow();
        ed->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), ed);
        return ed;
    }
    // The search timer's scanner request, served now.
    void Serve()
    {
        TSearchPage* search = m->Parts->Search;
        ASSERT_TRUE(search->Timer()->isActive());
        search->Timer()->stop();
        search->tmrSucheOnTimer();
        EXPECT_TRUE(m->ScanBuffer.isEmpty());
    }
    qint64 Current(TDataSet* ds) { return ds->Active() && !ds->IsEmpty() ? ds->FieldByName("ID")->AsLargeInt() : 0; }
    QStringList Captions()
    {
        QStringList out;
        if (!scan->frmScanList) return out;
        for (QWidget* row : scan->frmScanList->Rows)
            out << row->findChild<QLabel*>()->text() + QStringLiteral(" = ") + row->findChild<QLineEdit*>()->text();
        return out;
    }
    QStringList LogLines()
    {
        m->LogSink->Flush();
        TLogListModel* model = m->LogSink->Model();
        QStringList out;
        for (int i = 0; i < model->Count(); ++i) out << model->Line(i);
        return out;
    }
    double Menge(qint64 row) { return w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {row}).toDouble(); }

    // What a scan did on the parts page.
    struct TOutcome {
        QStringList captions;
        qint64 variant = 0;
        TColor color = 0;
        bool operator==(const TOutcome& o) const
        {
            return captions == o.captions && variant == o.variant && color == o.color;
        }
    };
    TOutcome Outcome()
    {
        return {Captions(), Current(m->Parts->qBVari.get()),
                scan->frmScanList ? scan->frmScanList->Color() : TColor(0)};
    }
};

TEST_F(ScanWedgeTest, EveryVendorLabelMeansTheSameWithEverySuffixAndCtrlKeyDelivery)
{
    struct Label {
        const char* name;
        qint64 variant;  // 0: the workshop has no such part
    } labels[] = {{"digikey", s.varKlemme}, {"mouser", s.varMC34063}, {"lcsc", s.varTPS2117}, {"tme", 0}};
    for (const Label& l : labels) {
        const QString payload = QString::fromLatin1(VendorLabel(QLatin1String(l.name)));
        ASSERT_FALSE(payload.isEmpty()) << l.name;
        std::optional<TOutcome> reference;
        for (TWedgeCtrl how : {TWedgeCtrl::AsQtTestTypes, TWedgeCtrl::WithControlChar, TWedgeCtrl::WithoutText}) {
            for (const TWedgeSuffix& suffix : WedgeSuffixes()) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                 .arg(QLatin1String(l.name), QLatin1String(WedgeCtrlName(how)), QLatin1String(suffix.name))
                                 .toStdString());
                m->Parts->GotoBauteil(id.partBC547, id.varBC547B);
                QLineEdit* ed = PartsEdit();
                const QString before = ed->text();
                WedgeType(ed, payload, how);
                suffix.type(ed);
                Serve();
                const TOutcome got = Outcome();
                EXPECT_EQ(got.variant, l.variant ? l.variant : id.varBC547B);
                EXPECT_EQ(got.color, l.variant ? clMoneyGreen : clScanNotFound);
                EXPECT_FALSE(got.captions.isEmpty());
                if (!reference) reference = got;
                EXPECT_EQ(got.captions, reference->captions);
                EXPECT_EQ(ed->text(), before);  // the scan typed nothing into the field
                EXPECT_EQ(m->ShortCuts[6].State, 0);  // the RS key saved no bookmark
            }
        }
    }
}

TEST_F(ScanWedgeTest, ControlCodeAndOrderLabelWithEverySuffix)
{
    // The code of the control-code label "Bauteil Lagerbuchung Menge -1".
    double expected = Menge(id.stockBC547A1);
    for (const TWedgeSuffix& suffix : WedgeSuffixes()) {
        SCOPED_TRACE(suffix.name);
        m->Parts->GotoBauteil(id.partBC547, id.varBC547B);
        ASSERT_EQ(m->Parts->pgBauteil->currentWidget(), m->Parts->tabBGehause);
        QLineEdit* ed = PartsEdit();
        const qsizetype logBefore = LogLines().size();
        WedgeType(ed, QStringLiteral("Vanto:F2>-1"), TWedgeCtrl::AsQtTestTypes);
        suffix.type(ed);
        Serve();
        expected -= 1;
        EXPECT_DOUBLE_EQ(Menge(id.stockBC547A1), expected);
        const QStringList lines = LogLines().mid(logBefore);
        EXPECT_TRUE(lines.filter(QStringLiteral("Vanto 2D Control: Vanto:F2>-1")).size() == 1) << lines.join('\n').toStdString();
    }
    // The Mouser label on the orders page, typed into its quick search.
    TOrdersPage* o = m->Orders;
    for (const TWedgeSuffix& suffix : WedgeSuffixes()) {
        SCOPED_TRACE(suffix.name);
        m->pgMain->setCurrentWidget(o->tabBestell);
        ASSERT_TRUE(o->qBestell->Locate("ID", id.order1N4148));
        o->edSchnellsucheBest->setFocus();
        WedgeType(o->edSchnellsucheBest, QString::fromLatin1(VendorLabel(QStringLiteral("mouser"))), TWedgeCtrl::WithControlChar);
        suffix.type(o->edSchnellsucheBest);
        Serve();
        EXPECT_EQ(Current(o->qBestell.get()), s.orderMouser);
        EXPECT_EQ(scan->frmScanList->Color(), clMoneyGreen);
    }
}

// The scanner set to end its codes with a text of its own, named in the ini.
class ScanWedgeSuffixTest : public ScanWedgeTest {
protected:
    void BeforeMain() override
    {
        TIniFile ini(w.IniFile());
        ini.WriteString(QStringLiteral("Programm"), QStringLiteral("ScannerSuffix"), QStringLiteral("#END"));
        ini.UpdateFile();
    }
};

TEST_F(ScanWedgeSuffixTest, TheConfiguredSuffixIsNoPartOfTheCode)
{
    EXPECT_EQ(TScanPage::ScanSuffix(), QStringLiteral("#END"));
    for (const char* name : {"lcsc", "digikey"}) {
        SCOPED_TRACE(name);
        m->Parts->GotoBauteil(id.partBC547, id.varBC547B);
        QLineEdit* ed = PartsEdit();
        WedgeType(ed, QString::fromLatin1(VendorLabel(QLatin1String(name))) + QStringLiteral("#END"), TWedgeCtrl::AsQtTestTypes);
        QTest::keyClick(ed, Qt::Key_Return);
        Serve();
        EXPECT_EQ(Current(m->Parts->qBVari.get()), QLatin1String(name) == QLatin1String("lcsc") ? s.varTPS2117 : s.varKlemme);
    }
    // A 1D code with the suffix: the search text is the code alone.
    m->Parts->GotoBauteil(id.partBC547, id.varBC547B);
    QLineEdit* ed = PartsEdit();
    WedgeType(ed, QStringLiteral("C312270#END"), TWedgeCtrl::AsQtTestTypes);
    Serve();
    EXPECT_EQ(Current(m->Parts->qBVari.get()), s.varTPS2117);
    EXPECT_EQ(scan->frmScanList->ScanValues.value(0), QStringLiteral("C312270"));
}

TEST_F(ScanWedgeTest, CtrlAAtHumanSpeedSelectsTheFieldAndTypingReplacesIt)
{
    QLineEdit* ed = PartsEdit();
    ed->setText(QStringLiteral("alt"));
    ed->setCursorPosition(3);
    const int logBefore = int(LogLines().size());
    QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(ed, QStringLiteral("neu"), Qt::NoModifier, 120);  // a user's pace
    EXPECT_EQ(ed->text(), QStringLiteral("neu"));
    EXPECT_TRUE(m->ScanBuffer.isEmpty());
    // Nothing is parsed later either: no scan list, no scan line in the log.
    WaitUntil([] { return false; }, 1000);
    EXPECT_TRUE(!scan->frmScanList || !scan->frmScanList->isVisible());
    for (const QString& line : LogLines().mid(logBefore)) EXPECT_FALSE(line.contains(QStringLiteral("Scan"))) << line.toStdString();

    // Ctrl+A alone selects; Backspace then empties the field.
    ed->setText(QStringLiteral("alt"));
    QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(ed->selectedText(), QStringLiteral("alt"));
    QTest::keyClick(ed, Qt::Key_Backspace);
    EXPECT_EQ(ed->text(), QString());

    // A busy window: the next key arrives late without the timer having run.
    ed->setText(QStringLiteral("alt"));
    QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
    QThread::msleep(TfrmMain::ScanBurstMs + 40);
    QTest::keyClicks(ed, QStringLiteral("x"));
    EXPECT_EQ(ed->text(), QStringLiteral("x"));
    EXPECT_TRUE(m->ScanBuffer.isEmpty());
}

TEST_F(ScanWedgeTest, CtrlAInABurstIsAScanAndTheFieldKeepsItsText)
{
    m->Parts->GotoBauteil(id.partBC547, id.varBC547B);
    QLineEdit* ed = PartsEdit();
    const QString before = ed->text();
    WedgeType(ed, QString::fromLatin1(VendorLabel(QStringLiteral("lcsc"))), TWedgeCtrl::AsQtTestTypes);
    QTest::keyClick(ed, Qt::Key_Return);
    // The program's own timers carry it through.
    ASSERT_TRUE(WaitUntil([&] { return Current(m->Parts->qBVari.get()) == s.varTPS2117; }, 5000));
    EXPECT_EQ(ed->text(), before);
    EXPECT_TRUE(scan->frmScanList->isVisible());
    EXPECT_EQ(scan->frmScanList->Color(), clMoneyGreen);
}

TEST_F(ScanWedgeTest, ACodeThatMatchesNothingIsNamedInPlainWords)
{
    struct Case {
        const char* read;
        const char* shown;
    } cases[] = {
        {"P4711 1PXY-9 Q10", "P4711 1PXY-9 Q10"},  // identifiers separated by blanks, no envelope
        {"unbekannt\r", "unbekannt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        m->Parts->GotoBauteil(id.partBC547, id.varBC547B);
        QLineEdit* ed = PartsEdit();
        WedgeType(ed, QString::fromLatin1(c.read).remove(QLatin1Char('\r')), TWedgeCtrl::AsQtTestTypes);
        if (QByteArray(c.read).endsWith('\r')) QTest::keyClick(ed, Qt::Key_Return);
        Serve();
        EXPECT_EQ(Current(m->Parts->qBVari.get()), id.varBC547B);
        ASSERT_TRUE(scan->frmScanList);
        EXPECT_EQ(scan->frmScanList->Color(), clScanNotFound);
        ASSERT_TRUE(scan->frmScanList->lbNote->isVisible());
        const QString note = scan->frmScanList->lbNote->text();
        EXPECT_TRUE(note.startsWith(QStringLiteral("Kein Datensatz gefunden"))) << note.toStdString();
        EXPECT_TRUE(note.contains(QStringLiteral("\u201E%1\u201C").arg(QLatin1String(c.shown)))) << note.toStdString();
        EXPECT_TRUE(LogLines().last().contains(note)) << LogLines().last().toStdString();  // the status bar shows the last line
        // VANTO_LABEL_LOOK=folder keeps pictures of the list and the window to look at.
        if (const QString look = qEnvironmentVariable("VANTO_LABEL_LOOK"); !look.isEmpty()) {
            QDir().mkpath(look);
            QCoreApplication::processEvents();
            scan->frmScanList->grab().save(look + QStringLiteral("/scanlist-note.png"));
            m->grab().save(look + QStringLiteral("/main-note.png"));
            ed = PartsEdit();
        }
        // The next scan that finds its record takes the note away.
        WedgeType(ed, QString::fromLatin1(VendorLabel(QStringLiteral("lcsc"))), TWedgeCtrl::AsQtTestTypes);
        Serve();
        EXPECT_FALSE(scan->frmScanList->lbNote->isVisible());
    }
}

// The export menu's bulk commands give every variant and compartment without
// a number one; each number, typed as a wedge types it, lands on its record,
// and no two variants end up sharing one.
TEST_F(ScanWedgeTest, EveryNumberTheBulkCommandsGenerateLandsOnItsRecord)
{
    QMenu* pop = m->findChild<QMenu*>(QStringLiteral("popBExp"));
    ASSERT_TRUE(pop);
    auto item = [pop](const char* name) { return pop->findChild<QAction*>(QLatin1String(name)); };
    auto run = [&](const char* name, const std::function<void(TTestResponder&)>& answer) {
        m->pgMain->setCurrentWidget(m->Parts->tabBauteil);
        QAction* a = item(name);
        ASSERT_TRUE(a);
        QTest::mouseClick(m->Parts->spBExp, Qt::LeftButton);
        ASSERT_TRUE(pop->isVisible());
        ASSERT_TRUE(a->isEnabled()) << name;
        TTestResponder r;
        answer(r);
        a->trigger();
        pop->hide();
        r.Verify();
    };
    struct Row {
        const char* item;
        const char* table;
        QWidget* tab;
        TDataSet* shown;
    } rows[] = {{"mnBBarcodeErzeuge", "bauteilvariante", m->Parts->tabBGehause, m->Parts->qBVari.get()},
                {"mnBKBarcodeErzeuge", "bauteilkiste", m->Parts->tabBKiste, m->Lager->qBKiste.get()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        const QString table = QLatin1String(row.table);
        QList<qint64> missing;
        for (const QVariantList& r :
             w.Rows(QStringLiteral("SELECT ID FROM %1 WHERE Barcode IS NULL OR Barcode='' ORDER BY ID").arg(table)))
            missing << r.value(0).toLongLong();
        ASSERT_FALSE(missing.isEmpty());
        run(row.item, [&](TTestResponder& r) { r.ExpectMessage(item(row.item)->text(), mrYes); });
        QSet<QString> codes;
        for (qint64 record : missing) {
            const QString code = w.Value(QStringLiteral("SELECT Barcode FROM %1 WHERE ID=?").arg(table), {record}).toString();
            SCOPED_TRACE(code.toStdString());
            ASSERT_FALSE(code.isEmpty()) << record;
            codes << code;
            m->Parts->GotoBauteil(id.partBC547, id.varBC547B);
            QLineEdit* ed = PartsEdit();
            WedgeType(ed, code, TWedgeCtrl::WithControlChar);
            QTest::keyClick(ed, Qt::Key_Return);
            Serve();
            EXPECT_EQ(scan->frmScanList->Color(), clMoneyGreen);
            EXPECT_EQ(m->Parts->pgBauteil->currentWidget(), row.tab);
            EXPECT_EQ(Current(row.shown), record);
        }
        EXPECT_EQ(codes.size(), missing.size());
        // A second run finds nothing left to number and asks nothing.
        run(row.item, [](TTestResponder&) {});
    }
    run("mnBBarcodeTest", [](TTestResponder& r) { r.ExpectMessage(QStringLiteral("Es gibt keine doppelten Barcodes."), mrOK); });
}

// The selection dialog keeps the window's rule: a user's Ctrl+A selects the
// focused edit and typing replaces it, a burst is a scan and types nothing.
TEST_F(ScanWedgeTest, SelectionDialogSelectsAllAtHumanSpeedAndTakesABurstAsAScan)
{
    m->Parts->GotoBauteil(id.part1N4148, id.var1N4148DO35);
    QAction* move = m->Parts->Tools->mnBauteilMove;
    ASSERT_TRUE(move);
    m->Parts->Tools->popPosMovePopup();
    ASSERT_TRUE(move->isEnabled());
    bool ran = false;
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* wdg) {
        auto* dlg = static_cast<TfrmAuswahl*>(wdg);
        QLineEdit* ed = dlg->edSuch;
        QApplication::setActiveWindow(dlg);
        ed->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), ed);
        ed->setText(QStringLiteral("alt"));
        ed->setCursorPosition(3);
        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ed, QStringLiteral("neu"), Qt::NoModifier, 120);  // a user's pace
        EXPECT_EQ(ed->text(), QStringLiteral("neu"));
        EXPECT_TRUE(m->ScanBuffer.isEmpty());
        // Ctrl+A alone, then the timer: selected.
        ed->setText(QStringLiteral("alt"));
        QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        WaitUntil([] { return false; }, 200);
        EXPECT_EQ(ed->selectedText(), QStringLiteral("alt"));
        // A burst: the scanner's code, nothing typed.
        ed->setText(QStringLiteral("1N"));
        WedgeType(ed, QStringLiteral("400638133393"), TWedgeCtrl::AsQtTestTypes);
        EXPECT_EQ(ed->text(), QStringLiteral("1N"));
        EXPECT_EQ(m->ScanBuffer, QString(QChar(1)) + QStringLiteral("400638133393"));
        m->Parts->Search->Timer()->stop();
        m->ScanBuffer.clear();
        ran = true;
        dlg->SetModalResult(mrCancel);
    });
    move->trigger();
    EXPECT_TRUE(ran);
}

// The label form of the boxes page prints the compartments' numbers as every
// code kind it offers; zbar and libdmtx read the sheet, and each text read,
// typed as a wedge types it, lands on its own compartment.
class ScanPrintedLabelTest : public ScanWedgeTest {
protected:
    void BeforeMain() override
    {
        TZConnection& db = w.DB();
        // Storage places, so the form offers the box; numbers in the default format "######KKKKKK".
        int n = 1;
        for (const QVariantList& r : w.Rows("SELECT ID FROM bauteilkiste WHERE Kiste_ID=? ORDER BY ID", {id.boxA1})) {
            db.ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET LagerNr=? WHERE ID=?"), {QString::number(n++), r.value(0)});
            compartments << r.value(0).toLongLong();
        }
        ParBarcodeFormat.clear();
        FillMissingCompartmentBarcodes(TBarcodeContext{&db}, false);
    }
    QList<qint64> compartments;
};

TEST_F(ScanPrintedLabelTest, EveryCodeKindOfTheLabelFormReadsBackToItsCompartment)
{
    ASSERT_GE(compartments.size(), 2);
    for (qint64 k : compartments) {
        const QString code = w.Value("SELECT Barcode FROM bauteilkiste WHERE ID=?", {k}).toString();
        ASSERT_EQ(code.size(), 12) << code.toStdString();  // six digits of the variant, six of the compartment
    }
    m->pgMain->setCurrentWidget(m->Stock->tabKiste);
    QTest::mouseClick(m->Stock->spKEtikett, Qt::LeftButton);
    TfrmDruckEtikett* form = frmDruckEtikett;
    ASSERT_TRUE(form && form->isVisible());
    const int box = form->cboKiste->findData(id.boxA1);
    ASSERT_GE(box, 0);
    form->cboKiste->setCurrentIndex(box);
    QList<QPair<QString, QStringList>> reads;
    QRadioButton* standard = form->rgrpAuswahl->Button(1);
    QTest::mouseClick(standard, Qt::LeftButton, {}, QPoint(6, standard->height() / 2));
    form->edVersAnz->setText(QStringLiteral("1"));

    struct Kind {
        int index;
        const char* reader;  // zbarimg's type name, or "dmtx"
    } kinds[] = {{1, "I2/5"}, {2, "CODE-128"}, {3, "EAN-13"}, {4, "CODE-39"}, {5, "dmtx"}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(form->cboBarcode->itemText(kind.index).toStdString());
        form->cboBarcode->setCurrentIndex(kind.index);
        form->edVersAnz->setText(QStringLiteral("1"));
        const QString pdf = w.Dir() + QStringLiteral("/labels%1.pdf").arg(kind.index);
        UsePdfPrinter(pdf, 300, QSizeF(210, 297), QMarginsF(5, 5, 5, 5));
        {
            TTestResponder r;
            r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
            ASSERT_TRUE(form->btnPrint->isEnabled());
            QTest::mouseClick(form->btnPrint, Qt::LeftButton);
        }
        ASSERT_TRUE(form->LastRun.printed);
        const QString page = RasterPdf(pdf, 300).value(0);
        QStringList read;
        if (QLatin1String(kind.reader) == QLatin1String("dmtx")) {
            for (const QByteArray& b : ReadDataMatrix(page, int(compartments.size()))) read << QString::fromUtf8(b);
        } else {
            for (const QString& line : ReadBarcodes(page)) {
                EXPECT_TRUE(line.startsWith(QLatin1String(kind.reader) + QLatin1Char(':'))) << line.toStdString();
                read << line.section(QLatin1Char(':'), 1);
            }
        }
        ASSERT_EQ(read.size(), compartments.size());
        reads << qMakePair(form->cboBarcode->itemText(kind.index), read);
    }
    // Typed into the parts page as the scanner types them, with its Enter.
    form->close();
    const QSet<qint64> all(compartments.begin(), compartments.end());
    for (const auto& [kind, read] : reads) {
        SCOPED_TRACE(kind.toStdString());
        QSet<qint64> landed;
        for (const QString& text : read) {
            SCOPED_TRACE(text.toStdString());
            m->Parts->GotoBauteil(id.partBC547, id.varBC547B);
            QLineEdit* ed = PartsEdit();
            WedgeType(ed, text, TWedgeCtrl::WithControlChar);
            QTest::keyClick(ed, Qt::Key_Return);
            Serve();
            EXPECT_EQ(scan->frmScanList->Color(), clMoneyGreen);
            EXPECT_EQ(m->Parts->pgBauteil->currentWidget(), m->Parts->tabBKiste);
            landed << Current(m->Lager->qBKiste.get());
        }
        EXPECT_EQ(landed, all);
    }
}

}  // namespace
