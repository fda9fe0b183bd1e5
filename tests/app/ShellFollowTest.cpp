// The shell on the workshop: the read-only switch as the pages follow it, the
// help page a schema update asks for, the column order the user set on
// Ctrl+R, reopening every list, closing with an edit open, and the program's
// German number format.
#include "AppTestUtil.h"
#include "ShellShown.h"
#include "support/LocaleGuard.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"
#include "support/WorkshopEinzel.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "common/GridContext.h"
#include "common/GridSort.h"
#include "contacts/ContactsPage.h"
#include "db/AppContext.h"
#include "db/fSqlConsole.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "online/fHilfe.h"
#include "parts/PartsPage.h"
#include "parts/TypTab.h"
#include "parts/CasePage.h"
#include "parts/fAuswahl.h"
#include "parts/fTecDataShowInline.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/uProjList.h"
#include "projects/uProjekt.h"
#include "support/PartSheets.h"

#include <QAction>
#include <QTabBar>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>

#include <tuple>

namespace {

// Drives the real main window by mouse and keyboard over a workshop database and checks both what
// the pages show and what is stored. A test writes the rows the start needs, lets TWorkshop make
// the window, goes to a page with one of the helpers here and then acts. Later writes through
// w.DB() play another workstation, and w.Value() reads back what was saved. Expected messages are
// queued in a TTestResponder before the action that raises them. A double click on the first
// status bar panel toggles between RO and RW.
void SwitchMode(TfrmMain* m) { QTest::mouseDClick(m->stBarPanel0, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2)); }

// Shows a page with every tab around it, outermost first.
bool ShowTabChain(TfrmMain* m, const char* name)
{
    QList<QPair<QTabWidget*, QWidget*>> chain;
    // Inside a QTabWidget a page is the child of an internal stack, so the tab widget is two
    // parents up. The indexOf check drops widgets that merely sit that deep in one. Prepending
    // while climbing puts the outermost pair first.
    for (QWidget* page = m->Tab(QLatin1String(name)); page; page = page->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr);
            tabs && tabs->indexOf(page) >= 0)
            chain.prepend({tabs, page});
    // Opening from the outside in means each inner tab widget is already on a shown page when its
    // own page is chosen.
    for (const auto& [tabs, page] : chain) tabs->setCurrentWidget(page);
    QApplication::processEvents();
    // An unknown name gives no page and an empty chain, which callers see as false.
    return !chain.isEmpty();
}

// Two levels are enough here: the parts tab of the main window, then one of its pages. The events
// are processed so that lists which follow the page are up to date on return.
void ShowParts(TfrmMain* m, const char* page)
{
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
    m->pgBauteil->setCurrentWidget(m->Tab(QLatin1String(page)));
    QApplication::processEvents();
}

// BC547 with its variant BC847B current, on a common screen, then the parts tab's page.
TPartsPage* ShowBC847B(TWorkshop& w, const char* page)
{
    // The order matters: the part first, then the variants page, because the variant is looked up
    // in the list of the current part. The requested page comes last. The function returns a
    // value, so it can only use EXPECT; callers check HasFailure before they go on.
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    m->resize(1280, 800);
    m->show();
    EXPECT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().partBC547));
    ShowParts(m, "tabBGehause");
    EXPECT_TRUE(p->qBVari->Locate(QStringLiteral("ID"), w.Ids().varBC847B));
    ShowParts(m, page);
    return p;
}


// The project "Netzteil 5V" on its positions page, its position current, on a common screen.
TProjPage* ShowNetzteilPosition(TWorkshop& w)
{
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    TProjPage* page = ShowTwinPage(m, ProjectTwin());
    SelectTwinNode(page, w.Ids().projNetzteil);
    page->pgSub->setCurrentWidget(page->posTab);
    QApplication::processEvents();
    TDataSet* pos = page->Pos->q.get();
    // Null tells the caller that the positions are closed or the row is missing, so it must be
    // checked before use.
    return pos->Active() && pos->Locate(QStringLiteral("ID"), w.Ids().posNetzteil) ? page : nullptr;
}
}  // namespace

// Switches to RO and back while one part and variant stay current. Buttons, the tree's context
// menu and the technical data frame are checked after each switch, and a row changed in between
// shows whether the lists were read again.
TEST(ReadOnlySwitch, PageControlsFollowAtOnceAndTheListsAreReadAgain)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    m->resize(1280, 800);
    m->show();
    // The type list is read in the staged start; under load that can come after the first events.
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete; }, 20000));
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().part1N4148));
    ShowParts(m, "tabBGehause");
    ASSERT_TRUE(p->qBVari->Locate(QStringLiteral("ID"), w.Ids().var1N4148SOD80));

    // The record buttons of the part, its variants, stock rows and suppliers, and the type tab's.
    const char* const followers[] = {"spBNew", "spBCopy", "spBDelete", "spBNew1", "spBCopy1", "spBDelete1",
                                     "spBKNew", "spBKCopy", "spBNew2", "spBCopy2", "spBDelete2", "spTNew",
                                     "spTCopy", "spBauteilTyp", "spHandbuch", "spHandbuch1",
                                     "edLagerMani", "btnLagerManiP", "cboCase", "cboAdrLG"};
    // Looks a control up by object name across the whole window, which lets one list cover
    // buttons, an edit and combo boxes.
    auto control = [&](const char* n) { return m->findChild<QWidget*>(QLatin1String(n)); };
    for (const char* n : followers) {
        ASSERT_NE(control(n), nullptr) << n;
        // Enabled beforehand, otherwise the disabled state after the switch would prove nothing.
        EXPECT_TRUE(control(n)->isEnabled()) << n << " before the switch";
    }
    QTreeWidget* tvTyp = p->TypTab->tvTyp;
    ASSERT_NE(tvTyp, nullptr);
    EXPECT_EQ(tvTyp->contextMenuPolicy(), Qt::CustomContextMenu);
    ASSERT_NE(p->frmTecDataBVari, nullptr);
    EXPECT_FALSE(p->frmTecDataBVari->IsReadOnly);

    SwitchMode(m);
    ASSERT_EQ(m->stBarPanel0->text(), QStringLiteral("RO"));
    for (const char* n : followers) EXPECT_FALSE(control(n)->isEnabled()) << n << " in read-only mode";
    // The tree itself stays usable; its own menu is what goes away in read-only mode.
    EXPECT_EQ(tvTyp->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_TRUE(p->frmTecDataBVari->IsReadOnly);

    // Another workstation books meanwhile.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET ArtikelNr='GS08-NEU' WHERE ID=?"), {w.Ids().var1N4148SOD80});

    SwitchMode(m);
    ASSERT_EQ(m->stBarPanel0->text(), QStringLiteral("RW"));
    for (const char* n : followers) EXPECT_TRUE(control(n)->isEnabled()) << n << " back in read-write mode";
    EXPECT_EQ(tvTyp->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_FALSE(p->frmTecDataBVari->IsReadOnly);
    // The same variant is current and shows the number written meanwhile, so the switch back read
    // the list again and returned to the row.
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().var1N4148SOD80);
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ArtikelNr"))->AsString(), QStringLiteral("GS08-NEU"));
}

// The record buttons of every page follow the switch while their page is shown.
TEST(ReadOnlySwitch, TheRecordButtonsOfEveryPageFollowAtOnce)
{
    TWorkshop w;
    // Projects and a knowledge entry are added before the window is made, so those pages have a
    // record when their buttons are checked.
    AddWorkshopProjects(w.DB(), ProjectTwin());
    WorkshopInsert(w.DB(), QStringLiteral("wissen"), {{"Bezeichnung", QStringLiteral("Lötstation")}});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete; }, 20000));
    const struct {
        const char* tab;
        std::vector<const char*> buttons;
    } pages[] = {
        {"tabBestell", {"spONew", "spOCopy", "spODelete"}},
        {"tabCase", {"spCNew", "spCCopy", "spCDelete"}},
        {"tabKiste", {"spKNew", "spKCopy"}},
        {"tabAdr", {"spANew", "spACopy", "spADelete"}},
        {"tabPUebers", {"spPNew", "spPCopy", "spPDelete"}},
        {"tabExtraWissen", {"spWNew", "spWCopy", "spWDelete"}},
        {"tabExtraHistorie", {"spHNew", "spHCopy"}},
        {"tabPDoku", {"spPDNew"}},
        {"tabPGUebers", {"spPGNew", "spPGCopy"}},
    };
    // Each page goes through RW, RO and RW again while it is shown, and every round ends in RW,
    // which the next page's first check relies on.
    for (const auto& page : pages) {
        SCOPED_TRACE(page.tab);
        ASSERT_TRUE(ShowTabChain(m, page.tab));
        // The pointers are kept so that the two later passes look at the very buttons that were
        // enabled at the start.
        std::vector<QWidget*> shown;
        for (const char* n : page.buttons) {
            auto* b = m->findChild<QToolButton*>(QLatin1String(n));
            ASSERT_NE(b, nullptr) << n;
            EXPECT_TRUE(b->isEnabled()) << n << " before the switch";
            shown.push_back(b);
        }
        SwitchMode(m);
        ASSERT_EQ(m->stBarPanel0->text(), QStringLiteral("RO"));
        for (QWidget* b : shown) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString() << " in read-only mode";
        SwitchMode(m);
        ASSERT_EQ(m->stBarPanel0->text(), QStringLiteral("RW"));
        for (QWidget* b : shown) EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString() << " back in read-write mode";
    }
}

