// The SQL console on the database page of the real main window: a failing
// statement tells its error in one box, and the log list reads in fixed pitch.
#include "AppTestUtil.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "db/fSqlConsole.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QFontInfo>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

TEST(ShellConsole, AFailingStatementShowsOneBoxAndTheLogIsFixedPitch)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->show();
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete; }, 20000));
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabExtras")));
    m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraDatabase")));
    QApplication::processEvents();
    ASSERT_NE(m->SqlConsole, nullptr);
    auto* run = m->SqlConsole->findChild<QPushButton*>(QStringLiteral("btnDebugSQL"));
    ASSERT_TRUE(run && run->isVisible() && run->isEnabled());
    TLogLines log;
    {
        TTestResponder r;  // a second box fails the test
        r.ExpectMessage(QStringLiteral("SQL-Error: "), mrOK);
        m->SqlConsole->memDebugSQL->setPlainText(QStringLiteral("SELECT * FROM keine_tabelle"));
        QTest::mouseClick(run, Qt::LeftButton);
        QApplication::processEvents();
        r.Verify();
        EXPECT_EQ(r.Seen().size(), 1);
    }
    EXPECT_TRUE(log.Has(QStringLiteral("keine_tabelle")));
    // The console works on: the next statement runs.
    m->SqlConsole->memDebugSQL->setPlainText(QStringLiteral("SELECT * FROM kiste"));
    QTest::mouseClick(run, Qt::LeftButton);
    EXPECT_TRUE(m->SqlConsole->qDebugSet->Active());

    m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraLog")));
    QApplication::processEvents();
    ASSERT_TRUE(m->lstDebug->isVisible());
    const QFontInfo font(m->lstDebug->font());
    EXPECT_TRUE(font.fixedPitch()) << font.family().toStdString();
    EXPECT_EQ(font.pixelSize(), 12);
}
