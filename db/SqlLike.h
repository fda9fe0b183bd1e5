#pragma once
// Literal search text in LIKE patterns. User text is matched as typed: "%",
// "_" and the escape character itself are escaped, and only the program's own
// wildcards become "%". The statement carries LikeEscapeClause() after every
// LIKE that takes such a pattern. The value is always bound, never spliced,
// so quotes in it need no doubling.
#include <QString>

// The escape character of the patterns below.
inline constexpr char kLikeEscapeChar = '!';

// The text with %, _ and the escape character escaped.
QString LikeEscape(const QString& text);
// A search text in the program's own form: "*" is the wildcard, everything
// else literal. With appendWildcard a "%" is appended unless the pattern
// already ends with one (a "begins with" search).
QString LikeFromSearch(const QString& text, bool appendWildcard);
// " ESCAPE '!'" for the database kind (the same on every kind we speak).
QString LikeEscapeClause(int kind);
