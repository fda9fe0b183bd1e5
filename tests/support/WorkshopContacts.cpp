/*
 * Provides two separate sets of address data. The first is written as plain SQL with fixed IDs, so
 * that tests can use the constants of the header; the second is posted through WorkshopInsert,
 * takes its IDs from the database and hands them back in a struct. Both enter the categories 1 and
 * 2 under ParNr 22, and contacts refer to these through KontaktArt and to their company through
 * ID_ID. Failing SQL raises a runtime_error.
 */
#include "support/WorkshopContacts.h"

#include "platform/db/Connection.h"
#include "support/Workshop.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <stdexcept>

namespace workshop {

void AddWorkshopContacts(TZConnection& c)
{
    // The IDs are written out by hand here and again as constants in the header, so both must
    // change together. A row comes after the rows whose IDs it holds: address 1 before its
    // contacts 10 and 11, then part 50, variant 60, offer 100 and order 200. Doubled apostrophes
    // store a single one, so O'Neil and Bob's test the quoting of names. The topics include an
    // empty level and a trailing slash ('a//b/'), and one Status is NULL.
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
    // Stops at the first failing statement and names it in the error. No transaction is opened
    // here, so rows inserted before the failure stay unless the caller rolls them back.
    for (const QString& sql : rows)
        if (!q.exec(sql)) throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
}

namespace {
// Posts a one-colour picture as a foto row and returns its ID. A head of 0 makes the row the head
// of a set; a positive head makes it a further picture of that set.
qint64 AddContactFoto(TZConnection& c, const QColor& colour, qint64 head, const QString& name)
{
    // The picture is encoded in memory, so no image file is needed, and PNG keeps the colour
    // exact: a test can tell the pictures apart by one pixel.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QList<QPair<QString, QVariant>> row{{QStringLiteral("Bezeichnung"), name},
                                        {QStringLiteral("Tabelle"), QStringLiteral("adrk")},
                                        {QStringLiteral("BildTyp"), QStringLiteral("PNG")},
                                        {QStringLiteral("Bild"), bytes}};
    // For a head picture the column is left out rather than set to 0, so it keeps its default.
    if (head > 0) row.append({QStringLiteral("ID_ID"), head});
    return WorkshopInsert(c, QStringLiteral("foto"), row);
}
}  // namespace

// The company must be an existing adr row. Pictures are posted before the contacts that use them,
// because Foto_ID needs their IDs.
TCategoryContacts AddWorkshopCategories(TZConnection& c, qint64 company)
{
    TCategoryContacts r;
    // ValInt is the number that the contacts below carry in KontaktArt; ValText is its caption.
    for (const auto& [value, caption] : {std::pair{1, "Vertrieb"}, std::pair{2, "Service"}})
        WorkshopInsert(c, QStringLiteral("param"),
                       {{QStringLiteral("ParNr"), 22}, {QStringLiteral("ValInt"), value}, {QStringLiteral("ValText"), QString::fromUtf8(caption)}});
    const qint64 head = AddContactFoto(c, QColor(200, 40, 40), 0, QStringLiteral("Herr Weber"));
    // The second picture points at the first through ID_ID. The contact itself stores only the
    // head, so the rest of the set is found through that link.
    r.weberSet = {head, AddContactFoto(c, QColor(40, 160, 60), head, QStringLiteral("Herr Weber"))};
    r.weber = WorkshopInsert(c, QStringLiteral("adr"),
                             {{QStringLiteral("Bezeichnung"), QStringLiteral("Herr Weber")}, {QStringLiteral("Name"), QStringLiteral("Weber")},
                              {QStringLiteral("Telefon"), QStringLiteral("0441 123")}, {QStringLiteral("ID_ID"), company},
                              {QStringLiteral("KontaktArt"), 1}, {QStringLiteral("Foto_ID"), head}});
    // Foto_ID is not named, which makes this the contact without a picture in the same category as
    // the one above.
    r.lang = WorkshopInsert(c, QStringLiteral("adr"),
                            {{QStringLiteral("Bezeichnung"), QStringLiteral("Frau Lang")}, {QStringLiteral("Name"), QStringLiteral("Lang")},
                             {QStringLiteral("ID_ID"), company}, {QStringLiteral("KontaktArt"), 1}});
    r.kraftFoto = AddContactFoto(c, QColor(40, 60, 200), 0, QStringLiteral("Herr Kraft"));
    r.kraft = WorkshopInsert(c, QStringLiteral("adr"),
                             {{QStringLiteral("Bezeichnung"), QStringLiteral("Herr Kraft")}, {QStringLiteral("ID_ID"), company},
                              {QStringLiteral("KontaktArt"), 2}, {QStringLiteral("Foto_ID"), r.kraftFoto}});
    r.companyFoto = AddContactFoto(c, QColor(120, 120, 120), 0, QStringLiteral("Firma"));
    // The company row already exists, so its picture is set by an update, replacing any earlier
    // Foto_ID. The values are bound by position, picture first. An unknown company ID changes no
    // row and raises no error.
    QSqlQuery q(c.Handle());
    q.prepare(QStringLiteral("UPDATE adr SET Foto_ID=? WHERE ID=?"));
    q.addBindValue(r.companyFoto);
    q.addBindValue(company);
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
    return r;
}

}  // namespace workshop
