// The cost sub-page of the project page and of the device page, one
// implementation, driven through its real controls in the real main window;
// every test runs on both twins.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopKosten.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Kosten.h"
#include "projects/uKosten.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class KostenPage : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    TWorkshopKosten x = AddWorkshopKosten(w.DB(), *GetParam());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    TProjKostPage* k = nullptr;

    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        k = page->Kosten;
        ASSERT_NE(k, nullptr);
    }
    // The program-wide switch outlives the window.
    void TearDown() override { AppContext().ReadOnlyMode = false; }
    void ShowOwner()
    {
        for (QTreeWidgetItemIterator it(page->tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == x.owner) page->tree->setCurrentItem(*it);
        QApplication::processEvents();
        ASSERT_EQ(page->List->ID(), x.owner);
    }
    void ShowCosts(qint64 cost)
    {
        ShowOwner();
        page->pgSub->setCurrentWidget(k->kostTab);
        QApplication::processEvents();
        ASSERT_TRUE(k->List->q->Active());
        ASSERT_TRUE(k->List->q->Locate(QStringLiteral("ID"), cost));
    }
    TDBEdit* EditNamed(QWidget* in, const char* name) { return in->findChild<TDBEdit*>(QLatin1String(name)); }
    void Type(QWidget* in, const char* name, const QString& text)
    {
        TDBEdit* e = EditNamed(in, name);
        ASSERT_NE(e, nullptr) << name;
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);  // Enter writes the text into the field
    }
    void Click(QToolButton* b)
    {
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void Trigger(QMenu* menu, QAction* a)
    {
        emit menu->aboutToShow();
        a->trigger();
    }
    QVariant Value(const QString& sql, const QVariantList& v = {}) { return w.Value(sql, v); }
};

TEST_P(KostenPage, ATypedPositionSetsItsSumAndTheCostTotal)
{
    ShowCosts(x.k1);
    EXPECT_EQ(k->List->q->RecordCount(), 2);
    k->pgKost->setCurrentWidget(k->posTab);
    ASSERT_EQ(k->List->qPos->RecordCount(), 2);
    Click(k->spPosNew);
    Type(k->posTab, k->N.posBez, QStringLiteral("Montage"));
    Type(k->posTab, k->N.posMenge, QStringLiteral("3"));
    Type(k->posTab, k->N.posVPreis, QStringLiteral("4"));
    Type(k->posTab, k->N.posRabatt, QStringLiteral("10"));
    Click(k->spPosSave);
    EXPECT_FALSE(k->List->qPos->IsEditing());
    const auto row = w.Rows(QStringLiteral("SELECT Nr, VPSum FROM kostenpos WHERE Kosten_ID=? AND Bezeichnung='Montage'"), {x.k1});
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0][0].toInt(), 3);
    EXPECT_DOUBLE_EQ(row[0][1].toDouble(), 10.8);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT GPreis FROM kosten WHERE ID=?"), {x.k1}).toDouble(), (150 + 10.8) * 0.9);
    EXPECT_EQ(EditNamed(k->uebTab, k->N.gpreis)->text().isEmpty(), false);
}

TEST_P(KostenPage, ADiscountTypedOnTheCostRecomputesItsTotal)
{
    ShowCosts(x.k1);
    Type(k->uebTab, GetParam()->Typ == 1 ? "dbedPGKostRabatt" : "dbedKostRabatt", QStringLiteral("20"));
    ASSERT_TRUE(k->List->q->IsEditing());
    EXPECT_DOUBLE_EQ(k->List->q->FieldByName(QStringLiteral("GPreis"))->AsFloat(), 120.0);
    Click(k->spSave);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT GPreis FROM kosten WHERE ID=?"), {x.k1}).toDouble(), 120.0);
}

TEST_P(KostenPage, StatusButtonsAndTheStatusFilter)
{
    ShowCosts(x.k2);
    Click(k->spStatus[3]);
    EXPECT_TRUE(k->List->q->IsEditing());
    EXPECT_EQ(k->List->q->FieldByName(QStringLiteral("Status"))->DisplayText(), QStringLiteral("geliefert"));
    Click(k->spSave);
    // The filter starts on the current status.
    Click(k->spFilter);
    EXPECT_TRUE(k->List->q->Filtered());
    EXPECT_EQ(k->List->q->RecordCount(), 1);
    int checked = 0;
    for (QAction* a : k->filterItems) checked += a->isChecked();
    EXPECT_EQ(checked, 1);
    Click(k->spFilter);
    EXPECT_FALSE(k->List->q->Filtered());
    EXPECT_EQ(k->List->q->RecordCount(), 2);
}

