// The serial terminal: conversion, send syntax and templates as units, and the
// real page of the main window talking to a device on a socat pty pair.
#include "app/fMain.h"
#include "extras/ExtrasPage.h"
#include "extras/fTermCustom.h"
#include "extras/fTermParam.h"
#include "extras/fTerminal.h"
#include "extras/uTerminal.h"
#include "platform/core/Exceptions.h"
#include "support/PtyPair.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// Gives one string per text block. A line still open at the end counts too, so an emptied view
// yields a list with one empty string, not an empty list.
QStringList Lines(const QPlainTextEdit* view)
{
    QStringList out;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) out << b.text();
    return out;
}

// Takes ints so that values such as 0xFF need no cast at the call. Appending byte by byte also
// keeps zero bytes, at which a plain string literal would end.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values) b += char(v);
    return b;
}

// Every row hands TermConvert new bytes plus the line left open before, and expects the lines to
// show. In the ANSI rows an LF right after a CR or another LF opens the next line instead of
// ending one, so a CR LF pair gives one line break, not two.
TEST(TermConvert, Modes)
{
    TTermTemplate dez{QStringLiteral("DEZ"), TermNewTemplate(QStringLiteral("DEZ"))};
    struct Case {
        const char* name;
        QByteArray data;
        TTermMode mode;
        // Set in one row only. Custom mode with a null template passes the data through as one raw
        // line and leaves the pending text as a line of its own.
        const TTermTemplate* tpl;
        // Text of the line that the previous hand-over left unfinished. New bytes are appended to
        // it: "ab" pending and "cd" received give "abcd".
        QString pending;
        QStringList want;
    } cases[] = {
        {"CR LF", "A\r\nB", TTermMode::Ansi, nullptr, {}, {"A[CR]", "[LF]B"}},
        {"LF LF", "A\n\nB", TTermMode::Ansi, nullptr, {}, {"A[LF]", "[LF]B"}},
        {"LF first of a hand-over ends its line", "\nB", TTermMode::Ansi, nullptr, {}, {"[LF]", "B"}},
        {"pending line goes on", "cd", TTermMode::Ansi, nullptr, "ab", {"abcd"}},
        {"blank, DEL, UTF-8", QByteArray("x \x7f\xc3\xa4", 5), TTermMode::Ansi, nullptr, {}, {"x [DEL]ä"}},
        {"custom", "A\rB", TTermMode::Custom, &dez, {}, {"065 013 ", "066 "}},
        {"custom without template", "A\rB", TTermMode::Custom, nullptr, "p", {"p", "A\rB"}},
    };
    for (const Case& c : cases) EXPECT_EQ(TermConvert(c.data, c.mode, c.tpl, c.pending), c.want) << c.name;

    QByteArray hex;
    // Built in a loop because the data starts with a zero byte.
    for (int i = 0; i < 20; ++i) hex += char(i);
    // Hex mode wraps after 16 bytes: 0 to 15 fill the first line and 16 to 19 open the second.
    // Each byte keeps its trailing blank, also at the end of a line.
    EXPECT_EQ(TermConvert(hex, TTermMode::Hex, nullptr, {}),
              (QStringList{"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ", "10 11 12 13 "}));
}

