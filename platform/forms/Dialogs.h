#pragma once
// The dialog service: every message box, question, input box, file or folder
// chooser, selection dialog and other modal dialog goes through RunDialog and
// so through one replaceable provider. Tests install a TDialogResponder
// (DialogResponder.h) as provider, so no test blocks on a modal window.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : int {
    mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8, mbAbort = 0x10, mbRetry = 0x20,
    mbIgnore = 0x40, mbAll = 0x80, mbNoToAll = 0x100, mbYesToAll = 0x200, mbHelp = 0x400, mbClose = 0x800
};
using TMsgDlgButtons = int;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Modal results, the toolkit's values; forms may use their own above mrLast.
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOK = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11,
                       mrLast = mrClose;
// The modal result a button of a message box gives (mbYes -> mrYes ...).
TModalResult ButtonResult(TMsgDlgBtn button);

enum class TDialogKind { Message, Input, OpenFile, SaveFile, Directory, Select, Modal };
QString DialogKindName(TDialogKind kind);

struct TDialogRequest {
    TDialogKind Kind = TDialogKind::Message;
    QString Caption;
    QString Text;  // message text, input prompt or selection prompt
    TMsgDlgType Type = mtInformation;
    TMsgDlgButtons Buttons = mbOK;
    QString Value;  // input default, proposed file name
    bool Masked = false;  // input of a secret
    QString Filter;  // file dialogs: "Text (*.txt);;Alle (*)" or the "Text|*.txt|Alle|*" form
    QString InitialDir;
    QString DefaultExt;
    QStringList Items;  // selection dialog
    int ItemIndex = -1;
    QWidget* Dialog = nullptr;  // Modal: the dialog about to run
    QString Name;  // Modal: its objectName
    QString Describe() const;  // for failure reports
};

struct TDialogAnswer {
    TModalResult Result = mrCancel;  // Message: the button; other kinds mrOK (accepted) or mrCancel
    QString Text;  // Input, file and directory choosers: the value
    int ItemIndex = -1;  // Select: the chosen item
    // Modal only: run the dialog's real modal loop after all (a test then
    // drives it through its widgets); Result is ignored.
    bool RunReal = false;
};

using TDialogProvider = std::function<TDialogAnswer(const TDialogRequest&)>;
// Replaces the provider, returns the previous one; an empty provider restores
// the real dialogs. Without a provider on the offscreen platform a dialog
// throws instead of blocking.
TDialogProvider SetDialogProvider(TDialogProvider provider);
TDialogAnswer RunDialog(const TDialogRequest& request);

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);
TModalResult MessageDlg(const QString& caption, const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);
void ShowMessage(const QString& text);

// true when the user confirmed; value is changed only then.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
bool InputQuery(const QString& caption, const QString& prompt, bool masked, QString& value);
// The entered text, or def when cancelled.
QString InputBox(const QString& caption, const QString& prompt, const QString& def);

enum class TFileMode { Open, Save };
// fileName: proposed name in, chosen name out (changed only when confirmed).
bool SelectFile(TFileMode mode, const QString& caption, const QString& filter, QString& fileName,
                const QString& initialDir = {}, const QString& defaultExt = {});
bool SelectDirectory(const QString& caption, const QString& initialDir, QString& directory);
// A list to choose one item from; index: preselected in, chosen out.
bool SelectItem(const QString& caption, const QString& prompt, const QStringList& items, int& index);

// Any other modal dialog: the provider decides; the real one calls exec.
// The responder answers with a modal result and may fill the dialog first.
TModalResult ExecModal(QWidget* dialog, const std::function<TModalResult()>& exec);

// Qt filter text from either filter form.
QString QtFileFilter(const QString& filter);
