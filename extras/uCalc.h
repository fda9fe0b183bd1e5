#pragma once
// The arithmetic of the extras' calculators, without widgets: the voltage
// divider and its counter-check, the LM317 regulator, Ohm's law and the
// wavelength. Texts that are not numbers count as 0.
#include <QString>
#include <QVector>
#include <array>
#include <optional>

// A number typed by the user ("." or "," as separator); 0 when it is none.
double CalcNumber(const QString& text);
// The program's float masks ("0.0##"), with the locale's decimal separator.
QString CalcFormat(const QString& mask, double value);

// ---- Voltage divider ----------------------------------------------------------

// E12 base values, used as kOhm.
extern const std::array<double, 12> E12Values;

struct TDividerRow {
    QString I, R1, Tol;
    bool TolSet = false;  // the E12 rows leave Tol as it stands
};
// One row with an E12 value r2 in kOhm (current in mA, R1 in kOhm).
TDividerRow DividerRowE12(double uges, double ufb, double r2);
// One row with r2 (ohm) from a value list: R1 is the list value nearest to the
// ideal one (the earliest on ties), Tol its deviation in percent.
TDividerRow DividerRowList(double uges, double ufb, double r2, const QVector<double>& values);

// Which quantity of the counter-check.
enum TDividerQty { dqUGes = 0, dqR1 = 1, dqUFB = 2, dqR2 = 3 };

// The checked Fix boxes in the order they were checked; at most three stay.
class TFixOrder {
public:
    // Returns the box that has to be unchecked now, or -1.
    int Checked(int qty);
    void Unchecked(int qty);
    bool IsFixed(int qty) const { return order_.contains(qty); }
    const QVector<int>& Order() const { return order_; }

private:
    QVector<int> order_;
};

struct TDividerCheck {
    std::array<double, 4> Value{};  // by TDividerQty
    std::array<bool, 4> Fixed{};
    bool UGesEmpty = false;  // the Uges edit holds no text
    TDividerQty Changed = dqUGes;
};
struct TDividerCheckResult {
    std::array<std::optional<double>, 4> Written;  // results, by TDividerQty
    std::optional<double> Current;  // in A, when a case went on
};
TDividerCheckResult DividerCheck(const TDividerCheck& in);
// "0.###A", "0.###mA", "0.###µA"; empty below 1 µA.
QString CurrentText(double amps);

// ---- LM317 / LM350 --------------------------------------------------------------

// Vout from R1 and R2 texts; empty when one is missing or R1 is 0.
QString LM317VOut(const QString& r1, const QString& r2);
// R2 from Vout and R1 texts; empty when one is missing.
QString LM317R2(const QString& vout, const QString& r1);

// ---- U R I P -------------------------------------------------------------------

enum TUripQty { uqU = 0, uqR = 1, uqI = 2, uqP = 3 };
struct TUripResult {
    std::array<bool, 4> Enabled{true, true, true, true};
    std::array<QString, 4> Shown;  // result labels, empty when nothing is computed
};
// Inputs as typed (U in V, R in Ohm, I in A, P in W).
TUripResult CalcURIP(const std::array<QString, 4>& texts);

// ---- Wavelength -----------------------------------------------------------------

// Unit boxes: Hz, KHz, MHz, GHz and mm, cm, m, km.
double FreqUnitFactor(int unit);    // to Hz
double LambdaUnitFactor(int unit);  // metres per unit
// Wavelength in metres of a frequency in Hz; 0 for no frequency.
double LambdaMetres(double hertz);
// The window's number format: four decimals.
QString LambdaText(double value);

// ---- Timer and currency -----------------------------------------------------------

// Start time in seconds: digits build a field, each of , - . : ; closes one
// (fields count as hours, minutes, seconds from the right); '1:30' is 90.
int StartTimeSeconds(const QString& text);
// The counter as a time of day in the locale's long time format, from 60 s on
// followed by " (n sec)".
QString TimerText(int seconds);
// Amount divided by and multiplied with the rate ("." and "," both read as
// the decimal separator); "0.00" twice when either is 0.
void ExchangeCalc(const QString& rate, const QString& amount, QString& divided, QString& multiplied);
