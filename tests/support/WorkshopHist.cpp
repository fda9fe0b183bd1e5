/*
 * Adds history entries whose links, codes and dates differ, so that lists and sums can be checked
 * against known totals. The device, its single unit and the cost offer are inserted first because
 * the entries store their IDs; the project and the position come from the ids passed in. By
 * Projekt_ID the Aufwand is 1 + 2 + 0.5 + 4 + 0.25 = 7.75 for the given project and 3 for the
 * device; by Projekteinzel_ID it is 4 + 1.5 = 5.5.
 */
#include "support/WorkshopHist.h"

#include <QDate>

TWorkshopHistIds AddWorkshopHistory(TZConnection& db, const TWorkshopIds& ids)
{
    TWorkshopHistIds h;
    const qint64 proj = ids.projNetzteil;
    h.device = WorkshopInsert(db, "projekt", {{"Bezeichnung", "Labornetzgerät"}, {"Typ", 1}});
    h.single = WorkshopInsert(db, "projekteinzel", {{"Projekt_ID", h.device}, {"Bezeichnung", "LN-0001"}});
    h.kosten = WorkshopInsert(db, "kosten", {{"Projekt_ID", proj}, {"Bezeichnung", "KV Netzteil"}});
    auto d = [](int y, int m, int day) { return QVariant(QDate(y, m, day)); };
    h.hHist = WorkshopInsert(db, "historie",
                             {{"Projekt_ID", proj}, {"Bezeichnung", "Gehäuse gebohrt"}, {"Status", 0}, {"FStatus", 0},
                              {"Aufwand", 1.0}, {"Datum", d(2025, 1, 10)}, {"Kosten_ID", h.kosten},
                              {"FDatum", d(2025, 1, 12)}, {"FVersion", "1.0"}, {"Projekt", "Netzteil 5V"}});
    // Both status columns are left out instead of set to 0, since SQL does not treat NULL as equal
    // to 0. The date is earlier than that of the entry before it, so order by ID and order by date
    // differ.
    h.hNull = WorkshopInsert(db, "historie",
                             {{"Projekt_ID", proj}, {"Bezeichnung", "Alte Notiz"}, {"Aufwand", 2.0}, {"Datum", d(2025, 1, 5)}});
    h.hOffen = WorkshopInsert(db, "historie",
                              {{"Projekt_ID", proj}, {"Bezeichnung", "Lötfehler R3"}, {"Status", 1}, {"FStatus", 1},
                               {"Aufwand", 0.5}, {"Datum", d(2025, 2, 1)}, {"FDatum", d(2025, 2, 3)}, {"FVersion", "1.2"},
                               {"ProjektPos_ID", ids.posNetzteil}});
    // Linked to the project and to a unit of another one, so its 4.0 counts in both sums; adding
    // 7.75 and 5.5 would count it twice.
    h.hBoth = WorkshopInsert(db, "historie",
                             {{"Projekt_ID", proj}, {"Projekteinzel_ID", h.single}, {"Bezeichnung", "Reparatur LN-0001"},
                              {"Status", 2}, {"FStatus", 3}, {"Aufwand", 4.0}, {"Datum", d(2025, 3, 1)}, {"RepNr", "RMA000007"},
                              {"Info", "Bauteil R50 getauscht"}});
    h.hSingle = WorkshopInsert(db, "historie",
                               {{"Projekteinzel_ID", h.single}, {"Bezeichnung", "Kalibriert"}, {"Status", 1}, {"Aufwand", 1.5},
                                {"Datum", d(2025, 3, 2)}});
    // Has no owner and no Aufwand, so an inner join to projekt or projekteinzel drops it.
    h.hFree = WorkshopInsert(db, "historie",
                             {{"Bezeichnung", "Werkstattnotiz"}, {"Status", 3}, {"FStatus", 4}, {"Datum", d(2025, 3, 3)}});
    h.hDevice = WorkshopInsert(db, "historie",
                               {{"Projekt_ID", h.device}, {"Bezeichnung", "Lüfter getauscht"}, {"Status", 0}, {"FStatus", 0},
                                {"Aufwand", 3.0}, {"Datum", d(2025, 3, 4)}, {"Projekt", "Labornetzgerät"}});
    // The percent sign is a wildcard in SQL LIKE, so a text search has to escape it to match it
    // literally.
    h.hPercent = WorkshopInsert(db, "historie",
                                {{"Projekt_ID", proj}, {"Bezeichnung", "Rabatt 50% geprüft"}, {"Status", 6}, {"Aufwand", 0.25},
                                 {"Datum", d(2025, 3, 5)}});
    return h;
}
