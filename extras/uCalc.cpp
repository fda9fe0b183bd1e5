/*
 * Computes the results of several small calculators and returns them as numbers or formatted
 * texts. Where a typed text is read, CalcNumber turns anything unreadable into 0, so a 0 often
 * stands for a missing value and is tested before a division. DividerCheck picks its formula from
 * what is fixed and what changed last, and TFixOrder, the one type here that keeps state between
 * calls, tells which fix has to be released.
 */
#include "extras/uCalc.h"

#include "common/CalcEdit.h"
#include "common/QxUtilK.h"
#include "platform/core/ProgramLocale.h"
#include "print/templates/PrintTemplate.h"

#include <QLocale>
#include <QTime>
#include <cmath>
#include <limits>

double CalcNumber(const QString& text)
{
    double v = 0;
    return ReadTypedNumber(text, v) ? v : 0;
}

QString CalcFormat(const QString& mask, double value) { return PrintFloatMask(mask, value); }

// ---- Voltage divider ----------------------------------------------------------

const std::array<double, 12> E12Values{1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2};

TDividerRow DividerRowE12(double uges, double ufb, double r2)
{
    TDividerRow row;
    // Volts over kOhm give mA and volts over mA give kOhm, so no factor is needed: 5 V, 1.25 V and
    // 1 kOhm give 1.25 mA and R1 = 3.75 / 1.25 = 3 kOhm.
    const double i = r2 != 0 ? ufb / r2 : 0;
    row.I = CalcFormat(QStringLiteral("0.0##"), i) + QStringLiteral(" mA");
    if (i != 0 && uges - ufb > 0) row.R1 = CalcFormat(QStringLiteral("0.0##"), (uges - ufb) / i) + QStringLiteral(" KOhm");
    return row;
}

static QString SIText(double value)
{
    // The prefix helper writes the machine's mark; the window shows the program's.
    QString s = FormatSIValue(CalcFormat(QStringLiteral("0.##################"), value), true);
    return s.replace(QLocale().decimalPoint(), ProgramLocale().decimalPoint());
}

TDividerRow DividerRowList(double uges, double ufb, double r2, const QVector<double>& values)
{
    TDividerRow row;
    row.TolSet = true;
    if (r2 == 0) return row;
    const double i = ufb / r2;
    row.I = SIText(i);
    if (i == 0 || uges - ufb <= 0) return row;
    const double ideal = (uges - ufb) / i;
    int best = -1;
    double bestDev = std::numeric_limits<double>::infinity();
    for (int k = 0; k < values.size(); ++k) {
        if (values[k] == 0) continue;  // no deviation from a zero value
        // The deviation is relative to the list value. For an ideal 3000 ohm, 2700 is off by 0.111
        // and 3300 by 0.091, so 3300 wins with Tol 9.09; a value below the ideal gives a negative
        // Tol.
        const double dev = std::fabs(1 - ideal / values[k]);
        if (dev < bestDev) bestDev = dev, best = k;
    }
    if (best < 0) return row;
    row.R1 = SIText(values[best]);
    row.Tol = CalcFormat(QStringLiteral("0.##"), (1 - ideal / values[best]) * 100);
    return row;
}

// Checking a box again keeps its place in the order. With four in the list the oldest is only
// reported; it stays fixed until Unchecked is called for it.
int TFixOrder::Checked(int qty)
{
    if (!order_.contains(qty)) order_.append(qty);
    return order_.size() > 3 ? order_.first() : -1;
}

void TFixOrder::Unchecked(int qty) { order_.removeAll(qty); }

