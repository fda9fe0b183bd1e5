/*
 * Turns print templates into finished pages: placeholders such as $NAME$ are filled from the
 * current row of a dataset, the result is written to the output folder and then opened.
 * PrintEinzel runs the whole path for one record: load the template, fill in times, then fields,
 * then pictures, and pass the text through OutputPath to WriteAndOpen. For lists, the cut
 * functions split a template into fixed parts and a repeatable block, and further helpers fill
 * supplier and link placeholders. Folders, connection and callbacks come from the one shared
 * PrintContext, whose unset entries mostly fall back to application defaults.
 */
#include "print/templates/PrintTemplate.h"

#include "common/QxUtilK.h"
#include "common/FieldTexts.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"
#include "platform/core/ProgramLocale.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

// The static is built on the first call and handed out by reference, so a callback or folder set
// by one caller applies to later prints as well.
TPrintContext& PrintContext()
{
    static TPrintContext ctx;
    return ctx;
}

TZConnection* PrintDB() { return PrintContext().DB ? PrintContext().DB : DefaultConnection(); }

// A ReadOnlyMode callback in the print context decides alone; the application flag counts only
// while no callback is set.
bool PrintReadOnly()
{
    const TPrintContext& c = PrintContext();
    return c.ReadOnlyMode ? c.ReadOnlyMode() : AppContext().ReadOnlyMode;
}

namespace {

// The cut functions look for these markers letter by letter, inner spaces included. As HTML
// comments they may stay in the cut blocks without showing on the page.
const QString kStart = QStringLiteral("<!-- $START$ -->");
const QString kEnd = QStringLiteral("<!-- $END$ -->");
const QString kStartDetMain = QStringLiteral("<!-- $STARTDETMAIN$ -->");
const QString kEndDetMain = QStringLiteral("<!-- $ENDDETMAIN$ -->");
const QString kStartDet = QStringLiteral("<!-- $STARTDET$ -->");
const QString kEndDet = QStringLiteral("<!-- $ENDDET$ -->");

// Compares whole names and ignores case, unlike ContainsAny, which accepts the text anywhere in
// the name but only in the same case.
bool EqualsAny(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}
bool ContainsAny(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name.contains(QLatin1String(n))) return true;
    return false;
}

// The row kinds need the exact field name, the main and detail kinds accept it as part of a longer
// one: a field "P_Aenddatum" counts as a date for ListMain but not for Record.
bool IsDateKind(const QString& name, TPlaceholderKind kind)
{
    switch (kind) {
    case TPlaceholderKind::Record:
    case TPlaceholderKind::ListRow:
    case TPlaceholderKind::DetListRow: return name.compare(QLatin1String("Aenddatum"), Qt::CaseInsensitive) == 0;
    default: return name.contains(QLatin1String("Aenddatum"));
    }
}

// Raw means that FieldPrintValue takes AsString instead of DisplayText. It does not switch off
// HTML escaping, which is decided separately there.
bool IsRawKind(const QString& name, TPlaceholderKind kind)
{
    switch (kind) {
    case TPlaceholderKind::Record: return EqualsAny(name, {"Beschreibung", "Bemerkung", "KundeBes", "RepBes"});
    case TPlaceholderKind::ListRow:
        return EqualsAny(name, {"Beschreibung", "Bemerkung", "BV_Bemerkung", "A_Bemerkung", "KundeBes", "RepBes"});
    case TPlaceholderKind::ListMain: return ContainsAny(name, {"Beschreibung", "Bemerkung", "KundeBes", "RepBes"});
    case TPlaceholderKind::DetListRow: return EqualsAny(name, {"Beschreibung", "Bemerkung"});
    case TPlaceholderKind::DetMain:
    case TPlaceholderKind::DetDetail: return ContainsAny(name, {"Beschreibung", "Bemerkung"});
    }
    return false;
}

