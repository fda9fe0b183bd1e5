/*
 * Supplies the SQL, checks and display texts for parts (bauteil) and their variants
 * (bauteilvariante). The variant list and the refresh of a single row share one SELECT, which is
 * then adapted to the database kind, so both deliver the same columns. The update objects get
 * their insert, update and delete statements from column lists kept here. Further functions look
 * for name clashes and uses of a part, detach and delete its dependent rows in one transaction,
 * and fill caches, lists and combo boxes with variant texts. The status tables and small text
 * formatters at the end need no database.
 */
#include "parts/uBauteil.h"

#include "db/SqlLike.h"

#include "common/uErrMessages.h"
#include "db/DBKinds.h"
#include "db/DatasetEvents.h"
#include "db/ProjectDemand.h"
#include "db/QueryFactory.h"
#include "db/uDatenbank.h"
#include "platform/core/ProgramLocale.h"
#include "platform/core/StringList.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QUrl>

// ---- statements --------------------------------------------------------------

QString BauteilFilterPattern(const QString& quickSearch)
{
    // An empty pattern means there is nothing to filter by.
    if (quickSearch.isEmpty() || quickSearch == QLatin1String("**")) return {};
    // Typed text is literal ("_" and "%" are common in part names); "*" is the wildcard.
    return LikeFromSearch(quickSearch, true);
}

// The one parameter name :Like1 serves all three columns. :ID1 exists only with a pattern and an
// idMatch above 0, so a caller may set it only under that same condition.
QString BauteilListSQL(int kind, bool withPattern, qint64 idMatch)
{
    QString sql = QStringLiteral("SELECT * FROM bauteil ");
    if (withPattern) {
        const QString esc = LikeEscapeClause(kind);
        const QString like = QStringLiteral(":Like1");
        sql += QStringLiteral("\nWHERE ") + SQLLikeNoCase(kind, QStringLiteral("Bezeichnung"), like) + esc +
               QStringLiteral("\n OR ") + SQLLikeNoCase(kind, QStringLiteral("Info"), like) + esc +
               QStringLiteral("\n OR ") + SQLLikeNoCase(kind, QStringLiteral("Beschreibung"), like) + esc;
        if (idMatch > 0) sql += QStringLiteral("\n OR ID = :ID1");
    }
    sql += QStringLiteral("\nORDER BY") + SQLSortNoCase(kind, QStringLiteral("Bezeichnung"));
    return sql;
}

QString BVariProjSumExpr() { return OpenProjectDemandSql(QStringLiteral("b.ID")); }

// Sums the ordered quantity over orders that are not archived and have one of the listed states;
// NULL in Status or Archiv counts as included. The expression refers to b.ID, so the surrounding
// query must call bauteilvariante b. Without a matching order the sum is NULL, not 0.
QString BVariBestellSumExpr()
{
    return QStringLiteral(
        "(SELECT SUM(BE.Menge) FROM bestellen BE "
        "WHERE BE.BauteilVariante_ID = b.ID AND ((BE.Status IN (0, 1, 5, 2)) OR BE.Status IS NULL) "
        "AND (BE.Archiv=0 OR BE.Archiv IS NULL))");
}

