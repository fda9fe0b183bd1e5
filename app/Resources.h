#pragma once
// The data built into the program: the SMD marking table "smdcodes", the
// cursors "Lupe" and "PopMenu", the help archive "Hilfe" and the sayings
// archive "Spruch". Opened by name, read-only; nothing writes to them.
#include "common/ZipResource.h"

#include <QByteArray>
#include <QCursor>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QIODevice;

// Registers the compiled-in data; call once before the first look-up (the
// main program does so). Harmless when called again.
void InitVantoResources();

// Type tag of an embedded item ("CSV", "CUR", "ZIP"); empty for an unknown name.
QString ResourceType(const QString& name);
bool ResourceExists(const QString& name);
// The item's bytes; empty for an unknown name.
QByteArray ResourceData(const QString& name);
// A read-only stream over the item; nullptr for an unknown name.
std::unique_ptr<QIODevice> OpenResource(const QString& name);

// ---- Cursors ------------------------------------------------------------------

constexpr int crLupe = -30;
constexpr int crPopMenu = -31;
// The cursor of a "CUR" item (the image that fits the screen best), with its hot
// spot. A missing or unreadable item gives the arrow cursor.
QCursor LoadResourceCursor(const QString& name);
// Installs "Lupe" as cursor id -30 and "PopMenu" as id -31.
void InstallAppCursors();
// Installs one cursor under an id (for "PopMenu" alone, as the settings dialog does).
void InstallAppCursor(int id, const QString& resourceName);
// The cursor installed under an id; the arrow cursor when none is.
QCursor AppCursor(int id);
bool AppCursorInstalled(int id);

// ---- Zip archives ("Hilfe", "Spruch"): TZipResource, OpenHelpArchive ----------

// The sayings of "Spruch.txt" in the archive "Spruch", one a line, without
// byte-order mark and empty lines. Throws when the archive or entry is missing.
QStringList LoadSayings();

// ---- SMD marking table ------------------------------------------------------

// The outside file that replaces the embedded table when present.
inline constexpr const char* SmdCodesFileName = "smdcodes.csv";

// Lines of the marking table: of "smdcodes.csv" in workFolder when it exists
// (a UTF-8 byte-order mark skipped), else of the embedded "smdcodes". The
// text ends with a line end, so the last line is empty.
QStringList SmdCodeLines(const QString& workFolder);
// One line split into its fields: quotes dropped, the bare word NULL an empty
// field, "&plusmn;" as "±".
QStringList SplitSmdCodeLine(const QString& line);

struct TSmdCodeTable {
    QStringList Columns;                 // from the header line; empty: no table
    std::vector<QStringList> Rows;       // sorted by line text, case-insensitively
    int ColumnIndex(const QString& name) const { return Columns.indexOf(name); }
};
// The table as the SMD-code search reads it: header, then every line of more
// than 16 characters as a row.
TSmdCodeTable LoadSmdCodeTable(const QString& workFolder);
// Rows whose `stempel` begins with code (compared in upper case); "?" gives all.
std::vector<const QStringList*> FindSmdCodes(const TSmdCodeTable& table, const QString& code);
