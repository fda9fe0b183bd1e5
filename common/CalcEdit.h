#pragma once
// Number edits: key filters that turn "." and "," into the decimal separator,
// and Enter that evaluates a small expression strictly left to right
// ("2+3*4" gives 20; a "-" right after an operator is the number's sign).
#include "platform/core/Exceptions.h"

#include <QChar>
#include <QString>

class QLineEdit;

// The program's format settings (German on every machine; tests set them).
extern QChar DecimalSeparator;
extern QChar DateSeparator;
extern QChar TimeSeparator;
extern QString ShortDateFormat;  // "dd.mm.yyyy" letters

class EZeroDivide : public Exception {
public:
    EZeroDivide() : Exception(QStringLiteral("Division durch Null")) {}
};

// A number as a German user types it: "1,5", "1.234,50", "1.234.567"; a
// single "." counts as the decimal mark too ("1.5"). False when it is none.
bool ReadTypedNumber(const QString& text, double& value);
// The value of a calculator text; raises EZeroDivide on a division by zero.
double CalcText(const QString& text);
// "0.####" with the decimal separator.
QString FormatCalcResult(double value);

// Key-down handlers set key to 0 when they consumed it; character filters
// set the character to the null character to drop it.
void edCalcKeyDown(QLineEdit* edit, int& key);
void edFloatKeyDown(QLineEdit* edit, int& key);
void edIntKeyDown(QLineEdit* edit, int& key);
void edFloatKeyPress(QLineEdit* edit, QChar& ch);
void edIntKeyPress(QLineEdit* edit, QChar& ch);
void edFloatTimeKeyPress(QLineEdit* edit, QChar& ch);

enum class TNumberEditKind { Calc, Float, Int, FloatTime };
// Attaches the key-down handler and character filter of the kind.
void InstallNumberEdit(QLineEdit* edit, TNumberEditKind kind);
