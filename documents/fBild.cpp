/*
 * Shows one picture in its own window, zooms it in fixed steps, pans it with the mouse and
 * calibrates it by two crosses set a known distance apart. The marks are children of the picture
 * and sit in zoomed pixels; MarkCentre and SetMarkCentre convert to and from picture pixels, the
 * unit of the distance labels and the saved reference point. Moving a cross runs CrossMoved, which
 * turns a typed length into a factor or a known factor into a length, and then places the part
 * mark. The factor labels hold the working values until btnSaveClick copies them to Scal, the tile
 * and the foto row. Scal and the picture have to be set before the window is shown, because
 * FormShow fills the controls from them.
 */
#include "documents/fBild.h"

#include "common/CalcEdit.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/QueryFactory.h"
#include "documents/TBildList.h"
#include "documents/uHandbuch.h"
#include "platform/core/ProgramLocale.h"
#include "platform/db/Field.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Ascending order matters, since a step goes to the neighbour. The current zoom is found by
// equality, so Zoom has to be one of these values or it no longer changes.
const int kZoomSteps[] = {20, 30, 50, 75, 100, 125, 150, 200, 300, 400, 500};

// Only the sign of direction counts: a wheel delta of -120 and a key's -1 both lead from 100 to
// 75. Direction 0 and a step past either end return the zoom unchanged.
int ZoomStep(int zoom, int direction)
{
    const int n = int(std::size(kZoomSteps));
    for (int i = 0; i < n; ++i)
        if (kZoomSteps[i] == zoom) {
            if (direction > 0 && i + 1 < n) return kZoomSteps[i + 1];
            if (direction < 0 && i > 0) return kZoomSteps[i - 1];
            return zoom;
        }
    return zoom;
}

double LabelFloat(const QLabel* l) { return StrToFloatAnySep(l->text(), 0); }

QString FloatText(double v) { return ProgramFloatText(v); }
}  // namespace

