// The detail of the version sheet of the project page and the device page,
// driven through its real edits, buttons and combos; every test runs on both.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "db/AppContext.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/ProjRecPos.h"
#include "projects/ProjVersDet.h"

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// Drives the version panel of one page through its own widgets and checks the outcome twice, in
// the dataset and by SQL in the table. The fixture fills a workshop database first, then SetUp
// shows the page that the test parameter names and takes the panel from it. A test calls Open to
// choose the owner and load its versions, then Row to choose one version, since Row searches the
// list that Open has made active. Edits stay in the dataset until the save button posts them.
// Expected values that differ between the two pages hang on the device flag.
class ProjVersDet : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    // Members are initialised in the order they are declared, so the workshop has to stand before
    // the seed calls that use its database. The rows are thus in place before SetUp shows the
    // page.
    TWorkshop w;
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    TWorkshopVersIds v = AddWorkshopVersions(w.DB(), *GetParam());
    TWorkshopSinglePart single = AddWorkshopSinglePart(w.DB());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    TProjVersDet* det = nullptr;
    // Typ 1 is the device page, the same test by which the suite is named "Devices" at the end.
    bool device = GetParam()->Typ == 1;

    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a page whose
        // list did not open.
        ASSERT_TRUE(page->List->q->Active());
        det = page->VersDet;
        ASSERT_NE(det, nullptr);
    }
    // The flag is reached through AppContext() and is not a fixture member. gtest calls TearDown
    // even after a failed ASSERT, so a test that leaves early in read-only mode still gives the
    // flag back.
    void TearDown() override { AppContext().ReadOnlyMode = false; }
    // Selects the owner in the tree and shows its version sheet.
    void Open(qint64 owner)
    {
        // A failed ASSERT in a helper returns from the helper alone; the calling test goes on and
        // may report follow-up failures. The same holds for Row and Pick.
        SelectTwinNode(page, owner);
        ASSERT_EQ(page->List->ID(), owner);
        page->pgSub->setCurrentWidget(page->versTab);
        QApplication::processEvents();
        ASSERT_TRUE(Vers()->Active());
    }
    void Row(qint64 id)
    {
        // Locate makes the row current, which is what the panel follows. ID 0 is a valid argument:
        // it finds the pseudo row "<aktuell>".
        ASSERT_TRUE(Vers()->Locate(QStringLiteral("ID"), id)) << id;
        QApplication::processEvents();
    }
    TDataSet* Vers() { return page->List->qVers.get(); }
    // Reads the current row of the dataset, including edits that are not posted yet. Use w.Value
    // to see what the table holds.
    QString Field(const char* name) { return Vers()->FieldByName(QLatin1String(name))->AsString(); }
    // What a pick in the drop-down list does.
    static void Pick(QComboBox* c, qint64 id)
    {
        // The items carry the record ID as their data, so 0 finds the empty item. findData returns
        // -1 for an ID the list does not offer, which fails the next check.
        const int i = c->findData(id);
        ASSERT_GE(i, 0) << id;
        c->setCurrentIndex(i);
        // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the signal
        // is sent by hand.
        emit c->activated(i);
    }
    QStringList PositionNames()
    {
        QStringList out;
        TDataSet* b = det->qVersB.get();
        // A closed query gives the same empty list as a version without positions, so an empty
        // result alone does not tell the two apart.
        if (!b->Active()) return out;
        // The walk leaves the cursor at the end; a test that needs a certain position has to
        // locate it afterwards.
        for (b->First(); !b->Eof(); b->Next()) out << b->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        return out;
    }
};

