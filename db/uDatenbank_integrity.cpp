// Repairs of references, duplicate names and NULL flags; removal of unused
// pictures; the text-column check of MS SQL databases.
#include "db/uDatenbank.h"
#include "db/AppContext.h"

#include "common/uErrMessages.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Field.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <utility>

namespace {
// While MP3Enabled is off, the mp3 table stays out of CheckIntegrity altogether: it is not created
// when missing, not read as a target and not searched for references.
bool InCheck(const QString& table) { return AppContext().MP3Enabled || table != QLatin1String("mp3"); }

QString Join(const QStringList& l) { return l.join(QLatin1Char('\n')); }

// Runs one statement on a query of its own, made after the given one, so the caller's query keeps
// its text and state. Only the value is bound; table and column names are pasted into the SQL by
// the callers.
void ExecBound(TZAbstractQuery& like, const QString& sql, const QString& param, const QVariant& value)
{
    auto q = CreateQueryLike(like);
    q->SQL.SetText(sql);
    q->ParamByName(param)->SetValue(value);
    SQLExecute(*q);
}

// (ID, reference) of every row whose reference is set.
QList<QPair<qint64, qint64>> ReadRefs(TZAbstractQuery& q, const QString& table, const QString& column)
{
    q.SQL.SetText(QStringLiteral("SELECT ID, ") + column + QStringLiteral(" FROM ") + table + QStringLiteral("\nWHERE ")
                  + column + QStringLiteral(" IS NOT NULL"));
    q.Open();
    // The rows are copied and the query is closed before the caller changes anything, so loops
    // over the result can update or delete in the same table without an open cursor on it.
    QList<QPair<qint64, qint64>> rows;
    for (q.First(); !q.Eof(); q.Next()) rows.append({q.Fields(0)->AsLargeInt(), q.Fields(1)->AsLargeInt()});
    q.Close();
    return rows;
}

// Only the reference is emptied, the row stays. The column must accept NULL; for the plain
// "<table>_ID" columns CheckIntegrity asks ColumnNotNull before it comes here.
void ClearRef(TZAbstractQuery& q, const QString& table, const QString& column, qint64 id)
{
    ExecBound(q, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + column + QStringLiteral("=NULL WHERE ID= :ID"),
              QStringLiteral("ID"), id);
}

// Clears every reference of the column that names no row of the set.
bool ClearMissing(TZAbstractQuery& q, const QString& table, const QString& column, const QSet<qint64>& ids)
{
    // The result tells what was found, not what is left: one cleared reference makes it false
    // although the column is in order afterwards. With the IDs 1 and 2 and the references 1, 7, 2,
    // only the row holding 7 is logged and set to NULL.
    bool ok = true;
    for (const auto& [id, ref] : ReadRefs(q, table, column)) {
        if (ids.contains(ref)) continue;
        ok = false;
        SchemaLog(QStringLiteral("CheckIntegrity W: ") + table + QStringLiteral(": ") + column + QLatin1Char('=')
                      + QString::number(ref),
                  0, kColorWarning);
        ClearRef(q, table, column, id);
    }
    return ok;
}
}  // namespace

