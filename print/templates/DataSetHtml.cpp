/*
 * Writes a dataset as one self-contained HTML page and prepares it for paper. DataSetToHTML picks
 * the printable columns first, derives from them the totals to keep, then walks the records once,
 * adding cells, sums and pictures to a list of lines that is saved at the end. Column positions in
 * the totals refer to that picked list, not to the dataset's fields. PrintDataSetPage wraps this
 * for a caller with a caption: it builds title and file name, writes the page and opens it.
 */
#include "print/templates/DataSetHtml.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "print/templates/PrintTemplate.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace {

// The result ends in a space, so callers can put it straight between the tag name and the closing
// bracket.
QString AlignAttr(TField* f)
{
    // A number or a date is one piece on paper: "0,03", never "0,0" over "3".
    const QString keep = f->IsNumeric() || f->IsDateTimeType() ? QStringLiteral("nowrap style=\"white-space: nowrap\" ") : QString();
    switch (f->Alignment()) {
    case TAlignment::taRightJustify: return QStringLiteral("align=\"right\" ") + keep;
    case TAlignment::taCenter: return QStringLiteral("align=\"center\" ") + keep;
    default: return QStringLiteral("align=\"left\" ") + keep;
    }
}

// A caption of one word never wraps; one of several wraps between its words.
QString HeadAttr(TField* f)
{
    // If AlignAttr already brought nowrap, adding it again would give the tag a second style
    // attribute.
    const QString a = AlignAttr(f);
    if (a.contains(QLatin1String("nowrap")) || f->DisplayLabel().trimmed().contains(QLatin1Char(' '))) return a;
    return a + QStringLiteral("nowrap style=\"white-space: nowrap\" ");
}

// One entry per column that gets a total. Sum adds the field's value, Count adds 1 per printed
// record, and Weight adds the value times the record's Menge. The column is an index into the
// printed columns, which the colspan arithmetic of the totals row relies on.
struct TTotal {
    enum Kind { Sum, Count, Weight };
    int column = 0;
    Kind kind = Sum;
    QString format;
    double value = 0;
    TField* field = nullptr;
};

bool Is(const QString& name, const char* other) { return name.compare(QLatin1String(other), Qt::CaseInsensitive) == 0; }

// Each line of the field becomes its own mail link. Quotes are taken out of the address only,
// because it sits inside a quoted attribute; the shown text keeps them.
QString MailCell(const QString& text)
{
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString target = line.trimmed();
        target.remove(QLatin1Char('"'));
        out << QStringLiteral("<a href=\"mailto:") + HtmlText(target) + QStringLiteral("\">") + HtmlText(line) + QStringLiteral("</a>");
    }
    return out.join(QLatin1String("<br>"));
}

// Each line becomes a dial link if its digits form one number. "0049 30 123-45" turns into "+49 30
// 123-45" and dials +493012345. A plus sign after the first character, as in "030 12 + 13", means
// the line is not a single number, so it stays plain text, as does a line without digits or plus.
QString PhoneCell(const QString& text)
{
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString n = line.trimmed().toUpper();
        if (n.startsWith(QLatin1String("00"))) n = QLatin1Char('+') + n.mid(2);
        QString number;
        for (QChar c : n)
            if (c.isDigit() || c == QLatin1Char('+')) number += c;
        if (!number.isEmpty() && !number.mid(1).contains(QLatin1Char('+')))
            out << QStringLiteral("<a class=\"o\" href=\"tel:") + number + QStringLiteral("\" >") + HtmlText(line) + QStringLiteral("</a>");
        else
            out << HtmlText(line);
    }
    return out.join(QLatin1String("<br>"));
}

QString LinkCell(const QString& text)
{
    // The quotes go before the scheme is checked, so the check sees the same text that ends up in
    // the link.
    QString target = text;
    target.remove(QLatin1Char('"'));
    // Only harmless schemes become links; anything else stays text.
    if (!LinkSchemeAllowed(target)) return HtmlText(text);
    return QStringLiteral("<a href=\"") + HtmlText(target) + QStringLiteral("\" target=\"_blank\">") + HtmlText(text) + QStringLiteral("</a>");
}