// The branches go by precedence: the fixed pairs R1 with Uges, R2 with Ufb and R1 with R2 come
// first, then the quantity changed last decides. A branch that lacks a value it needs returns with
// Written and Current empty. Results go only into out, so the inputs stay as given.
TDividerCheckResult DividerCheck(const TDividerCheck& in)
{
    TDividerCheckResult out;
    const double U = in.Value[dqUGes], F = in.Value[dqUFB], R1 = in.Value[dqR1], R2 = in.Value[dqR2];
    const double S = R1 + R2;
    const bool fixU = in.Fixed[dqUGes], fixF = in.Fixed[dqUFB], fixR1 = in.Fixed[dqR1], fixR2 = in.Fixed[dqR2];
    const TDividerQty ch = in.Changed;
    double I = 0;
    auto& W = out.Written;

    // Ufb above Uges can only go on when both resistors are fixed, because then one voltage is
    // recomputed from the other.
    if (F > U && !in.UGesEmpty && !(fixR1 && fixR2)) return out;
    bool wentOn = false;
    if (fixR1 && fixU) {
        if (U == 0 || R1 == 0 || F > U || (F == 0 && R2 == 0)) return out;
        // Without Ufb the current follows from the whole chain: 5 V over 3000 + 1000 ohm is 1.25
        // mA.
        I = F > 0 ? (U - F) / R1 : (S != 0 ? U / S : 0);
        if (I == 0) return out;
        wentOn = true;
        if (fixR2) {
            if (R2 > 0) W[dqUFB] = R2 * I;
        } else if (fixF) {
            if (F > 0) W[dqR2] = F / I;
        } else if (ch == dqUFB) W[dqR2] = F / I;
        else if (ch == dqR2) W[dqUFB] = R2 * I;
        else if (F > 0) W[dqR2] = F / I;
        else if (R2 > 0) W[dqUFB] = R2 * I;
    } else if (fixR2 && fixF) {
        if (F == 0 || R2 == 0 || F > U || (U == 0 && R1 == 0)) return out;
        // R2 and Ufb alone settle the current: 1.25 V on 1000 ohm is 1.25 mA, so with Uges at 5 V
        // R1 becomes 3000 ohm.
        I = F / R2;
        wentOn = true;
        if (fixR1) {
            if (R1 > 0) W[dqUGes] = S * I;
        } else if (fixU) {
            if (F > 0) W[dqR1] = (U - F) / I;
        } else if (ch == dqUGes) W[dqR1] = (U - F) / I;
        else if (ch == dqR1) W[dqUGes] = S * I;
        else if (U > 0) W[dqR1] = (U - F) / I;
        else if (R1 > 0) W[dqUGes] = S * I;
    } else if (fixR1 && fixR2) {
        if (R1 == 0 || R2 == 0 || (ch == dqUGes && U == 0) || (ch == dqUFB && F == 0) || S == 0) return out;
        // A changed R1 keeps Uges and moves Ufb, a changed R2 keeps Ufb and moves Uges. When the
        // voltage to keep is 0, nothing is computed and Current stays empty.
        if (ch == dqUGes || (ch == dqR1 && U > 0)) {
            I = U / S;
            W[dqUFB] = I * R2;
            wentOn = true;
        } else if (ch == dqUFB || (ch == dqR2 && F > 0)) {
            I = F / R2;
            W[dqUGes] = I * S;
            wentOn = true;
        }
    } else if (ch == dqUGes || ch == dqR1) {
        if (U == 0 || R1 == 0 || F > U || (F == 0 && R2 == 0)) return out;
        I = (U - F) / R1;
        if (I == 0) return out;
        wentOn = true;
        if (fixF || (R2 == 0 && !fixR2)) W[dqR2] = F / I;
        else W[dqUFB] = R2 * I;
    } else {
        if (F == 0 || R2 == 0 || F > U || (U == 0 && R1 == 0)) return out;
        I = F / R2;
        wentOn = true;
        // At least one of Uges and R1 is known here. R1 gives way when Uges is fixed or R1 is
        // still 0; otherwise R1 stands and Uges is written.
        if (fixU || (R1 == 0 && !fixR1)) W[dqR1] = (U - F) / I;
        else W[dqUGes] = R1 * I + F;
    }
    if (wentOn) out.Current = I;
    return out;
}

QString CurrentText(double amps)
{
    // Tested from the largest unit down: 0.0125 A becomes 12.5mA. A negative current passes none
    // of the tests and gives the empty text.
    if (amps >= 1) return CalcFormat(QStringLiteral("0.###"), amps) + QStringLiteral("A");
    if (amps >= 0.001) return CalcFormat(QStringLiteral("0.###"), amps * 1000) + QStringLiteral("mA");
    if (amps >= 0.000001) return CalcFormat(QStringLiteral("0.###"), amps * 1000000) + QStringLiteral("µA");
    return {};
}

// ---- LM317 / LM350 --------------------------------------------------------------

static constexpr double kVRef = 1.25;

QString LM317VOut(const QString& r1, const QString& r2)
{
    const double a = CalcNumber(r1), b = CalcNumber(r2);
    if (r1.isEmpty() || r2.isEmpty() || a == 0) return {};
    // With 240 and 720 ohm this is 1.25 * (3 + 1) = 5 V; LM317R2 solves the same equation for R2.
    return CalcFormat(QStringLiteral("0.##"), kVRef * (b / a + 1));
}

