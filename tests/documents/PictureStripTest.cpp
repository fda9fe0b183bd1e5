// The picture strip on a panel of a page, offscreen, on the workshop's
// pictures: tiles, loading, fallbacks, scrolling, the menu, dropped files,
// deleting; and the tile geometry it rests on.
#include "common/GridContext.h"
#include "db/test_events_fixture.h"
#include "documents/TBildList.h"
#include "documents/fBild.h"
#include "documents/uFoto.h"
#include "documents/uHandbuch.h"
#include "platform/db/Field.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/WorkshopPictures.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The strip leaves one pixel free at each side, so a 150 wide panel offers 148. A picture is
// shrunk when it is wider than that or higher than the panel, and a smaller one keeps its size.
// The top is half the free height rounded down: a height of 25 in 100 leaves 75, which gives 37.
// The 98 high picture is the odd case: half of its two free pixels would be 1, yet it has to sit
// at 0.
TEST(PictureTile, FitIntoTheStrip)
{
    struct Case {
        QSize picture;
        int panelW, panelH;
        QSize size;
        int top;
        bool scaled;
    };
    const Case cases[] = {
        {{300, 50}, 150, 100, {148, 25}, 37, true},  // 148 x 24.67 rounds to 25
        {{200, 100}, 150, 100, {148, 74}, 13, true},
        {{80, 60}, 150, 100, {80, 60}, 20, false},
        {{100, 98}, 150, 100, {100, 98}, 0, false},
        {{100, 400}, 150, 100, {25, 100}, 0, true},  // too high: fitted to the height
    };
    for (const Case& c : cases) {
        const TTileFit f = FitTile(c.picture, c.panelW, c.panelH);
        EXPECT_EQ(f.size, c.size) << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(f.top, c.top) << c.picture.width() << "x" << c.picture.height();
        EXPECT_EQ(f.scaled, c.scaled);
    }
}

// Checks the conversion between lengths on a part and pixels of its picture in both directions.
// The origin is at pixel (100, 200), one pixel stands for 0.1 units, and y grows upwards in
// lengths but downwards in pixels.
TEST(PictureTile, PartMarkAndClicksInLengthUnits)
{
    TBildScal s;
    s.PosTop = 0;
    s.PosX0 = 100;
    s.PosY0 = 200;
    s.PosXFak = 0.1;
    s.PosYFak = 0.1;
    QPoint c;
    // The position 5, 3 lies 50 pixels right of the origin and 30 above it, at (150, 170) in the
    // full picture. The display factor 0.5 turns that into (75, 85).
    ASSERT_TRUE(PartMarkCentre(s, {0, 5, 3, 0}, 0.5, c));
    EXPECT_EQ(c, QPoint(75, 85));
    // The first value of the position is now 1 while PosTop is 0. The two have to agree, otherwise
    // there is no mark and the call returns false.
    EXPECT_FALSE(PartMarkCentre(s, {1, 5, 3, 0}, 0.5, c));
    // The click is first scaled from the 200 wide display to the 400 wide picture, so (40, 50)
    // becomes (80, 100). Then x is (80 - 100) * 0.1 = -2 and y is (200 - 100) * 0.1 = 10, positive
    // because the click is above the origin.
    const QPointF l = ClickToLength(s, QPoint(40, 50), QSize(200, 200), QSize(400, 400));
    EXPECT_DOUBLE_EQ(l.x(), -2);
    EXPECT_DOUBLE_EQ(l.y(), 10);
    // Calibration values that do not fit the picture count as none.
    EXPECT_FALSE(CheckedScal(s, true, QSize(50, 50)).Calibrated());
    // The same values fit a 400 x 400 picture, as the next check shows, so here it is the false
    // flag alone that drops the calibration.
    EXPECT_FALSE(CheckedScal(s, false, QSize(400, 400)).Calibrated());
    EXPECT_TRUE(CheckedScal(s, true, QSize(400, 400)).Calibrated());
}

// The colour of the disc in the middle of what a tile shows on screen (a
// little below the centre, off the picture's diagonal).
QColor CentreColour(TBildDetail* d)
{
    // The widget is rendered as painted, so the tests compare the scaled picture a user sees and
    // not the bytes or the Picture member behind it.
    const QImage shot = d->img->grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2 + shot.height() / 8);
}

// Each of red, green and blue may be off by tol, inclusive; alpha is not compared. With the
// default, (250, 120, 0) still matches (210, 80, 40) but not (209, 80, 40).
bool Near(const QColor& a, const QColor& b, int tol = 40)
{
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol && std::abs(a.blue() - b.blue()) <= tol;
}

