/*
 * Fills a workshop database with the rows for single-device tests and hands back their IDs in one
 * struct. Rows go in from parent to child, because each insert returns the ID that later rows
 * store as a link: parts and variants, the device and its positions, the customers, then the unit
 * and its history. Moving an insert above one it links to would store 0, the struct's start value.
 */
#include "support/WorkshopEinzel.h"

#include "support/Workshop.h"

#include <QString>

namespace workshop {

TEinzelRows AddEinzelRows(TZConnection& db)
{
    TEinzelRows x;
    auto ins = [&db](const char* table, const QList<QPair<QString, QVariant>>& values) {
        return WorkshopInsert(db, QLatin1String(table), values);
    };
    // Both parts take the lowest existing type, so tree_typ must already hold a row; on an empty
    // table MIN gives NULL, which becomes 0 here.
    const qint64 typ = WorkshopValue(db, QStringLiteral("SELECT MIN(ID) FROM tree_typ")).toLongLong();
    x.partMessgeraet = ins("bauteil", {{"Bezeichnung", QString::fromUtf8("Messgerät")}, {"tree_typ_ID", typ}});
    x.varMG100 = ins("bauteilvariante", {{"Bauteil_ID", x.partMessgeraet}, {"Bezeichnung", QStringLiteral("MG-100")},
                                         {"ArtikelNr", QStringLiteral("MG-100-A")}, {"VPreis", 250.0}});
    x.partNetzgeraet = ins("bauteil", {{"Bezeichnung", QString::fromUtf8("Netzgerät")}, {"tree_typ_ID", typ}});
    x.varNG1 = ins("bauteilvariante", {{"Bauteil_ID", x.partNetzgeraet}, {"Bezeichnung", QStringLiteral("NG-1")}});
    x.varNG2 = ins("bauteilvariante", {{"Bauteil_ID", x.partNetzgeraet}, {"Bezeichnung", QStringLiteral("NG-2")}});
    x.device = ins("projekt", {{"Bezeichnung", QString::fromUtf8("Messgerät M1")}, {"Typ", 1},
                               {"Bauteil_ID", x.partMessgeraet}, {"BauteilVariante_ID", x.varMG100}});
    // Menge is 1, so EPreis and GPreis are equal. Counting the status 5 row by mistake would give
    // 220 instead of 150.
    for (const auto& [price, status] : {std::pair{100.0, 1}, std::pair{50.0, 1}, std::pair{70.0, 5}})
        ins("projektpos", {{"Projekt_ID", x.device}, {"Bezeichnung", QStringLiteral("Baugruppe")}, {"Menge", 1.0},
                           {"EPreis", price}, {"GPreis", price}, {"Status", status}});
    x.projectNoPart = ins("projekt", {{"Bezeichnung", QStringLiteral("Ohne Bauteil")}, {"Typ", 0}});
    x.kundeNord = ins("adr", {{"Bezeichnung", QStringLiteral("Kunde Nord")}, {"Rabatt", 10.0}, {"Kunde", 1}, {"Projekt", 1}});
    // A contact is an adr row too, tied to its customer through ID_ID.
    x.frauNord = ins("adr", {{"ID_ID", x.kundeNord}, {"Bezeichnung", QStringLiteral("Frau Nord")}});
    x.kundeSued = ins("adr", {{"Bezeichnung", QString::fromUtf8("Kunde Süd")}, {"Rabatt", 5.0}, {"Kunde", 1}, {"Projekt", 1}});
    // 100 x 1 less 10 percent is 90. The stored EPreis differs from the 150 of the device's
    // positions, so a recalculated price can be told from the stored one.
    x.unit = ins("projekteinzel", {{"Projekt_ID", x.device}, {"Bauteil_ID", x.partMessgeraet},
                                   {"BauteilVariante_ID", x.varMG100}, {"Bezeichnung", QStringLiteral("M1 Nr. 1")},
                                   {"SNr", QStringLiteral("1")}, {"Status", 0}, {"Adr_ID", x.kundeNord},
                                   {"AdrK_ID", x.frauNord}, {"EPreis", 100.0}, {"Menge", 1.0}, {"Rabatt", 10.0},
                                   {"GPreis", 90.0}});
    x.hist1 = ins("historie", {{"Projekteinzel_ID", x.unit}, {"Bezeichnung", QStringLiteral("Endprüfung")}});
    x.hist2 = ins("historie", {{"Projekteinzel_ID", x.unit}, {"Bezeichnung", QStringLiteral("Reparatur")}});
    return x;
}

}  // namespace workshop
