// The document register and the documents pages of projects and devices in
// the real main window, driven through their controls.
#include "app/fMain.h"
#include "db/AppContext.h"
#include "devices/DevicesPage.h"
#include "docs/DocsPage.h"
#include "docs/PDokuPage.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "projects/ProjPage.h"
#include "projects/ProjectsPage.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopDocs.h"
#include "support/WorkshopProjects.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "common/SharedHandlers.h"

namespace {

// Fixture for the register page. Members are built in declaration order: first the workshop
// database, then the sample documents, which are written into it and linked to the project
// projNetzteil, so d must stay below w. SetUp fetches the main window only once that data is in
// place, brings the register's sheet to the front and lets pending events run, after which the
// list query has to be open. A failed assertion in SetUp keeps the test body from running.
class Register : public ::testing::Test {
protected:
    TWorkshop w;
    TWorkshopDocIds d = AddWorkshopDocs(w.DB(), w.Ids().projNetzteil);
    TfrmMain* m = nullptr;
    TDocsPage* p = nullptr;
    void SetUp() override
    {
        m = w.Main();
        p = m->Docs;
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabProjekt")));
        m->pgProjMain->setCurrentWidget(p->tabPDoku);
        QApplication::processEvents();
        ASSERT_TRUE(p->qDoku->Active());
    }
    // The assertion ends only this helper, not the calling test. After a failed Locate the test
    // body goes on, and later failures may just follow from this one.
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
    p->spStatus[0]->click();
    EXPECT_FALSE(p->qDoku->IsEditing());
    EXPECT_TRUE(p->spStatus[2]->isChecked());
    EXPECT_EQ(p->qDoku->FieldByName(QStringLiteral("Status"))->DisplayText(), QStringLiteral("Freigabe erteilt"));
}

TEST_F(Register, DuplicateDesignationIsNeverWritten)
{
    p->spPDNew->click();
    ASSERT_EQ(p->qDoku->State(), dsInsert);
    // The register holds this name in another letter case, so the check has to ignore case to find
    // it.
    Type(p->dbedDokuBez, QStringLiteral("BOHRPLAN"));
    TTestResponder r;
    r.ExpectMessage(QStringLiteral("Dokumentation existiert bereits"), mrNo);
    p->spPDSave->click();
    r.Verify();
    EXPECT_EQ(p->qDoku->State(), dsInsert);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM doku WHERE LOWER(Bezeichnung)='bohrplan'").toInt(), 1);
    // A designation with a wildcard is no duplicate.
    Type(p->dbedDokuBez, QStringLiteral("Bohr%"));
    // This goes into the insert still pending from the refused save. As a LIKE pattern Bohr% would
    // match Bohrplan and stop the save; compared literally it matches nothing, and the row is
    // posted.
    p->spPDSave->click();
    EXPECT_EQ(p->qDoku->State(), dsBrowse);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM doku WHERE Bezeichnung='Bohr%'").toInt(), 1);
}

TEST_F(Register, DuplicateJumpShowsTheExistingDocumentEvenWhenFiltered)
{
    Go(d.schaltplan);
    p->spPDokuFilter->click();  // only status 2
    // The filter takes the status of the current row, here 2. Anleitung has status 0 and is now
    // hidden, which is what the jump has to cope with.
    ASSERT_EQ(p->qDoku->RecordCount(), 1);
    p->spPDNew->click();
    Type(p->dbedDokuBez, QStringLiteral("Bedienungsanleitung"));
    TTestResponder r;
    r.ExpectMessage(QStringLiteral("Dokumentation existiert bereits"), mrYes);
    p->spPDSave->click();
    QApplication::processEvents();
    EXPECT_FALSE(p->qDoku->IsEditing());
    EXPECT_FALSE(p->spPDokuFilter->isChecked());
    EXPECT_EQ(p->qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt(), d.anleitung);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM doku WHERE Bezeichnung='Bedienungsanleitung'").toInt(), 1);
}

TEST_F(Register, MissingDesignationIsAsked)
{
    p->spPDNew->click();
    TTestResponder r;
    r.ExpectMessage(QStringLiteral("Bitte Bezeichnung eingeben!"), mrOK);
    p->spPDSave->click();
    EXPECT_EQ(p->qDoku->State(), dsInsert);
    // The hook is taken off first so that Cancel drops the pending row without running it.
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
    // Both older versions point to the document through ID_ID_Version and have to take over its
    // archive flag, hence 2.
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM doku WHERE ID_ID_Version=? AND Archiv=1", {d.schaltplan}).toInt(), 2);
    p->spPDokuArchiv->click();
    EXPECT_EQ(p->qDoku->RecordCount(), 2);  // the archived report and the plan
    // In the version history a version row's box is disabled.
    Go(d.schaltplan);
    // Older versions are not rows of the normal list, so the history has to be switched on before
    // the Locate below can find Rev1.
    p->spPDokuVersion->click();
    ASSERT_TRUE(p->qDoku->Locate(QStringLiteral("ID"), d.schaltplanRev1));
    EXPECT_FALSE(p->dbPDokuArchiv->isEnabled());
    EXPECT_FALSE(p->spPDDelete->isEnabled());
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
    // The project's own row survives and keeps its own designation, which differs from the
    // register's Schaltplan Netzteil; only the link is emptied.
    EXPECT_EQ(w.Value("SELECT Bezeichnung FROM projektdoku WHERE ID=?", {d.pdSchaltplan}).toString(), QStringLiteral("Schaltplan"));
}

TEST_F(Register, TopicFilterKeepsTheCurrentTopic)
{
    Go(d.bohrplan);
    // Switching on takes the topic of the current row, so the Go above decides the result: one
    // document has bohrplan's topic. The second click brings back all three.
    p->spFilterDokuThema->click();
    EXPECT_EQ(p->qDoku->RecordCount(), 1);
    p->spFilterDokuThema->click();
    EXPECT_EQ(p->qDoku->RecordCount(), 3);
    // With sub-topics from the picker: "Elektrik" and everything below it.
    TDokuThemaFilter f{true, QStringLiteral("Elektrik"), true};
    // Schaltplan is filed under Elektrik/Schaltplan, so a plain comparison with Elektrik would
    // miss it; the last member of the filter takes in the levels below.
    p->SetThemaFilter(f);
    EXPECT_EQ(p->qDoku->RecordCount(), 1);
    EXPECT_EQ(p->qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt(), d.schaltplan);
}

TEST_F(Register, ReadOnlyModeRefusesEdits)
{
    m->ReadOnlyMode = true;
    AppContext().ReadOnlyMode = true;
    Go(d.anleitung);
    p->DataChange();
    EXPECT_TRUE(p->dbedDokuBez->isReadOnly());
    p->spStatus[3]->click();
    EXPECT_FALSE(p->qDoku->IsEditing());
    EXPECT_EQ(w.Value("SELECT Status FROM doku WHERE ID=?", {d.anleitung}).toInt(), 0);
    m->ReadOnlyMode = false;
    AppContext().ReadOnlyMode = false;
}

// Both twins: one page implementation.
class TwinDocs : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    // The order of these three counts: the twin's records go into the database of w, and the
    // documents are then linked to x.a. GetParam works in an initializer because gtest sets the
    // parameter before it builds the fixture.
    TWorkshop w;
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    TWorkshopDocIds d = AddWorkshopDocs(w.DB(), x.a);
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    TPDokuPage* docs = nullptr;
    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        docs = page->Doku;
        ASSERT_NE(docs, nullptr);
        // Tree items hold their record's ID under Qt::UserRole. Making the item of x.a current
        // moves the page's list to that record. Without a match the selection stays as it is, and
        // the ID check below stops the test.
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
    docs->spStatus[3]->click();
    ASSERT_TRUE(docs->q->IsEditing());
    docs->spSave->click();
    EXPECT_EQ(w.Value("SELECT Status FROM projektdoku WHERE ID=?", {d.pdGehaeuse}).toInt(), 3);
}

