#pragma once
// A storage place: box, store number and X/Y/Z position of a stock row, and
// the one text in which a place is shown everywhere.
#include <QString>

class TDataSet;
class QTreeWidgetItem;

// A NULL column is kept apart from 0 and "" by its null flag; the value beside
// a set flag is meaningless (0 or empty).
struct TKisteFach {
    int Kiste_ID = 0;  // 0 no box; -1 the tree root for contents without a box
    QString KisteBez;
    QString LagerNr;
    int LagerPosX = 0;
    int LagerPosY = 0;
    int LagerPosZ = 0;
    bool LagerNrNull = true;
    bool LagerPosXNull = true;
    bool LagerPosYNull = true;
    bool LagerPosZNull = true;
    QTreeWidgetItem* Node = nullptr;  // not owned

    // Same place: box, store number (case-sensitive) and positions with their null flags.
    bool SamePlace(const TKisteFach& o) const;
};

void ClearKisteFach(TKisteFach& fach);

// The place text of the current row; fields are found by name, a missing one
// counts as NULL. Empty for a closed or empty dataset.
void BuildFachText1(QString& text, TDataSet* ds);
void BuildFachText2(QString& text, const TKisteFach& fach);

// The place of the current row (Kiste_ID, LagerNr, LagerPosX/Y/Z; missing fields
// count as NULL, a NULL box as 0). KisteBez and Node stay empty.
TKisteFach KisteFachFromRow(TDataSet* ds);

// A store number as it is stored and sent: without leading and trailing
// characters of code 32 and below.
QString TrimLagerNr(const QString& text);
