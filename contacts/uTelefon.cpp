/*
 * Dials phone numbers through a modem on a serial port or by starting an outside program, and
 * loads and stores the settings for both. TDialer owns the open line in modem_: DialNumber sets
 * it, and HangUp or a TimerTick that reads a final answer drops it, which closes the port.
 * SetTimer asks the owner to start or stop the calls to TimerTick. Modem reads and writes block
 * the calling thread up to their timeouts, and each callback may be left unset.
 */
#include "contacts/uTelefon.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "platform/core/IniFile.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>

namespace {
QString Prepared(const QString& number)
{
    QString n = number.trimmed().toUpper();
    while (!n.isEmpty() && n.back().unicode() < 32) n.chop(1);
    // Only a leading plus becomes "00"; one further inside is dropped by the filters of both
    // callers.
    if (n.startsWith(QLatin1Char('+'))) n = QStringLiteral("00") + n.mid(1);
    return n;
}
}  // namespace

// Upper case comes before the filter, so a small "w" survives: "+49 30/12 w4" gives "004930/12W4".
QString ModemNumber(const QString& number)
{
    QString out;
    for (QChar c : Prepared(number))
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || QStringLiteral("!,/PRTW").contains(c)) out += c;
    return out;
}

QString DialerNumber(const QString& number)
{
    QString out;
    for (QChar c : Prepared(number))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
    return out;
}

QStringList DialerArguments(const QString& paramTemplate, const QString& number, const QString& name)
{
    QString t = paramTemplate;
    // Appended without a blank, so the number joins the last argument: "tel:" becomes
    // "tel:%TELNR%".
    if (!t.contains(QLatin1String("%TELNR%"))) t += QStringLiteral("%TELNR%");
    return SplitRunParams(t, {{QStringLiteral("%TELNR%"), number}, {QStringLiteral("%TELNAME%"), name}});
}

TModemLine::TModemLine(const QString& port) : port_(std::make_unique<QSerialPort>())
{
    port_->setPortName(port);
}

TModemLine::~TModemLine()
{
    if (port_->isOpen()) port_->close();
}

bool TModemLine::Open()
{
    if (!port_->open(QIODevice::ReadWrite)) return false;
    port_->setBaudRate(115200);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

// Waits up to a second so that the bytes leave without an event loop and before a following Drop
// closes the port. On a closed port it does nothing.
void TModemLine::Send(const QByteArray& bytes)
{
    if (!port_->isOpen()) return;
    port_->write(bytes);
    port_->waitForBytesWritten(1000);
}

// Bytes of an unfinished line stay in buffer_ for the next call: "NO CAR" before a timeout and
// "RIER\r\n" after it still give "NO CARRIER". The short polls of TimerTick depend on this. A
// complete line already in the buffer is returned without touching the port.
QString TModemLine::ReadLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int nl = int(buffer_.indexOf('\n'));
        if (nl >= 0) {
            QByteArray line = buffer_.left(nl);
            buffer_.remove(0, nl + 1);
            while (line.endsWith('\r')) line.chop(1);
            return QString::fromLatin1(line).trimmed();
        }
        if (!port_->isOpen()) return {};
        // The deadline covers the whole call, so a line that arrives in pieces does not extend the
        // wait.
        const qint64 left = deadline.remainingTime();
        if (left <= 0) return {};
        if (port_->bytesAvailable() > 0 || port_->waitForReadyRead(int(left))) buffer_ += port_->readAll();
    }
}

// The timeout applies to each line read, so the whole exchange can take longer than timeoutMs.
// Lines before the final one, such as an echo, are discarded.
void TModemLine::ATCommand(const QString& command, int timeoutMs)
{
    Send(command.toLatin1() + '\r');
    for (;;) {
        const QString l = ReadLine(timeoutMs);
        if (l.isEmpty() || l == QLatin1String("OK") || l == QLatin1String("ERROR")) return;
    }
}

bool IsFinalModemAnswer(const QString& l)
{
    return l == QLatin1String("NO CARRIER") || l == QLatin1String("ERROR") || l == QLatin1String("BUSY") ||
           l == QLatin1String("NO DIALTONE") || l.startsWith(QLatin1String("CONNECT"));
}

void TDialer::Drop()
{
    modem_.reset();
}

