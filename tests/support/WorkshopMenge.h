#pragma once
// Stock, boxes and owners for the quantity check and the bookings after
// production, added to a workshop database for one kind (projects or devices).
//
//   boxes: "Lager L1" (place L1), "Lager L2" (L2), "Offene Kiste" (L1, status NULL),
//          the owners' box "Projektkiste" (L1, status 5)
//   variants of part "Mengeteil": V (10 in L1, 5 in L2, one open order of 7),
//          W (3 in "Offene Kiste", 4 more there in a locked compartment),
//          S1 (2 in L1, an order of 4) and S2 (1 in L1) short, F (5 in L1) free; S1, S2, F one related group;
//          X (50 in L1), Y (6 in L1, 8 in "Projektkiste"); P the product variant (no stock row)
//   owner "Mengecheck" (2 open, box "Projektkiste"): V 4, W 1, S1 3 and S2 2 (related allowed),
//          W 100 with status 5
//   owner "Produktion" (3 open, product P): X 3 (GPreis 1.5), X 100 with status 5
//   owner "Buchung" (5 open, box "Projektkiste"): Y 2 (need 10)
#include <QtGlobal>

class TZConnection;
struct TProjTwin;

struct TWorkshopMenge {
    qint64 part = 0, partPlatine = 0;
    qint64 varV = 0, varW = 0, varS1 = 0, varS2 = 0, varF = 0, varX = 0, varY = 0, varP = 0;
    qint64 boxL1 = 0, boxL2 = 0, boxOffen = 0, boxProjekt = 0;
    qint64 stockVL1 = 0, stockVL2 = 0, stockW = 0, stockWLocked = 0, stockS1 = 0, stockS2 = 0, stockF = 0, stockX = 0,
           stockY6 = 0, stockY8 = 0;
    qint64 orderV = 0, orderS1 = 0;
    qint64 check = 0, posV = 0, posW = 0, posS1 = 0, posS2 = 0, posW5 = 0;
    qint64 prod = 0, posX = 0, posX5 = 0;
    qint64 buchung = 0, posY = 0;
};

TWorkshopMenge AddWorkshopMenge(TZConnection& db, const TProjTwin& twin);
