// The positions' picture strip of the project page and the device page of the
// real main window, and the "Info" label item of their function menus; every
// case runs on both twins.
#include "print/LabelTestUtil.h"
#include "support/TempDir.h"
#include "support/TestResponder.h"
#include "support/WaitUntil.h"
#include "support/Workshop.h"
#include "support/WorkshopPictures.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "documents/TBildList.h"
#include "documents/uFoto.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBGrid.h"
#include "projects/ProjPage.h"
#include "projects/ProjRecPos.h"

#include <QAction>
#include <QHeaderView>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// Checks which pictures the strip beside the positions shows and what changing them does to stored
// versions, and prints the "Info" labels of a record and a position. A test selects an owner,
// shows its positions and makes one current; the strip then loads on a timer, so the helpers wait
// for it before anything is read. Picture changes go through the strip's popup actions, with a
// responder answering the dialogs. The recurring rule is that a position stamped with a version is
// copied, pictures and all, before its first picture change, and the open row loses its stamp.
class ProjPosBild : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    // Needs w to be constructed already, so it has to stay below it.
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    TBildList* strip = nullptr;
    // Fixed once per test from the parameter; it selects the control names that differ between the
    // twins.
    bool device = GetParam()->Typ == 1;
    TestTempDir temp;
    QString file;

    // Also draws the 90 by 70 picture that the file chooser later hands out, so a test that adds
    // or replaces a picture uses a real PNG.
    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        ASSERT_TRUE(page->List->q->Active());
        strip = page->BildPos;
        ASSERT_NE(strip, nullptr);
        file = temp.File(QStringLiteral("neu.png"));
        ASSERT_TRUE(workshop::DrawPicture(90, 70, QColor(0, 120, 255)).save(file, "PNG"));
    }
    void Select(qint64 id)
    {
        SelectTwinNode(page, id);
        // SelectTwinNode has to leave the list on the node, so no event loop pass is needed here
        // before checking.
        ASSERT_EQ(page->List->ID(), id);
    }
    void ShowPositions()
    {
        page->pgSub->setCurrentWidget(device ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab);
        QApplication::processEvents();
        ASSERT_TRUE(Pos()->Active());
    }
    // The position current in the list, its pictures loaded into the strip.
    void Show(qint64 pos)
    {
        // Moving the cursor only starts the load: the events have to reach the strip and its timer
        // has to run out. LoadCount above 0 rules out the time before the first load, when the
        // timer is idle as well.
        ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), pos));
        QApplication::processEvents();
        ASSERT_TRUE(WaitUntil([&] { return !strip->Timer->isActive() && strip->LoadCount > 0; }));
    }
    TDataSet* Pos() { return page->Pos->q.get(); }
    // Gives a null pointer for an unknown name, and the callers use the result directly, so a
    // renamed action shows up as a crash rather than a failed check.
    QAction* Action(const char* name) { return strip->PopupMenu->findChild<QAction*>(QLatin1String(name)); }
    // "aus Datei" over the empty part of the strip, the file chooser answered.
    void AddFromFile()
    {
        // A null tile stands for the empty part of the strip, so the picture is added and not put
        // over an existing one.
        strip->DoPopup(nullptr, QPoint(5, 5));
        strip->PopupMenu->hide();
        ASSERT_TRUE(Action("mnBildEinfDatei")->isEnabled());
        // The responder has to be in place before the trigger, because the dialog opens inside it.
        TTestResponder r;
        r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Vorhandenes Bild auswählen"), file);
        Action("mnBildEinfDatei")->trigger();
    }
    // Columns of a result row: 0 is the copy's ID, 1 the version it holds, 2 the head of its
    // picture set. Empty when the position has no copy.
    QList<QVariantList> CopiesOf(qint64 pos)
    {
        return w.Rows("SELECT ID, ProjektVersion_ID, Foto_ID FROM projektpos WHERE ID_ID_Version=? ORDER BY ID", {pos});
    }
    // The head is part of its own set, so a set of one picture is just the head's ID.
    QList<qint64> Set(qint64 head) { return FotoSetIds(&w.DB(), head); }
};

