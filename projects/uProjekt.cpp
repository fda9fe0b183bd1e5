/*
 * Holds the rules and the SQL for projects, devices and their positions: which record of a
 * position is valid in a version, how lists and sums are filtered, how parts and prices reach a
 * position, and what a delete or move leaves behind. TPosModel is filled per project and turned
 * into an SQL condition, which PosConditions joins with the user's filters for PosListSQL and
 * CalcPosSums. A change of part runs from PosSetPart through PosSetVariant to PosTakeVariantData
 * and PosGetBauteilEP, and leaves the dataset in edit mode for the caller to post. Before that
 * post the caller asks PosNeedsVersionCopy and, if so, calls PosCopyVersion, so that a frozen
 * state is kept as a copy.
 */
#include "projects/uProjekt.h"

#include <QHash>

#include "common/OsAccount.h"
#include "common/uErrMessages.h"
#include "db/DBKinds.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/Navigate.h"
#include "db/QueryFactory.h"
#include "db/SqlLike.h"
#include "db/uLookup.h"
#include "documents/uFoto.h"
#include "orders/uBestell.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "projects/uProjVers.h"

#include <QSet>
#include <functional>
#include <cmath>

// Built on the first call and kept for the life of the program, so callers may hold the reference.
// The values are matched to the fields of TProjTwin by order alone; a new field has to go to the
// same place here and in DeviceTwin. A row without a Typ counts as a project.
const TProjTwin& ProjectTwin()
{
    static const TProjTwin t{0,
                             QStringLiteral("(Typ=0 OR Typ IS NULL)"),
                             QStringLiteral(" (p.Typ = 0 OR p.Typ IS NULL)"),
                             QStringLiteral("qProjekt"),
                             QStringLiteral("qPPos"),
                             QStringLiteral("qPPosVB"),
                             QStringLiteral("qPVers"),
                             QStringLiteral("qPBestell"),
                             true,
                             46,
                             QStringLiteral("Bitte Projekt Bezeichnung eingeben!"),
                             47,
                             48,
                             QStringLiteral("Projekt existiert"),
                             QStringLiteral("Projekt existiert bereits. Wollen Sie zu dem Datensatz springen?")};
    return t;
}

// The counterpart of ProjectTwin for Typ 1. There is no NULL branch in its conditions, so each row
// belongs to at most one of the two kinds.
const TProjTwin& DeviceTwin()
{
    static const TProjTwin t{1,
                             QStringLiteral("(Typ=1)"),
                             QStringLiteral(" (p.Typ = 1)"),
                             QStringLiteral("qPGeraet"),
                             QStringLiteral("qPGPos"),
                             QStringLiteral("qPGPosVB"),
                             QStringLiteral("qPGVers"),
                             QStringLiteral("qPGBestell"),
                             false,
                             143,
                             QStringLiteral("Bitte Geräte Bezeichnung eingeben!"),
                             144,
                             145,
                             QStringLiteral("Gerät existiert"),
                             QStringLiteral("Gerät existiert bereits. Wollen Sie zu dem Datensatz springen?")};
    return t;
}

namespace {

// A dataset that is no query, or a query without a connection, falls back to the default
// connection; so does a null pointer, for which the cast gives null.
TZConnection* ConnOf(TDataSet* ds)
{
    auto* q = dynamic_cast<TZAbstractQuery*>(ds);
    return q && q->Connection ? q->Connection : DefaultConnection();
}

// A missing column and a NULL both read as 0, and the code here takes 0 as "no ID". It can
// therefore be used on datasets that do not select every column.
qint64 ProjIntOf(TDataSet* ds, const char* field)
{
    TField* f = ds->FindField(QLatin1String(field));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// Runs one statement with its parameters bound and opens no transaction; PosDelete and
// MoveProjectKind call it inside theirs.
void ProjExec(TZConnection* c, const QString& sql, const QList<QPair<QString, QVariant>>& params = {})
{
    auto q = CreateQuery(c);
    q->SQL.SetText(sql);
    for (const auto& p : params) q->ParamByName(p.first)->SetValue(p.second);
    q->ExecSQL();
}

// Collects the first column of the result in the order of the statement; no rows give an empty
// list.
QList<qint64> Ids(TZConnection* c, const QString& sql, const QList<QPair<QString, QVariant>>& params = {})
{
    auto q = CreateROQuery(c);
    q->SQL.SetText(sql);
    for (const auto& p : params) q->ParamByName(p.first)->SetValue(p.second);
    q->Open();
    QList<qint64> out;
    for (q->First(); !q->Eof(); q->Next()) out << q->Fields(0)->AsLargeInt();
    return out;
}

// The callers test for an empty list first, because an empty text would make an invalid IN ().
QString Joined(const QList<qint64>& ids)
{
    QStringList s;
    for (qint64 i : ids) s << QString::number(i);
    return s.join(QLatin1Char(','));
}

// Fields that follow the post stamps, not the user.
bool IsStampField(const QString& name)
{
    for (const char* n : {"AendDatum", "IDGUIDT", "IDGUID"})
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Data fields whose value differs from the stored one, stamps left out.
QStringList ChangedFields(TDataSet* ds)
{
    QStringList out;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        // Calculated and lookup fields cannot be stored, and the stamps change with a post itself;
        // counting either would make an untouched row look edited.
        if (f->FieldKind() != TFieldKind::fkData || IsStampField(f->FieldName())) continue;
        const QVariant a = f->Value(), b = f->OldValue();
        // Null and invalid count as the same, but null and an empty text do not. Other values are
        // compared as text.
        const bool na = a.isNull() || !a.isValid(), nb = b.isNull() || !b.isValid();
        if (na != nb || (!na && a.toString() != b.toString())) out << f->FieldName();
    }
    return out;
}

// An empty list of changes passes, so a row edited without any difference counts as unchanged and
// needs no version copy. Names are compared without regard to case.
bool OnlyIn(const QStringList& changed, std::initializer_list<const char*> allowed)
{
    for (const QString& n : changed) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || n.compare(QLatin1String(a), Qt::CaseInsensitive) == 0;
        if (!ok) return false;
    }
    return true;
}

// Copies the stored row `id` as a version copy of itself, pictures included.
qint64 CopyStoredPos(TZConnection* c, qint64 id)
{
    // Reads the row from the database, so edits still pending in a dataset do not get into the
    // copy.
    auto stored = CreateROQuery(c);
    stored->SQL.SetText(QStringLiteral("SELECT * FROM projektpos WHERE ID=:ID"));
    stored->ParamByName(QStringLiteral("ID"))->SetValue(id);
    stored->Open();
    if (stored->IsEmpty()) return 0;
    auto copy = CreateQuery(c);
    copy->SQL.SetText(QStringLiteral("SELECT * FROM projektpos WHERE ID=0"));
    copy->Open();
    copy->Append();
    for (int i = 0; i < stored->FieldCount(); ++i) {
        TField* s = stored->Fields(i);
        // The ID is left out so that the new row gets one of its own.
        if (s->FieldName().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) continue;
        if (TField* d = copy->FindField(s->FieldName())) CopyFieldValue(s, d);
    }
    // Links the copy to its origin; the version number has come over with the other columns.
    // Position 40 frozen in version 5 may give row 91 with ID_ID_Version 40 and ProjektVersion_ID
    // 5, after which row 40 can leave the version.
    copy->FieldByName(QStringLiteral("ID_ID_Version"))->SetAsInteger(id);
    const qint64 foto = ProjIntOf(stored.get(), "Foto_ID");
    TField* fotoField = copy->FieldByName(QStringLiteral("Foto_ID"));
    // The copy needs its own picture set, because PosDelete removes a row's pictures along with
    // the row.
    if (foto > 0) fotoField->SetAsInteger(Foto_Copy(c, foto, true));
    else fotoField->Clear();
    copy->Post();
    return ProjIntOf(copy.get(), "ID");
}

// Opens a read-only field for one write and then restores the flag as it was. A null variant goes
// to SetValue like any other value.
void SetReadOnlyField(TField* f, const QVariant& v)
{
    const bool ro = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetValue(v);
    f->SetReadOnly(ro);
}

}  // namespace

