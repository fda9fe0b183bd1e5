// The MP3 page: its fields and controls, the collection tree and list, the row shown.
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
#include "db/RecordPageScaffold.h"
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

namespace {

// Role under which each tree node keeps its number: 0 for "*", 1 and 2 for the two type roots, 9
// for the last root. Below a type root an artist holds type * 100 and an album type * 1000, so an
// album of type 2 holds 2000; entries under root 9 hold 900. MP3Open reads the number of the root,
// popMP3Popup that of the parent.
constexpr int kNodeData = Qt::UserRole;

// T needs a (parent, name) constructor and the two data setters. Name and field go through
// QLatin1String, so both must stay plain ASCII; captions with umlauts take another way.
template <class T>
T* Bound(QWidget* parent, const char* name, TDataSource* ds, const char* field)
{
    auto* w = new T(parent, QLatin1String(name));
    w->SetDataSource(ds);
    w->SetDataField(QLatin1String(field));
    return w;
}

// The checked state of such a button is itself the filter setting: MP3Open reads it from the
// buttons on each opening, and no second copy is kept in the page.
QToolButton* Toggle(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    QToolButton* b = Button(parent, name, text, hint);
    b->setCheckable(true);
    return b;
}

// The handler runs inside CallGuarded, like the other slots of this page. Because ctx is the
// context object, Qt drops the connection when ctx is destroyed, so an fn that captures the page
// is not called after it.
template <typename Fn>
void OnClick(QToolButton* b, QObject* ctx, Fn fn)
{
    QObject::connect(b, &QToolButton::clicked, ctx, [fn](bool) { CallGuarded(fn); });
}

// One star of the rating, in $BBGGRR.
void DrawStar(QPainter& p, const QRectF& r, TColor colour)
{
    QPainterPath path;
    const QPointF c = r.center();
    // The half pixel keeps the outline inside the cell. A 16 x 16 cell gives an outer radius of
    // 7.5 and an inner one of 3.375.
    const double outer = std::min(r.width(), r.height()) / 2 - 0.5, inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        // Ten corners, 36 degrees apart, starting straight up at -90 degrees. Even steps lie on
        // the outer radius and odd ones on the inner, which gives the five points.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rad = i % 2 ? inner : outer;
        const QPointF pt(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a));
        // The first corner starts the path, the other nine draw lines to it; closeSubpath then
        // joins the last corner to the first.
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    p.setPen(QPen(ToQColor(colour).darker(160), 0.8));
    p.setBrush(ToQColor(colour));
    p.drawPath(path);
}

// Paints the stars side by side, one per cell of width w, on a transparent ground so that the cell
// colour shows between them. Three stars of 16 pixels give a pixmap 48 wide with stars at 0, 16
// and 32.
QPixmap Stars(int count, TColor colour, int w, int h)
{
    QPixmap pm(count * w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    for (int x = 0; x < pm.width() - 2; x += w) DrawStar(p, QRectF(x, 0, w, h), colour);
    return pm;
}

// Flips the low five bits of each channel when the row is highlighted, which darkens light colours
// and lightens dark ones: 255 becomes 224, 0 becomes 31. Other rows keep their colour unchanged.
TColor XorHighlight(TColor c, const TGridDrawState& s)
{
    if (!s.Highlighted) return c;
    const QColor q = ToQColor(c);
    return RGBToColor(q.red() ^ 0x1F, q.green() ^ 0x1F, q.blue() ^ 0x1F);
}



}  // namespace

// The order of the steps matters. The fields exist before the bound controls name them, and
// BindEvents connects widgets that BuildControls has made. The list is not opened here: the page
// starts in the closed state, and CheckMP3 opens it when the tab is shown.
TMP3Page::TMP3Page(QWidget* tab, QObject* parent) : QObject(parent), tabExtraMP3(tab)
{
    setObjectName(QStringLiteral("MP3Page"));
    // A replaceable factory, so another player can be put in before the first playback.
    AudioFactory = [] { return CreateQtMP3Audio(); };
    qMP3.SQL.SetText(QStringLiteral("SELECT * FROM mp3\nWHERE FileTyp<100"));
    AttachGenericEvents(&qMP3, geOpen | geClose | geRefresh | geCancel);
    CreateFields();
    BuildControls();
    BindEvents();
    RecordToolbar().Register(QStringLiteral("tabExtraMP3"), &qMP3);
    // Without a main window neither the query nor the page-shown hook is registered; a caller that
    // builds the page alone has to call CheckMP3 itself.
    if (AppContext().MainWindow) {
        AppContext().RegisterQuery(&qMP3);
        AppContext().AddPageShown(QStringLiteral("tabExtraMP3"), [this] { CheckMP3(); });
    }
    SetButtons(2);
}

// Takes the callbacks off before stopping and closing. They capture this page and reach controls
// that are children of the tab, not of the page, so a close during destruction must not run
// SetButtons or dsMP3DataChange any more.
TMP3Page::~TMP3Page()
{
    if (audio_) {
        // Cleared before Stop, so that stopping cannot report an end of playback back to a page
        // that is going away.
        audio_->OnEnded = nullptr;
        audio_->Stop();
    }
    qMP3.AfterOpen = qMP3.AfterClose = qMP3.AfterEdit = qMP3.AfterInsert = qMP3.AfterPost = qMP3.AfterCancel =
        qMP3.AfterDelete = qMP3.BeforeClose = qMP3.BeforeCancel = nullptr;
    dsMP3.OnDataChange = nullptr;
    qMP3.Close();
}

// Inside the program the application's connection is used as it is, even when it is null, which
// CheckMP3 tests for. Without a main window a missing connection is replaced by the default one.
TZConnection* TMP3Page::Db() const
{
    if (AppContext().MainWindow) return AppContext().DB;
    return AppContext().DB ? AppContext().DB : DefaultConnection();
}

bool TMP3Page::ReadOnly() const { return AppContext().ReadOnlyMode; }