// Gives each test a fresh database with the sample pictures, a temporary folder and a strip on a
// panel in a real window. The member order matters: pics and qBauteil are built on db's
// connection, so db comes first. Destruction runs the other way round, so the window with its
// child widgets goes before the query, and the query before the database.
class PictureStrip : public ::testing::Test {
protected:
    TSchemaDb db{0};
    workshop::TPictures pics = workshop::AddWorkshopPictures(&db.c);
    TestTempDir temp;
    std::unique_ptr<TZQuery> qBauteil = CreateQuery(&db.c);
    QWidget window;
    QWidget* host = new QWidget(&window);
    TBildList* strip = nullptr;
    // Copied while the members are built, before SetUp changes the shared context. TearDown writes
    // the copy back, which also undoes the BildDir that single tests set.
    TDocsContext saved = DocsContext();

    void SetUp() override
    {
        qBauteil->Name = QStringLiteral("qBauteil");
        qBauteil->SQL.SetText(QStringLiteral("SELECT * FROM bauteil WHERE ID = :ID"));
        host->setObjectName(QStringLiteral("panBauteilBild"));
        window.resize(632, 120);
        // The strip uses 32 pixels of the width beside the inner panel (the scrolling test gets
        // 200 from 232 and 400 from 432), so this host leaves 600 for tiles.
        host->setGeometry(0, 0, 632, 110);
        DocsContext().TempDir = temp.Path();
        ClearBildCache(&db.c);  // an earlier test's connection may have had the same address
        strip = AddBildList(host, qBauteil.get(), QStringLiteral("BildBauteil"));
        // Shown() relies on isVisible(), which is true for a child widget only when its window is
        // shown too. Without this call it would find no tiles.
        window.show();
    }
    void TearDown() override { DocsContext() = saved; }
    void OpenPart(qint64 id)
    {
        qBauteil->Close();
        qBauteil->ParamByName(QStringLiteral("ID"))->SetValue(id);
        qBauteil->Open();
    }
    // Moves the query to the part and hands its Foto_ID to the strip. The load comes later from
    // the event loop, so the counter is read before the call and then awaited. It has to rise even
    // when the same part is shown again. A timeout ends just this helper, and the calling test
    // goes on after it.
    void ShowPart(qint64 id)
    {
        OpenPart(id);
        const int loads = strip->LoadCount;
        strip->SetFotoID(false, qBauteil->FieldByName(QStringLiteral("Foto_ID"))->AsLargeInt(), id, 0, 0, 0, 0, QString());
        ASSERT_TRUE(WaitUntil([&] { return strip->LoadCount > loads; }));
    }
    // Collects the tiles that are in use and visible, in the order of Details. Tiles scrolled out
    // of the panel are missing here, so tests that count a whole set go through Details or
    // TileCount() instead. The result is a snapshot and has to be fetched again after a reload.
    std::vector<TBildDetail*> Shown() const
    {
        std::vector<TBildDetail*> out;
        for (TBildDetail* d : strip->Details)
            if (d->InUse && d->img->isVisible()) out.push_back(d);
        return out;
    }
    // Looks the action up by its object name. findChild returns null for an unknown name and the
    // tests use the result directly, so a renamed action has to be renamed here too. Call DoPopup
    // first, because the checks on visible and enabled states refer to the tile given there.
    QAction* Action(const char* name) { return strip->PopupMenu->findChild<QAction*>(QLatin1String(name)); }
};

TEST_F(PictureStrip, ShowsThePartsPicturesUndistorted)
{
    ShowPart(pics.partId);
    const auto tiles = Shown();
    ASSERT_EQ(tiles.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiles[i]->ID, pics.setIds[int(i)]);
        EXPECT_FALSE(tiles[i]->IsLink);
        EXPECT_TRUE(Near(CentreColour(tiles[i]), pics.setColours[int(i)]))
            << CentreColour(tiles[i]).name().toStdString();
        const QSize p = tiles[i]->img->Picture.size();
        EXPECT_NEAR(double(tiles[i]->img->width()) / tiles[i]->img->height(), double(p.width()) / p.height(), 0.02);
        EXPECT_LE(tiles[i]->img->height(), strip->panPic->height());
    }
    // Left to right with one pixel between; the 300 x 50 picture is centred in the height.
    EXPECT_EQ(tiles[0]->img->x(), 1);
    EXPECT_EQ(tiles[1]->img->x(), tiles[0]->img->x() + tiles[0]->img->width() + 1);
    EXPECT_EQ(tiles[2]->img->size(), QSize(300, 50));
    EXPECT_EQ(tiles[2]->img->y(), (strip->panPic->height() - 50) / 2);
    EXPECT_FALSE(strip->spLeft->isEnabled());
    EXPECT_FALSE(strip->spRight->isEnabled());
    EXPECT_EQ(strip->spLeft->text(), QStringLiteral("<"));
    EXPECT_LT(strip->spLeft->x(), strip->panPic->x());
    EXPECT_GT(strip->spRight->x(), strip->panPic->x());
    EXPECT_TRUE(tiles[0]->img->toolTip().startsWith(QStringLiteral("Bildgröße: ")));
    // The text ends right after the ID. A tile from the cache would add " Cache" and a link "
    // Link", so this also shows that the head came from the database as an own picture. That holds
    // because SetUp empties the cache.
    EXPECT_TRUE(tiles[0]->img->toolTip().endsWith(QStringLiteral("PNG\r\nID:%1").arg(pics.headId)));
}

