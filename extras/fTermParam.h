#pragma once
// "Terminal Parameter": port, baud rate, parity and stop bits of the terminal.
#include "platform/forms/Form.h"

#include <QStringList>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;

class TfrmTermParam : public TForm {
public:
    explicit TfrmTermParam(QWidget* owner);

    // The serial device files found, as full paths (tests replace the search).
    static std::function<QStringList()>& PortSource();
    static QStringList FindPorts();

    void SetValues(const QString& port, int baudrate, const QString& parity, int stopBits);
    void GetValues(QString& port, int& baudrate, QString& parity, int& stopBits) const;

    void spRefreshCOMClick();
    void rgrpBaudClick();
    void rgrpClick();

    QGroupBox* rgrpPort = nullptr;
    QGroupBox* rgrpBaud = nullptr;
    QGroupBox* rgrpParity = nullptr;
    QGroupBox* rgrpStopBits = nullptr;
    QButtonGroup* grpPort = nullptr;
    QButtonGroup* grpBaud = nullptr;
    QButtonGroup* grpParity = nullptr;
    QButtonGroup* grpStopBits = nullptr;
    QLineEdit* edBaud = nullptr;
    QPushButton* spRefreshCOM = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void FillPorts();
    bool eventFilter(QObject* o, QEvent* e) override;
};
