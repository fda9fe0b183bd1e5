// The production booking and the stock booking of one position, started from
// the menus of the project and the device page of the real main window, every
// stock row chosen in the real chooser: the journal tells what left each
// variant, and the owner's quantities and history count only a run that
// booked every position's demand.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopMenge.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "parts/fAuswahl.h"
#include "platform/core/ProgramLocale.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Lager.h"
#include "projects/uProjMenge.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Drives the booking menus of the real main window and answers the dialogs they open, once for a
// project and once for a device. A test resets the stock, selects the owner, queues the expected
// dialogs in a responder and then triggers the action, which runs through them before it returns.
// The answers must therefore be queued first. What the choosers showed is gathered in TSeen, and
// the outcome is read back from the stock, journal, owner and history tables. TAnswer sets which
// stock row the scripted user confirms, or that the second chooser is cancelled.
enum class TAnswer { Preselected, LastRow, CancelSecond };

// Filled inside the dialog handlers and checked after the run. Captions and variants grow
// together, so the same index in both belongs to the same chooser.
struct TSeen {
    QStringList captions;
    QList<qint64> variants;
    QStringList failures;  // what a chooser showed that the plan had not left
};

// The members depend on their order: the workshop must exist before the stock data is added to it,
// and the production data builds on that stock data. The parameter decides between project and
// device.
class ProdBooking : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    TWorkshopMenge x = AddWorkshopMenge(w.DB(), *GetParam());
    TWorkshopFertigung f = AddWorkshopFertigung(w.DB(), *GetParam(), x);
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    // Type 1 is the device page. The flag picks the menu names, message texts and tabs that differ
    // between the two pages.
    bool device = GetParam()->Typ == 1;

    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        ASSERT_TRUE(page->List->q->Active());
    }
    // The list of owners that prefer their box lives outside the fixture, so an entry left behind
    // would change the stock choice in the next test.
    void TearDown() override { ProjKisteList().clear(); }

    // Both pages live in the same main window under different action names. The result is null if
    // no action has that name.
    QAction* Menu(const char* project, const char* deviceName)
    {
        return m->findChild<QAction*>(QLatin1String(device ? deviceName : project));
    }
    // Reopens the list first, because the tests change the tables by direct SQL and the page would
    // otherwise still hold old values. A failed assertion here ends only this helper, not the
    // calling test.
    void Select(qint64 owner)
    {
        page->List->DoOpen(0);
        SelectTwinNode(page, owner);
        ASSERT_TRUE(page->List->q->Locate(QStringLiteral("ID"), owner));
    }
    // Stock that leaves is journalled as a negative amount, so 9 pieces taken read as -9. Without
    // entries the sum is 0.
    double Journal(qint64 variant)
    {
        return w.Value("SELECT COALESCE(SUM(PMMenge), 0) FROM bauteilbewegung WHERE BauteilVariante_ID = ?", {variant}).toDouble();
    }
    // Adds up all compartments of the variant. Together with Journal it shows that the stock
    // changed by just the amount recorded.
    double Stock(qint64 variant)
    {
        return w.Value("SELECT SUM(Menge) FROM bauteilkiste WHERE BauteilVariante_ID = ?", {variant}).toDouble();
    }
    // Returns a pointer into f.lines, or null for a variant that is not among the production
    // positions; callers have to check it.
    const TWorkshopFertigung::Line* LineOf(qint64 variant) const
    {
        for (const auto& l : f.lines)
            if (l.variant == variant) return &l;
        return nullptr;
    }

    // Scripts `count` choosers of the real dialog: each is checked against
    // the rows the plan leaves (stock less what the earlier choices took) and
    // answered as the user would.
    void Choosers(TTestResponder& r, int count, TAnswer answer, TSeen& seen, std::shared_ptr<QHash<qint64, double>> taken)
    {
        // One handler is queued per expected chooser, and n tells it which one it answers. The
        // handlers share taken, so each knows what the earlier ones used up. They hold seen by
        // reference, so it must outlive the responder.
        for (int n = 1; n <= count; ++n)
            r.ExpectModalRun(QStringLiteral("frmAuswahl"), [this, n, answer, &seen, taken](QWidget* wd) {
                auto* dlg = static_cast<TfrmAuswahl*>(wd);
                seen.captions << dlg->windowTitle();
                seen.variants << dlg->BauteilVarianteID;
                TDataSet* q = dlg->ModeQuery();
                // An empty chooser is noted and cancelled; without a click the modal dialog would
                // stay open and block the test.
                if (!q || !q->Active() || q->IsEmpty()) {
                    seen.failures << QStringLiteral("chooser %1 empty").arg(n);
                    dlg->btnCancel->click();
                    return;
                }
                // Remembers the preselected row now, because the loop below moves the cursor to
                // the end.
                const qint64 chosenBefore = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
                QHash<qint64, double> shown;
                // Reads the quantities as the grid displays them and parses them with the
                // program's locale, so the check covers what the user sees and not the stored
                // number.
                for (q->First(); !q->Eof(); q->Next())
                    shown.insert(q->FieldByName(QStringLiteral("ID"))->AsLargeInt(),
                                 ProgramLocale().toDouble(q->FieldByName(QStringLiteral("Menge"))->DisplayText()));
                const TWorkshopFertigung::Line* l = LineOf(dlg->BauteilVarianteID);
                if (l) {
                    for (int i = 0; i < l->rows.size(); ++i) {
                        // What the plan should have left: a row of 6 from which an earlier chooser
                        // took 4 must show 2. A row used up must not be offered. The default of -1
                        // marks a row that is absent, which would differ from any positive
                        // remainder.
                        const double left = l->stock[i] - taken->value(l->rows[i]);
                        if (left > 0 && shown.value(l->rows[i], -1) != left)
                            seen.failures << QStringLiteral("chooser %1: row %2 shown %3, left %4").arg(n).arg(i).arg(shown.value(l->rows[i], -1)).arg(left);
                        if (left <= 0 && shown.contains(l->rows[i]))
                            seen.failures << QStringLiteral("chooser %1: emptied row %2 offered").arg(n).arg(i);
                    }
                }
                // Cancelling at the second chooser means that one choice has already been
                // confirmed, so the test can show that this first choice is not booked either.
                if (answer == TAnswer::CancelSecond && n == 2) {
                    dlg->btnCancel->click();
                    return;
                }
                if (answer == TAnswer::LastRow) q->Last();
                else q->Locate(QStringLiteral("ID"), chosenBefore);
                // The share taken from the row is the smaller of what it shows and what is still
                // needed: with 9 needed and 6 in the row it is 6, with 5 needed it is 5. It is
                // noted before the click, while the dialog's values still stand.
                const qint64 row = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
                (*taken)[row] += std::min(shown.value(row), dlg->BuchMenge);
                dlg->btnOK->click();
                // If OK did not close the dialog, it is cancelled here so that the modal run ends
                // and the test can report the result.
                if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
            });
    }
};

