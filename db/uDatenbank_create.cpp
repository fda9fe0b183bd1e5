// Creation of the whole schema, of one table by name, the MP3 table, the
// PostgreSQL IF function and the phpMyAdmin designer page.
#include "db/uDatenbank.h"
#include "db/AppContext.h"
#include "db/SQLiteFile.h"
#include "db/DBKinds.h"

#include "common/uErrMessages.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"

#include <QDateTime>

// Creates the schema as a whole or table by table. CreateTables is the entry for SQLite files:
// after checking the file it either adds the lacking tables to an existing database of the program
// or builds everything in one transaction through CreateTables2. That routine makes the tables
// first, then the foreign keys, and writes the version row into param last. CreateMissingTables
// compares the registry with the tables present and sends each lacking one through CreateOneTable.
// Apart from this, CreateMyDesigner places the tables on a phpMyAdmin designer page over a
// connection of its own.
void CreateTableMp3(TZConnection* connection, int kind)
{
    auto q = CreateQuery(connection);
    // On Firebird the table's generator MP3_ID_GEN and trigger MP3_ID_SET come with it.
    CreateTableFromDef(*q, TableDefMp3(), kind);
}

// Derives both names from the upper-cased table name: "mp3" gives MP3_ID_GEN and MP3_ID_SET. The
// generator stands first in the list because the trigger's body refers to it.
QStringList FirebirdKeyGeneratorSQL(const QString& table)
{
    // Executed statement by statement: SET TERM is a word of the isql tool, not of the server.
    const QString t = CheckIdentifier(table).toUpper();
    // A row inserted with ID empty or 0 gets the next generator value, while a given ID such as 17
    // is kept and does not advance the generator. The single arg(t) fills every %1 in the trigger
    // text.
    return {QStringLiteral("CREATE GENERATOR %1_ID_GEN").arg(t),
            QStringLiteral("CREATE TRIGGER %1_ID_SET FOR %1 BEFORE INSERT AS\n"
                           "BEGIN\n"
                           "  IF ((NEW.ID IS NULL) OR (NEW.ID = 0)) THEN\n"
                           "    NEW.ID = GEN_ID(%1_ID_GEN, 1);\n"
                           "END")
                .arg(t)};
}

// The lines form one statement and must be joined before execution, since the body between the $$
// marks holds semicolons of its own. The quoted name keeps its capitals, so calls have to write
// "IF" in quotes as well. A NULL condition takes the ELSE branch.
QStringList PgIfFunctionSQL()
{
    return {QStringLiteral("CREATE OR REPLACE FUNCTION \"IF\"(IN b boolean, IN \"fTrue\" double precision, "
                           "IN \"fFalse\" double precision) RETURNS double precision AS $$"),
            QStringLiteral("BEGIN"),
            QStringLiteral("  IF (b) THEN"),
            QStringLiteral("    RETURN \"fTrue\";"),
            QStringLiteral("  ELSE"),
            QStringLiteral("    RETURN \"fFalse\";"),
            QStringLiteral("  END IF;"),
            QStringLiteral("END;"),
            QStringLiteral("$$ LANGUAGE plpgsql;")};
}

