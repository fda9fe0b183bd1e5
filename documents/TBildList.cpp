/*
 * Shows a strip of picture tiles inside a host panel, fed from the foto table and optionally a
 * folder, and inserts, replaces or deletes pictures for the current row of a dataset. SetFotoID
 * stores the ids and starts a timer; its timeout runs LoadPictures, which assigns rows and files
 * to tiles. OnParentResize then lays the tiles out from FirstIndex and, through
 * TBildDetail::SetVisible, loads picture data for those it reaches. Tiles are kept and reused by
 * way of InUse, and Index must match the position in Details. The popup menu is shared by the
 * strips, so DoPopup has to name the strip and the tile before a menu handler can work.
 */
#include "documents/TBildList.h"

#include "common/GridContext.h"
#include "common/QxUtilK.h"
#include "common/uErrMessages.h"
#include "db/AppContext.h"
#include "db/DbErrors.h"
#include "db/QueryFactory.h"
#include "documents/fBild.h"
#include "documents/fBildSize.h"
#include "documents/uBildSize.h"
#include "documents/uFoto.h"
#include "documents/uHandbuch.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/forms/Dialogs.h"
#include "platform/widgets/DBControls.h"

#include <QApplication>
#include <algorithm>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

// The one open viewer window. The guarded pointer turns null when the window is destroyed, so
// users test it before access.
QPointer<TfrmBild> BildAnsicht;

// ---- picture control ------------------------------------------------------------

TBildImage::TBildImage(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

void TBildImage::SetPicture(const QImage& picture)
{
    Picture = picture;
    update();
}

// Without a picture nothing is painted and the panel shows through the translucent widget. Stretch
// fills the widget's rectangle; otherwise the picture is drawn in its own size from the top left
// and cut at the edge.
void TBildImage::paintEvent(QPaintEvent*)
{
    if (Picture.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (Stretch) p.drawImage(rect(), Picture);
    else p.drawImage(QPoint(0, 0), Picture);
}

void TBildImage::mousePressEvent(QMouseEvent* e)
{
    // Remembered so that a release counts as a click just when the left press began on this
    // widget.
    pressed_ = e->button() == Qt::LeftButton;
    if (OnMouseDown) OnMouseDown(this, e);
}

void TBildImage::mouseMoveEvent(QMouseEvent* e)
{
    if (OnMouseMove) OnMouseMove(this, e);
}

void TBildImage::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // Press here, drag outside and release gives no click, as the point is no longer inside
    // rect(). OnMouseUp still fires for that release, and for a normal click it fires after
    // OnClick.
    if (e->button() == Qt::LeftButton && pressed_ && rect().contains(p) && OnClick) OnClick(this, p);
    pressed_ = false;
    if (OnMouseUp) OnMouseUp(this, e->button(), e->modifiers(), p);
}

// Qt delivers the second press of a double click here and not to mousePressEvent. pressed_
// therefore stays false and the release that follows raises no second OnClick.
void TBildImage::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick(this, e->position().toPoint());
}

// Without a handler the base class ignores the event, which lets Qt offer it to the parent widget.
void TBildImage::wheelEvent(QWheelEvent* e)
{
    if (OnWheel) OnWheel(this, e);
    else QWidget::wheelEvent(e);
}

// ---- tile -----------------------------------------------------------------------

TBildDetail::TBildDetail(TBildList* strip, qint64 id, bool isLink)
    : List(strip), ID(id), IsLink(isLink)
{
    // Both widgets are children of the strip's panel, not of the tile; the panel gives the
    // coordinates in which the strip moves them.
    img = new TBildImage(strip->panPic);
    img->setObjectName(QStringLiteral("img"));
    img->hide();
    imgHint = new TBildImage(strip->panPic);
    imgHint->setObjectName(QStringLiteral("imgHint"));
    imgHint->SetPicture(BildHintImage());
    imgHint->Stretch = false;
    imgHint->resize(30, 30);
    imgHint->hide();
    // The mark lies on top of the picture and would swallow the mouse there. It gets the same
    // handlers, and imgClick converts its coordinates.
    for (TBildImage* c : {img, imgHint}) {
        c->OnClick = [this](TBildImage* s, const QPoint& p) { imgClick(s, p); };
        c->OnDblClick = [this](TBildImage*, const QPoint&) { btnDblClick(); };
        c->OnMouseUp = [this](TBildImage* s, Qt::MouseButton b, Qt::KeyboardModifiers m, const QPoint& p) {
            imgMouseUp(s, b, m, p);
        };
    }
}

// The strip has to delete its tiles before panPic. In the other order Qt would already have
// deleted these two children and they would be freed twice.
TBildDetail::~TBildDetail()
{
    delete img;
    delete imgHint;
}

// Decodes the bytes into the tile and builds the tooltip from size, type and ID. Undecodable data
// is logged and replaced by the error picture with the ID as tooltip, so one bad row does not stop
// the layout of the others.
void TBildDetail::ShowBytes(const QByteArray& bytes, bool fromCache)
{
    QImage picture;
    picture.loadFromData(bytes);
    if (picture.isNull()) {
        ErrMsgLog(QStringLiteral("E: Picture ID:") + QString::number(ID) + QStringLiteral(" undecodable picture"), 0, clLogError);
        img->SetPicture(BildErrorImage(img->palette().color(QPalette::Button)));
        img->setToolTip(QStringLiteral("Error ID:") + QString::number(ID));
        return;
    }
    img->SetPicture(picture);
    if (DebugMode.load() == 2)
        ErrMsgLog(QStringLiteral(" Load Size: ") + QString::number(bytes.size()) + QStringLiteral(" / W: ") +
                  QString::number(picture.width()));
    QString hint = GridLangRaw(15) + QLatin1Char(' ') + QString::number(bytes.size()) + QLatin1Char(' ') + GridLangRaw(16) +
                   QLatin1Char(' ') + BildTyp + QStringLiteral("\r\nID:") + QString::number(ID);
    if (IsLink) hint += QStringLiteral(" Link");
    if (fromCache && DebugMode.load() == 2) hint += QStringLiteral(" Cache");
    img->setToolTip(hint);
}

