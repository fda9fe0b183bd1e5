// The calculators: their arithmetic on the worked values, and the windows
// driven through the calculator page's buttons and edits.
#include "extras/ExtrasPage.h"
#include "extras/fCalcR.h"
#include "extras/fCalcSmall.h"
#include "extras/uCalc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A text written with "." in the program's decimal comma.
QString Dec(const char* text) { return QString::fromUtf8(text).replace(QLatin1Char('.'), QLatin1Char(',')); }

// Checks the voltage divider, LM317, U/R/I/P and wavelength calculations first as plain functions,
// then through the windows that show them. The function tests run tables of worked values with the
// expected texts written with a point, which Dec turns into the decimal comma. The window tests
// share the CalcPage fixture: a button click creates the window, the page keeps its pointer, and
// typing into one edit must update the others. Several expected values appear in both parts, so a
// failure only in the window tests points to the wiring and not to the arithmetic.
TEST(Divider, E12RowsGiveCurrentAndR1)
{
    // R2 is in KOhm, so Ufb / R2 gives mA directly. For 12 V and 1.25 V at 1 KOhm the current is
    // 1.25 mA and R1 = (12 - 1.25) / 1.25 = 8.6 KOhm. The current is still shown when no R1 is
    // possible, as in 6 / 2.2 = 2.727 mA.
    struct Case {
        double u, f, r2;
        const char *i, *r1;
    } cases[] = {
        {12, 1.25, 1.0, "1.25 mA", "8.6 KOhm"},
        {5, 1.25, 1.0, "1.25 mA", "3.0 KOhm"},
        {5, 5, 1.0, "5.0 mA", ""},      // Ufb = Uges: no R1
        {5, 6, 2.2, "2.727 mA", ""},    // Ufb above Uges
        {5, 0, 1.0, "0.0 mA", ""},      // no current
    };
    for (const Case& c : cases) {
        const TDividerRow row = DividerRowE12(c.u, c.f, c.r2);
        EXPECT_EQ(row.I, Dec(c.i)) << c.u << " " << c.f;
        EXPECT_EQ(row.R1, Dec(c.r1)) << c.u << " " << c.f;
        EXPECT_FALSE(row.TolSet);
    }
}

TEST(Divider, ValueListPicksNearestR1)
{
    const QVector<double> list{1000, 2200, 4700};
    const TDividerRow row = DividerRowList(5, 1.25, 1000, list);
    // Nearest is meant in percent of the list value, not in ohms. The ideal R1 is (5 - 1.25) /
    // 1.25 mA = 3000; 2200 is only 800 away but deviates by -36.36 %, while 4700 deviates by (4700
    // - 3000) / 4700 = 36.17 % and wins.
    EXPECT_EQ(row.R1, QStringLiteral("4,7k"));
    EXPECT_EQ(row.Tol, Dec("36.17"));
    // Ideal 3000 lies as far from 2000 as from 6000: the earlier list value wins.
    const TDividerRow tieHigh = DividerRowList(4, 1, 1000, {6000, 2000});
    // Both candidates deviate by 50 %: 3000 / 6000 upwards and 1000 / 2000 downwards. The sign of
    // Tol tells on which side of the ideal the value lies.
    EXPECT_EQ(tieHigh.R1, QStringLiteral("6k"));
    EXPECT_EQ(tieHigh.Tol, QStringLiteral("50"));
    const TDividerRow tieLow = DividerRowList(4, 1, 1000, {2000, 6000});
    EXPECT_EQ(tieLow.R1, QStringLiteral("2k"));
    EXPECT_EQ(tieLow.Tol, QStringLiteral("-50"));
    // A zero R2 and Ufb above Uges leave the row empty.
    EXPECT_TRUE(DividerRowList(5, 1.25, 0, list).I.isEmpty());
    const TDividerRow over = DividerRowList(1, 2, 1000, list);
    EXPECT_TRUE(over.R1.isEmpty());
    EXPECT_TRUE(over.Tol.isEmpty());
}