// Reads from the catalogue of the database whether a column refuses NULL. A column that is not
// found, and a kind without a query here such as 2, gives false; CheckIntegrity then treats the
// column as one that can be cleared.
bool ColumnNotNull(TZAbstractQuery& q, const QString& table, const QString& column, int kind)
{
    auto r = CreateROQuery(q.Connection);
    QString t = table, c = column;
    switch (kind) {
    case 0:
        r->SQL.SetText(QStringLiteral("SELECT \"notnull\" FROM pragma_table_info(:t) WHERE name = :c COLLATE NOCASE"));
        break;
    case 1:
        // Limited to the current database, because a table of the same name in another database of
        // the server would otherwise answer too.
        r->SQL.SetText(QStringLiteral("SELECT CASE WHEN IS_NULLABLE='NO' THEN 1 ELSE 0 END FROM information_schema.COLUMNS "
                                      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :t AND COLUMN_NAME = :c"));
        break;
    case 3:
        // PostgreSQL folds unquoted names to lower case, and the comparison with the catalogue is
        // exact, so both names are lowered before they are bound.
        t = t.toLower();
        c = c.toLower();
        r->SQL.SetText(QStringLiteral("SELECT CASE WHEN is_nullable='NO' THEN 1 ELSE 0 END FROM information_schema.columns "
                                      "WHERE table_schema = current_schema() AND table_name = :t AND column_name = :c"));
        break;
    case 4: case 5: case 6: case 7:
        r->SQL.SetText(QStringLiteral("SELECT CASE WHEN IS_NULLABLE='NO' THEN 1 ELSE 0 END FROM INFORMATION_SCHEMA.COLUMNS "
                                      "WHERE TABLE_NAME = :t AND COLUMN_NAME = :c"));
        break;
    default: return false;
    }
    r->ParamByName(QStringLiteral("t"))->SetValue(t);
    r->ParamByName(QStringLiteral("c"))->SetValue(c);
    r->Open();
    // No row means no such column; this is tested first because there would be no field value to
    // read.
    const bool notNull = !r->IsEmpty() && r->Fields(0)->AsInteger() != 0;
    r->Close();
    return notNull;
}

// Works in a fixed order: create missing tables, remove bauteiladr rows without an address,
// compare each table with each other one and with itself, then look for duplicate names and NULL
// flags. False means that a bad reference or a duplicate name was found, even if it has been
// repaired. Created tables and the bauteiladr rows removed at the start are logged but do not
// change the result.
bool CheckIntegrity(TZAbstractQuery& q, int kind)
{
    TRACE(QStringLiteral("CheckIntegrity"));
    bool result = true;
    SchemaLog(QStringLiteral("====================="));
    SchemaLog(QStringLiteral("Start check integrity"));
    QStringList tables;
    for (int i = 0; i < DBTableList.Count(); ++i)
        if (InCheck(DBTableList[i])) tables << DBTableList[i];

    for (const QString& t : tables) {
        if (TableExists(q, t, kind)) continue;
        SchemaLog(QStringLiteral("CheckIntegrity: W: Table missing: ") + t, 0, kColorWarning);
        CreateOneTable(q, t, kind);
    }

    // These rows must go before the references are compared. There a 0 in a column that accepts
    // NULL is first turned into NULL, and ReadRefs skips NULL, so such a row would stay.
    q.SQL.SetText(QStringLiteral("SELECT * FROM bauteiladr WHERE Adr_ID=0 OR Adr_ID IS NULL"));
    q.Open();
    QList<qint64> orphans;
    for (q.First(); !q.Eof(); q.Next()) orphans << q.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    q.Close();
    for (qint64 id : orphans) {
        SchemaLog(QStringLiteral("CheckIntegrity: delete bauteiladr.ID[") + QString::number(id) + QStringLiteral("] Adr_ID is 0"),
                  0, kColorWarning);
        ExecBound(q, QStringLiteral("DELETE FROM bauteiladr WHERE ID= :ID"), QStringLiteral("ID"), id);
    }

    for (const QString& t : tables) {
        // Asked a second time because the attempt to create the table may have left it absent; it
        // then cannot serve as a target, and references to it are not judged.
        if (!TableExists(q, t, kind)) {
            SchemaLog(QStringLiteral("CheckIntegrity: W: Table not tested: ") + t, 0, kColorWarning);
            continue;
        }
        q.SQL.SetText(QStringLiteral("SELECT ID FROM ") + CheckIdentifier(t));
        q.Open();
        // The IDs are read anew for each t, so a row deleted while an earlier table was handled no
        // longer counts as a valid target.
        QSet<qint64> ids;
        for (q.First(); !q.Eof(); q.Next()) ids.insert(q.Fields(0)->AsLargeInt());
        q.Close();
        // Nothing is cleared or deleted on account of an empty table. Without this, a table just
        // created above would cost all rows that point to it their reference, or the rows
        // themselves.
        if (ids.isEmpty()) continue;

        for (const QString& u : tables) {
            // References are recognised by name alone: a column adr_ID in any of the tables is
            // taken to point to adr.ID. No foreign key needs to be declared for it.
            const QString ref = t + QStringLiteral("_ID");
            if (TableFieldExists(q, u, ref, kind)) {
                const bool declaredNotNull = ColumnNotNull(q, u, ref, kind);
                // This one column goes the other way, from NULL to 0. ReadRefs leaves out NULL, so
                // only as 0 do parts without a type reach the loop below and get reported.
                if (u == QLatin1String("bauteil") && t == QLatin1String("tree_typ"))
                    SQLExecute(q, QStringLiteral("UPDATE ") + u + QStringLiteral(" SET ") + ref + QStringLiteral("=0 WHERE ")
                                      + ref + QStringLiteral(" IS NULL"));
                else if (!declaredNotNull)
                    // A column that refuses NULL keeps its 0, which names no row: the row goes below.
                    SQLExecute(q, QStringLiteral("UPDATE ") + u + QStringLiteral(" SET ") + ref + QStringLiteral("=NULL WHERE ")
                                      + ref + QStringLiteral("=0"));
                SchemaLog(QStringLiteral("CheckIntegrity: ") + t + QStringLiteral(".ID <> ") + u + QLatin1Char('.') + ref);
                // Rows of the tables whose name begins with bauteil are deleted when their part is
                // gone, even if the column would accept NULL. A bauteilkiste row with
                // bauteil_ID=17 goes as a whole when bauteil has no ID 17.
                const bool ownDetail = t == QLatin1String("bauteil") && u.startsWith(QLatin1String("bauteil"));
                const bool notNull = ownDetail || declaredNotNull;
                // The error text is logged once per column, while each part concerned gets its own
                // line with its ID. Those rows are not changed but still make the result false, so
                // they are reported again on each run until they have a type.
                bool typeFaultReported = false;
                for (const auto& [id, value] : ReadRefs(q, u, ref)) {
                    if (ids.contains(value)) continue;
                    result = false;
                    if (notNull) {
                        SchemaLog(QStringLiteral("CheckIntegrity W: Del ") + u + QStringLiteral(": ") + ref + QLatin1Char('=')
                                      + QString::number(value),
                                  0, kColorDeleted);
                        ExecBound(q, QStringLiteral("DELETE FROM ") + u + QStringLiteral("\nWHERE ID= :ID"),
                                  QStringLiteral("ID"), id);
                    } else if (u == QLatin1String("bauteil") && t == QLatin1String("tree_typ")) {
                        // Reported, and the check goes on: one untyped part must not stop the update.
                        if (!typeFaultReported)
                            SchemaLog(QStringLiteral("CheckIntegrity E: Nicht alle \"Bauteile-F2\" sind mit Typen hinterlegt!"),
                                      0, kColorError);
                        typeFaultReported = true;
                        SchemaLog(QStringLiteral("CheckIntegrity W: ") + u + QStringLiteral(": ") + ref + QLatin1Char('=')
                                      + QString::number(value) + QStringLiteral(" (ID ") + QString::number(id)
                                      + QLatin1Char(')'),
                                  0, kColorWarning);
                    } else {
                        SchemaLog(QStringLiteral("CheckIntegrity W: ") + u + QStringLiteral(": ") + ref + QLatin1Char('=')
                                      + QString::number(value),
                                  0, kColorWarning);
                        ClearRef(q, u, ref, id);
                    }
                }
            }
            // For t = adr a second column, adrK_ID, points to the same adr.ID, so the set of IDs
            // already read serves for it as well. Its zeros become NULL first and are therefore
            // not counted as bad references.
            const QString contact = t + QStringLiteral("K_ID");
            if (t.compare(QLatin1String("adr"), Qt::CaseInsensitive) == 0 && TableFieldExists(q, u, contact, kind)) {
                SQLExecute(q, QStringLiteral("UPDATE ") + u + QStringLiteral(" SET ") + contact + QStringLiteral("=NULL WHERE ")
                                  + contact + QStringLiteral("=0"));
                SchemaLog(QStringLiteral("CheckIntegrity: ") + t + QStringLiteral(".ID <> ") + u + QLatin1Char('.') + contact);
                if (!ClearMissing(q, u, contact, ids)) result = false;
            }
            if (u.compare(QLatin1String("bestellen"), Qt::CaseInsensitive) == 0) {
                // The table bestellen can hold two more references per target under a prefix: for
                // t = adr they are Lief1_adr_ID and Lief2_adr_ID. Most targets need not have such
                // columns; a missing one is passed over.
                for (const QString& p : {QStringLiteral("Lief1_"), QStringLiteral("Lief2_")}) {
                    const QString col = p + t + QStringLiteral("_ID");
                    if (!TableFieldExists(q, u, col, kind)) continue;
                    SQLExecute(q, QStringLiteral("UPDATE ") + u + QStringLiteral(" SET ") + col + QStringLiteral("=NULL WHERE ")
                                      + col + QStringLiteral("=0"));
                    SchemaLog(QStringLiteral("CheckIntegrity: ") + t + QStringLiteral(".ID <> ") + u + QLatin1Char('.') + col);
                    if (!ClearMissing(q, u, col, ids)) result = false;
                }
            }
        }
    }
    // Both results are stored before they are combined. Called inside the && expression, the two
    // checks would be skipped as soon as an earlier result was false.
    const bool doubles = CheckDoubleEntry(q, kind);
    const bool defaults = CheckDefaultValue(q, kind);
    return result && doubles && defaults;
}

namespace {
// One name that occurs more than once. The parent is filled for tree_typ only and stays a null
// value for the tables that are grouped by name alone.
struct TGroup {
    QVariant parent;
    QString name;
};

// Numbers every name of each group that occurs more than once.
bool RenumberGroups(TZAbstractQuery& q, const QString& table, const QString& label, bool perParent)
{
    bool result = true;
    const QString groupSql =
        perParent ? QStringLiteral("SELECT ID_ID, Bezeichnung, Count(ID) AS CNT FROM tree_typ GROUP BY ID_ID, Bezeichnung ORDER BY CNT DESC")
                  : QStringLiteral("SELECT Bezeichnung, Count(ID) AS CNT FROM ") + table
                        + QStringLiteral(" GROUP BY Bezeichnung ORDER BY CNT DESC");
    q.SQL.SetText(groupSql);
    q.Open();
    QList<TGroup> groups;
    for (q.First(); !q.Eof(); q.Next()) {
        // The groups come sorted by size, largest first, so the first one with a single row ends
        // the search.
        if (q.FieldByName(QStringLiteral("CNT"))->AsInteger() <= 1) break;
        groups.append({perParent ? q.FieldByName(QStringLiteral("ID_ID"))->Value() : QVariant(),
                       q.FieldByName(QStringLiteral("Bezeichnung"))->AsString()});
    }
    q.Close();
    if (groups.isEmpty()) return result;
    result = false;
    SchemaLog(QStringLiteral("Error in \"") + label + QStringLiteral("\", same description found!"), 0, kColorWarning);
    auto rows = CreateQueryLike(q);
    auto probe = CreateQueryLike(q);
    // Under tree_typ the same name may stand below different parents. Both the search for the rows
    // and the test for a free name must therefore be narrowed to the parent, or names would be
    // numbered that do not clash.
    const QString parentCond = perParent ? QStringLiteral("AND ID_ID = :IDID") : QString();
    for (const TGroup& g : groups) {
        SchemaLog(QStringLiteral("   -> \"") + g.name + QLatin1Char('"'), 0, kColorWarning);
        // A NULL parent reads as 0, so top-level groups find no rows and keep their names.
        const qint64 parent = g.parent.isNull() ? 0 : g.parent.toLongLong();
        rows->SQL.SetText(QStringLiteral("SELECT ID, ") + (perParent ? QStringLiteral("ID_ID, ") : QString())
                          + QStringLiteral("Bezeichnung FROM ") + table + QStringLiteral(" WHERE Bezeichnung = :Bez ") + parentCond);
        rows->ParamByName(QStringLiteral("Bez"))->SetValue(g.name);
        if (perParent) rows->ParamByName(QStringLiteral("IDID"))->SetValue(parent);
        rows->Open();
        // The counter runs on through the whole group, and numbers already taken are stepped over.
        // If "Box 1" exists, two rows named "Box" become "Box 2" and "Box 3". Each new name is
        // posted before the next row looks for a free one.
        int n = 0;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            QString newName;
            bool taken = true;
            while (taken) {
                ++n;
                newName = g.name + QLatin1Char(' ') + QString::number(n);
                probe->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung FROM ") + table
                                   + QStringLiteral(" WHERE Bezeichnung = :Bez1 ") + parentCond);
                probe->ParamByName(QStringLiteral("Bez1"))->SetValue(newName);
                if (perParent) probe->ParamByName(QStringLiteral("IDID"))->SetValue(parent);
                probe->Open();
                taken = !probe->IsEmpty();
                probe->Close();
            }
            SchemaLog(QStringLiteral("     - Rename: ID.") + rows->FieldByName(QStringLiteral("ID"))->AsString()
                          + QStringLiteral(" \"") + g.name + QStringLiteral("\" to \"") + newName + QLatin1Char('"'),
                      0, kColorWarning);
            rows->Edit();
            rows->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(newName);
            rows->Post();
        }
        rows->Close();
    }
    return result;
}
}  // namespace