TEST_P(ProjPosBild, TheStripShowsThePicturesOfTheCurrentPosition)
{
    EXPECT_EQ(strip->ListName, device ? QStringLiteral("BildPGeraetPos") : QStringLiteral("BildProjektPos"));
    EXPECT_EQ(strip->HostPanel->objectName(), device ? QStringLiteral("panProjektGPosBild") : QStringLiteral("panProjektPosBild"));
    EXPECT_EQ(strip->DataSet, Pos());
    EXPECT_TRUE(page->panPosDet->isAncestorOf(strip->HostPanel));

    // The variant and the part of S1 have pictures of their own.
    const QByteArray png = workshop::Encode(workshop::DrawPicture(40, 30, QColor(255, 0, 0)), "PNG");
    // A last argument of 0 makes a picture that starts its own set; passing a head ID instead
    // appends to that set, as the deleting test does.
    const qint64 varFoto = workshop::AddFoto(&w.DB(), png, QStringLiteral("PNG"), 0);
    const qint64 partFoto = workshop::AddFoto(&w.DB(), png, QStringLiteral("PNG"), 0);
    w.DB().ExecuteDirect("UPDATE bauteilvariante SET Foto_ID=? WHERE ID=?", {varFoto, x.varPT1});
    w.DB().ExecuteDirect("UPDATE bauteil SET Foto_ID=? WHERE ID=?", {partFoto, x.partPT});
    // Written before the selection so that the page reads the place along with the position.
    w.DB().ExecuteDirect("UPDATE projektpos SET PosX=12, PosY=34, PosR=90 WHERE ID=?", {x.s1});

    Select(x.b);
    ShowPositions();
    Show(x.r4);
    EXPECT_EQ(strip->FotoID, x.r4Foto);
    EXPECT_FALSE(strip->ReadOnly);
    Show(x.r1);
    // 0 means no picture; r1 has none, so the one of r4 must not linger in the strip.
    EXPECT_EQ(strip->FotoID, 0);

    Select(x.a);
    ShowPositions();
    Show(x.s1);
    // The three sources stay apart: FotoID is the position's own picture, FotoID2 the variant's
    // and FotoID4 the part's.
    EXPECT_EQ(strip->FotoID, 0);
    EXPECT_EQ(strip->FotoID2, varFoto);
    EXPECT_EQ(strip->FotoID4, partFoto);
    ASSERT_FALSE(strip->Details.empty());
    EXPECT_TRUE(strip->Details[0]->IsLink);  // the variant's picture, not the position's
    // The record's strip marks where the position sits on the board (top side).
    TBildList* board = RecPosOf(page)->Bild;
    // Side 1 is the top of the board; the -1 at the end, for a position without a place, means
    // there is nothing to mark.
    EXPECT_EQ(board->Part.Side, 1);
    EXPECT_EQ(board->Part.X, 12);
    EXPECT_EQ(board->Part.Y, 34);
    EXPECT_EQ(board->Part.R, 90);
    Show(x.s2);  // no part, no variant, no place
    EXPECT_EQ(strip->FotoID2, 0);
    EXPECT_EQ(strip->FotoID4, 0);
    EXPECT_EQ(board->Part.Side, -1);
}

TEST_P(ProjPosBild, TheStripLeavesThePositionsTheirRoom)
{
    // The limits below are pixels and row counts, so they mean something only at a fixed window
    // size.
    m->resize(1280, 800);
    Select(x.b);
    ShowPositions();
    QApplication::processEvents();
    QWidget* pan = strip->HostPanel;
    ASSERT_TRUE(pan->isVisible());
    // Beside the position's fields, no taller than they are.
    EXPECT_LE(pan->height(), page->panPosDet->height());
    EXPECT_GT(pan->width(), 150);
    EXPECT_GE(pan->height(), 60);
    const int rowHeight = page->posGrid->verticalHeader()->defaultSectionSize();
    ASSERT_GT(rowHeight, 0);
    // Whole rows only, by integer division: with rows of 24 pixels, 192 pixels give 8 and 191 give
    // 7.
    EXPECT_GE(page->posGrid->viewport()->height() / rowHeight, 8);

    // Unfolded, the version records reach under the strip; the strip keeps its height.
    const int before = pan->height();
    page->spPosDet->click();
    QApplication::processEvents();
    ASSERT_TRUE(page->panPosDet2->isVisible());
    EXPECT_GE(page->panPosDet2->geometry().right(), pan->geometry().right() - 2);
    // A few pixels of slack for the new layout; a strip stretched along with the unfolded panel
    // would go well beyond them.
    EXPECT_LE(pan->height(), before + 8);
    EXPECT_GE(page->posGrid->viewport()->height() / rowHeight, 3);
}

