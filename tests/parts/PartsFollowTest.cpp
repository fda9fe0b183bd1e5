// The parts tab follows the part the user chose: whatever route changes the
// part (tree, filter, quick search, jumps, new and cancel, delete, reopen,
// sub page changes, keys), every detail list, total and enabled write button
// belongs to the part and variant on screen; a booking lands on them.
#include "support/PageView.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "db/AppEvents.h"
#include "db/Navigate.h"
#include "orders/OrdersPage.h"
#include "parts/PartsPage.h"
#include "parts/SearchPage.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "stock/PartStockPage.h"
#include "support/PartSheets.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives the parts tab with real clicks and keys and compares what it shows with fresh SQL reads.
// The small helpers read a dataset without disturbing it: its current ID, with 0 for closed or
// empty, or a whole column. ExpectTheDetailsFollow() is the check the tests share; it takes the
// current part and variant as the truth and measures lists, totals and buttons against them. Tests
// put the tree, the variant and the sub page into a known state before they act. The last test
// also listens to the application's events for the current part and variant.
qint64 CurrentId(TDataSet* d)
{
    return d->Active() && !d->IsEmpty() ? d->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

// A column of every row, read without moving the cursor (a walk would scroll the list).
QList<qint64> ColumnOf(TDataSet* d, const char* field)
{
    QList<qint64> out;
    // A closed dataset looks like an empty one to the caller, so whoever cares about the
    // difference has to ask Active() too.
    if (!d->Active()) return out;
    TField* f = d->FieldByName(QLatin1String(field));
    const int n = d->RecordCount();
    for (int r = 0; r < n; ++r) out << d->RowValue(r, f->FieldNo()).toLongLong();
    return out;
}

// A stock figure as the labels show it: whole pieces, a fraction with a German comma.
QString AmountText(double v)
{
    // Four decimals are written and the zeros then cut: 2.5 goes from 2,5000 to 2,5, and 5 goes
    // from 5,0000 over "5," to 5. The comma stops the loop, so 100 keeps its own zeros.
    QString s = QLocale(QLocale::German).toString(v, 'f', 4);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char(','))) s.chop(1);
    return s;
}

// Holds the workshop, its main window and the two pages under test, and adds the moves of a user,
// the reference reads from the database and the common check. As id refers into w, w has to stay
// declared before it.
class PartsFollowTest : public ::testing::Test {
protected:
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    TfrmMain* m = nullptr;
    TPartsPage* p = nullptr;
    TPartStockPage* l = nullptr;

    void SetUp() override
    {
        m = w.Main();
        p = m->Parts;
        l = m->Lager;
        ASSERT_TRUE(p->qBauteil->Active());
        m->pgMain->setCurrentWidget(p->tabBauteil);
        // Nested types need expanded parents to have a place on screen. The events processed next
        // let the layout settle before the first click.
        p->tvBTyp->expandAll();
        QApplication::processEvents();
    }

