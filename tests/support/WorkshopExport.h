#pragma once
// The rows the export tests need, added to a workshop: a project with a
// picture, an address, a stored version row and its version, positions for
// the bill of materials and the placement files, a history entry, and a
// project whose name tries to leave its folder.
//
//   "Verstärker" (customer Reichelt, a picture; its stored version row is frozen at "V1")
//     R1, R2, R5  "1N4148 SOD-80"  Menge 1, 1, 2   R1 at X 1, Y 2, R 90, top; R2 at X 10, Y 0, R 30, bottom
//     C1, C2      no variant, "10k" "0805"          C3 "10k" "0603"
//     V1          no variant, Wert "<b>&", "SOT-23"  Bemerkung "10µF"
//     X1          "BC547B", Status 5 (not fitted)
//     Q1          variant "BC847B" but part "1N4148" (a variant of another part)
//   history entry of R1 with Reichelt as address
//   "../x"  a project without positions
//   Reichelt has a login and a password (kept out of exports).
#include <QtGlobal>

class TZConnection;
struct TWorkshopIds;

struct TWorkshopExportIds {
    qint64 proj = 0, projCopy = 0, version = 0, foto = 0;
    qint64 r1 = 0, r2 = 0, r5 = 0, c1 = 0, c2 = 0, c3 = 0, v1 = 0, x1 = 0, q1 = 0;
    qint64 hist = 0;
    qint64 dots = 0;
};

TWorkshopExportIds AddWorkshopExport(TZConnection& db, const TWorkshopIds& ids);