// Main and detail datasets can have fields of the same name, so their placeholders carry a
// qualifier: ID is $MAIN.ID$ for DetMain, $DET.ID$ for DetDetail and plain $ID$ for a row.
QString PlaceholderPrefix(TPlaceholderKind kind)
{
    switch (kind) {
    case TPlaceholderKind::ListMain:
    case TPlaceholderKind::DetMain: return QStringLiteral("$MAIN.");
    case TPlaceholderKind::DetDetail: return QStringLiteral("$DET.");
    default: return QStringLiteral("$");
    }
}

// A field the dataset lacks reads as 0, so callers can test for an id with "> 0" without checking
// first that the column exists.
qint64 IntField(TDataSet* ds, const QString& name)
{
    TField* f = ds->FindField(name);
    return f ? f->AsLargeInt() : 0;
}

// The SQL must have a parameter :ID and return the named column. No matching row gives 0, the same
// as "no id".
qint64 ScalarInt(const QString& sql, qint64 id, const QString& column)
{
    auto q = CreateROQuery(PrintDB());
    q->SQL.SetText(sql);
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    const qint64 v = q->IsEmpty() ? 0 : q->FieldByName(column)->AsLargeInt();
    q->Close();
    return v;
}

// Stands in when the context has no UrlBestnr callback. An address without the <BESTELLNR> token,
// or with fewer than six characters before it, is returned unchanged.
QString BuiltInUrlBestnr(qint64 adrId, const QString& orderNumber)
{
    if (adrId <= 0) return {};
    auto q = CreateROQuery(PrintDB());
    q->SQL.SetText(QStringLiteral("SELECT Bezeichnung, Internet FROM adr WHERE ID=:ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(adrId);
    q->Open();
    if (q->IsEmpty()) return {};
    QString url = q->FieldByName(QStringLiteral("Internet"))->AsString();
    const QString name = q->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    q->Close();
    if (url.indexOf(QLatin1String("<BESTELLNR>")) >= 6) {
        QString nr = orderNumber.trimmed();
        if (name.toLower().startsWith(QLatin1String("conrad"))) {
            nr.remove(QLatin1Char(' '));
            // The search starts at index 5, so only a dash after at least five characters cuts the
            // number: "123456-62" becomes "123456", while "12-3456" stays whole.
            const int dash = nr.indexOf(QLatin1Char('-'), 5);
            if (dash >= 0) nr = nr.left(dash);
        }
        url.replace(QLatin1String("<BESTELLNR>"), nr);
        url.replace(QLatin1Char(' '), QLatin1String("%20"));
    }
    return url;
}

}  // namespace

// Entities are encoded first; the other way round the ampersand of "&#39;" would itself be encoded
// and the page would show the code instead of the apostrophe.
QString HtmlText(const QString& text)
{
    QString s = EncodeHTMLEntities(text, true);
    s.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    // A value must not turn into a placeholder of a later field.
    s.replace(QLatin1Char('$'), QLatin1String("&#36;"));
    return s;
}

// Picks the text by field name first and by field type second, then escapes it. The list kinds are
// escaped only when html is set, so they can also fill plain text templates; the other kinds are
// escaped regardless.
QString FieldPrintValue(TField* field, TPlaceholderKind kind, bool html)
{
    const QString name = field->FieldName();
    QString value;
    // The order of the tests matters: a date or raw name wins over the number rule. That rule
    // serves float fields with neither a display format nor a text handler, and its 15 significant
    // digits hide binary rounding, so 0.1 + 0.2 prints as 0.3 with the program's decimal sign.
    if (IsDateKind(name, kind))
        value = field->IsNull() ? QString() : field->AsDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    else if (IsRawKind(name, kind))
        value = field->AsString();
    else if (field->DisplayFormat.isEmpty() && !field->OnGetText && !field->IsNull() &&
             (field->DataType() == TFieldType::ftFloat || field->DataType() == TFieldType::ftCurrency ||
              field->DataType() == TFieldType::ftBCD))
        value = ProgramLocale().toString(field->AsFloat(), 'g', 15);  // "2,1", never "2.1"
    else
        value = field->DisplayText();
    const bool escape = html || kind == TPlaceholderKind::Record || kind == TPlaceholderKind::DetListRow ||
                        kind == TPlaceholderKind::DetMain || kind == TPlaceholderKind::DetDetail;
    if (!escape) return value;
    // An empty value becomes a non-breaking space, so that a table cell keeps some content.
    return value.isEmpty() ? QStringLiteral("&nbsp;") : HtmlText(value);
}

// Without an open dataset the placeholders stay in the text, while an open but empty one blanks
// them. Field names are put in upper case, so a template must write $AENDDATUM$ for the field
// Aenddatum.
void ReplaceFieldPlaceholders(QString& text, TDataSet* ds, TPlaceholderKind kind, bool html)
{
    if (!ds || !ds->Active()) return;
    const QString prefix = PlaceholderPrefix(kind);
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        const QString ph = prefix + f->FieldName().toUpper() + QLatin1Char('$');
        // The value is worked out only when the template uses the field, which spares reading and
        // formatting the rest.
        if (text.contains(ph)) text.replace(ph, ds->IsEmpty() ? QString() : FieldPrintValue(f, kind, html));
    }
}

