// The parts tab in the real main window: its controls as the read-only switch
// flips, the column order the user set on Ctrl+R, Ctrl+S and Ctrl+R on the part
// and variant lists and on a package or a box, a bookmark, closing with a part
// being typed, the German number format of the variant list, the name limit,
// the variants page and the stock rows of the selection dialog.
#include "support/PartSheets.h"
#include "support/LocaleGuard.h"
#include "support/MainWindowPages.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "parts/CasePage.h"
#include "parts/PartsPage.h"
#include "parts/TypTab.h"
#include "parts/fAuswahl.h"
#include "parts/fTecDataShowInline.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

// Drives the real main window with clicks, keys and dataset calls, then reads back the datasets,
// the grid models or the database itself. Every test builds its own TWorkshop and takes the window
// from it, so no test depends on the rows another one changed. Writes through w.DB() or
// WorkshopInsert go past the page's datasets: made before w.Main() they are simply the starting
// data, made later they show only once something reads the list again. A part is located before
// its variant, because the variant list hangs on the current part. Rows are compared by ID first,
// since a field value means little if the cursor has moved.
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
    // Finds a control by its object name, so the strings above must match the names set in the
    // window. A wrong name gives null; the first loop asserts against that, and the later loops
    // dereference without asking again.
    auto control = [&](const char* n) { return m->findChild<QWidget*>(QLatin1String(n)); };
    for (const char* n : followers) {
        ASSERT_NE(control(n), nullptr) << n;
        EXPECT_TRUE(control(n)->isEnabled()) << n << " before the switch";
    }
    // The tree is judged by its menu policy, not by isEnabled(): with CustomContextMenu Qt emits
    // the request signal that opens a menu, with NoContextMenu the widget leaves the event to its
    // parent.
    QTreeWidget* tvTyp = p->TypTab->tvTyp;
    ASSERT_NE(tvTyp, nullptr);
    EXPECT_EQ(tvTyp->contextMenuPolicy(), Qt::CustomContextMenu);
    ASSERT_NE(p->frmTecDataBVari, nullptr);
    EXPECT_FALSE(p->frmTecDataBVari->IsReadOnly);

    // SwitchMode is called twice in this test, first to RO and then back to RW. The status text is
    // asserted after each call, so a switch that did not happen fails there and not in twenty
    // follow-up checks.
    SwitchMode(m);
    ASSERT_EQ(m->stBarPanel0->text(), QStringLiteral("RO"));
    for (const char* n : followers) EXPECT_FALSE(control(n)->isEnabled()) << n << " in read-only mode";
    EXPECT_EQ(tvTyp->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_TRUE(p->frmTecDataBVari->IsReadOnly);

    // Another workstation books meanwhile.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET ArtikelNr='GS08-NEU' WHERE ID=?"), {w.Ids().var1N4148SOD80});

    // The update above was made while the window was read-only, and the test presses no refresh
    // key. The new ArtikelNr checked below therefore has to come from the reading that goes with
    // the switch back.
    SwitchMode(m);
    ASSERT_EQ(m->stBarPanel0->text(), QStringLiteral("RW"));
    for (const char* n : followers) EXPECT_TRUE(control(n)->isEnabled()) << n << " back in read-write mode";
    EXPECT_EQ(tvTyp->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_FALSE(p->frmTecDataBVari->IsReadOnly);
    // Reading the list again must return to the SOD80 variant; otherwise the next line would
    // compare the article number of some other row.
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().var1N4148SOD80);
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ArtikelNr"))->AsString(), QStringLiteral("GS08-NEU"));
}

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
    // The column is remembered by its field name because its index is what changes: it stands at 1
    // now and at 0 after the move.
    const QString second = g->Columns()[1]->Field()->FieldName();
    // The user drags the second column to the front and widens it.
    h->moveSection(1, 0);
    QApplication::processEvents();
    // Columns() has to follow the order on screen, not the order in which the columns were
    // created; the checks on index 0 below rest on that.
    ASSERT_EQ(g->Columns()[0]->Field()->FieldName(), second);
    // moveSection takes visual positions, but resizeSection takes a logical index. Index 0 means
    // the moved column here only if the header's logical order has followed the move too, which
    // the width check on Columns()[0] after the refresh confirms.
    h->resizeSection(0, 211);
    QApplication::processEvents();
    g->setFocus();
    QTest::keyClick(g, Qt::Key_R, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(g->Columns()[0]->Field()->FieldName(), second);
    EXPECT_EQ(g->Columns()[0]->Width(), 211);
    // And the arrangement is what the next start shows.
    w.CloseMain();
    // Main() is asked again after CloseMain(), and the grid is fetched anew from the new window.
    // The pointers p and h still belong to the closed one and must not be used from here on.
    m = w.Main();
    g = m->Parts->grdBauteil;
    ASSERT_GE(g->Columns().Count(), 1);
    EXPECT_EQ(g->Columns()[0]->Field()->FieldName(), second);
}

