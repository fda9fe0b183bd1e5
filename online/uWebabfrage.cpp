#include "online/uWebabfrage.h"

namespace {

TWebabfrage farnell, mouser, digikey;

}  // namespace

TWebabfrage& WebFarnell() { return farnell; }
TWebabfrage& WebMouser() { return mouser; }
TWebabfrage& WebDigikey() { return digikey; }

void ResetWebabfrage()
{
    farnell = TWebabfrage();
    mouser = TWebabfrage();
    digikey = TWebabfrage();
}