// Returns 0 when the list is closed or empty. Callers test for an id above 0, so 0 stands for "no
// row" and must not be looked up.
qint64 TMP3Page::CurrentID() const
{
    if (!qMP3.Active() || qMP3.IsEmpty()) return 0;
    return qMP3.FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

// Gives the path with the folder placeholder resolved, ready for file access, while the field may
// still hold the placeholder. Empty when there is no row.
QString TMP3Page::RowFile() const
{
    if (!qMP3.Active() || qMP3.IsEmpty()) return {};
    return DirMacroToPath(qMP3.FieldByName(QStringLiteral("Handbuch"))->AsString());
}

TMP3Types TMP3Page::Types() const { return {LangConstRaw(105), LangConstRaw(106)}; }

// ---- fields and controls ---------------------------------------------------------

void TMP3Page::CreateFields()
{
    TZQuery* q = &qMP3;
    Def(q, "ID", FT::ftInteger, 0, 0, false, true);
    Def(q, "Foto_ID", FT::ftInteger, 0, 0, false, true);
    TField* typ = Def(q, "FileTyp", FT::ftInteger, 0, 6, true, false, "Typ");
    // Types 1 and 2 borrow the captions of the radio buttons, so grid and detail show the same
    // words. The buttons are made later, in BuildControls, so no text of this field may be asked
    // for before that. Null shows as blank, and a type without a caption, such as 100, as its
    // number.
    typ->OnGetText = [this](TField* f, QString& t, bool) {
        if (f->IsNull()) t.clear();
        else if (f->AsInteger() == 1) t = rbMP3Musik->text();
        else if (f->AsInteger() == 2) t = rbMP3Video->text();
        else t = QString::number(f->AsInteger());
    };
    Def(q, "FileSize", FT::ftLargeint, 0, 10, true, false, "Dateigröße")->OnGetText = [](TField* f, QString& t, bool) {
        t = MP3SizeText(f->Value());
    };
    Def(q, "IDV2Artist", FT::ftString, 255, 20, false, false, "Artist");
    Def(q, "IDV2Album", FT::ftString, 255, 20, false, false, "Album");
    Def(q, "IDV2Titel", FT::ftString, 255, 20, false, false, "Titel");
    Def(q, "IDV2Year", FT::ftString, 20, 6, false, false, "Jahr");
    Def(q, "IDV2Track", FT::ftInteger, 0, 5, true, false, "Track");
    Def(q, "IDV2Genre", FT::ftString, 255, 12, false, false, "Genre");
    Def(q, "IDV2Comment", FT::ftString, 255, 20, false, false, "Bemerkung");
    Def(q, "IDV2Encoder", FT::ftString, 255, 12, false, false, "Encoder");
    Def(q, "IDV2Copyright", FT::ftString, 255, 12, false, false, "Copyright");
    Def(q, "IDV2Language", FT::ftString, 255, 8, false, false, "Sprache");
    Def(q, "IDV2Link", FT::ftString, 255, 12, false, false, "Link");
    Def(q, "FileVersion", FT::ftString, 20, 6, false, false, "Version");
    Def(q, "FileBitrate", FT::ftInteger, 0, 6, false, false, "Bitrate");
    Def(q, "FileDuration", FT::ftFloat, 0, 8, false, false, "Länge Zeit")->OnGetText = [](TField* f, QString& t, bool) {
        t = MP3DurationText(f->Value());
    };
    Def(q, "Bemerkung", FT::ftMemo, 0, 20, false, false, "Bemerkung/Lyrics")->OnGetText = qBeschreibungGetText;
    TField* rating = Def(q, "Rating", FT::ftInteger, 0, 22, true, true);
    // The text stays blank because the grid paints stars into this column; a number here would
    // show beneath them.
    rating->OnGetText = [](TField*, QString& t, bool) { t.clear(); };
    Def(q, "Handbuch", FT::ftString, 250, 40);
    Def(q, "Info", FT::ftString, 255, 15);
    Def(q, "Lagernr", FT::ftString, 40, 10, false);
    Def(q, "Kennz", FT::ftInteger, 0, 5);
    Def(q, "Prio", FT::ftInteger, 0, 5);
    // Numbers of the language texts for the three option columns, kept in each field's Tag. The
    // cell editor in BindEvents computes the same numbers as 108 + index, so both places have to
    // change together.
    const int optTexts[3] = {108, 109, 110};
    const char* opts[3] = {"OptA", "OptB", "OptC"};
    for (int i = 0; i < 3; ++i) {
        TField* f = Def(q, opts[i], FT::ftInteger, 0, 5);
        f->Tag = optTexts[i];
        f->OnGetText = qslLanguageGetText;
    }
    Def(q, "AendDatum", FT::ftDateTime, 0, 0, false, true)->OnGetText = qAendDatumGetText;
    Def(q, "IDGUID", FT::ftString, 38, 0, false, true);
    Def(q, "IDGUIDT", FT::ftFloat, 0, 0, false, true)->OnGetText = qIDGUIDTGetText;
    Def(q, "Geloescht", FT::ftInteger, 0, 0, false);
    AttachHandbuchTexts(q);
}

void TMP3Page::BuildControls()
{
    QWidget* w = tabExtraMP3;
    QVBoxLayout* outer = TRecordPageScaffold::PageColumn(w);
    // The print action does nothing while the list is closed or when the application has set no
    // PrintDataset.
    TRecordPageScaffold page(w, outer, this, "spM", [this] {
        if (qMP3.Active() && AppContext().PrintDataset) AppContext().PrintDataset(&qMP3);
    });
    spMNew = page.New;
    spMCopy = page.Copy;
    spMSave = page.Save;
    spMAbort = page.Abort;
    spMDelete = page.Delete;
    spMPrint = page.Print;
    spMExp = Button(w, "spMExp", QStringLiteral("Import/Export"), QStringLiteral("Import/Export"));
    page.AddButtons({spMExp});
    edSchnellsucheMP3 = page.AddQuickSearch("edSchnellsucheMP3", 200, {});
    // The filter lets eventFilter see Return and "*" before the edit does.
    edSchnellsucheMP3->installEventFilter(this);
    spFilterMP3 = Toggle(w, "spFilterMP3", QStringLiteral("Filter"), QStringLiteral("Filter auf Suchtext"));
    page.AddButtons({spFilterMP3});
    page.Bar->addSpacing(16);
    chkMP3AendInFile = new QCheckBox(QStringLiteral("Änderungen automatisch in MP3-Datei übernehmen"), w);
    chkMP3AendInFile->setObjectName(QStringLiteral("chkMP3AendInFile"));
    // On by default: posting a changed row of type 1 then also writes its tags into the file, see
    // qMP3BeforePost.
    chkMP3AendInFile->setChecked(true);
    page.Bar->addWidget(chkMP3AendInFile);
    page.EndBar();

    auto* split = new QSplitter(Qt::Horizontal, w);
    split->setObjectName(QStringLiteral("splMP3"));
    tvMP3 = new QTreeWidget(split);
    tvMP3->setObjectName(QStringLiteral("tvMP3"));
    tvMP3->setHeaderHidden(true);
    tvMP3->setMinimumWidth(160);
    auto* right = new QSplitter(Qt::Vertical, split);
    const TGridOverDetail list = TRecordPageScaffold::GridOverDetail(right, "grdMP3", &dsMP3, "panMP3Detail");
    grdMP3 = list.Grid;
    // Added to the options the scaffold has set rather than replacing them.
    grdMP3->SetOptions(grdMP3->Options() | dgRowHighlight);

    QWidget* det = list.Detail;
    auto* dl = new QHBoxLayout(det);
    dl->setContentsMargins(0, 4, 0, 0);

    // "Titel Bezeichnungen"
    auto* grpTitel = new QGroupBox(QStringLiteral("Titel Bezeichnungen"), det);
    grpTitel->setObjectName(QStringLiteral("grpMP3Titel"));
    auto* g = new QGridLayout(grpTitel);
    // Kept as a member because qMP3BeforePost puts the focus here when a row has no title, artist
    // or album.
    DBEdit89 = Bound<TDBEdit>(grpTitel, "DBEdit89", &dsMP3, "IDV2Titel");
    auto* edArtist = Bound<TDBEdit>(grpTitel, "dbedMP3Artist", &dsMP3, "IDV2Artist");
    auto* edAlbum = Bound<TDBEdit>(grpTitel, "dbedMP3Album", &dsMP3, "IDV2Album");
    auto* edJahr = Bound<TDBEdit>(grpTitel, "dbedMP3Jahr", &dsMP3, "IDV2Year");
    auto* edTrack = Bound<TDBEdit>(grpTitel, "dbedMP3Track", &dsMP3, "IDV2Track");
    auto* edComment = Bound<TDBEdit>(grpTitel, "dbedMP3Comment", &dsMP3, "IDV2Comment");
    auto* edInfo = Bound<TDBEdit>(grpTitel, "dbedMP3Info", &dsMP3, "Info");
    cboMP3Genre = Bound<TDBComboBox>(grpTitel, "cboMP3Genre", &dsMP3, "IDV2Genre");
    cboMP3Genre->setMaxVisibleItems(16);
    // Editable, so a genre that is not in the list can be typed; AfterPost then adds it to the
    // list of the row's type.
    cboMP3Genre->setEditable(true);
    spMP3FilterArtist = Toggle(grpTitel, "spMP3FilterArtist", QStringLiteral("F"), QStringLiteral("Filter auf Artist"));
    spMP3FilterAlbum = Toggle(grpTitel, "spMP3FilterAlbum", QStringLiteral("F"), QStringLiteral("Filter auf Album"));
    spMP3FilterGenre = Toggle(grpTitel, "spMP3FilterGenre", QStringLiteral("F"), QStringLiteral("Filter auf Genre"));
    // qMP3BeforePost finds this label by the name lbMP3Titel and uses its text at once, so the
    // name must stay as it is.
    g->addWidget(Label(grpTitel, QStringLiteral("Titel"), DBEdit89, "lbMP3Titel"), 0, 0);
    g->addWidget(DBEdit89, 0, 1, 1, 3);
    g->addWidget(Label(grpTitel, QStringLiteral("Artist"), edArtist, "lbMP3Artist"), 1, 0);
    g->addLayout(Row({edArtist, spMP3FilterArtist}), 1, 1, 1, 3);
    g->addWidget(Label(grpTitel, QStringLiteral("Album"), edAlbum, "lbMP3Album"), 2, 0);
    g->addLayout(Row({edAlbum, spMP3FilterAlbum}), 2, 1, 1, 3);
    g->addWidget(Label(grpTitel, QStringLiteral("Jahr"), edJahr, "lbMP3Jahr"), 3, 0);
    g->addWidget(edJahr, 3, 1);
    g->addWidget(Label(grpTitel, QStringLiteral("Track"), edTrack, "lbMP3Track"), 3, 2);
    g->addWidget(edTrack, 3, 3);
    g->addWidget(Label(grpTitel, QStringLiteral("Genre"), cboMP3Genre, "lbMP3Genre"), 4, 0);
    g->addLayout(Row({cboMP3Genre, spMP3FilterGenre}), 4, 1, 1, 3);
    g->addWidget(Label(grpTitel, QStringLiteral("Bemerkung"), edComment, "lbMP3Comment"), 5, 0);
    g->addWidget(edComment, 5, 1, 1, 3);
    g->addWidget(Label(grpTitel, QStringLiteral("Info"), edInfo, "lbMP3Info"), 6, 0);
    g->addWidget(edInfo, 6, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch(7, 1);

    auto* col2 = new QVBoxLayout;
    // "Dateieigenschaften"
    auto* grpFile = new QGroupBox(QStringLiteral("Dateieigenschaften"), det);
    grpFile->setObjectName(QStringLiteral("grpMP3File"));
    auto* gf = new QGridLayout(grpFile);
    auto* edSize = Bound<TDBEdit>(grpFile, "dbedMP3Size", &dsMP3, "FileSize");
    edSize->setReadOnly(true);
    auto* edName = Bound<TDBEdit>(grpFile, "dbedHandbuch12", &dsMP3, "Handbuch");
    auto* hostName = new QWidget(grpFile);
    auto* hn = new QHBoxLayout(hostName);
    hn->setContentsMargins(0, 0, 0, 0);
    hn->setSpacing(2);
    hn->addWidget(edName, 1);
    THandbuchButtons* hb = AddHandbuchButtons(hostName, &qMP3, QStringLiteral("Handbuch"), QStringLiteral("spHandbuch12"),
                                              TManualFolder::Doku, edName, false);
    spHandbuch12 = hb->spChoose;
    spHandbuch12Exec = hb->spExec;
    spHandbuch12->setToolTip(QStringLiteral("Auswahl Handbuch (Datei)"));
    spHandbuch12Exec->setToolTip(QStringLiteral("Öffne Handbuch"));
    // Choosing a file also takes its type and tags.
    QObject::disconnect(spHandbuch12, &QToolButton::clicked, nullptr, nullptr);
    // The earlier connections of this button's clicked signal are gone, so this handler has to
    // start the file choice itself. The choice comes first because spHandbuchMP3 works from the
    // Handbuch field as it stands afterwards.
    OnClick(spHandbuch12, this, [this, hb] {
        hb->spHandbuchClick();
        spHandbuchMP3();
    });
    rbMP3Musik = new QRadioButton(QStringLiteral("Musik"), grpFile);
    rbMP3Musik->setObjectName(QStringLiteral("rbMP3Musik"));
    rbMP3Video = new QRadioButton(QStringLiteral("Video"), grpFile);
    rbMP3Video->setObjectName(QStringLiteral("rbMP3Video"));
    // The explicit group is also the handle by which SetButtons and dsMP3DataChange lift the
    // exclusiveness for a moment, the way they get both buttons unchecked.
    auto* typGroup = new QButtonGroup(grpFile);
    typGroup->addButton(rbMP3Musik);
    typGroup->addButton(rbMP3Video);
    spMP3FilterTyp = Toggle(grpFile, "spMP3FilterTyp", QStringLiteral("F"), QStringLiteral("Filter auf Typ"));
    gf->addWidget(Label(grpFile, QStringLiteral("Größe"), edSize, "lbMP3Size"), 0, 0);
    gf->addWidget(edSize, 0, 1);
    auto* typRow = new QHBoxLayout;
    typRow->addWidget(rbMP3Musik);
    typRow->addWidget(rbMP3Video);
    typRow->addWidget(spMP3FilterTyp);
    typRow->addStretch(1);
    gf->addLayout(typRow, 0, 2);
    gf->addWidget(Label(grpFile, QStringLiteral("Name"), edName, "lbMP3Name"), 1, 0);
    gf->addWidget(hostName, 1, 1, 1, 2);
    gf->setColumnStretch(2, 1);
    col2->addWidget(grpFile);

    auto* row2 = new QHBoxLayout;
    // "Datei"
    auto* grpData = new QGroupBox(QStringLiteral("Datei"), det);
    grpData->setObjectName(QStringLiteral("grpMP3Data"));
    auto* gd = new QGridLayout(grpData);
    // Each row holds the object name, the bound field and the caption. The three are shown
    // read-only.
    const char* dataFields[3][3] = {{"dbedMP3Duration", "FileDuration", "Länge Zeit"},
                                    {"dbedMP3Bitrate", "FileBitrate", "Bitrate"},
                                    {"dbedMP3Version", "FileVersion", "Version"}};
    for (int i = 0; i < 3; ++i) {
        auto* e = Bound<TDBEdit>(grpData, dataFields[i][0], &dsMP3, dataFields[i][1]);
        e->setReadOnly(true);
        e->setMinimumWidth(80);
        // Decoded as UTF-8 because "Länge Zeit" contains an umlaut.
        gd->addWidget(Label(grpData, QString::fromUtf8(dataFields[i][2]), e), i, 0);
        gd->addWidget(e, i, 1);
    }
    gd->setColumnStretch(1, 1);
    row2->addWidget(grpData, 1);

    // Rating.
    auto* panRating = new QGroupBox(QStringLiteral("Bewertung"), det);
    panRating->setObjectName(QStringLiteral("panMP3Rating"));
    auto* rl = new QHBoxLayout(panRating);
    btnMP3RatingM = Button(panRating, "btnMP3RatingM", QStringLiteral("-"), QStringLiteral("Bewertung schlechter"));
    btnMP3RatingP = Button(panRating, "btnMP3RatingP", QStringLiteral("+"), QStringLiteral("Bewertung besser"));
    imgMP3Rating = new QLabel(panRating);
    imgMP3Rating->setObjectName(QStringLiteral("imgMP3Rating"));
    imgMP3Rating->setMinimumSize(10 * 16 + 4, 18);
    rl->addWidget(btnMP3RatingM);
    rl->addWidget(imgMP3Rating, 1);
    rl->addWidget(btnMP3RatingP);
    row2->addWidget(panRating, 1);
    col2->addLayout(row2);

    // Player.
    panMP3Play = new QGroupBox(QStringLiteral("Player"), det);
    panMP3Play->setObjectName(QStringLiteral("panMP3Play"));
    auto* pl = new QGridLayout(panMP3Play);
    spMP3Play = Button(panMP3Play, "spMP3Play", QStringLiteral("Play"), QStringLiteral("Abspielen"));
    spMP3Pause = Button(panMP3Play, "spMP3Pause", QStringLiteral("Pause"), QStringLiteral("Pause"));
    spMP3Stop = Button(panMP3Play, "spMP3Stop", QStringLiteral("Stop"), QStringLiteral("Stop"));
    // Nothing can be played until dsMP3DataChange finds a playable row.
    for (QToolButton* b : {spMP3Play, spMP3Pause, spMP3Stop}) b->setEnabled(false);
    tbMP3Laut = new QSlider(Qt::Horizontal, panMP3Play);
    tbMP3Laut->setObjectName(QStringLiteral("tbMP3Laut"));
    tbMP3Laut->setToolTip(QStringLiteral("Lautstärke"));
    tbMP3Laut->setRange(0, 100);
    // Set before BindEvents connects valueChanged, so this starting value does not run
    // tbMP3LautChange.
    tbMP3Laut->setValue(50);
    tbMP3Laut->setMaximumWidth(120);
    tbMP3Zeit = new QSlider(Qt::Horizontal, panMP3Play);
    tbMP3Zeit->setObjectName(QStringLiteral("tbMP3Zeit"));
    tbMP3Zeit->setToolTip(QStringLiteral("Zeitanzeige"));
    tbMP3Zeit->setEnabled(false);
    lbMP3Zeit = new QLabel(QStringLiteral("0:00"), panMP3Play);
    lbMP3Zeit->setObjectName(QStringLiteral("lbMP3Zeit"));
    lbMP3Zeit->setMinimumWidth(60);
    lbMP3PlayTitel = new QLabel(QStringLiteral("..."), panMP3Play);
    lbMP3PlayTitel->setObjectName(QStringLiteral("lbMP3PlayTitel"));
    // A QLabel has no double click signal, so the event filter catches the event and calls
    // lbMP3PlayTitelDblClick.
    lbMP3PlayTitel->installEventFilter(this);
    auto* btns = new QHBoxLayout;
    for (QToolButton* b : {spMP3Play, spMP3Pause, spMP3Stop}) btns->addWidget(b);
    btns->addSpacing(8);
    btns->addWidget(new QLabel(QStringLiteral("Lautstärke"), panMP3Play));
    btns->addWidget(tbMP3Laut);
    btns->addStretch(1);
    pl->addLayout(btns, 0, 0, 1, 2);
    pl->addWidget(tbMP3Zeit, 1, 0);
    pl->addWidget(lbMP3Zeit, 1, 1);
    pl->addWidget(lbMP3PlayTitel, 2, 0, 1, 2);
    // Hidden until the current row is a playable file; dsMP3DataChange switches it with each row.
    panMP3Play->setVisible(false);
    col2->addWidget(panMP3Play);
    auto* panMP3Bild = new QWidget(det);
    panMP3Bild->setObjectName(QStringLiteral("panMP3Bild"));
    panMP3Bild->setMinimumHeight(64);
    col2->addWidget(panMP3Bild, 1);
    BildMP3 = AddBildList(panMP3Bild, &qMP3, QStringLiteral("BildMP3"));
    // Created here with a one second interval but not started. The page owns it, unlike the
    // widgets, which belong to the tab.
    tmrMP3 = new QTimer(this);
    tmrMP3->setInterval(1000);

    // "Bemerkung / Lyrics"
    auto* grpLyrics = new QGroupBox(QStringLiteral("Bemerkung / Lyrics"), det);
    grpLyrics->setObjectName(QStringLiteral("grpMP3Lyrics"));
    auto* ll = new QVBoxLayout(grpLyrics);
    ll->addWidget(Bound<TDBMemo>(grpLyrics, "DBMemoMP3Bemerkung", &dsMP3, "Bemerkung"));

    dl->addWidget(grpTitel, 3);
    dl->addLayout(col2, 3);
    dl->addWidget(grpLyrics, 2);

    right->addWidget(grdMP3);
    right->addWidget(det);
    // The grid takes three parts of the spare height and the detail area two.
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 2);
    split->addWidget(tvMP3);
    split->addWidget(right);
    split->setStretchFactor(1, 4);
    split->setSizes({220, 1000});
    outer->addWidget(split, 1);

    popMP3 = new QMenu(w);
    popMP3->setObjectName(QStringLiteral("popMP3"));
    mnMP3GlobAend = popMP3->addAction(QStringLiteral("Globale Änderungen"));
    mnMP3ReadVerz = popMP3->addAction(QStringLiteral("Verzeichnis einlesen"));
    mnMP3IDTagSave = popMP3->addAction(QStringLiteral("ID-Tag in MP3-Datei speichern"));
    mnMP3ID3TagRead = popMP3->addAction(QStringLiteral("ID-Tag aus MP3-Datei auslesen"));
    mnMP3Integrieren = popMP3->addAction(QStringLiteral("Neue Dateien integrieren"));
    mnMP3GlobAend->setObjectName(QStringLiteral("mnMP3GlobAend"));
    mnMP3ReadVerz->setObjectName(QStringLiteral("mnMP3ReadVerz"));
    mnMP3IDTagSave->setObjectName(QStringLiteral("mnMP3IDTagSave"));
    mnMP3ID3TagRead->setObjectName(QStringLiteral("mnMP3ID3TagRead"));
    mnMP3Integrieren->setObjectName(QStringLiteral("mnMP3Integrieren"));
    popMP3Del = new QMenu(w);
    popMP3Del->setObjectName(QStringLiteral("popMP3Del"));
    mnMP3Del = popMP3Del->addAction(QStringLiteral("Lösche Datensatz und Datei"));
    mnMP3Del->setObjectName(QStringLiteral("mnMP3Del"));
}

void TMP3Page::BindEvents()
{
    // A click and a right click both open the menu at the button's lower left corner.
    OnClick(spMExp, this, [this] { spMExpClick(); });
    spMExp->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spMExp, &QToolButton::customContextMenuRequested, this, [this](const QPoint&) {
        // The right click checks the button's state itself, so the menu stays shut whenever a
        // plain click would be refused too.
        if (spMExp->isEnabled()) CallGuarded([this] { spMExpClick(); });
    });
    spMDelete->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(spMDelete, &QToolButton::customContextMenuRequested, this, [this](const QPoint&) {
        // Worked out anew at each right click, since rows and read-only mode may have changed
        // since the last one.
        mnMP3Del->setEnabled(qMP3.Active() && !qMP3.IsEmpty() && !ReadOnly());
        popMP3Del->popup(spMDelete->mapToGlobal(QPoint(0, spMDelete->height())));
    });
    // The entries are enabled just before the menu shows, from the row, filters and tree node of
    // that moment.
    connect(popMP3, &QMenu::aboutToShow, this, [this] { CallGuarded([this] { popMP3Popup(); }); });
    connect(mnMP3Del, &QAction::triggered, this, [this] { CallGuarded([this] { mnMP3DelClick(); }); });
    connect(mnMP3ID3TagRead, &QAction::triggered, this, [this] { CallGuarded([this] { mnMP3ID3TagReadClick(); }); });
    connect(mnMP3IDTagSave, &QAction::triggered, this, [this] { CallGuarded([this] { mnMP3IDTagSaveClick(); }); });
    connect(mnMP3ReadVerz, &QAction::triggered, this, [this] { CallGuarded([this] { mnMP3ReadVerzClick(); }); });
    connect(mnMP3Integrieren, &QAction::triggered, this, [this] { CallGuarded([this] { mnMP3IntegrierenClick(); }); });
    connect(mnMP3GlobAend, &QAction::triggered, this, [this] { CallGuarded([this] { mnMP3GlobAendClick(); }); });

    // One handler serves the five filter buttons, because MP3Open collects the state of them
    // together instead of reacting to the one pressed.
    for (QToolButton* b : {spFilterMP3, spMP3FilterArtist, spMP3FilterAlbum, spMP3FilterGenre, spMP3FilterTyp})
        OnClick(b, this, [this] { spFilterMP3Click(); });
    connect(tvMP3, &QTreeWidget::currentItemChanged, this, [this] { CallGuarded([this] { tvMP3Change(); }); });
    // textEdited stays silent on setText, so a text set by code does not start a search.
    connect(edSchnellsucheMP3, &QLineEdit::textEdited, this, [this] { CallGuarded([this] { edSchnellsucheMP3Change(); }); });
    // clicked comes from the user and not from setChecked. That is why dsMP3DataChange can show
    // the type of a row without writing it back into the field.
    connect(rbMP3Musik, &QRadioButton::clicked, this, [this] { CallGuarded([this] { rbMP3TypClick(1); }); });
    connect(rbMP3Video, &QRadioButton::clicked, this, [this] { CallGuarded([this] { rbMP3TypClick(2); }); });
    OnClick(btnMP3RatingM, this, [this] { btnMP3RatingClick(-1); });
    OnClick(btnMP3RatingP, this, [this] { btnMP3RatingClick(1); });

    OnClick(spMP3Play, this, [this] { spMP3PlayClick(); });
    OnClick(spMP3Pause, this, [this] { spMP3PauseClick(); });
    OnClick(spMP3Stop, this, [this] { spMP3StopClick(); });
    connect(tbMP3Laut, &QSlider::valueChanged, this, [this] { CallGuarded([this] { tbMP3LautChange(); }); });
    connect(tbMP3Zeit, &QSlider::valueChanged, this, [this] { CallGuarded([this] { tbMP3ZeitChange(); }); });
    connect(tmrMP3, &QTimer::timeout, this, [this] { CallGuarded([this] { tmrMP3Timer(); }); });

    qMP3.BeforeDelete = [this](TDataSet* ds) {
        // The delete with file asked its own question, naming the file.
        if (ownDeleteQuestion_) qryDeleteFoto(ds);
        else qryBeforeDelete(ds);
        // Kept now because after the deletion the current row is another one. When one of the
        // calls above throws, this line is not reached.
        deletingID_ = CurrentID();
    };
    // Stops the player if the deleted row is the one being played. This happens while the file
    // still exists, since mnMP3DelClick removes it only after DeleteRecord has returned.
    qMP3.AfterDelete = [this](TDataSet*) {
        if (deletingID_ > 0 && deletingID_ == MP3PlayID) spMP3StopClick();
        deletingID_ = 0;
        SetButtons(0);
    };
    qMP3.BeforePost = [this](TDataSet* ds) { qMP3BeforePost(ds); };
    // Runs on each opening, hence also after a change of filter or tree node, and reads the genre
    // lists afresh from the table.
    qMP3.AfterOpen = [this](TDataSet*) {
        SetButtons(0);
        FillGenres();
    };
    qMP3.AfterClose = [this](TDataSet*) { SetButtons(2); };
    qMP3.AfterEdit = [this](TDataSet*) { SetButtons(1); };
    qMP3.AfterInsert = qMP3.AfterEdit;
    qMP3.AfterPost = [this](TDataSet* ds) {
        SetButtons(0);
        if (ds->IsEmpty()) return;
        const QString genre = ds->FieldByName(QStringLiteral("IDV2Genre"))->AsString();
        if (genre.isEmpty()) return;
        const int typ = ds->FieldByName(QStringLiteral("FileTyp"))->AsInteger();
        // Only types 1 and 2 have a genre list; for other types nothing is added.
        QStringList* list = typ == 1 ? &MP3GenresMusic : typ == 2 ? &MP3GenresVideo : nullptr;
        if (!list || list->contains(genre)) return;
        // Position 0 holds the empty entry, so a new genre goes to position 1; it takes its sorted
        // place at the next FillGenres. The combo box gets the same insertion, so that
        // dsMP3DataChange finds list and box equal and need not refill the box.
        list->insert(1, genre);
        const QSignalBlocker block(cboMP3Genre);
        cboMP3Genre->insertItem(1, genre);
    };
    // After a cancel the buttons return to the browsing state in the same way.
    qMP3.AfterCancel = qMP3.AfterPost;
    dsMP3.OnDataChange = [this](TDataSource*, TField*) { CallGuarded([this] { dsMP3DataChange(); }); };

    // Draws one cell. Brush and font have to be set before FillRect and the default drawing, which
    // use them; SetGridDrawColorSort comes after the basic colour so that it can still change it.
    grdMP3->OnDrawColumnCell = [this](TDBGrid* grid, const QRect& rect, int dataCol, TField* field, TGridDrawState state,
                                      TGridCanvas& canvas) {
        SetGridDrawFocusRect(grid, rect, state, canvas);
        const bool empty = !qMP3.Active() || qMP3.IsEmpty();
        if (field && field->FieldName() == QLatin1String("Rating")) {
            // Until CheckMP3 has built the star images, or when there are no rows, the rating cell
            // is drawn like a plain one.
            if (empty || ratingImages_.isEmpty()) {
                grid->DefaultDrawColumnCell(rect, dataCol, field, state);
                return;
            }
            canvas.BrushColor = XorHighlight(clWindow, state);
            SetGridDrawColorSort(grid, field, state, canvas);
            canvas.FillRect(rect);
            // The default drawing (an empty text) fills the cell, so the stars come after it.
            grid->DefaultDrawColumnCell(rect, dataCol, field, state);
            if (!field->IsNull() && canvas.Painter()) {
                const QPixmap& pm = ratingImages_[MP3RatingImageIndex(field->Value())];
                // Width and height are limited to the cell, and drawPixmap scales the image into
                // that rectangle. Eleven stars are 176 pixels wide; in a column of 120 they are
                // squeezed to 120 instead of running into the next column. A lower image is
                // centred in the row.
                const int w = std::min(pm.width(), rect.width()), h = std::min(pm.height(), rect.height());
                canvas.Painter()->drawPixmap(QRect(rect.left(), rect.top() + (rect.height() - h) / 2, w, h), pm);
            }
            return;
        }
        // The selection colour wins over the rest, so a selected read-only cell looks like the
        // other selected ones.
        if (state.Selected || state.Focused) {
            canvas.BrushColor = clNavy;
            canvas.FontColor = clWindow;
        } else if (field && (field->ReadOnly() || field->FieldName() == QLatin1String("Bemerkung"))) {
            // Fields that are read-only, and the memo, get the grey of the form as a sign that
            // they are not typed into here. With no rows the grid stays in the window colour.
            canvas.BrushColor = XorHighlight(empty ? clWindow : clBtnFace, state);
        } else {
            canvas.BrushColor = XorHighlight(clWindow, state);
        }
        SetGridDrawColorSort(grid, field, state, canvas);
        canvas.FillRect(rect);
        grid->DefaultDrawColumnCell(rect, dataCol, field, state);
    };
    // Picks the editor of a cell. The general rules come first, and if they supply one nothing
    // more is done; the option and genre columns get their own lists below. In read-only mode the
    // editor is left as passed in.
    grdMP3->OnSelectEditor = [this](TDBGrid* grid, int, TField* field, QWidget*& editor) {
        if (ReadOnly() || !field) return;
        if (grdSelectEditor(grid, field, editor)) return;
        const QString n = field->FieldName();
        if (n == QLatin1String("OptA") || n == QLatin1String("OptB") || n == QLatin1String("OptC")) {
            static QComboBox* holders[3] = {};
            // The last letter gives the index: OptB yields 1 and with it text number 109, the one
            // CreateFields has put into the field's Tag.
            const int i = n.back().unicode() - 'A';
            QPointer<QComboBox> guard(holders[i]);
            if (!guard) holders[i] = nullptr;
            if (SetLangComboEditor(holders[i], editor, field, 108 + i, true))
                SetComboEvents(holders[i], TComboEvents{qOptABCEdit, {}, {}, {}});
        } else if (n == QLatin1String("IDV2Genre")) {
            // The cell uses the grid's combo box, filled as a copy of cboMP3Genre, so it offers
            // the same genres as the detail area. If the copy fails, the editor stays unchanged.
            TDBComboBox* copy = GetGridDBComboBox();
            if (CopyObject(cboMP3Genre, copy, GridContext().GridFocusRect)) editor = copy;
        }
    };
}

