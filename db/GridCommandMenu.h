#pragma once
// The grid command menu popPrint that a right click on a data cell opens. It
// sits above common/ because its jump entries go through the navigation service.
#include <QPoint>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class TDataSet;
class TDBGrid;

// The items of the feature commands are public for their owners to connect;
// refresh, SQL copy and CSV export are built in.
class TGridCommandMenu {
public:
    explicit TGridCommandMenu(QWidget* owner);
    QMenu* popPrint;
    QAction *mnPopPrint, *mnPopPrintInfo, *mnPopRefresh, *mnPopExportCsv, *mnPopBestellen, *mnAdrAnsBaut,
        *mnAdrAnsBest, *mnGotoBautLgGeh, *mnGotoBautKiste, *mnPopSQLCopy;
    int GotoLagerID = 0;

    // Page state the rules read.
    std::function<bool()> BestellBauteil5Enabled;  // btnBestellBauteil5
    QString ParBauteilKisteInfo;                   // param row 33
    // -1: the page tabBGehause is not showing; else whether spVInfoEtikett is enabled.
    std::function<int()> VInfoEtikettState;
    // The variant ID and stock row of "Gehezu Bauteil / Kiste/Lagerplatz" for a grid.
    std::function<void(TDBGrid*, qint64& variantId, qint64& lagerId)> GotoBautKisteIds;

    // Sets every item's dataset, visibility and enabling for the grid.
    void Prepare(TDBGrid* grid);
    void Open(TDBGrid* grid, const QPoint& gridPos);
    static TDataSet* DatasetOf(const QAction* item);

private:
    QAction* Item(const QString& caption, const char* name);
};
