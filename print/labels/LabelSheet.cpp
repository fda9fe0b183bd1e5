/*
 * Converts the label sheet settings to and from one line of text, works out which records start a
 * label and in what order the labels fill the sheet, and prepares the codes for the cells.
 * BuildLabelOrder walks the dataset once and returns 1-based record numbers, with 0 for a cell
 * left empty. DropEmptyHead and TakeLabel then consume that list from the front and move the
 * dataset to the next label's first record. The dataset must therefore keep its rows and their
 * order between building the list and using it up. SetupLabelBarcode has to run before
 * ChooseLabelBarcodeType, which refines the type set there.
 */
#include "print/labels/LabelSheet.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "platform/core/ProgramLocale.h"
#include "platform/db/Field.h"
#include "platform/forms/Dialogs.h"
#include "print/codes/DataMatrix.h"
#include "print/labels/LabelPrinter.h"

#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int MinFont = 5;
const QString Sep = QStringLiteral("---------------");

// Blanks and control characters count too, because SplitLabelSettings ends an item at a blank. An
// empty item needs no quotes: two semicolons in a row already keep its place.
bool NeedsQuote(const QString& item)
{
    for (QChar c : item)
        if (c <= QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char(';')) return true;
    return false;
}

// Inner quotes are doubled and the whole is wrapped, so a"b becomes "a""b"; SplitLabelSettings
// undoes exactly this.
QString Quote(const QString& item)
{
    if (!NeedsQuote(item)) return item;
    QString q = item;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString Flags(const bool* flags, int count)
{
    QString out;
    for (int i = 0; i < count; ++i) out += flags[i] ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// An integer item in its range; anything else gives def.
int IntItem(const QStringList& items, int i, int def, int lo, int hi)
{
    if (i >= items.size()) return def;
    bool ok = false;
    const int v = items[i].trimmed().toInt(&ok);
    if (!ok) return def;
    // A number outside the range is clamped and not replaced by def: a font size of 40 becomes 30,
    // while a word gives the default 5.
    return qBound(lo, v, hi);
}

// An edit text: at most maxLen characters of the allowed ones, else empty.
QString EditItem(const QString& item, int maxLen, bool allowSign, bool allowSep)
{
    // Too long a text is dropped whole, as a shortened number would be a different one. Below,
    // only the kind of each character is checked and not the order, so "1,,2" passes.
    if (item.size() > maxLen) return {};
    for (QChar c : item) {
        if (c.isDigit()) continue;
        if (allowSep && (c == QLatin1Char(',') || c == QLatin1Char('.'))) continue;
        if (allowSign && c == QLatin1Char('-')) continue;
        return {};
    }
    return item;
}

bool IsDecimalKey(const QString& key, qint64& value)
{
    bool ok = false;
    value = key.toLongLong(&ok, 10);
    // The number has to fit 32 bits, and -99999 is refused like unreadable text. An empty key
    // fails as well.
    return ok && value != -99999 && value >= INT_MIN && value <= INT_MAX;
}

bool IsHexKey(const QString& key, qint64& value)
{
    // Signs are refused here, though IsDecimalKey takes them. "1F" gives 31.
    if (key.isEmpty() || key.startsWith(QLatin1Char('-')) || key.startsWith(QLatin1Char('+'))) return false;
    bool ok = false;
    value = key.toLongLong(&ok, 16);
    return ok && value != 9999999 && value <= INT_MAX;
}

QString NoBlanks(const QString& s)
{
    QString out = s;
    out.remove(QLatin1Char(' '));
    return out;
}

void MoveToRecord(TDataSet* q, int recNo)
{
    // 0 marks an empty cell, for which the dataset stays where it is.
    if (recNo > 0) q->SetRecNo(recNo);
}

}  // namespace

// ---- Settings text ------------------------------------------------------------

QString LabelSettingsText(const TLabelSheetSettings& s)
{
    // ParseLabelSettings reads the items by position, so this order is the format. Width and
    // Height are written only for Format 0, which shifts all later items by two. A new item can
    // only go at the end, or stored texts would be misread.
    QStringList items;
    items << QString::number(s.Format);
    if (s.Format == 0) items << s.Width << s.Height;
    items << QString::number(s.FontSize) << s.FontName << QString::number(s.CodeKind)
          << QString::number(s.BarcodeHeight) << QString::number(s.BarcodeWidth)
          << (s.MitCodeText ? QStringLiteral("1") : QStringLiteral("0")) << QString::number(s.Ausricht)
          << Flags(s.Felder, 11) << s.WidthCount << QString::number(s.Sort) << s.HeightCount
          << (s.Raster ? QStringLiteral("1") : QStringLiteral("0")) << s.VersX << s.VersY << s.VersAnz
          << Flags(s.GroupBy, 4);
    QStringList quoted;
    for (const QString& i : items) quoted << Quote(i);
    return quoted.join(QLatin1Char(';'));
}

bool SplitLabelSettings(const QString& text, QStringList& items)
{
    items.clear();
    QString cur;
    // any records that the current item has begun, even if it is still empty, as after an opening
    // quote. A semicolon always ends an item, a blank only one that has begun: "1;;2" gives three
    // items and "1  2" gives two.
    bool inQuote = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuote) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cur += c;
                    ++i;
                } else
                    inQuote = false;
            } else
                cur += c;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuote = true;
            any = true;
        } else if (c == QLatin1Char(';')) {
            items << cur;
            cur.clear();
            any = false;
        } else if (c == QLatin1Char(' ')) {
            if (!cur.isEmpty() || any) {
                items << cur;
                cur.clear();
                any = false;
            }
        } else {
            cur += c;
            any = true;
        }
    }
    // An unclosed quote makes the whole text invalid, because the separators after it were taken
    // as content.
    if (inQuote) return false;
    items << cur;
    return true;
}

