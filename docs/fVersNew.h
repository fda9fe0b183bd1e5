#pragma once
// "Neue Version": date, title, version and revision of a new version, with
// the previous version and revision shown beside them.
#include "platform/forms/Form.h"

class QLineEdit;
class QPushButton;

class TfrmVersNew : public TForm {
public:
    explicit TfrmVersNew(QWidget* owner = nullptr);
    QLineEdit *edDatum = nullptr, *edBezeichnung = nullptr, *edVersionOld = nullptr, *edVersion = nullptr,
              *edRevision = nullptr, *edBearbeiter = nullptr, *edRevisionOld = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
};
