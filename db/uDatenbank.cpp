// State, log and table registry of the schema unit.
#include "db/uDatenbank.h"

#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QTime>

// Holds the process-wide state of the schema unit and turns a table definition into a real table.
// The update state, the hooks, the collected log lines and the registry are function-local
// statics, made at first use and shared by their callers through references. CreateTableFromDef
// ties the parts together: it has the registry announce the column spellings, builds the generic
// text, lets it be rewritten for the kind, executes it and then adds the indexes. SchemaLog trims
// its buffer and moves the update's copy position along with it.
TStringList DBTableList(QStringList{
    QStringLiteral("mp3"), QStringLiteral("wissen"), QStringLiteral("translate"), QStringLiteral("storeteile"),
    QStringLiteral("storeuser"), QStringLiteral("bauteilbewegung"), QStringLiteral("bestellen"),
    QStringLiteral("opl"), QStringLiteral("historie"), QStringLiteral("projekteinzel"),
    QStringLiteral("kostenpos"), QStringLiteral("kosten"), QStringLiteral("projektdoku"),
    QStringLiteral("projektversion"), QStringLiteral("projektpos"), QStringLiteral("bauteilkiste"),
    QStringLiteral("projekt"), QStringLiteral("doku"), QStringLiteral("bauteiladr"),
    QStringLiteral("bauteilvariante"), QStringLiteral("bauteil"), QStringLiteral("bauteilverwandt"),
    QStringLiteral("gehause"), QStringLiteral("kiste"), QStringLiteral("tree_typ"), QStringLiteral("adr"),
    QStringLiteral("foto"), QStringLiteral("param")});

TSchemaQuotes TSchemaQuotes::From(const QString& open)
{
    // A pair is split by position: "[]" gives "[" and "]", and characters after the second are
    // ignored.
    if (open.size() >= 2) return {open.left(1), open.mid(1, 1)};
    if (open == QLatin1String("[")) return {open, QStringLiteral("]")};
    // The same mark opens and closes; an empty text also ends here and gives empty quotes on both
    // sides.
    return {open, open};
}

TSchemaQuotes SchemaQuotes(const TZConnection& connection)
{
    const TDBKind kind = connection.DatabaseKind();
    if (kind == TDBKind::SQLite) return TSchemaQuotes::From(QStringLiteral("`"));
    if (IsMsSQLKind(kind)) return TSchemaQuotes::From(QStringLiteral("[]"));
    if (kind == TDBKind::Firebird) return TSchemaQuotes::From(QStringLiteral("\""));
    return TSchemaQuotes::From(connection.IdentQuote());
}

TSchemaQuotes SchemaQuotes(const TZAbstractQuery& q)
{
    const TZConnection* c = q.Connection ? q.Connection : DefaultConnection();
    // With neither a connection of its own nor a default one, the back-quotes preset in the struct
    // remain.
    return c ? SchemaQuotes(*c) : TSchemaQuotes{};
}

TSchemaUpdateState& SchemaUpdate()
{
    static TSchemaUpdateState state;
    return state;
}

TSchemaHooks& SchemaHooks()
{
    static TSchemaHooks hooks;
    return hooks;
}

namespace {
QStringList& DebugLines()
{
    static QStringList lines;
    return lines;
}
}  // namespace

