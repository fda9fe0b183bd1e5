#pragma once
// The table prints of the main window: the page title of a printed list, the
// print buttons' hooks, the print menu's view of the pages and the grid
// menu's "Drucken".
#include <QString>

class QObject;
class TDataSet;
class TfrmMain;

// The title of the table page of a dataset printed from the page in view
// (key hints removed); sender: the print button or menu item, may be nullptr.
QString PrintPageCaption(TfrmMain* m, TDataSet* ds, QObject* sender);
// spPrintClick: the dataset as a table page under that title, opened.
void PrintTableOf(TfrmMain* m, TDataSet* ds, QObject* sender);
void SetupPrinting(TfrmMain* m);
void ClearPrinting();