    // Returns the first node whose first column matches exactly, or null when there is none.
    QTreeWidgetItem* Node(const QString& text)
    {
        for (QTreeWidgetItemIterator it(p->tvBTyp); *it; ++it)
            if ((*it)->text(0) == text) return *it;
        return nullptr;
    }
    void ClickNode(const QString& text)
    {
        QTreeWidgetItem* node = Node(text);
        ASSERT_TRUE(node) << text.toStdString();
        // Scrolled into view first, as the rectangle is relative to the viewport and a click
        // outside it would miss the node.
        p->tvBTyp->scrollToItem(node);
        const QRect r = p->tvBTyp->visualItemRect(node);
        ASSERT_TRUE(r.isValid()) << text.toStdString();
        QTest::mouseClick(p->tvBTyp->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
        // Makes sure the click hit. A failed ASSERT leaves this helper but not the calling test,
        // which goes on with its own checks.
        ASSERT_EQ(p->tvBTyp->currentItem(), node);
    }
    void ShowSubPage(QWidget* page) { ClickTab(p->pgBauteil, page); }
    void TypeQuickSearch(const QString& text) { Retype(p->edSchnellsuche, text); }
    // The column name is put into the SQL text, because a parameter cannot stand for a column; the
    // key is bound. With no rows SUM gives NULL, which COALESCE turns into 0.
    double Sum(const char* where, qint64 key)
    {
        return w.Value(QStringLiteral("SELECT COALESCE(SUM(Menge), 0) FROM bauteilkiste WHERE %1 = ?").arg(QLatin1String(where)),
                       {key})
            .toDouble();
    }
    // Sorted by ID, so that it can be compared with the ids on screen whatever order the list
    // shows them in.
    QList<qint64> VariantsOf(qint64 part)
    {
        QList<qint64> ids;
        for (const QVariantList& r : w.Rows("SELECT ID FROM bauteilvariante WHERE Bauteil_ID = ?", {part}))
            ids << r.value(0).toLongLong();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Every list, total and enabled write command on screen belongs to the part and variant shown.
    void ExpectTheDetailsFollow(const std::string& where)
    {
        // Adds the route and page to each failure below, which matters because the same checks run
        // many times over.
        SCOPED_TRACE(where);
        // Lets pending events run before anything is read, so that the state checked is the one
        // the user would see.
        QApplication::processEvents();
        const qint64 part = CurrentId(p->qBauteil.get());
        QWidget* page = p->pgBauteil->currentWidget();
        QList<qint64> variants = ColumnOf(p->qBVari.get(), "ID");
        std::sort(variants.begin(), variants.end());
        // The list has to be open and hold exactly the part's variants. A part without variants
        // passes with an open, empty list.
        const bool variantsFollow = p->qBVari->Active() && variants == VariantsOf(part);
        const qint64 variant = CurrentId(p->qBVari.get());
        // True when each row carries the key. An empty list passes, and a closed one fails through
        // Active(), since its column would read as empty too.
        auto rowsOf = [](TDataSet* d, const char* field, qint64 key) {
            const QList<qint64> keys = ColumnOf(d, field);
            return d->Active() && std::all_of(keys.begin(), keys.end(), [key](qint64 k) { return k == key; });
        };
        // The parameter is compared as well as the rows, because an empty list proves little: a
        // variant without stock would pass even if the query still stood on another one.
        const bool stockFollows = variantsFollow && rowsOf(l->qBKiste.get(), "BauteilVariante_ID", variant) &&
                                  l->qBKiste->ParamByName(QStringLiteral("bauteilvarianteID"))->Value().toLongLong() == variant;
        // On the part page the variants are not read, so they may still be those of an earlier
        // part.
        if (page != p->tabBBauteil) {
            EXPECT_TRUE(variantsFollow) << "variants of part " << part << " shown: "
                                        << p->qBVari->ParamByName(QStringLiteral("BauteilID"))->Value().toLongLong();
            EXPECT_TRUE(stockFollows) << "stock rows of variant " << variant;
        }
        if (page == p->tabBGehause) {
            // This page shows the stock of the whole part, the sum over all its variants; the
            // stock page further down shows that of the current variant.
            EXPECT_EQ(l->lbBLagerSumM->text(), AmountText(Sum("Bauteil_ID", part)));
            // With no current variant there is no key to compare with, so the rows are then not
            // judged.
            EXPECT_TRUE(rowsOf(l->qLagerBVar.get(), "BauteilVariante_ID", variant) || variant == 0);
        }
        if (page == p->tabBKiste) { EXPECT_EQ(l->lbBKisteSumM->text(), AmountText(Sum("BauteilVariante_ID", variant))); }
        if (page == p->tabBLief) { EXPECT_TRUE(rowsOf(SuppliersOf(m)->qBAdr.get(), "BauteilVariante_ID", variant)); }
        if (page == p->tabBBestell) {
            EXPECT_TRUE(rowsOf(PartOrdersOf(m)->qBBestell.get(), "Bauteil_ID", part));
            // The variant choice of the order lines: "*", then the part's variants.
            auto* choice = p->tabBBestell->findChild<QComboBox*>(QStringLiteral("cboBBestellCase"));
            ASSERT_NE(choice, nullptr);
            QList<qint64> offered;
            // Starts at 1 to leave out the "*" entry, which stands for no particular variant.
            for (int i = 1; i < choice->count(); ++i) offered << choice->itemData(i).toLongLong();
            std::sort(offered.begin(), offered.end());
            EXPECT_EQ(offered, VariantsOf(part));
            // 0 when "*" is chosen. The order lines then have to match the part alone, which was
            // checked above.
            const qint64 chosen = choice->currentIndex() > 0 ? choice->currentData().toLongLong() : 0;
            if (chosen > 0) { EXPECT_TRUE(rowsOf(PartOrdersOf(m)->qBBestell.get(), "BauteilVariante_ID", chosen)); }
        }
        if (page == p->tabBProjekt) { EXPECT_TRUE(rowsOf(PartProjectsOf(m)->qBProjekt.get(), "Bauteil_ID", part)); }
        if (page == p->tabBBeweg) { EXPECT_TRUE(rowsOf(l->qBBew.get(), "Bauteil_ID", part)); }
        // A write command is only offered on the rows of the record shown.
        for (QWidget* b : std::initializer_list<QWidget*>{p->btnLagerManiP, p->btnLagerManiM, p->btnBestellBauteil2,
                                                          p->btnBestellBauteil8, p->spBNew1})
            if (b->isEnabled()) {
                // A disabled button may go with old rows, as it cannot write; an enabled one may
                // not. This also covers the part page, where the lists themselves are not checked.
                EXPECT_TRUE(variantsFollow) << b->objectName().toStdString() << " of part " << part << " on variants of "
                                            << p->qBVari->ParamByName(QStringLiteral("BauteilID"))->Value().toLongLong()
                                            << (p->qBVari->Active() ? " open" : " closed");
            }
        // These three act on stock rows, so they need the stronger condition: the right variants
        // and the right variant's stock.
        for (QWidget* b : std::initializer_list<QWidget*>{l->btnKisteManiP, l->btnKisteManiM, l->spBKNew})
            if (b->isEnabled()) { EXPECT_TRUE(stockFollows) << b->objectName().toStdString(); }
    }
};

// Starts on 1N4148 with its variant SOD-80 (two stock rows, a supplier, orders, projects, a movement).
TEST_F(PartsFollowTest, EveryRouteToAnotherPartBringsItsListsTotalsAndButtons)
{
    // The name goes into the failure trace and go performs the route. An ASSERT inside a route
    // leaves that route's lambda, and the loop carries on with its checks.
    struct Route {
        const char* name;
        std::function<void()> go;
    };
    const Route routes[] = {
        {"tree click on another type", [&] { ClickNode(QStringLiteral("Transistoren")); }},
        {"tree click on a type of one part", [&] { ClickNode(QStringLiteral("Widerstände")); }},
        {"tree click on all parts", [&] { ClickNode(QStringLiteral("*")); }},
        {"filter button with the quick search",
         [&] {
             // With the filter button down the text narrows the list to its one match. The change
             // handler is called directly, and the wait allows up to three seconds for the list to
             // be read.
             TypeQuickSearch(QStringLiteral("BC"));
             QTest::mouseClick(p->spFilterBauteil, Qt::LeftButton);
             p->edSchnellsucheChange(p->spFilterBauteil);
             ASSERT_TRUE(WaitUntil([&] { return p->qBauteil->Active() && p->qBauteil->RecordCount() == 1; }, 3000));
         }},
        {"filter button up again",
         [&] {
             TypeQuickSearch(QStringLiteral("1N4148"));
             // Return is pressed twice: after the first the list has to hold the single match, and
             // the second ends the route.
             QTest::keyClick(p->edSchnellsuche, Qt::Key_Return);
             ASSERT_TRUE(WaitUntil([&] { return p->qBauteil->Active() && p->qBauteil->RecordCount() == 1; }, 3000));
             QTest::keyClick(p->edSchnellsuche, Qt::Key_Return);
         }},
        {"quick search locating", [&] { TypeQuickSearch(QStringLiteral("BC5")); }},
        {"a hit of the search page",
         [&] {
             TSearchPage* s = p->Search;
             m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabSuche")));
             s->edSuch->clear();
             QTest::keyClicks(s->edSuch, QStringLiteral("BC847"));
             // Calls the timer's handler directly, so the search runs at once and its result can
             // be checked on the next line.
             s->tmrSucheOnTimer();
             ASSERT_EQ(s->qSuch->RecordCount(), 1);
             s->grdSuche->setFocus();
             QTest::keyClick(s->grdSuche, Qt::Key_Return);
             // Return may leave the opening of the hit as a request in Tag for the timer; the
             // handler is then run once more to carry it out.
             if (s->Tag & TSearchPage::rqOpenHit) s->tmrSucheOnTimer();
             ASSERT_EQ(m->pgMain->currentWidget(), p->tabBauteil);
             ASSERT_EQ(CurrentId(p->qBVari.get()), id.varBC847B);
         }},
        {"jump to a variant", [&] { Navigator().Go(TNavTarget::Variant, id.var1N4148DO35); }},
        {"jump to a stock row", [&] { Navigator().Go(TNavTarget::StockRow, id.stockBC547A1); }},
        {"new part, then cancel",
         [&] {
             ASSERT_TRUE(p->spBNew->isEnabled());
             QTest::mouseClick(p->spBNew, Qt::LeftButton);
             // Confirms that a new record was really open, so that the cancel has something to
             // undo. Afterwards the dataset has to be back in browse state with the details of the
             // part then shown.
             ASSERT_EQ(p->qBauteil->State(), dsInsert);
             QTest::mouseClick(p->spBAbort, Qt::LeftButton);
             ASSERT_EQ(p->qBauteil->State(), dsBrowse);
         }},
        {"keyboard down in the part list",
         [&] {
             p->grdBauteil->setFocus();
             QTest::keyClick(p->grdBauteil, Qt::Key_Down);
         }},
        {"keyboard up in the part list",
         [&] {
             p->grdBauteil->setFocus();
             QTest::keyClick(p->grdBauteil, Qt::Key_Up);
         }},
    };
    // The part page is left out, since the variants are not read there; the next test covers it.
    QWidget* const pages[] = {p->tabBGehause, p->tabBKiste, p->tabBLief, p->tabBBestell, p->tabBProjekt, p->tabBBeweg};
    const int n = int(std::size(pages));
    // Runs 12 routes on each of 6 pages, 72 passes in all. The index is needed to find the
    // following page below.
    for (int i = 0; i < n; ++i) {
        QWidget* page = pages[i];
        for (const Route& r : routes) {
            const std::string where = r.name + std::string(" on ") + page->objectName().toStdString();
            // Each route starts from 1N4148 SOD-80 with the sub page in front, the tree on "*".
            ClickNode(QStringLiteral("*"));
            // Comes after the tree click, because choosing a type changes the part list and with
            // it the current part. The loop itself resets the tree, the variant and the sub page,
            // and nothing else.
            Navigator().Go(TNavTarget::Variant, id.var1N4148SOD80);
            ShowSubPage(page);
            ASSERT_EQ(p->pgBauteil->currentWidget(), page) << where;
            // Checks the starting point once for each page. The comparison of addresses works
            // because r refers to the array element itself.
            if (&r == &routes[0]) ExpectTheDetailsFollow(where + " (before)");
            r.go();
            ExpectTheDetailsFollow(where);
            // A sub page the route did not show follows when shown.
            QWidget* next = pages[(i + 1) % n];
            ShowSubPage(next);
            ExpectTheDetailsFollow(where + ", then " + next->objectName().toStdString());
        }
    }
}

// The routes that change the part while another sub page is in front: the
// part page, where the variants are not read, and the delete of a part.
TEST_F(PartsFollowTest, SwitchingTheSubPageAfterTheRecordChangedShowsTheNewRecord)
{
    for (QWidget* page : {p->tabBGehause, p->tabBKiste, p->tabBLief, p->tabBBestell, p->tabBProjekt, p->tabBBeweg}) {
        const std::string where = page->objectName().toStdString();
        ClickNode(QStringLiteral("*"));
        Navigator().Go(TNavTarget::Variant, id.var1N4148SOD80);
        // The part changes while the part page is in front, so the page opened afterwards cannot
        // rely on lists read during the change.
        ShowSubPage(p->tabBBauteil);
        ClickNode(QStringLiteral("Transistoren"));
        ShowSubPage(page);
        ExpectTheDetailsFollow("tree click on the part page, then " + where);
        EXPECT_EQ(CurrentId(p->qBauteil.get()), id.partBC547);
    }
    // A part deleted on the variants page: the next part's lists come.
    const qint64 part = WorkshopInsert(w.DB(), QStringLiteral("bauteil"),
                                       {{QStringLiteral("Bezeichnung"), QStringLiteral("1N4149")},
                                        {QStringLiteral("tree_typ_ID"), id.typSchaltdioden}});
    // The row was written straight to the database, so the open list has to be read again before
    // the jump can find it.
    m->Parts->qBauteil->Refresh();
    Navigator().Go(TNavTarget::Part, part);
    ShowSubPage(p->tabBGehause);
    ASSERT_EQ(CurrentId(p->qBauteil.get()), part);
    {
        TTestResponder r;
        r.ExpectMessage(QString(), mrYes);
        QTest::mouseClick(p->spBDelete, Qt::LeftButton);
        r.Verify();
    }
    // The deleted part must not stay current. The shared check then compares the lists with
    // whatever part took its place.
    EXPECT_NE(CurrentId(p->qBauteil.get()), part);
    ExpectTheDetailsFollow("delete of a part");
    // "Alles Öffnen" reads every list again: the details of the part then shown.
    auto* reopen = m->findChild<QPushButton*>(QStringLiteral("btnDebugOeffnen"));
    ASSERT_TRUE(reopen);
    QTest::mouseClick(reopen, Qt::LeftButton);
    m->pgMain->setCurrentWidget(p->tabBauteil);
    ShowSubPage(p->tabBKiste);
    ExpectTheDetailsFollow("Alles Öffnen");
}

// A booking after a tree click goes to the part and variant on screen.
TEST_F(PartsFollowTest, BookingAfterATreeClickLandsOnTheShownVariant)
{
    // The two places a booking can be made from: the stock page and the variants page, each with
    // its own amount box and plus button.
    struct Case {
        QWidget* page;
        QLineEdit* amount;
        QToolButton* plus;
    } cases[] = {{p->tabBKiste, l->edKisteMani, l->btnKisteManiP}, {p->tabBGehause, p->edLagerMani, p->btnLagerManiP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page->objectName().toStdString());
        ClickNode(QStringLiteral("*"));
        Navigator().Go(TNavTarget::Variant, id.var1N4148SOD80);
        ShowSubPage(c.page);
        ClickNode(QStringLiteral("Transistoren"));
        ASSERT_EQ(CurrentId(p->qBauteil.get()), id.partBC547);
        // Taken from the screen before the booking. It is later compared with the journal and with
        // BC547B, so the two cannot agree on a wrong variant.
        const qint64 variant = CurrentId(p->qBVari.get());
        // Read anew in each pass, because the first booking has already raised the stock by 5. The
        // second sum belongs to the part left by the tree click and must not change.
        const double before = Sum("BauteilVariante_ID", id.varBC547B), other = Sum("Bauteil_ID", id.part1N4148);
        const int journal = w.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt();
        c.amount->setText(QStringLiteral("5"));
        ASSERT_TRUE(c.plus->isEnabled());
        QTest::mouseClick(c.plus, Qt::LeftButton);
        // If the booking leaves the stock row in edit, it is saved here, so that the sums read
        // from the database include it.
        if (l->qBKiste->IsEditing()) QTest::mouseClick(l->spBKSave, Qt::LeftButton);
        ASSERT_EQ(w.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt(), journal + 1);
        // Newest entry first. Its part, variant, stock row and amount of 5 have to name the record
        // on screen.
        const QList<QVariantList> last =
            w.Rows("SELECT Bauteil_ID, BauteilVariante_ID, BauteilKiste_ID, PMMenge FROM bauteilbewegung ORDER BY ID DESC");
        ASSERT_FALSE(last.isEmpty());
        EXPECT_EQ(last.first().value(0).toLongLong(), id.partBC547);
        EXPECT_EQ(last.first().value(1).toLongLong(), variant);
        EXPECT_EQ(last.first().value(2).toLongLong(), id.stockBC547A1);
        EXPECT_DOUBLE_EQ(last.first().value(3).toDouble(), 5);
        EXPECT_EQ(variant, id.varBC547B);
        EXPECT_DOUBLE_EQ(Sum("BauteilVariante_ID", id.varBC547B), before + 5);
        EXPECT_DOUBLE_EQ(Sum("Bauteil_ID", id.part1N4148), other);
        ExpectTheDetailsFollow("after the booking");
    }
}

// The totals read again when another page books: a delivery into stock from the orders tab.
TEST_F(PartsFollowTest, TotalsReadAgainWhenAnotherPageBooks)
{
    for (QWidget* page : {p->tabBGehause, p->tabBKiste}) {
        SCOPED_TRACE(page->objectName().toStdString());
        Navigator().Go(TNavTarget::Variant, id.varBC547B);
        ShowSubPage(page);
        ExpectTheDetailsFollow("before the delivery");
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBestell")));
        // The booking is made on the orders tab while the parts tab is behind it, so the totals
        // cannot be refreshed by the parts tab's own buttons.
        m->Orders->GotoBestellen(id.orderBC547, -1);
        ASSERT_EQ(m->Orders->qBestell->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.orderBC547);
        // Selects the old text so that typing replaces it, and leaves the field with Tab, as a
        // user would to commit the amount.
        auto type = [](TDBEdit* e, const QString& text) {
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, text);
            QTest::keyClick(e, Qt::Key_Tab);
        };
        type(m->Orders->dbedBestellMenge1, QStringLiteral("10"));
        // The goods are booked as delivered first and then, with the amount typed again, into
        // stock.
        QTest::mouseClick(m->Orders->btnBestellLiefBuch, Qt::LeftButton);
        if (m->Orders->qBestell->IsEditing()) QTest::mouseClick(m->Orders->spOSave, Qt::LeftButton);
        type(m->Orders->dbedBestellMenge1, QStringLiteral("10"));
        ASSERT_TRUE(m->Orders->btnBestellLagerBuch->isEnabled());
        // Read after the delivery was booked, so that the difference of 10 comes from the stock
        // booking alone.
        const double before = Sum("BauteilVariante_ID", id.varBC547B);
        QTest::mouseClick(m->Orders->btnBestellLagerBuch, Qt::LeftButton);
        ASSERT_DOUBLE_EQ(Sum("BauteilVariante_ID", id.varBC547B), before + 10);
        m->pgMain->setCurrentWidget(p->tabBauteil);
        // No jump and no click on a part comes between the booking and this check, so the labels
        // have to show the new sum when the tab returns.
        ExpectTheDetailsFollow("after the delivery");
    }
}

}  // namespace