// Both pages use the same panel class and differ in the object names. Other tests find widgets by
// such names, so a renamed object breaks them too.
TEST_P(ProjVersDet, TheToolBarAndPanelCarryTheirNames)
{
    EXPECT_EQ(det->Panel->objectName(), device ? QStringLiteral("panVersionTopMain1") : QStringLiteral("panVersionTopMain"));
    EXPECT_EQ(det->edBezeichnung->objectName(), device ? QStringLiteral("DBEdit157") : QStringLiteral("DBEdit40"));
    EXPECT_EQ(det->spSave->objectName(), device ? QStringLiteral("spPGVSave") : QStringLiteral("spPVSave"));
    EXPECT_EQ(det->spSave->toolTip(), QStringLiteral("Speichere Datensatz"));
    EXPECT_EQ(det->spAbort->toolTip(), QStringLiteral("Eingabe abbrechen"));
    EXPECT_EQ(det->spPrint->toolTip(), QStringLiteral("Drucken"));
    // isHidden() is asked because the version tab need not be showing here: isVisible() would also
    // be false for a button whose parent is not shown.
    for (QToolButton* b : {det->spNew, det->spCopy, det->spExp}) EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    // The device's delete button is one the delete-button setting shows; no version is deleted from here.
    EXPECT_EQ(det->spDelete->isHidden(), !device);
    EXPECT_FALSE(det->spDelete->isEnabled());
    EXPECT_EQ(det->Handbuch->spChoose->objectName(), device ? QStringLiteral("spHandbuch22") : QStringLiteral("spHandbuch14"));
    EXPECT_EQ(det->Handbuch->spChoose->toolTip(), QStringLiteral("Auswahl Handbuch (Datei)"));
    EXPECT_EQ(det->Handbuch->spExec->toolTip(), QStringLiteral("Öffne Handbuch"));
    EXPECT_EQ(det->cboPart->objectName(), device ? QStringLiteral("cboPGVersBauteil") : QStringLiteral("cboPVersBauteil"));
    EXPECT_EQ(det->spGotoPart->objectName(), device ? QStringLiteral("spGotoBauteil9") : QStringLiteral("spGotoBauteil5"));
    EXPECT_EQ(det->spGotoCase->objectName(), device ? QStringLiteral("spGotoBauteilLG9") : QStringLiteral("spGotoBauteilLG5"));
    for (QToolButton* b : det->spDates) EXPECT_EQ(b->toolTip(), QStringLiteral("Auswahl Datum"));
    EXPECT_EQ(det->grdVersB->objectName(), device ? QStringLiteral("grdPGVersB") : QStringLiteral("grdPVersB"));
    EXPECT_EQ(det->qVersB->Name, device ? QStringLiteral("qPGVersB") : QStringLiteral("qPVersB"));
    // The name edits and the Info edit live in the panel.
    TProjRecPos* rp = RecPosOf(page);
    ASSERT_NE(rp, nullptr);
    // This edit belongs to the record position object but sits in the version panel, so disabling
    // the panel disables it as well.
    EXPECT_TRUE(det->Panel->isAncestorOf(rp->edVersInfo));
    for (TDBEdit* e : det->NameEdits) EXPECT_TRUE(det->Panel->isAncestorOf(e));
    EXPECT_TRUE(page->versTab->isAncestorOf(det->Bild->HostPanel));
    EXPECT_EQ(det->Bild->HostPanel->objectName(), device ? QStringLiteral("panPGVBild") : QStringLiteral("panPVBild"));
}

TEST_P(ProjVersDet, EditingTheNameAndSavingWritesTheVersion)
{
    Open(v.alpha);
    Row(v.v109);
    EXPECT_FALSE(det->spSave->isEnabled());
    det->edBezeichnung->setFocus();
    det->edBezeichnung->selectAll();
    // With the whole text selected the first key replaces it, so the result is "Serie 1" and not a
    // mix with the old name. The keys also have to bring the dataset into edit mode, which in turn
    // enables save and abort.
    QTest::keyClicks(det->edBezeichnung, QStringLiteral("Serie 1"));
    ASSERT_TRUE(Vers()->IsEditing());
    EXPECT_TRUE(det->spSave->isEnabled());
    EXPECT_TRUE(det->spAbort->isEnabled());
    det->spSave->click();
    EXPECT_FALSE(Vers()->IsEditing());
    EXPECT_FALSE(det->spSave->isEnabled());
    // Read from the table and not from the dataset, so it proves that the save reached the
    // database.
    EXPECT_EQ(w.Value("SELECT Bezeichnung FROM projektversion WHERE ID=?", {v.v109}).toString(), QStringLiteral("Serie 1"));
    // The list of the version menu shows the new name at once (its cache dropped the old one).
    EXPECT_EQ(page->List->VersionText(v.v109), QStringLiteral("Serie 1 (1.0.9 B)"));

    // Abort gives the stored text back and writes nothing.
    det->edBezeichnung->selectAll();
    // The second edit starts from the saved "Serie 1", so that is the text abort has to bring
    // back, not the "1.0.9" of the seed.
    QTest::keyClicks(det->edBezeichnung, QStringLiteral("Verworfen"));
    ASSERT_TRUE(Vers()->IsEditing());
    det->spAbort->click();
    EXPECT_EQ(det->edBezeichnung->text(), QStringLiteral("Serie 1"));
    EXPECT_EQ(w.Value("SELECT Bezeichnung FROM projektversion WHERE ID=?", {v.v109}).toString(), QStringLiteral("Serie 1"));
}

