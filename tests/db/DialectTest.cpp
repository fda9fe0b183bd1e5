// Generated SQL texts per database kind: the dialect rewriting of table
// creation, the statements of the primitives and keys, and the small helpers.
// MS SQL (kinds 4-7) and Firebird (2) cannot run here; their texts are checked.
#include "DbTestUtil.h"

#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {
// ChgCreateSQLLines changes the list in place, so the generic text is built anew for each kind; a
// second pass over lines already rewritten would not start from the generic types.
QStringList Rewrite(const TTableDef& def, int kind)
{
    TStringList sql = GenericCreateSQL(def);
    ChgCreateSQLLines(sql, QLatin1String(def.name), kind);
    return sql.ToQStringList();
}

// The leading blank belongs to the constant, so the expected texts can join it straight to the
// type.
const QString kCol = QStringLiteral(" COLLATE Latin1_General_100_CI_AS_SC");

// The rewritten line of one column, found by the column's generic line.
QString LineOf(const TTableDef& def, int kind, const QString& column)
{
    const QStringList l = Rewrite(def, kind);
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (QString::fromUtf8(def.columns[i]).section(' ', 0, 0) == column) return l.at(int(i) + 1);
    // A name that is not in the table gives this marker, so the comparison fails with the missing
    // column in its message.
    return QStringLiteral("<no column %1>").arg(column);
}
}  // namespace

TEST(CreateTableText, WorkedExampleOfRelatedPartsPerKind)
{
    const QStringList generic{"CREATE TABLE IF NOT EXISTS bauteilverwandt (", "ID INTEGER NOT NULL PRIMARY KEY,",
                              "IDGUID VARCHAR(38),", "IDGUIDT DOUBLE,", "Bezeichnung VARCHAR(100) NOT NULL,",
                              "AendDatum DATETIME", ");"};
    // SQLite, kind 0, takes the generic text unchanged.
    EXPECT_EQ(Rewrite(TableDefBauteilVerwandt(), 0), generic);
    // Firebird has neither IF NOT EXISTS nor DOUBLE or DATETIME, and takes a default only before NOT NULL.
    EXPECT_EQ(Rewrite(TableDefBauteilVerwandt(), 2),
              (QStringList{"CREATE TABLE bauteilverwandt (", "ID INTEGER NOT NULL PRIMARY KEY,", "IDGUID VARCHAR(38),",
                           "IDGUIDT DOUBLE PRECISION,", "Bezeichnung VARCHAR(100) NOT NULL,",
                           "AendDatum TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL", ");"}));
    // MySQL replaces the ID and AendDatum lines as a whole, puts the collation between a text type
    // and its NOT NULL, and writes the table options into the closing line.
    EXPECT_EQ(Rewrite(TableDefBauteilVerwandt(), 1),
              (QStringList{"CREATE TABLE IF NOT EXISTS bauteilverwandt (",
                           "ID int(11) NOT NULL AUTO_INCREMENT PRIMARY KEY,",
                           "IDGUID VARCHAR(38) COLLATE utf8_unicode_ci,", "IDGUIDT DOUBLE,",
                           "Bezeichnung VARCHAR(100) COLLATE utf8_unicode_ci NOT NULL,",
                           "AendDatum timestamp NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP",
                           ") ENGINE=InnoDB  DEFAULT CHARSET=utf8 COLLATE=utf8_unicode_ci AUTO_INCREMENT=0;"}));
    // The change time is the time of each insert, not of the table's creation.
    EXPECT_EQ(Rewrite(TableDefBauteilVerwandt(), 3),
              (QStringList{"CREATE TABLE bauteilverwandt (", "ID SERIAL PRIMARY KEY,", "IDGUID VARCHAR(38),",
                           "IDGUIDT DOUBLE PRECISION,", "Bezeichnung VARCHAR(100) NOT NULL,",
                           "AENDDATUM TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP", ");"}));
    // The four MS SQL kinds share one text. CREATE TABLE has no IF NOT EXISTS there, so a lookup
    // in sysobjects stands before it, and a column without a null rule gets an explicit NULL.
    for (int kind = 4; kind <= 7; ++kind)
        EXPECT_EQ(Rewrite(TableDefBauteilVerwandt(), kind),
                  (QStringList{"IF NOT EXISTS (SELECT * FROM sysobjects WHERE id = object_id(N'bauteilverwandt') AND "
                               "OBJECTPROPERTY(id, N'IsUserTable') = 1) CREATE TABLE \"bauteilverwandt\" (",
                               "\"ID\" int PRIMARY KEY IDENTITY,", "\"IDGUID\" NVARCHAR(38)" + kCol + " NULL,",
                               "\"IDGUIDT\" DOUBLE PRECISION NULL,", "\"Bezeichnung\" NVARCHAR(100)" + kCol + " NOT NULL,",
                               "\"AendDatum\" DATETIME NOT NULL DEFAULT GETDATE()", ");"}))
            << "kind " << kind;
}