// Handles the special keys of a quick search edit and returns true when the key is used up and
// must not reach the edit. It works on the widgets passed in and holds no state of its own. Return
// without modifiers turns the filter over in either direction and applies it.
bool MP3QuickSearchKey(QKeyEvent* k, QToolButton* filter, QLineEdit* edit, const std::function<void()>& filterClick)
{
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
        CallGuarded([&] {
            filter->setChecked(!filter->isChecked());
            filterClick();
        });
        return true;
    }
    // Typing "*" switches the filter on. As the key is used up, the character is inserted by hand.
    // With the filter already on, "*" falls through and is typed as an ordinary character.
    if (k->text() == QLatin1String("*") && !filter->isChecked()) {
        filter->setChecked(true);
        edit->insert(QStringLiteral("*"));
        CallGuarded([&] { filterClick(); });
        return true;
    }
    return false;
}

// A search key that was handled ends here with true. The double click on the title is acted on but
// still passed along.
bool TMP3Page::eventFilter(QObject* o, QEvent* e)
{
    if (o == edSchnellsucheMP3 && e->type() == QEvent::KeyPress) {
        if (MP3QuickSearchKey(static_cast<QKeyEvent*>(e), spFilterMP3, edSchnellsucheMP3, [this] { spFilterMP3Click(); }))
            return true;
    }
    if (o == lbMP3PlayTitel && e->type() == QEvent::MouseButtonDblClick) CallGuarded([this] { lbMP3PlayTitelDblClick(); });
    return QObject::eventFilter(o, e);
}

