/*
 * Builds lists of part names from value series and creates such parts in the database. A series
 * name selects base values, which are scaled and formatted into names; the creation step takes
 * names as plain text and knows nothing of the series behind them. For each name it works
 * downwards from part to package variant to stock row, adding what is missing and counting what it
 * added. Existing parts may get a new type on the way, and all writes share one transaction.
 */
#include "parts/uBauteilSerie.h"

#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QHash>

namespace {

// Each list covers one decade, from 1.0 to below 10, in rising order. The values cannot be
// replaced by the power formula: the thirteenth E24 value would come out as 10^(12/24) = 3.16, but
// the series has 3.3. A finer series need not contain a coarser one either, as 4.7 of E24 is
// missing from E48.
const QHash<QString, QList<double>>& Tables()
{
    static const QHash<QString, QList<double>> t{
        {QStringLiteral("E3"), {1.0, 2.2, 4.7}},
        {QStringLiteral("E6"), {1.0, 1.5, 2.2, 3.3, 4.7, 6.8}},
        {QStringLiteral("E12"), {1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2}},
        {QStringLiteral("E24"), {1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0,
                                 3.3, 3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1}},
        {QStringLiteral("E48"), {1.00, 1.05, 1.10, 1.15, 1.21, 1.27, 1.33, 1.40, 1.47, 1.54, 1.62, 1.69,
                                 1.78, 1.87, 1.96, 2.05, 2.15, 2.26, 2.37, 2.49, 2.61, 2.74, 2.87, 3.01,
                                 3.16, 3.32, 3.48, 3.65, 3.83, 4.02, 4.22, 4.42, 4.64, 4.87, 5.11, 5.36,
                                 5.62, 5.90, 6.19, 6.49, 6.81, 7.15, 7.50, 7.87, 8.25, 8.66, 9.09, 9.53}},
        {QStringLiteral("E96"), {1.00, 1.02, 1.05, 1.07, 1.10, 1.13, 1.15, 1.18, 1.21, 1.24, 1.27, 1.30,
                                 1.33, 1.37, 1.40, 1.43, 1.47, 1.50, 1.54, 1.58, 1.62, 1.65, 1.69, 1.74,
                                 1.78, 1.82, 1.87, 1.91, 1.96, 2.00, 2.05, 2.10, 2.15, 2.21, 2.26, 2.32,
                                 2.37, 2.43, 2.49, 2.55, 2.61, 2.67, 2.74, 2.80, 2.87, 2.94, 3.01, 3.09,
                                 3.16, 3.24, 3.32, 3.40, 3.48, 3.57, 3.65, 3.74, 3.83, 3.92, 4.02, 4.12,
                                 4.22, 4.32, 4.42, 4.53, 4.64, 4.75, 4.87, 4.99, 5.11, 5.23, 5.36, 5.49,
                                 5.62, 5.76, 5.90, 6.04, 6.19, 6.34, 6.49, 6.65, 6.81, 6.98, 7.15, 7.32,
                                 7.50, 7.68, 7.87, 8.06, 8.25, 8.45, 8.66, 8.87, 9.09, 9.31, 9.53, 9.76}},
        {QStringLiteral("E192"),
         {1.00, 1.01, 1.02, 1.04, 1.05, 1.06, 1.07, 1.09, 1.10, 1.11, 1.13, 1.14, 1.15, 1.17, 1.18, 1.20,
          1.21, 1.23, 1.24, 1.26, 1.27, 1.29, 1.30, 1.32, 1.33, 1.35, 1.37, 1.38, 1.40, 1.42, 1.43, 1.45,
          1.47, 1.49, 1.50, 1.52, 1.54, 1.56, 1.58, 1.60, 1.62, 1.64, 1.65, 1.67, 1.69, 1.72, 1.74, 1.76,
          1.78, 1.80, 1.82, 1.84, 1.87, 1.89, 1.91, 1.93, 1.96, 1.98, 2.00, 2.03, 2.05, 2.08, 2.10, 2.13,
          2.15, 2.18, 2.21, 2.23, 2.26, 2.29, 2.32, 2.34, 2.37, 2.40, 2.43, 2.46, 2.49, 2.52, 2.55, 2.58,
          2.61, 2.64, 2.67, 2.71, 2.74, 2.77, 2.80, 2.84, 2.87, 2.91, 2.94, 2.98, 3.01, 3.05, 3.09, 3.12,
          3.16, 3.20, 3.24, 3.28, 3.32, 3.36, 3.40, 3.44, 3.48, 3.52, 3.57, 3.61, 3.65, 3.70, 3.74, 3.79,
          3.83, 3.88, 3.92, 3.97, 4.02, 4.07, 4.12, 4.17, 4.22, 4.27, 4.32, 4.37, 4.42, 4.48, 4.53, 4.59,
          4.64, 4.70, 4.75, 4.81, 4.87, 4.93, 4.99, 5.05, 5.11, 5.17, 5.23, 5.30, 5.36, 5.42, 5.49, 5.56,
          5.62, 5.69, 5.76, 5.83, 5.90, 5.97, 6.04, 6.12, 6.19, 6.26, 6.34, 6.42, 6.49, 6.57, 6.65, 6.73,
          6.81, 6.90, 6.98, 7.06, 7.15, 7.23, 7.32, 7.41, 7.50, 7.59, 7.68, 7.77, 7.87, 7.96, 8.06, 8.16,
          8.25, 8.35, 8.45, 8.56, 8.66, 8.76, 8.87, 8.98, 9.09, 9.20, 9.31, 9.42, 9.53, 9.65, 9.76, 9.88}},
    };
    return t;
}

// Tests just the beginning, so an unlisted range such as "0..5" also counts as an integer series;
// BauteilSerieWerte returns no values for it.
bool IsIntegerSeries(const QString& serie) { return serie.startsWith(QLatin1String("0..")); }

// Columns not named in values are left to the dataset and the database. Returns the new key, taken
// from the last insert ID if the posted row shows none.
qint64 InsertRow(TZConnection* db, const QString& table, const QList<QPair<const char*, QVariant>>& values)
{
    auto q = CreateQuery(db);
    q->SQL.SetText(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table));
    q->Open();
    q->Append();
    for (const auto& [name, value] : values) {
        TField* f = q->FieldByName(QLatin1String(name));
        f->SetReadOnly(false);
        f->SetValue(value);
    }
    q->Post();
    qint64 id = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id <= 0) id = q->LastInsertId().toLongLong();
    return id;
}

}  // namespace

