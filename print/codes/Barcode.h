#pragma once
// 1D barcode numbers of variants, compartments and single devices, made from
// a format string whose runs of equal letters become number fields.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TDataSet;
class TZConnection;
class TZReadOnlyQuery;

// Where the numbers come from. Pages fill in what they have; a dataset left
// empty is read from the database instead.
struct TBarcodeContext {
    TZConnection* DB = nullptr;  // nullptr: the default connection
    TDataSet* qBVari = nullptr;  // when it stands on the variant: part and type from qBauteil
    TDataSet* qBauteil = nullptr;
    TDataSet* qPEinzel = nullptr;  // when it stands on the single device: its fields
};

// Cache of param row 10 for the run ("" until the first generation needs it).
extern QString ParBarcodeFormat;

// param rows of the counters behind "+" runs (ParName: table and prefix).
constexpr int ParNrBarcodeCounter = 90;

// Splits "######KKKKKK" into {"######", "KKKKKK"}.
QStringList BarcodeRuns(const QString& format);

// A variant's code (k = 0) or a compartment's code (k = its bauteilkiste.ID).
// Empty when the variant has no part or the format is empty.
void GenerateBarcode(const TBarcodeContext& ctx, QString& code, qint64 variantId, qint64 k);
void GenerateBarcodePE(const TBarcodeContext& ctx, QString& code, qint64 singleDeviceId);

// Gives every variant (compartments: every bauteilkiste row) without a
// barcode a number, in one transaction. `progress` is called after each row
// with (done, total). Returns the number of rows written. Refused (0) in
// read-only mode.
int FillMissingVariantBarcodes(const TBarcodeContext& ctx, bool readOnly,
                               const std::function<void(int, int)>& progress = {});
int FillMissingCompartmentBarcodes(const TBarcodeContext& ctx, bool readOnly,
                                   const std::function<void(int, int)>& progress = {});
// How many rows the bulk runs would fill (the question is asked only when > 0).
int CountMissingBarcodes(TZConnection* db, bool compartments);

// The question of the bulk runs (texts 133/159, 134, 135).
QString BarcodeBulkQuestion(bool compartments);

// Barcodes that more than one variant carries, most carriers first.
QStringList DuplicateVariantBarcodes(TZConnection* db);
// The list of the duplicate list window: variants with those barcodes and
// their stock rows (columns BID, BBez, the variant's columns, GPreis, Menge ...).
// Nullptr when there are no duplicates.
std::unique_ptr<TZReadOnlyQuery> OpenDuplicateBarcodeList(TZConnection* db);

class QWidget;

// mnBBarcodeErzeugeClick / mnBKBarcodeErzeugeClick: asks (warning box with
// the menu item's caption), shows the progress window and fills the empty
// barcodes. Nothing in read-only mode or when no row lacks a barcode.
// Returns the number of rows written; the page then refreshes qBVari or qBKiste.
int BarcodeBulkRun(QWidget* owner, const QString& caption, bool compartments, const TBarcodeContext& ctx, bool readOnly);

// mnLGBarcGenClick / mnPEBarcGenClick on the dataset of the button: when its
// Barcode is empty, a new record is posted first, then the record is put into
// edit mode with the new number (the user posts it). variantId and k as for
// GenerateBarcode; singleDevice: the number of the dataset's own single device.
// Returns false when nothing was done (read-only, closed, empty, has a code).
bool FillRecordBarcode(TDataSet* dataset, const TBarcodeContext& ctx, qint64 variantId, qint64 k, bool readOnly);
bool FillSingleDeviceBarcode(TDataSet* qPEinzel, const TBarcodeContext& ctx, bool readOnly);

// spBLBarFormatClick / spBKBarFormatClick: how many rows of the table
// (bauteilvariante or bauteilkiste) carry the barcode; "Überprüfe Barcode"
// is offered when more than one does.
int BarcodeCarriers(TZConnection* db, bool compartments, const QString& barcode);
