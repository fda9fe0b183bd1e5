// The stock pieces of the parts tab, offscreen through the real main window:
// saving a stock row on the database's quantity, the variant's plus/minus
// with the stock-row choice, transfers, read-only mode and the journal page.
#include "app/fMain.h"
#include "db/AppContext.h"
#include "documents/TBildList.h"
#include "db/QueryFactory.h"
#include "parts/PartsPage.h"
#include "parts/fAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"
#include "platform/forms/Application.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "stock/PartStockPage.h"
#include "stock/StockGrid.h"
#include "stock/StockPage.h"
#include "stock/fKisteTausch.h"
#include "stock/uBewegung.h"
#include "stock/uLedKiste.h"
#include "support/Files.h"
#include "support/PtyPair.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopPictures.h"
#include "support/WaitUntil.h"
#include "common/GridSort.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QPalette>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QClipboard>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Fixture for the stock page tests: each test starts with its own workshop and main window. The
// tests act through the widgets and then compare three places: the database row, the journal and
// the page's own dataset. A booking can be right in one of them and wrong in another, so keep the
// checks separate when extending a test.
class LagerPageTest : public ::testing::Test {
protected:
    // Has to stay the first member. Members are initialised in the order they are declared, and id
    // below binds to the result of w.Ids(), which needs a constructed workshop. The three pointers
    // are borrowed from the main window and are filled in SetUp.
    TWorkshop w;
    TfrmMain* m = nullptr;
    TPartsPage* p = nullptr;
    TPartStockPage* s = nullptr;
    const TWorkshopIds& id = w.Ids();
    void SetUp() override
    {
        m = w.Main();
        p = m->Parts;
        s = m->Lager;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use s without
        // checking it again.
        ASSERT_TRUE(s);
    }
    // The stock page of a variant, positioned on a row.
    void ShowStock(qint64 variant, qint64 row = 0)
    {
        // The part is derived from the variant: BC547B and 10k have their own branch, and any
        // other variant is taken as one of 1N4148. A test for a variant of a further part needs
        // another branch here, or the page is sent to a part and a variant that do not belong
        // together.
        p->GotoBauteil(variant == id.varBC547B ? id.partBC547 : variant == id.var10k ? id.part10k : id.part1N4148,
                       variant);
        p->pgBauteil->setCurrentWidget(p->tabBKiste);
        // The stock query is expected to be open once its tab is the current one. A failed ASSERT
        // here leaves just this helper, and the calling test runs on, so tests that depend on the
        // row often locate it again themselves.
        ASSERT_TRUE(s->qBKiste->Active());
        if (row) {
            ASSERT_TRUE(s->qBKiste->Locate("ID", row));
        }
    }
    // Reads the database and not the page's dataset, so a change that is typed but not yet posted
    // does not show here. RowPlusMinusChangeTheFieldAndTheSaveJournalsIt relies on that
    // difference.
    double Menge(qint64 row) { return w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {row}).toDouble(); }
    double MengeV(qint64 row) { return w.Value("SELECT MengeV FROM bauteilkiste WHERE ID=?", {row}).toDouble(); }
    int Journal() { return w.Value("SELECT COUNT(*) FROM bauteilbewegung").toInt(); }
    // The newest movement by ID, with its columns by position: 0 is the stock row, 1 the signed
    // change, 2 the quantity after it, 3 the reason. With an empty journal value(0) gives an empty
    // list, whose values then read as 0 or as empty text.
    QVariantList LastJournal()
    {
        return w.Rows("SELECT BauteilKiste_ID, PMMenge, Menge, Grund FROM bauteilbewegung ORDER BY ID DESC").value(0);
    }
    // Types as a user would: the old text is selected first, so the keys replace it instead of
    // being added to it, and the edit's own key handling takes part. Setting the text from code
    // would pass that by.
    void TypeMenge(const QString& text)
    {
        s->edBKMenge->setFocus();
        s->edBKMenge->selectAll();
        QTest::keyClicks(s->edBKMenge, text);
    }
};

TEST_F(LagerPageTest, SaveAppliesTheTypedDifferenceToTheDatabaseQuantity)
{
    // The expected quantity is the database's value plus the difference between typed and screen,
    // cut at 0. First case: 6 + (12 - 10) = 8, a change of +2. Second case: 3 + (-2 - 3) = -2, cut
    // to 0, so the change is -3 and not -5. MengeV moves against the change from its start of 5: 5
    // - 2 = 3, and 5 + 3 = 8.
    struct Case {
        const char* name;
        double screen, db, typed;
        double wantMenge, wantChange, wantMengeV;
    } cases[] = {
        {"DB 6, screen 10, typed 12", 10, 6, 12, 8, 2, 3},   // MengeV 5 - 2
        {"DB 3, screen 3, typed -2", 3, 3, -2, 0, -3, 8},    // cut at 0: takes out 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 row = id.stock1N4148A1;
        // MengeV goes back to 5 for each case, as the save of the case before has changed it. The
        // quantity written here is the one the page is to show before the other workstation books.
        w.DB().ExecuteDirect("UPDATE bauteilkiste SET Menge=?, MengeV=5 WHERE ID=?", {c.screen, row});
        ShowStock(id.var1N4148SOD80, row);
        // From the second case on the page already stands on this variant, and the update above
        // went past its dataset. Without the refresh the screen would still show the result of the
        // first case. Locate follows because the position after a refresh is not taken for
        // granted.
        RefreshQuery(s->qBKiste.get());
        ASSERT_TRUE(s->qBKiste->Locate("ID", row));
        // This has to come after the refresh: the dataset now holds the screen value while the
        // table holds another one, which is the conflict the save must resolve. In the second case
        // both values are 3, so no conflict arises.
        w.DB().ExecuteDirect("UPDATE bauteilkiste SET Menge=? WHERE ID=?", {c.db, row});  // another workstation
        TypeMenge(QString::number(c.typed));
        ASSERT_TRUE(s->spBKSave->isEnabled());
        TTestResponder r;
        // The messages are expected in the order they are declared. The first case gets just this
        // one, as 6 differs from 10. The second case gets just the one below: the change of -3 is
        // not the -5 that was asked for, and the text says 5 and 3.
        if (c.db != c.screen)  // the booking between is told
            r.ExpectMessage(QString("Inzwischen wurde an einem anderen Arbeitsplatz gebucht: im Lager waren %1, nicht %2")
                                .arg(c.db)
                                .arg(c.screen),
                            mrOK);
        if (c.wantChange != c.typed - c.screen)  // cut at 0: the user is told what was taken
            r.ExpectMessage(QString("statt %1 wurden %2 ausgebucht").arg(c.screen - c.typed).arg(-c.wantChange), mrOK);
        s->spBKSave->click();
        r.Verify();
        EXPECT_FALSE(s->qBKiste->IsEditing());
        EXPECT_DOUBLE_EQ(Menge(row), c.wantMenge);
        EXPECT_DOUBLE_EQ(MengeV(row), c.wantMengeV);
        const QVariantList j = LastJournal();
        EXPECT_EQ(j.value(0).toLongLong(), row);
        EXPECT_DOUBLE_EQ(j.value(1).toDouble(), c.wantChange);
        EXPECT_DOUBLE_EQ(j.value(2).toDouble(), c.wantMenge);
        // The dataset must show the booked result as well. In the first case that is 8, although
        // the user typed 12.
        EXPECT_DOUBLE_EQ(s->qBKiste->FieldByName("Menge")->AsFloat(), c.wantMenge);
    }
}