// Shows or hides the tile and fetches its picture when needed, which makes loading lazy: a tile
// that OnParentResize does not reach costs no picture read. A tile with an ID loads through
// BildCacheLoad, one with ID 0 from its file. Asking for true can still end with Shown false, so
// callers test Shown afterwards.
void TBildDetail::SetVisible(bool v)
{
    TRACE(QStringLiteral("TBildDetail.SetVisible ") + (v ? QStringLiteral("True") : QStringLiteral("False")));
    Shown = v && (ID >= 1 || !FileName.isEmpty());
    TZConnection* c = List->Connection();
    // Three reasons to load: a reload was requested, there is no picture yet, or the tile was
    // given another ID. With LoadedID 12 and ID 15, for example, the old picture must go although
    // it is still valid in itself.
    if (Shown && ID >= 1 && c && (NeedReload || img->Picture.isNull() || LoadedID != ID)) {
        const TBildLoad r = BildCacheLoad(c, ID);
        if (r.found) {
            LoadedID = r.ID;
            FileName = r.FileName;
            if (DebugMode.load() == 2) ErrMsgLog(QStringLiteral(" Load ID: ") + QString::number(LoadedID));
            AendDatum = r.AendDatum;
            BildTyp = r.BildTyp;
            Bezeichnung = r.Bezeichnung;
            LastFromCache = !r.readBytes;
            if (!r.Data.isEmpty()) ShowBytes(r.Data, LastFromCache);
            Scal = CheckedScal(r.Scal, r.ScalComplete, img->Picture.size());
        }
    } else {
        if (Shown && !FileName.isEmpty()) {
            // A database tile that needs no loading passes here too. Its file name becomes a real
            // path, or empty if the file is gone, so btnDblClick falls back to the tile's own
            // picture.
            FileName = DirMacroToPath(KorrectPath(FileName));
            if (!QFileInfo(FileName).isFile()) FileName.clear();
        }
        if (Shown && ID == 0 && !FileName.isEmpty() && (NeedReload || img->Picture.isNull() || LoadedFile != FileName)) {
            LoadedID = 0;
            LoadedFile = FileName;
            if (DebugMode.load() == 2) ErrMsgLog(QStringLiteral(" Load File: ") + FileName);
            QImage picture(FileName);
            img->SetPicture(picture.isNull() ? BildErrorImage(img->palette().color(QPalette::Button)) : picture);
            img->setToolTip(FileName + QStringLiteral(" Link"));
            Scal = TBildScal();
            BildTyp = QStringLiteral("FILE");
            Bezeichnung.clear();
        } else if (FileName.isEmpty() && ID == 0) {
            // The file has vanished and there is no row behind the tile, so nothing is left to
            // show and the layout gives it no space.
            Shown = false;
        }
    }
    // The request is cleared only on showing; a hidden tile keeps NeedReload until the layout
    // reaches it.
    if (Shown) {
        Resize();
        NeedReload = false;
    }
    img->setVisible(Shown);
    if (!Shown) imgHint->hide();
}

// Releasing a tile requests a reload, so a reused tile cannot go on showing the picture of its
// former row, even if it gets the same ID again.
void TBildDetail::SetInUse(bool inUse)
{
    TRACE(QStringLiteral("TBildDetail.SetInUse ") + (inUse ? QStringLiteral("True") : QStringLiteral("False")));
    InUse = inUse;
    if (!inUse) NeedReload = true;
}

void TBildDetail::SetHint(int side, double x, double y, double rotation)
{
    Part = {side, x, y, rotation};
    ResizeImgHint();
}

// Stores a new scale and passes the unchanged part position to SetHint again, because the mark's
// place depends on both.
void TBildDetail::SetScal(int side, int x0, int y0, double xFak, double yFak)
{
    Scal.PosTop = side;
    Scal.PosX0 = x0;
    Scal.PosY0 = y0;
    Scal.PosXFak = xFak;
    Scal.PosYFak = yFak;
    SetHint(Part.Side, Part.X, Part.Y, Part.R);
}

// Fits the tile to the panel's size. The x position is left as it is, since the strip's layout
// assigns it; the cursor tells whether the picture is shown scaled.
void TBildDetail::Resize()
{
    QWidget* panel = img->parentWidget();
    const TTileFit f = FitTile(img->Picture.size(), panel->width(), panel->height());
    img->setCursor(DocsCursor(f.scaled ? crBildLupe : crBildPopMenu));
    img->Stretch = f.scaled;
    img->setGeometry(img->x(), f.top, f.size.width(), f.size.height());
    ResizeImgHint();
}

// Places the mark for the part position on the picture. The factor handed to PartMarkCentre is
// shown width by real width: a picture 400 wide shown at 200 gives 0.5. It needs the tile's final
// place and size, so it runs again after each change of these.
void TBildDetail::ResizeImgHint()
{
    QPoint c;
    if (!Shown || img->Picture.isNull() ||
        !PartMarkCentre(Scal, Part, double(img->width()) / img->Picture.width(), c)) {
        imgHint->hide();
        return;
    }
    // The centre is relative to the picture, the mark's position to the panel. With the picture at
    // (1, 0), a centre of (100, 50) and a mark of 30 by 30, the mark goes to (86, 35).
    imgHint->move(c.x() - imgHint->width() / 2 + img->x(), c.y() - imgHint->height() / 2 + img->y());
    imgHint->setCursor(img->cursor());
    // A mark whose centre falls outside the picture is hidden, or it would lie over a neighbouring
    // tile. A centre exactly on the border still counts as inside.
    const QPoint centre = imgHint->geometry().topLeft() + QPoint(imgHint->width() / 2, imgHint->height() / 2);
    const bool inside = centre.x() >= img->x() && centre.x() <= img->x() + img->width() && centre.y() >= img->y() &&
                        centre.y() <= img->y() + img->height();
    imgHint->setVisible(inside && img->isVisible());
    if (inside) imgHint->raise();
}

// Brings a partly cut tile fully into view and then reports the click as a position on the
// measured picture. The point is relative to the picture, so it stays valid when the tile is moved
// in between.
void TBildDetail::imgClick(TBildImage* sender, const QPoint& pos)
{
    TRACE(QStringLiteral("TBildDetail.imgClick"));
    QPoint p = pos;
    if (sender == imgHint) p = imgHint->mapTo(img->parentWidget(), pos) - img->pos();
    if (sender == img || sender == imgHint) {
        int right = img->x() + img->width();
        if (right <= 0) return;
        QWidget* panel = img->parentWidget();
        if (right > panel->width()) {
            // Drops tiles from the left until the clicked one fits. In a panel 300 wide with tiles
            // of 150, the second ends at 302; taking off the first and its gap (151) leaves 151,
            // so FirstIndex rises by one. The last tile is the limit.
            while (right > panel->width()) {
                right -= List->Details[List->FirstIndex]->img->width() + 1;
                if (right < 0) break;
                if (List->FirstIndex < List->TileCount() - 1) ++List->FirstIndex;
                else break;
            }
            List->OnParentResize();
        }
    }
    // A negative PosTop means the picture has no scale, so a click cannot be turned into lengths
    // and is not reported.
    if (Scal.PosTop >= 0 && !img->Picture.isNull()) {
        const QPointF l = ClickToLength(Scal, p, img->size(), img->Picture.size());
        List->OnImageClick(this, Scal.PosTop, l.x(), l.y());
    }
}

void TBildDetail::imgMouseUp(TBildImage* sender, Qt::MouseButton b, Qt::KeyboardModifiers m, const QPoint& p)
{
    if (b != Qt::RightButton || m != Qt::NoModifier) return;
    // Taken before imgClick, which may scroll the strip and move the sender; the menu should open
    // where the mouse is.
    const QPoint screen = sender->mapToGlobal(p);
    imgClick(sender, p);
    List->DoPopup(this, screen);
}

// Opens the viewer for this tile and replaces one that is already open. The file on disk is
// preferred when it exists and can be read; otherwise the tile's picture is used.
void TBildDetail::btnDblClick()
{
    TRACE(QStringLiteral("TBildDetail.btnDblClick"));
    if (img->Picture.isNull()) return;
    if (BildAnsicht) delete BildAnsicht.data();
    auto* v = new TfrmBild(img->parentWidget());
    BildAnsicht = v;
    v->Tile = this;
    v->Strip = List;
    v->FotoID = ID;
    const QString file = DirMacroToPath(FileName);
    QImage picture;
    if (!file.isEmpty() && QFileInfo(file).isFile()) picture.load(file);
    v->SetPicture(picture.isNull() ? img->Picture : picture);
    // The handler holds a plain pointer to this tile, so the viewer must not outlive it. The
    // strip's destructor closes its viewer before deleting the tiles for that reason.
    v->img->OnClick = [this](TBildImage* s, const QPoint& p) {
        // Clicks on the viewer's picture report through the strip, measured on that picture.
        if (Scal.PosTop < 0 || s->Picture.isNull()) return;
        const QPointF l = ClickToLength(Scal, p, s->size(), s->Picture.size());
        List->OnImageClick(this, Scal.PosTop, l.x(), l.y());
    };
    v->Scal = Scal;
    v->Part = Part;
    // The position can be edited just for the owner's own database pictures; links and folder
    // files (ID 0) belong elsewhere.
    v->mnPos->setEnabled(!IsLink && !GridReadOnlyMode() && ID > 0);
    v->HostForm = img->window();
    v->show();
}

