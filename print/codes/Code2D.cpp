/*
 * Builds the text of a 2D barcode from the current record of a dataset or page, and converts
 * control codes between text and a kind with a number. GenerateBarcode2DString first loads the
 * extra rows from param, then lets one of the context functions or a page case add identifier and
 * value pairs to a TElements. Each pair added there takes a waiting extra row with the same
 * identifier out of the queue, so the extras must be loaded first. What is still waiting goes to
 * the end, and Build2DEnvelope joins it all into the final bytes. ParseControlCode and
 * ControlCodeText work separately from this and mirror each other.
 */
#include "print/codes/Code2D.h"

#include "db/QueryFactory.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

// Each row pairs an identifier with its description. DataIdentifierRow returns positions in this
// table, so reordering rows changes its results.
const TDataIdentifier DataIdentifierTable[33] = {
    {"?", "1D-Code"},
    {"I", "Vanto BauteilVariante.ID"},
    {"B", "Vanto Barcode BauteilVariante"},
    {"1I", "Vanto BauteilKiste.ID"},
    {"1B", "Vanto Barcode BauteilKiste"},
    {"2I", "Vanto Kiste.ID"},
    {"2B", "Vanto Barcode Kiste"},
    {"3I", "Vanto ProjektPos.ID"},
    {"3B", "Vanto Barcode ProjektPos"},
    {"4I", "Vanto Einzelgerät.ID"},
    {"4B", "Vanto Barcode Einzelgerät"},
    {"1P", "Supplier Part Number"},
    {"3P", "Deliverer Part Number"},
    {"K", "Purchase Order Number"},
    {"Q", "Quantity"},
    {"P", "Customer Part Number"},
    {"2P", "Revision Number"},
    {"33P", "BIN Code"},
    {"4K", "PO Line Number"},
    {"11K", "Packing List Number"},
    {"4L", "Country of Origin"},
    {"7Q", "Weight"},
    {"13Q", "Package Count"},
    {"6D", "Ship Date"},
    {"9D", "Date Code"},
    {"10D", "Date Code"},
    {"1T", "Lot Code"},
    {"1V", "Manufacturer"},
    {"S", "Serial Number"},
    {"3S", "Package ID for Inner Pack"},
    {"4S", "Package ID for Logistic Carton with like items"},
    {"5S", "Package ID for Logistic Carton with mixed items"},
    {"E", "RoHS/CC"},
};

// Linear search with an exact, case-sensitive comparison: "1I" is found at row 3, while "1i" gives
// -1. TElements::Add, in contrast, ignores case when it matches extra rows.
int DataIdentifierRow(const QString& identifier)
{
    for (int i = 0; i < DataIdentifierCount; ++i)
        if (identifier == QLatin1String(DataIdentifierTable[i].id)) return i;
    return -1;
}

namespace {

// Drops all characters below 0x20. The envelope uses such characters (0x1D, 0x1E, 0x04) as
// separators, so one left inside a value would split or end the data early: "A", 0x1D, "B" becomes
// "AB".
QString Clean(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value)
        if (c.unicode() >= 0x20) out += c;
    return out;
}

// Collects elements; a built-in element takes the extra row of its identifier.
class TElements {
public:
    // Order matters: the elements appear in the code in the order of this list.
    QVector<TCode2DElement> list;
    // Extra rows that no built-in element has replaced yet.
    QVector<TCode2DElement> pending;
    // Appends even an empty value, and removes at most one waiting extra row per call. If two
    // extra rows share an identifier, the second one survives a single Add and is still output.
    void Add(const QString& id, const QString& value)
    {
        list.append({id, value});
        for (int i = 0; i < pending.size(); ++i)
            if (pending[i].first.compare(id, Qt::CaseInsensitive) == 0) {
                pending.remove(i);
                break;
            }
    }
    // An empty value leaves the waiting extra row in place, so a configured "S" row still supplies
    // the serial number when the record has none. Add would discard that row.
    void AddIf(const QString& id, const QString& value)
    {
        if (!value.isEmpty()) Add(id, value);
    }
};

