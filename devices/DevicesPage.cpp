#include "devices/DevicesPage.h"

TDevicesPage::TDevicesPage(QWidget* tabPGeraet, QTabWidget* pgGeraet, QTabWidget* pgGeraetPos, QTabWidget* pgPGKost, QWidget* tabPEinzelgeraet, QTabWidget* pgProjektEinzel, QWidget* tabExtraHistorie, QObject* parent) : QObject(parent), tabPGeraet(tabPGeraet), pgGeraet(pgGeraet), pgGeraetPos(pgGeraetPos), pgPGKost(pgPGKost), tabPEinzelgeraet(tabPEinzelgeraet), pgProjektEinzel(pgProjektEinzel), tabExtraHistorie(tabExtraHistorie)
{
    setObjectName(QStringLiteral("DevicesPage"));
}
