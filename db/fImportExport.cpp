/*
 * Copies the program's tables between the main database and a SQLite file, in either direction,
 * and provides the dialog that starts it. An export fills a temporary file and renames it at the
 * end; an import empties the main tables and refills them in one transaction. Both directions walk
 * the same table list, in which dependent tables stand before their parents: emptying goes
 * forward, filling goes backward. The Import... helpers return the SQL that differs between
 * database kinds, and CopyRows moves the rows. The dialog passes the marked tables and a progress
 * callback to TDatabaseCopy, and its CloseResult tells the caller whether the lists must be read
 * again.
 */
#include "db/fImportExport.h"

#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "db/RecordGuid.h"
#include "db/uDatenbank.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {
// Fills in the settings only; the caller connects afterwards, through ConnectFile, so that a
// failure to open the file can be told from later errors.
void SetupFileConnection(TZConnection& c, const QString& file)
{
    c.Protocol = QStringLiteral("sqlite-3");
    c.Database = file;
    c.ClientCodepage = QStringLiteral("UTF-8");
}

// A table counts as present when the connection reports at least one column for it.
bool HasTable(TZConnection* c, const QString& table) { return !c->TableColumns(table).isEmpty(); }

qint64 CountRows(TZConnection* c, const QString& table)
{
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT COUNT(*) AS Cnt FROM ") + c->QuoteIdentifier(table));
    q->Open();
    const qint64 n = q->IsEmpty() ? 0 : q->Fields(0)->AsLargeInt();
    q->Close();
    return n;
}

// True when "_ID" occurs anywhere after the first character, in any case: "Projekt_ID" is found at
// position 7, while the key column "ID" is not matched and keeps its value in CopyRows.
bool IsReferenceColumn(const QString& name)
{
    return name.toUpper().indexOf(QLatin1String("_ID"), 1) > 0;
}

// One counter serves a whole run: maximum is the sum of the rows of all tables and is set before
// the first copy, position runs on from table to table.
struct TCopyCounter {
    int position = 0;
    int maximum = 0;
};

