#pragma once
// Printing, labels and codes; works on the other pages and has no tab of its own.
// The shell builds the tab sheets; this page fills them.
#include <QObject>

class TPrintPage : public QObject {
public:
    TPrintPage(QObject* parent);

};
