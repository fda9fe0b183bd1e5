// The database import of the real main window's SQL console: afterwards every
// list is read once again, the history and knowledge lists too, and the
// background timer runs on.
#include "ShellShown.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "db/fImportExport.h"
#include "db/fSqlConsole.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(ShellReopen, AnImportReadsEveryListOnceAgainAndKeepsTheTimer)
{
    TWorkshop w;
    WorkshopInsert(w.DB(), QStringLiteral("wissen"), {{"Bezeichnung", QStringLiteral("Entlöten")}});
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete; }, 20000));
    const QStringList shownBefore = WhatThePagesShowOf(m, w.Ids().part1N4148);
    ASSERT_TRUE(shownBefore.contains(QStringLiteral("Typ: Halbleiter/Dioden/Schaltdioden")))
        << shownBefore.join(QLatin1String("; ")).toStdString();
    // The history and knowledge lists shown once, then the database page.
    for (const char* tab : {"tabExtraHistorie", "tabExtraWissen", "tabExtraDatabase"}) {
        m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabExtras")));
        m->pgExtra->setCurrentWidget(m->Tab(QLatin1String(tab)));
        QApplication::processEvents();
    }
    ASSERT_TRUE(m->tmrBackground->isActive());
    const char* const lists[] = {"qBauteil", "qAdr", "qKiste", "qGehause", "qTyp", "qHist", "qWissen"};
    QMap<QString, int> opened;
    for (const char* n : lists) {
        TZAbstractQuery* q = m->Query(QLatin1String(n));
        ASSERT_TRUE(q && q->Active()) << n;
        // Counts the reads; what the list itself does after a read runs on.
        q->AfterOpen = [inner = q->AfterOpen, &opened, name = QString::fromLatin1(n)](TDataSet* d) {
            opened[name] += 1;
            if (inner) inner(d);
        };
    }
    TestTempDir files;
    const QString file = files.File(QStringLiteral("werkstatt.sq3"));
    TTestResponder r;
    r.ExpectModalRun(QStringLiteral("frmImportExport"), [&](QWidget* d) {
        auto* dlg = static_cast<TfrmImportExport*>(d);
        dlg->edFile->setText(file);
        QTest::mouseClick(dlg->btnExport, Qt::LeftButton);
        // Meanwhile the knowledge base loses its entries; the import brings them back.
        w.DB().ExecuteDirect(QStringLiteral("DELETE FROM wissen"));
        QTest::mouseClick(dlg->btnImport, Qt::LeftButton);
        QTest::mouseClick(dlg->btnClose, Qt::LeftButton);
    });
    r.ExpectMessage(QStringLiteral("Wollen Sie wirklich den Import starten?"), mrYes);
    const int knowledge = m->Query(QStringLiteral("qWissen"))->RecordCount();
    ASSERT_GT(knowledge, 0);
    ASSERT_NE(m->SqlConsole, nullptr);
    ASSERT_TRUE(m->SqlConsole->mnDBExport->isEnabled());
    m->SqlConsole->mnDBExport->trigger();
    QApplication::processEvents();
    r.Verify();
    for (const char* n : lists) {
        EXPECT_TRUE(m->Query(QLatin1String(n))->Active()) << n;
        EXPECT_EQ(opened.value(QLatin1String(n)), 1) << n << " read once";
    }
    EXPECT_EQ(m->Query(QStringLiteral("qWissen"))->RecordCount(), knowledge);
    EXPECT_EQ(WhatThePagesShowOf(m, w.Ids().part1N4148).join(QLatin1String("; ")), shownBefore.join(QLatin1String("; "))) << "the pages show the part's type again";
    EXPECT_TRUE(m->tmrBackground->isActive()) << "the background timer runs on after the import";
}
