// The quantity check dialog opened from the project and the device page of
// the real main window, driven through its controls: the result list, the
// orders it places for its own project, the moves into the owners' box, and
// read-only mode.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopProjects.h"
#include "support/WorkshopMenge.h"

#include "app/fMain.h"
#include "devices/DevicesPage.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Lager.h"
#include "projects/ProjectsPage.h"
#include "projects/fPPosTest.h"
#include "projects/uProjMenge.h"
#include "db/AppContext.h"
#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "platform/core/StringList.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Runs the quantity check dialog inside the real main window, once for the project twin and once
// for the device twin. SetUp shows the twin's page, Open selects an owner in the tree and the list
// and triggers the menu action, and the tests then work on the dialog through the global
// frmPPosTest. Results are checked twice: in the dialog's own fields and datasets, and in the
// tables through w.Value and w.Rows. One test stays on the page and runs its check and booking
// actions without the dialog.
class PPosTestDialog : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    // Members are initialised in declaration order, so w must stay above x: the extra rows go into
    // its database before SetUp calls w.Main().
    TWorkshopMenge x = AddWorkshopMenge(w.DB(), *GetParam());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;

    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        ASSERT_TRUE(page->List->q->Active());
    }
    // Runs before the members are destroyed, so the dialog goes before the workshop it reads from.
    // Deleting null does nothing, which covers a test that never opened the dialog. The layout
    // test deletes its dialogs itself, so this relies on frmPPosTest being null again after that.
    void TearDown() override { delete frmPPosTest; }
    // Uses EXPECT because gtest's ASSERT macros need a function returning void. The result can
    // therefore be null, and each caller asserts on it before going on.
    TfrmPPosTest* Open(qint64 owner)
    {
        for (QTreeWidgetItemIterator it(page->tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == owner) page->tree->setCurrentItem(*it);
        // Lets work queued by the new tree selection finish before the list is searched for the
        // same owner.
        QApplication::processEvents();
        EXPECT_TRUE(page->List->q->Locate(QStringLiteral("ID"), owner));
        page->mnProjMengeTest->trigger();
        QApplication::processEvents();
        EXPECT_NE(frmPPosTest, nullptr);
        return frmPPosTest;
    }
    // Moves the cursor of the dialog's dataset; Field reads whatever row is current, so a
    // successful Row call has to come first.
    static bool Row(TfrmPPosTest* d, qint64 variant) { return d->qPBauteil.Locate(QStringLiteral("VID"), variant); }
    static QVariant Field(TfrmPPosTest* d, const char* name) { return d->qPBauteil.FieldByName(QLatin1String(name))->Value(); }
};

TEST_P(PPosTestDialog, ListsTheOwnersDemandAndOrdersWhatIsMissing)
{
    TfrmPPosTest* d = Open(x.check);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Überprüfung Bestand"));
    EXPECT_EQ(d->pgMain->currentWidget(), d->tabBauteil);
    EXPECT_EQ(d->lbSum->text(), QStringLiteral("4"));
    ASSERT_TRUE(Row(d, x.varS2));
    EXPECT_EQ(Field(d, "PMenge").toDouble(), 4.0);
    // A negative rest is the shortage: 4 are needed and the rest is -2, so the order placed
    // further down must be for 2.
    EXPECT_EQ(Field(d, "LMengeRest").toDouble(), -2.0);
    EXPECT_EQ(Field(d, "MengeVerwandt").toDouble(), 1.0);
    ASSERT_TRUE(Row(d, x.varV));
    EXPECT_EQ(Field(d, "MengeBestellt").toDouble(), 7.0);
    // The node of the owner is checked, and shows its open quantity.
    ASSERT_EQ(d->CheckedNodes().size(), 1);
    EXPECT_TRUE(d->CheckedNodes().first()->text(0).endsWith(QStringLiteral("(2x)")));
    // "Alle fehlende": only S2 lacks anything; the order belongs to the dialog's project,
    // even when the main window shows another one by now.
    ASSERT_TRUE(d->btnBestellBauteilAll->isEnabled());
    page->List->q->Locate(QStringLiteral("ID"), x.prod);
    d->btnBestellBauteilAll->click();
    // The two orders that the fixture brings along are excluded by ID. Comparing the whole list,
    // and not just the S2 row, also catches an order for one of the four variants that lack
    // nothing.
    EXPECT_EQ(w.Rows("SELECT BauteilVariante_ID, Menge, Projekt_ID FROM bestellen WHERE ID NOT IN (?, ?) AND BauteilVariante_ID IN (?, ?, ?, ?, ?)",
                     {x.orderV, x.orderS1, x.varV, x.varW, x.varS1, x.varS2, x.varY}),
              (QList<QVariantList>{{x.varS2, 2.0, x.check}}));
    // Unchecking the owner empties the list.
    d->CheckedNodes().first()->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(d->qPBauteil.Active());
    EXPECT_EQ(d->lbSum->text(), QStringLiteral("0"));
}

