/*
 * Stages the music files of a folder in Staging's query and shows them beside the existing
 * collection, read through qMP3. Choosing a folder fills the staged rows; buttons, genre box and
 * grid then edit them, and posting a row with changed tags writes these into its file through
 * qMemBeforePost. The artist and album filters take their values from the current staged row and
 * narrow both lists, while the quick search acts on the collection alone. The dataset events
 * installed by BindMem keep the buttons in step with the state of the staged query. Closing only
 * hides the window, so rows and filters last until it is destroyed.
 */
#include "extras/fMP3Integrieren.h"

#include "common/FormBuild.h"
#include "common/GridContext.h"
#include "common/GridEditors.h"
#include "common/QxUtilK.h"
#include "common/fPBar.h"
#include "common/GridDraw.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "extras/MP3Page.h"
#include "extras/fMP3Aend.h"
#include "extras/uMP3.h"
#include "extras/uMP3Tag.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/core/StringList.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using formbuild::Button;

namespace {
// The field Action holds 1 to 3, the index here plus 1. The same texts label the three buttons, so
// the order must match the numbers passed to spAkClick.
const char* const kActions[3] = {"Kopieren", "nicht Kopieren", "Überschreibe bestehende Datei"};

// Judged by the name alone: "A.MP3" counts, whatever the file contains.
bool IsMp3(const QString& path) { return path.toLower().endsWith(QLatin1String(".mp3")); }
}  // namespace

// The object is meant to live on the stack for the length of a run: wait cursor and bar appear
// here and vanish in the destructor, also when an exception ends the run. The bar is deleted there
// even if it was the existing frmPBar.
TMP3ProgressWindow::TMP3ProgressWindow(QWidget* owner, int maximum)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bar_ = frmPBar ? frmPBar : new TfrmPBar(owner);
    bar_->pBar->setRange(0, std::max(0, maximum));
    bar_->pBar->setValue(0);
    bar_->lbMsg->hide();  // no message, the bar alone
    bar_->resize(bar_->width(), 44);
    bar_->show();
    QApplication::processEvents();
    // Repaint about once per pixel of the bar, but not more often than every 30 files.
    step_ = std::max(30, maximum / std::max(1, bar_->pBar->width()));
}

TMP3ProgressWindow::~TMP3ProgressWindow()
{
    delete bar_;
    QApplication::restoreOverrideCursor();
}

