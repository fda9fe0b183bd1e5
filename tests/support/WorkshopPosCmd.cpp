/*
 * Adds boxes, stock and positions to the owner and part that AddWorkshopProjects made, so that
 * call has to come first and with the same twin. Boxes are written before the stock lying in them,
 * and the version and the original position before the rows that refer to them. Two local helpers
 * supply the columns the rows have in common.
 */
#include "support/WorkshopPosCmd.h"

#include "support/Workshop.h"

TWorkshopPosCmdIds AddWorkshopPosCmd(TZConnection& db, const TProjTwin& twin, const TWorkshopProjIds& x)
{
    // Typ 1 names the boxes "Kiste G1" and "Kiste G9", other values "Kiste P1" and "Kiste P9".
    const QString tag = twin.Typ == 1 ? QStringLiteral("G") : QStringLiteral("P");
    using R = QList<QPair<QString, QVariant>>;
    TWorkshopPosCmdIds k;
    k.boxP1 = WorkshopInsert(db, QStringLiteral("kiste"), R{{"Bezeichnung", QStringLiteral("Kiste ") + tag + QStringLiteral("1")}, {"Status", 0}});
    k.boxP9 = WorkshopInsert(db, QStringLiteral("kiste"), R{{"Bezeichnung", QStringLiteral("Kiste ") + tag + QStringLiteral("9")}, {"Status", 8}});
    // The common columns are appended without a check, so extra must not name one of them again.
    auto stock = [&](qint64 variant, const QVariant& box, double menge, R extra) {
        extra << qMakePair(QStringLiteral("Bauteil_ID"), QVariant(x.partPT)) << qMakePair(QStringLiteral("BauteilVariante_ID"), QVariant(variant))
              << qMakePair(QStringLiteral("Kiste_ID"), box) << qMakePair(QStringLiteral("Menge"), QVariant(menge))
              << qMakePair(QStringLiteral("MengeV"), QVariant(0.0)) << qMakePair(QStringLiteral("Status"), QVariant(0));
        return WorkshopInsert(db, QStringLiteral("bauteilkiste"), extra);
    };
    k.k1 = stock(x.varPT2, k.boxP1, 20, {{"LagerNr", "B7"}, {"LagerPosX", 2}});
    k.k2 = stock(x.varPT2, QVariant(), 5, {});
    k.k3 = stock(x.varPT2, k.boxP9, 7, {});
    k.k4 = stock(x.varPT1, k.boxP1, 4, {{"LagerNr", "C1"}});

    k.va = WorkshopInsert(db, QStringLiteral("projektversion"), R{{"Projekt_ID", x.a}, {"Bezeichnung", "VA"}, {"Version", "1"}});
    // Values in extra replace a default of the same name or are appended, so no default column
    // appears twice in the insert. For l1, Menge 4 replaces the 1 and Rabatt is added. Names are
    // compared with their case, so "menge" would not replace "Menge".
    auto pos = [&](const QVariant& name, R extra) {
        R row{{"Projekt_ID", x.a}, {"Bezeichnung", name}, {"Wert", "100n"}, {"Gehause", "0603"}, {"Menge", 1}, {"Status", 1}};
        for (const auto& e : extra) {
            bool replaced = false;
            for (auto& r : row)
                if (r.first == e.first) {
                    r.second = e.second;
                    replaced = true;
                }
            if (!replaced) row << e;
        }
        return WorkshopInsert(db, QStringLiteral("projektpos"), row);
    };
    k.l[0] = pos("C0", {{"Bauteil_ID", x.partPT}, {"BauteilVariante_ID", x.varPT1}, {"EPreis", 0.5}, {"SMD", 1},
                        {"Barcode", "PT1"}, {"ArtikelNr", "A-1"}, {"Art", 0}, {"Verwandt", 0}});
    k.l[1] = pos("C1", {{"Menge", 4}, {"Rabatt", 10.0}});
    k.l[2] = pos(QVariant(), {{"Menge", 2}});
    k.l[3] = pos("C3", {{"ProjektVersion_ID", k.va}});
    // Has the name of l1 but keeps the default Menge 1 where l1 has 4, so the two rows can be told
    // apart by quantity.
    k.l[4] = pos("C1", {{"ID_ID_Version", k.l[1]}, {"ProjektVersion_ID", k.va}});
    k.l[5] = pos("C5", {{"Geloescht", 1}});
    k.l[6] = pos("C6", {{"Bauteil_ID", x.partPT}, {"BauteilVariante_ID", x.varPT2}});
    k.l[7] = pos("C7", {{"Wert", "10k"}});
    return k;
}
