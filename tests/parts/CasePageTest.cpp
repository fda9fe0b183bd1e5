// The packages page of the real main window offscreen on the workshop, driven
// through its controls; the list statement also on MariaDB and PostgreSQL.
#include "support/LocaleGuard.h"
#include "support/QtPrinters.h"
#include "support/TestResponder.h"
#include "support/TestServers.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "db/DatasetEvents.h"
#include "parts/CasePage.h"
#include "parts/uBauteil.h"
#include "parts/PartsPage.h"
#include "parts/fTypAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/SqlMonitor.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Walks the whole dataset, so the caller's current record is lost: afterwards it stands on the
// first one. An empty dataset gives an empty list. The names keep the dataset's order, which makes
// every comparison with an expected list a check of the sorting too.
QStringList Names(TDataSet* ds)
{
    QStringList names;
    for (ds->First(); !ds->Eof(); ds->Next()) names << ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    ds->First();
    return names;
}

// Packages whose names and types are hard on a LIKE pattern.
struct TExtraCases {
    // IDs of the rows SetUp inserts. fotoSet is the ID of the first picture; the second picture
    // points to it through ID_ID and the package withFoto through Foto_ID, so the two pictures
    // form one set.
    qint64 r1 = 0, rx1 = 0, p50 = 0, p500 = 0, oneill = 0, fotoSet = 0, withFoto = 0;
};

class CasePageTest : public ::testing::Test {
protected:
    // Must stay declared before id, which binds to the workshop's IDs while the fixture is being
    // constructed.
    TWorkshop w;
    TExtraCases x;
    // Both pointers are borrowed from the workshop's main window and set in SetUp; the fixture
    // never deletes them.
    TfrmMain* m = nullptr;
    TCasePage* c = nullptr;
    const TWorkshopIds& id = w.Ids();
    void SetUp() override
    {
        // An empty typ is stored as NULL, while an empty normbez stays an empty string. The tests
        // for "no type" count on that NULL.
        auto add = [&](const char* name, const char* typ, const char* normbez = "") {
            return WorkshopInsert(w.DB(), QStringLiteral("gehause"),
                                  {{"Bezeichnung", QString::fromUtf8(name)},
                                   {"Typ", typ[0] ? QVariant(QString::fromUtf8(typ)) : QVariant()},
                                   {"Normbez", QString::fromUtf8(normbez)}});
        };
        // The names come in pairs that only a literal match tells apart: as a wildcard, "_" in
        // "R_1" would also match "RX1", and "%" in "50%" would also match "500".
        x.r1 = add("R_1", "Widerstand/SMD");
        x.rx1 = add("RX1", "Widerstand/THT");
        x.p50 = add("50%", "/Diode");
        x.p500 = add("500", "Diode");
        x.oneill = add("Sonder", "", "O'Neill 7");
        x.fotoSet = WorkshopInsert(w.DB(), QStringLiteral("foto"), {{"Bezeichnung", QStringLiteral("Bild 1")}, {"BildTyp", QStringLiteral("jpg")}});
        WorkshopInsert(w.DB(), QStringLiteral("foto"), {{"Bezeichnung", QStringLiteral("Bild 2")}, {"BildTyp", QStringLiteral("jpg")}, {"ID_ID", x.fotoSet}});
        x.withFoto = WorkshopInsert(w.DB(), QStringLiteral("gehause"),
                                    {{"Bezeichnung", QStringLiteral("TO-220")}, {"Foto_ID", x.fotoSet}});
        // Gives SOT-23 the weight that a variant takes over when this package is chosen for it;
        // the test of the package combo expects exactly 0.008.
        WorkshopValue(w.DB(), QStringLiteral("UPDATE gehause SET Gewicht = 0.008 WHERE ID = ?"), {id.caseSOT23});
        // The window comes after the inserts because its package list is already open when Main()
        // returns. The rows are therefore in the list without a refresh.
        m = w.Main();
        c = m->Parts->CasePage;
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->qGehause.Active());
        m->pgMain->setCurrentWidget(c->tabCase);  // its variants are read once it is in view
    }
    // Types into the quick search with the filter up, then Return presses the filter.
    void Filter(const QString& text)
    {
        // Releases a filter left down by an earlier call, so that each call starts from the same
        // state and the Return below presses the filter instead of releasing it.
        if (c->spFilterCase->isChecked()) QTest::mouseClick(c->spFilterCase, Qt::LeftButton);
        c->edSchnellsucheCase->clear();
        QTest::keyClicks(c->edSchnellsucheCase, text);
        // A leading "*" presses the filter by itself; the list follows the pause.
        if (!c->spFilterCase->isChecked()) QTest::keyClick(c->edSchnellsucheCase, Qt::Key_Return);
        // An ASSERT leaves only this helper, not the calling test, which goes on and reports its
        // own failures as well.
        ASSERT_TRUE(c->spFilterCase->isChecked());
    }
    // Moves the page's own dataset, so the variant list follows as it does for a user. Callers
    // assert the result, because the checks after it read whatever record is current.
    bool Goto(qint64 caseId) { return c->qGehause.Locate(QStringLiteral("ID"), caseId); }
};

