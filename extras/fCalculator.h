#pragma once
// The pocket calculator of the calculator page: digits, the four operations
// worked in the order typed, percent, sign and square root; modal. Opened
// with a value to confirm, it gives a result back (an order line's quantity).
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
    // Opened to confirm a value: it starts with v, and "OK" (or Enter) ends
    // with the shown result, "Abbrechen" (or Esc) without one.
    void SetConfirmValue(double v);
    // Starts with v shown, in the normal layout (no confirm buttons).
    void SetValue(double v);
    bool ConfirmMode() const { return confirm_; }

    QLineEdit* edDisplay;
    QMap<QString, QPushButton*> Keys;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;  // shown only to confirm a value

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Show(double v);
    void Apply();
    double acc_ = 0;
    QString op_;
    bool entering_ = false;
    bool error_ = false;
    bool confirm_ = false;
    void Confirm();
};
