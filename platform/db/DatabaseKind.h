#pragma once
// The kinds of database and the facts of their SQL dialects, one row per
// kind, so a new kind or a mended rule changes one place (the rows live in
// Connection.cpp). A connection owns its kind (TZConnection::DatabaseKind)
// and answers for its dialect.

// The numbers are the stored ones: the kind item of a protocol text
// ("firebird-3.0;2;..."), the "T=" of the version request, and the numbered
// parameters of the statement builders.
enum class TDBKind : int {
    None = -1,
    SQLite = 0,
    MySQL = 1,  // MySQL and MariaDB
    Firebird = 2,
    PostgreSQL = 3,
    MsSQL = 4,
    FreeTDSMsSQL = 5,
    Sybase = 6,
    SybaseMsSQL = 7,
};

// The kind of a stored number; numbers outside 0-7 are no kind.
constexpr TDBKind DBKindFromNumber(int number)
{
    return number >= 0 && number <= 7 ? TDBKind(number) : TDBKind::None;
}
constexpr bool IsMsSQLKind(TDBKind kind) { return kind >= TDBKind::MsSQL && kind <= TDBKind::SybaseMsSQL; }
inline bool IsMsSQLKind(int kind) { return kind >= 4 && kind <= 7; }

struct TDBDialect {
    TDBKind kind;
    const char* name;         // display name
    const char* codepage;     // client code page
    const char* identQuote;   // the connection's identifier quote unless its protocol text names one
    bool limitClause;         // "LIMIT 1 OFFSET 0" limits to one row
    bool foreignKeys;         // the schema creates foreign keys
    bool indexes;             // the schema creates indexes
    bool ilike;               // LIKE is rewritten to ILIKE
    const char* sortNoCase;   // case-free sort term, %1 the column
    const char* noTableFrom;  // what a SELECT without a table needs behind its columns
    const char* likeNoCase;   // case-free LIKE, %1 the column, %2 the pattern
    // How a column named by a word the kind reserves ("Current") is written:
    // 0 bare, 1 every such column quoted as written, 2 quoted in capitals (as made there).
    int keywordColumns;
    const char* textValue;    // a bound text as a selected column, %1 the parameter
};

// The row of a kind; no kind gets a neutral row (kind None).
const TDBDialect& Dialect(TDBKind kind);
// The row of a stored number; numbers outside 0-7 get the neutral row.
inline const TDBDialect& Dialect(int kind) { return Dialect(DBKindFromNumber(kind)); }
// The rows of the kinds 0-7 in their order.
const TDBDialect* DialectRows(int& count);
