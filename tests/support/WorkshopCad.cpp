/*
 * Fills a workshop database with two owners, positions, and a part whose variants have shared and
 * separate barcodes and tiered prices; a second function lists placement files from the fixture
 * folder. Owners go in before their positions, and the part before its variants and supplier rows,
 * since each insert returns the ID the next one needs.
 */
#include "support/WorkshopCad.h"

#include "support/Workshop.h"

#include "projects/uProjekt.h"

#include <QDir>

TWorkshopCad AddWorkshopCad(TZConnection& db, const TProjTwin& twin)
{
    using R = QList<QPair<QString, QVariant>>;
    TWorkshopCad x;
    // Both kinds of owner are rows of the same table; only the Typ taken from the twin tells them
    // apart.
    x.empty = WorkshopInsert(db, QStringLiteral("projekt"), R{{"Bezeichnung", "Platine leer"}, {"Typ", twin.Typ}});
    x.board = WorkshopInsert(db, QStringLiteral("projekt"), R{{"Bezeichnung", "Platine CAD"}, {"Typ", twin.Typ}});
    x.posC06 = WorkshopInsert(db, QStringLiteral("projektpos"),
                              R{{"Projekt_ID", x.board}, {"Symbol", "C06"}, {"Wert", "alt"}, {"Menge", 1}, {"Top", 1}});
    x.posR9 = WorkshopInsert(db, QStringLiteral("projektpos"),
                             R{{"Projekt_ID", x.board}, {"Symbol", "R9"}, {"Wert", "1k"}, {"Menge", 1}, {"Status", 6}});
    // The caller passes no workshop IDs, so these three are looked up by name. The names must
    // match those the workshop posts: a name that is not found gives an invalid value, which would
    // then be posted as the reference.
    const QVariant case0805 = WorkshopValue(db, QStringLiteral("SELECT ID FROM gehause WHERE Bezeichnung='0805'"));
    const QVariant reichelt = WorkshopValue(db, QStringLiteral("SELECT ID FROM adr WHERE Bezeichnung='Reichelt Elektronik'"));
    const QVariant passiv = WorkshopValue(db, QStringLiteral("SELECT ID FROM tree_typ WHERE Bezeichnung='Passiv'"));
    x.part = WorkshopInsert(db, QStringLiteral("bauteil"), R{{"Bezeichnung", "Kondensator"}, {"tree_typ_ID", passiv}});
    auto variant = [&](const char* name, const char* barcode, double price) {
        return WorkshopInsert(db, QStringLiteral("bauteilvariante"),
                              R{{"Bauteil_ID", x.part}, {"Bezeichnung", name}, {"Gehause_ID", case0805}, {"Barcode", barcode},
                                {"EPreis", price}, {"SMD", 1}, {"Art", 0}});
    };
    x.varA = variant("100n A", "4000000000017", 0.30);
    x.varB = variant("100n B", "4000000000017", 0.30);
    x.varU = variant("100n U", "4000000000024", 0.25);
    // EPreis is the price of a pack and VPEMenge the pieces in it: 1.00 / 10 = 0.10 and 0.60 / 10
    // = 0.06. Both are below the variant's own 0.25, so the source of a price can be recognised.
    for (const auto& [packs, price] : {std::pair{1.0, 1.00}, std::pair{10.0, 0.60}})
        WorkshopInsert(db, QStringLiteral("bauteiladr"),
                       R{{"Bauteil_ID", x.part}, {"BauteilVariante_ID", x.varU}, {"Adr_ID", reichelt}, {"EPMenge", packs},
                         {"EPreis", price}, {"VPEMenge", 10}});
    return x;
}

QStringList EcadPlacementFiles()
{
    // VANTO_FIXTURES must be a string literal, as it is joined to the path at compile time.
    // Sorting by name keeps the order stable; a missing folder gives an empty list, not an error.
    const QDir dir(QStringLiteral(VANTO_FIXTURES "/ecad"));
    QStringList out;
    for (const QString& f : dir.entryList({QStringLiteral("*-pos.csv")}, QDir::Files, QDir::Name)) out << dir.filePath(f);
    return out;
}
