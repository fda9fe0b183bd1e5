#include "devices/DevicesPage.h"

#include "db/AppContext.h"
#include "db/PageServices.h"
#include "devices/EinzelPage.h"
#include "devices/HistPage.h"
#include "devices/uEinzel.h"
#include "platform/db/Query.h"

#include <QComboBox>
#include <QTabWidget>

TDevicesPage::TDevicesPage(QWidget* tabPGeraet, QTabWidget* pgGeraet, QTabWidget* pgGeraetPos, QTabWidget* pgPGKost, QWidget* tabPEinzelgeraet, QTabWidget* pgProjektEinzel, QWidget* tabExtraHistorie, QObject* parent) : QObject(parent), tabPGeraet(tabPGeraet), pgGeraet(pgGeraet), pgGeraetPos(pgGeraetPos), pgPGKost(pgPGKost), tabPEinzelgeraet(tabPEinzelgeraet), pgProjektEinzel(pgProjektEinzel), tabExtraHistorie(tabExtraHistorie)
{
    setObjectName(QStringLiteral("DevicesPage"));
    // The device page itself is the projects' page on the devices (projects/ProjectsPage); its history
    // sheet and the single devices follow it through PageServices().DevicePage.
    BuildHistory();
    // Single devices: a new unit starts with the part and variant of the device shown.
    Einzel = new TEinzelPage(tabPEinzelgeraet, pgProjektEinzel, this);
    Einzel->UnitCombo = Hist->cboProjektEinzel;
    Einzel->List->DeviceDefaults = [](qint64& part, qint64& variant) {
        const TOwnerPageService& device = PageServices().DevicePage;
        if (device.CurrentPart) device.CurrentPart(part, variant);
        else ReportMissingService(QStringLiteral("DevicePage"), QStringLiteral("CurrentPart"));
    };
}