// Works for kind 0 only and returns at once for the others. The connection is closed again on each
// path that opened it, except when an error comes before the transaction begins or while missing
// tables are added.
void CreateTables(TZConnection* connection, int kind)
{
    if (kind != 0) return;
    TRACE(QStringLiteral("CreateTables"));
    // Nothing is written into a file that is no sound database, nor into a read-only one.
    const QString problem = SQLiteFileProblem(connection->Database);
    if (!problem.isEmpty()) throw EDatabaseError(problem);
    // A read-only file is no error: the call returns quietly before the connection is opened.
    if (SQLiteFileReadOnly(connection->Database)) return;
    connection->Connect();
    auto q = CreateQuery(connection);
    const QStringList tables = connection->Tables();
    // Any table at all rules out the full build; only a database without tables goes on to the
    // transaction below.
    if (!tables.isEmpty()) {
        // An existing database of the program gets the tables it lacks; a
        // foreign one (no bauteil, no param) is left alone and refused later.
        if (tables.contains(QStringLiteral("bauteil"), Qt::CaseInsensitive) ||
            tables.contains(QStringLiteral("param"), Qt::CaseInsensitive)) {
            // CreateMissingTables makes its own query on the same connection, so this one is given
            // up first.
            q.reset();
            for (const QString& t : CreateMissingTables(connection, kind))
                SchemaLog(QStringLiteral("W: Table was missing and is created: ") + t, 0, kColorWarning);
        }
        q.reset();
        connection->Disconnect();
        return;
    }
    // EXCLUSIVE takes the write lock at the start instead of at the first write, so another
    // program cannot lock the file halfway through the build.
    SQLExecute(*q, QStringLiteral("BEGIN EXCLUSIVE TRANSACTION"));
    try {
        // No reconnect is asked for here: closing the connection would end the open transaction.
        CreateTables2(*q, 0, false);
        SQLExecute(*q, QStringLiteral("COMMIT TRANSACTION"));
    } catch (...) {
        // A half-made schema must not stay: the file is left as it was.
        try {
            // The failure may have left the version query open, so it is closed before the
            // rollback. Errors in these two lines are swallowed to keep the first one for the
            // caller.
            q->Close();
            SQLExecute(*q, QStringLiteral("ROLLBACK TRANSACTION"));
        } catch (...) {
        }
        q.reset();
        connection->Disconnect();
        // Rethrows the error that stopped the build, not one from the rollback.
        throw;
    }
    q.reset();
    connection->Disconnect();
}

// Expects the caller to provide any transaction. The query is reused for nearly all steps, so its
// SQL text and result do not survive the call.
void CreateTables2(TZAbstractQuery& q, int kind, bool reconnect)
{
    TRACE(QStringLiteral("CreateTables2"));
    CreateTableAdr(q, kind);
    CreateTableBauteil(q, kind);
    CreateTableBauteilAdr(q, kind);
    CreateTableBauteilKiste(q, kind);
    CreateTableBauteilVerwandt(q, kind);
    CreateTableBauteilVariante(q, kind);
    CreateTableBauteilBewegung(q, kind);
    CreateTableBestellen(q, kind);
    CreateTableGehause(q, kind);
    CreateTableFoto(q, kind);
    CreateTableKiste(q, kind);
    CreateTableTreeTyp(q, kind);
    CreateTableParam(q, kind);
    CreateTableDoku(q, kind);
    CreateTableProjekt(q, kind);
    CreateTableProjektPos(q, kind);
    CreateTableProjektVersion(q, kind);
    CreateTableProjektDoku(q, kind);
    CreateTableProjektEinzel(q, kind);
    CreateTableHistorie(q, kind);
    CreateTableOpl(q, kind);
    CreateTableWissen(q, kind);
    CreateTableTranslate(q, kind);
    CreateTableKosten(q, kind);
    CreateTableKostenPos(q, kind);
    // The MP3 table gets a separate query but on the same connection, so it belongs to the same
    // transaction as the rest.
    if (AppContext().MP3Enabled) CreateTableMp3(q.Connection, kind);
    CreateTableStoreUser(q, kind);
    CreateTableStoreTeile(q, kind);
    if (kind == 3) {
        SchemaLog(QStringLiteral("Create Function (IF)"));
        SQLExecute(q, PgIfFunctionSQL().join(QLatin1Char('\n')));
    }
    if (kind == 1 && reconnect && q.Connection) {
        q.Connection->Disconnect();
        q.Connection->Connect();
    }
    // Keys wait until all tables exist, because a key can only refer to a table that is already
    // there.
    CreateAllForeignKeys(q, kind);
    SchemaLog(QStringLiteral("Set database version."));
    q.SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=1"));
    q.Open();
    // An existing row with ParNr 1 is overwritten, so a repeated run leaves one version row
    // instead of adding a second.
    if (q.IsEmpty()) q.Append();
    else q.Edit();
    q.FieldByName(QStringLiteral("ParNr"))->SetAsInteger(1);
    q.FieldByName(QStringLiteral("ParName"))->SetAsString(QStringLiteral("DB-Version"));
    q.FieldByName(QStringLiteral("ValText"))->SetAsString(QString::fromLatin1(kSchemaVersion));
    q.FieldByName(QStringLiteral("AendDatum"))->SetAsDateTime(QDateTime::currentDateTime());
    // The handler is attached just before the post and stays on the caller's query afterwards.
    if (GenericQueryHandlers().BeforePost) q.BeforePost = GenericQueryHandlers().BeforePost;
    q.Post();
    q.Close();
}

