// The shared grid services, layout keeping, embedded forms and the debug list
// as the running main window gives them: grids made by a page or a dialog get
// them without code of their own.
#include "AppTestUtil.h"

#include "app/fMain.h"
#include "common/GridContext.h"
#include "common/GridSort.h"
#include "common/Popup.h"
#include "db/GridCommandMenu.h"
#include "common/uErrMessages_LogSink.h"
#include "db/RecordToolbar.h"
#include "db/fSqlConsole.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Form.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QEnterEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Answers from the log, not from the connection object: true once the model holds the connect
// message. A window without a log sink counts as not connected yet, so the function can be polled
// during the start.
bool ShellConnected(TfrmMain& w)
{
    if (!w.LogSink) return false;
    // Lines still waiting in the sink are moved to the model first; the loop below sees the model
    // alone.
    w.LogSink->Flush();
    TLogListModel* m = w.LogSink->Model();
    for (int i = 0; i < m->Count(); ++i)
        if (m->Line(i).contains(QLatin1String("Database connected."))) return true;
    return false;
}

// Returns a window whose database is connected. A timeout is recorded with EXPECT, since ASSERT
// cannot be used in a function that returns a value; the caller then still gets the window.
std::unique_ptr<TfrmMain> StartShellWindow()
{
    auto w = std::make_unique<TfrmMain>();
    w->show();
    w->activateWindow();
    // Where the window is not activated within 300 ms, the activation handler is called by hand,
    // so the start work tied to it runs all the same.
    if (!WaitUntil([&] { return !w->FirstActivation; }, 300)) w->FormActivate();
    EXPECT_TRUE(WaitUntil([&] { return ShellConnected(*w); }, 10000));
    return w;
}

// The insert order B, A, C makes ID order and name order differ: by ID "Kiste B" comes before
// "Kiste A", by name after it. A sort by name is therefore visible in the first record.
void AddBoxes(TZConnection& db)
{
    for (const char* name : {"Kiste B", "Kiste A", "Kiste C"})
        db.ExecuteDirect(QStringLiteral("INSERT INTO kiste (Bezeichnung) VALUES (?)"), {QLatin1String(name)});
}

// A widget can have one layout, so an existing one is reused. Adding w to it makes the page its Qt
// parent, and the page then deletes it.
QWidget* PlaceOn(QWidget* page, QWidget* w)
{
    QLayout* lay = page->layout() ? page->layout() : new QVBoxLayout(page);
    lay->addWidget(w);
    return w;
}

// What a feature page does on the boxes tab: its query, registered with the
// window, and a grid that shows it. No handler is attached here.
struct TBoxPage {
    TZQuery qKiste{QStringLiteral("qKiste")};
    TDataSource dsKiste;
    // Created without a parent and handed to the window's tab by PlaceOn, so it is deleted with
    // the window, while the query and the data source belong to this struct.
    TDBGrid* grdKiste = nullptr;
    // The page outlives the window in the tests, so that the window's close
    // still sees its query: it may unregister only from a window still there.
    QPointer<TfrmMain> window_;
    TfrmMain& w;
    explicit TBoxPage(TfrmMain& window) : window_(&window), w(window)
    {
        qKiste.Connection = &w.DB;
        qKiste.SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung, Info FROM kiste ORDER BY ID"));
        dsKiste.SetDataSet(&qKiste);
        grdKiste = new TDBGrid(nullptr, QStringLiteral("grdKiste"));
        PlaceOn(w.Tab(QStringLiteral("tabKiste")), grdKiste);
        grdKiste->SetDataSource(&dsKiste);
        // Registration comes before Open, with the grid already on its tab, so the window knows
        // the query when its first records arrive.
        w.RegisterQuery(&qKiste);
        qKiste.Open();
        // The tab is brought to the front and laid out, because the tests click at positions taken
        // from the visible grid.
        w.pgMain->setCurrentWidget(w.Tab(QStringLiteral("tabKiste")));
        QApplication::processEvents();
    }
    ~TBoxPage()
    {
        // The QPointer turns null when the window is destroyed. In the tests the window goes
        // first, so this call is skipped there; it matters for a page that ends before its window.
        if (window_) window_->UnregisterQuery(&qKiste);
    }
    // Gives the column's index, which the tests also use as the header section, or -1 if no column
    // shows the field.
    int Section(const char* field) const
    {
        for (int i = 0; i < grdKiste->Columns().Count(); ++i)
            if (grdKiste->Columns()[i]->FieldName() == QLatin1String(field)) return i;
        return -1;
    }
    // Moves the query to its first record, so the current row changes as a side effect. After a
    // sort the result shows which name leads.
    QString First()
    {
        qKiste.First();
        return qKiste.FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    }
};

