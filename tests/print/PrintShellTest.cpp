// The shell hands the table print of a page to the print engine: the SQL
// console's print button writes its result as a page into the output folder.
#include "PrintTestUtil.h"

#include "app/AppTestUtil.h"
#include "app/fMain.h"
#include "db/fSqlConsole.h"
#include "support/WaitUntil.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

TEST(PrintShell, ConsolePrintButtonWritesTheTablePage)
{
    // Must outlive the main window, so it is declared before it.
    TShellTestDir dir;
    auto w = std::make_unique<TfrmMain>();
    w->show();
    w->activateWindow();
    // A window system may never deliver the activation event. After 300 ms without it the handler
    // is called directly, since the start-up awaited next depends on it.
    if (!WaitUntil([&] { return !w->FirstActivation; }, 300)) w->FormActivate();
    ASSERT_TRUE(WaitUntil([&] { return w->StartComplete; }, 10000));
    QStringList opened;
    PrintContext().OpenOutput = [&](const QString& path, bool) { opened << path; };
    // Outer tab first, then the inner one, so that the console's buttons are on screen when
    // clicked.
    w->pgMain->setCurrentWidget(w->Tab(QStringLiteral("tabExtras")));
    w->pgExtra->setCurrentWidget(w->Tab(QStringLiteral("tabExtraDatabase")));
    w->SqlConsole->memDebugSQL->setPlainText(QStringLiteral("SELECT ParNr, ParName FROM param ORDER BY ParNr"));
    QTest::mouseClick(w->SqlConsole->btnDebugSQL, Qt::LeftButton);
    // A disabled button would swallow the click, so the test stops here if the query left it off.
    ASSERT_TRUE(w->SqlConsole->spDPrint->isEnabled());
    QTest::mouseClick(w->SqlConsole->spDPrint, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0]).fileName(), QStringLiteral("Extras_Datenbank.htm"));
    // Appending "x" makes TempDir the directory part of a path: "/a/temp/" gives "/a/temp/x" and
    // thus "/a/temp", in the same form as the left side.
    EXPECT_EQ(QFileInfo(opened[0]).absolutePath() + QLatin1Char('/'), QFileInfo(Settings.TempDir + QStringLiteral("x")).absolutePath() + QLatin1Char('/'));
    EXPECT_EQ(HtmlXPath(opened[0], QStringLiteral("string(//title)")), QStringLiteral("Extras / Datenbank"));
    EXPECT_EQ(HtmlXPath(opened[0], QStringLiteral("string(//thead/tr/th[1])")), QStringLiteral("ParNr"));
    // The heading row sits inside thead, so tr[1] directly under the table is the first data row.
    EXPECT_EQ(HtmlXPath(opened[0], QStringLiteral("string(//table[2]/tr[1]/td[1])")), QStringLiteral("1"));
}

}  // namespace
