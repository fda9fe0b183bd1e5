#pragma once
// The value calculator without widgets: the statements that list the variants
// holding a technical-data field (optionally between bounds and in chosen
// packages), and the distinct positive values of that field, ascending.
//
// The field name reaches the SQL only as a bound JSON path, or (MS SQL, which
// cannot bind one) as a literal after it was found among the field
// definitions of param row 23.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class TZAbstractQuery;
class TZConnection;

// One collected value: the variant and the value in the field's base unit.
struct TValues {
    qint64 ID = 0;
    double Value = 0;
};

struct TClacWFilter {
    QString Field;      // a name of param row 23
    QString Min, Max;   // as typed, with or without an SI prefix; empty: no bound
};

// The condition lines of the three statements, the first prefixed " WHERE ".
QStringList ClacWConditions(int kind, const TClacWFilter& filter);
// The value column " AS TD_Wert": a number on PostgreSQL, text elsewhere.
QString ClacWValueColumn(int kind, const QString& field);
// Binds the path and the bounds that the query's text holds.
void ClacWBind(TZAbstractQuery& query, int kind, const TClacWFilter& filter);

// The grid's statement; packages: the checked package IDs (0: variants without one).
QStringList ClacWVariSQL(int kind, const TClacWFilter& filter, const QList<qint64>& packages);
void ClacWBindPackages(TZAbstractQuery& query, const QList<qint64>& packages);
// The packages that occur among the matching variants, by name: ID and name.
QList<QPair<qint64, QString>> ClacWPackages(TZConnection* db, const TClacWFilter& filter);
// The distinct positive values, ascending by number.
QVector<TValues> ClacWValues(TZConnection* db, const TClacWFilter& filter);

// Raises when the field is not among the definitions of param row 23.
void CheckClacWField(TZConnection* db, const QString& field);
