// The stock side list of the positions page with its panels, the LED button
// (through a socat pty pair), the booking of a position from the listed row
// and the scan marks; the project page and the device page run the same tests.
#include "support/PtyPair.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopPosCmd.h"

#include "app/fMain.h"
#include "parts/fTecDataShowInline.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "parts/PartsPage.h"
#include "platform/widgets/DBGrid.h"
#include "print/scan/ScanPage.h"
#include "projects/ProjPage_Lager.h"
#include "projects/uProjList.h"
#include "projects/uProjMenge.h"
#include "stock/uLagerListe.h"
#include "stock/uLedKiste.h"
#include "stock/PartStockPage.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSet>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class PosLager : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    TWorkshopPosCmdIds k = AddWorkshopPosCmd(w.DB(), *GetParam(), x);
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    TProjPage::TPosLager* lager = nullptr;

    void SetUp() override
    {
        // A's own box is P1, preferred only while A is in the list.
        w.DB().ExecuteDirect(QStringLiteral("UPDATE projekt SET Kiste_ID=? WHERE ID=?"), {k.boxP1, x.a});
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        lager = page->Lager;
        ASSERT_NE(lager, nullptr);
        SelectTwinNode(page, x.a);
        page->pgSub->setCurrentWidget(GetParam()->Typ == 1 ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        QApplication::processEvents();
        ASSERT_TRUE(page->Pos->q->Active());
    }
    void TearDown() override
    {
        ProjKisteList().remove(x.a);
        LedSettings().COMPort.clear();
        LedSettings().Log = nullptr;
    }
    void At(qint64 pos) { ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), pos)) << pos; }
    QSet<qint64> Listed()
    {
        QSet<qint64> ids;
        TDataSet* q = lager->q.get();
        if (!q->Active()) return ids;
        for (q->First(); !q->Eof(); q->Next()) ids << q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        return ids;
    }
    qint64 Row() { return lager->CurrentRow(); }
};

TEST_P(PosLager, TheListFollowsThePositionsVariantAndItsRelatedFlag)
{
    const bool device = GetParam()->Typ == 1;
    EXPECT_EQ(lager->q->Name, device ? QStringLiteral("qLagerPGPos") : QStringLiteral("qLagerPPos"));
    EXPECT_EQ(m->Query(lager->q->Name), lager->q.get());  // the grid commands find it by name
    // Without related variants: the variant's rows, also one without a box; the blocked box stays hidden.
    At(x.s7);
    EXPECT_EQ(Listed(), (QSet<qint64>{k.k1, k.k2}));
    // With them: the group's rows too, and the blocked box still hidden.
    At(x.s6);
    EXPECT_EQ(Listed(), (QSet<qint64>{k.k1, k.k2, k.k4}));
    // No variant: the list is closed.
    At(x.s2);
    EXPECT_FALSE(lager->q->Active());
    // A booking elsewhere is re-read, on the same row.
    At(x.s7);
    ASSERT_TRUE(lager->q->Locate(QStringLiteral("ID"), k.k2));
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET Menge=3 WHERE ID=?"), {k.k2});
    RefreshQLager(x.varPT2);
    EXPECT_EQ(Row(), k.k2);
    EXPECT_DOUBLE_EQ(lager->q->FieldByName(QStringLiteral("Menge"))->AsFloat(), 3.0);
}

TEST_P(PosLager, ADoubleClickOnAStockRowShowsItOnThePartsStockPage)
{
    At(x.s7);
    ASSERT_TRUE(lager->q->Locate(QStringLiteral("ID"), k.k2));
    auto* grid = m->findChild<TDBGrid*>(GetParam()->Typ == 1 ? QStringLiteral("grdLagerPGPos") : QStringLiteral("grdLagerPPos"));
    ASSERT_EQ(grid, lager->grid);
    ASSERT_TRUE(grid->isVisible());
    const QRect row = grid->visualRect(grid->model()->index(lager->q->RecNo() - 1, 0));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row.center());
    QApplication::processEvents();
    EXPECT_EQ(m->pgMain->currentWidget(), m->Tab(QStringLiteral("tabBauteil")));
    EXPECT_EQ(m->Lager->qBKiste->FieldByName(QStringLiteral("ID"))->AsLargeInt(), k.k2);
    EXPECT_EQ(m->Parts->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), x.varPT2);
}

