// The numbered update steps, each bringing a database one version further.
#include "db/uDatenbank.h"
#include "db/uDatenbank_steps.h"
#include "db/RecordGuid.h"

#include "common/uErrMessages.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"

#include <QDateTime>
#include <QFile>
#include <QSet>

namespace {
// The kind of the connection the step works on.
int K(const TZAbstractQuery& q) { return q.Connection->Kind(); }

// Passes the connection's kind along and turns the literals into Qt strings, so a step lists just
// table, column, type and the column to follow. Calls build on one another: adr.ZType names
// ZNummer as its predecessor, which the call before it adds, so keep their order. An empty def
// stands for no default.
void NF(TZAbstractQuery& q, const char* t, const char* f, const char* type, const char* after, bool allowNull = true,
        const char* def = "")
{
    CreateNewField(q, QLatin1String(t), QLatin1String(f), QLatin1String(type), QLatin1String(after), K(q), allowNull,
                   QLatin1String(def));
}

// The old and new name may be equal, as with tree_typ.ID_ID: the call then carries no new name,
// just the type and the null rule for the column. allowNull defaults to true, so a column that
// must stay NOT NULL has to say so.
void RF(TZAbstractQuery& q, const char* t, const char* o, const char* n, const char* type, bool allowNull = true)
{
    RenameField(q, QLatin1String(t), QLatin1String(o), QLatin1String(n), QLatin1String(type), K(q), allowNull);
}

// SQLite: commit what is done, reconnect and go on in a new exclusive transaction.
void SqliteCycle(TZAbstractQuery& q)
{
    // On other databases this does nothing, so callers need no check of their own. On SQLite it
    // expects an open transaction if the connection is up, since COMMIT without one is an error,
    // and it leaves a new one open that somebody must commit later.
    if (K(q) != 0) return;
    q.Close();
    // A connection that is already down has no transaction left to commit, so the code goes
    // straight to connecting.
    if (q.Connection->Connected()) {
        SQLExecute(q, QStringLiteral("COMMIT TRANSACTION"));
        q.Connection->Disconnect();
    }
    q.Connection->Connect();
    SQLExecute(q, QStringLiteral("BEGIN EXCLUSIVE TRANSACTION"));
}

// Replaces the SQL text of q and closes it again, so q must not be in the middle of a result the
// caller still needs.
bool HasRows(TZAbstractQuery& q, const QString& sql)
{
    q.SQL.SetText(sql);
    q.Open();
    const bool rows = !q.IsEmpty();
    q.Close();
    return rows;
}

// Moves the stock values from bauteilvariante into rows of bauteilkiste, links the movements to
// those rows and then drops the old columns. It needs bauteilkiste, the renamed BauteilVariante_ID
// columns and bauteilbewegung.BauteilKiste_ID, so it has to run after the parts of step 66 that
// make them.
void StockMove(TZQuery& q)
{
    // Kiste_ID serves as the mark: once the column is gone from bauteilvariante, the move counts
    // as done and the function returns at once.
    if (!TableFieldExists(q, QStringLiteral("bauteilvariante"), QStringLiteral("Kiste_ID"), K(q))) return;
    q.SQL.SetText(QStringLiteral("SELECT ID FROM bauteil"));
    q.Open();
    // The IDs of the existing parts, collected first so that a variant pointing to a missing part
    // can be recognised below without a query per row.
    QSet<qint64> parts;
    for (q.First(); !q.Eof(); q.Next()) parts.insert(q.Fields(0)->AsLargeInt());
    q.Close();

    struct TStock {
        qint64 id;
        QVariant bauteil, kiste, menge, mengeV, mengeMin, haltbar, lagerNr, bware;
    };
    // The rows are read into memory completely and q is closed before anything is written, because
    // the later statements change the very table this SELECT reads.
    QList<TStock> rows;
    q.SQL.SetText(QStringList{QStringLiteral("SELECT * FROM bauteilvariante"),
                              QStringLiteral("WHERE NOT(Kiste_ID IS NULL) OR NOT(LagerNr IS NULL) OR NOT(Menge IS NULL)"),
                              QStringLiteral("   OR NOT(MengeV IS NULL) OR NOT(MengeMin IS NULL)"),
                              QStringLiteral("   OR NOT(Haltbar IS NULL) OR NOT(BWare IS NULL)")}
                      .join(QLatin1Char('\n')));
    q.Open();
    // Reads from the current row of q. A column missing from the result gives an empty QVariant
    // instead of a null pointer access, and the empty value is then carried on like a NULL.
    auto value = [&](const char* name) {
        TField* f = q.FindField(QLatin1String(name));
        return f ? f->Value() : QVariant();
    };
    for (q.First(); !q.Eof(); q.Next())
        rows.append({q.FieldByName(QStringLiteral("ID"))->AsLargeInt(), value("Bauteil_ID"), value("Kiste_ID"),
                     value("Menge"), value("MengeV"), value("MengeMin"), value("Haltbar"), value("LagerNr"),
                     value("BWare")});
    q.Close();

    auto clear = CreateQueryLike(q);
    clear->SQL.SetText(QStringList{QStringLiteral("UPDATE bauteilvariante SET Kiste_ID=NULL, Menge=NULL, MengeV=NULL, "),
                                   QStringLiteral(" MengeMin=NULL, Haltbar=NULL, LagerNr=NULL, BWare=NULL "),
                                   QStringLiteral(" WHERE ID = :ID ")}
                           .join(QLatin1Char('\n')));
    auto stock = CreateQueryLike(q);
    stock->BeforePost = nullptr;  // the copied rows keep no stamp but their own
    // Opened without a filter because the result serves just as the target for Append; the rows
    // already in it are not looked at.
    stock->SQL.SetText(QStringLiteral("SELECT * FROM bauteilkiste"));
    stock->Open();
    for (const TStock& r : rows) {
        // The null test comes first because toLongLong() turns an empty value into 0, which would
        // then be looked up as a part ID. A variant without an existing part gets no stock row,
        // yet its old values are cleared below all the same.
        if (!r.bauteil.isNull() && parts.contains(r.bauteil.toLongLong())) {
            // Empty values stay empty: NULL is not turned into 0 or a day-0 date.
            stock->Append();
            stock->FieldByName(QStringLiteral("Bauteil_ID"))->SetValue(r.bauteil);
            // The variant's own ID becomes the link, so a variant yields at most one new row here.
            // For example, variant 12 with Menge 30 becomes a bauteilkiste row with
            // BauteilVariante_ID 12 and Menge 30.
            stock->FieldByName(QStringLiteral("BauteilVariante_ID"))->SetAsInteger(r.id);
            stock->FieldByName(QStringLiteral("Kiste_ID"))->SetValue(r.kiste);
            stock->FieldByName(QStringLiteral("Menge"))->SetValue(r.menge);
            stock->FieldByName(QStringLiteral("MengeV"))->SetValue(r.mengeV);
            stock->FieldByName(QStringLiteral("MengeMin"))->SetValue(r.mengeMin);
            stock->FieldByName(QStringLiteral("Haltbar"))->SetValue(r.haltbar);
            stock->FieldByName(QStringLiteral("LagerNr"))->SetValue(r.lagerNr);
            stock->FieldByName(QStringLiteral("BWare"))->SetValue(r.bware);
            // The once-per-run GUID repair is not started in the middle of an update.
            stock->FieldByName(QStringLiteral("IDGUID"))->SetAsString(GetGUID(true));
            // Set by hand together with the GUID, since BeforePost is switched off for this query.
            stock->FieldByName(QStringLiteral("IDGUIDT"))->SetAsFloat(DateTimeToFloat(QDateTime::currentDateTime()));
            stock->Post();
        }
    }
    stock->Close();
    // Runs over all rows read, including those not copied. Afterwards the SELECT above finds none
    // of them any more, so running the move again before the columns are dropped does not copy the
    // same stock twice.
    for (const TStock& r : rows) {
        clear->ParamByName(QStringLiteral("ID"))->SetValue(r.id);
        SQLExecute(*clear);
    }

    // Takes in every bauteilkiste row that has a variant, not just those added above, so links are
    // also made for rows that were there before.
    q.SQL.SetText(QStringLiteral("SELECT ID, BauteilVariante_ID FROM bauteilkiste WHERE NOT BauteilVariante_ID IS NULL"));
    q.Open();
    QList<QPair<qint64, qint64>> links;
    for (q.First(); !q.Eof(); q.Next()) links.append({q.Fields(0)->AsLargeInt(), q.Fields(1)->AsLargeInt()});
    q.Close();
    auto link = CreateQueryLike(q);
    // The IS NULL condition lets the first link win. If the rows 5 and 9 both belong to variant 3
    // and 5 comes first, the movements of variant 3 get 5, and the pass for 9 finds nothing left
    // to fill. The SELECT has no ORDER BY, so the database decides which comes first.
    link->SQL.SetText(QStringLiteral("UPDATE bauteilbewegung SET BauteilKiste_ID= :Kiste \n WHERE BauteilKiste_ID IS NULL AND "
                                     "BauteilVariante_ID= :Vari "));
    for (const auto& [kiste, vari] : links) {
        link->ParamByName(QStringLiteral("Kiste"))->SetValue(kiste);
        link->ParamByName(QStringLiteral("Vari"))->SetValue(vari);
        SQLExecute(*link);
    }

    // SQL Server refuses to drop a column that an index still uses, so the indexes go first. Their
    // names still begin with bauteillager, the name the table had before step 66 renamed it.
    if (IsMsSQLKind(K(q))) {
        DropIndex(q, QStringLiteral("bauteilvariante"), QStringLiteral("Kiste_ID"), QStringLiteral("bauteillager_Kiste_ID_IX"), K(q));
        DropIndex(q, QStringLiteral("bauteilvariante"), QStringLiteral("Lagernr"), QStringLiteral("bauteillager_Lagernr_IX"), K(q));
    }
    // BWare is not in this list: its values are moved and cleared like the others, but the column
    // itself stays in bauteilvariante.
    for (const char* f : {"Kiste_ID", "Menge", "MengeV", "MengeMin", "Haltbar", "Lagernr"})
        DropField(q, QStringLiteral("bauteilvariante"), QLatin1String(f), K(q));
}

// Builds a PostgreSQL DO block that adds the primary key on id if the table has none, so it can be
// run repeatedly. The name is compared as text in the catalogue but stands unquoted in ALTER
// TABLE, where PostgreSQL folds it to lower case; both mean the same table just for lower-case
// names.
QStringList PgAddPrimaryKeySQL(const QString& table)
{
    // The name is joined into the statement, once as text and once as an identifier, and an
    // identifier cannot be a bound parameter. Hence the check before any SQL is built.
    CheckIdentifier(table);
    return {QStringLiteral("DO $do$ BEGIN"),
            QStringLiteral("IF (SELECT constraint_name FROM information_schema.table_constraints WHERE table_name = '") + table
                + QStringLiteral("'  AND constraint_type = 'PRIMARY KEY' ) IS NULL THEN"),
            QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD PRIMARY KEY (id);"),
            QStringLiteral("END IF;"),
            QStringLiteral("END $do$")};
}

// Rewrites the stored statistics queries that still read bauteillager. An entry is changed if its
// number, its name and its whole query text match a known form; a query somebody has altered stays
// as it is.
void UpdateInfoStatistics(TZQuery& q)
{
    q.SQL.SetText(QStringLiteral("SELECT * FROM param WHERE ParNr=20"));
    q.Open();
    if (q.IsEmpty()) {
        q.Close();
        return;
    }
    SchemaLog(QStringLiteral("Update Info-Statistik..."));
    // One known entry: valInt and one of the names identify it, oldText must match the stored
    // query, and the new values replace it.
    struct TForm {
        int valInt;
        QStringList names;
        const char* oldText;
        const char* newName;  // empty: unchanged
        const char* newText;
    };
    // The count follows the renamed table, while the sums must take Menge from bauteilkiste, where
    // StockMove puts it. The stock value needs both tables, as EPreis stays with the variant. A
    // variant without stock gives a NULL product through the LEFT JOIN, which SUM skips.
    const TForm forms[] = {
        {2, {QStringLiteral("Summe Lager/Geh\u00e4use:"), QStringLiteral("Summe Geh\u00e4use/Lager:")},
         "SELECT COUNT(ID) FROM bauteillager", "Summe Varianten:", "SELECT COUNT(ID) FROM bauteilvariante"},
        {3, {QStringLiteral("Menge Bauteile:")}, "SELECT SUM(Menge) FROM bauteillager", "",
         "SELECT SUM(Menge) FROM bauteilkiste"},
        {4, {QStringLiteral("Lagerwert (Menge*EPreis):")}, "SELECT SUM(EPreis * Menge) FROM bauteillager", "",
         "SELECT SUM(v.EPreis * k.Menge) FROM bauteilvariante v LEFT JOIN bauteilkiste k ON (k.BauteilVariante_ID = v.ID)"}};
    // Gives the spelling with quoted table names, such as FROM "bauteillager". The replacement is
    // case-sensitive, so the column BauteilVariante_ID in the join keeps its form while the table
    // bauteilvariante is quoted.
    auto quoted = [](QString s) {
        for (const char* t : {"bauteillager", "bauteilvariante", "bauteilkiste"})
            s.replace(QLatin1String(t), QLatin1Char('"') + QLatin1String(t) + QLatin1Char('"'));
        return s;
    };
    for (q.First(); !q.Eof(); q.Next()) {
        const int vi = q.FieldByName(QStringLiteral("ValInt"))->AsInteger();
        const QString name = q.FieldByName(QStringLiteral("ParName"))->AsString();
        const QString text = q.FieldByName(QStringLiteral("ValText"))->AsString().trimmed();
        for (const TForm& f : forms) {
            if (f.valInt != vi) continue;
            bool nameHit = false;
            for (const QString& n : f.names) nameHit = nameHit || n.compare(name, Qt::CaseInsensitive) == 0;
            if (!nameHit) continue;
            // Tries the plain spelling first, then the quoted one, and writes the new text in the
            // spelling that was found. The comparison ignores case and outer blanks but covers the
            // whole query.
            for (bool dq : {false, true}) {
                const QString oldT = dq ? quoted(QLatin1String(f.oldText)) : QString::fromLatin1(f.oldText);
                const QString newT = dq ? quoted(QLatin1String(f.newText)) : QString::fromLatin1(f.newText);
                if (text.compare(oldT, Qt::CaseInsensitive) != 0) continue;
                const QString memo = q.FieldByName(QStringLiteral("ValMemo"))->AsString().trimmed();
                q.Edit();
                if (*f.newName) q.FieldByName(QStringLiteral("ParName"))->SetAsString(QString::fromUtf8(f.newName));
                q.FieldByName(QStringLiteral("ValText"))->SetAsString(newT);
                // The memo follows if it was a copy of the old query. If it holds anything else,
                // it is kept.
                if (memo == text) q.FieldByName(QStringLiteral("ValMemo"))->SetAsString(newT);
                q.Post();
                break;
            }
        }
    }
    q.Close();
}
}  // namespace

