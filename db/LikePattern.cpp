/*
 * Turns user text into LIKE patterns by putting "!" before the characters LIKE would interpret.
 */
#include "db/LikePattern.h"

#include <QStringList>

QString LikeEscapeClause() { return QStringLiteral(" ESCAPE '!'"); }

QString LikeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        // The escape character itself needs escaping too: "50%!" becomes "50!%!!".
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_')) out += QLatin1Char('!');
        out += c;
    }
    return out;
}

QString LikeSearch(const QString& text)
{
    if (text.isEmpty() || text == QLatin1String("*") || text == QLatin1String("**")) return {};
    QStringList pieces;
    // Split before escaping, so only "*" becomes a wildcard: "a*b_" gives "a%b!_%".
    for (const QString& piece : text.split(QLatin1Char('*'))) pieces << LikeLiteral(piece);
    QString out = pieces.join(QLatin1Char('%'));
    if (!text.endsWith(QLatin1Char('*'))) out += QLatin1Char('%');
    return out;
}
