// The document register and the documents pages of projects and devices in
// the real main window, driven through their controls.
#include "app/fMain.h"
#include "db/AppContext.h"
#include "devices/DevicesPage.h"
#include "documents/DokuRegisterPage.h"
#include "documents/OwnerDokuPage.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/ProjectsPage.h"
#include "support/PageView.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopDocs.h"
#include "support/WorkshopProjects.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "common/SharedHandlers.h"

namespace {

// A right click on a status filter button opens its menu (found by its name in
// the main window); the item of the status, or null.
QAction* DocStatusItem(TfrmMain* m, QToolButton* filter, const QString& menuName, int status)
{
    // The click comes first because the menu is accepted only if it is visible afterwards; a menu
    // that exists but did not open gives null.
    RightClick(filter);
    auto* menu = m->findChild<QMenu*>(menuName);
    if (!menu || !menu->isVisible()) return nullptr;
    // The popup is closed again before its items are read. The actions belong to the menu and stay
    // usable, so the caller can trigger one without the menu being open.
    menu->hide();
    for (QAction* a : menu->actions())
        if (a->data().toInt() == status) return a;
    return nullptr;
}

// Walks the rows the dataset currently shows, so a filtered row counts as missing. The walk moves
// the cursor: it ends on the row found, or past the last one, and a test that needs a certain
// record has to locate it again.
bool DocShown(TDataSet* q, qint64 id)
{
    for (q->First(); !q->Eof(); q->Next())
        if (q->FieldByName(QStringLiteral("ID"))->AsLargeInt() == id) return true;
    return false;
}

// Fixture for the register page. The documents are written into the workshop's database and linked
// to projNetzteil while the members are built, so w has to come before d. SetUp then fetches the
// window, shows the project tab and the register's sheet, and lets pending events run before it
// requires an open list. If that fails, the test body does not run.
class Register : public ::testing::Test {
protected:
    TWorkshop w;
    TWorkshopDocIds d = AddWorkshopDocs(w.DB(), w.Ids().projNetzteil);
    TfrmMain* m = nullptr;
    TDokuRegisterPage* p = nullptr;
    void SetUp() override
    {
        m = w.Main();
        p = m->Docs;
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabProjekt")));
        m->pgProjMain->setCurrentWidget(p->tabPDoku);
        QApplication::processEvents();
        ASSERT_TRUE(p->qDoku->Active());
    }
    void Go(qint64 id) { ASSERT_TRUE(p->qDoku->Locate(QStringLiteral("ID"), id)); }
    void Type(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
};

TEST_F(Register, ListsTheActiveDocumentsAndWhoUsesThem)
{
    EXPECT_EQ(p->qDoku->RecordCount(), 3);
    Go(d.schaltplan);
    ASSERT_TRUE(p->qDokuB->Active());
    EXPECT_EQ(p->qDokuB->RecordCount(), 1);
    EXPECT_EQ(p->qDokuB->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().projNetzteil);
    // A released document is locked on its page: its status stays.
    EXPECT_TRUE(p->dbedDokuBez->isReadOnly());
    EXPECT_TRUE(p->spStatus[2]->isChecked());
    // The document has status 2. The click on another status must neither open an edit nor leave
    // the clicked button checked.
    p->spStatus[0]->click();
    EXPECT_FALSE(p->qDoku->IsEditing());
    EXPECT_TRUE(p->spStatus[2]->isChecked());
    EXPECT_EQ(p->qDoku->FieldByName(QStringLiteral("Status"))->DisplayText(), QStringLiteral("Freigabe erteilt"));
}

TEST_F(Register, DuplicateDesignationIsNeverWritten)
{
    p->spPDNew->click();
    ASSERT_EQ(p->qDoku->State(), dsInsert);
    Type(p->dbedDokuBez, QStringLiteral("BOHRPLAN"));
    TTestResponder r;
    // Answering no keeps the new row in insert state with nothing written, so the same row can
    // take another designation below.
    r.ExpectMessage(QStringLiteral("Dokumentation existiert bereits"), mrNo);
    p->spPDSave->click();
    r.Verify();
    EXPECT_EQ(p->qDoku->State(), dsInsert);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM doku WHERE LOWER(Bezeichnung)='bohrplan'").toInt(), 1);
    // A designation with a wildcard is no duplicate.
    Type(p->dbedDokuBez, QStringLiteral("Bohr%"));
    // Read as a LIKE pattern, Bohr% would match the existing Bohrplan and the save would be
    // refused. A literal comparison finds nothing, and the row is posted.
    p->spPDSave->click();
    EXPECT_EQ(p->qDoku->State(), dsBrowse);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM doku WHERE Bezeichnung='Bohr%'").toInt(), 1);
}

TEST_F(Register, DuplicateJumpShowsTheExistingDocumentEvenWhenFiltered)
{
    Go(d.schaltplan);
    p->spPDokuFilter->click();  // only status 2
    // The filter follows the current row's status, so only schaltplan is left. The document to
    // jump to has status 0 and is outside the list at this point.
    ASSERT_EQ(p->qDoku->RecordCount(), 1);
    p->spPDNew->click();
    Type(p->dbedDokuBez, QStringLiteral("Bedienungsanleitung"));
    TTestResponder r;
    r.ExpectMessage(QStringLiteral("Dokumentation existiert bereits"), mrYes);
    p->spPDSave->click();
    QApplication::processEvents();
    EXPECT_FALSE(p->qDoku->IsEditing());
    // The jump has to lift the filter, because a row that the filter hides could not become the
    // current one.
    EXPECT_FALSE(p->spPDokuFilter->isChecked());
    EXPECT_EQ(p->qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt(), d.anleitung);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM doku WHERE Bezeichnung='Bedienungsanleitung'").toInt(), 1);
}

TEST_F(Register, TheStatusMenuHidesAnUntickedStatus)
{
    const int all = p->qDoku->RecordCount();
    // The item of status 0, which anleitung has. It starts ticked: the first trigger hides that
    // status and checks the filter button, the second restores the full list and releases the
    // button.
    QAction* unreleased = DocStatusItem(m, p->spPDokuFilter, QStringLiteral("popPDokuStatus"), 0);
    ASSERT_NE(unreleased, nullptr);
    unreleased->trigger();
    EXPECT_TRUE(p->spPDokuFilter->isChecked());
    EXPECT_FALSE(DocShown(p->qDoku, d.anleitung));
    EXPECT_TRUE(DocShown(p->qDoku, d.schaltplan));
    unreleased->trigger();
    EXPECT_FALSE(p->spPDokuFilter->isChecked());
    EXPECT_EQ(p->qDoku->RecordCount(), all);
}

TEST_F(Register, MissingDesignationIsAsked)
{
    p->spPDNew->click();
    TTestResponder r;
    r.ExpectMessage(QStringLiteral("Bitte Bezeichnung eingeben!"), mrOK);
    p->spPDSave->click();
    EXPECT_EQ(p->qDoku->State(), dsInsert);
    // Without the hook, Cancel drops the unfinished row directly and the test ends with no pending
    // insert.
    p->qDoku->BeforeCancel = nullptr;
    p->qDoku->Cancel();
}

TEST_F(Register, ArchivingMovesToTheNextRowAndTakesTheVersions)
{
    Go(d.schaltplan);
    ASSERT_TRUE(p->dbPDokuArchiv->isEnabled());  // released documents go to the archive too
    p->dbPDokuArchiv->click();
    p->spPDSave->click();
    EXPECT_EQ(p->qDoku->RecordCount(), 2);
    EXPECT_EQ(p->qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt(), d.bohrplan);  // it was the last: the one before
    // Rev1 and Rev2 are separate rows that refer to the document by ID_ID_Version; archiving it
    // has to mark both.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM doku WHERE ID_ID_Version=? AND Archiv=1", {d.schaltplan}).toInt(), 2);
    p->spPDokuArchiv->click();
    EXPECT_EQ(p->qDoku->RecordCount(), 2);  // the archived report and the plan
    // In the version history a version row's box is disabled.
    Go(d.schaltplan);
    // The history brings the older versions into the list; without it the Locate for Rev1 would
    // find no row.
    p->spPDokuVersion->click();
    ASSERT_TRUE(p->qDoku->Locate(QStringLiteral("ID"), d.schaltplanRev1));
    EXPECT_FALSE(p->dbPDokuArchiv->isEnabled());
    EXPECT_FALSE(p->spPDDelete->isEnabled());
}

// "Version erzeugen" of a document stores the date typed in "Neue Version";
// one it cannot read is refused and nothing is written.
TEST_F(Register, TheTypedVersionDateIsStored)
{
    // Starts the document without a version, so that a refused date can be told from a written
    // one. The change goes past the dataset, hence the Refresh before the row is located.
    w.Value("UPDATE doku SET Version=NULL WHERE ID=?", {d.bohrplan});
    p->qDoku->Refresh();
    Go(d.bohrplan);
    auto* menu = m->findChild<QMenu*>(QStringLiteral("popPDVers"));
    ASSERT_NE(menu, nullptr);
    QAction* make = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("mnPDVersNew")) make = a;
    ASSERT_NE(make, nullptr);
    // An invalid QDate marks input that has to be refused. That case runs first, while the version
    // is still empty; the second would fill it. 1.12.26 is read as day, month and two-digit year:
    // 1 December 2026.
    for (const auto& [typed, stored] : {std::pair{"morgen", QDate()}, {"1.12.26", QDate(2026, 12, 1)}}) {
        SCOPED_TRACE(typed);
        // The menu is not really opened, so its signal is sent by hand to let the page update the
        // items before the enabled state is checked.
        emit menu->aboutToShow();
        ASSERT_TRUE(make->isEnabled());
        TTestResponder r;
        // The callback is registered before the trigger because the dialog runs modally, and the
        // test cannot act on it until trigger returns. The names typed and stored are captured as
        // copies under the same names, since C++17 does not let a lambda capture structured
        // bindings directly.
        r.ExpectModalRun(QStringLiteral("frmVersNew"), [&, typed = typed, stored = stored](QWidget* dlg) {
            auto* date = dlg->findChild<QLineEdit*>(QStringLiteral("edDatum"));
            auto* version = dlg->findChild<QLineEdit*>(QStringLiteral("edVersion"));
            auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("btnOK"));
            Type(version, QStringLiteral("2"));
            date->selectAll();
            QTest::keyClicks(date, QLatin1String(typed));
            QTest::mouseClick(ok, Qt::LeftButton);
            // With a readable date OK ends the dialog and nothing is left to do. A refused date
            // leaves it open, and Cancel has to be clicked or the modal run would not end.
            if (stored.isValid()) return;
            EXPECT_TRUE(dlg->isVisible());
            QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        });
        if (!stored.isValid()) r.ExpectMessage(QStringLiteral("kein gültiges Datum"), mrOK);
        make->trigger();
        r.Verify();
        const QVariantList row = w.Rows("SELECT Version, Datum FROM doku WHERE ID=?", {d.bohrplan}).value(0);
        if (!stored.isValid()) {
            // Either NULL or an empty text counts as no version, so the check does not depend on
            // how the field is stored.
            EXPECT_TRUE(row.value(0).isNull() || row.value(0).toString().isEmpty());
            continue;
        }
        EXPECT_EQ(row.value(0).toString(), QStringLiteral("2"));
        EXPECT_EQ(row.value(1).toDateTime().date(), stored);
    }
}

