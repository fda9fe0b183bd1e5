#pragma once
// The import window "Neue Dateien integrieren": the music files of a folder
// staged in memory with a proposed action each, beside the collection.
#include "extras/uMP3Import.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Form.h"

class QLineEdit;
class QPushButton;
class QSplitter;
class TDBComboBox;
class TField;
class TfrmPBar;
class QToolButton;
class QWidget;
class TDBGrid;
class TMP3Page;

// The program's progress window over a folder walk of `maximum` files (hourglass
// cursor meanwhile); Step moves the bar and lets the window repaint.
class TMP3ProgressWindow {
public:
    TMP3ProgressWindow(QWidget* owner, int maximum);
    ~TMP3ProgressWindow();
    void Step();
    TfrmPBar* Bar() const { return bar_; }

private:
    TfrmPBar* bar_ = nullptr;
    int step_ = 30;
};

class TfrmMP3Integrieren : public TForm {
public:
    TfrmMP3Integrieren(TMP3Page* page, QWidget* owner);
    ~TfrmMP3Integrieren() override;

    TMP3Staging Staging;
    TDataSource dsMem;
    TZQuery qMP3{QStringLiteral("qMP3")};  // the collection view
    TDataSource dsMP3{&qMP3, QStringLiteral("dsMP3")};
    QString StagedFolder;

    void edDirAcceptDirectory(const QString& folder);
    void spAkClick(int action);
    void btnStartClick();
    void spMSaveClick();
    void spMAbortClick();
    void spMDeleteClick();
    void mnMP3DelClick();
    // The collection view: quick search and the staged row's artist and album.
    void spFilterMP3Click();
    // The artist and album toggles: the view, then the staging list on the staged values.
    void spMP3FilterAClick();
    void edSchnellsucheMP3Change();
    void btnGlobAendClick();

    QLineEdit* edDir = nullptr;
    QToolButton* spDir = nullptr;
    TDBGrid* grdMP3 = nullptr;
    TDBGrid* grdMP4 = nullptr;
    QWidget* panRight = nullptr;
    QToolButton *spAkCopy = nullptr, *spAkCopyNo = nullptr, *spAkOverwrite = nullptr;
    QToolButton *spMSave = nullptr, *spMAbort = nullptr, *spMDelete = nullptr;
    QPushButton* btnStart = nullptr;
    QLineEdit* edSchnellsucheMP3 = nullptr;
    QToolButton *spFilterMP3 = nullptr, *spMP3FilterArtist = nullptr, *spMP3FilterAlbum = nullptr;
    TDBComboBox* cboMP3Genre = nullptr;
    QPushButton* btnGlobAend = nullptr;
    QSplitter* splRight = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void closeEvent(QCloseEvent* e) override;
    void FormShow();      // panRight's width from the layout file
    void SaveLayout();    // and back when the window goes
    void grdMP3SelectEditor(TField* field, QWidget*& editor);
    TDBComboBox* genreEditor_ = nullptr;
    bool shown_ = false;
    // The staging list's filter: the staged artist and album when a toggle went down.
    bool filterArtist_ = false, filterAlbum_ = false;
    QString filterArtistValue_, filterAlbumValue_;
    void BindMem();
    void SetButtons(int what);  // 0 open/after post, 1 editing, 2 closed
    void qMemBeforePost(TDataSet* ds);
    TMP3Page* page_;
};
