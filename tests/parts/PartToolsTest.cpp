// The parts tab's tools in the real main window offscreen on the workshop:
// the series generator, the copy buttons' menus and the related-parts dialog.
#include "support/QtPrinters.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "parts/PartsTools.h"
#include "parts/fAuswahl.h"
#include "parts/fBVerwandt.h"
#include "parts/fBauteilErzeuge.h"
#include "parts/fTypAuswahl.h"
#include "parts/uBauteilSerie.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// Checks the parts tools at two levels: the name-building functions called directly with tables of
// expected values, then the tools driven through the real main window, with results read back by
// SQL and from the page's datasets. The fixture gives each test a fresh workshop and the parts
// page of its main window. Dialogs and questions run modally, so their handlers are queued on a
// responder before the click or trigger that opens them. A handler works inside the open dialog
// and has to end it, or the call that opened it would not return.
TEST(PartSeries, NamesOfTheSeries)
{
    struct Case {
        const char* serie;
        int factor;
        const char *unitPrefix, *unit, *prefix;
        int count;
        const char *first, *last;
    };
    // The first and last names pin the number format. The factor moves the decimal point and the
    // digits stay: E24 at factor 1 starts with 1.0, E12 at factor 10 with 10, E48 at factor 10
    // with 10.0 and E192 at factor 100 with 100. The two counting series leave the unit prefix
    // out: prefix K with unit V gives U0V, not U0KV, and p with pF gives C00pF.
    const Case cases[] = {
        {"E3", 1, "K", "Ohm", "R", 3, "R 1.0 KOhm", "R 4.7 KOhm"},
        {"E6", 1, "", "Ohm", "R", 6, "R 1.0 Ohm", "R 6.8 Ohm"},
        {"E12", 10, "K", "Ohm", "R", 12, "R 10 KOhm", "R 82 KOhm"},
        {"E24", 1, "K", "Ohm", "R", 24, "R 1.0 KOhm", "R 9.1 KOhm"},
        {"E48", 10, "n", "F", "C", 48, "C 10.0 nF", "C 95.3 nF"},
        {"E96", 1, "K", "Ohm", "R", 96, "R 1.00 KOhm", "R 9.76 KOhm"},
        {"E192", 100, "", "Ohm", "R", 192, "R 100 Ohm", "R 988 Ohm"},
        {"0..9", 1, "K", "V", "U", 10, "U0V", "U9V"},
        {"0..99", 1, "p", "pF", "C", 100, "C00pF", "C99pF"},
    };
    for (const Case& c : cases) {
        const QStringList n = BauteilSerieNamen(c.serie, c.factor, QString::fromUtf8(c.unitPrefix),
                                                QString::fromUtf8(c.unit), c.prefix);
        // Stops the test on a wrong count, because first() and last() below need a list that is
        // not empty.
        ASSERT_EQ(n.size(), c.count) << c.serie;
        EXPECT_EQ(n.first(), QString::fromUtf8(c.first)) << c.serie;
        EXPECT_EQ(n.last(), QString::fromUtf8(c.last)) << c.serie;
        EXPECT_EQ(QSet<QString>(n.begin(), n.end()).size(), c.count) << c.serie;  // no value twice
    }
    // The values rise through every table.
    for (const QString& s : BauteilSerienNamen()) {
        // The strict comparison also catches a value listed twice in a row. It starts at the
        // second value, since each one is compared with its predecessor.
        const QList<double> v = BauteilSerieWerte(s);
        for (int i = 1; i < v.size(); ++i) EXPECT_LT(v[i - 1], v[i]) << s.toStdString() << " " << i;
    }
    // Index 8 of E12 is the ninth value: 1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7. The last
    // argument sets the decimal sign; the calls above leave it out and get a point.
    EXPECT_EQ(BauteilSerieNamen("E12", 1, "K", "Ohm", "R", QLatin1Char(','))[8], QStringLiteral("R 4,7 KOhm"));
}

