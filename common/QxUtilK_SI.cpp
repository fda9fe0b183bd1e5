// Values with SI prefix letters: stored as plain numbers, shown as 4.7k.
#include "common/QxUtilK.h"

#include <QLocale>
#include <cmath>

namespace {
// Position 5 means no prefix and each step away from it is a factor of 1000, so FormatSIValue and
// ParseSIValue both count from 5.
const QChar kPrefix[11] = {QLatin1Char('f'), QLatin1Char('p'), QLatin1Char('n'), QChar(0x00B5), QLatin1Char('m'),
                           QLatin1Char(' '), QLatin1Char('k'), QLatin1Char('M'), QLatin1Char('G'), QLatin1Char('T'),
                           QLatin1Char('P')};

QChar LocaleSep() { return QLocale().decimalPoint().at(0); }
QChar OtherSep() { return LocaleSep() == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(','); }

// Strict reading in the default locale: where the comma is the decimal separator, "1.234" fails
// instead of becoming 1234. NaN and infinity count as unreadable.
bool ReadNumber(const QString& text, double& v)
{
    QLocale loc;
    loc.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    v = loc.toDouble(text, &ok);
    return ok && std::isfinite(v);
}

// Swaps one separator and no more, so "1.234,5" ends up with two decimal separators and ReadNumber
// refuses it.
QString ReplaceFirstOtherSep(QString s)
{
    const qsizetype p = s.indexOf(OtherSep());
    if (p >= 0) s[p] = LocaleSep();
    return s;
}

// Removes the rounding tail of a floating-point text: 4.700001 -> 4.7.
QString NoiseTrim(QString t)
{
    const qsizetype p = t.indexOf(LocaleSep());
    if (p < 0) return t;
    // The last digit is skipped as the rounding digit, then the zeros before it are passed. In
    // "4.700001" i runs from 6 down to 2, and 7 - 2 = 5 is enough to cut; "4.70001" reaches only 4
    // and stays.
    qsizetype i = t.size() - 2;
    while (i > p + 1 && t.at(i) == QLatin1Char('0')) --i;
    if (t.size() - 1 - i >= 5) {
        t.chop(1);
        while (t.size() > 1 && t.endsWith(QLatin1Char('0'))) t.chop(1);
        while (t.size() > 1 && t.endsWith(LocaleSep())) t.chop(1);
    }
    return t;
}

// The trim never turns a value that is not zero into "0".
QString SafeNoiseTrim(const QString& t)
{
    const QString trimmed = NoiseTrim(t);
    double before = 0, after = 0;
    // "0.000001" would be cut to "0", so the untrimmed text is returned for it.
    if (ReadNumber(trimmed, after) && after == 0 && ReadNumber(t, before) && before != 0) return t;
    return trimmed;
}

// "0.######": at most `decimals` places, no trailing zeros, locale separator.
QString FormatPlain(double v, int decimals)
{
    QString s = QString::number(v, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    // -0.0000001 at six decimals becomes "-0.000000", which the stripping above leaves as "-0".
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    s.replace(QLatin1Char('.'), LocaleSep());
    return s;
}
}  // namespace

bool IsSIPrefixUnit(const QString& fieldName)
{
    static const char* const kNoPrefix[] = {"[%]", "[dB]", "[\xC2\xB0" "C]", "[\xC2\xB0" "F]", "[\xC2\xB0" "K]"};
    for (const char* u : kNoPrefix)
        if (fieldName.contains(QString::fromUtf8(u))) return false;
    const qsizetype open = fieldName.indexOf(QLatin1Char('['));
    return open >= 0 && fieldName.indexOf(QLatin1Char(']'), open + 1) > open;
}

QString FormatSIValue(const QString& number, bool scale)
{
    if (number.toUpper().contains(QLatin1Char('E'))) scale = false;
    if (number.size() > 1 && scale) {
        double v = 0;
        if (!ReadNumber(ReplaceFirstOtherSep(number), v)) return number;
        if (v == 0) return QStringLiteral("0");
        const double original = v;
        const bool negative = v < 0;
        v = std::fabs(v);
        // 4700 becomes 4.7 at index 6, shown as "4.7k"; 0.05 becomes 50 at index 4, shown as
        // "50m". Values from 0.1 up to 1000 stay unscaled, so 0.5 is not turned into "500m". The
        // index limits stop at the ends of kPrefix, where the mantissa may leave its usual range.
        int index = 5;
        if (v >= 1000) {
            while (v >= 1000 && index < 10) {
                v /= 1000;
                ++index;
            }
        } else if (v < 0.1) {
            while (v < 1 && index > 0) {
                v *= 1000;
                --index;
            }
        }
        QString mantissa = FormatPlain(v, 6);
        if (mantissa == QLatin1String("0")) {
            // Below what six decimals of femto show: keep the value in exponent form.
            QString e = QString::number(original, 'g', 6);
            e.replace(QLatin1Char('.'), LocaleSep());
            return e;
        }
        QString out = (negative ? QStringLiteral("-") : QString()) + mantissa;
        if (index != 5) out += kPrefix[index];
        return out;
    }
    double v = 0;
    if (ReadNumber(number, v)) return SafeNoiseTrim(number);
    return number;
}

QString ParseSIValue(const QString& text)
{
    // Counting code points takes the last character off whole, even when it is a surrogate pair.
    const QList<uint> cps = text.toUcs4();
    if (cps.size() <= 1) return text;
    const QString last = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cps.last()), 1);
    const QString numberPart = text.left(text.size() - last.size());
    double v = 0;
    if (!ReadNumber(ReplaceFirstOtherSep(numberPart), v)) return text;
    QChar letter = last.size() == 1 ? last.at(0) : QChar();
    if (letter == QLatin1Char('u')) letter = QChar(0x00B5);
    int index = -1;
    for (int i = 0; i < 11; ++i)
        if (kPrefix[i] == letter) index = i;
    // A trailing blank matches position 5 but is no prefix, so the text goes back unchanged, as it
    // does for an unknown letter.
    if (index < 0 || index == 5) return text;
    for (int i = index; i < 5; ++i) v /= 1000;
    for (int i = 5; i < index; ++i) v *= 1000;
    // 19 decimals leave room for femto values, and the trim then removes a one-digit rounding tail
    // left by the divisions.
    return SafeNoiseTrim(FormatPlain(v, 19));
}
