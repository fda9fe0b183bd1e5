// The MP3 page's tags and folders: reading and writing a title's tags, the changes to many rows, reading a folder in.
#include "extras/MP3Page.h"

#include "common/FieldTexts.h"
#include "common/FormBuild.h"
#include "common/GridContext.h"
#include "common/GridDraw.h"
#include "common/GridEditors.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DatasetEvents.h"
#include "db/Navigate.h"
#include "db/QueryFactory.h"
#include "db/RecordToolbar.h"
#include "db/uDatenbank.h"
#include "documents/TBildList.h"
#include "documents/THandbuchButtons.h"
#include "documents/uHandbuch.h"
#include "extras/fMP3Aend.h"
#include "extras/fMP3Integrieren.h"
#include "extras/uMP3.h"
#include "extras/uMP3Audio.h"
#include "extras/uMP3Tag.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"
#include "platform/widgets/DBGrid.h"
#include "settings/uCodedText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

using formbuild::Button;
using formbuild::Def;
using formbuild::Label;
using formbuild::Row;
using FT = TFieldType;

#include "extras/MP3Page_Internal.h"

namespace {
// Builds the tag record from the current field values, so during a post it already carries the new
// ones. The lyrics come from the Bemerkung column, and the track is passed as the field's raw
// value, not as text.
TMP3Tags RowTags(TDataSet* ds)
{
    auto s = [ds](const char* n) { return ds->FieldByName(QLatin1String(n))->AsString(); };
    TMP3Tags t;
    t.Artist = s("IDV2Artist");
    t.Album = s("IDV2Album");
    t.Titel = s("IDV2Titel");
    t.Year = s("IDV2Year");
    t.Genre = s("IDV2Genre");
    t.Comment = s("IDV2Comment");
    t.Copyright = s("IDV2Copyright");
    t.Encoder = s("IDV2Encoder");
    t.Language = s("IDV2Language");
    t.Link = s("IDV2Link");
    t.Lyrics = s("Bemerkung");
    t.Track = ds->FieldByName(QStringLiteral("IDV2Track"))->Value();
    return t;
}
}  // namespace

// The automatic write: only the row's own, unrenamed file, only when a tag column changed.
void TMP3Page::WriteRowTags()
{
    // OldValue holds the value from before the edit, so this method must run while the row is
    // still being posted. If Handbuch itself was changed, the tags are left alone.
    TField* h = qMP3.FieldByName(QStringLiteral("Handbuch"));
    if (h->OldValue().toString() != h->AsString()) return;
    const QString path = DirMacroToPath(h->AsString());
    if (!IsMp3(path) || !QFileInfo(path).isFile()) return;
    bool changed = false;
    // The same twelve columns that RowTags reads. A column added there must be added here too,
    // otherwise an edit to it alone would not reach the file.
    for (const char* n : {"IDV2Album", "IDV2Artist", "IDV2Comment", "IDV2Copyright", "IDV2Encoder", "IDV2Genre",
                          "IDV2Language", "IDV2Link", "IDV2Titel", "IDV2Track", "IDV2Year", "Bemerkung"}) {
        TField* f = qMP3.FieldByName(QLatin1String(n));
        if (f->OldValue() != f->Value()) changed = true;
    }
    if (!changed) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back on the exception path as well, which matters because
    // WriteMP3Tags can throw.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // Throws naming the file when it cannot be written: the post fails, the row stays in edit mode.
    WriteMP3Tags(path, RowTags(&qMP3));
}

// ---- tags ----------------------------------------------------------------------

void TMP3Page::mnMP3ID3TagReadClick()
{
    if (!qMP3.Active() || qMP3.IsEmpty()) return;
    TRACE(QStringLiteral("mnMP3ID3TagReadClick"));
    // Only rows with FileTyp 1 are handled, as in mnMP3IDTagSaveClick. Another type, a name
    // without .mp3 or a file that does not exist ends the call silently, with the row unchanged.
    if (qMP3.FieldByName(QStringLiteral("FileTyp"))->AsInteger() != 1) return;
    const QString path = RowFile();
    if (!IsMp3(path) || !QFileInfo(path).isFile()) return;
    MP3FillRow(&qMP3, path, 1, true);
}

