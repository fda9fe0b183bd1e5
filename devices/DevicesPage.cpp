#include "devices/DevicesPage.h"

#include "db/Navigate.h"
#include "db/AppContext.h"
#include "devices/EinzelPage.h"
#include "devices/HistPage.h"
#include "devices/uEinzel.h"
#include "platform/db/Query.h"
#include "projects/uProjList.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Kosten.h"
#include "projects/ProjRecPos.h"

#include <QComboBox>
#include <QTabWidget>

TDevicesPage::TDevicesPage(QWidget* tabPGeraet, QTabWidget* pgGeraet, QTabWidget* pgGeraetPos, QTabWidget* pgPGKost, QWidget* tabPEinzelgeraet, QTabWidget* pgProjektEinzel, QWidget* tabExtraHistorie, QObject* parent) : QObject(parent), tabPGeraet(tabPGeraet), pgGeraet(pgGeraet), pgGeraetPos(pgGeraetPos), pgPGKost(pgPGKost), tabPEinzelgeraet(tabPEinzelgeraet), pgProjektEinzel(pgProjektEinzel), tabExtraHistorie(tabExtraHistorie)
{
    setObjectName(QStringLiteral("DevicesPage"));
    auto tab = [](const char* n) { return MainTabSheet(QLatin1String(n)); };
    Page = new TProjPage(DeviceTwin(), DevicePageNames(), tabPGeraet, pgGeraet, tab("tabPGUebers"), tab("tabPGPPos"),
                         tab("tabPGVersion"), tab("tabPGBestell"), this);
    TwinPages().Device = Page;
    InstallOwnerPage(Page, MainPageControl(QStringLiteral("pgProjMain")), tab("tabProjekt"), tabPGeraet);
    BuildHistory();
    // Single devices: a new unit starts with the part and variant of the device shown.
    Einzel = new TEinzelPage(tabPEinzelgeraet, pgProjektEinzel, this);
    Einzel->UnitCombo = Hist->cboProjektEinzel;
    Einzel->List->DeviceDefaults = [this](qint64& part, qint64& variant) {
        TDataSet* q = Page->List->q.get();
        if (!q->Active() || q->IsEmpty()) return;
        part = q->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
        variant = q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    };
    Page->Kosten = new TProjKostPage(Page, DeviceKostNames(), tab("tabPGKost"), pgPGKost, this);
    new TProjRecPos(Page);
    // The single-device page shows and stamps its history through this window's history list.
    EinzelHooks().openHistory = [this](qint64 id) { DoOpenHist3(id); };
    EinzelHooks().historyDataset = [this]() -> TDataSet* { return Hist3 ? Hist3->q.get() : nullptr; };
    HistHookOwner() = this;
}