TEST_F(Register, DeleteTakesVersionsWithTheirPicturesAndUnlinksProjects)
{
    Go(d.schaltplan);
    TTestResponder r;
    r.ExpectMessage(QString(), mrYes);
    p->spPDDelete->click();
    r.Verify();
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM doku WHERE ID=? OR ID_ID_Version=?", {d.schaltplan, d.schaltplan}).toInt(), 0);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM foto WHERE ID IN (?,?,?)", {d.fotoSchaltplan, d.fotoRev1, d.fotoRev2}).toInt(), 0);
    EXPECT_TRUE(w.Value("SELECT Doku_ID FROM projektdoku WHERE ID=?", {d.pdSchaltplan}).isNull());
    // The project's row is still there with its own designation; deleting the register document
    // only empties Doku_ID.
    EXPECT_EQ(w.Value("SELECT Bezeichnung FROM projektdoku WHERE ID=?", {d.pdSchaltplan}).toString(), QStringLiteral("Schaltplan"));
}

TEST_F(Register, TopicFilterKeepsTheCurrentTopic)
{
    Go(d.bohrplan);
    // The filter value is the topic of the current row, which is why bohrplan is located first.
    // One document has that topic.
    p->spFilterDokuThema->click();
    EXPECT_EQ(p->qDoku->RecordCount(), 1);
    p->spFilterDokuThema->click();
    EXPECT_EQ(p->qDoku->RecordCount(), 3);
    // With sub-topics from the picker: "Elektrik" and everything below it.
    TDokuThemaFilter f{true, QStringLiteral("Elektrik"), true};
    // Schaltplan lies one level down, under Elektrik/Schaltplan. It is found only because the last
    // member asks for sub-topics.
    p->SetThemaFilter(f);
    EXPECT_EQ(p->qDoku->RecordCount(), 1);
    EXPECT_EQ(p->qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt(), d.schaltplan);
}