// Sets the pending page by hand and then activates the window, which is the moment the help is
// expected to open.
TEST(ShellActivation, TheHelpPageOfASchemaUpdateIsShown)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->show();
    // A help window left open earlier would make the later visibility check pass on its own.
    if (frmHilfe) frmHilfe->hide();
    // What the last schema update step leaves behind.
    PendingHelpPage = 4;
    // The event is sent directly, so the test does not depend on the desktop really giving the
    // window the focus.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(m, &activate);
    EXPECT_TRUE(WaitUntil([] { return frmHilfe && frmHilfe->isVisible(); }, 3000));
    // The request has to be used up, or the next activation would ask for the same page again.
    EXPECT_EQ(GridContext().PendingHelpPage, 0);
    if (frmHilfe) frmHilfe->hide();
}

// Moves and widens a column through the header, refreshes by key, then restarts the window. Order
// is checked after both, the width after the refresh.
TEST(ShellKeys, RefreshKeepsTheColumnOrderAndWidthTheUserSet)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    m->resize(1280, 800);
    m->show();
    ShowParts(m, "tabBBauteil");
    TDBGrid* g = p->grdBauteil;
    QHeaderView* h = g->horizontalHeader();
    ASSERT_GE(h->count(), 3);
    // The field name identifies the column; its index changes with the move.
    const QString second = g->Columns()[1]->Field()->FieldName();
    // The user drags the second column to the front and widens it.
    h->moveSection(1, 0);
    QApplication::processEvents();
    // The grid must have taken the header's move into its own column list before the next step.
    ASSERT_EQ(g->Columns()[0]->Field()->FieldName(), second);
    // resizeSection takes a logical index. Index 0 means the dragged column because the grid has
    // renumbered its columns by now; the width of 211 read from column 0 further down relies on
    // the same.
    h->resizeSection(0, 211);
    QApplication::processEvents();
    g->setFocus();
    QTest::keyClick(g, Qt::Key_R, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(g->Columns()[0]->Field()->FieldName(), second);
    EXPECT_EQ(g->Columns()[0]->Width(), 211);
    // And the arrangement is what the next start shows.
    w.CloseMain();
    // Closing the main window makes the old pointers useless, so the window and the grid are
    // fetched anew.
    m = w.Main();
    g = m->Parts->grdBauteil;
    ASSERT_GE(g->Columns().Count(), 1);
    EXPECT_EQ(g->Columns()[0]->Field()->FieldName(), second);
}

// Runs the button twice. The first time it must leave everything shown as it was; the second time
// it must pick up rows added to the two lists that were opened in between.
TEST(ShellReopen, AllesOeffnenReopensEveryListAndKeepsTheTimer)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->show();
    ASSERT_NE(m->SqlConsole, nullptr);
    auto* button = m->SqlConsole->findChild<QPushButton*>(QStringLiteral("btnDebugOeffnen"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("&Alles Öffnen"));
    // Collecting the shown texts and visiting other tabs leave this page, but the button has to be
    // on a shown page to be clicked.
    auto showDatabasePage = [&] {
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabExtras")));
        m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraDatabase")));
        QApplication::processEvents();
    };
    // The part's type as the pages show it, before and after: the type path comes from the type tree.
    const QStringList shownBefore = WhatThePagesShowOf(m, w.Ids().part1N4148);
    ASSERT_TRUE(shownBefore.contains(QStringLiteral("dbedTyp: Halbleiter/Dioden/Schaltdioden")))
        << shownBefore.join(QLatin1String("; ")).toStdString();
    ASSERT_TRUE(shownBefore.contains(QStringLiteral("Typ: Halbleiter/Dioden/Schaltdioden")))
        << shownBefore.join(QLatin1String("; ")).toStdString();
    ASSERT_TRUE(shownBefore.contains(QStringLiteral("page: tabTyp")));
    // The last entry collected stands for the type page and must name the type too.
    ASSERT_TRUE(shownBefore.last().contains(QStringLiteral("Schaltdioden")));
    // The history and knowledge pages were never shown.
    showDatabasePage();
    ASSERT_TRUE(m->tmrBackground->isActive());
    // Not every query is open at this point. Just those that were are required to be open
    // afterwards, and a name without a query is skipped.
    QStringList openBefore;
    for (const char* q : {"qBauteil", "qAdr", "qKiste", "qGehause", "qBestell", "qTyp", "qProjekt", "qHist", "qWissen"})
        if (TZAbstractQuery* d = m->Query(QLatin1String(q)); d && d->Active()) openBefore << QLatin1String(q);
    ASSERT_TRUE(openBefore.contains(QStringLiteral("qBauteil")));
    TLogLines log;
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(m->tmrBackground->isActive()) << "the background timer runs on after the reopen";
    for (const QString& q : openBefore) EXPECT_TRUE(m->Query(q)->Active()) << q.toStdString();
    // A query without any text that is opened along with the rest would leave this message in the
    // log.
    EXPECT_FALSE(log.Has(QStringLiteral("Empty SQL statement")));
    // Joined into one string, a difference shows up with both complete texts in the failure
    // message.
    EXPECT_EQ(WhatThePagesShowOf(m, w.Ids().part1N4148).join(QLatin1String("; ")), shownBefore.join(QLatin1String("; ")));
    showDatabasePage();

    // Shown once, the history and knowledge lists are read again too: rows another workstation wrote appear.
    for (const char* tab : {"tabExtraHistorie", "tabExtraWissen"}) {
        m->pgExtra->setCurrentWidget(m->Tab(QLatin1String(tab)));
        QApplication::processEvents();
    }
    TZAbstractQuery* hist = m->Query(QStringLiteral("qHist"));
    TZAbstractQuery* wissen = m->Query(QStringLiteral("qWissen"));
    ASSERT_TRUE(hist && hist->Active() && wissen && wissen->Active());
    // Counted before the two rows are written, so that exactly one more in each list proves a
    // fresh read.
    const int histRows = hist->RecordCount(), wissenRows = wissen->RecordCount();
    WorkshopInsert(w.DB(), QStringLiteral("wissen"), {{"Bezeichnung", QStringLiteral("Entlöten")}});
    WorkshopInsert(w.DB(), QStringLiteral("historie"), {{"Bezeichnung", QStringLiteral("Werkstattbuch")}});
    m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraDatabase")));
    QApplication::processEvents();
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(hist->Active() && wissen->Active());
    EXPECT_EQ(wissen->RecordCount(), wissenRows + 1);
    EXPECT_EQ(hist->RecordCount(), histRows + 1);
    EXPECT_TRUE(m->tmrBackground->isActive());
}

// Reads the same two cells under three system locales. The window is made once, so the locale
// changes under a running program.
TEST(GermanNumbers, QuantitiesAndPricesReadTheSameOnEveryMachine)
{
    TWorkshop w;
    // 996 + 4 in the two boxes: a stock of a thousand.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET Menge=996 WHERE ID=?"), {w.Ids().stock1N4148A1});
    // One decimal place is stored, so the expected "2,10" also checks that the grid fills up to
    // two.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET EPreis=2.1 WHERE ID=?"), {w.Ids().var1N4148SOD80});
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().part1N4148));
    ShowParts(m, "tabBGehause");
    ASSERT_TRUE(p->qBVari->Locate(QStringLiteral("ID"), w.Ids().var1N4148SOD80));
    TDBGrid* g = p->grdBVari;
    // Finds the column by field name, as its position depends on the layout, and reads through the
    // model, which gives display and edit text by role.
    auto cell = [&](const char* field, int role = Qt::DisplayRole) {
        for (int c = 0; c < g->Columns().Count(); ++c)
            if (g->Columns()[c]->Field()->FieldName() == QLatin1String(field))
                return g->model()->index(p->qBVari->CurrentRow(), c).data(role).toString();
        // A missing column returns a text that names it, which makes the failed comparison
        // readable.
        return QStringLiteral("<no column %1>").arg(QLatin1String(field));
    };
    m->resize(1280, 800);
    m->show();
    QApplication::processEvents();
    for (const char* locale : {"C", "en_US", "de_DE"}) {
        // The guard lives for one round, so each locale is set and taken back before the next.
        LocaleGuard guard{QString::fromLatin1(locale)};
        EXPECT_EQ(cell("Menge"), QStringLiteral("1.000")) << locale;  // never "1,000"
        EXPECT_EQ(cell("EPreis"), QStringLiteral("2,10")) << locale;
        // The edit text is German too, with the places the grid shows and without a
        // group separator, so it reads back as it was.
        EXPECT_EQ(cell("EPreis", Qt::EditRole), QStringLiteral("2,10")) << locale;
    }
}

// Types a new part and tries to close the window three times, with the answers Cancel, Yes and No.
// The dataset state and the row count show what became of the part.
TEST(ShellClose, ARecordBeingEditedIsSavedDroppedOrKeptAsTheUserSays)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    m->show();
    ShowParts(m, "tabBBauteil");
    // An ASSERT in a lambda leaves just the lambda. If the state is wrong, the test is marked as
    // failed but carries on after the call.
    auto typeNewPart = [&] {
        QTest::mouseClick(p->spBNew, Qt::LeftButton);
        p->dbedBautBez->setFocus();
        QTest::keyClicks(p->dbedBautBez, QStringLiteral("LM317"));
        ASSERT_EQ(p->qBauteil->State(), dsInsert);
    };
    typeNewPart();
    {
        // "Cancel" stays; "Yes" on a part without a type hears why and stays too.
        TTestResponder r;
        // The first message belongs to the first close. The next two belong to the second: Yes
        // starts the save, which is refused because no type was chosen.
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrCancel);
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
        r.ExpectMessage(QStringLiteral("Bitte Bauteil Typ auswählen!"), mrOK);
        EXPECT_FALSE(m->close());
        EXPECT_FALSE(m->close());
    }
    EXPECT_TRUE(m->isVisible());
    // Still in insert state and not in the table: neither Cancel nor the refused Yes lost or wrote
    // the part.
    EXPECT_EQ(p->qBauteil->State(), dsInsert);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteil WHERE Bezeichnung='LM317'").toInt(), 0);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrNo);
        // With No the window closes, and the count below stays 0 because the insert was dropped.
        EXPECT_TRUE(m->close());
    }
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteil WHERE Bezeichnung='LM317'").toInt(), 0);
}