// Goes through every row of the open query, not just the current one, and writes from the columns
// to the files; the rows themselves are not edited. Unlike WriteRowTags it does not look for
// changed columns first.
void TMP3Page::mnMP3IDTagSaveClick()
{
    if (!qMP3.Active()) return;
    TRACE(QStringLiteral("mnMP3IDTagSaveClick"));
    if (MessageDlg(LangConstText(114), mtConfirmation, mbYesNo) != mrYes) return;
    // Settles a pending edit before the loop leaves the row, and before the bookmark is taken.
    qMP3.CheckBrowseMode();
    const TBookmark at = qMP3.GetBookmark();
    // Keeps the grid and the bound controls from following each step of the loop.
    qMP3.DisableControls();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Cursor and controls come back however the method ends, also when writing a file throws.
    // Without this the grid would stay frozen after an error.
    struct Restore {
        TDataSet* ds;
        ~Restore()
        {
            QApplication::restoreOverrideCursor();
            ds->EnableControls();
        }
    } restore{&qMP3};
    for (qMP3.First(); !qMP3.Eof(); qMP3.Next()) {
        // continue still runs qMP3.Next() in the loop head, so a skipped row cannot hold up the
        // loop.
        if (qMP3.FieldByName(QStringLiteral("FileTyp"))->AsInteger() != 1) continue;
        const QString path = RowFile();
        if (!IsMp3(path) || !QFileInfo(path).isFile()) continue;
        AppContext().SetStatusText(path);
        // The result of WriteMP3Tags decides about the log line, so the log names only the files
        // for which it returned true.
        if (WriteMP3Tags(path, RowTags(&qMP3))) ErrMsgLog(QStringLiteral("Change in MP3 file: ") + path, 0);
    }
    if (qMP3.BookmarkValid(at)) qMP3.GotoBookmark(at);
}

void TMP3Page::spMExpClick()
{
    // Brings the menu entries up to date first; the menu then opens at the button's lower left
    // corner.
    popMP3Popup();
    popMP3->popup(spMExp->mapToGlobal(QPoint(0, spMExp->height())));
}

void TMP3Page::mnMP3GlobAendClick()
{
    if (!qMP3.Active() || qMP3.IsEmpty()) return;
    // Called for its effect on mnMP3GlobAend: the enabled state checked next is then current, even
    // if the menu was not opened before.
    popMP3Popup();
    if (!mnMP3GlobAend->isEnabled()) return;
    TRACE(QStringLiteral("mnMP3GlobAendClick"));
    qMP3.CheckBrowseMode();
    TfrmMP3Aend dlg(tabExtraMP3->window());
    // The current row only supplies suggestions. Album, artist, genre and year start unticked, so
    // a suggestion is not applied to the rows until its box is ticked.
    dlg.edAlbum->setText(qMP3.FieldByName(QStringLiteral("IDV2Album"))->AsString());
    dlg.edArtist->setText(qMP3.FieldByName(QStringLiteral("IDV2Artist"))->AsString());
    dlg.edJahr->setText(qMP3.FieldByName(QStringLiteral("IDV2Year"))->AsString());
    for (int i = 0; i < cboMP3Genre->count(); ++i) dlg.cboGenre->addItem(cboMP3Genre->itemText(i));
    dlg.cboGenre->setCurrentIndex(cboMP3Genre->currentIndex());
    // The index alone would lose a genre that is not in the list; on an editable combo box the
    // text carries it over.
    dlg.cboGenre->setCurrentText(cboMP3Genre->currentText());
    for (QCheckBox* c : {dlg.chkAlbum, dlg.chkArtist, dlg.chkGenre, dlg.chkJahr}) c->setChecked(false);
    dlg.chkClick();
    if (ExecModal(&dlg, [&dlg] { return TModalResult(dlg.exec()); }) != mrOK) return;
    // Every answer is taken before the first row changes.
    const bool artist = dlg.chkArtist->isChecked() && !dlg.edArtist->text().isEmpty();
    const bool album = dlg.chkAlbum->isChecked() && !dlg.edAlbum->text().isEmpty();
    const bool jahr = dlg.chkJahr->isChecked(), genre = dlg.chkGenre->isChecked(), comment = dlg.chkComment->isChecked();
    const QString vArtist = dlg.edArtist->text(), vAlbum = dlg.edAlbum->text(), vJahr = dlg.edJahr->text(),
                  vGenre = dlg.cboGenre->currentText();
    qMP3.DisableControls();
    struct Enable {
        TDataSet* ds;
        ~Enable() { ds->EnableControls(); }
    } enable{&qMP3};
    // Opens the row for editing only when a value really differs. A row that already has all the
    // values stays in browse mode, is not posted, and so its file is not written.
    auto set = [this](bool on, const char* name, const QString& value) {
        TField* f = qMP3.FieldByName(QLatin1String(name));
        if (!on || f->AsString() == value) return;
        if (!qMP3.IsEditing()) qMP3.Edit();
        f->SetAsString(value);
    };
    // Each row is posted on its own: its post writes its file, which no rollback could undo.
    for (qMP3.First(); !qMP3.Eof(); qMP3.Next()) {
        set(artist, "IDV2Artist", vArtist);
        set(album, "IDV2Album", vAlbum);
        set(jahr, "IDV2Year", vJahr);
        set(genre, "IDV2Genre", vGenre);
        TField* c = qMP3.FieldByName(QStringLiteral("IDV2Comment"));
        // The comment can only be removed, not replaced, and a row without one is not opened for
        // it.
        if (comment && !c->AsString().isEmpty()) {
            if (!qMP3.IsEditing()) qMP3.Edit();
            c->Clear();
        }
        if (qMP3.IsEditing()) qMP3.Post();
    }
}

