#pragma once
// The technical-data field names across every table with a TecData column:
// the names in use, and renaming (or deleting) one in every record. Member
// order and the supplier arrays are kept; a rename runs in one transaction.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TZConnection;

// One object text with the member oldName renamed (dropped when newName is
// blank); count is the number of members renamed. Raises on invalid JSON;
// a text that is no object comes back unchanged.
QString RenameTecDataMember(const QString& json, const QString& oldName, const QString& newName, int& count);

// Member names of all records, the first spelling met wins (case ignored),
// sorted ignoring case.
QStringList CollectTecDataKeys(TZConnection& db, int kind);

// Rows changed per table (tables without a change left out); logs one line per
// table. All tables or none: an error rolls every table back and is raised.
QList<QPair<QString, int>> RenameTecDataKey(TZConnection& db, int kind, const QString& oldName, const QString& newName);
