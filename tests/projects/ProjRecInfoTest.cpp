// The record's picture strip, the Info edits with their label buttons and the
// owner's name in the Projekt_ID columns, on the project page and the device
// page of the real main window; every case runs on both twins.
#include "print/LabelTestUtil.h"
#include "support/TestResponder.h"
#include "support/Workshop.h"
#include "support/WorkshopProjects.h"

#include "app/fMain.h"
#include "devices/DevicesPage.h"
#include "devices/HistPage.h"
#include "documents/DokuRegisterPage.h"
#include "documents/OwnerDokuPage.h"
#include "documents/TBildList.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/widgets/DBControls.h"
#include "projects/ProjPage.h"
#include "projects/ProjPage_Kosten.h"
#include "projects/ProjRecPos.h"
#include "projects/uKosten.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// Selects rows in the page's tree and checks that the widgets around the lists follow the selected
// row, both its data and its frozen state. The database is filled by the members before SetUp
// opens the window and fetches rp, which holds the strip and the Info edits. Select moves the row
// behind List(), and ShowSheet brings up the sub-page whose dataset a case needs, such as Vers().
// The label cases print to a PDF file and read its text back with pdftotext, so that tool has to
// be installed.
class ProjRecInfo : public ::testing::TestWithParam<const TProjTwin*> {
protected:
    TWorkshop w;
    TWorkshopProjIds x = AddWorkshopProjects(w.DB(), *GetParam());
    // Uses the database of w, so it has to be declared below it. Its rows, like those of x, exist
    // before the window opens.
    TWorkshopVersIds v = AddWorkshopVersions(w.DB(), *GetParam());
    TfrmMain* m = nullptr;
    TProjPage* page = nullptr;
    TProjRecPos* rp = nullptr;
    bool device = GetParam()->Typ == 1;

    void SetUp() override
    {
        m = w.Main();
        page = ShowTwinPage(m, *GetParam());
        ASSERT_TRUE(page->List->q->Active());
        rp = RecPosOf(page);
        ASSERT_NE(rp, nullptr);
    }
    void Select(qint64 id)
    {
        // The ID is compared afterwards, so a node that was selected without moving the list's row
        // is noticed here.
        SelectTwinNode(page, id);
        ASSERT_EQ(page->List->ID(), id);
    }
    void ShowSheet(QWidget* sheet)
    {
        page->pgSub->setCurrentWidget(sheet);
        // Lets the page react to the new sheet before a case looks at its dataset.
        QApplication::processEvents();
    }
    void ShowPositions() { ShowSheet(device ? m->Tab(QStringLiteral("tabPGPos")) : page->posTab); }
    // Lends out the pointer only; the page's list keeps the ownership.
    TDataSet* List() { return page->List->q.get(); }
    TDataSet* Vers() { return page->List->qVers.get(); }
    template <class T>
    T* Named(const char* name)
    {
        // Searches the whole window, not just the page, so the device page also finds the project
        // page's widgets. A miss is not reported as a failure, because one case expects a button
        // to be absent.
        return m->findChild<T*>(QLatin1String(name));
    }
    // The button sits in the edit's own row, right after it.
    static void ExpectRightAfter(QWidget* edit, QToolButton* b)
    {
        ASSERT_TRUE(edit && b);
        ASSERT_EQ(b->parentWidget(), edit->parentWidget());
        QBoxLayout* row = nullptr;
        // A box layout's indexOf knows only its direct items, so the search goes down through
        // nested layouts until it meets the one that holds the edit. It calls itself, which is why
        // it is a std::function.
        std::function<void(QLayout*)> find = [&](QLayout* l) {
            if (auto* box = qobject_cast<QBoxLayout*>(l); box && box->indexOf(edit) >= 0) row = box;
            for (int i = 0; !row && i < l->count(); ++i)
                if (QLayout* sub = l->itemAt(i)->layout()) find(sub);
        };
        find(edit->parentWidget()->layout());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->indexOf(b), row->indexOf(edit) + 1);
    }
    // What the printed label says.
    static QString PdfText(const QString& pdf)
    {
        // The option -layout keeps the words in their printed arrangement, and the final dash
        // sends the text to standard output instead of a file.
        return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    }
};

