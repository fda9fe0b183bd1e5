#pragma once
// The in-place editors that every grid borrows, created once and placed over
// the focused cell (GridContext().GridFocusRect): a read-only text box for
// key and long-text columns, a yes/no list, lists from a language text, and
// copies of designed combo boxes.
#include <QString>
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
// Copies the template's settings (and, for data-aware ones, its binding) to
// the target and places it; false with a message for unsupported kinds.
// Qt connections cannot be copied: the caller connects the target's handlers.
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
// Change handler of the language-list editors: index n > 0 stores n, the empty entry NULL.
void qOptABCEdit(QComboBox* sender);
