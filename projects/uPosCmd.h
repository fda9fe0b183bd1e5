#pragma once
// Commands that change many positions of a project or device at once, beside
// the status commands: the part of the current position given to its like
// positions that have none yet, and a chosen part set on every listed
// position. No widgets: the page asks its questions and calls these.
//
// Each command writes through the positions' version rule in one transaction:
// stored version copies and deleted rows are never changed, an open row that
// carries a version keeps its stored state in a copy before its part changes,
// and the positions of a frozen owner are not touched at all.
#include <QList>
#include <QString>
#include <QtGlobal>

class TPosList;

// The other positions of the owner with the current position's Wert and
// Gehause and neither part nor variant (the candidates of "Kopiere
// Bauteil/Gehäuse/Variante"). Empty when the current position has no part,
// an empty Wert or Gehause, or the owner is frozen.
QList<qint64> PosLikeWithoutPart(TPosList* list);

// Gives rows the current position's part, variant, unit price, SMD flag,
// barcode, article number and kind; a row without a name takes the current
// one's. Totals are the row's quantity at that price, without discount.
// Returns the rows written.
int PosCopyItemVal(TPosList* list, const QList<qint64>& rows);

// The rows (in the order given) take part and variant through the part rule
// of the positions (name, value), the variant's SMD flag, barcode, article
// number, kind and price, its package name, then the unit price by the
// supplier tiers. Variant 0 leaves the rows without one. Returns the rows written.
int PosSetPartAll(TPosList* list, const QList<qint64>& rows, qint64 partId, qint64 variantId);

// The IDs of the rows the positions list shows, in list order; the list keeps its row.
QList<qint64> PosShownIds(TPosList* list);
