#pragma once
// "Neue Version": date, title, version and revision of a new version, with
// the last version and revision shown beside them. Used by the documents and
// by the project and device versions.
#include "platform/forms/Form.h"

#include <QDate>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmVersNew : public TForm {
public:
    explicit TfrmVersNew(QWidget* owner = nullptr);
    QLabel* lbMsg = nullptr;
    QLineEdit *edDatum = nullptr, *edBezeichnung = nullptr, *edVersionOld = nullptr, *edVersion = nullptr,
              *edRevision = nullptr, *edBearbeiter = nullptr, *edRevisionOld = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    // An empty name or version is light red and keeps OK disabled.
    void edChange();
    QDate Datum() const;  // the date edit; invalid when it holds no date
    void SetDatum(const QDate& d);
    // Refuses an unreadable date with a message and stays open.
    void btnOKClick();
};
