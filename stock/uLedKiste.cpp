/*
 * Turns the place of a stock row into a short text message and writes it to the serial port named
 * in LedSettings. SendLedFromRow uses the row it is given, while SendLedForPosition first finds a
 * stock row for the position's variant; both then pass through LedMessageFromRow and
 * SendLedMessage. An empty COMPort turns both off. LedMessage throws on a store number that would
 * break the format, and the two senders log that and send nothing. Sending blocks the calling
 * thread until an answer line or the time-out.
 */
#include "stock/uLedKiste.h"

#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "platform/core/Exceptions.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "stock/uKisteFach.h"

#include <QElapsedTimer>
#include <QSerialPort>

// One shared instance, returned by reference. The senders read COMPort on each call, so a change
// applies from the next message.
TLedSettings& LedSettings()
{
    static TLedSettings s;
    return s;
}

namespace {

void Log(const QString& text)
{
    if (LedSettings().Log) LedSettings().Log(text, 0, 0);
    else ErrMsgLog(text, 0);
}

QByteArray Number(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? QByteArray("0") : QByteArray::number(v.toLongLong());
}


// A missing field and a NULL both become an invalid QVariant, which LedMessage treats as not set.
QVariant Value(TDataSet* ds, const char* name)
{
    TField* f = ds->FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->Value() : QVariant();
}

}  // namespace

QByteArray LedMessage(const QVariant& kisteId, const QVariant& lagerNr, const QVariant& x, const QVariant& y,
                      const QVariant& z)
{
    const QString nr = lagerNr.isNull() ? QString() : TrimLagerNr(lagerNr.toString());
    // The semicolon separates the fields and the carriage return ends the message, so neither may
    // occur inside a value. Trimming comes first, so a line break at either end is dropped and
    // only an inner one is refused.
    if (nr.contains(QLatin1Char(';')) || nr.contains(QLatin1Char('\r')) || nr.contains(QLatin1Char('\n')))
        throw Exception(QStringLiteral("LagerNr holds \";\" or a line break: ") + nr);
    QByteArray m = "K;" + Number(kisteId) + ';' + nr.toUtf8() + ';';
    // Positions are sent all together or not at all: box 12, A3 and only X 2 give "K;12;A3;2;0;0",
    // without any position "K;12;A3;".
    if (!x.isNull() || !y.isNull() || !z.isNull()) m += Number(x) + ';' + Number(y) + ';' + Number(z);
    return m;
}

QByteArray LedMessageFromRow(TDataSet* row)
{
    return LedMessage(Value(row, "Kiste_ID"), Value(row, "LagerNr"), Value(row, "LagerPosX"), Value(row, "LagerPosY"),
                      Value(row, "LagerPosZ"));
}

// In milliseconds: 3 per byte, at least 100. A message of 20 bytes waits 100, one of 50 bytes 150.
int LedAnswerTimeout(int messageLength) { return std::max(100, 3 * messageLength); }

bool SendLedMessage(const QString& port, const QByteArray& message)
{
    TRACE(QStringLiteral("SendLedMessage"));
    QSerialPort serial;
    serial.setPortName(port);
    if (!serial.open(QIODevice::ReadWrite)) {
        Log(QStringLiteral("Send to ") + port + QStringLiteral(" Error! Cannot open COM-Port"));
        return false;
    }
    serial.setBaudRate(QSerialPort::Baud9600);
    serial.setDataBits(QSerialPort::Data8);
    serial.setParity(QSerialPort::NoParity);
    serial.setStopBits(QSerialPort::OneStop);
    serial.setFlowControl(QSerialPort::NoFlowControl);
    // The terminator is added here, so callers pass the message without it.
    serial.write(message + '\r');
    serial.waitForBytesWritten(1000);
    // One answer line within the time-out; what it says is not used.
    QByteArray answer;
    QElapsedTimer t;
    t.start();
    const int timeout = LedAnswerTimeout(int(message.size()));
    // Each round waits only for the time left. The lower bound of 1 matters because the clock can
    // pass the time-out after the loop test, and Qt takes -1 as waiting without limit.
    while (!answer.contains("\r\n") && t.elapsed() < timeout)
        if (serial.waitForReadyRead(int(std::max<qint64>(1, timeout - t.elapsed())))) answer += serial.readAll();
    serial.close();
    Log(QStringLiteral("Send to ") + port + QStringLiteral(": ") + QString::fromUtf8(message) + QString(QChar(0xB6)));
    // True means the port could be opened, not that an answer came.
    return true;
}

void SendLedFromRow(TDataSet* row)
{
    const QString port = LedSettings().COMPort;
    if (port.isEmpty() || !row || !row->Active() || row->IsEmpty()) return;
    TRACE(QStringLiteral("spBLLEDClick"));
    QByteArray message;
    try {
        message = LedMessageFromRow(row);
    } catch (const Exception& e) {
        Log(QStringLiteral("E: ") + e.Message());
        return;
    }
    SendLedMessage(port, message);
}

void SendLedForPosition(TZConnection* db, TDataSet* pos, qint64 sideListRowId,
                        const std::function<qint64(qint64, qint64, bool)>& choose)
{
    const QString port = LedSettings().COMPort;
    if (port.isEmpty() || !pos || !pos->Active() || pos->IsEmpty()) return;
    // Work-time positions (Art 1) have no stock row to point to.
    if (pos->FieldByName(QStringLiteral("Art"))->AsInteger() == 1) return;
    TRACE(QStringLiteral("spPLEDClick"));
    const qint64 variant = pos->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    const qint64 part = pos->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
    const bool related = pos->FieldByName(QStringLiteral("Verwandt"))->AsInteger() != 0;
    auto q = CreateROQuery(db);
    QString sql = QStringLiteral("SELECT ID, Kiste_ID, LagerNr, LagerPosX, LagerPosY, LagerPosZ, Bauteil_ID, BauteilVariante_ID\n"
                                 "FROM bauteilkiste\n"
                                 "WHERE BauteilVariante_ID= :VID");
    if (related)
        sql += QStringLiteral("\nOR\n(\n BauteilVariante_ID IN\n (\n   SELECT ID FROM bauteilvariante\n"
                              "   WHERE BauteilVerwandt_ID =\n   (\n     SELECT BauteilVerwandt_ID FROM bauteilvariante  WHERE ID= :VID\n"
                              "   )\n )\n)");
    q->SQL.SetText(sql);
    q->ParamByName(QStringLiteral("VID"))->SetValue(variant);
    q->Open();
    if (q->IsEmpty()) return;
    qint64 id = 0;
    // The side list's row goes first, then the only row found, then the user's choice. With
    // several rows and no choose function the ID stays 0 and nothing is sent.
    if (sideListRowId > 0) id = sideListRowId;
    else if (q->RecordCount() == 1) id = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    else if (choose) id = choose(part, variant, related);
    // Locate also checks that the chosen row belongs to this variant, or to its group when related
    // is set, and moves the cursor to the row the message is read from.
    if (id <= 0 || !q->Locate(QStringLiteral("ID"), id)) return;
    QByteArray message;
    try {
        message = LedMessageFromRow(q.get());
    } catch (const Exception& e) {
        Log(QStringLiteral("E: ") + e.Message());
        return;
    }
    // The message is complete by now, so the query need not stay open while sending blocks.
    q->Close();
    SendLedMessage(port, message);
}
