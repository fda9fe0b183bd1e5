#include "support/WorkshopContacts.h"

#include "platform/db/Connection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <stdexcept>

namespace workshop {

void AddWorkshopContacts(TZConnection& c)
{
    const QStringList rows{
        "INSERT INTO adr (ID, Bezeichnung, Firma, Strasse, PLZ, Ort, Telefon, Mobil, EMail, Login, Passwort, WLanPasswort,"
        " Lieferant, Hersteller, Kunde, Projekt, Privat, Gesperrt, Status)"
        " VALUES (1, 'Meier Elektronik', 'Meier GmbH', 'Hauptstr. 1', '10115', 'Berlin', '+49 (30) 12-34', '0171 555',"
        " 'info@meier.example', 'meier', 'geheim1', 'wlan-geheim', 1, 0, 0, 0, 0, 0, 1)",
        "INSERT INTO adr (ID, Bezeichnung, Telefon2, Lieferant, Hersteller, Kunde, Projekt, Privat, Gesperrt)"
        " VALUES (2, 'O''Neil Supplies', '030 999', 1, 0, 1, 0, 0, 0)",
        "INSERT INTO adr (ID, Bezeichnung, Ort, Telefon, Lieferant, Hersteller, Kunde, Projekt, Privat, Gesperrt, GebDatum)"
        " VALUES (3, 'Bob''s Bastelladen', 'Köln', '0221 1', 0, 0, 1, 0, 1, 0, '1970-12-24')",
        "INSERT INTO adr (ID, Bezeichnung, Lieferant, Hersteller, Kunde, Projekt, Privat, Gesperrt)"
        " VALUES (4, 'Reimei GmbH', 1, 1, 1, 0, 0, 1)",
        "INSERT INTO adr (ID, ID_ID, KontaktArt, Bezeichnung, Telefon, Lieferant, Hersteller, Kunde, Projekt, Privat, Gesperrt)"
        " VALUES (10, 1, 1, 'Hans Meier', '030 1', 0, 0, 0, 0, 0, 0)",
        "INSERT INTO adr (ID, ID_ID, Bezeichnung, Strasse, Lieferant, Hersteller, Kunde, Projekt, Privat, Gesperrt)"
        " VALUES (11, 1, 'Eva Service', 'Nebenweg 2', 0, 0, 0, 0, 0, 0)",
        "INSERT INTO adr (ID, ID_ID, KontaktArt, Bezeichnung, Mobil, Lieferant, Hersteller, Kunde, Projekt, Privat, Gesperrt)"
        " VALUES (12, 4, 2, 'Karl Reimei', '0160 2', 0, 0, 0, 0, 0, 0)",
        "INSERT INTO param (ID, ParNr, ValInt, ValText) VALUES (2201, 22, 1, 'Vertrieb')",
        "INSERT INTO param (ID, ParNr, ValInt, ValText) VALUES (2202, 22, 2, 'Service')",
        "INSERT INTO tree_typ (ID, Bezeichnung) VALUES (1, 'Widerstände')",
        "INSERT INTO bauteil (ID, tree_typ_ID, Bezeichnung) VALUES (50, 1, 'R 1k')",
        "INSERT INTO bauteilvariante (ID, Bauteil_ID, Bezeichnung, Status, SMD, Adr_ID) VALUES (60, 50, '0805', 0, 1, 4)",
        "INSERT INTO bauteiladr (ID, Bauteil_ID, BauteilVariante_ID, Adr_ID, BestellNr) VALUES (100, 50, 60, 1, 'M-1K')",
        "INSERT INTO bestellen (ID, Bezeichnung, Lief1_Adr_ID, Lief1_BauteilAdr_ID, Lief2_Adr_ID, Lief2_BauteilAdr_ID, UseLief12)"
        " VALUES (200, 'R 1k 0805', 1, 100, 10, 100, 0)",
        "INSERT INTO projekt (ID, Bezeichnung, Adr_ID, Typ) VALUES (300, 'Verstärker', 10, 0)",
        "INSERT INTO kosten (ID, Bezeichnung, Adr_ID, AdrK_ID) VALUES (400, 'Angebot', 1, 10)",
        "INSERT INTO historie (ID, Bezeichnung, Adr_ID, AdrK_ID) VALUES (500, 'Anruf', 1, 10)",
        "INSERT INTO wissen (ID, Bezeichnung, Thema, Status) VALUES (1, 'Löten', 'a//b/', 1)",
        "INSERT INTO wissen (ID, Bezeichnung, Thema, Status) VALUES (2, 'Ätzen', 'a', 0)",
        "INSERT INTO wissen (ID, Bezeichnung, Thema, Status) VALUES (3, 'Messen', 'c/d', NULL)",
        "INSERT INTO wissen (ID, Bezeichnung, Thema, Info, Status) VALUES (4, 'Bob''s Tipp', 'Bob''s', '100% sicher', 2)",
    };
    QSqlQuery q(c.Handle());
    for (const QString& sql : rows)
        if (!q.exec(sql)) throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
}

}  // namespace workshop
