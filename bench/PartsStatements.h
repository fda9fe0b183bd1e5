#pragma once
// The statements of the parts page that the workshop benchmarks run, taken
// from the page's own statement functions, in the form sent to the kind
// Kind() names (SQLite unless a benchmark runs on a server).
#include "db/DatasetEvents.h"
#include "db/SqlLike.h"
#include "parts/SearchPage.h"
#include "parts/fSuchTecDataInline.h"
#include "parts/uBauteil.h"

#include <QString>
#include <QStringList>

namespace PartsStatements {

inline int& Kind()
{
    static int kind = 0;
    return kind;
}

// As the pages' before-open handler sends a statement to the kind (on SQLite
// a plain name order becomes "ORDER BY UPPER(...)").
inline QString Sent(const QString& sql) { return AdaptSqlToKind(sql, Kind()); }

// The part list as start-up opens it.
inline QString PartListAtStart() { return Sent(QStringLiteral("SELECT * FROM bauteil ORDER BY Bezeichnung")); }

// The part list after the filter button: no filter text, sorted without case.
inline QString PartListUnfiltered() { return Sent(BauteilListSQL(Kind(), false, 0)); }

// The quick search with the filter button down; bind "Like1" to
// QuickSearchPattern(text) and, for a text of digits, "ID1" to that ID.
inline QString QuickSearch(qint64 idFromText) { return Sent(BauteilListSQL(Kind(), true, idFromText)); }

inline QString QuickSearchPattern(const QString& text) { return BauteilFilterPattern(text); }

// The variant list of a part with its stock, demand and order sums; bind "BauteilID".
inline QString VariantsWithSums() { return BVariListSQL(Kind()).join(QLatin1Char('\n')); }

// The stock movements of the whole journal, as a grid scrolled to its end keeps them.
inline QString Journal() { return QStringLiteral("SELECT * FROM bauteilbewegung"); }

// The search page's three kinds; bind "Like1" to SearchPattern(text), the
// history and knowledge searches also "Like2" to "%" + that pattern.
inline QString SearchParts(bool withSupplier) { return Sent(SuchBauteilSQL(Kind(), withSupplier, false, 0)); }
inline QString SearchHistory() { return Sent(SuchHistorieSQL(Kind())); }
inline QString SearchKnowledge() { return Sent(SuchWissenSQL(Kind())); }
inline QString SearchPattern(const QString& text) { return LikeFromSearch(text, true); }
// The part search of the search page with two technical-data rows as the filter
// frames write them; bind Like1, TCP0/TCV0 (lower bound) and TCP1/TCB1 (upper bound).
inline QString TecDataSearch()
{
    const QString c0 = TecSQLField(Kind(), QStringLiteral("v.TecData"), QStringLiteral("C [F]"), QStringLiteral("TCP0"), true);
    const QString c1 = TecSQLField(Kind(), QStringLiteral("v.TecData"), QStringLiteral("U [V]"), QStringLiteral("TCP1"), true);
    return Sent(SuchBauteilSQL(Kind(), false, false, 0,
                               {QStringLiteral(" AND (%1 >= :TCV0 )").arg(c0), QStringLiteral(" AND (%1 <= :TCB1 )").arg(c1)}));
}

}  // namespace PartsStatements