// A run of N units books each position's N × quantity from its compartments,
// whatever row the user confirms; a cancel books nothing and says which
// position lacks how much. (Choosers: D, C, B, A need them, E has one row;
// once one row holds the rest it is booked without another chooser.)
TEST_P(ProdBooking, EveryPositionIsBookedInFullOrNothingIs)
{
    // The missing amount is the full demand of Pos C, 3 per unit: 9 for three units and 3 for one.
    // The number of choosers depends on the rows picked, since a fuller row covers more of the
    // demand at once.
    struct Case {
        const char* name;
        int units;  // 3 = the whole open quantity
        TAnswer answer;
        int choosers;
        const char* refusedFor;  // the position the refusal names; nullptr: booked
        const char* missing;  // as the message reads it, German on every machine
    } cases[] = {
        {"3 units, the preselected rows", 3, TAnswer::Preselected, 6, nullptr, ""},
        {"3 units, always the last row", 3, TAnswer::LastRow, 6, nullptr, ""},
        {"3 units, cancelled at the second chooser", 3, TAnswer::CancelSecond, 2, "Pos C", "9"},
        {"1 unit, the preselected rows", 1, TAnswer::Preselected, 5, nullptr, ""},
        {"1 unit, always the last row", 1, TAnswer::LastRow, 4, nullptr, ""},
        {"1 unit, cancelled at the second chooser", 1, TAnswer::CancelSecond, 2, "Pos C", "3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // All cases run in the same workshop, so stock, journal and owner must be put back before
        // the next one starts.
        f.Reset(w.DB());
        Select(f.owner);
        QMenu* pop = m->findChild<QMenu*>(QLatin1String(device ? "popPGMenge" : "popPMenge"));
        ASSERT_NE(pop, nullptr);
        // Qt sends this signal just before a menu opens. The menu is never shown here, so the test
        // sends it by hand to let the page update its actions before their state is read.
        emit pop->aboutToShow();
        // Three units are the whole open quantity and have their own action. The other action
        // first asks for a number, which is why an input is queued for it below.
        QAction* run = k.units == 3 ? Menu("mnProjMengeBuche", "mnPGMengeBuche") : Menu("mnProjMengeBucheX", "mnPGMengeBucheX");
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(run->isEnabled());
        TSeen seen;
        auto taken = std::make_shared<QHash<qint64, double>>();
        {
            TTestResponder r;
            if (k.units != 3) r.ExpectInput(LangConstText(115), QString::number(k.units));
            r.ExpectMessage(LangConstText(device ? 142 : 56), mrYes);
            Choosers(r, k.choosers, k.answer, seen, taken);
            TDialogAnswer ok;
            ok.Result = mrOK;
            // The refusal comes only after the cancelled chooser, so it is queued last. It has to
            // name the position and the amount, such as "fehlen 9 von".
            if (k.refusedFor)
                r.Expect(TDialogKind::Message, QStringLiteral("Für „%1 Fertigteil").arg(QLatin1String(k.refusedFor)), ok,
                         [&](const TDialogRequest& q) {
                             EXPECT_TRUE(q.Text.contains(QStringLiteral("fehlen %1 von").arg(QLatin1String(k.missing))))
                                 << q.Text.toStdString();
                         });
            run->trigger();
        }
        EXPECT_TRUE(seen.failures.isEmpty()) << seen.failures.join('\n').toStdString();
        // Every chooser names the position and the part of the variant it is for.
        for (int i = 0; i < seen.captions.size(); ++i) {
            // The variant recorded with the caption leads to the position that the caption should
            // name.
            const TWorkshopFertigung::Line* l = LineOf(seen.variants[i]);
            ASSERT_NE(l, nullptr);
            EXPECT_TRUE(seen.captions[i].startsWith(QLatin1String(l->pos) + QStringLiteral(" Fertigteil"))) << seen.captions[i].toStdString();
        }
        const bool booked = !k.refusedFor;
        for (const auto& l : f.lines) {
            double held = 0;
            for (double s : l.stock) held += s;
            // A refused run has a demand of 0, so the same checks prove that nothing moved. For a
            // full run of Pos C the demand is 3 × 3 = 9: the journal reads -9 and the stock falls
            // from 12 to 3.
            const double demand = booked ? l.perUnit * k.units : 0;
            EXPECT_DOUBLE_EQ(Journal(l.variant), -demand) << l.pos;
            EXPECT_DOUBLE_EQ(Stock(l.variant), held - demand) << l.pos;
        }
        // One unit booked out of three leaves 2 open and 1 finished; a refusal leaves 3 and 0.
        EXPECT_EQ(w.Rows("SELECT MengeOffen, MengeFertig FROM projekt WHERE ID = ?", {f.owner}),
                  (QList<QVariantList>{{booked ? 3 - k.units : 3, booked ? k.units : 0}}));
        const QList<QVariantList> history = w.Rows("SELECT Beschreibung FROM historie WHERE Projekt_ID = ?", {f.owner});
        // The comparison takes in the whole list, so a second history row or one written for a
        // refused run would fail too.
        EXPECT_EQ(history, booked ? QList<QVariantList>{{QStringLiteral("Menge: %1").arg(k.units)}} : QList<QVariantList>{});
        // The page shows what was booked.
        EXPECT_EQ(page->List->q->FieldByName(QStringLiteral("MengeFertig"))->AsInteger(), booked ? k.units : 0);
    }
}

// Short stock (C: 0, 6 and 1 for 9; cable D: 0 and 1 for 1,5). "Ja" lets only
// what no row holds go below 0, from the row chosen for it, which starts on a
// row that held stock; "Übergehen" empties the rows and says, in the message
// and the history, which position lacked how much.
TEST_P(ProdBooking, ShortStockTakesWhatTheRowsHoldFirst)
{
    // Relies on the order of the production lines: index 2 is Pos C and index 3 is Pos D.
    const TWorkshopFertigung::Line& c = f.lines[2];
    const TWorkshopFertigung::Line& d = f.lines[3];
    // Pos C has 0 + 6 + 1 = 7 for 9, so 2 are missing; Pos D has 1 for 1.5, so 0.5 is missing.
    // With "Ja" the journal shows the full 9 and 1.5 and one row ends at -2 and -0.5. With
    // "Übergehen" it shows only the 7 and 1 that were there, and no row falls below 0.
    struct Case {
        const char* name;
        TModalResult answer;  // to the shortage question
        bool firstRow;        // the chooser's answer: its first row, else the row it starts on
        int choosers;
        QList<double> rowsC, rowsD;
        double journalC, journalD;
        bool shortTold;
    } cases[] = {
        {"Ja, the row it starts on", mrYes, false, 5, {0, -2, 0}, {0, -0.5}, -9, -1.5, false},
        {"Ja, an empty row for the rest", mrYes, true, 5, {-2, 0, 0}, {-0.5, 0}, -9, -1.5, false},
        {"Übergehen", mrIgnore, false, 3, {0, 0, 0}, {0, 0}, -7, -1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        f.Reset(w.DB());
        // Overwrites the stock that Reset has just restored, so it has to follow Reset. It comes
        // before Select so that the page opens on the short stock.
        for (int i = 0; i < 3; ++i) w.Value("UPDATE bauteilkiste SET Menge = ? WHERE ID = ?", {QList<double>{0, 6, 1}[i], c.rows[i]});
        for (int i = 0; i < 2; ++i) w.Value("UPDATE bauteilkiste SET Menge = ? WHERE ID = ?", {QList<double>{0, 1}[i], d.rows[i]});
        Select(f.owner);
        QMenu* pop = m->findChild<QMenu*>(QLatin1String(device ? "popPGMenge" : "popPMenge"));
        emit pop->aboutToShow();
        QStringList startedOnEmpty;
        QString told;
        {
            TTestResponder r;
            r.ExpectMessage(LangConstText(172), k.answer);
            for (int n = 0; n < k.choosers; ++n)
                r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* wd) {
                    auto* dlg = static_cast<TfrmAuswahl*>(wd);
                    TDataSet* q = dlg->ModeQuery();
                    ASSERT_TRUE(q && q->Active() && !q->IsEmpty());
                    const qint64 start = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
                    // Asks the table what the starting row holds. The choices made so far are not
                    // written yet, so a row the plan has already used up still counts as one that
                    // held stock. That is the row the missing rest should start on.
                    const double held = w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {start}).toDouble();
                    if (held <= 0) startedOnEmpty << dlg->windowTitle();
                    // The first row of Pos C is empty from the start, so this choice sends the
                    // rest to a row that never held stock: it ends at -2 while the row of 6 ends
                    // at 0.
                    if (k.firstRow) q->First();
                    dlg->btnOK->click();
                    if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
                });
            if (k.shortTold)
                r.Expect(TDialogKind::Message, QStringLiteral("Menge 3 gebucht"), TDialogAnswer{mrOK, {}},
                         [&](const TDialogRequest& q) { told = q.Text; });
            emit pop->aboutToShow();
            Menu("mnProjMengeBuche", "mnPGMengeBuche")->trigger();
        }
        EXPECT_TRUE(startedOnEmpty.isEmpty()) << startedOnEmpty.join('\n').toStdString();
        // Reads the rows in the order of l.rows, so the result can be compared directly with the
        // expected lists.
        auto rows = [&](const TWorkshopFertigung::Line& l) {
            QList<double> v;
            for (qint64 id : l.rows) v << w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {id}).toDouble();
            return v;
        };
        EXPECT_EQ(rows(c), k.rowsC);
        EXPECT_EQ(rows(d), k.rowsD);
        EXPECT_DOUBLE_EQ(Journal(c.variant), k.journalC);
        EXPECT_DOUBLE_EQ(Journal(d.variant), k.journalD);
        EXPECT_DOUBLE_EQ(Journal(f.lines[0].variant), -6);  // covered positions book in full
        // A short booking still counts all three units as finished, whichever answer was given.
        EXPECT_EQ(w.Rows("SELECT MengeOffen, MengeFertig FROM projekt WHERE ID = ?", {f.owner}), (QList<QVariantList>{{0, 3}}));
        const QString history = w.Value("SELECT Beschreibung FROM historie WHERE Projekt_ID = ?", {f.owner}).toString();
        const QString lacks = QStringLiteral("„Pos C Fertigteil");
        // Passing over the shortage must leave the same details in the message and in the history:
        // 0,5 of 1,5 for Pos D and 2 of 9 for Pos C. With "Ja" the whole demand was booked, so the
        // history holds only the quantity.
        if (k.shortTold) {
            for (const QString& text : {told, history}) {
                EXPECT_TRUE(text.contains(QStringLiteral("„Pos D Fertigteil"))) << text.toStdString();
                EXPECT_TRUE(text.contains(QStringLiteral("fehlen 0,5 von 1,5"))) << text.toStdString();
                EXPECT_TRUE(text.contains(lacks)) << text.toStdString();
                EXPECT_TRUE(text.contains(QStringLiteral("fehlen 2 von 9"))) << text.toStdString();
            }
            EXPECT_TRUE(history.startsWith(QStringLiteral("Menge: 3\n"))) << history.toStdString();
        } else {
            EXPECT_EQ(history, QStringLiteral("Menge: 3"));
        }
    }
}

