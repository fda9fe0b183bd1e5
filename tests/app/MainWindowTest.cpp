// The real main window offscreen: page structure, staged start on SQLite and
// against a server that is not there, layout file, bookmarks, tab history,
// read-only mode and the reminders.
#include "AppTestUtil.h"

#include "app/Reminders.h"
#include "app/fMain.h"
#include "common/uErrMessages_LogSink.h"
#include "db/AppContext.h"
#include "db/RecordToolbar.h"
#include "db/fSqlConsole.h"
#include "extras/uTerminal.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/core/Exceptions.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBGrid.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QLabel>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The answer given to a message box that a TTestResponder expects: it is closed with OK.
TDialogAnswer OkAnswer()
{
    TDialogAnswer a;
    a.Result = mrOK;
    return a;
}

// Counts the log lines that contain the text, after a flush that brings waiting lines into the
// model. A line counts once however often it holds the text, and `count` is also set when nothing
// is found, so a caller can wait for a certain number.
bool LogHas(TfrmMain& w, const QString& part, int* count = nullptr)
{
    if (w.LogSink) w.LogSink->Flush();
    int n = 0;
    TLogListModel* m = w.LogSink->Model();
    for (int i = 0; i < m->Count(); ++i)
        if (m->Line(i).contains(part)) ++n;
    if (count) *count = n;
    return n > 0;
}