bool CheckDoubleEntry(TZAbstractQuery& q, int)
{
    TRACE(QStringLiteral("CheckDoubleEntry"));
    SchemaLog(QStringLiteral("========================"));
    SchemaLog(QStringLiteral("Start check double entry"));
    bool result = true;
    const std::pair<const char*, const char*> tables[] = {
        {"bauteil", "Bauteil-F2"}, {"gehause", "Geh\u00e4use-F6"}, {"kiste", "Kiste-F7"}};
    // The call stands inside the condition and the loop has no early exit, so duplicates in one
    // table do not keep the next ones from being handled.
    for (const auto& [t, label] : tables)
        if (!RenumberGroups(q, QLatin1String(t), QString::fromUtf8(label), false)) result = false;
    if (!RenumberGroups(q, QStringLiteral("tree_typ"), QStringLiteral("Typ-F8"), true)) result = false;
    // Must follow the renaming. Rows stored with ID_ID 0 are found there through the bound parent
    // 0; once set to NULL, they would match no comparison with "=".
    SQLExecute(q, QStringLiteral("UPDATE tree_typ SET ID_ID = NULL WHERE ID_ID=0"));
    return result;
}

// Sets flags that are NULL to 0. The rows are counted first, so the update and its log line occur
// only where there is something to correct. The result is true even after corrections, hence
// CheckIntegrity does not fail because of them.
bool CheckDefaultValue(TZAbstractQuery& q, int kind)
{
    TRACE(QStringLiteral("CheckDefaultValue"));
    SchemaLog(QStringLiteral("========================"));
    SchemaLog(QStringLiteral("Start check default value"));
    const std::pair<const char*, const char*> pairs[] = {
        {"bauteilkiste", "Status"}, {"bauteilkiste", "Einzel"}, {"projekt", "BKisteStatus"}, {"historie", "Status"},
        {"historie", "FStatus"}, {"projektdoku", "Status"}, {"doku", "Status"}, {"doku", "Archiv"},
        {"projektversion", "Status"}, {"kosten", "Status"}, {"kostenpos", "Status"}, {"projekteinzel", "Status"},
        {"kiste", "Status"}, {"adr", "Lieferant"}, {"adr", "Hersteller"}, {"adr", "Kunde"}, {"adr", "Projekt"},
        {"adr", "Privat"}, {"adr", "Gesperrt"}};
    for (const auto& [tc, cc] : pairs) {
        const QString t = QLatin1String(tc), c = QLatin1String(cc);
        if (!TableFieldExists(q, t, c, kind)) continue;
        q.SQL.SetText(QStringLiteral("SELECT COUNT(ID) FROM ") + t + QStringLiteral(" WHERE ") + c + QStringLiteral(" IS NULL"));
        q.Open();
        const qint64 n = q.Fields(0)->AsLargeInt();
        q.Close();
        if (n <= 0) continue;
        SQLExecute(q, QStringLiteral("UPDATE ") + t + QStringLiteral(" SET ") + c + QStringLiteral("=0 WHERE ") + c
                          + QStringLiteral(" IS NULL"));
        SchemaLog(QStringLiteral("Table ") + t + QLatin1Char('.') + c + QStringLiteral(" has NULL values -> corrected"));
    }
    return true;
}

