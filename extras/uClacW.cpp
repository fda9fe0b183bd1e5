/*
 * Builds and runs the queries that filter component variants by one technical value and a set of
 * packages. ClacWConditions writes the WHERE part that the package list, the value list and the
 * variant query share, and ClacWBind fills the parameters it finds in the finished text, so the
 * SQL must be complete before binding and bound before Open. ClacWVariSQL only returns text; its
 * caller binds it with ClacWBind and ClacWBindPackages. The field name becomes part of the
 * statements, so CheckClacWField has to come before them.
 */
#include "extras/uClacW.h"

#include "common/QxUtilK.h"
#include "db/QueryFactory.h"
#include "parts/fSuchTecDataInline.h"
#include "parts/uTecData.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <cmath>

namespace {

// The alias v ties the statements here to "bauteilvariante v" in their FROM.
const QString kColumn = QStringLiteral("v.TecData");
// The parameter name without its colon; ClacWBind searches the statement for it with the colon.
const QString kPath = QStringLiteral("TCP");

QString Prefix(const QStringList& lines) { return lines.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND "); }

// The tolerance is relative from 1 upwards and a fixed 1e-12 below: around 1000 two values may
// differ by 1e-9.
bool Same(double a, double b) { return std::fabs(a - b) <= std::max(1e-12, 1e-12 * std::max(std::fabs(a), std::fabs(b))); }

}  // namespace

void CheckClacWField(TZConnection* db, const QString& field)
{
    // Only a defined name may shape a statement; the combo box offers no other.
    if (field.isEmpty() || !ReadTecDataDefs(db).contains(field))
        throw EDatabaseError(QStringLiteral("Unbekanntes Feld der technischen Daten: ") + field);
}

QString ClacWValueColumn(int kind, const QString& field)
{
    // The last argument is the flag that ClacWConditions sets for its comparisons with the limits.
    // Only kind 3 gets it here, so for other kinds TD_Wert may come in text order.
    return TecSQLField(kind, kColumn, field, kPath, kind == 3) + QStringLiteral(" AS TD_Wert");
}

QStringList ClacWConditions(int kind, const TClacWFilter& f)
{
    QStringList lines;
    const QString number = TecSQLField(kind, kColumn, f.Field, kPath, true);
    if (!f.Min.isEmpty()) lines << Prefix(lines) + QStringLiteral("(") + number + QStringLiteral(" >= :TCVMIN )");
    if (!f.Max.isEmpty()) lines << Prefix(lines) + QStringLiteral("(") + number + QStringLiteral(" <= :TCVMAX )");
    // Without limits the field only has to be present; NOT applies to the whole IS NULL test. One
    // of the three cases is always met, so the result is never empty.
    if (f.Min.isEmpty() && f.Max.isEmpty()) {
        const QString text = TecSQLField(kind, kColumn, f.Field, kPath, false);
        lines << Prefix(lines) + QStringLiteral("(NOT ") + TecSQLReplace(text, QStringLiteral(","), QStringLiteral(".")) +
                     QStringLiteral(" IS NULL )");
    }
    return lines;
}

void ClacWBind(TZAbstractQuery& q, int kind, const TClacWFilter& f)
{
    // The text decides which parameters exist: an empty Min leaves out :TCVMIN, and then nothing
    // is set for it.
    const QString sql = q.SQL.Text();
    if (TecSQLBindsPath(kind) && sql.contains(QLatin1Char(':') + kPath))
        q.ParamByName(kPath)->SetValue(TecSQLJsonPath(kind, f.Field));
    if (sql.contains(QStringLiteral(":TCVMIN"))) q.ParamByName(QStringLiteral("TCVMIN"))->SetValue(TecFilterNumber(f.Min));
    if (sql.contains(QStringLiteral(":TCVMAX"))) q.ParamByName(QStringLiteral("TCVMAX"))->SetValue(TecFilterNumber(f.Max));
}

QStringList ClacWVariSQL(int kind, const TClacWFilter& f, const QList<qint64>& packages)
{
    QStringList sql;
    sql << QStringLiteral("SELECT ") + ClacWValueColumn(kind, f.Field) +
               QStringLiteral(", b.Bezeichnung AS Bauteil, v.*, g.Bezeichnung AS Gehause FROM bauteilvariante v")
        << QStringLiteral("LEFT JOIN bauteil b ON (b.ID = v.Bauteil_ID)")
        << QStringLiteral("LEFT JOIN gehause g ON (g.ID = v.Gehause_ID)");
    const QStringList cond = ClacWConditions(kind, f);
    sql << cond;
    QStringList terms;
    // The parameter names carry the list index, and 0 stands for no package and needs none: {0, 7}
    // gives the NULL test and :GID1, set to 7. ClacWBindPackages must get the same list in the
    // same order.
    for (int k = 0; k < packages.size(); ++k)
        terms << (packages[k] == 0 ? QStringLiteral("(v.Gehause_ID IS NULL OR v.Gehause_ID=0)")
                                   : QStringLiteral("(v.Gehause_ID=:GID%1)").arg(k));
    // An empty list sets no package condition. The outer brackets hold the OR terms together under
    // the AND.
    if (!terms.isEmpty()) sql << Prefix(cond) + QStringLiteral("(") + terms.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    sql << QStringLiteral("ORDER BY TD_Wert");
    return sql;
}

void ClacWBindPackages(TZAbstractQuery& q, const QList<qint64>& packages)
{
    for (int k = 0; k < packages.size(); ++k)
        if (packages[k] != 0) q.ParamByName(QStringLiteral("GID%1").arg(k))->SetValue(packages[k]);
}

QList<QPair<qint64, QString>> ClacWPackages(TZConnection* db, const TClacWFilter& f)
{
    const int kind = db->Kind();
    auto q = CreateROQuery(db);
    q->SQL.Add(QStringLiteral("SELECT DISTINCT v.Gehause_ID, g.Bezeichnung AS Gehause FROM bauteilvariante v"));
    q->SQL.Add(QStringLiteral("LEFT JOIN gehause g ON (g.ID = v.Gehause_ID)"));
    for (const QString& line : ClacWConditions(kind, f)) q->SQL.Add(line);
    q->SQL.Add(QStringLiteral("ORDER BY Gehause"));
    ClacWBind(*q, kind, f);
    q->Open();
    QList<QPair<qint64, QString>> out;
    for (q->First(); !q->Eof(); q->Next()) {
        TField* id = q->FieldByName(QStringLiteral("Gehause_ID"));
        const qint64 gid = id->IsNull() ? 0 : id->AsLargeInt();
        // NULL and 0 are one item: variants without a package.
        if (gid == 0 && std::any_of(out.begin(), out.end(), [](const auto& p) { return p.first == 0; })) continue;
        out.append({gid, q->FieldByName(QStringLiteral("Gehause"))->AsString()});
    }
    return out;
}

QVector<TValues> ClacWValues(TZConnection* db, const TClacWFilter& f)
{
    const int kind = db->Kind();
    auto q = CreateROQuery(db);
    // DISTINCT covers ID and value together, so equal values of different variants still come back
    // and are thinned out below.
    q->SQL.Add(QStringLiteral("SELECT DISTINCT v.ID, ") + ClacWValueColumn(kind, f.Field));
    q->SQL.Add(QStringLiteral("FROM bauteilvariante v"));
    for (const QString& line : ClacWConditions(kind, f)) q->SQL.Add(line);
    q->SQL.Add(QStringLiteral("ORDER BY TD_Wert"));
    ClacWBind(*q, kind, f);
    q->Open();
    QVector<TValues> values;
    TField* id = q->FieldByName(QStringLiteral("ID"));
    TField* value = q->FieldByName(QStringLiteral("TD_Wert"));
    for (q->First(); !q->Eof(); q->Next()) {
        if (value->IsNull()) continue;
        const double v = StrToFloatAnySep(value->AsString().trimmed(), 0);
        // Text that is no number reads as 0 and drops out here along with zero and negative
        // values.
        if (std::isfinite(v) && v > 0) values.append({id->AsLargeInt(), v});
    }
    // The text order of the column is no number order ("10" before "2.2"), and
    // equal numbers may be written differently ("1000", "1000.0"): sort, then
    // keep each value once.
    std::stable_sort(values.begin(), values.end(), [](const TValues& a, const TValues& b) { return a.Value < b.Value; });
    QVector<TValues> distinct;
    // After the sort it is enough to compare with the last value kept. The stable sort leaves
    // equal values in query order, so the first of them supplies the ID.
    for (const TValues& v : std::as_const(values))
        if (distinct.isEmpty() || !Same(distinct.last().Value, v.Value)) distinct.append(v);
    return distinct;
}
