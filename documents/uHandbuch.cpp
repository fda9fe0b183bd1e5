/*
 * Translates manual paths between a stored form with folder placeholders and the shown form with
 * real folders, opens them, and creates a part's folders from template lines. The folders come
 * from the shared DocsContext, which has to be filled first; an empty one switches its placeholder
 * off. Field handlers apply the translation on reading and writing, and ManualOpenTarget decides
 * whether a shown text is a file, a missing file or a web link. For part folders, mnBVerzClick
 * passes the template to MakePartFolders, which expands and checks the lines before it creates
 * anything.
 */
#include "documents/uHandbuch.h"

#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/RecordGuid.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/forms/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

// One object for the whole program, made on the first call. The folders are read from it at each
// translation, so a changed setting takes effect at once.
TDocsContext& DocsContext()
{
    static TDocsContext context;
    return context;
}

QCursor DocsCursor(int id)
{
    const TDocsContext& c = DocsContext();
    return c.Cursor ? c.Cursor(id) : QCursor(Qt::ArrowCursor);
}

// The order matters where folders are nested: with ($H) at /docs and ($P) at /docs/proj,
// PathToDirMacro turns /docs/proj/a.pdf into ($H)/proj/a.pdf. A name added here also needs its
// branch in DirMacroFolder.
QStringList DirMacroNames()
{
    return {QStringLiteral("($H)"), QStringLiteral("($P)"), QStringLiteral("($G)"),
            QStringLiteral("($D)"), QStringLiteral("($F)"), QStringLiteral("($L)")};
}

// Unknown placeholders and unset folders both give an empty string, which callers must test before
// building a path.
QString DirMacroFolder(const QString& macro)
{
    const TDocsContext& c = DocsContext();
    if (macro == QLatin1String("($H)")) return c.BauteilDefHandbuchDir;
    if (macro == QLatin1String("($P)")) return c.ProjektDefHandbuchDir;
    if (macro == QLatin1String("($G)")) return c.GeraetDefHandbuchDir;
    if (macro == QLatin1String("($D)")) return c.DokuDefHandbuchDir;
    if (macro == QLatin1String("($F)")) return c.BildDir;
    if (macro == QLatin1String("($L)")) return c.DefLibDir;
    return {};
}

bool IsManualUrl(const QString& text)
{
    const QString l = text.toLower();
    return l.startsWith(QLatin1String("ftp://")) || l.startsWith(QLatin1String("http://")) ||
           l.startsWith(QLatin1String("https://"));
}

QString DirMacroToPath(const QString& path)
{
    QString s = path;
    for (const QString& m : DirMacroNames()) {
        // A placeholder counts only at the start of the text: with ($H) at /docs, "($H)/a.pdf"
        // becomes "/docs/a.pdf".
        if (!s.startsWith(m)) continue;
        // An unset folder would put the rest at the file-system root.
        const QString folder = DirMacroFolder(m);
        if (!folder.isEmpty()) s = folder + s.mid(m.size());
        break;
    }
    // A web link keeps its text; only file paths get their delimiters adjusted.
    if (!IsManualUrl(s)) FixPathDelim(s);
    return s;
}

QString PathToDirMacro(const QString& path)
{
    for (const QString& m : DirMacroNames()) {
        const QString folder = DirMacroFolder(m);
        if (folder.isEmpty()) continue;
        // The added slash stops /docs from matching /docs2/a.pdf. It also means that the folder
        // must be set without a trailing slash and that the bare folder path stays unchanged.
        if (path.startsWith(folder + QLatin1Char('/'))) return m + path.mid(folder.size());
    }
    return path;
}

QString LinkForm(const QString& text)
{
    return IsManualUrl(text) ? text : QStringLiteral("http://") + text;
}

