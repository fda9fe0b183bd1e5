#pragma once
// The open demand of projects and devices on one variant, as a sub-select:
// each position not done, not fitted and no longer imported (status 3, 5, 6
// left out) times the open quantity of its project, and of that project's
// versions of the same version key. One statement for every list that shows it.
#include <QString>

// variantColumn: the outer query's variant ID, e.g. "b.ID".
inline QString OpenProjectDemandSql(const QString& variantColumn)
{
    // The project and its versions are two sub-selects, each found by its
    // index: one join on either of the two keys read the whole project table
    // for every position on MariaDB. A project that is its own version counts once.
    const QString sameVersion = QStringLiteral(
        "((K.ProjektVersion_ID = P.ProjektVersion_ID) OR (K.ProjektVersion_ID IS NULL AND P.ProjektVersion_ID IS NULL))");
    const QString own = QStringLiteral("(SELECT SUM(K.MengeOffen) FROM projekt K WHERE K.ID = P.Projekt_ID AND %1)").arg(sameVersion);
    const QString versions =
        QStringLiteral("(SELECT SUM(K.MengeOffen) FROM projekt K WHERE K.ID_ID_Version = P.Projekt_ID AND K.ID <> P.Projekt_ID AND %1)")
            .arg(sameVersion);
    return QStringLiteral("(SELECT SUM(P.Menge * COALESCE(%1 + %2, %1, %2)) FROM projektpos P "
                          "WHERE P.BauteilVariante_ID = %3 AND (NOT(P.Status IN (3, 5, 6)) OR P.Status IS NULL))")
        .arg(own, versions, variantColumn);
}
