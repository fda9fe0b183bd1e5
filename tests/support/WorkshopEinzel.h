#pragma once
// Single devices in a workshop database: a device built as a part of its own
// with one variant, its positions (the unit price), two customers with their
// discounts, and one unit with history entries.
//
//   part "Messgerät" with the one variant "MG-100" (ArtikelNr "MG-100-A", VPreis 250)
//   part "Netzgerät" with the variants "NG-1" and "NG-2"
//   device "Messgerät M1" (Typ 1) of part and variant MG-100; positions GPreis 100 and 50
//     (status 1) and 70 (status 5, does not count): unit price 150
//   project "Ohne Bauteil" (Typ 0) without part and variant
//   customers "Kunde Nord" (Rabatt 10) with the contact "Frau Nord", "Kunde Süd" (Rabatt 5)
//   unit "M1 Nr. 1" of the device: SNr "1", Kunde Nord with Frau Nord, EPreis 100, Menge 1,
//     GPreis 90, two history entries
#include <QtGlobal>

class TZConnection;

namespace workshop {

struct TEinzelRows {
    qint64 partMessgeraet = 0, varMG100 = 0, partNetzgeraet = 0, varNG1 = 0, varNG2 = 0;
    qint64 device = 0, projectNoPart = 0;
    qint64 kundeNord = 0, frauNord = 0, kundeSued = 0;
    qint64 unit = 0, hist1 = 0, hist2 = 0;
};
TEinzelRows AddEinzelRows(TZConnection& db);

}  // namespace workshop
