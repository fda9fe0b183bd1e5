#pragma once
// History entries added to a workshop database, one of each ownership and the
// codes the lists and sums must agree on.
//
//   device "Labornetzgerät" (projekt Typ 1) with the single device "LN-0001" (projekteinzel)
//   cost offer "KV Netzteil" of "Netzteil 5V"
//   entries (Bezeichnung, links, Status, FStatus, Aufwand, Datum):
//     hHist     "Gehäuse gebohrt"   project               0    0    1.0  2025-01-10  cost offer, FDatum 2025-01-12, FVersion "1.0"
//     hNull     "Alte Notiz"        project               NULL NULL 2.0  2025-01-05
//     hOffen    "Lötfehler R3"      project               1    1    0.5  2025-02-01  FDatum 2025-02-03, FVersion "1.2", position
//     hBoth     "Reparatur LN-0001" project + single      2    3    4.0  2025-03-01  RMA000007, Info "Bauteil R50 getauscht"
//     hSingle   "Kalibriert"        single                1    NULL 1.5  2025-03-02
//     hFree     "Werkstattnotiz"    none                  3    4    NULL 2025-03-03
//     hDevice   "Lüfter getauscht"  device                0    0    3.0  2025-03-04
//     hPercent  "Rabatt 50% geprüft" project              6    NULL 0.25 2025-03-05
#include "support/Workshop.h"

#include <QtGlobal>

class TZConnection;

struct TWorkshopHistIds {
    qint64 device = 0, single = 0, kosten = 0;
    qint64 hHist = 0, hNull = 0, hOffen = 0, hBoth = 0, hSingle = 0, hFree = 0, hDevice = 0, hPercent = 0;
};

TWorkshopHistIds AddWorkshopHistory(TZConnection& db, const TWorkshopIds& ids);