TEST_F(Register, ReadOnlyModeRefusesEdits)
{
    AppContext().ReadOnlyMode = true;
    Go(d.anleitung);
    // Run by hand so that the controls follow the flag before they are checked.
    p->DataChange();
    EXPECT_TRUE(p->dbedDokuBez->isReadOnly());
    p->spStatus[3]->click();
    EXPECT_FALSE(p->qDoku->IsEditing());
    EXPECT_EQ(w.Value("SELECT Status FROM doku WHERE ID=?", {d.anleitung}).toInt(), 0);
    AppContext().ReadOnlyMode = false;
}

// Opens the grid's in-place editor of a column as F2 does; nullptr when the grid gives none.
QComboBox* EditCell(TDBGrid* g, TDataSet* ds, const char* field)
{
    TColumn* c = g->Columns().ColumnByFieldName(QLatin1String(field));
    if (!c) return nullptr;
    g->setFocus();
    // RecNo counts from 1 and model rows from 0, so the third record is row 2. The current record
    // therefore decides which cell is opened.
    g->setCurrentIndex(g->model()->index(ds->RecNo() - 1, c->Index()));
    g->edit(g->currentIndex());
    // Combo boxes that are children of the grid but hidden are passed over; only the editor now on
    // screen is wanted.
    for (QComboBox* b : g->findChildren<QComboBox*>())
        if (b->isVisible()) return b;
    return nullptr;
}

