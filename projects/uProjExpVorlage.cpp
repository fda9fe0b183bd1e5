/*
 * Exports the positions of a project or device as text files laid out by an INI template.
 * RunExportVorlage queries the rows, reads the column sections, and has ColumnText turn each cell
 * into text and ExportCsvText quote it; the lines go into a full, a top and a bottom list.
 * WriteExportFile then resolves the target, encodes the text and saves each list whose key the
 * template holds. The checks on columns and rotation come before the first file, so an error there
 * leaves no file behind. The remaining functions list templates and encodings and do the placement
 * arithmetic.
 */
#include "projects/uProjExpVorlage.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "platform/core/IniFile.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"
#include "print/templates/PrintTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <cerrno>
#include <cmath>
#include <iconv.h>
#include <nlohmann/json.hpp>

namespace {

constexpr TColor kErrColor = 0xC0C0FF;

void LogErr(const QString& text) { ErrMsgLog(text, 0, kErrColor); }
void LogInfo(const QString& text) { ErrMsgLog(text, 0, 0); }

bool IsFloatField(const TField* f)
{
    return f->DataType() == TFieldType::ftFloat || f->DataType() == TFieldType::ftCurrency || f->DataType() == TFieldType::ftBCD;
}

// Both sides of "old|new"; double quotes group a part.
QStringList SplitBar(const QString& value)
{
    // "a|b"|c gives a|b and c; a doubled quote inside quotes stands for one quote. The last part
    // is added even when empty, so old| yields two parts and means deletion of old.
    QStringList parts;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < value.size() && value[i + 1] == QLatin1Char('"')) {
                cur += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char('|') && !quoted) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts << cur;
    return parts;
}

QString GeneralFloat(double v)
{
    // Group separators are off because the caller later swaps only the decimal mark; 12345.5 would
    // otherwise carry a second kind of mark.
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'g', 15);
}

// Names for iconv where they differ from the template's.
QByteArray IconvName(const QString& encoding)
{
    const QString e = encoding.toUpper();
    if (e == QLatin1String("ANSI")) return "CP1252";
    if (e == QLatin1String("MACINTOSH")) return "MACINTOSH";
    return e.toLatin1();
}

