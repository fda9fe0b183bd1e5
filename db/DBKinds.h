#pragma once
// The kinds' names, protocols and code pages, and the SQL pieces that differ
// per kind; the kinds and their dialect rows are platform/db/DatabaseKind.h's.
#include "platform/core/StringList.h"
#include "platform/db/DatabaseKind.h"

#include <QString>

class TZConnection;

extern TStringList DBKindNames;        // index = kind
extern TStringList DBProtocolList;     // protocol text, object = kind
extern TStringList DBClientCodepages;  // one per kind 0-7, object = kind

// Derives the kind from a protocol text (a list name or a user-defined
// "protocol;kind;quote[;codepage]" text), disconnects the connection and sets
// its protocol, code page, kind and identifier quote. -1 when nothing can be derived.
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