// A quantity typed on the stock page is booked by a "Yes" on closing the window, as by its save
// button, and dropped by a "No".
TEST_F(LagerPageTest, ClosingWithATypedQuantityBooksItOrDropsItAsTheUserSays)
{
    const qint64 row = id.stock1N4148A1;
    // Set once, before the loop, so the cases build on each other. "No" comes first and must leave
    // 10 in the table; "Yes" then starts from that 10 and books 12 - 10 = +2. With the order
    // turned round the expected quantity for "No" would be 12.
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET Menge=10, MengeV=5 WHERE ID=?", {row});
    m->resize(1280, 800);
    m->show();
    const struct {
        TModalResult answer;
        double typed, wantMenge;
        int wantBookings;
    } cases[] = {{mrNo, 7, 10, 0}, {mrYes, 12, 12, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == mrYes ? "Yes" : "No");
        // The close() of the case before has hidden the window. The same window object is used
        // again, so it is shown again before the next quantity is typed.
        if (!m->isVisible()) m->show();
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
        ShowStock(id.var1N4148SOD80, row);
        RefreshQuery(s->qBKiste.get());
        ASSERT_TRUE(s->qBKiste->Locate("ID", row));
        // Counted anew in each case, so wantBookings is the number of journal rows this one answer
        // adds: none for "No", one for "Yes".
        const int before = Journal();
        TypeMenge(QString::number(c.typed));
        ASSERT_TRUE(s->spBKSave->isEnabled());
        {
            TTestResponder r;
            r.ExpectMessage(QStringLiteral("gespeichert werden"), c.answer);
            EXPECT_TRUE(m->close());
        }
        EXPECT_FALSE(s->qBKiste->IsEditing());
        EXPECT_DOUBLE_EQ(Menge(row), c.wantMenge);
        EXPECT_EQ(Journal(), before + c.wantBookings);
    }
}