QString LM317R2(const QString& vout, const QString& r1)
{
    if (vout.isEmpty() || r1.isEmpty()) return {};
    return CalcFormat(QStringLiteral("0.##"), (CalcNumber(vout) / kVRef - 1) * CalcNumber(r1));
}

// ---- U R I P -------------------------------------------------------------------

TUripResult CalcURIP(const std::array<QString, 4>& texts)
{
    TUripResult res;
    int given = 0;
    for (const QString& t : texts)
        if (!t.isEmpty()) ++given;
    // Below two inputs all four stay enabled, as the defaults of TUripResult say; from two on only
    // the filled ones do.
    if (given < 2) return res;
    std::array<double, 4> v{};
    for (int k = 0; k < 4; ++k) {
        res.Enabled[k] = !texts[k].isEmpty();
        v[k] = res.Enabled[k] ? CalcNumber(texts[k]) : 0;
    }
    const auto& e = res.Enabled;
    double U = v[uqU], R = v[uqR], I = v[uqI], P = v[uqP];
    if (e[uqU] && e[uqR]) I = U / R, P = U * I;
    else if (e[uqU] && e[uqI]) R = U / I, P = U * I;
    else if (e[uqU] && e[uqP]) R = U * U / P, I = U / R;
    else if (e[uqR] && e[uqI]) U = R * I, P = U * I;
    else if (e[uqR] && e[uqP]) U = std::sqrt(P * R), I = P / U;
    else R = P / (I * I), U = I * R;
    // A division by 0 gives no result.
    for (double x : {U, R, I, P})
        if (!std::isfinite(x)) return res;
    res.Shown[uqU] = CalcFormat(QStringLiteral("0.0###"), U);
    res.Shown[uqR] = CalcFormat(QStringLiteral("0.0###"), R);
    res.Shown[uqI] = CalcFormat(QStringLiteral("0.0#####"), I);
    res.Shown[uqP] = CalcFormat(QStringLiteral("0.0###"), P);
    return res;
}

// ---- Wavelength -----------------------------------------------------------------

static constexpr double kLight = 299792458;
static constexpr double kVelocity = 0.9764526906866609;

double FreqUnitFactor(int unit)
{
    static const double f[] = {1, 1e3, 1e6, 1e9};
    return unit >= 0 && unit < 4 ? f[unit] : 1;
}

double LambdaUnitFactor(int unit)
{
    static const double f[] = {0.001, 0.01, 1, 1000};
    return unit >= 0 && unit < 4 ? f[unit] : 1;
}

double LambdaMetres(double hertz) { return hertz != 0 ? kLight / kVelocity / hertz : 0; }

QString LambdaText(double value)
{
    QString s = QString::number(value, 'f', 4);
    // QString::number writes a point in any locale and no group marks, so only the decimal mark is
    // replaced.
    s.replace(QLatin1Char('.'), ProgramLocale().decimalPoint());
    return s;
}

// ---- Timer and currency -----------------------------------------------------------

int StartTimeSeconds(const QString& text)
{
    qint64 v = 0, t = 0;
    for (const QChar c : text) {
        // '1:30:' takes t to 1 and then to 90, and the closing mark leaves v at 0, so the result
        // is 5400. Other characters are skipped.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) v = v * 10 + (c.unicode() - '0');
        else if (QStringLiteral(",-.:;").contains(c)) t = t * 60 + v, v = 0;
        // Nine characters at most reach here; keep clear of an overflow anyway.
        if (v > 1000000000 || t > 1000000000) return 0;
    }
    return int(std::min<qint64>(t * 60 + v, std::numeric_limits<int>::max()));
}

QString TimerText(int seconds)
{
    QString format = ProgramLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));  // no time zone for a counter
    // QTime wraps at midnight: at 86400 seconds the clock part starts again from zero, while the
    // bracket keeps the full count.
    QString text = QTime(0, 0).addSecs(seconds).toString(format.trimmed());
    if (seconds >= 60) text += QStringLiteral(" (") + QString::number(seconds) + QStringLiteral(" sec)");
    return text;
}

void ExchangeCalc(const QString& rate, const QString& amount, QString& divided, QString& multiplied)
{
    const double r = CalcNumber(rate), a = CalcNumber(amount);
    if (r != 0 && a != 0) {
        // An amount of 100 at a rate of 1.25 gives 80 divided and 125 multiplied.
        divided = CalcFormat(QStringLiteral("0.00##"), a / r);
        multiplied = CalcFormat(QStringLiteral("0.00##"), a * r);
    } else {
        divided = multiplied = CalcFormat(QStringLiteral("0.00"), 0);
    }
}
