#pragma once
// Documents of the workshop: register documents with versions, pictures and
// topics, an archived one, and the documents of project "Netzteil 5V" (one of
// its own, one linked to the register that takes the register's values).
//
//   register: "Schaltplan Netzteil" (topic "Elektrik/Schaltplan", released "Rev3",
//             status 2, a picture) with archived versions "Rev1" and "Rev2"
//             (each with its own picture);
//             "Bedienungsanleitung" (topic "Handbuch", unreleased, status 0);
//             "Bohrplan" (topic "Mechanik", status NULL);
//             "Prüfbericht 2023" (topic "Prüfung", archived)
//   project:  "Gehäusezeichnung" (own, topic "Mechanik", status 1);
//             "Schaltplan" linked to "Schaltplan Netzteil" with QuelleDoku 1, no own topic
#include <QtGlobal>

class TZConnection;

struct TWorkshopDocIds {
    qint64 schaltplan = 0, schaltplanRev1 = 0, schaltplanRev2 = 0;
    qint64 anleitung = 0, bohrplan = 0, pruefbericht = 0;
    qint64 fotoSchaltplan = 0, fotoRev1 = 0, fotoRev2 = 0;
    qint64 pdGehaeuse = 0, pdSchaltplan = 0;
};

TWorkshopDocIds AddWorkshopDocs(TZConnection& db, qint64 projectId);
