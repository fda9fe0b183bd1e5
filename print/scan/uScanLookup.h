#pragma once
// The records a scan names, without widgets. Scanned texts are compared with
// "=" ignoring letter case (an "R_1" or "50%" never matches another record),
// an order number's end with an escaped LIKE; every value is bound.
#include "print/scan/uScan.h"

#include <QList>

class TZConnection;

struct TScanHit {
    qint64 part = 0, variant = 0, compartment = 0, project = 0, position = 0, single = 0;
    bool Found() const { return part > 0 || position > 0 || single > 0; }
};
// The part look-up of a 2D scan: I, B, 3I, 4I, 3P, 1P, P, 1I in this order.
TScanHit ScanLookupBauteil(TZConnection* db, const TScanValues& values);

// The 1D look-up: a variant by barcode, article numbers or name (the exact
// barcode first), else a supplier's order number, else a compartment by its
// barcode (compartment set); a number with a valid check digit is tried
// without it, and then without the zeros its printing put in front, when the
// full text finds nothing.
TScanHit ScanLookup1D(TZConnection* db, const QString& text);

// The orders a scan names on the order page.
struct TScanOrders {
    qint64 box = 0;           // from 2I, else the box of the compartment 1I
    QList<qint64> variants;   // without duplicates
    QList<qint64> orderIds;   // order lines found by a supplier's order number (3P)
    // The order lines of the variants and IDs by rank: 1 delivered, 2 stored,
    // 3 open (all of the scanned K), 4 archived of K, 5 others, 6 others archived.
    QList<qint64> lists[6];
    bool Any() const { return !variants.isEmpty() || !orderIds.isEmpty(); }
};
TScanOrders ScanLookupBestellung(TZConnection* db, const TScanValues& values);

// The box of a variant's compartment with the largest quantity; 0 when none.
qint64 ScanBoxOfVariant(TZConnection* db, qint64 variantId);
// The variants related to a variant (same group, no work time), in the database's order.
QList<qint64> ScanRelatedVariants(TZConnection* db, qint64 variantId);