// Passes the row's own ID and its ID_ID_Version on to ProjIdOf. Without a row the result is 0,
// which callers test before using it.
qint64 GetOwnerID(TDataSet* list)
{
    if (!list || !list->Active() || list->IsEmpty()) return 0;
    return ProjIdOf(ProjIntOf(list, "ID"), ProjIntOf(list, "ID_ID_Version"));
}

// The in-memory twin of UsedPosCondition; the two have to agree, or the sums would count other
// rows than the program shows as used. A missing status counts as used, and so does a missing
// deletion mark.
bool IsUsedPos(const QVariant& status, const QVariant& geloescht)
{
    const bool statusNull = status.isNull() || !status.isValid();
    if (!statusNull) {
        const int s = status.toInt();
        if (s == 5 || s == 6 || s == 7) return false;
    }
    return geloescht.isNull() || !geloescht.isValid() || geloescht.toInt() != 1;
}

// NULL is tested separately because in SQL NULL NOT IN (5,6,7) is not true, and positions without
// a status would drop out. The text starts with AND and so has to follow another condition; prefix
// is an alias with its dot, such as "p.".
QString UsedPosCondition(const QString& prefix)
{
    return QStringLiteral("AND (%1Status IS NULL OR %1Status NOT IN (5,6,7))"
                          " AND (%1Geloescht IS NULL OR %1Geloescht<>1)")
        .arg(prefix);
}

// ---- position model ---------------------------------------------------------

void TPosModel::Fill(TZConnection* c, qint64 projectId)
{
    // Keeps what is loaded while the project stays the same. A project without positions is read
    // again on each call, since the list is empty.
    if (projectId == ProjectID && !Pos.empty()) return;
    Clear();
    auto q = CreateROQuery(c);
    // TOP is a reserved word in SQL Server, so the column has to be quoted there.
    const QString top = IsMsSQLKind(c->Kind()) ? QStringLiteral("\"Top\"") : QStringLiteral("Top");
    q->SQL.SetText(QStringLiteral("SELECT ID, ID_ID_Version, ProjektVersion_ID, Geloescht, Status, PosX, PosY, %1\n"
                                  "FROM projektpos WHERE Projekt_ID=:P\nORDER BY ID")
                       .arg(top));
    q->ParamByName(QStringLiteral("P"))->SetValue(projectId);
    q->Open();
    // Each record goes to the first position whose ID is its own or its root's;
    // looked up by ID, so a board of many thousand positions fills in linear time.
    QHash<qint32, size_t> at;
    // Puts all records of a position under one TPPos. With rows 40 and 91, where 91 is a copy of
    // 40, row 40 opens a group and 91 finds it through ID_ID_Version. If the copy comes first, it
    // opens the group under the ID 40, and row 40 joins it later by its own ID.
    for (q->First(); !q->Eof(); q->Next()) {
        const qint32 id = q->Fields(0)->AsInteger(), idv = q->Fields(1)->AsInteger();
        size_t index = Pos.size();
        if (auto it = at.constFind(id); it != at.constEnd()) index = *it;
        if (idv != 0)
            if (auto it = at.constFind(idv); it != at.constEnd() && *it < index) index = *it;
        if (index == Pos.size()) {
            Pos.push_back(std::make_unique<TPPos>(idv != 0 ? idv : id));
            at.insert(Pos.back()->ID, index);
        }
        TPPos* owner = Pos[index].get();
        // The columns are read by their place in the SELECT. Top comes last there but is passed
        // before the coordinates, so a change to the column list has to be followed here.
        owner->AddDet(id, q->Fields(2)->AsInteger(), q->Fields(3)->AsInteger(), q->Fields(4)->AsInteger(),
                      q->Fields(7)->AsInteger(), q->Fields(5)->AsFloat(), q->Fields(6)->AsFloat());
    }
    ProjectID = projectId;
}

void TPosModel::Clear()
{
    // The project ID is dropped with the records, so that the next Fill reads the same project
    // again instead of returning early.
    if (!Pos.empty()) ProjectID = -1;
    Pos.clear();
}

// Gives one of three texts. Records valid in the version give an ID list such as " AND (p.ID IN
// (40,91))"; positions of which none is valid give a condition that no row meets; an unfilled or
// empty model gives no text and thus no restriction.
QString TPosModel::GetSQL(int version, const QString& prefix) const
{
    QList<qint64> ids;
    for (const auto& p : Pos)
        if (const qint32 id = p->GetVersionID(version); id > 0) ids << id;
    if (!ids.isEmpty()) return QStringLiteral(" AND (%1ID IN (%2))").arg(prefix, Joined(ids));
    // Without this line a version that contains none of the positions would show all of them.
    if (!Pos.empty()) return QStringLiteral(" AND (%1ID IS NULL)").arg(prefix);
    return QString();
}

// Returns the ID of the record nearest to the point on the given side, or 0 when there is none.
// Distances are compared with "less than", so of two equally near positions the first one stays.
qint64 TPosModel::Nearest(int version, int side, double x, double y) const
{
    qint64 best = 0;
    double bestDist = 0;
    bool have = false;
    for (const auto& p : Pos) {
        const TPPosPoint pt = p->GetVersionPos(version);
        // A negative ID marks a position with no record to offer for this version.
        if (pt.ID < 0 || pt.Top != side) continue;
        const double d = std::hypot(x - pt.PosX, y - pt.PosY);
        if (!have || d < bestDist) {
            have = true;
            bestDist = d;
            best = pt.ID;
        }
    }
    return best;
}

// ---- conditions, list, sums ---------------------------------------------------