// A half-typed supplier row is not written on the way out unless the user says so,
// and a row without a supplier is never written: not by its save button, not on close.
TEST(ShellClose, AHalfTypedSupplierRowIsDroppedOrKeptAsTheUserSays)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TPartsPage* p = ShowBC847B(w, "tabBLief");
    ASSERT_FALSE(::testing::Test::HasFailure());
    // The checks compare with this count, so rows the workshop already has do not matter.
    const int before = w.Value("SELECT COUNT(*) FROM bauteiladr").toInt();
    auto* spBNew2 = m->findChild<QToolButton*>(QStringLiteral("spBNew2"));
    auto* spBSave2 = m->findChild<QToolButton*>(QStringLiteral("spBSave2"));
    auto* nr = m->findChild<QLineEdit*>(QStringLiteral("dbedLiefBestNr"));
    // The combo is searched under the supplier page, not in the whole window, so that one of the
    // same name elsewhere cannot be picked.
    auto* cboAdr = p->tabBLief->findChild<QComboBox*>(QStringLiteral("cboAdr"));
    ASSERT_TRUE(spBNew2 && spBSave2 && nr && cboAdr);
    // Starts a supplier row with an order number and leaves the supplier empty. This is the input
    // that the save check has to refuse.
    auto typeRow = [&] {
        QTest::mouseClick(spBNew2, Qt::LeftButton);
        ASSERT_EQ(SuppliersOf(m)->qBAdr->State(), dsInsert);
        nr->setFocus();
        QTest::keyClicks(nr, QStringLiteral("BC847-X"));
    };
    // Run after each refused attempt: window open, row still in insert state, text untouched and
    // nothing added to the table.
    auto stillTyped = [&] {
        EXPECT_TRUE(m->isVisible());
        EXPECT_EQ(SuppliersOf(m)->qBAdr->State(), dsInsert);
        EXPECT_EQ(nr->text(), QStringLiteral("BC847-X"));
        EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteiladr").toInt(), before);
    };
    typeRow();
    {
        // The save button, Ctrl+S and a "Yes" on close all hear why, and the row stays as typed.
        TTestResponder r;
        // The five messages come in the order of the actions: one for the save button, one for
        // Ctrl+S, one for the first close answered with Cancel, then the question and the refusal
        // of the second close.
        r.ExpectMessage(QStringLiteral("Bitte Lieferant auswählen!"), mrOK);
        r.ExpectMessage(QStringLiteral("Bitte Lieferant auswählen!"), mrOK);
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrCancel);
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
        r.ExpectMessage(QStringLiteral("Bitte Lieferant auswählen!"), mrOK);
        QTest::mouseClick(spBSave2, Qt::LeftButton);
        stillTyped();
        nr->setFocus();
        QTest::keyClick(nr, Qt::Key_S, Qt::ControlModifier);
        stillTyped();
        EXPECT_FALSE(m->close());
        stillTyped();
        // Shown from another tab, the refusal brings the user back to the supplier choice.
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBestell")));
        QApplication::processEvents();
        EXPECT_FALSE(m->close());
    }
    stillTyped();
    EXPECT_EQ(m->pgMain->currentWidget(), m->Tab(QStringLiteral("tabBauteil")));
    EXPECT_EQ(p->pgBauteil->currentWidget(), p->tabBLief);
    // The focus may arrive some events later, so it is waited for. The failure text names the
    // widget that has it instead.
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == cboAdr; }, 2000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrNo);
        EXPECT_TRUE(m->close());
    }
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteiladr").toInt(), before);
    // No row without a supplier exists at all, whether the field would be 0 or null.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteiladr WHERE Adr_ID = 0 OR Adr_ID IS NULL").toInt(), 0);

    // With a supplier chosen in the combo, "Yes" writes the row and the window closes.
    m->show();
    ShowParts(m, "tabBLief");
    typeRow();
    cboAdr->setFocus();
    // One step down in the combo chooses an entry, as a user would by keyboard. Its data is the
    // address ID.
    QTest::keyClick(cboAdr, Qt::Key_Down);
    const qint64 supplier = cboAdr->currentData().toLongLong();
    // An ID of 0 would mean that still no supplier is chosen, and the Yes below would be refused
    // again.
    ASSERT_GT(supplier, 0);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
        EXPECT_TRUE(m->close());
    }
    // The stored address must be the one chosen in the combo, not just any supplier.
    EXPECT_EQ(w.Value("SELECT Adr_ID FROM bauteiladr WHERE BestellNr='BC847-X'").toLongLong(), supplier);
}

// A part and its supplier row typed at once: a "Yes" writes the part; the row without a
// supplier stays as typed, and once it has one the next close writes it too.
TEST(ShellClose, AYesWritesThePartAndKeepsItsRefusedSupplierRow)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TPartsPage* p = ShowBC847B(w, "tabBBauteil");
    ASSERT_FALSE(::testing::Test::HasFailure());
    // The part comes first and is left in edit state while the page changes, so that two records
    // are open when the window is closed.
    p->dbedBautInfo->setFocus();
    p->dbedBautInfo->selectAll();
    QTest::keyClicks(p->dbedBautInfo, QStringLiteral("NPN neu"));
    ASSERT_EQ(p->qBauteil->State(), dsEdit);
    ShowParts(m, "tabBLief");
    auto* spBNew2 = m->findChild<QToolButton*>(QStringLiteral("spBNew2"));
    auto* nr = m->findChild<QLineEdit*>(QStringLiteral("dbedLiefBestNr"));
    auto* cboAdr = p->tabBLief->findChild<QComboBox*>(QStringLiteral("cboAdr"));
    ASSERT_TRUE(spBNew2 && nr && cboAdr);
    QTest::mouseClick(spBNew2, Qt::LeftButton);
    ASSERT_EQ(SuppliersOf(m)->qBAdr->State(), dsInsert);
    nr->setFocus();
    QTest::keyClicks(nr, QStringLiteral("BC847-Y"));
    {
        TTestResponder r;
        // Two records are open, yet one question is expected. Its Yes saves the part, and the
        // supplier row then brings its own refusal.
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
        r.ExpectMessage(QStringLiteral("Bitte Lieferant auswählen!"), mrOK);
        EXPECT_FALSE(m->close());
    }
    // The refused row does not undo the part: the new info is already stored although the window
    // stayed open.
    EXPECT_EQ(w.Value("SELECT Info FROM bauteil WHERE ID=?", {w.Ids().partBC547}).toString(), QStringLiteral("NPN neu"));
    EXPECT_EQ(SuppliersOf(m)->qBAdr->State(), dsInsert);
    EXPECT_EQ(nr->text(), QStringLiteral("BC847-Y"));
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteiladr WHERE BestellNr='BC847-Y'").toInt(), 0);
    cboAdr->setFocus();
    QTest::keyClick(cboAdr, Qt::Key_Down);
    ASSERT_GT(cboAdr->currentData().toLongLong(), 0);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
        // Just the supplier row is left to ask about, and now that it has a supplier the same
        // answer lets the window close.
        EXPECT_TRUE(m->close());
    }
    // The combo can still be read after closing because the window is hidden, not destroyed.
    EXPECT_EQ(w.Value("SELECT Adr_ID FROM bauteiladr WHERE BestellNr='BC847-Y'").toLongLong(), cboAdr->currentData().toLongLong());
}

