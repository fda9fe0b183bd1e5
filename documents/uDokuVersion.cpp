/*
 * Moves a document row between unreleased, released and archived. VersionMenuState tells which
 * step the current row allows, ProposeVersion and ApplyVersion give a head row its version, and
 * ChangeVersion files a copy of a released head and clears the head's version again. Head and
 * copies are tied by ID_ID_Version, which holds the head's ID in a copy and is empty in the head.
 * The two version tables let the same code serve the register and the project documents.
 */
#include "documents/uDokuVersion.h"

#include "common/OsAccount.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "db/uLookup.h"
#include "documents/uFoto.h"
#include "documents/uHandbuch.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Start and length of the digit run before the extension of the last path segment.
void DigitRun(const QString& name, int& start, int& length, int& extPos)
{
    // Only the last path segment counts, so a dot in a folder name is not taken for an extension.
    // "Docs/Plan12.pdf" gives start 9, length 2 and extPos 11. Without digits the length is 0 and
    // start equals extPos, which makes FileNameSetNr insert the number there.
    const int seg = name.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    extPos = dot >= seg ? dot : int(name.size());
    int i = extPos;
    while (i > seg && name[i - 1].isDigit() && name[i - 1].unicode() < 128) --i;
    start = i;
    length = extPos - i;
}

// Missing field, NULL and 0 all come back as 0, so callers can test for "no ID" in one way.
qint64 Id(TDataSet* ds, const char* f)
{
    TField* x = ds->FindField(QLatin1String(f));
    return x && !x->IsNull() ? x->AsLargeInt() : 0;
}

// Lifts the read-only flag of a field for one assignment and puts the former flag back.
void SetWritable(TField* f, const QVariant& v)
{
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(v);
    f->SetReadOnly(ro);
}
}  // namespace

int FileNameGetNr(const QString& name)
{
    int start, len, ext;
    DigitRun(name, start, len, ext);
    if (len == 0) return 0;
    bool ok = false;
    const int n = name.mid(start, len).toInt(&ok);
    // A digit run too long for an int counts as no number.
    return ok ? n : 0;
}

QString FileNameSetNr(const QString& name, int n)
{
    int start, len, ext;
    DigitRun(name, start, len, ext);
    QString r = name;
    return r.replace(start, len, QString::number(n));
}

QString NextVersionText(const QString& version)
{
    int i = int(version.size());
    while (i > 0 && version[i - 1].isDigit() && version[i - 1].unicode() < 128) --i;
    // This also catches an empty text, for which i and the size are both 0.
    if (i == version.size()) return {};
    bool ok = false;
    const qint64 n = version.mid(i).toLongLong(&ok);
    if (!ok || n < 0) return {};
    return version.left(i) + QString::number(n + 1);
}

const TVersionTable& DokuVersionTable()
{
    static const TVersionTable t{QStringLiteral("doku"), QStringLiteral("SELECT * FROM doku"), true};
    return t;
}

const TVersionTable& PDokuVersionTable()
{
    // The projektdoku statement adds an empty Archiv column, so its result has a field of that
    // name as the doku list does.
    static const TVersionTable t{QStringLiteral("projektdoku"), QStringLiteral("SELECT *, NULL AS Archiv FROM projektdoku"),
                                 false};
    return t;
}

TVersionMenuState VersionMenuState(TDataSet* ds, bool readOnlyMode)
{
    TVersionMenuState s;
    const bool empty = !ds || !ds->Active() || ds->IsEmpty();
    const bool v = !empty && !ds->FieldByName(QStringLiteral("Version"))->AsString().isEmpty();
    const bool a = !empty && Id(ds, "ID_ID_Version") != 0;
    // New and Change exclude each other: a head without a version text offers New, one with a text
    // offers Change, and an archived row offers neither. Show ignores the read-only mode.
    s.New = !(empty || readOnlyMode || v || a);
    s.Change = !(empty || readOnlyMode || !v || a);
    s.Show = !empty;
    return s;
}

TVersionProposal ProposeVersion(TDataSet* ds, const TVersionTable& t)
{
    TVersionProposal p;
    p.Datum = QDate::currentDate();
    p.Bezeichnung = ds->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    p.Revision = ds->FieldByName(QStringLiteral("Revision"))->AsString();
    p.Bearbeiter = OsAccountName();
    // The cast requires that ds is a query, not just any dataset. ChangeVersion relies on the
    // same.
    auto q = CreateROQuery(static_cast<TZAbstractQuery*>(ds)->Connection);
    // The highest ID comes first, so the proposal continues from the copy filed last. Without a
    // copy, Version and the old values stay empty.
    q->SQL.SetText(QStringLiteral("SELECT * FROM %1\nWHERE ID_ID_Version=:id\nORDER BY ID DESC").arg(t.Table));
    q->ParamByName(QStringLiteral("id"))->SetValue(Id(ds, "ID"));
    q->Open();
    if (!q->IsEmpty()) {
        p.VersionOld = q->FieldByName(QStringLiteral("Version"))->AsString();
        p.RevisionOld = q->FieldByName(QStringLiteral("Revision"))->AsString();
        const QString next = NextVersionText(p.VersionOld);
        if (!next.isEmpty()) {
            p.Version = next;
            // A designation that merely repeats the old version moves along with it: "v1.9"
            // becomes "V1.10" when the last copy was "V1.9".
            if (p.Bezeichnung.compare(p.VersionOld, Qt::CaseInsensitive) == 0) p.Bezeichnung = next;
        }
    }
    return p;
}

