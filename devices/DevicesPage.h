#pragma once
// Devices, single devices and the general history page.
// The shell builds the tab sheets; this page fills them.
#include <QObject>

class QTabWidget;
class QWidget;
class TProjPage;
class TEinzelPage;

class TDevicesPage : public QObject {
public:
    TDevicesPage(QWidget* tabPGeraet, QTabWidget* pgGeraet, QTabWidget* pgGeraetPos, QTabWidget* pgPGKost, QWidget* tabPEinzelgeraet, QTabWidget* pgProjektEinzel, QWidget* tabExtraHistorie, QObject* parent);

    QWidget* const tabPGeraet;
    QTabWidget* const pgGeraet;
    QTabWidget* const pgGeraetPos;
    QTabWidget* const pgPGKost;
    QWidget* const tabPEinzelgeraet;
    QTabWidget* const pgProjektEinzel;
    QWidget* const tabExtraHistorie;
    // The device page: the project page's implementation on the devices.
    TProjPage* Page = nullptr;
    // Single devices: their page and the batch creation.
    TEinzelPage* Einzel = nullptr;
};
