#pragma once
// TfrmBild ("Bildansicht"): one picture enlarged, zoom in steps from 20 % to
// 500 %, panning, copy, and the measuring mode that calibrates the picture
// (reference cross, second cross, real distances) and marks a part on it.
#include "documents/uBildCache.h"
#include "platform/forms/Form.h"

#include <QImage>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QWidget;
class TBildDetail;
class TBildImage;
class TBildList;

class TfrmBild : public TForm {
public:
    explicit TfrmBild(QWidget* owner);
    ~TfrmBild() override;

    qint64 FotoID = 0;
    TBildDetail* Tile = nullptr;
    TBildList* Strip = nullptr;
    QWidget* HostForm = nullptr;
    QString SavedCaption;
    int Zoom = 100;
    qint64 LastZoomTime = 0;  // ms
    TBildScal Scal;
    TBildPart Part;
    // Clock of the zoom guard (ms); tests step it.
    std::function<qint64()> NowMs;

    QWidget* panImg;
    QScrollArea* scrb;
    TBildImage* img;
    QWidget* panMas;
    QComboBox* cboTop;
    QLabel *lbTop, *lbX, *lbPixX, *lbMas1, *lbXFak, *lbFakX;
    QLabel *lbY, *lbPixY, *lbMas2, *lbYFak, *lbFakY;
    QLineEdit *edXmm, *edYmm;
    QPushButton* btnSave;
    QMenu* pop;
    QAction *mnCopyClp, *mnPos;
    TBildImage *MarkRef, *MarkMeasure, *MarkPart;

    void SetPicture(const QImage& picture);
    const QImage& Picture() const;
    void SetImgMark();
    void DoZoom(int direction, int x, int y, bool force);
    void CreateImg(TBildImage* mark, int size, bool cross, const QColor& color);

    void FormShow();
    void cboTopChange();
    void edXmmChange();
    void edYmmChange();
    void btnSaveClick();
    void mnCopyClpClick();
    void mnPosClick();
    // The cross labels and lengths after a cross moved (or at show time).
    void CrossMoved(TBildImage* sender);
    // The centre of a mark in picture pixels (100 %).
    QPoint MarkCentre(TBildImage* mark) const;
    void SetMarkCentre(TBildImage* mark, const QPoint& picturePixel);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Factor(QLineEdit* edit, QLabel* pixels, QLabel* factor, double saved);
    void ShowLength(QLineEdit* edit, QLabel* pixels, QLabel* factor);
    QPoint panStart_, dragStart_;
    int panH_ = 0, panV_ = 0;
    bool panning_ = false, dragging_ = false;
    bool settingText_ = false;
};
