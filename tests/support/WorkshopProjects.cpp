/*
 * Builds owner trees, versions, positions and offers for one twin, projects or devices, and steers
 * the main window to that twin's page. The adding functions only write rows and return their IDs;
 * each parent is written before its children, because the children store the parent's ID. The two
 * functions at the end work on the running window: first show the page, then select a node in its
 * tree by one of those IDs.
 */
#include "support/WorkshopProjects.h"

#include "support/Workshop.h"

#include "app/fMain.h"
#include "devices/DevicesPage.h"
#include "projects/ProjPage.h"
#include "projects/ProjectsPage.h"

#include <QApplication>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <QDateTime>

TWorkshopProjIds AddWorkshopProjects(TZConnection& db, const TProjTwin& twin)
{
    using R = QList<QPair<QString, QVariant>>;
    TWorkshopProjIds x;
    // The prefix keeps the main owners of both twins apart by name if they are added to one
    // database.
    const QString tag = twin.Typ == 1 ? QStringLiteral("Gerät ") : QStringLiteral("Projekt ");
    const int otherTyp = twin.Typ == 1 ? 0 : 1;
    auto owner = [&](const QString& name, const QVariant& parent, int typ) {
        return WorkshopInsert(db, QStringLiteral("projekt"), R{{"Bezeichnung", name}, {"Typ", typ}, {"ID_ID", parent}});
    };
    x.a = owner(tag + QStringLiteral("A"), QVariant(), twin.Typ);
    x.b = owner(tag + QStringLiteral("B"), x.a, twin.Typ);
    x.c = owner(tag + QStringLiteral("C"), x.b, twin.Typ);
    // Hangs below A like B does, but has the opposite Typ, so a tree filtered by kind has to leave
    // it out.
    x.other = owner(QStringLiteral("Fremd X"), x.a, otherTyp);
    x.v1 = WorkshopInsert(db, QStringLiteral("projektversion"), R{{"Projekt_ID", x.b}, {"Bezeichnung", "V1"}, {"Version", "1"}});
    x.v2 = WorkshopInsert(db, QStringLiteral("projektversion"), R{{"Projekt_ID", x.b}, {"Bezeichnung", "V2"}, {"Version", "2"}});
    // The copy of C kept for V1: it has the same name and parent as C, and only ID_ID_Version and
    // ProjektVersion_ID tell it from the original.
    x.cCopy = WorkshopInsert(db, QStringLiteral("projekt"), R{{"Bezeichnung", tag + QStringLiteral("C")}, {"Typ", twin.Typ},
                                                             {"ID_ID", x.b}, {"ID_ID_Version", x.c}, {"ProjektVersion_ID", x.v1}});

    auto pos = [&](qint64 prj, const QString& name, R extra) {
        extra << qMakePair(QStringLiteral("Projekt_ID"), QVariant(prj)) << qMakePair(QStringLiteral("Bezeichnung"), QVariant(name));
        return WorkshopInsert(db, QStringLiteral("projektpos"), extra);
    };
    x.r1 = pos(x.b, "R1", {{"Menge", 1}});
    x.r2 = pos(x.b, "R2", {{"Menge", 5}});
    // Holds Menge 4 while the original R2 has 5, so a test can see which of the two rows was read.
    x.c2 = pos(x.b, "R2", {{"Menge", 4}, {"ID_ID_Version", x.r2}, {"ProjektVersion_ID", x.v1}});
    x.r3 = pos(x.b, "R3", {{"Menge", 1}, {"Geloescht", 1}});
    // The original R3 is marked deleted but this copy is not, so the position still exists in V1.
    x.c3 = pos(x.b, "R3", {{"Menge", 1}, {"ID_ID_Version", x.r3}, {"ProjektVersion_ID", x.v1}});
    x.r4Foto = WorkshopInsert(db, QStringLiteral("foto"), R{{"Bezeichnung", "Platine"}, {"Tabelle", "projektpos"}, {"BildTyp", "png"}});
    // Stamped with V2 but without ID_ID_Version, so it is an original position and not a copy of
    // another one.
    x.r4 = pos(x.b, "R4", {{"Menge", 2}, {"Status", 1}, {"ProjektVersion_ID", x.v2}, {"Foto_ID", x.r4Foto}});

    const QString part = twin.Typ == 1 ? QStringLiteral("Gerätetest") : QStringLiteral("Projekttest");
    const qint64 typ = WorkshopInsert(db, QStringLiteral("tree_typ"), R{{"Bezeichnung", part}});
    x.partPT = WorkshopInsert(db, QStringLiteral("bauteil"), R{{"Bezeichnung", part}, {"tree_typ_ID", typ}});
    // Both variants belong to one related group, which is what the Verwandt flag of the positions
    // below can refer to.
    const qint64 group = WorkshopInsert(db, QStringLiteral("bauteilverwandt"), R{{"Bezeichnung", part}});
    x.varPT1 = WorkshopInsert(db, QStringLiteral("bauteilvariante"),
                              R{{"Bauteil_ID", x.partPT}, {"Bezeichnung", "PT-1"}, {"BauteilVerwandt_ID", group}});
    x.varPT2 = WorkshopInsert(db, QStringLiteral("bauteilvariante"),
                              R{{"Bauteil_ID", x.partPT}, {"Bezeichnung", "PT-2"}, {"BauteilVerwandt_ID", group}});
    // Takes the total and derives the unit price from it, so S2 with 3 pieces for 6 gets EPreis 2.
    // menge must not be 0. Bauteil_ID is set only together with a variant, so a position without a
    // variant has no part either.
    auto sum = [&](const char* name, double menge, double preis, const QVariant& status, int smd, int top,
                   const QVariant& variante, const QVariant& variant, int verwandt) {
        return pos(x.a, QLatin1String(name),
                   {{"Menge", menge}, {"EPreis", preis / menge}, {"GPreis", preis}, {"Status", status}, {"SMD", smd},
                    {"Top", top}, {"Variante", variante}, {"BauteilVariante_ID", variant},
                    {"Bauteil_ID", variant.isNull() ? QVariant() : QVariant(x.partPT)}, {"Verwandt", verwandt}});
    };
    // The seven rows each have another Status, one of them NULL, so a filter on one status finds a
    // single row among them. The totals 2, 6, 4, 10, 1, 7 and 9 add up to 39.
    x.s1 = sum("S1", 2, 2, 1, 1, 1, "A", x.varPT1, 1);
    x.s2 = sum("S2", 3, 6, 5, 0, 1, "A|B", QVariant(), 1);
    x.s3 = sum("S3", 4, 4, 6, 1, 0, "B", QVariant(), 1);
    x.s4 = sum("S4", 5, 10, 7, 0, 0, QVariant(), QVariant(), 1);
    // "AB" contains the letter A but is not the entry A of a list like "A|B", so a plain substring
    // search would find it wrongly.
    x.s5 = sum("S5", 1, 1, QVariant(), 1, 1, "AB", QVariant(), 1);
    // The percent sign here and the underscore in S7 are wildcards in SQL LIKE and match literally
    // only when escaped.
    x.s6 = sum("S6", 7, 7, 2, 0, 1, "50%", x.varPT2, 1);
    // Uses the same variant as S6 but with Verwandt 0, so the pair differs in whether related
    // variants are allowed.
    x.s7 = sum("S7", 9, 9, 3, 1, 1, "A_", x.varPT2, 0);
    return x;
}