namespace {
// Separates a missing file from a link typed without its scheme. A placeholder still in front
// means its folder is unset, so that text counts as local too.
bool LooksLocal(const QString& s)
{
    if (s.startsWith(QLatin1Char('/')) || s.startsWith(QLatin1Char('~')) || s.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return true;
    for (const QString& m : DirMacroNames())
        if (s.startsWith(m)) return true;
    // A drive letter of older data ("C:/...").
    return s.size() > 2 && s[0].isLetter() && s[1] == QLatin1Char(':') && s[2] == QLatin1Char('/');
}

void ManualStatus(const QString& text)
{
    if (GridContext().StatusMessage) GridContext().StatusMessage(text);
}
}  // namespace

TOpenTarget ManualOpenTarget(const QString& shownPath)
{
    const QString p = shownPath;
    if (p.isEmpty()) return {};
    // Existence is tested first, so a relative name that is on disk opens as a file. Of the rest,
    // only text that looks local is reported missing; anything else is tried as a link.
    if (QFileInfo::exists(p)) return {TOpenTarget::File, p};
    if (!IsManualUrl(p) && LooksLocal(p)) return {TOpenTarget::Missing, p};
    return {TOpenTarget::Url, LinkForm(p)};
}

bool OpenManualPath(const QString& shownPath, bool folderOfFile)
{
    TOpenTarget t = ManualOpenTarget(shownPath);
    // A target that is already a folder stays as it is; only a regular file is exchanged for its
    // folder.
    if (t.kind == TOpenTarget::File && folderOfFile && QFileInfo(t.text).isFile())
        t.text = QFileInfo(t.text).absolutePath();
    const TGridContext& g = GridContext();
    switch (t.kind) {
    case TOpenTarget::None: return false;
    case TOpenTarget::File:
        ManualStatus(GridLangRaw(12) + QLatin1Char(' ') + t.text);
        // A handler set in the grid context takes precedence over the shell call, and its result
        // is passed on.
        return g.OpenDocument ? g.OpenDocument(t.text) : ShellOpenDocument(t.text);
    case TOpenTarget::Url:
        ManualStatus(GridLangRaw(11) + QLatin1Char(' ') + t.text);
        return g.OpenURL ? g.OpenURL(t.text) : ShellOpenURL(t.text);
    case TOpenTarget::Missing:
        ManualStatus(QStringLiteral("Datei nicht gefunden: ") + t.text);
        MessageDlg(QStringLiteral("Datei nicht gefunden:\n") + t.text, mtWarning, mbOK);
        return false;
    }
    return false;
}

void qHandbuchGetText(TField* field, QString& text, bool)
{
    text = field->IsNull() ? QString() : DirMacroToPath(field->AsString());
}

void qHandbuchSetText(TField* field, const QString& text)
{
    // Empty input is stored as NULL. Other text is stored with its placeholder, so entries follow
    // when the folder setting changes.
    if (text.isEmpty())
        field->Clear();
    else
        field->SetAsString(PathToDirMacro(text));
}

void AttachHandbuchTexts(TDataSet* dataset, const QStringList& fieldNames)
{
    for (const QString& n : fieldNames)
        if (TField* f = dataset->FindField(n)) {
            f->OnGetText = qHandbuchGetText;
            f->OnSetText = qHandbuchSetText;
        }
}

// Only the display is translated here; the fields' OnSetText is left untouched. Names the dataset
// lacks are skipped.
void AttachHandbuchGetText(TDataSet* dataset, const QStringList& fieldNames)
{
    for (const QString& n : fieldNames)
        if (TField* f = dataset->FindField(n)) f->OnGetText = qHandbuchGetText;
}

// ---- part folders -------------------------------------------------------------


namespace {
// The usual format letters (yyyy mm dd hh nn ss) in Qt's letters.
QString HandbuchDateFormat(const QString& f)
{
    QString out;
    for (QChar c : f) {
        // "m" is the month and "n" the minute whatever their case, so "yyyy-mm-dd hhnn" becomes
        // "yyyy-MM-dd hhmm". Other letters are quoted, or Qt could read them as format codes.
        switch (c.toLower().unicode()) {
        case 'y': out += QLatin1Char('y'); break;
        case 'm': out += QLatin1Char('M'); break;
        case 'd': out += QLatin1Char('d'); break;
        case 'h': out += QLatin1Char('h'); break;
        case 'n': out += QLatin1Char('m'); break;
        case 's': out += QLatin1Char('s'); break;
        default:
            if (c.isLetter()) out += QLatin1Char('\'') + QString(c) + QLatin1Char('\'');
            else out += c;
        }
    }
    return out;
}

// A record value inside a path: one folder name at most.
QString PathValue(QString v)
{
    v.replace(QLatin1Char(' '), QLatin1Char('_'));
    // Separators go before the dots are reduced, because "./." turns into ".." only once the slash
    // is gone. "A/B 1" ends as "AB_1".
    v.remove(QLatin1Char('/'));
    v.remove(QLatin1Char('\\'));
    while (v.contains(QLatin1String(".."))) v.replace(QLatin1String(".."), QLatin1String("."));
    return v;
}
}  // namespace

// Works in three passes: record fields, then dates written as $D...$, then $A$. With field NR
// holding "X 1", "/p/$NR$/$Dyyyy$" becomes "/p/X_1/2024" in the year 2024.
QString ExpandFolderLine(const QString& line, const std::function<bool(const QString&, QString&)>& fieldText,
                         const QDateTime& now)
{
    QString s = line;
    int i = s.indexOf(QLatin1Char('$'));
    while (i >= 0) {
        const int j = s.indexOf(QLatin1Char('$'), i + 1);
        if (j < 0) break;
        const QString name = s.mid(i + 1, j - i - 1);
        // A doubled sign stands for one literal "$": "a$$b" becomes "a$b", and this pass goes on
        // behind it.
        if (name.isEmpty()) {
            s.remove(i, 1);
            i = s.indexOf(QLatin1Char('$'), i + 1);
            continue;
        }
        QString value;
        // Field names must be in capitals without outer spaces, which leaves "$Dyyyy$" for the
        // date pass. A name that no field answers stays in the line with both its signs.
        if (name.trimmed() != name || name.toUpper() != name || !fieldText || !fieldText(name, value)) {
            i = s.indexOf(QLatin1Char('$'), j + 1);
            continue;
        }
        value = PathValue(value);
        s.replace(i, j - i + 1, value);
        // Continues behind the inserted value, so this pass does not take a "$" inside it for the
        // start of a name.
        i = s.indexOf(QLatin1Char('$'), i + value.size());
    }
    for (;;) {
        const int d = s.indexOf(QLatin1String("$D"));
        if (d < 0) break;
        const int e = s.indexOf(QLatin1Char('$'), d + 2);
        if (e < 0) break;
        const QString format = s.mid(d + 2, e - d - 2);
        QString value;
        // "$D$" vanishes, "$Da$" gives the DateCode, and "$Dyyyy-mm$" gives "2024-03" in March
        // 2024.
        if (format.trimmed().isEmpty()) value.clear();
        else if (format.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0) value = DateCode(now.date());
        else value = now.toString(HandbuchDateFormat(format));
        s.replace(d, e - d + 1, value);
    }
    s.replace(QLatin1String("$A$"), DateCode(now.date()));
    return s;
}


// Nothing is created until all lines have passed, so one refused line means no folders at all. The
// refused text is the template line as written.
TPartFolderResult MakePartFolders(const QStringList& templateLines, TDataSet* part, const QDateTime& now)
{
    TRACE(QStringLiteral("MakePartFolders"));
    TPartFolderResult r;
    auto fieldText = [part](const QString& name, QString& text) {
        // Without a part no name is answered, and the variables stay in the line.
        TField* f = part ? part->FindField(name) : nullptr;
        if (!f) return false;
        text = f->DisplayText();
        return true;
    };
    QStringList lines;
    for (const QString& raw : templateLines) {
        QString base;
        for (const QString& m : DirMacroNames())
            if (raw.startsWith(m)) {
                base = DirMacroFolder(m);
                if (base.isEmpty()) {
                    // An unset folder offers no limit to check against, so the whole template is
                    // refused.
                    r.refused = raw;
                    return r;
                }
                break;
            }
        const QString expanded = DirMacroToPath(raw);
        if (expanded.trimmed().isEmpty()) {
            lines << QString();
            continue;
        }
        if (base.isEmpty()) {
            // Without a placeholder the template's own fixed folder is the limit.
            const int k = expanded.indexOf(QLatin1Char('$'));
            const QString fixed = k < 0 ? expanded : expanded.left(k);
            // "/srv/parts/$NR$/doc" is limited to /srv/parts, and so is "/srv/parts/doc" without a
            // variable. A line with no folder before its first variable falls back to the root.
            base = fixed.left(qMax(0, fixed.lastIndexOf(QLatin1Char('/'))));
            if (base.isEmpty()) base = QStringLiteral("/");
        }
        // Values are filled in after the normalisation, so they are never read as variables.
        const QString line = QDir::cleanPath(ExpandFolderLine(KorrectPath(expanded), fieldText, now));
        // The path is compared after cleanPath has resolved "..", so a line that climbs out of its
        // base is noticed.
        if (!PathInsideFolder(line, base)) {
            r.refused = raw;
            return r;
        }
        lines << line;
    }
    for (const QString& line : lines) {
        if (line.isEmpty()) continue;
        ErrMsgLog(QStringLiteral("CreateDirs: ") + line, 0);
        CreateDirPath(line);
        r.created << line;
        // The first line that is not blank becomes the part's manual folder in mnBVerzClick.
        if (r.first.isEmpty()) r.first = line;
    }
    return r;
}

void mnBVerzClick(TDataSet* qBauteil)
{
    TRACE(QStringLiteral("TfrmMain.mnBVerzClick"));
    if (!qBauteil || !qBauteil->Active()) return;
    TField* name = qBauteil->FindField(QStringLiteral("Bezeichnung"));
    if (!name || name->AsString().isEmpty()) return;
    // "\r\n" stands first in the pattern so that such a line end counts as one break, not two.
    const QStringList lines = GetParamMemo(17).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    const TPartFolderResult r = MakePartFolders(lines, qBauteil, QDateTime::currentDateTime());
    if (!r.refused.isEmpty()) {
        MessageDlg(QStringLiteral("Der Ordner liegt nicht im vorgesehenen Verzeichnis und wird nicht angelegt:\n") + r.refused,
                   mtWarning, mbOK);
        return;
    }
    TField* hb = qBauteil->FindField(QStringLiteral("Handbuch"));
    // A manual entry that is already there is kept. The dataset is put into edit mode only if it
    // is not editing yet, and the change is left unposted.
    if (hb && hb->AsString().isEmpty() && !r.first.isEmpty()) {
        if (!qBauteil->IsEditing()) qBauteil->Edit();
        hb->SetAsString(r.first);
    }
}
