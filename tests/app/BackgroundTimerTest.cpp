// The background timer and the status bar of the real main window offscreen:
// settings rows of the staged start, the export menu following the
// connection, the terminal counters, a re-entrant tick, the reminders
// located on their pages, and the read-only switch of the status bar.
#include "AppTestUtil.h"

#include "app/fMain.h"
#include "devices/DevicesPage.h"
#include "devices/HistPage.h"
#include "common/uErrMessages_LogSink.h"
#include "db/AppContext.h"
#include "db/fSqlConsole.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Flushes the sink before going through its model, so the search sees the latest lines. A part of
// a line is enough for a match.
bool Logged(TfrmMain& w, const QString& part)
{
    w.LogSink->Flush();
    for (int i = 0; i < w.LogSink->Model()->Count(); ++i)
        if (w.LogSink->Model()->Line(i).contains(part)) return true;
    return false;
}

// Shows the window and gives the activation 300 ms to arrive by itself; if it doesn't,
// FormActivate is called directly so the start runs either way. The connection is then awaited
// through its log line for up to 10 seconds. A timeout fails the test through EXPECT, but the
// window is still returned.
std::unique_ptr<TfrmMain> Started()
{
    auto w = std::make_unique<TfrmMain>();
    w->show();
    w->activateWindow();
    if (!WaitUntil([&] { return !w->FirstActivation; }, 300)) w->FormActivate();
    EXPECT_TRUE(WaitUntil([&] { return Logged(*w, QStringLiteral("Database connected.")); }, 10000));
    return w;
}

// Changes the database file through a connection of its own, closed again before returning, so the
// window under test isn't told of the change. The values fill the question marks of the statement
// in order.
void Sql(const QString& file, const QString& sql, const QVariantList& values = {})
{
    TZConnection c(QStringLiteral("timerSetup"));
    c.Protocol = QStringLiteral("sqlite-3");
    c.Database = file;
    c.ExecuteDirect(sql, values);
    c.Disconnect();
}

TDialogAnswer Ok()
{
    TDialogAnswer a;
    a.Result = mrOK;
    return a;
}

TEST(BackgroundTimer, SettingsRowsExportMenuAndTerminalCounters)
{
    TShellTestDir dir;
    { auto w = Started(); }
    // The short start in the block above has made the database and its param table; the rows go in
    // between the two starts so that the second one reads them.
    const QString db = dir.File(QStringLiteral("Vanto.sq3"));
    Sql(db, QStringLiteral("INSERT INTO param (ParNr, ParName, ValText) VALUES (31, 'BauteilVarianteInfo', '  Info V  ')"));
    Sql(db, QStringLiteral("INSERT INTO param (ParNr, ParName, ValInt) VALUES (32, 'BauteilMengeGrund', 2)"));
    Sql(db, QStringLiteral("INSERT INTO param (ParNr, ParName, ValText) VALUES (33, 'BauteilKisteInfo', ' Fach ')"));
    Sql(db, QStringLiteral("INSERT INTO param (ParNr, ParName, ValText) VALUES (34, 'EinzelInfo', 'Seriennr.')"));
    auto w = Started();
    const TAppContext& ctx = AppContext();
    // Blanks around the stored text are cut off: '  Info V  ' arrives as "Info V", and ' Fach ' as
    // "Fach".
    EXPECT_EQ(ctx.ParBauteilVarianteInfo, QStringLiteral("Info V"));
    EXPECT_EQ(ctx.ParBauteilMengeGrund, 2);
    EXPECT_EQ(ctx.ParBauteilKisteInfo, QStringLiteral("Fach"));
    EXPECT_EQ(ctx.ParEinzelInfo, QStringLiteral("Seriennr."));

    QAction* exportItem = w->SqlConsole->findChild<QAction*>(QStringLiteral("mnDBExport"));
    ASSERT_NE(exportItem, nullptr);
    EXPECT_TRUE(exportItem->isEnabled());
    EXPECT_TRUE(w->SqlConsole->spDExp->isEnabled());

    // The terminal page shows the receive buffer's positions in the message panel.
    w->TermRxPositions = [](qint64& writePos, qint64& readPos) {
        writePos = 4711;
        readPos = 42;
    };
    // Both levels of tabs must be on the terminal before the tick, because the panel's text
    // depends on the page shown.
    w->pgMain->setCurrentWidget(w->Tab(QStringLiteral("tabExtras")));
    w->pgExtra->setCurrentWidget(w->Tab(QStringLiteral("tabExtraTerminal")));
    // Called directly, so the result can be checked at once without waiting for the interval.
    w->tmrBackgroundTimer();
    EXPECT_EQ(w->stBarPanel1->text(), QStringLiteral("E: 4711 / A: 42"));
    EXPECT_EQ(w->stBarTag, 0xA0A0FF);
    EXPECT_TRUE(w->tmrBackground->isActive());

    // A lost start takes the export with it.
    w->DB.Disconnect();
    // With the connection closed and another version text in row 1, the next tick has to start
    // over on this row, and it ends with the window locked.
    Sql(db, QStringLiteral("UPDATE param SET ValText='V9.0.10101' WHERE ParNr=1"));
    w->tmrBackgroundTimer();
    EXPECT_TRUE(w->Locked);
    EXPECT_FALSE(exportItem->isEnabled());
    EXPECT_FALSE(w->SqlConsole->spDExp->isEnabled());
}

