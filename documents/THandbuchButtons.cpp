/*
 * Gives a path field of a dataset a choose button, an open button, the Enter keys of its edit and
 * a right-click menu. Both constructors end in Wire, which puts the pair on a common list,
 * connects the controls and hangs the path texts on the field. Each action looks the field up by
 * name again, because a dataset that was reopened has new field objects. Choosing puts the path
 * into the record being edited and leaves posting to the page, while opening passes the displayed
 * path to OpenManualPath. One menu serves all pairs and carries the field and link of the latest
 * right click as properties.
 */
#include "documents/THandbuchButtons.h"

#include "common/GridContext.h"
#include "common/uErrMessages.h"
#include "documents/uHandbuch.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QClipboard>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QUrl>

namespace {
QList<THandbuchButtons*>& AllManualPairs()
{
    // Built on the first call, so it exists before the first pair registers. The list owns
    // nothing; a pair adds itself in Wire and leaves in its destructor.
    static QList<THandbuchButtons*> pairs;
    return pairs;
}
QPointer<QMenu>& ManualMenu()
{
    // The pointer turns null when the window that owns the menu destroys it, and HandbuchPopupMenu
    // then builds a new one.
    static QPointer<QMenu> menu;
    return menu;
}
// The field travels as an untyped pointer in a dynamic property. Before the first right click the
// property is missing and the result is null, which both menu commands test for.
TField* MenuField(QMenu* m) { return static_cast<TField*>(m->property("Field").value<void*>()); }
// Each kind of folder keeps the file last chosen, as its own dialog would.
QString& LastChosen(TManualFolder kind, bool folder)
{
    // The key keeps files and folders of one kind apart: Geraet is 2, so its files use 4 and its
    // folders 5. A key not seen before yields an empty string that can be assigned to. The memory
    // lasts as long as the program runs.
    static QHash<int, QString> last;
    return last[int(kind) * 2 + (folder ? 1 : 0)];
}
}  // namespace

QMenu* HandbuchPopupMenu(QWidget* owner)
{
    QPointer<QMenu>& m = ManualMenu();
    // An existing menu is returned with the parent it has; owner matters only when the menu is
    // being made and the context has no main window.
    if (m) return m;
    m = new QMenu(DocsContext().MainWindow ? DocsContext().MainWindow.data() : owner);
    m->setObjectName(QStringLiteral("popHandb"));
    QAction* ordner = m->addAction(QStringLiteral("Ordner öffnen"));
    ordner->setObjectName(QStringLiteral("mnHandbOrdner"));
    QAction* download = m->addAction(QStringLiteral("Lade PDF"));
    download->setObjectName(QStringLiteral("mnHandbDownload"));
    QObject::connect(ordner, &QAction::triggered, m, [] { mnHandbOrdnerClick(); });
    // The link is read at the click, not when the menu is built, because each right click stores
    // another one. The menu is also the context object, so the connection ends with it.
    QObject::connect(download, &QAction::triggered, m, [mm = m.data()] {
        TField* f = MenuField(mm);
        if (f && DocsContext().DownloadManual) DocsContext().DownloadManual(f, mm->property("Link").toString());
    });
    return m;
}

void mnHandbOrdnerClick()
{
    TRACE(QStringLiteral("TfrmMain.mnHandbOrdnerClick"));
    QMenu* m = HandbuchPopupMenu();
    // Acts on the field that the last right click stored, not on the focused one.
    TField* f = MenuField(m);
    if (!f) return;
    const QString path = f->DisplayText();
    if (path.isEmpty()) return;
    OpenManualPath(path, true);
}