// A picture with ID_ID NULL is the first of its set, and later ones carry its ID in ID_ID. Sets
// that no table refers to are deleted as a whole. The result is true when there was nothing to
// delete.
bool CheckFotos(TZAbstractQuery& q, int kind)
{
    TRACE(QStringLiteral("CheckFotos"));
    SchemaLog(QStringLiteral("================="));
    SchemaLog(QStringLiteral("Start check fotos"));
    q.SQL.SetText(QStringLiteral("SELECT ID FROM foto WHERE ID_ID IS NULL"));
    q.Open();
    QList<qint64> candidates;
    for (q.First(); !q.Eof(); q.Next()) candidates << q.Fields(0)->AsLargeInt();
    q.Close();
    if (!candidates.isEmpty()) {
        // A named later picture keeps the first picture of its set, and so the set.
        q.SQL.SetText(QStringLiteral("SELECT ID, ID_ID FROM foto WHERE ID_ID IS NOT NULL"));
        q.Open();
        QHash<qint64, qint64> firstOf;
        for (q.First(); !q.Eof(); q.Next()) firstOf.insert(q.Fields(0)->AsLargeInt(), q.Fields(1)->AsLargeInt());
        q.Close();
        QSet<qint64> named;
        // The full table list is searched here, mp3 included even while MP3Enabled is off, because
        // a picture named there is in use all the same.
        for (int i = 0; i < DBTableList.Count(); ++i) {
            const QString t = DBTableList[i];
            if (t == QLatin1String("foto") || !TableFieldExists(q, t, QStringLiteral("Foto_ID"), kind)) continue;
            q.SQL.SetText(QStringLiteral("SELECT Foto_ID FROM ") + t + QStringLiteral("\n WHERE Foto_ID>0"));
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                const qint64 v = q.Fields(0)->AsLargeInt();
                named.insert(v);
                // With picture 5 as the first and picture 6 having ID_ID 5, a row with Foto_ID 6
                // marks both 6 and 5. Only first pictures are candidates, so without the 5 the
                // whole set would be deleted.
                if (firstOf.contains(v)) named.insert(firstOf.value(v));
            }
            q.Close();
        }
        candidates.removeIf([&](qint64 id) { return named.contains(id); });
    }
    const bool result = candidates.isEmpty();
    for (qint64 id : candidates) {
        SchemaLog(QStringLiteral(" Foto delete: ") + QString::number(id));
        // The later pictures go before the first one. If the second statement fails, the first
        // picture still has ID_ID NULL and is found again on the next run; in the other order the
        // later ones would remain and never become candidates.
        ExecBound(q, QStringLiteral("DELETE FROM foto WHERE ID_ID= :ID"), QStringLiteral("ID"), id);
        ExecBound(q, QStringLiteral("DELETE FROM foto WHERE ID= :ID"), QStringLiteral("ID"), id);
    }
    return result;
}

