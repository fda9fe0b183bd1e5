#pragma once
// List prints through list templates: a head, the row block once per printed
// row, a tail; and main/detail lists whose rows carry the rows of a detail
// query (bill of materials, material list).
#include <QString>

class TDataSet;
class TZAbstractQuery;

// Prints the rows of `list` (from its first row; rows with Druck = 0 are left
// out) with the optional main record. `supplier` > 0 prints a purchase order:
// an order row is printed for that supplier only, and a row without supplier
// choice (UseLief12 = 0) gets it written (not in read-only mode). Returns true
// when such a choice was written. Writes TempDir + the list's output name and
// opens it. The list is left on its last row.
bool PrintListe(const QString& templatePath, TDataSet* list, TDataSet* main, qint64 supplier);

// Main/detail list: `detail` is a query with the parameter :VID, opened with
// each printed row's BauteilVariante_ID. Rows with Menge 0 are left out. The
// template needs <!-- $START$ -->/<!-- $END$ --> and, inside the block,
// <!-- $STARTDET$ -->/<!-- $ENDDET$ -->. Always returns false.
// Callers (projects): PrintListeDet(PrintContext().VorlageDir + "BOM_1.htm",
// grouped positions, supplier query, qProjekt) and the same with "MaterialListe_1.htm".
bool PrintListeDet(const QString& templatePath, TDataSet* list, TZAbstractQuery* detail, TDataSet* main);