// The order of the tests matters: empty values and blobs give a blank cell, and memo fields are
// settled before the name tests, so a memo whose name starts with "email" is printed as text
// without links. A memo is read through AsString, not through its display text.
QString CellValue(TField* f)
{
    const QString text = f->DisplayText();
    if (text.isEmpty()) return QStringLiteral("&nbsp;");
    if (f->DataType() == TFieldType::ftBlob) return QStringLiteral("&nbsp;");
    if (f->IsMemoType()) return HtmlText(f->AsString());
    const QString name = f->FieldName();
    if (Is(name, "Handbuch")) return LinkCell(text);
    if (name.startsWith(QLatin1String("email"), Qt::CaseInsensitive)) return MailCell(text);
    if (name.startsWith(QLatin1String("telefon"), Qt::CaseInsensitive)) return PhoneCell(text);
    return HtmlText(text);
}

// Adds a row across all columns with the picture embedded as base64, so the page needs no image
// files beside it. The type goes into the data address and is first reduced by AlphaNumOnly.
void PictureRow(QStringList& lines, int columns, const QString& type, const QByteArray& bytes)
{
    QByteArray data = bytes;
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    lines << QStringLiteral("<tr valign=\"top\"><td align=\"center\" colspan=\"%1\">").arg(columns);
    lines << QStringLiteral("<img src=\"data:image/") + AlphaNumOnly(type.toLower()) + QStringLiteral(";base64,");
    lines << StreamToBase64(buf);
    lines << QStringLiteral("\"></td></tr>");
}

// The first picture of a record: its own set, else its type's.
bool ReadPicture(TZReadOnlyQuery& q, qint64 fotoId, qint64 typeId, QString& type, QByteArray& bytes)
{
    // Both look-ups share one query object, so each run closes it before setting the new SQL and
    // ID. The result tells whether a record was found.
    auto run = [&](const QString& sql, qint64 id) {
        if (DebugMode >= 1) ErrMsgLog(QString(sql).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        q.Close();
        q.SQL.SetText(sql);
        q.ParamByName(QStringLiteral("ID"))->SetValue(id);
        q.Open();
        return !q.IsEmpty();
    };
    // The type is asked only when the record has no picture ID of its own. A type without one
    // leaves fotoId below 1, and the next test then ends the search.
    if (fotoId < 1 && typeId >= 1) {
        if (!run(QStringLiteral("SELECT * FROM tree_typ WHERE ID=:ID"), typeId)) return false;
        fotoId = q.FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt();
    }
    if (fotoId < 1 || !run(QStringLiteral("SELECT * FROM foto WHERE ID=:ID"), fotoId)) return false;
    bytes = q.FieldByName(QStringLiteral("Bild"))->AsBytes();
    type = q.FieldByName(QStringLiteral("BildTyp"))->AsString();
    q.Close();
    return !bytes.isEmpty();
}

// Shows the wait cursor for the lifetime of the object. Without a QApplication, as in a console
// program, there is no cursor to set; on_ makes sure that only a cursor set here is taken back,
// since Qt keeps override cursors on a stack.
class TBusyCursor {
public:
    TBusyCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            on_ = true;
        }
    }
    ~TBusyCursor()
    {
        if (on_) QApplication::restoreOverrideCursor();
    }

private:
    bool on_ = false;
};

// Columns that fit across an A4 page upright.
constexpr int kHtmlPortraitColumns = 10;

