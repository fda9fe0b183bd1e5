/*
 * Copies packages with their pictures between two databases and prepares the SQLite file used for
 * it. ExchangeFileAllowed screens the path, OpenExchangeFile connects and ends in
 * UpdateExchangeFile, which adds missing tables and columns, and GehauseCopy then copies one
 * package per call. The order matters, since GehauseCopy addresses columns by name and expects
 * them on both sides. The update and each copy run under a transaction guard of their own.
 */
#include "parts/uGehauseExp.h"

#include "common/uErrMessages.h"
#include "db/DatasetEvents.h"
#include "db/QueryFactory.h"
#include "db/AppContext.h"
#include "db/SQLiteFile.h"
#include "db/uDatenbank.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Fields GehauseCopy takes over by name, so each must exist in gehause on both sides. ID and
// Foto_ID are left out because their values belong to one database; Foto_ID is set to the copied
// chain instead.
const char* const kCopied[] = {"Bezeichnung", "Typ",       "Normbez",  "Herstellerbez", "Library", "Pins",
                               "Raster",      "SMD",       "Bemerkung", "Handbuch",     "Info",    "AendDatum"};

// Lifts the field's read-only flag and leaves it lifted. A null value goes through Clear, so a
// NULL in the source replaces what the target had.
void SetField(TDataSet* ds, const QString& name, const QVariant& value)
{
    TField* f = ds->FieldByName(name);
    f->SetReadOnly(false);
    if (value.isNull()) f->Clear();
    else f->SetValue(value);
}

// Takes the ID field of the posted row and falls back to the last insert ID when the field holds
// nothing positive. Call it right after Post, before another insert can change that fallback.
qint64 CasePostedId(TZQuery& q)
{
    qint64 id = q.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id <= 0) id = q.LastInsertId().toLongLong();
    return id;
}

void Exec(TZConnection* db, const QString& sql, qint64 id)
{
    auto q = CreateQuery(db);
    q->SQL.SetText(sql);
    q->ParamByName(QStringLiteral("F"))->SetValue(id);
    SQLExecute(*q);
}

}  // namespace

QString CanonicalDatabasePath(const QString& file)
{
    const QFileInfo info(file);
    if (info.exists()) return info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a new file is resolved through
    // its folder; if that is missing too, the absolute path is used.
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((dir.isEmpty() ? info.absolutePath() : dir) + QLatin1Char('/') + info.fileName());
}

bool ExchangeFileAllowed(TZConnection* main, const QString& file)
{
    if (file.isEmpty()) return false;
    if (!main || main->Kind() != 0) return true;
    // Compared in resolved form, so a symbolic link or a relative path to the main database is
    // recognised as the same file.
    return CanonicalDatabasePath(file) != CanonicalDatabasePath(main->Database);
}

void OpenExchangeFile(TZConnection* exp, const QString& file)
{
    TRACE(QStringLiteral("OpenExchangeFile"));
    if (exp->Connected()) exp->Disconnect();
    exp->Protocol = QStringLiteral("sqlite-3");
    exp->Database = file;
    // Columns remembered from a file opened earlier on this connection must not be applied to the
    // new one.
    exp->ClearColumnCache();
    const QFileInfo info(file);
    // A new (or empty) file gets the whole schema in one transaction; an existing one is only read here.
    if (!info.exists() || info.size() == 0) {
        CreateTables(exp, 0);
    } else {
        const QString problem = SQLiteFileProblem(file);
        if (!problem.isEmpty()) throw EDatabaseError(problem);
    }
    exp->Connect();
    const QStringList tables = exp->Tables();
    if (!tables.contains(QStringLiteral("gehause"), Qt::CaseInsensitive) ||
        !tables.contains(QStringLiteral("foto"), Qt::CaseInsensitive)) {
        exp->Disconnect();
        throw EDatabaseError(QStringLiteral("No package exchange file: ") + file);
    }
    try {
        // On failure the connection is closed before the exception goes on, so no file with an
        // incomplete schema stays open.
        UpdateExchangeFile(exp);
    } catch (...) {
        exp->Disconnect();
        throw;
    }
}

