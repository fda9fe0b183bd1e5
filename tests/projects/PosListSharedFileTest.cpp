// A project or device with thousands of positions shown on its page of the
// real main window, while another workstation writes to the same SQLite file.
#include "support/Workshop.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/uProjList.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// What holds a read of the file open in this process: a statement of any
// connection stepped but neither at its end nor reset, or a transaction left open.
QStringList OpenReads()
{
    QStringList out;
    for (const QString& name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase c = QSqlDatabase::database(name, false);
        if (!c.isOpen() || !c.driver()) continue;
        const QVariant h = c.driver()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) continue;
        sqlite3* db = *static_cast<sqlite3* const*>(h.constData());
        if (!sqlite3_get_autocommit(db)) out << name + QStringLiteral(": transaction open");
        for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
            if (sqlite3_stmt_busy(s)) out << name + QStringLiteral(": ") + QString::fromUtf8(sqlite3_sql(s)).simplified();
    }
    return out;
}

class PosListSharedFile : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;

    void SetUp() override
    {
        QSqlQuery ins(w.DB().Handle());
        ASSERT_TRUE(ins.exec(QStringLiteral("BEGIN")));
        ins.prepare(QStringLiteral("INSERT INTO projektpos (Projekt_ID, Symbol, Wert, Menge, Status) VALUES (?, ?, ?, 1, 0)"));
        for (int i = 1; i <= 4000; ++i) {
            ins.addBindValue(x.a);
            ins.addBindValue(QStringLiteral("R%1").arg(i));
            ins.addBindValue(QStringLiteral("%1k").arg(i % 97));
            ASSERT_TRUE(ins.exec()) << ins.lastError().text().toStdString();
        }
        ASSERT_TRUE(QSqlQuery(w.DB().Handle()).exec(QStringLiteral("COMMIT")));
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        SelectTwinNode(page, x.a);
        ASSERT_EQ(page->List->ID(), x.a);
        page->pgSub->setCurrentWidget(GetParam()->Typ == 1 ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        QApplication::processEvents();
        ASSERT_TRUE(page->Pos->q->Active());
    }

    // Another workstation's write to the same file, with a short wait for the lock.
    QString WriteFromAnotherWorkstation(const QString& sql)
    {
        QString error;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("otherWorkstation"));
            other.setDatabaseName(w.DB().Database);
            other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=300"));
            if (!other.open()) error = other.lastError().text();
            else {
                QSqlQuery u(other);
                if (!u.exec(sql)) error = u.lastError().text();
            }
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("otherWorkstation"));
        return error;
    }
};

TEST_P(PosListSharedFile, AnotherWorkstationWritesWhileTheLongListIsShown)
{
    TDBGrid* grid = page->posGrid;
    ASSERT_NE(grid, nullptr);
    // As a user looks at it: the first rows, the end of the list, a row in the middle.
    struct Step {
        std::string what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"list shown", [] {}},
        {"end of the list", [&] { grid->setFocus(); QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier); }},
        {"a row in the middle", [&] { page->Pos->q->Locate(QStringLiteral("Symbol"), QStringLiteral("R2000")); }},
        {"details shown", [&] { if (page->spPosDet) QTest::mouseClick(page->spPosDet, Qt::LeftButton); }},
    };
    std::vector<Step> all(std::begin(steps), std::end(steps));
    // Then every sub-page of the owner, the big list still the one shown.
    for (int i = 0; i < page->pgSub->count(); ++i)
        all.push_back({page->pgSub->widget(i)->objectName().toStdString(), [this, i] { page->pgSub->setCurrentIndex(i); }});
    int n = 0;
    for (const Step& s : all) {
        SCOPED_TRACE(s.what);
        s.act();
        QApplication::processEvents();
        EXPECT_EQ(OpenReads(), QStringList());
        const QString error = WriteFromAnotherWorkstation(
            QStringLiteral("UPDATE projekt SET Info='von nebenan %1' WHERE ID=%2").arg(++n).arg(x.b));
        EXPECT_EQ(error, QString());
        EXPECT_EQ(w.Value(QStringLiteral("SELECT Info FROM projekt WHERE ID=?"), {x.b}).toString(),
                  QStringLiteral("von nebenan %1").arg(n));
    }
    EXPECT_EQ(page->Pos->q->RecordCount(), 4007);
}

INSTANTIATE_TEST_SUITE_P(Twins, PosListSharedFile, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return info.param->Typ == 1 ? std::string("Devices") : std::string("Projects"); });

}  // namespace