TEST_P(ProjPosBild, TheStripIsReadOnlyWhileTheOwnerIsFrozen)
{
    // Stamped before the selection, so the owner is frozen as soon as the list opens on it.
    w.DB().ExecuteDirect("UPDATE projekt SET ProjektVersion_ID=? WHERE ID=?", {x.v2, x.b});
    Select(x.b);
    ASSERT_TRUE(page->List->Frozen());
    ShowPositions();
    Show(x.r4);
    EXPECT_TRUE(strip->ReadOnly);
    strip->DoPopup(nullptr, QPoint(5, 5));
    EXPECT_FALSE(Action("mnBildEinfDatei")->isEnabled());
    strip->PopupMenu->hide();
    // The call is refused even without the menu, so the greyed item is not the only thing that
    // guards a frozen owner.
    EXPECT_FALSE(strip->BildEinfDatei(file));
    EXPECT_EQ(Set(x.r4Foto), QList<qint64>{x.r4Foto});
    // A refused change must not leave a version copy behind either.
    EXPECT_TRUE(CopiesOf(x.r4).isEmpty());

    // An open owner's positions take pictures again.
    Select(x.a);
    ShowPositions();
    EXPECT_FALSE(strip->ReadOnly);
}

TEST_P(ProjPosBild, AddingToAVersionedPositionFirstKeepsTheVersionWithItsPictures)
{
    Select(x.b);
    // The owner is open while its position r4 still carries the stamp of version 2; that pairing
    // is what calls for a copy.
    ASSERT_FALSE(page->List->Frozen());
    ShowPositions();
    Show(x.r4);
    ASSERT_TRUE(CopiesOf(x.r4).isEmpty());
    AddFromFile();

    // One copy holds version 2 with the pictures it had; the open row gets the new one.
    const QList<QVariantList> copies = CopiesOf(x.r4);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0][1].toLongLong(), x.v2);
    const qint64 copyFoto = copies[0][2].toLongLong();
    EXPECT_GT(copyFoto, 0);
    // The copy needs a set with a head of its own. If it shared r4Foto, the picture added to the
    // open row would show up in the version too.
    EXPECT_NE(copyFoto, x.r4Foto);
    EXPECT_EQ(Set(copyFoto).size(), 1);
    const QList<qint64> open = Set(x.r4Foto);
    ASSERT_EQ(open.size(), 2);
    // The stamp moves to the copy and the open row is left without one, which is why the next
    // change makes no further copy.
    EXPECT_TRUE(w.Value("SELECT ProjektVersion_ID FROM projektpos WHERE ID=?", {x.r4}).isNull());
    // The open row keeps its old head, so the new picture joined the existing set.
    EXPECT_EQ(w.Value("SELECT Foto_ID FROM projektpos WHERE ID=?", {x.r4}).toLongLong(), x.r4Foto);
    EXPECT_EQ(Pos()->State(), dsBrowse);
    EXPECT_EQ(strip->TileCount(), 2);
    EXPECT_EQ(strip->Details[1]->ID, open[1]);

    // Open now, the row takes a further picture without another copy.
    AddFromFile();
    EXPECT_EQ(CopiesOf(x.r4).size(), 1);
    // One picture at the start and two added make three, while the version stays at its one.
    EXPECT_EQ(Set(x.r4Foto).size(), 3);
    EXPECT_EQ(Set(copyFoto).size(), 1);

    // A position that was never stamped gets no copy.
    Show(x.r1);
    AddFromFile();
    EXPECT_TRUE(CopiesOf(x.r1).isEmpty());
    // r1 began without a picture, so adding the first one also has to store a head in its Foto_ID.
    const qint64 r1Foto = w.Value("SELECT Foto_ID FROM projektpos WHERE ID=?", {x.r1}).toLongLong();
    EXPECT_GT(r1Foto, 0);
    EXPECT_EQ(Set(r1Foto).size(), 1);
}

