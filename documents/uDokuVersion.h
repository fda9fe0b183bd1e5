#pragma once
// Versions of register documents and of project and device documents: a head
// row without a version text is unreleased; giving it a version releases it;
// changing a released head files a copy of it as an archived version and
// opens the head again (a register document with automatic numbering moves
// its file to the next number). No widgets.
#include <QDate>
#include <QString>

class TDataSet;
class TZConnection;

// The number in a file name: the run of digits that ends just before the
// extension (the last "." of the name), 0 without one.
int FileNameGetNr(const QString& name);
// The run replaced by n (no leading zeros), or n put before the extension.
QString FileNameSetNr(const QString& name, int n);
// The next version text: trailing digits counted up ("V1.9" -> "V1.10",
// "007" -> "8"); empty when the text does not end in digits.
QString NextVersionText(const QString& version);

// Which rows a page versions.
struct TVersionTable {
    QString Table;       // "doku" or "projektdoku"
    QString ListSelect;  // "SELECT * FROM doku" / "SELECT *, NULL AS Archiv FROM projektdoku"
    bool Renumber;       // files of AutoNr rows move to the next number
};
const TVersionTable& DokuVersionTable();
const TVersionTable& PDokuVersionTable();

// The state of the current row for the version menu.
struct TVersionMenuState {
    bool New = false, Change = false, Show = false;
};
TVersionMenuState VersionMenuState(TDataSet* ds, bool readOnlyMode);

// What "Version erzeugen" proposes for the current row (the dialog's edits).
struct TVersionProposal {
    QDate Datum;
    QString Bezeichnung, Version, Revision, Bearbeiter, VersionOld, RevisionOld;
};
TVersionProposal ProposeVersion(TDataSet* ds, const TVersionTable& t);
// The answer of the dialog written into the current row and posted.
void ApplyVersion(TDataSet* ds, const TVersionProposal& v);

// "Version ändern" after the user confirmed: the archive copy (with its own
// copy of the pictures) and the opened head land together or not at all. A
// file that cannot be copied to the next number keeps the head on its old
// name and number. Returns the archive copy's ID.
qint64 ChangeVersion(TDataSet* ds, const TVersionTable& t);

// "Version Zeigen": the rows of the current row's family, head first.
QString VersionFamilySQL(const TVersionTable& t);  // one parameter :root
qint64 VersionRoot(TDataSet* ds);
