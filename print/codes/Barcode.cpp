/*
 * Builds barcodes from format strings and writes them into records that have none. A format is cut
 * into runs of equal characters, and a run stands for a zero-padded ID, a counter value or literal
 * text. The bulk path counts the records, asks the user, then fills them under one transaction
 * guard with a progress window. The single-record path checks and saves the dataset's record
 * first, then leaves the new barcode in it unposted. The remaining functions find barcodes used
 * more than once and count the records that carry a given one.
 */
#include "print/codes/Barcode.h"

#include "common/fPBar.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/Counters.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"

#include <QLabel>
#include <QProgressBar>

#include <QCryptographicHash>

// Caches the general variant format once VariantFormat has read it. While it is not empty the
// param table is not asked again, so a changed setting shows only after this is cleared.
QString ParBarcodeFormat;

namespace {

TZConnection* Conn(const TBarcodeContext& ctx) { return ctx.DB ? ctx.DB : DefaultConnection(); }

// First row's first column as an integer; 0 when there is no row or it is NULL.
qint64 ScalarInt(TZConnection* db, const QString& sql, qint64 id)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(sql);
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    const qint64 v = q->IsEmpty() ? 0 : q->Fields(0)->AsLargeInt();
    q->Close();
    return v;
}

// True when the dataset's current record is the wanted one, so its fields can be read without a
// query. A null, closed or empty dataset, or one without an ID field, gives false and sends the
// caller to the database.
bool StandsOn(TDataSet* ds, qint64 id)
{
    return ds && ds->Active() && !ds->IsEmpty() && ds->FindField(QStringLiteral("ID")) &&
           ds->FieldByName(QStringLiteral("ID"))->AsLargeInt() == id;
}

// Names the shared counter for a table and prefix in at most 40 characters. A longer name keeps
// its first 31 characters and gets "#" plus 8 hex digits (31 + 1 + 8 = 40). The digits come from
// the hash of the whole name, so long prefixes that differ only at the end still get different
// counters. "bauteilvariante:" takes 16 characters, so prefixes up to 24 stay readable.
QString CounterName(const QString& table, const QString& prefix)
{
    QString name = table + QLatin1Char(':') + prefix;
    if (name.size() > 40)
        name = name.left(31) + QLatin1Char('#') +
               QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    return name;
}

// The next counter value behind `prefix`: above every number already written
// there, and taken from the shared counter so two stations never get the same.
qint64 NextCounter(TZConnection* db, const QString& table, const QString& prefix, int width)
{
    auto q = CreateROQuery(db);
    q->SQL.Add(QStringLiteral("SELECT Barcode FROM ") + table + QStringLiteral(" WHERE"));
    q->SQL.Add(QStringLiteral(" Barcode LIKE :Like1"));
    q->SQL.Add(QStringLiteral(" ORDER BY Barcode"));
    q->ParamByName(QStringLiteral("Like1"))->SetValue(prefix + QLatin1Char('%'));
    q->Open();
    QStringList pieces;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString bc = q->Fields(0)->AsString();
        if (!bc.startsWith(prefix)) continue;  // LIKE ignores case or treats _ as a wildcard
        // Takes only the counter's own digits: behind prefix "0012" with width 3, "0012007AB"
        // gives "007".
        pieces << bc.mid(prefix.size(), width);
    }
    q->Close();
    // Sorted as text, which agrees with number order because counters are padded to the run's
    // width: "009" comes before "010".
    pieces.sort();
    qint64 highest = 0;
    if (!pieces.isEmpty()) {
        bool ok = false;
        highest = pieces.last().toLongLong(&ok);
        if (!ok) highest = 0;
    }
    return NextParamCounter(db, ParNrBarcodeCounter, CounterName(table, prefix), highest);
}

// Appends the value padded with zeros to the run's length: 123 in a run of six becomes "000123". A
// number that is too long is logged and appended uncut, which makes the barcode longer than its
// format; a counter also gets a visible marker behind it.
void AppendField(QString& code, const QString& run, qint64 value, bool counter)
{
    const QString text = QString::number(value);
    if (text.size() > run.size()) {
        ErrMsgLog(QStringLiteral("Barcode FormatError \"%1\": Number \"%2\" is too long!").arg(run, text), 0, 0);
        code += text;
        if (counter) code += QStringLiteral("[ErrFormat!]");
        return;
    }
    code += text.rightJustified(run.size(), QLatin1Char('0'));
}