TEST_F(LagerPageTest, SavedRowIsShownAtOnceInTheContentsOfItsBoxAndOfTheBoxItLeft)
{
    TStockPage* st = m->Stock;
    // Gives the quantity the boxes page lists for a stock row, or -1 when the open box does not
    // list it. The -1 keeps a missing row apart from a row that is listed with 0 pieces. The call
    // also moves the cursor of qKisteB.
    auto shownMenge = [&](qint64 row) {
        return st->qKisteB.Locate("BauteilKiste_ID", row) ? st->qKisteB.FieldByName("Menge")->AsFloat() : -1.0;
    };
    // Box A1 stays open on the boxes page for the whole test. Nothing below reopens its contents,
    // so the new values checked there can come from the saves on the other page alone.
    st->GotoKiste(id.boxA1);
    ASSERT_TRUE(st->qKisteB.Active());
    EXPECT_DOUBLE_EQ(shownMenge(id.stock1N4148A1), 3);
    ShowStock(id.var1N4148SOD80, id.stock1N4148A1);
    TypeMenge("8");
    QTest::mouseClick(s->spBKSave, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(shownMenge(id.stock1N4148A1), 8);

    // The row moves to A2: the list of A1 no longer holds it.
    ASSERT_TRUE(s->qBKiste->Locate("ID", id.stock1N4148A1));
    s->qBKiste->Edit();
    // The box is changed through the field and not through the box list, so this part tests what
    // the save does with a changed Kiste_ID, whichever control it came from.
    s->qBKiste->FieldByName("Kiste_ID")->SetAsInteger(id.boxA2);
    QTest::mouseClick(s->spBKSave, Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT Kiste_ID FROM bauteilkiste WHERE ID=?", {id.stock1N4148A1}).toLongLong(), id.boxA2);
    EXPECT_DOUBLE_EQ(shownMenge(id.stock1N4148A1), -1.0);
}

// The page still shows 3 pieces when the label is saved, while the table holds 1. If the save
// wrote the whole row back, the 3 would undo the booking made elsewhere, so an unchanged quantity
// has to stay out of it, and out of the journal too.
TEST_F(LagerPageTest, SavingOtherFieldsKeepsABookingMadeMeanwhileAndWritesNoJournal)
{
    const qint64 row = id.stock1N4148A1;
    ShowStock(id.var1N4148SOD80, row);
    const int before = Journal();
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET Menge=1 WHERE ID=?", {row});
    s->dbedBKBezeichnung->setFocus();
    QTest::keyClicks(s->dbedBKBezeichnung, "Rolle");
    s->spBKSave->click();
    EXPECT_DOUBLE_EQ(Menge(row), 1);
    EXPECT_EQ(w.Value("SELECT Bezeichnung FROM bauteilkiste WHERE ID=?", {row}).toString(), "Rolle");
    EXPECT_EQ(Journal(), before);
}

TEST_F(LagerPageTest, ARowDeletedElsewhereIsReportedNotRecreated)
{
    const qint64 row = id.stock1N4148A2;
    ShowStock(id.var1N4148SOD80, row);
    w.DB().ExecuteDirect("DELETE FROM bauteilkiste WHERE ID=?", {row});
    // Counted after the delete, so an equal number at the end shows that the save did not insert
    // the row again.
    const int rows = w.Value("SELECT COUNT(*) FROM bauteilkiste").toInt();
    TTestResponder responder;
    responder.ExpectMessage("gelöscht", mrOK);
    TypeMenge("9");
    s->spBKSave->click();
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilkiste").toInt(), rows);
    EXPECT_FALSE(s->qBKiste->IsEditing());
    // The vanished row must also have left the page's list. If it stayed, the user could go on
    // editing a row that the table no longer has.
    EXPECT_FALSE(s->qBKiste->Locate("ID", row));
}

TEST_F(LagerPageTest, ANewRowIsJournalledWithItsStartQuantity)
{
    ShowStock(id.var1N4148SOD80);
    const int before = Journal();
    s->spBKNew->click();
    ASSERT_EQ(s->qBKiste->State(), dsInsert);
    s->cboKiste->setCurrentIndex(s->cboKiste->findData(id.boxA1));
    // setCurrentIndex() called from code does not emit activated(), which Qt sends when a user
    // picks an item. The page's handler is therefore reached by emitting the signal by hand.
    // Without it the list would show the box while the row had none.
    emit s->cboKiste->activated(s->cboKiste->currentIndex());
    TypeMenge("5");
    s->spBKSave->click();
    // The key is read from the dataset straight after the save, so the page must already stand on
    // the new row and know the ID the database gave it. The checks below read the table with this
    // ID.
    const qint64 row = s->qBKiste->FieldByName("ID")->AsLargeInt();
    ASSERT_GT(row, id.stockBC547A1);
    EXPECT_DOUBLE_EQ(Menge(row), 5);
    // MengeV stays at 0 for a new row. An added amount lowers it in the first test (5 - 2 = 3),
    // but here there is nothing to lower and it must not become -5.
    EXPECT_DOUBLE_EQ(MengeV(row), 0);
    EXPECT_EQ(w.Value("SELECT Kiste_ID FROM bauteilkiste WHERE ID=?", {row}).toLongLong(), id.boxA1);
    EXPECT_EQ(Journal(), before + 1);
    EXPECT_EQ(LastJournal().value(0).toLongLong(), row);
    // The start quantity counts as a change from nothing, so the journal says +5.
    EXPECT_DOUBLE_EQ(LastJournal().value(1).toDouble(), 5);
}

// The variant has two stock rows, 3 pieces in A1 and 4 in A2, so the minus button cannot know
// which one is meant and opens the choice. Both rows are checked after the cancel, as a booking on
// either would be wrong.
TEST_F(LagerPageTest, VariantMinusAsksForTheRowAndACancelBooksNothing)
{
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    p->edLagerMani->setText("5");
    const int before = Journal();
    {
        TTestResponder responder;
        responder.ExpectModal("frmAuswahl", mrCancel);
        p->btnLagerManiM->click();
    }
    EXPECT_EQ(Journal(), before);
    EXPECT_DOUBLE_EQ(Menge(id.stock1N4148A1), 3);
    EXPECT_DOUBLE_EQ(Menge(id.stock1N4148A2), 4);
    {
        // The user picks A2 (4 pieces): it is emptied and the journal says -4.
        TTestResponder responder;
        responder.ExpectModalRun("frmAuswahl", [&](QWidget* dlg) {
            // The cast holds because the responder hands over the dialog expected under the name
            // frmAuswahl. An ASSERT inside this lambda leaves the lambda and not the test, in
            // which case OK is not clicked.
            auto* a = static_cast<TfrmAuswahl*>(dlg);
            ASSERT_TRUE(a->qryI.Active());
            ASSERT_TRUE(a->qryI.Locate("ID", id.stock1N4148A2));
            a->btnOK->click();
        });
        // Only 4 were there: the cut is named.
        responder.ExpectMessage("statt 5 wurden 4", mrOK);
        p->btnLagerManiM->click();
    }
    EXPECT_DOUBLE_EQ(Menge(id.stock1N4148A2), 0);
    EXPECT_DOUBLE_EQ(LastJournal().value(1).toDouble(), -4);
    // The amount stays in the field after a booking, as it was typed and not as it was cut to 4.
    EXPECT_EQ(p->edLagerMani->text(), "5");
}

TEST_F(LagerPageTest, VariantBookingAmountsAndKeys)
{
    p->GotoBauteil(id.partBC547, id.varBC547B);  // one row: 50 in A1
    const int before = Journal();
    {
        // Text that is no number is refused with a message, for either button.
        TTestResponder r;
        // Two expectations for two clicks, minus and then plus. With a single one the second
        // message would come unexpected.
        r.ExpectMessage("keine Zahl", mrOK).ExpectMessage("keine Zahl", mrOK);
        p->edLagerMani->setText("abc");
        p->btnLagerManiM->click();
        p->btnLagerManiP->click();
        r.Verify();
    }
    // Zero is a number, so no message is expected, and it changes nothing, so no journal row may
    // appear either.
    p->edLagerMani->setText("0");
    p->btnLagerManiM->click();
    p->btnLagerManiP->click();
    EXPECT_EQ(Journal(), before);
    EXPECT_DOUBLE_EQ(Menge(id.stockBC547A1), 50);
    // Typing books nothing: "-2,5" is an amount (the comma under any machine locale), letters and "+" do not go in.
    p->edLagerMani->clear();
    p->edLagerMani->setFocus();
    // Of the seven keys four are taken: the point goes in as a comma, while "x", "+" and the
    // second "-" are dropped. That leaves "-2,5".
    QTest::keyClicks(p->edLagerMani, "-2.5x+-");
    EXPECT_EQ(Journal(), before);
    EXPECT_EQ(p->edLagerMani->text(), QString("-2,5"));
    // The sign in the field agrees with the minus button and is not applied a second time: 50 -
    // 2.5 = 47.5, and not 52.5. The same sign with the plus button is a contradiction and is
    // refused further down.
    QTest::mouseClick(p->btnLagerManiM, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Menge(id.stockBC547A1), 47.5);
    EXPECT_DOUBLE_EQ(LastJournal().value(1).toDouble(), -2.5);
    p->edLagerMani->setText("2,5");
    QTest::mouseClick(p->btnLagerManiP, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Menge(id.stockBC547A1), 50);
    // The variant list must follow the booking too. This variant has a single stock row, so its
    // quantity there equals the row's 50.
    EXPECT_DOUBLE_EQ(p->qBVari->FieldByName("Menge")->AsFloat(), 50);

    // What the field shows is booked or nothing is: a pasted sign the button contradicts,
    // letters, and an amount no stock count holds exactly are refused with a sentence.
    struct Refused {
        const char* text;
        // Tells which button is clicked: true for minus, false for plus. "-5" with plus and "+5"
        // with minus contradict the button. The long row of nines is refused as an amount with
        // either button, while 99999999999 is refused for what it would come to together with the
        // stock already there, hence the different sentence.
        bool minus;
        const char* says;
    } refused[] = {{"-5", false, "Vorzeichen \"-\""},
                   {"+5", true, "Vorzeichen \"+\""},
                   {"5 Stück", false, "keine Zahl"},
                   {"99999999999999999999", false, "zu groß"},
                   {"99999999999999999999", true, "zu groß"},
                   {"99999999999", false, "ergeben zu viel"}};
    // A new base line, as the two bookings of 2,5 above have added journal rows since the count at
    // the start of the test.
    const int journalNow = Journal();
    for (const Refused& c : refused) {
        p->edLagerMani->setText(QString::fromUtf8(c.text));  // pasted: the keys never let these in
        TTestResponder r;
        r.ExpectMessage(QString::fromUtf8(c.says), mrOK);
        QTest::mouseClick(c.minus ? p->btnLagerManiM : p->btnLagerManiP, Qt::LeftButton);
        r.Verify();
        EXPECT_EQ(Journal(), journalNow) << c.text;
        EXPECT_DOUBLE_EQ(Menge(id.stockBC547A1), 50) << c.text;
    }

    // More than the row holds: what is there is taken, and the user is told.
    p->edLagerMani->setText("60");
    TTestResponder r;
    r.ExpectMessage("statt 60 wurden 50 ausgebucht", mrOK);
    QTest::mouseClick(p->btnLagerManiM, Qt::LeftButton);
    r.Verify();
    EXPECT_DOUBLE_EQ(Menge(id.stockBC547A1), 0);
    // The journal must say what left the box, -50, and not the 60 asked for. Otherwise the sum of
    // the movements would no longer match the stock.
    EXPECT_DOUBLE_EQ(LastJournal().value(1).toDouble(), -50);
}

TEST_F(LagerPageTest, PlusOnAVariantWithoutStockCreatesItsRow)
{
    p->GotoBauteil(id.part10k, id.var10k);
    p->edLagerMani->setText("7");
    p->btnLagerManiP->click();
    // The row is looked up by its variant, because its ID exists only after the booking. The check
    // on the ID then shows that there is a row at all before its quantity is compared.
    const qint64 row = w.Value("SELECT ID FROM bauteilkiste WHERE BauteilVariante_ID=?", {id.var10k}).toLongLong();
    ASSERT_GT(row, 0);
    EXPECT_DOUBLE_EQ(Menge(row), 7);
    EXPECT_DOUBLE_EQ(LastJournal().value(1).toDouble(), 7);
}

TEST_F(LagerPageTest, TransferMenuOffersRowsThatHoldTheAmountAndMovesIt)
{
    ShowStock(id.var1N4148SOD80, id.stock1N4148A1);  // 3 here, 4 in A2
    // Exactly the 4 pieces that A2 holds, so the limit itself is tested: a row offers itself when
    // it has the amount, not just when it has more.
    s->edKisteMani->setText("4");
    QTest::mouseClick(s->btnKisteManiP, Qt::RightButton);
    ASSERT_EQ(s->popKisteMani->actions().size(), 1);
    QAction* from = s->popKisteMani->actions().first();
    EXPECT_TRUE(from->text().startsWith("von: Kiste A2")) << from->text().toStdString();
    s->popKisteMani->hide();
    // The action is triggered after the menu was hidden, since an action does not need its menu
    // open to run. The 4 pieces go from A2 to the current row: 3 + 4 = 7 and 4 - 4 = 0.
    from->trigger();
    EXPECT_DOUBLE_EQ(Menge(id.stock1N4148A1), 7);
    EXPECT_DOUBLE_EQ(Menge(id.stock1N4148A2), 0);
    // The menu text is stored as the reason of the newest movement, so a change to its wording
    // also changes what is written to the journal.
    EXPECT_EQ(LastJournal().value(3).toString(), from->text());
    // An amount above what any other row holds offers nothing.
    s->edKisteMani->setText("5");
    // A1 now holds 7, which would be enough for 5, but it is the row being filled and does not
    // count as a source. A2 is empty after the transfer above.
    QTest::mouseClick(s->btnKisteManiP, Qt::RightButton);
    EXPECT_TRUE(s->popKisteMani->actions().isEmpty());
}

TEST_F(LagerPageTest, RowPlusMinusChangeTheFieldAndTheSaveJournalsIt)
{
    ShowStock(id.var1N4148SOD80, id.stock1N4148A2);  // 4
    // More than the 4 pieces in the row, so the field is cut to 0 and the message names 4. The
    // same click is done twice, once given up and once saved, to show that the click alone books
    // nothing.
    s->edKisteMani->setText("6");
    const int journal = Journal();
    {
        // Only the row changes: the user is told what the save will book, and a cancel books nothing.
        TTestResponder r;
        r.ExpectMessage("statt 6 werden 4 ausgebucht, wenn der Datensatz gespeichert wird", mrOK);
        s->btnKisteManiM->click();
        r.Verify();
    }
    EXPECT_TRUE(s->qBKiste->IsEditing());
    s->spBKAbort->click();
    EXPECT_DOUBLE_EQ(Menge(id.stock1N4148A2), 4);
    EXPECT_EQ(Journal(), journal);
    {
        TTestResponder r;
        r.ExpectMessage("werden 4 ausgebucht", mrOK);
        s->btnKisteManiM->click();
    }
    EXPECT_TRUE(s->qBKiste->IsEditing());
    EXPECT_DOUBLE_EQ(s->qBKiste->FieldByName("Menge")->AsFloat(), 0);
    EXPECT_DOUBLE_EQ(Menge(id.stock1N4148A2), 4);  // not posted yet
    s->spBKSave->click();
    EXPECT_DOUBLE_EQ(Menge(id.stock1N4148A2), 0);
    EXPECT_DOUBLE_EQ(LastJournal().value(1).toDouble(), -4);
    // A status button sets the status for the save.
    s->spBKS[6]->click();
    s->spBKSave->click();
    // The index into spBKS is the stored status itself: button 6 writes 6. The buttons must show
    // one state together, so 6 is checked and 0 is not.
    EXPECT_EQ(w.Value("SELECT Status FROM bauteilkiste WHERE ID=?", {id.stock1N4148A2}).toInt(), 6);
    EXPECT_TRUE(s->spBKS[6]->isChecked());
    EXPECT_FALSE(s->spBKS[0]->isChecked());
}

TEST_F(LagerPageTest, ReadOnlyModeRefusesBookingsAlsoWhenTheHandlerIsReachedDirectly)
{
    ShowStock(id.varBC547B, id.stockBC547A1);
    // Read-only mode is set on the connection and in the application context, and both are taken
    // back before the test ends. Between here and there stand EXPECT checks, which do not leave
    // the test, so a failed one cannot skip the reset.
    m->DB.ReadOnly = true;
    AppContext().ReadOnlyMode = true;
    p->edLagerMani->setText("3");
    s->edKisteMani->setText("3");
    // As a scan runs the buttons' handlers: the write is refused before a reason is asked.
    const int reasons = AppContext().ParBauteilMengeGrund;
    // Asking for a reason is switched on, and the responder below expects nothing. A handler that
    // asked first and was refused afterwards would therefore be noticed.
    AppContext().ParBauteilMengeGrund = 1;
    {
        TTestResponder noPrompt;
        EXPECT_FALSE(CallGuarded([&] { s->btnLagerManiMClick(); }));
        EXPECT_FALSE(CallGuarded([&] { s->btnLagerManiPClick(); }));
    }
    AppContext().ParBauteilMengeGrund = reasons;
    // The row's own minus works on the dataset and not on the table, so here the refusal has to
    // come when the row is put into edit state. IsEditing() staying false shows that no half-begun
    // edit is left behind.
    EXPECT_FALSE(CallGuarded([&] { s->btnKisteManiMClick(); }));  // the edit is refused
    EXPECT_FALSE(s->qBKiste->IsEditing());
    m->DB.ReadOnly = false;
    AppContext().ReadOnlyMode = false;
    EXPECT_DOUBLE_EQ(Menge(id.stockBC547A1), 50);
}

TEST_F(LagerPageTest, JournalNamesTheStockRowOfEachMovement)
{
    w.DB().ExecuteDirect("UPDATE bauteilbewegung SET BauteilKiste_ID=? WHERE ID=?", {id.stock1N4148A1, id.move1N4148});
    // A row booked on a stock row made after the list of places was read, and one whose stock row is gone.
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    p->pgBauteil->setCurrentWidget(p->tabBBeweg);
    ASSERT_TRUE(s->qBBew->Locate("ID", id.move1N4148));
    // The field holds the ID of a stock row, and the grid shows the name of its place instead.
    // AsString and DisplayText are therefore not interchangeable here.
    EXPECT_EQ(s->qBBew->FieldByName("BauteilKiste_ID")->DisplayText(), "Kiste A1");
    // Inserted after the journal has already shown names, so its place cannot be in a list read
    // before. The name has to be looked up afresh, not left blank.
    const qint64 fresh = WorkshopInsert(w.DB(), "bauteilkiste",
                                        {{"Bauteil_ID", id.part1N4148}, {"BauteilVariante_ID", id.var1N4148SOD80},
                                         {"Kiste_ID", id.boxA2}, {"LagerNr", "F9"}, {"Menge", 0}, {"MengeV", 0},
                                         {"Status", 0}});
    const qint64 move = WorkshopInsert(w.DB(), "bauteilbewegung",
                                       {{"Bauteil_ID", id.part1N4148}, {"BauteilVariante_ID", id.var1N4148SOD80},
                                        {"BauteilKiste_ID", fresh}, {"PMMenge", 1}, {"Menge", 1}});
    // No stock row has the ID 999999. Its movement stays in the journal, and the place is expected
    // to be empty text instead of the bare number.
    const qint64 gone = WorkshopInsert(w.DB(), "bauteilbewegung",
                                       {{"Bauteil_ID", id.part1N4148}, {"BauteilVariante_ID", id.var1N4148SOD80},
                                        {"BauteilKiste_ID", 999999}, {"PMMenge", 1}, {"Menge", 1}});
    RefreshQuery(s->qBBew.get());
    ASSERT_TRUE(s->qBBew->Locate("ID", move));
    // Only the start is compared, as this row also has the compartment F9 and its text may go on
    // after the box.
    EXPECT_TRUE(s->qBBew->FieldByName("BauteilKiste_ID")->DisplayText().startsWith("Kiste A2"));
    ASSERT_TRUE(s->qBBew->Locate("ID", gone));
    EXPECT_EQ(s->qBBew->FieldByName("BauteilKiste_ID")->DisplayText(), QString());
}

TEST_F(LagerPageTest, JournalPageFiltersByVariantAndEditsTheReason)
{
    // A movement on the part's other variant, so that the filter has something to hide. The
    // callback answers 0 whatever it is asked, so no choice dialog comes up.
    BauteilBewegen(id.part1N4148, id.var1N4148DO35, 0, 0, 0, 1, 1, 0, 0, {}, "DO", &w.DB(),
                   [](qint64, qint64) { return qint64(0); });
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    p->pgBauteil->setCurrentWidget(p->tabBBeweg);
    ASSERT_TRUE(s->qBBew->Active());
    // One movement for the chosen variant. With "*" the one just booked for DO35 joins it, which
    // makes two.
    EXPECT_EQ(s->qBBew->RecordCount(), 1);
    EXPECT_EQ(s->cboBBewegCase->currentData().toLongLong(), id.var1N4148SOD80);
    s->cboBBewegCase->setCurrentIndex(0);  // "*"
    emit s->cboBBewegCase->activated(0);
    EXPECT_EQ(s->qBBew->RecordCount(), 2);
    EXPECT_TRUE(s->spGotoLager4->isEnabled());

    // The journal's columns, the reason among the hidden ones.
    TDBGrid* g = s->grdBBew;
    QStringList titles;
    // The titles are read from the grid's model, so this is what the user sees, in the order
    // shown. "Grund" must be missing, as the next step shows it through the menu.
    for (int c = 0; c < g->model()->columnCount(); ++c) titles << g->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"BauteilVariante", "UserName", "ComputerName", "Fracht", "P/M Menge", "Menge", "Datum",
                                   "Bestellung", "Projekt", "EPreis", "Auftrag"}));
    // The user shows it through the column menu of a title's right click.
    QHeaderView* h = g->horizontalHeader();
    // Four pixels inside the first title at half its height, clear of the section's edge, where a
    // header takes the mouse for resizing.
    QTest::mouseClick(h->viewport(), Qt::RightButton, {}, QPoint(h->sectionViewportPosition(0) + 4, h->height() / 2));
    QMenu* columns = ColumnMenu().popTbl();
    ASSERT_TRUE(WaitUntil([&] { return columns->isVisible(); }));
    QAction* reasonItem = nullptr;
    for (QAction* a : columns->actions())
        if (a->toolTip() == "Grund") reasonItem = a;
    ASSERT_TRUE(reasonItem);
    EXPECT_FALSE(reasonItem->isChecked());
    reasonItem->trigger();
    columns->hide();
    // Looked up after the menu item was triggered: ColumnByFieldName finds a column that is shown,
    // and there was none for the reason before.
    TColumn* reason = g->Columns().ColumnByFieldName("Grund");
    ASSERT_TRUE(reason);

    // A double click on the reason asks for it; blanks only store NULL.
    ASSERT_TRUE(s->qBBew->Locate("ID", id.move1N4148));
    // The cell is worked out at each call, as the first edit may have moved things. RecNo counts
    // from 1 and model rows from 0, hence the - 1. scrollTo comes before visualRect, because a
    // point outside the viewport could not be clicked.
    auto doubleClickReason = [&] {
        const QModelIndex at = g->model()->index(s->qBBew->RecNo() - 1, reason->Index());
        g->scrollTo(at);
        const QPoint pt = g->visualRect(at).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, pt);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, pt);
    };
    {
        TTestResponder responder;
        responder.ExpectInput("Grund der Lagerbewegung", "  Inventur ");
        doubleClickReason();
    }
    // The blanks around the word are cut before it is stored. The two checks after this one make
    // sure the list still stands on the edited movement and shows the new text.
    EXPECT_EQ(w.Value("SELECT Grund FROM bauteilbewegung WHERE ID=?", {id.move1N4148}).toString(), "Inventur");
    EXPECT_EQ(s->qBBew->FieldByName("ID")->AsLargeInt(), id.move1N4148);
    EXPECT_EQ(s->qBBew->FieldByName("Grund")->AsString(), "Inventur");
    {
        TTestResponder responder;
        responder.ExpectInput("Grund der Lagerbewegung", "   ");
        doubleClickReason();
    }
    EXPECT_TRUE(w.Value("SELECT Grund FROM bauteilbewegung WHERE ID=?", {id.move1N4148}).isNull());
    // Editing the reason must leave the booked amount as it was.
    EXPECT_DOUBLE_EQ(w.Value("SELECT PMMenge FROM bauteilbewegung WHERE ID=?", {id.move1N4148}).toDouble(), 3);

    // A booking of the shown part reopens the list.
    const int shown = s->qBBew->RecordCount();
    TStockBooking b;
    b.BauteilKisteID = id.stock1N4148A1;
    b.Amount = -1;
    // Booked past the page, straight on the main window's connection. The list must still grow by
    // one without any click, so the page has to hear of bookings made elsewhere in the program.
    // The filter still stands on "*" here.
    BookStockRow(b, &m->DB);
    EXPECT_EQ(s->qBBew->RecordCount(), shown + 1);
}

}  // namespace