TEST(Divider, FixOrderKeepsThree)
{
    TFixOrder order;
    EXPECT_EQ(order.Checked(dqUGes), -1);
    EXPECT_EQ(order.Checked(dqR1), -1);
    EXPECT_EQ(order.Checked(dqUFB), -1);
    EXPECT_EQ(order.Checked(dqR2), dqUGes);  // the longest fixed goes
    // Unchecking the one named by Checked leaves the other three in the order they were fixed,
    // longest first.
    order.Unchecked(dqUGes);
    EXPECT_EQ(order.Order(), (QVector<int>{dqR1, dqUFB, dqR2}));
}

TEST(Divider, CounterCheckCases)
{
    struct Case {
        const char* what;
        std::array<double, 4> v;     // Uges, R1, Ufb, R2
        std::array<bool, 4> fixed;
        TDividerQty changed;
        int written;                 // quantity written, -1 none
        // Compared only when written names a quantity; the case with -1 ignores it.
        double value;
        // A null pointer expects no current at all, while an empty string expects a current that
        // is too small to be shown.
        const char* current;
    } cases[] = {
        {"Uges and Ufb fixed, R1 typed: R2 from the current", {5, 3000, 1.25, 0}, {true, false, true, false}, dqR1, dqR2, 1000, "1.25mA"},
        {"R1 and Uges fixed, Ufb typed", {12, 8600, 1.25, 0}, {true, true, false, false}, dqUFB, dqR2, 1000, "1.25mA"},
        {"R2 and Ufb fixed, Uges typed", {12, 0, 1.25, 1000}, {false, false, true, true}, dqUGes, dqR1, 8600, "1.25mA"},
        {"R1 and R2 fixed, Uges typed", {10, 4000, 0, 1000}, {false, true, false, true}, dqUGes, dqUFB, 2, "2mA"},
        {"Ufb typed, Uges solved from R1", {2, 3000, 1.25, 1000}, {false, false, false, false}, dqUFB, dqUGes, 5, "1.25mA"},
        {"Ufb above Uges stops", {5, 3000, 6, 1000}, {true, false, true, false}, dqR1, -1, 0, nullptr},
        {"below 1 µA no current text", {1, 10000000, 0.5, 0}, {true, false, true, false}, dqR1, dqR2, 10000000, ""},
    };
    for (const Case& c : cases) {
        TDividerCheck in;
        in.Value = c.v;
        in.Fixed = c.fixed;
        in.Changed = c.changed;
        const TDividerCheckResult out = DividerCheck(in);
        // Goes through the four quantities to make sure that nothing but the expected one is
        // written; a stray result would overwrite what the user typed.
        for (int k = 0; k < 4; ++k) {
            if (k == c.written) {
                ASSERT_TRUE(out.Written[k].has_value()) << c.what;
                EXPECT_NEAR(*out.Written[k], c.value, 1e-9) << c.what;
            } else {
                EXPECT_FALSE(out.Written[k].has_value()) << c.what << " writes " << k;
            }
        }
        if (!c.current) EXPECT_FALSE(out.Current.has_value()) << c.what;
        else EXPECT_EQ(CurrentText(*out.Current), Dec(c.current)) << c.what;
    }
}