// How the list reaches paper. A wide list prints landscape in smaller type;
// the type size reaches the text inside the cells' <font> elements, whose own
// size would win otherwise. Text cells wrap between words only, numbers and
// dates never (their cells carry nowrap). When the narrowest table is still
// wider than the paper, the script scales it to the paper width when printed
// (measured on the body, as a page without doctype gives the window width as
// the body's clientWidth).
QStringList PaperStyle(bool wide, int points)
{
    // Only the list's table: the title keeps its size.
    auto size = [points](const QString& scope) {
        // The rule is used twice: without scope inside the print block, and under "html.paper" on
        // screen, where the script sets that class briefly to measure the table in its printed
        // type size.
        return QStringLiteral("%1table[border=\"1\"] { font-size: %2pt; } %1table[border=\"1\"] font { font-size: inherit; }")
            .arg(scope)
            .arg(points);
    };
    QStringList out;
    // A narrow list gets no style block, so points has no effect on it.
    if (wide)
        out << QStringLiteral("<style>@media print { @page { size: A4 landscape; margin: 8mm; } ") + size(QString()) +
                   QStringLiteral(" td, th { word-break: normal; overflow-wrap: normal; hyphens: none; } } ") +
                   size(QStringLiteral("html.paper ")) + QStringLiteral("</style>");
    // The width the page leaves for the table: A4 less the margins.
    const QString width = wide ? QStringLiteral("calc(281mm - 16px)") : QStringLiteral("calc(190mm - 16px)");
    // 281mm is the 297mm of A4 landscape less two 8mm margins, and the 16px match the usual 8px
    // body margin on both sides. A table 1200px wide against about 1046px of paper gives 0.8717,
    // cut to a zoom of 0.871; rounding down keeps it from ending up wider than the page. Class and
    // body width are put back before the factor is used, so the screen view stays as it was.
    out << QStringLiteral("<script>window.addEventListener('load', function () {"
                          " var t = document.querySelector('table[border=\"1\"]'); if (!t) return;"
                          " var h = document.documentElement, b = document.body, w = b.style.width;"
                          " h.classList.add('paper'); b.style.width = '%1';"
                          " var f = b.getBoundingClientRect().width / t.offsetWidth;"
                          " h.classList.remove('paper'); b.style.width = w;"
                          " if (f >= 1) return;"
                          " var s = document.createElement('style');"
                          " s.textContent = '@media print { table[border=\"1\"] { zoom: ' + Math.floor(f * 1000) / 1000 + '; } }';"
                          " document.head.appendChild(s); });</script>")
               .arg(width);
    return out;
}

}  // namespace

