// The project page and the device page, one implementation, driven through
// the real controls of the real main window; every test runs on both.
#include "support/GridMouse.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "common/Navigate.h"
#include "db/AppContext.h"
#include "devices/DevicesPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/core/ProgramLocale.h"
#include "platform/widgets/DBControls.h"
#include "projects/ProjPage.h"
#include "projects/ProjectsPage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class ProjPage : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;

    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        ASSERT_TRUE(page->List->q->Active());
    }
    QTreeWidgetItem* Node(qint64 id)
    {
        for (QTreeWidgetItemIterator it(page->tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == id) return *it;
        return nullptr;
    }
    void Select(qint64 id)
    {
        QTreeWidgetItem* n = Node(id);
        ASSERT_NE(n, nullptr);
        page->tree->setCurrentItem(n);
    }
    void ShowPositions()
    {
        page->pgSub->setCurrentWidget(GetParam()->Typ == 1 ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        QApplication::processEvents();
    }
    QString Sum(double v) const { return GroupThousands(ProgramLocale().toString(v, 'f', 2)); }
};

TEST_P(ProjPage, ABurstOfSelectionsOpensTheListOnce)
{
    const int before = page->List->OpenCount;
    Select(x.a);
    Select(x.b);
    Select(x.c);
    QApplication::processEvents();
    EXPECT_EQ(page->List->OpenCount, before + 1);
    // The newest node's subtree, positioned on its project.
    EXPECT_EQ(page->List->ID(), x.c);
    EXPECT_EQ(page->List->q->RecordCount(), 1);
}

TEST_P(ProjPage, ThePositionsRemarkIsTypedAndSaved)
{
    Select(x.a);
    QApplication::processEvents();
    ShowPositions();
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.s1));
    if (!page->panPosDet->isVisible()) QTest::mouseClick(page->spPosDet, Qt::LeftButton);
    auto* memo = m->findChild<TDBMemo*>(GetParam()->Typ == 1 ? QStringLiteral("DBMemoProjektGPos") : QStringLiteral("DBMemoProjektPos"));
    ASSERT_NE(memo, nullptr);
    ASSERT_TRUE(memo->isVisible());
    ASSERT_FALSE(memo->isReadOnly());
    memo->setFocus();
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("Von Hand gesetzt"));
    ASSERT_TRUE(page->Pos->q->IsEditing());
    ASSERT_TRUE(page->spPosSave->isEnabled());
    QTest::mouseClick(page->spPosSave, Qt::LeftButton);
    EXPECT_FALSE(page->Pos->q->IsEditing());
    EXPECT_EQ(w.Value("SELECT Bemerkung FROM projektpos WHERE ID=?", {x.s1}).toString(), QStringLiteral("Von Hand gesetzt"));
}

TEST_P(ProjPage, PositionsSumsFollowTheFilterButtons)
{
    Select(x.a);
    QApplication::processEvents();
    ASSERT_EQ(page->List->ID(), x.a);
    ShowPositions();
    ASSERT_TRUE(page->Pos->q->Active());
    EXPECT_EQ(page->Pos->q->RecordCount(), 7);
    EXPECT_EQ(page->lbSumme->text(), Sum(19));  // statuses 5, 6 and 7 do not count
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.s1));
    page->spFilterStatus->click();  // only the current position's status
    EXPECT_EQ(page->Pos->q->RecordCount(), 1);
    EXPECT_EQ(page->lbSumme->text(), Sum(2));
    EXPECT_EQ(page->lbSummeM->text(), QStringLiteral("2"));
    page->spFilterStatus->click();
    EXPECT_EQ(page->Pos->q->RecordCount(), 7);
    // The related-variant filter from the current position's variant.
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.s1));
    page->spFilterGeh->click();
    EXPECT_EQ(page->Pos->q->RecordCount(), 2);
    EXPECT_EQ(page->lbSumme->text(), Sum(9));
}

TEST_P(ProjPage, StatusButtonsEditOnlyWhenTheStatusChanges)
{
    Select(x.b);
    QApplication::processEvents();
    ShowPositions();
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.r4));
    page->spPosStatus[1]->click();  // already "offen"
    EXPECT_FALSE(page->Pos->q->IsEditing());
    page->spPosStatus[3]->click();
    ASSERT_TRUE(page->Pos->q->IsEditing());
    page->spPosSave->click();
    // A status change keeps no version copy.
    EXPECT_EQ(w.Value("SELECT Status FROM projektpos WHERE ID=?", {x.r4}).toInt(), 3);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM projektpos WHERE ID_ID_Version=?", {x.r4}).toInt(), 0);
}

