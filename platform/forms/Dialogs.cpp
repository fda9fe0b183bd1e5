/*
 * Answers each dialog through one path: the public functions pack their arguments into a
 * TDialogRequest, Run decides who answers it, and the TDialogAnswer is unpacked into a return
 * value and an in/out argument. Run asks the installed provider first, refuses to open a window on
 * the offscreen platform, and otherwise builds the Qt dialog. The provider is the only state kept
 * between calls. Callers' variables are written after a confirmed answer only, so a cancelled
 * dialog leaves them as they were.
 */
#include "platform/forms/Dialogs.h"

#include "platform/core/Exceptions.h"
#include "platform/core/ProgramLocale.h"
#include "platform/forms/Application.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

namespace {

// A local static is built on first use, so the provider can be set or read even while other static
// objects are still being constructed. An empty function means that no provider is installed.
TDialogProvider& ProviderRef()
{
    static TDialogProvider p;
    return p;
}

// The text is UTF-8 with & marking the shortcut letter. The role also feeds the choice of the
// escape button in RealMessage.
struct ButtonDef {
    TMsgDlgBtn button;
    const char* text;
    QMessageBox::ButtonRole role;
};

// The order matters: RealMessage adds the buttons in this order, makes the first one the default
// and the last reject or mbNo entry the escape button. For mbYesNoCancel that gives Yes as default
// and Cancel for Escape; for mbYesNo, Escape means No.
const ButtonDef kButtons[] = {
    {mbYes, "&Ja", QMessageBox::YesRole},
    {mbNo, "&Nein", QMessageBox::NoRole},
    {mbOK, "&OK", QMessageBox::AcceptRole},
    {mbCancel, "Abbrechen", QMessageBox::RejectRole},
    {mbAbort, "Abbruch", QMessageBox::RejectRole},
    {mbRetry, "&Wiederholen", QMessageBox::AcceptRole},
    {mbIgnore, "&Ignorieren", QMessageBox::AcceptRole},
    {mbAll, "&Alle", QMessageBox::YesRole},
    {mbNoToAll, "N&ein für alle", QMessageBox::NoRole},
    {mbYesToAll, "Ja für &alle", QMessageBox::YesRole},
    {mbHelp, "&Hilfe", QMessageBox::HelpRole},
    {mbClose, "&Schließen", QMessageBox::RejectRole},
};

// Used when a message comes without a caption. mtCustom has no word of its own and takes the
// application title.
QString DefaultCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Warnung");
    case mtError: return QStringLiteral("Fehler");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Bestätigung");
    case mtCustom: break;
    }
    return ApplicationTitle();
}

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* ParentWidget() { return QApplication::activeWindow(); }

TDialogAnswer RealMessage(const TDialogRequest& r)
{
    QMessageBox box(ParentWidget());
    box.setWindowTitle(r.Caption.isEmpty() ? DefaultCaption(r.Type) : r.Caption);
    box.setText(r.Text);
    switch (r.Type) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    // Buttons are added by text and role, so Qt knows no standard button for them; this table
    // leads from the clicked button back to its modal result.
    QHash<QAbstractButton*, TModalResult> results;
    // A request without any button would leave nothing to click, so 0 is read as mbOK.
    const TMsgDlgButtons buttons = r.Buttons ? r.Buttons : TMsgDlgButtons(mbOK);
    QAbstractButton* escape = nullptr;
    for (const ButtonDef& b : kButtons) {
        if (!(buttons & b.button)) continue;
        QPushButton* pb = box.addButton(QString::fromUtf8(b.text), b.role);
        results.insert(pb, ButtonResult(b.button));
        if (!box.defaultButton()) box.setDefaultButton(pb);
        if (b.role == QMessageBox::RejectRole || b.button == mbNo) escape = pb;
    }
    if (escape) box.setEscapeButton(escape);
    box.exec();
    TDialogAnswer a;
    // The fallback counts when Qt reports no clicked button: the escape button's result if there
    // is one, else mrCancel.
    a.Result = results.value(box.clickedButton(), escape ? results.value(escape) : mrCancel);
    return a;
}