TEST_P(PosLager, ThePanelsShowExactlyWhileTheirItemsAreChecked)
{
    At(x.s7);
    QSplitterHandle* handle = lager->splKiste->handle(lager->splKiste->indexOf(lager->panKiste));
    EXPECT_EQ(handle->objectName(), GetParam()->Typ == 1 ? QStringLiteral("Splitter81") : QStringLiteral("Splitter79"));
    ASSERT_TRUE(lager->mnKisteBauteil->isChecked());
    EXPECT_TRUE(lager->panKiste->isVisible());
    lager->mnKisteBauteil->trigger();  // a click: the check goes, and panel and splitter with it
    QApplication::processEvents();
    EXPECT_FALSE(lager->mnKisteBauteil->isChecked());
    EXPECT_FALSE(lager->panKiste->isVisible());
    EXPECT_FALSE(handle->isVisible());
    EXPECT_EQ(lager->SelectedRow(), 0);  // a hidden list chooses nothing
    lager->mnKisteBauteil->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(lager->panKiste->isVisible());
    EXPECT_TRUE(handle->isVisible());
    EXPECT_GT(lager->panKiste->height(), 40);
    EXPECT_EQ(handle->geometry().bottom() + 1, lager->panKiste->geometry().top());  // directly above the panel
    EXPECT_EQ(lager->SelectedRow(), Row());

    // "Technische Daten" starts hidden; the layout restore sets the check without a click.
    QSplitterHandle* tecHandle = lager->splTecData->handle(1);
    EXPECT_EQ(tecHandle->objectName(), GetParam()->Typ == 1 ? QStringLiteral("spGPTecData") : QStringLiteral("spPPTecData"));
    EXPECT_FALSE(lager->panTecData->isVisible());
    EXPECT_FALSE(tecHandle->isVisible());
    lager->mnTecData->setChecked(true);
    QApplication::processEvents();
    EXPECT_TRUE(lager->panTecData->isVisible());
    EXPECT_TRUE(tecHandle->isVisible());
    EXPECT_LT(tecHandle->geometry().right(), lager->panTecData->geometry().left());  // on the panel's left side
    EXPECT_EQ(lager->TecData->LastVariantID, x.varPT2);
    At(x.s1);
    EXPECT_EQ(lager->TecData->LastVariantID, x.varPT1);
    lager->mnTecData->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(lager->panTecData->isVisible());
    EXPECT_FALSE(tecHandle->isVisible());
}

TEST_P(PosLager, TheLedButtonLightsTheListedOrTheChosenPlace)
{
    TPtyPair pty;
    TPtyEnd device(pty.Device());
    LedSettings().COMPort = pty.Program();
    At(x.s6);
    At(x.s7);  // the button follows the port setting at the next row change
    ASSERT_TRUE(lager->spLED->isVisible());
    ASSERT_TRUE(lager->spLED->isEnabled());
    ASSERT_TRUE(lager->q->Locate(QStringLiteral("ID"), k.k1));
    lager->spLED->click();
    const QByteArray p1 = "K;" + QByteArray::number(k.boxP1) + ";B7;2;0;0\r";
    EXPECT_EQ(device.Read(p1.size()), p1);
    // Panel hidden: the position has three places, so the chooser decides.
    lager->mnKisteBauteil->trigger();
    QList<qint64> asked;
    lager->ChooseStockRow = [&](qint64 part, qint64 variant, bool related) {
        asked << part << variant << related;
        return k.k3;
    };
    lager->spLED->click();
    EXPECT_EQ(asked, (QList<qint64>{x.partPT, x.varPT2, 0}));
    const QByteArray p9 = "K;" + QByteArray::number(k.boxP9) + ";;\r";
    EXPECT_EQ(device.Read(p9.size()), p9);
    // A chosen place that is no candidate sends nothing.
    lager->ChooseStockRow = [&](qint64, qint64, bool) { return k.k4; };
    lager->spLED->click();
    EXPECT_EQ(device.Read(1, 300), QByteArray());
    // Work time is never lit.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE projektpos SET Art=1 WHERE ID=?"), {x.s7});
    page->Pos->Reopen();
    At(x.s7);
    EXPECT_FALSE(lager->spLED->isEnabled());
    lager->LEDClick();
    EXPECT_EQ(device.Read(1, 300), QByteArray());
}

