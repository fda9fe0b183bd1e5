#pragma once
// Popup menus built in code (status filters from buttons or check boxes) and
// the grid command menu popPrint that a right click on a data cell opens.
#include <QList>
#include <QPoint>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;
class TDataSet;
class TDBGrid;

using TMenuClick = std::function<void(QAction*)>;
enum { pkSpeedButtons = 0, pkCheckBoxes = 1 };

// (Re)creates the menu in holder: one item per speed button (hint or caption,
// checked, the button's tag) or, with kind 1, per data-aware check box
// (caption, unchecked, its tag). The item's tag is its "Tag" property.
void CreatePopup(QWidget* owner, QMenu*& holder, const QString& name, const TMenuClick& onClick,
                 const QList<QWidget*>& controls, int kind);
QAction* AddPopupItem(QWidget* owner, QMenu* holder, const QString& caption, const TMenuClick& onClick, int tag,
                      bool checked);
// Nothing when there is no menu or the caption is empty.
void AddPopupSubitem(QWidget* owner, QMenu* holder, const QString& caption, const TMenuClick& onClick,
                     const QList<QWidget*>& controls, int kind);
int ControlTag(const QWidget* control);

// The grid command menu. The items of the feature commands are public for
// their owners to connect; refresh, SQL copy and CSV export are built in.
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
