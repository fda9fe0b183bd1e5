#pragma once
// The large memo editor, with an optional list of ready-made lines. Keeps its
// place in the layout store (frmMemoEdit.Left/Top/Width/Height), always
// inside the work area.
#include "platform/forms/Form.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmMemoEdit : public TForm {
public:
    explicit TfrmMemoEdit(QWidget* parent = nullptr);
    ~TfrmMemoEdit() override;
    QPlainTextEdit* memo;
    QWidget* panAuswahl;
    QComboBox* cboAuswahl;
    QPushButton* spAdd;
    QPushButton* btnOK;
    QPushButton* btnAbbruch;

    void UpdateAdd();
    void spAddClick();
    // Places a stored rectangle inside the work area (left and top edge included).
    static QRect FitInWorkArea(const QRect& stored, const QRect& area);
    // Work area used for placing; default the primary screen's (tests set one).
    static QRect (*WorkArea)();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void LoadPlace();
    void SavePlace();
};

extern TfrmMemoEdit* frmMemoEdit;
