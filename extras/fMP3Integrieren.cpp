#include "extras/fMP3Integrieren.h"

#include "common/FormBuild.h"
#include "common/GridDraw.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "extras/MP3Page.h"
#include "extras/uMP3.h"
#include "extras/uMP3Tag.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBGrid.h"

#include <QApplication>
#include <QCloseEvent>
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
const char* const kActions[3] = {"Kopieren", "nicht Kopieren", "Überschreibe bestehende Datei"};

bool IsMp3(const QString& path) { return path.toLower().endsWith(QLatin1String(".mp3")); }
}  // namespace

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
    for (QToolButton* b : {spMSave, spMAbort, spMDelete}) bar->addWidget(b);
    bar->addSpacing(16);
    for (QToolButton* b : {spAkCopy, spAkCopyNo, spAkOverwrite}) bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(btnStart);
    outer->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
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
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    outer->addWidget(split, 1);

    BindMem();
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
    auto* popMP3Del = new QMenu(this);
    popMP3Del->setObjectName(QStringLiteral("popMP3Del"));
    QAction* mnMP3Del = popMP3Del->addAction(QStringLiteral("Lösche Datensatz und Datei"));
    mnMP3Del->setObjectName(QStringLiteral("mnMP3Del"));
    connect(mnMP3Del, &QAction::triggered, this, [this] { CallGuarded([this] { mnMP3DelClick(); }); });
    spMDelete->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spMDelete, &QToolButton::customContextMenuRequested, this, [this, popMP3Del, mnMP3Del](const QPoint&) {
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
        for (const char* n : {"IDV2Artist", "IDV2Album", "IDV2Titel"})
            if (TField* f = ds->FindField(QLatin1String(n))) f->SetVisible(true);
        ds->NotifyLayoutChange();
    };
    qMP3.Open();
    Staging.qMem()->Open();
}

TfrmMP3Integrieren::~TfrmMP3Integrieren()
{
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
                if (f->IsStringType()) f->SetDisplayWidth(f->Size() <= 20 ? 6 : 18);
            }
        for (const char* n : {"MP3_ID", "ID"})
            if (TField* f = ds->FindField(QLatin1String(n))) f->SetVisible(false);
        ds->FieldByName(QStringLiteral("FileSize"))->OnGetText = [](TField* x, QString& t, bool) { t = MP3SizeText(x->Value()); };
        ds->FieldByName(QStringLiteral("FileDuration"))->OnGetText = [](TField* x, QString& t, bool) {
            t = MP3DurationText(x->Value());
        };
        TField* action = ds->FieldByName(QStringLiteral("Action"));
        action->SetReadOnly(true);
        action->OnGetText = [](TField* x, QString& t, bool) {
            const int a = x->IsNull() ? 0 : x->AsInteger();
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
    grdMP3->OnDrawColumnCell = [](TDBGrid* grid, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                                  TGridCanvas& canvas) {
        SetGridDrawFocusRect(grid, rect, state, canvas);
        if (state.Selected || state.Focused) {
            canvas.BrushColor = clNavy;
            canvas.FontColor = clWindow;
        } else if (field && field->FieldName() == QLatin1String("Action")) {
            const int a = field->IsNull() ? 0 : field->AsInteger();
            TColor c = a == 1 ? 0xA0FFA0 : a == 2 ? 0xA0A0FF : a == 3 ? 0xA0FFFF : clBtnFace;
            if (state.Highlighted) {
                const QColor q = ToQColor(c);
                c = RGBToColor(q.red() ^ 0x1F, q.green() ^ 0x1F, q.blue() ^ 0x1F);
            }
            canvas.BrushColor = c;
        }
        SetGridDrawColorSort(grid, field, state, canvas);
        canvas.FillRect(rect);
        grid->DefaultDrawColumnCell(rect, dataCol, field, state);
    };
}

void TfrmMP3Integrieren::SetButtons(int what)
{
    TZQuery* m = Staging.qMem();
    const bool open = what != 2 && m->Active();
    spMSave->setEnabled(what == 1);
    spMAbort->setEnabled(what == 1);
    spMDelete->setEnabled(open && !m->IsEmpty());
    for (QWidget* b : std::initializer_list<QWidget*>{spAkCopy, spAkCopyNo, spAkOverwrite, btnStart}) b->setEnabled(open);
}

void TfrmMP3Integrieren::edDirAcceptDirectory(const QString& folder)
{
    if (!QFileInfo(folder).isDir()) return;
    TRACE(QStringLiteral("edDirAcceptDirectory"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    StagedFolder = QFileInfo(folder).canonicalFilePath();
    Staging.Stage(folder, qMP3.Connection, page_->Types());
}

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
    const QString path = m->FieldByName(QStringLiteral("Handbuch"))->AsString();
    if (MessageDlg(LangConstRaw(8), LangConstText(9) + QStringLiteral("\n\n") + path, mtConfirmation, mbYesNo) != mrYes)
        return;
    const int before = m->RecordCount();
    m->Delete();
    if (m->RecordCount() == before || !QFileInfo::exists(path)) return;
    // Only a media file of the folder that was staged.
    if (!MP3FileDeletable(path, {StagedFolder}, page_->Types().Music, page_->Types().Video)) {
        ErrMsgLog(QStringLiteral("File kept (not a media file of the staged folder): ") + path, 0, TColor(0xC0C0FF));
        return;
    }
    if (!QFile::remove(path)) ErrMsgLog(QStringLiteral("E: Cannot delete file: ") + path, 0, TColor(0xC0C0FF));
}

// A staged row's tag edits go into its file at once; the file's other frames stay.
void TfrmMP3Integrieren::qMemBeforePost(TDataSet* ds)
{
    if (ds->State() == dsInsert) return;
    const QString path = ds->FieldByName(QStringLiteral("Handbuch"))->AsString();
    if (!IsMp3(path) || !QFileInfo(path).isFile()) return;
    bool changed = false;
    for (const char* n : {"IDV2Artist", "IDV2Album", "IDV2Titel", "IDV2Year", "IDV2Track", "IDV2Comment", "IDV2Genre"}) {
        TField* f = ds->FieldByName(QLatin1String(n));
        if (f->OldValue() != f->Value()) changed = true;
    }
    if (!changed) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    TMP3Tags t = ReadMP3File(path).Tags;
    auto s = [ds](const char* n) { return ds->FieldByName(QLatin1String(n))->AsString(); };
    t.Artist = s("IDV2Artist");
    t.Album = s("IDV2Album");
    t.Titel = s("IDV2Titel");
    t.Year = s("IDV2Year");
    t.Comment = s("IDV2Comment");
    t.Genre = s("IDV2Genre");
    t.Track = ds->FieldByName(QStringLiteral("IDV2Track"))->Value();
    WriteMP3Tags(path, t);
}