// Copies every row of a table; the destination table is empty except for
// param's version row on import.
void CopyRows(TZConnection* from, TZConnection* to, const QString& table, bool import,
              const std::function<void(const QString&, int, int)>& progress, TCopyCounter& counter)
{
    TRACE(QStringLiteral("Tbl: ") + table);
    const QStringList srcCols = from->TableColumns(table);
    QStringList cols, srcNames;
    const int kind = to->Kind();
    // Log each destination column that cannot be written; the next loop leaves these out of the
    // copy.
    for (const TColumnInfo& info : to->TableColumnInfo(table)) {
        if (ImportColumnWritable(kind, info.typeName)) continue;
        ErrMsgLog(QStringLiteral("Cannot modify Field: ") + table + QLatin1Char('.') + info.name +
                  QStringLiteral(" (fDest.CanModify)"));
    }
    // cols and srcNames are parallel lists: entry i of one is the destination name, of the other
    // the source's spelling of it. Columns are paired by name regardless of case, so their order
    // may differ. A column found on one side only is not copied; in the destination it falls back
    // to its default.
    for (const TColumnInfo& info : to->TableColumnInfo(table)) {
        if (!ImportColumnWritable(kind, info.typeName)) continue;
        for (const QString& s : srcCols)
            if (s.compare(info.name, Qt::CaseInsensitive) == 0) {
                cols << info.name;
                srcNames << s;
            }
    }
    if (cols.isEmpty()) return;
    // Indexed like cols; the row loop needs it to decide whether a NULL may be bound.
    QVector<bool> notNull(cols.size(), false);
    for (const TColumnInfo& info : to->TableColumnInfo(table))
        for (int i = 0; i < cols.size(); ++i)
            if (info.name.compare(cols[i], Qt::CaseInsensitive) == 0) notNull[i] = info.notNull;
    const QString qt = to->QuoteIdentifier(table);
    const bool param = table.compare(QLatin1String("param"), Qt::CaseInsensitive) == 0;
    auto src = CreateROQuery(from);
    src->SQL.SetText(QStringLiteral("SELECT * FROM ") + from->QuoteIdentifier(table) +
                     (srcCols.contains(QStringLiteral("ID"), Qt::CaseInsensitive) ? QStringLiteral(" ORDER BY ID") : QString()));
    src->SetUniDirectional(true);  // one pass per table: memory stays flat on large tables
    src->Open();
    bool versionRowThere = false;
    // The version row may have survived the emptying or not, depending on the database kind. If it
    // is there, the file's row with ParNr 1 must update it, since inserting would make a second
    // one.
    if (import && param) {
        auto probe = CreateROQuery(to);
        probe->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ParNr=1").arg(qt));
        probe->Open();
        versionRowThere = probe->Fields(0)->AsLargeInt() > 0;
        probe->Close();
    }
    for (src->First(); !src->Eof(); src->Next()) {
        // Counted before any row is skipped, so that position still reaches maximum when orphans
        // are left out.
        ++counter.position;
        if (progress) progress(table, counter.position, counter.maximum);
        TField* idField = src->FindField(QStringLiteral("ID"));
        const QString id = idField ? idField->AsString() : QString();
        if (import) {
            // Orphans that the program never stores: reported, not imported.
            auto orphan = [&](const char* t, const char* parent) {
                if (table.compare(QLatin1String(t), Qt::CaseInsensitive) != 0) return false;
                TField* f = src->FindField(QString::fromLatin1(parent));
                return f && !(f->AsLargeInt() > 0);
            };
            if (orphan("bauteilvariante", "Bauteil_ID") || orphan("projektpos", "Projekt_ID")) {
                ErrMsgLog(QStringLiteral("W: Import: row skipped, no parent: ") + table + QLatin1Char('.') + id, 0, 0xA0FFFF);
                continue;
            }
        }
        const bool version = import && param && versionRowThere && src->FindField(QStringLiteral("ParNr")) &&
                             src->FieldByName(QStringLiteral("ParNr"))->AsInteger() == 1;
        // Every row binds its own values: nothing passes from one row to the
        // next. A NULL for a column that must have a value leaves it to its default.
        QStringList names;
        QVariantList values;
        for (int i = 0; i < cols.size(); ++i) {
            TField* f = src->FieldByName(srcNames[i]);
            QVariant v = f->IsNull() ? QVariant() : f->Value();
            // A row without a GUID gets a new one on the way, in both directions; the source row
            // is not changed.
            if (f->IsNull() && cols[i].compare(QLatin1String("IDGUID"), Qt::CaseInsensitive) == 0) v = GetGUID(true);
            // An imported 0 in a reference column means no parent. It becomes NULL, because a
            // foreign key accepts NULL but would look for a parent with ID 0.
            if (import && !f->IsNull() && IsReferenceColumn(cols[i]) && f->IsNumeric() && f->AsLargeInt() == 0) v = QVariant();
            // Also catches a reference just turned from 0 into NULL. The column is then missing
            // from the statement instead of being bound as NULL, which the database would reject.
            if (!v.isValid() && notNull[i]) continue;
            // The existing version row keeps its own ID; only its other columns are overwritten.
            if (version && cols[i].compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) continue;
            names << to->QuoteIdentifier(cols[i]);
            values << v;
        }
        TZQuery ins;
        ins.Connection = to;
        QStringList marks;
        // Parameters are named by position, not by column, so a column name never has to be a
        // valid parameter name. Two columns ID and Name give "(:V0,:V1)". names, values and marks
        // must keep the same length and order.
        for (int i = 0; i < values.size(); ++i) marks << QStringLiteral(":V%1").arg(i);
        if (version) {
            QStringList sets;
            for (int i = 0; i < names.size(); ++i) sets << names[i] + QLatin1Char('=') + marks[i];
            ins.SQL.SetText(QStringLiteral("UPDATE %1 SET %2 WHERE ParNr=1").arg(qt, sets.join(QLatin1Char(','))));
        } else {
            ins.SQL.SetText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(qt, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        }
        for (int i = 0; i < values.size(); ++i) {
            TParam* p = ins.ParamByName(QStringLiteral("V%1").arg(i));
            if (values[i].isValid()) p->SetValue(values[i]);
            else p->Clear();
        }
        try {
            ins.ExecSQL();
        } catch (const EDatabaseError& e) {
            // Rethrown with the table and row ID added, as the database's own message need not say
            // which row failed; the SQL text is kept.
            throw EDatabaseError(QStringLiteral("%1: row ID %2 cannot be copied: %3").arg(table, id, e.Message()), e.Sql());
        }
    }
    src->Close();
}

// Foreign keys that an import of these tables would trip over (their own,
// and those pointing at them, whose ON DELETE actions would reach tables
// that are not imported).
std::vector<TSchemaForeignKey> KeysTouching(TZConnection* c, const QStringList& tables)
{
    std::vector<TSchemaForeignKey> keys;
    for (const TSchemaForeignKey& fk : SchemaForeignKeys()) {
        const QString t = QString::fromLatin1(fk.table), r = QString::fromLatin1(fk.refTable);
        if ((tables.contains(t, Qt::CaseInsensitive) || tables.contains(r, Qt::CaseInsensitive)) && HasTable(c, t) &&
            HasTable(c, r))
            keys.push_back(fk);
    }
    return keys;
}

// On POSIX, rename replaces an existing target in one step, whereas QFile::rename refuses when the
// target exists. Both names must be on the same file system, which holds for Export because the
// temporary file lies beside its target.
bool ReplaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
}  // namespace

