#pragma once
// Table translate in bulk, without widgets: the language columns (the only
// column names that reach SQL), the quick-search filter as a literal LIKE
// pattern, the column commands, and the exchange of one column with a
// language file. An import runs in one transaction.
#include <QString>
#include <QStringList>

class TZConnection;

// Current and the nine language columns, in field order.
const QStringList& TranslateColumns();
// The column in its table spelling; raises when the name is none of them.
QString TranslateColumn(const QString& name);
// Quoted for the kinds 4 to 7, plain otherwise.
QString TranslateColumnSQL(const QString& name, int kind);

// The filter of the quick search: "*" the wildcard, everything else literal,
// a "*" appended unless the text ends with one.
QString TranslateFilterPattern(const QString& text);
// The statement of the filter view (bound :Like1, with its ESCAPE clause).
QString TranslateFilterSQL(const QString& column, int kind, bool ordered);
// The difference view: rows whose Current is set and differs from the column.
QString TranslateDifferenceSQL(const QString& column, int kind);

void CopyIntoCurrent(TZConnection& db, int kind, const QString& column);
void CopyCurrentInto(TZConnection& db, int kind, const QString& column);
void ClearCurrent(TZConnection& db, int kind);

// name=value lines of the column's texts (NULL as empty; a repeated name keeps
// one line with the later value), written as UTF-8 with a byte-order mark.
void ExportLanguageFile(TZConnection& db, int kind, const QString& column, const QString& fileName);
// The file's lines into the column: a known name (case ignored) is edited, a
// new one appended and pre-filled from a row holding the same text in that
// column. All lines or none. Returns the names of rows the file does not hold.
QStringList ImportLanguageFile(TZConnection& db, int kind, const QString& column, const QString& fileName);
// Deletes the rows of these names (case ignored), in one transaction.
void DeleteTranslateRows(TZConnection& db, const QStringList& names);
