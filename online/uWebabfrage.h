#pragma once
// The settings of the three distributor web services as the running program
// holds them. Only the settings part is here so far: the query code adds the
// state of a request (client, answer, cache) to the same records. The
// settings dialog writes into them what it stores in param rows 40 and 42,
// so a changed key is used at once without a restart.
#include <QString>

struct TWebabfrage {
    int AdrID = 0;  // supplier address; 0 while not loaded, -1 when none was chosen
    QString Key;    // API key (Farnell, Mouser)
    QString ClientID, ClientSecret;  // OAuth2 (Digi-Key)
    QString Waehrung;  // currency (Mouser, Digi-Key)
    QString Land;      // store country (Farnell), country (Mouser), locale site (Digi-Key)
    QString Sprache;   // language (Digi-Key); for Mouser a copy of Land
};

TWebabfrage& WebFarnell();
TWebabfrage& WebMouser();
TWebabfrage& WebDigikey();
// Back to the empty records of the program start.
void ResetWebabfrage();
