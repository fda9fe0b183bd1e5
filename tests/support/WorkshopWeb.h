#pragma once
// The workshop's web shops: supplier addresses "Farnell", "Mouser" and
// "Digi-Key", their access rows in param (40 "Farnell", 40 "Mouser",
// 42 "DigiKeyAPI") written with the secrets protected as the settings dialog
// stores them, and for each a supplier row of "1N4148 SOD-80" with a shop
// order number. The services' hosts point at the given replay servers.
//   Farnell  "de", key kFarnellKey, order number "2443334"   (one tier: 1 x 0.05)
//   Mouser   "de", "EUR", key kMouserKey, order number "512-1N4148"
//   Digi-Key client kDigikeyClient / kDigikeySecret, order number "1N4148FS-ND"
#include "support/Workshop.h"

#include <QString>

extern const char* const kFarnellKey;
extern const char* const kMouserKey;
extern const char* const kDigikeyClient;
extern const char* const kDigikeySecret;

struct TWorkshopWeb {
    qint64 adrFarnell = 0, adrMouser = 0, adrDigikey = 0;
    qint64 rowFarnell = 0, rowMouser = 0, rowDigikey = 0;  // bauteiladr rows
};

// Writes the rows; the web records are emptied so InitWebshop reads them.
TWorkshopWeb AddWorkshopWeb(TZConnection& db, const TWorkshopIds& ids);
// Points every service host at base ("https://127.0.0.1:<port>").
void PointWebHostsAt(const QString& base);