// Up to 25 days the text counts days. For the longer spans the days are divided by 30 and rounded,
// halves to the even number: 40 / 30 = 1.33 gives 1, 45 / 30 = 1.5 gives 2, 75 / 30 = 2.5 gives 2
// again. Dates in the past follow the same way with a minus, so -40 gives -1 but with the plural
// word.
TEST(HaltbarRestTextTest, DaysUpToTwentyFiveThenMonthsOfThirtyDays)
{
    // A fixed day is passed in, so the results do not depend on the clock.
    const QDate today(2026, 3, 10);
    const struct {
        int days;
        const char* want;
    } cases[] = {
        {0, "0"},        {1, "1 Tag"},    {20, "20 Tage"},   {-1, "-1 Tage"}, {25, "25 Tage"},
        {40, "1 Monat"}, {45, "2 Monate"}, {75, "2 Monate"}, {-40, "-1 Monate"},  // 75/30 = 2.5: to the even
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(HaltbarRestText(today.addDays(c.days), today), QString::fromUtf8(c.want));
    }
    // The day itself has a colour of its own between past and future, so the limits are tested one
    // day to either side. Without a date the colour is invalid, which a caller can tell with
    // isValid().
    EXPECT_EQ(HaltbarColor(today, today), QColor(255, 255, 160));
    EXPECT_EQ(HaltbarColor(today.addDays(-1), today), QColor(255, 160, 160));
    EXPECT_EQ(HaltbarColor(today.addDays(1), today), QColor(160, 255, 160));
    EXPECT_FALSE(HaltbarColor(QDate(), today).isValid());
}

