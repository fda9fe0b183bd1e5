#pragma once
// Numbers handed out from `param` rows (order, offer, project and device
// numbers, barcode counters). The row is raised by one UPDATE inside a
// transaction and read back, so two workstations never get the same value.
#include <QString>

class TZConnection;

// Raises the counter row (ParNr, ParName) to at least `atLeast` and then by
// one, and returns the new value. A missing row is created with atLeast + 1.
// Runs in its own transaction (nested into the caller's when one is open).
qint64 NextParamCounter(TZConnection* connection, int parNr, const QString& parName, qint64 atLeast = 0);