TSqlPart PosConditions(TZConnection* c, const TPosModel& model, const TPosFilter& f, const QString& prefix)
{
    // Each condition starts with AND, so the lines have to follow a WHERE that already holds one.
    // Values typed by the user go into Params and are bound by name; IDs and statuses are integers
    // written into the text.
    TSqlPart out;
    const QString version = model.GetSQL(f.Version, prefix);
    if (!version.isEmpty()) out.Lines << version;
    if (f.RelatedOn && f.RelatedVariant > 0) {
        const QList<qint64> group =
            Ids(c, QStringLiteral("SELECT BauteilVerwandt_ID FROM bauteilvariante WHERE ID=:V"), {{"V", f.RelatedVariant}});
        // The other members of the variant's group, the variant itself left out. A missing group
        // or group 0 means that it has no relatives.
        QList<qint64> others;
        if (!group.isEmpty() && group.first() > 0)
            for (qint64 id : Ids(c, QStringLiteral("SELECT DISTINCT ID FROM bauteilvariante WHERE BauteilVerwandt_ID=:G"),
                                 {{"G", group.first()}}))
                if (id != f.RelatedVariant) others << id;
        // Opens two brackets and closes one; the outer one is closed by whichever branch follows.
        // Related variants match only on positions that have Verwandt=1, while the chosen variant
        // matches on any.
        out.Lines << QStringLiteral("AND ((%1BauteilVariante_ID=%2)").arg(prefix).arg(f.RelatedVariant);
        if (others.isEmpty()) out.Lines << QStringLiteral(" )");
        else
            out.Lines << QStringLiteral(" OR (%1Verwandt=1 AND (%1BauteilVariante_ID IN (%2))))").arg(prefix, Joined(others));
    }
    if (!f.Variants.isEmpty()) {
        const QString esc = LikeEscapeClause(c ? c->Kind() : 0);
        out.Lines << QStringLiteral("AND (");
        for (int i = 0; i < f.Variants.size(); ++i) {
            const QString join = i == 0 ? QString() : QStringLiteral("OR");
            const QString& v = f.Variants[i];
            // An empty name in the selection stands for positions without a variant, stored either
            // as NULL or as an empty text.
            if (v.isEmpty()) {
                out.Lines << join + QStringLiteral(" (%1Variante IS NULL OR %1Variante='')").arg(prefix);
                continue;
            }
            const QString n = QString::number(i);
            // The column may hold several names joined by "|", so a name is looked for as the
            // whole text, at the start, in the middle and at the end. For "A" the values are "A",
            // "A|%", "%|A|%" and "%|A"; a stored "AB|C" matches none of them.
            out.Lines << join + QStringLiteral(" (%1Variante = :Like1%2 OR %1Variante LIKE :Like2%2%3 OR"
                                               " %1Variante LIKE :Like3%2%3 OR %1Variante LIKE :Like4%2%3 )")
                                    .arg(prefix, n, esc);
            // Only the LIKE patterns take the escaped name. The first comparison uses "=", where
            // escape characters would be taken literally.
            const QString e = LikeEscape(v);
            out.Params << qMakePair(QStringLiteral("Like1") + n, QVariant(v))
                       << qMakePair(QStringLiteral("Like2") + n, QVariant(e + QStringLiteral("|%")))
                       << qMakePair(QStringLiteral("Like3") + n, QVariant(QStringLiteral("%|") + e + QStringLiteral("|%")))
                       << qMakePair(QStringLiteral("Like4") + n, QVariant(QStringLiteral("%|") + e));
        }
        out.Lines << QStringLiteral(")");
    }
    if (f.StatusOn) {
        // Statuses from 8 up pass whatever is ticked, so with nothing ticked only those remain.
        // The list can add lower ones, and 0 brings in the positions without a status.
        QString cond = prefix + QStringLiteral("Status>=8");
        for (int s : f.Statuses) {
            cond += QStringLiteral(" OR %1Status=%2").arg(prefix).arg(s);
            if (s == 0) cond += QStringLiteral(" OR %1Status IS NULL").arg(prefix);
        }
        out.Lines << QStringLiteral("AND (") + cond + QLatin1Char(')');
    }
    // A missing flag counts as not set, so NULL is asked for along with 0; the side filter below
    // does the same.
    if (f.SmdOn)
        out.Lines << (f.Smd ? QStringLiteral("AND (%1SMD=1)").arg(prefix)
                            : QStringLiteral("AND (%1SMD=0 OR %1SMD IS NULL)").arg(prefix));
    if (f.TopOn)
        out.Lines << (f.Top ? QStringLiteral("AND (%1Top=1)").arg(prefix)
                            : QStringLiteral("AND (%1Top=0 OR %1Top IS NULL)").arg(prefix));
    return out;
}

// Builds the position list with part, variant, package, maker and stock. The condition lines have
// to be made with the prefix "p.", since the joined tables share column names such as ID and
// Status.
TSqlPart PosListSQL(int kind, qint64 ownerId, const TSqlPart& cond)
{
    TSqlPart out;
    // Firebird groups only by what it selects, and never by a memo: there the stock sum is a subquery.
    const bool sumBySubquery = kind == 2;
    out.Lines << QStringLiteral("SELECT p.*,")
              << (sumBySubquery ? QStringLiteral(" (SELECT SUM(lk.Menge) FROM bauteilkiste lk WHERE lk.BauteilVariante_ID = v.ID)"
                                                 " AS LMenge, v.ArtikelNr AS VArtikelNr,")
                                : QStringLiteral(" SUM(lk.Menge) AS LMenge, v.ArtikelNr AS VArtikelNr,"))
              << QStringLiteral(" v.ArtikelNr2 AS VArtikelNr2,") << QStringLiteral(" v.Barcode AS VBarcode, v.Art AS VArt,")
              << QStringLiteral(" v.Einheit AS VEinheit, v.Pinout AS VPinout, v.Status AS VStatus,")
              << QStringLiteral(" a.Bezeichnung AS VHersteller, g.Bezeichnung AS GBez,") << QStringLiteral(" b.tree_typ_ID")
              << QStringLiteral("FROM projektpos p") << QStringLiteral("LEFT JOIN bauteilvariante v ON (v.ID = p.BauteilVariante_ID)");
    // This join repeats a position once for each stock row of its variant. SUM and the GROUP BY
    // below fold the rows into one again; with the subquery there is nothing to fold, so the join
    // and the grouping are both left out.
    if (!sumBySubquery) out.Lines << QStringLiteral("LEFT JOIN bauteilkiste lk ON (lk.BauteilVariante_ID = v.ID)");
    // Outer joins throughout, so a position without a part, variant, package or maker still
    // appears.
    out.Lines << QStringLiteral("LEFT JOIN gehause g ON (g.ID = v.Gehause_ID)")
              << QStringLiteral("LEFT JOIN adr a ON (a.ID = v.Adr_ID)")
              << QStringLiteral("LEFT JOIN bauteil b ON (b.ID = p.Bauteil_ID)")
              << QStringLiteral("WHERE p.Projekt_ID=%1").arg(ownerId);
    out.Lines << cond.Lines;
    out.Params = cond.Params;
    if (sumBySubquery) {
        // one row per position already
    } else if (IsMsSQLKind(kind))
        out.Lines << QStringLiteral("GROUP BY ") + GetFieldList(QStringLiteral("projektpos"), QStringLiteral("p.")) +
                         QStringLiteral(", v.ID, a.ID, g.ID, b.ID, v.ArtikelNr, v.ArtikelNr2, v.Barcode, v.Art, v.Einheit,"
                                        " v.Pinout, v.Status, a.Bezeichnung, g.Bezeichnung, b.tree_typ_ID");
    else out.Lines << QStringLiteral("GROUP BY p.ID, v.ID, a.ID, g.ID, b.ID");
    out.Lines << QStringLiteral("ORDER BY Bezeichnung");
    return out;
}