void ClickTitle(TDBGrid* grid, int section, Qt::MouseButton button = Qt::LeftButton)
{
    QHeaderView* h = grid->horizontalHeader();
    // The header's viewport receives the mouse, in its own coordinates. The point lies 4 pixels
    // right of the section's left edge at half height; sectionViewportPosition already allows for
    // horizontal scrolling.
    QTest::mouseClick(h->viewport(), button, {}, QPoint(h->sectionViewportPosition(section) + 4, h->height() / 2));
}

// The point is in viewport coordinates, so clicks with it have to go to grid->viewport() and not
// to the grid.
QPoint CellCentre(TDBGrid* grid, int row, int col)
{
    return grid->visualRect(grid->model()->index(row, col)).center();
}

QString TableFileText(const TShellTestDir& dir)
{
    return QString::fromUtf8(TShellTestDir::Read(dir.File(QStringLiteral("Tables.txt"))));
}

}  // namespace

TEST(GridServices, TitleClickSortsAndOrderAndWidthSurviveARestart)
{
    TShellTestDir dir;
    // Written before the window starts, as the sort order is kept between runs just with this
    // setting. DialogGridsSortAndKeepTheirColumns runs without it and finds no order.
    TShellTestDir::Write(dir.Ini(), "[Programm]\nTableSaveSort=1\n");
    int width = 0;
    {
        // Locals are destroyed in reverse order, so the page must be declared before the window to
        // outlive it, yet it needs the window to be built. The optional reserves the place and
        // emplace fills it later.
        std::optional<TBoxPage> page;
        auto w = StartShellWindow();
        AddBoxes(w->DB);
        page.emplace(*w);
        // Used below as column index, header section and visual position alike, which holds
        // because no column has been moved yet.
        const int name = page->Section("Bezeichnung");
        ASSERT_GE(name, 0);
        ClickTitle(page->grdKiste, name);
        // The clicked field leads and ID follows as second key, which gives rows with equal names
        // a fixed order.
        EXPECT_EQ(page->qKiste.SortedFields(), QStringLiteral("Bezeichnung;ID"));
        EXPECT_EQ(page->First(), QStringLiteral("Kiste A"));
        page->grdKiste->horizontalHeader()->resizeSection(name, 333);
        // The field keeps its width in characters, not in the 333 pixels set above. The value is
        // noted here to be compared exactly after the restart, while the pixel width gets a
        // tolerance of 12.
        width = page->qKiste.FieldByName(QStringLiteral("Bezeichnung"))->DisplayWidth();
        // Dragging the name to the front gives its field the first place.
        page->grdKiste->horizontalHeader()->moveSection(name, 0);
        EXPECT_EQ(page->qKiste.FieldByName(QStringLiteral("Bezeichnung"))->Index(), 0);
    }
    // Read after the block has destroyed the window, so the layout must be on disk by then. The
    // key is made of the window's and the query's name.
    EXPECT_TRUE(TableFileText(dir).contains(QStringLiteral("frmMain.qKiste=Bezeichnung;ID;0")));
    std::optional<TBoxPage> page;
    // A second start in the same directory. The boxes are not added again, since the database of
    // the first run still holds them.
    auto w = StartShellWindow();
    page.emplace(*w);
    EXPECT_EQ(page->qKiste.SortedFields(), QStringLiteral("Bezeichnung;ID"));
    EXPECT_EQ(page->First(), QStringLiteral("Kiste A"));
    TField* name = page->qKiste.FieldByName(QStringLiteral("Bezeichnung"));
    EXPECT_EQ(name->DisplayWidth(), width);
    EXPECT_EQ(name->Index(), 0);
    ASSERT_GT(page->grdKiste->Columns().Count(), 0);
    EXPECT_EQ(page->grdKiste->Columns()[0]->FieldName(), QStringLiteral("Bezeichnung"));
    EXPECT_NEAR(page->grdKiste->columnWidth(0), 333, 12) << "the width comes back within a character";
}

