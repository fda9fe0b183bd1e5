/*
 * Fills list templates from datasets and hands the result to WriteAndOpen. The template text is
 * cut into a head, a repeated block and a tail; each piece is copied, gets its placeholders
 * replaced and is appended to a string list while the sums grow. The sum placeholders come last,
 * over the collected pieces, because the totals are known only after the final row. PrintListe
 * also settles which supplier an order row belongs to, while PrintListeDet reopens a detail query
 * for each printed row and sets its rows inside the main block. Both move the cursor of the list
 * passed in.
 */
#include "print/templates/PrintList.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "platform/core/ProgramLocale.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"
#include "print/templates/PrintTemplate.h"

namespace {

// Running totals of the printed rows only. The count also supplies $N$, so it has to be raised
// before a row's block is filled.
struct TSums {
    double gpreis = 0, vpsum = 0, menge = 0;
    int count = 0;
};

QString FieldList(TDataSet* ds)
{
    return ds->FieldNames().join(QLatin1Char(','));
}

// A row is left out only when Druck exists and holds 0; a list without the column, or a row where
// it is null, prints.
bool Admitted(TDataSet* ds)
{
    TField* f = ds->FindField(QStringLiteral("Druck"));
    return !f || f->IsNull() || f->AsInteger() != 0;
}

// A missing column counts as 0, so the same code can read lists of differing shape.
double Float(TDataSet* ds, const char* name)
{
    TField* f = ds->FindField(QLatin1String(name));
    return f ? f->AsFloat() : 0;
}
qint64 Int(TDataSet* ds, const char* name)
{
    TField* f = ds->FindField(QLatin1String(name));
    return f ? f->AsLargeInt() : 0;
}

// A sum reads as its column's rows do: in the mask the print gave the column
// (no thousands marks), in the column's own display format (with them, as
// the screen shows it), else in the sum's own format.
QString SumText(TDataSet* list, const char* column, const char* mask, double value)
{
    TField* f = list ? list->FindField(QLatin1String(column)) : nullptr;
    // A field with its own handler but no DisplayFormat falls back to the default mask, for
    // example "0.####" for Menge.
    if (f && f->OnGetText) return PrintFloatMask(f->DisplayFormat.isEmpty() ? QLatin1String(mask) : f->DisplayFormat, value);
    return GroupThousands(ColumnFloatText(f, QLatin1String(mask), value));
}

void ReplaceSums(QStringList& out, const TSums& s, TDataSet* list)
{
    // An order list has no GPreis, so its total takes the number format of Lief1_GPreis, even
    // where rows added their Lief2_GPreis.
    const bool orderList = list && !list->FindField(QStringLiteral("GPreis")) && list->FindField(QStringLiteral("Lief1_GPreis"));
    const QString g = SumText(list, orderList ? "Lief1_GPreis" : "GPreis", "0.00", s.gpreis);
    const QString v = SumText(list, "VPSum", "0.00", s.vpsum);
    const QString m = SumText(list, "Menge", "0.####", s.menge);
    for (QString& piece : out) {
        piece.replace(QLatin1String("$GPREIS.SUM$"), g);
        piece.replace(QLatin1String("$VPSUM.SUM$"), v);
        piece.replace(QLatin1String("$MENGE.SUM$"), m);
    }
}

void ReplaceImages(QString& piece, TDataSet* list, TDataSet* main)
{
    if (piece.contains(QLatin1String("$IMAGE$")))
        piece.replace(QLatin1String("$IMAGE$"),
                      RecordImagesHTML(list, list->FindField(QStringLiteral("Bauteil_ID")) &&
                                                 list->FindField(QStringLiteral("BauteilVariante_ID"))));
    if (piece.contains(QLatin1String("$MAIN.IMAGE$"))) {
        QString html;
        if (main && main->Active() && !main->IsEmpty() && main->FindField(QStringLiteral("Foto_ID")))
            AddFotoHTML(main->FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt(), html);
        piece.replace(QLatin1String("$MAIN.IMAGE$"), html);
    }
    // Without the hook, or with a negative id, this placeholder stays in the text. $MAIN.IMAGE$
    // above is replaced in any case, by nothing when there is no main record with a Foto_ID
    // column.
    if (piece.contains(QLatin1String("$PROJEKT.IMAGE$")) && PrintContext().ProjectFotoId) {
        const qint64 foto = PrintContext().ProjectFotoId();
        if (foto >= 0) {
            QString html;
            AddFotoHTML(foto, html);
            piece.replace(QLatin1String("$PROJEKT.IMAGE$"), html);
        }
    }
}

QString LoadTemplate(const QString& path)
{
    TStringList lines;
    LoadStringsUTF8(lines, path);
    QString text = lines.Text();
    // Text() closes the last line with a line break too; one is cut so that the tail does not end
    // in an extra line.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
}

void WriteList(QStringList& out, const TSums& sums, TDataSet* list, const QString& path, bool html)
{
    ReplaceSums(out, sums, list);
    WriteAndOpen({out.join(QString())}, path, html);
    ErrMsgLog(path, 0, 0);
}

// Number formats of the detail columns (the price format, quantities "0.####").
void FormatDetail(TDataSet* detail)
{
    if (TField* f = detail->FindField(QStringLiteral("EPreis")); f && !f->OnGetText) {
        const QString mask = PrintContext().PriceFormat;
        f->OnGetText = [mask](TField* fld, QString& text, bool) { text = fld->IsNull() ? QString() : PrintFloatMask(mask, fld->AsFloat()); };
    }
    if (TField* f = detail->FindField(QStringLiteral("Menge")); f && !f->OnGetText) {
        f->SetAlignment(TAlignment::taCenter);
        f->OnGetText = [](TField* fld, QString& text, bool) {
            text = fld->IsNull() ? QString() : PrintFloatMask(QStringLiteral("0.####"), fld->AsFloat());
        };
    }
}

}  // namespace