void ApplyVersion(TDataSet* ds, const TVersionProposal& v)
{
    if (!ds->IsEditing()) ds->Edit();
    ds->DisableControls();
    try {
        // An empty version is stored as NULL, which leaves the row unreleased.
        SetWritable(ds->FieldByName(QStringLiteral("Version")), v.Version.isEmpty() ? QVariant() : QVariant(v.Version));
        ds->FieldByName(QStringLiteral("Revision"))->SetAsString(v.Revision);
        ds->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(v.Bezeichnung);
        ds->FieldByName(QStringLiteral("Bearbeiter"))->SetAsString(v.Bearbeiter);
        ds->FieldByName(QStringLiteral("Datum"))->SetAsDateTime(QDateTime(v.Datum, QTime(0, 0)));
        ds->Post();
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

qint64 ChangeVersion(TDataSet* ds, const TVersionTable& t)
{
    TRACE(QStringLiteral("ChangeVersion_") + t.Table);
    TZConnection* c = static_cast<TZAbstractQuery*>(ds)->Connection;
    const qint64 id = Id(ds, "ID");
    // Without a stored row there is nothing to archive, so 0 is returned before a transaction
    // starts.
    if (id <= 0) return 0;
    QString copiedTo;  // a file made for the new number, removed again when the change fails
    bool disabled = false;
    TTransactionGuard tx(c);
    try {
        auto a = CreateQuery(c);
        // The condition ID=0 serves to open the table for its fields; the copy is then appended to
        // that result.
        a->SQL.SetText(QStringLiteral("SELECT * FROM %1 WHERE ID=0").arg(t.Table));
        a->Open();
        a->Append();
        // Fields are matched by name, so columns that exist in only one of the two datasets are
        // skipped. The link to the head is set afterwards because the head's own value there is
        // empty.
        for (int i = 0; i < a->FieldCount(); ++i)
            if (TField* src = ds->FindField(a->Fields(i)->FieldName())) CopyFieldValue(src, a->Fields(i));
        a->FieldByName(QStringLiteral("ID_ID_Version"))->SetValue(id);
        // The archive row gets pictures of its own, so later changes to the head's pictures do not
        // reach it.
        if (const qint64 foto = Id(ds, "Foto_ID"); foto > 0) a->FieldByName(QStringLiteral("Foto_ID"))->SetValue(Foto_Copy(c, foto));
        a->Post();
        const qint64 archiveId = a->FieldByName(QStringLiteral("ID"))->AsLargeInt();

        ds->DisableControls();
        disabled = true;
        if (!ds->IsEditing()) ds->Edit();
        TField* hb = ds->FindField(QStringLiteral("Handbuch"));
        TField* autoNr = ds->FindField(QStringLiteral("AutoNr"));
        if (t.Renumber && autoNr && autoNr->AsInteger() == 1 && hb && !hb->AsString().isEmpty()) {
            const QString stored = hb->AsString();
            const QString oldPath = DirMacroToPath(stored);
            const bool oldExists = QFileInfo(oldPath).isFile();
            QString name = stored;
            int nr = 0;
            bool newExists = false;
            // Counts up until a name is free: with "Plan3.pdf" in use and "Plan4.pdf" present, the
            // result is "Plan5.pdf". When the old file does not exist, one step is enough and
            // nothing is copied.
            do {
                nr = FileNameGetNr(name) + 1;
                name = FileNameSetNr(name, nr);
                newExists = QFileInfo::exists(DirMacroToPath(name));
            } while (oldExists && newExists);
            bool take = true;
            if (oldExists && !newExists) {
                const QString newPath = DirMacroToPath(name);
                // The file is copied rather than renamed, since the archive row goes on naming the
                // old one.
                if (QFile::copy(oldPath, newPath)) copiedTo = newPath;
                else {
                    ErrMsgLog(QStringLiteral("Error: Connot copy file: \"%1\" to \"%2\"").arg(oldPath, newPath), 0,
                              TColor(0xC0C0FF));
                    take = false;  // the head keeps the file it has
                }
            }
            if (take) {
                SetWritable(ds->FieldByName(QStringLiteral("Nr")), nr);
                SetWritable(hb, name);
            }
        }
        // Clearing the version makes the head unreleased again, and VersionMenuState will offer
        // New for it.
        SetWritable(ds->FieldByName(QStringLiteral("Version")), QVariant());
        SetWritable(ds->FieldByName(QStringLiteral("ID_ID_Version")), QVariant());
        ds->Post();
        tx.Commit();
        ds->EnableControls();
        return archiveId;
    } catch (...) {
        // The file system takes no part in the transaction, so the new file has to be removed
        // here. Controls are enabled only if they were disabled, which keeps the calls paired.
        if (!copiedTo.isEmpty()) QFile::remove(copiedTo);
        if (disabled) ds->EnableControls();
        throw;
    }
}

QString VersionFamilySQL(const TVersionTable& t)
{
    return t.ListSelect + QStringLiteral("\nWHERE ID=:root\n OR ID_ID_Version=:root");
}

qint64 VersionRoot(TDataSet* ds)
{
    // An archived row leads to its head and a head to itself, so either gives the value for :root
    // in VersionFamilySQL.
    const qint64 v = Id(ds, "ID_ID_Version");
    return v > 0 ? v : Id(ds, "ID");
}