TEST(GridServices, RightClickOnADataCellOpensTheCommandMenu)
{
    TShellTestDir dir;
    std::optional<TBoxPage> page;
    auto w = StartShellWindow();
    AddBoxes(w->DB);
    page.emplace(*w);
    ASSERT_NE(w->GridMenu(), nullptr);
    QMenu* popPrint = w->GridMenu()->popPrint;
    EXPECT_FALSE(popPrint->isVisible());
    QTest::mouseClick(page->grdKiste->viewport(), Qt::RightButton, {}, CellCentre(page->grdKiste, 1, 1));
    ASSERT_TRUE(popPrint->isVisible());
    // One menu serves the window's grids, so the test asks which dataset its entries would act on:
    // it must be the one behind the clicked cell.
    EXPECT_EQ(TGridCommandMenu::DatasetOf(w->GridMenu()->mnPopRefresh), &page->qKiste);
    EXPECT_TRUE(w->GridMenu()->mnPopExportCsv->isEnabled());
    EXPECT_EQ(w->GridMenu()->mnPopExportCsv->text(), QStringLiteral("Export CSV-Format"));
    // Hidden before the next click; otherwise the later check that the title click leaves this
    // menu closed would find it still open.
    popPrint->hide();
    // A right click on a title opens the column menu instead.
    ClickTitle(page->grdKiste, 0, Qt::RightButton);
    QMenu* popTbl = ColumnMenu().popTbl();
    ASSERT_TRUE(WaitUntil([&] { return popTbl->isVisible(); }));
    EXPECT_FALSE(popPrint->isVisible());
    // The query selects three fields, ID, Bezeichnung and Info, and the column menu has at least
    // an entry for each.
    ASSERT_GE(popTbl->actions().size(), 3);
    EXPECT_EQ(popTbl->actions().first()->text(), page->qKiste.Fields(0)->DisplayLabel());
    popTbl->hide();
    // Every cell is drawn by the shared colours: a key column gets the read-only box.
    EXPECT_TRUE(bool(page->grdKiste->OnDrawColumnCell));
    // The handler hands back its editor through this reference. Staying nullptr means that it
    // offers none and the grid uses its own.
    QWidget* editor = nullptr;
    page->grdKiste->OnSelectEditor(page->grdKiste, 0, page->qKiste.FieldByName(QStringLiteral("ID")), editor);
    auto* box = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isReadOnly());
    // Read-only mode: no editor of the window's own.
    w->stBarDblClick(0);
    // Reset first, because a handler that declines may leave the reference untouched, and the box
    // from the call above would then look like a new answer.
    editor = nullptr;
    page->grdKiste->OnSelectEditor(page->grdKiste, 0, page->qKiste.FieldByName(QStringLiteral("ID")), editor);
    EXPECT_EQ(editor, nullptr);
}

namespace {
// A dialog that keeps its layout: one grid over one query.
class TfrmBoxList : public TForm {
public:
    TfrmBoxList(TfrmMain& w) : TForm(&w, QStringLiteral("frmBoxList"))
    {
        qKisteL.Connection = &w.DB;
        qKisteL.SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM kiste ORDER BY ID"));
        ds.SetDataSet(&qKisteL);
        auto* lay = new QVBoxLayout(this);
        grid = new TDBGrid(this, QStringLiteral("grdBoxList"));
        lay->addWidget(grid);
        grid->SetDataSource(&ds);
        qKisteL.Open();
        resize(500, 300);
        // Called last, with the grid in place, the query open and the size set. The test reads the
        // kept column width right after construction, without showing the dialog, so the layout
        // has to be back by the end of this constructor.
        FormCreated();
    }
    // The query's name is part of the key under which the layout is kept, as in
    // "frmBoxList.qKisteL.Bezeichnung"; renaming it loses the widths already stored.
    TZQuery qKisteL{QStringLiteral("qKisteL")};
    TDataSource ds;
    TDBGrid* grid = nullptr;
};
}  // namespace

