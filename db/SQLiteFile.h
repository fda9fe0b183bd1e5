#pragma once
// Checks of an SQLite database file made before it is opened, so that a file
// that is no database is refused instead of being written into.
#include <QString>
#include <QStringList>

class QRegularExpression;

// Why the file cannot be an SQLite database (it is a folder, it does not
// begin with the SQLite header, it is shorter than its header says); empty
// when it looks sound, is empty (a new database) or does not exist.
QString SQLiteFileProblem(const QString& fileName);

// The file exists and nobody may write it (no write bit set), so it is opened
// read-only; the owner's mode counts also for root.
bool SQLiteFileReadOnly(const QString& fileName);

// PRAGMA integrity_check on its own connection; "ok" when sound, else the
// first problem it reports (or the error that stopped it).
QString SQLiteIntegrity(const QString& fileName);

// Removes the files in folder whose names match pattern (whole name) and that
// no running process has open; files changed in the last minute stay too (a
// run that made one may not have opened it yet), and so does keep. Returns the
// removed paths.
QStringList RemoveLeftoverFiles(const QString& folder, const QRegularExpression& pattern, const QString& keep = {});