// Expected lines of single columns on the MS SQL kinds, by table and line.
TEST(CreateTableText, MsSqlColumnLines)
{
    // The expected order is type, collation, then the null rule. A missing rule is added at the
    // end of the line, so a generic DEFAULT 0 becomes DEFAULT 0 NULL, while a NOT NULL already
    // there keeps its place before the default.
    struct Case {
        const TTableDef& def;
        QString column;
        QString expected;
    } cases[] = {
        {TableDefParam(), "ParNr", "\"ParNr\" int  NULL,"},  // the blank before the comma stays
        {TableDefBauteilVariante(), "Status", "\"Status\" int NOT NULL DEFAULT 0,"},
        {TableDefGehause(), "Status", "\"Status\" int DEFAULT 0 NULL,"},
        {TableDefAdr(), "GebDatum", "\"GebDatum\" DATETIME NULL,"},
        {TableDefAdr(), "TecData", "\"TecData\" NVARCHAR(MAX)" + kCol + " NULL,"},
        {TableDefHistorie(), "Vorgehen", "\"Vorgehen\" Integer NULL,"},  // mixed case is left alone
        {TableDefOpl(), "Abrechnung", "\"Abrechnung\" Integer NULL,"},
        {TableDefFoto(), "Bild", "\"Bild\" VARBINARY(MAX) NULL,"},
        {TableDefBauteil(), "Beschreibung", "\"Beschreibung\" NVARCHAR(MAX)" + kCol + " NULL,"},
        {TableDefBauteil(), "tree_typ_ID", "\"tree_typ_ID\" int NOT NULL,"},
        {TableDefBauteilKiste(), "ReserviertD", "\"ReserviertD\" DATETIME NULL,"},
        {TableDefProjekt(), "Bezeichnung", "\"Bezeichnung\" NVARCHAR(100)" + kCol + " NOT NULL ,"},
        {TableDefProjektPos(), "Verwandt", "\"Verwandt\" int NOT NULL DEFAULT 1,"},
    };
    for (const Case& c : cases)
        for (int kind = 4; kind <= 7; ++kind)
            EXPECT_EQ(LineOf(c.def, kind, c.column), c.expected) << c.def.name << " kind " << kind;
}

TEST(CreateTableText, MsSqlRulesHoldForEveryTable)
{
    for (const TTableDef* def : SchemaTableDefs()) {
        const QStringList l = Rewrite(*def, 5);
        // The rewriting must keep one line per column plus the opening and closing lines. LineOf
        // counts on the same layout, and a table that breaks it ends the test here, before the
        // loop looks at its lines.
        ASSERT_EQ(l.size(), int(def->columns.size()) + 2) << def->name;
        EXPECT_TRUE(l.first().endsWith("CREATE TABLE \"" + QLatin1String(def->name) + "\" (")) << def->name;
        EXPECT_EQ(l.last(), ");");
        // Starts after the CREATE TABLE line and stops before the closing one, so just the column
        // lines are checked.
        for (int i = 1; i + 1 < l.size(); ++i) {
            const QString& line = l[i];
            EXPECT_TRUE(line.startsWith('"')) << line.toStdString();
            // The blank before each word keeps the new types out of the match: NVARCHAR has its N
            // after the blank, and DOUBLE PRECISION has no comma after DOUBLE. The search respects
            // case, so the mixed-case Integer passes too.
            EXPECT_FALSE(line.contains(" INTEGER") || line.contains(" DOUBLE,") || line.contains(" TEXT") ||
                         line.contains(" JSON") || line.contains(" BLOB") || line.contains(" VARCHAR"))
                << line.toStdString();
            // NOT NULL also contains the searched text, so a column passes with either null rule.
            // The key column has neither and is recognised by IDENTITY.
            EXPECT_TRUE(line.contains(" NULL") || line.contains("IDENTITY")) << line.toStdString();
        }
    }
}

TEST(CreateTableText, MySqlAndPostgresSpecialLines)
{
    EXPECT_EQ(LineOf(TableDefFoto(), 1, "Bild"), "Bild LONGBLOB,");
    EXPECT_EQ(LineOf(TableDefStoreTeile(), 1, "Foto"), "Foto BLOB,");  // only foto.Bild becomes LONGBLOB
    // MySQL gets no explicit NULL here, unlike the MS SQL kinds, which write DEFAULT 0 NULL for
    // the same column.
    EXPECT_EQ(LineOf(TableDefGehause(), 1, "Status"), "Status INTEGER DEFAULT 0,");
    EXPECT_EQ(LineOf(TableDefParam(), 1, "ParNr"), "ParNr INTEGER ,");
    EXPECT_EQ(LineOf(TableDefFoto(), 3, "Bild"), "Bild BYTEA,");
    EXPECT_EQ(LineOf(TableDefBauteilBewegung(), 3, "Datum"), "Datum TIMESTAMP,");
    // PostgreSQL has a type for a date without time and uses it here; the MS SQL kinds turn this
    // column into DATETIME.
    EXPECT_EQ(LineOf(TableDefBauteilKiste(), 3, "ReserviertD"), "ReserviertD DATE,");
}

