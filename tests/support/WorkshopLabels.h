#pragma once
// The label rows, added to the print workshop (AddPrintWorkshopRows first):
// the box "Sortierkasten 1" whose compartments 1..5 carry barcodes of every
// kind the labels must keep apart, and the part "LM317" with an info template.
#include <QtGlobal>

class TZConnection;

namespace workshop_labels {
constexpr qint64 BoxSortier = 8;
constexpr qint64 PartLM317 = 13, VariantLM317 = 23, CaseTO220 = 32;
// Compartments by store number 1..5.
constexpr qint64 StockEan12 = 53, StockEan13 = 54, StockBadEan = 55, StockLetters = 56, StockDigits = 57;
// Their barcodes: 12 digits (check digit computed), a valid EAN-13, 13 digits
// with a wrong check digit, letters, 8 digits.
inline const char* const Ean12 = "400638133390";
inline const char* const Ean13 = "4006381333931";
inline const char* const BadEan = "4006381333932";
inline const char* const Letters = "AB-12";
inline const char* const Digits = "12345678";
}  // namespace workshop_labels

void AddLabelWorkshopRows(TZConnection& connection);
