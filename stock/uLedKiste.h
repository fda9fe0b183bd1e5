#pragma once
// The LED controller that lights a storage place: one line "K;box;nr[;X;Y;Z]"
// and CR per click, on the serial port of the settings, opened per message.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;
class TZConnection;

struct TLedSettings {
    QString COMPort;  // [Programm] COMPort; empty: nothing is ever sent
    // The log call (text, level, colour); default the program's log.
    std::function<void(const QString&, int, unsigned)> Log;
};
TLedSettings& LedSettings();

// The message without its CR, from the place's columns (invalid QVariant = NULL).
// Raises Exception when the store number holds ";" or a line break: the
// controller would read another field or another message.
QByteArray LedMessage(const QVariant& kisteId, const QVariant& lagerNr, const QVariant& x, const QVariant& y,
                      const QVariant& z);
// The same from the current row of a dataset with Kiste_ID, LagerNr, LagerPosX/Y/Z.
QByteArray LedMessageFromRow(TDataSet* row);
// Milliseconds the answer line is waited for: three per byte, at least 100.
int LedAnswerTimeout(int messageLength);

// Opens the port, sends message + CR at 9600 8N1 without flow control, waits
// for one answer line (ignored), closes the port, logs the attempt. False when
// the port did not open.
bool SendLedMessage(const QString& port, const QByteArray& message);

// The senders of the buttons: nothing without a port. A row whose place can't
// be sent is logged ("E: ...") and not sent.
void SendLedFromRow(TDataSet* row);
// A project or device position: its stock rows (with related variants when
// allowed); the side list's row when the panel shows one, the only row, or
// the one the chooser returns (0: none). Kind 1 positions never send.
void SendLedForPosition(TZConnection* db, TDataSet* position, qint64 sideListRowId,
                        const std::function<qint64(qint64 partId, qint64 variantId, bool related)>& choose);