// Splits the former bauteillager into variants and stock. The order matters: new tables first,
// then the rename, then columns and links under the new names, and after that StockMove, which
// reads and writes all of these. The body commits and reconnects on its own where needed, and
// standardEnd is switched off.
void Update66(TZConnection* connection)
{
    TStepOptions o{"V4.0.19C31", 16};
    o.standardEnd = false;
    RunUpdateStep(connection, 66, o, [](TZQuery& q, TStepContext& ctx) {
        CreateTableBauteilVerwandt(q, K(q));
        CreateTableBauteilKiste(q, K(q));
        CreateTableOpl(q, K(q));
        ctx.Advance();
        SqliteCycle(q);
        // An earlier attempt may have renamed the table already.
        if (TableExists(q, QStringLiteral("bauteillager"), K(q)))
            SQLExecute(q, QStringLiteral("DELETE FROM bauteillager WHERE Bauteil_ID=0"));
        if (TableExists(q, QStringLiteral("bauteillager"), K(q))) {
            // Has to come before the NF calls below, which address the table as bauteilvariante.
            // On SQLite the rename is committed and the connection reopened before they run.
            RenameTable(q, QStringLiteral("bauteillager"), QStringLiteral("bauteilvariante"), K(q));
            if (K(q) == 0) SqliteCycle(q);
        }
        ctx.Advance();
        NF(q, "adr", "ZNummer", "VARCHAR(50)", "Bemerkung");
        NF(q, "adr", "ZType", "VARCHAR(50)", "ZNummer");
        NF(q, "bauteilvariante", "BauteilVerwandt_ID", "INTEGER", "Adr_ID");
        NF(q, "bauteilvariante", "Pinout", "VARCHAR(50)", "SMD_Text");
        NF(q, "bauteilvariante", "ZNummer", "VARCHAR(50)", "TecData");
        NF(q, "bauteilvariante", "ZHersteller", "VARCHAR(100)", "ZNummer");
        NF(q, "bauteilvariante", "ZULand", "VARCHAR(50)", "ZHersteller");
        NF(q, "bauteilvariante", "ZURegion", "VARCHAR(50)", "ZULand");
        NF(q, "bauteil", "LibraryRef", "VARCHAR(70)", "Library");
        NF(q, "bauteilvariante", "BezKurz", "VARCHAR(70)", "Handbuch");
        NF(q, "bauteilvariante", "LibraryRef", "VARCHAR(70)", "Library");
        NF(q, "gehause", "LibraryRef", "JSON", "Library");
        // NOT NULL on a table that may already hold rows needs a value for them, hence the default
        // of 1.
        NF(q, "projektpos", "Verwandt", "INTEGER", "SMD", false, "1");
        NF(q, "bauteiladr", "EPreisM", "DOUBLE", "BestellNr");
        NF(q, "bauteiladr", "MengeEP", "DOUBLE", "EPreisM");
        ctx.Advance();
        for (const char* t : {"bauteiladr", "bauteilkiste", "bauteilbewegung", "bestellen", "projekt", "projektpos",
                              "projektversion", "projektdoku", "projekteinzel", "kostenpos", "storeteile"}) {
            // These two tables keep the link as NOT NULL, the others allow NULL. The QLatin1String
            // wrappers are needed because == on two const char* would compare addresses, not text.
            const bool notNull = QLatin1String(t) == QLatin1String("bauteilkiste") || QLatin1String(t) == QLatin1String("bauteilbewegung");
            RF(q, t, "BauteilLager_ID", "BauteilVariante_ID", "INTEGER", !notNull);
        }
        ctx.Advance();
        RF(q, "tree_typ", "ID_ID", "ID_ID", "INTEGER");
        for (const char* c : {"Current", "DE", "DE_Waren", "EN", "ES", "FR", "IT", "NL", "PL", "RU"}) RF(q, "translate", c, c, "TEXT");
        ctx.Advance();
        NF(q, "bestellen", "BauteilKiste_ID", "INTEGER", "BauteilVariante_ID");
        NF(q, "bestellen", "Fracht", "VARCHAR(50)", "Auftrag");
        NF(q, "bauteilbewegung", "BauteilKiste_ID", "INTEGER", "BauteilVariante_ID");
        NF(q, "bauteilbewegung", "Fracht", "VARCHAR(50)", "Grund");
        NF(q, "bauteilbewegung", "EPreis", "DOUBLE", "Menge");
        NF(q, "projekt", "Kiste_ID", "INTEGER", "BauteilVariante_ID");
        RF(q, "projekteinzel", "Projekt_ID", "Projekt_ID", "INTEGER");
        ctx.Advance();
        // storeteile refers to storeuser by StoreUser_ID, so it is dropped first and created last.
        // The contents of both tables are not carried over.
        DropTable(q, QStringLiteral("storeteile"), K(q));
        DropTable(q, QStringLiteral("storeuser"), K(q));
        CreateTableStoreUser(q, K(q));
        CreateTableStoreTeile(q, K(q));
        ctx.Advance();
        // Every kind of database gets a fresh connection before StockMove. SQLite also gets a new
        // transaction from SqliteCycle, which is still open when the move ends.
        if (K(q) == 0) {
            SqliteCycle(q);
        } else {
            q.Close();
            q.Connection->Disconnect();
            q.Connection->Connect();
        }
        StockMove(q);
        ctx.Advance();
        q.Close();
        // SQLite refuses VACUUM inside a transaction, and the last SqliteCycle left one open, so
        // it is committed before VaccumDB is called. What follows on SQLite runs without that
        // transaction.
        if (K(q) == 0) {
            SQLExecute(q, QStringLiteral("COMMIT TRANSACTION"));
            q.Connection->Disconnect();
            q.Connection->Connect();
        }
        VaccumDB(q, K(q));
        ctx.Advance();
        if (K(q) == 3) {
            // A second query runs the DO blocks, while q is used for the field checks in the same
            // loop. Tables without an ID column are passed over, as the key is made on id.
            auto pk = CreateQueryLike(q);
            for (int i = 0; i < DBTableList.Count(); ++i)
                if (TableFieldExists(q, DBTableList[i], QStringLiteral("ID"), K(q)))
                    SQLExecute(*pk, PgAddPrimaryKeySQL(DBTableList[i]).join(QLatin1Char('\n')));
        }
        UpdateInfoStatistics(q);
        if (IsMsSQLKind(K(q))) CheckMsSQLFields(q, K(q));
        ctx.Advance();
    });
    // The grids' columns have changed; a new layout file is written later.
    if (SchemaHooks().LayoutFile) {
        const QString file = SchemaHooks().LayoutFile();
        if (!file.isEmpty() && QFile::exists(file)) QFile::remove(file);
    }
}