// A token is a lower-case "0x" with two hex digits, and what doesn't fit, such as "0x4" or "0X41",
// goes out as text. One blank between earlier input and a token is swallowed, so "A 0x41" gives
// "AA". CR and LF are appended last, in that order.
TEST(TermSendBytes, Syntax)
{
    struct Case {
        const char* text;
        bool cr, lf;
        QByteArray want;
    } cases[] = {
        {"0x41", false, false, "A"},
        {"0x4", false, false, "0x4"},
        {"x0x41", false, false, "xA"},
        {"A 0x41", false, false, "AA"},
        {"0X41", false, false, "0X41"},
        {"AB 0x41 0x42C", true, false, Bytes({0x41, 0x42, 0x41, 0x42, 0x43, 0x0D})},
        {" 0x41", false, false, " A"},           // a leading blank is sent
        {"0x41  0x42", false, false, "A B"},    // so is the second of two blanks
        {"0xff0x00", false, true, Bytes({0xFF, 0x00, 0x0A})},
        {"", true, true, "\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(TermSendBytes(QString::fromLatin1(c.text), c.cr, c.lf), c.want) << c.text;
    // Two characters follow the "0x" here but Z is no hex digit, which is an error and not plain
    // text. The message has to name the digits, so the exception is caught and inspected rather
    // than just expected.
    try {
        TermSendBytes(QStringLiteral("A0xZ1"), true, false);
        // Reached only when nothing was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("$Z1"))) << e.Message().toStdString();
    }
}

TEST(TermBreak, LastsAtLeastThirteenBitTimes)
{
    // The time is 13 bits in milliseconds, rounded up: 13000 / 9600 = 1.35 gives 2 and 13000 / 300
    // = 43.3 gives 44. Rate 0 must not divide and gives the minimum of 1.
    const std::pair<int, int> cases[] = {{115200, 1}, {9600, 2}, {1200, 11}, {300, 44}, {0, 1}};
    for (auto [baud, ms] : cases) EXPECT_EQ(TermBreakMs(baud), ms) << baud;
}

TEST(TermTemplates, StoredFormRoundTrips)
{
    for (const char* kind : {"ANSI", "HEX", "DEZ"}) {
        const std::vector<TTermEntry> t = TermNewTemplate(QLatin1String(kind));
        // Fatal on purpose, because the loop below indexes all 256 entries.
        ASSERT_EQ(t.size(), 256u);
        const std::vector<TTermEntry> back = TermTemplateFromText(TermTemplateToText(t));
        ASSERT_EQ(back.size(), 256u) << kind;
        for (size_t i = 0; i < 256; ++i) {
            EXPECT_EQ(back[i].Text, t[i].Text) << kind << " " << i;
            // A new template of any of the three kinds breaks the line after byte 13 (CR) alone,
            // and that flag has to survive the text form.
            EXPECT_EQ(back[i].Break, i == 13) << kind << " " << i;
        }
    }
    const std::vector<TTermEntry> hex = TermNewTemplate(QStringLiteral("HEX"));
    EXPECT_EQ(hex[65].Text, QStringLiteral("41 "));
    EXPECT_EQ(TermNewTemplate(QStringLiteral("DEZ"))[65].Text, QStringLiteral("065 "));
    // In the stored form the break flag precedes the text: entry 13 is "1" followed by "0D ".
    EXPECT_TRUE(TermTemplateToText(hex).contains(QStringLiteral("\"10D \"")));  // trailing blank: quoted
    std::vector<TTermEntry> odd = hex;
    // A comma and double quotes inside an entry must come back unchanged and must not split it in
    // two.
    odd[44].Text = QStringLiteral("a,\"b\"");
    EXPECT_EQ(TermTemplateFromText(TermTemplateToText(odd))[44].Text, QStringLiteral("a,\"b\""));
    // With 255 entries left the text is refused as a whole: the result is empty, not a shortened
    // or padded template.
    odd.pop_back();
    EXPECT_TRUE(TermTemplateFromText(TermTemplateToText(odd)).empty());
}

TEST(TermRing, OverrunIsCountedAndClearStartsOver)
{
    TTermRing ring(8);  // holds 7 unread bytes
    // Ten bytes into room for seven: "0" to "6" stay and the three newest are dropped and counted.
    // Unread data is not overwritten.
    ring.Write("0123456789", 10);
    EXPECT_EQ(ring.TakeOverrun(), 3u);
    uint64_t epoch = 0;
    EXPECT_EQ(ring.Read(5, epoch), QByteArray("01234"));
    // "56" is still unread and the write position is at the last cell, so "a" goes there and "b"
    // into the first one.
    ring.Write("ab", 2);
    EXPECT_EQ(ring.Read(100, epoch), QByteArray("56ab"));  // across the end of the buffer
    ring.Write("xyz", 3);
    // Discards the unread "xyz" and puts the write position back to 0.
    ring.Clear();
    EXPECT_EQ(ring.WritePos(), 0u);
    EXPECT_EQ(ring.Read(100, epoch), QByteArray());
    // The epoch handed out by Read is how a reader learns that a Clear came in between.
    EXPECT_NE(epoch, 0u);
    ring.Write("new", 3);
    EXPECT_EQ(ring.Read(100, epoch), QByteArray("new"));
}

// The page of the real main window, connected to a pty whose far end the test plays.
struct TerminalPage : ::testing::Test {
    // The order of these members matters: the window and page pointers are fetched from the
    // workshop, so it has to be built first. They are borrowed and not deleted here.
    TWorkshop w;
    TPtyPair pty;
    TfrmMain* m = w.Main();
    TTerminalPage* t = m->Extras->Terminal;

    // A fatal failure in here makes GoogleTest skip the test body, so the tests can rely on an
    // open connection. TearDown still runs.
    void SetUp() override
    {
        // The outer and the inner tab are both switched, so that the terminal page is the one in
        // front when its buttons are clicked.
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabExtras")));
        m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraTerminal")));
        // The settings are shared by the whole program. The port has to be in place before the
        // click, which connects with it.
        TermSettings().Port = pty.Program();
        QTest::mouseClick(t->spTermConnect, Qt::LeftButton);
        ASSERT_TRUE(t->spTermConnect->isChecked());
    }
    void TearDown() override
    {
        // The button toggles, so clicking it when already released would connect again.
        // Disconnecting here happens while the window and the pty pair still exist.
        if (t->spTermConnect->isChecked()) QTest::mouseClick(t->spTermConnect, Qt::LeftButton);
    }
    // Received bytes reach the view some time after they are written, so the comparison is
    // repeated until the entire view matches or the time is up. Extra or missing lines make it
    // fail, not just wrong ones.
    bool Shows(const QStringList& lines, int ms = 5000)
    {
        return WaitUntil([&] { return Lines(t->memTerm) == lines; }, ms);
    }
};

TEST_F(TerminalPage, ShowsReceivedBytesInTheChosenMode)
{
    EXPECT_TRUE(Lines(t->memTerm) == QStringList{QString()});  // the design text went at the first connect
    // The parameters are locked for as long as the port is open, while sending is enabled.
    EXPECT_FALSE(t->spTermParam->isEnabled());
    EXPECT_TRUE(t->btnTermSend->isEnabled());
    TPtyEnd dev(pty.Device());
    dev.Write("A\r\nB");
    EXPECT_TRUE(Shows({"A[CR]", "[LF]B"})) << Lines(t->memTerm).join('|').toStdString();
    // Counts the bytes A, CR, LF and B, not the characters of the markers shown for them.
    EXPECT_EQ(t->edRxCnt->text(), QStringLiteral("4"));

    QTest::mouseClick(t->spTermClear, Qt::LeftButton);
    // The mode is changed before the device writes, so all 20 bytes are converted as hex.
    QTest::mouseClick(t->rbTermHex, Qt::LeftButton);
    QByteArray hex;
    for (int i = 0; i < 20; ++i) hex += char(i);
    dev.Write(hex);
    EXPECT_TRUE(Shows({"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ", "10 11 12 13 "}));

    // Paused: counted, not shown, not kept.
    QTest::mouseClick(t->spTermPause, Qt::LeftButton);
    dev.Write("zz");
    // 4 + 20 + 2 = 26, so the clear above left the counter alone. Waiting for this number before
    // resuming proves that "zz" was taken while paused; otherwise it could arrive late and be
    // shown.
    EXPECT_TRUE(WaitUntil([&] { return t->edRxCnt->text() == QLatin1String("26"); }, 5000));
    QTest::mouseClick(t->spTermPause, Qt::LeftButton);
    dev.Write("\x01");
    // The line left open before the pause is continued: "01" joins "10 11 12 13 " instead of
    // starting a new line.
    EXPECT_TRUE(Shows({"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ", "10 11 12 13 01 "}));

    QTest::mouseDClick(t->edRxCnt, Qt::LeftButton);
    EXPECT_EQ(t->edRxCnt->text(), QStringLiteral("0"));
}

TEST_F(TerminalPage, SendsTextTokensAndFiles)
{
    TPtyEnd dev(pty.Device());
    t->edTermSend->setText(QStringLiteral("AB 0x41 0x42C"));
    // Six bytes result: A and B as text, 0x41 and 0x42 as tokens, then C and the CR.
    t->chkTermCR->setChecked(true);
    QTest::mouseClick(t->btnTermSend, Qt::LeftButton);
    EXPECT_EQ(dev.Read(6), Bytes({0x41, 0x42, 0x41, 0x42, 0x43, 0x0D}));
    EXPECT_EQ(t->edTxCnt->text(), QStringLiteral("6"));
    // Break, CR and LF: the text follows the break with CR LF.
    t->edTermSend->setText(QStringLiteral("x"));
    t->chkTermBreak->setChecked(true);
    t->chkTermLF->setChecked(true);
    QTest::mouseClick(t->btnTermSend, Qt::LeftButton);
    EXPECT_EQ(dev.Read(3), QByteArray("x\r\n"));
    // 6 + 3 = 9: the break itself does not count as a sent byte.
    EXPECT_EQ(t->edTxCnt->text(), QStringLiteral("9"));
    // An entry is three digits for break, CR and LF, then the text as typed. "010" is CR alone.
    // The newest entry comes first.
    EXPECT_EQ(TermSettings().SendList, (QStringList{"111x", "010AB 0x41 0x42C"}));
    // Sending an entry again moves it to the top with the current options.
    t->edTermSend->setText(QStringLiteral("AB 0x41 0x42C"));
    t->chkTermBreak->setChecked(false);
    QTest::mouseClick(t->btnTermSend, Qt::LeftButton);
    // Seven bytes this time, with CR and LF, which brings the counter from 9 to 16.
    EXPECT_EQ(dev.Read(7), QByteArray("ABABC\r\n"));
    EXPECT_EQ(TermSettings().SendList, (QStringList{"011AB 0x41 0x42C", "111x"}));

    // A bad token sends nothing and counts nothing.
    t->edTermSend->setText(QStringLiteral("0xZZ"));
    {
        TTestResponder r;
        // The handler is called directly, because an exception must not pass through Qt's event
        // dispatch, as it would after a simulated click.
        EXPECT_THROW(t->btnTermSendClick(), Exception);
    }
    EXPECT_EQ(dev.Read(1, 300), QByteArray());
    EXPECT_EQ(t->edTxCnt->text(), QStringLiteral("16"));

    // A file: its length (4 bytes, little-endian) first, and both count as sent.
    const QString file = w.Dir() + QStringLiteral("/send.bin");
    QByteArray content;
    // Steps of 7 modulo 256 run through all byte values before repeating, so zero, CR and LF are
    // in the file too and must go out unconverted.
    for (int i = 0; i < 1000; ++i) content += char(i * 7);
    {
        // The inner block closes the file, and so flushes it, before the page opens it for
        // reading.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    TTestResponder r;
    // The answer is queued before the click, since the click itself opens the dialog and waits for
    // it.
    r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Sende Datei"), file);
    QTest::mouseClick(t->spTermSendFile, Qt::LeftButton);
    // 1000 is 0x03E8, sent as E8 03 00 00 ahead of the 1000 bytes of content.
    EXPECT_EQ(dev.Read(1004), Bytes({0xE8, 0x03, 0, 0}) + content);
    // 16 from before plus 4 + 1000.
    EXPECT_EQ(t->edTxCnt->text(), QStringLiteral("1020"));
}

// A stream of numbered lines: "L0000001" CR ...
QByteArray NumberedLines(int from, int count)
{
    QByteArray b;
    for (int i = from; i < from + count; ++i) b += "L" + QByteArray::number(i).rightJustified(7, '0') + "\r";
    return b;
}

// The view expected for NumberedLines with the same arguments. The last CR ends its line, so an
// empty line follows.
QStringList NumberedView(int from, int count)
{
    QStringList lines;
    for (int i = from; i < from + count; ++i) lines << QStringLiteral("L%1[CR]").arg(i, 7, 10, QLatin1Char('0'));
    lines << QString();
    return lines;
}

// 90,000 bytes are some 180 portions of the display thread: enough to lose or
// reorder one, where a megabyte took half a minute to prove nothing more.
TEST_F(TerminalPage, ALongStreamArrivesCompleteAndInOrder)
{
    TPtyEnd dev(pty.Device());
    const int count = 10000;  // 9 bytes a line
    dev.Write(NumberedLines(0, count));
    // The count is polled instead of the view, which is then compared just once. This relies on
    // the text being in the view by the time its bytes are counted.
    EXPECT_TRUE(WaitUntil([&] { return t->RxCount == qint64(count) * 9; }, 60000)) << t->RxCount;
    EXPECT_TRUE(Lines(t->memTerm) == NumberedView(0, count));
}

TEST_F(TerminalPage, ClearDuringAStreamShowsNothingOlder)
{
    TPtyEnd dev(pty.Device());
    const QByteArray first = NumberedLines(0, 30000);  // 270,000 bytes: seconds to show
    dev.Write(first);
    // Waits until all 270,000 bytes are in the ring. Bytes still on their way through the pty at
    // the clear would arrive afterwards and count as new data.
    ASSERT_TRUE(WaitUntil([&] { return m->Extras->Terminal->TermSerial->Ring().WritePos() == uint32_t(first.size()); }, 10000));
    // Something must already be on display, so that the clear hits a stream in progress.
    ASSERT_TRUE(WaitUntil([&] { return t->RxCount > 0; }, 5000));
    QTest::mouseClick(t->spTermClear, Qt::LeftButton);
    EXPECT_TRUE(Lines(t->memTerm) == QStringList{QString()});
    // Numbers from 50000 up cannot occur in the first stream, which ends at 29999, so a leftover
    // line would be recognised.
    dev.Write(NumberedLines(50000, 200));
    EXPECT_TRUE(Shows(NumberedView(50000, 200)));
    QTest::qWait(100);  // nothing from before the clear comes after
    EXPECT_TRUE(Lines(t->memTerm) == NumberedView(50000, 200));
}

TEST_F(TerminalPage, CustomModeWithANewTemplateFromTheEditor)
{
    TTestResponder r;
    // The callback runs while the editor is open, inside the click on the custom button further
    // down. Everything the dialog will ask for has to be queued before it is triggered.
    r.ExpectModalRun(QStringLiteral("frmTermCustom"), [&](QWidget* dlg) {
        auto* f = static_cast<TfrmTermCustom*>(dlg);
        r.ExpectInput(QStringLiteral("Neue Datenwandlung"), QStringLiteral("Hex"));
        f->popNeu->findChild<QAction*>(QStringLiteral("mnNeuHEX"))->trigger();
        // A second one, first offered a name that exists.
        r.ExpectInput(QStringLiteral("Neue Datenwandlung"), QStringLiteral("Hex"));
        // The taken name makes the editor ask a second time, and this is the answer to that.
        r.ExpectInput(QStringLiteral("Neue Datenwandlung"), QStringLiteral("Dez"));
        f->popNeu->findChild<QAction*>(QStringLiteral("mnNeuDEZ"))->trigger();
        // The list shows the byte's code, a colon and the template's text for it; the check mark
        // is the line break flag.
        EXPECT_EQ(f->chklstBytes->item(13)->text(), QStringLiteral("013: 013 "));
        EXPECT_EQ(f->chklstBytes->item(13)->checkState(), Qt::Checked);
        // Renaming onto an existing name is undone.
        f->tvDatenwandlung->currentItem()->setText(0, QStringLiteral("Hex"));
        EXPECT_EQ(f->tvDatenwandlung->currentItem()->text(0), QStringLiteral("Dez"));
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(t->rbTermCustom, Qt::LeftButton);  // no template yet: the editor opens
    r.Verify();
    EXPECT_EQ(w.Rows("SELECT ValText, ParName FROM param WHERE ParNr=30 ORDER BY ValText"),
              (QList<QVariantList>{{"Dez", "TerminalDatenwandlung"}, {"Hex", "TerminalDatenwandlung"}}));
    ASSERT_EQ(t->cboTermCustom->count(), 2);
    EXPECT_TRUE(t->cboTermCustom->isEnabled());
    // Chosen by name, so the test does not depend on the order of the list or on which template
    // was selected.
    t->cboTermCustom->setCurrentIndex(t->cboTermCustom->findText(QStringLiteral("Hex")));
    TPtyEnd dev(pty.Device());
    dev.Write("AB\rC");
    // The new template breaks after byte 13, so "0D " still belongs to the first line and C starts
    // the next.
    EXPECT_TRUE(Shows({"41 42 0D ", "43 "}));
}

TEST(TermTemplateEditor, SavesExactlyTheTreeAndDropsBrokenRows)
{
    TWorkshop w;
    const QString hex = TermTemplateToText(TermNewTemplate(QStringLiteral("HEX")));
    std::vector<TTermEntry> shortList = TermNewTemplate(QStringLiteral("HEX"));
    shortList.pop_back();
    // B is stored before A, yet the tree has to list A first. The third row holds a template with
    // one entry too few.
    for (auto [name, memo] : {std::pair{"B", hex}, std::pair{"A", hex}, std::pair{"kurz", TermTemplateToText(shortList)}})
        WorkshopInsert(w.DB(), QStringLiteral("param"),
                       {{"ParNr", 30}, {"ParName", "TerminalDatenwandlung"}, {"ValText", QLatin1String(name)}, {"ValMemo", memo}});
    TfrmMain* m = w.Main();
    TfrmTermCustom dlg(m, &m->DB);
    ASSERT_EQ(dlg.tvDatenwandlung->topLevelItemCount(), 2);  // the 255-entry row is none
    EXPECT_EQ(dlg.tvDatenwandlung->topLevelItem(0)->text(0), QStringLiteral("A"));
    dlg.tvDatenwandlung->setCurrentItem(dlg.tvDatenwandlung->topLevelItem(0));
    QTest::mouseClick(dlg.spDelete, Qt::LeftButton);
    EXPECT_EQ(dlg.tvDatenwandlung->currentItem()->text(0), QStringLiteral("B"));
    // Edits the template selected after the deletion, B, by giving byte 10 a line break.
    dlg.chklstBytes->item(10)->setCheckState(Qt::Checked);
    dlg.SaveData();
    // Saving brings the table in line with the tree: the deleted A is gone, and so is the short
    // row that never made it into the tree.
    EXPECT_EQ(w.Rows("SELECT ValText FROM param WHERE ParNr=30"), (QList<QVariantList>{{"B"}}));
    const std::vector<TTermEntry> stored =
        TermTemplateFromText(w.Value("SELECT ValMemo FROM param WHERE ParNr=30").toString());
    ASSERT_EQ(stored.size(), 256u);
    EXPECT_TRUE(stored[10].Break);
    EXPECT_EQ(stored[13].Text, QStringLiteral("0D "));
    EXPECT_FALSE(w.Value("SELECT AendDatum FROM param WHERE ParNr=30").isNull());
}

TEST(TermParam, OtherBaudRatesAndTheOkRule)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    // Replaces the port search so that the result does not depend on the machine. It is shared
    // state and is restored at the end for later tests.
    TfrmTermParam::PortSource() = [] { return QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"}; };
    TermSettings() = TTermSettings{QStringLiteral("/dev/ttyUSB1"), 250000, QStringLiteral("E"), 2, {}};
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmTermParam"), [&](QWidget* d) {
        auto* f = static_cast<TfrmTermParam*>(d);
        // 250000 is none of the fixed rates, so the last choice is selected and the edit beside it
        // is open for typing.
        EXPECT_EQ(f->grpBaud->checkedButton()->text(), QStringLiteral("andere"));
        EXPECT_FALSE(f->edBaud->isReadOnly());
        EXPECT_EQ(f->edBaud->text(), QStringLiteral("250000"));
        // Parity is chosen by button id: 1 stands for "E" here and 2, clicked below, for "O".
        EXPECT_EQ(f->grpParity->checkedId(), 1);
        EXPECT_TRUE(f->btnOK->isEnabled());
        f->edBaud->clear();
        QTest::keyClicks(f->edBaud, QStringLiteral("4a8b0c0"));  // letters are dropped
        EXPECT_EQ(f->edBaud->text(), QStringLiteral("4800"));
        f->grpParity->button(2)->click();
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(m->Extras->Terminal->spTermParam, Qt::LeftButton);
    r.Verify();
    EXPECT_EQ(TermSettings().Baudrate, 4800);
    EXPECT_EQ(TermSettings().Parity, QStringLiteral("O"));
    // The label takes over the new rate and parity, while port and stop bits stay as they were
    // set.
    EXPECT_EQ(m->Extras->Terminal->lbTermParam->text(), QStringLiteral("/dev/ttyUSB1: 4800 8O2"));

    // No port found: OK stays off; an empty other rate gives 115200.
    TfrmTermParam::PortSource() = [] { return QStringList{}; };
    TfrmTermParam none(m);
    // The port given here is not among the ports found, so it does not count as a selection.
    none.SetValues(QStringLiteral("/dev/ttyUSB1"), 9600, QStringLiteral("N"), 1);
    EXPECT_FALSE(none.btnOK->isEnabled());
    none.grpBaud->button(9)->click();
    none.edBaud->clear();
    QString port, parity;
    // Starting from 0 shows that 115200 really comes from GetValues.
    int baud = 0, stop = 0;
    none.GetValues(port, baud, parity, stop);
    EXPECT_EQ(baud, 115200);
    TfrmTermParam::PortSource() = &TfrmTermParam::FindPorts;
}

}  // namespace
