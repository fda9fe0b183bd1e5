#pragma once
// "Inhalt verschieben": the target of a content move (box, store number,
// X/Y/Z). The caller sets the place with SetFach and, after OK, reads Fach
// (ReadFach has filled it from the controls).
#include "platform/forms/Form.h"
#include "stock/uKisteFach.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TZConnection;

// The store number and positions of edits: empty is NULL, the number text as
// an integer (0 when it is none); the store number without surrounding
// blanks and control characters, NULL when that is empty.
void ReadFachEdits(TKisteFach& fach, const QString& lagerNr, QLineEdit* x, QLineEdit* y, QLineEdit* z);
void ShowFachEdits(const TKisteFach& fach, QLineEdit* x, QLineEdit* y, QLineEdit* z);

class TfrmKisteTauschDlg : public TForm {
public:
    TfrmKisteTauschDlg(QWidget* parent, TZConnection* db);

    TKisteFach Fach;
    QLabel *lbVonKiste = nullptr, *lbVon = nullptr, *lbKiste = nullptr, *lbLagerNr = nullptr;
    QComboBox *cboKiste = nullptr, *cboLagerNr = nullptr;
    QLineEdit *edLagerPosX = nullptr, *edLagerPosY = nullptr, *edLagerPosZ = nullptr;
    QPushButton *btnOK = nullptr, *btnAbbruch = nullptr;

    // Shows the place in the controls and fills the store-number list.
    void SetFach(const TKisteFach& fach);
    void ReadFach();
    void FillLagerNr();

private:
    TZConnection* db_;
};
