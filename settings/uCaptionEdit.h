#pragma once
// The on-screen caption editor: Shift+Alt and two clicks within half a second
// on a label, group box, tab or data-bound check box open a small dialog; the
// new caption shows at once and is stored in table translate under the key
// "<form>.<control>".
#include <QString>
#include <functional>

class QWidget;
class TZConnection;

struct TCaptionEditContext {
    std::function<TZConnection*()> Connection;  // the main connection, nullptr: nothing stored
    std::function<bool()> Locked;               // ISO-conform installations edit no captions
    std::function<void()> Stored;               // after a row was written (the editor's list refresh)
};
TCaptionEditContext& CaptionEditContext();

// Hooks the form's labels, group boxes, tab widgets and data-bound check boxes.
void FormlbChangeSetEvents(QWidget* form);
// The key of a control: the first form above it, ".", the control's name.
QString CaptionKey(QWidget* control);
// The dialog and the store for one control (after the gesture).
void EditCaption(QWidget* control);