// Shows the window and sees to it that its first activation has run, which begins the staged
// start. If no activation event arrives within the wait of 300, FormActivate is called by hand.
void Activate(TfrmMain& w)
{
    w.show();
    w.activateWindow();
    if (!WaitUntil([&] { return !w.FirstActivation; }, 300)) w.FormActivate();
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a timeout
// the caller therefore still gets a window, only one that is not connected.
std::unique_ptr<TfrmMain> StartWindow(bool waitConnected = true)
{
    auto w = std::make_unique<TfrmMain>();
    Activate(*w);
    if (waitConnected) {
        EXPECT_TRUE(WaitUntil([&] { return LogHas(*w, QStringLiteral("Database connected.")); }, 10000));
    }
    return w;
}

// Reads the parameter with a plain Qt query on the window's own connection. A missing row and a
// failed query both give an empty string.
QString ParamText(TZConnection& db, int parNr)
{
    QSqlQuery q(db.Handle());
    q.exec(QStringLiteral("SELECT ValText FROM param WHERE ParNr=%1").arg(parNr));
    return q.next() ? q.value(0).toString() : QString();
}

TEST(MainWindow, HasEveryPageNamed)
{
    TShellTestDir dir;
    TfrmMain w;
    const char* pages[] = {"pgMain", "pgBauteil", "pgProjMain", "pgProjekt", "pgPKost", "pgGeraet", "pgGeraetPos",
                           "pgPGKost", "pgProjektEinzel", "pgAdr", "pgExtra"};
    for (const char* p : pages) EXPECT_NE(w.findChild<QTabWidget*>(QLatin1String(p)), nullptr) << p;
    const QStringList main = {"tabBauteil", "tabProjekt", "tabBestell", "tabSuche", "tabCase",
                              "tabKiste",   "tabTyp",     "tabAdr",     "tabExtras"};
    // Must hold before the loop, which asks for the sheet at each of the nine positions.
    ASSERT_EQ(w.pgMain->count(), 9);
    for (int i = 0; i < main.size(); ++i) EXPECT_EQ(w.pgMain->widget(i)->objectName(), main[i]);
    // Position 4 is tabCase in the list above.
    EXPECT_EQ(w.pgMain->tabText(4), QStringLiteral("Gehäuse - F6"));
    for (const char* t : {"tabBGehause", "tabPKPos", "tabPGPPPos", "tabPEHistorie", "tabAdrKontakt", "tabExtraLog",
                          "tabExtraDatabase", "tabExtraMP3", "tabPDoku"})
        EXPECT_NE(w.Tab(QLatin1String(t)), nullptr) << t;
    EXPECT_EQ(w.pgMain->currentWidget()->objectName(), QStringLiteral("tabBauteil"));
}

TEST(MainWindow, FitsAScreenOf1280Pixels)
{
    // Every page's button rows together must not hold the window wider than a 1280-pixel screen.
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->show();
    // The hint is the least width the layout needs, so the check does not depend on how wide the
    // window happens to open.
    EXPECT_LE(m->minimumSizeHint().width(), 1280);
}

TEST(MainWindow, StagedStartOnSqliteKeepsInstallationGuid)
{
    TShellTestDir dir;
    QString guid;
    {
        // The inner block destroys the first window, so the second start below opens the database
        // that the first one left behind.
        auto w = StartWindow();
        guid = ParamText(w->DB, 3);
        // A GUID in text form has 32 digits and 4 hyphens; the two braces make it 38 characters.
        EXPECT_EQ(guid.size(), 38);
        EXPECT_TRUE(guid.startsWith(QLatin1Char('{')) && guid.endsWith(QLatin1Char('}')));
        // Once connected, the timer no longer runs at the retry interval.
        EXPECT_EQ(w->tmrBackground->interval(), w->NormalInterval);
        EXPECT_TRUE(w->VersionURL.startsWith(QLatin1String("https://")));
        // The installation's GUID is part of the address, right after the question mark.
        EXPECT_TRUE(w->VersionURL.contains(QStringLiteral("?P=") + guid));
        EXPECT_EQ(w->stBarPanel0->text(), QStringLiteral("RW"));
    }
    auto w = StartWindow();
    // Both starts share one directory and so one database. A start that created a new GUID each
    // time would fail here.
    EXPECT_EQ(ParamText(w->DB, 3), guid);
}

TEST(MainWindow, EmptyVersionAddressSendsNothing)
{
    TShellTestDir dir;
    // Written before the window exists, so that the start already finds these settings.
    // VersionCheck=1 leaves the check itself switched on.
    TShellTestDir::Write(dir.Ini(), "[Programm]\nVersionCheck=1\nVersionCheckURL=\n");
    auto w = StartWindow();
    EXPECT_TRUE(w->VersionURL.isEmpty());
}

// The trace stack can be emptied by hand only while it is traced ([Debug] Mode=2).
TEST(MainWindow, ClearErrMessagesButtonFollowsTheDebugMode)
{
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        TShellTestDir dir;
        TShellTestDir::Write(dir.Ini(), "[Debug]\nMode=" + QByteArray::number(mode) + "\n");
        auto w = StartWindow();
        // Both the outer and the inner sheet have to be shown, because isVisible is false for a
        // button on a hidden page. Without this the check for mode 2 would fail although the
        // button is offered.
        w->pgMain->setCurrentWidget(w->Tab(QStringLiteral("tabExtras")));
        w->pgExtra->setCurrentWidget(w->Tab(QStringLiteral("tabExtraLog")));
        QApplication::processEvents();
        auto* clear = w->Tab(QStringLiteral("tabExtraLog"))->findChild<QPushButton*>(QStringLiteral("btnClearErrMsg"));
        ASSERT_NE(clear, nullptr);
        EXPECT_EQ(clear->text(), QStringLiteral("Leere ErrMessages"));
        EXPECT_EQ(clear->isVisible(), mode == 2);
        if (mode == 2) {
            // Entered without a matching leave, so the routine stays on the trace stack and the
            // button has something to clear.
            ErrMsgEnter(QStringLiteral("LeftOverRoutine"));
            ErrMsgSetText(QStringLiteral("pending"));
            ASSERT_GT(ErrMsgStackDepth(), 0);
            QTest::mouseClick(clear, Qt::LeftButton);
            EXPECT_EQ(ErrMsgStackDepth(), 0);
        }
        DebugMode = 0;  // the trace level is program-wide
    }
}

