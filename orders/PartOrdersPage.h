#pragma once
// The orders of a part on the parts tab ("Bestellungen"): the lines of every
// variant or of one chosen variant, archived ones too, read-only; jumps to the
// variant and to the line on the orders tab.

#include <QObject>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QToolButton;
class TDBGrid;
class TField;
class TPartsPage;
class TOrdersPage;

class TPartOrdersPage : public QObject {
public:
    TPartOrdersPage(TPartsPage* parts, TOrdersPage* orders);
    ~TPartOrdersPage() override;

    TPartsPage* const Parts;
    TOrdersPage* const Orders;
    QComboBox* cboBBestellCase = nullptr;
    QToolButton *spGotoLager1 = nullptr, *spGotoBestell = nullptr;
    qint64 BBestellVarianteID = 0;  // consumed by the next DoOpenBBestell

    void DoOpenBBestell();
    void cboBBestellCaseChange();
    void dsBBestellDataChange();
    void grdBBestellDblClick();
    void spGotoLager1Click();

private:
    void Build();
    QPointer<QWidget> tab_;
    QPointer<QObject> partsAlive_;
};
