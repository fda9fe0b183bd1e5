#pragma once
// The schema unit: the tables of the database with their indexes and foreign
// keys, the rewriting of the generic CREATE TABLE text for each kind, schema
// creation, the structural primitives, the integrity and picture checks, and
// the versioned update of older databases.
#include "db/DBKinds.h"
#include "db/QueryFactory.h"
#include "platform/core/Color.h"
#include "platform/core/StringList.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TZConnection;

// ---- Versions -------------------------------------------------------------

inline const char* const kSchemaVersion = "V4.2.23A04";
inline const char* const kProgramVersion = "4.2.24827";

struct TDBVersion {
    int major = -1;
    int minor = -1;
    int build = -1;  // the date code read as hexadecimal
};
// "V4.2.23A04" (any case, "V" optional). False when a point is missing or a
// part is unreadable.
bool ParseDBVersion(const QString& text, TDBVersion& out);

// Why the last TestUpdateDatabase returned false, so that its caller reports
// the right thing.
enum class TUpdateRefusal { None, Running, NoSchema, NoVersion, BadVersion, TooOld, Newer };
TUpdateRefusal LastUpdateRefusal();
// The version text the last test read (upper-cased), empty when none.
QString LastUpdateVersionText();

// Creates every table of the schema that the database lacks (mp3 only when
// the MP3 setting is on) and returns their names.
QStringList CreateMissingTables(TZConnection* connection, int kind);

// ---- Quotes and the state of an update ------------------------------------

// The schema code works on the connection it is given: its kind, and these
// quotes, come from that connection.
struct TSchemaQuotes {
    QString open = QStringLiteral("`");
    QString close = QStringLiteral("`");
    // From an opening text ("`", "\"", "[" or a pair such as "[]").
    static TSchemaQuotes From(const QString& open);
};
// The quotes of the schema statements on a connection: back-quotes on SQLite,
// brackets on MS SQL, double quotes on Firebird (whose names are upper-cased
// there; a back-quote is no quote), else the connection's identifier quote.
TSchemaQuotes SchemaQuotes(const TZConnection& connection);
// Those of a query's connection (of the default connection when it has none).
TSchemaQuotes SchemaQuotes(const TZAbstractQuery& q);

// One update of the schema runs at a time in the program; what it and its
// steps note for each other and for the shell.
struct TSchemaUpdateState {
    bool Running = false;          // TestUpdateDatabase is at work: a second call refuses
    bool ReconnectNeeded = false;  // a schema change wants the connection opened anew
    bool Done = false;             // a step ran in this update
    int Count = 0;                 // steps run since the program started
    int LogStart = -1;             // the first debug line the version row's log has not got
    int PendingHelpPage = 0;       // the help page a step asks the shell to show
};
TSchemaUpdateState& SchemaUpdate();

// What the schema unit needs from the program around it; empty members do nothing.
struct TSchemaHooks {
    // A message box with an OK button (the failed-update notice).
    std::function<void(const QString& caption, const QString& text)> ShowError;
    // Progress of an update step: step number, position, maximum.
    std::function<void(int step, int position, int maximum)> Progress;
    // The layout file to delete after the big update (empty: none).
    std::function<QString()> LayoutFile;
};
TSchemaHooks& SchemaHooks();

// Log call of the schema unit: the program log, and (levels 0 and 1) the lines
// that the update log in the version row collects.
void SchemaLog(const QString& text, int level = 0, TColor color = 0);
const QStringList& SchemaDebugLines();

inline constexpr TColor kColorWarning = 0xA0FFFF;  // light yellow
inline constexpr TColor kColorError = 0xC0C0FF;    // light red
inline constexpr TColor kColorDeleted = 0x00AFAF;  // olive

// ---- Tables ---------------------------------------------------------------

struct TIndexDef {
    const char* field;
    bool unique;
    const char* field2;  // "" for one column
};
struct TTableDef {
    const char* name;
    std::vector<const char*> columns;  // generic column lines without the trailing comma
    std::vector<TIndexDef> indexes;     // made with the table, in this order
};

const TTableDef& TableDefBauteil();
const TTableDef& TableDefBauteilVariante();
const TTableDef& TableDefBauteilVerwandt();
const TTableDef& TableDefGehause();
const TTableDef& TableDefTreeTyp();
const TTableDef& TableDefKiste();
const TTableDef& TableDefBauteilKiste();
const TTableDef& TableDefBauteilBewegung();
const TTableDef& TableDefBauteilAdr();
const TTableDef& TableDefBestellen();
const TTableDef& TableDefProjekt();
const TTableDef& TableDefProjektVersion();
const TTableDef& TableDefProjektPos();
const TTableDef& TableDefProjektEinzel();
const TTableDef& TableDefHistorie();
const TTableDef& TableDefKosten();
const TTableDef& TableDefKostenPos();
const TTableDef& TableDefOpl();
const TTableDef& TableDefDoku();
const TTableDef& TableDefProjektDoku();
const TTableDef& TableDefFoto();
const TTableDef& TableDefAdr();
const TTableDef& TableDefWissen();
const TTableDef& TableDefParam();
const TTableDef& TableDefTranslate();
const TTableDef& TableDefStoreUser();
const TTableDef& TableDefStoreTeile();
const TTableDef& TableDefMp3();
// Every table of the schema, mp3 included; nullptr when the name (any case) is none.
const std::vector<const TTableDef*>& SchemaTableDefs();
const TTableDef* FindTableDef(const QString& name);

