/*
 * Builds short-lived queries tied to a connection and to the registered open and post handlers,
 * and runs small catalogue and maintenance statements whose text depends on the numeric database
 * kind. The handlers and the default connection sit in function-local statics and are read when a
 * query is made, so they have to be set first; a later change does not reach queries that already
 * exist. The table, column and index tests borrow the caller's query just for its connection and
 * work on a temporary one. The view, function and vacuum helpers instead overwrite the SQL of the
 * query passed in.
 */
#include "db/QueryFactory.h"

#include "common/uErrMessages.h"
#include "db/DBKinds.h"
#include "db/uDatenbank.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"

namespace {
// Built on the first call, so static initialisers in other units can register handlers whatever
// the initialisation order.
TGenericQueryHandlers& Handlers()
{
    static TGenericQueryHandlers h;
    return h;
}
// Hands out a reference to the pointer, so the setter assigns through it. The connection is not
// owned here and must outlive the queries made on it.
TZConnection*& DefaultConn()
{
    static TZConnection* c = nullptr;
    return c;
}

// A temporary read query on the connection of the given one.
std::unique_ptr<TZReadOnlyQuery> ProbeQuery(TZAbstractQuery& like)
{
    auto q = std::make_unique<TZReadOnlyQuery>();
    q->Connection = like.Connection ? like.Connection : DefaultConn();
    // No post handler, since a read-only query never posts.
    AttachGenericHandlers(*q, false);
    return q;
}
}  // namespace

void SetGenericQueryHandlers(const TGenericQueryHandlers& handlers) { Handlers() = handlers; }
const TGenericQueryHandlers& GenericQueryHandlers() { return Handlers(); }

void SetDefaultConnection(TZConnection* connection) { DefaultConn() = connection; }
TZConnection* DefaultConnection() { return DefaultConn(); }

void AttachGenericHandlers(TZAbstractQuery& query, bool withPost)
{
    // An unset handler leaves the query's present one in place; it does not clear it.
    if (Handlers().BeforeOpen) query.BeforeOpen = Handlers().BeforeOpen;
    if (withPost && Handlers().BeforePost) query.BeforePost = Handlers().BeforePost;
}

// The first query of the program gives the datasets the schema's spelling of
// column names (Firebird reports them in capitals).
static void KnowSchemaColumnNames()
{
    // The initialiser of a static runs once, so the schema is touched by the first factory call
    // and later calls cost next to nothing. The value itself is not used.
    static const bool known = !SchemaTableDefs().empty();
    (void)known;
}

std::unique_ptr<TZQuery> CreateQuery(TZConnection* connection)
{
    KnowSchemaColumnNames();
    auto q = std::make_unique<TZQuery>();
    // A connection named by the caller wins over the default one.
    q->Connection = connection ? connection : DefaultConn();
    AttachGenericHandlers(*q, true);
    return q;
}

std::unique_ptr<TZReadOnlyQuery> CreateROQuery(TZConnection* connection)
{
    KnowSchemaColumnNames();
    auto q = std::make_unique<TZReadOnlyQuery>();
    q->Connection = connection ? connection : DefaultConn();
    AttachGenericHandlers(*q, false);
    return q;
}

// Takes the open handler from the registry, not from the query, so a statement on a query without
// attached handlers passes through it too. A text given here replaces the query's SQL and stays
// there afterwards.
void SQLExecute(TZAbstractQuery& query, const QString& sql)
{
    if (!sql.isEmpty()) query.SQL.SetText(sql);
    // The statement gets the same dialect rewriting and logging as an opened query.
    if (Handlers().BeforeOpen) Handlers().BeforeOpen(&query);
    query.ExecSQL();
}

void RefreshQuery(TDataSet* dataset)
{
    // An empty dataset is left as it is, not re-read.
    if (!dataset || !dataset->Active() || dataset->IsEmpty()) return;
    const TField* idField = dataset->FindField(QStringLiteral("ID"));
    // Read before the refresh, which may move the cursor. Without an ID column the value is 0 and
    // the search at the end is skipped.
    const qint64 id = idField ? idField->AsLargeInt() : 0;
    // Settles a pending edit before the rows are read again.
    dataset->CheckBrowseMode();
    dataset->Refresh();
    if (id > 0) dataset->Locate(QStringLiteral("ID"), id);
}