// The variants of a package show their prices and stock German on every machine.
TEST_F(CasePageTest, TheVariantsOfAPackageShowGermanNumbers)
{
    // The C locale writes a decimal point and no thousands separator, so the German formats
    // expected below cannot come from the process locale.
    LocaleGuard guard(QStringLiteral("C"));
    WorkshopValue(w.DB(), QStringLiteral("UPDATE bauteilvariante SET EPreis = 0.3 WHERE ID = ?"), {id.var1N4148SOD80});
    WorkshopValue(w.DB(), QStringLiteral("UPDATE bauteilkiste SET Menge = 996.5 WHERE ID = ?"), {id.stock1N4148A1});
    m->resize(1280, 800);
    m->show();
    QTest::mouseClick(m->pgMain->tabBar(), Qt::LeftButton, {}, m->pgMain->tabBar()->tabRect(m->pgMain->indexOf(c->tabCase)).center());
    // Moving to the package reads its variants, so the two updates above show up without an
    // explicit refresh.
    ASSERT_TRUE(Goto(id.caseSOD80));
    QApplication::processEvents();
    ASSERT_TRUE(c->qGehauseB.Active());
    ASSERT_TRUE(c->qGehauseB.Locate(QStringLiteral("BauteilVariante_ID"), id.var1N4148SOD80));
    TDBGrid* g = c->grdCaseBaut;
    // Looks the column up by field name, so the grid's column order does not matter, and reads the
    // dataset's current row, so the Locate above must come first. A missing column yields a
    // readable text in the failure instead of a null pointer access.
    auto cell = [&](const char* field) {
        TColumn* col = g->Columns().ColumnByFieldName(QLatin1String(field));
        return col ? g->model()->index(c->qGehauseB.CurrentRow(), col->Index()).data(Qt::DisplayRole).toString()
                   : QStringLiteral("<no column>");
    };
    EXPECT_EQ(cell("EPreis"), QStringLiteral("0,30"));
    EXPECT_EQ(cell("Menge"), QStringLiteral("1.000,5"));  // 996.5 + 4 in two boxes
    // Price times total stock: 0.3 * 1000.5 = 300.15.
    EXPECT_EQ(cell("GPreis"), QStringLiteral("300,15"));
}

TEST_F(CasePageTest, ListOpensSortedWithItsCaptions)
{
    auto* pg = m->findChild<QTabWidget*>(QStringLiteral("pgMain"));
    ASSERT_NE(pg, nullptr);
    EXPECT_EQ(pg->tabText(pg->indexOf(c->tabCase)), QStringLiteral("Gehäuse - F6"));
    // Six packages from SetUp and five of the workshop make the 11 that other tests count. The
    // order ignores case: SOD-80, Sonder, SOT-23. A plain byte order would put Sonder behind
    // SOT-23, since lower case letters come after upper case ones.
    EXPECT_EQ(Names(&c->qGehause), (QStringList{"0805", "50%", "500", "DO-35", "R_1", "RX1", "SOD-80", "Sonder",
                                                 "SOT-23", "TO-220", "TO-92"}));
    EXPECT_EQ(c->spFilterCase->toolTip(), QStringLiteral("Filter auf Gehäuse"));
    EXPECT_EQ(c->spFilterCaseTyp->toolTip(), QStringLiteral("Filter auf Typ"));
    EXPECT_EQ(c->lbCaseBaut->text(), QStringLiteral("Bauteile mit ausgewähltem Gehäuse"));
    EXPECT_EQ(c->spCaseS[7]->toolTip(), QStringLiteral("gesperrt"));
    // The type combo lists each type once after an empty item.
    QStringList types;
    for (int i = 0; i < c->cboCaseTyp->count(); ++i) types << c->cboCaseTyp->itemText(i);
    // Packages with a NULL type add no item of their own. "/Diode" and "Diode" stay two entries
    // here, while the type tree puts them under one node.
    EXPECT_EQ(types, (QStringList{"", "/Diode", "Diode", "Widerstand/SMD", "Widerstand/THT"}));
}

