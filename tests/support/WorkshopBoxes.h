#pragma once
// Boxes and places of the workshop for the box page and the box contents
// dialog, added through the program's datasets to a built workshop:
// - "Kiste A2" gets the compartments "F1" (10k 0805 1%, 100), "F2" (BC847B, 20)
//   and "F2 Y:0" (S1N4 SOD-80, 8): the last two differ only in NULL against 0
// - "Box 12" (status 7, "Bestücker Kiste prüfen") with "BC547B" at "A3 X:2" (5)
// - "Kiste Alt" whose only stock row (10k) is flagged deleted
// - a stock row of "1N4148 DO-35" without a box (6)
// - the part "Lötzinn" without any variant
#include "support/Workshop.h"

struct TWorkshopBoxes {
    qint64 box12 = 0, boxAlt = 0;
    qint64 stock10kF1 = 0, stockBC847F2 = 0, stockS1N4F2Y0 = 0, stockBC547Box12 = 0, stockAltDeleted = 0,
           stockDO35NoBox = 0;
    qint64 partLoetzinn = 0;
};

TWorkshopBoxes AddWorkshopBoxes(TZConnection& db, const TWorkshopIds& id);