// ---- strip -----------------------------------------------------------------------

std::vector<TBildList*>& BildListRegistry()
{
    static std::vector<TBildList*> list;
    return list;
}

// Climbs from the control through its parents, so any widget inside a strip finds it and the
// nearest enclosing strip wins. Returns null outside a strip.
TBildList* BildListOf(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget())
        for (TBildList* s : BildListRegistry())
            if (s->HostPanel == w || s->panPic == w) return s;
    return nullptr;
}

// Builds the row of left button, picture panel and right button on the host panel, which becomes
// the strip's parent and thus owns it. The panel must not have a layout yet. A null popupMenu
// gives a strip without a context menu.
TBildList::TBildList(QWidget* hostPanel, TZConnection* connection, TDataSet* dataset, QMenu* popupMenu, const QString& name)
    : QObject(hostPanel), HostPanel(hostPanel), PopupMenu(popupMenu), DataSet(dataset), ListName(name), connection_(connection)
{
    TRACE(QStringLiteral("TBildList.Create(") + name + QLatin1Char(')'));
    setObjectName(name);
    hostPanel->setProperty("BildList", QVariant::fromValue<QObject*>(this));
    BildListRegistry().push_back(this);
    auto* lay = new QHBoxLayout(hostPanel);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    spLeft = new QToolButton(hostPanel);
    spLeft->setObjectName(QStringLiteral("spLeft"));
    spLeft->setText(QStringLiteral("<"));
    spLeft->setFixedWidth(16);
    spLeft->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    spLeft->setAutoRaise(true);
    spLeft->setEnabled(false);
    spRight = new QToolButton(hostPanel);
    spRight->setObjectName(QStringLiteral("spRight"));
    spRight->setText(QStringLiteral(">"));
    spRight->setFixedWidth(16);
    spRight->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    spRight->setAutoRaise(true);
    spRight->setEnabled(false);
    panPic = new QWidget(hostPanel);
    panPic->setObjectName(QStringLiteral("panPic"));
    panPic->setCursor(DocsCursor(crBildPopMenu));
    panPic->setAcceptDrops(true);
    // Tiles are placed by hand, not by a layout, so the panel may shrink below the width of its
    // pictures.
    panPic->setMinimumWidth(1);
    lay->addWidget(spLeft);
    lay->addWidget(panPic, 1);
    lay->addWidget(spRight);
    connect(spLeft, &QToolButton::clicked, this, [this] { spLeftClick(); });
    connect(spRight, &QToolButton::clicked, this, [this] { spRightClick(); });
    panPic->installEventFilter(this);
    Timer = new QTimer(this);
    // Single shot: a restart within the interval replaces the pending run instead of adding one.
    Timer->setSingleShot(true);
    Timer->setInterval(150);
    connect(Timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

// Tears the strip down so that the host panel can take a new one: a QWidget accepts one layout
// only, so the old layout goes as well. The order matters, first the viewer, then the tiles, then
// the panel holding the tiles' widgets.
TBildList::~TBildList()
{
    Timer->stop();
    if (BildAnsicht && BildAnsicht->Strip == this) delete BildAnsicht.data();
    for (TBildDetail* d : Details) delete d;
    Details.clear();
    delete panPic;
    delete spRight;
    delete spLeft;
    delete HostPanel->layout();
    HostPanel->setProperty("BildList", QVariant());
    auto& reg = BildListRegistry();
    reg.erase(std::remove(reg.begin(), reg.end(), this), reg.end());
}

// Watches panPic for resizing, right clicks on free space and dropped files. Drag and drop events
// are consumed with true; the others go on to the panel as usual.
bool TBildList::eventFilter(QObject* o, QEvent* e)
{
    if (o == panPic) {
        switch (e->type()) {
        case QEvent::Resize: OnParentResize(); break;
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::RightButton && m->modifiers() == Qt::NoModifier)
                DoPopup(nullptr, panPic->mapToGlobal(m->position().toPoint()));
            break;
        }
        case QEvent::DragEnter: {
            auto* d = static_cast<QDragEnterEvent*>(e);
            if (d->mimeData()->hasUrls()) d->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            QStringList names;
            for (const QUrl& u : d->mimeData()->urls())
                if (u.isLocalFile()) names << u.toLocalFile();
            // FormDropFiles finds this strip again through the panel and inserts the first
            // suitable picture. URLs that are not local files were left out above.
            FormDropFiles(panPic, names);
            d->acceptProposedAction();
            return true;
        }
        default: break;
        }
    }
    return QObject::eventFilter(o, e);
}

// The dataset's own connection comes first, so pictures are read from the database that holds the
// owner's row. The application's and the default connection are used just when the dataset is not
// a query and no connection was given to the constructor.
TZConnection* TBildList::Connection() const
{
    if (auto* q = dynamic_cast<TZAbstractQuery*>(DataSet)) return q->Connection ? q->Connection : connection_;
    if (connection_) return connection_;
    return AppContext().DB ? AppContext().DB : DefaultConnection();
}

// Connection for a change, or null after telling the user; callers must stop on null. The argument
// is the participle put into the message, such as "gespeichert".
TZConnection* TBildList::WriteConnection(const QString& what) const
{
    TZConnection* c = Connection();
    if (c && c->Connected()) return c;
    MessageDlg(QStringLiteral("Das Bild kann nicht %1 werden: keine Verbindung zur Datenbank.").arg(what), mtError, mbOK);
    return nullptr;
}

bool TBildList::IsReadOnly() const { return ReadOnly || GridReadOnlyMode(); }

// Tells whether the current row can take a picture reference: an active, modifiable, non-empty
// dataset with a Foto_ID field. As a side effect it fills FotoField, which EinfBild uses right
// after this call.
bool TBildList::HasOwner()
{
    // A list that cannot be edited (the stock lists) cannot take a picture reference either.
    if (!DataSet || !DataSet->Active() || DataSet->IsEmpty() || !DataSet->CanModify()) return false;
    if (!FotoField) FotoField = DataSet->FindField(QStringLiteral("Foto_ID"));
    return FotoField != nullptr;
}

// Notes what to show and leaves the loading to the timer. While the user scrolls quickly through a
// list, each call restarts the 150 ms, so just the last row is read. With fotoId 0, LoadPictures
// looks for a picture by bauteilId and then typId. linkFirst marks the first set as links, which
// shuts out overwriting and deleting.
void TBildList::SetFotoID(bool linkFirst, qint64 fotoId, qint64 bauteilId, qint64 typId, qint64 fotoId2, qint64 fotoId3,
                          qint64 fotoId4, const QString& folder)
{
    TRACE(QStringLiteral("TBildList.SetFotoID.") + ListName +
          QStringLiteral("(%1,%2,%3,%4,%5,%6,%7,%8)")
              .arg(linkFirst ? 1 : 0).arg(fotoId).arg(bauteilId).arg(typId).arg(fotoId2).arg(fotoId3).arg(fotoId4).arg(folder));
    Timer->stop();
    LinkFirst = linkFirst;
    FotoID = fotoId;
    BauteilID = bauteilId;
    TypID = typId;
    FotoID2 = fotoId2;
    FotoID3 = fotoId3;
    FotoID4 = fotoId4;
    FotoDir = folder;
    // The interval is given explicitly because OnTimer may have left it at 6000 after a database
    // error.
    Timer->start(150);
}