TEST(BackgroundTimer, ReentrantTickKeepsTheTimerAndRemindersLocateTheEarliest)
{
    TShellTestDir dir;
    { auto w = Started(); }
    const QString db = dir.File(QStringLiteral("Vanto.sq3"));
    // Removes a row a start may have written under this number, so the insert below can't collide
    // with it.
    Sql(db, QStringLiteral("DELETE FROM param WHERE ParNr=2"));
    // The date is stored as a count of days from 30 December 1899: 1 March 2027 becomes 46447.0.
    // The three dates inserted below lie after it and no later than the day Today returns, 4
    // March.
    Sql(db, QStringLiteral("INSERT INTO param (ParNr, ParName, ValFloat) VALUES (2, 'LastTestTermin', ?)"),
        {double(QDate(1899, 12, 30).daysTo(QDate(2027, 3, 1)))});
    // The later entry is written first, so the row expected in the reminder, ID 3, is not simply
    // the first one inserted.
    Sql(db, QStringLiteral("INSERT INTO historie (ID, Bezeichnung, Datum) VALUES (7, 'Spaeter', '2027-03-04 10:00:00')"));
    Sql(db, QStringLiteral("INSERT INTO historie (ID, Bezeichnung, Datum) VALUES (3, 'Frueher', '2027-03-02 08:00:00')"));
    Sql(db, QStringLiteral("INSERT INTO projekt (ID, Bezeichnung, Termin, Typ) VALUES (5, 'Platine', '2027-03-03', 0)"));

    // Started() can't be used here: the date, the list to open and the expected dialogs must all
    // be in place before the window is shown.
    auto w = std::make_unique<TfrmMain>();
    w->Today = [] { return QDate(2027, 3, 4); };
    // The history list of the page, open on its rows.
    TZAbstractQuery* hist = w->Query(QStringLiteral("qHist"));
    ASSERT_NE(hist, nullptr);
    TZAbstractQuery& qHist = *hist;
    // Opens the history during the start, so the reminder has rows on which it can be positioned.
    w->StartLists.push_back([&] { w->Devices->Hist->DoOpen(); });

    TTestResponder responder;
    QStringList texts;
    QString pageAtHistory;
    // The page and the current row are checked inside the callback, while the box is still open,
    // because the project reminder that follows moves the window to another page.
    responder.Expect(TDialogKind::Message, QStringLiteral("Historie"), Ok(), [&](const TDialogRequest& r) {
        texts << r.Text;
        pageAtHistory = w->pgExtra->currentWidget()->objectName();
        EXPECT_EQ(qHist.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
        // A tick while the box is open neither runs nor touches the timer.
        w->tmrBackground->start();
        w->tmrBackgroundTimer();
        EXPECT_TRUE(w->tmrBackground->isActive());
    });
    responder.Expect(TDialogKind::Message, QStringLiteral("Projekt - F3"), Ok(), [&](const TDialogRequest& r) { texts << r.Text; });
    w->show();
    w->activateWindow();
    if (!WaitUntil([&] { return !w->FirstActivation; }, 300)) w->FormActivate();
    // Two texts mean that both boxes have been answered. ASSERT is needed because texts[0] is read
    // below.
    ASSERT_TRUE(WaitUntil([&] { return texts.size() == 2; }, 10000));
    EXPECT_EQ(pageAtHistory, QStringLiteral("tabExtraHistorie"));
    // One box names both history entries in order of date, although they were inserted the other
    // way round.
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Termin Erreicht\nHistorie\nFrueher\nSpaeter"))) << texts[0].toStdString();
    // The project reminder comes second, so its page is the one left showing.
    EXPECT_EQ(w->pgMain->currentWidget(), w->Tab(QStringLiteral("tabProjekt")));
    EXPECT_EQ(w->pgProjMain->currentWidget(), w->Tab(QStringLiteral("tabPProjekt")));
    EXPECT_TRUE(w->tmrBackground->isActive());
}

TEST(StatusBar, DoubleClickPastPanelZeroShowsTheLogAndOnPanelZeroSwitches)
{
    TShellTestDir dir;
    auto w = Started();
    // Starts on another page, so that the double-click visibly changes to the log.
    w->pgMain->setCurrentWidget(w->Tab(QStringLiteral("tabBauteil")));
    QTest::mouseDClick(w->stBarPanel1, Qt::LeftButton, Qt::NoModifier, QPoint(1, 2));
    EXPECT_EQ(w->pgMain->currentWidget(), w->Tab(QStringLiteral("tabExtras")));
    EXPECT_EQ(w->pgExtra->currentWidget(), w->Tab(QStringLiteral("tabExtraLog")));
    EXPECT_EQ(w->stBarPanel0->text(), QStringLiteral("RW"));
    // The first point right of panel 0 is no longer panel 0.
    w->stBarDblClick(w->stBarPanel0->x() + w->stBarPanel0->width());
    EXPECT_EQ(w->stBarPanel0->text(), QStringLiteral("RW"));

    // The last point inside the panel, the counterpart of the check above: in a panel 50 wide,
    // offset 49 switches while 50 no longer does.
    QTest::mouseDClick(w->stBarPanel0, Qt::LeftButton, Qt::NoModifier, QPoint(w->stBarPanel0->width() - 1, 2));
    // The checks down to the switch back rely on the read-only state, so the test stops here
    // without it.
    ASSERT_EQ(w->stBarPanel0->text(), QStringLiteral("RO"));
    EXPECT_FALSE(w->SqlConsole->spDDelete->isEnabled());
    EXPECT_TRUE(w->SqlConsole->grdDebug->ReadOnly());
    EXPECT_TRUE(w->SqlConsole->dbmemExtraDB->ReadOnly());

    // Back to read-write: the open console result is read again.
    w->SqlConsole->qDebugSet->SQL.SetText(QStringLiteral("SELECT ParNr, ValText FROM param WHERE ParNr=1"));
    w->SqlConsole->qDebugSet->Open();
    // Written by a second connection after the query was opened, so the open result doesn't hold
    // it yet. The trailing blank is part of the value and must survive the reading below.
    Sql(dir.File(QStringLiteral("Vanto.sq3")), QStringLiteral("UPDATE param SET ValText='V4.2.23A04 ' WHERE ParNr=1"));
    w->stBarDblClick(0);
    EXPECT_EQ(w->stBarPanel0->text(), QStringLiteral("RW"));
    // Going back to read-write need not enable deletion when the result has no rows, so either
    // state passes.
    EXPECT_TRUE(w->SqlConsole->spDDelete->isEnabled() || w->SqlConsole->qDebugSet->IsEmpty());
    EXPECT_FALSE(w->SqlConsole->grdDebug->ReadOnly());
    EXPECT_FALSE(w->SqlConsole->dbmemExtraDB->ReadOnly());
    EXPECT_EQ(w->SqlConsole->qDebugSet->FieldByName(QStringLiteral("ValText"))->AsString(), QStringLiteral("V4.2.23A04 "));
    w->SqlConsole->qDebugSet->Close();
}

}  // namespace