// Clears out rows with unusable links before indexes and foreign keys are made. A foreign key
// accepts NULL but not a 0 that has no matching parent row, so the cleaning and CheckIntegrity
// must stay ahead of CreateAllForeignKeys.
void Update67(TZConnection* connection)
{
    TStepOptions o{"V4.0.20101", 5};
    o.copyAndTransaction = false;
    o.standardEnd = false;
    RunUpdateStep(connection, 67, o, [](TZQuery& q, TStepContext& ctx) {
        if (HasRows(q, QStringLiteral("SELECT ID FROM bauteilbewegung WHERE BauteilVariante_ID=0"))) {
            SchemaLog(QStringLiteral("Delete from bauteilbewegung where BauteilVariante_ID=0"));
            SQLExecute(q, QStringLiteral("DELETE FROM bauteilbewegung WHERE BauteilVariante_ID=0"));
        }
        // Shared by the SELECT and the DELETE, so both mean the same rows. All conditions are
        // joined by OR and one is enough: a row with variant 5 and part 7 but Adr_ID NULL is
        // deleted.
        const QString cond = QStringLiteral(" OR BauteilVariante_ID IS NULL\n OR Bauteil_ID=0 OR Bauteil_ID IS NULL\n OR Adr_ID=0 OR Adr_ID IS NULL");
        if (HasRows(q, QStringLiteral("SELECT ID FROM bauteiladr WHERE BauteilVariante_ID=0\n") + cond)) {
            SchemaLog(QStringLiteral("Delete from bauteiladr where BauteilVariante_ID=0 OR Bauteil_ID=0"));
            SQLExecute(q, QStringLiteral("DELETE FROM bauteiladr WHERE BauteilVariante_ID=0\n") + cond);
        }
        if (HasRows(q, QStringLiteral("SELECT ID FROM bauteilkiste WHERE Kiste_ID=0"))) {
            SchemaLog(QStringLiteral("Update bauteilkiste where Kiste_ID=0"));
            // Here the row is kept and just loses its link, because a stock entry without a
            // Kiste_ID is still valid.
            SQLExecute(q, QStringLiteral("UPDATE bauteilkiste SET Kiste_ID=NULL WHERE Kiste_ID=0"));
        }
        ctx.Advance();
        // The result decides the log text and nothing else; the step goes on in both cases.
        const bool ok = CheckIntegrity(q, K(q));
        SchemaLog(ok ? QStringLiteral("CheckIntegrity -> IO") : QStringLiteral("CheckIntegrity -> Fixed"));
        ctx.Advance();
        DropIndex(q, QStringLiteral("adr"), QStringLiteral("Bezeichnung"), QStringLiteral("Adr_Bezeichnung_IX"), K(q));
        DropIndex(q, QStringLiteral("kosten"), QStringLiteral("Bezeichnung"), QStringLiteral("kosten_Bezeichnung_IX"), K(q));
        ctx.Advance();
        CreateAllIndex(q, K(q));
        ctx.Advance();
        CreateAllForeignKeys(q, K(q));
        ctx.Advance();
    });
    // Stands after the step, so an exception from RunUpdateStep leaves the value untouched.
    SchemaUpdate().PendingHelpPage = 4;
}

