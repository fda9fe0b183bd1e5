#pragma once
// The orders page.
// The shell builds the tab sheets; this page fills them.
#include <QObject>

class QWidget;

class TOrdersPage : public QObject {
public:
    TOrdersPage(QWidget* tabBestell, QObject* parent);

    QWidget* const tabBestell;
};