TEST_P(ProjVersDet, TheDescriptionMemoIsTypedAndSaved)
{
    Open(v.alpha);
    Row(v.v109);
    // findChild returns null unless both type and name fit, so this also checks that the memo
    // carries the name of its page.
    auto* memo = m->findChild<TDBMemo*>(device ? QStringLiteral("DBMemoProjektGVers") : QStringLiteral("DBMemoProjektVers"));
    ASSERT_NE(memo, nullptr);
    ASSERT_TRUE(memo->isVisible());
    ASSERT_FALSE(memo->isReadOnly());
    memo->setFocus();
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("Erste Serie"));
    ASSERT_TRUE(Vers()->IsEditing());
    ASSERT_TRUE(det->spSave->isEnabled());
    QTest::mouseClick(det->spSave, Qt::LeftButton);
    EXPECT_FALSE(Vers()->IsEditing());
    EXPECT_EQ(w.Value("SELECT Beschreibung FROM projektversion WHERE ID=?", {v.v109}).toString(), QStringLiteral("Erste Serie"));
}

TEST_P(ProjVersDet, ThePseudoRowAndReadOnlyModeLockThePanel)
{
    Open(v.alpha);
    Row(0);
    EXPECT_EQ(Vers()->FieldByName(QStringLiteral("Status"))->DisplayText(), QStringLiteral("<aktuell>"));
    // Qt passes the disabled state of a parent on to its children, so the name edit below is
    // disabled along with the panel.
    EXPECT_FALSE(det->Panel->isEnabled());
    EXPECT_FALSE(det->edBezeichnung->isEnabled());
    Row(v.v109);
    EXPECT_EQ(Vers()->FieldByName(QStringLiteral("Status"))->DisplayText(), QStringLiteral("Freigabe erteilt"));
    EXPECT_TRUE(det->Panel->isEnabled());
    EXPECT_FALSE(det->edBezeichnung->isReadOnly());
    // The element type is spelled out because combos, buttons and edits have different pointer
    // types, from which a braced list cannot deduce a common one.
    for (QWidget* c : std::initializer_list<QWidget*>{det->cboPart, det->spPart, det->spDates[0], det->spDates[3], det->Handbuch->spChoose})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();

    AppContext().ReadOnlyMode = true;
    // The lock is tested after a change of row, so the test leaves the version and comes back once
    // the flag is set. It does the same after clearing the flag at the end.
    Row(0);
    Row(v.v109);
    EXPECT_TRUE(det->Panel->isEnabled());  // shown, not taking input
    EXPECT_TRUE(det->edBezeichnung->isReadOnly());
    EXPECT_TRUE(det->memo->isReadOnly());
    // Combos have no read-only state in Qt, so they are locked by disabling them, as the buttons
    // are. The variant combo is missing from the enabled list above because it is also disabled
    // when the version has no part.
    for (QWidget* c : std::initializer_list<QWidget*>{det->cboPart, det->cboCase, det->spPart, det->spDates[0], det->spDates[1],
                                                      det->spDates[2], det->spDates[3], det->Handbuch->spChoose})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    // Typing into the locked edit must not even start an edit, and the stored name stays "1.0.9".
    det->edBezeichnung->setFocus();
    QTest::keyClicks(det->edBezeichnung, QStringLiteral("x"));
    EXPECT_FALSE(Vers()->IsEditing());
    EXPECT_EQ(w.Value("SELECT Bezeichnung FROM projektversion WHERE ID=?", {v.v109}).toString(), QStringLiteral("1.0.9"));

    // Back to normal: the panel takes input again.
    AppContext().ReadOnlyMode = false;
    Row(0);
    Row(v.v109);
    EXPECT_FALSE(det->edBezeichnung->isReadOnly());
    EXPECT_TRUE(det->cboPart->isEnabled());
}

