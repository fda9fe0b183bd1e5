#pragma once
#include <QString>

// A date and time format in the program's letters (yyyy, mm month, dd, hh,
// nn minute, ss; "mm" right after an hour is the minute) in Qt's letters.
// Any other letter stays literal.
QString DateFormatToQt(const QString& format);
