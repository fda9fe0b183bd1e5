#pragma once
// The part series generator without widgets: the IEC 60063 value series
// (E3 ... E192) and the integer series, the names they give, and the
// creation of their parts, variants per package and empty stock rows.
#include <QList>
#include <QString>
#include <QStringList>

class TZConnection;

// The series of the generator's list, in its order.
const QStringList& BauteilSerienNamen();  // "E3", "E6", ... "E192", "0..9", "0..99"
// The values of a series (E12: 1.0 ... 8.2; "0..9": 0 ... 9); empty for an unknown name.
QList<double> BauteilSerieWerte(const QString& serie);

// The names of a series: prefix, value times factor (1, 10, 100) in the
// series' format, unit prefix and unit. E series: "R 4.7 KOhm" (decimals
// with the given separator); integer series: "C07pF" (no blanks, no unit prefix).
QStringList BauteilSerieNamen(const QString& serie, int factor, const QString& unitPrefix, const QString& unit,
                              const QString& prefix, QChar decimalPoint = QLatin1Char('.'));

struct TBauteilSerieResult {
    int parts = 0, retyped = 0, variants = 0, stockRows = 0;
};
// For every name: a part of the type (an existing part of that name, case
// ignored, takes the type); for an exactly named part a variant per package
// it lacks (package and SMD flag from the package), and with a box (> 0) an
// empty stock row per variant in that box unless there is one. A rerun adds
// nothing. One transaction.
TBauteilSerieResult BauteilSerieAnlegen(TZConnection* db, const QStringList& names, qint64 typId,
                                        const QList<qint64>& caseIds, qint64 kisteId);