TEST(GridServices, DialogGridsSortAndKeepTheirColumns)
{
    TShellTestDir dir;
    auto w = StartShellWindow();
    AddBoxes(w->DB);
    int width = 0;
    {
        TfrmBoxList dlg(*w);
        dlg.show();
        QApplication::processEvents();
        // Section 1 is Bezeichnung, the second field of the dialog's SELECT.
        ClickTitle(dlg.grid, 1);
        EXPECT_EQ(dlg.qKisteL.SortedFields(), QStringLiteral("Bezeichnung;ID"));
        dlg.grid->horizontalHeader()->resizeSection(1, 280);
        width = dlg.qKisteL.FieldByName(QStringLiteral("Bezeichnung"))->DisplayWidth();
        dlg.close();
    }
    // The main window is still running here, so the dialog's widths must be written when the
    // dialog goes and not at the end of the program.
    EXPECT_TRUE(TableFileText(dir).contains(QStringLiteral("frmBoxList.qKisteL.Bezeichnung=")));
    TfrmBoxList again(*w);
    EXPECT_EQ(again.qKisteL.FieldByName(QStringLiteral("Bezeichnung"))->DisplayWidth(), width);
    // Sort orders are kept only with TableSaveSort.
    EXPECT_TRUE(again.qKisteL.SortedFields().isEmpty());
}

TEST(EmbeddedForms, EscapeAndEnterInEveryConsoleControlLeaveItShown)
{
    TShellTestDir dir;
    auto w = StartShellWindow();
    w->pgExtra->setCurrentWidget(w->Tab(QStringLiteral("tabExtraDatabase")));
    w->pgMain->setCurrentWidget(w->Tab(QStringLiteral("tabExtras")));
    QApplication::processEvents();
    TfrmSqlConsole* console = w->SqlConsole;
    ASSERT_TRUE(console->isVisible());
    EXPECT_EQ(console->objectName(), QStringLiteral("frmSqlConsole"));
    EXPECT_TRUE(console->IsEmbedded());
    // Although visible, an embedded form must not count as the active child form, or commands
    // meant for a window of its own would reach it.
    EXPECT_NE(ActiveChildForm(), console);
    QList<QWidget*> controls;
    // Hidden controls and those that take no focus are left out, since a user could not press a
    // key in them.
    for (QWidget* c : console->findChildren<QWidget*>())
        if (c->focusPolicy() != Qt::NoFocus && c->isVisible()) controls << c;
    // Guards the loop below, which would pass without testing anything if the list were empty.
    ASSERT_GE(controls.size(), 5);
    for (QWidget* c : controls) {
        // Return is the key of the main block and Enter that of the number pad; Qt reports them as
        // different keys.
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            c->setFocus();
            QTest::keyClick(c, key);
            ASSERT_TRUE(console->isVisible()) << c->objectName().toStdString() << " key " << key;
        }
    }
    // A form shown as its own window still closes on Escape.
    TForm dlg(w.get(), QStringLiteral("frmOwnWindow"));
    dlg.show();
    // The counterpart to the loop above: Escape does close a form in general, so the console stays
    // because it is embedded and not because the key is ignored.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(MainWindow, TitleNamesTheProgramOnce)
{
    TShellTestDir dir;
    TfrmMain w;
    const QString title = w.windowTitle();
    // A count of exactly 1 catches both a missing name and a doubled one. The window is not shown,
    // so the constructor alone must have set the title.
    EXPECT_EQ(title.count(QStringLiteral("Vanto V")), 1) << title.toStdString();
    // The platform appends the display name unless the title ends with it.
    const QString display = QGuiApplication::applicationDisplayName();
    EXPECT_TRUE(display.isEmpty() || title.endsWith(display)) << display.toStdString();
}

