/*
 * Reads a stored date-time by fixed positions into a QDate and a QTime. Digits and separators are
 * checked first, and the calendar check comes last.
 */
#pragma once
// "yyyy-mm-dd[ hh:nn[:ss[.zzz]]]" (blank or "T" between), read without the
// general parser: every stored date-time of a list passes through here, from
// SQLite's UTF-8 bytes as well as from Qt's strings.
#include <QDate>
#include <QTime>

namespace dbtext {

// The outputs are written once the whole shape fits, before the calendar check: "2024-02-30"
// returns false but has already replaced date. Use them only on true.
template <typename Ch>
bool ParseDateTime(const Ch* t, int n, QDate& date, QTime& time)
{
    auto digits = [&](int pos, int count, int& value) {
        if (pos + count > n) return false;
        value = 0;
        for (int i = pos; i < pos + count; ++i) {
            if (t[i] < Ch('0') || t[i] > Ch('9')) return false;
            value = value * 10 + int(t[i] - Ch('0'));
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    // The length test comes first, so t[4] and t[7] are read only when they exist.
    if (n < 10 || !digits(0, 4, y) || t[4] != Ch('-') || !digits(5, 2, mo) || t[7] != Ch('-') || !digits(8, 2, d))
        return false;
    if (n > 10) {
        if ((t[10] != Ch(' ') && t[10] != Ch('T')) || n < 16 || !digits(11, 2, h) || t[13] != Ch(':') ||
            !digits(14, 2, mi))
            return false;
        int pos = 16;
        if (n > pos) {
            if (t[pos] != Ch(':') || !digits(pos + 1, 2, sec)) return false;
            pos += 3;
            if (n > pos) {
                if (t[pos] != Ch('.')) return false;
                int frac = 0, count = 0;
                // Digits past the third are checked but dropped, and missing ones count as zeros:
                // ".5" gives 500 ms, ".123456" gives 123.
                for (int i = pos + 1; i < n; ++i) {
                    if (t[i] < Ch('0') || t[i] > Ch('9')) return false;
                    if (count < 3) {
                        frac = frac * 10 + int(t[i] - Ch('0'));
                        ++count;
                    }
                }
                for (; count < 3; ++count) frac *= 10;
                ms = frac;
            }
        }
    }
    date = QDate(y, mo, d);
    time = QTime(h, mi, sec, ms);
    return date.isValid() && time.isValid();
}

}  // namespace dbtext
