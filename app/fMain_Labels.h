#pragma once
// The label commands of the main window (fMain_Labels.cpp) that other
// commands and the tests reach by name.
#include "print/codes/Code2D.h"

class TDataSet;
class TfrmMain;

// The record whose 2D code a label holds when no dataset is given: the page in view.
TCode2DPage Code2DPageInView(TfrmMain* m);
// mnDruckInfoBKisteClick: the info label of the dataset's stock panel.
void mnDruckInfoBKisteClick(TfrmMain* m, TDataSet* ds);
// mnDruckInfoBVariClick: the info label of the variant of the dataset's row.
void mnDruckInfoBVariClick(TfrmMain* m, TDataSet* ds);
void SetupInfoLabels(TfrmMain* m);
void SetupBarcodeMenu(TfrmMain* m);
