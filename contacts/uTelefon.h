#pragma once
// Phone dialling: the number rules, the modem dialogue over a serial line
// (AT commands), the outside dialler started with an argument list, and the
// [Telefon] settings written through the ini layer.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QSerialPort;

struct TDialSettings {
    int Waehlart = 0;  // 0 modem, 1 outside program, others dial nothing
    QString Port;
    QString ATStart = QStringLiteral("ATX3");
    QString DialPrefix;
    QString EXE;
    QString EXEParam;
};

// For the modem: trimmed, upper case, a leading "+" as "00", then only ! , / 0-9 P R T W.
QString ModemNumber(const QString& number);
// For the outside dialler: the same start, then digits only.
QString DialerNumber(const QString& number);
// The dialler's arguments: the template split into arguments first, then
// "%TELNR%" (appended to the template's end when it has none) and
// "%TELNAME%" replaced inside each argument.
QStringList DialerArguments(const QString& paramTemplate, const QString& number, const QString& name);

// One modem line: opened at 115200 8N1 without flow control; reads lines
// with a timeout. Serial errors show as read timeouts.
class TModemLine {
public:
    explicit TModemLine(const QString& port);
    ~TModemLine();
    bool Open();
    void Send(const QByteArray& bytes);
    // One line without its CR/LF; empty on timeout.
    QString ReadLine(int timeoutMs);
    // The command plus CR, then lines until "OK" or "ERROR" or a timeout.
    void ATCommand(const QString& command, int timeoutMs = 1000);

private:
    std::unique_ptr<QSerialPort> port_;
    QByteArray buffer_;
};

bool IsFinalModemAnswer(const QString& line);  // NO CARRIER, ERROR, BUSY, NO DIALTONE, CONNECT...

// The dialling state of the main window: the open modem call and the log.
class TDialer {
public:
    TDialSettings Settings;
    std::function<void(const QString& text, int level, unsigned color)> Log;
    // Opens the settings command when the port is empty (may fill Settings.Port).
    std::function<void()> AskSettings;
    // Releases the main window's dial buttons.
    std::function<void()> ReleaseButtons;
    // Starts the outside program (tests record it); default: detached, no shell.
    std::function<bool(const QString& program, const QStringList& args)> StartProgram;
    // Switches the answer timer on or off.
    std::function<void(bool on)> SetTimer;

    // Dials by the configured method; false when the pressed button is to be released.
    bool DialNumber(const QString& number, const QString& name);
    void HangUp();
    // One tick of the answer timer.
    void TimerTick();
    bool CallActive() const { return bool(modem_); }

private:
    std::unique_ptr<TModemLine> modem_;
    void Drop();
};

// Writes [Telefon] into the ini file (temporary file and rename, other
// sections kept); false and the log line when it cannot be written.
bool WriteDialSettings(const QString& iniFile, const TDialSettings& s,
                       const std::function<void(const QString&)>& logError);
TDialSettings ReadDialSettings(const QString& iniFile);
