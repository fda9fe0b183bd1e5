#pragma once
// Test stand-in for the dialog service: answers dialogs in order from a
// script and reports a failure on any call the script did not expect (wrong
// kind, text not matching, script used up). After the report it throws
// EUnexpectedDialog so the code under test stops instead of going on with a
// made-up answer. Installed for its lifetime; the destructor restores the
// previous provider and reports script entries that were never used.
#include "platform/core/Exceptions.h"
#include "platform/forms/Dialogs.h"

#include <QVector>
#include <functional>

class EUnexpectedDialog : public Exception {
public:
    explicit EUnexpectedDialog(const QString& message) : Exception(message) {}
};

class TDialogResponder {
public:
    using Reporter = std::function<void(const QString& failure)>;
    // reporter: how failures are reported (tests pass ADD_FAILURE, see
    // tests/support/TestResponder.h); the default writes them to qCritical.
    explicit TDialogResponder(Reporter reporter = {});
    ~TDialogResponder();
    TDialogResponder(const TDialogResponder&) = delete;
    TDialogResponder& operator=(const TDialogResponder&) = delete;

    // match: a part of the request's text, caption or (Modal) name, case
    // ignored; empty matches any. action runs before the answer is returned
    // (for Modal: fill the dialog's controls through request.Dialog).
    TDialogResponder& Expect(TDialogKind kind, const QString& match, TDialogAnswer answer,
                             std::function<void(const TDialogRequest&)> action = {});
    TDialogResponder& ExpectMessage(const QString& match, TModalResult result);
    TDialogResponder& ExpectInput(const QString& match, const QString& value, bool ok = true);
    // An empty fileName answers as cancelled.
    TDialogResponder& ExpectFile(TDialogKind kind, const QString& match, const QString& fileName);
    TDialogResponder& ExpectDirectory(const QString& match, const QString& directory);
    TDialogResponder& ExpectSelect(const QString& match, int index);
    TDialogResponder& ExpectModal(const QString& name, TModalResult result,
                                  std::function<void(QWidget*)> fill = {});
    // Lets the dialog's real modal loop run; whileOpen is queued to run inside
    // it (click its buttons there) and must end the loop.
    TDialogResponder& ExpectModalRun(const QString& name, std::function<void(QWidget*)> whileOpen);

    int Pending() const { return int(script_.size() - next_); }
    const QVector<TDialogRequest>& Seen() const { return seen_; }
    const QStringList& Failures() const { return failures_; }
    // Reports the entries not used yet and drops them.
    void Verify();

private:
    struct Step {
        TDialogKind kind;
        QString match;
        TDialogAnswer answer;
        std::function<void(const TDialogRequest&)> action;
    };
    TDialogAnswer Answer(const TDialogRequest& r);
    void Fail(const QString& text);

    Reporter reporter_;
    TDialogProvider previous_;
    QVector<Step> script_;
    int next_ = 0;
    QVector<TDialogRequest> seen_;
    QStringList failures_;
};
