#pragma once
// The progress window of long operations (schema updates, imports).
#include "platform/forms/Form.h"

class QLabel;
class QProgressBar;

class TfrmPBar : public TForm {
public:
    explicit TfrmPBar(QWidget* parent = nullptr);
    ~TfrmPBar() override;
    QLabel* lbMsg;
    QProgressBar* pBar;
};

extern TfrmPBar* frmPBar;  // the live instance, nullptr after destruction
