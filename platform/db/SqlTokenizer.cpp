/*
 * Cuts SQL text into tokens in one left-to-right scan and builds two searches on them. RulesOf
 * turns the database kind into switches; TokenizeSql tries at each position the quotes, comments
 * and parameters these allow, and whatever matches none gathers as code until the next token is
 * pushed. The tokens cover the text in order, without gaps or overlaps. SplitSqlStatements and
 * FindTopLevelKeyword search Code tokens only but work with positions in the full text, so a ";"
 * or a keyword inside quotes does not count.
 */
#include "platform/db/SqlTokenizer.h"

#include <QStringList>

namespace {
// Unicode letters and digits count, so ":Größe" is one parameter.
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

struct Rules {
    bool backslashInTexts;   // MySQL: \' and \" never end a text
    bool doubleQuoteIsText;  // MySQL: "..." is a text, not a name
    bool backquoteNames;     // SQLite, MySQL: `name`
    bool bracketNames;       // SQLite, MS SQL: [name]
    bool hashComments;       // MySQL: # to the end of the line
    bool dollarQuotes;       // PostgreSQL: $tag$ ... $tag$
    bool escapeStrings;      // PostgreSQL: E'...' with backslash escapes
    bool nestedComments;     // PostgreSQL: /* /* */ */
};

// The braces fill Rules by position: a new switch needs its value at the same place in each of
// these lines.
Rules RulesOf(int kind)
{
    switch (kind) {
    case 0: return {false, false, true, true, false, false, false, false};
    case 1: return {true, true, true, false, true, false, false, false};
    case 3: return {false, false, false, false, false, true, true, true};
    case 4:
    case 5:
    case 6:
    case 7: return {false, false, false, true, false, false, false, false};
    default:
        // Kind unknown: what holds everywhere, and a backslash before a quote
        // keeps the text open (the safe reading for a server that escapes).
        return {true, false, true, false, false, true, false, false};
    }
}

// End (one past) of a quoted run that starts at i with the opening quote;
// the closing quote is doubled to stand for itself.
int QuotedEnd(const QString& s, int i, QChar close, bool backslash)
{
    const int n = int(s.size());
    for (int j = i + 1; j < n; ++j) {
        const QChar c = s[j];
        if (backslash && c == QLatin1Char('\\')) {
            // The character after the backslash is skipped unseen, so the middle quote of 'a\'b'
            // does not close the text. A backslash at the very end just ends the loop, and the
            // result is n.
            ++j;
            continue;
        }
        if (c == close) {
            // In 'it''s' the quotes at 3 and 4 form a pair and are skipped; the one at 6 closes,
            // so the result is 7.
            if (j + 1 < n && s[j + 1] == close) {
                ++j;
                continue;
            }
            return j + 1;
        }
    }
    return n;
}

// A dollar-quote tag at i ("$$" or "$tag$"), its length, or 0. "$1" is none.
int DollarTag(const QString& s, int i)
{
    const int n = int(s.size());
    // Directly after a name character or another "$" the sign belongs to what precedes it, as in
    // a$b$, and opens no quote.
    if (i > 0 && (IsNameChar(s[i - 1]) || s[i - 1] == QLatin1Char('$'))) return 0;
    int j = i + 1;
    if (j < n && (s[j].isDigit())) return 0;
    while (j < n && IsNameChar(s[j])) ++j;
    // For "$tag$" at 0, j stops at 4 and the length is 5; "$$" gives 2.
    return j < n && s[j] == QLatin1Char('$') ? j - i + 1 : 0;
}
}  // namespace