bool PrintListe(const QString& templatePath, TDataSet* list, TDataSet* main, qint64 supplier)
{
    TRACE(QStringLiteral("PrintListe"));
    if (!UtilFileExists(templatePath) || !list || !list->Active() || list->IsEmpty()) return false;
    const bool html = IsHtmlTemplate(templatePath);
    if (main && main->Active()) ErrMsgLog(QStringLiteral("Print Liste, Main:") + FieldList(main), 0, 0);
    ErrMsgLog(QStringLiteral("Print Liste, Detail:") + FieldList(list), 0, 0);
    const QString text = LoadTemplate(templatePath);
    if (text.isEmpty()) return false;
    TListTemplate t = CutListTemplate(text, list->RecordCount());
    if (!t.ok) {
        MessageDlg(LangConstText(83), mtError, mbOK);
        return false;
    }
    if (!html) {
        // HTML output keeps these markers as comments that a browser does not show; in other
        // formats they would be visible text. 16 and 14 are the lengths of the two markers.
        const qsizetype s0 = t.block.indexOf(QLatin1String("<!-- $START$ -->"));
        if (s0 >= 0) t.block.remove(s0, 16);
        const qsizetype e0 = t.block.indexOf(QLatin1String("<!-- $END$ -->"));
        if (e0 >= 0) t.block.remove(e0, 14);
    }
    if (main && !main->Active()) main = nullptr;
    const bool readOnly = PrintReadOnly();
    TSums sums;
    QStringList out;
    // The piece is taken by value, since the block must keep its placeholders for the next row.
    // $N$ is 0 in the head, 1 in the first printed row and the number of printed rows in the tail.
    auto fill = [&](QString piece) {
        ReplaceTimePlaceholders(piece);
        if (main) ReplaceFieldPlaceholders(piece, main, TPlaceholderKind::ListMain, html);
        ReplaceFieldPlaceholders(piece, list, TPlaceholderKind::ListRow, html);
        ReplaceLiefPlaceholders(piece, list, supplier, html);
        piece.replace(QLatin1String("$N$"), QString::number(sums.count));
        ReplaceImages(piece, list, main);
        out << piece;
    };
    fill(t.head);
    bool written = false;
    const bool orderList = list->FindField(QStringLiteral("Lief1_GPreis")) != nullptr;
    for (list->First(); !list->Eof(); list->Next()) {
        if (!Admitted(list)) continue;
        // The first column found decides what is summed: GPreis, then VPSum, then the supplier
        // prices of an order list. A list with none of them prints its rows without a price sum.
        if (list->FindField(QStringLiteral("GPreis"))) {
            sums.gpreis += Float(list, "GPreis");
        } else if (list->FindField(QStringLiteral("VPSum"))) {
            sums.vpsum += Float(list, "VPSum");
        } else if (orderList) {
            qint64 use = Int(list, "UseLief12");
            const qint64 l1 = Int(list, "Lief1_Adr_ID"), l2 = Int(list, "Lief2_Adr_ID");
            // An open choice is settled for the supplier being printed, the first one winning if
            // both ids are equal. With supplier 7, Lief1_Adr_ID 5, Lief2_Adr_ID 7 and UseLief12 0,
            // use becomes 2 and Lief2_GPreis is added. With UseLief12 1 the same row is skipped,
            // before Menge and the count are touched.
            if (use == 0 && (l1 == supplier || l2 == supplier)) {
                use = l1 == supplier ? 1 : 2;
                // In read-only mode the choice only holds for this print.
                if (!readOnly) {
                    list->Edit();
                    list->FieldByName(QStringLiteral("UseLief12"))->SetAsInteger(use);
                    list->Post();
                    written = true;
                }
            }
            if (l1 == supplier && use == 1) sums.gpreis += Float(list, "Lief1_GPreis");
            else if (l2 == supplier && use == 2) sums.gpreis += Float(list, "Lief2_GPreis");
            else continue;
        }
        if (list->FindField(QStringLiteral("Menge"))) sums.menge += Float(list, "Menge");
        ++sums.count;
        fill(t.block);
    }
    fill(t.tail);
    WriteList(out, sums, list, OutputPath(ListOutputName(templatePath, list, main, html)), html);
    return written;
}

