/*
 * Decodes the code printed on an SMD part into a value, worded both as resistance and as
 * capacitance, and looks codes up in the loaded marking table. Decoding tries the digit reading
 * first and turns to the letter table only when that gives less than 1. The search is independent
 * of the decoder.
 */
#include "extras/uSmdCode.h"

#include "platform/core/ProgramLocale.h"

#include <QLocale>
#include <cmath>

namespace {

struct TLetter {
    char letter;
    double mantissa;
};
// Letters compared case-sensitively.
constexpr TLetter kCapLetters[] = {
    {'A', 1.0}, {'B', 1.1}, {'C', 1.2}, {'D', 1.3}, {'E', 1.5}, {'F', 1.6}, {'G', 1.8}, {'H', 2.0}, {'J', 2.2},
    {'K', 2.4}, {'L', 2.7}, {'M', 3.0}, {'N', 3.3}, {'P', 3.6}, {'Q', 3.9}, {'R', 4.3}, {'S', 4.7}, {'T', 5.1},
    {'U', 5.6}, {'V', 6.2}, {'W', 6.8}, {'X', 7.5}, {'Y', 8.2}, {'Z', 9.1}, {'a', 2.5}, {'b', 3.5}, {'d', 4.0},
    {'e', 4.5}, {'f', 5.0}, {'m', 6.0}, {'n', 7.0}, {'t', 8.0}, {'y', 9.0},
};

int DigitOf(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : -1; }

}  // namespace

TSmdValue DecodeSmdValue(const QString& code)
{
    TSmdValue res;
    double v = 0;
    if (!code.isEmpty()) {
        // "4702" gives 470 here and two zeros below, so 47000. A letter counts as 0, which takes
        // "S3" to the letter branch.
        for (qsizetype k = 0; k + 1 < code.size(); ++k) v = v * 10 + std::max(DigitOf(code[k]), 0);
        const int zeros = std::max(DigitOf(code.back()), 0);
        for (int z = 0; z < zeros; ++z) v *= 10;
    }
    if (v < 1) {
        v = 0;
        if (code.size() != 2) return res;
        const int digit = DigitOf(code[1]);
        if (digit < 0 || digit == 8) return res;
        bool found = false;
        for (const TLetter& l : kCapLetters)
            if (code[0] == QLatin1Char(l.letter)) {
                // "S3" is 4.7 * 1000 = 4700 pF; the digit 9 means a tenth, so "S9" is 0.47 pF.
                v = digit == 9 ? l.mantissa / 10 : l.mantissa * std::pow(10.0, digit);
                found = true;
            }
        if (!found) return res;
    }
    QString ohm = QStringLiteral("Ohm"), cap = QStringLiteral("pF");
    // The tests are strict: 47000 becomes 47 KOhm or 47 nF, but exactly 1000 keeps the small unit.
    if (v > 1000) {
        v /= 1000;
        ohm = QStringLiteral("KOhm"), cap = QStringLiteral("nF");
        if (v > 1000) {
            v /= 1000;
            ohm = QStringLiteral("MOhm"), cap = QStringLiteral("µF");
        }
    }
    // Shortest plain text: 0.91, not 0.90999...
    QString number = QString::number(v, 'g', 12);
    number.replace(QLatin1Char('.'), ProgramLocale().decimalPoint());
    res.Valid = true;
    // The scaled number, 47 for 47000; its unit is only in the two texts.
    res.Value = v;
    res.Resistance = number + QLatin1Char(' ') + ohm;
    res.Capacitance = number + QLatin1Char(' ') + cap;
    return res;
}

std::vector<int> SearchSmdTable(const TSmdTable& table, const QString& code)
{
    // Indexes into table.Rows, ascending. A row too short to have the column is found by "?"
    // alone.
    std::vector<int> hits;
    const qsizetype col = table.Columns.indexOf(QStringLiteral("stempel"));
    const QString c = code.toUpper();
    if (col < 0 || c.isEmpty()) return hits;
    for (int k = 0; k < int(table.Rows.size()); ++k) {
        const QStringList& row = table.Rows[size_t(k)];
        if (c == QLatin1String("?") || (col < row.size() && row[col].toUpper().startsWith(c))) hits.push_back(k);
    }
    return hits;
}