TfrmBild::TfrmBild(QWidget* owner) : TForm(owner, QStringLiteral("frmBild"))
{
    setWindowFlags(Qt::Window);
    // Closing only hides the window; the object and its zoom stay for the next showing.
    setAttribute(Qt::WA_DeleteOnClose, false);
    SetCaption(QStringLiteral("Bildansicht"));
    // DoZoom reads the time through this member, so another clock can be put in its place.
    NowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    panImg = new QWidget(this);
    panImg->setObjectName(QStringLiteral("panImg"));
    auto* il = new QVBoxLayout(panImg);
    il->setContentsMargins(0, 0, 0, 0);
    scrb = new QScrollArea(panImg);
    scrb->setObjectName(QStringLiteral("scrb"));
    scrb->setFrameShape(QFrame::NoFrame);
    // The picture must keep the size DoZoom gives it; a resizable widget would be stretched to the
    // viewport.
    scrb->setWidgetResizable(false);
    scrb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Made without a parent because setWidget takes ownership.
    img = new TBildImage(nullptr);
    img->setObjectName(QStringLiteral("img"));
    img->setCursor(DocsCursor(crBildPopMenu));
    scrb->setWidget(img);
    il->addWidget(scrb);
    lay->addWidget(panImg, 1);

    panMas = new QWidget(this);
    panMas->setObjectName(QStringLiteral("panMas"));
    auto* g = new QGridLayout(panMas);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(3);
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, panMas);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lbTop = label("lbTop", QStringLiteral("Lage:"));
    cboTop = new QComboBox(panMas);
    cboTop->setObjectName(QStringLiteral("cboTop"));
    // The order is fixed by the stored value: PosTop is the index minus 1, so "-" is -1, "unten" 0
    // and "oben" 1.
    cboTop->addItems({QStringLiteral("-"), QStringLiteral("unten"), QStringLiteral("oben")});
    lbX = label("lbX", QStringLiteral("X Pos:"));
    lbPixX = label("lbPixX", QStringLiteral("0"));
    edXmm = new QLineEdit(panMas);
    edXmm->setObjectName(QStringLiteral("edXmm"));
    lbMas1 = label("lbMas1", QStringLiteral("mm"));
    lbXFak = label("lbXFak", QStringLiteral("Maß/Pixel:"));
    lbFakX = label("lbFakX", QStringLiteral("0"));
    lbY = label("lbY", QStringLiteral("Y Pos:"));
    lbPixY = label("lbPixY", QStringLiteral("0"));
    edYmm = new QLineEdit(panMas);
    edYmm->setObjectName(QStringLiteral("edYmm"));
    lbMas2 = label("lbMas2", QStringLiteral("mm"));
    lbYFak = label("lbYFak", QStringLiteral("Maß/Pixel:"));
    lbFakY = label("lbFakY", QStringLiteral("0"));
    btnSave = new QPushButton(QStringLiteral("Speichern"), panMas);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setEnabled(false);
    for (QLabel* l : {lbPixX, lbPixY}) {
        l->setMinimumWidth(40);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    for (QLineEdit* e : {edXmm, edYmm}) e->setFixedWidth(80);
    g->addWidget(lbTop, 0, 0);
    g->addWidget(cboTop, 0, 1, 1, 2);
    g->addWidget(btnSave, 0, 5);
    g->addWidget(lbX, 1, 0);
    g->addWidget(lbPixX, 1, 1);
    g->addWidget(edXmm, 1, 2);
    g->addWidget(lbMas1, 1, 3);
    g->addWidget(lbXFak, 1, 4);
    g->addWidget(lbFakX, 1, 5);
    g->addWidget(lbY, 2, 0);
    g->addWidget(lbPixY, 2, 1);
    g->addWidget(edYmm, 2, 2);
    g->addWidget(lbMas2, 2, 3);
    g->addWidget(lbYFak, 2, 4);
    g->addWidget(lbFakY, 2, 5);
    g->setColumnStretch(6, 1);
    panMas->hide();
    lay->addWidget(panMas);

    pop = new QMenu(this);
    pop->setObjectName(QStringLiteral("pop"));
    mnCopyClp = pop->addAction(QStringLiteral("Kopiere Bild in Zwischenablage"));
    mnCopyClp->setObjectName(QStringLiteral("mnCopyClp"));
    mnPos = pop->addAction(QStringLiteral("Bild Skalieren"));
    mnPos->setObjectName(QStringLiteral("mnPos"));
    mnPos->setCheckable(true);
    connect(mnCopyClp, &QAction::triggered, this, [this] { mnCopyClpClick(); });
    connect(mnPos, &QAction::triggered, this, [this] { mnPosClick(); });
    // This signal comes from the user's choice only, so filling the box in FormShow does not
    // enable saving.
    connect(cboTop, &QComboBox::activated, this, [this] { cboTopChange(); });
    // Text set by the program fires this signal too. Without the flag a length calculated from the
    // factor would be used to calculate the factor again, from a rounded number.
    connect(edXmm, &QLineEdit::textChanged, this, [this] { if (!settingText_) edXmmChange(); });
    connect(edYmm, &QLineEdit::textChanged, this, [this] { if (!settingText_) edYmmChange(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    edXmm->installEventFilter(this);
    edYmm->installEventFilter(this);

    // As children of the picture the marks scroll with it, and their positions count from its top
    // left corner.
    MarkRef = new TBildImage(img);
    MarkMeasure = new TBildImage(img);
    MarkPart = new TBildImage(img);
    MarkRef->setObjectName(QStringLiteral("MarkRef"));
    MarkMeasure->setObjectName(QStringLiteral("MarkMeasure"));
    MarkPart->setObjectName(QStringLiteral("MarkPart"));
    CreateImg(MarkRef, 23, true, Qt::red);
    CreateImg(MarkMeasure, 23, true, Qt::blue);
    CreateImg(MarkPart, 46, false, Qt::red);
    for (TBildImage* m : {MarkRef, MarkMeasure, MarkPart}) {
        m->Stretch = false;
        m->hide();
    }
    for (TBildImage* m : {MarkRef, MarkMeasure}) {
        m->setCursor(Qt::PointingHandCursor);
        m->OnMouseDown = [this](TBildImage* s, QMouseEvent* e) {
            if (e->button() != Qt::LeftButton) return;
            dragging_ = true;
            dragStart_ = e->position().toPoint();
            // With the mouse grabbed, a drag goes on when the pointer leaves the small cross. The
            // release below must let go of it again.
            s->grabMouse();
        };
        m->OnMouseMove = [this](TBildImage* s, QMouseEvent* e) {
            if (!dragging_) return;
            QPoint p = s->pos() + e->position().toPoint() - dragStart_;
            const int half = s->width() / 2;
            // Keeps the centre of the cross, not its edge, inside the picture. With a cross 23
            // wide and a picture 400 wide, x runs from -10 to 388 and the centre from 1 to 399.
            p.setX(std::clamp(p.x(), 1 - half, img->width() - half - 1));
            p.setY(std::clamp(p.y(), 1 - half, img->height() - half - 1));
            s->move(p);
            // The place of this cross is itself part of the saved calibration, so moving it is a
            // change to save.
            if (s == MarkRef) btnSave->setEnabled(true);
            CrossMoved(s);
        };
        m->OnMouseUp = [this](TBildImage* s, Qt::MouseButton b, Qt::KeyboardModifiers, const QPoint& p) {
            // The release that ends a drag is used up here and opens no menu.
            if (dragging_) {
                dragging_ = false;
                s->releaseMouse();
            } else if (b == Qt::RightButton) {
                pop->popup(s->mapToGlobal(p));
            }
        };
    }
    // The part mark covers a piece of the picture, so it gets the same handlers; otherwise
    // panning, zooming and closing would stop working over it.
    for (TBildImage* m : {img, MarkPart}) {
        m->OnMouseDown = [this](TBildImage*, QMouseEvent* e) {
            if (e->button() != Qt::LeftButton) return;
            panning_ = true;
            // Global coordinates, because the picture moves under the pointer while panning and
            // local ones would move with it.
            panStart_ = e->globalPosition().toPoint();
            panH_ = scrb->horizontalScrollBar()->value();
            panV_ = scrb->verticalScrollBar()->value();
            img->setCursor(Qt::SizeAllCursor);
        };
        m->OnMouseMove = [this](TBildImage*, QMouseEvent* e) {
            if (!panning_) return;
            const QPoint now = e->globalPosition().toPoint();
            QScrollBar* h = scrb->horizontalScrollBar();
            QScrollBar* v = scrb->verticalScrollBar();
            const int oh = h->value(), ov = v->value();
            // The scroll value runs against the mouse: starting at 200, a pull of 30 pixels to the
            // right gives 170, and the picture follows the hand.
            h->setValue(panH_ + panStart_.x() - now.x());
            v->setValue(panV_ + panStart_.y() - now.y());
            // At an end the start is taken anew, so the picture follows at once on the way back.
            if (h->value() == oh && oh != panH_ + panStart_.x() - now.x()) {
                panStart_.setX(now.x());
                panH_ = h->value();
            }
            if (v->value() == ov && ov != panV_ + panStart_.y() - now.y()) {
                panStart_.setY(now.y());
                panV_ = v->value();
            }
        };
        m->OnMouseUp = [this](TBildImage* s, Qt::MouseButton b, Qt::KeyboardModifiers, const QPoint& p) {
            if (panning_) {
                panning_ = false;
                img->setCursor(DocsCursor(crBildPopMenu));
            }
            if (b == Qt::RightButton) pop->popup(s->mapToGlobal(p));
        };
        m->OnWheel = [this](TBildImage* s, QWheelEvent* e) {
            // The event may come from the part mark, whose coordinates start at its own corner;
            // DoZoom expects them on the picture.
            const QPoint p = s->mapTo(img, e->position().toPoint());
            DoZoom(e->angleDelta().y(), p.x(), p.y(), false);
        };
        m->OnDblClick = [this](TBildImage*, const QPoint&) { close(); };
    }
    panMas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panMas, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { pop->popup(panMas->mapToGlobal(p)); });
    FormCreated();
}

TfrmBild::~TfrmBild() = default;

void TfrmBild::SetPicture(const QImage& picture)
{
    img->SetPicture(picture);
    // Only the picture widget gets its new size here. The window and the marks follow with the
    // next DoZoom.
    img->resize(picture.size() * Zoom / 100);
}

const QImage& TfrmBild::Picture() const { return img->Picture; }

// Draws a mark on a transparent ground, either a cross or a rounded frame, and gives the widget
// the same size.
void TfrmBild::CreateImg(TBildImage* mark, int size, bool cross, const QColor& color)
{
    QImage bmp(size, size, QImage::Format_ARGB32);
    bmp.fill(Qt::transparent);
    QPainter p(&bmp);
    if (cross) {
        // An odd size has a true middle pixel. For 23 it is 11, the arms cover 0 to 8 and 14 to
        // 22, and the gap between them leaves the measured point visible.
        const int c = size / 2;
        p.setPen(color);
        p.drawLine(0, c, c - 3, c);
        p.drawLine(c + 3, c, size - 1, c);
        p.drawLine(c, 0, c, c - 3);
        p.drawLine(c, c + 3, c, size - 1);
    } else {
        // The line grows with the frame: sizes 26, 46, 64 and 96 give widths 1, 2, 3 and 4.
        const int w = size <= 30 ? 1 : size <= 60 ? 2 : size <= 80 ? 3 : 4;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, w));
        p.drawRoundedRect(QRect(QPoint(2, 2), QPoint(size - 2, size - 2)), size / 6.0, size / 6.0);
    }
    // The painter has to finish with the image before it is handed to the mark.
    p.end();
    mark->SetPicture(bmp);
    mark->resize(size, size);
}