TEST_P(PPosTestDialog, MovesStockIntoTheOwnersBox)
{
    TfrmPPosTest* d = Open(x.check);
    ASSERT_NE(d, nullptr);
    // The row must be chosen before the tab is changed, because the box lists are expected to show
    // the stock of variant V.
    ASSERT_TRUE(Row(d, x.varV));
    d->pgMain->setCurrentWidget(d->tabKiste);
    QApplication::processEvents();
    ASSERT_TRUE(d->qKiste.Active());
    ASSERT_TRUE(d->qLKiste2.Locate(QStringLiteral("ID"), x.stockVL1));
    EXPECT_EQ(d->edKMenge->text(), QStringLiteral("8"));
    ASSERT_TRUE(d->spKInBox->isEnabled());
    EXPECT_FALSE(d->spKOutBox->isEnabled());
    // Asks for more than the stock row holds, 12 against 10, to reach the partial move: the row
    // falls to 0, the box gets 10, and 12 - 10 = 2 stays in the field.
    d->edKMenge->setText(QStringLiteral("12"));
    d->spKInBox->click();
    // 10 were there: they moved, 2 are still to be taken from elsewhere.
    EXPECT_EQ(d->edKMenge->text(), QStringLiteral("2"));
    EXPECT_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockVL1}).toDouble(), 0.0);
    EXPECT_EQ(w.Value("SELECT SUM(Menge) FROM bauteilkiste WHERE Kiste_ID = ? AND BauteilVariante_ID = ?", {x.boxProjekt, x.varV}).toDouble(), 10.0);
    // Counts all movements of the project, so a movement added to the fixture for x.check would
    // change this number.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilbewegung WHERE Projekt_ID = ?", {x.check}).toInt(), 2);
    EXPECT_EQ(d->qLKiste.RecordCount(), 1);
}

TEST_P(PPosTestDialog, ReadOnlyModeDisablesOrdersAndBookings)
{
    // The mode is switched on before the dialog opens, so the dialog is built in read-only mode.
    m->stBarDblClick(0);
    ASSERT_TRUE(m->ReadOnlyMode);
    TfrmPPosTest* d = Open(x.check);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->qPBauteil.Active());
    for (QPushButton* b : {d->btnBestellBauteil, d->btnBestellBauteilAll, d->btnBestellBauteilAllPos}) EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(d->spBestAuftragFct->isEnabled());
    // Qt ignores click() on a disabled button, so this must place no order; the count for S2, the
    // variant that the same button orders in normal mode, shows it below.
    d->btnBestellBauteilAll->click();
    ASSERT_TRUE(Row(d, x.varV));
    d->pgMain->setCurrentWidget(d->tabKiste);
    QApplication::processEvents();
    d->qLKiste2.Locate(QStringLiteral("ID"), x.stockVL1);
    EXPECT_FALSE(d->spKInBox->isEnabled());
    // Calls the handler directly, past the disabled button, so the handler itself has to refuse
    // the booking. The stock row must still hold its 10.
    d->spKInBoxClick();
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bestellen WHERE BauteilVariante_ID = ?", {x.varS2}).toInt(), 0);
    EXPECT_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockVL1}).toDouble(), 10.0);
    m->stBarDblClick(0);
}

TEST_P(PPosTestDialog, PageChecksBooksProductionAndAPosition)
{
    const bool device = GetParam()->Typ == 1;
    // Selects the owner as Open does, but opens no dialog. A failing ASSERT in here leaves the
    // lambda, not the test.
    auto select = [&](qint64 owner) {
        for (QTreeWidgetItemIterator it(page->tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == owner) page->tree->setCurrentItem(*it);
        QApplication::processEvents();
        ASSERT_TRUE(page->List->q->Locate(QStringLiteral("ID"), owner));
    };
    select(x.prod);
    {
        // The answer is registered before the trigger, as a modal message would otherwise wait for
        // a user. The block ends the responder before the next question gets its own.
        TTestResponder r;
        r.ExpectMessage(LangConstText(171), mrOK);
        page->mnProjMengePruefe->trigger();
    }
    {
        TTestResponder r;
        r.ExpectMessage(LangConstText(device ? 142 : 56), mrYes);
        page->mnProjMengeBuche->trigger();
    }
    // No Locate precedes these reads, so the booking must leave the list refreshed and still on
    // the row of x.prod.
    EXPECT_EQ(page->List->q->FieldByName(QStringLiteral("MengeOffen"))->AsInteger(), 0);
    EXPECT_EQ(page->List->q->FieldByName(QStringLiteral("MengeFertig"))->AsInteger(), 3);
    EXPECT_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockX}).toDouble(), 41.0);
    // One position out of stock, the owners' box preferred: 8 of 10 from the box, the position to check.
    select(x.buchung);
    page->pgSub->setCurrentWidget(device ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
    QApplication::processEvents();
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), x.posY));
    page->mnPPProjKiste->trigger();
    // With the stock list hidden no listed row is chosen: the preferred box alone decides.
    page->Lager->mnKisteBauteil->setChecked(false);
    page->mnPPBuchen->trigger();
    EXPECT_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockY8}).toDouble(), 0.0);
    EXPECT_EQ(w.Value("SELECT Status FROM projektpos WHERE ID = ?", {x.posY}).toInt(), 4);
    page->mnPPProjKiste->trigger();  // off again
    // The preference list is not part of the fixture, so an owner left in it could reach a later
    // test.
    EXPECT_FALSE(ProjKisteList().contains(x.buchung));
}