TEST(CreateTableText, ForeignKeyLinesAreDroppedAndMySqlNeedsTheClosingLine)
{
    for (int kind : {1, 3, 4}) {
        // The foreign key stands last before the closing line, so the column above it ends in a
        // comma that has nothing to separate once the key is gone.
        TStringList sql(QStringList{"CREATE TABLE IF NOT EXISTS x (", "ID INTEGER NOT NULL PRIMARY KEY,",
                                    "Adr_ID INTEGER,", "FOREIGN KEY (Adr_ID) REFERENCES adr(ID)", ");"});
        ChgCreateSQLLines(sql, "x", kind);
        // The line is emptied and not removed, so the lines after it keep their index.
        EXPECT_EQ(sql[3], "") << kind;
        // A comma left here would stand directly before the closing bracket, which is a syntax
        // error.
        EXPECT_FALSE(sql[2].trimmed().endsWith(',')) << kind;
    }
    // The closing bracket lacks its semicolon. Kind 1 writes the table options into that line, so
    // it refuses a text whose end it does not recognise.
    TStringList bad(QStringList{"CREATE TABLE IF NOT EXISTS x (", "ID INTEGER NOT NULL PRIMARY KEY", ")"});
    try {
        ChgCreateSQLLines(bad, "x", 1);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The message quotes the first line of the statement in brackets, which is why it ends in
        // an opening and a closing one.
        EXPECT_EQ(e.Message(), "Error: SQL must end with \");\" (CREATE TABLE IF NOT EXISTS x ()");
    }
}

TEST(DBKinds, CheckProtocollDerivesKindProtocolAndCodepage)
{
    // A text is either a listed name, matched without regard to case, or fields split by
    // semicolons: protocol, kind, quote, codepage. A kind of 12 or abc falls back to 0, and a text
    // without the fourth field leaves the codepage as it was. An unknown name without fields gives
    // -1.
    struct Case {
        QString text;
        int kind;
        QString protocol, codepage;
    } cases[] = {
        {"MSSQL", 5, "FreeTDS_MsSQL>=2005", "UTF-8"},
        {"mssql", 5, "FreeTDS_MsSQL>=2005", "UTF-8"},
        {"SQLite-3", 0, "sqlite-3", "UTF-8"},
        {"mariadb-10", 1, "MariaDB-10", "utf8"},
        {"postgresql", 3, "postgresql", "UTF8"},
        {"firebird-3.0;2;Firebird;UTF8", 2, "firebird-3.0", "UTF8"},
        {"x;12;y", 0, "x", "keep"},
        {"x;abc;y", 0, "x", "keep"},
        {"sybase", -1, "old", "keep"},
    };
    for (const Case& c : cases) {
        TZConnection conn;
        // Both values are set beforehand so that a field the call leaves alone can be told from
        // one it fills.
        conn.Protocol = "old";
        conn.ClientCodepage = "keep";
        EXPECT_EQ(CheckProtocoll(c.text, &conn), c.kind) << c.text.toStdString();
        EXPECT_EQ(conn.Protocol, c.protocol) << c.text.toStdString();
        EXPECT_EQ(conn.ClientCodepage, c.codepage) << c.text.toStdString();
    }
    // The position in the list is the kind number, so the eight names cover kinds 0 to 7.
    EXPECT_EQ(DBKindNames.Count(), 8);
    EXPECT_EQ(DBKindNames[5], "FreeTDS MsSQL");
}

