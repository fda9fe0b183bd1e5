// A part's supplier rows and the open order list in the real main window: a
// half-typed supplier row on closing, a part and its refused supplier row typed
// at once, and the order list after its part was deleted.
#include "support/PartSheets.h"
#include "support/MainWindowPages.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// A half-typed supplier row is not written on the way out unless the user says so,
// and a row without a supplier is never written: not by its save button, not on close.
TEST(ShellClose, AHalfTypedSupplierRowIsDroppedOrKeptAsTheUserSays)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TPartsPage* p = ShowBC847B(w, "tabBLief");
    ASSERT_FALSE(::testing::Test::HasFailure());
    const int before = w.Value("SELECT COUNT(*) FROM bauteiladr").toInt();
    auto* spBNew2 = m->findChild<QToolButton*>(QStringLiteral("spBNew2"));
    auto* spBSave2 = m->findChild<QToolButton*>(QStringLiteral("spBSave2"));
    auto* nr = m->findChild<QLineEdit*>(QStringLiteral("dbedLiefBestNr"));
    auto* cboAdr = p->tabBLief->findChild<QComboBox*>(QStringLiteral("cboAdr"));
    ASSERT_TRUE(spBNew2 && spBSave2 && nr && cboAdr);
    auto typeRow = [&] {
        QTest::mouseClick(spBNew2, Qt::LeftButton);
        ASSERT_EQ(SuppliersOf(m)->qBAdr->State(), dsInsert);
        nr->setFocus();
        QTest::keyClicks(nr, QStringLiteral("BC847-X"));
    };
    auto stillTyped = [&] {
        EXPECT_TRUE(m->isVisible());
        EXPECT_EQ(SuppliersOf(m)->qBAdr->State(), dsInsert);
        EXPECT_EQ(nr->text(), QStringLiteral("BC847-X"));
        EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteiladr").toInt(), before);
    };
    typeRow();
    {
        // The save button, Ctrl+S and a "Yes" on close all hear why, and the row stays as typed.
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Bitte Lieferant auswählen!"), mrOK);
        r.ExpectMessage(QStringLiteral("Bitte Lieferant auswählen!"), mrOK);
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrCancel);
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
        r.ExpectMessage(QStringLiteral("Bitte Lieferant auswählen!"), mrOK);
        QTest::mouseClick(spBSave2, Qt::LeftButton);
        stillTyped();
        nr->setFocus();
        QTest::keyClick(nr, Qt::Key_S, Qt::ControlModifier);
        stillTyped();
        EXPECT_FALSE(m->close());
        stillTyped();
        // Shown from another tab, the refusal brings the user back to the supplier choice.
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBestell")));
        QApplication::processEvents();
        EXPECT_FALSE(m->close());
    }
    stillTyped();
    EXPECT_EQ(m->pgMain->currentWidget(), m->Tab(QStringLiteral("tabBauteil")));
    EXPECT_EQ(p->pgBauteil->currentWidget(), p->tabBLief);
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == cboAdr; }, 2000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrNo);
        EXPECT_TRUE(m->close());
    }
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteiladr").toInt(), before);
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteiladr WHERE Adr_ID = 0 OR Adr_ID IS NULL").toInt(), 0);

    // With a supplier chosen in the combo, "Yes" writes the row and the window closes.
    m->show();
    ShowParts(m, "tabBLief");
    typeRow();
    cboAdr->setFocus();
    QTest::keyClick(cboAdr, Qt::Key_Down);
    const qint64 supplier = cboAdr->currentData().toLongLong();
    ASSERT_GT(supplier, 0);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
        EXPECT_TRUE(m->close());
    }
    EXPECT_EQ(w.Value("SELECT Adr_ID FROM bauteiladr WHERE BestellNr='BC847-X'").toLongLong(), supplier);
}

// A part and its supplier row typed at once: a "Yes" writes the part; the row without a
// supplier stays as typed, and once it has one the next close writes it too.
TEST(ShellClose, AYesWritesThePartAndKeepsItsRefusedSupplierRow)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TPartsPage* p = ShowBC847B(w, "tabBBauteil");
    ASSERT_FALSE(::testing::Test::HasFailure());
    p->dbedBautInfo->setFocus();
    p->dbedBautInfo->selectAll();
    QTest::keyClicks(p->dbedBautInfo, QStringLiteral("NPN neu"));
    ASSERT_EQ(p->qBauteil->State(), dsEdit);
    ShowParts(m, "tabBLief");
    auto* spBNew2 = m->findChild<QToolButton*>(QStringLiteral("spBNew2"));
    auto* nr = m->findChild<QLineEdit*>(QStringLiteral("dbedLiefBestNr"));
    auto* cboAdr = p->tabBLief->findChild<QComboBox*>(QStringLiteral("cboAdr"));
    ASSERT_TRUE(spBNew2 && nr && cboAdr);
    QTest::mouseClick(spBNew2, Qt::LeftButton);
    ASSERT_EQ(SuppliersOf(m)->qBAdr->State(), dsInsert);
    nr->setFocus();
    QTest::keyClicks(nr, QStringLiteral("BC847-Y"));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
        r.ExpectMessage(QStringLiteral("Bitte Lieferant auswählen!"), mrOK);
        EXPECT_FALSE(m->close());
    }
    EXPECT_EQ(w.Value("SELECT Info FROM bauteil WHERE ID=?", {w.Ids().partBC547}).toString(), QStringLiteral("NPN neu"));
    EXPECT_EQ(SuppliersOf(m)->qBAdr->State(), dsInsert);
    EXPECT_EQ(nr->text(), QStringLiteral("BC847-Y"));
    EXPECT_EQ(w.Value("SELECT COUNT(*) FROM bauteiladr WHERE BestellNr='BC847-Y'").toInt(), 0);
    cboAdr->setFocus();
    QTest::keyClick(cboAdr, Qt::Key_Down);
    ASSERT_GT(cboAdr->currentData().toLongLong(), 0);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
        EXPECT_TRUE(m->close());
    }
    EXPECT_EQ(w.Value("SELECT Adr_ID FROM bauteiladr WHERE BestellNr='BC847-Y'").toLongLong(), cboAdr->currentData().toLongLong());
}

TEST(PartDelete, TheOpenOrderListForgetsTheDeletedPart)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    m->show();
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBestell")));
    QApplication::processEvents();
    TZAbstractQuery* orders = m->Query(QStringLiteral("qBestell"));
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(orders->Active());
    ASSERT_TRUE(orders->Locate(QStringLiteral("ID"), w.Ids().orderBC547));
    ASSERT_EQ(orders->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt(), w.Ids().partBC547);

    ShowParts(m, "tabBBauteil");
    ASSERT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().partBC547));
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Wollen Sie wirklich den Datensatz löschen?"), mrYes);
        QTest::mouseClick(p->spBDelete, Qt::LeftButton);
    }
    ASSERT_FALSE(w.Value("SELECT ID FROM bauteil WHERE ID=?", {w.Ids().partBC547}).isValid());
    ASSERT_TRUE(orders->Locate(QStringLiteral("ID"), w.Ids().orderBC547));
    EXPECT_TRUE(orders->FieldByName(QStringLiteral("Bauteil_ID"))->IsNull() ||
                orders->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt() == 0);
}
