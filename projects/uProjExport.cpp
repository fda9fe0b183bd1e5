/*
 * Copies one project, with the rows it refers to, into a SQLite file, builds a parts list and a
 * material list in memory from the positions, and creates a project's folders. The export works on
 * a temporary file beside the target: a walker copies rows there in one transaction, and a rename
 * puts the result in place after an integrity check. During schema creation it borrows the global
 * schema variables, which are then restored. Both lists walk the position dataset, merge positions
 * that count as the same part into one row, and look up linked names through a cache. The detail
 * queries expect a variant ID in :VID.
 */
#include "projects/uProjExport.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "contacts/uAdr.h"
#include "db/QueryFactory.h"
#include "db/SQLiteFile.h"
#include "db/uDatenbank.h"
#include "documents/uHandbuch.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <cstdio>
#include <functional>

namespace {

// A missing column and a NULL both give 0. The walkers treat 0 and below as "no link", so callers
// need no test of their own.
qint64 ExportIdOf(TDataSet* ds, const char* column)
{
    TField* f = ds->FindField(QLatin1String(column));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// Writes a field whatever its read-only flag (GUID and stamp columns are kept read-only).
void Put(TField* f, const QVariant& v)
{
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(v);
    // The old flag goes back, so the field is writable just for this one assignment.
    f->SetReadOnly(ro);
}

// The schema builder works on globals; they go back to the main connection's.
class TSchemaScope {
public:
    // The globals are copied here, so the scope must be opened before the file connection is
    // connected or its tables are created.
    TSchemaScope() : conn_(SchemaConnection), kind_(SchemaDBKind), open_(SchemaQuoteOpen), close_(SchemaQuoteClose) {}
    // Runs on an exception too, so a failed connect or schema creation leaves the globals as they
    // were found.
    ~TSchemaScope()
    {
        SchemaConnection = conn_;
        SchemaDBKind = kind_;
        SchemaQuoteOpen = open_;
        SchemaQuoteClose = close_;
    }

private:
    TZConnection* conn_;
    int kind_;
    QString open_, close_;
};

// Copies rows under their original IDs, so the links between them stay valid in the file. A row
// whose ID the file already has is left as it is, not refreshed. Both connections are borrowed and
// must outlive the object.
class TProjExporter {
public:
    TProjExporter(TZConnection* main, TZConnection* file) : main_(main), file_(file) {}

    // Takes the project row and the rows that name it in ID_ID_Version. Positions and history are
    // read for p alone, not for those further rows.
    void Run(qint64 p)
    {
        auto rows = Read(QStringLiteral("SELECT * FROM projekt WHERE ID=:P\n OR ID_ID_Version=:P"), p);
        for (rows->First(); !rows->Eof(); rows->Next()) {
            // Skipping here also skips the row's references: they are walked just for rows that
            // are new to the file.
            if (InFile(QStringLiteral("projekt"), ExportIdOf(rows.get(), "ID"))) continue;
            Foto(ExportIdOf(rows.get(), "Foto_ID"));
            Adr(ExportIdOf(rows.get(), "Adr_ID"));
            Bauteil(ExportIdOf(rows.get(), "Bauteil_ID"), ExportIdOf(rows.get(), "BauteilVariante_ID"));
            Copy(rows.get(), QStringLiteral("projekt"));
            Version(ExportIdOf(rows.get(), "ProjektVersion_ID"));
        }
        auto pos = Read(QStringLiteral("SELECT * FROM projektpos WHERE Projekt_ID=:P"), p);
        for (pos->First(); !pos->Eof(); pos->Next()) {
            if (InFile(QStringLiteral("projektpos"), ExportIdOf(pos.get(), "ID"))) continue;
            Foto(ExportIdOf(pos.get(), "Foto_ID"));
            Bauteil(ExportIdOf(pos.get(), "Bauteil_ID"), ExportIdOf(pos.get(), "BauteilVariante_ID"));
            Copy(pos.get(), QStringLiteral("projektpos"));
        }
        auto hist = Read(QStringLiteral("SELECT * FROM historie WHERE Projekt_ID=:P"), p);
        for (hist->First(); !hist->Eof(); hist->Next()) {
            if (InFile(QStringLiteral("historie"), ExportIdOf(hist.get(), "ID"))) continue;
            Foto(ExportIdOf(hist.get(), "Foto_ID"));
            // The links would point at rows the file does not get.
            Copy(hist.get(), QStringLiteral("historie"), [](TDataSet* t) {
                // Projekt_ID and Foto_ID keep their values, because the export walks those rows as
                // well.
                for (const char* c : {"ProjektPos_ID", "Kosten_ID", "Adr_ID", "AdrK_ID"})
                    if (TField* f = t->FindField(QLatin1String(c))) Put(f, QVariant());
            });
        }
    }

private:
    TZConnection* main_;
    TZConnection* file_;

    // The SQL may call its parameter P or ID; whichever of the two exists gets the value. The
    // query comes back open, and the caller owns it.
    std::unique_ptr<TZReadOnlyQuery> Read(const QString& sql, qint64 id)
    {
        auto q = CreateROQuery(main_);
        q->SQL.SetText(sql);
        for (const char* p : {"P", "ID"})
            if (TParam* prm = q->Params.FindParam(QLatin1String(p))) prm->SetValue(id);
        q->Open();
        return q;
    }

    // Asks through the connection that also writes, so rows posted earlier in the still open
    // transaction are found. This is what keeps a photo or address shared by several positions
    // from being inserted twice.
    bool InFile(const QString& table, qint64 id)
    {
        auto q = CreateROQuery(file_);
        q->SQL.SetText(QStringLiteral("SELECT ID FROM ") + file_->QuoteIdentifier(table) + QStringLiteral(" WHERE ID=:ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        return !q->IsEmpty();
    }

    // Appends the current row of src to the file's table; adjust runs before the post.
    void Copy(TDataSet* src, const QString& table, const std::function<void(TDataSet*)>& adjust = {})
    {
        auto t = CreateQuery(file_);
        // Selecting by the ID to be copied normally opens an empty set, since callers have checked
        // InFile; the query then serves to append the row.
        t->SQL.SetText(QStringLiteral("SELECT * FROM ") + file_->QuoteIdentifier(table) + QStringLiteral(" WHERE ID=:ID"));
        t->ParamByName(QStringLiteral("ID"))->SetValue(ExportIdOf(src, "ID"));
        t->Open();
        // Called with save off, so that the new row stays unposted and can still be changed below.
        ExportCopyRecord(src, t.get(), false);
        // ExportCopyRecord appended nothing, for instance because the target already stands on
        // this ID, so there is nothing to post.
        if (!t->IsEditing()) return;
        // Columns that IsAdrSecretColumn picks out are set to NULL before the post, so their
        // values are not written to the export file.
        if (table == QLatin1String("adr"))
            for (int i = 0; i < t->FieldCount(); ++i)
                if (IsAdrSecretColumn(t->Fields(i)->FieldName())) Put(t->Fields(i), QVariant());
        if (adjust) adjust(t.get());
        t->Post();
    }

    // The single-row pattern: a row the file has ends the walk, else its
    // references go first, then the row.
    void Single(const QString& table, qint64 id, const std::function<void(TDataSet*)>& refs)
    {
        // Unlinked rows and rows already present end here, before the main database is read.
        if (id <= 0 || InFile(table, id)) return;
        auto src = Read(QStringLiteral("SELECT * FROM ") + main_->QuoteIdentifier(table) + QStringLiteral(" WHERE ID=:ID"), id);
        if (src->IsEmpty()) return;
        if (refs) refs(src.get());
        Copy(src.get(), table);
    }

    // Takes photo n together with the rows whose ID_ID is n. If n itself is in the file, the whole
    // group is skipped; otherwise each row is tested, as some of the group may have arrived
    // earlier.
    void Foto(qint64 n)
    {
        if (n <= 0 || InFile(QStringLiteral("foto"), n)) return;
        auto src = Read(QStringLiteral("SELECT * FROM foto WHERE ID=:ID\n OR ID_ID=:ID"), n);
        for (src->First(); !src->Eof(); src->Next())
            if (!InFile(QStringLiteral("foto"), ExportIdOf(src.get(), "ID"))) Copy(src.get(), QStringLiteral("foto"));
    }

    void Adr(qint64 id)
    {
        Single(QStringLiteral("adr"), id, [this](TDataSet* r) { Foto(ExportIdOf(r, "Foto_ID")); });
    }

    // Walks up through ID_ID before writing, so parents go first: with 7 under 3 and 3 under 1,
    // the rows are written as 1, 3, 7. Kiste and Version follow the same pattern.
    void TreeTyp(qint64 id)
    {
        Single(QStringLiteral("tree_typ"), id, [this](TDataSet* r) {
            TreeTyp(ExportIdOf(r, "ID_ID"));
            Foto(ExportIdOf(r, "Foto_ID"));
        });
    }

    void Gehause(qint64 id)
    {
        Single(QStringLiteral("gehause"), id, [this](TDataSet* r) { Foto(ExportIdOf(r, "Foto_ID")); });
    }

    void Kiste(qint64 id)
    {
        Single(QStringLiteral("kiste"), id, [this](TDataSet* r) {
            Kiste(ExportIdOf(r, "ID_ID"));
            Foto(ExportIdOf(r, "Foto_ID"));
        });
    }

    void Version(qint64 id)
    {
        Single(QStringLiteral("projektversion"), id, [this](TDataSet* r) {
            Version(ExportIdOf(r, "ID_ID"));
            Bauteil(ExportIdOf(r, "Bauteil_ID"), ExportIdOf(r, "BauteilVariante_ID"));
            Foto(ExportIdOf(r, "Foto_ID"));
        });
    }

    // Takes part a and, where it applies, variant b. Without a part nothing is copied, even if b
    // is set. A part already in the file does not end the method, so a further variant of it can
    // still be added.
    void Bauteil(qint64 a, qint64 b)
    {
        if (a <= 0) return;
        Single(QStringLiteral("bauteil"), a, [this](TDataSet* r) {
            TreeTyp(ExportIdOf(r, "tree_typ_ID"));
            Foto(ExportIdOf(r, "Foto_ID"));
        });
        bool newVariant = false;
        if (b > 0 && !InFile(QStringLiteral("bauteilvariante"), b)) {
            auto v = Read(QStringLiteral("SELECT * FROM bauteilvariante WHERE ID=:ID"), b);
            // The variant must belong to part a. A variant of another part is left out, and the
            // method goes on as if none had been given.
            if (!v->IsEmpty() && ExportIdOf(v.get(), "Bauteil_ID") == a) {
                Gehause(ExportIdOf(v.get(), "Gehause_ID"));
                Kiste(ExportIdOf(v.get(), "Kiste_ID"));
                Adr(ExportIdOf(v.get(), "Adr_ID"));
                Foto(ExportIdOf(v.get(), "Foto_ID"));
                Copy(v.get(), QStringLiteral("bauteilvariante"));
                newVariant = true;
            }
        }
        // With a variant just copied, its own bauteiladr rows are taken; otherwise those with no
        // variant. For a=5, b=12 and 12 new to the file, that means rows with Bauteil_ID 5 and
        // BauteilVariante_ID 12; for a=5, b=0, rows of part 5 whose variant is NULL or 0.
        auto q = CreateROQuery(main_);
        q->SQL.Add(QStringLiteral("SELECT * FROM bauteiladr"));
        q->SQL.Add(QStringLiteral(" WHERE Bauteil_ID=:A"));
        q->SQL.Add(newVariant ? QStringLiteral(" AND BauteilVariante_ID=:B")
                              : QStringLiteral(" AND (BauteilVariante_ID IS NULL OR BauteilVariante_ID=0)"));
        q->ParamByName(QStringLiteral("A"))->SetValue(a);
        if (newVariant) q->ParamByName(QStringLiteral("B"))->SetValue(b);
        q->Open();
        for (q->First(); !q->Eof(); q->Next()) {
            if (InFile(QStringLiteral("bauteiladr"), ExportIdOf(q.get(), "ID"))) continue;
            Adr(ExportIdOf(q.get(), "Adr_ID"));
            Foto(ExportIdOf(q.get(), "Foto_ID"));
            Copy(q.get(), QStringLiteral("bauteiladr"));
        }
    }
};

// A unique empty file beside the target; only this export writes it.
QString WorkFileBeside(const QString& target)
{
    // Lies in the target's folder so that the final rename stays on one file system. Qt replaces
    // the XXXXXX with a unique part.
    QTemporaryFile t(target + QStringLiteral(".XXXXXX.part"));
    // The file has to outlive this object, so the caller takes over its removal.
    t.setAutoRemove(false);
    if (!t.open()) throw Exception(QStringLiteral("Cannot write beside \"%1\": %2").arg(target, t.errorString()));
    const QString name = t.fileName();
    t.close();
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return name;
}

}  // namespace

// Appends the current row of source to target, matching columns by name; columns the target lacks
// are dropped. With save off, the target is left in insert state and the caller must post or
// cancel.
void ExportCopyRecord(TDataSet* source, TDataSet* target, bool save)
{
    if (!source || !target || !source->Active() || !target->Active() || source->IsEmpty()) return;
    TField* sid = source->FindField(QStringLiteral("ID"));
    TField* tid = target->FindField(QStringLiteral("ID"));
    // 0 stands for "target has no current row or no ID".
    const qint64 targetId = !tid || target->IsEmpty() || tid->IsNull() ? 0 : tid->AsLargeInt();
    // Guards against doubling a row: with source ID 12 and the target standing on 12, nothing is
    // appended. Just the target's current row is compared, not the whole table.
    if (sid && !sid->IsNull() && sid->AsLargeInt() == targetId) return;
    target->Append();
    for (int i = 0; i < source->FieldCount(); ++i) {
        TField* s = source->Fields(i);
        TField* t = target->FindField(s->FieldName());
        // NULLs are not written, so such a column keeps whatever the appended row starts with.
        if (!t || s->IsNull() || t->Calculated()) continue;
        // Text targets get the value as it is and other targets get raw bytes, which keeps binary
        // data from passing through a string conversion. A column named Bild is handled this way
        // whatever type it reports.
        if (s->DataType() == TFieldType::ftBlob || s->IsMemoType() || s->FieldName().compare(QLatin1String("Bild"), Qt::CaseInsensitive) == 0) {
            if (t->IsMemoType() || t->IsStringType()) Put(t, s->Value());
            else Put(t, s->AsBytes());
        } else if (s->IsDateTimeType()) {
            Put(t, s->AsDateTime());
        } else {
            Put(t, s->Value());
        }
    }
    // The copy must not carry the source row's GUIDs, so both columns are emptied after the loop
    // has filled them.
    for (const char* c : {"IDGUID", "IDGUIDT"})
        if (TField* f = target->FindField(QLatin1String(c))) Put(f, QVariant());
    if (save) target->Post();
}

// Creates the export file or adds to an existing one. The target is not touched before the final
// rename, so a failure on the way leaves the old file as it was. A project ID of 0 or less does
// nothing.
void ExportProjectToFile(TZConnection* main, qint64 projectId, const QString& fileName)
{
    TRACE(QStringLiteral("TfrmMain.mnPExportClick"));
    if (projectId <= 0) return;
    const QString target = QFileInfo(fileName).absoluteFilePath();
    if (QFileInfo(target).isDir()) throw Exception(QStringLiteral("\"%1\" is a folder").arg(target));
    const bool existed = QFileInfo::exists(target);
    if (existed) {
        // Checked before the work file is made, so an unsuitable target is refused without leaving
        // anything behind.
        const QString problem = SQLiteFileProblem(target);
        if (!problem.isEmpty()) throw EDatabaseError(problem);
    }
    const QString work = WorkFileBeside(target);
    try {
        // Rows already collected in the file are kept: the work starts from a copy.
        if (existed) {
            // QFile::copy does not overwrite, so the empty placeholder has to go first.
            QFile::remove(work);
            if (!QFile::copy(target, work)) throw Exception(QStringLiteral("Cannot read the file \"%1\"").arg(target));
            QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        TZConnection file(QStringLiteral("dbProjExport"));
        file.Protocol = QStringLiteral("sqlite-3");
        file.Database = work;
        file.ClientCodepage = QStringLiteral("UTF-8");
        {
            // The inner block ends the scope early: the globals belong to the main connection
            // again before rows are copied.
            TSchemaScope scope;
            file.Connect();
            // The bauteil table stands for the whole schema: if it is missing, the file is taken
            // as new and all tables are created.
            if (!file.Tables().contains(QStringLiteral("bauteil"), Qt::CaseInsensitive)) {
                file.Disconnect();
                CreateTables(&file, 0);
            }
        }
        // The connection was closed for CreateTables, so it may need opening again here.
        if (!file.Connected()) file.Connect();
        file.ClearColumnCache();
        try {
            // All rows go in under one transaction, so the file gets the complete set or none of
            // this run.
            TTransactionGuard tx(file);
            TProjExporter(main, &file).Run(projectId);
            tx.Commit();
        } catch (...) {
            // The file must be closed before the outer handler deletes it; an open file cannot be
            // removed on some platforms.
            file.Disconnect();
            throw;
        }
        // Closed before the check and the rename, so both see a finished file that this connection
        // no longer holds.
        file.Disconnect();
        const QString check = SQLiteIntegrity(work);
        if (check != QLatin1String("ok")) throw Exception(QStringLiteral("The export file is not sound: ") + check);
        // On POSIX systems std::rename replaces an existing target in one step, whereas
        // QFile::rename refuses when the target exists.
        if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(target).constData()) != 0)
            throw Exception(QStringLiteral("Cannot write the file \"%1\"").arg(target));
    } catch (...) {
        QFile::remove(work);
        throw;
    }
    ErrMsgLog(QStringLiteral("Export Projekt: ") + target, 0, 0);
}

// ---- bill of materials and material list ----------------------------------

namespace {

QString Str(TDataSet* ds, const char* f)
{
    TField* x = ds->FindField(QLatin1String(f));
    return x ? x->AsString() : QString();
}

double Num(TDataSet* ds, const char* f)
{
    TField* x = ds->FindField(QLatin1String(f));
    return x && !x->IsNull() ? x->AsFloat() : 0;
}

// Walks the positions as listed, status 5 left out, and returns to the row.
void WalkPositions(TDataSet* pos, const std::function<void()>& each)
{
    // The callback gets no argument: it reads the current row of pos and must not move it, or the
    // walk would skip or repeat positions.
    if (!pos || !pos->Active() || pos->IsEmpty()) return;
    pos->CheckBrowseMode();
    pos->DisableControls();
    const qint64 keep = ExportIdOf(pos, "ID");
    try {
        for (pos->First(); !pos->Eof(); pos->Next()) {
            TField* st = pos->FindField(QStringLiteral("Status"));
            if (st && !st->IsNull() && st->AsInteger() == 5) continue;
            each();
        }
    } catch (...) {
        // The cursor and the controls are restored on failure as well; without EnableControls the
        // bound views would stay frozen.
        if (keep > 0) pos->Locate(QStringLiteral("ID"), keep);
        pos->EnableControls();
        throw;
    }
    if (keep > 0) pos->Locate(QStringLiteral("ID"), keep);
    pos->EnableControls();
}

// The row of the list whose predicate holds, current; false when none.
bool FindRow(TMemDataset& list, const std::function<bool()>& match)
{
    // On success the list stays on the matching row, so the caller can call Edit at once. The
    // predicate reads the list's current row itself.
    for (list.First(); !list.Eof(); list.Next())
        if (match()) return true;
    return false;
}

// "" and "R1" give "R1"; "R1" and "R2" give "R1, R2".
QString JoinSymbol(const QString& have, const QString& add) { return have.isEmpty() ? add : have + QStringLiteral(", ") + add; }

// Matches rows of the variant itself or of variants sharing its BauteilVerwandt_ID: if 12 and 15
// are both in group 4, :VID = 12 finds rows of both. A NULL group adds nothing, because a
// comparison with NULL is not true. For the same reason each exclusion also tests IS NULL;
// otherwise variants with an unset flag would drop out.
const char* const kRelatedCondition[] = {
    " WHERE (b.BauteilVariante_ID = :VID ",
    "   AND (l.Art<>1 OR l.Art IS NULL) AND (l.Geloescht IS NULL OR l.Geloescht <> 1)",
    "   AND (NOT(l.BWare IN (6,7)) OR l.BWare IS NULL))",
    "OR",
    " b.BauteilVariante_ID IN",
    "   (SELECT ID FROM bauteilvariante WHERE BauteilVerwandt_ID =",
    "     (SELECT BauteilVerwandt_ID FROM bauteilvariante WHERE ID= :VID )",
    "     AND (Art<>1 OR Art IS NULL) AND (Geloescht IS NULL OR Geloescht <> 1)",
    "     AND (NOT(BWare IN (6,7)) OR BWare IS NULL)",
    "   )",
};

// The condition uses the aliases b and l, so the lines passed in must name the main table b and
// join bauteilvariante as l.
QString WithRelated(QStringList lines)
{
    for (const char* l : kRelatedCondition) lines << QLatin1String(l);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// The outer joins keep bauteiladr rows that have no matching address; their address columns are
// then NULL.
QString BOMDetailSQL()
{
    // "Lieferant" is the name the shipped template prints.
    return WithRelated({QStringLiteral("SELECT b.*, l.ArtikelNr, l.ArtikelNr2, l.Barcode, a.Bezeichnung AS AdrBezeichnung  "),
                        QStringLiteral(", a.Bezeichnung AS Lieferant"), QStringLiteral(" FROM bauteiladr b "),
                        QStringLiteral(" LEFT JOIN bauteilvariante l ON (l.ID=b.BauteilVariante_ID) "),
                        QStringLiteral(" LEFT JOIN adr a ON (a.ID=b.Adr_ID) ")});
}

// The name of a row the positions link to, read once per walk.
static QString LinkedName(QHash<QString, QString>& names, TZConnection* db, const char* table, qint64 id)
{
    if (id <= 0 || !db) return QString();
    // Table and ID together form the key, for example "bauteil12", since IDs repeat across tables.
    const QString key = QLatin1String(table) + QString::number(id);
    if (auto it = names.constFind(key); it != names.constEnd()) return *it;
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM ") + QLatin1String(table) + QStringLiteral(" WHERE ID=:ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    const QString n = q->IsEmpty() ? QString() : q->Fields(0)->AsString();
    // An empty result is stored too, so a link to a missing row is queried just once.
    names.insert(key, n);
    return n;
}

QString MaterialDetailSQL()
{
    // "Kiste" is the name the shipped template prints.
    return WithRelated({QStringLiteral("SELECT b.*, l.ArtikelNr, l.ArtikelNr2, l.Barcode, l.Bezeichnung AS VBez, "),
                        QStringLiteral("k.Bezeichnung AS KBez, k.Lagerort "), QStringLiteral(", k.Bezeichnung AS Kiste"),
                        QStringLiteral(" FROM bauteilkiste b "),
                        QStringLiteral(" LEFT JOIN bauteilvariante l ON (l.ID=b.BauteilVariante_ID) "),
                        QStringLiteral(" LEFT JOIN kiste k ON (k.ID=b.Kiste_ID) ")});
}

// Sums positions into one row per variant, or per Wert and Gehause where there is no variant. R1
// and R2, both 10k in 0805 with Menge 1 and no variant, become "R1, R2" with Menge 2. Wert,
// Gehause and Verwandt are set on each pass, so a merged row shows those of its last position.
void BuildBOMList(TDataSet* pos, TMemDataset& bom, TZConnection* db)
{
    TRACE(QStringLiteral("TfrmMain.mnPPExpBOMClick"));
    if (bom.Active()) bom.Close();
    bom.AddFieldDef(QStringLiteral("Symbol"), TFieldType::ftString, 2000);
    bom.AddFieldDef(QStringLiteral("Wert"), TFieldType::ftString, 400);
    bom.AddFieldDef(QStringLiteral("Gehause"), TFieldType::ftString, 400);
    bom.AddFieldDef(QStringLiteral("Menge"), TFieldType::ftFloat);
    bom.AddFieldDef(QStringLiteral("Bauteil"), TFieldType::ftString, 400);
    bom.AddFieldDef(QStringLiteral("bauteilvariante"), TFieldType::ftString, 400);
    bom.AddFieldDef(QStringLiteral("Bauteil_ID"), TFieldType::ftInteger);
    bom.AddFieldDef(QStringLiteral("BauteilVariante_ID"), TFieldType::ftInteger);
    bom.AddFieldDef(QStringLiteral("Verwandt"), TFieldType::ftInteger);
    bom.CreateTable();
    auto set = [&bom](const char* f, const QVariant& v) { bom.FieldByName(QLatin1String(f))->SetValue(v); };
    QHash<QString, QString> names;
    auto nameOf = [&](const char* column, const char* table, const char* idColumn) {
        // A name column in the positions takes precedence, even when it is empty; the database is
        // asked just when the column is absent.
        if (pos->FindField(QLatin1String(column))) return Str(pos, column);
        return LinkedName(names, db, table, ExportIdOf(pos, idColumn));
    };
    WalkPositions(pos, [&] {
        const qint64 vid = ExportIdOf(pos, "BauteilVariante_ID");
        const QString wert = Str(pos, "Wert"), geh = Str(pos, "Gehause");
        // NULL reads as 0 here, so positions with a NULL variant are merged by value and package,
        // unlike in BuildMaterialList.
        if (vid != 0) {
            if (FindRow(bom, [&] { return ExportIdOf(&bom, "BauteilVariante_ID") == vid; })) bom.Edit();
            else {
                bom.Append();
                set("Bauteil", nameOf("Bauteil", "bauteil", "Bauteil_ID"));
                set("bauteilvariante", nameOf("BauteilVariante", "bauteilvariante", "BauteilVariante_ID"));
                set("Bauteil_ID", ExportIdOf(pos, "Bauteil_ID"));
                set("BauteilVariante_ID", vid);
            }
        } else {
            if (FindRow(bom, [&] { return ExportIdOf(&bom, "BauteilVariante_ID") == 0 && Str(&bom, "Wert") == wert && Str(&bom, "Gehause") == geh; }))
                bom.Edit();
            else {
                bom.Append();
                // With no part name, Wert takes its place and Bauteil_ID becomes 0, so the row
                // does not show a value under a part's ID.
                const QString part = nameOf("Bauteil", "bauteil", "Bauteil_ID");
                set("Bauteil", part.isEmpty() ? wert : part);
                set("Bauteil_ID", part.isEmpty() ? 0 : ExportIdOf(pos, "Bauteil_ID"));
                set("bauteilvariante", geh);
                set("BauteilVariante_ID", 0);
            }
        }
        set("Symbol", JoinSymbol(Str(&bom, "Symbol"), Str(pos, "Symbol")));
        set("Wert", wert);
        set("Gehause", geh);
        set("Verwandt", ExportIdOf(pos, "Verwandt"));
        set("Menge", Num(&bom, "Menge") + Num(pos, "Menge"));
        bom.Post();
    });
}

// Keeps the columns of the positions, unlike the fixed set of the parts list. Symbols are joined
// and Menge is summed; the other columns come from the first position of each group.
void BuildMaterialList(TDataSet* pos, TMemDataset& m)
{
    TRACE(QStringLiteral("TfrmMain.mnPPExpMaterialClick"));
    if (m.Active()) m.Close();
    if (!pos || !pos->Active()) return;
    for (int i = 0; i < pos->FieldCount(); ++i) {
        TField* f = pos->Fields(i);
        m.AddFieldDef(f->FieldName(), f->DataType(), f->Size());
    }
    // The shipped template prints the part and variant names, which the positions only link.
    for (const char* n : {"Bauteil", "bauteilvariante"})
        if (!pos->FindField(QLatin1String(n))) m.AddFieldDef(QLatin1String(n), TFieldType::ftString, 400);
    m.CreateTable();
    // Field definitions carry just name, type and size, so the display formats are copied once the
    // fields exist.
    for (int i = 0; i < pos->FieldCount(); ++i)
        if (TField* f = m.FindField(pos->Fields(i)->FieldName())) f->DisplayFormat = pos->Fields(i)->DisplayFormat;
    // Name lookups need the connection of the position query. With another kind of dataset db
    // stays null and the looked-up names are empty.
    auto* posQuery = dynamic_cast<TZAbstractQuery*>(pos);
    TZConnection* db = posQuery ? posQuery->Connection : nullptr;
    QHash<QString, QString> names;
    auto nameOf = [&](const char* table, const char* idColumn) { return LinkedName(names, db, table, ExportIdOf(pos, idColumn)); };
    WalkPositions(pos, [&] {
        TField* pv = pos->FindField(QStringLiteral("BauteilVariante_ID"));
        // Three cases: NULL gets a row of its own, 0 merges with rows of equal Wert and Gehause,
        // and a real ID such as 12 merges on the ID alone.
        const bool nullVariant = !pv || pv->IsNull();
        const qint64 vid = nullVariant ? 0 : pv->AsLargeInt();
        const QString wert = Str(pos, "Wert"), geh = Str(pos, "Gehause");
        // A NULL variant never matches: such positions stand on their own.
        const bool found = !nullVariant && FindRow(m, [&] {
            TField* mv = m.FindField(QStringLiteral("BauteilVariante_ID"));
            if (!mv || mv->IsNull() || mv->AsLargeInt() != vid) return false;
            return vid != 0 || (Str(&m, "Wert") == wert && Str(&m, "Gehause") == geh);
        });
        if (found) {
            m.Edit();
            m.FieldByName(QStringLiteral("Symbol"))->SetAsString(JoinSymbol(Str(&m, "Symbol"), Str(pos, "Symbol")));
            m.FieldByName(QStringLiteral("Menge"))->SetAsFloat(Num(&m, "Menge") + Num(pos, "Menge"));
        } else {
            m.Append();
            for (int i = 0; i < pos->FieldCount(); ++i) {
                TField* s = pos->Fields(i);
                const QString n = s->FieldName();
                // One list row can stand for several positions, so it takes over none of their
                // identities.
                if (n == QLatin1String("ID") || n == QLatin1String("IDGUID") || n == QLatin1String("IDGUIDT")) continue;
                if (TField* t = m.FindField(n)) t->SetValue(s->Value());
            }
            // Filled in just when the positions lack the column; otherwise the loop above has
            // already copied it.
            if (!pos->FindField(QStringLiteral("Bauteil")))
                m.FieldByName(QStringLiteral("Bauteil"))->SetAsString(nameOf("bauteil", "Bauteil_ID"));
            if (!pos->FindField(QStringLiteral("bauteilvariante")))
                m.FieldByName(QStringLiteral("bauteilvariante"))->SetAsString(nameOf("bauteilvariante", "BauteilVariante_ID"));
        }
        m.Post();
    });
}

// ---- folders ------------------------------------------------------------------

TProjFolderResult MakeProjFolders(const QStringList& templateLines, TDataSet* record)
{
    TRACE(QStringLiteral("TfrmMain.mnPVerzClick"));
    TProjFolderResult r;
    TField* name = record ? record->FindField(QStringLiteral("Bezeichnung")) : nullptr;
    // Without a record or a project name no folder is made, and the result comes back empty.
    if (!name || name->AsString().isEmpty()) return r;
    // The time is read once and passed in, so all template lines are worked out for the same
    // moment.
    const TPartFolderResult f = MakePartFolders(templateLines, record, QDateTime::currentDateTime());
    r.created = f.created;
    r.first = f.first;
    r.refused = f.refused;
    return r;
}