// On every page whose record has a check of its own, a "Yes" on closing with a record that
// fails it keeps the window open and the record as typed, and writes nothing.
TEST(ShellClose, AYesOnARecordThatFailsItsCheckKeepsTheWindowAndTheRecord)
{
    TWorkshop w;
    AddWorkshopProjects(w.DB(), ProjectTwin());
    AddWorkshopProjects(w.DB(), DeviceTwin());
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete; }, 20000));
    // One row per page: the tab, its button for a new record, the control typed into, the table to
    // count and the refusal expected. The control is never the one that the refusal asks for.
    const struct {
        const char *tab, *newButton, *typedInto, *table, *refusal;
    } cases[] = {
        {"tabBestell", "spONew", "dbedBestInfo", "bestellen", "Bitte Bezeichnung eingeben!"},
        {"tabCase", "spCNew", "DBMemoCase", "gehause", "Bitte Gehäuse Bezeichnung eingeben!"},
        {"tabKiste", "spKNew", "DBMemoKiste", "kiste", "Bitte Kisten Bezeichnung eingeben!"},
        {"tabAdr", "spANew", "dbedAdrInfo", "adr", "Bitte Adress-Bezeichnung eingeben!"},
        {"tabPUebers", "spPNew", "dbedProjektInfo", "projekt", "Bitte Projekt Bezeichnung eingeben!"},
        {"tabPGUebers", "spPGNew", "dbedPGeraetInfo", "projekt", "Bitte Geräte Bezeichnung eingeben!"},
        {"tabExtraWissen", "spWNew", "dbedWissenInfo", "wissen", "Bitte Bezeichnung eingeben!"},
        {"tabExtraHistorie", "spHNew", "DBMemoHist", "historie", "Bitte Bezeichnung eingeben!"},
        {"tabPDoku", "spPDNew", "dbedDokuInfo", "doku", "Bitte Bezeichnung eingeben!"},
        {"tabPPDoku", "spPPDNew", "dbedPPDokuInfo", "projektdoku", "Bitte Bezeichnung eingeben!"},
        {"tabPGDoku", "spPGDNew", "dbedPGDokuInfo", "projektdoku", "Bitte Bezeichnung eingeben!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        // Each round ends with a successful close, so the window must be shown again for the next
        // page.
        if (!m->isVisible()) m->show();
        ASSERT_TRUE(ShowTabChain(m, c.tab));
        auto* add = m->findChild<QToolButton*>(QLatin1String(c.newButton));
        QWidget* edit = m->findChild<QWidget*>(QLatin1String(c.typedInto));
        ASSERT_TRUE(add && edit) << c.newButton << " " << c.typedInto;
        // The control is a single-line edit or a memo. Its field leads to the dataset, so the
        // table needs no query names.
        TField* field = nullptr;
        if (auto* e = dynamic_cast<TDBEdit*>(edit)) field = e->Field();
        else if (auto* memo = dynamic_cast<TDBMemo*>(edit)) field = memo->Field();
        ASSERT_NE(field, nullptr) << c.typedInto;
        TDataSet* ds = field->DataSet();
        const QString count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table));
        // Counted per page and before the new record, as some rows share a table: projects and
        // devices are both in projekt.
        const int before = w.Value(count).toInt();
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_EQ(ds->State(), dsInsert);
        ASSERT_TRUE(edit->isVisible()) << c.typedInto;
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("halb getippt"));
        {
            TTestResponder r;
            r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
            // The refusals contain umlauts, so the bytes of the source text are read as UTF-8.
            r.ExpectMessage(QString::fromUtf8(c.refusal), mrOK);
            EXPECT_FALSE(m->close());
        }
        QApplication::processEvents();
        EXPECT_TRUE(m->isVisible());
        EXPECT_EQ(ds->State(), dsInsert);
        // The text is compared in the field and not just in the control, so what was typed really
        // is in the record.
        EXPECT_EQ(field->AsString(), QStringLiteral("halb getippt"));
        EXPECT_EQ(w.Value(count).toInt(), before);
        {
            TTestResponder r;
            r.ExpectMessage(QStringLiteral("gespeichert werden"), mrNo);
            EXPECT_TRUE(m->close());
        }
        // Back in browse state after No, so the dropped record cannot trigger a question in the
        // next round.
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(w.Value(count).toInt(), before);
    }
}

// A contact being typed on any contacts page of an address, the page of all contacts or a
// category's, is asked about on closing: a nameless one stays, a named one is written.
TEST(ShellClose, AContactBeingTypedOnAnyContactsPageIsAskedAbout)
{
    TWorkshop w;
    // The two categories are stored before the window is made, because each is expected to have a
    // tab under its own caption.
    for (const auto& [value, caption] : {std::pair{1, "Vertrieb"}, std::pair{2, "Service"}})
        WorkshopInsert(w.DB(), QStringLiteral("param"), {{"ParNr", 22}, {"ValInt", value}, {"ValText", QString::fromUtf8(caption)}});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    ASSERT_TRUE(ShowTabChain(m, "tabAdr"));
    ASSERT_TRUE(m->Contacts->qAdr->Locate(QStringLiteral("ID"), w.Ids().adrReichelt));
    auto* pages = m->findChild<QTabWidget*>(QStringLiteral("pgAdr"));
    ASSERT_TRUE(pages);
    // Counts the contacts that belong to this address alone, through their ID_ID.
    const QString count = QStringLiteral("SELECT COUNT(*) FROM adr WHERE ID_ID=%1").arg(w.Ids().adrReichelt);
    for (const char* tab : {"Kontakte", "Vertrieb", "Service"}) {
        SCOPED_TRACE(tab);
        if (!m->isVisible()) m->show();
        int at = -1;
        // The page is found by its caption. Tab texts can carry an ampersand for the keyboard
        // shortcut, which is removed before comparing.
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i).remove(QLatin1Char('&')) == QLatin1String(tab)) at = i;
        ASSERT_GE(at, 0);
        QTabBar* bar = pages->tabBar();
        // A real click on the tab takes the same way as a user, including whatever the page does
        // when it is opened.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(at).center());
        QApplication::processEvents();
        QWidget* page = pages->widget(at);
        // The controls have the same object names on each contacts page, so they are searched
        // below the page found and not in the window.
        auto* add = page->findChild<QToolButton*>(QStringLiteral("spAKNew"));
        auto* name = page->findChild<TDBEdit*>(QStringLiteral("DBEdit124"));
        auto* town = page->findChild<TDBEdit*>(QStringLiteral("DBEdit130"));
        ASSERT_TRUE(add && name && town && name->Field());
        TDataSet* ds = name->Field()->DataSet();
        const int before = w.Value(count).toInt();
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_EQ(ds->State(), dsInsert);
        town->setFocus();
        // Just the town is filled in. The record has something to lose, but lacks the name that
        // the check asks for.
        QTest::keyClicks(town, QStringLiteral("Kassel"));
        {
            TTestResponder r;
            r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
            r.ExpectMessage(QStringLiteral("Bitte Adress-Bezeichnung eingeben!"), mrOK);
            EXPECT_FALSE(m->close());
        }
        EXPECT_TRUE(m->isVisible());
        EXPECT_EQ(ds->State(), dsInsert);
        EXPECT_EQ(w.Value(count).toInt(), before);
        name->setFocus();
        // The tab's caption is part of the name, so the three contacts differ and the query below
        // finds the one from this round.
        QTest::keyClicks(name, QStringLiteral("Frau Kessler ") + QLatin1String(tab));
        {
            TTestResponder r;
            r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
            EXPECT_TRUE(m->close());
        }
        EXPECT_EQ(w.Value(count).toInt(), before + 1);
        // The town was typed before the refusal. Finding it with the name shows that the whole
        // record survived the first attempt.
        EXPECT_EQ(w.Value(QStringLiteral("SELECT Ort FROM adr WHERE Bezeichnung=?"), {QStringLiteral("Frau Kessler ") + QLatin1String(tab)})
                      .toString(),
                  QStringLiteral("Kassel"));
    }
}

// Selects the first line of the log list and copies it by key.
TEST(ShellKeys, CtrlCCopiesTheSelectedLineOfTheDebugList)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->show();
    m->ShowLogPage();
    QApplication::processEvents();
    ASSERT_NE(m->lstDebug, nullptr);
    // Log lines may reach the list with a delay, and without a first row there is nothing to
    // select.
    ASSERT_TRUE(WaitUntil([&] { return m->lstDebug->model()->rowCount() > 0; }));
    const QModelIndex first = m->lstDebug->model()->index(0, 0);
    m->lstDebug->setCurrentIndex(first);
    m->lstDebug->setFocus();
    // Emptied first, so that text from an earlier test cannot pass for the copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(m->lstDebug, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), first.data(Qt::DisplayRole).toString());
    // Needed beside the comparison: an empty line and an untouched empty clipboard would also be
    // equal.
    EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
}

// The key is pressed in the parts list although the open edit belongs to the variant, so saving
// must reach beyond the focused grid's own record. The second half presses Ctrl+R in the variants
// list itself.
TEST(ShellKeys, CtrlSOnThePartListSavesTheShownVariantAndCtrlRReadsItsListsAgain)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    m->show();
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().part1N4148));
    ShowParts(m, "tabBGehause");
    ASSERT_TRUE(p->qBVari->Locate(QStringLiteral("ID"), w.Ids().var1N4148DO35));
    // The change is made through the dataset, so no edit control has the focus or any text waiting
    // to be taken over.
    p->qBVari->Edit();
    p->qBVari->FieldByName(QStringLiteral("ArtikelNr"))->SetAsString(QStringLiteral("DO35-X"));
    p->grdBauteil->setFocus();
    QTest::keyClick(p->grdBauteil, Qt::Key_S, Qt::ControlModifier);
    // Browse state shows that the edit is finished; the query below shows that it was saved and
    // not cancelled.
    EXPECT_EQ(p->qBVari->State(), dsBrowse);
    EXPECT_EQ(w.Value("SELECT ArtikelNr FROM bauteilvariante WHERE ID=?", {w.Ids().var1N4148DO35}).toString(),
              QStringLiteral("DO35-X"));

    // Written elsewhere: Ctrl+R in the variants list shows it, at the same variant.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET ArtikelNr='DO35-Y' WHERE ID=?"), {w.Ids().var1N4148DO35});
    p->grdBVari->setFocus();
    QTest::keyClick(p->grdBVari, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().var1N4148DO35);
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ArtikelNr"))->AsString(), QStringLiteral("DO35-Y"));
}