TEST(SmallCalc, LM317AndUrip)
{
    // Vout = 1.25 * (1 + R2 / R1), here 1.25 * (1 + 720 / 240) = 5. Solved for R2 in the next
    // line: 240 * (3.3 / 1.25 - 1) = 393.6.
    EXPECT_EQ(LM317VOut(QStringLiteral("240"), QStringLiteral("720")), QStringLiteral("5"));
    EXPECT_EQ(LM317R2(Dec("3.3"), QStringLiteral("240")), Dec("393.6"));
    EXPECT_TRUE(LM317VOut(QStringLiteral("0"), QStringLiteral("720")).isEmpty());
    EXPECT_TRUE(LM317R2(QString(), QStringLiteral("240")).isEmpty());

    // Two given quantities determine the other two: 10 V and 20 W give I = 2 and R = 10 / 2 = 5.
    // When the division fails, the given values are not shown either.
    struct Case {
        std::array<const char*, 4> in;   // U, R, I, P
        std::array<const char*, 4> out;
    } cases[] = {
        {{"", "4", "2.5", ""}, {"10.0", "4.0", "2.5", "25.0"}},
        {{"10", "4", "", ""}, {"10.0", "4.0", "2.5", "25.0"}},
        {{"10", "", "", "20"}, {"10.0", "5.0", "2.0", "20.0"}},
        {{"", "", "2", "8"}, {"4.0", "2.0", "2.0", "8.0"}},
        {{"10", "0", "", ""}, {"", "", "", ""}},   // no result from a division by 0
    };
    for (const Case& c : cases) {
        std::array<QString, 4> texts;
        for (int k = 0; k < 4; ++k) texts[k] = Dec(c.in[k]);
        const TUripResult r = CalcURIP(texts);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(r.Shown[k], Dec(c.out[k])) << c.in[0] << "/" << c.in[1] << "/" << c.in[2] << "/" << c.in[3] << " #" << k;
            // With two values given, only their own edits stay enabled, even in the case that
            // yields no result.
            EXPECT_EQ(r.Enabled[k], !texts[k].isEmpty());
        }
    }
    // A single value determines nothing yet, so no edit is locked.
    const TUripResult one = CalcURIP({QStringLiteral("10"), QString(), QString(), QString()});
    EXPECT_EQ(one.Enabled, (std::array<bool, 4>{true, true, true, true}));
}

TEST(SmallCalc, Wavelength)
{
    // Frequency unit 3 stands for a factor of 1e9, as the same wavelength from 5.1e9 below shows.
    // Length unit 0 is millimetres and unit 1 is ten times larger.
    const double lambdaMm = LambdaMetres(5.1 * FreqUnitFactor(3)) / LambdaUnitFactor(0);
    EXPECT_EQ(LambdaText(lambdaMm), Dec("60.2004"));
    EXPECT_EQ(LambdaText(lambdaMm / 8), Dec("7.5250"));
    EXPECT_EQ(LambdaText(LambdaMetres(5.1e9) / LambdaUnitFactor(1)), Dec("6.0200"));
    // A frequency of 0 gives 0 and not an infinite wavelength.
    EXPECT_EQ(LambdaMetres(0), 0);
}

// The members are built in the order they are declared, and each needs the one before it: tab is a
// child of main, and page gets both.
struct CalcPage : ::testing::Test {
    std::unique_ptr<QWidget> main = std::make_unique<QWidget>();
    QWidget* tab = new QWidget(main.get());
    TExtrasPage* page = new TExtrasPage(tab, nullptr, nullptr, main.get());
};