// Finds the format for a part type: the nearest non-empty BarFormat on the way from the type up
// through its parents (ID_ID), else the general setting. A type ID of 0 goes straight to the
// general setting.
QString VariantFormat(TZConnection* db, qint64 typeId)
{
    QString format;
    qint64 node = typeId;
    // A cycle in the tree must not hang the program.
    for (int guard = 0; format.isEmpty() && node > 0 && guard < 1000; ++guard) {
        auto q = CreateROQuery(db);
        q->SQL.SetText(QStringLiteral("SELECT ID, ID_ID, BarFormat FROM tree_typ WHERE ID=:ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(node);
        q->Open();
        if (q->IsEmpty()) break;
        format = q->FieldByName(QStringLiteral("BarFormat"))->AsString();
        node = q->FieldByName(QStringLiteral("ID_ID"))->AsLargeInt();
        q->Close();
    }
    if (!format.isEmpty()) return format;
    // The built-in format applies only when the param row is absent. A row with empty text returns
    // an empty format, for which GenerateBarcode produces no barcode, and it is read again on the
    // next call.
    if (ParBarcodeFormat.isEmpty()) {
        auto q = CreateROQuery(db);
        q->SQL.SetText(QStringLiteral("SELECT ParNr, ValText FROM param WHERE ParNr = 10"));
        q->Open();
        ParBarcodeFormat = q->IsEmpty() ? QStringLiteral("######KKKKKK") : q->FieldByName(QStringLiteral("ValText"))->AsString();
        q->Close();
    }
    return ParBarcodeFormat;
}

}  // namespace

// Splits a format into runs of the same character, in order: "######KKKKKK" gives "######" and
// "KKKKKK". The run's first character selects the value and its length the width, so two
// neighbouring fields of the same kind merge into one wider field. An empty format gives an empty
// list.
QStringList BarcodeRuns(const QString& format)
{
    QStringList runs;
    for (int i = 0; i < format.size();) {
        int j = i + 1;
        while (j < format.size() && format[j] == format[i]) ++j;
        runs << format.mid(i, j - i);
        i = j;
    }
    return runs;
}

// Builds the barcode of a variant. With "######KKKKKK", variant 123 and k 45 it gives
// "000123000045"; with k 0 the K run is dropped and the result is "000123". The code is cleared
// first and set only at the end, so it stays empty when the variant has no part or the format is
// empty.
void GenerateBarcode(const TBarcodeContext& ctx, QString& code, qint64 variantId, qint64 k)
{
    TRACE(QStringLiteral("GenerateBarcode"));
    code.clear();
    TZConnection* db = Conn(ctx);
    qint64 partId = 0, typeId = 0;
    // The part is read from qBauteil without comparing it with the variant's own Bauteil_ID, so
    // callers must keep the two datasets on matching records.
    if (StandsOn(ctx.qBVari, variantId) && ctx.qBauteil && ctx.qBauteil->Active() && !ctx.qBauteil->IsEmpty()) {
        partId = ctx.qBauteil->FieldByName(QStringLiteral("ID"))->AsLargeInt();
        typeId = ctx.qBauteil->FieldByName(QStringLiteral("tree_typ_ID"))->AsLargeInt();
    } else {
        partId = ScalarInt(db, QStringLiteral("SELECT Bauteil_ID FROM bauteilvariante WHERE ID=:ID"), variantId);
        if (partId == 0) return;
        typeId = ScalarInt(db, QStringLiteral("SELECT tree_typ_ID FROM bauteil WHERE ID=:ID"), partId);
    }
    const QString format = VariantFormat(db, typeId);
    if (format.isEmpty()) return;
    QString out;
    for (const QString& run : BarcodeRuns(format)) {
        switch (run[0].unicode()) {
        case '#': AppendField(out, run, variantId, false); break;
        // The text built so far is the counter's prefix, so each prefix is numbered separately. In
        // "BBBB+++" part 12 counts behind "0012", part 13 behind "0013". Moving the + run within a
        // format therefore changes which numbers it continues.
        case '+': AppendField(out, run, NextCounter(db, QStringLiteral("bauteilvariante"), out, run.size()), true); break;
        case 'B': AppendField(out, run, partId, false); break;
        case 'T': AppendField(out, run, typeId, false); break;
        case 'K':
            if (k > 0) AppendField(out, run, k, false);
            break;
        default: out += run;
        }
    }
    code = out;
}

// Builds the barcode of a single device. With the default format, project 12, part 345, variant
// 678 and device 9 give "0012000345000678000009". A P, B or V run whose ID is 0 is left out rather
// than filled with zeros, which shortens the result.
void GenerateBarcodePE(const TBarcodeContext& ctx, QString& code, qint64 singleDeviceId)
{
    TRACE(QStringLiteral("GenerateBarcodePE"));
    code.clear();
    TZConnection* db = Conn(ctx);
    qint64 project = 0, part = 0, variant = 0;
    if (StandsOn(ctx.qPEinzel, singleDeviceId)) {
        project = ctx.qPEinzel->FieldByName(QStringLiteral("Projekt_ID"))->AsLargeInt();
        part = ctx.qPEinzel->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
        variant = ctx.qPEinzel->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
    } else {
        auto q = CreateROQuery(db);
        q->SQL.SetText(QStringLiteral("SELECT ID, Projekt_ID, Bauteil_ID, BauteilVariante_ID FROM projekteinzel WHERE ID=:ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(singleDeviceId);
        q->Open();
        if (!q->IsEmpty()) {
            project = q->FieldByName(QStringLiteral("Projekt_ID"))->AsLargeInt();
            part = q->FieldByName(QStringLiteral("Bauteil_ID"))->AsLargeInt();
            variant = q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt();
        }
        q->Close();
    }
    // Used when the param row is absent; a row with empty text replaces it and ends in no barcode.
    // Unlike the variant format this setting is read on each call.
    QString format = QStringLiteral("PPPPBBBBBBVVVVVV######");
    {
        auto q = CreateROQuery(db);
        q->SQL.SetText(QStringLiteral("SELECT ParNr, ValText FROM param WHERE ParNr = 24"));
        q->Open();
        if (!q->IsEmpty()) format = q->FieldByName(QStringLiteral("ValText"))->AsString();
        q->Close();
    }
    if (format.isEmpty()) return;
    QString out;
    for (const QString& run : BarcodeRuns(format)) {
        switch (run[0].unicode()) {
        case '#': AppendField(out, run, singleDeviceId, false); break;
        case '+': AppendField(out, run, NextCounter(db, QStringLiteral("projekteinzel"), out, run.size()), true); break;
        case 'P':
            if (project > 0) AppendField(out, run, project, false);
            break;
        case 'B':
            if (part > 0) AppendField(out, run, part, false);
            break;
        case 'V':
            if (variant > 0) AppendField(out, run, variant, false);
            break;
        default: out += run;
        }
    }
    code = out;
}

namespace {

// Shared by the count and the fill, so the question and the progress range refer to the same
// selection of records. The fill also needs ID in it, and for compartments BauteilVariante_ID, to
// build the codes.
QString MissingSql(bool compartments)
{
    return compartments
               ? QStringLiteral("SELECT ID, BauteilVariante_ID, Barcode FROM bauteilkiste WHERE Barcode IS NULL OR Barcode= :Leer ")
               : QStringLiteral("SELECT ID, Barcode FROM bauteilvariante WHERE Barcode IS NULL OR Barcode= :Leer ");
}

// Writes a barcode into each selected record that still has none and returns how many were
// written. Records for which no code could be built are left as they are and not counted.
int FillMissing(const TBarcodeContext& ctx, bool readOnly, bool compartments, const std::function<void(int, int)>& progress)
{
    if (readOnly) return 0;
    TZConnection* db = Conn(ctx);
    // One guard spans the whole run; Commit comes only after the last record.
    TTransactionGuard tx(db);
    auto q = CreateQuery(db);
    q->SQL.SetText(MissingSql(compartments));
    q->ParamByName(QStringLiteral("Leer"))->SetValue(QStringLiteral(""));
    q->Open();
    const int total = q->RecordCount();
    int done = 0, written = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        if (q->FieldByName(QStringLiteral("Barcode"))->AsString().isEmpty()) {
            QString code;
            // A compartment's barcode is built from its variant, with the compartment's own ID as
            // k; a variant is passed with k 0, which drops K runs.
            if (compartments)
                GenerateBarcode(ctx, code, q->FieldByName(QStringLiteral("BauteilVariante_ID"))->AsLargeInt(),
                                q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
            else
                GenerateBarcode(ctx, code, q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), 0);
            if (!code.isEmpty()) {
                q->Edit();
                q->FieldByName(QStringLiteral("Barcode"))->SetAsString(code);
                q->Post();
                ++written;
            }
        }
        // Counts skipped records too, so the progress reaches the total even when fewer barcodes
        // are written.
        ++done;
        if (progress) progress(done, total);
    }
    q->Close();
    tx.Commit();
    return written;
}

}  // namespace

int CountMissingBarcodes(TZConnection* db, bool compartments)
{
    auto q = CreateROQuery(db ? db : DefaultConnection());
    q->SQL.SetText(MissingSql(compartments));
    q->ParamByName(QStringLiteral("Leer"))->SetValue(QStringLiteral(""));
    q->Open();
    return q->RecordCount();
}

int FillMissingVariantBarcodes(const TBarcodeContext& ctx, bool readOnly, const std::function<void(int, int)>& progress)
{
    TRACE(QStringLiteral("mnBBarcodeErzeugeClick"));
    return FillMissing(ctx, readOnly, false, progress);
}

int FillMissingCompartmentBarcodes(const TBarcodeContext& ctx, bool readOnly, const std::function<void(int, int)>& progress)
{
    TRACE(QStringLiteral("mnBKBarcodeErzeugeClick"));
    return FillMissing(ctx, readOnly, true, progress);
}

QString BarcodeBulkQuestion(bool compartments)
{
    return LangConstText(compartments ? 159 : 133) + QLatin1Char('\n') + LangConstText(134) + QLatin1Char('\n') +
           LangConstText(135);
}

// Returns each barcode that more than one variant carries, once, with the most frequent first and
// equal counts in barcode order.
QStringList DuplicateVariantBarcodes(TZConnection* db)
{
    auto q = CreateROQuery(db ? db : DefaultConnection());
    q->SQL.Add(QStringLiteral("SELECT count(ID) AS CNT, MIN(ID) AS ID, Barcode"));
    q->SQL.Add(QStringLiteral(" FROM bauteilvariante"));
    q->SQL.Add(QStringLiteral(" WHERE NOT (Barcode IS NULL OR Barcode= :Leer )"));
    q->SQL.Add(QStringLiteral(" GROUP BY Barcode"));
    q->SQL.Add(QStringLiteral(" ORDER BY CNT DESC, Barcode"));
    q->ParamByName(QStringLiteral("Leer"))->SetValue(QStringLiteral(""));
    q->Open();
    QStringList out;
    for (q->First(); !q->Eof(); q->Next())
        if (q->FieldByName(QStringLiteral("CNT"))->AsLargeInt() > 1) out << q->FieldByName(QStringLiteral("Barcode"))->AsString();
    q->Close();
    return out;
}

// Opens the list of variants that share a barcode, with their parts and compartments. The caller
// owns the returned query, which is already open; nullptr means there are no duplicates. Because
// of the left joins, a variant in several compartments appears once for each of them, and one
// without a compartment still appears.
std::unique_ptr<TZReadOnlyQuery> OpenDuplicateBarcodeList(TZConnection* db)
{
    db = db ? db : DefaultConnection();
    const QStringList codes = DuplicateVariantBarcodes(db);
    if (codes.isEmpty()) return nullptr;
    auto q = CreateROQuery(db);
    q->SQL.Add(QStringLiteral("SELECT b.ID AS BID, b.Bezeichnung AS BBez, v.*, v.EPreis*k.Menge AS GPreis,"));
    q->SQL.Add(QStringLiteral(" k.Menge, k.MengeV, k.MengeMin, k.Haltbar, k.Kiste_ID, k.LagerNr"));
    q->SQL.Add(QStringLiteral(" FROM bauteilvariante v"));
    q->SQL.Add(QStringLiteral(" LEFT JOIN bauteil b ON (v.Bauteil_ID=b.ID)"));
    q->SQL.Add(QStringLiteral(" LEFT JOIN bauteilkiste k ON (k.BauteilVariante_ID=v.ID)"));
    q->SQL.Add(QStringLiteral(" WHERE (v.Barcode= :BC0 "));
    // One parameter per barcode: three codes give BC0 in the opening condition, then BC1 and BC2
    // here. The values are bound only after the SQL is complete.
    for (int n = 1; n < codes.size(); ++n) q->SQL.Add(QStringLiteral(" OR v.Barcode= :BC%1 ").arg(n));
    q->SQL.Add(QStringLiteral("  )"));
    q->SQL.Add(QStringLiteral(" ORDER BY v.Barcode, BBez, v.Bezeichnung"));
    for (int n = 0; n < codes.size(); ++n) q->ParamByName(QStringLiteral("BC%1").arg(n))->SetValue(codes[n]);
    q->Open();
    return q;
}

// Runs the bulk fill with question and progress window. Returns the number of barcodes written, or
// 0 when read-only, when nothing is missing or when the user does not answer yes.
int BarcodeBulkRun(QWidget* owner, const QString& caption, bool compartments, const TBarcodeContext& ctx, bool readOnly)
{
    if (readOnly) return 0;
    TZConnection* db = Conn(ctx);
    const int total = CountMissingBarcodes(db, compartments);
    if (total == 0) return 0;
    if (MessageDlg(caption, BarcodeBulkQuestion(compartments), mtWarning, mbYesNo) != mrYes) return 0;
    auto* bar = new TfrmPBar(owner);
    bar->pBar->setRange(0, total);
    bar->pBar->setValue(0);
    bar->lbMsg->hide();
    bar->resize(bar->width(), 44);
    bar->show();
    // Deletes the progress window on every way out of the function, an exception included; on a
    // normal return this happens after the fill has finished.
    struct TClose {
        TfrmPBar* b;
        ~TClose() { delete b; }
    } close{bar};
    auto step = [bar](int done, int) { bar->pBar->setValue(done); };
    return compartments ? FillMissingCompartmentBarcodes(ctx, false, step) : FillMissingVariantBarcodes(ctx, false, step);
}

namespace {

// Checks that the record may get a barcode and gives a new record its ID. An existing barcode is
// never replaced, and that test comes before Post, so a refused record is not saved as a side
// effect. After Post an ID of 0 still means false, since the barcode is built from saved IDs.
bool PrepareRecord(TDataSet* ds)
{
    TField* bc = ds ? ds->FindField(QStringLiteral("Barcode")) : nullptr;
    if (!ds || !ds->Active() || !bc || !bc->AsString().isEmpty()) return false;
    if (ds->State() == dsInsert) ds->Post();
    if (ds->IsEmpty() || ds->FieldByName(QStringLiteral("ID"))->AsLargeInt() == 0) return false;
    return true;
}

}  // namespace

// Puts a generated barcode into the current record and leaves the dataset in edit state, so the
// caller or user must still post it. Edits already under way are kept and not posted here, except
// for a new record, which PrepareRecord saves first.
bool FillRecordBarcode(TDataSet* ds, const TBarcodeContext& ctx, qint64 variantId, qint64 k, bool readOnly)
{
    TRACE(QStringLiteral("mnLGBarcGenClick"));
    if (readOnly || !PrepareRecord(ds)) return false;
    QString code;
    GenerateBarcode(ctx, code, variantId, k);
    if (!ds->IsEditing()) ds->Edit();
    ds->FieldByName(QStringLiteral("Barcode"))->SetAsString(code);
    return true;
}

bool FillSingleDeviceBarcode(TDataSet* ds, const TBarcodeContext& ctx, bool readOnly)
{
    TRACE(QStringLiteral("mnPEBarcGenClick"));
    if (readOnly || (ds && ds->ReadOnly()) || !PrepareRecord(ds)) return false;
    // Pending changes are posted first because GenerateBarcodePE may read the project, part and
    // variant from the table instead of this dataset.
    if (ds->IsEditing()) ds->Post();
    QString code;
    GenerateBarcodePE(ctx, code, ds->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    ds->Edit();
    ds->FieldByName(QStringLiteral("Barcode"))->SetAsString(code);
    return true;
}

// Counts the compartments or variants that carry this barcode; more than 1 means it is not unique.
// An empty barcode returns 0 without a query.
int BarcodeCarriers(TZConnection* db, bool compartments, const QString& barcode)
{
    if (barcode.isEmpty()) return 0;
    auto q = CreateROQuery(db ? db : DefaultConnection());
    q->SQL.SetText(compartments ? QStringLiteral("SELECT COUNT(ID) FROM bauteilkiste WHERE Barcode= :Barcode ")
                                : QStringLiteral("SELECT COUNT(ID) FROM bauteilvariante WHERE Barcode= :Barcode "));
    q->ParamByName(QStringLiteral("Barcode"))->SetValue(barcode);
    q->Open();
    return q->IsEmpty() ? 0 : q->Fields(0)->AsInteger();
}
