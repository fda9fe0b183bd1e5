// Keys beyond 32 bits, as a server hands them out after years of use, on the
// parts tab of the real main window: a stock row chosen in the selection
// dialog is the one booked.
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "parts/fAuswahl.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(LargeKeys, AStockRowOfAVariantWithA64BitKeyIsChosenAndBooked)
{
  // The same steps run with small keys and with keys above 4294967295, the largest unsigned 32-bit
  // value. If only the second round fails, a key was narrowed on the way.
  for (const qint64 base : {900LL, 5000000000LL}) {
    SCOPED_TRACE(base);
    // With the second base these are 5000000001, 5000000011 and 5000000012.
    const qint64 variant = base + 1, rowA1 = base + 11, rowA2 = base + 12;
    TWorkshop w;
    const TWorkshopIds& id = w.Ids();
    w.DB().ExecuteDirect(QStringLiteral("INSERT INTO bauteilvariante (ID, Bauteil_ID, Gehause_ID, Bezeichnung, Status, Art, SMD) "
                                        "VALUES (?, ?, ?, '1N4148 Gurt', 0, 0, 0)"),
                         {variant, id.part1N4148, id.caseDO35});
    // Two stock rows of one variant make the choice ambiguous, and the different amounts 5 and 3
    // show afterwards which row was booked.
    for (const auto& [row, box, amount] : {std::tuple{rowA1, id.boxA1, 5}, std::tuple{rowA2, id.boxA2, 3}})
        w.DB().ExecuteDirect(QStringLiteral("INSERT INTO bauteilkiste (ID, Bauteil_ID, BauteilVariante_ID, Kiste_ID, Menge, Status) "
                                            "VALUES (?, ?, ?, ?, ?, 0)"),
                             {row, id.part1N4148, variant, box, amount});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    TPartsPage* p = m->Parts;
    p->GotoBauteil(id.part1N4148, variant);
    QApplication::processEvents();
    ASSERT_EQ(p->qBVari->FieldByName(QStringLiteral("ID"))->AsLargeInt(), variant);
    if (p->spBVarKiste->isChecked()) QTest::mouseClick(p->spBVarKiste, Qt::LeftButton);  // no row chosen beforehand
    p->edLagerMani->setFocus();
    p->edLagerMani->selectAll();
    QTest::keyClicks(p->edLagerMani, QStringLiteral("1"));
    bool offered = false;
    TTestResponder r;
    // The handler is registered before the click below, because the dialog opens during that click
    // and has to be answered from within it.
    r.ExpectModalRun(QStringLiteral("frmAuswahl"), [&](QWidget* d) {
        auto* dlg = static_cast<TfrmAuswahl*>(d);
        // The second row is chosen, so a dialog that just books its first row would not pass.
        offered = dlg->qryI.Locate(QStringLiteral("ID"), rowA2);
        QApplication::processEvents();
        if (offered) QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        // If the row was not found or OK did not close the dialog, cancelling ends the modal run
        // instead of leaving the test hanging.
        if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
    QTest::mouseClick(p->btnLagerManiM, Qt::LeftButton);
    ASSERT_TRUE(offered);
    // One piece is taken from the chosen row, 3 - 1 = 2, and the other keeps its 5.
    EXPECT_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {rowA2}).toDouble(), 2.0);
    EXPECT_EQ(w.Value("SELECT Menge FROM bauteilkiste WHERE ID=?", {rowA1}).toDouble(), 5.0);
    // Descending order puts the newest movement first; it must carry the full variant key.
    EXPECT_EQ(w.Value("SELECT BauteilVariante_ID FROM bauteilbewegung ORDER BY ID DESC").toLongLong(), variant);
  }
}