// The host becomes the parent, so the pair and its buttons end with it. The buttons have to exist
// before Wire runs, which connects them and installs the filters.
THandbuchButtons::THandbuchButtons(QWidget* host, TDataSet* dataset, const QString& fieldName, const QString& baseName,
                                   TManualFolder folder, QLineEdit* edit, bool choosePopup, bool folderField)
    : QObject(host), DataSet(dataset), FieldName(fieldName), Folder(folder), FolderField(folderField), Edit(edit),
      choosePopup_(choosePopup)
{
    spChoose = new QToolButton(host);
    spChoose->setObjectName(baseName);
    spChoose->setText(QStringLiteral("…"));
    spChoose->setToolTip(folderField ? QStringLiteral("Verzeichnis auswählen") : QStringLiteral("Datei auswählen"));
    spExec = new QToolButton(host);
    spExec->setObjectName(baseName + QStringLiteral("Exec"));
    spExec->setText(QStringLiteral("↗"));
    spExec->setToolTip(QStringLiteral("Öffnen"));
    // A host without a layout, or with one that is no box layout, gives null here, and the buttons
    // stay unplaced for the caller.
    if (auto* box = qobject_cast<QBoxLayout*>(host->layout())) {
        box->addWidget(spChoose);
        box->addWidget(spExec);
    }
    Wire(edit);
}

// The buttons keep the names, captions and tooltips the page gave them. A pair made this way
// chooses files, never folders.
THandbuchButtons::THandbuchButtons(QToolButton* choose, QToolButton* exec, TDataSet* dataset, const QString& fieldName,
                                   TManualFolder folder, QLineEdit* edit, bool choosePopup)
    : QObject(choose->parentWidget()), DataSet(dataset), FieldName(fieldName), Folder(folder), FolderField(false),
      spChoose(choose), spExec(exec), Edit(edit), choosePopup_(choosePopup)
{
    Wire(edit);
}

// Without this the next UpdateAllHandbuchButtons would call into a destroyed pair.
THandbuchButtons::~THandbuchButtons() { AllManualPairs().removeAll(this); }


void UpdateAllHandbuchButtons()
{
    // Each choose button by its rule (mode, dataset, field), never by a state kept
    // from before; a page with more conditions applies them after this. A
    // target-folder chooser does not follow the mode.
    for (THandbuchButtons* b : AllManualPairs())
        if (!b->FolderField) b->UpdateState();
}

// Last step of both constructors; spChoose and spExec must be set by then.
void THandbuchButtons::Wire(QLineEdit* edit)
{
    AllManualPairs().append(this);
    connect(spChoose, &QToolButton::clicked, this, [this] { spHandbuchClick(); });
    connect(spExec, &QToolButton::clicked, this, [this] { spHandbuchExecClick(); });
    // The clicked signal reports the left button only, so the popup has to be caught in the event
    // filter.
    spChoose->installEventFilter(this);
    spExec->installEventFilter(this);
    if (edit) edit->installEventFilter(this);
    // A dataset that is already open gets its texts now, since the watcher reports only later
    // changes.
    AttachTexts();
    watch_ = std::make_unique<TDataSource>(DataSet);
    watch_->OnStateChange = [this](TDataSource*) { AttachTexts(); };
}

void THandbuchButtons::AttachTexts()
{
    // A closed dataset is skipped; the state change on opening brings the call back. The call also
    // repeats on other state changes and then sets the same handlers again.
    if (!DataSet || !DataSet->Active()) return;
    if (!FolderField) AttachHandbuchTexts(DataSet, {FieldName});
    else if (TField* f = DataSet->FindField(FieldName)) {
        f->OnGetText = qHandbuchGetText;
        f->OnSetText = qHandbuchSetText;
    }
}

bool THandbuchButtons::eventFilter(QObject* o, QEvent* e)
{
    if ((o == spChoose || o == spExec) && e->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        // With choosePopup_ false a right click on the choose button goes on to the button as
        // usual.
        if (m->button() == Qt::RightButton && (o == spExec || choosePopup_)) {
            spHandbuchExecMouseUp(static_cast<QToolButton*>(o));
            return true;
        }
    }
    if (o == Edit && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter on the number pad carries the keypad flag. Taking it out makes both Enter keys
            // count alike, also together with Ctrl.
            const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
            if (mods == Qt::ControlModifier) {
                if (spChoose->isEnabled()) spHandbuchClick();
                // The key is consumed even when the button is disabled, so it does not reach the
                // edit or the window behind it. Enter with Shift or Alt passes through.
                return true;
            }
            if (mods == Qt::NoModifier) {
                if (spExec->isEnabled()) {
                    // What is being typed counts.
                    if (TField* f = DataSet->FindField(FieldName); f && Edit->isModified() && DataSet->IsEditing())
                        f->SetText(Edit->text());
                    spHandbuchExecClick();
                }
                return true;
            }
        }
    }
    return QObject::eventFilter(o, e);
}

