#pragma once
// "Status": the options of a basket import (supplier of the file, the state
// the matched lines get, archive flag, purchase order number, a filter on
// one purchase order number). Closing it without OK is cancel.
#include "orders/uBestellTools.h"
#include "platform/forms/Form.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmStatus : public TForm {
public:
    explicit TfrmStatus(QWidget* parent);
    ~TfrmStatus() override;

    QLabel* lbAdrLief = nullptr;
    QComboBox* cboAdrLief = nullptr;
    QLabel* Panel1 = nullptr;
    QGroupBox* rGrp = nullptr;
    QButtonGroup* rGrpButtons = nullptr;
    QCheckBox *chkAendArchiv = nullptr, *chkArchiv = nullptr, *chkAuftrag = nullptr, *chkAuftragF = nullptr;
    QLineEdit *edAuftrag = nullptr, *edAuftragF = nullptr;
    QPushButton* btnOK = nullptr;

    int ItemIndex() const;  // of rGrp, -1 when none chosen
    void SetItemIndex(int i);
    void rGrpClick();
    void chkAendArchivClick();
    void chkAuftragClick();
    void chkAuftragFClick();
    // The import options from the controls (the supplier of the chosen entry).
    TBasketImportOptions Options(qint64 defaultSupplier) const;
};

extern TfrmStatus* frmStatus;