TEST_P(ProjPosBild, ReplacingAPictureOfAVersionedPositionKeepsTheOldOneInTheVersion)
{
    const QByteArray old = workshop::Encode(workshop::DrawPicture(40, 30, QColor(0, 200, 0)), "PNG");
    // Gives r4's picture known bytes, so that old and new content can be compared afterwards.
    w.DB().ExecuteDirect("UPDATE foto SET Bild=?, BildTyp='PNG' WHERE ID=?", {old, x.r4Foto});
    Select(x.b);
    ShowPositions();
    Show(x.r4);
    ASSERT_EQ(strip->TileCount(), 1);
    // Opened on a tile this time, so the action knows which picture it is to replace.
    strip->DoPopup(strip->Details[0], QPoint(5, 5));
    strip->PopupMenu->hide();
    ASSERT_TRUE(Action("mnBildEinfgUebDatei")->isVisible());
    {
        TTestResponder r;
        r.ExpectFile(TDialogKind::OpenFile, QStringLiteral("Vorhandenes Bild auswählen"), file);
        Action("mnBildEinfgUebDatei")->trigger();
    }
    const QList<QVariantList> copies = CopiesOf(x.r4);
    ASSERT_EQ(copies.size(), 1);
    const qint64 copyFoto = copies[0][2].toLongLong();
    // The version has to hold the old bytes themselves. A copy that only pointed to the same row
    // would now show the new picture.
    EXPECT_EQ(w.Value("SELECT Bild FROM foto WHERE ID=?", {copyFoto}).toByteArray(), old);
    EXPECT_EQ(Set(x.r4Foto), QList<qint64>{x.r4Foto});  // replaced in place
    EXPECT_NE(w.Value("SELECT Bild FROM foto WHERE ID=?", {x.r4Foto}).toByteArray(), old);
}

TEST_P(ProjPosBild, DeletingAPictureOfAVersionedPositionKeepsItInTheVersion)
{
    const QByteArray png = workshop::Encode(workshop::DrawPicture(40, 30, QColor(0, 200, 0)), "PNG");
    w.DB().ExecuteDirect("UPDATE foto SET Bild=?, BildTyp='PNG' WHERE ID=?", {png, x.r4Foto});
    // Appended to r4's set, so the picture deleted below is not the head and r4Foto remains valid.
    const qint64 second = workshop::AddFoto(&w.DB(), png, QStringLiteral("PNG"), x.r4Foto);
    Select(x.b);
    ShowPositions();
    Show(x.r4);
    ASSERT_EQ(strip->TileCount(), 2);
    ASSERT_EQ(strip->Details[1]->ID, second);
    strip->DoPopup(strip->Details[1], QPoint(5, 5));
    strip->PopupMenu->hide();
    ASSERT_TRUE(Action("mnBildDel")->isVisible());
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("wirklich gelöscht"), mrYes);
        Action("mnBildDel")->trigger();
    }
    const QList<QVariantList> copies = CopiesOf(x.r4);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0][1].toLongLong(), x.v2);
    // The version keeps both pictures, the open row only its head.
    EXPECT_EQ(Set(copies[0][2].toLongLong()).size(), 2);
    EXPECT_EQ(Set(x.r4Foto), QList<qint64>{x.r4Foto});
    EXPECT_TRUE(w.Value("SELECT ProjektVersion_ID FROM projektpos WHERE ID=?", {x.r4}).isNull());
}

