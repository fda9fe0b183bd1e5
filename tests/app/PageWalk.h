#pragma once
// Shows every visible, enabled page of a tab control in turn, and the tab
// controls inside each page (nested too); `visit` sees each page as it is shown,
// with its path of page names.
#include <QApplication>
#include <QString>
#include <QTabWidget>
#include <functional>

inline QTabWidget* PageWalkOwnerTabs(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* t = qobject_cast<QTabWidget*>(p)) return t;
    return nullptr;
}

inline void WalkTabPages(QTabWidget* tabs, const QString& path, const std::function<void(QWidget*, const QString&)>& visit)
{
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget* page = tabs->widget(i);
        const QString here = path + QLatin1Char('/') + page->objectName();
        visit(page, here);
        for (QTabWidget* inner : page->findChildren<QTabWidget*>())
            if (PageWalkOwnerTabs(inner) == tabs) WalkTabPages(inner, here, visit);
    }
}