// Moves the mark on the tiles and in the viewer, if that shows one of this strip's database
// pictures. The position is kept in Part, so tiles added later get it as well.
void TBildList::SetPosBauteil(int side, double x, double y, double rotation)
{
    TRACE(QStringLiteral("TBildList.SetPosBauteil"));
    Part = {side, x, y, rotation};
    for (TBildDetail* d : Details) {
        d->SetHint(side, x, y, rotation);
        if (BildAnsicht && BildAnsicht->FotoID == d->ID && d->ID > 0) {
            BildAnsicht->Part = Part;
            BildAnsicht->SetImgMark();
        }
    }
}

// Reads one id column of one row. The statement must end in "ID=", as the parameter is appended
// here. An id of 0 or less, no connection, no row and NULL all give 0, so calls can be nested
// without checks in between.
qint64 TBildList::QueryId(const QString& sql, qint64 id, int column)
{
    TZConnection* c = Connection();
    if (id <= 0 || !c) return 0;
    auto q = CreateROQuery(c);
    q->SQL.SetText(sql + QStringLiteral(" :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    const qint64 v = q->IsEmpty() || q->Fields(column)->IsNull() ? 0 : q->Fields(column)->AsLargeInt();
    q->Close();
    return v;
}

// Index is taken before the push, so it equals the tile's position in Details.
TBildDetail* TBildList::AddTile(qint64 id, bool link)
{
    auto* d = new TBildDetail(this, id, link);
    d->Index = int(Details.size());
    Details.push_back(d);
    d->SetHint(Part.Side, Part.X, Part.Y, Part.R);
    return d;
}

// Runs the delayed load. A database error that ReportBackgroundError accepts leads to another try
// after six seconds; one it does not accept is thrown on.
void TBildList::OnTimer()
{
    TRACE(QStringLiteral("TBildList.OnTimer.") + ListName);
    Timer->stop();
    try {
        LoadPictures();
    } catch (const EDatabaseError&) {
        // Nobody clicked for this: no box, and the strip tries again.
        if (!ReportBackgroundError(std::current_exception())) throw;
        Timer->start(6000);
    }
}

// Resolves the ids to show, compares them with what is loaded and, on a difference, hands rows and
// files to the tiles. Picture data is not read here; that happens in the layout at the end.
void TBildList::LoadPictures()
{
    TZConnection* const c = Connection();
    if (!c) return;  // nothing to read the pictures from yet
    ++LoadCount;
    // Stays true unless the picture turns out to be borrowed from the type. The menu then offers
    // no overwriting or deleting, and EinfBild clears the borrowed tiles first.
    OwnPictures = true;
    if (FotoID == 0) {
        LinkFirst = true;
        if (BauteilID > 0) {
            auto q = CreateROQuery(c);
            q->SQL.SetText(QStringLiteral("SELECT Foto_ID, Tree_Typ_ID FROM bauteil WHERE ID= :ID"));
            q->ParamByName(QStringLiteral("ID"))->SetValue(BauteilID);
            q->Open();
            if (!q->IsEmpty()) {
                FotoID = q->Fields(0)->AsLargeInt();
                // A type given by the caller wins over the one stored with the part.
                if (FotoID == 0 && TypID == 0) TypID = q->Fields(1)->AsLargeInt();
            }
            q->Close();
        }
        if (FotoID == 0 && TypID > 0) {
            auto q = CreateROQuery(c);
            q->SQL.SetText(QStringLiteral("SELECT Foto_ID FROM tree_typ WHERE ID= :ID"));
            q->ParamByName(QStringLiteral("ID"))->SetValue(TypID);
            q->Open();
            if (!q->IsEmpty()) {
                OwnPictures = false;
                FotoID = q->Fields(0)->AsLargeInt();
            }
            q->Close();
        }
    }
    // A picture set is shown once, at its first place. 7, 7, 9, 7 becomes 7, 0, 9, 0.
    if (FotoID2 == FotoID) FotoID2 = 0;
    if (FotoID3 == FotoID || FotoID3 == FotoID2) FotoID3 = 0;
    if (FotoID4 == FotoID || FotoID4 == FotoID2 || FotoID4 == FotoID3) FotoID4 = 0;
    const qint64 ids[4] = {FotoID, FotoID2, FotoID3, FotoID4};
    // Selects the row with this ID and the rows pointing to it through ID_ID. Both uses below rely
    // on the order by ID, because tiles are compared with rows by position.
    auto setRows = [c](qint64 id, const char* columns) {
        auto q = CreateROQuery(c);
        q->SQL.SetText(QStringLiteral("SELECT %1 FROM foto WHERE ID= :ID\n OR ID_ID= :ID\n ORDER BY ID").arg(QLatin1String(columns)));
        q->ParamByName(QStringLiteral("ID"))->SetValue(id);
        q->Open();
        return q;
    };
    if (std::equal(ids, ids + 4, LoadedFotoIDs)) {
        // Unchanged owner: keep the tiles unless a picture changed elsewhere.
        size_t k = 0;
        // k runs on across the sets, as the tiles of all sets stand in one list.
        for (int s = 0; s < 4 && ids[s] > 0; ++s) {
            auto q = setRows(ids[s], "ID, AendDatum");
            bool ok = true;
            for (q->First(); !q->Eof() && ok; q->Next()) {
                const qint64 rid = q->Fields(0)->AsLargeInt();
                // A tile that has not loaded its picture yet counts as changed too, since its
                // LoadedID differs from the row.
                ok = k < Details.size() && Details[k]->InUse && Details[k]->ID == rid && Details[k]->LoadedID == rid &&
                     Details[k]->AendDatum == q->Fields(1)->AsDateTime();
                ++k;
            }
            if (!ok) {
                // Makes the comparison below fail, which is what triggers the full rebuild.
                LoadedFotoIDs[s] = 0;
                break;
            }
        }
    }
    if (!std::equal(ids, ids + 4, LoadedFotoIDs) || LoadedDir != FotoDir) {
        std::copy(ids, ids + 4, LoadedFotoIDs);
        // Kept as the caller gave it, before macros are expanded further down, so the same folder
        // in the next SetFotoID compares equal.
        LoadedDir = FotoDir;
        spLeft->setEnabled(false);
        spRight->setEnabled(false);
        FirstIndex = 0;
        // All tiles are released first and stay in the list. Those not taken again below remain
        // unused and are skipped by the layout.
        for (TBildDetail* d : Details) {
            d->SetInUse(false);
            d->SetVisible(false);
            d->SetHint(Part.Side, Part.X, Part.Y, Part.R);
        }
        size_t j = 0;
        QStringList status;
        // Takes the next tile by position, or adds one when the list is too short. Tiles and rows
        // therefore keep the same order.
        auto use = [&](qint64 id, bool link, const QString& file) {
            TBildDetail* d;
            if (j < Details.size()) {
                d = Details[j];
                d->ID = id;
                d->IsLink = link;
            } else {
                d = AddTile(id, link);
                if (DebugMode.load() == 2) ErrMsgLog(QStringLiteral(" AddBild: ") + QString::number(Details.size()));
            }
            d->FileName = file;
            d->SetInUse(true);
            ++j;
        };
        bool any = false;
        for (int s = 0; s < 4; ++s) {
            if (ids[s] < 1) continue;
            if (s > 0) status << QStringLiteral(" | ");
            auto q = setRows(ids[s], "ID, ID_ID");
            for (q->First(); !q->Eof(); q->Next()) {
                // Just the first set can belong to the owner; the other three are shown as links.
                use(q->Fields(0)->AsLargeInt(), s == 0 ? LinkFirst : true, QString());
                status << QString::number(q->Fields(0)->AsLargeInt()) + QLatin1Char(' ');
            }
            any = true;
        }
        if (!FotoDir.isEmpty()) {
            // The slash is needed because file names are appended directly to the folder when the
            // tiles are set up.
            FotoDir = DirMacroToPath(KorrectPath(FotoDir));
            if (!FotoDir.endsWith(QLatin1Char('/'))) FotoDir += QLatin1Char('/');
            status << QStringLiteral(" | ");
            const QDir dir(FotoDir);
            for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
                const QString ext = QFileInfo(e).suffix().toLower();
                if (ext != QLatin1String("jpg") && ext != QLatin1String("png") && ext != QLatin1String("bmp")) continue;
                use(0, true, FotoDir + e);
                status << e + QLatin1Char(' ');
                any = true;
            }
        }
        if (DebugMode.load() > 0 && GridContext().StatusMessage)
            GridContext().StatusMessage(QStringLiteral("Foto_ID: ") + status.join(QString()));
        // Without a picture there is nothing to lay out: the tiles were hidden and both buttons
        // disabled above.
        if (any) OnParentResize();
    }
}

// Places the tiles from FirstIndex to the right with a gap of one pixel and sets the two scroll
// buttons. Run it after any change to the tiles, to FirstIndex or to the panel's size; it is also
// what loads the pictures coming into view.
void TBildList::OnParentResize()
{
    TRACE(QStringLiteral("TBildList.OnParentResize.") + ListName);
    for (;;) {
        for (TBildDetail* d : Details) {
            d->img->hide();
            d->imgHint->hide();
        }
        int x = 1;
        bool more = !Details.empty();
        bool stopped = false;
        for (int i = FirstIndex; i < TileCount(); ++i) {
            TBildDetail* d = Details[i];
            if (!d->InUse) continue;
            d->SetVisible(true);
            if (!d->Shown) continue;
            d->img->move(x, d->img->y());
            // SetVisible placed the mark before the picture was visible and moved, so it has to be
            // placed again now.
            d->ResizeImgHint();
            x += d->img->width() + 1;
            // In a panel 300 wide with tiles of 150, x goes 1, 152, 303 and stops. The tile that
            // crosses the edge stays visible, cut off, and the right button remains enabled so
            // that it can be scrolled in.
            if (x > panPic->width()) {
                stopped = true;
                break;
            }
        }
        if (!stopped) more = false;
        spRight->setEnabled(more);
        spLeft->setEnabled(FirstIndex > 0);
        // Uses free space after a deletion or a widening by showing the tile before the first
        // again. With 500 pixels, x at 152 and a previous tile of 150, 348 exceeds 151 and the
        // layout repeats. FirstIndex falls on each repeat, so the loop ends.
        if (!more && FirstIndex > 0 && panPic->width() - x > Details[FirstIndex - 1]->img->width() + 1) {
            --FirstIndex;
            continue;
        }
        break;
    }
}

void TBildList::spLeftClick()
{
    if (FirstIndex > 0) --FirstIndex;
    OnParentResize();
}

void TBildList::spRightClick()
{
    if (FirstIndex < TileCount() - 1) ++FirstIndex;
    OnParentResize();
}

void TBildList::OnImageClick(TBildDetail*, int side, double x, double y)
{
    if (OnClick) OnClick(this, side, x, y);
}

// This and the following lookups return the head id of a picture set for SetFotoID, or 0 if there
// is none.
qint64 TBildList::GetBauteilFotoID(qint64 part) { return QueryId(QStringLiteral("SELECT Foto_ID FROM bauteil WHERE ID="), part); }
qint64 TBildList::GetBVarianteFotoID(qint64 v) { return QueryId(QStringLiteral("SELECT Foto_ID FROM bauteilvariante WHERE ID="), v); }
// Goes from the variant to its Gehause_ID and from there to the picture; a variant without one
// yields 0 in the outer call as well.
qint64 TBildList::GetGehauseFotoID(qint64 v)
{
    return QueryId(QStringLiteral("SELECT Foto_ID FROM gehause WHERE ID="),
                   QueryId(QStringLiteral("SELECT Gehause_ID FROM bauteilvariante WHERE ID="), v));
}
qint64 TBildList::GetKisteFotoID(qint64 box) { return QueryId(QStringLiteral("SELECT Foto_ID FROM kiste WHERE ID="), box); }
qint64 TBildList::GetBKisteFotoID(qint64 row)
{
    return QueryId(QStringLiteral("SELECT Foto_ID FROM kiste WHERE ID="),
                   QueryId(QStringLiteral("SELECT Kiste_ID FROM bauteilkiste WHERE ID="), row));
}
qint64 TBildList::GetDokuFotoID(qint64 doc) { return QueryId(QStringLiteral("SELECT Foto_ID FROM doku WHERE ID="), doc); }
// A project with ID_ID_Version set shows the picture of the project it points to, even if that one
// has none; otherwise its own.
qint64 TBildList::GetProjektFotoID(qint64 project)
{
    const QString sql = QStringLiteral("SELECT ID_ID_Version, Foto_ID FROM projekt WHERE ID=");
    const qint64 origin = QueryId(sql, project, 0);
    return origin > 0 ? QueryId(sql, origin, 1) : QueryId(sql, project, 1);
}
// The part is consulted only when no type is given.
qint64 TBildList::GetBauteilTypFotoID(qint64 part, qint64 type)
{
    if (part == 0 && type == 0) return 0;
    if (type <= 0) type = QueryId(QStringLiteral("SELECT tree_typ_ID FROM bauteil WHERE ID="), part);
    return QueryId(QStringLiteral("SELECT Foto_ID FROM tree_typ WHERE ID="), type);
}
// An address without a picture borrows that of its ID_ID address, one level up and no further.
qint64 TBildList::GetAdrFotoID(qint64 address)
{
    const QString sql = QStringLiteral("SELECT Foto_ID, ID_ID FROM adr WHERE ID=");
    const qint64 own = QueryId(sql, address, 0);
    if (own != 0) return own;
    const qint64 parent = QueryId(sql, address, 1);
    return parent > 0 ? QueryId(sql, parent, 0) : 0;
}

// ---- menu -----------------------------------------------------------------------

namespace {
// The menu is built once and shared. The guarded pointer turns null when the menu's parent is
// destroyed, and BildPopupMenu then builds a new one.
QPointer<QMenu>& SharedMenu()
{
    static QPointer<QMenu> menu;
    return menu;
}
QAction* MenuAction(QMenu* m, const char* name) { return m->findChild<QAction*>(QLatin1String(name)); }
// The cast is valid because DoPopup stores nothing but a TBildList in this property. It gives null
// before the first popup.
TBildList* MenuStrip(QMenu* m) { return static_cast<TBildList*>(m->property("Strip").value<QObject*>()); }
}  // namespace

// Returns the shared menu and builds it on first use. The owner matters just for that first call,
// as parent when there is no main window. The object names set here are the keys by which DoPopup
// finds the actions, so both places must agree.
QMenu* BildPopupMenu(QWidget* owner)
{
    QPointer<QMenu>& m = SharedMenu();
    if (m) return m;
    m = new QMenu(DocsContext().MainWindow ? DocsContext().MainWindow.data() : owner);
    m->setObjectName(QStringLiteral("popBild"));
    QMenu* sub = m->addMenu(QStringLiteral("Bild Einfügen"));
    sub->menuAction()->setObjectName(QStringLiteral("mnBildEinfg"));
    auto add = [m](QMenu* into, const char* name, const QString& caption, void (TBildList::*handler)()) {
        QAction* a = into->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setParent(m);
        // The strip is looked up when the action fires, not bound here, since the same menu serves
        // whichever strip opened it last.
        QObject::connect(a, &QAction::triggered, m, [mm = m.data(), handler] {
            if (TBildList* s = MenuStrip(mm)) (s->*handler)();
        });
    };
    add(sub, "mnBildEinfZW", QStringLiteral("aus Zwischenablage"), &TBildList::mnBildEinfZWClick);
    add(sub, "mnBildEinfDatei", QStringLiteral("aus Datei"), &TBildList::mnBildEinfDateiClick);
    add(sub, "mnBildEinfgUebZW", QStringLiteral("überschreiben aus Zwischenablage"), &TBildList::mnBildEinfUebZWClick);
    add(sub, "mnBildEinfgUebDatei", QStringLiteral("überschreiben aus Datei"), &TBildList::mnBildEinfUebDateiClick);
    sub->menuAction()->setParent(m);
    add(m, "mnBildCopy", QStringLiteral("Kopieren in Zwischenablage"), &TBildList::mnBildCopyClick);
    add(m, "mnBildAnsicht", QStringLiteral("Bildansicht öffnen"), &TBildList::mnBildAnsichtClick);
    add(m, "mnBildDel", QStringLiteral("Bild löschen"), &TBildList::mnBildDeleteClick);
    return m;
}

// Adapts the shared menu to this strip and opens it. A null tile means a click on free space,
// where inserting is the only choice. Each state is set anew on both paths, because the menu still
// carries the settings of the strip that used it before.
void TBildList::DoPopup(TBildDetail* tile, const QPoint& screenPoint)
{
    TRACE(QStringLiteral("TBildList.DoPopup.") + ListName);
    if (!PopupMenu) return;
    PopupTile = tile;
    QMenu* m = PopupMenu;
    m->setProperty("Strip", QVariant::fromValue<QObject*>(this));
    const bool has = HasOwner();
    const bool ro = IsReadOnly();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const bool clip = mime && mime->hasImage();
    QAction* einfg = MenuAction(m, "mnBildEinfg");
    QAction* zw = MenuAction(m, "mnBildEinfZW");
    QAction* datei = MenuAction(m, "mnBildEinfDatei");
    QAction* uebZW = MenuAction(m, "mnBildEinfgUebZW");
    QAction* uebDatei = MenuAction(m, "mnBildEinfgUebDatei");
    QAction* copy = MenuAction(m, "mnBildCopy");
    QAction* del = MenuAction(m, "mnBildDel");
    einfg->setVisible(has);
    if (tile) {
        einfg->setEnabled(!ro);
        zw->setEnabled(clip && !ro);
        datei->setEnabled(!ro);
        // Overwriting changes the foto row itself, so it is withheld for links and for pictures
        // borrowed from the type.
        uebZW->setEnabled(zw->isEnabled() && OwnPictures && !ro && !tile->IsLink);
        uebZW->setVisible(OwnPictures && !ro && !tile->IsLink);
        uebDatei->setVisible(OwnPictures && !ro && !tile->IsLink);
        copy->setVisible(tile->ID > 0 && !tile->img->Picture.isNull());
        del->setVisible(has && OwnPictures && tile->ID > 0 && !ro && !tile->IsLink);
    } else {
        zw->setEnabled(has && clip && !ro);
        datei->setEnabled(has && !ro);
        einfg->setEnabled(zw->isEnabled() || datei->isEnabled());
        uebZW->setVisible(false);
        uebDatei->setVisible(false);
        copy->setVisible(false);
        del->setVisible(false);
    }
    // On free space a read-only strip has nothing to offer, so no menu opens.
    if (tile || !ro) m->popup(screenPoint);
}

// Entries are in lower case with the leading "*."; FormDropFiles builds the same form from a
// file's suffix, so "Foto.JPG" is compared as "*.jpg".
QStringList BildFilePatterns()
{
    return QStringLiteral("*.png;*.xpm;*.bmp;*.jpeg;*.jpg;*.jpe;*.jfif;*.tif;*.tiff;*.gif").split(QLatin1Char(';'));
}

QString BildFileFilter()
{
    return QStringLiteral(
        "Grafik (*.png;*.xpm;*.bmp;*.jpeg;*.jpg;*.jpe;*.jfif;*.tif;*.tiff;*.gif)|*.png;*.xpm;*.bmp;*.jpeg;*.jpg;*.jpe;*.jfif;*.tif;*.tiff;*.gif|"
        "PNG Files (*.png)|*.png|Pixmap Files (*.xpm)|*.xpm|Bitmap Files (*.bmp)|*.bmp|"
        "JPEG Files (*.jpeg;*.jpg;*.jpe;*.jfif)|*.jpeg;*.jpg;*.jpe;*.jfif|"
        "Tagged Image File Format Files (*.tif;*.tiff)|*.tif;*.tiff|Graphics Interchange Format Files (*.gif)|*.gif|"
        "Alle Dateien (*.*)|*.*");
}

// Encodes the clipboard image as BMP in memory, as EinfBild expects file bytes together with a
// type.
void TBildList::InsertFromClipboard(bool append)
{
    if (IsReadOnly() || !HasOwner()) return;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasImage()) return;
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "BMP");
    EinfBild(append, bytes, QStringLiteral("BMP"), QString());
}

