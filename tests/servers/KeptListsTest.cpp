// Lists whose rows carry technical data (a JSON column) on the servers: the
// variant list with its sums and the knowledge search. Reopened, they read
// the same rows in the same order each time, a long value after a short one
// and back; on MariaDB the statement is prepared once per connection.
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

struct KeptListServer {
    const char* name;
    ServerParams (*params)();
};

const KeptListServer kKeptListServers[] = {
    {"MariaDB", &MariaDBParams},
    {"PostgreSQL", &PostgresParams},
};

void PrintTo(const KeptListServer& c, std::ostream* os) { *os << c.name; }

using TKeptListBinds = QList<QPair<QString, QVariant>>;

class KeptListsTest : public ::testing::TestWithParam<KeptListServer> {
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
    // field's name and text, or "null".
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

INSTANTIATE_TEST_SUITE_P(Servers, KeptListsTest, ::testing::ValuesIn(kKeptListServers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
