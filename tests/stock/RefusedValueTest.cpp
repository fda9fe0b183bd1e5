// A typed value a field cannot hold, saved through the real main window: one
// German message names the field and the text, the cursor is back in that
// field, nothing is written and the record stays open for a correction.
#include "app/fMain.h"
#include "parts/CasePage.h"
#include "platform/widgets/DBGrid.h"
#include "parts/PartsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "stock/PartStockPage.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include <QApplication>
#include <QDate>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(RefusedValue, IsToldWithItsFieldAndTextAndNothingIsWritten)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    TPartsPage* p = m->Parts;
    TPartStockPage* s = m->Lager;
    const TWorkshopIds& id = w.Ids();
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    struct Case {
        const char* name;
        std::function<void()> show;
        std::function<TDBEdit*()> edit;
        std::function<QToolButton*()> save;
        std::function<TDataSet*()> data;
        QString typed, told, stored;  // stored: the column's value read back
    } cases[] = {
        {"weight of a package",
         [&] {
             m->pgMain->setCurrentWidget(p->CasePage->tabCase);
             ASSERT_TRUE(p->CasePage->qGehause.Locate(QStringLiteral("ID"), id.case0805));
         },
         [&] { return p->CasePage->dbedCaseGewicht; }, [&] { return p->CasePage->spCSave; },
         [&]() -> TDataSet* { return &p->CasePage->qGehause; }, QStringLiteral("abc"),
         QStringLiteral("Gewicht: „abc“ ist keine Zahl."),
         QStringLiteral("SELECT COALESCE(CAST(Gewicht AS TEXT), 'NULL') FROM gehause WHERE ID = %1").arg(id.case0805)},
        {"shelf life of a stock row",
         [&] {
             m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
             p->GotoBauteil(id.part1N4148, id.var1N4148SOD80);
             p->pgBauteil->setCurrentWidget(p->tabBKiste);
             ASSERT_TRUE(s->qBKiste->Locate(QStringLiteral("ID"), id.stock1N4148A1));
         },
         [&] { return s->dbedHaltbar; }, [&] { return s->spBKSave; }, [&]() -> TDataSet* { return s->qBKiste.get(); },
         QStringLiteral("31.02.2027"),
         QStringLiteral("„31.02.2027“ ist kein gültiges Datum (z. B. %1).").arg(today),
         QStringLiteral("SELECT COALESCE(CAST(Haltbar AS TEXT), 'NULL') FROM bauteilkiste WHERE ID = %1").arg(id.stock1N4148A1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        const QString before = w.Value(c.stored).toString();
        TDBEdit* e = c.edit();
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, c.typed);
        ASSERT_TRUE(c.data()->IsEditing());
        {
            TTestResponder r;
            r.ExpectMessage(c.told, mrOK);
            QTest::mouseClick(c.save(), Qt::LeftButton);
            r.Verify();
            ASSERT_EQ(r.Seen().size(), 1);
            EXPECT_FALSE(r.Seen()[0].Text.contains(QLatin1String("not a valid"))) << r.Seen()[0].Text.toStdString();
        }
        EXPECT_EQ(w.Value(c.stored).toString(), before);
        EXPECT_TRUE(c.data()->IsEditing());
        EXPECT_EQ(e->text(), c.typed);
        EXPECT_TRUE(e->hasFocus());
        EXPECT_TRUE(c.save()->isEnabled());
        EXPECT_FALSE(m->stBarPanel1->text().contains(QLatin1String("not a valid"))) << m->stBarPanel1->text().toStdString();
        c.data()->Cancel();
    }
}

// After a refused save, "Neu", another row and another tab ask as closing the
// window asks: Cancel stays on the record, No drops it, Yes saves it.
TEST(RefusedValue, LeavingTheRefusedRecordAsksAsClosingDoes)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    TCasePage* c = m->Parts->CasePage;
    const TWorkshopIds& id = w.Ids();
    const QString asked = QStringLiteral("Sollen die Änderungen gespeichert werden?");
    m->pgMain->setCurrentWidget(c->tabCase);
    const int packages = w.Value("SELECT COUNT(*) FROM gehause").toInt();
    auto refuse = [&] {
        ASSERT_TRUE(c->qGehause.Locate(QStringLiteral("ID"), id.case0805));
        c->dbedCaseGewicht->setFocus();
        c->dbedCaseGewicht->selectAll();
        QTest::keyClicks(c->dbedCaseGewicht, QStringLiteral("abc"));
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Gewicht: „abc“ ist keine Zahl."), mrOK);
        QTest::mouseClick(c->spCSave, Qt::LeftButton);
        r.Verify();
        ASSERT_TRUE(c->qGehause.SaveRefused());
    };
    struct Case {
        const char* name;
        std::function<void()> leave;
        TModalResult answer;
        bool stays;  // still on the refused record
    } cases[] = {
        {"Neu, cancelled", [&] { QTest::mouseClick(c->spCNew, Qt::LeftButton); }, mrCancel, true},
        {"another row, cancelled",
         [&] {
             c->grdCase->setFocus();
             QTest::keyClick(c->grdCase, Qt::Key_Down);
         },
         mrCancel, true},
        {"another tab, cancelled", [&] { m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil"))); }, mrCancel, true},
        {"another tab, dropped", [&] { m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil"))); }, mrNo, false},
        {"Neu, dropped", [&] { QTest::mouseClick(c->spCNew, Qt::LeftButton); }, mrNo, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m->pgMain->setCurrentWidget(c->tabCase);
        if (c->qGehause.IsEditing()) c->qGehause.Cancel();
        refuse();
        {
            TTestResponder r;
            r.ExpectMessage(asked, k.answer);
            k.leave();
            r.Verify();
        }
        if (k.stays) {
            EXPECT_TRUE(c->qGehause.IsEditing());
            EXPECT_EQ(c->qGehause.FieldByName(QStringLiteral("ID"))->AsLargeInt(), id.case0805);
            EXPECT_EQ(c->dbedCaseGewicht->text(), QStringLiteral("abc"));
            EXPECT_EQ(m->pgMain->currentWidget(), c->tabCase);
        } else {
            EXPECT_FALSE(c->qGehause.SaveRefused());
            EXPECT_NE(c->dbedCaseGewicht->text(), QStringLiteral("abc"));
        }
        EXPECT_EQ(w.Value("SELECT COUNT(*) FROM gehause").toInt(), packages);
    }
    if (c->qGehause.IsEditing()) c->qGehause.Cancel();
}

}  // namespace