// Two totals of one variant (the second allows related variants) share the
// owner's preferred box: the first takes from it without asking, the chooser
// of the second shows the box row with what the first left.
TEST_P(ProdBooking, TheChooserShowsWhatEarlierTotalsLeft)
{
    w.Value("UPDATE projekt SET Kiste_ID = ? WHERE ID = ?", {x.boxProjekt, x.prod});
    // The box holds 10. The new position needs 2 × 3 = 6 of it, which leaves 4, too few for the 9
    // of the other total. That is what makes the chooser appear.
    const qint64 inBox = WorkshopInsert(w.DB(), "bauteilkiste", {{"Bauteil_ID", x.part}, {"BauteilVariante_ID", x.varX}, {"Kiste_ID", x.boxProjekt},
                                                   {"Menge", 10}, {"MengeV", 0}, {"Status", 0}, {"MengeMin", 1}});
    WorkshopInsert(w.DB(), "projektpos", {{"Projekt_ID", x.prod}, {"Bezeichnung", "Pos R"}, {"Bauteil_ID", x.part}, {"BauteilVariante_ID", x.varX},
                            {"Menge", 2}, {"Verwandt", 1}, {"Status", 1}});
    Select(x.prod);
    // The preference is switched on through the menu, as a user would do it, and must then show in
    // the shared list that TearDown empties.
    QAction* prefer = Menu("mnPProjKiste", "mnPGProjKiste");
    QMenu* pop = m->findChild<QMenu*>(QLatin1String(device ? "popPGMenge" : "popPMenge"));
    emit pop->aboutToShow();
    ASSERT_TRUE(prefer->isEnabled());
    prefer->trigger();
    ASSERT_TRUE(ProjKisteList().contains(x.prod));
    QHash<qint64, QString> shown;
    {
        TTestResponder r;
        r.ExpectMessage(LangConstText(device ? 142 : 56), mrYes);
        r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* wd) {
            auto* dlg = static_cast<TfrmAuswahl*>(wd);
            TDataSet* q = dlg->ModeQuery();
            ASSERT_TRUE(q && q->Active());
            for (q->First(); !q->Eof(); q->Next())
                shown.insert(q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), q->FieldByName(QStringLiteral("Menge"))->DisplayText());
            // Picks the row of 50 and not the box: 50 - 9 leaves 41, and the box keeps its 4.
            ASSERT_TRUE(q->Locate(QStringLiteral("ID"), x.stockX));
            dlg->btnOK->click();
        });
        r.ExpectMessage(QStringLiteral("wurde nicht eingelagert"), mrOK);  // the product has no stock row
        emit pop->aboutToShow();
        Menu("mnProjMengeBuche", "mnPGMengeBuche")->trigger();
    }
    // 2 × 3 from the box without asking; the 3 × 3 of the other total from the row chosen.
    EXPECT_EQ(shown, (QHash<qint64, QString>{{inBox, QStringLiteral("4")}, {x.stockX, QStringLiteral("50")}}));
    EXPECT_DOUBLE_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {inBox}).toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockX}).toDouble(), 41.0);
    // Both totals belong to the same variant, so the journal holds their sum: 6 from the box and 9
    // from the other row.
    EXPECT_DOUBLE_EQ(Journal(x.varX), -15.0);
}

