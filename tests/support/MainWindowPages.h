#pragma once
// Pages of the real main window as the follow tests reach them: the read-only
// switch of the status line, a page with every tab around it, a page of the
// parts tab, and BC547 with its variant BC847B current.
#include "app/fMain.h"
#include "parts/PartsPage.h"
#include "platform/db/Query.h"
#include "support/Workshop.h"

#include <QApplication>
#include <QList>
#include <QPair>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

inline void SwitchMode(TfrmMain* m) { QTest::mouseDClick(m->stBarPanel0, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2)); }

// Shows a page with every tab around it, outermost first.
inline bool ShowTabChain(TfrmMain* m, const char* name)
{
    QList<QPair<QTabWidget*, QWidget*>> chain;
    for (QWidget* page = m->Tab(QLatin1String(name)); page; page = page->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr);
            tabs && tabs->indexOf(page) >= 0)
            chain.prepend({tabs, page});
    for (const auto& [tabs, page] : chain) tabs->setCurrentWidget(page);
    QApplication::processEvents();
    return !chain.isEmpty();
}

inline void ShowParts(TfrmMain* m, const char* page)
{
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabBauteil")));
    m->pgBauteil->setCurrentWidget(m->Tab(QLatin1String(page)));
    QApplication::processEvents();
}

// BC547 with its variant BC847B current, on a common screen, then the parts tab's page.
inline TPartsPage* ShowBC847B(TWorkshop& w, const char* page)
{
    TfrmMain* m = w.Main();
    TPartsPage* p = m->Parts;
    m->resize(1280, 800);
    m->show();
    EXPECT_TRUE(p->qBauteil->Locate(QStringLiteral("ID"), w.Ids().partBC547));
    ShowParts(m, "tabBGehause");
    EXPECT_TRUE(p->qBVari->Locate(QStringLiteral("ID"), w.Ids().varBC847B));
    ShowParts(m, page);
    return p;
}
