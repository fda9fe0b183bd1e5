#pragma once
// The unattended backup of the main database (the -b switch): a consistent
// copy written under a name of its own beside the target, checked, and
// renamed over the target only when complete; one status line appended to
// the target + ".END".
#include <QString>

class TZConnection;

// The backup file name for a target: empty gives ./Backup/<yymmdd> Backup.sq3
// beside the program, an existing folder (with or without a trailing
// separator) gives that name inside it, anything else gets ".sq3" unless it
// already ends so.
QString BackupTargetName(const QString& target);

// Runs the backup of db into target and appends the status line. db: the main
// connection as the batch start left it; nullptr when the database could not
// be opened (failure names why). Returns the exit code: 0 when the backup was
// made and recorded, 1 otherwise. The old backup is never touched by a
// failed run.
int AutoBackup(const QString& target, TZConnection* db, const QString& failure = QString());

// Appends one line to a status file in a single write (the file is created
// with the UTF-8 byte-order mark when new), so that concurrent runs never
// lose each other's lines. False when it could not be written.
bool AppendStatusLine(const QString& statusFile, const QString& line);