TEST_F(PictureStrip, QuickCallsLoadOnlyTheLastOwner)
{
    OpenPart(pics.partId);
    const qint64 other = workshop::AddFoto(&db.c, workshop::Encode(workshop::DrawPicture(90, 90, Qt::magenta), "PNG"),
                                           QStringLiteral("PNG"), 0);
    // The calls follow each other without the event loop running in between, so none of them can
    // load yet. The list holds a repeated owner and a 0 to show that neither forces an early load;
    // the last id wins.
    for (qint64 id : {pics.headId, pics.typeFotoId, pics.headId, qint64(0), other})
        strip->SetFotoID(false, id, 0, 0, 0, 0, 0, QString());
    EXPECT_EQ(strip->LoadCount, 0);
    ASSERT_TRUE(WaitUntil([&] { return strip->LoadCount > 0; }));
    QTest::qWait(200);  // no second load follows
    EXPECT_EQ(strip->LoadCount, 1);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0]->ID, other);
}

TEST_F(PictureStrip, AnUnchangedOwnerKeepsItsTilesAndAChangedPictureReloads)
{
    ShowPart(pics.partId);
    const TBildDetail* first = Shown()[0];
    ShowPart(pics.partId);
    // Compares addresses: the second call has to reuse the tile object and not build an equal one.
    EXPECT_EQ(Shown()[0], first);
    EXPECT_TRUE(Shown()[0]->LastFromCache || !Shown()[0]->NeedReload);

    // Another workstation replaced the second picture.
    db.Exec(QStringLiteral("UPDATE foto SET Bild = :P0, AendDatum = :P1 WHERE ID = :P2"),
            {workshop::Encode(workshop::DrawPicture(100, 100, QColor(0, 200, 200)), "PNG"),
             QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)), pics.setIds[1]});
    QStringList log;
    TLogCapture capture(log);
    // The expected " Load ID:" line is looked for with debug output switched on. DebugMode is
    // global, so it is set back right after the load. A timeout inside ShowPart returns to this
    // point, so the reset runs in that case as well.
    DebugMode = 2;
    ShowPart(pics.partId);
    DebugMode = 0;
    ASSERT_EQ(Shown().size(), 3u);
    EXPECT_FALSE(Shown()[1]->LastFromCache);
    EXPECT_TRUE(Near(CentreColour(Shown()[1]), QColor(0, 200, 200)));
    EXPECT_TRUE(Shown()[0]->LastFromCache);  // the others come from the cache
    EXPECT_TRUE(Shown()[0]->img->toolTip().endsWith(QStringLiteral(" Cache")));
    EXPECT_FALSE(Shown()[1]->img->toolTip().endsWith(QStringLiteral(" Cache")));
    EXPECT_TRUE(log.contains(QStringLiteral(" Load ID: %1").arg(pics.setIds[1])));
}

TEST_F(PictureStrip, APartWithoutPicturesShowsItsTypePictureAsLink)
{
    ShowPart(pics.plainPartId);
    ASSERT_EQ(Shown().size(), 1u);
    TBildDetail* t = Shown()[0];
    EXPECT_EQ(t->ID, pics.typeFotoId);
    EXPECT_TRUE(t->IsLink);
    EXPECT_FALSE(strip->OwnPictures);
    EXPECT_TRUE(t->img->toolTip().endsWith(QStringLiteral(" Link")));
    // The tile shows the type's picture, not one of the part. The menu therefore offers adding and
    // copying, but hides replacing and deleting, which would change the type's set.
    strip->DoPopup(t, QPoint(10, 10));
    EXPECT_TRUE(Action("mnBildEinfg")->isVisible());
    EXPECT_TRUE(Action("mnBildEinfDatei")->isEnabled());
    EXPECT_FALSE(Action("mnBildEinfgUebDatei")->isVisible());
    EXPECT_FALSE(Action("mnBildDel")->isVisible());
    EXPECT_TRUE(Action("mnBildCopy")->isVisible());
    strip->PopupMenu->hide();

    // A type node without picture: nothing shown, still no own pictures.
    OpenPart(pics.plainPartId);
    strip->SetFotoID(false, 0, 0, pics.bareTypeId, 0, 0, 0, QString());
    // ShowPart made the first load and this call makes the second; the counter of a new strip
    // starts at 0.
    ASSERT_TRUE(WaitUntil([&] { return strip->LoadCount == 2; }));
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(strip->OwnPictures);
}

