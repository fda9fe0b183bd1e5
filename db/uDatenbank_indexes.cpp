// The complete index set and the foreign keys of the schema.
#include "db/uDatenbank.h"

#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "platform/db/Field.h"

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Each entry gives table, field, the unique flag and field2, as CreateAllIndex passes
// them on. A column may appear twice: adr has a plain entry for ID_ID and a unique one for ID_ID
// with Bezeichnung.
const std::vector<TSchemaIndex>& SchemaIndexes()
{
    static const std::vector<TSchemaIndex> list{
    {"adr", "ID_ID", false, ""},
    {"adr", "Foto_ID", false, ""},
    {"adr", "ID_ID", true, "Bezeichnung"},
    {"bauteil", "Bezeichnung", true, ""},
    {"bauteil", "tree_typ_ID", false, ""},
    {"bauteiladr", "Bauteil_ID", false, ""},
    {"bauteiladr", "Adr_ID", false, ""},
    {"bauteiladr", "BauteilVariante_ID", false, ""},
    {"bauteiladr", "BestellNr", false, ""},
    {"bauteilverwandt", "Bezeichnung", true, ""},
    {"bauteilvariante", "Gehause_ID", false, ""},
    {"bauteilvariante", "Bauteil_ID", false, ""},
    {"bauteilvariante", "Adr_ID", false, ""},
    {"bauteilvariante", "BauteilVerwandt_ID", false, ""},
    {"bauteilvariante", "SMD_Text", false, ""},
    {"bauteilvariante", "Barcode", false, ""},
    {"bauteilvariante", "Bezeichnung", false, ""},
    {"bauteilkiste", "Bauteil_ID", false, ""},
    {"bauteilkiste", "BauteilVariante_ID", false, ""},
    {"bauteilkiste", "Kiste_ID", false, ""},
    {"bauteilkiste", "Projekt_ID", false, ""},
    {"bauteilkiste", "Lagernr", false, ""},
    {"bauteilbewegung", "Bauteil_ID", false, ""},
    {"bauteilbewegung", "BauteilVariante_ID", false, ""},
    {"bestellen", "Bauteil_ID", false, ""},
    {"bestellen", "BauteilVariante_ID", false, ""},
    {"bestellen", "BauteilKiste_ID", false, ""},
    {"bestellen", "Projekt_ID", false, ""},
    {"bestellen", "Lief1_Adr_ID", false, ""},
    {"bestellen", "Lief1_BauteilAdr_ID", false, ""},
    {"bestellen", "Lief2_Adr_ID", false, ""},
    {"bestellen", "Lief2_BauteilAdr_ID", false, ""},
    {"bestellen", "Archiv", false, ""},
    {"bestellen", "Auftrag", false, ""},
    {"gehause", "Bezeichnung", true, ""},
    {"foto", "ID_ID", false, ""},
    {"kiste", "Bezeichnung", true, ""},
    {"tree_typ", "ID_ID", false, ""},
    {"tree_typ", "ID_ID", true, "Bezeichnung"},
    {"param", "ParNr", false, ""},
    {"projekt", "Bezeichnung", false, ""},
    {"projektpos", "Projekt_ID", false, ""},
    {"projektpos", "Bauteil_ID", false, ""},
    {"projektpos", "BauteilVariante_ID", false, ""},
    {"projektpos", "Projekt_Pos_ID", false, ""},
    {"projektversion", "Projekt_ID", false, ""},
    {"projektversion", "Bauteil_ID", false, ""},
    {"projektversion", "BauteilVariante_ID", false, ""},
    {"projekteinzel", "Projekt_ID", false, ""},
    {"projekteinzel", "Bauteil_ID", false, ""},
    {"projekteinzel", "BauteilVariante_ID", false, ""},
    {"projekteinzel", "Adr_ID", false, ""},
    {"projekteinzel", "AdrK_ID", false, ""},
    {"projekteinzel", "Kosten_ID", false, ""},
    {"projekteinzel", "KostenPos_ID", false, ""},
    {"kosten", "Projekt_ID", false, ""},
    {"kosten", "Adr_ID", false, ""},
    {"kosten", "AdrK_ID", false, ""},
    {"kosten", "Projekt_ID", true, "Bezeichnung"},
    {"kostenpos", "Projekt_ID", false, ""},
    {"kostenpos", "Kosten_ID", false, ""},
    {"kostenpos", "ProjektPos_ID", false, ""},
    {"kostenpos", "Bauteil_ID", false, ""},
    {"kostenpos", "BauteilVariante_ID", false, ""},
    {"projektdoku", "Projekt_ID", false, ""},
    {"projektdoku", "ProjektVersion_ID", false, ""},
    {"projektdoku", "Doku_ID", false, ""},
    {"projektdoku", "Bauteil_ID", false, ""},
    {"projektdoku", "BauteilVariante_ID", false, ""},
    {"historie", "Projekt_ID", false, ""},
    {"historie", "ProjektPos_ID", false, ""},
    {"historie", "Projekteinzel_ID", false, ""},
    {"historie", "Kosten_ID", false, ""},
    {"historie", "Adr_ID", false, ""},
    {"historie", "AdrK_ID", false, ""},
    };
    return list;
}

