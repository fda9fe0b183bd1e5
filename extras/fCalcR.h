#pragma once
// TfrmCalcR: the voltage divider calculator. The upper half proposes R1 for a
// list of R2 values (E12, or the values handed over by UpdateWerte); the
// counter-check below solves the divider for the quantity that is not fixed.
#include "extras/uCalc.h"
#include "platform/forms/Form.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;

class TfrmCalcR : public TForm {
public:
    explicit TfrmCalcR(QWidget* owner);

    void edUChange();
    void edTestChange(TDividerQty changed);
    void chkFixChange(TDividerQty qty);
    // The values (ohms) of the value calculator go into column R2, one row each.
    void UpdateWerte(const QVector<double>& values);

    QLineEdit* edUGes;
    QLineEdit* edUFB;
    QTableWidget* grdCalc;
    std::array<QLineEdit*, 4> edTest;   // edUGes1, edR1, edUFB1, edR2 (by TDividerQty)
    std::array<QCheckBox*, 4> chkFix;   // chkFixUGes1, chkFixR1, chkFixUFB1, chkFixR2
    QLabel* lbStrom;
    QToolButton* spOption;
    QMenu* popOption;
    QPushButton* btnClose;
    // Opens the value calculator; the menu item is off while none is wired.
    std::function<void()> OnWahlR;

private:
    void FillGridE12();
    TFixOrder fixOrder_;
    bool writing_ = false;
    bool useList_ = false;
    QVector<double> values_;
};
