#pragma once
// Export of a grid's dataset: "Export.csv" (UTF-8 with byte-order mark, a
// header of field names, every value in double quotes with inner quotes
// doubled, ";" between values, a line feed after every line) and
// "Export.xml" (a root element named after the active tab, one "Data"
// element per record, one attribute per field). The field "Bild" is never
// exported; values are the display texts (raw text for blob and memo fields).
// The dataset's controls and position come back also when an export fails.
#include <QString>

class QObject;
class TDataSet;
class TStringList;
class TZAbstractQuery;

void GridCsvLines(TDataSet* dataset, bool visibleOnly, TStringList& lines);
void ExportCsv(TDataSet* dataset, bool visibleOnly, const QString& fileName);
void ExportXml(TDataSet* dataset, const QString& rootName, const QString& fileName);

// The export commands: ask for the file ("Exportieren") and report in the status bar.
// fromGridMenu: the dataset of the grid command menu (visible columns only);
// nullptr: the dataset of the focused control (all columns).
void mnExpCSVClick(TDataSet* fromGridMenu);
void mnExpXMLClick();
// The same for a dataset the caller names (a page's export menu): all columns.
void ExportCsvOf(TDataSet* dataset, bool visibleOnly = false);
void ExportXmlOf(TDataSet* dataset);

// The statement with its parameters filled in as quoted literals (NULL as
// NULL), each occurrence replaced as a whole name.
QString SQLWithParamValues(TZAbstractQuery* query);
void mnPopSQLCopyClick(TDataSet* dataset);
void mnPopRefreshClick(TDataSet* dataset);