TEST_P(TwinDocs, NewRowBelongsToTheOwnerAndTakesTheRegisterDesignation)
{
    docs->spNew->click();
    ASSERT_EQ(docs->q->State(), dsInsert);
    docs->cboDoku->setCurrentIndex(docs->cboDoku->findText(QStringLiteral("Bohrplan")));
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted by hand to run the combo's handler.
    emit docs->cboDoku->activated(docs->cboDoku->currentIndex());
    docs->q->FieldByName(QStringLiteral("QuelleDoku"))->SetAsInteger(1);
    docs->spSave->click();
    EXPECT_EQ(docs->q->State(), dsBrowse);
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
    // The jump switches the sheet and also moves the register to the linked document: the ID
    // expected below is that of schaltplan, not that of the project's row.
    docs->spGotoDoku->click();
    EXPECT_EQ(m->pgProjMain->currentWidget(), m->Docs->tabPDoku);
    EXPECT_EQ(m->Docs->qDoku->FieldByName(QStringLiteral("ID"))->AsLargeInt(), d.schaltplan);
}

// Only addresses are stored, so both functions have to return references to objects that outlive
// the test run. The lambda supplies the name suffix: Typ 1 gives Devices, anything else Projects,
// as in Twins/TwinDocs.JumpToTheRegisterAndTopicFilter/Devices.
INSTANTIATE_TEST_SUITE_P(Twins, TwinDocs, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return info.param->Typ == 1 ? std::string("Devices") : std::string("Projects"); });

}  // namespace
