#pragma once
// The ECAD database-library definitions: the KiCad library file
// "Vanto.kicad_dbl" with one view per top-level type node, and the Altium view
// AltiumView, as SQL text for the console. Names taken from data reach the SQL
// only as checked or mapped identifiers; values never do.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TTypTree;
class TZConnection;

// The six folders behind the placeholders ($H), ($L), ($P), ($G), ($D), ($F).
struct TECadFolders {
    QString BauteilHandbuch, DefLib, ProjektHandbuch, GeraetHandbuch, DokuHandbuch, Bild;
};

// The ODBC drivers the driver manager knows: name and "key=value" attributes.
// Empty without a driver manager.
QList<QPair<QString, QStringList>> OdbcDriverList();
// The name under which the SQLite 3 driver library is registered (Debian:
// "SQLite3"); "SQLite3 ODBC Driver" when it is in no list.
QString SqliteOdbcDriverName(const QList<QPair<QString, QStringList>>& drivers);
// "DRIVER=<driver>;DATABASE=<file>"; a file name that holds ";", braces or
// edge blanks goes as a percent-encoded "file:" URI that never creates a file.
QString SqliteOdbcConnectionString(const QString& driver, const QString& databaseFile);

// The largest member count of the packages' footprint objects (at least 1).
// A list that is no JSON stops with a message naming the package.
int MaxFootprintRefs(TZConnection* connection);

// One KiCad library: a top-level type node, its view and the type IDs it covers.
struct TKiCadLibrary {
    QString Name;     // the node's text
    QString View;     // "vanto_" + the text mapped to [a-z0-9_], unique
    QList<qint64> TypIds;  // the node, then everything below it
};
// The libraries of the top-level nodes in tree order; view names that would
// collide get "_2", "_3"... so no view replaces another.
QList<TKiCadLibrary> KiCadLibraries(const TTypTree& tree);

// The view script for SQLite (kind 0) or MySQL/MariaDB (kind 1).
QString KiCadViewSQL(int kind, const QList<TKiCadLibrary>& libraries, int footprintRefs, const TECadFolders& folders);
// The library file's JSON text (two-blank indentation). The password stays
// empty: the ODBC data source keeps the credentials.
QString KiCadDblJson(int kind, const QList<TKiCadLibrary>& libraries, const QString& user, const QString& databaseFile);
// Writes the file into the folder (old one kept as "Vanto_OLD.kicad_dbl"),
// with a byte-order mark and mode 0600; returns its path.
QString WriteKiCadDbl(const QString& folder, const QString& json);

// The Altium view script (MySQL/MariaDB). Field names that hold a quote,
// back-quote or backslash get no column.
QString AltiumViewSQL(int footprintRefs, const QStringList& tecDataNames, const TECadFolders& folders);