// Import runs these at different moments: MySQL's before the transaction, SQL Server's inside it.
// Other kinds get an empty list; for PostgreSQL, Import drops the keys instead.
QStringList ImportChecksOff(int kind)
{
    if (kind == 1) return {QStringLiteral("SET FOREIGN_KEY_CHECKS=0")};
    if (IsMsSQLKind(kind)) return {QStringLiteral("EXEC sp_MSforeachtable N'ALTER TABLE ? NOCHECK CONSTRAINT all'")};
    return {};
}

// SQL Server drops the table, and Import must create it again before filling it. The other kinds
// delete the rows and keep the table.
QStringList ImportEmptyTable(int kind, const QString& table, const QString& quotedTable)
{
    if (IsMsSQLKind(kind)) return {QStringLiteral("DROP TABLE ") + quotedTable};
    QString sql = QStringLiteral("DELETE FROM ") + quotedTable;
    if (table.compare(QLatin1String("param"), Qt::CaseInsensitive) == 0) sql += QStringLiteral(" WHERE ParNr<>1");  // the version row stays
    return {sql};
}

// SQL Server accepts explicit values for an identity column only while this is on, and a session
// can have it on for one table at a time. Each Begin therefore needs its ImportTableEnd before the
// next table starts.
QStringList ImportTableBegin(int kind, const QString& quotedTable)
{
    if (IsMsSQLKind(kind)) return {QStringLiteral("SET IDENTITY_INSERT ") + quotedTable + QStringLiteral(" ON")};
    return {};
}

QStringList ImportTableEnd(int kind, const QString& quotedTable)
{
    if (IsMsSQLKind(kind)) return {QStringLiteral("SET IDENTITY_INSERT ") + quotedTable + QStringLiteral(" OFF")};
    return {};
}

QStringList ImportChecksOn(int kind)
{
    if (kind == 1) return {QStringLiteral("SET FOREIGN_KEY_CHECKS=1")};
    // The first CHECK makes SQL Server test the rows already stored, the second enables the
    // constraint. A row without its parent therefore raises an error here, while the transaction
    // can still be rolled back.
    if (IsMsSQLKind(kind))
        return {QStringLiteral("EXEC sp_MSforeachtable N'ALTER TABLE ? WITH CHECK CHECK CONSTRAINT all'")};
    return {};
}

// SQL Server fills TIMESTAMP and ROWVERSION columns itself and rejects explicit values. On the
// other kinds TIMESTAMP is an ordinary date and time type, so it stays writable there.
bool ImportColumnWritable(int kind, const QString& typeName)
{
    const QString t = typeName.toUpper();
    return !(IsMsSQLKind(kind) && (t == QLatin1String("TIMESTAMP") || t == QLatin1String("ROWVERSION")));
}

QString ProposedBackupFile(const QDate& day, const QString& exeDir, const QString& tempDir)
{
    // Two digits of the year, the month as one hexadecimal digit, two digits of the day: 5
    // November 2024 gives "24B05_Backup.sq3". The single month digit keeps the names of a century
    // in date order.
    const QString name = QStringLiteral("%1%2%3_Backup.sq3")
                             .arg(day.year() % 100, 2, 10, QLatin1Char('0'))
                             .arg(QString::number(day.month(), 16).toUpper())
                             .arg(day.day(), 2, 10, QLatin1Char('0'));
    const QString backup = QDir(exeDir).filePath(QStringLiteral("Backup"));
    QDir().mkpath(backup);  // a failure leaves the temporary folder
    // The temporary folder is taken only if the Backup folder could not be made and a temporary
    // folder is known; otherwise the Backup path is returned even if it does not exist.
    const QString dir = QFileInfo(backup).isDir() || tempDir.isEmpty() ? backup : tempDir;
    return QDir(dir).filePath(name);
}

// Idempotent, so the dialog and TDatabaseCopy can both apply it: "a" becomes "a.sq3", "a.SQ3"
// stays as it is.
QString WithSq3Extension(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".sq3"), Qt::CaseInsensitive)) return fileName;
    return fileName + QStringLiteral(".sq3");
}