TEST_F(PictureStrip, FurtherSetsAndFolderFilesComeAsLinksAfterTheOwnSet)
{
    QImage(workshop::DrawPicture(50, 40, Qt::green)).save(temp.File(QStringLiteral("a.JPG")), "JPG");
    QFile gif(temp.File(QStringLiteral("b.gif")));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs="));
    gif.close();
    QImage(workshop::DrawPicture(50, 40, Qt::blue)).save(temp.File(QStringLiteral("c.png")), "PNG");
    OpenPart(pics.partId);
    // The head and the type picture are each passed twice, once among the further sets. The
    // expected list names every id once, so a set already shown is not added again.
    strip->SetFotoID(false, pics.headId, 0, 0, pics.typeFotoId, pics.headId, pics.typeFotoId, temp.Path());
    ASSERT_TRUE(WaitUntil([&] { return strip->LoadCount == 1; }));
    std::vector<qint64> ids;
    QStringList files;
    // Goes through Details because tiles beyond the panel's right edge would be missing from
    // Shown(). A tile from the folder has ID 0 and is known by its FileName.
    for (TBildDetail* d : strip->Details)
        if (d->InUse) {
            ids.push_back(d->ID);
            if (d->ID == 0) files << QFileInfo(d->FileName).fileName();
            EXPECT_EQ(d->IsLink, d->ID == 0 || d->ID == pics.typeFotoId);
        }
    EXPECT_EQ(ids, (std::vector<qint64>{pics.setIds[0], pics.setIds[1], pics.setIds[2], pics.typeFotoId, 0, 0}));
    // Sorted before comparing, so the test does not depend on the order in which the folder is
    // read. The upper-case a.JPG is taken, while b.gif is left out.
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("a.JPG"), QStringLiteral("c.png")}));
}

TEST_F(PictureStrip, ArrowsScrollTilesThatDoNotFit)
{
    const qint64 head = workshop::AddFoto(&db.c, workshop::Encode(workshop::DrawPicture(60, 60, Qt::red), "PNG"),
                                          QStringLiteral("PNG"), 0);
    for (int i = 0; i < 5; ++i)
        workshop::AddFoto(&db.c, workshop::Encode(workshop::DrawPicture(60, 60, Qt::red), "PNG"), QStringLiteral("PNG"), head);
    host->setGeometry(0, 0, 232, 60);  // the inner panel is 200 wide
    strip->SetFotoID(true, head, 0, 0, 0, 0, 0, QString());
    ASSERT_TRUE(WaitUntil([&] { return strip->LoadCount == 1; }));
    ASSERT_EQ(strip->panPic->width(), 200);
    // At the full 60 pixels plus one between them, tiles start at 1, 62, 123 and 184. The fourth
    // begins inside the 200 pixels and counts as visible, while the fifth would start at 245.
    EXPECT_EQ(Shown().size(), 4u);  // the fourth is cut off at the edge
    EXPECT_TRUE(strip->spRight->isEnabled());
    EXPECT_FALSE(strip->spLeft->isEnabled());
    for (int i = 0; i < 3; ++i) QTest::mouseClick(strip->spRight, Qt::LeftButton);
    // Three steps bring the last three of six tiles to the front. They end at pixel 183 and fit,
    // so there is nothing left to scroll to on the right.
    EXPECT_EQ(strip->FirstIndex, 3);
    EXPECT_EQ(Shown().size(), 3u);
    EXPECT_FALSE(strip->spRight->isEnabled());
    EXPECT_TRUE(strip->spLeft->isEnabled());
    host->setGeometry(0, 0, 432, 60);
    ASSERT_TRUE(WaitUntil([&] { return strip->panPic->width() == 400; }));
    // Six tiles need about 367 pixels and now fit into 400. The strip has to go back to the first
    // tile by itself, otherwise the left part of the set would stay hidden with free space on the
    // right.
    EXPECT_EQ(strip->FirstIndex, 0);
    EXPECT_EQ(Shown().size(), 6u);
    EXPECT_FALSE(strip->spLeft->isEnabled());
}