TEST_F(CalcPage, DividerWindowThroughItsControls)
{
    QTest::mouseClick(page->btnCalcR, Qt::LeftButton);
    TfrmCalcR* w = page->frmCalcR;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->parentWidget(), main.get());
    EXPECT_EQ(w->grdCalc->item(0, 0)->text(), Dec("1.0 KOhm"));
    EXPECT_EQ(w->grdCalc->item(0, 1)->text(), Dec("1.25 mA"));
    EXPECT_EQ(w->grdCalc->item(0, 2)->text(), Dec("3.0 KOhm"));

    // Selecting first makes the typed 12 replace the old value instead of being added to it.
    w->edUGes->selectAll();
    QTest::keyClicks(w->edUGes, QStringLiteral("12"));
    EXPECT_EQ(w->grdCalc->item(0, 2)->text(), Dec("8.6 KOhm"));

    // Counter-check: Uges and Ufb are fixed at the start; typing R1 solves R2.
    QTest::keyClicks(w->edTest[dqR1], QStringLiteral("3000"));
    // The counter-check has its own Uges, still 5 although the table above now runs with 12: (5 -
    // 1.25) / 3000 = 1.25 mA, and 1.25 / 1.25 mA = 1000.
    EXPECT_EQ(w->edTest[dqR2]->text(), QStringLiteral("1000"));
    EXPECT_EQ(w->lbStrom->text(), Dec("1.25mA"));

    // A fourth Fix box drops the one fixed longest.
    w->chkFix[dqR1]->click();
    // Uges, Ufb and R1 are fixed by now, so this is the fourth box, and Uges has been fixed
    // longest.
    w->chkFix[dqR2]->click();
    EXPECT_FALSE(w->chkFix[dqUGes]->isChecked());
    EXPECT_TRUE(w->chkFix[dqR1]->isChecked() && w->chkFix[dqUFB]->isChecked() && w->chkFix[dqR2]->isChecked());

    // The value list replaces the E12 rows.
    w->edUGes->setText(QStringLiteral("5"));
    w->UpdateWerte({1000, 2200, 4700});
    // One row for each value of the list, used as R2; the first row is the 1000 ohm case from
    // ValueListPicksNearestR1.
    EXPECT_EQ(w->grdCalc->rowCount(), 3);
    EXPECT_EQ(w->grdCalc->item(0, 2)->text(), QStringLiteral("4,7k"));
    EXPECT_EQ(w->grdCalc->item(0, 3)->text(), Dec("36.17"));

    // Closing hides; the next click shows the same window again.
    w->close();
    EXPECT_FALSE(w->isVisible());
    QTest::mouseClick(page->btnCalcR, Qt::LeftButton);
    EXPECT_EQ(page->frmCalcR, w);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(CalcPage, SmallWindowsThroughTheirControls)
{
    QTest::mouseClick(page->btnCalcLM317, Qt::LeftButton);
    TfrmCalcLM317* lm = page->frmCalcLM317;
    ASSERT_NE(lm, nullptr);
    lm->edVOut->clear();
    QTest::keyClicks(lm->edVOut, QStringLiteral("3.3.3"));  // a second separator is dropped
    EXPECT_EQ(lm->edVOut->text(), Dec("3.33"));
    // 240 * (3.33 / 1.25 - 1) = 399.36, worked out from the text after the second separator was
    // dropped.
    EXPECT_EQ(lm->edR2->text(), Dec("399.36"));

    QTest::mouseClick(page->btnCalcURIP, Qt::LeftButton);
    TfrmCalcURIP* u = page->frmCalcURIP;
    ASSERT_NE(u, nullptr);
    QTest::keyClicks(u->ed[uqR], QStringLiteral("4"));
    // The second value completes the pair: U = 4 * 2.5 = 10 and P = 10 * 2.5 = 25. The edits for U
    // and P are then locked.
    QTest::keyClicks(u->ed[uqI], Dec("2.5"));
    EXPECT_EQ(u->lbCalc[uqU]->text(), Dec("10.0"));
    EXPECT_EQ(u->lbCalc[uqP]->text(), Dec("25.0"));
    EXPECT_FALSE(u->ed[uqU]->isEnabled());
    u->ed[uqR]->clear();  // emptying one edit re-enables all
    EXPECT_TRUE(u->ed[uqU]->isEnabled());
    EXPECT_TRUE(u->lbCalc[uqU]->text().isEmpty());

    QTest::mouseClick(page->btnCalcAntenne, Qt::LeftButton);
    TfrmCalcLambda* l = page->frmCalcLambda;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->edLambda->text(), Dec("60.2004"));
    // The fractions halve from one index to the next: index 0 is a half and index 3 a sixteenth,
    // 60.2004 / 16 = 3.7625.
    EXPECT_EQ(l->edFraction[3]->text(), Dec("3.7625"));
    l->cboEinheitL->setCurrentIndex(1);
    EXPECT_EQ(l->edLambda->text(), Dec("6.0200"));
    // Typing the wavelength gives the frequency back.
    l->cboEinheitL->setCurrentIndex(0);
    l->edLambda->setText(Dec("30.1002"));
    // Half the wavelength, 30.1002 instead of 60.2004, means twice the frequency, 10.2 instead of
    // 5.1. The fractions follow the typed wavelength as well.
    EXPECT_EQ(l->edFreq->text(), Dec("10.2000"));
    EXPECT_EQ(l->edFraction[0]->text(), Dec("15.0501"));
}

}  // namespace
