#pragma once
// The statistics of the info page: param rows 20, each a caption and a
// statement whose first value is shown. The statements are user data: only a
// single SELECT runs, inside a read-only transaction.
#include <QString>
#include <QVector>

class QTableWidget;

struct TInfoStatLine {
    QString Caption;
    QString Value;
};

// Makes sure the four standard rows exist and computes the lines.
QVector<TInfoStatLine> CalcInfoStatistik();
// The same, shown in the two-column grid grdInfoStat.
void CalcInfoStatistik(QTableWidget* grdInfoStat);
// A statistic's value as shown: a number with a fraction in the pattern "0.00"
// (German decimal comma, no thousands mark), anything else as the server gave it.
QString InfoStatValueText(const QString& s);
// A single SELECT statement (one trailing ";" allowed), nothing that writes.
bool IsSingleSelect(const QString& sql);