// ---- folder reading ------------------------------------------------------------

void TMP3Page::mnMP3ReadVerzClick()
{
    if (ReadOnly()) return;
    // value(0) gives an empty string when the list is empty, where an index access would fail. The
    // dialog uses the same variable for the start folder and for the answer.
    QString folder = CollectionFolders.value(0);
    if (!SelectDirectory(QStringLiteral("Verzeichnis einlesen"), folder, folder)) return;
    if (!QFileInfo(folder).isDir()) return;
    ReadFolder(folder);
}

void TMP3Page::ReadFolder(const QString& folder)
{
    TRACE(QStringLiteral("mnMP3ReadVerzClick"));
    if (!QFileInfo(folder).isDir()) return;
    // The query is closed further down, so a pending edit has to be settled before the reading
    // starts.
    qMP3.CheckBrowseMode();
    // Counts with the same Types() as the reading below, so that the window's total fits the steps
    // it will get.
    TMP3ProgressWindow progress(tabExtraMP3->window(), CountMP3Files(folder, Types()));
    const TMP3ReadResult r = MP3ReadVerz(Db(), folder, Types(), [&progress](int n, const QString& path) {
        // The bar moves for each call, the status text only for each 30th: at 30, 60, 90 and so
        // on.
        if (n % 30 == 0) AppContext().SetStatusText(path);
        progress.Step();
    });
    // A folder the user read is one of the collection's folders from now on.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The canonical path resolves links, so two routes to one folder give the same entry. It is
    // empty when the folder no longer exists, and then nothing is added.
    if (!canonical.isEmpty() && !CollectionFolders.contains(canonical)) CollectionFolders << canonical;
    // The rows were read in through the connection and not through this query, which therefore has
    // to be opened afresh to show them.
    qMP3.Close();
    CheckMP3();
    // Replaces the last path the callback left in the status line, by the Unmet count or by
    // nothing when that is 0.
    AppContext().SetStatusText(r.Unmet > 0 ? QString::number(r.Unmet) : QString());
}

void TMP3Page::mnMP3IntegrierenClick()
{
    if (ReadOnly()) return;
    if (!frmMP3Integrieren) {
        frmMP3Integrieren = new TfrmMP3Integrieren(this, tabExtraMP3->window());
        // The window can be destroyed independently of the page. Resetting the pointer makes the
        // next click build a new one instead of using a dead object.
        connect(frmMP3Integrieren, &QObject::destroyed, this, [this] { frmMP3Integrieren = nullptr; });
    }
    // An open window is only brought to the front, keeping its size and focus; a hidden one is
    // shown again with the cursor in edDir.
    if (frmMP3Integrieren->isVisible()) {
        frmMP3Integrieren->raise();
        frmMP3Integrieren->activateWindow();
    } else {
        frmMP3Integrieren->showMaximized();
        frmMP3Integrieren->edDir->setFocus();
    }
}

