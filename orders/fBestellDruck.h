#pragma once
// "Bestellschein drucken": before the purchase order of one supplier is
// printed, asks for the supplier, one purchase order number or all, a
// delivery date and whether the printed lines become "bestellt". The dialog
// writes nothing; the caller prints and applies the options.
#include "orders/uBestellTools.h"
#include "platform/forms/Form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TZConnection;

class TfrmBestellDruck : public TForm {
public:
    TfrmBestellDruck(QWidget* parent, TZConnection* db);
    ~TfrmBestellDruck() override;

    QLabel *lbFormular = nullptr, *lbForm = nullptr, *Lieferant = nullptr, *Lieferant2 = nullptr;
    QComboBox *cboLief = nullptr, *cboAuftrag = nullptr;
    QCheckBox *chkSetTermin = nullptr, *chkSetStatusB = nullptr;
    QLineEdit* edDateTermin = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    void cboLiefChange();
    void edDateTerminChange();

    qint64 SupplierID() const;
    // "*" or empty: every purchase order number.
    QString Auftrag() const;
    // The choices for the print; Termin invalid when the date text is empty.
    struct TChoice {
        qint64 Supplier = 0;
        QString Auftrag;
        bool SetTermin = false;
        QDate Termin;
        bool SetStatus = false;
    };
    TChoice Choice() const;

private:
    TZConnection* db_;
};

// The date of a date edit whose text may hold month names; 0 when none.
double DateTextToDate(TForm* form, QLineEdit* edit);