// Holds the workshop and shortcuts into its main window. The pointers are borrowed from the window
// and are not deleted here.
class PartToolsTest : public ::testing::Test {
protected:
    TWorkshop w;
    TfrmMain* m = nullptr;
    TPartsPage* p = nullptr;
    // Bound to the workshop's ids, so it has to stay declared after w, which must be constructed
    // first.
    const TWorkshopIds& id = w.Ids();
    // The tests use the tools and the open part list without further checks, so both are asserted
    // here; a fatal failure in SetUp keeps the test body from running.
    void SetUp() override
    {
        m = w.Main();
        p = m->Parts;
        ASSERT_NE(p->Tools, nullptr);
        ASSERT_TRUE(p->qBauteil->Active());
    }
    int Count(const char* sql) { return w.Value(QString::fromUtf8(sql)).toInt(); }
};

TEST_F(PartToolsTest, SeriesGeneratorCreatesPartsVariantsAndStockRowsOnce)
{
    TTestResponder responder;
    // Queues the answers for one pass through the generator and opens nothing itself; the caller
    // triggers the menu action afterwards. By then this lambda has returned, so the handler takes
    // pickType by value: a reference to the parameter would dangle.
    auto run = [&](bool pickType) {
        responder.ExpectModalRun("frmBauteilErzeuge", [&, pickType](QWidget* wdg) {
            auto* dlg = static_cast<TfrmBauteilErzeuge*>(wdg);
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Bauteile automatisch generieren"));
            dlg->cboReihe->setCurrentText(QStringLiteral("E12"));
            EXPECT_EQ(dlg->lstVorschau->count(), 12);
            EXPECT_EQ(dlg->lstVorschau->item(0)->text(), QStringLiteral("R 1.0 KOhm"));
            EXPECT_FALSE(dlg->btnAnlegen->isEnabled());  // no type yet
            // Opens the type picker on top of the generator. The click returns after the picker
            // has closed, so the path can be read on the next line.
            if (pickType) dlg->spBauteilTyp->click();
            EXPECT_EQ(dlg->edTyp->text(), QStringLiteral("Passiv/Widerstände/SMD-Widerstände"));
            // Two packages mean two variants for each part. Once a package is in the list, its add
            // button goes off, which keeps it from being added twice.
            for (const char* c : {"0805", "SOT-23"}) {
                dlg->cboCase->setCurrentText(QString::fromUtf8(c));
                ASSERT_TRUE(dlg->spCaseAdd->isEnabled()) << c;
                dlg->spCaseAdd->click();
                EXPECT_FALSE(dlg->spCaseAdd->isEnabled()) << c;
            }
            dlg->cboKiste->setCurrentText(QStringLiteral("Kiste A1"));
            dlg->btnAnlegen->click();
            // Ends the generator's modal run, so that the trigger() which opened it can return.
            dlg->SetModalResult(mrCancel);
        });
        if (pickType)
            responder.ExpectModalRun("frmTypAuswahl", [](QWidget* wdg) {
                auto* picker = static_cast<TfrmTypAuswahl*>(wdg);
                // Walks the whole tree, because the wanted type sits two levels down, below Passiv
                // and Widerstände.
                for (QTreeWidgetItemIterator it(picker->tvTyp); *it; ++it)
                    if ((*it)->text(0) == QStringLiteral("SMD-Widerstände")) picker->tvTyp->setCurrentItem(*it);
                picker->btnOK->click();
            });
        responder.ExpectMessage("wirklich angelegt", mrYes);
    };
    // One of the names is a part already, of another type and never changed.
    const qint64 existing = WorkshopInsert(w.DB(), QStringLiteral("bauteil"),
                                           {{"Bezeichnung", QStringLiteral("R 2.2 KOhm")}, {"tree_typ_ID", id.typDioden}});
    // Clears the change time first, so that a value found after the run must have been written by
    // the generator.
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteil SET AendDatum=NULL WHERE ID=?"), {existing});
    auto* gen = p->Tools->mnBGen;
    ASSERT_NE(gen, nullptr);
    run(true);
    gen->trigger();
    // It is retyped as a record is posted: with its change time.
    EXPECT_EQ(w.Value("SELECT tree_typ_ID FROM bauteil WHERE ID=?", {existing}).toLongLong(), id.typSmdWiderstaende);
    EXPECT_FALSE(w.Value("SELECT AendDatum FROM bauteil WHERE ID=?", {existing}).isNull());
    // The pattern also matches the part inserted above, so the 12 are 11 new parts and the one
    // that existed.
    const int parts = Count("SELECT COUNT(*) FROM bauteil WHERE Bezeichnung LIKE 'R %KOhm'");
    const int variants = Count("SELECT COUNT(*) FROM bauteilvariante v JOIN bauteil b ON b.ID = v.Bauteil_ID "
                               "WHERE b.Bezeichnung LIKE 'R %KOhm'");
    const int stock = Count("SELECT COUNT(*) FROM bauteilkiste k JOIN bauteil b ON b.ID = k.Bauteil_ID "
                            "WHERE b.Bezeichnung LIKE 'R %KOhm'");
    EXPECT_EQ(parts, 12);
    // 12 parts in 2 packages make 24 variants. The part that existed had none and gets both.
    EXPECT_EQ(variants, 24);
    // One stock row for each variant in the chosen box, so 24 again.
    EXPECT_EQ(stock, 24);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteil WHERE Bezeichnung LIKE 'R %KOhm' AND tree_typ_ID=?",
                      {id.typSmdWiderstaende}).toInt(), 12);
    // The variants carry their package's SMD flag; the new part shows in the list.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM bauteilvariante v JOIN gehause g ON g.ID = v.Gehause_ID "
                    "JOIN bauteil b ON b.ID = v.Bauteil_ID WHERE b.Bezeichnung LIKE 'R %KOhm' AND v.SMD <> g.SMD"), 0);
    EXPECT_TRUE(p->qBauteil->Locate(QStringLiteral("Bezeichnung"), QStringLiteral("R 4.7 KOhm")));

    // A second run with the same settings adds nothing.
    run(true);
    // The dialog and the question come up as before, so a full set of answers was queued again.
    // The totals must stay at 12, 24 and 24.
    gen->trigger();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM bauteil WHERE Bezeichnung LIKE 'R %KOhm'"), 12);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM bauteilvariante v JOIN bauteil b ON b.ID = v.Bauteil_ID "
                    "WHERE b.Bezeichnung LIKE 'R %KOhm'"), 24);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM bauteilkiste k JOIN bauteil b ON b.ID = k.Bauteil_ID "
                    "WHERE b.Bezeichnung LIKE 'R %KOhm'"), 24);
}