// Takes the same conditions as the list, again with the prefix "p.", and adds UsedPosCondition:
// positions with status 5, 6 or 7 or marked as deleted may be listed but do not count. Without an
// owner the default sums come back.
TPosSums CalcPosSums(TZConnection* c, qint64 ownerId, const TSqlPart& cond)
{
    TPosSums s;
    if (ownerId < 1) return s;
    auto q = CreateROQuery(c);
    QStringList lines{QStringLiteral("SELECT SUM(p.GPreis) AS SP, SUM(p.Menge) AS SM"), QStringLiteral(" FROM projektpos p"),
                      QStringLiteral(" WHERE p.Projekt_ID=%1").arg(ownerId)};
    lines << cond.Lines << UsedPosCondition(QStringLiteral("p."));
    q->SQL.SetText(lines.join(QLatin1Char('\n')));
    for (const auto& p : cond.Params) q->ParamByName(p.first)->SetValue(p.second);
    q->Open();
    if (!q->IsEmpty()) {
        s.Preis = q->Fields(0)->AsFloat();
        s.Menge = q->Fields(1)->AsFloat();
    }
    return s;
}

// Splits at "/" first and at "|" only once no "/" is left in the rest, so "A|B/C" gives "A|B" and
// "C". Separators at the start of the rest are skipped on each round, so "//A/|B" gives "A" and
// "B" and no empty part arises.
QStringList SplitPosVariante(const QString& textIn)
{
    QStringList out;
    QString rest = textIn;
    while (true) {
        int i = 0;
        while (i < rest.size() && (rest[i] == QLatin1Char('/') || rest[i] == QLatin1Char('|'))) ++i;
        rest = rest.mid(i);
        if (rest.isEmpty()) break;
        int sep = int(rest.indexOf(QLatin1Char('/')));
        if (sep < 0) sep = int(rest.indexOf(QLatin1Char('|')));
        if (sep < 0) {
            out << rest;
            break;
        }
        out << rest.left(sep);
        rest = rest.mid(sep + 1);
    }
    return out;
}

// Names with a space are put in quotes: R1 and Low cost become R1|"Low cost".
// SplitVariantSelection takes the text apart again.
QString JoinVariantSelection(const QStringList& names)
{
    QStringList parts;
    for (const QString& n : names) parts << (n.contains(QLatin1Char(' ')) ? QLatin1Char('"') + n + QLatin1Char('"') : n);
    return parts.join(QLatin1Char('|'));
}

// The quotes are dropped and only switch the meaning of "|", which does not separate inside them.
// An empty text gives no names, but "A|" gives "A" and an empty name, which PosConditions reads as
// "no variant".
QStringList SplitVariantSelection(const QString& text)
{
    QStringList out;
    if (text.isEmpty()) return out;
    QString cur;
    bool quoted = false;
    for (QChar ch : text) {
        if (ch == QLatin1Char('"')) quoted = !quoted;
        else if (ch == QLatin1Char('|') && !quoted) {
            out << cur;
            cur.clear();
        } else cur += ch;
    }
    out << cur;
    return out;
}

// ---- version copies and deletes ---------------------------------------------

bool PosNeedsVersionCopy(TDataSet* pos)
{
    // A frozen position may change its status and prices and stay in its version; any other
    // change, for instance of the quantity, makes it leave. This has to be asked before Post,
    // while OldValue still holds the stored values.
    return !OnlyIn(ChangedFields(pos), {"Status", "EPreis", "GPreis"});
}

bool PosFrozenChangeAllowed(TDataSet* pos)
{
    // The same test as PosNeedsVersionCopy with the opposite answer, used where the owner itself
    // is frozen.
    return OnlyIn(ChangedFields(pos), {"Status", "EPreis", "GPreis"});
}

// Takes a frozen position out of its version and leaves it in edit mode for the caller to post.
// The frozen state is either copied here or, on a TPosQuery, during that post; in the second case
// the result is 0 although a copy will be made.
qint64 PosCopyVersion(TDataSet* pos)
{
    TRACE(QStringLiteral("qPPosCopyVersion"));
    if (!pos || !pos->Active() || pos->IsEmpty() || pos->State() == dsInsert) return 0;
    const qint64 id = ProjIntOf(pos, "ID");
    // A position in no version has no frozen state to keep, so nothing is copied or changed.
    if (id == 0 || ProjIntOf(pos, "ProjektVersion_ID") <= 0) return 0;
    // The positions dataset copies within its own write, so a failed write keeps no copy.
    const qint64 copy = dynamic_cast<TPosQuery*>(pos) ? 0 : CopyStoredPos(ConnOf(pos), id);
    if (!pos->IsEditing()) pos->Edit();
    // Clearing the field is also the signal for TPosQuery: its InternalModify sees the version go
    // from set to empty and stores the copy.
    SetReadOnlyField(pos->FieldByName(QStringLiteral("ProjektVersion_ID")), QVariant());
    return copy;
}

// Works on the tables and not on the dataset, which the caller has to refresh. A position that a
// version still needs is marked as deleted instead of removed.
void PosDelete(TDataSet* pos)
{
    TRACE(QStringLiteral("qPPosBeforeDelete"));
    TZConnection* c = ConnOf(pos);
    const qint64 id = ProjIntOf(pos, "ID");
    const qint64 ver = ProjIntOf(pos, "ProjektVersion_ID");
    if (id <= 0) return;
    TTransactionGuard tx(c);
    // Having copies means that the position belongs to an earlier version even if it is open now,
    // so its version column alone does not decide.
    const QList<qint64> copies = Ids(c, QStringLiteral("SELECT ID FROM projektpos WHERE ID_ID_Version=:ID"), {{"ID", id}});
    if (copies.isEmpty() && ver < 1) {
        // Never part of a version: the row goes with its pictures.
        qryDeleteFoto(pos);
        ProjExec(c, QStringLiteral("DELETE FROM projektpos WHERE ID=:ID"), {{"ID", id}});
    } else {
        // The frozen state keeps a picture set of its own; the open row keeps its pictures.
        if (ver > 0) CopyStoredPos(c, id);
        // The row stays because its copies point to it through ID_ID_Version. For position 40 in
        // version 5, a copy takes over the 5 and row 40 ends as deleted and in no version.
        ProjExec(c, QStringLiteral("UPDATE projektpos SET Geloescht=1, ProjektVersion_ID=NULL WHERE ID=:ID"), {{"ID", id}});
    }
    // History entries and cost positions outlive the position and only lose their link, in both
    // cases.
    ProjExec(c, QStringLiteral("UPDATE historie SET ProjektPos_ID=NULL WHERE ProjektPos_ID=:ID"), {{"ID", id}});
    ProjExec(c, QStringLiteral("UPDATE kostenpos SET ProjektPos_ID=NULL WHERE ProjektPos_ID=:ID"), {{"ID", id}});
    tx.Commit();
}

