#pragma once
// SMD marking codes: the value decoder for resistor and capacitor codes
// ("103", "4702", "S3") and the search in the marking table.
#include <QString>
#include <QStringList>
#include <vector>

struct TSmdValue {
    bool Valid = false;
    double Value = 0;
    QString Resistance;   // "10 KOhm"
    QString Capacitance;  // "10 nF"
};
// A digit code (digits, the last one the number of zeros) or, when that gives
// less than 1, a two-character capacitor code (letter, exponent digit).
TSmdValue DecodeSmdValue(const QString& code);

// The marking table as loaded: field names from the header, then the rows.
struct TSmdTable {
    QStringList Columns;  // empty: no table
    std::vector<QStringList> Rows;
};
// Rows whose `stempel` begins with code (both upper case); "?" gives every row.
std::vector<int> SearchSmdTable(const TSmdTable& table, const QString& code);
