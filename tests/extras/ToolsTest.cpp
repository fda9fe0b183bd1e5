// The stopwatch and the currency calculator of the calculator page, driven
// through their controls; the timer's ticks are called directly.
#include "extras/ExtrasPage.h"
#include "extras/fCalculator.h"
#include "extras/uCalc.h"
#include "support/LocaleGuard.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include "app/fMain.h"

#include <QCalendarWidget>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Lets expected numbers be written with a point in the source: "90.9091" becomes "90,9091", as the
// page shows it.
QString ToolsDec(const char* text) { return QString::fromUtf8(text).replace(QLatin1Char('.'), QLatin1Char(',')); }

TEST(Tools, StartTimeAndDisplay)
{
    struct Case {
        const char* text;
        int seconds;
    } cases[] = {{"1:30", 90}, {"1:00:00", 3600}, {"90", 90}, {"0:10", 10}, {"00:00", 0}, {"1,5", 65}, {"x1y:2", 62}, {"", 0}};
    // Parts are read from the right as seconds, minutes and hours. The comma separates like the
    // colon, so "1,5" is 60 + 5 = 65, and letters are dropped, so "x1y:2" is 62.
    for (const Case& c : cases) EXPECT_EQ(StartTimeSeconds(QString::fromUtf8(c.text)), c.seconds) << c.text;
    // Past a minute the total in seconds is added: 75 shows as 01:15 with "(75 sec)", 59 without.
    EXPECT_TRUE(TimerText(75).endsWith(QStringLiteral(" (75 sec)")));
    EXPECT_TRUE(TimerText(75).contains(QStringLiteral("01:15")));
    EXPECT_FALSE(TimerText(59).contains(QStringLiteral("sec")));
}

struct Page : ::testing::Test {
    // Declared before the page because the page's initialiser uses it. It is also the Qt parent of
    // the page's host widget, which is deleted with it.
    std::unique_ptr<QWidget> main = std::make_unique<QWidget>();
    TExtrasPage* page = new TExtrasPage(new QWidget(main.get()), nullptr, nullptr, main.get());
};

TEST_F(Page, CountDownBeepsUntilStop)
{
    int beeps = 0;
    // Puts a counter in place of the sound, so that each beep can be checked.
    page->Beep = [&beeps] { ++beeps; };
    page->edTime->setText(QStringLiteral("0:03"));
    QTest::mouseClick(page->spTimerStart, Qt::LeftButton);
    EXPECT_TRUE(page->tmr->isActive());
    EXPECT_FALSE(page->edTime->isEnabled());
    // Three ticks bring 3 down to 0, and the beep comes with the tick that reaches 0, not one
    // later.
    for (int i = 0; i < 3; ++i) page->tmrTimer();
    EXPECT_EQ(page->TimerSeconds, 0);
    EXPECT_EQ(beeps, 1);
    // At 0 there is nothing left to pause; Stop is what ends the beeping and unlocks the time
    // edit.
    EXPECT_FALSE(page->spTimerPause->isEnabled());
    page->tmrTimer();  // stays at 0 and beeps again
    EXPECT_EQ(page->TimerSeconds, 0);
    EXPECT_EQ(beeps, 2);
    QTest::mouseClick(page->spTimerStop, Qt::LeftButton);
    EXPECT_FALSE(page->tmr->isActive());
    EXPECT_TRUE(page->edTime->isEnabled());
    page->tmrTimer();  // a tick after Stop does nothing
    EXPECT_EQ(beeps, 2);
}

TEST_F(Page, CountUpPausesAndResumes)
{
    // A start time of 0 selects counting up instead of down.
    page->edTime->setText(QStringLiteral("00:00"));
    QTest::mouseClick(page->spTimerStart, Qt::LeftButton);
    for (int i = 0; i < 75; ++i) page->tmrTimer();
    EXPECT_TRUE(page->lbTime->text().endsWith(QStringLiteral(" (75 sec)")));
    QTest::mouseClick(page->spTimerPause, Qt::LeftButton);
    // A tick that arrives during the pause must not change the count.
    page->tmrTimer();
    EXPECT_EQ(page->TimerSeconds, 75);
    QTest::mouseClick(page->spTimerStart, Qt::LeftButton);  // resumes, not restarts
    page->tmrTimer();
    // 75 + 1; a restart would have given 1.
    EXPECT_EQ(page->TimerSeconds, 76);
}

TEST_F(Page, CurrencyConverts)
{
    page->edExKurs->setText(ToolsDec("1.10"));
    page->edExVal->setText(QStringLiteral("100"));
    // 100 / 1.10 = 90.9091 and 100 * 1.10 = 110.00. Both results follow a change of the edits at
    // once, without Enter.
    EXPECT_EQ(page->edExtraExchErgebnis1->text(), ToolsDec("90.9091"));
    EXPECT_EQ(page->edExtraExchErgebnis2->text(), ToolsDec("110.00"));
    // A rate that is no number sets both results to zero, so no old result stays and nothing is
    // divided by it.
    page->edExKurs->setText(QStringLiteral("abc"));
    EXPECT_EQ(page->edExtraExchErgebnis1->text(), ToolsDec("0.00"));
    EXPECT_EQ(page->edExtraExchErgebnis2->text(), ToolsDec("0.00"));
}

