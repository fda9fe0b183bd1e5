/*
 * Keeps the lists that tie database kinds 0 to 7 to their names, protocols and code pages, and
 * writes the pieces of SQL that differ between kinds. One static object fills the lists from the
 * dialect rows when the program starts, so static initialisers of other units cannot count on
 * them. CheckProtocoll searches the lists, falls back to a semicolon text, and hands the kind it
 * finds to the connection. The SQL helpers take that kind as a plain number and look up its
 * dialect row or branch on it.
 */
#include "db/DBKinds.h"

#include "common/uErrMessages.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/UpdateSQL.h"

namespace {
struct ListsInit {
    ListsInit()
    {
        int count = 0;
        const TDBDialect* rows = DialectRows(count);
        for (int i = 0; i < count; ++i) {
            DBKindNames.Add(QString::fromUtf8(rows[i].name));
            DBClientCodepages.AddObject(QString::fromUtf8(rows[i].codepage), int(rows[i].kind));
        }
        // The object beside each text is the kind number, so several spellings share one kind:
        // "mysql" and "MariaDB-10" both give 1.
        const struct { const char* p; int k; } protocols[] = {
            {"sqlite", 0}, {"sqlite-3", 0}, {"mysql", 1}, {"mysql-5", 1}, {"mysqld-5", 1},
            {"MariaDB-10", 1}, {"postgresql", 3}, {"postgresql-9", 3}, {"FreeTDS_MsSQL>=2005", 5}};
        for (const auto& p : protocols) DBProtocolList.AddObject(QString::fromUtf8(p.p), p.k);
    }
};

// The identifier quote a kind's connection gets when its protocol text names none.
QString KindQuote(int kind) { return kind >= 3 && kind <= 7 ? QStringLiteral("\"") : QStringLiteral("`"); }

int FindProtocol(const QString& text)
{
    for (int i = 0; i < DBProtocolList.Count(); ++i)
        if (DBProtocolList[i].compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}
}  // namespace

TStringList DBKindNames;
TStringList DBProtocolList;
TStringList DBClientCodepages;
// After the lists: filled once when the schema unit starts.
static ListsInit listsInit;

// A text with semicolons is not split here, so a user-defined protocol gives 0 even when its
// second part names another kind.
int ProtocolListKind(const QString& protocol)
{
    const int i = FindProtocol(protocol);
    return i < 0 ? 0 : int(DBProtocolList.Objects(i));
}

int CheckProtocoll(const QString& protocolText, TZConnection* connection)
{
    TRACE(QStringLiteral("CheckProtocoll ") + protocolText);
    int result = -1;
    // The old session and kind are dropped before the text is examined, so a text that yields
    // nothing leaves the connection closed and without a kind. With a null connection the kind is
    // merely computed.
    if (connection) {
        connection->Disconnect();
        connection->DeclareKind(TDBKind::None);
    }
    QString text = protocolText;
    // The short name is not in the list; it stands for the entry of kind 5.
    if (text.compare(QLatin1String("mssql"), Qt::CaseInsensitive) == 0)
        text = QStringLiteral("FreeTDS_MsSQL>=2005");
    const int i = FindProtocol(text);
    if (i >= 0) {
        result = int(DBProtocolList.Objects(i));
        if (connection) {
            // The list's spelling is stored, not the caller's: "SQLITE" becomes "sqlite".
            connection->Protocol = DBProtocolList[i];
            const int cp = DBClientCodepages.IndexOfObject(result);
            if (cp >= 0) connection->ClientCodepage = DBClientCodepages[cp];
            connection->DeclareKind(DBKindFromNumber(result), KindQuote(result));
        }
        return result;
    }
    TStringList items;
    items.Delimiter = QLatin1Char(';');
    items.StrictDelimiter = false;
    items.SetDelimitedText(text);
    if (items.Count() < 3) return result;
    bool ok = false;
    result = items[1].trimmed().toInt(&ok);
    // A second part that is no number or lies outside 0 to 7 counts as kind 0 instead of failing:
    // "x;9;y" gives 0, while "x;9" has too few parts and has already returned -1.
    if (!ok || result < 0 || result > 7) result = 0;
    if (connection) {
        connection->Protocol = items[0];
        if (items.Count() >= 4) connection->ClientCodepage = items[3];
        // A protocol of the list keeps the kind's quote; another names its own.
        const bool listed = FindProtocol(items[0]) >= 0;
        connection->DeclareKind(DBKindFromNumber(result),
                                !listed && !items[2].isEmpty() ? items[2].left(1) : KindQuote(result));
    }
    return result;
}

QString SQLFromNoTable(int kind) { return QString::fromLatin1(Dialect(kind).noTableFrom); }

QString SQLLikeNoCase(int kind, const QString& column, const QString& pattern)
{
    // The two-argument form of arg() fills both places in one pass, so a "%2" inside the column
    // text is not taken for the pattern's place.
    return QString::fromLatin1(Dialect(kind).likeNoCase).arg(column, pattern);
}

QString SQLTextValue(int kind, const QString& param) { return QString::fromLatin1(Dialect(kind).textValue).arg(param); }

QString SQLColumnName(int kind, const QString& name)
{
    // Firebird folds unquoted names to upper case and compares quoted ones exactly, so in case 2
    // "Current" has to be quoted as "CURRENT" to match the column.
    switch (Dialect(kind).keywordColumns) {
    case 1: return QLatin1Char('"') + name + QLatin1Char('"');
    case 2:
        // Firebird's reserved words among the program's columns.
        if (name.compare(QLatin1String("Current"), Qt::CaseInsensitive) == 0)
            return QLatin1Char('"') + name.toUpper() + QLatin1Char('"');
        return name;
    default: return name;
    }
}

QString PgLikeToILike(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 8);
    for (const TSqlToken& t : TokenizeSql(sql, 3)) {
        const QStringView piece = t.Text(sql);
        if (t.kind != TSqlTokenKind::Code) {
            out += piece;
            continue;
        }
        const int n = int(piece.size());
        for (int i = 0; i < n; ++i) {
            // Both blanks must lie in the same code token. In "a LIKE 'x'" the blank before the
            // quote still belongs to the code, so the word is found.
            if (piece[i] == QLatin1Char(' ') && i + 5 < n && piece[i + 5] == QLatin1Char(' ') &&
                piece.mid(i + 1, 4).compare(QLatin1String("LIKE"), Qt::CaseInsensitive) == 0) {
                out += QLatin1String(" ILIKE");
                i += 4;  // the closing blank is copied by the next round
                continue;
            }
            out += piece[i];
        }
    }
    return out;
}

