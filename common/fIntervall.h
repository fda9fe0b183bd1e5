#pragma once
// The maintenance interval dialog. Intervall: unit letter and count ("M6");
// OK writes D, W, M or Y; "&Löschen" closes with mrNo (the caller clears it).
#include "platform/forms/Form.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmIntervall : public TForm {
public:
    explicit TfrmIntervall(QWidget* parent = nullptr);
    QString Intervall;
    QLineEdit* edAnzahl = nullptr;
    QRadioButton* rbTag;
    QRadioButton* rbWoche;
    QRadioButton* rbMonat;
    QRadioButton* rbJahr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbbruch;
    QPushButton* btnDelete;

    void ReadIntervall();  // runs on show
    void UpdateOK();

protected:
    void showEvent(QShowEvent* e) override;
};
