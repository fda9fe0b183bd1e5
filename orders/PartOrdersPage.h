#pragma once
// The orders of a part on the parts tab ("Bestellungen"): the lines of every
// variant or of one chosen variant, archived ones too, read-only; jumps to the
// variant and to the line on the orders tab. The order grids of the part,
// project and device pages share one cell painting.
#include "platform/core/Color.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QDate;
class QToolButton;
class TDBGrid;
class TGridCanvas;
class TField;
class TPartsPage;
class TOrdersPage;
struct TGridDrawState;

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

// The colours of an order line's cell: status colours, prices on button face,
// due dates by today, archived lines and read-only columns greyed, the
// variant's status; the highlighted row a little darker.
TColor OrderTerminColor(const QDate& due, const QDate& today);  // clNone without a date
TColor OrderGridColumnColor(TField* field, const QDate& today);   // clNone: the grid's own
void DrawOrderGridCell(TDBGrid* grid, const QRect& rect, int column, TField* field, TGridDrawState state, TGridCanvas& canvas);