TWorkshopVersIds AddWorkshopVersions(TZConnection& db, const TProjTwin& twin)
{
    using R = QList<QPair<QString, QVariant>>;
    TWorkshopVersIds x;
    x.alphaFoto = WorkshopInsert(db, QStringLiteral("foto"), R{{"Bezeichnung", "Alpha"}, {"Tabelle", "projekt"}, {"BildTyp", "png"}});
    x.alpha = WorkshopInsert(db, QStringLiteral("projekt"), R{{"Bezeichnung", "Alpha"}, {"Typ", twin.Typ}, {"Foto_ID", x.alphaFoto}});
    // Has the opposite Typ, so the name "Alpha (copy)" is in use in the other kind only.
    x.otherCopy = WorkshopInsert(db, QStringLiteral("projekt"), R{{"Bezeichnung", "Alpha (copy)"}, {"Typ", twin.Typ == 1 ? 0 : 1}});
    x.v109 = WorkshopInsert(db, QStringLiteral("projektversion"),
                            R{{"Projekt_ID", x.alpha}, {"Bezeichnung", "1.0.9"}, {"Version", "1.0.9"}, {"Revision", "B"}, {"Status", 2}});
    for (int i = 0; i < 5; ++i)
        x.o[i] = WorkshopInsert(db, QStringLiteral("projektpos"),
                                R{{"Projekt_ID", x.alpha}, {"Bezeichnung", QStringLiteral("O%1").arg(i + 1)}, {"Menge", 1}, {"Status", 1}});
    // These two carry the version and Status 2, while the five O positions have no version and
    // Status 1.
    for (int i = 0; i < 2; ++i)
        x.f[i] = WorkshopInsert(db, QStringLiteral("projektpos"), R{{"Projekt_ID", x.alpha}, {"Bezeichnung", QStringLiteral("F%1").arg(i + 1)},
                                                                    {"Menge", 2}, {"Status", 2}, {"ProjektVersion_ID", x.v109}});
    x.offer = WorkshopInsert(db, QStringLiteral("kosten"), R{{"Projekt_ID", x.alpha}, {"Bezeichnung", "Angebot"}, {"Status", 1}});
    // Differs from "Angebot (copy)" only in the case of its first letter, which matters where
    // names are compared with regard to case.
    x.offerCopy = WorkshopInsert(db, QStringLiteral("kosten"), R{{"Projekt_ID", x.alpha}, {"Bezeichnung", "angebot (copy)"}});
    x.offerPosFoto = WorkshopInsert(db, QStringLiteral("foto"), R{{"Bezeichnung", "Gehäuse"}, {"Tabelle", "kostenpos"}, {"BildTyp", "png"}});
    // VPSum is written as 0.0 here, while the second position leaves VPSum, Rabatt and Foto_ID
    // out.
    x.offerPos1 = WorkshopInsert(db, QStringLiteral("kostenpos"),
                                 R{{"Projekt_ID", x.alpha}, {"Kosten_ID", x.offer}, {"Nr", 1}, {"Bezeichnung", "Gehäuse"}, {"Menge", 2},
                                   {"VPreis", 10.0}, {"Rabatt", 10.0}, {"VPSum", 0.0}, {"Foto_ID", x.offerPosFoto}});
    x.offerPos2 = WorkshopInsert(db, QStringLiteral("kostenpos"), R{{"Projekt_ID", x.alpha}, {"Kosten_ID", x.offer}, {"Nr", 2},
                                                                    {"Bezeichnung", "Montage"}, {"Menge", 3}, {"VPreis", 5.0}});
    return x;
}

