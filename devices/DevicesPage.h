#pragma once
// The history sheets (general, project, device, single device) and the single
// devices. The device page itself is the projects' page on the devices
// (projects/ProjectsPage). The shell builds the tab sheets; this page fills them.
#include <QObject>
#include <QtGlobal>
#include <memory>

class QTabWidget;
class QWidget;
class THistPage;
class TKostenNameCache;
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

    // History lists (DevicesPage_Hist.cpp): general, project, device, single device.
    THistPage *Hist = nullptr, *Hist1 = nullptr, *Hist2 = nullptr, *Hist3 = nullptr;
    std::shared_ptr<TKostenNameCache> KostenNameCache, KostenPosNameCache;
    void BuildHistory();
    // DoOpenHist3: the history of one single device (0: the list stays closed).
    void DoOpenHist3(qint64 projekteinzelId);
    // Single devices: their page and the batch creation.
    TEinzelPage* Einzel = nullptr;
    ~TDevicesPage() override;

private:
    qint64 single_ = 0;  // the single device whose history is shown
};