void DataSetToHTML(TDataSet* ds, const QString& title, const QString& path)
{
    if (!ds || !ds->Active() || ds->IsEmpty()) return;
    TBusyCursor busy;
    ds->DisableControls();
    // Turns the controls on again on every way out, also when an exception leaves the function.
    struct TEnable {
        TDataSet* d;
        ~TEnable() { d->EnableControls(); }
    } enable{ds};
    const TBookmark mark = ds->GetBookmark();

    // Foto_ID and Bild are left out as columns because they appear as a picture row below the
    // record.
    QVector<TField*> cols;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        // A secret (a password column) never reaches paper.
        if (f->Visible() && !f->Secret() && !Is(f->FieldName(), "Foto_ID") && !Is(f->FieldName(), "Bild")) cols << f;
    }
    // A hidden Menge column counts too, as the weight total needs only its value.
    const bool hasMenge = ds->FindField(QStringLiteral("Menge")) != nullptr;
    QVector<TTotal> totals;
    // Walking the columns from left to right leaves totals sorted by column, which the gaps in the
    // totals row depend on.
    for (int c = 0; c < cols.size(); ++c) {
        const QString n = cols[c]->FieldName();
        TTotal t;
        t.column = c;
        t.field = cols[c];
        if (Is(n, "Aufwand") || Is(n, "Lief1_GPreis") || Is(n, "Lief2_GPreis") || Is(n, "VPSum")) t.format = QStringLiteral("0.0####");
        else if (Is(n, "GPreis")) t.format = QStringLiteral("0.00###");
        // Quantities are summed as they are: 2 + 3 + 4.5 is 9.5.
        else if (Is(n, "Menge")) t.format = QStringLiteral("0.####");
        else if (Is(n, "ID")) t.kind = TTotal::Count, t.format = QStringLiteral("0");
        else if (Is(n, "Gewicht")) t.kind = TTotal::Weight, t.format = QStringLiteral("0.0####");
        else continue;
        totals << t;
    }

    QStringList lines;
    const QString titleHtml = HtmlText(title);
    lines << QStringLiteral("<html><head><title>") + titleHtml + QStringLiteral("</title>");
    lines << QStringLiteral("<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">");
    TStringList style;
    const QString dir = PrintContext().VorlageDir;
    if (!dir.isEmpty() && UtilFileExists(dir + QStringLiteral("Style.css"))) LoadStringsUTF8(style, dir + QStringLiteral("Style.css"));
    // The lines of Style.css go into the head unchanged, so the file has to bring its own style
    // tags. The built-in fonts are used only when it is missing or empty.
    if (style.Count() > 0) {
        for (int i = 0; i < style.Count(); ++i) lines << style[i];
    } else {
        const QString sel = QStringLiteral("      h1,h2,h3,h4,p,ul,ol,li,div,b,i,body,table,tr,td,th {");
        const QString font = QStringLiteral("        font-family: Arial, Helvetica, sans-serif; }");
        lines << QStringLiteral("<style> {") << QStringLiteral("  @media screen {") << sel << font << QStringLiteral("    }")
              << QStringLiteral("  @media print {") << sel << font << QStringLiteral("    } }") << QStringLiteral("</style>");
    }
    // Up to 10 columns stay upright; 11 to 20 print landscape in 8pt, and from 21 on in 6pt.
    lines << PaperStyle(cols.size() > kHtmlPortraitColumns, cols.size() > 2 * kHtmlPortraitColumns ? 6 : 8);
    lines << QStringLiteral("</head>") << QStringLiteral("<body><font size=1 face=\"Arial, Helvetica, sans-serif\">")
          << QStringLiteral("<table border=\"0\" width=\"100%\" cellspacing=\"0\"><tr><td align=\"center\">")
          << QStringLiteral("<font size=4><b>") + titleHtml + QStringLiteral("</b></font></td></tr></table>");
    lines << QStringLiteral("<table border=\"1\" width=\"100%\" cellspacing=\"0\"><thead>") << QStringLiteral("<tr valign=\"top\">");
    for (TField* f : cols)
        lines << QStringLiteral("<th ") + HeadAttr(f) + QStringLiteral("><b><font size=3>") + HtmlText(f->DisplayLabel()) +
                     QStringLiteral("</font></b></th>");
    lines << QStringLiteral("</tr></thead>");

    auto* query = dynamic_cast<TZAbstractQuery*>(ds);
    const bool mem = dynamic_cast<TMemDataset*>(ds) != nullptr;
    std::unique_ptr<TZReadOnlyQuery> pics;
    // Pictures are read through a second query on the same connection, so the dataset being walked
    // keeps its position. An in-memory dataset gets none and can only use its own Bild field.
    if (query && !mem) pics = CreateROQuery(query->Connection);
    TField* fotoField = ds->FindField(QStringLiteral("Foto_ID"));
    TField* typField = ds->FindField(QStringLiteral("tree_typ_ID"));
    TField* bild = ds->FindField(QStringLiteral("Bild"));
    TField* bildTyp = ds->FindField(QStringLiteral("BildTyp"));
    TField* druck = ds->FindField(QStringLiteral("Druck"));

    for (ds->First(); !ds->Eof(); ds->Next()) {
        // A record with Druck set to 0 is left out completely, with its picture and its share of
        // the totals. An empty Druck prints.
        if (druck && !druck->IsNull() && druck->AsInteger() == 0) continue;
        lines << QStringLiteral("<tr valign=\"top\">");
        for (TField* f : cols) lines << QStringLiteral("<td ") + AlignAttr(f) + QStringLiteral("><font size=2>") + CellValue(f) + QStringLiteral("</font></td>");
        for (TTotal& t : totals) {
            if (t.kind == TTotal::Count) t.value += 1;
            else if (t.kind == TTotal::Weight)
                t.value += t.field->AsFloat() * (hasMenge ? ds->FieldByName(QStringLiteral("Menge"))->AsFloat() : 1.0);
            else t.value += t.field->AsFloat();
        }
        lines << QStringLiteral("</tr>");
        // With a Foto_ID field the picture comes from the database, and hiding that field switches
        // the pictures off. The record's own Bild is used when there is no Foto_ID or the dataset
        // is in memory, and then Bild has to be visible and filled.
        if (fotoField && pics && fotoField->Visible()) {
            QString type;
            QByteArray bytes;
            if (ReadPicture(*pics, fotoField->AsLargeInt(), typField ? typField->AsLargeInt() : 0, type, bytes))
                PictureRow(lines, int(cols.size()), type, bytes);
        } else if ((!fotoField || mem) && bild && bildTyp && bild->Visible() && !bild->AsBytes().isEmpty()) {
            PictureRow(lines, int(cols.size()), bildTyp->AsString(), bild->AsBytes());
        }
    }
    pics.reset();

    if (!totals.isEmpty()) {
        lines << QStringLiteral("<tr valign=\"top\">");
        int next = 0;
        bool first = true;
        // Fills the columns between two totals with one cell. The first gap carries the label, so
        // it moves to the right when the first column has a total itself, and is missing when
        // every column has one.
        auto gap = [&](int width) {
            if (width <= 0) return;
            lines << QStringLiteral("<td align=\"left\" colspan=\"%1\">").arg(width) +
                         (first ? QStringLiteral("Summe:</td>") : QStringLiteral("&nbsp;</td>"));
            first = false;
        };
        // next is the first column not yet covered. With five columns and totals in columns 1 and
        // 3, counted from 0, the row is a gap of 1, a total, a gap of 1, a total and a closing gap
        // of 1, five in all.
        for (const TTotal& t : totals) {
            gap(t.column - next);
            // A total reads in its column's own form: "2.350,03" under "2.350,00".
            const QString text = t.kind == TTotal::Count ? PrintFloatMask(t.format, t.value) : ColumnFloatText(t.field, t.format, t.value);
            lines << QStringLiteral("<td ") + AlignAttr(t.field) + QStringLiteral("><font size=2>") + text + QStringLiteral("</font></td>");
            next = t.column + 1;
        }
        gap(int(cols.size()) - next);
        lines << QStringLiteral("</tr>");
    }
    lines << QStringLiteral("</table></font></body></html>");

    TStringList out;
    for (const QString& l : lines) out.Add(l);
    SaveStringsUTF8(out, path);  // replaces an existing file by rename
    // Still runs with the controls disabled, as the guard acts only on return, so bound views do
    // not follow the walk through the records.
    ds->GotoBookmark(mark);
}

