#pragma once
// Rows of the workshop for moves and merges of variants: supplier rows of
// "1N4148 DO-35" that equal (NULL quantities, deleted mark 0) or nearly equal
// (another packaging fraction) those of "1N4148 SOD-80", and a project
// version naming "1N4148 SOD-80".
#include "support/Workshop.h"

namespace workshop {

struct TMoveRows {
    qint64 equalOnDO35 = 0;      // Reichelt "1N 4148", VPEMenge 100, EPMenge NULL, Geloescht 0: equals supplier1N4148
    qint64 fractionOnSOD80 = 0;  // Reichelt "1N4148-T", VPEMenge 2.5
    qint64 fractionOnDO35 = 0;   // Reichelt "1N4148-T", VPEMenge 2: not the same packaging
    qint64 versionNetzteil = 0;  // projektversion of "Netzteil 5V" naming the SOD-80 variant
};
TMoveRows AddMoveRows(TZConnection& db, const TWorkshopIds& ids);

}  // namespace workshop