// Ctrl+R on the parts list reads the part again and the list of the shown page
// with it; rows written elsewhere that sort above move no one: part and row stay,
// and the columns keep the order the user gave them.
TEST(ShellKeys, CtrlROnThePartListReadsThePartAndTheShownPagesListAgain)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    m->resize(1280, 800);
    m->show();
    // This supplier is added beforehand because the second case writes a row that refers to it.
    const qint64 arrow = WorkshopInsert(w.DB(), QStringLiteral("adr"), {{"Bezeichnung", QStringLiteral("Arrow")}});
    // A case names the page, its grid and dataset, the row to stay on and the change made
    // elsewhere. The lambda runs in the loop, after the row count has been taken. Each one changes
    // the row that is kept and adds one more.
    const struct {
        const char* sub;
        const char* grid;
        TDataSet* list;
        qint64 stay;  // the list's row
        std::function<void()> elsewhere;
        const char* field;
        QString value;
    } cases[] = {
        {"tabBGehause", "grdBVari", p->qBVari.get(), id.var1N4148SOD80,
         [&] {
             w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET ArtikelNr='GS08-X' WHERE ID=?"), {id.var1N4148SOD80});
             WorkshopInsert(w.DB(), QStringLiteral("bauteilvariante"),
                            {{"Bauteil_ID", id.part1N4148}, {"Bezeichnung", QStringLiteral("1N4148 A")}, {"Art", 0}});
         },
         "ArtikelNr", QStringLiteral("GS08-X")},
        {"tabBLief", "grdBLief", SuppliersOf(m)->qBAdr.get(), id.supplier1N4148,
         [&] {
             w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteiladr SET BestellNr='1N 4148 X' WHERE ID=?"), {id.supplier1N4148});
             WorkshopInsert(w.DB(), QStringLiteral("bauteiladr"),
                            {{"Bauteil_ID", id.part1N4148}, {"BauteilVariante_ID", id.var1N4148SOD80}, {"Adr_ID", arrow},
                             {"BestellNr", QStringLiteral("A-1N4148")}, {"EPreis", 0.03}});
         },
         "BestellNr", QStringLiteral("1N 4148 X")},
    };
    // A column without a field gives an empty name instead of a crash.
    auto fieldOf = [](TDBGrid* g, int col) { return g->Columns()[col]->Field() ? g->Columns()[col]->Field()->FieldName() : QString(); };
    auto cell = [](TDBGrid* g, TDataSet* d, const char* field) {
        // The column is looked up at each call because the test moves columns. RecNo starts at 1
        // and model rows at 0, so record 3 is row 2.
        TColumn* col = g->Columns().ColumnByFieldName(QLatin1String(field));
        return col ? g->model()->data(g->model()->index(d->RecNo() - 1, col->Index())).toString() : QString();
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub);
        ++round;
        ShowParts(m, c.sub);
        ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), id.part1N4148));
        QApplication::processEvents();
        // The variant is placed in both rounds, since its place is checked after the refresh also
        // when the supplier list is the one shown.
        ASSERT_TRUE(p->qBVari->Locate(QStringLiteral("ID"), id.var1N4148SOD80));
        QApplication::processEvents();
        ASSERT_TRUE(c.list->Active());
        ASSERT_TRUE(c.list->Locate(QStringLiteral("ID"), c.stay));
        auto* list = m->findChild<TDBGrid*>(QLatin1String(c.grid));
        ASSERT_NE(list, nullptr);
        // The key and the checks go through the grid, the count through the dataset. Both must be
        // the same list.
        ASSERT_EQ(list->DataSet(), c.list);
        const int rows = c.list->RecordCount();
        // The user drags the second column of both lists to the front.
        for (TDBGrid* g : {p->grdBauteil, list}) {
            ASSERT_GE(g->Columns().Count(), 2);
            // moveSection expects visual positions, so logical column 1 is translated first. The
            // second round meets a parts grid that the first one already rearranged.
            g->horizontalHeader()->moveSection(g->horizontalHeader()->visualIndex(1), 0);
        }
        QApplication::processEvents();
        // What stands in front now is remembered by name, whatever the rounds before did to the
        // order.
        const QString partFirst = fieldOf(p->grdBauteil, 0), listFirst = fieldOf(list, 0);

        // Another workstation renames the part (it now sorts last) and writes to the list.
        const QString name = QStringLiteral("Z-Diode %1").arg(round);
        w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteil SET Bezeichnung=? WHERE ID=?"), {name, id.part1N4148});
        c.elsewhere();
        p->grdBauteil->setFocus();
        QTest::keyClick(p->grdBauteil, Qt::Key_R, Qt::ControlModifier);
        QApplication::processEvents();

        EXPECT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.part1N4148);
        // The cell is read through the model at the current record, so the grid and not just the
        // dataset has the new name.
        EXPECT_EQ(cell(p->grdBauteil, p->qBauteil.get(), "Bezeichnung"), name);
        EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.var1N4148SOD80);
        EXPECT_EQ(c.list->FieldByName(QStringLiteral("ID"))->AsLargeInt(), c.stay);
        // The one row added elsewhere has arrived, while the checks above show that the current
        // row did not shift.
        EXPECT_EQ(list->model()->rowCount(), rows + 1);
        EXPECT_EQ(cell(list, c.list, c.field), c.value);
        // Reading again must not rebuild the columns in their default order.
        EXPECT_EQ(fieldOf(p->grdBauteil, 0), partFirst);
        EXPECT_EQ(fieldOf(list, 0), listFirst);
    }
}

// Ctrl+R on a package or a box reads the list under it again, at the same record.
TEST(ShellKeys, CtrlROnAPackageOrABoxReadsItsListAgain)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    const TWorkshopIds& id = w.Ids();
    // Each case has an owner list with a key field and the list below it. The number added must
    // match the rows its lambda brings in: two variants moved into the package, one stock row put
    // into the box.
    const struct {
        const char* tab;
        const char* grid;
        const char* owner;
        const char* list;
        qint64 record;
        std::function<void()> elsewhere;  // what another workstation writes meanwhile
        int added;                        // rows the list gains
        const char* key;                  // the list's row, which stays current
        qint64 stay;
    } cases[] = {
        {"tabCase", "grdCase", "qGehause", "qGehauseB", id.caseDO35,
         [&] {
             w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET Gehause_ID=? WHERE ID=?"), {id.caseDO35, id.varBC547B});
             // Sorted before the row the user is on.
             w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET Gehause_ID=? WHERE ID=?"), {id.caseDO35, id.var10k});
         },
         2, "BauteilVariante_ID", id.var1N4148DO35},
        {"tabKiste", "grdKiste", "qKiste", "qKisteB", id.boxA2,
         [&] {
             WorkshopInsert(w.DB(), QStringLiteral("bauteilkiste"),
                            {{"Bauteil_ID", id.part10k}, {"BauteilVariante_ID", id.var10k}, {"Kiste_ID", id.boxA2}, {"Menge", 5}});
         },
         1, "BauteilKiste_ID", id.stock1N4148A2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_TRUE(ShowTabChain(m, c.tab));
        // Both queries are fetched by name, so packages and boxes go through the same steps.
        TZAbstractQuery* owner = m->Query(QLatin1String(c.owner));
        TZAbstractQuery* list = m->Query(QLatin1String(c.list));
        ASSERT_TRUE(owner && list);
        ASSERT_TRUE(owner->Locate(QStringLiteral("ID"), c.record));
        QApplication::processEvents();
        ASSERT_TRUE(list->Active());
        ASSERT_TRUE(list->Locate(QLatin1String(c.key), c.stay));
        // Counted after the owner is placed, because the list shows the rows of the current
        // package or box.
        const int before = list->RecordCount();
        c.elsewhere();
        auto* g = m->findChild<TDBGrid*>(QLatin1String(c.grid));
        ASSERT_NE(g, nullptr);
        // The focus is on the owner's grid; the list that has to grow is the other one.
        g->setFocus();
        QTest::keyClick(g, Qt::Key_R, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(owner->FieldByName(QStringLiteral("ID"))->AsLargeInt(), c.record);
        EXPECT_EQ(list->RecordCount(), before + c.added);
        EXPECT_EQ(list->FieldByName(QLatin1String(c.key))->AsLargeInt(), c.stay);
    }
}

// Two refreshes with different reach: Ctrl+R on the positions brings the new position but leaves
// the tree alone, and Ctrl+R on the project list brings the new project.
TEST(ShellKeys, CtrlROnTheProjectListReadsItsTreeAgainAndOnThePositionsRebuildsThem)
{
    TWorkshop w;
    TProjPage* page = ShowNetzteilPosition(w);
    ASSERT_TRUE(page);
    TDataSet* pos = page->Pos->q.get();
    const int before = pos->RecordCount();

    // Written by another workstation: a position and a project.
    WorkshopInsert(w.DB(), QStringLiteral("projektpos"),
                   {{"Projekt_ID", w.Ids().projNetzteil}, {"Bauteil_ID", w.Ids().partBC547},
                    {"BauteilVariante_ID", w.Ids().varBC547B}, {"Symbol", QStringLiteral("T1")}, {"Menge", 1.0}, {"Status", 0}});
    WorkshopInsert(w.DB(), QStringLiteral("projekt"), {{"Bezeichnung", QStringLiteral("Verstaerker")}, {"Typ", 0}});
    page->posGrid->setFocus();
    QTest::keyClick(page->posGrid, Qt::Key_R, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(pos->RecordCount(), before + 1);
    EXPECT_EQ(pos->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().posNetzteil);

    // Walks the whole tree, nested nodes included, since the new project's place in it does not
    // matter.
    auto nodeTexts = [&] {
        QStringList t;
        for (QTreeWidgetItemIterator it(page->tree); *it; ++it) t << (*it)->text(0);
        return t;
    };
    // The project is already stored but must not show yet. Without this check the later one could
    // pass without the second key.
    EXPECT_FALSE(nodeTexts().contains(QStringLiteral("Verstaerker")));
    page->grid->setFocus();
    QTest::keyClick(page->grid, Qt::Key_R, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(nodeTexts().contains(QStringLiteral("Verstaerker")));
    ASSERT_NE(page->tree->currentItem(), nullptr);
    // The rebuilt tree is back on the project that was selected before.
    EXPECT_EQ(page->tree->currentItem()->text(0), QStringLiteral("Netzteil 5V"));
}

// Ctrl+S on the project list saves the position being typed on the shown positions page.
TEST(ShellKeys, CtrlSOnTheProjectListSavesThePositionBeingTyped)
{
    TWorkshop w;
    TProjPage* page = ShowNetzteilPosition(w);
    ASSERT_TRUE(page);
    TDataSet* pos = page->Pos->q.get();
    TDBEdit* symbol = nullptr;
    // More than one edit may show the Symbol field, on pages that are hidden at the moment. The
    // visible one is the one a user would type into.
    for (TDBEdit* e : page->posTab->findChildren<TDBEdit*>())
        if (e->DataField() == QLatin1String("Symbol") && e->isVisible()) symbol = e;
    ASSERT_NE(symbol, nullptr);
    symbol->setFocus();
    symbol->selectAll();
    QTest::keyClicks(symbol, QStringLiteral("D1-D4"));
    // Typing alone opens the record for editing; the test never calls Edit().
    ASSERT_TRUE(pos->IsEditing());
    page->grid->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(pos->IsEditing());  // leaving the edit keeps the row open
    QTest::keyClick(page->grid, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(pos->IsEditing());
    // Leaving the edit state could also mean a cancel, so the stored symbol is checked.
    EXPECT_EQ(w.Value("SELECT Symbol FROM projektpos WHERE ID=?", {w.Ids().posNetzteil}).toString(), QStringLiteral("D1-D4"));
}

// Opens the orders first, so that their list already holds the part's ID when the part is deleted
// on another page.
TEST(PartDelete, TheOpenOrderListForgetsTheDeletedPart)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    m->show();
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBestell")));
    QApplication::processEvents();
    TZAbstractQuery* orders = m->Query(QStringLiteral("qBestell"));
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(orders->Active());
    ASSERT_TRUE(orders->Locate(QStringLiteral("ID"), w.Ids().orderBC547));
    // The order must point to the part beforehand, or the empty reference at the end would say
    // nothing.
    ASSERT_EQ(orders->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt(), w.Ids().partBC547);

    ShowParts(m, "tabBBauteil");
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().partBC547));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Wollen Sie wirklich den Datensatz löschen?"), mrYes);
        QTest::mouseClick(p->spBDelete, Qt::LeftButton);
    }
    // A query without a row gives an invalid value, which means here that the part is gone from
    // the table.
    ASSERT_FALSE(w.Value("SELECT ID FROM bauteil WHERE ID=?", {w.Ids().partBC547}).isValid());
    // The order itself must survive the deletion; just its link to the part is cleared.
    ASSERT_TRUE(orders->Locate(QStringLiteral("ID"), w.Ids().orderBC547));
    EXPECT_TRUE(orders->FieldByName(QStringLiteral("Bauteil_ID"))->IsNull() ||
                orders->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt() == 0);
}

