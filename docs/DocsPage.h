#pragma once
// The documents page of the projects area.
// The shell builds the tab sheets; this page fills them.
#include <QObject>

class QWidget;

class TDocsPage : public QObject {
public:
    TDocsPage(QWidget* tabPDoku, QObject* parent);

    QWidget* const tabPDoku;
};
