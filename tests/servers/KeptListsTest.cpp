// Lists whose rows carry technical data (a JSON column) on the servers: the
// variant list with its sums and the knowledge search. Reopened, they read
// the same rows in the same order each time, a long value after a short one
// and back; on MariaDB the statement is prepared once per connection.
#include "support/DatasetValues.h"
#include "support/TestServers.h"
#include "support/Workshop.h"

#include "db/DatasetEvents.h"
#include "db/SqlLike.h"
#include "parts/SearchPage.h"
#include "parts/uBauteil.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

namespace {

using TKeptListBinds = QList<QPair<QString, QVariant>>;

class KeptListsTest : public ::testing::TestWithParam<TServerKindCase> {
protected:
    void SetUp() override { w_ = std::make_unique<TServerWorkshop>(GetParam().params(), QStringLiteral("keptlists")); }

    bool IsMariaDB() const { return w_->Kind() == 1; }

    int PreparedOnServer()
    {
        TZReadOnlyQuery q;
        q.Connection = &w_->DB();
        q.SQL.SetText(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_stmt_prepare'"));
        q.Open();
        return q.Fields(1)->AsInteger();
    }

    // Every row of the list as a fresh dataset of the page reads it: each
    // field's name and text, or "null"; not the change time, which the
    // server sets at each update below.
    QStringList ListRows(const QString& sql, const TKeptListBinds& binds)
    {
        TZReadOnlyQuery q;
        q.Connection = &w_->DB();
        q.SQL.SetText(AdaptSqlToKind(sql, w_->Kind()));
        for (const auto& [name, value] : binds) q.ParamByName(name)->SetValue(value);
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList row;
            for (int i = 0; i < q.FieldCount(); ++i) {
                TField* f = q.Fields(i);
                if (f->FieldName().compare(QLatin1String("AendDatum"), Qt::CaseInsensitive) == 0) continue;
                row << f->FieldName().toLower() + QLatin1Char('=') + (f->IsNull() ? QStringLiteral("null") : f->AsString());
            }
            rows << row.join(QLatin1Char('|'));
        }
        return rows;
    }

    // The list read three times: the same rows each time, and on MariaDB no
    // prepare after the first.
    QStringList ReadThrice(const QString& sql, const TKeptListBinds& binds)
    {
        const QStringList first = ListRows(sql, binds);
        const int prepared = IsMariaDB() ? PreparedOnServer() : 0;
        for (int i = 0; i < 2; ++i) EXPECT_EQ(ListRows(sql, binds), first);
        if (IsMariaDB()) {
            EXPECT_EQ(PreparedOnServer(), prepared) << "the list is prepared once per connection";
        }
        return first;
    }

    // The rows whose text holds the value, in list order.
    static QStringList RowsWith(const QStringList& rows, const QString& value)
    {
        QStringList out;
        for (const QString& r : rows)
            if (r.contains(value)) out << r;
        return out;
    }