TEST(DebugList, ClickDoubleClickAndMenu)
{
    TShellTestDir dir;
    TfrmMain w;
    w.show();
    EXPECT_EQ(w.chkDebugPause->text(), QStringLiteral("&Pause Log"));
    EXPECT_EQ(w.spDebugClear->toolTip(), QStringLiteral("Leere Log"));
    auto* errClear = w.findChild<QPushButton*>(QStringLiteral("btnClearErrMsg"));
    ASSERT_NE(errClear, nullptr);
    EXPECT_EQ(errClear->text(), QStringLiteral("Leere ErrMessages"));
    // isHidden asks whether the button itself was hidden. isVisible would be false anyway while
    // its tab is not in front and would prove nothing.
    EXPECT_TRUE(errClear->isHidden()) << "only for [Debug] Mode=2";
    // Lines from the start that still wait in the sink are brought in before Clear removes them.
    // Cleared without the flush, they could arrive later and spoil the count of 2.
    w.LogSink->Flush();
    w.LogSink->Model()->Clear();
    w.pgExtra->setCurrentWidget(w.Tab(QStringLiteral("tabExtraLog")));
    w.pgMain->setCurrentWidget(w.Tab(QStringLiteral("tabExtras")));
    w.AddLogMsg(QStringLiteral("E: Fehler im Test"), 0, 0xC0C0FF);
    w.AddLogMsg(QStringLiteral("Zweite Zeile"), 0, 0);
    w.LogSink->Flush();
    QApplication::processEvents();
    ASSERT_EQ(w.LogSink->Model()->Count(), 2);
    // The signal is emitted by hand to run the code that enables the entries, without opening a
    // popup that would have to be closed again.
    emit w.popDebugLog->aboutToShow();
    EXPECT_FALSE(w.mnDebugLogCopy->isEnabled()) << "no line selected";
    const QRect first = w.lstDebug->visualRect(w.LogSink->Model()->index(0));
    QTest::mouseClick(w.lstDebug->viewport(), Qt::LeftButton, {}, first.center());
    const QString line = w.LogSink->Model()->Line(0);
    // endsWith leaves room for a prefix before the message text. From here on the whole line,
    // prefix included, is what the status panel and the clipboard must show.
    EXPECT_TRUE(line.endsWith(QLatin1String("E: Fehler im Test")));
    EXPECT_EQ(w.stBarPanel1->text(), line);
    EXPECT_EQ(w.stBarTag, 0xC0C0FF);
    emit w.popDebugLog->aboutToShow();
    EXPECT_TRUE(w.mnDebugLogCopy->isEnabled());
    // Emptied first, so the text found afterwards can come from the copy command alone.
    QApplication::clipboard()->clear();
    w.mnDebugLogCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), line);
    {
        TTestResponder responder;
        QString shown;
        TDialogAnswer ok;
        ok.Result = mrOK;
        // The responder answers the message box with OK, which would otherwise wait for a user,
        // and the callback keeps its text for the comparison below.
        responder.Expect(TDialogKind::Message, QString(), ok, [&](const TDialogRequest& r) { shown = r.Text; });
        QApplication::clipboard()->clear();
        QTest::mouseDClick(w.lstDebug->viewport(), Qt::LeftButton, {}, first.center());
        EXPECT_EQ(shown, line);
        EXPECT_EQ(QApplication::clipboard()->text(), line);
    }
    w.mnDebugLogCopyAll->trigger();
    // Each line ends with a line feed, the last one too: two lines give two line feeds.
    EXPECT_EQ(QApplication::clipboard()->text(), line + QLatin1Char('\n') + w.LogSink->Model()->Line(1) + QLatin1Char('\n'));
    w.mnDebugLogClear->trigger();
    EXPECT_EQ(w.LogSink->Model()->Count(), 0);
    // With an empty list the command still writes to the clipboard, replacing the two lines copied
    // before with an empty text.
    w.mnDebugLogCopyAll->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
}

