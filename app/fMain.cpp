#include "app/fMain.h"

#include "platform/db/Connection.h"

#include <QStatusBar>
#include <QTabWidget>

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent), db_(std::make_unique<TZConnection>(QStringLiteral("DB"))), DB(*db_)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Vanto"));
    pgMain = new QTabWidget(this);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    setCentralWidget(pgMain);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    resize(1024, 700);
    frmMain = this;
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this) frmMain = nullptr;
}
