#pragma once
// What every data grid of the program gets when it is made: the one colour
// language, the read-only editors of key and long-text columns, title-click
// sort, column moves and widths, the column menu on a title and the grid
// command menu popPrint on a data cell. A page that assigns its own handler
// afterwards replaces the shared one for its grid.
class TDBGrid;

void AttachGridServices(TDBGrid* grid);
// While installed, every grid made gets the services (the shell installs them
// before it builds its pages, so dialogs made later get them as well).
void InstallGridServices();
void UninstallGridServices();