TEST_F(CasePageTest, QuickSearchMatchesTypedTextLiterally)
{
    struct Case {
        const char* typed;
        QStringList expected;
    };
    // The search covers more than the name: "O'Neill" is found in Normbez and "Widerstand" at the
    // start of Typ. An empty expected list stands for the whole list, not for no match.
    const Case cases[] = {
        {"R_1", {"R_1"}},          // "_" is no single-character wildcard
        {"50%", {"50%"}},          // "%" is no wildcard either
        {"O'Neill", {"Sonder"}},   // found in Normbez, the apostrophe bound as typed
        {"sod", {"SOD-80"}},       // from the start, case ignored
        {"*-9", {"TO-92"}},        // "*" is the wildcard
        {"Widerstand", {"R_1", "RX1"}},
        {"**", {}},                // everything
    };
    for (const Case& k : cases) {
        Filter(QString::fromUtf8(k.typed));
        // For "**" the expectation is taken from the list itself, so the comparison settles
        // nothing for that case; the record count of 11 below does.
        const QStringList expected = k.expected.isEmpty() ? Names(&c->qGehause) : k.expected;
        // Waits up to three seconds, because a leading "*" leaves the rebuild to the typing pause
        // instead of a Return.
        EXPECT_TRUE(WaitUntil([&] { return c->qGehause.Active() && Names(&c->qGehause) == expected; }, 3000))
            << k.typed << ": " << Names(&c->qGehause).join(QLatin1Char(',')).toStdString();
        if (k.expected.isEmpty()) {
            EXPECT_EQ(c->qGehause.RecordCount(), 11) << k.typed;
        }
    }
    // A whole number also finds the package of that ID.
    Filter(QString::number(id.caseTO92));
    // Only asks whether the package is contained, because the digits are also searched as text: an
    // ID of 5, for instance, would bring "50%" and "500" along.
    EXPECT_TRUE(Names(&c->qGehause).contains(QStringLiteral("TO-92")));
    // Return again releases the filter.
    QTest::keyClick(c->edSchnellsucheCase, Qt::Key_Return);
    EXPECT_FALSE(c->spFilterCase->isChecked());
    EXPECT_EQ(c->qGehause.RecordCount(), 11);
}

TEST_F(CasePageTest, TypingFiltersAfterThePauseAndPositionsWithoutFilter)
{
    // Filter up: typing only moves to the first package that begins with the text.
    QTest::keyClicks(c->edSchnellsucheCase, QStringLiteral("sot"));
    // The full count shows that typing has not filtered anything. The third letter decides the
    // position: "so" also fits SOD-80 and Sonder, "sot" only SOT-23.
    EXPECT_EQ(c->qGehause.RecordCount(), 11);
    EXPECT_EQ(c->qGehause.FieldByName(QStringLiteral("Bezeichnung"))->AsString(), QStringLiteral("SOT-23"));
    // Filter down: the list is rebuilt once typing pauses.
    QTest::mouseClick(c->spFilterCase, Qt::LeftButton);
    c->edSchnellsucheCase->clear();
    QTest::keyClicks(c->edSchnellsucheCase, QStringLiteral("DO-"));
    // No Return is sent here, so only the pause after the last key can have rebuilt the list.
    EXPECT_TRUE(WaitUntil([&] { return c->qGehause.Active() && Names(&c->qGehause) == QStringList{"DO-35"}; }, 3000))
        << Names(&c->qGehause).join(QLatin1Char(',')).toStdString();
}