TEST_P(PPosTestDialog, AuftragMenuOpensOnThePlainRightButton)
{
    TfrmPPosTest* d = Open(x.check);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->spBestAuftragFct->isEnabled());
    // The Shift click comes first: after the plain click the menu would already be open and this
    // check would prove nothing.
    QTest::mouseClick(d->spBestAuftragFct, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_FALSE(d->popOAuft->isVisible());
    QTest::mouseClick(d->spBestAuftragFct, Qt::RightButton);
    // Holds right after the click only because the menu opens without blocking; a modal exec()
    // would keep mouseClick from returning.
    EXPECT_TRUE(d->popOAuft->isVisible());
    EXPECT_TRUE(d->mnOAuftAutoNum->isEnabled());
    d->popOAuft->hide();
}

TEST_P(PPosTestDialog, KeepsItsPlaceAndStateInTheLayoutFile)
{
    // The layout file is a setting outside the fixture, so the old path is kept and put back at
    // the end.
    const QString keep = GridContext().TableFile;
    const QString file = w.Dir() + QStringLiteral("/Tables.txt");
    GridContext().TableFile = file;
    auto write = [&](const QString& value) {
        TStringList list;
        list.SetValues(QStringLiteral("frmPPosTest.FormPos"), value);
        SaveStringsUTF8(list, file);
    };
    auto read = [&] {
        TStringList list;
        LoadStringsUTF8(list, file);
        return list.Values(QStringLiteral("frmPPosTest.FormPos"));
    };
    // The values are left, top, right, bottom and window state, then one more. The height is
    // therefore 430 - 30 = 400, while the stored width of 640 - 40 = 600 is a lower bound. The
    // entry has to exist before Open, which places the dialog from it.
    write(QStringLiteral("40;30;640;430;0;0"));
    TfrmPPosTest* d = Open(x.check);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->geometry().topLeft(), QPoint(40, 30));  // the width grows to what its controls need
    EXPECT_EQ(d->height(), 400);
    d->move(60, 50);  // the user moves it; the timer's tick keeps the place too
    // The tick is called directly, so the test need not wait for the 500 ms interval.
    d->tmrBackgroundTimer();
    EXPECT_EQ(d->tmrBackground->interval(), 500);
    // Takes the place actually reached, since a window system need not put the window exactly at
    // 60, 50. It is copied because the dialog is gone when the file is compared.
    const QRect g = d->geometry();
    EXPECT_NE(g.topLeft(), QPoint(40, 30));
    // The final place is checked after the dialog is destroyed, and d must not be used from here
    // until it is reopened.
    delete d;
    // Right and bottom are built as x + width and y + height, because QRect::right() and bottom()
    // are one less.
    EXPECT_TRUE(read().startsWith(QStringLiteral("%1;%2;%3;%4;0;").arg(g.x()).arg(g.y()).arg(g.x() + g.width()).arg(g.y() + g.height())))
        << read().toStdString();

    // A maximised dialog comes back maximised, with its normal place kept.
    write(QStringLiteral("40;30;640;430;2;0"));
    d = Open(x.check);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->windowState() & Qt::WindowMaximized);
    delete d;
    // State 2 stands for maximised, and the four coordinates must be the normal ones from the
    // file, not those of the maximised window.
    EXPECT_TRUE(read().startsWith(QStringLiteral("40;30;640;430;2;"))) << read().toStdString();
    GridContext().TableFile = keep;
}

// Each parameter is the address of a twin, so the twins must outlive the test run. The generator
// gives readable suffixes, which gtest requires to be unique.
INSTANTIATE_TEST_SUITE_P(Twins, PPosTestDialog, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return std::string(info.param->Typ == 1 ? "Devices" : "Projects"); });

}  // namespace
