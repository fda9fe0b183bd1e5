// Every "Gehe zu" button, jump entry and double-click, driven through the real
// control of the real main window on the workshop: afterwards the expected
// sheets are current and the target list stands on the expected record.
#include "app/fMain.h"
#include "db/Navigate.h"
#include "contacts/ContactsPage.h"
#include "contacts/fAdrInline.h"
#include "db/fSqlConsole.h"
#include "devices/DevicesPage.h"
#include "devices/EinzelPage.h"
#include "devices/HistPage.h"
#include "devices/uEinzel.h"
#include "orders/OrdersPage.h"
#include "parts/PartsPage.h"
#include "parts/TypTab.h"
#include "parts/fTypAuswahl.h"
#include "parts/CasePage.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/ProjectsPage.h"
#include "projects/uProjList.h"
#include "stock/PartStockPage.h"
#include "stock/StockPage.h"
#include "support/PageView.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopEinzel.h"
#include "support/WorkshopHist.h"
#include "support/PartSheets.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QMenu>
#include <QLineEdit>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Rows a case adds before the main window opens.
struct TJumpExtra {
    // Both IDs stay 0 until a case's data step inserts the journal row. The source step of the
    // same case then reads the ID to find that row in the list, so the two steps have to use the
    // same member.
    qint64 moveOrder = 0, moveProject = 0;  // journal rows naming an order, a project position
    qint64 projectOrder = 0;                // an order line of a project
    qint64 knowledge = 0;                   // a knowledge entry
    // Filled only by cases whose data step calls AddEinzelRows. A case that reads it in its source
    // or key step without that call would look for a record nobody inserted.
    workshop::TEinzelRows einzel;
    // Filled the same way by AddWorkshopHistory. The IDs are known only after that call, so
    // updates that attach an address or a date to these rows have to follow it in the data step.
    TWorkshopHistIds hist;
};

// What the callbacks of a case get to work with. The members refer to objects in the test body, so
// a context must not outlive it. Record IDs reach the callbacks only through here: each test
// builds its own workshop, while the case table is built once and cannot hold IDs itself.
struct TJumpCtx {
    TWorkshop& w;
    TfrmMain* m;
    const TWorkshopIds& id;
    TJumpExtra& x;
};

// The gestures JumpAct can make. MenuOfButton is a left click on a button followed by a menu
// entry, GridMenu a right click on the grid's current row followed by one, and Return a key press
// with the focus on the control.
enum class TJumpAct { Click, DblClick, MenuOfButton, GridMenu, Return };

// One row of the table, used by the test in this order: data before the main window opens, source
// to stand on the starting record, control with act and entry for the gesture, then sheets, target
// and key to judge the result. The table fills it by position, so a new member in the middle
// shifts every row.
struct TJumpCase {
    const char* name;
    // Runs on the database before the main window exists, so the window already finds the rows
    // when it loads. An empty one is written {} in the table and skipped by the test.
    std::function<void(TWorkshop&, TJumpExtra&)> data;  // may be empty
    // Has to return a dataset that is open and not empty, otherwise the test stops before the
    // gesture.
    std::function<TDataSet*(TJumpCtx&)> source;           // shows the source page, stands on the record
    const char* control;                               // the button, grid or edit by objectName
    TJumpAct act;
    // Click and Return ignore it. For DblClick a null means the first column; the console cases
    // name one, because there the column decides where the jump goes.
    const char* entry;                                 // the menu entry for the menu acts, the column for a grid
    QStringList sheets;                                // sheets that must be current afterwards
    // Called only after the gesture, so it sees the pages as the jump left them. One case also
    // uses it to check a button's state at that moment.
    std::function<TDataSet*(TJumpCtx&)> target;
    // A callback and not a number, because the IDs exist only once the workshop and the data step
    // have run.
    std::function<qint64(TJumpCtx&)> key;
};

// Shows the sheets, outermost first.
void JumpShow(TfrmMain* m, const QStringList& sheets)
{
    // A failed assertion leaves only this function, and the caller carries on. Jump cases notice
    // it through HasFatalFailure once their source step is back.
    for (const QString& s : sheets) {
        QWidget* sheet = m->Tab(s);
        ASSERT_TRUE(sheet) << s.toStdString();
        BringIntoView(sheet);
    }
}

// Makes the record with this ID current and returns the dataset as it came, null included. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value; after a miss
// the caller goes on from whatever record is current, with the test already marked as failed.
TDataSet* JumpOn(TDataSet* d, qint64 key)
{
    EXPECT_TRUE(d && d->Active()) << "source list not open";
    if (d && d->Active()) {
        EXPECT_TRUE(d->Locate(QStringLiteral("ID"), key)) << "source record " << key;
    }
    // Lets whatever the change of record has queued run before the caller clicks a control that
    // depends on it.
    QApplication::processEvents();
    return d;
}