namespace {
// AdaptBVariGroupBy recognises the SELECT, stock join and GROUP BY lines by how they begin, so
// each must stay an element of its own with the same opening words. Demand and orders are
// subqueries because joining them would multiply the stock rows: with two stock rows and three
// orders, SUM(l.Menge) would run over six rows and come out three times too high.
QStringList BVariSelect(const QString& where)
{
    return {QStringLiteral("SELECT b.*, SUM(l.Menge) AS Menge, SUM(l.MengeMin) AS MengeMin,"),
            QStringLiteral("c.Bezeichnung AS Gehause, c.Gewicht AS GehGewicht, c.SMD AS GehSMD, v.Bezeichnung AS Verwandt,"),
            QStringLiteral("a.Bezeichnung AS Adr,"),
            BVariProjSumExpr() + QStringLiteral(" AS ProjSum,"),
            BVariBestellSumExpr() + QStringLiteral(" AS BestellSum"),
            QStringLiteral("FROM bauteilvariante b"),
            QStringLiteral("LEFT JOIN bauteilkiste l ON (l.BauteilVariante_ID = b.ID)"),
            QStringLiteral("LEFT JOIN gehause c ON (c.ID = b.Gehause_ID)"),
            QStringLiteral("LEFT JOIN bauteilverwandt v ON (v.ID = b.BauteilVerwandt_ID)"),
            QStringLiteral("LEFT JOIN adr a ON (a.ID = b.Adr_ID)"),
            where,
            QStringLiteral("GROUP BY b.ID, c.ID, v.ID, a.Bezeichnung")};
}

// The name is what stands before the first space of a definition line, so "Foto_ID INTEGER" gives
// "Foto_ID".
QStringList TableColumnNames(const TTableDef& def)
{
    QStringList names;
    for (const char* line : def.columns) names << QString::fromLatin1(line).section(QLatin1Char(' '), 0, 0);
    return names;
}
}  // namespace

bool BVariNeedsAdapting(int kind) { return IsMsSQLKind(kind) || kind == 2; }

// Changes the lines in place for Firebird and SQL Server and leaves them alone for other kinds.
void AdaptBVariGroupBy(QStringList& lines, int kind)
{
    if (kind == 2) {
        // Firebird groups only by what it selects, and cannot group memo columns at all:
        // the stock sums become subqueries of their own and the grouping goes.
        QStringList out;
        for (const QString& line : lines) {
            // The stock join has to go together with the grouping. If it stayed, a variant with
            // three stock rows would appear three times in the list.
            if (line.startsWith(QLatin1String("GROUP BY")) || line.startsWith(QLatin1String("LEFT JOIN bauteilkiste l")))
                continue;
            if (line.startsWith(QLatin1String("SELECT b.*, SUM(l.Menge)"))) {
                out << QStringLiteral(
                    "SELECT b.*, (SELECT SUM(l.Menge) FROM bauteilkiste l WHERE l.BauteilVariante_ID = b.ID) AS Menge, "
                    "(SELECT SUM(l.MengeMin) FROM bauteilkiste l WHERE l.BauteilVariante_ID = b.ID) AS MengeMin,");
                continue;
            }
            out << line;
        }
        lines = out;
        return;
    }
    if (!IsMsSQLKind(kind)) return;
    const QString q = QString::fromLatin1(Dialect(kind).identQuote);
    QStringList cols;
    // SQL Server wants every selected column that is not aggregated in the GROUP BY, so b.* is
    // spelled out. The names come from the table definition; a column that exists in the database
    // but not there would be selected by b.* without being grouped, and the server would refuse
    // the query.
    for (const QString& c : TableColumnNames(TableDefBauteilVariante())) cols << QStringLiteral(" b.") + q + c + q;
    const QString groupBy = QStringLiteral("GROUP BY") + cols.join(QLatin1Char(',')) +
                            QStringLiteral(", c.ID, v.ID, a.Bezeichnung, c.Bezeichnung, c.Gewicht, c.SMD, "
                                           "v.Bezeichnung, a.Bezeichnung");
    for (QString& line : lines)
        if (line.startsWith(QLatin1String("GROUP BY"))) line = groupBy;
}

QStringList BVariListSQL(int kind)
{
    QStringList lines = BVariSelect(QStringLiteral("WHERE b.Bauteil_ID = :BauteilID"));
    // Adapting replaces or drops whole lines, so ORDER BY must be a line of its own to come
    // through unchanged.
    lines << QStringLiteral("ORDER BY Bezeichnung");
    AdaptBVariGroupBy(lines, kind);
    return lines;
}

QStringList BVariRefreshSQL(int kind)
{
    // The row by its own key: after an insert the dataset knows the new key,
    // so another user's newest row can never come back instead.
    QStringList lines = BVariSelect(QStringLiteral("WHERE b.ID = :ID"));
    AdaptBVariGroupBy(lines, kind);
    return lines;
}