// Takes out the first occurrence of each hint from F10 down to F2, wherever it stands: "Teile - F2
// (offen)" becomes "Teile (offen)". Other keys stay in the title.
QString PrintPageTitle(const QString& caption)
{
    QString title = caption;
    for (int k = 10; k >= 2; --k) {
        const QString key = QStringLiteral(" - F%1").arg(k);
        const qsizetype at = title.indexOf(key);
        if (at >= 0) title.remove(at, key.size());
    }
    return title;
}

QString PrintPageFileName(const QString& title)
{
    QString name = title;
    // The slash is replaced before CleanFileName sees the name, so it becomes an underscore
    // whatever that function does with slashes.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name = CleanFileName(name, true);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    // Has to come before the underscores are merged: "Ein_:_Aus" leaves "Ein__Aus" here, which the
    // loop then shortens to "Ein_Aus".
    name.remove(QLatin1Char(':'));
    while (name.contains(QLatin1String("__"))) name.replace(QLatin1String("__"), QLatin1String("_"));
    return name + QStringLiteral(".htm");
}

QString PrintDataSetPage(TDataSet* ds, const QString& caption)
{
    // DataSetToHTML returns silently in these cases, so without the same test here a page that was
    // never written would be opened and its path returned.
    if (!ds || !ds->Active() || ds->IsEmpty()) return {};
    TRACE(QStringLiteral("spPrintClick_") + ds->Name);
    const QString title = PrintPageTitle(caption);
    const QString path = OutputPath(PrintPageFileName(title));
    DataSetToHTML(ds, title, path);
    OpenPrintedPage(path);
    return path;
}
