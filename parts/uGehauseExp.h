#pragma once
// The exchange of packages with a second SQLite file, without widgets: which
// file may be opened, opening it (a new file gets the program's schema), and
// copying one package with its pictures from one database to the other.
#include <QString>

class TZConnection;

// The file's path with links and "." / ".." resolved (for a file not yet
// there: its folder's path resolved).
QString CanonicalDatabasePath(const QString& file);
// False when the file is the main database's own file (an SQLite main database).
bool ExchangeFileAllowed(TZConnection* main, const QString& file);

// Connects exp to the file; a new or empty file first gets the whole schema.
// Raises when the file has no package and picture tables.
void OpenExchangeFile(TZConnection* exp, const QString& file);

// Brings an exchange file made by an older program up to the tables and
// columns this program reads and writes, in one transaction: a failure
// leaves the file as it was. The version row is left alone, so that a full
// update of the file by the program later still runs every step. A file of a
// newer program and a read-only file are left as they are. Returns what was
// added ("gehause.Status", "table kiste"), empty when nothing was missing.
QStringList UpdateExchangeFile(TZConnection* exp);

// Copies package `id` of `source` into `target`: the target's package of the
// same name (case ignored) is overwritten, else a new one is made. The
// shared columns are copied (a NULL empties the target's), the pictures are
// copied as a new chain and only then the target's old pictures deleted; a
// source without pictures leaves the target without them. With stamp the
// target row gets the change time and GUID of a post, else it keeps the
// source's change time. One transaction on the target. Returns the target's ID.
qint64 GehauseCopy(TZConnection* source, qint64 id, TZConnection* target, bool stamp);