// The generic CREATE TABLE text of a table (the SQLite dialect).
TStringList GenericCreateSQL(const TTableDef& def);
// Writes the table with its indexes: log line, generic text, rewriting, execution.
void CreateTableFromDef(TZAbstractQuery& q, const TTableDef& def, int kind);

void CreateTableBauteil(TZAbstractQuery& q, int kind);
void CreateTableBauteilVariante(TZAbstractQuery& q, int kind);
void CreateTableBauteilVerwandt(TZAbstractQuery& q, int kind);
void CreateTableGehause(TZAbstractQuery& q, int kind);
void CreateTableTreeTyp(TZAbstractQuery& q, int kind);
void CreateTableKiste(TZAbstractQuery& q, int kind);
void CreateTableBauteilKiste(TZAbstractQuery& q, int kind);
void CreateTableBauteilBewegung(TZAbstractQuery& q, int kind);
void CreateTableBauteilAdr(TZAbstractQuery& q, int kind);
void CreateTableBestellen(TZAbstractQuery& q, int kind);
void CreateTableProjekt(TZAbstractQuery& q, int kind);
void CreateTableProjektVersion(TZAbstractQuery& q, int kind);
void CreateTableProjektPos(TZAbstractQuery& q, int kind);
void CreateTableProjektEinzel(TZAbstractQuery& q, int kind);
void CreateTableHistorie(TZAbstractQuery& q, int kind);
void CreateTableKosten(TZAbstractQuery& q, int kind);
void CreateTableKostenPos(TZAbstractQuery& q, int kind);
void CreateTableOpl(TZAbstractQuery& q, int kind);
void CreateTableDoku(TZAbstractQuery& q, int kind);
void CreateTableProjektDoku(TZAbstractQuery& q, int kind);
void CreateTableFoto(TZAbstractQuery& q, int kind);
void CreateTableAdr(TZAbstractQuery& q, int kind);
void CreateTableWissen(TZAbstractQuery& q, int kind);
void CreateTableParam(TZAbstractQuery& q, int kind);
void CreateTableTranslate(TZAbstractQuery& q, int kind);
void CreateTableStoreUser(TZAbstractQuery& q, int kind);
void CreateTableStoreTeile(TZAbstractQuery& q, int kind);
void CreateTableMp3(TZConnection* connection, int kind);

// ---- Dialects -------------------------------------------------------------

// Rewrites a generic CREATE TABLE text for a kind (all rules but the
// PostgreSQL existence test). Raises for kind 1 when the text does not end with ");".
void ChgCreateSQLLines(TStringList& sql, const QString& table, int kind);
// Rewrites the query's SQL in place. False (PostgreSQL only): the table exists.
bool ChgQueryCreateSQL(TZAbstractQuery& q, const QString& table, int kind);

// ---- Indexes and foreign keys ---------------------------------------------

struct TSchemaIndex {
    const char* table;
    const char* field;
    bool unique;
    const char* field2;
};
// The complete index set in creation order.
const std::vector<TSchemaIndex>& SchemaIndexes();

enum TRefAction { raNone = 0, raNoAction = 1, raRestrict = 2, raSetNull = 3, raSetDefault = 4, raCascade = 5 };
QString RefActionText(int code);

enum TMsFkRule { kMsSame, kMsRestrict, kMsNone };
struct TSchemaForeignKey {
    const char* table;
    const char* field;
    const char* refTable;
    int onUpdate;
    int onDelete;
    TMsFkRule ms;  // on kinds 4-7: as given, ON DELETE RESTRICT, or no key
};
const std::vector<TSchemaForeignKey>& SchemaForeignKeys();

void CreateAllIndex(TZAbstractQuery& q, int kind);
// Indexes a database of the current version may still lack, new or old (made
// only when missing, no version step; run at every start): the variant and
// part columns of orders and project positions, and the case-free sort of
// part names (SQLite).
void CreateExtraIndexes(TZAbstractQuery& q, int kind);
void CreateSortIndexes(TZAbstractQuery& q, int kind);
QStringList SortIndexSQL(int kind);
// The stored name of a PostgreSQL index, empty when there is none.
QString PgIndexName(TZAbstractQuery& q, const QString& index);
void CreateForeignKey(TZAbstractQuery& q, const QString& table, const QString& field, const QString& refTable,
                      const QString& refField, int onUpdate, int onDelete, int kind);
void CreateAllForeignKeys(TZAbstractQuery& q, int kind);
void DropForeignKey(TZAbstractQuery& q, const QString& table, const QString& field, int kind);

// Statement texts (lines) of the keys.
QStringList ForeignKeyCreateSQL(const QString& table, const QString& field, const QString& refTable,
                                const QString& refField, int onUpdate, int onDelete, int kind);
