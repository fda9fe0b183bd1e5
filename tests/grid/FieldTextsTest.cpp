// Display texts, date entry, and the calculator and key filters typed into real edits.
#include "GridFixture.h"
#include "common/CalcEdit.h"
#include "common/FieldTexts.h"
#include "common/QxUtilK.h"

#include <QClipboard>
#include <QLineEdit>

namespace {
// Copies the two global format settings when created and writes them back when destroyed. Tests
// declare it before changing either setting, so the old values return even if an assertion leaves
// the test early.
struct SeparatorGuard {
    QChar dec = DecimalSeparator;
    QString fmt = ParDateFormat;
    ~SeparatorGuard()
    {
        DecimalSeparator = dec;
        ParDateFormat = fmt;
    }
};

// Returns an open dataset with a single row whose field F has the given type and value. The caller
// owns it, and every use here puts it into a unique_ptr. The size of 400 leaves room for the long
// texts below.
TRowsDataset* OneRow(TFieldType type, const QVariant& v)
{
    auto* ds = new TRowsDataset("qT", {{"ID", TFieldType::ftInteger}, {"F", type, 400}});
    ds->rows = {{1, v}};
    ds->Open();
    return ds;
}
}  // namespace

TEST(FieldTexts, YesNoFlags)
{
    struct Case {
        QVariant value;
        const char* shown;
    };
    // Every number other than 0 reads as Ja, and an empty value in an existing row reads as Nein.
    for (const Case& c : {Case{0, "Nein"}, Case{1, "Ja"}, Case{2, "Ja"}, Case{QVariant(), "Nein"}}) {
        std::unique_ptr<TRowsDataset> ds(OneRow(TFieldType::ftInteger, c.value));
        TField* f = ds->FieldByName("F");
        f->OnGetText = qJaNeinGetText;
        EXPECT_EQ(f->DisplayText(), c.shown) << c.value.toString().toStdString();
    }
    struct Entry {
        const char* text;
        int stored;
    };
    std::unique_ptr<TRowsDataset> ds(OneRow(TFieldType::ftInteger, 0));
    TField* f = ds->FieldByName("F");
    f->OnSetText = qJaNeinSetText;
    ds->Edit();
    // Only "Ja" in any case and "1" store 1; all other texts, the empty one included, store 0
    // rather than being refused.
    for (const Entry& e : {Entry{"Ja", 1}, Entry{"ja", 1}, Entry{"JA", 1}, Entry{"1", 1}, Entry{"Nein", 0},
                           Entry{"nein", 0}, Entry{"", 0}, Entry{"x", 0}, Entry{"0", 0}}) {
        f->SetText(e.text);
        EXPECT_EQ(f->AsInteger(), e.stored) << e.text;
    }
    ds->Cancel();
    TRowsDataset empty("qE", {{"F", TFieldType::ftInteger}});
    empty.Open();
    empty.FieldByName("F")->OnGetText = qJaNeinGetText;
    // Without a row the text is blank, unlike the Nein shown for an empty value in a row.
    EXPECT_EQ(empty.FieldByName("F")->DisplayText(), "");
}