// Works on the Druck column through the header's menu and the mouse, with the stored flag as the
// measure for each click.
TEST(GridColumns, ThePrintFlagOfThePositionsIsATickBoxAlsoWhenTheColumnMenuShowsItAgain)
{
    TWorkshop w;
    TProjPage* page = ShowNetzteilPosition(w);
    ASSERT_NE(page, nullptr);
    TDataSet* q = page->Pos->q.get();
    TDBGrid* g = page->posGrid;
    // Opens the column menu by a right click just inside the first section and finds the entry by
    // its tool tip, which holds the field name. The action is fetched again after each opening,
    // since the menu may be filled anew.
    auto columnItem = [&](const char* field) -> QAction* {
        QHeaderView* h = g->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::RightButton, {}, QPoint(h->sectionViewportPosition(0) + 5, h->height() / 2));
        QApplication::processEvents();
        for (QAction* a : ColumnMenu().popTbl()->actions())
            if (a->toolTip() == QLatin1String(field)) return a;
        return nullptr;
    };
    // The menu is closed by hand after the entry is triggered, as no real click on it does so.
    auto toggle = [&](QAction* a) {
        a->trigger();
        ColumnMenu().popTbl()->hide();
        QApplication::processEvents();
    };
    // Hidden and shown again through the column menu, the column is a tick box again.
    QAction* druck = columnItem("Druck");
    ASSERT_NE(druck, nullptr);
    // The column may be shown or hidden at the start. If shown, it is checked and then hidden, so
    // that the toggle after this block shows it in either case.
    if (druck->isChecked()) {
        ASSERT_NE(g->Columns().ColumnByFieldName(QStringLiteral("Druck")), nullptr);
        EXPECT_EQ(g->Columns().ColumnByFieldName(QStringLiteral("Druck"))->ButtonStyle(), cbsCheckboxColumn);
        toggle(druck);
        EXPECT_EQ(g->Columns().ColumnByFieldName(QStringLiteral("Druck")), nullptr);
        druck = columnItem("Druck");
        ASSERT_NE(druck, nullptr);
    }
    toggle(druck);
    TColumn* c = g->Columns().ColumnByFieldName(QStringLiteral("Druck"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ButtonStyle(), cbsCheckboxColumn);

    // A click ticks it, the space key clears it; each is saved with the position.
    const auto stored = [&] { return w.Value("SELECT Druck FROM projektpos WHERE ID=?", {w.Ids().posNetzteil}); };
    // The flag's first value is not assumed: the click must turn it around and the space key must
    // bring it back.
    const bool before = stored().toInt() != 0;
    const QModelIndex at = g->model()->index(q->RecNo() - 1, c->Index());
    g->scrollTo(at);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
    QApplication::processEvents();
    // Browse state right after the click: the tick is saved at once and leaves no open edit
    // behind.
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(stored().toInt() != 0, !before);
    EXPECT_EQ(QApplication::focusWidget(), g);  // no text editor over the tick box
    // The picture of the cell is compared after the next key, so a changed flag that is not
    // redrawn is noticed.
    const QImage ticked = g->viewport()->grab(g->visualRect(at)).toImage();
    QTest::keyClick(g, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(stored().toInt() != 0, before);
    EXPECT_NE(g->viewport()->grab(g->visualRect(at)).toImage(), ticked);

    // Hidden, the flag's column is gone; a text column of the same list never was a tick box.
    toggle(columnItem("Druck"));
    EXPECT_EQ(g->Columns().ColumnByFieldName(QStringLiteral("Druck")), nullptr);
    ASSERT_NE(g->Columns().ColumnByFieldName(QStringLiteral("Bezeichnung")), nullptr);
    // The tick box style belongs to the flag's column alone and must not spread to others when
    // columns are hidden and shown.
    EXPECT_EQ(g->Columns().ColumnByFieldName(QStringLiteral("Bezeichnung"))->ButtonStyle(), cbsAuto);
}

// Sorts the positions by a click on the Menge header, once for projects and once for devices, and
// compares the search label with the column's title.
TEST(GridSorting, TheSearchInLabelOfThePositionsNamesTheSortedColumn)
{
    for (const TProjTwin* twin : {&ProjectTwin(), &DeviceTwin()}) {
        SCOPED_TRACE(twin->Typ == 1 ? "devices" : "projects");
        // Each kind gets its own database and window, so the sorting of the first run cannot carry
        // over to the second.
        TWorkshop w;
        const TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *twin);
        TfrmMain* m = w.Main();
        m->resize(1280, 800);
        m->show();
        TProjPage* page = ShowTwinPage(m, *twin);
        SelectTwinNode(page, x.a);
        // The two kinds have their positions on different tabs and, below, labels with different
        // names.
        page->pgSub->setCurrentWidget(twin->Typ == 1 ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        QApplication::processEvents();
        ASSERT_TRUE(page->Pos->q->Active());
        auto* label = m->findChild<QLabel*>(twin->Typ == 1 ? QStringLiteral("lbPGPosSuchIn") : QStringLiteral("lbPPosSuchIn"));
        ASSERT_NE(label, nullptr);
        TDBGrid* g = page->posGrid;
        int col = -1;
        for (int c = 0; c < g->Columns().Count() && col < 0; ++c)
            if (g->Columns()[c]->Field()->FieldName() == QLatin1String("Menge")) col = c;
        ASSERT_GE(col, 0);
        QHeaderView* h = g->horizontalHeader();
        // The middle of the section is clicked, because near its edge a click would go to the
        // handle that changes the width.
        const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
        // Confirms that the click really sorted before the label is judged by it.
        ASSERT_TRUE(page->Pos->q->SortedFields().startsWith(QLatin1String("Menge"))) << page->Pos->q->SortedFields().toStdString();
        EXPECT_EQ(label->text(), QLatin1Char('(') + page->Pos->q->FieldByName(QStringLiteral("Menge"))->DisplayLabel() + QLatin1Char(')'));
        w.CloseMain();
    }
}

// Takes the selection colour of the address list as the standard and compares one pixel of the
// selected cell in the other grids with it. The version lists and their positions are also checked
// for the tint of the sorted column.
TEST(GridDrawing, ThePageGridsShowTheSharedSelectionColour)
{
    TWorkshop w;
    // The rows are added before the window is made, so that each grid in the list below has a
    // current row to show.
    workshop::AddEinzelRows(w.DB());
    // Projects and devices with versions.
    const TWorkshopProjIds proj = AddWorkshopProjects(w.DB(), ProjectTwin());
    const TWorkshopProjIds dev = AddWorkshopProjects(w.DB(), DeviceTwin());
    // An order due in five days is an appointment.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bestellen SET Termin1=? WHERE ID=?"), {QDate::currentDate().addDays(5), w.Ids().orderBC547});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    const struct {
        const char* tab;
        const char* sub;  // page of pgBauteil, or nullptr
        const char* grid;
    } grids[] = {{"tabBauteil", "tabBBauteil", "grdBauteil"}, {"tabBauteil", "tabBGehause", "grdBVari"},
                 {"tabBestell", nullptr, "grdBestell"},       {"tabCase", nullptr, "grdCase"},
                 {"tabKiste", nullptr, "grdKiste"},           {"tabPEUebers", nullptr, "grdPGEinzel"},
                 {"tabExtraTermin", nullptr, "grdTermin"}};
    // Gives the grid the focus, so that the colours compared are those of the active selection,
    // and reads a pixel near the cell's top left corner, clear of the text. Without a current cell
    // it returns an invalid colour.
    auto selectedColour = [&](TDBGrid* g) {
        g->setFocus();
        QApplication::processEvents();
        const QModelIndex at = g->currentIndex();
        if (!at.isValid()) return QColor();
        const QRect cell = g->visualRect(at);
        return QColor(g->viewport()->grab().toImage().pixel(cell.left() + 1, cell.top() + 2));
    };
    w.DB().ExecuteDirect(QStringLiteral("INSERT INTO adr (Bezeichnung) VALUES ('Farbe')"));
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabAdr")));
    QApplication::processEvents();
    auto* addresses = m->findChild<TDBGrid*>(QStringLiteral("grdAddr"));
    ASSERT_NE(addresses, nullptr);
    // The address was inserted behind the window's back, so the list may have to be read again to
    // have a row to select.
    if (addresses->DataSet()) RefreshQuery(addresses->DataSet());
    const QColor shared = selectedColour(addresses);
    // An invalid standard would equal the invalid colour of any grid without a current cell.
    ASSERT_TRUE(shared.isValid());
    for (const auto& c : grids) {
        ShowTabChain(m, c.tab);
        if (c.sub) m->pgBauteil->setCurrentWidget(m->Tab(QLatin1String(c.sub)));
        QApplication::processEvents();
        auto* g = m->findChild<TDBGrid*>(QLatin1String(c.grid));
        ASSERT_NE(g, nullptr) << c.grid;
        // Open and not empty is required first, so a grid that failed to load is not reported as a
        // wrong colour.
        ASSERT_TRUE(g->DataSet() && g->DataSet()->Active() && !g->DataSet()->IsEmpty()) << c.grid;
        EXPECT_EQ(selectedColour(g), shared) << c.grid;
    }
    // Sorted by a column, that column is tinted in the rows not selected.
    auto sortTinted = [&](TDBGrid* g) {
        const std::string name = g->objectName().toStdString();
        int sortCol = -1, otherCol = -1;
        for (int c = 0; c < g->Columns().Count(); ++c) {
            const QString f = g->Columns()[c]->Field() ? g->Columns()[c]->Field()->FieldName() : QString();
            // The name column is the one to sort by. The column to compare with must be visible
            // and is not Status, so its background is the plain one.
            if (f == QLatin1String("Bezeichnung")) sortCol = c;
            else if (otherCol < 0 && g->Columns()[c]->Visible() && f != QLatin1String("Status") && !f.isEmpty()) otherCol = c;
        }
        ASSERT_TRUE(sortCol >= 0 && otherCol >= 0) << name;
        QHeaderView* h = g->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(h->sectionViewportPosition(sortCol) + h->sectionSize(sortCol) / 2, h->height() / 2));
        QApplication::processEvents();
        ASSERT_TRUE(g->DataSet()->SortedFields().startsWith(QLatin1String("Bezeichnung"))) << name;
        // Any row but the current one will do: row 1 if the current row is 0, otherwise row 0.
        const int row = g->currentIndex().row() == 0 ? 1 : 0;
        ASSERT_LT(row, g->model()->rowCount()) << name;
        const QImage shot = g->viewport()->grab().toImage();
        // Reads close to the cell's right edge, where a left-aligned text seldom reaches, from one
        // picture so that both columns are seen in the same state.
        auto pixel = [&](int col) {
            const QRect cell = g->visualRect(g->model()->index(row, col));
            return QColor(shot.pixel(cell.right() - 2, cell.top() + 2));
        };
        // Both pixels are from the same row, so a smaller red value in the sorted column is its
        // tint and not a difference between rows.
        EXPECT_LT(pixel(sortCol).red(), pixel(otherCol).red()) << name;
    };
    // The version lists of projects and devices, and the positions of a version beside them.
    for (const auto& [twin, node, version] :
         {std::tuple{&ProjectTwin(), proj.b, proj.v1}, std::tuple{&DeviceTwin(), dev.b, dev.v1}}) {
        TProjPage* page = ShowTwinPage(m, *twin);
        SelectTwinNode(page, node);
        page->pgSub->setCurrentWidget(page->versTab);
        QApplication::processEvents();
        TDBGrid* g = page->versGrid;
        ASSERT_TRUE(g->DataSet() && g->DataSet()->Active() && !g->DataSet()->IsEmpty()) << g->objectName().toStdString();
        EXPECT_EQ(selectedColour(g), shared) << g->objectName().toStdString();
        sortTinted(g);

        // The positions beside the list belong to the current version, so the version prepared
        // with positions has to be current.
        ASSERT_TRUE(g->DataSet()->Locate(QStringLiteral("ID"), version));
        QApplication::processEvents();
        auto* positions = m->findChild<TDBGrid*>(twin->Typ == 1 ? QStringLiteral("grdPGVersB") : QStringLiteral("grdPVersB"));
        ASSERT_NE(positions, nullptr);
        ASSERT_TRUE(positions->isVisible());
        ASSERT_TRUE(positions->DataSet() && positions->DataSet()->Active());
        // With fewer than two rows there would be none outside the selection to look for the tint.
        ASSERT_GE(positions->model()->rowCount(), 2) << positions->objectName().toStdString();
        EXPECT_EQ(selectedColour(positions), shared) << positions->objectName().toStdString();
        sortTinted(positions);
    }
}

