#pragma once
// Box rules without widgets: the box states, the stock sum of a variant with
// its related variants, the compartment texts by stock row, the contents of a
// box, and the release of a deleted box's stock rows.
#include "platform/core/Color.h"

#include <QString>

class TDataSet;
class TField;
class TStringList;
class TZConnection;

struct TKisteStatus {
    int value;
    const char* caption;  // button letter
    const char* hint;     // the state text
    int r, g, b;
    bool whiteText;
};
// The states a box can have, in button order (F, B, X, P, G).
extern const TKisteStatus kKisteStatus[5];
const TKisteStatus* FindKisteStatus(qint64 value);
TColor KisteStatusColor(const TKisteStatus& s);

// Sum of Menge of the variant's rows and of its related variants' rows; 0 for variant 0.
double CalcKisteMenge(TZConnection* db, qint64 variantId);

// True when any stock row names the box, deleted rows included.
bool KisteHasStockRows(TZConnection* db, qint64 boxId);

// The stock rows of a deleted box keep their stock and lose the box.
void KisteReleaseStockRows(TZConnection* db, qint64 boxId);

// One entry per stock row: the box name (or the row's own name) and " [place]", object = row ID.
void FillslKisteLagerNr(TStringList& list, TZConnection* db);

// The contents list of a box (bound :Kiste_ID); deleted rows are left out.
QString KisteInhaltSQL();

// Text of a box status field: "" for NULL ("---" when the row's Kiste_ID is NULL too),
// the state's hint for a box state, else the number. The hint comes from the
// buttons when given (a translated hint translates the status).
void qKisteStatusGetText(TField* field, QString& text, bool displayText);