// Works on a copy and assigns it at the end, so a rejected text leaves s untouched. An empty text
// is valid and changes nothing. In a short text, missing numbers take their defaults and the two
// counts become empty, while the font name, MitCodeText, Felder and the offsets keep what s held.
bool ParseLabelSettings(const QString& text, TLabelSheetSettings& s)
{
    if (text.isEmpty()) return true;
    QStringList it;
    // ParEtikett holds 150 characters; far more items than we write is no settings text.
    if (text.size() > 2000 || !SplitLabelSettings(text, it) || it.size() > 40) return false;
    TLabelSheetSettings r = s;
    // An unreadable format becomes -1, which LabelPrintPossible refuses.
    r.Format = IntItem(it, 0, -1, -1, 1);
    // Index of the font size; all later items are counted from it. It is 3 when Width and Height
    // come first, otherwise 1.
    int a = 1;
    if (r.Format == 0) {
        if (it.size() > 1) r.Width = EditItem(it[1], 10, false, true);
        if (it.size() > 2) r.Height = EditItem(it[2], 10, false, true);
        a = 3;
    } else if (r.Format == 1) {
        r.Width = ProgramFloatText(StandardLabelWidth);
        r.Height = ProgramFloatText(StandardLabelHeight);
    }
    r.FontSize = IntItem(it, a, 5, 5, 30);
    if (it.size() > a + 1) r.FontName = it[a + 1].left(64);
    r.CodeKind = IntItem(it, a + 2, 0, 0, 5);
    r.BarcodeHeight = IntItem(it, a + 3, 1, 1, 3);
    r.BarcodeWidth = IntItem(it, a + 4, 1, 0, 3);
    if (it.size() > a + 5) r.MitCodeText = it[a + 5] == QLatin1String("1");
    r.Ausricht = IntItem(it, a + 6, 1, 0, 1);
    if (it.size() > a + 7) {
        QString f = it[a + 7];
        // A shorter flag text gets three blanks after its second character, which read as off. The
        // eight flags "11010101" become "11   010101", so the old flags 2 to 7 land on the fields
        // 5 to 10.
        if (f.size() < 11) f.insert(qMin(2, int(f.size())), QStringLiteral("   "));
        for (int i = 0; i < 11 && i < f.size(); ++i) r.Felder[i] = f[i] == QLatin1Char('1');
    }
    r.WidthCount = it.size() > a + 8 ? EditItem(it[a + 8], 5, false, false) : QString();
    r.Sort = IntItem(it, a + 9, 0, 0, 3);
    r.HeightCount = it.size() > a + 10 ? EditItem(it[a + 10], 5, false, false) : QString();
    // On unless the item is exactly "0", so a text that ends earlier switches it on.
    r.Raster = !(it.size() > a + 11 && it[a + 11] == QLatin1String("0"));
    if (it.size() > a + 12) r.VersX = EditItem(it[a + 12], 10, true, true);
    if (it.size() > a + 13) r.VersY = EditItem(it[a + 13], 10, true, true);
    // A count already present in s wins over the stored one.
    if (it.size() > a + 14 && r.VersAnz.isEmpty()) r.VersAnz = EditItem(it[a + 14], 10, false, false);
    // Without this item only LagerNr starts a new label.
    const QString g = it.size() > a + 15 ? it[a + 15] : QStringLiteral("1000");
    for (int i = 0; i < 4 && i < g.size(); ++i) r.GroupBy[i] = g[i] == QLatin1Char('1');
    s = r;
    return true;
}