TEST_F(PictureStrip, ADroppedFileStartsTheSetOfAPartThatShowedItsTypePicture)
{
    ShowPart(pics.plainPartId);
    const QString file = temp.File(QStringLiteral("lm7805.png"));
    ASSERT_TRUE(workshop::DrawPicture(160, 120, QColor(250, 120, 0)).save(file, "PNG"));
    QFile pdf(temp.File(QStringLiteral("lm7805.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4");
    pdf.close();
    const qint64 rows = db.Count(QStringLiteral("foto"));

    EXPECT_FALSE(FormDropFiles(strip->panPic, {pdf.fileName()}));
    // Three names but one new row: the PDF is skipped, and the picture given twice is stored once.
    EXPECT_TRUE(FormDropFiles(strip->panPic, {pdf.fileName(), file, file}));

    EXPECT_EQ(db.Count(QStringLiteral("foto")), rows + 1);
    const qint64 head = db.Value(QStringLiteral("SELECT Foto_ID FROM bauteil WHERE ID = :P0"), {pics.plainPartId}).toLongLong();
    ASSERT_GT(head, 0);
    EXPECT_NE(head, pics.typeFotoId);
    // A null ID_ID marks the head of a set; further pictures carry the head's id there. The part's
    // Foto_ID points to this head.
    EXPECT_TRUE(db.Value(QStringLiteral("SELECT ID_ID FROM foto WHERE ID = :P0"), {head}).isNull());
    EXPECT_EQ(db.Value(QStringLiteral("SELECT Tabelle FROM foto WHERE ID = :P0"), {head}).toString(), QStringLiteral("bauteil"));
    EXPECT_EQ(db.Value(QStringLiteral("SELECT Bezeichnung FROM foto WHERE ID = :P0"), {head}).toString(), QStringLiteral("LM 7805"));
    EXPECT_EQ(FotoSetIds(&db.c, pics.typeFotoId), QList<qint64>{pics.typeFotoId});  // the type's set is unchanged
    EXPECT_FALSE(qBauteil->IsEditing());
    // There is no wait since the drop, so the strip has to show the new picture by the time
    // FormDropFiles returns.
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0]->ID, head);
    EXPECT_FALSE(Shown()[0]->IsLink);
    EXPECT_TRUE(strip->OwnPictures);
    EXPECT_TRUE(Near(CentreColour(Shown()[0]), QColor(250, 120, 0))) << CentreColour(Shown()[0]).name().toStdString();

    // A second picture joins the set; a read-only strip takes nothing.
    EXPECT_TRUE(strip->BildEinfDatei(file));
    EXPECT_EQ(db.Value(QStringLiteral("SELECT COUNT(*) FROM foto WHERE ID_ID = :P0"), {head}).toInt(), 1);
    strip->ReadOnly = true;
    EXPECT_FALSE(FormDropFiles(strip->panPic, {file}));
    EXPECT_EQ(FotoSetIds(&db.c, head).size(), 2);
}

TEST_F(PictureStrip, DeletingTheFirstPictureThroughTheMenu)
{
    ShowPart(pics.partId);
    TBildDetail* first = Shown()[0];
    strip->DoPopup(first, QPoint(5, 5));
    ASSERT_TRUE(Action("mnBildDel")->isVisible());
    strip->PopupMenu->hide();
    {
        TTestResponder r;
        // The answer is set up before the trigger because the question is asked while the action
        // runs.
        r.ExpectMessage(QStringLiteral("wirklich gelöscht"), mrYes);
        Action("mnBildDel")->trigger();
    }
    // The head's row stays although its picture was deleted: it takes over the second picture, and
    // the second row goes instead. This way the part's Foto_ID and the ID_ID of the third picture
    // remain valid.
    EXPECT_EQ(FotoSetIds(&db.c, pics.headId), (QList<qint64>{pics.headId, pics.setIds[2]}));
    EXPECT_EQ(db.Value(QStringLiteral("SELECT Foto_ID FROM bauteil WHERE ID = :P0"), {pics.partId}).toLongLong(), pics.headId);
    const auto tiles = Shown();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0]->ID, pics.headId);
    EXPECT_TRUE(Near(CentreColour(tiles[0]), pics.setColours[1]));  // the head now holds the second picture
    EXPECT_EQ(tiles[1]->ID, pics.setIds[2]);
    EXPECT_TRUE(QFileInfo::exists(temp.File(QStringLiteral("DeletedPicture_%1_LM 317.PNG").arg(pics.headId))));

    // No: nothing goes.
    strip->DoPopup(tiles[1], QPoint(5, 5));
    strip->PopupMenu->hide();
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("wirklich gelöscht"), mrNo);
        Action("mnBildDel")->trigger();
    }
    EXPECT_EQ(FotoSetIds(&db.c, pics.headId).size(), 2);

    // The last pictures: the part's Foto_ID is cleared.
    for (int i = 0; i < 2; ++i) {
        strip->DoPopup(Shown()[0], QPoint(5, 5));
        strip->PopupMenu->hide();
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("wirklich gelöscht"), mrYes);
        Action("mnBildDel")->trigger();
    }
    EXPECT_TRUE(FotoSetIds(&db.c, pics.headId).isEmpty());
    EXPECT_TRUE(db.Value(QStringLiteral("SELECT Foto_ID FROM bauteil WHERE ID = :P0"), {pics.partId}).isNull());
    EXPECT_TRUE(Shown().empty());
}