TEST_P(ProjVersDet, ThePartComboSetsThePartAndRefillsTheVariants)
{
    Open(v.alpha);
    Row(v.v109);
    // A part with two variants: the part and its name, no variant yet.
    Pick(det->cboPart, x.partPT);
    // The pick alone starts the edit; nothing is in the table until the save further down.
    ASSERT_TRUE(Vers()->IsEditing());
    EXPECT_EQ(Vers()->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt(), x.partPT);
    EXPECT_EQ(Field("Bezeichnung"), device ? QStringLiteral("Gerätetest") : QStringLiteral("Projekttest"));
    // Two variants leave the choice open, so the field stays null until the variant combo is used.
    EXPECT_TRUE(Vers()->FieldByName(QStringLiteral("BauteilVariante_ID"))->IsNull());
    ASSERT_EQ(det->cboCase->count(), 3);  // the empty item and PT-1, PT-2
    EXPECT_TRUE(det->cboCase->isEnabled());
    EXPECT_TRUE(det->spGotoPart->isEnabled());
    // Each jump button depends on its own field: the part is set, the variant is still missing.
    EXPECT_FALSE(det->spGotoCase->isEnabled());
    Pick(det->cboCase, x.varPT2);
    EXPECT_EQ(Vers()->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), x.varPT2);

    // A part with one variant takes it at once, with its barcode and article numbers.
    Pick(det->cboPart, single.part);
    // The variant picked for the former part must not survive the change. The combo now holds the
    // empty item and one variant, so its count is 2 and index 1 is taken without a pick.
    EXPECT_EQ(Vers()->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt(), single.part);
    ASSERT_EQ(det->cboCase->count(), 2);
    EXPECT_EQ(det->cboCase->currentIndex(), 1);
    EXPECT_EQ(Vers()->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), single.variant);
    EXPECT_EQ(Field("Barcode"), QStringLiteral("4001"));
    EXPECT_EQ(Field("ArtikelNr"), QStringLiteral("ET-100"));
    EXPECT_EQ(Field("ArtikelNr2"), QStringLiteral("ET-200"));
    det->spSave->click();
    const QVariantList stored = {w.Value("SELECT Bauteil_ID FROM projektversion WHERE ID=?", {v.v109}),
                                 w.Value("SELECT BauteilVariante_ID FROM projektversion WHERE ID=?", {v.v109}),
                                 w.Value("SELECT Barcode FROM projektversion WHERE ID=?", {v.v109})};
    EXPECT_EQ(stored[0].toLongLong(), single.part);
    EXPECT_EQ(stored[1].toLongLong(), single.variant);
    EXPECT_EQ(stored[2].toString(), QStringLiteral("4001"));
    // The grid shows the part's name.
    EXPECT_EQ(Vers()->FieldByName(QStringLiteral("Bauteil_ID"))->DisplayText(), QStringLiteral("Einzelteil"));

    // Another row and back: the combos follow the stored row.
    Row(0);
    // Leaving the row and returning makes the combos load from the stored row, so they cannot pass
    // by merely keeping the last pick.
    Row(v.v109);
    EXPECT_EQ(det->cboPart->currentData().toLongLong(), single.part);
    EXPECT_EQ(det->cboCase->currentData().toLongLong(), single.variant);

    // The empty item clears part and variant; the copied numbers stay.
    Pick(det->cboPart, 0);
    // The empty item has the data 0, yet the field has to become null, not 0. The last check of
    // this test confirms the same for the stored value.
    EXPECT_TRUE(Vers()->FieldByName(QStringLiteral("Bauteil_ID"))->IsNull());
    EXPECT_TRUE(Vers()->FieldByName(QStringLiteral("BauteilVariante_ID"))->IsNull());
    EXPECT_FALSE(det->cboCase->isEnabled());
    EXPECT_EQ(Field("Barcode"), QStringLiteral("4001"));
    det->spSave->click();
    EXPECT_TRUE(w.Value("SELECT Bauteil_ID FROM projektversion WHERE ID=?", {v.v109}).isNull());
}

