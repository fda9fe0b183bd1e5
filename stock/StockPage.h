#pragma once
// The boxes page of stock and storage.
// The shell builds the tab sheets; this page fills them.
#include <QObject>

class QWidget;

class TStockPage : public QObject {
public:
    TStockPage(QWidget* tabKiste, QObject* parent);

    QWidget* const tabKiste;
};
