// The move and copy menu of the address book's copy buttons in the real main
// window on the workshop: an address merged into another, a contact copied
// under another address or made an address of its own.
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "contacts/AdrPosMove.h"
#include "contacts/ContactsPage.h"
#include "contacts/fAdrInline.h"
#include "parts/fAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Drives the move and copy menu through a real main window and checks the rows it leaves in the
// database. SetUp puts a contact under adrVishay, looks up the menu object on the contacts page
// and shows that address. The tests then set Tag and Contacts by hand: 3 with no dataset acts on
// the address, 4 with the contact dataset acts on the contact. Where an action opens the selection
// dialog, Pick must queue the answer before the action is triggered.
class AdrPosMove : public ::testing::Test {
protected:
    TWorkshop w;
    TfrmMain* m = nullptr;
    TContactsPage* page = nullptr;
    qint64 contact = 0;
    TAdrPosMove* pm = nullptr;
    TTestResponder responder;

    void SetUp() override
    {
        using R = QList<QPair<QString, QVariant>>;
        contact = WorkshopInsert(w.DB(), QStringLiteral("adr"), R{{"Bezeichnung", "Frau Kontakt"}, {"ID_ID", w.Ids().adrVishay},
                                                                  {"Telefon", "0815"}});
        m = w.Main();
        page = m->Contacts;
        pm = page->findChild<TAdrPosMove*>(QStringLiteral("AdrPosMove"));
        ASSERT_NE(pm, nullptr);
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabAdr")));
        QApplication::processEvents();
        // Reopening runs the address query again, so ShowAddress locates its row in a freshly read
        // list.
        RefreshAddresses();
        ShowAddress(w.Ids().adrVishay);
    }
    void RefreshAddresses()
    {
        page->qAdr->Close();
        page->qAdr->Open();
    }
    void ShowAddress(qint64 id)
    {
        // A failed ASSERT leaves just this helper; the calling test carries on with its next line.
        ASSERT_TRUE(page->qAdr->Locate(QStringLiteral("ID"), id));
        page->dsAdrDataChange(false);
    }
    // The selection dialog answers with the row of `target`.
    void Pick(qint64 target, const char* caption)
    {
        // The answer is queued first because trigger() does not return while the modal dialog is
        // open. The lambda captures by value, as it runs after Pick has returned; caption must
        // therefore point to a string that lives on, such as a literal.
        responder.ExpectModalRun("frmAuswahl", [target, caption](QWidget* wdg) {
            auto* dlg = static_cast<TfrmAuswahl*>(wdg);
            EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(caption));
            TDataSet* q = dlg->ModeQuery();
            ASSERT_TRUE(q && q->Active());
            ASSERT_TRUE(q->Locate(QStringLiteral("ID"), target));
            dlg->btnOK->click();
            // If OK did not close the dialog, cancelling ends the modal run so that trigger() can
            // return and the checks fail instead of hanging.
            if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
        });
    }
    QVariant Db(const char* sql, const QVariantList& v) { return w.Value(QString::fromUtf8(sql), v); }
};

TEST_F(AdrPosMove, EntriesByContext)
{
    pm->Tag = 3;
    pm->Contacts = nullptr;
    pm->Popup();
    EXPECT_TRUE(pm->mnBauteilMove->isEnabled());
    EXPECT_FALSE(pm->mnBauteilCopy->isEnabled());  // addresses are not copied here
    EXPECT_FALSE(pm->mnBauteilZusammenfassen->isVisible());
    EXPECT_FALSE(pm->mnMoveAdrKontakt->isVisible());
    pm->Tag = 4;
    pm->Contacts = page->frmKontakte->qAdrK;
    pm->Popup();
    EXPECT_TRUE(pm->mnBauteilMove->isEnabled());
    EXPECT_TRUE(pm->mnBauteilCopy->isEnabled());
    EXPECT_TRUE(pm->mnMoveAdrKontakt->isVisible());
}

TEST_F(AdrPosMove, AContactIsCopiedThenMadeAnAddressOfItsOwn)
{
    TDataSet* k = page->frmKontakte->qAdrK;
    ASSERT_TRUE(k->Active());
    ASSERT_TRUE(k->Locate(QStringLiteral("ID"), contact));
    pm->Tag = 4;
    pm->Contacts = k;
    Pick(w.Ids().adrReichelt, "Kopiere Eintrag");
    pm->mnBauteilCopy->trigger();
    EXPECT_EQ(Db("SELECT COUNT(*) FROM adr WHERE Bezeichnung='Frau Kontakt' AND ID_ID=? AND Telefon='0815'", {w.Ids().adrReichelt}).toInt(), 1);
    EXPECT_EQ(Db("SELECT ID_ID FROM adr WHERE ID=?", {contact}).toLongLong(), w.Ids().adrVishay);

    // The contact is located through k, so its address has to be the shown one again before the
    // second action.
    ShowAddress(w.Ids().adrVishay);
    ASSERT_TRUE(k->Locate(QStringLiteral("ID"), contact));
    // The dialog row with ID -1 means no parent address: the contact's ID_ID becomes NULL and it
    // turns into an address itself.
    Pick(-1, "Verschiebe Eintrag");
    pm->mnBauteilMove->trigger();
    EXPECT_TRUE(Db("SELECT ID_ID FROM adr WHERE ID=?", {contact}).isNull());
    // The list follows the moved record, which now counts as an address, and the first tab is in
    // front.
    EXPECT_EQ(page->qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt(), contact);
    EXPECT_EQ(page->pgAdr->currentIndex(), 0);
}

TEST_F(AdrPosMove, AnAddressMergedIntoAnotherBecomesItsContact)
{
    const int refs = Db("SELECT COUNT(*) FROM bauteilvariante WHERE Adr_ID=?", {w.Ids().adrVishay}).toInt();
    // Without at least one reference the counts below would compare 0 with 0 and prove nothing.
    ASSERT_GT(refs, 0);
    pm->Tag = 3;
    pm->Contacts = nullptr;
    Pick(w.Ids().adrReichelt, "Verschiebe Eintrag");
    pm->mnBauteilMove->trigger();
    EXPECT_EQ(Db("SELECT ID_ID FROM adr WHERE ID=?", {w.Ids().adrVishay}).toLongLong(), w.Ids().adrReichelt);
    // The merged address takes its contact along: both end up directly under adrReichelt, so no
    // contact hangs below another contact.
    EXPECT_EQ(Db("SELECT ID_ID FROM adr WHERE ID=?", {contact}).toLongLong(), w.Ids().adrReichelt);
    EXPECT_EQ(Db("SELECT COUNT(*) FROM bauteilvariante WHERE Adr_ID=?", {w.Ids().adrVishay}).toInt(), 0);
    // Equality with refs also relies on adrReichelt having no variants of its own before the
    // merge.
    EXPECT_EQ(Db("SELECT COUNT(*) FROM bauteilvariante WHERE Adr_ID=?", {w.Ids().adrReichelt}).toInt(), refs);
    EXPECT_EQ(page->qAdr->FieldByName(QStringLiteral("ID"))->AsLargeInt(), w.Ids().adrReichelt);
    EXPECT_EQ(page->pgAdr->currentIndex(), 1);
}

}  // namespace
