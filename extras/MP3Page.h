#pragma once
// The "MP3" page of the extras tab: the collection of music and video files
// (table mp3) with its artist/album tree, list, detail panel, rating, tags,
// folder reading and the player.
#include "extras/uMP3Import.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSlider;
class QTimer;
class QToolButton;
class QTreeWidget;
class QWidget;
class TDBComboBox;
class TDBGrid;
class TMP3Audio;
class TfrmMP3Integrieren;
class QKeyEvent;

// The keys of an MP3 quick search: Enter toggles the filter button, "*" puts
// it down; filterClick applies the button's state. True when the key was used.
bool MP3QuickSearchKey(QKeyEvent* k, QToolButton* filter, QLineEdit* edit, const std::function<void()>& filterClick);

class TMP3Page : public QObject {
public:
    TMP3Page(QWidget* tabExtraMP3, QObject* parent);
    ~TMP3Page() override;

    QWidget* const tabExtraMP3;
    TZQuery qMP3{QStringLiteral("qMP3")};
    TDataSource dsMP3{&qMP3, QStringLiteral("dsMP3")};

    // The folders whose files may be deleted with their rows: the collection
    // folder of the settings ([Programm] MP3Dir, the shell sets it) and the
    // folders read in this run.
    QStringList CollectionFolders;
    // Sound output, made on the first play press; tests put a fake here.
    std::function<std::unique_ptr<TMP3Audio>()> AudioFactory;
    TMP3Audio* Audio() const { return audio_.get(); }

    // Collection.
    void CheckMP3();
    void MP3Tree(int what);
    void MP3Open();
    void spFilterMP3Click();
    void tvMP3Change();
    void edSchnellsucheMP3Change();
    void rbMP3TypClick(int typ);
    void btnMP3RatingClick(int step);
    void popMP3Popup();
    void mnMP3DelClick();
    void spHandbuchMP3();
    const QVector<QPixmap>& MP3RatingImages() const { return ratingImages_; }
    QStringList MP3GenresMusic, MP3GenresVideo;

    // Tags.
    void mnMP3ID3TagReadClick();
    void mnMP3IDTagSaveClick();
    void spMExpClick();  // the menu popMP3 below the button
    void mnMP3GlobAendClick();
    // Folder reading and the import window.
    void mnMP3ReadVerzClick();
    void ReadFolder(const QString& folder);
    void mnMP3IntegrierenClick();
    TfrmMP3Integrieren* frmMP3Integrieren = nullptr;
    TMP3Types Types() const;
    TZConnection* Db() const;  // the main connection

    // Player.
    void spMP3PlayClick();
    void spMP3PauseClick();
    void spMP3StopClick();
    void tbMP3LautChange();
    void tbMP3ZeitChange();
    void tmrMP3Timer();
    void lbMP3PlayTitelDblClick();
    // The title ended (the player's status): the next playable row of the list.
    void MP3TitleEnded();
    int MP3PlayState = 0;  // 0 stopped, 1 playing, 2 paused
    bool MP3AudioReady = false;
    QString MP3PlayFile;
    qint64 MP3PlayID = 0;

    // Controls.
    QTreeWidget* tvMP3 = nullptr;
    TDBGrid* grdMP3 = nullptr;
    QToolButton *spMNew = nullptr, *spMCopy = nullptr, *spMSave = nullptr, *spMAbort = nullptr, *spMDelete = nullptr,
                *spMPrint = nullptr, *spMExp = nullptr;
    QLineEdit* edSchnellsucheMP3 = nullptr;
    QToolButton *spFilterMP3 = nullptr, *spMP3FilterArtist = nullptr, *spMP3FilterAlbum = nullptr,
                *spMP3FilterGenre = nullptr, *spMP3FilterTyp = nullptr;
    QCheckBox* chkMP3AendInFile = nullptr;
    QRadioButton *rbMP3Musik = nullptr, *rbMP3Video = nullptr;
    TDBComboBox* cboMP3Genre = nullptr;
    QLineEdit* DBEdit89 = nullptr;
    QToolButton *spHandbuch12 = nullptr, *spHandbuch12Exec = nullptr, *spMP3InfoEtikett = nullptr;
    QLabel* imgMP3Rating = nullptr;
    QToolButton *btnMP3RatingM = nullptr, *btnMP3RatingP = nullptr;
    QWidget* panMP3Play = nullptr;
    QToolButton *spMP3Play = nullptr, *spMP3Pause = nullptr, *spMP3Stop = nullptr;
    QSlider *tbMP3Laut = nullptr, *tbMP3Zeit = nullptr;
    QLabel *lbMP3Zeit = nullptr, *lbMP3PlayTitel = nullptr;
    QTimer* tmrMP3 = nullptr;
    class TBildList* BildMP3 = nullptr;  // the row's pictures
    QMenu* popMP3 = nullptr;
    QMenu* popMP3Del = nullptr;
    QAction *mnMP3GlobAend = nullptr, *mnMP3ReadVerz = nullptr, *mnMP3IDTagSave = nullptr, *mnMP3ID3TagRead = nullptr,
            *mnMP3Integrieren = nullptr, *mnMP3Del = nullptr;

private:
    bool eventFilter(QObject* o, QEvent* e) override;
    void CreateFields();
    void BuildControls();
    void BindEvents();
    void BuildRatingImages();
    void FillGenres();
    void SetButtons(int what);  // 0 after open/post, 1 editing, 2 closed
    void dsMP3DataChange();
    void qMP3BeforePost(TDataSet* ds);
    void WriteRowTags();
    void StartCurrentRow();
    void SetPlayState(int state);
    bool ReadOnly() const;
    qint64 CurrentID() const;
    QString RowFile() const;  // Handbuch with its placeholders expanded
    QVector<QPixmap> ratingImages_;
    std::unique_ptr<TMP3Audio> audio_;
    bool ownDeleteQuestion_ = false;
    qint64 deletingID_ = 0;
    bool changingBars_ = false;
};