// Unreadable text counts as 0, and LabelPrintPossible turns that down as a size.
double LabelMm(const QString& text) { return StrToFloatAnySep(text.trimmed(), 0); }

// Needs something to print (a code or at least one field), a known format, a chosen box and a
// positive size.
bool LabelPrintPossible(const TLabelSheetSettings& s, bool boxChosen)
{
    bool content = s.CodeKind > 0;
    for (int i = 0; i < 11; ++i) content = content || s.Felder[i];
    return content && s.Format >= 0 && boxChosen && LabelMm(s.Width) > 0 && LabelMm(s.Height) > 0;
}

// ---- Grouping and order ---------------------------------------------------------

TLabelGroupKey LabelGroupKeyOf(TDataSet* q)
{
    // A missing or NULL position stays 0, so such records fall into one group with those whose
    // position really is 0.
    TLabelGroupKey k;
    auto num = [q](const char* name) {
        TField* f = q->FindField(QLatin1String(name));
        return f && !f->IsNull() ? f->AsInteger() : 0;
    };
    if (TField* f = q->FindField(QStringLiteral("LagerNr"))) k.LagerNr = f->AsString();
    k.X = num("LagerPosX");
    k.Y = num("LagerPosY");
    k.Z = num("LagerPosZ");
    return k;
}

// r is compared only with the record that began the current label, so equal keys have to be
// neighbours in the dataset: A, B, A gives three labels. Just the parts ticked in GroupBy count.
bool IsLabelBoundary(const TLabelGroupKey& r, const TLabelGroupKey& m, const TLabelSheetSettings& s)
{
    if (s.EachRecord()) return true;
    return (s.GroupBy[0] && r.LagerNr != m.LagerNr) || (s.GroupBy[1] && r.X != m.X) ||
           (s.GroupBy[2] && r.Y != m.Y) || (s.GroupBy[3] && r.Z != m.Z);
}

// Reorders the list so that labels printed row by row read downwards. The target index p jumps a
// row at a time and goes to the top of the next column when it passes the end: 1 to 6 in three
// columns become 1 3 5 2 4 6, printed as the rows 1 3 5 and 2 4 6.
QList<int> DealDownColumns(const QList<int>& starts, int columns)
{
    const int n = int(starts.size());
    QList<int> out(n, 0);
    if (columns < 1) return starts;
    int p = 0, c = 0;
    for (int s : starts) {
        if (p < n) out[p] = s;
        p += columns;
        if (p >= n) {
            ++c;
            p = c;
        }
    }
    return out;
}