TEST(FieldTexts, ChangeTimesDatesAndLongTexts)
{
    SeparatorGuard keep;
    const QDate today = QDate::currentDate();
    struct Change {
        QDateTime at;
        QString shown;
    };
    const QDateTime y1730(today.addDays(-1), QTime(17, 30));
    const QDateTime d90(today.addDays(-90), QTime::currentTime().addSecs(60));
    // The older the change, the shorter the text: today gives the time with seconds, yesterday and
    // 90 days ago give date and minutes, 120 days ago the date alone. An empty value gives no
    // text.
    const Change changes[] = {{QDateTime(today, QTime(8, 15)), "08:15:00"},
                              {y1730, y1730.toString("dd.MM.yy") + " 17:30"},
                              {QDateTime(today.addDays(-120), QTime(9, 0)), today.addDays(-120).toString("dd.MM.yy")},
                              {d90, d90.toString("dd.MM.yy hh:mm")},
                              {QDateTime(), ""}};
    for (const Change& c : changes) {
        // An invalid time is passed as an empty variant, so the row holds a real null.
        std::unique_ptr<TRowsDataset> ds(OneRow(TFieldType::ftDateTime, c.at.isValid() ? QVariant(c.at) : QVariant()));
        TField* f = ds->FieldByName("F");
        f->OnGetText = qAendDatumGetText;
        EXPECT_EQ(f->DisplayText(), c.shown) << c.at.toString().toStdString();
    }

    struct Date {
        const char* format;
        QDate date;
        const char* shown;
    };
    // The formats "a" and "A" give a two-digit year, one character for the month and the day: 5
    // November 2023 is 23, B, 05, and 27 August 2024 is 24, 8, 27. A date in 1900 is shown without
    // its year.
    for (const Date& d : {Date{"dd.mm.yyyy", QDate(2024, 12, 31), "31.12.2024"}, Date{"dd.mm.yyyy", QDate(1900, 3, 4), "04.03."},
                          Date{"a", QDate(2023, 11, 5), "23B05"}, Date{"A", QDate(2024, 8, 27), "24827"}}) {
        // The format is a global that the handler reads, so it is set before the text is asked
        // for.
        ParDateFormat = d.format;
        std::unique_ptr<TRowsDataset> ds(OneRow(TFieldType::ftDate, QDateTime(d.date, QTime(0, 0))));
        TField* f = ds->FieldByName("F");
        f->OnGetText = qDatumGetText;
        EXPECT_EQ(f->DisplayText(), d.shown) << d.format;
    }

    ParDateFormat = "dd.mm.yyyy";
    std::unique_ptr<TRowsDataset> ds(OneRow(TFieldType::ftDate, QDateTime(QDate(2020, 1, 1), QTime(0, 0))));
    TField* f = ds->FieldByName("F");
    f->OnSetText = qDatumSetText;
    f->SetText("3-4-2025");  // stored after the last fallback
    EXPECT_EQ(f->AsDateTime().date(), QDate(2025, 4, 3));
    // Text that is no date leaves the stored value alone, which shows because the line before
    // stored a different date from the row's first one.
    f->SetText("kein Datum");
    EXPECT_EQ(f->AsDateTime().date(), QDate(2025, 4, 3));
    // The day comes first and a two-digit year falls in this century, so 5/6/24 is 5 June 2024.
    f->SetText("5/6/24");
    EXPECT_EQ(f->AsDateTime().date(), QDate(2024, 6, 5));
    // Blanks count as clearing the field, not as an unreadable date.
    f->SetText(" ");
    EXPECT_TRUE(f->IsNull());

    std::unique_ptr<TRowsDataset> memo(OneRow(TFieldType::ftMemo, QString(300, 'x')));
    TField* m = memo->FieldByName("F");
    m->OnGetText = qBeschreibungGetText;
    EXPECT_EQ(m->DisplayText(), QString(250, 'x') + "...");
    // Only the display is shortened; Text() still hands out all 300 characters, so an editor does
    // not lose the rest.
    EXPECT_EQ(m->Text(), QString(300, 'x'));
    memo->Edit();
    // Exactly 250 characters are still shown whole, without the dots.
    m->SetAsString(QString(250, 'y'));
    EXPECT_EQ(m->DisplayText(), QString(250, 'y'));
    // In UTF-8 these 200 umlauts take 400 bytes, yet nothing is cut: the limit counts characters.
    m->SetAsString(QString(200, QChar(0xE4)));
    EXPECT_EQ(m->DisplayText(), QString(200, QChar(0xE4)));
    // Carriage return and line feed are each replaced, so a Windows line end gives two marks and a
    // bare line feed one.
    m->SetAsString("a\r\nb\nc");
    EXPECT_EQ(m->DisplayText(), QString::fromUtf8("a¶¶b¶c"));
    memo->Cancel();
}

TEST(CalcEdit, ExpressionsLeftToRight)
{
    SeparatorGuard keep;
    struct Case {
        QChar sep;
        const char* typed;
        const char* result;
    };
    // There is no operator precedence: 2+3*4 is (2+3)*4 = 20. A minus after an operator is a sign,
    // so 2--3 is 5. Both separators are read whichever is set, and results are rounded to four
    // places, as 1/3 shows. Letters are skipped and the digits around them join, which turns 1e3
    // into 13; an empty edit gives 0.
    const Case cases[] = {{',', "1,5*2", "3"},   {',', "2+3*4", "20"},  {',', "-5", "-5"},      {',', "2*-3", "-6"},
                          {',', "10/-4", "-2,5"}, {',', "1.5+1,5", "3"}, {'.', "1/3", "0.3333"}, {'.', "7 apples", "7"},
                          {'.', "2--3", "5"},     {'.', "", "0"},        {'.', "1e3", "13"}};
    for (const Case& c : cases) {
        DecimalSeparator = c.sep;
        QLineEdit ed;
        InstallNumberEdit(&ed, TNumberEditKind::Calc);
        ed.setText(c.typed);
        QTest::keyClick(&ed, Qt::Key_Return);
        EXPECT_EQ(ed.text(), c.result) << c.typed;
    }
    // A division by zero is reported and leaves the text.
    QLineEdit ed;
    ed.setText("5/0");
    int key = Qt::Key_Return;
    // The handler is called directly, since Qt does not support exceptions thrown through its
    // event handling. The key is passed by reference and must come back unchanged.
    EXPECT_THROW(edCalcKeyDown(&ed, key), EZeroDivide);
    EXPECT_EQ(ed.text(), "5/0");
    EXPECT_EQ(key, Qt::Key_Return);

    struct IntCase {
        const char* typed;
        const char* result;
    };
    // Halves go to the even neighbour: 3.5 becomes 4, 2.5 becomes 2 and -1.5 becomes -2.
    for (const IntCase& c : {IntCase{"7/2", "4"}, IntCase{"5/2", "2"}, IntCase{"10/4", "2"}, IntCase{"-3/2", "-2"}}) {
        QLineEdit ie;
        InstallNumberEdit(&ie, TNumberEditKind::Int);
        ie.setText(c.typed);
        QTest::keyClick(&ie, Qt::Key_Enter);
        EXPECT_EQ(ie.text(), c.result) << c.typed;
    }
}

