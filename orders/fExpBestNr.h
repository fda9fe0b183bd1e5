#pragma once
// "Export Bestellnummern": the open order lines of one supplier as a text list
// (order number, packing units, optional info) for the clipboard; lines that
// had no supplier chosen keep the one used.
#include "orders/uBestellTools.h"
#include "platform/forms/Form.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TZConnection;

class TfrmExpBestNr : public TForm {
public:
    TfrmExpBestNr(QWidget* parent, TZConnection* db);

    QComboBox *cboLief = nullptr, *cboAuftrag = nullptr, *cboTrenn = nullptr;
    QCheckBox *chkLief12Vorwahl = nullptr, *chkInfo1 = nullptr, *chkInfo2 = nullptr, *chkAnfz = nullptr;
    QPushButton *btnErzeuge = nullptr, *btnCopy = nullptr, *btnClose = nullptr;
    QPlainTextEdit* memList = nullptr;
    QWidget* panTop = nullptr;

    bool Changed = false;          // order lines got their supplier chosen
    qint64 FirstIncomplete = 0;    // of the last run, 0 = none
    // The orders page: refresh its list keeping the row, and show one line.
    std::function<void()> RefreshOrders;
    std::function<void(qint64 id)> ShowOrder;
    // Read-only mode: the supplier choice is not stored.
    std::function<bool()> ReadOnly;

    void cboLiefChange();
    void btnErzeugeClick();
    void btnCopyClick();
    TExpBestNrOptions Options() const;

private:
    TZConnection* db_;
};