TEST_P(ProjRecInfo, TheStripShowsTheRowsPicturesAndIsReadOnlyOnAFrozenRow)
{
    TBildList* strip = rp->Bild;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->ListName, device ? QStringLiteral("BildPGeraet") : QStringLiteral("BildProjekt"));
    EXPECT_EQ(strip->HostPanel->objectName(), device ? QStringLiteral("panPGeraetBild") : QStringLiteral("panProjektBild"));
    EXPECT_EQ(strip->DataSet, List());
    EXPECT_TRUE(page->overviewTab->isAncestorOf(strip->HostPanel));

    // A live row with a picture: shown, and pictures may be added.
    Select(v.alpha);
    EXPECT_EQ(strip->FotoID, v.alphaFoto);
    EXPECT_FALSE(strip->ReadOnly);
    // Opens the menu by a direct call, without a mouse event. The action found in it is used again
    // after the next popup, so the menu has to keep its actions and only switch them on or off.
    strip->DoPopup(nullptr, QPoint(5, 5));
    QAction* fromFile = strip->PopupMenu->findChild<QAction*>(QStringLiteral("mnBildEinfDatei"));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_TRUE(fromFile->isEnabled());
    strip->PopupMenu->hide();

    // A row without pictures shows none; frozen at a version, it takes none either.
    w.DB().ExecuteDirect("UPDATE projekt SET ProjektVersion_ID=? WHERE ID=?", {x.v2, x.b});
    Select(x.b);
    // Proves that the page has seen the version just written to the table. Without it, the checks
    // below could run on a live row.
    ASSERT_TRUE(page->List->Frozen());
    // A FotoID of 0 stands for no picture.
    EXPECT_EQ(strip->FotoID, 0);
    EXPECT_TRUE(strip->ReadOnly);
    strip->DoPopup(nullptr, QPoint(5, 5));
    EXPECT_FALSE(fromFile->isEnabled());
    strip->PopupMenu->hide();

    // Back on the live row the strip opens again; a new row shows nothing.
    Select(v.alpha);
    EXPECT_FALSE(strip->ReadOnly);
    EXPECT_EQ(strip->FotoID, v.alphaFoto);
    page->spNew->click();
    QApplication::processEvents();
    ASSERT_EQ(List()->State(), dsInsert);
    EXPECT_EQ(strip->FotoID, 0);
    // A new row is not frozen, so the strip is empty but stays open for input.
    EXPECT_FALSE(strip->ReadOnly);
    page->spAbort->click();
}

TEST_P(ProjRecInfo, AClickIntoABoardPictureSelectsTheNearestPositionOfThatSide)
{
    // s1 and s2 on the top side, s3 on the bottom side; s5 at the same spot as s1, later in the model.
    for (const auto& [id, px, py] : {std::tuple{x.s1, 10.0, 10.0}, std::tuple{x.s2, 50.0, 50.0}, std::tuple{x.s3, 12.0, 12.0},
                                      std::tuple{x.s5, 10.0, 10.0}})
        w.DB().ExecuteDirect("UPDATE projektpos SET PosX=?, PosY=? WHERE ID=?", {px, py, id});
    Select(x.a);
    // Closed positions: a click changes nothing.
    page->Pos->q->Close();
    // The handler is called directly with a side and a position on the board, so no picture has to
    // be drawn or clicked.
    rp->Bild->OnClick(rp->Bild, 1, 49, 49);
    EXPECT_FALSE(page->Pos->q->Active());
    ShowPositions();
    ASSERT_TRUE(page->Pos->q->Active());
    // Side 1 is the top. The click at 11,11 is nearest to s1 and s5, which share 10,10, and the
    // earlier one in the model wins. At 45,44 the nearest is s2 at 50,50. At 48,48 on side 0 the
    // closer s2 does not count, because it lies on the other side, so s3 at 12,12 is chosen.
    const struct {
        int side;
        double x, y;
        qint64 expected;
    } clicks[] = {{1, 11, 11, x.s1}, {1, 45, 44, x.s2}, {0, 48, 48, x.s3}, {1, 9, 10, x.s1}, {0, 0, 0, x.s4}};
    for (const auto& c : clicks) {
        rp->Bild->OnClick(rp->Bild, c.side, c.x, c.y);
        EXPECT_EQ(page->Pos->q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), c.expected) << c.side << " " << c.x << " " << c.y;
    }
    // A side without placed positions of the shown version selects nothing.
    w.DB().ExecuteDirect("UPDATE projektpos SET Top=1 WHERE Projekt_ID=?", {x.a});
    // Makes the next click work from the changed rows. With the old ones, s3 would still lie on
    // side 0 at exactly 12,12 and would be selected.
    page->Pos->Model.Clear();
    rp->Bild->OnClick(rp->Bild, 0, 12, 12);
    // s4 was chosen by the last click of the table above, so finding it again means that nothing
    // moved.
    EXPECT_EQ(page->Pos->q->FieldByName(QStringLiteral("ID"))->AsLargeInt(), x.s4);
}