// Each name is a key of Tables() or one of the two ranges counted in BauteilSerieWerte. A name
// added here without values there would give an empty list.
const QStringList& BauteilSerienNamen()
{
    static const QStringList n{QStringLiteral("E3"),  QStringLiteral("E6"),   QStringLiteral("E12"),
                               QStringLiteral("E24"), QStringLiteral("E48"),  QStringLiteral("E96"),
                               QStringLiteral("E192"), QStringLiteral("0..9"), QStringLiteral("0..99")};
    return n;
}

QList<double> BauteilSerieWerte(const QString& serie)
{
    if (IsIntegerSeries(serie)) {
        const int count = serie == QLatin1String("0..9") ? 10 : serie == QLatin1String("0..99") ? 100 : 0;
        QList<double> v;
        for (int j = 0; j < count; ++j) v << j;
        return v;
    }
    // QHash::value returns an empty list for an unknown series, so the caller gets no names
    // instead of an error.
    return Tables().value(serie);
}

// Example: E12 at factor 1 with prefix "R", unit prefix "k", unit "Ohm" and a comma starts with "R
// 1,0 kOhm". "0..99" at factor 1 with prefix "D" and no unit gives "D00" to "D99"; this integer
// form has no spaces and ignores unitPrefix and decimalPoint.
QStringList BauteilSerieNamen(const QString& serie, int factor, const QString& unitPrefix, const QString& unit,
                              const QString& prefix, QChar decimalPoint)
{
    QStringList out;
    const bool integer = IsIntegerSeries(serie);
    const bool fine = serie == QLatin1String("E48") || serie == QLatin1String("E96") || serie == QLatin1String("E192");
    // "#.0" / "#.00" at factor 1, one decimal less at 10, none at 100.
    int decimals = factor == 1 ? (fine ? 2 : 1) : factor == 10 ? (fine ? 1 : 0) : 0;
    for (double v : BauteilSerieWerte(serie)) {
        const double value = v * factor;
        if (integer) {
            const int width = serie == QLatin1String("0..99") ? 2 : 1;
            out << prefix + QString::number(qRound64(value)).rightJustified(width, QLatin1Char('0')) + unit;
            continue;
        }
        // Fixed formatting also hides binary rounding: 2.2 * 100 lies slightly above 220 as a
        // double and prints as "220". QString::number writes a dot whatever the locale, hence the
        // replacement afterwards.
        QString text = QString::number(value, 'f', decimals);
        text.replace(QLatin1Char('.'), decimalPoint);
        out << prefix + QLatin1Char(' ') + text + QLatin1Char(' ') + unitPrefix + unit;
    }
    return out;
}