TEST_F(PictureStrip, ReadOnlyModeOffersNoMenuOverTheEmptyPanel)
{
    ShowPart(pics.partId);
    TGridContext g = GridContext();
    // The grid context is shared by the whole program and TearDown does not restore it. The copy
    // in g has to be written back at the end, so keep assertions that leave the test early out of
    // the lines between.
    GridContext().ReadOnlyMode = [] { return true; };
    // A null tile stands for a click on the empty panel. In read-only mode no menu opens there,
    // while over a picture it still opens without deleting and with inserting from a file
    // disabled.
    strip->DoPopup(nullptr, QPoint(5, 5));
    EXPECT_FALSE(strip->PopupMenu->isVisible());
    strip->DoPopup(Shown()[0], QPoint(5, 5));
    EXPECT_FALSE(Action("mnBildDel")->isVisible());
    EXPECT_FALSE(Action("mnBildEinfDatei")->isEnabled());
    strip->PopupMenu->hide();
    GridContext() = g;
}

TEST_F(PictureStrip, ReplacingAPictureKeepsItsRowAndCalibration)
{
    // Gives the second picture a calibration and a linked file before it is loaded, so that a
    // replacement which rewrote the whole row would be noticed.
    db.Exec(QStringLiteral("UPDATE foto SET PosX0=10, PosY0=20, PosXFak=0.5, PosYFak=0.5, PosTop=1, BildDatei='/elsewhere/x.png' "
                           "WHERE ID = :P0"),
            {pics.setIds[1]});
    ShowPart(pics.partId);
    const QString outside = temp.File(QStringLiteral("neu.png"));
    ASSERT_TRUE(workshop::DrawPicture(90, 120, QColor(0, 0, 0)).save(outside, "PNG"));
    strip->DoPopup(Shown()[1], QPoint(5, 5));
    strip->PopupMenu->hide();
    ASSERT_TRUE(Action("mnBildEinfgUebDatei")->isVisible());
    {
        TTestResponder r;
        r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Vorhandenes Bild auswählen"), outside);
        Action("mnBildEinfgUebDatei")->trigger();
    }
    EXPECT_EQ(FotoSetIds(&db.c, pics.headId), pics.setIds);  // no row added
    EXPECT_EQ(db.Value(QStringLiteral("SELECT ID_ID FROM foto WHERE ID = :P0"), {pics.setIds[1]}).toLongLong(), pics.headId);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT PosTop FROM foto WHERE ID = :P0"), {pics.setIds[1]}).toInt(), 1);
    EXPECT_EQ(db.Value(QStringLiteral("SELECT BildDatei FROM foto WHERE ID = :P0"), {pics.setIds[1]}).toString(),
              QStringLiteral("/elsewhere/x.png"));
    EXPECT_TRUE(Near(CentreColour(Shown()[1]), QColor(0, 0, 0)));

    // A file from the picture folder is linked with its placeholder.
    DocsContext().BildDir = temp.Path();
    strip->DoPopup(Shown()[1], QPoint(5, 5));
    strip->PopupMenu->hide();
    {
        TTestResponder r;
        r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Vorhandenes Bild"), outside);
        Action("mnBildEinfgUebDatei")->trigger();
    }
    EXPECT_EQ(db.Value(QStringLiteral("SELECT BildDatei FROM foto WHERE ID = :P0"), {pics.setIds[1]}).toString(),
              QStringLiteral("($F)/neu.png"));
}

