#pragma once
// Order rows for the order tests, added to the workshop fixture: a second
// supplier and price tiers of "10k 0805 1%" at both suppliers, and an ordered
// line of 10 packs of 10 pieces of "BC847B" with no stock row yet.
#include "support/Workshop.h"

struct TWorkshopOrderIds {
    qint64 adrFarnell = 0;
    qint64 tier10k1 = 0, tier10k10 = 0, tier10kFarnell = 0;  // 1@1.00, 10@0.80 at Reichelt; 1@0.90 at Farnell
    qint64 supplierBC847 = 0;                                  // Farnell, VPE 10, 1.50 per pack
    qint64 orderBC847 = 0;                                     // status 1, 100 pieces = 10 packs at Farnell
};

TWorkshopOrderIds AddWorkshopOrders(TZConnection& db, const TWorkshopIds& ids);

class TOrdersPage;
// The headings of the order grid's shown columns, joined by '|', and what they read on every kind.
QString OrderGridHeadings(TOrdersPage* page);
inline const char* const kOrderGridHeadings = "Bezeichnung|Menge|Status|Auftrag|Status Datum|Termin|Bestell-Nr 1|VPE 1|"
                                              "Preis 1|Summe 1|Bestell-Nr 2|VPE 2|Preis 2|Summe 2|Lager|Info";
