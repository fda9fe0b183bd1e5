// Deleting a part or a variant on the parts tab of the real main window: the
// lists open on other tabs (orders, projects or devices, their cost positions)
// are read again and no longer name what went.
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopKosten.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Kosten.h"
#include "projects/uKosten.h"
#include "projects/uProjList.h"
#include "projects/uProjekt.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(PartDelete, TheOpenListsOfOrdersProjectsDevicesAndCostsForgetTheDeletedPartOrVariant)
{
    const struct {
        const TProjTwin* twin;
        bool wholePart;  // else only the variant BC847B goes
    } cases[] = {{&ProjectTwin(), true}, {&ProjectTwin(), false}, {&DeviceTwin(), true}, {&DeviceTwin(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.twin->Typ == 1 ? "devices, " : "projects, ") + (c.wholePart ? "part" : "variant"));
        TWorkshop w;
        const TWorkshopIds& id = w.Ids();
        const TWorkshopKosten x = AddWorkshopKosten(w.DB(), *c.twin);
        // The owner is built as BC847B, its first cost position is one, and so is the order line.
        for (const auto& [table, row] : {std::pair{"projekt", x.owner}, std::pair{"kostenpos", x.p1}, std::pair{"bestellen", id.orderBC547}})
            w.DB().ExecuteDirect(QStringLiteral("UPDATE %1 SET Bauteil_ID=?, BauteilVariante_ID=? WHERE ID=?").arg(QLatin1String(table)),
                                 {id.partBC547, id.varBC847B, row});
        TfrmMain* m = w.Main();
        m->resize(1280, 800);
        m->show();

        // The lists as the user left them open on their tabs.
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBestell")));
        QApplication::processEvents();
        TZAbstractQuery* orders = m->Query(QStringLiteral("qBestell"));
        ASSERT_TRUE(orders && orders->Active());
        TProjPage* page = ShowTwinPage(m, *c.twin);
        SelectTwinNode(page, x.owner);
        TProjKostPage* k = page->Kosten;
        ASSERT_NE(k, nullptr);
        page->pgSub->setCurrentWidget(k->kostTab);
        QApplication::processEvents();
        ASSERT_TRUE(k->List->q->Active() && k->List->q->Locate(QStringLiteral("ID"), x.k1));
        k->pgKost->setCurrentWidget(k->posTab);
        QApplication::processEvents();
        TDataSet* owners = page->List->q.get();
        TDataSet* costs = k->List->qPos.get();
        const struct {
            const char* what;
            TDataSet* list;
            qint64 row;
        } lists[] = {{"orders", orders, id.orderBC547}, {"owners", owners, x.owner}, {"cost positions", costs, x.p1}};
        for (const auto& l : lists) {
            ASSERT_TRUE(l.list->Active()) << l.what;
            ASSERT_TRUE(l.list->Locate(QStringLiteral("ID"), l.row)) << l.what;
            ASSERT_EQ(l.list->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(), id.varBC847B) << l.what;
        }

        // Deleted on the parts tab by its own button.
        TPartsPage* p = m->Parts;
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
        QApplication::processEvents();
        p->GotoBauteil(id.partBC547, id.varBC847B);
        QApplication::processEvents();
        QToolButton* del = c.wholePart ? p->spBDelete : p->spBDelete1;
        m->pgBauteil->setCurrentWidget(m->Tab(QLatin1String(c.wholePart ? "tabBBauteil" : "tabBGehause")));
        QApplication::processEvents();
        ASSERT_TRUE(del->isEnabled());
        ASSERT_EQ(p->qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.partBC547);
        ASSERT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.varBC847B);
        {
            TTestResponder r;
            r.ExpectMessage(QStringLiteral("wirklich"), mrYes);
            QTest::mouseClick(del, Qt::LeftButton);
        }
        // The positions list re-reads itself later; that never undoes the delete.
        EXPECT_FALSE(m->DB.InTransaction());
        ASSERT_FALSE(w.Value("SELECT ID FROM bauteilvariante WHERE ID=?", {id.varBC847B}).isValid());
        EXPECT_EQ(w.Value("SELECT ID FROM bauteil WHERE ID=?", {id.partBC547}).isValid(), !c.wholePart);

        for (const auto& l : lists) {
            ASSERT_TRUE(l.list->Active()) << l.what;
            ASSERT_TRUE(l.list->Locate(QStringLiteral("ID"), l.row)) << l.what;
            EXPECT_TRUE(l.list->FieldByName(QStringLiteral("BauteilVariante_ID"))->IsNull()) << l.what;
            EXPECT_EQ(l.list->FieldByName(QStringLiteral("Bauteil_ID"))->IsNull(), c.wholePart) << l.what;
        }
    }
}