TEST(CalcEdit, KeyFiltersTypedIntoEdits)
{
    SeparatorGuard keep;
    struct Case {
        TNumberEditKind kind;
        QChar sep;
        const char* typed;
        const char* shown;
    };
    // Each text is typed key by key, and a key that does not fit is dropped while the rest goes
    // on. Either separator turns into the one in use, and Int accepts it too. FloatTime takes one
    // leading minus and one separator or colon, so "--2.5." ends as -2.5 and the colon in "1.5:"
    // is refused.
    const Case cases[] = {
        {TNumberEditKind::Float, ',', "1.5", "1,5"},
        {TNumberEditKind::Float, ',', "1,5,", "1,5"},      // a second separator refused
        {TNumberEditKind::Float, ',', "1,5+2,5", "1,5+2,5"},  // accepted after an operator
        {TNumberEditKind::Float, '.', "a1b2x", "12"},
        {TNumberEditKind::Int, '.', "12,5q", "12.5"},
        {TNumberEditKind::FloatTime, '.', "-1:30", "-1:30"},
        {TNumberEditKind::FloatTime, '.', "1:30:", "1:30"},
        {TNumberEditKind::FloatTime, '.', "--2.5.", "-2.5"},
        {TNumberEditKind::FloatTime, '.', "1.5:", "1.5"},
        {TNumberEditKind::FloatTime, '.', "2h", "2"},
    };
    for (const Case& c : cases) {
        DecimalSeparator = c.sep;
        QLineEdit ed;
        InstallNumberEdit(&ed, c.kind);
        ed.show();
        QTest::keyClicks(&ed, c.typed);
        EXPECT_EQ(ed.text(), c.shown) << c.typed;
    }
    // Pasting converts the clipboard to the separator in use.
    DecimalSeparator = ',';
    QApplication::clipboard()->setText("3.25");
    QLineEdit ed;
    InstallNumberEdit(&ed, TNumberEditKind::Float);
    ed.show();
    QTest::keyClick(&ed, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ed.text(), "3,25");
}

TEST(CalcEdit, EffortTextsKeepTheirSign)
{
    // The function returns days, so multiplying by 24 gives hours: 1:30 is 0.0625 days or 1.5
    // hours.
    EXPECT_DOUBLE_EQ(TimeTextToFloat("-1:30", 0) * 24, -1.5);
    // The hour part is zero and cannot carry a sign, so the minus has to be taken from the text.
    EXPECT_DOUBLE_EQ(TimeTextToFloat("-0:30", 0) * 24, -0.5);
    EXPECT_DOUBLE_EQ(TimeTextToFloat("1:30", 0) * 24, 1.5);
}

TEST(EditMouse, TripleClickSelectsAll)
{
    QLineEdit ed;
    ed.setText("eins zwei");
    InstallEditMouseDown(&ed);
    ed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
    // The clicks are timed by a clock of the test's own.
    qint64 now = 100000;
    // EditClickClock() gives access to the clock function itself. The replacement refers to the
    // local variable now, so the saved one must be back before the test returns. The ASSERT above
    // comes before the swap and cannot leave it in place.
    const auto saved = EditClickClock();
    EditClickClock() = [&now] { return now; };
    // The clock moves before the click, so the argument is the gap since the previous one.
    auto click = [&](qint64 after) {
        now += after;
        QTest::mouseClick(&ed, Qt::LeftButton, {}, QPoint(5, 5));
    };
    click(0);
    click(200);
    click(300);
    EXPECT_EQ(ed.selectedText(), "eins zwei");
    ed.deselect();
    // A pause of more than half a second starts counting again.
    click(1000);
    click(200);
    // The gap of 501 ms is just too long, so this click counts as the first of a new series, and
    // the two that follow at 100 ms complete it.
    click(501);
    EXPECT_NE(ed.selectedText(), "eins zwei");
    click(100);
    click(100);
    EXPECT_EQ(ed.selectedText(), "eins zwei");
    EditClickClock() = saved;
}