// Repeats three calls of step 66. A database that came through that step has these columns
// already, so this counts on NF and RF accepting a column that is in place.
void Update68(TZConnection* connection)
{
    RunUpdateStep(connection, 68, {"V4.0.21212", 2}, [](TZQuery& q, TStepContext& ctx) {
        NF(q, "bauteiladr", "EPreisM", "DOUBLE", "BestellNr");
        NF(q, "bauteiladr", "MengeEP", "DOUBLE", "EPreisM");
        ctx.Advance();
        RF(q, "projekteinzel", "Projekt_ID", "Projekt_ID", "INTEGER");
        ctx.Advance();
    });
}

// Repeats many columns of step 66 and so also depends on NF accepting existing ones. The build
// number is captured by value and decides whether gehause.LibraryRef is dropped first, which also
// discards its content.
void Update69(TZConnection* connection, int build)
{
    RunUpdateStep(connection, 69, {"V4.0.21501", 2}, [build](TZQuery& q, TStepContext& ctx) {
        NF(q, "adr", "ZNummer", "VARCHAR(50)", "Bemerkung");
        NF(q, "adr", "ZType", "VARCHAR(50)", "ZNummer");
        NF(q, "bauteilvariante", "ZNummer", "VARCHAR(50)", "TecData");
        NF(q, "bauteilvariante", "ZHersteller", "VARCHAR(100)", "ZNummer");
        NF(q, "bauteilvariante", "ZULand", "VARCHAR(50)", "ZHersteller");
        NF(q, "bauteilvariante", "ZURegion", "VARCHAR(50)", "ZULand");
        NF(q, "bauteil", "LibraryRef", "VARCHAR(70)", "Library");
        NF(q, "bauteilvariante", "BezKurz", "VARCHAR(70)", "Handbuch");
        NF(q, "bauteilvariante", "LibraryRef", "VARCHAR(70)", "Library");
        ctx.Advance();
        // That build made the column with the wrong type: it is made again.
        if (build == 0x21408) DropField(q, QStringLiteral("gehause"), QStringLiteral("LibraryRef"), K(q));
        NF(q, "gehause", "LibraryRef", "JSON", "Library");
        if (K(q) == 1) RF(q, "foto", "Bild", "Bild", "BLOB");
        // The column Handbuch tells the current form of storeuser from the earlier one. If it is
        // missing, both tables are rebuilt empty: foreign keys go first, then storeteile before
        // storeuser, to which it refers.
        if (!TableFieldExists(q, QStringLiteral("storeuser"), QStringLiteral("Handbuch"), K(q))) {
            for (const char* f : {"StoreUser_ID", "Bauteil_ID", "BauteilVariante_ID"})
                DropForeignKey(q, QStringLiteral("storeteile"), QLatin1String(f), K(q));
            DropTable(q, QStringLiteral("storeteile"), K(q));
            DropTable(q, QStringLiteral("storeuser"), K(q));
            CreateTableStoreUser(q, K(q));
            CreateTableStoreTeile(q, K(q));
            CreateForeignKey(q, QStringLiteral("storeteile"), QStringLiteral("StoreUser_ID"), QStringLiteral("storeuser"),
                             QStringLiteral("ID"), raRestrict, raCascade, K(q));
        }
        ctx.Advance();
    });
}

