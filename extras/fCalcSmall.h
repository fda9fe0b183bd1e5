#pragma once
// The small calculators of the calculator page: the LM317/LM350 regulator,
// Ohm's law (U R I P) and the wavelength of an antenna.
#include "extras/uCalc.h"
#include "platform/forms/Form.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmCalcLM317 : public TForm {
public:
    explicit TfrmCalcLM317(QWidget* owner);
    void edRChange();
    void edVOutChange();

    QLineEdit* edVOut;
    QLineEdit* edR1;
    QLineEdit* edR2;

private:
    bool writing_ = false;
};

class TfrmCalcURIP : public TForm {
public:
    explicit TfrmCalcURIP(QWidget* owner);
    void edChange();

    std::array<QLineEdit*, 4> ed;     // edU, edR, edI, edP (by TUripQty)
    std::array<QLabel*, 4> lbCalc;    // lbCalcU, lbCalcR, lbCalcI, lbCalcP
};

class TfrmCalcLambda : public TForm {
public:
    explicit TfrmCalcLambda(QWidget* owner);
    void edFreqChange();
    void edLambdaChange();
    void cboEinheitChange();

    QLineEdit* edFreq;
    QComboBox* cboEinheitF;
    QLineEdit* edLambda;
    QComboBox* cboEinheitL;
    std::array<QLineEdit*, 4> edFraction;  // edLambda2, edLambda4, edLambda8, edLambda16
    QPushButton* btnClose;

private:
    void ShowFractions(double lambda);
    bool lambdaLast_ = false;
    bool writing_ = false;
};