namespace {
const QStringList& BauteilWrittenColumns()
{
    static const QStringList cols{QStringLiteral("tree_typ_ID"), QStringLiteral("Foto_ID"),
                                  QStringLiteral("Bezeichnung"), QStringLiteral("Beschreibung"),
                                  QStringLiteral("Handbuch"),    QStringLiteral("Library"),
                                  QStringLiteral("LibraryRef"),  QStringLiteral("Kennz"),
                                  QStringLiteral("Info"),        QStringLiteral("AendDatum"),
                                  QStringLiteral("IDGUID"),      QStringLiteral("IDGUIDT")};
    return cols;
}

// Each name serves as column and parameter alike: "Info" becomes ":Info" in the insert and "Info =
// :Info" in the update. ID is in neither column list, so these statements never write the key.
void FillStatements(TZUpdateSQL& u, const QString& table, const QStringList& cols)
{
    QStringList markers, sets;
    for (const QString& c : cols) {
        markers << QLatin1Char(':') + c;
        sets << c + QStringLiteral(" = :") + c;
    }
    // :OLD_ID carries the key the row had before the edit. The NULL branch is needed because a
    // comparison with = is never true for NULL.
    const QString row = QStringLiteral("WHERE ((%1.ID IS NULL AND :OLD_ID IS NULL) OR (%1.ID = :OLD_ID))").arg(table);
    u.InsertSQL.SetText(QStringLiteral("INSERT INTO %1\n(%2)\nVALUES\n(%3)")
                            .arg(table, cols.join(QStringLiteral(", ")), markers.join(QStringLiteral(", "))));
    u.ModifySQL.SetText(QStringLiteral("UPDATE %1 SET\n%2\n%3").arg(table, sets.join(QStringLiteral(",\n")), row));
    u.DeleteSQL.SetText(QStringLiteral("DELETE FROM %1\n%2").arg(table, row));
}
}  // namespace

void SetupBauteilUpdate(TZUpdateSQL& update)
{
    // Only columns the part list carries as fields: a column it does not
    // carry would be overwritten with NULL by every edit.
    FillStatements(update, QStringLiteral("bauteil"), BauteilWrittenColumns());
    update.RefreshSQL.SetText(QStringLiteral("SELECT * FROM bauteil\nWHERE (ID = :ID )"));
}

const QStringList& BVariWrittenColumns()
{
    // Store and StoreMenge are not fields of the variant list: they are never written here.
    static const QStringList cols = [] {
        QStringList c;
        for (const char* n : {"IDGUID", "IDGUIDT", "Bauteil_ID", "Gehause_ID", "Adr_ID", "BauteilVerwandt_ID",
                              "Foto_ID", "Bezeichnung", "ArtikelNr", "ArtikelNr2", "SMD", "SMD_Text", "Pinout",
                              "MengeBestellen", "Einheit", "EPreis", "VPreis", "Art", "BWare", "RoHS", "Bemerkung",
                              "Handbuch", "Library", "Kennz", "Info", "Gewicht", "Barcode", "TecData", "Geloescht",
                              "AendDatum", "ZNummer", "ZHersteller", "ZULand", "ZURegion", "BezKurz", "LibraryRef",
                              "EAN", "VerwandtPrio", "Status"})
            c << QString::fromLatin1(n);
        return c;
    }();
    return cols;
}

void SetupBVariUpdate(TZUpdateSQL& update, int kind)
{
    FillStatements(update, QStringLiteral("bauteilvariante"), BVariWrittenColumns());
    // The refresh runs the full joined query, so package name, stock and demand sums come back
    // with the row too. The kind has to be that of the connection the update object works on, as
    // the grouping differs.
    update.RefreshSQL.SetText(BVariRefreshSQL(kind).join(QLatin1Char('\n')));
}

// ---- checks -----------------------------------------------------------------

namespace {
// Reads all keys into memory and closes the query before returning, so a caller can change the
// same tables while looping over the result. Only the first parameter is set; the statement must
// not have a second one.
QList<qint64> Ids(TZConnection* db, const QString& sql, const QVariant& value)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(sql);
    q->Params.Items(0)->SetValue(value);
    q->Open();
    QList<qint64> ids;
    for (q->First(); !q->Eof(); q->Next()) ids << q->Fields(0)->AsLargeInt();
    q->Close();
    return ids;
}

