/*
 * Writes supplier rows and one project version into an existing workshop database and returns
 * their IDs. The near-equal pair shares supplier, order number and price, so only the variant and
 * the packaging tell its rows apart.
 */
#include "support/WorkshopMoves.h"

namespace workshop {

TMoveRows AddMoveRows(TZConnection& db, const TWorkshopIds& id)
{
    TMoveRows r;
    auto supplier = [&](qint64 variant, const char* orderNo, double packaging, QVariant deleted) {
        return WorkshopInsert(db, QStringLiteral("bauteiladr"),
                              {{"Bauteil_ID", id.part1N4148}, {"BauteilVariante_ID", variant},
                               {"Adr_ID", id.adrReichelt}, {"BestellNr", QString::fromUtf8(orderNo)},
                               {"EPreis", 0.03}, {"VPEMenge", packaging}, {"Geloescht", deleted}});
    };
    r.equalOnDO35 = supplier(id.var1N4148DO35, "1N 4148", 100.0, 0);
    r.fractionOnSOD80 = supplier(id.var1N4148SOD80, "1N4148-T", 2.5, QVariant());
    // Cut to whole numbers, 2.5 and 2.0 would both read 2, and a comparison on integers would take
    // this row for an equal of fractionOnSOD80.
    r.fractionOnDO35 = supplier(id.var1N4148DO35, "1N4148-T", 2.0, QVariant());
    r.versionNetzteil = WorkshopInsert(db, QStringLiteral("projektversion"),
                                       {{"Projekt_ID", id.projNetzteil}, {"Bauteil_ID", id.part1N4148},
                                        {"BauteilVariante_ID", id.var1N4148SOD80}, {"Bezeichnung", QStringLiteral("V1")}});
    return r;
}

}  // namespace workshop