void SchemaLog(const QString& text, int level, TColor color)
{
    ErrMsgLog(text, level, color);
    // Stand-in for the debug list that the update log copies from.
    if (level == 2) return;
    QStringList& lines = DebugLines();
    lines.append(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ') + text);
    // As long as the debug list: the oldest lines go, the copy position follows.
    constexpr int kMaxLines = 10000;
    if (lines.size() > kMaxLines) {
        const int drop = int(lines.size()) - kMaxLines;
        lines.erase(lines.begin(), lines.begin() + drop);
        int& logStart = SchemaUpdate().LogStart;
        // With 10,003 lines three are dropped, so a position of 500 becomes 497 and one of 2
        // becomes 0, the oldest line still held. A position of 0 or the initial -1 stays as it is.
        if (logStart > 0) logStart = std::max(0, logStart - drop);
    }
}

// Hands out the live list, not a copy: the next SchemaLog call may append to it or drop its first
// lines, so indexes into it hold only until then.
const QStringList& SchemaDebugLines() { return DebugLines(); }

const std::vector<const TTableDef*>& SchemaTableDefs()
{
    static const std::vector<const TTableDef*> defs{
        &TableDefBauteil(), &TableDefBauteilVariante(), &TableDefBauteilVerwandt(), &TableDefGehause(),
        &TableDefTreeTyp(), &TableDefKiste(), &TableDefBauteilKiste(), &TableDefBauteilBewegung(),
        &TableDefBauteilAdr(), &TableDefBestellen(), &TableDefProjekt(), &TableDefProjektVersion(),
        &TableDefProjektPos(), &TableDefProjektEinzel(), &TableDefHistorie(), &TableDefKosten(),
        &TableDefKostenPos(), &TableDefOpl(), &TableDefDoku(), &TableDefProjektDoku(), &TableDefFoto(),
        &TableDefAdr(), &TableDefWissen(), &TableDefParam(), &TableDefTranslate(), &TableDefStoreUser(),
        &TableDefStoreTeile(), &TableDefMp3()};
    // Datasets on Firebird take these spellings for the names it reports in capitals.
    static const bool named = [] {
        // Runs once, during the first call, before the registry is handed out for the first time.
        for (const TTableDef* d : defs) {
            QStringList columns;
            // The text before the first space is taken as the name, so "ID INTEGER" registers
            // "ID". A column line must therefore start with its column name, without leading
            // blanks.
            for (const char* line : d->columns) columns << QString::fromUtf8(line).section(QLatin1Char(' '), 0, 0);
            SetKnownColumnNames(QString::fromLatin1(d->name), columns);
        }
        return true;
    }();
    (void)named;
    return defs;
}

const TTableDef* FindTableDef(const QString& name)
{
    for (const TTableDef* d : SchemaTableDefs())
        if (name.compare(QLatin1String(d->name), Qt::CaseInsensitive) == 0) return d;
    return nullptr;
}

TStringList GenericCreateSQL(const TTableDef& def)
{
    TStringList sql;
    sql.Add(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QLatin1String(def.name) + QStringLiteral(" ("));
    const int n = int(def.columns.size());
    // Commas go between the columns only: of three lines the first two get one and the last stays
    // bare, as SQL demands.
    for (int i = 0; i < n; ++i)
        sql.Add(QString::fromUtf8(def.columns[i]) + (i + 1 < n ? QStringLiteral(",") : QString()));
    // The closing line must stay ");", because the rewriting for kind 1 raises when the text ends
    // otherwise.
    sql.Add(QStringLiteral(");"));
    return sql;
}

void CreateTableFromDef(TZAbstractQuery& q, const TTableDef& def, int kind)
{
    SchemaTableDefs();  // the datasets learn the spelling of the columns made here
    const QString table = QLatin1String(def.name);
    const bool mp3 = table == QLatin1String("mp3");
    if (!mp3) SchemaLog(QStringLiteral("Create Table \"") + table + QLatin1Char('"'));
    q.SQL.Assign(GenericCreateSQL(def));
    // False means that the PostgreSQL table is already there; its indexes are then left alone too.
    if (!ChgQueryCreateSQL(q, table, kind)) return;
    SQLExecute(q);
    // Firebird numbers new rows through a generator and a trigger per table.
    if (kind == 2)
        for (const QString& statement : FirebirdKeyGeneratorSQL(table)) SQLExecute(q, statement);
    if (table == QLatin1String("adr")) SchemaLog(QStringLiteral("CreateIndex (adr,ID_ID_Bezeichnung)"));
    // Indexes come after the table because they need its columns; an empty field2 makes a
    // one-column index.
    for (const TIndexDef& ix : def.indexes)
        CreateIndex(q, table, QLatin1String(ix.field), kind, ix.unique, QLatin1String(ix.field2));
}