TEST_P(ProjRecInfo, TheRecordsInfoEditCarriesTheLabelButtonOfProjectsOnly)
{
    TDBEdit* ed = rp->edInfo;
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->objectName(), device ? QStringLiteral("dbedPGeraetInfo") : QStringLiteral("dbedProjektInfo"));
    // The edit must be bound to the page's own list, so that it follows the selected row.
    EXPECT_EQ(ed->DataSource()->DataSet(), List());
    EXPECT_TRUE(page->overviewTab->isAncestorOf(ed));
    auto* b = Named<QToolButton>("spProjektInfoEtikett");
    if (device) {
        // The device record has no label button; the project's stays on the project page.
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(page->overviewTab->isAncestorOf(b));
        EXPECT_EQ(Named<QToolButton>("spPGeraetInfoEtikett"), nullptr);
    } else {
        ExpectRightAfter(ed, b);
        EXPECT_EQ(b->toolTip(), QStringLiteral("Drucke Etikett"));
        EXPECT_EQ(b->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    // Typed into the live row and saved; the button follows the text.
    Select(v.alpha);
    EXPECT_FALSE(ed->isReadOnly());
    if (!device) {
        // The row has no Info yet, so there is nothing to print.
        EXPECT_FALSE(b->isEnabled());
    }
    ed->setFocus();
    QTest::keyClicks(ed, QStringLiteral("Platine $ID$"));
    QTest::keyClick(ed, Qt::Key_Return);  // Enter writes the text into the field
    ASSERT_TRUE(List()->IsEditing());
    page->spSave->click();
    // The placeholder is stored as typed. It is filled in only when the label is printed.
    EXPECT_EQ(w.Value("SELECT Info FROM projekt WHERE ID=?", {v.alpha}).toString(), QStringLiteral("Platine $ID$"));
    if (!device) {
        EXPECT_TRUE(b->isEnabled());
        // The label says the row's text with its ID.
        TestTempDir out;
        const QString pdf = out.File(QStringLiteral("projekt.pdf"));
        UsePdfPrinter(pdf, 300, QSizeF(62, 30));
        TTestResponder r;
        // The click opens the print dialog and waits for it, so its answer must be registered
        // beforehand.
        r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
        b->click();
        // In the printed text $ID$ has become the row's ID: a row with ID 12 would read "Platine
        // 12".
        EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Platine %1").arg(v.alpha))) << PdfText(pdf).toStdString();
    }

    // A frozen row keeps its Info.
    w.DB().ExecuteDirect("UPDATE projekt SET ProjektVersion_ID=? WHERE ID=?", {x.v2, x.b});
    Select(x.b);
    ASSERT_TRUE(page->List->Frozen());
    EXPECT_TRUE(ed->isReadOnly());
    if (!device) {
        EXPECT_FALSE(b->isEnabled());
    }
}

TEST_P(ProjRecInfo, TheVersionInfoEditCarriesTheLabelButtonAndThePseudoRowLocksIt)
{
    TDBEdit* ed = rp->edVersInfo;
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->objectName(), device ? QStringLiteral("dbedPGVersInfo") : QStringLiteral("dbedPVersInfo"));
    auto* b = Named<QToolButton>(device ? "spPGVersInfoEtikett" : "spPVersInfoEtikett");
    ExpectRightAfter(ed, b);
    EXPECT_TRUE(page->versTab->isAncestorOf(b));
    EXPECT_EQ(b->toolTip(), QStringLiteral("Drucke Etikett"));

    Select(v.alpha);
    ShowSheet(page->versTab);
    ASSERT_TRUE(Vers()->Active());
    // The open state "<aktuell>": nothing to edit, nothing to print.
    ASSERT_TRUE(Vers()->Locate(QStringLiteral("ID"), 0));
    // Gives the edit and the button time to follow the new current row. The same is done after
    // each later change of the row.
    QApplication::processEvents();
    EXPECT_FALSE(ed->isEnabled());
    EXPECT_FALSE(b->isEnabled());

    ASSERT_TRUE(Vers()->Locate(QStringLiteral("ID"), v.v109));
    QApplication::processEvents();
    EXPECT_TRUE(ed->isEnabled());
    EXPECT_FALSE(ed->isReadOnly());
    // A real version can be edited at once, but its button stays off as long as the Info is empty.
    EXPECT_FALSE(b->isEnabled());
    ed->setFocus();
    QTest::keyClicks(ed, QStringLiteral("Version $ID$"));
    QTest::keyClick(ed, Qt::Key_Return);
    ASSERT_TRUE(Vers()->IsEditing());
    // Posts the dataset directly instead of using a save button; the button below must follow this
    // as well.
    Vers()->Post();
    EXPECT_EQ(w.Value("SELECT Info FROM projektversion WHERE ID=?", {v.v109}).toString(), QStringLiteral("Version $ID$"));
    EXPECT_TRUE(b->isEnabled());

    TestTempDir out;
    const QString pdf = out.File(QStringLiteral("version.pdf"));
    UsePdfPrinter(pdf, 300, QSizeF(62, 30));
    TTestResponder r;
    r.ExpectModal(QStringLiteral("PrintDlg"), mrOK);
    b->click();
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Version %1").arg(v.v109))) << PdfText(pdf).toStdString();

    ASSERT_TRUE(Vers()->Locate(QStringLiteral("ID"), 0));
    QApplication::processEvents();
    // The button was on for the version before, so it has to be switched off again on the way back
    // to the open state.
    EXPECT_FALSE(b->isEnabled());
}