// Turns the centre of a mark into picture pixels: a cross 23 wide at x 89 has its centre at 100,
// which is pixel 50 at 200 percent. The division cuts off, and at 20 percent one screen pixel
// stands for 5 picture pixels, so crosses are set more exactly at a high zoom.
QPoint TfrmBild::MarkCentre(TBildImage* m) const
{
    const QPoint c = m->pos() + QPoint(m->width() / 2, m->height() / 2);
    return QPoint(c.x() * 100 / Zoom, c.y() * 100 / Zoom);
}

// The reverse of MarkCentre, using the present Zoom. Below 100 percent the way there and back can
// lose a pixel: 33 at 50 percent becomes 16, and that reads back as 32.
void TfrmBild::SetMarkCentre(TBildImage* m, const QPoint& pp)
{
    const QPoint c(pp.x() * Zoom / 100, pp.y() * Zoom / 100);
    m->move(c.x() - m->width() / 2, c.y() - m->height() / 2);
}

void TfrmBild::showEvent(QShowEvent* e)
{
    TForm::showEvent(e);
    // Spontaneous show events come from the window system, for example after minimising; they must
    // not reset a calibration in progress.
    if (!e->spontaneous()) FormShow();
}

void TfrmBild::FormShow()
{
    TRACE(QStringLiteral("TfrmBild.FormShow"));
    // Cuts off the zoom text that DoZoom appended at an earlier showing, so it does not pile up.
    // Three blanks separate it from the title.
    SavedCaption = Caption().section(QStringLiteral("   "), 0, 0);
    // Without a calibrated side the reference cross waits near the corner. Otherwise it goes to
    // the saved point, limited to the picture in case the stored values lie outside.
    if (Scal.PosTop < 0) MarkRef->move(23, 23);
    else
        SetMarkCentre(MarkRef, QPoint(std::clamp(Scal.PosX0, 0, Picture().width()), std::clamp(Scal.PosY0, 0, Picture().height())));
    cboTop->setCurrentIndex(std::min(std::max(Scal.PosTop + 1, 0), cboTop->count() - 1));
    lbFakX->setText(FloatText(Scal.PosXFak));
    lbFakY->setText(FloatText(Scal.PosYFak));
    // Clearing the edits would otherwise run Factor as if the user had emptied them.
    settingText_ = true;
    edXmm->clear();
    edYmm->clear();
    settingText_ = false;
    // This property decides the direction of calculation: false shows lengths from the factor,
    // true derives the factor from the entered length.
    edXmm->setProperty("Typed", false);
    edYmm->setProperty("Typed", false);
    edXmm->setEnabled(cboTop->currentIndex() > 0);
    edYmm->setEnabled(cboTop->currentIndex() > 0);
    // Direction 0 keeps the zoom, and force makes DoZoom fit window and marks to the new picture
    // all the same. The -1 values mean there is no point to keep in view.
    DoZoom(0, -1, -1, true);
    CrossMoved(nullptr);
}