void ReplaceTimePlaceholders(QString& text)
{
    if (!text.contains(QLatin1Char('$'))) return;
    // One reading of the clock serves all three replacements, so date and time on a page cannot
    // fall on different sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    text.replace(QLatin1String("$NOW$"), now.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    text.replace(QLatin1String("$DATE$"), now.date().toString(QtDateFormat(ParDateFormat)));
    text.replace(QLatin1String("$TIME$"), now.time().toString(QStringLiteral("hh:mm:ss")));
}

namespace {
// Only the mask after its first dot counts: each 0 is a decimal that is kept, each # one that is
// dropped when it is a trailing zero. 2.5 gives "2.5" with "0.####" and "2.50" with "0.00##",
// before the separator is put in.
QString PrintTemplateMaskText(const QString& mask, double value, const QString& separator)
{
    const int dot = mask.indexOf(QLatin1Char('.'));
    int minDec = 0, maxDec = 0;
    if (dot >= 0)
        for (int i = dot + 1; i < mask.size(); ++i) {
            if (mask[i] == QLatin1Char('0')) ++minDec, ++maxDec;
            else if (mask[i] == QLatin1Char('#')) ++maxDec;
        }
    // Rounds to the largest number of decimals and writes a dot in any locale, which the trimming
    // below relies on. With "0.00", -0.001 comes out as "-0.00" and loses its sign further down.
    QString s = QString::number(value, 'f', maxDec);
    if (maxDec > minDec) {
        int cut = s.size();
        const int point = s.indexOf(QLatin1Char('.'));
        while (cut > point + 1 + minDec && s[cut - 1] == QLatin1Char('0')) --cut;
        // For 3 with "0.####" the text "3.0000" is trimmed to "3.", and this step takes the dot
        // away too, leaving "3".
        if (cut == point + 1) cut = point;  // no decimals left: no separator
        s.truncate(cut);
    }
    // A value that rounds to zero shows no sign.
    if (s.startsWith(QLatin1Char('-')) && !s.contains(QRegularExpression(QStringLiteral("[1-9]")))) s.remove(0, 1);
    s.replace(QLatin1Char('.'), separator);
    return s;
}
}  // namespace

// Uses the program's decimal sign and adds no thousands separators; the mask's part before the dot
// has no effect.
QString FormatFloatMask(const QString& mask, double value) { return PrintTemplateMaskText(mask, value, ProgramLocale().decimalPoint()); }

QString PrintFloatMask(const QString& mask, double value) { return PrintTemplateMaskText(mask, value, ProgramLocale().decimalPoint()); }