TEST_F(LagerPageTest, ShelfLifeShowsItsRemainingTimeOnlyWithADate)
{
    const qint64 row = id.stock1N4148A1;
    // The page measures from the real current day, so the date is set relative to it. Twenty days
    // lie within the range that is shown in days.
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET Haltbar=? WHERE ID=?",
                         {QDateTime(QDate::currentDate().addDays(20), QTime(0, 0)), row});
    ShowStock(id.var1N4148SOD80, row);
    // isHidden() tells the label's own state. isVisible() would also depend on whether the window
    // and the tab around it are shown.
    EXPECT_FALSE(s->lbMHDRest->isHidden());
    EXPECT_EQ(s->lbMHDRest->text(), "20 Tage");
    EXPECT_EQ(s->dbedHaltbar->palette().color(QPalette::Base), QColor(160, 255, 160));
    ASSERT_TRUE(s->qBKiste->Locate("ID", id.stock1N4148A2));
    EXPECT_TRUE(s->lbMHDRest->isHidden());
    EXPECT_TRUE(s->lbBKHaltbarRest->isHidden());
}

TEST_F(LagerPageTest, ChosenCompartmentTakesItsSinglePlaceInTheBox)
{
    // Two more rows in box A1: compartment "F1" at one place, "F2" at two.
    auto put = [&](const char* nr, int x, int y) {
        w.DB().ExecuteDirect("INSERT INTO bauteilkiste (Bauteil_ID, BauteilVariante_ID, Kiste_ID, LagerNr, LagerPosX, "
                             "LagerPosY, Menge, Status) VALUES (?, ?, ?, ?, ?, ?, 1, 0)",
                             {id.partBC547, id.varBC547B, id.boxA1, nr, x, y});
    };
    put("F1", 2, 1);
    put("F2", 3, 3);
    put("F2", 4, 4);
    const qint64 row = id.stock1N4148A1;
    // The row's own place is 7/7, which neither compartment uses. So the result tells whether a
    // place was kept (7/7), taken over (2/1) or cleared.
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET LagerPosX=7, LagerPosY=7, LagerPosZ=NULL WHERE ID=?", {row});
    ShowStock(id.var1N4148SOD80, row);
    ASSERT_GE(s->cboLagerNr->findText("F1"), 1);
    ASSERT_GE(s->cboLagerNr->findText("F2"), 1);
    // Chooses a compartment as the user would and returns the place the row has afterwards. A
    // number that is not in the list is typed into the edit field instead.
    auto choose = [&](const QString& nr) {
        if (!s->qBKiste->IsEditing()) s->qBKiste->Edit();
        const int i = s->cboLagerNr->findText(nr);
        if (i >= 0) s->cboLagerNr->setCurrentIndex(i);
        else s->cboLagerNr->setEditText(nr);
        // For a typed number findText gives -1, and max turns that into 0. The handler then gets
        // the index of an item that was not chosen, so it has to go by the text. The check on
        // "NEU" below covers this.
        emit s->cboLagerNr->activated(std::max(i, 0));
        TDataSet* k = s->qBKiste.get();
        return QVariantList{k->FieldByName("LagerPosX")->Value(), k->FieldByName("LagerPosY")->Value()};
    };
    EXPECT_EQ(choose("F2"), (QVariantList{7, 7}));  // two places: the row keeps its own
    EXPECT_EQ(choose("F1"), (QVariantList{2, 1}));
    // A number unknown in this box has no place yet. The 2/1 left by F1 must be cleared, or the
    // new compartment would claim the place of another one.
    EXPECT_EQ(choose("NEU"), (QVariantList{QVariant(), QVariant()}));
    EXPECT_EQ(s->qBKiste->FieldByName("Lagernr")->AsString(), "NEU");
    s->qBKiste->Cancel();
}

