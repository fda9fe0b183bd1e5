/*
 * Adds documents, their older versions and two document rows of a project to a workshop database.
 * The order follows the references: pictures first, then the current circuit diagram, then the
 * versions pointing at it, and at the end the project rows, one of which links to that diagram.
 * All new IDs are collected in the returned struct.
 */
#include "support/WorkshopDocs.h"

#include "support/Workshop.h"
#include "support/WorkshopPictures.h"

#include <QDate>

using workshop::AddFoto;
using workshop::DrawPicture;
using workshop::Encode;

// The project ID must belong to the same database, as both project rows store it unchecked.
TWorkshopDocIds AddWorkshopDocs(TZConnection& db, qint64 projectId)
{
    TWorkshopDocIds d;
    // Each call draws a picture of the same size in another colour, so a test can see from the
    // colour which revision's picture is shown.
    auto picture = [&](const QColor& c) { return AddFoto(&db, Encode(DrawPicture(64, 48, c), "PNG"), QStringLiteral("PNG"), 0); };
    d.fotoSchaltplan = picture(Qt::red);
    d.fotoRev1 = picture(Qt::green);
    d.fotoRev2 = picture(Qt::blue);
    const QDate day(2024, 8, 27);
    // This row is the current version, Rev3, and the only one of the three without ID_ID_Version.
    // It must be posted before the older ones, which store its ID.
    d.schaltplan = WorkshopInsert(db, QStringLiteral("doku"),
                                  {{QStringLiteral("Bezeichnung"), QStringLiteral("Schaltplan Netzteil")},
                                   {QStringLiteral("KurzBez"), QStringLiteral("SP-NT")},
                                   {QStringLiteral("Thema"), QStringLiteral("Elektrik/Schaltplan")},
                                   {QStringLiteral("Status"), 2},
                                   {QStringLiteral("Datum"), day},
                                   {QStringLiteral("Version"), QStringLiteral("Rev3")},
                                   {QStringLiteral("Revision"), QStringLiteral("C")},
                                   {QStringLiteral("Foto_ID"), d.fotoSchaltplan},
                                   {QStringLiteral("Archiv"), 0},
                                   {QStringLiteral("Nr"), 3}});
    // Older versions repeat title, topic and status of the current row, so a search by title
    // matches three rows; only ID_ID_Version separates them from the current one. They point
    // directly at the current row, not at each other: Rev1 does not lead to Rev2. Short name, date
    // and number stay unset.
    auto version = [&](const char* v, const char* rev, qint64 foto) {
        return WorkshopInsert(db, QStringLiteral("doku"),
                              {{QStringLiteral("Bezeichnung"), QStringLiteral("Schaltplan Netzteil")},
                               {QStringLiteral("Thema"), QStringLiteral("Elektrik/Schaltplan")},
                               {QStringLiteral("Status"), 2},
                               {QStringLiteral("Version"), QString::fromLatin1(v)},
                               {QStringLiteral("Revision"), QString::fromLatin1(rev)},
                               {QStringLiteral("Foto_ID"), foto},
                               {QStringLiteral("Archiv"), 0},
                               {QStringLiteral("ID_ID_Version"), d.schaltplan}});
    };
    d.schaltplanRev1 = version("Rev1", "A", d.fotoRev1);
    d.schaltplanRev2 = version("Rev2", "B", d.fotoRev2);
    d.anleitung = WorkshopInsert(db, QStringLiteral("doku"),
                                 {{QStringLiteral("Bezeichnung"), QStringLiteral("Bedienungsanleitung")},
                                  {QStringLiteral("Thema"), QStringLiteral("Handbuch")},
                                  {QStringLiteral("Status"), 0},
                                  {QStringLiteral("Archiv"), 0}});
    // Status and Archiv are left out on purpose of the column defaults, unlike the manual above,
    // which sets both to 0. Code that filters on these columns meets both cases.
    d.bohrplan = WorkshopInsert(db, QStringLiteral("doku"),
                                {{QStringLiteral("Bezeichnung"), QStringLiteral("Bohrplan")},
                                 {QStringLiteral("Thema"), QStringLiteral("Mechanik")}});
    // The only document here with Archiv 1, so a list that hides archived rows must drop it.
    d.pruefbericht = WorkshopInsert(db, QStringLiteral("doku"),
                                    {{QStringLiteral("Bezeichnung"), QStringLiteral("Prüfbericht 2023")},
                                     {QStringLiteral("Thema"), QStringLiteral("Prüfung")},
                                     {QStringLiteral("Status"), 2},
                                     {QStringLiteral("Archiv"), 1}});
    // This project row carries its own title, topic and status and has no Doku_ID, matching
    // QuelleDoku 0.
    d.pdGehaeuse = WorkshopInsert(db, QStringLiteral("projektdoku"),
                                  {{QStringLiteral("Projekt_ID"), projectId},
                                   {QStringLiteral("Bezeichnung"), QStringLiteral("Gehäusezeichnung")},
                                   {QStringLiteral("Thema"), QStringLiteral("Mechanik")},
                                   {QStringLiteral("Status"), 1},
                                   {QStringLiteral("QuelleDoku"), 0}});
    // With QuelleDoku 1 the row links to the diagram through Doku_ID. Its own values differ from
    // the linked ones ("Schaltplan" against "Schaltplan Netzteil", Status 0 against 2), so a test
    // can tell which of the two rows a shown value came from.
    d.pdSchaltplan = WorkshopInsert(db, QStringLiteral("projektdoku"),
                                    {{QStringLiteral("Projekt_ID"), projectId},
                                     {QStringLiteral("Bezeichnung"), QStringLiteral("Schaltplan")},
                                     {QStringLiteral("Doku_ID"), d.schaltplan},
                                     {QStringLiteral("Status"), 0},
                                     {QStringLiteral("QuelleDoku"), 1}});
    return d;
}
