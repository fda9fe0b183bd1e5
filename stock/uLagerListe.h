#pragma once
// The stock side lists beside variants, boxes, orders and positions: their
// statement, the keeping in step after bookings (RefreshQLager), the status
// texts and the cell colours every stock grid shares. No widgets.
#include "platform/core/Color.h"

#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;

enum class TLagerListKind {
    Variant,    // qLagerBestell: the rows of :VID
    Related,    // qLagerBVar, qLagerKKiste: with :ParUseVerwandt = 1 the rows of the related group too
    Position    // qLagerPPos, qLagerPGPos: as Related on :ParBauteilVariante_ID, blocked boxes (8) left out
};
// SELECT of a side list: the stock row, its box's name, place and status, the
// variant's article numbers and barcode.
QString LagerListSQL(TLagerListKind kind);
// "b.BauteilVariante_ID IN (...)": the variant :vidParam and, when :useParam is
// 1 (always without a useParam), the variants of its related group.
QString RelatedVariantsIn(const QString& vidParam, const QString& useParam = {});

// The place of a side list's current row: box name, then compartment and X/Y/Z,
// each that is set after ":" ("Regal 1:A3:2:1"); empty for an empty list.
QString LagerPlaceText(TDataSet* row);

// Side lists that RefreshQLager keeps in step, in the order they are refreshed.
void RegisterLagerListe(TDataSet* list);
void UnregisterLagerListe(TDataSet* list);
// Re-reads the side lists whose current row belongs to the variant (-1: every
// non-empty list), keeping their current rows; nothing for 0.
void RefreshQLager(qint64 varianteId);

// Stock-row states 0..6 ("Freigabe" ... "Menge prüfen") with their button
// captions and colours; box states 0, 5, 6, 7, 8.
struct TStatusLook {
    int value;
    const char* name;     // button name
    const char* caption;  // button letter
    const char* hint;     // display text
    TColor color;
    TColor fontColor;
};
const QVector<TStatusLook>& BKisteStatusLooks();
const QVector<TStatusLook>& KisteStatusLooks();
// Display text of bauteilkiste.Status: NULL empty, 0..6 the hint, else the number.
QString BKisteStatusText(const QVariant& status);
QString KisteStatusText(const QVariant& status);  // "---" for a row without box

// Background of a cell of a stock grid: own is the row's variant equal to the
// grid's reference variant; scanMatch the row matches the scan mark while the
// project tab is shown. Returns false when the grid's colour stays.
struct TBKisteCell {
    QString column;
    QVariant menge, mengeMin, haltbar, status, kStatus;
    bool own = false;
    bool scanMatch = false;
    bool readOnlyColumn = false;
    bool projectTab = false;
};
bool BKisteCellColor(const TBKisteCell& cell, const QDate& today, TColor& color);