TEST_F(CasePageTest, TypeFilterFollowsTheCurrentPackageAndTheTree)
{
    ASSERT_TRUE(Goto(x.r1));
    QTest::mouseClick(c->spFilterCaseTyp, Qt::LeftButton);
    // The filter takes the type of the current package and matches it as a whole: "Widerstand/SMD"
    // leaves out RX1, whose type is "Widerstand/THT".
    EXPECT_EQ(Names(&c->qGehause), QStringList{"R_1"});
    // A package without type: the packages without type.
    QTest::mouseClick(c->spFilterCaseTyp, Qt::LeftButton);
    // The click before released the type filter. While it was down the list held R_1 alone, and
    // SOD-80 could not have been located.
    ASSERT_TRUE(Goto(id.caseSOD80));
    QTest::mouseClick(c->spFilterCaseTyp, Qt::LeftButton);
    // The 11 packages less the four that have a type: R_1, RX1, "50%" and "500".
    EXPECT_EQ(Names(&c->qGehause), (QStringList{"0805", "DO-35", "SOD-80", "Sonder", "SOT-23", "TO-220", "TO-92"}));

    // The tree: "Widerstand" holds both of its types, "/Diode" sits with "Diode".
    QTest::mouseClick(c->spFilterCaseTyp, Qt::LeftButton);
    // Makes RX1 current so that the dialog opens on its type, the node "THT" below "Widerstand".
    ASSERT_TRUE(Goto(x.rx1));
    QStringList top;
    {
        TTestResponder r;
        // The handler has to be registered before the click, because the click does not return
        // until the modal dialog closes. An ASSERT inside it leaves only the lambda, not the test.
        r.ExpectModalRun(QStringLiteral("frmTypAuswahl"), [&](QWidget* wdg) {
            auto* dlg = dynamic_cast<TfrmTypAuswahl*>(wdg);
            ASSERT_NE(dlg, nullptr);
            for (int i = 0; i < dlg->tvTyp->topLevelItemCount(); ++i) top << dlg->tvTyp->topLevelItem(i)->text(0);
            QTreeWidgetItem* cur = dlg->tvTyp->currentItem();
            ASSERT_NE(cur, nullptr);
            EXPECT_EQ(cur->text(0), QStringLiteral("THT"));
            ASSERT_NE(cur->parent(), nullptr);
            EXPECT_EQ(cur->parent()->childCount(), 2);
            dlg->tvTyp->setCurrentItem(cur->parent()->child(0));  // "SMD"
            dlg->btnOK->click();
        });
        QTest::mouseClick(c->spFilterCaseTyp, Qt::RightButton);
    }
    EXPECT_EQ(top, (QStringList{"   ", "Diode", "Widerstand"}));
    EXPECT_TRUE(c->spFilterCaseTyp->isChecked());
    // The type chosen in the tree counts, not that of the current package: RX1 was current, yet
    // the list shows the SMD package.
    EXPECT_EQ(Names(&c->qGehause), QStringList{"R_1"});
    // The node "   " shows every package.
    {
        TTestResponder r;
        r.ExpectModalRun(QStringLiteral("frmTypAuswahl"), [&](QWidget* wdg) {
            auto* dlg = dynamic_cast<TfrmTypAuswahl*>(wdg);
            dlg->tvTyp->setCurrentItem(dlg->tvTyp->topLevelItem(0));
            dlg->btnOK->click();
        });
        QTest::mouseClick(c->spFilterCaseTyp, Qt::RightButton);
    }
    EXPECT_FALSE(c->spFilterCaseTyp->isChecked());
    EXPECT_EQ(c->qGehause.RecordCount(), 11);
}

TEST_F(CasePageTest, PostNeedsANameAndAsksBeforeADuplicate)
{
    // The combo is filled before the new package exists, so finding "TO-92L" in it at the end
    // proves that saving a package refreshes this combo too.
    m->Parts->GotoBauteil(id.partBC547, id.varBC547B);  // the variant page fills its package combo
    ASSERT_GT(m->Parts->cboCase->count(), 1);
    QTest::mouseClick(c->spCNew, Qt::LeftButton);
    ASSERT_EQ(c->qGehause.State(), dsInsert);
    EXPECT_EQ(c->qGehause.FieldByName(QStringLiteral("SMD"))->AsInteger(), 0);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Bitte Gehäuse Bezeichnung eingeben!"), mrOK);
        QTest::mouseClick(c->spCSave, Qt::LeftButton);
    }
    // The refused save leaves the insert open, and the name typed next goes into that same record.
    EXPECT_EQ(c->qGehause.State(), dsInsert);

    // "Yes" jumps to the stored package and drops the new one.
    c->dbedCaseBez->setFocus();
    QTest::keyClicks(c->dbedCaseBez, QStringLiteral("TO-92"));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Gehäuse existiert bereits"), mrYes);
        QTest::mouseClick(c->spCSave, Qt::LeftButton);
    }
    EXPECT_EQ(c->qGehause.State(), dsBrowse);
    EXPECT_EQ(c->qGehause.FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.caseTO92);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM gehause WHERE Bezeichnung='TO-92'").toInt(), 1);

    // "No" goes on with the post, which the unique name index of the schema
    // refuses: the new package stays in edit, nothing is stored.
    QTest::mouseClick(c->spCNew, Qt::LeftButton);
    c->dbedCaseBez->setFocus();
    QTest::keyClicks(c->dbedCaseBez, QStringLiteral("TO-92"));
    // Set before the refused post on purpose: the stored row must still carry this type at the
    // end, which shows that the refusal lost no input.
    c->qGehause.FieldByName(QStringLiteral("Typ"))->SetAsString(QStringLiteral("Transistor"));
    {
        TTestResponder r;
        // One click raises both messages in this order: first the page's own question, then the
        // database's refusal after "No".
        r.ExpectMessage(QStringLiteral("Gehäuse existiert bereits"), mrNo);
        r.ExpectMessage(QStringLiteral("Die Datenbank hat die Änderung abgelehnt"), mrOK);
        QTest::mouseClick(c->spCSave, Qt::LeftButton);
    }
    EXPECT_EQ(c->qGehause.State(), dsInsert);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM gehause WHERE Bezeichnung='TO-92'").toInt(), 1);
    // Another name is stored, and its new type joins the type combo.
    c->qGehause.FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("TO-92L"));
    // Saves the record that was refused before, now under a free name; no message is expected this
    // time.
    QTest::mouseClick(c->spCSave, Qt::LeftButton);
    EXPECT_EQ(c->qGehause.State(), dsBrowse);
    EXPECT_EQ(w.Value("SELECT Typ FROM gehause WHERE Bezeichnung='TO-92L'").toString(), QStringLiteral("Transistor"));
    EXPECT_GE(c->cboCaseTyp->findText(QStringLiteral("Transistor")), 0);
    EXPECT_GE(m->Parts->cboCase->findText(QStringLiteral("TO-92L")), 0);
}