// Imitates a choice by the user. setCurrentIndex alone does not send activated, and the explicit
// signal also goes out when the index stays the same, which lets a test pick the present value
// again.
void Pick(QComboBox* c, int index)
{
    c->setCurrentIndex(index);
    emit c->activated(index);
}

TEST_F(Register, GridEditorsSetTheFlagsAndTheTopic)
{
    Go(d.anleitung);
    QComboBox* autoNr = EditCell(p->grdPDoku, p->qDoku, "AutoNr");
    ASSERT_NE(autoNr, nullptr);
    EXPECT_EQ(autoNr->objectName(), QStringLiteral("GridJaNein"));
    EXPECT_EQ(autoNr->currentText(), QStringLiteral("Nein"));
    // The value it already has starts no edit.
    Pick(autoNr, 0);
    EXPECT_EQ(p->qDoku->State(), dsBrowse);
    Pick(autoNr, 1);
    ASSERT_EQ(p->qDoku->State(), dsEdit);
    EXPECT_EQ(p->qDoku->FieldByName(QStringLiteral("AutoNr"))->AsInteger(), 1);
    p->spPDSave->click();
    EXPECT_EQ(w.Value("SELECT AutoNr FROM doku WHERE ID=?", {d.anleitung}).toInt(), 1);

    // The topic column offers the page's topics and writes the row's topic.
    auto* thema = dynamic_cast<TDBComboBox*>(EditCell(p->grdPDoku, p->qDoku, "Thema"));
    // The cast gives null both when no editor opened and when the editor is a plain combo box
    // without a data field.
    ASSERT_NE(thema, nullptr);
    // findText returns -1 for a missing text, so at least 1 means that the topic is in the list
    // and is not its first entry.
    EXPECT_GE(thema->findText(QStringLiteral("Mechanik")), 1);
    EXPECT_EQ(thema->DataField(), QStringLiteral("Thema"));

    // The hidden archive column has the same list; setting it ticks the page's box.
    QWidget* editor = nullptr;
    // A hidden column has no cell to open, so the grid's handler is asked directly. It hands back
    // its choice through editor, which stays null if it offers nothing.
    p->grdPDoku->OnSelectEditor(p->grdPDoku, 0, p->qDoku->FieldByName(QStringLiteral("Archiv")), editor);
    auto* archiv = qobject_cast<QComboBox*>(editor);
    ASSERT_NE(archiv, nullptr);
    Pick(archiv, 1);
    EXPECT_TRUE(p->dbPDokuArchiv->isChecked());
    p->spPDSave->click();
    EXPECT_EQ(w.Value("SELECT Archiv FROM doku WHERE ID=?", {d.anleitung}).toInt(), 1);
}

