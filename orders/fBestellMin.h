#pragma once
// "Nachbestellen Min-Mengen unterschritten": every compartment at or below its
// minimum with the variant's open orders and project demand; ticked rows are
// put on the order list with the quantity shown.
#include "orders/uBestellTools.h"
#include "platform/forms/Form.h"

#include <functional>

class QPushButton;
class QTableWidget;
class QToolButton;
class TZConnection;

class TfrmBestellMin : public TForm {
public:
    TfrmBestellMin(QWidget* parent, TZConnection* db);
    ~TfrmBestellMin() override;  // FormDestroy: the column layout goes to the layout file

    enum TCol { cBezeichnung, cVBez, cGehause, cMenge, cMengeMin, cMengeBest, cPosBestell, cMengeBestellen, cProjSum,
                cStatus, cKiste, cLagerNr, cCount };
    QTableWidget* grd = nullptr;
    QToolButton *spAll = nullptr, *spNix = nullptr;
    QPushButton *btnBestell = nullptr, *btnClose = nullptr;
    QList<TBestellMinRow> Rows;  // as loaded; the grid rows point into it
    TModalResult Result = mrCancel;
    // Places one order line and posts it (DoBestellen); false when none was placed.
    std::function<bool(qint64 part, qint64 variant, double quantity)> Order;
    // The status texts of the orders tab's buttons.
    std::function<QString(int status)> StatusText;
    bool ReadOnly = false;

    void qryOpen();
    void spAllClick();
    void spNixClick();
    void btnBestellClick();
    void grdCellClick(int row, int column);
    // Row of the grid -> index into Rows.
    int RowIndex(int gridRow) const;
    bool Tick(int gridRow) const;
    double Quantity(int gridRow) const;

private:
    void SetTick(int gridRow, bool on);
    void LoadColumns();  // order and widths the user gave the columns, from the layout file
    void SaveColumns();
    TZConnection* db_;
    bool sized_ = false;  // the columns were sized once; later reads keep the user's widths
};
