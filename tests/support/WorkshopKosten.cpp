/*
 * Builds cost offers, their positions and a bill of materials for one kind of owner, chosen by
 * twin.Typ, so the same tests can run for projects and devices. The small insert helpers share the
 * result struct and read IDs from it, which is why the owner is made first, costs come before
 * their positions, and the part and variant before the bill of materials. It also resets the
 * number series in param.
 */
#include "support/WorkshopKosten.h"

#include "support/Workshop.h"

#include "platform/db/Connection.h"
#include "projects/uProjekt.h"

TWorkshopKosten AddWorkshopKosten(TZConnection& db, const TProjTwin& twin)
{
    using R = QList<QPair<QString, QVariant>>;
    TWorkshopKosten x;
    const bool device = twin.Typ == 1;
    x.owner = WorkshopInsert(db, QStringLiteral("projekt"),
                             R{{"Bezeichnung", device ? QStringLiteral("Kosten Gerät") : QStringLiteral("Kosten Projekt")},
                               {"Typ", twin.Typ}, {"Intervall", "M3"}});
    // Gets the opposite kind: Typ 1 gives 0 and Typ 0 gives 1.
    x.other = WorkshopInsert(db, QStringLiteral("projekt"), R{{"Bezeichnung", "Fremdkosten"}, {"Typ", device ? 0 : 1}});
    // The discount is a QVariant so that an empty one is stored as NULL, which differs from a
    // discount of 0.
    auto cost = [&](qint64 owner, const char* name, const QVariant& rabatt) {
        return WorkshopInsert(db, QStringLiteral("kosten"),
                              R{{"Projekt_ID", owner}, {"Bezeichnung", QString::fromUtf8(name)}, {"Status", 0}, {"Rabatt", rabatt}});
    };
    // Writes x.owner as the project whatever cost is given, so it fits only costs of that owner.
    // VPSum is derived here: 2 x 25 gives 50.
    auto pos = [&](qint64 k, int nr, const char* name, double menge, double preis) {
        return WorkshopInsert(db, QStringLiteral("kostenpos"),
                              R{{"Kosten_ID", k}, {"Projekt_ID", x.owner}, {"Nr", nr}, {"Bezeichnung", QString::fromUtf8(name)},
                                {"Status", 0}, {"Menge", menge}, {"VPreis", preis}, {"VPSum", menge * preis}});
    };
    x.k1 = cost(x.owner, "Angebot Netzteil", 10.0);
    x.p1 = pos(x.k1, 1, "Platine bestückt", 1, 100);
    x.p2 = pos(x.k1, 2, "Gehäuse", 2, 25);
    x.k2 = cost(x.owner, "Auftrag Netzteil", QVariant());
    // Amount and price are the same in all three, so only Nr and name show a changed order.
    x.q1 = pos(x.k2, 1, "Eins", 1, 10);
    x.q2 = pos(x.k2, 2, "Zwei", 1, 10);
    x.q3 = pos(x.k2, 3, "Drei", 1, 10);
    x.hist = WorkshopInsert(db, QStringLiteral("historie"), R{{"Bezeichnung", "Angebot besprochen"}, {"Projekt_ID", x.owner},
                                                             {"Kosten_ID", x.k2}});
    x.einzel = WorkshopInsert(db, QStringLiteral("projekteinzel"),
                              R{{"Bezeichnung", "SN 1"}, {"Projekt_ID", x.owner}, {"Kosten_ID", x.k2}, {"KostenPos_ID", x.q2}});
    x.otherCost = cost(x.other, "Angebot Netzteil", QVariant());
    // Deleting first keeps one row for ParNr 15, and a second call sets the series back to 41.
    db.ExecuteDirect(QStringLiteral("DELETE FROM param WHERE ParNr=15"));
    db.ExecuteDirect(QStringLiteral("INSERT INTO param (ParNr, ParName, ValInt, ValText) VALUES (15, 'KVNrFormat', 41, 'KV######')"));

    // The name depends on the kind, so a database filled for both keeps two distinct parts.
    const QString partName = device ? QStringLiteral("Kostenteil G") : QStringLiteral("Kostenteil");
    const qint64 typ = WorkshopInsert(db, QStringLiteral("tree_typ"), R{{"Bezeichnung", partName}});
    x.part = WorkshopInsert(db, QStringLiteral("bauteil"), R{{"Bezeichnung", partName}, {"tree_typ_ID", typ}});
    x.variant = WorkshopInsert(db, QStringLiteral("bauteilvariante"),
                               R{{"Bauteil_ID", x.part}, {"Bezeichnung", "KT-1"}, {"VPreis", 2.5}, {"ArtikelNr", "KT-1-A"}});
    auto bom = [&](const QVariant& name, double menge, R extra) {
        extra << qMakePair(QStringLiteral("Projekt_ID"), QVariant(x.owner)) << qMakePair(QStringLiteral("Bezeichnung"), name)
              << qMakePair(QStringLiteral("Menge"), QVariant(menge));
        return WorkshopInsert(db, QStringLiteral("projektpos"), extra);
    };
    // The three rows share part, variant and price: merged they make 2 + 3 + 5 = 10 pieces, worth
    // 10 at EPreis 1 or 25 at the variant's VPreis 2.5.
    const R kt{{"Bauteil_ID", x.part}, {"BauteilVariante_ID", x.variant}, {"EPreis", 1.0}};
    x.b1 = bom("KT-1 a", 2, kt);
    x.b2 = bom("KT-1 b", 3, kt);
    x.b3 = bom("KT-1 c", 5, kt);
    x.b4 = bom(QVariant(), 1, R{{"Gehause", "0805"}});
    // Holds nothing but project and Menge; the name is NULL, not an empty text.
    x.b5 = bom(QVariant(), 1, R{});
    return x;
}
