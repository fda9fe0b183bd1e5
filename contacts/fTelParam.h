/*
 * Form for the dial settings: the caller passes them in with SetValues and fetches the edited ones
 * with Values.
 */
#pragma once
// The dial settings dialog ("Telefon Parameter").
#include "contacts/uTelefon.h"
#include "platform/forms/Form.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class TfrmTelParam : public TForm {
public:
    explicit TfrmTelParam(QWidget* parent);
    void SetValues(const TDialSettings& s);
    TDialSettings Values() const;

    QRadioButton *rbModem = nullptr, *rbEXE = nullptr;  // rgrpAuswahl
    QStackedWidget* pgAuswahl = nullptr;
    QLineEdit *edPort = nullptr, *edATInit = nullptr, *edDialPrefix = nullptr, *edEXE = nullptr, *edExeParam = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

private:
    void PortRule();
    void MethodRule();
    // 0 is modem or TAPI, 1 the external program; also the page index in pgAuswahl.
    int waehlart_ = 0;
};
