#pragma once
// The main window (shell). Kept narrow: the rest of the program reaches the
// connection, the page control and program-wide state through here.
#include <QMainWindow>
#include <memory>

class QTabWidget;
class QStatusBar;
class TZConnection;

class TfrmMain : public QMainWindow {
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

private:
    std::unique_ptr<TZConnection> db_;

public:
    TZConnection& DB;  // the main connection, component name "DB"
    QTabWidget* pgMain = nullptr;  // the page control
    QStatusBar* StatusBar1 = nullptr;
};

// The one main window while it exists.
extern TfrmMain* frmMain;