// Asks SQLite's own catalogue, so this works on the file connection only. Views do not count, and
// the name must match in case.
bool SQLiteTableExists(TZConnection* file, const QString& table)
{
    TRACE(QStringLiteral("TableExists:") + table);
    auto q = CreateROQuery(file);
    q->SQL.SetText(QStringLiteral("SELECT name FROM sqlite_master \n WHERE type='table' AND name= :Name"));
    q->ParamByName(QStringLiteral("Name"))->SetValue(table);
    q->Open();
    const bool found = !q->IsEmpty();
    q->Close();
    return found;
}

TDatabaseCopy::TDatabaseCopy(TZConnection* main) : main_(main) {}

// The flag lets the dialog tell a file that cannot be opened from an error during the copy; the
// exception itself passes on unchanged.
void TDatabaseCopy::ConnectFile(TZConnection& file)
{
    try {
        file.Connect();
    } catch (...) {
        FileConnectFailed = true;
        throw;
    }
}

// The result keeps the order of DBTableList whatever the order in Tables, and the copy loops rely
// on that. An empty Tables means all tables; names the list does not know are dropped.
QStringList TDatabaseCopy::ExportTables() const
{
    QStringList all = DBTableList.ToQStringList();
    // With the option off, mp3 is still listed if the main database has such a table, so its rows
    // are not left out of a backup.
    if (!AppContext().MP3Enabled && !HasTable(main_, QStringLiteral("mp3"))) all.removeAll(QStringLiteral("mp3"));
    if (Tables.isEmpty()) return all;
    QStringList chosen;
    for (const QString& t : all)
        if (Tables.contains(t, Qt::CaseInsensitive)) chosen << t;
    return chosen;
}

QString TDatabaseCopy::Export(const QString& fileNameIn)
{
    const QString fileName = WithSq3Extension(fileNameIn);
    TRACE(QStringLiteral("TfrmImportExport.Export"));
    if (!main_->Connected()) main_->Connect();
    // All work goes into this file beside the target, so an earlier backup of the same name stays
    // intact until the new one is complete. A remnant of an interrupted run is removed first.
    const QString temp = fileName + QStringLiteral(".tmp");
    QFile::remove(temp);
    ErrMsgLog(QStringLiteral("H: Start export into \"") + fileName + QLatin1Char('"'));
    const QStringList tables = ExportTables();
    TZConnection file(QStringLiteral("dbExt"));
    SetupFileConnection(file, temp);
    try {
        ConnectFile(file);
        // The file holds address passwords: only its owner may read it.
        QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        {
            auto q = CreateQuery(&file);
            // The file gets an mp3 table when it takes the rows of one.
            bool& mp3 = AppContext().MP3Enabled;
            const bool mp3Was = mp3;
            mp3 = tables.contains(QStringLiteral("mp3"));
            try {
                CreateTables2(*q, 0, false);
            } catch (...) {
                mp3 = mp3Was;
                throw;
            }
            mp3 = mp3Was;
        }
        TCopyCounter counter;
        // The rows are counted first because the progress bar needs the total before the first row
        // is copied.
        for (const QString& t : tables)
            if (HasTable(main_, t)) counter.maximum += int(CountRows(main_, t));
        TTransactionGuard tx(file);
        // Parents first: the tables in reverse dependency order.
        for (int i = int(tables.size()) - 1; i >= 0; --i) {
            const QString& t = tables[i];
            if (!HasTable(main_, t)) continue;
            // Clears whatever rows creating the tables put there; the export copies every row of
            // the source, including param's version row, and would otherwise meet duplicates.
            file.ExecuteDirect(QStringLiteral("DELETE FROM ") + file.QuoteIdentifier(t));
            CopyRows(main_, &file, t, false, Progress, counter);
        }
        tx.Commit();
        // The connection is closed before the rename, so that SQLite has finished with the
        // temporary file when it takes its final name.
        file.Disconnect();
        if (!ReplaceFile(temp, fileName))
            throw Exception(QStringLiteral("Cannot write the file \"%1\"").arg(fileName));
    } catch (...) {
        file.Disconnect();
        QFile::remove(temp);
        throw;
    }
    return fileName;
}

