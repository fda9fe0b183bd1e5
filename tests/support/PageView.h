#pragma once
// Brings a control of the main window into view as a user would reach it:
// every tab page on the way from the window down to the control becomes the
// current one, outermost first.
#include <QApplication>
#include <QList>
#include <QStackedWidget>
#include <QTabWidget>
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
