/*
 * Sets up stock, orders and projects whose amounts are chosen so that checks, production and
 * bookings give distinct results. AddWorkshopMenge makes the variants, boxes and stock first, then
 * three owners with positions that draw on them. AddWorkshopFertigung adds a separate production
 * case placed in the same boxes, so it needs the first function's result from the same database.
 * Its Reset puts that case back to the starting amounts, so one database can serve several runs.
 */
#include "support/WorkshopMenge.h"

#include "projects/uProjekt.h"
#include "support/Workshop.h"

TWorkshopMenge AddWorkshopMenge(TZConnection& db, const TProjTwin& twin)
{
    using R = QList<QPair<QString, QVariant>>;
    TWorkshopMenge m;
    // Added to the names of types, parts, variants, boxes and owners, so the rows for projects and
    // devices can stand side by side in one database.
    const QString tag = twin.Typ == 1 ? QStringLiteral(" G") : QStringLiteral(" P");
    const qint64 typ = WorkshopInsert(db, "tree_typ", R{{"Bezeichnung", "Mengetest" + tag}});
    m.part = WorkshopInsert(db, "bauteil", R{{"Bezeichnung", "Mengeteil" + tag}, {"tree_typ_ID", typ}});
    m.partPlatine = WorkshopInsert(db, "bauteil", R{{"Bezeichnung", "Platine" + tag}, {"tree_typ_ID", typ}});
    const qint64 group = WorkshopInsert(db, "bauteilverwandt", R{{"Bezeichnung", "Mengegruppe" + tag}});
    // The second argument is the group of related variants; an empty QVariant stores NULL, which
    // means no group.
    auto variant = [&](const char* name, const QVariant& g, qint64 part) {
        return WorkshopInsert(db, "bauteilvariante", R{{"Bauteil_ID", part}, {"Bezeichnung", QString::fromUtf8(name) + tag}, {"BauteilVerwandt_ID", g}});
    };
    m.varV = variant("MT-V", QVariant(), m.part);
    m.varW = variant("MT-W", QVariant(), m.part);
    m.varS1 = variant("MT-S1", group, m.part);
    m.varS2 = variant("MT-S2", group, m.part);
    m.varF = variant("MT-F", group, m.part);
    m.varX = variant("MT-X", QVariant(), m.part);
    m.varY = variant("MT-Y", QVariant(), m.part);
    m.varP = variant("Platine-1", QVariant(), m.partPlatine);

    auto box = [&](const char* name, const char* place, const QVariant& status) {
        return WorkshopInsert(db, "kiste", R{{"Bezeichnung", QString::fromUtf8(name) + tag}, {"Lagerort", place}, {"Status", status}});
    };
    m.boxL1 = box("Lager L1", "L1", 0);
    m.boxL2 = box("Lager L2", "L2", 0);
    m.boxOffen = box("Offene Kiste", "L1", QVariant());
    m.boxProjekt = box("Projektkiste", "L1", 5);
    // Writes m.part as the part, so it fits only variants of that part, not the Platine variant.
    auto stock = [&](qint64 variantId, qint64 boxId, double menge, const QVariant& status) {
        return WorkshopInsert(db, "bauteilkiste", R{{"Bauteil_ID", m.part}, {"BauteilVariante_ID", variantId}, {"Kiste_ID", boxId},
                                                     {"Menge", menge}, {"MengeV", 0}, {"Status", status}, {"MengeMin", 1}});
    };
    // MT-V lies in two boxes, 10 + 5 = 15 in all.
    m.stockVL1 = stock(m.varV, m.boxL1, 10, 0);
    m.stockVL2 = stock(m.varV, m.boxL2, 5, 0);
    // MT-W has 3 free pieces and 4 in a row with status 1, so a sum that ignores the row status
    // gives 7 instead of 3.
    m.stockW = stock(m.varW, m.boxOffen, 3, 0);
    m.stockWLocked = stock(m.varW, m.boxOffen, 4, 1);
    // The three related variants hold 2 + 1 + 5 = 8 together. No position asks for MT-F, so its 5
    // count only where relatives are considered.
    m.stockS1 = stock(m.varS1, m.boxL1, 2, 0);
    m.stockS2 = stock(m.varS2, m.boxL1, 1, 0);
    m.stockF = stock(m.varF, m.boxL1, 5, 0);
    m.stockX = stock(m.varX, m.boxL1, 50, 0);
    m.stockY6 = stock(m.varY, m.boxL1, 6, 0);
    m.stockY8 = stock(m.varY, m.boxProjekt, 8, 0);
    m.orderV = WorkshopInsert(db, "bestellen", R{{"Bauteil_ID", m.part}, {"BauteilVariante_ID", m.varV}, {"Bezeichnung", "MT-V"},
                                                  {"Menge", 7}, {"Status", 0}, {"Archiv", 0}});
    m.orderS1 = WorkshopInsert(db, "bestellen", R{{"Bauteil_ID", m.part}, {"BauteilVariante_ID", m.varS1}, {"Bezeichnung", "MT-S1"},
                                                   {"Menge", 4}, {"Status", 1}, {"Archiv", 0}});

    // A product given here must be a variant of the Platine part, because Bauteil_ID is filled
    // with that part; without a product both columns are NULL.
    auto owner = [&](const char* name, int offen, const QVariant& kiste, const QVariant& product) {
        return WorkshopInsert(db, "projekt", R{{"Bezeichnung", QString::fromUtf8(name) + tag}, {"Typ", twin.Typ}, {"MengeOffen", offen},
                                                {"MengeFertig", 0}, {"Kiste_ID", kiste}, {"BauteilVariante_ID", product},
                                                {"Bauteil_ID", product.isNull() ? QVariant() : QVariant(m.partPlatine)}});
    };
    // EPreis is gpreis divided by menge, so menge must not be 0: 1.5 for 3 pieces gives 0.5.
    auto pos = [&](qint64 prj, qint64 variantId, double menge, int verwandt, const QVariant& status, double gpreis = 0) {
        return WorkshopInsert(db, "projektpos", R{{"Projekt_ID", prj}, {"Bezeichnung", "Pos"}, {"Bauteil_ID", m.part},
                                                   {"BauteilVariante_ID", variantId}, {"Menge", menge}, {"Verwandt", verwandt},
                                                   {"Status", status}, {"GPreis", gpreis}, {"EPreis", gpreis / menge}});
    };
    // With 2 units open, MT-V needs 8 of 15 and MT-W 2 of its 3 free. MT-S1 needs 6 and has 2,
    // MT-S2 needs 4 and has 1; together they need 10, more than the 8 of the whole group.
    m.check = owner("Mengecheck", 2, m.boxProjekt, QVariant());
    m.posV = pos(m.check, m.varV, 4, 0, 1);
    m.posW = pos(m.check, m.varW, 1, 0, QVariant());
    m.posS1 = pos(m.check, m.varS1, 3, 1, 2);
    m.posS2 = pos(m.check, m.varS2, 2, 1, 2);
    // Status 5 with a large amount: if it counted, 200 more pieces of MT-W would be needed.
    m.posW5 = pos(m.check, m.varW, 100, 0, 5);
    // Makes the Platine variant and has no box of its own. The 3 open units need 3 x 3 = 9 of the
    // 50 MT-X; the status 5 row would add 300.
    m.prod = owner("Produktion", 3, QVariant(), m.varP);
    m.posX = pos(m.prod, m.varX, 3, 0, 1, 1.5);
    m.posX5 = pos(m.prod, m.varX, 100, 0, 5, 7);
    // The 5 open units need 10 MT-Y. The project box holds 8 and L1 holds 6, so neither is enough
    // alone; together they leave 4.
    m.buchung = owner("Buchung", 5, m.boxProjekt, QVariant());
    m.posY = pos(m.buchung, m.varY, 2, 0, 1);
    return m;
}