QStringList UpdateExchangeFile(TZConnection* exp)
{
    TRACE(QStringLiteral("UpdateExchangeFile"));
    if (!exp->Connected()) exp->Connect();
    if (SQLiteFileReadOnly(exp->Database)) return {};
    const QStringList tables = exp->Tables();
    auto has = [&](const char* t) { return tables.contains(QLatin1String(t), Qt::CaseInsensitive); };
    // Only a database of the program gets missing tables; a foreign file keeps its own set.
    const bool program = has("bauteil") || has("param");
    if (has("param")) {
        auto v = CreateROQuery(exp);
        v->SQL.SetText(QStringLiteral("SELECT ValText FROM param WHERE ParNr=1"));
        v->Open();
        TDBVersion version;
        const QString ours = QString::fromLatin1(kProgramVersion);
        // Compared as numbers, part by part: for a program 4.9 a file of 4.10 is newer and is left
        // alone, while one of 4.9 or 3.12 goes on. A missing version row, or one that cannot be
        // parsed, also lets the update go on.
        const int major = ours.section(QLatin1Char('.'), 0, 0).toInt();
        const int minor = ours.section(QLatin1Char('.'), 1, 1).toInt();
        // A schema made by a newer program is never worked on by this one.
        if (!v->IsEmpty() && ParseDBVersion(v->Fields(0)->AsString(), version) &&
            (version.major > major || (version.major == major && version.minor > minor)))
            return {};
    }

    struct TStep {
        const TTableDef* create = nullptr;  // a whole table, else one column
        QString sql;
        QString what;
    };
    // Collected before anything is written: a file that lacks nothing returns without starting a
    // transaction.
    QList<TStep> steps;
    for (const TTableDef* def : SchemaTableDefs()) {
        const QString table = QLatin1String(def->name);
        if (!tables.contains(table, Qt::CaseInsensitive)) {
            // The mp3 table is created only when enabled, though an existing one still gets its
            // missing columns below.
            if (program && (table != QLatin1String("mp3") || AppContext().MP3Enabled))
                steps << TStep{def, {}, QStringLiteral("table ") + table};
            continue;
        }
        auto cols = CreateROQuery(exp);
        cols->SQL.SetText(QStringLiteral("SELECT * FROM `") + table + QStringLiteral("` WHERE 1=0"));
        cols->Open();
        QStringList present;
        for (int i = 0; i < cols->FieldCount(); ++i) present << cols->Fields(i)->FieldName();
        cols->Close();
        for (const char* line : def->columns) {
            const QString text = QString::fromLatin1(line).simplified();
            const QString column = text.section(QLatin1Char(' '), 0, 0);
            // SQLite cannot add a primary key column with ALTER TABLE.
            if (present.contains(column, Qt::CaseInsensitive) || text.contains(QLatin1String("PRIMARY KEY"))) continue;
            // From a definition "Status INTEGER NOT NULL" the column is Status and the type ends
            // up as INTEGER; with DEFAULT 0 behind it the type stays whole. The second remove
            // catches a NOT NULL directly after the column name, which has no blank before it
            // here.
            QString type = text.section(QLatin1Char(' '), 1);
            // An added column cannot be NOT NULL without a default: the rows already there have none.
            if (!type.contains(QLatin1String("DEFAULT"))) type.remove(QStringLiteral(" NOT NULL")).remove(QStringLiteral("NOT NULL"));
            steps << TStep{nullptr,
                           QStringLiteral("ALTER TABLE `") + table + QStringLiteral("` ADD COLUMN `") + column +
                               QStringLiteral("` ") + type.trimmed(),
                           table + QLatin1Char('.') + column};
        }
    }
    if (steps.isEmpty()) return {};
    QStringList done;
    {
        TTransactionGuard tx(exp);
        auto q = CreateQuery(exp);
        for (const TStep& step : steps) {
            if (step.create) CreateTableFromDef(*q, *step.create, 0);
            else SQLExecute(*q, step.sql);
            done << step.what;
        }
        q->Close();
        tx.Commit();
    }
    // The cached columns may date from before the ALTER TABLE steps.
    exp->ClearColumnCache();
    SchemaLog(QStringLiteral("Exchange file updated: ") + done.join(QStringLiteral(", ")));
    return done;
}