// The tab says which part and variant it stands on; the stock sheets follow what it says.
TEST_F(PartsFollowTest, TheTabPublishesItsCurrentPartAndVariant)
{
    QList<qint64> parts;
    QList<std::pair<qint64, qint64>> variants;
    // Ties the connections to this test. Declared after the two lists, it is destroyed before
    // them, so no event can reach a list that is gone.
    QObject listener;
    QObject::connect(&AppEvents(), &TAppEvents::CurrentPartChanged, &listener, [&](qint64 part) { parts << part; });
    QObject::connect(&AppEvents(), &TAppEvents::CurrentVariantChanged, &listener,
                     [&](qint64 part, qint64 variant) { variants << std::pair{part, variant}; });
    // Clicks the row that holds the key. The position in the dataset is used as the row of the
    // grid, so both have to be in the same order. The loop below looks for the first visible
    // column, as a hidden one has no area to click.
    auto clickRow = [](TDBGrid* grid, TDataSet* ds, qint64 key) {
        const QList<qint64> keys = ColumnOf(ds, "ID");
        const int row = int(keys.indexOf(key));
        ASSERT_GE(row, 0);
        int col = 0;
        while (col < grid->model()->columnCount() && grid->isColumnHidden(col)) ++col;
        // Brings the row into view before its rectangle is taken, because the click uses viewport
        // coordinates.
        grid->scrollTo(grid->model()->index(row, col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, col)).center());
        QApplication::processEvents();
    };

    clickRow(p->grdBauteil, p->qBauteil.get(), id.part1N4148);
    ASSERT_EQ(CurrentId(p->qBauteil.get()), id.part1N4148);
    // last() needs an entry, so a missing event stops the test here.
    ASSERT_FALSE(parts.isEmpty());
    EXPECT_EQ(parts.last(), id.part1N4148);

    ShowSubPage(p->tabBGehause);
    ASSERT_FALSE(variants.isEmpty());
    // Showing the variants page has to announce the variant together with its part.
    ASSERT_EQ(variants.last(), (std::pair{id.part1N4148, CurrentId(p->qBVari.get())}));
    // A click on the variant that is not current.
    const qint64 other = CurrentId(p->qBVari.get()) == id.var1N4148DO35 ? id.var1N4148SOD80 : id.var1N4148DO35;
    // Forgets the earlier announcements; otherwise an old entry could stand in for the missing new
    // one.
    variants.clear();
    clickRow(p->grdBVari, p->qBVari.get(), other);
    ASSERT_EQ(CurrentId(p->qBVari.get()), other);
    ASSERT_FALSE(variants.isEmpty());
    EXPECT_EQ(variants.last(), (std::pair{id.part1N4148, other}));
    // Both stock queries have to be set to the announced variant. Their parameters are compared,
    // which also works for a variant without stock rows.
    EXPECT_EQ(l->qLagerBVar->ParamByName(QStringLiteral("VID"))->Value().toLongLong(), other);
    EXPECT_EQ(l->qBKiste->ParamByName(QStringLiteral("bauteilvarianteID"))->Value().toLongLong(), other);

    // Another part: its variants are read and named, then the part.
    variants.clear();
    // Only the part is clicked, yet a variant has to be announced too, and it must belong to the
    // new part.
    clickRow(p->grdBauteil, p->qBauteil.get(), id.partBC547);
    ASSERT_EQ(CurrentId(p->qBauteil.get()), id.partBC547);
    EXPECT_EQ(parts.last(), id.partBC547);
    ASSERT_FALSE(variants.isEmpty());
    EXPECT_EQ(variants.last().first, id.partBC547);
    EXPECT_EQ(variants.last().second, CurrentId(p->qBVari.get()));
    // The stock sheet has followed to the new part's variant without a click on the variant list.
    EXPECT_EQ(l->qBKiste->ParamByName(QStringLiteral("bauteilvarianteID"))->Value().toLongLong(), CurrentId(p->qBVari.get()));
}