// Each entry gives table, field, referenced table, the actions on update and on delete, and how
// SQL Server departs from them. The referenced column is not listed, because CreateAllForeignKeys
// uses ID throughout; it also adds the Foto_ID keys, which are missing here on purpose of that
// loop. SQL Server refuses a key that opens a second cascading path to the same table, so a new
// entry needs a fitting last value.
const std::vector<TSchemaForeignKey>& SchemaForeignKeys()
{
    static const std::vector<TSchemaForeignKey> list{
    {"foto", "ID_ID", "foto", 2, 5, kMsSame},
    {"tree_typ", "ID_ID", "tree_typ", 2, 2, kMsSame},
    {"adr", "ID_ID", "adr", 2, 2, kMsSame},
    {"kiste", "ID_ID", "kiste", 2, 2, kMsSame},
    {"projekt", "ID_ID", "projekt", 2, 2, kMsSame},
    {"projekt", "ID_ID_Version", "projekt", 5, 5, kMsSame},
    {"projektpos", "ID_ID", "projektpos", 5, 5, kMsSame},
    {"projektpos", "ID_ID_Version", "projektpos", 2, 5, kMsSame},
    {"projektversion", "ID_ID", "projektversion", 2, 5, kMsSame},
    {"projektdoku", "ID_ID_Version", "projektdoku", 2, 5, kMsSame},
    {"doku", "ID_ID_Version", "doku", 2, 5, kMsSame},
    {"bauteil", "tree_typ_ID", "tree_typ", 2, 2, kMsSame},
    {"bauteilvariante", "Bauteil_ID", "bauteil", 2, 2, kMsSame},
    {"bauteilvariante", "Gehause_ID", "gehause", 2, 2, kMsSame},
    {"bauteilvariante", "Adr_ID", "adr", 2, 3, kMsSame},
    {"bauteilvariante", "BauteilVerwandt_ID", "bauteilverwandt", 2, 3, kMsSame},
    {"bauteilkiste", "Bauteil_ID", "bauteil", 2, 5, kMsSame},
    {"bauteilkiste", "BauteilVariante_ID", "bauteilvariante", 2, 5, kMsSame},
    {"bauteilkiste", "Kiste_ID", "kiste", 2, 2, kMsSame},
    {"bauteilkiste", "Projekt_ID", "projekt", 2, 3, kMsSame},
    {"bauteiladr", "Bauteil_ID", "bauteil", 2, 5, kMsSame},
    {"bauteiladr", "BauteilVariante_ID", "bauteilvariante", 2, 5, kMsSame},
    {"bauteiladr", "Adr_ID", "adr", 2, 5, kMsSame},
    {"bauteilbewegung", "Bauteil_ID", "bauteil", 2, 5, kMsSame},
    {"bauteilbewegung", "BauteilVariante_ID", "bauteilvariante", 2, 5, kMsSame},
    {"bauteilbewegung", "BauteilKiste_ID", "bauteilkiste", 2, 3, kMsRestrict},
    {"bauteilbewegung", "Bestellen_ID", "bestellen", 2, 3, kMsSame},
    {"bauteilbewegung", "Projekt_ID", "projekt", 2, 3, kMsSame},
    {"bauteilbewegung", "ProjektPos_ID", "projektpos", 2, 3, kMsSame},
    {"projekt", "Bauteil_ID", "bauteil", 2, 2, kMsSame},
    {"projekt", "BauteilVariante_ID", "bauteilvariante", 2, 2, kMsSame},
    {"projekt", "Kiste_ID", "kiste", 2, 2, kMsSame},
    {"projekt", "Adr_ID", "adr", 2, 3, kMsSame},
    {"projektpos", "Projekt_ID", "projekt", 2, 5, kMsRestrict},
    {"projektpos", "Bauteil_ID", "bauteil", 2, 2, kMsSame},
    {"projektpos", "BauteilVariante_ID", "bauteilvariante", 2, 2, kMsSame},
    {"historie", "Projekt_ID", "projekt", 2, 5, kMsSame},
    {"historie", "ProjektPos_ID", "projektpos", 2, 3, kMsSame},
    {"historie", "Projekteinzel_ID", "projekteinzel", 2, 5, kMsNone},
    {"historie", "Kosten_ID", "kosten", 2, 3, kMsSame},
    {"historie", "Adr_ID", "adr", 2, 3, kMsSame},
    {"historie", "AdrK_ID", "adr", 2, 3, kMsRestrict},
    {"opl", "ID_ID", "opl", 2, 2, kMsSame},
    {"opl", "Projekt_ID", "projekt", 2, 5, kMsSame},
    {"opl", "ProjektPos_ID", "projektpos", 2, 3, kMsSame},
    {"opl", "Kosten_ID", "kosten", 2, 3, kMsSame},
    {"opl", "Adr_ID", "adr", 2, 3, kMsSame},
    {"opl", "AdrK_ID", "adr", 2, 3, kMsRestrict},
    {"projektversion", "Projekt_ID", "projekt", 2, 5, kMsSame},
    {"projektversion", "Bauteil_ID", "bauteil", 2, 3, kMsSame},
    {"projektversion", "BauteilVariante_ID", "bauteilvariante", 2, 3, kMsSame},
    {"projektdoku", "Projekt_ID", "projekt", 2, 5, kMsSame},
    {"projektdoku", "ProjektVersion_ID", "projektversion", 2, 2, kMsSame},
    {"projektdoku", "Doku_ID", "doku", 2, 2, kMsSame},
    {"projektdoku", "Bauteil_ID", "bauteil", 2, 2, kMsSame},
    {"projektdoku", "BauteilVariante_ID", "bauteilvariante", 2, 2, kMsSame},
    {"projekteinzel", "Projekt_ID", "projekt", 2, 2, kMsSame},
    {"projekteinzel", "Bauteil_ID", "bauteil", 2, 2, kMsSame},
    {"projekteinzel", "BauteilVariante_ID", "bauteilvariante", 2, 2, kMsSame},
    {"projekteinzel", "Adr_ID", "adr", 2, 2, kMsSame},
    {"projekteinzel", "AdrK_ID", "adr", 2, 3, kMsSame},
    {"projekteinzel", "Kosten_ID", "kosten", 2, 2, kMsSame},
    {"projekteinzel", "KostenPos_ID", "kostenpos", 2, 2, kMsSame},
    {"kosten", "Projekt_ID", "projekt", 2, 5, kMsRestrict},
    {"kosten", "Adr_ID", "adr", 2, 2, kMsSame},
    {"kosten", "AdrK_ID", "adr", 2, 3, kMsSame},
    {"kostenpos", "Projekt_ID", "projekt", 2, 5, kMsSame},
    {"kostenpos", "Kosten_ID", "kosten", 2, 5, kMsSame},
    {"kostenpos", "ProjektPos_ID", "projektpos", 2, 3, kMsSame},
    {"kostenpos", "Bauteil_ID", "bauteil", 2, 2, kMsSame},
    {"kostenpos", "BauteilVariante_ID", "bauteilvariante", 2, 2, kMsSame},
    {"bestellen", "Bauteil_ID", "bauteil", 2, 3, kMsSame},
    {"bestellen", "BauteilVariante_ID", "bauteilvariante", 2, 3, kMsSame},
    {"bestellen", "BauteilKiste_ID", "bauteilkiste", 2, 3, kMsNone},
    {"bestellen", "Projekt_ID", "projekt", 2, 3, kMsSame},
    {"bestellen", "Lief1_Adr_ID", "adr", 2, 3, kMsSame},
    {"bestellen", "Lief1_BauteilAdr_ID", "bauteiladr", 2, 3, kMsRestrict},
    {"bestellen", "Lief2_Adr_ID", "adr", 2, 3, kMsRestrict},
    {"bestellen", "Lief2_BauteilAdr_ID", "bauteiladr", 2, 3, kMsRestrict},
    {"storeteile", "StoreUser_ID", "storeuser", 2, 5, kMsSame},
    };
    return list;
}

