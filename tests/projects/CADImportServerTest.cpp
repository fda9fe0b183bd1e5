// The CAD import on MariaDB and PostgreSQL, where new positions are written
// in blocks: the positions list on the server workshop imports a file of more
// rows than a block holds, with a designator met twice and an existing
// position changed, and a failure in a later block leaves the project as it was.
#include "support/TestServers.h"
#include "support/Workshop.h"
#include "support/WorkshopCad.h"
#include "support/WorkshopProjects.h"

#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"
#include "projects/uCADImport.h"
#include "projects/uProjList.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

struct CadServerKind {
    const char* name;
    ServerParams (*params)();
};
void PrintTo(const CadServerKind& k, std::ostream* os) { *os << k.name; }

class CadImportServer : public ::testing::TestWithParam<CadServerKind> {
protected:
    TServerWorkshop s{GetParam().params(), QStringLiteral("cadsrv")};
    TWorkshopCad x = AddWorkshopCad(s.DB(), ProjectTwin());
    TProjList list{ProjectTwin(), &s.DB()};
    TPosList pos{ProjectTwin(), &list};

    void SetUp() override
    {
        list.DoOpen(0);
        ASSERT_TRUE(list.q->Locate(QStringLiteral("ID"), x.board));
        pos.DoOpen();
        ASSERT_TRUE(pos.q->Active());
    }
    // N1..Nn, then C06 with a new value and N7 again with its last value.
    static QString CadServerFile(int n)
    {
        QString t = QStringLiteral("Name;Wert;Gehause\n");
        for (int i = 1; i <= n; ++i) t += QStringLiteral("N%1;%2k;0603\n").arg(i).arg(i % 97);
        return t + QStringLiteral("C06;neu;0805\nN7;zuletzt;0402\n");
    }
    QList<QVariantList> Board()
    {
        return s.Rows(QStringLiteral("SELECT ID, Symbol, Wert, Gehause, Status, Verwandt FROM projektpos WHERE Projekt_ID=? ORDER BY ID"),
                      {x.board});
    }
};

TEST_P(CadImportServer, NewPositionsGoInBlocksAndTheListShowsTheirKeysAndDefaults)
{
    constexpr int kNew = 1234;  // more than two blocks
    const quint64 sentBefore = SqlMonitor::Sent();
    const TCadImportResult r = CadImport(&pos, CadReadText(CadServerFile(kNew)));
    const quint64 sent = SqlMonitor::Sent() - sentBefore;
    EXPECT_EQ(r.Rows, kNew + 2);
    EXPECT_EQ(r.Added, kNew);
    EXPECT_EQ(r.Changed, 2);  // C06, and N7 the second time
    EXPECT_EQ(r.Missing, 0);  // R9 was marked before
    EXPECT_EQ(r.Twice, QStringList{QStringLiteral("N7")});
    // Far fewer statements than rows: the new ones went in a few blocks.
    EXPECT_LT(sent, quint64(kNew / 20)) << sent << " statements";

    const QList<QVariantList> rows = Board();
    ASSERT_EQ(rows.size(), kNew + 2);
    QHash<QString, QVariantList> stored;
    for (const QVariantList& row : rows) stored.insert(row[1].toString(), row);
    ASSERT_EQ(stored.size(), rows.size()) << "one position per designator";
    EXPECT_EQ(stored[QStringLiteral("N7")][2].toString(), QStringLiteral("zuletzt"));
    EXPECT_EQ(stored[QStringLiteral("N1234")][2].toString(), QStringLiteral("70k"));
    EXPECT_EQ(stored[QStringLiteral("C06")][2].toString(), QStringLiteral("neu"));
    EXPECT_EQ(stored[QStringLiteral("R9")][4].toInt(), 6);

    // The list's rows carry the server's key and the column default of every new row.
    TZQuery* q = pos.q.get();
    ASSERT_EQ(q->RecordCount(), kNew + 2);
    int checked = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString symbol = q->FieldByName(QStringLiteral("Symbol"))->AsString();
        SCOPED_TRACE(symbol.toStdString());
        ASSERT_TRUE(stored.contains(symbol));
        EXPECT_EQ(q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), stored[symbol][0].toLongLong());
        EXPECT_EQ(q->FieldByName(QStringLiteral("Wert"))->AsString(), stored[symbol][2].toString());
        EXPECT_EQ(q->FieldByName(QStringLiteral("Verwandt"))->AsInteger(), 1);
        ++checked;
    }
    EXPECT_EQ(checked, kNew + 2);

    // The same file again changes nothing.
    pos.DoOpen();
    const TCadImportResult again = CadImport(&pos, CadReadText(CadServerFile(kNew)));
    EXPECT_EQ(again.Added, 0);
    EXPECT_EQ(Board(), rows);
}

TEST_P(CadImportServer, AFailureInALaterBlockLeavesThePositionsAsTheyWere)
{
    // The server refuses one row of the second block.
    QSqlQuery add(s.DB().Handle());
    ASSERT_TRUE(add.exec(QStringLiteral("ALTER TABLE projektpos ADD CONSTRAINT cad_fail CHECK (Symbol <> 'N777')")))
        << add.lastError().text().toStdString();
    const QList<QVariantList> before = Board();
    EXPECT_ANY_THROW(CadImport(&pos, CadReadText(CadServerFile(900))));
    EXPECT_EQ(Board(), before);
    EXPECT_FALSE(s.DB().InTransaction());

    // Nothing held from the failed run is written by the next statement or import.
    QSqlQuery(s.DB().Handle()).exec(QStringLiteral("ALTER TABLE projektpos DROP CONSTRAINT cad_fail"));
    pos.DoOpen();
    EXPECT_EQ(Board(), before);
    const TCadImportResult r = CadImport(&pos, CadReadText(CadServerFile(900)));
    EXPECT_EQ(r.Added, 900);
    EXPECT_EQ(Board().size(), before.size() + 900);
}

INSTANTIATE_TEST_SUITE_P(Servers, CadImportServer,
                         ::testing::Values(CadServerKind{"MariaDB", &MariaDBParams}, CadServerKind{"PostgreSQL", &PostgresParams}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