// The preview list is rebuilt when the series changes and relabelled when only the unit does. The
// user's ticks have to survive the second case, while a new series starts with its entries ticked.
TEST_F(PartToolsTest, SeriesListKeepsTicksOnUnitChangesOnly)
{
    // Built directly and never run modally, so no responder is needed and the controls can be read
    // between the steps.
    TfrmBauteilErzeuge dlg(m, &m->DB);
    EXPECT_EQ(dlg.lstVorschau->count(), 24);
    EXPECT_EQ(dlg.lstVorschau->item(23)->text(), QStringLiteral("R 9.1 KOhm"));
    // Row 3 is the fourth value of E24: 1.0, 1.1, 1.2, 1.3.
    dlg.lstVorschau->item(3)->setCheckState(Qt::Unchecked);
    dlg.edEinheit->setText(QStringLiteral("Ω"));
    EXPECT_EQ(dlg.lstVorschau->item(3)->text(), QStringLiteral("R 1.3 KΩ"));
    EXPECT_EQ(dlg.lstVorschau->item(3)->checkState(), Qt::Unchecked);
    dlg.cboReihe->setCurrentText(QStringLiteral("0..99"));
    // The counting series take no unit prefix, so its choice is switched off. The unit itself
    // stays: row 7 becomes R07Ω, padded to two digits.
    EXPECT_FALSE(dlg.cboEinheit->isEnabled());
    EXPECT_EQ(dlg.lstVorschau->item(3)->checkState(), Qt::Checked);
    EXPECT_EQ(dlg.lstVorschau->item(7)->text(), QStringLiteral("R07Ω"));
    // A package listed once; a double click takes it out again.
    dlg.cboCase->setCurrentText(QStringLiteral("0805"));
    dlg.spCaseAdd->click();
    dlg.cboCase->setCurrentText(QStringLiteral("0805"));
    EXPECT_FALSE(dlg.spCaseAdd->isEnabled());
    dlg.lstCaseDblClick(0);
    EXPECT_EQ(dlg.lstCase->count(), 0);
    // The box still holds 0805, so taking the package out of the list makes it addable again.
    EXPECT_TRUE(dlg.spCaseAdd->isEnabled());
}