// Gives the type in the notation of the schema, not of the server; RenameFieldSQL turns it into
// the n-type with its collation. A length of -1 stands for a MAX column and becomes TEXT. An
// nvarchar column of 100 bytes gives VARCHAR(50), a varchar column of 50 bytes gives VARCHAR(50)
// as well.
QString MsSQLTargetType(const QString& typeName, int maxLengthBytes)
{
    const QString t = typeName.toLower();
    if (maxLengthBytes < 0 || maxLengthBytes >= 8000 || t == QLatin1String("text") || t == QLatin1String("ntext"))
        return QStringLiteral("TEXT");
    // The catalogue gives bytes; n-types hold two bytes per character.
    const int chars = t.startsWith(QLatin1Char('n')) ? maxLengthBytes / 2 : maxLengthBytes;
    return QStringLiteral("VARCHAR(") + QString::number(chars) + QLatin1Char(')');
}

QStringList MsSQLFieldsSQL(const QStringList& tables)
{
    QStringList quoted;
    for (const QString& t : tables) quoted << QLatin1Char('\'') + CheckIdentifier(t) + QLatin1Char('\'');
    // Selects the old text types and, whatever their type, columns with another collation. Columns
    // without a collation, such as numbers, drop out because the negated comparison with NULL is
    // not true. An nvarchar column that already has the wanted collation is not listed, so a
    // second run leaves it alone.
    return {QStringLiteral(" SELECT OBJECT_NAME(c.object_id) AS table_name, c.name AS column_name, c.column_id,"),
            QStringLiteral(" t.name AS type_name, c.max_length, c.is_nullable, c.collation_name"),
            QStringLiteral(" FROM sys.columns AS c"),
            QStringLiteral(" JOIN sys.types AS t ON c.user_type_id=t.user_type_id"),
            QStringLiteral(" WHERE (t.name LIKE 'text' OR t.name LIKE 'ntext' OR t.name LIKE 'varchar' OR "
                           "Not(c.collation_name LIKE 'Latin1_General_100_CI_AS_SC'))"),
            QStringLiteral("   AND (OBJECT_NAME(c.object_id) IN (") + quoted.join(QStringLiteral(", ")) + QStringLiteral("))"),
            QStringLiteral(" ORDER BY c.column_id")};
}

