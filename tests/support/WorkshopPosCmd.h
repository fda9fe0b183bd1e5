#pragma once
// Stock rows and like positions for the commands and the stock side list of
// a positions page, added to the rows of AddWorkshopProjects (same twin).
//
//   boxes:  "Kiste P1" (free), "Kiste P9" (blocked, status 8); "G1" and "G9" for devices
//   stock:  PT-2: k1 20 in P1 (LagerNr "B7", X 2), k2 5 without box, k3 7 in P9
//           PT-1: k4 4 in P1 (LagerNr "C1")
//   version "VA" of A; A's like positions (Wert "100n", Gehause "0603" unless said):
//     l0 the source: part PT, variant PT-1, EPreis 0.5, SMD 1, Barcode "PT1", ArtikelNr "A-1", Art 0, Verwandt 0
//     l1 "C1" no part, Menge 4, Rabatt 10    l2 no name, no part, Menge 2
//     l3 "C3" no part, stamped VA            l4 "C1" the copy of l1 kept for VA, no part
//     l5 "C5" no part, deleted               l6 "C6" already variant PT-2
//     l7 "C7" no part, Wert "10k"
#include "support/WorkshopProjects.h"

struct TWorkshopPosCmdIds {
    qint64 boxP1 = 0, boxP9 = 0;
    qint64 k1 = 0, k2 = 0, k3 = 0, k4 = 0;
    qint64 va = 0;
    qint64 l[8]{};
};

TWorkshopPosCmdIds AddWorkshopPosCmd(TZConnection& db, const TProjTwin& twin, const TWorkshopProjIds& x);
