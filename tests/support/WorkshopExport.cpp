/*
 * Adds one project that covers the awkward cases of an export, plus a second project with a
 * path-like name, and returns the new IDs. The address, parts and variants come from the ids
 * passed in, so those must belong to the same database. The picture precedes the project, and the
 * project precedes its version, positions and history, since each later row stores an earlier ID.
 */
#include "support/WorkshopExport.h"

#include "support/Workshop.h"

TWorkshopExportIds AddWorkshopExport(TZConnection& db, const TWorkshopIds& w)
{
    using R = QList<QPair<QString, QVariant>>;
    TWorkshopExportIds x;
    WorkshopValue(db, "UPDATE adr SET Login=?, Passwort=? WHERE ID=?", {QStringLiteral("werkstatt"), QStringLiteral("geheim123"), w.adrReichelt});
    // The length 11 is needed because the data holds a zero byte: without it the array would end
    // after the 8 bytes of the PNG signature.
    x.foto = WorkshopInsert(db, QStringLiteral("foto"), R{{"Bezeichnung", "Gehäuse"}, {"Tabelle", "projekt"}, {"BildTyp", "png"},
                                                         {"Bild", QByteArray("\x89PNG\r\n\x1a\n\0\x01\x02", 11)}});
    x.proj = WorkshopInsert(db, QStringLiteral("projekt"),
                            R{{"Bezeichnung", "Verstärker"}, {"Typ", 0}, {"Adr_ID", w.adrReichelt}, {"Foto_ID", x.foto}, {"Auftrag", "A-7"}});
    x.version = WorkshopInsert(db, QStringLiteral("projektversion"), R{{"Projekt_ID", x.proj}, {"Bezeichnung", "V1"}, {"Version", "1"}});
    // The stored row links back to the live project through ID_ID_Version and to the version just
    // made, so it has to come third.
    x.projCopy = WorkshopInsert(db, QStringLiteral("projekt"), R{{"Bezeichnung", "Verstärker"}, {"Typ", 0}, {"ID_ID_Version", x.proj},
                                                                {"ProjektVersion_ID", x.version}});
    // Takes the list by value, so the shared diode values stay unchanged between calls. It reads
    // x.proj when called, so the project must exist by then.
    auto pos = [&](const char* symbol, R extra) {
        extra << qMakePair(QStringLiteral("Projekt_ID"), QVariant(x.proj)) << qMakePair(QStringLiteral("Symbol"), QVariant(symbol))
              << qMakePair(QStringLiteral("Bezeichnung"), QVariant(symbol));
        return WorkshopInsert(db, QStringLiteral("projektpos"), extra);
    };
    const R diode{{"Bauteil_ID", w.part1N4148}, {"BauteilVariante_ID", w.var1N4148SOD80}, {"Wert", "1N4148"}, {"Gehause", "SOD-80"}};
    x.r1 = pos("R1", diode + R{{"Menge", 1}, {"PosX", 1.0}, {"PosY", 2.0}, {"PosR", 90.0}, {"Top", 1}, {"Status", 1}});
    x.r2 = pos("R2", diode + R{{"Menge", 1}, {"PosX", 10.0}, {"PosY", 0.0}, {"PosR", 30.0}, {"Top", 0}});
    x.r5 = pos("R5", diode + R{{"Menge", 2}, {"Top", 1}});
    // C1 and C2 agree in value and case while C3 differs in the case alone, so grouping by Wert
    // only would wrongly give one line of 3.
    x.c1 = pos("C1", {{"Wert", "10k"}, {"Gehause", "0805"}, {"Menge", 1}, {"Top", 1}});
    x.c2 = pos("C2", {{"Wert", "10k"}, {"Gehause", "0805"}, {"Menge", 1}, {"Top", 1}});
    x.c3 = pos("C3", {{"Wert", "10k"}, {"Gehause", "0603"}, {"Menge", 1}, {"Top", 1}});
    // The value holds characters that markup must escape, and the remark holds one outside ASCII.
    x.v1 = pos("V1", {{"Wert", "<b>&"}, {"Gehause", "SOT-23"}, {"Menge", 1}, {"Top", 1}, {"Bemerkung", "10µF"}});
    x.x1 = pos("X1", {{"Bauteil_ID", w.partBC547}, {"BauteilVariante_ID", w.varBC547B}, {"Menge", 4}, {"Status", 5}, {"Top", 1}});
    x.q1 = pos("Q1", {{"Bauteil_ID", w.part1N4148}, {"BauteilVariante_ID", w.varBC847B}, {"Menge", 1}, {"Top", 1}});
    x.hist = WorkshopInsert(db, QStringLiteral("historie"), R{{"Projekt_ID", x.proj}, {"ProjektPos_ID", x.r1}, {"Adr_ID", w.adrReichelt},
                                                             {"Bezeichnung", "Bestückt"}});
    x.dots = WorkshopInsert(db, QStringLiteral("projekt"), R{{"Bezeichnung", "../x"}, {"Typ", 0}});
    return x;
}