// For callers that need a fixed separator whatever the program's locale is.
QString FloatMaskText(const QString& mask, double value, const QString& separator) { return PrintTemplateMaskText(mask, value, separator); }

// The column's own display format wins over the mask and is the only case with grouped thousands.
// Date columns are left out because their format is a date pattern, not a number mask; a null
// column simply uses the mask.
QString ColumnFloatText(TField* column, const QString& mask, double value)
{
    if (column && !column->DisplayFormat.isEmpty() && !column->IsDateTimeType())
        return GroupThousands(PrintFloatMask(column->DisplayFormat, value));
    return PrintFloatMask(mask, value);
}

// Appends the photo row itself and the rows that refer to it through ID_ID. The result tells
// whether rows were found, even if none of them held picture data.
bool AddFotoHTML(qint64 fotoId, QString& html)
{
    auto q = CreateROQuery(PrintDB());
    q->SQL.Add(QStringLiteral("SELECT * FROM foto WHERE ID=:ID"));
    q->SQL.Add(QStringLiteral(" OR ID_ID=:ID"));
    // Ids below 1 are swapped for -1, so that "no photo" does not match rows whose ID_ID is 0.
    q->ParamByName(QStringLiteral("ID"))->SetValue(fotoId > 0 ? fotoId : -1);
    q->Open();
    const bool found = !q->IsEmpty();
    for (q->First(); !q->Eof(); q->Next()) {
        QByteArray data = q->FieldByName(QStringLiteral("Bild"))->AsBytes();
        if (data.isEmpty()) continue;
        QBuffer buf(&data);
        buf.open(QIODevice::ReadOnly);
        // The type comes from data: only letters and digits may reach the attribute.
        const QString type = AlphaNumOnly(q->FieldByName(QStringLiteral("BildTyp"))->AsString().toLower());
        // The picture is embedded in the page as base64, so the output needs no image files beside
        // it.
        html += QStringLiteral("<img src=\"data:image/") + type + QStringLiteral(";base64,\n") + StreamToBase64(buf) +
                QStringLiteral("\">\n&nbsp;");
    }
    q->Close();
    return found;
}