TEST(MainWindow, StoppedServerIsRetriedAndReported)
{
    TShellTestDir dir;
    int port = 0;
    {
        // Listening without a port number lets the system pick a free one. The probe closes at the
        // end of the block, so nothing answers on that port afterwards and the connection fails.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    TShellTestDir::Write(dir.Ini(), QStringLiteral("[DB]\nProtocol=mysql\nHostName=127.0.0.1\nPort=%1\n"
                                                   "Database=vanto\nUser=lager\nPassword=Geheim-42\n")
                                        .arg(port)
                                        .toUtf8());
    auto w = std::make_unique<TfrmMain>();
    // Has to be set before the window is activated, since activation begins the start; StartWindow
    // would activate too early. The short interval brings the second attempt within the waiting
    // time.
    w->RetryInterval = 150;
    Activate(*w);
    int failures = 0;
    // One failure would only show that the error is reported. The second proves that the timer
    // tried again.
    ASSERT_TRUE(WaitUntil([&] {
        LogHas(*w, QStringLiteral("Error: Cannot open database!"), &failures);
        return failures >= 2;
    }, 15000));
    EXPECT_EQ(w->tmrBackground->interval(), 150);
    EXPECT_FALSE(w->DB.Connected());
    // A failed start brings the log page to the front of the extras.
    EXPECT_EQ(w->pgExtra->currentWidget(), w->Tab(QStringLiteral("tabExtraLog")));
    // The password from the ini must not turn up in the log, not even as part of an error text.
    EXPECT_FALSE(LogHas(*w, QStringLiteral("Geheim-42")));
    // No further attempt may add an error while the message is being shown and checked.
    w->tmrBackground->stop();
    TTestResponder responder;
    QString shown;
    // The callback keeps the text of the box, which is gone once it has been answered.
    responder.Expect(TDialogKind::Message, QStringLiteral("Errors"), OkAnswer(),
                     [&](const TDialogRequest& r) { shown = r.Text; });
    // A later activation shows the errors collected so far in one message, here at least the two
    // that were waited for.
    w->FormActivate();
    EXPECT_TRUE(shown.startsWith(QLatin1Char('\n')));
    EXPECT_GE(shown.count(QStringLiteral("Error: Cannot open database!")), 2);
    // Shown errors are dropped, so the next activation does not report them again.
    EXPECT_TRUE(w->StartErrors.isEmpty());
    // The ini that holds the password was rewritten for its owner only.
    EXPECT_FALSE(QFileInfo(dir.Ini()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
}

TEST(MainWindow, SecondCloseLeavesLayoutFileByteIdentical)
{
    TShellTestDir dir;
    {
        // The window lives only in this block, because the layout file is complete only after the
        // window is gone.
        TfrmMain w;
        w.show();
        TermSettings().SendList = {QStringLiteral("010AT"), QStringLiteral("001ATZ")};
    }
    const QString file = dir.File(QStringLiteral("Tables.txt"));
    const QByteArray first = TShellTestDir::Read(file);
    // An empty first file would make the comparison below pass without proving anything.
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.contains("frmMain.FormPos="));
    // The list is stored with one line per entry, numbered from 0, so the second entry has the
    // number 1.
    EXPECT_TRUE(first.contains("frmMain.Terminal_SendList_1=001ATZ"));
    const QDateTime stamp = QFileInfo(file).lastModified();
    // Lets the clock move on, so that a second write would leave a later time stamp than the
    // first.
    QTest::qWait(20);
    {
        TfrmMain w;
        w.show();
        // TermSettings() outlives the first window and still holds its two entries. Reading the
        // file must replace them; adding to them would give 4.
        EXPECT_EQ(TermSettings().SendList.size(), 2);
    }
    // Compared as std::string, so that a failure prints both texts in readable form.
    EXPECT_EQ(TShellTestDir::Read(file).toStdString(), first.toStdString());
    EXPECT_EQ(QFileInfo(file).lastModified(), stamp) << "nothing changed, so nothing was written";
}