void CheckMsSQLFields(TZAbstractQuery& q, int kind)
{
    TRACE(QStringLiteral("CheckMsSQLFields"));
    if (!IsMsSQLKind(kind)) return;
    SchemaLog(QStringLiteral("================="));
    SchemaLog(QStringLiteral("Check columns from MsSQL (text, ntext, varchar => nvarchar)..."));
    auto cols = CreateQueryLike(q);
    cols->SQL.SetText(Join(MsSQLFieldsSQL(DBTableList.ToQStringList())));
    cols->Open();
    struct TCol {
        QString table, column, type;
        int maxLength;
        bool nullable;
    };
    // The catalogue is read to its end and closed before the first ALTER, since the loop below
    // changes the very columns that this query lists.
    QList<TCol> list;
    for (cols->First(); !cols->Eof(); cols->Next())
        list.append({cols->FieldByName(QStringLiteral("table_name"))->AsString(),
                     cols->FieldByName(QStringLiteral("column_name"))->AsString(),
                     cols->FieldByName(QStringLiteral("type_name"))->AsString(),
                     cols->FieldByName(QStringLiteral("max_length"))->AsInteger(),
                     cols->FieldByName(QStringLiteral("is_nullable"))->AsInteger() != 0});
    cols->Close();
    for (const TCol& c : list) {
        // The answer is a text with semicolons: index name, the word UNIQUE or something else,
        // first column, and possibly a second column. Fewer than three parts or an empty name
        // count as no index.
        const QStringList parts = IndexFieldExists(q, c.table, c.column, kind).split(QLatin1Char(';'));
        const bool hasIndex = parts.size() >= 3 && !parts[0].isEmpty();
        // SQL Server generally refuses to alter a column while an index depends on it, so the
        // index is taken away first and made again after the change.
        if (hasIndex) {
            SchemaLog(QStringLiteral(" Index found: ") + parts.join(QLatin1Char(';')));
            DropIndex(q, c.table, QString(), parts[0], kind);
        }
        try {
            // Old and new name are the same, so only the type changes. The nullability read from
            // the catalogue is passed on, because the ALTER statement states it afresh.
            RenameField(q, c.table, c.column, c.column, MsSQLTargetType(c.type, c.maxLength), kind, c.nullable);
        } catch (const Exception& e) {
            SchemaLog(QStringLiteral("E: CheckMsSQLFields(") + c.table + QLatin1Char(',') + c.column + QStringLiteral(") ")
                          + e.Message(),
                      0, kColorError);
        }
        // Stands after the catch block, so the index comes back even when the type change failed.
        // Its name is formed anew by CreateIndex from table and columns and can differ from the
        // one dropped.
        if (hasIndex)
            CreateIndex(q, c.table, parts[2], kind, parts[1] == QLatin1String("UNIQUE"),
                        parts.size() > 3 ? parts[3] : QString());
    }
}