// The kind and identifier quote live on the connection the protocol text was
// read into; the schema statements take their quotes from it.
TEST(DBKinds, TheConnectionOwnsTheKindAndQuoteItsProtocolTextNames)
{
    // quote is what the connection reports, while schemaOpen and schemaClose are what schema
    // statements use. They differ for MS SQL, which reports a double quote but writes brackets,
    // and for x;12;y, where the odd quote y does not reach the schema. The four double quotes in a
    // Firebird text are a quoted field that holds a single one.
    struct Case {
        QString text;
        TDBKind kind;
        QString quote, schemaOpen, schemaClose;
    } cases[] = {
        {"sqlite-3", TDBKind::SQLite, "`", "`", "`"},
        {"mariadb-10", TDBKind::MySQL, "`", "`", "`"},
        {"postgresql", TDBKind::PostgreSQL, "\"", "\"", "\""},
        {"mssql", TDBKind::FreeTDSMsSQL, "\"", "[", "]"},
        {"firebird-3.0;2;\"\"\"\";UTF8", TDBKind::Firebird, "\"", "\"", "\""},
        // No quote named: a back-quote below kind 3, the schema keeps Firebird's own.
        {"firebird;2;;UTF8", TDBKind::Firebird, "`", "\"", "\""},
        {"mysql-8;1;[", TDBKind::MySQL, "[", "[", "]"},
        // A protocol of the list keeps the list's quote.
        {"postgresql;3;`", TDBKind::PostgreSQL, "\"", "\"", "\""},
        {"x;12;y", TDBKind::SQLite, "y", "`", "`"},
    };
    for (const Case& c : cases) {
        TZConnection conn;
        // This has to run first, as it stores the kind and quote that the getters below report.
        ASSERT_GE(CheckProtocoll(c.text, &conn), 0) << c.text.toStdString();
        EXPECT_EQ(conn.DatabaseKind(), c.kind) << c.text.toStdString();
        EXPECT_EQ(conn.Kind(), int(c.kind)) << c.text.toStdString();
        EXPECT_EQ(conn.IdentQuote(), c.quote) << c.text.toStdString();
        const TSchemaQuotes quotes = SchemaQuotes(conn);
        EXPECT_EQ(quotes.open + quotes.close, c.schemaOpen + c.schemaClose) << c.text.toStdString();
    }
    // An unknown text leaves the connection with its protocol's kind, not the last one declared.
    TZConnection conn;
    // Declares MySQL with a double quote. If that outlived the failed read below, the connection
    // would still report MySQL under a PostgreSQL protocol.
    ASSERT_EQ(CheckProtocoll("x;1;\"", &conn), 1);
    conn.Protocol = "postgresql";
    EXPECT_EQ(CheckProtocoll("sybase", &conn), -1);
    EXPECT_EQ(conn.DatabaseKind(), TDBKind::PostgreSQL);
    EXPECT_EQ(conn.IdentQuote(), "\"");
    // A connection nobody declared a kind for takes its protocol's, and the dialect's quote.
    TZConnection plain;
    plain.Protocol = "MariaDB-10";
    EXPECT_EQ(plain.DatabaseKind(), TDBKind::MySQL);
    EXPECT_EQ(plain.IdentQuote(), "`");
    EXPECT_EQ(plain.SqlDialect().name, std::string("MySQL"));
}

TEST(DBKinds, LikeBecomesILikeOutsideQuotedTexts)
{
    // PostgreSQL's LIKE respects case and ILIKE does not. The word is replaced in either case when
    // a blank stands on both sides, so one at the start of the text or after a line break stays,
    // and so does ILIKE, whose L follows an I. The doubled quote in it''s closes and reopens the
    // text, so the LIKE behind it still counts as quoted.
    struct Case {
        QString in, out;
    } cases[] = {
        {"SELECT * FROM a WHERE b LIKE :x", "SELECT * FROM a WHERE b ILIKE :x"},
        {"WHERE b like 'x' AND c NOT LIKE 'y'", "WHERE b ILIKE 'x' AND c NOT ILIKE 'y'"},
        {"LIKE at start", "LIKE at start"},
        {"WHERE a\nLIKE 'x'", "WHERE a\nLIKE 'x'"},
        {"WHERE a = ' LIKE ' AND b LIKE 'c'", "WHERE a = ' LIKE ' AND b ILIKE 'c'"},
        {"WHERE a = 'it''s LIKE this' OR \"x LIKE y\" LIKE 'z'", "WHERE a = 'it''s LIKE this' OR \"x LIKE y\" ILIKE 'z'"},
        {"WHERE a ILIKE 'x'", "WHERE a ILIKE 'x'"},
    };
    for (const Case& c : cases) EXPECT_EQ(PgLikeToILike(c.in), c.out) << c.in.toStdString();
}

TEST(DBKinds, IdentifiersFromDataAreChecked)
{
    // Letters, digits, underscores and blanks pass. Names cannot be bound as parameters and have
    // to be written into the statement, so quotes, semicolons, dashes, brackets, letters outside
    // ASCII and the empty name are refused.
    EXPECT_TRUE(IsSafeIdentifier("bauteil"));
    EXPECT_TRUE(IsSafeIdentifier("Lief1_Adr_ID"));
    EXPECT_TRUE(IsSafeIdentifier("Name with blank"));
    for (QString bad : {"", "a;b", "a`b", "a\"b", "a'b", "x--", "t(1)", "\u00e4"})
        EXPECT_FALSE(IsSafeIdentifier(bad)) << bad.toStdString();
    // The throwing form suits code that builds a statement, since it stops before the name gets
    // into the text.
    EXPECT_THROW(CheckIdentifier("x; DROP TABLE y"), EDatabaseError);
}