// Like Ids, this sets only the first parameter of the statement.
void Exec(TZConnection* db, const QString& sql, const QVariant& value)
{
    auto q = CreateQuery(db);
    q->SQL.SetText(sql);
    q->Params.Items(0)->SetValue(value);
    q->ExecSQL();
}
}  // namespace

// Returns the ID of another part with this name, or 0. exceptId is the part being edited, which
// would otherwise clash with itself. Only the given name is trimmed, not the stored one, and the
// database's own UPPER decides which letters count as equal.
qint64 BauteilNameExists(TZConnection* db, const QString& name, qint64 exceptId)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT ID FROM bauteil WHERE UPPER(Bezeichnung) = UPPER(:Bezeichnung) AND ID <> :ID"));
    q->ParamByName(QStringLiteral("Bezeichnung"))->SetValue(name.trimmed());
    q->ParamByName(QStringLiteral("ID"))->SetValue(exceptId);
    q->Open();
    const qint64 id = q->IsEmpty() ? 0 : q->Fields(0)->AsLargeInt();
    q->Close();
    return id;
}

QString BauteilUseDetail(TZConnection* db, qint64 partId, qint64 variantId, const TUseCaptions& captions)
{
    // The user reads which project and which position hold the part: record names, never table names or keys.
    const QString variantCond = variantId > 0 ? QStringLiteral(" AND p.BauteilVariante_ID = :V") : QString();
    // Project positions are searched first and single devices only when there are none. The result
    // names just the first use, the one with the lowest ID, and is empty when neither table holds
    // the part. A variantId of 0 or less means any variant; the extra condition and its parameter
    // depend on the same test and must stay in step.
    auto q = CreateROQuery(db);
    // The LEFT JOIN lets a position count as a use even when its project row is gone.
    q->SQL.SetText(QStringLiteral("SELECT p.ID, m.Bezeichnung, m.Typ, p.Symbol, p.Bezeichnung FROM projektpos p\n"
                                  "LEFT JOIN projekt m ON (m.ID = p.Projekt_ID)\n"
                                  "WHERE p.Bauteil_ID = :B") + variantCond + QStringLiteral("\nORDER BY p.ID"));
    q->ParamByName(QStringLiteral("B"))->SetValue(partId);
    if (variantId > 0) q->ParamByName(QStringLiteral("V"))->SetValue(variantId);
    q->Open();
    if (!q->IsEmpty()) {
        const bool device = q->Fields(2)->AsInteger() != 0;
        // With the caption "Projekt", the project "Netzteil" and the symbol "R12" this gives
        // "Projekt: Netzteil, Position R12". The position's own name steps in when it has no
        // symbol.
        QString text = (device ? captions.Devices : captions.Projects) + QStringLiteral(": ") + q->Fields(1)->AsString().trimmed();
        QString pos = q->Fields(3)->AsString().trimmed();
        if (pos.isEmpty()) pos = q->Fields(4)->AsString().trimmed();
        if (!pos.isEmpty()) text += QStringLiteral(", Position ") + pos;
        return text;
    }
    q->Close();
    q->SQL.SetText(QStringLiteral("SELECT p.ID, p.Bezeichnung, p.GNr, p.SNr FROM projekteinzel p WHERE p.Bauteil_ID = :B") +
                   variantCond + QStringLiteral("\nORDER BY p.ID"));
    // The new statement has parameters of its own, so both values are set again.
    q->ParamByName(QStringLiteral("B"))->SetValue(partId);
    if (variantId > 0) q->ParamByName(QStringLiteral("V"))->SetValue(variantId);
    q->Open();
    if (!q->IsEmpty()) {
        QString text = captions.Singles + QStringLiteral(": ") + q->Fields(1)->AsString().trimmed();
        const QString gnr = q->Fields(2)->AsString().trimmed(), snr = q->Fields(3)->AsString().trimmed();
        if (!gnr.isEmpty()) text += QStringLiteral(", Geräte-Nr. ") + gnr;
        if (!snr.isEmpty()) text += QStringLiteral(", Serien-Nr. ") + snr;
        return text;
    }
    return {};
}

