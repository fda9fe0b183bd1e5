/*
 * Plays one title at a time through QMediaPlayer and reports its end through OnEnded. The flag
 * loaded_ steers everything: Load sets it once the source is accepted, Play and Pause do nothing
 * without it, and status changes are ignored while it is false. The end is delivered later from
 * the event loop, so a handler can call Load again.
 */
#include "extras/uMP3Audio.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QUrl>

namespace {

class TQtMP3Audio : public TMP3Audio {
public:
    TQtMP3Audio()
    {
        player_.setAudioOutput(&output_);
        // The end comes from the player's status: played through or not playable.
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_, [this](QMediaPlayer::MediaStatus s) {
            if (!loaded_) return;
            if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia) {
                // Not inside the player's own signal: the handler may load the next title.
                QMetaObject::invokeMethod(&player_, [this] {
                    if (OnEnded) OnEnded();
                }, Qt::QueuedConnection);
            }
        });
    }
    ~TQtMP3Audio() override
    {
        // Cleared before stopping, so a status change caused by the stop no longer leads to
        // OnEnded.
        loaded_ = false;
        player_.stop();
    }
    bool Available() const override { return player_.isAvailable(); }
    QString Name() const override { return QStringLiteral("Qt Multimedia"); }
    bool Load(const QString& path) override
    {
        // Runs before the file check, so a failed Load also leaves the earlier title unloaded.
        Stop();
        if (!QFileInfo(path).isFile()) return false;
        player_.setSource(QUrl::fromLocalFile(path));
        // Set only after setSource, so status changes during that call are not reported. A file
        // found unplayable later arrives as InvalidMedia and ends the title.
        loaded_ = player_.error() == QMediaPlayer::NoError;
        return loaded_;
    }
    void Play() override
    {
        if (loaded_) player_.play();
    }
    void Pause() override
    {
        if (loaded_) player_.pause();
    }
    void Stop() override
    {
        loaded_ = false;
        player_.stop();
        player_.setSource(QUrl());
    }
    bool Loaded() const override { return loaded_; }
    double LengthSeconds() const override { return player_.duration() / 1000.0; }
    double PositionSeconds() const override { return player_.position() / 1000.0; }
    // The player counts in whole milliseconds: 1.5 becomes 1500.
    void SetPositionSeconds(double s) override { player_.setPosition(qint64(s * 1000)); }
    double Volume() const override { return output_.volume(); }
    void SetVolume(double v) override { output_.setVolume(float(v)); }

private:
    QMediaPlayer player_;
    QAudioOutput output_;
    bool loaded_ = false;
};

}  // namespace

std::unique_ptr<TMP3Audio> CreateQtMP3Audio() { return std::make_unique<TQtMP3Audio>(); }