TEST(GridServices, AddressGridFlagsGetTheYesNoList)
{
    TShellTestDir dir;
    auto w = StartShellWindow();
    w->DB.ExecuteDirect(QStringLiteral("INSERT INTO adr (Bezeichnung, Lieferant) VALUES ('Lieferant A', 0)"));
    TZQuery qAdr(QStringLiteral("qAdr"));
    qAdr.Connection = &w->DB;
    qAdr.SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung, Lieferant FROM adr ORDER BY ID"));
    TDataSource ds(&qAdr);
    auto* grdAddr = new TDBGrid(nullptr, QStringLiteral("grdAddr"));
    PlaceOn(w->Tab(QStringLiteral("tabAdrUeb")), grdAddr);
    grdAddr->SetDataSource(&ds);
    qAdr.Open();
    TField* flag = qAdr.FieldByName(QStringLiteral("Lieferant"));
    QWidget* editor = nullptr;
    // Column 2 is Lieferant, the third field of the SELECT. The handler is called directly, so no
    // cell has to be opened for editing.
    grdAddr->OnSelectEditor(grdAddr, 2, flag, editor);
    auto* list = qobject_cast<QComboBox*>(editor);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(1), QStringLiteral("Ja"));
    // The list index equals the stored number: the row was inserted with 0, so entry 0 is current,
    // and choosing entry 1, "Ja", writes 1 to the field.
    EXPECT_EQ(list->currentIndex(), 0);
    list->setCurrentIndex(1);
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the signal
    // that carries the choice to the field is sent by hand.
    emit list->activated(1);
    EXPECT_EQ(flag->AsInteger(), 1);
    qAdr.Post();
    // A name column of the same grid keeps the grid's own editor.
    editor = nullptr;
    grdAddr->OnSelectEditor(grdAddr, 1, qAdr.FieldByName(QStringLiteral("Bezeichnung")), editor);
    EXPECT_EQ(editor, nullptr);
    // The query and the data source are locals declared after the window and so are destroyed
    // before it. Deleting the grid here keeps it from outliving its data on the window's tab.
    delete grdAddr;
}

// A command chosen with the mouse from a menu: its message stays on the line when
// the menu has closed and the pointer rests on a control without a hint, a hint
// shown meanwhile gives it back, and only after the user's next click may a
// saying come.
TEST(ShellStatusLine, AMenuCommandsMessageStaysUntilTheNextAction)
{
    TWorkshop w;
    TTestResponder r;
    TfrmMain* m = w.Main();
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabExtras")));
    m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraDatabase")));
    QApplication::processEvents();
    auto* button = m->SqlConsole->spDExp;
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    auto* entry = m->SqlConsole->popExp->findChild<QAction*>(QStringLiteral("mnDBKiCADSQL"));
    // findChild sees actions owned by the menu. An action can be shown in a menu and belong to
    // another object, so the menu's action list is searched as well.
    if (!entry)
        for (QAction* a : m->SqlConsole->popExp->actions())
            if (a->objectName() == QLatin1String("mnDBKiCADSQL")) entry = a;
    ASSERT_NE(entry, nullptr);
    bool clicked = false;
    // Set up before the button is clicked, because an open menu may run its own event loop and
    // hold up mouseClick until it closes. The timer fires inside that loop and picks the entry.
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // With no menu open after 50 ms, clicked stays false and the wait below fails after 5
        // seconds.
        if (!menu) return;
        const QPoint at = menu->actionGeometry(entry).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
        clicked = true;
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return clicked && !QApplication::activePopupWidget(); }, 5000));
    QApplication::processEvents();
    m->LogSink->Flush();
    const QString message = m->stBarPanel1->text();
    ASSERT_TRUE(message.startsWith(QLatin1String("KiCAD View file created: "))) << message.toStdString();
    // Sends the enter event straight to the widget, so the result does not depend on where the
    // real pointer is. It sends no leave event to the widget entered before.
    auto enter = [](QWidget* target) {
        QEnterEvent e(QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), target->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(target, &e);
        QApplication::processEvents();
    };
    // The pointer rests where the menu was, on the console's editor (no hint).
    QWidget* editor = m->SqlConsole->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->toolTip().isEmpty() && editor->statusTip().isEmpty());
    enter(editor);
    EXPECT_EQ(m->stBarPanel1->text(), message);
    // A button's hint is shown while the pointer is on it; off it, the message is back.
    ASSERT_FALSE(button->toolTip().isEmpty());
    enter(button);
    EXPECT_EQ(m->stBarPanel1->text(), button->toolTip());
    // Sent by hand, as a real pointer would leave the button before it reaches the editor.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    enter(editor);
    EXPECT_EQ(m->stBarPanel1->text(), message);
    // The user's next action: the line is idle, and a saying may come.
    QTest::mouseClick(editor, Qt::LeftButton);
    enter(editor);
    EXPECT_NE(m->stBarPanel1->text(), message);
    EXPECT_FALSE(m->stBarPanel1->text().isEmpty());
    r.Verify();
}

