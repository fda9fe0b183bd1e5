/*
 * Finds the birthday that falls into the reminder window by trying it in the years around today.
 */
#include "app/Reminders.h"

namespace {
QDate InYear(const QDate& birthday, int year)
{
    if (birthday.month() == 2 && birthday.day() == 29 && !QDate::isLeapYear(year)) return QDate(year, 2, 28);
    return QDate(year, birthday.month(), birthday.day());
}
}  // namespace

QDate DueBirthday(const QDate& birthday, const QDate& last, int added, const QDate& today)
{
    if (!birthday.isValid() || !last.isValid() || !today.isValid()) return {};
    const QDate from = last.addDays(added);
    const QDate to = today.addDays(2);
    // With last 30 December, added 0 and today 31 December, a 1 January birthday matches only in
    // the third year tried.
    for (int year = today.year() - 1; year <= today.year() + 1; ++year) {
        const QDate b = InYear(birthday, year);
        if (b > from && b < to) return b;
    }
    return {};
}