// Sets the splitter once with the mouse and then opens and closes the window three times. Each
// start may differ from the first by rounding, but not more with every start.
TEST(ShellLayout, TheAddressListKeepsItsHeightOverRestarts)
{
    TWorkshop w;
    // Every start uses the same window size. Otherwise the heights of the panes could not be
    // compared.
    auto open = [&] {
        TfrmMain* m = w.Main();
        m->resize(1280, 800);
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabAdr")));
        QApplication::processEvents();
        return m;
    };
    TfrmMain* m = open();
    auto* split = m->findChild<QSplitter*>(QStringLiteral("splAdr"));
    ASSERT_NE(split, nullptr);
    const int total = split->sizes().value(0) + split->sizes().value(1);
    // There must be room for a list of 300 pixels and a remainder for the details.
    ASSERT_GT(total, 400);
    // The user drags the handle: the list takes 300 pixels.
    m->show();
    QApplication::processEvents();
    QWidget* handle = split->handle(1);
    const QPoint at = handle->rect().center();
    // The way to go is the target less the present height: a list of 420 pixels gives -120, which
    // is 120 pixels up.
    const int dy = 300 - split->sizes().value(0);
    // One move: the handle follows the mouse, so its own coordinates shift under it.
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    QTest::mouseMove(handle, at + QPoint(0, dy));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, dy));
    QApplication::processEvents();
    ASSERT_NEAR(split->sizes().value(0), 300, 2);
    // The height of the details after the drag is the value the later starts are measured against.
    const int details = m->findChild<QWidget*>(QStringLiteral("panAdrMain"))->height();
    w.CloseMain();
    // The details keep the height the user gave them, the list the rest: nothing drifts from start to start.
    int list = -1;
    for (int start = 1; start <= 3; ++start) {
        m = open();
        EXPECT_NEAR(m->findChild<QWidget*>(QStringLiteral("panAdrMain"))->height(), details, 2) << "start " << start;
        const int now = m->findChild<QWidget*>(QStringLiteral("grdAddr"))->height();
        EXPECT_GT(now, 100) << "start " << start;
        // The first start has nothing to compare with, which the -1 stands for. From the second
        // on, each list height is compared with the one before.
        if (list >= 0) {
            EXPECT_NEAR(now, list, 2) << "start " << start;
        }
        list = now;
        w.CloseMain();
    }
}

