#pragma once
// The splash window: the product picture with a progress bar beneath it,
// shaped to the picture's opaque pixels plus the bar.
#include <QImage>
#include <QWidget>

class QLabel;
class QProgressBar;

class TfrmSplash : public QWidget {
public:
    // With the embedded picture.
    explicit TfrmSplash(QWidget* parent = nullptr);
    // With a picture of the caller's (tests, other products).
    explicit TfrmSplash(const QImage& picture, QWidget* parent = nullptr);
    ~TfrmSplash() override;

    // Bar position (0..100), repainted at once.
    void SetSplashProgress(int position);
    void SetProgress(int position) { SetSplashProgress(position); }

    QLabel* imgSplash = nullptr;
    QProgressBar* pBar = nullptr;

    // The percentage handed to the form scaling at creation (100: none).
    int ScalePercentApplied() const { return scalePercent_; }
    // True when the window took the picture's outline.
    bool Shaped() const { return shaped_; }

    static QImage EmbeddedPicture();

protected:
    void hideEvent(QHideEvent* e) override;
    // Any dialog that comes up (a password prompt, a question) is not covered:
    // the splash goes out of its way.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormCreate(const QImage& picture);
    int scalePercent_ = 100;
    bool shaped_ = false;
};

// The splash window while it exists, else nullptr.
extern TfrmSplash* frmSplash;
// Creates and shows the splash window (when there is none yet).
TfrmSplash* ShowSplash();
// Frees the splash window when it exists; frmSplash becomes nullptr.
void FreeSplash();