TEST(GermanNumbers, QuantitiesAndPricesReadTheSameOnEveryMachine)
{
    TWorkshop w;
    // 996 + 4 in the two boxes: a stock of a thousand.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilkiste SET Menge=996 WHERE ID=?"), {w.Ids().stock1N4148A1});
    // Both values are in place before the window is created, so the first reading already has them
    // and no refresh is needed. 2.1 is chosen for its single decimal: the grid has to fill it up
    // to 2,10.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET EPreis=2.1 WHERE ID=?"), {w.Ids().var1N4148SOD80});
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().part1N4148));
    ShowParts(m, "tabBGehause");
    ASSERT_TRUE(p->qBVari->Locate(QStringLiteral("ID"), w.Ids().var1N4148SOD80));
    TDBGrid* g = p->grdBVari;
    // Returns what the grid shows for the current variant, searching the column by field name
    // because its position may vary. If no column carries the field, the marker text comes back,
    // so the comparison fails with a readable reason instead of an index out of range.
    auto cell = [&](const char* field, int role = Qt::DisplayRole) {
        for (int c = 0; c < g->Columns().Count(); ++c)
            if (g->Columns()[c]->Field()->FieldName() == QLatin1String(field))
                return g->model()->index(p->qBVari->CurrentRow(), c).data(role).toString();
        return QStringLiteral("<no column %1>").arg(QLatin1String(field));
    };
    m->resize(1280, 800);
    m->show();
    QApplication::processEvents();
    for (const char* locale : {"C", "en_US", "de_DE"}) {
        // The guard lives for one pass of the loop, and the cells are read from the model again in
        // each pass. A cell formatted by the process locale would pass for de_DE but fail for
        // en_US, where the comma groups thousands and the point marks decimals.
        LocaleGuard guard{QString::fromLatin1(locale)};
        EXPECT_EQ(cell("Menge"), QStringLiteral("1.000")) << locale;  // never "1,000"
        EXPECT_EQ(cell("EPreis"), QStringLiteral("2,10")) << locale;
        // The edit text is German too, with the places the grid shows and without a
        // group separator, so it reads back as it was.
        EXPECT_EQ(cell("EPreis", Qt::EditRole), QStringLiteral("2,10")) << locale;
    }
}

TEST(ShellClose, ARecordBeingEditedIsSavedDroppedOrKeptAsTheUserSays)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    m->show();
    ShowParts(m, "tabBBauteil");
    // Enters the part as a user would, by button and keyboard, so the dataset really is in insert
    // state with unsaved text. The ASSERT inside only leaves the lambda, not the test, and it
    // needs the lambda to return void.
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
        // The answers are queued before close() because the questions come up during that call.
        // The first close() uses one answer, the second uses two: the question, then the refusal
        // to save without a type.
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrCancel);
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
        r.ExpectMessage(QStringLiteral("Bitte Bauteil Typ auswählen!"), mrOK);
        EXPECT_FALSE(m->close());
        EXPECT_FALSE(m->close());
    }
    EXPECT_TRUE(m->isVisible());
    // Insert state means the typed record is still held, and the count of 0 in the database means
    // the refused save wrote nothing.
    EXPECT_EQ(p->qBauteil->State(), dsInsert);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteil WHERE Bezeichnung='LM317'").toInt(), 0);
    {
        // A responder of its own for the last attempt, so its single answer is not mixed with the
        // three queued before.
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrNo);
        EXPECT_TRUE(m->close());
    }
    // The window closed this time, so a count of 0 shows that "No" dropped the part and did not
    // save it on the way out.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteil WHERE Bezeichnung='LM317'").toInt(), 0);
}

