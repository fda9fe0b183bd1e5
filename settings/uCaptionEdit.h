#pragma once
// The on-screen caption editor: Shift+Alt and two clicks within half a second
// on a label, group box, tab or data-bound check box open a small dialog; the
// new caption shows at once and is stored in table translate under the key
// "<form>.<control>".
#include <QString>
#include <functional>

class QWidget;
class TField;
class TZConnection;

struct TCaptionEditContext {
    std::function<TZConnection*()> Connection;  // the main connection, nullptr: nothing stored
    std::function<bool()> Locked;               // ISO-conform installations edit no captions
    std::function<void()> Stored;               // after a row was written (the editor's list refresh)
    std::function<QString()> LanguageFile2;     // [Programm] LanguageFile2: also takes the new texts
};
TCaptionEditContext& CaptionEditContext();

// Hooks the form's labels, group boxes, tab widgets and data-bound check boxes.
void FormlbChangeSetEvents(QWidget* form);
// The key of a control: the first form above it (or embedded frame with the
// property "vantoTextForm"), ".", the control's name.
QString CaptionKey(QWidget* control);
// The field whose display label goes with the control: a label's data-bound
// buddy's field, a data-bound check box's own; nullptr when none.
TField* CaptionLinkedField(QWidget* control);
// The key of that field: the form's name, ".", the field component's name
// (dataset name and field name, as qAdrBemerkung).
QString CaptionFieldKey(QWidget* control, TField* field);
// The dialog and the store for one control (after the gesture).
void EditCaption(QWidget* control);
