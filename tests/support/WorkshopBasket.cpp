/*
 * Adds four open order lines to a workshop database. Each line passes through one local helper
 * that puts shared column values in front of the line's own and posts the row with WorkshopInsert.
 * The rows point at addresses, parts and supplier rows through the IDs in the two structs passed
 * in, so the workshop and its extra orders must already be in the same database.
 */
#include "support/WorkshopBasket.h"

#include <QDate>

TWorkshopBasketIds AddWorkshopBasket(TZConnection& db, const TWorkshopIds& id, const TWorkshopOrderIds& o)
{
    TWorkshopBasketIds b;
    auto line = [&](const QList<QPair<QString, QVariant>>& values) {
        // The shared values go in first and the caller's are appended, not merged: a line that
        // named Status, Archiv or SDatum itself would hold that column twice. The fixed date keeps
        // the rows equal on every run.
        QList<QPair<QString, QVariant>> v{{"Status", 0}, {"Archiv", 0}, {"SDatum", QDate(2026, 3, 10)}};
        v += values;
        return WorkshopInsert(db, QStringLiteral("bestellen"), v);
    };
    b.basketA = line({{"Bauteil_ID", id.partBC547}, {"BauteilVariante_ID", id.varBC547B}, {"Bezeichnung", QStringLiteral("BC547B Korb")},
                      {"Menge", 3.0}, {"UseLief12", 0}, {"Auftrag", QStringLiteral("K1")},
                      {"Lief1_Adr_ID", id.adrReichelt}, {"Lief1_BauteilAdr_ID", id.supplierBC547},
                      {"Lief1_BestellNr", QStringLiteral("BC 547B")}, {"Lief1_MengeVPE", 3.0}, {"Lief1_EPreis", 0.04}});
    // Both blocks hold 2 packs at different prices (0.90 against 1.00), so a result shows which
    // block it was taken from.
    b.basketB = line({{"Bauteil_ID", id.part10k}, {"BauteilVariante_ID", id.var10k}, {"Bezeichnung", QStringLiteral("10k Korb")},
                      {"Menge", 2.0}, {"UseLief12", 0},
                      {"Lief1_Adr_ID", o.adrFarnell}, {"Lief1_BauteilAdr_ID", o.tier10kFarnell},
                      {"Lief1_BestellNr", QStringLiteral("F-10K")}, {"Lief1_MengeVPE", 2.0}, {"Lief1_EPreis", 0.90},
                      {"Lief2_Adr_ID", id.adrReichelt}, {"Lief2_BauteilAdr_ID", o.tier10k1},
                      {"Lief2_BestellNr", QStringLiteral("SMD 10K")}, {"Lief2_MengeVPE", 2.0}, {"Lief2_EPreis", 1.00}});
    // No part, variant or supplier row is linked here, only addresses and order numbers. The pack
    // counts differ (1 against 6), so reading the wrong block shows up.
    b.basketC = line({{"Bezeichnung", QStringLiteral("Fremd")}, {"Menge", 6.0}, {"UseLief12", 2},
                      {"Lief1_Adr_ID", id.adrReichelt}, {"Lief1_BestellNr", QStringLiteral("X1")}, {"Lief1_MengeVPE", 1.0},
                      {"Lief2_Adr_ID", o.adrFarnell}, {"Lief2_BestellNr", QStringLiteral("F-X1")}, {"Lief2_MengeVPE", 6.0}});
    b.basketF = line({{"Bauteil_ID", id.part10k}, {"BauteilVariante_ID", id.var10k}, {"Bezeichnung", QStringLiteral("Farnell Info")},
                      {"Menge", 4.0}, {"UseLief12", 1}, {"Auftrag", QStringLiteral("K2")}, {"Projekt_ID", id.projNetzteil},
                      {"Info", QStringLiteral("dringend")},
                      {"Lief1_Adr_ID", o.adrFarnell}, {"Lief1_BauteilAdr_ID", o.tier10kFarnell},
                      {"Lief1_BestellNr", QStringLiteral("F-10K")}, {"Lief1_MengeVPE", 4.0}, {"Lief1_EPreis", 0.90}});
    return b;
}