TEST_F(LagerPageTest, CompartmentListIsRefilledOnlyWhenTheBoxChanges)
{
    w.DB().ExecuteDirect("INSERT INTO bauteilkiste (Bauteil_ID, BauteilVariante_ID, Kiste_ID, LagerNr, Menge, Status) "
                         "VALUES (?, ?, ?, 'F8', 1, 0)",
                         {id.part1N4148, id.var1N4148SOD80, id.boxA1});
    const qint64 second = w.Value("SELECT MAX(ID) FROM bauteilkiste").toLongLong();
    ShowStock(id.var1N4148SOD80, id.stock1N4148A1);
    // Changed behind the page's back, so the list of compartments shows whether it was read again:
    // "Z9" is missing as long as the old list is kept.
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET LagerNr='Z9' WHERE ID=?", {id.stockBC547A1});  // also in A1
    ASSERT_TRUE(s->qBKiste->Locate("ID", second));  // same box: the list stays as read
    EXPECT_LT(s->cboLagerNr->findText("Z9"), 0);
    // Moving to A2 is a change of box, so the way back to A1 is one too, and that is what makes
    // the list be read again.
    ASSERT_TRUE(s->qBKiste->Locate("ID", id.stock1N4148A2));
    ASSERT_TRUE(s->qBKiste->Locate("ID", id.stock1N4148A1));  // back in A1: read afresh
    EXPECT_GE(s->cboLagerNr->findText("Z9"), 1);
}

// The box lists are read when they come into view, not at the start: once,
// the boxes by name after the empty item, the places each once. A box added
// on the boxes tab meanwhile is in the box choice; moving between rows and
// pages reads nothing more; a picked box is written to the stock row.
TEST_F(LagerPageTest, TheBoxListsAreReadOnceWhenTheyComeIntoView)
{
    const auto Items = [](const QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    };
    // Builds the expected items from the table itself: the empty item first, then the first column
    // of the query in its order.
    const auto EmptyAnd = [&](const char* sql) {
        QStringList out{QString()};
        for (const QVariantList& r : w.Rows(QString::fromLatin1(sql))) out << r.value(0).toString();
        return out;
    };
    QStringList reads, placeReads;
    // Counts reads by the text of the SQL. The patterns must match the pages' statements word for
    // word: if a query there is reworded, the counts stay at 0 although the list is read.
    SqlMonitor::SetHook([&](const QString& t) {
        if (t.contains(QStringLiteral("SELECT ID, Bezeichnung FROM kiste"))) reads << t;
        if (t.contains(QStringLiteral("SELECT DISTINCT Lagerort FROM kiste"))) placeReads << t;
    });
    // The hook refers to the two lists above, which live in this test. Being declared after them,
    // this object is destroyed before them, and also when an ASSERT leaves the test early, so the
    // hook cannot outlive what it writes to.
    struct Unhook {
        ~Unhook() { SqlMonitor::SetHook({}); }
    } unhook;
    w.DB().ExecuteDirect("UPDATE kiste SET Lagerort = 'Werkstatt' WHERE ID = ?", {id.boxA1});
    w.DB().ExecuteDirect("UPDATE kiste SET Lagerort = 'Keller' WHERE ID = ?", {id.boxA2});
    TStockPage* boxes = m->Stock;
    boxes->qKiste.Close();  // as the start opens it, the parts tab in view
    boxes->qKiste.Open();
    EXPECT_TRUE(placeReads.isEmpty()) << "read out of sight";
    m->pgMain->setCurrentWidget(boxes->tabKiste);
    EXPECT_EQ(placeReads.size(), 1);
    // Comes after the count was checked, because this query contains the counted text itself.
    const QStringList places = EmptyAnd("SELECT DISTINCT Lagerort FROM kiste WHERE Lagerort <> '' ORDER BY Lagerort");
    EXPECT_EQ(Items(boxes->cboKisteLagerort), places);
    EXPECT_TRUE(places.contains("Keller") && places.contains("Werkstatt"));

    QTest::mouseClick(boxes->spKNew, Qt::LeftButton);
    boxes->dbedKisteBez->setFocus();
    // Written in small letters on purpose. Compared without case, "ablage 0" comes before "Kiste
    // A1"; compared by character code, small letters would come after all capitals and the box
    // would be last.
    QTest::keyClicks(boxes->dbedKisteBez, "ablage 0");
    QTest::mouseClick(boxes->spKSave, Qt::LeftButton);
    const qint64 added = w.Value("SELECT ID FROM kiste WHERE Bezeichnung = 'ablage 0'").toLongLong();
    ASSERT_GT(added, 0);
    EXPECT_TRUE(reads.isEmpty()) << "read out of sight";

    m->pgMain->setCurrentWidget(p->tabBauteil);
    ShowStock(id.var1N4148SOD80, id.stock1N4148A1);
    EXPECT_EQ(reads.size(), 1);
    const QStringList items = Items(s->cboKiste);
    EXPECT_EQ(items, EmptyAnd("SELECT Bezeichnung FROM kiste ORDER BY Bezeichnung COLLATE NOCASE"));
    EXPECT_EQ(items.value(1), "ablage 0");
    EXPECT_EQ(s->cboKiste->currentText(), "Kiste A1");
    ASSERT_TRUE(s->qBKiste->Locate("ID", id.stock1N4148A2));
    EXPECT_EQ(s->cboKiste->currentText(), "Kiste A2");
    // Away and back on both levels, the part's tabs and the main tabs. The count of 1 checked
    // afterwards shows that coming into view again does not read the list again.
    p->pgBauteil->setCurrentWidget(p->tabBGehause);
    p->pgBauteil->setCurrentWidget(p->tabBKiste);
    m->pgMain->setCurrentWidget(boxes->tabKiste);
    m->pgMain->setCurrentWidget(p->tabBauteil);
    EXPECT_EQ(reads.size(), 1);

    // Picked by its ID, which the list keeps as item data, and not by its position. The row
    // written is the one in A2, where the Locate above left the cursor.
    s->cboKiste->setCurrentIndex(s->cboKiste->findData(added));
    emit s->cboKiste->activated(s->cboKiste->currentIndex());
    s->spBKSave->click();
    EXPECT_EQ(w.Value("SELECT Kiste_ID FROM bauteilkiste WHERE ID=?", {id.stock1N4148A2}).toLongLong(), added);
}

TEST_F(LagerPageTest, ARowWithoutBoxShowsTheEmptyBoxAlsoAfterTheBoxListChanged)
{
    w.DB().ExecuteDirect("INSERT INTO bauteilkiste (Bauteil_ID, BauteilVariante_ID, Menge, Status) VALUES (?, ?, 6, 0)",
                         {id.part1N4148, id.var1N4148DO35});
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabKiste")));  // the boxes tab refills the box list
    p->GotoBauteil(id.part1N4148, id.var1N4148DO35);
    p->pgBauteil->setCurrentWidget(p->tabBKiste);
    ASSERT_TRUE(s->qBKiste->FieldByName("Kiste_ID")->IsNull());
    EXPECT_EQ(s->cboKiste->currentText(), QString());
    EXPECT_EQ(s->cboKiste->itemText(0), QString());
    // The list is filled and has its first box right after the empty item. So the empty text above
    // means "no box" and not merely a list that was not read.
    EXPECT_EQ(s->cboKiste->findText("Kiste A1"), 1);
}

