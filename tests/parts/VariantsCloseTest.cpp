// The variants page of the real main window when the parts list it follows
// holds no part any more: no buttons, stock rows or technical data of the
// variant seen before are left behind.
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "parts/fTecDataShowInline.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(VariantsPage, AFilterThatLeavesNoPartLeavesNoVariantButtonsStockOrData)
{
    TWorkshop w;
    w.DB().ExecuteDirect(QStringLiteral("UPDATE bauteilvariante SET TecData=? WHERE ID=?"),
                         {QStringLiteral(R"({ "Toleranz [%]" : "1" })"), w.Ids().var1N4148SOD80});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    TPartsPage* p = m->Parts;
    p->GotoBauteil(w.Ids().part1N4148, w.Ids().var1N4148SOD80);
    QApplication::processEvents();
    ASSERT_EQ(p->pgBauteil->currentWidget(), p->tabBGehause);
    auto* stock = m->findChild<TDBGrid*>(QStringLiteral("grdBVarKiste"));
    ASSERT_NE(stock, nullptr);
    ASSERT_GT(stock->model()->rowCount(), 0);
    ASSERT_GT(p->frmTecDataBVari->veTecData->rowCount(), 0);
    const char* const buttons[] = {"spBNew1", "spBDelete1", "spBPrint1", "spBLBarFormat", "spHandbuch1", "btnBestellBauteil2"};
    ASSERT_TRUE(m->findChild<QToolButton*>(QStringLiteral("spBDelete1"))->isEnabled());

    // The quick search, filtering, finds nothing.
    if (!p->spFilterBauteil->isChecked()) QTest::mouseClick(p->spFilterBauteil, Qt::LeftButton);
    p->edSchnellsuche->setFocus();
    p->edSchnellsuche->clear();
    QTest::keyClicks(p->edSchnellsuche, QStringLiteral("zzq"));
    ASSERT_TRUE(WaitUntil([&] { return p->qBauteil->Active() && p->qBauteil->IsEmpty(); }, 3000));
    QApplication::processEvents();
    for (const char* n : buttons) EXPECT_FALSE(m->findChild<QToolButton*>(QLatin1String(n))->isEnabled()) << n;
    EXPECT_EQ(stock->model()->rowCount(), 0);
    EXPECT_EQ(p->frmTecDataBVari->veTecData->rowCount(), 0);

    // Read-only and back by the status bar: still nothing to add a variant to.
    for (const char* mode : {"RO", "RW"}) {
        QTest::mouseDClick(m->stBarPanel0, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QApplication::processEvents();
        ASSERT_EQ(m->stBarPanel0->text(), QLatin1String(mode));
        EXPECT_FALSE(p->spBNew1->isEnabled()) << mode;
    }
}