// Sets the controls for one of three states: 0 browsing, 1 editing or inserting, 2 closed. The
// dataset events call it, so the buttons follow the dataset and not the click that caused the
// change.
void TMP3Page::SetButtons(int what)
{
    const bool open = what != 2 && qMP3.Active();
    const bool ro = ReadOnly() || qMP3.ReadOnly();
    // Deleting needs a row, an open list and write access. While editing, the button is enabled
    // even without these.
    const bool canDelete = open && !ro && !qMP3.IsEmpty();
    spMNew->setEnabled(open && !ro);
    spMCopy->setEnabled(open && !ro);
    spMSave->setEnabled(what == 1);
    spMAbort->setEnabled(what == 1);
    spMDelete->setEnabled(canDelete || what == 1);
    spMPrint->setEnabled(open);
    spMExp->setEnabled(open);
    btnMP3RatingM->setEnabled(canDelete || (what == 1 && !ro));
    btnMP3RatingP->setEnabled(btnMP3RatingM->isEnabled());
    rbMP3Musik->setEnabled(open);
    rbMP3Video->setEnabled(open);
    cboMP3Genre->setEnabled(open && !ReadOnly());
    if (what == 2) {
        spHandbuch12->setEnabled(false);
        const QSignalBlocker b1(rbMP3Musik), b2(rbMP3Video);
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // while both are cleared. The blockers keep this from sending signals.
        rbMP3Musik->group()->setExclusive(false);
        rbMP3Musik->setChecked(false);
        rbMP3Video->setChecked(false);
        rbMP3Musik->group()->setExclusive(true);
        // Playback can go on while the list is closed, for instance when MP3Open reopens it with
        // another filter, so the player buttons follow the playing state instead of the list.
        for (QToolButton* b : {spMP3Play, spMP3Pause, spMP3Stop}) b->setEnabled(MP3PlayState > 0);
    }
}

