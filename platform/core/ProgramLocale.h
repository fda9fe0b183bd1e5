#pragma once
// The program's numbers and dates are German on every machine ("1.000,5",
// "17.12.2026"), whatever the system locale says; edit texts stay plain so
// that they read back.
#include <QLocale>
#include <cmath>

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

// A number with no format of its own in the program's German form, as short
// as it reads exactly and without groups, so that an edit reads it back:
// "0,25", "-37,445404", "1234,5".
inline QString ProgramFloatText(double v)
{
    QString t = QString::number(v, 'g', 15);
    if (t.contains(QLatin1Char('e'))) {
        t = QString::number(v, 'f', 15);
        while (t.contains(QLatin1Char('.')) && t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

// A number as a German user types it: "1,5", "1.234,5", "1.234.567"; a single
// "." is the decimal mark too ("1.5"), as the program wrote them before.
inline bool ReadProgramNumber(const QString& text, double& value)
{
    QString t = text.trimmed();
    if (t.contains(QLatin1Char(','))) {
        if (t.count(QLatin1Char(',')) > 1) return false;
        t.remove(QLatin1Char('.'));
    } else if (t.count(QLatin1Char('.')) > 1) {
        t.remove(QLatin1Char('.'));
    }
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    value = c.toDouble(t, &ok);
    return ok && std::isfinite(value);
}