TEST(ShellKeys, CtrlSOnThePartListSavesTheShownVariantAndCtrlRReadsItsListsAgain)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    m->show();
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().part1N4148));
    ShowParts(m, "tabBGehause");
    ASSERT_TRUE(p->qBVari->Locate(QStringLiteral("ID"), w.Ids().var1N4148DO35));
    // Edit() without Post() leaves the change pending in the variant's dataset, while the focus
    // goes to the part list. The key thus reaches a grid whose own record has no changes.
    p->qBVari->Edit();
    p->qBVari->FieldByName(QStringLiteral("ArtikelNr"))->SetAsString(QStringLiteral("DO35-X"));
    p->grdBauteil->setFocus();
    QTest::keyClick(p->grdBauteil, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(p->qBVari->State(), dsBrowse);
    // Asked of the database, not of the dataset: the dataset would show the typed value even if it
    // had never been written.
    EXPECT_EQ(w.Value("SELECT ArtikelNr FROM bauteilvariante WHERE ID=?", {w.Ids().var1N4148DO35}).toString(),
              QStringLiteral("DO35-X"));

    // Written elsewhere: Ctrl+R in the variants list shows it, at the same variant.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET ArtikelNr='DO35-Y' WHERE ID=?"), {w.Ids().var1N4148DO35});
    p->grdBVari->setFocus();
    QTest::keyClick(p->grdBVari, Qt::Key_R, Qt::ControlModifier);
    // The same variant must be current after the reading, or the article number below would belong
    // to another row.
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
    // Created before the table of cases, because the supplier case needs its ID for the row it
    // inserts.
    const qint64 arrow = WorkshopInsert(w.DB(), QStringLiteral("adr"), {{"Bezeichnung", QStringLiteral("Arrow")}});
    // One entry per sub page. The function elsewhere changes one field of the row stay and inserts
    // one further row; field and value say what that row must show afterwards. The lambdas capture
    // by reference and the dataset pointers come from the live window, so the table is only good
    // inside this test.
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
             // The extra variant shifts the row numbers. A list that returned to its old position
             // instead of its old ID would land on the wrong variant.
             WorkshopInsert(w.DB(), QStringLiteral("bauteilvariante"),
                            {{"Bauteil_ID", id.part1N4148}, {"Bezeichnung", QStringLiteral("1N4148 A")}, {"Art", 0}});
         },
         "ArtikelNr", QStringLiteral("GS08-X")},
        {"tabBLief", "grdBLief", SuppliersOf(m)->qBAdr.get(), id.supplier1N4148,
         [&] {
             w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteiladr SET BestellNr='1N 4148 X' WHERE ID=?"), {id.supplier1N4148});
             // The new row names both the part and the SOD80 variant, the pair the loop selects
             // before it opens the list.
             WorkshopInsert(w.DB(), QStringLiteral("bauteiladr"),
                            {{"Bauteil_ID", id.part1N4148}, {"BauteilVariante_ID", id.var1N4148SOD80}, {"Adr_ID", arrow},
                             {"BestellNr", QStringLiteral("A-1N4148")}, {"EPreis", 0.03}});
         },
         "BestellNr", QStringLiteral("1N 4148 X")},
    };
    // A column without a field gives an empty name instead of a null access.
    auto fieldOf = [](TDBGrid* g, int col) { return g->Columns()[col]->Field() ? g->Columns()[col]->Field()->FieldName() : QString(); };
    // Reads the text the grid shows for the current record, not the dataset's value. RecNo counts
    // from 1 and model rows from 0, so record 1 is row 0. A missing column gives an empty string,
    // which fails against the expected text.
    auto cell = [](TDBGrid* g, TDataSet* d, const char* field) {
        TColumn* col = g->Columns().ColumnByFieldName(QLatin1String(field));
        return col ? g->model()->data(g->model()->index(d->RecNo() - 1, col->Index())).toString() : QString();
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub);
        // The round goes into the part's new name, "Z-Diode 1" and then "Z-Diode 2". With one name
        // for both rounds, the second would pass even if the part were not read again.
        ++round;
        ShowParts(m, c.sub);
        ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), id.part1N4148));
        QApplication::processEvents();
        // The variant is chosen only after the events for the new part have run, because moving to
        // a part changes which variants are listed.
        ASSERT_TRUE(p->qBVari->Locate(QStringLiteral("ID"), id.var1N4148SOD80));
        QApplication::processEvents();
        ASSERT_TRUE(c.list->Active());
        ASSERT_TRUE(c.list->Locate(QStringLiteral("ID"), c.stay));
        auto* list = m->findChild<TDBGrid*>(QLatin1String(c.grid));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->DataSet(), c.list);
        // Counted before the write from elsewhere. That write inserts exactly one row, hence rows
        // + 1 after the refresh.
        const int rows = c.list->RecordCount();
        // The user drags the second column of both lists to the front.
        for (TDBGrid* g : {p->grdBauteil, list}) {
            ASSERT_GE(g->Columns().Count(), 2);
            // moveSection wants a visual position, so the logical column 1 is translated first.
            // That matters in the second round, where the part grid has already been rearranged
            // once.
            g->horizontalHeader()->moveSection(g->horizontalHeader()->visualIndex(1), 0);
        }
        QApplication::processEvents();
        // Taken after the drag, so these names stand for the user's order and not for the default
        // one.
        const QString partFirst = fieldOf(p->grdBauteil, 0), listFirst = fieldOf(list, 0);

        // Another workstation renames the part (it now sorts last) and writes to the list.
        const QString name = QStringLiteral("Z-Diode %1").arg(round);
        w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteil SET Bezeichnung=? WHERE ID=?"), {name, id.part1N4148});
        c.elsewhere();
        p->grdBauteil->setFocus();
        // A single key on the part grid has to refresh two lists, the parts and the list of the
        // shown page; that second grid gets no key of its own.
        QTest::keyClick(p->grdBauteil, Qt::Key_R, Qt::ControlModifier);
        QApplication::processEvents();

        EXPECT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.part1N4148);
        EXPECT_EQ(cell(p->grdBauteil, p->qBauteil.get(), "Bezeichnung"), name);
        EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.var1N4148SOD80);
        EXPECT_EQ(c.list->FieldByName(QStringLiteral("ID"))->AsLargeInt(), c.stay);
        EXPECT_EQ(list->model()->rowCount(), rows + 1);
        EXPECT_EQ(cell(list, c.list, c.field), c.value);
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
    // Each entry pairs a grid with the dataset behind it (owner) and the dependent list. The key
    // field is named per case because the rows of these lists are found by BauteilVariante_ID or
    // BauteilKiste_ID and not by ID.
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
             // Two variants move into the package, so added is 2: a list of one row must then show
             // three.
             w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET Gehause_ID=? WHERE ID=?"), {id.caseDO35, id.varBC547B});
             // Sorted before the row the user is on.
             w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET Gehause_ID=? WHERE ID=?"), {id.caseDO35, id.var10k});
         },
         2, "BauteilVariante_ID", id.var1N4148DO35},
        {"tabKiste", "grdKiste", "qKiste", "qKisteB", id.boxA2,
         [&] {
             // One new stock row for the box, so added is 1. It belongs to another part, so the
             // row the user is on stays a different one.
             WorkshopInsert(w.DB(), QStringLiteral("bauteilkiste"),
                            {{"Bauteil_ID", id.part10k}, {"BauteilVariante_ID", id.var10k}, {"Kiste_ID", id.boxA2}, {"Menge", 5}});
         },
         1, "BauteilKiste_ID", id.stock1N4148A2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_TRUE(ShowTabChain(m, c.tab));
        TZAbstractQuery* owner = m->Query(QLatin1String(c.owner));
        TZAbstractQuery* list = m->Query(QLatin1String(c.list));
        ASSERT_TRUE(owner && list);
        ASSERT_TRUE(owner->Locate(QStringLiteral("ID"), c.record));
        // The dependent list follows its owner through events; without this pass it could still be
        // closed or show the rows of the record before.
        QApplication::processEvents();
        ASSERT_TRUE(list->Active());
        ASSERT_TRUE(list->Locate(QLatin1String(c.key), c.stay));
        // Counted once the owner stands on the right record, since the number belongs to that
        // record's list.
        const int before = list->RecordCount();
        c.elsewhere();
        auto* g = m->findChild<TDBGrid*>(QLatin1String(c.grid));
        ASSERT_NE(g, nullptr);
        g->setFocus();
        QTest::keyClick(g, Qt::Key_R, Qt::ControlModifier);
        QApplication::processEvents();
        // The owner must not move either: the same count under another package or box would prove
        // nothing.
        EXPECT_EQ(owner->FieldByName(QStringLiteral("ID"))->AsLargeInt(), c.record);
        EXPECT_EQ(list->RecordCount(), before + c.added);
        EXPECT_EQ(list->FieldByName(QLatin1String(c.key))->AsLargeInt(), c.stay);
    }
}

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
    // Sends the key to whatever has the focus, as a keyboard does, and to the window if nothing
    // has it. The focus is looked up anew for each key because changing pages can move it.
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers mod) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m;
        QTest::keyClick(target, k, mod);
        QApplication::processEvents();
    };
    // With Shift, Ctrl+4 sets the bookmark; without Shift, further down, it jumps back to it.
    key(Qt::Key_4, Qt::ControlModifier | Qt::ShiftModifier);
    // Elsewhere: another part on the part page.
    ShowParts(m, "tabBBauteil");
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().part1N4148));
    QApplication::processEvents();
    p->grdBauteil->setFocus();
    // The digits of the number block are no bookmarks.
    key(Qt::Key_4, Qt::ControlModifier | Qt::KeypadModifier);
    // Had the number block's 4 counted as a bookmark, the variants page and BC547 would be back
    // already. Page and part are both unchanged, so the jump below is the work of the plain digit
    // alone.
    EXPECT_EQ(m->pgBauteil->currentWidget(), m->Tab(QStringLiteral("tabBBauteil")));
    EXPECT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().part1N4148);
    key(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(m->pgBauteil->currentWidget(), m->Tab(QStringLiteral("tabBGehause")));
    EXPECT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().partBC547);
    ASSERT_TRUE(p->qBVari->Active());
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().varBC847B);
    // The variant's own part is checked too: the list has to be the one of the restored part, not
    // just hold a row with the right ID.
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt(), w.Ids().partBC547);
}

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
    // The old text is selected, so the first key replaces it and exactly 99 characters stand in
    // the field, one below the limit.
    QTest::keyClicks(edit, QString(99, QLatin1Char('x')));
    // Some other tip may be showing, so only a visible tip that begins with the limit text counts
    // as a failure.
    EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text().startsWith(QLatin1String("Höchstens")));
    // "y" is the 100th character and goes in; "z" would be the 101st and is refused. The length
    // stays 100 and the tip gives the limit.
    QTest::keyClicks(edit, QStringLiteral("yz"));
    EXPECT_EQ(edit->text().size(), 100);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Höchstens 100 Zeichen"));
    QTest::keyClick(edit, Qt::Key_Escape);
}