// Searches by objectName through the whole window and takes the first match that is on screen, so
// a hidden widget of the same name on another page is passed over. Null when none is visible.
QWidget* JumpVisible(TfrmMain* m, const QString& name)
{
    for (QWidget* w : m->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Climbs to the nearest enclosing tab widget, since QTabWidget keeps its pages in an inner stack
// and is not their direct parent. Only that one level is judged: an inner sheet can be current
// while its outer page is hidden. That is why cases name each level, such as tabProjekt,
// tabPProjekt and tabPPos. A sheet that is not found counts as not current.
bool JumpSheetCurrent(TfrmMain* m, const QString& name)
{
    QWidget* sheet = m->Tab(name);
    for (QWidget* p = sheet ? sheet->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* t = qobject_cast<QTabWidget*>(p)) return t->currentWidget() == sheet;
    return false;
}

// Finds the entry by objectName, not by its caption, among the menu's own entries; submenus are
// not searched. A null menu, which is what the callers' cast yields when no popup is open, fails
// with a message. The entry is hit with a real mouse click at its place in the menu, so the menu
// closes and reacts as it does for a user.
void JumpClickEntry(QMenu* menu, const QString& entry)
{
    ASSERT_TRUE(menu) << "no menu came up";
    QAction* hit = nullptr;
    // Hidden entries do not count, so an entry the menu hides for the current list fails here. The
    // loop does not stop at a hit: of several visible entries with the same name the last one is
    // taken.
    for (QAction* a : menu->actions())
        if (a->objectName() == entry && a->isVisible()) hit = a;
    ASSERT_TRUE(hit) << entry.toStdString();
    // A click on a disabled entry would do nothing, and the case would then fail later with a
    // misleading message about sheets or records.
    ASSERT_TRUE(hit->isEnabled()) << entry.toStdString() << " disabled";
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(hit).center());
}

// The grid cell of the current row, in the named column (else the first).
QPoint JumpCellOf(TDBGrid* g, const char* column)
{
    // Stays at the first column when no name is given or the named column is missing; the latter
    // is also reported as a failure.
    int col = 0;
    if (column) {
        TColumn* c = g->Columns().ColumnByFieldName(QLatin1String(column));
        EXPECT_TRUE(c) << "no column " << column;
        if (c) col = c->Index();
    }
    // With no current cell the row is -1, and the maximum turns that into row 0. The position in
    // the column list serves as the model's column number, so both have to keep the same order.
    const QModelIndex at = g->model()->index(std::max(0, g->currentIndex().row()), col);
    // A cell scrolled out of sight has a rectangle outside the visible area, and a click there
    // would miss it. The point returned is in viewport coordinates, so callers must click on
    // g->viewport() and not on the grid.
    g->scrollTo(at);
    return g->visualRect(at).center();
}

// Makes the gesture of one case on its control. Assertions here end only this function, so the
// test has to ask HasFatalFailure afterwards before it compares sheets and records.
void JumpAct(TfrmMain* m, const TJumpCase& c)
{
    QWidget* control = JumpVisible(m, QLatin1String(c.control));
    ASSERT_TRUE(control) << "no visible " << c.control;
    ASSERT_TRUE(control->isEnabled()) << c.control << " is disabled";
    switch (c.act) {
    case TJumpAct::Click:
        QTest::mouseClick(control, Qt::LeftButton);
        break;
    case TJumpAct::MenuOfButton:
        QTest::mouseClick(control, Qt::LeftButton);
        // The menu has to be open when the click returns, since activePopupWidget is the only way
        // it is found. A menu that ran its own event loop would hold the click until it closed,
        // and nothing would be left to find.
        JumpClickEntry(qobject_cast<QMenu*>(QApplication::activePopupWidget()), QLatin1String(c.entry));
        break;
    case TJumpAct::DblClick: {
        // The grid class has no meta object of its own, so qobject_cast could not tell it from
        // another table view; dynamic_cast can.
        auto* g = dynamic_cast<TDBGrid*>(control);
        ASSERT_TRUE(g) << c.control << " is no grid";
        const QPoint at = JumpCellOf(g, c.entry);
        // The plain click first makes the cell current, as a user's first click would. In the
        // console cases this also moves the current column to the one named in the case, for
        // example Kiste_ID.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
        break;
    }
    case TJumpAct::GridMenu: {
        auto* g = dynamic_cast<TDBGrid*>(control);
        ASSERT_TRUE(g) << c.control << " is no grid";
        const QPoint at = JumpCellOf(g, nullptr);
        // The left click selects the row before the menu opens. The point comes from the current
        // row, so the record the source step chose stays the current one.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseClick(g->viewport(), Qt::RightButton, {}, at);
        JumpClickEntry(qobject_cast<QMenu*>(QApplication::activePopupWidget()), QLatin1String(c.entry));
        break;
    }
    case TJumpAct::Return:
        // Keys go to the grid itself, whereas the mouse gestures above go to its viewport.
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
        break;
    }
    // Work that the gesture has queued, such as a delayed change of page, gets to run before the
    // caller looks at the sheets.
    QApplication::processEvents();
}

// The current record's ID, or 0 when the dataset is null, closed or empty. The key of a case must
// therefore not be 0, or an empty target list would count as a match.
qint64 JumpIdOf(TDataSet* d)
{
    return d && d->Active() && !d->IsEmpty() ? d->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

TProjPage* JumpProjectPage(TfrmMain* m) { return m->Projects->Page; }

// ---- the cases -----------------------------------------------------------------------

TDataSet* JumpOrders(TJumpCtx& c, qint64 order)
{
    // The orders page is a single outer sheet, so one name is enough here; the projects pages need
    // two or three.
    JumpShow(c.m, {QStringLiteral("tabBestell")});
    return JumpOn(c.m->Orders->qBestell.get(), order);
}

// Stands on a part and, if given, one of its variants, with the named parts sheet in front. A
// variant of 0 asks for the part alone, as the case of the part's type does. The returned list is
// the variant list whatever the sheet; cases that start from stock, journal or supplier rows drop
// it and call JumpOn on their own list.
TDataSet* JumpPartsSheet(TJumpCtx& c, const char* sheet, qint64 part, qint64 variant)
{
    c.m->Parts->GotoBauteil(part, variant);
    // Shown after the jump to the part, so that this sheet ends up in front even if the jump has
    // brought up another.
    JumpShow(c.m, {QStringLiteral("tabBauteil"), QLatin1String(sheet)});
    return c.m->Parts->qBVari.get();
}

TDataSet* JumpAddresses(TJumpCtx& c, qint64 adr)
{
    JumpShow(c.m, {QStringLiteral("tabAdr"), QStringLiteral("tabAdrUeb")});
    return JumpOn(c.m->Contacts->qAdr, adr);
}

// Right-click into the grid's current row and choose the entry of the grid menu.
void JumpGridMenuEntry(TfrmMain* m, const char* grid, const char* entry)
{
    auto* g = dynamic_cast<TDBGrid*>(JumpVisible(m, QLatin1String(grid)));
    ASSERT_TRUE(g) << "no visible " << grid;
    // No column is named, so the click lands in the first column of the current row.
    const QPoint at = JumpCellOf(g, nullptr);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, at);
    JumpClickEntry(qobject_cast<QMenu*>(QApplication::activePopupWidget()), QLatin1String(entry));
    QApplication::processEvents();
}

// The address's part list, standing on the variant.
TDataSet* JumpAdrPart(TJumpCtx& c, qint64 adr, qint64 variant)
{
    // The address has to be current first, because the part list read next belongs to it.
    JumpAddresses(c, adr);
    TDataSet* d = c.m->Contacts->qAdrB;
    // Searched by variant and not by ID, so JumpOn does not fit here. The test for an open list
    // comes first, and a closed one is not searched.
    EXPECT_TRUE(d->Active() && d->Locate(QStringLiteral("BauteilVariante_ID"), variant));
    QApplication::processEvents();
    return d;
}

// The address's order list, chosen from the part list's grid menu as a user does.
TDataSet* JumpAdrOrder(TJumpCtx& c, qint64 adr, qint64 order)
{
    // Three steps that build on each other: the address becomes current, the part list's menu
    // swaps the lower area to the orders, and only then is there an order list to stand on. If the
    // menu step fails, the function still goes on and the lookup reports its own failure.
    JumpAddresses(c, adr);
    JumpGridMenuEntry(c.m, "grdAdrBaut", "mnAdrAnsBest");
    return JumpOn(c.m->Contacts->qAdrB1, order);
}

// The user opens the details of a history list (the address row lives there).
void JumpHistDetails(TfrmMain* m, const char* toggle)
{
    auto* b = qobject_cast<QAbstractButton*>(JumpVisible(m, QLatin1String(toggle)));
    ASSERT_TRUE(b) << toggle;
    // The button is a toggle: clicking it without looking would close details that are already
    // open, and the address button in them would vanish.
    if (!b->isChecked()) QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
}

// The appointments page standing on the row of the kind and record.
TDataSet* JumpAppointment(TJumpCtx& c, int typ, qint64 id)
{
    // Rows are found by kind and ID together. The list mixes records of several tables, whose IDs
    // can be equal: the cases here use kind 1 for a project, 2 for an order, 4 for a device and 5
    // for a single device. With the ID alone, an order with ID 3 could be taken for a project with
    // ID 3.
    JumpShow(c.m, {QStringLiteral("tabExtras"), QStringLiteral("tabExtraTermin")});
    TDataSet* t = c.m->Contacts->qTermin;
    EXPECT_TRUE(t->Active());
    // The break leaves the cursor on the row that was found, which is the row the double-click
    // will hit. Running through to the end leaves Eof set, and the check below turns that into a
    // failure.
    for (t->First(); t->Active() && !t->Eof(); t->Next())
        if (t->FieldByName(QStringLiteral("Typ"))->AsInteger() == typ && t->FieldByName(QStringLiteral("ID"))->AsLargeInt() == id) break;
    EXPECT_FALSE(t->Eof()) << "no appointment row of kind " << typ;
    QApplication::processEvents();
    return t;
}

// The SQL console with the result of the statement.
TDataSet* JumpConsole(TJumpCtx& c, const QString& sql)
{
    // Runs a statement as a user does, by typing it and clicking the button, and returns the
    // result set shown in the grid. A statement that yields no open result is caught by the Jump
    // test's check of its source. The cases rename columns with AS, as in ID AS Bestellen_ID,
    // because the double-click goes into a column of that name.
    JumpShow(c.m, {QStringLiteral("tabExtras"), QStringLiteral("tabExtraDatabase")});
    c.m->SqlConsole->memDebugSQL->setPlainText(sql);
    QTest::mouseClick(c.m->SqlConsole->btnDebugSQL, Qt::LeftButton);
    return c.m->SqlConsole->qDebugSet.get();
}

// The table of cases, built on the first call and kept for the whole run. The first call comes
// while gtest registers the tests, before a workshop or window exists, so nothing outside the
// callbacks may touch the database or a page. Test parameters are positions in this table.
const std::vector<TJumpCase>& JumpCases()
{
    static const std::vector<TJumpCase> cases = {
        // ---- orders tab ----
        {"order line to its first supplier", {}, [](TJumpCtx& c) { return JumpOrders(c, c.id.order1N4148); }, "spGotoAdrL1",
         TJumpAct::Click, nullptr, {"tabAdr", "tabAdrUeb"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->qAdr; },
         [](TJumpCtx& c) { return c.id.adrReichelt; }},
        {"order line to its second supplier", {}, [](TJumpCtx& c) { return JumpOrders(c, c.id.orderBC547); }, "spGotoAdrL2",
         TJumpAct::Click, nullptr, {"tabAdr", "tabAdrUeb"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->qAdr; },
         [](TJumpCtx& c) { return c.id.adrReichelt; }},
        {"order line to its part", {}, [](TJumpCtx& c) { return JumpOrders(c, c.id.orderBC547); }, "spGotoBauteil", TJumpAct::Click,
         nullptr, {"tabBauteil", "tabBBauteil"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Parts->qBauteil.get(); },
         [](TJumpCtx& c) { return c.id.partBC547; }},
        {"order line to its variant", {}, [](TJumpCtx& c) { return JumpOrders(c, c.id.orderBC547); }, "spGotoBauteilLG",
         TJumpAct::Click, nullptr, {"tabBauteil", "tabBGehause"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Parts->qBVari.get(); },
         [](TJumpCtx& c) { return c.id.varBC547B; }},
        {"order line to its first supplier row", {}, [](TJumpCtx& c) { return JumpOrders(c, c.id.order1N4148); }, "spGotoBauteilA1",
         TJumpAct::Click, nullptr, {"tabBauteil", "tabBLief"}, [](TJumpCtx& c) -> TDataSet* { return SuppliersOf(c.m)->qBAdr.get(); },
         [](TJumpCtx& c) { return c.id.supplier1N4148; }},
        {"order line to its second supplier row", {}, [](TJumpCtx& c) { return JumpOrders(c, c.id.orderBC547); }, "spGotoBauteilA2",
         TJumpAct::Click, nullptr, {"tabBauteil", "tabBLief"}, [](TJumpCtx& c) -> TDataSet* { return SuppliersOf(c.m)->qBAdr.get(); },
         [](TJumpCtx& c) { return c.id.supplierBC547; }},
        {"order line to its project",
         [](TWorkshop& w, TJumpExtra&) {
             // The button needs a project to go to, so the order line is given one before the
             // window loads it.
             w.DB().ExecuteDirect("UPDATE bestellen SET Projekt_ID=? WHERE ID=?", {w.Ids().projLichtorgel, w.Ids().orderBC547});
         },
         [](TJumpCtx& c) { return JumpOrders(c, c.id.orderBC547); }, "spGotoProjektBestell", TJumpAct::Click, nullptr,
         {"tabProjekt", "tabPProjekt", "tabPUebers"}, [](TJumpCtx& c) -> TDataSet* { return JumpProjectPage(c.m)->List->q.get(); },
         [](TJumpCtx& c) { return c.id.projLichtorgel; }},
        {"orders list menu to the variant", {}, [](TJumpCtx& c) { return JumpOrders(c, c.id.orderBC547); }, "grdBestell",
         TJumpAct::GridMenu, "mnGotoBautLgGeh", {"tabBauteil", "tabBGehause"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Parts->qBVari.get(); }, [](TJumpCtx& c) { return c.id.varBC547B; }},
        {"orders stock list menu to the stock row", {}, [](TJumpCtx& c) { return JumpOrders(c, c.id.orderBC547); },
         "grdLagerBestell", TJumpAct::GridMenu, "mnGotoBautKiste", {"tabBauteil", "tabBKiste"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Lager->qBKiste.get(); }, [](TJumpCtx& c) { return c.id.stockBC547A1; }},
        {"appointment of an order to the order line",
         [](TWorkshop& w, TJumpExtra&) {
             // Counted from today, so the appointment lies five days ahead on whatever day the
             // test runs; a fixed date would slip into the past.
             w.DB().ExecuteDirect("UPDATE bestellen SET Termin1=? WHERE ID=?", {QDate::currentDate().addDays(5), w.Ids().orderBC547});
         },
         [](TJumpCtx& c) -> TDataSet* {
             JumpShow(c.m, {QStringLiteral("tabExtras"), QStringLiteral("tabExtraTermin")});
             TDataSet* t = c.m->Contacts->qTermin;
             EXPECT_TRUE(t->Active());
             // The same search by kind and ID as in JumpAppointment, with kind 2 for an order.
             for (t->First(); t->Active() && !t->Eof(); t->Next())
                 if (t->FieldByName(QStringLiteral("Typ"))->AsInteger() == 2 &&
                     t->FieldByName(QStringLiteral("ID"))->AsLargeInt() == c.id.orderBC547)
                     break;
             EXPECT_FALSE(t->Eof()) << "no appointment row of the order";
             return t;
         },
         "grdTermin", TJumpAct::DblClick, nullptr, {"tabBestell"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Orders->qBestell.get(); }, [](TJumpCtx& c) { return c.id.orderBC547; }},
        {"appointment of an order hidden by the archive view to the order line",
         [](TWorkshop& w, TJumpExtra&) {
             w.DB().ExecuteDirect("UPDATE bestellen SET Termin1=? WHERE ID=?", {QDate::currentDate().addDays(5), w.Ids().orderBC547});
         },
         [](TJumpCtx& c) -> TDataSet* {
             // The orders page is put into its archive view before the appointments page is
             // opened, and it stays that way in the background while the double-click is made
             // there.
             JumpShow(c.m, {QStringLiteral("tabBestell")});
             QToolButton* archive = c.m->Orders->spBestelltArchiv;
             if (!archive->isChecked()) QTest::mouseClick(archive, Qt::LeftButton);
             EXPECT_TRUE(archive->isChecked());
             // Proves the starting point of the case: the open order cannot be found in the
             // archive view. Without this the jump could succeed in a list that held the line all
             // along.
             EXPECT_FALSE(c.m->Orders->qBestell->Locate(QStringLiteral("ID"), c.id.orderBC547)) << "the archive view shows the open line";
             return JumpAppointment(c, 2, c.id.orderBC547);
         },
         "grdTermin", TJumpAct::DblClick, nullptr, {"tabBestell"},
         [](TJumpCtx& c) -> TDataSet* {
             // The target step runs after the jump, so this checks that the jump itself has left
             // the archive view, without which the line would not be listed.
             EXPECT_FALSE(c.m->Orders->spBestelltArchiv->isChecked()) << "the archive view stays on";
             return c.m->Orders->qBestell.get();
         },
         [](TJumpCtx& c) { return c.id.orderBC547; }},
        // ---- parts tab ----
        {"stock row to its box", {},
         [](TJumpCtx& c) { JumpPartsSheet(c, "tabBKiste", c.id.part1N4148, c.id.var1N4148SOD80); return JumpOn(c.m->Lager->qBKiste.get(), c.id.stock1N4148A2); },
         "spGotoKiste", TJumpAct::Click, nullptr, {"tabKiste"}, [](TJumpCtx& c) -> TDataSet* { return &c.m->Stock->qKiste; },
         [](TJumpCtx& c) { return c.id.boxA2; }},
        {"stock row to its variant", {},
         [](TJumpCtx& c) { JumpPartsSheet(c, "tabBKiste", c.id.partBC547, c.id.varBC547B); return JumpOn(c.m->Lager->qBKiste.get(), c.id.stockBC547A1); },
         "spGotoKisteLager", TJumpAct::Click, nullptr, {"tabBauteil", "tabBGehause"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Parts->qBVari.get(); }, [](TJumpCtx& c) { return c.id.varBC547B; }},
        {"journal row to its order",
         [](TWorkshop& w, TJumpExtra& x) {
             // The new row's ID is kept because the source step has to find this very row among
             // the part's journal entries. The row names an order and no project, and the order is
             // the archived one.
             x.moveOrder = WorkshopInsert(w.DB(), "bauteilbewegung",
                                          {{"Bauteil_ID", w.Ids().part1N4148}, {"BauteilVariante_ID", w.Ids().var1N4148SOD80},
                                           {"BauteilKiste_ID", w.Ids().stock1N4148A1}, {"PMMenge", 10}, {"Menge", 13},
                                           {"Bestellen_ID", w.Ids().orderArchived}});
         },
         [](TJumpCtx& c) { JumpPartsSheet(c, "tabBBeweg", c.id.part1N4148, c.id.var1N4148SOD80); return JumpOn(c.m->Lager->qBBew.get(), c.x.moveOrder); },
         "spGotoBestell2", TJumpAct::Click, nullptr, {"tabBestell"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Orders->qBestell.get(); },
         [](TJumpCtx& c) { return c.id.orderArchived; }},
        {"journal row to its project position",
         [](TWorkshop& w, TJumpExtra& x) {
             // This row names both the project and the position in it. The expected end is the
             // position sheet with that position current, one level deeper than the project's
             // overview.
             x.moveProject = WorkshopInsert(w.DB(), "bauteilbewegung",
                                            {{"Bauteil_ID", w.Ids().part1N4148}, {"BauteilVariante_ID", w.Ids().var1N4148SOD80},
                                             {"BauteilKiste_ID", w.Ids().stock1N4148A1}, {"PMMenge", -3}, {"Menge", 0},
                                             {"Projekt_ID", w.Ids().projNetzteil}, {"ProjektPos_ID", w.Ids().posNetzteil}});
         },
         [](TJumpCtx& c) { JumpPartsSheet(c, "tabBBeweg", c.id.part1N4148, c.id.var1N4148SOD80); return JumpOn(c.m->Lager->qBBew.get(), c.x.moveProject); },
         "spGotoProjekt2", TJumpAct::Click, nullptr, {"tabProjekt", "tabPProjekt", "tabPPos"},
         [](TJumpCtx& c) -> TDataSet* { return JumpProjectPage(c.m)->Pos->q.get(); }, [](TJumpCtx& c) { return c.id.posNetzteil; }},
        {"supplier row to its address", {},
         [](TJumpCtx& c) { JumpPartsSheet(c, "tabBLief", c.id.part1N4148, c.id.var1N4148SOD80); return JumpOn(SuppliersOf(c.m)->qBAdr.get(), c.id.supplier1N4148); },
         "spGotoAdr", TJumpAct::Click, nullptr, {"tabAdr", "tabAdrUeb"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->qAdr; },
         [](TJumpCtx& c) { return c.id.adrReichelt; }},
        {"variant to its manufacturer", {},
         [](TJumpCtx& c) { return JumpPartsSheet(c, "tabBGehause", c.id.part1N4148, c.id.var1N4148SOD80); }, "spGotoAdrLG",
         TJumpAct::Click, nullptr, {"tabAdr", "tabAdrUeb"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->qAdr; },
         [](TJumpCtx& c) { return c.id.adrVishay; }},
        {"variant's stock list to the stock row", {},
         [](TJumpCtx& c) {
             JumpPartsSheet(c, "tabBGehause", c.id.part1N4148, c.id.var1N4148SOD80);
             // The stock list of the variant is switched on by a toggle button, so it is clicked
             // only when it is off; the double-click later needs the grid to be visible.
             if (!c.m->Parts->spBVarKiste->isChecked()) QTest::mouseClick(c.m->Parts->spBVarKiste, Qt::LeftButton);
             return JumpOn(c.m->Lager->qLagerBVar.get(), c.id.stock1N4148A2);
         },
         "grdBVarKiste", TJumpAct::DblClick, nullptr, {"tabBauteil", "tabBKiste"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Lager->qBKiste.get(); }, [](TJumpCtx& c) { return c.id.stock1N4148A2; }},
        {"supplier row to its variant", {},
         [](TJumpCtx& c) { JumpPartsSheet(c, "tabBLief", c.id.partBC547, c.id.varBC547B); return JumpOn(SuppliersOf(c.m)->qBAdr.get(), c.id.supplierBC547); },
         "spGotoLager", TJumpAct::Click, nullptr, {"tabBauteil", "tabBGehause"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Parts->qBVari.get(); }, [](TJumpCtx& c) { return c.id.varBC547B; }},
        {"part to its type", {},
         [](TJumpCtx& c) { return JumpPartsSheet(c, "tabBBauteil", c.id.part1N4148, 0); }, "spBauteilTyp", TJumpAct::MenuOfButton,
         "mnBTypGoto", {"tabTyp"}, [](TJumpCtx& c) -> TDataSet* { return &c.m->Parts->TypTab->qTyp; },
         [](TJumpCtx& c) { return c.id.typSchaltdioden; }},
        // ---- addresses ----
        {"address's part to the variant", {}, [](TJumpCtx& c) { return JumpAdrPart(c, c.id.adrReichelt, c.id.varBC547B); },
         "grdAdrBaut", TJumpAct::DblClick, nullptr, {"tabBauteil", "tabBGehause"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Parts->qBVari.get(); }, [](TJumpCtx& c) { return c.id.varBC547B; }},
        {"address's part by Return to the variant", {}, [](TJumpCtx& c) { return JumpAdrPart(c, c.id.adrReichelt, c.id.varBC547B); },
         "grdAdrBaut", TJumpAct::Return, nullptr, {"tabBauteil", "tabBGehause"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Parts->qBVari.get(); }, [](TJumpCtx& c) { return c.id.varBC547B; }},
        {"address's part list menu to the variant", {},
         [](TJumpCtx& c) { return JumpAdrPart(c, c.id.adrReichelt, c.id.var1N4148SOD80); }, "grdAdrBaut", TJumpAct::GridMenu,
         "mnGotoBautLgGeh", {"tabBauteil", "tabBGehause"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Parts->qBVari.get(); },
         [](TJumpCtx& c) { return c.id.var1N4148SOD80; }},
        {"address's order to the order line", {}, [](TJumpCtx& c) { return JumpAdrOrder(c, c.id.adrReichelt, c.id.orderArchived); },
         "grdAdrBest", TJumpAct::DblClick, nullptr, {"tabBestell"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Orders->qBestell.get(); },
         [](TJumpCtx& c) { return c.id.orderArchived; }},
        {"address's order by Return to the order line", {},
         [](TJumpCtx& c) { return JumpAdrOrder(c, c.id.adrReichelt, c.id.orderBC547); }, "grdAdrBest", TJumpAct::Return, nullptr,
         {"tabBestell"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Orders->qBestell.get(); },
         [](TJumpCtx& c) { return c.id.orderBC547; }},
        {"address's order list menu to the variant", {},
         [](TJumpCtx& c) { return JumpAdrOrder(c, c.id.adrReichelt, c.id.orderArchived); }, "grdAdrBest", TJumpAct::GridMenu,
         "mnGotoBautLgGeh", {"tabBauteil", "tabBGehause"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Parts->qBVari.get(); },
         [](TJumpCtx& c) { return c.id.var1N4148SOD80; }},
        // ---- projects, devices, single devices, history ----
        {"project to its customer",
         [](TWorkshop& w, TJumpExtra&) { w.DB().ExecuteDirect("UPDATE projekt SET Adr_ID=? WHERE ID=?", {w.Ids().adrVishay, w.Ids().projNetzteil}); },
         [](TJumpCtx& c) {
             // The project is picked in the overview's list, since the customer button acts on the
             // current project there.
             JumpShow(c.m, {QStringLiteral("tabProjekt"), QStringLiteral("tabPProjekt"), QStringLiteral("tabPUebers")});
             return JumpOn(JumpProjectPage(c.m)->List->q.get(), c.id.projNetzteil);
         },
         "spGotoAdrP", TJumpAct::Click, nullptr, {"tabAdr", "tabAdrUeb"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->qAdr; },
         [](TJumpCtx& c) { return c.id.adrVishay; }},
        {"device to its customer",
         [](TWorkshop& w, TJumpExtra& x) {
             // The history rows come first because they create the device whose ID the update
             // needs. Devices are rows of the table projekt, like projects, so the customer is set
             // in the same column.
             x.hist = AddWorkshopHistory(w.DB(), w.Ids());
             w.DB().ExecuteDirect("UPDATE projekt SET Adr_ID=? WHERE ID=?", {w.Ids().adrReichelt, x.hist.device});
         },
         [](TJumpCtx& c) {
             JumpShow(c.m, {QStringLiteral("tabProjekt"), QStringLiteral("tabPGeraet"), QStringLiteral("tabPGUebers")});
             return JumpOn(c.m->Projects->DevicePage->List->q.get(), c.x.hist.device);
         },
         "spGotoAdrPG", TJumpAct::Click, nullptr, {"tabAdr", "tabAdrUeb"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->qAdr; },
         [](TJumpCtx& c) { return c.id.adrReichelt; }},
        {"single device to its customer's contact", [](TWorkshop& w, TJumpExtra& x) { x.einzel = workshop::AddEinzelRows(w.DB()); },
         [](TJumpCtx& c) {
             // The jump is expected to end on the contact itself, in the contact sheet, and not on
             // the address overview as for projects and devices.
             JumpShow(c.m, {QStringLiteral("tabProjekt"), QStringLiteral("tabPEinzelgeraet"), QStringLiteral("tabPEUebers")});
             return JumpOn(c.m->Devices->Einzel->List->q.get(), c.x.einzel.unit);
         },
         "spGotoAdrPE", TJumpAct::Click, nullptr, {"tabAdr", "tabAdrKontakt"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->frmKontakte->qAdrK; }, [](TJumpCtx& c) { return c.x.einzel.frauNord; }},
        {"history entry to its project", [](TWorkshop& w, TJumpExtra& x) { x.hist = AddWorkshopHistory(w.DB(), w.Ids()); },
         [](TJumpCtx& c) {
             // This entry carries both a project and a single device. This case and the next start
             // from it and differ only in the button, so each button has to follow its own link.
             JumpShow(c.m, {QStringLiteral("tabExtras"), QStringLiteral("tabExtraHistorie")});
             return JumpOn(c.m->Devices->Hist->q.get(), c.x.hist.hBoth);
         },
         "spGotoProjekt", TJumpAct::Click, nullptr, {"tabProjekt", "tabPProjekt"},
         [](TJumpCtx& c) -> TDataSet* { return JumpProjectPage(c.m)->List->q.get(); }, [](TJumpCtx& c) { return c.id.projNetzteil; }},
        {"history entry to its single device", [](TWorkshop& w, TJumpExtra& x) { x.hist = AddWorkshopHistory(w.DB(), w.Ids()); },
         [](TJumpCtx& c) {
             JumpShow(c.m, {QStringLiteral("tabExtras"), QStringLiteral("tabExtraHistorie")});
             return JumpOn(c.m->Devices->Hist->q.get(), c.x.hist.hBoth);
         },
         "spGotoProjektEinzel", TJumpAct::Click, nullptr, {"tabProjekt", "tabPEinzelgeraet"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Devices->Einzel->List->q.get(); }, [](TJumpCtx& c) { return c.x.hist.single; }},
        // ---- history entries to their address, on each history page ----
        {"general history entry to its address",
         [](TWorkshop& w, TJumpExtra& x) {
             // The entry gets its address here, after AddWorkshopHistory has made it and before
             // the window opens.
             x.hist = AddWorkshopHistory(w.DB(), w.Ids());
             w.DB().ExecuteDirect("UPDATE historie SET Adr_ID=? WHERE ID=?", {w.Ids().adrReichelt, x.hist.hFree});
         },
         [](TJumpCtx& c) {
             JumpShow(c.m, {QStringLiteral("tabExtras"), QStringLiteral("tabExtraHistorie")});
             // The address button sits in the details area. JumpVisible would not find it while
             // the details are closed.
             JumpHistDetails(c.m, "spHistDet");
             return JumpOn(c.m->Devices->Hist->q.get(), c.x.hist.hFree);
         },
         "spGotoAdrH", TJumpAct::Click, nullptr, {"tabAdr", "tabAdrUeb"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->qAdr; },
         [](TJumpCtx& c) { return c.id.adrReichelt; }},
        {"project history entry to its address",
         [](TWorkshop& w, TJumpExtra& x) {
             x.hist = AddWorkshopHistory(w.DB(), w.Ids());
             w.DB().ExecuteDirect("UPDATE historie SET Adr_ID=? WHERE ID=?", {w.Ids().adrVishay, x.hist.hHist});
         },
         [](TJumpCtx& c) {
             // The order matters: the project is made current in the overview, then the history
             // sheet is shown, the details are opened, and only then is the entry looked up in
             // that sheet's list.
             JumpShow(c.m, {QStringLiteral("tabProjekt"), QStringLiteral("tabPProjekt"), QStringLiteral("tabPUebers")});
             JumpOn(JumpProjectPage(c.m)->List->q.get(), c.id.projNetzteil);
             // Naming the inner sheet alone is enough, because the two outer ones are still in
             // front from the call above.
             JumpShow(c.m, {QStringLiteral("tabPHistorie")});
             JumpHistDetails(c.m, "spHist1Det");
             return JumpOn(c.m->Devices->Hist1->q.get(), c.x.hist.hHist);
         },
         "spGotoAdrH1", TJumpAct::Click, nullptr, {"tabAdr", "tabAdrUeb"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->qAdr; },
         [](TJumpCtx& c) { return c.id.adrVishay; }},
        {"device history entry to its address",
         [](TWorkshop& w, TJumpExtra& x) {
             x.hist = AddWorkshopHistory(w.DB(), w.Ids());
             w.DB().ExecuteDirect("UPDATE historie SET Adr_ID=? WHERE ID=?", {w.Ids().adrReichelt, x.hist.hDevice});
         },
         [](TJumpCtx& c) {
             // The same path on the device page, with its own list of devices, its own history
             // list and its own details button.
             JumpShow(c.m, {QStringLiteral("tabProjekt"), QStringLiteral("tabPGeraet"), QStringLiteral("tabPGUebers")});
             JumpOn(c.m->Projects->DevicePage->List->q.get(), c.x.hist.device);
             JumpShow(c.m, {QStringLiteral("tabPGHistorie")});
             JumpHistDetails(c.m, "spHist2Det");
             return JumpOn(c.m->Devices->Hist2->q.get(), c.x.hist.hDevice);
         },
         "spGotoAdrH2", TJumpAct::Click, nullptr, {"tabAdr", "tabAdrUeb"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->qAdr; },
         [](TJumpCtx& c) { return c.id.adrReichelt; }},
        {"single device history entry to its address",
         [](TWorkshop& w, TJumpExtra& x) {
             x.hist = AddWorkshopHistory(w.DB(), w.Ids());
             w.DB().ExecuteDirect("UPDATE historie SET Adr_ID=? WHERE ID=?", {w.Ids().adrVishay, x.hist.hSingle});
         },
         [](TJumpCtx& c) {
             // The same path for a single device, which comes from the devices module and not from
             // the projects page.
             JumpShow(c.m, {QStringLiteral("tabProjekt"), QStringLiteral("tabPEinzelgeraet"), QStringLiteral("tabPEUebers")});
             JumpOn(c.m->Devices->Einzel->List->q.get(), c.x.hist.single);
             JumpShow(c.m, {QStringLiteral("tabPEHistorie")});
             JumpHistDetails(c.m, "spHist3Det");
             return JumpOn(c.m->Devices->Hist3->q.get(), c.x.hist.hSingle);
         },
         "spGotoAdrH3", TJumpAct::Click, nullptr, {"tabAdr", "tabAdrUeb"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->qAdr; },
         [](TJumpCtx& c) { return c.id.adrVishay; }},
        // ---- appointments of projects, devices and single devices ----
        {"appointment of a project to the project",
         [](TWorkshop& w, TJumpExtra&) {
             w.DB().ExecuteDirect("UPDATE projekt SET Termin=? WHERE ID=?", {QDate::currentDate().addDays(5), w.Ids().projNetzteil});
         },
         [](TJumpCtx& c) { return JumpAppointment(c, 1, c.id.projNetzteil); }, "grdTermin", TJumpAct::DblClick, nullptr,
         {"tabProjekt", "tabPProjekt"}, [](TJumpCtx& c) -> TDataSet* { return JumpProjectPage(c.m)->List->q.get(); },
         [](TJumpCtx& c) { return c.id.projNetzteil; }},
        {"appointment of a device to the device",
         [](TWorkshop& w, TJumpExtra& x) {
             // Device appointments use the same table and column as project appointments, yet they
             // are listed under kind 4 where a project has kind 1, and the jump has to end on the
             // device page.
             x.hist = AddWorkshopHistory(w.DB(), w.Ids());
             w.DB().ExecuteDirect("UPDATE projekt SET Termin=? WHERE ID=?", {QDate::currentDate().addDays(6), x.hist.device});
         },
         [](TJumpCtx& c) { return JumpAppointment(c, 4, c.x.hist.device); }, "grdTermin", TJumpAct::DblClick, nullptr,
         {"tabProjekt", "tabPGeraet"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Projects->DevicePage->List->q.get(); },
         [](TJumpCtx& c) { return c.x.hist.device; }},
        {"appointment of a single device to the single device",
         [](TWorkshop& w, TJumpExtra& x) {
             x.hist = AddWorkshopHistory(w.DB(), w.Ids());
             // A single device takes its date from ServiceD in its own table, projekteinzel. The
             // status is set together with it, so the case does not depend on what the helper put
             // there.
             w.DB().ExecuteDirect("UPDATE projekteinzel SET ServiceD=?, Status=0 WHERE ID=?", {QDate::currentDate().addDays(7), x.hist.single});
         },
         [](TJumpCtx& c) { return JumpAppointment(c, 5, c.x.hist.single); }, "grdTermin", TJumpAct::DblClick, nullptr,
         {"tabProjekt", "tabPEinzelgeraet"}, [](TJumpCtx& c) -> TDataSet* { return c.m->Devices->Einzel->List->q.get(); },
         [](TJumpCtx& c) { return c.x.hist.single; }},
        // ---- the SQL console's result, one case per key column ----
        {"console result to a box", {},
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID, Kiste_ID FROM bauteilkiste WHERE ID=%1").arg(c.id.stock1N4148A2)); },
         "grdDebug", TJumpAct::DblClick, "Kiste_ID", {"tabKiste"}, [](TJumpCtx& c) -> TDataSet* { return &c.m->Stock->qKiste; },
         [](TJumpCtx& c) { return c.id.boxA2; }},
        {"console result to an order line", {},
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID AS Bestellen_ID FROM bestellen WHERE ID=%1").arg(c.id.orderArchived)); },
         "grdDebug", TJumpAct::DblClick, "Bestellen_ID", {"tabBestell"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Orders->qBestell.get(); }, [](TJumpCtx& c) { return c.id.orderArchived; }},
        {"console result to an address", {},
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID, Adr_ID FROM bauteiladr WHERE ID=%1").arg(c.id.supplierBC547)); },
         "grdDebug", TJumpAct::DblClick, "Adr_ID", {"tabAdr", "tabAdrUeb"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->qAdr; }, [](TJumpCtx& c) { return c.id.adrReichelt; }},
        {"console result to a variant with its part", {},
         [](TJumpCtx& c) {
             // The variant's ID is selected twice, the second time under the name
             // BauteilVariante_ID, which is the column the double-click goes into. The part is in
             // the row as well, and the next case covers a jump by Bauteil_ID.
             return JumpConsole(c, QStringLiteral("SELECT ID, Bauteil_ID, ID AS BauteilVariante_ID FROM bauteilvariante WHERE ID=%1")
                                       .arg(c.id.var1N4148DO35));
         },
         "grdDebug", TJumpAct::DblClick, "BauteilVariante_ID", {"tabBauteil", "tabBGehause"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Parts->qBVari.get(); }, [](TJumpCtx& c) { return c.id.var1N4148DO35; }},
        {"console result to a part", {},
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID, Bauteil_ID FROM bauteilvariante WHERE ID=%1").arg(c.id.varBC547B)); },
         "grdDebug", TJumpAct::DblClick, "Bauteil_ID", {"tabBauteil", "tabBBauteil"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Parts->qBauteil.get(); }, [](TJumpCtx& c) { return c.id.partBC547; }},
        {"console result to a stock row", {},
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID AS BauteilKiste_ID FROM bauteilkiste WHERE ID=%1").arg(c.id.stock1N4148A2)); },
         "grdDebug", TJumpAct::DblClick, "BauteilKiste_ID", {"tabBauteil", "tabBKiste"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Lager->qBKiste.get(); }, [](TJumpCtx& c) { return c.id.stock1N4148A2; }},
        {"console result to a supplier row", {},
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID AS BauteilAdr_ID FROM bauteiladr WHERE ID=%1").arg(c.id.supplierBC547)); },
         "grdDebug", TJumpAct::DblClick, "BauteilAdr_ID", {"tabBauteil", "tabBLief"},
         [](TJumpCtx& c) -> TDataSet* { return SuppliersOf(c.m)->qBAdr.get(); }, [](TJumpCtx& c) { return c.id.supplierBC547; }},
        {"console result to a package", {},
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID, Gehause_ID FROM bauteilvariante WHERE ID=%1").arg(c.id.var1N4148DO35)); },
         "grdDebug", TJumpAct::DblClick, "Gehause_ID", {"tabCase"},
         [](TJumpCtx& c) -> TDataSet* { return &c.m->Parts->CasePage->qGehause; }, [](TJumpCtx& c) { return c.id.caseDO35; }},
        {"console result to a type", {},
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID, tree_typ_ID AS Typ_ID FROM bauteil WHERE ID=%1").arg(c.id.part1N4148)); },
         "grdDebug", TJumpAct::DblClick, "Typ_ID", {"tabTyp"}, [](TJumpCtx& c) -> TDataSet* { return &c.m->Parts->TypTab->qTyp; },
         [](TJumpCtx& c) { return c.id.typSchaltdioden; }},
        {"console result to a project", {},
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID, Projekt_ID FROM projektpos WHERE ID=%1").arg(c.id.posLichtorgel)); },
         "grdDebug", TJumpAct::DblClick, "Projekt_ID", {"tabProjekt", "tabPProjekt", "tabPUebers"},
         [](TJumpCtx& c) -> TDataSet* { return JumpProjectPage(c.m)->List->q.get(); }, [](TJumpCtx& c) { return c.id.projLichtorgel; }},
        {"console result to a device by its project key", [](TWorkshop& w, TJumpExtra& x) { x.hist = AddWorkshopHistory(w.DB(), w.Ids()); },
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID AS Projekt_ID FROM projekt WHERE ID=%1").arg(c.x.hist.device)); },
         "grdDebug", TJumpAct::DblClick, "Projekt_ID", {"tabProjekt", "tabPGeraet"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Projects->DevicePage->List->q.get(); }, [](TJumpCtx& c) { return c.x.hist.device; }},
        {"console result to a project position", {},
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID AS ProjektPos_ID FROM projektpos WHERE ID=%1").arg(c.id.posNetzteil)); },
         "grdDebug", TJumpAct::DblClick, "ProjektPos_ID", {"tabProjekt", "tabPProjekt", "tabPPos"},
         [](TJumpCtx& c) -> TDataSet* { return JumpProjectPage(c.m)->Pos->q.get(); }, [](TJumpCtx& c) { return c.id.posNetzteil; }},
        {"console result to a single device", [](TWorkshop& w, TJumpExtra& x) { x.einzel = workshop::AddEinzelRows(w.DB()); },
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID AS Projekteinzel_ID FROM projekteinzel WHERE ID=%1").arg(c.x.einzel.unit)); },
         "grdDebug", TJumpAct::DblClick, "Projekteinzel_ID", {"tabProjekt", "tabPEinzelgeraet"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Devices->Einzel->List->q.get(); }, [](TJumpCtx& c) { return c.x.einzel.unit; }},
        {"console result to a history entry", [](TWorkshop& w, TJumpExtra& x) { x.hist = AddWorkshopHistory(w.DB(), w.Ids()); },
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID AS Historie_ID FROM historie WHERE ID=%1").arg(c.x.hist.hFree)); },
         "grdDebug", TJumpAct::DblClick, "Historie_ID", {"tabExtras", "tabExtraHistorie"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Devices->Hist->q.get(); }, [](TJumpCtx& c) { return c.x.hist.hFree; }},
        {"console result to a contact", [](TWorkshop& w, TJumpExtra& x) { x.einzel = workshop::AddEinzelRows(w.DB()); },
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID AS AdrK_ID FROM adr WHERE ID=%1").arg(c.x.einzel.frauNord)); },
         "grdDebug", TJumpAct::DblClick, "AdrK_ID", {"tabAdr", "tabAdrKontakt"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->frmKontakte->qAdrK; }, [](TJumpCtx& c) { return c.x.einzel.frauNord; }},
        {"console result to a knowledge entry",
         [](TWorkshop& w, TJumpExtra& x) {
             // The knowledge entry is inserted by the case itself, and its ID is kept for the
             // statement typed into the console and for the expected record.
             x.knowledge = WorkshopInsert(w.DB(), "wissen", {{"Bezeichnung", QStringLiteral("Entlöten")}, {"Thema", QStringLiteral("a")}, {"Status", 0}});
         },
         [](TJumpCtx& c) { return JumpConsole(c, QStringLiteral("SELECT ID AS Wissen_ID FROM wissen WHERE ID=%1").arg(c.x.knowledge)); },
         "grdDebug", TJumpAct::DblClick, "Wissen_ID", {"tabExtras", "tabExtraWissen"},
         [](TJumpCtx& c) -> TDataSet* { return c.m->Contacts->qWissen; }, [](TJumpCtx& c) { return c.x.knowledge; }},
    };
    return cases;
}

// The parameter is a position in JumpCases() and not the case itself, so both the test and its
// readable name are taken from the same row.
class Jump : public ::testing::TestWithParam<size_t> {};

// Runs one case on a workshop of its own, so no case sees rows or page states left by another. The
// steps depend on each other: rows first, then the window, then the source record, then the
// gesture. Sheets and record are judged last.
TEST_P(Jump, TheControlShowsItsRecord)
{
    const TJumpCase& c = JumpCases()[GetParam()];
    SCOPED_TRACE(c.name);
    TWorkshop w;
    TJumpExtra x;
    // Calling an empty std::function would throw, and many cases have no rows to add.
    if (c.data) c.data(w, x);
    TTestResponder responder;
    TfrmMain* m = w.Main();
    ASSERT_TRUE(m->StartComplete);
    TJumpCtx ctx{w, m, w.Ids(), x};
    TDataSet* source = c.source(ctx);
    // The gesture acts on the current record, so a closed or empty source list ends the case here
    // and not with a puzzling failure at the target.
    ASSERT_TRUE(source && source->Active() && !source->IsEmpty()) << "no source record";
    // Assertions inside the helpers end only the helpers. Without this check the gesture would be
    // made on a page that never came up.
    if (HasFatalFailure()) return;
    JumpAct(m, c);
    if (HasFatalFailure()) return;
    // Each name is checked against its own tab widget. These are EXPECT checks, so a wrong sheet
    // does not keep the record from being compared too, which helps to tell a wrong page from a
    // wrong record.
    for (const QString& s : c.sheets) EXPECT_TRUE(JumpSheetCurrent(m, s)) << s.toStdString() << " is not shown";
    EXPECT_EQ(JumpIdOf(c.target(ctx)), c.key(ctx));
}

// The table's size sets the range, so a row added to the table becomes a test without a change
// here.
INSTANTIATE_TEST_SUITE_P(Controls, Jump, ::testing::Range<size_t>(0, JumpCases().size()), [](const auto& info) {
    std::string n;
    // gtest accepts only letters, digits and underscores in these names, so "variant's stock list"
    // becomes "variant_s_stock_list". Names have to stay unique after that, which two cases
    // differing only in punctuation would not. The cast is needed because isalnum is undefined for
    // negative char values.
    for (char ch : std::string(JumpCases()[info.param].name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

}  // namespace

namespace {

// Types a marking on the calculator sheet and double-clicks the variant listed for it. The variant
// holds two markings in one text, "1A;2B", and the input is "1a", so the lookup has to split the
// list and ignore case.
TEST(JumpFromExtras, ASmdMarkingOfTheCatalogueShowsItsVariant)
{
    TWorkshop w;
    // Written before the main window opens, so the window starts with the marking in place.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET SMD_Text = ? WHERE ID = ?"), {QStringLiteral("1A;2B"), w.Ids().varBC847B});
    TTestResponder responder;
    TfrmMain* m = w.Main();
    JumpShow(m, {QStringLiteral("tabExtras"), QStringLiteral("tabExtraCalc")});
    auto* code = m->findChild<QLineEdit*>(QStringLiteral("edSMDCode"));
    auto* grid = m->findChild<QTableWidget*>(QStringLiteral("grdSmdCode"));
    ASSERT_TRUE(code && grid);
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("1a"));
    QApplication::processEvents();
    int row = -1;
    // The first column carries the variant's ID as hidden data. The search stops at the first
    // match, and cells without an item are skipped because item() returns null for them.
    for (int r = 0; r < grid->rowCount() && row < 0; ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->data(Qt::UserRole + 1).toLongLong() == w.Ids().varBC847B) row = r;
    ASSERT_GE(row, 0) << "the catalogue marking is listed";
    // The rectangle is in viewport coordinates, which is why the two clicks below go to the grid's
    // viewport.
    const QPoint at = grid->visualItemRect(grid->item(row, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_TRUE(JumpSheetCurrent(m, QStringLiteral("tabBauteil")));
    EXPECT_TRUE(JumpSheetCurrent(m, QStringLiteral("tabBGehause")));
    EXPECT_EQ(JumpIdOf(m->Parts->qBVari.get()), w.Ids().varBC847B);
    // The navigator collects errors of its own, so arriving at the right record is not enough: the
    // jump must not have noted one on the way either.
    EXPECT_TRUE(Navigator().Errors().isEmpty());
}

}  // namespace

namespace {

// The part page's type field and its menu, on the part 1N4148 (a switching diode).
class PartTypeField : public ::testing::Test {
protected:
    // The members depend on each other in this order: the workshop first, then the responder, then
    // the window from the workshop and the page from the window. The window is therefore already
    // open when SetUp runs, and rows a test adds later come after its start.
    TWorkshop w;
    TTestResponder responder;
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;

    // Each test begins on the part sheet with 1N4148 current. A fatal failure in here makes gtest
    // skip the test body.
    void SetUp() override
    {
        JumpShow(m, {QStringLiteral("tabBauteil"), QStringLiteral("tabBBauteil")});
        ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().part1N4148));
        QApplication::processEvents();
    }
    // The type ID kept in the current node of the filter tree. The test expects 0 when the filter
    // is off, so a tree without a current node gives -1 and cannot be mistaken for that.
    qint64 FilterNode() const
    {
        QTreeWidgetItem* node = p->tvBTyp->currentItem();
        return node ? node->data(0, Qt::UserRole).toLongLong() : -1;
    }
    // Tells whether the part list, as filtered now, holds a part. The search moves the list's
    // cursor, so the part that was current is looked up again afterwards; otherwise the next step
    // of the test would start on another part.
    bool Listed(qint64 part) const
    {
        TDataSet* q = p->qBauteil.get();
        const qint64 here = JumpIdOf(q);
        const bool found = q->Locate(QStringLiteral("ID"), part);
        q->Locate(QStringLiteral("ID"), here);
        return found;
    }
};

// Both gestures switch the same filter on and off. The first double-click selects the part's own
// type in the tree, the second returns to 0, and Return then does the same round again.
TEST_F(PartTypeField, DoubleClickAndReturnToggleTheFilterOnThePartsType)
{
    auto* edit = qobject_cast<QLineEdit*>(JumpVisible(m, QStringLiteral("dbedTyp")));
    ASSERT_TRUE(edit);
    // The steps build on each other: each starts from the state the one before has left, so on and
    // off have to alternate.
    const struct {
        const char* how;
        bool filtered;
    } steps[] = {{"double-click", true}, {"double-click", false}, {"Return", true}, {"Return", false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.how) + (s.filtered ? " on" : " off"));
        if (std::string(s.how) == "Return") {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            QTest::mouseDClick(edit, Qt::LeftButton, {}, edit->rect().center());
        }
        QApplication::processEvents();
        EXPECT_EQ(FilterNode(), s.filtered ? w.Ids().typSchaltdioden : 0);
        EXPECT_EQ(JumpIdOf(p->qBauteil.get()), w.Ids().part1N4148) << "the part stays current";
        // Checks the list itself and not just the tree: BC547 has another type, so it has to
        // vanish with the filter and come back without it.
        EXPECT_EQ(Listed(w.Ids().partBC547), !s.filtered) << "a transistor is listed only without the filter";
    }
    EXPECT_TRUE(Navigator().Errors().isEmpty());
}

// Follows a change of type through its stages: the picker opens on the old type, the choice goes
// into the record being edited, the field shows it at once, and the database gets it with the save
// button.
TEST_F(PartTypeField, TheTypeMenuChangesThePartsTypeThroughThePicker)
{
    // Announced before the menu entry is clicked below, because that click brings the picker up
    // and the callback then works it in the user's place.
    responder.ExpectModalRun("frmTypAuswahl", [this](QWidget* wdg) {
        // The cast is not checked at run time, so the window name given above has to belong to
        // this class.
        auto* picker = static_cast<TfrmTypAuswahl*>(wdg);
        QTreeWidgetItem* current = picker->tvTyp->currentItem();
        EXPECT_TRUE(current && current->data(0, Qt::UserRole).toLongLong() == w.Ids().typSchaltdioden) << "the part's type is preselected";
        // Walks the whole tree, nested nodes included, since the type wanted may lie at any depth.
        // The iterator yields null at the end.
        for (QTreeWidgetItemIterator it(picker->tvTyp); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == w.Ids().typTransistoren) picker->tvTyp->setCurrentItem(*it);
        picker->btnOK->click();
    });
    auto* button = qobject_cast<QToolButton*>(JumpVisible(m, QStringLiteral("spBauteilTyp")));
    ASSERT_TRUE(button && button->isEnabled());
    auto* field = qobject_cast<QLineEdit*>(JumpVisible(m, QStringLiteral("dbedTyp")));
    ASSERT_TRUE(field);
    // Kept to show that the text really changes; the comparison with the record further down would
    // also hold if both still had the old path.
    const QString before = field->text();
    QTest::mouseClick(button, Qt::LeftButton);
    JumpClickEntry(qobject_cast<QMenu*>(QApplication::activePopupWidget()), QStringLiteral("mnBTypAend"));
    QApplication::processEvents();
    responder.Verify();
    // The record has to be in edit state with the new ID in it, so the choice is not posted by the
    // picker itself and the user can still decide about it.
    EXPECT_EQ(p->qBauteil->State(), dsEdit) << "the change waits for the save";
    EXPECT_EQ(p->qBauteil->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt(), w.Ids().typTransistoren);
    // The type field shows the new path at once, before the save.
    EXPECT_NE(field->text(), before);
    EXPECT_EQ(field->text(), p->qBauteil->FieldByName(QStringLiteral("tree_typ"))->AsString());
    QTest::mouseClick(p->spBSave, Qt::LeftButton);
    // Read with a query of its own and not from the page's dataset, so it shows what was stored
    // and not what is merely on the form.
    EXPECT_EQ(w.Value("SELECT tree_typ_ID FROM bauteil WHERE ID=?", {w.Ids().part1N4148}).toLongLong(), w.Ids().typTransistoren);
}

// "Ja" to the question about a project name that exists shows that project,
// also when the page's search filter hides it.
TEST(JumpOfAQuestion, ADuplicateProjectNameShowsTheExistingProjectOutsideTheFilter)
{
    TWorkshop w;
    TTestResponder responder;
    TfrmMain* m = w.Main();
    TProjPage* page = JumpProjectPage(m);
    JumpShow(m, {QStringLiteral("tabProjekt"), QStringLiteral("tabPProjekt"), QStringLiteral("tabPUebers")});
    page->edSearch->setFocus();
    // Typing alone has to switch the filter on, which the check of the filter button below
    // confirms.
    QTest::keyClicks(page->edSearch, QStringLiteral("Lichtorgel*"));
    QApplication::processEvents();
    ASSERT_TRUE(page->spFilter->isChecked());
    TDataSet* list = page->List->q.get();
    // Needed for the test to mean anything: if the existing project were still listed, the jump
    // would not have to lift the filter.
    ASSERT_FALSE(list->Locate(QStringLiteral("ID"), w.Ids().projNetzteil)) << "the filter hides the other project";
    // Compared again at the end, to show that the new record was dropped and not stored under the
    // duplicate name.
    const int before = w.Value("SELECT COUNT(*) FROM projekt").toInt();

    QTest::mouseClick(page->spNew, Qt::LeftButton);
    ASSERT_EQ(list->State(), dsInsert);
    auto* name = qobject_cast<QLineEdit*>(JumpVisible(m, QStringLiteral("dbedProjBez")));
    ASSERT_TRUE(name);
    name->setFocus();
    // The name of the workshop project that the filter hides, which is what makes the save ask its
    // question.
    QTest::keyClicks(name, QStringLiteral("Netzteil 5V"));
    // The answer has to be in place before the save button is clicked, since that click raises the
    // question.
    responder.ExpectMessage(QStringLiteral("Projekt existiert bereits"), mrYes);
    QTest::mouseClick(page->spSave, Qt::LeftButton);
    // Several rounds, so that work queued during one round is done by a later one before the
    // result is checked.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    responder.Verify();

    // Back in browse state, so the started insert is over; the current record then has to be the
    // existing project, with the filter switched off to make it reachable.
    EXPECT_EQ(list->State(), dsBrowse);
    EXPECT_EQ(JumpIdOf(list), w.Ids().projNetzteil);
    EXPECT_FALSE(page->spFilter->isChecked());
    EXPECT_TRUE(JumpSheetCurrent(m, QStringLiteral("tabPProjekt")));
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM projekt").toInt(), before) << "nothing was saved";
}

// The lower area of the address overview shows either the address's parts or its
// orders; both the lists' own grid menu and the print button's menu choose.
TEST(AddressLowerList, TheDisplayEntriesChooseBetweenPartsAndOrders)
{
    // Goes from parts to orders and back twice, first through the menus of the two grids and then
    // through the print button's menu. After each change it looks at the panels, which are shown
    // in turn.
    TWorkshop w;
    TTestResponder responder;
    TfrmMain* m = w.Main();
    ASSERT_TRUE(m->StartComplete);
    TContactsPage* a = m->Contacts;
    JumpShow(m, {QStringLiteral("tabAdr"), QStringLiteral("tabAdrUeb")});
    ASSERT_TRUE(a->qAdr->Locate(QStringLiteral("ID"), w.Ids().adrReichelt));
    QApplication::processEvents();
    // The starting state the rest relies on: the parts are shown and the orders are hidden.
    ASSERT_TRUE(a->panAdrBBauteil->isVisible());
    ASSERT_FALSE(a->panAdrBBestellung->isVisible());

    // Each list's menu offers only the other list.
    auto offered = [&](const char* grid, const char* entry) {
        // Opens the grid's menu only to look whether an entry is visible, then closes it without
        // choosing. A grid that is not on screen or a menu that does not come up also gives false,
        // so the result is meaningful only while that grid is shown.
        auto* g = dynamic_cast<TDBGrid*>(JumpVisible(m, QLatin1String(grid)));
        if (!g) return false;
        const QPoint at = JumpCellOf(g, nullptr);
        QTest::mouseClick(g->viewport(), Qt::RightButton, {}, at);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        bool shown = false;
        for (QAction* x : menu ? menu->actions() : QList<QAction*>())
            if (x->objectName() == QLatin1String(entry)) shown = x->isVisible();
        // A menu left open would still be the active popup, and the next lookup could pick it up
        // in place of its own.
        if (menu) menu->close();
        QApplication::processEvents();
        return shown;
    };
    EXPECT_FALSE(offered("grdAdrBaut", "mnAdrAnsBaut"));

    JumpGridMenuEntry(m, "grdAdrBaut", "mnAdrAnsBest");
    EXPECT_FALSE(a->panAdrBBauteil->isVisible());
    EXPECT_TRUE(a->panAdrBBestellung->isVisible());
    // The panel alone could be empty, so the order list also has to be open and contain an order
    // of this address.
    EXPECT_TRUE(a->qAdrB1->Active() && a->qAdrB1->Locate(QStringLiteral("ID"), w.Ids().orderBC547));
    // Now the orders are shown, so it is their own entry that must be missing from the menu, the
    // mirror image of the check made on the part list.
    EXPECT_FALSE(offered("grdAdrBest", "mnAdrAnsBest"));

    JumpGridMenuEntry(m, "grdAdrBest", "mnAdrAnsBaut");
    EXPECT_TRUE(a->panAdrBBauteil->isVisible());
    EXPECT_FALSE(a->panAdrBBestellung->isVisible());

    // The print button's right-click menu carries the same choice.
    QTest::mouseClick(a->spAPrint, Qt::RightButton);
    // The entry has the same name as in the grid's menu, but the menu searched here is the one the
    // right click on the print button has just opened.
    JumpClickEntry(qobject_cast<QMenu*>(QApplication::activePopupWidget()), QStringLiteral("mnAdrAnsBest"));
    QApplication::processEvents();
    EXPECT_TRUE(a->panAdrBBestellung->isVisible());
    // The way back uses a fresh right click, because choosing an entry closes the menu.
    QTest::mouseClick(a->spAPrint, Qt::RightButton);
    JumpClickEntry(qobject_cast<QMenu*>(QApplication::activePopupWidget()), QStringLiteral("mnAdrAnsBaut"));
    QApplication::processEvents();
    EXPECT_TRUE(a->panAdrBBauteil->isVisible());
    EXPECT_FALSE(a->panAdrBBestellung->isVisible());
}

}  // namespace
