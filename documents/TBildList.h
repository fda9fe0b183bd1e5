#pragma once
// The picture strip of a record page: a row of tiles (TBildDetail) with the
// pictures of the current record, its related records' sets and a folder's
// picture files, two arrow buttons, the picture menu (add, replace, copy,
// view, delete) and dropped files.
//
// A page adds one to a panel of its own with one call, for the dataset that
// holds the records, and tells it whose pictures to show from its
// data-change handler:
//
//     BildBauteil = AddBildList(panBauteilBild, qBauteil, "BildBauteil");
//     ...
//     BildBauteil->SetFotoID(false, qBauteil->FieldByName("Foto_ID")->AsInteger(), 0,
//                            qBauteil->FieldByName("Tree_Typ_ID")->AsInteger(), 0, 0, 0, QString());
//
// The strip fills the panel (it sets a layout on it), lives as long as the
// panel and works on the connection its dataset has at the moment it reads or
// writes (a page may connect its query only after building the strip); a
// strip without a dataset query works on the connection it was given.
#include "documents/uBildCache.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QMenu;
class QAction;
class QTimer;
class QToolButton;
class TDataSet;
class TField;
class TZConnection;
class TBildList;
class TfrmBild;

// A picture control: shows its picture stretched (smoothly) or at its size,
// reports clicks, double clicks and right-button releases.
class TBildImage : public QWidget {
public:
    explicit TBildImage(QWidget* parent);
    QImage Picture;
    bool Stretch = true;
    void SetPicture(const QImage& picture);
    std::function<void(TBildImage*, const QPoint&)> OnClick, OnDblClick;
    std::function<void(TBildImage*, Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&)> OnMouseUp;
    std::function<void(TBildImage*, QMouseEvent*)> OnMouseDown, OnMouseMove;
    std::function<void(TBildImage*, QWheelEvent*)> OnWheel;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    bool pressed_ = false;
};

// One tile of a strip.
class TBildDetail {
public:
    TBildDetail(TBildList* strip, qint64 id, bool isLink);
    ~TBildDetail();
    TBildDetail(const TBildDetail&) = delete;
    TBildDetail& operator=(const TBildDetail&) = delete;

    bool Shown = false;
    bool InUse = true;
    TBildList* List;
    bool NeedReload = true;
    TBildScal Scal;
    TBildPart Part;
    QString BildTyp, Bezeichnung;
    qint64 ID;
    qint64 LoadedID = 0;
    int Index = 0;
    TBildImage* img;
    TBildImage* imgHint;
    QDateTime AendDatum;
    bool IsLink;
    QString FileName, LoadedFile;
    bool LastFromCache = false;  // the last load read no bytes

    void SetVisible(bool visible);
    void SetInUse(bool inUse);
    void SetHint(int side, double x, double y, double rotation);
    void SetScal(int side, int x0, int y0, double xFak, double yFak);
    void Resize();
    void ResizeImgHint();
    void btnDblClick();
    void imgClick(TBildImage* sender, const QPoint& p);
    void imgMouseUp(TBildImage* sender, Qt::MouseButton b, Qt::KeyboardModifiers m, const QPoint& p);
    // Shows bytes in img with the size hint ("Bildgröße: n Byte TYP\r\nID:n").
    void ShowBytes(const QByteArray& bytes, bool fromCache);
};

using TBildClickEvent = std::function<void(TBildList* sender, int Lage, double X, double Y)>;

class TBildList : public QObject {
public:
    TBildList(QWidget* hostPanel, TZConnection* connection, TDataSet* dataset, QMenu* popupMenu, const QString& name);
    ~TBildList() override;

    QWidget* HostPanel;
    QToolButton* spLeft;
    QToolButton* spRight;
    bool ReadOnly = false;
    qint64 LoadedFotoIDs[4] = {0, 0, 0, 0};
    QString LoadedDir;
    QPointer<QMenu> PopupMenu;
    TBildDetail* PopupTile = nullptr;
    TDataSet* DataSet;
    TField* FotoField = nullptr;
    bool OwnPictures = true;
    QTimer* Timer;
    bool LinkFirst = false;
    qint64 FotoID = 0, BauteilID = 0, TypID = 0, FotoID2 = 0, FotoID3 = 0, FotoID4 = 0;
    QString FotoDir;
    TBildPart Part;
    // Runs before a picture of the owner is added, replaced or deleted (nothing is written yet).
    std::function<void(TBildList*)> OnBevoreChange;
    TBildClickEvent OnClick;
    std::vector<TBildDetail*> Details;
    int FirstIndex = 0;
    QWidget* panPic;
    QString ListName;
    int LoadCount = 0;  // loads run by the timer (for the page's own checks)

