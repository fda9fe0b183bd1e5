/*
 * Fills the tab sheets of the projects area with one page type built twice, once from the project
 * twin and its names, once from the device ones. Both go the same way: build the page, install it
 * on pgProjMain, then hang the cost page and TProjRecPos on it. The device half runs only if the
 * lookup finds tabPGeraet.
 */
#include "projects/ProjectsPage.h"

#include "db/Navigate.h"
#include "platform/forms/Application.h"
#include "projects/BProjektList.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Kosten.h"
#include "projects/ProjRecPos.h"

#include <QTabWidget>

TProjectsPage::TProjectsPage(QWidget* tabProjekt, QTabWidget* pgProjMain, QWidget* tabPProjekt, QTabWidget* pgProjekt, QTabWidget* pgPKost, QWidget* tabBProjekt, QObject* parent) : QObject(parent), tabProjekt(tabProjekt), pgProjMain(pgProjMain), tabPProjekt(tabPProjekt), pgProjekt(pgProjekt), pgPKost(pgPKost)
{
    setObjectName(QStringLiteral("ProjectsPage"));
    auto tab = [](const char* n) { return MainTabSheet(QLatin1String(n)); };
    Page = new TProjPage(ProjectTwin(), ProjectPageNames(), tabPProjekt, pgProjekt, tab("tabPUebers"), tab("tabPPos"),
                         tab("tabPVersion"), tab("tabPBestell"), this);
    InstallOwnerPage(Page, pgProjMain, tabProjekt, tabPProjekt);
    // The cost page takes Page as its first argument, so Page has to exist first; the link back is
    // set here.
    Page->Kosten = new TProjKostPage(Page, ProjectKostNames(), tab("tabPKost"), pgPKost, this);
    new TProjRecPos(Page);
    if (tabBProjekt) new TBProjektList(tabBProjekt, this);
    // The device page is the same page on the devices: its sheet sits beside the project's on pgProjMain.
    if (QWidget* tabPGeraet = tab("tabPGeraet")) {
        // DevicePage stays null when the sheet is missing.
        DevicePage = new TProjPage(DeviceTwin(), DevicePageNames(), tabPGeraet, MainPageControl(QStringLiteral("pgGeraet")),
                                   tab("tabPGUebers"), tab("tabPGPPos"), tab("tabPGVersion"), tab("tabPGBestell"), this);
        InstallOwnerPage(DevicePage, pgProjMain, tabProjekt, tabPGeraet);
        DevicePage->Kosten = new TProjKostPage(DevicePage, DeviceKostNames(), tab("tabPGKost"),
                                               MainPageControl(QStringLiteral("pgPGKost")), this);
        new TProjRecPos(DevicePage);
    }
}