// ---- tree and list --------------------------------------------------------

std::unique_ptr<TProjNode> LoadProjTree(TZConnection* c, const TProjTwin& twin)
{
    // One statement for the whole tree: on a server each statement is a round trip.
    auto q = CreateROQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung, ID_ID FROM projekt\n WHERE %1 AND ID_ID_Version IS NULL\n"
                                  " ORDER BY Bezeichnung")
                       .arg(twin.TypCond));
    q->Open();
    struct TRow {
        qint64 id;
        QString text;
    };
    // Groups the rows under their parent's ID, with 0 for the top level. The names stay sorted in
    // each group because the rows arrive in that order.
    QHash<qint64, QList<TRow>> byParent;  // in the order of the names
    for (q->First(); !q->Eof(); q->Next()) {
        const qint64 parent = q->Fields(2)->IsNull() ? 0 : q->Fields(2)->AsLargeInt();
        byParent[parent].append({q->Fields(0)->AsLargeInt(), q->Fields(1)->AsString()});
    }
    auto root = std::make_unique<TProjNode>();
    // Each ID is placed once at most. Filling starts at the root, whose ID has to be 0, so a row
    // whose parent is not in the result is not reached.
    QSet<qint64> seen;
    // A node's children are taken before any grandchild, so a stored loop is cut where it closes.
    std::function<void(TProjNode*)> fill = [&](TProjNode* node) {
        for (const TRow& r : byParent.value(node->ID)) {
            if (seen.contains(r.id)) continue;
            seen.insert(r.id);
            auto child = std::make_unique<TProjNode>();
            child->ID = r.id;
            child->Text = r.text;
            node->Children.push_back(std::move(child));
        }
        for (auto& ch : node->Children) fill(ch.get());
    };
    fill(root.get());
    return root;
}

// Lists the node and everything below it, level by level, with the node itself first, which
// ProjListSQL relies on. The list grows while it is walked: 3 with children 5 and 6, and 9 under
// 5, gives 3,5,6,9. IDs already listed are skipped, so a loop in the data ends. Each node costs
// one query.
QList<qint64> SubtreeIds(TZConnection* c, qint64 node)
{
    QList<qint64> list{node};
    for (int i = 0; i < list.size(); ++i)
        for (qint64 id : Ids(c, QStringLiteral("SELECT ID FROM projekt WHERE ID_ID=:P"), {{"P", list[i]}}))
            if (!list.contains(id)) list << id;
    return list;
}

// Builds the project list from up to four conditions: subtree, search text, version and kind. The
// kind condition comes last and can rely on AND, because one of the two version branches has been
// written before it.
TSqlPart ProjListSQL(TZConnection* c, const TProjTwin& twin, const TProjListArgs& a)
{
    TSqlPart out;
    const int kind = c->Kind();
    // Firebird groups only by what it selects, and never by a memo: there the stock sum is a subquery.
    const bool sumBySubquery = kind == 2;
    if (sumBySubquery)
        out.Lines << QStringLiteral("SELECT p.*, v.ArtikelNr, v.ArtikelNr2, (SELECT SUM(k.Menge) FROM bauteilkiste k "
                                    "WHERE k.BauteilVariante_ID=p.BauteilVariante_ID) AS MengeLager FROM projekt p")
                  << QStringLiteral(" LEFT JOIN bauteilvariante v ON (v.ID=p.BauteilVariante_ID)");
    else
        out.Lines << QStringLiteral("SELECT p.*, v.ArtikelNr, v.ArtikelNr2, SUM(k.Menge) AS MengeLager FROM projekt p")
                  << QStringLiteral(" LEFT JOIN bauteilvariante v ON (v.ID=p.BauteilVariante_ID)")
                  << QStringLiteral(" LEFT JOIN bauteilkiste k ON (k.BauteilVariante_ID=p.BauteilVariante_ID)");
    // Holds the word that opens the next condition: WHERE until one has been written, AND after
    // that.
    QString join = QStringLiteral("WHERE");
    if (a.Node >= 1) {
        const QList<qint64> ids = SubtreeIds(c, a.Node);
        // The stored version rows are let in along with their owners here; the version condition
        // further down then chooses between them.
        out.Lines << QStringLiteral(" WHERE (p.ID=%1 OR p.ID_ID_Version=%1").arg(ids.first());
        for (int i = 1; i < ids.size(); ++i) out.Lines << QStringLiteral("OR p.ID=%1 OR p.ID_ID_Version=%1").arg(ids[i]);
        out.Lines << QStringLiteral(")");
        join = QStringLiteral("AND");
    }
    const QString search = a.Search;
    // A lone "**" counts as no search and leaves the list unfiltered.
    if (!search.isEmpty() && search != QLatin1String("**")) {
        const QString esc = LikeEscapeClause(kind);
        out.Lines << join + QStringLiteral(" (p.Bezeichnung LIKE :Like1%1").arg(esc)
                  << QStringLiteral(" OR p.Beschreibung LIKE :Like1%1").arg(esc)
                  << QStringLiteral(" OR p.SNr LIKE :Like1%1)").arg(esc);
        // One parameter serves all three columns, since they share the name Like1.
        out.Params << qMakePair(QStringLiteral("Like1"), QVariant(LikeFromSearch(search, true)));
        join = QStringLiteral("AND");
    }
    // Without a version only live rows are listed. With one, the chosen project alone is swapped:
    // for root 12 and version 5, the others appear live, and 12 appears as itself while still
    // stamped 5, otherwise as the stored row that points to 12 with version 5.
    if (a.Version < 1) out.Lines << join + QStringLiteral(" p.ID_ID_Version IS NULL");
    else
        out.Lines << join + QStringLiteral(" ((p.ID_ID_Version IS NULL AND p.ID <> %1)").arg(a.Root)
                  << QStringLiteral(" OR (p.ID = %1 AND p.ProjektVersion_ID = %2)").arg(a.Root).arg(a.Version)
                  << QStringLiteral(" OR (p.ID_ID_Version = %1 AND p.ProjektVersion_ID = %2))").arg(a.Root).arg(a.Version);
    out.Lines << QStringLiteral("AND") + twin.TypCondP;
    // How much GROUP BY has to name depends on the database: SQL Server wants each selected
    // column, kind 3 the two variant columns besides the ID, and the remaining kinds are given the
    // ID alone.
    if (sumBySubquery) {
        // one row per project already
    } else if (kind == 3) out.Lines << QStringLiteral("GROUP BY p.ID, v.ArtikelNr, v.ArtikelNr2");
    else if (IsMsSQLKind(kind))
        out.Lines << QStringLiteral("GROUP BY ") + GetFieldList(QStringLiteral("projekt"), QStringLiteral("p."), c) +
                         QStringLiteral(", v.ArtikelNr, v.ArtikelNr2");
    else out.Lines << QStringLiteral("GROUP BY p.ID");
    out.Lines << QStringLiteral("ORDER BY Bezeichnung");
    return out;
}

