#pragma once
// 2D-code texts: the ISO/IEC 15434 envelope (format 06) with MH10.8.2 data
// identifiers and our own identifiers for record IDs and barcodes, and the
// scanner control codes "Vanto:...".
#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

class TDataSet;
class TZConnection;

struct TDataIdentifier {
    const char* id;
    const char* text;
};
// The 33 rows; a row number is also the value slot of the scan list window.
extern const TDataIdentifier DataIdentifierTable[33];
constexpr int DataIdentifierCount = 33;
// Row of an identifier (case-sensitive), -1 when none.
int DataIdentifierRow(const QString& identifier);

// param rows of the extra elements.
constexpr int ParNrBarcode2DString = 26;

using TCode2DElement = QPair<QString, QString>;  // identifier, value

// The envelope around the elements, as UTF-8; empty without elements.
// Control characters (below 0x20) are taken out of values so that a value
// can never end an element or the message.
QByteArray Build2DEnvelope(const QVector<TCode2DElement>& elements);

// What the page in view offers when the caller passes no dataset.
struct TCode2DPage {
    enum Kind { None, Parts, Boxes, Orders, ProjectPositions, DevicePositions, SingleDevice };
    Kind kind = None;
    TDataSet* qBauteil = nullptr;
    TDataSet* qBVari = nullptr;
    TDataSet* qBKiste = nullptr;        // parts page: only while its compartment page is shown
    TDataSet* qKiste = nullptr;
    TDataSet* qBestell = nullptr;
    TDataSet* qLagerBestell = nullptr;  // orders page: only while its compartment panel is shown
    TDataSet* qPos = nullptr;           // qPPos or qPGPos
    TDataSet* qPEinzel = nullptr;
};

// The code of a dataset's current row (compartment lists are known by their
// names qLagerBestell, qLagerBVar, qLagerPPos, qLagerPGPos, qLagerKKiste), or,
// without dataset, of the page in view. withExtra adds the param rows 26 that
// no built-in element took.
QByteArray GenerateBarcode2DString(TZConnection* db, bool withExtra, TDataSet* dataset, const TCode2DPage& page = {});

// Scanner control codes.
struct TControlCode {
    enum Kind { Invalid, BookQuantity, BookPositions, PositionStatus, SingleDeviceStatus, HistoryStatus,
                HistoryStatusNew, OrderDelivered, OrderStored };
    Kind kind = Invalid;
    int value = 0;  // quantity (F2) or status digit
};
constexpr const char* ControlCodePrefix = "Vanto:";
// The text after "Vanto:" read as a control code.
TControlCode ParseControlCode(const QString& code);
// The full scan text of a control code ("Vanto:F3>PPS2").
QString ControlCodeText(const TControlCode& code);
