/*
 * Sets up three web shops for tests: a supplier address, an access row in param and a supplier row
 * for each, all tied together by the address ID. Redirecting the service hosts is a separate step
 * that a test has to take itself before it sends a query, since adding the rows leaves the hosts
 * as they are.
 */
#include "support/WorkshopWeb.h"

#include "db/SecretStore.h"
#include "online/uWebabfrage.h"

// The header's extern declarations give these constants external linkage; a const pointer at
// namespace scope would otherwise be local to this file. Some values contain &, # or =, which have
// a meaning in URLs and form bodies, so a request that doesn't percent-encode them sends a cut or
// split value.
const char* const kFarnellKey = "farn&key#42=x";
const char* const kMouserKey = "mouser-key-7f3e9a";
const char* const kDigikeyClient = "dk-client-1";
const char* const kDigikeySecret = "dk&secret=9 9";

TWorkshopWeb AddWorkshopWeb(TZConnection& db, const TWorkshopIds& ids)
{
    TWorkshopWeb w;
    auto adr = [&](const char* name) {
        return WorkshopInsert(db, QStringLiteral("adr"), {{QStringLiteral("Bezeichnung"), QString::fromUtf8(name)},
                                                          {QStringLiteral("Lieferant"), 1}});
    };
    w.adrFarnell = adr("Farnell");
    w.adrMouser = adr("Mouser");
    w.adrDigikey = adr("Digi-Key");
    auto param = [&](int nr, const char* name, qint64 adrId, const QString& text) {
        WorkshopInsert(db, QStringLiteral("param"), {{QStringLiteral("ParNr"), nr},
                                                     {QStringLiteral("ParName"), QLatin1String(name)},
                                                     {QStringLiteral("ValInt"), adrId},
                                                     {QStringLiteral("ValText"), text}});
    };
    // ValText has a different layout per service: language and key split by a tab, for Mouser with
    // the currency between them, and for Digi-Key five fields split by |. Only the secret itself
    // goes through ProtectSecret; the separators and other fields stay readable.
    param(40, "Farnell", w.adrFarnell, QStringLiteral("de\t") + ProtectSecret(QLatin1String(kFarnellKey)));
    param(40, "Mouser", w.adrMouser, QStringLiteral("de\tEUR\t") + ProtectSecret(QLatin1String(kMouserKey)));
    param(42, "DigiKeyAPI", w.adrDigikey,
          QLatin1String(kDigikeyClient) + QLatin1Char('|') + ProtectSecret(QString::fromUtf8(kDigikeySecret)) + QStringLiteral("|EUR|DE|de"));
    // The three rows belong to the same variant and differ only in supplier, order number and
    // price, so a test can see which one a query changed. With all quantities at 1, EPreisM and
    // EPreis start out equal.
    auto row = [&](qint64 adrId, const char* nr, double price) {
        return WorkshopInsert(db, QStringLiteral("bauteiladr"), {{QStringLiteral("Adr_ID"), adrId},
                                                                 {QStringLiteral("Bauteil_ID"), ids.part1N4148},
                                                                 {QStringLiteral("BauteilVariante_ID"), ids.var1N4148SOD80},
                                                                 {QStringLiteral("BestellNr"), QLatin1String(nr)},
                                                                 {QStringLiteral("EPMenge"), 1},
                                                                 {QStringLiteral("EPreisM"), price},
                                                                 {QStringLiteral("MengeEP"), 1},
                                                                 {QStringLiteral("EPreis"), price},
                                                                 {QStringLiteral("VPEMenge"), 1},
                                                                 {QStringLiteral("DivMenge"), 1}});
    };
    w.rowFarnell = row(w.adrFarnell, "2443334", 0.05);
    w.rowMouser = row(w.adrMouser, "512-1N4148", 0.06);
    w.rowDigikey = row(w.adrDigikey, "1N4148FS-ND", 0.07);
    // Has to follow the param inserts, or records loaded in between would lack these rows.
    ResetWebabfrage();
    return w;
}

void PointWebHostsAt(const QString& base)
{
    // Held by reference, so the assignments change the shared hosts and stay in force after the
    // return. Digi-Key's token and data requests go to the same base, so the server there has to
    // answer both.
    TWebHosts& h = WebHosts();
    h.Farnell = base;
    h.Mouser = base;
    h.DigikeyToken = base;
    h.Digikey = base;
}