TEST_P(ProjVersDet, ThePositionListShowsWhatTheSelectedVersionFroze)
{
    // Version 0 stands for the pseudo row, which lists the current positions of the owner. For x.b
    // that is R1, R2 and R3, while v1 holds its own R2 and R3, and v2 holds R4. The names are
    // compared as a list, so their order counts too.
    const struct {
        qint64 owner, version;
        QStringList names;
    } cases[] = {
        {v.alpha, v.v109, {"F1", "F2"}},
        {v.alpha, 0, {"O1", "O2", "O3", "O4", "O5"}},  // not frozen yet
        {x.b, x.v1, {"R2", "R3"}},                     // the copies that keep the frozen state
        {x.b, x.v2, {"R4"}},
        {x.b, 0, {"R1", "R2", "R3"}},
    };
    for (const auto& c : cases) {
        Open(c.owner);
        Row(c.version);
        // Tag holds the ID of the version whose positions are loaded, 0 for the pseudo row.
        EXPECT_EQ(det->qVersB->Tag, c.version);
        EXPECT_EQ(PositionNames(), c.names) << c.owner << "/" << c.version;
        EXPECT_EQ(det->grdVersB->DataSet(), det->qVersB.get());
    }
    // The status in the words of the position status buttons, the part by its name.
    Open(v.alpha);
    Row(v.v109);
    // The status below belongs to the current position, so F1 has to be located first.
    ASSERT_TRUE(det->qVersB->Locate(QStringLiteral("Bezeichnung"), QStringLiteral("F1")));
    // The expected text is taken from the button itself, so the list and the button must use the
    // same words.
    EXPECT_EQ(det->qVersB->FieldByName(QStringLiteral("Status"))->DisplayText(), page->spPosStatus[2]->toolTip());
    // A version without positions lists none.
    Open(x.b);
    // R4 is the one position of v2 in the table above; without its version ID the version has none
    // left.
    w.DB().ExecuteDirect("UPDATE projektpos SET ProjektVersion_ID=NULL WHERE ProjektVersion_ID=?", {x.v2});
    // The list may already stand on v2, and locating it again would be no change of row. Going
    // through v1 makes sure the positions are read after the update.
    Row(x.v1);
    Row(x.v2);
    EXPECT_TRUE(PositionNames().isEmpty());
}

TEST_P(ProjVersDet, ThePictureStripShowsTheVersionsPicturesReadOnly)
{
    // The picture row and the link to it are written before Open, so the version list reads the
    // new Foto_ID when it loads.
    const qint64 foto = WorkshopInsert(w.DB(), QStringLiteral("foto"),
                                       QList<QPair<QString, QVariant>>{{"Bezeichnung", "Front"}, {"Tabelle", "projektversion"}, {"BildTyp", "png"}});
    w.DB().ExecuteDirect("UPDATE projektversion SET Foto_ID=? WHERE ID=?", {foto, v.v109});
    Open(v.alpha);
    Row(v.v109);
    EXPECT_EQ(det->Bild->DataSet, Vers());
    EXPECT_EQ(det->Bild->FotoID, foto);
    // The strip is read-only although the program is not in read-only mode here.
    EXPECT_TRUE(det->Bild->ReadOnly);
    Row(0);
    // The pseudo row has no picture, and the strip must drop the one of the row before.
    EXPECT_EQ(det->Bild->FotoID, 0);
}

// Runs each test of the suite once per page and ends its name in "Projects" or "Devices". The
// parameter is the address of what the twin functions return by reference, so those objects have
// to outlive the tests.
INSTANTIATE_TEST_SUITE_P(Twins, ProjVersDet, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return std::string(info.param->Typ == 1 ? "Devices" : "Projects"); });

}  // namespace