TEST_F(Register, GridGivesNoEditorInReadOnlyMode)
{
    Go(d.anleitung);
    AppContext().ReadOnlyMode = true;
    // One pointer goes through all three calls and has to be null at the end. The fields cover a
    // flag, the topic and an option column.
    QWidget* editor = nullptr;
    for (const char* n : {"AutoNr", "Thema", "OptA"})
        p->grdPDoku->OnSelectEditor(p->grdPDoku, 0, p->qDoku->FieldByName(QLatin1String(n)), editor);
    AppContext().ReadOnlyMode = false;
    EXPECT_EQ(editor, nullptr);
}

// Both twins: one page implementation.
class TwinDocs : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    // Each member needs the ones above it: the twin's records go into the database of w, and the
    // documents are linked to x.a. The parameter is already set when gtest constructs the fixture.
    TWorkshop w;
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    TWorkshopDocIds d = AddWorkshopDocs(w.DB(), x.a);
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    TOwnerDokuPage* docs = nullptr;
    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        // The owner pages are reached through the register page, which has one for devices (Typ 1)
        // and one for projects.
        docs = (page->Twin.Typ == 1 ? m->Docs->DeviceDoku : m->Docs->ProjectDoku);
        ASSERT_NE(docs, nullptr);
        // Selects the owner by the ID its tree item holds under Qt::UserRole. This comes before
        // the switch to the documents sheet, so that the query opens for x.a.
        for (QTreeWidgetItemIterator it(page->tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == x.a) page->tree->setCurrentItem(*it);
        QApplication::processEvents();
        ASSERT_EQ(page->List->ID(), x.a);
        page->pgSub->setCurrentWidget(docs->tab);
        QApplication::processEvents();
        ASSERT_TRUE(docs->q->Active());
    }
};

TEST_P(TwinDocs, ListsTheOwnersDocumentsWithTheRegisterValues)
{
    EXPECT_EQ(docs->q->RecordCount(), 2);
    ASSERT_TRUE(docs->q->Locate(QStringLiteral("ID"), d.pdSchaltplan));
    docs->DataChange();
    // The linked row shows the register's designation and status, read-only.
    EXPECT_EQ(docs->edBez->text(), QStringLiteral("Schaltplan Netzteil"));
    EXPECT_TRUE(docs->edBez->isReadOnly());
    EXPECT_TRUE(docs->spStatus[2]->isChecked());
    docs->spStatus[4]->click();
    EXPECT_FALSE(docs->q->IsEditing());
    EXPECT_EQ(docs->cboDoku->currentText(), QStringLiteral("Schaltplan Netzteil"));
    // Its own row shows its own values.
    ASSERT_TRUE(docs->q->Locate(QStringLiteral("ID"), d.pdGehaeuse));
    docs->DataChange();
    EXPECT_EQ(docs->edBez->text(), QStringLiteral("Gehäusezeichnung"));
    EXPECT_FALSE(docs->edBez->isReadOnly());
    // This row has no register link, so the click opens an edit, and the save writes the 3 to
    // projektdoku.
    docs->spStatus[3]->click();
    ASSERT_TRUE(docs->q->IsEditing());
    docs->spSave->click();
    EXPECT_EQ(w.Value("SELECT Status FROM projektdoku WHERE ID=?", {d.pdGehaeuse}).toInt(), 3);
}