// Input boxes answer "OK" / "Abbrechen" even where Qt's translation is missing.
void GermanInputButtons(QInputDialog& dlg)
{
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Abbrechen"));
}

// Qt's file list writes its dates in the machine's form ("19 Dec 2026"); the
// program's own dialogs show them German, as every other date on screen.
class TGermanFileDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Column 3 of QFileSystemModel is the modification date. The index belongs to this proxy and
    // must be mapped before the source model accepts it. Other columns and roles, and a source of
    // another type, pass through unchanged.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 3)
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel()))
                return ProgramLocale().toString(files->lastModified(mapToSource(index)), QStringLiteral("dd.MM.yyyy HH:mm"));
        return QIdentityProxyModel::data(index, role);
    }
};

void GermanFileDialog(QFileDialog& dlg)
{
    dlg.setLocale(ProgramLocale());
    // The dialog is the proxy's parent and deletes it.
    dlg.setProxyModel(new TGermanFileDates(&dlg));
    // Size, type and date in full ("Verzeichnis", "19.12.2026 08:04") beside a name of useful width.
    dlg.resize(std::max(dlg.sizeHint().width(), 860), dlg.sizeHint().height());
    // "treeView" is the object name inside Qt's own file dialog. The search may find nothing, and
    // the columns then keep their widths.
    if (auto* list = dlg.findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int c = 1; c <= 3; ++c) list->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
}

// Builds and runs the Qt dialog for the request. The kinds other than Message only set ok and
// their value, and the end of the function turns ok into mrOK or mrCancel. After a cancel Text
// stays empty and ItemIndex stays -1.
TDialogAnswer RealDialog(const TDialogRequest& r)
{
    TDialogAnswer a;
    bool ok = false;
    switch (r.Kind) {
    // Returns directly because the result is the button pressed, not merely accepted or cancelled.
    case TDialogKind::Message: return RealMessage(r);
    case TDialogKind::Input: {
        QInputDialog dlg(ParentWidget());
        dlg.setWindowTitle(r.Caption);
        dlg.setLabelText(r.Text);
        dlg.setTextEchoMode(r.Masked ? QLineEdit::Password : QLineEdit::Normal);
        dlg.setTextValue(r.Value);
        GermanInputButtons(dlg);
        ok = dlg.exec() == QDialog::Accepted;
        if (ok) a.Text = dlg.textValue();
        break;
    }
    case TDialogKind::OpenFile:
    case TDialogKind::SaveFile: {
        QString dir = r.InitialDir;
        // QFileDialog takes the folder and the proposed name as one path: "C:/Daten" and
        // "liste.txt" become "C:/Daten/liste.txt". Without a folder the name stands alone.
        if (!r.Value.isEmpty()) dir = dir.isEmpty() ? r.Value : dir + QLatin1Char('/') + r.Value;
        QFileDialog dlg(ParentWidget(), r.Caption, dir, QtFileFilter(r.Filter));
        dlg.setAcceptMode(r.Kind == TDialogKind::SaveFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving must accept a name that does not exist yet; opening must not.
        dlg.setFileMode(r.Kind == TDialogKind::SaveFile ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // Qt appends this suffix to a typed name that has none.
        if (!r.DefaultExt.isEmpty()) dlg.setDefaultSuffix(r.DefaultExt);
        GermanFileDialog(dlg);
        // first() needs a non-empty list, so an accepted dialog without a selection counts as
        // cancelled.
        ok = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
        if (ok) a.Text = dlg.selectedFiles().first();
        break;
    }
    case TDialogKind::Directory: {
        QFileDialog dlg(ParentWidget(), r.Caption, r.InitialDir);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        GermanFileDialog(dlg);
        ok = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
        if (ok) a.Text = dlg.selectedFiles().first();
        break;
    }
    case TDialogKind::Select: {
        QInputDialog dlg(ParentWidget());
        dlg.setWindowTitle(r.Caption);
        dlg.setLabelText(r.Text);
        dlg.setComboBoxItems(r.Items);
        dlg.setComboBoxEditable(false);
        // An ItemIndex of -1 (nothing preselected) becomes 0, the first entry. An index past the
        // end gives an empty text through value() instead of an assertion.
        if (!r.Items.isEmpty()) dlg.setTextValue(r.Items.value(qMax(0, r.ItemIndex)));
        GermanInputButtons(dlg);
        ok = dlg.exec() == QDialog::Accepted;
        // QInputDialog returns the chosen text and not its position, so the position is looked up
        // again; among equal entries the first one counts.
        a.ItemIndex = ok ? int(r.Items.indexOf(dlg.textValue())) : -1;
        break;
    }
    case TDialogKind::Modal: break;  // ExecModal runs the dialog itself
    }
    a.Result = ok ? mrOK : mrCancel;
    return a;
}

// Chooses who answers. exec is the dialog's own modal loop and comes only from ExecModal; for
// other callers it is null. RunReal in a provider's answer is honoured for Modal and for the file
// and folder kinds; with Message, Input and Select the provider's answer is returned as it is.
TDialogAnswer Run(const TDialogRequest& r, const std::function<TModalResult()>* exec = nullptr)
{
    if (ProviderRef()) {
        TDialogAnswer a = ProviderRef()(r);
        // Only Result is replaced; the other parts of the provider's answer are kept. Without a
        // loop to run the dialog counts as cancelled.
        if (a.RunReal && r.Kind == TDialogKind::Modal) a.Result = exec && *exec ? (*exec)() : mrCancel;
        // A test that looks at Qt's own file dialog lets it open and closes it itself.
        else if (a.RunReal && (r.Kind == TDialogKind::OpenFile || r.Kind == TDialogKind::SaveFile || r.Kind == TDialogKind::Directory))
            return RealDialog(r);
        return a;
    }
    // This test has to follow the provider: with a responder installed dialogs are answered
    // offscreen too, and only an unanswered one throws, as nobody could close its window there.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        throw Exception(QStringLiteral("Dialog without a responder on the offscreen platform: ") + r.Describe());
    if (r.Kind == TDialogKind::Modal) {
        TDialogAnswer a;
        a.Result = exec && *exec ? (*exec)() : mrCancel;
        return a;
    }
    return RealDialog(r);
}

}  // namespace

// mbHelp gives mrNone, which stands for no decision. The same comes back for a value that is not a
// single button, such as a combination of flags.
TModalResult ButtonResult(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOK;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
    case mbClose: return mrClose;
    }
    return mrNone;
}

