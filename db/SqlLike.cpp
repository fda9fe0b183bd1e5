/*
 * Builds LIKE patterns by putting '!' before each character that LIKE or the ESCAPE clause would
 * treat specially.
 */
#include "db/SqlLike.h"

QString LikeEscape(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char(kLikeEscapeChar))
            out += QLatin1Char(kLikeEscapeChar);
        out += c;
    }
    return out;
}

QString LikeFromSearch(const QString& text, bool appendWildcard)
{
    QString out;
    out.reserve(text.size() + 4);
    bool endsWild = false;
    for (QChar c : text) {
        // Describes just the last character read: with appendWildcard "ab*" stays "ab%", "a*b!"
        // becomes "a%b!!%" and an empty text becomes "%".
        endsWild = c == QLatin1Char('*');
        if (endsWild) {
            out += QLatin1Char('%');
            continue;
        }
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char(kLikeEscapeChar))
            out += QLatin1Char(kLikeEscapeChar);
        out += c;
    }
    if (appendWildcard && !endsWild) out += QLatin1Char('%');
    return out;
}

QString LikeEscapeClause(int /*kind*/)
{
    // '!' needs no escaping in a literal on any kind (a backslash would on MySQL).
    return QStringLiteral(" ESCAPE '!'");
}
