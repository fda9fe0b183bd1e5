// The contacts tab in the real main window: a contact being typed on any
// contacts page when the window closes, and the address list's height over
// restarts.
#include "support/MainWindowPages.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "contacts/ContactsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"

#include <QApplication>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <utility>
#include <gtest/gtest.h>

// A contact being typed on any contacts page of an address, the page of all contacts or a
// category's, is asked about on closing: a nameless one stays, a named one is written.
TEST(ShellClose, AContactBeingTypedOnAnyContactsPageIsAskedAbout)
{
    TWorkshop w;
    for (const auto& [value, caption] : {std::pair{1, "Vertrieb"}, std::pair{2, "Service"}})
        WorkshopInsert(w.DB(), QStringLiteral("param"), {{"ParNr", 22}, {"ValInt", value}, {"ValText", QString::fromUtf8(caption)}});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    ASSERT_TRUE(ShowTabChain(m, "tabAdr"));
    ASSERT_TRUE(m->Contacts->qAdr->Locate(QStringLiteral("ID"), w.Ids().adrReichelt));
    auto* pages = m->findChild<QTabWidget*>(QStringLiteral("pgAdr"));
    ASSERT_TRUE(pages);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM adr WHERE ID_ID=%1").arg(w.Ids().adrReichelt);
    for (const char* tab : {"Kontakte", "Vertrieb", "Service"}) {
        SCOPED_TRACE(tab);
        if (!m->isVisible()) m->show();
        int at = -1;
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i).remove(QLatin1Char('&')) == QLatin1String(tab)) at = i;
        ASSERT_GE(at, 0);
        QTabBar* bar = pages->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(at).center());
        QApplication::processEvents();
        QWidget* page = pages->widget(at);
        auto* add = page->findChild<QToolButton*>(QStringLiteral("spAKNew"));
        auto* name = page->findChild<TDBEdit*>(QStringLiteral("DBEdit124"));
        auto* town = page->findChild<TDBEdit*>(QStringLiteral("DBEdit130"));
        ASSERT_TRUE(add && name && town && name->Field());
        TDataSet* ds = name->Field()->DataSet();
        const int before = w.Value(count).toInt();
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_EQ(ds->State(), dsInsert);
        town->setFocus();
        QTest::keyClicks(town, QStringLiteral("Kassel"));
        {
            TTestResponder r;
            r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
            r.ExpectMessage(QStringLiteral("Bitte Adress-Bezeichnung eingeben!"), mrOK);
            EXPECT_FALSE(m->close());
        }
        EXPECT_TRUE(m->isVisible());
        EXPECT_EQ(ds->State(), dsInsert);
        EXPECT_EQ(w.Value(count).toInt(), before);
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Frau Kessler ") + QLatin1String(tab));
        {
            TTestResponder r;
            r.ExpectMessage(QStringLiteral("gespeichert werden"), mrYes);
            EXPECT_TRUE(m->close());
        }
        EXPECT_EQ(w.Value(count).toInt(), before + 1);
        EXPECT_EQ(w.Value(QStringLiteral("SELECT Ort FROM adr WHERE Bezeichnung=?"), {QStringLiteral("Frau Kessler ") + QLatin1String(tab)})
                      .toString(),
                  QStringLiteral("Kassel"));
    }
}

TEST(ShellLayout, TheAddressListKeepsItsHeightOverRestarts)
{
    TWorkshop w;
    auto open = [&] {
        TfrmMain* m = w.Main();
        m->resize(1280, 800);
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabAdr")));
        QApplication::processEvents();
        return m;
    };
    TfrmMain* m = open();
    auto* split = m->findChild<QSplitter*>(QStringLiteral("splAdr"));
    ASSERT_NE(split, nullptr);
    const int total = split->sizes().value(0) + split->sizes().value(1);
    ASSERT_GT(total, 400);
    // The user drags the handle: the list takes 300 pixels.
    m->show();
    QApplication::processEvents();
    QWidget* handle = split->handle(1);
    const QPoint at = handle->rect().center();
    const int dy = 300 - split->sizes().value(0);
    // One move: the handle follows the mouse, so its own coordinates shift under it.
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    QTest::mouseMove(handle, at + QPoint(0, dy));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, dy));
    QApplication::processEvents();
    ASSERT_NEAR(split->sizes().value(0), 300, 2);
    const int details = m->findChild<QWidget*>(QStringLiteral("panAdrMain"))->height();
    w.CloseMain();
    // The details keep the height the user gave them, the list the rest: nothing drifts from start to start.
    int list = -1;
    for (int start = 1; start <= 3; ++start) {
        m = open();
        EXPECT_NEAR(m->findChild<QWidget*>(QStringLiteral("panAdrMain"))->height(), details, 2) << "start " << start;
        const int now = m->findChild<QWidget*>(QStringLiteral("grdAddr"))->height();
        EXPECT_GT(now, 100) << "start " << start;
        if (list >= 0) {
            EXPECT_NEAR(now, list, 2) << "start " << start;
        }
        list = now;
        w.CloseMain();
    }
}