TEST_F(Page, CharacterSamplesCopyOnDoubleClick)
{
    ASSERT_EQ(page->edDemo.size(), 11u);
    QLineEdit* pilcrow = page->edDemo[1];
    EXPECT_EQ(pilcrow->objectName(), QStringLiteral("edDemo1"));
    EXPECT_EQ(pilcrow->text(), QStringLiteral("\u00B6"));
    // The tooltip gives the character's code in decimal and in hex: 182 is 0xB6.
    EXPECT_EQ(pilcrow->toolTip(), QStringLiteral("182\n0xB6"));
    EXPECT_EQ(page->edDemo[9]->toolTip(), QStringLiteral("9415\n0x24C7"));
    // A double click selects the sample and copies it to the clipboard.
    QTest::mouseDClick(page->edDemo[0], Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\u2126"));
    EXPECT_EQ(page->edDemo[0]->selectedText(), QStringLiteral("\u2126"));
}

TEST_F(Page, PocketCalculatorAndCalendarAreModal)
{
    TTestResponder dlg;
    QString shown;
    // Registered before the click, because the click returns only when the modal dialog has ended.
    // The callback fills "shown" while the dialog is open.
    dlg.ExpectModal(QStringLiteral("frmCalculator"), mrCancel, [&shown](QWidget* w) {
        auto* c = static_cast<TfrmCalculator*>(w);
        // Worked in the order typed: 12 + 3 * 2 = 30, then a division by 0.
        for (const char* k : {"1", "2", "+", "3", "*"}) QTest::mouseClick(c->Keys.value(QString::fromUtf8(k)), Qt::LeftButton);
        // The keyboard continues the sum begun with the mouse, so both ways of input must feed the
        // same calculation.
        QTest::keyClicks(c, QStringLiteral("2="));
        shown = c->edDisplay->text();
        QTest::keyClicks(c, QStringLiteral("/0="));
        shown += QLatin1Char(' ') + c->edDisplay->text();
        // "c" clears the error state, and the percent key divides by 100: 7.5 becomes 0.075.
        QTest::keyClicks(c, QStringLiteral("c7,5%"));
        shown += QLatin1Char(' ') + c->edDisplay->text();
    });
    QTest::mouseClick(page->btnCalculator, Qt::LeftButton);
    EXPECT_EQ(shown, ToolsDec("30 Fehler 0.075"));
    bool weeks = false;
    dlg.ExpectModal(QStringLiteral("frmCalendar"), mrCancel, [&weeks](QWidget* w) {
        auto* cal = w->findChild<QCalendarWidget*>(QStringLiteral("Calendar"));
        // The null check comes first, so a missing calendar leaves "weeks" false and fails the
        // test instead of crashing it.
        weeks = cal && cal->verticalHeaderFormat() == QCalendarWidget::ISOWeekNumbers && cal->selectedDate() == QDate::currentDate();
    });
    QTest::mouseClick(page->btnCalendar, Qt::LeftButton);
    EXPECT_TRUE(weeks);
    EXPECT_EQ(dlg.Pending(), 0);
}

TEST(Calculator, ConfirmModeStartsWithTheValueAndGivesTheResultBack)
{
    TfrmCalculator standalone(nullptr);
    // Asks whether the button would show once the dialog does. The dialog is not open yet, so
    // isVisible would be false in either mode.
    EXPECT_FALSE(standalone.btnOK->isVisibleTo(&standalone));
    EXPECT_FALSE(standalone.ConfirmMode());

    TfrmCalculator c(nullptr);
    // Giving a start value is what switches on confirm mode, with the "OK" button and a result to
    // hand back.
    c.SetConfirmValue(2.5);
    EXPECT_EQ(c.edDisplay->text(), ToolsDec("2.5"));
    EXPECT_TRUE(c.btnOK->isVisibleTo(&c));
    TTestResponder dlg;
    bool stayedOpen = false;
    dlg.ExpectModalRun(QStringLiteral("frmCalculator"), [&stayedOpen](QWidget* w) {
        auto* calc = static_cast<TfrmCalculator*>(w);
        // A division by zero is no result: "OK" leaves the dialog open.
        QTest::keyClicks(calc, QStringLiteral("/0"));
        QTest::mouseClick(calc->btnOK, Qt::LeftButton);
        stayedOpen = calc->isVisible() && calc->edDisplay->text() == QStringLiteral("Fehler");
        // Enter ends with the worked result: 2.5 * 4 = 10.
        QTest::keyClicks(calc, QStringLiteral("c2,5*4"));
        // Return works out the open multiplication and closes the dialog with mrOK in one step.
        QTest::keyClick(calc, Qt::Key_Return);
    });
    EXPECT_EQ(c.ShowModal(), mrOK);
    EXPECT_TRUE(stayedOpen);
    EXPECT_DOUBLE_EQ(c.Value(), 10);
    EXPECT_EQ(dlg.Pending(), 0);
}

TEST_F(Page, SmdCodePageOpensInTheBrowser)
{
    QStringList opened;
    // Takes the place of the browser call and reports success, so the test records the address
    // without opening anything.
    page->OpenURL = [&opened](const QString& url) {
        opened << url;
        return true;
    };
    QTest::mouseClick(page->btnSmdCodeElKo, Qt::LeftButton);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith(QStringLiteral("https://")));
}

}  // namespace