// A new name with two packages and a positive kisteId gives one part, two variants and two stock
// rows. Empty caseIds stops at the parts, a kisteId of 0 or below leaves out the stock rows, and
// without a positive typId nothing is done.
TBauteilSerieResult BauteilSerieAnlegen(TZConnection* db, const QStringList& names, qint64 typId,
                                        const QList<qint64>& caseIds, qint64 kisteId)
{
    TRACE(QStringLiteral("BauteilSerieAnlegen"));
    TBauteilSerieResult r;
    if (typId <= 0) return r;
    // The packages by ID: name and SMD flag.
    QHash<qint64, QPair<QString, QVariant>> cases;
    if (!caseIds.isEmpty()) {
        auto c = CreateROQuery(db);
        c->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung, SMD FROM gehause ORDER BY ID"));
        c->Open();
        for (; !c->Eof(); c->Next())
            cases.insert(c->Fields(0)->AsLargeInt(), {c->Fields(1)->AsString(), c->Fields(2)->Value()});
    }
    auto parts = CreateROQuery(db);
    parts->SQL.SetText(QStringLiteral("SELECT ID, Bezeichnung, tree_typ_ID FROM bauteil ORDER BY Bezeichnung"));
    auto vars = CreateROQuery(db);
    vars->SQL.SetText(QStringLiteral("SELECT v.ID, v.Gehause_ID, c.Bezeichnung FROM bauteilvariante v\n"
                                     " LEFT JOIN gehause c ON (c.ID = v.Gehause_ID)\n WHERE v.Bauteil_ID = :P"));
    auto stock = CreateROQuery(db);
    stock->SQL.SetText(QStringLiteral("SELECT ID FROM bauteilkiste WHERE BauteilVariante_ID = :V AND Kiste_ID = :K"));
    // A retyped part is posted as a record: change time and GUID as every post sets them.
    auto setTyp = CreateQuery(db);
    setTyp->SQL.SetText(QStringLiteral("SELECT * FROM bauteil WHERE ID = :P"));

    TTransactionGuard tx(db);
    parts->Open();
    for (const QString& name : names) {
        qint64 partId = 0;
        QString stored;
        // The case-free search avoids a second part beside a stored one that differs in case
        // alone. The stored spelling is kept for the exact comparison further down.
        if (parts->Locate(QStringLiteral("Bezeichnung"), name, loCaseInsensitive)) {
            partId = parts->Fields(0)->AsLargeInt();
            stored = parts->Fields(1)->AsString();
            // The type changes even when the name differs in case; just the variant step is
            // withheld from such a part.
            if (parts->Fields(2)->AsLargeInt() != typId) {
                setTyp->Close();
                setTyp->ParamByName(QStringLiteral("P"))->SetValue(partId);
                setTyp->Open();
                if (!setTyp->IsEmpty()) {
                    setTyp->Edit();
                    setTyp->FieldByName(QStringLiteral("tree_typ_ID"))->SetValue(typId);
                    setTyp->Post();
                    ++r.retyped;
                }
            }
        } else {
            partId = InsertRow(db, QStringLiteral("bauteil"), {{"Bezeichnung", name}, {"tree_typ_ID", typId}});
            stored = name;
            ++r.parts;
        }
        // A part whose name differs in case keeps its variants as they are.
        if (caseIds.isEmpty() || partId < 1 || stored != name) continue;
        vars->Close();
        vars->ParamByName(QStringLiteral("P"))->SetValue(partId);
        vars->Open();
        for (qint64 caseId : caseIds) {
            const auto pkg = cases.value(caseId);
            qint64 variantId = 0;
            // One pass answers two questions: which variant has this package ID, and whether a
            // variant has a package of the same name. If package 7 is wanted and a variant has
            // package 12 of equal name, nothing is inserted, variantId stays 0 and the stock row
            // is skipped too.
            bool named = false;
            for (vars->First(); !vars->Eof(); vars->Next()) {
                if (vars->Fields(1)->AsLargeInt() == caseId && variantId == 0) variantId = vars->Fields(0)->AsLargeInt();
                if (vars->Fields(2)->AsString() == pkg.first) named = true;
            }
            if (variantId == 0 && !named) {
                variantId = InsertRow(db, QStringLiteral("bauteilvariante"),
                                      {{"Bauteil_ID", partId},
                                       {"Gehause_ID", caseId},
                                       {"SMD", pkg.second.isNull() ? QVariant(0) : pkg.second},
                                       {"Status", 0},
                                       {"Art", 0}});
                ++r.variants;
            }
            // A variant that already existed gets a stock row as well, not just a new one.
            if (kisteId <= 0 || variantId <= 0) continue;
            stock->Close();
            stock->ParamByName(QStringLiteral("V"))->SetValue(variantId);
            stock->ParamByName(QStringLiteral("K"))->SetValue(kisteId);
            stock->Open();
            // An existing row for this variant and Kiste_ID stays untouched, whatever its status.
            if (!stock->IsEmpty()) continue;
            InsertRow(db, QStringLiteral("bauteilkiste"),
                      {{"Bauteil_ID", partId}, {"BauteilVariante_ID", variantId}, {"Kiste_ID", kisteId}, {"Status", 0}});
            ++r.stockRows;
        }
    }
    // Reached once the whole list went through; names are not committed one by one.
    tx.Commit();
    return r;
}