TEST_P(KostenPage, OrderNumbersAndMaintenanceOnThePage)
{
    w.DB().ExecuteDirect(QStringLiteral("UPDATE projekt SET Wartung=? WHERE ID=?"), {QDate(2020, 1, 1), x.owner});
    ShowCosts(x.k1);
    Trigger(k->spKVCode->menu(), k->mnKVAuftrag);
    EXPECT_EQ(k->List->q->FieldByName(QStringLiteral("Auftrag"))->AsString(), QStringLiteral("KV000042"));
    Click(k->spAbort);  // the counter stays moved
    EXPECT_EQ(Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=15")).toInt(), 42);
    // The owner's number and the next maintenance, not saved until the user saves.
    Trigger(k->spOwnerAuftrag->menu(), k->mnProjAuftrag);
    TDataSet* o = page->List->q.get();
    EXPECT_TRUE(o->FieldByName(QStringLiteral("Auftrag"))->AsString().startsWith(GetParam()->Typ == 1 ? QLatin1Char('G') : QLatin1Char('P')));
    Trigger(k->popIntv, k->mnPIntvWart);
    EXPECT_EQ(o->FieldByName(QStringLiteral("Wartung"))->AsDateTime().date(), QDate::currentDate().addMonths(3));
    o->Post();
    EXPECT_EQ(Value(QStringLiteral("SELECT Wartung FROM projekt WHERE ID=?"), {x.owner}).toDate(), QDate::currentDate().addMonths(3));
}

TEST_P(KostenPage, ReadOnlyModeRefusesEveryWrite)
{
    m->stBarDblClick(0);
    ASSERT_TRUE(m->ReadOnlyMode);
    ShowCosts(x.k1);
    EXPECT_FALSE(k->spNew->isEnabled());
    EXPECT_FALSE(k->spDelete->isEnabled());
    k->pgKost->setCurrentWidget(k->posTab);
    EXPECT_FALSE(k->spPosNew->isEnabled());
    EXPECT_FALSE(k->spPosDelete->isEnabled());
    const auto before = w.Rows(QStringLiteral("SELECT ID, Nr, Status, Menge FROM kostenpos ORDER BY ID"));
    for (QAction* a : {k->mnPKPNr, k->mnPKPProjPos, k->mnPKPVPreis}) Trigger(k->popPosExp, a);
    Trigger(k->spKVCode->menu(), k->mnKVAuftrag);
    QTest::mouseClick(k->spPosStatus[2], Qt::LeftButton);
    EXPECT_FALSE(k->List->qPos->IsEditing());
    EXPECT_EQ(w.Rows(QStringLiteral("SELECT ID, Nr, Status, Menge FROM kostenpos ORDER BY ID")), before);
    EXPECT_EQ(Value(QStringLiteral("SELECT ValInt FROM param WHERE ParNr=15")).toInt(), 41);
    EXPECT_TRUE(Value(QStringLiteral("SELECT Auftrag FROM kosten WHERE ID=?"), {x.k1}).isNull());
    m->stBarDblClick(0);
    EXPECT_FALSE(m->ReadOnlyMode);
}

TEST_P(KostenPage, CopyWithAllPositionsMakesAFreeNamedOfferWithItsPositions)
{
    ShowCosts(x.k2);
    const QString name = Value("SELECT Bezeichnung FROM kosten WHERE ID=?", {x.k2}).toString();
    const int positions = Value("SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=?", {x.k2}).toInt();
    ASSERT_GT(positions, 0);
    Trigger(k->popPKCopy, k->mnCpPKostMit);
    const qint64 copy = k->List->q->FieldByName("ID")->AsLargeInt();
    ASSERT_NE(copy, x.k2);
    EXPECT_EQ(k->List->q->FieldByName("Bezeichnung")->AsString(), name + " (copy)");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=?", {copy}).toInt(), positions);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM kostenpos WHERE Kosten_ID=?", {x.k2}).toInt(), positions);
    m->stBarDblClick(0);
    ASSERT_TRUE(m->ReadOnlyMode);
    emit k->popPKCopy->aboutToShow();
    EXPECT_FALSE(k->mnCpPKostMit->isEnabled());
    m->stBarDblClick(0);
}

INSTANTIATE_TEST_SUITE_P(Twins, KostenPage, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return std::string(info.param->Typ == 1 ? "Devices" : "Projects"); });

}  // namespace