// Reads the distinct genres of each type into the two lists and refills the combo box for the type
// of the current row. With no row, or another type, the box is left alone.
void TMP3Page::FillGenres()
{
    // Both lists start with an empty entry. It offers "no genre" in the box, and AfterPost counts
    // on it when it inserts at position 1.
    MP3GenresMusic = QStringList{QString()};
    MP3GenresVideo = QStringList{QString()};
    auto q = CreateROQuery(Db());
    for (int typ : {1, 2}) {
        q->Close();
        q->SQL.SetText(QStringLiteral("SELECT DISTINCT IDV2Genre FROM mp3\nWHERE FileTyp=%1 ORDER BY IDV2Genre").arg(typ));
        q->Open();
        QStringList& list = typ == 1 ? MP3GenresMusic : MP3GenresVideo;
        for (; !q->Eof(); q->Next())
            if (!q->Fields(0)->AsString().isEmpty()) list << q->Fields(0)->AsString();
    }
    const int typ = qMP3.IsEmpty() ? 0 : qMP3.FieldByName(QStringLiteral("FileTyp"))->AsInteger();
    if (typ == 1 || typ == 2) {
        const QSignalBlocker block(cboMP3Genre);
        cboMP3Genre->clear();
        cboMP3Genre->addItems(typ == 1 ? MP3GenresMusic : MP3GenresVideo);
        // Clearing the items also drops the text shown, so the binding is reloaded to show the
        // field's value again.
        cboMP3Genre->Binding().Reload();
    }
}