TEST_F(PictureStrip, AClipboardPictureIsAddedToTheSet)
{
    ShowPart(pics.partId);
    QGuiApplication::clipboard()->setImage(workshop::DrawPicture(100, 80, QColor(255, 0, 255)));
    strip->DoPopup(Shown()[2], QPoint(5, 5));
    strip->PopupMenu->hide();
    ASSERT_TRUE(Action("mnBildEinfZW")->isEnabled());
    Action("mnBildEinfZW")->trigger();
    const QList<qint64> ids = FotoSetIds(&db.c, pics.headId);
    // Fatal, because ids[3] is read below. The new picture is the last of the set, after the three
    // that were there.
    ASSERT_EQ(ids.size(), 4);
    // The strip scrolls to the new picture and fills the row from the left.
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back()->ID, ids[3]);
    EXPECT_TRUE(Near(CentreColour(Shown().back()), QColor(255, 0, 255)));
    EXPECT_GT(strip->FirstIndex, 0);
    EXPECT_TRUE(strip->spLeft->isEnabled());
}

TEST_F(PictureStrip, UndecodableBytesAndLinkedFiles)
{
    const qint64 broken = workshop::AddFoto(&db.c, QByteArray("no picture at all"), QStringLiteral("PNG"), 0);
    const QString file = temp.File(QStringLiteral("linked.png"));
    const QByteArray fileBytes = workshop::Encode(workshop::DrawPicture(80, 60, QColor(0, 120, 255)), "PNG");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fileBytes);
    f.close();
    // Has to be set before the load, since the ($F) in the stored file name stands for this
    // folder.
    DocsContext().BildDir = temp.Path();
    const qint64 linked = workshop::AddFoto(&db.c, workshop::Encode(workshop::DrawPicture(80, 60, Qt::red), "PNG"),
                                            QStringLiteral("PNG"), broken, QString(), QStringLiteral("($F)/linked.png"));
    QStringList log;
    TLogCapture capture(log);
    strip->SetFotoID(true, broken, 0, 0, 0, 0, 0, QString());
    ASSERT_TRUE(WaitUntil([&] { return strip->LoadCount == 1; }));
    ASSERT_EQ(Shown().size(), 2u);
    // Bytes that cannot be decoded still get a tile, with a 100 x 100 substitute picture and the
    // error in its hint, and the next picture of the set is loaded all the same.
    EXPECT_EQ(Shown()[0]->img->toolTip(), QStringLiteral("Error ID:%1").arg(broken));
    EXPECT_EQ(Shown()[0]->img->Picture.size(), QSize(100, 100));
    EXPECT_TRUE(log.join('\n').contains(QStringLiteral("E: Picture ID:%1").arg(broken)));
    // The linked file wins over the blob, and its size is the one named.
    EXPECT_EQ(Shown()[1]->ID, linked);
    EXPECT_TRUE(Near(CentreColour(Shown()[1]), QColor(0, 120, 255)));
    EXPECT_TRUE(Shown()[1]->img->toolTip().contains(QStringLiteral(" %1 ").arg(fileBytes.size())));
}

TEST_F(PictureStrip, SetsOfRelatedRecords)
{
    // The records below get one of two different sets, chosen so that a lookup stopping at the
    // wrong record returns the other one. The variant has f1 and its housing f2, for example, and
    // the project version has f2 while its origin has f1.
    const qint64 f1 = pics.headId, f2 = pics.typeFotoId;
    const qint64 gehause = db.Insert(QStringLiteral("gehause"), {QStringLiteral("Bezeichnung"), QStringLiteral("Foto_ID")},
                                     {QStringLiteral("TO-220"), f2});
    const qint64 variante = db.Insert(QStringLiteral("bauteilvariante"),
                                      {QStringLiteral("Bauteil_ID"), QStringLiteral("Gehause_ID"), QStringLiteral("Foto_ID")},
                                      {pics.partId, gehause, f1});
    const qint64 kiste = db.Insert(QStringLiteral("kiste"), {QStringLiteral("Bezeichnung"), QStringLiteral("Foto_ID")},
                                   {QStringLiteral("Kiste 1"), f2});
    const qint64 row = db.Insert(QStringLiteral("bauteilkiste"),
                                 {QStringLiteral("Bauteil_ID"), QStringLiteral("BauteilVariante_ID"), QStringLiteral("Kiste_ID")},
                                 {pics.partId, variante, kiste});
    const qint64 doku = db.Insert(QStringLiteral("doku"), {QStringLiteral("Bezeichnung"), QStringLiteral("Foto_ID")},
                                  {QStringLiteral("Plan"), f1});
    const qint64 origin = db.Insert(QStringLiteral("projekt"), {QStringLiteral("Bezeichnung"), QStringLiteral("Foto_ID")},
                                    {QStringLiteral("Netzteil"), f1});
    const qint64 version = db.Insert(QStringLiteral("projekt"),
                                     {QStringLiteral("Bezeichnung"), QStringLiteral("ID_ID_Version"), QStringLiteral("Foto_ID")},
                                     {QStringLiteral("Netzteil V2"), origin, f2});
    const qint64 firma = db.Insert(QStringLiteral("adr"), {QStringLiteral("Bezeichnung"), QStringLiteral("Foto_ID")},
                                   {QStringLiteral("Firma"), f2});
    const qint64 kontakt = db.Insert(QStringLiteral("adr"), {QStringLiteral("Bezeichnung"), QStringLiteral("ID_ID")},
                                     {QStringLiteral("Kontakt"), firma});
    EXPECT_EQ(strip->GetBauteilFotoID(pics.partId), f1);
    EXPECT_EQ(strip->GetBVarianteFotoID(variante), f1);
    // Takes the id of the variant, not of the housing, and follows Gehause_ID from there.
    EXPECT_EQ(strip->GetGehauseFotoID(variante), f2);
    EXPECT_EQ(strip->GetKisteFotoID(kiste), f2);
    EXPECT_EQ(strip->GetBKisteFotoID(row), f2);
    EXPECT_EQ(strip->GetDokuFotoID(doku), f1);
    EXPECT_EQ(strip->GetProjektFotoID(version), f1);  // the origin's set
    EXPECT_EQ(strip->GetProjektFotoID(origin), f1);
    EXPECT_EQ(strip->GetBauteilTypFotoID(pics.plainPartId, 0), pics.typeFotoId);
    EXPECT_EQ(strip->GetBauteilTypFotoID(0, pics.bareTypeId), 0);
    EXPECT_EQ(strip->GetAdrFotoID(kontakt), f2);  // the company's
    EXPECT_EQ(strip->GetAdrFotoID(firma), f2);
    // No id and an id without a row both have to give 0, which callers can pass on as "no set".
    for (qint64 none : {qint64(0), qint64(987654)}) {
        EXPECT_EQ(strip->GetBauteilFotoID(none), 0);
        EXPECT_EQ(strip->GetBKisteFotoID(none), 0);
        EXPECT_EQ(strip->GetAdrFotoID(none), 0);
    }
}