TEST_P(PosLager, WithoutAPortTheButtonIsHiddenAndSendsNothing)
{
    QStringList log;
    LedSettings().Log = [&](const QString& t, int, unsigned) { log << t; };
    At(x.s7);
    EXPECT_FALSE(lager->spLED->isVisibleTo(page->posTab));
    lager->LEDClick();
    EXPECT_TRUE(log.isEmpty());
}

TEST_P(PosLager, TheBookingTakesTheListedRowAndTheOwnBoxIsFoundAgain)
{
    At(x.s7);
    ASSERT_TRUE(lager->q->Locate(QStringLiteral("ID"), k.k2));
    // "Projektkiste bevorzugen" moves the list to the row in A's own box.
    emit page->popPosStatus->aboutToShow();
    ASSERT_TRUE(page->mnPPProjKiste->isEnabled());
    page->mnPPProjKiste->trigger();
    ASSERT_TRUE(ProjKisteList().contains(x.a));
    EXPECT_EQ(Row(), k.k1);
    page->mnPPProjKiste->trigger();
    ASSERT_FALSE(ProjKisteList().contains(x.a));
    // Booking 9 of S7 with the row k1 listed: no question, taken from k1.
    ASSERT_TRUE(lager->q->Locate(QStringLiteral("ID"), k.k1));
    {
        TTestResponder r;
        emit page->popPosStatus->aboutToShow();
        ASSERT_TRUE(page->mnPPBuchen->isEnabled());
        page->mnPPBuchen->trigger();
    }
    EXPECT_DOUBLE_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {k.k1}).toDouble(), 11.0);
    EXPECT_DOUBLE_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {k.k2}).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(w.Value("SELECT SUM(PMMenge) FROM bauteilbewegung WHERE BauteilKiste_ID=?", {k.k1}).toDouble(), -9.0);
}

TEST_P(PosLager, AScanMarksTheStockRowOfItsVariant)
{
    const int mode = GetParam()->Typ == 1 ? 3 : 2;
    TScanPage* scan = ScanPageOf(m);
    ASSERT_NE(scan, nullptr);
    scan->Calc2DScanBauteilGoto(mode, x.partPT, x.varPT2, 0, 0, 0, 0);
    ASSERT_EQ(page->Pos->q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), x.varPT2);
    ASSERT_TRUE(lager->q->Active());
    EXPECT_EQ(scan->ScanVarianteID, x.varPT2);
    EXPECT_EQ(scan->ScanKisteID, 0);
    EXPECT_EQ(lager->q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), x.varPT2);
    // With A's own box preferred the mark names the box, on the row in it.
    ProjKisteList().insert(x.a);
    ASSERT_TRUE(lager->q->Locate(QStringLiteral("ID"), k.k2));
    scan->Calc2DScanBauteilGoto(mode, x.partPT, x.varPT2, 0, 0, 0, 0);
    EXPECT_EQ(scan->ScanKisteID, k.boxP1);
    EXPECT_EQ(Row(), k.k1);
}

INSTANTIATE_TEST_SUITE_P(Twins, PosLager, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return std::string(info.param->Typ == 1 ? "Devices" : "Projects"); });

}  // namespace
