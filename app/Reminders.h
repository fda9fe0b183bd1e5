#pragma once
// The daily reminder rules: which birthdays fall into the window since the
// last check. Kept apart from the timer so the calendar rules are testable.
#include <QDate>

// The date on which a birthday falls inside the window (last + added, today + 2),
// both ends excluded, looking at the years around today so that a window
// across a year end finds it; an invalid date when none does. 29 February
// falls on 28 February in other years.
QDate DueBirthday(const QDate& birthday, const QDate& last, int added, const QDate& today);