// Leaves the connection open, also when it had to open it itself. Only tables and their own
// indexes are made; CreateAllForeignKeys is not called here.
QStringList CreateMissingTables(TZConnection* connection, int kind)
{
    TRACE(QStringLiteral("CreateMissingTables"));
    if (!connection->Connected()) connection->Connect();
    const QStringList existing = connection->Tables();
    // An empty database is not filled from here; building a full schema is the task of
    // CreateTables2.
    if (existing.isEmpty()) return {};
    QStringList created;
    auto q = CreateQuery(connection);
    for (const TTableDef* def : SchemaTableDefs()) {
        const QString name = QString::fromLatin1(def->name);
        // The comparison ignores case because a server may report names in capitals, as Firebird
        // does; "BAUTEIL" counts as bauteil.
        if (existing.contains(name, Qt::CaseInsensitive)) continue;
        if (name == QLatin1String("mp3") && !AppContext().MP3Enabled) continue;
        CreateOneTable(*q, name, kind);
        created << name;
    }
    // Column lists cached before the creation would not know the new tables.
    if (!created.isEmpty()) connection->ClearColumnCache();
    return created;
}

void CreateOneTable(TZAbstractQuery& q, const QString& table, int kind)
{
    TRACE(QStringLiteral("CreateOneTable"));
    const TTableDef* def = FindTableDef(table);
    // An unknown name is passed over without an error or a log line.
    if (!def) return;
    // The MP3 setting is not consulted here, so a caller that must respect it has to test it
    // first, as CreateMissingTables does.
    if (QLatin1String(def->name) == QLatin1String("mp3")) CreateTableMp3(q.Connection, kind);
    else CreateTableFromDef(q, *def, kind);
}

// Copies the connection and two handlers, but neither SQL text, parameters nor the open result.
// The caller owns the new query; the connection stays shared and must outlive it.
std::unique_ptr<TZQuery> CreateQueryLike(TZAbstractQuery& q)
{
    auto n = std::make_unique<TZQuery>();
    n->Connection = q.Connection;
    n->BeforeOpen = q.BeforeOpen;
    n->BeforePost = q.BeforePost;
    return n;
}