TEST(SqlHelpers, LimitAndSortPerKind)
{
    // The values -1 and 8 lie outside the known kinds and are treated like those with LIMIT.
    for (int kind : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}) {
        TZReadOnlyQuery q;
        q.SQL.Add("SELECT * FROM t");
        SQLAddLimit1RO(q, kind);
        // Firebird and MS SQL have no LIMIT clause, so kinds 2 and 4 to 7 keep their single line.
        const bool limited = kind != 2 && !(kind >= 4 && kind <= 7);
        EXPECT_EQ(q.SQL.Count(), limited ? 2 : 1) << kind;
        if (limited) {
            EXPECT_EQ(q.SQL[1], "LIMIT 1 OFFSET 0");
        }
    }
    // The result begins with a blank so that it can follow ORDER BY directly.
    EXPECT_EQ(SQLSortNoCase(0, "Bezeichnung"), " Bezeichnung COLLATE NOCASE");
    EXPECT_EQ(SQLSortNoCase(3, "b.Bezeichnung"), " UPPER(b.Bezeichnung)");
    // MySQL and MS SQL get the bare column, because the collations written at table creation
    // already ignore case.
    EXPECT_EQ(SQLSortNoCase(1, "x"), " x");
    EXPECT_EQ(SQLSortNoCase(5, "x"), " x");
}

TEST(PrimitiveText, IndexesPerKind)
{
    // The parts are joined by underscores, a blank inside a name becomes one as well, and commas
    // drop out: c,d gives cd.
    EXPECT_EQ(IndexName("adr", "ID_ID", "Bezeichnung"), "adr_ID_ID_Bezeichnung_IX");
    EXPECT_EQ(IndexName("a b", "c,d"), "a_b_cd_IX");
    // The statement comes in two pieces, the first ending in a blank, so they can be joined as
    // they are. Of the kinds checked here, SQLite alone gets IF NOT EXISTS.
    EXPECT_EQ(CreateIndexSQL("adr", "ID_ID", 0, true, "Bezeichnung"),
              (QStringList{"CREATE UNIQUE INDEX IF NOT EXISTS ", "adr_ID_ID_Bezeichnung_IX ON adr(ID_ID,Bezeichnung);"}));
    EXPECT_EQ(CreateIndexSQL("bauteil", "tree_typ_ID", 1, false),
              (QStringList{"CREATE INDEX ", "bauteil_tree_typ_ID_IX ON bauteil(tree_typ_ID);"}));
    EXPECT_EQ(CreateIndexSQL("kosten", "Projekt_ID", 6, true, "Bezeichnung"),
              (QStringList{"CREATE UNIQUE INDEX ", "\"kosten_Projekt_ID_Bezeichnung_IX\" ON \"kosten\" (\"Projekt_ID\",Bezeichnung)"}));
    // A list of columns is split at the comma and each name is quoted by itself; quoting the whole
    // list would name one column that does not exist.
    EXPECT_EQ(CreateIndexSQL("t", "a, b", 4, false), (QStringList{"CREATE INDEX ", "\"t_a_b_IX\" ON \"t\" (\"a\",\"b\")"}));
    // Firebird gets an empty list, so a caller must be ready to have nothing to run.
    EXPECT_TRUE(CreateIndexSQL("t", "a", 2, false).isEmpty());
    // The index name appears twice: bound as :Name1 for the lookup, and written into DROP INDEX,
    // which takes no parameter.
    EXPECT_EQ(MsDropIndexIfExistsSQL("bauteil", "bauteil_Bezeichnung_IX"),
              QStringList{"IF EXISTS (SELECT name FROM sysindexes WHERE name = :Name1 ) DROP INDEX "
                          "\"bauteil\".\"bauteil_Bezeichnung_IX\""});
}

