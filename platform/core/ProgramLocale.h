#pragma once
// The program's numbers and dates are German on every machine ("1.000,5",
// "17.12.2026"), whatever the system locale says; edit texts stay plain so
// that they read back.
#include <QLocale>

inline const QLocale& ProgramLocale()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

// "1000,5" -> "1.000,5": the integer digits in groups of three (a four-digit
// number too, which the locale's own rule leaves alone).
inline QString GroupThousands(const QString& number)
{
    const qsizetype comma = number.indexOf(QLatin1Char(','));
    const qsizetype end = comma < 0 ? number.size() : comma;
    qsizetype start = 0;
    while (start < end && !number[start].isDigit()) ++start;
    QString digits = number.mid(start, end - start);
    digits.remove(QLatin1Char('.'));
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char('.'));
    return number.left(start) + digits + number.mid(end);
}

// A number with minDigits to maxDigits places in the program's German form,
// trailing zeros beyond minDigits dropped ("0.00###" gives "2,10", "2,125").
inline QString ProgramNumber(double v, int minDigits, int maxDigits)
{
    const QLocale& l = ProgramLocale();
    QString t = l.toString(v, 'f', maxDigits);
    const QString point = l.decimalPoint();
    const qsizetype at = t.lastIndexOf(point);
    const qsizetype keep = at + point.size() + minDigits;
    while (at >= 0 && t.size() > keep && t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(point)) t.chop(point.size());
    return t;
}