TEST_P(ProjPosBild, DeletingAVersionedPositionAfterItsPicturesChangedKeepsEverySet)
{
    // The picture first (a version copy with the old set), then the row itself:
    // the soft-deleted row keeps the set it shows, the version copy its own.
    Select(x.b);
    ShowPositions();
    Show(x.r4);
    AddFromFile();
    // value() falls back to an empty entry when there is no copy, so the ID becomes 0 and the
    // assertion reports it instead of an index out of range.
    const qint64 copyFoto = CopiesOf(x.r4).value(0).value(2).toLongLong();
    ASSERT_GT(copyFoto, 0);
    {
        TTestResponder r;
        r.ExpectMessage(QStringLiteral("Datensatz"), mrYes);
        page->spPosDelete->click();
    }
    // The row stays in the table with Geloescht set, so its picture set is still referred to.
    EXPECT_EQ(w.Value("SELECT Geloescht FROM projektpos WHERE ID=?", {x.r4}).toInt(), 1);
    EXPECT_EQ(CopiesOf(x.r4).size(), 1);  // an open row has nothing to copy
    // The picture it had plus the added one; deleting the row does not take them away.
    EXPECT_EQ(Set(x.r4Foto).size(), 2);
    EXPECT_EQ(Set(copyFoto).size(), 1);
}

// The "Info" label item of the record's and the positions' function menus.
TEST_P(ProjPosBild, TheInfoLabelItemsPrintTheirOwnRecord)
{
    // One entry per menu: the record's own and that of the positions. The flag decides which of
    // the two labels is expected.
    const struct {
        const char* menu;
        const char* item;
        bool positions;
    } items[] = {{device ? "popPGExp" : "popPExp", device ? "mnPGInfoEtikett" : "mnPInfoEtikett", false},
                 {device ? "popPGPExp" : "popPPExp", device ? "mnPGPInfoEtikett" : "mnPPInfoEtikett", true}};
    // $ID$ is replaced by the ID of the printed record, so with ID 7 the position's label reads
    // "Position 7". The two texts begin with different words, so a mix-up of record and position
    // shows.
    w.DB().ExecuteDirect("UPDATE projekt SET Info=? WHERE ID=?", {QStringLiteral("Platine $ID$"), x.b});
    w.DB().ExecuteDirect("UPDATE projektpos SET Info=? WHERE ID=?", {QStringLiteral("Position $ID$"), x.r2});
    for (const auto& it : items) {
        SCOPED_TRACE(it.item);
        auto* menu = m->findChild<QMenu*>(QLatin1String(it.menu));
        ASSERT_NE(menu, nullptr);
        auto* a = menu->findChild<QAction*>(QLatin1String(it.item));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(menu->actions().contains(a));
        EXPECT_EQ(a->text(), QStringLiteral("Drucke Etikett \"Info\""));

        // Without an Info text there is nothing to print.
        Select(x.a);
        ShowPositions();
        // The menu stays closed, so the signal is sent by name; the item is enabled or greyed on
        // it, according to the current record.
        QMetaObject::invokeMethod(menu, "aboutToShow");
        EXPECT_FALSE(a->isEnabled());

        Select(x.b);
        ShowPositions();
        ASSERT_TRUE(Pos()->Locate(QStringLiteral("ID"), x.r2));
        // The focus elsewhere changes nothing: the item prints its own record.
        page->tree->setFocus();
        QMetaObject::invokeMethod(menu, "aboutToShow");
        ASSERT_TRUE(a->isEnabled());
        // A PDF per item, so the text of the second run cannot come from the first.
        const QString pdf = temp.File(QLatin1String(it.item) + QStringLiteral(".pdf"));
        // Set before the trigger, since the label is printed inside it once the dialog has been
        // answered.
        UsePdfPrinter(pdf, 300, QSizeF(62, 30));
        {
            TTestResponder r;
            r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
            a->trigger();
        }
        // The last argument "-" makes pdftotext write to its standard output, which RunTool
        // returns.
        const QString text = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
        const QString expected = it.positions ? QStringLiteral("Position %1").arg(x.r2) : QStringLiteral("Platine %1").arg(x.b);
        EXPECT_TRUE(text.contains(expected)) << text.toStdString();
    }
}

// Values receives addresses, so both functions have to return references to objects that outlive
// the tests, not temporaries.
INSTANTIATE_TEST_SUITE_P(Twins, ProjPosBild, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return std::string(info.param->Typ == 1 ? "Devices" : "Projects"); });

}  // namespace