TEST(PartRules, TheVariantsPageFollowsItsListAndTheTypeInfo)
{
    TWorkshop w;
    w.DB().ExecuteDirect(QStringLiteral("INSERT INTO param (ParNr, ValText) VALUES (31, 'Info der Varianten')"));
    // Clears the type's own text so that the fallback is what gets tested. Like the parameter
    // above, it is written before the window exists.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE tree_typ SET VInfo=NULL WHERE ID=?"), {w.Ids().typSchaltdioden});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    TPartsPage* p = m->Parts;
    // The part's type has no info text of its own: the configured caption stands in.
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().partBC547));
    ShowParts(m, "tabBGehause");
    // The parameter can arrive after the page is already showing. The test waits for it on another
    // part and only then moves to the 1N4148, so the caption for that part is worked out with the
    // parameter at hand.
    ASSERT_TRUE(WaitUntil([&] { return AppContext().ParBauteilVarianteInfo == QLatin1String("Info der Varianten"); }, 5000));
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().part1N4148));
    QApplication::processEvents();
    auto* info = m->findChild<QLineEdit*>(QStringLiteral("dbedBVarInfo"));
    ASSERT_NE(info, nullptr);
    // The caption is a placeholder, not the field's text: Qt shows it only while the field is
    // empty, and it is not part of the record.
    EXPECT_EQ(info->placeholderText(), QStringLiteral("Info der Varianten"));
    EXPECT_EQ(info->toolTip(), QStringLiteral("Info der Varianten"));
    EXPECT_TRUE(m->findChild<QToolButton*>(QStringLiteral("spVInfoEtikett"))->isEnabled());

    // A variant that moves to another package shows at once in that package's list.
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabCase")));
    QApplication::processEvents();
    TCasePage* cases = p->CasePage;
    ASSERT_TRUE(cases->qGehause.Locate(QStringLiteral("ID"), w.Ids().caseDO35));
    QApplication::processEvents();
    ASSERT_TRUE(cases->qGehauseB.Active());
    // The package list is opened and counted first and then left open. The count after the save is
    // taken from this same open list, with no reading started by the test.
    EXPECT_EQ(cases->qGehauseB.RecordCount(), 1);
    ShowParts(m, "tabBGehause");
    ASSERT_TRUE(p->qBVari->Locate(QStringLiteral("ID"), w.Ids().var1N4148SOD80));
    p->qBVari->Edit();
    p->qBVari->FieldByName(QStringLiteral("Gehause_ID"))->SetAsInteger(w.Ids().caseDO35);
    QApplication::processEvents();
    // Asserted because a click on a disabled button does nothing, and the count below would then
    // fail for a misleading reason.
    ASSERT_TRUE(p->spBSave1->isEnabled());
    QTest::mouseClick(p->spBSave1, Qt::LeftButton);
    // The SOD80 variant has joined the DO35 one already there, so 1 becomes 2.
    EXPECT_EQ(cases->qGehauseB.RecordCount(), 2);

    // Closed, the variant list leaves no buttons and no stock behind.
    p->qBVari->Close();
    for (const char* n : {"spBNew1", "spBDelete1", "spBPrint1", "spBLBarFormat", "spHandbuch1", "btnBestellBauteil2"})
        EXPECT_FALSE(m->findChild<QToolButton*>(QLatin1String(n))->isEnabled()) << n;
    auto* stock = m->findChild<TDBGrid*>(QStringLiteral("grdBVarKiste"));
    ASSERT_NE(stock, nullptr);
    // The stock grid hangs on the current variant; with the variant list closed it must be empty
    // and not keep the last variant's rows.
    EXPECT_EQ(stock->model()->rowCount(), 0);
}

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
    if (p->spBVarKiste->isChecked()) QTest::mouseClick(p->spBVarKiste, Qt::LeftButton);  // no row chosen beforehand
    p->edLagerMani->setFocus();
    p->edLagerMani->selectAll();
    QTest::keyClicks(p->edLagerMani, QStringLiteral("1"));
    // Both results are declared outside because the dialog is only there during the click. The
    // lambda fills them by reference, and they are checked after it has closed. If the lambda
    // never ran, the empty status would fail the test.
    QString status;
    QColor shade;
    TTestResponder r;
    // Registered before the click, because the dialog runs modally inside it. The cast relies on
    // the name frmAuswahl belonging to that form class.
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
        // The row number was taken while the A2 stock was current, so it still points at that row
        // after the cursor moves on to A1.
        dlg->qryI.Locate(QStringLiteral("ID"), w.Ids().stock1N4148A1);
        QApplication::processEvents();
        const QModelIndex at = g->model()->index(row, c->Index());
        // visualRect gives a usable rectangle only for a cell in view, and the grab holds just the
        // viewport, so the cell is scrolled in first.
        g->scrollTo(at);
        QApplication::processEvents();
        status = at.data(Qt::DisplayRole).toString();
        const QRect cell = g->visualRect(at);
        // Two pixels in from the left edge at half height: close to the border, to catch the
        // cell's fill and not its lettering.
        shade = g->viewport()->grab().toImage().pixelColor(cell.left() + 2, cell.center().y());
        dlg->SetModalResult(mrCancel);
    });
    QTest::mouseClick(p->btnLagerManiM, Qt::LeftButton);
    EXPECT_EQ(status, QStringLiteral("Gesperrt"));
    // Asks for a reddish fill without fixing the exact shade: red 255 with green 200 passes by 55,
    // while white or grey, with equal parts, fails.
    EXPECT_GT(shade.red(), shade.green() + 40) << shade.name().toStdString();
}
