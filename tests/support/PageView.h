#pragma once
// Brings a control of the main window into view as a user would reach it:
// every tab page on the way from the window down to the control becomes the
// current one, outermost first.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QList>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

inline void BringIntoView(QWidget* w)
{
    QList<QWidget*> chain;
    for (QWidget* p = w; p; p = p->parentWidget()) chain.prepend(p);
    for (QWidget* p : chain)
        if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget())) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(p);
            else stack->setCurrentWidget(p);
            QApplication::processEvents();
        }
}

// A click on the tab of `page`, as a user picks a sub page; false when the tab is hidden.
inline bool ClickTab(QTabWidget* tabs, QWidget* page)
{
    const int i = tabs->indexOf(page);
    if (i < 0 || !tabs->isTabVisible(i)) return false;
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
    QApplication::processEvents();
    return true;
}

// The edit's text typed anew: all of it selected, erased, the new text keyed in.
inline void Retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QApplication::processEvents();
}

// A right click as the window system delivers it: press and release of the
// right button, then the context-menu request.
inline void RightClick(QWidget* w, QPoint at = QPoint(2, 2))
{
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &request);
}