// Sort 0 keeps the dataset's order and 1 deals it down the columns. 2 and 3 place each label at
// the cell its LagerNr names, with 3 also dealing down the columns. An empty dataset gives an
// empty order and still succeeds. False comes only from numbers that can't be placed.
bool BuildLabelOrder(TDataSet* q, const TLabelSheetSettings& s, int columns, int rows, QStringList* log,
                     QList<int>& order)
{
    order.clear();
    const bool numeric = s.Sort == 2 || s.Sort == 3;
    QList<int> starts;
    QStringList keys;
    q->First();
    if (q->Eof()) return true;
    int rec = 1;
    starts << rec;
    TLabelGroupKey remembered = LabelGroupKeyOf(q);
    if (numeric) keys << NoBlanks(remembered.LagerNr);
    if (log && s.EachRecord()) *log << QStringLiteral("S: 1");
    for (q->Next(); !q->Eof(); q->Next()) {
        ++rec;
        const TLabelGroupKey k = LabelGroupKeyOf(q);
        if (!IsLabelBoundary(k, remembered, s)) continue;
        starts << rec;
        remembered = k;
        if (numeric) keys << NoBlanks(k.LagerNr);
        if (log) *log << QStringLiteral("S: %1").arg(rec);
    }
    if (!numeric) {
        order = s.Sort == 1 ? DealDownColumns(starts, columns) : starts;
        return true;
    }
    bool decimal = true, hex = true;
    qint64 v = 0;
    // All keys are read in the same base: a single one that isn't decimal switches the whole list
    // to hexadecimal, so "10" next to "1A" means 16.
    for (const QString& k : keys) decimal = decimal && IsDecimalKey(k, v);
    if (!decimal)
        for (const QString& k : keys) hex = hex && IsHexKey(k, v);
    auto number = [decimal](const QString& k) {
        qint64 n = 0;
        if (decimal) IsDecimalKey(k, n);
        else IsHexKey(k, n);
        return n;
    };
    // The last key in dataset order stands for the highest cell, and more than five sheets of rows
    // are refused. With 3 columns and 8 rows, 120 still passes and 121 does not. This limits how
    // many empty cells the loop below has to insert.
    const qint64 g = (decimal || hex) && !keys.isEmpty() ? number(keys.last()) : 0;
    if ((!decimal && !hex) || double(g) / columns > 5.0 * rows) {
        ErrMsgLog(QStringLiteral("Error: Cannot print this type of label. (TfrmDruckEtikett.btnPrintClick)"));
        return false;
    }
    int longest = 0;
    for (const QString& k : keys) longest = qMax(longest, int(k.size()));
    // Keys are padded with zeros to one length so that comparing text gives numeric order: "9" and
    // "10" become "09" and "10". The stable sort keeps equal keys in dataset order.
    QList<QPair<QString, int>> sorted;
    for (int i = 0; i < keys.size(); ++i)
        sorted << qMakePair(QString(longest - keys[i].size(), QLatin1Char('0')) + keys[i], starts[i]);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    QList<int> list;
    // expected is the cell to be filled next, counted from 1. Gaps get a 0: the keys 2 and 4 give
    // 0, label, 0, label. A repeated key takes the following cell and pushes later labels on until
    // a gap absorbs the shift.
    qint64 expected = 1;
    for (const auto& [key, start] : sorted) {
        const qint64 n = number(key);
        while (expected < n) {
            list << 0;
            ++expected;
        }
        list << start;
        ++expected;
    }
    while (s.Sort >= 2 && columns > 0 && s.HeightCount.toInt() > double(list.size()) / columns) list << 0;
    // The list is filled up to whole rows before dealing, because DealDownColumns takes the column
    // height from its length; 5 entries in 3 columns become 6.
    if (s.Sort == 3) {
        while (columns > 0 && list.size() % columns) list << 0;
        list = DealDownColumns(list, columns);
    }
    order = list;
    return true;
}

// Drops the label just printed, then the empty cells behind it, and moves the dataset to the next
// label. The number of cells skipped goes back to the caller. Zeros occur only with sort 2 and 3,
// so the other modes skip nothing.
int TakeLabel(QList<int>& order, int sortMode, TDataSet* q)
{
    if (!order.isEmpty()) order.removeFirst();
    int skipped = 0;
    if (sortMode == 2 || sortMode == 3)
        while (!order.isEmpty() && order.first() == 0) {
            order.removeFirst();
            ++skipped;
        }
    if (!order.isEmpty()) MoveToRecord(q, order.first());
    return skipped;
}

