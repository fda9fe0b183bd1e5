// Rewriting of the generic CREATE TABLE text into the dialect of each kind.
#include "db/uDatenbank.h"

#include "common/uErrMessages.h"
#include "platform/core/Exceptions.h"

#include <QRegularExpression>

namespace {
// Cuts characters up to code 32, blanks and control characters alike, from both ends; a no-break
// space (code 160) stays. When nothing else is there, b stops at a and the result is empty.
QString TrimCtl(const QString& s)
{
    int a = 0, b = int(s.size());
    while (a < b && s[a].unicode() <= 32) ++a;
    while (b > a && s[b - 1].unicode() <= 32) --b;
    return s.mid(a, b - a);
}
QString TrimLeftCtl(const QString& s)
{
    int a = 0;
    while (a < s.size() && s[a].unicode() <= 32) ++a;
    return s.mid(a);
}

// "contains": at the second position or later.
int FindFrom2(const QString& line, const QString& what, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    // Starting at index 1 leaves out a hit at the very start of the line, so the result is either
    // -1 or at least 1. Callers can therefore test with >= 1 or < 1.
    return int(line.indexOf(what, 1, cs));
}
bool ReplaceFrom2(QString& line, const QString& what, const QString& with,
                  Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    const int p = FindFrom2(line, what, cs);
    if (p < 1) return false;
    line.replace(p, what.size(), with);
    return true;
}
// Unlike ReplaceFrom2 this accepts a hit at index 0, which RewritePostgresLines needs for a line
// that begins with AendDatum. Without a hit the line stays as it is.
void ReplaceFirst(QString& line, const QString& what, const QString& with, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    const int p = int(line.indexOf(what, 0, cs));
    if (p >= 0) line.replace(p, what.size(), with);
}

// Foreign-key lines of a generic text are dropped; keys are made separately.
void ForeignKeyLineRule(TStringList& sql, int i)
{
    if (!sql[i].startsWith(QLatin1String("FOREIGN KEY "))) return;
    // The line is emptied, not removed, so that index i and the count stay valid for the loop of
    // the caller.
    sql.SetStrings(i, QString());
    // A comma left before the closing bracket would be a syntax error: "Foto_ID INTEGER,",
    // "FOREIGN KEY ...", ");" becomes "Foto_ID INTEGER", "", ");". The callers have already
    // rewritten line i - 1 by then, so it is the finished text that loses its comma.
    if (i > 0 && !sql[i - 1].isEmpty() && sql[i - 1].endsWith(QLatin1Char(','))) {
        QString prev = sql[i - 1];
        prev.chop(1);
        sql.SetStrings(i - 1, prev);
    }
}

// The leading blank is needed, because the text is appended directly after a closing bracket.
const QString kMsCollate = QStringLiteral(" COLLATE Latin1_General_100_CI_AS_SC");

void RewriteMySQL(TStringList& sql)
{
    for (int i = 0; i < sql.Count(); ++i) {
        ForeignKeyLineRule(sql, i);
        QString l = sql[i];
        if (l.startsWith(QLatin1String("ID INTEGER "))) l = QStringLiteral("ID int(11) NOT NULL AUTO_INCREMENT PRIMARY KEY,");
        if (l.startsWith(QLatin1String("Bild BLOB,"))) l = QStringLiteral("Bild LONGBLOB,") + l.mid(10);
        if (l.startsWith(QLatin1String("AendDatum DATETIME")))
            l = QStringLiteral("AendDatum timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP")
                + l.mid(18);
        // The collation goes behind the first closing bracket, which is the one of the length:
        // "Name VARCHAR(50) NOT NULL," becomes "Name VARCHAR(50) COLLATE utf8_unicode_ci NOT
        // NULL,".
        if (FindFrom2(l, QStringLiteral(" VARCHAR(")) >= 1)
            ReplaceFirst(l, QStringLiteral(")"), QStringLiteral(") COLLATE utf8_unicode_ci"));
        sql.SetStrings(i, l);
    }
    const int last = sql.Count() - 1;
    // The table options replace the whole last line, so it must hold nothing but the closing
    // bracket and semicolon. An empty list throws too; otherwise the message carries the first
    // line to show which table it was.
    if (last < 0 || TrimCtl(sql[last]) != QLatin1String(");"))
        throw Exception(QStringLiteral("Error: SQL must end with \");\" (") + (sql.Count() ? sql[0] : QString())
                        + QLatin1Char(')'));
    sql.SetStrings(last, QStringLiteral(") ENGINE=InnoDB  DEFAULT CHARSET=utf8 COLLATE=utf8_unicode_ci AUTO_INCREMENT=0;"));
}

void RewritePostgresHead(TStringList& sql)
{
    if (sql.Count()) {
        QString first = sql[0];
        ReplaceFirst(first, QStringLiteral("IF NOT EXISTS "), QString());
        sql.SetStrings(0, first);
    }
    for (int i = 0; i < sql.Count(); ++i) {
        QString l = sql[i];
        // The blank before BLOB keeps a column name at the start of a line from being hit.
        l.replace(QLatin1String(" BLOB"), QLatin1String(" BYTEA"));
        sql.SetStrings(i, l);
    }
}

void RewritePostgresLines(TStringList& sql)
{
    for (int i = 0; i < sql.Count(); ++i) {
        ForeignKeyLineRule(sql, i);
        QString l = sql[i];
        // The whole line is replaced, so anything that followed ID INTEGER is dropped, and the
        // comma is part of the new text.
        if (l.startsWith(QLatin1String("ID INTEGER "))) l = QStringLiteral("ID SERIAL PRIMARY KEY,");
        if (l.startsWith(QLatin1String("AendDatum DATETIME")))
            // The time of each insert, not a time frozen when the table was made.
            ReplaceFirst(l, QStringLiteral("AendDatum DATETIME"),
                         QStringLiteral("AENDDATUM TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP"), Qt::CaseInsensitive);
        if (FindFrom2(l.toUpper(), QStringLiteral("DOUBLE")) >= 1)
            ReplaceFrom2(l, QStringLiteral("DOUBLE"), QStringLiteral("DOUBLE PRECISION"), Qt::CaseInsensitive);
        // An AendDatum line already says TIMESTAMP here, so this reaches the other date columns
        // only.
        if (l.toUpper().contains(QLatin1String(" DATETIME")))
            ReplaceFirst(l, QStringLiteral(" DATETIME"), QStringLiteral(" TIMESTAMP"), Qt::CaseInsensitive);
        sql.SetStrings(i, l);
    }
}

// Firebird 3 knows neither IF NOT EXISTS nor the types DOUBLE, DATETIME,
// TEXT and JSON, wants a default before NOT NULL, and reads CURRENT as a word
// of its own.
void RewriteFirebird(TStringList& sql)
{
    static const QRegularExpression notNullDefault(QStringLiteral("^(\\S+ \\S+) NOT NULL DEFAULT (.*?)(,?)$"));
    static const QString memo = QStringLiteral(" BLOB SUB_TYPE 1 SEGMENT SIZE 80");
    if (sql.Count()) {
        QString first = sql[0];
        ReplaceFirst(first, QStringLiteral("IF NOT EXISTS "), QString());
        sql.SetStrings(0, first);
    }
    for (int i = 1; i < sql.Count(); ++i) {
        QString l = sql[i];
        if (l.startsWith(QLatin1String("AendDatum DATETIME")))
            l = QStringLiteral("AendDatum TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL") + l.mid(18);
        // This must run before DOUBLE is widened, since the pattern allows just two words before
        // NOT NULL: "Preis DOUBLE NOT NULL DEFAULT 0," becomes "Preis DOUBLE DEFAULT 0 NOT NULL,",
        // whereas "Preis DOUBLE PRECISION NOT NULL ..." would not match. The lazy second group
        // leaves a final comma to the third, so it ends up behind NOT NULL.
        const QRegularExpressionMatch m = notNullDefault.match(l);
        if (m.hasMatch()) l = m.captured(1) + QStringLiteral(" DEFAULT ") + m.captured(2) + QStringLiteral(" NOT NULL") + m.captured(3);
        ReplaceFrom2(l, QStringLiteral(" DOUBLE"), QStringLiteral(" DOUBLE PRECISION"));
        ReplaceFrom2(l, QStringLiteral(" DATETIME"), QStringLiteral(" TIMESTAMP"));
        ReplaceFrom2(l, QStringLiteral(" TEXT"), memo);
        ReplaceFrom2(l, QStringLiteral(" JSON"), memo);
        // Firebird folds unquoted names to upper case, so the quoted upper-case form is still the
        // same column for it. Cutting at 7 keeps the blank before the type.
        if (l.startsWith(QLatin1String("Current "))) l = QStringLiteral("\"CURRENT\"") + l.mid(7);
        sql.SetStrings(i, l);
    }
}

void RewriteMsSQL(TStringList& sql, const QString& table)
{
    if (!sql.Count()) return;
    // The first line is built anew, so the table's name comes from the parameter and not from the
    // text. The IF governs the whole CREATE TABLE statement that follows.
    sql.SetStrings(0, QStringLiteral("IF NOT EXISTS (SELECT * FROM sysobjects WHERE id = object_id(N'") + table
                          + QStringLiteral("') AND OBJECTPROPERTY(id, N'IsUserTable') = 1) ")
                          + QStringLiteral("CREATE TABLE \"") + table + QStringLiteral("\" ("));
    for (int i = 1; i < sql.Count(); ++i) {
        ForeignKeyLineRule(sql, i);
        QString l = sql[i];
        bool fixed = false;
        if (l.startsWith(QLatin1String("ID INTEGER "))) {
            l = QStringLiteral("ID int PRIMARY KEY IDENTITY,");
            // Without this flag the ID line, which contains no NULL, would get one added to its
            // primary key below.
            fixed = true;
        }
        if (FindFrom2(l, QStringLiteral(" VARCHAR")) >= 1) {
            ReplaceFrom2(l, QStringLiteral(" VARCHAR"), QStringLiteral(" NVARCHAR"));
            ReplaceFirst(l, QStringLiteral(")"), QStringLiteral(")") + kMsCollate);
        }
        ReplaceFrom2(l, QStringLiteral(" INTEGER"), QStringLiteral(" int"));
        // " DATE" is also found inside " DATETIME"; without the second test such a column would
        // become DATETIMETIME.
        if (FindFrom2(l, QStringLiteral(" DATE")) >= 1 && FindFrom2(l, QStringLiteral(" DATETIME")) < 1)
            ReplaceFrom2(l, QStringLiteral(" DATE"), QStringLiteral(" DATETIME"));
        ReplaceFrom2(l, QStringLiteral(" BLOB"), QStringLiteral(" VARBINARY(MAX)"));
        ReplaceFrom2(l, QStringLiteral(" TEXT"), QStringLiteral(" NVARCHAR(MAX)") + kMsCollate);
        ReplaceFrom2(l, QStringLiteral(" DOUBLE"), QStringLiteral(" DOUBLE PRECISION"));
        ReplaceFrom2(l, QStringLiteral(" JSON"), QStringLiteral(" NVARCHAR(MAX)") + kMsCollate);
        // This has to come before the quoting, after which the line would start with a quote mark
        // and no longer match.
        if (l.startsWith(QLatin1String("AendDatum DATETIME"))) {
            l = QStringLiteral("AendDatum DATETIME NOT NULL DEFAULT GETDATE()") + l.mid(18);
            fixed = true;
        }
        // The column name in double quotes.
        const QString s = TrimLeftCtl(l);
        const int blank = int(s.indexOf(QLatin1Char(' ')));
        // A line without a blank, such as ");" or an emptied foreign-key line, gets no quotes.
        if (blank >= 1) l = QLatin1Char('"') + s.left(blank) + QLatin1Char('"') + s.mid(blank);
        // Every other column says NULL explicitly.
        if (!fixed && !l.contains(QLatin1String(" NULL"))) {
            const int comma = int(l.indexOf(QLatin1Char(',')));
            if (comma >= 0) {
                l.insert(comma, QLatin1String(" NULL"));
            } else if (!l.isEmpty() && l.endsWith(QLatin1Char(')')) && l.indexOf(QLatin1Char(')')) == l.size() - 1) {
                l.insert(l.size() - 1, QLatin1String(" NULL"));
            }
        }
        sql.SetStrings(i, l);
    }
}
}  // namespace