    std::unique_ptr<TServerWorkshop> w_;
};

TEST_P(KeptListsTest, VariantListWithSumsAndKnowledgeSearchReadTheSameRowsAtEveryOpen)
{
    const QString shortTec = QStringLiteral("{\"U [V]\": \"100\"}");
    const QString longTec = QStringLiteral("{\"Notiz\": \"%1\"}").arg(QString(100000, QChar(0x00b5)));
    const qint64 part = w_->Ids().part1N4148, variant = w_->Ids().var1N4148SOD80;
    auto setTec = [&](const QString& table, qint64 id, const QString& json) {
        w_->DB().ExecuteDirect(QStringLiteral("UPDATE %1 SET TecData = ? WHERE ID = ?").arg(table), {json, id});
    };
    // The value as a plain query reads it back.
    auto stored = [&](const QString& table, qint64 id) {
        return w_->Value(QStringLiteral("SELECT TecData FROM %1 WHERE ID = ?").arg(table), {id}).toString();
    };
    setTec(QStringLiteral("bauteilvariante"), variant, shortTec);
    for (const char* row : {"(901, 'Löten bleifrei', 'Flussmittel', 'Löt-Info')", "(902, 'Entlöten', 'Litze nehmen', NULL)",
                            "(903, 'Ätzen', 'Löt-Stopplack zuerst', NULL)", "(904, 'Messen', 'Tastkopf', NULL)"})
        w_->DB().ExecuteDirect(QStringLiteral("INSERT INTO wissen (ID, Bezeichnung, Beschreibung, Info) VALUES ") +
                               QString::fromUtf8(row));
    setTec(QStringLiteral("wissen"), 901, shortTec);

    const QString variants = BVariListSQL(w_->Kind()).join(QLatin1Char('\n'));
    const TKeptListBinds variantBinds{{QStringLiteral("BauteilID"), part}};
    const QString pattern = LikeFromSearch(QStringLiteral("Löt"), true);
    const TKeptListBinds knowledgeBinds{{QStringLiteral("Like1"), pattern}, {QStringLiteral("Like2"), QStringLiteral("%") + pattern}};

    const QStringList variantRows = ReadThrice(variants, variantBinds);
    ASSERT_EQ(variantRows.size(), 2) << variantRows.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(RowsWith(variantRows, QStringLiteral("|tecdata=") + stored(QStringLiteral("bauteilvariante"), variant)).size(), 1);
    const QStringList knowledgeRows = ReadThrice(SuchWissenSQL(w_->Kind()), knowledgeBinds);
    QStringList names;
    for (const QString& r : knowledgeRows) names << r.section(QStringLiteral("bezeichnung="), 1).section(QLatin1Char('|'), 0, 0);
    names.sort();
    // "Ätzen" by its description, "Entlöten" not: the name must begin with it.
    EXPECT_EQ(names, (QStringList{"Löten bleifrei", "Ätzen"}));
    EXPECT_EQ(RowsWith(knowledgeRows, QStringLiteral("|tecdata=") + stored(QStringLiteral("wissen"), 901)).size(), 1);

    // A long value read by the kept statement, then a short one again.
    setTec(QStringLiteral("bauteilvariante"), variant, longTec);
    setTec(QStringLiteral("wissen"), 901, longTec);
    const QString storedLong = stored(QStringLiteral("wissen"), 901);
    ASSERT_GT(storedLong.size(), 100000);
    EXPECT_EQ(storedLong, stored(QStringLiteral("bauteilvariante"), variant));
    EXPECT_EQ(RowsWith(ListRows(variants, variantBinds), QStringLiteral("|tecdata=") + storedLong).size(), 1);
    EXPECT_EQ(RowsWith(ListRows(SuchWissenSQL(w_->Kind()), knowledgeBinds), QStringLiteral("|tecdata=") + storedLong).size(), 1);
    setTec(QStringLiteral("bauteilvariante"), variant, shortTec);
    setTec(QStringLiteral("wissen"), 901, shortTec);
    EXPECT_EQ(ReadThrice(variants, variantBinds), variantRows);
    EXPECT_EQ(ReadThrice(SuchWissenSQL(w_->Kind()), knowledgeBinds), knowledgeRows);
}

INSTANTIATE_TEST_SUITE_P(Servers, KeptListsTest, ::testing::ValuesIn(kMariaDbAndPostgres),
                         [](const auto& info) { return std::string(info.param.name); });

// Every kind of column a list with parameters keeps reads the same whether its
// rows come straight from the client library's buffers or as values through
// the statement, its first block and the rest after it, with an ID column and
// without. A list with a filter handler takes every row as a value: it is the
// reference.
TEST(KeptListRows, MariaDBListsWithParametersReadTheValuesTheStatementGives)
{
    TFreshDatabase db(MariaDBParams(), QStringLiteral("keptrows"));
    TZConnection c;
    ApplyTo(c, db.Params());
    c.Connect();
    c.ExecuteDirect(QStringLiteral(
        "CREATE TABLE wert (ID INTEGER PRIMARY KEY, Klein TINYINT, KleinU TINYINT UNSIGNED, Gross BIGINT, "
        "GrossU BIGINT UNSIGNED, Menge DECIMAL(12,4), Preis DOUBLE, Name VARCHAR(40), Notiz TEXT, Datum DATETIME, "
        "Genau DATETIME(3), Tag DATE, Zeit TIME, Bild BLOB, Tec JSON, Fest CHAR(3))"));
    QStringList rows;
    for (int i = 1; i <= 1200; ++i) {
        if (i % 9 == 0) {
            rows << QStringLiteral("(%1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)")
                        .arg(i);
            continue;
        }
        rows << QStringLiteral("(%1, %2, %3, %4, %5, %6, %7, '%8', '%9', '%10', '%11', '%12', '%13', %14, '%15', 'a%16')")
                    .arg(i)
                    .arg(i % 256 - 128)
                    .arg(i % 256)
                    .arg(i % 2 ? QStringLiteral("9007199254740993") : QString::number(-qint64(i) * 1000003))
                    .arg(i % 3 ? QStringLiteral("18446744073709551615") : QString::number(i))
                    .arg(QStringLiteral("%1.%2").arg(i % 50 - 25).arg(i % 10000, 4, 10, QLatin1Char('0')))
                    .arg(i % 3 ? QStringLiteral("0.1") : QStringLiteral("-1.5e-300"))
                    .arg(i % 4 ? QStringLiteral("Lötzinn € %1").arg(i % 300) : QString())
                    .arg(i % 5 ? QStringLiteral("Zeile 1\nZeile \"2\" \\\\ %1").arg(i) : QString(300, QChar(0x00b5)))
                    .arg(QStringLiteral("2026-03-29 02:%1:05").arg(i % 60, 2, 10, QLatin1Char('0')))
                    .arg(QStringLiteral("1999-12-31 23:59:59.%1").arg(i % 1000, 3, 10, QLatin1Char('0')))
                    .arg(QStringLiteral("2024-02-%1").arg(i % 29 + 1, 2, 10, QLatin1Char('0')))
                    .arg(i % 2 ? QStringLiteral("-838:59:59") : QStringLiteral("07:05:03"))
                    .arg(i % 7 ? QStringLiteral("X'00FF%1'").arg(i % 256, 2, 16, QLatin1Char('0')) : QStringLiteral("NULL"))
                    .arg(QStringLiteral("{\"U [V]\": %1}").arg(i))
                    .arg(i % 10);
    }
    c.ExecuteDirect(QStringLiteral("INSERT INTO wert VALUES ") + rows.join(QLatin1Char(',')));
    const auto readAll = [&c](const QString& sql, bool reference) {
        TZReadOnlyQuery q;
        q.Connection = &c;
        q.SQL.SetText(sql);
        q.ParamByName(QStringLiteral("Von"))->SetAsInteger(2);
        if (reference) {
            q.OnFilterRecord = [](TDataSet*) { return true; };
            q.SetFiltered(true);
        }
        q.Open();
        return DatasetValues(q);
    };
    const QString columns = QStringLiteral("Klein, KleinU, Gross, GrossU, Menge, Preis, Name, Notiz, Datum, Genau, Tag, Zeit, Bild, Tec, Fest");
    // With its ID; without, where many rows are alike, in an order with ties.
    for (const QString& sql : {QStringLiteral("SELECT ID, %1 FROM wert WHERE ID >= :Von ORDER BY ID DESC").arg(columns),
                               QStringLiteral("SELECT %1 FROM wert WHERE ID >= :Von ORDER BY Fest, Klein").arg(columns)}) {
        SCOPED_TRACE(sql.toStdString());
        for (int open = 0; open < 2; ++open) {
            const QVector<QVector<QVariant>> fast = readAll(sql, false);
            const QVector<QVector<QVariant>> reference = readAll(sql, true);
            ASSERT_EQ(fast.size(), 1199);
            ASSERT_EQ(reference.size(), 1199);
            // Rows alike may change places among themselves: each row's text, in order, then as a set.
            QStringList fastRows, referenceRows;
            for (int r = 0; r < fast.size(); ++r) {
                ASSERT_EQ(fast[r].size(), reference[r].size());
                QStringList a, b;
                for (int i = 0; i < fast[r].size(); ++i) {
                    a << QString::fromLatin1(fast[r][i].typeName()) + QLatin1Char(':') +
                             (fast[r][i].isNull() ? QStringLiteral("null") : fast[r][i].toString());
                    b << QString::fromLatin1(reference[r][i].typeName()) + QLatin1Char(':') +
                             (reference[r][i].isNull() ? QStringLiteral("null") : reference[r][i].toString());
                }
                fastRows << a.join(QLatin1Char('|'));
                referenceRows << b.join(QLatin1Char('|'));
            }
            if (sql.contains(QLatin1String("SELECT ID"))) {
                for (int r = 0; r < fast.size(); ++r)
                    for (int i = 0; i < fast[r].size(); ++i)
                        ASSERT_TRUE(fast[r][i] == reference[r][i])
                            << "row " << r << " column " << i << ": " << fastRows[r].toStdString() << " / "
                            << referenceRows[r].toStdString();
            }
            fastRows.sort();
            referenceRows.sort();
            ASSERT_EQ(fastRows, referenceRows);
        }
    }
}

}  // namespace
