#include "projects/ProjectsPage.h"

TProjectsPage::TProjectsPage(QWidget* tabProjekt, QTabWidget* pgProjMain, QWidget* tabPProjekt, QTabWidget* pgProjekt, QTabWidget* pgPKost, QObject* parent) : QObject(parent), tabProjekt(tabProjekt), pgProjMain(pgProjMain), tabPProjekt(tabPProjekt), pgProjekt(pgProjekt), pgPKost(pgPKost)
{
    setObjectName(QStringLiteral("ProjectsPage"));
}
