/*
 * Reads pipe-separated fixture lines into rows of columns, indexes and foreign keys, and runs SQL
 * for the tests. The three Expected loaders share FixtureLines and index the split parts directly,
 * so a line must have its full number of fields. Scalar and Column0 go through Sql, which returns
 * an executed query standing before its first row. A file or statement that fails is recorded
 * without ending the test, and the caller goes on with no lines or no rows.
 */
#pragma once
// Helpers of the database tests: the expected schema from the fixtures, plain
// Qt Sql reads that do not go through the code under test.
#include "platform/db/Connection.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>
#include <map>
#include <vector>

#include <ostream>


namespace dbtest {

struct Column {
    QString table, name, type;
    bool notNull;
    QString def;
};
struct Index {
    QString table, name, columns;
    bool unique;
    bool withTable;
};
struct ForeignKey {
    QString table, column, refTable, onUpdate, onDelete;
};

inline QStringList FixtureLines(const QString& file)
{
    // The macro has to be a string literal, since it is joined to the folder name at compile time.
    QFile f(QStringLiteral(VANTO_FIXTURES "/db/") + file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    QStringList out;
    for (const QString& l : QString::fromUtf8(f.readAll()).split('\n'))
        if (!l.isEmpty() && !l.startsWith('#')) out << l;
    return out;
}

inline std::vector<Column> ExpectedColumns()
{
    std::vector<Column> out;
    for (const QString& l : FixtureLines("schema_columns.txt")) {
        const QStringList p = l.split('|');
        // Empty parts survive the split, so a column without a default still needs its last
        // separator to have a p[4].
        out.push_back({p[0], p[1], p[2], p[3] == "1", p[4]});
    }
    return out;
}

inline std::vector<Index> ExpectedIndexes(const QString& file)
{
    std::vector<Index> out;
    for (const QString& l : FixtureLines(file)) {
        const QStringList p = l.split('|');
        // The fifth field is optional: a line with four fields counts as withTable, and one ending
        // in 0 does not.
        out.push_back({p[0], p[1], p[2], p[3] == "1", p.size() > 4 ? p[4] == "1" : true});
    }
    return out;
}

inline std::vector<ForeignKey> ExpectedForeignKeys()
{
    std::vector<ForeignKey> out;
    for (const QString& l : FixtureLines("foreign_keys.txt")) {
        const QStringList p = l.split('|');
        out.push_back({p[0], p[1], p[2], p[3], p[4]});
    }
    return out;
}

// Keeps the order in which the tables first appear in the columns, each name once.
inline QStringList Tables(const std::vector<Column>& cols, bool withMp3)
{
    QStringList t;
    for (const Column& c : cols)
        if (!t.contains(c.table) && (withMp3 || c.table != "mp3")) t << c.table;
    return t;
}

// Runs a statement on the connection's own handle; fails the test on an error.
inline QSqlQuery Sql(TZConnection& c, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(c.Handle());
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        // Values are bound by position from 0, in the order of the placeholders.
        for (int i = 0; ok && i < values.size(); ++i) q.bindValue(i, values[i]);
        ok = ok && q.exec();
    }
    EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}

inline QVariant Scalar(TZConnection& c, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = Sql(c, sql, values);
    // An invalid QVariant means that no row came back, which is also the result after a failed
    // statement.
    return q.next() ? q.value(0) : QVariant();
}

inline QStringList Column0(TZConnection& c, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = Sql(c, sql, values);
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
}

}  // namespace dbtest