// Changes the zoom by a step, fits and centres the window, and puts the marks back on their
// picture points. x and y are a point on the picture at the old zoom that should stay in view; a
// negative one is ignored.
void TfrmBild::DoZoom(int direction, int x, int y, bool force)
{
    const qint64 now = NowMs();
    // Steps less than 50 ms apart are dropped, so one turn of the wheel does not run through the
    // whole table.
    if (now - LastZoomTime < 50 && !force) return;
    LastZoomTime = now;
    const int old = Zoom;
    Zoom = ZoomStep(Zoom, direction);
    if (Zoom == old && !force) return;
    SetCaption(SavedCaption + QStringLiteral("   ") + QString::number(Zoom) + QLatin1Char('%'));
    const QSize pic = Picture().size();
    // The one pixel more covers rounding: QSize rounds where this division cuts off. A width of
    // 801 at 50 percent gives a widget of 401 and 400 + 1 here.
    int W = pic.width() * Zoom / 100 + 1, H = pic.height() * Zoom / 100 + 1;
    int band = 0;
    // The scale panel needs height of its own, and the window must be wide enough to show the
    // factor labels.
    if (panMas->isVisible()) {
        H += panMas->sizeHint().height();
        W = std::max(W, lbFakX->x() + 50);
        band = panMas->sizeHint().height() + 2;
    }
    const QRect work = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
    // A scroll bar for one direction takes room from the other, so a picture too wide for the
    // screen makes the window higher, and one too high makes it wider.
    if (W > work.width()) H += sb;
    if (H > work.height() - band) W += sb;
    W = std::min(W, work.width());
    H = std::min(H, work.height() - band + (panMas->isVisible() ? band : 0));
    // Centres the window in the free screen area: with 1920 pixels and a window of 800, left is
    // 560. The outer max keeps the title and left edge on the screen.
    int left = std::max(work.left(), work.left() + work.width() / 2 - W / 2);
    int top = std::max(work.top(), work.top() + work.height() / 2 - H / 2);
    // Marks keep their place on the picture.
    const QPoint ref(MarkRef->x() + MarkRef->width() / 2, MarkRef->y() + MarkRef->height() / 2);
    const QPoint mea(MarkMeasure->x() + MarkMeasure->width() / 2, MarkMeasure->y() + MarkMeasure->height() / 2);
    const QSize oldSize = img->size();
    img->hide();
    img->resize(pic * Zoom / 100);
    img->show();
    resize(W, H);
    move(left, top);
    // Zoom already has its new value here, so the centres taken before must be divided by the old
    // one. A centre at 100 going from 100 to 200 percent is picture pixel 100 and moves to 200.
    auto keep = [this, old](TBildImage* m, const QPoint& c) {
        const QPoint pp(c.x() * 100 / old, c.y() * 100 / old);
        SetMarkCentre(m, pp);
    };
    keep(MarkRef, ref);
    // A hidden measuring cross is left alone, so one not yet placed stays at (0,0), by which
    // mnPosClick recognises it.
    if (MarkMeasure->isVisible()) keep(MarkMeasure, mea);
    if (x >= 0 && y >= 0 && oldSize.width() > 0 && oldSize.height() > 0) {
        // The point is scaled with the picture: 100 on a width of 400 becomes 150 on 600. Margins
        // of half the viewport bring it to the middle as far as the scroll range allows.
        const QPoint np(x * img->width() / oldSize.width(), y * img->height() / oldSize.height());
        scrb->ensureVisible(np.x(), np.y(), scrb->viewport()->width() / 2, scrb->viewport()->height() / 2);
    }
    SetImgMark();
}