TEST_P(TwinDocs, TheStatusMenuHidesAnUntickedStatus)
{
    const int all = docs->q->RecordCount();
    // Each twin has its own menu in the main window, so the name has to follow the parameter; the
    // other twin's menu would not be visible after the click.
    const QString name = GetParam()->Typ == 1 ? QStringLiteral("popPGDokuStatus") : QStringLiteral("popPPDokuStatus");
    QAction* inWork = DocStatusItem(m, docs->spFilter, name, 1);
    ASSERT_NE(inWork, nullptr) << name.toStdString();
    inWork->trigger();
    EXPECT_TRUE(docs->spFilter->isChecked());
    EXPECT_FALSE(DocShown(docs->q, d.pdGehaeuse));
    EXPECT_LT(docs->q->RecordCount(), all);
    inWork->trigger();
    EXPECT_FALSE(docs->spFilter->isChecked());
    EXPECT_EQ(docs->q->RecordCount(), all);
}

TEST_P(TwinDocs, NewRowBelongsToTheOwnerAndTakesTheRegisterDesignation)
{
    docs->spNew->click();
    ASSERT_EQ(docs->q->State(), dsInsert);
    docs->cboDoku->setCurrentIndex(docs->cboDoku->findText(QStringLiteral("Bohrplan")));
    // Selecting an index in code does not count as a user's choice in Qt. The signal is sent by
    // hand so that the combo's handler links the document.
    emit docs->cboDoku->activated(docs->cboDoku->currentIndex());
    docs->q->FieldByName(QStringLiteral("QuelleDoku"))->SetAsInteger(1);
    docs->spSave->click();
    EXPECT_EQ(docs->q->State(), dsBrowse);
    // If no row was written, value(0) gives an empty row and the checks fail without reading past
    // the end.
    const auto row = w.Rows("SELECT Projekt_ID, Bezeichnung FROM projektdoku WHERE Doku_ID=?", {d.bohrplan}).value(0);
    EXPECT_EQ(row.value(0).toLongLong(), x.a);
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("Bohrplan"));
    // No designation and no link: asked, not written.
    docs->spNew->click();
    TTestResponder r;
    r.ExpectMessage(QStringLiteral("Bitte Bezeichnung eingeben!"), mrOK);
    docs->spSave->click();
    EXPECT_EQ(docs->q->State(), dsInsert);
    docs->q->BeforeCancel = nullptr;
    docs->q->Cancel();
}

TEST_P(TwinDocs, JumpToTheRegisterAndTopicFilter)
{
    ASSERT_TRUE(docs->q->Locate(QStringLiteral("ID"), d.pdSchaltplan));
    docs->DataChange();
    // The topic filter takes the register's topic of a linked row.
    docs->SetThemaFilter({true, QStringLiteral("Elektrik/Schaltplan")});
    EXPECT_EQ(docs->q->RecordCount(), 1);
    docs->SetThemaFilter({});
    EXPECT_EQ(docs->q->RecordCount(), 2);
    ASSERT_TRUE(docs->q->Locate(QStringLiteral("ID"), d.pdSchaltplan));
    docs->DataChange();
    ASSERT_TRUE(docs->spGotoDoku->isEnabled());
    // The target is the linked document, not the row's own ID, so the register has to stand on
    // schaltplan afterwards.
    docs->spGotoDoku->click();
    EXPECT_EQ(m->pgProjMain->currentWidget(), m->Docs->tabPDoku);
    EXPECT_EQ(m->Docs->qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt(), d.schaltplan);
}