// Detaches whatever must outlive the part and then deletes its dependent rows. The bauteil row
// itself is not among the tables deleted from here. References are cleared before the rows they
// point to go, and Commit comes last, so an exception on the way never reaches it.
void BauteilDeleteCascade(TZConnection* db, qint64 partId)
{
    TRACE(QStringLiteral("BauteilDeleteCascade"));
    static const char* const refTables[] = {"bestellen",   "projekt",       "projektpos", "projektversion",
                                            "projektdoku", "projekteinzel", "kostenpos"};
    TTransactionGuard tx(db);
    // An order can name two suppliers, each in its own column. This has to run first, while the
    // bauteiladr rows that supply the keys still exist.
    for (qint64 sup : Ids(db, QStringLiteral("SELECT ID FROM bauteiladr WHERE Bauteil_ID = :P"), partId)) {
        Exec(db, QStringLiteral("UPDATE bestellen SET Lief1_BauteilAdr_ID = NULL WHERE Lief1_BauteilAdr_ID = :P"), sup);
        Exec(db, QStringLiteral("UPDATE bestellen SET Lief2_BauteilAdr_ID = NULL WHERE Lief2_BauteilAdr_ID = :P"), sup);
    }
    // Going variant by variant also catches rows that name a variant of this part but not the part
    // itself; the statements by Bauteil_ID further down would miss those.
    for (qint64 v : Ids(db, QStringLiteral("SELECT ID FROM bauteilvariante WHERE Bauteil_ID = :P"), partId)) {
        for (const char* t : refTables)
            Exec(db, QStringLiteral("UPDATE %1 SET BauteilVariante_ID = NULL WHERE BauteilVariante_ID = :P").arg(QLatin1String(t)), v);
        // Orders keep no reference to a stock row that goes (the servers' own keys do the same).
        Exec(db, QStringLiteral("UPDATE bestellen SET BauteilKiste_ID = NULL WHERE BauteilKiste_ID IN "
                                "(SELECT ID FROM bauteilkiste WHERE BauteilVariante_ID = :P)"), v);
        Exec(db, QStringLiteral("DELETE FROM bauteilbewegung WHERE BauteilVariante_ID = :P"), v);
        // Comes after the order update above, whose subquery would find no stock rows to detach
        // once they are deleted.
        Exec(db, QStringLiteral("DELETE FROM bauteilkiste WHERE BauteilVariante_ID = :P"), v);
        Exec(db, QStringLiteral("DELETE FROM bauteiladr WHERE BauteilVariante_ID = :P"), v);
    }
    for (const char* t : refTables)
        Exec(db, QStringLiteral("UPDATE %1 SET Bauteil_ID = NULL WHERE Bauteil_ID = :P").arg(QLatin1String(t)), partId);
    // The same again by part, for stock rows that belong to the part without naming one of its
    // variants.
    Exec(db, QStringLiteral("UPDATE bestellen SET BauteilKiste_ID = NULL WHERE BauteilKiste_ID IN "
                            "(SELECT ID FROM bauteilkiste WHERE Bauteil_ID = :P)"), partId);
    // Variants go last, because the other three tables refer to them through BauteilVariante_ID.
    for (const char* t : {"bauteilbewegung", "bauteiladr", "bauteilkiste", "bauteilvariante"})
        qryDeleteSub(QLatin1String(t), QStringLiteral("Bauteil_ID"), partId);
    qryBeforeDeleteSetNull(QStringLiteral("Bauteil_ID"), partId, QStringLiteral("BauteilVariante_ID"));
    tx.Commit();
}

// ---- text caches ------------------------------------------------------------

