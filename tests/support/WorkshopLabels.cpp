/*
 * Inserts the case, part, variant, box and compartments used for label tests, all through one
 * small helper that builds a parameterised INSERT. The IDs are fixed constants instead of
 * generated ones, so a second call on the same database would ask for the same IDs again. Some
 * rows refer to parts, variants and a type that are not inserted here and must be there
 * beforehand.
 */
#include "support/WorkshopLabels.h"

#include "db/QueryFactory.h"
#include "platform/db/Query.h"
#include "support/WorkshopPrint.h"

#include <QStringList>
#include <QVariant>

namespace {

// The values must match the column list in number and order. Three values give VALUES
// (:P0,:P1,:P2); only they are bound, while table and column names go into the SQL as text.
void Row(TZConnection& c, const char* table, const QString& columns, const QVariantList& values)
{
    QStringList marks;
    for (int i = 0; i < values.size(); ++i) marks << QStringLiteral(":P%1").arg(i);
    auto q = CreateQuery(&c);
    q->SQL.SetText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(table), columns, marks.join(QLatin1Char(','))));
    for (int i = 0; i < values.size(); ++i) q->ParamByName(QStringLiteral("P%1").arg(i))->SetValue(values[i]);
    q->ExecSQL();
}

}  // namespace

void AddLabelWorkshopRows(TZConnection& c)
{
    using namespace workshop_labels;
    using namespace workshop_print;
    Row(c, "gehause", QStringLiteral("ID,Bezeichnung"), {CaseTO220, QStringLiteral("TO-220")});
    // The template holds a backslash and an n as two characters, not a line break.
    Row(c, "bauteil", QStringLiteral("ID,tree_typ_ID,Bezeichnung,Info"),
        {PartLM317, TypPassiv, QStringLiteral("LM317"), QStringLiteral("$~C16B$$BEZEICHNUNG$\\n$$5 $A$")});
    Row(c, "bauteilvariante", QStringLiteral("ID,Bauteil_ID,Gehause_ID,Bezeichnung,ArtikelNr,Barcode"),
        {VariantLM317, PartLM317, CaseTO220, QStringLiteral("LM317 TO-220"), QStringLiteral("LM317T"), QStringLiteral("317220")});
    Row(c, "kiste", QStringLiteral("ID,Bezeichnung,Barcode,Lagerort"),
        {BoxSortier, QStringLiteral("Sortierkasten 1"), QStringLiteral("K8"), QStringLiteral("Werkstatt")});
    const QString stock = QStringLiteral("ID,Bauteil_ID,BauteilVariante_ID,Kiste_ID,Menge,LagerNr,Barcode");
    // Weighted 1 and 3 in turn, the 12 digits sum to 20 + 60 = 80, so the computed check digit is
    // 0.
    Row(c, "bauteilkiste", stock, {StockEan12, PartResistor, VariantResistor, BoxSortier, 100.0, QStringLiteral("1"), QLatin1String(Ean12)});
    Row(c, "bauteilkiste", stock, {StockEan13, PartCapacitor, VariantCapacitor, BoxSortier, 50.0, QStringLiteral("2"), QLatin1String(Ean13)});
    // The first 12 digits sum to 20 + 69 = 89, which needs check digit 1; this code ends in 2.
    Row(c, "bauteilkiste", stock, {StockBadEan, PartMcu, VariantMcu, BoxSortier, 5.0, QStringLiteral("3"), QLatin1String(BadEan)});
    // This and the next compartment hold the same variant, so only the store number and barcode
    // tell them apart.
    Row(c, "bauteilkiste", stock, {StockLetters, PartLM317, VariantLM317, BoxSortier, 8.0, QStringLiteral("4"), QLatin1String(Letters)});
    Row(c, "bauteilkiste", stock, {StockDigits, PartLM317, VariantLM317, BoxSortier, 2.0, QStringLiteral("5"), QLatin1String(Digits)});
}
