#pragma once
// The import window "Neue Dateien integrieren": the music files of a folder
// staged in memory with a proposed action each, beside the collection.
#include "extras/uMP3Import.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/forms/Form.h"

class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TDBGrid;
class TMP3Page;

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

    QLineEdit* edDir = nullptr;
    QToolButton* spDir = nullptr;
    TDBGrid* grdMP3 = nullptr;
    TDBGrid* grdMP4 = nullptr;
    QWidget* panRight = nullptr;
    QToolButton *spAkCopy = nullptr, *spAkCopyNo = nullptr, *spAkOverwrite = nullptr;
    QToolButton *spMSave = nullptr, *spMAbort = nullptr, *spMDelete = nullptr;
    QPushButton* btnStart = nullptr;

private:
    void closeEvent(QCloseEvent* e) override;
    void BindMem();
    void SetButtons(int what);  // 0 open/after post, 1 editing, 2 closed
    void qMemBeforePost(TDataSet* ds);
    TMP3Page* page_;
};
