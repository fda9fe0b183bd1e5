#include "projects/ProjectsPage.h"

#include "app/fMain.h"
#include "platform/forms/Application.h"
#include "projects/BProjektList.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Kosten.h"
#include "projects/ProjRecPos.h"

#include <QTabWidget>

TProjectsPage::TProjectsPage(QWidget* tabProjekt, QTabWidget* pgProjMain, QWidget* tabPProjekt, QTabWidget* pgProjekt, QTabWidget* pgPKost, QObject* parent) : QObject(parent), tabProjekt(tabProjekt), pgProjMain(pgProjMain), tabPProjekt(tabPProjekt), pgProjekt(pgProjekt), pgPKost(pgPKost)
{
    setObjectName(QStringLiteral("ProjectsPage"));
    auto tab = [](const char* n) { return frmMain->Tab(QLatin1String(n)); };
    Page = new TProjPage(ProjectTwin(), ProjectPageNames(), tabPProjekt, pgProjekt, tab("tabPUebers"), tab("tabPPos"),
                         tab("tabPVersion"), tab("tabPBestell"), this);
    InstallOwnerPage(Page, pgProjMain, tabProjekt, tabPProjekt);
    Page->Kosten = new TProjKostPage(Page, ProjectKostNames(), tab("tabPKost"), pgPKost, this);
    new TProjRecPos(Page);
    if (frmMain->Parts) new TBProjektList(frmMain->Parts);
}