// Builds 24 images whose positions MP3RatingImageIndex refers to: 0 to 9 are eleven down to two
// red stars, 10 to 12 a single red, yellow and green one, 13 to 22 two up to eleven green ones,
// and 23 a single grey one. Adding or moving an image shifts that numbering.
void TMP3Page::BuildRatingImages()
{
    // Built once; later calls keep the images.
    if (!ratingImages_.isEmpty()) return;
    const int w = 16, h = 16;
    // The colours are in $BBGGRR order: 0x00D8F0 is blue 0, green D8 and red F0, which makes
    // yellow.
    const TColor grey = 0xA0A0A0, green = 0x30B030, yellow = 0x00D8F0, red = 0x3030E0;
    for (int n = 11; n >= 2; --n) ratingImages_ << Stars(n, red, w, h);
    ratingImages_ << Stars(1, red, w, h) << Stars(1, yellow, w, h) << Stars(1, green, w, h);
    for (int n = 2; n <= 11; ++n) ratingImages_ << Stars(n, green, w, h);
    ratingImages_ << Stars(1, grey, w, h);
}

// ---- collection ----------------------------------------------------------------

void TMP3Page::CheckMP3()
{
    // Runs each time the tab is shown. It does nothing when the collection is switched off or no
    // database is connected, so a later visit tries again.
    if (!AppContext().MP3Enabled) return;
    TRACE(QStringLiteral("CheckMP3"));
    TZConnection* db = Db();
    if (!db || !db->Connected()) return;
    {
        // The block ends the helper query before the tree and the list are opened.
        auto q = CreateQuery(db);
        if (!TableExists(*q, QStringLiteral("mp3"), db->Kind())) CreateTableMp3(db, db->Kind());
        else if (!qMP3.Active()) MP3WidenFileSize(db);  // a table of an older program
    }
    // Only a closed list is built and opened. Coming back to the tab keeps the tree, the filters
    // and the current row.
    if (!qMP3.Active()) {
        BuildRatingImages();
        MP3Tree(0);
    }
}