// Unlike TakeLabel it removes no printed label, so it suits the start of the list: 0, 0, 5 returns
// 2 and moves to record 5.
int DropEmptyHead(QList<int>& order, TDataSet* q)
{
    int n = 0;
    while (!order.isEmpty() && order.first() == 0) {
        order.removeFirst();
        ++n;
    }
    if (!order.isEmpty()) MoveToRecord(q, order.first());
    return n;
}

// ---- Codes ------------------------------------------------------------------------

int Module2DSize(double dpmmX, int n, int cellW, int cellH, double p)
{
    // Fitted to the cell's width first and then to its height, so the smaller limit holds. With n
    // = 16 a height of 90 dots allows at most 90 / 18 = 5 dots per module.
    int m = ModuleSize2D(dpmmX, p, n, cellW);
    if (n + 2 > 0 && cellH / (n + 2) < m) m = cellH / (n + 2);
    return m;
}

// A kind outside 1..4 leaves Typ as it was. EAN-13 starts without a computed check digit, since
// ChooseLabelBarcodeType decides that from the length of the number. At 300 dpi choice 1 gives
// 2.95, so 3 dots per module.
void SetupLabelBarcode(TAsBarcode& bc, int codeKind, int barWidthChoice, double dpmmX)
{
    bc.Checksum = true;
    bc.CheckSumMethod = csmModulo10;
    switch (codeKind) {
    case 1: bc.Typ = bcCode_2_5_interleaved; break;
    case 2: bc.Typ = bcCode128B; break;
    case 3:
        bc.Typ = bcCodeEAN13;
        bc.Checksum = false;
        break;
    case 4:
        bc.Typ = bcCode39;
        bc.CheckSumMethod = csmNone;
        break;
    default: break;
    }
    static const double f[] = {0.125, 0.25, 0.5, 1.0};
    const double w = barWidthChoice >= 0 && barWidthChoice <= 3 ? f[barWidthChoice] : 0.25;
    bc.Modul = int(std::nearbyint(dpmmX * w));
}

void ChooseLabelBarcodeType(TAsBarcode& bc, const QString& content)
{
    auto digits = [](const QString& t) {
        if (t.isEmpty()) return false;
        // isDigit also accepts digits of other scripts, hence the second test for 0 to 9.
        for (QChar c : t)
            if (!c.isDigit() || c.unicode() > '9') return false;
        return true;
    };
    if (bc.Typ == bcCodeEAN13) {
        if (IsEan13Number(content)) {
            // With 12 digits the check digit still has to be computed; a longer number already
            // brings it.
            bc.Checksum = content.size() == 12;
            bc.CheckSumMethod = csmModulo10;
            return;
        }
        // Not an EAN: a code that holds the number unchanged.
        bc.Typ = bcCode128B;
    }
    // Code 128 C packs two digits into one symbol, so it needs an even count of pure digits. A
    // number refused as EAN gets here too: "12345678" ends as 128 C, "1234567" stays 128 B.
    if (bc.Typ == bcCode128B && digits(content) && content.size() % 2 == 0) bc.Typ = bcCode128C;
}

