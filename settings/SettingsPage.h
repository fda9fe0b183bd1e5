#pragma once
// Settings and translation; reached through the settings button, no tab of its own.
#include <QObject>

class QWidget;

class TSettingsPage : public QObject {
public:
    // window: the main window, owner of the settings dialog; it is closed when
    // the user ends the program from the dialog's restart message.
    TSettingsPage(QWidget* window);

    void btnKonfigClick();

private:
    QWidget* window_;
};
