// The MP3 page's player: play, pause, stop, volume, position and the next title.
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

// ---- player --------------------------------------------------------------------

void TMP3Page::SetPlayState(int state)
{
    // The states the code distinguishes are 0 for stopped, 1 for playing and 2 for paused.
    // StartCurrentRow returns nothing, so MP3TitleEnded reads this value to learn whether a title
    // really started.
    MP3PlayState = state;
}

// Serves both for starting and for resuming. Paused on the very title the cursor stands on, it
// hands over to spMP3PauseClick, which resumes; on another row, or while playing, the current row
// starts from the beginning.
void TMP3Page::spMP3PlayClick()
{
    TRACE(QStringLiteral("spMP3PlayClick"));
    if (MP3PlayState == 2 && CurrentID() == MP3PlayID && MP3PlayID > 0) {
        spMP3PauseClick();
        return;
    }
    // The audio object is made at the first play, not with the page. After a failure MP3AudioReady
    // stays false, so the next click tries again.
    if (!MP3AudioReady) {
        audio_ = AudioFactory ? AudioFactory() : nullptr;
        const QString name = audio_ ? audio_->Name() : QStringLiteral("audio");
        if (!audio_) {
            ErrMsgLog(QStringLiteral("Error: Cannot load \"") + name + QStringLiteral("\"!"), 0, kLogRed);
        } else if (!audio_->Available()) {
            ErrMsgLog(QStringLiteral("Error: Cannot init \"") + name + QStringLiteral("\"!"), 0, kLogRed);
            // Dropped again, so that the audio_ checks elsewhere do not meet an object that failed
            // to start.
            audio_.reset();
        } else {
            MP3AudioReady = true;
            audio_->OnEnded = [this] { CallGuarded([this] { MP3TitleEnded(); }); };
            // The slider is only being matched to the player here, so its signals are held back
            // and do not set the volume again.
            const QSignalBlocker block(tbMP3Laut);
            // Inverse of the square in tbMP3LautChange: a volume of 0.25 gives sqrt(2500) = 50,
            // and slider 50 gives 50 * 50 / 10000 = 0.25 again.
            tbMP3Laut->setValue(int(std::lround(std::sqrt(audio_->Volume() * 10000))));
        }
    }
    // Also reached when no audio could be set up; StartCurrentRow then clears the display and
    // returns at its MP3AudioReady check.
    StartCurrentRow();
}

// The play steps on the current row. Whatever played before is stopped first,
// so that a title that cannot start never leaves the previous one sounding.
void TMP3Page::StartCurrentRow()
{
    if (audio_ && audio_->Loaded()) spMP3StopClick();
    // spMP3StopClick returns early when nothing is loaded, so the state, timer and title are reset
    // here as well. Each early return below therefore leaves state 0.
    SetPlayState(0);
    tmrMP3->stop();
    tbMP3Zeit->setEnabled(false);
    lbMP3PlayTitel->clear();
    if (!MP3AudioReady || !qMP3.Active() || qMP3.IsEmpty()) return;
    const QString path = RowFile();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    MP3PlayFile = path;
    MP3PlayID = CurrentID();
    const QString title = MP3PlayTitle(qMP3.FieldByName(QStringLiteral("IDV2Artist"))->AsString(),
                                       qMP3.FieldByName(QStringLiteral("IDV2Album"))->AsString(),
                                       qMP3.FieldByName(QStringLiteral("IDV2Titel"))->AsString());
    tbMP3Zeit->setToolTip(title);
    lbMP3PlayTitel->setText(title);
    lbMP3PlayTitel->setToolTip(title);
    if (!audio_->Load(path)) return;
    audio_->Play();
    SetPlayState(1);
    spMP3Pause->setEnabled(true);
    spMP3Stop->setEnabled(true);
    tmrMP3->start();
    {
        // Setting the slider back must not reach the player as a seek. A length that is still 0
        // leaves the maximum at 0, which tmrMP3Timer takes as the sign to ask again.
        const QSignalBlocker block(tbMP3Zeit);
        tbMP3Zeit->setValue(0);
        tbMP3Zeit->setMaximum(int(std::lround(audio_->LengthSeconds())));
    }
    tbMP3Zeit->setEnabled(true);
}

// A toggle: state 1 pauses, any other state plays on. The timer keeps running during a pause, but
// tmrMP3Timer does nothing unless the state is 1.
void TMP3Page::spMP3PauseClick()
{
    if (!audio_ || !audio_->Loaded()) return;
    if (MP3PlayState == 1) {
        audio_->Pause();
        SetPlayState(2);
    } else {
        audio_->Play();
        SetPlayState(1);
    }
}