// The copy buttons' right-click menus on the parts and variants pages.
TEST_F(PartToolsTest, CopyButtonMenusCopyThePartAndMoveTheVariant)
{
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), id.part1N4148));
    // Calls the menu's popup handler directly in place of a right click; the state of the entries
    // is read after it.
    p->Tools->popBautCopyPopup();
    ASSERT_TRUE(p->Tools->mnCpBautMit->isEnabled());
    p->Tools->mnCpBautMit->trigger();
    // The copy is the current part afterwards, and its two variants show that the variants were
    // copied along.
    EXPECT_EQ(p->qBauteil->FieldByName(QStringLiteral("Bezeichnung"))->AsString(), QStringLiteral("1N4148 (copy)"));
    EXPECT_EQ(p->qBVari->RecordCount(), 2);

    // Back to the original, since the copy had become the current part.
    p->GotoBauteil(id.part1N4148, id.var1N4148DO35);
    p->Tools->popPosMovePopup();
    EXPECT_TRUE(p->Tools->mnBauteilZusammenfassen->isVisible());
    EXPECT_FALSE(p->Tools->mnMoveAdrKontakt->isVisible());
    TTestResponder responder;
    responder.ExpectModalRun("frmAuswahl", [&](QWidget* wdg) {
        auto* dlg = static_cast<TfrmAuswahl*>(wdg);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Verschiebe Eintrag"));
        TDataSet* q = dlg->ModeQuery();
        ASSERT_TRUE(q && q->Active());
        // The ASSERT lines in a handler leave the handler and not the test, so the checks after
        // the dialog still run.
        ASSERT_TRUE(q->Locate(QStringLiteral("ID"), id.partS1N4));
        dlg->btnOK->click();
        // If OK did not close the dialog, it is cancelled here; otherwise the modal run would go
        // on and hang the test.
        if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
    p->Tools->mnBauteilMoveClick();
    EXPECT_EQ(w.Value("SELECT Bauteil_ID FROM bauteilvariante WHERE ID=?", {id.var1N4148DO35}).toLongLong(), id.partS1N4);
    // The page moves along with the variant: the part shown is now the new owner, with the moved
    // variant still current.
    EXPECT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.partS1N4);
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.var1N4148DO35);

    // Merged into S1N4's other variant after the question.
    responder.ExpectModalRun("frmAuswahl", [&](QWidget* wdg) {
        auto* dlg = static_cast<TfrmAuswahl*>(wdg);
        TDataSet* q = dlg->ModeQuery();
        ASSERT_TRUE(q && q->Active());
        // The rows of this list are found by VID, because the target of a merge is a variant; the
        // move above looked up a part by ID.
        ASSERT_TRUE(q->Locate(QStringLiteral("VID"), id.varS1N4));
        dlg->btnOK->click();
        if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
    responder.ExpectMessage("integrieren", mrYes);
    p->Tools->mnBauteilZusammenfassenClick();
    // The merged variant's row is gone and the page stands on the one that took it in.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilvariante WHERE ID=?", {id.var1N4148DO35}).toInt(), 0);
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.varS1N4);
}