TEST(MainWindow, ControlSetUpGivesSharedHandlersAndHistoryLists)
{
    TShellTestDir dir;
    TfrmMain w;
    QWidget* page = w.Tab(QStringLiteral("tabExtraHistorie"));
    ASSERT_NE(page, nullptr);
    auto* grid = new TDBGrid(page);
    // SetupControls and FillHistoryLists run after the three controls have their names and their
    // page, since the names are what tells one control from another.
    grid->setObjectName(QStringLiteral("grdHist"));
    auto* vorg = new QComboBox(page);
    vorg->setObjectName(QStringLiteral("cboHVorg"));
    auto* abrech = new QComboBox(page);
    abrech->setObjectName(QStringLiteral("cboHAbrech"));
    w.SetupControls();
    w.FillHistoryLists();
    EXPECT_TRUE(bool(grid->OnMouseUp));
    EXPECT_TRUE(bool(grid->OnColumnMoved));
    EXPECT_TRUE(grid->Options() & dgRowHighlight);
    ASSERT_EQ(vorg->count(), 8);
    // The list begins with an empty entry, so a record can be left without a choice; the other
    // seven follow it.
    EXPECT_EQ(vorg->itemText(0), QString());
    EXPECT_EQ(vorg->itemText(4), QStringLiteral("Lötfehler"));
    EXPECT_EQ(abrech->count(), 4);
    EXPECT_EQ(abrech->itemText(3), QStringLiteral("Kostenpflichtig"));
}

TEST(MainWindow, ExtrasPagesFillWhenShown)
{
    TShellTestDir dir;
    auto w = StartWindow();
    ASSERT_NE(w->SqlConsole, nullptr);
    EXPECT_EQ(w->SqlConsole->tvDatenbank->topLevelItemCount(), 0) << "built on the first visit only";
    // The outer sheet alone does not show the database page; the tree is filled when the inner
    // sheet comes to the front.
    w->pgMain->setCurrentWidget(w->Tab(QStringLiteral("tabExtras")));
    w->pgExtra->setCurrentWidget(w->Tab(QStringLiteral("tabExtraDatabase")));
    EXPECT_GT(w->SqlConsole->tvDatenbank->topLevelItemCount(), 20);
    EXPECT_TRUE(w->SqlConsole->chkDebErwIns->isChecked()) << "multi-insert is offered on SQLite";
    // The context must lead from the console's query to the grid that shows it.
    EXPECT_EQ(AppContext().FindGrid(w->SqlConsole->qDebugSet.get()), w->SqlConsole->grdDebug);
    w->pgExtra->setCurrentWidget(w->Tab(QStringLiteral("tabExtraInfo")));
    EXPECT_GE(w->grdInfoStat->rowCount(), 4);
    EXPECT_TRUE(w->btnHelp->isEnabled()) << "the built-in help needs no CHM file";
    // A feature page's work runs when its sheet is shown.
    int shown = 0;
    // Work is entered under the page's object name. It has to be there before the sheet is shown,
    // and one change of sheet runs it once.
    w->PageShown[QStringLiteral("tabKiste")] = [&] { ++shown; };
    w->pgMain->setCurrentWidget(w->Tab(QStringLiteral("tabKiste")));
    EXPECT_EQ(shown, 1);
}

TEST(MainWindow, LanguageFilesReachTheWindowAndTheTexts)
{
    TShellTestDir dir;
    // The literal is split after the byte order mark because a hex escape takes in every hex digit
    // that follows: the f of frmMain would become part of \xBF.
    TShellTestDir::Write(dir.File(QStringLiteral("Lang_EN.txt")),
                         "\xEF\xBB\xBF" "frmMain.btnKonfig=Settings\nStrings.57=Please enter a name!\n");
    TShellTestDir::Write(dir.Ini(), "[Programm]\nLanguageFile=" + dir.File(QStringLiteral("Lang_EN.txt")).toUtf8() + "\n");
    // The window is neither shown nor activated, so the language file must have been applied by
    // the time the constructor ends.
    TfrmMain w;
    // A line of the form frmMain.name sets the text of that control, while Strings.57 replaces the
    // text with the number 57.
    EXPECT_EQ(w.btnKonfig->text(), QStringLiteral("Settings"));
    EXPECT_EQ(LangConstRaw(57), QStringLiteral("Please enter a name!"));
    EXPECT_EQ(LangConstRaw(8), QStringLiteral("Löschen")) << "texts the file lacks stay German";
}