QStringList ForeignKeyDropSQL(const QString& table, const QString& field, int kind,
                              const QString& msKeyName = {});
QStringList MsForeignKeyNameSQL(const QString& table, const QString& field);

// ---- Schema creation ------------------------------------------------------

// Export and import order: dependent tables first, param last.
extern TStringList DBTableList;

void CreateTables(TZConnection* connection, int kind);
void CreateTables2(TZAbstractQuery& q, int kind, bool reconnect);
void CreateOneTable(TZAbstractQuery& q, const QString& table, int kind);
void CreateMyDesigner(TZAbstractQuery& q, int kind);
std::unique_ptr<TZQuery> CreateQueryLike(TZAbstractQuery& q);
QStringList PgIfFunctionSQL();
// The generator T_ID_GEN and the trigger T_ID_SET that number a Firebird table's new rows.
QStringList FirebirdKeyGeneratorSQL(const QString& table);

// ---- Schema primitives ----------------------------------------------------

void CreateNewField(TZAbstractQuery& q, const QString& table, const QString& field, const QString& type,
                    const QString& afterField, int kind, bool allowNull = true, const QString& defaultValue = {});
void CreateIndex(TZAbstractQuery& q, const QString& table, const QString& field, int kind, bool unique = false,
                 const QString& field2 = {});
void DropIndex(TZAbstractQuery& q, const QString& table, const QString& field, const QString& indexName, int kind);
void RenameTable(TZAbstractQuery& q, const QString& oldName, const QString& newName, int kind);
void RenameField(TZAbstractQuery& q, const QString& table, const QString& oldField, const QString& newField,
                 const QString& newType, int kind, bool allowNull = true);
void DropField(TZAbstractQuery& q, const QString& table, const QString& field, int kind);
void DropTable(TZAbstractQuery& q, const QString& table, int kind);
void LoadCreateTableSQL(TZAbstractQuery& q, const QString& table, int kind);

// Statement texts of the primitives, for the kinds that cannot run here and for
// the primitives themselves (which pass their connection's SchemaQuotes).
QString IndexName(const QString& table, const QString& field, const QString& field2 = {});
QStringList CreateIndexSQL(const QString& table, const QString& field, int kind, bool unique,
                           const QString& field2 = {});
QStringList MsDropIndexIfExistsSQL(const QString& table, const QString& indexName);  // binds :Name1
QString MapFieldType(const QString& type, int kind);  // the type of CreateNewField
QStringList CreateNewFieldSQL(const QString& table, const QString& field, const QString& type,
                              const QString& afterField, int kind, bool allowNull, const QString& defaultValue);
QStringList RenameTableSQL(const QString& oldName, const QString& newName, int kind, const TSchemaQuotes& quotes);
QStringList RenameFieldSQL(const QString& table, const QString& oldField, const QString& newField,
                           const QString& newType, int kind, bool allowNull,
                           const TSchemaQuotes& quotes);  // kinds 1, 3, 4-7
QStringList DropFieldSQL(const QString& table, const QString& field, int kind,
                         const TSchemaQuotes& quotes);  // kinds 1-7
QStringList DropTableSQL(const QString& table, int kind, const TSchemaQuotes& quotes);

// ---- Checks ---------------------------------------------------------------

bool CheckIntegrity(TZAbstractQuery& q, int kind);
bool CheckDoubleEntry(TZAbstractQuery& q, int kind);
bool CheckDefaultValue(TZAbstractQuery& q, int kind);
bool CheckFotos(TZAbstractQuery& q, int kind);
void CheckMsSQLFields(TZAbstractQuery& q, int kind);
// The generic type CheckMsSQLFields gives a column: "TEXT" or "VARCHAR(n)" in characters.
QString MsSQLTargetType(const QString& typeName, int maxLengthBytes);
QStringList MsSQLFieldsSQL(const QStringList& tables);
// Whether a column is declared NOT NULL, from the kind's catalogue.
bool ColumnNotNull(TZAbstractQuery& q, const QString& table, const QString& column, int kind);

// ---- Update ---------------------------------------------------------------

// Reads the version on the connection and runs there the steps it lacks;
// kind is the connection's.
bool TestUpdateDatabase(TZConnection* connection, int kind);
std::unique_ptr<TZQuery> UpdateStart(TZConnection* connection, int step);
void UpdateEnd(std::unique_ptr<TZQuery>& q, int step, bool failed);
void SetDBVersion(TZAbstractQuery& q, const QString& version);
// Appends the debug lines not yet copied to an update log text, keeping it at
// most 60,000 bytes of UTF-8 (oldest lines dropped first).
QString AppendUpdateLog(const QString& log, const QStringList& newLines, const QDate& day);

void Update66(TZConnection* connection);
void Update67(TZConnection* connection);
void Update68(TZConnection* connection);
void Update69(TZConnection* connection, int build);
void Update70(TZConnection* connection);
void Update71(TZConnection* connection);
void Update72(TZConnection* connection);
void Update73(TZConnection* connection);
void Update74(TZConnection* connection);