void TDatabaseCopy::Import(const QString& fileNameIn)
{
    const QString fileName = WithSq3Extension(fileNameIn);
    TRACE(QStringLiteral("TfrmImportExport.Import"));
    // Checked here as well as in the dialog, because this method can be called without it.
    if (AppContext().ReadOnlyMode || main_->ReadOnly)
        throw EReadOnlyError(QStringLiteral("The database is open read-only: no import"));
    if (!QFileInfo(fileName).isReadable()) throw Exception(QStringLiteral("Cannot read the file \"%1\"").arg(fileName));
    if (!main_->Connected()) main_->Connect();
    const int kind = main_->Kind();
    TZConnection file(QStringLiteral("dbExt"));
    SetupFileConnection(file, fileName);
    ConnectFile(file);
    ErrMsgLog(QStringLiteral("H: Start import from \"") + fileName + QLatin1Char('"'));
    // Done before any table of the main database is emptied, so a file that does not pass stops
    // the import early.
    if (!TestUpdateDatabase(&file, 0)) throw Exception(LangConstText(131));
    // The test may return with the file connection closed.
    if (!file.Connected()) file.Connect();
    // Only tables the file has are emptied and filled. With the option on the
    // main database gets its mp3 table; a file that has one brings it along.
    if (AppContext().MP3Enabled && !HasTable(main_, QStringLiteral("mp3"))) CreateTableMp3(main_, kind);
    QStringList candidates = ExportTables();
    // ExportTables looks at the main database and the option only. This adds mp3 when the file has
    // the table and the selection does not exclude it. At the front of the list it is emptied
    // first and filled last.
    if (!candidates.contains(QStringLiteral("mp3")) && SQLiteTableExists(&file, QStringLiteral("mp3")) &&
        (Tables.isEmpty() || Tables.contains(QStringLiteral("mp3"), Qt::CaseInsensitive)))
        candidates.prepend(QStringLiteral("mp3"));
    QStringList tables;
    for (const QString& t : candidates) {
        // A table the file lacks is left out of the list altogether, so the main database keeps
        // its rows instead of losing them without replacement.
        if (!SQLiteTableExists(&file, t)) {
            ErrMsgLog(QStringLiteral("Import: Table not exists: ") + t);
            continue;
        }
        if (!HasTable(main_, t)) {
            if (t != QLatin1String("mp3")) continue;
            CreateTableMp3(main_, kind);
        }
        tables << t;
    }
    TCopyCounter counter;
    for (const QString& t : tables) counter.maximum += int(CountRows(&file, t));
    // MySQL's switch holds for the session: on again whatever happens.
    if (kind == 1)
        for (const QString& sql : ImportChecksOff(kind)) main_->ExecuteDirect(sql);
    // Declared before the transaction guard and therefore destroyed after it: the commit or
    // rollback is over when the checks come on again. Errors are swallowed because an exception
    // leaving a destructor would end the program.
    struct Checks {
        TZConnection* c;
        int kind;
        ~Checks()
        {
            try {
                if (kind == 1)
                    for (const QString& sql : ImportChecksOn(kind)) c->ExecuteDirect(sql);
            } catch (...) {
            }
        }
    } checks{main_, kind};
    TTransactionGuard tx(main_);
    auto q = CreateQuery(main_);
    // Unlike MySQL's session switch, this alters the tables themselves, so it runs inside the
    // transaction and a rollback undoes it.
    if (IsMsSQLKind(kind))
        for (const QString& sql : ImportChecksOff(kind)) SQLExecute(*q, sql);
    // PostgreSQL: the table owner drops the keys and makes them again inside
    // the transaction, which checks every row against them once more.
    std::vector<TSchemaForeignKey> keys;
    if (kind == 3) {
        keys = KeysTouching(main_, tables);
        for (const TSchemaForeignKey& fk : keys)
            DropForeignKey(*q, QString::fromLatin1(fk.table), QString::fromLatin1(fk.field), kind);
    }
    // Front to back, dependent tables before their parents: SQL Server refuses to drop a table
    // that a foreign key still points at, and a delete can fail for the same reason.
    for (const QString& t : tables) {
        TRACE(QStringLiteral("TblDel: ") + t);
        for (const QString& sql : ImportEmptyTable(kind, t, main_->QuoteIdentifier(t))) SQLExecute(*q, sql);
    }
    // The dropped tables come back empty, with their identity starting afresh.
    if (IsMsSQLKind(kind))
        for (const QString& t : tables)
            if (!HasTable(main_, t)) CreateOneTable(*q, t, kind);
    // Back to front, parents before the tables that refer to them, so that a reference finds its
    // row already there.
    for (int i = int(tables.size()) - 1; i >= 0; --i) {
        const QString qt = main_->QuoteIdentifier(tables[i]);
        for (const QString& sql : ImportTableBegin(kind, qt)) SQLExecute(*q, sql);
        CopyRows(&file, main_, tables[i], true, Progress, counter);
        for (const QString& sql : ImportTableEnd(kind, qt)) SQLExecute(*q, sql);
    }
    // Comes after the last table, as the check needs the rows of both ends of each key.
    if (IsMsSQLKind(kind))
        for (const QString& sql : ImportChecksOn(kind)) SQLExecute(*q, sql);
    if (kind == 3) {
        for (const QString& t : tables) {
            // The next key follows the largest imported ID.
            auto s = CreateROQuery(main_);
            // With false as third argument the next key is exactly the value given: a largest ID
            // of 41 sets 42, and an empty table sets 0 + 1 = 1. The function takes effect by
            // running the SELECT, so Open is needed although the result is not read.
            s->SQL.SetText(QStringLiteral("SELECT setval(pg_get_serial_sequence(:T, 'id'), COALESCE((SELECT MAX(ID) FROM %1), 0) + 1, false)")
                               .arg(main_->QuoteIdentifier(t)));
            s->ParamByName(QStringLiteral("T"))->SetValue(t);
            s->Open();
            s->Close();
        }
        // The keys return once all tables are filled; a row whose parent is missing makes this
        // fail and the import roll back.
        for (const TSchemaForeignKey& fk : keys)
            CreateForeignKey(*q, QString::fromLatin1(fk.table), QString::fromLatin1(fk.field), QString::fromLatin1(fk.refTable),
                             QStringLiteral("ID"), fk.onUpdate, fk.onDelete, kind);
    }
    if (kind == 2) {
        // Firebird: each table's generator goes on from its largest imported ID.
        for (const QString& t : tables) {
            auto s = CreateROQuery(main_);
            s->SQL.SetText(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1").arg(main_->QuoteIdentifier(t)));
            s->Open();
            const qint64 largest = s->Fields(0)->AsLargeInt();
            s->Close();
            // A Firebird generator is advanced before its value is used, so it gets the largest ID
            // itself and not one more, unlike PostgreSQL above: 41 leads to 42, and 0 for an empty
            // table leads to 1. The statement takes no parameters, so the name goes through
            // CheckIdentifier before it is spliced in.
            SQLExecute(*q, QStringLiteral("SET GENERATOR %1_ID_GEN TO %2").arg(CheckIdentifier(t).toUpper()).arg(largest));
        }
    }
    tx.Commit();
    file.Disconnect();
}

// ---- the dialog -------------------------------------------------------------

TfrmImportExport::TfrmImportExport(QWidget* parent) : TForm(parent, QStringLiteral("frmImportExport"))
{
    TRACE(QStringLiteral("TfrmImportExport.FormCreate"));
    SetCaption(QStringLiteral("Exportiere/Importiere Datenbank"));
    auto* main = new QVBoxLayout(this);
    panDet = new QWidget(this);
    panDet->setObjectName(QStringLiteral("panDet"));
    auto* det = new QVBoxLayout(panDet);
    chkGrp = new QGroupBox(QStringLiteral("&Auswahl Tabelle"), panDet);
    chkGrp->setObjectName(QStringLiteral("chkGrp"));
    auto* grid = new QGridLayout(chkGrp);
    TDatabaseCopy copy(AppContext().DB);
    // The boxes show the tables an export would take now; without a database the full list is
    // shown. copy merely stores the pointer until then, so a null one does no harm here.
    const QStringList tables = AppContext().DB ? copy.ExportTables() : DBTableList.ToQStringList();
    for (int i = 0; i < tables.size(); ++i) {
        auto* c = new QCheckBox(tables[i], chkGrp);
        c->setObjectName(QStringLiteral("chk_") + tables[i]);
        // Set before the signal is connected: edFileChange uses edFile and the buttons, which do
        // not exist yet at this point.
        c->setChecked(true);
        connect(c, &QCheckBox::toggled, this, [this] { edFileChange(); });
        // Four boxes to a row: the sixth table (i = 5) goes to row 1, column 1.
        grid->addWidget(c, i / 4, i % 4);
        items_ << c;
    }
    det->addWidget(chkGrp);
    auto* fileRow = new QHBoxLayout;
    lbFile = new QLabel(QStringLiteral("&Datei"), panDet);
    lbFile->setObjectName(QStringLiteral("lbFile"));
    edFile = new QLineEdit(panDet);
    edFile->setObjectName(QStringLiteral("edFile"));
    lbFile->setBuddy(edFile);
    auto* browse = new QToolButton(panDet);
    browse->setObjectName(QStringLiteral("btnFile"));
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        QString name = edFile->text();
        // The same dialog serves export and import, hence Save, which also accepts a name that
        // does not exist yet. When it is cancelled the typed name stays.
        if (SelectFile(TFileMode::Save, lbFile->text(), QStringLiteral("SQLite-3.0 Datenbankdatei (*.sq3)|*.sq3"), name, {},
                       QStringLiteral("sq3")))
            edFile->setText(name);
    });
    fileRow->addWidget(lbFile);
    fileRow->addWidget(edFile, 1);
    fileRow->addWidget(browse);
    det->addLayout(fileRow);
    main->addWidget(panDet);
    panPBar = new QWidget(this);
    panPBar->setObjectName(QStringLiteral("panPBar"));
    auto* bar = new QVBoxLayout(panPBar);
    lbCurrTbl = new QLabel(panPBar);
    lbCurrTbl->setObjectName(QStringLiteral("lbCurrTbl"));
    PBar = new QProgressBar(panPBar);
    PBar->setObjectName(QStringLiteral("PBar"));
    // A provisional range; the first progress call replaces it with the number of rows.
    PBar->setMaximum(int(items_.size()));
    PBar->setValue(0);
    bar->addWidget(lbCurrTbl);
    bar->addWidget(PBar);
    main->addWidget(panPBar);
    panClose = new QWidget(this);
    panClose->setObjectName(QStringLiteral("panClose"));
    auto* buttons = new QHBoxLayout(panClose);
    btnExport = new QPushButton(QStringLiteral("&Export"), panClose);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnImport = new QPushButton(QStringLiteral("&Import"), panClose);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnClose = new QPushButton(QStringLiteral("Schließen"), panClose);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnExport);
    buttons->addWidget(btnImport);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    main->addWidget(panClose);
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(edFile, &QLineEdit::textChanged, this, [this] { edFileChange(); });
    // On SQL Server the boxes stay checked and locked, so the whole set is always taken. An import
    // drops the tables there, which would fail for a table that an unselected one still refers to.
    // SetBusy repeats this condition.
    chkGrp->setEnabled(!AppContext().DB || !IsMsSQLKind(AppContext().DB->Kind()));
    // An unattended backup shows the progress part alone and takes its file name from the
    // program's settings.
    if (AppContext().BatchMode) {
        panDet->hide();
        panClose->hide();
        edFile->setText(AppContext().BackupFileName);
        SetCaption(QStringLiteral("Vanto - ") + Caption());
    } else {
        edFile->setText(ProposedBackupFile(QDate::currentDate(), ExeDir(), AppContext().TempDir));
    }
    // Needed besides the textChanged signal, which does not come when the text set equals the old
    // one, such as an empty backup name.
    edFileChange();
    FormCreated();
}