bool PrintListeDet(const QString& templatePath, TDataSet* list, TZAbstractQuery* detail, TDataSet* main)
{
    TRACE(QStringLiteral("PrintListeDet"));
    if (!UtilFileExists(templatePath) || !list || !detail || !list->Active() || list->IsEmpty()) return false;
    if (main && !main->Active()) main = nullptr;
    if (main) ErrMsgLog(QStringLiteral("Print Liste, Main:") + FieldList(main), 0, 0);
    ErrMsgLog(QStringLiteral("Print Liste, Detail:") + FieldList(list), 0, 0);
    const QString text = LoadTemplate(templatePath);
    if (text.isEmpty()) return false;
    const qsizetype s = text.indexOf(QLatin1String("<!-- $START$ -->"));
    const qsizetype e = text.indexOf(QLatin1String("<!-- $END$ -->"));
    TListTemplate t;
    TDetTemplate d;
    // Both marker pairs are checked before any output is built: the outer pair in the whole text,
    // the inner pair inside the cut block, each with its end after its start.
    bool ok = s >= 0 && e > s;
    if (ok) {
        t = CutListTemplate(text, 0);
        d = CutDetBlock(t.block);
        const qsizetype sd = d.mainPart.indexOf(QLatin1String("<!-- $STARTDET$ -->"));
        ok = sd >= 0 && d.mainPart.indexOf(QLatin1String("<!-- $ENDDET$ -->")) > sd;
    }
    if (!ok) {
        MessageDlg(LangConstText(83), mtError, mbOK);
        return false;
    }
    if (DebugMode == 1) {
        if (main) ErrMsgLog(QStringLiteral("PrintList Main: ") + FieldList(main), 0, 0);
        ErrMsgLog(QStringLiteral("PrintList Data: ") + FieldList(list), 0, 0);
        if (detail->Active()) ErrMsgLog(QStringLiteral("PrintList SubData: ") + FieldList(detail), 0, 0);
    }
    TSums sums;
    QStringList out;
    auto fillMain = [&](QString piece) {
        ReplaceTimePlaceholders(piece);
        if (main) ReplaceFieldPlaceholders(piece, main, TPlaceholderKind::DetMain, true);
        ReplaceFieldPlaceholders(piece, list, TPlaceholderKind::DetListRow, true);
        piece.replace(QLatin1String("$N$"), QString::number(sums.count));
        out << piece;
    };
    // Detail rows do not raise the count, so $N$ shows the number of the list row they belong to.
    auto fillDet = [&](QString piece) {
        ReplaceTimePlaceholders(piece);
        ReplaceFieldPlaceholders(piece, detail, TPlaceholderKind::DetDetail, true);
        ReplaceDetWWW(piece, detail);
        piece.replace(QLatin1String("$N$"), QString::number(sums.count));
        out << piece;
    };
    fillMain(t.head);
    bool loggedDetail = false;
    for (list->First(); !list->Eof(); list->Next()) {
        if (!Admitted(list)) continue;
        if (list->FindField(QStringLiteral("Menge")) && Float(list, "Menge") == 0) continue;
        if (list->FindField(QStringLiteral("GPreis"))) sums.gpreis += Float(list, "GPreis");
        else if (list->FindField(QStringLiteral("VPSum"))) sums.vpsum += Float(list, "VPSum");
        if (list->FindField(QStringLiteral("Menge"))) sums.menge += Float(list, "Menge");
        ++sums.count;
        // The query is closed first so that the new VID takes effect with Open, which runs it
        // again for this row's variant.
        detail->Close();
        detail->ParamByName(QStringLiteral("VID"))->SetValue(Int(list, "BauteilVariante_ID"));
        detail->Open();
        if (!loggedDetail) {
            ErrMsgLog(QStringLiteral("Print Liste, Detail Bauteil:") + FieldList(detail), 0, 0);
            loggedDetail = true;
        }
        FormatDetail(detail);
        // Without detail rows one part is printed for each side: preMain if it has text, else
        // detPre, and likewise postMain or else detPost. With rows, all four parts surround the
        // repeated detBlock.
        if (detail->IsEmpty()) {
            fillMain(d.preMain.isEmpty() ? d.detPre : d.preMain);
            fillMain(d.postMain.isEmpty() ? d.detPost : d.postMain);
        } else {
            fillMain(d.preMain + d.detPre);
            for (detail->First(); !detail->Eof(); detail->Next()) fillDet(d.detBlock);
            fillMain(d.detPost + d.postMain);
        }
        detail->Close();
    }
    fillMain(t.tail);
    WriteList(out, sums, list, OutputPath(ListOutputName(templatePath, list, main, true)), true);
    return false;
}