bool IsSafeIdentifier(const QString& name)
{
    if (name.isEmpty()) return false;
    for (QChar c : name) {
        // Plain ASCII ranges are compared, so an umlaut is refused although Qt counts it as a
        // letter.
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
                        || u == '_' || u == ' ';
        if (!ok) return false;
    }
    return true;
}

const QString& CheckIdentifier(const QString& name)
{
    if (!IsSafeIdentifier(name))
        throw EDatabaseError(QStringLiteral("Invalid identifier: \"%1\"").arg(name));
    return name;
}

namespace {
// " Top," -> " \"Top\"," where found at position 3 or later; the first only.
void QuoteFirst(TStringList& sql, const QString& after)
{
    QString text = sql.Text();
    for (const char* name : {"Top", "Status", "Login", "Version", "Current"}) {
        const QString bare = QLatin1Char(' ') + QLatin1String(name) + after;
        const int at = int(text.indexOf(bare));
        if (at >= 2) text.replace(at, bare.size(), QStringLiteral(" \"") + QLatin1String(name) + QStringLiteral("\"") + after);
    }
    sql.SetText(text);
}

// Keeps the text after the keyword when it starts after position 10, without the final line break.
void KeepAfter(TStringList& sql, const QString& keyword)
{
    const QString text = sql.Text();
    const int at = int(text.toUpper().indexOf(keyword));
    // Index 10 is the first that is cut; a missing keyword gives -1 and leaves the text alone. The
    // search runs on an upper-case copy, so the keyword must be passed in upper case.
    if (at + 1 <= 10 || at < 0) return;
    QString rest = text.mid(at + keyword.size());
    if (rest.endsWith(QLatin1Char('\n'))) rest.chop(1);
    if (rest.endsWith(QLatin1Char('\r'))) rest.chop(1);
    sql.SetText(rest);
}
}  // namespace

void AdaptUpdateSQL(TZUpdateSQL& update, int kind)
{
    if (kind == 0 || kind == 1 || kind == 3) {
        // An empty refresh stays empty, since a LIMIT alone is no statement. A second call would
        // add a second LIMIT line.
        if (update.RefreshSQL.Count() > 0) update.RefreshSQL.Add(QStringLiteral("LIMIT 1 OFFSET 0"));
        return;
    }
    if (!IsMsSQLKind(kind)) return;
    // UNION ALL must go first: the search for UNION would also hit "UNION ALL" and leave "ALL" at
    // the head of the statement.
    KeepAfter(update.RefreshSQL, QStringLiteral("UNION ALL"));
    KeepAfter(update.RefreshSQL, QStringLiteral("UNION"));
    QuoteFirst(update.InsertSQL, QStringLiteral(","));
    QuoteFirst(update.ModifySQL, QStringLiteral(" "));
}

QString SQLRowLockClause(int kind)
{
    return kind == 1 || kind == 3 ? QStringLiteral(" FOR UPDATE") : QString();
}
