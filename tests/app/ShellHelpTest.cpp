// Context help on the real main window: F1 on a control of a tab and the
// button "Hilfe - F1" open the help window at the tab's page; no tab of the
// window leaves the user without one.
#include "AppTestUtil.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"

#include "app/fMain.h"
#include "online/fHilfe.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

QString ShownHelpTitle()
{
    if (!frmHilfe || !frmHilfe->isVisible()) return QStringLiteral("<no help window>");
    return frmHilfe->html->document()->metaInformation(QTextDocument::DocumentTitle);
}

TEST(ShellHelp, F1OpensThePageOfTheFocusedControlsTab)
{
    TWorkshop w;
    TfrmMain* m = w.Main();
    m->resize(1280, 800);
    m->show();
    m->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    ASSERT_TRUE(WaitUntil([&] { return m->StartComplete; }, 20000));
    TLogLines log;

    struct TCase {
        std::vector<const char*> path;  // the tab sheets to show, outermost first
        const char* control;            // the control that has the focus
        const char* title;              // the help page shown
    };
    const TCase cases[] = {
        {{"tabBauteil", "tabBBauteil"}, "grdBauteil", "Bauteile und Suche"},
        {{"tabBauteil", "tabBKiste"}, "pgBauteil", "Lager"},
        {{"tabSuche"}, "edSuch", "Bauteile und Suche"},
        {{"tabKiste"}, "grdKiste", "Lager"},
        {{"tabBestell"}, "grdBestell", "Bestellungen"},
        {{"tabProjekt", "tabPProjekt"}, "pgProjekt", "Projekte und Geräte"},
        {{"tabExtras", "tabExtraDatabase"}, "pgExtra", "Datenbanken"},
        {{"tabAdr"}, "pgAdr", "Vanto – Übersicht"},
    };
    for (const TCase& c : cases) {
        if (frmHilfe) frmHilfe->hide();
        for (const char* tab : c.path) {
            QWidget* sheet = m->Tab(QLatin1String(tab));
            ASSERT_NE(sheet, nullptr) << tab;
            auto* pages = qobject_cast<QTabWidget*>(sheet->parentWidget()->parentWidget());
            ASSERT_NE(pages, nullptr) << tab;
            pages->setCurrentWidget(sheet);
        }
        QApplication::processEvents();
        m->activateWindow();
        auto* focus = m->findChild<QWidget*>(QLatin1String(c.control));
        ASSERT_NE(focus, nullptr) << c.control;
        focus->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return focus->hasFocus(); })) << c.control;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        EXPECT_TRUE(WaitUntil([] { return frmHilfe && frmHilfe->isVisible(); }, 3000)) << c.control;
        EXPECT_EQ(ShownHelpTitle(), QString::fromUtf8(c.title)) << c.control;
    }

    // Every tab of the window has a page, whatever sub page is in view.
    for (int i = 0; i < m->pgMain->count(); ++i) {
        if (frmHilfe) frmHilfe->hide();
        m->pgMain->setCurrentIndex(i);
        QApplication::processEvents();
        m->activateWindow();
        m->pgMain->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return m->pgMain->hasFocus(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        EXPECT_TRUE(WaitUntil([] { return frmHilfe && frmHilfe->isVisible(); }, 3000))
            << m->pgMain->widget(i)->objectName().toStdString();
    }

    // The button on the Info page shows the help window's own page.
    if (frmHilfe) frmHilfe->hide();
    m->pgMain->setCurrentWidget(m->Tab(QStringLiteral("tabExtras")));
    m->pgExtra->setCurrentWidget(m->Tab(QStringLiteral("tabExtraInfo")));
    QApplication::processEvents();
    ASSERT_EQ(m->btnHelp->text(), QStringLiteral("Hilfe - F1"));
    m->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    QTest::mouseClick(m->btnHelp, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([] { return frmHilfe && frmHilfe->isVisible(); }, 3000));
    EXPECT_EQ(ShownHelpTitle(), QStringLiteral("Das Hilfefenster"));
    EXPECT_FALSE(log.Has(QStringLiteral("Cannot open help"))) << log.Lines().join(QLatin1Char('\n')).toStdString();
    if (frmHilfe) frmHilfe->hide();
}

}  // namespace