// Target 0 is the top level and open to every valid project. Otherwise the target may not lie
// below the dragged project, or the parent links would form a loop.
bool CanDropProject(qint64 dragged, qint64 target, const std::function<bool(qint64, qint64)>& isAncestor)
{
    if (dragged <= 0 || target < 0 || target == dragged) return false;
    return target == 0 || !isAncestor(dragged, target);
}

// Looks for no loops itself, so CanDropProject has to have agreed beforehand. A target of 0 clears
// the parent, which makes the project top level.
bool DropProject(TDataSet* list, qint64 target)
{
    TRACE(QStringLiteral("TfrmMain.tvProjektDragDrop"));
    if (!list || !list->Active() || list->IsEmpty()) return false;
    // A frozen row is never re-parented behind the dataset's back.
    if (ProjIntOf(list, "ProjektVersion_ID") != 0 || ProjIntOf(list, "ID_ID_Version") != 0) return false;
    TField* parent = list->FieldByName(QStringLiteral("ID_ID"));
    if (parent->ReadOnly()) return false;
    // Written through the dataset, so its own handling of a post applies and the list keeps its
    // state.
    if (!list->IsEditing()) list->Edit();
    if (target > 0) parent->SetAsInteger(target);
    else parent->Clear();
    list->Post();
    return true;
}

// The whole subtree changes its kind, each row together with its stored versions, because lists
// and trees select by Typ and would otherwise lose the versions from sight. The moved row's
// versions become top level with it.
void MoveProjectKind(TZConnection* c, qint64 id, int newTyp)
{
    TRACE(QStringLiteral("TfrmMain.mnPMoveGeratClick"));
    const QList<qint64> ids = SubtreeIds(c, id);
    TTransactionGuard tx(c);
    for (qint64 i : ids)
        ProjExec(c, QStringLiteral("UPDATE projekt SET Typ=:T WHERE ID=:ID OR ID_ID_Version=:ID"), {{"T", newTyp}, {"ID", i}});
    // The moved row becomes top level; its sub-projects keep their parent and follow it.
    ProjExec(c, QStringLiteral("UPDATE projekt SET ID_ID=NULL WHERE ID=:ID OR ID_ID_Version=:ID"), {{"ID", id}});
    tx.Commit();
}

bool ProjectHasSingleDevices(TZConnection* c, qint64 id)
{
    return !Ids(c, QStringLiteral("SELECT ID FROM projekteinzel WHERE Projekt_ID=:P"), {{"P", id}}).isEmpty();
}

// Only counts and words what a delete would affect, and changes nothing. Groups with no rows give
// no line, so an empty list means that no linked rows were found.
QStringList ProjDeleteLinks(TZConnection* c, qint64 id)
{
    QStringList out;
    if (id <= 0) return out;
    // Picks the singular or plural text by the count, as in "1 Version wird gelöscht" and "3
    // Versionen werden gelöscht". The texts hold umlauts and are therefore read as UTF-8.
    auto line = [&](const char* sql, const char* one, const char* many) {
        const int n = int(Ids(c, QLatin1String(sql), {{"P", id}}).size());
        if (n > 0) out << QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
    };
    line("SELECT ID FROM projektpos WHERE Projekt_ID=:P AND ID_ID_Version IS NULL AND Geloescht IS NULL",
         "Position wird gelöscht", "Positionen werden gelöscht");
    line("SELECT ID FROM projektversion WHERE Projekt_ID=:P", "Version wird gelöscht", "Versionen werden gelöscht");
    line("SELECT ID FROM kosten WHERE Projekt_ID=:P", "Angebot/Auftrag wird gelöscht (mit seinen Positionen)",
         "Angebote/Aufträge werden gelöscht (mit ihren Positionen)");
    line("SELECT ID FROM historie WHERE Projekt_ID=:P", "Historie-Eintrag verliert sein Projekt",
         "Historie-Einträge verlieren ihr Projekt");
    line("SELECT ID FROM bestellen WHERE Projekt_ID=:P", "Bestellung verliert ihr Projekt", "Bestellungen verlieren ihr Projekt");
    return out;
}

// Replaces the field's content with the account name and leaves the record in edit mode; posting
// is up to the caller. False means that nothing was touched.
bool WriteUserName(TDataSet* ds, const QString& field)
{
    TRACE(QStringLiteral("TfrmMain.ebedUserDblClick"));
    if (!ds || !ds->Active() || ds->IsEmpty() || ds->ReadOnly() || !ds->CanModify()) return false;
    TField* f = ds->FindField(field);
    if (!f || f->ReadOnly()) return false;
    if (!ds->IsEditing()) ds->Edit();
    f->SetAsString(OsAccountName());
    return true;
}

