#pragma once
// Numbers handed out from `param` rows (order, offer, project, device and RMA
// numbers, barcode counters). The row is raised by one UPDATE inside a
// transaction and read back, so two workstations never get the same value.
#include <QDateTime>
#include <QString>

class TZConnection;

// Raises the counter row (ParNr, ParName) to at least `atLeast` and then by
// one, and returns the new value. A missing row is created with atLeast + 1.
// Runs in its own transaction (nested into the caller's when one is open).
qint64 NextParamCounter(TZConnection* connection, int parNr, const QString& parName, qint64 atLeast = 0);

// The number-format scheme: "#" runs take the counter, "$D<pattern>$" the date,
// "$DA$" and "$A$" the date code.
QString ApplyNumberFormat(QString format, qint64 counter, const QDateTime& now);
// Takes the next number of the number-format row `parNr` (one row per number,
// whatever its name became; created with `parName` and its default format when
// missing) in one transaction and stores the text produced.
QString NextFormattedNumber(TZConnection* db, int parNr, const QString& parName, const QString& defaultFormat,
                            const QDateTime& now = QDateTime::currentDateTime());