void Update70(TZConnection* connection)
{
    TStepOptions o{"V4.1.21B17", 2};
    // Fills the columns that may be NULL in existing rows: kiste.Status and projekt.BKisteStatus
    // are added without a default. The IS NULL conditions keep values already set and make a
    // repeat harmless. The connection may be down at this point, so it is checked first.
    o.afterEnd = [](TZQuery& q) {
        if (!q.Connection->Connected()) q.Connection->Connect();
        SQLExecute(q, QStringLiteral("UPDATE bauteilkiste SET Einzel=0 WHERE Einzel IS NULL"));
        SQLExecute(q, QStringLiteral("UPDATE kiste SET Status=0 WHERE Status IS NULL"));
        SQLExecute(q, QStringLiteral("UPDATE projekt SET BKisteStatus=0 WHERE BKisteStatus IS NULL"));
    };
    RunUpdateStep(connection, 70, o, [](TZQuery& q, TStepContext& ctx) {
        NF(q, "adr", "EPreis", "DOUBLE", "IBAN");
        NF(q, "adr", "VPreis", "DOUBLE", "EPreis");
        NF(q, "adr", "TecData", "JSON", "ZType");
        NF(q, "bauteilvariante", "EAN", "VARCHAR(40)", "Barcode");
        NF(q, "bauteilvariante", "VerwandtPrio", "INTEGER", "LibraryRef");
        NF(q, "bauteilkiste", "Einzel", "INTEGER", "Status", true, "0");
        NF(q, "bauteiladr", "WDatum", "DATE", "Bemerkung");
        ctx.Advance();
        NF(q, "tree_typ", "VLibrary", "VARCHAR(70)", "Bemerkung");
        NF(q, "tree_typ", "VInfo", "VARCHAR(255)", "VLibrary");
        NF(q, "tree_typ", "VBezKurz", "VARCHAR(70)", "VInfo");
        // Kiste_ID, named here as the predecessor, comes from step 66, just like adr.ZType above;
        // these calls build on that step.
        NF(q, "projekt", "BKiste_ID", "INTEGER", "Kiste_ID");
        NF(q, "projekt", "BKisteStatus", "INTEGER", "Termin");
        NF(q, "projekt", "TecData", "JSON", "Variante");
        NF(q, "kiste", "Status", "INTEGER", "Nummer");
        NF(q, "kosten", "Handbuch", "VARCHAR(250)", "DAbnahme");
        NF(q, "kostenpos", "Handbuch", "VARCHAR(250)", "DLief");
        NF(q, "wissen", "TecData", "JSON", "Handbuch");
        ctx.Advance();
    });
}