QString VariantLongText(const QString& name, const QString& articleNo, const QString& packageName)
{
    // "BC547", "123" and "TO-92" give "BC547 (123) / TO-92". Without a name the article number
    // stands alone with no brackets, and with nothing at all the result is "-", so the text is
    // never empty.
    QString s = name;
    if (!articleNo.isEmpty()) s = s.isEmpty() ? articleNo : s + QStringLiteral(" (") + articleNo + QLatin1Char(')');
    if (!packageName.isEmpty()) {
        if (!s.isEmpty()) s += QStringLiteral(" / ");
        s += packageName;
    }
    return s.isEmpty() ? QStringLiteral("-") : s;
}

// The first text that is not empty wins: name, article number, package. Unlike the long text it
// can come out empty.
QString VariantShortText(const QString& name, const QString& articleNo, const QString& packageName)
{
    if (!name.isEmpty()) return name;
    if (!articleNo.isEmpty()) return articleNo;
    return packageName;
}

// One pass fills both caches, and either pointer may be null when that cache is not wanted.
void FillVariantCaches(TZConnection* db, TIdTextCache* longTexts, TIdTextCache* shortTexts)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT l.ID AS ID, l.Bezeichnung AS Bz,\nl.ArtikelNr,\nc.Bezeichnung AS Ca\n"
                                  "FROM bauteilvariante l\nLEFT JOIN gehause c ON (l.Gehause_ID = c.ID)\nORDER BY ID"));
    // Forward only: each row is read once, so the loop must not move back.
    q->SetUniDirectional(true);
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) {
        const qint64 id = q->Fields(0)->AsLargeInt();
        const QString bz = q->Fields(1)->AsString(), art = q->Fields(2)->AsString(), ca = q->Fields(3)->AsString();
        if (longTexts) longTexts->Add(id, VariantLongText(bz, art, ca));
        if (shortTexts) shortTexts->Add(id, VariantShortText(bz, art, ca));
    }
    q->Close();
    // Marked only after the last row, so a read that breaks off does not leave a half-filled cache
    // looking complete.
    if (longTexts) longTexts->MarkFilled();
    if (shortTexts) shortTexts->MarkFilled();
}

// Puts a single variant into the caches without marking them filled. An ID with no row is added
// with empty texts, which differs from the "-" of a variant that exists but has no name, article
// number or package.
void AddVariantTexts(TZConnection* db, qint64 id, TIdTextCache* longTexts, TIdTextCache* shortTexts)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT l.ID AS ID, l.Bezeichnung AS Bz,\nl.ArtikelNr,\nc.Bezeichnung AS Ca\n"
                                  "FROM bauteilvariante l\nLEFT JOIN gehause c ON (l.Gehause_ID = c.ID)\nWHERE l.ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    q->Open();
    QString longText, shortText;
    if (!q->IsEmpty()) {
        const QString bz = q->Fields(1)->AsString(), art = q->Fields(2)->AsString(), ca = q->Fields(3)->AsString();
        longText = VariantLongText(bz, art, ca);
        shortText = VariantShortText(bz, art, ca);
    }
    q->Close();
    if (longTexts) longTexts->Add(id, longText);
    if (shortTexts) shortTexts->Add(id, shortText);
}

// Adds article number and package only when the text so far does not contain them, ignoring case:
// "BC547 TO-92" with "bc547" and "SO-8" gives "BC547 TO-92 / SO-8". Any part of the text counts,
// so a package "SO" is left out beside "SOT-23".
QString LagerCaseText(const QString& name, const QString& articleNo, const QString& packageName)
{
    QString text = name;
    for (const QString& more : {articleNo, packageName}) {
        if (more.isEmpty() || text.toUpper().contains(more.toUpper())) continue;
        if (!text.isEmpty()) text += QStringLiteral(" / ");
        text += more;
    }
    return text;
}

namespace {
// Expects a query that selects the variant's columns plus the package name as CBez, as both
// callers do. The package is used only when the variant has a Gehause_ID above 0.
QString LagerCaseRowText(TDataSet* q)
{
    const QString package = q->FieldByName(QStringLiteral("Gehause_ID"))->AsLargeInt() > 0
                                ? q->FieldByName(QStringLiteral("CBez"))->AsString()
                                : QString();
    return LagerCaseText(q->FieldByName(QStringLiteral("Bezeichnung"))->AsString(),
                         q->FieldByName(QStringLiteral("ArtikelNr"))->AsString(), package);
}
}  // namespace