void TMP3ProgressWindow::Step()
{
    QProgressBar* p = bar_->pBar;
    // The value stops at the maximum, so more steps than were counted do no harm.
    if (p->value() < p->maximum()) p->setValue(p->value() + 1);
    // step_ is at least 30, so the division is sound. With a bar 300 pixels wide, 30000 files give
    // a repaint every 100 files, and 600 files one every 30.
    if (p->value() % step_ == 0) {
        bar_->repaint();
        // Paint events are let through but keys and clicks are held back, so the user cannot start
        // a second action in the middle of the loop.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// dsMem is built from Staging.qMem(), so Staging must be declared before dsMem in the class. The
// page is used long after construction, for its file types and its field settings, and must
// therefore live as long as this window is in use.
TfrmMP3Integrieren::TfrmMP3Integrieren(TMP3Page* page, QWidget* owner)
    : TForm(owner, QStringLiteral("frmMP3Integrieren")), dsMem(Staging.qMem(), QStringLiteral("dsMem")), page_(page)
{
    setWindowTitle(QStringLiteral("Neue Dateien integrieren"));
    setWindowFlag(Qt::Window);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* lbDir = new QLabel(QStringLiteral("Verzeichnis der neuen Dateien:"), this);
    edDir = new QLineEdit(this);
    edDir->setObjectName(QStringLiteral("edDir"));
    lbDir->setBuddy(edDir);
    spDir = Button(this, "spDir", QStringLiteral("..."), QStringLiteral("Verzeichnis wählen"));
    top->addWidget(lbDir);
    top->addWidget(edDir, 1);
    top->addWidget(spDir);
    outer->addLayout(top);

    auto* bar = new QHBoxLayout;
    spMSave = Button(this, "spMSave", QStringLiteral("Speichern"), QStringLiteral("Speichere Datensatz"));
    spMAbort = Button(this, "spMAbort", QStringLiteral("Abbruch"), QStringLiteral("Eingabe abbrechen"));
    spMDelete = Button(this, "spMDelete", QStringLiteral("Löschen"), QStringLiteral("Lösche Datensatz"));
    spAkCopy = Button(this, "spAkCopy", QString::fromUtf8(kActions[0]));
    spAkCopyNo = Button(this, "spAkCopyNo", QString::fromUtf8(kActions[1]));
    spAkOverwrite = Button(this, "spAkOverwrite", QString::fromUtf8(kActions[2]));
    btnStart = new QPushButton(QStringLiteral("Start integrieren"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setAutoDefault(false);  // Enter in the folder edit stages the folder, nothing else
    btnGlobAend = new QPushButton(QStringLiteral("Globale Änderungen"), this);
    btnGlobAend->setObjectName(QStringLiteral("btnGlobAend"));
    btnGlobAend->setAutoDefault(false);
    for (QToolButton* b : {spMSave, spMAbort, spMDelete}) bar->addWidget(b);
    bar->addSpacing(16);
    for (QToolButton* b : {spAkCopy, spAkCopyNo, spAkOverwrite}) bar->addWidget(b);
    bar->addSpacing(16);
    bar->addWidget(btnGlobAend);
    bar->addStretch(1);
    bar->addWidget(btnStart);
    outer->addLayout(bar);

    // Quick search and filters; the buttons look like the MP3 page's.
    auto* find = new QHBoxLayout;
    // Copies text, hint and icon from the page's button at this moment; a null button gives a
    // plain toggle without text.
    auto toggle = [this](const char* name, QToolButton* like) {
        QToolButton* b = Button(this, name, like ? like->text() : QString(), like ? like->toolTip() : QString());
        b->setCheckable(true);
        if (like) b->setIcon(like->icon());
        return b;
    };
    auto* lbSuche = new QLabel(QStringLiteral("Schnellsuche"), this);
    edSchnellsucheMP3 = new QLineEdit(this);
    edSchnellsucheMP3->setObjectName(QStringLiteral("edSchnellsucheMP3"));
    edSchnellsucheMP3->installEventFilter(this);
    lbSuche->setBuddy(edSchnellsucheMP3);
    spFilterMP3 = toggle("spFilterMP3", page_->spFilterMP3);
    spMP3FilterArtist = toggle("spMP3FilterArtist", page_->spMP3FilterArtist);
    spMP3FilterAlbum = toggle("spMP3FilterAlbum", page_->spMP3FilterAlbum);
    auto* lbArtist = new QLabel(QStringLiteral("Artist"), this);
    auto* lbAlbum = new QLabel(QStringLiteral("Album"), this);
    auto* lbGenre = new QLabel(QStringLiteral("Genre"), this);
    cboMP3Genre = new TDBComboBox(this, QStringLiteral("cboMP3Genre"));
    // Bound to the staged query, the box shows the genre of the current row and edits that row. It
    // also supplies the list for the grid's genre editor and for the dialog of global changes.
    cboMP3Genre->SetDataSource(&dsMem);
    cboMP3Genre->SetDataField(QStringLiteral("IDV2Genre"));
    cboMP3Genre->setEditable(true);
    cboMP3Genre->setMaxVisibleItems(16);
    cboMP3Genre->setMinimumContentsLength(14);
    cboMP3Genre->addItems(page_->MP3GenresMusic);
    lbGenre->setBuddy(cboMP3Genre);
    find->addWidget(lbSuche);
    find->addWidget(edSchnellsucheMP3);
    find->addWidget(spFilterMP3);
    find->addSpacing(16);
    for (QWidget* x : std::initializer_list<QWidget*>{lbArtist, spMP3FilterArtist, lbAlbum, spMP3FilterAlbum}) find->addWidget(x);
    find->addSpacing(16);
    find->addWidget(lbGenre);
    find->addWidget(cboMP3Genre);
    find->addStretch(1);
    outer->addLayout(find);

    auto* split = splRight = new QSplitter(Qt::Horizontal, this);
    grdMP3 = new TDBGrid(split, QStringLiteral("grdMP3"));
    grdMP3->SetDataSource(&dsMem);
    grdMP3->SetOptions(grdMP3->Options() | dgRowHighlight);
    panRight = new QWidget(split);
    panRight->setObjectName(QStringLiteral("panRight"));
    auto* rl = new QVBoxLayout(panRight);
    rl->setContentsMargins(0, 0, 0, 0);
    grdMP4 = new TDBGrid(panRight, QStringLiteral("grdMP4"));
    grdMP4->SetDataSource(&dsMP3);
    grdMP4->SetOptions(grdMP4->Options() & ~dgEditing);
    rl->addWidget(grdMP4);
    split->addWidget(grdMP3);
    split->addWidget(panRight);
    // The collection panel keeps its width when the window is resized; the staging list takes the rest.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    outer->addWidget(split, 1);

    // The handlers must be in place before the staged query is opened at the end of the
    // constructor, as its AfterOpen sets the labels and the first button state.
    BindMem();
    // Each click runs inside CallGuarded; the function is copied into the connection, since the
    // caller's lambda is gone by the time of the click.
    auto click = [this](QAbstractButton* b, std::function<void()> fn) {
        connect(b, &QAbstractButton::clicked, this, [fn](bool) { CallGuarded(fn); });
    };
    click(spDir, [this] {
        QString folder = edDir->text();
        if (SelectDirectory(QStringLiteral("Verzeichnis der neuen Dateien:"), folder, folder)) {
            edDir->setText(folder);
            edDirAcceptDirectory(folder);
        }
    });
    connect(edDir, &QLineEdit::returnPressed, this, [this] { CallGuarded([this] { edDirAcceptDirectory(edDir->text()); }); });
    click(spAkCopy, [this] { spAkClick(1); });
    click(spAkCopyNo, [this] { spAkClick(2); });
    click(spAkOverwrite, [this] { spAkClick(3); });
    click(spMSave, [this] { spMSaveClick(); });
    click(spMAbort, [this] { spMAbortClick(); });
    click(spMDelete, [this] { spMDeleteClick(); });
    click(btnStart, [this] { btnStartClick(); });
    click(btnGlobAend, [this] { btnGlobAendClick(); });
    click(spFilterMP3, [this] { spFilterMP3Click(); });
    click(spMP3FilterArtist, [this] { spMP3FilterAClick(); });
    click(spMP3FilterAlbum, [this] { spMP3FilterAClick(); });
    // textEdited reports only what the user types, so setting the text from code starts no search.
    connect(edSchnellsucheMP3, &QLineEdit::textEdited, this, [this] { CallGuarded([this] { edSchnellsucheMP3Change(); }); });
    grdMP3->OnSelectEditor = [this](TDBGrid*, int, TField* f, QWidget*& editor) { grdMP3SelectEditor(f, editor); };
    auto* popMP3Del = new QMenu(this);
    popMP3Del->setObjectName(QStringLiteral("popMP3Del"));
    QAction* mnMP3Del = popMP3Del->addAction(QStringLiteral("Lösche Datensatz und Datei"));
    mnMP3Del->setObjectName(QStringLiteral("mnMP3Del"));
    connect(mnMP3Del, &QAction::triggered, this, [this] { CallGuarded([this] { mnMP3DelClick(); }); });
    spMDelete->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spMDelete, &QToolButton::customContextMenuRequested, this, [this, popMP3Del, mnMP3Del](const QPoint&) {
        // The menu item's state is worked out when the menu is requested, because rows and edit
        // state change without telling the menu.
        mnMP3Del->setEnabled(Staging.qMem()->Active() && !Staging.qMem()->IsEmpty() && !AppContext().ReadOnlyMode);
        popMP3Del->popup(spMDelete->mapToGlobal(QPoint(0, spMDelete->height())));
    });

    // The collection view, read-only beside the staged files.
    qMP3.Connection = page_->Db();
    AttachGenericEvents(&qMP3, geOpen | geClose);
    qMP3.SQL.SetText(QStringLiteral("SELECT * FROM mp3 WHERE FileTyp=1\n ORDER BY IDV2Artist, IDV2Album, IDV2Track, IDV2Titel"));
    qMP3.SetReadOnly(true);
    // The fields look as on the MP3 page: labels, widths, shown columns and texts.
    qMP3.AfterOpen = [this](TDataSet* ds) {
        // Runs again after every reopening by spFilterMP3Click, since the settings belong to the
        // fields of the opened result. Fields are matched by name, and those the page lacks keep
        // their defaults.
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* f = ds->Fields(i);
            const TField* p = page_->qMP3.FindField(f->FieldName());
            if (!p) continue;
            f->SetDisplayLabel(p->DisplayLabel());
            f->SetDisplayWidth(p->DisplayWidth());
            f->SetVisible(p->Visible() && f->FieldName() != QLatin1String("Rating"));
            f->Tag = p->Tag;
            f->OnGetText = p->OnGetText;
        }
        // Comes after the copying on purpose: artist, album and title stay visible here even when
        // the page hides them.
        for (const char* n : {"IDV2Artist", "IDV2Album", "IDV2Titel"})
            if (TField* f = ds->FindField(QLatin1String(n))) f->SetVisible(true);
        ds->NotifyLayoutChange();
    };
    qMP3.Open();
    // Opened last, when handlers and buttons exist.
    Staging.qMem()->Open();
}

TfrmMP3Integrieren::~TfrmMP3Integrieren()
{
    CallGuarded([this] { SaveLayout(); });
    // The handlers capture this window and switch its buttons. They are removed before the queries
    // are closed, or closing would call SetButtons in the middle of the destruction.
    TZQuery* m = Staging.qMem();
    m->AfterOpen = m->AfterClose = m->AfterEdit = m->AfterInsert = m->AfterPost = m->AfterCancel = m->AfterDelete =
        m->BeforePost = nullptr;
    qMP3.AfterOpen = nullptr;
    qMP3.Close();
    m->Close();
}

void TfrmMP3Integrieren::closeEvent(QCloseEvent* e)
{
    // Kept for the next use.
    e->ignore();
    // Hidden instead of closed, the window keeps its staged rows, and the panel width is saved
    // only by the destructor.
    hide();
}

void TfrmMP3Integrieren::BindMem()
{
    TZQuery* m = Staging.qMem();
    m->AfterOpen = [this](TDataSet* ds) {
        const char* labels[][2] = {{"IDV2Artist", "Artist"}, {"IDV2Album", "Album"},       {"IDV2Titel", "Titel"},
                                   {"IDV2Year", "Jahr"},     {"IDV2Track", "Track"},       {"IDV2Comment", "Bemerkung"},
                                   {"IDV2Genre", "Genre"},   {"FileBitrate", "Bitrate"},   {"FileDuration", "Dauer"},
                                   {"FileSize", "Dateigröße"}, {"Action", "Aktion"},       {"MP3_ID", "MP3 ID"}};
        for (const auto& l : labels)
            if (TField* f = ds->FindField(QLatin1String(l[0]))) {
                f->SetDisplayLabel(QString::fromUtf8(l[1]));
                // Short text fields, with a size of up to 20, get a width of 6, longer ones 18.
                if (f->IsStringType()) f->SetDisplayWidth(f->Size() <= 20 ? 6 : 18);
            }
        for (const char* n : {"MP3_ID", "ID"})
            if (TField* f = ds->FindField(QLatin1String(n))) f->SetVisible(false);
        ds->FieldByName(QStringLiteral("FileSize"))->OnGetText = [](TField* x, QString& t, bool) { t = MP3SizeText(x->Value()); };
        ds->FieldByName(QStringLiteral("FileDuration"))->OnGetText = [](TField* x, QString& t, bool) {
            t = MP3DurationText(x->Value());
        };
        TField* action = ds->FieldByName(QStringLiteral("Action"));
        // Cannot be typed into in the grid; spAkClick lifts the lock for its own assignment.
        action->SetReadOnly(true);
        action->OnGetText = [](TField* x, QString& t, bool) {
            const int a = x->IsNull() ? 0 : x->AsInteger();
            // A 2 shows kActions[1]. Null and 0 show nothing, and a number outside 1 to 3 shows a
            // question mark instead of reading past the array.
            t = a == 0 ? QString() : a >= 1 && a <= 3 ? QString::fromUtf8(kActions[a - 1]) : QStringLiteral("?");
        };
        ds->NotifyLayoutChange();
        SetButtons(0);
    };
    m->AfterClose = [this](TDataSet*) { SetButtons(2); };
    m->AfterEdit = [this](TDataSet*) { SetButtons(1); };
    m->AfterInsert = m->AfterEdit;
    m->AfterPost = [this](TDataSet*) { SetButtons(0); };
    m->AfterCancel = m->AfterPost;
    m->AfterDelete = m->AfterPost;
    m->BeforePost = [this](TDataSet* ds) { qMemBeforePost(ds); };
    // Compared as they stand, as the staged values were taken.
    m->OnFilterRecord = [this](TDataSet* ds) {
        // A filter that is off lets each row pass. The comparison uses the values remembered by
        // spMP3FilterAClick and not those of the current row, which changes while the rows are
        // being tested. It is exact, including upper and lower case.
        return (!filterArtist_ || ds->FieldByName(QStringLiteral("IDV2Artist"))->AsString() == filterArtistValue_) &&
               (!filterAlbum_ || ds->FieldByName(QStringLiteral("IDV2Album"))->AsString() == filterAlbumValue_);
    };
    grdMP3->OnDrawColumnCell = [](TDBGrid* grid, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                                  TGridCanvas& canvas) {
        SetGridDrawFocusRect(grid, rect, state, canvas);
        // Selection wins over the colour of the action, so the white-on-dark look of the current
        // cell does not depend on Action.
        if (state.Selected || state.Focused) {
            canvas.BrushColor = clNavy;
            canvas.FontColor = clWindow;
        } else if (field && field->FieldName() == QLatin1String("Action")) {
            const int a = field->IsNull() ? 0 : field->AsInteger();
            TColor c = a == 1 ? 0xA0FFA0 : a == 2 ? 0xA0A0FF : a == 3 ? 0xA0FFFF : clBtnFace;
            if (state.Highlighted) {
                const QColor q = ToQColor(c);
                // Flips the low five bits of each colour part, so the highlighted row differs
                // slightly yet keeps its hue: 0xFF becomes 0xE0 and 0xA0 becomes 0xBF.
                c = RGBToColor(q.red() ^ 0x1F, q.green() ^ 0x1F, q.blue() ^ 0x1F);
            }
            canvas.BrushColor = c;
        }
        SetGridDrawColorSort(grid, field, state, canvas);
        // The fill comes after the last change of the colours and before the text; later it would
        // cover what the default drawing puts into the cell.
        canvas.FillRect(rect);
        grid->DefaultDrawColumnCell(rect, dataCol, field, state);
    };
}

// what is 0 while browsing, 1 while a row is edited and 2 after closing. The 2 counts as closed
// without asking Active(). Save and abort work only during an edit.
void TfrmMP3Integrieren::SetButtons(int what)
{
    TZQuery* m = Staging.qMem();
    const bool open = what != 2 && m->Active();
    spMSave->setEnabled(what == 1);
    spMAbort->setEnabled(what == 1);
    // Stays enabled during an edit, where spMDeleteClick drops the edit instead of the row.
    spMDelete->setEnabled(open && !m->IsEmpty());
    for (QWidget* b : std::initializer_list<QWidget*>{spAkCopy, spAkCopyNo, spAkOverwrite, btnStart, btnGlobAend})
        b->setEnabled(open);
}

void TfrmMP3Integrieren::edDirAcceptDirectory(const QString& folder)
{
    // Text that names no folder is ignored, and the rows staged before stay.
    if (!QFileInfo(folder).isDir()) return;
    TRACE(QStringLiteral("edDirAcceptDirectory"));
    // The files are counted first, with the same types as the staging, to give the bar its range.
    TMP3ProgressWindow progress(this, CountMP3Files(folder, page_->Types(), true));
    // Kept in canonical form as the folder within which mnMP3DelClick may delete files.
    StagedFolder = QFileInfo(folder).canonicalFilePath();
    TZQuery* m = Staging.qMem();
    m->DisableControls();
    // A guard object, so the controls are switched on again even if staging fails half way.
    struct Enable {
        TDataSet* ds;
        ~Enable() { ds->EnableControls(); }
    } enable{m};
    Staging.Stage(folder, qMP3.Connection, page_->Types(), [&progress](int, const QString&) { progress.Step(); });
    // A filter still switched on is applied to the new rows too, with the artist and album it
    // remembered earlier.
    if (m->Filtered()) m->ApplyFilter();
}

// Sets the action of the current row only and leaves the row in edit state; it is stored with the
// next post. Since Action is not among the tags compared in qMemBeforePost, such a post alone does
// not touch the file.
void TfrmMP3Integrieren::spAkClick(int action)
{
    TZQuery* m = Staging.qMem();
    if (!m->Active() || m->IsEmpty()) return;
    if (!m->IsEditing()) m->Edit();
    TField* f = m->FieldByName(QStringLiteral("Action"));
    f->SetReadOnly(false);
    f->SetAsInteger(action);
    f->SetReadOnly(true);
}

void TfrmMP3Integrieren::btnStartClick() { ShowMessage(QStringLiteral("Leider derzeit nicht unterstützt.")); }

void TfrmMP3Integrieren::spMSaveClick()
{
    if (Staging.qMem()->IsEditing()) Staging.qMem()->Post();
}

void TfrmMP3Integrieren::spMAbortClick()
{
    if (Staging.qMem()->IsEditing()) Staging.qMem()->Cancel();
}

void TfrmMP3Integrieren::spMDeleteClick()
{
    TZQuery* m = Staging.qMem();
    if (!m->Active() || m->IsEmpty()) return;
    // During an edit the first click only takes back the changes; a second one deletes the row.
    // The file on disk stays in either case, in contrast to mnMP3DelClick.
    if (m->IsEditing()) m->Cancel();
    else m->Delete();
}

void TfrmMP3Integrieren::mnMP3DelClick()
{
    TZQuery* m = Staging.qMem();
    if (!m->Active() || m->IsEmpty() || AppContext().ReadOnlyMode) return;
    if (m->IsEditing()) {
        m->Cancel();
        return;
    }
    // Read before the row is deleted, as the path is not available from it afterwards.
    const QString path = m->FieldByName(QStringLiteral("Handbuch"))->AsString();
    if (MessageDlg(LangConstRaw(8), LangConstText(9) + QStringLiteral("\n\n") + path, mtConfirmation, mbYesNo) != mrYes)
        return;
    const int before = m->RecordCount();
    m->Delete();
    // An unchanged count means that the row was not deleted, and then its file has to stay as
    // well.
    if (m->RecordCount() == before || !QFileInfo::exists(path)) return;
    // Only a media file of the folder that was staged.
    if (!MP3FileDeletable(path, {StagedFolder}, page_->Types().Music, page_->Types().Video)) {
        // The row is gone at this point, but the file remains and the log says so.
        ErrMsgLog(QStringLiteral("File kept (not a media file of the staged folder): ") + path, 0, TColor(0xC0C0FF));
        return;
    }
    if (!QFile::remove(path)) ErrMsgLog(QStringLiteral("E: Cannot delete file: ") + path, 0, TColor(0xC0C0FF));
}

// A staged row's tag edits go into its file at once; the file's other frames stay.
void TfrmMP3Integrieren::qMemBeforePost(TDataSet* ds)
{
    // An inserted row is being taken from a file, so there is nothing to write back.
    if (ds->State() == dsInsert) return;
    const QString path = ds->FieldByName(QStringLiteral("Handbuch"))->AsString();
    // Rows of other file types, or whose file has disappeared, are still posted; only the writing
    // is skipped.
    if (!IsMp3(path) || !QFileInfo(path).isFile()) return;
    bool changed = false;
    for (const char* n : {"IDV2Artist", "IDV2Album", "IDV2Titel", "IDV2Year", "IDV2Track", "IDV2Comment", "IDV2Genre"}) {
        TField* f = ds->FieldByName(QLatin1String(n));
        // Old and new values of the tag fields are compared, so posting an unchanged row does not
        // rewrite its file.
        if (f->OldValue() != f->Value()) changed = true;
    }
    if (!changed) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The tags are read from the file first and then overwritten one by one, so whatever else the
    // structure carries goes back unchanged.
    TMP3Tags t = ReadMP3File(path).Tags;
    auto s = [ds](const char* n) { return ds->FieldByName(QLatin1String(n))->AsString(); };
    t.Artist = s("IDV2Artist");
    t.Album = s("IDV2Album");
    t.Titel = s("IDV2Titel");
    t.Year = s("IDV2Year");
    t.Comment = s("IDV2Comment");
    t.Genre = s("IDV2Genre");
    // Taken as a variant and not as text like the others, so the field's own type is passed on.
    t.Track = ds->FieldByName(QStringLiteral("IDV2Track"))->Value();
    WriteMP3Tags(path, t);
}

// ---- quick search, filters and global changes ------------------------------------

bool TfrmMP3Integrieren::eventFilter(QObject* o, QEvent* e)
{
    if (o == edSchnellsucheMP3 && e->type() == QEvent::KeyPress) {
        // A key the quick search has used is swallowed here; the others go on to the edit as
        // usual.
        if (MP3QuickSearchKey(static_cast<QKeyEvent*>(e), spFilterMP3, edSchnellsucheMP3, [this] { spFilterMP3Click(); }))
            return true;
    }
    return TForm::eventFilter(o, e);
}

// Rebuilds the collection query from the state of the three toggles and the search text. It is
// called by the toggles, by typing while the search filter is on and by the quick search keys.
void TfrmMP3Integrieren::spFilterMP3Click()
{
    TRACE(QStringLiteral("TfrmMP3Integrieren.spFilterMP3Click"));
    TZQuery* m = Staging.qMem();
    const bool staged = m->Active() && !m->IsEmpty();
    TMP3Filter f;
    f.Search = spFilterMP3->isChecked();
    f.SearchText = edSchnellsucheMP3->text();
    f.Artist = spMP3FilterArtist->isChecked();
    f.Album = spMP3FilterAlbum->isChecked();
    // With no staged row the filter values are empty strings, although the toggles are still
    // passed on as they are.
    f.ArtistValue = staged ? m->FieldByName(QStringLiteral("IDV2Artist"))->AsString() : QString();
    f.AlbumValue = staged ? m->FieldByName(QStringLiteral("IDV2Album"))->AsString() : QString();
    // The current record is remembered before the query is closed. If the new result still holds
    // it, it is selected again below; if not, the query stays where it opened.
    const qint64 id = qMP3.Active() && !qMP3.IsEmpty() ? qMP3.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qMP3.DisableControls();
    struct Restore {
        TDataSet* ds;
        ~Restore()
        {
            ds->EnableControls();
            QApplication::restoreOverrideCursor();
        }
    } restore{&qMP3};
    const TMP3Statement st = MP3OpenSQL(f, qMP3.Connection->Kind());
    qMP3.Close();
    // Text first, parameters second: the parameters are looked up by name in the statement just
    // set.
    qMP3.SQL.SetText(st.Text());
    for (const auto& p : st.Params) qMP3.ParamByName(p.first)->SetValue(p.second);
    qMP3.Open();
    if (id > 0 && qMP3.Locate(QStringLiteral("ID"), id)) AppContext().CentreRecord(&qMP3);
}

void TfrmMP3Integrieren::spMP3FilterAClick()
{
    TRACE(QStringLiteral("TfrmMP3Integrieren.spMP3FilterAClick"));
    // The collection comes first because it reads artist and album from the current staged row,
    // and filtering the staged list below may make another row current.
    spFilterMP3Click();
    TZQuery* m = Staging.qMem();
    if (!m->Active()) return;
    const bool staged = !m->IsEmpty();
    m->DisableControls();
    struct Enable {
        TDataSet* ds;
        ~Enable() { ds->EnableControls(); }
    } enable{m};
    filterArtist_ = spMP3FilterArtist->isChecked();
    filterAlbum_ = spMP3FilterAlbum->isChecked();
    // Both values are taken before the filter is switched, so they come from the row the user was
    // on.
    filterArtistValue_ = staged ? m->FieldByName(QStringLiteral("IDV2Artist"))->AsString() : QString();
    filterAlbumValue_ = staged ? m->FieldByName(QStringLiteral("IDV2Album"))->AsString() : QString();
    m->SetFiltered(filterArtist_ || filterAlbum_);
    // Needed besides SetFiltered: going from artist alone to artist and album leaves Filtered at
    // true, while the condition behind it has changed.
    m->ApplyFilter();
}

void TfrmMP3Integrieren::edSchnellsucheMP3Change()
{
    // With the filter on, each edit reruns the query; with it off, the list stays complete and
    // only the position moves to a match.
    if (spFilterMP3->isChecked()) {
        spFilterMP3Click();
        return;
    }
    if (MP3QuickLocate(qMP3, edSchnellsucheMP3->text())) AppContext().CentreRecord(&qMP3);
}

void TfrmMP3Integrieren::btnGlobAendClick()
{
    TZQuery* m = Staging.qMem();
    if (!m->Active() || m->IsEmpty()) return;
    TRACE(QStringLiteral("TfrmMP3Integrieren.btnGlobAendClick"));
    m->CheckBrowseMode();
    TfrmMP3Aend dlg(this);
    dlg.edAlbum->setText(m->FieldByName(QStringLiteral("IDV2Album"))->AsString());
    dlg.edArtist->setText(m->FieldByName(QStringLiteral("IDV2Artist"))->AsString());
    dlg.edJahr->setText(m->FieldByName(QStringLiteral("IDV2Year"))->AsString());
    for (int i = 0; i < cboMP3Genre->count(); ++i) dlg.cboGenre->addItem(cboMP3Genre->itemText(i));
    // Selects a genre from the list. For one that is not listed findText gives -1, and the next
    // line then puts the text into the edit part.
    dlg.cboGenre->setCurrentIndex(cboMP3Genre->findText(cboMP3Genre->currentText()));
    dlg.cboGenre->setCurrentText(cboMP3Genre->currentText());
    // Prefilling has ticked boxes through the dialog's change handlers. They are cleared here, and
    // chkClick is called by hand because setChecked does not trigger it; OK starts out disabled.
    for (QCheckBox* c : {dlg.chkAlbum, dlg.chkArtist, dlg.chkGenre, dlg.chkJahr}) c->setChecked(false);
    dlg.chkClick();
    if (ExecModal(&dlg, [&dlg] { return TModalResult(dlg.exec()); }) != mrOK) return;
    // Artist and album are never set to empty text. Year and genre are, if their box is ticked.
    const bool artist = dlg.chkArtist->isChecked() && !dlg.edArtist->text().isEmpty();
    const bool album = dlg.chkAlbum->isChecked() && !dlg.edAlbum->text().isEmpty();
    const bool jahr = dlg.chkJahr->isChecked(), genre = dlg.chkGenre->isChecked(), comment = dlg.chkComment->isChecked();
    const QString vArtist = dlg.edArtist->text(), vAlbum = dlg.edAlbum->text(), vJahr = dlg.edJahr->text(),
                  vGenre = dlg.cboGenre->currentText();
    m->DisableControls();
    struct Enable {
        TDataSet* ds;
        ~Enable() { ds->EnableControls(); }
    } enable{m};
    // Opens the edit only for a value that really differs. A row that already has the wanted album
    // and no other change is not edited, so it is not posted and its file is not rewritten.
    auto set = [m](bool on, const char* name, const QString& value) {
        TField* f = m->FieldByName(QLatin1String(name));
        if (!on || f->AsString() == value) return;
        if (!m->IsEditing()) m->Edit();
        f->SetAsString(value);
    };
    // A posted row stays in place until the list is filtered again, so the next row is always the one after it.
    for (m->First(); !m->Eof(); m->Next()) {
        set(artist, "IDV2Artist", vArtist);
        set(album, "IDV2Album", vAlbum);
        set(jahr, "IDV2Year", vJahr);
        set(genre, "IDV2Genre", vGenre);
        TField* c = m->FieldByName(QStringLiteral("IDV2Comment"));
        if (comment && !c->AsString().isEmpty()) {
            if (!m->IsEditing()) m->Edit();
            c->Clear();
        }
        // The changes of a row are gathered in one edit, so its file is written once and not once
        // per field.
        if (m->IsEditing()) m->Post();  // writes the file
    }
    // Only now may rows drop out: with a filter on one artist and a change to another, the changed
    // rows no longer match and leave the list.
    if (m->Filtered()) m->ApplyFilter();
    m->First();
}

void TfrmMP3Integrieren::grdMP3SelectEditor(TField* field, QWidget*& editor)
{
    if (!field || AppContext().ReadOnlyMode) return;
    if (field->FieldName() != QLatin1String("IDV2Genre")) return;
    // One combo box is made at first use and serves every later genre cell.
    if (!genreEditor_) {
        genreEditor_ = new TDBComboBox(this, QStringLiteral("grdMP3Genre"));
        genreEditor_->hide();
    }
    // The grid's editor is replaced only when the copy succeeds; otherwise the argument is left as
    // it came.
    if (CopyObject(cboMP3Genre, genreEditor_, GridContext().GridFocusRect)) editor = genreEditor_;
}

// ---- layout ----------------------------------------------------------------------

void TfrmMP3Integrieren::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Later shows keep the width the user has set. SaveLayout also relies on shown_.
    if (!shown_) {
        shown_ = true;
        CallGuarded([this] { FormShow(); });
    }
}

void TfrmMP3Integrieren::FormShow()
{
    int w = -1;  // none kept: two fifths of the window
    const QString file = GridContext().TableFile;
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        TStringList list;
        LoadStringsUTF8(list, file);
        const QString value = list.Values(objectName());
        if (!value.isEmpty()) {
            bool ok = false;
            // The width is the part before the first semicolon: "420;1" gives 420. If it is not a
            // number, the panel's present width is used.
            w = value.section(QLatin1Char(';'), 0, 0).trimmed().toInt(&ok);
            if (!ok) w = panRight->width();
            // On a screen 1920 pixels wide the panel gets at most 1720, so a width kept from a
            // larger screen leaves room for the staged list.
            if (const QScreen* s = screen()) w = std::min(w, s->geometry().width() - 200);
        }
    }
    auto apply = [this, w] {
        const QList<int> sizes = splRight->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total <= 0) return;
        // With a total of 1000 and nothing kept, the panel gets 400 and the list 600. A kept width
        // of 1300 is cut to 1000.
        const int right = std::clamp(w >= 0 ? w : total * 2 / 5, 0, total);
        splRight->setSizes({total - right, right});
    };
    // Forces the layout to be worked out now; before that the splitter may have no sizes, and
    // apply would return without doing anything.
    if (layout()) layout()->activate();
    apply();
    // The maximised size may come after the first show.
    QTimer::singleShot(0, this, apply);
}

void TfrmMP3Integrieren::SaveLayout()
{
    const QString file = GridContext().TableFile;
    // A window that was never shown has no meaningful panel width, and saving it would replace the
    // one kept before.
    if (file.isEmpty() || !shown_) return;
    TStringList list;
    // Loaded first so that the entries of other windows are written back along with this one.
    if (QFileInfo::exists(file)) LoadStringsUTF8(list, file);
    const QString value = QString::number(panRight->width());
    if (list.Values(objectName()) == value) return;
    list.SetValues(objectName(), value);
    SaveStringsUTF8(list, file);
}
