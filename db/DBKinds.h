#pragma once
// Database kinds and their dialect facts, one entry per kind, so a new kind or
// a mended rule changes one place.
#include "platform/core/StringList.h"

#include <QString>

class TZConnection;

// 0 SQLite, 1 MySQL/MariaDB, 2 Firebird, 3 PostgreSQL, 4-7 MS SQL/Sybase, -1 none.
extern int DBKind;
// Identifier quote of the general query code (a back-quote; a double quote for kinds 3-7).
extern QString SQLQuoteChar;

struct TDBDialect {
    int kind;
    const char* name;         // display name
    const char* codepage;     // client code page
    const char* identQuote;   // default SQLQuoteChar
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

// The entry of a kind; kinds outside 0-7 get a neutral entry (kind -1).
const TDBDialect& Dialect(int kind);
inline bool IsMsSQLKind(int kind) { return kind >= 4 && kind <= 7; }

extern TStringList DBKindNames;        // index = kind
extern TStringList DBProtocolList;     // protocol text, object = kind
extern TStringList DBClientCodepages;  // one per kind 0-7, object = kind

// Derives the kind from a protocol text (a list name or a user-defined
// "protocol;kind;quote[;codepage]" text), disconnects the connection and sets
// its protocol and code page. -1 when nothing can be derived.
int CheckProtocoll(const QString& protocolText, TZConnection* connection);
// The kind of a protocol as the generic open handler sees it: the list's kind, else 0.
int ProtocolListKind(const QString& protocol);

// " LIKE " in any case becomes " ILIKE ", outside quoted texts and identifiers.
QString PgLikeToILike(const QString& sql);

// " FROM RDB$DATABASE" on Firebird, empty where a SELECT needs no table.
QString SQLFromNoTable(int kind);
// "column LIKE pattern" matching without regard to case, as the kind writes it;
// the caller appends LikeEscapeClause().
QString SQLLikeNoCase(int kind, const QString& column, const QString& pattern);
// A bound text selected as a column (":Bez1 AS Bereich"): Firebird must be told its type.
QString SQLTextValue(int kind, const QString& param);
// A column of a fixed list (the translate columns) as the kind writes it:
// "Current" is a reserved word on Firebird and MS SQL.
QString SQLColumnName(int kind, const QString& name);

// Identifiers that reach SQL text: letters, digits, "_" and blanks only.
bool IsSafeIdentifier(const QString& name);
// Raises EDatabaseError naming the identifier when it is not safe; returns it.
const QString& CheckIdentifier(const QString& name);

class TZUpdateSQL;
// Fits an update object's statements to the database kind once at start-up:
// SQLite, MySQL and PostgreSQL get a one-row limit on the refresh; the MS SQL
// kinds keep only the second SELECT of a UNION refresh and quote the column
// names that are keywords there; Firebird stays as it is.
void AdaptUpdateSQL(TZUpdateSQL& update, int kind);

// The clause that locks the rows a SELECT reads until the transaction ends
// (" FOR UPDATE" on MySQL/MariaDB and PostgreSQL); empty where the kind locks
// on write (SQLite) or has no such clause.
QString SQLRowLockClause(int kind);
