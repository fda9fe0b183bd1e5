#pragma once
// Online services: web look-ups, version check and help; no tab of its own.
// The shell builds the tab sheets; this page fills them.
#include <QObject>

class TOnlinePage : public QObject {
public:
    TOnlinePage(QObject* parent);

};
