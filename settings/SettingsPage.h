#pragma once
// Settings and translation; reached through the settings button, no tab of its own.
// The shell builds the tab sheets; this page fills them.
#include <QObject>

class TSettingsPage : public QObject {
public:
    TSettingsPage(QObject* parent);

};