// Collects the record's own photo and, with partPictures, those of its part, variant and gehause,
// in that order. A dataset without a Foto_ID field yields nothing, even if it has part fields.
QString RecordImagesHTML(TDataSet* ds, bool partPictures)
{
    QString html;
    if (!ds || !ds->FindField(QStringLiteral("Foto_ID")) || ds->IsEmpty()) return html;
    AddFotoHTML(IntField(ds, QStringLiteral("Foto_ID")), html);
    if (!partPictures) return html;
    if (const qint64 part = IntField(ds, QStringLiteral("Bauteil_ID")); part > 0) {
        qint64 foto = ScalarInt(QStringLiteral("SELECT ID, Foto_ID, tree_typ_ID FROM bauteil WHERE ID=:ID"), part, QStringLiteral("Foto_ID"));
        // A part without a photo borrows the one of its tree_typ: Foto_ID 0 and tree_typ_ID 7 lead
        // to the Foto_ID of tree_typ row 7.
        if (foto < 1) {
            const qint64 typ = ScalarInt(QStringLiteral("SELECT ID, Foto_ID, tree_typ_ID FROM bauteil WHERE ID=:ID"), part,
                                         QStringLiteral("tree_typ_ID"));
            if (typ > 0) foto = ScalarInt(QStringLiteral("SELECT ID, Foto_ID FROM tree_typ WHERE ID=:ID"), typ, QStringLiteral("Foto_ID"));
        }
        if (foto > 0) AddFotoHTML(foto, html);
    }
    // The variant's pictures are added to the part's, not used as a replacement for them.
    if (const qint64 variant = IntField(ds, QStringLiteral("BauteilVariante_ID")); variant > 0) {
        auto q = CreateROQuery(PrintDB());
        q->SQL.Add(QStringLiteral("SELECT ID, Foto_ID, Gehause_ID FROM bauteilvariante"));
        q->SQL.Add(QStringLiteral("WHERE ID=:ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(variant);
        q->Open();
        const qint64 foto = q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt();
        const qint64 gehause = q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("Gehause_ID"))->AsLargeInt();
        q->Close();
        if (foto > 0) AddFotoHTML(foto, html);
        if (gehause > 0) {
            const qint64 gf = ScalarInt(QStringLiteral("SELECT ID, Foto_ID FROM gehause WHERE ID=:ID"), gehause, QStringLiteral("Foto_ID"));
            if (gf > 0) AddFotoHTML(gf, html);
        }
    }
    return html;
}

// Splits a list template into head, repeatable block and tail; the markers stay inside the block.
// Callers must check ok, since the parts are empty when it is false.
TListTemplate CutListTemplate(const QString& text, int rowCount)
{
    TListTemplate t;
    const qsizetype s = text.indexOf(kStart);
    const qsizetype e = text.indexOf(kEnd);
    // Without a proper marker pair it is unclear what to repeat, so only a list of exactly one row
    // is accepted; the branches below the first one serve that case.
    t.ok = (s >= 0 && e > s) || rowCount == 1;
    if (!t.ok) return t;
    if (s >= 0 && e > s) {
        t.head = text.left(s);
        // With the start marker at 100 and the 14 characters of the end marker at 300, the block
        // is 214 long and the tail begins at 314.
        t.block = text.mid(s, e + kEnd.size() - s);
        t.tail = text.mid(e + kEnd.size());
    } else if (s < 0 && e >= 16) {
        // Only the end marker: the block runs from the start of the text through that marker.
        t.block = text.left(e + kEnd.size());
        t.tail = text.mid(e + kEnd.size());
    } else if (s >= 0 && e < 0) {
        // Only the start marker: the block runs to the end.
        t.head = text.left(s);
        t.block = text.mid(s);
    } else {
        t.block = text;
    }
    return t;
}

// Cuts in two levels, the main part out of the block and the detail block out of the main part.
// Missing markers are no error: the whole text lands in mainPart and detPre, and detBlock stays
// empty. Joined in order, the pieces give the block back unchanged.
TDetTemplate CutDetBlock(const QString& block)
{
    TDetTemplate d;
    const qsizetype sm = block.indexOf(kStartDetMain);
    const qsizetype em = block.indexOf(kEndDetMain);
    if (sm >= 0 && em > sm) {
        d.preMain = block.left(sm);
        d.mainPart = block.mid(sm, em + kEndDetMain.size() - sm);
        d.postMain = block.mid(em + kEndDetMain.size());
    } else {
        d.mainPart = block;
    }
    // Searched in mainPart rather than in the block, so detail markers outside the main part have
    // no effect.
    const qsizetype sd = d.mainPart.indexOf(kStartDet);
    const qsizetype ed = d.mainPart.indexOf(kEndDet);
    if (sd >= 0 && ed > sd) {
        d.detPre = d.mainPart.left(sd);
        d.detBlock = d.mainPart.mid(sd, ed + kEndDet.size() - sd);
        d.detPost = d.mainPart.mid(ed + kEndDet.size());
    } else {
        d.detPre = d.mainPart;
    }
    return d;
}

bool IsHtmlTemplate(const QString& path)
{
    const QString ext = QFileInfo(path).suffix();
    return ext.compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0;
}

// Builds the full path for a name that may come from record data, and throws when no name remains,
// the folder does not exist or the path would leave it.
QString OutputPath(const QString& fileName)
{
    const QString name = FileNameFromData(fileName);
    if (name.isEmpty()) throw Exception(QStringLiteral("No output file name for \"%1\"").arg(fileName));
    const QString dirText = PrintContext().TempDir.isEmpty() ? AppContext().TempDir : PrintContext().TempDir;
    const QString dir = QDir(dirText).canonicalPath();
    // canonicalPath is empty for a missing folder. An empty setting needs its own test, because
    // QDir takes an empty path as the working directory.
    if (dirText.isEmpty() || dir.isEmpty()) throw Exception(QStringLiteral("Output folder not found: ") + dirText);
    const QString path = dir + QLatin1Char('/') + name;
    if (QFileInfo(path).absolutePath() != dir || !PathInsideFolder(path, dir))
        throw Exception(QStringLiteral("Output file outside the output folder: ") + fileName);
    return path;
}

// An Auftrag field in the list takes precedence over the main dataset, whose fields in turn
// exclude the list's Bezeichnung. Template "Liste.htm" with Auftrag "A 12" gives "Liste_A_12.htm".
// Other characters of the field text stay as they are, so the name needs OutputPath before it is
// used as a path.
QString ListOutputName(const QString& templatePath, TDataSet* list, TDataSet* main, bool htmlExtension)
{
    const QFileInfo fi(templatePath);
    QString name = fi.completeBaseName();
    if (list && list->FindField(QStringLiteral("Auftrag"))) {
        name += QLatin1Char('_') + list->FieldByName(QStringLiteral("Auftrag"))->AsString();
    } else if (main) {
        if (main->FindField(QStringLiteral("Bezeichnung")))
            name += QLatin1Char('_') + main->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
        if (main->FindField(QStringLiteral("Adr_ID")))
            name += QLatin1Char('_') + main->FieldByName(QStringLiteral("Adr_ID"))->DisplayText();
    } else if (list && list->FindField(QStringLiteral("Bezeichnung"))) {
        name += QLatin1Char('_') + list->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    }
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    while (name.contains(QLatin1String("__"))) name.replace(QLatin1String("__"), QLatin1String("_"));
    return name + (htmlExtension ? QStringLiteral(".htm") : QLatin1Char('.') + fi.suffix());
}

// The page and its style sheet are both on disk before anything is opened, so the viewer finds
// them complete. VorlageDir is joined to the file name directly and must end with a separator.
void WriteAndOpen(const QStringList& lines, const QString& path, bool html)
{
    TStringList list;
    for (const QString& l : lines) list.Add(l);
    SaveStringsUTF8(list, path);
    const TPrintContext& c = PrintContext();
    // Templates link "Style.css"; a copy beside the output keeps the link good.
    if (html && !c.VorlageDir.isEmpty() && UtilFileExists(c.VorlageDir + QStringLiteral("Style.css"))) {
        TStringList style;
        LoadStringsUTF8(style, c.VorlageDir + QStringLiteral("Style.css"));
        SaveStringsUTF8(style, QFileInfo(path).absolutePath() + QStringLiteral("/Style.css"));
    }
    if (html) OpenPrintedPage(path);
    else if (c.OpenOutput) c.OpenOutput(path, html);
    else ShellOpenDocument(path);
}

// An OpenOutput callback replaces the browser entirely; the warning below belongs to the browser
// start alone.
void OpenPrintedPage(const QString& path)
{
    const TPrintContext& c = PrintContext();
    if (c.OpenOutput) {
        c.OpenOutput(path, true);
        return;
    }
    // Without a browser the page would be written and nothing seen: say where it lies.
    StartBrowser(path, [path](const QString& reason) {
        const QFileInfo fi(path);
        MessageDlg(QStringLiteral("Der Browser ließ sich nicht öffnen: %1.\n\nDie Druckseite „%2“ liegt im Ordner\n%3\n\n"
                                  "Öffnen Sie sie dort mit einem Browser, um sie zu drucken.")
                       .arg(reason, fi.fileName(), QDir::toNativeSeparators(fi.absolutePath())),
                   mtWarning, mbOK);
    });
}

// Fills $LIEF?_name$ from the Lief1_ or Lief2_ fields, whichever Adr_ID equals the supplier. For
// supplier 7 with Lief2_Adr_ID 7, $LIEF?_Preis$ shows Lief2_Preis. If both match, Lief1_ wins; if
// neither does, the placeholder stays.
void ReplaceLiefPlaceholders(QString& text, TDataSet* list, qint64 supplier, bool html)
{
    if (!list || !list->FindField(QStringLiteral("Lief1_Adr_ID"))) return;
    const QString marker = QStringLiteral("$LIEF?_");
    qsizetype pos = text.indexOf(marker);
    while (pos >= 0) {
        const qsizetype end = text.indexOf(QLatin1Char('$'), pos + marker.size());
        if (end < 0) break;
        const QString name = text.mid(pos + marker.size(), end - pos - marker.size());
        // The Lief1_ field serves as the test that the name exists at all; unknown names are left
        // in the text.
        if (list->FindField(QStringLiteral("Lief1_") + name)) {
            QString which;
            if (IntField(list, QStringLiteral("Lief1_Adr_ID")) == supplier) which = QStringLiteral("Lief1_");
            else if (IntField(list, QStringLiteral("Lief2_Adr_ID")) == supplier) which = QStringLiteral("Lief2_");
            TField* f = which.isEmpty() ? nullptr : list->FindField(which + name);
            if (f) {
                QString value = f->DisplayText();
                if (html) value = value.isEmpty() ? QStringLiteral("&nbsp;") : HtmlText(value);
                text.replace(marker + name + QLatin1Char('$'), value);
            }
        }
        // Moving on by one character gets past a marker that could not be filled; searching from
        // pos again would find it forever.
        pos = text.indexOf(marker, pos + 1);
    }
}

// Addresses without a scheme pass as relative ones, and a listed scheme passes in any case.
// Everything else, such as "javascript:", is refused.
bool LinkSchemeAllowed(const QString& url)
{
    const QString scheme = QUrl(url.trimmed()).scheme().toLower();
    return scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto") || scheme == QLatin1String("tel") || scheme == QLatin1String("file");
}

// Replaces $DET.WWW$ by a link to the supplier's article page. If the dataset lacks Adr_ID or
// BestellNr, the placeholder is left alone.
void ReplaceDetWWW(QString& text, TDataSet* detail)
{
    const QString ph = QStringLiteral("$DET.WWW$");
    if (!text.contains(ph) || !detail || !detail->FindField(QStringLiteral("Adr_ID")) || !detail->FindField(QStringLiteral("BestellNr")))
        return;
    // A supplier line without an article page shows an empty cell, not the placeholder.
    const QString nr = detail->FieldByName(QStringLiteral("BestellNr"))->AsString();
    const qint64 adr = IntField(detail, QStringLiteral("Adr_ID"));
    const TPrintContext& c = PrintContext();
    QString url;
    // The number is URL encoded before it goes into the address, so its special characters cannot
    // change the address's structure. An empty number skips the lookup.
    if (!nr.isEmpty()) url = c.UrlBestnr ? c.UrlBestnr(adr, URLEncodeStr(nr)) : BuiltInUrlBestnr(adr, URLEncodeStr(nr));
    if (url.isEmpty()) {
        text.replace(ph, QStringLiteral("&nbsp;"));
        return;
    }
    const QString lower = url.toLower();
    // Without a scheme the browser would resolve the link relative to the folder of the printed
    // page.
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))) url = QStringLiteral("http://") + url;
    url.replace(QStringLiteral("Ä"), QLatin1String("Ae"));
    url.replace(QStringLiteral("Ö"), QLatin1String("Oe"));
    url.replace(QStringLiteral("Ü"), QLatin1String("Ue"));
    url.replace(QStringLiteral("ß"), QLatin1String("ss"));
    url.replace(QStringLiteral("µ"), QLatin1String("%B5"));
    const QString safe = HtmlText(url);
    text.replace(ph, QStringLiteral("<a href=\"") + safe + QStringLiteral("\">") + safe + QStringLiteral("</a>"));
}