TEST_F(CasePageTest, StatusButtonsSetTheStatusUnlessReadOnly)
{
    ASSERT_TRUE(Goto(id.caseDO35));
    // The button's index is the status value: button 3 puts the record into edit and sets Status
    // to 3, which the field displays as "Fehler". Nothing is stored until the save button is
    // pressed.
    QTest::mouseClick(c->spCaseS[3], Qt::LeftButton);
    EXPECT_EQ(c->qGehause.State(), dsEdit);
    EXPECT_EQ(c->qGehause.FieldByName(QStringLiteral("Status"))->DisplayText(), QStringLiteral("Fehler"));
    QTest::mouseClick(c->spCSave, Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT Status FROM gehause WHERE ID=?", {id.caseDO35}).toInt(), 3);
    // On a read-only dataset the click must neither open an edit nor leave button 5 down; the
    // buttons go back to showing the stored status 3.
    c->qGehause.SetReadOnly(true);
    QTest::mouseClick(c->spCaseS[5], Qt::LeftButton);
    c->qGehause.SetReadOnly(false);
    EXPECT_EQ(c->qGehause.State(), dsBrowse);
    EXPECT_TRUE(c->spCaseS[3]->isChecked());
    EXPECT_FALSE(c->spCaseS[5]->isChecked());
}

TEST_F(CasePageTest, GridEditsTheSmdFlagInPlace)
{
    c->GotoGehause(id.caseTO92);  // shows the page
    ASSERT_EQ(c->qGehause.FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.caseTO92);
    int col = -1;
    // Finds the column by its caption, so the test does not depend on the order of the columns.
    for (int i = 0; i < c->grdCase->model()->columnCount(); ++i)
        if (c->grdCase->model()->headerData(i, Qt::Horizontal).toString() == QLatin1String("SMD")) col = i;
    ASSERT_GE(col, 0);
    const QModelIndex cell = c->grdCase->model()->index(c->grdCase->currentIndex().row(), col);
    c->grdCase->setCurrentIndex(cell);
    c->grdCase->edit(cell);
    QComboBox* editor = nullptr;
    // Item views create their cell editors as children of the viewport. The visibility test skips
    // combos that are there but not in use.
    for (QComboBox* b : c->grdCase->viewport()->findChildren<QComboBox*>())
        if (b->isVisible()) editor = b;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->itemText(1), QStringLiteral("Ja"));
    editor->setCurrentIndex(1);
    // QComboBox emits activated only when a user picks an item, not on setCurrentIndex, so the
    // signal is sent by hand to make the grid take the value.
    emit editor->activated(1);
    EXPECT_EQ(c->qGehause.State(), dsEdit);
    QTest::mouseClick(c->spCSave, Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT SMD FROM gehause WHERE ID=?", {id.caseTO92}).toInt(), 1);
}

// Opened out of sight (as the start opens it), the package list reads the
// variants of its current package only when its tab comes into view, once.
TEST_F(CasePageTest, APackagesVariantsAreReadWhenTheTabComesIntoView)
{
    int reads = 0;
    // Counts the statements that carry the condition of the variant list; the result of contains()
    // adds 1 for a match and 0 otherwise.
    SqlMonitor::SetHook([&](const QString& t) { reads += t.contains(QStringLiteral("WHERE l.Gehause_ID =")); });
    // Removes the hook on every way out, a failed ASSERT included. The hook refers to the local
    // reads, so it must not outlive the test. Being declared after reads, this object is destroyed
    // before it.
    struct Unhook {
        ~Unhook() { SqlMonitor::SetHook({}); }
    } unhook;
    // SetUp left the package tab in front, so the test first hides it and then reopens the list
    // out of sight.
    m->pgMain->setCurrentWidget(m->Parts->tabBauteil);
    c->DoOpenGehause(QString());
    ASSERT_TRUE(Goto(id.caseSOD80));
    // Neither reopening the list nor moving in it reads variants while the tab is hidden.
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(c->qGehauseB.Active());

    QTest::mouseClick(m->pgMain->tabBar(), Qt::LeftButton, {},
                      m->pgMain->tabBar()->tabRect(m->pgMain->indexOf(c->tabCase)).center());
    ASSERT_EQ(m->pgMain->currentWidget(), c->tabCase);
    EXPECT_EQ(reads, 1);
    ASSERT_TRUE(c->qGehauseB.Active());
    EXPECT_EQ(c->qGehauseB.RecordCount(), 2);  // 1N4148 SOD-80 and S1N4 SOD-80
    EXPECT_TRUE(c->qGehauseB.Locate(QStringLiteral("BauteilVariante_ID"), id.var1N4148SOD80));
    m->pgMain->setCurrentWidget(m->Parts->tabBauteil);
    m->pgMain->setCurrentWidget(c->tabCase);
    EXPECT_EQ(reads, 1);  // the same package: nothing read again
    ASSERT_TRUE(Goto(id.caseDO35));
    // While the tab is in view, a move to another package reads at once.
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(c->qGehauseB.Locate(QStringLiteral("BauteilVariante_ID"), id.var1N4148DO35));
}

TEST_F(CasePageTest, DeletingAPackageInUseDetachesItsVariants)
{
    ASSERT_TRUE(Goto(id.caseSOD80));
    EXPECT_EQ(c->qGehauseB.RecordCount(), 2);  // 1N4148 SOD-80 and S1N4 SOD-80
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Es sind noch Bauteile vorhanden"), mrNo);
        QTest::mouseClick(c->spCDelete, Qt::LeftButton);
    }
    EXPECT_TRUE(w.Value("SELECT ID FROM gehause WHERE ID=?", {id.caseSOD80}).isValid());
    EXPECT_EQ(w.Value("SELECT Gehause_ID FROM bauteilvariante WHERE ID=?", {id.varS1N4}).toLongLong(), id.caseSOD80);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Es sind noch Bauteile vorhanden"), mrYes);
        QTest::mouseClick(c->spCDelete, Qt::LeftButton);
    }
    EXPECT_FALSE(w.Value("SELECT ID FROM gehause WHERE ID=?", {id.caseSOD80}).isValid());
    // The variants themselves survive the delete; only their reference to the package becomes
    // NULL.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteilvariante WHERE Gehause_ID IS NULL AND ID IN (?, ?)",
                      {id.var1N4148SOD80, id.varS1N4})
                  .toInt(),
              2);
    // The variant of another package keeps its reference, so the detaching is limited to the
    // deleted one.
    EXPECT_EQ(w.Value("SELECT Gehause_ID FROM bauteilvariante WHERE ID=?", {id.var1N4148DO35}).toLongLong(), id.caseDO35);
    EXPECT_EQ(c->qGehause.RecordCount(), 10);
}

