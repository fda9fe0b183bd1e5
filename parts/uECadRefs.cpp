/*
 * Converts footprint references between their JSON text and display lines, and holds the KiCad
 * locations in one process-wide TECadContext. SetKiCadFolders fills that context; the footprint
 * functions do not read it but take their folders as arguments. A library name from
 * FootprintLibraries comes with its folder's index, and that folder and name are what
 * FootprintChoices needs.
 */
#include "parts/uECadRefs.h"

#include "common/uErrMessages.h"
#include "parts/uLibraries.h"
#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <nlohmann/json.hpp>

using ojson = nlohmann::ordered_json;

TECadContext& ECadContext()
{
    static TECadContext c;
    return c;
}

void SetKiCadFolders(const QString& symbols, const QStringList& footprintDirs)
{
    TECadContext& c = ECadContext();
    // The new TLibs scans its folders at once. The one it replaces is freed with its TLibsDet
    // entries, so pointers taken from it end with this call.
    c.KiCadSymLibs = symbols.trimmed().isEmpty() ? nullptr : std::make_unique<TLibs>(symbols);
    c.KiCadFootprintDirs = footprintDirs;
}

namespace {
ojson ParseRefs(const QString& json)
{
    try {
        return ojson::parse(json.toUtf8().toStdString());
    } catch (const ojson::parse_error& e) {
        // Callers meet the platform's Exception instead of a type of the JSON library.
        throw Exception(QString::fromUtf8(e.what()));
    }
}
}  // namespace

QStringList FootprintRefsLines(const QString& json)
{
    QStringList lines;
    if (json.trimmed().isEmpty()) return lines;
    const ojson j = ParseRefs(json);
    if (!j.is_object()) return lines;
    // The ordered JSON type keeps members as written, so F10 stays behind F9; a sorting one would
    // put it right after F1.
    for (auto it = j.begin(); it != j.end(); ++it)
        lines << (it.value().is_string() ? QString::fromStdString(it.value().get<std::string>())
                                         : QString::fromStdString(it.value().dump()));
    return lines;
}

QString FootprintRefsText(const QString& json) { return FootprintRefsLines(json).join(QLatin1Char('|')); }

QString FootprintRefsFromLines(const QStringList& lines)
{
    ojson j = ojson::object();
    QStringList seen;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || seen.contains(line)) continue;
        seen << line;
        // Numbered by the lines kept so far, which leaves no gaps: "A:x", "", "A:x", "B:y" become
        // F1 = A:x and F2 = B:y.
        j[QStringLiteral("F%1").arg(seen.size()).toStdString()] = line.toStdString();
    }
    return seen.isEmpty() ? QString() : QString::fromStdString(j.dump());
}

TStringList FootprintLibraries(const QStringList& dirs)
{
    TStringList libs;
    for (int i = 0; i < dirs.size(); ++i) {
        const QDir dir(dirs[i]);
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
            // A folder "a.b.pretty" gives "a.b", a file "a.b.c" only "a".
            const QString name = fi.isDir() ? fi.completeBaseName() : fi.baseName();
            bool known = false;
            for (int k = 0; k < libs.Count() && !known; ++k) known = libs[k].compare(name, Qt::CaseInsensitive) == 0;
            if (known) {
                ErrMsgLog(QStringLiteral("W: KiCAD Footprint file ignored: ") + dirs[i] + fi.fileName(), 0, 0xA0FFFF);
                continue;
            }
            libs.AddObject(name, i);
        }
    }
    return libs;
}

QStringList FootprintChoices(const QString& folder, const QString& library)
{
    QStringList out;
    const QDir dir(folder + library + QStringLiteral(".pretty"));
    if (library.isEmpty() || !dir.exists()) return out;
    for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.kicad_mod")}, QDir::Files, QDir::Name))
        out << library + QLatin1Char(':') + fi.completeBaseName();
    return out;
}
