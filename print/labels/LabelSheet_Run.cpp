// The print run of a label sheet and the lines of one label.
#include "print/labels/LabelSheet.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "platform/db/Field.h"
#include "platform/forms/Dialogs.h"
#include "print/codes/DataMatrix.h"
#include "print/labels/LabelPrinter.h"
#include "print/templates/PrintTemplate.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <memory>

namespace {

// Smallest point size text is shrunk to. AddLabelRecord measures with it, so a line is only broken
// off when it would be too wide even at this size.
constexpr int kRunMinFont = 5;
const QString LogSep = QStringLiteral("---------------");

// Prepares one part of the header line, whose parts are joined by ".". A part containing "." or a
// double quote is quoted and its quotes are doubled, so A.1 becomes "A.1" with the quotes, and an
// empty part becomes a pair of quotes and keeps its position in the header.
QString HeaderValue(const QString& v)
{
    if (v.isEmpty()) return QStringLiteral("\"\"");
    if (!v.contains(QLatin1Char('.')) && !v.contains(QLatin1Char('"'))) return v;
    QString q = v;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A field the query does not have counts as empty text.
QString FieldText(TDataSet* q, const char* name)
{
    TField* f = q->FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

// Returns 0 both for a missing field and for NULL, as happens for LID when the left join finds no
// variant.
qint64 FieldId(TDataSet* q, const char* name)
{
    TField* f = q->FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

}  // namespace

// The settings are held by reference and Print writes back into them, so the caller's object must
// outlive the run. The connection is only borrowed.
TLabelSheetRun::TLabelSheetRun(TZConnection* db, TLabelSheetSettings& settings, qint64 boxId, const QString& boxText)
    : db_(db), s_(settings), boxId_(boxId), boxText_(boxText)
{
}

void TLabelSheetRun::SetGeometry(QPaintDevice* device, double dpmmX, double dpmmY, double w, double h)
{
    device_ = device;
    dpmmX_ = dpmmX;
    dpmmY_ = dpmmY;
    w_ = w;
    h_ = h;
    cellW_ = int(dpmmX * w);
    cellH_ = int(dpmmY * h);
    textW_ = cellW_ - int(dpmmX);
}

// Measured against the output device, so the result is in its pixels and comparable with the cell
// size. An empty font name falls back to the application font here and wherever text is drawn;
// both must use the same font or the fit is wrong.
int TLabelSheetRun::TextHeight(int pointSize) const
{
    QFont f(s_.FontName.isEmpty() ? QFont().family() : s_.FontName);
    f.setPointSize(pointSize);
    return QFontMetrics(f, device_).height();
}

int TLabelSheetRun::TextWidth(const QString& text, int pointSize) const
{
    QFont f(s_.FontName.isEmpty() ? QFont().family() : s_.FontName);
    f.setPointSize(pointSize);
    return QFontMetrics(f, device_).horizontalAdvance(text);
}

// The log receives the line as first built, before DrawLabelLines joins, splits or shortens it.
void TLabelSheetRun::AddLine(const QString& text)
{
    LabelLines << TLabelLine{text, false};
    if (MemLog) *MemLog << text;
}

// Begins a label from its first record. The code line has to be added before the header, because
// DrawLabelLines looks for it at index 0 only. AddLabelRecord then collects the records and
// DrawLabelLines completes the label.
void TLabelSheetRun::StartLabel(TDataSet* q)
{
    code_ = BuildLabelCode(db_, boxId_, s_, FieldId(q, "KID"), FieldId(q, "LID"), dpmmX_, cellW_, cellH_, p2D_);
    if (!code_.line.isEmpty()) AddLine(code_.line);
    if (s_.Felder[0] || s_.Felder[1] || s_.Felder[2] || s_.Felder[3] || s_.Felder[4]) {
        QStringList parts;
        if (s_.Felder[0]) parts << HeaderValue(boxText_);
        if (s_.Felder[1]) parts << HeaderValue(FieldText(q, "LagerNr"));
        if (s_.Felder[2]) parts << HeaderValue(FieldText(q, "LagerPosX"));
        if (s_.Felder[3]) parts << HeaderValue(FieldText(q, "LagerPosY"));
        if (s_.Felder[4]) parts << HeaderValue(FieldText(q, "LagerPosZ"));
        AddLine(QLatin1Char('[') + parts.join(QLatin1Char('.')) + QLatin1Char(']'));
    }
    // With prevPart_ at 0, the first record's part ID differs from it and opens a new text line,
    // even if the previous label ended with the same part.
    current_.clear();
    prevPart_ = 0;
}

// Collects records of the same part in current_ and passes it to LabelLines when the part changes
// or the width is used up. Part "R 10k" with details "0805/X1" and then "0603/X2" becomes "R 10k:
// 0805/X1 | 0603/X2". The last line stays in current_ until DrawLabelLines adds it.
void TLabelSheetRun::AddLabelRecord(TDataSet* q)
{
    const qint64 part = FieldId(q, "ID");
    // Felder[9] gives each record its own line, even when the part repeats.
    if (part != prevPart_ || s_.Felder[9]) {
        if (!current_.isEmpty()) {
            AddLine(current_);
            current_.clear();
        }
        if (s_.Felder[5]) current_ = FieldText(q, "Bez");
        // The colon is held back in sep_ until details are appended, and fresh_ stops a " | " from
        // being placed in front of it.
        if (s_.Felder[5] && (s_.Felder[6] || s_.Felder[7] || s_.Felder[8])) {
            sep_ = QStringLiteral(": ");
            fresh_ = true;
        }
    }
    QStringList det;
    if (s_.Felder[6]) {
        QString l = FieldText(q, "LBez");
        const QString bez = FieldText(q, "Bez");
        // Drops the part name from the start of the variant name, as the line already shows it: "R
        // 10k 1%" under "R 10k" leaves "1%".
        if (s_.Felder[5] && !bez.isEmpty() && l.startsWith(bez)) l = l.mid(bez.size());
        det << l.trimmed();
    }
    if (s_.Felder[7]) det << FieldText(q, "CBez").trimmed();
    if (s_.Felder[8]) det << FieldText(q, "ABez").trimmed();
    // Empty entries are removed before joining, so a missing value leaves no stray slash.
    det.removeAll(QString());
    const QString details = det.join(QLatin1Char('/'));
    const QString candidate = current_ + sep_ + (details.isEmpty() ? QString() : QStringLiteral(" | ")) + details;
    // If even the smallest font cannot hold the extended line, the text so far becomes a line of
    // its own and the details start the next one. With current_ empty there is nothing to break
    // off, so overlong details are kept and left to the fitting step.
    if (TextWidth(candidate, kRunMinFont) >= textW_ && !current_.isEmpty()) {
        AddLine(current_ + sep_);
        current_ = details;
        sep_.clear();
    } else {
        if (!current_.isEmpty() && !details.isEmpty() && !fresh_) current_ += QStringLiteral(" | ");
        if (!details.isEmpty()) {
            current_ += sep_ + details;
            sep_.clear();
        }
    }
    fresh_ = false;
    prevPart_ = part;
}

// Fits the collected lines to the cell in stages: join lines if there are too many, split wide
// ones if there is room, lower the common font size, then shrink or cut single lines. The fitting
// edits LabelLines itself, so the caller reads the final texts there. A null painter measures
// without drawing text.
int TLabelSheetRun::DrawLabelLines(QPainter* painter, int cellLeft, int cellTop)
{
    if (!current_.isEmpty()) {
        AddLine(current_);
        current_.clear();
    }
    sep_.clear();
    const int F = s_.FontSize;
    const bool hasCode = !LabelLines.isEmpty() && s_.CodeKind > 0 && LabelLines[0].text.startsWith(QLatin1Char('~'));
    const bool header = s_.Felder[0] || s_.Felder[1] || s_.Felder[2] || s_.Felder[3] || s_.Felder[4];
    int n = int(LabelLines.size());
    // n counts line heights, not entries. The code line stands for BarcodeHeight rows plus one for
    // its text: 3 entries with height 2 and text make 3 + 2 - 1 + 1 = 5.
    if (n > 0 && hasCode) n = int(LabelLines.size()) + s_.BarcodeHeight - 1 + (s_.MitCodeText ? 1 : 0);
    // The joining and splitting stages allow 2 mm more than the label height; the font loop
    // further down uses the real height.
    const int limit2 = int((h_ + 2.0) * dpmmY_);
    if (n * TextHeight(F) > limit2) {
        // Joined lines are measured one point smaller than the set size, so joining accepts a
        // slightly smaller font in exchange for fewer lines.
        const int fj = F <= kRunMinFont ? F : F - 1;
        // Goes from the bottom up so that removing an entry does not shift those still to be
        // visited. Entries 0 and 1 are never appended to the line above them.
        for (int i = int(LabelLines.size()) - 1; i >= 2; --i) {
            const QString joined = LabelLines[i - 1].text + QStringLiteral(" / ") + LabelLines[i].text;
            if (TextWidth(joined, fj) < textW_) {
                LabelLines[i - 1].text = joined;
                LabelLines.removeAt(i);
                --n;
            }
        }
    }
    // Each pass splits the widest overlong line while one more line still fits. It ends because a
    // pass either raises n, marks a line noSplit, or finds no candidate and breaks.
    while ((n + 1) * TextHeight(F) < limit2) {
        int best = -1, bestW = 0;
        for (int i = header ? 1 : 0; i < LabelLines.size(); ++i) {
            // The code line is no text: splitting it would change the code.
            if (i == 0 && hasCode) continue;
            if (LabelLines[i].noSplit) continue;
            const int w = TextWidth(LabelLines[i].text, F);
            if (w > textW_ && w > bestW) {
                best = i;
                bestW = w;
            }
        }
        if (best < 0) break;
        QString& line = LabelLines[best].text;
        const int mid = int(line.size()) / 2;
        QString rest;
        // A " | " between records is the preferred place to split, then the colon after the part
        // name, and a blank only if neither occurs.
        const QChar mark = line.contains(QLatin1Char('|')) ? QLatin1Char('|') : QLatin1Char(':');
        int p = int(line.indexOf(mark));
        if (p >= 0) {
            // Takes the bar nearest the middle. "AAA | BBBB | CC" has 15 characters, so the middle
            // is 7; the bars at 4 and 11 are 3 and 4 away, and the split gives "AAA |" and "BBBB |
            // CC".
            if (mark == QLatin1Char('|'))
                for (int q = int(line.indexOf(mark, p + 1)); q >= 0; q = int(line.indexOf(mark, q + 1)))
                    if (std::abs(q - mid) < std::abs(p - mid)) p = q;
            rest = line.mid(p + 1).trimmed();
            line = line.left(p + 1);
        } else {
            line = line.trimmed();
            const int m2 = int(line.size()) / 2;
            int b = int(line.indexOf(QLatin1Char(' ')));
            if (b < 0) {
                // A single word has no place to split. Without the mark the loop would pick the
                // same line again for ever.
                LabelLines[best].noSplit = true;
                continue;
            }
            for (int q = int(line.indexOf(QLatin1Char(' '), b + 1)); q >= 0; q = int(line.indexOf(QLatin1Char(' '), q + 1))) {
                // Positions only increase, so once a blank is no nearer to the middle, no later
                // one can be either.
                if (std::abs(q - m2) < std::abs(b - m2)) b = q;
                else break;
            }
            rest = line.mid(b + 1).trimmed();
            line = line.left(b).trimmed();
        }
        // Nothing follows the mark, as in a line that ends with its colon, so splitting gains
        // nothing and the line is excluded from later passes.
        if (rest.isEmpty()) {
            LabelLines[best].noSplit = true;
        } else {
            // The insertion may move the list's elements, so the reference line must not be used
            // after this point.
            LabelLines.insert(best + 1, TLabelLine{rest, false});
            ++n;
        }
    }
    const int h2 = hasCode && s_.CodeKind == 5 ? code_.height : 0;
    // A 2D code takes its own height, not that of its text lines: the text
    // below it must fit in what the symbol leaves.
    const int textLines = h2 > 0 ? n - (s_.BarcodeHeight + 1) : n;
    // One size for the whole label, lowered until text and symbol fit the true height, but not
    // below kRunMinFont.
    int fl = F;
    while (textLines * TextHeight(fl) + h2 > int(h_ * dpmmY_) && fl > kRunMinFont) --fl;
    int offset = 0;
    if (s_.Ausricht == 0) {
        // Left-aligned labels start 1 mm from the top; otherwise the block is centred vertically.
        // Three lines of 40 pixels in a cell of 206 start at (206 - 120) / 2 = 43.
        offset = int(dpmmY_);
    } else {
        int nn = n;
        if (h2 > 0) nn -= s_.BarcodeHeight + 1;
        offset = (cellH_ - nn * TextHeight(fl) - h2) / 2;
        // A symbol that fills the cell would give a tiny or negative start, so it is kept 2 pixels
        // below the top edge.
        if (offset < 2 && h2 > 0) offset = 2;
    }
    QFont font(s_.FontName.isEmpty() ? QFont().family() : s_.FontName);
    for (int i = 0; i < LabelLines.size(); ++i) {
        QString& text = LabelLines[i].text;
        if (i == 0 && hasCode && s_.CodeKind >= 1 && s_.CodeKind <= 4) {
            // Both code functions return the offset at which the next line begins.
            offset = DrawLabelBarcode(painter, text, cellLeft, cellTop, offset, fl);
            continue;
        }
        if (i == 0 && hasCode && s_.CodeKind == 5) {
            offset = DrawLabel2DCode(painter, text, cellLeft, cellTop, offset);
            continue;
        }
        // A line still too wide is shrunk on its own, without affecting the others. Only at the
        // smallest size are characters cut from its end, and since text is a reference, the
        // shortened form is also what ends up in the result.
        int size = fl;
        while (size > kRunMinFont && TextWidth(text, size) > textW_) --size;
        if (size <= kRunMinFont)
            while (!text.isEmpty() && TextWidth(text, size) > textW_) text.chop(1);
        font.setPointSize(size);
        const QFontMetrics fm(font, device_);
        const int x = s_.Ausricht == 0 ? int(dpmmX_) : (cellW_ - fm.horizontalAdvance(text)) / 2;
        if (painter) {
            painter->setFont(font);
            painter->drawText(cellLeft + x, cellTop + offset + fm.ascent(), text);
        }
        offset += fm.height();
    }
    return int(LabelLines.size());
}

// Draws the bars centred in the cell, whatever the alignment, with the optional text below, and
// returns the offset after both. It needs bc_, which Print sets up.
int TLabelSheetRun::DrawLabelBarcode(QPainter* painter, const QString& codeLine, int cellLeft, int cellTop, int offset,
                                     int fontSize)
{
    TAsBarcode& bc = *bc_;
    const QString content = codeLine.mid(1, codeLine.size() - 2);
    // The barcode object is shared by all labels of the run. Type, checksum and module width are
    // adapted to this content and put back after drawing, so one long number does not narrow the
    // codes after it.
    const TBarcodeType typ = bc.Typ;
    const bool checksum = bc.Checksum;
    const TCheckSumMethod method = bc.CheckSumMethod;
    ChooseLabelBarcodeType(bc, content);
    bc.Text = content;
    const int th = TextHeight(fontSize);
    bc.Height = th * s_.BarcodeHeight;
    const int modul = bc.Modul;
    while (bc.Modul > 1 && bc.Width() >= int((w_ - 2.0) * dpmmX_)) --bc.Modul;
    bc.Left = cellLeft + (cellW_ - bc.Width()) / 2;
    bc.Top = cellTop + offset;
    bc.ShowText = bcoNone;
    if (painter) bc.DrawBarcode(*painter);
    bc.Typ = typ;
    bc.Checksum = checksum;
    bc.CheckSumMethod = method;
    bc.Modul = modul;
    // Advances by the same BarcodeHeight rows that DrawLabelLines counted for the code, so the fit
    // calculated there holds.
    offset += th * s_.BarcodeHeight;
    if (s_.MitCodeText) {
        int size = fontSize;
        QString text = content;
        while (size > kRunMinFont && TextWidth(text, size) > textW_) --size;
        while (size <= kRunMinFont && !text.isEmpty() && TextWidth(text, size) > textW_) text.chop(1);
        QFont font(s_.FontName.isEmpty() ? QFont().family() : s_.FontName);
        font.setPointSize(size);
        const QFontMetrics fm(font, device_);
        if (painter) {
            painter->setFont(font);
            painter->drawText(cellLeft + (cellW_ - fm.horizontalAdvance(text)) / 2, cellTop + offset + fm.ascent(), text);
        }
        offset += fm.height();
    }
    return offset;
}

// Builds the symbol twice: first on a scratch image to learn its module count, then on an image of
// the final size.
int TLabelSheetRun::DrawLabel2DCode(QPainter* painter, const QString& codeLine, int cellLeft, int cellTop, int offset)
{
    const QByteArray content = codeLine.mid(1, codeLine.size() - 2).toUtf8();
    QImage pic(100, 100, QImage::Format_RGB32);
    pic.fill(Qt::white);
    const int n = qMax(0, CallBuildDatamatrix(pic, content));
    const int m = Module2DSize(dpmmX_, n, cellW_, cellH_, p2D_);
    // Two modules are added to the count: 16 modules at 4 pixels give (16 + 2) * 4 = 72. The lower
    // bound of 1 keeps the image valid if no symbol could be built.
    const int side = qMax(1, (n + 2) * m);
    pic = QImage(side, side, QImage::Format_RGB32);
    pic.fill(Qt::white);
    CallBuildDatamatrix(pic, content);
    if (painter)
        painter->drawImage(cellLeft + (cellW_ - side) / 2, cellTop + offset,
                           pic.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
    // Uses the height set by BuildLabelCode, which the font size and the centring were calculated
    // with.
    return offset + code_.height;
}

// Works out the grid, queries the rows of the box, and then walks them page by page and cell by
// cell. Consecutive records are collected until the group changes, and then the label is drawn.
// The result stays unprinted if the size is invalid, a label does not fit the page, no rows are
// found, the order cannot be built or the painter does not start.
TLabelSheetResult TLabelSheetRun::Print(QPrinter& printer)
{
    TRACE(QStringLiteral("TfrmDruckEtikett.btnPrintClick"));
    TLabelSheetResult res;
    // Without any position column to group by, the storage number is switched on in the caller's
    // settings, so there is always a grouping.
    if (!s_.GroupBy[1] && !s_.GroupBy[2] && !s_.GroupBy[3]) s_.GroupBy[0] = true;
    const double W = LabelMm(s_.Width), H = LabelMm(s_.Height);
    // VersAnz is the 1-based start cell. "3" skips two cells; blank, zero or text that is no
    // number skips none.
    int startSkip = qMax(0, (s_.VersAnz.trimmed().isEmpty() ? 1 : s_.VersAnz.trimmed().toInt()) - 1);
    const double dpmmX = printer.resolution() / 25.4, dpmmY = printer.resolution() / 25.4;
    const int pageW = printer.width(), pageH = printer.height();
    if (W <= 0 || H <= 0) return res;
    // Whole labels only: 2480 pixels across at 466.5 per label give 5 columns.
    int cols = int(pageW / (dpmmX * W));
    int rows = int(pageH / (dpmmY * H));
    if (rows == 0 || cols == 0) {
        res.error = LangConstText(90) + QStringLiteral("\n\r (%1x%2 mm)").arg(int(pageW / dpmmX)).arg(int(pageH / dpmmY));
        if (ShowError) ShowError(res.error);
        else MessageDlg(res.error, mtError, mbOK);
        return res;
    }
    const int wc = s_.WidthCount.trimmed().toInt(), hc = s_.HeightCount.trimmed().toInt();
    // The entered counts can only reduce the grid; zero, blank or larger values leave what fits
    // the page.
    if (wc > 0 && wc < cols) cols = wc;
    if (hc > 0 && hc < rows) rows = hc;
    SetGeometry(&printer, dpmmX, dpmmY, W, H);
    p2D_ = GetParamFloat(ParNr2DCodePixelSize);
    TAsBarcode barcode;
    // Points to a local object, so the barcode is available to the drawing functions only during
    // this run.
    bc_ = &barcode;
    SetupLabelBarcode(barcode, s_.CodeKind, s_.BarcodeWidth, dpmmX);

    auto q = CreateROQuery(db_);
    QStringList sql{QStringLiteral("SELECT b.ID, k.LagerNr, k.LagerPosX, k.LagerPosY, k.LagerPosZ,"),
                    QStringLiteral("b.Bezeichnung AS Bez, v.Bezeichnung AS LBez, c.Bezeichnung AS CBez,"),
                    QStringLiteral("v.ID AS LID, v.ArtikelNr AS ABez, k.ID AS KID"),
                    QStringLiteral("FROM bauteilkiste k"),
                    QStringLiteral("LEFT JOIN bauteilvariante v ON (v.ID = k.BauteilVariante_ID)"),
                    QStringLiteral("LEFT JOIN bauteil b ON (b.ID = k.Bauteil_ID)"),
                    QStringLiteral("LEFT JOIN gehause c ON (c.ID = v.Gehause_ID)"),
                    QStringLiteral("WHERE k.Kiste_ID = :KisteID")};
    struct TBind {
        QString name;
        QVariant value;
    };
    // Conditions are added only as needed, so each one records its parameter here. The values are
    // set once the SQL text is complete and its parameters exist.
    QList<TBind> binds{{QStringLiteral("KisteID"), boxId_}};
    if (HasFach) {
        if (s_.GroupBy[0]) {
            sql << QStringLiteral("AND (k.LagerNr = :LagerNr ");
            sql << (Fach.LagerNr.isEmpty() ? QStringLiteral(" OR k.LagerNr IS NULL)") : QStringLiteral(" )"));
            // an empty place must match empty texts, so bind text, never NULL
            binds << TBind{QStringLiteral("LagerNr"), Fach.LagerNr.isEmpty() ? QStringLiteral("") : Fach.LagerNr};
        }
        const struct {
            const char* col;
            bool null;
            int value;
        } axes[] = {{"LagerPosX", Fach.LagerPosXNull, Fach.LagerPosX},
                    {"LagerPosY", Fach.LagerPosYNull, Fach.LagerPosY},
                    {"LagerPosZ", Fach.LagerPosZNull, Fach.LagerPosZ}};
        for (int i = 0; i < 3; ++i) {
            // Only the columns that define a label restrict the query, so the rows that share the
            // chosen place's label are all included.
            if (!s_.GroupBy[i + 1]) continue;
            const QString col = QLatin1String(axes[i].col);
            // In SQL a comparison with NULL is never true, so an unset position needs IS NULL and
            // no parameter.
            if (axes[i].null) {
                sql << QStringLiteral("AND (k.%1 IS NULL) ").arg(col);
            } else {
                sql << QStringLiteral("AND (k.%1 = :%1) ").arg(col);
                binds << TBind{col, axes[i].value};
            }
        }
    }
    if (HasChosenRow && s_.Felder[10]) {
        sql << QStringLiteral("AND b.ID= :ChosenID") << QStringLiteral("AND k.ID= :ChosenKID")
            << QStringLiteral("AND v.ID= :ChosenVID");
        binds << TBind{QStringLiteral("ChosenID"), ChosenID} << TBind{QStringLiteral("ChosenKID"), ChosenKID}
              << TBind{QStringLiteral("ChosenVID"), ChosenVID};
    }
    QStringList sort;
    if (s_.GroupBy[0]) sort << QStringLiteral("LagerNr");
    if (s_.GroupBy[1]) sort << QStringLiteral("LagerPosX");
    if (s_.GroupBy[2]) sort << QStringLiteral("LagerPosY");
    if (s_.GroupBy[3]) sort << QStringLiteral("LagerPosZ");
    sort << QStringLiteral("Bez");
    sql << QStringLiteral("ORDER BY ") + sort.join(QLatin1Char(','));
    q->SQL.SetText(sql.join(QLatin1Char('\n')));
    for (const TBind& b : binds) q->ParamByName(b.name)->SetValue(b.value);
    q->Open();
    if (q->IsEmpty()) return res;
    q->SetSortedFields(QStringLiteral("LagerNr;Bez;LBez;CBez;ABez"));
    q->First();

    QList<int> order;
    if (!BuildLabelOrder(q.get(), s_, cols, rows, MemLog, order)) return res;
    // Entries are record numbers from 1. A head of 0 or less names no record, so the query then
    // starts at its first row.
    if (!order.isEmpty() && order.first() > 0) q->SetRecNo(order.first());
    else q->First();
    QPainter painter;
    if (!painter.begin(&printer)) return res;
    LabelLines.clear();
    if (MemLog) {
        *MemLog << LogSep;
        for (int e : order) *MemLog << QStringLiteral("T: %1").arg(e);
    }
    const bool numeric = s_.Sort == 2 || s_.Sort == 3;
    int skip = 0;
    int row = 0, column = 0;
    res.columns = cols;
    res.rows = rows;
    // Moves on one cell without printing. At the end of the grid it wraps to the first row and
    // does not start a page.
    auto pass = [&]() {
        ++column;
        if (column >= cols) {
            column = 0;
            ++row;
            if (row >= rows) row = 0;
        }
    };
    while (!q->Eof() && !order.isEmpty()) {
        ++res.pages;
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        int left = (pageW - int(cols * dpmmX * W)) / 2;
        int top = (pageH - int(rows * dpmmY * H)) / 2;
        // With no start number given, a page that will not be filled gets a shorter grid: 7
        // entries in 5 columns need (7 + 4) / 5 = 2 rows. It is centred anew only if no row count
        // was entered.
        if ((int(order.size()) + startSkip) / cols < rows && s_.VersAnz.trimmed().isEmpty()) {
            rows = (int(order.size()) + startSkip + cols - 1) / cols;
            if (s_.HeightCount.trimmed().isEmpty()) top = (pageH - int(rows * dpmmY * H)) / 2;
        }
        if (!s_.VersX.trimmed().isEmpty()) {
            // left is half the spare width, so 2 * left is the furthest the grid can move without
            // leaving the page. With 148 spare pixels at 300 dpi, an entry of 20 mm is limited to
            // 148 pixels and written back as 12.5.
            const int px = qBound(0, int(dpmmX * LabelMm(s_.VersX)), 2 * left);
            left = px;
            s_.VersX = FormatFloatMask(QStringLiteral("0.#"), px / dpmmX);
        }
        if (!s_.VersY.trimmed().isEmpty()) {
            const int py = qBound(0, int(dpmmY * LabelMm(s_.VersY)), 2 * top);
            top = py;
            s_.VersY = FormatFloatMask(QStringLiteral("0.#"), py / dpmmY);
        }
        if (s_.Raster) {
            for (int i = 0; i <= cols; ++i) {
                const int x = left + int(i * dpmmX * W);
                painter.drawLine(x, top, x, top + int(rows * dpmmY * H));
            }
            for (int j = 0; j <= rows; ++j) {
                const int y = top + int(j * dpmmY * H);
                painter.drawLine(left, y, left + int(cols * dpmmX * W), y);
            }
        }
        row = 0;
        column = 0;
        // Applies to the first page only, as startSkip is cleared. Start number 8 with 5 columns
        // skips 7 cells and begins at column 2 of row 1, both counted from 0.
        if (startSkip > 0) {
            column = startSkip % cols;
            row = (startSkip / cols) % rows;
            startSkip = 0;
        }
        // In the numeric orders positions can stay empty. Cells still owed from the previous page
        // are passed first, then one for each empty entry removed from the head of the order.
        if (numeric) {
            for (int i = 0; i < skip; ++i) pass();
            const int dropped = DropEmptyHead(order, q.get());
            for (int i = 0; i < dropped; ++i) pass();
            skip = 0;
        }
        LabelLines.clear();
        if (MemLog) *MemLog << LogSep;
        bool full = false;
        bool first = true;
        TLabelGroupKey remembered;
        while (!q->Eof() && !order.isEmpty() && !full) {
            if (first) {
                StartLabel(q.get());
                first = false;
            }
            AddLabelRecord(q.get());
            remembered = LabelGroupKeyOf(q.get());
            q->Next();
            // Only neighbouring records are compared, so the rows of one label have to follow each
            // other in the query. The end of the query also closes a label.
            if (!q->Eof() && !IsLabelBoundary(LabelGroupKeyOf(q.get()), remembered, s_)) continue;
            // The label's texts are already collected, so the query's position no longer matters
            // for drawing it. The returned skip is the number of cells to leave free after it.
            skip = TakeLabel(order, s_.Sort, q.get());
            const int cellLeft = left + column * cellW_, cellTop = top + row * cellH_;
            // Clipping keeps long text out of the neighbouring cells; save and restore stop the
            // clip from affecting the next label.
            painter.save();
            painter.setClipRect(cellLeft, cellTop, cellW_, cellH_);
            const int lines = DrawLabelLines(&painter, cellLeft, cellTop);
            painter.restore();
            // Taken before column moves on: row 1, column 2 in a grid of 5 columns is cell 8.
            VersAnzTag = row * cols + column + 1;
            // A label without lines does not use up its cell; the next one is printed there.
            if (lines > 0) {
                QStringList texts;
                for (const TLabelLine& l : LabelLines) texts << l.text;
                res.labelTexts << texts;
                res.cells << VersAnzTag;
                ++res.labels;
                ++column;
            }
            LabelLines.clear();
            if (MemLog) *MemLog << LogSep;
            first = true;
            if (column >= cols) {
                column = 0;
                ++row;
                if (row >= rows) full = true;
            }
            // Leaves the free cells of a numeric order. If the page fills up on the way, the rest
            // stays in skip and is passed at the top of the next page.
            if (numeric && !full) {
                while (skip > 0) {
                    --skip;
                    ++column;
                    if (column >= cols) {
                        column = 0;
                        ++row;
                        if (row >= rows) {
                            full = true;
                            break;
                        }
                    }
                }
            }
            // After the last record the query stays past its end: the label loop ends.
            if (order.isEmpty()) break;
        }
        // A new page is started only while entries remain, so none follows the last label.
        if (!order.isEmpty()) printer.newPage();
    }
    painter.end();
    res.printed = true;
    // Suggests the next free cell for the following run: after cell 8 it is 9, and after cell 80
    // of 80 it is 1 again. A blank start number stays blank.
    if (!s_.VersAnz.trimmed().isEmpty()) s_.VersAnz = QString::number(VersAnzTag % (cols * rows) + 1);
    bc_ = nullptr;
    return res;
}
