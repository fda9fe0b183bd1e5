#pragma once
// Owners and catalogue rows for the CAD parts-list import and the quick
// entry, added to a workshop database for one kind (projects or devices).
//
//   owners: "Platine leer" (no positions, for the placement files of
//           tests/fixtures/ecad), "Platine CAD" with the positions
//           C06 (Menge 1, Wert "alt") and R9 (Status 6)
//   part "Kondensator" (type "Passiv", package "0805" of the workshop):
//     "100n A" and "100n B" share the barcode "4000000000017",
//     "100n U" has the barcode "4000000000024", EPreis 0.25, and two tiers at
//     Reichelt counting packs of 10: from 1 pack 1.00 (0.10 a piece), from 10
//     packs 0.60 (0.06 a piece)
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TZConnection;
struct TProjTwin;

struct TWorkshopCad {
    qint64 empty = 0, board = 0, posC06 = 0, posR9 = 0;
    qint64 part = 0, varA = 0, varB = 0, varU = 0;
};

TWorkshopCad AddWorkshopCad(TZConnection& db, const TProjTwin& twin);

// The KiCad placement files of tests/fixtures/ecad (full paths).
QStringList EcadPlacementFiles();
