/*
 * Adds boxes, stock rows and a part without variants to a built workshop. The boxes are inserted
 * first because the stock rows need their IDs, and the IDs passed in must come from the same
 * database.
 */
#include "support/WorkshopBoxes.h"

TWorkshopBoxes AddWorkshopBoxes(TZConnection& db, const TWorkshopIds& id)
{
    TWorkshopBoxes b;
    b.box12 = WorkshopInsert(db, "kiste", {{"Bezeichnung", "Box 12"}, {"Status", 7}, {"Lagerort", "Keller"}});
    b.boxAlt = WorkshopInsert(db, "kiste", {{"Bezeichnung", "Kiste Alt"}, {"Status", 0}});
    // Box, number and both positions are variants rather than plain numbers so that a caller can
    // leave each of them NULL.
    auto stock = [&](qint64 part, qint64 variant, const QVariant& box, const QVariant& nr, const QVariant& x,
                     const QVariant& y, double menge) {
        return WorkshopInsert(db, "bauteilkiste",
                              {{"Bauteil_ID", part}, {"BauteilVariante_ID", variant}, {"Kiste_ID", box}, {"LagerNr", nr},
                               {"LagerPosX", x}, {"LagerPosY", y}, {"Menge", menge}});
    };
    const QVariant N;
    b.stock10kF1 = stock(id.part10k, id.var10k, id.boxA2, "F1", N, N, 100);
    b.stockBC847F2 = stock(id.partBC547, id.varBC847B, id.boxA2, "F2", N, N, 20);
    // Y is a real 0 here, not N; with N this place would be the same as the F2 row above.
    b.stockS1N4F2Y0 = stock(id.partS1N4, id.varS1N4, id.boxA2, "F2", N, 0, 8);
    b.stockBC547Box12 = stock(id.partBC547, id.varBC547B, b.box12, "A3", 2, N, 5);
    b.stockAltDeleted = stock(id.part10k, id.var10k, b.boxAlt, N, N, N, 1);
    // The row is posted like the others and flagged afterwards; the UPDATE yields no value, so the
    // result is ignored.
    WorkshopValue(db, "UPDATE bauteilkiste SET Geloescht = 1 WHERE ID = ?", {b.stockAltDeleted});
    b.stockDO35NoBox = stock(id.part1N4148, id.var1N4148DO35, N, N, N, N, 6);
    b.partLoetzinn = WorkshopInsert(db, "bauteil", {{"Bezeichnung", "Lötzinn"}, {"tree_typ_ID", id.typPassiv}});
    return b;
}
