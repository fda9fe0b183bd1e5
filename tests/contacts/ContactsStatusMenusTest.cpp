// The flag menu of the address list and the status buttons and status menu of
// the knowledge base, reached in the real main window by their names and
// driven as a user does: click, right click, a menu item.
#include "app/fMain.h"
#include "contacts/ContactsPage.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "support/PageView.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QSet<qint64> ContactsMenuListed(TDataSet* q)
{
    QSet<qint64> ids;
    for (q->First(); !q->Eof(); q->Next()) ids << q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    q->First();
    return ids;
}

class ContactsStatusMenus : public testing::Test {
protected:
    void SetUp() override
    {
        rule = WorkshopInsert(w.DB(), QStringLiteral("wissen"), {{"Bezeichnung", QStringLiteral("Werkstattregeln")}});
        paste = WorkshopInsert(w.DB(), QStringLiteral("wissen"), {{"Bezeichnung", QString::fromUtf8("Lötpaste dosieren")}});
        m = w.Main();
        page = m->Contacts;
    }
    QToolButton* Button(const char* name)
    {
        auto* b = m->findChild<QToolButton*>(QLatin1String(name));
        if (b) BringIntoView(b);
        return b;
    }
    QMenu* OpenedMenu(const char* name)
    {
        auto* menu = m->findChild<QMenu*>(QLatin1String(name));
        if (!menu || !menu->isVisible()) return nullptr;
        menu->hide();
        return menu;
    }

    TWorkshop w;
    TfrmMain* m = nullptr;
    TContactsPage* page = nullptr;
    qint64 rule = 0, paste = 0;  // knowledge entries without status
};

TEST_F(ContactsStatusMenus, TheFlagMenuListsOnlyTheAddressesOfTheTickedFlag)
{
    QToolButton* filter = Button("spFilterAdrChk");
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(page->qAdr->Active());
    const QSet<qint64> all = ContactsMenuListed(page->qAdr);
    ASSERT_TRUE(all.contains(w.Ids().adrReichelt) && all.contains(w.Ids().adrVishay));
    QTest::mouseClick(filter, Qt::LeftButton);
    QMenu* menu = OpenedMenu("popAdrChk");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 6);
    QAction* supplier = menu->actions()[0];
    EXPECT_EQ(supplier->text(), QStringLiteral("Lieferant"));
    EXPECT_FALSE(supplier->isChecked());
    supplier->trigger();
    EXPECT_TRUE(filter->isChecked());
    const QSet<qint64> suppliers = ContactsMenuListed(page->qAdr);
    EXPECT_TRUE(suppliers.contains(w.Ids().adrReichelt));
    EXPECT_FALSE(suppliers.contains(w.Ids().adrVishay));  // a manufacturer only
    supplier->trigger();
    EXPECT_FALSE(filter->isChecked());
    EXPECT_EQ(ContactsMenuListed(page->qAdr), all);
}

TEST_F(ContactsStatusMenus, AStatusButtonSetsTheEntrysStatusAndTheStatusMenuHidesIt)
{
    QToolButton* statusFilter = Button("spWissenFilterS");
    ASSERT_NE(statusFilter, nullptr);
    TDataSet* q = page->qWissen;
    ASSERT_TRUE(q->Active());
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), paste));
    // Status 3 on the entry, saved with the page's save button.
    QToolButton* three = m->findChild<QToolButton*>(QStringLiteral("spWissenStat3"));
    ASSERT_NE(three, nullptr);
    QTest::mouseClick(three, Qt::LeftButton);
    EXPECT_TRUE(q->IsEditing());
    QTest::mouseClick(m->findChild<QToolButton*>(QStringLiteral("spWSave")), Qt::LeftButton);
    EXPECT_EQ(w.Value("SELECT Status FROM wissen WHERE ID=?", {paste}).toInt(), 3);
    EXPECT_TRUE(three->isChecked());
    // The same button again changes nothing.
    QTest::mouseClick(three, Qt::LeftButton);
    EXPECT_FALSE(q->IsEditing());
    // Unticking status 3 in the status menu hides the entry; an entry without status stays.
    RightClick(statusFilter);
    QMenu* menu = OpenedMenu("popWissenStatus");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 7);
    QAction* item3 = menu->actions()[3];
    item3->trigger();
    EXPECT_TRUE(statusFilter->isChecked());
    QSet<qint64> shown = ContactsMenuListed(q);
    EXPECT_FALSE(shown.contains(paste));
    EXPECT_TRUE(shown.contains(rule));
    item3->trigger();
    EXPECT_FALSE(statusFilter->isChecked());
    shown = ContactsMenuListed(q);
    EXPECT_TRUE(shown.contains(paste) && shown.contains(rule));
}

}  // namespace