TEST(MainWindow, ExceptionInAHandlerReleasesFrozenControls)
{
    TShellTestDir dir;
    TfrmMain w;
    TZQuery q(QStringLiteral("qFrozen"));
    // Only a query the window knows of can be released after an exception, so it is registered
    // first.
    w.RegisterQuery(&q);
    // Frozen twice, as nested calls would do it. Releasing a single level would leave the query
    // frozen and fail the check.
    q.DisableControls();
    q.DisableControls();
    // The exception ends inside CallGuarded and does not reach the test, which goes on to look at
    // the query.
    CallGuarded([] { throw Exception(QStringLiteral("Fehler im Ereignis")); });
    EXPECT_FALSE(q.ControlsDisabled());
    // The query is declared after the window and so is destroyed before it; the window must not
    // keep a pointer to it.
    w.UnregisterQuery(&q);
}

TEST(MainWindow, StatusPopupsMirrorTheButtonsOfTheirGroup)
{
    TShellTestDir dir;
    TfrmMain w;
    QWidget* page = w.Tab(QStringLiteral("tabPPos"));
    ASSERT_NE(page, nullptr);
    for (const char* n : {"spPPosKein", "spPPosOffen", "spPPosAktiv", "spPPosFertig", "spPPosPruefen", "spPPosNicht"}) {
        auto* b = new QToolButton(page);
        b->setObjectName(QLatin1String(n));
        // Cuts off the six characters "spPPos", so spPPosOffen gets the text "Offen".
        b->setText(QLatin1String(n).mid(6));
        b->setCheckable(true);
    }
    QStringList clicked;
    // Menu items call the handler entered under this name and pass the action that was chosen.
    w.MenuHandlers[QStringLiteral("mnPPStatClick")] = [&](QAction* a) { clicked << a->text(); };
    w.CreateStatusPopups();
    ASSERT_TRUE(w.Popups.contains(QStringLiteral("popPPStat")));
    EXPECT_FALSE(w.Popups.contains(QStringLiteral("popPKFilter"))) << "no buttons, no popup";
    const QList<QAction*> items = w.Popups.value(QStringLiteral("popPPStat"))->actions();
    // The six buttons give six items and two fixed ones follow, at positions 6 and 7.
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[6]->text(), QStringLiteral("n.v. CSV Import"));
    EXPECT_EQ(items[7]->text(), QStringLiteral("n.v. Vanto"));
    EXPECT_TRUE(items[7]->isChecked());
    // The Tag of this item equals its position in the menu, which tells a handler which status was
    // chosen.
    EXPECT_EQ(items[7]->property("Tag").toInt(), 7);
    items[1]->trigger();
    EXPECT_EQ(clicked, QStringList{items[1]->text()});
}

TEST(MainWindow, LayoutTerminalRules)
{
    TShellTestDir dir;
    // Holds one value that is not accepted for each setting, and a send list with a gap: numbers 0
    // and 2 are there, 1 is missing.
    TShellTestDir::Write(dir.File("Tables.txt"),
                         "\xEF\xBB\xBF" "frmMain.Terminal_Baudrate=20000000\nfrmMain.Terminal_StopBits=3\n"
                         "frmMain.Terminal_Parity=X\nfrmMain.Terminal_SendList_0=100BRK\n"
                         "frmMain.Terminal_SendList_2=hidden\n");
    TfrmMain w;
    // Values that are not accepted fall back to the defaults: 20000000 to 115200, 3 stop bits to
    // 1, and parity X to N.
    EXPECT_EQ(TermSettings().Baudrate, 115200);
    EXPECT_EQ(TermSettings().StopBits, 1);
    EXPECT_EQ(TermSettings().Parity, QStringLiteral("N"));
    // Reading the list ends at the first missing number, so entry 2 behind the gap is not taken.
    EXPECT_EQ(TermSettings().SendList, QStringList{QStringLiteral("100BRK")});
}