QVector<TSqlToken> TokenizeSql(const QString& sql, int kind)
{
    const Rules r = RulesOf(kind);
    QVector<TSqlToken> out;
    const int n = int(sql.size());
    // One past the last pushed token. Everything from here up to i is code that has not been
    // pushed yet.
    int codeStart = 0;
    // Pushes the pending code first, then the token, which keeps the list gapless. For "a=:id" the
    // call with 2 and 5 adds Code 0..2 and Param 2..5; with no code pending only the token is
    // added.
    auto push = [&](TSqlTokenKind k, int start, int end) {
        if (codeStart < start) out.push_back({TSqlTokenKind::Code, codeStart, start - codeStart});
        out.push_back({k, start, end - start});
        codeStart = end;
    };
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == QLatin1Char('\'')) {
            // The E must be pending code and a word of its own: in type'x' the e follows a name
            // character, so the text gets no backslash escapes from it.
            const bool eString = r.escapeStrings && i > codeStart &&
                                 (sql[i - 1] == QLatin1Char('E') || sql[i - 1] == QLatin1Char('e')) &&
                                 (i < 2 || !IsNameChar(sql[i - 2]));
            const bool escaped = r.backslashInTexts || eString;
            // The E goes into the Text token, so the code before it ends one character earlier.
            const int start = eString ? i - 1 : i;
            const int end = QuotedEnd(sql, i, c, escaped);
            push(TSqlTokenKind::Text, start, end);
            i = end;
        } else if (c == QLatin1Char('"')) {
            const int end = QuotedEnd(sql, i, c, r.doubleQuoteIsText && r.backslashInTexts);
            push(r.doubleQuoteIsText ? TSqlTokenKind::Text : TSqlTokenKind::Name, i, end);
            i = end;
        } else if (c == QLatin1Char('`') && r.backquoteNames) {
            const int end = QuotedEnd(sql, i, c, false);
            push(TSqlTokenKind::Name, i, end);
            i = end;
        } else if (c == QLatin1Char('[') && r.bracketNames) {
            const int end = QuotedEnd(sql, i, QLatin1Char(']'), false);
            push(TSqlTokenKind::Name, i, end);
            i = end;
        } else if ((c == QLatin1Char('-') && next == QLatin1Char('-')) || (c == QLatin1Char('#') && r.hashComments)) {
            int end = int(sql.indexOf(QLatin1Char('\n'), i));
            end = end < 0 ? n : end;  // the line break stays code
            push(TSqlTokenKind::Comment, i, end);
            i = end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            int depth = 1, j = i + 2;
            while (j < n && depth > 0) {
                if (sql[j] == QLatin1Char('*') && j + 1 < n && sql[j + 1] == QLatin1Char('/')) {
                    --depth;
                    j += 2;
                } else if (r.nestedComments && sql[j] == QLatin1Char('/') && j + 1 < n && sql[j + 1] == QLatin1Char('*')) {
                    ++depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            push(TSqlTokenKind::Comment, i, std::min(j, n));
            i = std::min(j, n);
        } else if (c == QLatin1Char('$') && r.dollarQuotes && DollarTag(sql, i) > 0) {
            const int tagLen = DollarTag(sql, i);
            // Only the same tag closes: inside $a$ ... $a$ a "$$" is content. For "$a$x$a$" the
            // tag has length 3, close is 4 and end is 7.
            const QStringView tag = QStringView(sql).mid(i, tagLen);
            const int close = int(QStringView(sql).indexOf(tag, i + tagLen));
            const int end = close < 0 ? n : close + tagLen;
            push(TSqlTokenKind::Text, i, end);
            i = end;
        } else if (c == QLatin1Char(':')) {
            if (next == QLatin1Char(':')) {  // a cast
                // Both colons are skipped at once; otherwise the second one in "x::int" would
                // start a parameter named int.
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && IsNameChar(sql[j])) ++j;
            if (j > i + 1) {
                push(TSqlTokenKind::Param, i, j);
                i = j;
            } else {
                ++i;  // ":=" and a lone colon are code
            }
        } else {
            ++i;
        }
    }
    if (codeStart < n) out.push_back({TSqlTokenKind::Code, codeStart, n - codeStart});
    return out;
}

QStringList SplitSqlStatements(const QString& sql, int kind)
{
    QStringList out;
    int from = 0;
    // Cuts from the full text, so quotes and comments between two semicolons stay in their
    // statement. Stepping to one past the position drops the semicolon itself.
    auto take = [&](int to) {
        const QString part = sql.mid(from, to - from).trimmed();
        if (!part.isEmpty()) out << part;
        from = to + 1;
    };
    for (const TSqlToken& t : TokenizeSql(sql, kind)) {
        if (t.kind != TSqlTokenKind::Code) continue;
        for (int i = t.start; i < t.start + t.length; ++i)
            if (sql[i] == QLatin1Char(';')) take(i);
    }
    // The part after the last semicolon, or the whole text if there is none.
    take(int(sql.size()));
    return out;
}

int FindTopLevelKeyword(const QString& sql, const QString& word, bool last, int kind)
{
    // The depth carries over from token to token, because a parenthesis may open in one piece of
    // code and close after a quoted text or a parameter.
    int depth = 0, found = -1;
    const int n = int(sql.size()), w = int(word.size());
    for (const TSqlToken& t : TokenizeSql(sql, kind)) {
        if (t.kind != TSqlTokenKind::Code) continue;
        for (int i = t.start; i < t.start + t.length; ++i) {
            // A match must be a whole word inside one Code token: "order" is not found in "border"
            // or "orders". In "select (select 1 from a) from b" the first "from" lies at depth 1
            // and is passed over, so the result is 25.
            const QChar c = sql[i];
            if (c == QLatin1Char('(')) ++depth;
            else if (c == QLatin1Char(')')) --depth;
            else if (depth == 0 && i + w <= t.start + t.length && (i == 0 || !IsNameChar(sql[i - 1])) &&
                     QStringView(sql).mid(i, w).compare(word, Qt::CaseInsensitive) == 0 &&
                     (i + w >= n || !IsNameChar(sql[i + w]))) {
                found = i;
                if (!last) return found;
            }
        }
    }
    return found;
}