void FillLagerCaseList(TZConnection* db, qint64 partId, TStringList& list)
{
    list.Clear();
    // The first entry is empty with ID 0 and stands for no variant.
    list.AddObject(QString(), 0);
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT v.*, c.Bezeichnung AS CBez FROM bauteilvariante v \n"
                                  " LEFT JOIN gehause c ON (c.ID = v.Gehause_ID)\n"
                                  " WHERE v.Bauteil_ID=:BauteilID\n"
                                  " ORDER BY v.Bezeichnung, v.ArtikelNr, c.Bezeichnung"));
    q->ParamByName(QStringLiteral("BauteilID"))->SetValue(partId);
    q->Open();
    for (; !q->Eof(); q->Next()) {
        // Variants with Art 1 are left out of the list. The query does not filter them, so the
        // skip has to stay in the loop.
        if (q->FieldByName(QStringLiteral("Art"))->AsInteger() == 1) continue;
        list.AddObject(LagerCaseRowText(q.get()), q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    }
}

// Builds the same text as the list for a single variant, but without the Art test, so a variant
// that the list leaves out still gets its text. No ID or no row gives an empty text.
QString LagerCaseTextOf(TZConnection* db, qint64 variantId)
{
    if (variantId <= 0) return {};
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT v.*, c.Bezeichnung AS CBez FROM bauteilvariante v \n"
                                  " LEFT JOIN gehause c ON (c.ID = v.Gehause_ID)\n WHERE v.ID=:ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(variantId);
    q->Open();
    return q->IsEmpty() ? QString() : LagerCaseRowText(q.get());
}

// Takes only parts that occur in orders, either the archived or the current ones; NULL in Archiv
// counts as current. The LEFT JOIN keeps the ID of a part that no longer exists, then without a
// name.
void FillPartNameCache(TZConnection* db, TIdTextCache& cache, bool archive)
{
    auto q = CreateROQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT DISTINCT o.Bauteil_ID AS ID, b.Bezeichnung AS Bz\nFROM bestellen o \n"
                                  "LEFT JOIN bauteil b ON (o.Bauteil_ID = b.ID)\nWHERE o.Bauteil_ID > 0 AND ") +
                   (archive ? QStringLiteral("Archiv = 1") : QStringLiteral("(Archiv = 0 OR Archiv IS NULL)")) +
                   QStringLiteral("\nORDER BY ID"));
    q->Open();
    for (q->First(); !q->Eof(); q->Next()) cache.Add(q->Fields(0)->AsLargeInt(), q->Fields(1)->AsString());
    q->Close();
    cache.MarkFilled();
}

// ---- coded columns -----------------------------------------------------------

const TVariantStatus& VariantStatus(int status)
{
    static const TVariantStatus list[8] = {
        {"L", "Lager", -1, -1, -1},        {"F", "Freigabe", 160, 255, 160}, {"L", "Leerlauf", 255, 255, 160},
        {"E", "Ende", 255, 160, 160},      {"T", "teuer", 255, 192, 255},    {"W", "Wunsch", 160, 160, 255},
        {"V", "verschrottet", 201, 202, 130}, {"X", "gesperrt", 255, 176, 0}};
    // Out-of-range values are pulled to the ends: -1 gives "Lager" and 9 gives "gesperrt". The
    // index must stay within the eight entries, whatever the database holds.
    return list[qBound(0, status, 7)];
}

namespace {
// The hint of a status 0 to 7, the number of any other, nothing for none.
QString BauteilStatusHint(const QVariant& status, const TVariantStatus& (*entry)(int))
{
    if (!status.isValid() || status.isNull()) return {};
    const qint64 s = status.toLongLong();
    // The range is tested before calling entry, because entry clamps: a 9 would otherwise show the
    // hint of 7 instead of "9". The cast to int also comes only after the test, so a large number
    // cannot be cut down to a valid status.
    if (s >= 0 && s <= 7) return QString::fromUtf8(entry(int(s)).hint);
    return QString::number(s);
}
}  // namespace