QString THandbuchButtons::StartFolder() const
{
    const TDocsContext& c = DocsContext();
    QString f;
    switch (Folder) {
    case TManualFolder::Projekt: f = c.ProjektDefHandbuchDir; break;
    case TManualFolder::Geraet: f = c.GeraetDefHandbuchDir; break;
    case TManualFolder::Doku: f = c.DokuDefHandbuchDir; break;
    // Parts have no case of their own: f stays empty and the return picks the part folder, which
    // also stands in for any other kind whose folder is not set.
    case TManualFolder::Bauteil: break;
    }
    return f.isEmpty() ? c.BauteilDefHandbuchDir : f;
}

// Finds a start folder and a proposed name, asks, and writes the choice. For an existing
// D:/Docs/a.pdf the dialog starts in D:/Docs/ with that file proposed; if the file is gone, it
// starts in StartFolder with the file last chosen for this kind. A folder field starts in the
// folder itself.
void THandbuchButtons::spHandbuchClick()
{
    TRACE(QStringLiteral("TfrmMain.spHandbuchClick"));
    if (!DataSet || !DataSet->Active()) return;
    // Tested again here because the enabled state of the button dates from the last UpdateState.
    // Folder fields do not follow the mode.
    if (!FolderField && (!DataSet->CanModify() || GridReadOnlyMode())) return;
    TField* f = DataSet->FindField(FieldName);
    if (!f || (!FolderField && f->ReadOnly())) return;  // a frozen record keeps its manual
    QString cur = f->DisplayText();
    QString fileName;
    if (!cur.isEmpty() && !QFileInfo::exists(cur)) {
        cur.clear();
    } else if (!cur.isEmpty()) {
        fileName = cur;
        if (!FolderField) cur = QFileInfo(cur).absolutePath() + QLatin1Char('/');
    }
    if (cur.isEmpty()) cur = StartFolder();
    if (fileName.isEmpty()) fileName = LastChosen(Folder, FolderField);
    QString chosen = fileName;
    bool ok;
    if (FolderField) ok = SelectDirectory(QStringLiteral("Verzeichnis auswählen"), cur, chosen);
    else ok = SelectFile(TFileMode::Open, QStringLiteral("Vorhandene Datei auswählen"), QString(), chosen, cur);
    if (!ok || chosen.isEmpty()) return;
    LastChosen(Folder, FolderField) = chosen;
    // Edit mode begins only after a choice was made, so a cancelled dialog leaves the record as it
    // was.
    if (!DataSet->IsEditing()) DataSet->Edit();
    f->SetAsString(PathToDirMacro(chosen));
}

void THandbuchButtons::spHandbuchExecClick()
{
    TRACE(QStringLiteral("TfrmMain.spHandbuchExecClick"));
    if (!DataSet || !DataSet->Active()) return;
    TField* f = DataSet->FindField(FieldName);
    if (!f) return;
    // Takes the display text, the full path, rather than the stored value. Opening changes
    // nothing, so it works in read-only mode too.
    const QString path = f->DisplayText();
    if (path.isEmpty()) return;
    OpenManualPath(path);
}