// Rebuilds the tree from the table and then opens the list. A value other than 0 does nothing.
void TMP3Page::MP3Tree(int what)
{
    if (what != 0) return;
    TRACE(QStringLiteral("MP3Tree"));
    {
        // Clearing and filling would otherwise report changes of the current node, and each of
        // them would reopen the list on a half-built tree.
        const QSignalBlocker block(tvMP3);
        tvMP3->clear();
        auto* all = new QTreeWidgetItem(tvMP3, {QStringLiteral("*")});
        all->setData(0, kNodeData, 0);
        auto q = CreateROQuery(Db());
        auto root = [&](const QString& text, int data) {
            auto* r = new QTreeWidgetItem(tvMP3, {text});
            r->setData(0, kNodeData, data);
            return r;
        };
        for (int typ : {1, 2}) {
            QTreeWidgetItem* r = root(typ == 1 ? rbMP3Musik->text() : rbMP3Video->text(), typ);
            q->Close();
            q->SQL.SetText(QStringLiteral("SELECT DISTINCT IDV2Artist, IDV2Album FROM mp3\n WHERE FileTyp=%1\n"
                                          " ORDER BY IDV2Artist, IDV2Album").arg(typ));
            q->Open();
            // MP3TreeFill: artists merged, every distinct artist/album pair one node.
            const int data = typ * 100;
            // The query gives one row per artist and album, so an artist with three albums comes
            // three times. The search among the root's children finds the node made the first time
            // and hangs the next album under it.
            for (; !q->Eof(); q->Next()) {
                const QString artist = q->Fields(0)->AsString(), album = q->Fields(1)->AsString();
                QTreeWidgetItem* a = nullptr;
                for (int i = 0; i < r->childCount() && !a; ++i)
                    if (r->child(i)->text(0) == artist) a = r->child(i);
                if (!a) {
                    a = new QTreeWidgetItem(r, {artist});
                    a->setData(0, kNodeData, data);
                }
                // A row without an album leaves just the artist node. For type 1 the artist node
                // holds 100 and the album node 1000.
                if (!album.isEmpty()) (new QTreeWidgetItem(a, {album}))->setData(0, kNodeData, data * 10);
            }
        }
        // The rows with a FileTyp of 100 and above get a root of their own and are listed by
        // title, one level deep.
        QTreeWidgetItem* pl = root(LangConstRaw(104), 9);
        q->Close();
        q->SQL.SetText(QStringLiteral("SELECT IDV2Titel FROM mp3\n WHERE FileTyp>=100\n ORDER BY IDV2Titel"));
        q->Open();
        for (; !q->Eof(); q->Next()) (new QTreeWidgetItem(pl, {q->Fields(0)->AsString()}))->setData(0, kNodeData, 900);
    }
    // Selecting the first node opens the list.
    tvMP3->setCurrentItem(tvMP3->topLevelItem(0));
    tvMP3Change();
}

void TMP3Page::tvMP3Change()
{
    TRACE(QStringLiteral("tvMP3Change"));
    MP3Open();
}

void TMP3Page::spFilterMP3Click()
{
    // Written to the trace to tell what set the filter off. Called from the key filter there is no
    // sender, hence the test for null.
    const QObject* s = sender();
    TRACE(QStringLiteral("spFilterMP3Click_") + (s ? s->objectName() : QString()));
    MP3Open();
}

// Reopens the list for the present tree node, filter buttons and search text, and returns to the
// row that was current if the new result still contains it. Tree, filters and quick search all end
// here.
void TMP3Page::MP3Open()
{
    TRACE(QStringLiteral("MP3Open"));
    TMP3Filter f;
    qint64 id = 0;
    // Id, artist, album and genre come from the current row, so they have to be taken before the
    // list is closed. From a closed or empty list they stay empty and the id 0.
    if (qMP3.Active() && !qMP3.IsEmpty()) {
        id = CurrentID();
        f.ArtistValue = qMP3.FieldByName(QStringLiteral("IDV2Artist"))->AsString();
        f.AlbumValue = qMP3.FieldByName(QStringLiteral("IDV2Album"))->AsString();
        f.GenreValue = qMP3.FieldByName(QStringLiteral("IDV2Genre"))->AsString();
    }
    qMP3.Close();
    f.Search = spFilterMP3->isChecked();
    f.SearchText = edSchnellsucheMP3->text();
    f.Artist = spMP3FilterArtist->isChecked();
    f.Album = spMP3FilterAlbum->isChecked();
    f.Genre = spMP3FilterGenre->isChecked();
    f.Typ = spMP3FilterTyp->isChecked();
    f.TypChecked = rbMP3Musik->isChecked() ? 1 : rbMP3Video->isChecked() ? 2 : 0;
    if (QTreeWidgetItem* n = tvMP3->currentItem()) {
        QTreeWidgetItem* root = n;
        // Climbs to the root and counts the levels: a root is 1, an artist 2, an album 3. For an
        // album of type 1 the loop runs twice and gives level 3 with root number 1. An entry under
        // root 9 is level 2, so its title is handed over in TreeArtist.
        int level = 1;
        while (root->parent()) {
            root = root->parent();
            ++level;
        }
        f.TreeLevel = level;
        f.TreeRootData = root->data(0, kNodeData).toInt();
        if (level == 2) f.TreeArtist = n->text(0);
        if (level == 3) {
            f.TreeArtist = n->parent()->text(0);
            f.TreeAlbum = n->text(0);
        }
    }
    // The statement depends on the kind of database. Its values travel as parameters, which keeps
    // a quotation mark in an artist's name from breaking the SQL.
    const TMP3Statement s = MP3OpenSQL(f, Db()->Kind());
    qMP3.Connection = Db();
    qMP3.SQL.SetText(s.Text());
    for (const auto& p : s.Params) qMP3.ParamByName(p.first)->SetValue(p.second);
    qMP3.Open();
    // Locate fails when the new filter leaves the former row out; the list then stays where the
    // opening put it.
    if (id > 0 && qMP3.Locate(QStringLiteral("ID"), id)) AppContext().CentreRecord(&qMP3);
}

// With the filter on, each change of the text reopens the list with it. With the filter off the
// list stays complete and the cursor only jumps to a match.
void TMP3Page::edSchnellsucheMP3Change()
{
    if (spFilterMP3->isChecked()) {
        spFilterMP3Click();
        return;
    }
    if (MP3QuickLocate(qMP3, edSchnellsucheMP3->text())) AppContext().CentreRecord(&qMP3);
}

// Brings the controls that are not data-bound in line with the current row: file buttons,
// pictures, stars, type, genre list and player. It runs on field changes as well as on a change of
// row, so it has to be cheap and must not write to the dataset.
void TMP3Page::dsMP3DataChange()
{
    const bool empty = !qMP3.Active() || qMP3.IsEmpty();
    const QString handbuch = empty ? QString() : qMP3.FieldByName(QStringLiteral("Handbuch"))->AsString();
    spHandbuch12Exec->setEnabled(!handbuch.isEmpty());
    spHandbuch12->setEnabled(!ReadOnly() && !empty);
    if (BildMP3) {
        // The picture list gets the folder of the file with its final slash: "a/b/c.mp3" gives
        // "a/b/". A name without a slash gives an empty folder.
        const qsizetype slash = handbuch.lastIndexOf(QLatin1Char('/'));
        BildMP3->SetFotoID(false, empty ? 0 : qMP3.FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt(), 0, 0, 0, 0, 0,
                           slash >= 0 ? handbuch.left(slash + 1) : QString());
    }
    // With no row the stars and the player are cleared and the rest is skipped, since the fields
    // below need a row.
    if (empty) {
        imgMP3Rating->clear();
        panMP3Play->setVisible(false);
        spMP3Play->setEnabled(false);
        return;
    }
    if (!ratingImages_.isEmpty())
        imgMP3Rating->setPixmap(ratingImages_[MP3RatingImageIndex(qMP3.FieldByName(QStringLiteral("Rating"))->Value())]);
    const int typ = qMP3.FieldByName(QStringLiteral("FileTyp"))->AsInteger();
    {
        const QSignalBlocker b1(rbMP3Musik), b2(rbMP3Video);
        // No type known: both buttons are cleared, which the exclusive group would refuse without
        // being switched off first.
        if (qMP3.FieldByName(QStringLiteral("FileTyp"))->IsNull() || typ == 0) {
            rbMP3Musik->group()->setExclusive(false);
            rbMP3Musik->setChecked(false);
            rbMP3Video->setChecked(false);
            rbMP3Musik->group()->setExclusive(true);
        } else if (typ == 1 || typ == 2) {
            (typ == 1 ? rbMP3Musik : rbMP3Video)->setChecked(true);
            const QStringList& items = typ == 1 ? MP3GenresMusic : MP3GenresVideo;
            // The box is refilled only when its entries differ from the list of this type.
            // Otherwise each field change would clear it, even while a genre is being edited.
            QStringList now;
            for (int i = 0; i < cboMP3Genre->count(); ++i) now << cboMP3Genre->itemText(i);
            if (now != items) {
                const QSignalBlocker block(cboMP3Genre);
                cboMP3Genre->clear();
                cboMP3Genre->addItems(items);
                cboMP3Genre->Binding().Reload();
            }
        }
    }
    // The type alone is not enough: a row of type 1 whose file is not an MP3 file gets no player.
    const bool playable = typ == 1 && IsMp3(handbuch);
    panMP3Play->setVisible(playable);
    spMP3Play->setEnabled(playable);
}

