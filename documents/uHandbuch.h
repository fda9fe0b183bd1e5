#pragma once
// Manual and folder links of records: the folder placeholders stored paths
// begin with, the stored and shown form of a path, how a shown path is
// opened, and the part folders made from the folder template. No widgets.
#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TDataSet;
class TField;

// What the pictures and manual links need of the main window. The shell fills
// it in at start; an empty hook does nothing (or uses the stated default).
struct TDocsContext {
    // The six folder settings behind "($H)", "($P)", "($G)", "($D)", "($F)",
    // "($L)", already trimmed and normalised.
    QString BauteilDefHandbuchDir, ProjektDefHandbuchDir, GeraetDefHandbuchDir, DokuDefHandbuchDir;
    QString BildDir, DefLibDir;
    // Where deleted pictures are saved; empty: AppContext().TempDir.
    QString TempDir;
    // The registered screen cursors -30 ("Lupe") and -31 ("PopMenu"); default arrow.
    std::function<QCursor(int id)> Cursor;
    // Owner of the shared picture menu and the picture dialog; nullptr: the strip's window.
    QPointer<QWidget> MainWindow;
    // Manual download of a web link into the field (mnHandbDownload); empty: entry does nothing.
    std::function<void(TField* field, const QString& link)> DownloadManual;
};
TDocsContext& DocsContext();
QCursor DocsCursor(int id);
constexpr int crBildLupe = -30;
constexpr int crBildPopMenu = -31;

// The placeholders in the order every test runs in, and their folders now.
QStringList DirMacroNames();
QString DirMacroFolder(const QString& macro);

// Stored form to shown form: a leading placeholder becomes its folder (a
// placeholder whose folder is not set stays as it is); backslashes become "/"
// unless the text is a web link.
QString DirMacroToPath(const QString& path);
// Shown form to stored form: a path inside one of the folders gets its placeholder.
QString PathToDirMacro(const QString& path);
bool IsManualUrl(const QString& text);
// A text that is not an existing file or folder, as a web link ("http://" in front).
QString LinkForm(const QString& text);

// How a shown path is opened.
struct TOpenTarget {
    enum Kind { None, File, Url, Missing } kind = None;
    QString text;  // the file or folder, the link, or the missing path
};
// A local path (absolute, "~", or a placeholder left unexpanded) that does
// not exist is Missing, never turned into a web link.
TOpenTarget ManualOpenTarget(const QString& shownPath);
// Opens the target (status line "Öffne Datei:"/"Öffne Link:" first, through
// the desktop); a missing file is reported to the user. False when nothing opened.
bool OpenManualPath(const QString& shownPath, bool folderOfFile = false);

// Field text handlers of manual fields: shown form out, stored form in (empty -> NULL).
void qHandbuchGetText(TField* field, QString& text, bool displayText);
void qHandbuchSetText(TField* field, const QString& text);
// Attaches both handlers to the named fields of the dataset that exist.
void AttachHandbuchTexts(TDataSet* dataset, const QStringList& fieldNames = {QStringLiteral("Handbuch")});
// The read-only lists show the expanded form only.
void AttachHandbuchGetText(TDataSet* dataset, const QStringList& fieldNames = {QStringLiteral("Handbuch")});

// ---- part folders -------------------------------------------------------------

// One line of the folder template with its placeholders filled in ("$A$" and
// "$Da$" give the date code: two-digit year, month as one hex digit, day). Field
// values (found by upper-case name through fieldText; absent: the placeholder
// stays) have blanks turned into "_" and separators and ".." removed.
QString ExpandFolderLine(const QString& line, const std::function<bool(const QString& name, QString& text)>& fieldText,
                         const QDateTime& now);


struct TPartFolderResult {
    QStringList created;   // every line's folder, in order
    QString first;         // the first non-empty folder
    QString refused;       // a line that would leave its folder: nothing was created
};
// Makes the folders of the template lines for the part. A line whose folder
// would not stay inside its placeholder's folder (or, without a placeholder,
// inside the folder it names before the first field value) refuses the whole
// template before anything is made.
TPartFolderResult MakePartFolders(const QStringList& templateLines, TDataSet* part, const QDateTime& now);

// mnBVerzClick: reads the template (param row 17) on the part's connection,
// makes the folders and, when the part has no manual path, puts the first
// folder into its Handbuch field (not posted). Tells the user of a refusal.
void mnBVerzClick(TDataSet* qBauteil);