// Places the frame where the part lies, from the reference cross, the part's position and the
// factors in the labels, so it follows a calibration that is not saved yet. The side comes from
// Scal, so a new choice in cboTop does not count before saving.
void TfrmBild::SetImgMark()
{
    const double fx = LabelFloat(lbFakX), fy = LabelFloat(lbFakY);
    // A factor of 0 means not calibrated and would be divided by below. The test for a negative
    // side is needed besides the comparison, which would accept -1 on both sides.
    if (fx == 0 || fy == 0 || !std::isfinite(fx) || !std::isfinite(fy) || Scal.PosTop < 0 || Scal.PosTop != Part.Side) {
        MarkPart->hide();
        return;
    }
    const QPoint ref = MarkCentre(MarkRef);
    const int size = Zoom <= 50 ? 26 : Zoom <= 150 ? 46 : Zoom <= 200 ? 64 : Zoom <= 500 ? 96 : 46;
    if (MarkPart->width() != size) CreateImg(MarkPart, size, false, Qt::red);
    // Position divided by length per pixel gives picture pixels. With the cross at 100, Part.X
    // 12.5 and factor 0.05 that is 100 + 250 = 350, or 175 on screen at 50 percent.
    const int cx = Zoom * (ref.x() + RoundEven(Part.X / fx)) / 100;
    // Subtracted, because the part's Y grows upwards and pixel rows grow downwards.
    const int cy = Zoom * (ref.y() - RoundEven(Part.Y / fy)) / 100;
    MarkPart->move(cx - size / 2, cy - size / 2);
    // A part whose centre falls outside the picture gets no mark.
    MarkPart->setVisible(cx >= 0 && cx <= img->width() && cy >= 0 && cy <= img->height());
    if (MarkPart->isVisible()) MarkPart->raise();
}