TEST_F(CasePageTest, DeleteTakesThePicturesOnlyOfItsOwnSet)
{
    // A package without a picture set leaves every picture alone.
    ASSERT_TRUE(Goto(x.p500));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Wollen Sie wirklich den Datensatz löschen?"), mrYes);
        QTest::mouseClick(c->spCDelete, Qt::LeftButton);
    }
    EXPECT_FALSE(w.Value("SELECT ID FROM gehause WHERE ID=?", {x.p500}).isValid());
    // This package has no Foto_ID, and a delete that handled the missing value carelessly could
    // reach pictures of other packages. Both must still be there.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM foto").toInt(), 2);
    ASSERT_TRUE(Goto(x.withFoto));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Wollen Sie wirklich den Datensatz löschen?"), mrYes);
        QTest::mouseClick(c->spCDelete, Qt::LeftButton);
    }
    EXPECT_FALSE(w.Value("SELECT ID FROM gehause WHERE ID=?", {x.withFoto}).isValid());
    // Both pictures of the set go with the package: "Bild 1", whose ID is the set, and "Bild 2",
    // which points to it through ID_ID.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM foto").toInt(), 0);
}

TEST_F(CasePageTest, FailedDeleteLeavesTheVariantsTheirPackage)
{
    QSqlQuery q(m->DB.Handle());
    // The trigger makes SQLite abort every delete from gehause, so the failure comes from the
    // database after the user has agreed to detach the variants.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER keep_gehause BEFORE DELETE ON gehause "
                                      "BEGIN SELECT RAISE(ABORT, 'kept'); END")));
    ASSERT_TRUE(Goto(id.caseSOD80));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Es sind noch Bauteile vorhanden"), mrYes);
        r.ExpectMessage(QStringLiteral("Die Datenbank meldet einen Fehler"), mrOK);
        QTest::mouseClick(c->spCDelete, Qt::LeftButton);
    }
    EXPECT_TRUE(w.Value("SELECT ID FROM gehause WHERE ID=?", {id.caseSOD80}).isValid());
    // Detaching and deleting stand or fall together: when the delete fails, the variant must still
    // refer to its package.
    EXPECT_EQ(w.Value("SELECT Gehause_ID FROM bauteilvariante WHERE ID=?", {id.var1N4148SOD80}).toLongLong(),
              id.caseSOD80);
}

