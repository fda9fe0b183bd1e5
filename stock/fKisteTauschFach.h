#pragma once
// "LagerNr/Fach": the store number and positions of one compartment inside a
// fixed box. Enter cancels. After OK the caller reads Fach.
#include "platform/forms/Form.h"
#include "stock/uKisteFach.h"

class QLineEdit;
class QPushButton;

class TfrmKisteTauschFach : public TForm {
public:
    explicit TfrmKisteTauschFach(QWidget* parent);

    TKisteFach Fach;
    QLineEdit *edKiste = nullptr, *edLagerNr = nullptr, *edLagerPosX = nullptr, *edLagerPosY = nullptr,
              *edLagerPosZ = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    void SetFach(const TKisteFach& fach);
    void ReadFach();
};
