#pragma once
// The part catalogue exports without widgets: the flat CSV (one line per
// part, variant and stock row) and the nested XML (parts with their variants,
// stock rows and suppliers), values written as the user interface shows them.
#include <QList>
#include <QString>
#include <functional>

class TDataSet;
class TECXMLParser;
class TField;
class TStringList;
class TZConnection;

// A value as the exports write it: integers in decimal, floats with up to 15
// significant digits and the locale's separator (no grouping), dates in the
// short date format, date-times with the long time unless midnight, NULL
// empty, long texts and blobs as their plain text.
QString ExportValueText(TField* field);
// A CSV field: in double quotes (inner quotes doubled) when it holds a blank,
// a control character, a double quote or ";", else bare.
QString CsvField(const QString& value);

// The CSV statement: the quick-search pattern as Like1 when withPattern, the
// parts of the given types only when typIds is not empty.
QString PartsCsvSQL(int kind, bool withPattern, const QList<qint64>& typIds);
// Header and lines of an opened CSV query.
void PartsCsvLines(TDataSet* query, TStringList& lines);

// The XML document of the parts in `parts` (walked from the first row), the
// type path of a type ID for the attribute Typ.
void BuildPartsXml(TECXMLParser& doc, TDataSet* parts, TZConnection* connection,
                   const std::function<QString(qint64 typId)>& typPath);
