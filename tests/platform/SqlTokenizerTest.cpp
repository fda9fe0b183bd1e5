// The SQL scanner: quotes, escapes and comments of each database kind, and
// what parameter binding, statement splitting and keyword search make of them.
#include "platform/db/Params.h"
#include "platform/db/SqlTokenizer.h"

#include <gtest/gtest.h>

namespace {

// The tokens written as "kind:text" pairs, Code as plain text.
QStringList Pieces(const QString& sql, int kind)
{
    QStringList out;
    for (const TSqlToken& t : TokenizeSql(sql, kind)) {
        const QString text = t.Text(sql).toString();
        switch (t.kind) {
        case TSqlTokenKind::Code: out << text; break;
        case TSqlTokenKind::Text: out << "T:" + text; break;
        case TSqlTokenKind::Name: out << "N:" + text; break;
        case TSqlTokenKind::Comment: out << "C:" + text; break;
        case TSqlTokenKind::Param: out << "P:" + text; break;
        }
    }
    return out;
}

TEST(SqlTokenizer, QuotesEscapesAndCommentsPerKind)
{
    struct Case {
        int kind;
        QString sql;
        QStringList pieces;
    };
    const Case cases[] = {
        // doubled quotes stay inside on every kind
        {0, "a='it''s' AND b", {"a=", "T:'it''s'", " AND b"}},
        {3, "a='it''s' AND b", {"a=", "T:'it''s'", " AND b"}},
        {5, "\"Na\"\"me\"=1", {"N:\"Na\"\"me\"", "=1"}},
        // a backslash escapes on MySQL only: elsewhere 'C:\' ends at its quote
        {1, R"(a='C:\' OR b=:P)", {"a=", R"(T:'C:\' OR b=:P)"}},
        {1, R"(a='x\\' OR b=:P)", {"a=", R"(T:'x\\')", " OR b=", "P::P"}},
        {0, R"(a='C:\' OR b=:P)", {"a=", R"(T:'C:\')", " OR b=", "P::P"}},
        {3, R"(a='C:\' OR b=:P)", {"a=", R"(T:'C:\')", " OR b=", "P::P"}},
        {4, R"(a='C:\' OR b=:P)", {"a=", R"(T:'C:\')", " OR b=", "P::P"}},
        // PostgreSQL's escape strings do take a backslash
        {3, R"(a=E'it\'s :x' OR b=:P)", {"a=", R"(T:E'it\'s :x')", " OR b=", "P::P"}},
        // double quotes: a text on MySQL, a name elsewhere
        {1, "\"a:x\"", {"T:\"a:x\""}},
        {0, "\"a:x\"", {"N:\"a:x\""}},
        // back quotes and brackets where the kind has them
        {0, "`a b` [c d]", {"N:`a b`", " ", "N:[c d]"}},
        {4, "[c]]d] x", {"N:[c]]d]", " x"}},
        {3, "a[1] x", {"a[1] x"}},
        // comments: "--" and "/* */" everywhere, "#" on MySQL, nested on PostgreSQL
        {0, "a -- :x\nb", {"a ", "C:-- :x", "\nb"}},
        {1, "a # :x\nb", {"a ", "C:# :x", "\nb"}},
        {0, "a # b", {"a # b"}},
        {3, "/* a /* b */ :x */ c", {"C:/* a /* b */ :x */", " c"}},
        {0, "/* a /* b */ :x */ c", {"C:/* a /* b */", " ", "P::x", " */ c"}},
        // casts, assignments, "$1" placeholders and dollar quotes
        {3, "a::text, :b", {"a::text, ", "P::b"}},
        {1, "@v := 1", {"@v := 1"}},
        {3, "a = $1 AND b = $2", {"a = $1 AND b = $2"}},
        {3, "$$ :no $$ || $f$ 'x $f$ :p", {"T:$$ :no $$", " || ", "T:$f$ 'x $f$", " ", "P::p"}},
        {3, "a$b$ :p", {"a$b$ ", "P::p"}},
        // an open quote or comment runs to the end
        {0, "a = 'open :x", {"a = ", "T:'open :x"}},
        {0, "a /* open :x", {"a ", "C:/* open :x"}},
        // unknown kind: a backslash keeps the text open, as on a server that escapes
        {-1, R"(a='x\' :y' :z)", {"a=", R"(T:'x\' :y')", " ", "P::z"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pieces(c.sql, c.kind), c.pieces) << "kind " << c.kind << ": " << c.sql.toStdString();
}

TEST(SqlTokenizer, ParametersInsideQuotesAndCommentsAreNotBound)
{
    struct Case {
        int kind;
        QString sql, out;
        QStringList names;
    };
    const Case cases[] = {
        {0, "SELECT ':a', \":b\", `:c` FROM t WHERE d=:D", "SELECT ':a', \":b\", `:c` FROM t WHERE d=?", {"D"}},
        {1, R"(SELECT 'x\':a' FROM t WHERE d=:D)", R"(SELECT 'x\':a' FROM t WHERE d=?)", {"D"}},
        {0, R"(SELECT 'C:\' || :A)", R"(SELECT 'C:\' || ?)", {"A"}},
        {3, "SELECT $$:a$$, b::int FROM t WHERE c=:C AND d=:C", "SELECT $$:a$$, b::int FROM t WHERE c=? AND d=?", {"C", "C"}},
        {4, "SELECT [x:a] FROM t WHERE c=:C", "SELECT [x:a] FROM t WHERE c=?", {"C"}},
    };
    for (const Case& c : cases) {
        QStringList names;
        EXPECT_EQ(ParseSqlParams(c.sql, &names, c.kind), c.out) << c.sql.toStdString();
        EXPECT_EQ(names, c.names) << c.sql.toStdString();
    }
}

TEST(SqlTokenizer, StatementsSplitAndKeywordsFoundOnlyInCode)
{
    EXPECT_EQ(SplitSqlStatements("INSERT INTO t VALUES (';'); -- a;b\nUPDATE t SET a=1;;", 0),
              QStringList({"INSERT INTO t VALUES (';')", "-- a;b\nUPDATE t SET a=1"}));
    EXPECT_EQ(SplitSqlStatements(R"(SELECT 'a\';b'; SELECT 2)", 1), QStringList({R"(SELECT 'a\';b')", "SELECT 2"}));
    EXPECT_EQ(SplitSqlStatements(R"(SELECT 'a\';b'; SELECT 2)", 0), QStringList({R"(SELECT 'a\')", "b'; SELECT 2"}));

    const QString sql = "SELECT 'FROM' AS x, (SELECT 1 FROM a) AS my_from /* FROM */ FROM bauteil ORDER BY x";
    EXPECT_EQ(FindTopLevelKeyword(sql, "FROM", false, 0), sql.indexOf("FROM bauteil"));
    EXPECT_EQ(FindTopLevelKeyword(sql, "order", true, 0), sql.indexOf("ORDER"));
    EXPECT_EQ(FindTopLevelKeyword(sql, "LIMIT", true, 0), -1);
}

}  // namespace