// The checks run left to right, so a null pointer or a closed dataset never reaches IsEmpty.
bool Usable(TDataSet* ds) { return ds && ds->Active() && !ds->IsEmpty(); }
// A missing dataset or column reads as an empty string, which lets AddIf skip columns that a
// particular query doesn't select.
QString Str(TDataSet* ds, const char* name)
{
    TField* f = ds ? ds->FindField(QLatin1String(name)) : nullptr;
    return f ? f->AsString() : QString();
}
// A missing dataset or column reads as 0. Callers test for > 0 where they need a real ID.
qint64 Int(TDataSet* ds, const char* name)
{
    TField* f = ds ? ds->FindField(QLatin1String(name)) : nullptr;
    return f ? f->AsLargeInt() : 0;
}

// The LEFT JOIN still returns a row when the variant has no address, but with a NULL name. Both
// that case and an unknown variant give a null string.
QString ManufacturerOf(TZConnection* db, qint64 variant)
{
    auto q = CreateROQuery(db);
    q->SQL.Add(QStringLiteral("SELECT a.Bezeichnung FROM bauteilvariante b"));
    q->SQL.Add(QStringLiteral("LEFT JOIN adr a ON (a.ID = b.Adr_ID)"));
    q->SQL.Add(QStringLiteral("WHERE b.ID=:ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(variant);
    q->Open();
    const QString name = q->IsEmpty() || q->Fields(0)->IsNull() ? QString() : q->Fields(0)->AsString();
    q->Close();
    return name;
}

// Callers may pass 0 for "no variant"; nothing is queried or added then.
void AddManufacturer(TZConnection* db, TElements& e, qint64 variant)
{
    if (variant <= 0) return;
    const QString name = ManufacturerOf(db, variant);
    if (!name.isNull() && !name.isEmpty()) e.Add(QStringLiteral("1V"), name);
}

// Decides by the component name of the dataset. Renaming one of these datasets would send it to
// OtherDatasetContext, where its row ID is written as a variant ("I") instead of a compartment
// ("1I").
bool IsCompartmentList(TDataSet* ds)
{
    static const QStringList names{QStringLiteral("qLagerBestell"), QStringLiteral("qLagerBVar"), QStringLiteral("qLagerPPos"),
                                   QStringLiteral("qLagerPGPos"), QStringLiteral("qLagerKKiste")};
    return names.contains(ds->Name);
}

// The row in ds is the compartment, so its own ID and Barcode become 1I and 1B. The part and
// variant data are queried through BauteilVariante_ID. Without a variant, or when its row isn't
// found, nothing is added, not even the compartment's ID.
void CompartmentContext(TZConnection* db, TElements& e, TDataSet* ds)
{
    const qint64 v = Int(ds, "BauteilVariante_ID");
    if (v <= 0) return;
    auto q = CreateROQuery(db);
    q->SQL.Add(QStringLiteral("SELECT b.Bezeichnung AS BBez, v.ArtikelNr, v.Bezeichnung, v.Barcode, v.ID, v.Adr_ID "));
    q->SQL.Add(QStringLiteral("FROM bauteilvariante v "));
    q->SQL.Add(QStringLiteral("LEFT JOIN bauteil b ON (b.ID=v.Bauteil_ID)"));
    q->SQL.Add(QStringLiteral("WHERE v.ID=:ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(v);
    q->Open();
    if (q->IsEmpty()) return;
    e.Add(QStringLiteral("P"), Str(q.get(), "BBez"));
    const QString art = Str(q.get(), "ArtikelNr");
    // The article number is preferred; the variant's own name stands in when it is empty.
    e.AddIf(QStringLiteral("1P"), art.isEmpty() ? Str(q.get(), "Bezeichnung") : art);
    e.AddIf(QStringLiteral("B"), Str(q.get(), "Barcode"));
    e.Add(QStringLiteral("I"), QString::number(v));
    e.AddIf(QStringLiteral("1B"), Str(ds, "Barcode"));
    e.Add(QStringLiteral("1I"), QString::number(Int(ds, "ID")));
    q->Close();
    AddManufacturer(db, e, v);
}

void OtherDatasetContext(TElements& e, TDataSet* ds)
{
    if (ds->FindField(QStringLiteral("BBezeichnung"))) e.Add(QStringLiteral("P"), Str(ds, "BBezeichnung"));
    QString p1 = Str(ds, "ArtikelNr");
    if (p1.isEmpty()) p1 = Str(ds, "Bezeichnung");
    e.AddIf(QStringLiteral("1P"), p1);
    e.AddIf(QStringLiteral("B"), Str(ds, "Barcode"));
    if (ds->FindField(QStringLiteral("ID"))) e.Add(QStringLiteral("I"), QString::number(Int(ds, "ID")));
    // The number in Adr_ID only decides whether there is a manufacturer; the text written is what
    // the field displays.
    if (TField* a = ds->FindField(QStringLiteral("Adr_ID")); a && a->AsLargeInt() > 0) e.Add(QStringLiteral("1V"), a->DisplayText());
}

void PositionContext(TZConnection* db, TElements& e, TDataSet* pos)
{
    if (!Usable(pos)) return;
    e.AddIf(QStringLiteral("P"), Str(pos, "Bezeichnung"));
    e.AddIf(QStringLiteral("1P"), Str(pos, "VArtikelNr"));
    if (TField* m = pos->FindField(QStringLiteral("Menge")); m && !m->IsNull()) e.Add(QStringLiteral("Q"), m->DisplayText());
    e.AddIf(QStringLiteral("S"), Str(pos, "SNr"));
    // Stays 0 when the position has no variant, which makes the AddManufacturer call at the end do
    // nothing.
    qint64 v = 0;
    if (TField* f = pos->FindField(QStringLiteral("BauteilVariante_ID")); f && !f->IsNull()) {
        v = f->AsLargeInt();
        e.Add(QStringLiteral("I"), QString::number(v));
        e.AddIf(QStringLiteral("B"), Str(pos, "VBarcode"));
    }
    e.Add(QStringLiteral("3I"), QString::number(Int(pos, "ID")));
    e.AddIf(QStringLiteral("3B"), Str(pos, "Barcode"));
    AddManufacturer(db, e, v);
}

void SingleDeviceContext(TZConnection* db, TElements& e, TDataSet* d)
{
    if (!Usable(d)) return;
    e.AddIf(QStringLiteral("P"), Str(d, "Variante"));
    e.AddIf(QStringLiteral("1P"), Str(d, "GNr"));
    e.AddIf(QStringLiteral("2P"), Str(d, "FVersion"));
    if (TField* m = d->FindField(QStringLiteral("Menge")); m && !m->IsNull()) e.Add(QStringLiteral("Q"), m->DisplayText());
    // Dates are written as day, month and two-digit year, so 5 March 2024 becomes "050324". A NULL
    // date adds no element.
    for (auto [name, id] : {std::pair{"BearbeiterD", "9D"}, std::pair{"PrueferD", "10D"}})
        if (TField* f = d->FindField(QLatin1String(name)); f && !f->IsNull())
            e.Add(QLatin1String(id), f->AsDateTime().date().toString(QStringLiteral("ddMMyy")));
    e.AddIf(QStringLiteral("S"), Str(d, "SNr"));
    qint64 v = 0;
    if (TField* f = d->FindField(QStringLiteral("BauteilVariante_ID")); f && !f->IsNull()) {
        v = f->AsLargeInt();
        e.Add(QStringLiteral("I"), QString::number(v));
        // The device's own Barcode is written as 4B below, so the variant's barcode has to be
        // fetched separately for B.
        auto q = CreateROQuery(db);
        q->SQL.SetText(QStringLiteral("SELECT Barcode FROM bauteilvariante WHERE ID=:ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(v);
        q->Open();
        if (!q->IsEmpty()) e.AddIf(QStringLiteral("B"), q->Fields(0)->AsString());
        q->Close();
    }
    e.Add(QStringLiteral("4I"), QString::number(Int(d, "ID")));
    e.AddIf(QStringLiteral("4B"), Str(d, "Barcode"));
    if (const qint64 adr = Int(d, "Adr_ID"); adr > 0) {
        auto q = CreateROQuery(db);
        q->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM adr WHERE ID=:ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(adr);
        q->Open();
        // Remembered before the query is closed. If the address row is missing or its name is
        // NULL, control falls through to the variant's manufacturer.
        const bool named = !q->IsEmpty() && !q->Fields(0)->IsNull();
        if (named) e.Add(QStringLiteral("1V"), q->Fields(0)->AsString());
        q->Close();
        if (named) return;  // the customer replaces the manufacturer
    }
    AddManufacturer(db, e, v);
}

}  // namespace

// Wraps the elements in the ISO/IEC 15434 envelope with format 06. P with "R1" and Q with "5" give
// "[)>", 0x1E, "06", 0x1D, "PR1", 0x1D, "Q5", 0x1E, 0x04. An empty list gives an empty result
// instead of a bare envelope.
QByteArray Build2DEnvelope(const QVector<TCode2DElement>& elements)
{
    QStringList parts;
    for (const TCode2DElement& el : elements) parts << Clean(el.first) + Clean(el.second);
    const QString joined = parts.join(QChar(0x1D));
    if (joined.isEmpty()) return {};
    // The literal is split after \x1E because a hex escape takes in all hex digits that follow;
    // unsplit, the "06" would become part of the escape.
    return (QStringLiteral("[)>\x1E" "06\x1D") + joined + QStringLiteral("\x1E\x04")).toUtf8();
}

QByteArray GenerateBarcode2DString(TZConnection* db, bool withExtra, TDataSet* dataset, const TCode2DPage& page)
{
    db = db ? db : DefaultConnection();
    TElements e;
    if (withExtra) {
        auto q = CreateROQuery(db);
        // ValText is the identifier and ValMemo the value. ValInt sets the order in which
        // remaining extras are output; rows without an identifier are skipped.
        q->SQL.SetText(QStringLiteral("SELECT ValInt, ValText, ValMemo FROM param WHERE ParNr=26 ORDER BY ValInt"));
        q->Open();
        for (q->First(); !q->Eof(); q->Next())
            if (!q->Fields(1)->AsString().isEmpty()) e.pending.append({q->Fields(1)->AsString(), q->Fields(2)->AsString()});
        q->Close();
    }
    // A given dataset takes precedence over the page. If it is closed or empty, the page is still
    // not consulted and only the extra rows remain.
    if (dataset) {
        if (Usable(dataset)) {
            if (IsCompartmentList(dataset)) CompartmentContext(db, e, dataset);
            else OtherDatasetContext(e, dataset);
        }
    } else {
        switch (page.kind) {
        case TCode2DPage::Parts: {
            if (!Usable(page.qBauteil)) break;
            e.Add(QStringLiteral("P"), Str(page.qBauteil, "Bezeichnung"));
            // Leaves the switch with the part name alone, since the variant, compartment and
            // manufacturer elements below all need a variant row.
            if (!Usable(page.qBVari)) break;
            QString p1 = Str(page.qBVari, "ArtikelNr");
            if (p1.isEmpty()) p1 = Str(page.qBVari, "Bezeichnung");
            e.AddIf(QStringLiteral("1P"), p1);
            e.AddIf(QStringLiteral("B"), Str(page.qBVari, "Barcode"));
            e.Add(QStringLiteral("I"), QString::number(Int(page.qBVari, "ID")));
            if (Usable(page.qBKiste)) {
                e.AddIf(QStringLiteral("1B"), Str(page.qBKiste, "Barcode"));
                e.Add(QStringLiteral("1I"), QString::number(Int(page.qBKiste, "ID")));
            }
            if (Int(page.qBVari, "Adr_ID") > 0) {
                // The grid's manufacturer name, else the address row.
                const QString adr = page.qBVari->FindField(QStringLiteral("Adr")) ? Str(page.qBVari, "Adr")
                                                                                  : ManufacturerOf(db, Int(page.qBVari, "ID"));
                e.AddIf(QStringLiteral("1V"), adr);
            }
            break;
        }
        case TCode2DPage::Boxes:
            if (!Usable(page.qKiste)) break;
            e.AddIf(QStringLiteral("P"), Str(page.qKiste, "Bezeichnung"));
            e.AddIf(QStringLiteral("2B"), Str(page.qKiste, "Barcode"));
            e.Add(QStringLiteral("2I"), QString::number(Int(page.qKiste, "ID")));
            break;
        case TCode2DPage::Orders: {
            const qint64 v = Int(page.qBestell, "BauteilVariante_ID");
            // An order without a variant contributes no elements at all.
            if (!Usable(page.qBestell) || v <= 0) break;
            e.Add(QStringLiteral("P"), Str(page.qBestell, "Bauteil"));
            QString p1 = Str(page.qBestell, "ArtikelNr");
            if (p1.isEmpty() && page.qBestell->FindField(QStringLiteral("BauteilVariante")))
                p1 = page.qBestell->FieldByName(QStringLiteral("BauteilVariante"))->DisplayText();
            e.AddIf(QStringLiteral("1P"), p1);
            e.AddIf(QStringLiteral("B"), Str(page.qBestell, "Barcode"));
            e.Add(QStringLiteral("I"), QString::number(v));
            if (Usable(page.qLagerBestell)) {
                e.AddIf(QStringLiteral("1B"), Str(page.qLagerBestell, "Barcode"));
                e.Add(QStringLiteral("1I"), QString::number(Int(page.qLagerBestell, "ID")));
            }
            AddManufacturer(db, e, v);
            break;
        }
        case TCode2DPage::ProjectPositions:
        case TCode2DPage::DevicePositions: PositionContext(db, e, page.qPos); break;
        case TCode2DPage::SingleDevice: SingleDeviceContext(db, e, page.qPEinzel); break;
        case TCode2DPage::None: break;
        }
    }
    // Appends to the list directly, because Add would remove entries from pending while this loop
    // walks over it.
    for (const TCode2DElement& p : e.pending) e.list.append(p);
    return Build2DEnvelope(e.list);
}

// Expects the text without ControlCodePrefix. Text that matches no pattern returns the
// default-constructed TControlCode.
TControlCode ParseControlCode(const QString& code)
{
    TControlCode r;
    if (code.startsWith(QLatin1String("F2>"))) {
        static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
        const QString rest = code.mid(3);
        bool ok = false;
        const int n = rest.toInt(&ok);
        // The pattern rejects text such as " 5", which toInt alone would accept. "F2>+5" gives 5
        // and "F2>-3" gives -3, while zero and numbers too large for int are refused.
        if (number.match(rest).hasMatch() && ok && n != 0) r = {TControlCode::BookQuantity, n};
        return r;
    }
    // Returns -1 when the position is past the end or holds no digit, so 0 remains a valid status.
    auto digit = [&](int pos) { return code.size() > pos && code[pos].isDigit() ? code[pos].digitValue() : -1; };
    // The exact lengths keep similar codes apart: "F3>HS4" has 6 characters and sets status 4,
    // "F3>HS4N" has 7 and gives the HistoryStatusNew kind with the same 4.
    if (code == QLatin1String("F3>PP")) r = {TControlCode::BookPositions, 0};
    else if (code.size() == 7 && code.startsWith(QLatin1String("F3>PPS")) && digit(6) >= 0) r = {TControlCode::PositionStatus, digit(6)};
    else if (code.size() == 7 && code.startsWith(QLatin1String("F3>PES")) && digit(6) >= 0) r = {TControlCode::SingleDeviceStatus, digit(6)};
    else if (code.size() == 6 && code.startsWith(QLatin1String("F3>HS")) && digit(5) >= 0) r = {TControlCode::HistoryStatus, digit(5)};
    else if (code.size() == 7 && code.startsWith(QLatin1String("F3>HS")) && digit(5) >= 0 && code[6] == QLatin1Char('N'))
        r = {TControlCode::HistoryStatusNew, digit(5)};
    else if (code == QLatin1String("F4>L")) r = {TControlCode::OrderDelivered, 0};
    else if (code == QLatin1String("F4>E")) r = {TControlCode::OrderStored, 0};
    return r;
}

// Writes the form that ParseControlCode reads, with the prefix in front. Status codes have room
// for one digit, so only 0 to 9 survive the round trip; 12 would be written as 2. A quantity must
// be non-zero to be read back.
QString ControlCodeText(const TControlCode& c)
{
    QString t;
    switch (c.kind) {
    case TControlCode::BookQuantity: t = QStringLiteral("F2>") + QString::number(c.value); break;
    case TControlCode::BookPositions: t = QStringLiteral("F3>PP"); break;
    case TControlCode::PositionStatus: t = QStringLiteral("F3>PPS") + QString::number(c.value % 10); break;
    case TControlCode::SingleDeviceStatus: t = QStringLiteral("F3>PES") + QString::number(c.value % 10); break;
    case TControlCode::HistoryStatus: t = QStringLiteral("F3>HS") + QString::number(c.value % 10); break;
    case TControlCode::HistoryStatusNew: t = QStringLiteral("F3>HS") + QString::number(c.value % 10) + QLatin1Char('N'); break;
    case TControlCode::OrderDelivered: t = QStringLiteral("F4>L"); break;
    case TControlCode::OrderStored: t = QStringLiteral("F4>E"); break;
    // Returns at once so that the prefix isn't output on its own.
    case TControlCode::Invalid: return {};
    }
    return QLatin1String(ControlCodePrefix) + t;
}