// The prefix names both files of a single print: for qProjekt, "Projekt_1" leads to the template
// "Projekt_1.htm" and, for ID 42, to the output "Projekt_1_42.htm". An empty result makes
// PrintEinzel log an error and stop.
QString SingleRecordPrefix(const QString& name)
{
    if (name == QLatin1String("qHist") || name == QLatin1String("qHist1") || name == QLatin1String("qHist2") ||
        name == QLatin1String("qHist3"))
        return QStringLiteral("Hist_1");
    if (name == QLatin1String("qWissen")) return QStringLiteral("Wissen_1");
    if (name == QLatin1String("qBestell")) return QStringLiteral("Bestellen_1");
    if (name == QLatin1String("qProjekt")) return QStringLiteral("Projekt_1");
    if (name == QLatin1String("qPPos")) return QStringLiteral("ProjektPos_1");
    if (name == QLatin1String("qPKost") || name == QLatin1String("qPGKost")) return QStringLiteral("Kosten_1");
    if (name == QLatin1String("qDoku")) return QStringLiteral("Doku_1");
    return {};
}

// Prints the current row and returns the path written. Each failed precondition is logged and
// returns an empty string before any file is created.
QString PrintEinzel(TDataSet* ds, const QString& prefix, bool partPictures)
{
    const QString dir = PrintContext().VorlageDir;
    if (dir.isEmpty()) {
        ErrMsgLog(QStringLiteral("C: No \"[Programm] VorlageDir=\" defined (mnHPrintEinzelClick)"));
        return {};
    }
    // The leading space belongs to the name, so the messages read correctly with and without a
    // dataset.
    const QString name = ds ? QLatin1Char(' ') + ds->Name : QString();
    if (!ds || prefix.isEmpty()) {
        ErrMsgLog(QStringLiteral("C: Query not found") + name + QStringLiteral(" (mnHPrintEinzelClick)"));
        return {};
    }
    if (!ds->Active()) {
        ErrMsgLog(QStringLiteral("C: Query not active") + name + QStringLiteral(" (mnHPrintEinzelClick)"));
        return {};
    }
    if (ds->IsEmpty()) {
        ErrMsgLog(QStringLiteral("C: Query is empty") + name + QStringLiteral(" (mnHPrintEinzelClick)"));
        return {};
    }
    const QString templ = dir + prefix + QStringLiteral(".htm");
    if (!UtilFileExists(templ)) {
        ErrMsgLog(QStringLiteral("C: File not found") + name + QStringLiteral(": ") + templ + QStringLiteral(" (mnHPrintEinzelClick)"));
        return {};
    }
    TStringList lines;
    LoadStringsUTF8(lines, templ);
    QString text = lines.Text();
    // Times come first, so $DATE$ is today's date even if the record has a field called Date.
    ReplaceTimePlaceholders(text);
    ReplaceFieldPlaceholders(text, ds, TPlaceholderKind::Record, true);
    // Pictures go in last because they are finished markup that must not be escaped, and so that
    // the field search need not scan their long base64 text. The test saves the photo queries for
    // templates without $IMAGE$.
    if (text.contains(QLatin1String("$IMAGE$"))) text.replace(QLatin1String("$IMAGE$"), RecordImagesHTML(ds, partPictures));
    const QString path = OutputPath(prefix + QLatin1Char('_') + ds->FieldByName(QStringLiteral("ID"))->AsString() + QStringLiteral(".htm"));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    WriteAndOpen({text}, path, true);
    return path;
}

// Only orders (qBestell) print the part pictures too. A null dataset is passed on, because
// PrintEinzel reports it.
void mnHPrintEinzelClick(TDataSet* dataset)
{
    TRACE(QStringLiteral("mnHPrintEinzelClick"));
    PrintEinzel(dataset, dataset ? SingleRecordPrefix(dataset->Name) : QString(), dataset && dataset->Name == QLatin1String("qBestell"));
}
