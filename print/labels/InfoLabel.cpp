/*
 * Builds the content of an info label from a template text and the current row of a dataset, then
 * hands it to the printing code. InfoTemplateOf picks the template, and FillInfoLabel replaces its
 * $...$ placeholders in a fixed order, with the fields of the row and of linked rows last. What
 * remains is cut into lines with formats and pictures. The order matters: field values arrive too
 * late to be read as dates or escapes, and markers for later steps stay in the text until then.
 */
#include "print/labels/InfoLabel.h"
#include "db/ProjectDemand.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "db/uDatenbank.h"
#include "platform/db/Field.h"
#include "print/labels/LabelPrinter.h"
#include "print/labels/LabelSheet.h"

#include <QRegularExpression>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

bool HasField(TDataSet* ds, const QString& name) { return ds && ds->FindField(name); }

QString Text(TDataSet* ds, const QString& name)
{
    TField* f = ds ? ds->FindField(name) : nullptr;
    return f ? f->AsString() : QString();
}

bool InfoAllDigits(const QString& s)
{
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

bool IsBlankOrControl(QChar c) { return c <= QLatin1Char(' '); }

QString TrimControls(const QString& s)
{
    int a = 0, b = int(s.size());
    while (a < b && IsBlankOrControl(s[a])) ++a;
    while (b > a && IsBlankOrControl(s[b - 1])) --b;
    return s.mid(a, b - a);
}

// Link fields that name another table than their prefix.
QString LinkTable(const QString& linkField, const QString& fallback)
{
    const QString l = linkField.toLower();
    if (l == QLatin1String("lief1_adr_id") || l == QLatin1String("lief2_adr_id") || l == QLatin1String("adrk_id"))
        return QStringLiteral("adr");
    if (l == QLatin1String("lief1_bauteiladr_id") || l == QLatin1String("lief2_bauteiladr_id"))
        return QStringLiteral("bauteiladr");
    return fallback;
}

// Guards the names that TLinkLookup puts into its SQL as text, because a table name cannot be a
// query parameter.
bool IsTable(const QString& name)
{
    for (int i = 0; i < DBTableList.Count(); ++i)
        if (DBTableList.Strings(i).compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Splits at dots and spaces outside double quotes and drops the quotes, so TECDATA."Max. Voltage"
// gives TECDATA and Max. Voltage. Two separators in a row give an empty part.
QStringList SplitName(const QString& name)
{
    QStringList parts;
    QString cur;
    bool quote = false;
    for (QChar c : name) {
        if (c == QLatin1Char('"')) {
            quote = !quote;
            continue;
        }
        if (!quote && (c == QLatin1Char('.') || c == QLatin1Char(' '))) {
            parts << cur;
            cur.clear();
        } else
            cur += c;
    }
    parts << cur;
    return parts;
}

QString JsonText(const nlohmann::ordered_json& v)
{
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// With a key, gives the value of the first entry whose name matches in any case; without one,
// gives all entries as key:value lines in their stored order, which ordered_json keeps. Text that
// is blank, broken or no JSON object gives an empty value.
QString TecDataValue(TField* f, const QString& key, bool withKey)
{
    const QByteArray raw = f->AsString().toUtf8();
    if (raw.trimmed().isEmpty()) return {};
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(raw.constData(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return {};
    if (withKey) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (QString::fromStdString(it.key()).compare(key, Qt::CaseInsensitive) == 0) return JsonText(it.value());
        return {};
    }
    QStringList lines;
    for (auto it = j.begin(); it != j.end(); ++it) lines << QString::fromStdString(it.key()) + QLatin1Char(':') + JsonText(it.value());
    return lines.join(QStringLiteral("\r\n"));
}

// The fields of linked rows; the queries live for one scan.
class TLinkLookup {
public:
    explicit TLinkLookup(TZConnection* db) : db_(db) {}
    // The returned field belongs to its query, so the query is kept in queries_ to outlast this
    // call. The pointer can be non-null although no row matched; rowFound_ tells, and has to be
    // read before the next call overwrites it. The table name must have passed IsTable.
    TField* Row(const QString& table, qint64 id, const QString& field)
    {
        auto q = CreateROQuery(db_);
        q->SQL.SetText(QStringLiteral("SELECT * FROM %1 WHERE ID= :ID").arg(table.toLower()));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        TField* f = q->FindField(field);
        rowFound_ = !q->IsEmpty();
        queries_.push_back(std::move(q));
        return f;
    }
    bool rowFound_ = false;

private:
    TZConnection* db_;
    std::vector<std::unique_ptr<TZReadOnlyQuery>> queries_;
};

// Replaces $NAME$ placeholders from left to right. A name is tried as a field of the dataset, then
// as TECDATA.key, then as a link such as KISTE.BEZEICHNUNG, which follows the row's KISTE_ID.
// Names that resolve to nothing stay in the text, which is how $LOGO:...$ and the $~ formats reach
// the later steps of FillInfoLabel.
QString ScanFields(QString text, TDataSet* ds, TZConnection* db)
{
    TLinkLookup links(db);
    int p = int(text.indexOf(QLatin1Char('$')));
    while (p >= 0) {
        const int q = int(text.indexOf(QLatin1Char('$'), p + 1));
        const QString name = q > p ? text.mid(p + 1, q - p - 1) : QString();
        if (name.isEmpty()) {
            // A doubled $$ shrinks to one literal $ and the search goes on behind it; a last $
            // without a partner is removed and ends the scan.
            text.remove(p, 1);
            if (q < 0) break;
            p = int(text.indexOf(QLatin1Char('$'), q));
            continue;
        }
        // Names with lower-case letters or blank edges are taken for ordinary text and skipped
        // together with both $ signs. TECDATA names are exempt from the capitals rule, so their
        // keys can be in mixed case.
        if (IsBlankOrControl(name.front()) || IsBlankOrControl(name.back()) ||
            (name != name.toUpper() && !name.contains(QLatin1String("TECDATA.")))) {
            p = int(text.indexOf(QLatin1Char('$'), q + 1));
            continue;
        }
        TField* fld = ds->FindField(name);
        QString key;
        bool withKey = false;
        if (!fld) {
            const QStringList parts = SplitName(name);
            if (parts.size() >= 2) {
                if (parts[0] == QLatin1String("TECDATA")) {
                    fld = ds->FindField(QStringLiteral("TecData"));
                    key = parts[1];
                    withKey = true;
                } else if (TField* link = ds->FindField(parts[0] + QStringLiteral("_ID"))) {
                    const QString table = LinkTable(link->FieldName(), parts[0]);
                    if (IsTable(table)) {
                        fld = links.Row(table, link->IsNull() ? 0 : link->AsLargeInt(), parts[1]);
                        const bool found = links.rowFound_;
                        if (fld && found && table.compare(QLatin1String("bauteil"), Qt::CaseInsensitive) == 0 &&
                            parts[1].compare(QLatin1String("tree_typ_id"), Qt::CaseInsensitive) == 0 &&
                            LabelContext().TypPathText) {
                            // The part type as its path, as the part list shows it.
                            const QString path = LabelContext().TypPathText(fld->AsLargeInt());
                            text.replace(p, name.size() + 2, path);
                            p = int(text.indexOf(QLatin1Char('$'), p + path.size()));
                            continue;
                        }
                        // A third part goes one link further: in
                        // BAUTEILVARIANTE.GEHAUSE_ID.BEZEICHNUNG the _ID at position 7 gives the
                        // table GEHAUSE, whose row is read by the ID just found. An ID that is
                        // empty, zero or without a row leaves the placeholder standing.
                        if (parts.size() >= 3 && fld && found) {
                            if (fld->FieldName().compare(QLatin1String("TecData"), Qt::CaseInsensitive) == 0) {
                                key = parts[2];
                                withKey = true;
                            } else if (parts[1].indexOf(QLatin1String("_ID"), 0, Qt::CaseInsensitive) >= 2) {
                                const int at = int(parts[1].indexOf(QLatin1String("_ID"), 0, Qt::CaseInsensitive));
                                const QString t2 = LinkTable(parts[1], parts[1].left(at));
                                if (IsTable(t2)) {
                                    bool ok = false;
                                    const qint64 id = fld->AsString().toLongLong(&ok);
                                    fld = nullptr;
                                    if (ok && id > 0) {
                                        fld = links.Row(t2, id, parts[2]);
                                        if (!links.rowFound_) fld = nullptr;
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        // $FOTO_ID$ has to survive this scan even when the field exists, because the picture step
        // looks for it.
        if (!fld || fld->FieldName().compare(QLatin1String("Foto_ID"), Qt::CaseInsensitive) == 0) {
            p = int(text.indexOf(QLatin1Char('$'), q + 1));
            continue;
        }
        QString value;
        if (fld->FieldName().compare(QLatin1String("TecData"), Qt::CaseInsensitive) == 0)
            value = TecDataValue(fld, key, withKey);
        else {
            value = fld->DisplayText();
            const QString u = value.toUpper();
            if (u == QLatin1String("(MEMO)") || u == QLatin1String("(BLOB)")) value = fld->AsString();
        }
        text.replace(p, name.size() + 2, value);
        // Going on behind the inserted value keeps a $ in the data from being read as a
        // placeholder by this scan.
        p = int(text.indexOf(QLatin1Char('$'), p + value.size()));
    }
    return text;
}

void OwnLine(QString& text, const QString& token)
{
    text.replace(token, QStringLiteral("\n") + token + QStringLiteral("\n"));
}

// Also trims the lines it keeps. It runs backwards so that a removal does not shift the lines
// still to be visited.
void RemoveEmptyLines(QList<TInfoLine>& lines)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        lines[i].text = TrimControls(lines[i].text);
        if (lines[i].text.isEmpty()) lines.removeAt(i);
    }
}

// Reads formats such as ~B12: B goes to position 5 of style and the digits become size 12. Digits
// are collected until another character ends them, so the ~ that FillInfoLabel leaves before each
// format keeps ~12~14 from reading as 1214; the later size wins. A size of 0 and letters not in
// the list are ignored.
void ParseFormat(const QString& formats, TInfoLine& line)
{
    int size = 0;
    static const QString letters = QStringLiteral("LCRUIBS");
    for (QChar c : formats.toUpper()) {
        if (c.isDigit() && c.unicode() <= '9') {
            size = size * 10 + c.digitValue();
            continue;
        }
        if (size > 0) line.size = size;
        size = 0;
        const int at = int(letters.indexOf(c));
        if (at >= 0) line.style[at] = c;
    }
    if (size > 0) line.size = size;
}

}  // namespace

// Gives the caller an open query, empty when the variant does not exist. The bauteilkiste rows are
// joined and summed, while orders are summed in a subquery: if they were joined as well, an order
// of 10 would count as 20 for a variant with two such rows. Without bauteilkiste rows the sum is
// null, not 0.
std::unique_ptr<TZReadOnlyQuery> OpenInfoVariantQuery(TZConnection* db, qint64 variantId, const QString& vinfo2)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral(
        "SELECT d.Bezeichnung AS BBezeichnung, b.*, SUM(l.Menge) AS Menge, SUM(l.MengeMin) AS MengeMin,\n"
        "c.Bezeichnung AS Gehause, c.Gewicht AS GehGewicht, c.SMD AS GehSMD, v.Bezeichnung AS Verwandt,\n"
        "a.Bezeichnung AS Adr,\n"
        "%1 AS ProjSum,\n"
        "(SELECT SUM(BE.Menge) AS BestellSum FROM bestellen BE\n"
        " WHERE BE.BauteilVariante_ID = b.ID AND ((BE.Status IN (0, 1, 5, 2)) OR BE.Status IS NULL) AND (BE.Archiv=0 OR BE.Archiv IS NULL)\n"
        ") AS BestellSum, t.VInfo\n"
        "FROM bauteilvariante b\n"
        "LEFT JOIN gehause c ON (c.ID = b.Gehause_ID)\n"
        "LEFT JOIN bauteilkiste l ON (l.BauteilVariante_ID = b.ID)\n"
        "LEFT JOIN bauteilverwandt v ON (v.ID = b.BauteilVerwandt_ID)\n"
        "LEFT JOIN adr a ON (a.ID = b.Adr_ID)\n"
        "LEFT JOIN bauteil d ON (d.ID = b.Bauteil_ID)\n"
        "LEFT JOIN tree_typ t ON (t.ID = d.Tree_Typ_ID)\n"
        "WHERE b.ID = :BVID\n"
        // d.ID too: PostgreSQL wants every column of the joined part grouped
        "GROUP BY b.ID, c.ID, v.ID, a.Bezeichnung, t.VInfo, d.ID")
                       .arg(OpenProjectDemandSql(QStringLiteral("b.ID"))));
    q->ParamByName(QStringLiteral("BVID"))->SetValue(variantId);
    // The default template is no column: an untyped parameter in the select list is refused by PostgreSQL.
    q->AddCalculatedField(QStringLiteral("VInfo2"), TFieldType::ftString, 4000);
    // The handler holds its own copy of vinfo2, because it is still needed after this function has
    // returned.
    q->OnCalcFields = [vinfo2](TDataSet* d) { d->FieldByName(QStringLiteral("VInfo2"))->SetValue(vinfo2); };
    q->Open();
    return q;
}

// Works through runs of the same letter in either case. An m means minutes once an h has come
// before, and the month again after a d, m or y: in dd.mm hh:mm the second mm is the minutes,
// since the colon leaves afterHour set. Two letters pad with a zero, three or more y give the full
// year, and other characters are copied.
QString FormatInfoDate(const QString& f, const QDateTime& t)
{
    QString out;
    bool afterHour = false;
    for (int i = 0; i < f.size();) {
        const QChar c = f[i].toLower();
        int run = 1;
        while (i + run < f.size() && f[i + run].toLower() == c) ++run;
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        if (c == QLatin1Char('d')) {
            out += run >= 2 ? two(t.date().day()) : QString::number(t.date().day());
            afterHour = false;
        } else if (c == QLatin1Char('m')) {
            const int v = afterHour ? t.time().minute() : t.date().month();
            out += run >= 2 ? two(v) : QString::number(v);
            afterHour = false;
        } else if (c == QLatin1Char('y')) {
            out += run >= 3 ? QString::number(t.date().year()) : two(t.date().year() % 100);
            afterHour = false;
        } else if (c == QLatin1Char('h')) {
            out += run >= 2 ? two(t.time().hour()) : QString::number(t.time().hour());
            afterHour = true;
        } else if (c == QLatin1Char('n')) {
            out += run >= 2 ? two(t.time().minute()) : QString::number(t.time().minute());
        } else if (c == QLatin1Char('s')) {
            out += run >= 2 ? two(t.time().second()) : QString::number(t.time().second());
        } else {
            out += f.mid(i, run);
        }
        i += run;
    }
    return out;
}

// Takes the first text that is not empty: the Info field, the VInfo of the row, then a default
// chosen by the dataset's name. For qTyp, VInfo stands in when there is no Info field, and
// typParts, if set, supplies the row. The result can be empty; FillInfoLabel then still tries
// VInfo2.
QString InfoTemplateOf(const TInfoLabelSource& src)
{
    TDataSet* ds = src.dataset;
    if (!ds) return {};
    TField* tf = ds->FindField(QStringLiteral("Info"));
    if (!tf && ds->Name == QLatin1String("qTyp")) tf = ds->FindField(QStringLiteral("VInfo"));
    if (!tf) return {};
    QString text = tf->AsString();
    TDataSet* row = ds->Name == QLatin1String("qTyp") && src.typParts ? src.typParts : ds;
    if (text.isEmpty() && HasField(row, QStringLiteral("VInfo"))) text = Text(row, QStringLiteral("VInfo"));
    if (text.isEmpty()) {
        const QString n = ds->Name;
        const TAppContext& app = AppContext();
        if (n == QLatin1String("qBVari"))
            text = src.typVInfo.trimmed().isEmpty() ? app.ParBauteilVarianteInfo : src.typVInfo.trimmed();
        else if (n == QLatin1String("qBKiste") || n == QLatin1String("qLagerBestell") || n == QLatin1String("qLagerPPos") ||
                 n == QLatin1String("qLagerPGPos") || n == QLatin1String("qLagerBVar") || n == QLatin1String("qLagerKKiste"))
            text = app.ParBauteilKisteInfo;
        else if (n == QLatin1String("qPEinzel"))
            text = app.ParEinzelInfo;
    }
    return text;
}

// Resets label and fills it from the current row. False means that there is no dataset, no
// template field or nothing to print.
bool FillInfoLabel(const TInfoLabelSource& src, TInfoLabel& label, TZConnection* db)
{
    label = TInfoLabel();
    TDataSet* ds0 = src.dataset;
    if (!ds0) return false;
    if (!ds0->FindField(QStringLiteral("Info")) &&
        !(ds0->Name == QLatin1String("qTyp") && ds0->FindField(QStringLiteral("VInfo"))))
        return false;
    // A row in edit is posted first so that the label is built from its saved values; a call can
    // therefore store the user's pending changes.
    if (ds0->IsEditing()) ds0->Post();
    QString text = InfoTemplateOf(src);
    TDataSet* ds = ds0->Name == QLatin1String("qTyp") && src.typParts ? src.typParts : ds0;
    const QDateTime now = src.now.isValid() ? src.now : QDateTime::currentDateTime();

    // 3. record ID
    if (text.contains(QLatin1String("$ID$")) && HasField(ds, QStringLiteral("ID")))
        text.replace(QLatin1String("$ID$"), QString::number(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt()));
    if (text.isEmpty() && HasField(ds, QStringLiteral("VInfo2"))) text = Text(ds, QStringLiteral("VInfo2"));

    // 4. dates; a placeholder that names a field of the record stays for the field scan
    for (int from = 0;;) {
        // For the format dd.mm the placeholder reads $Ddd.mm$. $DATUM$ is left alone when the
        // record has a field DATUM, $Da$ gives the date code and $D$ vanishes. The search goes on
        // behind the handled part, so an inserted value is not scanned again.
        const int d = int(text.indexOf(QLatin1String("$D"), from));
        if (d < 0) break;
        const int e = int(text.indexOf(QLatin1Char('$'), d + 2));
        if (e < 0) break;
        const QString format = text.mid(d + 2, e - d - 2);
        if (ds->FindField(QStringLiteral("D") + format)) {
            from = e + 1;
            continue;
        }
        QString value;
        if (format.trimmed().isEmpty()) value.clear();
        else if (format.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0) value = DateCode(now.date());
        else value = FormatInfoDate(format, now);
        text.replace(d, e - d + 1, value);
        from = d + int(value.size());
    }
    text.replace(QLatin1String("$A$"), DateCode(now.date()));

    // 5. barcode
    if (text.contains(QLatin1String("$B$"))) {
        int step = 1;
        {
            auto q = CreateROQuery(db);
            q->SQL.SetText(QStringLiteral("SELECT ValInt FROM param WHERE ParNr = 10"));
            q->Open();
            if (!q->IsEmpty() && !q->Fields(0)->IsNull()) step = qBound(0, int(q->Fields(0)->AsInteger()), 4);
        }
        const QString code = Text(ds, QStringLiteral("Barcode"));
        bool have = !code.isEmpty();
        int kind = 0;
        if (have && HasField(ds, QStringLiteral("Kiste_ID")) && !ds->FieldByName(QStringLiteral("Kiste_ID"))->IsNull()) {
            auto q = CreateROQuery(db);
            q->SQL.SetText(QStringLiteral("SELECT ID, ParEtikett FROM kiste WHERE ID= :ID"));
            q->ParamByName(QStringLiteral("ID"))->SetValue(ds->FieldByName(QStringLiteral("Kiste_ID"))->AsLargeInt());
            q->Open();
            const QString par = q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("ParEtikett"))->AsString();
            QStringList items;
            if (!par.isEmpty() && SplitLabelSettings(par, items)) {
                bool ok = false;
                const int format = items.value(0).toInt(&ok);
                // The values used here start after three items for format 0 and after one
                // otherwise. Format 0 needs 8 items and reads kind from items[5] and step from
                // items[7]; another format needs 6 and reads items[3] and items[5]. With fewer
                // items kind stays 0, the automatic choice, and step keeps its default.
                const int after = (ok && format == 0) ? 3 : 1;
                if (items.size() - after >= 5) {
                    kind = qBound(0, items[after + 2].toInt(), 5);
                    step = qBound(0, items[after + 4].toInt(), 3);
                }
            }
        }
        // A preset kind other than 2 needs a code of digits only; otherwise the label gets no
        // barcode rather than one of another type.
        if (have && kind > 0 && kind != 2 && !InfoAllDigits(code)) have = false;
        if (have && kind == 0) {
            // EAN-13 only for a number that is one; other numbers keep every digit.
            kind = IsEan13Number(code) ? 3 : (code.size() == 12 || code.size() == 13) ? 2 : 1;
            // Examples: 12345 becomes kind 1, 123456789012 kind 3, 1234567890120 with its wrong
            // check digit kind 2, and A-100 kind 2 through this line.
            if (!InfoAllDigits(code)) kind = 2;
        }
        if (have) {
            TAsBarcode& bc = label.barcode;
            bc.ShowText = bcoNone;
            bc.Checksum = true;
            bc.CheckSumMethod = csmModulo10;
            switch (kind) {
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
            default: have = false; break;
            }
            if (have) {
                ChooseLabelBarcodeType(bc, code);
                bc.Text = code;
                label.hasBarcode = true;
                label.barWidthStep = step;
            }
        }
        // When there is a barcode, $B$ stays in the text to mark the line where it belongs.
        if (!label.hasBarcode) text.remove(QLatin1String("$B$"));
    }

    // 6. 2D code
    TDataSet* given = src.datasetGiven ? ds0 : nullptr;
    if (text.contains(QLatin1String("$B2D$"))) {
        label.code2D = GenerateBarcode2DString(db, false, given, src.page);
        text.remove(QLatin1String("$B2D$"));
    }
    // Both placeholders fill the same code2D, so this one wins when a template holds both. They
    // are removed because the 2D code is kept apart from the text lines.
    if (text.contains(QLatin1String("$B2D+$"))) {
        label.code2D = GenerateBarcode2DString(db, true, given, src.page);
        text.remove(QLatin1String("$B2D+$"));
    }

    // 7. escapes
    text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    // Escapes are resolved before the field scan so that a field value such as C:\new keeps its
    // backslash and does not break the line.
    text.replace(QLatin1String("\\r"), QLatin1String("\r\n"));
    text.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    text.replace(QChar(0x00B6), QLatin1String("\r\n"));

    // 8. fields
    text = ScanFields(text, ds, db);

    // 9. own lines
    if (label.hasBarcode) OwnLine(text, QStringLiteral("$B$"));
    // $FOTO_ID:12$ gets no line of its own here, so it counts as a picture only where it already
    // fills its line.
    OwnLine(text, QStringLiteral("$FOTO_ID$"));
    {
        static const QRegularExpression logo(QStringLiteral("\\$LOGO:[^$]*\\$"));
        QStringList found;
        for (auto it = logo.globalMatch(text); it.hasNext();) found << it.next().captured();
        found.removeDuplicates();
        for (const QString& l : found) OwnLine(text, l);
    }

    // 10. lines and formats
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QList<TInfoLine> lines;
    QStringList formats;
    for (QString line : text.split(QLatin1Char('\n'))) {
        QString fmt;
        for (;;) {
            // Gathers the formats of the line and takes them out of its text: $~B12$Name leaves
            // Name and the format ~B12.
            const int a = int(line.indexOf(QLatin1String("$~")));
            if (a < 0) break;
            const int b = int(line.indexOf(QLatin1Char('$'), a + 2));
            if (b < 0) {
                // An open format takes the rest of its line.
                fmt += line.mid(a + 1);
                line.truncate(a);
                break;
            }
            fmt += line.mid(a + 1, b - a - 1);
            line.remove(a, b - a + 1);
        }
        TInfoLine l;
        l.text = line;
        ParseFormat(fmt, l);
        lines << l;
    }
    RemoveEmptyLines(lines);

    // 11. pictures
    for (TInfoLine& l : lines) {
        qint64 id = -1;
        if (l.text == QLatin1String("$FOTO_ID$")) {
            if (!HasField(ds, QStringLiteral("Foto_ID"))) continue;
            id = ds->FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt();
        } else if (l.text.startsWith(QLatin1String("$FOTO_ID:")) && l.text.endsWith(QLatin1Char('$')) && l.text.size() > 9) {
            // The number lies between the 9 characters of the prefix and the closing $:
            // $FOTO_ID:12$ has 12 characters, so mid(9, 2) gives 12. The text then becomes the
            // common marker for pictures.
            id = l.text.mid(9, l.text.size() - 10).toLongLong();
            l.text = QStringLiteral("$FOTO_ID$");
        } else if (l.text.startsWith(QLatin1String("$LOGO:")) && l.text.endsWith(QLatin1Char('$')) && l.text.size() > 6) {
            id = l.text.mid(6, l.text.size() - 7).toLongLong();
            l.text = QStringLiteral("$FOTO_ID$");
        } else
            continue;
        // Catches a null field as well as a number that cannot be read. The cleared line is
        // dropped by the second RemoveEmptyLines.
        if (id <= 0) {
            l.text.clear();
            continue;
        }
        auto q = CreateROQuery(db);
        q->SQL.SetText(QStringLiteral("SELECT * FROM foto WHERE ID= :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        QImage img;
        if (!q->IsEmpty()) img = QImage::fromData(q->FieldByName(QStringLiteral("Bild"))->AsBytes());
        if (img.isNull()) {
            l.text.clear();
            continue;
        }
        label.pictures << img.convertToFormat(QImage::Format_RGB32);
        // Counted from 1, as the size is taken after the append: the first picture gets 1.
        l.picture = int(label.pictures.size());
    }
    RemoveEmptyLines(lines);
    label.lines = lines;
    return !label.Empty();
}

// True says that the label was handed to PrintInfoLabel, not that printing succeeded; without
// content nothing is sent.
bool spInfoEtikett(const TInfoLabelSource& source)
{
    TRACE(QStringLiteral("spInfoEtikett"));
    TInfoLabel label;
    if (!FillInfoLabel(source, label, nullptr)) return false;
    PrintInfoLabel(label);
    return true;
}