TEST_P(TwinDocs, GridCopiesOfThePanelCombosRunItsHandlers)
{
    ASSERT_TRUE(docs->q->Locate(QStringLiteral("ID"), d.pdGehaeuse));
    docs->DataChange();
    // Asks the grid's handler for the editor of a field without opening a cell. The result is null
    // if the handler sets none or sets something other than a combo box.
    auto editorOf = [&](const char* n) {
        QWidget* e = nullptr;
        docs->grid->OnSelectEditor(docs->grid, 0, docs->q->FieldByName(QLatin1String(n)), e);
        return qobject_cast<QComboBox*>(e);
    };
    // The document column: a copy of the document combo; its choice links the row and shows in the panel.
    QComboBox* doku = editorOf("Doku_ID");
    ASSERT_NE(doku, nullptr);
    ASSERT_EQ(doku->count(), docs->cboDoku->count());
    // Here the index change alone has to link the row; activated is not sent. The ID is looked up
    // in the item data, so the order of the list does not matter.
    doku->setCurrentIndex(doku->findData(d.bohrplan));
    ASSERT_EQ(docs->q->State(), dsEdit);
    EXPECT_EQ(docs->q->FieldByName(QStringLiteral("Doku_ID"))->AsLargeInt(), d.bohrplan);
    EXPECT_EQ(docs->cboDoku->currentText(), QStringLiteral("Bohrplan"));
    // The source flag from the grid switches the panel to the register's values.
    QComboBox* quelle = editorOf("QuelleDoku");
    ASSERT_NE(quelle, nullptr);
    Pick(quelle, 1);
    EXPECT_EQ(docs->q->FieldByName(QStringLiteral("QuelleDoku"))->AsInteger(), 1);
    // The designation field is bound to another column now, the one with the register's text, and
    // is locked because that text does not belong to this row.
    EXPECT_EQ(docs->edBez->DataField(), QStringLiteral("DokuBez"));
    EXPECT_TRUE(docs->edBez->isReadOnly());
    // A part with a single variant takes it at once, as in the panel.
    QComboBox* part = editorOf("Bauteil");
    ASSERT_NE(part, nullptr);
    part->setCurrentIndex(part->findData(w.Ids().part10k));
    EXPECT_EQ(docs->q->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt(), w.Ids().part10k);
    // Only the part was chosen. The variant ID has to be filled in by the handler, since the part
    // offers just one.
    EXPECT_EQ(docs->q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), w.Ids().var10k);
    EXPECT_EQ(docs->cboPart->currentData().toLongLong(), w.Ids().part10k);
    docs->spSave->click();
    const auto row = w.Rows("SELECT Doku_ID, QuelleDoku, Bauteil_ID, BauteilVariante_ID FROM projektdoku WHERE ID=?", {d.pdGehaeuse}).value(0);
    EXPECT_EQ(row.value(0).toLongLong(), d.bohrplan);
    EXPECT_EQ(row.value(1).toInt(), 1);
    EXPECT_EQ(row.value(2).toLongLong(), w.Ids().part10k);
    EXPECT_EQ(row.value(3).toLongLong(), w.Ids().var10k);
}

TEST_P(TwinDocs, GridFlagOnAnEmptyListStartsANewRow)
{
    docs->q->Close();
    // Keeps a copy of the page's owner function. The query is closed before the function is
    // replaced, and DoOpen then opens it for the new owner.
    auto ownerBefore = docs->OwnerID;
    docs->OwnerID = [] { return qint64(999999); };  // an owner without documents
    docs->DoOpen();
    ASSERT_TRUE(docs->q->IsEmpty());
    QWidget* e = nullptr;
    docs->grid->OnSelectEditor(docs->grid, 0, docs->q->FieldByName(QStringLiteral("AutoNr")), e);
    auto* autoNr = qobject_cast<QComboBox*>(e);
    ASSERT_NE(autoNr, nullptr);
    // With no row to edit, the choice has to open an insert, and the picked value has to arrive in
    // that new row.
    Pick(autoNr, 1);
    EXPECT_EQ(docs->q->State(), dsInsert);
    EXPECT_EQ(docs->q->FieldByName(QStringLiteral("AutoNr"))->AsInteger(), 1);
    docs->q->BeforeCancel = nullptr;
    docs->q->Cancel();
    // Put back only after the pending insert is dropped, so the page ends with its own owner
    // function again.
    docs->OwnerID = ownerBefore;
}

// The suite holds pointers, so the twins have to live as long as the tests. The suffix comes from
// Typ: 1 reads Devices, any other value Projects.
INSTANTIATE_TEST_SUITE_P(Twins, TwinDocs, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return info.param->Typ == 1 ? std::string("Devices") : std::string("Projects"); });

}  // namespace