qint64 GehauseCopy(TZConnection* source, qint64 id, TZConnection* target, bool stamp)
{
    TRACE(QStringLiteral("GehauseCopy"));
    auto from = CreateROQuery(source);
    from->SQL.SetText(QStringLiteral("SELECT * FROM gehause WHERE ID = :ID"));
    from->ParamByName(QStringLiteral("ID"))->SetValue(id);
    from->Open();
    if (from->IsEmpty()) return 0;
    const QString name = from->FieldByName(QStringLiteral("Bezeichnung"))->AsString();
    const qint64 sourceFoto = from->FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt();

    auto to = CreateQuery(target);
    // Without the handler the post keeps the AendDatum copied from the source. The picture query
    // further down keeps its own handler.
    if (!stamp) to->BeforePost = nullptr;
    // The package of the same name, case ignored, whatever the kind's collation.
    to->SQL.SetText(QStringLiteral("SELECT * FROM gehause WHERE UPPER(Bezeichnung) = UPPER(:B) ORDER BY ID"));
    to->ParamByName(QStringLiteral("B"))->SetValue(name);

    TTransactionGuard tx(target);
    to->Open();
    qint64 oldFoto = 0;
    if (to->IsEmpty()) {
        to->Append();
        SetField(to.get(), QStringLiteral("SMD"), 0);
    } else {
        // With several matches the lowest ID is overwritten. Its picture is remembered now because
        // Foto_ID is replaced before the old chain can be deleted.
        oldFoto = to->FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt();
        to->Edit();
    }
    for (const char* c : kCopied) SetField(to.get(), QLatin1String(c), from->FieldByName(QLatin1String(c))->Value());

    // The new pictures first, as a chain of their own.
    qint64 head = 0;
    if (sourceFoto > 0) {
        auto pics = CreateROQuery(source);
        pics->SQL.SetText(QStringLiteral("SELECT * FROM foto WHERE ID = :F\n OR ID_ID = :F\nORDER BY ID"));
        pics->ParamByName(QStringLiteral("F"))->SetValue(sourceFoto);
        pics->Open();
        // Every new picture row gets its own GUID and change time.
        auto foto = CreateQuery(target);
        foto->SQL.SetText(QStringLiteral("SELECT * FROM foto WHERE 1=0"));
        foto->Open();
        for (; !pics->Eof(); pics->Next()) {
            foto->Append();
            for (int i = 0; i < pics->FieldCount(); ++i) {
                TField* s = pics->Fields(i);
                const QString n = s->FieldName();
                bool skip = false;
                for (const char* k : {"ID", "ID_ID", "IDGUID", "IDGUIDT"})
                    skip = skip || n.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
                if (skip) continue;
                if (TField* d = foto->FindField(n); d && !s->IsNull()) {
                    d->SetReadOnly(false);
                    d->SetValue(s->Value());
                }
            }
            // The first row becomes the head with a NULL ID_ID and the rest point at it: source
            // pictures 5, 8, 9 may become 21 (NULL), 22 (21) and 23 (21).
            SetField(foto.get(), QStringLiteral("ID_ID"), head > 0 ? QVariant(head) : QVariant());
            foto->Post();
            if (head == 0) head = CasePostedId(*foto);
        }
    }
    SetField(to.get(), QStringLiteral("Foto_ID"), head > 0 ? QVariant(head) : QVariant());
    // Posted before FotoUseCount is asked, so that this package no longer refers to the old
    // picture by then.
    to->Post();
    const qint64 targetId = CasePostedId(*to);
    // The old pictures go once the new ones are stored, unless another record still shows them.
    if (oldFoto > 0 && oldFoto != head && FotoUseCount(target, oldFoto) == 0) {
        // Rows pointing at the head go before the head itself, so none is left pointing at a
        // deleted row in between.
        Exec(target, QStringLiteral("DELETE FROM foto WHERE ID_ID = :F"), oldFoto);
        Exec(target, QStringLiteral("DELETE FROM foto WHERE ID = :F"), oldFoto);
    }
    tx.Commit();
    return targetId;
}
