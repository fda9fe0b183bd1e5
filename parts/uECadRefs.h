#pragma once
// ECAD library references of packages and variants: the footprint list of a
// package (a JSON object "F1", "F2" ... of "library:footprint"), the KiCad
// footprint libraries in the folders of [KiCAD] Footprints, and the folder
// lists the pages' drop-downs offer.
#include "platform/core/StringList.h"

#include <QString>
#include <QStringList>
#include <memory>

class TLibs;

// Where the KiCad libraries are: set by the shell from [KiCAD] Symbols and Footprints.
struct TECadContext {
    std::unique_ptr<TLibs> KiCadSymLibs;  // none when Symbols is empty
    QStringList KiCadFootprintDirs;       // each ending with "/"; empty when Footprints is empty
};
TECadContext& ECadContext();
// Scans the symbol folders (nothing when the text is empty) and keeps the footprint folders.
void SetKiCadFolders(const QString& symbols, const QStringList& footprintDirs);

// Display text: the member values joined by "|"; NULL or an empty object show nothing.
QString FootprintRefsText(const QString& json);
// The member values in order, one line each (the footprint editor's lines).
QStringList FootprintRefsLines(const QString& json);
// Lines trimmed, empty and repeated ones skipped, as "F1", "F2"...; empty text when none.
QString FootprintRefsFromLines(const QStringList& lines);

// The footprint libraries of the folders (entry names without extension, first
// folder wins; a repeat logs a warning), object: the folder's index.
TStringList FootprintLibraries(const QStringList& dirs);
// "library:footprint" for every .kicad_mod of folder + library + ".pretty".
QStringList FootprintChoices(const QString& folder, const QString& library);