void TMP3Page::rbMP3TypClick(int typ)
{
    if (ReadOnly() || !qMP3.Active() || qMP3.IsEmpty()) return;
    // Edit would otherwise send a data change while the field still holds the old type, and
    // dsMP3DataChange would set the radio buttons back. The small struct enables the controls
    // again on the way out, also when Edit or the assignment throws.
    qMP3.DisableControls();
    struct Enable {
        TDataSet* ds;
        ~Enable() { ds->EnableControls(); }
    } enable{&qMP3};
    if (!qMP3.IsEditing()) qMP3.Edit();
    qMP3.FieldByName(QStringLiteral("FileTyp"))->SetAsInteger(typ);
}

// Moves the rating one step up or down. The row goes into edit mode first, so the change is
// pending like any other and can be saved or cancelled.
void TMP3Page::btnMP3RatingClick(int step)
{
    if (!qMP3.Active() || qMP3.IsEmpty()) return;
    if (!qMP3.IsEditing()) qMP3.Edit();
    TField* r = qMP3.FieldByName(QStringLiteral("Rating"));
    const QVariant next = MP3RatingStep(r->Value(), step);
    // The write protection is lifted just for this assignment, so that the buttons remain the way
    // to change a rating.
    r->SetReadOnly(false);
    r->SetValue(next);
    r->SetReadOnly(true);
}

void TMP3Page::popMP3Popup()
{
    const bool empty = !qMP3.Active() || qMP3.IsEmpty();
    const bool ro = ReadOnly();
    const int typ = empty ? 0 : qMP3.FieldByName(QStringLiteral("FileTyp"))->AsInteger();
    mnMP3ID3TagRead->setEnabled(!ro && typ == 1 && !empty);
    mnMP3Integrieren->setEnabled(!ro);
    mnMP3ReadVerz->setEnabled(!ro);
    mnMP3IDTagSave->setEnabled(true);
    bool glob = false;
    if (!empty && !ro) {
        // Changing many rows at once is offered only for a narrowed list. Any pressed filter
        // button counts; without one, the current tree node must hang directly under the root with
        // number 1, as an artist of type 1 does. An album does not qualify, because its parent
        // holds 100.
        glob = spMP3FilterAlbum->isChecked() || spMP3FilterArtist->isChecked() || spMP3FilterGenre->isChecked() ||
               spMP3FilterTyp->isChecked() || spFilterMP3->isChecked();
        if (!glob)
            if (QTreeWidgetItem* n = tvMP3->currentItem(); n && n->parent())
                glob = n->parent()->data(0, kNodeData).toInt() == 1;
    }
    mnMP3GlobAend->setEnabled(glob);
}

// Deletes the current row and then, under several conditions, its file. The row goes first: if
// that fails or is refused, the file is not touched.
void TMP3Page::mnMP3DelClick()
{
    if (!qMP3.Active() || qMP3.IsEmpty() || ReadOnly()) return;
    TRACE(QStringLiteral("mnMP3DelClick"));
    // A pending edit is only discarded; row and file stay.
    if (qMP3.IsEditing()) {
        qMP3.Cancel();
        return;
    }
    // Path and id are read before the deletion, because afterwards the cursor stands on another
    // row or on none.
    const QString path = RowFile();
    const qint64 id = CurrentID();
    const QString question = path.isEmpty() ? LangConstText(9) : LangConstText(9) + QStringLiteral("\n\n") + path;
    if (MessageDlg(LangConstRaw(8), question, mtConfirmation, mbYesNo) != mrYes) return;
    {
        // Tells BeforeDelete that the question has been asked, so the user is not asked twice.
        // Reset takes the flag back even if DeleteRecord throws; left set, it would silence the
        // question for later ordinary deletions.
        ownDeleteQuestion_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{ownDeleteQuestion_};
        DeleteRecord(&qMP3);
    }
    // The file goes only after its row is gone, only when no other row names it,
    // and only when it is a media file inside the collection's folders.
    auto q = CreateROQuery(Db());
    q->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM mp3 WHERE ID = :ID"));
    q->ParamByName(QStringLiteral("ID"))->SetValue(id);
    q->Open();
    // The row is still in the table, so the deletion did not happen and the file has to stay.
    if (q->Fields(0)->AsLargeInt() != 0) return;
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    q->Close();
    // Stored as read (the full path) or with its folder placeholder.
    q->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM mp3 WHERE Handbuch = :H1 OR Handbuch = :H2"));
    q->ParamByName(QStringLiteral("H1"))->SetValue(path);
    q->ParamByName(QStringLiteral("H2"))->SetValue(PathToDirMacro(path));
    q->Open();
    // Another row that names the same file keeps it alive; otherwise that row would point to
    // nothing.
    const bool namedElsewhere = q->Fields(0)->AsLargeInt() != 0;
    if (namedElsewhere || !MP3FileDeletable(path, CollectionFolders, Types().Music, Types().Video)) {
        ErrMsgLog(QStringLiteral("File kept (not a media file of the collection's folders or named by another row): ") + path,
                  0, kLogRed);
        AppContext().SetStatusText(QStringLiteral("Datei nicht gelöscht: ") + path);
        return;
    }
    // The row is already gone at this point, so a failure is only logged and nothing is rolled
    // back.
    if (!QFile::remove(path)) ErrMsgLog(QStringLiteral("E: Cannot delete file: ") + path, 0, kLogRed);
}

// Follows the choice of a file: an MP3 file sets the type to 1 before the tags are read. For other
// files the type is left as it is.
void TMP3Page::spHandbuchMP3()
{
    if (!qMP3.Active() || qMP3.IsEmpty() || ReadOnly()) return;
    if (IsMp3(qMP3.FieldByName(QStringLiteral("Handbuch"))->AsString())) {
        if (!qMP3.IsEditing()) qMP3.Edit();
        qMP3.FieldByName(QStringLiteral("FileTyp"))->SetAsInteger(1);
    }
    mnMP3ID3TagReadClick();
}

void TMP3Page::qMP3BeforePost(TDataSet* ds)
{
    // The general checks run first; if they throw, neither the title check nor the writing of tags
    // takes place.
    qryBeforePost(ds);
    // One of the three, album, artist or title, is enough. The row is refused only when they are
    // all empty.
    if (ds->FieldByName(QStringLiteral("IDV2Album"))->AsString().isEmpty() &&
        ds->FieldByName(QStringLiteral("IDV2Artist"))->AsString().isEmpty() &&
        ds->FieldByName(QStringLiteral("IDV2Titel"))->AsString().isEmpty()) {
        if (AppContext().MainWindow) ShowTabSheet(tabExtraMP3);
        // The focus is set from the event loop and not within the post. The QPointer skips it if
        // the edit has been destroyed by then.
        QTimer::singleShot(0, DBEdit89, [e = QPointer<QLineEdit>(DBEdit89)] {
            if (e) e->setFocus();
        });
        QString page = QStringLiteral("MP3");
        if (AppContext().MainWindow) page = TabSheetCaption(tabExtraMP3);
        ShowMessage(LangConstText(57) + QStringLiteral(" (") + page + QStringLiteral(": ") +
                    tabExtraMP3->findChild<QLabel*>(QStringLiteral("lbMP3Titel"))->text() + QStringLiteral(")"));
        ErrMsgClear();
        // Abort leaves by an exception, so the post does not happen and the row stays in edit mode
        // with the entries made so far.
        Abort();
    }
    // The tags are written before the row itself is posted, and only for an existing row of type 1
    // with the option checked. A newly inserted row is saved without touching its file.
    if (chkMP3AendInFile->isChecked() && ds->FieldByName(QStringLiteral("FileTyp"))->AsInteger() == 1 &&
        ds->State() != dsInsert)
        WriteRowTags();
}
