// The address tab follows the address the user chose: whatever route changes
// it (list keys, quick search, filter buttons, jump, new and cancel, delete, a
// sub page shown later), the contacts and the supplier lists are its own, and
// the contacts' write commands are only offered on them.
#include "support/PageView.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "contacts/ContactsPage.h"
#include "contacts/fAdrInline.h"
#include "db/Navigate.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the address tab through a table of routes that change the current address and checks after
// each one that the detail lists match the database. The fixture stores contacts under two
// existing addresses plus one address with none, then opens the tab. For both of the first two sub
// pages, each route starts from a reset and is checked before it runs, after it, and again once
// the other sub page is shown. The live side is read with CurrentId and ColumnOf, the expected
// side comes from SQL on the same tables.
qint64 CurrentId(TDataSet* d)
{
    // Zero means no stored address is current: the query is closed, has no rows, or stands on a
    // new record that has no ID to compare yet.
    return d->Active() && !d->IsEmpty() && d->State() != dsInsert ? d->FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

// The result is sorted so it compares equal to ContactsOf whatever order the grid uses. A closed
// dataset gives an empty list, just like an open one without rows, so callers test Active
// themselves.
QList<qint64> ColumnOf(TDataSet* d, const char* field)
{
    QList<qint64> out;
    if (!d->Active()) return out;
    TField* f = d->FieldByName(QLatin1String(field));
    const int n = d->RecordCount();
    // Reading by row index avoids First and Next, which would move the very record the test is
    // watching.
    for (int r = 0; r < n; ++r) out << d->RowValue(r, f->FieldNo()).toLongLong();
    std::sort(out.begin(), out.end());
    return out;
}

class ContactsFollowTest : public ::testing::Test {
protected:
    TWorkshop w;
    // Bound to w, so w has to stay declared above it: members are initialised in declaration
    // order.
    const TWorkshopIds& id = w.Ids();
    TfrmMain* m = nullptr;
    TContactsPage* c = nullptr;
    qint64 reich = 0, reich2 = 0, vis = 0, empty = 0;

    void SetUp() override
    {
        // ID_ID holds the parent address, and that is what makes an adr row a contact.
        auto contact = [&](const char* name, qint64 parent) {
            return WorkshopInsert(w.DB(), QStringLiteral("adr"),
                                  {{QStringLiteral("Bezeichnung"), QString::fromUtf8(name)}, {QStringLiteral("ID_ID"), parent}});
        };
        reich = contact("Herr Reich", id.adrReichelt);
        reich2 = contact("Frau Elektra", id.adrReichelt);
        vis = contact("Frau Vis", id.adrVishay);
        // No ID_ID, so this is an address of its own. ContactsOf gives an empty list for it, which
        // an open but empty contact list must match.
        empty = WorkshopInsert(w.DB(), QStringLiteral("adr"), {{QStringLiteral("Bezeichnung"), QStringLiteral("Leer GmbH")}});
        m = w.Main();
        c = m->Contacts;
        m->pgMain->setCurrentWidget(c->tabAdr);
        QApplication::processEvents();
        ASSERT_TRUE(c->qAdr->Active());
    }
    QList<qint64> ContactsOf(qint64 adr)
    {
        QList<qint64> ids;
        for (const QVariantList& r : w.Rows("SELECT ID FROM adr WHERE ID_ID = ?", {adr})) ids << r.value(0).toLongLong();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    void ShowSubPage(int i) { ClickTab(c->pgAdr, c->pgAdr->widget(i)); }
    void TypeSearch(const QString& text) { Retype(c->edSchnellsucheAdr, text); }
    // Every route starts with all addresses listed, on `adr`.
    void Reset(qint64 adr)
    {
        // A click toggles the button, so it is only sent when the filter is on; the flag items
        // below are handled the same way.
        if (c->spFilterAdr->isChecked()) QTest::mouseClick(c->spFilterAdr, Qt::LeftButton);
        for (QAction* a : c->adrChkItems)
            if (a->isChecked()) a->trigger();
        TypeSearch(QString());
        // The jump comes last, when no filter can leave the address out of the list.
        Navigator().Go(TNavTarget::Address, adr);
        QApplication::processEvents();
    }

    // Compares what the tab shows with what the tables hold for the current address. The contact
    // list must match on page 1, while an enabled write button demands a match on whichever page
    // is shown.
    void ExpectTheDetailsFollow(const std::string& where)
    {
        SCOPED_TRACE(where);
        QApplication::processEvents();
        const qint64 adr = CurrentId(c->qAdr);
        const int shown = c->pgAdr->currentIndex();
        TDataSet* k = c->frmKontakte->qAdrK;
        // Without a current address this is false even if the list is empty, so the write buttons
        // must be disabled then.
        const bool contactsFollow = adr > 0 && k->Active() && ColumnOf(k, "ID") == ContactsOf(adr);
        if (shown == 1) { EXPECT_TRUE(contactsFollow) << "contacts of " << adr; }
        if (shown != 0 && c->qAdrB1->Active()) {
            // An order belongs to the address as first or as second supplier, so the ID is bound
            // twice.
            for (const QVariantList& r : w.Rows("SELECT ID FROM bestellen WHERE Lief1_Adr_ID = ? OR Lief2_Adr_ID = ?", {adr, adr}))
                EXPECT_TRUE(ColumnOf(c->qAdrB1, "ID").contains(r.value(0).toLongLong())) << "orders of " << adr;
        }
        for (QToolButton* b : {c->frmKontakte->spAKNew, c->frmKontakte->spAKCopy, c->frmKontakte->spAKDelete})
            if (b->isEnabled()) { EXPECT_TRUE(contactsFollow) << b->objectName().toStdString() << " of " << adr; }
    }
};

TEST_F(ContactsFollowTest, EveryRouteToAnotherAddressBringsItsContactsAndButtons)
{
    struct Route {
        const char* name;
        std::function<void()> go;
    };
    // An ASSERT that fails inside a route only leaves that lambda; the loop below still runs its
    // checks.
    const Route routes[] = {
        {"keyboard down",
         [&] {
             c->grdAddr->setFocus();
             QTest::keyClick(c->grdAddr, Qt::Key_Down);
         }},
        {"keyboard up",
         [&] {
             c->grdAddr->setFocus();
             QTest::keyClick(c->grdAddr, Qt::Key_Up);
         }},
        {"quick search locating", [&] { TypeSearch(QStringLiteral("Vis")); }},
        {"filter button",
         [&] {
             TypeSearch(QStringLiteral("Vishay"));
             QTest::mouseClick(c->spFilterAdr, Qt::LeftButton);
             ASSERT_TRUE(c->spFilterAdr->isChecked());
         }},
        {"filter by return", [&] {
             // Matches "Leer GmbH", the address without contacts, so the list has to become empty
             // rather than keep the old rows.
             TypeSearch(QStringLiteral("Leer"));
             QTest::keyClick(c->edSchnellsucheAdr, Qt::Key_Return);
             ASSERT_TRUE(c->spFilterAdr->isChecked());
         }},
        {"flag filter leaving the address out",
         [&] {
             QTest::mouseClick(c->spFilterAdrChk, Qt::LeftButton);
             auto* menu = m->findChild<QMenu*>(QStringLiteral("popAdrChk"));
             ASSERT_NE(menu, nullptr);
             // The click opened the popup; it is hidden and the item triggered directly.
             menu->hide();
             c->adrChkItems[1]->trigger();  // "Hersteller"
             // The flag filter drops Reichelt, where the route began, so the list has to land on
             // another address.
             ASSERT_EQ(CurrentId(c->qAdr), id.adrVishay);
         }},
        {"jump", [&] { Navigator().Go(TNavTarget::Address, id.adrVishay); }},
        {"new, then cancel",
         [&] {
             ASSERT_TRUE(c->spANew->isEnabled());
             QTest::mouseClick(c->spANew, Qt::LeftButton);
             ASSERT_EQ(c->qAdr->State(), dsInsert);
             QTest::mouseClick(c->spAAbort, Qt::LeftButton);
             ASSERT_EQ(c->qAdr->State(), dsBrowse);
         }},
        {"delete",
         [&] {
             // The route deletes an address of its own, which leaves the fixture's rows intact for
             // the passes that follow.
             const qint64 gone = WorkshopInsert(w.DB(), QStringLiteral("adr"), {{QStringLiteral("Bezeichnung"), QStringLiteral("Reichelt Zweig")}});
             // The row was inserted by SQL, so the open query must be refreshed before the jump
             // can find it.
             c->qAdr->Refresh();
             Navigator().Go(TNavTarget::Address, gone);
             QApplication::processEvents();
             ASSERT_EQ(CurrentId(c->qAdr), gone);
             TTestResponder r;
             r.ExpectMessage(QString(), mrYes);
             QTest::mouseClick(c->spADelete, Qt::LeftButton);
             r.Verify();
             ASSERT_EQ(w.Value("SELECT COUNT(*) FROM adr WHERE ID=?", {gone}).toInt(), 0);
         }},
    };
    for (int page : {0, 1}) {
        for (const Route& r : routes) {
            const std::string where = r.name + std::string(" on page ") + std::to_string(page);
            Reset(id.adrReichelt);
            ASSERT_EQ(CurrentId(c->qAdr), id.adrReichelt) << where;
            ShowSubPage(page);
            ASSERT_EQ(c->pgAdr->currentIndex(), page) << where;
            ExpectTheDetailsFollow(where + " (before)");
            r.go();
            ExpectTheDetailsFollow(where);
            // Page 0 goes on to 1 and page 1 back to 0, which also covers a list that is only
            // loaded once its page is shown.
            const int next = 1 - page;
            ShowSubPage(next);
            ExpectTheDetailsFollow(where + ", then page " + std::to_string(next));
        }
    }
}

}  // namespace
