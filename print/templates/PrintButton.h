#pragma once
// The print buttons of the pages. A left click prints the page's grid as a
// table page (through the shell's page title), a right click opens a print
// menu below the button: popHP on the record pages, another menu where the
// page names one (popBInfo on the parts page).
#include <QString>
#include <functional>

class QToolButton;
class QWidget;
class TDataSet;

// Left click: the dataset as a table page. Right click: popHP for it.
void WirePrintButton(QToolButton* button, TDataSet* dataset);
// Left click only; the right click is the page's (or nobody's).
void WirePrintClick(QToolButton* button, TDataSet* dataset);
// Runs fn when the right mouse button is released over the button. The
// context menu event of the same click is swallowed.
void OnRightMouseUp(QToolButton* button, std::function<void()> fn);

// The shell's side, filled at start-up: the table page of a dataset with its
// page title, and popHP opened below a button for a dataset.
struct TPrintButtonHooks {
    std::function<void(TDataSet* dataset, QWidget* sender)> PrintPage;
    std::function<void(QWidget* button, TDataSet* dataset)> ShowMenu;
};
TPrintButtonHooks& PrintButtonHooks();