bool TDialer::DialNumber(const QString& number, const QString& name)
{
    TRACE(QStringLiteral("DialNumber_COM"));
    auto log = [&](const QString& t, unsigned color = 0) {
        if (Log) Log(t, 0, color);
    };
    if (Settings.Waehlart == 0) {
        const QString n = ModemNumber(number);
        if (n.isEmpty()) return true;
        // A line still open from an earlier call is reused without a new probe and without sending
        // ATStart again.
        if (!modem_) {
            if (Settings.Port.isEmpty() && AskSettings) AskSettings();
            // Tested again because AskSettings may have filled in the port.
            if (Settings.Port.isEmpty()) {
                if (ReleaseButtons) ReleaseButtons();
                return false;
            }
            auto m = std::make_unique<TModemLine>(Settings.Port);
            bool found = false;
            if (m->Open()) {
                m->Send("AT\r");
                // Up to five lines of 150 ms each, 750 ms at most, so an echoed "AT" or a blank
                // line before "OK" does not hide the modem. ERROR and the other final answers
                // count too, as they show that something replied.
                for (int i = 0; i < 5 && !found; ++i) {
                    const QString l = m->ReadLine(150);
                    found = l == QLatin1String("OK") || IsFinalModemAnswer(l);
                }
            }
            if (!found) {
                log(QStringLiteral("E: no modem found at port ") + Settings.Port, 0xC0C0FF);
                if (ReleaseButtons) ReleaseButtons();
                return false;
            }
            if (!Settings.ATStart.isEmpty()) m->ATCommand(Settings.ATStart);
            // Kept only after a successful probe. On the failure path m is destroyed, which closes
            // the port, and CallActive stays false.
            modem_ = std::move(m);
        }
        // The number is logged as dialled; addresses keep no secret in it.
        log(QStringLiteral("Dial: ATDT") + Settings.DialPrefix + n);
        modem_->Send((QStringLiteral("ATDT") + Settings.DialPrefix + n).toLatin1() + '\r');
        if (SetTimer) SetTimer(true);
        return true;
    }
    if (Settings.Waehlart == 1) {
        if (!QFileInfo(Settings.EXE).isFile()) return false;
        const QString n = DialerNumber(number);
        if (n.isEmpty()) return false;
        const QStringList args = DialerArguments(Settings.EXEParam, n, name);
        log(QStringLiteral("Dial EXE: ") + Settings.EXE + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
        const bool started = StartProgram ? StartProgram(Settings.EXE, args) : QProcess::startDetached(Settings.EXE, args);
        if (!started) log(QStringLiteral("E: Cannot start program ") + Settings.EXE, 0xC0C0FF);
        // False even after a successful start: no line is held open here, so the button has
        // nothing to stay down for.
        return false;
    }
    return true;  // other methods dial nothing and leave the button down
}

void TDialer::HangUp()
{
    if (Settings.Waehlart == 0 && modem_) {
        // On Hayes modems a character sent during dialling aborts the call; the short read gives
        // the modem time to react before the port closes.
        modem_->Send("\r");
        modem_->ReadLine(100);
        Drop();
    }
    if (SetTimer) SetTimer(false);
}

void TDialer::TimerTick()
{
    if (!modem_) {
        if (SetTimer) SetTimer(false);
        return;
    }
    const QString l = modem_->ReadLine(10);
    if (!IsFinalModemAnswer(l)) return;
    if (Log) Log(QStringLiteral("Modem-Message: ") + l, 0, 0);
    if (l.startsWith(QLatin1String("CONNECT"))) {
        // After CONNECT the modem is in data mode, and "+++" is the Hayes escape back to command
        // mode, so it has to go out before the final CR.
        modem_->Send("+++");
        modem_->ReadLine(500);
    }
    modem_->Send("\r");
    modem_->ReadLine(100);
    // The timer is not stopped here; if it is still running, the next tick finds modem_ empty and
    // switches it off.
    Drop();
    if (ReleaseButtons) ReleaseButtons();
}

bool WriteDialSettings(const QString& iniFile, const TDialSettings& s, const std::function<void(const QString&)>& logError)
{
    TRACE(QStringLiteral("WriteDialSettings"));
    const QString msg = QStringLiteral("E: Cannot save phone configuration into ini file.");
    const QFileInfo fi(iniFile);
    // A file that does not exist yet passes this test, so the first save can create it.
    if (fi.exists() && !fi.isWritable()) {
        if (logError) logError(msg);
        return false;
    }
    try {
        TMemIniFile ini(iniFile);
        const QString T = QStringLiteral("Telefon");
        ini.WriteInteger(T, QStringLiteral("Waehlart"), s.Waehlart);
        ini.WriteString(T, QStringLiteral("Port"), s.Port);
        ini.WriteString(T, QStringLiteral("ATStart"), s.ATStart);
        ini.WriteString(T, QStringLiteral("DialPrefix"), s.DialPrefix);
        ini.WriteString(T, QStringLiteral("EXE"), s.EXE);
        ini.WriteString(T, QStringLiteral("EXEParam"), s.EXEParam);
        // The values are only collected in memory up to this call, which writes them out together.
        ini.UpdateFile();
    } catch (const Exception&) {
        if (logError) logError(msg);
        return false;
    }
    return true;
}

TDialSettings ReadDialSettings(const QString& iniFile)
{
    TMemIniFile ini(iniFile);
    const QString T = QStringLiteral("Telefon");
    TDialSettings s;
    s.Waehlart = ini.ReadInteger(T, QStringLiteral("Waehlart"), 0);
    s.Port = ini.ReadString(T, QStringLiteral("Port"));
    // This default repeats the one in TDialSettings; change both together.
    s.ATStart = ini.ReadString(T, QStringLiteral("ATStart"), QStringLiteral("ATX3"));
    s.DialPrefix = ini.ReadString(T, QStringLiteral("DialPrefix"));
    s.EXE = ini.ReadString(T, QStringLiteral("EXE"));
    s.EXEParam = ini.ReadString(T, QStringLiteral("EXEParam"));
    return s;
}