// The currency edits of the calculator page show and read German numbers
// whatever the machine's locale: typed into the real main window.
TEST(CalcPageNumbers, TheCurrencyEditsShowAndReadGermanNumbersOnEveryMachine)
{
    struct Case {
        const char* rate;
        const char* amount;
        // The rate as its edit shows it after input, grouped and with a decimal comma; empty when
        // the input was no number.
        const char* rateShown;
        // Amount divided by rate, and below it amount times rate. For rate 0,8 the amount 10+2*5
        // is worked as 12 * 5 = 60, giving 75,00 and 48,00.
        const char* divided;
        const char* multiplied;
    };
    const Case cases[] = {
        {"1,5", "3", "1,5", "2,00", "4,50"},
        {"1.5", "3", "1,5", "2,00", "4,50"},  // the keypad's point is the decimal comma
        {"1.234,50", "2", "1.234,50", "0,0016", "2469,00"},
        {"1,234,5", "2", "1.234,5", "0,0016", "2469,00"},  // a second comma: the first grouped
        {"0,8", "10+2*5", "0,8", "75,00", "48,00"},  // Enter works the sum out first, left to right
        {"abc", "5", "", "0,00", "0,00"},
    };
    // Both locales use a decimal point, so any number formatted or read with the machine's locale
    // would show up as a wrong text.
    for (const char* name : {"C", "en_US"}) {
        // Has to come before the workshop, so that the main window is built under this locale.
        // Being destroyed in reverse order, the window is gone before the guard ends.
        LocaleGuard locale{QString::fromLatin1(name)};
        TWorkshop w;
        TfrmMain* m = w.Main();
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabExtras")));
        m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraCalc")));
        auto* kurs = m->findChild<QLineEdit*>(QStringLiteral("edExKurs"));
        auto* val = m->findChild<QLineEdit*>(QStringLiteral("edExVal"));
        auto* div = m->findChild<QLineEdit*>(QStringLiteral("edExtraExchErgebnis1"));
        auto* mul = m->findChild<QLineEdit*>(QStringLiteral("edExtraExchErgebnis2"));
        ASSERT_TRUE(kurs && val && div && mul) << name;
        // A fresh page starts with rate 1 and no amount, hence a result of zero.
        EXPECT_EQ(kurs->text(), QStringLiteral("1,00")) << name;
        EXPECT_EQ(div->text(), QStringLiteral("0,00")) << name;
        // Types like a user: focus, replace the old text, then leave with the given key. Plain
        // setText would bypass the handling of the single keys, such as the point that becomes a
        // comma.
        auto type = [](QLineEdit* e, const char* text, Qt::Key end) {
            e->setFocus();
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Delete);
            QTest::keyClicks(e, QString::fromLatin1(text));
            QTest::keyClick(e, end);
        };
        for (const Case& c : cases) {
            type(kurs, c.rate, Qt::Key_Tab);
            // The amount comes second and ends with Return, which works out a sum typed into it.
            type(val, c.amount, Qt::Key_Return);
            EXPECT_EQ(kurs->text(), QString::fromLatin1(c.rateShown)) << name << " " << c.rate;
            EXPECT_EQ(div->text(), QString::fromLatin1(c.divided)) << name << " " << c.rate;
            EXPECT_EQ(mul->text(), QString::fromLatin1(c.multiplied)) << name << " " << c.rate;
        }
        // The SMD code beside them shows its value with the comma too.
        auto* smd = m->findChild<QLineEdit*>(QStringLiteral("edSMDCode"));
        auto* smdValue = m->findChild<QLabel*>(QStringLiteral("lbSMDC"));
        ASSERT_TRUE(smd && smdValue) << name;
        smd->setFocus();
        QTest::keyClicks(smd, QStringLiteral("S3"));
        // One code is read both ways: 4700 as ohms is 4,7 KOhm, and 4700 as picofarads is 4,7 nF.
        EXPECT_EQ(smdValue->text(), QStringLiteral("4,7 KOhm\n4,7 nF")) << name;
    }
}
