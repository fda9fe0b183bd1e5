#pragma once
// The one scanner of SQL text: it cuts a statement into code, quoted texts,
// quoted names, comments and ":Name" parameters, with the quotes and escapes
// of each database kind. Everything that must not look inside quoted text
// (parameter binding, statement splitting, keyword search, LIKE rewriting)
// walks these tokens.
#include <QString>
#include <QVector>

enum class TSqlTokenKind {
    Code,     // plain SQL, including "::" casts and "$1" placeholders
    Text,     // a quoted text: '...', MySQL's "...", PostgreSQL's E'...' and $tag$...$tag$
    Name,     // a quoted identifier: "...", `...`, [...]
    Comment,  // -- ... end of line, /* ... */, MySQL's # ...
    Param     // ":Name" (the colon included)
};

struct TSqlToken {
    TSqlTokenKind kind;
    int start;
    int length;
    QStringView Text(const QString& sql) const { return QStringView(sql).mid(start, length); }
};

// kind: 0 SQLite, 1 MySQL/MariaDB, 3 PostgreSQL, 4-7 MS SQL/Sybase; any other
// value (-1) applies the rules common to all, a backslash never ending a text.
// An unterminated quote or comment runs to the end of the text.
QVector<TSqlToken> TokenizeSql(const QString& sql, int kind = -1);

// Statements split at ";" in code; blank parts are dropped, parts trimmed.
QStringList SplitSqlStatements(const QString& sql, int kind = -1);

// Position of a keyword in code outside parentheses, or -1; the last one
// when asked, else the first.
int FindTopLevelKeyword(const QString& sql, const QString& word, bool last, int kind = -1);