void TBildList::InsertFromFile(bool append)
{
    if (IsReadOnly() || !HasOwner()) return;
    QString file;
    if (!SelectFile(TFileMode::Open, QStringLiteral("Vorhandenes Bild auswählen"), BildFileFilter(), file,
                    DocsContext().BildDir))
        return;
    if (!QFileInfo(file).isFile()) return;
    TFileStreamUTF8 in(file, fmOpenRead | fmShareDenyWrite);
    // The upper-case extension serves as the type: "plan.jpeg" gives "JPEG".
    EinfBild(append, in.ReadAll(), QFileInfo(file).suffix().left(30).toUpper(), file);
}

void TBildList::mnBildEinfZWClick() { InsertFromClipboard(true); }
void TBildList::mnBildEinfDateiClick() { InsertFromFile(true); }
// With no tile in the strip there is nothing to overwrite, so the picture is appended instead.
void TBildList::mnBildEinfUebZWClick() { InsertFromClipboard(Details.empty()); }
void TBildList::mnBildEinfUebDateiClick() { InsertFromFile(Details.empty()); }

// True means the file was handed to EinfBild, not that it was stored: the user may still cancel in
// the size dialog.
bool TBildList::BildEinfDatei(const QString& fileName)
{
    TRACE(QStringLiteral("TBildList.BildEinfDatei.") + ListName);
    if (IsReadOnly() || !HasOwner() || !QFileInfo(fileName).isFile()) return false;
    TFileStreamUTF8 in(fileName, fmOpenRead | fmShareDenyWrite);
    EinfBild(true, in.ReadAll(), QFileInfo(fileName).suffix().left(30).toUpper(), fileName);
    return true;
}