QString BVariStatusText(const QVariant& status) { return BauteilStatusHint(status, VariantStatus); }

// Clamps like VariantStatus. The letter does not identify a state, as "F" stands for both
// "Freigabe" and "Fehler"; the index does.
const TVariantStatus& GehauseStatus(int status)
{
    static const TVariantStatus list[8] = {
        {"U", "undeffiniert", -1, -1, -1}, {"F", "Freigabe", 160, 255, 160}, {"N", "Neu", 255, 255, 160},
        {"F", "Fehler", 255, 160, 160},    {"T", "testen", 255, 192, 255},   {"W", "Wunsch", 160, 160, 255},
        {"V", "veraltet", 201, 202, 130},  {"X", "gesperrt", 255, 176, 0}};
    return list[qBound(0, status, 7)];
}

QString GehauseStatusText(const QVariant& status) { return BauteilStatusHint(status, GehauseStatus); }

// A demand of 30 with a stock of 50 and the word "Rest" gives "30 (Rest 20)"; a missing stock
// counts as 0 and gives "30 (Rest -30)". Work time has no stock to compare, so only the demand is
// shown. A missing demand gives an empty text, while a demand of 0 is still shown.
QString BVariProjSumText(const QVariant& demand, const QVariant& stock, bool workTime, const QString& restWord)
{
    if (!demand.isValid() || demand.isNull()) return {};
    const double d = demand.toDouble();
    const double st = stock.isValid() && !stock.isNull() ? stock.toDouble() : 0.0;
    if (workTime) return ProgramFloatText(d);
    return ProgramFloatText(d) + QStringLiteral(" (") + restWord + QLatin1Char(' ') + ProgramFloatText(st - d) +
           QLatin1Char(')');
}

// Splits at "|" outside double quotes and drops the quotes: a|"b|c"|d gives a, b|c and d. An empty
// text gives one empty item, so the result always has at least one, and a quote that is never
// closed keeps the rest together as a single item.
QStringList LangItems(const QString& text)
{
    QStringList items;
    QString cur;
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"')) quoted = !quoted;
        else if (c == QLatin1Char('|') && !quoted) {
            items << cur;
            cur.clear();
        } else cur += c;
    }
    items << cur;
    return items;
}

void FillcboCase(TZConnection* connection, qint64 partId, qint64 variantId, QComboBox* combo)
{
    // Blocks the combo's signals until the function ends, including the final setCurrentIndex.
    // Handlers on the combo do not run, so a caller that depends on them has to react itself.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(QString(), qint64(0));
    auto q = CreateQuery(connection);
    q->SQL.SetText(QStringLiteral("SELECT l.ID, l.Bezeichnung as Bz, l.ArtikelNr, c.Bezeichnung as Ca\n"
                                  "FROM bauteilvariante l\n"
                                  "LEFT JOIN gehause c ON (l.Gehause_ID = c.ID)\n"
                                  "WHERE l.Bauteil_ID = :ID\n"
                                  "ORDER BY Ca"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(partId);
    q->Open();
    for (; !q->Eof(); q->Next()) {
        QString text = q->FieldByName(QStringLiteral("Bz"))->AsString();
        const QString art = q->FieldByName(QStringLiteral("ArtikelNr"))->AsString();
        const QString ca = q->FieldByName(QStringLiteral("Ca"))->AsString();
        // Builds the same form as VariantLongText, with "-" for a variant that has no text at all,
        // so it cannot be confused with the empty first entry.
        if (!art.isEmpty()) text = text.isEmpty() ? art : text + QStringLiteral(" (") + art + QLatin1Char(')');
        if (!ca.isEmpty()) text = text.isEmpty() ? ca : text + QStringLiteral(" / ") + ca;
        if (text.isEmpty()) text = QStringLiteral("-");
        combo->addItem(text, q->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    }
    // A variantId of 0 selects the empty first entry. An ID that is not among this part's variants
    // gives -1, which leaves the combo with no selection.
    combo->setCurrentIndex(combo->findData(variantId));
}