// Looks for a unit price first at the variant and then in the quantity tiers of the part, and
// clears the price when neither has one. The record goes into edit mode only if the price really
// changes, which PosRefreshPrices uses as its sign.
void PosGetBauteilEP(TDataSet* pos)
{
    TRACE(QStringLiteral("qPPosGetBauteilEP"));
    if (!pos || !pos->Active() || pos->IsEmpty()) return;
    TField* ep = pos->FindField(QStringLiteral("EPreis"));
    TField* gp = pos->FindField(QStringLiteral("GPreis"));
    TField* menge = pos->FindField(QStringLiteral("Menge"));
    TField* bid = pos->FindField(QStringLiteral("Bauteil_ID"));
    TField* vid = pos->FindField(QStringLiteral("BauteilVariante_ID"));
    if (!ep || !gp || !menge || !bid || !vid) return;
    // The rounded quantity serves both the choice of the tier and the total: 2.5 counts as 2, 3.5
    // as 4.
    const double q = std::nearbyint(menge->AsFloat());  // halves to the even number
    const qint64 part = bid->IsNull() ? 0 : bid->AsLargeInt();
    const qint64 variant = vid->IsNull() ? 0 : vid->AsLargeInt();
    // Writes the unit price and the matching total together, so the two cannot drift apart here; 4
    // pieces at 0.25 give 1.00. A null price empties both.
    auto set = [&](const QVariant& price) {
        if (!pos->IsEditing()) pos->Edit();
        ep->SetValue(price);
        SetReadOnlyField(gp, price.isNull() ? QVariant() : QVariant(q * price.toDouble()));
    };
    // A position that has no price anyway is left alone and does not go into edit mode.
    auto clear = [&] {
        if (!ep->IsNull()) set(QVariant());
    };
    if (part == 0) {
        clear();
        return;
    }
    TZConnection* c = ConnOf(pos);
    if (variant != 0) {
        auto r = CreateROQuery(c);
        r->SQL.SetText(QStringLiteral("SELECT EPreis FROM bauteilvariante WHERE\nID=:V"));
        r->ParamByName(QStringLiteral("V"))->SetValue(variant);
        r->Open();
        const double price = r->IsEmpty() ? 0 : r->Fields(0)->AsFloat();
        // A price of 0 counts as not given, so the search goes on to the tiers.
        if (price != 0) {
            if (ep->IsNull() || ep->AsFloat() != price) set(price);
            return;
        }
    }
    auto tiers = CreateROQuery(c);
    // With a variant only its own tiers count, without one only those tied to no variant. The
    // largest quantity comes first and, among equal quantities, the cheapest price, so the first
    // tier that fits is the right one.
    tiers->SQL.SetText(variant != 0 ? QStringLiteral("SELECT EPreis, EPMenge, VPEMenge FROM bauteiladr WHERE BauteilVariante_ID=:V\n"
                                                     "AND Bauteil_ID=:B\nORDER BY EPMenge DESC, EPreis ASC")
                                    : QStringLiteral("SELECT EPreis, EPMenge, VPEMenge FROM bauteiladr WHERE (BauteilVariante_ID IS NULL"
                                                     " OR BauteilVariante_ID=0)\nAND Bauteil_ID=:B\nORDER BY EPMenge DESC, EPreis ASC"));
    if (variant != 0) tiers->ParamByName(QStringLiteral("V"))->SetValue(variant);
    tiers->ParamByName(QStringLiteral("B"))->SetValue(part);
    tiers->Open();
    if (tiers->IsEmpty()) {
        clear();
        return;
    }
    tiers->First();
    // The first tier not above the quantity, or the smallest one.
    while (q < std::nearbyint(tiers->Fields(1)->AsFloat())) {
        tiers->Next();
        if (tiers->Eof()) {
            // Below the smallest tier, Next has run past the end, so the last row is taken again.
            // With tiers at 100, 10 and 5, a quantity of 25 uses 10, and a quantity of 3 ends here
            // and uses 5.
            tiers->Last();
            break;
        }
    }
    double price = tiers->Fields(0)->AsFloat();
    const double vpe = std::nearbyint(tiers->Fields(2)->AsFloat());
    // The tier's price is then for a whole package: 12.00 for 100 pieces gives 0.12 each. Sizes of
    // 0 and 1 leave the price as it is.
    if (vpe > 1) price /= vpe;
    if (ep->IsNull() || ep->AsFloat() != price) set(price);
}

// Looks up the price of each open position that has a part and a variant, and returns how many
// were changed. A missing owner gives 0, as a frozen one does.
int PosRefreshPrices(TZConnection* c, qint64 ownerId)
{
    TRACE(QStringLiteral("TfrmMain.mnPPEPreisClick"));
    {
        // A frozen owner keeps its prices.
        auto o = CreateROQuery(c);
        o->SQL.SetText(QStringLiteral("SELECT ProjektVersion_ID FROM projekt WHERE ID=:P"));
        o->ParamByName(QStringLiteral("P"))->SetValue(ownerId);
        o->Open();
        if (o->IsEmpty() || (!o->Fields(0)->IsNull() && o->Fields(0)->AsLargeInt() != 0)) return 0;
    }
    auto q = CreateQuery(c);
    // The open rows, also those a version stamped: they change through the version
    // rule. A kept version copy or a deleted row never changes its price here.
    q->SQL.SetText(QStringLiteral("SELECT * FROM projektpos\n"
                                  "WHERE Projekt_ID=:P AND Bauteil_ID>0 AND BauteilVariante_ID>0\n"
                                  "AND (ID_ID_Version IS NULL OR ID_ID_Version=0)\n"
                                  "AND (Geloescht IS NULL OR Geloescht<>1)\nORDER BY ID"));
    q->ParamByName(QStringLiteral("P"))->SetValue(ownerId);
    q->Open();
    int changed = 0;
    TTransactionGuard tx(c);
    for (q->First(); !q->Eof(); q->Next()) {
        PosGetBauteilEP(q.get());
        // Edit mode tells that PosGetBauteilEP found another price. It writes EPreis and GPreis
        // only, and PosNeedsVersionCopy lets both pass, so a stamped position keeps its version
        // number.
        if (q->IsEditing()) {
            if (PosNeedsVersionCopy(q.get())) PosCopyVersion(q.get());
            q->Post();
            ++changed;
        }
    }
    tx.Commit();
    return changed;
}

// Links a part, brings value and designation in line with it and chooses the variant when there is
// just one. Returns the variant now linked, or 0 when the part has none or several and the user
// has to choose. The record is left in edit mode.
qint64 PosSetPart(TDataSet* pos, qint64 partId, const QString& text, bool keepTypedName)
{
    TRACE(QStringLiteral("TfrmMain.cboPPosBauteilChange"));
    if (!pos || !pos->Active()) return 0;
    TField* bid = pos->FieldByName(QStringLiteral("Bauteil_ID"));
    TField* vid = pos->FieldByName(QStringLiteral("BauteilVariante_ID"));
    // Choosing the same part again changes nothing, so a variant already picked is kept.
    if ((bid->IsNull() ? 0 : bid->AsLargeInt()) == partId) return vid->IsNull() ? 0 : vid->AsLargeInt();
    if (!pos->IsEditing()) {
        if (pos->IsEmpty()) pos->Append();
        else pos->Edit();
    }
    if (partId < 1) {
        bid->Clear();
        vid->Clear();
        return 0;
    }
    TField* wert = pos->FieldByName(QStringLiteral("Wert"));
    TField* bez = pos->FieldByName(QStringLiteral("Bezeichnung"));
    // A designation the user typed stays; an empty one, the name of the part
    // linked so far or a copy of the value (as an import or quick entry leaves it)
    // follows the new part.
    QString oldPartName;
    // The old part's name has to be fetched before Bauteil_ID is overwritten below.
    if (const qint64 oldPart = bid->IsNull() ? 0 : bid->AsLargeInt(); oldPart > 0) {
        auto n = CreateROQuery(ConnOf(pos));
        n->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM bauteil WHERE ID=:B"));
        n->ParamByName(QStringLiteral("B"))->SetValue(oldPart);
        n->Open();
        if (!n->IsEmpty()) oldPartName = n->Fields(0)->AsString();
    }
    const QString typed = bez->AsString().trimmed();
    const bool takeName = !keepTypedName || typed.isEmpty() || (!oldPartName.isEmpty() && typed == oldPartName.trimmed()) ||
                          typed == wert->AsString().trimmed();
    bid->SetAsInteger(partId);
    // The value follows the part when it is empty or merely repeats the designation. This has to
    // run before the designation changes, or the comparison would be made with the new text.
    if (wert->IsNull() || wert->AsString() == bez->AsString()) wert->SetAsString(text);
    if (takeName) bez->SetAsString(text);
    auto r = CreateROQuery(ConnOf(pos));
    // One query answers both questions: with a count of 1, MAX(ID) is the ID of the only variant.
    r->SQL.SetText(QStringLiteral("SELECT MAX(ID) AS ID, COUNT(ID) AS CNT FROM bauteilvariante WHERE Bauteil_ID = :B"));
    r->ParamByName(QStringLiteral("B"))->SetValue(partId);
    r->Open();
    if (!r->IsEmpty() && r->Fields(1)->AsInteger() == 1) {
        const qint64 only = r->Fields(0)->AsLargeInt();
        // The part's name goes along so that PosTakeVariantData can recognise a value that is only
        // this name and replace it with the variant's own designation.
        PosSetVariant(pos, only, text);
        return only;
    }
    vid->Clear();
    return 0;
}

