#pragma once
// Resistor values in the technical data of the workshop, for the value
// calculator and the divider, added to a built workshop:
// - the field "Widerstand [Ω]" in the field definitions (param row 23), beside "Bauform"
// - "10k 0805 1%" holds 10000; new parts with their variants: "1k" with
//   "1k 0805 1%" (0805) 1000 and the bridge "0R 0805" 0 (no value), "2k2"
//   with "2k2 bedrahtet" (no package) 2200, "4R7" with "4R7 0805" "4,7" (a
//   decimal comma; text order puts it last, number order first)
// - "BC547B" holds only "Bauform" (no resistance)
#include "support/Workshop.h"

inline const QString kWorkshopResistorField = QStringLiteral("Widerstand [\u2126]");

struct TWorkshopResistors {
    qint64 part1k = 0, var1k = 0, var0R = 0, part2k2 = 0, var2k2 = 0, part4R7 = 0, var4R7 = 0;
};

TWorkshopResistors AddWorkshopResistors(TZConnection& db, const TWorkshopIds& id);