// "Produktion" (3 units of X 3, X holding 50) gets two positions of a variant
// without any stock row. "Ja" and "Übergehen" both book X and pass that
// variant over, naming both its positions in the message and the history. The
// product variant is booked into its stock row; without one it gets nothing,
// no row without a box, and the message and the history say so.
TEST_P(ProdBooking, AVariantWithoutStockIsPassedOverAndTheProductNeedsARow)
{
    // The new variant gets no stock row. Its two positions need 1 per unit each, so three units
    // make a total of 6, and the message reports 6 of 6 missing under both names.
    const qint64 none = WorkshopInsert(w.DB(), "bauteilvariante", {{"Bauteil_ID", x.part}, {"Bezeichnung", "MT-N"}});
    for (const char* name : {"Pos N1", "Pos N2"})
        WorkshopInsert(w.DB(), "projektpos", {{"Projekt_ID", x.prod}, {"Bezeichnung", name}, {"Bauteil_ID", x.part},
                                              {"BauteilVariante_ID", none}, {"Menge", 1}, {"Verwandt", 0}, {"Status", 1}});
    struct Case {
        const char* name;
        TModalResult answer;
        bool productRow;  // the product variant has a stock row in "Lager L1"
    } cases[] = {
        {"Ja, product with a row", mrYes, true},
        {"Ja, product without a row", mrYes, false},
        {"Übergehen, product without a row", mrIgnore, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Puts the data of this owner back by hand: no product row, empty history and journal, 50
        // of X and three open units. The product row of the case is added only after the old one
        // has been deleted.
        w.Value("DELETE FROM bauteilkiste WHERE BauteilVariante_ID = ?", {x.varP});
        w.Value("DELETE FROM historie WHERE Projekt_ID = ?", {x.prod});
        w.Value("DELETE FROM bauteilbewegung WHERE Projekt_ID = ?", {x.prod});
        w.Value("UPDATE bauteilkiste SET Menge = 50 WHERE ID = ?", {x.stockX});
        w.Value("UPDATE projekt SET MengeOffen = 3, MengeFertig = 0 WHERE ID = ?", {x.prod});
        const qint64 productRow = k.productRow ? WorkshopInsert(w.DB(), "bauteilkiste", {{"Bauteil_ID", x.partPlatine}, {"BauteilVariante_ID", x.varP},
                                                                                        {"Kiste_ID", x.boxL1}, {"Menge", 2}, {"MengeV", 0}, {"Status", 0}})
                                               : 0;
        Select(x.prod);
        QMenu* pop = m->findChild<QMenu*>(QLatin1String(device ? "popPGMenge" : "popPMenge"));
        ASSERT_NE(pop, nullptr);
        QString told;
        {
            TTestResponder r;
            r.ExpectMessage(LangConstText(172), k.answer);
            // The closing message is expected in all three cases, because "Ja" cannot book a
            // variant either when there is no row to take it from.
            r.Expect(TDialogKind::Message, QStringLiteral("Menge 3 gebucht"), TDialogAnswer{mrOK, {}},
                     [&](const TDialogRequest& q) { told = q.Text; });
            emit pop->aboutToShow();
            QAction* run = Menu("mnProjMengeBuche", "mnPGMengeBuche");
            ASSERT_TRUE(run->isEnabled());
            run->trigger();
        }
        EXPECT_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID = ?", {x.stockX}).toDouble(), 41.0);
        EXPECT_DOUBLE_EQ(Journal(x.varX), -9.0);
        EXPECT_DOUBLE_EQ(Journal(none), 0.0);
        // Passing the variant over must not create a stock row for it.
        EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilkiste WHERE BauteilVariante_ID = ?", {none}).toInt(), 0);
        EXPECT_EQ(w.Rows("SELECT MengeOffen, MengeFertig FROM projekt WHERE ID = ?", {x.prod}), (QList<QVariantList>{{0, 3}}));
        const QString history = w.Value("SELECT Beschreibung FROM historie WHERE Projekt_ID = ?", {x.prod}).toString();
        EXPECT_TRUE(history.startsWith(QStringLiteral("Menge: 3\n"))) << history.toStdString();
        for (const QString& text : {told, history}) {
            EXPECT_TRUE(text.contains(QStringLiteral("„Pos N1 Mengeteil"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("„Pos N2 Mengeteil"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("fehlen 6 von 6"))) << text.toStdString();
            // The note about the product must appear without a product row and must be absent with
            // one, so both directions are checked.
            EXPECT_EQ(text.contains(QStringLiteral("nicht eingelagert")), !k.productRow) << text.toStdString();
        }
        if (k.productRow) {
            // The three finished units go into the existing row: 2 + 3 = 5 under the same ID, with
            // no second row beside it.
            EXPECT_EQ(w.Rows("SELECT ID, Menge FROM bauteilkiste WHERE BauteilVariante_ID = ?", {x.varP}),
                      (QList<QVariantList>{{productRow, 5.0}}));
        } else {
            EXPECT_TRUE(told.contains(QStringLiteral("keinen Lagerplatz"))) << told.toStdString();
            EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilkiste WHERE BauteilVariante_ID = ?", {x.varP}).toInt(), 0);
            EXPECT_DOUBLE_EQ(Journal(x.varP), 0.0);
        }
    }
}

// "Lagerbuchung" of one position (3 of C for 3 open units, in rows of 2, 6
// and 4, the stock list hidden): all 9 or nothing.
TEST_P(ProdBooking, APositionIsBookedInFullOrNothingIs)
{
    const TWorkshopFertigung::Line& c = f.lines[2];
    // The need is 9 from rows of 2, 6 and 4. No single row covers it, so at least two choosers are
    // needed, and the order in which rows are picked decides whether a third follows.
    struct Case {
        const char* name;
        TAnswer answer;
        int choosers;
        bool booked;
    } cases[] = {
        {"the preselected rows", TAnswer::Preselected, 3, true},
        {"always the last row", TAnswer::LastRow, 2, true},
        {"cancelled at the second chooser", TAnswer::CancelSecond, 2, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        f.Reset(w.DB());
        Select(f.owner);
        // Brings the positions tab to the front and lets pending events run, since the positions
        // must be open before one of them can be located.
        page->pgSub->setCurrentWidget(device ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        QApplication::processEvents();
        ASSERT_TRUE(page->Pos->q->Active());
        ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), c.posId));
        page->Lager->mnKisteBauteil->setChecked(false);
        QMenu* pop = m->findChild<QMenu*>(QLatin1String(device ? "popPGPosStatus" : "popPosStatus"));
        ASSERT_NE(pop, nullptr);
        emit pop->aboutToShow();
        QAction* book = Menu("mnPPBuchen", "mnPGPBuchen");
        ASSERT_TRUE(book->isEnabled());
        TSeen seen;
        auto taken = std::make_shared<QHash<qint64, double>>();
        {
            TTestResponder r;
            Choosers(r, k.choosers, k.answer, seen, taken);
            // Only the cancelled case ends with a message; an unplanned refusal in the other cases
            // would have no expectation to meet it.
            if (!k.booked) r.ExpectMessage(QStringLiteral("Für „Pos C Fertigteil"), mrOK);
            book->trigger();
        }
        EXPECT_TRUE(seen.failures.isEmpty()) << seen.failures.join('\n').toStdString();
        for (const QString& caption : seen.captions) EXPECT_TRUE(caption.startsWith(QStringLiteral("Pos C Fertigteil"))) << caption.toStdString();
        EXPECT_DOUBLE_EQ(Journal(c.variant), k.booked ? -9.0 : 0.0);
        // The rows hold 2 + 6 + 4 = 12, so a full booking leaves 3 and a cancelled one leaves all
        // 12.
        EXPECT_DOUBLE_EQ(Stock(c.variant), k.booked ? 3.0 : 12.0);
        // The status moves from 1 to 3 only with a full booking, so it can serve as the sign that
        // the position is done.
        EXPECT_EQ(w.Value("SELECT Status FROM projektpos WHERE ID = ?", {c.posId}).toInt(), k.booked ? 3 : 1);
    }
}

// The status choice beside the positions opens the booking menu; it is off while
// the positions are closed, and a device also keeps it off in read-only mode.
TEST_P(ProdBooking, TheStatusChoiceButtonOpensTheBooking)
{
    const TWorkshopFertigung::Line& c = f.lines[2];
    f.Reset(w.DB());
    Select(f.owner);
    QWidget* posSheet = device ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab;
    auto* spStatus = posSheet->findChild<QToolButton*>(QLatin1String(device ? "spPGPStatus" : "spPPStatus"));
    ASSERT_NE(spStatus, nullptr);
    EXPECT_EQ(spStatus->toolTip(), QStringLiteral("Auswahl Status"));
    page->pgSub->setCurrentWidget(posSheet);
    QApplication::processEvents();
    ASSERT_TRUE(page->Pos->q->Active());
    ASSERT_TRUE(page->Pos->q->Locate(QStringLiteral("ID"), c.posId));
    page->Lager->mnKisteBauteil->setChecked(false);
    ASSERT_TRUE(spStatus->isEnabled());
    TSeen seen;
    auto taken = std::make_shared<QHash<qint64, double>>();
    bool clicked = false;
    {
        TTestResponder r;
        Choosers(r, 3, TAnswer::Preselected, seen, taken);
        // Queued before the click because the open menu may hold up the code that follows. The
        // timer fires while the menu is up, finds it as the active popup and picks the entry from
        // there.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions())
                if (a->objectName() == QLatin1String(device ? "mnPGPBuchen" : "mnPPBuchen") && a->isEnabled()) {
                    clicked = true;
                    // Clicks the middle of the entry instead of triggering the action, so the test
                    // also proves that the entry can be reached with the mouse.
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                }
            // Closes the menu if no enabled booking entry was found; otherwise it would stay open
            // and the test could not go on to report it.
            if (!clicked) menu->close();
        });
        QTest::mouseClick(spStatus, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Stops here if the entry was never clicked, since the journal and status checks below would
    // then only fail for that same reason.
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(seen.failures.isEmpty()) << seen.failures.join('\n').toStdString();
    EXPECT_DOUBLE_EQ(Journal(c.variant), -9.0);
    EXPECT_EQ(w.Value("SELECT Status FROM projektpos WHERE ID = ?", {c.posId}).toInt(), 3);
    // The double click switches read-only mode on, and the second one below switches it off again.
    // It has to be off before the positions are closed, so that the last check shows the effect of
    // the closing alone.
    m->stBarDblClick(0);
    ASSERT_TRUE(AppContext().ReadOnlyMode);
    // In read-only mode the button goes off on the device page but stays on for a project.
    EXPECT_EQ(spStatus->isEnabled(), !device);
    m->stBarDblClick(0);
    page->Pos->q->Close();
    EXPECT_FALSE(spStatus->isEnabled());
}

// The parameters are addresses, so both twins must outlive the test run. The tests of the fixture
// run once for each entry, and the name suffix is taken from the type.
const TProjTwin* BookingTwins[] = {&ProjectTwin(), &DeviceTwin()};
INSTANTIATE_TEST_SUITE_P(Twins, ProdBooking, ::testing::ValuesIn(BookingTwins),
                         [](const ::testing::TestParamInfo<const TProjTwin*>& i) { return i.param->Typ == 1 ? "Devices" : "Projects"; });

}  // namespace