// Compares the name with its case and returns null when no box carries it.
QCheckBox* TfrmImportExport::Item(const QString& table) const
{
    for (QCheckBox* c : items_)
        if (c->text() == table) return c;
    return nullptr;
}

QStringList TfrmImportExport::Marked() const
{
    QStringList out;
    for (QCheckBox* c : items_)
        if (c->isChecked()) out << c->text();
    return out;
}

void TfrmImportExport::edFileChange()
{
    const QString f = edFile->text();
    const bool usable = !Marked().isEmpty() && !f.isEmpty() && !f.startsWith(QLatin1String("\\\\"));
    // The close button doubles as the busy flag: SetBusy disables it during a run. SetBusy must
    // therefore have enabled it again before it calls this method.
    const bool idle = btnClose->isEnabled();
    btnExport->setEnabled(usable && idle);
    // Import rewrites the main database: not while it is read-only.
    btnImport->setEnabled(usable && idle && QFileInfo::exists(WithSq3Extension(f)) && !AppContext().ReadOnlyMode);
}

void TfrmImportExport::SetBusy(bool busy)
{
    for (QWidget* w : {static_cast<QWidget*>(btnClose), static_cast<QWidget*>(btnImport),
                       static_cast<QWidget*>(btnExport), static_cast<QWidget*>(edFile)})
        w->setEnabled(!busy);
    chkGrp->setEnabled(!busy && !(AppContext().DB && IsMsSQLKind(AppContext().DB->Kind())));
    lbCurrTbl->clear();
    // The loop above has enabled everything; this call then takes back the buttons that the file
    // name, the selection or read-only mode does not allow.
    if (!busy) edFileChange();
}