// The counterpart of Factor: length is pixels times factor. A typed length is left alone, and
// without a factor the edit keeps its text.
void TfrmBild::ShowLength(QLineEdit* edit, QLabel* pixels, QLabel* factor)
{
    if (edit->property("Typed").toBool()) return;
    const double f = LabelFloat(factor);
    if (f == 0) return;
    const int px = pixels->text().toInt();
    QPalette pal = edit->palette();
    // The blue ground marks a calculated length; the first typed character takes it away again.
    pal.setColor(QPalette::Base, QColor(0xA0, 0xA0, 0xFF));
    edit->setPalette(pal);
    settingText_ = true;
    // Three decimals lose up to two trailing zeros, so one always stays: 12.500 becomes 12.5,
    // 12.000 becomes 12.0 and 12.345 is kept.
    edit->setText(px == 0 ? QStringLiteral("0.0") : QString::number(px * f, 'f', 3).remove(QRegularExpression(QStringLiteral("0{1,2}$"))));
    settingText_ = false;
}

// Refreshes everything that depends on the crosses. Each axis goes its own way, so X can hold a
// typed length while Y still shows a calculated one.
void TfrmBild::CrossMoved(TBildImage*)
{
    const QPoint r = MarkCentre(MarkRef), m = MarkCentre(MarkMeasure);
    // Distances are signed, from the reference to the measuring cross, with Y counted upwards:
    // (100,200) and (300,150) give 200 and 50.
    lbPixX->setText(QString::number(m.x() - r.x()));
    lbPixY->setText(QString::number(r.y() - m.y()));
    if (edXmm->property("Typed").toBool()) edXmmChange();
    else ShowLength(edXmm, lbPixX, lbFakX);
    if (edYmm->property("Typed").toBool()) edYmmChange();
    else ShowLength(edYmm, lbPixY, lbFakY);
    SetImgMark();
}