void Update71(TZConnection* connection)
{
    TStepOptions o{"V4.2.23501"};
    // The key needs historie.Projekteinzel_ID, which the body below adds. On SQL Server the
    // callback returns before touching the connection, so no foreign key is made there.
    o.afterEnd = [](TZQuery& q) {
        if (IsMsSQLKind(K(q))) return;
        if (!q.Connection->Connected()) q.Connection->Connect();
        CreateForeignKey(q, QStringLiteral("historie"), QStringLiteral("Projekteinzel_ID"), QStringLiteral("projekteinzel"),
                         QStringLiteral("ID"), raRestrict, raCascade, K(q));
    };
    RunUpdateStep(connection, 71, o, [](TZQuery& q, TStepContext&) {
        NF(q, "bauteilvariante", "Status", "INTEGER", "Bezeichnung", false, "0");
        NF(q, "foto", "PosX1", "INTEGER", "PosY0");
        NF(q, "foto", "PosY1", "INTEGER", "PosX1");
        NF(q, "historie", "Projekteinzel_ID", "INTEGER", "ProjektPos_ID");
        CreateIndex(q, QStringLiteral("historie"), QStringLiteral("Projekteinzel_ID"), K(q), false);
    });
}

// The columns are asked for as NOT NULL with default 0, and the UPDATE after each catches rows
// that still hold NULL, for instance if the column was already there without a default.
void Update72(TZConnection* connection)
{
    RunUpdateStep(connection, 72, {"V4.2.23628"}, [](TZQuery& q, TStepContext&) {
        NF(q, "adr", "Status", "INTEGER", "Bezeichnung", false, "0");
        SQLExecute(q, QStringLiteral("UPDATE adr SET Status=0 WHERE Status IS NULL"));
        NF(q, "gehause", "Status", "INTEGER", "Typ", false, "0");
        SQLExecute(q, QStringLiteral("UPDATE gehause SET Status=0 WHERE Status IS NULL"));
    });
}

// Each column names the one before it as its predecessor, so the order is part of the step. They
// have no default, so existing rows hold NULL, not 0, until something is entered.
void Update73(TZConnection* connection)
{
    RunUpdateStep(connection, 73, {"V4.2.23816"}, [](TZQuery& q, TStepContext&) {
        NF(q, "gehause", "TecData", "JSON", "SMD");
        NF(q, "gehause", "VersatzX", "DOUBLE", "TecData");
        NF(q, "gehause", "VersatzY", "DOUBLE", "VersatzX");
        NF(q, "gehause", "VersatzZ", "DOUBLE", "VersatzY");
        NF(q, "gehause", "VersatzRZ", "DOUBLE", "VersatzZ");
    });
}

void Update74(TZConnection* connection)
{
    RunUpdateStep(connection, 74, {"V4.2.23A04"}, [](TZQuery& q, TStepContext&) {
        // allowNull is written out just because def comes after it in the parameter list. The
        // column has the default 0 but may still hold NULL.
        NF(q, "projekt", "Status", "INTEGER", "Termin", true, "0");
        NF(q, "projekteinzel", "Kiste_ID", "INTEGER", "BauteilVariante_ID");
    });
}