TEST(MainWindow, LayoutCurrencyValuesOnlyWhenStored)
{
    // A layout file that exists but lacks the currency lines must behave differently from one that
    // has them, so both are tried, each in its own directory.
    for (const bool stored : {false, true}) {
        TShellTestDir dir;
        // A dialog's grid layout alone, or with the currency values the window keeps.
        TShellTestDir::Write(dir.File("Tables.txt"), stored ? "\xEF\xBB\xBF" "frmClacW.qVari.Bauteil=18;1;1\nedExKurs.Text=1,25\nedExVal.Text=80\n"
                                                            : "\xEF\xBB\xBF" "frmClacW.qVari.Bauteil=18;1;1\n");
        TfrmMain w;
        auto* kurs = w.findChild<QLineEdit*>(QStringLiteral("edExKurs"));
        auto* val = w.findChild<QLineEdit*>(QStringLiteral("edExVal"));
        ASSERT_TRUE(kurs && val);
        // The stored 80 comes back; without it the field shows 0.
        EXPECT_EQ(val->text(), stored ? QStringLiteral("80") : QStringLiteral("0"));
        // The rate is filled in both cases, whether it was stored or not.
        EXPECT_EQ(kurs->text().isEmpty(), false) << stored;
    }
}

TEST(MainWindow, BookmarkSavesAndRestoresRecord)
{
    TShellTestDir dir;
    auto w = StartWindow();
    for (const char* name : {"K1", "K2", "K3"})
        w->DB.ExecuteDirect(QStringLiteral("INSERT INTO kiste (Bezeichnung) VALUES (?)"), {QLatin1String(name)});
    TZQuery qKiste(QStringLiteral("qKiste"));
    qKiste.Connection = &w->DB;
    qKiste.SQL.SetText(QStringLiteral("SELECT * FROM kiste ORDER BY ID"));
    qKiste.Open();
    // Ties the query to the sheet, which lets the bookmark find the record that belongs to the
    // page.
    RecordToolbar().Register(QStringLiteral("tabKiste"), &qKiste);
    w->pgMain->setCurrentWidget(w->Tab(QStringLiteral("tabKiste")));
    // Moves to K2, which is neither the first nor the last record, so that a return to either end
    // would be noticed.
    qKiste.Next();
    const QString second = qKiste.FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
    // Ctrl+Shift with a digit stores the current place in that slot; Ctrl with the same digit,
    // further down, goes back to it.
    QTest::keyClick(target, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w->ShortCuts[3].State, -1);
    QTest::keyClick(target, Qt::Key_F2);
    EXPECT_EQ(w->pgMain->currentWidget(), w->Tab(QStringLiteral("tabBauteil")));
    // Moves the dataset on to K3. Finding K2 again later can then only come from the bookmark and
    // not from a query that never moved.
    qKiste.Last();
    // F2 has changed the page and possibly the focus, so the receiver of the next key is looked up
    // again.
    target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
    QTest::keyClick(target, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(w->pgMain->currentWidget(), w->Tab(QStringLiteral("tabKiste")));
    EXPECT_EQ(qKiste.FieldByName(QStringLiteral("Bezeichnung"))->AsString(), second);
    // An empty slot does nothing.
    QTest::keyClick(target, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(w->pgMain->currentWidget(), w->Tab(QStringLiteral("tabKiste")));
    // The toolbar is shared by the whole program and must not keep the address of a query that
    // lives on this test's stack.
    RecordToolbar().Clear();
    qKiste.Close();
}

TEST(MainWindow, BackCommandRestoresIndexesOfTenAndMore)
{
    TShellTestDir dir;
    TfrmMain w;
    // Ten more sheets push the indexes of the address pages to two digits, which makes index 11
    // available.
    for (int i = 0; i < 10; ++i) w.pgAdr->addTab(new QWidget, QStringLiteral("Kategorie %1").arg(i));
    w.pgMain->setCurrentWidget(w.Tab(QStringLiteral("tabAdr")));
    w.pgAdr->setCurrentIndex(11);
    w.pgMain->setCurrentWidget(w.Tab(QStringLiteral("tabKiste")));
    // An entry holds the index of the main sheet, a dot and the index of the inner one: tabAdr is
    // number 7 on pgMain, and 11 is its sheet. Reading only one digit after the dot would lead
    // back to sheet 1.
    EXPECT_EQ(w.TabHistory.last(), QStringLiteral("7.11"));
    // Character 20 is the back command; it is passed to the handler directly, without a key event.
    w.FormUTF8KeyPress(QChar(20));
    EXPECT_EQ(w.pgMain->currentWidget(), w.Tab(QStringLiteral("tabAdr")));
    EXPECT_EQ(w.pgAdr->currentIndex(), 11);
    // The change made by the back command is not recorded.
    EXPECT_NE(w.TabHistory.last(), QStringLiteral("5"));
}

TEST(MainWindow, ReadOnlyModeRefusesEdits)
{
    TShellTestDir dir;
    // StartRO=1 makes the window start in read-only mode, with no click on the status bar.
    TShellTestDir::Write(dir.Ini(), "[Programm]\nStartRO=1\n");
    auto w = StartWindow();
    EXPECT_EQ(w->stBarPanel0->text(), QStringLiteral("RO"));
    EXPECT_TRUE(AppContext().ReadOnlyMode);
    TZQuery q(QStringLiteral("qParam"));
    q.Connection = &w->DB;
    // The row that holds the installation's GUID exists after each start, so there is a record to
    // edit.
    q.SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=3"));
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    // It does not matter which of the three steps refuses; the test asks only that the change does
    // not get through.
    EXPECT_ANY_THROW({
        q.Edit();
        q.FieldByName(QStringLiteral("ValText"))->SetAsString(QStringLiteral("x"));
        q.Post();
    });
    // If the refusal came as late as Post, the dataset is still in edit mode and would carry the
    // refused value into the edit below.
    if (q.IsEditing()) q.Cancel();
    // A real double click on the panel, so the way from the mouse to the mode switch is tested as
    // well.
    QTest::mouseDClick(w->stBarPanel0, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(w->stBarPanel0->text(), QStringLiteral("RW"));
    // The mode is kept on the connection too, and both have to change for the post below to
    // succeed.
    EXPECT_FALSE(w->DB.ReadOnly);
    q.Edit();
    q.FieldByName(QStringLiteral("ParName"))->SetAsString(QStringLiteral("VersionCheck"));
    EXPECT_NO_THROW(q.Post());
    q.Close();
}

TEST(Reminders, BirthdayWindow)
{
    // `last` is the day of the previous check and `added` the number of days to look ahead. A
    // birthday is due when it falls after last + added and no later than today + added.
    struct Case {
        QDate birthday, last;
        int added;
        QDate today;
        bool due;
    };
    // With last 30 December, added 1 and today 2 January, the window runs from 1 to 3 January. 31
    // December was covered by the previous check and 4 January is still too far off. Someone born
    // on 29 February is due on the 28th in 2027 and on the 29th in 2028.
    const Case cases[] = {
        {QDate(1980, 1, 1), QDate(2026, 12, 30), 1, QDate(2027, 1, 2), true},     // across the year end
        {QDate(1980, 12, 31), QDate(2026, 12, 30), 1, QDate(2027, 1, 2), false},  // announced already
        {QDate(1980, 1, 3), QDate(2026, 12, 30), 1, QDate(2027, 1, 2), true},     // tomorrow
        {QDate(1980, 1, 1), QDate(2026, 12, 30), 1, QDate(2026, 12, 31), true},   // tomorrow, next year
        {QDate(1980, 1, 4), QDate(2026, 12, 30), 1, QDate(2027, 1, 2), false},
        {QDate(2000, 2, 29), QDate(2027, 2, 26), 1, QDate(2027, 2, 27), true},    // 28 February in 2027
        {QDate(2000, 2, 29), QDate(2028, 2, 27), 1, QDate(2028, 2, 28), true},
        {QDate(2000, 3, 1), QDate(2027, 2, 26), 1, QDate(2027, 2, 27), false},
    };
    // DueBirthday returns a date, and an invalid one stands for "not due".
    for (const Case& c : cases)
        EXPECT_EQ(DueBirthday(c.birthday, c.last, c.added, c.today).isValid(), c.due)
            << c.birthday.toString().toStdString() << " " << c.today.toString().toStdString();
}

TEST(Reminders, EveryDueEntryIsShownAcrossTheYearEnd)
{
    TShellTestDir dir;
    QString guid;
    {
        auto w = StartWindow();  // creates the database
    }
    {
        // A connection of the test's own to the same database file, opened after the first window
        // is gone and closed before the second one starts.
        TZConnection c(QStringLiteral("reminderSetup"));
        c.Protocol = QStringLiteral("sqlite-3");
        c.Database = dir.File(QStringLiteral("Vanto.sq3"));
        // Parameter 2 holds the day of the last reminder check. Any row from the first start is
        // removed, so that exactly the one below counts.
        c.ExecuteDirect(QStringLiteral("DELETE FROM param WHERE ParNr=2"));
        // The day is stored as a number counted from 30 December 1899; 30 December 2026 comes out
        // as 46386.
        c.ExecuteDirect(QStringLiteral("INSERT INTO param (ParNr, ParName, ValFloat) VALUES (2, 'LastTestTermin', ?)"),
                        {double(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 30)))});
        // With the last check on 30 December and today set to 2 January, Anna and Bernd are due.
        // Clara's day was covered by the last check, and Dora's is weeks away.
        const QList<QPair<QString, QString>> adr = {{"Anna", "1970-01-01"}, {"Bernd", "1990-01-02"},
                                                     {"Clara", "1985-12-31"}, {"Dora", "2000-02-29"}};
        for (const auto& a : adr)
            c.ExecuteDirect(QStringLiteral("INSERT INTO adr (Bezeichnung, GebDatum) VALUES (?, ?)"), {a.first, a.second});
        // Two entries on different days on both sides of the year end, so that showing just one of
        // them, or only those of the new year, fails.
        c.ExecuteDirect(QStringLiteral("INSERT INTO historie (Bezeichnung, Datum) VALUES ('Reparatur 1', '2026-12-31 10:00:00')"));
        c.ExecuteDirect(QStringLiteral("INSERT INTO historie (Bezeichnung, Datum) VALUES ('Reparatur 2', '2027-01-01 08:00:00')"));
        c.ExecuteDirect(QStringLiteral("INSERT INTO projekt (Bezeichnung, Termin, Typ) VALUES ('Platine A', '2027-01-01', 0)"));
        // Typ is left out here, unlike in the row above, and the project still has to be reported.
        c.ExecuteDirect(QStringLiteral("INSERT INTO projekt (Bezeichnung, Termin) VALUES ('Platine B', '2026-12-31')"));
        c.Disconnect();
    }
    TTestResponder responder;
    QStringList texts;
    auto keep = [&](const TDialogRequest& r) { texts << r.Text; };
    // One box is expected for each kind, and the texts are kept in the order shown: birthdays at
    // 0, history at 1, projects at 2.
    responder.Expect(TDialogKind::Message, QStringLiteral("Geburtstag"), OkAnswer(), keep);
    responder.Expect(TDialogKind::Message, QStringLiteral("Historie"), OkAnswer(), keep);
    responder.Expect(TDialogKind::Message, QStringLiteral("Projekt"), OkAnswer(), keep);
    auto w = std::make_unique<TfrmMain>();
    // The clock is replaced before the activation, because the reminders run during the start.
    // StartWindow would leave no room for this.
    w->Today = [] { return QDate(2027, 1, 2); };
    Activate(*w);
    // All three texts must have arrived before they are read by index below.
    ASSERT_TRUE(WaitUntil([&] { return texts.size() == 3; }, 10000));
    EXPECT_TRUE(texts[0].contains(QLatin1String("Anna")));
    EXPECT_TRUE(texts[0].contains(QLatin1String("Bernd")));
    EXPECT_FALSE(texts[0].contains(QLatin1String("Clara")));
    EXPECT_FALSE(texts[0].contains(QLatin1String("Dora")));
    EXPECT_TRUE(texts[1].contains(QLatin1String("Reparatur 1")) && texts[1].contains(QLatin1String("Reparatur 2")));
    EXPECT_TRUE(texts[2].contains(QLatin1String("Platine A")) && texts[2].contains(QLatin1String("Platine B")));
    EXPECT_TRUE(AppContext().GuidCheckPending);
}

}  // namespace