// Rewrites sql in place; a kind that matches no branch keeps the generic text, and only the SQL
// Server rules use table. Run it once per text: a second pass for PostgreSQL would turn DOUBLE
// PRECISION into DOUBLE PRECISION PRECISION, and one for MySQL would throw because the last line
// has changed.
void ChgCreateSQLLines(TStringList& sql, const QString& table, int kind)
{
    if (kind == 1) {
        RewriteMySQL(sql);
    } else if (kind == 3) {
        RewritePostgresHead(sql);
        RewritePostgresLines(sql);
    } else if (kind == 2) {
        RewriteFirebird(sql);
    } else if (IsMsSQLKind(kind)) {
        RewriteMsSQL(sql, table);
    }
}

// Leaves the rewritten statement in q.SQL without running it and returns whether the caller has to
// run it. Kinds 2 and 3 ask the catalogue and return false when the table is there; the others
// return true without a lookup.
bool ChgQueryCreateSQL(TZAbstractQuery& q, const QString& table, int kind)
{
    TRACE(QStringLiteral("ChgQueryCreateSQL"));
    if (kind == 2) {
        // No IF NOT EXISTS on Firebird: the catalogue says whether the table is there.
        TStringList lines;
        // The text is copied first, because the catalogue query uses the same q and overwrites its
        // SQL.
        lines.Assign(q.SQL);
        RewriteFirebird(lines);
        q.SQL.SetText(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N1"));
        // Firebird stores unquoted names in upper case, so the name is compared in that form.
        q.ParamByName(QStringLiteral("N1"))->SetValue(table.toUpper());
        q.Open();
        const bool result = q.IsEmpty();
        q.Close();
        q.SQL.Assign(lines);
        return result;
    }
    if (kind != 3) {
        TStringList lines;
        lines.Assign(q.SQL);
        ChgCreateSQLLines(lines, table, kind);
        q.SQL.Assign(lines);
        return true;
    }
    TStringList lines;
    lines.Assign(q.SQL);
    RewritePostgresHead(lines);
    q.SQL.SetText(QStringLiteral("SELECT tablename FROM pg_tables WHERE tablename = :N1"));
    // The name is compared as passed, so it must be spelled as pg_tables stores it: in lower case
    // for a table created without quotes.
    q.ParamByName(QStringLiteral("N1"))->SetValue(table);
    q.Open();
    const bool result = q.IsEmpty();
    q.Close();
    RewritePostgresLines(lines);
    q.SQL.Assign(lines);
    return result;
}
