#pragma once
// Addresses, contacts, contact categories, knowledge entries and the rows that
// point at addresses, added to a database made by the schema code. The shared
// workshop fixture calls this for its address part.
#include <QList>
#include <QtGlobal>

class TZConnection;

namespace workshop {
// IDs of the rows added.
inline constexpr qint64 kMeier = 1;      // supplier "Meier Elektronik", phone, login and password
inline constexpr qint64 kONeil = 2;      // "O'Neil Supplies", supplier and customer
inline constexpr qint64 kBob = 3;        // "Bob's Bastelladen", customer, private
inline constexpr qint64 kReimei = 4;     // "Reimei GmbH", no phone
inline constexpr qint64 kHans = 10;      // contact of Meier, category 1 ("Vertrieb"), phone
inline constexpr qint64 kEva = 11;       // contact of Meier, no category
inline constexpr qint64 kKarl = 12;      // contact of Reimei, category 2 ("Service"), mobile
inline constexpr qint64 kOffer = 100;    // bauteiladr row of Meier
inline constexpr qint64 kOrder = 200;    // bestellen row: Meier first supplier, Meier's offer, Hans second
inline constexpr qint64 kProject = 300;  // projekt row of Hans (a contact in Adr_ID)
inline constexpr qint64 kCost = 400;     // kosten row: Meier with contact Hans

// Adds the rows above (and a part and variant the offer needs).
void AddWorkshopContacts(TZConnection& c);

// Two contact categories ("Vertrieb" 1, "Service" 2, their pages on the
// address tab) and contacts of one company in them, for the shared workshop.
struct TCategoryContacts {
    qint64 weber = 0;          // "Herr Weber", Vertrieb, a set of two pictures
    QList<qint64> weberSet;    // his foto rows, head first
    qint64 lang = 0;           // "Frau Lang", Vertrieb, no pictures
    qint64 kraft = 0;          // "Herr Kraft", Service, one picture
    qint64 kraftFoto = 0;
    qint64 companyFoto = 0;    // the company's own picture
};
TCategoryContacts AddWorkshopCategories(TZConnection& c, qint64 company);
}  // namespace workshop