// Any code outside the five cases, raNone among them, gives an empty text. Callers therefore test
// for a nonzero code first, since "ON DELETE " with nothing behind it would not be valid SQL.
QString RefActionText(int code)
{
    switch (code) {
    case raNoAction: return QStringLiteral("NO ACTION");
    case raRestrict: return QStringLiteral("RESTRICT");
    case raSetNull: return QStringLiteral("SET NULL");
    case raSetDefault: return QStringLiteral("SET DEFAULT");
    case raCascade: return QStringLiteral("CASCADE");
    default: return {};
    }
}

// Returns ready statements, and only for kinds 0 and 3. CreateSortIndexes takes them apart again:
// the index name must stay the sixth word, " ON " must occur once, and the text must end in one
// semicolon.
QStringList SortIndexSQL(int kind)
{
    // SQLite sorts "ORDER BY Bezeichnung COLLATE NOCASE" (the part list with its
    // filter) through an index only when the index has that collation. The
    // before-open handler turns a plain name order into "ORDER BY UPPER(Bezeichnung)"
    // (the part list at start, the knowledge search): only an index on that
    // expression hands out the first rows without sorting every row first.
    // The history search shows the newest first. PostgreSQL takes an index on
    // the expression too; there the part list opens with its first rows only.
    if (kind == 3)
        return {QStringLiteral("CREATE INDEX IF NOT EXISTS bauteil_Bezeichnung_UP_IX ON bauteil(UPPER(Bezeichnung));"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS wissen_Bezeichnung_UP_IX ON wissen(UPPER(Bezeichnung));")};
    // Kind 0 is SQLite, and NOCASE is a collation of its own, so these statements must not reach
    // another server.
    if (kind != 0) return {};
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS bauteil_Bezeichnung_NC_IX ON bauteil(Bezeichnung COLLATE NOCASE);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS bauteil_Bezeichnung_UP_IX ON bauteil(UPPER(Bezeichnung));"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS wissen_Bezeichnung_UP_IX ON wissen(UPPER(Bezeichnung));"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS historie_Datum_IX ON historie(Datum);")};
}

void CreateSortIndexes(TZAbstractQuery& q, int kind)
{
    // Splitting at blanks counts from 0: CREATE, INDEX, IF, NOT, EXISTS, so section 5 is the index
    // name. On SQLite each statement runs every time, and IF NOT EXISTS makes it do nothing when
    // the index is there.
    for (const QString& sql : SortIndexSQL(kind)) {
        // PostgreSQL wants the table owner's right even for an index that is there: looked up first.
        if (kind == 3 && !PgIndexName(q, sql.section(QLatin1Char(' '), 5, 5)).isEmpty()) continue;
        // Logs the part behind " ON " without the semicolon: for the index on the history date
        // that is "CreateIndex historie(Datum)".
        SchemaLog(QStringLiteral("CreateIndex ") + sql.section(QStringLiteral(" ON "), 1).chopped(1));
        SQLExecute(q, sql);
    }
}

// The indexes on ID_ID_Version, Library and Pinout are not in SchemaIndexes, so CreateAllIndex
// does not make them. A database that is to have the full set needs both calls.
void CreateExtraIndexes(TZAbstractQuery& q, int kind)
{
    TRACE(QStringLiteral("CreateExtraIndexes"));
    // In the complete set but not made with their tables, and needed by the
    // variant sums and the order and project lists of a part; each is made
    // only when missing, so every start can run this.
    for (const char* table : {"bestellen", "projektpos"})
        for (const char* field : {"Bauteil_ID", "BauteilVariante_ID"})
            CreateIndex(q, QLatin1String(table), QLatin1String(field), kind);
    // The quantity check and the related stock list find a group's variants by it.
    CreateIndex(q, QStringLiteral("bauteilvariante"), QStringLiteral("BauteilVerwandt_ID"), kind);
    // The order list sums each line's open project demand over a project and
    // its versions; without it every demand row reads the whole project table.
    CreateIndex(q, QStringLiteral("projekt"), QStringLiteral("ID_ID_Version"), kind);
    // The start fills the library and pin lists with DISTINCT reads; an index
    // keeps them from reading every part and variant row.
    for (const auto& [table, field] : {std::pair{"bauteil", "Library"}, std::pair{"bauteilvariante", "Library"},
                                       std::pair{"bauteilvariante", "Pinout"}})
        CreateIndex(q, QLatin1String(table), QLatin1String(field), kind);
    // These come as finished SQL text because they index an expression or name a collation, or
    // depend on the kind, which the table and field arguments of CreateIndex do not express.
    CreateSortIndexes(q, kind);
}

// Goes through the whole list in order, passing the unique flag and the second field of each
// entry. The sort indexes are not part of it.
void CreateAllIndex(TZAbstractQuery& q, int kind)
{
    TRACE(QStringLiteral("CreateAllIndex"));
    for (const TSchemaIndex& ix : SchemaIndexes())
        CreateIndex(q, QLatin1String(ix.table), QLatin1String(ix.field), kind, ix.unique, QLatin1String(ix.field2));
}

namespace {
// Creating, finding and dropping a key on MySQL and PostgreSQL all rely on this one rule: kosten
// and Adr_ID give kosten_Adr_ID_fkey. If the rule changes, keys made under the old names are no
// longer found, and a second key would be added beside them.
QString KeyName(const QString& table, const QString& field) { return table + QLatin1Char('_') + field + QStringLiteral("_fkey"); }
// Adds the MySQL quotes but escapes nothing; names that go into a statement pass through
// CheckIdentifier first.
QString Bq(const QString& s) { return QLatin1Char('`') + s + QLatin1Char('`'); }
}  // namespace

namespace {
// The catalogue's TABLE_CONSTRAINTS opens every table of the database, which
// has been seen to crash MariaDB 10.11 while other databases with foreign keys
// are dropped; the key is named after its table, so that table alone tells.
bool MySqlForeignKeyExists(TZAbstractQuery& q, const QString& table, const QString& field)
{
    // SHOW CREATE TABLE fails with an error on a missing table, so that case is answered
    // beforehand with false.
    if (!TableExists(q, table, 1)) return false;
    q.SQL.SetText(QStringLiteral("SHOW CREATE TABLE ") + Bq(CheckIdentifier(table)));
    q.Open();
    // The answer is one row with the table name in column 0 and the statement in column 1. It is
    // copied before Close, and the former text of q.SQL is lost.
    const QString ddl = q.IsEmpty() ? QString() : q.Fields(1)->AsString();
    q.Close();
    // Looks for a piece such as "CONSTRAINT `kosten_Adr_ID_fkey` FOREIGN KEY". The closing quote
    // keeps a longer name with the same beginning from matching; a key on the same column under
    // another name is not noticed.
    return ddl.contains(QStringLiteral("CONSTRAINT ") + Bq(KeyName(table, field)) + QStringLiteral(" FOREIGN KEY"),
                        Qt::CaseInsensitive);
}
}  // namespace

// Builds the lines of one statement, which the caller joins and runs as a whole. For kinds without
// a branch, SQLite and Firebird among them, the list stays empty and CreateForeignKey sends
// nothing. An action code of 0 leaves its clause out.
QStringList ForeignKeyCreateSQL(const QString& table, const QString& field, const QString& refTable,
                                const QString& refField, int onUpdate, int onDelete, int kind)
{
    // The names are pasted into the SQL text, partly inside string literals, so all four are
    // checked before any line is built.
    for (const QString* s : {&table, &field, &refTable, &refField}) CheckIdentifier(*s);
    const QString k = KeyName(table, field);
    QStringList l;
    if (kind == 1) {
        // This form has no test of its own for an existing key; CreateForeignKey asks
        // MySqlForeignKeyExists before using it.
        l << QStringLiteral("ALTER TABLE ") + Bq(table) + QStringLiteral(" ADD CONSTRAINT ") + Bq(k)
          << QStringLiteral(" FOREIGN KEY (") + Bq(field) + QStringLiteral(") REFERENCES ") + Bq(refTable)
                 + QStringLiteral(" (") + Bq(refField) + QLatin1Char(')');
        if (onUpdate) l << QStringLiteral(" ON UPDATE ") + RefActionText(onUpdate);
        if (onDelete) l << QStringLiteral(" ON DELETE ") + RefActionText(onDelete);
    } else if (kind == 3) {
        // PostgreSQL has no IF NOT EXISTS for adding a constraint, so an anonymous block does the
        // test. The $do$ marks quote the body, which lets it contain single quotes and semicolons.
        // The constraint name is written without quotes and thus stored in lower case, which is
        // why the test uses ILIKE.
        l << QStringLiteral("DO $do$ BEGIN")
          << QStringLiteral("IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname ILIKE '") + k
                 + QStringLiteral("') THEN")
          << QStringLiteral("ALTER TABLE ") + table << QStringLiteral("ADD CONSTRAINT ") + k
          << QStringLiteral("FOREIGN KEY (") + field + QStringLiteral(") REFERENCES ") + refTable
                 + QStringLiteral(" (") + refField + QLatin1Char(')');
        if (onUpdate) l << QStringLiteral("ON UPDATE ") + RefActionText(onUpdate);
        if (onDelete) l << QStringLiteral("ON DELETE ") + RefActionText(onDelete);
        l << QStringLiteral(";") << QStringLiteral("END IF;") << QStringLiteral("END $do$;");
    } else if (IsMsSQLKind(kind)) {
        // RESTRICT is NO ACTION there, NO ACTION is the default, and a key
        // within one table cannot cascade.
        auto tr = [&](int c) {
            // The order of these tests matters: raNoAction becomes raNone first, and only then
            // does raRestrict become raNoAction. The other way round, raRestrict would run through
            // both and end as raNone.
            if (c == raNoAction) c = raNone;
            if (c == raRestrict) c = raNoAction;
            if (refTable == table && c == raCascade) c = raNoAction;
            return c;
        };
        const int u = tr(onUpdate), d = tr(onDelete);
        // The key is added without a name, so the server picks one. That is why the test goes by
        // table and column, and why dropping the key later needs MsForeignKeyNameSQL.
        l << QStringLiteral("IF NOT EXISTS(SELECT NULL FROM INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE")
          << QStringLiteral("  WHERE [TABLE_NAME] = '") + table + QStringLiteral("' AND [COLUMN_NAME] = '") + field
                 + QStringLiteral("' )")
          << QStringLiteral("BEGIN") << QStringLiteral("    ALTER TABLE [") + table + QLatin1Char(']')
          << QStringLiteral("    ADD FOREIGN KEY ([") + field + QStringLiteral("])")
          << QStringLiteral("    REFERENCES [") + refTable + QStringLiteral("] ([") + refField + QStringLiteral("])");
        // The translated codes decide here, so a raNoAction passed by the caller leaves no clause
        // at all.
        if (u) l << QStringLiteral("    ON UPDATE ") + RefActionText(u);
        if (d) l << QStringLiteral("    ON DELETE ") + RefActionText(d);
        l << QStringLiteral("END");
    }
    return l;
}

// Asks SQL Server for the names it gave to the foreign keys on one column; DropForeignKey reads
// the result column FKName. In these catalogue views the parent is the table that holds the key
// and the referenced object the one it points to, so table and field must name the holding side.
QStringList MsForeignKeyNameSQL(const QString& table, const QString& field)
{
    // Both names end up inside string literals of the query, hence the check before it is built.
    CheckIdentifier(table);
    CheckIdentifier(field);
    return {QStringLiteral("SELECT"),
            QStringLiteral("   f.name AS FKName,"),
            QStringLiteral("   OBJECT_NAME(f.parent_object_id) TableName,"),
            QStringLiteral("   COL_NAME(fc.parent_object_id,fc.parent_column_id) ColName"),
            QStringLiteral("FROM"),
            QStringLiteral("   sys.foreign_keys AS f"),
            QStringLiteral("INNER JOIN"),
            QStringLiteral("   sys.foreign_key_columns AS fc"),
            QStringLiteral("      ON f.OBJECT_ID = fc.constraint_object_id"),
            QStringLiteral("INNER JOIN"),
            QStringLiteral("   sys.tables t"),
            QStringLiteral("      ON t.OBJECT_ID = fc.referenced_object_id"),
            QStringLiteral("WHERE"),
            QStringLiteral("   OBJECT_NAME (f.parent_object_id) = '") + table + QLatin1Char('\''),
            QStringLiteral("   AND COL_NAME(fc.parent_object_id,fc.parent_column_id) = '") + field + QLatin1Char('\'')};
}

// The counterpart of ForeignKeyCreateSQL, with the same key names for MySQL and PostgreSQL. Only
// SQL Server uses msKeyName, which has to be looked up before the call. Kinds without a branch get
// an empty list.
QStringList ForeignKeyDropSQL(const QString& table, const QString& field, int kind, const QString& msKeyName)
{
    CheckIdentifier(table);
    CheckIdentifier(field);
    const QString k = KeyName(table, field);
    // MySQL gets no existence test in the statement, so the caller must know that the key is
    // there. Dropping it leaves the index behind that the server uses for it.
    if (kind == 1) return {QStringLiteral("ALTER TABLE ") + Bq(table) + QStringLiteral(" DROP FOREIGN KEY ") + Bq(k)};
    if (kind == 3)
        return {QStringLiteral("DO $do$ BEGIN"),
                QStringLiteral("IF EXISTS (SELECT 1 FROM pg_constraint WHERE conname ILIKE '") + k + QStringLiteral("') THEN"),
                QStringLiteral("ALTER TABLE \"") + table + QLatin1Char('"'),
                QStringLiteral("DROP CONSTRAINT ") + k,
                QStringLiteral(";"),
                QStringLiteral("END IF;"),
                QStringLiteral("END $do$;")};
    // The name comes from the server's catalogue, but it is pasted in without brackets and so must
    // be a plain identifier as well.
    if (IsMsSQLKind(kind))
        return {QStringLiteral("ALTER TABLE [") + table + QStringLiteral("] DROP CONSTRAINT ") + CheckIdentifier(msKeyName)};
    return {};
}

// Checks both columns, turns zeros into NULL, and then adds the key unless it exists. MySQL is
// asked in a separate query, while PostgreSQL and SQL Server test within the statement. The query
// q is used for all steps, so its former text is lost.
void CreateForeignKey(TZAbstractQuery& q, const QString& table, const QString& field, const QString& refTable,
                      const QString& refField, int onUpdate, int onDelete, int kind)
{
    // Text for the log and the trace only, for example "(kosten[Adr_ID] Ref adr[ID])" followed by
    // the actions.
    QString l = QLatin1Char('(') + table + QLatin1Char('[') + field + QStringLiteral("] Ref ") + refTable
                + QLatin1Char('[') + refField + QStringLiteral("])");
    if (onUpdate) l += QStringLiteral(" OnUpdate=") + RefActionText(onUpdate);
    if (onDelete) l += QStringLiteral(" OnDelete=") + RefActionText(onDelete);
    // A missing column on either side is logged as a warning and ends this key only, so
    // CreateAllForeignKeys goes on with the next entry.
    if (!TableFieldExists(q, table, field, kind) || !TableFieldExists(q, refTable, refField, kind)) {
        SchemaLog(QStringLiteral("W: FieldMissing: CreateForeignKey ") + l, 0, kColorWarning);
        return;
    }
    TRACE(QStringLiteral("CreateForeignKey ") + l);
    SchemaLog(QStringLiteral("CreateForeignKey ") + l);
    // The UPDATE below is put together by hand, before ForeignKeyCreateSQL makes its own checks,
    // so these two names are checked here already.
    CheckIdentifier(table);
    CheckIdentifier(field);
    // A column that refuses NULL cannot take it; the server judges its zeros with the key.
    if (!ColumnNotNull(q, table, field, kind))
        SQLExecute(q, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + field + QStringLiteral("= NULL WHERE ")
                          + field + QStringLiteral("=0"));
    // This comes after the UPDATE, so zeros are cleared even when the key already exists.
    if (kind == 1 && MySqlForeignKeyExists(q, table, field)) return;
    const QStringList sql = ForeignKeyCreateSQL(table, field, refTable, refField, onUpdate, onDelete, kind);
    // For a kind without foreign-key text the list is empty and no key is made, though the zeros
    // have been set to NULL by then.
    if (!sql.isEmpty()) SQLExecute(q, sql.join(QLatin1Char('\n')));
}

// Works in two passes, first the fixed list and then the Foto_ID keys found by looking at the
// tables. The tables should exist before this runs, because a key whose columns are missing is
// passed over. It can be repeated, since existing keys are left alone.
void CreateAllForeignKeys(TZAbstractQuery& q, int kind)
{
    SchemaLog(QStringLiteral("========================"));
    SchemaLog(QStringLiteral("CreateAllForeignKeys"));
    for (const TSchemaForeignKey& fk : SchemaForeignKeys()) {
        // A copy, because the list is constant and shared; just the delete action can be replaced,
        // the update action goes through unchanged.
        int onDelete = fk.onDelete;
        if (IsMsSQLKind(kind)) {
            if (fk.ms == kMsNone) continue;
            // ForeignKeyCreateSQL later turns this raRestrict into NO ACTION, the form SQL Server
            // knows.
            if (fk.ms == kMsRestrict) onDelete = raRestrict;
        }
        CreateForeignKey(q, QLatin1String(fk.table), QLatin1String(fk.field), QLatin1String(fk.refTable),
                         QStringLiteral("ID"), fk.onUpdate, onDelete, kind);
    }
    for (int i = 0; i < DBTableList.Count(); ++i) {
        const QString t = DBTableList[i];
        // The photo table is the target of these keys and is left out; its own key on ID_ID is in
        // the fixed list.
        if (t == QLatin1String("foto")) continue;
        // CreateForeignKey tests the column again, but asking here first keeps it from logging a
        // FieldMissing warning for every table that simply has no photo. With raSetNull a deleted
        // photo empties the reference and the row stays.
        if (TableFieldExists(q, t, QStringLiteral("Foto_ID"), kind))
            CreateForeignKey(q, t, QStringLiteral("Foto_ID"), QStringLiteral("foto"), QStringLiteral("ID"), raRestrict,
                             raSetNull, kind);
    }
}

// Removes the key on one column, if there is one, in the way each kind needs. SQLite, Firebird and
// other kinds without a branch get the log entry and nothing else.
void DropForeignKey(TZAbstractQuery& q, const QString& table, const QString& field, int kind)
{
    const QString text = QStringLiteral("DropForeignKey (") + table + QLatin1Char('[') + field + QStringLiteral("])");
    TRACE(text);
    SchemaLog(text);
    if (kind == 1) {
        if (MySqlForeignKeyExists(q, table, field))
            SQLExecute(q, ForeignKeyDropSQL(table, field, kind).join(QLatin1Char('\n')));
    } else if (kind == 3) {
        // No lookup is needed here, because the block tests pg_constraint itself.
        SQLExecute(q, ForeignKeyDropSQL(table, field, kind).join(QLatin1Char('\n')));
    } else if (IsMsSQLKind(kind)) {
        q.SQL.SetText(MsForeignKeyNameSQL(table, field).join(QLatin1Char('\n')));
        q.Open();
        QString name;
        // Only the first row is read, so if the column carries several keys, one call drops one of
        // them. The name is copied before Close, and q is then free for the drop statement.
        if (!q.IsEmpty()) name = q.FieldByName(QStringLiteral("FKName"))->AsString();
        q.Close();
        // An empty name means that the catalogue listed no key for this column, and nothing is
        // run.
        if (!name.isEmpty()) SQLExecute(q, ForeignKeyDropSQL(table, field, kind, name).join(QLatin1Char('\n')));
    }
}
