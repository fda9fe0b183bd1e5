#pragma once
// TfrmBildSize: asks to which size limit a large picture is reduced.
#include "platform/forms/Form.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

class TfrmBildSize : public TForm {
public:
    explicit TfrmBildSize(QWidget* parent = nullptr);
    ~TfrmBildSize() override;

    QLabel* lbTxt;
    QRadioButton *rb64, *rb128, *rb192, *rb1024;
    QWidget* panBtn;
    QPushButton *Button1, *btnCancel;

    // The chosen limit in bytes.
    qint64 Limit() const;
    // The question of a preparation: shows the dialog modally; false when cancelled.
    static bool AskLimit(qint64 smaller, bool allow192, bool allow1024, qint64& limit);
};

extern TfrmBildSize* frmBildSize;
