#pragma once
// Online services: web look-ups, version check and help; no tab of its own.
// The shell builds the tab sheets; this page fills them: the version button
// and the newest-builds link on the Info page, the Nexar search of the
// supplier page and the technical-data web look-up of the variants.
#include <QObject>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;
class TZConnection;

class TOnlinePage : public QObject {
public:
    TOnlinePage(QObject* parent);
    ~TOnlinePage() override;

    QPushButton* btnInfoVersion = nullptr;
    QLabel* lbQx1 = nullptr;

    // Opens the Nexar search for the current variant of the parts tab.
    void spBLiefNexarClick();
    void lbQx1Click();

private:
    QWidget* window_ = nullptr;  // the main window that holds the page; nullptr outside one
    TZConnection* Db() const;
};