// An error a routine caught and logged reads German on the message line, without
// the routine names; the log keeps its line as written.
TEST(ShellStatusLine, ACaughtErrorReadsGermanWithoutRoutineNames)
{
    TWorkshop w;
    // The stored text holds two statements, a SELECT and a DELETE, and the text as a whole is to
    // be refused. The row must be there before the Info page is opened.
    WorkshopInsert(w.DB(), QStringLiteral("param"),
                   {{QStringLiteral("ParNr"), 20}, {QStringLiteral("ValInt"), 9}, {QStringLiteral("ParName"), QStringLiteral("Kaputt:")},
                    {QStringLiteral("ValText"), QStringLiteral("SELECT 1; DELETE FROM bauteil")}});
    TfrmMain* m = w.Main();
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabExtras")));
    QTabBar* tabs = m->pgExtra->tabBar();
    const int info = m->pgExtra->indexOf(m->Tab(QStringLiteral("tabExtraInfo")));
    ASSERT_GE(info, 0);
    // Clicking the tab that is already current changes no page, so another one is chosen first if
    // Info is in front.
    if (m->pgExtra->currentIndex() == info) m->pgExtra->setCurrentIndex(0);
    QApplication::processEvents();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(info).center());
    ASSERT_EQ(m->pgExtra->currentIndex(), info);
    m->LogSink->Flush();
    const QString line = m->stBarPanel1->text();
    EXPECT_EQ(line.toStdString(), "Fehler: Nur eine einzelne SELECT-Anweisung wird ausgeführt");
    bool logged = false;
    // The same error in its logged form: English, with the routine name "ErrRaise" in front, while
    // the message line above had the German text without it. Other lines may surround it, so the
    // whole log is searched.
    for (int i = 0; i < m->LogSink->Model()->Count(); ++i)
        logged |= m->LogSink->Model()->Line(i).contains(QLatin1String("ErrRaise: Only a single SELECT statement is run"));
    EXPECT_TRUE(logged);
    // Parts are still in the table, so the DELETE behind the SELECT was not run.
    EXPECT_EQ(w.Value(QStringLiteral("SELECT COUNT(*) FROM bauteil")).toInt() > 0, true);
}

// The message line follows the pointer: a button's hint while it is under the
// pointer (the button carries it as its status tip too), a saying elsewhere.
TEST(ShellStatusLine, ShowsTheHintOfTheControlUnderThePointerElseASaying)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
    QApplication::processEvents();
    auto* button = m->findChild<QToolButton*>(QStringLiteral("spFilterBauteil"));
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->toolTip().isEmpty());
    auto enter = [](QWidget* target) {
        QEnterEvent e(QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), target->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(target, &e);
        QApplication::processEvents();
    };
    enter(button);
    EXPECT_EQ(button->statusTip(), button->toolTip());
    EXPECT_EQ(m->stBarPanel1->text(), button->toolTip());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QApplication::processEvents();
    // Which saying appears is not fixed, so it is only required to be there and to differ from the
    // hint. It is kept to see that the grid below leaves it alone.
    const QString saying = m->stBarPanel1->text();
    EXPECT_FALSE(saying.isEmpty());
    EXPECT_NE(saying, button->toolTip());
    // A control without a hint keeps the saying; the next button's hint replaces it at once.
    auto* grid = m->findChild<QWidget*>(QStringLiteral("grdBauteil"));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->toolTip().isEmpty());
    enter(grid);
    EXPECT_EQ(m->stBarPanel1->text(), saying);
    auto* save = m->findChild<QToolButton*>(QStringLiteral("spBSave"));
    ASSERT_NE(save, nullptr);
    // The step is skipped if the button has no hint. Otherwise its hint must appear on the enter
    // event alone, since no leave event was sent to the grid.
    if (!save->toolTip().isEmpty()) {
        enter(save);
        EXPECT_EQ(m->stBarPanel1->text(), save->toolTip());
    }
}