// These names go into failure reports through Describe. A value outside the enumeration gives an
// empty string.
QString DialogKindName(TDialogKind kind)
{
    switch (kind) {
    case TDialogKind::Message: return QStringLiteral("Message");
    case TDialogKind::Input: return QStringLiteral("Input");
    case TDialogKind::OpenFile: return QStringLiteral("OpenFile");
    case TDialogKind::SaveFile: return QStringLiteral("SaveFile");
    case TDialogKind::Directory: return QStringLiteral("Directory");
    case TDialogKind::Select: return QStringLiteral("Select");
    case TDialogKind::Modal: return QStringLiteral("Modal");
    }
    return {};
}

// Adds only the parts that are filled, for example: Message caption "Fehler" text "Datei fehlt".
// Value is not included, so the preset text of a masked input does not show up in a report.
QString TDialogRequest::Describe() const
{
    QString s = DialogKindName(Kind);
    if (!Name.isEmpty()) s += QStringLiteral(" '%1'").arg(Name);
    if (!Caption.isEmpty()) s += QStringLiteral(" caption \"%1\"").arg(Caption);
    if (!Text.isEmpty()) s += QStringLiteral(" text \"%1\"").arg(Text);
    return s;
}

// The old provider is moved out before the new one takes its place. A caller that installs one for
// a limited time must keep the returned one and set it again afterwards.
TDialogProvider SetDialogProvider(TDialogProvider provider)
{
    TDialogProvider old = std::move(ProviderRef());
    ProviderRef() = std::move(provider);
    return old;
}

// Passes no modal loop, so a Modal request sent this way cannot run its dialog; without a provider
// it ends as mrCancel. ExecModal is the way for those.
TDialogAnswer RunDialog(const TDialogRequest& request) { return Run(request); }