namespace {

// The editor the grid lends for a column of the current stock row, as F2 or a double click opens it.
template <class T>
T* EditCell(TDBGrid* g, TDataSet* ds, const char* field, const char* editorName)
{
    TColumn* c = g->Columns().ColumnByFieldName(QLatin1String(field));
    if (!c) return nullptr;
    g->setFocus();
    // Puts the grid on the dataset's current record: RecNo counts from 1, model rows from 0. The
    // editor is then found by its object name, whatever its depth below the grid. A column that is
    // not shown, or an editor of another name or type, gives null, so callers check the result
    // first.
    g->setCurrentIndex(g->model()->index(ds->RecNo() - 1, c->Index()));
    g->edit(g->currentIndex());
    return g->findChild<T*>(QLatin1String(editorName));
}

// Does both halves of a user's choice, since setting the index from code does not emit
// activated().
void Choose(QComboBox* c, int index)
{
    c->setCurrentIndex(index);
    emit c->activated(index);
}

}  // namespace

TEST_F(LagerPageTest, GridEditorsWriteTheCodedColumnsAsThePanelDoes)
{
    ShowStock(id.var1N4148SOD80, id.stock1N4148A1);
    TDataSet* k = s->qBKiste.get();
    TDBGrid* g = s->grdBKiste;

    auto* ware = EditCell<QComboBox>(g, k, "BWare", "GridBKisteBWare");
    ASSERT_NE(ware, nullptr);
    EXPECT_EQ(ware->currentText(), QStringLiteral("Neu"));
    Choose(ware, ware->findText(QStringLiteral("defekt")));
    EXPECT_EQ(k->State(), dsEdit);
    // The stored code is 4 for this text, so the editor has to translate between item and value.
    // The position in the list is not what is written.
    EXPECT_EQ(k->FieldByName("BWare")->AsInteger(), 4);
    Choose(ware, 0);  // "Neu" is stored as NULL
    EXPECT_TRUE(k->FieldByName("BWare")->IsNull());

    auto* single = EditCell<QComboBox>(g, k, "Einzel", "GridJaNein");
    ASSERT_NE(single, nullptr);
    Choose(single, 1);
    EXPECT_EQ(k->FieldByName("Einzel")->AsInteger(), 1);

    // The box column offers the panel's boxes and writes the box and its name.
    EXPECT_EQ(g->Columns().ColumnByFieldName("Kiste"), nullptr);  // the name is the box column's text
    auto* box = EditCell<QComboBox>(g, k, "Kiste_ID", "GridComboBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), s->cboKiste->count());
    EXPECT_EQ(box->currentText(), QStringLiteral("Kiste A1"));
    Choose(box, box->findText(QStringLiteral("Kiste A2")));
    EXPECT_EQ(k->FieldByName("Kiste_ID")->AsLargeInt(), id.boxA2);
    // Both fields have to change together. The grid shows the name, and with the ID alone it would
    // go on showing "Kiste A1" until the row is read again.
    EXPECT_EQ(k->FieldByName("Kiste")->AsString(), QStringLiteral("Kiste A2"));

    // The reserved project: the user shows the column, the orders tab's projects are offered.
    k->FieldByName("Projekt_ID")->SetVisible(true);
    auto* project = EditCell<QComboBox>(g, k, "Projekt_ID", "GridComboBox");
    ASSERT_NE(project, nullptr);
    // The row has no reserved project yet, so the editor opens on its empty first item.
    EXPECT_EQ(project->currentIndex(), 0);
    Choose(project, project->findData(id.projNetzteil));
    EXPECT_EQ(k->FieldByName("Projekt_ID")->AsLargeInt(), id.projNetzteil);
    EXPECT_EQ(k->FieldByName("Projekt_ID")->DisplayText(), QStringLiteral("Netzteil 5V"));
    s->spBKSave->click();
    const QVariantList saved =
        w.Rows("SELECT BWare IS NULL, Einzel, Kiste_ID, Projekt_ID FROM bauteilkiste WHERE ID=?", {id.stock1N4148A1}).value(0);
    // In the order of the query: BWare IS NULL is 1 for "Neu", Einzel is 1, then the box and the
    // project. This proves that the values written by the editors reach the table with the normal
    // save.
    EXPECT_EQ(saved, (QVariantList{1, 1, id.boxA2, id.projNetzteil}));
    EXPECT_EQ(k->FieldByName("Kiste_ID")->DisplayText(), QStringLiteral("Kiste A2"));

    // Choosing the empty project clears it.
    project = EditCell<QComboBox>(g, k, "Projekt_ID", "GridComboBox");
    ASSERT_NE(project, nullptr);
    // Opened again, the editor must start on the stored project. Otherwise leaving the cell could
    // overwrite it with the empty item.
    EXPECT_EQ(project->currentData().toLongLong(), id.projNetzteil);
    Choose(project, 0);
    EXPECT_TRUE(k->FieldByName("Projekt_ID")->IsNull());
    k->Cancel();
}

TEST_F(LagerPageTest, GridCompartmentEditorTakesThePlaceOfTheChosenNumber)
{
    // Inserted before the page is shown, because the compartments of a box are read when the row's
    // box comes up.
    w.DB().ExecuteDirect("INSERT INTO bauteilkiste (Bauteil_ID, BauteilVariante_ID, Kiste_ID, LagerNr, LagerPosX, "
                         "LagerPosY, Menge, Status) VALUES (?, ?, ?, 'F1', 2, 1, 1, 0)",
                         {id.partBC547, id.varBC547B, id.boxA1});
    ShowStock(id.var1N4148SOD80, id.stock1N4148A1);
    TDataSet* k = s->qBKiste.get();
    // Browsing: the list is there, the choice of a place needs the row in edit state.
    auto* nr = EditCell<TDBComboBox>(s->grdBKiste, k, "Lagernr", "GridDBComboBox");
    ASSERT_NE(nr, nullptr);
    ASSERT_GE(nr->findText("F1"), 1);
    // The row is put into edit state first, as the choice writes three fields: the number and the
    // two coordinates, which come from the one row that uses F1 in this box.
    k->Edit();
    Choose(nr, nr->findText("F1"));
    EXPECT_EQ(k->FieldByName("Lagernr")->AsString(), QStringLiteral("F1"));
    EXPECT_EQ((QVariantList{k->FieldByName("LagerPosX")->Value(), k->FieldByName("LagerPosY")->Value()}), (QVariantList{2, 1}));
    k->Cancel();
}

TEST_F(LagerPageTest, NoGridEditorsInReadOnlyModeOrOnARelatedVariantsRow)
{
    ShowStock(id.var1N4148SOD80, id.stock1N4148A1);
    QWidget* editor = nullptr;
    TField* ware = s->qBKiste->FieldByName("BWare");
    // The handler is called directly and answers through the reference. The pointer is set back to
    // null before the next call, so a refused call cannot be mistaken for the editor of the one
    // before.
    s->grdBKisteSelectEditor(ware, editor);
    EXPECT_NE(editor, nullptr);
    editor = nullptr;
    AppContext().ReadOnlyMode = true;
    s->grdBKisteSelectEditor(ware, editor);
    EXPECT_EQ(editor, nullptr);
    AppContext().ReadOnlyMode = false;
    // A row of another variant is read-only here: no editor, and the hooks leave it alone.
    s->qBKiste->SetReadOnly(true);
    s->grdBKisteSelectEditor(ware, editor);
    EXPECT_EQ(editor, nullptr);
    // A list that does not belong to the grid, standing on a real choice. Passed to the change
    // handler, it would write a value if the handler did not check the row first; the row has to
    // stay in browse state.
    QComboBox probe;
    probe.addItems({"", "2. Wahl"});
    probe.setCurrentIndex(1);
    s->cboBKisteBWareChange(&probe);
    EXPECT_EQ(s->qBKiste->State(), dsBrowse);
    s->qBKiste->SetReadOnly(false);
}

TEST_F(LagerPageTest, ArrowKeysInTheBoxListsChangeNothingWhileTheRowIsBrowsed)
{
    ShowStock(id.var1N4148SOD80, id.stock1N4148A1);
    const int before = s->cboKiste->currentIndex();
    // A QComboBox changes its item on an arrow key by itself, even when the row is not being
    // edited. The list would then show a box the row does not have.
    QTest::keyClick(s->cboKiste, Qt::Key_Down);
    EXPECT_EQ(s->cboKiste->currentIndex(), before);
    EXPECT_EQ(s->qBKiste->State(), dsBrowse);
    s->qBKiste->Edit();
    QTest::keyClick(s->cboKiste, Qt::Key_Down);
    EXPECT_EQ(s->cboKiste->currentIndex(), before + 1);
    s->qBKiste->Cancel();
}

TEST_F(LagerPageTest, PanelFollowsTheRowWithItsPicturesManualLabelAndPlace)
{
    const QByteArray png = workshop::Encode(workshop::DrawPicture(20, 20, Qt::green), "PNG");
    const qint64 rowFoto = workshop::AddFoto(&w.DB(), png, QStringLiteral("png"), 0);
    const qint64 boxFoto = workshop::AddFoto(&w.DB(), png, QStringLiteral("png"), 0);
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET Foto_ID=?, LagerPosX=3, LagerPosY=2, Handbuch='d/1n4148.pdf', "
                         "Info='Diode' WHERE ID=?",
                         {rowFoto, id.stock1N4148A1});
    w.DB().ExecuteDirect("UPDATE kiste SET Foto_ID=? WHERE ID=?", {boxFoto, id.boxA1});
    ShowStock(id.var1N4148SOD80, id.stock1N4148A1);
    TBildList* strip = s->BildKisteBauteil;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ((QList<qint64>{strip->FotoID, strip->FotoID2}), (QList<qint64>{rowFoto, boxFoto}));
    // The strip counts places from 0 and the table from 1, so 3/2 becomes 2/1. Side 1 goes with a
    // place; the row without one, further down, gives -1.
    EXPECT_EQ((QList<double>{double(strip->Part.Side), strip->Part.X, strip->Part.Y}), (QList<double>{1, 2, 1}));
    EXPECT_TRUE(s->spHandbuch18Exec->isEnabled());
    EXPECT_TRUE(s->spHandbuch18->isEnabled());
    EXPECT_TRUE(s->spBKInfoEtikett->isEnabled());
    EXPECT_TRUE(s->spBLLED->isEnabled());  // a box: there is a place to light

    // The row in A2: no picture, place, manual or info of its own (and no info hint set).
    s->dbedBKisteInfo->setPlaceholderText(QString());
    ASSERT_TRUE(s->qBKiste->Locate("ID", id.stock1N4148A2));
    // Both pictures are cleared, the one of the row and the one of the box. If they stayed, A2
    // would be shown with the pictures of A1.
    EXPECT_EQ((QList<qint64>{strip->FotoID, strip->FotoID2}), (QList<qint64>{0, 0}));
    EXPECT_EQ(strip->Part.Side, -1);
    EXPECT_FALSE(s->spHandbuch18Exec->isEnabled());
    EXPECT_FALSE(s->spBKInfoEtikett->isEnabled());
    // The info hint of the settings makes every row printable.
    s->dbedBKisteInfo->setPlaceholderText(QStringLiteral("$BEZEICHNUNG$"));
    // Changing the placeholder from code tells the page nothing, so the handler that sets the
    // buttons' state is called by hand.
    s->dsBKisteDataChange();
    EXPECT_TRUE(s->spBKInfoEtikett->isEnabled());

    // Read-only mode: the manual can be opened, not chosen.
    AppContext().ReadOnlyMode = true;
    ASSERT_TRUE(s->qBKiste->Locate("ID", id.stock1N4148A1));
    EXPECT_TRUE(s->spHandbuch18Exec->isEnabled());
    EXPECT_FALSE(s->spHandbuch18->isEnabled());
    AppContext().ReadOnlyMode = false;
}