TEST_F(PictureStrip, ARemovedStripGivesItsPanelBack)
{
    ShowPart(pics.partId);
    // The double click opens the separate picture view, so that the test can see it close together
    // with the strip.
    QTest::mouseDClick(Shown()[0]->img, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_NE(BildAnsicht.data(), nullptr);
    EXPECT_EQ(BildListOf(host), strip);
    delete strip;
    EXPECT_EQ(BildListOf(host), nullptr);
    EXPECT_EQ(BildAnsicht.data(), nullptr);
    EXPECT_TRUE(host->findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(host->layout(), nullptr);
    // The panel can take a new strip.
    strip = AddBildList(host, qBauteil.get(), QStringLiteral("BildBauteil"));
    ShowPart(pics.partId);
    EXPECT_EQ(Shown().size(), 3u);
}

TEST_F(PictureStrip, ANewOwnPictureGoesBeforeTheLinks)
{
    OpenPart(pics.plainPartId);
    strip->SetFotoID(false, 0, 0, 0, pics.headId, 0, 0, QString());  // the related record's set only
    ASSERT_TRUE(WaitUntil([&] { return strip->LoadCount == 1; }));
    ASSERT_EQ(Shown().size(), 3u);
    const qint64 rows = db.Count(QStringLiteral("foto"));
    int hooks = 0;
    // Runs once per insertion, and the unchanged row count shows that it comes before the new
    // picture is stored.
    strip->OnBevoreChange = [&](TBildList* s) {
        EXPECT_EQ(s, strip);
        EXPECT_EQ(db.Count(QStringLiteral("foto")), rows);  // before anything is written
        ++hooks;
    };
    const QString file = temp.File(QStringLiteral("own.png"));
    ASSERT_TRUE(workshop::DrawPicture(90, 70, QColor(0, 0, 0)).save(file, "PNG"));
    ASSERT_TRUE(strip->BildEinfDatei(file));
    EXPECT_EQ(hooks, 1);
    const qint64 own = db.Value(QStringLiteral("SELECT Foto_ID FROM bauteil WHERE ID = :P0"), {pics.plainPartId}).toLongLong();
    ASSERT_GT(own, 0);
    ASSERT_EQ(strip->TileCount(), 4);
    // The own picture takes the first place although three links were already shown. They move up
    // by one and their Index has to follow, so it runs from 1 to 3.
    EXPECT_EQ(strip->Details[0]->ID, own);
    EXPECT_FALSE(strip->Details[0]->IsLink);
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(strip->Details[i]->IsLink);
        EXPECT_EQ(strip->Details[i]->Index, i);
    }
    EXPECT_EQ(FotoSetIds(&db.c, pics.headId).size(), 3);  // the linked set is unchanged
}

}  // namespace
