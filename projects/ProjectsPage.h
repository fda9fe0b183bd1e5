#pragma once
// The projects area: projects and devices with positions, versions, costs and orders; the history
// and document sheets on them are the devices' and documents' (they follow PageServices().ProjectPage / DevicePage).
// The shell builds the tab sheets; this page fills them.
#include <QObject>

class QTabWidget;
class QWidget;
class TProjPage;

class TProjectsPage : public QObject {
public:
    // tabBProjekt: the parts tab's sheet that gets the "Projekte" list of its part (none: no list).
    TProjectsPage(QWidget* tabProjekt, QTabWidget* pgProjMain, QWidget* tabPProjekt, QTabWidget* pgProjekt, QTabWidget* pgPKost,
                  QWidget* tabBProjekt, QObject* parent);

    QWidget* const tabProjekt;
    QTabWidget* const pgProjMain;
    QWidget* const tabPProjekt;
    QTabWidget* const pgProjekt;
    QTabWidget* const pgPKost;
    // The project page: tree, list, positions, versions, orders (shared with the devices).
    TProjPage* Page = nullptr;
    // The device page "Geräte": the same page on the devices.
    TProjPage* DevicePage = nullptr;
};
