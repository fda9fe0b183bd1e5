#pragma once
// The statements of the parts page that the workshop benchmarks run, in the
// form the page sends them to SQLite. Once parts/uBauteil.h exposes the
// page's own statement functions, these forward to them.
#include <QString>

namespace PartsStatements {

// The part list as start-up opens it.
inline QString PartListAtStart() { return QStringLiteral("SELECT * FROM bauteil ORDER BY Bezeichnung"); }

// The part list after the filter button: no filter text, sorted without case.
inline QString PartListUnfiltered() { return QStringLiteral("SELECT * FROM bauteil \nORDER BY Bezeichnung COLLATE NOCASE"); }

// The quick search with the filter button down; bind "Like1" to QuickSearchPattern(text).
// A text of digits also finds the part with that ID.
inline QString QuickSearch(qint64 idFromText)
{
    QString sql = QStringLiteral("SELECT * FROM bauteil \nWHERE Bezeichnung LIKE :Like1\n OR Info LIKE :Like1\n OR Beschreibung LIKE :Like1");
    if (idFromText > 0) sql += QStringLiteral("\n OR ID=") + QString::number(idFromText);
    return sql + QStringLiteral("\nORDER BY Bezeichnung COLLATE NOCASE");
}

// "1N4" -> "1N4%", "*4148" -> "%4148%": every "*" stands for any characters.
inline QString QuickSearchPattern(QString text)
{
    if (!text.endsWith(QLatin1Char('*'))) text += QLatin1Char('*');
    return text.replace(QLatin1Char('*'), QLatin1Char('%'));
}

// The variant list of a part with its stock, demand and order sums; bind "BauteilID".
inline QString VariantsWithSums()
{
    return QStringLiteral(
        "SELECT b.*, SUM(l.Menge) AS Menge, SUM(l.MengeMin) AS MengeMin,\n"
        "c.Bezeichnung AS Gehause, c.Gewicht AS GehGewicht, c.SMD AS GehSMD, v.Bezeichnung AS Verwandt,\n"
        "a.Bezeichnung AS Adr,\n"
        "(SELECT SUM(P.Menge * K.MengeOffen) AS ProjSum FROM projektpos P\n"
        " LEFT JOIN projekt K ON (((K.ID = P.Projekt_ID) OR (K.ID_ID_Version = P.Projekt_ID)) AND ((K.ProjektVersion_ID = "
        "P.ProjektVersion_ID) OR (K.ProjektVersion_ID IS NULL AND P.ProjektVersion_ID IS NULL)))\n"
        " WHERE P.BauteilVariante_ID = b.ID AND (NOT(P.Status IN (3, 5, 6)) OR P.Status IS NULL)) AS ProjSum,\n"
        "(SELECT SUM(BE.Menge) AS BestellSum FROM bestellen BE\n"
        " WHERE BE.BauteilVariante_ID = b.ID AND ((BE.Status IN (0, 1, 5, 2)) OR BE.Status IS NULL) AND (BE.Archiv=0 OR BE.Archiv IS "
        "NULL)) AS BestellSum\n"
        "FROM bauteilvariante b\n"
        "LEFT JOIN bauteilkiste l ON (l.BauteilVariante_ID = b.ID)\n"
        "LEFT JOIN gehause c ON (c.ID = b.Gehause_ID)\n"
        "LEFT JOIN bauteilverwandt v ON (v.ID = b.BauteilVerwandt_ID)\n"
        "LEFT JOIN adr a ON (a.ID = b.Adr_ID)\n"
        "WHERE b.Bauteil_ID = :BauteilID\n"
        "GROUP BY b.ID, c.ID, v.ID, a.Bezeichnung\n"
        "ORDER BY Bezeichnung");
}

// The stock movements of the whole journal, as a grid scrolled to its end keeps them.
inline QString Journal() { return QStringLiteral("SELECT * FROM bauteilbewegung"); }

}  // namespace PartsStatements