void PosTakeVariantData(TDataSet* pos, qint64 variantId, const QString& partText, bool withWert);

// Without a part name, a value is replaced only if it is empty or equal to the designation.
void PosSetVariant(TDataSet* pos, qint64 variantId) { PosSetVariant(pos, variantId, QString()); }

// The variant ID has to be written first, because PosGetBauteilEP reads it back from the record.
// The price is looked up last, after the variant's data has been taken over, and also when the
// variant is removed.
void PosSetVariant(TDataSet* pos, qint64 variantId, const QString& partText)
{
    TRACE(QStringLiteral("TfrmMain.cboPPosCaseChange"));
    if (!pos || !pos->Active() || pos->IsEmpty()) return;
    TField* vid = pos->FieldByName(QStringLiteral("BauteilVariante_ID"));
    if ((vid->IsNull() ? 0 : vid->AsLargeInt()) == variantId) return;
    if (!pos->IsEditing()) pos->Edit();
    if (variantId > 0) {
        vid->SetAsInteger(variantId);
        PosTakeVariantData(pos, variantId, partText, true);
    } else {
        vid->Clear();
    }
    PosGetBauteilEP(pos);
}

// Copies the variant's data into a record that is already being edited; it starts no edit and
// looks up no tier price. Fields missing from the dataset are passed over.
void PosTakeVariantData(TDataSet* pos, qint64 variantId, const QString& partText, bool withWert)
{
    if (!pos || !pos->IsEditing() || variantId <= 0) return;
    auto r = CreateROQuery(ConnOf(pos));
    r->SQL.SetText(QStringLiteral("SELECT SMD, Gehause_ID, Barcode, ArtikelNr, EPreis, Art, Bezeichnung FROM bauteilvariante WHERE ID=:V"));
    r->ParamByName(QStringLiteral("V"))->SetValue(variantId);
    r->Open();
    const bool found = !r->IsEmpty();
    // When the variant row no longer exists, every value reads as null.
    auto value = [&](const char* name) { return found ? r->FieldByName(QLatin1String(name))->Value() : QVariant(); };
    auto put = [&](const char* name, const QVariant& v) {
        if (TField* f = pos->FindField(QLatin1String(name))) {
            if (v.isNull()) {
                if (!f->IsNull()) f->Clear();
            } else {
                f->SetValue(v);
            }
        }
    };
    // The SMD flag stays when the variant is gone, whereas bar code, article number, price and Art
    // are then emptied.
    if (found) put("SMD", value("SMD"));
    for (const char* n : {"Barcode", "ArtikelNr", "EPreis"}) put(n, value(n));
    // Has to follow the new EPreis, from which the total is worked out together with quantity and
    // discount.
    if (TField* gp = pos->FindField(QStringLiteral("GPreis")))
        CalcPreisSumme(pos->FindField(QStringLiteral("EPreis")), pos->FindField(QStringLiteral("Menge")),
                       pos->FindField(QStringLiteral("Rabatt")), gp);
    put("Art", value("Art"));
    const QString vBez = value("Bezeichnung").toString();
    TField* wert = pos->FindField(QStringLiteral("Wert"));
    TField* bez = pos->FindField(QStringLiteral("Bezeichnung"));
    // A value the user entered stays. It is replaced only if it is empty, repeats the designation
    // or is the part's name: after choosing part "Resistor" with the value "Resistor", a variant
    // named "10k" sets the value to "10k".
    if (withWert && wert && !vBez.isEmpty() &&
        (wert->AsString().isEmpty() || (bez && wert->AsString() == bez->AsString()) ||
         (!partText.isEmpty() && wert->AsString() == partText)))
        wert->SetAsString(vBez);
    const qint64 geh = found ? value("Gehause_ID").toLongLong() : 0;
    // A variant without a package leaves the package name of the position as it stands.
    if (geh > 0) {
        auto g = CreateROQuery(ConnOf(pos));
        g->SQL.SetText(QStringLiteral("SELECT Bezeichnung FROM gehause WHERE ID=:G"));
        g->ParamByName(QStringLiteral("G"))->SetValue(geh);
        g->Open();
        if (!g->IsEmpty()) put("Gehause", g->Fields(0)->Value());
    }
}

// Makes the file-local copy available to TPosQuery::InternalModify, which calls it inside its own
// transaction; none is opened here.
qint64 PosStoreVersionCopy(TZConnection* c, qint64 id) { return CopyStoredPos(c, id); }

// Leads from any project row to its live owner and its kind. Stored row 80 of device 12 gives 12
// and 1, a live project 7 gives 7 and 0, and an unknown ID gives 0 and -1.
std::pair<qint64, int> ProjektLiveOwner(qint64 id)
{
    auto r = CreateROQuery(AppContext().DB);
    r->SQL.SetText(QStringLiteral("SELECT ID, ID_ID_Version, Typ FROM projekt WHERE ID=:ID"));
    r->ParamByName(QStringLiteral("ID"))->SetValue(id);
    r->Open();
    if (r->IsEmpty()) return {0, -1};
    return {r->Fields(1)->AsLargeInt() != 0 ? r->Fields(1)->AsLargeInt() : id, r->Fields(2)->AsInteger() != 0 ? 1 : 0};
}

void GotoProjektGerat(qint64 id)
{
    TRACE(QStringLiteral("GotoProjektGerat"));
    const auto [target, typ] = ProjektLiveOwner(id);
    // A negative kind means that the row does not exist, and the view stays where it is.
    if (typ < 0) return;
    Navigator().Go(typ == 1 ? TNavTarget::Device : TNavTarget::Project, target);
}
