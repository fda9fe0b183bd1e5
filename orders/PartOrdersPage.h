#pragma once
// The orders of a part on the parts tab ("Bestellungen"): the lines of every
// variant or of one chosen variant, archived ones too, read-only; jumps to the
// variant and to the line on the orders tab. The list (qBBestell) is this
// page's own; the parts page asks it to read for the current part through
// PageServices().PartOrders.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class QComboBox;
class QToolButton;
class TDataSource;
class TDBGrid;
class TField;
class TZReadOnlyQuery;
class TOrdersPage;

class TPartOrdersPage : public QObject {
public:
    // tabBBestell: the parts tab's sheet the page fills.
    TPartOrdersPage(QWidget* tabBBestell, TOrdersPage* orders);
    ~TPartOrdersPage() override;

    TOrdersPage* const Orders;
    std::unique_ptr<TZReadOnlyQuery> qBBestell;  // the current part's order lines; Tag: the part read
    std::unique_ptr<TDataSource> dsBBestell;
    TDBGrid* grdBBestell = nullptr;
    QComboBox* cboBBestellCase = nullptr;
    QToolButton *spGotoLager1 = nullptr, *spGotoBestell = nullptr;
    qint64 BBestellVarianteID = 0;  // consumed by the next DoOpenBBestell

    void DoOpenBBestell();
    void cboBBestellCaseChange();
    void dsBBestellDataChange();
    void grdBBestellDblClick();
    void spGotoLager1Click();

private:
    void CreateDataset();
    void Build(QWidget* tab);
    QPointer<QWidget> tab_;
};