TEST_F(CasePageTest, JumpsBetweenVariantAndPackage)
{
    auto* pg = m->findChild<QTabWidget*>(QStringLiteral("pgMain"));
    ASSERT_NE(pg, nullptr);
    // From the variant page to its package, with the quick filter released.
    Filter(QStringLiteral("R_1"));
    // The filter "R_1" hides SOT-23, the package of this variant. The jump can only reach it by
    // releasing the filter, which is checked below.
    m->Parts->GotoBauteil(id.partBC547, id.varBC847B);
    QTest::mouseClick(m->Parts->spGotoCase, Qt::LeftButton);
    EXPECT_EQ(pg->currentWidget(), c->tabCase);
    EXPECT_FALSE(c->spFilterCase->isChecked());
    EXPECT_EQ(c->qGehause.FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.caseSOT23);
    // SOT-23 has a single variant, so row 0 of the list below is certain to be BC847B.
    ASSERT_EQ(c->qGehauseB.RecordCount(), 1);
    // And back from the package's variant list.
    const QRect cell = c->grdCaseBaut->visualRect(c->grdCaseBaut->model()->index(0, 0));
    // Item views receive mouse events on their viewport, so the click goes there, in the
    // coordinates visualRect returns.
    QTest::mouseDClick(c->grdCaseBaut->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(pg->currentWidget(), m->Parts->tabBauteil);
    EXPECT_EQ(m->Parts->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.varBC847B);
    // Enter in the variant list jumps as the double click does.
    QTest::mouseClick(m->Parts->spGotoCase, Qt::LeftButton);
    ASSERT_EQ(pg->currentWidget(), c->tabCase);
    c->grdCaseBaut->setFocus();
    QTest::keyClick(c->grdCaseBaut, Qt::Key_Return);
    EXPECT_EQ(pg->currentWidget(), m->Parts->tabBauteil);
    EXPECT_EQ(m->Parts->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.varBC847B);
}

TEST_F(CasePageTest, ChosenPackageGivesTheVariantItsSmdFlagAndWeight)
{
    TPartsPage* p = m->Parts;
    p->GotoBauteil(id.partBC547, id.varBC547B);
    // Picks an item as a user would: setCurrentIndex alone does not emit activated, so the signal
    // follows by hand. An unknown name ends the lambda before anything is chosen.
    auto choose = [&](const QString& name) {
        const int i = p->cboCase->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        p->cboCase->setCurrentIndex(i);
        emit p->cboCase->activated(i);
    };
    const double weightBefore = p->qBVari->FieldByName(QStringLiteral("Gewicht"))->AsFloat();
    choose(QStringLiteral("SOD-80"));  // no weight: the variant keeps its own
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("Gehause_ID"))->AsLargeInt(), id.caseSOD80);
    EXPECT_DOUBLE_EQ(p->qBVari->FieldByName(QStringLiteral("Gewicht"))->AsFloat(), weightBefore);
    choose(QStringLiteral("SOT-23"));
    EXPECT_EQ(p->qBVari->FieldByName(QStringLiteral("SMD"))->AsInteger(), 1);
    // This is the weight SetUp stored for SOT-23. Unlike SOD-80, this package has one, so it
    // replaces the variant's own.
    EXPECT_DOUBLE_EQ(p->qBVari->FieldByName(QStringLiteral("Gewicht"))->AsFloat(), 0.008);
    p->qBVari->Post();
    EXPECT_EQ(w.Value("SELECT Gehause_ID FROM bauteilvariante WHERE ID=?", {id.varBC547B}).toLongLong(), id.caseSOT23);
    // The empty item clears the package.
    choose(QString());
    p->qBVari->Post();
    // The empty item stores NULL, not 0, so the variant refers to no package at all.
    EXPECT_TRUE(w.Value("SELECT Gehause_ID FROM bauteilvariante WHERE ID=?", {id.varBC547B}).isNull());
}