// Returns the code text between two tildes, or an empty result when there is no code, no row or
// unsuitable content. The height is set only for kind 5, the 2D code.
TLabelCode BuildLabelCode(TZConnection* db, qint64 boxId, const TLabelSheetSettings& s, qint64 kid, qint64 lid,
                          double dpmmX, int cellW, int cellH, double p)
{
    TLabelCode out;
    if (s.CodeKind <= 0) return out;
    auto q = CreateROQuery(db);
    QStringList sql{QStringLiteral("SELECT v.Bezeichnung AS Bez, b.Bezeichnung AS BBez,"),
                    QStringLiteral("v.Bezeichnung AS LBez, c.Bezeichnung AS CBez,"),
                    QStringLiteral("v.Barcode AS VBarcode, k.Barcode, v.ArtikelNr,"),
                    QStringLiteral("v.ID AS VID, k.ID AS KID, k.Kiste_ID AS KIID"),
                    QStringLiteral("FROM bauteilkiste k"),
                    QStringLiteral("LEFT JOIN bauteilvariante v ON (v.ID = k.BauteilVariante_ID)"),
                    QStringLiteral("LEFT JOIN bauteil b ON (b.ID = v.Bauteil_ID)"),
                    QStringLiteral("LEFT JOIN gehause c ON (c.ID = v.Gehause_ID)"),
                    QStringLiteral("WHERE k.Kiste_ID = :KisteID"),
                    QStringLiteral("AND k.ID = :KID")};
    // The bar code kinds need a stored number on the kiste row or on its variant. Kind 5 is built
    // from the IDs, so any row will do.
    if (s.CodeKind >= 1 && s.CodeKind <= 4) {
        sql << QStringLiteral("AND (( Not(v.Barcode IS NULL) AND (v.Barcode <> ''))")
            << QStringLiteral(" OR  ( Not(k.Barcode IS NULL) AND (k.Barcode <> '')))");
    }
    if (s.Felder[9]) sql << QStringLiteral("AND v.ID = :LID");
    sql << QStringLiteral("ORDER BY Bez, LBez, CBez");
    q->SQL.SetText(sql.join(QLatin1Char('\n')));
    q->ParamByName(QStringLiteral("KisteID"))->SetValue(boxId);
    q->ParamByName(QStringLiteral("KID"))->SetValue(kid);
    // Must follow the same condition as the SQL above, since :LID exists in the statement only
    // then.
    if (s.Felder[9]) q->ParamByName(QStringLiteral("LID"))->SetValue(lid);
    q->Open();
    if (q->IsEmpty()) return out;
    auto id = [&q](const char* name) {
        TField* f = q->FindField(QLatin1String(name));
        return f && !f->IsNull() ? f->AsLargeInt() : 0;
    };
    if (s.CodeKind == 5) {
        QStringList el;
        if (id("KID") > 0) el << QStringLiteral("1I%1").arg(id("KID"));
        else if (id("VID") > 0) el << QStringLiteral("I%1").arg(id("VID"));
        if (id("KIID") > 0) el << QStringLiteral("2I%1").arg(id("KIID"));
        if (el.isEmpty()) return out;
        // The ISO 15434 envelope for format 06, with the elements separated by GS. KID 12 and KIID
        // 3 give 1I12, GS, 2I3. The literal is split after \x1E because the hex escape would
        // otherwise swallow the digits 06.
        const QString env = QStringLiteral("[)>\x1E" "06\x1D") + el.join(QChar(0x1D)) + QStringLiteral("\x1E\x04");
        out.line = QLatin1Char('~') + env + QLatin1Char('~');
        // A scratch picture: only the module count from the build is used here, for the height.
        // With n = 16 and 6 dots per module that is 18 * 6 = 108, one blank module on each side
        // included.
        QImage pic(100, 100, QImage::Format_RGB32);
        pic.fill(Qt::white);
        const int n = qMax(0, CallBuildDatamatrix(pic, env.toUtf8()));
        out.height = (n + 2) * Module2DSize(dpmmX, n, cellW, cellH, p);
        return out;
    }
    QString code = q->FieldByName(QStringLiteral("Barcode"))->AsString();
    // The number of the kiste row goes first; the variant's is used only when that one is blank.
    if (code.trimmed().isEmpty()) code = q->FieldByName(QStringLiteral("VBarcode"))->AsString();
    if (code.isEmpty()) return out;
    // Kind 2 may hold letters. For 1, 3 and 4 a single character other than 0 to 9 leaves the
    // result empty.
    if (s.CodeKind != 2)
        for (QChar c : code)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return out;
    out.line = QLatin1Char('~') + code + QLatin1Char('~');
    return out;
}
