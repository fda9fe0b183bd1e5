#pragma once
// The statements of the parts page that the workshop benchmarks run, taken
// from the page's own statement functions, in the form sent to SQLite.
#include "db/SqlLike.h"
#include "parts/SearchPage.h"
#include "parts/uBauteil.h"

#include <QString>
#include <QStringList>

namespace PartsStatements {

// The part list as start-up opens it.
inline QString PartListAtStart() { return QStringLiteral("SELECT * FROM bauteil ORDER BY Bezeichnung"); }

// The part list after the filter button: no filter text, sorted without case.
inline QString PartListUnfiltered() { return BauteilListSQL(0, false, 0); }

// The quick search with the filter button down; bind "Like1" to
// QuickSearchPattern(text) and, for a text of digits, "ID1" to that ID.
inline QString QuickSearch(qint64 idFromText) { return BauteilListSQL(0, true, idFromText); }

inline QString QuickSearchPattern(const QString& text) { return BauteilFilterPattern(text); }

// The variant list of a part with its stock, demand and order sums; bind "BauteilID".
inline QString VariantsWithSums() { return BVariListSQL(0).join(QLatin1Char('\n')); }

// The stock movements of the whole journal, as a grid scrolled to its end keeps them.
inline QString Journal() { return QStringLiteral("SELECT * FROM bauteilbewegung"); }

// The search page's three kinds; bind "Like1" to SearchPattern(text), the
// history and knowledge searches also "Like2" to "%" + that pattern.
inline QString SearchParts(bool withSupplier) { return SuchBauteilSQL(0, withSupplier, false, 0); }
inline QString SearchHistory() { return SuchHistorieSQL(0); }
inline QString SearchKnowledge() { return SuchWissenSQL(0); }
inline QString SearchPattern(const QString& text) { return LikeFromSearch(text, true); }

}  // namespace PartsStatements