// Takes two variants through the group dialog. The first creates a group and joins it, the second
// joins the same group and is taken out again, so the later steps depend on the group id read
// after the first dialog.
TEST_F(PartToolsTest, RelatedPartsDialogAssignsAndRemovesTheGroup)
{
    p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
    ASSERT_TRUE(p->spBVerwandt->isEnabled());
    TTestResponder responder;
    // A new group typed and stored, then the variant put into it.
    responder.ExpectModalRun("frmBVerwandt", [&](QWidget* wdg) {
        auto* dlg = static_cast<TfrmBVerwandt*>(wdg);
        EXPECT_EQ(dlg->edBauteil->text(), QStringLiteral("1N4148: 1N4148 SOD-80/SOD-80"));
        dlg->spVNewClick();
        QTest::keyClick(dlg, Qt::Key_Escape);  // typing: Escape does not close
        EXPECT_TRUE(dlg->isVisible());
        QTest::keyClicks(dlg->DBEdit2, QStringLiteral("Schaltdioden 100 mA"));
        dlg->spVSave->click();
        // Saving ends the edit state. Assigning the variant is a separate step, done by OK.
        EXPECT_FALSE(dlg->qVerwandt.IsEditing());
        EXPECT_TRUE(dlg->spVDelete->isEnabled());  // no variant in it yet
        dlg->btnOK->click();
    });
    p->spBVerwandt->click();
    const qint64 group = w.Value("SELECT ID FROM bauteilverwandt WHERE Bezeichnung='Schaltdioden 100 mA'").toLongLong();
    // A missing row would read as 0, and the comparisons below would then prove nothing.
    ASSERT_GT(group, 0);
    EXPECT_EQ(w.Value("SELECT BauteilVerwandt_ID FROM bauteilvariante WHERE ID=?", {id.var1N4148SOD80}).toLongLong(), group);

    // Another variant: the dialog offers the group used last; a duplicate name is refused.
    p->GotoBauteil(id.partS1N4, id.varS1N4);
    responder.ExpectModalRun("frmBVerwandt", [&](QWidget* wdg) {
        auto* dlg = static_cast<TfrmBVerwandt*>(wdg);
        // S1N4 has no group of its own at this point, so the group shown comes from the previous
        // use of the dialog.
        EXPECT_EQ(dlg->CurrentGroup(), group);
        EXPECT_EQ(dlg->qBauteil.RecordCount(), 1);
        EXPECT_FALSE(dlg->spVDelete->isEnabled());  // it has a variant
        dlg->spVNewClick();
        QTest::keyClicks(dlg->DBEdit2, QStringLiteral("Schaltdioden 100 mA"));
        dlg->spVSave->click();
        // The refused save leaves the new record open with its text. Aborting drops it, and OK
        // then assigns the existing group, as the check after the dialog shows.
        EXPECT_TRUE(dlg->qVerwandt.IsEditing());
        dlg->spVAbortClick();
        dlg->btnOK->click();
    });
    // The message appears while the dialog is open, so it is queued before the click that opens
    // the dialog.
    responder.ExpectMessage("existiert bereits", mrNo);
    p->spBVerwandt->click();
    EXPECT_EQ(w.Value("SELECT BauteilVerwandt_ID FROM bauteilvariante WHERE ID=?", {id.varS1N4}).toLongLong(), group);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilverwandt").toInt(), 1);

    // "Aus Gruppe entfernen" takes it out again.
    responder.ExpectModalRun("frmBVerwandt", [&](QWidget* wdg) { static_cast<TfrmBVerwandt*>(wdg)->btnRemove->click(); });
    p->spBVerwandt->click();
    // Leaving a group stores NULL in the variant, not 0.
    EXPECT_TRUE(w.Value("SELECT BauteilVerwandt_ID FROM bauteilvariante WHERE ID=?", {id.varS1N4}).isNull());
}

}  // namespace

