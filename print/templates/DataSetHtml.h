#pragma once
// Any dataset as one HTML table page: title, the visible columns, one row per
// record (with its picture below when the picture column is visible) and a
// row of totals.
#include <QString>

class TDataSet;

// Writes the page for an open dataset with records (nothing otherwise); the
// dataset stays on its record. Callers open the file themselves.
void DataSetToHTML(TDataSet* dataset, const QString& title, const QString& path);

// The page title without its key hints (" - F5" ...).
QString PrintPageTitle(const QString& caption);
// The output file name of a page title (no folder).
QString PrintPageFileName(const QString& title);
// spPrintClick once the page has built its title: writes TempDir + name +
// ".htm" and opens it. Returns the path, empty for a closed or empty dataset.
QString PrintDataSetPage(TDataSet* dataset, const QString& caption);