void TfrmImportExport::btnExportClick()
{
    PBar->setValue(0);
    if (edFile->text().isEmpty()) return;
    TRACE(QStringLiteral("TfrmImportExport.btnExportClick"));
    edFile->setText(WithSq3Extension(edFile->text()));
    if (DebugMode > 0 && AppContext().ShowLogPage) AppContext().ShowLogPage();
    SetBusy(true);
    TDatabaseCopy copy(AppContext().DB);
    // An empty list means all tables, so an unattended backup does not depend on the boxes.
    copy.Tables = AppContext().BatchMode ? QStringList() : Marked();
    copy.Progress = [this](const QString& t, int pos, int max) {
        lbCurrTbl->setText(t);
        // At least 1, because a QProgressBar with the range 0 to 0 shows an endless busy animation
        // instead of a value.
        PBar->setMaximum(std::max(max, 1));
        PBar->setValue(pos);
    };
    try {
        copy.Export(edFile->text());
    } catch (...) {
        // SetBusy comes first: it enables the controls, and ShowConnectFailure then disables them
        // for good. The other way round the failed state would be lost. The rethrow is what
        // RunBatchExport relies on.
        SetBusy(false);
        if (copy.FileConnectFailed) ShowConnectFailure();
        throw;
    }
    PBar->setValue(PBar->maximum());
    SetBusy(false);
}