// The project's own box and its stock box are chosen in the list from the
// box list; a pick with the mouse is saved, the empty entry clears it.
TEST_P(ProjPage, TheBoxColumnsAreChosenFromTheBoxList)
{
    const qint64 box = w.Value(QStringLiteral("SELECT ID FROM kiste WHERE Bezeichnung = 'Kiste A2'")).toLongLong();
    ASSERT_GT(box, 0);
    Select(x.b);
    QApplication::processEvents();
    TDataSet* q = page->List->q.get();
    for (const char* field : {"Kiste_ID", "BKiste_ID"}) {
        SCOPED_TRACE(field);
        q->FieldByName(QLatin1String(field))->SetVisible(true);  // as the column menu shows it
        q->NotifyLayoutChange();
        ASSERT_TRUE(q->Locate(QStringLiteral("ID"), x.b));
        const int row = q->RecNo() - 1;
        auto* e = qobject_cast<QComboBox*>(DoubleClickCell(page->grid, row, field));
        ASSERT_TRUE(e);
        const int a2 = e->findText(QStringLiteral("Kiste A2"));
        ASSERT_GT(a2, 0);
        ASSERT_TRUE(PickWithMouse(e, a2));
        ASSERT_TRUE(q->IsEditing());
        page->spSave->click();
        const QString sql = QStringLiteral("SELECT %1 FROM projekt WHERE ID = ?").arg(QLatin1String(field));
        EXPECT_EQ(w.Value(sql, {x.b}).toLongLong(), box);
        e = qobject_cast<QComboBox*>(DoubleClickCell(page->grid, row, field));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->currentIndex(), a2);
        ASSERT_TRUE(PickWithMouse(e, 0));
        page->spSave->click();
        EXPECT_TRUE(w.Value(sql, {x.b}).isNull());
    }
}

TEST_P(ProjPage, DropsMoveRowsButNeverAFrozenOne)
{
    EXPECT_FALSE(page->DragOver(x.a, Node(x.c)));  // onto a descendant
    EXPECT_TRUE(page->DragDrop(x.c, page->tree->topLevelItem(0)));
    EXPECT_TRUE(w.Value("SELECT ID_ID FROM projekt WHERE ID=?", {x.c}).isNull());
    ASSERT_NE(Node(x.c), nullptr);
    EXPECT_EQ(Node(x.c)->parent(), nullptr);
    QSqlQuery(w.DB().Handle()).exec(QStringLiteral("UPDATE projekt SET ProjektVersion_ID=%1 WHERE ID=%2").arg(x.v1).arg(x.b));
    page->List->DoOpen(0);
    EXPECT_FALSE(page->DragDrop(x.b, page->tree->topLevelItem(0)));
    EXPECT_EQ(w.Value("SELECT ID_ID FROM projekt WHERE ID=?", {x.b}).toLongLong(), x.a);
}

TEST_P(ProjPage, AVersionWithoutARowOfItsOwnStillShowsTheProject)
{
    Select(x.b);
    QApplication::processEvents();
    ShowPositions();
    page->ShowVersion(int(x.v1));
    EXPECT_EQ(page->List->ID(), x.b);
    QSet<qint64> ids;
    for (page->Pos->q->First(); !page->Pos->q->Eof(); page->Pos->q->Next())
        ids.insert(page->Pos->q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    EXPECT_EQ(ids, (QSet<qint64>{x.c2, x.c3}));
    page->ShowVersion(0);
    EXPECT_EQ(page->Pos->q->RecordCount(), 3);
}

TEST_P(ProjPage, ThePartDropDownGivesThePositionItsOnlyVariant)
{
    Select(x.b);
    QApplication::processEvents();
    ShowPositions();
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.r1));
    const int item = page->cboPart->findData(w.Ids().part10k);
    ASSERT_GT(item, 0);
    page->cboPart->setCurrentIndex(item);
    emit page->cboPart->activated(item);
    EXPECT_EQ(page->Pos->q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), w.Ids().var10k);
    EXPECT_TRUE(page->cboCase->isEnabled());
    EXPECT_EQ(page->cboCase->currentData().toLongLong(), w.Ids().var10k);
    page->spPosSave->click();
    EXPECT_EQ(w.Value("SELECT BauteilVariante_ID FROM projektpos WHERE ID=?", {x.r1}).toLongLong(), w.Ids().var10k);
}

TEST_P(ProjPage, AJumpFollowsAVersionRowToItsProject)
{
    // The parts page's project list and the console name a project key; a device's key reaches the device page.
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
    ASSERT_TRUE(Navigator().Go(TNavTarget::Project, x.cCopy));
    EXPECT_EQ(m->pgMain->currentWidget(), m->Tab(QStringLiteral("tabProjekt")));
    EXPECT_EQ(m->pgProjMain->currentWidget(), page->ownerTab);
    EXPECT_EQ(page->List->ID(), x.c);
}

INSTANTIATE_TEST_SUITE_P(Twins, ProjPage, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return std::string(info.param->Typ == 1 ? "Devices" : "Projects"); });

}  // namespace