void TMP3Page::spMP3StopClick()
{
    if (!audio_ || !audio_->Loaded()) return;
    TRACE(QStringLiteral("spMP3StopClick"));
    // Set before the player is stopped: an end-of-title call arriving meanwhile finds state 0, and
    // MP3TitleEnded returns without starting the next title.
    SetPlayState(0);
    audio_->Stop();
    spMP3Pause->setEnabled(false);
    spMP3Stop->setEnabled(false);
    tmrMP3->stop();
    tbMP3Zeit->setEnabled(false);
    {
        const QSignalBlocker block(tbMP3Zeit);
        tbMP3Zeit->setValue(0);
    }
    lbMP3PlayTitel->clear();
    lbMP3PlayTitel->setToolTip(QString());
    tbMP3Zeit->setToolTip(QString());
    // With no ID kept, a later play click cannot be taken for a resume, and a double click on the
    // title label finds no row to go to.
    MP3PlayID = 0;
    lbMP3Zeit->setText(QStringLiteral("0:00"));
    if (!qMP3.Active()) spMP3Play->setEnabled(false);
}

void TMP3Page::tbMP3LautChange()
{
    if (!MP3AudioReady || !audio_) return;
    const int p = tbMP3Laut->value();
    // The square gives finer steps at the quiet end: slider 10 is a volume of 0.01, 50 is 0.25 and
    // 100 is 1.0.
    audio_->SetVolume(p * p / 10000.0);
}

void TMP3Page::tbMP3ZeitChange()
{
    if (audio_ && audio_->Loaded()) audio_->SetPositionSeconds(tbMP3Zeit->value());
}

void TMP3Page::tmrMP3Timer()
{
    if (MP3PlayState != 1 || !audio_) return;
    const double s = audio_->PositionSeconds();
    // Without the blocker, moving the slider along with the music could come back as a seek to the
    // rounded second.
    const QSignalBlocker block(tbMP3Zeit);
    // The length of a title is known only once the player has read into it.
    if (tbMP3Zeit->maximum() == 0) tbMP3Zeit->setMaximum(int(std::lround(audio_->LengthSeconds())));
    tbMP3Zeit->setValue(int(std::lround(s)));
    lbMP3Zeit->setText(MP3DurationText(s));
}

void TMP3Page::MP3TitleEnded()
{
    TRACE(QStringLiteral("tmrMP3Timer"));
    if (MP3PlayState == 0) return;
    const qint64 finished = MP3PlayID;
    // finished marks where the round began, tried the row attempted last. The two differ once a
    // title has failed to start.
    qint64 tried = finished;
    // Once round the list at most: a title that cannot start counts as the one just tried.
    const int limit = qMP3.Active() ? qMP3.RecordCount() + 2 : 0;
    for (int i = 0; i < limit; ++i) {
        // Steps on only from the row just tried. If the user has moved the cursor to another row
        // meanwhile, that row is played next.
        if (CurrentID() == tried) {
            if (qMP3.Eof()) qMP3.First();
            else qMP3.Next();
        }
        // Back at the title that has just ended, so the search is over. A list with a single title
        // stops here instead of repeating it.
        if (CurrentID() == finished) break;
        StartCurrentRow();
        if (MP3PlayState == 1) return;
        tried = CurrentID();
    }
    // Nothing more to play: stop as the stop button does.
    if (audio_ && !audio_->Loaded()) {
        // spMP3StopClick does nothing once the player has no title loaded, so its reset is
        // repeated here by hand.
        SetPlayState(0);
        MP3PlayID = 0;
        tmrMP3->stop();
        spMP3Pause->setEnabled(false);
        spMP3Stop->setEnabled(false);
        lbMP3Zeit->setText(QStringLiteral("0:00"));
        lbMP3PlayTitel->clear();
        return;
    }
    spMP3StopClick();
}

// Locate moves the query to the playing title, which may differ from the row the user has moved
// to; without a title ID the double click has no effect.
void TMP3Page::lbMP3PlayTitelDblClick()
{
    if (MP3PlayID > 0 && qMP3.Active() && qMP3.Locate(QStringLiteral("ID"), MP3PlayID) && AppContext().MainWindow)
        AppContext().CentreRecord(&qMP3);
}