// The caption stays empty in the request. RealMessage fills in the default one, while a provider
// sees it empty.
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return MessageDlg(QString(), text, type, buttons);
}

TModalResult MessageDlg(const QString& caption, const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    TDialogRequest r;
    r.Kind = TDialogKind::Message;
    r.Caption = caption;
    r.Text = text;
    r.Type = type;
    r.Buttons = buttons;
    return Run(r).Result;
}

void ShowMessage(const QString& text) { MessageDlg(ApplicationTitle(), text, mtCustom, mbOK); }

bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    return InputQuery(caption, prompt, false, value);
}

// Success depends on mrOK alone: an empty text that was confirmed is a valid input and is stored
// in value.
bool InputQuery(const QString& caption, const QString& prompt, bool masked, QString& value)
{
    TDialogRequest r;
    r.Kind = TDialogKind::Input;
    r.Caption = caption;
    r.Text = prompt;
    r.Value = value;
    r.Masked = masked;
    const TDialogAnswer a = Run(r);
    if (a.Result != mrOK) return false;
    value = a.Text;
    return true;
}

// Works on a copy, so def is still intact for the cancelled case. The caller cannot tell a cancel
// from confirming def unchanged.
QString InputBox(const QString& caption, const QString& prompt, const QString& def)
{
    QString v = def;
    return InputQuery(caption, prompt, v) ? v : def;
}

// Unlike InputQuery, an empty text counts as cancelled even with mrOK, since no file has an empty
// name.
bool SelectFile(TFileMode mode, const QString& caption, const QString& filter, QString& fileName,
                const QString& initialDir, const QString& defaultExt)
{
    TDialogRequest r;
    r.Kind = mode == TFileMode::Save ? TDialogKind::SaveFile : TDialogKind::OpenFile;
    r.Caption = caption;
    r.Filter = filter;
    r.Value = fileName;
    r.InitialDir = initialDir;
    r.DefaultExt = defaultExt;
    const TDialogAnswer a = Run(r);
    if (a.Result != mrOK || a.Text.isEmpty()) return false;
    fileName = a.Text;
    return true;
}

// directory is output only; the folder to start in comes from initialDir.
bool SelectDirectory(const QString& caption, const QString& initialDir, QString& directory)
{
    TDialogRequest r;
    r.Kind = TDialogKind::Directory;
    r.Caption = caption;
    r.InitialDir = initialDir;
    const TDialogAnswer a = Run(r);
    if (a.Result != mrOK || a.Text.isEmpty()) return false;
    directory = a.Text;
    return true;
}

bool SelectItem(const QString& caption, const QString& prompt, const QStringList& items, int& index)
{
    TDialogRequest r;
    r.Kind = TDialogKind::Select;
    r.Caption = caption;
    r.Text = prompt;
    r.Items = items;
    r.ItemIndex = index;
    const TDialogAnswer a = Run(r);
    // The index may come from a provider, so it is checked against the list before the caller uses
    // it. An empty list can therefore never succeed.
    if (a.Result != mrOK || a.ItemIndex < 0 || a.ItemIndex >= items.size()) return false;
    index = a.ItemIndex;
    return true;
}

// dialog may be null; name and caption then stay empty. Run uses the pointer to exec only during
// the call, so a temporary lambda is enough.
TModalResult ExecModal(QWidget* dialog, const std::function<TModalResult()>& exec)
{
    TDialogRequest r;
    r.Kind = TDialogKind::Modal;
    r.Dialog = dialog;
    if (dialog) {
        r.Name = dialog->objectName();
        r.Caption = dialog->windowTitle();
    }
    return Run(r, &exec).Result;
}

// Turns pairs of description and masks into Qt's form: "Text|*.txt;*.log|Alle|*" becomes "Text
// (*.txt *.log);;Alle (*)". A text without | is taken as Qt's form already and returned unchanged.
QString QtFileFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Steps in pairs; a last part without a partner, such as the empty one after a closing |, is
    // dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        // One arg call fills both places at once, so a %2 inside the description is not taken for
        // a place marker.
        out << QStringLiteral("%1 (%2)").arg(parts[i], masks);
    }
    return out.join(QStringLiteral(";;"));
}
