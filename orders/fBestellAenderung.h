#pragma once
// "Auftrag globale Änderungen": status, archive flag, purchase order number,
// dates, freight and remark for many order lines at once. The dialog only
// collects the choices; the orders page writes them.
#include "orders/uBestellTools.h"
#include "platform/forms/Form.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TStatusButton;

class TfrmBestellAenderung : public TForm {
public:
    explicit TfrmBestellAenderung(QWidget* parent);
    ~TfrmBestellAenderung() override;

    QCheckBox *chkAendStatus = nullptr, *chkAendArchiv = nullptr, *chkArchiv = nullptr, *chkAendAuftrag = nullptr,
              *chkAendTermin1 = nullptr, *chkAendTermin2 = nullptr, *chkAendFracht = nullptr,
              *chkAendBemerkung = nullptr, *chkAlleSichtbare = nullptr;
    TStatusButton* spBest[7] = {};  // spBestOffen ... spBestStorno, Tag = state
    QLineEdit *edAuftrag = nullptr, *edFracht = nullptr, *edBemerkung = nullptr;
    QDateEdit *edTermin1 = nullptr, *edTermin2 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    int Status = 0;  // the chosen state

    // The current line's state, archive flag and purchase order number.
    void SetUp(int status, bool archiv, const QString& auftrag);
    void chkAendClick();
    void spBestClick(int status);
    // What is to change, from the checked boxes.
    TBestellAenderung Choice() const;
};

// The form while it is open, else nullptr.
extern TfrmBestellAenderung* frmBestellAenderung;