bool THandbuchButtons::spHandbuchExecMouseUp(QToolButton* button)
{
    if (!button->isEnabled() || !DataSet || !DataSet->Active()) return false;
    TField* f = DataSet->FindField(FieldName);
    if (!f) return false;
    QMenu* m = HandbuchPopupMenu(button->window());
    QAction* ordner = m->findChild<QAction*>(QStringLiteral("mnHandbOrdner"));
    QAction* download = m->findChild<QAction*>(QStringLiteral("mnHandbDownload"));
    m->setProperty("Field", QVariant::fromValue<void*>(f));
    // The lower-case copy serves the tests only; the link stored further down keeps its spelling,
    // because paths on a web server can depend on case.
    QString p = f->DisplayText().toLower();
    ordner->setVisible(!p.isEmpty());
    if (FolderField) {
        if (p.isEmpty()) return false;
        download->setVisible(false);
    } else {
        // With an empty field the clipboard is looked at instead, so a copied address can be
        // downloaded.
        if (p.isEmpty()) p = QGuiApplication::clipboard()->text().toLower();
        const QUrl url(p);
        const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
        // A file path in the field hides the download and leaves the folder command. With an empty
        // field the download is shown, but it is enabled only when the clipboard holds a web
        // address whose file name ends in .pdf.
        download->setVisible(web || !ordner->isVisible());
        download->setEnabled(web && url.fileName().endsWith(QLatin1String(".pdf")));
        const QString link = f->DisplayText().isEmpty() ? QGuiApplication::clipboard()->text() : f->DisplayText();
        // Text that is no web address clears the property, so a link from an earlier right click
        // cannot remain.
        m->setProperty("Link", web ? link : QString());
    }
    if (!ordner->isVisible() && !download->isVisible()) return false;
    m->popup(button->mapToGlobal(QPoint(0, button->height())));
    return true;
}

THandbuchButtons* AddHandbuchButtons(QWidget* host, TDataSet* dataset, const QString& fieldName, const QString& baseName,
                                     TManualFolder folder, QLineEdit* edit, bool choosePopup)
{
    return new THandbuchButtons(host, dataset, fieldName, baseName, folder, edit, choosePopup, false);
}

THandbuchButtons* WireHandbuchButtons(QToolButton* choose, QToolButton* exec, TDataSet* dataset, TManualFolder folder,
                                      QLineEdit* edit, const QString& fieldName, bool choosePopup)
{
    return new THandbuchButtons(choose, exec, dataset, fieldName, folder, edit, choosePopup);
}

THandbuchButtons* AddDirZielButtons(QWidget* host, TDataSet* dataset, QLineEdit* edit)
{
    // The false leaves the choose button without a popup; the true makes it a folder field, which
    // can be chosen in read-only mode as well.
    return new THandbuchButtons(host, dataset, QStringLiteral("DirZiel"), QStringLiteral("spDirZiel"), TManualFolder::Doku,
                                edit, false, true);
}

void THandbuchButtons::UpdateState()
{
    // An empty dataset in edit state holds a first record just being inserted, and that counts as
    // a record.
    const bool has = DataSet && DataSet->Active() && !(DataSet->IsEmpty() && !DataSet->IsEditing());
    TField* f = has ? DataSet->FindField(FieldName) : nullptr;
    spChoose->setEnabled(f && (FolderField || (DataSet->CanModify() && !f->ReadOnly() && !GridReadOnlyMode())));
    spExec->setEnabled(f && !f->AsString().isEmpty());
}

TManualRow AddManualRow(QWidget* parent, TDataSource* source, TDataSet* dataset, const QString& number,
                        TManualFolder folder, bool choosePopup)
{
    TManualRow r;
    r.box = new QWidget(parent);
    // The layout has to be there before AddHandbuchButtons, which looks for it to place the
    // buttons. The edit goes in first, so it stands at the left and takes the spare width.
    auto* h = new QHBoxLayout(r.box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    r.edit = new TDBEdit(r.box, QStringLiteral("dbedHandbuch") + number);
    r.edit->SetDataSource(source);
    r.edit->SetDataField(QStringLiteral("Handbuch"));
    h->addWidget(r.edit, 1);
    r.buttons = AddHandbuchButtons(r.box, dataset, QStringLiteral("Handbuch"), QStringLiteral("spHandbuch") + number, folder,
                                   r.edit, choosePopup);
    r.buttons->spChoose->setToolTip(QStringLiteral("Auswahl Handbuch (Datei)"));
    r.buttons->spExec->setToolTip(QStringLiteral("Öffne Handbuch"));
    r.box->setFocusProxy(r.edit);
    // The constructor leaves both buttons enabled, so their first real state is set here.
    r.buttons->UpdateState();
    return r;
}