TEST_F(LagerPageTest, BoxFormButtonOpensTheDialogOnTheRowsPlace)
{
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET LagerNr='F5' WHERE ID=?", {id.stock1N4148A1});
    ShowStock(id.var1N4148SOD80, id.stock1N4148A1);
    ASSERT_TRUE(s->spBKFach->isEnabled());
    TTestResponder r;
    // The dialog is looked at while it is open, and the findings are kept out here. They are
    // compared after the click has returned, when the dialog is closed.
    QString node;
    qint64 content = 0;
    r.ExpectModalRun("frmKisteTausch", [&](QWidget* d) {
        auto* f = static_cast<TfrmKisteTausch*>(d);
        node = f->tvKiste->currentItem() ? f->tvKiste->currentItem()->text(0) : QString();
        content = f->qInhalt.Active() ? f->qInhalt.FieldByName("ID")->AsLargeInt() : 0;
        QTest::mouseClick(f->btnClose, Qt::LeftButton);
    });
    QTest::mouseClick(s->spBKFach, Qt::LeftButton);
    EXPECT_EQ(node, QStringLiteral("F5"));
    EXPECT_EQ(content, id.stock1N4148A1);
}

namespace {

// A workshop whose ini names a serial port: the controller's end is a pty.
TEST(LagerPageLedTest, ButtonAppearsWithThePortOfTheSettingsAndSendsTheRowsPlace)
{
    TWorkshop w;
    TPtyPair pty;
    TPtyEnd device(pty.Device());
    QByteArray ini = ReadTestFile(w.IniFile());
    // The port has to be in the ini before w.Main() builds the window. That is why this test has
    // its own workshop instead of the fixture, whose SetUp would have built the window already.
    ini.replace("[Programm]\n", "[Programm]\nCOMPort=" + pty.Program().toUtf8() + "\n");
    WriteTestFile(w.IniFile(), ini);
    const TWorkshopIds& id = w.Ids();
    // The blanks around F5 are there to be removed: the line expected below has the number without
    // them.
    w.DB().ExecuteDirect("UPDATE bauteilkiste SET LagerNr=' F5 ', LagerPosX=2 WHERE ID=?", {id.stock1N4148A1});
    // A row without box, compartment or place, the one case in which the button must be disabled.
    const qint64 loose = WorkshopInsert(w.DB(), "bauteilkiste",
                                        {{"Bauteil_ID", id.part1N4148}, {"BauteilVariante_ID", id.var1N4148SOD80},
                                         {"Menge", 1}, {"MengeV", 0}, {"Status", 0}});
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    TPartStockPage* s = m->Lager;
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    p->pgBauteil->setCurrentWidget(p->tabBKiste);
    ASSERT_TRUE(s->qBKiste->Locate("ID", id.stock1N4148A1));
    EXPECT_TRUE(s->spBLLED->isVisible());
    ASSERT_TRUE(s->spBLLED->isEnabled());
    QTest::mouseClick(s->spBLLED, Qt::LeftButton);
    // The fields are the box ID, the compartment and the coordinates. X is 2 as set above, and the
    // coordinates without a value are sent as 0.
    EXPECT_EQ(device.Read(16, 1000), "K;" + QByteArray::number(id.boxA1) + ";F5;2;0;0\r");

    // No box and no store number: nothing to light.
    ASSERT_TRUE(s->qBKiste->Locate("ID", loose));
    EXPECT_FALSE(s->spBLLED->isEnabled());
    QTest::mouseClick(s->spBLLED, Qt::LeftButton);
    EXPECT_EQ(device.Read(1, 300), QByteArray());
    // A store number typed on the row lights it without a box.
    s->dbedBKBezeichnung->setFocus();
    s->qBKiste->Edit();
    // The button follows the edited field at once, before any save.
    s->qBKiste->FieldByName("Lagernr")->SetAsString("Z9");
    EXPECT_TRUE(s->spBLLED->isEnabled());
    s->qBKiste->Cancel();
    w.CloseMain();
    // The settings are reached through a free function and so outlive this workshop. They are put
    // back after the window is closed, as the test below expects no port.
    LedSettings() = TLedSettings();
}

TEST_F(LagerPageTest, LedButtonStaysHiddenWithoutAPort)
{
    ShowStock(id.var1N4148SOD80, id.stock1N4148A1);
    EXPECT_TRUE(s->spBLLED->isHidden());
    EXPECT_TRUE(s->spBLLED->isEnabled());  // the row has a place, yet without a port nothing is sent
}

}  // namespace
