#include "devices/DevicesPage.h"

#include "app/fMain.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Kosten.h"

#include <QTabWidget>

TDevicesPage::TDevicesPage(QWidget* tabPGeraet, QTabWidget* pgGeraet, QTabWidget* pgGeraetPos, QTabWidget* pgPGKost, QWidget* tabPEinzelgeraet, QTabWidget* pgProjektEinzel, QWidget* tabExtraHistorie, QObject* parent) : QObject(parent), tabPGeraet(tabPGeraet), pgGeraet(pgGeraet), pgGeraetPos(pgGeraetPos), pgPGKost(pgPGKost), tabPEinzelgeraet(tabPEinzelgeraet), pgProjektEinzel(pgProjektEinzel), tabExtraHistorie(tabExtraHistorie)
{
    setObjectName(QStringLiteral("DevicesPage"));
    auto tab = [](const char* n) { return frmMain->Tab(QLatin1String(n)); };
    Page = new TProjPage(DeviceTwin(), DevicePageNames(), tabPGeraet, pgGeraet, tab("tabPGUebers"), tab("tabPGPPos"),
                         tab("tabPGVersion"), tab("tabPGBestell"), this);
    InstallOwnerPage(Page, frmMain->pgProjMain, tab("tabProjekt"), tabPGeraet);
    Page->Kosten = new TProjKostPage(Page, DeviceKostNames(), tab("tabPGKost"), pgPGKost, this);
}