// Sets bookmark 4 on a variant, goes to another part on another page, and calls the bookmark up
// again. Page, part and variant all have to come back.
TEST(ShellKeys, ABookmarkOnTheVariantPageBringsBackItsPartAndVariant)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    TPartsPage* p = m->Parts;
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().partBC547));
    ShowParts(m, "tabBGehause");
    ASSERT_TRUE(p->qBVari->Locate(QStringLiteral("ID"), w.Ids().varBC847B));
    p->grdBVari->setFocus();
    QApplication::processEvents();
    // Keys go to the widget that has the focus, as on a real keyboard, and to the window if none
    // has it.
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers mod) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m;
        QTest::keyClick(target, k, mod);
        QApplication::processEvents();
    };
    // With Shift the digit sets the bookmark; without it, further down, it goes there.
    key(Qt::Key_4, Qt::ControlModifier | Qt::ShiftModifier);
    // Elsewhere: another part on the part page.
    ShowParts(m, "tabBBauteil");
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().part1N4148));
    QApplication::processEvents();
    p->grdBauteil->setFocus();
    // The digits of the number block are no bookmarks.
    key(Qt::Key_4, Qt::ControlModifier | Qt::KeypadModifier);
    // Page and part are still the new ones, so the number block's 4 with Ctrl did not jump.
    EXPECT_EQ(m->pgBauteil->currentWidget(), m->Tab(QStringLiteral("tabBBauteil")));
    EXPECT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().part1N4148);
    key(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(m->pgBauteil->currentWidget(), m->Tab(QStringLiteral("tabBGehause")));
    EXPECT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().partBC547);
    ASSERT_TRUE(p->qBVari->Active());
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().varBC847B);
    // The variant list must hold the variants of the part brought back, not those of the part left
    // behind.
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt(), w.Ids().partBC547);
}

// Sum and quantity are labels, not grid cells, so they are formatted on another way than the cells
// in the test on quantities and prices.
TEST(GermanNumbers, TheProjectSumReadsGermanOnEveryMachine)
{
    TWorkshop w;
    // 1234.5 has to read "1.234,50" and 1000 "1.000". Both values need the group separator, which
    // differs between the locales.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE projektpos SET GPreis=1234.5, Menge=1000 WHERE ID=?"), {w.Ids().posNetzteil});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    for (const char* locale : {"C", "en_US"}) {
        LocaleGuard guard{QString::fromLatin1(locale)};
        TProjPage* page = ShowTwinPage(m, ProjectTwin());
        // Going to another project first makes the second selection a real change, so the labels
        // are written again under this round's locale.
        SelectTwinNode(page, w.Ids().projLichtorgel);
        SelectTwinNode(page, w.Ids().projNetzteil);
        page->pgSub->setCurrentWidget(page->posTab);
        QApplication::processEvents();
        auto* sum = m->findChild<QLabel*>(QStringLiteral("lbPPosSumme"));
        auto* count = m->findChild<QLabel*>(QStringLiteral("lbPPosSummeM"));
        ASSERT_TRUE(sum && count);
        EXPECT_EQ(sum->text(), QStringLiteral("1.234,50")) << locale;
        EXPECT_EQ(count->text(), QStringLiteral("1.000")) << locale;
    }
}

// Types up to one character below the limit, then past it, and watches the tool tip.
TEST(PartRules, ANameAtItsColumnsLengthShowsTheLimitAsTheUserTypes)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    ShowParts(m, "tabBBauteil");
    auto* edit = m->findChild<QLineEdit*>(QStringLiteral("dbedBautBez"));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->maxLength(), 100);
    edit->setFocus();
    edit->selectAll();
    // With 99 characters there is room for one more, so no hint may show yet.
    QTest::keyClicks(edit, QString(99, QLatin1Char('x')));
    EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text().startsWith(QLatin1String("Höchstens")));
    // The y fills the 100th place and the z finds no room. The text stays at 100 characters and
    // the hint appears.
    QTest::keyClicks(edit, QStringLiteral("yz"));
    EXPECT_EQ(edit->text().size(), 100);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Höchstens 100 Zeichen"));
    // Gives up the typed name, so that no open edit is left when the window goes.
    QTest::keyClick(edit, Qt::Key_Escape);
}

// Three checks on one window: the caption that stands in for a missing type info, the package list
// that follows a moved variant, and the page after its list is closed.
TEST(PartRules, TheVariantsPageFollowsItsListAndTheTypeInfo)
{
    TWorkshop w;
    w.DB().ExecuteDirect(QStringLiteral("INSERT INTO param (ParNr, ValText) VALUES (31, 'Info der Varianten')"));
    // The type of the part used below loses its info text, so the placeholder can come from just
    // the configured caption.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE tree_typ SET VInfo=NULL WHERE ID=?"), {w.Ids().typSchaltdioden});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    TPartsPage* p = m->Parts;
    // The part's type has no info text of its own: the configured caption stands in.
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().partBC547));
    ShowParts(m, "tabBGehause");
    // The parameters may be read after the window is up. Without the wait the part could be shown
    // before the caption is known.
    ASSERT_TRUE(WaitUntil([&] { return AppContext().ParBauteilVarianteInfo == QLatin1String("Info der Varianten"); }, 5000));
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().part1N4148));
    QApplication::processEvents();
    auto* info = m->findChild<QLineEdit*>(QStringLiteral("dbedBVarInfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->placeholderText(), QStringLiteral("Info der Varianten"));
    EXPECT_EQ(info->toolTip(), QStringLiteral("Info der Varianten"));
    EXPECT_TRUE(m->findChild<QToolButton*>(QStringLiteral("spVInfoEtikett"))->isEnabled());

    // A variant that moves to another package shows at once in that package's list.
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabCase")));
    QApplication::processEvents();
    TCasePage* cases = p->CasePage;
    ASSERT_TRUE(cases->qGehause.Locate(QStringLiteral("ID"), w.Ids().caseDO35));
    // The variants of the package are read when it becomes current. The count of 1 is the start
    // for the 2 expected after the move.
    QApplication::processEvents();
    ASSERT_TRUE(cases->qGehauseB.Active());
    EXPECT_EQ(cases->qGehauseB.RecordCount(), 1);
    ShowParts(m, "tabBGehause");
    ASSERT_TRUE(p->qBVari->Locate(QStringLiteral("ID"), w.Ids().var1N4148SOD80));
    p->qBVari->Edit();
    p->qBVari->FieldByName(QStringLiteral("Gehause_ID"))->SetAsInteger(w.Ids().caseDO35);
    QApplication::processEvents();
    // The save button must have noticed the change made through the dataset, or the click would do
    // nothing.
    ASSERT_TRUE(p->spBSave1->isEnabled());
    QTest::mouseClick(p->spBSave1, Qt::LeftButton);
    // The package page is not shown now, yet its list already counts the variant that was moved.
    EXPECT_EQ(cases->qGehauseB.RecordCount(), 2);

    // Closed, the variant list leaves no buttons and no stock behind.
    p->qBVari->Close();
    for (const char* n : {"spBNew1", "spBDelete1", "spBPrint1", "spBLBarFormat", "spHandbuch1", "btnBestellBauteil2"})
        EXPECT_FALSE(m->findChild<QToolButton*>(QLatin1String(n))->isEnabled()) << n;
    auto* stock = m->findChild<TDBGrid*>(QStringLiteral("grdBVarKiste"));
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->model()->rowCount(), 0);
}

// Opens the stock selection by taking from a part that has more than one stock row, and reads the
// text and colour of the locked row while the dialog runs.
TEST(SelectionDialog, StockRowsShowTheirStatusInWordsAndColour)
{
    TWorkshop w;
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET Status=1 WHERE ID=?"), {w.Ids().stock1N4148A2});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    TPartsPage* p = m->Parts;
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().part1N4148));
    ShowParts(m, "tabBGehause");
    ASSERT_TRUE(p->qBVari->Locate(QStringLiteral("ID"), w.Ids().var1N4148SOD80));
    QApplication::processEvents();
    // A preselected stock row would make the choice unnecessary, and the dialog would not have to
    // open.
    if (p->spBVarKiste->isChecked()) QTest::mouseClick(p->spBVarKiste, Qt::LeftButton);  // no row chosen beforehand
    p->edLagerMani->setFocus();
    p->edLagerMani->selectAll();
    QTest::keyClicks(p->edLagerMani, QStringLiteral("1"));
    // Filled by the callback inside the dialog and judged after it has closed.
    QString status;
    QColor shade;
    TTestResponder r;
    // The dialog blocks the click that opens it, so what to do in it is handed over beforehand and
    // runs while it is open.
    r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* d) {
        auto* dlg = static_cast<TfrmAuswahl*>(d);
        dlg->resize(900, 500);
        QApplication::processEvents();
        TDBGrid* g = dlg->grd;
        ASSERT_TRUE(dlg->qryI.Locate(QStringLiteral("ID"), w.Ids().stock1N4148A2));
        QApplication::processEvents();
        TColumn* c = g->Columns().ColumnByFieldName(QStringLiteral("Status"));
        ASSERT_NE(c, nullptr);
        // Another row is current, so the colour is the row's own, not the selection's.
        const int row = dlg->qryI.CurrentRow();
        dlg->qryI.Locate(QStringLiteral("ID"), w.Ids().stock1N4148A1);
        QApplication::processEvents();
        const QModelIndex at = g->model()->index(row, c->Index());
        g->scrollTo(at);
        QApplication::processEvents();
        status = at.data(Qt::DisplayRole).toString();
        const QRect cell = g->visualRect(at);
        // The pixel is taken at the left edge, halfway down the cell, ahead of where the text
        // begins.
        shade = g->viewport()->grab().toImage().pixelColor(cell.left() + 2, cell.center().y());
        // Cancel ends the dialog without booking anything, and the click below returns.
        dlg->SetModalResult(mrCancel);
    });
    QTest::mouseClick(p->btnLagerManiM, Qt::LeftButton);
    EXPECT_EQ(status, QStringLiteral("Gesperrt"));
    // A clear reddish shade is asked for, not an exact colour: red must be more than 40 above
    // green, so 255 against 200 passes and a white or grey cell does not.
    EXPECT_GT(shade.red(), shade.green() + 40) << shade.name().toStdString();
}