// Derives length per pixel from the typed length: 10 over 200 pixels gives 0.05. The distance is
// signed, so 10 over -200 gives -0.05. An emptied edit brings back the saved factor.
void TfrmBild::Factor(QLineEdit* edit, QLabel* pixels, QLabel* factor, double saved)
{
    const QString t = edit->text().trimmed();
    if (t.isEmpty()) {
        factor->setText(FloatText(saved));
        return;
    }
    const double len = StrToFloatAnySep(t, 0);
    const int px = pixels->text().toInt();
    // A length of 0 sets the factor to 0, which the other methods read as not calibrated.
    if (len == 0) factor->setText(QStringLiteral("0"));
    else if (px == 0) factor->setText(QStringLiteral("-"));  // no distance to divide by
    else factor->setText(FloatText(len / px));
    SetImgMark();
}

void TfrmBild::edXmmChange() { Factor(edXmm, lbPixX, lbFakX, Scal.PosXFak); }
void TfrmBild::edYmmChange() { Factor(edYmm, lbPixY, lbFakY, Scal.PosYFak); }

bool TfrmBild::eventFilter(QObject* o, QEvent* e)
{
    auto* edit = qobject_cast<QLineEdit*>(o);
    if (edit && (edit == edXmm || edit == edYmm) && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            int key = k->key();
            // Enter works out the entry as a calculation. A division by zero is dropped here, and
            // the key is consumed either way.
            try {
                edCalcKeyDown(edit, key);
            } catch (const EZeroDivide&) {
            }
            return true;
        }
        const QString text = k->text();
        // Only single printable characters are checked; Backspace, arrows and shortcuts go
        // straight to the edit and do not mark the text as typed.
        if (text.size() == 1 && text[0].isPrint()) {
            QChar ch = text[0];
            edFloatKeyPress(edit, ch);
            // A character set to null was refused, so the key ends here.
            if (ch.isNull()) return true;
            edit->setProperty("Typed", true);
            edit->setPalette(QPalette());
            btnSave->setEnabled(true);
            // The check may exchange the character. The replacement is then inserted by hand and
            // the key consumed, or the original would be entered too.
            if (ch != text[0]) {
                edit->insert(QString(ch));
                return true;
            }
        }
    }
    return TForm::eventFilter(o, e);
}

void TfrmBild::cboTopChange()
{
    const bool on = cboTop->currentIndex() > 0;
    edXmm->setEnabled(on);
    edYmm->setEnabled(on);
    btnSave->setEnabled(true);
}

