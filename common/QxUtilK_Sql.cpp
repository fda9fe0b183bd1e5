// SQL literals, tolerant number parsing and effort texts.
#include "common/QxUtilK.h"

#include <QLocale>
#include <cmath>

namespace {
constexpr int kDbKindMySQL = 1;

QChar DecimalSep() { return QLocale().decimalPoint().at(0); }

// Tolerates blanks around the number. NaN is not filtered out here, which is why the callers that
// compare with zero test for it.
bool ParseLocaleDouble(const QString& text, double& out)
{
    QLocale loc;
    loc.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    out = loc.toDouble(text.trimmed(), &ok);
    return ok;
}
}  // namespace

QString SQLQuoteStr(const QString& text, int dbKind)
{
    // Blanks and control characters are cut from both ends before quoting, so a text made only of
    // them gives ''. " O'Neil " becomes 'O''Neil'.
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 32) ++b;
    while (e > b && text.at(e - 1).unicode() <= 32) --e;
    QString t = text.mid(b, e - b);
    if (t.isEmpty()) return QStringLiteral("''");
    // MySQL/MariaDB read a backslash as an escape unless NO_BACKSLASH_ESCAPES is set.
    if (dbKind == kDbKindMySQL) t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Drops the time of day. An invalid date formats as empty text and so gives ''.
QString SQLDateStr(const QDateTime& value)
{
    return QLatin1Char('\'') + value.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

QString SQLDateTimeStr(const QDateTime& value)
{
    return QLatin1Char('\'') + value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
}

// Two hex digits per byte: the bytes 10 and 255 give x'0AFF', no bytes give x''.
QString SQLHexStr(const QByteArray& bytes)
{
    return QStringLiteral("x'") + QString::fromLatin1(bytes.toHex().toUpper()) + QLatin1Char('\'');
}

// Both "1.5" and "1,5" read as 1.5 in either kind of locale. "1.234,5" gets two decimal
// separators, cannot be read and returns def.
double StrToFloatAnySep(const QString& text, double def)
{
    QString t = text;
    const QChar sep = DecimalSep();
    qsizetype p = t.indexOf(QLatin1Char('.'));
    if (p >= 0) t[p] = sep;
    p = t.indexOf(QLatin1Char(','));
    if (p >= 0) t[p] = sep;
    double v = 0;
    return ParseLocaleDouble(t, v) ? v : def;
}

double StrToFloatPosDef(const QString& text, double def)
{
    // With 0 as fallback, unreadable text fails the test for a positive value below and ends at
    // def, just like zero and negative numbers.
    const double v = StrToFloatAnySep(text, 0);
    if (std::isnan(v)) return v;
    return v > 0 ? v : def;
}

// NaN compares false with everything, so it needs its own test to pass through instead of being
// replaced by def.
double FloatPosDef(double value, double def) { return (value > 0 || std::isnan(value)) ? value : def; }

double FloatMod(double a, double b)
{
    // Equality at four decimals counts as whole, so 7.00001 is treated as 7 and takes the exact
    // integer path.
    auto whole = [](double x) { return std::round(x * 10000.0) / 10000.0 == std::round(x); };
    if (whole(a) && whole(b)) {
        const long long ra = std::llround(a), rb = std::llround(b);
        if (rb == 0) return std::nan("");  // no remainder by zero, and no crash
        return double(ra % rb);
    }
    // The remainder is the fraction of the quotient times b: 7.5 and 2 give 3.75, then 0.75 * 2 =
    // 1.5. As with the integer %, the sign follows a.
    const long double q = (long double)a / (long double)b;
    long double ip = 0;
    const long double frac = std::modf(q, &ip);
    return double((long double)b * frac);
}

// The result is in days: "1:30" gives 1/24 + 1800/86400 = 0.0625. Hours are taken apart from the
// minutes because they may exceed 23, as in "36:30". Text without a colon is read as a plain
// number.
double TimeTextToFloat(const QString& text, double def)
{
    const qsizetype p = text.indexOf(QLatin1Char(':'));
    if (p < 0) return StrToFloatAnySep(text, def);
    bool ok = false;
    int hours = text.left(p).toInt(&ok);
    if (!ok) hours = 0;
    // The sign belongs to the whole time: "-1:30" is minus one and a half hours.
    const bool negative = text.left(p).trimmed().startsWith(QLatin1Char('-'));
    double result = std::abs(hours) / 24.0;
    // "0" + ":mm[:ss]" read as a time of day.
    const QStringList parts = (QLatin1Char('0') + text.mid(p)).split(QLatin1Char(':'));
    double tod = def;
    if (parts.size() == 2 || parts.size() == 3) {
        bool valid = true;
        int v[3] = {0, 0, 0};
        for (int i = 0; i < parts.size() && valid; ++i) {
            const QString& s = parts[i];
            valid = !s.isEmpty() && s.size() <= 2;
            // isDigit also accepts digits of other scripts, hence the limit to ASCII.
            for (QChar c : s) valid = valid && c.isDigit() && c.unicode() < 128;
            if (valid) v[i] = s.toInt();
        }
        if (valid && v[1] < 60 && v[2] < 60) tod = (v[1] * 60.0 + v[2]) / 86400.0;
    }
    return negative && tod != def ? -(result + tod) : result + tod;
}

// Returns the first match or -1. Only A to Z are folded, so "Ä" and "ä" count as different.
int IndexOfText(const TStringList& list, const QString& text)
{
    auto asciiLower = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + 32) : c;
    };
    for (int i = 0; i < list.Count(); ++i) {
        const QString& s = list[i];
        if (s.size() != text.size()) continue;
        bool eq = true;
        for (qsizetype k = 0; k < s.size() && eq; ++k) eq = asciiLower(s.at(k)) == asciiLower(text.at(k));
        if (eq) return i;
    }
    return -1;
}

// The month is one hex digit, which keeps the code at five characters: 5 November 2024 gives
// "24B05". An invalid date gives an empty text.
QString DateCode(const QDate& date)
{
    if (!date.isValid()) return {};
    return QStringLiteral("%1%2%3")
        .arg(date.year() % 100, 2, 10, QLatin1Char('0'))
        .arg(QString::number(date.month(), 16).toUpper())
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}
