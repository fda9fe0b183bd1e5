#pragma once
// Open order lines for the order tools, added to the workshop with its orders
// (AddWorkshopOrders): lines of the web shop Reichelt and of Farnell in both
// supplier blocks, so that basket exports, order-number lists and bulk
// changes have something to choose from.
//
//   basketA  "BC547B Korb"  Auftrag "K1": Reichelt "BC 547B" x3 in block 1, no supplier chosen
//   basketB  "10k Korb":    Farnell "F-10K" x2 in block 1, Reichelt "SMD 10K" x2 in block 2, none chosen
//   basketC  "Fremd":       Reichelt "X1" x1 in block 1, Farnell "F-X1" x6 in block 2, block 2 chosen
//   basketF  "Farnell Info" Auftrag "K2", project "Netzteil 5V", Info "dringend": Farnell "F-10K" x4, block 1 chosen
// With the workshop's open line of "1N4148 SOD-80" (Reichelt "1N 4148", no packing units)
// a Reichelt basket holds that line, basketA and basketB.
#include "support/WorkshopOrders.h"

struct TWorkshopBasketIds {
    qint64 basketA = 0, basketB = 0, basketC = 0, basketF = 0;
};

TWorkshopBasketIds AddWorkshopBasket(TZConnection& db, const TWorkshopIds& ids, const TWorkshopOrderIds& orders);
