#pragma once
// Only a Geloescht of 1 marks a row deleted: NULL, 0 or any other value (rows
// from imports or other tools) is a live row. Every statement that leaves out
// deleted rows uses this one condition.
#include <QString>

// "(Geloescht IS NULL OR Geloescht <> 1)", the column qualified by alias when given.
inline QString NotDeletedSql(const QString& alias = QString())
{
    const QString c = alias.isEmpty() ? QStringLiteral("Geloescht") : alias + QStringLiteral(".Geloescht");
    return QStringLiteral("(%1 IS NULL OR %1 <> 1)").arg(c);
}