// The switch picks the catalogue statement and the spelling of the name. All variants share the
// one parameter Like1, so binding and opening are common to them, and the answer is whether a row
// came back.
bool TableExists(TZAbstractQuery& query, const QString& table, int kind)
{
    TRACE(QStringLiteral("TableExists"));
    QStringList lines;
    QString like = table;
    switch (kind) {
    case 0:
        // The union with sqlite_temp_master makes temporary tables count as well.
        lines = {QStringLiteral("SELECT tbl_name FROM"),
                 QStringLiteral("(SELECT * FROM sqlite_master UNION ALL"),
                 QStringLiteral("SELECT * FROM sqlite_temp_master)"),
                 QStringLiteral("WHERE tbl_name LIKE :Like1 AND type!='meta'"),
                 QStringLiteral("ORDER BY type DESC, name")};
        break;
    case 1:
        // SHOW TABLES takes no bound value; the catalogue answers the same LIKE.
        lines = {QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                                "TABLE_NAME LIKE :Like1")};
        break;
    case 2:
        // Firebird stores unquoted names in capitals, so "projekt" is looked up as "PROJEKT". The
        // name column is padded with blanks, which = ignores and LIKE would not.
        lines = {QStringLiteral("SELECT 1 FROM rdb$relations where rdb$relation_name = :Like1")};
        like = table.toUpper();
        break;
    case 3:
        // PostgreSQL folds unquoted names to lower case and its LIKE is case-sensitive, hence the
        // lowered name. Tables outside the public schema do not count.
        lines = {QStringLiteral("select * from pg_tables where schemaname='public' AND tablename LIKE :Like1")};
        like = table.toLower();
        break;
    case 4: case 5: case 6: case 7:
        lines = {QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = :Like1")};
        break;
    // An unknown kind answers false without asking the database.
    default: return false;
    }
    auto q = ProbeQuery(query);
    q->SQL.SetText(lines.join(QLatin1Char('\n')));
    q->ParamByName(QStringLiteral("Like1"))->SetValue(like);
    q->Open();
    const bool found = !q->IsEmpty();
    q->Close();
    return found;
}

// Opens a select on the table and looks for the column among the fields of the result. This works
// on an empty table too, because the fields come with the result set and not with its rows.
bool TableFieldExists(TZAbstractQuery& query, const QString& table, const QString& column, int kind)
{
    TRACE(QStringLiteral("TableFieldExists"));
    // Tested first, so that a missing table gives false instead of a failing SELECT.
    if (!TableExists(query, table, kind)) return false;
    // A table name cannot be bound as a parameter; it goes into the text and is therefore checked.
    CheckIdentifier(table);
    QString name = table;
    if (kind == 2) name = table.toUpper();
    else if (kind == 3) name = table.toLower();
    else if (IsMsSQLKind(kind)) name = QLatin1Char('"') + table + QLatin1Char('"');
    auto q = ProbeQuery(query);
    q->SQL.Add(QStringLiteral("SELECT * FROM ") + name);
    SQLAddLimit1RO(*q, kind);
    q->Open();
    const bool found = q->FindField(column) != nullptr;
    q->Close();
    return found;
}

// The condition on :Col must stay the last line: IndexFieldExists deletes that line to turn the
// statement into its second query.
QStringList IndexFieldExistsSQL()
{
    return {QStringLiteral("SELECT OBJECT_NAME(i.object_id) AS Tabelle"),
            QStringLiteral("    ,COL_NAME(ic.object_id,ic.column_id) AS column_name"),
            QStringLiteral("    ,i.name AS index_name"),
            QStringLiteral("    ,is_unique"),
            QStringLiteral("    ,is_primary_key"),
            QStringLiteral("FROM sys.indexes AS i"),
            QStringLiteral("INNER JOIN sys.data_spaces AS ds ON i.data_space_id = ds.data_space_id"),
            QStringLiteral("INNER JOIN sys.index_columns AS ic ON i.object_id = ic.object_id AND i.index_id = ic.index_id"),
            QStringLiteral("WHERE is_hypothetical = 0 AND i.index_id <> 0"),
            QStringLiteral("AND i.object_id = OBJECT_ID(:Tab)"),
            QStringLiteral("AND COL_NAME(ic.object_id,ic.column_id) LIKE :Col")};
}

// Works in two passes: the first finds an index containing the column, the second lists all
// columns of that index. For a unique index IX1 on A and B, asking for B gives "IX1;UNIQUE;A;B;";
// if it is not unique, "IX1;;A;B;". With several matching indexes the first row returned decides,
// and no order is set.
QString IndexFieldExists(TZAbstractQuery& query, const QString& table, const QString& column, int kind)
{
    TRACE(QStringLiteral("IndexFieldExists"));
    QString result;
    if (!IsMsSQLKind(kind) || !TableExists(query, table, kind)) return result;
    auto q = ProbeQuery(query);
    for (const QString& l : IndexFieldExistsSQL()) q->SQL.Add(l);
    q->ParamByName(QStringLiteral("Tab"))->SetValue(table);
    q->ParamByName(QStringLiteral("Col"))->SetValue(column);
    q->Open();
    if (!q->IsEmpty()) {
        const QString indexName = q->FieldByName(QStringLiteral("index_name"))->AsString();
        result = indexName + QLatin1Char(';');
        result += q->FieldByName(QStringLiteral("is_unique"))->AsInteger() != 0 ? QStringLiteral("UNIQUE;")
                                                                                : QStringLiteral(";");
        q->Close();
        // Swaps the column condition for one on the index name; otherwise the second pass would
        // again return just the matching column.
        q->SQL.Delete(q->SQL.Count() - 1);
        q->SQL.Add(QStringLiteral("AND i.Name= :IdxName"));
        q->ParamByName(QStringLiteral("Tab"))->SetValue(table);
        q->ParamByName(QStringLiteral("IdxName"))->SetValue(indexName);
        q->Open();
        for (q->First(); !q->Eof(); q->Next())
            result += q->FieldByName(QStringLiteral("column_name"))->AsString() + QLatin1Char(';');
    }
    q->Close();
    return result;
}

