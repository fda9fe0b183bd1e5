#pragma once
// "Einzelgerät erzeugen": how many units of the source project, device or
// part to create, their first serial number, version, variant text, build
// date and builder, and whether each gets a generated barcode.
#include "platform/forms/Form.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmEinzelgeratErz : public TForm {
public:
    explicit TfrmEinzelgeratErz(QWidget* parent = nullptr);

    // The source, set by the caller before the dialog is shown (0 = none).
    qint64 ProjektID = 0, BauteilID = 0, VarianteID = 0;

    QLabel *lbProjGerat, *lbBauteil, *lbBVariante, *lbAnzahl, *lbSeriennummer, *lbVersion, *lbVariante, *lbBearbeitet;
    QLineEdit *edProj, *edBauteil, *edBVariante, *edAnzahl, *edSeriennummer, *edVersion, *edVariante, *edBearbeitet;
    QCheckBox* chkGenBarcode;
    QDateEdit* dtBearbeitet;
    QPushButton *btnCancel, *btnOK;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
};