// Creates its own type node, so the part is the only one this function puts below it. Barcode,
// ArtikelNr and ArtikelNr2 all differ, so a search hit shows which column matched.
TWorkshopSinglePart AddWorkshopSinglePart(TZConnection& db)
{
    using R = QList<QPair<QString, QVariant>>;
    TWorkshopSinglePart x;
    const qint64 typ = WorkshopInsert(db, QStringLiteral("tree_typ"), R{{"Bezeichnung", "Einzelteile"}});
    x.part = WorkshopInsert(db, QStringLiteral("bauteil"), R{{"Bezeichnung", "Einzelteil"}, {"tree_typ_ID", typ}});
    x.variant = WorkshopInsert(db, QStringLiteral("bauteilvariante"), R{{"Bauteil_ID", x.part}, {"Bezeichnung", "ET-1"},
                                                                     {"Barcode", "4001"}, {"ArtikelNr", "ET-100"}, {"ArtikelNr2", "ET-200"}});
    return x;
}

// Switches the outer tab first and then the inner one, and lets pending events run so that work
// queued by the switch is done before the caller uses the page. The page returned still belongs to
// the window.
TProjPage* ShowTwinPage(TfrmMain* m, const TProjTwin& twin)
{
    const bool device = twin.Typ == 1;
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabProjekt")));
    m->pgProjMain->setCurrentWidget(m->Tab(device ? QStringLiteral("tabPGeraet") : QStringLiteral("tabPProjekt")));
    QApplication::processEvents();
    return device ? m->Projects->DevicePage : m->Projects->Page;
}

// Visits the whole tree, including collapsed branches, and compares the ID kept in the first
// column's user data. If several nodes carry the ID, the last one stays selected; if none does,
// the selection remains as it was and nothing reports it.
void SelectTwinNode(TProjPage* page, qint64 id)
{
    for (QTreeWidgetItemIterator it(page->tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toLongLong() == id) page->tree->setCurrentItem(*it);
    // Lets work queued by the selection change finish before the test looks at the page.
    QApplication::processEvents();
}
