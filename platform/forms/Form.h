#pragma once
// Base of the program's dialog forms. On creation a form runs the
// program-wide creation hooks (scale, language and caption overrides, restore
// geometry from the layout store, register as active child form); on
// destruction the destruction hooks (save geometry, unregister). The hooks are
// assignable (FormHooks) because the layout file and the language files come
// from later parts of the program.
//
// Creation hooks run once: when the derived constructor calls FormCreated()
// at its end (its controls exist then), else at the first show.
//
// A form placed inside a page or another form (no window of its own) is a
// plain widget: Escape and Enter never close or hide it, it is never the
// active child form and the window's activation does not raise it.
#include "platform/forms/Dialogs.h"

#include <QDialog>
#include <functional>

class QAbstractButton;
class QObject;

class TForm : public QDialog {
public:
    explicit TForm(QWidget* parent = nullptr, const QString& name = {});
    ~TForm() override;

    QString Name() const { return objectName(); }
    void SetName(const QString& name) { setObjectName(name); }
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    int Tag = 0;

    // Shows the form modally (through the dialog service, so tests answer it)
    // and returns its modal result; a form closed without one gives mrCancel.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    // A result other than mrNone closes a running modal form.
    void SetModalResult(TModalResult result);
    // Clicking the button sets the modal result (and so closes the modal form).
    void SetButtonResult(QAbstractButton* button, TModalResult result);

    void FormCreated();
    bool IsCreated() const { return created_; }
    // Shown inside another widget rather than as a window of its own.
    bool IsEmbedded() const { return !isWindow(); }

    // The form's own events.
    std::function<void(TForm*)> OnCreate, OnShow, OnClose, OnDestroy;
    std::function<void(TForm*, bool& canClose)> OnCloseQuery;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

public:
    void done(int r) override;

private:
    TModalResult modalResult_ = mrNone;
    bool created_ = false;
    bool destroyedHooks_ = false;
};

// Program-wide hooks, run for every form in the order listed.
struct TFormHooks {
    // Creation
    std::function<void(TForm*)> Scale;  // default: ScaleWidget by ScalePercent when not 100
    std::function<void(TForm*)> ApplyLanguage;  // language files, caption overrides by objectName
    std::function<void(TForm*)> RestoreLayout;  // geometry from the layout store
    std::function<void(TForm*)> Registered;  // the form became the active child form
    // A form shown as its own window was hidden (closed): its datasets still live.
    std::function<void(TForm*)> Hidden;
    // Destruction (the derived part of the form is already gone: use QWidget only)
    std::function<void(TForm*)> SaveLayout;
    std::function<void(TForm*)> Unregistered;
    int ScalePercent = 100;
};
TFormHooks& FormHooks();

// The most recently created or activated form still alive that is a window
// of its own, nullptr when none.
TForm* ActiveChildForm();

// Scales a widget tree by percent: the window size, the fonts, and the
// geometry of children not placed by a layout.
void ScaleWidget(QWidget* w, int percent);
// Sets the visible text of a control (label, button, group box, action,
// window title, line edit placeholder); false when it has none.
bool SetControlCaption(QObject* control, const QString& text);
