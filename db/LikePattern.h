#pragma once
// User text as a LIKE pattern that matches it literally: "%" and "_" in the
// text stand for themselves. The pattern escapes with "!", which every kind
// accepts in an ESCAPE clause without quoting trouble (a backslash would need
// doubling on MySQL).
#include <QString>

// " ESCAPE '!'": follows every LIKE whose pattern came from LikeLiteral or LikeSearch.
QString LikeEscapeClause();
// The text escaped, nothing else.
QString LikeLiteral(const QString& text);
// A search field's text matched from its start: "*" is the wildcard, a "%" is
// appended unless the text ends with "*". Empty for the texts that mean "no
// filter" ("", "*", "**").
QString LikeSearch(const QString& text);
