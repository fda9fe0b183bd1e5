#pragma once
// The pocket calculator of the calculator page: digits, the four operations
// worked in the order typed, percent, sign and square root; modal.
#include "platform/forms/Form.h"

#include <QMap>

class QLineEdit;
class QPushButton;

class TfrmCalculator : public TForm {
public:
    explicit TfrmCalculator(QWidget* owner);

    // One key of the calculator: "0".."9", ",", "+", "-", "*", "/", "=", "%",
    // "±", "√", "C" (all clear), "CE" (entry), "←" (last digit).
    void Press(const QString& key);
    double Value() const;

    QLineEdit* edDisplay;
    QMap<QString, QPushButton*> Keys;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Show(double v);
    void Apply();
    double acc_ = 0;
    QString op_;
    bool entering_ = false;
    bool error_ = false;
};