// Takes three boxes from the given result and makes its own type, part and owner, so its amounts
// do not mix with those of the other variants.
TWorkshopFertigung AddWorkshopFertigung(TZConnection& db, const TProjTwin& twin, const TWorkshopMenge& boxes)
{
    using R = QList<QPair<QString, QVariant>>;
    const QString tag = twin.Typ == 1 ? QStringLiteral(" G") : QStringLiteral(" P");
    TWorkshopFertigung f;
    const qint64 typ = WorkshopInsert(db, "tree_typ", R{{"Bezeichnung", "Fertigung" + tag}});
    f.part = WorkshopInsert(db, "bauteil", R{{"Bezeichnung", "Fertigteil" + tag}, {"tree_typ_ID", typ}});
    f.owner = WorkshopInsert(db, "projekt", R{{"Bezeichnung", "Fertigung" + tag}, {"Typ", twin.Typ}, {"MengeOffen", 3}, {"MengeFertig", 0}});
    // The index of a stock amount picks the box, so a line can have at most three amounts.
    const qint64 places[] = {boxes.boxL1, boxes.boxL2, boxes.boxOffen};
    // For 3 units the needs and stocks are A 6 of 7, B 3 of 5, C 9 of 12, D 1.5 of 1.75 and E 3 of
    // 10. A, B and D need a second box, C needs all three because 2 + 6 is only 8, and E is
    // covered by the first.
    f.lines = {{"Pos A", 2, {4, 3}, 0, 0, {}}, {"Pos B", 1, {2, 2, 1}, 0, 0, {}}, {"Pos C", 3, {2, 6, 4}, 0, 0, {}},
               {"Pos D", 0.5, {0.75, 1}, 0, 0, {}}, {"Pos E", 1, {10}, 0, 0, {}}};
    // Goes by reference so that the new IDs land in f.lines, where Reset finds them.
    for (TWorkshopFertigung::Line& l : f.lines) {
        // The fifth character of the label names the variant: "Pos A" gives "FT-A" plus the tag. A
        // new label must keep this form.
        const QString name = QStringLiteral("FT-") + QLatin1Char(l.pos[4]) + tag;
        const bool cable = l.pos[4] == 'D';
        l.variant = WorkshopInsert(db, "bauteilvariante", R{{"Bauteil_ID", f.part}, {"Bezeichnung", name}, {"Einheit", cable ? "m" : "Stk"}});
        // Rows are appended in the order of the amounts, so rows[i] belongs to stock[i]; Reset
        // relies on this pairing.
        for (int i = 0; i < l.stock.size(); ++i)
            l.rows << WorkshopInsert(db, "bauteilkiste", R{{"Bauteil_ID", f.part}, {"BauteilVariante_ID", l.variant}, {"Kiste_ID", places[i]},
                                                            {"Menge", l.stock[i]}, {"MengeV", 0}, {"Status", 0}, {"MengeMin", 0}});
        l.posId = WorkshopInsert(db, "projektpos", R{{"Projekt_ID", f.owner}, {"Bezeichnung", l.pos}, {"Bauteil_ID", f.part},
                                                      {"BauteilVariante_ID", l.variant}, {"Menge", l.perUnit}, {"Verwandt", 0},
                                                      {"Status", 1}});
    }
    return f;
}

// Updates the existing rows instead of making new ones, so the stored IDs stay valid. The values
// 3, 0 and 1 repeat those in AddWorkshopFertigung and must change with them. A stock row deleted
// in between is not brought back, and one added is not removed.
void TWorkshopFertigung::Reset(TZConnection& db) const
{
    for (const Line& l : lines)
        for (int i = 0; i < l.rows.size(); ++i)
            WorkshopValue(db, "UPDATE bauteilkiste SET Menge = ?, MengeV = 0 WHERE ID = ?", {l.stock[i], l.rows[i]});
    for (const Line& l : lines) WorkshopValue(db, "UPDATE projektpos SET Status = 1 WHERE ID = ?", {l.posId});
    WorkshopValue(db, "UPDATE projekt SET MengeOffen = 3, MengeFertig = 0 WHERE ID = ?", {owner});
    // Movements and history go by project, so entries of other owners stay.
    WorkshopValue(db, "DELETE FROM bauteilbewegung WHERE Projekt_ID = ?", {owner});
    WorkshopValue(db, "DELETE FROM historie WHERE Projekt_ID = ?", {owner});
}
