#pragma once
// Every row of an open dataset as its fields' values, from the first row on.
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QVariant>
#include <QVector>

inline QVector<QVector<QVariant>> DatasetValues(TDataSet& q)
{
    QVector<QVector<QVariant>> values;
    for (q.First(); !q.Eof(); q.Next()) {
        QVector<QVariant> row;
        for (int i = 0; i < q.FieldCount(); ++i) row << q.Fields(i)->Value();
        values << row;
    }
    return values;
}