// Appends to the list without clearing it. Other kinds than 0 and 1 leave both list and query
// untouched.
void GetViewList(TZAbstractQuery& query, TStringList& list, int kind)
{
    if (kind == 0) query.SQL.SetText(QStringLiteral("SELECT name FROM sqlite_master WHERE type='view'"));
    else if (kind == 1) query.SQL.SetText(QStringLiteral("SHOW FULL TABLES WHERE table_type = 'VIEW'"));
    else return;
    query.Open();
    // Read by position, because MySQL names the first column of SHOW TABLES after the database.
    for (query.First(); !query.Eof(); query.Next()) list.Add(query.Fields(0)->AsString());
    query.Close();
}

void GetFunctionList(TZAbstractQuery& query, TStringList& list, int kind)
{
    if (kind != 1) return;
    query.SQL.SetText(QStringLiteral("SHOW FUNCTION STATUS"));
    query.Open();
    // Read by name, because the first column of this result is the database, not the function.
    for (query.First(); !query.Eof(); query.Next())
        list.Add(query.FieldByName(QStringLiteral("Name"))->AsString());
    query.Close();
}

// Adds the clause as a new last line, so call it once the rest of the statement is complete. A
// dialect without the clause keeps its text, and the query then returns all its rows.
void SQLAddLimit1RO(TZAbstractQuery& query, int kind)
{
    if (!Dialect(kind).limitClause) return;
    query.SQL.Add(QStringLiteral("LIMIT 1 OFFSET 0"));
}

void SQLAddLimit1(TZAbstractQuery& query, int kind) { SQLAddLimit1RO(query, kind); }

QString SQLSortNoCase(int kind, const QString& column)
{
    // The dialect supplies a pattern in which %1 stands for the column; the column text goes in
    // unchecked.
    return QString::fromLatin1(Dialect(kind).sortNoCase).arg(column);
}

namespace {
// The condition 0=1 yields no rows but still the full column description. The query is returned
// open; the caller reads the fields and closes it.
std::unique_ptr<TZReadOnlyQuery> OpenFieldProbe(const QString& table, TZConnection* connection)
{
    CheckIdentifier(table);
    auto q = CreateROQuery(connection);
    q->SQL.SetText(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 0=1"));
    q->Open();
    return q;
}
}  // namespace

QString GetFieldList(const QString& table, const QString& prefix, TZConnection* connection)
{
    auto q = OpenFieldProbe(table, connection);
    const QString quote = q->Connection ? q->Connection->IdentQuote() : QStringLiteral("`");
    QString result;
    for (int i = 0; i < q->FieldCount(); ++i) {
        result += i == 0 ? QStringLiteral(" ") : QStringLiteral(", ");
        // The prefix stays outside the quotes, so an alias must bring its own dot: "p." gives
        // p.`ID`.
        result += prefix + quote + q->Fields(i)->FieldName() + quote;
    }
    q->Close();
    return result;
}

// Appends one unquoted name per column, and does nothing without a list.
void GetFieldList2(const QString& table, const QString& prefix, TStringList* list, TZConnection* connection)
{
    if (!list) return;
    TRACE(QStringLiteral("GetFieldList2(") + table + QLatin1Char(')'));
    auto q = OpenFieldProbe(table, connection);
    for (int i = 0; i < q->FieldCount(); ++i) list->Add(prefix + q->Fields(i)->FieldName());
    q->Close();
}

// Kinds 0 and 3 need one statement for the whole database, kind 1 one per table; other kinds just
// leave the log entry.
void VaccumDB(TZAbstractQuery& query, int kind)
{
    TRACE(QStringLiteral("VaccumDB"));
    ErrMsgLog(QStringLiteral("VaccumDB"), 0, 0);
    if (kind == 0 || kind == 3) {
        SQLExecute(query, QStringLiteral("VACUUM"));
    } else if (kind == 1) {
        query.SQL.SetText(QStringLiteral("SHOW TABLES"));
        query.Open();
        // The names are collected and the result closed first, because the same query object then
        // runs the OPTIMIZE statements.
        TStringList names;
        for (query.First(); !query.Eof(); query.Next()) names.Add(query.Fields(0)->AsString().toLower());
        query.Close();
        while (!names.IsEmpty()) {
            // Names come from the server's own table list; quoted, and checked all the same.
            SQLExecute(query, QStringLiteral("OPTIMIZE TABLE `") + CheckIdentifier(names[0]) + QLatin1Char('`'));
            names.Delete(0);
        }
    }
}
