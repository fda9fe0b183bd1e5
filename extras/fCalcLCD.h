#pragma once
// TfrmCalcLCD ("LCD Grafik-Display"): how a test text looks on a monochrome
// graphic LCD of a given size in a given font.
#include "extras/uCalcLCD.h"
#include "platform/forms/Form.h"

class QCheckBox;
class QFontComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class TLcdView;

class TfrmCalcLCD : public TForm {
public:
    explicit TfrmCalcLCD(QWidget* owner);

    // Redraws the picture from the inputs.
    void edChange();
    TLcdInput Input() const;
    const QImage& Picture() const { return picture_; }

    QLineEdit* edSizeX;
    QLineEdit* edSizeY;
    QFontComboBox* cboFont;
    QLineEdit* edSizeF;
    QLineEdit* edKontrast;
    QCheckBox* chkBold;
    QCheckBox* chkPixel;
    QCheckBox* chkPixGrau;
    QCheckBox* chk8Bit;
    QLineEdit* edTopOffset;
    QPlainTextEdit* memTest;
    QRadioButton* rbLCDNormal;
    QRadioButton* rbLCDStretched;
    QScrollArea* scrLCD;
    TLcdView* imgLCD;

private:
    QImage picture_;
};
