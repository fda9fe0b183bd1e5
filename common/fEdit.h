#pragma once
// A one- or two-line entry dialog; the entries are editable combo boxes.
#include "platform/forms/Form.h"

class QComboBox;
class QLabel;
class QPushButton;

class TfrmEdit : public TForm {
public:
    explicit TfrmEdit(QWidget* parent = nullptr);
    QLabel* lb1;
    QComboBox* ed1;
    QLabel* lb2;
    QComboBox* ed2;
    QWidget* panBtn;
    QPushButton* btnOK;
    QPushButton* btnAbbruch;
};
