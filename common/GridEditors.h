#pragma once
// The in-place editors that every grid borrows, created once and placed over
// the focused cell (GridContext().GridFocusRect): a read-only text box for
// key and long-text columns, a yes/no list, lists from a language text, and
// copies of designed combo boxes.
#include <QString>
#include <Qt>
#include <functional>

class QComboBox;
class QLineEdit;
class QRect;
class QWidget;
class TDBComboBox;
class TDBGrid;
class TField;

QLineEdit* GetGridEdit(const QString& text, bool readOnly);
QComboBox* GetGridComboBox();
TDBComboBox* GetGridDBComboBox();
// The events of a combo box that CopyObject passes on to its copies. Set them
// with SetComboEvents (not as Qt connections, which cannot be copied).
struct TComboEvents {
    std::function<void(QComboBox*)> OnChange;    // index or text changed
    std::function<void(QComboBox*)> OnCloseUp;   // the list closed
    std::function<void(QComboBox*)> OnDropDown;  // the list opened
    std::function<bool(QComboBox*, int key, Qt::KeyboardModifiers)> OnKeyDown;  // true: the key is used up
};
void SetComboEvents(QComboBox* combo, const TComboEvents& events);
TComboEvents ComboEvents(const QComboBox* combo);

// Copies the template's settings (and, for data-aware ones, its binding) and
// its events to the target and places it; false with a message for
// unsupported kinds.
bool CopyObject(QComboBox* templ, QComboBox* target, const QRect& rect);

using TComboChange = std::function<void(QComboBox*)>;
// Hands out the yes/no editor ("Nein", "Ja") on the field's value.
void SetJaNeinEditor(const TComboChange& onChange, TField* field, QWidget*& editor);
// A list from language text (the field's Tag, else defaultText); holder keeps
// the editor of one grid column. True when an editor was handed out.
bool SetLangComboEditor(QComboBox*& holder, QWidget*& editor, TField* field, int defaultText, bool emptyFirst);
// The field a language-list editor edits.
TField* EditorField(QComboBox* editor);
// The first step of every select-editor handler: key and long-text columns
// get the read-only text box. True when it handed one out.
bool grdSelectEditor(TDBGrid* grid, TField* field, QWidget*& editor);
// The editors of the address, contact and box grids (grdAddr, grdAdrK,
// grdKiste) after the first step: yes/no lists for the flag columns, which
// store the chosen index, the OptQ/OptZ lists, and for the storage place a
// copy of the box tab's cboKisteLagerort. True when it handed one out.
bool grdBeschreibungSelectEditor(TDBGrid* grid, TField* field, QWidget*& editor);
// The in-grid box editor of the project, device and single-device lists: a
// copy of the main window's box list cboKiste (read from "kiste" when empty)
// on the field's box. It writes the chosen box (none as NULL) into the field;
// the arrow keys are kept from a row that is only browsed, so scrolling never
// changes a box unnoticed. True when an editor was handed out.
bool SetGridBoxEditor(TField* field, const QRect& cell, QWidget*& editor);
// Change handler of the language-list editors: index n > 0 stores n, the empty entry NULL.
void qOptABCEdit(QComboBox* sender);
