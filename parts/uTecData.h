#pragma once
// Technical data of a record: the JSON object kept in the TecData columns.
// Attributes are string members in display order; at most one array member,
// named "$" + supplier + "$", holds a distributor's raw list and stays last.
// Member order is data, so the object is read and written in order.
#include <QString>
#include <QStringList>
#include <QVector>

class TZConnection;

struct TTecDataAttr {
    QString Name;
    QString Value;
    bool operator==(const TTecDataAttr&) const = default;
};

// An array member as read: its name, its JSON text (kept unchanged for the
// write-back) and the "Name"/"Value" pairs of its objects for display.
struct TTecDataArray {
    QString Key;
    std::string Json;
    QVector<TTecDataAttr> Rows;
};

struct TTecData {
    QVector<TTecDataAttr> Attributes;
    QVector<TTecDataArray> Arrays;  // in member order; writers keep one of them
    bool IsEmpty() const { return Attributes.isEmpty() && Arrays.isEmpty(); }
};

// Reads a TecData text; empty text gives no members. A text that is no JSON
// object raises an Exception with the parser's message. Values that are not
// strings are read as their JSON text.
TTecData ParseTecData(const QString& text);

// The stored one-line form "{ "a" : "1", "$X$" : [ ... ] }", "{}" when empty.
// Rows with an empty name are left out; quote characters leave the names.
// The supplier member, when given, is appended last and unchanged.
QString WriteTecData(const QVector<TTecDataAttr>& attributes, const TTecDataArray* supplier = nullptr);

// A name as it is stored: without single and double quote characters.
QString TecDataName(const QString& name);
// A typed value as it is stored: "4,7k" becomes "4700" (locale separator).
QString TecDataStoreValue(const QString& typed);
// A stored value as shown for the attribute: scaled with a prefix when the
// name's unit takes one ("4700" under "R [Ohm]" shows "4,7k").
QString TecDataShowValue(const QString& name, const QString& stored);

// A template applied to a record's text: the template's members in its order
// with the record's values over them (names compared without case), then the
// record's other names, then the record's last array member. An empty record
// takes the template's text as it stands.
QString MergeTecDataTemplate(const QString& templateText, const QString& recordText);

// The known attribute names of param row 23, one per line.
QStringList ReadTecDataDefs(TZConnection* connection);
// Adds the names the list lacks (case-free), keeps it sorted without regard to
// case and without quote characters; creates the row when it is missing.
// True when the row was written.
bool AddTecDataDefs(TZConnection* connection, const QStringList& names);
