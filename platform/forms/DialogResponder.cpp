/*
 * Answers dialog requests from a prepared script while the object lives, as the installed dialog
 * provider. The Expect methods append steps; Answer checks each request against the step at next_,
 * so dialogs must come in the order they were scripted. Deviations are collected in failures_
 * through Fail, and a wrong or surplus dialog also throws EUnexpectedDialog. Verify reports the
 * steps left over, at the latest in the destructor.
 */
#include "platform/forms/DialogResponder.h"

#include "platform/core/Queued.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

TDialogResponder::TDialogResponder(Reporter reporter) : reporter_(std::move(reporter))
{
    // The provider captures this, so the destructor has to put the previous one back. Nested
    // responders must therefore end in reverse order.
    previous_ = SetDialogProvider([this](const TDialogRequest& r) { return Answer(r); });
}

TDialogResponder::~TDialogResponder()
{
    Verify();
    SetDialogProvider(std::move(previous_));
}

void TDialogResponder::Fail(const QString& text)
{
    failures_ << text;
    if (reporter_)
        reporter_(text);
    else
        qCritical().noquote() << "TDialogResponder:" << text;
}

void TDialogResponder::Verify()
{
    for (int i = next_; i < script_.size(); ++i)
        Fail(QStringLiteral("Expected dialog never came: %1 matching \"%2\"")
                 .arg(DialogKindName(script_[i].kind), script_[i].match));
    // Marks the leftover steps as reported; the destructor's own Verify then does not repeat them.
    next_ = int(script_.size());
}

TDialogAnswer TDialogResponder::Answer(const TDialogRequest& r)
{
    TDialogRequest copy = r;
    copy.Dialog = nullptr;  // kept for inspection after the dialog is gone
    seen_ << copy;
    if (next_ >= script_.size()) {
        const QString text = QStringLiteral("Unexpected dialog: ") + r.Describe();
        Fail(text);
        throw EUnexpectedDialog(text);
    }
    const Step& step = script_[next_];
    // An empty match accepts any dialog of the right kind. Text and caption need only contain it,
    // but the name must equal it apart from case: "save" fits the text "Save changes?", not the
    // name "SaveForm".
    const bool matches = step.match.isEmpty() || r.Text.contains(step.match, Qt::CaseInsensitive)
                         || r.Caption.contains(step.match, Qt::CaseInsensitive)
                         || r.Name.compare(step.match, Qt::CaseInsensitive) == 0;
    if (step.kind != r.Kind || !matches) {
        const QString text = QStringLiteral("Dialog does not match the script: expected %1 matching \"%2\", got %3")
                                 .arg(DialogKindName(step.kind), step.match, r.Describe());
        ++next_;  // the step is spent: one wrong dialog is one failure, not a cascade
        Fail(text);
        throw EUnexpectedDialog(text);
    }
    // Advanced before the action runs, so a dialog that the action itself opens is checked against
    // the following step.
    ++next_;
    if (step.action) step.action(r);
    return step.answer;
}

TDialogResponder& TDialogResponder::Expect(TDialogKind kind, const QString& match, TDialogAnswer answer,
                                           std::function<void(const TDialogRequest&)> action)
{
    script_.push_back(Step{kind, match, std::move(answer), std::move(action)});
    return *this;
}

TDialogResponder& TDialogResponder::ExpectMessage(const QString& match, TModalResult result)
{
    TDialogAnswer a;
    a.Result = result;
    return Expect(TDialogKind::Message, match, a);
}

TDialogResponder& TDialogResponder::ExpectInput(const QString& match, const QString& value, bool ok)
{
    TDialogAnswer a;
    a.Result = ok ? mrOK : mrCancel;
    a.Text = value;
    return Expect(TDialogKind::Input, match, a);
}

TDialogResponder& TDialogResponder::ExpectFile(TDialogKind kind, const QString& match, const QString& fileName)
{
    TDialogAnswer a;
    // An empty file name stands for a cancelled dialog.
    a.Result = fileName.isEmpty() ? mrCancel : mrOK;
    a.Text = fileName;
    return Expect(kind, match, a);
}

TDialogResponder& TDialogResponder::ExpectDirectory(const QString& match, const QString& directory)
{
    return ExpectFile(TDialogKind::Directory, match, directory);
}

TDialogResponder& TDialogResponder::ExpectSelect(const QString& match, int index)
{
    TDialogAnswer a;
    // A negative index stands for cancel; 0 is the first valid choice.
    a.Result = index >= 0 ? mrOK : mrCancel;
    a.ItemIndex = index;
    return Expect(TDialogKind::Select, match, a);
}

TDialogResponder& TDialogResponder::ExpectModal(const QString& name, TModalResult result,
                                                std::function<void(QWidget*)> fill)
{
    TDialogAnswer a;
    a.Result = result;
    std::function<void(const TDialogRequest&)> action;
    // fill runs inside Answer, before the scripted result is returned.
    if (fill) action = [fill](const TDialogRequest& r) { fill(r.Dialog); };
    return Expect(TDialogKind::Modal, name, a, action);
}

TDialogResponder& TDialogResponder::ExpectModalRun(const QString& name, std::function<void(QWidget*)> whileOpen)
{
    TDialogAnswer a;
    a.RunReal = true;
    return Expect(TDialogKind::Modal, name, a, [whileOpen](const TDialogRequest& r) {
        // whileOpen is queued, not called here, since Answer still has to return its RunReal
        // answer. QPointer becomes null when the dialog is destroyed, so a call that comes too
        // late does nothing.
        QPointer<QWidget> dlg(r.Dialog);
        if (r.Dialog && whileOpen)
            QueueCall(r.Dialog, [dlg, whileOpen] {
                if (dlg) whileOpen(dlg);
            });
    });
}
