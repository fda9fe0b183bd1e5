#pragma once
// The extras: calculators, serial terminal and the MP3 collection.
// The shell builds the tab sheets; this page fills them.
#include <QObject>

class QGroupBox;
class QPushButton;
class QWidget;
class TfrmCalcLambda;
class TfrmCalcLM317;
class TfrmCalcR;
class TfrmCalcURIP;

class TExtrasPage : public QObject {
public:
    TExtrasPage(QWidget* tabExtraCalc, QWidget* tabExtraTerminal, QWidget* tabExtraMP3, QObject* parent);

    QWidget* const tabExtraCalc;
    QWidget* const tabExtraTerminal;
    QWidget* const tabExtraMP3;

    // Calculator page: each button opens its tool window, created once and
    // owned by the main window; later clicks show it again.
    void btnCalcRClick();
    void btnCalcLM317Click();
    void btnCalcURIPClick();
    void btnCalcAntenneClick();

    QPushButton* btnCalcR = nullptr;
    QPushButton* btnCalcLM317 = nullptr;
    QPushButton* btnCalcURIP = nullptr;
    QPushButton* btnCalcAntenne = nullptr;

    TfrmCalcR* frmCalcR = nullptr;
    TfrmCalcLM317* frmCalcLM317 = nullptr;
    TfrmCalcURIP* frmCalcURIP = nullptr;
    TfrmCalcLambda* frmCalcLambda = nullptr;

private:
    void BuildCalcPage();
    QWidget* Owner() const;
};