void TfrmBild::btnSaveClick()
{
    TRACE(QStringLiteral("TfrmBild.btnSaveClick"));
    // With "-" chosen the other values keep the defaults of TBildScal and are written as well, so
    // this choice replaces an earlier calibration.
    TBildScal s;
    s.PosTop = cboTop->currentIndex() - 1;
    if (s.PosTop >= 0) {
        const double fx = LabelFloat(lbFakX), fy = LabelFloat(lbFakY);
        // Crosses on one line give no distance to measure by.
        const bool typedX = edXmm->property("Typed").toBool() && StrToFloatAnySep(edXmm->text(), 0) != 0;
        const bool typedY = edYmm->property("Typed").toBool() && StrToFloatAnySep(edYmm->text(), 0) != 0;
        // A typed length over a distance of 0 yields no factor. Nothing has been changed up to
        // here, so the user can move the crosses and save again.
        if ((typedX && lbPixX->text().toInt() == 0) || (typedY && lbPixY->text().toInt() == 0) || !std::isfinite(fx) ||
            !std::isfinite(fy) || lbFakX->text() == QLatin1String("-") || lbFakY->text() == QLatin1String("-")) {
            MessageDlg(QStringLiteral("Die beiden Kreuze müssen in X und in Y auseinander liegen, damit der Maßstab "
                                      "berechnet werden kann. Die Kalibrierung wird nicht gespeichert."),
                       mtWarning, mbOK);
            return;
        }
        const QPoint r = MarkCentre(MarkRef);
        s.PosX0 = r.x();
        s.PosY0 = r.y();
        s.PosXFak = fx;
        s.PosYFak = fy;
    }
    // The window and its tile take the new scale before the database is asked, so it also holds
    // for a picture without a foto row.
    Scal = s;
    if (Tile) Tile->SetScal(s.PosTop, s.PosX0, s.PosY0, s.PosXFak, s.PosYFak);
    if (!Strip || FotoID <= 0) return;
    TZConnection* const c = Strip->WriteConnection(QStringLiteral("gespeichert"));
    // The button stays enabled on this way out, so saving can be tried again once there is a
    // connection.
    if (!c) return;
    auto q = CreateQuery(c);
    q->SQL.SetText(QStringLiteral("SELECT ID, PosX0, PosY0, PosXFak, PosYFak, PosTop\nFROM foto WHERE ID= :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(FotoID);
    q->Open();
    if (!q->IsEmpty()) {
        q->Edit();
        q->FieldByName(QStringLiteral("PosX0"))->SetAsInteger(s.PosX0);
        q->FieldByName(QStringLiteral("PosY0"))->SetAsInteger(s.PosY0);
        q->FieldByName(QStringLiteral("PosXFak"))->SetAsFloat(s.PosXFak);
        q->FieldByName(QStringLiteral("PosYFak"))->SetAsFloat(s.PosYFak);
        q->FieldByName(QStringLiteral("PosTop"))->SetAsInteger(s.PosTop);
        q->Post();
    }
    q->Close();
    btnSave->setEnabled(false);
}

// Copies the picture in its own size, whatever the zoom, and without the marks.
void TfrmBild::mnCopyClpClick() { QGuiApplication::clipboard()->setImage(Picture()); }

void TfrmBild::mnPosClick()
{
    const bool on = mnPos->isChecked();
    panMas->setVisible(on);
    MarkRef->setVisible(on);
    MarkMeasure->setVisible(on);
    // A cross still at (0,0) has not been placed yet. Later openings of the panel find it where
    // the user left it.
    if (on && MarkMeasure->pos() == QPoint(0, 0)) {
        // The second cross starts beside the first, inside the picture.
        const QPoint r = MarkCentre(MarkRef);
        const int w = Picture().width(), h = Picture().height();
        // Works in picture pixels: with the reference at 100 in a width of 800 the second cross
        // goes to 160; at 780 there is no room to the right and it goes to 720.
        SetMarkCentre(MarkMeasure, QPoint(r.x() + 60 < w ? r.x() + 60 : std::max(0, r.x() - 60),
                                          r.y() + 60 < h ? r.y() + 60 : std::max(0, r.y() - 60)));
    }
    CrossMoved(nullptr);
    // Runs after the panel was shown or hidden, because the window size depends on its visibility.
    DoZoom(0, -1, -1, true);
    // Comes last, since DoZoom sets the window size itself and would undo it.
    if (on) resize(width() + 24, height() + 24);
}

void TfrmBild::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy)) {
        mnCopyClpClick();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // With scaling switched on, plus and minus do not zoom. Comparing the text rather than the key
    // also covers the number pad.
    if (!mnPos->isChecked() && (e->text() == QLatin1String("+") || e->text() == QLatin1String("-"))) {
        // Zooms around the mouse pointer. Left of or above the picture the coordinates are
        // negative, and DoZoom then keeps no point in view.
        const QPoint p = img->mapFromGlobal(QCursor::pos());
        DoZoom(e->text() == QLatin1String("+") ? 1 : -1, p.x(), p.y(), false);
        return;
    }
    TForm::keyPressEvent(e);
}