TEST(CaseCombo, FillcboCaseNamesTheVariantsOfAPart)
{
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    // A variant with nothing to show in the combo: no name, no article number, no package.
    WorkshopInsert(w.DB(), QStringLiteral("bauteilvariante"), {{"Bauteil_ID", id.partBC547}, {"Bezeichnung", QString()}});
    QComboBox combo;
    // Fills the combo with the variants of one part and selects the one whose ID is passed; each
    // item carries its variant's ID as data.
    FillcboCase(&w.DB(), id.part1N4148, id.var1N4148DO35, &combo);
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
    // The text is the name, the article number in brackets and, after a slash, the package.
    EXPECT_EQ(texts, (QStringList{"", "1N4148 DO-35 (1N4148) / DO-35", "1N4148 SOD-80 (1N4148-GS08) / SOD-80"}));
    EXPECT_EQ(combo.currentData().toLongLong(), id.var1N4148DO35);
    // A variant without name, article number and package.
    FillcboCase(&w.DB(), id.partBC547, 0, &combo);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("-"));
    // The ID 0 selects the empty item.
    EXPECT_EQ(combo.currentIndex(), 0);
    // A part without variants: the empty item alone.
    FillcboCase(&w.DB(), 999999, 5, &combo);
    EXPECT_EQ(combo.count(), 1);
    // 5 is not among the items, so nothing is selected at all, unlike 0 above, which selects the
    // empty item.
    EXPECT_EQ(combo.currentIndex(), -1);
}

// Holds the function instead of its result, so the parameters of a server are fetched when its
// test runs and not while the suite is being registered.
struct CaseServer {
    const char* name;
    ServerParams (*params)();
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CaseServer. Without it a failure would print the raw bytes of the struct.
void PrintTo(const CaseServer& s, std::ostream* os) { *os << s.name; }

class CaseListServer : public ::testing::TestWithParam<CaseServer> {};

// The list statement per kind: literal LIKE with its escape, case ignored, the
// JSON column searched, the type filter with "no type".
TEST_P(CaseListServer, QuickSearchAndTypeFilter)
{
    TServerWorkshop w(GetParam().params(), "cases");
    WorkshopInsert(w.DB(), QStringLiteral("gehause"), {{"Bezeichnung", QStringLiteral("R_1")}, {"Typ", QStringLiteral("Widerstand")}});
    WorkshopInsert(w.DB(), QStringLiteral("gehause"), {{"Bezeichnung", QStringLiteral("RX1")}, {"Typ", QStringLiteral("Widerstand")}});
    WorkshopInsert(w.DB(), QStringLiteral("gehause"),
                   {{"Bezeichnung", QStringLiteral("Sonder")}, {"LibraryRef", QStringLiteral("[\"O'Neill:50%\"]")}});
    // A null typ means no type filter, while an empty but non-null one filters for an empty type;
    // orNull then adds the packages whose Typ is NULL.
    auto list = [&](const QString& typed, const QString& typ = {}, bool orNull = false) {
        TZQuery q;
        q.Connection = &w.DB();
        q.BeforeOpen = qryBeforeOpen;
        const QString pattern = GehauseFilterPattern(typed);
        q.SQL.SetText(GehauseListSQL(w.Kind(), !pattern.isEmpty(), 0, typ.isNull(), !typ.isNull(), orNull));
        // The statement contains each parameter only if its condition was asked for, so each value
        // is set under the same test that built the SQL.
        if (!pattern.isEmpty()) q.ParamByName(QStringLiteral("Like1"))->SetValue(pattern);
        if (!typ.isNull()) q.ParamByName(QStringLiteral("ParTyp"))->SetValue(typ);
        q.Open();
        QStringList names = Names(&q);
        names.sort();  // the collations of the kinds order "_" differently
        return names;
    };
    EXPECT_EQ(list(QStringLiteral("r_1")), QStringList{"R_1"});
    // The leading "*" is needed because the text sits inside a JSON array and does not start the
    // column.
    EXPECT_EQ(list(QStringLiteral("*O'Neill:50%")), QStringList{"Sonder"});
    // As a wildcard, "_" would match the 0 in ":50%" and find Sonder; taken literally it finds
    // nothing.
    EXPECT_EQ(list(QStringLiteral("*:5_%")), QStringList{});
    // Both conditions apply together. The sort on the client compares code points, where "X" comes
    // before "_", hence RX1 first.
    EXPECT_EQ(list(QStringLiteral("R"), QStringLiteral("Widerstand")), (QStringList{"RX1", "R_1"}));
    // The string must be empty but not null, or the type filter would be left out. Sonder was
    // inserted without a type and is found through the NULL branch.
    EXPECT_EQ(list(QStringLiteral("s"), QString(""), true), (QStringList{"SOD-80", "SOT-23", "Sonder"}));
}

// Runs the test once per server and uses the server's name as suffix. GoogleTest accepts only
// letters, digits and underscores there, so a new entry needs such a name.
INSTANTIATE_TEST_SUITE_P(Servers, CaseListServer,
                         ::testing::Values(CaseServer{"MariaDB", &MariaDBParams}, CaseServer{"PostgreSQL", &PostgresParams},
                                           CaseServer{"Firebird", &FirebirdParams}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
