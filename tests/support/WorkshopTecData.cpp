/*
 * Gives the workshop's variants technical data to calculate with: two existing variants are
 * updated in place, then new parts are inserted with their variants. The values go through
 * WriteTecData as text, and the field names are registered at the end.
 */
#include "support/WorkshopTecData.h"

#include "parts/uTecData.h"

TWorkshopResistors AddWorkshopResistors(TZConnection& db, const TWorkshopIds& id)
{
    TWorkshopResistors r;
    const QString f = kWorkshopResistorField;
    auto tec = [&f](const QString& value) { return WriteTecData({{f, value}}); };
    auto variant = [&](qint64 part, const QString& name, qint64 caseId, const QString& value) {
        // A caseId of 0 means no package: Gehause_ID becomes NULL rather than 0, and SMD is 0.
        return WorkshopInsert(db, QStringLiteral("bauteilvariante"),
                              {{"Bauteil_ID", part}, {"Bezeichnung", name},
                               {"Gehause_ID", caseId > 0 ? QVariant(caseId) : QVariant()}, {"Status", 0},
                               {"SMD", caseId > 0 ? 1 : 0}, {"Art", 0}, {"TecData", tec(value)}});
    };
    auto part = [&](const QString& name) {
        return WorkshopInsert(db, QStringLiteral("bauteil"), {{"Bezeichnung", name}, {"tree_typ_ID", id.typSmdWiderstaende}});
    };
    // Replaces the whole TecData column, so nothing the variant held there before remains.
    WorkshopValue(db, QStringLiteral("UPDATE bauteilvariante SET TecData=? WHERE ID=?"), {tec(QStringLiteral("10000")), id.var10k});
    WorkshopValue(db, QStringLiteral("UPDATE bauteilvariante SET TecData=? WHERE ID=?"),
                  {WriteTecData({{QStringLiteral("Bauform"), QStringLiteral("TO-92")}}), id.varBC547B});
    r.part1k = part(QStringLiteral("1k"));
    r.var1k = variant(r.part1k, QStringLiteral("1k 0805 1%"), id.case0805, QStringLiteral("1000"));
    // Shares its part with the 1k variant, so that part has one variant with a usable value and
    // one without.
    r.var0R = variant(r.part1k, QStringLiteral("0R 0805"), id.case0805, QStringLiteral("0"));
    r.part2k2 = part(QStringLiteral("2k2"));
    r.var2k2 = variant(r.part2k2, QStringLiteral("2k2 bedrahtet"), 0, QStringLiteral("2200"));
    r.part4R7 = part(QStringLiteral("4R7"));
    // Stays text with its comma, so a reader has to accept a decimal comma to get 4.7.
    r.var4R7 = variant(r.part4R7, QStringLiteral("4R7 0805"), id.case0805, QStringLiteral("4,7"));
    AddTecDataDefs(&db, {QStringLiteral("Bauform"), f});
    return r;
}