void TfrmImportExport::btnImportClick()
{
    PBar->setValue(0);
    if (edFile->text().isEmpty()) return;
    edFile->setText(WithSq3Extension(edFile->text()));
    if (!QFileInfo(edFile->text()).isReadable()) return;
    if (AppContext().ReadOnlyMode) return;
    if (MessageDlg(LangConstRaw(40), LangConstText(41), mtWarning, mbYesNo) != mrYes) return;
    TRACE(QStringLiteral("TfrmImportExport.btnImportClick"));
    if (DebugMode > 0 && AppContext().ShowLogPage) AppContext().ShowLogPage();
    SetBusy(true);
    TDatabaseCopy copy(AppContext().DB);
    // Always the marked tables; unlike the export there is no batch case here.
    copy.Tables = Marked();
    copy.Progress = [this](const QString& t, int pos, int max) {
        lbCurrTbl->setText(t);
        PBar->setMaximum(std::max(max, 1));
        PBar->setValue(pos);
    };
    try {
        copy.Import(edFile->text());
    } catch (const Exception& e) {
        SetBusy(false);
        // Only a file that cannot be opened is passed on to the caller; other program errors are
        // shown here and end here, with CloseResult unchanged so that no lists are reloaded.
        if (copy.FileConnectFailed) {
            ShowConnectFailure();
            throw;
        }
        // Nothing was changed: the transaction is rolled back.
        MessageDlg(Caption(), e.Message(), mtError, mbCancel);
        return;
    } catch (...) {
        SetBusy(false);
        throw;
    }
    PBar->setValue(PBar->maximum());
    // Tells mnDBExportClick that the tables were replaced. It stays set until the dialog closes,
    // even if an export follows.
    CloseResult = 8;
    SetBusy(false);
}

void TfrmImportExport::btnCloseClick() { SetModalResult(CloseResult); }

// The file cannot be opened: only closing is left, and the log tells why.
void TfrmImportExport::ShowConnectFailure()
{
    for (QWidget* w : {static_cast<QWidget*>(btnImport), static_cast<QWidget*>(btnExport), static_cast<QWidget*>(edFile),
                       static_cast<QWidget*>(chkGrp)})
        w->setEnabled(false);
    btnClose->setEnabled(true);
    if (AppContext().ShowLogPage) AppContext().ShowLogPage();
}

// Turns the exceptions of btnExportClick into a return value and LastError. Errors not derived
// from std::exception still reach the caller.
bool TfrmImportExport::RunBatchExport()
{
    try {
        btnExportClick();
        return true;
    } catch (const std::exception& e) {
        // Unattended: recorded, never a modal box.
        LastError = QString::fromUtf8(e.what());
        // The program's own exceptions carry their text in Message(), which replaces the what()
        // text taken first.
        if (auto* ex = dynamic_cast<const Exception*>(&e)) LastError = ex->Message();
        ErrMsgLog(QStringLiteral("E: Vanto - Error Backup: ") + LastError + QStringLiteral(" ") + AppContext().BackupFileName, 0,
                  0xC0C0FF);
        return false;
    }
}

int mnDBExportClick(QWidget* parent)
{
    TRACE(QStringLiteral("mnDBExportClick"));
    auto& ctx = AppContext();
    if (ctx.SetBackgroundTimer) ctx.SetBackgroundTimer(false);
    // Restarts the background timer on every way out, including an exception. It is declared
    // before the dialog and so runs after the dialog is gone. In batch mode the timer stays off.
    struct Timer {
        ~Timer()
        {
            if (AppContext().SetBackgroundTimer && !AppContext().BatchMode) AppContext().SetBackgroundTimer(true);
        }
    } timer;
    TfrmImportExport dlg(parent);
    dlg.ShowModal();
    // Reads the member and not the result of ShowModal, so a finished import is noticed however
    // the dialog was closed.
    if (dlg.CloseResult == 8) {
        // The tables were replaced: every list is closed and read again, once.
        if (ctx.CloseAll) ctx.CloseAll();
        if (ctx.DB && !ctx.DB->Connected()) ctx.DB->Connect();
        if (ctx.ReopenAll) ctx.ReopenAll();
        ErrMsgLog(QStringLiteral("Database connected."), 0, 0xA0FFA0);
    }
    return dlg.CloseResult;
}
