#pragma once
// Parts, suppliers and orders that the distributors' bag labels name, added
// to a built workshop through the program's datasets (the label bytes are in
// tests/fixtures/labels/vendor-labels.tsv):
// - "Klemme 364" / variant "Klemme 2-polig" (ArtikelNr "WAGO-2P"), at Digi-Key as "Q1045-ND"
// - "MC34063" / variant "MC34063 SO-8" (ArtikelNr "MC34063ADR", Vishay), 25 in "Kiste A1";
//   orders: delivered (status 1) of Auftrag "X-1", open of Auftrag "P0-1337"
// - "TPS2117" / variant "TPS2117 SOT-583" (ArtikelNr "TPS2117DRLR"), at LCSC as "C312270"
// - "Widerstand" / variants "R21" and then "R_1", "500" and then "50%" (a LIKE would mix them up)
// - "Taster" / variant "Taster 6x6" with the barcode "400638133393" (its EAN-13 adds the check digit 1)
#include "support/Workshop.h"

struct TWorkshopScan {
    qint64 adrDigiKey = 0, adrMouser = 0, adrLCSC = 0;
    qint64 partKlemme = 0, varKlemme = 0, supplierKlemme = 0;
    qint64 partMC34063 = 0, varMC34063 = 0, stockMC34063 = 0, orderMouserOther = 0, orderMouser = 0;
    qint64 partTPS2117 = 0, varTPS2117 = 0;
    qint64 partWiderstand = 0, varR21 = 0, varR_1 = 0, var500 = 0, var50Percent = 0;
    qint64 partTaster = 0, varTaster = 0;
};

TWorkshopScan AddWorkshopScan(TZConnection& db, const TWorkshopIds& id);

// A fixture label's bytes by its name ("digikey", "mouser", "lcsc", "tme").
QByteArray VendorLabel(const QString& name);
