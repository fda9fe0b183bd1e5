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
#include <QList>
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

// An owner built in several units whose material lies in several compartments:
//   owner "Fertigung" (3 open, no product, no own box), positions per unit:
//     "Pos A" 2 of A (4 in L1, 3 in L2), "Pos B" 1 of B (2 in L1, 2 in L2, 1 in "Offene Kiste"),
//     "Pos C" 3 of C (2 in L1, 6 in L2, 4 in "Offene Kiste"), "Pos D" 0.5 m of cable D (0.75 in L1, 1 in L2),
//     "Pos E" 1 of E (10 in L1)
//   the boxes are those of AddWorkshopMenge; the part is "Fertigteil".
struct TWorkshopFertigung {
    struct Line {
        const char* pos;
        double perUnit;
        QList<double> stock;  // the compartments, in the order of their IDs
        qint64 variant = 0, posId = 0;
        QList<qint64> rows;
    };
    qint64 owner = 0, part = 0;
    QList<Line> lines;
    // Puts every compartment, the owner's quantities, journal and history back as made.
    void Reset(TZConnection& db) const;
};
TWorkshopFertigung AddWorkshopFertigung(TZConnection& db, const TProjTwin& twin, const TWorkshopMenge& boxes);