TEST(PrimitiveText, NewColumnPerKind)
{
    // The expected pieces are the ALTER TABLE head, then the null rule, the default and the
    // position, with parts that do not apply left out. The position is MySQL's alone. Firebird
    // names go to capitals and PostgreSQL names to small letters, because a quoted name has to
    // match the stored case exactly. Kinds 2 and 3 write nothing for a column that may be null.
    struct Case {
        int kind;
        QString type;
        bool allowNull;
        QString def;
        QStringList expected;
    } cases[] = {
        {0, "INTEGER", false, "0", {"ALTER TABLE `adr` ADD Status INTEGER", " NOT NULL", "DEFAULT 0"}},
        {1, "VARCHAR(50)", true, "", {"ALTER TABLE `adr` ADD `Status` VARCHAR(50) COLLATE utf8_unicode_ci", " NULL", " AFTER `Bezeichnung`"}},
        {1, "BLOB", false, "", {"ALTER TABLE `adr` ADD `Status` LONGBLOB", " NOT NULL", " AFTER `Bezeichnung`"}},
        {2, "TEXT", true, "", {"ALTER TABLE \"ADR\" ADD \"STATUS\" BLOB SUB_TYPE 1 SEGMENT SIZE 80"}},
        // Firebird takes the default only before NOT NULL.
        {2, "DOUBLE", false, "1", {"ALTER TABLE \"ADR\" ADD \"STATUS\" DOUBLE PRECISION", " DEFAULT 1", " NOT NULL"}},
        {3, "DOUBLE", true, "", {"ALTER TABLE \"adr\" ADD \"status\" DOUBLE PRECISION"}},
        {4, "DATE", true, "", {"ALTER TABLE [adr] ADD [Status] DATETIME", " NULL"}},
        {5, "JSON", true, "", {"ALTER TABLE [adr] ADD [Status] NVARCHAR(MAX)" + kCol, " NULL"}},
        {6, "VARCHAR(40)", false, "", {"ALTER TABLE [adr] ADD [Status] NVARCHAR(40)" + kCol, " NOT NULL"}},
        {7, "BLOB", true, "", {"ALTER TABLE [adr] ADD [Status] VARBINARY(MAX)", " NULL"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreateNewFieldSQL("adr", "Status", c.type, "Bezeichnung", c.kind, c.allowNull, c.def), c.expected)
            << c.kind << " " << c.type.toStdString();
    // AendDatum has a text of its own, in which the passed permission for null does not count: the
    // column is NOT NULL and filled with the current time. MySQL also renews it on each update.
    EXPECT_EQ(CreateNewFieldSQL("adr", "AendDatum", "DATETIME", "", 1, true, ""),
              QStringList{"ALTER TABLE  `adr`  ADD  `AendDatum` TIMESTAMP ON UPDATE CURRENT_TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP"});
    // PostgreSQL has no ON UPDATE for a column, so the default covers just the insert.
    EXPECT_EQ(CreateNewFieldSQL("adr", "AendDatum", "DATETIME", "", 3, true, ""),
              QStringList{"ALTER TABLE  \"adr\" ADD  AENDDATUM TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP"});
}

TEST(PrimitiveText, RenameDropAndTablesOnServerKinds)
{
    // Two characters give different opening and closing marks; the single ones further down serve
    // for both sides.
    const TSchemaQuotes brackets = TSchemaQuotes::From("[]");
    // Old and new name are equal, so there is no rename step, just the change of type.
    EXPECT_EQ(RenameFieldSQL("translate", "DE", "DE", "TEXT", 4, true, brackets),
              QStringList{"ALTER TABLE [translate] ALTER COLUMN [DE]\n NVARCHAR(MAX)" + kCol + "\n NULL"});
    // The rename has to run first, because the second statement already uses the new name.
    // sp_rename gets that name without brackets, as it would make them part of the name.
    EXPECT_EQ(RenameFieldSQL("bauteilkiste", "BauteilLager_ID", "BauteilVariante_ID", "INTEGER", 5, false, brackets),
              (QStringList{"EXEC sp_rename 'bauteilkiste.BauteilLager_ID', 'BauteilVariante_ID', 'COLUMN'",
                           "ALTER TABLE [bauteilkiste] ALTER COLUMN [BauteilVariante_ID]\n INTEGER\n NOT NULL"}));
    // The type is recognised in small letters too and keeps them behind the added N.
    EXPECT_EQ(RenameFieldSQL("t", "a", "a", "varchar(20)", 6, true, brackets),
              QStringList{"ALTER TABLE [t] ALTER COLUMN [a]\n Nvarchar(20)" + kCol + "\n NULL"});
    EXPECT_EQ(DropFieldSQL("bauteilvariante", "Menge", 7, brackets), (QStringList{"ALTER TABLE [bauteilvariante]", " DROP COLUMN [Menge]"}));
    // The name is bound in the lookup and quoted in the DROP, and the two lines form one
    // statement, so a missing table raises no error.
    EXPECT_EQ(DropTableSQL("storeuser", 4, brackets),
              (QStringList{"IF EXISTS(SELECT * FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = :TblName )",
                           "DROP TABLE [storeuser]"}));
    EXPECT_EQ(RenameTableSQL("bauteillager", "bauteilvariante", 4, brackets), QStringList{"EXEC sp_rename 'bauteillager', 'bauteilvariante'"});
    const TSchemaQuotes backQuotes = TSchemaQuotes::From("`");
    // The names go to capitals for Firebird whatever quote is passed in.
    EXPECT_EQ(DropFieldSQL("Gehause", "LibraryRef", 2, backQuotes), (QStringList{"ALTER TABLE `GEHAUSE`", " DROP `LIBRARYREF`"}));
    EXPECT_EQ(DropTableSQL("Mp3", 2, backQuotes), QStringList{"DROP TABLE `MP3`"});
    // Firebird has no statement that renames a table, so the list is empty.
    EXPECT_TRUE(RenameTableSQL("a", "b", 2, backQuotes).isEmpty());
    // CHANGE takes the old and the new name even when they are equal. A BLOB is widened to
    // LONGBLOB here, as it is for a new column.
    EXPECT_EQ(RenameFieldSQL("foto", "Bild", "Bild", "BLOB", 1, true, backQuotes),
              QStringList{"ALTER TABLE `foto`\n CHANGE `Bild` \n`Bild` \nLONGBLOB \nNULL DEFAULT NULL"});
    const TSchemaQuotes doubleQuotes = TSchemaQuotes::From("\"");
    // PostgreSQL sets type and null rule in separate clauses, joined by a comma into one statement
    // so that both take effect together.
    EXPECT_EQ(RenameFieldSQL("Tree_Typ", "ID_ID", "ID_ID", "DOUBLE", 3, false, doubleQuotes),
              QStringList{"ALTER TABLE \"tree_typ\"\n ALTER COLUMN \"id_id\"\n SET DATA TYPE DOUBLE PRECISION , \n"
                          " ALTER COLUMN \"id_id\"\n SET NOT NULL"});
}

TEST(ForeignKeyText, ActionsPerKind)
{
    // The constraint is named after table and column with _fkey behind, and the MySQL drop further
    // down builds the same name to find it again.
    EXPECT_EQ(ForeignKeyCreateSQL("projektpos", "Projekt_ID", "projekt", "ID", raRestrict, raCascade, 1),
              (QStringList{"ALTER TABLE `projektpos` ADD CONSTRAINT `projektpos_Projekt_ID_fkey`",
                           " FOREIGN KEY (`Projekt_ID`) REFERENCES `projekt` (`ID`)", " ON UPDATE RESTRICT",
                           " ON DELETE CASCADE"}));
    // ADD CONSTRAINT has no IF NOT EXISTS, so a DO block looks the name up first. The names are
    // written without quotes and stored in small letters, hence the comparison by ILIKE; a plain
    // equals sign would miss the key and add it again.
    EXPECT_EQ(ForeignKeyCreateSQL("foto", "ID_ID", "foto", "ID", raRestrict, raCascade, 3),
              (QStringList{"DO $do$ BEGIN", "IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname ILIKE 'foto_ID_ID_fkey') THEN",
                           "ALTER TABLE foto", "ADD CONSTRAINT foto_ID_ID_fkey", "FOREIGN KEY (ID_ID) REFERENCES foto (ID)",
                           "ON UPDATE RESTRICT", "ON DELETE CASCADE", ";", "END IF;", "END $do$;"}));
    // RESTRICT is NO ACTION there; a key within one table does not cascade.
    EXPECT_EQ(ForeignKeyCreateSQL("foto", "ID_ID", "foto", "ID", raRestrict, raCascade, 4),
              (QStringList{"IF NOT EXISTS(SELECT NULL FROM INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE",
                           "  WHERE [TABLE_NAME] = 'foto' AND [COLUMN_NAME] = 'ID_ID' )", "BEGIN", "    ALTER TABLE [foto]",
                           "    ADD FOREIGN KEY ([ID_ID])", "    REFERENCES [foto] ([ID])", "    ON UPDATE NO ACTION",
                           "    ON DELETE NO ACTION", "END"}));
    // No action on update is the server's default, so that clause is left out, while SET NULL is
    // passed on as it is.
    const QStringList ms = ForeignKeyCreateSQL("bauteilkiste", "Projekt_ID", "projekt", "ID", raNoAction, raSetNull, 7);
    EXPECT_FALSE(ms.join('\n').contains("ON UPDATE"));
    EXPECT_TRUE(ms.contains("    ON DELETE SET NULL"));
    // SQLite cannot add a foreign key to an existing table, so there is no statement for kind 0,
    // and kind 2 gets none either.
    EXPECT_TRUE(ForeignKeyCreateSQL("a", "b", "c", "ID", 2, 2, 0).isEmpty());
    EXPECT_TRUE(ForeignKeyCreateSQL("a", "b", "c", "ID", 2, 2, 2).isEmpty());
    EXPECT_EQ(ForeignKeyDropSQL("storeteile", "StoreUser_ID", 1),
              QStringList{"ALTER TABLE `storeteile` DROP FOREIGN KEY `storeteile_StoreUser_ID_fkey`"});
    // The MS SQL statement creates the key without naming it and the server picks a name, so the
    // drop needs that name handed in.
    EXPECT_EQ(ForeignKeyDropSQL("storeteile", "StoreUser_ID", 5, "FK__storetei__Store__1A2B"),
              QStringList{"ALTER TABLE [storeteile] DROP CONSTRAINT FK__storetei__Store__1A2B"});
    // The constraint name goes into the text without brackets, so it is checked as an identifier
    // and refused with an exception before a statement is built.
    EXPECT_THROW(ForeignKeyDropSQL("t", "f", 5, "x]; DROP TABLE t; --"), EDatabaseError);
}

TEST(IndexText, MsSqlIndexLookupBindsTableAndColumn)
{
    const QStringList sql = IndexFieldExistsSQL();
    // Ends the test on a different length, since the lines below are read by fixed index.
    ASSERT_EQ(sql.size(), 11);
    EXPECT_EQ(sql[0], "SELECT OBJECT_NAME(i.object_id) AS Tabelle");
    EXPECT_EQ(sql[9], "AND i.object_id = OBJECT_ID(:Tab)");
    EXPECT_EQ(sql[10], "AND COL_NAME(ic.object_id,ic.column_id) LIKE :Col");
}

TEST(ForeignKeyText, MsSqlKindsLeaveOutAndRestrictAsTheTableSays)
{
    int none = 0, restrict = 0;
    // Each key carries its own rule for MS SQL in ms. With 2 left out and 8 restricted, 70 of the
    // 80 keys follow neither special case, and a key added to the table has to be counted here
    // too.
    for (const TSchemaForeignKey& fk : SchemaForeignKeys()) {
        if (fk.ms == kMsNone) ++none;
        if (fk.ms == kMsRestrict) ++restrict;
    }
    EXPECT_EQ(SchemaForeignKeys().size(), 80u);
    EXPECT_EQ(none, 2);
    EXPECT_EQ(restrict, 8);
}

TEST(MsSqlColumns, TargetTypeInCharacters)
{
    // bytes is the length the server reports. The n types use two bytes per character, so nvarchar
    // with 100 becomes VARCHAR(50), while varchar keeps its number. nvarchar with 8000, which is
    // 4000 characters, counts as TEXT, and so does -1 for max. For text and ntext the length plays
    // no part.
    struct Case {
        QString type;
        int bytes;
        QString expected;
    } cases[] = {
        {"nvarchar", 8000, "TEXT"},  // nvarchar(4000)
        {"nvarchar", -1, "TEXT"},    // nvarchar(max)
        {"varchar", 50, "VARCHAR(50)"},
        {"nvarchar", 100, "VARCHAR(50)"},
        {"nchar", 20, "VARCHAR(10)"},
        {"text", 16, "TEXT"},
        {"ntext", 16, "TEXT"},
        {"varchar", 7999, "VARCHAR(7999)"},
    };
    for (const Case& c : cases) EXPECT_EQ(MsSQLTargetType(c.type, c.bytes), c.expected) << c.type.toStdString() << c.bytes;
    const QStringList sql = MsSQLFieldsSQL({"bauteil", "adr"});
    EXPECT_EQ(sql.size(), 7);
    // The table names are written into the list as quoted texts and not bound.
    EXPECT_EQ(sql[5], "   AND (OBJECT_NAME(c.object_id) IN ('bauteil', 'adr'))");
}

TEST(Versions, ParsingAndTheUpdateLog)
{
    // A version needs three parts, with an optional V in either case. The last part is read as
    // hexadecimal even when it holds just digits, so 23628 gives 0x23628 and ZZZZZ fails.
    struct Case {
        QString text;
        bool ok;
        int major, minor, build;
    } cases[] = {
        {"V4.2.23A04", true, 4, 2, 0x23A04}, {"v4.1.21b16", true, 4, 1, 0x21B16}, {"4.2.23628", true, 4, 2, 0x23628},
        {"V3.1.15101", true, 3, 1, 0x15101}, {"V4.2", false, 0, 0, 0},          {"V4.x.12345", false, 0, 0, 0},
        {"V4.2.ZZZZZ", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TDBVersion v;
        EXPECT_EQ(ParseDBVersion(c.text, v), c.ok) << c.text.toStdString();
        // The numbers are compared after a success alone; a failed read says nothing about what v
        // holds.
        if (c.ok) {
            EXPECT_EQ(v.major, c.major);
            EXPECT_EQ(v.minor, c.minor);
            EXPECT_EQ(v.build, c.build);
        }
    }
    const QDate day(2026, 12, 16);
    // Each entry gets the day as year, month and day plus a blank in front, nine characters, and a
    // line break behind.
    EXPECT_EQ(AppendUpdateLog("", {"10:00:00 a", "10:00:01 b"}, day), "26.12.16 10:00:00 a\n26.12.16 10:00:01 b\n");
    // 60,001 bytes lose their first line; 60,000 stay whole.
    const QString line(99, 'x');  // 100 bytes with its line break
    QStringList many;
    for (int i = 0; i < 500; ++i) many << line;
    // 500 entries make 54,500 bytes, which is below the limit, so nothing is cut.
    EXPECT_EQ(AppendUpdateLog("", many, day).toUtf8().size(), 500 * 109);  // stamp, text, line break
    for (int i = 0; i < 100; ++i) many << line;
    const QString cut = AppendUpdateLog("", many, day);
    // 600 entries would make 65,400 bytes. 550 of them take 59,950 and one more would pass 60,000,
    // so the 50 oldest go, and whole lines are cut, not parts of them.
    EXPECT_EQ(cut.toUtf8().size(), 550 * 109);  // the oldest lines went first
    QString log;
    for (int i = 0; i < 600; ++i) log += QString(99, 'y') + '\n';
    // 600 lines of 100 bytes hit the limit exactly and must stay complete.
    EXPECT_EQ(AppendUpdateLog(log, {}, day).toUtf8().size(), 60000);
    const QString more = AppendUpdateLog(log, {QString()}, day);  // 9 more bytes
    EXPECT_LE(more.toUtf8().size(), 60000);
    // An empty entry is still stamped and takes the log past the limit, so room is made at the
    // front and the new entry stays at the end.
    EXPECT_TRUE(more.endsWith("26.12.16 \n"));
}