bool Iconv(const QByteArray& utf8, const QByteArray& to, QByteArray& out)
{
    iconv_t cd = iconv_open((to + "//TRANSLIT").constData(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    QByteArray in = utf8;
    char* ip = in.data();
    size_t il = size_t(in.size());
    QByteArray buf(4096, '\0');
    while (il > 0) {
        char* op = buf.data();
        size_t ol = size_t(buf.size());
        const size_t r = iconv(cd, &ip, &il, &op, &ol);
        // Taken over before the error test, because iconv can stop in the middle of the input and
        // the bytes converted so far are already consumed.
        out.append(buf.constData(), buf.size() - int(ol));
        if (r == size_t(-1)) {
            // A full buffer is no error: the pointers have advanced, and the next turn goes on
            // with an empty buffer.
            if (errno == E2BIG) continue;
            // A character the target cannot hold becomes "?".
            out.append('?');
            // The lead byte tells the length of the UTF-8 sequence, so a three-byte character such
            // as the euro sign (E2 82 AC) is passed as a whole and not byte by byte.
            int skip = 1;
            const unsigned char c = static_cast<unsigned char>(*ip);
            if (c >= 0xF0) skip = 4;
            else if (c >= 0xE0) skip = 3;
            else if (c >= 0xC0) skip = 2;
            skip = int(qMin<size_t>(size_t(skip), il));
            ip += skip;
            il -= size_t(skip);
        }
    }
    iconv_close(cd);
    return true;
}

// One SpalteN section. An empty feld makes it a constant column with wert as its text; key names a
// member inside a JSON field. hasIfNull keeps an empty IfNULL entry apart from a missing one.
// field belongs to the query and must not be used after it is gone.
struct TExpColumn {
    QString section, feld, key, wert;
    bool hasIfNull = false;
    QString ifNull;
    QStringList replacements;
    TField* field = nullptr;
};

// Compares whole segments, so a/../b is caught while a..b passes. Only / separates here, which is
// why the caller converts backslashes first.
bool SegmentIsDots(const QString& path)
{
    for (const QString& s : path.split(QLatin1Char('/')))
        if (s == QLatin1String("..")) return true;
    return false;
}

}  // namespace

QStringList ExportTemplateNames(const QString& vorlageDir)
{
    QStringList names;
    if (vorlageDir.isEmpty()) return names;
    const QDir dir(vorlageDir);
    for (const QString& file : dir.entryList({QStringLiteral("ProjektExp_*.ini")}, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        const QString base = QFileInfo(file).completeBaseName();
        // Cut at the first underscore and at the last dot: ProjektExp_Top_v1.2.ini gives Top_v1.2.
        const QString name = base.mid(base.indexOf(QLatin1Char('_')) + 1);
        if (!name.isEmpty()) names << name;
    }
    return names;
}

bool ParseExportRotation(const QString& text, int& value)
{
    QString s = text;
    // CCW has to go first, since it contains CW and would otherwise be read as clockwise. 90CW
    // becomes -90, 90CCW stays 90.
    const int ccw = s.indexOf(QLatin1String("CCW"), 0, Qt::CaseInsensitive);
    if (ccw >= 0) s.remove(ccw, 3);
    const int cw = s.indexOf(QLatin1String("CW"), 0, Qt::CaseInsensitive);
    if (cw >= 0) s.remove(cw, 2);
    bool ok = false;
    int r = s.trimmed().toInt(&ok);
    if (!ok) r = 0;
    if (cw >= 0) r = -r;
    // Set before the test so that the caller can name the refused angle in its message.
    value = r;
    if (r % 90 != 0) return false;
    // The remainder keeps its sign: 450 gives 90 and -450 gives -90, so TransformPlacement has to
    // know both signs.
    value = r % 360;
    return true;
}

TPlacement TransformPlacement(double X, double Y, double A, int R, bool flip, bool flipBottom)
{
    // A mirrored board is mirrored first and then rotated; the rotation works
    // on the mirrored X in both coordinates, or the mirror would be lost.
    const bool m = flip || flipBottom;
    // Only X changes sign. For X=10, Y=5 and R=90 the result is (-5, 10), mirrored (-5, -10).
    const double x = m ? -X : X;
    TPlacement p;
    switch (R) {
    case 90: case -270: p.x = -Y; p.y = x; break;
    case 180: case -180: p.x = -x; p.y = -Y; break;
    case 270: case -90: p.x = Y; p.y = -x; break;
    default: p.x = x; p.y = Y; break;
    }
    // flipBottom takes precedence over flip. With A=30 and R=0 it gives -210, brought to 150 by
    // the loops below, while flip alone gives 210.
    double a = flipBottom ? -A - 180 : flip ? A + 180 : A;
    a += R;
    while (a < 0) a += 360;
    while (a >= 360) a -= 360;
    p.r = a;
    if (p.x == 0) p.x = 0;  // no "-0"
    if (p.y == 0) p.y = 0;
    return p;
}

QStringList ExportEncodingNames()
{
    QStringList n{QStringLiteral("UTF-8"), QStringLiteral("UTF-8BOM"), QStringLiteral("Ansi")};
    for (int i = 1250; i <= 1258; ++i) n << QStringLiteral("cp%1").arg(i);
    for (const char* c : {"cp437", "cp850", "cp852", "cp865", "cp866", "cp874", "cp932", "cp936", "cp949", "cp950"})
        n << QLatin1String(c);
    for (int i : {1, 2, 3, 4, 5, 7, 9, 10, 13, 14, 15, 16}) n << QStringLiteral("ISO-8859-%1").arg(i);
    n << QStringLiteral("KOI8-R") << QStringLiteral("KOI8-U") << QStringLiteral("KOI8-RU") << QStringLiteral("Macintosh")
      << QStringLiteral("UCS-2LE") << QStringLiteral("UCS-2BE");
    return n;
}

bool EncodeExportText(const QString& text, const QString& encodingIn, QByteArray& bytes)
{
    QString e = encodingIn.trimmed();
    if (e.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0) e = QStringLiteral("UTF-8");
    if (e.isEmpty() || e.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) {
        bytes = text.toUtf8();
        return true;
    }
    bool known = false;
    // Only listed names get as far as iconv, compared whole and without regard to case. On either
    // refusal below, bytes stays as the caller passed it.
    for (const QString& n : ExportEncodingNames())
        if (n.compare(e, Qt::CaseInsensitive) == 0) known = true;
    if (!known) return false;
    if (e.compare(QLatin1String("UTF-8BOM"), Qt::CaseInsensitive) == 0) {
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        return true;
    }
    QString t = text;
    // Under Ansi the micro sign is written as a plain u, so 10µF comes out as 10uF; cp1252 uses
    // the same code page but skips this replacement.
    if (e.compare(QLatin1String("Ansi"), Qt::CaseInsensitive) == 0) t.replace(QChar(0x00B5), QLatin1Char('u'));
    QByteArray converted;
    if (!Iconv(t.toUtf8(), IconvName(e), converted)) return false;
    // The mark is added after conversion, FF FE for little endian and FE FF for big endian, so
    // readers can tell the byte order.
    if (e.compare(QLatin1String("UCS-2LE"), Qt::CaseInsensitive) == 0) bytes = QByteArray("\xFF\xFE") + converted;
    else if (e.compare(QLatin1String("UCS-2BE"), Qt::CaseInsensitive) == 0) bytes = QByteArray("\xFE\xFF") + converted;
    else bytes = converted;
    return true;
}

QString ExportCsvText(const QString& text, QChar sep)
{
    // With ; as separator, a;b becomes "a;b" and 5" becomes "5"""; text with neither character
    // stays bare.
    if (!text.contains(sep) && !text.contains(QLatin1Char('"'))) return text;
    QString q = text;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Turns a template entry into a full path below exportDir, or returns empty text with the cause in
// reason, which may be null. It first refuses forms that point elsewhere, then splits off folder
// and extension, fills in what is missing and checks the finished path once more.
QString ExportTargetPath(const QString& valueIn, const QString& key, const QString& projectName, const QString& exportDir,
                         const QString& extension, QString* reason)
{
    QString v = valueIn.trimmed();
    // Must precede the tests, or ..\x would go unnoticed where the backslash is an ordinary
    // character.
    v.replace(QLatin1Char('\\'), QLatin1Char('/'));
    auto refuse = [&](const QString& why) {
        if (reason) *reason = why;
        return QString();
    };
    // A template names a place inside the export folder, nothing else.
    if (QDir::isAbsolutePath(v) || v.startsWith(QLatin1Char('~')) || v.contains(QLatin1Char('$')) ||
        v.contains(QLatin1Char('%')) || SegmentIsDots(v))
        return refuse(QStringLiteral("outside the export folder"));
    const int slash = v.lastIndexOf(QLatin1Char('/'));
    const QString dirPart = slash >= 0 ? v.left(slash + 1) : QString();
    QString name = v.mid(slash + 1);
    QString ext;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot followed by more text is a bare extension: .txt leaves the name empty for the
    // default below. list.old.csv loses its inner part and becomes list.csv.
    if (dot > 0 || (dot == 0 && name.size() > 1)) {
        ext = name.mid(dot);
        name = name.left(dot);
        const int dot2 = name.lastIndexOf(QLatin1Char('.'));
        if (dot2 >= 0) name = name.left(dot2);
    }
    if (name.isEmpty()) {
        name = FileNameFromData(projectName);
        // The key decides the suffix, so the top and bottom files do not fall on the same default
        // name.
        if (key.contains(QLatin1String("Top"), Qt::CaseInsensitive)) name += QStringLiteral("_Top");
        else if (key.contains(QLatin1String("Bottom"), Qt::CaseInsensitive)) name += QStringLiteral("_Bottom");
    }
    if (ext.isEmpty()) {
        ext = extension.isEmpty() ? QStringLiteral(".csv") : extension;
        if (!ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
    }
    const QString base = QDir(exportDir).absolutePath();
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + dirPart + name + ext);
    // Second check, now on the cleaned path, since the default name and extension came in after
    // the first. The folder itself is no valid target either.
    if (!PathInsideFolder(path, base) || path == base) return refuse(QStringLiteral("outside the export folder"));
    return path;
}

namespace {

// Writes one list to the target of key K, as the template says.
QString WriteExportFile(const TMemIniFile& ini, const QString& key, const QStringList& lines, const TExportVorlageArgs& a)
{
    const QString g = QStringLiteral("General");
    // A missing key means this list is not wanted; a key with an empty value goes on and gets the
    // default name.
    if (!ini.ValueExists(g, key)) return {};
    const QString value = ini.ReadString(g, key);
    const QString exportDir = a.ExportDir.isEmpty() ? QDir::tempPath() : a.ExportDir;
    QString reason;
    QString f = ExportTargetPath(value, key, a.ProjectName, exportDir, ini.ReadString(g, QStringLiteral("Dateiendung")), &reason);
    if (f.isEmpty()) {
        // Only the user may send the file elsewhere.
        QString chosen = QDir(exportDir).filePath(FileNameFromData(QFileInfo(value).fileName()));
        // The dialog opens with just the file name from the refused entry. Cancelling it logs the
        // reason and drops this file only; the other lists are still tried.
        if (!SelectFile(TFileMode::Save, QStringLiteral("Export Vorlage: ") + key, QStringLiteral("CSV (*.csv)|*.csv|*.*|*.*"),
                        chosen, exportDir)) {
            LogErr(QStringLiteral("E: Export target refused (") + reason + QStringLiteral("): [General] ") + key + QLatin1Char('=') + value);
            return {};
        }
        f = QFileInfo(chosen).absoluteFilePath();
    }
    QString enc = ini.ReadString(g, QStringLiteral("Codierung")).trimmed();
    if (enc.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0) enc = QStringLiteral("UTF-8");
    QByteArray bytes;
    const QString text = lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // Encoding comes before the overwrite question, and the file is opened after both, so a bad
    // Codierung leaves an existing file as it is.
    if (!EncodeExportText(text, enc, bytes)) {
        LogErr(QStringLiteral("E: codepage not found: [General] Codierung=") + enc);
        LogErr(QStringLiteral("   Use one of this: ") + ExportEncodingNames().join(QLatin1Char(',')));
        return {};
    }
    if (QFileInfo::exists(f)) {
        if (MessageDlg(QStringLiteral("Die Datei existiert bereits:\n") + f + QStringLiteral("\nÜberschreiben?"), mtConfirmation, mbYesNo) != mrYes) {
            LogInfo(QStringLiteral("Export skipped: ") + f);
            return {};
        }
    }
    {
        // The inner block ends the stream's life before the existence test below.
        TFileStreamUTF8 out(f, fmCreate);
        out.Write(bytes);
        out.Commit();
    }
    if (QFileInfo::exists(f)) {
        LogInfo(QStringLiteral("Export into: ") + f);
        return f;
    }
    LogErr(QStringLiteral("E: Cannot create the file: ") + f);
    return {};
}

// Builds the trimmed text of one cell. Constant columns return at once, decimal fields are
// finished in their own branch, and the rest pass through the replacement rules and IfNULL.
// Quoting is left to the caller.
QString ColumnText(const TExpColumn& c, TDataSet* row, QChar decimal, bool flip, bool flipBottomOn, int R)
{
    if (c.feld.isEmpty()) return c.wert.trimmed();
    TField* f = c.field;
    QString text;
    const QString fname = c.feld;
    if (IsFloatField(f)) {
        // Anything but Top = 1, a missing column included, counts as the bottom side.
        const bool top = row->FindField(QStringLiteral("Top")) && row->FieldByName(QStringLiteral("Top"))->AsInteger() == 1;
        const bool fb = flipBottomOn && !top;
        const bool m = flip || fb;
        const bool isX = fname.compare(QLatin1String("PosX"), Qt::CaseInsensitive) == 0;
        const bool isY = fname.compare(QLatin1String("PosY"), Qt::CaseInsensitive) == 0;
        const bool isR = fname.compare(QLatin1String("PosR"), Qt::CaseInsensitive) == 0;
        // Mirroring alone touches X and the angle but not Y, so an unrotated PosY keeps its normal
        // display text. The point is computed as a whole, because a quarter turn takes X from Y.
        if (((isX || isR) && (m || R != 0)) || (isY && R != 0)) {
            auto num = [row](const char* n) {
                TField* x = row->FindField(QLatin1String(n));
                return x ? x->AsFloat() : 0.0;
            };
            const TPlacement p = TransformPlacement(num("PosX"), num("PosY"), num("PosR"), R, flip, fb);
            const double v = isX ? p.x : isY ? p.y : p.r;
            text = f->DisplayFormat.isEmpty() ? GeneralFloat(v) : FloatMaskText(f->DisplayFormat, v, QLocale().decimalPoint());
        } else {
            text = f->DisplayText();
        }
        const QChar sys = QLocale().decimalPoint().front();
        // Computed values carry the locale's mark up to here; with DecimalSeparator=. a German 1,5
        // becomes 1.5.
        if (decimal != sys) text.replace(sys, decimal);
        return text.trimmed();
    }
    if (flip && fname.compare(QLatin1String("Top"), Qt::CaseInsensitive) == 0) {
        text = f->AsInteger() == 0 ? QStringLiteral("1") : QStringLiteral("0");
    } else if (f->IsNumeric() && !f->IsNull()) {
        text = QString::number(f->AsLargeInt());
    } else if (!c.key.isEmpty()) {
        // The fallback stands unless the key is found, which covers text that is no JSON, JSON
        // that is no object and an absent member.
        text = c.hasIfNull ? c.ifNull : QString();
        const auto j = nlohmann::ordered_json::parse(f->AsString().toStdString(), nullptr, false);
        if (!j.is_discarded() && j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                const QString name = QString::fromStdString(it.key());
                if (name.compare(c.key, Qt::CaseInsensitive) != 0) continue;
                const QString raw = it.value().is_string() ? QString::fromStdString(it.value().get<std::string>())
                                                           : QString::fromStdString(it.value().dump());
                text = FormatSIValue(raw, IsSIPrefixUnit(name));
                break;
            }
        }
    } else {
        text = f->DisplayText();
    }
    // Rules run in order, each on the result of the one before: with a|b and then b|c, a ends as
    // c. An empty left side, as in |none, fills only an empty text.
    for (const QString& rule : c.replacements) {
        const QStringList parts = SplitBar(rule);
        if (parts.size() != 2) continue;
        if (!parts[0].isEmpty()) text.replace(parts[0], parts[1]);
        else if (text.isEmpty()) text = parts[1];
    }
    // Comes after the rules, so for a null field IfNULL has the last word.
    if (f->IsNull() && c.hasIfNull) text = c.ifNull;
    return text.trimmed();
}

}  // namespace

QStringList RunExportVorlage(const TExportVorlageArgs& a)
{
    TRACE(QStringLiteral("TfrmMain.mnExpVorlage1Click"));
    QStringList written;
    if (a.PosIDs.isEmpty() || !a.DB) return written;
    const QString& T = a.TemplatePath;
    if (!QFileInfo(T).isFile()) {
        LogErr(QStringLiteral("E: File not found: ") + T);
        return written;
    }
    // The row: the position, its variant, case and project columns under prefixes.
    QStringList items;
    // The prefixes keep equal column names apart: the variant's ID arrives as BV_ID beside the
    // position's own ID.
    for (const auto& [table, prefix] : {std::pair{"bauteilvariante", "BV"}, std::pair{"gehause", "GH"}, std::pair{"projekt", "PR"}}) {
        TStringList cols;
        GetFieldList2(QLatin1String(table), QString(), &cols, a.DB);
        for (int i = 0; i < cols.Count(); ++i)
            items << QLatin1String(prefix) + QLatin1Char('.') + a.DB->QuoteIdentifier(cols[i]) + QStringLiteral(" AS ") +
                         a.DB->QuoteIdentifier(QLatin1String(prefix) + QLatin1Char('_') + cols[i]);
    }
    auto q = CreateROQuery(a.DB);
    q->SQL.Add(QStringLiteral("SELECT PP.*, ") + items.join(QLatin1Char(',')));
    q->SQL.Add(QStringLiteral(" FROM projektpos PP "));
    // Joined by a fixed row, not by the position, so every line carries the same project columns.
    q->SQL.Add(QStringLiteral(" LEFT JOIN projekt PR ON (PR.ID=:PRID)"));
    q->SQL.Add(QStringLiteral(" LEFT JOIN bauteilvariante BV ON (BV.ID=PP.BauteilVariante_ID)"));
    q->SQL.Add(QStringLiteral(" LEFT JOIN gehause GH ON (GH.ID=BV.Gehause_ID)"));
    // The listed rows are all the owner's; the list's own choice is applied below.
    q->SQL.Add(QStringLiteral("WHERE PP.Projekt_ID=:P"));
    q->ParamByName(QStringLiteral("PRID"))->SetValue(a.ProjectRowID);
    q->ParamByName(QStringLiteral("P"))->SetValue(a.OwnerID);
    q->Open();
    const QSet<qint64> listed(a.PosIDs.begin(), a.PosIDs.end());

    LogInfo(QStringLiteral("Export Vorlage: ") + T);
    LogInfo(QStringLiteral("Field list:"));
    LogInfo(q->FieldNames().join(QLatin1Char(',')));
    if (a.Namesake) {
        for (int i = 0; i < q->FieldCount(); ++i) {
            TField* f = q->Fields(i);
            QString prefix, name = f->FieldName();
            for (const char* p : {"BV_", "GH_", "PR_"})
                if (name.startsWith(QLatin1String(p))) {
                    prefix = QLatin1String(p);
                    name = name.mid(3);
                    break;
                }
            // BV_Barcode is asked for as prefix BV_ and name Barcode, a position column with an
            // empty prefix. Formats are adopted before the template is read, so its Format entry
            // can still replace them.
            TField* src = a.Namesake(prefix, name);
            if (!src) continue;
            if (IsFloatField(f)) f->DisplayFormat = src->DisplayFormat;
            f->OnGetText = src->OnGetText;
        }
    }

    TMemIniFile ini(T);
    const QString g = QStringLiteral("General");
    const QString sepText = ini.ReadString(g, QStringLiteral("Separator"));
    // The template writes a tab as the two characters \t; of other text only the first character
    // counts, and ; is the default.
    const QChar sep = sepText == QLatin1String("\\t") ? QLatin1Char('\t') : sepText.isEmpty() ? QLatin1Char(';') : sepText[0];

    QList<TExpColumn> columns;
    QStringList header;
    // Columns are numbered without gaps: an absent section, or one with content but no Titel, ends
    // the list.
    for (int n = 1;; ++n) {
        TExpColumn c;
        c.section = QStringLiteral("Spalte%1").arg(n);
        const QString titel = ini.ReadString(c.section, QStringLiteral("Titel")).trimmed();
        const QString feld = ini.ReadString(c.section, QStringLiteral("Feld")).trimmed();
        c.wert = ini.ReadString(c.section, QStringLiteral("Wert"));
        if (!feld.isEmpty()) {
            const int dot = feld.indexOf(QLatin1Char('.'));
            c.feld = dot < 0 ? feld : feld.left(dot);
            c.key = dot < 0 ? QString() : feld.mid(dot + 1);
            c.field = q->FindField(c.feld);
            if (!c.field) {
                LogErr(QStringLiteral("E: Column configuration [") + c.section + QStringLiteral("] Feld=") + c.feld + QStringLiteral(" not found!"));
                return written;
            }
            if (ini.ReadString(c.section, QStringLiteral("Typ")).trimmed().compare(QLatin1String("Float"), Qt::CaseInsensitive) == 0 &&
                !IsFloatField(c.field)) {
                LogErr(QStringLiteral("E: Column configuration [") + c.section + QStringLiteral("] Typ=Float bad field type!"));
                return written;
            }
            if (IsFloatField(c.field) && ini.ValueExists(c.section, QStringLiteral("Format")))
                c.field->DisplayFormat = ini.ReadString(c.section, QStringLiteral("Format")).trimmed();
        }
        if (titel.isEmpty() || (feld.isEmpty() && c.wert.trimmed().isEmpty())) {
            // A section that exists but has neither Feld nor Wert is reported rather than taken as
            // the end.
            if (feld.isEmpty() && c.wert.trimmed().isEmpty() && ini.SectionExists(c.section)) {
                LogErr(QStringLiteral("E: Column configuration [") + c.section + QStringLiteral("] Feld= / Wert="));
                return written;
            }
            break;
        }
        c.hasIfNull = ini.ValueExists(c.section, QStringLiteral("IfNULL"));
        c.ifNull = ini.ReadString(c.section, QStringLiteral("IfNULL"));
        for (int k = 1; ini.ValueExists(c.section, QStringLiteral("Ersetzen%1").arg(k)); ++k)
            c.replacements << ini.ReadString(c.section, QStringLiteral("Ersetzen%1").arg(k));
        columns << c;
        header << ExportCsvText(titel, sep);
    }
    if (columns.isEmpty()) {
        LogErr(QStringLiteral("E: No columns found [Spalte1] Titel="));
        return written;
    }
    auto joinLine = [sep](const QStringList& texts) {
        // A lone empty cell would make a blank line, so it is written as a pair of quotes.
        if (texts.size() == 1 && texts[0].isEmpty()) return QStringLiteral("\"\"");
        return texts.join(sep);
    };
    QStringList all{joinLine(header)};

    const QString ds = ini.ReadString(g, QStringLiteral("DecimalSeparator"));
    const QChar decimal = ds.isEmpty() ? QLocale().decimalPoint().front() : ds[0];
    const QString c2 = QStringLiteral("Calculator");
    const bool flip = ini.ReadString(c2, QStringLiteral("Flip")).trimmed() == QLatin1String("1");
    const bool flipBottom = ini.ReadString(c2, QStringLiteral("FlipBottom")).trimmed() == QLatin1String("1");
    int R = 0;
    if (!ParseExportRotation(ini.ReadString(c2, QStringLiteral("Rotate"), QStringLiteral("0")), R)) {
        LogErr(QStringLiteral("E: unsupported calculation [Calculator] Rotate=") + QString::number(R) + QStringLiteral("  use only 90° steps!"));
        return written;
    }
    // Copied while all holds just the header, so each of the three lists starts with it.
    QStringList top = all, bottom = all;
    for (q->First(); !q->Eof(); q->Next()) {
        // PosIDs only selects; the lines keep the order in which the query delivers the rows.
        if (!listed.contains(q->FieldByName(QStringLiteral("ID"))->AsLargeInt())) continue;
        TField* st = q->FindField(QStringLiteral("Status"));
        if (st && !st->IsNull() && st->AsInteger() == 5) continue;
        QStringList texts;
        for (const TExpColumn& c : columns) texts << ExportCsvText(ColumnText(c, q.get(), decimal, flip, flipBottom, R), sep);
        const QString line = joinLine(texts);
        all << line;
        // Only Top = 1 goes to the top list and everything else to the bottom, matching the rule
        // in ColumnText.
        TField* t = q->FindField(QStringLiteral("Top"));
        (t && t->AsInteger() == 1 ? top : bottom) << line;
    }
    for (const auto& [key, list] : {std::pair{"ExportDatei", &all}, std::pair{"ExportDateiTop", &top}, std::pair{"ExportDateiBottom", &bottom}}) {
        const QString f = WriteExportFile(ini, QLatin1String(key), *list, a);
        if (!f.isEmpty()) written << f;
    }
    return written;
}