void CreateMyDesigner(TZAbstractQuery& q, int kind)
{
    if (kind != 1) return;
    // MySQL lists only the databases the login may see, so missing rights lead to the same log
    // line as a missing phpMyAdmin database.
    q.SQL.SetText(QStringLiteral("SHOW DATABASES"));
    q.Open();
    bool found = false;
    for (q.First(); !q.Eof() && !found; q.Next())
        if (q.Fields(0)->AsString() == QLatin1String("phpmyadmin")) found = true;
    q.Close();
    if (!found) {
        SchemaLog(QStringLiteral("W: phpMyAdmin not exists in the database"));
        return;
    }
    TZConnection* from = q.Connection;
    // A second connection with the same login data reaches the other database, so the caller's
    // connection keeps its own current one.
    TZConnection pma;
    pma.Protocol = from->Protocol;
    pma.HostName = from->HostName;
    pma.Port = from->Port;
    pma.User = from->User;
    pma.Password = from->Password;
    pma.OnLogin = from->OnLogin;
    pma.LoginPrompt = from->LoginPrompt;
    pma.Database = QStringLiteral("phpmyadmin");
    pma.Connect();
    auto pq = CreateQuery(&pma);
    const QString db = from->Database;
    if (TableExists(*pq, QStringLiteral("pma__pdf_pages"), kind)
        && TableExists(*pq, QStringLiteral("pma__table_coords"), kind)) {
        pq->SQL.SetText(QStringLiteral("SELECT * FROM pma__pdf_pages ORDER BY page_nr"));
        pq->Open();
        // The page number is 1 when there are no pages, that of the page already carrying this
        // database's name, or else one above the highest: pages 1, 2 and 5 give 6.
        int page = 1;
        if (!pq->IsEmpty()) {
            bool hit = false;
            for (pq->First(); !pq->Eof(); pq->Next()) {
                if (pq->FieldByName(QStringLiteral("db_name"))->AsString().compare(db, Qt::CaseInsensitive) == 0) {
                    page = pq->FieldByName(QStringLiteral("page_nr"))->AsInteger();
                    hit = true;
                    break;
                }
            }
            if (!hit) {
                // The search ran past the end; thanks to the sorting by page_nr the last row holds
                // the highest number.
                pq->Last();
                page = pq->FieldByName(QStringLiteral("page_nr"))->AsInteger() + 1;
            }
        }
        // A page found above is located and kept; only a new number gets a row.
        if (!pq->Locate(QStringLiteral("page_nr"), page)) {
            pq->Append();
            pq->FieldByName(QStringLiteral("db_name"))->SetAsString(db.toLower());
            pq->FieldByName(QStringLiteral("page_nr"))->SetAsInteger(page);
            pq->FieldByName(QStringLiteral("page_descr"))->SetAsString(QStringLiteral("Vanto Tables"));
            pq->Post();
        }
        pq->Close();
        // Old coordinates of this page go first, so that a repeated run replaces the layout
        // instead of doubling it.
        pq->SQL.SetText(QStringLiteral("DELETE FROM pma__table_coords\nWHERE pdf_page_number= :pg\n AND db_name= :db "));
        pq->ParamByName(QStringLiteral("pg"))->SetValue(page);
        pq->ParamByName(QStringLiteral("db"))->SetValue(db);
        SQLExecute(*pq);
        const struct { const char* t; int x, y; } coords[] = {
            {"adr", 1160, 20}, {"bauteil", 270, 20}, {"bauteiladr", 690, 300}, {"bauteilbewegung", 690, 670},
            {"bauteilkiste", 480, 300}, {"bauteilvariante", 270, 310}, {"bauteilverwandt", 480, 870},
            {"bestellen", 920, 20}, {"doku", 3070, 20}, {"foto", 1800, 730}, {"gehause", 50, 250},
            {"historie", 1800, 60}, {"kiste", 50, 640}, {"kosten", 2640, 60}, {"kostenpos", 2640, 490},
            {"mp3", 3720, 20}, {"opl", 2430, 60}, {"param", 3290, 370}, {"projekt", 1380, 20},
            {"projektdoku", 2220, 60}, {"projekteinzel", 2860, 20}, {"projektpos", 1590, 60},
            {"projektversion", 2010, 60}, {"storeteile", 3500, 370}, {"storeuser", 3500, 20},
            {"translate", 3290, 630}, {"tree_typ", 50, 20}, {"wissen", 3290, 20}};
        QStringList lines{QStringLiteral(
            "INSERT INTO `pma__table_coords` (`db_name`, `table_name`, `pdf_page_number`, `x`, `y`) VALUES")};
        const int n = int(std::size(coords));
        // Each table adds one value line to a single INSERT, the first being "( :db , 'adr', :pg ,
        // 1160, 20), ". The last line ends with a semicolon instead of a comma.
        for (int i = 0; i < n; ++i)
            lines << QStringLiteral("( :db , '%1', :pg , %2, %3)%4")
                         .arg(QLatin1String(coords[i].t))
                         .arg(coords[i].x)
                         .arg(coords[i].y)
                         .arg(i + 1 < n ? QStringLiteral(", ") : QStringLiteral("; "));
        pq->SQL.SetText(lines.join(QLatin1Char('\n')));
        pq->ParamByName(QStringLiteral("pg"))->SetValue(page);
        pq->ParamByName(QStringLiteral("db"))->SetValue(db);
        SQLExecute(*pq);
        SchemaLog(QStringLiteral("PhpMyAdmin: designer infos created."));
    }
    // The query points to the local connection, so it is released before that is closed.
    pq.reset();
    pma.Disconnect();
}