TEST_P(ProjRecInfo, TheProjektIdColumnsShowTheOwnersName)
{
    // Gives Alpha a history entry, since the loop below demands at least one row in each list.
    WorkshopInsert(w.DB(), QStringLiteral("historie"),
                   QList<QPair<QString, QVariant>>{{"Projekt_ID", v.alpha}, {"Bezeichnung", QStringLiteral("Reparatur")}});
    ASSERT_NE(m->Devices, nullptr);
    THistPage* h = device ? m->Devices->Hist2 : m->Devices->Hist1;
    ASSERT_NE(h, nullptr);
    // From here each sub-page is shown once, so that its dataset is opened for Alpha before the
    // loop compares them.
    Select(v.alpha);
    ShowPositions();
    ShowSheet(page->versTab);
    TProjKostPage* k = page->Kosten;
    ShowSheet(k->kostTab);
    // The cost positions belong to the selected cost record, so the offer is located before its
    // positions page is shown.
    ASSERT_TRUE(k->List->q->Locate(QStringLiteral("ID"), v.offer));
    k->pgKost->setCurrentWidget(k->posTab);
    QApplication::processEvents();
    ShowSheet(h->tab);
    TDataSet* hist = h->q.get();
    const struct {
        const char* what;
        TDataSet* d;
    } lists[] = {{"positions", page->Pos->q.get()},      {"versions", Vers()},
                 {"costs", page->Kosten->List->q.get()}, {"cost positions", page->Kosten->List->qPos.get()},
                 {"history", hist}};
    for (const auto& l : lists) {
        ASSERT_TRUE(l.d->Active()) << l.what;
        // On an empty list the check of the name would say nothing about a real row.
        ASSERT_FALSE(l.d->IsEmpty()) << l.what;
        // The column stores the owner's ID, but its display text must be the owner's name.
        EXPECT_EQ(l.d->FieldByName(QStringLiteral("Projekt_ID"))->DisplayText(), QStringLiteral("Alpha")) << l.what;
    }
    // The version records of a position and the documents: bound too, empty while they hold no row.
    for (TDataSet* d : {static_cast<TDataSet*>(page->Pos->qVB.get()), static_cast<TDataSet*>((page->Twin.Typ == 1 ? m->Docs->DeviceDoku : m->Docs->ProjectDoku)->q)})
        if (TField* f = d->Active() && d->IsEmpty() ? d->FindField(QStringLiteral("Projekt_ID")) : nullptr) {
            // Without a row there is no owner, so the display text has to be empty and not some
            // leftover name.
            EXPECT_EQ(f->DisplayText(), QString());
        }
    // A renamed owner is shown at once, without a reopen.
    page->overviewTab->setFocus();
    List()->Edit();
    List()->FieldByName(QStringLiteral("Bezeichnung"))->SetAsString(QStringLiteral("Alpha 2"));
    List()->Post();
    // The positions were neither refreshed nor reopened after the rename, so their display text
    // has to pick up the new name by itself.
    EXPECT_EQ(page->Pos->q->FieldByName(QStringLiteral("Projekt_ID"))->DisplayText(), QStringLiteral("Alpha 2"));
}

// Runs each case once per twin and ends its name in Devices or Projects.
INSTANTIATE_TEST_SUITE_P(Twins, ProjRecInfo, ::testing::Values(&ProjectTwin(), &DeviceTwin()),
                         [](const auto& info) { return std::string(info.param->Typ == 1 ? "Devices" : "Projects"); });

}  // namespace