    void SetFotoID(bool linkFirst, qint64 fotoId, qint64 bauteilId, qint64 typId, qint64 fotoId2, qint64 fotoId3,
                   qint64 fotoId4, const QString& folder);
    void SetPosBauteil(int side, double x, double y, double rotation);
    void OnTimer();  // loads the pictures; a database that does not answer is tried again later
    void LoadPictures();
    void OnParentResize();
    void spLeftClick();
    void spRightClick();
    void OnImageClick(TBildDetail* tile, int side, double x, double y);
    void DoPopup(TBildDetail* tile, const QPoint& screenPoint);

    qint64 GetBauteilFotoID(qint64 part);
    qint64 GetBVarianteFotoID(qint64 variant);
    qint64 GetGehauseFotoID(qint64 variant);
    qint64 GetKisteFotoID(qint64 box);
    qint64 GetBKisteFotoID(qint64 boxRow);
    qint64 GetDokuFotoID(qint64 document);
    qint64 GetProjektFotoID(qint64 project);
    qint64 GetBauteilTypFotoID(qint64 part, qint64 type);
    qint64 GetAdrFotoID(qint64 address);

    // Menu commands.
    void mnBildEinfZWClick();
    void mnBildEinfDateiClick();
    void mnBildEinfUebZWClick();
    void mnBildEinfUebDateiClick();
    void mnBildCopyClick();
    void mnBildAnsichtClick();
    void mnBildDeleteClick();
    // A file inserted as a new picture (dropped files); false when refused.
    bool BildEinfDatei(const QString& fileName);
    // The common insertion: append false replaces PopupTile's picture where allowed.
    void EinfBild(bool append, const QByteArray& bytes, const QString& type, const QString& fileName);

    // The dataset query's connection now; without such a dataset the one
    // given, else the program's. nullptr when there is none.
    TZConnection* Connection() const;
    // The connection a write goes through; nullptr (and the user is told
    // why) when there is none or it is closed.
    TZConnection* WriteConnection(const QString& what) const;
    bool IsReadOnly() const;  // ReadOnly or the program's read-only mode
    bool HasOwner();          // dataset set, open, not empty, with a field Foto_ID
    int TileCount() const { return int(Details.size()); }

private:
    bool eventFilter(QObject* o, QEvent* e) override;
    void InsertFromFile(bool append);
    void InsertFromClipboard(bool append);
    qint64 QueryId(const QString& sql, qint64 id, int column = 0);
    TZConnection* connection_;  // for a strip whose dataset is no query
    TBildDetail* AddTile(qint64 id, bool link);
    void SwapTiles(int a, int b);
};

// Every live strip (a panel's strip is recognised through it).
std::vector<TBildList*>& BildListRegistry();
// The strip that fills the panel, or whose tile the control is; nullptr when none.
TBildList* BildListOf(QWidget* control);

// The shared picture menu popBild (made on first use, owned by the main window
// of the context or by owner).
QMenu* BildPopupMenu(QWidget* owner = nullptr);

// The one open picture viewer, or none.
extern QPointer<TfrmBild> BildAnsicht;

// The one call of a page: adds a strip to host for the records of dataset,
// named as the page names it (trace texts), on the dataset's connection
// (or the given one), with the shared picture menu unless withMenu is false.
// The strip belongs to host.
TBildList* AddBildList(QWidget* host, TDataSet* dataset, const QString& name, bool withMenu = true,
                       TZConnection* connection = nullptr);

// Files dropped on a control: a manual field takes a file or folder, a
// target-folder field a folder (stored with placeholder); a strip inserts the
// first picture file. True when something was taken.
bool FormDropFiles(QWidget* control, const QStringList& fileNames);
// The picture files a strip accepts ("*.png" ... "*.gif").
QStringList BildFilePatterns();
QString BildFileFilter();

// A stock side list's strip: the current row's own pictures, then its box's,
// its variant's and its part's, all as links; its compartment is marked.
// An empty or closed list shows nothing.
void ShowStockListPictures(TBildList* strip, TDataSet* rows);
