#pragma once
// Sound output of the MP3 player behind a small interface: the program plays
// through Qt Multimedia, the tests through a fake that only counts.
#include <QString>
#include <functional>
#include <memory>

class TMP3Audio {
public:
    virtual ~TMP3Audio() = default;
    // Whether sound output can be used at all (backend and output device).
    virtual bool Available() const = 0;
    virtual QString Name() const = 0;
    // Loads a title, the one before is stopped and gone; false when it cannot be opened.
    virtual bool Load(const QString& path) = 0;
    virtual void Play() = 0;   // from the start after Load, else on from where it stopped
    virtual void Pause() = 0;
    virtual void Stop() = 0;   // the title is unloaded
    virtual bool Loaded() const = 0;
    virtual double LengthSeconds() const = 0;
    virtual double PositionSeconds() const = 0;
    virtual void SetPositionSeconds(double s) = 0;
    virtual double Volume() const = 0;  // 0..1
    virtual void SetVolume(double v) = 0;
    // The player reports the end of the title (played through, or not playable).
    std::function<void()> OnEnded;
};

// The program's audio: QMediaPlayer with a QAudioOutput.
std::unique_ptr<TMP3Audio> CreateQtMP3Audio();
