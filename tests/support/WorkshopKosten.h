#pragma once
// Cost offers with positions, a bill of materials to take over, and the rows
// that point to a cost, added to a workshop database for one kind (projects
// or devices) so the twins are tested by the same code.
//
//   owner "Kosten Projekt" / "Kosten Gerät" (Intervall M3), and "Fremdkosten" of the other kind
//   cost k1 "Angebot Netzteil", Rabatt 10, GPreis empty:
//        p1 Nr 1  1 x 100 = 100,  p2 Nr 2  2 x 25 = 50
//   cost k2 "Auftrag Netzteil", no discount: q1, q2, q3 numbered 1, 2, 3 (10 each)
//        a history entry and a single device point to k2 (the single device also to q2)
//   cost "Angebot Netzteil" of the other-kind owner (names are unique per owner only)
//   series: param 15 "KVNrFormat" at 41 ("KV######")
//   bill of materials of the owner, variant "KT-1" (VPreis 2.5) of part "Kostenteil" ("Kostenteil G"):
//        b1 2 x KT-1 (EPreis 1), b2 3 x KT-1, b3 5 x KT-1, b4 no part, only Gehause "0805",
//        b5 no part and no texts at all
#include <QtGlobal>

class TZConnection;
struct TProjTwin;

struct TWorkshopKosten {
    qint64 owner = 0, other = 0;
    qint64 k1 = 0, p1 = 0, p2 = 0;
    qint64 k2 = 0, q1 = 0, q2 = 0, q3 = 0, hist = 0, einzel = 0;
    qint64 otherCost = 0;
    qint64 part = 0, variant = 0;
    qint64 b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0;
};

TWorkshopKosten AddWorkshopKosten(TZConnection& db, const TProjTwin& twin);