// Index has to follow the move, since mnBildDeleteClick finds the tile's place through it.
void TBildList::SwapTiles(int a, int b)
{
    std::swap(Details[a], Details[b]);
    Details[a]->Index = a;
    Details[b]->Index = b;
}

// Stores a picture as a new foto row or in place of the one under PopupTile, links it to the owner
// and updates the tiles to match. Empty input, no connection or a cancelled size dialog end it
// before anything is changed.
void TBildList::EinfBild(bool append, const QByteArray& input, const QString& type, const QString& fileName)
{
    TRACE(QStringLiteral("TBildList.EinfBild.") + ListName);
    if (input.isEmpty()) return;
    TZConnection* const c = WriteConnection(QStringLiteral("gespeichert"));
    if (!c) return;
    // Runs before the transaction, so no transaction stays open while the user decides in the
    // dialog.
    const TBildPrepared prepared = PreparePicture(input, type, [](qint64 smaller, bool allow192, bool allow1024, qint64& limit) {
        return TfrmBildSize::AskLimit(smaller, allow192, allow1024, limit);
    });
    if (prepared.result == TBildPrepared::Cancelled) return;
    ErrMsgStep(QStringLiteral(".1"));
    if (OnBevoreChange) OnBevoreChange(this);
    // Without a popup tile a request to overwrite falls back to appending.
    const bool replace = !append && !Details.empty() && OwnPictures && PopupTile;
    const QString sizeText = GridLangRaw(15) + QLatin1Char(' ') + QString::number(prepared.bytes.size()) + QLatin1Char(' ') +
                             GridLangRaw(16) + QLatin1Char(' ') + prepared.type;
    QString bezeichnung;
    if (DataSet && DataSet->Active())
        if (TField* f = DataSet->FindField(QStringLiteral("Bezeichnung"))) bezeichnung = f->AsString();
    QString datei;
    if (!fileName.isEmpty()) {
        // The path is stored just when PathToDirMacro turns it into a form starting with "(";
        // other paths are not written.
        const QString p = PathToDirMacro(fileName);
        if (p.startsWith(QLatin1Char('('))) datei = p;
    }

    // The picture row and the owner's Foto_ID land together or not at all.
    TTransactionGuard tx(c);
    TBildDetail* target = nullptr;
    auto q = CreateQuery(c);
    if (replace) {
        target = PopupTile;
        q->SQL.SetText(QStringLiteral("SELECT * FROM foto WHERE ID = :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetValue(target->ID);
        q->Open();
        if (q->IsEmpty()) throw Exception(QStringLiteral("Bild nicht gefunden: ID ") + QString::number(target->ID));
        q->Edit();
    } else {
        // The borrowed type pictures give way: the owner gets its first own picture and stops
        // showing those of the type.
        if (!Details.empty() && !OwnPictures)
            for (TBildDetail* d : Details) d->SetInUse(false);
        OwnPictures = true;
        // The first own picture heads the set. If it has ID 10, the new row gets ID_ID 10 and is
        // found with it by LoadPictures. With 0 the new row becomes a head itself.
        const qint64 head = !Details.empty() && Details[0]->InUse && !Details[0]->IsLink ? Details[0]->ID : 0;
        // Matches no row and so gives an empty result with the table's fields to append to.
        q->SQL.SetText(QStringLiteral("SELECT * FROM foto WHERE ID=0"));
        q->Open();
        q->Append();
        q->FieldByName(QStringLiteral("Tabelle"))->SetAsString(FotoOwnerKind(DataSet ? DataSet->Name : QString()));
        if (head >= 1) q->FieldByName(QStringLiteral("ID_ID"))->SetAsInteger(head);
    }
    ErrMsgStep(QStringLiteral(".2"));
    if (GridContext().StatusMessage) GridContext().StatusMessage(sizeText);
    q->FieldByName(QStringLiteral("Bild"))->SetAsBytes(prepared.bytes);
    q->FieldByName(QStringLiteral("BildTyp"))->SetAsString(prepared.type);
    if (DataSet && DataSet->FindField(QStringLiteral("Bezeichnung"))) {
        if (bezeichnung.isEmpty()) q->FieldByName(QStringLiteral("Bezeichnung"))->Clear();
        else q->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(bezeichnung);
    }
    if (!datei.isEmpty()) q->FieldByName(QStringLiteral("BildDatei"))->SetAsString(datei);
    q->Post();
    qint64 newId = q->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (newId <= 0) newId = q->LastInsertId().toLongLong();
    ErrMsgStep(QStringLiteral(".3"));
    // Prefers a released tile to a new one; an overwritten picture stays on its tile.
    if (!replace) {
        for (TBildDetail* d : Details)
            if (!d->InUse) {
                target = d;
                break;
            }
        if (target) {
            target->ID = newId;
            target->IsLink = false;
            target->SetInUse(true);
        } else {
            target = AddTile(newId, false);
            if (DebugMode.load() == 2)
                ErrMsgLog((Details.size() == 1 ? QStringLiteral(" AddBild (Einfg1): ") : QStringLiteral(" AddBild (Einfg2): ")) +
                          QString::number(Details.size()));
        }
        // A reused tile may still hold the path of a folder file.
        target->FileName.clear();
    }
    // Own pictures before links.
    for (bool swapped = true; swapped;) {
        swapped = false;
        // Own pictures move left past links and otherwise keep their order: link, link, own
        // becomes own, link, link in one pass. Details[0] is then the picture the owner has to
        // refer to.
        for (int i = TileCount() - 1; i > 0; --i)
            if (Details[i]->InUse && !Details[i]->IsLink && Details[i - 1]->IsLink) {
                SwapTiles(i, i - 1);
                swapped = true;
            }
    }
    ErrMsgStep(QStringLiteral(".4"));
    // Re-read for the stamped change time, so the next unchanged-owner check matches.
    auto back = CreateROQuery(c);
    back->SQL.SetText(QStringLiteral("SELECT AendDatum FROM foto WHERE ID = :ID"));
    back->ParamByName(QStringLiteral("ID"))->SetValue(target->ID);
    back->Open();
    target->AendDatum = back->IsEmpty() ? QDateTime() : back->Fields(0)->AsDateTime();
    back->Close();
    target->BildTyp = prepared.type;
    target->Bezeichnung = bezeichnung;
    // Overwriting keeps the ID, so without this flag SetVisible would see nothing new and keep the
    // old picture.
    target->NeedReload = true;
    ErrMsgStep(QStringLiteral(".5"));
    // The owner's row is written just when its reference differs, which spares a post when a
    // picture is added to an existing set. If the row is already being edited, the user's pending
    // changes are posted along with it.
    if (HasOwner() && FotoField->AsLargeInt() != Details[0]->ID) {
        if (!DataSet->IsEditing()) DataSet->Edit();
        // The field may be locked against input on the form; the lock is lifted for this one write
        // and restored.
        const bool ro = FotoField->ReadOnly();
        FotoField->SetReadOnly(false);
        FotoField->SetAsInteger(Details[0]->ID);
        FotoField->SetReadOnly(ro);
        DataSet->Post();
    }
    tx.Commit();
    ErrMsgStep(QStringLiteral(".6"));
    if (!replace) {
        // Starts at the last tile; OnParentResize then steps back as far as the panel has room.
        FirstIndex = TileCount() - 1;
        // Matches the owner's new Foto_ID, so the next LoadPictures does not rebuild the strip for
        // a change made here.
        LoadedFotoIDs[0] = Details[0]->ID;
    }
    target->SetVisible(true);
    OnParentResize();
    ErrMsgStep(QStringLiteral(".7"));
}

void TBildList::mnBildCopyClick()
{
    if (PopupTile && !PopupTile->img->Picture.isNull()) QGuiApplication::clipboard()->setImage(PopupTile->img->Picture);
}

void TBildList::mnBildAnsichtClick()
{
    if (PopupTile) PopupTile->btnDblClick();
}

// Deletes the picture under PopupTile after a confirmation. If it was the first one, the owner's
// reference is cleared or the next own picture takes its place.
void TBildList::mnBildDeleteClick()
{
    TRACE(QStringLiteral("TBildList.mnBildDeleteClick.") + ListName);
    TBildDetail* tile = PopupTile;
    if (!tile || tile->ID <= 0 || IsReadOnly() || tile->IsLink) return;
    if (MessageDlg(LangConstRaw(102), LangConstText(103), mtConfirmation, mbYesNo) != mrYes) return;
    TZConnection* const c = WriteConnection(QStringLiteral("gelöscht"));
    if (!c) return;
    // As before an insertion: the owner may keep the pictures it has (a position's version copy).
    if (OnBevoreChange) OnBevoreChange(this);
    const qint64 id = tile->ID;
    const int index = tile->Index;
    QString backupDir = DocsContext().TempDir.isEmpty() ? AppContext().TempDir : DocsContext().TempDir;
    // Tells whether another own picture follows the first. Own tiles stand before links, so
    // looking at the second is enough.
    const bool nextOwn = TileCount() > 1 && Details[1]->InUse && !Details[1]->IsLink;
    const bool clearOwner = index == 0 && !nextOwn && DataSet && DataSet->Active();
    // The callback clears the owner's Foto_ID while DeleteFotoPicture runs, and does nothing if an
    // own picture remains or another than the first is deleted.
    const TFotoDeleteResult r = DeleteFotoPicture(c, id, backupDir, [this, clearOwner] {
        if (!clearOwner) return;
        TField* f = DataSet->FindField(QStringLiteral("Foto_ID"));
        if (!f || f->AsLargeInt() <= 0) return;
        if (!DataSet->IsEditing()) DataSet->Edit();
        const bool ro = f->ReadOnly();
        f->SetReadOnly(false);
        f->Clear();
        f->SetReadOnly(ro);
        DataSet->Post();
    });
    if (!r.deleted) {
        MessageDlg(r.error, mtError, mbOK);
        return;
    }
    tile->SetInUse(false);
    // With own pictures 10, 11 and 12, deleting 10 lets the second tile go on as 10. The owner's
    // Foto_ID stays as it is, and the reload fetches the picture under that ID.
    if (index == 0 && nextOwn) {
        Details[1]->ID = id;
        Details[1]->NeedReload = true;
    }
    // Carries the released tile to the end, so the used ones stay together at the front in their
    // order.
    for (int i = index; i < TileCount() - 1; ++i) SwapTiles(i, i + 1);
    if (index == 0) LoadedFotoIDs[0] = nextOwn ? id : 0;
    PopupTile = nullptr;
    OnParentResize();
}

// The strip belongs to the host panel and is destroyed with it; the caller need not delete it.
TBildList* AddBildList(QWidget* host, TDataSet* dataset, const QString& name, bool withMenu, TZConnection* connection)
{
    return new TBildList(host, connection, dataset, withMenu ? BildPopupMenu(host->window()) : nullptr, name);
}

// Offers dropped files to a control and returns whether one was taken. An edit bound to a field
// starting with "Handbuch" takes the first path that exists, one bound to "DirZiel" the first
// folder. Any other control passes the first suitable picture to its enclosing strip.
bool FormDropFiles(QWidget* control, const QStringList& fileNames)
{
    TRACE(QStringLiteral("TfrmMain.FormDropFiles"));
    if (!control) return false;
    if (auto* edit = dynamic_cast<TDBEdit*>(control)) {
        TField* f = edit->Field();
        if (!f) return false;
        const QString n = f->FieldName();
        QString taken;
        if (n.left(8).compare(QLatin1String("Handbuch"), Qt::CaseInsensitive) == 0) {
            for (const QString& s : fileNames)
                if (QFileInfo::exists(s)) {
                    taken = s;
                    break;
                }
        } else if (n.compare(QLatin1String("DirZiel"), Qt::CaseInsensitive) == 0) {
            for (const QString& s : fileNames)
                if (QFileInfo(s).isDir()) {
                    taken = s;
                    break;
                }
        }
        if (taken.isEmpty()) return false;
        // The row is left in edit mode, so the user still decides about saving.
        TDataSet* ds = f->DataSet();
        if (!ds->IsEditing()) ds->Edit();
        f->SetAsString(PathToDirMacro(taken));
        return true;
    }
    TBildList* strip = BildListOf(control);
    if (!strip) return false;
    const QStringList patterns = BildFilePatterns();
    for (const QString& s : fileNames) {
        const QString pat = QStringLiteral("*.") + QFileInfo(s).suffix().toLower();
        if (patterns.contains(pat) && QFileInfo(s).isFile()) return strip->BildEinfDatei(s);
    }
    return false;
}

// Shows the pictures for the current row of a stock list: its own, then those of the box, the
// variant and the part. All are links, so none can be changed from here. Repeated ids are dropped
// later by LoadPictures. No row empties the strip and removes the mark.
void ShowStockListPictures(TBildList* strip, TDataSet* rows)
{
    if (!strip) return;
    if (!rows || !rows->Active() || rows->IsEmpty()) {
        strip->SetPosBauteil(-1, 0, 0, 0);
        strip->SetFotoID(true, 0, 0, 0, 0, 0, 0, QString());
        return;
    }
    auto id = [rows](const char* n) {
        TField* f = rows->FindField(QLatin1String(n));
        return f && !f->IsNull() ? f->AsLargeInt() : qint64(0);
    };
    const qint64 box = id("Kiste_ID"), variant = id("BauteilVariante_ID"), part = id("Bauteil_ID");
    strip->SetFotoID(true, id("Foto_ID"), 0, 0, box > 0 ? strip->GetKisteFotoID(box) : 0,
                     variant > 0 ? strip->GetBVarianteFotoID(variant) : 0, part > 0 ? strip->GetBauteilFotoID(part) : 0,
                     QString());
    // Positions count from 1 and 0 means none, so both must be set for a mark. 3 and 5 become 2
    // and 4 on side 1; side -1 is passed when there is no position.
    const qint64 x = id("LagerPosX"), y = id("LagerPosY");
    if (x != 0 && y != 0) strip->SetPosBauteil(1, double(std::max<qint64>(0, x - 1)), double(std::max<qint64>(0, y - 1)), 0);
    else strip->SetPosBauteil(-1, 0, 0, 0);
}
